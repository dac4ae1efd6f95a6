// Observation points: input and output (see obs1.hpp).
#include "observations/obs1.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "basic/slots.hpp"
#include "boundaries/list_package.hpp"
#include "boundaries/wl5.hpp"
#include "utilities/fortran_io.hpp"
#include "utilities/helpers.hpp"
#include "utilities/input_checks.hpp"
#include "utilities/opener.hpp"
#include "utilities/stop.hpp"

namespace pelorin {

namespace obs1_detail {

// Shared by the allocation step and the period reader; its one value is the input unit.
constexpr const char* BANNER = "('0','OBS1 -- OBS. WELL PACKAGE, VERSION 1, 04/14/98',' INPUT READ FROM',I3)";
// The maxima record and the count record of each period both have six fields.
constexpr int FIELDS = 6;

// ---------------------------------------------------------------- input

// Reads one record; its place, where a refusal of its values names it.
std::string read_fields(const ObservationPackage& p, std::span<std::int32_t> fields) {
    // The length of the span sets the format: four fields are read with (4I10) and two with
    // (2I10). The place is taken after the read has been checked, so that it belongs to the record
    // just read.
    fio::check_read(fio::read(p.OBS_INPUT_UNIT, "(" + std::to_string(fields.size()) + "I10)", fields));
    return input_place(p.OBS_INPUT_UNIT);
}

// Never returns, so the caller may use the maxima after its tests as values not below 0.
[[noreturn]] void refuse_maximum(const SharedData& s, std::string_view place, const char* name, int value) {
    refuse_layout(s, place, "(1X,'OBS1 -- ',A,' OF THE MAXIMA RECORD =',I10,' IS NEGATIVE.  STOPPING!')",
                  std::string(name), value);
}

// A field of a list record (read at `place`) outside 1..limit.
void check_range(const SharedData& s, std::string_view place, const char* kind, int record, const char* field,
                 int value, int limit) {
    // Both ends are allowed. A limit of 0 refuses every value, which is how callers reject points
    // of a domain that the run does not have.
    if (value >= 1 && value <= limit) return;
    refuse_layout(s, place,
                  "(1X,'OBS1 -- ',A,' OBS. RECORD',I6,': ',A,' =',I10,' IS OUTSIDE 1 TO',I10,'.  STOPPING!')",
                  std::string(kind), record, std::string(field), value, limit);
}

// One output file: opened when its unit is not connected yet, and its listing line.
void open_output(SharedData& s, int unit, std::string_view prompt, const char* type, const char* recorded,
                 const char* printed) {
    // Unit 0 means no output of this type. Otherwise the magnitude is the unit number and the sign
    // picks the form used later: positive for binary records, negative for text lines.
    if (unit == 0) return;
    const int u = std::abs(unit);
    if (!fio::is_connected(u)) UTIL_OPEN_FILE(s, prompt, type, 0, unit > 0 ? 0 : 1, u);
    if (unit > 0)
        write_listing(s, std::string("(1X,'") + recorded + "',I3)", unit);
    else
        write_listing(s, std::string("(1X,'") + printed + "')");
}

// A point of the four node kinds as stored, with the values that move with it.
struct StoredPoint {
    // Identifier and node are floats because OBS_POINTS, from which they come and to which they
    // return, is a float array.
    float id = 0.0f, node = 0.0f;
    std::array<float, 3> fluxes{};
    float env_head = 0.0f;
};

// The values are both the positions of the counts in the period record and the indices into
// KIND_TEXT, so the order cannot change on one side alone. Links sit between channel and well
// points in the record, though they are not node points.
enum Kind : int { SUBSURFACE = 0, OVERLAND = 1, CHANNEL = 2, LINK = 3, WELL = 4, WSS = 5 };

// The texts that differ between the kinds, so that new_list and read_points can serve them with
// the same code.
struct KindText {
    const char* message;   // count < 0
    const char* label;     // after the count
    const char* heading;
    int dashes;
    const char* name;      // in the range messages
};

// Entries stand in the order of Kind, which is used directly as the index.
constexpr std::array<KindText, 6> KIND_TEXT{{
    {"NO SUBSURFACE OBS. WELLS READ FROM FILE.", " SUBSURFACE OBS. WELLS", " WELL NO.   LAYER    ROW     COL", 34,
     "SUBSURFACE"},
    {"NO OVERLAND OBS. WELLS READ FROM FILE.", " OVERLAND OBS. WELLS", " WELL NO.    ROW     COL", 26, "OVERLAND"},
    {"NO CHANNEL OBS. WELLS READ FROM FILE.", " CHANNEL OBS. WELLS", " WELL NO.   SEGMENT ", 18, "CHANNEL"},
    {"NO LINK OBS. WELLS READ FROM FILE.", " LINK OBS. WELLS", " WELL NO.   LINK ", 18, "LINK"},
    {"NO FWL5 OBS. WELLS READ FROM FILE.", " FWL5 OBS. WELLS", " WELL NO.   FWL5 WELL  LAYER ", 30, "FWL5"},
    {"NO WSS OBSERVATIONS READ FROM FILE.", " WSS OBSERVATIONS", " WELL NO.   WSS NUMBER ", 23, "WSS"},
}};

// A count n of kind k: below 0 the kind's message, and its list stays in
// force; else n becomes the count in force, with its count line and, when
// positive, the heading of the list that follows (true: read it).
bool new_list(const SharedData& s, Kind k, int n, int& count_in_force) {
    const KindText& t = KIND_TEXT[static_cast<std::size_t>(k)];
    // With 5 points in force, a count of -1 leaves 5 in force, a count of 0 makes it 0, and a
    // count of 3 makes it 3 and asks for three records. The first two both return false, so a
    // caller that must tell them apart has to look at n itself.
    if (n < 0) {
        write_listing(s, std::string("('0','") + t.message + "')");
        return false;
    }
    count_in_force = n;
    write_listing(s, "('0',10X,I8,A)", n, std::string(t.label));
    if (n == 0) return false;
    write_listing(s, "(1X,25X,A)", std::string(t.heading));
    write_listing(s, "(25X,A)", std::string(static_cast<std::size_t>(t.dashes), '-'));
    return true;
}

// A count in force above the room of its list is refused at `place`, that
// of the period's count record.
void check_count(const SharedData& s, std::string_view place, const char* name, int count, const char* maximum_name,
                 int maximum) {
    // The test is on the count in force rather than the field just read, so a list kept by a
    // negative count is covered as well.
    if (count <= maximum) return;
    refuse_layout(s, place, std::string("('") + name + "(',I8,') IS GREATER THAN " + maximum_name + "(',I8,')')",
                  count, maximum);
}

// Global node of a multi-node-well point, its layer clamped to the well's
// layers with the warning lines.
int well_point_node(const SharedData& s, int well, int& layer) {
    // Needs a well number already checked against the number of wells, since the layer range is
    // looked up at once. The layer is changed in place for the caller to echo.
    int first = 0, last = 0;
    WL5_WELL_LAYER_RANGE(s, well, first, last);
    const auto warn = [&](const char* which) {
        write_listing(s, std::string("(1X,'***WARNING: LAYER NUMBER HAS BEEN SET TO ','") + which + "')");
        write_listing(s, "(5X,'WELL NO. = ',I5,5X,'LAYER = ',I5)", well, layer);
    };
    // Each warning is written before the change, so the listing shows the layer as it was entered.
    if (layer < first) {
        warn("LSTART***");
        layer = first;
    } else if (layer > last) {
        warn("LEND***");
        layer = last;
    }
    // Well nodes are numbered well by well, so the layers of all earlier wells come first. If well
    // 1 spans layers 1 to 3 and well 2 layers 2 to 4, layer 3 of well 2 is well node 3 + (3 - 2 +
    // 1) = 5, counted after the subsurface, overland and channel nodes.
    int before = 0;
    for (int v = 1; v < well; ++v) {
        int f = 0, l = 0;
        WL5_WELL_LAYER_RANGE(s, v, f, l);
        before += l - f + 1;
    }
    return s.SUBSURFACE_NODE_COUNT + s.OLF_NODE_COUNT + s.MXCHN + before + (layer - first + 1);
}

// Reads, echoes and checks the n records of one kind of node points.
std::vector<StoredPoint> read_points(SharedData& s, const ObservationPackage& p, Kind kind, int n) {
    std::vector<StoredPoint> points;
    const char* name = KIND_TEXT[static_cast<std::size_t>(kind)].name;
    for (int i = 1; i <= n; ++i) {
        // All node kinds are read with four fields; a kind that needs fewer ignores the rest. The
        // identifier in the first field is not checked.
        std::array<std::int32_t, 4> f{};
        const std::string place = read_fields(p, f);
        int node = 0;
        switch (kind) {
        case SUBSURFACE:
            // The echo comes before the checks, so a refused record can still be seen in the
            // listing.
            write_listing(s, "(25X,I10,3I8)", f[0], f[1], f[2], f[3]);
            check_range(s, place, name, i, "LAYER", f[1], s.NLAY);
            check_range(s, place, name, i, "ROW", f[2], s.NROW);
            check_range(s, place, name, i, "COLUMN", f[3], s.NCOL);
            node = s.node(f[1], f[2], f[3]);
            break;
        case OVERLAND:
            write_listing(s, "(25X,I10,2I8)", f[0], f[1], f[2]);
            // Without overland flow there is no overland node to observe.
            check_range(s, place, name, i, "ROW", f[1], s.OLF_NODE_COUNT > 0 ? s.NROW : 0);
            check_range(s, place, name, i, "COLUMN", f[2], s.NCOL);
            // Overland nodes follow the subsurface ones row by row. With 10 columns, row 3 and
            // column 4 give (3 - 1) * 10 + 4 = 24, the 24th overland node.
            node = s.SUBSURFACE_NODE_COUNT + (f[1] - 1) * s.NCOL + f[2];
            break;
        case CHANNEL:
            write_listing(s, "(25X,I10,I8)", f[0], f[1]);
            check_range(s, place, name, i, "SEGMENT", f[1], s.MXCHN);
            node = s.SUBSURFACE_NODE_COUNT + s.OLF_NODE_COUNT + f[1];
            break;
        // Serves the well points, the one other kind passed in. Their echo normally waits until
        // the layer has been clamped, so it shows the layer in use.
        default: {
            // With the slot off there are no wells, and the limit 0 makes check_range refuse the
            // record.
            const int wells = s.iunit(slots::WL5) >= 1 ? s.MXFWEL5 : 0;
            // A bad well number must be caught before well_point_node looks up its layers, so the
            // record is echoed here as entered and then refused.
            if (f[1] < 1 || f[1] > wells) {
                write_listing(s, "(25X,I10,I11,I7)", f[0], f[1], f[2]);
                check_range(s, place, name, i, "WELL", f[1], wells);
            }
            int layer = f[2];
            node = well_point_node(s, f[1], layer);
            write_listing(s, "(25X,I10,I11,I7)", f[0], f[1], layer);
            break;
        }
        }
        // A newly read point starts with zero fluxes and a zero environmental head; points kept
        // from an earlier period bring their values along.
        points.push_back({static_cast<float>(f[0]), static_cast<float>(node), {}, 0.0f});
    }
    return points;
}

// The points of each node kind now in OBS_POINTS, with their values.
std::array<std::vector<StoredPoint>, 4> points_in_force(SharedData& s) {
    // The boundaries between the kinds exist only as the four counts, so this must run before a
    // new count replaces an old one. With counts 2, 1, 0 and 3 the overland point is the third one
    // and the well points are 4 to 6.
    std::array<std::vector<StoredPoint>, 4> kinds;
    const std::array<int, 4> counts = {s.NOBSGW, s.NOBSOLF, s.NOBSCHF, s.NOBSFWL5};
    const View<float> pts = s.OBS_POINTS();
    const View<float> env = s.OBS_ENV_HEADS();
    int k = 0;
    for (std::size_t kind = 0; kind < 4; ++kind) {
        // Stops at MXOBSW, the room reserved for the points, whatever the counts say.
        for (int i = 0; i < counts[kind] && k < s.MXOBSW; ++i) {
            ++k;
            StoredPoint pt;
            pt.id = pts(2 * k - 1);
            pt.node = pts(2 * k);
            for (int plane = 1; plane <= 3; ++plane) pt.fluxes[plane - 1] = s.obs_flux(k, plane);
            // The array is empty unless room was reserved for it, which depends on NOBOY; the
            // value then stays 0.
            if (env.size() > 0) pt.env_head = env(k);
            kinds[kind].push_back(pt);
        }
    }
    return kinds;
}

// Packs the kinds into OBS_POINTS in the order subsurface, overland,
// channel, well, as far as MXOBSW allows (the caller stops the run when
// there were more).
void store_points(SharedData& s, const std::array<std::vector<StoredPoint>, 4>& kinds) {
    // The whole list is rewritten, since a change in one kind shifts those behind it: when the
    // subsurface points grow from 2 to 3, the first overland point moves from position 3 to 4.
    // Working from copies keeps the shift from overwriting points still to be moved.
    const View<float> pts = s.OBS_POINTS();
    const View<float> env = s.OBS_ENV_HEADS();
    int k = 0;
    for (const auto& kind : kinds)
        for (const StoredPoint& pt : kind) {
            if (k >= s.MXOBSW) return;
            ++k;
            pts(2 * k - 1) = pt.id;
            pts(2 * k) = pt.node;
            // The fluxes move with their point, so a point kept in force does not pick up the
            // fluxes of the point that held its new position before.
            for (int plane = 1; plane <= 3; ++plane) s.obs_flux(k, plane) = pt.fluxes[plane - 1];
            if (env.size() > 0) env(k) = pt.env_head;
        }
}

// Links have arrays of their own and are stored in place, without the copying that node points
// need.
void read_links(SharedData& s, const ObservationPackage& p, int n) {
    const View<std::int32_t> links = s.OBS_LINKS();
    for (int i = 1; i <= n; ++i) {
        std::array<std::int32_t, 4> f{};
        const std::string place = read_fields(p, f);
        write_listing(s, "(25X,I10,I8)", f[0], f[1]);
        // Records past the room of the array are still read and echoed, which keeps the input in
        // step, but they are not stored. The count check in OBS1_READ_PERIOD then refuses the
        // period.
        if (i <= s.MXVLNK) {
            check_range(s, place, "LINK", i, "LINK", f[1], s.NLINKS);
            links(2 * i - 1) = f[0];
            links(2 * i) = f[1];
        }
    }
}

// Works as read_links does, but with records of two fields and a float array. The range check
// ensures that the system number stored is at least 1, on which the index in write_wss_file
// relies.
void read_wss(SharedData& s, const ObservationPackage& p, int n) {
    const View<float> obs = s.OBS_WSS_POINTS();
    for (int i = 1; i <= n; ++i) {
        std::array<std::int32_t, 2> f{};
        const std::string place = read_fields(p, f);
        write_listing(s, "(25X,I10,I8)", f[0], f[1]);
        if (i <= s.MXOBSWSS) {
            check_range(s, place, "WSS", i, "WSS NUMBER", f[1], s.WSS_SYSTEM_COUNT);
            obs(2 * i - 1) = static_cast<float>(f[0]);
            obs(2 * i) = static_cast<float>(f[1]);
        }
    }
}

// Decides both the reservation of the arrays and the reading of the list, so records are not read
// without a place to put them.
bool reads_wss(const SharedData& s) { return s.WSS_SWITCH != 0 && s.MXOBSWSS > 0; }

// ---------------------------------------------------------------- output

// One item of a heading or record: the same items go to a binary record or
// to one free-format text line.
struct Item {
    // The tag tells which one of the value members is in use; the others keep their defaults.
    enum Kind { Text, Int, Real4, Real8 } kind;
    std::string text;
    std::int32_t i = 0;
    float r4 = 0.0f;
    double r8 = 0.0;
};
using Items = std::vector<Item>;

Item text(std::string_view t) { return {Item::Text, std::string(t)}; }
Item int4(int v) { return {Item::Int, {}, v}; }
Item real4(float v) { return {Item::Real4, {}, 0, v}; }
Item real8(double v) { return {Item::Real8, {}, 0, 0.0f, v}; }

void write_items(int unit, const Items& items) {
    // A positive unit receives all the items as one binary record, each in its own width and texts
    // without padding. A negative one receives them as a single list-directed line on the unit of
    // the opposite sign.
    if (unit > 0) {
        fio::Record r;
        for (const Item& it : items) {
            switch (it.kind) {
            case Item::Text: r.text(it.text, it.text.size()); break;
            case Item::Int: r.i4(it.i); break;
            case Item::Real4: r.r4(it.r4); break;
            case Item::Real8: r.r8(it.r8); break;
            }
        }
        fio::check_write(fio::write_record(unit, r));
        return;
    }
    std::vector<fio::OutItem> v;
    // The loop must go by reference: the output items hold pointers into `items`, and these have
    // to stay valid until the write below.
    for (const Item& it : items) {
        switch (it.kind) {
        case Item::Text: v.push_back({fio::OutItem::View, it.text.data(), it.text.size()}); break;
        case Item::Int: v.push_back({fio::OutItem::Int, &it.i, 1}); break;
        case Item::Real4: v.push_back({fio::OutItem::Real4, &it.r4, 1}); break;
        case Item::Real8: v.push_back({fio::OutItem::Real8, &it.r8, 1}); break;
        }
    }
    fio::check_write(fio::write_list_items(-unit, v));
}

template <class... A>
void write_text(int unit, std::string_view format, const A&... items) {
    // Meant for the negative, text units only, hence the change of sign.
    fio::check_write(fio::write(-unit, format, items...));
}

bool saturation_on(const SharedData& s) { return s.SOIL_FUNCTION_CODE != 0; }

// The species tails of the headings.
void append_tail(Items& h, const ObservationConcentrations& c, bool dual) {
    if (dual) h.push_back(text(" IN MOBILE AND IMMOBILE DOMAINS RESPECTIVELY"));
    h.push_back(text(" , AND "));
    h.push_back(int4(c.NIMSPCS));
    h.push_back(text(" ACTIVE-DOMAIN IMMOBILE SPECIES"));
    if (!dual) return;
    h.push_back(text(" , AND "));
    h.push_back(int4(c.NIMSPCS_MAT));
    h.push_back(text(" INACTIVE-DOMAIN IMMOBILE SPECIES"));
}

// The heading has to name the columns that write_point_records writes, so the two test the same
// switches: RUN_MODE, saturation, NOBOY and IDUAL. A change to the columns needs a change in both.
Items point_heading(const SharedData& s, const ObservationConcentrations& c, bool binary) {
    const bool sat = saturation_on(s);
    const bool dual = s.IDUAL != 0;
    Items h;
    const auto species = [&](const char* first, const char* second, const char* after) {
        h.push_back(text(first));
        h.push_back(text(second));
        h.push_back(int4(s.NSPECI));
        h.push_back(text(after));
    };
    // Mode 0 has heads but no concentrations, so it returns without the species count and tail.
    if (s.RUN_MODE == 0) {
        if (!sat) return {text("LIST OF: WELL NO., TIME AND HEAD")};
        return {text(binary ? "LIST OF: WELL NO., TIME, HEAD" : "LIST OF: WELL NO., TIME AND HEAD"),
                text(" AND SATURATION")};
    }
    // Mode 2 is the opposite case: concentrations without heads, environmental heads or
    // saturation, whatever the other switches are.
    if (s.RUN_MODE == 2) {
        species("LIST OF: WELL NO., TIME AND", " CONCS FOR THE", " SPECIES OF SIMULATION");
    } else if (!sat && s.NOBOY == 0) {
        species("LIST OF: WELL NO., TIME,", " HEAD AND CONCS FOR THE", " SPECIES OF SIMULATION");
    } else if (!sat) {
        species("OBS ID, TIME,", " FRSH HD, ENVIRON HD AND CONCS FOR", " SPECIES");
    } else if (s.NOBOY == 0) {
        // The binary heading has a blank after the comma and the text heading does not.
        species("LIST OF: WELL NO., TIME, HEAD",
                binary ? ", SATURATION AND CONCS FOR THE" : ",SATURATION AND CONCS FOR THE",
                " SPECIES OF SIMULATION");
    } else {
        // Joined together, the two pieces read the same in both cases; only the blank moves from
        // one piece to the other, which changes the lengths of the items.
        h.push_back(text(dual ? "OBS ID, TIME, " : "OBS ID, TIME,"));
        h.push_back(text(dual ? "FRSH HD, ENVIRON HD, " : " FRSH HD, ENVIRON HD, "));
        h.push_back(text("SATURATION AND CONCS FOR"));
        h.push_back(int4(s.NSPECI));
        h.push_back(text(" SPECIES"));
    }
    append_tail(h, c, dual);
    return h;
}

// The value of an array that exists for subsurface cells only (CNOFLO elsewhere).
float cell_value(const SharedData& s, DoubleView values, int n, int species, const ObservationConcentrations& c) {
    // Surface and well nodes lie past the subsurface count and have no entry in these arrays.
    if (n < 1 || n > s.SUBSURFACE_NODE_COUNT) return c.CNOFLO;
    // Species follow each other in blocks of one value per subsurface cell, counted from 1. With
    // 100 cells, cell 5 of species 2 is at 1 * 100 + 5 = 105. A view too short to hold the
    // position yields CNOFLO instead of a read past its end.
    const std::size_t at = static_cast<std::size_t>(species - 1) * s.SUBSURFACE_NODE_COUNT + n;
    return at <= values.size() ? static_cast<float>(values.get(at)) : c.CNOFLO;
}

// C or PAIRS, then RA, and RI in dual-domain runs.
void append_concentrations(SharedData& s, Items& r, int n, const ObservationConcentrations& c) {
    const bool dual = s.IDUAL != 0;
    // In dual-domain runs the two domains alternate species by species: for two species the order
    // is species 1 in both domains, then species 2 in both. The immobile species follow as
    // separate blocks.
    for (int k = 1; k <= s.NSPECI; ++k) {
        r.push_back(real4(static_cast<float>(s.conc(n, k))));
        if (dual) r.push_back(real4(cell_value(s, c.dual_domain, n, k, c)));
    }
    for (int i = 1; i <= c.NIMSPCS; ++i) r.push_back(real4(cell_value(s, c.reaction_immobile, n, i, c)));
    if (dual)
        for (int i = 1; i <= c.NIMSPCS_MAT; ++i) r.push_back(real4(cell_value(s, c.reaction_immobile_mat, n, i, c)));
}

// Stands in the saturation column for points on nodes beyond the subsurface cells.
constexpr float NOT_A_CELL_SATURATION = -999.99f;

void write_point_records(SharedData& s, const ObservationPackage& p, const ObservationConcentrations& c, float time) {
    const int unit = p.OBS_WELL_UNIT;
    const View<float> pts = s.OBS_POINTS();
    const DoubleView hnew = s.HNEW();
    const DoubleView sat = s.SATURATION();
    const bool with_sat = saturation_on(s);
    for (int k = 1; k <= s.NOBSW; ++k) {
        const auto id = static_cast<std::int32_t>(pts(2 * k - 1));
        const auto n = static_cast<int>(pts(2 * k));
        // The datum shift is added in 8 bytes and only the sum is rounded to 4, which keeps small
        // changes in a head with a large offset.
        const float h = static_cast<float>(hnew.get(n) + static_cast<double>(s.DATUM_ADJUSTMENT));
        const float saturation =
            n <= s.SUBSURFACE_NODE_COUNT ? static_cast<float>(sat.get(n)) : NOT_A_CELL_SATURATION;
        // Only this combination has a fixed format. The other cases go through write_items, where
        // the number of columns may vary.
        if (s.RUN_MODE == 0 && with_sat && unit < 0) {
            write_text(unit, "(I12,1X,E15.8,1X,F11.4,1X,F11.4)", id, time, h, saturation);
            continue;
        }
        Items r = {int4(id), real4(time)};
        // From here the columns are added in the order of the heading: head, environmental head,
        // saturation, concentrations. The environmental head is written in mode 1 only, the one
        // mode here with both heads and concentrations.
        if (s.RUN_MODE != 2) r.push_back(real4(h));
        if (s.RUN_MODE == 1 && s.NOBOY != 0) r.push_back(real4(s.OBS_ENV_HEADS()(k)));
        if (s.RUN_MODE != 2 && with_sat) r.push_back(real4(saturation));
        if (s.RUN_MODE != 0) append_concentrations(s, r, n, c);
        write_items(unit, r);
    }
}

void write_point_file(SharedData& s, const ObservationPackage& p, const ObservationConcentrations& c, float time) {
    const int unit = p.OBS_WELL_UNIT;
    // The count line belongs to the first step of a stress period, since the points can change
    // between periods; the column heading below is repeated at each output.
    if (s.KSTP == 1) {
        if (unit > 0)
            write_items(unit, {text("NUMBER OF OBSERVATION WELLS = "), int4(s.NOBSW), text("FOR STRESS PERIOD"),
                               int4(s.KPER)});
        else
            write_text(unit, "(5X,'NUMBER OF OBSERVATION WELLS = ',I10,'FOR STRESS PERIOD',I7)", s.NOBSW, s.KPER);
    }
    write_items(unit, point_heading(s, c, unit > 0));
    write_point_records(s, p, c, time);
}

// The records of the points at positions first..last of the flux file.
void write_flux_records(SharedData& s, int unit, int first, int last, float time) {
    const View<float> pts = s.OBS_POINTS();
    // An empty range, with last one below first, writes nothing, so a kind without points leaves
    // just its heading.
    for (int k = first; k <= last; ++k) {
        const auto id = static_cast<std::int32_t>(pts(2 * k - 1));
        const float vx = s.obs_flux(k, 1), vy = s.obs_flux(k, 2), vz = s.obs_flux(k, 3);
        if (unit > 0)
            write_items(unit, {int4(id), real4(time), real4(vx), real4(vy), real4(vz)});
        else
            write_text(unit, "(I12,4(1X,E15.8))", id, time, vx, vy, vz);
    }
}

void write_flux_heading(int unit, const char* where) {
    if (unit > 0)
        write_items(unit, {text("LIST OF: WELL NO., TIME, FLUX"), text(std::string(" ") + where)});
    else
        write_items(unit, {text("LIST OF: WELL NO., TIME,"), text(std::string(" FLUX ") + where)});
}

void write_flux_file(SharedData& s, const ObservationPackage& p, float time) {
    const int unit = p.OBS_VELOCITY_UNIT;
    // As in the point file, the counts are written at the first step of the period only.
    if (s.KSTP == 1) {
        if (unit > 0)
            write_items(unit, {text("NUMBER OF OBSERVATION WELLS = "), int4(s.NOBSW), text("AND LINKS = "),
                               int4(s.NOBSLK), text("FOR STRESS PERIOD"), int4(s.KPER)});
        else
            write_text(unit, "(5X,'NUMBER OF OBSERVATION WELLS = ',I10,'AND LINKS = ',I10,'FOR STRESS PERIOD',I10)",
                       s.NOBSW, s.NOBSLK, s.KPER);
    }
    // The sections rest on the packing order made by store_points. With 3 subsurface, 2 overland
    // and 4 channel points, the overland records are positions 4 to 5 and the channel records 6 to
    // 9. Subsurface and well points have no records in this file.
    const int olf_first = s.NOBSGW + 1;
    const int chf_first = olf_first + s.NOBSOLF;
    write_flux_heading(unit, "IN OLF OBS NODE (VX, VY, VZ)");
    write_flux_records(s, unit, olf_first, chf_first - 1, time);
    write_flux_heading(unit, "IN CHANNEL OBS NODE (VX, VY, VZ)");
    write_flux_records(s, unit, chf_first, chf_first + s.NOBSCHF - 1, time);
    write_flux_heading(unit, "ACROSS LINK");
    const View<std::int32_t> links = s.OBS_LINKS();
    // Link records use the list-directed form on text units, unlike the fixed format of the node
    // records above.
    for (int j = 1; j <= s.NOBSLK; ++j)
        write_items(unit, {int4(links(2 * j - 1)), real4(time), real4(s.obs_link_flux(j, 1)),
                           real4(s.obs_link_flux(j, 2)), real4(s.obs_link_flux(j, 3))});
}

// Text form of a water-supply record: the identifier, then the values four
// to a line as E15.8 fields, each after a blank.
void write_wss_text(int unit, std::int32_t id, const Items& values) {
    // The identifier opens the first line only and is not counted among the four values.
    std::string line = fio::format("(I12)", id);
    for (std::size_t i = 0; i < values.size(); ++i) {
        // The line is flushed just before a fifth value, not after the fourth, so exactly four
        // values do not leave an empty line behind. Five values give a line of identifier and four
        // values, then a line with one.
        if (i > 0 && i % 4 == 0) {
            fio::check_write(fio::write_line(-unit, line));
            line.clear();
        }
        const Item& v = values[i];
        // The kind selects the member to format: time and flow are held in 4 bytes, the
        // concentrations in 8.
        line += v.kind == Item::Real8 ? fio::format("(1X,E15.8)", v.r8) : fio::format("(1X,E15.8)", v.r4);
    }
    fio::check_write(fio::write_line(-unit, line));
}

void write_wss_file(SharedData& s, const ObservationPackage& p, const ObservationConcentrations& c, float time) {
    const int unit = p.OBS_WSS_UNIT;
    if (s.KSTP == 1) {
        if (unit > 0)
            write_items(unit, {text("NUMBER OF OBSERVATION WSSs = "), int4(s.NOBSWSS), text("  FOR STRESS PERIOD"),
                               int4(s.KPER)});
        else
            write_text(unit, "(5X,'NUMBER OF OBSERVATION WSSs = ',I10,'FOR STRESS PERIOD',I10)", s.NOBSWSS, s.KPER);
    }
    // Mode 0 has no concentrations, so both the heading and the records end with the flow.
    if (s.RUN_MODE != 0)
        write_items(unit, {text("LIST OF: WSS NO., TIME, FLUX"), text(", CONCS FOR THE"), int4(s.NSPECI),
                           text(" SPECIES OF SIMULATION")});
    else
        write_items(unit, {text("LIST OF: WSS NO., TIME, FLUX")});
    const View<float> obs = s.OBS_WSS_POINTS();
    const View<float> flows = s.OBS_WSS_FLUXES();
    // A negative system count becomes 0 before the cast, which would otherwise turn it into a huge
    // stride.
    const auto systems = static_cast<std::size_t>(std::max(s.WSS_SYSTEM_COUNT, 0));
    for (int j = 1; j <= s.NOBSWSS; ++j) {
        const auto id = static_cast<std::int32_t>(obs(2 * j - 1));
        // The system number chosen in the input; the flows below are indexed by the observation j
        // instead.
        const auto w = static_cast<std::size_t>(obs(2 * j));
        Items values = {real4(time), real4(flows(j))};
        if (s.RUN_MODE != 0)
            for (int k = 1; k <= s.NSPECI; ++k) {
                // Counted from 0, with one block of all systems per species. With 3 systems,
                // species 2 of system 1 is at 1 * 3 + 1 - 1 = 3. A position past the end gives a
                // concentration of 0.
                const std::size_t at = static_cast<std::size_t>(k - 1) * systems + w - 1;
                values.push_back(real8(at < c.wss_water.size() ? c.wss_water[at] : 0.0));
            }
        if (unit > 0) {
            // The binary form puts everything in one record, so the identifier is placed in front
            // of the values here; the text form takes it separately.
            Items r = {int4(id)};
            r.insert(r.end(), values.begin(), values.end());
            write_items(unit, r);
        } else {
            write_wss_text(unit, id, values);
        }
    }
}

}  // namespace obs1_detail

using namespace obs1_detail;

ObservationConcentrations obs1_concentrations(SharedData& s, const TransportPackage& tra1,
                                              const ReactionPackage& rct1,
                                              std::span<const double> wss_water) {
    // Collects views of the arrays that the output needs. What does not apply to the run is left
    // at its default, and the array length test in cell_value covers a view without data.
    ObservationConcentrations c;
    c.wss_water = wss_water;
    if (s.RUN_MODE != 0 && s.IDUAL != 0) c.dual_domain = tra1.CONC_IMMOBILE(s);
    if (s.RUN_MODE != 0) {
        const ReactionDomainSet& active = rct1.mobile;
        // Both tests are needed: the array must have been reserved and hold at least one species
        // before a view of it is asked for.
        if (active.reserved && active.NIMSPCS > 0) {
            c.NIMSPCS = active.NIMSPCS;
            c.reaction_immobile = active.RCT1_IMMOBILE_CONC(s);
        }
        const ReactionDomainSet& inactive = rct1.immobile;
        // The inactive domain counts only in dual-domain runs, in line with the extra heading text
        // and columns written under IDUAL.
        if (s.IDUAL != 0 && inactive.reserved && inactive.NIMSPCS > 0) {
            c.NIMSPCS_MAT = inactive.NIMSPCS;
            c.reaction_immobile_mat = inactive.RCT1_IMMOBILE_CONC(s);
        }
    }
    c.CNOFLO = tra1.CNOFLO;
    return c;
}

// Runs before the period reader and fixes what it depends on: the input unit, the maxima, the
// output units and the places of the arrays in the workspace.
void OBS1_ALLOCATE(SharedData& s, ObservationPackage& p) {
    p.OBS_INPUT_UNIT = s.iunit(slots::OBS);
    write_listing(s, BANNER, p.OBS_INPUT_UNIT);
    s.NOBSW = 0;
    if (!fio::is_connected(p.OBS_INPUT_UNIT))
        UTIL_OPEN_FILE(s, "OBSERVATION WELL (OBS) PACKAGE INPUT         ", "OBS", 1, 1, p.OBS_INPUT_UNIT);
    std::array<std::int32_t, FIELDS> m{};
    // The place is kept because the refusals of negative maxima below must name this record.
    const std::string place = read_fields(p, m);
    s.MXOBSW = m[0];
    p.OBS_WELL_UNIT = m[1];
    p.OBS_VELOCITY_UNIT = m[2];
    s.MXVLNK = m[3];
    // Without the water-supply switch the field is ignored, so no file is opened and OBS1_OUTPUT
    // skips that part.
    p.OBS_WSS_UNIT = s.WSS_SWITCH != 0 ? m[4] : 0;
    s.MXOBSWSS = m[5];

    write_listing(s, "(1X,'MAXIMUM OF',I5,' OBS. WELLS AND ',I5,'OBS. AT LINKS')", s.MXOBSW, s.MXVLNK);
    if (s.WSS_SWITCH != 0) write_listing(s, "(1X,'MAXIMUM OF',I5,' WSS OBSERVATIONS')", s.MXOBSWSS);
    // The maxima are listed first and tested afterwards, so the listing shows the refused values.
    // The tests must precede the reservations, which use the maxima as sizes.
    if (s.MXOBSW < 0) refuse_maximum(s, place, "MXOBSW", s.MXOBSW);
    if (s.MXVLNK < 0) refuse_maximum(s, place, "MXVLNK", s.MXVLNK);
    // Tested only with the switch on; otherwise the field has no use here and reads_wss is false.
    if (s.WSS_SWITCH != 0 && s.MXOBSWSS < 0) refuse_maximum(s, place, "MXOBSWSS", s.MXOBSWSS);

    open_output(s, p.OBS_WELL_UNIT, "FILE NAME TO SAVE OBS. WELL TERMS?           ", "OBW",
                "OBS. WELL DATA WILL BE RECORDED ON UNIT", "OBS. WELL DATA WILL BE PRINTED WHEN ICBCFL NOT 0");
    open_output(s, p.OBS_VELOCITY_UNIT, "FILE NAME TO SAVE OBS. WELL VELOCITIES?      ", "OBV",
                "OBS. WELL VELS WILL BE RECORDED ON UNIT", "OBS. WELL DATA VELS BE PRINTED WHEN ICBCFL NOT 0");
    open_output(s, p.OBS_WSS_UNIT, "FILE NAME TO SAVE WSS OBSERVATIONS?      ", "OWS",
                "WSS OBSERVATIONS WILL BE RECORDED ON UNIT", "WSS OBSERVATIONS WILL BE PRINTED WHEN ICBCFL NOT 0");

    // A size past the 4-byte range reserves -1 elements: the workspace marks
    // the overflow and the allocation step stops the run.
    const auto elements = [](std::int32_t per, std::int32_t count) {
        // With 2 values for each of 10 points this gives 20.
        std::int32_t n = 0;
        return checked_int_product(per, count, n) ? n : -1;
    };
    // Kept so that the use of this package can be listed as a difference. With 10 points and no
    // other arrays, 20 elements for the points and 30 for the fluxes make 50.
    const int first = s.ws.X_NEXT_FREE;
    s.OBS_POINTS_AT = s.ws.reserve_x(elements(2, s.MXOBSW));
    s.OBS_FLUXES_AT = s.ws.reserve_x(elements(3, s.MXOBSW));
    // The flag is recorded along with the space, as this array exists only for runs with NOBOY
    // set.
    s.OBS_ENV_HEADS_RESERVED = s.NOBOY != 0 ? 1 : 0;
    if (s.OBS_ENV_HEADS_RESERVED) s.OBS_ENV_HEADS_AT = s.ws.reserve_x(s.MXOBSW);
    if (s.MXVLNK > 0) {
        s.OBS_LINKS_AT = s.ws.reserve_x(elements(2, s.MXVLNK));
        s.OBS_LINK_FLUXES_AT = s.ws.reserve_x(elements(3, s.MXVLNK));
    }
    s.OBS_WSS_RESERVED = reads_wss(s) ? 1 : 0;
    if (s.OBS_WSS_RESERVED) {
        s.OBS_WSS_POINTS_AT = s.ws.reserve_x(elements(2, s.MXOBSWSS));
        s.OBS_WSS_FLUXES_AT = s.ws.reserve_x(s.MXOBSWSS);
    }
    s.OBS_ARRAYS_RESERVED = 1;
    write_listing(s, "(1X,I10,' ELEMENTS IN X ARRAY ARE USED FOR OBS. WELLS')", s.ws.X_NEXT_FREE - first);
    // X_NEXT_FREE is the first unused element, so one less is the number in use.
    write_listing(s, "(1X,I10,' ELEMENTS OF X ARRAY USED')", s.ws.X_NEXT_FREE - 1);
}

void OBS1_READ_PERIOD(SharedData& s, ObservationPackage& p) {
    write_listing(s, BANNER, p.OBS_INPUT_UNIT);
    std::array<std::int32_t, FIELDS> counts{};
    const std::string place = read_fields(p, counts);

    // Must come before the first new_list call, which may replace the counts that mark where each
    // kind begins.
    std::array<std::vector<StoredPoint>, 4> kinds = points_in_force(s);
    // A count of 0 empties the kind; a negative count keeps its points.
    const auto node_kind = [&](Kind k, std::size_t slot_in_kinds, int& count_in_force) {
        const int n = counts[static_cast<std::size_t>(k)];
        // new_list returns false for 0 as well as for negative counts. The extra test lets 0
        // through, and read_points then returns an empty list without touching the input, so the
        // old points are dropped.
        if (new_list(s, k, n, count_in_force) || n == 0) kinds[slot_in_kinds] = read_points(s, p, k, n);
    };
    node_kind(SUBSURFACE, 0, s.NOBSGW);
    node_kind(OVERLAND, 1, s.NOBSOLF);
    node_kind(CHANNEL, 2, s.NOBSCHF);
    // The lists follow in the order of the count record, so the links must be read here, between
    // channel and well points. A count of 0 needs no clearing, since NOBSLK alone says how many
    // entries are in force.
    if (new_list(s, LINK, counts[LINK], s.NOBSLK)) read_links(s, p, s.NOBSLK);
    check_count(s, place, "NOBSLK", s.NOBSLK, "MXVLNK", s.MXVLNK);
    node_kind(WELL, 3, s.NOBSFWL5);
    if (reads_wss(s)) {
        if (new_list(s, WSS, counts[WSS], s.NOBSWSS)) read_wss(s, p, s.NOBSWSS);
        // The list has room for MXOBSWSS observations only.
        check_count(s, place, "NOBSWSS", s.NOBSWSS, "MXOBSWSS", s.MXOBSWSS);
    }

    // All kinds are in hand only now, so the packing and the total come last. store_points stops
    // at MXOBSW, and the check on the total then refuses a list that did not fit.
    store_points(s, kinds);
    s.NOBSW = s.NOBSGW + s.NOBSOLF + s.NOBSCHF + s.NOBSFWL5;
    check_count(s, place, "NOBSW", s.NOBSW, "MXOBSW", s.MXOBSW);
}

void OBS1_OUTPUT(SharedData& s, ObservationPackage& p, const ObservationConcentrations& c) {
    // The number of node points in force gates all three files, so without node points the call
    // ends before the listing line.
    if (s.NOBSW == 0) return;
    if (p.OBS_WELL_UNIT == 0 && p.OBS_VELOCITY_UNIT == 0 && p.OBS_WSS_UNIT == 0) return;
    write_listing(s, "('0','RECORDING OBS. WELL DATA AT END OF TIME STEP ',I8,', STRESS PERIOD ',I8)", s.KSTP,
                  s.KPER);
    const float time = static_cast<float>(s.TOTIM);
    if (p.OBS_WELL_UNIT != 0) write_point_file(s, p, c, time);
    // The file for fluxes is written only when there are overland or channel points; the link
    // records are part of it and come with them.
    if (p.OBS_VELOCITY_UNIT != 0 && (s.NOBSOLF > 0 || s.NOBSCHF > 0)) write_flux_file(s, p, time);
    if (s.NOBSWSS >= 1 && p.OBS_WSS_UNIT != 0) write_wss_file(s, p, c, time);
}

}  // namespace pelorin

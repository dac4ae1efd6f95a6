// The water bodies, tabulated sections, structure tables and links of the
// channel static input (see chf1_tables.hpp).
#include "channel/chf1_tables.hpp"

#include <algorithm>
#include <initializer_list>
#include <span>
#include <string>
#include <vector>

#include "channel/chf1_input.hpp"
#include "overland/olf1_depth_functions.hpp"
#include "boundaries/list_package.hpp"
#include "utilities/array_readers.hpp"
#include "utilities/input_checks.hpp"
#include "utilities/stop.hpp"

namespace pelorin::chf1 {

namespace {

// 4-byte floors of the heights of the channel-structure sides.
constexpr float HEIGHT_THRESHOLD = 1.0e-15f;
// The floor put in place of a height is much larger than the threshold that triggers it: a rill
// height of 0 or 1.0e-16 becomes 1.0e-6, while 1.0e-12 passes the threshold and is kept, although
// it is below this floor.
constexpr float RILL_FLOOR = 1.0e-6f;
constexpr float OBSTRUCTION_FLOOR = 1.0e-9f;

// Column heads of a table echo: each right-aligned in 13 columns and
// followed by a blank, after 10 blanks.
void print_heads(const SharedData& s, std::initializer_list<const char*> heads) {
    std::string line(10, ' ');
    for (const char* h : heads) {
        const std::string text(h);
        // The length is compared before the subtraction because the sizes are unsigned and would
        // wrap for a head over 13 characters. DEPTH gets 8 blanks in front; a longer head would be
        // printed whole and push the later ones to the right.
        line += std::string(text.size() < 13 ? 13 - text.size() : 0, ' ') + text + " ";
    }
    listing(s, "(A)", line);
}

// One point of a table echo: the values in G13.6 fields, each followed by a blank.
void print_point(const SharedData& s, std::initializer_list<float> values) {
    // The values are copied into a vector so that a span can be formed for the listing. The format
    // holds five values on a line, which is the longest row a caller here passes (a section with
    // leakance).
    const std::vector<float> v(values);
    listing(s, "(10X,5(G13.6,1X))", std::span<const float>(v));
}

// One point count of a table, in the record just read: at least 0 and at
// most the room of the table.
void check_points(const SharedData& s, const ChannelPackage& p, const char* record, int entry, const char* name, int n,
                  const char* limit_name, int limit) {
    check_range(s, input_place(p.unit), record, entry, name, n, 0, limit_name, limit);
}

// A non-uniform leakance (index 1) is averaged over the perimeter (or area)
// below each point from the third on, divided by the point's own: a 0
// there is refused at the point's record, just read.
void check_leakance_weight(const SharedData& s, const ChannelPackage& p, const char* table, int number, int index,
                           int point, float weight, const char* weight_name) {
    // Points 1 and 2 may have a weight of 0, and the test is for exactly 0. An index other than 0
    // or 1 skips this test, though the echo still shows the leakance for it.
    if (index != 1 || point < 3 || weight != 0.0f) return;
    refuse_layout(s, input_place(p.unit),
                  "(A,1X,A,I8,', POINT',I8,': ',A,' IS 0; THE LEAKANCE AVERAGE CANNOT BE FORMED')", std::string(ID),
                  std::string(table), number, point, std::string(weight_name));
}

// ---------------------------------------------------------------- water bodies and sections

void read_water_body(SharedData& s, ChannelPackage& p, int b) {
    // The label only takes up its field in the record. Bodies are numbered by their position in
    // the input, b, and not by the label.
    int label = 0, n = 0, index = 0;
    float perimeter = 0.0f;
    read_items(s, p.unit, "(3I10,E10.3)", label, n, index, perimeter);
    // The count has to be checked before the loop below, which uses it as the bound for writing
    // into this body's part of the shared arrays.
    check_points(s, p, "WATER BODY", b, "NUMBER OF POINTS", n, "MXPT_T", p.MXPT_T);
    const auto ib = static_cast<std::size_t>(b);
    p.WBODY_NPTS(s)(ib) = n;
    p.WBODY_LEAK_INDEX(s)(ib) = index;
    p.WBODY_PERIMETER(s)(ib) = perimeter;
    const View<float> depth = p.WBODY_DEPTH(s), area = p.WBODY_AREA(s), leakance = p.WBODY_LEAKANCE(s);
    // Each body owns MXPT_T consecutive places, whatever its own count. With MXPT_T 20, body 3 has
    // first = 40, so its points 1 to 20 lie at 41 to 60; the echo loop must use the same offset.
    const auto first = static_cast<std::size_t>((b - 1) * p.MXPT_T);
    for (int i = 1; i <= n; ++i) {
        const std::size_t at = first + static_cast<std::size_t>(i);
        read_items(s, p.unit, "(3E10.3)", depth(at), area(at), leakance(at));
        check_leakance_weight(s, p, "WATER BODY", b, index, i, area(at), "AREA");
    }
    listing(s,
            "(/10X,'TABULATED DATA FOR SURFACE WATER BODY NUMBER',I5/10X,49('-')"
            "/10X,'-- NUMBER OF INTERPOLATION POINTS = ',I5/10X,'-- NON-UNIFORM LEAKANCE INDEX =     ',I5"
            "/10X,'-- PERIMETER OF SURFICIAL FEATURE = ',E15.6)",
            b, n, index, perimeter);
    // The leakance field is read and stored with index 0 too; the index only decides whether the
    // echo has a column for it. Heads and rows must use the same condition to stay aligned.
    if (index != 0)
        print_heads(s, {"DEPTH", "AREA", "LEAKANCE"});
    else
        print_heads(s, {"DEPTH", "AREA"});
    for (int i = 1; i <= n; ++i) {
        const std::size_t at = first + static_cast<std::size_t>(i);
        if (index != 0)
            print_point(s, {depth(at), area(at), leakance(at)});
        else
            print_point(s, {depth(at), area(at)});
    }
}

// Works as read_water_body does, but the head record has no perimeter: a section gives perimeter
// and top width at every point. The label is again read and not used.
void read_section(SharedData& s, ChannelPackage& p, int t) {
    int label = 0, n = 0, index = 0;
    read_items(s, p.unit, "(3I10)", label, n, index);
    check_points(s, p, "SECTION", t, "NUMBER OF POINTS", n, "MXPT_T", p.MXPT_T);
    const auto it = static_cast<std::size_t>(t);
    p.SECTION_NPTS(s)(it) = n;
    p.SECTION_LEAK_INDEX(s)(it) = index;
    const View<float> depth = p.SECTION_DEPTH(s), area = p.SECTION_AREA(s), perimeter = p.SECTION_PERIMETER(s),
                      width = p.SECTION_TOP_WIDTH(s), leakance = p.SECTION_LEAKANCE(s);
    // Same slicing as for the water bodies: with MXPT_T 20, section 2 starts after place 20 and
    // its point 1 is at 21.
    const auto first = static_cast<std::size_t>((t - 1) * p.MXPT_T);
    for (int i = 1; i <= n; ++i) {
        const std::size_t at = first + static_cast<std::size_t>(i);
        read_items(s, p.unit, "(5E10.3)", depth(at), area(at), perimeter(at), width(at), leakance(at));
        // For a section the leakance is weighted by the perimeter, where a water body uses the
        // area, so the perimeter is the value that must not be 0 from point 3 on.
        check_leakance_weight(s, p, "SECTION", t, index, i, perimeter(at), "PERIMETER");
    }
    listing(s,
            "(/10X,'TABULATED CROSS-SECTIONAL DATA FOR SECTION NUMBER',I5/10X,54('-')"
            "/10X,'-- NUMBER OF INTERPOLATION POINTS = ',I5/10X,'-- NON-UNIFORM LEAKANCE INDEX =     ',I5)",
            t, n, index);
    if (index != 0)
        print_heads(s, {"DEPTH", "AREA", "PERIMETER", "TOP WIDTH", "LEAKANCE"});
    else
        print_heads(s, {"DEPTH", "AREA", "PERIMETER", "TOP WIDTH"});
    for (int i = 1; i <= n; ++i) {
        const std::size_t at = first + static_cast<std::size_t>(i);
        if (index != 0)
            print_point(s, {depth(at), area(at), perimeter(at), width(at), leakance(at)});
        else
            print_point(s, {depth(at), area(at), perimeter(at), width(at)});
    }
}

// ---------------------------------------------------------------- structures

void read_points(SharedData& s, const ChannelPackage& p, float* into, const char* name, int n) {
    // The span is made from a bare pointer and knows nothing of the table's size, so n must have
    // passed check_points against MXQHIPT. The pointer is to point 1 of one relation, whose points
    // lie next to each other in the table.
    UTIL_READ_REAL_ARRAY_1D(s, std::span<float>(into, static_cast<std::size_t>(n)), name, n, p.unit, s.LIST_UNIT);
}

void read_qh_structures(SharedData& s, ChannelPackage& p) {
    for (int k = 1; k <= p.MXQH; ++k) {
        int label = 0, n = 0;
        read_items(s, p.unit, "(2I10)", label, n);
        check_points(s, p, "TYPE 1 STRUCTURE", k, "NUMBER OF POINTS", n, "MXQHIPT", p.MXQHIPT);
        // NQH counts from 0 while structures count from 1, hence k - 1; QHREL takes the structure
        // number itself.
        p.NQH[static_cast<std::size_t>(k - 1)] = n;
        // Type 1 gives depth and discharge as a pair on each record, so they are read point by
        // point. The other tabulated types give each axis as a whole array through the array
        // readers.
        for (int i = 1; i <= n; ++i) read_items(s, p.unit, "(2E10.3)", p.QHREL(i, k, 1), p.QHREL(i, k, 2));
        listing(s, "(/10X,'TABULATED Q-H RELATIONS FOR TYPE 1 STRUCTURE NUMBER',I5)", k);
        print_heads(s, {"DEPTH", "DISCHARGE"});
        listing(s, "(10X,'-- NUMBER OF INTERPOLATION POINTS = ',I5)", n);
        for (int i = 1; i <= n; ++i) print_point(s, {p.QHREL(i, k, 1), p.QHREL(i, k, 2)});
    }
}

// The tables of kinds 2 and 3: two axes of points and the discharge at
// every pair, packed from the first element of the structure's slice.
struct TwoAxisKind {
    int kind;
    // The heading and the two count lines are listing formats, each taking one integer; the three
    // labels further down are plain names handed to the array readers. A new format must keep its
    // single I5.
    const char* heading;
    const char* first_count_line;
    const char* second_count_line;
    const char* first_axis_label;
    const char* second_axis_label;
    const char* grid_label;
};

const TwoAxisKind QH1H2_KIND = {2,
                                "(/10X,'TABULATED Q-H1H2 RELATNS FOR TYPE 2 STRUCTURE NUMBER',I5)",
                                "(10X,'-- NUMBER OF INTERPOLATION POINTS  ON H1 = ',I5)",
                                "(10X,'-- NUMBER OF INTERPOLATION POINTS ON H2 =',I5)",
                                "H1 INTERPOLATION PTS",
                                "H2 INTERPOLATION PTS",
                                "Q12 INTERPOLATION PTS"};
const TwoAxisKind QHUHD_KIND = {3,
                                "(/10X,'TABULATED Q-HUHD RELATNS FOR TYPE 3 STRUCTURE NUMBER',I5)",
                                "(10X,'-- NUMBER OF INTERPOLATION POINTS  ON HU = ',I5)",
                                "(10X,'-- NUMBER OF INTERPOLATION POINTS ON HD =',I5)",
                                "HUINTERPOLATION PTS",
                                "HD INTERPOLATION PTS",
                                "QUD INTERPOLATION PTS"};

// Kinds 2 and 3 differ only in their texts and in the tables they fill, so one routine reads both.
// The counts kept in `counts` are needed later to find a value in the packed grid.
void read_two_axis_structures(SharedData& s, ChannelPackage& p, const TwoAxisKind& kind, int count,
                              ChannelTable<std::int32_t>& counts, ChannelTable<float>& axes, ChannelTable<float>& grid) {
    // Built once before the loop and left unchanged, so the pointer from c_str() stays valid for
    // each check.
    const std::string record = "TYPE " + std::to_string(kind.kind) + " STRUCTURE";
    for (int k = 1; k <= count; ++k) {
        int label = 0, n1 = 0, n2 = 0;
        read_items(s, p.unit, "(3I10)", label, n1, n2);
        check_points(s, p, record.c_str(), k, "FIRST NUMBER OF POINTS", n1, "MXQHIPT", p.MXQHIPT);
        check_points(s, p, record.c_str(), k, "SECOND NUMBER OF POINTS", n2, "MXQHIPT", p.MXQHIPT);
        counts(k, 1) = n1;
        counts(k, 2) = n2;
        listing(s, kind.heading, k);
        print_heads(s, {"DEPTH", "DISCHARGE"});
        listing(s, kind.first_count_line, n1);
        listing(s, kind.second_count_line, n2);
        if (n1 > 0) read_points(s, p, axes.at(1, k, 1), kind.first_axis_label, n1);
        if (n2 > 0) {
            read_points(s, p, axes.at(1, k, 2), kind.second_axis_label, n2);
            // The grid takes n1 times n2 consecutive places: counts of 3 and 4 fill the first 12
            // of the slice even when MXQHIPT is larger. Code that looks up a discharge must
            // therefore step by the stored counts and not by the table's own dimensions. The cast
            // makes the product a size_t.
            UTIL_READ_REAL_ARRAY_2D(s, std::span<float>(grid.at(1, 1, k), static_cast<std::size_t>(n1) * n2),
                                    kind.grid_label, n2, n1, 1, p.unit, s.LIST_UNIT);
        }
    }
}

// Type 4 holds two separate relations with their own lengths, and either may be empty. In both
// tables the last index is 1 for the heights and 2 for the discharges.
void read_two_relation_structures(SharedData& s, ChannelPackage& p) {
    for (int k = 1; k <= p.MXQ1H1Q2H2; ++k) {
        int label = 0, n1 = 0, n2 = 0;
        read_items(s, p.unit, "(3I10)", label, n1, n2);
        check_points(s, p, "TYPE 4 STRUCTURE", k, "FIRST NUMBER OF POINTS", n1, "MXQHIPT", p.MXQHIPT);
        check_points(s, p, "TYPE 4 STRUCTURE", k, "SECOND NUMBER OF POINTS", n2, "MXQHIPT", p.MXQHIPT);
        p.NQ1H1Q2H2(k, 1) = n1;
        p.NQ1H1Q2H2(k, 2) = n2;
        listing(s, "(/10X,'TABULATED Q1-H1 AND Q2-H2 RELATNS FOR TYPE 4',' STRUCTURE NUMBER',I5)", k);
        print_heads(s, {"DEPTH", "DISCHARGE"});
        // The count lines of type 2 are shared here, so a change to their text changes the echo of
        // both types.
        listing(s, QH1H2_KIND.first_count_line, n1);
        listing(s, QH1H2_KIND.second_count_line, n2);
        if (n1 > 0) {
            read_points(s, p, p.Q1H1REL.at(1, k, 1), "H1 INTERPOLATION PTS", n1);
            read_points(s, p, p.Q1H1REL.at(1, k, 2), "Q1 INTERPOLATION PTS", n1);
        }
        if (n2 > 0) {
            read_points(s, p, p.Q2H2REL.at(1, k, 1), "H2 INTERPOLATION PTS", n2);
            read_points(s, p, p.Q2H2REL.at(1, k, 2), "Q2 INTERPOLATION PTS", n2);
        }
    }
}

// One side of a channel structure as read: its section type and eight
// 4-byte values (left and right slope, bottom width, bed, roughness,
// length, rill height, obstruction height).
struct StructureSide {
    int type = 0;
    // The first value has two meanings: for a tabulated section or a water body it is the number
    // of that table, as check_section_reference reads it, and otherwise a side slope. The order
    // matches the record and the columns filled by store_side.
    float values[8] = {};
    float bed_leakance = 0.0f, bank = 0.0f;   // long form
};

// Stores a side in row `row` of STRCHNL, with the floors of its heights and
// the datum adjustment of its elevations; bed leakance and bank with ICHLNKS 2.
void store_side(const SharedData& s, ChannelPackage& p, int row, StructureSide side) {
    // The side is a copy, so the changes below reach STRCHNL but not the caller's values.
    float* v = side.values;
    if (v[6] < HEIGHT_THRESHOLD) v[6] = RILL_FLOOR;
    if (v[7] < HEIGHT_THRESHOLD) v[7] = OBSTRUCTION_FLOOR;
    // The difference goes back into a 4-byte value before it is widened to double. A bed of 105.5
    // with an adjustment of 100 is stored as 5.5.
    v[3] -= s.DATUM_ADJUSTMENT;
    // A rectangle has vertical sides, so any slopes given in the record are dropped. This must
    // come before the values are put into the row.
    if (side.type == CHF_SECTION_RECTANGLE) v[0] = v[1] = 0.0f;
    auto put = [&](int column, float value) { p.STRCHNL(row, column) = static_cast<double>(value); };
    p.STRCHNL(row, CHF_SEG_SECTION_TYPE) = static_cast<double>(side.type);
    put(CHF_SEG_SIDE_SLOPE_1, v[0]);
    put(CHF_SEG_SIDE_SLOPE_2, v[1]);
    put(CHF_SEG_BOTTOM_WIDTH, v[2]);
    put(CHF_SEG_BED, v[3]);
    put(CHF_SEG_ROUGHNESS, v[4]);
    put(CHF_SEG_LENGTH, v[5]);
    put(CHF_SEG_RILL, v[6]);
    put(CHF_SEG_OBSTRUCTION, v[7]);
    // Both columns are set to 0 first, so that a row has defined values there when the record has
    // no bed leakance and bank.
    put(CHF_SEG_CONDUCTANCE, 0.0f);
    put(CHF_SEG_BANK, 0.0f);
    if (p.ICHLNKS == 2) {
        // The bank is an elevation like the bed: it is stored less the datum adjustment.
        put(CHF_SEG_CONDUCTANCE, side.bed_leakance);
        put(CHF_SEG_BANK, side.bank - s.DATUM_ADJUSTMENT);
    }
}

void read_channel_structures(SharedData& s, ChannelPackage& p) {
    if (p.MXSTRCH < 1) return;
    // Any ICHLNKS other than 0 and 1 selects the record with four more fields. This must agree
    // with the input, since the two forms are read with different formats.
    const bool long_form = p.ICHLNKS != 0 && p.ICHLNKS != 1;
    listing(s, "(/5X,'CHANNEL STRUCTURES PROPERTIES'/5X,29('-'))");
    std::string heads = "  ST.NO  IXSEC1   L.SLOPE 1   R.SLOPE 1  BED WIDTH1  BED ELEV.1  ROUGHNESS1  LENGTH 1"
                        "    RILLSH 1     OBSTRH1  IXSEC2   L.SLOPE 2   R.SLOPE 2  BED WIDTH2  BED ELEV.2"
                        "  ROUGHNESS2  LENGTH 2    RILLSH 2     OBSTRH2";
    if (long_form) heads += "     BEDCOM1      ZBANK1     BEDCOM2      ZBANK2";
    listing(s, "(A)", heads);
    // The long rule is 48 characters longer: four more columns of 2 blanks and 10 characters.
    listing(s, "(A)", std::string(long_form ? 256 : 208, '-'));
    for (int j = 1; j <= p.MXSTRCH; ++j) {
        int label = 0;
        StructureSide one, two;
        // The spans look into the arrays of `one` and `two`, so reading through them fills the
        // sides directly.
        const std::span<float> v1(one.values), v2(two.values);
        if (long_form) {
            read_items(s, p.unit, "(2I10,8F10.0,I10,8F10.0,4F10.0)", label, one.type, v1, two.type, v2,
                       one.bed_leakance, one.bank, two.bed_leakance, two.bank);
            listing(s, "(2X,I5,2X,I5,8(2X,G10.3),2X,I5,8(2X,G10.3),4(2X,G10.3))", label, one.type,
                    std::span<const float>(v1), two.type, std::span<const float>(v2), one.bed_leakance, one.bank,
                    two.bed_leakance, two.bank);
        } else {
            read_items(s, p.unit, "(2I10,8F10.0,I10,8F10.0)", label, one.type, v1, two.type, v2);
            listing(s, "(2X,I5,2X,I5,8(2X,G10.3),2X,I5,8(2X,G10.3))", label, one.type, std::span<const float>(v1),
                    two.type, std::span<const float>(v2));
        }
        // The references are checked and the record echoed before store_side runs, so the listing
        // shows the heights and elevations as given, without floors or datum adjustment.
        const std::string place = input_place(p.unit);
        check_section_reference(s, p, place, "CHANNEL STRUCTURE SIDE 1 OF STRUCTURE", j, one.type, one.values[0]);
        check_section_reference(s, p, place, "CHANNEL STRUCTURE SIDE 2 OF STRUCTURE", j, two.type, two.values[0]);
        // Structure j owns rows 2j - 1 and 2j, so structure 3 has rows 5 and 6. check_link_banks
        // finds its rows by the same rule.
        store_side(s, p, 2 * j - 1, one);
        store_side(s, p, 2 * j, two);
    }
}

void read_qt_structures(SharedData& s, ChannelPackage& p) {
    for (int k = 1; k <= p.MXQT; ++k) {
        int label = 0, n = 0;
        read_items(s, p.unit, "(2I10)", label, n);
        check_points(s, p, "TYPE 6 STRUCTURE", k, "NUMBER OF POINTS", n, "MXQHIPT", p.MXQHIPT);
        p.NQT[static_cast<std::size_t>(k - 1)] = n;
        listing(s, "(/10X,'TABULATED Q-T RELATIONS FOR TYPE 6 STRUCTURE NUMBER',I5)", k);
        print_heads(s, {"TIME ", "DISCHARGE"});
        listing(s, "(10X,'-- NUMBER OF INTERPOLATION POINTS = ',I5)", n);
        // With no points there are no arrays to read for this structure, and the next record is
        // the head of the following one.
        if (n <= 0) continue;
        read_points(s, p, p.QT.at(1, k, 1), "TIME INTERPOLATION PTS", n);
        read_points(s, p, p.QT.at(1, k, 2), "Q-T INTERPOLATION PTS", n);
        // The third array is expected in the input only when RUN_MODE is not 0. Reading it
        // otherwise would consume the records of the next structure.
        if (s.RUN_MODE != 0) read_points(s, p, p.QT.at(1, k, 3), "C-T INTERPOLATION PTS", n);
    }
}

void read_darcy_structures(SharedData& s, ChannelPackage& p) {
    for (int k = 1; k <= p.MXQDAR; ++k) {
        int label = 0;
        // A reference, so that the value is read straight into QDAR and then echoed from there.
        float& K = p.QDAR[static_cast<std::size_t>(k - 1)];
        read_items(s, p.unit, "(I10,G10.3)", label, K);
        listing(s, "(10X,'K VALUE FOR TYPE 7 STRUCTURE NUMBER',I5,' = ',G10.3)", k, K);
    }
}

}  // namespace

void read_water_bodies(SharedData& s, ChannelPackage& p) {
    for (int b = 1; b <= p.NSBODY; ++b) read_water_body(s, p, b);
}

void read_sections(SharedData& s, ChannelPackage& p) {
    for (int t = 1; t <= p.MXSEC_T; ++t) read_section(s, p, t);
}

// The order of the calls is the order of the data in the input and cannot be changed alone. A type
// with a maximum of 0 consumes no records.
void read_structures(SharedData& s, ChannelPackage& p) {
    read_qh_structures(s, p);
    read_two_axis_structures(s, p, QH1H2_KIND, p.MXQH1H2, p.NQH1H2, p.H1H2PTS, p.QH12);
    read_two_axis_structures(s, p, QHUHD_KIND, p.MXQHUHD, p.NQHUHD, p.HUHDPTS, p.QHUD);
    read_two_relation_structures(s, p);
    read_channel_structures(s, p);
    read_qt_structures(s, p);
    read_darcy_structures(s, p);
    if (p.ISTRUCTR != 1) return;
    UTIL_READ_INT_ARRAY_1D(s, p.ISTRUCTYP, "STRUCTURE ID. ON CHANNEL", s.MXCHN, p.unit, s.LIST_UNIT);
    // Taken right after the array is read, because it describes the last array read. The check
    // then accepts 0 for a segment, whereas a link needs a structure number of at least 1.
    const std::string place = last_array_place();
    for (int k = 1; k <= s.MXCHN; ++k)
        check_range(s, place, "SEGMENT", k, "STRUCTURE ID. ON CHANNEL", p.ISTRUCTYP[static_cast<std::size_t>(k - 1)], 0,
                    "NSTRUCT", p.NSTRUCT);
}

void read_links(SharedData& s, ChannelPackage& p) {
    if (s.NLINKS <= 0) return;
    listing(s,
            "(/10X,'CONNECTIVITY AND STRUCTURE ID DATA FOR',I10,' LINKS'/10X,53('-')"
            "/10X,'LINK NUMBER',4X,'LINK NODE 1',4X,'LINK NODE 2',4X,'LSTRUCNO'"
            "/10X,11('-'),4X,11('-'),4X,11('-'),4X,8('-'))",
            s.NLINKS);
    // Channel nodes are numbered after an offset: with an offset of 1000 and 50 segments they run
    // from 1001 to 1050.
    const int first_channel = channel_offset(s) + 1, last_channel = channel_offset(s) + s.MXCHN;
    for (int k = 1; k <= s.NLINKS; ++k) {
        int label = 0, n1 = 0, n2 = 0, m = 0;
        read_items(s, p.unit, "(4I10)", label, n1, n2, m);
        listing(s, "(3X,4I15)", label, n1, n2, m);
        const std::string place = input_place(p.unit);
        check_range(s, place, "LINK", k, "LINK NODE 1", n1, 1, "TOTAL NODES", s.TOTAL_NODE_COUNT);
        check_range(s, place, "LINK", k, "LINK NODE 2", n2, 1, "TOTAL NODES", s.TOTAL_NODE_COUNT);
        // The structure number has to be checked before structure_kind uses it just below.
        check_range(s, place, "LINK", k, "LSTRUCNO", m, 1, "NSTRUCT", p.NSTRUCT);
        int index = 0;
        if (p.structure_kind(m, index) == CHF_STRUCTURE_CHANNEL) {
            // Each side of a channel structure belongs to a channel segment.
            check_range(s, place, "LINK", k, "LINK NODE 1 OF A CHANNEL STRUCTURE", n1, first_channel,
                        "LAST CHANNEL NODE", last_channel);
            check_range(s, place, "LINK", k, "LINK NODE 2 OF A CHANNEL STRUCTURE", n2, first_channel,
                        "LAST CHANNEL NODE", last_channel);
        }
        s.ilinks(k, 1) = n1;
        s.ilinks(k, 2) = n2;
        s.ilinks(k, 3) = m;
    }
}

// Uses the links kept by read_links and the rows filled by read_structures, so both must have run.
// Banks are raised in place in STRCHNL, and links to other kinds of structure are passed over.
void check_link_banks(SharedData& s, ChannelPackage& p) {
    const View<std::int32_t> cells = s.GW_CONNECT();
    const int offset = channel_offset(s);
    for (int k = 1; k <= s.NLINKS; ++k) {
        int j = 0;
        if (p.structure_kind(s.ilinks(k, 3), j) != CHF_STRUCTURE_CHANNEL) continue;
        for (int side = 1; side <= 2; ++side) {
            // For structure 3 this gives row 5 for side 1 and row 6 for side 2, as they were
            // stored.
            const int row = 2 * j - 2 + side;
            // Turns the node number back into a segment number: node 1003 with an offset of 1000
            // is segment 3. The range check in read_links keeps the result between 1 and MXCHN, as
            // the lookup in `cells` needs.
            const int segment = s.ilinks(k, side) - offset;
            const int o = overland_node_above(s, cells(static_cast<std::size_t>(segment)));
            double old_bank = 0.0;
            if (!raise_bank(s, DoubleRef(&p.STRCHNL(row, CHF_SEG_BANK)), p.STRCHNL(row, CHF_SEG_BED),
                            p.STRCHNL(row, CHF_SEG_RILL), o, old_bank))
                continue;
            // The structure number shown is the row in STRCHNL, so side 2 of structure 3 appears
            // as 6.
            listing(s, "(5X,'***WARNING, BANK ELEVATION BELOW BOTTOM, CHANGED FROM',G15.6,' TO',G15.6,"
                       "' CHNL STRUCTURE NO =',I10,' ON OLF NODE =',I10)",
                    old_bank, p.STRCHNL(row, CHF_SEG_BANK), row, o);
        }
    }
}

void check_section_reference(const SharedData& s, const ChannelPackage& p, std::string_view place, const char* record,
                             int entry, double type_value, double number_value) {
    // Both values arrive as floating-point numbers, the form in which section data are kept, and
    // the casts cut off any fraction. For types other than the two tested below, the number is not
    // a reference and is left unchecked.
    const int type = static_cast<int>(type_value);
    const int number = static_cast<int>(number_value);
    if (type == CHF_SECTION_TABULATED)
        check_range(s, place, record, entry, "SECTION NUMBER", number, 1, "MXSEC_T", p.MXSEC_T);
    if (type == CHF_SECTION_WATER_BODY)
        check_range(s, place, record, entry, "WATER BODY NUMBER", number, 1, "NSBODY", p.NSBODY);
}

// Returns true only when the bank was changed, which the caller uses to decide on its warning;
// old_bank is set in either case. With bed 10, rill 0.1, land 12, land rill 0.05 and bank 11, the
// bank becomes 12.05 and old_bank 11; a bank of 13 would stay.
bool raise_bank(SharedData& s, DoubleRef bank, double bed, double rill, int overland_node, double& old_bank) {
    const auto o = static_cast<std::size_t>(overland_node);
    const double land = s.OLF_STATIC_PLANE(OLF_PLANE_BED).get(o);
    const double land_rill = s.OLF_STATIC_PLANE(OLF_PLANE_RILL).get(o);
    // The old value must be copied first, since `bank` refers to the stored element that is
    // overwritten below.
    old_bank = bank;
    // A bank exactly level with the higher of the two sums is left alone.
    if (!(bed + rill > old_bank || land + land_rill > old_bank)) return false;
    bank = std::max(land + land_rill, bed + rill);
    return true;
}

}  // namespace pelorin::chf1

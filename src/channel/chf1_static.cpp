// The channel package's static input (see chf1.hpp): the network, the
// segment properties and initial stages, then the water bodies, sections,
// structures and links (chf1_tables.cpp), then the values derived from them.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "channel/chf1.hpp"
#include "channel/chf1_input.hpp"
#include "channel/chf1_tables.hpp"
#include "overland/olf1_depth_functions.hpp"
#include "utilities/array_readers.hpp"
#include "utilities/input_checks.hpp"
#include "utilities/stop.hpp"
#include "utilities/word_parser.hpp"

namespace pelorin {

using namespace chf1;

namespace {

// 4-byte constants of the input, widened where the arithmetic is 8-byte.
constexpr double HEIGHT_THRESHOLD = static_cast<double>(1.0e-15f);   // below it a height takes its floor
constexpr double RILL_FLOOR = static_cast<double>(1.0e-6f);
constexpr double OBSTRUCTION_FLOOR = static_cast<double>(1.0e-9f);
constexpr float FRICTION_START = 1.0e-10f;

// The labels of the segment-wise arrays, by SEGPROP column (column 9, the
// length, is read with the initial stages in both forms).
const char* const SEGMENT_LABELS[CHF_SEG_COLUMNS] = {
    "      CHF X-SECTION TYPE", "CHF SEGMENT SIDE1 SLOPE ", "CHF SEGMENT SIDE2 SLOPE ", "CHF SEGMENT BOTTOM WIDTH",
    "       CHF BED ELEVATION", "    CHF ROUGHNESS COEFF.", "   CHF BED LEAKANCE K/M ", "      CHF BANK ELEVATION",
    "      CHF SEGMENT LENGTH", " CHF RILL STORAGE HEIGHT", "  CHF OBSTRUCTION HEIGHT"};

void print_banner(const SharedData& s, int unit) {
    listing(s, "('0','CHF1 -- CHANNEL FLOW PACKAGE, VERSION 2.2 05/05/03 ','INPUT READ FROM UNIT',I3/)", unit);
}

// SEGPROP(k, c).
DoubleRef segment(SharedData& s, int k, int column) {
    return s.SEGPROP_COLUMN(column)(static_cast<std::size_t>(k));
}

// Numbers of one list, each to be given once.
class GivenOnce {
public:
    GivenOnce(const SharedData& s, const char* record, const char* name, int count)
        : s_(s), record_(record), name_(name), given_(static_cast<std::size_t>(std::max(count, 0)) + 1, false) {}
    // Marks `number` of entry `entry`, read in the record at `place`.
    void mark(std::string_view place, int entry, int number) {
        if (given_[static_cast<std::size_t>(number)]) stop_given_twice(s_, place, record_, entry, name_, number);
        given_[static_cast<std::size_t>(number)] = true;
    }

private:
    const SharedData& s_;
    const char* record_;
    const char* name_;
    std::vector<bool> given_;
};

// ---------------------------------------------------------------- network

void read_reach_ends(SharedData& s, const ChannelPackage& p) {
    listing(s, "(10X,'CHANNEL REACH ENDPOINTS'/10X,23('-')/5X,' REACH NO.',5X,'START SEG.',5X,'  END SEG.'"
               "/3(5X,10('-')))");
    const View<std::int32_t> ends = s.REACH_ENDS();
    const int offset = channel_offset(s);
    GivenOnce reaches(s, "REACH ENDPOINT RECORD", "REACH NUMBER", s.NREACH);
    for (int i = 1; i <= s.NREACH; ++i) {
        int r = 0, first = 0, last = 0;
        read_items(s, p.unit, "(5I10)", r, first, last);
        listing(s, "(3(5X,I10))", r, first, last);
        const std::string place = input_place(p.unit);
        check_range(s, place, "REACH ENDPOINT RECORD", i, "REACH NUMBER", r, 1, "MXCHN", s.NREACH);
        reaches.mark(place, i, r);
        check_range(s, place, "REACH ENDPOINT RECORD", i, "START SEGMENT", first, 1, "MXSEG", s.MXCHN);
        check_range(s, place, "REACH ENDPOINT RECORD", i, "END SEGMENT", last, 1, "MXSEG", s.MXCHN);
        ends(static_cast<std::size_t>(2 * r - 1)) = first + offset;
        ends(static_cast<std::size_t>(2 * r)) = last + offset;
    }
}

// Junction records: number, branch count and the branch segments, eight
// fields to a line in fixed columns. The sign of an entry is kept: a
// negative entry -k becomes -(offset + k).
void read_junctions(SharedData& s, const ChannelPackage& p) {
    if (s.MXJUN < 1) return;
    listing(s, "(10X,'CHANNEL JUNCTION CONNECTIVITIES'/10X,31('-')/5X,'JUNCT. NO.',5X,'NO BRANCHS',5X,' SEG. NOS.'"
               "/3(5X,10('-')))");
    const View<std::int32_t> list = s.JUNCTION_LIST();
    const int stride = s.MXBRN + 1;
    const int offset = channel_offset(s);
    GivenOnce junctions(s, "JUNCTION RECORD", "JUNCTION NUMBER", s.MXJUN);
    for (int i = 1; i <= s.MXJUN; ++i) {
        const std::int64_t start = fio::tell(p.unit);
        int j = 0, n = 0;
        read_items(s, p.unit, "(8I10)", j, n);
        const std::string place = input_place(p.unit);
        check_range(s, place, "JUNCTION RECORD", i, "JUNCTION NUMBER", j, 1, "MXJUN", s.MXJUN);
        junctions.mark(place, i, j);
        check_range(s, place, "JUNCTION RECORD", i, "NUMBER OF BRANCHES", n, 0, "MXBRN", s.MXBRN);
        // The whole record once more, now that its length is known.
        fio::seek(p.unit, start);
        std::vector<std::int32_t> branches(static_cast<std::size_t>(n));
        read_items(s, p.unit, "(8I10)", j, n, std::span<std::int32_t>(branches));
        listing(s, "(2(5X,I10),100(5X,I10))", j, n, std::span<const std::int32_t>(branches));
        const std::size_t at = static_cast<std::size_t>((j - 1) * stride) + 1;
        list(at) = n;
        for (int b = 1; b <= n; ++b) {
            const int k = branches[static_cast<std::size_t>(b - 1)];
            // An entry 0 is kept (stored as -offset); any other names a segment.
            check_range(s, place, "JUNCTION RECORD", i, "BRANCH SEGMENT (MAGNITUDE)", std::abs(k), 0, "MXSEG", s.MXCHN);
            list(at + static_cast<std::size_t>(b)) = k > 0 ? k + offset : k - offset;
        }
    }
}

void read_option_record(SharedData& s, ChannelPackage& p) {
    if (s.FREE_FORMAT_FLAG == 0) {
        check_record(fio::read(p.unit, "(5I10)", p.IRCHWISE, p.MXRULS, p.ICHTOPW, p.ICHLNKS, p.ICHWADI));
    } else {
        std::string record = read_record(p.unit);
        LineWords w(record, p.unit, s.LIST_UNIT);
        const std::string form = w.text();
        if (form == "REACH") p.IRCHWISE = 1;
        if (form == "SEGMENT") p.IRCHWISE = 0;
        p.MXRULS = w.integer();
        p.ICHTOPW = w.integer();
        p.ICHLNKS = w.integer();
        p.ICHWADI = w.integer();
    }
    if (p.ICHTOPW == 1) listing(s, "(10X,A)", std::string("CHANNEL STORAGE CALCULATED FROM TOP WIDTH"));
    if (p.ICHLNKS == 1)
        listing(s, "(10X,A,1X,A)", std::string("CHANNEL TYPE LINKS WILL INCLUDE THEIR STORAGE"),
                std::string("ON ASSOCIATED NODES"));
    if (p.ICHLNKS == 2)
        listing(s, "(10X,A,1X,A)", std::string("CHANNEL TYPE LINKS WILL INCLUDE THEIR STORAGE"),
                std::string("ON ASSOCIATED NODES AND GW AND OLF CONNECTION"));
    if (p.ICHWADI == 1)
        listing(s, "(10X,A,1X,A)", std::string("WADI CONDITIONS USED FOR CHANNEL AND SUBSURFACE"),
                std::string("INTERACTION (ICHWADI=1)"));
}

// The rules header, always in fixed columns, then the structure states.
void read_rules_header(SharedData& s, ChannelPackage& p) {
    int lurule = 0, ioldtr = 0;
    check_record(fio::read(p.unit, "(I10,G10.3,5I10)", p.NWORK, p.CYTIME, lurule, p.LUEASY, p.IRULPRT, ioldtr,
                           p.ITHT));
    s.LURULE = lurule;
    s.IOLDTR = ioldtr;
    listing(s,
            "(18X,'NUMBER OF OPERATION RULES (MXRULS) = ',I10"
            "/18X,'NUMBER OF SHIFT-WORK RULES (NWORK) = ',I10"
            "/18X,'CYCLE TIME IN MODEL UNITS (CYTIME) = ',G15.6"
            "/10X,'UNIT NUMBER FOR RULE INPUT FILE   (LURULE) = ',I5"
            "/10X,'UNIT NUMBER FOR EASY INPUT FORMAT (LUEASY) = ',I5"
            "/18X,'PRINT FLAG FOR RULES     (IRULPRT) = ',I5"
            "/5X,'PREVIOUS TIME-STEP STATE TRIGGER INDEX (IOLDTR) = ',I5"
            "/17X,'INDEX TO HIT START/END TIMES (ITHT) = ',I5)",
            p.MXRULS, p.NWORK, p.CYTIME, s.LURULE, p.LUEASY, p.IRULPRT, s.IOLDTR, p.ITHT);
    RUL1_ALLOCATE(s, p);
    const auto n = ChannelPackage::count(p.NSTRUCT);
    UTIL_READ_DOUBLE_ARRAY_1D(s, DoubleView(p.STRKR.data(), n), "STRUCTURE ON/OFF STATE  ", p.NSTRUCT, p.unit,
                              s.LIST_UNIT);
    check_input_list(s, chf1_items::STRUCTURE_STATE, std::span<const double>(p.STRKR.data(), n));
    std::copy_n(p.STRKR.begin(), n, p.STRKR.begin() + static_cast<std::ptrdiff_t>(n));
}

// ---------------------------------------------------------------- segment properties

// The domain check of one property value of a segment or a reach, in
// SEGPROP column `column`, as far as the section type gives it a use (see
// chf1_items); the item is named "<item> OF <of>", e.g. "OF SEGMENT 2".
void check_property(const SharedData& s, const ChannelPackage& p, std::string_view place, int column, int type,
                    double value, const std::string& of) {
    using namespace chf1_items;
    const bool open_section = type == CHF_SECTION_TRAPEZOID || type == CHF_SECTION_RECTANGLE;
    const InputItem* item = nullptr;
    switch (column) {
        case CHF_SEG_SECTION_TYPE: item = &SECTION_TYPE; break;
        case CHF_SEG_SIDE_SLOPE_1:
            if (type == CHF_SECTION_TRAPEZOID) item = &SIDE_SLOPE_1;
            break;
        case CHF_SEG_SIDE_SLOPE_2:
            if (type == CHF_SECTION_TRAPEZOID) item = &SIDE_SLOPE_2;
            break;
        case CHF_SEG_BOTTOM_WIDTH:
            if (open_section) item = &BOTTOM_WIDTH;
            if (type == CHF_SECTION_PIPE) item = &PIPE_RADIUS;
            break;
        case CHF_SEG_ROUGHNESS:
            if (type != CHF_SECTION_WATER_BODY && p.IRFTYPC != 3) item = &ROUGHNESS;
            break;
        case CHF_SEG_CONDUCTANCE: item = &BED_LEAKANCE; break;
        case CHF_SEG_LENGTH:
            if (type != CHF_SECTION_WATER_BODY) item = &LENGTH;
            break;
        default: break;
    }
    if (item != nullptr) check_input_value_at(s, place, *item, value, std::string(item->name) + " OF " + of);
}

// The checks of one segment-wise array just read, at its control record.
void check_segment_column(SharedData& s, const ChannelPackage& p, int column) {
    const std::string place = last_array_place();
    for (int k = 1; k <= s.MXCHN; ++k) {
        const double value = s.SEGPROP_COLUMN(column).get(static_cast<std::size_t>(k));
        const double type = s.SEGPROP_COLUMN(CHF_SEG_SECTION_TYPE).get(static_cast<std::size_t>(k));
        check_property(s, p, place, column, static_cast<int>(type), value, "SEGMENT " + std::to_string(k));
        if (column == CHF_SEG_SIDE_SLOPE_1) check_section_reference(s, p, place, "SEGMENT", k, type, value);
    }
}

void read_reach_properties(SharedData& s, const ChannelPackage& p) {
    listing(s, "(5X,'CHANNEL PROPERTIES READ REACHWISE'/5X,33('-')"
               "/2X,'REACH',2X,'IXSEC',2X,'   SLOPE 1',2X,'   SLOPE 2',2X,' BED WIDTH',2X,' BED ELEV.',2X,"
               "'ROUGHNESS ',2X,' BED LEAK.',2X,'BANK ELEV.'/2X,96('-'))");
    const View<std::int32_t> ends = s.REACH_ENDS();
    const int offset = channel_offset(s);
    GivenOnce reaches(s, "REACH PROPERTY RECORD", "REACH NUMBER", s.NREACH);
    for (int i = 1; i <= s.NREACH; ++i) {
        int r = 0, type = 0;
        double slope1 = 0, slope2 = 0, width = 0, bed = 0, roughness = 0, bank = 0, rill = 0, obstruction = 0;
        float leakance = 0.0f;
        read_items(s, p.unit, "(2I10,9F10.0)", r, type, slope1, slope2, width, bed, roughness, leakance, bank, rill,
                   obstruction);
        listing(s, "(2X,I5,2X,I5,7(2X,G10.3)/14X,2(2X,G10.3))", r, type, slope1, slope2, width, bed, roughness,
                leakance, bank, rill, obstruction);
        const std::string place = input_place(p.unit), of = "REACH " + std::to_string(r);
        check_range(s, place, "REACH PROPERTY RECORD", i, "REACH NUMBER", r, 1, "MXCHN", s.NREACH);
        reaches.mark(place, i, r);
        check_input_value(s, p.unit, chf1_items::SECTION_TYPE, type, std::string(chf1_items::SECTION_TYPE.name) + " OF " + of);
        const int first = ends(static_cast<std::size_t>(2 * r - 1)) - offset;
        const int last = ends(static_cast<std::size_t>(2 * r)) - offset;
        const double values[CHF_SEG_COLUMNS] = {static_cast<double>(type), slope1, slope2, width, bed, roughness,
                                                static_cast<double>(leakance), bank, 0.0, rill, obstruction};
        for (int k = first; k <= last; ++k)
            for (int c = 1; c <= CHF_SEG_COLUMNS; ++c)
                if (c != CHF_SEG_LENGTH) segment(s, k, c) = values[c - 1];
        // The length comes later, with its own array.
        for (int c = CHF_SEG_SIDE_SLOPE_1; c <= CHF_SEG_COLUMNS; ++c)
            if (c != CHF_SEG_LENGTH) check_property(s, p, place, c, type, values[c - 1], of);
        check_section_reference(s, p, place, "REACH PROPERTY RECORD", i, type, slope1);
    }
}

void read_segment_properties(SharedData& s, const ChannelPackage& p) {
    listing(s, "(/A)", std::string("    CHANNEL PROPERTIES READ SEGMENT-WISE"));
    for (int c = 1; c <= CHF_SEG_COLUMNS; ++c) {
        if (c == CHF_SEG_LENGTH) continue;
        UTIL_READ_DOUBLE_ARRAY_1D(s, s.SEGPROP_COLUMN(c), SEGMENT_LABELS[c - 1], s.MXCHN, p.unit, s.LIST_UNIT);
        check_segment_column(s, p, c);
    }
}

// Floors, datum and bank check of every segment, then the initial stages.
// The cells of the segments are refused at `cells_place`, the control
// record of their array.
void adjust_segments(SharedData& s, const std::vector<float>& stages, std::string_view cells_place) {
    const double datum = static_cast<double>(s.DATUM_ADJUSTMENT);
    const View<std::int32_t> cells = s.GW_CONNECT();
    for (int k = 1; k <= s.MXCHN; ++k) {
        check_range(s, cells_place, "SEGMENT", k, "CHF GROUNDWATER CONNECT", cells(static_cast<std::size_t>(k)), 1,
                    "SUBSURFACE CELLS", s.SUBSURFACE_NODE_COUNT);
        if (segment(s, k, CHF_SEG_RILL) < HEIGHT_THRESHOLD) segment(s, k, CHF_SEG_RILL) = RILL_FLOOR;
        if (segment(s, k, CHF_SEG_OBSTRUCTION) < HEIGHT_THRESHOLD) segment(s, k, CHF_SEG_OBSTRUCTION) = OBSTRUCTION_FLOOR;
        segment(s, k, CHF_SEG_BED) -= datum;
        segment(s, k, CHF_SEG_BANK) -= datum;
        if (static_cast<int>(segment(s, k, CHF_SEG_SECTION_TYPE)) == CHF_SECTION_RECTANGLE) {
            segment(s, k, CHF_SEG_SIDE_SLOPE_1) = 0.0;
            segment(s, k, CHF_SEG_SIDE_SLOPE_2) = 0.0;
        }
        if (s.OLF_NODE_COUNT <= 0) continue;
        const int o = overland_node_above(s, cells(static_cast<std::size_t>(k)));
        const double bed = segment(s, k, CHF_SEG_BED);
        const double land = s.OLF_STATIC_PLANE(OLF_PLANE_BED).get(static_cast<std::size_t>(o));
        double old_bank = 0.0;
        if (!raise_bank(s, segment(s, k, CHF_SEG_BANK), bed, segment(s, k, CHF_SEG_RILL), o, old_bank)) continue;
        // A bank raised only to clear the rill or surface storage is raised silently.
        if (bed > old_bank || land > old_bank)
            listing(s, "(5X,'***WARNING, BANK ELEVATION BELOW BOTTOM, CHANGED FROM',G15.6,' TO',G15.6,"
                       "' CHANNEL SEGMENT NO =',I10,' OLF NODE =',I10)",
                    old_bank + datum, static_cast<double>(segment(s, k, CHF_SEG_BANK)) + datum, k, o);
    }
    DoubleView hnew = s.HNEW(), hold = s.HOLD();
    const auto offset = static_cast<std::size_t>(channel_offset(s));
    for (int k = 1; k <= s.MXCHN; ++k) {
        const std::size_t n = offset + static_cast<std::size_t>(k);
        double stage = static_cast<double>(stages[static_cast<std::size_t>(k - 1)]) - datum;
        if (s.ICHFCPL > 0) stage = std::max(stage, static_cast<double>(segment(s, k, CHF_SEG_BED)));
        hold(n) = stage;
        hnew(n) = stage;
    }
}

// ---------------------------------------------------------------- derived values

// The bed conductance factor of one property row: length x leakance x
// bottom width for a rectangle, the leakance for a water body, length x
// leakance (to be multiplied by a wetted perimeter) otherwise.
double conductance_factor(double type, double leakance, double width, double length) {
    switch (static_cast<int>(type)) {
        case CHF_SECTION_RECTANGLE: return length * leakance * width;
        case CHF_SECTION_WATER_BODY: return leakance;
        default: return length * leakance;
    }
}

// The first perimeter of a tabulated section is at least a thousandth of
// the second (4-byte); the row's bottom width takes it. A section of one
// point keeps its perimeter.
double first_perimeter(SharedData& s, const ChannelPackage& p, int section) {
    const View<float> perimeter = p.SECTION_PERIMETER(s);
    const auto first = static_cast<std::size_t>((section - 1) * p.MXPT_T + 1);
    if (p.SECTION_NPTS(s)(static_cast<std::size_t>(section)) >= 2)
        perimeter(first) = std::max(perimeter(first), 0.001f * perimeter(first + 1));
    return static_cast<double>(perimeter(first));
}

// Non-uniform leakance (index 1): the value read at point i becomes that of
// the wetted perimeter (or area) between points i and i + 1, and from the
// third point on the leakance is the weighted mean over the perimeter (or
// area) below: A = l(2) x(2) + sum (x(i) - x(i-1)) l(i), l(i) = A / x(i).
// The reader refused a weight of 0 at a point that divides.
void average_leakances(int n, float* leakance, const float* weight) {
    for (int i = n; i >= 2; --i) leakance[i - 1] = leakance[i - 2];
    if (n <= 2) return;
    double a = static_cast<double>(leakance[1]) * static_cast<double>(weight[1]);
    for (int i = 3; i <= n; ++i) {
        a += static_cast<double>(weight[i - 1] - weight[i - 2]) * static_cast<double>(leakance[i - 1]);
        leakance[i - 1] = static_cast<float>(a / static_cast<double>(weight[i - 1]));
    }
}

void derive_values(SharedData& s, ChannelPackage& p) {
    for (int k = 1; k <= s.MXCHN; ++k)
        segment(s, k, CHF_SEG_CONDUCTANCE) =
            conductance_factor(segment(s, k, CHF_SEG_SECTION_TYPE), segment(s, k, CHF_SEG_CONDUCTANCE),
                               segment(s, k, CHF_SEG_BOTTOM_WIDTH), segment(s, k, CHF_SEG_LENGTH));
    const int sides = p.ICHLNKS != 0 ? 2 * p.MXSTRCH : 0;
    for (int r = 1; r <= sides; ++r)
        p.STRCHNL(r, CHF_SEG_CONDUCTANCE) =
            conductance_factor(p.STRCHNL(r, CHF_SEG_SECTION_TYPE), p.STRCHNL(r, CHF_SEG_CONDUCTANCE),
                               p.STRCHNL(r, CHF_SEG_BOTTOM_WIDTH), p.STRCHNL(r, CHF_SEG_LENGTH));

    for (int k = 1; k <= s.MXCHN; ++k)
        if (static_cast<int>(segment(s, k, CHF_SEG_SECTION_TYPE)) == CHF_SECTION_TABULATED)
            segment(s, k, CHF_SEG_BOTTOM_WIDTH) =
                first_perimeter(s, p, static_cast<int>(segment(s, k, CHF_SEG_SIDE_SLOPE_1)));
    for (int r = 1; r <= sides; ++r)
        if (static_cast<int>(p.STRCHNL(r, CHF_SEG_SECTION_TYPE)) == CHF_SECTION_TABULATED)
            p.STRCHNL(r, CHF_SEG_BOTTOM_WIDTH) = first_perimeter(s, p, static_cast<int>(p.STRCHNL(r, CHF_SEG_SIDE_SLOPE_1)));

    for (int t = 1; t <= p.MXSEC_T; ++t) {
        const int n = p.SECTION_NPTS(s)(static_cast<std::size_t>(t));
        if (n <= 0 || p.SECTION_LEAK_INDEX(s)(static_cast<std::size_t>(t)) != 1) continue;
        const auto first = static_cast<std::size_t>((t - 1) * p.MXPT_T + 1);
        average_leakances(n, &p.SECTION_LEAKANCE(s)(first), &p.SECTION_PERIMETER(s)(first));
    }
    for (int b = 1; b <= p.NSBODY; ++b) {
        const int n = p.WBODY_NPTS(s)(static_cast<std::size_t>(b));
        if (n <= 0 || p.WBODY_LEAK_INDEX(s)(static_cast<std::size_t>(b)) != 1) continue;
        const auto first = static_cast<std::size_t>((b - 1) * p.MXPT_T + 1);
        average_leakances(n, &p.WBODY_LEAKANCE(s)(first), &p.WBODY_AREA(s)(first));
    }

    if (p.IRFTYPC == 3) {
        for (float& f : p.FRICTION_SEG(s)) f = p.CHF_F_START;
        for (float& f : p.FRICTION_JUNC(s)) f = p.CHF_F_START;
    }
}

}  // namespace

void CHF1_READ_STATIC(SharedData& s, ChannelPackage& p) {
    print_banner(s, p.unit);
    p.CHF_F_START = FRICTION_START;
    read_reach_ends(s, p);
    read_junctions(s, p);
    read_option_record(s, p);
    if (p.MXRULS > 0) read_rules_header(s, p);
    if (p.IRCHWISE == 1)
        read_reach_properties(s, p);
    else
        read_segment_properties(s, p);
    std::vector<float> stages(ChannelPackage::count(s.MXCHN));
    UTIL_READ_REAL_ARRAY_1D(s, stages, "CHF SEGMENT INITIAL HEAD", s.MXCHN, p.unit, s.LIST_UNIT);
    UTIL_READ_DOUBLE_ARRAY_1D(s, s.SEGPROP_COLUMN(CHF_SEG_LENGTH), SEGMENT_LABELS[CHF_SEG_LENGTH - 1], s.MXCHN,
                              p.unit, s.LIST_UNIT);
    check_segment_column(s, p, CHF_SEG_LENGTH);
    const View<std::int32_t> cells = s.GW_CONNECT();
    UTIL_READ_INT_ARRAY_1D(s, std::span<std::int32_t>(cells.data(), cells.size()), " CHF GROUNDWATER CONNECT",
                           s.MXCHN, p.unit, s.LIST_UNIT);
    adjust_segments(s, stages, last_array_place());

    read_water_bodies(s, p);
    read_sections(s, p);
    if (p.ISTRUCTR != 0) read_structures(s, p);
    read_links(s, p);
    if (p.ICHLNKS != 0 && s.NLINKS > 0 && s.OLF_NODE_COUNT > 0) check_link_banks(s, p);
    derive_values(s, p);
}

std::vector<int> CHF1_CHANNEL_CELLS(const SharedData& s) {
    if (s.MXCHN <= 0 || s.CHF_ARRAYS_RESERVED == 0) return {};
    std::vector<int> cells(static_cast<std::size_t>(s.MXCHN));
    static_assert(sizeof(int) == sizeof(std::int32_t));
    std::memcpy(cells.data(), s.ws.X.data() + (s.CHF_GW_CONNECT_AT - 1), cells.size() * sizeof(std::int32_t));
    return cells;
}

}  // namespace pelorin

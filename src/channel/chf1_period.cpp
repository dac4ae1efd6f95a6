// The channel package's period input (see chf1.hpp).
#include <algorithm>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "channel/chf1.hpp"
#include "channel/chf1_input.hpp"
#include "overland/decoupled_controls.hpp"
#include "utilities/array_readers.hpp"
#include "utilities/input_checks.hpp"
#include "utilities/stop.hpp"
#include "utilities/word_parser.hpp"

namespace pelorin {

using namespace chf1;

namespace {

constexpr float DEPTH_FLOOR = 1.0e-15f;   // the depth a Q-h discharge is divided by, at least

const char* const BOUNDARY_TYPE_TEXTS[3] = {" Critical Depth  ", " Zero Depth Grad ", " Tabulated Q-h   "};

// A reuse flag given in the first stress period, refused at the period
// record: the line of the flag, then the package's stopping line.
[[noreturn]] void stop_first_period(const SharedData& s, std::string_view place, const char* line) {
    refuse_input_lines(s.LIST_UNIT, place,
                       std::string(line) + "\n CHANNEL FLOW PACKAGE ....STOPPING ...............");
}

// A count of the period above the room reserved for it.
void check_count(const SharedData& s, std::string_view place, const char* count_name, int count,
                 const char* maximum_name, int maximum) {
    check_range(s, place, "PERIOD RECORD", 0, count_name, count, 0, maximum_name, maximum);
}

void read_period_record(SharedData& s, ChannelPackage& p) {
    if (s.FREE_FORMAT_FLAG != 0) {
        std::string record = read_record(p.unit);
        LineWords w(record, p.unit, s.LIST_UNIT);
        p.ITMP = w.integer();
        p.ITMPBND = w.integer();
        p.ITMPZDGC = w.integer();
        p.ITMPSCHEMEC = w.integer();
    } else {
        check_record(fio::read(p.unit, "(4I10)", p.ITMP, p.ITMPBND, p.ITMPZDGC, p.ITMPSCHEMEC));
    }
}

// The channel part of IBOUND, the active count, the constant-head counts of
// transport runs, and the no-flow head at every inactive segment.
void read_boundary_array(SharedData& s, const ChannelPackage& p, int period, std::string_view period_place) {
    if (p.ITMPBND <= 0) {
        if (period == 1) stop_first_period(s, period_place, "NEED TO GIVE +VE ITMPBND IN THE FIRST STRESS PERIOD");
        listing(s, "('0','REUSING CHANNEL NETWORK FROM LAST STRESS PERIOD')");
        return;
    }
    const View<std::int32_t> ib = s.IBOUND_CHF();
    UTIL_READ_INT_ARRAY_1D(s, std::span<std::int32_t>(ib.data(), ib.size()), "  CHANNELS IBOUND ARRAY ", s.MXCHN,
                           p.unit, s.LIST_UNIT);
    const auto active = std::count_if(ib.begin(), ib.end(), [](std::int32_t v) { return v != 0; });
    listing(s, "(/' NUMBER OF ACTIVE NODES IN CHF =',I12)", static_cast<int>(active));
    const int fixed = s.RUN_MODE != 0
                          ? static_cast<int>(std::count_if(ib.begin(), ib.end(), [](std::int32_t v) { return v < 0; }))
                          : 0;
    s.NCHD_TOTAL += fixed - s.NCHD_CHF;
    s.NCHD_CHF = fixed;
    DoubleView hnew = s.HNEW(), hold = s.HOLD();
    const auto offset = static_cast<std::size_t>(channel_offset(s));
    for (std::size_t k = 1; k <= ib.size(); ++k)
        if (ib(k) == 0) hnew(offset + k) = hold(offset + k) = static_cast<double>(s.NO_FLOW_HEAD);
}

// Ten blanks, then `runs` rules of ten dashes each followed by two blanks.
std::string dash_rule(int runs) {
    std::string rule(10, ' ');
    for (int i = 0; i < runs; ++i) rule += std::string(10, '-') + "  ";
    return rule;
}

// Point sources: each record's ID selects its row. A fixed-form record holds
// the flux and up to five concentrations; more continue on the next line,
// six fields of ten columns to a line.
void read_point_sources(SharedData& s, ChannelPackage& p, int period, std::string_view period_place) {
    if (p.ITMP < 0) {
        if (period == 1) stop_first_period(s, period_place, "CAN'T USE A -VE ITMP IN THE FIRST STRESS PERIOD");
        listing(s, "('0','REUSING CHANNEL STRESSES FROM LAST STRESS PERIOD')");
        return;
    }
    check_count(s, period_place, "ITMP", p.ITMP, "MXPNTLD", s.MXPNTLD);
    p.NPNTLD = p.ITMP;
    if (p.ITMP == 0) {
        listing_list(s, std::string("ZERO CHF POINT SOURCES/SINKS FOR STRESS PERIOD"), period);
        return;
    }
    const bool transport = s.RUN_MODE != 0;
    if (!transport) listing(s, "()");
    listing(s, "(10X,'NUMBER OF POINT SOURCES/SINKS IN CHANNEL = ',I8,1X,'FOR STRESS PERIOD',I8)", p.ITMP, period);
    if (transport)
        listing(s, "(10X,'SOURCE ID',2X,' SEG. NO.',2X,'      FLUX',2X,'CONC. OF SPECIES')");
    else
        listing(s, "(10X,'SOURCE ID',2X,' SEG. NO.',2X,'      FLUX')");
    listing(s, "(A)", dash_rule(transport ? 4 : 3));

    const View<std::int32_t> segments = p.IPNT_SEG(s);
    const View<float> values = p.PNT_VALUES(s);
    const auto rows = ChannelPackage::count(s.MXPNTLD);
    std::vector<bool> given(static_cast<std::size_t>(p.ITMP) + 1, false);
    // The flux, then the concentrations of transport runs.
    std::vector<float> v(transport ? static_cast<std::size_t>(s.NSPECI) + 1 : 1, 0.0f);
    for (int entry = 1; entry <= p.ITMP; ++entry) {
        int id = 0, segment = 0;
        std::fill(v.begin(), v.end(), 0.0f);
        read_items(s, p.unit, "(2I10,6F10.0:/(6F10.0))", id, segment, std::span<float>(v));
        listing(s, "(10X,I9,2X,I9,2X,6G10.3:/(32X,6G10.3))", id, segment, std::span<const float>(v));
        const std::string place = input_place(p.unit);
        check_range(s, place, "POINT SOURCE", entry, "SOURCE ID", id, 1, "ITMP", p.ITMP);
        if (given[static_cast<std::size_t>(id)]) stop_given_twice(s, place, "POINT SOURCE", entry, "SOURCE ID", id);
        given[static_cast<std::size_t>(id)] = true;
        check_range(s, place, "POINT SOURCE", entry, "SEG. NO.", segment, 1, "MXSEG", s.MXCHN);
        const auto at = static_cast<std::size_t>(id);
        segments(at) = segment;
        values(at) = v[0];
        for (std::size_t k = 1; k < v.size(); ++k) values((k + 1) * rows + at) = v[k];
    }
}

// The Q-h table of a type-2 boundary: its point count (list-directed in
// both forms) and the (depth, discharge) points.
void read_qh_table(SharedData& s, ChannelPackage& p, int entry, int table) {
    int n = 0;
    check_record(fio::read_list(p.unit, n));
    check_range(s, input_place(p.unit), "SPECIAL BOUNDARY", entry, "NUMBER OF Q-H POINTS", n, 1, "MXQHIPT", p.MXQHIPT);
    p.NIPTSBC[static_cast<std::size_t>(table - 1)] = n;
    for (int i = 1; i <= n; ++i)
        read_items(s, p.unit, "(2F10.0)", p.BCQHR(i, table, 1), p.BCQHR(i, table, 2));
}

// After the list: the Q-h tables of the type-2 boundaries in ID order,
// echoed, each discharge then divided by its depth (at least 1.0E-15).
void finish_qh_tables(SharedData& s, ChannelPackage& p) {
    const View<std::int32_t> types = p.BC_TYPE(s);
    for (int id = 1; id <= p.NZDGC; ++id) {
        if (types(static_cast<std::size_t>(id)) != CHF_BC_TABULATED) continue;
        const int t = p.BC_QH_TABLE[static_cast<std::size_t>(id - 1)];
        const int n = p.NIPTSBC[static_cast<std::size_t>(t - 1)];
        listing(s, "(10X,'NO. OF INTERPOLATION POINTS FOR BOUNDARY STRUCTURE',I10,'IS : ',I10/10X,'DEPTH',10X,"
                   "'DISCHARGE')",
                t, n);
        for (int i = 1; i <= n; ++i) {
            const float depth = p.BCQHR(i, t, 1);
            float& q = p.BCQHR(i, t, 2);
            listing(s, "(10X,G10.4,2X,G10.4)", depth, q);
            q = q / std::max(depth, DEPTH_FLOOR);
        }
    }
}

void read_special_boundaries(SharedData& s, ChannelPackage& p, int period, std::string_view period_place) {
    if (p.ITMPZDGC < 0) {
        if (period == 1) stop_first_period(s, period_place, "CANT USE A -VE ITMPZDGC IN THE FIRST STRESS PERIOD");
        listing(s, "('0','REUSING SPATIAL BOUNDARIES ROM LAST STRESS PERIOD')");
        return;
    }
    check_count(s, period_place, "ITMPZDGC", p.ITMPZDGC, "MXZDGC", s.MXZDGC);
    p.NZDGC = p.ITMPZDGC;
    if (p.ITMPZDGC == 0) {
        listing_list(s, std::string("ZERO SPECIAL BOUNDARYS FOR STRESS PERIOD"), period);
        return;
    }
    listing(s, "(/10X,'NUMBER OF SPECIAL BOUNDARIES IN CHANNEL = ',I8,' FOR STRESS PERIOD',I8)", p.ITMPZDGC, period);
    listing(s, "(10X,'  BC ID    ',2X,'BC SEGMENT',3X,'     TYPE       ',3X,'   SLOPE  ')");
    listing(s, "(10X,2(10('-'),3X),17('-'),3X,10('-'))");
    const View<std::int32_t> segments = p.BC_SEG(s), types = p.BC_TYPE(s);
    const View<float> slopes = p.BC_SLOPE(s);
    std::vector<bool> given(static_cast<std::size_t>(p.ITMPZDGC) + 1, false);
    std::fill(p.BC_QH_TABLE.begin(), p.BC_QH_TABLE.end(), 0);
    int tables = 0;
    for (int entry = 1; entry <= p.ITMPZDGC; ++entry) {
        int id = 0, segment = 0, type = 0;
        float slope = 0.0f;
        read_items(s, p.unit, "(3I10,F10.0)", id, segment, type, slope);
        const std::string place = input_place(p.unit);
        check_range(s, place, "SPECIAL BOUNDARY", entry, "BC ID", id, 1, "ITMPZDGC", p.ITMPZDGC);
        if (given[static_cast<std::size_t>(id)]) stop_given_twice(s, place, "SPECIAL BOUNDARY", entry, "BC ID", id);
        given[static_cast<std::size_t>(id)] = true;
        check_range(s, place, "SPECIAL BOUNDARY", entry, "BC SEGMENT", segment, 1, "MXSEG", s.MXCHN);
        check_range(s, place, "SPECIAL BOUNDARY", entry, "TYPE", type, 0, "TABULATED Q-H TYPE", CHF_BC_TABULATED);
        const auto at = static_cast<std::size_t>(id);
        segments(at) = segment;
        types(at) = type;
        slopes(at) = slope;
        if (type == CHF_BC_TABULATED) {
            ++tables;
            check_range(s, place, "SPECIAL BOUNDARY", entry, "TABULATED BOUNDARIES", tables, 1, "MXZDST", p.MXZDST);
            p.BC_QH_TABLE[at - 1] = tables;
            read_qh_table(s, p, entry, tables);
        }
        if (type == CHF_BC_ZERO_DEPTH_GRADIENT && slope <= 0.0f)
            refuse_input_layout(s.LIST_UNIT, place,
                                "(' ERROR ****** SLOPE AT BC',I10,' IS ',F12.5/' WE DO NOT ACCEPT -VE OR "
                                "ZERO BED SLOPE ... STOPPING')",
                                id, slope);
        listing(s, "(5X,I9,5X,I9,8X,A17,3X,G10.3)", id, segment, std::string(BOUNDARY_TYPE_TEXTS[type]), slope);
    }
    if (p.MXZDST > 0) finish_qh_tables(s, p);
}

}  // namespace

void CHF1_READ_PERIOD(SharedData& s, ChannelPackage& p, int period) {
    listing(s, "('0','CHF1 -- CHANNEL FLOW PACKAGE, VERSION 2.2 05/05/03 ','INPUT READ FROM UNIT',I3/)", p.unit);
    read_period_record(s, p);
    const std::string period_place = input_place(p.unit);
    read_boundary_array(s, p, period, period_place);
    read_point_sources(s, p, period, period_place);
    read_special_boundaries(s, p, period, period_place);
    if (s.ICHFCPL < 2) return;
    // The shared reader of the decoupled controls tells the first stress
    // period by KPER, which the read pass has not set yet.
    const int kper = s.KPER;
    s.KPER = period;
    read_decoupled_controls(s, p.unit, p.ITMPSCHEMEC, "ITMPSCHEMEC");
    s.KPER = kper;
}

}  // namespace pelorin

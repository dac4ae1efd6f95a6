// The channel static input at routine level: the network records, the two
// forms of the segment properties, the floors, datum adjustment and bank
// check, the initial stages and conductance factors, and the stops on
// indexes that lie outside their tables.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "channel/chf1_segment_columns.hpp"
#include "channel_fixture.hpp"

namespace pelorin::test {
namespace {

// Integers echoed as 5 blanks and 10 columns each.
std::string echoed(const std::vector<int>& values) {
    std::string line;
    for (int v : values) {
        const std::string n = std::to_string(v);
        line += std::string(15 - n.size(), ' ') + n;
    }
    return line;
}

std::vector<std::string> with(std::vector<std::string> v, std::vector<std::pair<int, std::string>> overrides) {
    for (const auto& [i, x] : overrides) v[static_cast<std::size_t>(i - 1)] = x;
    return v;
}

// Three segments in one reach over a row of three cells with overland
// nodes above them, fixed form, datum adjustment 2, ISCHEMEC 1.
//   segment 1: rectangle, slopes read 0.5, bank 9 below the bed 10;
//   segment 2: trapezoid, bank 10.05 above the bed but below bed + rill 0.1;
//   segment 3: pipe, bank 13 below the land surface 14 (12 stored).
std::string reach3_static() {
    return fixed_fields({"1", "1", "3"}) +                  // reach 1: segments 1..3
           fixed_fields({"0", "0", "0", "0", "0"}) +        // option record: segment-wise arrays
           array({"1", "0", "2"}) + constant("0.5") + constant("0.5") + constant("2.0") +
           array({"10.0", "10.0", "10.0"}) + constant("0.03") + constant("0.1") +
           array({"9.0", "10.05", "13.0"}) + array({"0.0", "0.1", "0.0"}) + constant("0.0") +
           array({"9.0", "12.5", "11.0"}) +                 // initial stages
           array({"100", "50", "25"}) +                     // lengths
           array({"1", "2", "3"}, true);                    // cells
}

TEST_F(ChannelTest, SegmentArraysDatumFloorsBankCheckStagesAndConductances) {
    ChannelGrid g;
    g.overland = true;
    s_.DATUM_ADJUSTMENT = 2.0f;
    define(head(dimensions(), with(options(), {{6, "1"}})) + reach3_static(), g);
    // Land surface (stored less the datum) of the three overland nodes.
    const double land[3] = {7.0, 7.0, 12.0};
    for (int o = 1; o <= 3; ++o) s_.OLF_STATIC_PLANE(OLF_PLANE_BED).set(static_cast<std::size_t>(o), land[o - 1]);
    read_static();

    ASSERT_EQ(offset(), 6);
    EXPECT_EQ(s_.REACH_ENDS()(1), 7);
    EXPECT_EQ(s_.REACH_ENDS()(2), 9);
    EXPECT_EQ(CHF1_CHANNEL_CELLS(s_), (std::vector<int>{1, 2, 3}));   // for the zone budget
    const double rill_floor = static_cast<double>(1e-6f);
    for (int k = 1; k <= 3; ++k) {
        SCOPED_TRACE("segment " + std::to_string(k));
        EXPECT_DOUBLE_EQ(seg(k, CHF_SEG_BED), 8.0);
        EXPECT_DOUBLE_EQ(seg(k, CHF_SEG_OBSTRUCTION), static_cast<double>(1e-9f));
        EXPECT_EQ(old_stage(k), stage(k));
    }
    // The rectangle loses its side slopes, the others keep them.
    EXPECT_EQ(seg(1, CHF_SEG_SIDE_SLOPE_1), 0.0);
    EXPECT_EQ(seg(1, CHF_SEG_SIDE_SLOPE_2), 0.0);
    EXPECT_DOUBLE_EQ(seg(2, CHF_SEG_SIDE_SLOPE_1), 0.5);
    EXPECT_DOUBLE_EQ(seg(1, CHF_SEG_RILL), rill_floor);
    EXPECT_DOUBLE_EQ(seg(2, CHF_SEG_RILL), 0.1);
    // Banks (stored values): 7 -> bed + rill; 8.05 -> bed + rill 8.1
    // silently; 11 -> land + land rill.
    EXPECT_DOUBLE_EQ(seg(1, CHF_SEG_BANK), 8.0 + rill_floor);
    EXPECT_DOUBLE_EQ(seg(2, CHF_SEG_BANK), 8.1);
    EXPECT_DOUBLE_EQ(seg(3, CHF_SEG_BANK), 12.0 + rill_floor);
    // Conductance factors: L K W for the rectangle, L K for the others.
    // (the constant of an array control record is a 4-byte value).
    const double leakance = static_cast<double>(0.1f);
    EXPECT_DOUBLE_EQ(seg(1, CHF_SEG_CONDUCTANCE), 100 * leakance * 2.0);
    EXPECT_DOUBLE_EQ(seg(2, CHF_SEG_CONDUCTANCE), 50 * leakance);
    EXPECT_DOUBLE_EQ(seg(3, CHF_SEG_CONDUCTANCE), 25 * leakance);
    // Stages less the datum, the first raised to its bed (ISCHEMEC 1).
    EXPECT_DOUBLE_EQ(stage(1), 8.0);
    EXPECT_DOUBLE_EQ(stage(2), 10.5);
    EXPECT_DOUBLE_EQ(stage(3), 9.0);

    // Two warnings, elevations as read (stored plus the datum); the silent
    // raise of segment 2 writes none.
    const auto l = lines();
    int warnings = 0;
    for (const auto& line : l) warnings += line.find("***WARNING, BANK ELEVATION") != std::string::npos;
    EXPECT_EQ(warnings, 2) << joined(l);
    EXPECT_TRUE(has_blocks_in_order(
        l, {{"0CHF1 -- CHANNEL FLOW PACKAGE, VERSION 2.2 05/05/03 INPUT READ FROM UNIT 26", "",
             "          CHANNEL REACH ENDPOINTS"},
            {echoed({1, 1, 3})},
            {"", "    CHANNEL PROPERTIES READ SEGMENT-WISE"},
            {"     ***WARNING, BANK ELEVATION BELOW BOTTOM, CHANGED FROM    9.00000     TO    10.0000    "
             " CHANNEL SEGMENT NO =         1 OLF NODE =         1"},
            {"     ***WARNING, BANK ELEVATION BELOW BOTTOM, CHANGED FROM    13.0000     TO    14.0000    "
             " CHANNEL SEGMENT NO =         3 OLF NODE =         3"}}))
        << joined(l);
    EXPECT_FALSE(listed("          CHANNEL JUNCTION CONNECTIVITIES"));   // MXJUN 0
}

// Free form: two reaches given in reverse order over four segments, a
// junction with a positive, a negative and a zero entry, the option line
// "REACH" ending after MXRULS, reach records, and no overland flow (no
// bank check); ISCHEMEC 0 leaves stages below the bed.
TEST_F(ChannelTest, ReachRecordsJunctionsAndTheFreeFormOptionLine) {
    ChannelGrid g;
    g.ncol = 4;
    g.segments = 4;
    s_.FREE_FORMAT_FLAG = 1;
    s_.DATUM_ADJUSTMENT = 2.0f;
    const std::string text = "FREE CHANNELS\n4 2 1 3 1 1 0 0 0 0 0 0\n0 0 9.81 0 1.0 0 0 0 0\n"
                             "2 3 4\n1 1 2\n"
                             "1 3 3 -3 0\n"
                             "REACH 0\n"
                             "2 0 1.5 2.5 3.0 10.0 0.03 0.2 7.0 0.0 0.0\n"
                             "1 1 1.5 1.5 4.0 11.0 0.04 0.1 13.0 0.0 0.0\n" +
                             constant("7.0") + constant("10.0") + array({"1", "2", "3", "4"}, true);
    define(text, g);
    read_static();
    EXPECT_EQ(p.IRCHWISE, 1);
    EXPECT_EQ(p.MXRULS, 0);
    EXPECT_EQ(p.ICHTOPW, 0);
    EXPECT_EQ(p.ICHLNKS, 0);
    // The reach number read selects the column: reach 1 is segments 1-2.
    EXPECT_EQ(std::vector<int>(s_.REACH_ENDS().begin(), s_.REACH_ENDS().end()), (std::vector<int>{5, 6, 7, 8}));
    // Branch count, then 3 + 4, -(3 + 4), -(0 + 4).
    EXPECT_EQ(std::vector<int>(s_.JUNCTION_LIST().begin(), s_.JUNCTION_LIST().end()),
              (std::vector<int>{3, 7, -7, -4}));
    const double leak2 = static_cast<double>(0.2f), leak1 = static_cast<double>(0.1f);
    for (int k = 1; k <= 4; ++k) {
        SCOPED_TRACE("segment " + std::to_string(k));
        const bool first = k <= 2;
        EXPECT_EQ(seg(k, CHF_SEG_SECTION_TYPE), first ? 1.0 : 0.0);
        EXPECT_DOUBLE_EQ(seg(k, CHF_SEG_SIDE_SLOPE_1), first ? 0.0 : 1.5);
        EXPECT_DOUBLE_EQ(seg(k, CHF_SEG_SIDE_SLOPE_2), first ? 0.0 : 2.5);
        EXPECT_DOUBLE_EQ(seg(k, CHF_SEG_BED), first ? 9.0 : 8.0);
        // No bank check without overland flow: the bank 5 below the bed stays.
        EXPECT_DOUBLE_EQ(seg(k, CHF_SEG_BANK), first ? 11.0 : 5.0);
        EXPECT_DOUBLE_EQ(seg(k, CHF_SEG_CONDUCTANCE), first ? 10.0 * leak1 * 4.0 : 10.0 * leak2);
        EXPECT_DOUBLE_EQ(stage(k), 5.0);
    }
    EXPECT_TRUE(has_blocks_in_order(lines(), {{"          CHANNEL JUNCTION CONNECTIVITIES"},
                                              {echoed({1, 3, 3, -3, 0})},
                                              {"     CHANNEL PROPERTIES READ REACHWISE"}}))
        << joined(lines());
}

// Each refusal names the record of the entry (an array: its control
// record): after the three head records, the reach records from line 4.
TEST_F(ChannelTest, IndexesOutsideTheirTablesStop) {
    struct Case {
        const char* name;
        std::string head, rest;
        std::string last_line;
    };
    const std::string no_options = fixed_fields({"0", "0", "0", "0", "0"});
    const std::string arrays = constant("1") + constant("0") + constant("0") + constant("1.0") + constant("10.0") +
                               constant("0.03") + constant("0.1") + constant("12.0") + constant("0") +
                               constant("0") + constant("10.5") + constant("10.0");
    const std::string two_reaches = head(dimensions(3, 2));
    const std::string junction = head(with(dimensions(), {{3, "1"}, {4, "2"}}));
    const Case cases[] = {
        {"reach number above the reaches", head(), fixed_fields({"2", "1", "3"}),
         " File model.chf, line 4: "
          "CHF1 REACH ENDPOINT RECORD       1: REACH NUMBER(       2) IS OUTSIDE 1 TO MXCHN(       1)"},
        {"reach given twice", two_reaches, fixed_fields({"1", "1", "2"}) + fixed_fields({"1", "3", "3"}),
         " File model.chf, line 5: CHF1 REACH ENDPOINT RECORD       2: REACH NUMBER(       1) IS GIVEN TWICE"},
        {"last segment above the segments", head(), fixed_fields({"1", "1", "4"}),
         " File model.chf, line 4: "
          "CHF1 REACH ENDPOINT RECORD       1: END SEGMENT(       4) IS OUTSIDE 1 TO MXSEG(       3)"},
        {"more branches than MXBRN", junction, fixed_fields({"1", "1", "3"}) + fixed_fields({"1", "3", "1", "2", "3"}),
         " File model.chf, line 5: "
          "CHF1 JUNCTION RECORD       1: NUMBER OF BRANCHES(       3) IS OUTSIDE 0 TO MXBRN(       2)"},
        {"branch segment outside the segments", junction,
         fixed_fields({"1", "1", "3"}) + fixed_fields({"1", "2", "1", "-5"}),
         " File model.chf, line 5: "
          "CHF1 JUNCTION RECORD       1: BRANCH SEGMENT (MAGNITUDE)(       5) IS OUTSIDE 0 TO MXSEG(       3)"},
        {"cell beneath a segment that is no subsurface cell", head(),
         fixed_fields({"1", "1", "3"}) + no_options + arrays + array({"1", "4", "2"}, true),
         " File model.chf, line 18: "
          "CHF1 SEGMENT       2: CHF GROUNDWATER CONNECT(       4) IS OUTSIDE 1 TO SUBSURFACE CELLS(       3)"},
        {"tabulated section without section tables", head(),
         fixed_fields({"1", "1", "3"}) + no_options + constant("3") +
             arrays.substr(arrays.find('\n') + 1) + array({"1", "2", "3"}, true),
         " File model.chf, line 7: CHF1 SEGMENT       1: SECTION NUMBER(       0) IS OUTSIDE 1 TO MXSEC_T(       0)"},
        // The same reference in a reach record (property form 1), refused at that record.
        {"tabulated section of a reach record without section tables", head(),
         fixed_fields({"1", "1", "3"}) + fixed_fields({"1", "0", "0", "0", "0"}) +
             fixed_fields({"1", "3", "0", "0", "1.0", "10.0", "0.03", "0.1", "12.0", "0", "0"}),
         " File model.chf, line 6: "
          "CHF1 REACH PROPERTY RECORD       1: SECTION NUMBER(       0) IS OUTSIDE 1 TO MXSEC_T(       0)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restart_listing();
        s_ = SharedData{};
        p = ChannelPackage{};
        define(c.head + c.rest);
        expect_stop([&] { read_static(); });
        const auto l = tail(1);
        ASSERT_EQ(l.size(), 1u);
        EXPECT_EQ(l[0], c.last_line) << joined(lines());
    }
}

}  // namespace
}  // namespace pelorin::test

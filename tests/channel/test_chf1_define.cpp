// The channel define step at routine level: the reservation in X by the
// dimensions and options, the option forms and budget units, the tables
// outside X, the package switching itself off, and every stop on bad input.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "basic/slots.hpp"
#include "channel_fixture.hpp"

namespace pelorin::test {
namespace {

// Record 1 with overrides (1-based item, value) of the three-segment, one-reach default.
std::vector<std::string> dimensions_with(std::vector<std::pair<int, std::string>> overrides) {
    std::vector<std::string> d = dimensions();
    for (const auto& [i, v] : overrides) d[static_cast<std::size_t>(i - 1)] = v;
    return d;
}
std::vector<std::string> options_with(std::vector<std::pair<int, std::string>> overrides) {
    std::vector<std::string> o = options();
    for (const auto& [i, v] : overrides) o[static_cast<std::size_t>(i - 1)] = v;
    return o;
}

TEST_F(ChannelTest, ElementsReservedByTheDimensionsAndOptions) {
    struct Case {
        const char* name;
        std::vector<std::pair<int, std::string>> record1, record2;
        ChannelGrid grid;
        bool recharge;
        int elements;   // by hand
    };
    // Base (3 segments, 1 reach, no junction, no branch, 1 point source, 1
    // special boundary): reach ends 2, segment table 22 x 3 = 66, junction
    // list (0 + 1) x 1 = 1, point-source segment 1 and flux 1, cells 3,
    // output buffer 3, face flows 9, junction flows 0, boundary slopes 2,
    // types 1, segments 1: 90.
    const int base = 90;
    ChannelGrid transport;
    transport.run_mode = 1;
    transport.nspeci = 2;
    const Case cases[] = {
        {"base", {}, {}, {}, false, base},
        // Friction factors 3 + 2 x 3 x 3 = 21; junction list 4 x 2 = 8;
        // junction flows 3 x 3 x 2 = 18.
        {"computed friction factor, two junctions of three branches", {{3, "2"}, {4, "3"}}, {{3, "3"}, {5, "1.0E-6"}},
         {}, false, base + 21 + 7 + 18},
        {"Chezy: no friction arrays", {{3, "2"}, {4, "3"}}, {{3, "1"}}, {}, false, base + 7 + 18},
        // No junction: NJUNDIM 1, a list of MXBRN + 1 = 3, flows 2 x 2 = 4.
        {"no junction, two branches", {{4, "2"}}, {}, {}, false, base + 2 + 4},
        // MXZDGC -3 reserves nothing for boundaries; MXPNTLD -2 becomes 1.
        {"negative boundary and source maxima", {{5, "-2"}, {6, "-3"}}, {}, {}, false, base - 4},
        // NSPECI 2: four point-source columns (+3), boundary flows 2 x 1 (+2).
        {"transport run", {}, {}, transport, false, base + 5},
        {"recharge package on: recharge shares", {}, {}, {}, true, base + 3},
        // Five exchange arrays of 3 8-byte values.
        {"ISCHEMEC 2: exchange arrays", {}, {{6, "2"}}, {}, false, base + 30},
        // Water bodies: counts 2, depths, areas, leakances 4 x 2 each,
        // perimeters 2, indexes 2; work vectors 4 + 4.
        {"two water bodies of 4 points", {{8, "4"}, {11, "2"}}, {}, {}, false, base + 30 + 8},
        // Sections: counts 2, five columns of 3 x 2, indexes 2; work 3 + 3.
        {"two sections of 3 points", {{7, "2"}, {8, "3"}}, {}, {}, false, base + 34 + 6},
        {"points without sections or bodies", {{8, "5"}}, {}, {}, false, base},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restart_listing();
        s_ = SharedData{};
        p = ChannelPackage{};
        if (c.recharge) s_.iunit(slots::RCH) = 8;
        define(head(dimensions_with(c.record1), options_with(c.record2)), c.grid);
        EXPECT_EQ(p.elements_reserved, c.elements);
        EXPECT_EQ(s_.ws.X_NEXT_FREE - base_, c.elements);
        const auto l = tail(2);
        char line[80];
        std::snprintf(line, sizeof line, " %10d ELEMENTS IN X ARRAY ARE USED FOR CHANNEL FLOW", c.elements);
        EXPECT_EQ(l[0], line);
        std::snprintf(line, sizeof line, " %10d ELEMENTS OF X ARRAY USED", s_.ws.X_NEXT_FREE - 1);
        EXPECT_EQ(l[1], line);
    }
}

TEST_F(ChannelTest, ArraysStandInTheirOrderAndTransportReadsTheChannelArrays) {
    ChannelGrid g;
    g.run_mode = 1;
    s_.FACE_FLOW_CHF_AT = 7;   // the basic model's own block
    define(head(dimensions_with({{3, "1"}, {4, "2"}}), options_with({{3, "3"}, {5, "1.0E-6"}})), g);
    const int b = base_;
    // Friction 3 + 1 x 2 x 2, reach ends 2, segment table 66, junction list
    // 3, point source 1 + 3, cells 3, buffer 3, face flows 9, junction flows 4.
    EXPECT_EQ(p.FRICTION_SEG_AT, b);
    EXPECT_EQ(p.FRICTION_JUNC_AT, b + 3);
    EXPECT_EQ(s_.CHF_REACH_ENDS_AT, b + 7);
    EXPECT_EQ(s_.CHF_SEGPROP_AT, b + 9);
    EXPECT_EQ(s_.CHF_JUNCTION_LIST_AT, b + 75);
    EXPECT_EQ(p.IPNT_SEG_AT, b + 78);
    EXPECT_EQ(p.PNT_VALUES_AT, b + 79);
    EXPECT_EQ(s_.CHF_GW_CONNECT_AT, b + 82);
    EXPECT_EQ(s_.CHF_OUT_BUFFER_AT, b + 85);
    EXPECT_EQ(p.TRANSPORT_FACE_FLOWS_AT, b + 88);
    EXPECT_EQ(p.JUNCTION_FLOWS_AT, b + 97);
    EXPECT_EQ(p.CHF_RECHARGE_AT, 1);
    EXPECT_EQ(p.BC_SLOPE_AT, b + 101);
    EXPECT_EQ(p.BC_TRANSPORT_AT, b + 105);
    EXPECT_EQ(p.SECTION_NPTS_AT, 1);
    EXPECT_EQ(p.WBODY_NPTS_AT, b + 107);
    EXPECT_EQ(p.NPNTCOL, 3);
    EXPECT_EQ(s_.FACE_FLOW_CHF_AT, p.TRANSPORT_FACE_FLOWS_AT);
    // The computed friction factor starts from CHF_F_START once read.
    EXPECT_EQ(p.FRICTION_SEG(s_).size(), 3u);
    EXPECT_EQ(p.FRICTION_JUNC(s_).size(), 4u);
}

TEST_F(ChannelTest, OptionRecordFormsAndBudgetUnits) {
    // Fixed form: ICHCB -40, a weir coefficient of 0, the options echoed as read.
    define(head(dimensions(), {"-40", "0", "2", "9.81", "1.0E-6", "1", "0", "1", "2", "1", "1"}));
    EXPECT_EQ(p.ICHCB, -40);
    EXPECT_EQ(p.IRFTYPC, 2);
    EXPECT_FLOAT_EQ(p.VISCCH, 1e-6f);
    EXPECT_EQ(s_.ICHFCPL, 1);
    EXPECT_FLOAT_EQ(p.CWEIRCH, 1.0f);
    EXPECT_TRUE(fio::is_connected(40));
    EXPECT_EQ(fio::connected_form(40), fio::Form::Formatted);
    const std::vector<std::string> echo = {
        " GRAVITATIONAL ACCELERATION USED FOR CHF ...........  =  0.9810000E+01",
        " KINEMATIC VISCOSITY USED FOR CHF ..................  =  0.1000000E-05",
        " GROUNDWATER INTERACTION SCHEME FOR CHF (ISCHEMEC)..  =              1",
        " WEIR DISCHARGE COEFFICIENT FOR CHF TO OLF FLOW ....  =  0.1000000E+01",
        " IMPLICIT TREATMENT OF GRADIENT TERM (IMPGCH) ........=              1",
        " TREATMENT OF OBSTRH IN Kr TERM (IOBKRCH)  ...........=              2",
        " TREATMENT OF DEPTH FOR Kr TERM (KRSILCH)  ...........=              1",
        " PRESSURIZED TREATMENT OF FULL PIPES (IPRSMN).........=              1"};
    const std::vector<std::string> units = {
        " CHANNEL CELL BUDGETS WILL BE SAVED ON UNIT -40",
        " CHANNEL CELL BUDGETS WILL BE PRINTED TO OUTPUT FILE (ICHCB = -40)", "     FOR CHANNEL FLOW:",
        "     Darcy-Weisbach's equation will be used"};
    EXPECT_TRUE(has_blocks_in_order(lines(), {echo, units})) << joined(lines());

    // Free form in a flow-only run: nine words, no viscosity.
    struct FreeCase {
        const char* name;
        int run_mode;
        std::string record2;
        int ichcbt, law, scheme;
        float weir;
    };
    const FreeCase free_cases[] = {
        {"flow only: nine words", 0, "0 1 9.81 1 0.5 1 2 1 1", 0, 1, 1, 0.5f},
        {"transport: ten words, the solute file second", 1, "0 55 1 9.81 1 0.5 1 2 1 1", 55, 1, 1, 0.5f},
    };
    for (const FreeCase& c : free_cases) {
        SCOPED_TRACE(c.name);
        restart_listing();
        s_ = SharedData{};
        p = ChannelPackage{};
        s_.FREE_FORMAT_FLAG = 1;
        ChannelGrid g;
        g.run_mode = c.run_mode;
        define("FREE\n3 1 0 0 1 1 0 0 0 0 0 0\n" + c.record2 + "\n", g);
        EXPECT_EQ(p.ICHCBT, c.ichcbt);
        EXPECT_EQ(p.IRFTYPC, c.law);
        EXPECT_EQ(s_.ICHFCPL, c.scheme);
        EXPECT_FLOAT_EQ(p.CWEIRCH, c.weir);
        EXPECT_EQ(p.IPRSMN, 1);
        EXPECT_EQ(p.VISCCH, 0.0f);
        EXPECT_TRUE(listed(" KINEMATIC VISCOSITY USED FOR CHF ..................  =  0.0000000E+00"));
        EXPECT_TRUE(listed("     Chezy's equation will be used"));
        EXPECT_EQ(fio::is_connected(55), c.ichcbt == 55);
    }
}

TEST_F(ChannelTest, StructureTablesFollowISTRUCTRAndTheRunMode) {
    struct Case {
        const char* name;
        std::string istructr, links;
        ChannelGrid grid;
        std::size_t istructyp, qt, qlinks;
        int mxqhipt, nstruct;
    };
    ChannelGrid transport;
    transport.run_mode = 1;
    // Record 3: 4 points, 1 boundary table, one structure of each kind but
    // the channel structure (2), two Q-T tables.
    const std::vector<std::string> record3 = {"4", "1", "1", "1", "1", "1", "2", "2", "1"};
    const Case cases[] = {
        // ISTRUCTYP per segment; QT (4, 2, 2) without transport; no QLINKS.
        {"ISTRUCTR 1, flow only", "1", "2", {}, 3, 16, 0, 4, 9},
        {"ISTRUCTR 2: no structure number per segment", "2", "2", {}, 0, 16, 0, 4, 9},
        // With transport QT has three planes and the links keep values.
        {"ISTRUCTR 1 with transport", "1", "2", transport, 3, 24, 6, 4, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restart_listing();
        s_ = SharedData{};
        p = ChannelPackage{};
        define(head(dimensions_with({{9, c.istructr}, {10, c.links}}), options(), record3), c.grid);
        EXPECT_EQ(p.ISTRUCTYP.size(), c.istructyp);
        EXPECT_EQ(p.QT.size(), c.qt);
        EXPECT_EQ(p.QLINKS.size(), c.qlinks);
        EXPECT_EQ(p.MXQHIPT, c.mxqhipt);
        EXPECT_EQ(p.NSTRUCT, c.nstruct);
        EXPECT_EQ(s_.ILINKS.size(), 6u);
        EXPECT_EQ(p.STRCHNL.size(), 4u * 11u);
        EXPECT_EQ(p.QH12.size(), 16u);
        EXPECT_EQ(p.BCQHR.size(), 8u);
        EXPECT_TRUE(listed(" MAXIMUM NO. OF DARCY TYPE STRUCTURES........(MXQDAR)  =           1"));
    }
    // Numbers by kind: Q-H 1, Q-H1H2 2, Q-HUHD 3, Q1H1Q2H2 4, channel
    // structures 5 and 6, Q-T 7 and 8, Darcy 9.
    const int kinds[] = {0, 1, 2, 3, 4, 5, 5, 6, 6, 7};
    const int indexes[] = {0, 1, 1, 1, 1, 1, 2, 1, 2, 1};
    for (int number = 1; number <= 9; ++number) {
        int index = 0;
        EXPECT_EQ(p.structure_kind(number, index), kinds[number]) << number;
        EXPECT_EQ(index, indexes[number]) << number;
    }

    // Without structures: no record 3, no structure echo, no table, maxima 0.
    restart_listing();
    s_ = SharedData{};
    p = ChannelPackage{};
    define(head());
    EXPECT_EQ(p.NSTRUCT, 0);
    EXPECT_EQ(p.MXQHIPT, 0);
    EXPECT_EQ(p.MXZDST, 0);
    EXPECT_TRUE(p.X_STRUCT.empty());
    EXPECT_TRUE(p.NQT.empty());
    EXPECT_FALSE(listed(" MAX INTERPOLATION PTS FOR ALL STRUCTURES...(MXQHIPT)  =           0"));
}

TEST_F(ChannelTest, TooFewReachesOrSegmentsSwitchThePackageOff) {
    struct Case {
        const char* name;
        int segments, reaches;
        std::string console_first;
    };
    const Case cases[] = {
        {"no reach", 3, 0, " ERROR: MAXIMUM NUMBER OF CHANNELS IS ZERO."},
        {"fewer segments than reaches", 4, 5,
         " ERROR: MAXIMUM NUMBER OF SEGMENTS IS LESS THAN MAXIMUM NUMBER OF CHANNELS."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restart_listing();
        s_ = SharedData{};
        p = ChannelPackage{};
        const std::string console = console_of([&] { define(head(dimensions(c.segments, c.reaches), options_with({{6, "2"}}))); });
        EXPECT_EQ(trimmed_lines_of(console),
                  (std::vector<std::string>{rtrim(c.console_first), " ERROR: NO OPEN CHANNEL FLOW WILL BE SIMULATED"}));
        EXPECT_EQ(s_.iunit(slots::CHF), 0);
        EXPECT_EQ(s_.ICHFCPL, 0);   // no decoupled scheme of a package that is off
        EXPECT_EQ(s_.ws.X_NEXT_FREE, base_);
        EXPECT_EQ(s_.CHF_ARRAYS_RESERVED, 0);
        EXPECT_TRUE(CHF1_CHANNEL_CELLS(s_).empty());
        // The options were echoed; the dimensions were not.
        EXPECT_TRUE(listed(" PRESSURIZED TREATMENT OF FULL PIPES (IPRSMN).........=              0"));
        EXPECT_FALSE(listed(" MAXIMUM NUMBER OF CHANNEL REACHES............(MXCHN)  =           1"));
    }
}

// A refusal names the head record that holds the value: the dimensions on
// line 2, the options on line 3, the structure maxima on line 4.
TEST_F(ChannelTest, BadDefineInputStops) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> console, listing_tail;
        const char* failing_table = nullptr;
    };
    const std::string bad = "         3         1         X";
    const std::vector<std::string> record3 = {"2", "0", "0", "0", "0", "0", "1", "0", "0"};
    const Case cases[] = {
        {"links without structures", head(dimensions_with({{10, "2"}})), {},
         {" File model.chf, line 2: NEED STRUCTURES TO QUANTIFY THE LINKS", " SET ISTRUCTR . GT. 0"}},
        {"unknown roughness law", head(dimensions(), options_with({{3, "4"}})), {},
         {"     FOR CHANNEL FLOW:", " File model.chf, line 3: Roughness type is undefined",
          "     IRFTYPC should be 0, 1, 2, or 3"}},
        // The computed friction factor divides by the viscosity.
        {"computed friction factor without a viscosity", head(dimensions(), options_with({{3, "3"}})), {},
         {"     Darcy-Weisbach's equation - f calculated",
          " File model.chf, line 3: "
          "CHF1: IRFTYPC( 3) NEEDS A KINEMATIC VISCOSITY VISCCH ABOVE 0; VISCCH =  0.00000E+00"}},
        {"unreadable fixed record", "CHANNEL ROUTINE TEST\n" + bad + "\n",
         {" ERROR: IN READING THE DATA FROM THE FOLLOWING LINE", " " + bad, " INPUT FILE READING ERROR",
          " File model.chf, line 2:",
          " The read needs 12 values, each in its own columns: 2 were read, and value 3, columns 21-30, does not "
          "read; the line holds 3 words"},
         {}},
        {"end of file before record 2", "CHANNEL ROUTINE TEST\n" + fixed_fields(dimensions()),
         {" ERROR: END OF THE FILE", " INPUT FILE END REACHED", " File model.chf ended after line 2, while reading a line"},
         {}},
        // A negative table size would run the workspace backwards.
        {"negative points with sections", head(dimensions_with({{7, "1"}, {8, "-2"}})), {},
         {" File model.chf, line 2: CHF1: MXPT_T(      -2) IS LESS THAN 0"}},
        {"negative structure maximum", head(dimensions_with({{9, "2"}}), options(), {"2", "0", "-1", "0", "0", "0", "0", "0", "0"}), {},
         {" File model.chf, line 4: CHF1: MXQH(      -1) IS LESS THAN 0"}},
        {"STRCHNL allocation fails", head(dimensions_with({{9, "2"}}), options(), record3), {},
         {" allocating STRCHNL failed"}, "STRCHNL"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restart_listing();
        s_ = SharedData{};
        p = ChannelPackage{};
        if (c.failing_table) {
            const std::string name = c.failing_table;
            p.allocation_fails = [name](std::string_view table) { return table == name; };
        }
        const std::string console = expect_stop([&] { define(c.text); });
        EXPECT_EQ(trimmed_lines_of(console), c.console);
        const auto l = tail(c.listing_tail.size());
        EXPECT_EQ(l, c.listing_tail) << joined(lines());
    }
}

}  // namespace
}  // namespace pelorin::test

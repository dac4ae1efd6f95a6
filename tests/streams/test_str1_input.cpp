// The reach-list stream package in this process on a grid of one layer, one
// row and four columns: its define step and period input with their
// listing echoes, the checks of the input, the terms of its formulation in
// HDIAG and RHS, and its budget without reaches.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "basic/slots.hpp"
#include "streams/str1/str1.hpp"
#include "support/flow_model_run.hpp"
#include "support/listing_check.hpp"
#include "utilities/utilities_fixture.hpp"

namespace pelorin {
namespace test_str1_input_test {

using test::UtilitiesTest;

constexpr int STR_UNIT = 22;

std::string blanks(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

// Record 1: MXSTRM 4, NSS 2, no tributaries, diversions, units as given.
std::string first_record(int mxstrm = 4, int nss = 2, int ntrib = 0, int ndiv = 1, int leakage_unit = 0,
                         int flow_unit = 0) {
    char line[100];
    std::snprintf(line, sizeof line, "%10d%10d%10d%10d%10d%10s%10d%10d\n", mxstrm, nss, ntrib, ndiv, 0, "0.0",
                  leakage_unit, flow_unit);
    return line;
}

// A reach record over column `column`: flow, stage 10, conductance 1,
// bed bottom 9, bed top 9.5.
std::string reach(int layer, int row, int column, int seg, int number, const std::string& flow) {
    char line[100];
    std::snprintf(line, sizeof line, "%5d%5d%5d%5d%5d%15s%10s%10s%10s%10s\n", layer, row, column, seg, number,
                  flow.c_str(), "10.0", "1.0", "9.0", "9.5");
    return line;
}

// Segment 1 of two reaches with inflow 10, segment 2 of two reaches
// diverted from it with a demand of 3.
const std::string STRIP_REACHES = reach(1, 1, 1, 1, 1, "10.0") + reach(1, 1, 2, 1, 2, "0.0") +
                                  reach(1, 1, 3, 2, 1, "3.0") + reach(1, 1, 4, 2, 2, "0.0");
const std::string STRIP_DIVERSIONS = "         0\n         1\n";

class Str1Test : public UtilitiesTest {
protected:
    void SetUp() override {
        UtilitiesTest::SetUp();
        lay_out_grid();
    }
    // A fresh run: an empty listing, new shared data and package.
    void fresh() {
        restart_listing();
        s_ = SharedData{};
        p_ = Str1Package{};
        s_.BASE_NAME = "model";
        s_.BASE_NAME_LENGTH = 5;
        s_.START_MODE = 1;
        lay_out_grid();
    }
    void lay_out_grid() {
        s_.NLAY = 1;
        s_.NROW = 1;
        s_.NCOL = 4;
        s_.SUBSURFACE_NODE_COUNT = s_.TOTAL_NODE_COUNT = 4;
        Workspaces& ws = s_.ws;
        s_.IBOUND_AT = ws.reserve_x(4);
        s_.HNEW_AT = ws.reserve_x_double(4);
        s_.HDIAG_AT = ws.reserve_x(4);
        s_.RHS_AT = ws.reserve_x(4);
        s_.BUFF_AT = ws.reserve_x(4);
    }

    // The package file on the stream slot, the define step, then X as the
    // driver allocates it, with IBOUND 1 and heads 5.
    void define(const std::string& text) {
        input_on(STR_UNIT, "model.str", text);
        s_.iunit(slots::STR) = STR_UNIT;
        reset_stream_interface_defaults(s_, p_);
        STR1_ALLOCATE(s_, p_);
        s_.ws.X.assign(static_cast<std::size_t>(s_.ws.X_NEXT_FREE + 10), 0.0f);
        for (auto& v : s_.IBOUND()) v = 1;
        for (std::size_t n = 1; n <= 4; ++n) s_.HNEW()(n) = 5.0;
    }
    void period() { STR1_READ_PERIOD(s_, p_); }
    std::vector<std::string> lines() {
        fio::flush(6);
        return test::trimmed_lines(listing_path());
    }
    StrTables tables() { return STR_TABLES(s_, p_); }

    Str1Package p_;
};

TEST_F(Str1Test, DefineAndPeriodEchoes) {
    define(first_record() + "         4         0         0\n" + STRIP_REACHES + STRIP_DIVERSIONS);
    period();
    const std::string banner = "0STRM -- STREAM PACKAGE, VERSION 2, 12/18/90 INPUT READ FROM UNIT 22";
    const std::string rule = blanks(3) + std::string(110, '-');
    const auto row = [](const std::string& cells, const std::string& flow) {
        return blanks(4) + cells + blanks(7) + flow + "   10.00    " + "  1.000    " + blanks(4) + "    9.000    " +
               "    9.500";
    };
    EXPECT_TRUE(test::has_blocks_in_order(
        lines(),
        {{banner, " MAXIMUM OF    4 STREAM NODES", "", " NUMBER OF STREAM SEGMENTS IS     2", "",
          " NUMBER OF STREAM TRIBUTARIES IS     0", "", "", " DIVERSIONS FROM STREAMS HAVE BEEN SPECIFIED",
          // 16 x 4 + 2 x (0 + 3), after the 24 elements of the grid arrays
          "         70 ELEMENTS IN X ARRAY ARE USED FOR STREAMS", "         94 ELEMENTS OF X ARRAY USED"},
         {banner, "0", "", "     4 STREAM NODES",
          "    LAYER   ROW    COL    SEGMENT   REACH   STREAMFLOW     STREAM    STREAMBED     STREAMBED BOT  "
          "STREAMBED TOP",
          blanks(27) + "NUMBER   NUMBER                   STAGE   CONDUCTANCE      ELEVATION      ELEVATION", rule,
          row("   1      1      1        1        1", "  10.00    "),
          row("   1      1      2        1        2", "  0.000    "),
          row("   1      1      3        2        1", "  3.000    "),
          row("   1      1      4        2        2", "  0.000    "),
          "0" + blanks(10) + "DIVERSION SEGMENT NUMBER" + blanks(10) + "UPSTREAM SEGMENT NUMBER",
          blanks(20) + "    1" + blanks(28) + "    0", blanks(20) + "    2" + blanks(28) + "    1"}}))
        << test::joined(lines());
    EXPECT_EQ(p_.NSTREM, 4);
    EXPECT_EQ(s_.stream_lake.NSS, 2);
    const StrTables t = tables();
    EXPECT_EQ(t.diversion_source(2), 1);
    EXPECT_EQ(t.cell(4, 3), 2);
    EXPECT_EQ(t.value(1, 3), 3.0f);
}

// Manning's option: the options line, then widths, slopes and roughness
// read in the order of the reaches, with their echo.
TEST_F(Str1Test, StageOptionReadsTheChannels) {
    define("         2         1         0         0         1       1.0         0         0\n"
           "         2         0         0\n" +
           reach(1, 1, 1, 1, 1, "10.0") + reach(1, 1, 2, 1, 2, "0.0") + "       5.0     0.001      0.03\n"
           "       2.5    0.0002      0.05\n");
    period();
    EXPECT_TRUE(test::has_blocks_in_order(
        lines(),
        {{" STREAM STAGES WILL BE CALCULATED USING A CONSTANT OF    1.0000"},
         {"0   LAYER   ROW    COL    SEGMENT   REACH" + blanks(8) + "STREAM" + blanks(13) + "STREAM" + blanks(10) +
              "ROUGH",
          blanks(27) + "NUMBER   NUMBER" + blanks(8) + "WIDTH" + blanks(14) + "SLOPE" + blanks(10) + "COEF.",
          blanks(3) + std::string(110, '-'),
          "       1      1      1        1        1" + blanks(10) + "5.000" + blanks(11) + "0.1000E-02" + blanks(6) +
              "0.3000E-01",
          "       1      1      2        1        2" + blanks(10) + "2.500" + blanks(11) + "0.2000E-03" + blanks(6) +
              "0.5000E-01"}}))
        << test::joined(lines());
    const StrTables t = tables();
    EXPECT_EQ(t.value(6, 2), 2.5f);
    EXPECT_EQ(t.value(7, 2), 0.0002f);
    EXPECT_EQ(t.value(8, 2), 0.05f);
}

// Twelve tributaries per segment: ten on the first line, two on the next,
// echoed in the same layout.
TEST_F(Str1Test, TwelveTributariesReadFromTwoLines) {
    define(first_record(2, 2, 12, 0) + "         2         0         0\n" + reach(1, 1, 1, 1, 1, "1.0") +
           reach(1, 1, 2, 2, 1, "-1.0") + "\n\n" + "    1\n    0    1\n");
    period();
    const StrTables t = tables();
    EXPECT_EQ(t.tributary(2, 1), 1);
    EXPECT_EQ(t.tributary(2, 11), 0);
    EXPECT_EQ(t.tributary(2, 12), 1);
    EXPECT_EQ(t.tributary(1, 12), 0);
    std::string ten_zeros;
    for (int k = 0; k < 10; ++k) ten_zeros += "    0";
    EXPECT_TRUE(test::has_blocks_in_order(
        lines(), {{"0" + blanks(30) + "MAXIMUM NUMBER OF TRIBUTARY STREAMS IS    12", "",
                   blanks(21) + "STREAM SEGMENT" + blanks(15) + "TRIBUTARY STREAM SEGMENT NUMBERS",
                   blanks(20) + "    1" + blanks(20) + ten_zeros, blanks(20) + "    0" + blanks(20) + "    0",
                   blanks(20) + "    2" + blanks(20) + "    1" + ten_zeros.substr(5),
                   blanks(20) + "    0" + blanks(20) + "    1"}}))
        << test::joined(lines());
}

// Fixed columns: blanks inside a field are ignored, an all-blank field is 0
// and a real without a decimal point keeps its digits.
TEST_F(Str1Test, FixedColumnFields) {
    define(first_record(1, 1, 0, 0) + "         1         1         0\n" +
           "    1    1    1    1    1          1 2 5        10         3" + blanks(10) + "       9.5\n");
    period();
    const StrTables t = tables();
    EXPECT_EQ(t.value(1, 1), 125.0f);
    EXPECT_EQ(t.value(2, 1), 10.0f);
    EXPECT_EQ(t.value(3, 1), 3.0f);
    EXPECT_EQ(t.value(4, 1), 0.0f);
    EXPECT_EQ(t.value(5, 1), 9.5f);
}

// Counts of the period record: equal to MXSTRM, above it, reuse (also in
// period 1), 0, and MXSTRM 0 reading nothing.
TEST_F(Str1Test, PeriodCounts) {
    define(first_record() + "        -1         0         0\n" + "         4         1         0\n" + STRIP_REACHES +
           STRIP_DIVERSIONS + "        -1         1         0\n" + "         0         1         0\n" +
           "         5         1         0\n");
    period();
    EXPECT_EQ(p_.NSTREM, 0);
    EXPECT_EQ(lines().back(), "0REUSING STREAM NODES FROM LAST STRESS PERIOD");

    period();
    EXPECT_EQ(p_.NSTREM, 4);
    StrTables t = tables();
    for (int l = 1; l <= 4; ++l) {
        t.value(2, l) = 12.5f;
        for (int k = 9; k <= 11; ++k) t.value(k, l) = static_cast<float>(k + l);
    }
    t.segment_outflow(1) = 6.0f;

    period();   // reuse: everything stays, computed values included
    EXPECT_EQ(p_.NSTREM, 4);
    for (int l = 1; l <= 4; ++l) {
        EXPECT_EQ(t.value(2, l), 12.5f);
        for (int k = 9; k <= 11; ++k) EXPECT_EQ(t.value(k, l), static_cast<float>(k + l));
    }
    EXPECT_EQ(t.diversion_source(2), 1);

    period();   // 0 reaches: nothing more is read, the tables stay
    EXPECT_EQ(p_.NSTREM, 0);
    EXPECT_EQ(t.value(1, 1), 10.0f);

    const std::string console = expect_stop([&] { period(); });
    EXPECT_EQ(lines().back(), " File model.str, line 12: NSTREM(       5) IS GREATER THAN MXSTRM(       4)");
    EXPECT_EQ(console, "");
}

TEST_F(Str1Test, NewListClearsTheComputedColumns) {
    define(first_record() + "         4         1         0\n" + STRIP_REACHES + STRIP_DIVERSIONS +
           "         4         1         0\n" + STRIP_REACHES + STRIP_DIVERSIONS);
    period();
    StrTables t = tables();
    for (int l = 1; l <= 4; ++l)
        for (int k = 9; k <= 11; ++k) t.value(k, l) = 1.0f;
    period();
    for (int l = 1; l <= 4; ++l)
        for (int k = 9; k <= 11; ++k) EXPECT_EQ(t.value(k, l), 0.0f) << "reach " << l << " column " << k;
}

TEST_F(Str1Test, NoReachesReadsNoPeriodInput) {
    define(first_record(0, 0, 0, 0));
    period();   // the file holds no period record
    EXPECT_EQ(p_.NSTREM, 0);
    EXPECT_EQ(lines().back(), "0STRM -- STREAM PACKAGE, VERSION 2, 12/18/90 INPUT READ FROM UNIT 22");
}

// Input that would index outside the grid or the segment tables, or a list
// the routing cannot start, stops with a line naming the record and value.
TEST_F(Str1Test, BadIndicesStopThePeriodInput) {
    struct Case {
        std::string name, records, message;
    };
    const std::string period_record = "         4         1         0\n";
    const std::string head = reach(1, 1, 1, 1, 1, "10.0") + reach(1, 1, 2, 1, 2, "0.0");
    const std::vector<Case> cases = {
        {"layer", reach(2, 1, 1, 1, 1, "10.0"), " File model.str, line 3: STR1 REACH       1: LAYER(       2) IS OUTSIDE 1 TO NLAY(       1)"},
        {"row", reach(1, 0, 1, 1, 1, "10.0"), " File model.str, line 3: STR1 REACH       1: ROW(       0) IS OUTSIDE 1 TO NROW(       1)"},
        {"column", head + reach(1, 1, 5, 2, 1, "3.0"),
         " File model.str, line 5: STR1 REACH       3: COLUMN(       5) IS OUTSIDE 1 TO NCOL(       4)"},
        {"segment", head + reach(1, 1, 3, 3, 1, "3.0"),
         " File model.str, line 5: STR1 REACH       3: SEGMENT(       3) IS OUTSIDE 1 TO NSS(       2)"},
        {"first segment", reach(1, 1, 1, 2, 1, "10.0"),
         " File model.str, line 3: STR1 REACH       1: SEGMENT (       2) REACH (       1): THE LIST MUST BEGIN WITH REACH 1 OF SEGMENT 1"},
        {"first reach", reach(1, 1, 1, 1, 2, "10.0"),
         " File model.str, line 3: STR1 REACH       1: SEGMENT (       1) REACH (       2): THE LIST MUST BEGIN WITH REACH 1 OF SEGMENT 1"},
        {"diversion source", head + reach(1, 1, 3, 2, 1, "3.0") + reach(1, 1, 4, 2, 2, "0.0") + "         0\n         3\n",
         " File model.str, line 8: STR1 DIVERSION OF SEGMENT       2: UPSTREAM SEGMENT(       3) IS OUTSIDE 1 TO NSS(       2)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        define(first_record() + period_record + c.records);
        expect_stop([&] { period(); });
        EXPECT_EQ(lines().back(), c.message);
    }
}

TEST_F(Str1Test, TributaryOutsideTheSegmentsStops) {
    define(first_record(2, 2, 1, 0) + "         2         1         0\n" + reach(1, 1, 1, 1, 1, "1.0") +
           reach(1, 1, 2, 2, 1, "-1.0") + "    0\n    3\n");
    expect_stop([&] { period(); });
    EXPECT_EQ(lines().back(), " File model.str, line 6: STR1 TRIBUTARIES OF SEGMENT       2: TRIBUTARY(       3) IS OUTSIDE 1 TO NSS(       2)");
}

// The define pass resets the stream words before the stream package's
// define step, in every run.
TEST_F(Str1Test, StreamWordsResetBeforeTheDefineStep) {
    StreamLakeInterface& i = s_.stream_lake;
    i.NSS = 5;
    i.THETA = 0.5f;
    i.SFR2_REACH_INDEX = {7, 10, 0};
    i.SFR2_DIVERSION_INDEX = {9, 4, 0};
    p_.NSTREM = 3;
    p_.REACH_CELLS_AT = p_.DIVERSION_SOURCE_AT = 11;
    reset_stream_interface_defaults(s_, p_);
    EXPECT_EQ(i.NSS, 0);
    EXPECT_EQ(p_.NSTREM, 0);
    EXPECT_EQ(p_.REACH_CELLS_AT, 1);
    EXPECT_EQ(p_.DIVERSION_SOURCE_AT, 1);
    EXPECT_EQ(i.SFR2_REACH_INDEX.at, 1);
    EXPECT_EQ(i.SFR2_REACH_INDEX.length, 0);
    EXPECT_EQ(i.SFR2_DIVERSION_INDEX.at, 1);
    EXPECT_EQ(i.SFR2_DIVERSION_INDEX.length, 0);
    EXPECT_EQ(i.THETA, 0.0f);
}

TEST_F(Str1Test, DefineStepRefusals) {
    // A negative tributary count would shrink the reservation.
    input_on(STR_UNIT, "model.str", first_record(4, 2, -1, 0));
    s_.iunit(slots::STR) = STR_UNIT;
    expect_stop([&] { STR1_ALLOCATE(s_, p_); });
    EXPECT_EQ(lines().back(), " File model.str, line 1: STR1 -- RECORD 1: STR_TRIBUTARY_MAX (      -1) IS LESS THAN 0");

    // The streamflow-routing package keeps its counts in the same words.
    restart_listing();
    input_on(STR_UNIT, "model.str", first_record());
    s_.iunit(slots::SFR) = 40;
    expect_stop([&] { STR1_ALLOCATE(s_, p_); });
    const auto l = lines();
    ASSERT_GE(l.size(), 2u);
    EXPECT_EQ(l[l.size() - 2],
              " STR1 -- THE STREAM PACKAGE (STR, UNIT  22) AND THE STREAMFLOW-ROUTING PACKAGE (SFR, UNIT  40) CANNOT "
              "RUN TOGETHER:");
}

TEST_F(Str1Test, ReadErrorsStopWithTheConsoleMessage) {
    define(first_record() + "         4         1         0\n" + reach(1, 1, 1, 1, 1, "10.0") + "    1    x\n");
    EXPECT_EQ(expect_stop([&] { period(); }), " Error: In reading the input file\n File model.str, line 4:\n     1    x\n"
                                              " The read needs 10 values, each in its own columns: 1 was read, and "
                                              "value 2, columns 6-10, does not read; the line holds 2 words\n");
    fresh();
    define(first_record() + "         4         1         0\n" + reach(1, 1, 1, 1, 1, "10.0"));
    EXPECT_EQ(expect_stop([&] { period(); }), " Error: End of the file\n File model.str ended after line 3, while reading a record of format (5I5,F15.0,4F10.0)\n");
}

// The terms of one iteration: fixed leakage below the bed bottom (RHS only),
// head-dependent above it, nothing at an inactive cell.
TEST_F(Str1Test, FormulationTerms) {
    struct Case {
        std::string name;
        std::vector<double> heads;
        std::vector<int> ibound;
        std::vector<float> hdiag, rhs;
    };
    const std::vector<Case> cases = {
        {"heads below the bed bottoms", {5, 5, 5, 5}, {1, 1, 1, 1}, {0, 0, 0, 0}, {-1, -1, -1, -1}},
        {"head above the bed bottom in column 1", {9.5, 5, 5, 5}, {1, 1, 1, 1}, {-1, 0, 0, 0}, {-10, -1, -1, -1}},
        {"column 3 inactive", {5, 5, 5, 5}, {1, 1, 0, 1}, {0, 0, 0, 0}, {-1, -1, 0, -1}},
    };
    define(first_record() + "         4         1         0\n" + STRIP_REACHES + STRIP_DIVERSIONS);
    period();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (std::size_t n = 1; n <= 4; ++n) {
            s_.HNEW()(n) = c.heads[n - 1];
            s_.IBOUND()(n) = c.ibound[n - 1];
            s_.HDIAG()(n) = 0.0f;
            s_.RHS()(n) = 0.0f;
        }
        STR1_FORMULATE(s_, p_);
        for (std::size_t n = 1; n <= 4; ++n) {
            EXPECT_EQ(s_.HDIAG()(n), c.hdiag[n - 1]) << "column " << n;
            EXPECT_EQ(s_.RHS()(n), c.rhs[n - 1]) << "column " << n;
        }
    }
}

// Without reaches the entry has zero rates, no leakage record is written,
// and the flow-out record holds zeros.
TEST_F(Str1Test, BudgetWithoutReaches) {
    ASSERT_TRUE(fio::open(50, "leak.cbb", fio::Form::Stream, fio::Status::Replace));
    ASSERT_TRUE(fio::open(51, "out.cbb", fio::Form::Stream, fio::Status::Replace));
    define(first_record(4, 2, 0, 1, 50, 51) + "         0         1         0\n");
    period();
    s_.KSTP = s_.KPER = 1;
    s_.ICBCFL = 1;
    s_.BUDGET_TERM_COUNT = 1;
    STR1_BUDGET(s_, p_);
    fio::flush_all();
    ASSERT_EQ(s_.BUDGET_TERM_COUNT, 2);
    EXPECT_EQ(s_.BUDGET_TABLE[0].label, "  STREAM LEAKAGE");
    EXPECT_EQ(s_.BUDGET_TABLE[0].rate_in, 0.0f);
    EXPECT_EQ(s_.BUDGET_TABLE[0].rate_out, 0.0f);
    EXPECT_TRUE(test::read_cell_by_cell(dir_.path() / "leak.cbb", false, true).empty());
    const auto out = test::read_cell_by_cell(dir_.path() / "out.cbb", false, true);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].label, "STREAM FLOW OUT ");
    EXPECT_EQ(out[0].values, std::vector<float>(4, 0.0f));
}

}  // namespace test_str1_input_test
}  // namespace pelorin

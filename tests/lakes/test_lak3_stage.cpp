// The stage solution and the end of the step of the 2006 form on the lake
// grid (one lake cell of 100 x 100 over the aquifer cell (2, 2, 2)), step by
// step in this process with the heads set by hand: errors, dry lakes, a grid
// of one layer and the compact cell-by-cell list.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "lakes/lake_model.hpp"
#include "support/test_support.hpp"
#include "utilities/fortran_io.hpp"

namespace pelorin {
namespace lak3_stage_test {

using test::LakeFile;
using test::LakeModel;

constexpr int CBC_UNIT = 40;

// A steady lake bounded to 100..101 over an aquifer head of 102 is put back
// to the mid-bound after each Newton update out of bounds (a negative
// closure, which the reader refuses and the test sets after the define
// step, keeps it iterating) and stops at the tenth violation, a failed step; an
// aquifer cell under the lake made inactive is reported by the formulation,
// which goes on, and stops the budget before its compact record is begun.
TEST(LakeStageSolution, BoundViolationsAndNoAquiferUnderTheLake) {
    {
        LakeFile f;
        f.item2 = "       1.0       100   0.00001";
        f.stages = "     105.0     100.0     101.0";
        f.leakances = "INTERNAL 1.0 (FREE) -1\n0 0 0\n0 0.1 0\n0 0 0\nCONSTANT 0.0";
        LakeModel m(f.text());
        m.define();
        m.p.SSCNCR = -1.0f;
        m.period(1, 1);
        const int status = LakeModel::status_of([&] { m.lake_step(1, [](int) { return 102.0; }); });
        EXPECT_EQ(status, 2);
        const auto lst = m.listing();
        int violations = 0;
        for (const std::string& l : lst) violations += l == " ERROR -- COMPUTED STAGE EXCEEDS SPECIFIED MAXIMUM OR MINIMUM     102.00";
        EXPECT_EQ(violations, 10);
        ASSERT_GE(lst.size(), 2u);
        EXPECT_EQ(lst[lst.size() - 2], " LAKE  1   STAGE REPEATEDLY EXCEEDS ITS BOUNDS--STOPPING EXECUTION");
        EXPECT_EQ(lst.back(), "           ****LAKE   1 HAS NO STEADY-STATE STAGE WITHIN ITS BOUNDS: FAILED TO CONVERGE IN "
                              "TIME STEP        1 OF STRESS PERIOD       1****");
    }
    {
        LakeModel m;
        m.define();
        m.s.ISS = 0;
        m.period(1, 0);
        m.ibound(2, 2, 2) = 0;
        const std::string message = " ERROR - NO AQUIFER UNDER LAKE CELL     3    2    2    2";
        m.p.LAK3_CBC_UNIT = CBC_UNIT;
        ASSERT_TRUE(fio::open(CBC_UNIT, "lake.cbc", fio::Form::Stream, fio::Status::Replace));
        m.s.ICBCFL = 2;
        const int status = LakeModel::status_of([&] { m.lake_step(1, [](int) { return 102.0; }); });
        EXPECT_EQ(status, 1);
        fio::close(CBC_UNIT);
        const auto lst = m.listing();
        int reports = 0;
        for (const std::string& l : lst) reports += l == message;
        EXPECT_GE(reports, 3) << test::joined(lst);   // every pass of both iterations, then the budget
        EXPECT_EQ(lst.back(), message);
        EXPECT_TRUE(test::read_bytes("lake.cbc").empty());
    }
}

// Dry lakes (the lake standing at its bottom 100, no internal iteration,
// so the budget sees the lake dry; a steady period keeps the dry stage):
// inflow through a lateral interface from cells of head 112 (above their
// top 110: saturated thickness 10, C' = 10 / (1 / 20 + 1 / 10) = 66.67, 800
// from each of four) raises the lake by 3200 over its lowest area 10000; a
// transient step with evaporation above the inflow ends dry at the bottom.
TEST(LakeStageSolution, DryLakeRoutesItsInflow) {
    {
        LakeFile f;
        f.item2 = "       1.0        -1       0.0";
        f.stages = "     100.0      90.0     120.0";
        f.leakances = "CONSTANT 0.1\nCONSTANT 0.0";
        LakeModel m(f.text());
        m.define();
        m.period(1, 1);
        m.lake_step(1, [](int k) { return k == 1 ? 112.0 : 90.0; });
        EXPECT_NEAR(m.lake(m.p.LAK3_GW_INFLOW), 3200.0, 1e-2);
        EXPECT_NEAR(m.lake(m.s.stream_lake.LAKE_STAGE), 100.32, 1e-4);
        const auto lst = m.listing();
        EXPECT_NE(test::find_block(lst, {" ITERATION    1  LAKE    1  NEW STAGE 1.00000000E+02  DID NOT CONVERGE-- "
                                         "PREVIOUS INTERNAL ITERATION STAGE   1.00000000E+02"}),
                  -1)
            << test::joined(lst);
        // In its steady period the lake takes in 3200 and gives off nothing:
        // its balance (without the volume change in a steady period) misses
        // by 3200 x 100 / (3200 / 2), the difference over the mean of in
        // and out, which the budget says.
        EXPECT_EQ(std::count(lst.begin(), lst.end(),
                             " WARNING: BUDGET OF LAKE 1 IN TIME STEP 1, STRESS PERIOD 1 MISSES BY 200.00 PERCENT"),
                  1)
            << test::joined(lst);
    }
    {
        LakeFile f;
        f.stages = "     100.0";
        f.rates = "     0.001     0.004       0.0       0.0";
        LakeModel m(f.text());
        m.define();
        m.s.ISS = 0;
        m.period(1, 0);
        for (int n = 1; n <= 2; ++n) m.lake_step(n, [](int) { return 90.0; });
        EXPECT_FLOAT_EQ(m.lake(m.s.stream_lake.LAKE_STAGE), 100.0f);
        EXPECT_FLOAT_EQ(m.lake(m.s.stream_lake.LAK3_VOLUME), 0.0f);
        // All of the precipitation evaporates.
        EXPECT_NEAR(m.lake(m.p.LAK3_SUM_EVAP), 10.0, 1e-4);
        EXPECT_NEAR(m.lake(m.p.LAK3_SUM_PRECIP), 10.0, 1e-4);
        EXPECT_NE(test::find_block(m.listing(), {" ..........LAKE  1 IS DRY.........."}), -1);
    }
}

// A grid of one layer of 4 x 3 cells: the lake cell (2, 2) reaches through
// the only layer, so the stage tables hold no area and the lake's plan area
// stands in. Wet, precipitation of 0.01 raises it by 0.01 a step; dry, with
// evaporation above its precipitation, it stays at its bottom; every stage
// and volume stays finite.
TEST(LakeStageSolution, GridOfOneLayerWetAndDry) {
    for (const bool wet : {true, false}) {
        LakeFile f;
        f.stages = wet ? "     105.0" : "     100.0";
        f.lake_ids = "INTERNAL 1 (FREE) -1\n0 0 0 0\n0 1 0 0\n0 0 0 0";
        f.leakances = "CONSTANT 0.0";
        f.rates = wet ? "      0.01       0.0       0.0       0.0" : "     0.001     0.004       0.0       0.0";
        LakeModel m(f.text(), [](const std::filesystem::path& dir) {
            test::write_text(dir / "lake.bas",
                             "ONE LAYER\nLAKE GRID\n         1         3         4         1         4\n\n         1         0\n"
                             "INTERNAL 1 (FREE) -1\n1 1 1 1\n1 0 1 1\n1 1 1 1\n    -999.0       0.0\nCONSTANT      105.0\n"
                             "       1.0         1       1.0                   0\n");
            test::write_text(dir / "lake.bcf", "         0         0\n 3\nCONSTANT 1.0\nCONSTANT 100.0\nCONSTANT 100.0\n"
                                               "CONSTANT 1.0E-5\nCONSTANT 10.0\nCONSTANT 100.0\nCONSTANT 1.0E-5\nCONSTANT 110.0\n");
        });
        m.define();
        m.s.ISS = 0;
        m.period(1, 0);
        for (int n = 1; n <= 3; ++n) {
            m.lake_step(n, [](int) { return 105.0; });
            const float stage = m.lake(m.s.stream_lake.LAKE_STAGE), volume = m.lake(m.s.stream_lake.LAK3_VOLUME);
            ASSERT_TRUE(std::isfinite(stage) && std::isfinite(volume)) << wet << " step " << n;
            EXPECT_NEAR(stage, wet ? 105.0 + 0.01 * n : 100.0, 1e-4) << wet << " step " << n;
            EXPECT_NEAR(volume, (stage - 100.0) * 10000.0, 1e-6 * 50000.0) << wet << " step " << n;
        }
        EXPECT_EQ(test::find_block(m.listing(), {" ..........LAKE  1 IS DRY.........."}) != -1, !wet);
    }
}

// The compact list (type 5, no auxiliary value): the header, the list count
// and one entry of cell number and value per interface in list order; the
// lateral interfaces carry 0 (leakance 0 there) and the vertical one,
// entry 3 at cell (2, 2, 2) = node 14, C (S - h) = 1000 x 3 in a steady
// step held at 105 over the head 102.
TEST(LakeStageSolution, CompactListOfTheSeepage) {
    LakeFile f;
    f.stages = "     105.0     100.0     120.0";
    f.item2 = "       1.0         0       0.0";
    f.leakances = "INTERNAL 1.0 (FREE) -1\n0 0 0\n0 0.1 0\n0 0 0\nCONSTANT 0.0";
    f.rates = "       0.0       0.0    3000.0       0.0";
    LakeModel m(f.text());
    m.define();
    m.period(1, 1);
    m.p.LAK3_CBC_UNIT = CBC_UNIT;
    ASSERT_TRUE(fio::open(CBC_UNIT, "lake.cbc", fio::Form::Stream, fio::Status::Replace));
    m.s.ICBCFL = 2;
    m.lake_step(1, [](int) { return 102.0; });
    fio::close(CBC_UNIT);
    const auto bytes = test::read_bytes("lake.cbc");
    const int count = m.p.LAK3_INTERFACE_COUNT;
    ASSERT_EQ(bytes.size(), static_cast<std::size_t>(36 + 16 + 4 + 4 + 8 * count));
    auto int_at = [&](std::size_t at) {
        std::int32_t v;
        std::memcpy(&v, bytes.data() + at, 4);
        return v;
    };
    auto real_at = [&](std::size_t at) {
        float v;
        std::memcpy(&v, bytes.data() + at, 4);
        return v;
    };
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data() + 8), 16), "   LAKE  SEEPAGE");
    EXPECT_EQ(int_at(32), -2);    // layer count, negated
    EXPECT_EQ(int_at(36), 5);     // list type
    EXPECT_EQ(int_at(52), 1);     // columns of a list entry: the value alone
    EXPECT_EQ(int_at(56), count);
    for (int e = 1; e <= count; ++e) {
        const std::size_t at = 60 + 8 * static_cast<std::size_t>(e - 1);
        const std::vector<int> entry = m.entry(e);
        EXPECT_EQ(int_at(at), m.s.node(entry[0], entry[1], entry[2])) << e;
        EXPECT_FLOAT_EQ(real_at(at + 4), e == 3 ? 3000.0f : 0.0f) << e;
    }
    EXPECT_EQ(m.entry(3), (std::vector<int>{2, 2, 2, 1, 6}));
}

}  // namespace lak3_stage_test
}  // namespace pelorin

namespace pelorin {
namespace lak3_stage_test {

// A steady lake held at 105 over the head 102 (C = 1000: 3000 to the
// aquifer) by precipitation 0.01 on its 10000 and a runoff given as -29
// times its precipitation (29 x 0.01 x 10000 = 2900).
LakeModel held_lake(const std::string& item1 = "         1         0") {
    LakeFile f;
    f.item1 = item1;
    f.stages = "     105.0     100.0     120.0";
    f.leakances = "INTERNAL 1.0 (FREE) -1\n0 0 0\n0 0.1 0\n0 0 0\nCONSTANT 0.0";
    f.rates = "      0.01       0.0     -29.0       0.0";
    return LakeModel(f.text());
}

// The step's lake tables (the runoff computed from the negative input),
// the per-interface listing lines instead of a record, the full-array
// record, and the stage written into the lake cell's head.
TEST(LakeStageSolution, TablesListingLinesAndFullRecord) {
    {
        LakeModel m = held_lake("         1        -1");
        m.define();
        m.period(1, 1);
        m.s.ICBCFL = 2;
        m.s.PERTIM = m.s.TOTIM = 1.0;
        m.lake_step(1, [](int) { return 102.0; });
        const auto lst = m.listing();
        EXPECT_TRUE(test::has_blocks_in_order(
            lst, {{"", "", "", "    LAKE  SEEPAGE   PERIOD  1   STEP  1   NODE   1   LAYER  1   ROW   2   COL   1   RATE   0.000000"},
                  {"    LAKE  SEEPAGE   PERIOD  1   STEP  1   NODE   3   LAYER  2   ROW   2   COL   2   RATE   3000.000"},
                  {"     0  LAKE CELLS ARE DRY.", "",
                   " PERIOD     1     TIME STEP     1     TIME STEP LENGTH  1.0000E+00",
                   " PERIOD TIME  1.0000E+00     TOTAL SIMULATION TIME  1.0000E+00", "", "",
                   "                 HYDROLOGIC BUDGET SUMMARIES FOR SIMULATED LAKES",
                   "     (ALL FLUID FLUXES ARE VOLUMES ADDED TO THE LAKE DURING PRESENT TIME STEP)",
                   "     -------------------------------------------------------------------------",
                   " LAKE     STAGE     PRECIP       EVAP       RUNOFF",
                   "   1   105.0000  1.0000E+02  0.0000E+00  2.9000E+03", "",
                   "            GROUND WATER            SURFACE WATER",
                   " LAKE    INFLOW     OUTFLOW      INFLOW     OUTFLOW",
                   "   1  0.0000E+00  3.0000E+03  0.0000E+00  0.0000E+00", "",
                   "         WATER    CONNECTED LAKE   UPDATED     TIME-STEP          STAGE CHANGE",
                   " LAKE     USE         INFLUX        VOLUME    SURFACE AREA   TIME STEP  CUMULATIVE",
                   "   1   0.0000E+00   0.0000E+00   5.0000E+04    1.0000E+04   0.0000E+00  0.0000E+00",
                   " " + std::string(80, '-'), "", "", "",
                   "            CUMULATIVE HYDROLOGIC BUDGET SUMMARIES FOR SIMULATED LAKES",
                   "     (ALL FLUID FLUXES ARE SUMS OF VOLUMES ADDED TO THE LAKE SINCE INITIAL TIME)",
                   "     ---------------------------------------------------------------------------",
                   " LAKE       PRECIP       EVAP       RUNOFF", "   1     1.0000E+02  0.0000E+00  2.9000E+03"}}))
            << test::joined(lst);
        EXPECT_DOUBLE_EQ(m.s.HNEW().get(static_cast<std::size_t>(m.s.node(1, 2, 2))), 105.0);
    }
    {
        LakeModel m = held_lake();
        m.define();
        m.period(1, 1);
        m.p.LAK3_CBC_UNIT = CBC_UNIT;
        ASSERT_TRUE(fio::open(CBC_UNIT, "lake.cbc", fio::Form::Stream, fio::Status::Replace));
        m.s.ICBCFL = 1;
        m.p.LAK3_PRINT_FLAG = 1;   // no tables
        m.lake_step(1, [](int) { return 102.0; });
        fio::close(CBC_UNIT);
        const auto bytes = test::read_bytes("lake.cbc");
        // Header (step, period, the two times, label, grid), then the 18 cells.
        ASSERT_EQ(bytes.size(), 44u + 4u * 18u);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data() + 16), 16), "   LAKE  SEEPAGE");
        for (int n = 1; n <= 18; ++n) {
            float v;
            std::memcpy(&v, bytes.data() + 44 + 4 * (n - 1), 4);
            EXPECT_FLOAT_EQ(v, n == 14 ? 3000.0f : 0.0f) << n;
        }
        EXPECT_EQ(test::find_block(m.listing(), {" LAKE     STAGE     PRECIP       EVAP       RUNOFF"}), -1);
    }
}

// No interfaces in the period: the budget table still receives the lake's
// entry with zero rates, and a compact record is a header of length 0.
TEST(LakeStageSolution, NoInterfacesStillMakeTheBudgetEntry) {
    LakeModel m = held_lake();
    m.define();
    m.period(1, 1);
    m.p.LAK3_INTERFACE_COUNT = 0;
    m.p.LAK3_CBC_UNIT = CBC_UNIT;
    ASSERT_TRUE(fio::open(CBC_UNIT, "lake.cbc", fio::Form::Stream, fio::Status::Replace));
    m.s.ICBCFL = 2;
    m.lake_step(1, [](int) { return 102.0; });
    fio::close(CBC_UNIT);
    ASSERT_EQ(m.s.BUDGET_TERM_COUNT, 2);
    const BudgetEntry& e = m.s.BUDGET_TABLE[0];
    EXPECT_EQ(e.label, "   LAKE  SEEPAGE");
    EXPECT_EQ(e.rate_in, 0.0f);
    EXPECT_EQ(e.rate_out, 0.0f);
    const auto bytes = test::read_bytes("lake.cbc");
    ASSERT_EQ(bytes.size(), 60u);
    std::int32_t count;
    std::memcpy(&count, bytes.data() + 56, 4);
    EXPECT_EQ(count, 0);
}

// The verdict of a flow iteration: a lake stage still moving when the
// internal iterations end leaves the iteration open; a stage that closed,
// or no internal iteration at all, leaves it as it was. The lake at 105
// over the head 102 (C = 1000, A = 10000): the first transient Newton
// update moves it by 3000 / 11000, and the first steady pass of the older
// form moves it to 102, both more than the closure 0.0001; the next one
// closes it.
TEST(LakeStageSolution, AStageStillMovingKeepsTheFlowIterationOpen) {
    struct Case {
        const char* what;
        int form, iss;
        const char* item2;
        bool open;
    };
    const Case cases[] = {
        {"one internal iteration", 2006, 0, "       1.0         1    0.0001", true},
        {"internal iterations enough", 2006, 0, "       1.0       100    0.0001", false},
        {"no internal iteration", 2006, 0, "       1.0        -1    0.0001", false},
        {"older form, one steady pass", 1999, 1, "       1.0         1    0.0001", true},
        {"older form, steady passes enough", 1999, 1, "       1.0        50    0.0001", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LakeFile f;
        f.item2 = c.item2;
        f.stages = c.iss == 1 ? "     105.0     100.0     110.0" : "     105.0";
        f.leakances = "INTERNAL 1.0 (FREE) -1\n0 0 0\n0 0.1 0\n0 0 0\nCONSTANT 0.0";
        LakeModel m(f.text());
        m.define(c.form);
        m.s.ISS = c.iss;
        m.period(1, c.iss);
        m.s.KPER = m.s.KSTP = m.s.KITER = 1;
        m.s.DELT = 1.0;
        for (int n = 1; n <= m.s.NLAY * m.s.NCOL * m.s.NROW; ++n) m.s.HNEW().set(static_cast<std::size_t>(n), 102.0);
        LAK3_ADVANCE(m.s, m.p);
        m.s.INNER_ITERATION_UNCONVERGED = 0;
        if (c.form == 2006) LAK3_FORMULATE(m.s, m.p);
        else LAK3_99_FORMULATE(m.s, m.p, m.run.pk.sfr1);
        EXPECT_EQ(m.s.INNER_ITERATION_UNCONVERGED, c.open ? 1 : 0);
    }
}

}  // namespace lak3_stage_test
}  // namespace pelorin

// Unsaturated flow beneath streams, routine by routine: the band table of
// an eight-point section, one cell's step and its waves, the wave-count
// limits, the split of the seepage over the cells, and the zone's table.
// One reach (NR 1) of one cell; θs 0.35, θr 0.10, ε 3.5, Ks 1 unless said.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "streams/sfr2/unsaturated_flow.hpp"
#include "support/test_support.hpp"
#include "utilities/fortran_io.hpp"

namespace pelorin::test {
namespace test_sfr2_unsaturated_test {

// The wave and cell arrays of one reach, held by the test.
struct Zone {
    explicit Zone(int trailing, int sets, int cells = 1) {
        const int slots = trailing * sets * cells;
        for (auto* v : {&depth, &content, &flux, &speed, &wdepth, &wcontent, &wflux, &wspeed})
            v->assign(static_cast<std::size_t>(slots), 0.0);
        for (auto* v : {&lead, &trail, &wlead, &wtrail}) v->assign(static_cast<std::size_t>(slots), 0);
        for (auto* v : {&flow_width, &cell_width, &infiltration, &old_rate, &rate, &storage, &change})
            v->assign(static_cast<std::size_t>(cells), 0.0);
        count.assign(static_cast<std::size_t>(cells), 1);
        r.cells = cells;
        r.slots = slots;
        r.trailing = trailing;
        r.sets = sets;
        r.soil = {0.35 - 0.25, 0.35, 3.5, 1.0f};
        auto dv = [](std::vector<double>& v) { return View<double>(v.data(), v.size()); };
        auto iv = [](std::vector<std::int32_t>& v) { return View<std::int32_t>(v.data(), v.size()); };
        r.stored = {dv(depth), dv(content), dv(flux), dv(speed), iv(lead), iv(trail), 1, 1};
        r.working = {dv(wdepth), dv(wcontent), dv(wflux), dv(wspeed), iv(wlead), iv(wtrail), 1, 1};
        r.wave_count = iv(count);
        r.flow_width = dv(flow_width);
        r.cell_width = dv(cell_width);
        r.infiltration = dv(infiltration);
        r.old_rate = dv(old_rate);
        r.rate_to_wt = dv(rate);
        r.storage = dv(storage);
        r.storage_change = dv(change);
    }
    // Wave k of cell 1.
    void set(int k, double d, double theta, double q, double u, int lead_mark = 0, int trail_count = 0) {
        const auto i = static_cast<std::size_t>(k - 1);
        depth[i] = d, content[i] = theta, flux[i] = q, speed[i] = u, lead[i] = lead_mark, trail[i] = trail_count;
    }
    // One step of cell 1 over dt with thickness D0 -> D and rate qin.
    UzStep step(int n, double qin, double d0, double d, float dt = 1.0f) {
        UzStep c;
        c.dt = dt;
        c.n = n;
        c.first = 1;
        c.qin = qin;
        c.D0 = d0;
        c.D = d;
        uz_cell_step(r, r.stored, c, meet, mark);
        return c;
    }
    std::vector<double> depth, content, flux, speed, wdepth, wcontent, wflux, wspeed;
    std::vector<std::int32_t> lead, trail, wlead, wtrail, count;
    std::vector<double> flow_width, cell_width, infiltration, old_rate, rate, storage, change;
    std::vector<double> meet;
    std::vector<std::int32_t> mark;
    UzReach r;
};

constexpr double TR = 0.35 - 0.25;   // θr as the reach holds it
double k_of(double theta) { return std::pow((theta - 0.10) / 0.25, 3.5); }
double c_of(double theta) { return 3.5 / 0.25 * std::pow((theta - 0.10) / 0.25, 2.5); }

TEST(Sfr2Unsaturated, BandTableOfAnEightPointSection) {
    struct Case {
        const char* name;
        std::vector<float> x, z;
        int cells;
        std::vector<float> depth, width;
    };
    const float r125 = std::sqrt(1.25f), r2 = std::sqrt(2.0f);
    const std::vector<Case> cases = {
        {"v-shaped, two bands", {0, 1, 2, 3, 4, 5, 6, 7}, {2, 1.5f, 1, 0.5f, 0, 0.5f, 1, 2}, 2, {1, 2},
         {4 * r125, 2 * r125 + r2}},
        // A flat bottom between x 3 and 4 counts in the first band; a side
        // that crosses a band's edge counts up to the edge.
        {"flat bottom, four bands", {0, 1, 2, 3, 4, 5, 6, 7}, {2, 2, 1, 0, 0, 1, 2, 2}, 4, {0.5f, 1, 1.5f, 2},
         {1 + r2, r2, r2, r2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<float> section = c.x;
        section.insert(section.end(), c.z.begin(), c.z.end());
        const BandTable t = SFR2_XSEC_WETTED_PERIMETER_TABLE(section.data(), 3, c.cells);
        ASSERT_EQ(t.depth.size(), c.depth.size());
        for (std::size_t k = 0; k < c.depth.size(); ++k) {
            EXPECT_FLOAT_EQ(t.depth[k], c.depth[k]);
            EXPECT_NEAR(t.width[k], c.width[k], 1e-5);
        }
    }
    // Two coinciding points add nothing, say so on the console, and the
    // table is still made.
    const std::vector<float> section = {0, 1, 1, 2, 3, 4, 5, 6, 2, 1, 1, 0, 0, 1, 2, 2};
    testing::internal::CaptureStdout();
    const BandTable t = SFR2_XSEC_WETTED_PERIMETER_TABLE(section.data(), 7, 1);
    fio::flush_all();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("two crossection points are identical, check input. Segment number      7"),
              std::string::npos)
        << out;
    EXPECT_NEAR(t.width[0], 4 * std::sqrt(2.0f) + 1, 1e-5);
}

TEST(Sfr2Unsaturated, OneCellStep) {
    // One wave carrying the rate already: no wave, V = Δt q1.
    {
        Zone z(3, 5);
        z.set(1, 10.0, 0.35, 1.0, 0.0);
        const UzStep c = z.step(1, 1.0 + 1e-10, 10.0, 10.0, 2.0f);
        EXPECT_EQ(c.n, 1);
        EXPECT_DOUBLE_EQ(c.V, 2.0);
    }
    // A rise of the rate: a surface wave at θ(qin) moving at the front
    // speed against the old surface wave, Δt u of the way down.
    {
        Zone z(3, 5);
        z.set(1, 10.0, TR, 0.0, 0.0);
        const UzStep c = z.step(1, 1.0, 10.0, 10.0);
        EXPECT_EQ(c.n, 2);
        EXPECT_NEAR(z.content[1], 0.35, 1e-12);
        EXPECT_NEAR(z.speed[1], 1.0 / 0.25, 1e-9);
        EXPECT_NEAR(z.depth[1], 4.0, 1e-9);
        EXPECT_EQ(c.V, 0.0);
    }
    // A rise whose content equals the surface wave's within 1e-12 gives
    // the slot back (the rate moved by more than tol, the content not: a
    // very conductive soil).
    {
        Zone z(3, 5);
        z.r.soil.vertical_k = 1.0e6f;
        const double q = 5.0e5, theta = TR + 0.25 * std::pow(0.5, 1.0 / 3.5);
        z.set(1, 10.0, theta, q, 0.0);
        const UzStep c = z.step(1, q + 2e-9, 10.0, 10.0);
        EXPECT_EQ(c.n, 1);
        EXPECT_DOUBLE_EQ(c.V, q);
    }
    // A fall of the rate to 0: a set of three trailing waves from the old
    // surface content, the lead at its characteristic speed, the last
    // never below θr + 1e-6; the lead's count slot holds T - 1.
    {
        Zone z(3, 5);
        z.set(1, 100.0, 0.35, 1.0, 0.0);
        const UzStep c = z.step(1, -0.5, 100.0, 100.0);
        ASSERT_EQ(c.n, 4);
        const double lead = 0.35 - 1e-8;
        EXPECT_NEAR(z.content[1], lead, 1e-15);
        EXPECT_NEAR(z.content[2], lead - 2 * (0.35 - TR) / 5, 1e-12);
        EXPECT_NEAR(z.content[3], TR + 1e-6, 1e-15);
        EXPECT_EQ(z.lead[1], 1);
        EXPECT_EQ(z.trail[2], 2);
        EXPECT_NEAR(z.depth[1], c_of(lead), 1e-6 * c_of(lead));
        // Each follower moves at the front speed of its step from the
        // content above it: the set lets go of what the bottom sends on.
        const double c2 = z.content[2], c3 = z.content[3];
        EXPECT_NEAR(z.depth[2], (k_of(lead) - k_of(c2)) / (lead - c2), 1e-6);
        EXPECT_NEAR(z.depth[3], (k_of(c2) - k_of(c3)) / (c2 - c3), 1e-6);
        EXPECT_NEAR(c.V, 1.0, 1e-12);   // the bottom still drains at Ks
        const double held = (0.35 - TR) * (100.0 - z.depth[1]) + (lead - TR) * (z.depth[1] - z.depth[2]) +
                            (c2 - TR) * (z.depth[2] - z.depth[3]) + (c3 - TR) * z.depth[3];
        EXPECT_NEAR(held, (0.35 - TR) * 100.0 - c.V, 1e-6);
    }
    // A small fall (content drop at most 1e-9): one trailing wave.
    {
        Zone z(3, 5);
        z.set(1, 100.0, 0.35, 1.0, 0.0);
        const UzStep c = z.step(1, 1.0 - 2e-9, 100.0, 100.0);
        EXPECT_EQ(c.n, 2);
        EXPECT_EQ(z.lead[1], 1);
        EXPECT_EQ(z.content[1], 0.35);
    }
    // A falling water table under a dry bottom only deepens wave 1; under
    // a wet one it inserts a bottom wave at θr and the old bottom descends
    // as a front at q/(θ - θr).
    {
        Zone z(3, 5);
        z.set(1, 10.0, TR, 0.0, 0.0);
        EXPECT_EQ(z.step(1, 0.0, 10.0, 12.0).n, 1);
        EXPECT_EQ(z.depth[0], 12.0);
    }
    {
        Zone z(3, 5);
        z.set(1, 10.0, 0.35, 1.0, 0.0);
        const UzStep c = z.step(1, 1.0, 10.0, 20.0);
        ASSERT_EQ(c.n, 2);
        EXPECT_EQ(z.content[0], TR);
        EXPECT_EQ(z.depth[0], 20.0);
        EXPECT_NEAR(z.speed[1], 4.0, 1e-12);
        EXPECT_NEAR(z.depth[1], 14.0, 1e-9);
        EXPECT_EQ(c.V, 0.0);
    }
    // A water table rising above the only front releases the water between
    // the new table and the old thickness; the waves stay in place.
    {
        Zone z(3, 5);
        z.set(1, 10.0, TR, 0.0, 0.0);
        z.set(2, 6.0, 0.35, 1.0, 4.0);
        const UzStep c = z.step(2, 1.0, 10.0, 5.0, 0.1f);
        EXPECT_EQ(c.n, 2);
        // The front moves to 6.4; below 5 it held θs - θr over 6.4 - 5.
        EXPECT_NEAR(c.V, (6.0 + 0.1f * 4.0 - 5.0) * 0.25, 1e-6);
        EXPECT_EQ(z.depth[0], 10.0);
    }
}

TEST(Sfr2Unsaturated, RoutingEvents) {
    // A front reaching the water table within the step: V = N q_old + the
    // rest of the step at the new bottom flux; one wave is left.
    {
        Zone z(3, 5);
        z.set(1, 10.0, TR, 0.0, 0.0);
        z.set(2, 8.0, 0.35, 1.0, 4.0);
        const UzStep c = z.step(2, 1.0, 10.0, 10.0);
        EXPECT_EQ(c.n, 1);
        EXPECT_NEAR(c.V, 0.5 * 0.0 + 0.5 * 1.0, 1e-12);
        EXPECT_EQ(z.content[0], 0.35);
        EXPECT_EQ(z.speed[0], 0.0);
    }
    // Two fronts of equal speed never meet; both advance the whole step.
    {
        Zone z(3, 5);
        z.set(1, 100.0, TR, 0.0, 0.0);
        z.set(2, 5.0, 0.2, k_of(0.2), 2.0);
        z.set(3, 1.0, 0.3, k_of(0.3), 2.0);
        const UzStep c = z.step(3, k_of(0.3), 100.0, 100.0);
        EXPECT_EQ(c.n, 3);
        EXPECT_NEAR(z.depth[1], 7.0, 1e-12);
        EXPECT_NEAR(z.depth[2], 3.0, 1e-12);
    }
    // A faster upper front overtakes the one below within the step: they
    // merge, and the merged front moves on at the speed between the upper
    // content and the bottom.
    {
        Zone z(3, 5);
        z.set(1, 100.0, TR, 0.0, 0.0);
        const double q2 = k_of(0.2), q3 = k_of(0.3);
        const double u2 = q2 / (0.2 - TR), u3 = (q3 - q2) / (0.3 - 0.2);
        z.set(2, 2.0, 0.2, q2, u2);
        z.set(3, 1.0, 0.3, q3, u3);
        const double meet = (2.0 - 1.0) / (u3 - u2);
        ASSERT_LT(meet, 1.0);
        const UzStep c = z.step(3, q3, 100.0, 100.0);
        EXPECT_EQ(c.n, 2);
        const double merged = q3 / (0.3 - TR);
        EXPECT_NEAR(z.content[1], 0.3, 1e-12);
        EXPECT_NEAR(z.speed[1], merged, 1e-9);
        EXPECT_NEAR(z.depth[1], 2.0 + u2 * meet + merged * (1.0 - meet), 1e-9);
    }
}

TEST(Sfr2Unsaturated, WaveLimitsStopBeforeWriting) {
    struct Case {
        const char* name;
        int n;
        double qin, d;
        std::string text;
    };
    // T 2, W 2: a cell of four slots, and the four slots after it must stay.
    const std::vector<Case> cases = {
        {"falling water table, full cell", 4, 1.0, 20.0,
         "TOO MANY WAVES IN STREAM CELL           1           5   PROGRAM TERMINATED IN UZFLOW-1"},
        {"rate change, full cell", 4, 2.0, 10.0,
         "TOO MANY WAVES IN STREAM CELL           1           5   PROGRAM TERMINATED IN UZFLOW-2"},
        {"trailing set past the capacity", 3, 0.0, 10.0,
         "TOO MANY WAVES IN UNSAT CELL           1           4   PROGRAM TERMINATED IN TRAILWAVE SFR2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Zone z(2, 2, 2);
        for (int k = 1; k <= 4; ++k) z.set(k, 10.0 - k, 0.35 - 0.01 * k, k_of(0.35 - 0.01 * k), 1.0);
        for (int k = 5; k <= 8; ++k) z.set(k, -7.0, -7.0, -7.0, -7.0, 7, 7);
        const StopOutcome o = run_until_stop([&] { z.step(c.n, c.qin, 10.0, c.d); });
        EXPECT_TRUE(o.stopped);
        EXPECT_EQ(o.status, 1);
        EXPECT_NE(o.console.find(c.text), std::string::npos) << o.console;
        for (std::size_t k = 4; k < 8; ++k) {
            EXPECT_EQ(z.depth[k], -7.0);
            EXPECT_EQ(z.content[k], -7.0);
            EXPECT_EQ(z.trail[k], 7);
        }
    }
}

TEST(Sfr2Unsaturated, InfiltrationSplit) {
    // ICALC 1: the capacity Kb (d/b + 1) below Ks, Ks otherwise, and never
    // above Ks (the leakage into the zone is capped there too); the rate
    // is the available flow per area when that is smaller.
    struct Case {
        const char* name;
        float kb;
        double qa, rate;
    };
    const std::vector<Case> cases = {
        {"conductive bed", 10.0f, 1000.0, 1.0},
        {"tight bed", 0.1f, 1000.0, 0.1 * (2.0 / 1.0 + 1.0)},
        {"tight bed above Ks", 0.5f, 1000.0, 1.0},
        {"little water", 10.0f, 100.0, 100.0 / 500.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Zone z(3, 5);
        z.flow_width[0] = 5.0;
        z.set(1, 10.0, TR, 0.0, 0.0);
        EXPECT_EQ(SFR2_UZ_INFILTRATION_SPLIT(z.r, 400.0, c.qa, 1, c.kb, 2.0, 1.0, 100.0f, -0.15f, 1), 1);
        EXPECT_NEAR(z.infiltration[0], c.rate, 1e-6);
        EXPECT_EQ(z.cell_width[0], 5.0);
    }
    // ICALC 2 fills the cells in order with the capacity Ks (a conductive
    // bed) times each cell's area; no seepage clears every cell's rate.
    Zone z(3, 5, 3);
    z.flow_width = {2.0, 3.0, 4.0};
    z.set(1, 10.0, 0.3, k_of(0.3), 0.0);
    EXPECT_EQ(SFR2_UZ_INFILTRATION_SPLIT(z.r, 400.0, 1e4, 2, 10.0f, 1.0, 1.0, 100.0f, -0.15f, 1), 2);
    EXPECT_DOUBLE_EQ(z.infiltration[0], 1.0);
    EXPECT_NEAR(z.infiltration[1], 200.0 / 300.0, 1e-9);
    EXPECT_EQ(z.infiltration[2], 0.0);
    EXPECT_EQ(z.cell_width[1], 3.0);
    z.infiltration = {1.0, 1.0, 1.0};
    SFR2_UZ_INFILTRATION_SPLIT(z.r, 0.0, 1e4, 2, 10.0f, 1.0, 1.0, 100.0f, -0.15f, 2);
    EXPECT_EQ(z.infiltration, (std::vector<double>{0.0, 0.0, 0.0}));
}

TEST(Sfr2Unsaturated, BudgetTableText) {
    const std::string path = ::testing::TempDir() + "uz_table.txt";
    fio::reset_for_tests();
    ASSERT_TRUE(fio::open(77, path, fio::Form::Formatted, fio::Status::Replace));
    const float budget[6] = {1500.0f, 1250.0f, 250.0f, 500.0f, -0.05f, 250.0f};
    SFR2_UZ_BUDGET_TABLE_PRINT(3, 1, budget, 77);
    const float zero[6] = {0, 0, 0, 0, 0, 0};
    SFR2_UZ_BUDGET_TABLE_PRINT(1, 2, zero, 77);
    fio::close(77);
    const std::vector<std::string> lines = read_lines(path);
    auto f18 = [](const std::string& v) { return std::string(18 - v.size(), ' ') + v; };
    auto percent_line = [](const std::string& a, const std::string& b) {
        return "  PERCENT DISCREPANCY = " + std::string(15 - a.size(), ' ') + a + "      PERCENT DISCREPANCY =  " +
               std::string(15 - b.size(), ' ') + b;
    };
    const std::vector<std::string> expected = {
        "1",
        "  VOLUMETRIC BUDGET FOR UNSATURATED ZONE BENEATH STREAMS AT END OF TIME STEP   3 STRESS PERIOD   1",
        "  " + std::string(96, '-'),
        " ",
        "    CUMULATIVE VOLUMES             L**3    RATES FOR THIS TIME STEP         L**3/T",
        "    ------------------                     ------------------------",
        "",
        std::string(11, ' '),
        "          STREAM LOSS =" + f18("1500.0000") + "            STREAM LOSS =" + f18("500.0000"),
        "    CHANGE IN STORAGE =" + f18("1250.0000") + "      CHANGE IN STORAGE =" + f18("-5.0000E-02"),
        "       RECHARGE TO GW =" + f18("250.0000") + "         RECHARGE TO GW =" + f18("250.0000"),
        " ",
        "             TOTAL IN =" + f18("1500.0000") + "               TOTAL IN =" + f18("500.0500"),
        " ",
        "            TOTAL OUT =" + f18("1500.0000") + "              TOTAL OUT =" + f18("250.0000"),
        " ",
        "             IN - OUT =" + f18("0.0000") + "               IN - OUT =" + f18("250.0500"),
        " ",
        percent_line("0.00", "16.67"),
        "",
        "",
        "",
    };
    ASSERT_GE(lines.size(), expected.size());
    for (std::size_t k = 0; k < expected.size(); ++k) EXPECT_EQ(lines[k], expected[k]) << "line " << k + 1;
    // Nothing in or out: the discrepancy is 0, not a division by 0.
    ASSERT_EQ(lines.size(), 2 * expected.size());
    EXPECT_EQ(lines[expected.size() + 18], percent_line("0.00", "0.00"));
}

// The rates the warning judges are the table's TOTAL IN and TOTAL OUT of
// the step: the stream loss in, the recharge out, the change in storage out
// when the zone gains and in when it gives up water. Judged on their mean,
// the table of BudgetTableText (in 500.05, out 250, printed 16.67) misses
// by 66.67 percent.
TEST(Sfr2Unsaturated, TheWarningJudgesTheTablesRatesOfTheStep) {
    struct Case {
        const char* what;
        float loss, storage, recharge;
        double in, out, percent;
    };
    const Case cases[] = {
        {"the zone stores what it does not recharge", 10.0f, 4.0f, 6.0f, 10.0, 10.0, 0.0},
        {"the zone gives up storage to the recharge", 10.0f, -2.0f, 12.0f, 12.0, 12.0, 0.0},
        {"the table of the listing", 500.0f, -0.05f, 250.0f, 500.05, 250.0, 100.0 * 250.05 / 375.025},
    };
    for (const Case& c : cases) {
        const float budget[6] = {0.0f, 0.0f, 0.0f, c.loss, c.storage, c.recharge};
        const BalanceRates rates = SFR2_UZ_BUDGET_RATES(budget);
        EXPECT_NEAR(rates.in, c.in, 1e-4) << c.what;
        EXPECT_NEAR(rates.out, c.out, 1e-4) << c.what;
        EXPECT_NEAR(budget_miss_percent(rates), c.percent, 1e-3) << c.what;
    }
}

}  // namespace test_sfr2_unsaturated_test
}  // namespace pelorin::test

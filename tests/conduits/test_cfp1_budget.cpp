// The pipe budget in-process: the pipe-system and node budgets of small
// chains whose tube flows are set by hand, the storage of partly filled
// tubes, the three listing reports, and the node and tube time series.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "basic/budget.hpp"
#include "conduits/cfp1_budget.hpp"
#include "cfp1_fixture.hpp"
#include "pipe_fixture.hpp"
#include "utilities/fortran_io.hpp"

namespace pelorin::test {
namespace test_cfp1_budget_test {

constexpr double PI = 3.141592654;

class PipeBudget : public PipeTest {
protected:
    // Three nodes, 1 and 3 fixed at 20 and 19, node 2 fed by 0.125 of
    // recharge; tube 1 carries 0.25 and tube 2 0.375 towards node 3. The
    // heads lie above the tubes (full), the exchange is off: the fixed heads
    // supply 0.25 and take 0.375.
    void set_fed_chain() {
        set_chain({20.0, 19.5, 19.0}, {PipeTube{}, PipeTube{}});
        c.FIXED_HEAD(1) = 20.0;
        c.FIXED_HEAD(3) = 19.0;
        for (int i = 1; i <= 3; ++i) {
            c.HCON_ITER(i) = c.HCON_OLD(i) = c.HCON(i);
            c.NODE_BOT(i) = 4.9;
            c.NODE_TOP(i) = 5.1;
        }
        c.TORTUOSITY(1) = c.TORTUOSITY(2) = 1.0;
        c.QDIR(2) = 0.125;
        c.TUBE_FLOW(1, 1) = 0.25;
        c.TUBE_FLOW(2, 1) = 0.375;
        s_.KSTP = s_.KPER = 1;
        s_.DELT = 10.0;
        s_.TOTIM = 10.0;
        s_.ITMUNI = 1;
    }
    // The listing from the first line that holds `marker` on.
    std::vector<std::string> listing_from(const std::string& marker) {
        const std::vector<std::string> all = trimmed_listing();
        for (std::size_t i = 0; i < all.size(); ++i)
            if (all[i].find(marker) != std::string::npos) return {all.begin() + static_cast<long>(i), all.end()};
        ADD_FAILURE() << "no line holds " << marker;
        return {};
    }
};

TEST_F(PipeBudget, FixedHeadsRechargeAndTubesBalanceInTheTwoTables) {
    set_fed_chain();
    CFP1_BUDGET_TERMS(c, s_.DELT);
    CFP1_NODE_BUDGETS(c);
    CFP1_PRINT_PIPE_BUDGET(s_, c);
    CFP1_PRINT_NODE_BUDGET(s_, c, 2);

    const std::vector<std::string> lines = listing_from("BUDGET OF THE PIPE SYSTEM");
    ASSERT_GE(lines.size(), 25u);
    const std::string in_head = std::string(12, ' ') + "IN:" + std::string(31, ' ') + "IN:";
    const std::string out_head = std::string(11, ' ') + "OUT:" + std::string(31, ' ') + "OUT:";
    const std::vector<std::string> expected = {
        "    BUDGET OF THE PIPE SYSTEM OF TIMESTEP    1 IN STRESS PERIOD    1",
        std::string(72, '-'),
        "",
        "",   // the time line, by words below
        "",
        "      CUMULATIVE VALUES (L**3)           RATES THIS TIME STEP (L**3/T)",
        "",
        in_head,
        "     CONSTANT HEAD =   2.5000000          CONSTANT HEAD =  0.25000000",
        "     PIPE RECHARGE =   1.2500000          PIPE RECHARGE =  0.12500000",
        "   MATRIX EXCHANGE =   0.0000000        MATRIX EXCHANGE =   0.0000000",
        "           STORAGE =   0.0000000                STORAGE =   0.0000000",
        std::string(47, ' ') + "TOTAL IN =  0.37500000",
        "",
        out_head,
        "     CONSTANT HEAD =   3.7500000          CONSTANT HEAD =  0.37500000",
        "   MATRIX EXCHANGE =   0.0000000        MATRIX EXCHANGE =   0.0000000",
        "           STORAGE =   0.0000000                STORAGE =   0.0000000",
        std::string(46, ' ') + "TOTAL OUT =  0.37500000",
        "",
        "          IN - OUT =   0.0000000               IN - OUT =   0.0000000",
        "     PERCENT ERROR =   0.0000000          PERCENT ERROR =   0.0000000",
        "",
        "",
    };
    for (std::size_t i = 0; i < expected.size(); ++i) {
        if (i == 3) {
            EXPECT_EQ(words_of(lines[i]), (std::vector<std::string>{"TOTAL", "SIMULATION", "TIME", "10.000000000000000", "s"}))
                << lines[i];
            continue;
        }
        EXPECT_EQ(lines[i], expected[i]) << "line " << i;
    }
    EXPECT_EQ(lines[expected.size()], "") << "no discrepancy warning";

    // Node water budget: the fixed heads balance their nodes exactly.
    const std::vector<std::string> nodes = listing_from("NODE WATER BUDGET");
    ASSERT_GE(nodes.size(), 10u);
    EXPECT_EQ(nodes[4], "FLOW TO THE NODE IN M^3/S");
    EXPECT_EQ(nodes[6], " NODE  FIXED H.         RECHARGE        MATRIX         STORAGE        TUBE_IN         TUBE_OUT "
                        "       IN - OUT");
    EXPECT_EQ(nodes[7], "  1    0.25000000       0.0000000       0.0000000       0.0000000       0.0000000     "
                        "-0.25000000       0.0000000");
    EXPECT_EQ(words_of(nodes[8]), (std::vector<std::string>{"2", "0.0000000", "0.12500000", "0.0000000", "0.0000000",
                                                            "0.25000000", "-0.37500000", "0.0000000"}));
    EXPECT_EQ(words_of(nodes[9]), (std::vector<std::string>{"3", "-0.37500000", "0.0000000", "0.0000000", "0.0000000",
                                                            "0.37500000", "0.0000000", "0.0000000"}));
    EXPECT_EQ(c.QTUB(2, 1), 0.25);
    EXPECT_EQ(c.QTUB(2, 2), -0.375);
    EXPECT_EQ(c.QTUB(3, 1), 0.375);

    // A second step adds to the volumes since the start of the run.
    CFP1_BUDGET_TERMS(c, 5.0);
    EXPECT_DOUBLE_EQ(c.PB_CH_IN_CUM, 2.5 + 1.25);
    EXPECT_DOUBLE_EQ(c.PB_CH_OUT_CUM, -(3.75 + 1.875));
    EXPECT_DOUBLE_EQ(c.PB_RCH_CUM, 1.25 + 0.625);
}

TEST_F(PipeBudget, ExchangeLimitsBothHeadsToThePipeBottomAndEntersThePipesTerm) {
    // Node 1 of a two-node chain against its cell, pipe bottom 4, exchange
    // coefficient 1e-3.
    struct Case {
        const char* name;
        double node_head, cell_head;
        int ibound;
        double expected;   // from the node into the cell
    };
    const Case cases[] = {
        {"node above its cell", 7.0, 6.0, 1, 1e-3},
        {"cell below the bottom: the bottom counts", 7.0, 1.0, 1, 3e-3},
        {"both below the bottom", 3.0, 1.0, 1, 0.0},
        {"node below its cell, fixed cell", 5.0, 6.5, -1, -1.5e-3},
        {"inactive cell", 7.0, 6.0, 0, 0.0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        set_chain({k.node_head, 0.0}, {PipeTube{}});
        restart_listing();
        c.HCON_ITER(1) = c.HCON(1) = k.node_head;
        c.NODE_BOT(1) = 4.0;
        c.EXCH_COND(1) = 1e-3;
        set_cell(1, k.ibound, k.cell_head);
        set_cell(2, 1, 0.0);
        s_.DELT = 1.0;
        s_.ITMUNI = 1;
        BUDGET_BEGIN_PHASE(s_);
        CFP1_BUDGET(s_, c, 0, 2);
        EXPECT_NEAR(c.NODE_EXCH_Q(1), k.expected, 1e-15);
        EXPECT_EQ(c.QMAT(1), c.NODE_EXCH_Q(1));
        ASSERT_EQ(s_.BUDGET_TERM_COUNT, 2);
        ASSERT_GE(s_.BUDGET_TABLE.size(), 1u);
        EXPECT_EQ(s_.BUDGET_TABLE[0].label, "           PIPES");
        EXPECT_FLOAT_EQ(s_.BUDGET_TABLE[0].rate_in, static_cast<float>(std::max(k.expected, 0.0)));
        EXPECT_FLOAT_EQ(s_.BUDGET_TABLE[0].rate_out, static_cast<float>(std::max(-k.expected, 0.0)));
        // The node heads become the previous heads of the next step.
        EXPECT_EQ(c.HCON_OLD(1), k.node_head);
    }
}

// The step's budget warns, on the listing after the pipe budget table and
// on the console, when the rates miss by more than 1 percent: the fed chain
// with twice its recharge takes in 0.25 + 0.25 and gives off 0.375, a
// difference of 0.125 over the mean 0.4375 of in and out, 28.57 percent
// (the table's percent error divides by their sum, 14.29); as set, it
// closes.
TEST_F(PipeBudget, RatesThatMissWarnAfterThePipeBudgetTable) {
    const std::string warning = " WARNING: PIPE BUDGET IN TIME STEP 1, STRESS PERIOD 1 MISSES BY 28.57 PERCENT";
    for (const double recharge : {0.25, 0.125}) {
        SCOPED_TRACE(recharge);
        set_fed_chain();
        restart_listing();
        c.QDIR(2) = recharge;
        BUDGET_BEGIN_PHASE(s_);
        const std::string console = console_of([&] { CFP1_BUDGET(s_, c, 0, 2); });
        const bool misses = recharge == 0.25;
        const std::vector<std::string> lines = listing_from("BUDGET OF THE PIPE SYSTEM");
        const auto error = std::find_if(lines.begin(), lines.end(),
                                        [](const std::string& l) { return l.find("PERCENT ERROR =") == 5; });
        const auto at = std::find(lines.begin(), lines.end(), warning);
        const auto node_budget = std::find(lines.begin(), lines.end(),
                                           "------------------------NODE WATER BUDGET-----------------------");
        ASSERT_NE(error, lines.end());
        EXPECT_EQ(at != lines.end(), misses) << joined(lines);
        if (misses) {
            EXPECT_LT(error, at);
            EXPECT_LT(at, node_budget);
        }
        EXPECT_EQ(trimmed_lines_of(console), misses ? std::vector<std::string>{warning} : std::vector<std::string>{});
    }
}

TEST_F(PipeBudget, ModeOfConduitLayersAloneLeavesTheBudgetAlone) {
    set_fed_chain();
    c.CFP_MODE = 2;
    c.HCON_OLD(2) = 1.0;
    BUDGET_BEGIN_PHASE(s_);
    CFP1_BUDGET(s_, c, 0, 2);
    EXPECT_EQ(s_.BUDGET_TERM_COUNT, 1);
    EXPECT_EQ(c.HCON_OLD(2), 1.0);
    EXPECT_TRUE(listing().empty());
}

TEST(ConduitSegmentArea, PartlyFilledSectionsTable) {
    const double d = 0.2, r = 0.1;
    struct Case {
        const char* name;
        double y;
        bool upper;
        double expected;
    };
    const Case cases[] = {
        {"level at the axis, lower form", 0.0, false, PI * d * d / 8.0},
        {"level at the axis, upper form", 0.0, true, PI * d * d / 8.0},
        {"a quarter of the diameter below the axis", -r / 2.0, false,
         (2.0 * PI / 3.0 - std::sin(2.0 * PI / 3.0)) * d * d / 8.0},
        {"a quarter of the diameter above the axis", r / 2.0, true,
         PI * d * d / 4.0 - (2.0 * PI / 3.0 - std::sin(2.0 * PI / 3.0)) * d * d / 8.0},
        {"above the top: the full section", 0.5, true, PI * d * d / 4.0},
        {"below the bottom: nothing", -0.5, false, 0.0},
    };
    // The program's 2 pi is 6.283185308: the areas agree to about 1e-10.
    for (const Case& k : cases) EXPECT_NEAR(conduit_segment_area(d, k.y, k.upper), k.expected, 1e-10) << k.name;
}

TEST_F(PipeBudget, StorageOfAFillingTubeAfterAnEmptyStep) {
    // Node 2 of a two-node chain: its tube (D 0.2, tortuosity 2) was empty
    // at the end of the last step and is half full now. The previous level
    // lies below the section and counts as an empty tube.
    set_chain({5.0, 5.0}, {PipeTube{}});
    c.TORTUOSITY(1) = 2.0;
    c.HCON_ITER(2) = c.HCON(2) = 5.0;   // at the node elevation
    c.HCON_OLD(2) = 3.0;
    c.HCON_ITER(1) = c.HCON(1) = c.HCON_OLD(1) = 9.0;   // node 1 full
    for (int i = 1; i <= 2; ++i) {
        c.NODE_BOT(i) = 4.9;
        c.NODE_TOP(i) = 5.1;
    }
    CFP1_BUDGET_TERMS(c, 1.0);
    CFP1_NODE_BUDGETS(c);
    const double half = PI * 0.04 / 8.0;
    EXPECT_NEAR(c.NODE_STOR_SUM(2), half * 1.5, 1e-10);
    EXPECT_NEAR(c.PB_STOR_OUT_RATE, half * 1.5, 1e-10);
    EXPECT_EQ(c.PB_STOR_IN_RATE, 0.0);
    EXPECT_NEAR(c.NSTOR(2), half, 1e-10);
    EXPECT_NEAR(c.PB_STOR_CUM, half * 1.5, 1e-10);
    EXPECT_EQ(c.NODE_STOR_SUM(1), 0.0);
    // Falling back to the axis from a full tube gives the opposite change.
    c.HCON_OLD(2) = 7.0;
    CFP1_BUDGET_TERMS(c, 1.0);
    EXPECT_NEAR(c.NODE_STOR_SUM(2), -half * 1.5, 1e-10);
    EXPECT_TRUE(std::isfinite(c.PB_SUM_RATE));
}

TEST_F(PipeBudget, DiscrepancyWarningOnTheSizeOfTheRateFractionTable) {
    struct Case {
        const char* name;
        double in, out;
        bool warned;
    };
    const Case cases[] = {
        {"surplus above the limit", 1.0003, 1.0, true},
        {"deficit above the limit", 1.0, 1.0003, true},
        {"within the limit", 1.0001, 1.0, false},
        {"no flow at all", 0.0, 0.0, false},
        {"a negative sum (recharge taken out of the pipes)", -1.0, 0.0, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        set_fed_chain();
        restart_listing();
        c.PB_IN_MINUS_OUT_RATE = k.in - k.out;
        c.PB_SUM_RATE = k.in + k.out;
        c.PB_SUM_CUM = 0.0;
        CFP1_PRINT_PIPE_BUDGET(s_, c);
        const std::vector<std::string> lines = trimmed_listing();
        int warnings = 0;
        for (const std::string& line : lines) warnings += line == " WARNING! PIPE  BUDGET WRONG BY MORE THAN 0.0001 !";
        EXPECT_EQ(warnings, k.warned ? 1 : 0);
        // A column with nothing in and nothing out (the volumes here, the
        // rates of the case without flow) has the percent error 0; the
        // rates of the others keep their own sum as the divisor.
        const double rate_percent = k.in + k.out != 0.0 ? 100.0 * ((k.in - k.out) / (k.in + k.out)) : 0.0;
        int percent_lines = 0;
        for (const std::string& line : lines) {
            if (line.find("PERCENT ERROR") == std::string::npos) continue;
            ++percent_lines;
            const std::vector<std::string> w = words_of(line);
            ASSERT_EQ(w.size(), 8u) << line;
            EXPECT_EQ(w[3], "0.0000000") << line;
            EXPECT_NEAR(std::stod(w[7]), rate_percent, 1e-9) << line;
        }
        EXPECT_EQ(percent_lines, 1);
    }
}

TEST(ConduitUnitTexts, HeadersOfEveryUnitPair) {
    // Some pairs, as the reports spell them.
    EXPECT_EQ(conduit_unit_texts(2, 2).node_table, "  EXCHANGE FLOW[M^3/MIN] DIRECT RECHARGE");
    EXPECT_EQ(conduit_unit_texts(4, 2).node_budget, "FLOW TO THE NODE IN M^3/d");
    EXPECT_EQ(conduit_unit_texts(4, 2).node_table, "  EXCHANGE FLOW [M^3/D]  DIRECT RECHARGE");
    EXPECT_EQ(conduit_unit_texts(1, 1).node_budget, "FLOW TO THE NODE IN ft^3/s");
    EXPECT_EQ(conduit_unit_texts(3, 1).tube_first, "TUBE  B  E  FLOW          Q [FT^3/HR]      DIAM.[FT]");
    EXPECT_EQ(conduit_unit_texts(5, 3).node_first, "NODE #    NODE HEAD[CM]      POROUS MEDIA HEAD [CM]");
    // Over all fifteen: 8 blanks in the tube header for metres only, and the
    // residence time in SEC only for centimetres and seconds.
    for (int t = 1; t <= 5; ++t) {
        for (int l = 1; l <= 3; ++l) {
            const ConduitUnitTexts u = conduit_unit_texts(t, l);
            EXPECT_EQ(u.tube_blanks, l == 2 ? 8 : 7) << t << " " << l;
            EXPECT_EQ(u.tube_second.find("[SEC]") != std::string_view::npos, t == 1 && l == 3) << t << " " << l;
            EXPECT_FALSE(u.node_budget.empty());
        }
    }
    for (const auto& [t, l] : std::vector<std::pair<int, int>>{{0, 2}, {6, 2}, {1, 0}, {1, 4}}) {
        const ConduitUnitTexts u = conduit_unit_texts(t, l);
        EXPECT_TRUE(u.node_budget.empty() && u.node_table.empty() && u.tube_first.empty()) << t << " " << l;
    }
}

TEST_F(PipeBudget, ResultsPrintOfNodesAndTubes) {
    // Four nodes: 1 fixed; 2 below its pipe bottom with tubes of 0.2 and 0.4
    // (the second decides its bottom); tube 1 of 50 (3-4-5) at tortuosity
    // 1.2 carries 0.25, tube 2 the same length carries -0.25, tube 3 none.
    set_chain({20.0, 4.0, 6.0, 6.0}, {PipeTube{}, PipeTube{0.4}, PipeTube{}});
    c.FIXED_HEAD(1) = 20.0;
    const double xyz[4][3] = {{0, 0, 0}, {30, 40, 0}, {30, 40, 50}, {30, 40, 60}};
    for (int i = 1; i <= 4; ++i)
        for (int j = 0; j < 3; ++j) c.NODE_XYZ(i, j + 2) = xyz[i - 1][j];
    for (int t = 1; t <= 3; ++t) c.TORTUOSITY(t) = 1.2;
    c.TUBE_FLOW(1, 1) = 0.25;
    c.TUBE_FLOW(2, 1) = -0.25;
    c.TUBE_RE(1) = 1234.5;
    c.TUBE_REGIME(2) = 1;
    c.CFP_NR_CRITERION = 1e-6;
    c.CFP_NR_MAX_ITER = 100;
    c.CFP_NR_ITERATIONS = 7;
    c.CFP_NR_CONVERGED = 0;
    s_.ITMUNI = 1;
    s_.KPER = 2;
    s_.KSTP = 3;
    CFP1_PRINT_RESULTS(s_, c, 2);

    EXPECT_DOUBLE_EQ(c.NODE_BOT(1), 4.9);
    EXPECT_DOUBLE_EQ(c.NODE_BOT(2), 4.8);
    const std::vector<std::string> lines = listing_from("CFPM1 CRITERION");
    ASSERT_GE(lines.size(), 24u);
    EXPECT_EQ(lines[0], " CFPM1 CRITERION OF CONVERGENCE:     0.1000000E-05");
    EXPECT_EQ(lines[1], " CFPM1 MAXIMUM NUMBER OF ITERATIONS:   100");
    EXPECT_EQ(lines[4], "CFPM1 RESULTS +++++++++++++++++++++++++++++++++++++++++++++++++++++++");
    EXPECT_EQ(words_of(lines[6]), (std::vector<std::string>{"STRESS", "PERIOD/TIME", "STEP", "2", "3"}));
    EXPECT_EQ(lines[8], "NUMBER OF NEWTON RHAPSON ITERATIONS:     7");
    EXPECT_EQ(lines[9], " !! NO CONVERGENCE !");
    EXPECT_EQ(lines[11], "------- RESULTS OF FLOW CALCULATION -------");
    EXPECT_EQ(lines[13], "NODE #    NODE HEAD[M]      POROUS MEDIA HEAD [M]  EXCHANGE FLOW [M^3/S]  DIRECT RECHARGE");
    // The fixed node: "(fixed) " in place of the blanks, exchange in five
    // digits; node 2 shows its pipe bottom.
    EXPECT_EQ(lines[14], "     1      20.00000    (fixed)     0.000000               0.0000           0.000000");
    EXPECT_EQ(lines[15], "     2      4.800000                0.000000             0.000000           0.000000");
    EXPECT_EQ(lines[18], "");
    EXPECT_EQ(lines[19], "TUBE  B  E  FLOW          Q [M^3/SEC]     DIAM.[M]        LEN.[M]        Re         "
                         "RESIDENCE TIME [S]");
    // Path 50 * 1.2 over the mean velocity: 60 / (0.25 / (0.01 pi)) and,
    // whatever the sign of the flow, 60 / (0.25 / (0.04 pi)).
    EXPECT_EQ(lines[20], "  1   1   2   lami.         0.25000        0.20000      100.00000     1234.50000        7.53982");
    EXPECT_EQ(lines[21], "  2   2   3   turb.        -0.25000        0.40000      100.00000        0.00000       30.15929");
    EXPECT_EQ(lines[22], "    WARNING! TUBE    3 ACTIVE BUT NO FLOW");
    EXPECT_EQ(lines[23], "  3   3   4   lami.         0.00000        0.20000      100.00000        0.00000        0.00000");
}

class PipeSeries : public PipeBudget {
protected:
    void choose(std::vector<int> nodes, std::vector<int> tubes, int node_interval, int tube_interval) {
        ConduitOutputControl oc;
        oc.NODE_TS_FLAG.create(s_, "NODE_TS_FLAG", c.MXNODE);
        oc.TUBE_TS_FLAG.create(s_, "TUBE_TS_FLAG", c.MXTUBE);
        for (int n : nodes) oc.NODE_TS_FLAG(n) = 1;
        for (int t : tubes) oc.TUBE_TS_FLAG(t) = 1;
        oc.NOTSNO = node_interval;
        oc.NOTSTU = tube_interval;
        c.output_control = std::move(oc);
    }
    // Periods of `steps` steps; `attempts(kper, kstp)` tries a step that
    // many times. TOTIM counts the steps of the run.
    void run(int periods, int steps, int (*attempts)(int, int) = nullptr) {
        int total = 0;
        for (int kper = 1; kper <= periods; ++kper) {
            c.TS_NODE_STEP = c.TS_TUBE_STEP = 0;
            for (int kstp = 1; kstp <= steps; ++kstp) {
                const int tries = attempts ? attempts(kper, kstp) : 1;
                for (int a = 0; a < tries; ++a) {
                    ++c.TS_NODE_STEP;
                    ++c.TS_TUBE_STEP;
                }
                s_.TOTIM = ++total;
                TS1OUT(s_, c);
            }
        }
        fio::flush_all();
    }
    // The TOTIM of every record of a series file; empty when it is missing.
    std::vector<std::string> record_times(const std::string& file) {
        std::vector<std::string> times;
        if (!std::filesystem::exists(file)) return times;
        const std::vector<std::string> lines = read_lines(file);
        for (std::size_t i = 1; i < lines.size(); ++i) times.push_back(words_of(lines[i]).at(0));
        return times;
    }
};

TEST_F(PipeSeries, OutputStepsOfTheIntervalsTable) {
    struct Case {
        const char* name;
        int interval, periods, steps;
        int (*attempts)(int, int);
        std::vector<std::string> times;
    };
    const Case cases[] = {
        {"every step", 1, 1, 3, nullptr, {"1.", "2.", "3."}},
        {"step 3 of each period of 5", 3, 2, 5, nullptr, {"3.", "8."}},
        {"never", 0, 1, 3, nullptr, {}},
        {"step 1 tried twice, interval 2", 2, 1, 5, [](int, int kstp) { return kstp == 1 ? 2 : 1; },
         {"1.", "3.", "5."}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        std::filesystem::remove("NODE0002.OUT");
        std::filesystem::remove("TUBE0001.OUT");
        restart_listing();
        s_.UNITLIST.clear();
        set_chain({6.0, 6.0, 6.0}, {PipeTube{}, PipeTube{}});
        choose({2}, {1}, k.interval, k.interval);
        run(k.periods, k.steps, k.attempts);
        EXPECT_EQ(record_times("NODE0002.OUT"), k.times);
        EXPECT_EQ(record_times("TUBE0001.OUT"), k.times);
        EXPECT_EQ(std::filesystem::exists("NODE0002.OUT"), !k.times.empty());
    }
}

TEST_F(PipeSeries, RecordsAndUnitsOfTheChosenNodesAndTubes) {
    // Nodes 7 and 12, tube 4; the tube series every step, the nodes every
    // second step, so the tube file opens first.
    std::vector<double> heads(12, 6.0);
    set_chain(heads, std::vector<PipeTube>(11));
    heads[6] = 4.0;
    c.HCON(7) = 4.0;        // below the pipe bottom: the bottom is recorded
    c.NODE_BOT(7) = 4.9;
    c.HCON(12) = 6.25;
    c.QDIR(12) = 0.5;
    c.QMAT(12) = 0.125;     // into the aquifer
    c.QTUB(12, 1) = 0.625;
    c.NSTOR(12) = 0.0;
    c.QFIX(12) = 0.0;
    c.TUBE_FLOW(4, 1) = -0.75;
    c.TUBE_RE(4) = 2500.0;
    choose({7, 12}, {4}, 2, 1);
    run(1, 2);
    EXPECT_EQ(fio::connected_path(203).find("TUBE0004.OUT") != std::string::npos, true) << fio::connected_path(203);
    EXPECT_NE(fio::connected_path(201).find("NODE0007.OUT"), std::string::npos);
    EXPECT_NE(fio::connected_path(202).find("NODE0012.OUT"), std::string::npos);

    const std::vector<std::string> node = read_lines("NODE0012.OUT");
    ASSERT_EQ(node.size(), 2u);
    EXPECT_EQ(node[0], "   TOTIM (T)       HCON          QDIR          QMAT         QTUB1         QTUB2         QTUB3 "
                       "        QTUB4         QTUB5         QTUB6         NSTOR          QFIX");
    EXPECT_EQ(node[1], "            2.    6.25000000  0.500000     -0.125000      0.625000       0.00000       0.00000 "
                       "      0.00000       0.00000       0.00000       0.00000       0.00000    ");
    EXPECT_EQ(words_of(read_lines("NODE0007.OUT").at(1)).at(1), "4.90000000");
    const std::vector<std::string> tube = read_lines("TUBE0004.OUT");
    ASSERT_EQ(tube.size(), 3u);
    EXPECT_EQ(tube[0], "   TOTIM (T)     FLOWRATE     DIAM.         RE");
    EXPECT_EQ(tube[1], "            1.   0.75000      0.20000       2500.0    ");
    int opened = 0;
    for (const std::string& line : trimmed_listing()) opened += line.rfind("TIME SERIES OUTPUT IN FILE ", 0) == 0;
    EXPECT_EQ(opened, 3);
}

TEST_F(PipeSeries, FileThatCannotBeOpenedIsReportedAndItsRecordsDropped) {
    set_chain({6.0, 6.0}, {PipeTube{}});
    // A folder of that name, not empty: no file can take its place.
    std::filesystem::create_directory("NODE0001.OUT");
    write_text("NODE0001.OUT/kept", "x\n");
    choose({1, 2}, {1}, 1, 1);
    run(1, 2);
    int errors = 0;
    for (const std::string& line : trimmed_listing()) {
        if (line.find("(TS1OUT)!") == std::string::npos) continue;
        ++errors;
        EXPECT_EQ(words_of(line), (std::vector<std::string>{"ERROR", "WHILE", "OPENING", "UNIT", "201", "(TS1OUT)!"}));
    }
    EXPECT_EQ(errors, 1);
    // Step 1 wrote nothing; step 2 opened node 2 and dropped node 1; the tube
    // counter ran past its interval in step 1.
    EXPECT_EQ(record_times("NODE0002.OUT"), (std::vector<std::string>{"2."}));
    EXPECT_FALSE(std::filesystem::exists("TUBE0001.OUT"));
}

TEST_F(PipeSeries, UnitAlreadyInUseStops) {
    set_chain({6.0, 6.0}, {PipeTube{}});
    choose({2}, {}, 1, 1);
    s_.UNITLIST = {201};
    expect_stop([&] { run(1, 1); });
    bool told = false;
    for (const std::string& line : trimmed_listing()) told |= line.find("IS ALREADY USED.  STOPPING!") != std::string::npos;
    EXPECT_TRUE(told);
}

}  // namespace test_cfp1_budget_test
}  // namespace pelorin::test

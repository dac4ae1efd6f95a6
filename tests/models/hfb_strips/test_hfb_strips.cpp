// Barriers in the two strips between fixed heads, run by the program: one
// barrier of characteristic 0.1 between columns 5 and 6 (typed in reverse
// order), cells of 100 x 100.
//
// Confined strip (face conductances 1000, heads 100 and 90): the barrier
// conductance is 0.1 x 100 = 10, the face 1000 x 10 / 1010, so the series
// resistance of the strip is 9 x 0.001 + 0.101 and Q = 10 / 0.11 = 90.909;
// the heads drop Q/1000 across each ordinary face and Q x 0.101 across the
// barrier.
//
// Unconfined strip (K 10, bottom 0, heads 20 and 10): each ordinary face
// carries 5 (h_j^2 - h_(j+1)^2); at the barrier the barrier conductance
// 0.1 x (h5 + h6)/2 x 100 equals the face conductance 5 (h5 + h6), which the
// series halves. So h5^2 - h6^2 = 2 Q/5, 300 = 11 Q/5, Q = 136.364 and
// h_j^2 = 400 - (Q/5)(j - 1) for j <= 5, 400 - (Q/5) j for j >= 6. A type-4
// layer (code 34, top above every head) recomputes its conductances from
// the heads as well and must keep its barrier just the same.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "support/program_model_run.hpp"

namespace pelorin::test {
namespace hfb_strips_test {

const char* FIXTURE = "tests/models/hfb_strips";

void expect_balanced(const BudgetTable& t, double flow) {
    const BudgetTableTerm* ch = t.term("   CONSTANT HEAD");
    ASSERT_NE(ch, nullptr);
    EXPECT_NEAR(ch->rate_in, flow, 1e-3 * flow);
    EXPECT_NEAR(ch->rate_out, flow, 1e-3 * flow);
    EXPECT_NEAR(ch->cumulative_in, ch->cumulative_out, 1e-4 * flow);
    EXPECT_LE(std::fabs(t.rate_percent), 0.01);
}

TEST(HfbStrips, ConfinedStripTakesTheSeriesConductance) {
    ProgramModelRun m(FIXTURE);
    const RunResult r = m.run("m1.nam");
    ASSERT_EQ(r.exit_status, 0) << r.console;

    const double q = 10.0 / (9 * 0.001 + 0.101);
    const auto heads = m.layer_records("m1.hds");
    ASSERT_EQ(heads.size(), 1u);
    ASSERT_EQ(heads[0].values.size(), 11u);
    for (int j = 1; j <= 11; ++j) {
        const double expected = j <= 5 ? 100.0 - (j - 1) * q / 1000 : 90.0 + (11 - j) * q / 1000;
        EXPECT_NEAR(heads[0].values[j - 1], expected, 1e-5 * 100) << "column " << j;
    }
    EXPECT_NEAR(heads[0].values[4] - heads[0].values[5], 9.181818, 1e-4);

    const auto lst = m.lines("m1.lst");
    const auto tables = budget_tables(lst);
    ASSERT_EQ(tables.size(), 1u) << joined(lst);
    expect_balanced(tables[0], q);
    const auto records = read_cell_by_cell(m.path("m1.cbb"), false, true);
    ASSERT_GE(records.size(), 2u);
    ASSERT_EQ(records[1].label, "FLOW RIGHT FACE ");
    for (int j = 1; j <= 10; ++j) EXPECT_NEAR(records[1].values[j - 1], q, 1e-3) << "face " << j;

    EXPECT_TRUE(has_blocks_in_order(
        lst, {{"0HFB1 -- HORIZONTAL FLOW BARRIER PACKAGE, VERSION 1, 06/13/86 INPUT READ FROM UNIT 17", "",
               "          HORIZONTAL FLOW BARRIERS IN THE SUBSURFACE  (NHFB) =         1",
               "          HORIZONTAL FLOW BARRIERS ON THE SURFACE   (NHFBOL) =         0",
               "      5 ELEMENTS IN X ARRAY ARE USED FOR HORIZONTAL FLOW BARRIERS"},
              {"0    1 HORIZONTAL FLOW BARRIERS IN LAYER    1",
               "                     IROW1     ICOL1     IROW2     ICOL2   TRANSMIS./WIDTH   BARRIER NO.",
               "                     " + std::string(71, '-'),
               "                        1         6         1         5       0.1000              1"}}))
        << joined(lst);
}

TEST(HfbStrips, UnconfinedStripKeepsItsBarrierAtEveryIteration) {
    struct Case {
        const char* code;
        const char* top;   // TOP array of the layer, when its type has one
    } cases[] = {{"31", ""}, {"34", "CONSTANT 100.0\n"}};
    const double q = 300.0 * 5.0 / 11.0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        ProgramModelRun m(FIXTURE, {{"m2.bcf", "\n31\n", std::string("\n") + c.code + "\n"},
                                    {"m2.bcf", "CONSTANT 0.0\n", std::string("CONSTANT 0.0\n") + c.top}});
        const RunResult r = m.run("m2.nam");
        ASSERT_EQ(r.exit_status, 0) << r.console;
        const auto heads = m.layer_records("m2.hds");
        ASSERT_EQ(heads.size(), 1u);
        ASSERT_EQ(heads[0].values.size(), 11u);
        for (int j = 1; j <= 11; ++j) {
            const double exact = std::sqrt(400.0 - (q / 5.0) * (j <= 5 ? j - 1 : j));
            EXPECT_NEAR(heads[0].values[j - 1], exact, 1e-4) << "column " << j;
        }
        const auto tables = budget_tables(m.lines("m2.lst"));
        ASSERT_EQ(tables.size(), 1u);
        expect_balanced(tables[0], q);
    }
}

}  // namespace hfb_strips_test
}  // namespace pelorin::test

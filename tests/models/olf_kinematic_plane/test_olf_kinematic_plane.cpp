// Steady rain r = 1e-4 on a sloping strip of 1 x 10 overland nodes of 10 by
// 10 (bed slope S = 0.01, Manning n = 0.05, rill height 0.001, bed leakance
// 0, ISCHEME 0) over fixed cells well beneath the bed, the rain through the
// recharge package (seepage option 0: the recharge enters in full), and a
// zero-depth-gradient outlet across the x face of column 10 (slope 0.01,
// width DELC). At equilibrium all the rain, q = r 100 m = 0.01 per unit
// width, leaves through the outlet, whose law q = d^(5/3) sqrt(S) / n gives
// the depth above bed + rill d = (q n / sqrt(S))^(3/5); node j carries the
// rain of the nodes above it, d_j = (r j dx n / sqrt(S))^(3/5) by the
// kinematic wave, which the diffusion wave follows within a few percent.
// The equilibrium is reached in time: one transient period of 300 steps of
// 20 from a wet start, well past the time of concentration (about 1000).
// A steady period does not get there by Picard iterations: they overshoot
// on this slope, drain the upper nodes below their beds and leave them tied
// there.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "support/flow_model_run.hpp"
#include "support/program_model_run.hpp"
#include "support/surface_steps.hpp"

namespace pelorin::test {
namespace olf_kinematic_plane_test {

const char* FIXTURE = "tests/models/olf_kinematic_plane";

double kinematic_depth(double q) { return std::pow(q * 0.05 / std::sqrt(0.01), 0.6); }

TEST(OlfKinematicPlane, OutletDepthAndTheKinematicWaveDepths) {
    FlowModelRun run(FIXTURE);
    run.start({"3", "k.nam"});
    SharedData& s = run.s;
    ASSERT_TRUE(run_surface_period(run, 1)) << "step " << s.KSTP << " not converged after " << s.KITER << " iterations";
    const int ng = s.SUBSURFACE_NODE_COUNT;
    auto depth = [&](int j) {
        const double bed = 1.0 + 0.1 * (10 - j);
        return s.HNEW().get(static_cast<std::size_t>(ng + j)) - bed - 0.001;
    };
    // The outlet level is bed + rill rounded to 4 bytes.
    const double outlet = s.HNEW().get(static_cast<std::size_t>(ng + 10)) - static_cast<double>(static_cast<float>(1.001));
    const double expected = kinematic_depth(0.01);
    EXPECT_NEAR(expected, 0.04163, 1e-5);
    EXPECT_NEAR(outlet, expected, 1e-4 * expected);
    for (int j = 1; j <= 10; ++j)
        EXPECT_NEAR(depth(j), kinematic_depth(1e-4 * j * 10.0), 0.03 * kinematic_depth(1e-4 * j * 10.0)) << "node " << j;
}

// The same equilibrium with the Newton terms of the overland rows: the
// heads of both solutions agree within 2 HCLOSE and both give the outlet
// depth of the outlet law.
TEST(OlfKinematicPlane, NewtonAndPicardReachTheSameEquilibrium) {
    const SurfaceRunResult picard = run_surface_fixture(FIXTURE, "k.nam", 1, {});
    const SurfaceRunResult newton = run_surface_fixture(FIXTURE, "k.nam", 1, pg4_newton_edits("k.pg4"));
    ASSERT_TRUE(picard.converged);
    ASSERT_TRUE(newton.converged);
    ASSERT_EQ(newton.overland_heads.size(), 10u);
    for (std::size_t k = 0; k < 10; ++k)
        EXPECT_NEAR(newton.overland_heads[k], picard.overland_heads[k], 2.0 * newton.hclose) << "node " << k + 1;
    const double expected = kinematic_depth(0.01);
    for (const SurfaceRunResult* r : {&picard, &newton})
        EXPECT_NEAR(r->overland_heads[9] - static_cast<double>(1.001f), expected, 1e-4 * expected);
    std::printf("kinematic plane, outer iterations of 300 steps: Picard %ld, Newton %ld\n", picard.outer_iterations,
                newton.outer_iterations);
}

// With the Newton terms a steady period reaches the equilibrium at once.
TEST(OlfKinematicPlane, SteadyPeriodWithNewtonTerms) {
    std::vector<FileEdit> edits = pg4_newton_edits("k.pg4");
    edits.push_back({"k.bas", "    6000.0       300       1.0        TR         0",
                     "       1.0         1       1.0        SS         0"});
    const SurfaceRunResult r = run_surface_fixture(FIXTURE, "k.nam", 1, edits);
    ASSERT_TRUE(r.converged);
    EXPECT_LE(r.outer_iterations, 20);
    const double expected = kinematic_depth(0.01);
    EXPECT_NEAR(r.overland_heads[9] - static_cast<double>(1.001f), expected, 1e-4 * expected);
    for (int j = 1; j <= 10; ++j) {
        const double depth = r.overland_heads[static_cast<std::size_t>(j - 1)] - (1.0 + 0.1 * (10 - j)) - 0.001;
        EXPECT_NEAR(depth, kinematic_depth(1e-4 * j * 10.0), 0.03 * kinematic_depth(1e-4 * j * 10.0)) << "node " << j;
    }
}

// The whole program with the Newton terms: the rain leaves through the
// outlet and the table closes.
TEST(OlfKinematicPlane, NewtonBudgetAtEquilibrium) {
    ProgramModelRun run(FIXTURE, pg4_newton_edits("k.pg4"));
    SharedData s;
    ASSERT_EQ(run.run_in_process(s, "k.nam").exit_status, 0);
    const std::vector<BudgetTable> tables = budget_tables(run.lines("k.lst"));
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_NEAR(tables.back().term("SPECIAL BOUNDARY")->rate_out, 0.1, 1e-4 * 0.1);
    EXPECT_LE(std::fabs(rate_percent_discrepancy(tables.back())), 0.01);
}

std::vector<std::string> labels(const BudgetTable& t) {
    std::vector<std::string> v;
    for (const BudgetTableTerm& term : t.terms) v.push_back(term.label);
    return v;
}

// The whole program: at equilibrium the rain on the plane, 1e-4 x 1000 =
// 0.1, leaves through the outlet; storage and exchange are 0.
TEST(OlfKinematicPlane, BudgetAtEquilibrium) {
    ProgramModelRun run(FIXTURE);
    SharedData s;
    ASSERT_EQ(run.run_in_process(s, "k.nam").exit_status, 0);
    const std::vector<BudgetTable> tables = budget_tables(run.lines("k.lst"));
    ASSERT_EQ(tables.size(), 1u);
    const BudgetTable& t = tables.back();
    EXPECT_NEAR(t.term("   OLF  RECHARGE")->rate_in, 0.1, 1e-7);
    EXPECT_NEAR(t.term("SPECIAL BOUNDARY")->rate_out, 0.1, 1e-4 * 0.1);
    for (const char* label : {"     STORAGE OLF", "  FROM OLF TO GW", "  FROM GW TO OLF", "OLF INFILTRATION"}) {
        EXPECT_LT(t.term(label)->rate_in, 1e-6) << label;
        EXPECT_LT(t.term(label)->rate_out, 1e-6) << label;
    }
    EXPECT_LE(std::fabs(t.rate_percent), 0.005);
}

// A second period closes the outlet and a third opens it again: the table
// keeps the same entries in the same order at every step, and closes.
TEST(OlfKinematicPlane, EntriesStayInPlaceWhenTheOutletComesAndGoes) {
    ProgramModelRun run(FIXTURE,
                        {{"k.nam", "OLF 25 k.olf", "OLF 25 k.olf\nOC 12 k.oc"},
                         {"k.bas", "         1         1        10         1         1",
                          "         1         1        10         3         1"},
                         {"k.bas", "    6000.0       300       1.0        TR         0",
                          "    6000.0       300       1.0        TR         0\n"
                          "     200.0        10       1.0        TR         0\n"
                          "     200.0        10       1.0        TR         0"},
                         {"k.rch", "CONSTANT 1.0E-4",
                          "CONSTANT 1.0E-4\n         0         0         0         0         0\nCONSTANT 1.0E-4\n"
                          "         0         0         0         0         0\nCONSTANT 1.0E-4"},
                         {"k.olf", "         1        10         1         1     0.010         0",
                          "         1        10         1         1     0.010         0\n"
                          "         0         0         0         0\n"
                          "         0         0         1         0\n"
                          "         1        10         1         1     0.010         0"}});
    std::string oc = "PERIOD 1 STEP 300\nPRINT BUDGET\n";
    for (int kper = 2; kper <= 3; ++kper)
        for (int kstp = 1; kstp <= 10; ++kstp)
            oc += "PERIOD " + std::to_string(kper) + " STEP " + std::to_string(kstp) + "\nPRINT BUDGET\n";
    write_text(run.path("k.oc"), oc);
    SharedData s;
    ASSERT_EQ(run.run_in_process(s, "k.nam").exit_status, 0);
    const std::vector<BudgetTable> tables = budget_tables(run.lines("k.lst"));
    ASSERT_EQ(tables.size(), 21u);
    for (const BudgetTable& t : tables) {
        SCOPED_TRACE("period " + std::to_string(t.kper) + " step " + std::to_string(t.kstp));
        EXPECT_EQ(labels(t), labels(tables.front()));
        if (t.kper == 2) {
            EXPECT_EQ(t.term("SPECIAL BOUNDARY")->rate_out, 0.0);
        } else {
            EXPECT_GT(t.term("SPECIAL BOUNDARY")->rate_out, 0.05);
        }
        EXPECT_LE(std::fabs(t.rate_percent), 0.01);
    }
}

// Overland observation points at columns 5 and 9 of the steady plane: the
// flow across the right face carries the rain of the nodes up to the point
// (0.01 per node), the front face and the exchange with the cells carry
// nothing; the text flux file lists them under the overland heading.
TEST(OlfKinematicPlane, OverlandObservationPointsRecordTheirFlows) {
    std::vector<FileEdit> edits = pg4_newton_edits("k.pg4");
    edits.push_back({"k.bas", "    6000.0       300       1.0        TR         0",
                     "       1.0         1       1.0        SS         0"});
    edits.push_back({"k.nam", "OLF 25 k.olf", "OLF 25 k.olf\nOBS 16 k.obs"});
    // The face flows of a flow-only run are formed only with the overland
    // cell-by-cell unit on.
    edits.push_back({"k.olf", "         0         1         0         0         0         0      9.81",
                     "         0         1        40         0         0         0      9.81"});
    ProgramModelRun run(FIXTURE, edits);
    write_text(run.path("k.obs"), fixed_fields({"2", "0", "-71", "0", "0", "0"}) +
                                      fixed_fields({"0", "2", "0", "0", "0", "0"}) +
                                      fixed_fields({"35", "1", "5"}) + fixed_fields({"39", "1", "9"}));
    ASSERT_EQ(run.run("k.nam").exit_status, 0) << joined(run.lines("k.lst"));
    const std::vector<std::string> lines = run.lines("k.OBV");
    ASSERT_EQ(lines.size(), 6u) << joined(lines);
    EXPECT_EQ(lines[0], "     NUMBER OF OBSERVATION WELLS =          2AND LINKS =          0FOR STRESS PERIOD         1");
    EXPECT_EQ(lines[1], " LIST OF: WELL NO., TIME, FLUX IN OLF OBS NODE (VX, VY, VZ)");
    for (int i = 0; i < 2; ++i) {
        int id = 0;
        double time = 0.0, vx = 0.0, vy = 0.0, vz = 0.0;
        ASSERT_EQ(std::sscanf(lines[static_cast<std::size_t>(2 + i)].c_str(), "%12d %lf %lf %lf %lf", &id, &time, &vx,
                              &vy, &vz),
                  5);
        const int column = i == 0 ? 5 : 9;
        EXPECT_EQ(id, 30 + column);
        EXPECT_EQ(time, 1.0);
        EXPECT_NEAR(vx, 0.01 * column, 1e-4 * 0.01 * column) << column;
        EXPECT_EQ(vy, 0.0);
        EXPECT_EQ(vz, 0.0);
    }
    EXPECT_EQ(lines[4], " LIST OF: WELL NO., TIME, FLUX IN CHANNEL OBS NODE (VX, VY, VZ)");
    EXPECT_EQ(lines[5], " LIST OF: WELL NO., TIME, FLUX ACROSS LINK");
}

}  // namespace olf_kinematic_plane_test
}  // namespace pelorin::test

// The Newton-Raphson iteration of the pipe node heads on three-node chains
// (node 1 fixed at 10, node 3 fixed at 9, node 2 computed; tubes 100 long)
// against hand heads and a bisection on the Colebrook-White flows, its
// iteration table, its relaxation and limits, and the node equations.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "conduits/cfp1_hydraulics.hpp"
#include "conduits/cfp1_newton.hpp"
#include "pipe_fixture.hpp"

namespace pelorin::test {
namespace {

class PipeNewton : public PipeTest {
protected:
    // The chain 10 - h2 - 9 with node 2 starting at `h2`.
    void set_three(const PipeTube& t1, const PipeTube& t2, double h2 = 9.5) {
        set_chain({10.0, h2, 9.0}, {t1, t2});
        c.FIXED_HEAD(1) = 10.0;
        c.FIXED_HEAD(3) = 9.0;
    }
    void solve(int kiter = 1) { CFP1_NEWTON_RAPHSON(s_, c, kiter); }
};

const PipeTube LAMINAR1{0.01, 100.0, 0.001, 2000.0, 1e12};
const PipeTube LAMINAR2{0.012, 100.0, 0.001, 2000.0, 1e12};
const PipeTube TURBULENT1{0.2, 100.0, 0.001, 2000.0, 4000.0};
const PipeTube TURBULENT2{0.25, 100.0, 0.001, 2000.0, 4000.0};

// The head of node 2 at which the Colebrook-White flows of the two tubes
// agree, by bisection.
double bisected_head(double D1, double D2) {
    double lo = 9.0, hi = 10.0;
    for (int it = 0; it < 100; ++it) {
        const double m = 0.5 * (lo + hi);
        if (colebrook_flow(D1, 0.001, 100.0, 10.0 - m) > colebrook_flow(D2, 0.001, 100.0, m - 9.0))
            lo = m;
        else
            hi = m;
    }
    return 0.5 * (lo + hi);
}

TEST_F(PipeNewton, ThreeNodeChainsReachTheReferenceHeads) {
    const double K1 = laminar_conductance(0.01, 100.0), K2 = laminar_conductance(0.012, 100.0);
    const double h_laminar = (K1 * 10.0 + K2 * 9.0) / (K1 + K2);   // 9.32535138
    const double h_skew = bisected_head(0.2, 0.25);                  // 9.2362093
    const struct {
        std::string name;
        PipeTube t1, t2;
        double h2, tolerance, flow;
        int regime;
    } cases[] = {
        {"laminar", LAMINAR1, LAMINAR2, h_laminar, 1e-9, K1 * (10.0 - h_laminar), 0},
        {"turbulent, equal tubes", TURBULENT1, TURBULENT1, 9.5, 1e-7, colebrook_flow(0.2, 0.001, 100.0, 0.5), 1},
        {"turbulent, D 0.2 and 0.25", TURBULENT1, TURBULENT2, h_skew, 1e-7,
         colebrook_flow(0.2, 0.001, 100.0, 10.0 - h_skew), 1},
    };
    EXPECT_NEAR(h_laminar, 9.32535138, 1e-8);
    EXPECT_NEAR(h_skew, 9.2362093, 1e-7);
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        set_three(k.t1, k.t2);
        solve();
        EXPECT_EQ(c.CFP_NR_CONVERGED, 1);
        EXPECT_NEAR(c.HCON_ITER(2), k.h2, k.tolerance);
        EXPECT_NEAR(c.HCON(2), k.h2, k.tolerance);
        EXPECT_NEAR(c.TUBE_FLOW(1, 1), k.flow, 1e-6 * k.flow);
        EXPECT_NEAR(c.TUBE_FLOW(2, 1), c.TUBE_FLOW(1, 1), 1e-6 * k.flow);   // into node 2 = out of it
        EXPECT_EQ(c.TUBE_REGIME(1), k.regime);
        EXPECT_EQ(c.TUBE_REGIME(2), k.regime);
        EXPECT_EQ(c.TURB_TUBE_COUNT, 2 * k.regime);
        if (k.regime == 0) {
            EXPECT_EQ(c.CFP_NR_ITERATIONS, 2);   // a linear system
            EXPECT_NEAR(c.TUBE_RE(1), 2051.878, 1e-3);
            EXPECT_NEAR(c.TUBE_RE(2), 1709.899, 1e-3);
        } else {
            EXPECT_GE(c.CFP_NR_ITERATIONS, 3);
        }
    }
}

TEST_F(PipeNewton, IterationTable) {
    const std::string header = "KESTRAN ITER.#  NEWTON-RAPHSON ITER.#   MAXIMUM NODE HEAD CHANGE";
    ASSERT_EQ(header.size(), 64u);
    set_three(LAMINAR1, LAMINAR2);
    solve(7);
    // Iteration 1 moves node 2 from 9.5 to 9.325351379 (hand), iteration 2
    // by nothing.
    EXPECT_EQ(trimmed_listing(), (std::vector<std::string>{
                                     header,
                                     "         7                   1                  0.1746486205",
                                     "         7                   2                  0.0000000000",
                                 }));

    // Turbulent tubes: the switches of the first regime decision stand above
    // the first row, and no row before the third converges.
    restart_listing();
    set_three(TURBULENT1, TURBULENT1);
    solve(2);
    const std::vector<std::string> lines = trimmed_listing();
    ASSERT_GE(lines.size(), 6u) << joined(lines);
    EXPECT_EQ(lines[0], header);
    EXPECT_EQ(lines[1].substr(0, 33), "tube   1 lam_re>=tcritrey lam_Re:");
    EXPECT_EQ(lines[2].substr(0, 33), "tube   2 lam_re>=tcritrey lam_Re:");
    EXPECT_EQ(lines[3].substr(0, 30), "         2                   1");
    EXPECT_EQ(static_cast<int>(lines.size()), 3 + c.CFP_NR_ITERATIONS);
    EXPECT_EQ(lines.back().substr(0, 30), "         2" + fio::format("(I20)", c.CFP_NR_ITERATIONS));

    // Print flags other than 1 write no table (laminar tubes: no switch
    // lines either).
    for (int flag : {0, 2}) {
        restart_listing();
        set_three(LAMINAR1, LAMINAR2);
        c.CFP_NR_PRINT_FLAG = flag;
        solve();
        EXPECT_EQ(c.CFP_NR_CONVERGED, 1);
        EXPECT_EQ(trimmed_listing(), std::vector<std::string>{}) << flag;
    }
}

TEST_F(PipeNewton, RegimesAndConvergenceWorkFromTheResidualHeads) {
    const double K1 = laminar_conductance(0.01, 100.0), K2 = laminar_conductance(0.012, 100.0);
    const double h_laminar = (K1 * 10.0 + K2 * 9.0) / (K1 + K2);
    // One iteration: the tube flows are those of the starting heads, not of
    // the stepped ones; not converged, so HCON has taken the step.
    set_three(LAMINAR1, LAMINAR2);
    c.CFP_NR_MAX_ITER = 1;
    solve();
    EXPECT_EQ(c.CFP_NR_CONVERGED, 0);
    EXPECT_NEAR(c.TUBE_FLOW(1, 1), K1 * 0.5, 1e-12 * K1);
    EXPECT_NEAR(c.TUBE_FLOW(2, 1), K2 * 0.5, 1e-12 * K2);
    EXPECT_EQ(c.HCON(2), c.HCON_ITER(2));
    EXPECT_NEAR(c.HCON(2), h_laminar, 1e-9);

    // A first step within a loose criterion converges at once: HCON keeps
    // the starting heads, HCON_ITER is one step ahead.
    set_three(LAMINAR1, LAMINAR2);
    c.CFP_NR_CRITERION = 1.0;
    solve();
    EXPECT_EQ(c.CFP_NR_CONVERGED, 1);
    EXPECT_EQ(c.CFP_NR_ITERATIONS, 1);
    EXPECT_EQ(c.HCON(2), 9.5);
    EXPECT_NEAR(c.HCON_ITER(2), h_laminar, 1e-9);

    // The same with turbulent tubes cannot converge before iteration 3.
    for (int limit : {1, 2}) {
        set_three(TURBULENT1, TURBULENT1);
        c.CFP_NR_CRITERION = 1.0;
        c.CFP_NR_MAX_ITER = limit;
        solve();
        EXPECT_EQ(c.CFP_NR_CONVERGED, 0) << limit;
        EXPECT_EQ(c.CFP_NR_ITERATIONS, limit);
    }
    c.CFP_NR_MAX_ITER = 3;
    set_three(TURBULENT1, TURBULENT1);
    c.CFP_NR_CRITERION = 1.0;
    solve();
    EXPECT_EQ(c.CFP_NR_CONVERGED, 1);
    EXPECT_EQ(c.CFP_NR_ITERATIONS, 3);
}

TEST_F(PipeNewton, RelaxationAndLimits) {
    // Relax 0.5: the fixed node starting at 12 halves its distance to 10 in
    // every iteration.
    set_three(LAMINAR1, LAMINAR2);
    c.HCON(1) = 12.0;
    c.CFP_NR_RELAX = 0.5;
    c.CFP_NR_MAX_ITER = 1;
    for (double expected : {11.0, 10.5, 10.25}) {
        solve();
        EXPECT_EQ(c.CFP_NR_CONVERGED, 0);
        EXPECT_EQ(c.HCON_ITER(1), expected);
        EXPECT_EQ(c.HCON(1), expected);
    }

    // Relax 0: no step; converged at iteration 1 while every tube is
    // laminar, at 3 while one is turbulent, with the heads as they started.
    const struct {
        PipeTube t;
        int regime, iterations;
    } still[] = {{LAMINAR1, 0, 1}, {TURBULENT1, 1, 3}};
    for (const auto& k : still) {
        set_three(k.t, k.t, 9.7);
        c.TUBE_REGIME(1) = c.TUBE_REGIME(2) = k.regime;
        c.CFP_NR_RELAX = 0.0;
        solve();
        EXPECT_EQ(c.CFP_NR_CONVERGED, 1);
        EXPECT_EQ(c.CFP_NR_ITERATIONS, k.iterations);
        EXPECT_EQ(c.HCON_ITER(2), 9.7);
        EXPECT_EQ(c.HCON(2), 9.7);
    }

    // A negative criterion never converges.
    set_three(LAMINAR1, LAMINAR2);
    c.CFP_NR_CRITERION = -1e-8;
    c.CFP_NR_MAX_ITER = 5;
    solve();
    EXPECT_EQ(c.CFP_NR_CONVERGED, 0);
    EXPECT_EQ(c.CFP_NR_ITERATIONS, 5);

    // No iteration allowed: nothing but the convergence flag changes.
    restart_listing();
    set_three(LAMINAR1, LAMINAR2);
    c.CFP_NR_MAX_ITER = 0;
    c.CFP_NR_ITERATIONS = 77;
    c.CFP_NR_CONVERGED = 1;
    for (int i = 1; i <= 3; ++i) c.HCON_ITER(i) = -3.0;
    solve();
    EXPECT_EQ(c.CFP_NR_CONVERGED, 0);
    EXPECT_EQ(c.CFP_NR_ITERATIONS, 77);
    EXPECT_EQ(c.HCON(2), 9.5);
    EXPECT_EQ(c.HCON_ITER(2), -3.0);
    EXPECT_EQ(c.TUBE_FLOW(1, 1), 0.0);
    EXPECT_EQ(trimmed_listing().size(), 1u);   // the header only
}

TEST_F(PipeNewton, ExchangeWithTheCellAndDirectRecharge) {
    // Node 2's cell at head 20 with exchange coefficient 1e-4 and a direct
    // recharge of 1e-5: K1 (h - 10) + K2 (h - 9) + X E (h - 20) = QDIR, where
    // X is 1 for an active or fixed-head cell and 0 for an inactive one.
    const double K1 = laminar_conductance(0.01, 100.0), K2 = laminar_conductance(0.012, 100.0);
    const double E = 1e-4, Q = 1e-5;
    for (int ibound : {1, -1, 0}) {
        SCOPED_TRACE(ibound);
        const double X = ibound != 0 ? 1.0 : 0.0;
        set_three(LAMINAR1, LAMINAR2);
        set_cell(2, ibound, 20.0);
        c.EXCH_COND(2) = E;
        c.QDIR(2) = Q;
        solve();
        EXPECT_EQ(c.CFP_NR_CONVERGED, 1);
        EXPECT_NEAR(c.HCON_ITER(2), (K1 * 10.0 + K2 * 9.0 + X * E * 20.0 + Q) / (K1 + K2 + X * E), 1e-9);
    }
    // Exchange and recharge of fixed nodes do not enter their equations.
    set_three(LAMINAR1, LAMINAR2);
    set_cell(1, 1, 50.0);
    c.EXCH_COND(1) = 1.0;
    c.QDIR(1) = 1.0;
    solve();
    EXPECT_EQ(c.HCON_ITER(1), 10.0);
    EXPECT_NEAR(c.HCON_ITER(2), (K1 * 10.0 + K2 * 9.0) / (K1 + K2), 1e-9);
}

TEST_F(PipeNewton, NodeEquationsOfTwoTubesBetweenTheSameNodes) {
    // Nodes 1 and 2 joined by tubes 1 and 2; node 3 fixed and alone. Both
    // flows enter the residual and both derivatives the diagonal; the
    // off-diagonal entry is the later slot's derivative, set, not added.
    set_three(LAMINAR1, LAMINAR2);
    for (int j = NBR_NEIGHBOUR; j <= 16; ++j) c.NBR(1, j) = c.NBR(2, j) = c.NBR(3, j) = 0;
    add_slot(1, 2, 1);
    add_slot(1, 2, 2);
    add_slot(2, 1, 1);
    add_slot(2, 1, 2);
    c.TUBE_NODES(2, 2) = 1;
    c.TUBE_NODES(2, 3) = 2;
    c.MXTUBE = 2;
    const double K1 = laminar_conductance(0.01, 100.0), K2 = laminar_conductance(0.012, 100.0);
    CFP1_NR_RESIDUAL(s_, c);
    EXPECT_NEAR(c.CFP_NR_RESIDUAL(2), (K1 + K2) * (9.5 - 10.0), 1e-12 * K1);
    EXPECT_EQ(c.CFP_NR_RESIDUAL(1), 0.0);
    EXPECT_EQ(c.CFP_NR_RESIDUAL(3), 0.0);
    CFP1_NR_JACOBIAN(s_, c);
    EXPECT_NEAR(c.CFP_NR_MATRIX(2, 2), K1 + K2, 1e-12 * K1);
    EXPECT_NEAR(c.CFP_NR_MATRIX(2, 1), -K2, 1e-12 * K2);
    EXPECT_EQ(c.CFP_NR_MATRIX(2, 3), 0.0);
    EXPECT_EQ(c.CFP_NR_MATRIX(1, 1), 1.0);
    EXPECT_EQ(c.CFP_NR_MATRIX(1, 2), 0.0);
    EXPECT_EQ(c.CFP_NR_MATRIX(3, 3), 1.0);
}

TEST_F(PipeNewton, ZeroJacobianRowStops) {
    // Node 2 in an inactive cell, both tubes turbulent, every head 10.
    set_chain({10.0, 10.0, 10.0}, {TURBULENT1, TURBULENT1});
    c.FIXED_HEAD(1) = c.FIXED_HEAD(3) = 10.0;
    c.TUBE_REGIME(1) = c.TUBE_REGIME(2) = 1;
    set_cell(2, 0, 10.0);
    c.EXCH_COND(2) = 1.0;
    const std::vector<std::string> console = trimmed_lines_of(expect_stop([&] { solve(); }));
    ASSERT_EQ(console.size(), 1u);
    EXPECT_EQ(collapsed(console[0]), "Singular Matrix 2");
}

TEST_F(PipeNewton, HeadChangeThatIsNotANumberNeverConverges) {
    set_three(LAMINAR1, LAMINAR2);
    set_cell(2, 1, std::numeric_limits<double>::quiet_NaN());
    c.EXCH_COND(2) = 1e-4;
    c.CFP_NR_MAX_ITER = 4;
    solve();
    EXPECT_EQ(c.CFP_NR_CONVERGED, 0);
    EXPECT_EQ(c.CFP_NR_ITERATIONS, 4);
}

TEST_F(PipeNewton, ImprovementStepCorrectsAnApproximateSolution) {
    // a = [[4, 1], [2, 3]], b = (1, 2): x = (0.1, 0.6).
    const std::vector<double> a = {4, 2, 1, 3};
    std::vector<double> lu = a;
    std::vector<double> pivot(2, 0.0);
    double parity = 0.0;
    CFP1_LU_DECOMPOSE(s_, lu, 2, 2, pivot, parity);
    std::vector<double> x = {0.1 + 0.01, 0.6 - 0.02};
    CFP1_IMPROVE_SOLUTION(s_, a, lu, 2, 2, pivot, std::vector<double>{1, 2}, x);
    EXPECT_NEAR(x[0], 0.1, 1e-15);
    EXPECT_NEAR(x[1], 0.6, 1e-15);

    std::vector<double> sum(3, -1.0);
    CFP1_ADD_VECTORS(std::vector<double>{1, 2, 3}, std::vector<double>{0.5, 0.25, 9}, sum, 2);
    EXPECT_EQ(sum, (std::vector<double>{1.5, 2.25, -1.0}));
    std::vector<double> copy(4, 0.0);
    CFP1_COPY_MATRIX(a, copy, 2, 2);
    EXPECT_EQ(copy, a);
}

}  // namespace
}  // namespace pelorin::test

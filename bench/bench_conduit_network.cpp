// Times the pipe network's Newton-Raphson solve on a chain of 100, 300 and
// 1000 nodes (tube i joins node i to node i + 1; the end nodes fixed at 100
// and 0; every node exchanging with a cell whose head bends around the line
// between them), with every tube laminar or with every other tube turbulent,
// beside Eigen's PartialPivLU on the same matrices:
//
// - BM_*LinearSolve: one linear system J d = -R of the first iteration, from
//   the starting heads: the program's Crout LU with its one refinement step
//   against PartialPivLU and its solve. One benchmark iteration copies the
//   matrix and solves.
// - BM_*NewtonRaphson: one whole call from the starting heads to
//   convergence (criterion 1e-8, relaxation 1): CFP1_NEWTON_RAPHSON against
//   the same iteration (the program's residual, Jacobian and regime
//   decision) with PartialPivLU in place of the dense solve.
//
// Counters: the order, the Newton-Raphson iterations, and the largest
// difference of the step (linear solve) or of the node heads (whole call)
// between the two solvers. After the run a summary prints, per case, the
// time ratio program / Eigen with the largest difference.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "basic/shared_data.hpp"
#include "bench_size.hpp"
#include "bench_summary.hpp"
#include "conduits/cfp1_data.hpp"
#include "conduits/cfp1_hydraulics.hpp"
#include "conduits/cfp1_newton.hpp"

#ifdef PELORIN_HAVE_EIGEN
#include <Eigen/Dense>
#endif

namespace {

using namespace pelorin;

int order_of(int argument) { return bench::scaled(argument); }

// The chain network with its grid, at the starting heads.
struct Chain {
    SharedData s;
    ConduitData c;
    std::vector<double> start;

    Chain(int n, bool half_turbulent) {
        s.NLAY = 1;
        s.NROW = 1;
        s.NCOL = n;
        s.SUBSURFACE_NODE_COUNT = s.TOTAL_NODE_COUNT = n;
        s.HNEW_AT = s.ws.reserve_x_double(n);
        s.IBOUND_AT = s.ws.reserve_x(n);
        s.ws.X.assign(static_cast<std::size_t>(s.ws.X_NEXT_FREE), 0.0f);
        c.CFP_MODE = 1;
        c.MXNODE = n;
        c.MXTUBE = n - 1;
        create_pipe_arrays(s, c);
        c.KIN_VISC = 1.0038027e-6;
        c.GRAV = 9.80665;
        c.CFP_NR_CRITERION = 1e-8;
        c.CFP_NR_MAX_ITER = 100;
        c.CFP_NR_RELAX = 1.0;
        c.CFP_NR_PRINT_FLAG = 0;
        start.resize(static_cast<std::size_t>(n));
        for (int i = 1; i <= n; ++i) {
            const double line = 100.0 * (n - i) / (n - 1);
            start[static_cast<std::size_t>(i - 1)] = line;
            s.IBOUND()(static_cast<std::size_t>(i)) = 1;
            s.HNEW()(static_cast<std::size_t>(i)) = line + 0.5 * std::sin(0.1 * i);
            c.NBR(i, 1) = i;
            c.NBR(i, 2) = i;
            c.NBR(i, 3) = 1;
            c.NBR(i, 4) = 1;
            c.GEOHIGHT(i) = -200.0;   // every tube full
            c.FIXED_HEAD(i) = -1.0;
            c.EXCH_COND(i) = 1e-3;
        }
        c.FIXED_HEAD(1) = 100.0;
        c.FIXED_HEAD(n) = 0.0;
        for (int t = 1; t <= n - 1; ++t) {
            c.NBR(t, NBR_NEIGHBOUR + (t == 1 ? 0 : 1)) = t + 1;
            c.NBR(t, NBR_TUBE + (t == 1 ? 0 : 1)) = t;
            c.NBR(t + 1, NBR_NEIGHBOUR) = t;
            c.NBR(t + 1, NBR_TUBE) = t;
            c.TUBE_NODES(t, 1) = t;
            c.TUBE_NODES(t, 2) = t;
            c.TUBE_NODES(t, 3) = t + 1;
            // Turbulent tubes never fall back, laminar ones never switch.
            const bool turbulent = half_turbulent && t % 2 == 1;
            const double row[6] = {double(t), 0.2, 100.0, 0.001, turbulent ? -1.0 : 2000.0, turbulent ? 4000.0 : 1e300};
            for (int j = 1; j <= 6; ++j) c.TUBE_DATA(t, j) = row[j - 1];
            c.TUBE_REGIME(t) = turbulent ? 1 : 0;
        }
        reset();
    }
    void reset() {
        for (int i = 1; i <= c.MXNODE; ++i) c.HCON(i) = start[static_cast<std::size_t>(i - 1)];
        c.CFP_NR_ITERATIONS = 0;
    }
    int n() const { return c.CFP_NR_ORDER; }
    std::vector<double> heads() const {
        const auto h = c.HCON_ITER.values();
        return {h.begin(), h.end()};
    }
};

// J and -R of the first iteration, column-major.
struct System {
    std::vector<double> a, b;
};
System first_system(Chain& chain) {
    chain.reset();
    CFP1_NR_RESIDUAL(chain.s, chain.c);
    CFP1_NR_JACOBIAN(chain.s, chain.c);
    System sys;
    const auto a = chain.c.CFP_NR_MATRIX.values();
    const auto r = chain.c.CFP_NR_RESIDUAL.values();
    sys.a.assign(a.begin(), a.end());
    for (double v : r) sys.b.push_back(-v);
    return sys;
}

// The program's solve of one system: LU, substitution, one refinement.
std::vector<double> dense_solve(SharedData& s, const System& sys, int n, std::vector<double>& lu,
                                std::vector<double>& pivot) {
    lu = sys.a;
    std::vector<double> x = sys.b;
    double parity = 0.0;
    CFP1_LU_DECOMPOSE(s, lu, n, n, pivot, parity);
    CFP1_LU_BACKSUBSTITUTE(lu, n, n, pivot, x);
    CFP1_IMPROVE_SOLUTION(s, sys.a, lu, n, n, pivot, sys.b, x);
    return x;
}

double largest_difference(const std::vector<double>& x, const std::vector<double>& y) {
    double d = 0.0;
    for (std::size_t i = 0; i < x.size() && i < y.size(); ++i) d = std::max(d, std::fabs(x[i] - y[i]));
    return d;
}

#ifdef PELORIN_HAVE_EIGEN
std::vector<double> eigen_solve(const System& sys, int n) {
    const Eigen::Map<const Eigen::MatrixXd> a(sys.a.data(), n, n);
    const Eigen::Map<const Eigen::VectorXd> b(sys.b.data(), n);
    const Eigen::PartialPivLU<Eigen::MatrixXd> lu(a);
    const Eigen::VectorXd x = lu.solve(b);
    return {x.data(), x.data() + n};
}

// The Newton-Raphson iteration of the program with PartialPivLU as the
// linear solver.
void eigen_newton_raphson(Chain& chain) {
    SharedData& s = chain.s;
    ConduitData& c = chain.c;
    const int n = c.CFP_NR_ORDER;
    c.CFP_NR_CONVERGED = 0;
    for (int k = 1; k <= c.CFP_NR_MAX_ITER; ++k) {
        c.CFP_NR_ITERATIONS = k;
        CFP1_NR_RESIDUAL(s, c);
        CFP1_NR_JACOBIAN(s, c);
        const Eigen::Map<const Eigen::MatrixXd> a(c.CFP_NR_MATRIX.values().data(), n, n);
        const Eigen::Map<const Eigen::VectorXd> r(c.CFP_NR_RESIDUAL.values().data(), n);
        const Eigen::VectorXd d = Eigen::PartialPivLU<Eigen::MatrixXd>(a).solve(-r);
        double change = 0.0;
        for (int i = 1; i <= n; ++i) {
            c.HCON_ITER(i) = c.HCON(i) + c.CFP_NR_RELAX * d(i - 1);
            change = std::max(change, std::fabs(c.HCON_ITER(i) - c.HCON(i)));
        }
        turb_re2(s, c);
        if (c.CFP_NR_CRITERION >= change && (k > 2 || c.TURB_TUBE_COUNT == 0)) {
            c.CFP_NR_CONVERGED = 1;
            return;
        }
        for (int i = 1; i <= n; ++i) c.HCON(i) = c.HCON_ITER(i);
    }
}
#endif

std::map<std::string, double> differences;   // by case name

std::string case_name(int n, bool turbulent) {
    return std::to_string(n) + (turbulent ? " nodes, half turbulent" : " nodes, laminar");
}

// ---------------------------------------------------------------- one linear solve

void BM_DenseLuLinearSolve(benchmark::State& state) {
    const int n = order_of(static_cast<int>(state.range(0)));
    const bool turbulent = state.range(1) != 0;
    Chain chain(n, turbulent);
    const System sys = first_system(chain);
    std::vector<double> lu, pivot(static_cast<std::size_t>(n));
    std::vector<double> x;
    for (auto _ : state) {
        x = dense_solve(chain.s, sys, n, lu, pivot);
        benchmark::DoNotOptimize(x.data());
    }
    state.counters["order"] = n;
#ifdef PELORIN_HAVE_EIGEN
    const double d = largest_difference(x, eigen_solve(sys, n));
    state.counters["max_step_difference"] = d;
    differences["step " + case_name(n, turbulent)] = d;
#endif
}
BENCHMARK(BM_DenseLuLinearSolve)
    ->ArgsProduct({{100, 300, 1000}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

#ifdef PELORIN_HAVE_EIGEN
void BM_EigenPartialPivLuLinearSolve(benchmark::State& state) {
    const int n = order_of(static_cast<int>(state.range(0)));
    Chain chain(n, state.range(1) != 0);
    const System sys = first_system(chain);
    std::vector<double> x;
    for (auto _ : state) {
        x = eigen_solve(sys, n);
        benchmark::DoNotOptimize(x.data());
    }
    state.counters["order"] = n;
}
BENCHMARK(BM_EigenPartialPivLuLinearSolve)
    ->ArgsProduct({{100, 300, 1000}, {0, 1}})
    ->Unit(benchmark::kMillisecond);
#endif

// ---------------------------------------------------------------- whole call

void BM_DenseLuNewtonRaphson(benchmark::State& state) {
    const int n = order_of(static_cast<int>(state.range(0)));
    const bool turbulent = state.range(1) != 0;
    Chain chain(n, turbulent);
    for (auto _ : state) {
        chain.reset();
        CFP1_NEWTON_RAPHSON(chain.s, chain.c, 1);
        if (chain.c.CFP_NR_CONVERGED != 1) state.SkipWithError("the Newton-Raphson iteration did not converge");
    }
    state.counters["order"] = n;
    state.counters["iterations"] = chain.c.CFP_NR_ITERATIONS;
#ifdef PELORIN_HAVE_EIGEN
    const std::vector<double> heads = chain.heads();
    Chain other(n, turbulent);
    eigen_newton_raphson(other);
    const double d = largest_difference(heads, other.heads());
    state.counters["max_head_difference"] = d;
    differences["heads " + case_name(n, turbulent)] = d;
#endif
}
BENCHMARK(BM_DenseLuNewtonRaphson)
    ->ArgsProduct({{100, 300, 1000}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

#ifdef PELORIN_HAVE_EIGEN
void BM_EigenPartialPivLuNewtonRaphson(benchmark::State& state) {
    const int n = order_of(static_cast<int>(state.range(0)));
    Chain chain(n, state.range(1) != 0);
    for (auto _ : state) {
        chain.reset();
        eigen_newton_raphson(chain);
        if (chain.c.CFP_NR_CONVERGED != 1) state.SkipWithError("the Newton-Raphson iteration did not converge");
    }
    state.counters["order"] = n;
    state.counters["iterations"] = chain.c.CFP_NR_ITERATIONS;
}
BENCHMARK(BM_EigenPartialPivLuNewtonRaphson)
    ->ArgsProduct({{100, 300, 1000}, {0, 1}})
    ->Unit(benchmark::kMillisecond);
#endif

void print_summary(const bench::SummaryReporter& reporter) {
    std::printf("\nPipe chain, program's dense LU against Eigen's PartialPivLU:\n");
    const struct {
        const char* what;
        const char* ours;
        const char* theirs;
        const char* difference;
    } levels[] = {{"linear solve", "BM_DenseLuLinearSolve", "BM_EigenPartialPivLuLinearSolve", "step "},
                  {"Newton-Raphson", "BM_DenseLuNewtonRaphson", "BM_EigenPartialPivLuNewtonRaphson", "heads "}};
    for (const auto& level : levels)
        for (int size : {100, 300, 1000})
            for (int turbulent : {0, 1}) {
                const std::string args = "/" + std::to_string(size) + "/" + std::to_string(turbulent);
                const auto ours = reporter.times.find(level.ours + args);
                if (ours == reporter.times.end()) continue;
                const std::string name = case_name(order_of(size), turbulent != 0);
                const auto theirs = reporter.times.find(level.theirs + args);
                if (theirs == reporter.times.end()) {
                    std::printf("  %-15s %-26s %10.3f ms; Eigen not built\n", level.what, name.c_str(), ours->second);
                    continue;
                }
                const auto d = differences.find(level.difference + name);
                std::printf("  %-15s %-26s %10.3f ms / %10.3f ms = %6.2f, largest difference %.3e\n", level.what,
                            name.c_str(), ours->second, theirs->second, ours->second / theirs->second,
                            d == differences.end() ? 0.0 : d->second);
            }
}

}  // namespace

int main(int argc, char** argv) { return pelorin::bench::run_with_summary(argc, argv, print_summary); }

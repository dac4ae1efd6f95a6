// Times the two cell-system solvers, the strongly implicit procedure and
// slice-successive over-relaxation, on a 100 x 100 x 10 confined model with
// log-normal hydraulic conductivity (fixed seed), each to a closure of 1e-4
// on the head change, next to Eigen's conjugate gradients with an
// incomplete Cholesky and with a diagonal preconditioner on the same
// matrix, each from the starting heads to a true relative residual of
// 10^-argument.
//
// Counters: outer iterations (cell solvers) or CG iterations, the largest
// head difference from a tightly converged solution of the same equations
// (CG to a relative residual of 1e-13), and the true residual of the
// active-cell equations reached, relative to that of the starting heads
// (true_relative_residual), the common measure of every solver here.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "bench_cell_model.hpp"
#include "bench_size.hpp"
#include "basic/shared_data.hpp"
#include "solvers/sip1.hpp"
#include "solvers/sor1.hpp"
#include "utilities/fortran_io.hpp"
#include "bench_scratch.hpp"

#ifdef PELORIN_HAVE_EIGEN
#include <Eigen/IterativeLinearSolvers>
#include <Eigen/Sparse>
#endif

namespace {

using namespace pelorin;

constexpr int NC = bench::scaled(100), NR = bench::scaled(100), NL = bench::scaled(10), CELLS = NC * NR * NL;
constexpr float HCLOSE = 1.0e-4f;

// Steady flow between fixed heads 100 (column 1) and 90 (column 100) with
// recharge on the top layer (bench_cell_model.hpp).
using Model = bench::CellModel;

const Model& model() {
    static const Model m = bench::make_cell_model(NC, NR, NL);
    return m;
}

#ifdef PELORIN_HAVE_EIGEN
using bench::eigen_system;
using bench::EigenSystem;
using bench::heads_of;

using Cg = Eigen::ConjugateGradient<Eigen::SparseMatrix<double>, Eigen::Lower | Eigen::Upper,
                                    Eigen::IncompleteCholesky<double>>;
#endif

// A tightly converged solution of the same equations.
const std::vector<double>& tight_heads() {
    static const std::vector<double> h = [] {
#ifdef PELORIN_HAVE_EIGEN
        EigenSystem e = eigen_system(model());
        Cg cg;
        cg.setTolerance(1e-13);
        cg.setMaxIterations(100000);
        cg.compute(e.a);
        return heads_of(e, cg.solve(e.b), model());
#else
        return model().start;
#endif
    }();
    return h;
}

// The true relative residual of heads h (bench_cell_model.hpp), as a counter.
void residual_counter(benchmark::State& state, const std::vector<double>& h) {
#ifdef PELORIN_HAVE_EIGEN
    static const EigenSystem e = eigen_system(model());
    state.counters["true_relative_residual"] = bench::true_relative_residual(e, model(), h);
#else
    (void)state, (void)h;
#endif
}

double largest_difference(const std::vector<double>& h) {
    const auto& ref = tight_heads();
    double d = 0.0;
    for (int n = 0; n < CELLS; ++n) d = std::max(d, std::fabs(h[n] - ref[n]));
    return d;
}

// The shared data of the model with the solver's input on unit 19 and the
// listing on the null device; define, allocate and read done.
enum class Solver { SIP, SOR };

struct Run {
    SharedData s;
    Sip1Package sip;
    Sor1Package sor;
    Solver solver;

    Run(Solver which, const std::string& input) : solver(which) {
        bench::define_bench_run(s, model(), input, "pelorin_bench_solver.in");
        if (which == Solver::SIP) {
            s.iunit(9) = 19;
            SIP1_ALLOCATE(s, sip);
        } else {
            s.iunit(11) = 19;
            SOR1_ALLOCATE(s, sor);
        }
        s.ws.X.assign(static_cast<std::size_t>(s.ws.X_NEXT_FREE) + 10, 0.0f);
        const Model& m = model();
        std::copy(m.ibound.begin(), m.ibound.end(), s.IBOUND().begin());
        std::copy(m.cond_row.begin(), m.cond_row.end(), s.COND_ROW().begin());
        std::copy(m.cond_col.begin(), m.cond_col.end(), s.COND_COL().begin());
        std::copy(m.cond_vert.begin(), m.cond_vert.end(), s.COND_VERT().begin());
        which == Solver::SIP ? SIP1_READ_STATIC(s, sip) : SOR1_READ_STATIC(s, sor);
    }
    ~Run() { fio::reset_for_tests(); }

    void reset_heads() { s.HNEW().copy_from(model().start.data()); }

    // The outer iterations of one steady step: the flow package's terms are
    // formed again before every solve.
    int solve_step() {
        const Model& m = model();
        for (s.KITER = 1; s.KITER <= s.MXITER; ++s.KITER) {
            std::copy(m.hdiag.begin(), m.hdiag.end(), s.HDIAG().begin());
            std::copy(m.rhs.begin(), m.rhs.end(), s.RHS().begin());
            solver == Solver::SIP ? SIP1_SOLVE(s, sip) : SOR1_SOLVE(s, sor);
            if (s.CONVERGED_FLAG != 0) break;
        }
        return s.KITER;
    }

    std::vector<double> heads() {
        std::vector<double> h(CELLS);
        s.HNEW().copy_to(h.data());
        return h;
    }
};

using bench::fields;

void run_cell_solver(benchmark::State& state, Solver which, const std::string& input) {
    tight_heads();
    Run run(which, input);
    int iterations = 0;
    for (auto _ : state) {
        state.PauseTiming();
        run.reset_heads();
        state.ResumeTiming();
        iterations = run.solve_step();
        if (run.s.CONVERGED_FLAG != 1) state.SkipWithError("did not converge");
    }
    state.counters["iterations"] = iterations;
    state.counters["max_head_error"] = largest_difference(run.heads());
    residual_counter(state, run.heads());
}

// 5 parameters from a given seed: argument 2 for WSEED 0.01, 3 for 0.001.
// (Seeds computed from this model, average 2.5e-4, give a largest parameter
// of 0.99975, with which the iteration diverges on grids of 100 columns.)
void BM_SIP(benchmark::State& state) {
    const std::string seed = state.range(0) == 2 ? "0.01" : "0.001";
    run_cell_solver(state, Solver::SIP,
                    fields({"2000", "5"}) + fields({"1.0", "1.0E-4", "0", seed, "1"}));
}

// Acceleration 1.0 (argument 10) or 1.9 (argument 19).
void BM_SOR(benchmark::State& state) {
    const std::string accel = state.range(0) == 10 ? "1.0" : "1.9";
    run_cell_solver(state, Solver::SOR, fields({"5000"}) + fields({accel, "1.0E-4", "1"}));
}

#ifdef PELORIN_HAVE_EIGEN
// Eigen's conjugate gradients with the given preconditioner from the
// starting heads to a true relative residual of 10^-argument.
template <class Preconditioner>
void eigen_cg(benchmark::State& state) {
    tight_heads();
    const EigenSystem e = eigen_system(model());
    const Eigen::VectorXd x0 = bench::start_of(e, model());
    const double tolerance = bench::eigen_tolerance(e, model(), std::pow(10.0, -static_cast<double>(state.range(0))));
    Eigen::VectorXd x;
    int iterations = 0;
    for (auto _ : state) {
        Eigen::ConjugateGradient<Eigen::SparseMatrix<double>, Eigen::Lower | Eigen::Upper, Preconditioner> cg;
        cg.setTolerance(tolerance);
        cg.compute(e.a);  // the factorisation is part of each solve, as in a new outer iteration
        x = cg.solveWithGuess(e.b, x0);
        iterations = static_cast<int>(cg.iterations());
        benchmark::DoNotOptimize(x.data());
    }
    state.counters["iterations"] = iterations;
    state.counters["max_head_error"] = largest_difference(heads_of(e, x, model()));
    residual_counter(state, heads_of(e, x, model()));
}
void BM_EigenCgIncompleteCholesky(benchmark::State& state) { eigen_cg<Eigen::IncompleteCholesky<double>>(state); }
void BM_EigenCgDiagonal(benchmark::State& state) { eigen_cg<Eigen::DiagonalPreconditioner<double>>(state); }
BENCHMARK(BM_EigenCgIncompleteCholesky)->Arg(6)->Arg(8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EigenCgDiagonal)->Arg(6)->Arg(8)->Unit(benchmark::kMillisecond);
#endif

BENCHMARK(BM_SIP)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SOR)->Arg(10)->Arg(19)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

// Times the conjugate-gradient solver of the cell system (PCG2) on a
// 100 x 100 x 10 confined heterogeneous model and the direct solver (DE45)
// on a 50 x 50 x 10 one, each beside Eigen on the same equations:
// ConjugateGradient with IncompleteCholesky and with a diagonal
// preconditioner (from the starting heads to a true relative residual of
// 10^-argument) for PCG2, SimplicialLDLT for DE45. One benchmark iteration is one complete solution from the start
// heads (for PCG2 and Eigen's CG: preconditioner set-up included; for DE45
// and LDLT: numbering, elimination and substitution included).
//
// Counters: inner (CG) iterations, the largest head difference from a
// tightly converged solution of the same equations, and the true residual
// of the active-cell equations reached, relative to that of the starting
// heads (true_relative_residual), the common measure of every solver here.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "basic/shared_data.hpp"
#include "bench_cell_model.hpp"
#include "bench_size.hpp"
#include "solvers/de45.hpp"
#include "solvers/pcg2.hpp"
#include "utilities/fortran_io.hpp"

#ifdef PELORIN_HAVE_EIGEN
#include <Eigen/IterativeLinearSolvers>
#include <Eigen/SparseCholesky>
#endif

namespace {

using namespace pelorin;
using bench::CellModel;

const CellModel& large_model() {
    static const CellModel m = bench::make_cell_model(bench::scaled(100), bench::scaled(100), bench::scaled(10));
    return m;
}
const CellModel& direct_model() {
    static const CellModel m = bench::make_cell_model(bench::scaled(50), bench::scaled(50), bench::scaled(10));
    return m;
}

#ifdef PELORIN_HAVE_EIGEN
using Cg = Eigen::ConjugateGradient<Eigen::SparseMatrix<double>, Eigen::Lower | Eigen::Upper,
                                    Eigen::IncompleteCholesky<double>>;

std::vector<double> tight_solution(const CellModel& m) {
    bench::EigenSystem e = bench::eigen_system(m);
    Cg cg;
    cg.setTolerance(1e-13);
    cg.setMaxIterations(100000);
    cg.compute(e.a);
    return bench::heads_of(e, cg.solve(e.b), m);
}
#else
std::vector<double> tight_solution(const CellModel& m) { return m.start; }
#endif

const std::vector<double>& tight(const CellModel& m) {
    static const std::vector<double> large = tight_solution(large_model());
    static const std::vector<double> direct = tight_solution(direct_model());
    return &m == &large_model() ? large : direct;
}

// The true relative residual of heads h (bench_cell_model.hpp), as a counter.
void residual_counter(benchmark::State& state, const CellModel& m, const std::vector<double>& h) {
#ifdef PELORIN_HAVE_EIGEN
    static const bench::EigenSystem large = bench::eigen_system(large_model());
    static const bench::EigenSystem direct = bench::eigen_system(direct_model());
    state.counters["true_relative_residual"] =
        bench::true_relative_residual(&m == &large_model() ? large : direct, m, h);
#else
    (void)state, (void)m, (void)h;
#endif
}

double largest_difference(const CellModel& m, const std::vector<double>& h) {
    const auto& ref = tight(m);
    double d = 0.0;
    for (int n = 0; n < m.cells(); ++n) d = std::max(d, std::fabs(h[n] - ref[n]));
    return d;
}

// The shared data of a model with the solver's input on unit 19.
struct Run {
    SharedData s;
    const CellModel& m;

    Run(const CellModel& model, const std::string& input) : m(model) {
        bench::define_bench_run(s, m, input, "pelorin_bench_direct_and_pcg.in");
    }
    void allocate() {
        s.ws.X.assign(static_cast<std::size_t>(s.ws.X_NEXT_FREE) + 10, 0.0f);
        auto ib = s.IBOUND();
        std::copy(m.ibound.begin(), m.ibound.end(), ib.begin());
    }
    // Start heads and the formulated equations.
    void formulate() {
        s.HNEW().copy_from(m.start.data());
        std::copy(m.cond_row.begin(), m.cond_row.end(), s.COND_ROW().begin());
        std::copy(m.cond_col.begin(), m.cond_col.end(), s.COND_COL().begin());
        std::copy(m.cond_vert.begin(), m.cond_vert.end(), s.COND_VERT().begin());
        std::copy(m.hdiag.begin(), m.hdiag.end(), s.HDIAG().begin());
        std::copy(m.rhs.begin(), m.rhs.end(), s.RHS().begin());
    }
    std::vector<double> heads() {
        std::vector<double> h(m.cells());
        s.HNEW().copy_to(h.data());
        return h;
    }
    ~Run() { fio::reset_for_tests(); }
};

// ---------------------------------------------------------------- PCG2

void pcg2(benchmark::State& state, int type) {
    // Two calls allowed, so that one call ends at the inner closure and keeps
    // its iteration count; closure 1e-4 on the head change and 1e-3 on the
    // residual; nothing printed.
    const std::string input = "         2      1000" + std::string(9, ' ') + std::to_string(type) +
                              "\n    0.0001     0.001       1.0         2       999         2\n";
    Run run(large_model(), input);
    Pcg2Package p;
    run.s.iunit(15) = 19;
    PCG2_ALLOCATE(run.s, p);
    PCG2_READ_STATIC(run.s, p);
    run.allocate();
    int iterations = 0;
    for (auto _ : state) {
        state.PauseTiming();
        run.formulate();
        state.ResumeTiming();
        PCG2_SOLVE(run.s, p);
        iterations = p.PCG2_ITERATION_COUNT;
    }
    state.counters["iterations"] = iterations;
    state.counters["max_head_error"] = largest_difference(run.m, run.heads());
    residual_counter(state, run.m, run.heads());
}
void BM_Pcg2_ModifiedIncompleteCholesky(benchmark::State& state) { pcg2(state, 1); }
void BM_Pcg2_IncompleteCholesky(benchmark::State& state) { pcg2(state, 0); }
void BM_Pcg2_Polynomial(benchmark::State& state) { pcg2(state, 2); }
BENCHMARK(BM_Pcg2_ModifiedIncompleteCholesky)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Pcg2_IncompleteCholesky)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Pcg2_Polynomial)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------- DE45

void de45(benchmark::State& state, bool reuse) {
    // No iteration; IFREQ 3 eliminates at every call, IFREQ 1 reuses the
    // elimination after the first step (substitution only).
    const std::string input = "1 0 0 0\n" + std::string(9, ' ') + (reuse ? "1" : "3") +
                              "         2       1.0     0.001         1\n";
    Run run(direct_model(), input);
    De45Package p;
    run.s.iunit(10) = 19;
    DE45_ALLOCATE(run.s, p);
    DE45_READ_STATIC(run.s, p);
    run.allocate();
    run.s.DELT = 1.0;
    if (reuse) {
        run.formulate();
        DE45_SOLVE(run.s, p);
        run.s.KSTP = 2;
    }
    for (auto _ : state) {
        state.PauseTiming();
        run.formulate();
        state.ResumeTiming();
        DE45_SOLVE(run.s, p);
    }
    state.counters["band_width_plus_1"] = p.DE45_BAND_WIDTH;
    state.counters["max_head_error"] = largest_difference(run.m, run.heads());
    residual_counter(state, run.m, run.heads());
}
void BM_De45_Eliminate(benchmark::State& state) { de45(state, false); }
void BM_De45_ReusedElimination(benchmark::State& state) { de45(state, true); }
BENCHMARK(BM_De45_Eliminate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_De45_ReusedElimination)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------- Eigen

#ifdef PELORIN_HAVE_EIGEN
// Eigen's conjugate gradients with the given preconditioner from the
// starting heads to a true relative residual of 10^-argument.
template <class Preconditioner>
void eigen_cg(benchmark::State& state) {
    const CellModel& m = large_model();
    const bench::EigenSystem e = bench::eigen_system(m);
    const Eigen::VectorXd x0 = bench::start_of(e, m);
    const double tolerance = bench::eigen_tolerance(e, m, std::pow(10.0, -static_cast<double>(state.range(0))));
    Eigen::VectorXd x;
    int iterations = 0;
    for (auto _ : state) {
        Eigen::ConjugateGradient<Eigen::SparseMatrix<double>, Eigen::Lower | Eigen::Upper, Preconditioner> cg;
        cg.setTolerance(tolerance);
        cg.setMaxIterations(10000);
        cg.compute(e.a);
        x = cg.solveWithGuess(e.b, x0);
        iterations = static_cast<int>(cg.iterations());
        benchmark::DoNotOptimize(x.data());
    }
    state.counters["iterations"] = iterations;
    state.counters["max_head_error"] = largest_difference(m, bench::heads_of(e, x, m));
    residual_counter(state, m, bench::heads_of(e, x, m));
}
void BM_Eigen_ConjugateGradient_IncompleteCholesky(benchmark::State& state) {
    eigen_cg<Eigen::IncompleteCholesky<double>>(state);
}
void BM_Eigen_ConjugateGradient_Diagonal(benchmark::State& state) {
    eigen_cg<Eigen::DiagonalPreconditioner<double>>(state);
}
BENCHMARK(BM_Eigen_ConjugateGradient_IncompleteCholesky)->Arg(6)->Arg(8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Eigen_ConjugateGradient_Diagonal)->Arg(6)->Arg(8)->Unit(benchmark::kMillisecond);

void BM_Eigen_SimplicialLDLT(benchmark::State& state) {
    const CellModel& m = direct_model();
    const bench::EigenSystem e = bench::eigen_system(m);
    Eigen::VectorXd x;
    for (auto _ : state) {
        Eigen::SimplicialLDLT<Eigen::SparseMatrix<double>> ldlt;
        ldlt.compute(e.a);
        x = ldlt.solve(e.b);
        benchmark::DoNotOptimize(x.data());
    }
    state.counters["max_head_error"] = largest_difference(m, bench::heads_of(e, x, m));
    residual_counter(state, m, bench::heads_of(e, x, m));
}
BENCHMARK(BM_Eigen_SimplicialLDLT)->Unit(benchmark::kMillisecond);

// The factorisation alone against a reused elimination: one solve with the
// factor of an earlier compute.
void BM_Eigen_SimplicialLDLT_SolveOnly(benchmark::State& state) {
    const CellModel& m = direct_model();
    const bench::EigenSystem e = bench::eigen_system(m);
    Eigen::SimplicialLDLT<Eigen::SparseMatrix<double>> ldlt;
    ldlt.compute(e.a);
    Eigen::VectorXd x;
    for (auto _ : state) {
        x = ldlt.solve(e.b);
        benchmark::DoNotOptimize(x.data());
    }
}
BENCHMARK(BM_Eigen_SimplicialLDLT_SolveOnly)->Unit(benchmark::kMillisecond);
#endif

}  // namespace

BENCHMARK_MAIN();

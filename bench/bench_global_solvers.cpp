// Times the PCG4 and PCG5 solvers of the global sparse system on
// heterogeneous confined models of 100 x 100 x 10 and 250 x 250 x 10 cells
// (log-normal K, fixed seed; bench/bench_cell_model.hpp), next to Eigen's
// BiCGSTAB with an IncompleteLUT preconditioner and Eigen's conjugate
// gradients with a diagonal preconditioner on the same system, exported in
// MatrixMarket form and read back (tests/support/matrix_market.hpp), the
// fixed-head rows and columns removed for the references. Every case
// reports the true residual of the active-cell equations it reached,
// relative to that of the starting heads (true_relative_residual); the
// ToResidual cases and the references stop at the same value of it.
//
// BM_PCG4_Solve/<columns>/<orthogonalisations>: one PCG4_SOLVE from the
//   starting heads (incomplete factor and conjugate gradients, or ORTHOMIN
//   with 5 orthogonalisations, to the inner closure: relative residual and
//   largest change at most 0.01 x HCLOSE = 1e-6).
// BM_PCG4_Step/<columns>: the outer iterations of the steady step to HCLOSE
//   1e-4 (loading of the grid rows and a solve per iteration).
// BM_PCG5_Solve/<columns>/<IACCELS>: one PCG5_SOLVE from the starting heads
//   (red-black ordering, incomplete factors of fill level 1, and the
//   acceleration: IACCELS 0 ORTHOMIN, -2 CGS, -3 CGSTAB, -4 restarted
//   GMRES; 5 orthogonal vectors except for ORTHOMIN in this flow-only run,
//   where the library keeps its minimum of 2), ending at a relative residual
//   of 1e-4 or changes of at most 0.01 x HCLOSE = 1e-6.
// BM_PCG5_Step/<columns>/<IACCELS>: the outer iterations of the steady step
//   to HCLOSE 1e-4 (loading of the grid rows, factorisation and solve per
//   iteration).
// BM_PCG4_ToResidual/<columns>/<orthogonalisations>/<digits>,
// BM_PCG5_ToResidual/<columns>/<IACCELS>/<digits>: solves repeated from the
//   starting heads (grid rows loaded before each) until the true relative
//   residual is at most 10^-digits.
// BM_EigenCgDiagonal/<columns>/<digits>: conjugate gradients with a
//   diagonal preconditioner to a true relative residual of 10^-digits.
// BM_EigenBiCGSTAB_IncompleteLUT/<columns>/<preconditioner>/<digits>:
//   factor and solve of the same system for the change from the starting
//   heads to a true relative residual of 10^-digits (6: the inner closure of
//   PCG4; 8: about the accuracy PCG4 reaches); preconditioner 1: drop
//   tolerance 1e-3 and fill factor 1, 2: the library's default ILUT (drop
//   tolerance 1e-12, fill factor 10).
// Counters: inner (or outer) iterations and the largest head difference
// from a tightly converged solution of the exported system.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "../tests/support/matrix_market.hpp"
#include "basic/shared_data.hpp"
#include "bench_cell_model.hpp"
#include "bench_exported_system.hpp"
#include "bench_global_run.hpp"
#include "bench_size.hpp"
#include "newton/global_system.hpp"
#include "solvers/pcg4.hpp"
#include "solvers/pcg5.hpp"
#include "solvers/sparse_library/mat1.hpp"
#include "utilities/fortran_io.hpp"
#include "bench_scratch.hpp"

#ifdef PELORIN_HAVE_EIGEN
#include <Eigen/IterativeLinearSolvers>
#include <Eigen/Sparse>
#endif

namespace {

using namespace pelorin;

constexpr int NL = 10;
constexpr int INPUT_UNIT = 19;

using bench::fields;

std::filesystem::path work_folder() { return bench::scratch_folder(); }

const bench::CellModel& model(int n) {
    static std::map<int, std::unique_ptr<bench::CellModel>> models;
    auto& m = models[n];
    if (!m) m = std::make_unique<bench::CellModel>(bench::make_cell_model(bench::scaled(n), bench::scaled(n), bench::scaled(NL)));
    return *m;
}

using bench::GlobalSolverRun;

// PCG4 (plain conjugate gradients, HCLOSE 1e-4, summary of every inner
// solve on the listing file).
struct Pcg4Run : GlobalSolverRun {
    Pcg4Package p;
    std::filesystem::path listing;

    // north 0: conjugate gradients (a flow-only run reads three fields);
    // else ORTHOMIN with that many orthogonalisations (a transport run).
    explicit Pcg4Run(int n, int north = 0)
        : GlobalSolverRun(model(n),
                          fields({"50", "5000", "0", "0", "0", "0", "0"}) +
                              (north == 0 ? fields({"1.0E-4", "1", "0"})
                                          : fields({"1.0E-4", "1", std::to_string(north), "0"})),
                          "pelorin_bench_pcg4.in") {
        listing = work_folder() / ("pcg4_" + std::to_string(n) + ".lst");
        fio::open(6, listing.string(), fio::Form::Formatted, fio::Status::Replace);
        s.RUN_MODE = north == 0 ? 0 : 1;
        s.iunit(13) = INPUT_UNIT;
        PCG4_ALLOCATE(s, p);
        place_model();
        load();
    }

    void solve() { PCG4_SOLVE(s, p); }
    void solve_once() {
        s.KITER = 1;
        solve();
    }
    int solve_step() {
        return iterate([this] { PCG4_SOLVE(s, p); });
    }
    // Inner iterations of the last solve, from its summary on the listing.
    int last_inner_iterations() {
        fio::flush(6);
        std::ifstream in(listing);
        std::string line, last;
        while (std::getline(in, line))
            if (line.find("ITERATION COUNT     =") != std::string::npos) last = line;
        return last.empty() ? -1 : std::stoi(last.substr(last.find('=') + 1));
    }
};

// PCG5 (HCLOSE 1e-4, fill level 1, red-black ordering, the library silent,
// the given acceleration), the pattern analysed.
struct Pcg5Run : GlobalSolverRun {
    Pcg5Package p;

    Pcg5Run(int n, int accel)
        : GlobalSolverRun(model(n),
                          fields({"50", "5000", "0", "0", "0", "0", "0"}) +
                              fields({"1.0E-4", "3", "5", "1", std::to_string(accel), "0", "0", "0"}),
                          "pelorin_bench_pcg5.in") {
        s.iunit(35) = INPUT_UNIT;
        PCG5_ALLOCATE(s, p, 0);
        place_model();
        PCG5_SETUP(s, p);
        load();
    }

    void solve() { PCG5_SOLVE(s, p); }
    void solve_once() {
        s.KITER = 1;
        solve();
    }
    int solve_step() {
        return iterate([this] { PCG5_SOLVE(s, p); });
    }
};

// The exported system of a model: matrix, right-hand side and starting heads.
struct ExportedSystem {
    std::string a, b, x0;
};

const ExportedSystem& exported(int n) {
    static std::map<int, ExportedSystem> files;
    auto found = files.find(n);
    if (found != files.end()) return found->second;
    Pcg4Run run(n);
    const std::string stem = (work_folder() / ("global_" + std::to_string(n))).string();
    ExportedSystem e{stem + "_a.mtx", stem + "_b.mtx", stem + "_x0.mtx"};
    const int cells = run.m.cells();
    test::write_matrix_market(e.a, cells, run.s.NR_IA, run.s.NR_JA, run.s.NR_A);
    std::vector<double> b(cells);
    run.s.NR_RHS().copy_to(b.data());
    test::write_matrix_market_vector(e.b, b);
    test::write_matrix_market_vector(e.x0, run.m.start);
    return files[n] = e;
}

#ifdef PELORIN_HAVE_EIGEN
using SparseMatrix = Eigen::SparseMatrix<double, Eigen::RowMajor>;
using Solver = Eigen::BiCGSTAB<SparseMatrix, Eigen::IncompleteLUT<double>>;
using EigenSystem = bench::ReducedSystem;
using bench::heads_of;

const EigenSystem& reduced(int n) {
    static std::map<int, EigenSystem> systems;
    auto found = systems.find(n);
    if (found != systems.end()) return found->second;
    const ExportedSystem& e = exported(n);
    const bench::CellModel& m = model(n);
    std::vector<bool> active(m.cells());
    for (int c = 0; c < m.cells(); ++c) active[c] = m.ibound[c] > 0;
    return systems[n] = bench::reduced_system(e.a, e.b, e.x0, active);
}

double true_relative_residual(int n, const std::vector<double>& h) {
    return bench::true_relative_residual(reduced(n), h);
}
#endif

// A tightly converged solution of the exported system.
const std::vector<double>& tight_heads(int n) {
    static std::map<int, std::vector<double>> heads;
    auto found = heads.find(n);
    if (found != heads.end()) return found->second;
#ifdef PELORIN_HAVE_EIGEN
    const EigenSystem& e = reduced(n);
    Solver solver;
    solver.setTolerance(1e-13);
    solver.setMaxIterations(100000);
    solver.compute(e.a);
    return heads[n] = heads_of(e, solver.solve(e.r0));
#else
    return heads[n] = model(n).start;
#endif
}

double largest_difference(int n, const std::vector<double>& h) {
    const auto& ref = tight_heads(n);
    double d = 0.0;
    for (std::size_t c = 0; c < h.size(); ++c) d = std::max(d, std::fabs(h[c] - ref[c]));
    return d;
}

// The true relative residual reached, as a counter.
void residual_counter(benchmark::State& state, int n, const std::vector<double>& h) {
#ifdef PELORIN_HAVE_EIGEN
    state.counters["true_relative_residual"] = true_relative_residual(n, h);
#else
    (void)state, (void)n, (void)h;
#endif
}

void BM_PCG4_Solve(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    tight_heads(n);
    Pcg4Run run(n, static_cast<int>(state.range(1)));
    for (auto _ : state) {
        state.PauseTiming();
        run.reset_heads();
        state.ResumeTiming();
        run.solve_once();
    }
    state.counters["iterations"] = run.last_inner_iterations();
    state.counters["max_head_error"] = largest_difference(n, run.heads());
    residual_counter(state, n, run.heads());
}

// The steady step from the starting heads, timed; its outer iterations and
// the largest difference from the tight heads as counters.
template <class Run>
void time_step(benchmark::State& state, int n, Run& run) {
    int outer = 0;
    for (auto _ : state) {
        state.PauseTiming();
        run.reset_heads();
        state.ResumeTiming();
        outer = run.solve_step();
        if (run.s.CONVERGED_FLAG != 1) state.SkipWithError("did not converge");
    }
    state.counters["outer_iterations"] = outer;
    state.counters["max_head_error"] = largest_difference(n, run.heads());
    residual_counter(state, n, run.heads());
}

void BM_PCG4_Step(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    tight_heads(n);
    Pcg4Run run(n);
    time_step(state, n, run);
}

BENCHMARK(BM_PCG4_Solve)->Args({100, 0})->Args({100, 5})->Args({250, 0})->Args({250, 5})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PCG4_Step)->Arg(100)->Arg(250)->Unit(benchmark::kMillisecond);

void BM_PCG5_Solve(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    tight_heads(n);
    Pcg5Run run(n, static_cast<int>(state.range(1)));
    for (auto _ : state) {
        state.PauseTiming();
        run.reset_heads();
        run.load();
        state.ResumeTiming();
        run.solve_once();
    }
    state.counters["iterations"] = MAT1_STATE.nitr;
    state.counters["max_head_error"] = largest_difference(n, run.heads());
    residual_counter(state, n, run.heads());
}

void BM_PCG5_Step(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    tight_heads(n);
    Pcg5Run run(n, static_cast<int>(state.range(1)));
    time_step(state, n, run);
}

void pcg5_cases(benchmark::internal::Benchmark* b) {
    for (int n : {100, 250})
        for (int accel : {0, -2, -3, -4}) b->Args({n, accel});
}
BENCHMARK(BM_PCG5_Solve)->Apply(pcg5_cases)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PCG5_Step)->Apply(pcg5_cases)->Unit(benchmark::kMillisecond);

#ifdef PELORIN_HAVE_EIGEN
// Solves from the starting heads, the grid rows loaded again before each,
// until the true relative residual is at most 10^-digits (at most MXITER
// solves): the slot's solvers stopped where the references stop. The
// residual checks between solves are not timed.
template <class Run>
void time_to_residual(benchmark::State& state, int n, Run& run, int digits) {
    const double target = std::pow(10.0, -static_cast<double>(digits));
    int calls = 0;
    for (auto _ : state) {
        state.PauseTiming();
        run.reset_heads();
        state.ResumeTiming();
        bool reached = false;
        for (run.s.KITER = 1; run.s.KITER <= run.s.MXITER && !reached; ++run.s.KITER) {
            run.load();
            run.solve();
            state.PauseTiming();
            reached = true_relative_residual(n, run.heads()) <= target;
            calls = run.s.KITER;
            state.ResumeTiming();
        }
        if (!reached) state.SkipWithError("the residual target was not reached");
    }
    state.counters["solves"] = calls;
    state.counters["max_head_error"] = largest_difference(n, run.heads());
    residual_counter(state, n, run.heads());
}

// BM_PCG4_ToResidual/<columns>/<orthogonalisations>/<digits>
void BM_PCG4_ToResidual(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    tight_heads(n);
    Pcg4Run run(n, static_cast<int>(state.range(1)));
    time_to_residual(state, n, run, static_cast<int>(state.range(2)));
}

// BM_PCG5_ToResidual/<columns>/<IACCELS>/<digits>
void BM_PCG5_ToResidual(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    tight_heads(n);
    Pcg5Run run(n, static_cast<int>(state.range(1)));
    time_to_residual(state, n, run, static_cast<int>(state.range(2)));
}

void pcg4_residual_cases(benchmark::internal::Benchmark* b) {
    for (int n : {100, 250})
        for (int north : {0, 5})
            for (int digits : {6, 8}) b->Args({n, north, digits});
}
void pcg5_residual_cases(benchmark::internal::Benchmark* b) {
    for (int n : {100, 250})
        for (int accel : {0, -2, -3, -4})
            for (int digits : {6, 8}) b->Args({n, accel, digits});
}
BENCHMARK(BM_PCG4_ToResidual)->Apply(pcg4_residual_cases)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PCG5_ToResidual)->Apply(pcg5_residual_cases)->Unit(benchmark::kMillisecond);
#endif

#ifdef PELORIN_HAVE_EIGEN
void BM_EigenBiCGSTAB_IncompleteLUT(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    tight_heads(n);
    const EigenSystem& e = reduced(n);
    Eigen::VectorXd d;
    int iterations = 0;
    double factor_seconds = 0.0;
    for (auto _ : state) {
        Solver solver;
        if (state.range(1) == 1) {
            solver.preconditioner().setDroptol(1e-3);
            solver.preconditioner().setFillfactor(1);
        }
        solver.setTolerance(std::pow(10.0, -static_cast<double>(state.range(2))));
        const auto start = std::chrono::steady_clock::now();
        solver.compute(e.a);  // the factor is part of every solve, as in PCG4
        factor_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        d = solver.solve(e.r0);
        iterations = static_cast<int>(solver.iterations());
        benchmark::DoNotOptimize(d.data());
    }
    state.counters["iterations"] = iterations;
    state.counters["factor_seconds"] = factor_seconds;
    state.counters["max_head_error"] = largest_difference(n, heads_of(e, d));
    residual_counter(state, n, heads_of(e, d));
}
BENCHMARK(BM_EigenBiCGSTAB_IncompleteLUT)
    ->Args({100, 1, 6})
    ->Args({100, 1, 8})
    ->Args({100, 2, 6})
    ->Args({100, 2, 8})
    ->Args({250, 1, 6})
    ->Args({250, 1, 8})
    ->Args({250, 2, 6})
    ->Args({250, 2, 8})
    ->Unit(benchmark::kMillisecond);

// BM_EigenCgDiagonal/<columns>/<digits>: conjugate gradients with a
// diagonal preconditioner on the same equations, to a true relative
// residual of 10^-digits.
void BM_EigenCgDiagonal(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    tight_heads(n);
    const EigenSystem& e = reduced(n);
    Eigen::VectorXd d;
    int iterations = 0;
    for (auto _ : state) {
        Eigen::ConjugateGradient<SparseMatrix, Eigen::Lower | Eigen::Upper, Eigen::DiagonalPreconditioner<double>> cg;
        cg.setTolerance(std::pow(10.0, -static_cast<double>(state.range(1))));
        cg.setMaxIterations(100000);
        cg.compute(e.a);
        d = cg.solve(e.r0);
        iterations = static_cast<int>(cg.iterations());
        benchmark::DoNotOptimize(d.data());
    }
    state.counters["iterations"] = iterations;
    state.counters["max_head_error"] = largest_difference(n, heads_of(e, d));
    residual_counter(state, n, heads_of(e, d));
}
BENCHMARK(BM_EigenCgDiagonal)->Args({100, 6})->Args({100, 8})->Args({250, 6})->Args({250, 8})->Unit(benchmark::kMillisecond);
#endif

}  // namespace

BENCHMARK_MAIN();

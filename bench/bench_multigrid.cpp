// Times the multigrid solver package (LMG, slot 34) on heterogeneous
// confined models of 250 x 250 x 10 and 200 x 200 x 25 cells (log-normal K,
// sigma of ln K = 2, fixed seed; bench_cell_model.hpp), next to the same
// library called directly on the same equations and Eigen's conjugate
// gradients with a diagonal preconditioner.
//
// BM_MultigridSlot/<columns>/<layers>: one SAMG_SOLVE from the starting
//   heads on the loaded global system (row scaling, pattern copy, the
//   library's set-up and solve to EPS = 1e-8, heads back, change scan); the
//   first solve of the process, which also starts MPI, is timed apart
//   (counter first_call_ms, of which library_start_ms for MPI and hypre).
// BM_HypreBoomerAmgPcg/<columns>/<layers>: the active-cell equations
//   (fixed heads moved to the right-hand side, as bench_cell_model.hpp
//   exports them) handed to hypre directly: IJ matrix and vectors, BoomerAMG
//   with the settings of the slot, conjugate gradients to a relative
//   residual of 1e-8 from the same starting heads.
// BM_HypreBoomerAmgPcgDefaults/<columns>/<layers>: the same direct call with
//   BoomerAMG on the library's default settings (the standalone reference),
//   to the same relative residual.
// BM_EigenCgDiagonal/<columns>/<layers>: Eigen's conjugate gradients with a
//   diagonal preconditioner on the same equations to a relative residual of
//   1e-8.
// BM_SlotOverDirect/<columns>/<layers>: the slot and the direct call in turn
//   in every iteration, each timed by the CPU time of the thread (the machine
//   is shared, so wall time is noisy); counters: the smallest time of each
//   and their ratio.
// Counters: iterations, the relative residual reached, and the largest head
// difference from the heads of the direct library call.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <limits>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <mpi.h>

#include <HYPRE.h>
#include <HYPRE_IJ_mv.h>
#include <HYPRE_krylov.h>
#include <HYPRE_parcsr_ls.h>

#include "basic/shared_data.hpp"
#include "bench_cell_model.hpp"
#include "bench_hypre_reference.hpp"
#include "bench_size.hpp"
#include "newton/global_system.hpp"
#include "solvers/amg_backend.hpp"
#include "solvers/samg.hpp"
#include "utilities/fortran_io.hpp"
#include "bench_scratch.hpp"

#ifdef PELORIN_HAVE_EIGEN
#include <Eigen/IterativeLinearSolvers>
#include <Eigen/Sparse>
#endif

namespace {

using namespace pelorin;

constexpr int INPUT_UNIT = 19;
constexpr double SIGMA_LN_K = 2.0;
constexpr double TOLERANCE = 1.0e-8;

using bench::fields;

const bench::CellModel& model(int ncol, int nlay) {
    static std::map<std::pair<int, int>, std::unique_ptr<bench::CellModel>> models;
    auto& m = models[{ncol, nlay}];
    if (!m) m = std::make_unique<bench::CellModel>(bench::make_cell_model(bench::scaled(ncol), bench::scaled(ncol), bench::scaled(nlay), SIGMA_LN_K));
    return *m;
}

// The model in the shared data with the multigrid package defined (closure
// 1e-4, EPS 1e-8, at most 100 cycles), the pattern built and the grid rows
// loaded at the starting heads.
struct SlotRun {
    SharedData s;
    SamgPackage p;
    const bench::CellModel& m;

    SlotRun(int ncol, int nlay) : m(model(ncol, nlay)) {
        const std::string input = fields({"50", "100", "0", "0", "0", "0", "0"}) +
                                  fields({"1.0E-4", "1.0E-8", "0.0", "0", "0", "0"}) + "0 0 0 0\n";
        bench::define_bench_run(s, m, input, "pelorin_bench_samg.in");
        s.ISS = 1;
        s.HPREV_AT = s.ws.reserve_x_double(m.cells());
        s.iunit(34) = INPUT_UNIT;
        SAMG_ALLOCATE(s, p);
        s.ws.X.assign(static_cast<std::size_t>(s.ws.X_NEXT_FREE) + 10, 0.0f);
        std::copy(m.ibound.begin(), m.ibound.end(), s.IBOUND().begin());
        std::copy(m.cond_row.begin(), m.cond_row.end(), s.COND_ROW().begin());
        std::copy(m.cond_col.begin(), m.cond_col.end(), s.COND_COL().begin());
        std::copy(m.cond_vert.begin(), m.cond_vert.end(), s.COND_VERT().begin());
        SAMG_READ_STATIC(s, p);
        UTIL_NR_BUILD_STRUCTURE(s);
        s.NR_FIRST_ROW() = 1;
        s.NR_LAST_ROW() = m.cells();
        reset();
    }
    ~SlotRun() { fio::reset_for_tests(); }

    // Starting heads and the grid rows loaded at them.
    void reset() {
        s.HNEW().copy_from(m.start.data());
        std::copy(m.hdiag.begin(), m.hdiag.end(), s.HDIAG().begin());
        std::copy(m.rhs.begin(), m.rhs.end(), s.RHS().begin());
        UTIL_NR_LOAD_GW_COEFFICIENTS(s);
    }
    void solve() {
        s.KITER = 1;
        SAMG_SOLVE(s, p);
    }
    std::vector<double> heads() {
        std::vector<double> h(m.cells());
        s.HNEW().copy_to(h.data());
        return h;
    }
};

#ifdef PELORIN_HAVE_EIGEN
const bench::EigenSystem& exported(int ncol, int nlay) {
    static std::map<std::pair<int, int>, std::unique_ptr<bench::EigenSystem>> systems;
    auto& e = systems[{ncol, nlay}];
    if (!e) e = std::make_unique<bench::EigenSystem>(bench::eigen_system(model(ncol, nlay)));
    return *e;
}

using bench::start_of;
using bench::DirectResult;

// The library called directly, stopped at TOLERANCE.
DirectResult direct_call(const bench::EigenSystem& e, const bench::CellModel& m, bool slot_settings = true) {
    return bench::hypre_direct(e, m, slot_settings, TOLERANCE);
}

const std::vector<double>& direct_heads(int ncol, int nlay) {
    static std::map<std::pair<int, int>, std::vector<double>> heads;
    auto& h = heads[{ncol, nlay}];
    if (h.empty()) h = direct_call(exported(ncol, nlay), model(ncol, nlay)).heads;
    return h;
}

double largest_difference(const std::vector<double>& a, const std::vector<double>& b) {
    double d = 0.0;
    for (std::size_t c = 0; c < a.size(); ++c) d = std::max(d, std::fabs(a[c] - b[c]));
    return d;
}
#endif

void BM_MultigridSlot(benchmark::State& state) {
    const int ncol = static_cast<int>(state.range(0)), nlay = static_cast<int>(state.range(1));
    SlotRun run(ncol, nlay);
    // The first solve of a run also starts the library's run-time (MPI)
    // and sizes the buffers kept from call to call: timed apart.
    const auto start = std::chrono::steady_clock::now();
    amg_library_start();
    const double library_start =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    run.solve();
    const double first_call = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    for (auto _ : state) {
        state.PauseTiming();
        run.reset();
        state.ResumeTiming();
        run.solve();
        if (run.p.IERR != 0) state.SkipWithError("the library did not converge");
    }
    state.counters["first_call_ms"] = first_call;
    state.counters["library_start_ms"] = library_start;
    state.counters["iterations"] = run.p.last_solve.iterations;
    state.counters["relative_residual"] = run.p.last_solve.relative_residual;
    state.counters["conjugate_gradients"] = run.p.last_solve.symmetric ? 1 : 0;
#ifdef PELORIN_HAVE_EIGEN
    state.counters["max_head_difference"] = largest_difference(run.heads(), direct_heads(ncol, nlay));
#endif
}

#ifdef PELORIN_HAVE_EIGEN
void BM_HypreBoomerAmgPcg(benchmark::State& state) {
    const int ncol = static_cast<int>(state.range(0)), nlay = static_cast<int>(state.range(1));
    const bench::EigenSystem& e = exported(ncol, nlay);
    const bench::CellModel& m = model(ncol, nlay);
    DirectResult r;
    for (auto _ : state) r = direct_call(e, m);
    state.counters["iterations"] = r.iterations;
    state.counters["relative_residual"] = r.residual;
}

void BM_HypreBoomerAmgPcgDefaults(benchmark::State& state) {
    const int ncol = static_cast<int>(state.range(0)), nlay = static_cast<int>(state.range(1));
    const bench::EigenSystem& e = exported(ncol, nlay);
    const bench::CellModel& m = model(ncol, nlay);
    DirectResult r;
    for (auto _ : state) r = direct_call(e, m, false);
    state.counters["iterations"] = r.iterations;
    state.counters["relative_residual"] = r.residual;
    state.counters["max_head_difference"] = largest_difference(r.heads, direct_heads(ncol, nlay));
}

void BM_EigenCgDiagonal(benchmark::State& state) {
    const int ncol = static_cast<int>(state.range(0)), nlay = static_cast<int>(state.range(1));
    const bench::EigenSystem& e = exported(ncol, nlay);
    const bench::CellModel& m = model(ncol, nlay);
    const Eigen::VectorXd x0 = start_of(e, m);
    Eigen::VectorXd x;
    Eigen::ConjugateGradient<Eigen::SparseMatrix<double>, Eigen::Lower | Eigen::Upper,
                             Eigen::DiagonalPreconditioner<double>>
        cg;
    for (auto _ : state) {
        cg.setTolerance(TOLERANCE);
        cg.setMaxIterations(100000);
        cg.compute(e.a);
        x = cg.solveWithGuess(e.b, x0);
    }
    state.counters["iterations"] = static_cast<double>(cg.iterations());
    state.counters["relative_residual"] = cg.error();
    state.counters["max_head_difference"] = largest_difference(bench::heads_of(e, x, m), direct_heads(ncol, nlay));
}
#endif

#ifdef PELORIN_HAVE_EIGEN
double thread_milliseconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return 1.0e3 * static_cast<double>(t.tv_sec) + 1.0e-6 * static_cast<double>(t.tv_nsec);
}

void BM_SlotOverDirect(benchmark::State& state) {
    const int ncol = static_cast<int>(state.range(0)), nlay = static_cast<int>(state.range(1));
    SlotRun run(ncol, nlay);
    const bench::EigenSystem& e = exported(ncol, nlay);
    double slot = std::numeric_limits<double>::infinity(), direct = slot;
    for (auto _ : state) {
        run.reset();
        double t = thread_milliseconds();
        run.solve();
        const double slot_now = thread_milliseconds() - t;
        slot = std::min(slot, slot_now);
        t = thread_milliseconds();
        direct_call(e, run.m);
        direct = std::min(direct, thread_milliseconds() - t);
        state.SetIterationTime(1.0e-3 * slot_now);  // the time column: the slot's CPU time
    }
    state.counters["slot_ms"] = slot;
    state.counters["direct_ms"] = direct;
    state.counters["ratio"] = slot / direct;
}
#endif

BENCHMARK(BM_MultigridSlot)->Args({250, 10})->Args({200, 25})->Iterations(3)->Unit(benchmark::kMillisecond);
#ifdef PELORIN_HAVE_EIGEN
BENCHMARK(BM_HypreBoomerAmgPcg)->Args({250, 10})->Args({200, 25})->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HypreBoomerAmgPcgDefaults)->Args({250, 10})->Args({200, 25})->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EigenCgDiagonal)->Args({250, 10})->Args({200, 25})->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SlotOverDirect)
    ->Args({250, 10})
    ->Args({200, 25})
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
#endif

}  // namespace

BENCHMARK_MAIN();

// Every solver of the program beside the reference solvers on one system,
// each stopped at the same true relative residual ||b - A x|| / ||b|| of the
// active-cell equations in residual form (b the residual of the starting
// heads, 95 m everywhere): 1e-8, and 1e-6 so that the 4-byte PCG2 is
// compared too.
//
// The system: a steady confined block-centred grid of 10 x 10 x 5 m cells,
// ln Kh = ln 10 + 2 N(0,1) per cell, uncorrelated (std::mt19937, seed 42),
// Kv = 0.1 Kh, harmonic-mean conductances rounded to 4 bytes once (so that
// every solver sees the same matrix), the first and last columns held at
// 100 and 90 m; 100 x 100 x 10, 250 x 250 x 10 and 220 x 450 x 10 cells
// (columns x rows x layers).
//
// One repetition is one complete solution from the starting heads, set-up
// included (factorisation, ordering, the library's set-up), then Eigen's
// conjugate gradients with a diagonal preconditioner on the same system, the
// reference of every ratio; the time column is the solver's.
//   BM_Triad: a[i] = b[i] + s c[i] on 8-byte arrays far larger than the
//     caches: the memory bandwidth of this run (the roofline), 24 bytes per
//     element.
//   BM_Pcg2/<columns>/<rows>/<digits>/<NPCOND>,
//   BM_Pcg4/<columns>/<rows>/<digits>/<orthogonalisations>,
//   BM_Pcg5/<columns>/<rows>/<digits>/<acceleration>/<fill level>
//     (acceleration 1 ORTHOMIN, 2 CGS, 3 CGSTAB, 4 restarted GMRES(5)):
//     their own tests are on head change, so the closure is set out of reach
//     and the iteration limit decides: the smallest limit (found by doubling
//     and bisection before timing, to within 1/64 of it) whose true residual
//     reaches the target. PCG5 ends each library call at a residual
//     reduction of 1e-4 and is called again from the new heads until the
//     limit is used up; its iterations are those of all calls.
//   BM_MultigridSlot/<columns>/<rows>/<digits>: the slot with EPS at the
//     target, lowered by factors of 4 (before timing) until the true
//     residual reaches it.
//   BM_EigenCgDiagonal, BM_EigenBiCGSTAB_IncompleteLUT (the library's
//     defaults), BM_HypreBoomerAmgPcg (BoomerAMG on the library's defaults
//     as preconditioner of its conjugate gradients)
//     /<columns>/<rows>/<digits>: to the target by their own residual tests.
//   BM_Pcg5AgainstTextbook/<acceleration>/<iterations>/<columns>: one
//     library call of PCG5's acceleration beside the textbook form of the
//     same method (bench_textbook_krylov.hpp) on the same factors and
//     reduced product (no timing figures of interest).
// Counters: iterations; true_relative_residual (reached = 0 where the
// iteration cap did not reach the target: the figures are then those of
// the cap); ratio, the median of the per-repetition ratios of the solver's
// time to the reference's; per_iteration_over_roofline, the time of one
// iteration over the time the bytes that one iteration of the method must
// move (each array streamed once per loop that uses it, with its real width;
// bytes_per_iteration) would take at the triad's bandwidth.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "basic/shared_data.hpp"
#include "bench_cell_model.hpp"
#include "bench_global_run.hpp"
#include "bench_hypre_reference.hpp"
#include "bench_scratch.hpp"
#include "bench_size.hpp"
#include "bench_textbook_krylov.hpp"
#include "newton/global_system.hpp"
#include "solvers/pcg2.hpp"
#include "solvers/pcg4.hpp"
#include "solvers/pcg5.hpp"
#include "solvers/samg.hpp"
#include "solvers/sparse_library/mat1.hpp"
#include "solvers/sparse_library/mat1_internal.hpp"
#include "utilities/fortran_io.hpp"

#ifdef PELORIN_HAVE_EIGEN
#include <Eigen/IterativeLinearSolvers>
#include <Eigen/Sparse>

namespace {

using namespace pelorin;
using bench::CellModel;
using bench::fields;
using Clock = std::chrono::steady_clock;

constexpr int INPUT_UNIT = 19;
constexpr int LAYERS = 10;
// Iterations at most of a solver whose limit decides.
constexpr int ITERATION_CAP = bench::SMOKE ? 400 : 2500;

// ------------------------------------------------------------ the system

CellModel reference_model(int nc, int nr, int nl) {
    constexpr double DX = 10.0, DY = 10.0, DZ = 5.0;
    std::mt19937 bits(42);
    std::normal_distribution<double> normal(0.0, 1.0);
    std::vector<double> kh(static_cast<std::size_t>(nc) * nr * nl);
    for (double& k : kh) k = std::exp(std::log(10.0) + 2.0 * normal(bits));
    // Face area over the distance between the cell centres, per axis.
    constexpr double SHAPE[3] = {DY * DZ / DX, DX * DZ / DY, 0.1 * DX * DY / DZ};
    return bench::confined_cell_model(nc, nr, nl, [&](int a, int b, int axis) {
        return static_cast<float>(2.0 * kh[a] * kh[b] / (kh[a] + kh[b]) * SHAPE[axis]);
    });
}

struct Reference {
    CellModel m;
    bench::EigenSystem e;
};

const Reference& reference(int nc, int nr) {
    static std::map<std::pair<int, int>, std::unique_ptr<Reference>> systems;
    auto& r = systems[{nc, nr}];
    if (!r) {
        r = std::make_unique<Reference>();
        r->m = reference_model(bench::scaled(nc), bench::scaled(nr), bench::scaled(LAYERS));
        r->e = bench::eigen_system(r->m);
    }
    return *r;
}

double residual_of(const Reference& r, const std::vector<double>& h) {
    return bench::true_relative_residual(r.e, r.m, h);
}

// ------------------------------------------------------------ the roofline

double& triad_bytes_per_second() {
    static double bandwidth = 0.0;
    return bandwidth;
}

void BM_Triad(benchmark::State& state) {
    const std::size_t n = bench::SMOKE ? (1u << 16) : (1u << 24);
    std::vector<double> a(n, 0.0), b(n, 1.0), c(n, 2.0);
    double fastest = 1e30;
    for (auto _ : state) {
        const auto start = Clock::now();
        double* __restrict pa = a.data();
        const double* __restrict pb = b.data();
        const double* __restrict pc = c.data();
        for (std::size_t i = 0; i < n; ++i) pa[i] = pb[i] + 3.0 * pc[i];
        benchmark::DoNotOptimize(a.data());
        benchmark::ClobberMemory();
        fastest = std::min(fastest, std::chrono::duration<double>(Clock::now() - start).count());
    }
    triad_bytes_per_second() = 24.0 * static_cast<double>(n) / fastest;
    state.counters["GB_per_s"] = triad_bytes_per_second() * 1e-9;
}

// ------------------------------------------------------------ bytes moved

// Bytes of one product of the active-cell matrix in compressed rows of
// 8-byte values and 4-byte column numbers with a vector of 8-byte values.
double csr_product_bytes(double rows, double entries) { return 12.0 * entries + 4.0 * rows + 16.0 * rows; }

// The vector loops of preconditioned conjugate gradients (two inner
// products, three updates, the preconditioner's output), per row, for
// 8-byte vectors.
constexpr double CG_VECTOR_BYTES = 128.0;

double eigen_cg_bytes(const Reference& r) {
    const double rows = static_cast<double>(r.e.a.rows()), entries = static_cast<double>(r.e.a.nonZeros());
    return csr_product_bytes(rows, entries) + CG_VECTOR_BYTES * rows;
}

// PCG2 on every cell with 4-byte arrays: the product (three conductances,
// the diagonal, in and out), two sweeps of the incomplete factor (three
// conductances, the factor's diagonal, in and out) or three products of the
// polynomial, the 8-byte heads updated, and the 4-byte vector loops.
double pcg2_bytes(const Reference& r, int type) {
    const double cells = r.m.cells();
    const double product = 24.0 * cells;
    const double preconditioner = type == 2 ? 3.0 * product : 2.0 * 24.0 * cells;
    return product + preconditioner + (20.0 + 12.0 + 12.0 + 8.0 + 8.0) * cells;
}

// PCG4 on every node with 8-byte rows of the whole pattern: the product, the
// two sweeps of the incomplete factor held in the pattern of the matrix, the
// vector loops of conjugate gradients and, for ORTHOMIN, an inner product
// and an update against each stored direction and its product.
double pcg4_bytes(const SharedData& s, int north) {
    const double rows = s.TOTAL_NODE_COUNT, entries = s.NR_NNZ;
    return csr_product_bytes(rows, entries) + (12.0 * entries + 8.0 * rows + 32.0 * rows) +
           CG_VECTOR_BYTES * rows + 64.0 * rows * north;
}

// PCG5 on the black equations: per preconditioned product, the original
// rows (for the reduced product), both factors and the pivots; CGS and
// CGSTAB make two such products per iteration; the vector loops of the
// acceleration on the black equations.
double pcg5_bytes(int accel) {
    const Mat1State& st = MAT1_STATE;
    const double black = st.nblack;
    const double application = 12.0 * st.nlink + 12.0 * (st.nfill + st.nfilu) + 8.0 * black + 32.0 * black;
    const int products = accel == 2 || accel == 3 ? 2 : 1;
    const double vectors = accel == 1 ? 8.0 * (8 + 4 * (st.northt + 1)) : accel == 4 ? 8.0 * 18 : 8.0 * 20;
    return products * application + vectors * black;
}

// ------------------------------------------------------------ one comparison

struct Outcome {
    int iterations = 0;
    std::vector<double> heads;
};

struct EigenCgDiagonal {
    double seconds = 0.0;
    int iterations = 0;
    Eigen::VectorXd x;
};

EigenCgDiagonal eigen_cg_diagonal(const Reference& r, double target) {
    EigenCgDiagonal out;
    const auto start = Clock::now();
    Eigen::ConjugateGradient<Eigen::SparseMatrix<double>, Eigen::Lower | Eigen::Upper,
                             Eigen::DiagonalPreconditioner<double>>
        cg;
    cg.setTolerance(bench::eigen_tolerance(r.e, r.m, target));
    cg.setMaxIterations(100000);
    cg.compute(r.e.a);
    out.x = cg.solveWithGuess(r.e.b, bench::start_of(r.e, r.m));
    out.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    out.iterations = static_cast<int>(cg.iterations());
    return out;
}

double median(std::vector<double> v) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    const std::size_t h = v.size() / 2;
    return v.size() % 2 ? v[h] : 0.5 * (v[h - 1] + v[h]);
}

// Times `solve` (a complete solution from the starting heads) and the
// reference in every repetition; `bytes` per iteration, 0 when not known.
template <class Solve>
void compare(benchmark::State& state, const Reference& r, double target, double bytes, Solve solve) {
    std::vector<double> seconds, ratios;
    Outcome last;
    int reference_iterations = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        last = solve();
        const double t = std::chrono::duration<double>(Clock::now() - start).count();
        const EigenCgDiagonal ref = eigen_cg_diagonal(r, target);
        reference_iterations = ref.iterations;
        seconds.push_back(t);
        ratios.push_back(t / ref.seconds);
        state.SetIterationTime(t);
    }
    const double residual = residual_of(r, last.heads);
    state.counters["iterations"] = last.iterations;
    state.counters["true_relative_residual"] = residual;
    state.counters["reached"] = residual <= target ? 1 : 0;
    state.counters["ratio"] = median(ratios);
    state.counters["reference_iterations"] = reference_iterations;
    if (bytes > 0.0 && last.iterations > 0 && triad_bytes_per_second() > 0.0) {
        state.counters["bytes_per_iteration"] = bytes;
        state.counters["per_iteration_over_roofline"] =
            (median(seconds) / last.iterations) / (bytes / triad_bytes_per_second());
    }
}

// The smallest iteration limit in 1..ITERATION_CAP whose solution reaches
// `target` (to within 1/64 of it), ITERATION_CAP when none does;
// `residual_after(k)` solves from the starting heads with limit k.
template <class ResidualAfter>
int smallest_limit(double target, ResidualAfter residual_after) {
    int low = 0, high = 8;  // low fails (or is 0), high is tried next
    while (high < ITERATION_CAP && residual_after(high) > target) {
        low = high;
        high *= 2;
    }
    if (high >= ITERATION_CAP) {
        high = ITERATION_CAP;
        if (residual_after(high) > target) return ITERATION_CAP;
    }
    while (high - low > std::max(1, high / 64)) {
        const int mid = (low + high) / 2;
        if (residual_after(mid) <= target)
            high = mid;
        else
            low = mid;
    }
    return high;
}

int range(const benchmark::State& state, int i) { return static_cast<int>(state.range(i)); }
double target_of(const benchmark::State& state) { return std::pow(10.0, -static_cast<double>(state.range(2))); }

// ------------------------------------------------------------ PCG2

struct Pcg2Run {
    SharedData s;
    Pcg2Package p;
    const CellModel& m;

    Pcg2Run(const CellModel& model, int type) : m(model) {
        // One call of at most ITERATION_CAP iterations, closures out of reach.
        const std::string input = fields({"1", std::to_string(ITERATION_CAP), std::to_string(type)}) +
                                  fields({"1.0E-30", "1.0E-30", "1.0", "2", "999", "2"});
        bench::define_bench_run(s, m, input, "pelorin_bench_references_pcg2.in");
        s.iunit(15) = INPUT_UNIT;
        PCG2_ALLOCATE(s, p);
        PCG2_READ_STATIC(s, p);
        s.ws.X.assign(static_cast<std::size_t>(s.ws.X_NEXT_FREE) + 10, 0.0f);
        std::copy(m.ibound.begin(), m.ibound.end(), s.IBOUND().begin());
    }
    ~Pcg2Run() { fio::reset_for_tests(); }

    Outcome solve(int limit) {
        s.HNEW().copy_from(m.start.data());
        std::copy(m.cond_row.begin(), m.cond_row.end(), s.COND_ROW().begin());
        std::copy(m.cond_col.begin(), m.cond_col.end(), s.COND_COL().begin());
        std::copy(m.cond_vert.begin(), m.cond_vert.end(), s.COND_VERT().begin());
        std::copy(m.hdiag.begin(), m.hdiag.end(), s.HDIAG().begin());
        std::copy(m.rhs.begin(), m.rhs.end(), s.RHS().begin());
        p.PCG2_INNER_ITERATIONS = limit;
        s.KITER = 1;
        PCG2_SOLVE(s, p);
        Outcome o;
        o.iterations = limit;  // the closure is out of reach (the report clears the count)
        o.heads.resize(m.cells());
        s.HNEW().copy_to(o.heads.data());
        return o;
    }
};

void BM_Pcg2(benchmark::State& state) {
    const Reference& r = reference(range(state, 0), range(state, 1));
    const double target = target_of(state);
    const int type = range(state, 3);
    Pcg2Run run(r.m, type);
    const int limit = smallest_limit(target, [&](int k) { return residual_of(r, run.solve(k).heads); });
    compare(state, r, target, pcg2_bytes(r, type), [&] { return run.solve(limit); });
}

// ------------------------------------------------------------ PCG4

struct Pcg4Run : bench::GlobalSolverRun {
    Pcg4Package p;

    // north 0: conjugate gradients (a flow-only run); else ORTHOMIN with
    // that many orthogonalisations (as in a transport run).
    Pcg4Run(const CellModel& model, int north)
        : GlobalSolverRun(model,
                          fields({"1", std::to_string(ITERATION_CAP), "0", "0", "0", "0", "0"}) +
                              (north == 0 ? fields({"0.0", "1", "0.0"})
                                          : fields({"0.0", "1", std::to_string(north), "0.0"})),
                          "pelorin_bench_references_pcg4.in") {
        s.RUN_MODE = north == 0 ? 0 : 1;
        s.iunit(13) = INPUT_UNIT;
        PCG4_ALLOCATE(s, p);
        s.HCLOSE = s.RCLOSE = 0.0f;  // the input keeps them above 0
        place_model();
    }

    Outcome solve(int limit) {
        reset_heads();
        load();
        s.PCG_INNER_MAXIT = limit;
        s.KITER = 1;
        PCG4_SOLVE(s, p);
        return {limit, heads()};
    }
};

void BM_Pcg4(benchmark::State& state) {
    const Reference& r = reference(range(state, 0), range(state, 1));
    const double target = target_of(state);
    const int north = range(state, 3);
    Pcg4Run run(r.m, north);
    const int limit = smallest_limit(target, [&](int k) { return residual_of(r, run.solve(k).heads); });
    compare(state, r, target, pcg4_bytes(run.s, north), [&] { return run.solve(limit); });
}

// ------------------------------------------------------------ PCG5

struct Pcg5Run : bench::GlobalSolverRun {
    Pcg5Package p;

    Pcg5Run(const CellModel& model, int accel, int level)
        : GlobalSolverRun(model,
                          fields({"200", std::to_string(ITERATION_CAP), "0", "0", "0", "0", "0"}) +
                              fields({"0.0", "3", "5", std::to_string(std::max(level, 1)),
                                      accel == 1 ? "0" : std::to_string(-accel), "0", "40", "40"}),
                          "pelorin_bench_references_pcg5.in") {
        s.iunit(35) = INPUT_UNIT;
        PCG5_ALLOCATE(s, p, 0);
        p.PCG5_ILU_LEVEL = level;  // the input takes 0 for 1
        s.HCLOSE = 0.0f;           // the input keeps it above 0
        place_model();
        PCG5_SETUP(s, p);
    }

    // Calls from the starting heads, each from the heads of the one before,
    // until `limit` iterations are used.
    Outcome solve(int limit) {
        reset_heads();
        int used = 0;
        for (s.KITER = 1; s.KITER <= s.MXITER && used < limit; ++s.KITER) {
            load();
            p.PCG5_INNER_MAXIT = limit - used;
            PCG5_SOLVE(s, p);
            if (MAT1_STATE.nitr <= 0) break;
            used += MAT1_STATE.nitr;
        }
        return {used, heads()};
    }
};

void BM_Pcg5(benchmark::State& state) {
    const Reference& r = reference(range(state, 0), range(state, 1));
    const double target = target_of(state);
    const int accel = range(state, 3);
    Pcg5Run run(r.m, accel, range(state, 4));
    const int limit = smallest_limit(target, [&](int k) { return residual_of(r, run.solve(k).heads); });
    compare(state, r, target, pcg5_bytes(accel), [&] { return run.solve(limit); });
}

// ------------------------------------------------------------ PCG5 against the textbook

// The reduced black system of the library after a PCG5 call (its factors
// of fill level 1 in place) from the starting heads: PCG5's acceleration
// (the library's solve, one call of `iterations` iterations, no residual or
// change stop) and the textbook form of the same method with the same
// factors and product, each from the starting heads, at <columns> x
// <columns> x 10 cells; counters: the true
// relative residual of the reduced system ||c - S d|| / ||c|| each reached.
struct BlackSystem {
    Pcg5Run& run;
    Mat1Arrays arrays;
    std::vector<double> x_start;
    bench::Vector c;

    explicit BlackSystem(Pcg5Run& r) : run(r) {
        run.solve(1);  // the factors
        SharedData& s = run.s;
        // The library's unknowns are HNEW itself.
        arrays = {s.NR_IA.data(), s.NR_JA.data(), s.NR_A.data(),
                  s.ws.x_int(run.p.PCG5_IWORK_AT, static_cast<std::size_t>(run.p.PCG5_LIWORK)).data(),
                  run.p.PCG5_RWORK(s), s.HNEW(), s.NR_RHS(), run.p.PCG5_TOL(s)};
        x_start = run.m.start;  // every row of the grid, in node order
        c = residual_at(x_start);
    }
    int black() const { return MAT1_STATE.nblack; }
    int black_equation(int k) const { return arrays.iwork[MAT1_STATE.ipblat - 1 + k - 1]; }
    // The reduced residual at full unknowns x (red ones recomputed).
    bench::Vector residual_at(const std::vector<double>& x) {
        run.s.HNEW().copy_from(x.data());
        const mat1_detail::SolveViews v = mat1_detail::solve_views(arrays);
        int ierr = 0;
        mat1_detail::red_unknowns(v, ierr);
        mat1_detail::black_residual(v, ierr);
        bench::Vector r(static_cast<std::size_t>(v.K));
        for (int k = 1; k <= v.K; ++k) r[static_cast<std::size_t>(k - 1)] = v.res(k);
        return r;
    }
    double relative(const bench::Vector& r) const { return std::sqrt(bench::dot(r, r) / bench::dot(c, c)); }
    double library(int iterations) {
        SharedData& s = run.s;
        s.HNEW().copy_from(x_start.data());
        const DoubleView toler = run.p.PCG5_TOL(s);
        for (std::size_t i = 1; i <= toler.size(); ++i) toler(i) = 0.0;
        int ierr = 0, nupd = 20;
        mat1s(run.p.equations, arrays.ia, arrays.ja, s.NR_NNZ, arrays.iwork, run.p.PCG5_LIWORK, arrays.a,
              arrays.rwork, run.p.PCG5_LRWORK, arrays.x, arrays.b, -1, 1e-30, arrays.toler, iterations, ierr, 0.05,
              nupd);
        std::vector<double> x(x_start.size());
        s.HNEW().copy_to(x.data());
        return relative(residual_at(x));
    }
    void product(const bench::Vector& v, bench::Vector& w) {
        for (int k = 1; k <= black(); ++k) run.s.HNEW()(black_equation(k)) = v[k - 1];
        int ierr = 0;
        mat1mv(arrays, w.data(), ierr);
    }
    void precondition(const bench::Vector& r, bench::Vector& z) { mat1lu(arrays, r.data(), z.data()); }
    double textbook(const bench::Vector& d) {
        std::vector<double> x = x_start;
        for (int k = 1; k <= black(); ++k) x[black_equation(k) - 1] += d[k - 1];
        return relative(residual_at(x));
    }
};

void BM_Pcg5AgainstTextbook(benchmark::State& state) {
    const Reference& r = reference(range(state, 2), range(state, 2));
    const int accel = range(state, 0), iterations = range(state, 1);
    Pcg5Run run(r.m, accel, 1);
    BlackSystem b(run);
    auto product = [&](const bench::Vector& v, bench::Vector& w) { b.product(v, w); };
    auto precondition = [&](const bench::Vector& v, bench::Vector& z) { b.precondition(v, z); };
    double library = 0.0;
    for (auto _ : state) library = b.library(iterations);
    const int directions = MAT1_STATE.northt + 1;
    bench::Vector d;
    if (accel == 1) d = bench::textbook_orthomin(product, precondition, b.c, directions, iterations);
    if (accel == 2) d = bench::textbook_cgs(product, precondition, b.c, iterations);
    if (accel == 3) d = bench::Vector(b.c.size(), 0.0);
    if (accel == 4) d = bench::textbook_gmres(product, precondition, b.c, MAT1_STATE.northt, iterations);
    state.counters["library_residual"] = library;
    if (accel != 3) state.counters["textbook_residual"] = b.textbook(d);
    state.counters["directions"] = accel == 4 ? MAT1_STATE.northt : directions;
}

// ------------------------------------------------------------ the multigrid slot

struct SlotRun : bench::GlobalSolverRun {
    SamgPackage p;

    SlotRun(const CellModel& model, double eps)
        : GlobalSolverRun(model,
                          fields({"1", "200", "0", "0", "0", "0", "0"}) +
                              fields({"1.0E-4", bench::number(eps), "0.0", "0", "0", "0"}) + "0 0 0 0\n",
                          "pelorin_bench_references_samg.in") {
        s.iunit(34) = INPUT_UNIT;
        SAMG_ALLOCATE(s, p);
        place_model();
        SAMG_READ_STATIC(s, p);
        amg_library_start();
    }

    Outcome solve() {
        reset_heads();
        load();
        s.KITER = 1;
        SAMG_SOLVE(s, p);
        return {p.last_solve.iterations, heads()};
    }
};

void BM_MultigridSlot(benchmark::State& state) {
    const Reference& r = reference(range(state, 0), range(state, 1));
    const double target = target_of(state);
    SlotRun run(r.m, target);
    // The slot's EPS is relative to its own scaled right side: lowered
    // (untimed) until the true residual reaches the target.
    for (int tries = 0; tries < 8 && residual_of(r, run.solve().heads) > target; ++tries) run.p.EPS /= 4.0;
    compare(state, r, target, 0.0, [&] { return run.solve(); });
}

// ------------------------------------------------------------ the references

void BM_EigenCgDiagonal(benchmark::State& state) {
    const Reference& r = reference(range(state, 0), range(state, 1));
    const double target = target_of(state);
    compare(state, r, target, eigen_cg_bytes(r), [&] {
        const EigenCgDiagonal cg = eigen_cg_diagonal(r, target);
        return Outcome{cg.iterations, bench::heads_of(r.e, cg.x, r.m)};
    });
}

void BM_EigenBiCGSTAB_IncompleteLUT(benchmark::State& state) {
    const Reference& r = reference(range(state, 0), range(state, 1));
    const double target = target_of(state);
    const Eigen::SparseMatrix<double, Eigen::RowMajor> a = r.e.a;
    compare(state, r, target, 0.0, [&] {
        Eigen::BiCGSTAB<Eigen::SparseMatrix<double, Eigen::RowMajor>, Eigen::IncompleteLUT<double>> solver;
        solver.setTolerance(bench::eigen_tolerance(r.e, r.m, target));
        solver.setMaxIterations(100000);
        solver.compute(a);
        const Eigen::VectorXd x = solver.solveWithGuess(r.e.b, bench::start_of(r.e, r.m));
        return Outcome{static_cast<int>(solver.iterations()), bench::heads_of(r.e, x, r.m)};
    });
}

void BM_HypreBoomerAmgPcg(benchmark::State& state) {
    const Reference& r = reference(range(state, 0), range(state, 1));
    const double target = target_of(state);
    bench::hypre_direct(r.e, r.m, false, target);  // the library started once
    compare(state, r, target, 0.0, [&] {
        bench::DirectResult d = bench::hypre_direct(r.e, r.m, false, bench::eigen_tolerance(r.e, r.m, target));
        return Outcome{d.iterations, std::move(d.heads)};
    });
}

// ------------------------------------------------------------ the cases

constexpr std::pair<int, int> GRIDS[] = {{100, 100}, {250, 250}, {220, 450}};

template <class Extra>
void cases(benchmark::internal::Benchmark* b, const std::vector<int>& digits, Extra extra) {
    for (auto [nc, nr] : GRIDS)
        for (int d : digits) extra(b, std::vector<std::int64_t>{nc, nr, d});
}
void plain(benchmark::internal::Benchmark* b) {
    cases(b, {8, 6}, [](auto* x, std::vector<std::int64_t> a) { x->Args(a); });
}
void pcg2_cases(benchmark::internal::Benchmark* b) {
    cases(b, {6}, [](auto* x, std::vector<std::int64_t> a) {
        for (int type : {1, 0, 2}) {
            auto c = a;
            c.push_back(type);
            x->Args(c);
        }
    });
}
void pcg4_cases(benchmark::internal::Benchmark* b) {
    cases(b, {8, 6}, [](auto* x, std::vector<std::int64_t> a) {
        for (int north : {0, 5}) {
            auto c = a;
            c.push_back(north);
            x->Args(c);
        }
    });
}
void pcg5_cases(benchmark::internal::Benchmark* b) {
    cases(b, {8, 6}, [](auto* x, std::vector<std::int64_t> a) {
        for (int accel : {3, 1, 2, 4})
            for (int level : {1, 0, 2}) {
                auto c = a;
                c.push_back(accel);
                c.push_back(level);
                x->Args(c);
            }
    });
}

void textbook_cases(benchmark::internal::Benchmark* b) {
    for (int accel : {1, 2, 4, 3})
        for (int iterations : {25, 100, 400}) b->Args({accel, iterations, 100});
    for (int iterations : {16, 64, 256}) b->Args({2, iterations, 250});
}
BENCHMARK(BM_Pcg5AgainstTextbook)->Apply(textbook_cases)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Triad)->Iterations(bench::SMOKE ? 1 : 20);
BENCHMARK(BM_EigenCgDiagonal)->Apply(plain)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Pcg2)->Apply(pcg2_cases)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Pcg4)->Apply(pcg4_cases)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Pcg5)->Apply(pcg5_cases)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MultigridSlot)->Apply(plain)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EigenBiCGSTAB_IncompleteLUT)->Apply(plain)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HypreBoomerAmgPcg)->Apply(plain)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
#endif

BENCHMARK_MAIN();

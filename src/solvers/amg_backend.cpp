#include "solvers/amg_backend.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include <unistd.h>

#include <mpi.h>

#include <HYPRE.h>
#include <HYPRE_IJ_mv.h>
#include <HYPRE_krylov.h>
#include <HYPRE_parcsr_ls.h>
#include <HYPRE_utilities.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace pelorin {

namespace {

// The MPI run-time keeps memory of its own from start to end of the process;
// the leak checker of the sanitizer builds is told not to count it.
struct LeakCheckPause {
#if defined(__SANITIZE_ADDRESS__)
    LeakCheckPause() { __lsan_disable(); }
    ~LeakCheckPause() { __lsan_enable(); }
#endif
};

enum class LibraryState { NotStarted, Running, Finished };
LibraryState library_state = LibraryState::NotStarted;

void finish_at_exit() { amg_library_finish(); }

// ---------------------------------------------------------------- the reduced system

// The rows handed to the library, 0-based, each with its diagonal first.
struct ReducedSystem {
    std::vector<HYPRE_Int> row_size;
    std::vector<HYPRE_BigInt> rows;
    std::vector<HYPRE_BigInt> columns;
    std::vector<double> values;
    std::vector<std::size_t> row_start;  // into columns / values, one past the end at the back
    std::vector<double> rhs;
    std::vector<double> guess;
    std::vector<int> node;               // block row of each reduced row (0-based in the block)
};

// The buffers of a call, kept from call to call so that a solve of the
// same size allocates nothing new.
struct CallBuffers {
    std::vector<int> reduced;       // reduced row of each block row, -1 for a row solved at once
    std::vector<double> value;      // value of each row solved at once
    ReducedSystem r;
    std::vector<HYPRE_Int> no_offd;
    std::vector<double> solution;
    std::vector<double> kept_guess;  // the guess of a solve that may be repeated
    std::vector<double> diagonal;    // diagonal of the reduced rows, for the reuse rule
};
CallBuffers buffers;

bool finite(double v) { return std::isfinite(v); }

// Checks sizes, row layout and values; 0 when the block can be solved.
int check_block(const AmgSystem& s) {
    if (s.first < 1 || s.ia.size() < static_cast<std::size_t>(s.last) + 1) return AMG_ROW_STARTS_SHORT;
    if (s.u.size() < static_cast<std::size_t>(s.last)) return AMG_SOLUTION_SHORT;
    if (s.rhs.size() < static_cast<std::size_t>(s.last)) return AMG_RHS_SHORT;
    for (int i = s.first; i <= s.last; ++i)
        if (s.ia(i + 1) <= s.ia(i) || s.ia(i) < 1) return AMG_MALFORMED_ROW;
    const std::size_t end = static_cast<std::size_t>(s.ia(s.last + 1)) - 1;
    if (s.a.size() < end) return AMG_VALUES_SHORT;
    if (s.ja.size() < end) return AMG_COLUMNS_SHORT;
    for (int i = s.first; i <= s.last; ++i) {
        if (s.ja(s.ia(i)) != i) return AMG_MALFORMED_ROW;
        if (!finite(s.rhs.get(i)) || !finite(s.u.get(i))) return AMG_NOT_FINITE;
        for (int p = s.ia(i); p < s.ia(i + 1); ++p) {
            const double v = s.a(p);
            if (v == 0.0) continue;
            if (!finite(v)) return AMG_NOT_FINITE;
            const int j = s.ja(p);
            if (j < 1 || j > s.node_count) return AMG_MALFORMED_ROW;
            if (j < s.first || j > s.last) {
                if (static_cast<std::size_t>(j) > s.known.size()) return AMG_MALFORMED_ROW;
                if (!finite(s.known.get(j))) return AMG_NOT_FINITE;
            }
        }
    }
    return AMG_CONVERGED;
}

bool in_block(const AmgSystem& s, int j) { return j >= s.first && j <= s.last; }

// Sum of the diagonal entries of row i (a repeated diagonal adds).
double diagonal_of(const AmgSystem& s, int i) {
    double d = 0.0;
    for (int p = s.ia(i); p < s.ia(i + 1); ++p)
        if (s.ja(p) == i) d += s.a(p);
    return d;
}

bool coupled(const AmgSystem& s, int i) {
    for (int p = s.ia(i) + 1; p < s.ia(i + 1); ++p) {
        const int j = s.ja(p);
        if (j != i && s.a(p) != 0.0 && in_block(s, j)) return true;
    }
    return false;
}

// Rows without a coupling are solved at once into `value`; the others get
// their reduced number in `reduced` (-1 for a solved row). Returns the
// error code of a zero diagonal, else 0.
int solve_uncoupled_rows(const AmgSystem& s, std::vector<int>& reduced, std::vector<double>& value,
                         int& coupled_count) {
    const int n = s.last - s.first + 1;
    reduced.assign(n, -1);
    value.assign(n, 0.0);
    coupled_count = 0;
    for (int i = s.first; i <= s.last; ++i) {
        const double d = diagonal_of(s, i);
        if (d == 0.0) return AMG_ZERO_DIAGONAL;
        if (coupled(s, i)) {
            reduced[i - s.first] = coupled_count++;
            continue;
        }
        double b = s.rhs.get(i);
        for (int p = s.ia(i) + 1; p < s.ia(i + 1); ++p) {
            const int j = s.ja(p);
            if (j != i && s.a(p) != 0.0) b -= s.a(p) * s.known.get(j);
        }
        value[i - s.first] = b / d;
        if (!finite(value[i - s.first])) return AMG_NOT_FINITE;
    }
    return AMG_CONVERGED;
}

void build_reduced(const AmgSystem& s, const std::vector<int>& reduced, const std::vector<double>& value,
                   int coupled_count, ReducedSystem& r) {
    r.row_size.assign(coupled_count, 0);
    r.rows.resize(coupled_count);
    r.rhs.resize(coupled_count);
    r.guess.resize(coupled_count);
    r.node.resize(coupled_count);
    r.row_start.assign(1, 0);
    r.columns.clear();
    r.values.clear();
    const std::size_t entries = static_cast<std::size_t>(s.ia(s.last + 1) - s.ia(s.first));
    r.columns.reserve(entries);
    r.values.reserve(entries);
    for (int i = s.first; i <= s.last; ++i) {
        const int k = reduced[i - s.first];
        if (k < 0) continue;
        const std::size_t start = r.columns.size();
        r.columns.push_back(k);
        r.values.push_back(0.0);
        double b = s.rhs.get(i);
        for (int p = s.ia(i); p < s.ia(i + 1); ++p) {
            const double v = s.a(p);
            const int j = s.ja(p);
            if (v == 0.0) continue;
            if (!in_block(s, j)) {
                b -= v * s.known.get(j);
                continue;
            }
            const int m = reduced[j - s.first];
            if (m < 0) {
                b -= v * value[j - s.first];
                continue;
            }
            // Rows are short: a repeated column is found by a scan of the row.
            std::size_t q = start;
            while (q < r.columns.size() && r.columns[q] != m) ++q;
            if (q == r.columns.size()) {
                r.columns.push_back(m);
                r.values.push_back(v);
            } else {
                r.values[q] += v;
            }
        }
        r.rows[k] = k;
        r.row_size[k] = static_cast<HYPRE_Int>(r.columns.size() - start);
        r.row_start.push_back(r.columns.size());
        r.rhs[k] = b;
        r.guess[k] = s.u.get(i);
        r.node[k] = i - s.first;
    }
}

// Symmetric to a relative 1e-10 in every pair, with positive diagonals.
bool symmetric_positive_diagonal(const ReducedSystem& r) {
    const std::size_t n = r.row_size.size();
    for (std::size_t k = 0; k < n; ++k) {
        if (!(r.values[r.row_start[k]] > 0.0)) return false;
        for (std::size_t q = r.row_start[k] + 1; q < r.row_start[k + 1]; ++q) {
            const auto m = static_cast<std::size_t>(r.columns[q]);
            const double v = r.values[q];
            double w = 0.0;
            bool found = false;
            for (std::size_t t = r.row_start[m] + 1; t < r.row_start[m + 1]; ++t)
                if (static_cast<std::size_t>(r.columns[t]) == k) {
                    w = r.values[t];
                    found = true;
                    break;
                }
            if (!found || std::fabs(v - w) > 1.0e-10 * std::max(std::fabs(v), std::fabs(w))) return false;
        }
    }
    return true;
}

// ---------------------------------------------------------------- the library's turn

HYPRE_IJVector make_vector(int n, const std::vector<HYPRE_BigInt>& index, const std::vector<double>& v) {
    HYPRE_IJVector vec = nullptr;
    HYPRE_IJVectorCreate(MPI_COMM_WORLD, 0, n - 1, &vec);
    HYPRE_IJVectorSetObjectType(vec, HYPRE_PARCSR);
    HYPRE_IJVectorInitialize(vec);
    HYPRE_IJVectorSetValues(vec, n, index.data(), v.data());
    HYPRE_IJVectorAssemble(vec);
    return vec;
}

}  // namespace

// The library's objects of one system: the matrix and the two vectors, and
// the Krylov solver with its BoomerAMG preconditioner; with the row sizes
// and columns the matrix was built with, against which a later system is
// compared.
struct AmgHierarchy::Objects {
    HYPRE_IJMatrix A = nullptr;
    HYPRE_IJVector b = nullptr, x = nullptr;
    HYPRE_Solver krylov = nullptr, amg = nullptr;
    bool symmetric = false;
    std::vector<HYPRE_Int> row_size;
    std::vector<HYPRE_BigInt> columns;

    Objects() = default;
    Objects(const Objects&) = delete;
    Objects& operator=(const Objects&) = delete;
    ~Objects() {
        // After the library has ended nothing of it may be called; the
        // memory goes with the process.
        if (library_state != LibraryState::Running) return;
        destroy_solver();
        if (x) HYPRE_IJVectorDestroy(x);
        if (b) HYPRE_IJVectorDestroy(b);
        if (A) HYPRE_IJMatrixDestroy(A);
    }
    void destroy_solver() {
        if (krylov) symmetric ? HYPRE_ParCSRPCGDestroy(krylov) : HYPRE_ParCSRGMRESDestroy(krylov);
        if (amg) HYPRE_BoomerAMGDestroy(amg);
        krylov = nullptr;
        amg = nullptr;
    }
    // True when r has the rows, the pattern and the kind of this matrix.
    bool same_structure(const ReducedSystem& r, bool symmetric_now) const {
        return A != nullptr && symmetric == symmetric_now && row_size == r.row_size && columns == r.columns;
    }
};

AmgHierarchy::AmgHierarchy() = default;
AmgHierarchy::~AmgHierarchy() = default;

namespace {

using Objects = AmgHierarchy::Objects;

// A new matrix and vectors holding r.
void build_matrix(Objects& o, ReducedSystem& r) {
    const int n = static_cast<int>(r.row_size.size());
    HYPRE_IJMatrixCreate(MPI_COMM_WORLD, 0, n - 1, 0, n - 1, &o.A);
    HYPRE_IJMatrixSetObjectType(o.A, HYPRE_PARCSR);
    std::vector<HYPRE_Int>& no_offd = buffers.no_offd;
    no_offd.assign(n, 0);
    HYPRE_IJMatrixSetDiagOffdSizes(o.A, r.row_size.data(), no_offd.data());
    HYPRE_IJMatrixInitialize(o.A);
    HYPRE_IJMatrixSetValues(o.A, n, r.row_size.data(), r.rows.data(), r.columns.data(), r.values.data());
    HYPRE_IJMatrixAssemble(o.A);
    o.b = make_vector(n, r.rows, r.rhs);
    o.x = make_vector(n, r.rows, r.guess);
}

// The values of r into the matrix and the vectors built for its structure,
// in place.
void set_values(Objects& o, ReducedSystem& r) {
    const int n = static_cast<int>(r.row_size.size());
    HYPRE_IJMatrixSetValues(o.A, n, r.row_size.data(), r.rows.data(), r.columns.data(), r.values.data());
    HYPRE_IJMatrixAssemble(o.A);
    HYPRE_IJVectorSetValues(o.b, n, r.rows.data(), r.rhs.data());
    HYPRE_IJVectorSetValues(o.x, n, r.rows.data(), r.guess.data());
}

void set_guess(Objects& o, const ReducedSystem& r) {
    HYPRE_IJVectorSetValues(o.x, static_cast<int>(r.rows.size()), r.rows.data(), r.guess.data());
}

struct ParObjects {
    HYPRE_ParCSRMatrix A = nullptr;
    HYPRE_ParVector b = nullptr, x = nullptr;
};

ParObjects par_objects(const Objects& o) {
    ParObjects p;
    HYPRE_IJMatrixGetObject(o.A, reinterpret_cast<void**>(&p.A));
    HYPRE_IJVectorGetObject(o.b, reinterpret_cast<void**>(&p.b));
    HYPRE_IJVectorGetObject(o.x, reinterpret_cast<void**>(&p.x));
    return p;
}

// A new Krylov solver with a new BoomerAMG preconditioner, and the set-up
// of both on the present matrix.
void set_up(Objects& o, const AmgSettings& settings) {
    o.destroy_solver();
    const ParObjects p = par_objects(o);
    HYPRE_BoomerAMGCreate(&o.amg);
    amg_configure_cycle(o.amg);
    if (o.symmetric) {
        HYPRE_ParCSRPCGCreate(MPI_COMM_WORLD, &o.krylov);
        HYPRE_PCGSetMaxIter(o.krylov, settings.max_cycles);
        HYPRE_PCGSetTol(o.krylov, settings.tolerance);
        HYPRE_PCGSetTwoNorm(o.krylov, 1);
        HYPRE_PCGSetPrintLevel(o.krylov, 0);
        HYPRE_PCGSetLogging(o.krylov, 1);
        HYPRE_PCGSetPrecond(o.krylov, reinterpret_cast<HYPRE_PtrToSolverFcn>(HYPRE_BoomerAMGSolve),
                            reinterpret_cast<HYPRE_PtrToSolverFcn>(HYPRE_BoomerAMGSetup), o.amg);
        HYPRE_ParCSRPCGSetup(o.krylov, p.A, p.b, p.x);
    } else {
        HYPRE_ParCSRGMRESCreate(MPI_COMM_WORLD, &o.krylov);
        HYPRE_GMRESSetKDim(o.krylov, amg_cycle_settings().gmres_restart);
        HYPRE_GMRESSetMaxIter(o.krylov, settings.max_cycles);
        HYPRE_GMRESSetTol(o.krylov, settings.tolerance);
        HYPRE_GMRESSetPrintLevel(o.krylov, 0);
        HYPRE_GMRESSetLogging(o.krylov, 1);
        HYPRE_GMRESSetPrecond(o.krylov, reinterpret_cast<HYPRE_PtrToSolverFcn>(HYPRE_BoomerAMGSolve),
                              reinterpret_cast<HYPRE_PtrToSolverFcn>(HYPRE_BoomerAMGSetup), o.amg);
        HYPRE_ParCSRGMRESSetup(o.krylov, p.A, p.b, p.x);
    }
}

// The Krylov solve on the set-up in place, from the guess in x, into
// r.guess; sets ierr, iterations and the residual. The settings of a kept
// solver are those of its set-up: a call's own limit and tolerance are set
// again first.
void krylov_solve(Objects& o, ReducedSystem& r, const AmgSettings& settings, AmgResult& result) {
    const int n = static_cast<int>(r.row_size.size());
    const ParObjects p = par_objects(o);
    HYPRE_Int iterations = 0;
    HYPRE_Real residual = 0.0;
    if (o.symmetric) {
        HYPRE_PCGSetMaxIter(o.krylov, settings.max_cycles);
        HYPRE_PCGSetTol(o.krylov, settings.tolerance);
        HYPRE_ParCSRPCGSolve(o.krylov, p.A, p.b, p.x);
        HYPRE_PCGGetNumIterations(o.krylov, &iterations);
        HYPRE_PCGGetFinalRelativeResidualNorm(o.krylov, &residual);
    } else {
        HYPRE_GMRESSetMaxIter(o.krylov, settings.max_cycles);
        HYPRE_GMRESSetTol(o.krylov, settings.tolerance);
        HYPRE_ParCSRGMRESSolve(o.krylov, p.A, p.b, p.x);
        HYPRE_GMRESGetNumIterations(o.krylov, &iterations);
        HYPRE_GMRESGetFinalRelativeResidualNorm(o.krylov, &residual);
    }
    result.iterations = iterations;
    result.relative_residual = residual;
    const HYPRE_Int error = HYPRE_GetError();
    HYPRE_ClearAllErrors();
    if ((error & ~HYPRE_ERROR_CONV) != 0) {
        result.ierr = AMG_LIBRARY_FAILURE;
        return;
    }
    std::vector<double>& solution = buffers.solution;
    solution.resize(n);
    HYPRE_IJVectorGetValues(o.x, n, r.rows.data(), solution.data());
    if (!std::all_of(solution.begin(), solution.end(), finite)) {
        result.ierr = AMG_LIBRARY_FAILURE;
        return;
    }
    r.guess.swap(solution);
    const bool reached = (error & HYPRE_ERROR_CONV) == 0 && residual <= settings.tolerance;
    result.ierr = reached ? AMG_CONVERGED : AMG_CYCLE_LIMIT;
}

// Solves the reduced system into r.guess with objects of this call alone.
void solve_reduced(ReducedSystem& r, const AmgSettings& settings, AmgResult& result) {
    HYPRE_ClearAllErrors();
    Objects o;
    o.symmetric = result.symmetric;
    build_matrix(o, r);
    set_up(o, settings);
    result.setups = 1;
    krylov_solve(o, r, settings, result);
}

// Solves the reduced system into r.guess on the objects kept in h: the
// matrix built anew only when the structure changed, the set-up kept while
// the rule allows, and a solve on a kept set-up that stops short repeated
// once on a new one.
void solve_reduced_kept(ReducedSystem& r, const AmgSettings& settings, AmgResult& result, AmgHierarchy& h) {
    HYPRE_ClearAllErrors();
    if (!h.objects) h.objects = std::make_unique<Objects>();
    Objects& o = *h.objects;
    std::vector<double>& diagonal = buffers.diagonal;
    diagonal.resize(r.row_size.size());
    for (std::size_t k = 0; k < diagonal.size(); ++k) diagonal[k] = r.values[r.row_start[k]];

    const bool same = o.same_structure(r, result.symmetric);
    if (!same) {
        h.objects = std::make_unique<Objects>();
        Objects& fresh = *h.objects;
        fresh.symmetric = result.symmetric;
        fresh.row_size = r.row_size;
        fresh.columns = r.columns;
        build_matrix(fresh, r);
        ++h.structures;
    } else {
        set_values(o, r);
    }
    Objects& now = *h.objects;
    const bool keep = setup_serves(h.reuse, diagonal, same);
    std::vector<double>& guess = buffers.kept_guess;
    if (keep) guess = r.guess;
    if (!keep) {
        set_up(now, settings);
        setup_built(h.reuse, diagonal);
        ++result.setups;
    }
    krylov_solve(now, r, settings, result);
    if (keep && result.ierr == AMG_CYCLE_LIMIT) {
        r.guess = guess;
        set_guess(now, r);
        set_up(now, settings);
        setup_built(h.reuse, diagonal);
        ++result.setups;
        krylov_solve(now, r, settings, result);
    }
    if (result.ierr > 0) {
        // Whatever the library holds now is not to be built on.
        h.objects.reset();
        setup_discard(h.reuse);
        return;
    }
    setup_solved(h.reuse, result.iterations, result.ierr == AMG_CONVERGED);
}

}  // namespace

AmgCycleSettings amg_cycle_settings() { return {}; }

void amg_configure_cycle(::hypre_Solver_struct* amg) {
    const AmgCycleSettings c = amg_cycle_settings();
    HYPRE_BoomerAMGSetCoarsenType(amg, c.coarsen_type);
    HYPRE_BoomerAMGSetInterpType(amg, c.interp_type);
    HYPRE_BoomerAMGSetPMaxElmts(amg, c.p_max_elements);
    HYPRE_BoomerAMGSetStrongThreshold(amg, c.strong_threshold);
    HYPRE_BoomerAMGSetRelaxType(amg, c.relax_type);
    HYPRE_BoomerAMGSetCycleRelaxType(amg, c.relax_down, 1);
    HYPRE_BoomerAMGSetCycleRelaxType(amg, c.relax_up, 2);
    HYPRE_BoomerAMGSetAggNumLevels(amg, c.agg_num_levels);
    HYPRE_BoomerAMGSetPrintLevel(amg, 0);
    // As a preconditioner: one cycle per application, no test of its own.
    HYPRE_BoomerAMGSetMaxIter(amg, 1);
    HYPRE_BoomerAMGSetTol(amg, 0.0);
}


void amg_allow_run_as_root(bool running_as_root) {
    // The program is one process started without an MPI launcher, so the
    // Open MPI run-time starts as a singleton; run by root (a container, a
    // CI machine) it refuses to start unless both of these words say that
    // this is meant. Only then, and only where the user has not set them
    // (an explicit value, even a refusal, is kept), are they set for this
    // process; the environment is otherwise left alone.
    if (!running_as_root) return;
    if (std::getenv("OMPI_ALLOW_RUN_AS_ROOT") != nullptr) return;
    setenv("OMPI_ALLOW_RUN_AS_ROOT", "1", 0);
    setenv("OMPI_ALLOW_RUN_AS_ROOT_CONFIRM", "1", 0);
}

void amg_library_start() {
    if (library_state == LibraryState::Running) return;
    if (library_state == LibraryState::Finished) return;
    amg_allow_run_as_root(geteuid() == 0);
    {
        [[maybe_unused]] LeakCheckPause pause;
        int started = 0;
        MPI_Initialized(&started);
        if (!started) MPI_Init(nullptr, nullptr);
        HYPRE_Init();
    }
    library_state = LibraryState::Running;
    std::atexit(finish_at_exit);
}

void amg_library_finish() {
    if (library_state != LibraryState::Running) return;
    library_state = LibraryState::Finished;
    [[maybe_unused]] LeakCheckPause pause;
    HYPRE_Finalize();
    int ended = 0;
    MPI_Finalized(&ended);
    if (!ended) MPI_Finalize();
}

AmgResult amg_solve(const AmgSystem& system, const AmgSettings& settings, AmgHierarchy* kept) {
    AmgResult result;
    if (system.last < system.first) return result;
    result.ierr = check_block(system);
    if (result.ierr != 0) return result;

    std::vector<int>& reduced = buffers.reduced;
    std::vector<double>& value = buffers.value;
    int coupled_count = 0;
    result.ierr = solve_uncoupled_rows(system, reduced, value, coupled_count);
    if (result.ierr != 0) return result;
    result.coupled_rows = coupled_count;

    ReducedSystem& r = buffers.r;
    if (coupled_count > 0) {
        build_reduced(system, reduced, value, coupled_count, r);
        if (!std::all_of(r.rhs.begin(), r.rhs.end(), finite)) {
            result.ierr = AMG_NOT_FINITE;
            return result;
        }
        if (library_state == LibraryState::Finished) {
            result.ierr = AMG_LIBRARY_FAILURE;
            return result;
        }
        amg_library_start();
        result.symmetric = symmetric_positive_diagonal(r);
        if (kept != nullptr) solve_reduced_kept(r, settings, result, *kept);
        else solve_reduced(r, settings, result);
        if (result.ierr > 0) return result;
    }
    for (int i = system.first; i <= system.last; ++i)
        if (reduced[i - system.first] < 0) system.u(i) = value[i - system.first];
    for (int k = 0; k < coupled_count; ++k) system.u(system.first + r.node[k]) = r.guess[k];
    return result;
}

}  // namespace pelorin

#include "solvers/amg_backend.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include <unistd.h>

#include <mpi.h>

#include <HYPRE.h>
#include <HYPRE_IJ_mv.h>
#include <HYPRE_krylov.h>
#include <HYPRE_parcsr_ls.h>
#include <HYPRE_utilities.h>
#include <_hypre_parcsr_mv.h>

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
    // What became of each position of the block (0-based from the block's
    // first position): the entry of `columns` / `values` it went into, or
    // one of the codes below.
    std::vector<std::int32_t> entry;
};

// Codes of ReducedSystem::entry.
constexpr std::int32_t POSITION_SKIPPED = -1;     // value 0: no part of the system
constexpr std::int32_t POSITION_TO_RHS = -2;      // a coupling to a known value or a row solved at once
constexpr std::int32_t POSITION_SOLVED_ROW = -3;  // an entry of a row solved at once

// The buffers of a call, kept from call to call so that a solve of the
// same size allocates nothing new.
struct CallBuffers {
    std::vector<int> reduced;       // reduced row of each block row, -1 for a row solved at once
    std::vector<double> value;      // value of each row solved at once
    ReducedSystem r;
    std::vector<HYPRE_Int> no_offd;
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

// The value of row i, whose diagonal is d and whose other couplings are to
// known values.
double value_at_once(const AmgSystem& s, int i, double d) {
    double b = s.rhs.get(i);
    for (int p = s.ia(i) + 1; p < s.ia(i + 1); ++p) {
        const int j = s.ja(p);
        if (j != i && s.a(p) != 0.0) b -= s.a(p) * s.known.get(j);
    }
    return b / d;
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
        value[i - s.first] = value_at_once(s, i, d);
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
    const int p0 = s.ia(s.first);
    const std::size_t entries = static_cast<std::size_t>(s.ia(s.last + 1) - p0);
    r.columns.reserve(entries);
    r.values.reserve(entries);
    r.entry.assign(entries, POSITION_SKIPPED);
    for (int i = s.first; i <= s.last; ++i) {
        const int k = reduced[i - s.first];
        if (k < 0) {
            for (int p = s.ia(i); p < s.ia(i + 1); ++p)
                if (s.a(p) != 0.0) r.entry[p - p0] = POSITION_SOLVED_ROW;
            continue;
        }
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
                r.entry[p - p0] = POSITION_TO_RHS;
                continue;
            }
            const int m = reduced[j - s.first];
            if (m < 0) {
                b -= v * value[j - s.first];
                r.entry[p - p0] = POSITION_TO_RHS;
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
            r.entry[p - p0] = static_cast<std::int32_t>(q);
        }
        r.rows[k] = k;
        r.row_size[k] = static_cast<HYPRE_Int>(r.columns.size() - start);
        r.row_start.push_back(r.columns.size());
        r.rhs[k] = b;
        r.guess[k] = s.u.get(i);
        r.node[k] = i - s.first;
    }
}

constexpr std::size_t NO_ENTRY = static_cast<std::size_t>(-1);

// The entry of row m of r that holds column k, or NO_ENTRY.
std::size_t transposed_entry(const ReducedSystem& r, std::size_t m, std::size_t k) {
    for (std::size_t t = r.row_start[m] + 1; t < r.row_start[m + 1]; ++t)
        if (static_cast<std::size_t>(r.columns[t]) == k) return t;
    return NO_ENTRY;
}

// Two values of a coupling and its transpose that count as equal.
bool symmetric_pair(double v, double w) { return !(std::fabs(v - w) > 1.0e-10 * std::max(std::fabs(v), std::fabs(w))); }

// Symmetric to a relative 1e-10 in every pair, with positive diagonals.
bool symmetric_positive_diagonal(const ReducedSystem& r) {
    const std::size_t n = r.row_size.size();
    for (std::size_t k = 0; k < n; ++k) {
        if (!(r.values[r.row_start[k]] > 0.0)) return false;
        for (std::size_t q = r.row_start[k] + 1; q < r.row_start[k + 1]; ++q) {
            const std::size_t t = transposed_entry(r, static_cast<std::size_t>(r.columns[q]), k);
            if (t == NO_ENTRY || !symmetric_pair(r.values[q], r.values[t])) return false;
        }
    }
    return true;
}

// ---------------------------------------------------------------- the library's turn

// A vector of n values, all 0.
HYPRE_IJVector make_vector(int n) {
    HYPRE_IJVector vec = nullptr;
    HYPRE_IJVectorCreate(MPI_COMM_WORLD, 0, n - 1, &vec);
    HYPRE_IJVectorSetObjectType(vec, HYPRE_PARCSR);
    HYPRE_IJVectorInitialize(vec);
    HYPRE_IJVectorAssemble(vec);
    return vec;
}

HYPRE_IJVector make_vector(int n, const std::vector<HYPRE_BigInt>& index, const std::vector<double>& v) {
    HYPRE_IJVector vec = nullptr;
    HYPRE_IJVectorCreate(MPI_COMM_WORLD, 0, n - 1, &vec);
    HYPRE_IJVectorSetObjectType(vec, HYPRE_PARCSR);
    HYPRE_IJVectorInitialize(vec);
    HYPRE_IJVectorSetValues(vec, n, index.data(), v.data());
    HYPRE_IJVectorAssemble(vec);
    return vec;
}

// The way from the layout of a block to the library's arrays, made when
// the library's matrix was built or its values last set through the
// library. While a later system has the same layout (the same row starts
// and columns) and its entries of value 0 at the same positions, the rows
// handed over are those of the map's system, in the same pattern: its
// values, right-hand side and guess are written straight into the library's
// matrix and vectors by the map, without the reduced rows being built
// again, and in the same order of additions, so to the last bit as they
// would be.
struct HandOver {
    bool ready = false;
    int first = 0, last = 0, node_count = 0;
    std::vector<std::int32_t> ia;    // ia(first..last+1)
    std::vector<std::int32_t> ja;    // the columns of the block's positions
    // Positions are numbered from 0 at the block's first. The first position
    // of each entry is copied into the library's value array: runs of
    // consecutive positions that go to consecutive places (the library keeps
    // the order of the rows it was given, so a block without entries of
    // value 0 is one run).
    struct Run {
        std::int32_t position = 0;
        HYPRE_Int place = 0;
        std::int32_t length = 0;
    };
    std::vector<Run> runs;
    std::vector<std::int32_t> zero;                            // positions of value 0
    std::vector<std::int32_t> other;                           // the other positions outside the runs
    std::vector<std::pair<std::int32_t, HYPRE_Int>> repeats;   // position, place: added after the first
    std::vector<std::pair<std::int32_t, std::int32_t>> to_rhs; // position, reduced row; in position order
    std::vector<std::int32_t> solved;    // block rows solved at once
    std::vector<std::int32_t> node;      // block row of each reduced row
    std::vector<HYPRE_Int> diagonal_at;  // place of each reduced row's diagonal
    std::vector<std::pair<HYPRE_Int, HYPRE_Int>> pairs;  // every coupling with its transpose, once
    bool paired = false;                 // every coupling has its transpose
    // The work of a hand-over.
    std::vector<double> value;           // per block row: the value of a row solved at once
    std::vector<double> rhs;             // per reduced row
    std::vector<double> diagonal;        // per reduced row, for the reuse rule
};

}  // namespace

// The library's objects of one system: the matrix and the two vectors, the
// BoomerAMG preconditioner with the vectors of the conjugate gradients
// (symmetric systems) or the library's GMRES solver (any other); with the
// row sizes and columns the matrix was built with, against which a later
// system is compared, and the map by which a system of the same layout is
// handed over.
struct AmgHierarchy::Objects {
    HYPRE_IJMatrix A = nullptr;
    HYPRE_IJVector b = nullptr, x = nullptr;
    HYPRE_Solver krylov = nullptr, amg = nullptr;
    std::array<HYPRE_IJVector, 4> work{};  // residual, preconditioned residual, direction, its product
    bool symmetric = false;
    std::vector<HYPRE_Int> row_size;
    std::vector<HYPRE_BigInt> columns;
    HandOver hand_over;

    Objects() = default;
    Objects(const Objects&) = delete;
    Objects& operator=(const Objects&) = delete;
    ~Objects() {
        // After the library has ended nothing of it may be called; the
        // memory goes with the process.
        if (library_state != LibraryState::Running) return;
        destroy_solver();
        for (HYPRE_IJVector v : work)
            if (v) HYPRE_IJVectorDestroy(v);
        if (x) HYPRE_IJVectorDestroy(x);
        if (b) HYPRE_IJVectorDestroy(b);
        if (A) HYPRE_IJMatrixDestroy(A);
    }
    void destroy_solver() {
        if (krylov) HYPRE_ParCSRGMRESDestroy(krylov);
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

// The arrays of the library's matrix and vectors on this, the only,
// process: the matrix is all in its diagonal block, in compressed rows.
struct LocalArrays {
    int rows = 0;
    const HYPRE_Int* row_start = nullptr;  // rows + 1
    const HYPRE_Int* column = nullptr;
    HYPRE_Complex* value = nullptr;
    HYPRE_Complex* b = nullptr;
    HYPRE_Complex* x = nullptr;
};

LocalArrays local_arrays(const Objects& o) {
    const ParObjects p = par_objects(o);
    hypre_CSRMatrix* diag = hypre_ParCSRMatrixDiag(p.A);
    LocalArrays l;
    l.rows = hypre_CSRMatrixNumRows(diag);
    l.row_start = hypre_CSRMatrixI(diag);
    l.column = hypre_CSRMatrixJ(diag);
    l.value = hypre_CSRMatrixData(diag);
    l.b = hypre_VectorData(hypre_ParVectorLocalVector(p.b));
    l.x = hypre_VectorData(hypre_ParVectorLocalVector(p.x));
    return l;
}

// The map of the block s, as r and `reduced` took it apart, onto the
// library's arrays of o, which hold r. Not ready when the library's rows do
// not hold r's entries (then every later system goes the long way).
void make_hand_over(const AmgSystem& s, const ReducedSystem& r, const std::vector<int>& reduced, Objects& o) {
    HandOver& h = o.hand_over;
    h.ready = false;
    const LocalArrays l = local_arrays(o);
    const std::size_t n = r.row_size.size();
    if (static_cast<std::size_t>(l.rows) != n) return;
    // The library's index of each entry of r.
    std::vector<HYPRE_Int> index_of(r.columns.size(), -1);
    for (std::size_t k = 0; k < n; ++k)
        for (std::size_t q = r.row_start[k]; q < r.row_start[k + 1]; ++q)
            for (HYPRE_Int t = l.row_start[k]; t < l.row_start[k + 1]; ++t)
                if (l.column[t] == r.columns[q]) {
                    index_of[q] = t;
                    break;
                }
    if (std::find(index_of.begin(), index_of.end(), -1) != index_of.end()) return;

    const int rows = s.last - s.first + 1;
    const int p0 = s.ia(s.first);
    const std::size_t entries = r.entry.size();
    h.first = s.first;
    h.last = s.last;
    h.node_count = s.node_count;
    h.ia.assign(s.ia.data() + (s.first - 1), s.ia.data() + s.last + 1);
    h.ja.assign(s.ja.data() + (p0 - 1), s.ja.data() + (p0 - 1) + entries);
    h.runs.clear();
    h.zero.clear();
    h.other.clear();
    h.repeats.clear();
    h.to_rhs.clear();
    h.solved.clear();
    std::vector<char> written(r.columns.size(), 0);
    for (int i = s.first; i <= s.last; ++i) {
        const int k = reduced[i - s.first];
        if (k < 0) h.solved.push_back(i - s.first);
        for (int p = s.ia(i); p < s.ia(i + 1); ++p) {
            const auto e = static_cast<std::int32_t>(p - p0);
            const std::int32_t code = r.entry[static_cast<std::size_t>(e)];
            if (code == POSITION_SKIPPED) {
                h.zero.push_back(e);
                continue;
            }
            if (code == POSITION_SOLVED_ROW || code == POSITION_TO_RHS || written[code]) {
                h.other.push_back(e);
                if (code == POSITION_TO_RHS) h.to_rhs.emplace_back(e, k);
                else if (code >= 0) h.repeats.emplace_back(e, index_of[code]);
                continue;
            }
            written[code] = 1;
            const HYPRE_Int place = index_of[code];
            HandOver::Run* run = h.runs.empty() ? nullptr : &h.runs.back();
            if (run != nullptr && run->position + run->length == e && run->place + run->length == place) ++run->length;
            else h.runs.push_back({e, place, 1});
        }
    }
    // An entry that no position writes (a diagonal of value 0 alone) would
    // keep what the library holds.
    if (std::find(written.begin(), written.end(), 0) != written.end()) return;
    h.node.assign(r.node.begin(), r.node.end());
    h.diagonal_at.resize(n);
    h.pairs.clear();
    h.paired = true;
    for (std::size_t k = 0; k < n; ++k) {
        h.diagonal_at[k] = index_of[r.row_start[k]];
        for (std::size_t q = r.row_start[k] + 1; q < r.row_start[k + 1]; ++q) {
            const auto m = static_cast<std::size_t>(r.columns[q]);
            const std::size_t t = transposed_entry(r, m, k);
            if (t == NO_ENTRY) h.paired = false;
            else if (m > k) h.pairs.emplace_back(index_of[q], index_of[t]);
        }
    }
    h.value.assign(static_cast<std::size_t>(rows), 0.0);
    h.rhs.resize(n);
    h.diagonal.resize(n);
    h.ready = true;
}

// The system s into the library's arrays of o by their hand-over map:
// false, with the library's matrix values not to be trusted, when s does
// not have the map's layout and pattern or a value is not what a solve
// accepts (the long way then decides and reports). On success the map's
// `value` holds the rows solved at once and `diagonal` the diagonal of the
// rows handed over.
bool hand_over_by_map(const AmgSystem& s, Objects& o) {
    HandOver& h = o.hand_over;
    if (!h.ready || s.first != h.first || s.last != h.last || s.node_count != h.node_count) return false;
    if (s.ia.size() < static_cast<std::size_t>(s.last) + 1 || s.u.size() < static_cast<std::size_t>(s.last) ||
        s.rhs.size() < static_cast<std::size_t>(s.last))
        return false;
    const std::int32_t* ia = s.ia.data() + (s.first - 1);
    if (!std::equal(h.ia.begin(), h.ia.end(), ia)) return false;
    const std::size_t at = static_cast<std::size_t>(h.ia.front()) - 1, entries = h.ja.size();
    if (s.a.size() < at + entries || s.ja.size() < at + entries) return false;
    if (!std::equal(h.ja.begin(), h.ja.end(), s.ja.data() + at)) return false;
    for (int i = s.first; i <= s.last; ++i)
        if (!finite(s.rhs.get(i)) || !finite(s.u.get(i))) return false;

    const LocalArrays l = local_arrays(o);
    const double* a = s.a.data() + at;
    // Every value that takes part must be non-zero and finite, and the others
    // 0, as when the map was made.
    constexpr double LARGEST = std::numeric_limits<double>::max();
    bool differs = false;
    for (const HandOver::Run& run : h.runs) {
        const double* from = a + run.position;
        double* to = l.value + run.place;
        for (std::int32_t k = 0; k < run.length; ++k) {
            const double v = from[k];
            to[k] = v;
            differs |= (v == 0.0) | !(std::fabs(v) <= LARGEST);
        }
    }
    for (const std::int32_t e : h.other) differs |= (a[e] == 0.0) | !(std::fabs(a[e]) <= LARGEST);
    for (const std::int32_t e : h.zero) differs |= a[e] != 0.0;
    if (differs) return false;
    for (const auto& [e, t] : h.repeats) l.value[t] += a[e];

    const auto known = [&](int j, double& v) {
        if (static_cast<std::size_t>(j) > s.known.size()) return false;
        v = s.known.get(j);
        return finite(v);
    };
    for (const std::int32_t row : h.solved) {
        const int i = s.first + row;
        double d = 0.0;
        for (int p = ia[row]; p < ia[row + 1]; ++p) {
            const int j = s.ja(p);
            double v = 0.0;
            if (j == i) d += s.a(p);
            else if (s.a(p) != 0.0 && !known(j, v)) return false;
        }
        if (d == 0.0) return false;
        h.value[static_cast<std::size_t>(row)] = value_at_once(s, i, d);
        if (!finite(h.value[static_cast<std::size_t>(row)])) return false;
    }

    const std::size_t n = h.node.size();
    for (std::size_t k = 0; k < n; ++k) h.rhs[k] = s.rhs.get(static_cast<std::size_t>(s.first + h.node[k]));
    for (const auto& [e, k] : h.to_rhs) {
        const int j = h.ja[static_cast<std::size_t>(e)];
        double v = 0.0;
        if (j >= s.first && j <= s.last) v = h.value[static_cast<std::size_t>(j - s.first)];
        else if (!known(j, v)) return false;
        h.rhs[static_cast<std::size_t>(k)] -= a[e] * v;
    }
    if (!std::all_of(h.rhs.begin(), h.rhs.end(), finite)) return false;

    bool positive = true;
    for (std::size_t k = 0; k < n; ++k) {
        const double d = l.value[h.diagonal_at[k]];
        if (d == 0.0) return false;
        positive &= d > 0.0;
        h.diagonal[k] = d;
    }
    bool symmetric = h.paired && positive;
    for (std::size_t q = 0; symmetric && q < h.pairs.size(); ++q)
        symmetric = symmetric_pair(l.value[h.pairs[q].first], l.value[h.pairs[q].second]);
    if (symmetric != o.symmetric) return false;

    std::copy(h.rhs.begin(), h.rhs.end(), l.b);
    for (std::size_t k = 0; k < n; ++k) l.x[k] = s.u.get(static_cast<std::size_t>(s.first + h.node[k]));
    return true;
}

// A new BoomerAMG preconditioner (and GMRES solver) and the set-up on the
// present matrix.
void set_up(Objects& o, const AmgSettings& settings) {
    o.destroy_solver();
    const ParObjects p = par_objects(o);
    HYPRE_BoomerAMGCreate(&o.amg);
    amg_configure_cycle(o.amg);
    if (o.symmetric) {
        const int n = local_arrays(o).rows;
        for (HYPRE_IJVector& v : o.work)
            if (!v) v = make_vector(n);
        HYPRE_BoomerAMGSetup(o.amg, p.A, p.b, p.x);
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

double dot(const double* u, const double* v, int n) {
    double sum = 0.0;
    for (int i = 0; i < n; ++i) sum += u[i] * v[i];
    return sum;
}

// Conjugate gradients on the matrix and vectors of o from the guess in x,
// each iteration preconditioned by one V-cycle, to ||b - A x|| <= tolerance
// ||b|| or max_cycles iterations. The test comes before each cycle: a guess
// that already meets the tolerance takes no cycle (the solve keeps it), and
// no cycle is spent on a direction that is not taken. A breakdown (a
// product that is not positive and finite) ends the iterations where they
// are. Sets iterations and the residual.
void conjugate_gradients(Objects& o, const AmgSettings& settings, AmgResult& result) {
    const ParObjects p = par_objects(o);
    const LocalArrays l = local_arrays(o);
    const int n = l.rows;
    std::array<HYPRE_ParVector, 4> v{};
    for (std::size_t k = 0; k < v.size(); ++k) HYPRE_IJVectorGetObject(o.work[k], reinterpret_cast<void**>(&v[k]));
    const auto data = [](HYPRE_ParVector w) { return hypre_VectorData(hypre_ParVectorLocalVector(w)); };
    // r the residual, z the preconditioned residual, d the direction, q = A d.
    double *r = data(v[0]), *z = data(v[1]), *d = data(v[2]), *q = data(v[3]);
    double* x = l.x;
    const double* b = l.b;

    result.iterations = 0;
    result.relative_residual = 0.0;
    const double bb = dot(b, b, n);
    if (bb == 0.0) {
        std::fill(x, x + n, 0.0);
        return;
    }
    const double limit = settings.tolerance * settings.tolerance * bb;
    HYPRE_ParCSRMatrixMatvec(1.0, p.A, p.x, 0.0, v[3]);
    double rr = 0.0;
    for (int i = 0; i < n; ++i) {
        r[i] = b[i] - q[i];
        rr += r[i] * r[i];
    }
    double gamma = 0.0;
    while (!(rr <= limit) && result.iterations < settings.max_cycles) {
        std::fill(z, z + n, 0.0);
        HYPRE_BoomerAMGSolve(o.amg, p.A, v[0], v[1]);
        const double next = dot(r, z, n);
        if (!(next > 0.0) || !std::isfinite(next)) break;
        if (result.iterations == 0) {
            std::copy(z, z + n, d);
        } else {
            const double beta = next / gamma;
            for (int i = 0; i < n; ++i) d[i] = z[i] + beta * d[i];
        }
        gamma = next;
        HYPRE_ParCSRMatrixMatvec(1.0, p.A, v[2], 0.0, v[3]);
        const double curvature = dot(q, d, n);
        if (!(curvature > 0.0) || !std::isfinite(curvature)) break;
        const double alpha = gamma / curvature;
        rr = 0.0;
        for (int i = 0; i < n; ++i) {
            x[i] += alpha * d[i];
            r[i] -= alpha * q[i];
            rr += r[i] * r[i];
        }
        ++result.iterations;
    }
    result.relative_residual = std::sqrt(rr / bb);
}

// The Krylov solve on the set-up in place, from the guess in x, into x;
// sets ierr, iterations and the residual. A kept GMRES solver holds the
// settings of its set-up: a call's own limit and tolerance are set again
// first.
void krylov_solve(Objects& o, const AmgSettings& settings, AmgResult& result) {
    HYPRE_Int error = 0;
    if (o.symmetric) {
        conjugate_gradients(o, settings, result);
        // A cycle applied once ends without reaching a tolerance of its own.
        error = HYPRE_GetError() & ~HYPRE_ERROR_CONV;
    } else {
        const ParObjects p = par_objects(o);
        HYPRE_Int iterations = 0;
        HYPRE_Real residual = 0.0;
        HYPRE_GMRESSetMaxIter(o.krylov, settings.max_cycles);
        HYPRE_GMRESSetTol(o.krylov, settings.tolerance);
        HYPRE_ParCSRGMRESSolve(o.krylov, p.A, p.b, p.x);
        HYPRE_GMRESGetNumIterations(o.krylov, &iterations);
        HYPRE_GMRESGetFinalRelativeResidualNorm(o.krylov, &residual);
        result.iterations = iterations;
        result.relative_residual = residual;
        error = HYPRE_GetError();
    }
    HYPRE_ClearAllErrors();
    if ((error & ~HYPRE_ERROR_CONV) != 0) {
        result.ierr = AMG_LIBRARY_FAILURE;
        return;
    }
    const LocalArrays l = local_arrays(o);
    if (!std::all_of(l.x, l.x + l.rows, finite) || !std::isfinite(result.relative_residual)) {
        result.ierr = AMG_LIBRARY_FAILURE;
        return;
    }
    const bool reached = (error & HYPRE_ERROR_CONV) == 0 && result.relative_residual <= settings.tolerance;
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
    krylov_solve(o, settings, result);
    if (result.ierr > 0) return;
    const LocalArrays l = local_arrays(o);
    std::copy(l.x, l.x + l.rows, r.guess.begin());
}

// The solve on the objects kept in h, whose matrix and vectors hold the
// present system with the diagonal `diagonal` (`same`: in the structure of
// the previous solve): the set-up kept while the rule allows, and a solve on
// a kept set-up that stops short repeated once on a new one from the same
// guess. After a failure (ierr above 0) the objects are gone.
void solve_kept(AmgHierarchy& h, std::span<const double> diagonal, bool same, const AmgSettings& settings,
                AmgResult& result) {
    Objects& o = *h.objects;
    const bool keep = setup_serves(h.reuse, diagonal, same);
    const LocalArrays l = local_arrays(o);
    std::vector<double>& guess = buffers.kept_guess;
    if (keep) guess.assign(l.x, l.x + l.rows);
    if (!keep) {
        set_up(o, settings);
        setup_built(h.reuse, diagonal);
        ++result.setups;
    }
    krylov_solve(o, settings, result);
    if (keep && result.ierr == AMG_CYCLE_LIMIT) {
        std::copy(guess.begin(), guess.end(), l.x);
        set_up(o, settings);
        setup_built(h.reuse, diagonal);
        ++result.setups;
        krylov_solve(o, settings, result);
    }
    if (result.ierr > 0) {
        // Whatever the library holds now is not to be built on.
        h.objects.reset();
        setup_discard(h.reuse);
        return;
    }
    setup_solved(h.reuse, result.iterations, result.ierr == AMG_CONVERGED);
}

// Solves the reduced system into r.guess on the objects kept in h: the
// matrix built anew only when the structure changed, else its values set in
// place; the hand-over map made for the next system.
void solve_reduced_kept(const AmgSystem& s, const std::vector<int>& reduced, ReducedSystem& r,
                        const AmgSettings& settings, AmgResult& result, AmgHierarchy& h) {
    HYPRE_ClearAllErrors();
    if (!h.objects) h.objects = std::make_unique<Objects>();
    std::vector<double>& diagonal = buffers.diagonal;
    diagonal.resize(r.row_size.size());
    for (std::size_t k = 0; k < diagonal.size(); ++k) diagonal[k] = r.values[r.row_start[k]];

    const bool same = h.objects->same_structure(r, result.symmetric);
    if (!same) {
        h.objects = std::make_unique<Objects>();
        Objects& fresh = *h.objects;
        fresh.symmetric = result.symmetric;
        fresh.row_size = r.row_size;
        fresh.columns = r.columns;
        build_matrix(fresh, r);
        ++h.structures;
    } else {
        set_values(*h.objects, r);
    }
    make_hand_over(s, r, reduced, *h.objects);
    solve_kept(h, diagonal, same, settings, result);
    if (result.ierr > 0) return;
    const LocalArrays l = local_arrays(*h.objects);
    std::copy(l.x, l.x + l.rows, r.guess.begin());
}

// The solve of s on the objects kept in h when s goes over by their map;
// false when it does not (nothing of s or the result is then changed).
bool solve_by_map(const AmgSystem& s, const AmgSettings& settings, AmgResult& result, AmgHierarchy& h) {
    if (library_state != LibraryState::Running || !h.objects) return false;
    HYPRE_ClearAllErrors();
    if (!hand_over_by_map(s, *h.objects)) return false;
    ++h.mapped;
    const HandOver& map = h.objects->hand_over;
    result.coupled_rows = static_cast<int>(map.node.size());
    result.symmetric = h.objects->symmetric;
    solve_kept(h, map.diagonal, true, settings, result);
    if (result.ierr > 0) return true;
    const HandOver& m = h.objects->hand_over;
    for (const std::int32_t row : m.solved) s.u(static_cast<std::size_t>(s.first + row)) = m.value[static_cast<std::size_t>(row)];
    const LocalArrays l = local_arrays(*h.objects);
    for (std::size_t k = 0; k < m.node.size(); ++k) s.u(static_cast<std::size_t>(s.first + m.node[k])) = l.x[k];
    return true;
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
    if (kept != nullptr && solve_by_map(system, settings, result, *kept)) return result;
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
        if (kept != nullptr) solve_reduced_kept(system, reduced, r, settings, result, *kept);
        else solve_reduced(r, settings, result);
        if (result.ierr > 0) return result;
    }
    for (int i = system.first; i <= system.last; ++i)
        if (reduced[i - system.first] < 0) system.u(i) = value[i - system.first];
    for (int k = 0; k < coupled_count; ++k) system.u(system.first + r.node[k]) = r.guess[k];
    return result;
}

}  // namespace pelorin

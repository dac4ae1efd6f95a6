#include "newton/global_system.hpp"

#include <algorithm>
#include <cmath>
#include <new>
#include <string>
#include <utility>

#include "basic/slots.hpp"
#include "boundaries/wl5.hpp"
#include "channel/chf1_matrix_pattern.hpp"
#include "overland/olf1_matrix_pattern.hpp"
#include "utilities/fortran_io.hpp"
#include "utilities/helpers.hpp"
#include "utilities/stop.hpp"

namespace pelorin {

namespace {

// A module array of n values, all 0; a failed allocation writes "allocating
// <name> failed" on the console and stops the run.
template <class T>
std::vector<T> allocated(std::size_t n, const char* name) {
    try {
        return std::vector<T>(n);
    } catch (const std::bad_alloc&) {
        const std::string message = std::string("allocating ") + name + " failed";
        fio::write_list(0, message);
        stop_run(EXIT_INPUT_ERROR, message);
    }
}

// One pass of every contributor, in the fixed order: grid, overland,
// channel, multi-node wells.
void report_all_pairs(SharedData& s, int pass) {
    UTIL_NR_STRUCTURE_GW(s, pass);
    if (s.iunit(slots::OLF) >= 1) OLF1_MATRIX_PATTERN(s, pass);
    if (s.iunit(slots::CHF) >= 1) CHF1_MATRIX_PATTERN(s, pass);
    if (s.iunit(slots::WL5) >= 1) WL5_MATRIX_CONNECTIONS(s, pass);
}

// The view of the non-empty rows, sized from the rows the build found (the
// activity may have changed since the define pass counted it).
void build_active_view(SharedData& s) {
    const int n = s.TOTAL_NODE_COUNT;
    View<const std::int32_t> ia = one_based(std::as_const(s.NR_IA));
    int rows = 0;
    for (int k = 1; k <= n; ++k)
        if (ia(k + 1) > ia(k)) ++rows;
    s.IA2 = allocated<std::int32_t>(static_cast<std::size_t>(rows) + 1, "IA2");
    s.IUA2 = allocated<std::int32_t>(static_cast<std::size_t>(rows) + 1, "IUA2");
    View<std::int32_t> map = one_based(s.NR_ACTIVE_MAP), ia2 = one_based(s.IA2), iua2 = one_based(s.IUA2);
    int c = 0;
    for (int k = 1; k <= n; ++k) {
        if (ia(k + 1) <= ia(k)) continue;
        ++c;
        map(k) = c;
        ia2(c) = ia(k);
        iua2(c) = k;
    }
    ++c;
    ia2(c) = ia(n + 1);
    iua2(c) = n + 1;
    map(n + 1) = c;
    s.NR_ACTIVE_ROW_TOTAL = rows;
}

// First position of the upper part of row i: the first position after the
// diagonal whose column is above i, or the end of the row.
int upper_start(View<const std::int32_t> ja, View<const std::int32_t> ia, int i) {
    int p = ia(i) + 1;
    const int end = ia(i + 1);
    while (p < end && ja(p) <= i) ++p;
    return p;
}

}  // namespace

// ---------------------------------------------------------------- pattern

void UTIL_NR_ADD_CONNECTION(int i, int j, View<std::int32_t> ia, View<std::int32_t> ja, int pass) {
    if (pass < 0) {
        ia(i) += 1;
        return;
    }
    if (i == j) return;
    for (int p = ia(i); p < ia(i + 1); ++p)
        if (ja(p) == 0) {
            ja(p) = j;
            return;
        }
}

void UTIL_NR_FIND_ENTRY(int i, int j, View<const std::int32_t> ja, View<const std::int32_t> ia,
                        int& position) {
    position = 0;
    for (int p = ia(i); p < ia(i + 1); ++p)
        if (ja(p) == j) {
            position = p;
            return;
        }
}

void UTIL_NR_STRUCTURE_GW(SharedData& s, int pass) {
    const int nc = s.NCOL, nr = s.NROW, nl = s.NLAY, a = nc * nr;
    View<std::int32_t> ia = one_based(s.NR_IA), ja = one_based(s.NR_JA);
    const std::int32_t* ib = s.IBOUND().data();
    const bool only_active = s.IBONO != 0;
    auto pair = [&](int i, int j) {
        if (only_active && (ib[i - 1] == 0 || ib[j - 1] == 0)) return;
        UTIL_NR_ADD_CONNECTION(i, j, ia, ja, pass);
    };
    auto node = [&](int k, int i, int j) { return ((k - 1) * nr + (i - 1)) * nc + j; };
    // Five sweeps, each layer by layer, row by row, column by column; they
    // put every row in the order layer above, row before, column before,
    // column after, row after, layer below. With one layer the first and the
    // last sweep are empty.
    for (int n = 1; n <= (nl - 1) * a; ++n) pair(n + a, n);
    for (int k = 1; k <= nl; ++k)
        for (int i = 1; i < nr; ++i)
            for (int j = 1; j <= nc; ++j) pair(node(k, i, j) + nc, node(k, i, j));
    for (int k = 1; k <= nl; ++k)
        for (int i = 1; i <= nr; ++i)
            for (int j = 1; j < nc; ++j) {
                const int n = node(k, i, j);
                pair(n, n + 1);
                pair(n + 1, n);
            }
    for (int k = 1; k <= nl; ++k)
        for (int i = 1; i < nr; ++i)
            for (int j = 1; j <= nc; ++j) pair(node(k, i, j), node(k, i, j) + nc);
    for (int n = 1; n <= (nl - 1) * a; ++n) pair(n, n + a);
    // The diagonals are counted here and placed by the builder.
    if (pass < 0)
        for (int n = 1; n <= nl * a; ++n)
            if (!only_active || ib[n - 1] != 0) UTIL_NR_ADD_CONNECTION(n, n, ia, ja, pass);
}

void UTIL_NR_BUILD_STRUCTURE(SharedData& s) {
    const int n = s.TOTAL_NODE_COUNT;
    s.NR_IA = allocated<std::int32_t>(static_cast<std::size_t>(n) + 1, "NR_IA");
    s.NR_ACTIVE_MAP = allocated<std::int32_t>(static_cast<std::size_t>(n) + 1, "NR_ACTIVE_MAP");
    s.NR_JA.clear();
    s.IA2.clear();
    s.IUA2.clear();

    report_all_pairs(s, -1);
    View<std::int32_t> ia = one_based(s.NR_IA);
    int start = 1;
    for (int k = 1; k <= n; ++k) {
        const int count = ia(k);
        ia(k) = start;
        start += count;
    }
    ia(n + 1) = start;
    if (s.IBONO != 0) build_active_view(s);

    s.NR_NNZ = ia(n + 1) - 1;
    const auto nnz = static_cast<std::size_t>(s.NR_NNZ);
    // The multigrid interface has allocated NR_A from its own size, which
    // is enlarged here when the pattern needs more.
    if (s.iunit(slots::LMG) <= 0 || s.NR_A.size() < nnz)
        s.NR_A = allocated<double>(nnz, "NR_A");
    else
        std::fill_n(s.NR_A.begin(), nnz, 0.0);
    // Only the PG4 solver (slot PG4) factors into NR_LU, for flow and for
    // transport; the other solvers of the global system keep their own.
    if (s.iunit(slots::PG4) >= 1) s.NR_LU = allocated<double>(nnz, "NR_LU");
    else s.NR_LU = {};
    s.NR_JA = allocated<std::int32_t>(nnz, "NR_JA");
    View<std::int32_t> ja = one_based(s.NR_JA);
    for (int k = 1; k <= n; ++k)
        if (ia(k + 1) > ia(k)) ja(ia(k)) = k;

    report_all_pairs(s, +1);
    if (s.iunit(slots::LMG) == 0) {
        s.AMG_ASTIF_SIZE = s.NR_NNZ;
        s.AMG_U_SIZE = n;
    }
}

GlobalRows::GlobalRows(SharedData& s)
    : ia(one_based(std::as_const(s.NR_IA))), ja(one_based(std::as_const(s.NR_JA))), A(one_based(s.NR_A)) {}

void clear_global_matrix(SharedData& s) { std::fill(s.NR_A.begin(), s.NR_A.end(), 0.0); }

// ---------------------------------------------------------------- loading the grid equations

namespace {

// Reported once per cell and set of flags, on the listing and the console:
// a cell without conductance or storage mostly stays so through the outer
// iterations of its step.
void warn_degenerate_row(const SharedData& s, std::vector<char>& reported, int n, double head) {
    const auto cells = static_cast<std::size_t>(s.NCOL) * s.NROW * s.NLAY;
    if (reported.size() != cells) reported.assign(cells, 0);
    char& done = reported[static_cast<std::size_t>(n - 1)];
    if (done != 0) return;
    done = 1;
    int layer = 0, row = 0, column = 0;
    UTIL_NODE_TO_LRC(layer, row, column, n, s.NCOL * s.NROW, s.NCOL);
    for (const int unit : {s.LIST_UNIT, 0})
        fio::check_write(fio::write(unit,
                                    "(1X,'WARNING: CELL (LAYER,ROW,COL)',3I5,' HAS A ZERO DIAGONAL;',"
                                    "' ITS HEAD IS HELD AT',G15.7)",
                                    layer, row, column, head));
}

// A cell without conductance to any neighbour and without storage that
// carries a source or sink q (flow into the cell): its equation 0 x h = -q
// has no solution, so the step cannot be solved. The cell and its terms go
// to the listing (the stop echoes them on the console).
[[noreturn]] void stop_at_unsolvable_cell(const SharedData& s, int n, double q) {
    int layer = 0, row = 0, column = 0;
    UTIL_NODE_TO_LRC(layer, row, column, n, s.NCOL * s.NROW, s.NCOL);
    fio::check_write(fio::write(s.LIST_UNIT,
                                "(1X,'CELL (LAYER,ROW,COL)',3I5,' HAS A ZERO DIAGONAL: NO CONDUCTANCE AND NO STORAGE,',"
                                "/,1X,'BUT A SOURCE OR SINK OF ',1PE13.6,' (INFLOW POSITIVE): ITS EQUATION CANNOT BE MET;',"
                                "/,1X,'TIME STEP',I5,' OF STRESS PERIOD',I5,' CANNOT BE SOLVED')",
                                layer, row, column, q, s.KSTP, s.KPER));
    stop_run(EXIT_NOT_CONVERGED, "a cell with a source has a zero diagonal");
}

// The grid rows of both loaders; with active_view the pattern holds only the
// rows and neighbours of the view (IBONO).
void load_grid_rows(SharedData& s, bool active_view, std::vector<char>& reported) {
    const int nc = s.NCOL, nr = s.NROW, nl = s.NLAY, a = nc * nr;
    const std::int32_t* ib = s.IBOUND().data();
    const float* cr = s.COND_ROW().data();
    const float* cc = s.COND_COL().data();
    const float* cv = s.COND_VERT().data();
    const float* hdiag = s.HDIAG().data();
    const float* rhs = s.RHS().data();
    const DoubleView h = s.HNEW();
    const DoubleView b = s.NR_RHS();
    View<const std::int32_t> ia = one_based(std::as_const(s.NR_IA));
    View<const std::int32_t> map = one_based(std::as_const(s.NR_ACTIVE_MAP));
    View<double> A = one_based(s.NR_A);

    auto hold_row = [&](int n) {  // diagonal BIG, every other entry 0
        for (int p = ia(n); p < ia(n + 1); ++p) A(p) = 0.0;
        A(ia(n)) = NR_BIG;
        b(n) = h(n) * NR_BIG;
    };
    int n = 0;
    for (int k = 1; k <= nl; ++k)
        for (int i = 1; i <= nr; ++i)
            for (int j = 1; j <= nc; ++j) {
                ++n;
                if (active_view && map(n) == 0) continue;  // no row in this pattern
                if (ib[n - 1] == 0) {
                    hold_row(n);
                    continue;
                }
                const int p = ia(n);
                int q = p;
                double sum = 0.0;
                bool joined = false;   // a conductance to some neighbour
                auto neighbour = [&](bool inside, int m, float c) {
                    if (!inside || (active_view && map(m) == 0)) return;
                    A(++q) = c;
                    sum += c;
                    joined = joined || c != 0.0f;
                };
                neighbour(k > 1, n - a, k > 1 ? cv[n - a - 1] : 0.0f);
                neighbour(i > 1, n - nc, i > 1 ? cc[n - nc - 1] : 0.0f);
                neighbour(j > 1, n - 1, j > 1 ? cr[n - 2] : 0.0f);
                neighbour(j < nc, n + 1, cr[n - 1]);
                neighbour(i < nr, n + nc, cc[n - 1]);
                neighbour(k < nl, n + a, cv[n - 1]);
                if (ib[n - 1] < 0) {  // fixed head: its conductances stay
                    A(p) = NR_BIG;
                    b(n) = h(n) * NR_BIG;
                    continue;
                }
                const double d = static_cast<double>(hdiag[n - 1]) - sum;
                if (std::fabs(d) >= NR_SMALL) {
                    A(p) = d;
                    b(n) = rhs[n - 1];
                } else {
                    if (!joined && rhs[n - 1] != 0.0f) stop_at_unsolvable_cell(s, n, -static_cast<double>(rhs[n - 1]));
                    A(p) = -NR_BIG;
                    b(n) = -(h(n) * NR_BIG);
                    warn_degenerate_row(s, reported, n, h(n));
                }
            }
}

}  // namespace

void UTIL_NR_LOAD_GW_COEFFICIENTS(SharedData& s, std::vector<char>& reported) {
    load_grid_rows(s, false, reported);
}

void UTIL_NR_LOAD_GW_COEFFICIENTS(SharedData& s) {
    std::vector<char> reported;
    load_grid_rows(s, false, reported);
}

void UTIL_NR_LOAD_GW_COEFFICIENTS_ACTIVE(SharedData& s, std::vector<char>& reported) {
    load_grid_rows(s, true, reported);
}

void UTIL_NR_LOAD_GW_COEFFICIENTS_ACTIVE(SharedData& s) {
    std::vector<char> reported;
    load_grid_rows(s, true, reported);
}

void UTIL_NR_REFUSE_HELD_ROW_SOURCE(SharedData& s, int n, double q) {
    if (q == 0.0 || n < 1 || n > s.SUBSURFACE_NODE_COUNT) return;
    const GlobalRows rows(s);
    if (!rows.has_row(n) || rows.diagonal(n) > -0.5 * NR_BIG) return;
    const auto first = static_cast<std::size_t>(rows.ia(static_cast<std::size_t>(n)));
    const auto end = static_cast<std::size_t>(rows.ia(static_cast<std::size_t>(n) + 1));
    for (std::size_t p = first + 1; p < end; ++p)
        if (rows.A(p) != 0.0) return;   // joined to another node
    stop_at_unsolvable_cell(s, n, q);
}

// ---------------------------------------------------------------- sparse utility routines

ChangeRecords head_change_records(SharedData& s) {
    return {s.ITER_MAX_HEAD_CHANGE(),     s.ITER_MAX_CHANGE_CELL(),  s.OLF_ITER_MAX_CHANGE(),
            s.OLF_ITER_MAX_CHANGE_NODE(), s.CHF_ITER_MAX_CHANGE(),   s.CHF_ITER_MAX_CHANGE_NODE(),
            s.WL5_ITER_MAX_CHANGE(),      s.WL5_ITER_MAX_CHANGE_NODE()};
}

IterationChanges iteration_changes(const ChangeRecords& r) {
    auto all = [](const auto& v) { return std::span(v.data(), v.size()); };
    return {all(r.grid), all(r.grid_cell), all(r.olf), all(r.olf_node),
            all(r.chf),  all(r.chf_node),  all(r.wl5), all(r.wl5_node)};
}

namespace {

// The largest change of one domain. A node replaces the record when its
// |change| is at least the largest so far, so the later of equal changes
// wins. The first change that is not finite is kept as the record and marks
// the scan as diverged.
struct DomainLargest {
    bool four_byte = false;  // the running largest is held as a 4-byte real
    double change = 0.0, magnitude = 0.0;
    int where[3] = {0, 0, 0};
    bool non_finite = false;

    void consider(double d, int w1, int w2 = 0, int w3 = 0) {
        if (non_finite) return;
        const double m = std::fabs(d);
        if (!std::isfinite(d)) {
            non_finite = true;
        } else if (!(m >= magnitude)) {
            return;
        }
        change = d;
        magnitude = four_byte ? static_cast<double>(static_cast<float>(m)) : m;
        where[0] = w1;
        where[1] = w2;
        where[2] = w3;
    }
};

void hand_progress_line(int kiter, const DomainLargest& d) {
    const float change = static_cast<float>(d.change);
    std::string line = fio::format("(5X,I8,5X,G15.7,2X,I5,5X,I5,5X,I5)", kiter, change, d.where[0],
                                   d.where[1], d.where[2]);
    if (line.empty()) {
        fio::check_write(false);
    }
    line.resize(128, ' ');
    SOLVER_PROGRESS_HOOK(16, 3, line, 128);
}

}  // namespace

void UTIL_NR_MAX_HEAD_CHANGE(SharedData& s, DoubleView values, DoubleView previous,
                             const ChangeRecords& records, float closure, int& flag, int col) {
    const int nc = s.NCOL, nr = s.NROW, nl = s.NLAY;
    const int grid = nc * nr * nl, n_all = s.TOTAL_NODE_COUNT, it = s.KITER;
    const std::int32_t* ib = s.IBOUND().data();
    const std::size_t column_base = static_cast<std::size_t>(col - 1) * n_all;
    auto change_at = [&](int node) {
        return values(column_base + node) - previous(static_cast<std::size_t>(node));
    };
    flag = 0;
    double largest = 0.0;
    bool diverged = false;
    auto take = [&](const DomainLargest& d) {
        largest = std::max(largest, d.magnitude);
        diverged = diverged || d.non_finite;
        hand_progress_line(it, d);
    };

    // Outside the range the grid record is 0 at cell 0, 0, 0.
    DomainLargest g;
    if (s.NR_FIRST_ROW() <= grid) {
        int n = 0;
        for (int k = 1; k <= nl; ++k)
            for (int i = 1; i <= nr; ++i)
                for (int j = 1; j <= nc; ++j) {
                    ++n;
                    if (ib[n - 1] != 0) g.consider(change_at(n), k, i, j);
                }
        take(g);
    }
    records.grid(it) = static_cast<float>(g.change);
    for (int t = 0; t < 3; ++t) records.grid_cell(3 * it - 2 + t) = g.where[t];

    if (s.NR_LAST_ROW() != grid) {
        const int base_olf = grid, base_chf = grid + s.OLF_NODE_COUNT;
        if (s.OLF_NODE_COUNT > 0) {
            DomainLargest o;
            for (int i = 1; i <= nr; ++i)
                for (int j = 1; j <= nc; ++j) {
                    const int node = base_olf + (i - 1) * nc + j;
                    if (ib[node - 1] != 0) o.consider(change_at(node), i, j);
                }
            records.olf(it) = static_cast<float>(o.change);
            records.olf_node(2 * it - 1) = o.where[0];
            records.olf_node(2 * it) = o.where[1];
            take(o);
        }
        if (s.MXCHN > 0) {
            DomainLargest c;
            for (int i = 1; i <= s.MXCHN; ++i)
                if (ib[base_chf + i - 1] != 0) c.consider(change_at(base_chf + i), i);
            records.chf(it) = static_cast<float>(c.change);
            records.chf_node(it) = c.where[0];
            take(c);
        }
        if (s.MXFWEL5 > 0) {
            DomainLargest w;
            w.four_byte = true;
            int node = base_chf + s.MXCHN;
            for (int well = 1; well <= s.MXFWEL5; ++well) {
                int first = 0, last = -1;
                WL5_WELL_LAYER_RANGE(s, well, first, last);
                for (int layer = first; layer <= last; ++layer) {
                    ++node;
                    if (ib[node - 1] != 0) w.consider(change_at(node), well, layer);
                }
            }
            records.wl5(it) = static_cast<float>(w.change);
            records.wl5_node(2 * it - 1) = w.where[0];
            records.wl5_node(2 * it) = w.where[1];
            take(w);
        }
    }

    if (largest <= static_cast<double>(closure)) flag = 1;
    if (diverged || largest > static_cast<double>(1.0e15f)) flag = 2;
}

void UTIL_COPY_2D_DOUBLE(DoubleView source, DoubleView destination, int ld, int first_row,
                         int last_row, int first_col, int last_col) {
    for (int c = first_col; c <= last_col; ++c)
        for (int r = first_row; r <= last_row; ++r) {
            const std::size_t at = static_cast<std::size_t>(c - 1) * ld + r;
            destination(at) = source.get(at);
        }
}

void UTIL_NR_ILU_FACTOR(View<const double> values, View<double> factor, View<const std::int32_t> ja,
                        View<const std::int32_t> ia, int nnz, View<const std::int32_t> mask,
                        int first, int last) {
    std::fill_n(factor.data(), nnz, 0.0);
    View<const double> f(factor.data(), factor.size());
    // The upper factor entry u~(k, j): 1 on the diagonal, the stored value
    // where j is in the upper part of row k, else 0.
    auto upper = [&](int k, int j) {
        if (k == j) return 1.0;
        for (int p = upper_start(ja, ia, k); p < ia(k + 1); ++p)
            if (ja(p) == j) return f(p);
        return 0.0;
    };
    for (int i = first; i <= last; ++i) {
        if (mask(i) == 0) continue;
        const int d = ia(i), u = upper_start(ja, ia, i), end = ia(i + 1);
        for (int p = d + 1; p < u; ++p) {
            double v = values(p);
            for (int q = d + 1; q < p; ++q) v -= f(q) * upper(ja(q), ja(p));
            factor(p) = v;
        }
        double pivot = values(d);
        for (int q = d + 1; q < u; ++q) pivot -= f(q) * upper(ja(q), i);
        factor(d) = std::fabs(pivot) <= NR_SMALL ? 1.0 : 1.0 / pivot;
        for (int p = u; p < end; ++p) {
            double v = values(p);
            for (int q = d + 1; q < u; ++q) v -= f(q) * upper(ja(q), ja(p));
            factor(p) = v * f(d);
        }
    }
}

void UTIL_NR_ILU_SOLVE(View<const double> factor, DoubleView in, DoubleView out, View<const std::int32_t> ia,
                       View<const std::int32_t> ja, View<const std::int32_t> mask, int first, int last) {
    NrIluSweeps(factor, ia, ja, mask, first, last).solve(in, out);
}

std::vector<std::pair<int, int>> nr_active_runs(View<const std::int32_t> mask, int first, int last) {
    std::vector<std::pair<int, int>> runs;
    for (int i = first; i <= last; ++i) {
        if (mask(i) == 0) continue;
        if (!runs.empty() && runs.back().second == i - 1)
            runs.back().second = i;
        else
            runs.push_back({i, i});
    }
    return runs;
}

NrIluSweeps::NrIluSweeps(View<const double> factor, View<const std::int32_t> ia, View<const std::int32_t> ja,
                         View<const std::int32_t> mask, int first, int last)
    : first_(first), last_(last), runs_(nr_active_runs(mask, first, last)) {
    const std::size_t entries = last >= first ? static_cast<std::size_t>(ia(last + 1) - ia(first)) : 0;
    lower_.reserve(entries);
    lower_column_.reserve(entries);
    upper_.reserve(entries);
    upper_column_.reserve(entries);
    lower_at_.push_back(0);
    upper_at_.push_back(0);
    for (const auto& [run_first, run_last] : runs_)
        for (int i = run_first; i <= run_last; ++i) {
            // The lower part ends at the first column above the row.
            const int d = ia(i), u = upper_start(ja, ia, i), end = ia(i + 1);
            lower_.push_back(factor(d));
            lower_column_.push_back(i);
            for (int q = d + 1; q < u; ++q) {
                lower_.push_back(factor(q));
                lower_column_.push_back(ja(q));
            }
            for (int q = u; q < end; ++q) {
                upper_.push_back(factor(q));
                upper_column_.push_back(ja(q));
            }
            lower_at_.push_back(static_cast<std::int32_t>(lower_.size()));
            upper_at_.push_back(static_cast<std::int32_t>(upper_.size()));
        }
}

void NrIluSweeps::solve(DoubleView in, DoubleView out) const {
    // The value of the row just solved is taken from a register where the
    // next row needs it (the row before in the forward sweep, the row after
    // in the backward one), not read back from the vector it was stored in.
    // A row of zero mask is 0 and takes no part.
    double previous = first_ > 1 ? out.get(first_ - 1) : 0.0;
    int at = 0;  // rows of the runs so far
    int i = first_;
    for (const auto& [run_first, run_last] : runs_) {
        for (; i < run_first; ++i) out(i) = 0.0;
        if (run_first > first_) previous = 0.0;
        for (; i <= run_last; ++i, ++at) {
            const int begin = lower_at_[at], end = lower_at_[at + 1];
            double v = in.get(i);
            for (int q = begin + 1; q < end; ++q) {
                const int j = lower_column_[q];
                if (j == i - 1)
                    v -= lower_[q] * previous;
                else
                    v -= lower_[q] * out.get(j);
            }
            previous = v * lower_[begin];
            out(i) = previous;
        }
    }
    for (; i <= last_; ++i) out(i) = 0.0;

    double next = static_cast<std::size_t>(last_) < out.size() ? out.get(last_ + 1) : 0.0;
    for (auto run = runs_.rbegin(); run != runs_.rend(); ++run) {
        const auto [run_first, run_last] = *run;
        if (run_last < last_) next = 0.0;
        for (int r = run_last; r >= run_first; --r) {
            --at;
            const int begin = upper_at_[at], end = upper_at_[at + 1];
            double v = out.get(r);
            for (int q = begin; q < end; ++q) {
                const int j = upper_column_[q];
                if (j == r + 1)
                    v -= upper_[q] * next;
                else
                    v -= upper_[q] * out.get(j);
            }
            out(r) = v;
            next = v;
        }
    }
}

double UTIL_NR_MASKED_NORM(DoubleView v, View<const std::int32_t> mask, int first, int last) {
    double sum = 0.0;
    for (int i = first; i <= last; ++i)
        if (mask(i) != 0) sum += v.get(i) * v.get(i);
    return std::sqrt(sum);
}

}  // namespace pelorin

#pragma once
// The global sparse system of all nodes: its compressed-row pattern, built
// once per run in the read pass; the loading of the cell equations into the
// grid rows at every outer iteration; and the small sparse routines that the
// solvers of the global system, the transport solution and the driver share
// (largest-change scan, block copy, incomplete LU factor without fill, its
// triangular solves, masked norm).
//
// Row layout. Every non-empty row holds its diagonal first, then the columns
// in the order the pattern contributors reported them: a grid cell's row
// holds the cell in the layer above, the row before, the column before, the
// column after, the row after, the layer below (those inside the grid), then
// any overland, channel and multi-node-well links. The loaders and the
// incomplete factor rely on this order.
#include <cstdint>
#include <utility>
#include <vector>

#include "basic/reports.hpp"
#include "basic/shared_data.hpp"

namespace pelorin {

// 1-based view of a module array.
template <class T>
View<T> one_based(std::vector<T>& v) {
    return {v.data(), v.size()};
}
template <class T>
View<const T> one_based(const std::vector<T>& v) {
    return {v.data(), v.size()};
}

// The 4-byte constants of the loaders, widened: the hold diagonal and the
// limit below which a diagonal counts as vanishing.
constexpr double NR_BIG = static_cast<double>(1.0e20f);
constexpr double NR_SMALL = static_cast<double>(1.0e-20f);

// ---------------------------------------------------------------- pattern

// Builds the pattern of all TOTAL_NODE_COUNT rows from the grid and, when
// their slots are on, the overland (25), channel (26) and multi-node-well
// (37) contributors: allocates NR_IA, NR_ACTIVE_MAP, NR_JA, NR_A (unless the
// multigrid interface, slot LMG, has allocated enough of it), NR_LU (with the
// PG4 solver, slot PG4, alone: the one that factors into it); sets NR_NNZ; with LMG off sets
// AMG_ASTIF_SIZE and AMG_U_SIZE. With IBONO set a pair enters only when both
// nodes are active (IBOUND not 0) and the diagonal of a grid cell or overland
// node only when it is active; the view of the non-empty rows (NR_ACTIVE_MAP,
// IA2, IUA2) is then built and sized from the rows actually found, and
// NR_ACTIVE_ROW_TOTAL is set to their number. Call once, in the read pass.
// An allocation failure stops the run.
void UTIL_NR_BUILD_STRUCTURE(SharedData& s);

// Reports the pairs and diagonals of the grid cells through
// UTIL_NR_ADD_CONNECTION (pass < 0 counting, else filling).
void UTIL_NR_STRUCTURE_GW(SharedData& s, int pass);

// The one step through which every contributor reports a pair (row i,
// column j). Counting pass (pass < 0): adds 1 to NR_IA(i) whatever j is.
// Filling pass: writes j into the first position of row i still holding 0;
// nothing for the diagonal (i = j) or when the row is full.
void UTIL_NR_ADD_CONNECTION(int i, int j, View<std::int32_t> ia, View<std::int32_t> ja, int pass);

// Position of the entry (i, j) of a compressed-row matrix of this layout:
// the first p of row i with JA(p) = j, or 0 when row i has none.
void UTIL_NR_FIND_ENTRY(int i, int j, View<const std::int32_t> ja, View<const std::int32_t> ia,
                        int& position);

// The compressed rows of the global system (1-based views of NR_IA, NR_JA,
// NR_A) as the packages that write into them reach them.
struct GlobalRows {
    View<const std::int32_t> ia, ja;
    View<double> A;
    explicit GlobalRows(SharedData& s);
    bool has_row(int i) const { return ia(static_cast<std::size_t>(i) + 1) > ia(static_cast<std::size_t>(i)); }
    double& diagonal(int i) const { return A(static_cast<std::size_t>(ia(static_cast<std::size_t>(i)))); }
    // Position of entry (i, j), 0 when the pattern holds none.
    int entry(int i, int j) const {
        int q = 0;
        UTIL_NR_FIND_ENTRY(i, j, ja, ia, q);
        return q;
    }
};

// Step start: every entry of NR_A := 0 (nothing while the system does not exist).
void clear_global_matrix(SharedData& s);

// ---------------------------------------------------------------- loading the grid equations

// Copies the cell equations of HDIAG, RHS and the conductances into the grid
// rows of NR_A and NR_RHS (pattern built without IBONO): diagonal HDIAG minus
// the six conductances, off-diagonals the conductances to the neighbours
// inside the grid. An inactive cell gets the row [BIG, 0, ...] and the
// right-hand side HNEW * BIG, a fixed-head cell the diagonal BIG and the
// right-hand side HNEW * BIG (its conductances stay), so that the solve
// returns the present head there. A cell whose diagonal vanishes
// (|D| < 1e-20) is held at its present head (diagonal -BIG, right-hand side
// -HNEW * BIG) and named in a warning on the listing and the console, once
// per cell in the flags `reported` (one per cell, sized here when empty):
// the driver keeps them through the outer iterations of a time step and
// empties them when the next step begins. Without flags every load reports
// its held cells. Such a cell without a conductance to any neighbour whose
// RHS holds a source or sink cannot meet its equation (0 x h = RHS): its
// terms go to the listing and the run stops with the status of a step that
// did not converge.
void UTIL_NR_LOAD_GW_COEFFICIENTS(SharedData& s, std::vector<char>& reported);
void UTIL_NR_LOAD_GW_COEFFICIENTS(SharedData& s);
// The same for the pattern built with IBONO set: a neighbour takes part only
// when its row is in the view. A cell outside the view has no row and is
// skipped; a cell in the view whose IBOUND is now 0 gets a hold row
// (diagonal BIG, right-hand side HNEW * BIG, off-diagonals 0).
void UTIL_NR_LOAD_GW_COEFFICIENTS_ACTIVE(SharedData& s, std::vector<char>& reported);
void UTIL_NR_LOAD_GW_COEFFICIENTS_ACTIVE(SharedData& s);

// For a package that adds a source or sink q (flow into the node) at grid
// cell n after the grid rows were loaded: a row that the loading held for
// its zero diagonal and that no entry joins to another node cannot take
// it, and the run stops as for a source in RHS at the loading.
void UTIL_NR_REFUSE_HELD_ROW_SOURCE(SharedData& s, int n, double q);

// ---------------------------------------------------------------- sparse utility routines

// The per-iteration records of the largest changes of one kind of value
// (heads or one species' concentrations), entry KITER written by the scan.
struct ChangeRecords {
    View<float> grid;                // signed largest change of the grid cells
    View<std::int32_t> grid_cell;    // its layer, row, column (3 per iteration)
    View<float> olf;                 // overland nodes
    View<std::int32_t> olf_node;     // row, column (2 per iteration)
    View<float> chf;                 // channel nodes
    View<std::int32_t> chf_node;     // channel node (1 per iteration)
    View<float> wl5;                 // multi-node-well nodes
    View<std::int32_t> wl5_node;     // well, layer (2 per iteration)
};
// The head records of the shared data.
ChangeRecords head_change_records(SharedData& s);
// The records as the iteration report takes them, every domain with its
// locations.
IterationChanges iteration_changes(const ChangeRecords& records);

// Largest change per domain between column `col` of `values` (N rows, N =
// TOTAL_NODE_COUNT) and `previous`, over the nodes with IBOUND not 0: the
// grid when NR_FIRST_ROW is within the grid, the overland, channel and
// multi-node-well nodes when NR_LAST_ROW is not the last grid cell. Of equal
// largest changes the later node wins. Writes entry KITER of each record
// scanned (a grid record outside the range is 0 at 0, 0, 0) and sets `flag`:
// 1 when the largest |change| is at most `closure`, 2 when it is above 1e15
// or a change is not finite (the first such node is the one recorded), else
// 0. Hands a progress line per scan to SOLVER_PROGRESS_HOOK.
void UTIL_NR_MAX_HEAD_CHANGE(SharedData& s, DoubleView values, DoubleView previous,
                             const ChangeRecords& records, float closure, int& flag, int col);

// destination(r, c) := source(r, c) for rows first_row..last_row and
// columns first_col..last_col of two arrays of leading dimension `ld`.
void UTIL_COPY_2D_DOUBLE(DoubleView source, DoubleView destination, int ld, int first_row,
                         int last_row, int first_col, int last_col);

// Incomplete LU factor without fill of rows first..last whose mask is not 0,
// in the pattern of the matrix: at the diagonal position the reciprocal of
// the pivot (1 when the pivot's magnitude is at most 1e-20), at the lower
// positions (after the diagonal, before the first column above the row) the
// multipliers, at the upper positions the upper factor divided by its pivot.
// Every other entry of the factor is 0.
void UTIL_NR_ILU_FACTOR(View<const double> values, View<double> factor, View<const std::int32_t> ja,
                        View<const std::int32_t> ia, int nnz, View<const std::int32_t> mask,
                        int first, int last);
// Forward and backward substitution with that factor: `out` := the
// solution for the right-hand side `in` over rows first..last (`in` may be
// `out`); rows with a zero mask get 0.
void UTIL_NR_ILU_SOLVE(View<const double> factor, DoubleView in, DoubleView out, View<const std::int32_t> ia,
                       View<const std::int32_t> ja, View<const std::int32_t> mask, int first, int last);

// The rows first..last whose mask is not 0, as runs of consecutive rows
// (first and last row of each), ascending.
std::vector<std::pair<int, int>> nr_active_runs(View<const std::int32_t> mask, int first, int last);

// That factor of rows first..last in the order its two sweeps read it, for
// a solver that applies it many times: the lower part of every row whose
// mask is not 0 (the pivot's reciprocal, then the multipliers and their
// columns), rows ascending, in one array, the upper parts in another, so
// that each sweep streams only the part it uses. solve() is
// UTIL_NR_ILU_SOLVE with the factor as it was when this was made.
class NrIluSweeps {
public:
    NrIluSweeps(View<const double> factor, View<const std::int32_t> ia, View<const std::int32_t> ja,
                View<const std::int32_t> mask, int first, int last);
    void solve(DoubleView in, DoubleView out) const;

private:
    int first_, last_;
    std::vector<std::pair<int, int>> runs_;  // the rows of nonzero mask, as runs of consecutive rows
    // Per row of a run, in order: the start of its part (one more at the end).
    std::vector<std::int32_t> lower_at_, upper_at_;
    std::vector<double> lower_, upper_;
    std::vector<std::int32_t> lower_column_, upper_column_;  // the pivot's place holds its own row
};
// Euclidean norm of v(first..last) over the entries whose mask is not 0; 0
// when last < first.
double UTIL_NR_MASKED_NORM(DoubleView v, View<const std::int32_t> mask, int first, int last);

}  // namespace pelorin

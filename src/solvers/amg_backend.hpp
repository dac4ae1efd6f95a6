#pragma once
// The algebraic multigrid solver behind the LMG package: one block of rows of
// a compressed-row system solved by conjugate gradients (symmetric systems)
// or restarted GMRES (any other), each preconditioned by one BoomerAMG
// V-cycle of the hypre library. Nothing outside the LMG package calls it;
// the rest of the system sees only that package's entry points.
//
// What a call receives. Rows first..last of a matrix in the layout of the
// global system: row i holds the positions ia(i)..ia(i+1)-1, positions and
// columns are 1-based numbers of the whole system (ia(first) is the position
// of the block's first entry, not 1), the first entry of a row is its
// diagonal and the other columns follow in any order; a column may appear
// twice (the values are added). Entries of value 0 take no part, whatever
// their column. A column outside first..last is a known value, taken from
// `known` and moved to the right-hand side.
//
// What it does with it.
// - A row without a non-zero coupling to another row of the block (a held
//   row turned into an identity row, an isolated cell) is solved on its own,
//   u(i) = (rhs(i) - known terms) / a(i,i), and its column in the other rows
//   moves to their right-hand side; the library sees only the rows that
//   remain. So fixed-head rows do not spoil the symmetry of their neighbours.
// - The remaining rows are solved by conjugate gradients when their matrix is
//   symmetric (to a relative 1e-10 per pair) with positive diagonals, else by
//   GMRES(30), from the guess in u, to ||b - A u|| <= tolerance * ||b|| over
//   those rows, in at most max_cycles iterations. The conjugate gradients
//   test the residual before each cycle: a guess that already meets the
//   tolerance is the answer, after no cycle at all (iterations 0), and the
//   iteration that reaches it applies no cycle after it.
//
// A caller that solves one system again and again (the flow solution,
// once per outer iteration) passes an AmgHierarchy that it keeps from call
// to call. The library's matrix is then built once and its values are set
// in place while the structure of the rows handed over stays the same (the
// same rows coupled, in the same pattern, both while the matrix is
// symmetric or both while it is not), and the BoomerAMG set-up is kept
// across calls by the rule of setup_reuse.hpp: a new set-up when the
// structure changed, when the diagonal moved by more than the limit since
// the set-up, or when the previous solve on it did not converge or took
// more iterations than the limit. A solve on a kept set-up that stops at the
// cycle limit is repeated at once from the same guess on a new set-up, so
// that keeping a set-up never leaves a solve short of the tolerance that a
// new one reaches.
// While the block keeps the layout (row starts and columns) and the entries
// of value 0 of the call that last built or filled the library's matrix,
// the rows are not taken apart again: a map made then writes the values,
// the right-hand side and the guess straight into the library's arrays (in
// the same order of additions, so to the last bit as taking them apart
// would), and checks the values (finite, non-zero where they were) and the
// symmetry on the way. Anything else takes the long way above, which also
// reports what is wrong.
//
// IERR of the result: 0 converged; -1 the cycle limit was reached (u holds
// the last iterate); above 0 nothing usable was computed and u is unchanged:
// 1 a, 3 ja shorter than the block's last position, 2 ia shorter than
// last+1, 4 u, 5 rhs shorter than last, 7 a malformed row (row starts
// descending, an empty row, a first entry that is not the diagonal, a
// non-zero entry whose column is outside 1..node_count or outside `known`),
// 8 a value, right-hand side, guess or known value that is not finite,
// 9 a zero diagonal, 10 the library failed or returned a solution that is
// not finite.
//
// The library runs on MPI, started on the first call as a singleton (one
// process, no launcher) and ended by amg_library_finish(), which the program
// calls at the end of the run, also after a stop; a process that never
// calls it has it run at exit.
#include <cstdint>
#include <memory>

#include "basic/workspace.hpp"
#include "solvers/setup_reuse.hpp"

struct hypre_Solver_struct;  // the library's solver object (HYPRE_Solver points to one)

namespace pelorin {

struct AmgSystem {
    int first = 1;                  // first row of the block (1-based node number)
    int last = 0;                   // last row; last < first is an empty block
    int node_count = 0;             // N: columns lie in 1..N
    View<const std::int32_t> ia;    // row starts, ia(first..last+1)
    View<const std::int32_t> ja;    // column of each position
    View<const double> a;           // value of each position
    DoubleView rhs;                 // rhs(first..last)
    DoubleView u;                   // u(first..last): guess in, solution out
    DoubleView known;               // known(j): value of a column j outside the block
};

struct AmgSettings {
    double tolerance = 1.0e-8;      // relative residual of the coupled rows
    int max_cycles = 100;           // iterations of the Krylov solver, one V-cycle each
};

struct AmgResult {
    int ierr = 0;
    int iterations = 0;
    double relative_residual = 0.0;  // ||b - A u|| / ||b|| of the coupled rows at the end
    int coupled_rows = 0;            // rows handed to the library
    bool symmetric = false;          // conjugate gradients, else GMRES
    int setups = 0;                  // BoomerAMG set-ups of this call (0 on a kept one)
};

// The library's objects and the reuse state of one system solved again and
// again. Destroyed with its owner; after amg_library_finish() the objects
// are left to the end of the process.
class AmgHierarchy {
public:
    AmgHierarchy();
    ~AmgHierarchy();
    AmgHierarchy(const AmgHierarchy&) = delete;
    AmgHierarchy& operator=(const AmgHierarchy&) = delete;

    SetupReuse reuse;                // set-ups built and the rule's state
    int structures = 0;              // library matrices built (structure changes)
    int mapped = 0;                  // solves whose system went over by the hand-over map
    struct Objects;
    std::unique_ptr<Objects> objects;
};

enum AmgErrorCode : int {
    AMG_CYCLE_LIMIT = -1,
    AMG_CONVERGED = 0,
    AMG_VALUES_SHORT = 1,
    AMG_ROW_STARTS_SHORT = 2,
    AMG_COLUMNS_SHORT = 3,
    AMG_SOLUTION_SHORT = 4,
    AMG_RHS_SHORT = 5,
    AMG_MALFORMED_ROW = 7,
    AMG_NOT_FINITE = 8,
    AMG_ZERO_DIAGONAL = 9,
    AMG_LIBRARY_FAILURE = 10,
};

// One solve; with `kept`, on the matrix and set-up kept there (see above).
AmgResult amg_solve(const AmgSystem& system, const AmgSettings& settings, AmgHierarchy* kept = nullptr);

// The BoomerAMG settings of every call (hypre's numbering), for a caller
// that wants to compare with the library used directly.
// The cycle is symmetric (forward sweeps down, backward sweeps up), as
// conjugate gradients need, at half the smoothing work of a symmetric sweep
// each way. PMIS coarsening and a strong threshold of 0.5 (the couplings of
// a layered grid: strong vertical, weaker horizontal ones) make the set-up
// cheaper than HMIS at 0.25 at about the same cycles a solve.
struct AmgCycleSettings {
    int coarsen_type = 8;           // PMIS
    int interp_type = 6;            // extended+i
    int p_max_elements = 4;         // interpolation entries per row
    double strong_threshold = 0.5;  // for the three-dimensional couplings of a layered grid
    int relax_type = 8;             // l1 symmetric Gauss-Seidel (the coarsest level)
    int relax_down = 13;            // l1 Gauss-Seidel, forward, on the way down
    int relax_up = 14;              // l1 Gauss-Seidel, backward, on the way up
    int agg_num_levels = 1;         // aggressive coarsening on the first level
    int gmres_restart = 30;
};
AmgCycleSettings amg_cycle_settings();
// Gives a BoomerAMG solver object (a HYPRE_Solver) those settings, as a
// preconditioner: one cycle per application, no stopping test of its own,
// no printing.
void amg_configure_cycle(::hypre_Solver_struct* amg);

// Lets the MPI run-time start as a singleton under root: sets
// OMPI_ALLOW_RUN_AS_ROOT and its confirmation to 1 for this process when
// running_as_root and OMPI_ALLOW_RUN_AS_ROOT is unset; otherwise nothing.
void amg_allow_run_as_root(bool running_as_root);
// Starts MPI and the library if not yet done (the first amg_solve does it).
void amg_library_start();
// Ends the library and MPI when they were started; later calls do nothing.
// After it no solve is possible in this process.
void amg_library_finish();

}  // namespace pelorin

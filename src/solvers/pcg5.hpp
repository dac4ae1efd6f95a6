#pragma once
// Sparse-matrix solution package of the global system: at every outer
// iteration the system of all nodes (grid cells, overland, channel and
// multi-node-well nodes) is factorised incompletely on a red-black ordering
// with a fill level and solved by the mat1 library's acceleration, ORTHOMIN
// unless the input selects CGS, CGSTAB or a restarted GMRES; the head
// changes decide convergence. On request (IBONO) only the non-empty rows of
// the pattern enter the solver. The library works on the package's slices
// of X and on HNEW and NR_RHS in place; a solve allocates nothing beside
// them but, over a part of the rows, a copy of the right-hand sides of the
// rows it holds (below), which go back into NR_RHS afterwards.
//
// The pattern is analysed once, in the read pass, for all rows. A solve
// over a part of the rows (NR_FIRST_ROW..NR_LAST_ROW: the grid alone in a
// decoupled run, the surface rows alone) hands the library the whole
// analysed system with every row outside the range held at its present
// head (diagonal 1, its other entries 0, right-hand side HNEW): the rows
// solved see the held heads as known values, and those heads come back
// unchanged.
#include <cstdint>
#include <vector>

#include "basic/shared_data.hpp"
#include "solvers/setup_reuse.hpp"

namespace pelorin {

struct Pcg5Package {
    int unit = 0;                  // input file, slot PG5
    int PCG5_INNER_MAXIT = 0;      // itmax of every mat1s call
    int PCG5_ILU_LEVEL = 1;        // fill level of the analysis
    int IACCELS = 1;               // acceleration handed to the library (1 to 4)
    int NATURAL_ORDERING = 0;      // natord: 0 red-black, else natural
    int PCG5_IWORK_FACTOR = 20;    // integer workspace per node
    int PCG5_RWORK_FACTOR = 19;    // real workspace per node
    int PCG5_MSGLVL = 1;           // the library's message level
    int PCG5_LIWORK = 0, PCG5_LRWORK = 0;   // lengths of iwork and rwork
    int equations = 0;             // neq analysed: TOTAL_NODE_COUNT, or the rows of the view
    // 1-based starts in X: the ordering vector and iwork (4-byte integers),
    // rwork (2 elements per value; the fill-level scratch of the analysis
    // during PCG5_SETUP) and the change bounds toler (8-byte).
    int PCG5_LORDER_AT = 1, PCG5_IWORK_AT = 1, PCG5_RWORK_AT = 1, PCG5_TOL_AT = 1;
    bool requirement_written = false;   // "real workspace requirement: " is on the listing

    // The incomplete factors are kept from solve to solve by the rule of
    // setup_reuse.hpp: the structure is which rows are held (outside the
    // rows solved, or loaded as held), and the factors must be this
    // package's own (no other caller of the library factorised since).
    SetupReuse factor_reuse;
    std::vector<std::uint8_t> held_at_factorisation, held_now;
    std::vector<double> diagonal_now;
    int own_factorisation = -1;         // MAT1_STATE.nfact after this package's last factorisation
    SolveCounts counts;                 // over the run

    // The library's real workspace and the change bounds, where the library
    // works on them: in X, at any 4-byte boundary.
    DoubleView PCG5_RWORK(SharedData& s) const {
        return s.ws.x_double(PCG5_RWORK_AT, static_cast<std::size_t>(PCG5_LRWORK));
    }
    DoubleView PCG5_TOL(SharedData& s) const {
        return s.ws.x_double(PCG5_TOL_AT, static_cast<std::size_t>(s.TOTAL_NODE_COUNT));
    }
};

// Define: banner, the two input records with their corrections and echo,
// the workspace in X, the Newton-Raphson options and their slices. IACCELS
// above 1, iteration limits below 1, and IBONO together with wetting of dry
// cells (the flow package's IWDFLG not 0) stop the run with a message.
void PCG5_ALLOCATE(SharedData& s, Pcg5Package& p, int IWDFLG);

// Read pass, right after UTIL_NR_BUILD_STRUCTURE: the library's defaults and
// parameters, the ordering vector (the grid equations from the last back to
// the first, then the other nodes in their order) and the analysis of the
// pattern (of the view of the non-empty rows with IBONO). Writes "integer
// workspace used: "; an analysis error writes "MAT1A error code =" and
// stops the run.
void PCG5_SETUP(SharedData& s, Pcg5Package& p);

// One outer iteration, after NR_A and NR_RHS hold the system: HPREV := HNEW
// over NR_FIRST_ROW..NR_LAST_ROW, factorisation, or the factors of an
// earlier solve kept while they serve (an error writes "MAT1F error code ="
// and stops the run) and solution from the present heads into
// HNEW; with IBONO the nodes of empty rows get NOFLOW_HEAD. NR_JA and
// NR_RHS are left as they were, NR_A rescaled (and held rows made identity
// rows). LINEAR_SOLVE_CLOSED is 1 when the inner solve met its tolerance
// (every change within 0.01 HCLOSE, or the relative residual) or started
// within it (no row's residual over its diagonal above 0.01 HCLOSE), 0
// when it stopped at its limit or on an error. Then the change records of
// KITER, CONVERGED_FLAG (the head-change test, closing only with the solve
// closed), LAST_MAX_HEAD_CHANGE and the step report.
void PCG5_SOLVE(SharedData& s, Pcg5Package& p);

}  // namespace pelorin

#pragma once
// DE45: direct solution of the seven-point cell equations. The active cells
// are numbered along alternating diagonal planes, so that the equations of
// the odd planes (the upper part) couple only to those of the even planes
// (the lower part); the upper equations are eliminated exactly and the
// symmetric system left on the lower equations is stored as a band and
// factorised by Gaussian elimination that skips zero entries.
//
// Three modes, fixed at input: no iteration (one direct solution per time
// step), external iteration (a nonlinear problem: the driver's outer
// iterations each reformulate, eliminate and solve once) and internal
// iteration (a linear problem: one outer iteration per step, inside which
// the solution is refined with the same factors). For a linear problem the
// elimination is reused for as long as the matrix cannot have changed.
#include <array>
#include <string>

#include "basic/shared_data.hpp"

namespace pelorin {

struct De45Package {
    int unit = 0;                    // input file (slot DE4)
    int DE45_MAX_ITERATIONS = 0;     // external or internal iterations; at least 1
    int MXUP = 0;                    // capacity for upper equations
    int MXLOW = 0;                   // capacity for lower equations
    int MXBW = 0;                    // capacity of the band of the reduced system (width plus 1)
    std::string capacity_place;      // the record that gives MXUP, MXLOW and MXBW ("File m.de4, line 1")
    int DE45_EQUATION_CAPACITY = 0;  // MXUP + MXLOW
    int DE45_ORDERING = 0;           // loop nesting of the numbering, 1..6
    int DE45_STENCIL_SIZE = 0;       // entries an upper row can hold: 5 or 7
    int IFREQ = 0;                   // 1 linear, 2 linear changing per stress period, 3 nonlinear
    int DE45_PRINT_LIMIT = 0;        // 0 full report, 1 iteration counts only, 2 nothing
    int DE45_PRINT_INTERVAL = 0;     // table printed every this many steps after convergence
    int DE45_INTERNAL_ITERATIONS = 0;

    // 1-based starts of the slices in X, in reservation order; the change
    // tables are ITER_MAX_CHANGE_CELL_AT and ITER_MAX_HEAD_CHANGE_AT of the
    // shared data.
    int DE45_UPPER_MATRIX_AT = 1;     // MXUP x stencil 4-byte reals
    int DE45_UPPER_COLUMNS_AT = 1;    // MXUP x stencil 4-byte integers
    int DE45_LOWER_BAND_AT = 1;       // MXBW x MXLOW 4-byte reals, one column per lower equation
    int DE45_EQUATION_NUMBER_AT = 1;  // one 4-byte integer per cell
    int DE45_RIGHT_HAND_SIDE_AT = 1;  // equation capacity 4-byte reals

    // The last elimination.
    int DE45_UPPER_COUNT = 0;      // U
    int DE45_LOWER_COUNT = 0;      // L
    int DE45_EQUATION_COUNT = 0;   // last equation number, U + L
    int DE45_BAND_WIDTH = 0;       // band width plus 1
    bool has_elimination = false;  // an elimination lives in the slices

    // U, L and band width last written on the counts line.
    int printed_upper = 0, printed_lower = 0, printed_band = 0;
    double DE45_PREVIOUS_DELT = 0.0;
};

// The loop nesting of the numbering for a grid.
struct De45Ordering {
    int ordering = 1;      // DE45_ORDERING
    int stencil_size = 7;  // DE45_STENCIL_SIZE
    int default_mxbw = 1;  // product of the outer and middle extents, plus 1
};
De45Ordering de45_choose_ordering(int ncol, int nrow, int nlay);

// Faces of a cell as the ordering tables code them.
enum De45Face : int {
    FACE_WEST = 1,
    FACE_NORTH = 2,
    FACE_UP = 3,
    FACE_DOWN = 4,
    FACE_SOUTH = 5,
    FACE_EAST = 6
};

// The order in which the neighbours of an upper equation stand in its row:
// the ascending order of their equation numbers under the ordering.
const std::array<int, 6>& de45_neighbour_order(int ordering);

// Define pass: banner, record 1 (always free format), capacities and the
// reservation of the slices.
void DE45_ALLOCATE(SharedData& s, De45Package& p);
// Read pass: record 2, its corrections, the mode and MXITER for the driver.
void DE45_READ_STATIC(SharedData& s, De45Package& p);
// Numbers the active cells (IBOUND above 0) along the alternating diagonal
// planes into DE45_EQUATION_NUMBER: upper equations 1..U, then lower ones.
// Sets DE45_UPPER_COUNT, DE45_LOWER_COUNT and DE45_EQUATION_COUNT.
void DE45_ORDER_EQUATIONS(SharedData& s, De45Package& p);
// One outer iteration: new heads of the active cells in HNEW,
// LINEAR_SOLVE_CLOSED (1 for the direct solve of an external iteration or of
// no iteration, with the internal iterations 1 when their head change
// closed; 0 when a change is not finite) and CONVERGED_FLAG (1 closed, 0
// not, 2 a head change that is not finite).
// Stops the run when the capacities are too small or a pivot is zero or not
// finite (a cell without storage and conductance).
void DE45_SOLVE(SharedData& s, De45Package& p);

}  // namespace pelorin

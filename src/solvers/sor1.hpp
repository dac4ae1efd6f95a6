#pragma once
// Slice-successive over-relaxation: solves the seven-point cell equations
// that the flow packages leave in HDIAG and RHS one row slice at a time. A
// slice is the vertical cross-section of all columns and layers of one row;
// its equations for the head changes of its active cells are solved directly
// by banded elimination with the heads outside the slice held, and the
// changes, multiplied by the acceleration parameter, are added to HNEW
// before the next slice is visited.
#include "basic/shared_data.hpp"

namespace pelorin {

struct Sor1Package {
    int unit = 0;                // input file, slot SOR
    int SOR_PRINT_INTERVAL = 0;  // head-change table every this many time steps
    int SOR_SLICE_SIZE = 0;      // NCOL * NLAY, the cells of one slice
    int SOR_BAND_WIDTH = 0;      // NLAY + 1, the stored entries of each slice equation
    // 1-based starts in X
    int SOR_BAND_MATRIX_AT = 1;  // diagonal and upper band of the slice matrix
    int SOR_SLICE_VECTOR_AT = 1; // right-hand side, then solution of the slice
    int SOR_SLICE_INDEX_AT = 1;  // equation number of each slice cell, 0 when not active
};

// Define: banner, first record (MXITER), reservation of the slice arrays,
// ITER_MAX_HEAD_CHANGE and ITER_MAX_CHANGE_CELL in X. A MXITER below 1 stops
// the run with a message.
void SOR1_ALLOCATE(SharedData& s, Sor1Package& p);
// Read: second record (acceleration, HCLOSE, print interval) and its echo.
void SOR1_READ_STATIC(SharedData& s, Sor1Package& p);
// One outer iteration over the slices in row order: new heads of the active
// cells, the largest change as entry KITER, CONVERGED_FLAG (1 converged, 0
// not, 2 a change that is not finite) and, at the end of the step, the step
// report. A zero pivot of a slice stops the run naming the cell.
void SOR1_SOLVE(SharedData& s, Sor1Package& p);

}  // namespace pelorin

#pragma once
// An independent reference for the solver tests: the seven-point cell system
// (or any small system) assembled into a dense matrix and solved by Gaussian
// elimination with partial pivoting in 8-byte arithmetic.
#include <cstdint>
#include <vector>

namespace pelorin::test {

// Solves A x = b for a dense row-major n x n matrix. Throws std::runtime_error
// when the matrix is singular to working precision.
std::vector<double> dense_solve(std::vector<double> a, std::vector<double> b);

// The cell equations as the flow package leaves them for the solver:
// for every active cell (IBOUND > 0)
//   sum over the six neighbours of C * h_neighbour + (HDIAG - sum of C) * h = RHS,
// where the conductances to the neighbour in the next column, row and layer
// are COND_ROW, COND_COL and COND_VERT of the cell itself, and to the
// previous ones those of the neighbour. Cells with IBOUND < 0 keep their head;
// inactive cells (IBOUND = 0) are left out. Arrays are column fastest, then
// row, then layer, one value per cell. Returns the heads of every cell (fixed
// and inactive cells at their value in `head`).
struct CellSystem {
    int ncol = 0, nrow = 0, nlay = 0;
    std::vector<float> cond_row, cond_col, cond_vert, hdiag, rhs;
    std::vector<std::int32_t> ibound;
    std::vector<double> head;
};
std::vector<double> solve_cell_system(const CellSystem& sys);

// A compressed-row system (1-based row starts and column numbers, as the
// global system stores them) solved densely.
std::vector<double> solve_csr_system(int n, const std::vector<int>& ia, const std::vector<int>& ja,
                                     const std::vector<double>& a, const std::vector<double>& rhs);

}  // namespace pelorin::test

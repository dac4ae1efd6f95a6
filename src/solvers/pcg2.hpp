#pragma once
// PCG2: preconditioned conjugate gradients on the seven-point cell
// equations, with a modified incomplete Cholesky factor (type 1), the plain
// incomplete Cholesky factor (any type but 1 and 2), or a cubic polynomial in
// the matrix after scaling it by its diagonal (type 2). One call forms the
// residual of the current heads, iterates on the change of head, adds it to
// HNEW and decides closure on the largest head change and the largest
// residual. The matrix is never assembled: every product and sweep reads the
// conductance arrays with the seven-point stencil.
//
// A call leaves the shared arrays changed: RHS holds the residual, every
// face of an inactive cell has conductance 0, HDIAG and RHS of an inactive
// cell are 0, COND_COL of the last row and COND_ROW of the last column are
// 0, and with type 2 HDIAG of every cell that is not inactive holds the full
// diagonal of its equation.
#include <array>

#include "basic/shared_data.hpp"
#include "solvers/solver_items.hpp"
#include "solvers/setup_reuse.hpp"

namespace pelorin {

// The closures of the conjugate-gradient solver are above 0; the weight of
// the modification terms of the modified incomplete Cholesky factor (type
// 1) lies in [0, 1], 0 giving the plain factor.
namespace pcg2_items {
inline constexpr InputItem RCLOSE{"RCLOSE", positive()};
inline constexpr InputItem RELAXATION{"RELAXATION FACTOR", fraction()};
inline constexpr InputItem ALL[] = {solver_items::HCLOSE, RCLOSE, RELAXATION};
}  // namespace pcg2_items

struct Pcg2Package {
    int unit = 0;                          // input file (slot PG2)
    int PCG2_INNER_ITERATIONS = 0;         // inner iterations per call
    int PCG2_PRECONDITIONER = 0;           // 1 modified IC, 2 polynomial, other plain IC
    float PCG2_RELAXATION = 0.0f;          // weight of the modification terms (type 1)
    int PCG2_POLYNOMIAL_BOUND_OPTION = 0;  // 2: bound 2.0; other: computed at every call
    int PCG2_PRINT_INTERVAL = 0;           // tables every this many steps; 999 for 0 or less
    int PCG2_PRINT_LIMIT = 0;              // 0 summary and tables, 1 summary, 2 or more nothing
    int PCG2_ITERATION_COUNT = 0;          // inner iterations of the step so far
    SolveCounts counts;                    // over the run (a factorisation per call)

    // 1-based starts of the slices in X, in reservation order.
    int PCG2_WORK_VECTOR_AT = 1;
    int PCG2_PRECONDITIONED_RESIDUAL_AT = 1;
    int PCG2_SEARCH_DIRECTION_AT = 1;
    int PCG2_FACTOR_DIAGONAL_AT = 1;  // reserved only for types other than 2
    int PCG2_MAX_HEAD_CHANGE_AT = 1;
    int PCG2_MAX_HEAD_CHANGE_CELL_AT = 1;
    int PCG2_MAX_RESIDUAL_AT = 1;
    int PCG2_MAX_RESIDUAL_CELL_AT = 1;

    // Layer, row and column last recorded for the largest change and the
    // largest residual; an iteration in which nothing beats 0 keeps them.
    std::array<int, 3> change_cell{};
    std::array<int, 3> residual_cell{};
    float polynomial_bound = 0.0f;  // B of the latest call (type 2)
};

// Define pass: banner, record 1, the reservation of the slices; MXITER and
// the inner iterations below 1 are refused.
void PCG2_ALLOCATE(SharedData& s, Pcg2Package& p);
// Read pass: record 2 and its echo.
void PCG2_READ_STATIC(SharedData& s, Pcg2Package& p);
// One outer iteration; LINEAR_SOLVE_CLOSED 1 when an inner iteration met
// both closures (head change within HCLOSE, residual within RCLOSE);
// CONVERGED_FLAG 1 closed, 0 not (also when an inner iteration of the
// formulation ended open), 2 when a head change or a residual is not finite.
void PCG2_SOLVE(SharedData& s, Pcg2Package& p);
// out := c*y + A*v over the cells (0-based arrays of the cell count), A the
// cell matrix with the diagonal -1 when |scaled| is 1, else the diagonal
// HDIAG; neighbours with IBOUND below 0 are left out, and out is 0 at every
// cell that is not active. 8-byte sums.
void PCG2_MATVEC(SharedData& s, const float* y, const float* v, float* out, float c, int scaled);

}  // namespace pelorin

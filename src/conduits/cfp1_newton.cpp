// The Newton-Raphson iteration of the pipe node heads.
#include "conduits/cfp1_newton.hpp"

#include <cstddef>
#include <optional>
#include <vector>

#include "boundaries/list_package.hpp"
#include "conduits/cfp1_hydraulics.hpp"
#include "conduits/cfp1_lines.hpp"
#include "driver/finite_check.hpp"

namespace pelorin {
namespace {

// Offset of the 1-based entry (i, j) in a matrix stored column by column with lda rows per column:
// with lda = 4, entry (2, 3) lies at 1 + 4 * 2 = 9. Both factors are widened before the product,
// so it is not formed in int.
std::size_t at(int i, int j, int lda) {
    return static_cast<std::size_t>(i - 1) + static_cast<std::size_t>(lda) * static_cast<std::size_t>(j - 1);
}

// The number of node i's grid cell (NBR columns 2 to 4: column, row, layer).
int node_cell(const SharedData& s, const ConduitData& c, int i) {
    // The arguments go in as layer, row, column, the reverse of their order in NBR.
    return s.node(c.NBR(i, NBR_CELL + 2), c.NBR(i, NBR_CELL + 1), c.NBR(i, NBR_CELL));
}

// Calls f(m, t, D, L) for the slots of node i that hold a neighbour, in
// slot order: neighbour m, tube t with its diameter and length.
template <class F>
void for_each_tube_slot(const ConduitData& c, int i, F f) {
    for (int slot = 0; slot < TUBE_SLOTS; ++slot) {
        const int m = c.NBR(i, NBR_NEIGHBOUR + slot);
        if (m == 0) continue;
        const int t = c.NBR(i, NBR_TUBE + slot);
        f(m, t, c.TUBE_DATA(t, 2), c.TUBE_DATA(t, 3));
    }
}

}  // namespace

// Fills CFP_NR_RESIDUAL with each node's flow balance at the heads in HCON: tube flows plus
// exchange with the cell, less QDIR. The zero fill comes first because the terms are summed in
// place through a reference.
void CFP1_NR_RESIDUAL(SharedData& s, ConduitData& c) {
    const int n = c.CFP_NR_ORDER;
    const double nu = c.KIN_VISC.value();
    const auto ibound = s.IBOUND();
    const DoubleView hnew = s.HNEW();
    CFP1_FILL_VECTOR(c.CFP_NR_RESIDUAL.values(), n, 0.0);
    for (int i = 1; i <= n; ++i) {
        if (const std::optional<double> held = held_node_head(s, c, i)) {
            // With the unit row of the Jacobian this makes the full step land on the held head:
            // HCON 12 and held 10 give residual 2, negated -2, so the step is -2 before
            // relaxation.
            c.CFP_NR_RESIDUAL(i) = c.HCON(i) - *held;
            continue;
        }
        double& r = c.CFP_NR_RESIDUAL(i);
        for_each_tube_slot(c, i, [&](int m, int t, double D, double L) {
            // The Jacobian picks its law by the same flag, so both must see the same TUBE_REGIME
            // within one iteration.
            if (c.TUBE_REGIME(t) == 0)
                r += CFP1_LAMINAR_FLOW(c.HCON(i), c.HCON(m), D, L, nu, c.GRAV);
            else
                r += CFP1_TURBULENT_FLOW(c.HCON(i), c.HCON(m), D, L, c.TUBE_DATA(t, 4), nu, c.GRAV);
        });
        const auto cell = static_cast<std::size_t>(node_cell(s, c, i));
        if (ibound(cell) != 0) r += node_exchange(c, i, c.HCON(i), hnew.get(cell));
        r -= c.QDIR(i);
    }
}

void CFP1_NR_JACOBIAN(SharedData& s, ConduitData& c) {
    const int n = c.CFP_NR_ORDER;
    const double nu = c.KIN_VISC.value();
    const auto ibound = s.IBOUND();
    // The whole matrix is cleared, since the previous iteration left its LU factors here.
    CFP1_FILL_VECTOR(c.CFP_NR_MATRIX.values(), n * n, 0.0);
    for (int i = 1; i <= n; ++i) {
        if (held_node_head(s, c, i)) {
            // The rest of the row stays zero, while the neighbours' rows keep their entry for this
            // node, so the matrix is not symmetric.
            c.CFP_NR_MATRIX(i, i) = 1.0;
            continue;
        }
        for_each_tube_slot(c, i, [&](int m, int t, double D, double L) {
            const double d = c.TUBE_REGIME(t) == 0
                                 ? CFP1_LAMINAR_DERIVATIVE(D, L, nu, c.GRAV)
                                 : CFP1_TURBULENT_DERIVATIVE(c.HCON(i), c.HCON(m), D, L, c.TUBE_DATA(t, 4), nu, c.GRAV);
            c.CFP_NR_MATRIX(i, i) += d;
            // Assigned, not summed, which relies on one tube per pair of nodes; the network check
            // counts a pair joined by two tubes as an error.
            c.CFP_NR_MATRIX(i, m) = -d;
        });
        // The exchange enters with EXCH_COND also where the node head lies
        // below the conduit bottom, where the exchange no longer follows it:
        // the step then shrinks towards the solution instead of leaving a
        // part of the network without a diagonal.
        if (ibound(static_cast<std::size_t>(node_cell(s, c, i))) != 0) c.CFP_NR_MATRIX(i, i) += c.EXCH_COND(i);
    }
}

// One pass of iterative refinement: forms a * x - b, solves for the error with the existing
// factors and subtracts it from x. For 2x = 6 and x = 3.01 the residual is 0.02, the correction
// 0.01 and x becomes 3. Here a and b must be the values from before factorisation and solution,
// and n must not exceed lda, which sizes r.
void CFP1_IMPROVE_SOLUTION(SharedData& s, std::span<const double> a, std::span<const double> lu, int n, int lda,
                           std::span<const double> pivot, std::span<const double> b, std::span<double> x) {
    std::vector<double> r;
    allocate_package_array(s, r, static_cast<std::size_t>(lda > 0 ? lda : 0), "NR refinement residual", {});
    for (int i = 1; i <= n; ++i) {
        double sum = -b[static_cast<std::size_t>(i - 1)];
        for (int j = 1; j <= n; ++j) sum += a[at(i, j, lda)] * x[static_cast<std::size_t>(j - 1)];
        r[static_cast<std::size_t>(i - 1)] = sum;
    }
    CFP1_LU_BACKSUBSTITUTE(lu, n, lda, pivot, r);
    for (int i = 1; i <= n; ++i) x[static_cast<std::size_t>(i - 1)] -= r[static_cast<std::size_t>(i - 1)];
}

void CFP1_ADD_VECTORS(std::span<const double> a, std::span<const double> b, std::span<double> sum, int n) {
    for (int i = 0; i < n; ++i) {
        const auto k = static_cast<std::size_t>(i);
        sum[k] = a[k] + b[k];
    }
}

// Both matrices are taken with n as their column length, so neither may have padding rows.
void CFP1_COPY_MATRIX(std::span<const double> a, std::span<double> b, int n, int m) {
    for (int j = 1; j <= m; ++j)
        for (int i = 1; i <= n; ++i) b[at(i, j, n)] = a[at(i, j, n)];
}

// Iterates from the heads in HCON. On convergence the loop ends before the last copy, so HCON
// keeps the heads the residual was formed at and HCON_ITER holds the new ones. If the iterations
// run out, CFP_NR_CONVERGED stays 0 and HCON holds the last iterate.
void CFP1_NEWTON_RAPHSON(SharedData& s, ConduitData& c, int KITER) {
    const int n = c.CFP_NR_ORDER;
    const auto size = static_cast<std::size_t>(n > 0 ? n : 0);
    c.CFP_NR_CONVERGED = 0;
    std::vector<double> rhs_copy;
    std::vector<double> jacobian_copy;
    allocate_package_array(s, rhs_copy, size, "NR right-hand side copy", {});
    allocate_package_array(s, jacobian_copy, size * size, "NR Jacobian copy", {});
    const bool table = c.CFP_NR_PRINT_FLAG == 1;
    if (table) conduit_lines::list_text(s, "KESTRAN ITER.#  NEWTON-RAPHSON ITER.#   MAXIMUM NODE HEAD CHANGE");

    const std::span<double> residual = c.CFP_NR_RESIDUAL.values();
    const std::span<double> matrix = c.CFP_NR_MATRIX.values();
    const std::span<double> pivot = c.PIVOT_RECORD.values();
    for (int k = 1; k <= c.CFP_NR_MAX_ITER; ++k) {
        c.CFP_NR_ITERATIONS = k;
        CFP1_NR_RESIDUAL(s, c);
        CFP1_NR_JACOBIAN(s, c);
        // The Newton step solves Jacobian * step = -residual; from the solve on, the residual
        // array holds the step.
        CFP1_SCALE_VECTOR(residual, n, -1.0);
        CFP1_FILL_VECTOR(pivot, n, 0.0);
        // Both copies must precede the factorisation and the solve, which overwrite the matrix and
        // the right-hand side that the refinement needs.
        CFP1_COPY_VECTOR(residual, rhs_copy, n);
        CFP1_COPY_MATRIX(matrix, jacobian_copy, n, n);
        double parity = 0.0;
        stop_if_pipe_system_not_finite(s, c, matrix, n);
        CFP1_LU_DECOMPOSE(s, matrix, n, n, pivot, parity);
        CFP1_LU_BACKSUBSTITUTE(matrix, n, n, pivot, residual);
        CFP1_IMPROVE_SOLUTION(s, jacobian_copy, matrix, n, n, pivot, rhs_copy, residual);
        // Relaxation comes before the convergence test, so the criterion applies to the shortened
        // step: a raw step of 0.02 with factor 0.5 counts as 0.01.
        CFP1_SCALE_VECTOR(residual, n, c.CFP_NR_RELAX);
        CFP1_ADD_VECTORS(residual, c.HCON.values(), c.HCON_ITER.values(), n);
        // The regimes are decided at the heads of this iteration's residual.
        turb_re2(s, c);
        const double change = CFP1_MAX_ABS_DIFFERENCE(c.HCON_ITER.values(), c.HCON.values(), n);
        if (table) write_listing(s, "(I10,I20,F30.10)", KITER, k, change);
        // While TURB_TUBE_COUNT is not zero, a small change is accepted from the third iteration
        // on at the earliest; otherwise the first may already do.
        if (c.CFP_NR_CRITERION >= change && (k > 2 || c.TURB_TUBE_COUNT == 0)) {
            c.CFP_NR_CONVERGED = 1;
            break;
        }
        CFP1_COPY_VECTOR(c.HCON_ITER.values(), c.HCON.values(), n);
    }
}

}  // namespace pelorin

/*
 * Solves small linear systems directly, giving tests heads to compare with a model run. Two front
 * ends turn their input, a grid of cells or a compressed-row system, into a dense row-major matrix
 * and hand it to one elimination routine. The grid front end numbers the active cells as unknowns
 * and writes the solution over a copy of the input heads. Nothing is kept between calls.
 */
#include "support/dense_reference.hpp"

#include <cmath>
#include <cstddef>
#include <stdexcept>
#include <utility>

namespace pelorin::test {

std::vector<double> dense_solve(std::vector<double> a, std::vector<double> b) {
    const std::size_t n = b.size();
    if (a.size() != n * n) throw std::runtime_error("dense_solve: matrix size");
    for (std::size_t k = 0; k < n; ++k) {
        std::size_t p = k;
        for (std::size_t i = k + 1; i < n; ++i)
            if (std::fabs(a[i * n + k]) > std::fabs(a[p * n + k])) p = i;
        // The pivot is the largest entry left in column k, so a tiny one means no row can
        // eliminate it. With a = {0, 1, 2, 0} and b = {3, 4}, row 1 is swapped up and x becomes
        // {2, 3}.
        if (std::fabs(a[p * n + k]) < 1e-300) throw std::runtime_error("dense_solve: singular");
        if (p != k) {
            for (std::size_t j = 0; j < n; ++j) std::swap(a[k * n + j], a[p * n + j]);
            std::swap(b[k], b[p]);
        }
        for (std::size_t i = k + 1; i < n; ++i) {
            double f = a[i * n + k] / a[k * n + k];
            if (f == 0.0) continue;
            for (std::size_t j = k; j < n; ++j) a[i * n + j] -= f * a[k * n + j];
            b[i] -= f * b[k];
        }
    }
    std::vector<double> x(n);
    // Tests k before decrementing it, because an unsigned index cannot go below zero to end the
    // loop.
    for (std::size_t k = n; k-- > 0;) {
        double s = b[k];
        for (std::size_t j = k + 1; j < n; ++j) s -= a[k * n + j] * x[j];
        x[k] = s / a[k * n + k];
    }
    return x;
}

std::vector<double> solve_cell_system(const CellSystem& sys) {
    const int nc = sys.ncol, nr = sys.nrow, nl = sys.nlay;
    const int ncell = nc * nr * nl;
    auto id = [&](int k, int i, int j) { return (k * nr + i) * nc + j; };  // 0-based
    std::vector<int> eq(ncell, -1);
    int n = 0;
    for (int c = 0; c < ncell; ++c)
        if (sys.ibound[c] > 0) eq[c] = n++;
    std::vector<double> a(static_cast<std::size_t>(n) * n, 0.0), b(n, 0.0);
    for (int k = 0; k < nl; ++k)
        for (int i = 0; i < nr; ++i)
            for (int j = 0; j < nc; ++j) {
                int c = id(k, i, j);
                if (eq[c] < 0) continue;
                int r = eq[c];
                double diag = sys.hdiag[c];
                b[r] += sys.rhs[c];
                // Adds one neighbour to row r; a fixed head moves to the right side. With HDIAG
                // -2, RHS 0 and a single fixed neighbour at head 10 through conductance 2, the row
                // reads -4 h = -20, so h = 5.
                auto link = [&](int other, double cond) {
                    if (cond == 0.0 || sys.ibound[other] == 0) return;
                    diag -= cond;
                    if (eq[other] >= 0) a[static_cast<std::size_t>(r) * n + eq[other]] += cond;
                    else b[r] -= cond * sys.head[other];
                };
                if (j + 1 < nc) link(id(k, i, j + 1), sys.cond_row[c]);
                if (j > 0) link(id(k, i, j - 1), sys.cond_row[id(k, i, j - 1)]);
                if (i + 1 < nr) link(id(k, i + 1, j), sys.cond_col[c]);
                if (i > 0) link(id(k, i - 1, j), sys.cond_col[id(k, i - 1, j)]);
                if (k + 1 < nl) link(id(k + 1, i, j), sys.cond_vert[c]);
                if (k > 0) link(id(k - 1, i, j), sys.cond_vert[id(k - 1, i, j)]);
                a[static_cast<std::size_t>(r) * n + r] += diag;
            }
    std::vector<double> x = n > 0 ? dense_solve(std::move(a), std::move(b)) : std::vector<double>{};
    std::vector<double> h = sys.head;
    for (int c = 0; c < ncell; ++c)
        if (eq[c] >= 0) h[c] = x[eq[c]];
    return h;
}

std::vector<double> solve_csr_system(int n, const std::vector<int>& ia, const std::vector<int>& ja,
                                     const std::vector<double>& a, const std::vector<double>& rhs) {
    // With ia = {1, 3, 4}, row 0 takes a[0] and a[1] and row 1 takes a[2]; entries repeated for
    // one column add up.
    std::vector<double> m(static_cast<std::size_t>(n) * n, 0.0);
    for (int r = 0; r < n; ++r)
        for (int p = ia[r]; p < ia[r + 1]; ++p)
            m[static_cast<std::size_t>(r) * n + (ja[p - 1] - 1)] += a[p - 1];
    return dense_solve(std::move(m), rhs);
}

}  // namespace pelorin::test

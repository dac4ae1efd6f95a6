#pragma once
// A global system exported in MatrixMarket form (tests/support/
// matrix_market.hpp) as the reference solvers take it: the rows and columns
// of the nodes that are not active removed (the 1e20 diagonals of fixed
// nodes would distort any preconditioner that is not exact on them), in
// residual form A d = r0 = b - A x0 over the active nodes, negated where a
// diagonal is negative so that a symmetric A is positive definite for
// conjugate gradients. A tolerance of t stops a reference at a true
// residual of t ||r0||.
#ifdef PELORIN_HAVE_EIGEN
#include <Eigen/Sparse>

#include <cstdint>
#include <string>
#include <vector>

#include "../tests/support/matrix_market.hpp"

namespace pelorin::bench {

struct ReducedSystem {
    Eigen::SparseMatrix<double, Eigen::RowMajor> a;
    Eigen::VectorXd x0, r0;
    std::vector<int> node;  // per equation, the node (0-based)
};

// The system of the files a, b and x0; `active` holds per node whether it
// keeps its equation.
inline ReducedSystem reduced_system(const test::MatrixMarketMatrix& mm, const std::vector<double>& b,
                                    const std::vector<double>& x0, const std::vector<bool>& active) {
    ReducedSystem s;
    std::vector<int> equation(active.size(), -1);
    for (std::size_t n = 0; n < active.size(); ++n)
        if (active[n]) {
            equation[n] = static_cast<int>(s.node.size());
            s.node.push_back(static_cast<int>(n));
        }
    const int neq = static_cast<int>(s.node.size());
    // r0 over every row first (fixed neighbours included), then only the
    // active rows and columns kept.
    std::vector<double> r0 = b;
    double diagonal_sign = 1.0;
    std::vector<Eigen::Triplet<double>> t;
    t.reserve(mm.value.size());
    for (std::size_t k = 0; k < mm.value.size(); ++k) {
        const int row = mm.row[k] - 1, column = mm.column[k] - 1;
        r0[row] -= mm.value[k] * x0[column];
        if (equation[row] < 0 || equation[column] < 0) continue;
        if (row == column && mm.value[k] < 0.0) diagonal_sign = -1.0;
        t.emplace_back(equation[row], equation[column], mm.value[k]);
    }
    for (auto& entry : t) entry = Eigen::Triplet<double>(entry.row(), entry.col(), diagonal_sign * entry.value());
    s.a.resize(neq, neq);
    s.a.setFromTriplets(t.begin(), t.end());
    s.x0 = Eigen::Map<const Eigen::VectorXd>(x0.data(), static_cast<Eigen::Index>(x0.size()));
    s.r0.resize(neq);
    for (int q = 0; q < neq; ++q) s.r0[q] = diagonal_sign * r0[s.node[q]];
    return s;
}

inline ReducedSystem reduced_system(const std::string& a_file, const std::string& b_file, const std::string& x0_file,
                                    const std::vector<bool>& active) {
    return reduced_system(test::read_matrix_market(a_file), test::read_matrix_market_vector(b_file),
                          test::read_matrix_market_vector(x0_file), active);
}

// The coordinate entries of a matrix in compressed rows (1-based IA and JA
// of n rows, values in A).
inline test::MatrixMarketMatrix coordinate_entries(int n, const std::vector<std::int32_t>& ia,
                                                   const std::vector<std::int32_t>& ja, const std::vector<double>& a) {
    test::MatrixMarketMatrix mm;
    mm.rows = mm.columns = n;
    for (int r = 1; r <= n; ++r)
        for (int k = ia[r - 1]; k < ia[r]; ++k) {
            mm.row.push_back(r);
            mm.column.push_back(ja[k - 1]);
            mm.value.push_back(a[k - 1]);
        }
    return mm;
}

// Heads from the change d over the active nodes.
inline std::vector<double> heads_of(const ReducedSystem& e, const Eigen::VectorXd& d) {
    std::vector<double> h(e.x0.data(), e.x0.data() + e.x0.size());
    for (std::size_t q = 0; q < e.node.size(); ++q) h[e.node[q]] += d[static_cast<Eigen::Index>(q)];
    return h;
}

// The true residual of heads h on the active equations, relative to that of
// the starting heads: the one measure every solver is stopped at.
inline double true_relative_residual(const ReducedSystem& e, const std::vector<double>& h) {
    Eigen::VectorXd d(static_cast<Eigen::Index>(e.node.size()));
    for (std::size_t q = 0; q < e.node.size(); ++q) d[static_cast<Eigen::Index>(q)] = h[e.node[q]] - e.x0[e.node[q]];
    return (e.r0 - e.a * d).norm() / e.r0.norm();
}

}  // namespace pelorin::bench
#endif

#pragma once
// The confined heterogeneous model of the cell-solver benchmarks: log-normal
// hydraulic conductivity (sigma of ln K = 1 unless given, fixed seed), harmonic
// conductances between neighbours (vertical ones a tenth), steady flow
// between fixed heads 100 (column 1) and 90 (last column) with recharge on
// the top layer; and the same equations as an Eigen system.
#include <cmath>
#include <cstdint>
#include <random>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "basic/shared_data.hpp"
#include "utilities/fortran_io.hpp"
#include "bench_scratch.hpp"

#ifdef PELORIN_HAVE_EIGEN
#include <Eigen/Sparse>
#endif

namespace pelorin::bench {

struct CellModel {
    int ncol = 0, nrow = 0, nlay = 0;
    std::vector<float> cond_row, cond_col, cond_vert, hdiag, rhs;
    std::vector<std::int32_t> ibound;
    std::vector<double> start;
    int cells() const { return ncol * nrow * nlay; }
};

// The log-normal conductivities of `cells` cells (median 1, sigma of ln K
// given, fixed seed), column fastest, then row, then layer.
inline std::vector<float> log_normal_conductivity(int cells, double sigma_ln_k = 1.0, std::uint64_t seed = 12345) {
    std::mt19937_64 bits(seed);
    std::uniform_real_distribution<double> u(1e-12, 1.0);
    std::vector<float> k(static_cast<std::size_t>(cells));
    for (float& v : k) {
        const double z = std::sqrt(-2.0 * std::log(u(bits))) * std::cos(6.283185307179586 * u(bits));
        v = static_cast<float>(std::exp(sigma_ln_k * z));
    }
    return k;
}

// The harmonic mean of two conductivities, the conductance of a unit face
// between two unit cells.
inline float harmonic_conductance(float a, float b) { return 2.0f * a * b / (a + b); }

// A steady confined model between fixed heads 100 (column 1) and 90 (last
// column), starting at 95 everywhere, no other terms; face(n, m, axis) gives
// the conductance between cell n and its neighbour m along the rows (axis
// 0), the columns (1) or down the layers (2).
template <class Face>
CellModel confined_cell_model(int nc, int nr, int nl, Face face) {
    CellModel m;
    m.ncol = nc;
    m.nrow = nr;
    m.nlay = nl;
    const int cells = nc * nr * nl;
    m.cond_row.assign(cells, 0.0f);
    m.cond_col.assign(cells, 0.0f);
    m.cond_vert.assign(cells, 0.0f);
    m.hdiag.assign(cells, 0.0f);
    m.rhs.assign(cells, 0.0f);
    m.ibound.assign(cells, 1);
    m.start.assign(cells, 95.0);
    for (int l = 0; l < nl; ++l)
        for (int r = 0; r < nr; ++r)
            for (int c = 0; c < nc; ++c) {
                const int n = (l * nr + r) * nc + c;
                if (c + 1 < nc) m.cond_row[n] = face(n, n + 1, 0);
                if (r + 1 < nr) m.cond_col[n] = face(n, n + nc, 1);
                if (l + 1 < nl) m.cond_vert[n] = face(n, n + nc * nr, 2);
                if (c == 0 || c == nc - 1) {
                    m.ibound[n] = -1;
                    m.start[n] = c == 0 ? 100.0 : 90.0;
                }
            }
    return m;
}

inline CellModel make_cell_model(int nc, int nr, int nl, double sigma_ln_k = 1.0,
                                 std::uint64_t seed = 12345) {
    const std::vector<float> k = log_normal_conductivity(nc * nr * nl, sigma_ln_k, seed);
    CellModel m = confined_cell_model(nc, nr, nl, [&](int a, int b, int axis) {
        const float h = harmonic_conductance(k[a], k[b]);
        return axis == 2 ? 0.1f * h : h;
    });
    for (int n = 0; n < nc * nr; ++n) m.rhs[n] = -1.0e-3f;  // recharge on the top layer
    return m;
}

// The shared data of a benchmark run: the listing on the null device, the
// solver's input (written to a temporary file) on unit 19, the grid of the
// model and the basic cell arrays reserved in X; step 1 of period 1.
inline void define_bench_run(SharedData& s, const CellModel& m, const std::string& input,
                             const std::string& file_name) {
    const auto path = scratch_folder() / file_name;
    std::ofstream(path) << input;
    fio::reset_for_tests();
    fio::open(6, "/dev/null", fio::Form::Formatted, fio::Status::Unknown);
    fio::open(19, path.string(), fio::Form::Formatted, fio::Status::Old);
    const int cells = m.cells();
    s.NCOL = m.ncol;
    s.NROW = m.nrow;
    s.NLAY = m.nlay;
    s.SUBSURFACE_NODE_COUNT = s.TOTAL_NODE_COUNT = cells;
    s.KPER = s.KSTP = s.NSTP = s.KITER = 1;
    s.HNEW_AT = s.ws.reserve_x_double(cells);
    s.IBOUND_AT = s.ws.reserve_x(cells);
    s.COND_ROW_AT = s.ws.reserve_x(cells);
    s.COND_COL_AT = s.ws.reserve_x(cells);
    s.COND_VERT_AT = s.ws.reserve_x(cells);
    s.HDIAG_AT = s.ws.reserve_x(cells);
    s.RHS_AT = s.ws.reserve_x(cells);
}

#ifdef PELORIN_HAVE_EIGEN
// The active-cell equations, negated so that the matrix is symmetric
// positive definite; fixed neighbours moved to the right-hand side.
struct EigenSystem {
    Eigen::SparseMatrix<double> a;
    Eigen::VectorXd b;
    std::vector<int> equation;  // per cell, -1 when fixed
};

inline EigenSystem eigen_system(const CellModel& m) {
    const int nc = m.ncol, nr = m.nrow, nl = m.nlay, cells = m.cells();
    EigenSystem e;
    e.equation.assign(cells, -1);
    int n_eq = 0;
    for (int n = 0; n < cells; ++n)
        if (m.ibound[n] > 0) e.equation[n] = n_eq++;
    std::vector<Eigen::Triplet<double>> t;
    e.b = Eigen::VectorXd::Zero(n_eq);
    for (int n = 0; n < cells; ++n) {
        const int row = e.equation[n];
        if (row < 0) continue;
        double diag = -m.hdiag[n];
        e.b[row] = -m.rhs[n];
        auto link = [&](int other, float c) {
            if (c == 0.0f) return;
            diag += c;
            if (e.equation[other] >= 0)
                t.emplace_back(row, e.equation[other], -static_cast<double>(c));
            else
                e.b[row] += c * m.start[other];
        };
        const int c = n % nc, r = (n / nc) % nr, l = n / (nc * nr);
        if (c > 0) link(n - 1, m.cond_row[n - 1]);
        if (c + 1 < nc) link(n + 1, m.cond_row[n]);
        if (r > 0) link(n - nc, m.cond_col[n - nc]);
        if (r + 1 < nr) link(n + nc, m.cond_col[n]);
        if (l > 0) link(n - nc * nr, m.cond_vert[n - nc * nr]);
        if (l + 1 < nl) link(n + nc * nr, m.cond_vert[n]);
        t.emplace_back(row, row, diag);
    }
    e.a.resize(n_eq, n_eq);
    e.a.setFromTriplets(t.begin(), t.end());
    return e;
}

// The active-cell heads of a model's cell heads.
inline Eigen::VectorXd active_heads(const EigenSystem& e, const std::vector<double>& h) {
    Eigen::VectorXd x(e.b.size());
    for (std::size_t n = 0; n < h.size(); ++n)
        if (e.equation[n] >= 0) x[e.equation[n]] = h[n];
    return x;
}
inline Eigen::VectorXd start_of(const EigenSystem& e, const CellModel& m) { return active_heads(e, m.start); }

// The true residual of cell heads h on the active-cell equations, relative
// to that of the starting heads: the one measure every solver of a
// comparison is stopped at and reports.
inline double true_relative_residual(const EigenSystem& e, const CellModel& m, const std::vector<double>& h) {
    const Eigen::VectorXd r0 = e.b - e.a * start_of(e, m);
    return (e.b - e.a * active_heads(e, h)).norm() / r0.norm();
}

// The tolerance on |b - A x| / |b| that Eigen's iterative solvers test,
// started from the starting heads, for a true relative residual of `target`.
inline double eigen_tolerance(const EigenSystem& e, const CellModel& m, double target) {
    return target * (e.b - e.a * start_of(e, m)).norm() / e.b.norm();
}

inline std::vector<double> heads_of(const EigenSystem& e, const Eigen::VectorXd& x, const CellModel& m) {
    std::vector<double> h = m.start;
    for (int n = 0; n < m.cells(); ++n)
        if (e.equation[n] >= 0) h[n] = x[e.equation[n]];
    return h;
}
#endif

}  // namespace pelorin::bench

#pragma once
// The heterogeneous confined model the solver benchmarks share: steady flow
// between fixed heads 100 (column 1) and 90 (last column) with recharge on
// the top layer, through log-normal hydraulic conductivity (sigma of ln K =
// 1, fixed seed); the cell equations as the flow package leaves them.
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace pelorin::bench {

struct HeterogeneousModel {
    int ncol = 0, nrow = 0, nlay = 0;
    // Per cell, column fastest, then row, then layer.
    std::vector<float> cond_row, cond_col, cond_vert, hdiag, rhs;
    std::vector<std::int32_t> ibound;
    std::vector<double> start;  // starting heads (the fixed heads at their value)
    int cells() const { return ncol * nrow * nlay; }
};

inline float harmonic_mean(float a, float b) { return 2.0f * a * b / (a + b); }

inline HeterogeneousModel make_heterogeneous_model(int ncol, int nrow, int nlay,
                                                   std::uint64_t seed = 12345) {
    HeterogeneousModel m;
    m.ncol = ncol;
    m.nrow = nrow;
    m.nlay = nlay;
    const int cells = m.cells();
    std::mt19937_64 bits(seed);
    std::uniform_real_distribution<double> u(1e-12, 1.0);
    std::vector<float> k(cells);
    for (float& v : k) {  // log-normal, sigma of ln K = 1
        const double z = std::sqrt(-2.0 * std::log(u(bits))) * std::cos(6.283185307179586 * u(bits));
        v = static_cast<float>(std::exp(z));
    }
    m.cond_row.assign(cells, 0.0f);
    m.cond_col.assign(cells, 0.0f);
    m.cond_vert.assign(cells, 0.0f);
    m.hdiag.assign(cells, 0.0f);
    m.rhs.assign(cells, 0.0f);
    m.ibound.assign(cells, 1);
    m.start.assign(cells, 95.0);
    for (int l = 0; l < nlay; ++l)
        for (int r = 0; r < nrow; ++r)
            for (int c = 0; c < ncol; ++c) {
                const int n = (l * nrow + r) * ncol + c;
                if (c + 1 < ncol) m.cond_row[n] = harmonic_mean(k[n], k[n + 1]);
                if (r + 1 < nrow) m.cond_col[n] = harmonic_mean(k[n], k[n + ncol]);
                if (l + 1 < nlay) m.cond_vert[n] = 0.1f * harmonic_mean(k[n], k[n + ncol * nrow]);
                if (c == 0 || c == ncol - 1) {
                    m.ibound[n] = -1;
                    m.start[n] = c == 0 ? 100.0 : 90.0;
                }
                if (l == 0) m.rhs[n] = -1.0e-3f;  // recharge
            }
    return m;
}

}  // namespace pelorin::bench

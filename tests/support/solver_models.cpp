/*
 * Builds small grid models and turns them into cell equations, both for a solver working on the
 * shared data and for the dense solution it is compared with. A test reserves the arrays with
 * define_model_grid, fills X with load_model, then iterates with run_outer_iterations, which
 * rebuilds the coefficients from the current heads before each solve. model_system is the one
 * place where coefficients are formed, so the solver, the reference heads and the budget rest on
 * the same equations.
 */
#include "support/solver_models.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace pelorin::test {

namespace {

// A reproducible normal deviate (xorshift and Box-Muller), the same on every
// platform.
class Normal {
public:
    // The seed must not be 0: the shifts and exclusive-ors would then return 0 at each draw.
    explicit Normal(std::uint64_t seed) : state_(seed) {}
    double next() {
        // The upper 53 bits plus one half, over 2^53, keep u1 above 0, so the logarithm stays
        // finite.
        const double u1 = (static_cast<double>(bits() >> 11) + 0.5) / 9007199254740992.0;
        const double u2 = (static_cast<double>(bits() >> 11) + 0.5) / 9007199254740992.0;
        return std::sqrt(-2.0 * std::log(u1)) * std::cos(6.283185307179586 * u2);
    }

private:
    std::uint64_t bits() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 7;
        state_ ^= state_ << 17;
        return state_;
    }
    std::uint64_t state_;
};

// Harmonic mean: 1 and 3 give 2 x 3 / 4 = 1.5. A zero on either side gives 0, and the test on the
// sum avoids 0 / 0 when both are zero.
float harmonic(float a, float b) { return a + b > 0.0f ? 2.0f * a * b / (a + b) : 0.0f; }

// Conductances that leave the grid or touch an inactive cell are 0.
void clear_dead_links(CellModel& m) {
    for (int k = 1; k <= m.nlay; ++k)
        for (int i = 1; i <= m.nrow; ++i)
            for (int j = 1; j <= m.ncol; ++j) {
                const int c = m.index(k, i, j);
                const bool off = m.ibound[c] == 0;
                // The edge test comes first so that the neighbour's ibound is read only inside the
                // grid; for the last cell c + 1 would lie past the vector. Links to fixed heads
                // (ibound < 0) are kept.
                if (j == m.ncol || off || m.ibound[c + 1] == 0) m.cond_row[c] = 0.0f;
                if (i == m.nrow || off || m.ibound[c + m.ncol] == 0) m.cond_col[c] = 0.0f;
                if (k == m.nlay || off || m.ibound[c + m.ncol * m.nrow] == 0) m.cond_vert[c] = 0.0f;
            }
}

}  // namespace

// Storage, source and hydraulic_k stay empty, which model_system takes as a steady, source-free,
// confined model.
CellModel uniform_model(const std::string& name, int ncol, int nrow, int nlay, float cond,
                        double head) {
    CellModel m;
    m.name = name;
    m.ncol = ncol;
    m.nrow = nrow;
    m.nlay = nlay;
    const int n = m.cells();
    m.ibound.assign(n, 1);
    m.start_head.assign(n, head);
    m.cond_row.assign(n, cond);
    m.cond_col.assign(n, cond);
    m.cond_vert.assign(n, cond);
    clear_dead_links(m);
    return m;
}

CellModel strip_model() {
    CellModel m = uniform_model("strip", 10, 1, 1, 1.0f, 0.0);
    m.ibound[0] = -1;
    m.ibound[9] = -1;
    m.start_head[0] = 10.0;
    m.start_head[9] = 1.0;
    return m;
}

CellModel heterogeneous_block_model(int ncol, int nrow, int nlay) {
    CellModel m = uniform_model("heterogeneous block", ncol, nrow, nlay, 0.0f, 15.0);
    Normal z(20240517);
    std::vector<float> k(m.cells());
    for (float& v : k) v = static_cast<float>(std::exp(0.8 * z.next()));
    for (int c = 0; c < m.cells(); ++c) {
        // The clamp only keeps the index inside the vector. At the end of a row c + 1 is the first
        // cell of the next row, and that false link is removed by clear_dead_links below.
        m.cond_row[c] = harmonic(k[c], k[std::min(c + 1, m.cells() - 1)]);
        m.cond_col[c] = harmonic(k[c], k[std::min(c + m.ncol, m.cells() - 1)]);
        m.cond_vert[c] = 0.1f * harmonic(k[c], k[std::min(c + m.ncol * m.nrow, m.cells() - 1)]);
    }
    for (int lay = 1; lay <= m.nlay; ++lay)
        for (int row = 1; row <= m.nrow; ++row) {
            m.ibound[m.index(lay, row, 1)] = -1;
            m.start_head[m.index(lay, row, 1)] = 20.0;
        }
    for (int row = 1; row <= m.nrow; ++row) {
        m.ibound[m.index(1, row, m.ncol)] = -1;
        m.start_head[m.index(1, row, m.ncol)] = 12.0;
    }
    // For the default size this is layer 2, row 3, column 4. It must be set before
    // clear_dead_links, which then cuts its links to all neighbours.
    m.ibound[m.index(2, nrow / 2, ncol / 2 + 1)] = 0;
    clear_dead_links(m);
    m.storage.assign(m.cells(), 0.05f);
    m.source.assign(m.cells(), 0.0f);
    for (int row = 1; row <= m.nrow; ++row)
        for (int col = 1; col <= m.ncol; ++col) m.source[m.index(1, row, col)] = 0.01f;
    // The clamp matters for two columns, where 2 / 2 + 2 = 3 would run into the next row.
    m.source[m.index(3, nrow / 2 + 1, std::min(ncol / 2 + 2, ncol))] = -0.5f;
    return m;
}

// The conductances passed here are 0 because model_system forms the horizontal ones from
// hydraulic_k and the heads. Column 1 keeps the start head of 10, and the recharge grows with the
// row: 0.02, 0.04, 0.06.
CellModel unconfined_strip_model() {
    CellModel m = uniform_model("unconfined strip", 12, 3, 1, 0.0f, 10.0);
    m.hydraulic_k.assign(m.cells(), 5.0f);
    m.bottom.assign(m.cells(), 0.0f);
    m.source.assign(m.cells(), 0.0f);
    for (int row = 1; row <= m.nrow; ++row) {
        m.ibound[m.index(1, row, 1)] = -1;
        m.ibound[m.index(1, row, m.ncol)] = -1;
        m.start_head[m.index(1, row, m.ncol)] = 6.0;
        for (int col = 2; col < m.ncol; ++col) m.source[m.index(1, row, col)] = 0.02f * row;
    }
    return m;
}

void define_model_grid(SharedData& s, const CellModel& m) {
    s.NCOL = m.ncol;
    s.NROW = m.nrow;
    s.NLAY = m.nlay;
    // The two counts are equal because these models have no nodes besides the grid cells.
    s.SUBSURFACE_NODE_COUNT = s.TOTAL_NODE_COUNT = m.cells();
    const int n = m.cells();
    s.HNEW_AT = s.ws.reserve_x_double(n);
    s.HOLD_AT = s.ws.reserve_x_double(n);
    s.IBOUND_AT = s.ws.reserve_x(n);
    s.COND_ROW_AT = s.ws.reserve_x(n);
    s.COND_COL_AT = s.ws.reserve_x(n);
    s.COND_VERT_AT = s.ws.reserve_x(n);
    s.HDIAG_AT = s.ws.reserve_x(n);
    s.RHS_AT = s.ws.reserve_x(n);
}

void load_model(SharedData& s, const CellModel& m) {
    // X is sized from what has been reserved so far, so each reservation must come before this
    // call. The assignment also wipes earlier contents, so the arrays are fetched after it.
    s.ws.X.assign(static_cast<std::size_t>(s.ws.X_NEXT_FREE) + 10, 0.0f);
    auto ib = s.IBOUND();
    auto h = s.HNEW();
    auto hold = s.HOLD();
    for (int c = 0; c < m.cells(); ++c) {
        // The shared arrays count from 1, the model's vectors from 0.
        ib(c + 1) = m.ibound[c];
        h(c + 1) = m.start_head[c];
        hold(c + 1) = m.start_head[c];
    }
}

CellSystem model_system(const CellModel& m, const std::vector<double>& heads) {
    CellSystem sys;
    sys.ncol = m.ncol;
    sys.nrow = m.nrow;
    sys.nlay = m.nlay;
    sys.ibound = m.ibound;
    sys.head = heads;
    sys.cond_row = m.cond_row;
    sys.cond_col = m.cond_col;
    sys.cond_vert = m.cond_vert;
    const int n = m.cells();
    if (!m.hydraulic_k.empty()) {
        std::vector<float> t(n);
        for (int c = 0; c < n; ++c)
            t[c] = m.hydraulic_k[c] * std::max(static_cast<float>(heads[c]) - m.bottom[c], 0.0f);
        for (int c = 0; c < n; ++c) {
            const int j = c % m.ncol, i = (c / m.ncol) % m.nrow;
            sys.cond_row[c] = j + 1 < m.ncol ? harmonic(t[c], t[c + 1]) * m.delc / m.delr : 0.0f;
            sys.cond_col[c] = i + 1 < m.nrow ? harmonic(t[c], t[c + m.ncol]) * m.delr / m.delc : 0.0f;
        }
    }
    sys.hdiag.assign(n, 0.0f);
    sys.rhs.assign(n, 0.0f);
    for (int c = 0; c < n; ++c) {
        const float st = m.storage.empty() ? 0.0f : m.storage[c];
        const float q = m.source.empty() ? 0.0f : m.source[c];
        sys.hdiag[c] = -st;
        // The storage term refers to the start heads, not the heads passed in, so it stays the
        // same through the outer iterations. With storage 0.05, start head 15 and inflow 0.01,
        // HDIAG is -0.05 and RHS is -0.75 - 0.01 = -0.76.
        sys.rhs[c] = -st * static_cast<float>(m.start_head[c]) - q;
    }
    return sys;
}

std::vector<double> model_heads(SharedData& s) {
    std::vector<double> h(s.SUBSURFACE_NODE_COUNT);
    auto hnew = s.HNEW();
    for (std::size_t c = 0; c < h.size(); ++c) h[c] = hnew(c + 1);
    return h;
}

// The copies do not check sizes, so load_model must have allocated X. HNEW and IBOUND are left as
// they are.
void formulate_model(SharedData& s, const CellModel& m) {
    const CellSystem sys = model_system(m, model_heads(s));
    std::copy(sys.cond_row.begin(), sys.cond_row.end(), s.COND_ROW().begin());
    std::copy(sys.cond_col.begin(), sys.cond_col.end(), s.COND_COL().begin());
    std::copy(sys.cond_vert.begin(), sys.cond_vert.end(), s.COND_VERT().begin());
    std::copy(sys.hdiag.begin(), sys.hdiag.end(), s.HDIAG().begin());
    std::copy(sys.rhs.begin(), sys.rhs.end(), s.RHS().begin());
}

// A return of MXITER can mean convergence in the last iteration or none at all; CONVERGED_FLAG
// tells which. Without convergence KITER is left at MXITER + 1.
int run_outer_iterations(SharedData& s, const CellModel& m,
                         const std::function<void(SharedData&)>& solve) {
    for (s.KITER = 1; s.KITER <= s.MXITER; ++s.KITER) {
        formulate_model(s, m);
        solve(s);
        if (s.CONVERGED_FLAG != 0) return s.KITER;
    }
    return s.MXITER;
}

std::vector<double> reference_heads(const CellModel& m) {
    std::vector<double> h = solve_cell_system(model_system(m, m.start_head));
    // Confined coefficients do not depend on the heads, so one solve is enough.
    if (m.hydraulic_k.empty()) return h;
    for (int pass = 0; pass < 500; ++pass) {
        std::vector<double> next = solve_cell_system(model_system(m, h));
        double change = 0.0;
        for (std::size_t c = 0; c < h.size(); ++c) change = std::max(change, std::fabs(next[c] - h[c]));
        // The change has to be measured before this move, which gives up the contents of next.
        h = std::move(next);
        if (change < 1e-12) break;
    }
    return h;
}

Budget volumetric_budget(const CellModel& m, const std::vector<double>& heads) {
    const CellSystem sys = model_system(m, heads);
    Budget b;
    auto add = [&](double q) { (q > 0.0 ? b.in : b.out) += std::fabs(q); };
    const int npl = m.ncol * m.nrow;
    // Flow from a fixed-head cell a into its active neighbour c.
    auto link = [&](int a, int c, float cond) {
        // Only links between a fixed and an active cell count; flow between two active cells stays
        // inside the model. In the strip model the left end adds 1 x (10 - 9) = 1 to in, the right
        // end 1 x (1 - 2) = -1 to out.
        if (cond == 0.0f) return;
        if (sys.ibound[a] < 0 && sys.ibound[c] > 0) add(cond * (heads[a] - heads[c]));
        if (sys.ibound[c] < 0 && sys.ibound[a] > 0) add(cond * (heads[c] - heads[a]));
    };
    for (int c = 0; c < m.cells(); ++c) {
        const int j = c % m.ncol, i = (c / m.ncol) % m.nrow, k = c / npl;
        // Each face is met once, from its lower-numbered cell.
        if (j + 1 < m.ncol) link(c, c + 1, sys.cond_row[c]);
        if (i + 1 < m.nrow) link(c, c + m.ncol, sys.cond_col[c]);
        if (k + 1 < m.nlay) link(c, c + npl, sys.cond_vert[c]);
        // This comes after the links so that faces of fixed cells are counted, while their storage
        // and sources are not.
        if (sys.ibound[c] <= 0) continue;
        // A head below its start value releases water from storage, which counts as inflow.
        if (!m.storage.empty()) add(static_cast<double>(m.storage[c]) * (m.start_head[c] - heads[c]));
        if (!m.source.empty()) add(m.source[c]);
    }
    return b;
}

}  // namespace pelorin::test

#include "solvers/cell_solver_fixture.hpp"

#include <algorithm>
#include <cmath>
#include <random>

#include "utilities/fortran_io.hpp"

namespace pelorin::test {

namespace {

CellModel empty_model(int ncol, int nrow, int nlay) {
    CellModel m;
    m.ncol = ncol;
    m.nrow = nrow;
    m.nlay = nlay;
    const int n = ncol * nrow * nlay;
    m.ibound.assign(n, 1);
    m.start_head.assign(n, 0.0);
    m.cond_row.assign(n, 0.0f);
    m.cond_col.assign(n, 0.0f);
    m.cond_vert.assign(n, 0.0f);
    m.storage.assign(n, 0.0f);
    m.source.assign(n, 0.0f);
    return m;
}

int id(const CellModel& m, int k, int i, int j) { return (k * m.nrow + i) * m.ncol + j; }

// Conductances of faces inside the grid between cells that are both not
// inactive; the rest 0.
void connect(CellModel& m, float row_value, float col_value, float vert_value) {
    for (int k = 0; k < m.nlay; ++k)
        for (int i = 0; i < m.nrow; ++i)
            for (int j = 0; j < m.ncol; ++j) {
                const int n = id(m, k, i, j);
                m.cond_row[n] = j + 1 < m.ncol ? row_value : 0.0f;
                m.cond_col[n] = i + 1 < m.nrow ? col_value : 0.0f;
                m.cond_vert[n] = k + 1 < m.nlay ? vert_value : 0.0f;
            }
}

void cut_inactive(CellModel& m) {
    for (int k = 0; k < m.nlay; ++k)
        for (int i = 0; i < m.nrow; ++i)
            for (int j = 0; j < m.ncol; ++j) {
                const int n = id(m, k, i, j);
                if (m.ibound[n] != 0) continue;
                m.cond_row[n] = m.cond_col[n] = m.cond_vert[n] = 0.0f;
                if (j > 0) m.cond_row[n - 1] = 0.0f;
                if (i > 0) m.cond_col[n - m.ncol] = 0.0f;
                if (k > 0) m.cond_vert[n - m.ncol * m.nrow] = 0.0f;
            }
}

}  // namespace

CellModel strip_model() {
    CellModel m = empty_model(10, 1, 1);
    connect(m, 2.0f, 0.0f, 0.0f);
    m.ibound[0] = m.ibound[9] = -1;
    for (int j = 0; j < 10; ++j) m.start_head[j] = 7.0;
    m.start_head[0] = 10.0;
    m.start_head[9] = 4.0;
    for (int j = 1; j < 9; ++j) m.source[j] = 0.5f;
    return m;
}

CellModel block_model() {
    CellModel m = empty_model(6, 5, 3);
    std::mt19937 gen(20240611u);
    std::lognormal_distribution<double> k(0.0, 1.0);
    for (int k0 = 0; k0 < m.nlay; ++k0)
        for (int i = 0; i < m.nrow; ++i)
            for (int j = 0; j < m.ncol; ++j) {
                const int n = id(m, k0, i, j);
                m.cond_row[n] = j + 1 < m.ncol ? static_cast<float>(10.0 * k(gen)) : 0.0f;
                m.cond_col[n] = i + 1 < m.nrow ? static_cast<float>(10.0 * k(gen)) : 0.0f;
                m.cond_vert[n] = k0 + 1 < m.nlay ? static_cast<float>(2.0 * k(gen)) : 0.0f;
                m.storage[n] = 0.05f;
                m.start_head[n] = 20.0;
            }
    for (int i = 0; i < m.nrow; ++i) {
        const int n = id(m, 0, i, 0);
        m.ibound[n] = -1;
        m.start_head[n] = 25.0 - i;
    }
    m.ibound[id(m, 1, 2, 3)] = 0;
    m.ibound[id(m, 2, 4, 5)] = 0;
    cut_inactive(m);
    m.source[id(m, 2, 1, 4)] = -30.0f;
    m.source[id(m, 0, 3, 2)] = 12.0f;
    return m;
}

CellModel unconfined_strip_model() {
    CellModel m = empty_model(12, 1, 1);
    connect(m, 0.8f, 0.0f, 0.0f);  // hydraulic conductivity x width / length
    m.unconfined = true;
    m.ibound[0] = m.ibound[11] = -1;
    for (int j = 0; j < 12; ++j) m.start_head[j] = 8.0;
    m.start_head[0] = 10.0;
    m.start_head[11] = 6.0;
    for (int j = 1; j < 11; ++j) m.source[j] = 0.4f;
    return m;
}

CellModel plain_grid(int ncol, int nrow, int nlay) {
    CellModel m = empty_model(ncol, nrow, nlay);
    connect(m, 3.0f, 2.0f, 1.0f);
    for (int n = 0; n < m.cells(); ++n) {
        m.storage[n] = 0.1f;
        m.start_head[n] = 5.0 + 0.1 * n;
    }
    m.source[m.cells() / 2] = 1.5f;
    return m;
}

SolverBench::SolverBench(const CellModel& m) : model(m), dir_("pelorin-cell-solvers") {
    fio::reset_for_tests();
    listing_path_ = (dir_ / "listing.txt").string();
    fio::open(6, listing_path_, fio::Form::Formatted, fio::Status::Replace);
    s.NCOL = m.ncol;
    s.NROW = m.nrow;
    s.NLAY = m.nlay;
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
    s.NSTP = 1;
}

SolverBench::~SolverBench() { fio::reset_for_tests(); }

void SolverBench::input(int unit, const std::string& text) {
    const auto path = dir_ / ("input" + std::to_string(unit) + ".txt");
    write_text(path, text);
    fio::open(unit, path.string(), fio::Form::Formatted, fio::Status::Old);
}

void SolverBench::allocate() {
    s.ws.X.assign(static_cast<std::size_t>(s.ws.X_NEXT_FREE) + 10, 0.0f);
    auto ib = s.IBOUND();
    auto h = s.HNEW();
    for (int n = 1; n <= model.cells(); ++n) {
        ib(n) = model.ibound[n - 1];
        h(n) = model.start_head[n - 1];
    }
}

void SolverBench::begin_step() {
    auto h = s.HNEW();
    auto hold = s.HOLD();
    for (int n = 1; n <= model.cells(); ++n) hold(n) = h.get(n);
}

void SolverBench::formulate() {
    auto h = s.HNEW();
    auto hold = s.HOLD();
    auto ib = s.IBOUND();
    auto cr = s.COND_ROW();
    auto cc = s.COND_COL();
    auto cv = s.COND_VERT();
    auto hd = s.HDIAG();
    auto rhs = s.RHS();
    const CellModel& m = model;
    auto thick = [&](int n) { return std::max(h.get(n), 0.01); };
    for (int n = 1; n <= m.cells(); ++n) {
        const int j = (n - 1) % m.ncol;
        const int i = ((n - 1) / m.ncol) % m.nrow;
        float row = m.cond_row[n - 1], col = m.cond_col[n - 1];
        if (m.unconfined) {
            if (j + 1 < m.ncol) row = static_cast<float>(row * 0.5 * (thick(n) + thick(n + 1)));
            if (i + 1 < m.nrow) col = static_cast<float>(col * 0.5 * (thick(n) + thick(n + m.ncol)));
        }
        cr(n) = row;
        cc(n) = col;
        cv(n) = m.cond_vert[n - 1];
        const float sdt = s.DELT > 0.0 ? static_cast<float>(m.storage[n - 1] / s.DELT) : 0.0f;
        hd(n) = -sdt;
        rhs(n) = static_cast<float>(-sdt * hold.get(n) - m.source[n - 1]);
        if (ib(n) <= 0) {
            hd(n) = 0.0f;
            rhs(n) = 0.0f;
        }
    }
}

CellSystem SolverBench::system() const {
    auto& sd = const_cast<SharedData&>(s);
    CellSystem sys;
    sys.ncol = s.NCOL;
    sys.nrow = s.NROW;
    sys.nlay = s.NLAY;
    const int n = model.cells();
    auto copy = [&](View<float> v) { return std::vector<float>(v.begin(), v.end()); };
    sys.cond_row = copy(sd.COND_ROW());
    sys.cond_col = copy(sd.COND_COL());
    sys.cond_vert = copy(sd.COND_VERT());
    sys.hdiag = copy(sd.HDIAG());
    sys.rhs = copy(sd.RHS());
    auto ib = sd.IBOUND();
    sys.ibound.assign(ib.begin(), ib.end());
    sys.head.resize(n);
    auto h = sd.HNEW();
    for (int c = 1; c <= n; ++c) sys.head[c - 1] = h.get(c);
    return sys;
}

std::vector<double> SolverBench::reference() {
    if (!model.unconfined) return solve_cell_system(system());
    // Iterate the formulation on a copy of the heads to its fixed point.
    auto h = s.HNEW();
    std::vector<double> saved = heads();
    std::vector<double> x = saved;
    for (int it = 0; it < 200; ++it) {
        for (int c = 1; c <= model.cells(); ++c) h(c) = x[c - 1];
        formulate();
        std::vector<double> next = solve_cell_system(system());
        const double d = max_difference(next, x);
        x = next;
        if (d < 1e-11) break;
    }
    for (int c = 1; c <= model.cells(); ++c) h(c) = saved[c - 1];
    formulate();
    return x;
}

std::vector<double> SolverBench::heads() {
    auto h = s.HNEW();
    std::vector<double> out(model.cells());
    for (int c = 1; c <= model.cells(); ++c) out[c - 1] = h.get(c);
    return out;
}

std::vector<std::string> SolverBench::listing() {
    fio::flush(6);
    return read_lines(listing_path_);
}

double max_difference(const std::vector<double>& a, const std::vector<double>& b) {
    double d = 0.0;
    for (std::size_t i = 0; i < a.size(); ++i) d = std::max(d, std::fabs(a[i] - b[i]));
    return d;
}

int find_line(const std::vector<std::string>& lines, const std::string& prefix, int from) {
    for (int i = std::max(from, 0); i < static_cast<int>(lines.size()); ++i)
        if (lines[i].rfind(prefix, 0) == 0) return i;
    return -1;
}

int count_lines(const std::vector<std::string>& lines, const std::string& prefix) {
    int c = 0;
    for (const auto& l : lines)
        if (l.rfind(prefix, 0) == 0) ++c;
    return c;
}

}  // namespace pelorin::test

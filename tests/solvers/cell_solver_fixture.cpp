/*
 * Puts one small cell model into the shared data for solver tests and reads equations, heads and
 * listing back for comparison. The constructor connects the listing and defines the grid, input()
 * then connects package files, and allocate() loads the model before a step begins. The unit table
 * is common to the whole process and is reset at both ends of a bench's life, so two benches must
 * not overlap.
 */
#include "solvers/cell_solver_fixture.hpp"

#include <algorithm>
#include <cmath>

#include "utilities/fortran_io.hpp"

namespace pelorin::test {

CellModel plain_grid(int ncol, int nrow, int nlay) {
    CellModel m = uniform_model("plain grid", ncol, nrow, nlay, 1.0f, 5.0);
    for (int c = 0; c < m.cells(); ++c) {
        // A conductance of 0 stays 0, so a link that uniform_model left closed is not opened here.
        if (m.cond_row[c] != 0.0f) m.cond_row[c] = 3.0f;
        if (m.cond_col[c] != 0.0f) m.cond_col[c] = 2.0f;
        m.start_head[c] = 5.0 + 0.1 * c;
    }
    m.storage.assign(m.cells(), 0.1f);
    m.source.assign(m.cells(), 0.0f);
    // Zero-based integer division: 9 cells give index 4, 4 cells give index 2.
    m.source[m.cells() / 2] = 1.5f;
    return m;
}

void make_inactive(CellModel& m, int layer, int row, int column) {
    const int c = m.index(layer, row, column);
    m.ibound[c] = 0;
    m.cond_row[c] = m.cond_col[c] = m.cond_vert[c] = 0.0f;
    // A cell's own slots hold its links to the next column, row and layer; the links from the
    // previous neighbours sit in those neighbours' slots. In column 1, c - 1 would be a cell of
    // another row, hence the guards.
    if (column > 1) m.cond_row[c - 1] = 0.0f;
    if (row > 1) m.cond_col[c - m.ncol] = 0.0f;
    if (layer > 1) m.cond_vert[c - m.ncol * m.nrow] = 0.0f;
}

SolverBench::SolverBench(const CellModel& m) : model(m), dir_("pelorin-cell-solvers") {
    fio::reset_for_tests();
    listing_path_ = (dir_ / "listing.txt").string();
    fio::open(6, listing_path_, fio::Form::Formatted, fio::Status::Replace);
    define_model_grid(s, model);
    s.NSTP = 1;
}

SolverBench::~SolverBench() { fio::reset_for_tests(); }

void SolverBench::input(int unit, const std::string& text) {
    const auto path = dir_ / ("input" + std::to_string(unit) + ".txt");
    write_text(path, text);
    fio::open(unit, path.string(), fio::Form::Formatted, fio::Status::Old);
}

void SolverBench::allocate() { load_model(s, model); }

void SolverBench::begin_step() {
    // reference() solves from the model's start heads, so they and HOLD must take the same values
    // or the two storage terms would differ.
    model.start_head = heads();
    auto hold = s.HOLD();
    for (int c = 0; c < model.cells(); ++c) hold(c + 1) = model.start_head[c];
}

void SolverBench::formulate() { formulate_model(s, model); }

CellSystem SolverBench::system() {
    CellSystem sys;
    sys.ncol = s.NCOL;
    sys.nrow = s.NROW;
    sys.nlay = s.NLAY;
    auto copy = [](View<float> v) { return std::vector<float>(v.begin(), v.end()); };
    sys.cond_row = copy(s.COND_ROW());
    sys.cond_col = copy(s.COND_COL());
    sys.cond_vert = copy(s.COND_VERT());
    sys.hdiag = copy(s.HDIAG());
    sys.rhs = copy(s.RHS());
    auto ib = s.IBOUND();
    sys.ibound.assign(ib.begin(), ib.end());
    sys.head = heads();
    return sys;
}

std::vector<double> SolverBench::reference() const { return reference_heads(model); }

std::vector<double> SolverBench::heads() { return model_heads(s); }

std::vector<std::string> SolverBench::listing() {
    // Unit 6 stays connected while the file is read, so pending output has to be flushed first.
    fio::flush(6);
    return read_lines(listing_path_);
}

double max_difference(const std::vector<double>& a, const std::vector<double>& b) {
    double d = 0.0;
    // b must be at least as long as a.
    for (std::size_t i = 0; i < a.size(); ++i) d = std::max(d, std::fabs(a[i] - b[i]));
    return d;
}

int find_line(const std::vector<std::string>& lines, const std::string& prefix, int from) {
    // A negative start counts as 0, and one past the end finds nothing.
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

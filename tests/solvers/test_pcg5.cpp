#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "basic/slots.hpp"
#include "newton/global_system.hpp"
#include "solvers/pcg5.hpp"
#include "solvers/sparse_library/mat1.hpp"
#include "support/dense_reference.hpp"
#include "support/listing_check.hpp"
#include "support/solver_models.hpp"
#include "support/test_support.hpp"
#include "utilities/fortran_io.hpp"
#include "utilities/stop.hpp"

namespace pelorin::test {
namespace pcg5_test {

constexpr int INPUT_UNIT = 19;

// Right-aligns each value in a field of 10 columns; one line.
std::string fields(const std::vector<std::string>& values) {
    std::string line;
    for (const std::string& v : values) line += std::string(10 - v.size(), ' ') + v;
    return line + "\n";
}

// The two records: MXITER, inner limit, NR_FLAG 0, BFACT 0, RESRED 0,
// IDMPBOT 0, IBONO; then HCLOSE, print index, north, fill level, IACCELS,
// natural ordering, the two workspace factors.
struct Input {
    std::string mxiter = "50", inner = "100", ibono = "0";
    std::string hclose = "1.0E-6", print = "2", north = "0", level = "1", accel = "0", natural = "0";
    std::string ifactor = "0", rfactor = "0";
    std::string text() const {
        return fields({mxiter, inner, "0", "0", "0", "0", ibono}) +
               fields({hclose, print, north, level, accel, natural, ifactor, rfactor});
    }
};

// A free-form line of a text and a 4-byte integer (I12).
std::string free_form(const std::string& text, int value) {
    char b[16];
    std::snprintf(b, sizeof b, "%12d", value);
    return " " + text + b;
}

std::string i8(int v) {
    char b[16];
    std::snprintf(b, sizeof b, "%8d", v);
    return b;
}

int count_starting(const std::vector<std::string>& lines, const std::string& start) {
    return static_cast<int>(std::count_if(lines.begin(), lines.end(),
                                          [&](const std::string& l) { return l.rfind(start, 0) == 0; }));
}

// PCG5 on a model of the cell equations, driven as the driver drives it:
// define (HPREV reserved by the basic model before), X and the model, the
// pattern of the global system and PCG5's set-up in the read pass, then
// outer iterations that load the grid rows (of the view with IBONO) and
// solve all rows. The listing goes to a file in a fresh folder.
class Harness {
public:
    Harness(CellModel m, const std::string& input) : model_(std::move(m)) {
        fio::reset_for_tests();
        mat1_reset_for_tests();
        write_text(dir_ / "solver.in", input);
        EXPECT_TRUE(fio::open(INPUT_UNIT, (dir_ / "solver.in").string(), fio::Form::Formatted, fio::Status::Old));
        EXPECT_TRUE(fio::open(6, (dir_ / "list.txt").string(), fio::Form::Formatted, fio::Status::Replace));
        s.iunit(slots::PG5) = INPUT_UNIT;
        s.KPER = s.KSTP = s.NSTP = 1;
        s.NO_FLOW_HEAD = -999.0f;
        define_model_grid(s, model_);
        s.HPREV_AT = s.ws.reserve_x_double(model_.cells());
    }
    ~Harness() { fio::reset_for_tests(); }

    void define(int iwdflg = 0) { PCG5_ALLOCATE(s, p, iwdflg); }
    void prepare() {
        define();
        load_model(s, model_);
        UTIL_NR_BUILD_STRUCTURE(s);
        PCG5_SETUP(s, p);
    }
    void solve() {
        s.NR_FIRST_ROW() = 1;
        s.NR_LAST_ROW() = s.TOTAL_NODE_COUNT;
        if (s.IBONO != 0)
            UTIL_NR_LOAD_GW_COEFFICIENTS_ACTIVE(s);
        else
            UTIL_NR_LOAD_GW_COEFFICIENTS(s);
        PCG5_SOLVE(s, p);
    }
    int iterate() {
        return run_outer_iterations(s, model_, [this](SharedData&) { solve(); });
    }
    std::vector<std::string> listing() {
        fio::flush(6);
        return trimmed_lines(dir_ / "list.txt");
    }

    SharedData s;
    Pcg5Package p;

private:
    TempDir dir_{"pcg5"};
    CellModel model_;
};

double worst_active_difference(const CellModel& m, const std::vector<double>& a, const std::vector<double>& b) {
    double worst = 0.0;
    for (std::size_t c = 0; c < a.size(); ++c)
        if (m.ibound[c] != 0) worst = std::max(worst, std::fabs(a[c] - b[c]));
    return worst;
}

TEST(Pcg5, EveryAccelerationOrderingAndFillLevelReachesTheDenseReference) {
    const struct {
        CellModel model;
        int max_iterations;
    } models[] = {{strip_model(), 3}, {heterogeneous_block_model(), 3}, {unconfined_strip_model(), 30}};
    const char* accelerations[] = {"0", "-2", "-3", "-4"};
    for (const auto& mc : models) {
        const std::vector<double> reference = reference_heads(mc.model);
        for (const char* accel : accelerations)
            for (const char* natural : {"0", "1"})
                for (const char* level : {"0", "2"})
                    for (const char* ibono : {"0", "1"}) {
                        SCOPED_TRACE(mc.model.name + " IACCELS " + accel + " natural " + natural + " level " +
                                     level + " IBONO " + ibono);
                        Input in;
                        in.accel = accel;
                        in.natural = natural;
                        in.level = level;
                        in.ibono = ibono;
                        // The default real workspace (19 per node) is short
                        // of the factors of natural ordering on the block.
                        in.rfactor = "40";
                        Harness h(mc.model, in.text());
                        h.prepare();
                        const int iterations = h.iterate();
                        EXPECT_EQ(h.s.CONVERGED_FLAG, 1);
                        EXPECT_LE(iterations, mc.max_iterations);
                        const std::vector<double> heads = model_heads(h.s);
                        EXPECT_LE(worst_active_difference(mc.model, heads, reference), 2.0 * h.s.HCLOSE);
                        for (int c = 0; c < mc.model.cells(); ++c)
                            if (mc.model.ibound[c] == 0)
                                EXPECT_EQ(heads[c], std::string(ibono) == "1" ? -999.0 : mc.model.start_head[c]);
                        const auto lines = h.listing();
                        EXPECT_EQ(count_starting(lines, " integer workspace used: "), 1);
                        EXPECT_EQ(count_starting(lines, " real workspace requirement: "), 1);
                        EXPECT_EQ(count_starting(lines, " Convergence in "), iterations);
                    }
    }
}

const std::string BANNER = "0PCG5 -- ITERATIVE SPARSE MATRIX SOLVER, VERSION 01, 06/21/02 INPUT READ FROM UNIT 19";

std::vector<std::string> echo_block(const std::string& hclose, int ibono, int print, int north, int natural,
                                    int level, int accel) {
    std::vector<std::string> lines = {
        "0",
        "",
        std::string(37, ' ') + "SOLUTION BY ITERATIVE SPARSE MATRIX SOLVER",
        std::string(37, ' ') + std::string(43, '-'),
        "0" + std::string(18, ' ') + "MAXIMUM NUMBER OF CALLS TO PCG5 ROUTINE = " + i8(50),
        " " + std::string(22, ' ') + "MAXIMUM ITERATIONS PER CALL TO PCG5 = " + i8(100),
        " " + std::string(16, ' ') + "ONLY ACTIVE NODES INCLUDED IN THE SOLVER = " + i8(ibono),
        " " + std::string(23, ' ') + "HEAD CHANGE CRITERION FOR CLOSURE =    " + hclose,
    };
    if (north >= 0) lines.push_back(" " + std::string(20, ' ') + "MAXIMUM NUMBER OF ORTHOGONALIZATIONS = " + i8(north));
    lines.push_back(" " + std::string(26, ' ') + "SOLVER SUMMARY PRINTOUT INDEX  = " + i8(print));
    lines.push_back(" " + std::string(28, ' ') + "NATURAL ORDERING (0=OFF;1=ON) = " + i8(natural));
    lines.push_back(" " + std::string(31, ' ') + "LEVEL OF ILU FACTORIZATION = " + i8(level));
    lines.push_back(" " + std::string(38, ' ') + "ACCELERATION METHOD = " + i8(accel));
    return lines;
}

TEST(Pcg5, EchoWorkspaceAndLibraryParametersOfTheDefineStep) {
    struct Case {
        const char* name;
        int run_mode, ivparol;
        Input in;
        std::vector<std::string> echo;  // from the "0" line on
        int north, msglvl;              // SOLVER_NORTH and the library's message level
        int elements;                   // reserved by PCG5 with the common slices
    };
    auto input = [](auto change) {
        Input in;
        change(in);
        return in;
    };
    // The strip: 10 nodes, the basic arrays take 120 elements before PCG5.
    // PCG5: N (ordering) + 20N (iwork) + 2 (19N + (2N + 2) north) (rwork) +
    // 2N (toler); then NR_RHS 2N, the grid records 4 MXITER and the channel
    // records 2 MXITER = 20 + 200 + 100.
    const Case cases[] = {
        {"flow only, IACCELS 0: north 0 whatever is read, ORTHOMIN", 0, 0,
         input([](Input& i) { i.north = "7"; i.print = "0"; }),
         echo_block("0.10000E-05", 0, 0, -1, 0, 1, 1), 0, 1, 10 + 200 + 380 + 20 + 320},
        {"IACCELS -3: CGSTAB, north 1 becomes 5; level 0 becomes 1", 0, 0,
         input([](Input& i) { i.accel = "-3"; i.north = "1"; i.level = "0"; i.print = "1"; }),
         echo_block("0.10000E-05", 0, 1, -1, 0, 1, 3), 5, -1, 10 + 200 + 2 * (190 + 110) + 20 + 320},
        {"transport run, IACCELS 0: north kept as read and echoed", 1, 0,
         input([](Input& i) { i.north = "3"; i.print = "3"; i.natural = "1"; }),
         echo_block("0.10000E-05", 0, 3, 3, 1, 1, 1), 3, -2, 10 + 200 + 2 * (190 + 66) + 20 + 320},
        {"HCLOSE 0, factors given, print index 7", 0, 0,
         input([](Input& i) { i.hclose = "0"; i.print = "7"; i.accel = "-4"; i.ifactor = "30"; i.rfactor = "10"; }),
         echo_block("0.10000E-07", 0, 7, -1, 0, 1, 4), 5, 1, 10 + 300 + 2 * (100 + 110) + 20 + 320},
        {"IBONO kept", 0, 0, input([](Input& i) { i.ibono = "1"; i.print = "2"; }),
         echo_block("0.10000E-05", 1, 2, -1, 0, 1, 1), 0, 0, 930},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h(strip_model(), c.in.text());
        h.s.RUN_MODE = c.run_mode;
        h.s.IVPAROL = c.ivparol;
        h.define();
        std::vector<std::string> expected = {BANNER, " MAXIMUM OF      50 CALLS OF SOLUTION ROUTINE",
                                             " MAXIMUM OF     100 INTERNAL ITERATIONS PER CALL TO SOLUTION ROUTINE"};
        expected.insert(expected.end(), c.echo.begin(), c.echo.end());
        expected.push_back(" " + std::string(42, ' ') + "INDEX FOR BOTTOM DAMPING (IDMPBOT) =         0");
        char line[80];
        std::snprintf(line, sizeof line, " %10d ELEMENTS IN X ARRAY ARE USED BY PCG", c.elements);
        expected.push_back(line);
        std::snprintf(line, sizeof line, " %10d ELEMENTS OF X ARRAY USED", 120 + c.elements);
        expected.push_back(line);
        EXPECT_EQ(h.listing(), expected);
        EXPECT_EQ(h.s.SOLVER_NORTH, c.north);
        EXPECT_EQ(h.s.ws.X_NEXT_FREE, 121 + c.elements);

        load_model(h.s, strip_model());
        UTIL_NR_BUILD_STRUCTURE(h.s);
        PCG5_SETUP(h.s, h.p);
        EXPECT_EQ(MAT1_STATE.north, c.north);
        EXPECT_EQ(MAT1_STATE.iaccel, h.p.IACCELS);
        EXPECT_EQ(MAT1_STATE.msglvl, c.msglvl);
        EXPECT_EQ(MAT1_STATE.idtail, 6);
        EXPECT_EQ(MAT1_STATE.iscale, 1);
        EXPECT_EQ(MAT1_STATE.imodf, 0);
        EXPECT_EQ(MAT1_STATE.natord, h.p.NATURAL_ORDERING);
    }
}

TEST(Pcg5, WorkspaceOfAHundredNodesAndTheChangeBoundsOfHcloseZero) {
    Input in;
    in.accel = "-3";
    in.north = "5";
    in.hclose = "0";
    Harness h(uniform_model("row of 100", 100, 1, 1, 1.0f, 0.0), in.text());
    h.define();
    EXPECT_EQ(h.p.PCG5_LIWORK, 2000);
    EXPECT_EQ(h.p.PCG5_LRWORK, 19 * 100 + 202 * 5);
    // The four slices, in this order from the ordering vector on.
    EXPECT_EQ(h.p.PCG5_IWORK_AT - h.p.PCG5_LORDER_AT, 100);
    EXPECT_EQ(h.p.PCG5_RWORK_AT - h.p.PCG5_IWORK_AT, 2000);
    EXPECT_EQ(h.p.PCG5_TOL_AT - h.p.PCG5_RWORK_AT, 5820);
    EXPECT_EQ(h.p.PCG5_TOL_AT + 200 - h.p.PCG5_LORDER_AT, 8120);
}

TEST(Pcg5, ChangeBoundsOfEverySolve) {
    Input in;
    in.hclose = "0";
    Harness h(strip_model(), in.text());
    h.prepare();
    h.s.KITER = 1;
    formulate_model(h.s, strip_model());
    h.solve();
    // 0.01 x 1e-8 formed in single precision.
    EXPECT_EQ(h.p.PCG5_TOL(h.s).get(1), static_cast<double>(0.01f * 1.0e-8f));
    EXPECT_EQ(h.p.PCG5_TOL(h.s).get(10), static_cast<double>(0.01f * 1.0e-8f));
}

// ---------------------------------------------------------------- a system of grid and surface rows

// Three grid cells in a row and two channel nodes (node 4 linked to cell 2,
// node 5 to cell 3, and to each other): a small non-symmetric, diagonally
// dominant system, given as a dense matrix, whose compressed rows hold the
// diagonal first, then the other columns in ascending order. With
// `without_cell_1` the first cell is inactive: its row is empty and no row
// holds its column, as the pattern builder leaves it with IBONO.
constexpr int CELLS = 3, NODES = 5;
const double MATRIX[NODES][NODES] = {
    {4.0, -1.0, 0.0, 0.0, 0.0},
    {-1.5, 5.0, -1.0, -0.5, 0.0},
    {0.0, -1.0, 4.5, 0.0, -1.2},
    {0.0, -0.8, 0.0, 3.0, -1.0},
    {0.0, 0.0, -0.7, -1.0, 3.5},
};
const double RIGHT_SIDE[NODES] = {2.0, 1.0, 3.0, -1.0, 0.5};
const double START[NODES] = {1.0, 2.0, 3.0, 4.0, 5.0};

class SurfaceRows {
public:
    explicit SurfaceRows(bool without_cell_1, const std::string& accel = "0") : skip_(without_cell_1) {
        fio::reset_for_tests();
        mat1_reset_for_tests();
        Input in;
        in.ibono = without_cell_1 ? "1" : "0";
        in.accel = accel;
        in.hclose = "1.0E-9";
        write_text(dir_ / "solver.in", in.text());
        EXPECT_TRUE(fio::open(INPUT_UNIT, (dir_ / "solver.in").string(), fio::Form::Formatted, fio::Status::Old));
        EXPECT_TRUE(fio::open(6, (dir_ / "list.txt").string(), fio::Form::Formatted, fio::Status::Replace));
        s.iunit(slots::PG5) = INPUT_UNIT;
        s.KPER = s.KSTP = s.NSTP = s.KITER = 1;
        s.NO_FLOW_HEAD = -999.0f;
        s.NCOL = CELLS;
        s.NROW = s.NLAY = 1;
        s.SUBSURFACE_NODE_COUNT = CELLS;
        s.MXCHN = s.MXCHN_DIM = NODES - CELLS;
        s.TOTAL_NODE_COUNT = NODES;
        s.HNEW_AT = s.ws.reserve_x_double(NODES);
        s.IBOUND_AT = s.ws.reserve_x(NODES);
        s.HPREV_AT = s.ws.reserve_x_double(NODES);
        PCG5_ALLOCATE(s, p, 0);
        s.ws.X.assign(static_cast<std::size_t>(s.ws.X_NEXT_FREE) + 10, 0.0f);
        build_pattern();
        PCG5_SETUP(s, p);
        load();
    }
    ~SurfaceRows() { fio::reset_for_tests(); }

    bool present(int k) const { return !(skip_ && k == 1); }

    // The matrix and right-hand side into NR_A and NR_RHS, the start heads
    // into HNEW (7 at the inactive cell).
    void load() {
        for (int k = 1; k <= NODES; ++k) {
            s.IBOUND()(k) = present(k) ? 1 : 0;
            s.HNEW()(k) = present(k) ? START[k - 1] : 7.0;
            s.NR_RHS()(k) = RIGHT_SIDE[k - 1];
            for (int q = s.NR_IA[k - 1]; q < s.NR_IA[k]; ++q)
                s.NR_A[q - 1] = MATRIX[k - 1][s.NR_JA[q - 1] - 1];
        }
    }
    void solve(int first, int last) {
        s.NR_FIRST_ROW() = first;
        s.NR_LAST_ROW() = last;
        PCG5_SOLVE(s, p);
    }
    std::vector<double> heads() {
        std::vector<double> h(NODES);
        for (int k = 1; k <= NODES; ++k) h[k - 1] = s.HNEW()(k);
        return h;
    }
    std::vector<int> ordering() {
        View<std::int32_t> v = s.ws.x_int(p.PCG5_LORDER_AT, NODES);
        return std::vector<int>(v.begin(), v.begin() + p.equations);
    }
    std::vector<std::string> listing() {
        fio::flush(6);
        return trimmed_lines(dir_ / "list.txt");
    }

    SharedData s;
    Pcg5Package p;

private:
    void build_pattern() {
        s.NR_IA.assign(NODES + 1, 0);
        s.NR_JA.clear();
        s.NR_ACTIVE_MAP.assign(NODES + 1, 0);
        s.IA2.clear();
        s.IUA2.clear();
        int rows = 0;
        for (int k = 1; k <= NODES; ++k) {
            s.NR_IA[k - 1] = static_cast<int>(s.NR_JA.size()) + 1;
            if (!present(k)) continue;
            s.NR_ACTIVE_MAP[k - 1] = ++rows;
            s.IA2.push_back(s.NR_IA[k - 1]);
            s.IUA2.push_back(k);
            s.NR_JA.push_back(k);
            for (int j = 1; j <= NODES; ++j)
                if (j != k && present(j) && MATRIX[k - 1][j - 1] != 0.0) s.NR_JA.push_back(j);
        }
        s.NR_IA[NODES] = static_cast<int>(s.NR_JA.size()) + 1;
        s.IA2.push_back(s.NR_IA[NODES]);
        s.IUA2.push_back(NODES + 1);
        s.NR_ACTIVE_MAP[NODES] = rows + 1;
        s.NR_ACTIVE_ROW_TOTAL = rows;
        s.NR_NNZ = static_cast<int>(s.NR_JA.size());
        s.NR_A.assign(s.NR_JA.size(), 0.0);
        s.NR_LU.assign(s.NR_JA.size(), 0.0);
    }

    TempDir dir_{"pcg5-rows"};
    bool skip_;
};

// The dense solution of the rows first..last among the present nodes, the
// other present nodes at their start heads moved to the right-hand side.
std::vector<double> block_solution(const SurfaceRows& f, int first, int last) {
    std::vector<int> rows;
    for (int k = first; k <= last; ++k)
        if (f.present(k)) rows.push_back(k);
    const std::size_t n = rows.size();
    std::vector<double> a(n * n), b(n);
    for (std::size_t r = 0; r < n; ++r) {
        const int k = rows[r];
        b[r] = RIGHT_SIDE[k - 1];
        for (int j = 1; j <= NODES; ++j) {
            if (!f.present(j)) continue;
            const auto at = std::find(rows.begin(), rows.end(), j);
            if (at == rows.end())
                b[r] -= MATRIX[k - 1][j - 1] * START[j - 1];
            else
                a[r * n + static_cast<std::size_t>(at - rows.begin())] = MATRIX[k - 1][j - 1];
        }
    }
    const std::vector<double> x = dense_solve(a, b);
    std::vector<double> h(START, START + NODES);
    for (std::size_t r = 0; r < n; ++r) h[rows[r] - 1] = x[r];
    if (!f.present(1)) h[0] = -999.0;
    return h;
}

TEST(Pcg5, SolvesAnyRowRangeWithTheOtherRowsHeld) {
    const struct {
        const char* name;
        int first, last;
    } ranges[] = {{"all rows", 1, NODES}, {"grid rows (decoupled flow iteration)", 1, CELLS},
                  {"surface rows (decoupled surface iteration)", CELLS + 1, NODES}};
    for (bool view : {false, true})
        for (const char* accel : {"0", "-2", "-3", "-4"})
            for (const auto& r : ranges) {
                SCOPED_TRACE(std::string(r.name) + (view ? ", IBONO with cell 1 inactive" : "") + ", IACCELS " +
                             accel);
                SurfaceRows f(view, accel);
                const std::vector<int> ja_before = f.s.NR_JA;
                const std::vector<double> rhs_before = {f.s.NR_RHS()(1), f.s.NR_RHS()(2), f.s.NR_RHS()(3),
                                                        f.s.NR_RHS()(4), f.s.NR_RHS()(5)};
                f.solve(r.first, r.last);
                const std::vector<double> expected = block_solution(f, r.first, r.last);
                const std::vector<double> h = f.heads();
                for (int k = 1; k <= NODES; ++k) {
                    const bool solved = k >= r.first && k <= r.last && f.present(k);
                    if (solved)
                        EXPECT_NEAR(h[k - 1], expected[k - 1], 1e-8) << "node " << k;
                    else
                        EXPECT_EQ(h[k - 1], expected[k - 1]) << "node " << k;  // held exactly, or no-flow
                }
                EXPECT_EQ(f.s.NR_JA, ja_before);
                for (int k = 1; k <= NODES; ++k) EXPECT_EQ(f.s.NR_RHS()(k), rhs_before[k - 1]);
                // The same analysis serves the next call over another range.
                f.load();
                f.solve(1, NODES);
                const std::vector<double> all = block_solution(f, 1, NODES), h2 = f.heads();
                for (int k = 1; k <= NODES; ++k) EXPECT_NEAR(h2[k - 1], all[k - 1], 1e-8) << "node " << k;
            }
}

TEST(Pcg5, OrderingVectorGridEquationsBackwardsThenTheOthers) {
    {
        SurfaceRows f(false);
        EXPECT_EQ(f.ordering(), (std::vector<int>{3, 2, 1, 4, 5}));
    }
    {
        // With IBONO the view holds cells 2 and 3 as its rows 1 and 2.
        SurfaceRows f(true);
        EXPECT_EQ(f.p.equations, 4);
        EXPECT_EQ(f.ordering(), (std::vector<int>{2, 1, 3, 4}));
    }
}

TEST(Pcg5, ActiveNodesOnlyMatchTheFullSystemAndHoldTheNoFlowHead) {
    const CellModel m = heterogeneous_block_model();
    Input full, active;
    active.ibono = "1";
    std::vector<double> full_heads;
    {
        Harness a(m, full.text());
        a.prepare();
        a.iterate();
        ASSERT_EQ(a.s.CONVERGED_FLAG, 1);
        full_heads = model_heads(a.s);
    }
    Harness b(m, active.text());
    b.prepare();
    const std::vector<std::int32_t> ja_built = b.s.NR_JA;
    const int inactive = m.index(2, 3, 4) + 1;
    run_outer_iterations(b.s, m, [&](SharedData& s) {
        s.HNEW()(inactive) = 123.0;  // whatever the node held, the solve gives it the no-flow head
        b.solve();
        EXPECT_EQ(s.HNEW()(inactive), -999.0);
        EXPECT_EQ(s.NR_JA, ja_built);
    });
    EXPECT_EQ(b.s.CONVERGED_FLAG, 1);
    EXPECT_EQ(b.p.equations, m.cells() - 1);
    EXPECT_LE(worst_active_difference(m, full_heads, model_heads(b.s)), 2.0 * b.s.HCLOSE);

    // Every IVPAROL that reads array flags (all but 0 and 2) may read a new
    // overland activity in any period: IBONO is turned off, naming the value.
    for (const int ivparol : {1, 3, -1, 2}) {
        SCOPED_TRACE(ivparol);
        Harness c(m, active.text());
        c.s.IVPAROL = ivparol;
        c.define();
        const auto lines = c.listing();
        const bool off = ivparol != 2;
        if (off)
            EXPECT_GE(find_block(lines, {" IBONO SET TO 0 SINCE IVPAROL IS SET TO " + std::to_string(ivparol),
                                         " MAXIMUM OF      50 CALLS OF SOLUTION ROUTINE"}),
                      0)
                << joined(lines);
        EXPECT_GE(find_block(lines, {" " + std::string(16, ' ') + "ONLY ACTIVE NODES INCLUDED IN THE SOLVER = " +
                                     i8(off ? 0 : 1)}),
                  0);
        EXPECT_EQ(c.s.IBONO, off ? 0 : 1);
    }
}

TEST(Pcg5, ExactStartEndsCleanlyWithEveryAcceleration) {
    // A uniform head without stresses, and a rerun from a converged solution:
    // the residual is zero from the start.
    for (const char* accel : {"0", "-2", "-3", "-4"}) {
        SCOPED_TRACE(std::string("IACCELS ") + accel);
        const CellModel flat = uniform_model("flat", 5, 4, 2, 1.0f, 3.5);
        Input in;
        in.accel = accel;
        Harness h(flat, in.text());
        h.prepare();
        EXPECT_EQ(h.iterate(), 1);
        EXPECT_EQ(h.s.CONVERGED_FLAG, 1);
        // Up to the rounding of the rescaled rows and the red unknowns.
        for (double v : model_heads(h.s)) EXPECT_NEAR(v, 3.5, 1e-9);

        Harness again(strip_model(), in.text());
        again.prepare();
        again.iterate();
        const std::vector<double> solved = model_heads(again.s);
        again.s.KITER = 1;
        formulate_model(again.s, strip_model());
        again.solve();
        EXPECT_EQ(again.s.CONVERGED_FLAG, 1);
        const std::vector<double> rerun = model_heads(again.s);
        for (std::size_t c = 0; c < rerun.size(); ++c) {
            EXPECT_TRUE(std::isfinite(rerun[c]));
            EXPECT_NEAR(rerun[c], solved[c], 2.0 * again.s.HCLOSE);
        }
    }
}

// The incomplete factors are computed once for the outer iterations of a
// linear step (the same matrix every time) and anew when a cell is held:
// the block to a closure of 1e-8 with CGSTAB, then one active cell made
// inactive (held at its head) and the step solved again. Both reach the
// dense reference of their own equations.
TEST(Pcg5, FactorsKeptWhileTheMatrixStaysAndComputedAnewWhenACellIsHeld) {
    const CellModel m = heterogeneous_block_model();
    Input in;
    in.accel = "-3";
    in.hclose = "1.0E-8";
    Harness h(m, in.text());
    h.prepare();
    h.iterate();
    ASSERT_EQ(h.s.CONVERGED_FLAG, 1);
    EXPECT_GE(h.p.counts.solves, 2);
    EXPECT_EQ(h.p.counts.setups, 1);
    EXPECT_EQ(MAT1_STATE.nfact, 1);
    EXPECT_LE(worst_active_difference(m, model_heads(h.s), reference_heads(m)), 2.0e-8);

    const int held = m.index(2, 2, 2);
    ASSERT_GT(m.ibound[held], 0);
    CellModel with_held = m;
    with_held.ibound[held] = -1;
    with_held.start_head[held] = model_heads(h.s)[held];
    h.s.IBOUND()(static_cast<std::size_t>(held) + 1) = 0;
    const int solves = h.p.counts.solves;
    h.iterate();
    ASSERT_EQ(h.s.CONVERGED_FLAG, 1);
    EXPECT_EQ(h.p.counts.setups, 2);
    EXPECT_GE(h.p.counts.solves - solves, 1);
    EXPECT_LE(worst_active_difference(with_held, model_heads(h.s), reference_heads(with_held)), 2.0e-8);
}

TEST(Pcg5, AnInnerSolveShortOfItsLimitIsReportedAndTheRunGoesOn) {
    // One inner iteration per call cannot reach the relative residual of
    // 1e-4 on the block: every call reports it and the outer iterations
    // carry on to the solution, closing in one whose inner solve met its
    // tolerance.
    const CellModel m = heterogeneous_block_model();
    const std::vector<double> reference = reference_heads(m);
    for (const char* accel : {"0", "-3"}) {
        SCOPED_TRACE(std::string("IACCELS ") + accel);
        Input in;
        in.inner = "1";
        in.accel = accel;
        Harness h(m, in.text());
        h.prepare();
        int iterations = 0;
        StopOutcome outcome = run_until_stop([&] { iterations = h.iterate(); });
        EXPECT_FALSE(outcome.stopped);
        const auto lines = h.listing();
        const int not_converged = count_starting(lines, " MAT1S did not converge");
        EXPECT_GE(not_converged, 2) << joined(lines);
        EXPECT_EQ(not_converged + count_starting(lines, " Convergence in "), iterations) << joined(lines);
        EXPECT_EQ(count_starting(lines, " MAT1S error code ="), 0);
        EXPECT_EQ(h.s.CONVERGED_FLAG, 1);
        EXPECT_LE(worst_active_difference(m, model_heads(h.s), reference), 2.0 * h.s.HCLOSE);
    }
}

// A head change within HCLOSE closes the iteration only when the inner
// solve met its tolerance: one inner iteration from the start heads of the
// block passes an HCLOSE of 100 but not the inner tolerance. A solve that
// starts at the solution meets it at once: no residual over its diagonal
// above 0.01 HCLOSE (the strip from heads 1e-10 off its line, one inner
// iteration).
TEST(Pcg5, HeadChangeClosesOnlyWithTheSolveClosed) {
    const struct {
        const char* name;
        bool strip_near_solution;
        const char* inner;
        const char* hclose;
        int solve_closed, flag;
        int not_converged;   // "MAT1S did not converge" lines
    } cases[] = {
        {"inner solve within its tolerance", false, "100", "100.0", 1, 1, 0},
        {"inner solve stopped at its limit", false, "1", "100.0", 0, 0, 1},
        {"start at the solution, inner limit 1", true, "1", "1.0E-6", 1, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CellModel m = c.strip_near_solution ? strip_model() : heterogeneous_block_model();
        if (c.strip_near_solution)
            for (int j = 1; j <= 8; ++j) m.start_head[j] = 10.0 - j + (j % 2 == 0 ? 1.0e-10 : -1.0e-10);
        Input in;
        in.inner = c.inner;
        in.hclose = c.hclose;
        Harness h(m, in.text());
        h.prepare();
        h.s.KITER = 1;
        formulate_model(h.s, m);
        h.solve();
        EXPECT_LE(std::fabs(h.s.LAST_MAX_HEAD_CHANGE()), std::stof(c.hclose));
        EXPECT_EQ(h.s.LINEAR_SOLVE_CLOSED, c.solve_closed);
        EXPECT_EQ(h.s.CONVERGED_FLAG, c.flag);
        EXPECT_EQ(count_starting(h.listing(), " MAT1S did not converge"), c.not_converged);
    }
}

TEST(Pcg5, InputAndWorkspaceErrorsStopWithTheirMessages) {
    struct Case {
        const char* name;
        Input in;
        int run_mode = 0, iwdflg = 0;
        bool setup = false, solve = false;   // the phase that stops
        std::vector<std::string> last;       // the last listing lines
    };
    auto input = [](auto change) {
        Input in;
        change(in);
        return in;
    };
    const Case cases[] = {
        {"IACCELS 2", input([](Input& i) { i.accel = "2"; }), 0, 0, false, false,
         {" File solver.in, line 2: IACCELS > 1 NOT ALLOWED IN PCG5"}},
        {"no outer iterations", input([](Input& i) { i.mxiter = "0"; }), 0, 0, false, false,
         {" File solver.in, line 1: PCG5 ERROR: MAXIMUM CALLS OF SOLUTION ROUTINE (MXITER) IS       0; AT LEAST  1 REQUIRED.  STOPPING!"}},
        {"no inner iterations", input([](Input& i) { i.inner = "-1"; }), 0, 0, false, false,
         {" File solver.in, line 1: PCG5 ERROR: MAXIMUM ITERATIONS PER CALL TO PCG5 IS      -1; AT LEAST  1 REQUIRED.  STOPPING!"}},
        {"negative number of vectors kept with IACCELS 0 in a transport run", input([](Input& i) { i.north = "-2"; }), 1,
         0, false, false,
         {" File solver.in, line 2: PCG5 ERROR: MAXIMUM NUMBER OF ORTHOGONALIZATIONS IS      -2; AT LEAST  0 REQUIRED.  STOPPING!"}},
        {"IBONO with wetting of dry cells", input([](Input& i) { i.ibono = "1"; }), 0, 1, false, false,
         {" IBONO IS SET BUT WETTING OF DRY CELLS IS ON (IWDFLG NOT 0): THE ACTIVE NODES OF THE SOLVER ARE FIXED AT "
          "THE START.  STOPPING!"}},
        // liwork = N is below the 3N of the ordering.
        {"integer workspace factor 1", input([](Input& i) { i.ifactor = "1"; }), 0, 0, true, false,
         {free_form("integer workspace used: ", 0), free_form("MAT1A error code =", 4)}},
        {"acceleration -5 refused by the analysis", input([](Input& i) { i.accel = "-5"; }), 0, 0, true, false,
         {free_form("MAT1A error code =", 8)}},
        // Flow only with IACCELS 0: north 0, so lrwork = N, below the
        // N + fill + 2 nblack of the factorisation.
        {"real workspace factor 1", input([](Input& i) { i.rfactor = "1"; }), 0, 0, false, true,
         {free_form("MAT1F error code =", 5)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h(strip_model(), c.in.text());
        h.s.RUN_MODE = c.run_mode;
        StopOutcome outcome;
        if (!c.setup && !c.solve) {
            outcome = run_until_stop([&] { h.define(c.iwdflg); });
        } else {
            h.define();
            load_model(h.s, strip_model());
            UTIL_NR_BUILD_STRUCTURE(h.s);
            if (c.setup) {
                outcome = run_until_stop([&] { PCG5_SETUP(h.s, h.p); });
            } else {
                PCG5_SETUP(h.s, h.p);
                h.s.KITER = 1;
                formulate_model(h.s, strip_model());
                outcome = run_until_stop([&] { h.solve(); });
            }
        }
        EXPECT_TRUE(outcome.stopped);
        EXPECT_EQ(outcome.status, EXIT_INPUT_ERROR);
        std::vector<std::string> lines = h.listing();
        for (std::string& line : lines) line = without_folder(line);
        ASSERT_GE(lines.size(), c.last.size());
        EXPECT_EQ(std::vector<std::string>(lines.end() - static_cast<long>(c.last.size()), lines.end()), c.last)
            << joined(lines);
    }
}

}  // namespace pcg5_test
}  // namespace pelorin::test

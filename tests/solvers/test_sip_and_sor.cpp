/*
 * Runs the SIP and SOR solver packages on small cell models and checks their listings, heads,
 * budgets, iteration counts and stops. Harness holds one run: its constructor connects the input
 * and listing units and sets the grid, prepare() takes the package through its two input records,
 * and iterate() or a single solve() works on the equations. The fio units are shared by the whole
 * process and reset at both ends of a Harness, so only one may be alive at a time. Expected values
 * come from hand calculation, analytic heads or a reference solution.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "solvers/sip1.hpp"
#include "solvers/sor1.hpp"
#include "support/solver_models.hpp"
#include "support/test_support.hpp"
#include "utilities/fortran_io.hpp"
#include "utilities/stop.hpp"

namespace pelorin::test {
namespace sip_and_sor_test {

// The number also stands in both banners and has to change together with them.
constexpr int INPUT_UNIT = 19;

// Selects which of the two package objects in a Harness is driven; the other one stays untouched.
enum class Kind { SIP, SOR };

// Right-aligns each value in a field of 10 columns.
std::string fields(const std::vector<std::string>& values) {
    // A value may have at most 10 characters: the subtraction is unsigned, so a longer one would
    // ask for a huge run of blanks and throw. No line end is added, so callers append one after
    // each record.
    std::string line;
    for (const std::string& v : values) line += std::string(10 - v.size(), ' ') + v;
    return line;
}

// Right-aligns a count in 8 columns, the width of the counts in the listing's iteration line. The
// buffer holds any 32-bit integer with its sign.
std::string i8(int v) {
    char b[16];
    std::snprintf(b, sizeof b, "%8d", v);
    return b;
}

// One solver package on a model, driven as the driver drives it: define
// (first record), workspace allocation and model load, read (second record),
// then outer iterations. The listing goes to a file in a fresh folder.
class Harness {
public:
    // With open_input false the input is left for the package to open as
    // <base name>.SIP or .SOR.
    Harness(CellModel m, Kind kind, const std::string& input, int free_format = 0,
            bool open_input = true)
        : model_(std::move(m)), kind_(kind) {
        // Clears the units of an earlier run before 19 and 6 are opened here.
        fio::reset_for_tests();
        if (open_input) {
            write_text(dir_ / "solver.in", input);
            // Failures are recorded with EXPECT because the ASSERT macros return from the
            // function, which a constructor does not allow.
            EXPECT_TRUE(fio::open(INPUT_UNIT, (dir_ / "solver.in").string(), fio::Form::Formatted,
                                  fio::Status::Old));
        } else {
            write_text(dir_ / (kind == Kind::SIP ? "run.SIP" : "run.SOR"), input);
            // The base name carries the folder but no extension; the package adds .SIP or .SOR
            // itself. The length is stored separately and must agree with the text.
            s.BASE_NAME = (dir_ / "run").string();
            s.BASE_NAME_LENGTH = static_cast<int>(s.BASE_NAME.size());
        }
        EXPECT_TRUE(fio::open(6, (dir_ / "list.txt").string(), fio::Form::Formatted,
                              fio::Status::Replace));
        // The two packages look up their input unit in different slots, 9 for SIP and 11 for SOR.
        // Unit 19 is entered even when nothing has been opened on it.
        s.iunit(kind == Kind::SIP ? 9 : 11) = INPUT_UNIT;
        s.FREE_FORMAT_FLAG = free_format;
        s.KPER = s.KSTP = s.NSTP = 1;
        // The grid has to be known before define(), because the workspace the packages count
        // depends on the number of cells: 4 x 10 elements of SIP's share for the 10-cell strip.
        define_model_grid(s, model_);
    }
    // The body runs before the members are destroyed, so the units are reset while dir_ still
    // exists.
    ~Harness() { fio::reset_for_tests(); }

    // Reads the first record; errors in the iteration limit or the parameter count already stop
    // the run here.
    void define() { kind_ == Kind::SIP ? SIP1_ALLOCATE(s, sip) : SOR1_ALLOCATE(s, sor); }
    void load() { load_model(s, model_); }
    // Reads the second record from where define() left the unit, so it cannot come first.
    void read() { kind_ == Kind::SIP ? SIP1_READ_STATIC(s, sip) : SOR1_READ_STATIC(s, sor); }
    // The order is fixed: the first record and workspace, then the model's arrays, then the second
    // record. A test may expect a RunStop from any part of it.
    void prepare() {
        define();
        load();
        read();
    }
    void solve() { kind_ == Kind::SIP ? SIP1_SOLVE(s, sip) : SOR1_SOLVE(s, sor); }
    // Returns the number of outer iterations made, which equals MXITER if the closure is not met.
    // The callback ignores its argument because solve() works on the same s that is passed in.
    int iterate() {
        return run_outer_iterations(s, model_, [this](SharedData&) { solve(); });
    }
    // Flushes unit 6 first, since lines still in the buffer would be absent from the file.
    // Trailing blanks are removed, so expected lines that end in blanks must go through trimmed()
    // before a comparison.
    std::vector<std::string> listing() {
        fio::flush(6);
        auto lines = read_lines(dir_ / "list.txt");
        for (auto& l : lines) l = rtrim(l);
        return lines;
    }
    const CellModel& model() const { return model_; }

    SharedData s;
    Sip1Package sip;
    Sor1Package sor;

private:
    TempDir dir_{"solvers"};
    CellModel model_;
    Kind kind_;
};

// The lines of `listing` from the first that equals `first`, `count` of them.
std::vector<std::string> lines_from(const std::vector<std::string>& listing, const std::string& first,
                                    std::size_t count) {
    // A missing first line gives an empty result, which then fails the caller's comparison, and
    // the count is cut at the end of the listing, so nothing is read past it.
    auto at = std::find(listing.begin(), listing.end(), first);
    if (at == listing.end()) return {};
    const std::size_t n = std::min<std::size_t>(count, listing.end() - at);
    return {at, at + n};
}

// Brings expected lines to the form listing() returns; a line of one blank becomes empty.
std::vector<std::string> trimmed(std::vector<std::string> lines) {
    for (auto& l : lines) l = rtrim(l);
    return lines;
}

// The leading character belongs to the text and differs between the two: a blank for SIP, a 0 for
// SOR. Each banner is expected twice in a full listing.
const std::string SIP_BANNER =
    " SIP1 -- STRONGLY IMPLICIT PROCEDURE SOLUTION , PACKAGE VERSION 1, 9/1/87 INPUT READ FROM UNIT 19";
const std::string SOR_BANNER =
    "0SOR1 -- SLICE-SUCCESSIVE OVERRELAXATION PACKAGE, VERSION 1, 9/1/87 INPUT READ FROM UNIT 19";

// The iteration parameters are 1 - seed^((i-1)/4) with seed 0.01: the second is 1 - 0.01^0.25 =
// 0.6837722, the third 1 - 0.1 = 0.9, the last 1 - 0.01 = 0.99.
TEST(Sip, StripListingAndAnalyticHeads) {
    // Record 1 holds the iteration limit and the number of parameters. Record 2 holds the
    // acceleration, the closure, the switch for seeds from the model (0 here, so the given seed
    // counts), the seed and the print interval.
    const std::string input = fields({"50", "5"}) + "\n" +
                              fields({"1.0", "1.0E-5", "0", "0.01", "1"}) + "\n";
    Harness h(strip_model(), Kind::SIP, input);
    h.prepare();
    // The count goes into the expected step line below instead of being fixed there, so the
    // listing check does not depend on how fast the solver closes.
    const int iterations = h.iterate();
    ASSERT_EQ(h.s.CONVERGED_FLAG, 1);
    auto heads = model_heads(h.s);
    for (int col = 1; col <= 10; ++col) EXPECT_NEAR(heads[col - 1], 11.0 - col, 1e-4) << col;

    // X: HNEW and HOLD 20 elements each, IBOUND and five cell arrays 10 each,
    // then 4 x 10 + 4 x 50 + 5 of SIP.
    const std::vector<std::string> expected = trimmed({
        " ",
        SIP_BANNER,
        " MAXIMUM OF      50 ITERATIONS ALLOWED FOR CLOSURE",
        "     5 ITERATION PARAMETERS",
        "      245 ELEMENTS IN X ARRAY ARE USED BY SIP",
        "        345 ELEMENTS OF X ARRAY USED",
        " ",
        SIP_BANNER,
        " ",
        " ",
        "",
        "",
        std::string(57, ' ') + "SOLUTION BY THE STRONGLY IMPLICIT PROCEDURE",
        std::string(57, ' ') + std::string(43, '-'),
        " ",
        std::string(48, ' ') + "MAXIMUM ITERATIONS ALLOWED FOR CLOSURE =       50",
        std::string(64, ' ') + "ACCELERATION PARAMETER =     1.0000",
        std::string(53, ' ') + "HEAD CHANGE CRITERION FOR CLOSURE =    0.10000E-04",
        std::string(53, ' ') + "SIP HEAD CHANGE PRINTOUT INTERVAL =        1",
        " ",
        " ",
        "    5 ITERATION PARAMETERS CALCULATED FROM SPECIFIED WSEED = 0.01000000 :",
        "",
        std::string(10, ' ') +
            "  0.0000000E+00  0.6837722E+00  0.9000000E+00  0.9683772E+00  0.9900000E+00",
        "0",
        " " + i8(iterations) + " ITERATIONS FOR TIME STEP " + i8(1) + " IN STRESS PERIOD" + i8(1),
    });
    auto lines = h.listing();
    // Stops the test before the loop could index past the end of a short listing.
    ASSERT_GE(lines.size(), expected.size() + 2);
    for (std::size_t k = 0; k < expected.size(); ++k) EXPECT_EQ(lines[k], expected[k]) << "line " << k + 1;
    // The head-change table of the shared printer follows the step line.
    EXPECT_NE(std::find(lines.begin() + expected.size(), lines.end(),
                        " MAXIMUM HEAD CHANGE FOR EACH ITERATION:"),
              lines.end());
}

TEST(Sip, SeedsFromTheModelAreComputedOncePerRun) {
    // A square layer, uniform in both directions, gives every cell the same seed, so average and
    // minimum agree. Row 1 is fixed at 1.0 and the other cells start at 0.
    CellModel m = uniform_model("10 x 10", 10, 10, 1, 1.0f, 0.0);
    for (int row = 1; row <= 10; ++row) {
        m.ibound[m.index(1, row, 1)] = -1;
        m.start_head[m.index(1, row, 1)] = 1.0;
    }
    // The third field of record 2 is 1, which asks for seeds from the model; the seed 0.0 after it
    // is then not used.
    const std::string input = fields({"20", "5"}) + "\n" +
                              fields({"1.0", "1.0E-4", "1", "0.0", "5"}) + "\n";
    Harness h(m, Kind::SIP, input);
    h.prepare();
    h.iterate();
    // A second time step on the same package: if the seeds were computed again, the average would
    // be listed twice and the count below would be 2.
    h.s.KSTP = 2;
    h.iterate();
    auto lines = h.listing();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "0AVERAGE SEED = 0.02467401"), 1);
    // Hand: seed (9.869604 / 200) / (1 + 1/1) at every cell; parameters
    // 1 - seed^((i-1)/4) in 4-byte arithmetic.
    const std::vector<std::string> expected = {
        "0AVERAGE SEED = 0.02467401",
        " MINIMUM SEED = 0.02467401",
        "0",
        "    5 ITERATION PARAMETERS CALCULATED FROM AVERAGE SEED:",
        "",
        std::string(10, ' ') +
            "  0.0000000E+00  0.6036673E+00  0.8429204E+00  0.9377442E+00  0.9753260E+00",
    };
    EXPECT_EQ(lines_from(lines, expected[0], expected.size()), expected);
    auto echo = std::find(lines.begin(), lines.end(),
                          std::string(53, ' ') +
                              "CALCULATE ITERATION PARAMETERS FROM MODEL CALCULATED WSEED");
    EXPECT_NE(echo, lines.end());
}

// A solver with its complete input, so that one model can be run through all of them in turn.
struct SolverSetup {
    const char* name;
    Kind kind;
    std::string input;
};

// The order matters: the position of an entry selects its limit in max_iterations below, so an
// added solver needs a further limit for each model. The closure is 1.0E-5 throughout.
std::vector<SolverSetup> convergence_solvers() {
    return {
        {"SIP 5 parameters", Kind::SIP,
         fields({"200", "5"}) + "\n" + fields({"1.0", "1.0E-5", "0", "0.01", "1"}) + "\n"},
        {"SIP seeds from model", Kind::SIP,
         fields({"200", "5"}) + "\n" + fields({"1.0", "1.0E-5", "1", "0.0", "1"}) + "\n"},
        {"SOR 1.0", Kind::SOR, fields({"500"}) + "\n" + fields({"1.0", "1.0E-5", "1"}) + "\n"},
        {"SOR 1.5", Kind::SOR, fields({"500"}) + "\n" + fields({"1.5", "1.0E-5", "1"}) + "\n"},
    };
}

TEST(SipAndSor, ReachTheDenseReferenceAndCloseTheBudget) {
    struct ModelCase {
        CellModel model;
        // Upper limits, not exact counts. The strip is a single slice, which SOR solves directly,
        // so acceleration 1.0 needs few iterations, while 1.5 overshoots and leaves each change at
        // -0.5 times the one before.
        int max_iterations[4];     // per solver of convergence_solvers()
        double max_discrepancy;    // percent
    };
    // The unconfined strip closes on the head change while its conductances
    // still follow the heads, which leaves a larger residual with the slowest
    // solver (SOR 1.0 about 0.011 percent).
    const ModelCase models[] = {
        {strip_model(), {3, 3, 3, 30}, 0.01},
        {heterogeneous_block_model(), {20, 20, 100, 30}, 0.01},
        {unconfined_strip_model(), {25, 25, 120, 35}, 0.05},
    };
    const auto solvers = convergence_solvers();
    for (const ModelCase& mc : models) {
        // Computed once per model, as all the solvers are measured against the same heads.
        const std::vector<double> reference = reference_heads(mc.model);
        const Budget reference_budget = volumetric_budget(mc.model, reference);
        // The budget of the reference heads closes up to the 4-byte rounding of RHS.
        ASSERT_LT(std::fabs(reference_budget.percent_discrepancy()), 1e-4) << mc.model.name;
        for (std::size_t k = 0; k < solvers.size(); ++k) {
            SCOPED_TRACE(mc.model.name + " / " + solvers[k].name);
            Harness h(mc.model, solvers[k].kind, solvers[k].input);
            h.prepare();
            const int iterations = h.iterate();
            EXPECT_EQ(h.s.CONVERGED_FLAG, 1);
            EXPECT_LE(iterations, mc.max_iterations[k]);
            // Closure is judged on the head change of an iteration, not on the distance to the
            // solution, so the error may exceed HCLOSE; ten times 1.0E-5 allows 1.0E-4.
            const double tolerance = 10.0 * h.s.HCLOSE;
            auto heads = model_heads(h.s);
            double worst = 0.0;
            for (std::size_t c = 0; c < heads.size(); ++c)
                worst = std::max(worst, std::fabs(heads[c] - reference[c]));
            EXPECT_LE(worst, tolerance);
            const Budget b = volumetric_budget(mc.model, heads);
            // Without inflow a small discrepancy would prove nothing, so flow is required first.
            EXPECT_GT(b.in, 0.0);
            EXPECT_LE(std::fabs(b.percent_discrepancy()), mc.max_discrepancy);
        }
    }
}

// Three cells: fixed heads 10 and 2 around one active cell of conductance 1
// on each side. Each iteration solves the cell exactly and over-relaxes:
// with acceleration 1.5 the changes are 9, -4.5, 2.25, -1.125, 0.5625.
CellModel one_active_cell() {
    // The active cell's exact head is (10 + 2) / 2 = 6. Starting from 0, the first change with
    // acceleration 1.5 is 1.5 x (6 - 0) = 9, the next 1.5 x (6 - 9) = -4.5.
    CellModel m = uniform_model("one active cell", 3, 1, 1, 1.0f, 0.0);
    m.ibound = {-1, 1, -1};
    m.start_head = {10.0, 0.0, 2.0};
    return m;
}

TEST(Sor, EchoAndHeadChangeTableOfFiveIterations) {
    // X: HNEW and HOLD 6 elements each, IBOUND and five cell arrays 3 each,
    // then (NLAY + 3) x 3 + 4 x 5 of SOR. Print interval 0 is used as 999.
    const std::string input = fields({"5"}) + "\n" + fields({"1.5", "1.0E-9", "0"}) + "\n";
    // The closure of 1.0E-9 is far below the fifth change of 0.5625, so the run uses up its five
    // iterations and the table has a known length.
    Harness h(one_active_cell(), Kind::SOR, input);
    h.prepare();
    EXPECT_EQ(h.iterate(), 5);
    EXPECT_EQ(h.s.CONVERGED_FLAG, 0);
    // The sum of the five changes: 9 - 4.5 + 2.25 - 1.125 + 0.5625. All the terms are exact in
    // binary.
    EXPECT_DOUBLE_EQ(model_heads(h.s)[1], 6.1875);

    // The only active cell, in layer 1, row 1, column 2, so every change is reported there. The
    // table puts four changes on a line and the fifth starts a new one.
    const std::string at = " (  1,  1,  2)";
    const std::vector<std::string> expected = trimmed({
        SOR_BANNER,
        "     5 ITERATIONS ALLOWED FOR SOR CLOSURE",
        "       32 ELEMENTS IN X ARRAY ARE USED BY SOR",
        "         62 ELEMENTS OF X ARRAY USED",
        SOR_BANNER,
        "0",
        "",
        "",
        std::string(57, ' ') + "SOLUTION BY SLICE-SUCCESSIVE OVERRELAXATION",
        std::string(57, ' ') + std::string(43, '-'),
        "0" + std::string(47, ' ') + "MAXIMUM ITERATIONS ALLOWED FOR CLOSURE =        5",
        std::string(64, ' ') + "ACCELERATION PARAMETER =     1.5000",
        std::string(53, ' ') + "HEAD CHANGE CRITERION FOR CLOSURE =    0.10000E-08",
        std::string(53, ' ') + "SOR HEAD CHANGE PRINTOUT INTERVAL =      999",
        "0",
        "        5 ITERATIONS FOR TIME STEP       1 IN STRESS PERIOD       1",
        "0MAXIMUM HEAD CHANGE FOR EACH ITERATION:",
        "0    HEAD CHANGE  LAYER,ROW,COL    HEAD CHANGE  LAYER,ROW,COL    HEAD CHANGE  "
        "LAYER,ROW,COL    HEAD CHANGE  LAYER,ROW,COL",
        " " + std::string(120, '-'),
        "        9.000    " + at + "      -4.500    " + at + "       2.250    " + at +
            "      -1.125    " + at,
        "       0.5625    " + at,
        "0",
    });
    // Compares the whole listing, so an extra line anywhere fails as well as a changed one.
    EXPECT_EQ(h.listing(), expected);
}

// An acceleration of 0 is taken as 1, and a print interval of 0 or below as 999, while 7 stays 7.
// Free form is tried with commas and with blanks between the values.
TEST(SipAndSor, EchoAccelerationZeroAsOneAndReadFreeForm) {
    struct Case {
        const char* name;
        Kind kind;
        std::string input;
        int free_format;
        std::string acceleration_line, interval_line;
    };
    const std::string accel_one = std::string(64, ' ') + "ACCELERATION PARAMETER =     1.0000";
    const Case cases[] = {
        {"SIP fixed", Kind::SIP, fields({"3", "2"}) + "\n" + fields({"0", "1.0E-3", "0", "0.1", "0"}) + "\n",
         0, accel_one, std::string(53, ' ') + "SIP HEAD CHANGE PRINTOUT INTERVAL =      999"},
        {"SIP free", Kind::SIP, "3, 2\n0. 1.0E-3 0 0.1 -4\n", 1, accel_one,
         std::string(53, ' ') + "SIP HEAD CHANGE PRINTOUT INTERVAL =      999"},
        {"SOR free", Kind::SOR, "3\n0,1e-3,7\n", 1, accel_one,
         std::string(53, ' ') + "SOR HEAD CHANGE PRINTOUT INTERVAL =        7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h(one_active_cell(), c.kind, c.input, c.free_format);
        h.prepare();
        EXPECT_EQ(h.s.MXITER, 3);
        EXPECT_EQ(h.s.ACCELERATION_PARAMETER, 1.0f);
        // Compared as 4-byte values: 1.0e-3 as a double would not equal the stored number.
        EXPECT_EQ(h.s.HCLOSE, 1.0e-3f);
        auto lines = h.listing();
        EXPECT_NE(std::find(lines.begin(), lines.end(), c.acceleration_line), lines.end());
        EXPECT_NE(std::find(lines.begin(), lines.end(), c.interval_line), lines.end());
        // The solve still reaches the cell's exact head 6 within HCLOSE.
        h.iterate();
        EXPECT_EQ(h.s.CONVERGED_FLAG, 1);
        EXPECT_NEAR(model_heads(h.s)[1], 6.0, 1e-3);
    }
}

TEST(SipAndSor, OpenTheirInputByBaseNameWhenTheUnitIsNotConnected) {
    const std::pair<Kind, std::string> solvers[] = {
        {Kind::SIP, fields({"7", "2"}) + "\n" + fields({"1.0", "1.0E-4", "0", "0.1", "1"}) + "\n"},
        {Kind::SOR, fields({"7"}) + "\n" + fields({"1.0", "1.0E-4", "1"}) + "\n"},
    };
    for (const auto& [kind, input] : solvers) {
        // The last argument leaves unit 19 unconnected, so the package has to find run.SIP or
        // run.SOR by itself. MXITER 7 then shows that the file was really read, and the unit must
        // also be entered in UNITLIST.
        Harness h(one_active_cell(), kind, input, 0, false);
        h.prepare();
        EXPECT_TRUE(fio::is_connected(INPUT_UNIT));
        EXPECT_EQ(h.s.MXITER, 7);
        EXPECT_NE(std::find(h.s.UNITLIST.begin(), h.s.UNITLIST.end(), INPUT_UNIT), h.s.UNITLIST.end());
    }
}

TEST(SipAndSor, ZeroPivotStopsNamingTheCell) {
    // 5 x 2 x 3 grid; the active cell at layer 2, row 1, column 3 has no
    // conductance and no HDIAG term. Its own indices are named whatever the
    // sweep direction.
    CellModel m = uniform_model("isolated cell", 5, 2, 3, 1.0f, 0.0);
    // Column 1 is fixed at 5.0 in each layer and row, so only the isolated cell below lacks a
    // connection.
    for (int lay = 1; lay <= 3; ++lay)
        for (int row = 1; row <= 2; ++row) {
            m.ibound[m.index(lay, row, 1)] = -1;
            m.start_head[m.index(lay, row, 1)] = 5.0;
        }
    // Each conductance is stored with the lower-numbered cell of its pair, so the links to the
    // column before and the layer above sit at c - 1 and c - 10 (5 x 2 cells per layer). The cell
    // is in row 1 and has no row before it, so clearing its own cond_col entry is enough.
    const int c = m.index(2, 1, 3);
    m.cond_row[c] = m.cond_row[c - 1] = 0.0f;
    m.cond_col[c] = 0.0f;
    m.cond_vert[c] = m.cond_vert[c - 10] = 0.0f;
    struct Case {
        const char* name;
        Kind kind;
        std::string input;
        int kiter;
        std::string message;
    };
    const std::string sip = fields({"10", "2"}) + "\n" + fields({"1.0", "1.0E-4", "0", "0.1", "1"}) + "\n";
    const std::string sor = fields({"10"}) + "\n" + fields({"1.0", "1.0E-4", "1"}) + "\n";
    const Case cases[] = {
        {"SIP forward sweep", Kind::SIP, sip, 1, " DIVIDE BY 0 IN SIP AT LAYER    2,  ROW    1,  COLUMN    3"},
        {"SIP backward sweep", Kind::SIP, sip, 2, " DIVIDE BY 0 IN SIP AT LAYER    2,  ROW    1,  COLUMN    3"},
        {"SOR", Kind::SOR, sor, 1, " DIVIDE BY 0 IN SOR AT LAYER    2,  ROW    1,  COLUMN    3"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Harness h(m, k.kind, k.input);
        h.prepare();
        // The iteration number is set by hand, and formulation and solve are called singly,
        // because it selects SIP's sweep direction: 1 goes forward, 2 backward.
        h.s.KITER = k.kiter;
        formulate_model(h.s, h.model());
        try {
            h.solve();
            // Reached only if solve() returns, which would mean the zero pivot went unnoticed.
            ADD_FAILURE() << "the solve did not stop";
        } catch (const RunStop& stop) {
            EXPECT_EQ(stop.status(), EXIT_INPUT_ERROR);
        }
        const std::vector<std::string> expected = {
            "",
            k.message,
            " THIS CAN OCCUR WHEN A CELL IS CONNECTED TO THE REST OF",
            " THE MODEL THROUGH A SINGLE CONDUCTANCE BRANCH.  CHECK",
            " FOR THIS SITUATION AT THE INDICATED CELL.",
        };
        auto lines = h.listing();
        // Needed before the subtraction below, which would otherwise step in front of the first
        // line.
        ASSERT_GE(lines.size(), expected.size());
        EXPECT_EQ(std::vector<std::string>(lines.end() - expected.size(), lines.end()), expected);
    }
}

// Unreadable or missing records are reported on standard output, values out of range in the
// listing. The parameter formula divides by the count less one, which is 0 for a single parameter,
// hence the minimum of 2.
TEST(SipAndSor, InputErrorsStopWithTheirMessages) {
    struct Case {
        const char* name;
        Kind kind;
        std::string input;
        std::string console;  // expected on standard output, "" for none
        std::string listing;  // expected as the last listing line, "" for none
    };
    const std::string rec2 = fields({"1.0", "1.0E-4", "0", "0.1", "1"}) + "\n";
    const Case cases[] = {
        {"SIP letters in record 1", Kind::SIP, "      ABCD         5\n" + rec2,
         "Error: In reading the input file", ""},
        {"SOR letters in record 1", Kind::SOR, "       ten\n", "Error: In reading the input file", ""},
        {"SIP record 2 missing", Kind::SIP, fields({"10", "5"}) + "\n", "Error: End of the file", ""},
        {"SOR record 2 missing", Kind::SOR, fields({"10"}) + "\n", "Error: End of the file", ""},
        {"SIP no parameters", Kind::SIP, fields({"10", "0"}) + "\n" + rec2, "",
         " File solver.in, line 1: SIP1 ERROR: NUMBER OF ITERATION PARAMETERS IS       0; AT LEAST  2 REQUIRED.  STOPPING!"},
        {"SIP one parameter", Kind::SIP, fields({"10", "1"}) + "\n" + rec2, "",
         " File solver.in, line 1: SIP1 ERROR: NUMBER OF ITERATION PARAMETERS IS       1; AT LEAST  2 REQUIRED.  STOPPING!"},
        {"SIP negative parameter count", Kind::SIP, fields({"10", "-3"}) + "\n" + rec2, "",
         " File solver.in, line 1: SIP1 ERROR: NUMBER OF ITERATION PARAMETERS IS      -3; AT LEAST  2 REQUIRED.  STOPPING!"},
        {"SIP no iterations", Kind::SIP, fields({"0", "5"}) + "\n" + rec2, "",
         " File solver.in, line 1: SIP1 ERROR: MAXIMUM ITERATIONS (MXITER) IS       0; AT LEAST  1 REQUIRED.  STOPPING!"},
        {"SOR no iterations", Kind::SOR, fields({"0"}) + "\n", "",
         " File solver.in, line 1: SOR1 ERROR: MAXIMUM ITERATIONS (MXITER) IS       0; AT LEAST  1 REQUIRED.  STOPPING!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h(one_active_cell(), c.kind, c.input);
        // GoogleTest allows one capture of standard output at a time, so nothing may leave the
        // loop body before the capture is fetched below.
        testing::internal::CaptureStdout();
        bool stopped = false;
        try {
            h.prepare();
        } catch (const RunStop& stop) {
            stopped = true;
            EXPECT_EQ(stop.status(), EXIT_INPUT_ERROR);
        }
        // Brings buffered output into the capture before it is fetched, and the listing into its
        // file.
        fio::flush_all();
        const std::string console = testing::internal::GetCapturedStdout();
        // Checked apart from the catch block, since a prepare() that returns normally would
        // otherwise pass when no text is expected.
        EXPECT_TRUE(stopped);
        if (!c.console.empty()) {
            EXPECT_NE(console.find(c.console), std::string::npos) << console;
        }
        if (!c.listing.empty()) {
            auto lines = h.listing();
            ASSERT_FALSE(lines.empty());
            // The message names the input file with its temporary folder, which is removed for the
            // comparison.
            EXPECT_EQ(without_folder(lines.back()), c.listing);
        }
    }
}

// A comparison with NaN is false, so a plain search for the largest change can pass over it and
// leave a small value that looks like closure. The solvers must set flag 2 instead, distinct from
// 1 for converged and 0 for not yet.
TEST(SipAndSor, NonFiniteChangesAreDivergenceNotConvergence) {
    struct Case {
        const char* name;
        Kind kind;
        bool nan_rhs;  // else an infinite fixed head
    };
    const std::string sip = fields({"10", "5"}) + "\n" + fields({"1.0", "1.0E-4", "0", "0.01", "1"}) + "\n";
    const std::string sor = fields({"10"}) + "\n" + fields({"1.0", "1.0E-4", "1"}) + "\n";
    const Case cases[] = {
        {"SIP NaN in RHS", Kind::SIP, true},
        {"SIP infinite fixed head", Kind::SIP, false},
        {"SOR NaN in RHS", Kind::SOR, true},
        {"SOR infinite fixed head", Kind::SOR, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CellModel m = uniform_model("strip", 6, 1, 1, 1.0f, 0.0);
        // Columns 1 and 6 are fixed and the four between them active, so a bad value at either
        // place tested reaches an active cell.
        m.ibound[0] = m.ibound[5] = -1;
        m.start_head[0] = 1.0;
        if (!c.nan_rhs) m.start_head[5] = std::numeric_limits<double>::infinity();
        Harness h(m, c.kind, c.kind == Kind::SIP ? sip : sor);
        h.prepare();
        h.s.KITER = 1;
        formulate_model(h.s, h.model());
        // Set after the formulation, which could otherwise overwrite it. Cell 3 is active.
        if (c.nan_rhs) h.s.RHS()(3) = std::numeric_limits<float>::quiet_NaN();
        h.solve();
        EXPECT_EQ(h.s.CONVERGED_FLAG, 2);
        // The bad change must stay visible in both the last value and the record of iteration 1,
        // not be replaced by a finite number.
        EXPECT_FALSE(std::isfinite(h.s.LAST_MAX_HEAD_CHANGE()));
        EXPECT_FALSE(std::isfinite(h.s.ITER_MAX_HEAD_CHANGE()(1)));
        // The third entry is the column. Column 1 is fixed and 0 stands for no cell, so a value
        // above 1 is required.
        EXPECT_GT(h.s.ITER_MAX_CHANGE_CELL()(3), 1);  // a cell is named
        // The iterations end here, so the step is reported.
        auto lines = h.listing();
        EXPECT_NE(std::find_if(lines.begin(), lines.end(),
                               [](const std::string& l) {
                                   return l.find(" ITERATIONS FOR TIME STEP") != std::string::npos;
                               }),
                  lines.end());
    }
}

TEST(SipAndSor, NoActiveCellRecordsZeroChangeAtCellZeroAndConverges) {
    // The start head of 4.0 holds in all six cells, and with each of them fixed there is no
    // equation to solve.
    CellModel m = uniform_model("all fixed", 3, 2, 1, 1.0f, 4.0);
    std::fill(m.ibound.begin(), m.ibound.end(), -1);
    // SIP is told to take its seeds from the model, the harder case here, as there is no active
    // cell to average over.
    const std::pair<Kind, std::string> solvers[] = {
        {Kind::SIP, fields({"10", "5"}) + "\n" + fields({"1.0", "1.0E-4", "1", "0.0", "1"}) + "\n"},
        {Kind::SOR, fields({"10"}) + "\n" + fields({"1.0", "1.0E-4", "1"}) + "\n"},
    };
    for (const auto& [kind, input] : solvers) {
        Harness h(m, kind, input);
        h.prepare();
        // With no cell to change, the largest change is 0, which meets the closure in the first
        // iteration.
        EXPECT_EQ(h.iterate(), 1);
        EXPECT_EQ(h.s.CONVERGED_FLAG, 1);
        EXPECT_EQ(h.s.ITER_MAX_HEAD_CHANGE()(1), 0.0f);
        // Layer, row and column are all 0, the mark for no cell, as indices start at 1.
        for (int k = 1; k <= 3; ++k) EXPECT_EQ(h.s.ITER_MAX_CHANGE_CELL()(k), 0);
        // Compared exactly: fixed heads must come through the solve unaltered.
        EXPECT_EQ(model_heads(h.s), m.start_head);
    }
}

}  // namespace sip_and_sor_test
}  // namespace pelorin::test

/*
 * Runs the PCG4 solver package on small cell models and checks its heads, listing, workspace use,
 * convergence flag and error stops. A Harness holds the shared data, the packages and a scratch
 * folder; a test writes the solver's input records, sets run options in the shared data, then
 * calls define or prepare, and after prepare iterate or solve. Options must be in place before
 * define, which reads the input and reserves workspace, and solve needs a formulated system. Heads
 * are judged against a dense reference and SIP, and printed output is read back from the listing
 * file on unit 6.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "newton/global_system.hpp"
#include "solvers/pcg4.hpp"
#include "solvers/sip1.hpp"
#include "support/listing_check.hpp"
#include "support/solver_models.hpp"
#include "support/test_support.hpp"
#include "utilities/fortran_io.hpp"
#include "utilities/stop.hpp"

namespace pelorin::test {
namespace pcg4_test {

// The text of BANNER ends in this number, so the two must change together.
constexpr int INPUT_UNIT = 19;

// Right-aligns each value in a field of 10 columns; one line.
std::string fields(const std::vector<std::string>& values) {
    // Values may be at most 10 characters long: the pad is an unsigned difference, which wraps for
    // a longer one and makes the string constructor throw. For "50" and "5" the line is 8 blanks,
    // 50, 9 blanks, 5 and the line end.
    std::string line;
    for (const std::string& v : values) line += std::string(10 - v.size(), ' ') + v;
    return line + "\n";
}

// Selects the slot of iunit that receives the input unit, the define call, the preparation after
// the model load and the way solve works.
enum class Kind { PCG4, SIP };

// One solver on a model, driven as the driver drives it: define (with HPREV
// reserved by the basic model before), allocation of X and the model load,
// the read pass (SIP's second record, or the pattern of the global system),
// then outer iterations; with PCG4 each iteration loads the grid rows and
// solves all rows. The listing goes to a file in a fresh folder.
class Harness {
public:
    // With open_input the records are already connected to INPUT_UNIT when the package starts.
    // Without it the unit stays unconnected and the text goes to run.PCG under BASE_NAME, so the
    // package has to find the file itself; an empty input then leaves no file at all.
    Harness(CellModel m, Kind kind, const std::string& input, bool open_input = true)
        : model_(std::move(m)), kind_(kind) {
        // Units and the values kept by ORTHOMIN outlive a Harness, so both are reset here to keep
        // one case from seeing the state of the one before.
        fio::reset_for_tests();
        orthomin_reset_kept_values();
        if (open_input) {
            write_text(dir_ / "solver.in", input);
            EXPECT_TRUE(fio::open(INPUT_UNIT, (dir_ / "solver.in").string(), fio::Form::Formatted,
                                  fio::Status::Old));
        } else {
            s.BASE_NAME = (dir_ / "run").string();
            s.BASE_NAME_LENGTH = static_cast<int>(s.BASE_NAME.size());
            if (!input.empty()) write_text(dir_ / "run.PCG", input);
        }
        EXPECT_TRUE(fio::open(6, (dir_ / "list.txt").string(), fio::Form::Formatted, fio::Status::Replace));
        s.iunit(kind == Kind::PCG4 ? 13 : 9) = INPUT_UNIT;
        // One period with one step, which makes it the last step of the period; a test of the
        // short report raises NSTP afterwards.
        s.KPER = s.KSTP = s.NSTP = 1;
        define_model_grid(s, model_);
        // This reservation is part of the 120 elements that the workspace test counts as used
        // before PCG4.
        s.HPREV_AT = s.ws.reserve_x_double(model_.cells());
    }
    // The destructor body runs before the members are destroyed, so the units are released while
    // dir_ still exists.
    ~Harness() { fio::reset_for_tests(); }

    void define() { kind_ == Kind::PCG4 ? PCG4_ALLOCATE(s, pcg4) : SIP1_ALLOCATE(s, sip); }
    void prepare() {
        // The reservations of the package have to come first, because the model load works on X at
        // its final size.
        define();
        load_model(s, model_);
        if (kind_ == Kind::PCG4)
            UTIL_NR_BUILD_STRUCTURE(s);
        else
            SIP1_READ_STATIC(s, sip);
    }
    void solve() {
        // SIP needs neither the row range nor the loading of the global system, so it leaves
        // before those steps.
        if (kind_ == Kind::SIP) return SIP1_SOLVE(s, sip);
        // The range covers the whole system as a single block and is set before the coefficients
        // are loaded and solved.
        s.NR_FIRST_ROW() = 1;
        s.NR_LAST_ROW() = s.TOTAL_NODE_COUNT;
        UTIL_NR_LOAD_GW_COEFFICIENTS(s);
        PCG4_SOLVE(s, pcg4);
    }
    int iterate() {
        // The callback can ignore its argument, since it is the same s that solve works on. The
        // result is the number of outer iterations, which tests compare with their limits.
        return run_outer_iterations(s, model_, [this](SharedData&) { solve(); });
    }
    std::vector<std::string> listing() {
        // Buffered output has to reach the file before it is read back.
        fio::flush(6);
        return trimmed_lines(dir_ / "list.txt");
    }

    SharedData s;
    Pcg4Package pcg4;
    Sip1Package sip;

private:
    TempDir dir_{"pcg4"};
    CellModel model_;
    Kind kind_;
};

// Record 2 of a flow-only run without Newton-Raphson has three fields.
std::string pcg4_input(const std::string& mxiter, const std::string& hclose, const std::string& print = "1",
                       const std::string& rclose = "1.0E-4", const std::string& inner = "50") {
    // Record 1 starts with the outer and inner iteration limits; record 2 holds the head closure,
    // the print index and the residual closure. A run with transport or Newton-Raphson needs a
    // fourth field before the residual closure, so those cases build their records themselves.
    return fields({mxiter, inner, "0", "0", "0", "0", "1"}) + fields({hclose, print, rclose});
}

// Gives the text of a Fortran I8 field: 50 becomes six blanks and 50.
std::string i8(int v) {
    char b[16];
    std::snprintf(b, sizeof b, "%8d", v);
    return b;
}

// The largest absolute difference over the cells of a; b must be at least as long. Two empty
// vectors give 0.
double worst_difference(const std::vector<double>& a, const std::vector<double>& b) {
    double worst = 0.0;
    for (std::size_t c = 0; c < a.size(); ++c) worst = std::max(worst, std::fabs(a[c] - b[c]));
    return worst;
}

TEST(Pcg4, ReachesTheDenseReferenceAndTheSipHeadsAndClosesTheBudget) {
    struct ModelCase {
        CellModel model;
        int max_iterations;
    };
    const ModelCase models[] = {
        {strip_model(), 3},
        {heterogeneous_block_model(), 3},
        {unconfined_strip_model(), 30},
    };
    // Plain conjugate gradients (flow only, three fields) and ORTHOMIN with
    // two orthogonalisations (a run with transport reads four).
    const struct {
        const char* name;
        int run_mode;
        std::string input;
    } solvers[] = {
        {"conjugate gradients", 0, pcg4_input("100", "1.0E-5")},
        {"ORTHOMIN, 2 orthogonalisations", 1,
         fields({"100", "50", "0", "0", "0", "0", "0"}) + fields({"1.0E-5", "1", "2", "1.0E-4"})},
    };
    for (const ModelCase& mc : models) {
        const std::vector<double> reference = reference_heads(mc.model);
        // SIP closes at 1.0E-7, a hundred times tighter than the 1.0E-5 of PCG4, so its own
        // closure error hardly counts in the comparison below.
        Harness sip(mc.model, Kind::SIP, fields({"500", "5"}) + fields({"1.0", "1.0E-7", "0", "0.01", "1"}));
        sip.prepare();
        sip.iterate();
        ASSERT_EQ(sip.s.CONVERGED_FLAG, 1) << mc.model.name;
        const std::vector<double> sip_heads = model_heads(sip.s);
        for (const auto& solver : solvers) {
            SCOPED_TRACE(mc.model.name + " / " + solver.name);
            Harness h(mc.model, Kind::PCG4, solver.input);
            // Set before prepare, because the run mode decides whether record 2 is read with three
            // fields or four.
            h.s.RUN_MODE = solver.run_mode;
            h.prepare();
            const int iterations = h.iterate();
            EXPECT_EQ(h.s.CONVERGED_FLAG, 1);
            EXPECT_LE(iterations, mc.max_iterations);
            const std::vector<double> heads = model_heads(h.s);
            // The bound is twice the closure, 2.0E-5 here, because HCLOSE limits the last head
            // change and not the distance to the solution.
            EXPECT_LE(worst_difference(heads, reference), 2.0 * h.s.HCLOSE);
            EXPECT_LE(worst_difference(heads, sip_heads), 2.0 * h.s.HCLOSE);
            const Budget b = volumetric_budget(mc.model, heads);
            // Without inflow the discrepancy test below would say nothing about the heads.
            EXPECT_GT(b.in, 0.0);
            EXPECT_LE(std::fabs(b.percent_discrepancy()), 0.01);
        }
    }
}

const std::string BANNER =
    "0PCG4 -- CONJUGATE GRADIENT SOLUTION PACKAGE, VERSION 3, 10/22/95 INPUT READ FROM UNIT 19";

// Builds the expected echo from the "0" line on. The closures are passed as they are printed, such
// as 0.10000E-04 for 1.0E-5, and a negative north leaves out the orthogonalisation line. The inner
// limit is fixed at 50, so the cases must keep that value in record 1. The leading "0" or blank of
// a line is Fortran carriage control.
std::vector<std::string> echo_block(int mxiter, const std::string& hclose, const std::string& rclose,
                                    int print, int north) {
    std::vector<std::string> lines = {
        "0",
        "",
        std::string(37, ' ') + "SOLUTION BY THE CONJUGATE-GRADIENT METHOD",
        std::string(37, ' ') + std::string(43, '-'),
        "0" + std::string(18, ' ') + "MAXIMUM NUMBER OF CALLS TO PCG ROUTINE =" + " " + i8(mxiter),
        " " + std::string(22, ' ') + "MAXIMUM ITERATIONS PER CALL TO PCG =" + " " + i8(50),
        " " + std::string(23, ' ') + "HEAD CHANGE CRITERION FOR CLOSURE =    " + hclose,
        " " + std::string(19, ' ') + "RESIDUAL CHANGE CRITERION FOR CLOSURE =    " + rclose,
    };
    if (north >= 0) lines.push_back(" " + std::string(20, ' ') + "MAXIMUM NUMBER OF ORTHOGONALIZATIONS = " + i8(north));
    lines.push_back(" " + std::string(26, ' ') + "SOLVER SUMMARY PRINTOUT INDEX  = " + i8(print));
    return lines;
}

TEST(Pcg4, EchoAndWorkspaceOfTheDefineStep) {
    const std::string idmpbot = " " + std::string(42, ' ') + "INDEX FOR BOTTOM DAMPING (IDMPBOT) =         0";
    struct Case {
        const char* name;
        int run_mode;
        std::string input;
        std::vector<std::string> echo;      // from the "0" line on
        std::vector<std::string> newton;    // Newton-Raphson lines before the IDMPBOT line
        int elements;                       // reserved by PCG4
        int slots;
        // Left out by the cases with fixed columns; the last case sets it to 1 and must give the
        // same echo and the same 462 elements as the first one.
        int free_format = 0;
    };
    // The strip: 10 nodes; the basic arrays take 120 elements before PCG4.
    // PCG4 reserves 8N + 4N x slots + 2 x slots for its work vectors, 4N for
    // NR_RHS, 4 MXITER for the grid change records and 2 MXITER for the
    // channel records (reserved for the channel count raised to 1).
    const Case cases[] = {
        {"flow only: three fields, plain conjugate gradients", 0, pcg4_input("50", "1.0E-5", "1", "0.001"),
         echo_block(50, "0.10000E-04", "0.10000E-02", 1, -1), {}, 80 + 40 + 2 + 40 + 200 + 100, 1},
        {"closures 0 replaced", 0, pcg4_input("50", "0", "2", "0"),
         echo_block(50, "0.10000E-07", "0.10000E-10", 2, -1), {}, 462, 1},
        {"transport run: four fields, 0 orthogonalisations become 5", 1,
         fields({"50", "50", "0", "0", "0", "0", "0"}) + fields({"1.0E-5", "1", "0", "0.001"}),
         echo_block(50, "0.10000E-04", "0.10000E-02", 1, 5), {}, 80 + 200 + 10 + 40 + 200 + 100, 5},
        {"Newton-Raphson: four fields, no orthogonalisation line in a flow-only run", 0,
         fields({"50", "50", "1", "0.5", "0.1", "0", "1"}) + fields({"1.0E-5", "1", "3", "0.001"}),
         echo_block(50, "0.10000E-04", "0.10000E-02", 1, -1),
         {"0FLOW SOLVER USES N-R METHOD", "          BACKTRACKING INDEX (IBACKTR)  =        1",
          "          BACKTRACKING FACTOR  (BFACT)  =    0.50000E+00",
          "    RESIDUAL REDUCTION FACTOR (RESRED)  =    0.10000E+00"},
         80 + 120 + 6 + 40 + 200 + 100 + 20, 3},
        {"free format", 0, "50 50 0 0. 0. 0 1\n1.0E-5, 1, 0.001\n",
         echo_block(50, "0.10000E-04", "0.10000E-02", 1, -1), {}, 462, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h(strip_model(), Kind::PCG4, c.input);
        // Both options steer how define reads the records, so they are set before it is called.
        h.s.RUN_MODE = c.run_mode;
        h.s.FREE_FORMAT_FLAG = c.free_format;
        h.define();
        // The 50 in these lines is literal, so the cases need 50 for the outer limit as well.
        std::vector<std::string> expected = {BANNER, " MAXIMUM OF      50 CALLS OF SOLUTION ROUTINE",
                                             " MAXIMUM OF      50 INTERNAL ITERATIONS PER CALL TO SOLUTION ROUTINE"};
        expected.insert(expected.end(), c.echo.begin(), c.echo.end());
        expected.insert(expected.end(), c.newton.begin(), c.newton.end());
        expected.push_back(idmpbot);
        char line[80];
        std::snprintf(line, sizeof line, " %10d ELEMENTS IN X ARRAY ARE USED BY PCG", c.elements);
        expected.push_back(line);
        std::snprintf(line, sizeof line, " %10d ELEMENTS OF X ARRAY USED", 120 + c.elements);
        expected.push_back(line);
        // The whole listing is compared, so an additional, missing or reordered line fails the
        // case.
        EXPECT_EQ(h.listing(), expected);
        EXPECT_EQ(h.pcg4.NORTH_SLOTS, c.slots);
        EXPECT_EQ(h.s.IBONO, 0);  // read, then set to 0
        // The next free element is one past the last used. In the first case 80 + 40 + 2 + 40 +
        // 200 + 100 = 462 are reserved, the listing reports 120 + 462 = 582 used, and the next
        // free one is 583.
        EXPECT_EQ(h.s.ws.X_NEXT_FREE, 121 + c.elements);
    }
}

TEST(Pcg4, StepReportWithTheHeadChangeTable) {
    Harness h(strip_model(), Kind::PCG4, pcg4_input("50", "1.0E-5", "2"));
    h.prepare();
    const int iterations = h.iterate();
    // The first solve moves the heads and the second finds a change within HCLOSE, which closes
    // the step.
    ASSERT_EQ(iterations, 2);
    const auto lines = h.listing();
    // The first solve moves column 2 from 0 to 9, the largest change.
    const std::vector<std::string> report = {"0", "     2 ITERATIONS FOR TIME STEP        1 IN STRESS PERIOD       1",
                                             "", " MAXIMUM HEAD CHANGE FOR EACH ITERATION:"};
    const int at = find_block(lines, report);
    ASSERT_GE(at, 0) << joined(lines);
    // Guards the reads at offsets 8 and 9 below, where the largest change and its cell are
    // printed.
    ASSERT_GE(lines.size(), static_cast<std::size_t>(at) + 10);
    EXPECT_EQ(lines[at + 8].substr(0, 15), "      9.000    ");
    EXPECT_EQ(lines[at + 9].substr(0, 15), "  (  1,  1,  2)");
    // Print index 2: no summaries of the inner solver.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "          CONJUGATE GRADIENT ITERATIONS SUMMARY:"), 0);
}

TEST(Pcg4, ShortStepReportAndNoReportWithDensityCoupling) {
    {
        Harness h(strip_model(), Kind::PCG4, pcg4_input("50", "1.0E-5", "3"));
        h.s.NSTP = 2;  // not the last step of the period
        h.prepare();
        h.iterate();
        const auto lines = h.listing();
        // The count line being the last of the listing shows that no head change table follows it.
        EXPECT_EQ(lines.back(), "     2 ITERATIONS FOR TIME STEP        1 IN STRESS PERIOD       1");
    }
    {
        Harness h(strip_model(), Kind::PCG4, pcg4_input("50", "1.0E-5", "3"));
        // With this option set the report is left out even though NSTP is 1 and the step is the
        // last of its period.
        h.s.NDENS = 1;
        h.prepare();
        h.iterate();
        const auto lines = h.listing();
        for (const std::string& l : lines) EXPECT_EQ(l.find("ITERATIONS FOR TIME STEP"), std::string::npos) << l;
    }
}

// A change that is not a number gives flag 2 in both kinds of run. A finite change above 1e15
// gives 2 only in a transient run; a steady run keeps 0 and may go on iterating.
TEST(Pcg4, ConvergenceFlagAndLargestChange) {
    struct Case {
        const char* name;
        int iss;
        bool nan_rhs;
        float source;  // at cell 5 (inflow > 0)
        int flag;
    };
    const Case cases[] = {
        {"change above 1e15, transient", 0, false, 1.0e17f, 2},
        {"change above 1e15, steady", 1, false, 1.0e17f, 0},
        {"not a number, transient", 0, true, 0.0f, 2},
        {"not a number, steady", 1, true, 0.0f, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CellModel m = strip_model();
        m.source.assign(m.cells(), 0.0f);
        // Index 4 counts from 0 and is the same cell as RHS()(5) below, which counts from 1.
        m.source[4] = c.source;
        Harness h(m, Kind::PCG4, pcg4_input("50", "1.0E-5"));
        h.s.ISS = c.iss;
        h.prepare();
        // The iteration is driven by hand instead of through iterate, so that the right-hand side
        // can be altered between formulation and solve.
        h.s.KITER = 1;
        formulate_model(h.s, m);
        if (c.nan_rhs) h.s.RHS()(5) = std::numeric_limits<float>::quiet_NaN();
        h.solve();
        EXPECT_EQ(h.s.CONVERGED_FLAG, c.flag);
        const float largest = h.s.LAST_MAX_HEAD_CHANGE();
        if (c.nan_rhs) {
            EXPECT_FALSE(std::isfinite(largest));
        } else {
            EXPECT_GT(largest, 1.0e15f);
        }
    }

    // No change at all: the largest change is held at 1e-20.
    CellModel fixed = uniform_model("all fixed", 3, 1, 1, 1.0f, 4.0);
    // A negative ibound marks a cell of fixed head, so no cell is left to solve for and the heads
    // stay at 4.0.
    std::fill(fixed.ibound.begin(), fixed.ibound.end(), -1);
    Harness h(fixed, Kind::PCG4, pcg4_input("50", "1.0E-5"));
    h.prepare();
    EXPECT_EQ(h.iterate(), 1);
    EXPECT_EQ(h.s.CONVERGED_FLAG, 1);
    // The floor lies far below HCLOSE, so the first iteration already closes.
    EXPECT_EQ(h.s.LAST_MAX_HEAD_CHANGE(), 1.0e-20f);
    EXPECT_EQ(model_heads(h.s), (std::vector<double>{4.0, 4.0, 4.0}));
}

// A head change within HCLOSE closes the iteration only when the inner
// solve met its own closure and no inner iteration of the formulation ended
// open: one inner iteration from the start heads passes an HCLOSE of 10
// but not the inner closure.
TEST(Pcg4, HeadChangeClosesOnlyWithTheSolveClosed) {
    const struct {
        const char* name;
        const char* inner;
        int inner_open;   // INNER_ITERATION_UNCONVERGED before the solve
        int solve_closed, flag;
    } cases[] = {
        {"inner solve within its closure", "50", 0, 1, 1},
        {"inner solve stopped at its limit", "1", 0, 0, 0},
        {"inner iteration of the formulation open", "50", 1, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CellModel m = heterogeneous_block_model();
        Harness h(m, Kind::PCG4, pcg4_input("50", "10.0", "1", "1.0E-4", c.inner));
        h.prepare();
        h.s.KITER = 1;
        formulate_model(h.s, m);
        // Set after the formulation and directly before the solve, so the value of the case is the
        // one PCG4_SOLVE sees.
        h.s.INNER_ITERATION_UNCONVERGED = c.inner_open;
        h.solve();
        // The head test passes in all three cases, so a flag of 0 can come only from the open
        // inner solve or the open formulation.
        EXPECT_LE(std::fabs(h.s.LAST_MAX_HEAD_CHANGE()), 10.0f);
        EXPECT_EQ(h.s.LINEAR_SOLVE_CLOSED, c.solve_closed);
        EXPECT_EQ(h.s.CONVERGED_FLAG, c.flag);
    }
}

TEST(Pcg4, OpensItsInputByBaseNameWhenTheUnitIsNotConnected) {
    // The false leaves the unit unconnected; a limit of 7 then shows that the record really came
    // from run.PCG.
    Harness h(strip_model(), Kind::PCG4, pcg4_input("7", "1.0E-5"), false);
    h.define();
    EXPECT_TRUE(fio::is_connected(INPUT_UNIT));
    EXPECT_EQ(h.s.MXITER, 7);
    // The unit opened by the package must also be entered in UNITLIST.
    EXPECT_NE(std::find(h.s.UNITLIST.begin(), h.s.UNITLIST.end(), INPUT_UNIT), h.s.UNITLIST.end());
}

TEST(Pcg4, InputErrorsStopWithTheirMessages) {
    struct Case {
        const char* name;
        std::string input;
        bool open_input;
        std::string console;  // expected on standard output, "" for none
        std::string listing;  // expected as the last listing line, "" for none
    };
    // A valid second record, so that the cases using it can stop only because of the first one.
    const std::string rec2 = fields({"1.0E-5", "1", "1.0E-4"});
    const Case cases[] = {
        {"letters in record 1", "      FIFTY\n" + rec2, true, "Error: In reading the input file", ""},
        {"record 2 missing", fields({"50", "50", "0", "0", "0", "0", "0"}), true, "Error: End of the file", ""},
        {"file missing", "", false, "ERROR OPENING --", ""},
        {"no outer iterations", fields({"0", "50", "0", "0", "0", "0", "0"}) + rec2, true, "",
         " File solver.in, line 1: PCG4 ERROR: MAXIMUM CALLS OF SOLUTION ROUTINE (MXITER) IS       0; AT LEAST  1 REQUIRED.  STOPPING!"},
        {"no inner iterations", fields({"50", "0", "0", "0", "0", "0", "0"}) + rec2, true, "",
         " File solver.in, line 1: PCG4 ERROR: MAXIMUM ITERATIONS PER CALL TO PCG IS       0; AT LEAST  1 REQUIRED.  STOPPING!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h(strip_model(), Kind::PCG4, c.input, c.open_input);
        // The stop is caught here, so the Harness is still alive and its listing can be read
        // afterwards.
        const StopOutcome outcome = run_until_stop([&] { h.define(); });
        EXPECT_TRUE(outcome.stopped);
        EXPECT_EQ(outcome.status, EXIT_INPUT_ERROR);
        if (!c.console.empty()) {
            EXPECT_NE(outcome.console.find(c.console), std::string::npos) << outcome.console;
        }
        if (!c.listing.empty()) {
            const auto lines = h.listing();
            ASSERT_FALSE(lines.empty());
            // The message names the input file with its path, and the scratch folder differs from
            // run to run, so the folder is removed before comparing.
            EXPECT_EQ(without_folder(lines.back()), c.listing);
        }
    }
}

}  // namespace pcg4_test
}  // namespace pelorin::test

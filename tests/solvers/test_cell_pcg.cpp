// Conjugate gradients on the cell system: the workspace and the echo, the
// three preconditioners against the dense reference, the closure rule of
// several outer iterations, the clean-up of inactive cells, the reports and
// the stops.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>

#include "basic/slots.hpp"
#include "support/test_support.hpp"
#include "solvers/cell_solver_fixture.hpp"
#include "solvers/pcg2.hpp"
#include "utilities/stop.hpp"

namespace pelorin::test {
namespace cell_pcg_test {

// Pads on the left to a ten-character field, so "0.0001" gets four blanks in front. The text may
// hold at most ten characters: with a longer one the unsigned subtraction wraps round and the
// string constructor throws.
std::string f10(const std::string& v) { return std::string(10 - v.size(), ' ') + v; }

// The criteria and the relaxation factor are kept as text, so a test decides how a number is
// spelled in the input, such as "10" without a decimal point or "1e-9".
struct Settings {
    int mxiter = 1, inner = 50, type = 1;
    std::string hclose = "0.0001", rclose = "0.0001", relax = "1.0";
    int bound = 0, interval = 1, limit = 0;
};

// Two records: the two iteration limits and the type, then six fields in the order closure
// criteria, relaxation, bound option, print interval, print limit. The reader takes them by
// position, so the order here must match it.
std::string input_of(const Settings& c) {
    return f10(std::to_string(c.mxiter)) + f10(std::to_string(c.inner)) + f10(std::to_string(c.type)) + "\n" +
           f10(c.hclose) + f10(c.rclose) + f10(c.relax) + f10(std::to_string(c.bound)) +
           f10(std::to_string(c.interval)) + f10(std::to_string(c.limit)) + "\n";
}

// The unit number and the text of unit 15 have to be in place before PCG2_ALLOCATE, which reads
// record 1; PCG2_READ_STATIC then goes on with record 2. The number 15 also shows up in the
// expected listing and in the file name input15.txt.
Pcg2Package define(SolverBench& b, const Settings& c) {
    Pcg2Package p;
    b.s.iunit(slots::PG2) = 15;
    b.input(15, input_of(c));
    PCG2_ALLOCATE(b.s, p);
    PCG2_READ_STATIC(b.s, p);
    b.allocate();
    return p;
}

// Gives -1 when f returns normally, so a missing stop shows up as a wrong status. Exceptions other
// than RunStop pass through and fail the test by themselves.
int stop_status(const std::function<void()>& f) {
    try {
        f();
    } catch (const RunStop& stop) {
        return stop.status();
    }
    return -1;
}

// ---------------------------------------------------------------- define and read

TEST(Pcg2Allocate, ReservesTheSlicesAndEchoesRecord1) {
    struct Row {
        int type, used;
    };
    // 4 x 3 x 2 grid (24 cells), 3 calls x 5 inner iterations: 15 table entries.
    const Row rows[] = {{1, 4 * 24 + 8 * 15}, {0, 4 * 24 + 8 * 15}, {2, 3 * 24 + 8 * 15}};
    for (const Row& r : rows) {
        SolverBench b(plain_grid(4, 3, 2));
        // Read before define(), because PCG2_ALLOCATE moves X_NEXT_FREE on; the slice positions
        // below are all measured from this start.
        const int E = b.s.ws.X_NEXT_FREE;
        Settings c;
        c.mxiter = 3;
        c.inner = 5;
        c.type = r.type;
        Pcg2Package p = define(b, c);
        // With 24 cells and 15 table entries, types 1 and 0 take 96 + 120 = 216 elements, and type
        // 2 takes 72 + 120 = 192.
        EXPECT_EQ(b.s.ws.X_NEXT_FREE - E, r.used) << "type " << r.type;
        EXPECT_EQ(p.PCG2_FACTOR_DIAGONAL_AT, E + 72);
        // Type 2 reserves no slice for the factor diagonal. Its start is still E + 72, but the
        // iteration tables begin at that same element.
        const int F = r.type == 2 ? E + 72 : E + 96;
        EXPECT_EQ(p.PCG2_MAX_HEAD_CHANGE_AT, F);
        // Eight values belong to a table entry, 120 in all. The cells of the head changes start at
        // F + 15 and those of the residuals at F + 75, which leaves 45 elements for the latter,
        // three for an entry.
        EXPECT_EQ(p.PCG2_MAX_RESIDUAL_CELL_AT, F + 75);
        // The shared state must point at the package's own tables, not at a copy: both positions
        // are elements of the same workspace.
        EXPECT_EQ(b.s.ITER_MAX_HEAD_CHANGE_AT, F);
        EXPECT_EQ(b.s.ITER_MAX_CHANGE_CELL_AT, F + 15);
        EXPECT_EQ(b.s.MXITER, 3);
        const auto lines = b.listing();
        EXPECT_EQ(lines[0], "");
        EXPECT_EQ(lines[1],
                  " PCG2 -- CONJUGATE GRADIENT SOLUTION PACKAGE, VERSION 2, 5/1/88 INPUT READ FROM UNIT 15");
        EXPECT_EQ(lines[2], " MAXIMUM OF   3 CALLS OF SOLUTION ROUTINE");
        EXPECT_EQ(lines[3], " MAXIMUM OF   5 INTERNAL ITERATIONS PER CALL TO SOLUTION ROUTINE");
        EXPECT_EQ(lines[4], " MATRIX PRECONDITIONING TYPE :    " + std::to_string(r.type));
        // An unlisted type is named with the factor that runs in its place.
        std::size_t next = 5;
        // For type 0 this extra line pushes the two lines on storage down by one, which is why
        // they are found through next and not by a fixed index.
        if (r.type != 1 && r.type != 2)
            EXPECT_EQ(lines[next++], " PCG2: PRECONDITIONING TYPE    " + std::to_string(r.type) +
                                         " IS NEITHER 1 NOR 2; THE PLAIN INCOMPLETE CHOLESKY FACTOR IS USED");
        char used[64];
        std::snprintf(used, sizeof used, " %7d ELEMENTS IN X ARRAY ARE USED BY PCG", r.used);
        EXPECT_EQ(lines[next], used);
        std::snprintf(used, sizeof used, " %10d ELEMENTS OF X ARRAY USED", b.s.ws.X_NEXT_FREE - 1);
        EXPECT_EQ(lines[next + 1], used);
    }
}

TEST(Pcg2Allocate, IterationLimitsBelowOneAreRefused) {
    struct Row {
        int mxiter, inner;
        const char* line;
    };
    // Zero and a negative number are both refused for MXITER. The last row has a valid MXITER of
    // 5, so the refusal it sees can come from the inner limit alone.
    const Row rows[] = {
        {0, 10, " File input15.txt, line 1: PCG2 ERROR: MAXIMUM CALLS (MXITER) IS       0; AT LEAST  1 REQUIRED.  STOPPING!"},
        {-2, 10, " File input15.txt, line 1: PCG2 ERROR: MAXIMUM CALLS (MXITER) IS      -2; AT LEAST  1 REQUIRED.  STOPPING!"},
        {5, 0, " File input15.txt, line 1: PCG2 ERROR: INNER ITERATIONS PER CALL IS       0; AT LEAST  1 REQUIRED.  STOPPING!"}};
    for (const Row& r : rows) {
        SolverBench b(plain_grid(3, 3, 1));
        Settings c;
        c.mxiter = r.mxiter;
        c.inner = r.inner;
        // The stop leaves define() by exception before a package is returned, so the listing is
        // the one thing left to check.
        EXPECT_EQ(stop_status([&] { define(b, c); }), EXIT_INPUT_ERROR);
        EXPECT_EQ(without_folder(b.listing().back()), r.line);
    }
}

TEST(Pcg2ReadStatic, EchoesRecord2) {
    struct Row {
        int type, interval;
        std::string shown_interval;
    };
    // An interval of 0 or below is replaced by 999, as the first two rows show; 7 is kept. The
    // shown text has the full nine-character field.
    const Row rows[] = {{1, 0, "      999"}, {2, -5, "      999"}, {0, 7, "        7"}};
    for (const Row& r : rows) {
        SolverBench b(plain_grid(3, 3, 1));
        Settings c;
        c.mxiter = 4;
        c.inner = 20;
        c.type = r.type;
        c.hclose = "0.001";
        c.rclose = "10";
        c.interval = r.interval;
        c.limit = 1;
        c.bound = 2;
        Pcg2Package p = define(b, c);
        const auto lines = b.listing();
        const int at = find_line(lines, "0", 7);
        ASSERT_GE(at, 0);
        std::vector<std::string> expected = {
            "0",
            "",
            "",
            std::string(57, ' ') + "SOLUTION BY THE CONJUGATE-GRADIENT METHOD",
            std::string(57, ' ') + std::string(43, '-'),
            "0" + std::string(38, ' ') + "MAXIMUM NUMBER OF CALLS TO PCG ROUTINE =        4",
            std::string(43, ' ') + "MAXIMUM ITERATIONS PER CALL TO PCG =       20",
            std::string(50, ' ') + "MATRIX PRECONDITIONING TYPE =        " + std::to_string(r.type)};
        // This line appears for type 2 alone and moves the rest of the block down by one, so the
        // expected block is built step by step instead of being a fixed list.
        if (r.type == 2) expected.push_back(std::string(59, ' ') + "THE MATRIX WILL BE SCALED");
        expected.push_back(std::string(27, ' ') +
                           "RELAXATION FACTOR (ONLY USED WITH PRECOND. TYPE 1) =    0.10000E+01");
        expected.push_back(std::string(20, ' ') +
                           "PARAMETER OF POLYMOMIAL PRECOND. = 2 (2) OR IS CALCULATED :        2");
        expected.push_back(std::string(44, ' ') + "HEAD CHANGE CRITERION FOR CLOSURE =    0.10000E-02");
        expected.push_back(std::string(40, ' ') + "RESIDUAL CHANGE CRITERION FOR CLOSURE =    0.10000E+02");
        expected.push_back(std::string(31, ' ') +
                           "PCG HEAD AND RESIDUAL CHANGE PRINTOUT INTERVAL =" + r.shown_interval);
        expected.push_back(std::string(24, ' ') +
                           "PRINTING FROM SOLVER IS LIMITED(1) OR SUPPRESSED (>1) =        1");
        // Checked before the loop, since a listing that ends early would otherwise be indexed past
        // its end.
        ASSERT_GE(lines.size(), at + expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i)
            EXPECT_EQ(lines[at + i], expected[i]) << "type " << r.type;
        EXPECT_EQ(b.s.HCLOSE, 0.001f);
        EXPECT_EQ(b.s.RCLOSE, 10.0f);  // a field without a decimal point is a whole number
        EXPECT_EQ(p.PCG2_ITERATION_COUNT, 0);
    }
}

TEST(Pcg2ReadStatic, FreeFormatWords) {
    SolverBench b(plain_grid(3, 3, 1));
    // Set before PCG2_ALLOCATE, because record 1 is already read as words. The text mixes a comma
    // with single and double blanks as separators, which fixed ten-column fields could not take.
    b.s.FREE_FORMAT_FLAG = 1;
    Pcg2Package p;
    b.s.iunit(slots::PG2) = 15;
    b.input(15, "4,25  2\n1e-3 0.5 0.9 2 0 1\n");
    PCG2_ALLOCATE(b.s, p);
    PCG2_READ_STATIC(b.s, p);
    EXPECT_EQ(b.s.MXITER, 4);
    EXPECT_EQ(p.PCG2_INNER_ITERATIONS, 25);
    EXPECT_EQ(p.PCG2_PRECONDITIONER, 2);
    EXPECT_EQ(b.s.HCLOSE, 1e-3f);
    EXPECT_EQ(b.s.RCLOSE, 0.5f);
    EXPECT_EQ(p.PCG2_RELAXATION, 0.9f);
    EXPECT_EQ(p.PCG2_POLYNOMIAL_BOUND_OPTION, 2);
    // The word for the interval is 0, so the replacement by 999 holds in free format as well.
    EXPECT_EQ(p.PCG2_PRINT_INTERVAL, 999);
    EXPECT_EQ(p.PCG2_PRINT_LIMIT, 1);
}

// ---------------------------------------------------------------- solution

// Runs one step and records the inner iterations of the last call.
struct StepResult {
    int calls = 0;
    int before_last = 0;  // inner iterations of the step before the last call
};

// The iteration count adds up over the calls of a step and is back at 0 when the step ends. It is
// therefore noted before each call of PCG2_SOLVE; what is left after the last call is the count
// before that call. With calls of 5, 3 and 1 inner iterations, before_last is 8 and the reported
// total 9, so the last call took 1.
StepResult run(SolverBench& b, Pcg2Package& p, int kstp, double delt) {
    StepResult r;
    r.calls = b.run_step(1, kstp, delt, [&] {
        r.before_last = b.s.KITER == 1 ? 0 : p.PCG2_ITERATION_COUNT;
        PCG2_SOLVE(b.s, p);
    });
    return r;
}

// The table under |title|: its entry lines, checked for layout.
int table_entries(const std::vector<std::string>& lines, int at, const std::string& column_head) {
    // Four column heads of 30 characters behind one control character make a line of 121, the same
    // width as the rule of 120 dashes below it.
    std::string heads = "0";
    for (int i = 0; i < 4; ++i) heads += column_head;
    EXPECT_EQ(lines[at + 1], heads);
    EXPECT_EQ(lines[at + 2], " " + std::string(120, '-'));
    // Entries start behind the title, the line of column heads and the rule.
    int entries = 0, i = at + 3;
    for (; i < static_cast<int>(lines.size()) && lines[i] != "0"; ++i) {
        // An entry holds one opening parenthesis, so counting them gives the entries on the line.
        // A last line with three entries must then be 1 + 3 x 30 = 91 characters long.
        const int on_line = static_cast<int>(std::count(lines[i].begin(), lines[i].end(), '('));
        EXPECT_EQ(static_cast<int>(lines[i].size()), 1 + 30 * on_line) << lines[i];
        EXPECT_EQ(lines[i].substr(0, 5), "     ");
        entries += on_line;
    }
    EXPECT_LT(i, static_cast<int>(lines.size()));  // closed by a line "0"
    return entries;
}

TEST(Pcg2Solve, PreconditionersReachTheDenseReference) {
    struct Row {
        const char* name;
        CellModel model;
        double delt;
        int mxiter, type, bound;
    };
    // The rows with a limit of one call must close within that call. Those with 10 or 40 calls go
    // through the closure rule for several outer iterations, checked further down.
    const Row rows[] = {
        {"strip MIC", strip_model(), 0.0, 1, 1, 0},
        {"strip IC", strip_model(), 0.0, 1, 0, 0},
        {"strip polynomial B=2", strip_model(), 0.0, 1, 2, 2},
        {"block MIC", heterogeneous_block_model(), 1.0, 1, 1, 0},
        {"block IC", heterogeneous_block_model(), 1.0, 1, 0, 0},
        {"block polynomial B=2", heterogeneous_block_model(), 1.0, 1, 2, 2},
        {"block polynomial computed B", heterogeneous_block_model(), 1.0, 1, 2, 0},
        {"block MIC outer", heterogeneous_block_model(), 1.0, 10, 1, 0},
        // More layers than rows: the sweeps' fronts (a row of each layer) are short.
        {"deep block MIC", heterogeneous_block_model(5, 2, 6), 1.0, 1, 1, 0},
        {"deep block IC", heterogeneous_block_model(5, 2, 6), 1.0, 1, 0, 0},
        {"block polynomial outer", heterogeneous_block_model(), 1.0, 10, 2, 0},
        {"unconfined MIC", unconfined_strip_model(), 0.0, 40, 1, 0},
        {"unconfined IC", unconfined_strip_model(), 0.0, 40, 0, 0},
        {"unconfined polynomial", unconfined_strip_model(), 0.0, 40, 2, 2},
    };
    for (const Row& r : rows) {
        SolverBench b(r.model);
        Settings c;
        c.mxiter = r.mxiter;
        c.inner = 60;
        c.type = r.type;
        c.bound = r.bound;
        c.rclose = "0.00001";
        Pcg2Package p = define(b, c);
        const StepResult step = run(b, p, 1, r.delt);
        EXPECT_EQ(b.s.CONVERGED_FLAG, 1) << r.name;
        // The dense solution is the yardstick, with twice the head criterion as the margin: 0.0002
        // for the default HCLOSE of 0.0001.
        EXPECT_LE(max_difference(b.heads(), b.reference()), 2 * b.s.HCLOSE) << r.name;

        const auto lines = b.listing();
        char summary[96];
        std::snprintf(summary, sizeof summary,
                      " %5d CALLS TO PCG ROUTINE FOR TIME STEP         1 IN STRESS PERIOD       1",
                      step.calls);
        const int at = find_line(lines, summary);
        ASSERT_GE(at, 0) << r.name << ": " << summary;
        EXPECT_EQ(lines[at - 1], "0");
        ASSERT_EQ(lines[at + 1].substr(11), " TOTAL ITERATIONS");
        // The total stands in a ten-character field behind the control character, so the number is
        // columns 1 to 10 and the text starts at 11.
        const int total = std::stoi(lines[at + 1].substr(1, 10));
        if (r.mxiter > 1) {
            // The step closes only at a call whose first inner iteration meets both criteria.
            EXPECT_GT(step.calls, 1) << r.name;
            // before_last holds the iterations of the earlier calls, so the difference is the
            // length of the closing call.
            EXPECT_EQ(total - step.before_last, 1) << r.name;
        }
        int next = at + 2;
        if (r.type == 2) {
            // An option of 2 fixes the bound, and its printed value is known. With option 0 the
            // bound is computed from the matrix, so just the start of the line is compared.
            if (r.bound == 2)
                EXPECT_EQ(lines[next], "0B OF THE POLYNOMIAL PRECONDITIONING METHOD:   0.2000E+01") << r.name;
            else
                EXPECT_EQ(lines[next].rfind("0B OF THE POLYNOMIAL PRECONDITIONING METHOD: ", 0), 0u)
                    << r.name;
            ++next;
        }
        ASSERT_EQ(lines[next], "0MAXIMUM HEAD CHANGE FOR EACH ITERATION:") << r.name;
        EXPECT_EQ(table_entries(lines, next, "    HEAD CHANGE  LAYER,ROW,COL"), total) << r.name;
        const int res = find_line(lines, "0MAXIMUM RESIDUAL FOR EACH ITERATION:", next);
        ASSERT_GE(res, 0) << r.name;
        EXPECT_EQ(table_entries(lines, res, "     RESIDUAL    LAYER,ROW,COL"), total) << r.name;
        EXPECT_EQ(p.PCG2_ITERATION_COUNT, 0) << r.name;
    }
}

TEST(Pcg2Solve, FactorDiagonalOfTheIncompleteCholeskyForms) {
    // 2 x 2 x 1, row conductances 1, column conductances 2, HDIAG -1: every
    // full diagonal is -4. By hand, with w = relaxation:
    //   f1 = -4
    //   f2 = -4 - 1/f1 - w (2 x 1/f1)
    //   f3 = -4 - 4/f1 - w (1 x 2/f1)
    //   f4 = -4 - 1/f3 - 4/f2 (the modification terms vanish at the last row and column)
    struct Row {
        int type;
        const char* relax;
        float f2, f3, f4;
    };
    // For w = 1: f2 = -4 + 0.25 + 0.5 = -3.25, f3 = -4 + 1 + 0.5 = -2.5 and f4 = -4 + 0.4 +
    // 1.2307692 = -2.3692308. Types 0 and 3 ignore the relaxation of 1.0 and give the values for w
    // = 0.
    const Row rows[] = {{1, "1.0", -3.25f, -2.5f, -2.3692308f},
                        {1, "0.5", -3.5f, -2.75f, -2.4935065f},
                        {0, "1.0", -3.75f, -3.0f, -2.6f},
                        {3, "1.0", -3.75f, -3.0f, -2.6f}};
    for (const Row& r : rows) {
        CellModel m = plain_grid(2, 2, 1);
        // A conductance is stored at the cell west or north of its face, so the entries of the
        // last column and the last row are 0. Each cell then has one row face and one column face:
        // -1 - 1 - 2 = -4.
        m.cond_row = {1.0f, 0.0f, 1.0f, 0.0f};
        m.cond_col = {2.0f, 2.0f, 0.0f, 0.0f};
        m.storage.assign(4, 1.0f);
        SolverBench b(m);
        Settings c;
        c.type = r.type;
        c.relax = r.relax;
        Pcg2Package p = define(b, c);
        run(b, p, 1, 1.0);
        // The factor stays in the workspace after the solve, so it can be read here. The view
        // counts from 1, matching f1 to f4 above.
        auto f = b.s.ws.x_real(p.PCG2_FACTOR_DIAGONAL_AT, 4);
        EXPECT_FLOAT_EQ(f(1), -4.0f) << r.type << " " << r.relax;
        EXPECT_FLOAT_EQ(f(2), r.f2) << r.type << " " << r.relax;
        EXPECT_FLOAT_EQ(f(3), r.f3) << r.type << " " << r.relax;
        EXPECT_FLOAT_EQ(f(4), r.f4) << r.type << " " << r.relax;
    }
}

TEST(Pcg2Solve, SingleOuterIterationClosesAtTheFirstInnerIterationThatMeetsBoth) {
    SolverBench b(heterogeneous_block_model());
    Settings c;
    c.inner = 200;
    c.hclose = "0.001";
    c.rclose = "0.001";
    Pcg2Package p = define(b, c);
    run(b, p, 1, 1.0);
    EXPECT_EQ(b.s.CONVERGED_FLAG, 1);
    // The count in the package is back at 0 by now, so the number of iterations is taken from the
    // step report. The tables themselves still hold their entries.
    const int n = [&] {
        const auto lines = b.listing();
        return std::stoi(lines[find_line(lines, "     1 CALLS TO PCG ROUTINE") + 1].substr(1, 10));
    }();
    auto change = b.s.ws.x_real(p.PCG2_MAX_HEAD_CHANGE_AT, 200);
    auto residual = b.s.ws.x_real(p.PCG2_MAX_RESIDUAL_AT, 200);
    // With n = 1 the loop below would have nothing to check, and the test would say nothing about
    // earlier iterations.
    ASSERT_GT(n, 1);
    EXPECT_TRUE(std::fabs(change(n)) <= 0.001f && std::fabs(residual(n)) <= 0.001f);
    // No earlier iteration may meet both criteria together; meeting one of them is allowed.
    for (int t = 1; t < n; ++t)
        EXPECT_FALSE(std::fabs(change(t)) <= 0.001f && std::fabs(residual(t)) <= 0.001f) << t;
}

TEST(Pcg2Solve, InactiveCellsAreClearedAndTakeNoPart) {
    for (int type : {1, 2}) {
        CellModel m = heterogeneous_block_model();
        make_inactive(m, 3, 6, 7);  // the last cell: faces only to the west, north and above
        SolverBench b(m);
        const int nc = m.ncol, nr = m.nrow, R = nc * nr;
        Settings c;
        c.type = type;
        c.inner = 100;
        c.rclose = "0.00001";
        Pcg2Package p = define(b, c);
        // The step is driven by hand instead of through run(), because the arrays have to be
        // changed between the formulation and the solve.
        b.s.KPER = b.s.KSTP = b.s.KITER = 1;
        b.begin_step();
        b.formulate();
        // The system and its dense solution are taken before the arrays are spoiled below, so they
        // describe the problem the solver has to get back to.
        const CellSystem formulated = b.system();
        const auto ref = b.reference();
        // Leave coefficients at and around the inactive cells, as a careless
        // formulation might.
        const int inactive[] = {b.s.node(2, 3, 4), b.s.node(3, 6, 7)};
        for (int n : inactive) {
            b.s.HDIAG()(n) = -3.0f;
            b.s.RHS()(n) = 7.0f;
            b.s.COND_ROW()(n) = b.s.COND_COL()(n) = 4.0f;
            // The faces to the west, north and above are stored at the neighbours n - 1, n - nc
            // and n - R. Clearing the inactive cell's own entries would leave these three behind,
            // still linking it to active cells.
            b.s.COND_ROW()(n - 1) = b.s.COND_COL()(n - nc) = b.s.COND_VERT()(n - R) = 5.0f;
        }
        // Just the cell in layer 2 has a layer below it; the other one lies in the bottom layer.
        b.s.COND_VERT()(inactive[0]) = 6.0f;
        PCG2_SOLVE(b.s, p);
        EXPECT_EQ(b.s.CONVERGED_FLAG, 1);
        EXPECT_LE(max_difference(b.heads(), ref), 2 * b.s.HCLOSE) << "type " << type;
        for (int n : inactive) {
            EXPECT_EQ(b.s.HDIAG()(n), 0.0f);
            EXPECT_EQ(b.s.RHS()(n), 0.0f);
            EXPECT_EQ(b.s.COND_ROW()(n), 0.0f);
            EXPECT_EQ(b.s.COND_COL()(n), 0.0f);
            EXPECT_EQ(b.s.COND_ROW()(n - 1), 0.0f);
            EXPECT_EQ(b.s.COND_COL()(n - nc), 0.0f);
            EXPECT_EQ(b.s.COND_VERT()(n - R), 0.0f);
        }
        EXPECT_EQ(b.s.COND_VERT()(inactive[0]), 0.0f);
        if (type == 2) {
            // HDIAG of every cell that is not inactive holds its full diagonal.
            for (int c0 = 0; c0 < m.cells(); ++c0) {
                if (formulated.ibound[c0] == 0) continue;
                // Splits the zero-based index into column, row and layer. With 7 columns and 6
                // rows, cell 100 gives j = 2, i = 2, k = 2, and 2 x 42 + 2 x 7 + 2 is 100 again.
                const int j = c0 % nc, i = (c0 / nc) % nr, k = c0 / R;
                // The full diagonal is the formulated HDIAG less the conductances of up to six
                // faces. The bounds checks leave out faces on the edge of the grid, whose
                // neighbour index would be out of range or belong to another row or layer.
                double full = formulated.hdiag[c0];
                if (j > 0) full -= formulated.cond_row[c0 - 1];
                if (j < nc - 1) full -= formulated.cond_row[c0];
                if (i > 0) full -= formulated.cond_col[c0 - nc];
                if (i < nr - 1) full -= formulated.cond_col[c0];
                if (k > 0) full -= formulated.cond_vert[c0 - R];
                if (k < m.nlay - 1) full -= formulated.cond_vert[c0];
                EXPECT_NEAR(b.s.HDIAG()(c0 + 1), full, 1e-5 * std::fabs(full)) << c0;
            }
        }
    }
}

TEST(Pcg2Solve, ZeroResidualLeavesTheHeadsUnchanged) {
    for (int type : {0, 1, 2}) {
        CellModel m = plain_grid(5, 4, 2);
        for (auto& h : m.start_head) h = 5.0;
        for (auto& q : m.source) q = 0.0f;
        for (auto& sc : m.storage) sc = 0.125f;  // exact in 4 bytes: the residual is exactly 0
        // With equal heads everywhere, no sources and one fixed cell at the same head, the
        // starting heads already solve the system.
        m.ibound[0] = -1;
        SolverBench b(m);
        Settings c;
        c.type = type;
        c.mxiter = 3;
        Pcg2Package p = define(b, c);
        const int calls = run(b, p, 1, 1.0).calls;
        EXPECT_EQ(calls, 1) << "type " << type;
        EXPECT_EQ(b.s.CONVERGED_FLAG, 1) << "type " << type;
        for (double h : b.heads()) {
            // A zero residual makes the step length of conjugate gradients 0/0. Without a guard in
            // the solver the heads would turn into NaN here.
            EXPECT_TRUE(std::isfinite(h));
            EXPECT_DOUBLE_EQ(h, 5.0) << "type " << type;
        }
    }
}

TEST(Pcg2Solve, IsolatedFixedCellKeepsItsHeadUnderScaling) {
    // A fixed cell whose neighbours are all inactive has a full diagonal of 0.
    CellModel m = plain_grid(4, 3, 1);
    m.ibound[m.cells() - 1] = -1;
    m.start_head[m.cells() - 1] = 9.5;
    // In the 4 x 3 grid the fixed cell has index 11; its neighbours are 10 to the west and 7 to
    // the north. With both inactive, no face is left to give it a diagonal to scale by.
    m.ibound[m.cells() - 2] = 0;
    m.ibound[m.cells() - 5] = 0;
    m.ibound[0] = -1;
    SolverBench b(m);
    Settings c;
    c.type = 2;
    Pcg2Package p = define(b, c);
    run(b, p, 1, 1.0);
    EXPECT_EQ(b.s.CONVERGED_FLAG, 1);
    EXPECT_EQ(b.heads()[m.cells() - 1], 9.5);
}

TEST(Pcg2Solve, NonFiniteValuesAreDivergence) {
    for (int type : {1, 2}) {
        CellModel m = heterogeneous_block_model();
        // Comparisons with NaN are false, so the closure test alone would see an ordinary step
        // that has not closed. The flag 2 sets this case apart, and the step ends after one of the
        // five calls allowed.
        m.source[m.index(2, 2, 3)] = std::numeric_limits<float>::quiet_NaN();
        SolverBench b(m);
        Settings c;
        c.type = type;
        c.mxiter = 5;
        Pcg2Package p = define(b, c);
        const int calls = run(b, p, 1, 1.0).calls;
        EXPECT_EQ(b.s.CONVERGED_FLAG, 2) << "type " << type;
        EXPECT_EQ(calls, 1);
        // The step report is written, with its tables.
        EXPECT_GE(find_line(b.listing(), "0MAXIMUM RESIDUAL FOR EACH ITERATION:"), 0);
    }
}

TEST(Pcg2Solve, PrintLimitAndIntervalSelectTheReport) {
    struct Row {
        int limit, interval, kstp;
        bool summary, tables;
    };
    const Row rows[] = {
        {0, 999, 1, true, false},  // converged, neither last step nor a multiple of the interval
        {0, 2, 2, true, true},     // a multiple of the interval
        {0, 999, 3, true, true},   // the last step of the period
        {1, 1, 3, true, false},    // summary only
        {2, 1, 3, false, false},   // nothing
    };
    for (const Row& r : rows) {
        SolverBench b(heterogeneous_block_model());
        // Makes step 3 the last of the period, which the rows with kstp 3 rely on.
        b.s.NSTP = 3;
        Settings c;
        c.mxiter = 3;
        c.limit = r.limit;
        c.interval = r.interval;
        Pcg2Package p = define(b, c);
        // Keeps the echo written by define() out of the search, so that index 0 is the first line
        // written by the step itself.
        const auto before = b.listing().size();
        run(b, p, r.kstp, 1.0);
        // A step that does not close prints its tables too, so the rows hold for converged steps
        // alone.
        ASSERT_EQ(b.s.CONVERGED_FLAG, 1);
        const auto all = b.listing();
        const std::vector<std::string> lines(all.begin() + before, all.end());
        char summary[80];
        std::snprintf(summary, sizeof summary, "CALLS TO PCG ROUTINE FOR TIME STEP%10d IN STRESS PERIOD",
                      r.kstp);
        int found = 0;
        for (const auto& l : lines) found += l.find(summary) != std::string::npos;
        // Counting the matches also catches a summary that is written twice.
        EXPECT_EQ(found, r.summary ? 1 : 0) << r.limit << " " << r.interval << " " << r.kstp;
        EXPECT_EQ(find_line(lines, "0MAXIMUM HEAD CHANGE FOR EACH ITERATION:") >= 0, r.tables)
            << r.limit << " " << r.interval << " " << r.kstp;
        // The separating line "0" comes first in the report of step 1 alone, and just when a
        // summary is printed.
        EXPECT_EQ(find_line(lines, "0") == 0, r.summary && r.kstp == 1);
        // The count must go back to 0 even when the report is suppressed, or the next step would
        // start with the iterations of this one.
        EXPECT_EQ(p.PCG2_ITERATION_COUNT, 0);
    }
}

TEST(Pcg2Solve, StepWithoutClosurePrintsBothTablesAtTheLastCall) {
    SolverBench b(heterogeneous_block_model());
    b.s.NSTP = 3;
    Settings c;
    c.mxiter = 2;
    c.inner = 2;
    c.hclose = "1e-9";
    c.rclose = "1e-9";
    // Step 2 of 3 with an interval of 999 gives no other reason to print the tables, so their
    // presence shows that the missing closure triggers them. Two calls of two inner iterations
    // make the total of 4.
    c.interval = 999;
    Pcg2Package p = define(b, c);
    const int calls = run(b, p, 2, 1.0).calls;
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(b.s.CONVERGED_FLAG, 0);
    const auto lines = b.listing();
    const int at =
        find_line(lines, "     2 CALLS TO PCG ROUTINE FOR TIME STEP         2 IN STRESS PERIOD       1");
    ASSERT_GE(at, 0);
    EXPECT_NE(lines[at - 1], "0");  // not the first step of the period
    EXPECT_EQ(lines[at + 1], "          4 TOTAL ITERATIONS");
    EXPECT_EQ(lines[at + 2], "0MAXIMUM HEAD CHANGE FOR EACH ITERATION:");
    EXPECT_EQ(table_entries(lines, at + 2, "    HEAD CHANGE  LAYER,ROW,COL"), 4);
    const int res = find_line(lines, "0MAXIMUM RESIDUAL FOR EACH ITERATION:", at);
    ASSERT_GE(res, 0);
    EXPECT_EQ(table_entries(lines, res, "     RESIDUAL    LAYER,ROW,COL"), 4);
    EXPECT_EQ(p.PCG2_ITERATION_COUNT, 0);
}

// ---------------------------------------------------------------- failures

TEST(Pcg2Errors, FactorDiagonalChangingSignStops) {
    for (int type : {0, 1}) {
        CellModel m = plain_grid(4, 4, 1);
        // Index 9 is row 3, column 2 of the 4 x 4 grid, an interior cell, so the sweep has passed
        // several good cells before it meets the changed sign.
        m.storage[9] = -400.0f;  // HDIAG of +400: a full diagonal of the wrong sign
        SolverBench b(m);
        Settings c;
        c.type = type;
        Pcg2Package p = define(b, c);
        EXPECT_EQ(stop_status([&] { run(b, p, 1, 1.0); }), EXIT_INPUT_ERROR);
        const auto lines = b.listing();
        ASSERT_GE(lines.size(), 3u);
        // Just the end of the listing is compared: two blank lines and the message must be the
        // last things written before the stop.
        const std::vector<std::string> tail(lines.end() - 3, lines.end());
        EXPECT_EQ(tail, (std::vector<std::string>{"", "",
                                                  "  CHOLESKY DIAGONAL LESS THAN ZERO -- EXECUTION "
                                                  "TERMINATED (MATRIX NOT DIAGONALLY DOMINANT)"}));
    }
}

TEST(Pcg2Errors, ScalingACellWithoutStorageOrConductanceStops) {
    CellModel m = plain_grid(3, 3, 1);
    for (auto& sc : m.storage) sc = 0.0f;
    m.ibound[0] = -1;
    const int n = 4;  // (row 2, column 2) cut off from its neighbours
    // All four faces have to go: the cell's own entries for the east and south, the west
    // neighbour's at n - 1 and the north neighbour's at n - 3. With storage at 0 as well, the full
    // diagonal is 0, and scaling by it is impossible.
    m.cond_row[n] = m.cond_col[n] = m.cond_row[n - 1] = m.cond_col[n - 3] = 0.0f;
    SolverBench b(m);
    Settings c;
    c.type = 2;
    Pcg2Package p = define(b, c);
    EXPECT_EQ(stop_status([&] { run(b, p, 1, 1.0); }), EXIT_INPUT_ERROR);
    EXPECT_EQ(b.listing().back(),
              "  DIAGONAL OF THE EQUATION NOT NEGATIVE AT LAYER    1, ROW    2, COLUMN    2"
              " -- EXECUTION TERMINATED (CELL WITHOUT STORAGE OR CONDUCTANCE)");
}

}  // namespace cell_pcg_test
}  // namespace pelorin::test

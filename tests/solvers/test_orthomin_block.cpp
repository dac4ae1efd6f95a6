#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "newton/global_system.hpp"
#include "solvers/orthomin.hpp"
#include "support/dense_reference.hpp"
#include "support/listing_check.hpp"
#include "support/test_support.hpp"
#include "utilities/fortran_io.hpp"

namespace pelorin::test {
namespace orthomin_block_test {

constexpr int LIST = 6;

// A compressed-row system in the layout of the global system: the diagonal
// first, then the other columns in ascending order.
struct Csr {
    int n = 0;
    std::vector<std::int32_t> ia, ja;
    std::vector<double> a;
};

Csr csr_of(int n, const std::function<double(int, int)>& entry) {
    Csr m;
    m.n = n;
    m.ia.push_back(1);
    for (int i = 1; i <= n; ++i) {
        m.ja.push_back(i);
        m.a.push_back(entry(i, i));
        for (int j = 1; j <= n; ++j)
            if (j != i && entry(i, j) != 0.0) {
                m.ja.push_back(j);
                m.a.push_back(entry(i, j));
            }
        m.ia.push_back(static_cast<std::int32_t>(m.ja.size()) + 1);
    }
    return m;
}

// Five-point operator on a g x g grid: diagonal 4, neighbours -1 + beta
// toward higher numbers and -1 - beta toward lower ones (beta 0: symmetric
// positive definite).
Csr grid_operator(int g, double beta) {
    return csr_of(g * g, [g, beta](int i, int j) {
        if (i == j) return 4.0;
        const int ri = (i - 1) / g, ci = (i - 1) % g, rj = (j - 1) / g, cj = (j - 1) % g;
        const bool neighbour = (ri == rj && std::abs(ci - cj) == 1) || (ci == cj && std::abs(ri - rj) == 1);
        if (!neighbour) return 0.0;
        return j > i ? -1.0 + beta : -1.0 - beta;
    });
}

// Everything PCG4_ORTHOMIN takes, laid out in one workspace: the solution
// (N rows by `columns`), the right-hand side, the factor and the work
// vectors for S direction slots; the listing on unit 6 in a file.
struct Solve {
    Csr m;
    int columns, slots;
    Workspaces ws;
    int x_at, b_at, p_at, q_at, w_at, r_at, ps_at, qs_at, qq_at;
    std::vector<double> lu;
    std::vector<std::int32_t> act;
    TempDir dir{"orthomin"};
    std::string console;
    bool solved = false;   // what the call returned

    Solve(Csr matrix, int north, int cols = 1) : m(std::move(matrix)), columns(cols), slots(north > 0 ? north : 1) {
        const int n = m.n;
        x_at = ws.reserve_x_double(n * columns);
        b_at = ws.reserve_x_double(n);
        p_at = ws.reserve_x_double(n);
        q_at = ws.reserve_x_double(n);
        w_at = ws.reserve_x_double(n);
        r_at = ws.reserve_x_double(n);
        ps_at = ws.reserve_x_double(n * slots);
        qs_at = ws.reserve_x_double(n * slots);
        qq_at = ws.reserve_x_double(slots);
        ws.X.assign(ws.X_NEXT_FREE + 10, 0.0f);
        lu.assign(m.a.size(), 0.0);
        act.assign(n, 1);
        for (int i = 1; i <= n; ++i) b()(i) = std::sin(1.0 + i);
        fio::reset_for_tests();
        EXPECT_TRUE(fio::open(LIST, (dir / "list.txt").string(), fio::Form::Formatted, fio::Status::Replace));
        orthomin_reset_kept_values();
    }
    ~Solve() { fio::reset_for_tests(); }
    DoubleView x() { return ws.x_double(x_at, m.n * columns); }
    DoubleView b() { return ws.x_double(b_at, m.n); }
    double x(int i, int c = 1) { return x().get((c - 1) * m.n + i); }

    void run(int north, int maxit, float relc, float absc, int print_index, int c = 1, int first = 1,
             int last = -1) {
        const int n = m.n;
        if (last < 0) last = n;
        UTIL_NR_ILU_FACTOR(one_based(std::as_const(m.a)), one_based(lu), one_based(std::as_const(m.ja)),
                           one_based(std::as_const(m.ia)), static_cast<int>(m.a.size()),
                           one_based(std::as_const(act)), first, last);
        const OrthominWork work{ws.x_double(p_at, n),         ws.x_double(q_at, n),
                                ws.x_double(w_at, n),         ws.x_double(r_at, n),
                                ws.x_double(ps_at, n * slots), ws.x_double(qs_at, n * slots),
                                ws.x_double(qq_at, slots)};
        testing::internal::CaptureStdout();
        solved = PCG4_ORTHOMIN(one_based(std::as_const(m.a)), x(), b(), one_based(std::as_const(lu)), work, north,
                               n, maxit, relc, absc, one_based(std::as_const(m.ja)), one_based(std::as_const(m.ia)),
                               LIST, print_index, c, one_based(std::as_const(act)), first, last);
        fio::flush_all();
        console = testing::internal::GetCapturedStdout();
    }
    std::vector<std::string> listing() {
        fio::flush(LIST);
        return trimmed_lines(dir / "list.txt");
    }
    std::vector<double> reference() {
        const std::vector<int> ia(m.ia.begin(), m.ia.end()), ja(m.ja.begin(), m.ja.end());
        std::vector<double> rhs(m.n);
        for (int i = 1; i <= m.n; ++i) rhs[i - 1] = b().get(i);
        return solve_csr_system(m.n, ia, ja, m.a, rhs);
    }
};

const std::vector<std::string> LIMIT_MESSAGE_OF_ZEROS = {
    "", "", "     ORTHOMIN ITERATIONS MAXED OUT. ASSUME CONVERGENCE.",
    "        XRATIO =   0.0000E+00DXNORM =   0.0000E+00RATIO =   0.0000E+00ADCMAX =   0.0000E+00"};

TEST(OrthominBlock, ReachesTheDenseSolution) {
    const struct {
        const char* name;
        double beta;
        int north;
        int max_iterations;
    } cases[] = {
        {"symmetric, conjugate gradients", 0.0, 0, 20},
        {"symmetric, two orthogonalisations", 0.0, 2, 25},
        {"non-symmetric, conjugate gradients", 0.3, 0, 30},
        {"non-symmetric, two orthogonalisations", 0.3, 2, 30},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Solve s(grid_operator(6, c.beta), c.north);
        s.run(c.north, 200, 1.0e-8f, 1.0e-8f, 1);
        const std::vector<double> ref = s.reference();
        for (int i = 1; i <= s.m.n; ++i) EXPECT_NEAR(s.x(i), ref[i - 1], 1e-7) << i;
        const OrthominKept& k = orthomin_kept_values();
        EXPECT_LE(k.XRATIO, 1.0e-8f);
        EXPECT_LE(k.RATIO, 1.0e-8f);
        EXPECT_LE(k.ADCMAX, 1.0e-8f);
        EXPECT_EQ(s.console, "");  // no limit message
        const auto lines = s.listing();
        ASSERT_EQ(lines.size(), 6u);
        EXPECT_EQ(lines[1], "          CONJUGATE GRADIENT ITERATIONS SUMMARY:");
        const int count = std::stoi(lines[2].substr(lines[2].find('=') + 1));
        EXPECT_GT(count, 1);
        EXPECT_LE(count, c.max_iterations);
    }
}

// With at least as many stored directions as unknowns every direction is
// kept orthogonal to all earlier ones, and the exact solution is reached
// within n iterations.
TEST(OrthominBlock, FullOrthogonalisationEndsWithinTheSystemSize) {
    Solve s(grid_operator(2, 0.6), 4);
    s.run(4, 4, 1.0e-12f, 1.0e-12f, 1);
    EXPECT_EQ(s.console, "");
    const std::vector<double> ref = s.reference();
    for (int i = 1; i <= 4; ++i) EXPECT_NEAR(s.x(i), ref[i - 1], 1e-12) << i;
}

TEST(OrthominBlock, AllRowsInactiveLeaveTheValuesUnchanged) {
    Solve s(grid_operator(3, 0.0), 0);
    for (auto& a : s.act) a = 0;
    for (int i = 1; i <= 9; ++i) s.x()(i) = i;
    s.run(0, 10, 1.0e-6f, 1.0e-6f, 1);
    for (int i = 1; i <= 9; ++i) EXPECT_EQ(s.x(i), i);
    EXPECT_EQ(s.console, "");  // a breakdown, not the limit
    const auto lines = s.listing();
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[2], "               ITERATION COUNT     =              1");
}

TEST(OrthominBlock, NoIterationsGiveTheLimitMessageAndTheSummary) {
    Solve s(grid_operator(3, 0.0), 0);
    s.run(0, 0, 1.0e-6f, 1.0e-6f, 1);
    EXPECT_EQ(trimmed_lines_of(s.console), LIMIT_MESSAGE_OF_ZEROS);
    std::vector<std::string> expected = LIMIT_MESSAGE_OF_ZEROS;
    for (const char* line : {"", "          CONJUGATE GRADIENT ITERATIONS SUMMARY:",
                             "               ITERATION COUNT     =              0",
                             "               RELATIVE CLOSURE    =    0.00000",
                             "               ABSOLUTE CLOSURE    =    0.00000",
                             "               ACCELERATION FACTOR =    0.00000"})
        expected.push_back(line);
    EXPECT_EQ(s.listing(), expected);
}

TEST(OrthominBlock, PrintIndexSelectsTableSummaryAndLimitMessage) {
    const struct {
        int print_index;
        bool table, summary;
    } cases[] = {{0, true, true}, {1, false, true}, {2, false, false}, {5, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.print_index);
        Solve s(grid_operator(4, 0.0), 0);
        s.run(0, 2, 1.0e-12f, 1.0e-12f, c.print_index);  // two iterations cannot converge
        EXPECT_EQ(trimmed_lines_of(s.console).size(), 4u);
        const auto lines = s.listing();
        std::vector<std::string> expected;
        if (c.table) {
            expected = {"", "", "          " + std::string(70, '-'),
                        "          ITERATION  REL. ERROR    ABS. ERROR     OMEGA     ADCMAX",
                        "          ---------  ----------    ----------     -----     ------"};
            EXPECT_EQ(lines[5].substr(0, 18), "                 1");
            EXPECT_EQ(lines[6].substr(0, 18), "                 2");
            // 9X, I9, then XRATIO, RATIO, OMEGA, ADCMAX in general form with
            // one leading digit: an exponent-form value reads d.dddd.
            EXPECT_EQ(lines[6].substr(0, 20), "                 2  ");
            const std::string xratio = lines[6].substr(20, 12);
            if (xratio.find('E') != std::string::npos) {
                EXPECT_EQ(xratio[2], '.') << xratio;
            }
        }
        ASSERT_GE(lines.size(), expected.size());
        EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + expected.size()), expected);
        const std::size_t after_table = expected.size() + (c.table ? 2 : 0);
        EXPECT_EQ(lines.size(), after_table + 4 + (c.summary ? 6 : 0));
        EXPECT_EQ(lines[after_table + 2], "     ORTHOMIN ITERATIONS MAXED OUT. ASSUME CONVERGENCE.");
    }
}

TEST(OrthominBlock, SolvesTheGivenColumnOnly) {
    Solve s(grid_operator(3, 0.0), 0, 2);
    for (int i = 1; i <= 9; ++i) s.x()(i) = 7.0;
    s.run(0, 50, 1.0e-10f, 1.0e-10f, 1, 2);
    const std::vector<double> ref = s.reference();
    for (int i = 1; i <= 9; ++i) {
        EXPECT_EQ(s.x(i, 1), 7.0);
        EXPECT_NEAR(s.x(i, 2), ref[i - 1], 1e-8);
    }
}

// Rows outside the block keep their values and act on the block as known
// values, whatever the work vectors held before.
TEST(OrthominBlock, RowsOutsideTheBlockAreHeld) {
    Solve s(grid_operator(3, 0.2), 2);
    for (int i = 1; i <= 9; ++i) s.x()(i) = 0.5 * i;
    // Work vectors left over from an earlier solve.
    s.ws.x_double(s.p_at, 9)(1) = 1.0e6;
    s.ws.x_double(s.w_at, 9)(9) = -1.0e6;
    s.run(2, 100, 1.0e-12f, 1.0e-12f, 1, 1, 2, 8);
    EXPECT_EQ(s.x(1), 0.5);
    EXPECT_EQ(s.x(9), 4.5);
    // The reduced system of rows 2..8 with rows 1 and 9 moved to the right.
    Csr reduced = csr_of(7, [&](int i, int j) {
        for (int p = s.m.ia[i]; p < s.m.ia[i + 1]; ++p)
            if (s.m.ja[p - 1] == j + 1) return s.m.a[p - 1];
        return 0.0;
    });
    std::vector<double> rhs(7);
    for (int i = 2; i <= 8; ++i) {
        double v = s.b().get(i);
        for (int p = s.m.ia[i - 1]; p < s.m.ia[i]; ++p) {
            const int j = s.m.ja[p - 1];
            if (j == 1 || j == 9) v -= s.m.a[p - 1] * s.x(j);
        }
        rhs[i - 2] = v;
    }
    const std::vector<int> ia(reduced.ia.begin(), reduced.ia.end()), ja(reduced.ja.begin(), reduced.ja.end());
    const std::vector<double> ref = solve_csr_system(7, ia, ja, reduced.a, rhs);
    for (int i = 2; i <= 8; ++i) EXPECT_NEAR(s.x(i), ref[i - 2], 1e-9) << i;
}

// The call tells its caller whether the block is solved: the closure test
// passed, or the residual, divided by its diagonal, is nowhere above ABSC at
// the start (the start is the solution; the relative tests have nothing
// left to reduce) or at the end (a breakdown at a vanished residual), or
// the iterations broke down at a residual whose squares sum below the floor
// of the breakdown test. A limit short of that is not solved, whatever the
// limit message says.
TEST(OrthominBlock, ReportsWhetherTheBlockIsSolved) {
    const struct {
        const char* name;
        double scale;          // of the matrix
        double rhs_scale;      // of the right-hand side
        double start_offset;   // start: the solution plus this (0: the start is 0)
        int maxit;
        float relc, absc;
        bool all_inactive, limit_message, solved;
    } cases[] = {
        {"closure test passed", 1.0, 1.0, 0.0, 200, 1.0e-8f, 1.0e-8f, false, false, true},
        {"limit short of the closure", 1.0, 1.0, 0.0, 2, 1.0e-12f, 1.0e-12f, false, true, false},
        {"no iteration from a start off the solution", 1.0, 1.0, 0.0, 0, 1.0e-6f, 1.0e-6f, false, true, false},
        {"start within the absolute closure, relative test out of reach", 1.0, 1.0, 1.0e-9, 1, 0.0f, 1.0e-6f,
         false, true, true},
        {"all rows inactive: a breakdown at once", 1.0, 1.0, 0.0, 10, 1.0e-6f, 1.0e-6f, true, false, true},
        // Small diagonals: the products vanish while the residual, over
        // its diagonal, is still above the absolute closure; the residual
        // itself is below the floor of the breakdown test, where no
        // direction can reduce it further.
        {"breakdown short of the absolute closure, at a residual below the floor", 1.0e-6, 1.0e-14, 0.0, 10,
         1.0e-6f, 1.0e-10f, false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Csr m = grid_operator(4, 0.0);
        for (double& v : m.a) v *= c.scale;
        Solve s(m, 0);
        for (int i = 1; i <= s.m.n; ++i) s.b()(i) = c.rhs_scale * s.b().get(i);
        if (c.all_inactive)
            for (auto& a : s.act) a = 0;
        if (c.start_offset != 0.0) {
            const std::vector<double> ref = s.reference();
            for (int i = 1; i <= s.m.n; ++i) s.x()(i) = ref[i - 1] + (i % 2 == 0 ? c.start_offset : -c.start_offset);
        }
        s.run(0, c.maxit, c.relc, c.absc, 1);
        EXPECT_EQ(s.solved, c.solved);
        EXPECT_EQ(s.console.empty(), !c.limit_message) << s.console;
    }
}

}  // namespace orthomin_block_test
}  // namespace pelorin::test

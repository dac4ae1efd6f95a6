// Residual backtracking on small systems whose residual the test controls:
// each row holds its diagonal 1 (and, where a case says so, one more entry),
// so the residual of row k is NR_RHS(k) - HNEW(k), and the heads of a
// "solve" are set by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "basic/shared_data.hpp"
#include "newton/nr_backtrack_surface.hpp"
#include "newton/nr_backtracking.hpp"
#include "support/listing_check.hpp"
#include "support/test_support.hpp"
#include "utilities/fortran_io.hpp"

namespace pelorin::test {
namespace nr_backtracking_test {

// The listing lines (unit 6 on the console) written by f, which must not stop the run.
std::vector<std::string> listing_of(const std::function<void()>& f) {
    const StopOutcome outcome = run_until_stop(f);
    EXPECT_FALSE(outcome.stopped);
    return trimmed_lines_of(outcome.console);
}

// `cells` grid cells in one row and `well_nodes` further nodes after them,
// every row holding only its diagonal 1, every node active, heads 0, NR_RHS 0.
struct System {
    SharedData s;
    std::vector<std::string> allocation_lines;

    explicit System(int cells, int well_nodes = 0) {
        fio::reset_for_tests();
        const int n = cells + well_nodes;
        s.NCOL = cells;
        s.NROW = s.NLAY = 1;
        s.SUBSURFACE_NODE_COUNT = cells;
        s.TOTAL_NODE_COUNT = n;
        s.HNEW_AT = s.ws.reserve_x_double(n);
        s.IBOUND_AT = s.ws.reserve_x(n);
        s.NR_RHS_AT = s.ws.reserve_x_double(n);
        s.IBACKTR = 1;
        allocation_lines = listing_of([&] { UTIL_NR_BACKTRACK_ALLOCATE(s); });
        s.ws.X.assign(static_cast<std::size_t>(s.ws.X_NEXT_FREE + 10), 0.0f);
        for (int k = 1; k <= n; ++k) {
            s.IBOUND()(k) = 1;
            s.NR_IA.push_back(k);
            s.NR_JA.push_back(k);
            s.NR_A.push_back(1.0);
        }
        s.NR_IA.push_back(n + 1);
        s.NR_ACTIVE_MAP.assign(static_cast<std::size_t>(n) + 1, 0);
        s.NR_NNZ = n;
        s.HCLOSE = 0.01f;
        s.BFACT = 0.5f;
        s.RESRED = 0.5f;
    }
    void heads(const std::vector<double>& h) {
        for (std::size_t k = 0; k < h.size(); ++k) s.HNEW()(k + 1) = h[k];
    }
    void rhs(const std::vector<double>& b) {
        for (std::size_t k = 0; k < b.size(); ++k) s.NR_RHS()(k + 1) = b[k];
    }
    std::vector<double> values(DoubleView v) const {
        std::vector<double> out;
        for (std::size_t k = 1; k <= v.size(); ++k) out.push_back(v(k));
        return out;
    }
    std::vector<double> heads() { return values(s.HNEW()); }
    std::vector<double> accepted() { return values(s.BT_ACCEPTED_HEADS()); }

    // Start of the step (first check at KITER 1), then a solve that moves
    // the heads to h and records its step.
    std::vector<std::string> start_and_solve(const std::vector<double>& h) {
        s.KITER = 1;
        std::vector<std::string> lines = listing_of([&] {
            UTIL_NR_BACKTRACK_INIT(s);
            UTIL_NR_BACKTRACK_CHECK(s);
        });
        heads(h);
        UTIL_NR_BACKTRACK_STEP(s);
        s.KITER = 2;
        return lines;
    }
    std::vector<std::string> check() {
        return listing_of([&] { UTIL_NR_BACKTRACK_CHECK(s); });
    }
};

std::string report_line(int count, const std::string& accepted, const std::string& incoming, int ibt) {
    char line[200];
    std::snprintf(line, sizeof line, " BACKTRACK COUNT=%3d ACCEPTED RESIDUAL=%sINCOMING RESIDUAL=%sIBT=%3d", count,
                  accepted.c_str(), incoming.c_str(), ibt);
    return rtrim(line);
}

TEST(Backtracking, AllocationReservesTwoVectorsAndReportsThem) {
    SharedData s;
    s.TOTAL_NODE_COUNT = 5;
    s.ws.X_NEXT_FREE = 101;
    fio::reset_for_tests();
    EXPECT_EQ(listing_of([&] { UTIL_NR_BACKTRACK_ALLOCATE(s); }),
              (std::vector<std::string>{"         20 ELEMENTS IN X ARRAY ARE USED BY RESIDUAL BACKTRACKING",
                                        "        120 ELEMENTS OF X ARRAY USED"}));
    EXPECT_EQ(s.HPREV_OFFSET, 101);
    EXPECT_EQ(s.STEP_VECTOR_OFFSET, 111);
    EXPECT_EQ(s.ws.X_NEXT_FREE, 121);

    s.LIST_UNIT = 77;   // connected to nothing: the write fails
    const StopOutcome failed = run_until_stop([&] { UTIL_NR_BACKTRACK_ALLOCATE(s); });
    EXPECT_TRUE(failed.stopped);
    EXPECT_EQ(failed.status, 1);
    EXPECT_EQ(failed.console, " Error: in writing the output file\n");
}

TEST(Backtracking, ResidualOverTheGridSurfaceAndActiveRowsOnly) {
    struct Case {
        const char* name;
        std::function<void(System&)> set;
        double R;
    };
    // Residuals b - h of the three cells: 1, 2, 3 (squares 1, 4, 9); the two
    // well nodes have residual 5 each.
    const Case cases[] = {
        {"every row", [](System&) {}, 14.0},
        {"a fixed-head row does not count", [](System& t) { t.s.IBOUND()(2) = -1; }, 10.0},
        {"an inactive row does not count", [](System& t) { t.s.IBOUND()(3) = 0; }, 5.0},
        {"overland rows count: the first well node read as one", [](System& t) { t.s.OLF_NODE_COUNT = 1; },
         39.0},
        {"with IBONO, a column outside the view does not count",
         [](System& t) {
             // row 1 gets the entry (1, 2) of value 1, which would make its
             // residual 1 - 1 * 1 = 0, but column 2 is outside the view
             t.s.NR_JA = {1, 2, 2, 3, 4, 5};
             t.s.NR_A = {1.0, 1.0, 1.0, 1.0, 1.0, 1.0};
             t.s.NR_IA = {1, 3, 4, 5, 6, 7};
             t.s.IBONO = 1;
             t.s.NR_ACTIVE_MAP = {1, 0, 2, 3, 4, 5};
         },
         1.0 + 9.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        System t(3, 2);
        t.heads({0.0, 1.0, 2.0, 0.0, 0.0});
        t.rhs({1.0, 3.0, 5.0, 5.0, 5.0});
        c.set(t);
        const GlobalResidual r = global_system_residual(t.s);
        EXPECT_DOUBLE_EQ(r.R, c.R);
        EXPECT_EQ(r.first_non_finite_row, 0);
    }
}

TEST(Backtracking, FirstIterationRecordsTheReferenceAndChangesNothing) {
    System t(3);
    t.heads({0.5, 0.0, 0.0});
    t.rhs({1.0, 1.0, 1.0});   // R = 0.25 + 1 + 1
    const auto lines = t.start_and_solve({0.5, 0.0, 0.0});
    EXPECT_EQ(lines, (std::vector<std::string>{" OUTER ITERATION NUMBER:     1",
                                               report_line(0, "   2.250000    ", "   2.250000    ", 0)}));
    EXPECT_EQ(t.s.BT_REFERENCE_RESIDUAL, 2.25 + 1.000000013351432e-10);
    EXPECT_EQ(t.heads(), (std::vector<double>{0.5, 0.0, 0.0}));
    EXPECT_EQ(t.accepted(), (std::vector<double>{0.5, 0.0, 0.0}));
    EXPECT_EQ(t.s.IBT, 0);
    EXPECT_EQ(t.s.BTDAMP, 1.0f);
}

TEST(Backtracking, ResidualRisingLessThanTheReductionFactorIsAccepted) {
    System t(3);
    t.s.RESRED = 1.5f;
    t.rhs({1.0, 1.0, 1.0});                                 // R at the start: 3
    t.start_and_solve({-0.1, -0.1, -0.1});                  // R = 3 * 1.21 = 3.63
    EXPECT_EQ(t.check(), (std::vector<std::string>{" OUTER ITERATION NUMBER:     2",
                                                   report_line(0, "   3.630000    ", "   3.630000    ", 0)}));
    EXPECT_EQ(t.s.IBT, BT_ACCEPTED);
    EXPECT_EQ(t.heads(), (std::vector<double>{-0.1, -0.1, -0.1}));
    EXPECT_EQ(t.accepted(), t.heads());
    EXPECT_NEAR(t.s.BT_REFERENCE_RESIDUAL, 3.63, 1e-12);

    // SOLVER_PRINT_INDEX 2 accepts without the report.
    System quiet(3);
    quiet.s.RESRED = 1.5f;
    quiet.s.SOLVER_PRINT_INDEX = 2;
    quiet.rhs({1.0, 1.0, 1.0});
    quiet.start_and_solve({-0.1, -0.1, -0.1});
    EXPECT_TRUE(quiet.check().empty());
    EXPECT_EQ(quiet.s.IBT, BT_ACCEPTED);
}

TEST(Backtracking, StepHalvedTwiceThenAcceptedBelowTheClosure) {
    System t(3);
    const double step = 4.0 * static_cast<double>(t.s.HCLOSE);
    t.rhs({100.0, 100.0, 100.0});
    t.start_and_solve({step, 0.0, 0.0});   // the residual hardly falls: above 0.5 x the reference
    EXPECT_TRUE(t.check().empty());
    EXPECT_EQ(t.s.IBT, BT_SHORTENED);
    EXPECT_EQ(t.s.BTDAMP, 0.5f);
    EXPECT_EQ(t.heads(), (std::vector<double>{0.5 * step, 0.0, 0.0}));
    EXPECT_TRUE(t.check().empty());
    EXPECT_EQ(t.s.IBT, BT_SHORTENED);
    EXPECT_EQ(t.heads(), (std::vector<double>{0.25 * step, 0.0, 0.0}));   // 0.25 * 4 HCLOSE is not below HCLOSE
    const double R = std::pow(100.0 - 0.25 * step, 2) + 2.0e4;
    const auto lines = t.check();   // 0.125 * 4 HCLOSE is
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], " OUTER ITERATION NUMBER:     2");
    EXPECT_EQ(lines[1], report_line(2, fio::format("(G15.7)", R), fio::format("(G15.7)", std::pow(100.0 - step, 2) + 2.0e4),
                                    -1));
    EXPECT_EQ(t.s.IBT, BT_ACCEPTED_SMALL_STEP);
    EXPECT_EQ(t.heads(), (std::vector<double>{0.25 * step, 0.0, 0.0}));
    EXPECT_EQ(t.accepted(), t.heads());
    EXPECT_EQ(t.s.BTDAMP, 1.0f);
    EXPECT_EQ(t.s.BT_COUNT, 0);
    EXPECT_EQ(t.s.BT_REFERENCE_RESIDUAL, R);
}

TEST(Backtracking, ShorteningsAreBoundedAndTheBoundIsReported) {
    System t(2);
    t.s.BFACT = 0.999999f;   // the largest step factor allowed
    const double step = 1000.0;
    t.rhs({100.0, 100.0});
    t.start_and_solve({step, 0.0});   // R = 900^2 + 100^2, far above the reference
    float damp = 1.0f;
    for (int shortening = 1; shortening <= BT_MAX_SHORTENINGS; ++shortening) {
        SCOPED_TRACE(shortening);
        EXPECT_TRUE(t.check().empty());
        EXPECT_EQ(t.s.IBT, BT_SHORTENED);
        damp *= 0.999999f;
        EXPECT_EQ(t.heads()[0], step * static_cast<double>(damp));
    }
    const auto lines = t.check();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], " BACKTRACKING: THE RESIDUAL DID NOT FALL IN 10 SHORTENINGS OF THE STEP; THE STEP IS ACCEPTED"
                        " AS IT STANDS");
    EXPECT_EQ(lines[1], " OUTER ITERATION NUMBER:     2");
    EXPECT_EQ(lines[2].substr(0, 20), " BACKTRACK COUNT= 10");
    EXPECT_EQ(t.s.IBT, BT_ACCEPTED_SMALL_STEP);
    EXPECT_EQ(t.heads()[0], step * static_cast<double>(damp));
    EXPECT_EQ(t.accepted(), t.heads());
}

TEST(Backtracking, ResidualThatIsNotFiniteIsNeverAccepted) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const std::string diverged_at = " OUTER ITERATION     2: THE RESIDUAL OF THE GLOBAL SYSTEM IS NOT FINITE (FIRST AT NODE";
    {
        SCOPED_TRACE("at the first iteration");
        System t(3);
        t.rhs({1.0, nan, 1.0});
        t.s.KITER = 1;
        std::vector<std::string> lines = listing_of([&] {
            UTIL_NR_BACKTRACK_INIT(t.s);
            UTIL_NR_BACKTRACK_CHECK(t.s);
        });
        EXPECT_EQ(lines, (std::vector<std::string>{" OUTER ITERATION     1: THE RESIDUAL OF THE GLOBAL SYSTEM IS NOT"
                                                   " FINITE (FIRST AT NODE         2); THE ITERATIONS END AS NOT CONVERGED"}));
        EXPECT_EQ(t.s.IBT, BT_DIVERGED);
    }
    {
        SCOPED_TRACE("a later iteration: shortened while the step allows, then diverged");
        System t(3);
        const double step = 4.0 * static_cast<double>(t.s.HCLOSE);
        t.rhs({1.0, 1.0, 1.0});
        t.start_and_solve({step, 0.0, 0.0});
        t.s.NR_RHS()(3) = inf;   // the system at the new heads is not finite
        EXPECT_TRUE(t.check().empty());
        EXPECT_EQ(t.s.IBT, BT_SHORTENED);
        EXPECT_TRUE(t.check().empty());
        EXPECT_EQ(t.s.IBT, BT_SHORTENED);
        EXPECT_EQ(t.check(), (std::vector<std::string>{diverged_at + "         3); THE ITERATIONS END AS NOT CONVERGED"}));
        EXPECT_EQ(t.s.IBT, BT_DIVERGED);
        EXPECT_EQ(t.accepted(), (std::vector<double>{0.0, 0.0, 0.0}));   // nothing accepted
    }
    {
        SCOPED_TRACE("a step that is not finite cannot be shortened");
        System t(3);
        t.rhs({1.0, 1.0, 1.0});
        t.start_and_solve({0.0, nan, 0.0});
        EXPECT_EQ(t.check(), (std::vector<std::string>{" OUTER ITERATION     2: THE STEP OF THE LAST SOLVE IS NOT FINITE"
                                                       " (FIRST AT NODE         2); THE ITERATIONS END AS NOT CONVERGED"}));
        EXPECT_EQ(t.s.IBT, BT_DIVERGED);
    }
}

// A cell that the formulation dries or wets between the solve and the check
// keeps the head the formulation gave it (HDRY, or the wetted head) when the
// step is shortened; the others are pulled back, and only their step decides
// whether the shortened step is below the closure.
TEST(Backtracking, CellDriedOrWettedSinceTheSolveKeepsItsHead) {
    struct Case {
        const char* name;
        bool dry_at_solve;   // cell 3 inactive when the solve's step was recorded
        std::int32_t ibound_at_check;
        double head_at_check;
    };
    const Case cases[] = {{"dried by the formulation", false, 0, -999.0}, {"wetted by the formulation", true, 1, 5.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        System t(3);
        const double step = 4.0 * static_cast<double>(t.s.HCLOSE);
        t.rhs({100.0, 100.0, 0.0});
        if (c.dry_at_solve) {
            t.s.IBOUND()(3) = 0;
            t.heads({0.0, 0.0, -999.0});
        }
        t.start_and_solve({step, step, c.dry_at_solve ? -999.0 : 2.0});
        t.s.IBOUND()(3) = c.ibound_at_check;
        t.s.HNEW()(3) = c.head_at_check;
        EXPECT_TRUE(t.check().empty());
        EXPECT_EQ(t.s.IBT, BT_SHORTENED);
        EXPECT_EQ(t.heads(), (std::vector<double>{0.5 * step, 0.5 * step, c.head_at_check}));
    }
}

TEST(Backtracking, StepIsTheChangeFromTheAcceptedIterate) {
    System t(3, 1);
    t.heads({1.0, 2.0, 3.0, 4.0});
    t.s.KITER = 1;
    UTIL_NR_BACKTRACK_INIT(t.s);
    t.heads({1.5, 1.0, 3.0, 6.0});
    UTIL_NR_BACKTRACK_STEP(t.s);
    EXPECT_EQ(t.values(t.s.BT_STEP()), (std::vector<double>{0.5, -1.0, 0.0, 2.0}));
}

// The twin of the decoupled surface iterations: one cell (whose residual
// never counts and whose head never moves) and two surface rows. KITER 1
// takes R + 1 as the reference; a step that raises the residual is halved
// until it falls, or until the damped step is below HCLOSE (accepted, -1).
TEST(NrBacktrackSurface, DampsTheSurfaceRowsOnlyUntilTheResidualFallsOrTheStepIsSmall) {
    System sys(1, 2);
    SharedData& s = sys.s;
    s.RESRED = 1.0f;
    s.HCLOSE = 0.3f;
    sys.rhs({7.0, 1.0, 1.0});
    s.KITER = 1;
    UTIL_NR_BACKTRACK_INIT(s);
    EXPECT_TRUE(listing_of([&] { UTIL_NR_BACKTRACK_CHECK_SURFACE(s); }).empty());
    EXPECT_EQ(s.BT_REFERENCE_RESIDUAL, 3.0);   // R = 1 + 1 at zero heads, plus 1

    // A solve to (9, 3, 1): R = 4 > 3, the surface step is halved.
    sys.heads({9.0, 3.0, 1.0});
    UTIL_NR_BACKTRACK_STEP_SURFACE(s);
    s.KITER = 2;
    listing_of([&] { UTIL_NR_BACKTRACK_CHECK_SURFACE(s); });
    EXPECT_EQ(s.IBT, BT_SHORTENED);
    EXPECT_EQ(sys.heads(), (std::vector<double>{9.0, 1.5, 0.5}));
    // R = 0.5 at the damped heads: accepted.
    std::vector<std::string> lines = listing_of([&] { UTIL_NR_BACKTRACK_CHECK_SURFACE(s); });
    EXPECT_EQ(s.IBT, BT_ACCEPTED);
    EXPECT_EQ(lines, (std::vector<std::string>{" OUTER ITERATION NUMBER:     2",
                                               " BACKTRACK COUNT=     1 ACCEPTED RESIDUAL=  0.5000000"}));
    EXPECT_EQ(sys.accepted(), (std::vector<double>{0.0, 1.5, 0.5}));
    EXPECT_EQ(s.BTDAMP, 1.0f);

    // The next solve moves the first surface head by 1: R = 2.5 > 0.5, halved
    // to 2.0 (R = 1.25, still too large); the quarter step 0.25 is below HCLOSE.
    sys.heads({9.0, 2.5, 0.5});
    UTIL_NR_BACKTRACK_STEP_SURFACE(s);
    s.KITER = 3;
    listing_of([&] { UTIL_NR_BACKTRACK_CHECK_SURFACE(s); });
    EXPECT_EQ(s.IBT, BT_SHORTENED);
    lines = listing_of([&] { UTIL_NR_BACKTRACK_CHECK_SURFACE(s); });
    EXPECT_EQ(s.IBT, BT_ACCEPTED_SMALL_STEP);
    EXPECT_EQ(sys.heads(), (std::vector<double>{9.0, 2.0, 0.5}));
    EXPECT_EQ(lines.back(), " BACKTRACK COUNT=     1 ACCEPTED RESIDUAL=   1.250000");
}

}  // namespace nr_backtracking_test
}  // namespace pelorin::test

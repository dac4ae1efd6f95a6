// An unconfined strip solved by PCG4 with Picard iterations and with
// Newton-Raphson (with and without residual backtracking): a convertible
// layer (K = 10 on a bottom at 0 under a top at 20) of 21 cells of 10 by 10
// between fixed heads of 10 (column 1) and 5 (column 21). Between the fixed
// centres (L = 200) Dupuit flow gives h^2 = 100 - 75 x / L, and the flow
// 10 * 10 * (100 - 25) / (2 * 200) = 18.75 enters at column 1 and leaves at
// column 21. The arithmetic mean of the saturated thickness on each face
// makes the discrete heads follow the parabola as well; central weighting
// of the saturated fractions matches it, so the Newton terms are the exact
// derivative and Newton converges quadratically. A second start, with heads
// of 0.5 just above the bottom, makes the first full Newton step overshoot:
// backtracking (BFACT 0.5, RESRED 0.9) shortens it.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "support/flow_model_run.hpp"
#include "support/listing_check.hpp"
#include "support/test_support.hpp"

namespace pelorin::test {
namespace nr_unconfined_strip_test {

constexpr double HCLOSE = 1.0e-6;

double dupuit_head(int j) {
    const double x = 10.0 * (j - 1);
    return std::sqrt(100.0 - 75.0 * x / 200.0);
}

struct StripRun {
    std::vector<double> heads;
    int iterations = 0;
    double discrepancy = 1e9;   // percent, of the rates
    double rate_in = 0.0, rate_out = 0.0;
    std::vector<std::string> listing;
};

// The outer iterations of the step, from " n ITERATIONS FOR TIME STEP ...".
int iterations_of(const std::vector<std::string>& lst) {
    for (const std::string& line : lst) {
        const auto at = line.find(" ITERATIONS FOR TIME STEP");
        if (at != std::string::npos) return std::stoi(line.substr(0, at));
    }
    return 0;
}

// The rate column of the last " PERCENT DISCREPANCY =" line.
double rate_discrepancy(const std::vector<std::string>& lst) {
    double d = 1e9;
    for (const std::string& line : lst) {
        const auto at = line.rfind("PERCENT DISCREPANCY =");
        if (at != std::string::npos && line.find("PERCENT DISCREPANCY =") != at)
            d = std::stod(line.substr(at + 21));
    }
    return d;
}

// One variant (name file) of the strip; `start` replaces the starting head
// of the 19 active cells (9.0 in the fixture) when given.
StripRun run_strip(const std::string& variant, const std::string& start = "") {
    TempDir dir;
    copy_fixture("tests/models/nr_unconfined_strip", dir.path());
    if (!start.empty()) {
        std::string from = "10.0", to = "10.0";
        for (int j = 0; j < 19; ++j) {
            from += " 9.0";
            to += " " + start;
        }
        replace_in_file(dir / "s.bas", from + " 5.0", to + " 5.0");
    }
    const RunResult r = run_program(dir.path(), {"3", variant + ".nam"});
    StripRun out;
    EXPECT_EQ(r.exit_status, 0) << variant << "\n" << r.console;
    out.listing = trimmed_lines(dir / (variant + ".lst"));
    const auto heads = read_layer_arrays(dir / (variant + ".hds"), false);
    EXPECT_EQ(heads.size(), 1u) << variant;
    if (heads.size() != 1u) return out;
    for (float v : heads[0].values) out.heads.push_back(v);
    out.iterations = iterations_of(out.listing);
    out.discrepancy = rate_discrepancy(out.listing);
    const auto tables = budget_tables(out.listing);
    if (!tables.empty()) {
        if (const BudgetTableTerm* fixed = tables.back().term("   CONSTANT HEAD")) {
            out.rate_in = fixed->rate_in;
            out.rate_out = fixed->rate_out;
        }
    }
    return out;
}

// The parabola, the fixed-head flow and the balance of one run.
void expect_dupuit(const StripRun& run) {
    ASSERT_EQ(run.heads.size(), 21u);
    for (int j = 1; j <= 21; ++j) {
        const double expected = dupuit_head(j);
        EXPECT_NEAR(run.heads[static_cast<std::size_t>(j - 1)], expected, 0.01 * expected) << "column " << j;
    }
    EXPECT_NEAR(run.rate_in, 18.75, 0.01);
    EXPECT_NEAR(run.rate_out, 18.75, 0.01);
    EXPECT_LE(std::fabs(run.discrepancy), 0.01) << joined(run.listing);
    EXPECT_GT(run.iterations, 0);
}

// The counts and residuals of the report lines " BACKTRACK COUNT=nnn
// ACCEPTED RESIDUAL=<G15.7>INCOMING RESIDUAL=<G15.7>IBT=nnn".
struct BacktrackReport {
    int count;
    double accepted, incoming;
};
std::vector<BacktrackReport> backtrack_reports(const std::vector<std::string>& lst) {
    std::vector<BacktrackReport> out;
    const std::string head = " BACKTRACK COUNT=";
    for (const std::string& line : lst) {
        if (line.rfind(head, 0) != 0 || line.size() < 90) continue;
        out.push_back({std::stoi(line.substr(17, 3)), std::stod(line.substr(39, 15)), std::stod(line.substr(72, 15))});
    }
    return out;
}

TEST(NewtonUnconfinedStrip, PicardAndNewtonReachTheDupuitParabola) {
    const StripRun picard = run_strip("picard");
    const StripRun newton = run_strip("newton");
    const StripRun backtrack = run_strip("backtrack");
    for (const StripRun* run : {&picard, &newton, &backtrack}) expect_dupuit(*run);
    // The same heads within twice the closure (the saved heads are 4-byte
    // reals: their rounding near 10 is below 1e-6).
    for (std::size_t j = 0; j < 21; ++j) {
        EXPECT_NEAR(newton.heads[j], picard.heads[j], 2.0 * HCLOSE + 1e-6) << "column " << j + 1;
        EXPECT_NEAR(backtrack.heads[j], picard.heads[j], 2.0 * HCLOSE + 1e-6) << "column " << j + 1;
    }
    EXPECT_LT(newton.iterations, picard.iterations);
    EXPECT_LT(backtrack.iterations, picard.iterations);

    // Picard says nothing of Newton; the Newton runs echo their options, and
    // backtracking reports each accepted outer iteration.
    EXPECT_LT(find_block(picard.listing, {"0FLOW SOLVER USES N-R METHOD"}), 0);
    EXPECT_GE(find_block(newton.listing, {"0FLOW SOLVER USES N-R METHOD",
                                          "          BACKTRACKING INDEX (IBACKTR)  =        0"}),
              0)
        << joined(newton.listing);
    EXPECT_GE(find_block(backtrack.listing, {"0FLOW SOLVER USES N-R METHOD",
                                             "          BACKTRACKING INDEX (IBACKTR)  =        1",
                                             "          BACKTRACKING FACTOR  (BFACT)  =    0.50000E+00",
                                             "    RESIDUAL REDUCTION FACTOR (RESRED)  =    0.90000E+00"}),
              0)
        << joined(backtrack.listing);
    EXPECT_GE(find_block(backtrack.listing, {" OUTER ITERATION NUMBER:     1"}), 0);
    EXPECT_GE(find_block(backtrack.listing, {" OUTER ITERATION NUMBER:     2"}), 0);
    EXPECT_EQ(backtrack_reports(backtrack.listing).size(), static_cast<std::size_t>(backtrack.iterations));
}

TEST(NewtonUnconfinedStrip, BacktrackingShortensAnOvershootingStep) {
    const StripRun newton = run_strip("newton", "0.5");
    const StripRun backtrack = run_strip("backtrack", "0.5");
    expect_dupuit(newton);
    expect_dupuit(backtrack);
    for (std::size_t j = 0; j < newton.heads.size() && j < backtrack.heads.size(); ++j)
        EXPECT_NEAR(backtrack.heads[j], newton.heads[j], 2.0 * HCLOSE + 1e-6) << "column " << j + 1;
    EXPECT_LT(backtrack.iterations, newton.iterations);

    // One report per outer iteration. The first records the reference; each
    // later one accepted a residual at most RESRED times the one accepted
    // before it (no step fell below HCLOSE here), and at least one outer
    // iteration needed shortenings, its incoming residual above the bound.
    const std::vector<BacktrackReport> reports = backtrack_reports(backtrack.listing);
    ASSERT_EQ(reports.size(), static_cast<std::size_t>(backtrack.iterations)) << joined(backtrack.listing);
    EXPECT_EQ(reports[0].count, 0);
    bool shortened = false;
    for (std::size_t i = 1; i < reports.size(); ++i) {
        SCOPED_TRACE(i + 1);
        EXPECT_LE(reports[i].accepted, 0.9 * reports[i - 1].accepted * (1.0 + 1e-6));
        if (reports[i].count > 0) {
            shortened = true;
            EXPECT_GT(reports[i].incoming, 0.9 * reports[i - 1].accepted);
        } else {
            EXPECT_EQ(reports[i].incoming, reports[i].accepted);
        }
    }
    EXPECT_TRUE(shortened) << joined(backtrack.listing);
}

}  // namespace nr_unconfined_strip_test
}  // namespace pelorin::test

// The older streamflow-routing package on a one-layer row of four cells:
// four one-reach segments, two headwaters (segment 1, ICALC 0, 64 long;
// segment 2, ICALC 1, 32 long) flowing into segment 4 (ICALC 2, eight-point
// section, 128 long), and segment 3 (ICALC 4, rating table, 16 long)
// diverted from segment 1. Lengths are powers of two, so every derived
// reach row is exact in 4-byte arithmetic: the one reach of a segment of
// length L has its midpoint at L / 2, where a pair of end values u, d gives
// (u + d) / 2.
//
// The define, read and period steps run in this process on s.sfr; one
// whole run (heads held by general-head boundaries) routes the network.
#include <gtest/gtest.h>

#include "streams/sfr1_fixture.hpp"
#include <cmath>

#include "support/program_model_run.hpp"
#include "support/stream_listing.hpp"
#include "support/test_support.hpp"

namespace pelorin {
namespace sfr1_network_test {

const char* FIXTURE = "tests/models/sfr1_network";

class Sfr1Network : public test::Sfr1Test {
protected:
    void read_network() {
        test::copy_fixture(FIXTURE, dir_.path());
        define_and_read(test::read_text(dir_ / "s.sfr"));
        period(1);
    }
};

TEST_F(Sfr1Network, CountsListingAndClassification) {
    read_network();
    const std::string bed_ends_2 =
        "     2  2.000E+00 1.000E+00 1.000E+00 1.000E+00 1.010E+02 1.000E+02 6.000E+00 4.000E+00" +
        std::string(20, ' ') + " 3.000E-02";
    const std::string bed_ends_4 =
        "     4  1.000E+00 1.000E+00 1.000E+00 1.000E+00 9.700E+01 9.500E+01" + std::string(40, ' ') +
        " 3.500E-02 5.000E-02";
    EXPECT_TRUE(listed({
        // 23 x 4 + 183 x 4 + 2 x 4 + 11 + 8; 5 x 4 + 6 x 4 + 4
        {"        851 ELEMENTS IN RX ARRAY ARE USED BY SFR", "         48 ELEMENTS IN IR ARRAY ARE USED BY SFR"},
        {"   " + std::string(50, '-'), "       1      1      1       1        1     6.400E+01",
         "       1      1      2       2        1     3.200E+01", "       1      1      3       3        1     1.600E+01",
         "       1      1      4       4        1     1.280E+02", "", "", ""},
        {" CLASSIFICATION & COUNT OF STREAM SEGMENTS BASED ON SOURCE OF INFLOW:", "",
         "                HEADWATER     DIVERSION     RECEIVES TRIBUTARY FLOW",
         "                ---------     ---------     -----------------------",
         "                     2              1               1", "", "", "",
         "                    INPUT DATA FOR EACH STREAM SEGMENT"},
        {"      1  6.400E+01 2.500E+00 8.000E+00 6.250E-02 1.250E-01    0        4        0        0",
         "      2  3.200E+01 1.000E+00 4.000E+00 6.250E-02 1.250E-01    1        4        0        0",
         "      3  1.600E+01 5.000E-01 2.000E+00 6.250E-02 1.250E-01    4        0        1       -1",
         "      4  1.280E+02 0.000E+00 1.000E+00 6.250E-02 1.250E-01    2        0        0        0"},
        {"     1  1.500E+00 5.000E-01 1.000E+00 3.000E+00 1.000E+02 9.800E+01 1.200E+01 8.000E+00 2.000E+00 1.000E+00",
         bed_ends_2, "     3  7.500E-01 2.500E-01 5.000E-01 5.000E-01 9.900E+01 9.850E+01", bed_ends_4},
        {"            4      0.000E+00 2.000E+00 4.000E+00 5.000E+00 6.000E+00 7.000E+00 9.000E+00 1.100E+01"},
        {"            4      3.000E+00 2.000E+00 1.000E+00 0.000E+00 0.000E+00 1.000E+00 2.000E+00 3.000E+00"},
        {"          3     5.0000E-01   2.5000E-01   2.0000E+00", "          3     2.0000E+00   5.0000E-01   3.0000E+00",
         "          3     8.0000E+00   1.0000E+00   5.0000E+00", "", "", ""},
    })) << listing_text();
    EXPECT_EQ(lines().back(), "");
    EXPECT_EQ(listing_text().find("WARNING"), std::string::npos);
    SegmentArrays a = segments();
    const int classes[] = {5, 5, 6, 7};
    for (int seg = 1; seg <= 4; ++seg) EXPECT_EQ(a.code(3, seg), classes[seg - 1]) << seg;
}

TEST_F(Sfr1Network, DerivedReachRowsEqualTheHandValues) {
    read_network();
    // Rows 2 slope, 3 bed top, 4 bed bottom, 5 width, 6 conductivity, 7
    // depth, 8 thickness, 12 runoff share, 13 ET, 14 precipitation, 15
    // stage, 16 conductance.
    const int rows[] = {2, 3, 4, 5, 6, 7, 8, 12, 13, 14, 15, 16};
    const float expected[4][12] = {
        // ICALC 0: w 10, h 1.5, K 1, b 2; ET 0.0625 x 64 x 10, rain 64 x 0.125 x 10,
        // stage 1.5 + 99, conductance 10 x 1 x 64 / 2.
        {0.03125f, 99.0f, 97.0f, 10.0f, 1.0f, 1.5f, 2.0f, 8.0f, 40.0f, 80.0f, 100.5f, 320.0f},
        // ICALC 1: w 5, depth 1, stage = top; conductance 5 x 1.5 x 32 / 1.
        {0.03125f, 100.5f, 99.5f, 5.0f, 1.5f, 1.0f, 1.0f, 4.0f, 10.0f, 20.0f, 100.5f, 240.0f},
        // ICALC 4: per unit width; ET 0.0625 x 16, conductance 0.5 x 16 / 0.5.
        {0.03125f, 98.75f, 98.25f, 1.0f, 0.5f, 1.0f, 0.5f, 2.0f, 1.0f, 2.0f, 98.75f, 16.0f},
        // ICALC 2: per unit width; slope 2 / 128.
        {0.015625f, 96.0f, 95.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 8.0f, 16.0f, 96.0f, 128.0f},
    };
    for (int l = 1; l <= 4; ++l) {
        for (int k = 0; k < 12; ++k) EXPECT_EQ(reach(rows[k], l), expected[l - 1][k]) << "reach " << l << " row " << rows[k];
        EXPECT_EQ(reach(1, l), segments().value(1, l));
    }
}

TEST(Sfr1NetworkRun, WholeRunClosesTheNetworkAndTheBudget) {
    // Heads held near 90 by general-head boundaries: every bed lies above
    // the water table, so each reach loses C (stage - bottom) or, where that
    // is more than it carries, all it has. Over the network the specified
    // inflows + runoff + precipitation - ET - leakage leave the segments
    // that end it (3 and 4).
    test::ProgramModelRun m(FIXTURE);
    const test::RunResult r = m.run("s.nam");
    ASSERT_EQ(r.exit_status, 0) << r.console;
    const auto lst = m.lines("s.lst");
    const std::vector<test::StreamListingRow> rows = test::stream_listing_rows(lst);
    ASSERT_EQ(rows.size(), 4u) << test::joined(lst);
    double supply = 2.5 + 1.0, leakage = 0.0;
    for (const test::StreamListingRow& x : rows) {
        SCOPED_TRACE(x.segment);
        supply += x.runoff + x.precipitation - x.et;
        leakage += x.leakage;
        // Outflow = inflow + surface terms - leakage, to the printed digits.
        EXPECT_NEAR(x.out, x.in + x.runoff + x.precipitation - x.et - x.leakage, 2e-3 * (x.in + x.precipitation + x.runoff));
        EXPECT_GE(x.leakage, 0.0);
    }
    EXPECT_NEAR(supply - leakage, rows[2].out + rows[3].out, 1e-3 * supply);
    const auto tables = test::budget_tables(lst);
    ASSERT_EQ(tables.size(), 1u);
    const test::BudgetTableTerm* stream = tables[0].term("  STREAM LEAKAGE");
    ASSERT_NE(stream, nullptr);
    EXPECT_NEAR(stream->rate_in, leakage, 1e-3 * leakage);
    EXPECT_EQ(stream->rate_out, 0.0);
    EXPECT_LE(std::fabs(test::rate_percent_discrepancy(tables[0])), 0.01);
    EXPECT_EQ(test::joined(lst).find("WARNING"), std::string::npos);
}

// A closure (DLEAK) of 1.0E-17, below the 8-byte resolution of the reach
// depths, against 1.0E-14, which the arithmetic resolves: the same reach
// table (the depths within the coarser closure) and the same budget, no
// value that is not a number and no convergence warning: each depth
// iteration meets the closure within its 100 passes.
TEST(Sfr1NetworkRun, ClosureBelowTheResolutionOfTheDepthsRoutesAsAResolvableOne) {
    std::vector<std::vector<std::string>> listings;
    for (const char* dleak : {"1.0E-14", "1.0E-17"}) {
        SCOPED_TRACE(dleak);
        test::ProgramModelRun m(FIXTURE, {{"s.sfr", "1.486 0.0001", std::string("1.486 ") + dleak}});
        const test::RunResult r = m.run("s.nam");
        ASSERT_EQ(r.exit_status, 0) << r.console;
        listings.push_back(m.lines("s.lst"));
        const std::string text = test::joined(listings.back());
        EXPECT_EQ(text.find("NaN"), std::string::npos) << text;
        EXPECT_EQ(text.find("FAILED TO CONVERGE"), std::string::npos) << text;
    }
    const std::vector<test::StreamListingRow> resolved = test::stream_listing_rows(listings[0]);
    const std::vector<test::StreamListingRow> rows = test::stream_listing_rows(listings[1]);
    ASSERT_EQ(resolved.size(), 4u);
    ASSERT_EQ(rows.size(), 4u);
    for (std::size_t k = 0; k < rows.size(); ++k) {
        SCOPED_TRACE(rows[k].segment);
        const test::StreamListingRow &a = rows[k], &b = resolved[k];
        EXPECT_EQ(a.segment, b.segment);
        EXPECT_EQ(a.in, b.in);
        EXPECT_EQ(a.leakage, b.leakage);
        EXPECT_EQ(a.out, b.out);
        EXPECT_EQ(a.stage, b.stage);
        EXPECT_NEAR(a.depth, b.depth, 1.0e-14);
        EXPECT_EQ(a.width, b.width);
        EXPECT_EQ(a.conductance, b.conductance);
    }
    const auto resolved_budget = test::budget_tables(listings[0]), budget = test::budget_tables(listings[1]);
    ASSERT_EQ(budget.size(), 1u);
    ASSERT_EQ(resolved_budget.size(), 1u);
    const test::BudgetTableTerm* stream = budget[0].term("  STREAM LEAKAGE");
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->rate_in, resolved_budget[0].term("  STREAM LEAKAGE")->rate_in);
    EXPECT_NEAR(stream->rate_in, 76.7701, 1e-4);
}

}  // namespace sfr1_network_test
}  // namespace pelorin

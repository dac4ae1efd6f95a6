// Analytic and hand-checkable models run through the flow package's
// routines (formulation, direct solve, budget), from their input folders in
// tests/models.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "support/analytic_solutions.hpp"
#include "support/flow_model_run.hpp"
#include "support/listing_check.hpp"

namespace pelorin {
namespace {

using test::FlowModelRun;
using test::series_heads;

// M1: T 1000 between fixed heads 100 and 90 over 10 faces of C = 1000;
// start mode 3 writes the cell-by-cell file raw, mode 4 with record markers.
TEST(Bcf4Analytic, M1ConfinedStripHeadsBudgetAndRightFaceRecord) {
    for (const char* mode : {"3", "4"}) {
        SCOPED_TRACE(mode);
        FlowModelRun m("tests/models/m1_confined_strip");
        m.start({mode, "m1.nam"});
        m.run();
        const std::vector<double> h = m.heads();
        for (int j = 1; j <= 11; ++j) EXPECT_NEAR(h[j - 1], 101.0 - j, 1e-9) << "column " << j;
        const BudgetEntry& ch = m.term("   CONSTANT HEAD");
        EXPECT_NEAR(ch.rate_in, 1000.0, 1e-3);
        EXPECT_NEAR(ch.rate_out, 1000.0, 1e-3);
        const BudgetEntry& storage = m.term("         STORAGE");
        EXPECT_EQ(storage.rate_in, 0.0f);
        EXPECT_EQ(storage.cumulative_out, 0.0f);
        const auto records = test::read_cell_by_cell(m.path("m1.cbb"), std::string(mode) == "4", true);
        ASSERT_EQ(records.size(), 2u);   // steady: no storage record; one row, one layer
        EXPECT_EQ(records[0].label, "   CONSTANT HEAD");
        EXPECT_EQ(records[1].label, "FLOW RIGHT FACE ");
        EXPECT_EQ(records[1].header_bytes, 44u);
        for (int j = 1; j <= 10; ++j) EXPECT_NEAR(records[1].values[j - 1], 1000.0f, 1e-3f);
        EXPECT_EQ(records[1].values[10], 0.0f);
        EXPECT_NEAR(records[0].values[0], 1000.0f, 1e-3f);
        EXPECT_NEAR(records[0].values[10], -1000.0f, 1e-3f);
        EXPECT_GE(test::find_block(m.listing(), {" PERCENT DISCREPANCY =           0.00     PERCENT DISCREPANCY =           0.00"}), 0);
    }
}

// M1h: T 10 in columns 1-5 and 40 in 6-11, DELC 50: faces of 5 and 20, and
// an interface conductance by averaging code.
TEST(Bcf4Analytic, M1hSeriesFlowThroughTheInterfaceOfEveryAveragingCode) {
    struct Case {
        const char* code;
        double interface_conductance;
    } cases[] = {{" 0", 8.0}, {"10", 12.5}, {"20", 50.0 * 2.0 * (30.0 / std::log(4.0)) / 200.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        FlowModelRun m("tests/models/m1h_two_transmissivities", [&](const std::filesystem::path& dir) {
            test::replace_in_file(dir / "m1h.bcf", "\n 0\n", std::string("\n") + c.code + "\n");
        });
        m.start({"3", "m1h.nam"});
        m.run();
        std::vector<double> faces = {5, 5, 5, 5, c.interface_conductance, 20, 20, 20, 20, 20};
        double q = 0.0;
        const std::vector<double> expected = series_heads(100.0, 90.0, faces, q);
        const std::vector<double> h = m.heads();
        for (int j = 0; j < 11; ++j) EXPECT_NEAR(h[j], expected[j], 2e-5) << "column " << j + 1;
        EXPECT_NEAR(m.term("   CONSTANT HEAD").rate_in, q, 1e-5 * q);
        EXPECT_NEAR(m.term("   CONSTANT HEAD").rate_out, q, 1e-5 * q);
    }
}

// M2: K 10, bottom 0, heads 20 and 10. The unconfined mean (code 31) passes
// K*W*(h1^2 - h2^2)/(2*dx) through every face, so h_j^2 = 400 - 30*(j - 1)
// and the flow is 150; the harmonic mean of the transmissivities (code 1)
// comes within 0.5 %.
TEST(Bcf4Analytic, M2DupuitFlowExactForTheUnconfinedMean) {
    struct Case {
        const char* code;
        double tolerance;   // relative, of the heads
    } cases[] = {{"31", 1e-7}, {" 1", 5e-3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        FlowModelRun m("tests/models/m2_dupuit", [&](const std::filesystem::path& dir) {
            test::replace_in_file(dir / "m2.bcf", "\n31\n", std::string("\n") + c.code + "\n");
        });
        m.start({"3", "m2.nam"});
        m.run();
        const std::vector<double> h = m.heads();
        for (int j = 1; j <= 11; ++j) {
            const double exact = std::sqrt(400.0 - 30.0 * (j - 1));
            EXPECT_NEAR(h[j - 1], exact, c.tolerance * exact) << "column " << j;
        }
        if (std::string(c.code) == "31") {
            EXPECT_NEAR(m.term("   CONSTANT HEAD").rate_in, 150.0, 1e-4);
            const auto records = test::read_cell_by_cell(m.path("m2.cbb"), false, true);
            ASSERT_EQ(records.size(), 2u);
            for (int j = 1; j <= 10; ++j) EXPECT_NEAR(records[1].values[j - 1], 150.0f, 1e-3f) << "face " << j;
        }
    }
}

// M3a: 40 rings of widths 1.2^(j-1), T 1000, heads 10 and 0 in rings 1 and
// 40. The face between rings j and j+1 has C = 2*T*2*pi*(r_j + w_j/2)/(w_j
// + w_j+1); the heads follow the series flow through those faces and lie
// within 1 % of the head range of the Thiem solution.
TEST(Bcf4Analytic, M3aThiemFlowOnTheAxisymmetricGrid) {
    FlowModelRun m("tests/models/m3a_thiem");
    m.start({"3", "m3a.nam"});
    m.run();
    std::vector<double> width, radius;
    for (int j = 0; j < 40; ++j) width.push_back(std::pow(1.2, j));
    radius.push_back(0.5 * width[0]);
    for (int j = 1; j < 40; ++j) radius.push_back(radius[j - 1] + 0.5 * (width[j - 1] + width[j]));
    std::vector<double> faces;
    const double two_pi = 2.0 * std::acos(-1.0);
    for (int j = 0; j < 39; ++j) faces.push_back(2.0 * 1000.0 * two_pi * (radius[j] + 0.5 * width[j]) / (width[j] + width[j + 1]));
    double q = 0.0;
    const std::vector<double> series = series_heads(10.0, 0.0, faces, q);
    const std::vector<double> h = m.heads();
    const double rw = radius[0], r_outer = radius[39];
    for (int j = 0; j < 40; ++j) {
        EXPECT_NEAR(h[j], series[j], 1e-4) << "ring " << j + 1;
        const double thiem = 10.0 - 10.0 * std::log(radius[j] / rw) / std::log(r_outer / rw);
        EXPECT_NEAR(h[j], thiem, 0.01 * 10.0) << "ring " << j + 1;
    }
    EXPECT_NEAR(m.term("   CONSTANT HEAD").rate_in, q, 1e-5 * q);
    const double thiem_flow = two_pi * 1000.0 * 10.0 / std::log(r_outer / rw);
    EXPECT_NEAR(q, thiem_flow, 0.01 * thiem_flow);
    EXPECT_NEAR(m.term("   CONSTANT HEAD").rate_in, thiem_flow, 0.01 * thiem_flow);
}

// M4: head 1 at column 1 spreads into 199 columns of T 100 and S 1e-3 over
// one time unit in 50 growing steps: erfc(x/(2*sqrt(T*t/S))) within 0.005,
// and the fixed head's cumulative inflow, 2*dh*W*sqrt(T*S*t/pi) = 3.568
// within 3 %, all of it taken into storage.
TEST(Bcf4Analytic, M4TransientDiffusionFollowsTheErfcSolution) {
    FlowModelRun m("tests/models/m4_diffusion");
    m.start({"3", "m4.nam"});
    m.run();
    EXPECT_NEAR(m.s.TOTIM, 1.0, 1e-9);
    const std::vector<double> h = m.heads();
    for (int x = 50; x <= 400; x += 10) {
        const double exact = std::erfc(x / (2.0 * std::sqrt(100.0 * 1.0 / 1e-3)));
        EXPECT_NEAR(h[x / 10], exact, 0.005) << "x = " << x;
    }
    const double inflow = 2.0 * 1.0 * 10.0 * std::sqrt(100.0 * 1e-3 * 1.0 / std::acos(-1.0));
    const BudgetEntry& ch = m.term("   CONSTANT HEAD");
    const BudgetEntry& storage = m.term("         STORAGE");
    EXPECT_NEAR(ch.cumulative_in, inflow, 0.03 * inflow);
    EXPECT_NEAR(storage.cumulative_out, ch.cumulative_in, 1e-4 * ch.cumulative_in);
    EXPECT_NEAR(inflow, 3.568, 5e-4);
}

// M5c: one cell of capacity 10 draining through C = 1 into a fixed head of
// 0, implicit steps of 1: h = 10/11, then 10/11^2; the water released from
// storage in step 1 (10 - h) leaves through the fixed head.
TEST(Bcf4Analytic, M5cLinearReservoirConfined) {
    FlowModelRun m("tests/models/m5c_linear_reservoir");
    m.start({"3", "m5c.nam"});
    std::vector<double> heads;
    std::vector<BudgetEntry> storage, ch;
    m.run([&](FlowModelRun& r) {
        heads.push_back(r.heads()[1]);
        storage.push_back(r.term("         STORAGE"));
        ch.push_back(r.term("   CONSTANT HEAD"));
    });
    ASSERT_EQ(heads.size(), 2u);
    // RHS holds -capacity*HOLD in 4 bytes: the heads to 6 decimals.
    EXPECT_NEAR(heads[0], 100.0 / 11.0, 1e-6);
    EXPECT_NEAR(heads[1], 1000.0 / 121.0, 1e-6);
    EXPECT_NEAR(storage[0].rate_in, 10.0 * (10.0 - 100.0 / 11.0), 1e-5);
    EXPECT_EQ(storage[0].rate_out, 0.0f);
    EXPECT_NEAR(ch[0].rate_out, storage[0].rate_in, 1e-5);
    EXPECT_EQ(ch[0].rate_in, 0.0f);
    EXPECT_NEAR(storage[1].rate_in, 10.0 * (100.0 / 11.0 - 1000.0 / 121.0), 1e-5);
    EXPECT_NEAR(storage[1].cumulative_in, 10.0 * (10.0 - 1000.0 / 121.0), 1e-5);
    EXPECT_NEAR(ch[1].cumulative_out, storage[1].cumulative_in, 1e-5);
}

// M5v: top 5, capacities 0.1 above it and 10 below, start head 6: after two
// or more iterations h = 50.1/11, and the storage released is 0.1*(6 - 5) +
// 10*(5 - h), the flow out through the fixed head.
TEST(Bcf4Analytic, M5vConvertibleReservoir) {
    FlowModelRun m("tests/models/m5v_convertible_reservoir");
    m.start({"3", "m5v.nam"});
    m.run();
    const double h = 50.1 / 11.0;
    EXPECT_NEAR(m.heads()[1], h, 1e-6);
    EXPECT_GE(m.last_iterations, 3);
    EXPECT_NEAR(m.term("         STORAGE").rate_in, 0.1 * (6.0 - 5.0) + 10.0 * (5.0 - h), 1e-5);
    EXPECT_NEAR(m.term("   CONSTANT HEAD").rate_out, h, 1e-5);
}

// The same models solved by the strongly implicit procedure of their name
// files (closure 1e-6) instead of the direct solve.
TEST(Bcf4Analytic, ModelsSolvedByTheirOwnStronglyImplicitSolver) {
    {
        FlowModelRun m("tests/models/m1_confined_strip");
        m.use_model_solver = true;
        m.start({"3", "m1.nam"});
        m.run();
        EXPECT_EQ(m.s.CONVERGED_FLAG, 1);
        for (int j = 1; j <= 11; ++j) EXPECT_NEAR(m.heads()[j - 1], 101.0 - j, 1e-4) << "column " << j;
        EXPECT_NEAR(m.term("   CONSTANT HEAD").rate_in, 1000.0, 0.1);
    }
    {
        FlowModelRun m("tests/models/m5v_convertible_reservoir");
        m.use_model_solver = true;
        m.start({"3", "m5v.nam"});
        m.run();
        EXPECT_NEAR(m.heads()[1], 50.1 / 11.0, 1e-5);
    }
    {
        FlowModelRun m("tests/models/m4_diffusion");
        m.use_model_solver = true;
        m.start({"3", "m4.nam"});
        m.run();
        const std::vector<double> h = m.heads();
        for (int x = 50; x <= 400; x += 50) {
            EXPECT_NEAR(h[x / 10], std::erfc(x / (2.0 * std::sqrt(100.0 / 1e-3))), 0.005) << "x = " << x;
        }
        EXPECT_NEAR(m.term("   CONSTANT HEAD").cumulative_in, 3.568, 0.03 * 3.568);
    }
}

}  // namespace
}  // namespace pelorin

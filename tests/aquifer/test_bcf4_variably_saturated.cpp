// M6: a variably saturated column of ten 1-m layers of code 43 over a fixed
// bottom layer, with the pseudo-soil curve and with van Genuchten soil
// functions: a hydrostatic start stays put with the hydrostatic saturations,
// and a drainage run keeps its mass balance in every step.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "support/flow_model_run.hpp"

namespace pelorin {
namespace {

using test::FlowModelRun;

struct Column {
    const char* folder;
    const char* name;
    bool van_genuchten;
};
const Column columns[] = {{"tests/models/m6_pseudo_soil_column", "m6p.nam", false},
                          {"tests/models/m6_van_genuchten_column", "m6v.nam", true}};

// Saturation of layer k (bottom 10 - k, top 11 - k) at head h, by hand.
double expected_saturation(bool van_genuchten, int k, double h) {
    const double bottom = 10 - k, top = 11 - k;
    if (!van_genuchten) {
        const double b = h - bottom;   // relative height in a 1-m cell
        if (b < 0) return 1e-5 * b;
        if (b >= 1) return 1 + 1e-5 * (b - 1);
        return b;   // the straight part: (b - 0.5)*1.002024 + 0.5 is 0.5 at b = 0.5
    }
    const double z = k == 1 ? top : (top + bottom) * 0.5;
    if (z - h <= 0) return 1.0;
    const double alpha = 2.0, n = 2.0, sr = 0.1;
    return sr + (1 - sr) / std::pow(1 + std::pow(alpha * (z - h), n), 1 - 1 / n);
}

TEST(Bcf4VariablySaturated, M6HydrostaticColumnStaysPutWithItsSaturations) {
    for (const Column& c : columns) {
        SCOPED_TRACE(c.folder);
        FlowModelRun m(c.folder);
        m.start({"3", c.name});
        m.run();
        for (int k = 1; k <= 10; ++k) {
            EXPECT_NEAR(m.heads()[k - 1], 3.5, 1e-6) << "layer " << k;
            const double S = m.s.SATURATION()(k);
            const double expected = expected_saturation(c.van_genuchten, k, 3.5);
            // the pseudo-soil straight part differs from b by 0.2 % of (b - 0.5)
            EXPECT_NEAR(S, expected, 1e-7) << "layer " << k;
        }
        EXPECT_NEAR(m.term("         STORAGE").rate_in, 0.0, 1e-7);
        EXPECT_NEAR(m.term("         STORAGE").rate_out, 0.0, 1e-7);
        EXPECT_NEAR(m.term("   CONSTANT HEAD").rate_out, 0.0, 1e-7);
    }
}

// The bottom layer's head drops to 0.5: the column drains into it over half
// a time unit in 20 growing steps.
void make_drainage(const std::filesystem::path& dir, const std::string& bas) {
    test::replace_in_file(dir / bas, "CONSTANT 3.5\n       1.0         1       1.0",
                          "CONSTANT 0.5\n       0.5        20       1.1");
}

TEST(Bcf4VariablySaturated, M6DrainageKeepsTheMassBalanceInEveryStep) {
    for (const Column& c : columns) {
        SCOPED_TRACE(c.folder);
        const std::string bas = std::string(c.name).substr(0, 3) + ".bas";
        FlowModelRun m(c.folder, [&](const std::filesystem::path& dir) { make_drainage(dir, bas); });
        m.start({"3", c.name});
        // HDIAG and RHS hold 4-byte values: the iterates settle to about 1e-7.
        m.closure = 1e-6;
        int steps = 0;
        m.run([&](FlowModelRun& r) {
            ++steps;
            EXPECT_EQ(r.s.CONVERGED_FLAG, 1) << "step " << r.s.KSTP;
            const BudgetEntry& storage = r.term("         STORAGE");
            const BudgetEntry& ch = r.term("   CONSTANT HEAD");
            ASSERT_GT(storage.rate_in, 0.0f);
            EXPECT_LT(std::fabs(storage.rate_in - storage.rate_out - ch.rate_out + ch.rate_in) / storage.rate_in, 1e-4)
                << "step " << r.s.KSTP;
        });
        EXPECT_EQ(steps, 20);
        // The water table went down: the layer above the fixed one is drier
        // than at the start, and its saturation is that of its head.
        EXPECT_LT(m.s.SATURATION()(9), expected_saturation(c.van_genuchten, 9, 3.5) - 0.1);
        EXPECT_NEAR(m.s.SATURATION()(9), expected_saturation(c.van_genuchten, 9, m.heads()[8]), 3e-3);
    }
}

// Upstream weighting takes the relative permeability of the higher cell of
// a face, central weighting the mean of both cells: the drained heads differ.
TEST(Bcf4VariablySaturated, UpstreamAndCentralWeightingGiveDifferentHeads) {
    std::vector<double> heads[2];
    for (int central = 0; central <= 1; ++central) {
        FlowModelRun m("tests/models/m6_van_genuchten_column", [&](const std::filesystem::path& dir) {
            make_drainage(dir, "m6v.bas");
            if (central) test::replace_in_file(dir / "m6v.bcf", "         0         1\n", "         0         1         1\n");
        });
        m.start({"3", "m6v.nam"});
        m.closure = 1e-6;
        m.run();
        EXPECT_EQ(m.s.KR_UPSTREAM_FLAG, central ? 0 : 1);
        heads[central] = m.heads();
    }
    double largest = 0.0;
    for (int k = 0; k < 9; ++k) largest = std::fmax(largest, std::fabs(heads[0][k] - heads[1][k]));
    EXPECT_GT(largest, 1e-3);
}

}  // namespace
}  // namespace pelorin

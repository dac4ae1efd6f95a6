// The surface depth factors, the evaporation of ponded water and the head
// floor of the step start, against values by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "channel/chf1_segment_columns.hpp"
#include "overland/olf1_head_floor.hpp"
#include "overland/surface_depth_factors.hpp"
#include "overland_rows_fixture.hpp"

namespace pelorin::test {
namespace {

// f(s) = s^(2 (1 - s)): f(0.5) = 0.5, f(0.25) = 0.25^1.5 = 0.125, f(0.75) =
// 0.75^0.5; 0 at and below the datum, 1 from the scale up.
TEST(SurfaceDepthFactors, FractionAndConveyanceFactor) {
    struct Case {
        double depth_over_scale;
        double f;
    };
    const Case cases[] = {{-1.0, 0.0}, {0.0, 0.0}, {0.25, 0.125}, {0.5, 0.5}, {0.75, std::sqrt(0.75)},
                          {1.0, 1.0},  {3.0, 1.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE("s = " + std::to_string(c.depth_over_scale));
        // SWCPL_DEPTH_FRACTION takes half the scale: datum 2, scale 0.5.
        double f = -9.0;
        SWCPL_DEPTH_FRACTION(2.0 + 0.5 * c.depth_over_scale, f, 2.0, 0.25);
        EXPECT_NEAR(f, c.f, 1e-15);
        // The conveyance factor scales a rate, of either sign, by the same f.
        for (const float q : {3.0f, -2.0f}) {
            double r = -9.0;
            UTIL_DEPTH_CONVEYANCE_FACTOR(2.0f, 2.0 + 0.5 * c.depth_over_scale, r, 0.5f, q);
            EXPECT_NEAR(r, static_cast<double>(q) * c.f, 1e-14);
        }
    }
    // The datum and scale are 4-byte: z = 0.1f, d = 0.1f, h = 2 x 0.1f is s = 1 exactly.
    double r = 0.0;
    UTIL_DEPTH_CONVEYANCE_FACTOR(0.1f, 2.0 * static_cast<double>(0.1f), r, 0.1f, 4.0f);
    EXPECT_EQ(r, 4.0);
}

class PondedEvaporation : public OverlandRowsTest {};

// Nodes in a row (bed 1): below the bed, 0.005 deep (s = 0.5 of the scale
// 0.01), 0.02 deep (full rate, slope 0), and a fixed node. E F (1 - A) =
// 2 x 0.5 x 0.5 = 0.5.
TEST_F(PondedEvaporation, NothingWhenDryFullRateFromTheScaleSlopeBetween) {
    define({}, 4, 1);
    for (int k = 1; k <= 4; ++k) plane(OLF_PLANE_BED, k) = 1.0;
    activity(4) = -1;
    build();
    depths({-0.001, 0.005, 0.02, 0.5});
    std::fill(s_.NR_A.begin(), s_.NR_A.end(), 0.0);
    for (int i = 1; i <= s_.TOTAL_NODE_COUNT; ++i) s_.NR_RHS()(static_cast<std::size_t>(i)) = 0.0;
    const std::vector<float> E(4, 2.0f), A(4, 0.5f);
    std::vector<float> F(static_cast<std::size_t>(s_.TOTAL_NODE_COUNT), 0.5f);
    SWCPL_OLF_EVAP_TERMS(s_, E, F, A);
    // Dry: no sink, no slope.
    EXPECT_EQ(a(g(1), g(1)), 0.0);
    EXPECT_EQ(rhs(g(1)), 0.0);
    // Half the scale: e1 = 0.25; the slope of q f(s) at s = 0.5 is
    // q / 0.01 x f(s) (2 (1 - s) / s - 2 ln s) = 50 x 0.5 x (2 + 2 ln 2).
    const double slope = 50.0 * 0.5 * (2.0 + 2.0 * std::log(2.0));
    EXPECT_NEAR(-a(g(2), g(2)), slope, 1e-2 * slope);
    // The sink at the present head; the scale is the 4-byte 0.01.
    const double s = 0.005 / static_cast<double>(0.01f);
    EXPECT_NEAR(residual(g(2)), -0.5 * std::pow(s, 2.0 * (1.0 - s)), 1e-12);
    // Full rate, slope 0.
    EXPECT_EQ(a(g(3), g(3)), 0.0);
    EXPECT_NEAR(rhs(g(3)), 0.5, 1e-12);
    // A fixed node takes no flow term.
    EXPECT_EQ(rhs(g(4)), 0.0);
    EXPECT_EQ(a(g(4), g(4)), 0.0);
}

class HeadFloor : public OverlandRowsTest {};

TEST_F(HeadFloor, OverlandWithACoupledSchemeChannelWhenItsSchemeIsOn) {
    // Two overland nodes (bed 5 and 7) and, beyond them, two channel nodes
    // whose beds (column 5 of the segment table, 2 rows) are 3 and 4.
    struct Case {
        const char* name;
        int ischeme, ischemec;
        std::vector<double> expected;   // overland 1, 2, channel 1, 2
    };
    const Case cases[] = {
        {"ISCHEME 0: no overland floor", 0, 0, {1.0, 9.0, 2.0, 6.0}},
        {"ISCHEME 1: raised to the bed", 1, 0, {5.0, 9.0, 2.0, 6.0}},
        {"ISCHEMEC 1 whatever ISCHEME", 0, 1, {1.0, 9.0, 3.0, 6.0}},
        {"both, inactive and fixed nodes too", 3, 2, {5.0, 9.0, 3.0, 6.0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        define({}, 2, 1);
        s_.MXCHN = 2;
        // Two more nodes in HNEW and IBOUND for the channel.
        s_.TOTAL_NODE_COUNT += 2;
        s_.HNEW_AT = s_.ws.reserve_x_double(s_.TOTAL_NODE_COUNT);
        s_.MXCHN_DIM = 2;
        s_.CHF_SEGPROP_AT = s_.ws.reserve_x_double(11 * 2);
        s_.CHF_ARRAYS_RESERVED = 1;
        s_.ws.X.resize(static_cast<std::size_t>(s_.ws.X_NEXT_FREE) + 10, 0.0f);
        plane(OLF_PLANE_BED, 1) = 5.0;
        plane(OLF_PLANE_BED, 2) = 7.0;
        activity(1) = 0;
        activity(2) = -1;
        s_.SEGPROP_COLUMN(CHF_SEG_BED).set(1, 3.0);
        s_.SEGPROP_COLUMN(CHF_SEG_BED).set(2, 4.0);
        const std::vector<double> start = {1.0, 9.0, 2.0, 6.0};
        for (int i = 0; i < 4; ++i) head(g(1) + i) = start[static_cast<std::size_t>(i)];
        s_.IOLFCPL = c.ischeme;
        s_.ICHFCPL = c.ischemec;
        OLF1_HEAD_FLOOR(s_);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(head(g(1) + i), c.expected[static_cast<std::size_t>(i)]) << i;
    }
}

}  // namespace
}  // namespace pelorin::test

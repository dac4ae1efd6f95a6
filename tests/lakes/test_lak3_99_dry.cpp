// The end of the step of the 1999 form for a dry lake on the lake grid (one
// lake cell of 100 x 100, lakebed 100, over the aquifer cell (2, 2, 2)),
// step by step in this process with the heads set by hand: the lake starts
// at 99, below its bed, and is reported dry; it rewets at 100.05 when the
// aquifer head under it reaches its bottom or when surface water flows in,
// and stays dry otherwise. Either way it holds the water the step booked
// (an augmentation, a runoff less a withdrawal), at the stage that holds
// it when it does not rewet. An interface in the bottom layer over an
// inactive cell ends the test for the lake.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "lakes/lake_model.hpp"
#include "support/test_support.hpp"

namespace pelorin {
namespace lak3_99_dry_test {

struct DryCase {
    const char* name;
    bool inactive_below;    // the aquifer cell under the lake inactive, its interface without leakance
    double head;            // aquifer head under the lake
    const char* rates;      // precipitation, evaporation, runoff, withdrawal
    bool rewets;
    std::vector<std::string> lines;   // after " ..........LAKE  1 IS DRY.........."
    float stage, volume;              // after the step (of one day)
};

TEST(Lake1999Budget, DryLakeRewetsOnlyWithAquiferHeadOrSurfaceInflow) {
    const std::string rewet_line = " LAKE  1 HAS REWET.  SET STAGE OF LAKE TO    100.05  FT";
    const std::vector<DryCase> cases = {
        {"head at the bottom", false, 102.0, "       0.0       0.0       0.0       0.0", true,
         {"", " AQUIFER HEAD UNDERNEATH BOTTOM OF LAKE IS HIGHER THANLAKE BOTTOM ELEVATION", "", rewet_line},
         100.0f + 0.05f, 0.0f},
        {"augmentation", false, 95.0, "       0.0       0.0       0.0     -10.0", true,
         {"", " THERE ARE NON-ZERO SURFACE-WATER INFLUXES INTO THE DRY LAKE", "", rewet_line}, 100.0f + 0.05f, 10.0f},
        // The precipitation falls on no wet bed.
        {"precipitation, runoff and a withdrawal", false, 95.0, "      0.01       0.0      50.0      10.0", false, {},
         100.0f + 40.0f / 10000.0f, 40.0f},
        {"inactive cell under the lake", true, 102.0, "       0.0       0.0       0.0       0.0", false, {}, 99.0f, 0.0f},
    };
    for (const DryCase& c : cases) {
        test::LakeFile f;
        f.item2 = test::fixed_fields({"1.0", "0", "0.0"});
        f.item2.pop_back();
        f.stages = "      99.0";
        f.leakances = c.inactive_below ? "CONSTANT 0.0\nCONSTANT 0.0" : "INTERNAL 1.0 (FREE) -1\n0 0 0\n0 0.1 0\n0 0 0\nCONSTANT 0.0";
        f.rates = c.rates;
        test::LakeModel m(f.text());
        m.define(1999);
        m.period(1, 0);
        m.s.ICBCFL = 0;
        if (c.inactive_below) m.ibound(2, 2, 2) = 0;
        m.lake_step(1, [&](int) { return c.head; });
        const auto lst = m.listing();
        std::vector<std::string> block = {" ..........LAKE  1 IS DRY.........."};
        block.insert(block.end(), c.lines.begin(), c.lines.end());
        EXPECT_NE(test::find_block(lst, block), -1) << c.name << "\n" << test::joined(lst);
        EXPECT_EQ(test::find_block(lst, {rewet_line}) != -1, c.rewets) << c.name;
        EXPECT_EQ(test::find_block(lst, {" AQUIFER HEAD UNDERNEATH BOTTOM OF LAKE IS HIGHER THANLAKE BOTTOM ELEVATION"}) != -1,
                  c.head > 100.0 && !c.inactive_below)
            << c.name;
        const float stage = m.lake(m.s.stream_lake.LAKE_STAGE), volume = m.lake(m.s.stream_lake.LAK3_VOLUME);
        EXPECT_FLOAT_EQ(stage, c.stage) << c.name;
        EXPECT_FLOAT_EQ(volume, c.volume) << c.name;
        if (c.rewets) {
            EXPECT_EQ(m.lake(m.p.LAK3_WET_AREA), 10000.0f) << c.name;
        }
    }
}

// A wet lake that its evaporation takes below its bed within one step
// (theta 0, stage 100.5, evaporation 1 over A = 10000, the head under the
// bed below it): S' = 100.5 + (-10000 - C (100.5 - 100)) / A = 99.45, the
// volume 5000 + (99.45 - 100.5) A < 0. The lake has just gone dry and keeps
// the stage below its bottom (nothing raises it to the bottom).
TEST(Lake1999Budget, WetLakeGoesDryAndKeepsItsStageBelowTheBottom) {
    test::LakeFile f;
    f.item2 = test::fixed_fields({"0.0", "0", "0.0"});
    f.item2.pop_back();
    f.stages = "     100.5";
    f.leakances = "INTERNAL 1.0 (FREE) -1\n0 0 0\n0 0.1 0\n0 0 0\nCONSTANT 0.0";
    f.rates = "       0.0       1.0       0.0       0.0";
    test::LakeModel m(f.text());
    m.define(1999);
    m.period(1, 0);
    m.s.ICBCFL = 0;
    const float solution = m.lake_step(1, [](int) { return 60.0; });
    EXPECT_NEAR(solution, 99.45, 1e-4);
    EXPECT_NEAR(m.lake(m.s.stream_lake.LAKE_STAGE), 99.45, 1e-4);
    EXPECT_NEAR(m.lake(m.s.stream_lake.LAK3_VOLUME), 5000.0 - 1.05 * 10000.0, 0.1);
    EXPECT_NEAR(m.lake(m.p.LAK3_GW_OUTFLOW), 500.0, 1e-3);   // C (S0 - lakebed)
    EXPECT_NE(test::find_block(m.listing(), {" ..........LAKE  1 HAS JUST GONE DRY.........."}), -1);
}

}  // namespace lak3_99_dry_test
}  // namespace pelorin

// Water supply over the still pond of 2 x 2 overland nodes (cells of 10 by
// 10) with two land-use types: one system serving every cell, one cycle
// entry with duty factors 1 and 3, an indoor fraction of 0.2 from time 0,
// one extraction point at node 5 whose Q rises linearly from 0 at time 0 to
// 100 at time 100, and imported water of 7. Land-use fractions 0.5 / 0.5
// at 0 and 25, then linear to 1 / 0 at 100; steps of 25.
//
// r.nam reads the water supply behind the land-use records (IWSS 1); s.nam
// from unit 30 (IWSS 30), which the name file does not open, so the
// land-use package opens r.wss (named after the base name r) by its type.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/passes.hpp"
#include "driver/step_phases.hpp"
#include "support/flow_model_run.hpp"

namespace pelorin::test {
namespace wss_input_test {

const char* FIXTURE = "tests/models/wss_input";

// The mean of q(t) = t (the table 0 -> 100 over 0..100) over [a, b] by the
// trapezoid rule on a fine partition.
double trapezoid_mean(double a, double b) {
    const int n = 1000;
    double sum = 0.0;
    for (int i = 0; i < n; ++i) {
        const double t0 = a + (b - a) * i / n, t1 = a + (b - a) * (i + 1) / n;
        sum += 0.5 * (t0 + t1) * (t1 - t0);
    }
    return sum / (b - a);
}

std::vector<std::string> lines_with(const std::vector<std::string>& listing, const std::string& text) {
    std::vector<std::string> found;
    for (const std::string& line : listing)
        if (line.find(text) != std::string::npos) found.push_back(rtrim(line));
    return found;
}

TEST(WssInput, BothFilePlacesGiveTheEchoDutyFractionsAndStepMeans) {
    for (const char* name_file : {"r.nam", "s.nam"}) {
        SCOPED_TRACE(name_file);
        FlowModelRun run(FIXTURE);
        run.start({"3", name_file});
        SharedData& s = run.s;
        const WaterSupplyPackage& w = run.pk.lup1.wss;
        EXPECT_EQ(s.WSS_SWITCH, std::string(name_file) == "r.nam" ? 1 : 30);
        EXPECT_EQ(s.WSS_SYSTEM_COUNT, 1);
        s.KPER = 1;
        read_period_input(s, run.pk, run.state);
        for (s.KSTP = 1; s.KSTP <= 4; ++s.KSTP) {
            SCOPED_TRACE("step " + std::to_string(s.KSTP));
            step_start(s, run.pk, run.state);
            attempt_set_up(s, run.pk);
            ASSERT_DOUBLE_EQ(s.TOTIM, 25.0 * s.KSTP);
            EXPECT_NEAR(w.QWSS[0], trapezoid_mean(s.TOTIM - 25.0, s.TOTIM), 1e-4);
            EXPECT_FLOAT_EQ(w.QWSS[1], 7.0f);
            EXPECT_FLOAT_EQ(w.FRACLOSWSS[0], 0.2f);
            // Set at the first step from equal areas (2 x 100 each) and kept
            // while the duty factors stay, though the fractions move on.
            EXPECT_EQ(w.AREATOT, (std::vector<float>{200.0f, 200.0f}));
            EXPECT_FLOAT_EQ(w.DUTYFRAC[0], 0.25f);
            EXPECT_FLOAT_EQ(w.DUTYFRAC[1], 0.75f);
        }
        EXPECT_FLOAT_EQ(run.pk.lup1.FLUCND[0], 1.0f);   // type 1 in force at 100: the fractions moved on
        const std::vector<std::string> listing = run.listing();
        EXPECT_EQ(lines_with(listing, "  MAXIMUM NUMBER OF WATER SUPLY SYSTEMS"),
                  (std::vector<std::string>{"  MAXIMUM NUMBER OF WATER SUPLY SYSTEMS .....(NWSS) =    1"}));
        EXPECT_EQ(lines_with(listing, "(NINDXWSS)"),
                  (std::vector<std::string>{"  NUMBER OF WSS ZONE ARRAYS .............(NINDXWSS) =    1"}));
        EXPECT_EQ(lines_with(listing, "    1      2  "), (std::vector<std::string>{"    1      2   0.300E+01"}));
        EXPECT_EQ(lines_with(listing, "NUMBER OF EXTRACTION POINTS"),
                  (std::vector<std::string>{"NUMBER OF EXTRACTION POINTS (NEN) FOR WSS #     1 =     1"}));
        EXPECT_EQ(lines_with(listing, "Q FROM NODE #          5").size(), 1u);
        EXPECT_EQ(lines_with(listing, "DUTY FACTORS UPDATED"),
                  (std::vector<std::string>{"** DUTY FACTORS UPDATED**  1"}));
        EXPECT_EQ(lines_with(listing, "WSS CALCULATIONS UPDATED"),
                  (std::vector<std::string>{" ** WSS CALCULATIONS UPDATED **"}));
    }
}

}  // namespace wss_input_test
}  // namespace pelorin::test

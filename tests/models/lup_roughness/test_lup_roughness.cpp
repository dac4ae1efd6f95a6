// Land-use change over a still pond of 2 x 2 overland nodes (10 by 10,
// bed 10, water at 10.5, no bed leakance): two land-use types with X and Y
// roughness and rill height 0.02, 0.02, 0.01 and 0.06, 0.06, 0.03; the X
// roughness and the rill height averaged arithmetically, the Y roughness
// logarithmically. Fraction records at 0 (all type 1), 100 and 200 (all
// type 2), linear; six steps of 25. At the end of a step t <= 100 type 2
// holds t / 100, later all. The pond's water lies above the rill band, so
// every change of the rill height h changes the stored volume by
// -4 x 100 x (h_new - h_old).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "overland/olf1_depth_functions.hpp"
#include "support/flow_model_run.hpp"
#include "support/surface_steps.hpp"

namespace pelorin::test {
namespace lup_roughness_test {

const char* FIXTURE = "tests/models/lup_roughness";

TEST(LupRoughness, HandMeansFrictionCoefficientsAndListingLines) {
    FlowModelRun run(FIXTURE);
    run.start({"3", "r.nam"});
    int step = 0;
    double rill_before = 0.001;
    std::vector<double> storage_changes;
    ASSERT_TRUE(run_surface_period(run, 1, [&](FlowModelRun& r) {
        ++step;
        SharedData& s = r.s;
        const double f2 = std::min(25.0 * step / 100.0, 1.0), f1 = 1.0 - f2;
        const double x = f1 * 0.02 + f2 * 0.06;
        const double y = std::pow(10.0, f1 * std::log10(0.02) + f2 * std::log10(0.06));
        const double rill = f1 * 0.01 + f2 * 0.03;
        for (std::size_t k = 1; k <= 4; ++k) {
            EXPECT_NEAR(s.OLF_STATIC_PLANE(OLF_PLANE_ROUGHNESS_X).get(k), x, 1e-9) << "step " << step;
            EXPECT_NEAR(s.OLF_STATIC_PLANE(OLF_PLANE_ROUGHNESS_Y).get(k), y, 1e-9) << "step " << step;
            EXPECT_NEAR(s.OLF_STATIC_PLANE(OLF_PLANE_RILL).get(k), rill, 1e-12) << "step " << step;
        }
        // Manning: the node coefficient 1/n (4-byte); equal nodes and
        // square cells make the face factor the node coefficient.
        EXPECT_NEAR(r.pk.olf1.OLF_FRICTION_X(s).get(1), 1.0 / x, 1e-5 / x) << "step " << step;
        EXPECT_NEAR(r.pk.olf1.OLF_FRICTION_Y(s).get(1), 1.0 / y, 1e-5 / y) << "step " << step;
        EXPECT_EQ(r.pk.olf1.OLF_FRICTION_X(s).get(2), 0.0);   // the last column has no column face
        storage_changes.push_back(-400.0 * (rill - rill_before));
        rill_before = rill;
        if (step == 1) {
            EXPECT_NEAR(x, 0.03, 1e-12);
            EXPECT_NEAR(y, 0.0263215, 1e-7);
            EXPECT_NEAR(rill, 0.015, 1e-12);
        }
    }));
    ASSERT_EQ(step, 6);
    std::vector<std::string> summaries, reports;
    for (const std::string& line : run.listing()) {
        const std::string l = rtrim(line);
        if (l.rfind("** ALL LAND USE PARAMATERS UPDATED **", 0) == 0) summaries.push_back(l);
        if (l.find("*** CHANGING RILL AND EXCLUSION STORAGE HEIGHTS HAS CHANGED NET VOLUME IN STORAGE BY") !=
            std::string::npos)
            reports.push_back(l);
    }
    EXPECT_EQ(summaries, (std::vector<std::string>{
                             "** ALL LAND USE PARAMATERS UPDATED ** 1ST,LINR,",
                             "** ALL LAND USE PARAMATERS UPDATED **    ,LINR,",
                             "** ALL LAND USE PARAMATERS UPDATED **    ,LINR,",
                             "** ALL LAND USE PARAMATERS UPDATED **    ,LINR,",
                             "** ALL LAND USE PARAMATERS UPDATED ** NEW,LINR,",
                             "** ALL LAND USE PARAMATERS UPDATED **    ,LINR,",
                         }));
    ASSERT_EQ(reports.size(), 6u);
    const std::string head = "          *** CHANGING RILL AND EXCLUSION STORAGE HEIGHTS HAS CHANGED NET VOLUME IN STORAGE BY";
    EXPECT_EQ(reports[0], head + "   -5.60000     IN LUP***");
    EXPECT_EQ(reports[1], head + "   -2.00000     IN LUP***");
    for (std::size_t k = 0; k < 6; ++k)
        EXPECT_NEAR(std::atof(reports[k].substr(head.size(), 15).c_str()), storage_changes[k], 1e-4) << k;
}

}  // namespace lup_roughness_test
}  // namespace pelorin::test

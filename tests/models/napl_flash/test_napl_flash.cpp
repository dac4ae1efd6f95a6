// Three closed cells with two NAPL-forming species whose mass all starts in
// the NAPL (IINIT 2): the start-of-run flash shares it out between the NAPL
// and the water, the saved concentrations are the water ones of the
// equilibrium, and the outer iterations find the flashed state settled.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "basic/shared_data.hpp"
#include "support/listing_check.hpp"
#include "support/program_model_run.hpp"

namespace pelorin::test {
namespace napl_flash_test {

const char* FIXTURE = "tests/models/napl_flash";
const double KNW[2] = {1000.0, 200.0}, RHO[2] = {1500.0, 800.0};
const double SN_ENTRY[3] = {0.05f, 0.02f, 0.1f};   // as the model holds them
const double C_ENTRY[2][3] = {{1200.0, 600.0, 300.0}, {300.0, 500.0, 700.0}};

// NAPL concentration of species i in cell n at NAPL saturation sn (water
// saturation 1, no gas).
double napl_conc(int i, int n, double sn) { return SN_ENTRY[n] * C_ENTRY[i][n] / (1.0 / KNW[i] + sn); }

// The NAPL saturation where the NAPL's volume fractions add up to 1.
double equilibrium_saturation(int n) {
    double lo = 0.0, hi = 1.0;
    for (int k = 0; k < 200; ++k) {
        const double mid = 0.5 * (lo + hi);
        const double sum = napl_conc(0, n, mid) / RHO[0] + napl_conc(1, n, mid) / RHO[1];
        (sum > 1.0 ? lo : hi) = mid;
    }
    return 0.5 * (lo + hi);
}

TEST(NaplFlash, StartOfRunFlashGivesTheEquilibriumWaterConcentrations) {
    ProgramModelRun model(FIXTURE);
    const RunResult r = model.run("nf.nam");
    ASSERT_EQ(r.exit_status, 0) << r.console << joined(model.lines("nf.lst"));
    // Per step the NAPL saturation, then the water concentration of each species.
    const std::vector<LayerRecord> saved = model.layer_records("nf.ucn");
    ASSERT_EQ(saved.size(), 6u);
    for (std::size_t at = 0; at < saved.size(); ++at) {
        const int kind = static_cast<int>(at % 3);
        EXPECT_EQ(saved[at].label.find("NAPL SATURATION") != std::string::npos, kind == 0) << saved[at].label;
        for (int n = 0; n < 3; ++n) {
            const double sn = equilibrium_saturation(n);
            const double expected = kind == 0 ? sn : napl_conc(kind - 1, n, sn) / KNW[kind - 1];
            EXPECT_NEAR(saved[at].values[static_cast<std::size_t>(n)], expected, 1e-6 * expected)
                << "record " << at << ", cell " << n + 1;
        }
    }
    const std::vector<std::string> lst = model.lines("nf.lst");
    const auto count = [&lst](const std::string& text) {
        return std::count_if(lst.begin(), lst.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; });
    };
    EXPECT_EQ(count("FLASH HAS REDISTRIBUTED MASS UPON INITIALIZATION FOR SPECIES"), 2);
    // Each step's outer iterations settle at once: the flash of the
    // equilibrium moves nothing.
    EXPECT_EQ(count("MAXIMUM NAPL SATURATION CHANGE FOR EACH ITERATION:"), 2) << joined(lst);
    EXPECT_TRUE(has_blocks_in_order(lst, {{"     1 ITERATIONS FOR TIME STEP        2 IN STRESS PERIOD       1",
                                           "0   MAXIMUM NAPL SATURATION CHANGE FOR EACH ITERATION:",
                                           "0 SAT CHANGE,LAYER,ROW,COL, SAT CHANGE,LAYER,ROW,COL, SAT CHANGE,LAYER,ROW,"
                                           "COL, SAT CHANGE,LAYER,ROW,COL, SAT CHANGE,LAYER,ROW,COL,",
                                           " " + std::string(132, '-')}}))
        << joined(lst);
}

}  // namespace napl_flash_test
}  // namespace pelorin::test

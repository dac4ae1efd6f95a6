// A conduit layer on a convertible layer that is half desaturated: one row
// of two 100 by 100 cells, top 10, bottom 0, K 0.01, a fixed head of 6 in
// column 1 and column 2 held at 4 by a general head of conductance 1e6
// (saturated thicknesses 6 and 4); void diameter 0.01, critical Reynolds
// numbers 0.5 and 1, water at 20 degrees in metres and seconds (nu =
// 1.0038027e-6). The Darcy flux through the face between the two cells,
// K dh / dl = 0.01 * 2 / 100, gives
// the Reynolds number K (dh / dl) d / nu = 1.9924241, above the upper
// critical value 1: the face is turbulent and carries C0 dh sqrt(1 / Re),
// C0 its laminar conductance. Taken over the full thickness 10 the
// conductivity would come out at the saturated share of its value and the
// face would stay laminar (C0 dh).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "support/listing_check.hpp"
#include "support/program_model_run.hpp"

namespace pelorin::test {
namespace cfp_layer_desaturated_test {

const char* FIXTURE = "tests/models/cfp_layer_desaturated";

TEST(CfpLayerDesaturated, FaceRegimeFollowsTheReynoldsNumberOfTheSaturatedThicknessTable) {
    const double reynolds = 0.01 * (2.0 / 100.0) * 0.01 / 1.0038027e-6;
    // Laminar conductances by hand from the transmissivities 0.06 and 0.04
    // (K times the saturated thickness) and the averaging code.
    const double log_mean = (0.04 - 0.06) / std::log(0.04 / 0.06);
    struct Case {
        const char* name;
        std::vector<FileEdit> edits;
        double c0;
    };
    const Case cases[] = {
        {"type 3, harmonic mean", {}, 2.0 * 100.0 * 0.06 * 0.04 / (0.06 * 100.0 + 0.04 * 100.0)},
        {"type 3, arithmetic mean", {{"d.bcf", "\n03\n", "\n13\n"}}, 100.0 * (0.06 + 0.04) / 200.0},
        {"type 3, logarithmic mean", {{"d.bcf", "\n03\n", "\n23\n"}}, 100.0 * 2.0 * log_mean / 200.0},
        {"type 1, which keeps no top",
         {{"d.bcf", "\n03\n", "\n01\n"}, {"d.bcf", "CONSTANT 0.0\nCONSTANT 10.0\n", "CONSTANT 0.0\n"}},
         2.0 * 100.0 * 0.06 * 0.04 / (0.06 * 100.0 + 0.04 * 100.0)},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ProgramModelRun m(FIXTURE, k.edits);
        const RunResult r = m.run("d.nam");
        ASSERT_EQ(r.exit_status, 0) << r.console;
        int faces = 0;
        for (const CbbRecord& rec : read_cell_by_cell(m.path("d.cbb"), false, true)) {
            if (rec.label != "FLOW RIGHT FACE ") continue;
            ++faces;
            ASSERT_EQ(rec.values.size(), 2u);
            EXPECT_NEAR(rec.values[0], k.c0 * 2.0 * std::sqrt(1.0 / reynolds), 1e-6);
        }
        EXPECT_EQ(faces, 1);
        EXPECT_EQ(m.lines("turblam.txt"),
                  (std::vector<std::string>{"stress period  1 layer  1 turbulent code", "  1  0"}));
    }
}

}  // namespace cfp_layer_desaturated_test
}  // namespace pelorin::test

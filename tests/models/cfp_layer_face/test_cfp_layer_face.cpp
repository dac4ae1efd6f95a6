// Three rows of three cells of a forced layer (averaging code 40, type 0),
// 100 by 100 and 10 thick with K 0.01, so a laminar conductance C0 = 0.1
// between neighbours, as a conduit layer with void diameter d = 0.01 and
// critical Reynolds numbers 0.5 and 1, water at 20 degrees in metres and
// seconds (nu = 1.0038027e-6). Row 1 runs from the fixed head 20 over the
// active cell at 15.9847892 to the fixed head 11.9695784: each face has
// dh = 4.0152108, four times its upper threshold dh_up = nu b w / (C0 d) =
// 1.0038027, so both turn turbulent, the middle head stays where it is, and
// each face carries C0 sqrt(dh_up dh) = 0.20076054 (0.40152108 if it
// stayed laminar). Row 2 is inactive (no laminar conductance: its faces
// never switch). In row 3 the active cell starts 0.5 above its two fixed
// neighbours at 10 (laminar faces) and settles at their head, so the steady
// solve of period 1 takes more than one outer iteration; the second steady
// period starts from the heads of the first.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/listing_check.hpp"
#include "support/program_model_run.hpp"

namespace pelorin::test {
namespace cfp_layer_face_test {

const char* FIXTURE = "tests/models/cfp_layer_face";

// Outer iterations of step 1 of a period, from the solver's line of the
// listing ("n ITERATIONS FOR TIME STEP 1 IN STRESS PERIOD kper").
int iterations_of(const std::vector<std::string>& lst, int kper) {
    for (const std::string& line : lst) {
        std::istringstream in(line);
        int n = 0, step = 0, period = 0;
        std::string w[7];
        if (!(in >> n >> w[0] >> w[1] >> w[2] >> w[3] >> step >> w[4] >> w[5] >> w[6] >> period)) continue;
        if (w[0] == "ITERATIONS" && w[6] == "PERIOD" && step == 1 && period == kper) return n;
    }
    return -1;
}

TEST(CfpLayerFace, TurbulentFaceCarriesTheSquareRootFlowInEveryIteration) {
    ProgramModelRun m(FIXTURE);
    const RunResult r = m.run("f.nam");
    ASSERT_EQ(r.exit_status, 0) << r.console;
    const std::vector<std::string> lst = m.lines("f.lst");
    EXPECT_GE(iterations_of(lst, 1), 2) << joined(lst);

    const double dh = static_cast<double>(20.0f) - static_cast<double>(15.9847892f);
    const double turbulent_flow = 0.1 * std::sqrt(1.0038027 * dh);
    int periods = 0;
    for (const CbbRecord& rec : read_cell_by_cell(m.path("f.cbb"), false, true)) {
        if (rec.label != "FLOW RIGHT FACE ") continue;
        SCOPED_TRACE("period " + std::to_string(rec.kper));
        ++periods;
        ASSERT_EQ(rec.values.size(), 9u);
        EXPECT_NEAR(rec.values[0], turbulent_flow, 1e-7);
        EXPECT_NEAR(rec.values[1], turbulent_flow, 1e-7);
        EXPECT_NEAR(rec.values[6], 0.0, 1e-6);   // row 3 settled
        EXPECT_NEAR(rec.values[7], 0.0, 1e-6);
    }
    EXPECT_EQ(periods, 2);

    std::vector<std::string> map;
    for (const char* header : {"stress period  1 layer  1 turbulent code", "stress period  2 layer  1 turbulent code"})
        map.insert(map.end(), {header, "  1  1  0", "  0  0  0", "  0  0  0"});
    EXPECT_EQ(m.lines("turblam.txt"), map);
}

// The same faces on a convertible layer (type 3, averaging code 40), whose
// conductances the flow package forms again at every iteration: every cell
// stays saturated (heads at or above the top 10), so the layer has the
// transmissivity of the forced layer and the faces carry the same flows,
// the turbulent ones included.
TEST(CfpLayerFace, ConvertibleSaturatedLayerGivesTheFlowsOfTheConfinedOne) {
    std::vector<std::vector<CbbRecord>> runs;
    for (const char* code : {"40", "43"}) {
        SCOPED_TRACE(code);
        ProgramModelRun m(FIXTURE, {{"f.bcf", "\n40\n", "\n" + std::string(code) + "\n"}});
        const RunResult r = m.run("f.nam");
        ASSERT_EQ(r.exit_status, 0) << r.console;
        runs.push_back(read_cell_by_cell(m.path("f.cbb"), false, true));
    }
    std::size_t compared = 0;
    ASSERT_EQ(runs[0].size(), runs[1].size());
    for (std::size_t i = 0; i < runs[0].size(); ++i) {
        const CbbRecord &a = runs[0][i], &b = runs[1][i];
        ASSERT_EQ(a.label, b.label);
        if (a.label != "FLOW RIGHT FACE " && a.label != "FLOW FRONT FACE ") continue;
        SCOPED_TRACE(a.label + " period " + std::to_string(a.kper));
        ASSERT_EQ(a.values.size(), b.values.size());
        for (std::size_t j = 0; j < a.values.size(); ++j)
            EXPECT_NEAR(b.values[j], a.values[j], 1e-6 * std::fabs(a.values[j]) + 1e-9) << "cell " << j + 1;
        ++compared;
    }
    EXPECT_GE(compared, 2u);
    // The turbulent face of row 1 carries the square-root flow in both.
    const double dh = static_cast<double>(20.0f) - static_cast<double>(15.9847892f);
    for (const CbbRecord& rec : runs[1])
        if (rec.label == "FLOW RIGHT FACE ") EXPECT_NEAR(rec.values[0], 0.1 * std::sqrt(1.0038027 * dh), 1e-7);
}

// The convertible layer (code 43) in a flow package defined transient whose
// two periods of length 1 are steady. With the time-varying properties of
// f.tmp the conductivity of rows 1 and 3 keeps its factor 1 up to time 1
// and has the factor 3 at time 2, the end of period 2; the reference run
// starts with that conductivity (0.03) and has no time-varying properties.
// From C0 = 0.3 the threshold is a third and the turbulent faces of row 1
// carry sqrt(3) times the flow of C0 = 0.1.
TEST(CfpLayerFace, FlowAfterAPropertyUpdateIsThatOfARunStartedWithTheUpdate) {
    const std::string steady = "       1.0         1       1.0                   0\n";
    const std::string flagged = "       1.0         1       1.0        SS         0\n";
    const std::vector<FileEdit> transient = {
        {"f.bcf", "         1        40\n40\n",
         "         0        40       0.0         0       0.0         0         0         0         0\n43\n"},
        {"f.bcf", "CONSTANT 0.01\nCONSTANT 0.0\nCONSTANT 10.0",
         "CONSTANT 0.0\nCONSTANT 0.01\nCONSTANT 0.0\nCONSTANT 0.0\nCONSTANT 10.0"},
        {"f.bas", steady + steady, flagged + flagged},
    };
    std::vector<FileEdit> updated = transient, reference = transient;
    updated.push_back({"f.nam", "CFP 21 f.cfp\n", "CFP 21 f.cfp\nTMP 18 f.tmp\n"});
    reference.push_back({"f.bcf", "CONSTANT 0.01\n", "CONSTANT 0.03\n"});

    std::vector<std::vector<CbbRecord>> runs;
    for (const auto* edits : {&updated, &reference}) {
        SCOPED_TRACE(edits == &updated ? "updated in period 2" : "started with the update");
        ProgramModelRun m(FIXTURE, *edits);
        const RunResult r = m.run("f.nam");
        ASSERT_EQ(r.exit_status, 0) << r.console;
        runs.push_back(read_cell_by_cell(m.path("f.cbb"), false, true));
    }
    const double dh = static_cast<double>(20.0f) - static_cast<double>(15.9847892f);
    const double before = 0.1 * std::sqrt(1.0038027 * dh), after = std::sqrt(3.0) * before;
    int faces = 0;
    for (int run = 0; run < 2; ++run) {
        for (const CbbRecord& rec : runs[static_cast<std::size_t>(run)]) {
            if (rec.label != "FLOW RIGHT FACE ") continue;
            SCOPED_TRACE("run " + std::to_string(run + 1) + " period " + std::to_string(rec.kper));
            ASSERT_EQ(rec.values.size(), 9u);
            const double expected = run == 0 && rec.kper == 1 ? before : after;
            EXPECT_NEAR(rec.values[0], expected, 1e-6);
            EXPECT_NEAR(rec.values[1], expected, 1e-6);
            EXPECT_NEAR(rec.values[6], 0.0, 1e-6);
            ++faces;
        }
    }
    EXPECT_EQ(faces, 4);
    // Period 2 of the updated run gives every face flow of the reference.
    std::size_t compared = 0;
    for (const CbbRecord& a : runs[0]) {
        if (a.kper != 2 || (a.label != "FLOW RIGHT FACE " && a.label != "FLOW FRONT FACE ")) continue;
        for (const CbbRecord& b : runs[1]) {
            if (b.kper != 2 || b.label != a.label) continue;
            SCOPED_TRACE(a.label);
            ASSERT_EQ(a.values.size(), b.values.size());
            for (std::size_t j = 0; j < a.values.size(); ++j)
                EXPECT_NEAR(a.values[j], b.values[j], 1e-6 * std::fabs(b.values[j]) + 1e-9) << "cell " << j + 1;
            ++compared;
        }
    }
    EXPECT_EQ(compared, 2u);
}

// Each stops in the read pass, before the simulation begins and before any
// map is written.
TEST(CfpLayerFace, BadConduitLayerInputStopsTheRun) {
    struct Case {
        const char* name;
        FileEdit edit;
        std::vector<std::string> listing_end;
    };
    const std::string error = " File f.cfp, line 7: ";
    const Case cases[] = {
        {"a layer that keeps no bottom",
         {"f.bcf", "\n40\n", "\n02\n"},
         {error + "CONDUIT LAYER 1 IS MODEL LAYER 1 OF TYPE 2 AND AVERAGING CODE 0, WHICH KEEPS NO THICKNESS FOR "
                  "ITS FACES: TYPES 0 AND 2 KEEP A CELL TOP AND A CELL BOTTOM ONLY WHEN FORCED; TYPES 1, 3 AND 4 "
                  "TAKE THEIR SATURATED THICKNESS"}},
        {"a layer outside the grid",
         {"f.cfp", "numbers\n1\n", "numbers\n2\n"},
         {error + "LAYER 2 OF CONDUIT LAYER 1 IS OUTSIDE 1 TO NLAY (1)"}},
        {"the map's unit already in use",
         {"f.nam", "DATA(BINARY) 40 f.cbb\n", "DATA(BINARY) 40 f.cbb\nDATA 999 other.txt\n"},
         {"  ***WARNING --  FILE NAME: turblam.txt", "     UNIT #  999 IS ALREADY USED.  STOPPING!"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ProgramModelRun m(FIXTURE, {k.edit});
        const RunResult r = m.run("f.nam");
        EXPECT_EQ(r.exit_status, 1) << r.console;
        EXPECT_EQ(r.console.find("SIMULATION BEGINS"), std::string::npos) << r.console;
        const std::vector<std::string> lst = m.lines("f.lst");
        ASSERT_GE(lst.size(), k.listing_end.size());
        EXPECT_EQ(std::vector<std::string>(lst.end() - static_cast<long>(k.listing_end.size()), lst.end()),
                  k.listing_end)
            << joined(lst);
        EXPECT_FALSE(std::filesystem::exists(m.path("turblam.txt")));
    }
}

}  // namespace cfp_layer_face_test
}  // namespace pelorin::test

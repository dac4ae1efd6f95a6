// The overland input fixture: a 4 x 3 overland grid over one layer (DELR 10,
// 20, 10, 40 by column, DELC 5, 10, 20 by row), Manning roughness 0.05 in
// columns 1 and 2 and 0.1 in columns 3 and 4 for flow along rows and 0.05
// for flow between rows, bed 12 less the datum adjustment 2, node 6
// inactive and node 4 fixed, ISCHEME 1, arrays by period (IVPAROL 1). The
// driver's define and read passes and the period input of both stress
// periods run in process; the time steps need the overland formulation.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "driver/passes.hpp"
#include "support/flow_model_run.hpp"
#include "support/listing_check.hpp"
#include "support/test_support.hpp"
#include "overland/olf1_depth_functions.hpp"
#include "utilities/fortran_io.hpp"

namespace pelorin::test {
namespace olf_input_test {

const char* FIXTURE = "tests/models/olf_input";
constexpr double WET_START = static_cast<double>(1.001e-6f);


// Plan areas DELR x DELC of the 12 nodes.
const double AREA[12] = {50, 100, 50, 200, 100, 200, 100, 400, 200, 400, 200, 800};

// The smoothed depth of head h above datum z over a band c with slope r below it.
double smoothed_depth(double h, double z, double r, double c) {
    const double a = h - z;
    if (a > 0.0) return a;
    if (a > -c) return a + (1.0 - r) * 0.5 / c * a * a;
    return r * a + (r * c - (1.0 + r) * 0.5 * c);
}

void expect_relative(double actual, double expected, const std::string& what) {
    EXPECT_NEAR(actual, expected, 1e-6 * std::max(1.0, std::fabs(expected))) << what;
}

// The static input of both forms: the pre-pass of the active-node count has
// read the same file and put it back after the heading and the options, so
// every array lands in its place.
TEST(OlfInput, StaticArraysHeadsAndFaceFactorsInFixedAndFreeForm) {
    for (const char* name : {"o.nam", "of.nam"}) {
        SCOPED_TRACE(name);
        FlowModelRun run(FIXTURE);
        run.start({"3", name});
        SharedData& s = run.s;
        const OverlandPackage& p = run.pk.olf1;
        ASSERT_EQ(s.OLF_NODE_COUNT, 12);
        EXPECT_EQ(s.NONZERO_IBOUNDOL_COUNT, 11);
        EXPECT_EQ(s.IOLFCPL, 1);
        EXPECT_EQ(s.IVPAROL, 1);
        EXPECT_FLOAT_EQ(p.OLF_GRAVITY, 9.81f);
        auto plane = [&](int pl, int k) { return s.OLF_STATIC_PLANE(pl).get(static_cast<std::size_t>(k)); };
        auto head = [&](int k) { return s.HNEW().get(static_cast<std::size_t>(12 + k)); };
        auto old_head = [&](int k) { return s.HOLD().get(static_cast<std::size_t>(12 + k)); };
        for (int k = 1; k <= 12; ++k) {
            SCOPED_TRACE("node " + std::to_string(k));
            EXPECT_DOUBLE_EQ(plane(OLF_PLANE_BED, k), 10.0);   // 12 less the datum adjustment 2
            expect_relative(plane(OLF_PLANE_BED_CONDUCTANCE, k), 0.01 * AREA[k - 1], "bed conductance");
            // A rill height of 0 or below becomes 1e-6, an obstruction height 1e-9.
            EXPECT_DOUBLE_EQ(plane(OLF_PLANE_RILL, k), k <= 2 ? static_cast<double>(1e-6f) : 0.002);
            EXPECT_DOUBLE_EQ(plane(OLF_PLANE_OBSTRUCTION, k), static_cast<double>(1e-9f));
            // Inactive node 6 at the no-flow head; node 5 started below its
            // bed and ISCHEME 1 raised it; the others 12.5 - 2.
            const double expected = k == 6 ? -999.0 : k == 5 ? 10.0 + WET_START : 10.5;
            EXPECT_NEAR(head(k), expected, 1e-12);
            EXPECT_EQ(old_head(k), head(k));
        }
        EXPECT_EQ(s.IBOUND()(16), -1);
        EXPECT_EQ(s.IBOUND()(18), 0);
        // Face factors by hand: Manning coefficients 1/n (20 in columns 1-2
        // and 10 in columns 3-4 along rows, 20 between rows), the area-
        // weighted mean c1 c2 (A1 + A2) / (c1 A2 + c2 A1), times 2 DELC1 /
        // (DELR1 + DELR2) or 2 DELR1 / (DELC1 + DELC2). Node 6 is inactive;
        // the last column and the last row have no face.
        const double fx[12] = {20.0 * 10 / 30, 15.0 * 10 / 30, 10.0 * 10 / 50, 0,  // row 1, DELC 5
                               0, 0, 10.0 * 20 / 50, 0,                            // row 2, DELC 10
                               20.0 * 40 / 30, 15.0 * 40 / 30, 10.0 * 40 / 50, 0}; // row 3, DELC 20
        const double fy[12] = {20.0 * 20 / 15, 0, 20.0 * 20 / 15, 20.0 * 80 / 15,
                               20.0 * 20 / 30, 0, 20.0 * 20 / 30, 20.0 * 80 / 30,
                               0, 0, 0, 0};
        for (int k = 1; k <= 12; ++k) {
            expect_relative(p.OLF_FRICTION_X(s).get(static_cast<std::size_t>(k)), fx[k - 1], "x face " + std::to_string(k));
            expect_relative(p.OLF_FRICTION_Y(s).get(static_cast<std::size_t>(k)), fy[k - 1], "y face " + std::to_string(k));
        }
        // The overland rows of the global pattern: diagonal, x faces, y
        // faces, then the groundwater cell below.
        const auto row = [&](int k) {
            return std::vector<int>(s.NR_JA.begin() + (s.NR_IA[k - 1] - 1), s.NR_JA.begin() + (s.NR_IA[k] - 1));
        };
        EXPECT_EQ(row(12 + 1), (std::vector<int>{13, 14, 17, 1}));
        EXPECT_EQ(row(12 + 6), (std::vector<int>{18, 17, 19, 14, 22, 6}));
        EXPECT_EQ(row(6), (std::vector<int>{6, 2, 5, 7, 10, 18}));
    }
}

TEST(OlfInput, EchoOfTheDefineAndStaticInput) {
    FlowModelRun run(FIXTURE);
    run.start({"3", "o.nam"});
    fio::flush_all();
    const auto lines = trimmed_lines(run.path("o.lst"));
    // Elements by hand: 6 static planes of 12 8-byte values (144), two
    // source columns and one rate column of 2 (6), evaporation 12, the two
    // face-factor arrays and the relative conductances (3 x 24), five
    // boundary arrays of 2 with the slopes taking 4 (12).
    EXPECT_TRUE(has_blocks_in_order(
        lines,
        {{"0OLF1 -- OVERLAND FLOW PACKAGE, VERSION 2.2, 5/05/03 INPUT READ FROM UNIT 25", "",
          "OVERLAND FIXTURE: MANNING, TWO ROUGHNESSES ALONG ROWS, ISCHEME 1, ARRAYS BY PERIOD",
          " GRAVITATIONAL ACCELERATION USED FOR OLF ...........  =  0.9810000E+01",
          " KINEMATIC VISCOSITY USED FOR OLF ..................  =  0.1000000E-05",
          " GROUNDWATER INTERACTION SCHEME (ISCHEME) ..........  =              1",
          " MATERIAL PARAMETER VARYING INDEX (IVPAROL) ........  =              1",
          " IMPLICIT TREATMENT OF GRADIENT TERM (IMPGOL)  .......=              0",
          " TREATMENT OF OBSTRH IN Kr TERM (IOBKROL)  ...........=              0",
          " TREATMENT OF DEPTH FOR Kr TERM (KRSILOL)  ...........=              0",
          " TREATMENT OF OLF - GW LEAKANCE (IOLWADI)  ...........=              0",
          "      FOR OVERLAND FLOW:", " Manning's equation will be used",
          "        246 ELEMENTS IN X ARRAY ARE USED FOR OVERLAND FLOW"},
         // The infiltration package is off: one entry per list, Parlange arrays included.
         {"", "       32 ELEMENTS IN X ARRAY ARE USED FOR IFL1 PACKAGE"},
         {"0OLF1 -- OVERLAND FLOW PACKAGE, VERSION 2.2, 5/05/03 INPUT READ FROM UNIT 25"},
         {"                   OLF INITIAL HEAD"},
         {"        OLF BED ELEVATION =   12.00000"},
         {"             ROUGHNESS X-DIRECTION."},
         {"   ROUGHNESS Y-DIRECTION. =  0.5000000E-01"},
         {"    OLF BED LEAKANCE K/m  =  0.1000000E-01"},
         {"            OLF RILL STORAGE HEIGHT"},
         {"   OLF OBSTRUCTION HEIGHT =   0.000000"},
         {"                  OLF IBOUND ARRAY"},
         {"", " NUMBER OF ACTIVE NODES IN OLF =          11"}}))
        << joined(lines);
}

TEST(OlfInput, PeriodListsAndANewActivityWithItsStorageChange) {
    FlowModelRun run(FIXTURE);
    run.start({"3", "o.nam"});
    SharedData& s = run.s;
    const OverlandPackage& p = run.pk.olf1;
    auto period = [&](int kper) {
        s.KPER = kper;
        read_period_input(s, run.pk, run.state);
        fio::flush_all();
    };
    period(1);
    // Sources at the position of their number, F10.3 without a point.
    EXPECT_EQ(p.OLF_SOURCE_COUNT, 2);
    EXPECT_EQ(p.OLF_SOURCE_ILOC(s)(1), 1);
    EXPECT_EQ(p.OLF_SOURCE_JLOC(s)(1), 3);
    EXPECT_FLOAT_EQ(p.OLF_SOURCE_RATES(s)(1), -0.5f);
    EXPECT_EQ(p.OLF_SOURCE_ILOC(s)(2), 3);
    EXPECT_EQ(p.OLF_SOURCE_JLOC(s)(2), 1);
    EXPECT_FLOAT_EQ(p.OLF_SOURCE_RATES(s)(2), 1.234f);
    for (int k = 1; k <= 12; ++k)
        EXPECT_NEAR(p.OLF_EVAPORATION(s)(static_cast<std::size_t>(k)), -0.001 * AREA[k - 1], 1e-6) << k;
    EXPECT_EQ(p.OLF_SBC_COUNT, 1);
    EXPECT_EQ(p.OLF_SBC_COL(s)(1), 4);
    EXPECT_EQ(p.OLF_SBC_ROW(s)(1), 3);
    EXPECT_EQ(p.OLF_SBC_TYPE(s)(1), 0);
    EXPECT_EQ(p.STORAGE_CHANGE, 0.0);

    // The storage before and after period 2 by hand: active nodes, band w =
    // rill + obstruction height, depth above bed + w.
    const double r = static_cast<double>(1e-11f), o = static_cast<double>(1e-9f);
    double v0 = 0.0, v1 = 0.0;
    for (int k = 1; k <= 12; ++k) {
        const double w0 = (k <= 2 ? static_cast<double>(1e-6f) : 0.002) + o;
        const double w1 = static_cast<double>(0.004f) + o;   // a constant of the control record, 4-byte
        const double h0 = k == 5 ? 10.0 + WET_START : 10.5;
        const double h1 = (k == 5 || k == 6) ? 10.0 + WET_START : 10.5;   // node 6 starts at its bed
        if (k != 6) v0 += AREA[k - 1] * smoothed_depth(h0, 10.0 + w0, r, w0);
        if (k != 12) v1 += AREA[k - 1] * smoothed_depth(h1, 10.0 + w1, r, w1);
    }
    period(2);
    EXPECT_EQ(p.OLF_SOURCE_COUNT, 2);   // reused
    EXPECT_EQ(p.OLF_SBC_COUNT, 1);
    EXPECT_NEAR(p.STORAGE_CHANGE, v1 - v0, 1e-9);
    auto head = [&](int k) { return s.HNEW().get(static_cast<std::size_t>(12 + k)); };
    EXPECT_NEAR(head(6), 10.0 + WET_START, 1e-12);
    EXPECT_EQ(s.HOLD().get(18), head(6));
    EXPECT_EQ(head(12), -999.0);
    EXPECT_EQ(s.HOLD().get(24), -999.0);
    // Node 4 is active in the new array, but the specified-head package
    // reuses its overland domain and keeps the node fixed.
    EXPECT_EQ(s.IBOUND()(16), -1);
    // The face factors follow the new activity.
    expect_relative(p.OLF_FRICTION_X(s).get(5), 20.0 * 20 / 30, "x face 5");
    EXPECT_EQ(p.OLF_FRICTION_X(s).get(11), 0.0);
    EXPECT_EQ(p.OLF_FRICTION_Y(s).get(8), 0.0);

    const auto lines = trimmed_lines(run.path("o.lst"));
    EXPECT_TRUE(has_blocks_in_order(
        lines,
        {{"          NUMBER OF POINT SOURCES/SINKS IN OVERLAND FLOW =        2 FOR STRESS PERIOD       1",
          "           SOURCE ID   I-LOCAT.    J-LOCAT.       FLUX",
          "          ----------  ----------  ----------  ----------",
          "                   2          3           1     1.23",
          "                   1          1           3   -0.500"},
         {"", "           NUMBER OF SPECIAL BOUNDARIES IN OVERLAND=        1 FOR STRESS PERIOD       1",
          "            BC ID       BC COL     BC ROW         TYPE             SLOPE     DIRECTION",
          "          ----------  ----------  ----------  -----------------  ----------  ------------",
          "                  7          4          3     Critical Depth      0.00              0"},
         {"0REUSING FRICTIONS FROM LAST STRESS PERIOD", "0REUSING RILL STORAGE HEIGHTS FROM LAST STRESS PERIOD",
          "0REUSING OBSTRUCTION STORAGE HEIGHTS FROM LAST STRESS PERIOD", "0REUSING OLF IBOUND FROM LAST STRESS PERIOD",
          "          *** CHANGING RILL AND EXCLUSION STORAGE HEIGHTS OR OLF IBOUND HAS CHANGED NET VOLUME IN STORAGE "
          "BY    0.00000     ***"},
         {"0REUSING OLF PUMPING FROM LAST STRESS PERIOD", "0REUSING ZERO DEPTH GRAD. BC ROM LAST STRESS PERIOD",
          "0REUSING FRICTIONS FROM LAST STRESS PERIOD"},
         {"", " OLF NODES ACTIVATED IN CURRENT STRESS PERIOD=           1",
          " OLF NODES DEACTIVATED IN CURRENT STRESS PERIOD=           1",
          " NUMBER OF ACTIVE OLF NODES IN LAST STRESS PERIOD=          11",
          " NUMBER OF ACTIVE OLF NODES IN CURRENT STRESS PERIOD=          11"},
         {"0REUSING CONSTANT-HEAD CELLS FROM LAST STRESS PERIOD FOR THE OLF DOMAIN"}}))
        << joined(lines);
    // The change printed in G15.6.
    const std::string tail = "CHANGED NET VOLUME IN STORAGE BY";
    int found = 0;
    for (const std::string& line : lines) {
        const auto at = line.find(tail);
        if (at == std::string::npos) continue;
        if (++found == 2) EXPECT_NEAR(std::atof(line.substr(at + tail.size(), 15).c_str()), v1 - v0, 1e-3) << line;
    }
    EXPECT_EQ(found, 2);
}

// Flow-and-head entries at overland nodes: head entries at node 1 (active)
// and node 6 (inactive until period 2), a flow entry of 3 at node 2. The
// second period's IBOUNDOL sets both head nodes to 1; the package marks
// them fixed again after that input, in this run without transport too.
TEST(OlfInput, FlowAndHeadEntriesAtOverlandNodesStayHeldAfterANewActivity) {
    FlowModelRun run(FIXTURE, [](const std::filesystem::path& dir) {
        std::string nam = read_text(dir / "o.nam");
        write_text(dir / "o.nam", nam + "FHB 23 o.fhb\n");
        write_text(dir / "o.fhb",
                   "         1         0         0         0         0         0         0         1         2\n"
                   "23 1.0 0\n0.0\n23 1.0 0\n1 2 0 3.0\n23 1.0 0\n1 1 0 12.5\n2 2 0 12.25\n");
    });
    run.start({"3", "o.nam"});
    SharedData& s = run.s;
    EXPECT_EQ(s.IBOUND()(13), -1);
    EXPECT_EQ(s.IBOUND()(18), 0);
    EXPECT_GE(find_block(trimmed_lines(run.path("o.lst")),
                         {" SPECIFIED-HEAD VALUE IGNORED AT ROW    2, AND COLUMN    2."}),
              0);
    for (int kper : {1, 2}) {
        s.KPER = kper;
        read_period_input(s, run.pk, run.state);
    }
    EXPECT_EQ(s.IBOUND()(13), -1);
    EXPECT_EQ(s.IBOUND()(18), -1);
    EXPECT_EQ(s.IBOUND()(24), 0);
    // The heads less the datum adjustment 2, and the flow on the overland row.
    s.TOTIM = 1.0;
    s.DELT = 1.0;
    FHB1_ADVANCE(s, run.pk.fhb1);
    EXPECT_EQ(s.HNEW().get(13), 10.5);
    EXPECT_EQ(s.HOLD().get(18), 10.25);
    for (int n = 1; n <= s.TOTAL_NODE_COUNT; ++n) s.NR_RHS()(static_cast<std::size_t>(n)) = 0.0;
    FHB1_FORMULATE_SURFACE(s, run.pk.fhb1);
    EXPECT_EQ(s.NR_RHS().get(14), -3.0);
    EXPECT_EQ(s.NR_RHS().get(13), 0.0);
}

}  // namespace olf_input_test
}  // namespace pelorin::test

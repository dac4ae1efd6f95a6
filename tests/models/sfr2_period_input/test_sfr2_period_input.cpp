// The newer streamflow-routing package's period input on a one-layer row
// of three cells (TOP 102, starting heads 95.3, 95.7, 95.9): one ICALC 0
// segment of two reaches, 100 and 300 long (L = 400), widths 10 and 6,
// depths 1.0 and 0.6, bed tops 100 and 96, conductivities 1.0 and 0.6,
// thicknesses 1, runoff 8, ET 0.002, precipitation 0.003. s0.sfr gives the
// streambed on the segment (ISFROPT 0), s1.sfr on the reach records
// (ISFROPT 1), copied in as s.sfr. The reach values are worked by hand at
// the reach midpoints x = 50 and 250.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "basic/bas5.hpp"
#include "streams/sfr2/sfr2.hpp"
#include "support/flow_model_run.hpp"
#include "support/listing_check.hpp"
#include "support/test_support.hpp"
#include "utilities/parameters.hpp"

namespace pelorin::test {
namespace sfr2_period_input_test {

const char* FIXTURE = "tests/models/sfr2_period_input";

void use_stream_file(const std::filesystem::path& dir, const std::string& name) {
    write_text(dir / "s.sfr", read_text(dir / name));
}

// The define and read passes, then period 1's basic-model and stream input.
void run_first_period(FlowModelRun& run) {
    reset_parameter_store();
    run.start({"3", "s.nam"});
    run.s.KPER = 1;
    BAS5_READ_PERIOD(run.s);
    SFR2_READ_PERIOD(run.s, run.pk.sfr2);
}

void expect_relative(float actual, double expected, const std::string& what) {
    EXPECT_NEAR(actual, expected, 1e-6 * std::fabs(expected)) << what;
}

TEST(Sfr2PeriodInput, ReachValuesFromTheSegmentEnds) {
    FlowModelRun run(FIXTURE, [](const std::filesystem::path& d) { use_stream_file(d, "s0.sfr"); });
    run_first_period(run);
    StreamLakeInterface& i = run.s.stream_lake;
    auto reach = [&](int column, int l) { return i.reach_value(run.s.ws, column, l); };
    struct Expected {
        double width, depth, top, bottom, slope, conductivity, conductance, stage, runoff, et, rain;
    };
    // Runoff l / L x 8; ET 0.002 l w; precipitation l 0.003 w.
    const Expected e[2] = {
        {9.5, 0.95, 99.5, 98.5, 0.01, 0.95, 902.5, 100.45, 2.0, 1.9, 2.85},
        {7.5, 0.75, 97.5, 96.5, 0.01, 0.75, 1687.5, 98.25, 6.0, 4.5, 6.75},
    };
    for (int l = 1; l <= 2; ++l) {
        SCOPED_TRACE("reach " + std::to_string(l));
        const Expected& x = e[l - 1];
        expect_relative(reach(5, l), x.width, "width");
        expect_relative(reach(7, l), x.depth, "depth");
        expect_relative(reach(3, l), x.top, "bed top");
        expect_relative(reach(4, l), x.bottom, "bed bottom");
        expect_relative(reach(2, l), x.slope, "slope");
        expect_relative(reach(6, l), x.conductivity, "conductivity");
        expect_relative(reach(8, l), 1.0, "thickness");
        expect_relative(reach(16, l), x.conductance, "conductance");
        expect_relative(reach(15, l), x.stage, "stage");
        expect_relative(reach(12, l), x.runoff, "runoff");
        expect_relative(reach(13, l), x.et, "evapotranspiration");
        expect_relative(reach(14, l), x.rain, "precipitation");
    }
    // The heads of the reaches' own cells, as 4-byte values.
    EXPECT_EQ(reach(24, 1), 95.3f);
    EXPECT_EQ(reach(24, 2), 95.7f);
    EXPECT_EQ(i.segment_index(run.s.ws, 3, 1), 5);   // a headwater
}

// Streambed on the reaches: column 8 of the segment becomes the first
// reach's top + l / 2 x slope = 99.5 + 50 x 0.01; stages from the reach tops.
TEST(Sfr2PeriodInput, StreambedOnTheReachRecords) {
    FlowModelRun run(FIXTURE, [](const std::filesystem::path& d) { use_stream_file(d, "s1.sfr"); });
    run_first_period(run);
    StreamLakeInterface& i = run.s.stream_lake;
    expect_relative(i.segment_value(run.s.ws, 8, 1), 100.0, "upper bed top");
    expect_relative(i.reach_value(run.s.ws, 15, 1), 100.45, "stage 1");
    expect_relative(i.reach_value(run.s.ws, 15, 2), 98.25, "stage 2");
    expect_relative(i.reach_value(run.s.ws, 5, 2), 7.5, "width 2");
}

// The whole program: the period's classification and segment listing,
// then the flow iterations and the end of the run.
TEST(Sfr2PeriodInput, RunListsThePeriodThenSolves) {
    TempDir dir("sfr2-period");
    copy_fixture(FIXTURE, dir.path());
    use_stream_file(dir.path(), "s0.sfr");
    const RunResult r = run_program(dir.path(), {"3", "s.nam"});
    EXPECT_EQ(r.exit_status, 0) << r.console;
    const auto lines = trimmed_lines(dir / "s.lst");
    EXPECT_TRUE(has_blocks_in_order(
        lines, {{" CLASSIFICATION & COUNT OF STREAM SEGMENTS BASED ON SOURCE OF INFLOW:", "",
                 "                HEADWATER     DIVERSION     RECEIVES TRIBUTARY FLOW",
                 "                ---------     ---------     -----------------------",
                 "                     1              0               0", "",
                 "                     INPUT DATA FOR EACH STREAM SEGMENT"},
                {"      1  4.000E+02 5.000E+00 8.000E+00 2.000E-03 3.000E-03    0        0        0        0"},
                {"     1  1.000E+00 6.000E-01 1.000E+00 1.000E+00 1.000E+02 9.600E+01 1.000E+01 6.000E+00 1.000E+00 "
                 "6.000E-01",
                 "", "", ""}}))
        << joined(lines);
    const auto budget = budget_tables(lines);
    ASSERT_EQ(budget.size(), 1u);
    EXPECT_NE(budget[0].term("  STREAM LEAKAGE"), nullptr);
    for (const std::string& line : lines) EXPECT_EQ(line.find("NOT AVAILABLE"), std::string::npos) << line;
}

}  // namespace sfr2_period_input_test
}  // namespace pelorin::test

// The console report of every flow iteration shows the domain whose head
// change is largest: whole models with overland flow (the V-catchment, its
// largest first change on the land surface), with channels (the channel
// V-catchment, its largest first change in segment 1) and with a multi-node
// well (the well row model, its largest first change in the well's node).
// The listing's tables of the same step hold the same change and place.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/listing_check.hpp"
#include "support/program_model_run.hpp"

namespace pelorin::test {
namespace iteration_report_domains_test {

struct Case {
    const char* name;
    const char* fixture;
    const char* name_file;
    const char* listing;
    std::vector<std::string> console;   // the table of the first iteration
    std::vector<std::string> table;     // the start of the listing table of the first step
};

class IterationReportDomains : public ::testing::TestWithParam<Case> {};

TEST_P(IterationReportDomains, FirstIterationShowsTheLargestDomain) {
    const Case& c = GetParam();
    ProgramModelRun m(c.fixture);
    const RunResult r = m.run(c.name_file);
    ASSERT_EQ(r.exit_status, 0) << r.console;
    const std::vector<std::string> console = trimmed_lines_of(r.console);
    const int at = find_block(console, c.console);
    EXPECT_GE(at, 0) << joined(console);
    // The first report of the run is the one of iteration 1.
    EXPECT_EQ(at, find_block(console, {c.console.front()}));
    const std::vector<std::string> lst = m.lines(c.listing);
    EXPECT_GE(find_block(lst, c.table), 0) << joined(lst);
}

INSTANTIATE_TEST_SUITE_P(
    Models, IterationReportDomains,
    ::testing::Values(
        Case{"Overland", "tests/models/olf_v_catchment", "v.nam", "v.lst",
             {" Flow Iter      Max Head       OLF      OLF", "  Number         Change        Row     Column",
              "      1       1.726575E-03       3        9"},
             {" MAXIMUM HEAD CHANGE IN OLF FOR EACH ITERATION:", "", "    HEAD CHANGE   HEAD CHANGE   HEAD CHANGE"
              "   HEAD CHANGE   HEAD CHANGE", "   ROW,   COL    ROW,   COL    ROW,   COL    ROW,   COL    ROW,   COL",
              " " + std::string(70, '-'), "     0.1727E-02    0.1365E-03    0.6367E-05   -0.9982E-06   -0.1357E-06",
              "  (   ,  3,  9) (   , 10,  9) (   ,  1,  2) (   ,  1, 16) (   ,  1, 15)"}},
        Case{"Channel", "tests/models/chf_v_catchment", "v.nam", "v.lst",
             {" Flow Iter      Max Head       Channel", "  Number         Change        Segment",
              "      1      -1.935199E-03        1"},
             {" MAXIMUM HEAD CHANGE IN CHF FOR EACH ITERATION:", "", "    HEAD CHANGE   HEAD CHANGE   HEAD CHANGE"
              "   HEAD CHANGE   HEAD CHANGE", "  SEGMENT NO.   SEGMENT NO.   SEGMENT NO.   SEGMENT NO.   SEGMENT NO.",
              " " + std::string(70, '-'), "    -0.1935E-02   -0.6772E-04    0.4884E-05   -0.2842E-06",
              "  ( ,      1, ) ( ,      2, ) ( ,      2, ) ( ,      2, )"}},
        Case{"MultiNodeWell", "tests/models/wl5_wells", "pg4.nam", "m.lst",
             {" Flow Iter      Max Head       FWL      FWL", "  Number         Change        Well    Layer",
              "      1      -1.475178E+00       1        1"},
             {" MAXIMUM HEAD CHANGE IN FWL5 FOR EACH ITERATION:", "", "    HEAD CHANGE   HEAD CHANGE   HEAD CHANGE"
              "   HEAD CHANGE   HEAD CHANGE", "  WELL,  LAYER  WELL,  LAYER  WELL,  LAYER  WELL,  LAYER  WELL,  LAYER",
              " " + std::string(70, '-'), "     -1.475         0.000", "  (     1,  1) (     1,  1)"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace iteration_report_domains_test
}  // namespace pelorin::test

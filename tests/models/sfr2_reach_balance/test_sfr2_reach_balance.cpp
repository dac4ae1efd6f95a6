// One specified-depth reach (depth 1, width 10, K 1, length 100, thickness
// 1: C = 1000; streambed top 100, bottom 99, stage 101) over the middle of
// three cells whose heads general-head boundaries of 1e4 hold; the cells
// are almost uncoupled (T 1e-6). By hand:
//   head 90, below the bottom: leakage C (101 - 99) = 2000, a fixed source;
//     inflow 5000 leaves 3000; inflow 1500 is lost in full (outflow 0 and
//     the listed depth 0);
//   boundary head 100.5, above the bottom: the cell head is
//     (1e4 100.5 + 1000 101) / 11000 = 100.545454..., the leakage
//     C (101 - h) = 454.5454..., the outflow 4545.4545....
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/flow_model_run.hpp"
#include "support/program_model_run.hpp"

namespace pelorin::test {
namespace test_sfr2_reach_balance_test {

const char* FIXTURE = "tests/models/sfr2_reach_balance";

std::string pad(std::size_t width, const std::string& text) {
    return std::string(width > text.size() ? width - text.size() : 0, ' ') + text;
}

// A listing row of the reach: layer 1, row 1, column 2, segment 1, reach 1,
// no runoff, precipitation or ET, stage 101, width 10, conductance 1000.
std::string reach_row(const std::string& in, const std::string& leak, const std::string& out, const std::string& depth,
                      const std::string& gradient) {
    return " " + pad(3, "1") + pad(5, "1") + pad(5, "2") + pad(6, "1") + pad(6, "1") + "   " + pad(11, in) + " " +
           pad(11, leak) + "  " + pad(11, out) + "  0.000E+00  0.000E+00  0.000E+00" + "  1.01000E+02" + " " +
           pad(10, depth) + "  1.000E+01  1.000E+03 " + pad(10, gradient);
}

struct Case {
    const char* name;
    std::vector<FileEdit> edits;
    double leakage;
    std::string row;
};

TEST(Sfr2ReachBalance, LeakageOutflowAndTheBudget) {
    // Each edit replaces the first boundary head left at 90.
    const FileEdit ghb_high = {"s.ghb", " 90.0     1.0E4", "100.5     1.0E4"};
    const std::vector<Case> cases = {
        {"head below the bottom", {}, 2000.0,
         reach_row("5.0000E+03", "2.0000E+03", "3.0000E+03", "1.000E+00", "2.000E+00")},
        {"leakage takes the inflow", {{"s.sfr", "5000.0", "1500.0"}}, 1500.0,
         reach_row("1.5000E+03", "1.5000E+03", "0.0000E+00", "0.000E+00", "2.000E+00")},
        {"head above the bottom", {ghb_high, ghb_high, ghb_high}, 1000.0 * (101.0 - 1106000.0 / 11000.0),
         reach_row("5.0000E+03", "4.5455E+02", "4.5455E+03", "1.000E+00", "4.545E-01")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramModelRun m(FIXTURE, c.edits);
        const RunResult r = m.run("s.nam");
        ASSERT_EQ(r.exit_status, 0) << r.console;
        const auto lst = m.lines("s.lst");
        const auto tables = budget_tables(lst);
        ASSERT_EQ(tables.size(), 1u) << joined(lst);
        const BudgetTableTerm* stream = tables[0].term("  STREAM LEAKAGE");
        ASSERT_NE(stream, nullptr);
        EXPECT_NEAR(stream->rate_in, c.leakage, 1e-4 * c.leakage);
        EXPECT_NEAR(stream->cumulative_in, c.leakage, 1e-4 * c.leakage);   // DELT 1
        EXPECT_EQ(stream->rate_out, 0.0);
        EXPECT_EQ(stream->cumulative_out, 0.0);
        EXPECT_LE(std::fabs(rate_percent_discrepancy(tables[0])), 0.01);
        EXPECT_TRUE(has_blocks_in_order(lst, {{"", "", " STREAM LISTING     PERIOD      1   STEP        1", ""}}))
            << joined(lst);
        EXPECT_TRUE(has_blocks_in_order(lst, {{"", c.row, "", "", ""}})) << joined(lst);
    }
}

// ---------------------------------------------------------------- records

// The bytes a record file should hold, built by hand: 4-byte little-endian
// integers and reals, 16-character labels, each record between 4-byte
// length markers when framed.
void put_u32(std::vector<unsigned char>& v, std::uint32_t u) {
    for (int k = 0; k < 4; ++k) v.push_back(static_cast<unsigned char>((u >> (8 * k)) & 0xffu));
}

struct ExpectedFile {
    bool framed = false;
    std::vector<unsigned char> bytes;
    std::vector<unsigned char> record;
    void i4(std::int32_t v) { put_u32(record, static_cast<std::uint32_t>(v)); }
    void r4(float v) {
        std::uint32_t u = 0;
        std::memcpy(&u, &v, 4);
        put_u32(record, u);
    }
    void label(const std::string& l) { record.insert(record.end(), l.begin(), l.end()); }
    void end_record() {
        const auto n = static_cast<std::uint32_t>(record.size());
        if (framed) put_u32(bytes, n);
        bytes.insert(bytes.end(), record.begin(), record.end());
        if (framed) put_u32(bytes, n);
        record.clear();
    }
};

std::vector<unsigned char> file_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// One record of the stream on a file: the full array of the row (value at
// column 2) or the compact list of the one reach (cell 2).
std::vector<unsigned char> stream_record(bool framed, bool compact, const std::string& label, float value) {
    ExpectedFile f;
    f.framed = framed;
    f.i4(1);   // step
    f.i4(1);   // period
    if (!compact) {
        f.r4(1.0f);   // period time
        f.r4(1.0f);   // total time
    }
    f.label(label);
    f.i4(3);
    f.i4(1);
    f.i4(compact ? -1 : 1);
    f.end_record();
    if (compact) {
        f.i4(2);        // a list
        f.r4(1.0f);     // DELT
        f.r4(1.0f);     // PERTIM
        f.r4(1.0f);     // TOTIM
        f.end_record();
        f.i4(1);        // NSTRM entries
        f.end_record();
        f.i4(2);
        f.r4(value);
        f.end_record();
    } else {
        f.r4(0.0f);
        f.r4(value);
        f.r4(0.0f);
        f.end_record();
    }
    return f.bytes;
}

TEST(Sfr2ReachBalance, LeakageAndStreamflowRecordsByteForByte) {
    for (const bool compact : {false, true}) {
        for (const std::string mode : {"3", "4"}) {
            SCOPED_TRACE(std::string(compact ? "compact" : "full") + " records, start mode " + mode);
            std::vector<FileEdit> edits = {{"s.sfr", "0.0001 -1 0 1", "0.0001 40 -41 1"}};
            if (compact) edits.push_back({"s.oc", "PERIOD 1 STEP 1", "COMPACT BUDGET\nPERIOD 1 STEP 1"});
            ProgramModelRun m(FIXTURE, edits);
            const RunResult r = m.run("s.nam", mode);
            ASSERT_EQ(r.exit_status, 0) << r.console;
            const bool framed = mode == "4";
            EXPECT_EQ(file_bytes(m.path("s.cb1")), stream_record(framed, compact, "  STREAM LEAKAGE", 2000.0f));
            EXPECT_EQ(file_bytes(m.path("s.cb2")), stream_record(framed, compact, "STREAMFLOW OUT  ", 3000.0f));
            // No reach rows while the leakage is saved.
            for (const std::string& line : m.lines("s.lst")) EXPECT_EQ(line.find("STREAM LISTING"), std::string::npos);
        }
    }
}

// Both compact records on one unit: each header is followed by its own
// entries, the leakage record first.
TEST(Sfr2ReachBalance, CompactRecordsSharingOneUnit) {
    ProgramModelRun m(FIXTURE, {{"s.sfr", "0.0001 -1 0 1", "0.0001 40 -40 1"},
                                {"s.oc", "PERIOD 1 STEP 1", "COMPACT BUDGET\nPERIOD 1 STEP 1"}});
    const RunResult r = m.run("s.nam");
    ASSERT_EQ(r.exit_status, 0) << r.console;
    std::vector<unsigned char> expected = stream_record(false, true, "  STREAM LEAKAGE", 2000.0f);
    const std::vector<unsigned char> flow = stream_record(false, true, "STREAMFLOW OUT  ", 3000.0f);
    expected.insert(expected.end(), flow.begin(), flow.end());
    EXPECT_EQ(file_bytes(m.path("s.cb1")), expected);
}

// With a positive segment-flow unit the rows go to that file, not to the
// listing; a positive listing flag of the period writes no rows at all.
TEST(Sfr2ReachBalance, RowsOnTheSegmentFlowFileAndTheListingFlag) {
    const std::string row = reach_row("5.0000E+03", "2.0000E+03", "3.0000E+03", "1.000E+00", "2.000E+00");
    {
        ProgramModelRun m(FIXTURE, {{"s.sfr", "0.0001 -1 0 1", "0.0001 0 42 1"}});
        ASSERT_EQ(m.run("s.nam").exit_status, 0);
        EXPECT_TRUE(has_blocks_in_order(m.lines("s.fsf"),
                                        {{"", "", "", " STREAM LISTING     PERIOD      1   STEP        1", ""}, {row}}));
        for (const std::string& line : m.lines("s.lst")) EXPECT_EQ(line.find("STREAM LISTING"), std::string::npos);
    }
    {
        ProgramModelRun m(FIXTURE, {{"s.sfr", "\n1 0 0\n", "\n1 0 1\n"}});
        ASSERT_EQ(m.run("s.nam").exit_status, 0);
        const auto lst = m.lines("s.lst");
        for (const std::string& line : lst) EXPECT_EQ(line.find("STREAM LISTING"), std::string::npos);
        const auto tables = budget_tables(lst);
        ASSERT_EQ(tables.size(), 1u);
        EXPECT_NEAR(tables[0].term("  STREAM LEAKAGE")->rate_in, 2000.0, 0.2);
    }
}

// A streambed conductivity of 1e-35 gives a conductance of 1e-32 and a
// leakage of 2e-32, below the 1e-30 under which a flow counts as none: the
// budget books it neither way, and no outgoing sum turns negative.
TEST(Sfr2ReachBalance, LeakageBelowTheZeroThresholdBooksNothing) {
    ProgramModelRun m(FIXTURE, {{"s.sfr", "100.0 100.0 0.01 1.0 1.0", "100.0 100.0 0.01 1.0 1.0E-35"}});
    const RunResult r = m.run("s.nam");
    ASSERT_EQ(r.exit_status, 0) << r.console;
    const auto tables = budget_tables(m.lines("s.lst"));
    ASSERT_EQ(tables.size(), 1u);
    const BudgetTableTerm* stream = tables[0].term("  STREAM LEAKAGE");
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->rate_in, 0.0);
    EXPECT_EQ(stream->rate_out, 0.0);
    EXPECT_EQ(stream->cumulative_in, 0.0);
    EXPECT_EQ(stream->cumulative_out, 0.0);
}

}  // namespace test_sfr2_reach_balance_test
}  // namespace pelorin::test

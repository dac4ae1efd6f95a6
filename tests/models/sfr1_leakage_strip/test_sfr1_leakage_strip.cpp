// Older streams of specified depth 1 (stage 101, bed 100 to 99, conductance
// C = 10 x 1 x 100 / 1 = 1000) over a row of five cells: columns 1 and 3
// held near 90 (below the bed), column 2 near 99.5 (between bed bottom and
// top) by general-head boundaries of conductance 1e4, column 4 a fixed
// head, column 5 inactive.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/program_model_run.hpp"
#include "support/stream_listing.hpp"

namespace pelorin::test {
namespace test_sfr1_leakage_strip_test {

TEST(Sfr1LeakageStrip, LeakageByTheHeadBeneathEachReach) {
    ProgramModelRun m("tests/models/sfr1_leakage_strip");
    const RunResult r = m.run("s.nam");
    ASSERT_EQ(r.exit_status, 0) << r.console;
    const auto lst = m.lines("s.lst");
    // Column 2 takes C (101 - h) with h = (1e4 x 99.5 + C x 101) / (1e4 + C).
    const double h2 = (1.0e4 * 99.5 + 1000.0 * 101.0) / (1.0e4 + 1000.0);
    const double leak2 = 1000.0 * (101.0 - h2);
    struct Reach {
        const char* name;
        double in, leakage, out, depth, conductance, gradient;
    };
    const Reach expected[] = {
        {"below the bed: C (stage - bottom)", 5000.0, 2000.0, 3000.0, 1.0, 1000.0, 2.0},
        {"above the bottom: C (stage - head)", 5000.0, leak2, 5000.0 - leak2, 1.0, 1000.0, 101.0 - h2},
        {"more leakage than water: all of it, depth 0", 500.0, 500.0, 0.0, 0.0, 1000.0, 2.0},
        {"fixed head: no exchange", 700.0, 0.0, 700.0, 1.0, 0.0, 0.0},
        {"inactive: no exchange", 300.0, 0.0, 300.0, 1.0, 0.0, 0.0},
    };
    const std::vector<StreamListingRow> rows = stream_listing_rows(lst);
    ASSERT_EQ(rows.size(), 5u) << joined(lst);
    // To the printed digits: four for the flows, three for the E9.2 columns.
    auto near = [](double v, double x) { return std::fabs(v - x) <= 5e-4 * std::fabs(x) + 1e-12; };
    auto near3 = [](double v, double x) { return std::fabs(v - x) <= 5e-3 * std::fabs(x) + 1e-12; };
    for (int l = 1; l <= 5; ++l) {
        const Reach& e = expected[l - 1];
        const StreamListingRow& x = rows[static_cast<std::size_t>(l - 1)];
        SCOPED_TRACE(e.name);
        EXPECT_EQ(x.column, l);
        EXPECT_TRUE(near(x.in, e.in)) << x.in;
        EXPECT_TRUE(near(x.leakage, e.leakage)) << x.leakage;
        EXPECT_TRUE(near(x.out, e.out)) << x.out;
        EXPECT_EQ(x.depth, e.depth);
        EXPECT_EQ(x.stage, 101.0);
        EXPECT_TRUE(near3(x.conductance, e.conductance)) << x.conductance;
        EXPECT_TRUE(near3(x.gradient, e.gradient)) << x.gradient;
    }
    // The table's head and the first row, laid out by hand.
    EXPECT_TRUE(has_blocks_in_order(
        lst, {{"", "", "", "   STREAM LEAKAGE   PERIOD        1   STEP        1", "",
               " LAYER ROW COL. STREAM  RCH.  FLOW INTO    FLOW TO  FLOW OUT OF  OVRLND.   DIRECT    STREAM    STREAM"
               "    STREAM    STREAM  STREAMBED  STREAMBED",
               "                SEG.NO.  NO.  STRM. RCH.   AQUIFER   STRM. RCH.  RUNOFF    PRECIP      ET       HEAD"
               "      DEPTH     WIDTH  CONDCTNC.   GRADIENT",
               "",
               "   1    1    1     1     1    5.000E+03   2.000E+03  3.000E+03  0.00E+00  0.00E+00  0.00E+00  1.01E+02"
               "  1.00E+00  1.00E+01  1.00E+03  2.00E+00"}}))
        << joined(lst);
    const auto tables = budget_tables(lst);
    ASSERT_EQ(tables.size(), 1u);
    const BudgetTableTerm* stream = tables[0].term("  STREAM LEAKAGE");
    ASSERT_NE(stream, nullptr);
    EXPECT_NEAR(stream->rate_in, 2000.0 + leak2 + 500.0, 1e-3);
    EXPECT_EQ(stream->rate_out, 0.0);
    EXPECT_LE(std::fabs(rate_percent_discrepancy(tables[0])), 0.01);
}

// ---------------------------------------------------------------- records

// Hand-built bytes of a record file: 4-byte little-endian integers and
// reals, 16-character labels, each record between length markers when
// framed (start mode 4).
void put_u32(std::vector<unsigned char>& v, std::uint32_t u) {
    for (int k = 0; k < 4; ++k) v.push_back(static_cast<unsigned char>((u >> (8 * k)) & 0xffu));
}

struct ExpectedRecords {
    bool framed = false;
    std::vector<unsigned char> bytes, record;
    void i4(std::int32_t v) { put_u32(record, static_cast<std::uint32_t>(v)); }
    void r4(float v) {
        std::uint32_t u = 0;
        std::memcpy(&u, &v, 4);
        put_u32(record, u);
    }
    void label(const std::string& l) { record.insert(record.end(), l.begin(), l.end()); }
    void end() {
        const auto n = static_cast<std::uint32_t>(record.size());
        if (framed) put_u32(bytes, n);
        bytes.insert(bytes.end(), record.begin(), record.end());
        if (framed) put_u32(bytes, n);
        record.clear();
    }
    // Full-array record of the row of five cells.
    void full(const std::string& text, const std::vector<float>& values) {
        i4(1), i4(1), r4(1.0f), r4(1.0f), label(text), i4(5), i4(1), i4(1);
        end();
        for (float v : values) r4(v);
        end();
    }
};

std::vector<unsigned char> file_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Reach 5 moved onto cell 1 (it loses all its 300 there) and column 2 held
// at 90, so every value is exact: leakages 2000, 2000, 500, 0 (fixed head)
// and 300; outflows 3000, 3000, 0, 700, 0.
const std::vector<FileEdit> EXACT = {{"s.sfr", "1 1 5 5 1 100.0", "1 1 1 5 1 100.0"},
                                     {"s.ghb", "99.5", "90.0"}};

TEST(Sfr1LeakageStrip, RecordsFullAndCompact) {
    for (const bool compact : {false, true}) {
        SCOPED_TRACE(compact ? "compact, start mode 4" : "full, start mode 3");
        std::vector<FileEdit> edits = EXACT;
        edits.push_back({"s.sfr", "0.0001 -1 0", "0.0001 40 42"});
        edits.push_back({"s.nam", "SFR 22 s.sfr", "SFR 22 s.sfr\nDATA(BINARY) 40 s.cbb\nDATA 42 s.fsf"});
        if (compact) edits.push_back({"s.oc", "PERIOD 1 STEP 1", "COMPACT BUDGET\nPERIOD 1 STEP 1"});
        ProgramModelRun m("tests/models/sfr1_leakage_strip", edits);
        const RunResult r = m.run("s.nam", compact ? "4" : "3");
        ASSERT_EQ(r.exit_status, 0) << r.console;
        ExpectedRecords e;
        e.framed = compact;
        if (compact) {
            e.i4(1), e.i4(1), e.label("  STREAM LEAKAGE"), e.i4(5), e.i4(1), e.i4(-1);
            e.end();
            e.i4(2), e.r4(1.0f), e.r4(1.0f), e.r4(1.0f);
            e.end();
            e.i4(5);
            e.end();
            const int cells[] = {1, 2, 3, 4, 1};
            const float leakage[] = {2000.0f, 2000.0f, 500.0f, 0.0f, 300.0f};
            for (int l = 0; l < 5; ++l) {
                e.i4(cells[l]), e.r4(leakage[l]);
                e.end();
            }
        } else {
            e.full("  STREAM LEAKAGE", {2300.0f, 2000.0f, 500.0f, 0.0f, 0.0f});
            e.full("STREAMFLOW OUT  ", {3000.0f, 3000.0f, 0.0f, 700.0f, 0.0f});
        }
        EXPECT_EQ(file_bytes(m.path("s.cbb")), e.bytes);
        // The segment-flow file holds the reach table under its own text;
        // the listing holds none while the records are saved.
        const auto fsf = m.lines("s.fsf");
        EXPECT_TRUE(has_blocks_in_order(fsf, {{"", "", "", " STREAMFLOW OUT     PERIOD        1   STEP        1", ""}}))
            << joined(fsf);
        EXPECT_EQ(stream_listing_rows(fsf).size(), 5u);
        EXPECT_EQ(joined(m.lines("s.lst")).find("STREAM LEAKAGE   PERIOD"), std::string::npos);
    }
}

TEST(Sfr1LeakageStrip, ListingFlagOneListsAndWritesNothing) {
    std::vector<FileEdit> edits = EXACT;
    edits.push_back({"s.sfr", "0.0001 -1 0", "0.0001 -1 42"});
    edits.push_back({"s.sfr", "\n5 0 0\n", "\n5 0 1\n"});
    edits.push_back({"s.nam", "SFR 22 s.sfr", "SFR 22 s.sfr\nDATA 42 s.fsf"});
    ProgramModelRun m("tests/models/sfr1_leakage_strip", edits);
    const RunResult r = m.run("s.nam");
    ASSERT_EQ(r.exit_status, 0) << r.console;
    const auto lst = m.lines("s.lst");
    EXPECT_EQ(joined(lst).find("SEG.NO."), std::string::npos);
    EXPECT_TRUE(m.lines("s.fsf").empty() || joined(m.lines("s.fsf")).find_first_not_of("\n ") == std::string::npos);
    const auto tables = budget_tables(lst);
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_EQ(tables[0].term("  STREAM LEAKAGE")->rate_in, 4800.0);
}

// Column 3's reach (inflow 500, losing to a head below its bed) with
// evapotranspiration 1 x 100 x 10 = 1000 above its supply: evapotranspiration
// takes the 500, nothing leaks or flows out, and the aquifer gives nothing
// either, so the budget still closes.
TEST(Sfr1LeakageStrip, EvapotranspirationAboveTheSupply) {
    std::vector<FileEdit> edits = EXACT;
    edits.push_back({"s.sfr", "3 0 0 0 500.0 0.0 0.0 0.0", "3 0 0 0 500.0 0.0 1.0 0.0"});
    ProgramModelRun m("tests/models/sfr1_leakage_strip", edits);
    const RunResult r = m.run("s.nam");
    ASSERT_EQ(r.exit_status, 0) << r.console;
    const auto lst = m.lines("s.lst");
    const std::vector<StreamListingRow> rows = stream_listing_rows(lst);
    ASSERT_EQ(rows.size(), 5u) << joined(lst);
    EXPECT_EQ(rows[2].in, 500.0);
    EXPECT_EQ(rows[2].et, 500.0);
    EXPECT_EQ(rows[2].leakage, 0.0);
    EXPECT_EQ(rows[2].out, 0.0);
    const auto tables = budget_tables(lst);
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_EQ(tables[0].term("  STREAM LEAKAGE")->rate_in, 2000.0 + 2000.0 + 300.0);
    EXPECT_EQ(tables[0].term("  STREAM LEAKAGE")->rate_out, 0.0);
    EXPECT_LE(std::fabs(rate_percent_discrepancy(tables[0])), 0.01);
}

}  // namespace test_sfr1_leakage_strip_test
}  // namespace pelorin::test

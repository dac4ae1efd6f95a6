// Two observation points on the row of four cells of the zone-budget model
// (run by base name, or by the name file z.nam):
// column 1 fixed at 10, a well of -100 in column 4 and face conductances of
// 100 give the heads 10, 9, 8, 7; points 11 (column 2) and 12 (column 4)
// record 9 and 7. Two steady periods of one step each (TOTIM 1 and 2); the
// second keeps the points of the first by a negative count.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "support/program_model_run.hpp"

namespace pelorin::test {
namespace obs_two_points_test {

const char* FIXTURE = "tests/models/obs_two_points";

std::string blanks(int n) { return std::string(static_cast<std::size_t>(n), ' '); }
std::string zero_count_line(const char* label) { return "0" + blanks(10) + "       0" + label; }

// Little-endian record bytes, with or without the 4-byte length markers.
struct Bytes {
    std::vector<unsigned char> data;
    Bytes& text(const std::string& t) {
        data.insert(data.end(), t.begin(), t.end());
        return *this;
    }
    Bytes& i4(std::int32_t v) {
        unsigned char b[4];
        std::memcpy(b, &v, 4);
        data.insert(data.end(), b, b + 4);
        return *this;
    }
    Bytes& r4(float v) {
        unsigned char b[4];
        std::memcpy(b, &v, 4);
        data.insert(data.end(), b, b + 4);
        return *this;
    }
};

void append_record(std::vector<unsigned char>& file, const Bytes& r, bool framed) {
    Bytes marker;
    marker.i4(static_cast<std::int32_t>(r.data.size()));
    if (framed) file.insert(file.end(), marker.data.begin(), marker.data.end());
    file.insert(file.end(), r.data.begin(), r.data.end());
    if (framed) file.insert(file.end(), marker.data.begin(), marker.data.end());
}

std::vector<unsigned char> expected_point_file(bool framed) {
    std::vector<unsigned char> file;
    for (int kper : {1, 2}) {
        const auto time = static_cast<float>(kper);
        Bytes count;
        count.text("NUMBER OF OBSERVATION WELLS = ").i4(2).text("FOR STRESS PERIOD").i4(kper);
        EXPECT_EQ(count.data.size(), 55u);
        append_record(file, count, framed);
        append_record(file, Bytes().text("LIST OF: WELL NO., TIME AND HEAD"), framed);
        append_record(file, Bytes().i4(11).r4(time).r4(9.0f), framed);
        append_record(file, Bytes().i4(12).r4(time).r4(7.0f), framed);
    }
    return file;
}

// The listing of the package: define lines, both periods' lists and the
// line of every step.
TEST(ObsTwoPoints, ListingAndBinaryPointFileInBothFramings) {
    // Start modes 2 and 1 name the files by the base name (the units come
    // from the basic file); 2 frames the records, 1 does not.
    for (const char* mode : {"2", "1"}) {
        SCOPED_TRACE(mode);
        ProgramModelRun m(FIXTURE);
        const RunResult r = m.run("z", mode);
        ASSERT_EQ(r.exit_status, 0) << r.console;
        EXPECT_EQ(read_bytes(m.path("z.OBW")), expected_point_file(std::string(mode) == "2"));

        const auto lst = m.lines("z.OUT");
        const std::string banner = "0OBS1 -- OBS. WELL PACKAGE, VERSION 1, 04/14/98 INPUT READ FROM 16";
        const std::vector<std::string> other_kinds = {zero_count_line(" OVERLAND OBS. WELLS"),
                                                      zero_count_line(" CHANNEL OBS. WELLS"),
                                                      zero_count_line(" LINK OBS. WELLS"), zero_count_line(" FWL5 OBS. WELLS")};
        std::vector<std::string> period1 = {banner,
                                            "0" + blanks(10) + "       2 SUBSURFACE OBS. WELLS",
                                            blanks(26) + " WELL NO.   LAYER    ROW     COL",
                                            blanks(25) + std::string(34, '-'),
                                            blanks(25) + "        11       1       1       2",
                                            blanks(25) + "        12       1       1       4"};
        period1.insert(period1.end(), other_kinds.begin(), other_kinds.end());
        std::vector<std::string> period2 = {banner, "0NO SUBSURFACE OBS. WELLS READ FROM FILE."};
        period2.insert(period2.end(), other_kinds.begin(), other_kinds.end());
        EXPECT_TRUE(has_blocks_in_order(
            lst, {{banner, " MAXIMUM OF    2 OBS. WELLS AND     0OBS. AT LINKS",
                   " OBS. WELL DATA WILL BE RECORDED ON UNIT 70",
                   "         10 ELEMENTS IN X ARRAY ARE USED FOR OBS. WELLS"},
                  period1,
                  {"0RECORDING OBS. WELL DATA AT END OF TIME STEP        1, STRESS PERIOD        1"},
                  period2,
                  {"0RECORDING OBS. WELL DATA AT END OF TIME STEP        1, STRESS PERIOD        2"}}))
            << joined(lst);
    }
}

// A negative unit writes the same items as text lines on its absolute value.
TEST(ObsTwoPoints, TextPointFile) {
    ProgramModelRun m(FIXTURE, {{"z.obs", "         2        70", "         2       -70"}});
    const RunResult r = m.run("z.nam", "3");
    ASSERT_EQ(r.exit_status, 0) << r.console;
    std::vector<std::string> expected;
    for (const char* kper : {"1", "2"}) {
        const std::string time = std::string("   ") + kper + ".00000000";
        expected.push_back("     NUMBER OF OBSERVATION WELLS =          2FOR STRESS PERIOD      " + std::string(kper));
        expected.push_back(" LIST OF: WELL NO., TIME AND HEAD");
        expected.push_back(" " + blanks(10) + "11" + time + "    " + "   9.00000000");
        expected.push_back(" " + blanks(10) + "12" + time + "    " + "   7.00000000");
    }
    EXPECT_EQ(m.lines("z.OBW"), expected);
    const auto lst = m.lines("z.lst");
    EXPECT_GE(find_block(lst, {" OBS. WELL DATA WILL BE PRINTED WHEN ICBCFL NOT 0"}), 0) << joined(lst);
}

// The nodal flux balance of the adaptive time-step file (z.nfb) closes at
// every cell: the fixed head gives 100, each face carries 100 and the well
// takes 100, whether or not the flow package saves its cell-by-cell flows
// (unit 50 and the save flag) and without a zone budget. The file is
// written in period 1, whose heads are output.
TEST(ObsTwoPoints, NodalFluxBalanceClosesWithoutCellByCellRecords) {
    const std::string no_save = "         0         1         1         0         0";
    const std::string save = "         0         1         1         1         0";
    std::vector<std::vector<unsigned char>> files;
    for (const std::vector<FileEdit>& edits :
         {std::vector<FileEdit>{},
          std::vector<FileEdit>{{"z.bcf", "         1         0", "         1        50"},
                                {"z.ato", no_save, save}}}) {
        ProgramModelRun m(FIXTURE, edits);
        const RunResult r = m.run("z.nam", "3");
        ASSERT_EQ(r.exit_status, 0) << r.console;
        const std::vector<LayerRecord> records = m.layer_records("z.nfb");
        ASSERT_EQ(records.size(), 2u);   // absolute and relative errors
        for (const LayerRecord& rec : records) {
            SCOPED_TRACE(rec.label);
            ASSERT_EQ(rec.values.size(), 4u);
            for (int n = 2; n <= 4; ++n) EXPECT_LE(std::fabs(rec.values[static_cast<std::size_t>(n - 1)]), 1e-3) << n;
        }
        files.push_back(read_bytes(m.path("z.nfb")));
    }
    EXPECT_EQ(files[1], files[0]);
}

// Bad lists end the run with exit status 1 after their echo: the two
// maxima of the lists, and points that the model does not have. Each
// refusal names the record that holds the fault; a count above its maximum
// names the period's count record.
TEST(ObsTwoPoints, BadListsStopTheRun) {
    struct Case {
        const char* name;
        std::vector<FileEdit> edits;
        std::vector<std::string> last_lines;
    };
    const std::string third_point = "        13         1         1         3\n";
    const Case cases[] = {
        {"more points than MXOBSW",
         {{"z.obs", "         2         0         0         0         0         0\n        11",
           "         3         0         0         0         0         0\n" + third_point + "        11"}},
         {blanks(25) + "        12       1       1       4", zero_count_line(" OVERLAND OBS. WELLS"),
          zero_count_line(" CHANNEL OBS. WELLS"), zero_count_line(" LINK OBS. WELLS"),
          zero_count_line(" FWL5 OBS. WELLS"), " File z.obs, line 2: NOBSW(       3) IS GREATER THAN MXOBSW(       2)"}},
        {"a link with MXVLNK 0",
         {{"z.obs", "         2         0         0         0         0         0\n",
           "         2         0         0         1         0         0\n"},
          {"z.obs", "        12         1         1         4\n", "        12         1         1         4\n"
                                                                   "         7         3\n"}},
         {blanks(25) + "         7       3", " File z.obs, line 2: NOBSLK(       1) IS GREATER THAN MXVLNK(       0)"}},
        {"a column outside the grid",
         {{"z.obs", "        12         1         1         4", "        12         1         1         5"}},
         {blanks(25) + "        12       1       1       5",
          " File z.obs, line 4: OBS1 -- SUBSURFACE OBS. RECORD     2: COLUMN =         5 IS OUTSIDE 1 TO         4.  "
          "STOPPING!"}},
        {"an overland point without overland flow",
         {{"z.obs", "         2         0         0         0         0         0\n",
           "         1         1         0         0         0         0\n"}},
         {blanks(25) + "        12       1       1",
          " File z.obs, line 4: OBS1 -- OVERLAND OBS. RECORD     1: ROW =         1 IS OUTSIDE 1 TO         0.  "
          "STOPPING!"}},
        {"a well point without multi-node wells",
         {{"z.obs", "         2         0         0         0         0         0\n",
           "         1         0         0         0         1         0\n"}},
         {blanks(25) + "        12          1      1",
          " File z.obs, line 4: OBS1 -- FWL5 OBS. RECORD     1: WELL =         1 IS OUTSIDE 1 TO         0.  STOPPING!"}},
        {"a negative maximum",
         {{"z.obs", "         2        70         0         0", "         2        70         0        -1"}},
         {" MAXIMUM OF    2 OBS. WELLS AND    -1OBS. AT LINKS",
          " File z.obs, line 1: OBS1 -- MXVLNK OF THE MAXIMA RECORD =        -1 IS NEGATIVE.  STOPPING!"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramModelRun m(FIXTURE, c.edits);
        const RunResult r = m.run("z.nam", "3");
        EXPECT_EQ(r.exit_status, 1) << r.console;
        const auto lst = m.lines("z.lst");
        ASSERT_GE(lst.size(), c.last_lines.size());
        const std::vector<std::string> tail(lst.end() - static_cast<std::ptrdiff_t>(c.last_lines.size()), lst.end());
        EXPECT_EQ(tail, c.last_lines) << joined(lst);
    }
}

// A maximum whose arrays do not fit the 4-byte workspace counter stops the
// run at the allocation step instead of wrapping the reservation.
TEST(ObsTwoPoints, MaximumPastTheWorkspaceRangeStopsTheRun) {
    ProgramModelRun m(FIXTURE, {{"z.obs", "         2        70         0         0",
                                 "1000000000        70         0         0"}});
    const RunResult r = m.run("z.nam", "3");
    EXPECT_EQ(r.exit_status, 1) << r.console;
    const auto lst = m.lines("z.lst");
    EXPECT_GE(find_block(lst, {" MAXIMUM OF***** OBS. WELLS AND     0OBS. AT LINKS"}), 0) << joined(lst);
    EXPECT_GE(find_block(lst, {" ERROR - Allocating Memory", "   Attempted to allocate for X Array of 2147483647 Elements"}),
              0)
        << joined(lst);
}

}  // namespace obs_two_points_test
}  // namespace pelorin::test

// The period lists of the observation points: packed by kind, kept by a
// negative count (moving behind a changed kind, their flows with them),
// emptied by a count of 0, and the layers of multi-node-well points held to
// the well's layers with the warning lines.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "basic/slots.hpp"
#include "observations/obs1.hpp"
#include "support/listing_check.hpp"
#include "support/test_support.hpp"
#include "utilities/fortran_io.hpp"

namespace pelorin::test {
namespace test_obs1_input_test {

constexpr int OBS_UNIT = 16;

// "0", 10 blanks, the count in 8 columns and the kind's label.
std::string count_line(int n, const char* label) {
    std::string count = std::to_string(n);
    return "0" + std::string(10 + 8 - count.size(), ' ') + count + label;
}

// Six layers of one row of four columns with overland flow (24 cells, then
// 4 overland nodes) and one multi-node well over layers 3 to 6 (nodes 29 to
// 32); room for 6 points.
class ObservationLists : public ::testing::Test {
protected:
    ObservationLists() : previous_(std::filesystem::current_path()) {
        fio::reset_for_tests();
        std::filesystem::current_path(dir_.path());
        fio::open(6, "t.lst", fio::Form::Formatted, fio::Status::Replace);
        model();
    }
    ~ObservationLists() override {
        fio::reset_for_tests();
        std::filesystem::current_path(previous_);
    }
    void model() {
        s.NLAY = 6;
        s.NROW = 1;
        s.NCOL = 4;
        s.SUBSURFACE_NODE_COUNT = 24;
        s.OLF_NODE_COUNT = 4;
        s.TOTAL_NODE_COUNT = 32;
        s.iunit(slots::OBS) = OBS_UNIT;
        s.iunit(slots::WL5) = 37;
        s.MXFWEL5 = 1;
        s.WL5_VALUES_PER_WELL = 8;
        s.FWEL5 = {3.0f, 6.0f, 1.0f, 2.0f, -50.0f, 0.1f, 0.0f, 0.0f};
    }
    // A new model, package and listing, every unit closed: one more case
    // within a test.
    void fresh() {
        s = SharedData{};
        p = ObservationPackage{};
        fio::reset_for_tests();
        fio::open(6, "t.lst", fio::Form::Formatted, fio::Status::Replace);
        model();
    }
    void define(const std::vector<std::vector<std::string>>& records,
                const std::vector<std::string>& maxima = {"6", "0", "0", "0", "0", "0"}) {
        std::string text = fixed_fields(maxima);
        for (const auto& r : records) text += fixed_fields(r);
        write_text(std::filesystem::current_path() / "o.obs", text);
        ASSERT_TRUE(fio::open(OBS_UNIT, "o.obs", fio::Form::Formatted, fio::Status::Old));
        OBS1_ALLOCATE(s, p);
        s.ws.X.assign(static_cast<std::size_t>(s.ws.X_NEXT_FREE), 0.0f);
    }
    // Identifier and node of the points in force.
    std::vector<std::pair<int, int>> points() {
        std::vector<std::pair<int, int>> v;
        for (int k = 1; k <= s.NOBSW; ++k)
            v.emplace_back(static_cast<int>(s.OBS_POINTS()(2 * k - 1)), static_cast<int>(s.OBS_POINTS()(2 * k)));
        return v;
    }
    std::vector<std::string> listing() {
        fio::flush(6);
        return trimmed_lines(std::filesystem::current_path() / "t.lst");
    }

    SharedData s;
    ObservationPackage p;

private:
    TempDir dir_{"obs1in"};
    std::filesystem::path previous_;
};

TEST_F(ObservationLists, KeptKindsMoveBehindAChangedKind) {
    using P = std::vector<std::pair<int, int>>;
    define({{"2", "1", "0", "0", "0", "0"}, {"1", "1", "1", "2"}, {"2", "6", "1", "4"}, {"3", "1", "3"},
            {"1", "-1", "0", "0", "0", "0"}, {"4", "2", "1", "1"},
            {"0", "-1", "0", "0", "0", "0"},
            {"-1", "0", "0", "0", "0", "0"}});
    OBS1_READ_PERIOD(s, p);
    EXPECT_EQ(points(), (P{{1, 2}, {2, 24}, {3, 27}}));
    s.obs_flux(3, 1) = 0.5f;   // the overland point's flow of the last step

    OBS1_READ_PERIOD(s, p);
    EXPECT_EQ(points(), (P{{4, 5}, {3, 27}}));
    EXPECT_EQ(s.obs_flux(2, 1), 0.5f);
    EXPECT_EQ(s.NOBSGW, 1);
    EXPECT_EQ(s.NOBSOLF, 1);

    OBS1_READ_PERIOD(s, p);
    EXPECT_EQ(points(), (P{{3, 27}}));
    EXPECT_EQ(s.NOBSGW, 0);

    OBS1_READ_PERIOD(s, p);
    EXPECT_EQ(s.NOBSW, 0);
    EXPECT_EQ(s.NOBSOLF, 0);
    const auto lst = listing();
    EXPECT_TRUE(has_blocks_in_order(lst, {{"0NO OVERLAND OBS. WELLS READ FROM FILE."},
                                          {count_line(0, " SUBSURFACE OBS. WELLS"), "0NO OVERLAND OBS. WELLS READ FROM FILE."},
                                          {"0NO SUBSURFACE OBS. WELLS READ FROM FILE.", count_line(0, " OVERLAND OBS. WELLS"),
                                           count_line(0, " CHANNEL OBS. WELLS")}}))
        << joined(lst);
}

// Layers above and below the well's are held to its first and last layer,
// after the warning naming the well and the layer as read.
TEST_F(ObservationLists, WellLayersAreHeldToTheWell) {
    define({{"0", "0", "0", "0", "3", "0"}, {"7", "1", "0"}, {"8", "1", "9"}, {"9", "1", "4"}});
    OBS1_READ_PERIOD(s, p);
    EXPECT_EQ(points(), (std::vector<std::pair<int, int>>{{7, 29}, {8, 32}, {9, 30}}));
    EXPECT_EQ(s.NOBSFWL5, 3);
    const std::string blanks(25, ' ');
    const auto lst = listing();
    EXPECT_TRUE(has_blocks_in_order(
        lst, {{count_line(3, " FWL5 OBS. WELLS"), blanks + "  WELL NO.   FWL5 WELL  LAYER", blanks + std::string(30, '-'),
               " ***WARNING: LAYER NUMBER HAS BEEN SET TO LSTART***", "     WELL NO. =     1     LAYER =     0",
               blanks + "         7          1      3", " ***WARNING: LAYER NUMBER HAS BEEN SET TO LEND***",
               "     WELL NO. =     1     LAYER =     9", blanks + "         8          1      6",
               blanks + "         9          1      4"}}))
        << joined(lst);
}

// A refusal names the record that holds the fault: the maxima record, the
// point record, or, for more points than the maximum, the period's count
// record (not the last point read after it).
TEST_F(ObservationLists, RefusalsNameTheRecordOfTheFault) {
    struct Case {
        const char* name;
        std::vector<std::string> maxima;
        std::vector<std::vector<std::string>> records;
        int periods;
        const char* message;
    };
    const std::vector<std::string> six = {"6", "0", "0", "0", "0", "0"};
    const std::vector<std::string> point = {"1", "1", "1", "1"};
    const Case cases[] = {
        {"a negative maximum", {"-1", "0", "0", "0", "0", "0"}, {}, 0,
         " File o.obs, line 1: OBS1 -- MXOBSW OF THE MAXIMA RECORD =        -1 IS NEGATIVE.  STOPPING!"},
        {"a layer below the grid in the second record", six,
         {{"2", "0", "0", "0", "0", "0"}, point, {"2", "7", "1", "4"}}, 1,
         " File o.obs, line 4: OBS1 -- SUBSURFACE OBS. RECORD     2: LAYER =         7 IS OUTSIDE 1 TO         6.  "
         "STOPPING!"},
        {"an overland column beyond the grid", six, {{"0", "2", "0", "0", "0", "0"}, {"1", "1", "4"}, {"2", "1", "5"}},
         1, " File o.obs, line 4: OBS1 -- OVERLAND OBS. RECORD     2: COLUMN =         5 IS OUTSIDE 1 TO         4.  "
            "STOPPING!"},
        {"more points than MXOBSW", six,
         {{"4", "3", "0", "0", "0", "0"}, point, point, point, point, {"5", "1", "1"}, {"6", "1", "2"}, {"7", "1", "3"}},
         1, " File o.obs, line 2: NOBSW(       7) IS GREATER THAN MXOBSW(       6)"},
        {"kept points and new ones above MXOBSW", six,
         {{"5", "0", "0", "0", "0", "0"}, point, point, point, point, point,
          {"-1", "2", "0", "0", "0", "0"}, {"6", "1", "1"}, {"7", "1", "2"}},
         2, " File o.obs, line 8: NOBSW(       7) IS GREATER THAN MXOBSW(       6)"},
        {"a link without room for links", six, {{"0", "0", "0", "1", "0", "0"}, {"1", "1"}}, 1,
         " File o.obs, line 2: NOBSLK(       1) IS GREATER THAN MXVLNK(       0)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        const StopOutcome r = run_until_stop([&] {
            define(c.records, c.maxima);
            for (int k = 0; k < c.periods; ++k) OBS1_READ_PERIOD(s, p);
        });
        EXPECT_TRUE(r.stopped);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(listing().back(), c.message) << joined(listing());
    }
}

}  // namespace test_obs1_input_test
}  // namespace pelorin::test

// Period input of the lakes on the lake grid (lake_model.hpp): the period
// records and their flags, the stage bounds over steady and transient
// periods, the lake ID range, the connected-lake systems, fixed and free
// input, the stops on bad input; then the step start and the lake-cell
// marks on the configuration read.
#include <gtest/gtest.h>

#include "lakes/lake_model.hpp"

namespace pelorin {
namespace {

using test::LakeFile;
using test::LakeModel;

const std::string ONE_LAKE_IDS = "INTERNAL 1 (FREE) -1\n0 0 0\n0 1 0\n0 0 0\nCONSTANT 0";
const std::string CONFIGURATION = ONE_LAKE_IDS + "\nCONSTANT 0.1\nCONSTANT 0.0\n    0";

TEST(LakePeriods, StageBoundsOverSteadyTransientAndSteadyPeriods) {
    LakeFile f;
    f.stages = "     105.0      90.0     120.0";
    f.later = "         1         1         0\n" + CONFIGURATION + "\n" + f.rates + "\n" +
              "        -1         1         0\n       0.0       0.0       0.0       0.0      95.0     115.0\n";
    LakeModel m(f.text());
    m.define();
    struct Case {
        int iss;
        float low, high;
    } cases[] = {{1, 90.0f, 120.0f}, {0, 100.0f, 175.5f}, {1, 95.0f, 115.0f}};
    for (int k = 1; k <= 3; ++k) {
        const Case& c = cases[k - 1];
        m.period(k, c.iss);
        EXPECT_FLOAT_EQ(m.lake(m.p.LAK3_SS_MIN), c.low) << k;
        EXPECT_FLOAT_EQ(m.lake(m.p.LAK3_SS_MAX), c.high) << k;
        EXPECT_EQ(m.p.LAK3_INTERFACE_COUNT, 5) << k;
    }
    const auto lst = m.listing();
    EXPECT_TRUE(test::has_blocks_in_order(
        lst, {{"", "", "", " INITIAL LAKE STAGE:  LAKE    STAGE    SS MIN    SS MAX",
               "                        1   105.000    90.000   120.000"},
              {" REUSING LAKE CONFIGURATION DATA FROM LAST STRESS PERIOD", ""},
              {" LAKE       PRECIP     EVAP     RUNOFF   WITHDRAW   BOTTOM     AREA     SS MIN   SS MAX",
               " " + std::string(90, '-'),
               "   1     0.000E+00 0.000E+00 0.000E+00  0.000E+00 1.000E+02 1.000E+04 9.500E+01 1.150E+02"}}))
        << test::joined(lst);
}

// The bounds of a later steady period come with its rates: a minimum above
// the maximum there is refused at the rates record, as in the first period.
TEST(LakePeriods, StageBoundsOfALaterSteadyPeriodMustNotCross) {
    LakeFile f;
    f.stages = "     105.0      90.0     120.0";
    f.later = "         1         1         0\n" + CONFIGURATION + "\n" + f.rates + "\n" +
              "        -1         1         0\n       0.0       0.0       0.0       0.0     115.0      95.0\n";
    LakeModel m(f.text());
    m.define();
    m.period(1, 1);
    m.period(2, 0);
    EXPECT_EQ(LakeModel::status_of([&] { m.period(3, 1); }), 1);
    EXPECT_EQ(m.listing().back(), " File lake.lk3, line 25: SS MIN OF LAKE 1 IS 115.0; IT MUST NOT BE ABOVE SS MAX (95.0)");
}

TEST(LakePeriods, FlagsOfThePeriodRecord) {
    const LakeFile f;
    const std::string head = f.item1 + "\n" + f.item2 + "\n" + f.stages + "\n";
    const std::string reuse_all = "        -1        -1         0\n";
    struct Case {
        const char* name;
        std::string records;    // the records after the initial stage
        int count1, count2;     // interfaces after periods 1 and 2
        float volume;           // LAK3_VOLUME after period 1
        std::vector<std::string> block;
    } cases[] = {
        // No interfaces and no rates in period 1: period 2's record follows at
        // once and reuses the empty list and the rates.
        {"NoConfiguration", "         0         1         0\n" + reuse_all, 0, 0, 0.0f,
         {"0REUSING RECH,ET,WITHDRAWAL RATES FROM LAST STRESS PERIOD", ""}},
        // Rates reused in period 1: the initial volumes are not computed.
        {"RatesReused", "         1        -1         0\n" + CONFIGURATION + "\n" + reuse_all, 5, 5, 0.0f,
         {" REUSING LAKE CONFIGURATION DATA FROM LAST STRESS PERIOD", ""}},
        {"NewConfigurationTwice",
         "         1         1         0\n" + CONFIGURATION + "\n" + f.rates + "\n         1        -1         0\n" +
             CONFIGURATION + "\n",
         5, 5, 50000.0f, {"     NUMBER OF LAKE-AQUIFER CELL INTERFACES =     5"}},
    };
    for (const Case& c : cases) {
        LakeModel m(head + c.records);
        m.define();
        m.period(1, 0);
        EXPECT_EQ(m.p.LAK3_INTERFACE_COUNT, c.count1) << c.name;
        EXPECT_FLOAT_EQ(m.lake(m.s.stream_lake.LAK3_VOLUME), c.volume) << c.name;
        m.period(2, 0);
        EXPECT_EQ(m.p.LAK3_INTERFACE_COUNT, c.count2) << c.name;
        EXPECT_GE(test::find_block(m.listing(), c.block), 0) << c.name << test::joined(m.listing());
    }
}

// IDs outside 1..NLAKES become 0 before use; a lake cell that is active
// in IBOUND is reported and the input goes on.
TEST(LakePeriods, LakeIdsOutOfRangeAndActiveLakeCells) {
    LakeFile f;
    f.lake_ids = "INTERNAL 1 (FREE) -1\n-2 0 2\n0 1 0\n0 0 0\nCONSTANT 0";
    LakeModel m(f.text(), [](const std::filesystem::path& dir) {
        test::replace_in_file(dir / "lake.bas", "1 0 1\n", "1 1 1\n");
    });
    m.define();
    m.period(1, 0);
    View<std::int32_t> ids = slice_view(m.s.ws, m.p.LKARR);
    EXPECT_EQ(ids(1), 0);
    EXPECT_EQ(ids(3), 0);
    EXPECT_EQ(ids(5), 1);
    EXPECT_EQ(m.p.LAK3_INTERFACE_COUNT, 5);
    const auto lst = m.listing();
    EXPECT_GE(test::find_block(lst, {"", "       *** WARNING: IBOUND =  1 & LKARR =  1 at CELL I=  2, J=  2, K=  1 ***", ""}),
              0)
        << test::joined(lst);
}

// Fixed columns read "105" with the implied decimals of F10.4; free input
// reads the same records list-directed.
TEST(LakePeriods, FixedAndFreeRecords) {
    {
        LakeFile f;
        f.stages = "       105";
        LakeModel m(f.text());
        m.define();
        m.period(1, 0);
        EXPECT_FLOAT_EQ(m.lake(m.s.stream_lake.LAK3_STAGE_INITIAL), 0.0105f);
    }
    LakeModel m("1 0\n0.3 0 0.0\n105\n1 1 0\n" + ONE_LAKE_IDS + "\nCONSTANT 0.1\nCONSTANT 0.0\n0\n0 0 0 0\n");
    m.s.FREE_FORMAT_FLAG = 1;
    m.define();
    m.period(1, 0);
    EXPECT_FLOAT_EQ(m.lake(m.s.stream_lake.LAK3_STAGE_INITIAL), 105.0f);
    EXPECT_FLOAT_EQ(m.s.stream_lake.THETA, 0.5f);
    EXPECT_FLOAT_EQ(m.lake(m.s.stream_lake.LAK3_VOLUME), 50000.0f);
}

TEST(LakePeriods, ConnectedLakeSystems) {
    struct Case {
        const char* name;
        std::string period, systems;
        int count, max_lakes;
        std::vector<int> sizes, lakes;   // LAK3_SYSTEM_SIZE(1..2), LAK3_SYSTEM_LAKES(1..4)
        float sill;                      // LAK3_SILL_ELEVATION(1)
    } cases[] = {
        {"CountZeroEndsThem", "         1         1         0", "    2\n    0", 0, 0, {0, 0}, {0, 0, 0, 0}, 0.0f},
        {"OneLakeStillReadsASill", "         1         1         0", "    1\n    1    2\n", 1, 1, {1, 0},
         {2, 0, 0, 0}, 0.0f},
        {"TwoLakes", "         1         1         0", "    1\n    2    1    2\n     101.5", 1, 2, {2, 0},
         {1, 0, 2, 0}, 101.5f},
        {"EndOfFileEndsThem", "         1        -1         0", "    2\n    2    2    1\n     102.5", 1, 2, {2, 0},
         {2, 0, 1, 0}, 102.5f},
    };
    for (const Case& c : cases) {
        LakeFile f;
        f.item1 = "         2         0";
        f.stages = "     105.0\n     105.0";
        f.period = c.period;
        f.systems = c.systems;
        f.rates = c.period.find("-1") == std::string::npos ? "       0.0       0.0       0.0       0.0\n"
                                                             "       0.0       0.0       0.0       0.0"
                                                           : "";
        LakeModel m(f.text());
        m.define();
        m.period(1, 0);
        EXPECT_EQ(m.p.LAK3_SYSTEM_COUNT, c.count) << c.name;
        EXPECT_EQ(m.p.LAK3_MAX_SYSTEM_LAKES, c.max_lakes) << c.name;
        View<std::int32_t> size = slice_view(m.s.ws, m.p.LAK3_SYSTEM_SIZE);
        View<std::int32_t> lakes = slice_view(m.s.ws, m.p.LAK3_SYSTEM_LAKES);
        EXPECT_EQ((std::vector<int>{size(1), size(2)}), c.sizes) << c.name;
        EXPECT_EQ((std::vector<int>{lakes(1), lakes(2), lakes(3), lakes(4)}), c.lakes) << c.name;
        EXPECT_FLOAT_EQ(m.value(m.p.LAK3_SILL_ELEVATION, 1), c.sill) << c.name;
    }
}

TEST(LakePeriods, BadInputStops) {
    struct Case {
        const char* name;
        std::function<void(LakeFile&)> change;
        std::function<void(const std::filesystem::path&)> edit;
        std::vector<std::string> block;
    } cases[] = {
        // Four corner lakes give 12 interfaces; MXLKND is 18 / 2 = 9, and the
        // 10th is the one in row 2 of column 3.
        {"Capacity", [](LakeFile& f) { f.lake_ids = "INTERNAL 1 (FREE) -1\n1 0 1\n0 0 0\n1 0 1\nCONSTANT 0"; }, {},
         {"", " MAXIMUM NUMBER OF GRID CELLS ADJACENT TO LAKES HAS BEEN EXCEEDED WITH CELL     3    2    1",
          "   REDEFINE VARIABLE MXLKND TO A LARGER VALUE IN MODULE GWF1LAK3ALP"}},
        {"CentreLakeBelowOne", [](LakeFile& f) { f.systems = "    1\n    1    0\n"; }, {},
         {" File lake.lk3, line 13: LAK3 -- CONNECTED LAKE SYSTEM   1, POSITION   1: LAKE NUMBER (     0) IS "
          "OUTSIDE 1 TO NLAKES (   1)"}},
        {"LakeAboveNlakes", [](LakeFile& f) { f.systems = "    1\n    1    2\n"; }, {},
         {" File lake.lk3, line 13: LAK3 -- CONNECTED LAKE SYSTEM   1, POSITION   1: LAKE NUMBER (     2) IS "
          "OUTSIDE 1 TO NLAKES (   1)"}},
        {"SystemAboveNlakes", [](LakeFile& f) { f.systems = "    1\n    2    1    1\n"; }, {},
         {" File lake.lk3, line 13: LAK3 -- CONNECTED LAKE SYSTEM   1: NUMBER OF LAKES (     2) IS ABOVE NLAKES (   1)"}},
        // Layer 1 of type 1 keeps no top.
        {"LayerWithoutTop", [](LakeFile&) {},
         [](const std::filesystem::path& dir) {
             test::replace_in_file(dir / "lake.bcf", " 3 3", " 1 3");
             test::replace_in_file(dir / "lake.bcf", "CONSTANT 110.0\n", "");
         },
         {"", " LAK3 -- LAYER   1 (TYPE  1) HOLDS LAKE OR LAKE-INTERFACE CELLS BUT KEEPS NO TOP AND BOTTOM "
              "ELEVATIONS: USE LAYER TYPE 3"}},
        {"UnreadableItem", [](LakeFile& f) { f.period = "       one         1         0"; }, {},
         {"", " LAK3 -- PERIOD RECORD: A VALUE CANNOT BE READ FROM \"       one         1         0\""}},
        {"ArrayControlRecord", [](LakeFile& f) { f.lake_ids = "BOGUS 1\n"; }, {},
         {" ERROR READING ARRAY CONTROL RECORD FOR            LAKE ID ARRAY FOR LAYER   1:", " BOGUS 1"}},
        {"EndOfFile", [](LakeFile& f) { f.period = "LAST"; }, {},
         {"", " LAK3 -- PERIOD RECORD: END OF FILE"}},
    };
    for (const Case& c : cases) {
        LakeFile f;
        c.change(f);
        // "LAST" ends the file before the record.
        const std::string text = f.period == "LAST" ? f.item1 + "\n" + f.item2 + "\n" + f.stages + "\n" : f.text();
        LakeModel m(text, c.edit);
        m.define();
        EXPECT_EQ(LakeModel::status_of([&] { m.period(1, 0); }), 1) << c.name;
        const auto lst = m.listing();
        EXPECT_GE(test::find_block(lst, c.block), 0) << c.name << "\n" << test::joined(lst);
    }
}

// The stages of each step start; a repeated attempt of a step starts from
// the stages its first attempt started from.
TEST(LakeSteps, StagesAtTheStartOfEachStepAndAttempt) {
    LakeModel m;
    m.define();
    m.period(1, 0);
    StreamLakeInterface& i = m.s.stream_lake;
    struct Case {
        int period, step;
        float stage_before;          // LAKE_STAGE as the previous attempt or step left it
        float old_after, stage_after, previous_after;
    } cases[] = {
        {1, 1, 0.0f, 105.0f, 105.0f, 105.0f},    // first step: the initial stage
        {1, 1, 108.0f, 105.0f, 105.0f, 105.0f},  // its repeat: the initial stage again
        {1, 2, 106.0f, 106.0f, 106.0f, 106.0f},  // next step: the stage reached
        {1, 2, 107.0f, 106.0f, 106.0f, 106.0f},  // its repeat: back to the step's start
        {2, 1, 109.0f, 109.0f, 109.0f, 109.0f},
    };
    for (const Case& c : cases) {
        m.s.KPER = c.period;
        m.s.KSTP = c.step;
        m.value(i.LAKE_STAGE, 1) = c.stage_before;
        LAK3_ADVANCE(m.s, m.p);
        EXPECT_FLOAT_EQ(m.lake(i.LAK3_STAGE_OLD), c.old_after) << c.period << " " << c.step;
        EXPECT_FLOAT_EQ(m.lake(i.LAKE_STAGE), c.stage_after) << c.period << " " << c.step;
        EXPECT_FLOAT_EQ(m.lake(m.p.LAK3_STAGE_PREVIOUS), c.previous_after) << c.period << " " << c.step;
    }
}

// The lake cell above the vertical interface is marked -7 while the lake
// holds water above its bottom (100) and cleared to 0 after; the cells of
// the lateral interfaces are never touched.
TEST(LakeSteps, LakeCellMarks) {
    LakeModel m;
    m.define();
    m.period(1, 0);
    StreamLakeInterface& i = m.s.stream_lake;
    struct Case {
        float stage;
        int before, marked;
    } cases[] = {{100.5f, 0, -7}, {100.0f, 0, 0}, {99.0f, 1, 0}, {101.0f, 1, -7}};
    for (const Case& c : cases) {
        m.value(i.LAK3_STAGE_OLD, 1) = c.stage;
        m.ibound(1, 2, 2) = c.before;
        LAK3_FLAG_LAKE_CELLS(m.s, m.p, 0);
        EXPECT_EQ(m.ibound(1, 2, 2), c.marked) << c.stage;
        LAK3_FLAG_LAKE_CELLS(m.s, m.p, 1);
        EXPECT_EQ(m.ibound(1, 2, 2), 0) << c.stage;
        for (auto [r, col] : {std::pair{2, 1}, {1, 2}, {3, 2}, {2, 3}}) EXPECT_EQ(m.ibound(1, r, col), 1);
        EXPECT_EQ(m.ibound(2, 2, 2), 1);
    }
    // A vertical entry in layer 1 (a grid of one layer names the lake cell
    // itself) has no lake cell above it: nothing is written.
    m.p.entry(m.s.ws, 1, 3) = 1;
    const std::vector<std::int32_t> before(m.s.IBOUND().begin(), m.s.IBOUND().end());
    LAK3_FLAG_LAKE_CELLS(m.s, m.p, 0);
    LAK3_FLAG_LAKE_CELLS(m.s, m.p, 1);
    EXPECT_EQ(std::vector<std::int32_t>(m.s.IBOUND().begin(), m.s.IBOUND().end()), before);
}

}  // namespace
}  // namespace pelorin

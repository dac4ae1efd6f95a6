// The stress-period input of the newer streamflow-routing package: period
// records and reuse, parameter instances, the checks and classification of
// the segments, the reach values derived from them, diversion beds along
// the land surface and the heads of the reach cells.
#include <gtest/gtest.h>

#include <cmath>

#include "streams/sfr2_fixture.hpp"

namespace pelorin {
namespace sfr2_read_period_test {

using test::Sfr2Test;

// Reaches of length 100 in row 1 then row 2, column by column: reach l at
// row (l - 1) / 5 + 1, column (l - 1) % 5 + 1; counts[k] reaches in segment k + 1.
std::string reaches(const std::vector<int>& counts, const std::vector<float>& lengths = {}) {
    std::string t;
    int l = 0;
    for (std::size_t k = 0; k < counts.size(); ++k) {
        for (int r = 1; r <= counts[k]; ++r) {
            const float length = lengths.empty() ? 100.0f : lengths[static_cast<std::size_t>(l)];
            ++l;
            t += "1 " + std::to_string((l - 1) / 5 + 1) + " " + std::to_string((l - 1) % 5 + 1) + " " +
                 std::to_string(k + 1) + " " + std::to_string(r) + " " + std::to_string(length) + "\n";
        }
    }
    return t;
}

// ICALC 0 record set: flows 1.0 (inflow), bed tops `up` and `down`,
// conductivity 1, thickness 1, width 10, depth 0.5 at both ends.
std::string plain(int nseg, int out = 0, float up = 98.0f, float down = 95.0f) {
    return std::to_string(nseg) + " 0 " + std::to_string(out) + " 0 1.0 0.0 0.0 0.0\n1.0 1.0 " +
           std::to_string(up) + " 10.0 0.5\n1.0 1.0 " + std::to_string(down) + " 10.0 0.5\n";
}

// A diversion of segment nseg from segment `from` with IPRIOR and flow.
std::string diversion(int nseg, int from, int iprior, const std::string& flow = "1.0", int out = 0) {
    return std::to_string(nseg) + " 0 " + std::to_string(out) + " " + std::to_string(from) + " " +
           std::to_string(iprior) + " " + flow + " 0.0 0.0 0.0\n1.0 1.0 98.0 10.0 0.5\n1.0 1.0 95.0 10.0 0.5\n";
}

// ICALC 4 record set of n points: flows, depths, widths as given.
std::string rated(int nseg, const std::string& flows, const std::string& depths, const std::string& widths, int n) {
    return std::to_string(nseg) + " 4 0 0 " + std::to_string(n) + " 1.0 0.0 0.0 0.0\n1.0 1.0 98.0\n1.0 1.0 95.0\n" +
           flows + "\n" + depths + "\n" + widths + "\n";
}

// ICALC 2 record set with a section and roughness.
std::string sectioned(int nseg, const std::string& x, const std::string& z, const std::string& channel = "0.03",
                      const std::string& bank = "0.05") {
    return std::to_string(nseg) + " 2 0 0 1.0 0.0 0.0 0.0 " + channel + " " + bank +
           "\n1.0 1.0 98.0\n1.0 1.0 95.0\n" + x + "\n" + z + "\n";
}

const std::string SECTION_X = "0.0 2.0 4.0 5.0 6.0 7.0 9.0 11.0";
const std::string SECTION_Z = "3.0 2.0 1.0 0.0 0.0 1.0 2.0 3.0";

// A file without parameters: options, reaches, period 1 (count = segments
// given), then the text of later periods.
std::string plain_file(int nss, const std::vector<int>& counts, const std::vector<std::string>& segments,
                       const std::string& later = "", const std::string& period_flags = "1 0",
                       const std::vector<float>& lengths = {}) {
    int nstrm = 0;
    for (int c : counts) nstrm += c;
    std::string t =
        std::to_string(nstrm) + " " + std::to_string(nss) + " 0 0 1.486 0.0001 0 0\n" + reaches(counts, lengths);
    t += std::to_string(segments.size()) + " " + period_flags + "\n";
    for (const auto& s : segments) t += s;
    return t + later;
}

// A file with one parameter (by default BED, value 2.0, defining segment 2
// by one row), two segments of one reach, room for six parameter rows; then
// the periods' text.
std::string parameter_file(const std::string& periods, const std::string& definition = "BED SFR 2.0 1\n" + plain(2),
                           int nss = 2) {
    return "2 " + std::to_string(nss) + " 1 6 1.486 0.0001 0 0\n" + reaches({1, 1}) + definition + periods;
}

// ---------------------------------------------------------------- messages

struct MessageCase {
    const char* name;
    std::string file;
    int periods;                       // period inputs run, the last one stops when `stops`
    bool stops;
    std::vector<std::string> block;    // stop: the listing's last lines; else lines the listing holds
};

std::vector<MessageCase> message_cases() {
    const std::vector<int> one_each = {1, 1};
    const std::string two_plain = plain(1, 2) + plain(2);
    return {
        {"TooManySegments", plain_file(2, one_each, {two_plain}, "3 1 0\n" + plain(1) + plain(2) + plain(1)), 2, true,
         {"", " File model.sfr, line 11: CANNOT SPECIFY MORE THAN NSS STREAM SEGMENTS"}},
        {"NoSegmentsInPeriodOne", parameter_file("-1 1 0 0\n"), 1, true,
         {"", "", " File model.sfr, line 8: ***  STREAM SEGMENTS MUST BE DEFINED FOR FIRST STRESS PERIOD; CODE "
          "STOPPING ***"}},
        // Nothing follows the reuse line: no checks, no classification.
        {"Reuse", plain_file(2, one_each, {two_plain}, "-1 1 0\n"), 2, false,
         {"", " REUSING STREAM SEGMENT DATA FROM LAST STRESS PERIOD"}},
        {"NotDefinedInPeriodOne", parameter_file("1 1 0 0\n" + plain(1)), 1, false,
         {"", "     *** WARNING ***  INPUT DATA FOR SEGMENT      2 WERE NOT DEFINED"}},
        {"DefinedByARecordAndAnInstance", parameter_file("2 1 0 1\n" + plain(1) + plain(2) + "BED\n"), 1, true,
         // Named at the parameter row that defined it the second time.
         {" Parameter:  BED",
          " File model.sfr, line 5: *** ERROR ***  DATA FOR SEGMENT     2 WERE DEFINED  2 TIMES (INSTEAD OF ONCE)"}},
        {"EndsLevel", plain_file(1, {1}, {plain(1, 0, 97.0f, 97.0f)}), 1, false,
         {"", "     *** WARNING *** UPSTREAM ELEVATION IS EQUAL TO OR LOWER THAN DOWNSTREAM ELEVATION FOR SEGMENT No.      1"}},
        {"ZeroSlopeOfARectangle",
         plain_file(1, {1}, {"1 1 0 0 1.0 0.0 0.0 0.0 0.03\n1.0 1.0 96.0 10.0\n1.0 1.0 97.0 10.0\n"}), 1, true,
         {"", "     *** WARNING *** UPSTREAM ELEVATION IS EQUAL TO OR LOWER THAN DOWNSTREAM ELEVATION FOR SEGMENT No.      1",
          " File model.sfr, line 4: *** ERROR ***  SLOPE IS ZERO OR NEGATIVE FOR SEGMENT No.    1   SLOPE MUST BE "
          "POSITIVE WHEN ICALC IS  1"}},
        {"PriorityAboveZero", plain_file(2, one_each, {plain(1) + diversion(2, 1, 1)}), 1, false,
         {"", "     *** WARNING *** IPRIOR > 0 FOR NSEG =      2",
          "          THIS OPTION NOT YET AVAILABLE; CODE WILL ASSUME IPRIOR = 0", ""}},
        {"PriorityBelowMinusThree", plain_file(2, one_each, {plain(1) + diversion(2, 1, -4)}), 1, false,
         {"", "     *** WARNING *** IPRIOR < -3 FOR NSEG =      2",
          "          THIS VALUE IS OUT OF RANGE; CODE WILL ASSUME IPRIOR = 0", ""}},
        {"FractionOutOfRange", plain_file(2, one_each, {plain(1) + diversion(2, 1, -2, "1.5")}), 1, false,
         {"", "     *** WARNING *** IPRIOR = -2 FOR NSEG =      2 & FLOW VALUE IS OUT OF RANGE (.0 - 1.);",
          "          ASSUME NO DIVERSION OF FLOW", ""}},
        {"Classification", plain_file(3, {1, 1, 1}, {plain(1, 3) + diversion(2, 1, 0) + plain(3)}), 1, false,
         {"", "", "", " CLASSIFICATION & COUNT OF STREAM SEGMENTS BASED ON SOURCE OF INFLOW:", "",
          "                HEADWATER     DIVERSION     RECEIVES TRIBUTARY FLOW",
          "                ---------     ---------     -----------------------",
          "                     1              1               1", ""}},
        {"SectionNotAtZero", plain_file(1, {1}, {sectioned(1, "2.0E-7 2.0 4.0 5.0 6.0 7.0 9.0 11.0", SECTION_Z)}), 1,
         true,
         {"", " File model.sfr, line 4: *** ERROR *** EIGHT POINT CROSS SECTION FOR STREAM SEGMENT      1 DOES NOT "
              "BEGIN WITH ZERO FOR FIRST VALUE --PROGRAM STOPPING"}},
        {"NegativeX", plain_file(1, {1}, {sectioned(1, "0.0 2.0 -0.5 5.0 6.0 7.0 9.0 11.0", SECTION_Z)}), 1, true,
         {"", " File model.sfr, line 4: *** ERROR *** STREAM SEGMENT      1 HAS A NEGATIVE X DISTANCE FOR POINT     3 "
              "INPUT VALUE IS -0.500E+00",
          " ALL VALUES MUST BE POSITIVE WITH FIRST X VALUE STARTING AT EXTREME LEFT EDGE OF SECTION LOOKING "
          "DOWNSTREAM PROGRAM STOPPING"}},
        {"NegativeZ", plain_file(1, {1}, {sectioned(1, SECTION_X, "3.0 2.0 -0.25 0.0 0.0 1.0 2.0 3.0")}), 1, true,
         {"", " File model.sfr, line 4: *** ERROR *** STREAM SEGMENT      1 HAS A NEGATIVE Z DISTANCE FOR POINT    11 "
              "INPUT VALUE IS -0.250E+00",
          " ALL VALUES MUST BE POSITIVE RELATIVE TO STREAMBED ELEVATION"}},
        {"RectangleRoughness",
         plain_file(1, {1}, {"1 1 0 0 1.0 0.0 0.0 0.0 -0.035\n1.0 1.0 98.0 10.0\n1.0 1.0 95.0 10.0\n"}), 1, true,
         {" File model.sfr, line 4: *** ERROR *** ROUGHNESS COEFFICIENT WHEN ICALC = 1 IS LESS THAN OR EQUAL TO ZERO",
          "", " VALUE IS -3.500E-02", "", " PROGRAM STOPPING"}},
        {"ChannelRoughness", plain_file(1, {1}, {sectioned(1, SECTION_X, SECTION_Z, "-0.035")}), 1, true,
         {" File model.sfr, line 4: *** ERROR *** ROUGHNESS COEFFICIENT FOR CHANNEL WHEN ICALC =2 IS LESS THAN OR "
          "EQUAL TO ZERO", "",
          " VALUE IS -3.500E-02", "", " PROGRAM STOPPING"}},
        {"BankRoughness", plain_file(1, {1}, {sectioned(1, SECTION_X, SECTION_Z, "0.03", "-0.05")}), 1, true,
         {" File model.sfr, line 4: *** ERROR *** ROUGHNESS COEFFICIENT FOR BANK WHEN ICALC =2 IS LESS THAN OR "
          "EQUAL TO ZERO", "",
          " VALUE IS  -5.000E-02", "", "PROGRAM STOPPING"}},
        {"FirstFlowDepthWidth", plain_file(1, {1}, {rated(1, "0.0 2.0", "0.0 0.5", "0.0 4.0", 2)}), 1, false,
         {"",
          " *** WARNING *** FIRST FLOW VALUE IN TABLE OF FLOW VERSUS DEPTH AND WIDTH IS LESS THAN OR EQUAL TO ZERO FOR "
          "SEGMENT NUMBER      1",
          " VALUE SHOULD BE GREATER THAN ZERO-- IT HAS BEEN RESET TO 0.1 BUT MAY CAUSE INSTABILITY", "",
          " *** WARNING *** FIRST DEPTH VALUE IN TABLE OF FLOW VERSUS DEPTH AND WIDTH IS LESS THAN OR EQUAL TO ZERO "
          "FOR SEGMENT NUMBER      1",
          " VALUE SHOULD BE GREATER THAN ZERO-- IT HAS BEEN RESET TO 0.01 BUT MAY CAUSE INSTABILITY", "",
          " *** WARNING *** FIRST WIDTH VALUE IN TABLE OF FLOW VERSUS DEPTH AND WIDTH IS LESS THAN OR EQUAL TO ZERO "
          "FOR SEGMENT NUMBER      1",
          " VALUE SHOULD BE GREATER THAN ZERO-- IT HAS BEEN RESET TO 1.0 BUT MAY CAUSE INSTABILITY", "", "", ""}},
        {"FlowNotIncreasing", plain_file(1, {1}, {rated(1, "1.0 1.0", "0.2 0.5", "3.0 4.0", 2)}), 1, true,
         {"", " File model.sfr, line 4: *** ERROR *** SEGMENT NUMBER      1HAS SPECIFIED FLOW VALUE OF   1.00E+00 IN "
              "LOCATION     2 THAT IS LESS THAN OR EQUAL TO PRECEDING VALUE",
          " FLOW VALUES MUST BE GREATER THAN PRECEDING VALUE IN TABLE-- PROGRAM STOPPING"}},
        {"DepthNotIncreasing", plain_file(1, {1}, {rated(1, "1.0 2.0", "0.5 0.5", "3.0 4.0", 2)}), 1, true,
         {"", " File model.sfr, line 4: *** ERROR *** SEGMENT NUMBER      1HAS SPECIFIED DEPTH VALUE OF   5.00E-01 IN "
              "LOCATION     2 THAT IS LESS THAN OR EQUAL TO PRECEDING VALUE",
          " DEPTH VALUES MUST BE GREATER THAN PRECEDING VALUE IN TABLE-- PROGRAM STOPPING"}},
        {"WidthDecreasing", plain_file(1, {1}, {rated(1, "1.0 2.0 3.0", "0.2 0.5 0.7", "3.0 3.0 2.5", 3)}), 1, false,
         {"", " *** WARNING *** SEGMENT NUMBER      1 HAS SPECIFIED WIDTH VALUE OF   2.50E+00 IN LOCATION     3 THAT "
              "IS LESS THAN PRECEDING VALUE",
          " FOR MOST CHANNELS, WIDTH NORMALLY INCREASES WITH FLOW", "", "", ""}},
        {"ParameterAndInstanceAsTyped",
         parameter_file("1 1 0 1\n" + plain(1) + "bed wet\n", "BED SFR 2.0 1 INSTANCES 2\nWET\n" + plain(2) + "DRY\n" +
                                                                  plain(2)),
         1, false, {"", " Parameter:  bed", "   Instance:  wet"}},
        {"BlankInstance",
         parameter_file("1 1 0 1\n" + plain(1) + "BED\n", "BED SFR 2.0 1 INSTANCES 1\nWET\n" + plain(2)), 1, true,
         {"", " Parameter:  BED", " File model.sfr, line 13: Blank instance name in the SFR  file for parameter BED"}},
        {"UndefinedInstance",
         parameter_file("1 1 0 1\n" + plain(1) + "BED damp\n", "BED SFR 2.0 1 INSTANCES 1\nWET\n" + plain(2)), 1, true,
         {"", " Parameter:  BED", "   Instance:  damp",
          " File model.sfr, line 13: The SFR  file specifies undefined instance \"DAMP      \" for parameter BED"}},
        {"ActivatedTwice", parameter_file("1 1 0 2\n" + plain(1) + "BED\nBED\n"), 1, true,
         {"", " Parameter:  BED",
          " File model.sfr, line 13: *** ERROR: PARAMETER \"BED       \" HAS ALREADY BEEN ACTIVATED THIS STRESS PERIOD",
          " -- STOP EXECUTION (SGWF1SFR2PARMOV)"}},
        // Beds 98 at both ends of the diversion, 1 below a land surface of
        // 99: every bed top 98, so the middle reach's slope is 0.
        {"SlopeFloor",
         plain_file(2, {1, 3}, {plain(1) + diversion(2, 1, 0).replace(diversion(2, 1, 0).find("95.0"), 4, "98.0")}, "",
                    "2 0"),
         1, false,
         {" SLOPE FOR SEGMENT AND REACH      2     1IS LESS THAN 1.0E-07: SETTING SLOPE TO 1.0E-06",
          " SLOPE FOR SEGMENT AND REACH      2     2IS LESS THAN 1.0E-07: SETTING SLOPE TO 1.0E-06", "", "", ""}},
    };
}

class PeriodMessage : public Sfr2Test, public testing::WithParamInterface<MessageCase> {};

TEST_P(PeriodMessage, IsWrittenAsLaidOut) {
    const MessageCase& c = GetParam();
    for (int k = 1; k <= s_.NCOL * s_.NROW; ++k) s_.TOP()(static_cast<std::size_t>(k)) = 99.0f;
    define_and_read(c.file);
    for (s_.KPER = 1; s_.KPER < c.periods; ++s_.KPER) SFR2_READ_PERIOD(s_, p_);
    if (c.stops) {
        expect_stop([&] { SFR2_READ_PERIOD(s_, p_); });
        const auto l = lines();
        ASSERT_GE(l.size(), c.block.size());
        const std::vector<std::string> tail(l.end() - static_cast<long>(c.block.size()), l.end());
        EXPECT_EQ(tail, c.block) << listing_text();
    } else {
        SFR2_READ_PERIOD(s_, p_);
        EXPECT_TRUE(listed({c.block})) << listing_text();
    }
}

INSTANTIATE_TEST_SUITE_P(Sfr2, PeriodMessage, testing::ValuesIn(message_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- period records and reuse

class Sfr2Period : public Sfr2Test {
protected:
    void period(int kper) {
        s_.KPER = kper;
        SFR2_READ_PERIOD(s_, p_);
    }
    void periods(int n) {
        for (int k = 1; k <= n; ++k) period(k);
    }
    std::vector<float> reach_table() {
        const View<float> v = sli().REACH_TABLE(s_.ws);
        return {v.begin(), v.end()};
    }
    float head(int l) {
        const int node = s_.node(reach_index(1, l), reach_index(2, l), reach_index(3, l));
        return static_cast<float>(s_.HNEW().get(static_cast<std::size_t>(node)));
    }
    // A new head in every cell, so that a recorded head shows the period.
    void shift_heads(double by) {
        for (int n = 1; n <= 20; ++n) s_.HNEW()(static_cast<std::size_t>(n)) = s_.HNEW().get(static_cast<std::size_t>(n)) + by;
    }
    // The first listing line holding the text; -1 when none does.
    int line_with(const std::string& text) {
        const auto l = lines();
        for (std::size_t k = 0; k < l.size(); ++k)
            if (l[k].find(text) != std::string::npos) return static_cast<int>(k);
        return -1;
    }
    void set_land_surface(const std::vector<float>& g) {
        for (std::size_t k = 0; k < g.size(); ++k) s_.TOP()(k + 1) = g[k];
    }
};

// Period 2 reads exactly its count of records, period 3's record follows
// them; a count equal to NSS passes. Each period's heads land in column 24
// as 4-byte values.
TEST_F(Sfr2Period, LaterPeriodsReadTheirCountOfRecords) {
    define_and_read(plain_file(3, {1, 1, 1}, {plain(1) + plain(2) + plain(3)},
                               "2 1 0\n" + plain(3).replace(8, 3, "7.0") + plain(1).replace(8, 3, "5.0") +
                                   "3 1 0\n" + plain(1).replace(8, 3, "1.5") + plain(2).replace(8, 3, "2.5") +
                                   plain(3).replace(8, 3, "3.5")));
    period(1);
    for (int l = 1; l <= 3; ++l) EXPECT_EQ(reach(24, l), head(l)) << l;
    EXPECT_NE(static_cast<double>(reach(24, 1)), s_.HNEW().get(1));   // narrowed to 4 bytes
    shift_heads(1.0);
    period(2);
    EXPECT_FLOAT_EQ(segment(2, 1), 5.0f);
    EXPECT_FLOAT_EQ(segment(2, 2), 1.0f);
    EXPECT_FLOAT_EQ(segment(2, 3), 7.0f);
    for (int l = 1; l <= 3; ++l) EXPECT_EQ(reach(24, l), head(l)) << l;
    period(3);
    EXPECT_FLOAT_EQ(segment(2, 1), 1.5f);
    EXPECT_FLOAT_EQ(segment(2, 2), 2.5f);
    EXPECT_FLOAT_EQ(segment(2, 3), 3.5f);
    const View<std::int32_t> defined = own(p_.SFR2_SEGMENT_DEFINITION_COUNT);
    EXPECT_EQ((std::vector<int>{defined(1), defined(2), defined(3)}), (std::vector<int>{1, 1, 1}));
}

// Reuse without parameters and without the unsaturated zone: the reuse
// line is the last of the listing and nothing changes, not even the
// recorded heads; with the lake package on, its tables are not rebuilt
// either (segment 1, fed by lake 1, keeps a value put into its row).
TEST_F(Sfr2Period, ReuseWithoutParametersChangesNothing) {
    sli().NLAKES = 1;
    define_and_read(plain_file(2, {1, 1}, {"1 0 2 -1" + plain(1, 2).substr(7) + plain(2)}, "-1 -2 0\n"), true);
    period(1);
    const std::vector<float> before = reach_table();
    View<double> stages = own(sli().LAKE_OUTFLOW_STAGE);
    EXPECT_EQ(stages(1), 98.0);
    stages(1) = 42.0;
    shift_heads(1.0);
    period(2);
    EXPECT_EQ(reach_table(), before);
    EXPECT_EQ(stages(1), 42.0);
    const auto l = lines();
    ASSERT_GE(l.size(), 2u);
    EXPECT_EQ((std::vector<std::string>(l.end() - 2, l.end())),
              (std::vector<std::string>{"", " REUSING STREAM SEGMENT DATA FROM LAST STRESS PERIOD"}));
}

// With the unsaturated zone the reuse writes no line and the later steps
// run: heads recorded, diversion beds laid (flag -2) without a listing.
// The zone's start state runs in period 1 only (the periods are steady).
TEST_F(Sfr2Period, ReuseWithTheUnsaturatedZoneRunsTheLaterSteps) {
    define_and_read("-2 2 0 0 1.486 0.0001 0 0 4 1 1 1\n" + reaches({1, 1}) + "2 1 0\n" + plain(1) +
                    diversion(2, 1, 0) + "-1 -2 0\n");
    s_.ISS = 1;
    period(1);
    const std::size_t before = lines().size();
    shift_heads(1.0);
    set_land_surface({99.0f, 99.0f});
    period(2);
    EXPECT_EQ(reach(24, 2), head(2));
    const auto l = lines();
    const std::vector<std::string> added(l.begin() + static_cast<long>(before), l.end());
    EXPECT_EQ(added, (std::vector<std::string>{"", "", ""}));   // the beds' closing lines only
    // Column 13 of the diversion: 99 - 95 below the land surface; the bed
    // top of its only reach at the middle of 98 and 95 below 99.
    EXPECT_FLOAT_EQ(segment(13, 2), 4.0f);
    EXPECT_FLOAT_EQ(reach(3, 2), 99.0f - (1.0f - (1.0f - 4.0f) / 100.0f * 50.0f));
}

// Reuse with parameters: the reuse line, the previous instance's
// definition withdrawn and the instance activated afresh (else segment 2
// would count two definitions and stop the run).
TEST_F(Sfr2Period, ReuseWithParametersActivatesAfresh) {
    define_and_read(parameter_file("1 1 0 1\n" + plain(1) + "BED\n-1 1 0 1\nBED\n"));
    periods(2);
    EXPECT_TRUE(listed({{"", " REUSING STREAM SEGMENT DATA FROM LAST STRESS PERIOD"}, {"", " Parameter:  BED"}}))
        << listing_text();
    EXPECT_EQ(own(p_.SFR2_SEGMENT_DEFINITION_COUNT)(2), 1);
    EXPECT_EQ(PARAM_TABLE().parameter(1).active, 1);
}

// ISFROPT 1 to 5 make no definition check: a segment given twice passes.
TEST_F(Sfr2Period, OnlyIsfroptZeroCountsDefinitions) {
    define_and_read("-2 2 0 0 1.486 0.0001 0 0 1\n1 1 1 1 1 100.0 98.0 0.01 1.0 1.0\n1 1 2 2 1 100.0 97.0 0.01 1.0 1.0\n"
                    "2 1 0\n1 0 0 0 1.0 0.0 0.0 0.0\n10.0 0.5\n10.0 0.5\n1 0 0 0 2.0 0.0 0.0 0.0\n10.0 0.5\n10.0 0.5\n");
    period(1);
    EXPECT_FLOAT_EQ(segment(2, 1), 2.0f);
    EXPECT_EQ(line_with("DATA FOR SEGMENT"), -1);
}

// ---------------------------------------------------------------- classification

// A lake-fed segment counts as a diversion; a segment that receives
// another's outflow and diverts is a diversion; parameter rows keep their
// target segments.
TEST_F(Sfr2Period, ClassesOfTheSegments) {
    define_and_read("3 4 1 2 1.486 0.0001 0 0\n" + reaches({1, 1, 1}) + "BED SFR 1.0 1\n" + plain(4) +
                    "3 1 0 0\n" + plain(1, 3) + diversion(2, -1, 0) + diversion(3, 1, 0));
    period(1);
    EXPECT_EQ((std::vector<int>{segment_index(3, 1), segment_index(3, 2), segment_index(3, 3), segment_index(3, 4)}),
              (std::vector<int>{5, 6, 6, 5}));
    EXPECT_EQ(segment_index(3, 5), 4);
    EXPECT_TRUE(listed({{"                     2              2               0"}})) << listing_text();
}

// ---------------------------------------------------------------- parameter instances

// Two instances of three rows each: WET holds rows 1-3 (segments 1-3 with
// inflows 1, 2, 3), DRY rows 4-6 (inflows 4, 5, 6).
TEST_F(Sfr2Period, InstancesTakeTheirOwnRows) {
    std::string definition = "BED SFR 1.0 3 INSTANCES 2\nWET\n";
    for (int k = 1; k <= 3; ++k) definition += plain(k).replace(8, 3, std::to_string(k) + ".0");
    definition += "DRY\n";
    for (int k = 1; k <= 3; ++k) definition += plain(k).replace(8, 3, std::to_string(k + 3) + ".0");
    define_and_read("3 3 1 6 1.486 0.0001 0 0\n" + reaches({1, 1, 1}) + definition + "0 1 0 1\nBED dry\n0 1 0 1\nBED Wet\n");
    period(1);
    EXPECT_EQ((std::vector<float>{segment(2, 1), segment(2, 2), segment(2, 3)}), (std::vector<float>{4, 5, 6}));
    period(2);
    EXPECT_EQ((std::vector<float>{segment(2, 1), segment(2, 2), segment(2, 3)}), (std::vector<float>{1, 2, 3}));
    EXPECT_EQ(PARAM_TABLE().parameter(1).active, 1);
}

// What an activation copies: conductivities scaled by the value, widths,
// depths and bed tops as they are, the target's own length; a rating
// table with its point count; a section; IPRIOR only from a row that
// diverts from a segment.
TEST_F(Sfr2Period, ActivationCopiesTheRowsOfItsIcalc) {
    const std::string rows = "3 0 0 1 -1 0.5 0.0 0.0 0.0\n2.0 1.5 97.0 8.0 0.4\n3.0 1.2 96.0 6.0 0.3\n" +
                             rated(2, "1.0 2.0 3.0", "0.1 0.2 0.3", "4.0 5.0 6.0", 3) +
                             sectioned(1, SECTION_X, SECTION_Z);
    define_and_read("3 3 1 3 1.486 0.0001 0 0\n" + reaches({1, 1, 1}, {50.0f, 70.0f, 90.0f}) + "BED SFR 2.5 3\n" +
                    rows + "0 1 0 1\nBED\n");
    // Segment 2 once diverted with IPRIOR -3; the row without a diversion
    // from a segment leaves that value.
    segments().iprior(2) = -3;
    period(1);
    // Segment 3: ICALC 0 row, IPRIOR -1 copied with its diversion.
    EXPECT_EQ((std::vector<float>{segment(1, 3), segment(2, 3), segment(6, 3), segment(7, 3), segment(8, 3),
                                  segment(9, 3), segment(10, 3), segment(11, 3), segment(12, 3), segment(13, 3),
                                  segment(14, 3), segment(15, 3)}),
              (std::vector<float>{90.0f, 0.5f, 5.0f, 1.5f, 97.0f, 8.0f, 0.4f, 7.5f, 1.2f, 96.0f, 6.0f, 0.3f}));
    EXPECT_EQ(segments().upstream(3), 1);
    EXPECT_EQ(segments().iprior(3), -1);
    // Segment 2: the rating table and its point count; IPRIOR kept.
    EXPECT_EQ(segment_index(1, 2), 4);
    EXPECT_EQ(segment_index(2, 2), 3);
    std::vector<float> table;
    for (int k = 1; k <= 9; ++k) table.push_back(segments().rating(k, 2));
    EXPECT_EQ(table, (std::vector<float>{1, 2, 3, 0.1f, 0.2f, 0.3f, 4, 5, 6}));
    EXPECT_FLOAT_EQ(segment(6, 2), 2.5f);
    EXPECT_EQ(segments().iprior(2), -3);
    EXPECT_FLOAT_EQ(segment(1, 2), 70.0f);
    // Segment 1: the section and both roughness values.
    EXPECT_EQ(segment_index(1, 1), 2);
    EXPECT_FLOAT_EQ(segments().section(2, 1), 2.0f);
    EXPECT_FLOAT_EQ(segments().section(12, 1), 0.0f);
    EXPECT_FLOAT_EQ(segments().section(16, 1), 3.0f);
    EXPECT_FLOAT_EQ(segment(16, 1), 0.03f);
    EXPECT_FLOAT_EQ(segment(17, 1), 0.05f);
}

// IPRIOR is checked only on a diversion from a segment: a former diversion
// with IPRIOR -2 redefined as a headwater keeps its inflow.
TEST_F(Sfr2Period, FormerDiversionKeepsItsInflow) {
    define_and_read(plain_file(2, {1, 1}, {plain(1) + diversion(2, 1, -2, "0.5")},
                               "1 1 0\n" + plain(2).replace(8, 3, "5.0")));
    periods(2);
    EXPECT_FLOAT_EQ(segment(2, 2), 5.0f);
    EXPECT_EQ(line_with("IPRIOR = -2"), -1);
}

// ---------------------------------------------------------------- derived reach values

// ICALC 1 and 2 reach values (ISFROPT 0), segment of two reaches 100 and
// 300: width 1 and depth 1 for ICALC 2, depth 1 for ICALC 1, stage at the
// bed top, conductance w K l / b and K l / b.
TEST_F(Sfr2Period, ReachValuesOfRectangleAndSection) {
    define_and_read(plain_file(2, {2, 2},
                               {"1 1 2 0 1.0 4.0 0.002 0.003 0.03\n1.0 1.0 100.0 10.0\n0.6 1.0 96.0 6.0\n" +
                                sectioned(2, SECTION_X, SECTION_Z).replace(12, 11, "4.0 0.002 0.003")},
                               "", "1 0", {100.0f, 300.0f, 100.0f, 300.0f}));
    const float x[2] = {50.0f, 250.0f}, l[2] = {100.0f, 300.0f};
    period(1);
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(k);
        const float w = 10.0f - x[k] * (4.0f / 400.0f), cond = 1.0f - x[k] * ((1.0f - 0.6f) / 400.0f);
        const float top = 100.0f - x[k] * 0.01f;
        EXPECT_FLOAT_EQ(reach(5, k + 1), w);
        EXPECT_FLOAT_EQ(reach(7, k + 1), 1.0f);
        EXPECT_FLOAT_EQ(reach(15, k + 1), top);
        EXPECT_FLOAT_EQ(reach(16, k + 1), w * cond * l[k] / 1.0f);
        EXPECT_FLOAT_EQ(reach(12, k + 1), l[k] / 400.0f * 4.0f);
        EXPECT_FLOAT_EQ(reach(13, k + 1), 0.002f * l[k] * w);
        // The section segment: per unit of width.
        const float top2 = 98.0f - x[k] * (3.0f / 400.0f);
        EXPECT_FLOAT_EQ(reach(5, k + 3), 1.0f);
        EXPECT_FLOAT_EQ(reach(7, k + 3), 1.0f);
        EXPECT_FLOAT_EQ(reach(15, k + 3), top2);
        EXPECT_FLOAT_EQ(reach(16, k + 3), 1.0f * l[k] / 1.0f);
        EXPECT_FLOAT_EQ(reach(13, k + 3), 0.002f * l[k]);
        EXPECT_FLOAT_EQ(reach(14, k + 3), l[k] * 0.003f);
    }
}

// ---------------------------------------------------------------- listing flag

struct ListingCase {
    const char* name;
    const char* flags;
    bool listed, laid;
};

class ListingFlag : public Sfr2Period, public testing::WithParamInterface<ListingCase> {};

// 0 or less lists the period's segments; +2 lays diversion beds without a
// listing; -2 does both, and the listing shows column 13 as read.
TEST_P(ListingFlag, ListsAndLaysBeds) {
    const ListingCase& c = GetParam();
    for (int k = 1; k <= 10; ++k) s_.TOP()(static_cast<std::size_t>(k)) = 99.0f;
    define_and_read(plain_file(2, {1, 1}, {plain(1) + diversion(2, 1, 0)}, "", c.flags));
    period(1);
    EXPECT_EQ(line_with("INPUT DATA FOR EACH STREAM SEGMENT") >= 0, c.listed);
    EXPECT_FLOAT_EQ(segment(13, 2), c.laid ? 99.0f - 95.0f : 95.0f);
    if (c.listed) {   // the streambed line of segment 2 as read
        EXPECT_TRUE(listed({{"     2  1.000E+00 1.000E+00 1.000E+00 1.000E+00 9.800E+01 9.500E+01 1.000E+01 "
                             "1.000E+01 5.000E-01 5.000E-01"}}))
            << listing_text();
    }
}

INSTANTIATE_TEST_SUITE_P(Sfr2, ListingFlag,
                         testing::Values(ListingCase{"Zero", "0 0", true, false},
                                         ListingCase{"One", "1 0", false, false},
                                         ListingCase{"PlusTwo", "2 0", false, true},
                                         ListingCase{"MinusTwo", "-2 0", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- diversion beds along the land surface

struct SlopeCase {
    const char* name;
    const char* upper_top;   // column 8 of the diversion
    bool floored;
};

class DiversionSlope : public Sfr2Period, public testing::WithParamInterface<SlopeCase> {};

// A one-reach diversion (reach 2, length 64) followed by a level segment
// with its bed at 0 (reach 3, length 128): the reach-1 form of the slope,
// (column 8 - 0) / (64 + 128 / 2), whose divisor is a power of two, so
// 1.28E-05 gives exactly 1.0E-07.
TEST_P(DiversionSlope, FlooredBelowOneInTenMillion) {
    const SlopeCase& c = GetParam();
    for (int k = 1; k <= 10; ++k) s_.TOP()(static_cast<std::size_t>(k)) = 99.0f;
    std::string div = diversion(2, 1, 0);
    div.replace(div.find("98.0"), 4, c.upper_top);
    div.replace(div.find("95.0"), 4, "-1.0");
    define_and_read(plain_file(3, {1, 1, 1}, {plain(1) + div + plain(3, 0, 0.0f, 0.0f)}, "", "2 0",
                               {100.0f, 64.0f, 128.0f}));
    period(1);
    const float computed = std::stof(c.upper_top) / 128.0f;
    EXPECT_EQ(reach(2, 2), c.floored ? 1.0e-6f : computed);
    EXPECT_EQ(line_with(" SLOPE FOR SEGMENT AND REACH      2     1IS LESS THAN 1.0E-07: SETTING SLOPE TO 1.0E-06") >= 0,
              c.floored)
        << listing_text();
}

INSTANTIATE_TEST_SUITE_P(Sfr2, DiversionSlope,
                         testing::Values(SlopeCase{"Exactly1em7", "1.28E-05", false},
                                         SlopeCase{"Below", "1.152E-05", true},
                                         SlopeCase{"Negative", "-1.0E-03", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Slopes by hand on a sloping land surface, reaches 1..5 in columns 1..5
// with G 100, 99, 98, 97, 96: segment 2 (reaches 2-3) diverts from 1 and
// segment 3 is a one-reach diversion from 1 followed by segment 4. The
// first and last reaches keep the slopes of the derived values.
TEST_F(Sfr2Period, SlopesOfTheDivertedReaches) {
    set_land_surface({100.0f, 99.0f, 98.0f, 97.0f, 96.0f});
    define_and_read(plain_file(4, {1, 2, 1, 1},
                               {plain(1, 0, 99.0f, 98.0f) + diversion(2, 1, 0) + diversion(3, 1, 0) +
                                plain(4, 0, 95.0f, 94.0f)},
                               "", "2 0"));
    period(1);
    // Segment 2: column 8 98, column 13 98 - 95 = 3 (a depth at its last
    // reach, G 98), L = 200; upper depth 99 - 98 = 1.
    const float d2 = 99.0f - 98.0f;
    const float z2 = 99.0f - (d2 - (d2 - 3.0f) / 200.0f * 50.0f);
    const float z3 = 98.0f - (d2 - (d2 - 3.0f) / 200.0f * 150.0f);
    // Segment 3: column 13 97 - 95 = 2, L = 100; upper depth 97 - 98 = -1.
    const float d3 = 97.0f - 98.0f;
    const float z4 = 97.0f - (d3 - (d3 - 2.0f) / 100.0f * 50.0f);
    const float z5 = 95.0f - 50.0f * ((95.0f - 94.0f) / 100.0f);
    EXPECT_FLOAT_EQ(segment(13, 2), 3.0f);
    EXPECT_FLOAT_EQ(reach(3, 2), z2);
    EXPECT_FLOAT_EQ(reach(3, 3), z3);
    EXPECT_FLOAT_EQ(reach(3, 4), z4);
    EXPECT_FLOAT_EQ(reach(3, 5), z5);
    EXPECT_FLOAT_EQ(reach(4, 3), z3 - 1.0f);
    EXPECT_FLOAT_EQ(reach(15, 3), z3 + 0.5f);
    // Reach 2 is reach 1 of segment 2: (column 8 - z3) / (l + l3 / 2).
    EXPECT_FLOAT_EQ(reach(2, 2), (98.0f - z3) / (100.0f + 50.0f));
    // Reach 3 is the last of segment 2: (z2 - (G3 - column 13)) / (l2 / 2 + l3).
    EXPECT_FLOAT_EQ(reach(2, 3), (z2 - (98.0f - 3.0f)) / (50.0f + 100.0f));
    // Reach 4, a one-reach segment followed by another: the reach-1 form.
    EXPECT_FLOAT_EQ(reach(2, 4), (98.0f - z5) / (100.0f + 50.0f));
    // Reaches 1 and 5: the derived slopes (99 - 98) / 100 and (95 - 94) / 100.
    EXPECT_FLOAT_EQ(reach(2, 1), 0.01f);
    EXPECT_FLOAT_EQ(reach(2, 5), 0.01f);
}

// Flat land surface, equal depths at both ends and equal reach lengths:
// one bed top for every reach of the diversion, and each reach that is not
// an end of the reach table floored with the message.
TEST_F(Sfr2Period, FlatDiversionGetsTheFloorEverywhereInside) {
    for (int k = 1; k <= 10; ++k) s_.TOP()(static_cast<std::size_t>(k)) = 99.0f;
    std::string div = diversion(2, 1, 0);
    div.replace(div.find("95.0"), 4, "98.0");
    define_and_read(plain_file(2, {1, 4}, {plain(1) + div}, "", "2 0"));
    period(1);
    for (int l = 2; l <= 5; ++l) EXPECT_FLOAT_EQ(reach(3, l), 98.0f) << l;
    for (int l = 2; l <= 4; ++l) EXPECT_EQ(reach(2, l), 1.0e-6f) << l;
    EXPECT_FLOAT_EQ(reach(2, 5), 0.0f);   // the last reach keeps its derived slope (98 - 98) / 400
    EXPECT_TRUE(listed({{" SLOPE FOR SEGMENT AND REACH      2     1IS LESS THAN 1.0E-07: SETTING SLOPE TO 1.0E-06",
                         " SLOPE FOR SEGMENT AND REACH      2     2IS LESS THAN 1.0E-07: SETTING SLOPE TO 1.0E-06",
                         " SLOPE FOR SEGMENT AND REACH      2     3IS LESS THAN 1.0E-07: SETTING SLOPE TO 1.0E-06"}}))
        << listing_text();
}

// A reuse period with flag 2 turns the stored column 13 once more: 95 read,
// 99 - 95 = 4 in period 1, 99 - 4 = 95 in period 2.
TEST_F(Sfr2Period, ReuseAppliesTheReplacementAgain) {
    for (int k = 1; k <= 10; ++k) s_.TOP()(static_cast<std::size_t>(k)) = 99.0f;
    define_and_read("2 2 1 1 1.486 0.0001 0 0\n" + reaches({1, 1}) + "BED SFR 1.0 1\n" + plain(1) + "1 2 0 1\n" +
                    diversion(2, 1, 0) + "BED\n-1 2 0 1\nBED\n");
    period(1);
    EXPECT_FLOAT_EQ(segment(13, 2), 4.0f);
    period(2);
    EXPECT_FLOAT_EQ(segment(13, 2), 95.0f);
}

// Two diversions from one segment: each pass covers its own reaches, with
// its own length and ends.
TEST_F(Sfr2Period, TwoDiversionsFromOneSegment) {
    for (int k = 1; k <= 10; ++k) s_.TOP()(static_cast<std::size_t>(k)) = 99.0f;
    std::string second = diversion(3, 1, 0);
    second.replace(second.find("98.0"), 4, "97.0");
    second.replace(second.find("95.0"), 4, "96.0");
    define_and_read(plain_file(4, {1, 2, 2, 1}, {plain(1) + diversion(2, 1, 0) + second + plain(4)}, "", "2 0"));
    period(1);
    // Segment 2 (reaches 2, 3): depths 1 at the top, 99 - 95 = 4 at the
    // end, L = 200. Segment 3 (reaches 4, 5): 2 and 3, L = 200.
    auto top = [](float du, float dd, float x) { return 99.0f - (du - (du - dd) / 200.0f * x); };
    EXPECT_FLOAT_EQ(reach(3, 2), top(1.0f, 4.0f, 50.0f));
    EXPECT_FLOAT_EQ(reach(3, 3), top(1.0f, 4.0f, 150.0f));
    EXPECT_FLOAT_EQ(reach(3, 4), top(2.0f, 3.0f, 50.0f));
    EXPECT_FLOAT_EQ(reach(3, 5), top(2.0f, 3.0f, 150.0f));
}

// A diversion whose reaches come last: its column 13 becomes a depth too,
// so its lower bed lies at the value read.
TEST_F(Sfr2Period, LastDiversionOfTheReachTable) {
    set_land_surface({99.0f, 99.0f, 99.0f});
    define_and_read(plain_file(2, {1, 2}, {plain(1) + diversion(2, 1, 0)}, "", "2 0"));
    period(1);
    EXPECT_FLOAT_EQ(segment(13, 2), 4.0f);
    // Bed tops at x = 50 and 150 of 200 between 98 and 95.
    EXPECT_FLOAT_EQ(reach(3, 2), 99.0f - (1.0f - (1.0f - 4.0f) / 200.0f * 50.0f));
    EXPECT_FLOAT_EQ(reach(3, 3), 99.0f - (1.0f - (1.0f - 4.0f) / 200.0f * 150.0f));
}

// The land surface is the top of layer 1: a layer type without one stops.
TEST_F(Sfr2Period, LandSurfaceNeedsTheTopOfLayerOne) {
    s_.LAYCON[0] = 1;
    define_and_read(plain_file(2, {1, 1}, {plain(1) + diversion(2, 1, 0)}, "", "2 0"));
    expect_stop([&] { period(1); });
    EXPECT_EQ(lines().back(), " SFR2 -- DIVERSION STREAMBEDS ALONG THE LAND SURFACE NEED THE TOP ELEVATION OF LAYER 1, "
                              "WHICH ITS LAYER TYPE DOES NOT HAVE");
}

}  // namespace sfr2_read_period_test
}  // namespace pelorin

// The older streamflow-routing package's stress-period input: the period
// record and reuse, parameter activation, the checks and classification of
// the segments, and the reach rows derived from them.
#include <gtest/gtest.h>

#include "streams/sfr1_fixture.hpp"

namespace pelorin {
namespace sfr1_read_period_test {

using test::Sfr1Test;

// One reach of length 16 per segment, segment k in column (k - 1) % 4 + 1.
std::string file(int nss, const std::string& rest, int npar = 0, int nparseg = 0) {
    std::string t = std::to_string(nss) + " " + std::to_string(nss) + " " + std::to_string(npar) + " " +
                    std::to_string(nparseg) + " 1.486 0.0001 0 0\n";
    for (int k = 1; k <= nss; ++k) t += "1 1 " + std::to_string((k - 1) % 4 + 1) + " " + std::to_string(k) + " 1 16.0\n";
    return t + rest;
}

// ICALC 0 record set: inflow 1.0, bed tops `up` and `down`, conductivity
// 1, thickness 1, width 10, depth 0.5.
std::string plain(int nseg, int out = 0, const std::string& up = "98.0", const std::string& down = "95.0",
                  int upstream = 0) {
    return std::to_string(nseg) + " 0 " + std::to_string(out) + " " + std::to_string(upstream) +
           " 1.0 0.0 0.0 0.0\n1.0 1.0 " + up + " 10.0 0.5\n1.0 1.0 " + down + " 10.0 0.5\n";
}

std::string diversion(int nseg, int from, int iprior, const std::string& flow) {
    return std::to_string(nseg) + " 0 0 " + std::to_string(from) + " " + std::to_string(iprior) + " " + flow +
           " 0.0 0.0 0.0\n1.0 1.0 98.0 10.0 0.5\n1.0 1.0 95.0 10.0 0.5\n";
}

std::string rated(int nseg, const std::string& flows, const std::string& depths, const std::string& widths, int n) {
    return std::to_string(nseg) + " 4 0 0 " + std::to_string(n) + " 1.0 0.0 0.0 0.0\n1.0 1.0 98.0\n1.0 1.0 95.0\n" +
           flows + "\n" + depths + "\n" + widths + "\n";
}

const std::string SECTION_X = "0.0 2.0 4.0 5.0 6.0 7.0 9.0 11.0";
const std::string SECTION_Z = "3.0 2.0 1.0 0.0 0.0 1.0 2.0 3.0";

std::string sectioned(int nseg, const std::string& x, const std::string& z, const std::string& bank = "0.05") {
    return std::to_string(nseg) + " 2 0 0 1.0 0.0 0.0 0.0 0.03 " + bank + "\n1.0 1.0 98.0\n1.0 1.0 95.0\n" + x +
           "\n" + z + "\n";
}

// A period record listing nothing, then its record sets.
std::string period_text(const std::vector<std::string>& sets, const std::string& flags = "1 0") {
    std::string t = std::to_string(sets.size()) + " " + flags + "\n";
    for (const std::string& s : sets) t += s;
    return t;
}

// One parameter BED (value 2.0) whose two entries define segments 2 and 3
// (bed conductivities 0.5 and 0.25); three segments, room for two entries.
std::string with_parameter(const std::string& periods, const std::string& definition = "") {
    const std::string d = definition.empty()
                              ? "BED SFR 2.0 2\n2 0 3 0 4.0 1.0 0.5 0.25\n0.5 1 98 10 1\n0.25 2 95 8 0.5\n"
                                "3 3 0 0 0.0 2.0 0 0 1.5 0.5 2.0 0.6\n0.5 1 97\n0.25 1 96\n"
                              : definition;
    return file(3, d + periods, 1, 2);
}

// ---------------------------------------------------------------- messages

struct MessageCase {
    const char* name;
    std::string file;
    int periods;                     // period inputs run; with `stops` the last one stops
    bool stops;
    std::vector<std::string> block;  // stop: the listing's last lines; else a block the listing holds
};

std::vector<MessageCase> message_cases() {
    return {
        {"TooManySegments", file(2, period_text({plain(1, 2), plain(2)}) + period_text({plain(1), plain(2), plain(1)})), 2, true,
         {"", " File model.sfr, line 11: CANNOT SPECIFY MORE THAN NSS STREAM SEGMENTS"}},
        {"ReuseInPeriodOne", file(2, "-1 1 0\n"), 1, true,
         {"", "", " File model.sfr, line 4: ***  STREAM SEGMENTS MUST BE DEFINED FOR FIRST STRESS PERIOD; CODE "
          "STOPPING ***"}},
        {"NotDefinedInPeriodOne", file(2, period_text({plain(1)})), 1, false,
         {"", "     *** WARNING ***  INPUT DATA FOR SEGMENT     2 WERE NOT DEFINED"}},
        {"DefinedTwice", file(2, period_text({plain(1), plain(1)})), 1, true,
         {"",
          " File model.sfr, line 8: *** ERROR ***  DATA FOR SEGMENT     1 WERE DEFINED  2 TIMES (INSTEAD OF ONCE)"}},
        {"DefinedByARecordAndAParameter", with_parameter("1 1 0 1\n" + plain(3) + "BED\n"), 1, true,
         // Named at the parameter row that defined it the second time.
         {" File model.sfr, line 9: *** ERROR ***  DATA FOR SEGMENT     3 WERE DEFINED  2 TIMES (INSTEAD OF ONCE)"}},
        {"EndsLevel", file(1, period_text({plain(1, 0, "100.0", "100.0")})), 1, false,
         {"", "     *** WARNING *** UPSTREAM ELEVATION IS EQUAL TO OR LOWER THAN DOWNSTREAM ELEVATION FOR SEGMENT No.      1"}},
        {"EndsLevelOfARectangle",
         file(1, period_text({"1 1 0 0 1.0 0.0 0.0 0.0 0.03\n1.0 1.0 100.0 10.0\n1.0 1.0 100.0 10.0\n"})), 1, true,
         {"", "     *** WARNING *** UPSTREAM ELEVATION IS EQUAL TO OR LOWER THAN DOWNSTREAM ELEVATION FOR SEGMENT No.      1",
          " File model.sfr, line 4: *** ERROR ***  SLOPE IS ZERO OR NEGATIVE FOR SEGMENT No.    1   SLOPE MUST BE "
          "POSITIVE WHEN ICALC IS  1"}},
        {"PriorityAboveZero", file(2, period_text({plain(1), diversion(2, 1, 1, "1.0")})), 1, false,
         {"", "     *** WARNING *** IPRIOR > 0 FOR NSEG =      2",
          "          THIS OPTION NOT YET AVAILABLE; CODE WILL ASSUME IPRIOR = 0", ""}},
        {"PriorityBelowMinusThree", file(2, period_text({plain(1), diversion(2, 1, -4, "1.0")})), 1, false,
         {"", "     *** WARNING *** IPRIOR < -3 FOR NSEG =      2",
          "          THIS VALUE IS OUT OF RANGE; CODE WILL ASSUME IPRIOR = 0", ""}},
        {"FractionOutOfRange", file(2, period_text({plain(1), diversion(2, 1, -2, "1.5")})), 1, false,
         {"", "     *** WARNING *** IPRIOR = -2 FOR NSEG =      2 & FLOW VALUE IS OUT OF RANGE (.0 - 1.);",
          "          ASSUME NO DIVERSION OF FLOW", ""}},
        // Segment 2 is fed by lake 1: counted under DIVERSION.
        {"LakeFedIsADiversion", file(3, period_text({plain(1, 3), plain(2, 0, "98.0", "95.0", -1), plain(3)})), 1, false,
         {"", "", "", " CLASSIFICATION & COUNT OF STREAM SEGMENTS BASED ON SOURCE OF INFLOW:", "",
          "                HEADWATER     DIVERSION     RECEIVES TRIBUTARY FLOW",
          "                ---------     ---------     -----------------------",
          "                     1              1               1", ""}},
        {"SectionNotAtZero", file(1, period_text({sectioned(1, "1.0E-9 2.0 4.0 5.0 6.0 7.0 9.0 11.0", SECTION_Z)})), 1, true,
         {"", " File model.sfr, line 4: *** ERROR *** EIGHT POINT CROSS SECTION FOR STREAM SEGMENT      1 DOES NOT "
              "BEGIN WITH ZERO FOR FIRST VALUE -- PROGRAM STOPPING"}},
        {"NegativeZ3", file(1, period_text({sectioned(1, SECTION_X, "3.0 2.0 -1.0 0.0 0.0 1.0 2.0 3.0")})), 1, true,
         {"", " File model.sfr, line 4: *** ERROR *** STREAM SEGMENT      1 HAS A NEGATIVE Z DISTANCE FOR POINT    11 "
              "INPUT VALUE IS -0.100E+01",
          " ALL VALUES MUST BE POSITIVE RELATIVE TO STREAMBED ELEVATION"}},
        {"RectangleRoughness", file(1, period_text({"1 1 0 0 1.0 0.0 0.0 0.0 0.0\n1.0 1.0 98.0 10.0\n1.0 1.0 95.0 10.0\n"})),
         1, true,
         {" File model.sfr, line 4: *** ERROR *** ROUGHNESS COEFFICIENT WHEN ICALC = 1 IS LESS THAN OR EQUAL TO ZERO",
          "", " VALUE IS  0.000E+00", "", " PROGRAM STOPPING"}},
        {"BankRoughness", file(1, period_text({sectioned(1, SECTION_X, SECTION_Z, "-0.05")})), 1, true,
         {" File model.sfr, line 4: *** ERROR *** ROUGHNESS COEFFICIENT FOR BANK WHEN ICALC =2 IS LESS THAN OR "
          "EQUAL TO ZERO", "",
          " VALUE IS -5.000E-02", "", " PROGRAM STOPPING"}},
        // Reset to 0.1, the second flow 0.05 is then not above it.
        {"FirstFlowResetThenNotIncreasing", file(1, period_text({rated(1, "0.0 0.05", "0.2 0.5", "3.0 4.0", 2)})), 1, true,
         {"",
          " *** WARNING *** FIRST FLOW VALUE IN TABLE OF FLOW VERSUS DEPTH AND WIDTH IS LESS THAN OR EQUAL TO ZERO FOR "
          "SEGMENT NUMBER      1",
          " VALUE SHOULD BE GREATER THAN ZERO-- IT HAS BEEN RESET TO 0.1 BUT MAY CAUSE INSTABILITY",
          " File model.sfr, line 4: *** ERROR *** SEGMENT NUMBER      1 HAS SPECIFIED FLOW VALUE OF   5.00E-02 IN "
          "LOCATION     2 THAT IS LESS THAN OR EQUAL TO PRECEDING VALUE",
          " FLOW VALUES MUST BE GREATER THAN PRECEDING VALUE IN TABLE-- PROGRAM STOPPING"}},
        {"DepthNotIncreasing", file(1, period_text({rated(1, "1.0 2.0", "0.5 0.5", "3.0 4.0", 2)})), 1, true,
         {"", " File model.sfr, line 4: *** ERROR *** SEGMENT NUMBER      1 HAS SPECIFIED DEPTH VALUE OF   5.00E-01 IN "
              "LOCATION     2 THAT IS LESS THAN OR EQUAL TO PRECEDING VALUE",
          " DEPTH VALUES MUST BE GREATER THAN PRECEDING VALUE IN TABLE-- PROGRAM STOPPING"}},
        {"WidthDecreasing", file(1, period_text({rated(1, "1.0 2.0 3.0", "0.2 0.5 0.7", "3.0 3.0 2.5", 3)})), 1, false,
         {"", " *** WARNING *** SEGMENT NUMBER      1 HAS SPECIFIED WIDTH VALUE OF   2.50E+00 IN LOCATION     3 THAT "
              "IS LESS THAN PRECEDING VALUE",
          " FOR MOST CHANNELS, WIDTH NORMALLY INCREASES WITH FLOW", "", "", ""}},
        {"ParameterTwice", with_parameter("0 1 0 2\nBED\nBED\n"), 1, true,
         {"", " Parameter:  BED",
          " File model.sfr, line 14: *** ERROR: PARAMETER \"BED       \" HAS ALREADY BEEN ACTIVATED THIS STRESS PERIOD",
          " -- STOP EXECUTION (SGWF1SFR1PARMOV)"}},
        {"BlankInstance",
         with_parameter("0 1 0 1\nBED\n", "BED SFR 2.0 1 INSTANCES 2\nWET\n" + plain(2) + "DRY\n" + plain(2)), 1, true,
         {"", " Parameter:  BED", " File model.sfr, line 15: Blank instance name in the SFR  file for parameter BED"}},
        {"UndefinedInstance",
         with_parameter("0 1 0 1\nBED damp\n", "BED SFR 2.0 1 INSTANCES 2\nWET\n" + plain(2) + "DRY\n" + plain(2)), 1,
         true,
         {"", " Parameter:  BED", "   Instance:  damp",
          " File model.sfr, line 15: The SFR  file specifies undefined instance \"DAMP      \" for parameter BED"}},
    };
}

TEST_F(Sfr1Test, PeriodMessages) {
    for (const MessageCase& c : message_cases()) {
        SCOPED_TRACE(c.name);
        restart_listing();
        reset_parameter_store();
        s_.ws.RX_NEXT_FREE = s_.ws.IR_NEXT_FREE = 1;
        p_ = Sfr1Package{};
        define_and_read(c.file);
        for (int k = 1; k < c.periods; ++k) period(k);
        if (c.stops) {
            expect_stop([&] { period(c.periods); });
            const std::vector<std::string> all = lines();
            ASSERT_GE(all.size(), c.block.size());
            EXPECT_EQ(std::vector<std::string>(all.end() - static_cast<std::ptrdiff_t>(c.block.size()), all.end()),
                      c.block)
                << listing_text();
        } else {
            period(c.periods);
            EXPECT_TRUE(listed({c.block})) << listing_text();
        }
    }
}

// ---------------------------------------------------------------- reuse and parameters

TEST_F(Sfr1Test, ReuseWithoutParametersChangesNothing) {
    define_and_read(file(2, period_text({plain(1, 2), plain(2)}, "0 0") + "-1 0 0\n"));
    period(1);
    std::vector<float> before;
    for (int l = 1; l <= 2; ++l)
        for (int row = 1; row <= 18; ++row) before.push_back(reach(row, l));
    const std::size_t length = lines().size();
    period(2);
    const std::vector<std::string> all = lines();
    EXPECT_EQ(std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(length), all.end()),
              (std::vector<std::string>{"", " REUSING STREAM SEGMENT DATA FROM LAST STRESS PERIOD"}));
    std::vector<float> after;
    for (int l = 1; l <= 2; ++l)
        for (int row = 1; row <= 18; ++row) after.push_back(reach(row, l));
    EXPECT_EQ(after, before);
    EXPECT_EQ(sli().STREAM_LISTING_FLAG, 0);
}

TEST_F(Sfr1Test, ActivatedEntriesDefineTheirSegments) {
    // Period 1 activates BED; period 2 reuses it (its targets lose their
    // definitions, BED is read again); an instance name matches in any case.
    define_and_read(with_parameter("0 1 7 1\nBED\n-1 1 0 1\nbed\n"));
    period(1);
    SegmentArrays a = segments();
    EXPECT_TRUE(listed({{"", " Parameter:  BED"},
                        {"", "     *** WARNING ***  INPUT DATA FOR SEGMENT     1 WERE NOT DEFINED"}}))
        << listing_text();
    EXPECT_EQ(listing_text().find("SEGMENT     2 WERE NOT"), std::string::npos);
    EXPECT_EQ(listing_text().find("SEGMENT     3 WERE NOT"), std::string::npos);
    EXPECT_EQ(a.definition_count(1), 0);
    EXPECT_EQ(a.definition_count(2), 1);
    EXPECT_EQ(a.definition_count(3), 1);
    EXPECT_EQ(sli().STREAM_LISTING_FLAG, 7);
    // Segment 2 from entry 4: the flows, both ends (conductivities x 2.0).
    EXPECT_EQ(a.outflow(2), 3);
    EXPECT_EQ(a.value(2, 2), 4.0f);
    EXPECT_EQ(a.value(5, 2), 0.25f);
    EXPECT_EQ(a.value(6, 2), 1.0f);
    EXPECT_EQ(a.value(11, 2), 0.5f);
    EXPECT_EQ(a.value(12, 2), 2.0f);
    EXPECT_EQ(a.value(15, 2), 0.5f);
    EXPECT_EQ(a.value(1, 2), 16.0f);   // its own length
    // Segment 3 from entry 5 (ICALC 3): the power-law constants too.
    EXPECT_EQ(a.code(1, 3), 3);
    EXPECT_EQ(a.value(6, 3), 1.0f);
    EXPECT_EQ(a.value(11, 3), 0.5f);
    EXPECT_EQ(a.value(9, 3), 1.5f);
    EXPECT_EQ(a.value(15, 3), 0.6f);
    // Classes: 1 and 2 headwaters, 3 receives segment 2's outflow.
    EXPECT_EQ(a.code(3, 1), 5);
    EXPECT_EQ(a.code(3, 2), 5);
    EXPECT_EQ(a.code(3, 3), 7);
    // The entries keep their target segments.
    EXPECT_EQ(a.code(3, 4), 2);
    EXPECT_EQ(a.code(3, 5), 3);

    period(2);
    EXPECT_TRUE(listed({{"", " REUSING STREAM SEGMENT DATA FROM LAST STRESS PERIOD"}, {"", " Parameter:  bed"}}))
        << listing_text();
    EXPECT_EQ(a.definition_count(2), 1);
    EXPECT_EQ(a.definition_count(3), 1);
    EXPECT_EQ(a.value(6, 2), 1.0f);   // scaled from the entry again, not twice
}

// A former diversion with IPRIOR -2 redefined as a headwater with inflow
// 5.0 keeps that inflow: only diversions from a segment have their IPRIOR
// checked; the stored value stays.
TEST_F(Sfr1Test, StalePriorityOfAFormerDiversionLeavesItsInflow) {
    const std::string headwater = "2 0 0 0 5.0 0.0 0.0 0.0\n1.0 1.0 98.0 10.0 0.5\n1.0 1.0 95.0 10.0 0.5\n";
    define_and_read(file(2, period_text({plain(1), diversion(2, 1, -2, "0.5")}) + period_text({plain(1), headwater})));
    period(1);
    period(2);
    SegmentArrays a = segments();
    EXPECT_EQ(a.value(2, 2), 5.0f);
    EXPECT_EQ(a.iprior(2), -2);
    EXPECT_EQ(listing_text().find("IPRIOR = -2"), std::string::npos);
}

// ---------------------------------------------------------------- reach rows

// A reach of length 10 in a segment of length 100 (reaches 10, 20, 70)
// with runoff 5.0: share 0.5. Rows at the reach midpoints x = 5, 20, 65 of
// bed tops 100 -> 90, conductivity 2 -> 1, thickness 1 -> 3, widths 12 ->
// 2, depths 2.5 -> 0.5: value(x) = u - (u - d) / 100 x.
TEST_F(Sfr1Test, ReachRowsAtTheMidpoints) {
    const std::string reaches = "3 1 0 0 1.486 0.0001 0 0\n1 1 1 1 1 10.0\n1 1 2 1 2 20.0\n1 1 3 1 3 70.0\n";
    const std::string set = "1 0 0 0 1.0 5.0 0.25 0.5\n2.0 1.0 100.0 12.0 2.5\n1.0 3.0 90.0 2.0 0.5\n";
    define_and_read(reaches + period_text({set}));
    period(1);
    struct Expected {
        float share, top, k, b, w, d;
    };
    // x = 5: top 100 - 0.1 x 5 = 99.5, K 2 - 0.01 x 5 = 1.95, b 1 + 0.02 x 5 =
    // 1.1, w 12 - 0.1 x 5 = 11.5, d 2.5 - 0.02 x 5 = 2.4; likewise x = 20, 65.
    const Expected e[3] = {{0.5f, 99.5f, 1.95f, 1.1f, 11.5f, 2.4f},
                           {1.0f, 98.0f, 1.8f, 1.4f, 10.0f, 2.1f},
                           {3.5f, 93.5f, 1.35f, 2.3f, 5.5f, 1.2f}};
    const float length[3] = {10.0f, 20.0f, 70.0f};
    for (int l = 1; l <= 3; ++l) {
        SCOPED_TRACE(l);
        const Expected& x = e[l - 1];
        const float tolerance = 4e-6f * 100.0f;
        EXPECT_NEAR(reach(2, l), 0.1f, 1e-7f);
        EXPECT_FLOAT_EQ(reach(12, l), x.share);
        EXPECT_NEAR(reach(3, l), x.top, tolerance);
        EXPECT_NEAR(reach(4, l), x.top - x.b, tolerance);
        EXPECT_NEAR(reach(6, l), x.k, 1e-5f);
        EXPECT_NEAR(reach(8, l), x.b, 1e-5f);
        EXPECT_NEAR(reach(5, l), x.w, 1e-5f);
        EXPECT_NEAR(reach(7, l), x.d, 1e-5f);
        EXPECT_NEAR(reach(13, l), 0.25f * length[l - 1] * x.w, 1e-3f);
        EXPECT_NEAR(reach(14, l), length[l - 1] * 0.5f * x.w, 1e-3f);
        EXPECT_NEAR(reach(15, l), x.d + x.top, tolerance);
        EXPECT_NEAR(reach(16, l), x.w * x.k * length[l - 1] / x.b, 1e-2f);
    }
}

}  // namespace sfr1_read_period_test
}  // namespace pelorin

// The read step of the newer streamflow-routing package: reach records and
// their checks, the warnings about the cells of the reaches, the
// unsaturated-zone properties of each reach, the first period's segments
// and the start of the unsaturated zone.
#include <gtest/gtest.h>

#include "streams/sfr2_fixture.hpp"

namespace pelorin {
namespace {

using test::Sfr2Test;

// A package file: option record, reach records, then (no parameters) the
// period record and the segment record sets.
std::string sfr_file(const std::string& options, const std::vector<std::string>& reaches,
                     const std::vector<std::string>& segments = {}) {
    std::string t = options + "\n";
    for (const auto& r : reaches) t += r + "\n";
    // The count is the number of strings, not of lines, so each string must hold one whole record
    // set with its inner line breaks. The two zeros are the list flags SEGMENT_LIST_FLAG and
    // REACH_LIST_FLAG. Without segments the record reads 0 0 0.
    t += std::to_string(segments.size()) + " 0 0\n";
    for (const auto& s : segments) t += s + "\n";
    return t;
}

// An ICALC 0 record set of ISFROPT 0 (records A, B, C).
std::string plain_segment(int nseg, int outseg = 0) {
    // The two bed records belong to the two ends of the segment, with 98.0 and 95.0 as their third
    // values; the 98.0 is what a later test looks for in row 8 of the segment table. The text has
    // no closing line break because sfr_file adds it, so a caller that builds its file by hand
    // must add one itself.
    return std::to_string(nseg) + " 0 " + std::to_string(outseg) + " 0 1.0 0.0 0.0 0.0\n" +
           "1.0 1.0 98.0 10.0 0.5\n1.0 1.0 95.0 10.0 0.5";
}

// One refused file together with the end of the listing it must produce. The name becomes part of
// the test name, so it has to be unique and made of letters, digits or underscores.
struct ReachStop {
    const char* name;
    std::string file;
    std::vector<std::string> last_lines;   // the listing ends with these
};

// Each file is good up to its last reach record, which breaks one rule, so the stop must come from
// that record and name its line. Cases whose last_lines begin with a row of numbers also check
// that the refused reach was listed before its message; the single-line cases check the message
// alone.
std::vector<ReachStop> reach_stops() {
    // Three reaches and two segments are declared, so segment 3 is out of range while segment 2 is
    // accepted. The files give fewer than three reaches, which does no harm because the read has
    // to stop at the faulty one before it would want the next. SegmentSkipped declares three
    // segments instead, so that its segment 3 passes the range check and fails on order.
    const std::string two = "3 2 0 0 1.486 0.0001 0 0";
    return {
        {"SegmentZero", sfr_file(two, {"1 1 1 0 1 10.0"}),
         {"      1      1      1       0        1    1.0000E+01", " File model.sfr, line 2: SEGMENT MUST BE GREATER THAN 0 AND LESS THAN NSS"}},
        {"SegmentAboveNss", sfr_file(two, {"1 1 1 1 1 10.0", "1 1 2 3 1 10.0"}),
         {" File model.sfr, line 3: SEGMENT MUST BE GREATER THAN 0 AND LESS THAN NSS"}},
        {"SegmentTwoFirst", sfr_file(two, {"1 1 1 2 1 10.0"}), {" File model.sfr, line 2: SEGMENTS MUST BE IN ORDER FROM 1 THROUGH NSS"}},
        {"SegmentSkipped", sfr_file("3 3 0 0 1.486 0.0001 0 0", {"1 1 1 1 1 10.0", "1 1 2 3 1 10.0"}),
         {"      1      1      2       3        1    1.0000E+01", " File model.sfr, line 3: SEGMENTS MUST BE IN ORDER FROM 1 THROUGH NSS"}},
        {"ReachSkipped", sfr_file(two, {"1 1 1 1 1 10.0", "1 1 2 1 3 10.0"}),
         {" File model.sfr, line 3: EACH SEGMENT MUST START WITH REACH 1, AND REACHES MUST BE NUMBERED CONSECUTIVELY"}},
        {"SecondSegmentStartsAtTwo", sfr_file(two, {"1 1 1 1 1 10.0", "1 1 2 2 2 10.0"}),
         {" File model.sfr, line 3: EACH SEGMENT MUST START WITH REACH 1, AND REACHES MUST BE NUMBERED CONSECUTIVELY"}},
        // The cell is checked before any cell array is read.
        {"LayerOutsideGrid", sfr_file(two, {"1 1 1 1 1 10.0", "3 1 2 1 2 10.0"}),
         {" File model.sfr, line 3: SFR2 REACH       2: LAYER(       3) IS OUTSIDE 1 TO NLAY(       2)"}},
        {"RowOutsideGrid", sfr_file(two, {"1 0 1 1 1 10.0"}),
         {" File model.sfr, line 2: SFR2 REACH       1: ROW(       0) IS OUTSIDE 1 TO NROW(       2)"}},
        {"ColumnOutsideGrid", sfr_file(two, {"1 1 6 1 1 10.0"}),
         {" File model.sfr, line 2: SFR2 REACH       1: COLUMN(       6) IS OUTSIDE 1 TO NCOL(       5)"}},
        {"SlopeZero", sfr_file("-3 2 0 0 1.486 0.0001 0 0 1", {"1 1 1 1 1 10.0 98.0 0.001 1.0 0.5",
                                                              "1 1 2 1 2 10.0 97.0 0.0 1.0 0.5"}),
         {" File model.sfr, line 3: ***ERROR***  SLOPE IS SPECIFIED LESS THAN OR EQUAL TO ZERO FOR SEGMENT       1 "
          "REACH       2 PROGRAM IS STOPPING"}},
    };
}

class ReachRecordStop : public Sfr2Test, public testing::WithParamInterface<ReachStop> {};

TEST_P(ReachRecordStop, WritesItsMessageLastAndStops) {
    const ReachStop& c = GetParam();
    // The read is wrapped in a lambda so that expect_stop can run it and catch the stop; the
    // listing is looked at only afterwards, when it holds what was written up to that point.
    expect_stop([&] { define_and_read(c.file); });
    const auto l = lines();
    // This has to be an ASSERT: with a listing shorter than the expected tail, the iterator on the
    // next line would point before its beginning. The cast there turns the unsigned size into the
    // signed type of iterator arithmetic.
    ASSERT_GE(l.size(), c.last_lines.size());
    const std::vector<std::string> tail(l.end() - static_cast<long>(c.last_lines.size()), l.end());
    EXPECT_EQ(tail, c.last_lines) << listing_text();
}

INSTANTIATE_TEST_SUITE_P(Sfr2, ReachRecordStop, testing::ValuesIn(reach_stops()),
                         [](const auto& info) { return std::string(info.param.name); });

// Five reaches on two segments check both the copying of the records and the sums over a segment:
// 100 + 150 + 25.5 = 275.5 for segment 1 and 40 + 60 = 100 for segment 2.
TEST_F(Sfr2Test, ReachesFillTheTablesAndSegmentLengths) {
    define_and_read(sfr_file("5 2 0 0 1.486 0.0001 0 0",
                             {"1 1 1 1 1 100.0", "1 1 2 1 2 150.0", "2 2 3 1 3 25.5", "1 2 4 2 1 40.0",
                              "1 2 5 2 2 60.0"},
                             {plain_segment(1, 2), plain_segment(2)}));
    // Each row holds layer, row, column, segment and reach number, in the order of the input
    // record. The table takes the item first and the reach second, hence the swapped subscripts in
    // the comparison.
    const int expected[5][5] = {{1, 1, 1, 1, 1}, {1, 1, 2, 1, 2}, {2, 2, 3, 1, 3}, {1, 2, 4, 2, 1}, {1, 2, 5, 2, 2}};
    for (int l = 1; l <= 5; ++l) {
        for (int k = 1; k <= 5; ++k) EXPECT_EQ(reach_index(k, l), expected[l - 1][k - 1]) << l << " " << k;
    }
    EXPECT_FLOAT_EQ(reach(1, 3), 25.5f);
    EXPECT_FLOAT_EQ(segment(1, 1), 275.5f);
    EXPECT_FLOAT_EQ(segment(1, 2), 100.0f);
    // Row 4 of the integer segment table holds the number of reaches counted for the segment,
    // three and two here.
    EXPECT_EQ(segment_index(4, 1), 3);
    EXPECT_EQ(segment_index(4, 2), 2);
    // Without parameters the first period's records were read, unlisted.
    EXPECT_EQ(p_.SEGMENT_RECORD_COUNT, 2);
    // The outflow segment 2 comes from the first record of segment 1, and the 98.0 below from its
    // upstream bed record, so together they show that the whole record set was read.
    EXPECT_EQ(sli().OUTFLOW_SEGMENT(s_.ws)(1), 2);
    EXPECT_FLOAT_EQ(segment(8, 1), 98.0f);
    EXPECT_TRUE(listing_text().find("INPUT DATA FOR EACH STREAM SEGMENT") == std::string::npos);
}

// The period record's count does not limit the record sets read here.
TEST_F(Sfr2Test, FirstPeriodReadsEverySegmentWhateverTheCount) {
    // The text is put together by hand because sfr_file would write a count of 2. The period
    // record says 1, yet two sets follow, and segment 2 comes before segment 1, so the sets must
    // be stored by their own segment number.
    std::string t = "2 2 0 0 1.486 0.0001 0 0\n1 1 1 1 1 10.0\n1 1 2 2 1 10.0\n1 -1 3\n" + plain_segment(2) + "\n" +
                    plain_segment(1) + "\n";
    define_and_read(t);
    EXPECT_EQ(p_.SEGMENT_RECORD_COUNT, 1);
    EXPECT_EQ(p_.SEGMENT_LIST_FLAG, -1);
    EXPECT_EQ(p_.REACH_LIST_FLAG, 3);
    // Each segment was defined once, so both counts are 1 although the period record announced a
    // single set.
    const View<std::int32_t> count = own(p_.SFR2_SEGMENT_DEFINITION_COUNT);
    EXPECT_EQ(count(1), 1);
    EXPECT_EQ(count(2), 1);
}

// Three reaches lie on cells with IBOUND 0, one on a constant head cell and one, reach 4, on a
// cell left as the grid was laid out. The constant head reach gets its own warning and is not part
// of the total of 3.
TEST_F(Sfr2Test, ReachesOnInactiveCellsKeepTheirLayers) {
    ibound(1, 1, 2) = 0;
    ibound(1, 1, 3) = 0;
    ibound(2, 1, 4) = 0;
    ibound(1, 2, 1) = -1;
    define_and_read(sfr_file("5 1 0 0 1.486 0.0001 0 0",
                             {"1 1 2 1 1 10.0", "1 1 3 1 2 10.0", "2 1 4 1 3 10.0", "1 1 5 1 4 10.0",
                              "1 2 1 1 5 10.0"},
                             {plain_segment(1)}));
    EXPECT_TRUE(listed({{"", " *** WARNING *** FIRST OCCURRENCE WHERE A STREAM REACH IS ASSIGNED TO AN INACTIVE "
                             "CELL IS SEGMENT    1 REACH NO.   1",
                         " IBOUND ARRAY VALUE IS    0 AT LAYER    1; ROW    1; COLUMN    2."},
                        {"", " *** WARNING *** STREAM SEGMENT    1 REACH NO.    5 IS CONNECTED TO A CONSTANT HEAD CELL.",
                         " IBOUND ARRAY VALUE IS   -1 AT LAYER    1; ROW    2; COLUMN    1.",
                         " NO STREAM LEAKAGE WILL BE ALLOWED-- SUGGEST REMOVING STREAM REACH FROM CELL OR CHANGE "
                         "CELL TO VARIABLE HEAD."},
                        {"", " *** WARNING *** A TOTAL OF     3STREAM REACHES WERE ASSIGNED TO CELLS WHERE THE IBOUND "
                             "ARRAY WAS ZERO.",
                         " PROGRAM SEARCHES FOR UPPERMOST ACTIVE CELL IN VERTICAL COLUMN FOR ALL OCCURRENCES.",
                         " IF ALL CELLS IN A VERTICAL COLUMN ARE INACTIVE, STREAM LEAKAGE WILL NOT BE ALLOWED FOR "
                         "ASSOCIATED STREAM REACH."}}))
        << listing_text();
    // The cell is described for the first inactive reach only; later ones just add to the total,
    // so the second inactive cell, in column 3, must not appear.
    EXPECT_EQ(test::find_block(lines(), {" IBOUND ARRAY VALUE IS    0 AT LAYER    1; ROW    1; COLUMN    3."}), -1);
    // Reach 3 keeps layer 2 although its cell is inactive: the warning speaks of a search for an
    // active cell, but the read step leaves the reach table as it was given.
    EXPECT_EQ(reach_index(1, 3), 2);
    EXPECT_EQ(reach_index(1, 1), 1);
}

TEST_F(Sfr2Test, OneReachOnAnInactiveCell) {
    ibound(1, 1, 1) = 0;
    define_and_read(sfr_file("2 1 0 0 1.486 0.0001 0 0", {"1 1 1 1 1 10.0", "1 1 2 1 2 10.0"}, {plain_segment(1)}));
    EXPECT_TRUE(listed({{"", " *** WARNING *** ONLY 1 STREAM REACH WAS ASSIGNED TO A CELL WHERE THE IBOUND ARRAY "
                             "WAS ZERO.",
                         " PROGRAM SEARCHES FOR UPPERMOST ACTIVE CELL IN VERTICAL COLUMN,IF ALL CELLS ARE INACTIVE, "
                         "STREAM LEAKAGE WILL NOT BE ALLOWED."}}))
        << listing_text();
    // A single inactive cell has its own wording, which replaces the message with the total.
    EXPECT_TRUE(listing_text().find("A TOTAL OF") == std::string::npos);
}

// ISFROPT 2: saturated, initial content and exponent on the reach record;
// the residual content is the saturated one less the cell's specific
// yield (secondary storage over the cell area: 0.2). A cell bottom at or
// above the starting head warns.
TEST_F(Sfr2Test, ReachRecordsOfTheUnsaturatedZone) {
    bottom(1, 1, 2) = 95.0f;   // at the starting head
    // The negative reach count goes with the additional option fields at the end, the first of
    // which is ISFROPT (2) and the second the number of trailing waves (4).
    define_and_read(sfr_file("-2 1 0 0 1.486 0.0001 0 0 2 4 1 1",
                             {"1 1 1 1 1 100.0 98.0 0.001 1.0 0.5 0.35 0.25 3.5",
                              "1 1 2 1 2 100.0 97.0 0.002 1.0 0.5 0.40 0.30 4.0"},
                             {"1 1 0 0 0.0 0.0 0.0 0.0 0.03\n10.0\n10.0"}));
    // The listed row has one value more than the input: the residual content is put between the
    // initial content and the exponent. For reach 1 it is 0.35 - 0.2 = 0.15, for reach 2 0.40 -
    // 0.2 = 0.20. The warning about the cell of reach 2 comes before that reach's own row.
    EXPECT_TRUE(listed({{"     1     1     1     1       1   1.0000E+02  9.8000E+01  1.0000E-03  1.0000E+00  "
                         "5.0000E-01  0.3500E+00  0.2500E+00  0.1500E+00  3.5000E+00"},
                        {"     **WARNING** CELL BENEATH STREAM REACH IS INACTIVE",
                         "     CELL BELOW MUST HAVE THE SAME SPECIFIC YIELD",
                         "     AND THE TOP ELEVATION OF ACTIVE CELL MUST EQUAL BOTTOM OF INACTIVE CELL",
                         "     INACTIVE CELL IS BELOW STREAM REACHAND SEGMENT:    2    1",
                         "     1     1     2     1       2   1.0000E+02  9.7000E+01  2.0000E-03  1.0000E+00  "
                         "5.0000E-01  0.4000E+00  0.3000E+00  0.2000E+00  4.0000E+00"}}))
        << listing_text();
    EXPECT_FLOAT_EQ(reach(4, 1), 97.0f);   // bed bottom: top less thickness
    // The exact comparison requires the content to be read and kept in double precision; passed
    // through a float, 0.40 would become about 0.400000006 and fail. The residual is a computed
    // difference and is compared with a tolerance.
    EXPECT_DOUBLE_EQ(own(p_.SFR2_UZ_SAT_CONTENT)(2), 0.40);
    EXPECT_NEAR(own(p_.SFR2_UZ_RESIDUAL_CONTENT)(1), 0.15, 1e-7);
    EXPECT_DOUBLE_EQ(own(p_.SFR2_UZ_START_CONTENT)(1), 0.25);
    EXPECT_DOUBLE_EQ(own(p_.SFR2_UZ_EPSILON)(2), 4.0);
}

// ISFROPT 4: a segment of ICALC 1 with reaches of 100 and 300; properties
// at the reach midpoints (50 and 250 of 400) from the segment's ends:
// saturated 0.40 - 0.1 x 50 / 400 = 0.3875 and 0.40 - 0.1 x 250 / 400 =
// 0.3375; initial 0.30 - 0.1 d / 400; exponent 3.5 + d / 400; residual the
// saturated content less 0.2.
TEST_F(Sfr2Test, UnsaturatedPropertiesInterpolatedAlongTheSegment) {
    // The reach records end with the length, and the three zone properties stand at the end of
    // each bed record instead. The midpoint of reach 1 is 100 / 2 = 50 and that of reach 2 is 100
    // + 300 / 2 = 250. The unequal lengths matter, since equal ones would not tell weighting by
    // length from weighting by reach number.
    define_and_read(sfr_file("-2 1 0 0 1.486 0.0001 0 0 4 4 1 1", {"1 1 1 1 1 100.0", "1 1 2 1 2 300.0"},
                             {"1 1 0 0 0.0 0.0 0.0 0.0 0.03\n1.0 1.0 98.0 10.0 0.40 0.30 3.5\n"
                              "1.0 1.0 94.0 10.0 0.30 0.20 4.5"}));
    const View<double> sat = own(p_.SFR2_UZ_SAT_CONTENT), initial = own(p_.SFR2_UZ_START_CONTENT);
    const View<double> eps = own(p_.SFR2_UZ_EPSILON), residual = own(p_.SFR2_UZ_RESIDUAL_CONTENT);
    EXPECT_NEAR(sat(1), 0.3875, 1e-6);
    EXPECT_NEAR(sat(2), 0.3375, 1e-6);
    EXPECT_NEAR(initial(1), 0.2875, 1e-6);
    EXPECT_NEAR(initial(2), 0.2375, 1e-6);
    EXPECT_NEAR(eps(1), 3.625, 1e-6);
    EXPECT_NEAR(eps(2), 4.125, 1e-6);
    EXPECT_NEAR(residual(1), 0.1875, 1e-6);
    EXPECT_NEAR(residual(2), 0.1375, 1e-6);
}

TEST_F(Sfr2Test, InitialContentBelowTheResidualIsRaisedToIt) {
    // The residual is 0.35 - 0.2 = 0.15 and the initial content given is 0.10. Unlike an initial
    // content above the saturated one, this does not stop the run: the value is raised to 0.15 and
    // a message is listed.
    define_and_read(sfr_file("-1 1 0 0 1.486 0.0001 0 0 2 4 1 1", {"1 1 1 1 1 100.0 98.0 0.001 1.0 0.5 0.35 0.10 3.5"},
                             {"1 1 0 0 0.0 0.0 0.0 0.0 0.03\n10.0\n10.0"}));
    EXPECT_TRUE(listed({{" INITIAL WATER CONTENT IS LESS THAN RESIDUAL WATER CONTENT FOR STREAM SEGMENT:     1 "
                         "REACH:     1 INITIAL WATER CONTENT RESET TO RESIDUAL OF  0.15000E+00"}}))
        << listing_text();
    EXPECT_NEAR(own(p_.SFR2_UZ_START_CONTENT)(1), 0.15, 1e-7);
}

// Contents that cannot hold are refused at the record that gave them: the
// reach record with ISFROPT 2, the first record of the segment with its
// contents at the ends (ISFROPT 4).
TEST_F(Sfr2Test, WaterContentsThatCannotHoldStop) {
    const struct {
        float specific_yield_area;   // secondary storage of the reach's cell
        const char* options;
        std::vector<std::string> reaches;
        const char* segment;
        const char* message;
    } cases[] = {
        {0.0f, "-1 1 0 0 1.486 0.0001 0 0 2 4 1 1", {"1 1 1 1 1 100.0 98.0 0.001 1.0 0.5 0.35 0.25 3.5"},
         "1 1 0 0 0.0 0.0 0.0 0.0 0.03\n10.0\n10.0",
         " File model.sfr, line 2: RESIDUAL WATER CONTENT IS EQUAL OR GREATER THAN SATURATED WATER CONTENT. CHECK "
         "INPUT DATA FOR SPECIFIC YIELD AND SATURATED WATER CONTENT"},
        {2000.0f, "-1 1 0 0 1.486 0.0001 0 0 2 4 1 1", {"1 1 1 1 1 100.0 98.0 0.001 1.0 0.5 0.35 0.36 3.5"},
         "1 1 0 0 0.0 0.0 0.0 0.0 0.03\n10.0\n10.0",
         " File model.sfr, line 2: INITIAL WATER CONTENT IS GREATER THAN SATURATED WATER CONTENT. CHECK INPUT DATA"},
        {2000.0f, "-2 1 0 0 1.486 0.0001 0 0 4 4 1 1", {"1 1 1 1 1 100.0", "1 1 2 1 2 300.0"},
         "1 1 0 0 0.0 0.0 0.0 0.0 0.03\n1.0 1.0 98.0 10.0 0.40 0.45 3.5\n1.0 1.0 94.0 10.0 0.30 0.20 4.5",
         " File model.sfr, line 5: INITIAL WATER CONTENT IS GREATER THAN SATURATED WATER CONTENT. CHECK INPUT DATA"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        // Every case stops in the middle of a read, so the listing, the shared data and the
        // package are made anew for the next. The storage must be set after this, because
        // replacing s_ would discard it; entries 1 and 2 are the cells of the reaches in columns 1
        // and 2.
        restart_listing();
        s_ = SharedData{};
        lay_out_grid();
        p_ = Sfr2Package{};
        s_.STORAGE_SECONDARY()(1) = c.specific_yield_area;
        s_.STORAGE_SECONDARY()(2) = c.specific_yield_area;
        expect_stop([&] { define_and_read(sfr_file(c.options, c.reaches, {c.segment})); });
        EXPECT_EQ(lines().back(), c.message) << listing_text();
    }
}

// With the unsaturated zone switched off (no trailing waves) the reach
// records still carry its fields: they are listed, not kept, and the
// one-value arrays of the zone are not overrun.
TEST_F(Sfr2Test, UnsaturatedFieldsReadWhileTheZoneIsOff) {
    // ISFROPT 3 adds one more value at the end of each reach record. The second option field, 0,
    // switches the zone off, and its arrays then have length 1, so reaches 2 and 3 would write
    // past their end if the values were stored.
    define_and_read(sfr_file("-3 1 0 0 1.486 0.0001 0 0 3 0 1 1",
                             {"1 1 1 1 1 100.0 98.0 0.001 1.0 0.5 0.35 0.25 3.5 0.1",
                              "1 1 2 1 2 100.0 97.0 0.001 1.0 0.5 0.36 0.26 3.6 0.2",
                              "1 1 3 1 3 100.0 96.0 0.001 1.0 0.5 0.37 0.27 3.7 0.3"},
                             {"1 1 0 0 0.0 0.0 0.0 0.0 0.03\n10.0\n10.0"}));
    EXPECT_EQ(p_.SFR2_UZ_ACTIVE, 0);
    EXPECT_EQ(p_.SFR2_UZ_SAT_CONTENT.length, 1);
    // The last reach is listed in full, with its residual of 0.37 - 0.2 = 0.17, which shows that
    // the fields were read in step to the end of the record.
    EXPECT_TRUE(listed({{"     1     1     3     1       3   1.0000E+02  9.6000E+01  1.0000E-03  1.0000E+00  "
                         "5.0000E-01  0.3700E+00  0.2700E+00  0.1700E+00  3.7000E+00  3.0000E-01"}}))
        << listing_text();
    // Reach 1 would fit into the one-value array, so a 0 here shows that the 0.35 was left out on
    // purpose and not merely kept within bounds.
    EXPECT_DOUBLE_EQ(own(p_.SFR2_UZ_SAT_CONTENT)(1), 0.0);
}

// The start of the unsaturated zone: every wave and cell array 0, every
// wave count 1, columns 17 to 23 of the reaches 0.
TEST_F(Sfr2Test, UnsaturatedZoneStartState) {
    // Definition and read are separate calls here, so that the storage can be filled with other
    // values between them.
    define(sfr_file("-2 1 0 0 1.486 0.0001 0 0 2 2 2 1",
                    {"1 1 1 1 1 100.0 98.0 0.001 1.0 0.5 0.35 0.25 3.5", "1 1 2 1 2 100.0 97.0 0.001 1.0 0.5 0.35 0.25 3.5"},
                    {"1 0 0 0 0.0 0.0 0.0 0.0\n10.0 0.5\n10.0 0.5"}));
    // The sevens make sure that the zeros found later were written by the read step and are not
    // just what fresh storage holds.
    for (auto& v : s_.ws.RZ) v = 7.0;
    for (auto& v : s_.ws.IR) v = 7;
    SFR2_READ_STATIC(s_, p_, 1);
    for (DoubleSlice* a : {&p_.SFR2_UZ_WORK_DEPTH, &p_.SFR2_UZ_WAVE_FLUX, &p_.SFR2_UZ_CELL_STORAGE,
                           &p_.SFR2_UZ_CELL_INFILTRATION, &p_.SFR2_UZ_PREV_LEAKAGE}) {
        for (double v : own(*a)) EXPECT_EQ(v, 0.0);
    }
    for (IntSlice* a : {&p_.SFR2_UZ_WORK_LEAD, &p_.SFR2_UZ_WAVE_TRAIL_COUNT}) {
        for (std::int32_t v : own(*a)) EXPECT_EQ(v, 0);
    }
    EXPECT_EQ(own(p_.SFR2_UZ_WAVE_COUNT).size(), 4u);
    for (std::int32_t v : own(p_.SFR2_UZ_WAVE_COUNT)) EXPECT_EQ(v, 1);
    for (int c = 17; c <= 23; ++c) EXPECT_EQ(reach(c, 2), 0.0f);
    // The trailing-count scratch: only its first UZ_WAVE_SLOTS (4) values.
    const View<std::int32_t> save = own(p_.SFR2_UZ_TRAIL_SAVE);
    // Entry 5 still has its 7, so the clearing ends at the fourth value and does not cover the
    // whole array.
    EXPECT_EQ(save(4), 0);
    EXPECT_EQ(save(5), 7);
}

// Parameters: each takes its segment rows from NSS + 1 on (entries times
// instances), each instance's rows read and listed after its name; the
// first period is then left to the period input. Instance names go after
// those of parameters defined before.
TEST_F(Sfr2Test, ParameterDefinitionsAndTheirRows) {
    // The parameter defined beforehand has three instances in name slots 1 to 3, so the next free
    // slot is 4. Names are padded with blanks to ten characters, and the comparisons below depend
    // on that.
    ParameterStore& store = PARAM_TABLE();
    store.parameter(1).name = "OTHER     ";
    store.parameter(1).type = "RIV ";
    store.parameter(1).loc(PARAM_INSTANCE_COUNT) = 3;
    store.parameter(1).loc(PARAM_FIRST_INSTANCE_SLOT) = 1;
    store.parameter_count = 1;
    for (int k = 1; k <= 3; ++k) store.instance_name(k) = "KEEP      ";
    // The option record declares 3 reaches, 3 segments, 2 parameters and 4 parameter rows. Rows 1
    // to 3 belong to the segments themselves; BED1 with 2 entries takes rows 4 and 5, BED2 with 1
    // entry times 2 instances takes rows 6 and 7, which uses up the 4 rows exactly.
    std::string t = "3 3 2 4 1.486 0.0001 0 0\n1 1 1 1 1 100.0\n1 1 2 2 1 50.0\n1 1 3 3 1 70.0\n";
    t += "BED1 SFR 2.0 2\n3 0 0 0 1.0 0.0 0.0 0.0\n0.5 1.0 98.0 10.0 0.5\n0.6 1.0 95.0 10.0 0.5\n"
         "1 0 0 0 2.0 0.0 0.0 0.0\n0.7 1.0 98.0 10.0 0.5\n0.8 1.0 95.0 10.0 0.5\n";
    t += "BED2 SFR 1.5 1 INSTANCES 2\nWET\n2 0 0 0 3.0 0.0 0.0 0.0\n0.1 1.0 98.0 10.0 0.5\n0.2 1.0 95.0 10.0 0.5\n"
         "DRY\n2 0 0 0 4.0 0.0 0.0 0.0\n0.3 1.0 98.0 10.0 0.5\n0.4 1.0 95.0 10.0 0.5\n";
    define_and_read(t);
    // Targets are the segment numbers in the order the rows were read. The lengths are not in the
    // parameter input: each row takes that of its target segment, 70 for segment 3 and 100 for
    // segment 1. The inflows all differ, so a row stored in the wrong place shows up.
    const int targets[4] = {3, 1, 2, 2};
    const float lengths[4] = {70.0f, 100.0f, 50.0f, 50.0f};
    const float inflows[4] = {1.0f, 2.0f, 3.0f, 4.0f};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(segment_index(3, 4 + k), targets[k]) << k;
        EXPECT_FLOAT_EQ(segment(1, 4 + k), lengths[k]) << k;
        EXPECT_FLOAT_EQ(segment(2, 4 + k), inflows[k]) << k;
    }
    EXPECT_FLOAT_EQ(segment(2, 3), 0.0f);   // no period record was read
    // BED2 is number 3, after OTHER and BED1. Its first and last rows, 6 and 7, span both
    // instances, and its names start at slot 4 because BED1 has no instances and takes no slot.
    const Parameter& bed2 = store.parameter(3);
    EXPECT_EQ(bed2.loc(PARAM_FIRST), 6);
    EXPECT_EQ(bed2.loc(PARAM_LAST), 7);
    EXPECT_EQ(bed2.loc(PARAM_FIRST_INSTANCE_SLOT), 4);
    EXPECT_EQ(store.instance_name(4), "WET       ");
    EXPECT_EQ(store.instance_name(5), "DRY       ");
    EXPECT_EQ(store.instance_name(3), "KEEP      ");
    EXPECT_TRUE(listed({{"", " PARAMETER NAME:BED1         TYPE:SFR"},
                        {"      3  7.000E+01 1.000E+00 0.000E+00 0.000E+00 0.000E+00    0        0        0        0",
                         "      1  1.000E+02 2.000E+00 0.000E+00 0.000E+00 0.000E+00    0        0        0        0"},
                        {" SEGMENT  BED HYD. COND. FACTOR  BED THICKNESS     ELEV.-TOP OF BED     WIDTH OF STREAM     "
                         "DEPTH OF STREAM    STREAM ROUGHNESS"},
                        {"   INSTANCE:  WET"},
                        {"      2  5.000E+01 3.000E+00 0.000E+00 0.000E+00 0.000E+00    0        0        0        0"},
                        {"   INSTANCE:  DRY"},
                        {"      2  5.000E+01 4.000E+00 0.000E+00 0.000E+00 0.000E+00    0        0        0        0"},
                        {"", "", ""}}))
        << listing_text();
}

TEST_F(Sfr2Test, ParameterRowsBeyondTheSegmentRowsStop) {
    expect_stop([&] {
        define_and_read("1 1 1 1 1.486 0.0001 0 0\n1 1 1 1 1 100.0\nBED1 SFR 2.0 2\n");
    });
    EXPECT_TRUE(listed({{" File model.sfr, line 3: EXCEEDED THE MAXIMUM NUMBER OF LIST ENTRIES:"}})) << listing_text();
}

}  // namespace
}  // namespace pelorin

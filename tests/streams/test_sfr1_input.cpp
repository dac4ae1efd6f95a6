// The older streamflow-routing package's define step (dimension record,
// echo, turn-off, element counts), its static read (reach list, its checks
// and cell warnings, parameter definitions) and its segment record sets.
#include <gtest/gtest.h>

#include "basic/slots.hpp"
#include "streams/sfr1_fixture.hpp"

namespace pelorin {
namespace sfr1_input_test {

using test::Sfr1Test;

// `n` reaches of length 16, one per column from column 1 (then again from
// column 1), numbered by the segments given.
std::string reach_records(const std::vector<int>& segments, const std::vector<int>& reaches) {
    std::string t;
    // `segments` sets how many records are written, so `reaches` must be at least as long. The
    // fields go out as layer, row, column, segment, reach and length; `k % 4 + 1` sends a fifth
    // reach back to column 1, which stays inside the four-column grid.
    for (std::size_t k = 0; k < segments.size(); ++k) {
        t += "1 1 " + std::to_string(k % 4 + 1) + " " + std::to_string(segments[k]) + " " +
             std::to_string(reaches[k]) + " 16.0\n";
    }
    return t;
}

int lines_with(const std::vector<std::string>& lines, const std::string& text) {
    int n = 0;
    // A line counts once however often it contains the text, so the result is a number of lines
    // and not of matches.
    for (const std::string& line : lines) n += line.find(text) != std::string::npos ? 1 : 0;
    return n;
}

// ---------------------------------------------------------------- define step

TEST_F(Sfr1Test, DimensionRecordEchoAndElementCounts) {
    // The record gives reaches, segments, parameters, segments defined by parameters, the Manning
    // constant, DLEAK and two output units. Both units are 0 here, so no line about saved output
    // comes between the constant and the element counts.
    define("10 3 0 0 1.486 0.0001 0 0\n");
    EXPECT_TRUE(listed({{"", " SFR1 -- STREAMFLOW ROUTING PACKAGE, VERSION 1.4, 3/31/2005",
                         "         INPUT READ FROM UNIT  40", "", "", " NUMBER OF STREAM NODES IS     10", "",
                         " NUMBER OF STREAM SEGMENTS IS      3", "", " NUMBER OF STREAM PARAMETERS IS    0", "",
                         " NUMBER OF STREAM SEGMENTS DEFINED USING PARAMETERS IS      0", "",
                         " MAXIMUM DIFFERENCE IN STREAM HEAD BETWEEN ITERATONS IS   1.00E-04", "",
                         " CONSTANT FOR MANNINGS EQUATION IS  1.4860E+00", "", "", "",
                         // 23 x 10 + 183 x 3 + 2 x 3 + 11 + 8; 5 x 10 + 6 x 3 + 3
                         "        804 ELEMENTS IN RX ARRAY ARE USED BY SFR",
                         "         71 ELEMENTS IN IR ARRAY ARE USED BY SFR"}}))
        << listing_text();
    // The matching above finds blocks inside the listing; checking the last line as well shows
    // that nothing is printed after the element counts.
    EXPECT_EQ(lines().back(), "         71 ELEMENTS IN IR ARRAY ARE USED BY SFR");
    EXPECT_EQ(sli().NSS, 3);
    EXPECT_EQ(sli().NSTRM, 10);
    EXPECT_EQ(sli().SFR1_NSS_COPY, 3);
    // The segment dimension is NSS + NPARSEG, here 3 + 0. The 150 table rows below are three
    // groups of 50 points.
    EXPECT_EQ(p_.SFR1_SEGMENT_DIM, 3);
    EXPECT_EQ(p_.SFR1_TABLE_SIZE, 150);
    EXPECT_EQ(sli().REACH_TABLE_WIDTH, 18);
    EXPECT_EQ(sli().SEGMENT_TABLE_WIDTH, 17);
    EXPECT_EQ(sli().SEGMENT_INDEX_WIDTH, 3);
    // With the lake slot off the three links are one placeholder each.
    EXPECT_EQ(sli().SFR2_LAKE_SEGMENT_OUTFLOW.length, 1);
    EXPECT_EQ(p_.SFR1_LAKE_OUTFLOW_SLOPE.length, 1);
}

TEST_F(Sfr1Test, LakeSlotOnGivesTheLinksOneValuePerSegment) {
    // NSS and NPARSEG differ in effect only when NPARSEG is above zero. The 183 and 6 then scale
    // with the dimension of 5, while the 2 x 3 reals and the last 3 integers still follow NSS.
    define("10 3 1 2 1.486 0.0001 0 0\n", true);
    // DIM = 3 + 2: 230 + 183 x 5 + 6 + 11 + 9; 50 + 30 + 3.
    EXPECT_TRUE(listed({{"       1171 ELEMENTS IN RX ARRAY ARE USED BY SFR",
                         "         83 ELEMENTS IN IR ARRAY ARE USED BY SFR"}}))
        << listing_text();
    EXPECT_EQ(p_.SFR1_SEGMENT_DIM, 5);
    // The lake links are sized by NSS (3) and not by the segment dimension (5), so columns
    // reserved for parameters get no link.
    EXPECT_EQ(sli().SFR2_LAKE_OUTFLOW.length, 3);
    EXPECT_EQ(p_.SFR1_LAKE_OUTFLOW_SLOPE.length, 3);
    EXPECT_EQ(sli().LAKE_STAGE.length, 0);   // the lake package's own
}

TEST_F(Sfr1Test, NonPositiveDleakIsEchoedAsReadThenReplaced) {
    // The record has only six values. It covers two things at once: a DLEAK that has to be
    // replaced, and trailing output units that are absent.
    define("2 1 0 0 1.486 -1\n");
    EXPECT_TRUE(listed({{" MAXIMUM DIFFERENCE IN STREAM HEAD BETWEEN ITERATONS IS  -1.00E+00"},
                        {"", "", " *** WARNING ***   DLEAK IS LESS THAN OR EQUAL TO ZERO --- DLEAK ASSIGNED A VALUE OF "
                                 "0.0001",
                         "", "", ""}}))
        << listing_text();
    // The echo shows -1.00E+00 while the package ends up holding the replacement, so the echo has
    // to be written before the value is changed.
    EXPECT_EQ(p_.DLEAK, 0.0001f);
    // A record that stops after DLEAK: no output units, no file, no line.
    EXPECT_EQ(p_.SFR1_CBC_UNIT, 0);
    EXPECT_EQ(p_.SFR1_SEGMENT_FLOW_UNIT, 0);
    EXPECT_EQ(listing_text().find("SAVED ON UNIT"), std::string::npos);
}

TEST_F(Sfr1Test, TooLittleToDoTurnsThePackageOff) {
    // `block` is the listing expected when the package goes off. `nparseg` is compared only in the
    // case that stays on; the turn-off cases leave the loop body without looking at it.
    struct Case {
        const char* record;
        bool off;
        std::vector<std::string> block;
        int nparseg;
    };
    const std::vector<std::string> tail = {"", " SFR PACKAGE BEING TURNED OFF", "", "", ""};
    // The turn-off messages differ in one line only, so each expected block is two blank lines,
    // that line, and the shared tail.
    auto with = [&](const std::string& first) {
        std::vector<std::string> b = {"", "", first};
        b.insert(b.end(), tail.begin(), tail.end());
        return b;
    };
    // The first two cases put a zero in the reach count and in the segment count in turn. The
    // third has both counts positive but announces two parameters with no list entries to hold
    // them.
    const Case cases[] = {
        {"0 5 0 0 1.486 0.0001 0 0", true, with(" NO STREAM REACHES (NSTRM) AND/OR SEGMENTS (NSS)--"), 0},
        {"4 0 0 0 1.486 0.0001 0 0", true, with(" NO STREAM REACHES (NSTRM) AND/OR SEGMENTS (NSS)--"), 0},
        {"4 2 2 0 1.486 0.0001 0 0", true,
         with(" NO STREAM SEGMENTS DEFINED BY PARAMETERS--NSFRPAR GT ZERO AND NPARSEG LE ZERO"), 0},
        // Without parameters the list entries count for nothing.
        {"4 2 0 3 1.486 0.0001 0 0", false, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.record);
        restart_listing();
        // Each case starts from an empty workspace. Without this the free positions would carry
        // over from the case before, and the checks that a turned-off package reserves nothing
        // (both still 1) would not hold.
        s_.ws.RX_NEXT_FREE = s_.ws.IR_NEXT_FREE = 1;
        p_ = Sfr1Package{};
        define(std::string(c.record) + "\n");
        // In the case that stays on, NPARSEG is read as 3 but ends as 0, so the dimension is 2.
        // Had the 3 been kept, the dimension would be 5 and the real count 92 + 915 + 4 + 19 =
        // 1030 instead of 481.
        if (!c.off) {
            // 23 x 4 + 183 x 2 + 4 + 19 = 481
            EXPECT_TRUE(listed({{"        481 ELEMENTS IN RX ARRAY ARE USED BY SFR"}})) << listing_text();
            EXPECT_EQ(s_.iunit(slots::SFR), test::SFR1_UNIT);
            EXPECT_EQ(p_.NPARSEG, c.nparseg);
            continue;
        }
        EXPECT_TRUE(listed({c.block})) << listing_text();
        EXPECT_EQ(lines().back(), "");
        // Turning off means more than the message: the unit slot is cleared, both counts return to
        // zero and neither workspace array has been drawn on.
        EXPECT_EQ(s_.iunit(slots::SFR), 0);
        EXPECT_EQ(sli().NSS, 0);
        EXPECT_EQ(sli().NSTRM, 0);
        EXPECT_EQ(s_.ws.RX_NEXT_FREE, 1);
        EXPECT_EQ(s_.ws.IR_NEXT_FREE, 1);
    }
}

// ---------------------------------------------------------------- reach list

const std::string NETWORK_HEADER_LINE = "   LAYER    ROW    COL   SEGMENT   REACH     LENGTH";

// The echo of a reach record of length 16 in layer 1, row 1.
std::string echoed(int column, int segment, int reach) {
    // Layer and row are fixed in the format, so a record outside layer 1 or row 1 needs its echo
    // written out by hand. The line is 53 characters for numbers that fit their fields, well
    // within the buffer.
    char buf[80];
    std::snprintf(buf, sizeof buf, "       1      1%7d%8d%9d     1.600E+01", column, segment, reach);
    return buf;
}

TEST_F(Sfr1Test, ReachListIsEchoedAndStored) {
    // Three segments of one reach each put reach l in column l and segment l, which lets the loop
    // below use l as the expected value for several rows.
    define_and_read("3 3 0 0 1.486 0.0001 0 0\n" + reach_records({1, 2, 3}, {1, 1, 1}));
    EXPECT_TRUE(listed({{"", "", "   STREAM NETWORK DESCRIPTION:", "", NETWORK_HEADER_LINE,
                         "                          NUMBER   NUMBER    IN CELL", "   " + std::string(50, '-'),
                         "       1      1      1       1        1     1.600E+01", echoed(2, 2, 1), echoed(3, 3, 1),
                         "", "", ""}}))
        << listing_text();
    EXPECT_EQ(lines().back(), "");
    for (int l = 1; l <= 3; ++l) {
        EXPECT_EQ(reach_cell(3, l), l);
        EXPECT_EQ(reach_cell(4, l), l);   // a segment number equal to NSS is accepted
        EXPECT_EQ(reach_cell(5, l), 1);
        EXPECT_EQ(reach(1, l), 16.0f);
        // A segment's length is the sum of its reach lengths; with a single reach it equals that
        // reach's 16.
        EXPECT_EQ(segments().value(1, l), 16.0f);
    }
}

TEST_F(Sfr1Test, BadReachListsStopAtTheOffendingRecord) {
    struct Case {
        const char* name;
        std::string reaches;
        std::string last_echo;                 // the offending record, the last line of the table
        std::vector<std::string> message;
    };
    // The reader echoes a record before checking it, so the offending record is the last table
    // line and the message follows directly. In SegmentSkipped the list goes from segment 1 to 3;
    // in ReachRepeated the third record repeats reach 2 where 3 is due.
    const std::vector<Case> cases = {
        {"SegmentSkipped", reach_records({1, 1, 3}, {1, 2, 1}), echoed(3, 3, 1),
         {" File model.sfr, line 4: SEGMENTS MUST BE IN ORDER FROM 1 THROUGH NSS"}},
        {"ReachRepeated", reach_records({1, 1, 1}, {1, 2, 2}), echoed(3, 1, 2),
         {" File model.sfr, line 4: EACH SEGMENT MUST START WITH REACH 1, AND REACHES MUST BE NUMBERED CONSECUTIVELY"}},
        {"FirstReachNotOne", reach_records({1, 1, 1}, {2, 3, 4}), echoed(1, 1, 2),
         {" File model.sfr, line 2: EACH SEGMENT MUST START WITH REACH 1, AND REACHES MUST BE NUMBERED CONSECUTIVELY"}},
        {"SegmentZero", reach_records({0, 1, 1}, {1, 1, 2}), echoed(1, 0, 1),
         {" File model.sfr, line 2: SEGMENT MUST BE GREATER THAN 0 AND LESS THAN NSS"}},
        {"SegmentAboveNss", reach_records({1, 2, 4}, {1, 1, 1}), echoed(3, 4, 1),
         {" File model.sfr, line 4: SEGMENT MUST BE GREATER THAN 0 AND LESS THAN NSS"}},
        {"LayerOutsideTheGrid", "1 1 1 1 1 16.0\n2 1 2 1 2 16.0\n1 1 3 1 3 16.0\n",
         "       2      1      2       1        2     1.600E+01",
         {" File model.sfr, line 3: SFR1 REACH       2: LAYER(       2) IS OUTSIDE 1 TO NLAY(       1)"}},
        {"ColumnOutsideTheGrid", "1 1 1 1 1 16.0\n1 1 5 1 2 16.0\n1 1 3 1 3 16.0\n",
         "       1      1      5       1        2     1.600E+01",
         {" File model.sfr, line 3: SFR1 REACH       2: COLUMN(       5) IS OUTSIDE 1 TO NCOL(       4)"}},
        {"RowOutsideTheGrid", "1 0 1 1 1 16.0\n1 1 2 1 2 16.0\n1 1 3 1 3 16.0\n",
         "       1      0      1       1        1     1.600E+01",
         {" File model.sfr, line 2: SFR1 REACH       1: ROW(       0) IS OUTSIDE 1 TO NROW(       1)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restart_listing();
        // A stop leaves the workspace and the package partly filled, so both are put back before
        // the next file is read.
        s_.ws.RX_NEXT_FREE = s_.ws.IR_NEXT_FREE = 1;
        p_ = Sfr1Package{};
        expect_stop([&] { define_and_read("3 3 0 0 1.486 0.0001 0 0\n" + c.reaches); });
        std::vector<std::string> tail = {c.last_echo};
        tail.insert(tail.end(), c.message.begin(), c.message.end());
        const std::vector<std::string> all = lines();
        // The comparison below steps back from the end of the listing by the size of the tail. A
        // shorter listing would put that iterator before the beginning, so the test has to end
        // here in that case.
        ASSERT_GE(all.size(), tail.size());
        EXPECT_EQ(std::vector<std::string>(all.end() - static_cast<std::ptrdiff_t>(tail.size()), all.end()), tail)
            << listing_text();
    }
}

TEST_F(Sfr1Test, ReachesOnInactiveAndFixedHeadCellsOnlyWarn) {
    // Three reaches on inactive cells: one first-occurrence warning and the total.
    ibound(2) = 0;
    // Cell 1 stays active, so reach 1 draws no warning and the first occurrence is reach 2, with a
    // total of three.
    ibound(3) = 0;
    ibound(4) = 0;
    define_and_read("4 1 0 0 1.486 0.0001 0 0\n" + reach_records({1, 1, 1, 1}, {1, 2, 3, 4}));
    EXPECT_TRUE(listed({{"", " *** WARNING *** FIRST OCCURRENCE WHERE A STREAM REACH IS ASSIGNED TO AN INACTIVE CELL IS "
                             "SEGMENT    1 REACH NO.   2",
                         "  IBOUND ARRAY VALUE IS    0 AT LAYER    1; ROW    1; COLUMN    2.", "",
                         " *** WARNING *** A TOTAL OF     3STREAM REACHES WERE ASSIGNED TO CELLS WHERE THE IBOUND ARRAY "
                         "WAS ZERO.",
                         " PROGRAM SEARCHES FOR UPPERMOST ACTIVE CELL IN VERTICAL COLUMN FOR ALL OCCURRENCES.",
                         " IF ALL CELLS IN A VERTICAL COLUMN ARE INACTIVE, STREAM LEAKAGE WILL NOT BE ALLOWED FOR "
                         "ASSOCIATED STREAM REACH.",
                         "", "", "", ""}}))
        << listing_text();
    // The other two inactive reaches appear in the total only, unlike reaches on fixed-head cells,
    // which are each reported.
    EXPECT_EQ(lines_with(lines(), "FIRST OCCURRENCE"), 1);
    for (int l = 1; l <= 4; ++l) EXPECT_EQ(reach_cell(1, l), 1);   // layers stay as read

    // Two reaches on fixed-head cells: a warning for each; one inactive reach.
    restart_listing();
    // The second read allocates again from the first position, so it does not depend on what the
    // first one used.
    s_.ws.RX_NEXT_FREE = s_.ws.IR_NEXT_FREE = 1;
    ibound(1) = -1;
    ibound(2) = 1;
    ibound(3) = -1;
    // Exactly one inactive cell selects the other wording, "ONLY 1 STREAM REACH", in place of the
    // first-occurrence warning and the total.
    ibound(4) = 0;
    define_and_read("4 1 0 0 1.486 0.0001 0 0\n" + reach_records({1, 1, 1, 1}, {1, 2, 3, 4}));
    EXPECT_TRUE(listed({{"", " *** WARNING *** STREAM SEGMENT    1 REACH NO.    1 IS CONNECTED TO A CONSTANT HEAD CELL.",
                         " IBOUND ARRAY VALUE IS   -1 AT LAYER    1; ROW    1; COLUMN    1.",
                         " NO STREAM LEAKAGE WILL BE ALLOWED-- SUGGEST REMOVING STREAM REACH FROM CELL OR CHANGE CELL "
                         "TO VARIABLE HEAD.",
                         ""},
                        {" *** WARNING *** STREAM SEGMENT    1 REACH NO.    3 IS CONNECTED TO A CONSTANT HEAD CELL."},
                        {"", " *** WARNING *** ONLY 1 STREAM REACH WAS ASSIGNED TO A CELL WHERE THE IBOUND ARRAY WAS ZERO.",
                         " PROGRAM SEARCHES FOR UPPERMOST ACTIVE CELL IN VERTICAL COLUMN,IF ALL CELLS ARE INACTIVE, "
                         "STREAM LEAKAGE WILL NOT BE ALLOWED.",
                         ""}}))
        << listing_text();
    EXPECT_EQ(lines_with(lines(), "CONSTANT HEAD CELL"), 2);
}

TEST_F(Sfr1Test, StaticReadKeepsTheBudgetRowsOfTheReaches) {
    // The define step takes only the first record from the file. The two reach records wait for
    // the static read, which leaves room to fill the reach table in between.
    define("2 1 0 0 1.486 0.0001 0 0\n" + reach_records({1, 1}, {1, 2}));
    for (int l = 1; l <= 2; ++l)
        for (int row = 1; row <= 18; ++row) sli().reach_value(s_.ws, row, l) = 7.0f;
    // The table has to hold the 7s before this call: they show which rows the read overwrites,
    // which it clears and which it leaves alone.
    SFR1_READ_STATIC(s_, p_, 1);
    for (int l = 1; l <= 2; ++l) {
        EXPECT_EQ(reach(1, l), 16.0f);
        // Row 1 has just received the reach length and rows 17 and 18 keep their contents, so the
        // clearing must cover exactly rows 2 to 16.
        for (int row = 2; row <= 16; ++row) EXPECT_EQ(reach(row, l), 0.0f) << row;
        EXPECT_EQ(reach(17, l), 7.0f);
        EXPECT_EQ(reach(18, l), 7.0f);
    }
    // Two reaches of 16 in one segment add up to 32.
    EXPECT_EQ(segments().value(1, 1), 32.0f);
}

// ---------------------------------------------------------------- segment records

// A file of `nss` one-reach segments without parameters, then `more`.
std::string one_reach_segments(int nss, const std::string& more = "", int npar = 0, int nparseg = 0) {
    std::vector<int> seg, reach;
    for (int k = 1; k <= nss; ++k) {
        seg.push_back(k);
        reach.push_back(1);
    }
    return std::to_string(nss) + " " + std::to_string(nss) + " " + std::to_string(npar) + " " +
           std::to_string(nparseg) + " 1.486 0.0001 0 0\n" + reach_records(seg, reach) + more;
}

std::string counting(int from, int to, double scale) {
    std::string t;
    // All the values go on one line. For example, `counting(1, 50, 0.5)` runs from 0.5 to 25.
    for (int k = from; k <= to; ++k) t += std::to_string(k * scale) + " ";
    return t + "\n";
}

TEST_F(Sfr1Test, SegmentRecordsWriteOnlyWhatTheyHold) {
    const std::string records =
        "2 1 3 0 5.0 0.0 0.0 0.0 0.035\n1.0 1.0 98.0 10.0\n1.5 2.0 95.0 8.0\n"
        "4 0 0 2 -1 0.5 0.0 0.0 0.0\n1 2 3 4 5\n6 7 8 9 10\n"
        "1 4 0 0 50 1.0 0 0 0\n1 1 98\n1 1 95\n" +
        counting(1, 50, 1.0) + counting(1, 50, 0.5) + counting(1, 50, 2.0);
    // The static read consumes the four reach records, so the file is positioned at the first
    // segment record when the segment reader is called below.
    define_and_read(one_reach_segments(4, records));
    SegmentArrays a = segments();
    // These three values are planted before the read. Segment 2's new record has no upstream
    // segment, hence no IPRIOR field, and with ICALC 1 it has four values per end, so the reader
    // must leave all three as they are.
    a.iprior(2) = -3;           // from an earlier diversion
    a.value(10, 2) = 4.5f;      // depths of an earlier ICALC 0 record
    a.value(15, 2) = 3.5f;
    // Three records are read, for segments 2, 4 and 1. In period mode each goes to the column of
    // its own segment number, so the order in the file does not matter.
    SFR1_READ_SEGMENT_DATA(s_, p_, 3, 1, SEGMENT_PERIOD_MODE);
    EXPECT_EQ(a.code(1, 2), 1);
    EXPECT_EQ(a.outflow(2), 3);
    EXPECT_EQ(a.upstream(2), 0);
    EXPECT_EQ(a.iprior(2), -3);
    EXPECT_EQ(a.value(2, 2), 5.0f);
    EXPECT_EQ(a.value(16, 2), 0.035f);
    const float upper[] = {1.0f, 1.0f, 98.0f, 10.0f}, lower[] = {1.5f, 2.0f, 95.0f, 8.0f};
    // The upper end starts at row 6 and the lower at row 11, five rows apart. Four values reach
    // rows 9 and 14, which leaves the depths in rows 10 and 15 untouched.
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(a.value(6 + k, 2), upper[k]);
        EXPECT_EQ(a.value(11 + k, 2), lower[k]);
    }
    EXPECT_EQ(a.value(10, 2), 4.5f);
    EXPECT_EQ(a.value(15, 2), 3.5f);
    // The diversion: IPRIOR after the upstream segment, five values per end.
    EXPECT_EQ(a.upstream(4), 2);
    EXPECT_EQ(a.iprior(4), -1);
    EXPECT_EQ(a.value(2, 4), 0.5f);
    for (int k = 1; k <= 5; ++k) {
        EXPECT_EQ(a.value(5 + k, 4), static_cast<float>(k));
        EXPECT_EQ(a.value(10 + k, 4), static_cast<float>(5 + k));
    }
    // Fifty points fill all 150 rows of the table.
    EXPECT_EQ(a.code(2, 1), 50);
    EXPECT_EQ(a.rating(1, 1), 1.0f);
    EXPECT_EQ(a.rating(50, 1), 50.0f);
    EXPECT_EQ(a.rating(51, 1), 0.5f);
    EXPECT_EQ(a.rating(150, 1), 100.0f);
    for (int seg : {1, 2, 4}) EXPECT_EQ(a.definition_count(seg), 1);
    // Segment 3 has no record in this set, so its count stays at zero while each segment that was
    // read counts one.
    EXPECT_EQ(a.definition_count(3), 0);
}

TEST_F(Sfr1Test, BadSegmentRecordsStopBeforeTheyAreStored) {
    struct Case {
        const char* name;
        std::string records;   // read as the third of three record sets when `third`
        int mode;
        bool lake_on;
        std::vector<std::string> tail;
    };
    const std::string two = "1 0 0 0 1 0 0 0\n1 1 98 10 1\n1 1 95 10 1\n2 0 0 0 1 0 0 0\n1 1 98 10 1\n1 1 95 10 1\n";
    // The same bad segment number is tried in both modes because the message names item 6A for a
    // period and 4A for a definition. NegativeIcalcOfADiversion has upstream segment 1, so its
    // record carries the extra IPRIOR field. LakeAboveNlakes uses a negative outflow, -2, which
    // means lake 2 when the lake slot is on.
    const std::vector<Case> cases = {
        {"SegmentAboveNssPeriod", two + "9 0 0 0 1 0 0 0\n", SEGMENT_PERIOD_MODE, false,
         {" File model.sfr, line 16: SEGMENT NUMBER (NSEG) OUT OF RANGE:      9 READING ENTRY      3 OF ITEM 6A"}},
        {"SegmentAboveNssDefinition", two + "9 0 0 0 1 0 0 0\n", SEGMENT_PARAMETER_MODE, false,
         {" File model.sfr, line 16: SEGMENT NUMBER (NSEG) OUT OF RANGE:      9 READING ENTRY      3 OF ITEM 4A"}},
        {"TooManyPoints", two + "3 4 0 0 51 1 0 0 0\n1 1 98\n1 1 95\n" + counting(1, 51, 1.0), SEGMENT_PERIOD_MODE,
         false,
         {" File model.sfr, line 16: FOR SEGMENT      3 NUMBER OF POINTSUSED TO RELATE STREAMFLOW WITH DEPTH AND WIDTH IS    51 WHICH IS MORE THAN MAXIMUM NUMBER OF 50 POINTS PROGRAM STOPPING"}},
        {"OnePoint", two + "3 4 0 0 1 1 0 0 0\n1 1 98\n1 1 95\n1\n1\n1\n", SEGMENT_PERIOD_MODE, false,
         {" File model.sfr, line 16: NUMBER OF POINTS USED TO RELATE STREAMFLOW WITH STREAM DEPTH AND WIDTH FOR SEGMENT      3 IS LESS THAN TWO PROGRAM STOPPING"}},
        {"IcalcAboveFour", two + "3 5 0 0 1 0 0 0\n", SEGMENT_PERIOD_MODE, false,
         {" File model.sfr, line 16: SFR1 -- SEGMENT      3: ICALC (     5) IS OUTSIDE 0 TO 4 READING ENTRY      3 OF ITEM 6A"}},
        {"NegativeIcalcOfADiversion", two + "3 -1 0 1 0 1 0 0 0\n", SEGMENT_PERIOD_MODE, false,
         {" File model.sfr, line 16: SFR1 -- SEGMENT      3: ICALC (    -1) IS OUTSIDE 0 TO 4 READING ENTRY      3 OF ITEM 6A"}},
        {"OutflowAboveNss", two + "3 0 9 0 1 0 0 0\n", SEGMENT_PERIOD_MODE, false,
         {" File model.sfr, line 16: SFR1 -- SEGMENT      3: OUTFLOW SEGMENT (     9) IS ABOVE NSS (     8) READING ENTRY      3 OF ITEM 6A"}},
        {"UpstreamAboveNss", two + "3 0 0 9 0 1 0 0 0\n", SEGMENT_PERIOD_MODE, false,
         {" File model.sfr, line 16: SFR1 -- SEGMENT      3: UPSTREAM SEGMENT (     9) IS ABOVE NSS (     8) READING ENTRY      3 OF ITEM 6A"}},
        {"LakeAboveNlakes", two + "3 0 -2 0 1 0 0 0\n", SEGMENT_PERIOD_MODE, true,
         {" File model.sfr, line 16: SFR1 -- SEGMENT      3: OUTFLOW LAKE (     2) IS ABOVE NLAKES (     1) READING ENTRY      3 OF ITEM 6A"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restart_listing();
        s_.ws.RX_NEXT_FREE = s_.ws.IR_NEXT_FREE = 1;
        // A case with the lake slot on must not leave it on for the next one, because negative
        // segment numbers are checked as lakes only while it is set.
        s_.iunit(slots::LK3) = 0;
        p_ = Sfr1Package{};
        // Eight segments, room for three list entries; the reach records
        // are skipped (the reader needs none of them).
        define(one_reach_segments(8, c.records, 1, 3), c.lake_on);
        sli().NLAKES = 1;
        // The segment reader is called without the static read, so the eight reach lines have to
        // be consumed here; otherwise it would take the first of them for a segment record.
        for (int k = 0; k < 8; ++k) {
            std::string line;
            ASSERT_EQ(fio::read_line(test::SFR1_UNIT, line), fio::Io::Ok);
        }
        // Column 9 is the first one after the eight segments. Parameter mode stores its entries
        // from there on, 9, 10 and 11, while period mode goes by segment number.
        expect_stop([&] { SFR1_READ_SEGMENT_DATA(s_, p_, 3, 9, c.mode); });
        const std::vector<std::string> all = lines();
        ASSERT_GE(all.size(), c.tail.size());
        EXPECT_EQ(std::vector<std::string>(all.end() - static_cast<std::ptrdiff_t>(c.tail.size()), all.end()), c.tail)
            << listing_text();
        SegmentArrays a = segments();
        // This is where the third entry would have been stored: column 3 by segment number, or 9 +
        // 2 = 11 as a definition. Zeros there show that the checks come before any part of the
        // entry is written.
        const int column = c.mode == SEGMENT_PERIOD_MODE ? 3 : 11;
        EXPECT_EQ(a.code(1, column), 0);
        EXPECT_EQ(a.rating(1, column), 0.0f);
        EXPECT_EQ(a.value(2, column), 0.0f);
    }
}

TEST_F(Sfr1Test, LakeNumbersStayInertWhileTheLakePackageIsOff) {
    // Both numbers are far beyond the two segments of the model, yet the read neither stops nor
    // alters them. The negative upstream number also brings no IPRIOR field, so the record goes
    // straight on to its flow value.
    define_and_read(one_reach_segments(2, "1 0 -7 -5 1 0 0 0\n1 1 98 10 1\n1 1 95 10 1\n"));
    SFR1_READ_SEGMENT_DATA(s_, p_, 1, 1, SEGMENT_PERIOD_MODE);
    EXPECT_EQ(segments().outflow(1), -7);
    EXPECT_EQ(segments().upstream(1), -5);
}

// ---------------------------------------------------------------- parameter definitions

TEST_F(Sfr1Test, ParameterEntriesAreListedUnderTheirTargets) {
    // Segment 3 is 16 long; its entry takes that length into its column.
    const std::string definitions = "BED SFR 2.0 2\n3 0 0 0 1.0 0 0 0\n0.5 1 98 10 1\n0.25 1 95 8 0.5\n"
                                    "2 3 0 0 1.0 0 0 0 1.5 0.5 2.0 0.6\n0.5 1 97\n0.25 1 96\n";
    // One parameter with two entries takes columns 4 and 5, right after the three segments. The
    // entries keep file order, segment 3 first, which is why row 3 of the codes has to record the
    // target segment.
    define_and_read(one_reach_segments(3, definitions, 1, 2));
    SegmentArrays a = segments();
    EXPECT_EQ(a.code(3, 4), 3);
    EXPECT_EQ(a.code(3, 5), 2);
    EXPECT_EQ(a.value(1, 4), 16.0f);
    // The column holds 0.5 as read, and the listing shows the same; the parameter value of 2.0 has
    // not been multiplied in at this stage.
    EXPECT_EQ(a.value(6, 4), 0.5f);
    // In an ICALC 3 entry the upper end has only three values, in rows 6 to 8. Row 9, the width in
    // other entries, holds the first coefficient of the depth relation.
    EXPECT_EQ(a.value(9, 5), 1.5f);
    EXPECT_TRUE(listed({{"", "", "                    INPUT DATA FOR EACH STREAM SEGMENT", " " + std::string(93, '-'), ""},
                        {"      3  1.600E+01 1.000E+00 0.000E+00 0.000E+00 0.000E+00    0        0        0        0",
                         "      2  1.600E+01 1.000E+00 0.000E+00 0.000E+00 0.000E+00    3        0        0        0"},
                        {" SEGMENT  BED HYD. COND. FACTOR  BED THICKNESS     ELEV.-TOP OF BED     WIDTH OF STREAM     "
                         "DEPTH OF STREAM    STREAM ROUGHNESS"},
                        {"     3  5.000E-01 2.500E-01 1.000E+00 1.000E+00 9.800E+01 9.500E+01 1.000E+01 8.000E+00 "
                         "1.000E+00 5.000E-01",
                         "     2  5.000E-01 2.500E-01 1.000E+00 1.000E+00 9.700E+01 9.600E+01"},
                        {" STREAMFLOW RELATION WITH DEPTH IS BASED ON EQUATION Q = CDPTH*(DEPTH)**FDPTH"},
                        {"          2 1.500E+00 5.000E-01 2.000E+00 6.000E-01"}}))
        << listing_text();
    // No section or table entry: those headings are left out.
    EXPECT_EQ(listing_text().find("EIGHT POINT"), std::string::npos);
    EXPECT_EQ(listing_text().find("TABULATED"), std::string::npos);
}

TEST_F(Sfr1Test, ParameterNeedingMoreColumnsThanReservedStops) {
    // Two instances of three entries take six columns; NSS 5 + NPARSEG 5 has ten.
    expect_stop([&] { define_and_read(one_reach_segments(5, "BED SFR 2.0 3 INSTANCES 2\n", 1, 5)); });
    EXPECT_TRUE(listed({{" File model.sfr, line 7: EXCEEDED THE MAXIMUM NUMBER OF LIST ENTRIES:"}})) << listing_text();
}

}  // namespace sfr1_input_test
}  // namespace pelorin

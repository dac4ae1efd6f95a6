// Input of the list packages: the define step of each package, the table of
// input cases (counts, reuse, option words, free and fixed forms, transport
// units, inactive cells), the echo of the period lists, the stops on input
// that breaks a limit or lies outside the grid, and the columns of the
// drain rows.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "boundaries/list_fixture.hpp"
#include "support/listing_check.hpp"

namespace pelorin::test {
namespace {

// Drives the list packages through their input steps on a row of 11 cells and checks what they
// store, print and refuse. A case builds the grid, defines the package from text, allocates X and
// then reads a period, in that order; the helpers here bundle these steps, and some cases go on to
// the formulate or budget step. The tests work from tables, and the fixture's simulation state and
// package objects are shared by the rows of a table, so each row starts with fresh().
class ListInputTest : public ListTest {
protected:
    // The row model and the package's define step.
    void define_on_row(Kind k, const std::string& text) {
        // The grid comes first because the package's list is placed in X behind the grid's own
        // arrays.
        row_model(100.0);
        define(k, text);
    }
    // ... and X, then the first period's input.
    void read_on_row(Kind k, const std::string& text) {
        define_on_row(k, text);
        // The define step only reserves the list's place in X; the array must exist before the
        // period's rows are stored in it.
        allocate();
        read_period(k);
    }
};

// ---------------------------------------------------------------- define

TEST_F(ListInputTest, DefineListingAndReservationOfEachPackage) {
    // 121 elements of X hold the row model's basic arrays before the list.
    struct Case {
        Kind kind;
        std::string first_record;
        int row_length;
        // The whole trimmed listing, compared line by line, so an extra line or a changed order
        // fails as well.
        std::vector<std::string> lines;
    };
    // Begins with a blank: the words follow the last ten-column item directly, from column 51
    // after five items and from column 61 after the six of the drains.
    const std::string options = " CBC AUX IFACE";
    // Row length is the input columns plus one for CBC and one for IFACE: 4 + 2 = 6 for wells, 5 +
    // 2 = 7 for general heads and drains, 6 + 2 = 8 for rivers. Five wells then take 5 x 6 = 30
    // elements, and 121 + 30 = 151 are in use. The drain return, though switched on here, adds
    // nothing to the drain row.
    const Case cases[] = {
        {Kind::Wel, fields({"5", "40", "0", "1", "1"}, options), 6,
         {"", " WEL1 -- WELL PACKAGE, VERSION 5, 9/1/93 INPUT READ FROM 12", " MAXIMUM OF    5 WELLS",
          " CELL-BY-CELL FLOWS WILL BE RECORDED ON UNIT 40", " REST OF THE WELL FILE WILL BE READ IN FREE FORMAT",
          " PRINTING FROM THE WELL FILE WILL BE SUPPRESSED", " MEMORY IS ALLOCATED FOR CELL-BY-CELL BUDGET TERMS",
          " AUXILIARY WELL PARAMETER: IFACE", "       30 ELEMENTS IN X ARRAY ARE USED FOR WELLS",
          "        151 ELEMENTS OF X ARRAY USED"}},
        {Kind::Ghb, fields({"5", "40", "0", "1", "1"}, options), 7,
         {"", " GHB1 -- GHB PACKAGE, VERSION 1, 9/1/87 INPUT READ FROM UNIT 17",
          " MAXIMUM OF    5 HEAD-DEPENDENT BOUNDARY NODES", " CELL-BY-CELL FLOW WILL BE RECORDED ON UNIT 40",
          " REST OF THE GHB FILE WILL BE READ IN FREE FORMAT", " PRINTING FROM THE GHB FILE WILL BE SUPPRESSED",
          " MEMORY IS ALLOCATED FOR CELL-BY-CELL BUDGET TERMS", " AUXILIARY BOUNDARY PARAMETER: IFACE",
          "       35 ELEMENTS IN X ARRAY ARE USED FOR HEAD-DEPENDENT BOUNDARIES", "        156 ELEMENTS OF X ARRAY USED"}},
        {Kind::Riv, fields({"5", "40", "0", "1", "1"}, options), 8,
         {"", " RIV1 -- RIVER PACKAGE, VERSION 1, 9/1/87 INPUT READ FROM UNIT 14", " MAXIMUM OF    5 RIVER NODES",
          " CELL-BY-CELL FLOWS WILL BE RECORDED ON UNIT 40", " REST OF THE RIV FILE WILL BE READ IN FREE FORMAT",
          " PRINTING FROM THE RIV FILE WILL BE SUPPRESSED", " MEMORY IS ALLOCATED FOR CELL-BY-CELL BUDGET TERMS",
          " AUXILIARY RIVER PARAMETER: IFACE", "       40 ELEMENTS IN X ARRAY ARE USED FOR RIVERS",
          "      161 ELEMENTS OF X ARRAY USED"}},
        // Drains: six items, the options from column 61, printed before the
        // free-format and no-print lines.
        {Kind::Drn, fields({"5", "40", "0", "1", "1", "1"}, options), 7,
         {"", " DRN1 -- DRAIN PACKAGE, VERSION 1, 9/1/87 INPUT READ FROM UNIT 13", " MAXIMUM OF    5 DRAINS",
          " CELL-BY-CELL FLOWS WILL BE RECORDED ON UNIT 40", " MEMORY IS ALLOCATED FOR CELL-BY-CELL BUDGET TERMS",
          " AUXILIARY DRAIN PARAMETER: IFACE", " REST OF THE DRN FILE WILL BE READ IN FREE FORMAT",
          " PRINTING FROM THE DRN FILE WILL BE SUPPRESSED", "       35 ELEMENTS IN X ARRAY ARE USED FOR DRAINS",
          "        156 ELEMENTS OF X ARRAY USED"}},
    };
    for (const Case& c : cases) {
        // The second line names the package; the first one is blank.
        SCOPED_TRACE(c.lines[1]);
        fresh();
        define_on_row(c.kind, c.first_record);
        // The part common to the four packages, so that one set of checks serves them all.
        const ListPackage& p = state(c.kind);
        EXPECT_EQ(trimmed_listing(), c.lines);
        EXPECT_EQ(p.maximum, 5);
        EXPECT_EQ(p.cbc_unit, 40);
        EXPECT_EQ(p.row_length, c.row_length);
        // Positions in X count from 1: 121 elements are taken, so the list starts at 122.
        EXPECT_EQ(p.list_at, 122);
        EXPECT_EQ(p.CBC_ALLOCATE_FLAG, 1);
        EXPECT_EQ(p.AUX_COUNT, 1);
        // Names are kept at a width of 16 characters, padded with blanks.
        EXPECT_EQ(p.AUX_NAMES[0], "IFACE           ");
        // One past the last element of the list: 122 + 5 x 6 = 152 for wells, where the listing
        // reports 151 used.
        EXPECT_EQ(s_.ws.X_NEXT_FREE, 122 + 5 * c.row_length);
        EXPECT_TRUE(fio::is_connected(40));
    }
    // The drains are the last row of the table and no fresh() has followed, so their state still
    // stands. The sixth item of the first record set this switch.
    EXPECT_EQ(pk.drn.DRN2_ACTIVE, 1);
}

// ---------------------------------------------------------------- input cases

TEST_F(ListInputTest, TableOfInputCases) {
    struct Case {
        const char* name;
        // Holds both the steps and the checks of a case, as the cases stop at different points of
        // the input and look at different results.
        std::function<void()> run;
    };
    const std::string well = fields({"1", "1", "11", "-50."});
    const Case cases[] = {
        {"negative count in period 1: reuse notice and an empty list",
         [&] {
             // In the first period there is no earlier list to reuse, so the count must come out
             // as 0 and not as -1.
             read_on_row(Kind::Wel, fields({"2", "0"}) + fields({"-1"}));
             EXPECT_EQ(pk.wel.NWELLS(), 0);
             EXPECT_TRUE(listed(" REUSING WELLS FROM LAST STRESS PERIOD"));
             begin_budget(0);
             // An empty list still makes its budget entry, with a rate of 0.
             WEL1_BUDGET(s_, pk.wel);
             EXPECT_EQ(term(1).label, "           WELLS");
             EXPECT_EQ(term(1).rate_out, 0.0f);
         }},
        {"negative count later: the list of the previous period stays",
         [&] {
             // Two period records are in the file: the helper reads the count of 1 with its row,
             // and the call below reads the -1.
             read_on_row(Kind::Ghb, fields({"2", "0"}) + fields({"1"}) + fields({"1", "1", "11", "110.", "50."}) +
                                        fields({"-1"}));
             GHB1_READ_PERIOD(s_, pk.ghb);
             EXPECT_EQ(pk.ghb.NBOUND(), 1);
             // Column 4 is the elevation, behind layer, row and column; it must survive the second
             // read unchanged.
             EXPECT_EQ(pk.ghb.row(s_, 1)(4), 110.0f);
             EXPECT_TRUE(listed(" REUSING HEAD-DEPENDENT BOUNDS FROM LAST STRESS PERIOD"));
         }},
        {"a count equal to the maximum is accepted",
         [&] {
             // The limit itself is allowed; one above it is refused, as in the table of stops
             // below.
             read_on_row(Kind::Wel, fields({"2", "0"}) + fields({"2"}) + well + fields({"1", "1", "10", "-5."}));
             EXPECT_EQ(pk.wel.NWELLS(), 2);
             EXPECT_EQ(pk.wel.row(s_, 2)(3), 10.0f);
             EXPECT_EQ(pk.wel.row(s_, 2)(4), -5.0f);
         }},
        {"six auxiliary names keep five, the sixth silently",
         [&] {
             // The row supplies five auxiliary values, one for each name kept. The row length is
             // the 4 well columns plus 5, which makes 9, and the values 1 to 5 land in columns 5
             // to 9.
             read_on_row(Kind::Wel, fields({"1", "0", "0", "0", "0"}, " AUX A1 AUX A2 AUXILIARY A3 AUX A4 AUX A5 AUX A6") +
                                        fields({"1"}) + fields({"1", "1", "11", "-50."}, " 1. 2. 3. 4. 5."));
             EXPECT_EQ(pk.wel.AUX_COUNT, 5);
             EXPECT_EQ(pk.wel.WELL_ROW_LENGTH(), 9);
             EXPECT_EQ(pk.wel.AUX_NAMES[4], "A5              ");
             int lines = 0;
             // Adds 1 for each line that starts with this text; the count shows that the sixth
             // name is not announced either.
             for (const std::string& line : trimmed_listing()) lines += line.rfind(" AUXILIARY WELL PARAMETER: ", 0) == 0;
             EXPECT_EQ(lines, 5);
             for (int k = 1; k <= 5; ++k) EXPECT_EQ(pk.wel.row(s_, 1)(static_cast<std::size_t>(4 + k)), static_cast<float>(k));
         }},
        {"AUX as the last word keeps a blank name",
         [&] {
             // The word counts as a parameter even with no name behind it. The name is 16 blanks,
             // and the trimmed listing line ends at the colon.
             define_on_row(Kind::Wel, fields({"1", "0", "0", "0", "0"}, " AUX"));
             EXPECT_EQ(pk.wel.AUX_COUNT, 1);
             EXPECT_EQ(pk.wel.AUX_NAMES[0], std::string(16, ' '));
             EXPECT_TRUE(listed(" AUXILIARY WELL PARAMETER:"));
         }},
        {"a word that merely begins with CBC ends the options",
         [&] {
             // Reading of the options stops at the unknown word, so the valid AUX A behind it is
             // not taken.
             define_on_row(Kind::Wel, fields({"1", "0", "0", "0", "0"}, " CBCX AUX A"));
             EXPECT_EQ(pk.wel.CBC_ALLOCATE_FLAG, 0);
             EXPECT_EQ(pk.wel.AUX_COUNT, 0);
         }},
        {"a repeated CBCALLOCATE prints its line again",
         [&] {
             define_on_row(Kind::Riv, fields({"1", "0", "0", "0", "0"}, " CBC CBCALLOCATE"));
             // Six river columns and one flow column: the second word prints again but adds no
             // second column.
             EXPECT_EQ(pk.riv.RIVER_ROW_LENGTH(), 7);
             int lines = 0;
             for (const std::string& line : trimmed_listing())
                 lines += line == " MEMORY IS ALLOCATED FOR CELL-BY-CELL BUDGET TERMS";
             EXPECT_EQ(lines, 2);
         }},
        {"package free flag with FREE off: counts and rows as words",
         [&] {
             // The fourth item sets the package's own free flag. It takes effect after the first
             // record, which is still read by columns; the count and the row then come as words,
             // separated by blanks or commas.
             read_on_row(Kind::Wel, fields({"1", "0", "0", "1"}) + "1\n" + "1,1 11  -50.\n");
             EXPECT_TRUE(listed(" REST OF THE WELL FILE WILL BE READ IN FREE FORMAT"));
             EXPECT_EQ(pk.wel.NWELLS(), 1);
             EXPECT_EQ(pk.wel.row(s_, 1)(3), 11.0f);
             EXPECT_EQ(pk.wel.row(s_, 1)(4), -50.0f);
         }},
        {"FREE on: the first record as words, the options after them",
         [&] {
             // Must be set before the define step, which already reads the first record under this
             // flag.
             s_.FREE_FORMAT_FLAG = 1;
             define_on_row(Kind::Ghb, "3 -1 0 0 0 CBC AUX IFACE\n");
             EXPECT_EQ(pk.ghb.MXBND(), 3);
             // A negative unit asks for flows to be printed, not recorded, which is why the
             // listing line below differs from that of a positive unit.
             EXPECT_EQ(pk.ghb.GHB_CBC_UNIT(), -1);
             EXPECT_EQ(pk.ghb.CBC_ALLOCATE_FLAG, 1);
             EXPECT_EQ(pk.ghb.AUX_COUNT, 1);
             EXPECT_TRUE(listed(" CELL-BY-CELL FLOW WILL BE PRINTED WHEN ICBCFL NOT 0"));
             // The package's own free flag is 0 in this record, and the line belongs to that flag,
             // not to FREE.
             EXPECT_FALSE(listed(" REST OF THE GHB FILE WILL BE READ IN FREE FORMAT"));
         }},
        {"drains: five free words leave the return off",
         [&] {
             s_.FREE_FORMAT_FLAG = 1;
             // The sixth word is the return switch; when it is missing the switch is 0 and this is
             // no error.
             define_on_row(Kind::Drn, "2 0 0 0 0\n");
             EXPECT_EQ(pk.drn.DRN2_ACTIVE, 0);
         }},
        {"drains: the switch in columns 51 to 60 and CBCALLOCATE after column 60",
         [&] {
             // The option word stands directly in column 61, with no blank before it, so neither
             // the switch nor the word may take in a character of the other.
             define_on_row(Kind::Drn, fields({"2", "0", "0", "0", "0", "1"}, "CBCALLOCATE"));
             EXPECT_EQ(pk.drn.DRN2_ACTIVE, 1);
             EXPECT_EQ(pk.drn.CBC_ALLOCATE_FLAG, 1);
         }},
        {"RUN_MODE 0 ignores the mass-flux unit",
         [&] {
             // The third item is the mass-flux unit. Without transport it is dropped: the stored
             // unit is 0, and unit 50 is neither opened nor announced.
             define_on_row(Kind::Wel, fields({"1", "0", "50"}));
             EXPECT_EQ(pk.wel.WELL_MASS_FLUX_UNIT(), 0);
             EXPECT_FALSE(fio::is_connected(50));
             EXPECT_FALSE(listed(" CELL-BY-CELL FLUXES WILL BE RECORDED ON UNIT 50"));
         }},
        {"a transport run opens the mass-flux unit",
         [&] {
             // Set before the define step, since both the use of the mass-flux unit and the row
             // length depend on it there.
             s_.RUN_MODE = 1;
             define_on_row(Kind::Wel, fields({"1", "0", "50"}));
             EXPECT_EQ(pk.wel.WELL_MASS_FLUX_UNIT(), 50);
             EXPECT_TRUE(fio::is_connected(50));
             EXPECT_TRUE(listed(" CELL-BY-CELL FLUXES WILL BE RECORDED ON UNIT 50"));
             EXPECT_EQ(pk.wel.WELL_ROW_LENGTH(), 5);   // rate and one concentration
         }},
        {"transport-only runs open the flow unit for reading, without the line",
         [&] {
             s_.RUN_MODE = 2;
             // A file opened for reading must be there beforehand; an empty one is enough, as only
             // the opening is checked.
             write_text(dir_ / "model.CBW", "");
             define_on_row(Kind::Wel, fields({"1", "40"}));
             EXPECT_TRUE(fio::is_connected(40));
             EXPECT_FALSE(listed(" CELL-BY-CELL FLOWS WILL BE RECORDED ON UNIT 40"));
         }},
        {"CBC and CBCALLOCATE: the flow column holds the last budget flow",
         [&] {
             for (const char* word : {" CBC", " CBCALLOCATE"}) {
                 // This case runs two models, and the fresh() of the outer loop covers only the
                 // first.
                 fresh();
                 s_.DATUM_ADJUSTMENT = 0.0f;
                 // A failed ASSERT leaves only this lambda; the outer loop goes on with the next
                 // case.
                 ASSERT_TRUE(run_row_model(Kind::Ghb, fields({"1", "0", "0", "0", "0"}, word) + fields({"1"}) +
                                                          fields({"1", "1", "11", "110.", "50."}),
                                           100.0));
                 // Conductance times the difference between the boundary's elevation and the
                 // solved head, so the expected flow follows the solution and is not a fixed
                 // number. It is compared in column 6, behind the five input columns.
                 const float q = static_cast<float>(50.0 * (110.0 - head(11)));
                 EXPECT_NEAR(pk.ghb.row(s_, 1)(6), q, 1e-3f) << word;
                 // A second budget call leaves the flow of that call, not a sum.
                 begin_budget(0);
                 GHB1_BUDGET(s_, pk.ghb);
                 EXPECT_NEAR(pk.ghb.row(s_, 1)(6), q, 1e-3f) << word;
             }
         }},
        {"wells at cells with IBOUND <= 0 add nothing and carry 0",
         [&] {
             CellModel m = uniform_model("R", 11, 1, 1, 100.0f, 100.0);
             // Index 0 is column 1 and index 4 is column 5: one well lies in a cell with IBOUND
             // -1, one in a cell with IBOUND 0, and the third at column 11 in an active cell.
             m.ibound[0] = -1;
             m.ibound[4] = 0;
             grid(m);
             define(Kind::Wel, fields({"3", "40", "0", "0", "0"}, " CBC") + fields({"3"}) + fields({"1", "1", "1", "-10."}) +
                                   fields({"1", "1", "5", "-20."}) + well);
             allocate();
             read_period(Kind::Wel);
             WEL1_FORMULATE(s_, pk.wel);
             EXPECT_EQ(s_.RHS()(1), 0.0f);
             EXPECT_EQ(s_.RHS()(5), 0.0f);
             // The well's rate enters the right-hand side with its sign turned: -50 becomes +50.
             EXPECT_EQ(s_.RHS()(11), 50.0f);
             s_.KPER = s_.KSTP = 1;
             s_.DELT = s_.PERTIM = s_.TOTIM = 1.0;
             begin_budget(2);
             WEL1_BUDGET(s_, pk.wel);
             // Column 5 holds the flow, behind the 4 well columns. For the first two wells it must
             // be 0, not their input rates of -10 and -20.
             EXPECT_EQ(pk.wel.row(s_, 1)(5), 0.0f);
             EXPECT_EQ(pk.wel.row(s_, 2)(5), 0.0f);
             EXPECT_EQ(pk.wel.row(s_, 3)(5), -50.0f);
             // Only the active well counts; with the other two the sum would be 80.
             EXPECT_EQ(term(1).rate_out, 50.0f);
             Bytes r1, r2, r3, e1, e2, e3;
             r1.i4(1).i4(1).text("           WELLS").i4(11).i4(1).i4(-1);
             r2.i4(2).r4(1.0f).r4(1.0f).r4(1.0f);
             // The compact list counts and writes all three wells, so the two without flow appear
             // as entries with the value 0.
             r3.i4(3);
             e1.i4(1).r4(0.0f);
             e2.i4(5).r4(0.0f);
             e3.i4(11).r4(-50.0f);
             EXPECT_EQ(file("model.CBW"), r1.append(r2).append(r3).append(e1).append(e2).append(e3).bytes());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Some cases set RUN_MODE or FREE_FORMAT_FLAG and do not set them back; the new state
        // keeps that from reaching the next case.
        fresh();
        EXPECT_NO_THROW(c.run());
    }
}

// ---------------------------------------------------------------- echo

TEST_F(ListInputTest, PeriodListsAreEchoedUnderTheirHeads) {
    struct Case {
        const char* name;
        Kind kind;
        int run_mode;
        std::string file;
        std::vector<std::string> lines;
    };
    // The expected lines start behind the two banner lines of the period read. In the transport
    // case the row's sixth value, 7., appears under COMPONENT CONCS; in the last case the fifth
    // item of the first record suppresses the table, so the reach is read but only the count is
    // printed.
    const Case cases[] = {
        {"well with an auxiliary value", Kind::Wel, 0,
         fields({"1", "0", "0", "0", "0"}, " AUX IFACE") + fields({"1"}) + fields({"1", "1", "11", "-50."}, " 3."),
         {"", "                  1 WELLS", "", " LAYER   ROW   COL   STRESS RATE   WELL NO.  IFACE",
          " " + std::string(60, '-'), "     1      1    11    -50.000          1     3.000"}},
        {"general head in a transport run", Kind::Ghb, 1,
         fields({"1", "0"}) + fields({"1"}) + fields({"1", "1", "11", "110.", "50.", "7."}),
         {"", "", "", "     1 HEAD-DEPENDENT BOUNDARY NODES", "",
          " LAYER   ROW   COL   ELEVATION   CONDUCTANCE   BOUND NO. COMPONENT CONCS", " " + std::string(62, '-'),
          "     1      1    11    110.0         50.00           1        7.0000"}},
        {"drain with return", Kind::Drn, 0,
         fields({"1", "0", "0", "0", "0", "1"}) + fields({"1"}) +
             fields({"1", "1", "11", "90.", "50.", "1", "1", "6", "0.5"}),
         {"", "", "", "     1 DRAINS", "",
          " LAYER   ROW   COL   ELEVATION   CONDUCTANCE   LAYERRT ROWRT COLRT  PCT RETURN   DRAIN NO.",
          " " + std::string(85, '-'),
          "        1      1    11    90.00         50.00            1      1     6   0.5000           1"}},
        {"no print: the count only", Kind::Riv, 0,
         fields({"1", "0", "0", "0", "1"}) + fields({"1"}) + fields({"1", "1", "11", "110.", "50.", "105."}),
         {"", "", "", "     1 RIVER REACHES"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        s_.RUN_MODE = c.run_mode;
        define_on_row(c.kind, c.file);
        allocate();
        // Taken after the define and allocate steps, so that only lines printed by the period read
        // are compared.
        const std::size_t before = trimmed_listing().size();
        EXPECT_NO_THROW(read_period(c.kind));
        std::vector<std::string> lines = trimmed_listing();
        lines.erase(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(before) + 2);   // the banner
        EXPECT_EQ(lines, c.lines);
    }
}

// ---------------------------------------------------------------- stops

TEST_F(ListInputTest, InputThatBreaksALimitStopsNamingThePackageEntryAndValue) {
    struct Case {
        const char* name;
        Kind kind;
        int free_format;
        std::string file;
        // A case fills one of the two texts; the empty one is not checked.
        std::string listing_line;   // on the listing, or
        std::string console;        // on the console
    };
    // The two first records differ only in the return switch. With it on, a drain row goes on with
    // the return layer, row, column and fraction.
    const std::string drn = fields({"2", "0", "0", "0", "0", "0"});
    const std::string drn2 = fields({"2", "0", "0", "0", "0", "1"});
    const Case cases[] = {
        {"wells above the maximum", Kind::Wel, 0, fields({"2", "0"}) + fields({"3"}),
         " File model.wel, line 2: NWELLS(       3) IS GREATER THAN MXWELL(       2)", ""},
        {"boundaries above the maximum", Kind::Ghb, 0, fields({"2", "0"}) + fields({"3"}),
         " File model.ghb, line 2: NBOUND(       3) IS GREATER THAN MXBND(       2)", ""},
        {"reaches above the maximum", Kind::Riv, 0, fields({"2", "0"}) + fields({"3"}),
         " File model.riv, line 2: NRIVER(       3) IS GREATER THAN MXRIVR(       2)", ""},
        {"drains above the maximum", Kind::Drn, 0, drn + fields({"3"}), " File model.drn, line 2: NDRAIN(       3) IS GREATER THAN MXDRN(       2)",
         ""},
        {"negative well maximum", Kind::Wel, 0, fields({"-1", "0"}), " File model.wel, line 1: WEL1: MXWELL(      -1) IS LESS THAN 0", ""},
        {"negative boundary maximum", Kind::Ghb, 0, fields({"-2", "0"}), " File model.ghb, line 1: GHB1: MXBND(      -2) IS LESS THAN 0", ""},
        {"negative reach maximum", Kind::Riv, 1, "-3 0 0 0 0\n", " File model.riv, line 1: RIV1: MXRIVR(      -3) IS LESS THAN 0", ""},
        {"negative drain maximum", Kind::Drn, 0, fields({"-4", "0", "0", "0", "0", "0"}),
         " File model.drn, line 1: DRN1: MXDRN(      -4) IS LESS THAN 0", ""},
        {"a list too long for X", Kind::Wel, 0, fields({"900000000", "0"}),
         " File model.wel, line 1: WEL1: MXWELL( 900000000) MAKES THE LIST TOO LONG FOR THE X ARRAY", ""},
        {"well layer outside the grid", Kind::Wel, 0, fields({"2", "0"}) + fields({"1"}) + fields({"2", "1", "11", "-5."}),
         " File model.wel, line 3: WEL1 WELL       1: LAYER(       2) IS OUTSIDE 1 TO NLAY(       1)", ""},
        {"boundary row outside the grid", Kind::Ghb, 0,
         fields({"2", "0"}) + fields({"2"}) + fields({"1", "1", "11", "1.", "1."}) + fields({"1", "0", "11", "1.", "1."}),
         " File model.ghb, line 4: GHB1 BOUNDARY       2: ROW(       0) IS OUTSIDE 1 TO NROW(       1)", ""},
        {"reach column outside the grid", Kind::Riv, 1, "2 0 0 0 0\n1\n1 1 12 1. 1. 0.\n",
         " File model.riv, line 3: RIV1 REACH       1: COLUMN(      12) IS OUTSIDE 1 TO NCOL(      11)", ""},
        {"drain column outside the grid", Kind::Drn, 0, drn + fields({"1"}) + fields({"1", "1", "-3", "1.", "1."}),
         " File model.drn, line 3: DRN1 DRAIN       1: COLUMN(      -3) IS OUTSIDE 1 TO NCOL(      11)", ""},
        {"return row outside the grid", Kind::Drn, 0,
         drn2 + fields({"1"}) + fields({"1", "1", "11", "1.", "1.", "1", "2", "6", "0.5"}),
         " File model.drn, line 3: DRN2 DRAIN       1: RETURN ROW(       2) IS OUTSIDE 1 TO NROW(       1)", ""},
        {"negative return layer", Kind::Drn, 0,
         drn2 + fields({"1"}) + fields({"1", "1", "11", "1.", "1.", "-1", "1", "6", "0.5"}),
         " File model.drn, line 3: DRN2 DRAIN       1: RETURN LAYER(      -1) IS OUTSIDE 1 TO NLAY(       1)", ""},
        {"end of the file inside the list", Kind::Wel, 0, fields({"2", "0"}) + fields({"2"}) + fields({"1", "1", "11", "-5."}),
         "", " Error: End of the file\n File model.wel ended after line 3, while reading a line\n"},
        {"end of the file at the first record", Kind::Riv, 0, "", "", " Error: End of the file\n File model.riv ended before its first line, while reading a line\n"},
        {"a bad fixed field", Kind::Ghb, 0, fields({"2", "0"}) + fields({"1"}) + fields({"1", "1", "1x", "1.", "1."}),
         "", " Error: In reading the input file\n File model.ghb, line 3:\n          1         1        1x        1.        1.\n"
             " The read needs 5 values, each in its own columns: 2 were read, and value 3, columns 21-30, does not read\n"},
        {"a bad fixed count", Kind::Drn, 0, drn + fields({"one"}), "", " Error: In reading the input file\n File model.drn, line 2:\n        one\n"},
        {"a bad free word", Kind::Wel, 1, "2 0 0 0 0\n1\n1 1 X1 -5.\n",
         " FILE UNIT  12 : ERROR CONVERTING \"X1\" TO AN INTEGER IN LINE:", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        s_.FREE_FORMAT_FLAG = c.free_format;
        // All three steps are inside, because a bad maximum stops in the define step and a bad
        // count or entry only in the period read. The text that comes back is what went to the
        // console.
        const std::string console = expect_stop([&] {
            define_on_row(c.kind, c.file);
            allocate();
            read_period(c.kind);
        });
        if (!c.listing_line.empty()) {
            EXPECT_TRUE(listed(c.listing_line)) << joined(listing());
        }
        if (!c.console.empty()) {
            // Compared whole, not searched, so nothing else may be written to the console.
            EXPECT_EQ(console, c.console);
        }
    }
}

TEST_F(ListInputTest, FailedAllocationOfTheDrainArraysStops) {
    for (const char* name : {"DRAINRT", "CDRNGAN"}) {
        SCOPED_TRACE(name);
        fresh();
        s_.RUN_MODE = 1;
        row_model(100.0);
        // The hook is asked by array name and reports failure for the one under test only. It is
        // set after fresh(), on the package state that the calls below use.
        pk.drn.allocation_fails = [name](std::string_view array) { return array == name; };
        // Both calls are inside, as the two arrays belong to different steps of the drain setup
        // and either call may be the one that stops.
        expect_stop([&] {
            DRN2_ALLOCATE_CONC(s_, pk.drn);
            define(Kind::Drn, fields({"2", "0", "0", "0", "0", "1"}));
        });
        EXPECT_TRUE(listed(std::string(" allocating ") + name + " failed"));
    }
    // Without the failure both are allocated and zeroed once.
    fresh();
    s_.RUN_MODE = 1;
    // Set before the allocation: CDRNGAN gets one value per species, here 3.
    s_.NSPECI = 3;
    row_model(100.0);
    DRN2_ALLOCATE_CONC(s_, pk.drn);
    define(Kind::Drn, fields({"2", "0", "0", "0", "0", "1"}));
    EXPECT_EQ(pk.drn.CDRNGAN, std::vector<double>(3, 0.0));
    // Six values for each of the 2 drains of the first record, allocated for the maximum before a
    // period is read.
    EXPECT_EQ(pk.drn.DRAINRT, std::vector<float>(2 * 6, 0.0f));
}

// ---------------------------------------------------------------- drain columns

TEST_F(ListInputTest, DrainAuxiliaryValuesStayClearOfTheFlowColumn) {
    // Column 6 is the drain's flow column in transport runs and with
    // CBCALLOCATE; the auxiliary values follow it. Heads 100, EL 90, C 50:
    // Q = -500, in column 6 after each budget call.
    struct Case {
        int run_mode, cbc;
        int row_length, aux_column;
    };
    // Five input columns and two auxiliary values make 7. A flow column, needed for transport or
    // for CBC, makes 8 and moves the auxiliary values from column 6 to 7. With both, the row is 9
    // long, but the auxiliary values still start at 7.
    const Case cases[] = {{0, 0, 7, 6}, {0, 1, 8, 7}, {1, 0, 8, 7}, {1, 1, 9, 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE("RUN_MODE " + std::to_string(c.run_mode) + ", CBC " + std::to_string(c.cbc));
        fresh();
        s_.RUN_MODE = c.run_mode;
        read_on_row(Kind::Drn, fields({"1", "0", "0", "0", "0", "0"}, c.cbc ? " CBC AUX A AUX B" : " AUX A AUX B") +
                                   fields({"1"}) + fields({"1", "1", "11", "90.", "50."}, " 3. 4."));
        EXPECT_EQ(pk.drn.DRAIN_ROW_LENGTH(), c.row_length);
        // Refers to the row in X, so the checks in the loop see what each budget call stored.
        const View<float> row = pk.drn.row(s_, 1);
        s_.KPER = s_.KSTP = 1;
        s_.DELT = s_.PERTIM = s_.TOTIM = 1.0;
        // The second call would show a flow that is added up instead of replaced, or one that
        // reaches the auxiliary columns.
        for (int call = 1; call <= 2; ++call) {
            begin_budget(0);
            DRN1_BUDGET(s_, pk.drn);
            EXPECT_EQ(row(static_cast<std::size_t>(c.aux_column)), 3.0f);
            EXPECT_EQ(row(static_cast<std::size_t>(c.aux_column + 1)), 4.0f);
            // In the remaining case, no transport and no CBC, column 6 is the first auxiliary
            // value and must still be 3.
            if (c.run_mode == 1 || c.cbc == 1) {
                EXPECT_EQ(row(6), -500.0f) << "call " << call;
            }
        }
    }
}

}  // namespace
}  // namespace pelorin::test

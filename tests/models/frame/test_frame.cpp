// The smallest model: a name file and a basic-package file (one layer, one
// row, three columns, one steady period), read to the end of its static
// input.
#include <gtest/gtest.h>

#include "support/listing_check.hpp"
#include "support/test_support.hpp"

namespace pelorin {
namespace {

using test::has_blocks_in_order;
using test::joined;

const std::string B11(11, ' ');

TEST(FrameModel, ListingOfNameFileHeaderAndStaticInput) {
    test::TempDir dir;
    test::copy_fixture("tests/models/frame", dir.path());
    auto r = test::run_program(dir.path(), {"3", "t.nam"});
    ASSERT_EQ(r.exit_status, 1) << r.console;  // the stress-period loop is not built yet
    const auto lst = test::trimmed_lines(dir / "t.lst");
    EXPECT_EQ(test::find_block(lst, {"# frame acceptance model"}), -1) << "comment before LIST";
    const std::string units_line = "         I/O UNIT:" + [] {
        std::string s;
        for (int k = 0; k < 20; ++k) s += "   0";
        return s;
    }();
    const std::vector<std::vector<std::string>> expected = {
        {"", " LISTING FILE: t.lst", std::string(25, ' ') + "UNIT   6",
         "", " OPENING t.bas", " FILE TYPE:BAS   UNIT   1",
         "", " OPENING t.hds", " FILE TYPE:DATA(BINARY)   UNIT  50",
         "1" + std::string(26, ' ') + "BRAVEN Version 1.01", "      KESTRAN", "",
         " FRAME ACCEPTANCE MODEL", " ONE LAYER ONE ROW THREE COLUMNS",
         "     1 LAYERS         1 ROWS         3 COLUMNS",
         "        1 STRESS PERIOD(S) IN SIMULATION", " MODEL TIME UNIT IS DAYS", "", " I/O UNITS:",
         " ELEMENT OF IUNIT:   1   2   3   4   5   6   7   8   9  10  11  12  13  14  15  16  17  18  19  20",
         " PACKAGE NAME    : BCF WEL DRN RIV EVT TLK GHB RCH SIP DE4 SOR OC  PG4 STR PG2 HFB BTN LAK IBS CHD",
         units_line, ""},
        {" ELEMENT OF IUNIT:  41  42  43  44  45  46",
         " PACKAGE NAME    : ET2 LUP SUB ZNB CFP TMP",
         "         I/O UNIT:   0   0   0   0   0   0"},
        {"", " BAS5 -- BASIC MODEL PACKAGE, VERSION 5, 1/1/95 INPUT READ FROM UNIT  1",
         " ARRAYS RHS AND BUFF WILL SHARE MEMORY.",
         " INITIAL HEAD WILL BE KEPT THROUGHOUT THE SIMULATION",
         "           61 ELEMENTS IN X ARRAY ARE USED BY BAS", "           61 ELEMENTS OF X ARRAY USED"},
        {"", " BAS5 -- BASIC MODEL PACKAGE, VERSION 5, 1/1/95 INPUT READ FROM UNIT  1", "1",
         " FRAME ACCEPTANCE MODEL", " ONE LAYER ONE ROW THREE COLUMNS", "", "", "",
         B11 + "          BOUNDARY ARRAY FOR LAYER   1", " READING ON UNIT   1 WITH FORMAT: (FREE)"},
        {"", "        1   2   3", " ................", "   1   -1   1  -1"},
        {"", "  NUMBER OF ACTIVE NODES IN BAS", "         3 FOR LAYER    1",
         "  TOTAL NUMBER OF ACTIVE NODES =           3", "",
         " AQUIFER HEAD WILL BE SET TO -999.00     AT ALL NO-FLOW NODES (IBOUND=0).", "",
         " DATUM ADJUSTMENT IS    0.00000", "", "", "",
         B11 + "            INITIAL HEAD FOR LAYER   1", " READING ON UNIT   1 WITH FORMAT: (FREE)"},
        {"      1    10.00       5.000       0.000"},
        {"0OC -- OUTPUT CONTROL PACKAGE INPUT READ FROM UNIT  0", "", " DEFAULT OUTPUT CONTROL",
         " THE FOLLOWING OUTPUT COMES AT THE END OF EACH STRESS PERIOD:", " TOTAL VOLUMETRIC BUDGET",
         "           HEAD", "           DRAWDOWN"},
    };
    EXPECT_TRUE(has_blocks_in_order(lst, expected)) << joined(lst);
    // The data file named in the name file exists (opened, not yet written).
    EXPECT_TRUE(std::filesystem::exists(dir / "t.hds"));
}

TEST(FrameModel, ConsoleShowsTheBannerAndTheAllocationLine) {
    test::TempDir dir;
    test::copy_fixture("tests/models/frame", dir.path());
    auto r = test::run_program(dir.path(), {"3", "t.nam"});
    ASSERT_EQ(r.exit_status, 1) << r.console;  // the stress-period loop is not built yet
    const auto console = test::trimmed_lines_of(r.console);
    const std::string stars = " " + std::string(50, '*');
    EXPECT_TRUE(has_blocks_in_order(
        console, {{"", stars, " *" + std::string(48, ' ') + "*",
                   " *           KESTRAN-PELORIN Version 4.0           *"},
                  {stars, "", "", " Allocating array space, please wait....."}}))
        << r.console;
    for (const auto& line : console) {
        if (line.size() > 1 && line[1] == '*') EXPECT_TRUE(line.size() == 51 || line.size() == 52) << line;
    }
}

}  // namespace
}  // namespace pelorin

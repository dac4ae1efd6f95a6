// The smallest model: one layer, one row, three columns, fixed heads 10 and
// 0 at the ends, a confined layer of transmissivity 1 on unit cells (every
// conductance 1), one steady stress period of one step, the strongly
// implicit solver and output control asking for heads and budget.
//
// By hand: the middle head is 5, and 5 flows in at the first fixed-head
// cell and out at the last, so "   CONSTANT HEAD" is 5.0000 in and out and
// the discrepancy 0.00.
#include <gtest/gtest.h>

#include <regex>

#include "support/listing_check.hpp"
#include "support/test_support.hpp"

namespace pelorin {
namespace {

using test::find_block;
using test::has_blocks_in_order;
using test::joined;

const std::string B11(11, ' ');
struct SmallestModel {
    test::TempDir dir;
    SmallestModel() { test::copy_fixture("tests/models/frame", dir.path()); }
    test::RunResult run(const std::string& mode = "3") { return test::run_program(dir.path(), {mode, "t.nam"}); }
    std::vector<std::string> listing() const { return test::trimmed_lines(dir / "t.lst"); }
    // Replaces the first `from` of an input file by `to`.
    void edit(const std::string& file, const std::string& from, const std::string& to) {
        std::string text = test::read_text(dir / file);
        const auto at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        text.replace(at, from.size(), to);
        test::write_text(dir / file, text);
    }
};

// The element count that a define step reports ("... ELEMENTS IN X ARRAY ARE USED BY <what>").
int elements_used_by(const std::vector<std::string>& lst, const std::string& what) {
    const std::regex line(R"( +([0-9]+) ELEMENTS IN X ARRAY ARE USED BY )" + what);
    std::smatch m;
    for (const auto& l : lst) {
        if (std::regex_match(l, m, line)) return std::stoi(m[1]);
    }
    return -1;
}

TEST(FrameModel, ListingOfNameFileHeaderDefinitionAndStaticInput) {
    SmallestModel m;
    auto r = m.run();
    const auto lst = m.listing();
    ASSERT_EQ(r.exit_status, 0) << r.console << joined(lst);
    EXPECT_EQ(find_block(lst, {"# frame acceptance model"}), -1) << "comment before LIST";
    auto opening = [](const std::string& file, const std::string& type, int unit) {
        char u[8];
        std::snprintf(u, sizeof u, "%4d", unit);
        return std::vector<std::string>{"", " OPENING " + file, " FILE TYPE:" + type + "   UNIT" + u};
    };
    std::vector<std::string> echo = {"", " LISTING FILE: t.lst", std::string(25, ' ') + "UNIT   6"};
    for (const auto& e : {opening("t.bas", "BAS", 1), opening("t.bcf", "BCF", 11), opening("t.sip", "SIP", 19),
                          opening("t.oc", "OC", 22), opening("t.hds", "DATA(BINARY)", 50),
                          opening("t.cbc", "DATA(BINARY)", 51)})
        echo.insert(echo.end(), e.begin(), e.end());
    const std::vector<std::vector<std::string>> expected = {
        echo,
        {"1" + std::string(26, ' ') + "BRAVEN Version 1.01", "      KESTRAN", "", " FRAME ACCEPTANCE MODEL",
         " ONE LAYER ONE ROW THREE COLUMNS", "     1 LAYERS         1 ROWS         3 COLUMNS",
         "        1 STRESS PERIOD(S) IN SIMULATION", " MODEL TIME UNIT IS DAYS", "", " I/O UNITS:",
         " ELEMENT OF IUNIT:   1   2   3   4   5   6   7   8   9  10  11  12  13  14  15  16  17  18  19  20",
         " PACKAGE NAME    : BCF WEL DRN RIV EVT TLK GHB RCH SIP DE4 SOR OC  PG4 STR PG2 HFB BTN LAK IBS CHD",
         "         I/O UNIT:  11   0   0   0   0   0   0   0  19   0   0  22   0   0   0   0   0   0   0   0", ""},
        {" ELEMENT OF IUNIT:  41  42  43  44  45  46", " PACKAGE NAME    : ET2 LUP SUB ZNB CFP TMP",
         "         I/O UNIT:   0   0   0   0   0   0"},
        {"", " BAS5 -- BASIC MODEL PACKAGE, VERSION 5, 1/1/95 INPUT READ FROM UNIT  1",
         " ARRAYS RHS AND BUFF WILL SHARE MEMORY.", " INITIAL HEAD WILL BE KEPT THROUGHOUT THE SIMULATION",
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
        {"0OC -- OUTPUT CONTROL PACKAGE INPUT READ FROM UNIT 22", "",
         " OUTPUT CONTROL IS SPECIFIED ONLY AT TIME STEPS FOR WHICH OUTPUT IS DESIRED",
         " HEAD PRINT FORMAT CODE IS  12    DRAWDOWN PRINT FORMAT CODE IS   0",
         " HEADS WILL BE SAVED ON UNIT  50    DRAWDOWNS WILL BE SAVED ON UNIT   0"},
    };
    EXPECT_TRUE(has_blocks_in_order(lst, expected)) << joined(lst);
    // X: the 61 elements of the basic model, those of the flow package and
    // of the solver as they report them, and 11 more.
    const int bcf = elements_used_by(lst, "BCF");
    const int sip = elements_used_by(lst, "SIP");
    ASSERT_GT(bcf, 0) << joined(lst);
    ASSERT_GT(sip, 0) << joined(lst);
    char allocated[64];
    std::snprintf(allocated, sizeof allocated, "!!!X ARRAY Allocated for %10d Elements", 61 + bcf + sip + 11);
    EXPECT_GE(find_block(lst, {allocated, "!!!RX AND IR ARRAYS Allocated for         22 Elements"}), 0)
        << joined(lst);
    EXPECT_TRUE(std::filesystem::exists(m.dir / "t.hds"));
}

TEST(FrameModel, HeadsAndConstantHeadBudgetByHand) {
    // From the given starting heads, and from a middle head of 0 that the
    // solver has to raise to 5.
    for (const std::string start : {"10.0 5.0 0.0", "10.0 0.0 0.0"}) {
        SmallestModel m;
        m.edit("t.bas", "10.0 5.0 0.0", start);
        auto r = m.run();
        const auto lst = m.listing();
        ASSERT_EQ(r.exit_status, 0) << r.console << joined(lst);
        EXPECT_TRUE(has_blocks_in_order(
            lst, {{"              HEAD IN LAYER    1 AT END OF TIME STEP         1 IN STRESS PERIOD    1"},
                  {"      1    10.00       5.000       0.000"},
                  {"       CONSTANT HEAD =           5.0000         CONSTANT HEAD =           5.0000"},
                  {"       CONSTANT HEAD =           5.0000         CONSTANT HEAD =           5.0000"},
                  {" PERCENT DISCREPANCY =           0.00     PERCENT DISCREPANCY =           0.00"}}))
            << start << joined(lst);
        const std::vector<unsigned char> hds = test::read_bytes(m.dir / "t.hds");
        ASSERT_EQ(hds.size(), 56u);
        const std::vector<unsigned char> heads(hds.end() - 12, hds.end());
        EXPECT_EQ(heads, (std::vector<unsigned char>{0, 0, 0x20, 0x41, 0, 0, 0xA0, 0x40, 0, 0, 0, 0})) << start;
        EXPECT_EQ(test::read_lines(m.dir / "KESSTMP.DAT"),
                  std::vector<std::string>{"    1  Run completed successfully"});
    }
}

// The README's example run is this model.
TEST(FrameModel, TheExampleRunIsThisModel) {
    for (const char* file : {"t.nam", "t.bas", "t.bcf", "t.sip", "t.oc"}) {
        EXPECT_EQ(test::read_text(std::filesystem::path(PELORIN_SOURCE_DIR) / "examples" / file),
                  test::read_text(std::filesystem::path(PELORIN_SOURCE_DIR) / "tests/models/frame" / file))
            << file;
    }
}

// Input errors of the same model: each stops with its message and leaves the
// run stamp at its start line.
TEST(FrameModel, InputErrorsStopWithTheirMessages) {
    struct Case {
        const char* what;
        std::string file, from, to;
        std::vector<std::string> listing;  // consecutive lines
        std::string console;               // a console line, or empty
    };
    const Case cases[] = {
        {"boundary array on unit 99", "t.bas", "INTERNAL 1 (FREE) 3", "EXTERNAL 99 1 (FREE) 3",
         {"  ***WARNING --  FILE NAME: t.2DI", "     UNIT #   99 IS NOT ALLOWED.  STOPPING!"}, ""},
        {"period record missing", "t.bas", "       1.0         1       1.0        SS         0\n", "", {},
         " Error: End of the file"},
        {"misspelt output-control word", "t.oc", "  PRINT HEAD\n", "  PRINT HED\n",
         {" File t.oc, line 4: ERROR READING OUTPUT CONTROL INPUT DATA:", "   PRINT HED"}, ""},
        {"illegal name-file type", "t.nam", "BCF 11 t.bcf", "WELL 12 t.wel",
         {" ILLEGAL FILE TYPE IN NAME FILE: WELL", " File t.nam, line 4:", " WELL 12 t.wel"}, ""},
        {"no time step", "t.bas", "       1.0         1       1.0        SS", "       1.0         0       1.0        SS",
         {"", " File t.bas, line 11: THERE MUST BE AT LEAST ONE TIME STEP"}, ""},
        {"starting heads not numbers", "t.bas", "10.0 5.0 0.0", "10.0 abc 0.0", {},
         " Error: In reading the input file"},
        {"steady flow package with a period flag", "t.bcf", "         0        51", "         1        51",
         {" File t.bas, line 11: *** SET FLAG ISS TO 0 IN BCF PACKAGE IF USING TRANSIENT FLAG (TR) FOR STRESS PERIODS"},
         ""},
    };
    for (const Case& c : cases) {
        SmallestModel m;
        m.edit(c.file, c.from, c.to);
        auto r = m.run();
        EXPECT_EQ(r.exit_status, 1) << c.what << r.console;
        const auto lst = m.listing();
        if (!c.listing.empty()) {
            EXPECT_GE(find_block(lst, c.listing), 0) << c.what << joined(lst);
        }
        if (!c.console.empty()) {
            EXPECT_GE(find_block(test::trimmed_lines_of(r.console), {c.console}), 0) << c.what << r.console;
        }
        EXPECT_EQ(test::read_lines(m.dir / "KESSTMP.DAT"), std::vector<std::string>{"    0  Run begun"}) << c.what;
    }
}

// Two solver packages in one run: the define pass refuses the second before
// either reads its input.
TEST(FrameModel, TwoSolverPackagesStopTheRun) {
    SmallestModel m;
    test::write_text(m.dir / "t.pcg", "");
    m.edit("t.nam", "SIP 19 t.sip", "SIP 19 t.sip\nPG2 23 t.pcg");
    auto r = m.run();
    EXPECT_EQ(r.exit_status, 1) << r.console;
    const auto lst = m.listing();
    EXPECT_GE(find_block(lst, {" SOLVER PACKAGES SIP AND PG2 ARE BOTH ON: ONLY ONE SOLVER PACKAGE MAY BE USED IN A"
                               " RUN.  STOPPING!"}),
              0)
        << joined(lst);
}

}  // namespace
}  // namespace pelorin

// The keyword rule translator: the numeric file it writes (header, comment
// lines, the rule record columns, shift records, IFDIFF pairs), its
// warnings and defaults, the structure names, and its stops.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "rules_fixture.hpp"

namespace pelorin::test {
namespace {

// 1000 cells (10 x 20 x 5) and 200 overland nodes; reach 3 starts at global
// node 1201 (segment 1), reaches 1 and 2 at segments 3 and 5. Segment 2
// carries structure 1, segment 1 structure 2.
RuleModel weir_model() {
    // A segment's global node is 1000 cells + 200 overland nodes + its number, so the first nodes
    // 1203, 1205 and 1201 are segments 3, 5 and 1. structure_of is indexed by segment less one,
    // and 0 marks a segment without a structure; the refusal of segment 3 in the bad line cases
    // depends on that zero.
    RuleModel m;
    m.ncol = 10, m.nrow = 20, m.nlay = 5;
    m.overland_nodes = 200;
    m.segments = 8;
    m.reach_first = {1203, 1205, 1201};
    m.structure_of = {2, 1, 0, 0, 0, 0, 0, 0};
    return m;
}

// Branch 3 starts at node 1201, so its cross-section 2 is node 1202, which is segment 2 and
// carries structure 1. That is the 1 expected in the structure column of the translated records.
const std::string WEIR1 = "WEIR1 STRUCTURE = WEIR1 BRANCH = 3 XSECT = 2\n";

class TranslatorTest : public RulesTest {
protected:
    void SetUp() override {
        RulesTest::SetUp();
        restart(weir_model());
    }
    // Hides the base restart, so a test that starts over with another model still gets the fixed
    // clock. Without it the two header lines with the date and the time would change from run to
    // run.
    void restart(const RuleModel& m) {
        RulesTest::restart(m);
        p.rules.clock = [] { return RuleClock{2026, 12, 15, 9, 5}; };
    }
    // Trailing blanks are cut, so an expected comment line can be given as a bare star whatever
    // the width of the written record.
    std::vector<std::string> numeric_file() {
        std::vector<std::string> out;
        for (const std::string& l : read_lines((dir_ / "model.RUL").string())) out.push_back(rtrim(l));
        return out;
    }
};

// Columns count from 1 and both ends are included: 125 to 132 becomes substr(124, 8). The 200
// blanks of padding keep substr from throwing on a short line and make the columns past its end
// read as blanks.
std::string columns(const std::string& line, int first, int last) {
    const std::string padded = line + std::string(200, ' ');
    return padded.substr(static_cast<std::size_t>(first - 1), static_cast<std::size_t>(last - first + 1));
}

// The text must be exactly last - first + 1 characters wide, blanks included, because it is
// compared with the whole column range: a 1 in columns 1-8 needs seven blanks after it.
struct Field {
    int first, last;
    const char* text;
};

// Checks the record in both directions: the fields hold their text, and the columns between them
// are blank, so a value that has slipped out of its field is noticed even where the fields
// themselves still match. Lines and fields must stay within 200 columns, the size of the table of
// used columns.
void expect_columns(const std::string& line, const std::vector<Field>& fields) {
    std::vector<bool> used(200, false);
    for (const Field& f : fields) {
        EXPECT_EQ(columns(line, f.first, f.last), f.text) << "columns " << f.first << "-" << f.last << "\n" << line;
        for (int c = f.first; c <= f.last; ++c) used[static_cast<std::size_t>(c - 1)] = true;
    }
    for (int c = 1; c <= static_cast<int>(line.size()); ++c)
        if (!used[static_cast<std::size_t>(c - 1)]) EXPECT_EQ(line[static_cast<std::size_t>(c - 1)], ' ') << "column " << c;
}

TEST_F(TranslatorTest, DefinitionsRulesAndShiftsBecomeTheNumericFile) {
    // The input mixes what the translator has to accept: lower case words, parentheses with and
    // without a blank after the comma, a starred comment, and a line that is neither a definition
    // nor a rule. That last line comes out as the comment *OK.
    keyword_file(WEIR1 + "* a comment\nok\n"
                 "WEIR1 OPEN STAGE [3,1] > (12.5) QMAX (40) DELTAH (0.2) PERIOD (0,1000)\n"
                 "weir1 close flow [1] < (3.0) averaged (2.0) cycletime (8,17) qmax (5) deltah (0.1)\n"
                 "WEIR1 SHIFT PERIOD (0, 500) TIME (8, 17) NOOFF (1)\n");
    const std::string console = console_of([&] { read_rules({0.0, 0.0, 0.0}); });
    const auto f = numeric_file();
    // Twelve header lines, eleven separator lines and three records. This has to be an ASSERT
    // because the records are addressed below as f[23] to f[25].
    ASSERT_EQ(f.size(), 26u) << joined(f);
    const std::vector<std::string> head = {
        "* OLD STYLE KESBRANCH INPUTS CONVERTED FROM NEW STYLE FOR BRAVEN",
        "*",
        "*   Created on Dec 15, 2026",
        "*   at  9: 5",
        "*", "**", "**", "*",
        "*    Structure   Branch  Cross-section",
        "*" + std::string(5, ' ') + "WEIR1   " + std::string(3, ' ') + "     3" + std::string(6, ' ') + "  2",
        "* A COMMENT",
        "*OK",
    };
    EXPECT_EQ(std::vector<std::string>(f.begin(), f.begin() + 12), head);
    for (int k = 12; k < 23; ++k) EXPECT_EQ(f[static_cast<std::size_t>(k)], k == 17 ? std::string(40, '*') : "*");
    // Structure 1, open 1, sense 1 for the > sign, then the window 0 to 1000. Layer and row are 0,
    // which marks a channel trigger, and [3,1] has become segment 1. The level, QMAX and DELTAH
    // follow, with no dependence and no averaging.
    expect_columns(f[23], {{1, 8, "1       "},       {9, 9, "1"},           {11, 11, "1"},
                           {16, 27, " 0.00000E+00"}, {29, 40, " 0.10000E+04"}, {45, 49, "    0"},
                           {51, 55, "    0"},        {57, 61, "    1"},       {65, 76, " 0.12500E+02"},
                           {78, 79, " 0"},           {82, 93, " 0.40000E+02"}, {95, 106, " 0.20000E+00"},
                           {108, 109, " 0"},         {111, 122, " 0.00000E+00"}, {125, 132, "WEIR1   "}});
    // The flow trigger makes the structure number negative, close and < give two zeros, and
    // CYCLETIME (8,17) is written as 8 and -17, the minus sign marking a window within the cycle.
    // AVERAGED (2.0) becomes operator 1 with averaging time 2 in the last two numeric fields.
    expect_columns(f[24], {{1, 8, "-1      "},       {9, 9, "0"},           {11, 11, "0"},
                           {16, 27, " 0.80000E+01"}, {29, 40, "-0.17000E+02"}, {45, 49, "    0"},
                           {51, 55, "    0"},        {57, 61, "    1"},       {65, 76, " 0.30000E+01"},
                           {78, 79, " 0"},           {82, 93, " 0.50000E+01"}, {95, 106, " 0.10000E+00"},
                           {108, 109, " 1"},         {111, 122, " 0.20000E+01"}, {125, 132, "WEIR1   "}});
    EXPECT_EQ(f[25].rfind("S     1", 0), 0u) << f[25];
    EXPECT_NE(f[25].find("Shift work for WEIR1"), std::string::npos) << f[25];

    // The reader took the file back: the two rules and the shift.
    RuleTables& r = p.rules;
    ASSERT_EQ(r.rules_read, 2);
    EXPECT_EQ(r.item(1, 1), 1);
    EXPECT_EQ(r.item(6, 1), 1201);   // segment 1 as its global node
    EXPECT_EQ(r.value(4, 1), 40.0f);
    EXPECT_EQ(r.item(1, 2), -1);
    EXPECT_EQ(r.item(8, 2), 1);
    EXPECT_EQ(r.value(2, 2), -17.0f);
    ASSERT_EQ(r.shifts_read, 1);
    // In order: structure, first and last time of the period, start and end of the shift within
    // the cycle, NOOFF. These small whole numbers are exact as floats, so plain equality is
    // enough.
    const float shift[6] = {1, 0, 500, 8, 17, 1};
    for (int n = 1; n <= 6; ++n) EXPECT_EQ(r.shift(n, 1), shift[n - 1]);

    EXPECT_NE(console.find("WEIR1      3   2\n"), std::string::npos) << console;
    EXPECT_NE(console.find("  New Rules translated to Old style onto Unit  27\n"), std::string::npos) << console;
    EXPECT_NE(console.find(" EASY format extended rules read & converted\n"), std::string::npos) << console;
    EXPECT_TRUE(listed("0EZR1 -- EASY FORMAT RULE FILE (ADDENDUM TO CHF)VERSION 1.0 09/03/02 INPUT READ FROM UNIT 28"))
        << joined(lines());
}

TEST_F(TranslatorTest, MissingValuesWarnAndTakeTheirDefaults) {
    const std::string rule = "WEIR1 OPEN STAGE [2] > (1.0)";
    keyword_file(WEIR1 + rule + "\n");
    const std::string console = console_of([&] { read_rules({0.0, 0.0, 0.0}); });
    // The three warnings are searched for as one string, which also fixes their order and the rule
    // line and blank line that follow each of them.
    const std::string warnings = " RULE WARNING no Qmax value, will use 1.0e20\n" + rule + "\n\n" +
                                 " RULE WARNING  no DELTAH value, will use 1E-3\n" + rule + "\n\n" +
                                 " RULE WARNING  no time periods set!\n  *** rule will always be in effect ***\n" +
                                 rule + "\n\n";
    EXPECT_NE(console.find(warnings), std::string::npos) << console;
    RuleTables& r = p.rules;
    ASSERT_EQ(r.rules_read, 1);
    EXPECT_EQ(r.value(1, 1), 0.0f);
    EXPECT_EQ(r.value(2, 1), 1.0e6f);   // 999999 written with 5 decimals: 0.10000E+07
    EXPECT_EQ(r.value(4, 1), 1e20f);
    EXPECT_EQ(r.value(5, 1), 0.001f);
    EXPECT_EQ(r.item(8, 1), 0);
}

// Names A (segment 2, structure 1) and AB (segment 1, structure 2), a
// structure by number, an IFDIFF pair and a relative rule without IFDIFF.
TEST_F(TranslatorTest, StructureNamesNumbersAndPairs) {
    // Five rule lines give six records because the IFDIFF line is written as two. The name A is
    // also the start of AB, so the first rule shows that a name has to match as a whole, while the
    // second line holds both names and is expected to go to A, structure 1.
    keyword_file("STRUCTURE = A BRANCH = 3 XSECT = 2\n"
                 "STRUCTURE = AB BRANCH = 3 XSECT = 1\n"
                 "AB OPEN STAGE [1] > (1)\n"
                 "AB OPEN A STAGE [1] > (1)\n"
                 "OPEN STRNO(3) STAGE [1] > (1)\n"
                 "A OPEN IFDIFF STAGE [3,1] & [0,2] > (0.5) DELTAH (0.2) PERIOD (0,100) QMAX (9)\n"
                 "A OPEN MINUS STAGE [1] > (5)\n");
    console_of([&] { read_rules({0.0, 0.0, 0.0}); });
    RuleTables& r = p.rules;
    ASSERT_EQ(r.rules_read, 6);
    EXPECT_EQ(r.item(1, 1), 2);
    EXPECT_EQ(r.item(1, 2), 1);
    // No segment of the model carries structure 3, so the number in STRNO(3) is taken as given and
    // not looked up through a segment.
    EXPECT_EQ(r.item(1, 3), 3);
    // The pair: always true at the first location, then the difference.
    EXPECT_EQ(r.item(3, 4), 0);
    EXPECT_EQ(r.value(3, 4), 1.0e6f);   // 999999 as written
    EXPECT_EQ(r.item(7, 4), 0);
    EXPECT_EQ(r.item(6, 4), 1201);
    EXPECT_EQ(r.item(3, 5), 1);
    EXPECT_EQ(r.value(3, 5), 0.5f);
    // Dependence -1 makes this record act on the trigger of the record before it less its own
    // trigger. The two records must therefore stay next to each other and in this order.
    EXPECT_EQ(r.item(7, 5), -1);
    EXPECT_EQ(r.item(6, 5), 1202);
    EXPECT_EQ(r.value(4, 5), 9.0f);
    // MINUS alone: relative, below 999999.
    EXPECT_EQ(r.item(7, 6), -1);
    EXPECT_EQ(r.item(3, 6), 0);
    EXPECT_EQ(r.value(3, 6), 1.0e6f);
    const auto f = numeric_file();
    // There is no shift record in this input, so the file ends with the rule records: STRNO, the
    // two of the pair, and the MINUS rule as the last line.
    const std::string strno = f[f.size() - 4], first = f[f.size() - 3], second = f[f.size() - 2];
    EXPECT_EQ(columns(strno, 125, 132), "STRNO3  ");
    EXPECT_EQ(first.substr(124), "A         >always TRUE<");
    EXPECT_EQ(second.substr(124), "A         > Difference Part <");
}

// A structure's name never reads as a keyword, and a keyword is a whole
// word: names holding OFF, FLOW, CELL, SHIFT, MINUS, ANDIF, PERIOD, QMAX or
// TIME give the numeric records that the name GATE gives.
TEST_F(TranslatorTest, NamesHoldingKeywordsTranslateAsAnyOtherName) {
    const std::string rule = " OPEN STAGE [3,1] > (12.5) QMAX (40) DELTAH (0.2) PERIOD (0,1000)";
    const std::string shift = " SHIFT PERIOD (0, 500) TIME (8, 17) NOOFF (1)";
    struct Records {
        std::vector<std::int32_t> items;
        std::vector<float> values, shifts;
    };
    // Each name starts from a fresh model, so no record of the name before can be taken for its
    // own. The counts are checked with EXPECT because ASSERT cannot be used in a lambda that
    // returns a value.
    auto translate = [&](const std::string& name, const std::string& rule_line, const std::string& shift_line) {
        restart(weir_model());
        keyword_file("STRUCTURE = " + name + " BRANCH = 3 XSECT = 2\n" + rule_line + "\n" + shift_line + "\n");
        console_of([&] { read_rules({0.0, 0.0, 0.0}); });
        const RuleTables& r = p.rules;
        EXPECT_EQ(r.rules_read, 1);
        EXPECT_EQ(r.shifts_read, 1);
        // Rule 1 fills the first 8 integers and first 6 reals, and the shift the first 6 values of
        // its table.
        return Records{{r.ISTRMGT.begin(), r.ISTRMGT.begin() + 8},
                       {r.STRMGT.begin(), r.STRMGT.begin() + 6},
                       {r.SHIFT.begin(), r.SHIFT.begin() + 6}};
    };
    const Records gate = translate("GATE", "GATE" + rule, "GATE" + shift);
    // The reference itself is checked against written-out numbers first; otherwise the loop could
    // pass with every name translated equally badly.
    EXPECT_EQ(gate.items, (std::vector<std::int32_t>{1, 1, 1, 0, 0, 1201, 0, 0}));
    EXPECT_EQ(gate.shifts, (std::vector<float>{1, 0, 500, 8, 17, 1}));
    struct Case {
        const char* name;
        bool name_second;   // "OPEN name STAGE ...", the name after a blank
    };
    const Case cases[] = {{"OFFTAKE", false},  {"FLOWGATE", true}, {"CELLGATE", true},
                          {"SHIFTER", false},  {"MINUSGT", false}, {"ANDIFGT", false},
                          {"PERIODIC", false}, {"QMAXGATE", false}, {"TIMEGATE", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string n = c.name;
        // substr(5) drops the leading blank and OPEN but keeps the blank after it, so FLOWGATE
        // gives " OPEN FLOWGATE STAGE [3,1] > ..." with the name standing between two keywords.
        const std::string rule_line = c.name_second ? " OPEN " + n + rule.substr(5) : n + rule;
        const Records got = translate(n, rule_line, n + shift);
        EXPECT_EQ(got.items, gate.items);
        EXPECT_EQ(got.values, gate.values);
        EXPECT_EQ(got.shifts, gate.shifts);
    }
}

// More names than the 500 a fixed table would hold: the last one still names its structure.
TEST_F(TranslatorTest, TheNameTableGrows) {
    std::string text;
    // Names 1 to 500 lie on segment 2, structure 1, and only N501 lies on segment 1, structure 2.
    // A result of 2 can thus come from the last entry alone, and not from N5 or N50, which are
    // beginnings of the same name.
    for (int k = 1; k <= 501; ++k)
        text += "STRUCTURE = N" + std::to_string(k) + " BRANCH = 3 XSECT = " + (k == 501 ? "1" : "2") + "\n";
    keyword_file(text + "N501 OPEN STAGE [1] > (1)\n");
    console_of([&] { read_rules({0.0, 0.0, 0.0}); });
    ASSERT_EQ(p.rules.rules_read, 1);
    EXPECT_EQ(p.rules.item(1, 1), 2);   // segment 1
}

TEST_F(TranslatorTest, AnEmptyKeywordFileLeavesTheNumericFile) {
    // With an empty keyword file this record is read directly. The byte for byte comparison below
    // shows that no translated header was written over it.
    const std::string numeric = "* kept as written\n2 1 1 0 1000 0 0 1 12.5 0 0 0 0 0\n";
    rule_file(numeric);
    keyword_file("");
    read_rules({0.0, 0.0, 0.0});
    EXPECT_TRUE(listed(" *** using cryptic rule formats"));
    EXPECT_EQ(read_text((dir_ / "model.RUL").string()), numeric);
    EXPECT_EQ(p.rules.rules_read, 1);
}

// A keyword line that cannot be translated is refused at its place in the
// keyword file, the line as read below the message; the numeric file is
// left as it was.
TEST_F(TranslatorTest, BadKeywordLinesStopAndLeaveTheNumericFile) {
    struct Case {
        const char* name;
        std::string line;
        std::string message;
        int at_line = 3;          // the two definitions stand on lines 1 and 2
        bool echoes_line = true;
    };
    const Case cases[] = {
        {"no structure", "OPEN STAGE [1] > (1)", " RULE INPUT ERROR: No structure match on input line:"},
        {"a name defined in lower case", "WEIR2 OPEN STAGE [1] > (1)",
         " RULE INPUT ERROR: No structure match on input line:"},
        {"no action", "WEIR1 STAGE [1] > (1)", " RULE INPUT ERROR: no OPEN/CLOSE setting"},
        {"no trigger", "WEIR1 OPEN > (1)", "  ILL defined trigger!"},
        {"no sign", "WEIR1 OPEN STAGE [1] (1)", " RULE INPUT ERROR in specifying > or <"},
        {"no level", "WEIR1 OPEN STAGE [1] > 1", " RULE INPUT ERROR  no trigger value!"},
        {"a level that is no number", "WEIR1 OPEN STAGE [1] > (high)",
         " RULE INPUT ERROR  value (HIGH) for the trigger level is not a number"},
        {"IFDIFF without &", "WEIR1 OPEN IFDIFF STAGE [1] > (1)", " RULE INPUT ERROR  IFDIFF structure incorrect"},
        {"IFDIFF without a second location", "WEIR1 OPEN IFDIFF STAGE [1] & > (1)",
         " RULE INPUT ERROR  IFDIFF structure incorrect"},
        {"cell without brackets", "WEIR1 OPEN CELL > (1)", " RULE INPUT ERROR : GW trigger location"},
        {"overland node without brackets", "WEIR1 OPEN OLF > (1)", " RULE INPUT ERROR : OLF trigger location"},
        {"stage without brackets", "WEIR1 OPEN STAGE > (1)", " RULE INPUT ERROR for CANAL STAGE trigger location"},
        {"flow without brackets", "WEIR1 OPEN FLOW > (1)", " RULE INPUT ERROR for CANAL FLOW trigger location"},
        {"STRNO without parentheses", "OPEN STRNO 3 STAGE [1] > (1)",
         " RULE INPUT ERROR: STRNO without its structure number in parentheses"},
        {"XSECT before BRANCH", "STRUCTURE = W4 XSECT = 2 BRANCH = 3",
         " RULE INPUT ERROR  STRUCTURE, BRANCH and XSECT must be given in this order within columns 1-80"},
        {"BRANCH past column 80", "STRUCTURE = W5" + std::string(70, ' ') + "BRANCH = 3 XSECT = 2",
         " RULE INPUT ERROR  STRUCTURE, BRANCH and XSECT must be given in this order within columns 1-80"},
        {"a segment without structure", "W3 STRUCTURE = W3 BRANCH = 3 XSECT = 3\nW3 OPEN STAGE [1] > (1)",
         "     ****SEGMENT NUMBER        3DOES NOT HAVE STRUCTURE STOPPING ****", 4, false},
        {"more rules than MXRULS", std::string("WEIR1 OPEN STAGE [1] > (1)\n") + "WEIR1 OPEN STAGE [1] > (1)\n" +
                                       "WEIR1 OPEN STAGE [1] > (1)",
         "          NUMBER OF RULES (     3) GREATER THAN MXRULS (     2), INCREASE MXRULS IN CHF PACKAGE. STOPPING",
         5, false},   // the place of the first rule beyond MXRULS
    };
    const std::string numeric = "* untouched\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RuleModel m = weir_model();
        m.mxrules = 2;
        restart(m);
        rule_file(numeric);
        // The second definition is in lower case on purpose: the case that refers to WEIR2 in
        // capitals needs it to exist and still find no match.
        keyword_file(WEIR1 + "structure = weir2 branch = 3 xsect = 2\n" + c.line + "\n");
        expect_stop([&] { read_rules({0.0, 0.0, 0.0}); });
        // The expected messages are kept with their leading blanks, which are dropped here because
        // the file and line now stand in front of them.
        std::vector<std::string> expected = {" File model.EZR, line " + std::to_string(c.at_line) + ": " +
                                             c.message.substr(c.message.find_first_not_of(' '))};
        if (c.echoes_line) {
            // For a case of one line rfind returns npos, and npos + 1 wraps to 0, so the whole
            // line is taken.
            std::string last_line = c.line.substr(c.line.rfind('\n') + 1);
            for (char& ch : last_line) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));   // as read
            expected.push_back(rtrim(last_line));
        }
        EXPECT_EQ(tail(expected.size()), expected) << joined(lines());
        EXPECT_EQ(read_text((dir_ / "model.RUL").string()), numeric);
    }
}

}  // namespace
}  // namespace pelorin::test

// The structure rules: the rules header of the channel static input, the
// numeric rule file, the trigger history, the averaging of a rule's
// history, the opening ramp and the evaluation of all rules of a structure.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "rules_fixture.hpp"

namespace pelorin::test {
namespace {

// The unit number 27 is part of the text, so a test that looks for the banner has to read its
// rules from that unit.
const std::string BANNER =
    "0RUL1 -- STRUCTURE OPERATION RULES (ADDENDUM TO CHF) VERSION 1.0 09/03/02 INPUT READ FROM UNIT 27";

// A free-form channel file whose rules header stands in fixed columns:
// NWORK 1, CYTIME "24" (0.024 by the implied decimals of G10.3), LURULE 27,
// LUEASY 0, IRULPRT 1, IOLDTR 1, ITHT 0.
TEST_F(ChannelTest, RulesHeaderInFixedColumnsOfAFreeFormFile) {
    ChannelGrid g;
    g.ncol = 4;
    g.segments = 4;
    s_.FREE_FORMAT_FLAG = 1;
    // The option line ends after MXRULS 2, and the rules header then follows in columns of ten
    // although the rest of the file is free form. One more array record, constant 0, stands
    // between the header and the reach records.
    const std::string text = "FREE CHANNELS\n4 2 1 3 1 1 0 0 0 0 0 0\n0 0 9.81 0 1.0 0 0 0 0\n"
                             "2 3 4\n1 1 2\n"
                             "1 3 3 -3 0\n"
                             "REACH 2\n" +
                             fixed_fields({"1", "24", "27", "0", "1", "1", "0"}) + constant("0") +
                             "2 0 1.5 2.5 3.0 10.0 0.03 0.2 7.0 0.0 0.0\n"
                             "1 1 1.5 1.5 4.0 11.0 0.04 0.1 13.0 0.0 0.0\n" +
                             constant("7.0") + constant("10.0") + array({"1", "2", "3", "4"}, true);
    define(text, g);
    read_static();
    EXPECT_EQ(p.MXRULS, 2);
    EXPECT_EQ(p.NWORK, 1);
    EXPECT_DOUBLE_EQ(p.CYTIME, 0.024);
    EXPECT_EQ(s_.LURULE, 27);
    EXPECT_EQ(s_.IOLDTR, 1);
    // Two rules of 8 integers and 6 reals each, and one shift of 6 values. The 10000 history rows
    // are a starting size; the trigger history test goes beyond it.
    EXPECT_EQ(p.rules.ISTRMGT.size(), 16u);
    EXPECT_EQ(p.rules.STRMGT.size(), 12u);
    EXPECT_EQ(p.rules.SHIFT.size(), 6u);
    EXPECT_EQ(p.rules.history_rows, 10000);
    EXPECT_TRUE(fio::is_connected(27));
    EXPECT_TRUE(has_blocks_in_order(
        lines(), {{"                  NUMBER OF OPERATION RULES (MXRULS) =          2",
                   "                  NUMBER OF SHIFT-WORK RULES (NWORK) =          1",
                   "                  CYCLE TIME IN MODEL UNITS (CYTIME) =    0.240000E-01",
                   "          UNIT NUMBER FOR RULE INPUT FILE   (LURULE) =    27",
                   "          UNIT NUMBER FOR EASY INPUT FORMAT (LUEASY) =     0",
                   "                  PRINT FLAG FOR RULES     (IRULPRT) =     1",
                   "     PREVIOUS TIME-STEP STATE TRIGGER INDEX (IOLDTR) =     1",
                   "                 INDEX TO HIT START/END TIMES (ITHT) =     0",
                   BANNER, "", "     SUCCESSFULLY ALLOCATED ARRAYS FOR RULES"},
                  {"     CHANNEL PROPERTIES READ REACHWISE"}}))
        << joined(lines());
}

TEST_F(RulesTest, NoRulesTurnTheRuleUnitOff) {
    RuleModel m;
    m.mxrules = 0;
    model(m);
    RUL1_ALLOCATE(s_, p);
    // The unit is set to zero so that later code, which tests LURULE, does not look for a rule
    // file.
    EXPECT_EQ(s_.LURULE, 0);
    EXPECT_TRUE(p.rules.ISTRMGT.empty());
    EXPECT_TRUE(has_blocks_in_order(lines(), {{BANNER, "", "      ***NO RULES, TURNING OFF UNIT NUMBER"}}))
        << joined(lines());
}

// Rules reserved with no rule unit: nothing is opened, the tables are there
// and the evaluator finds no rule.
TEST_F(RulesTest, RulesWithoutARuleUnitOpenNothing) {
    model();
    s_.LURULE = 0;
    RUL1_ALLOCATE(s_, p);
    EXPECT_FALSE(fio::is_connected(0));
    EXPECT_FALSE(std::filesystem::exists(dir_ / "model.RUL"));
    // Three structures with two states each: the first three entries are the base states, the next
    // three the states last applied. Entry 0 is therefore the base state of structure 1.
    ASSERT_EQ(p.STRKR.size(), 6u);
    p.STRKR[0] = 0.4;
    // The arguments after the tables are the structure, the time, the history row and the print
    // flag. With no rule found, the base state 0.4 comes back unchanged and QMAX stays at 1e20,
    // which means no limit.
    strule1(s_, p, 1, 1.0, 1, 0);
    EXPECT_EQ(p.rules.RULE_STATE, 0.4);
    EXPECT_EQ(p.rules.RULE_QMAX, static_cast<double>(1e20f));
}

// 200 cells (10 x 10 x 2), 100 overland nodes, 8 segments, 3 structures.
TEST_F(RulesTest, NumericFileCommentsShiftsRulesDefaultsAndGlobalNodes) {
    model();
    p.IRULPRT = 1;
    // Lines starting with a star, an exclamation mark or a blank, and empty lines, are comments
    // and are echoed. S in either case starts a shift, values may be separated by blanks or
    // commas, and text after the fourteenth value of a rule is ignored.
    rule_file("* a comment line\n"
              "! another\n"
              " 1 1 1 a line that starts with a blank\n"
              "\n"
              "S 2 0.0 100.0 8.0 17.0 1\n"
              "s 3 0 50 9 18 0\n"
              "1 1 1 0.0 1000.0 0 0 7 12.5 0 0.0 0.0 0 0.0 WEIR1 >always TRUE<\n"
              "-2,0,0,8.0,-17.0,2,1,3,3.0,1,5.0,0.1,1,2.0\n"
              "3 0 -1 0 999999 0 3 5 10 -1 40 0.2 5 1.5\n");
    read_rules({1.0, 0.0, 0.5});
    RuleTables& r = p.rules;
    ASSERT_EQ(r.rules_read, 3);
    ASSERT_EQ(r.shifts_read, 2);
    struct Expected {
        std::vector<int> items;
        std::vector<float> values;
    };
    // A record holds structure, action, sense, two times, layer, row, column, level, dependence,
    // QMAX, DELTAH, operator and averaging time. The integers and reals go to separate tables, and
    // the column is replaced by the global node. A zero QMAX becomes 1e20 and a zero DELTAH 0.001,
    // as the first rule shows.
    const Expected expected[] = {
        {{1, 1, 1, 0, 0, 307, 0, 0}, {0.0f, 1000.0f, 12.5f, 1e20f, 0.001f, 0.0f}},   // channel node 200 + 100 + 7
        {{-2, 0, 0, 2, 1, 103, 1, 1}, {8.0f, -17.0f, 3.0f, 5.0f, 0.1f, 2.0f}},       // cell 3 + (10 + 0) 10
        {{3, 0, -1, 0, 3, 225, -1, 5}, {0.0f, 999999.0f, 10.0f, 40.0f, 0.2f, 1.5f}},  // overland 200 + 20 + 5
    };
    for (int i = 1; i <= 3; ++i) {
        SCOPED_TRACE("rule " + std::to_string(i));
        for (int n = 1; n <= 8; ++n) EXPECT_EQ(r.item(n, i), expected[i - 1].items[n - 1]) << "item " << n;
        for (int n = 1; n <= 6; ++n) EXPECT_EQ(r.value(n, i), expected[i - 1].values[n - 1]) << "value " << n;
    }
    const float shifts[2][6] = {{2, 0, 100, 8, 17, 1}, {3, 0, 50, 9, 18, 0}};
    for (int j = 1; j <= 2; ++j)
        for (int n = 1; n <= 6; ++n) EXPECT_EQ(r.shift(n, j), shifts[j - 1][n - 1]);
    const auto l = lines();
    EXPECT_EQ(std::count(l.begin(), l.end(), BANNER), 2);
    EXPECT_TRUE(has_blocks_in_order(
        l, {{"* a comment line", "! another", " 1 1 1 a line that starts with a blank", ""},
            {" GLOBAL STRUCTURE #:     2 IS ON BETWEEN TIMES  0.0000E+00 AND  0.1000E+03",
             " WITH WORK SHIFTS BETWEEN   0.8000E+01 AND  0.1700E+02 TIME UNITS WITHIN EACH CYCLE, AND NOOFF FLAG =   1"},
            {" Global structure # and trigger (+=head, -=flow) =      1 Opens(1)/Closes(0) =  1"},
            {" Trigger at CHF segment      7", "  trigger value =   0.1250E+02"},
            {"  max flux rate for this rule =   0.1000E+21", "  delta h over which structure operates =   0.1000E-02"},
            {" Trigger at GW node (layer,row,col)      2     1     3"},
            {" Trigger at OLF node (row,col)      3     5"}}))
        << joined(l);
}

TEST_F(RulesTest, BadRuleFilesStopNamingTheFileTheLineAndTheValue) {
    struct Case {
        const char* name;
        std::string text;
        std::string message;   // on the listing
        int overland_nodes = 100;
    };
    // A complete record of 14 values with a trigger at segment 7. The bad rule records below are
    // variations of it, so that each has one thing to be refused for.
    const std::string good = "1 1 1 0 1000 0 0 7 12.5 0 0 0 0 0\n";
    // Layer and row choose the kind of trigger and with it the check: a layer above 0 is a cell,
    // layer 0 with a row is an overland node, and two zeros are a channel segment. Line numbers
    // include comment lines, and value numbers count from the structure number, for a shift from
    // the value after the S.
    const Case cases[] = {
        {"a third rule", good + good + good,
         " File model.RUL, line 3: NUMBER OF RULES (     3) HAS EXCEEDED MXRULS (     2), INCREASE MXRULS IN CHF "
         "PACKAGE. STOPPING"},
        {"a second shift", "S 2 0 100 8 17 1\nS 2 0 100 8 17 1\n",
         " File model.RUL, line 2: NUMBER OF SHIFTS (     2) HAS EXCEEDED NWORK (     1), INCREASE NWORK IN CHF "
         "PACKAGE. STOPPING"},
        {"not an integer", "* head\n1 1 1 0 1000 0 0 x7 12.5 0 0 0 0 0\n",
         " File model.RUL, line 2: VALUE 8 (x7) IS NOT AN INTEGER"},
        {"too few values", "1 1 1 0 1000 0 0 7 12.5 0 0 0 0\n",
         " File model.RUL, line 1: VALUE 14 IS MISSING"},
        {"a shift value that is no number", "S 2 0 100 8 17 a\n",
         " File model.RUL, line 1: VALUE 6 (a) IS NOT A NUMBER"},
        {"an unknown averaging operator", "1 1 1 0 1000 0 0 7 12.5 0 0 0 7 0\n",
         " File model.RUL, line 1: RULE 1 AVERAGING OPERATOR 7 IS NOT ONE OF 0 TO 5"},
        {"a layer below the grid", "1 1 1 0 1000 3 1 1 12.5 0 0 0 0 0\n",
         " File model.RUL, line 1: RULE 1 LAYER 3 IS OUTSIDE 1 TO 2"},
        {"a row outside the grid", "1 1 1 0 1000 1 0 1 12.5 0 0 0 0 0\n",
         " File model.RUL, line 1: RULE 1 ROW 0 IS OUTSIDE 1 TO 10"},
        {"an overland column outside", "1 1 1 0 1000 0 2 11 12.5 0 0 0 0 0\n",
         " File model.RUL, line 1: RULE 1 OVERLAND COLUMN 11 IS OUTSIDE 1 TO 10"},
        {"an overland trigger without overland flow", "1 1 1 0 1000 0 2 1 12.5 0 0 0 0 0\n",
         " File model.RUL, line 1: RULE 1 HAS AN OVERLAND TRIGGER IN A MODEL WITHOUT OVERLAND NODES", 0},
        {"a segment past the channel nodes", "1 1 1 0 1000 0 0 9 12.5 0 0 0 0 0\n",
         " File model.RUL, line 1: RULE 1 CHANNEL SEGMENT 9 IS OUTSIDE 1 TO 8"},
        {"a structure past NSTRUCT", "-4 1 1 0 1000 0 0 1 12.5 0 0 0 0 0\n",
         " File model.RUL, line 1: RULE 1 STRUCTURE -4 IS OUTSIDE 1 TO NSTRUCT (3)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RuleModel m;
        m.mxrules = 2;
        m.nwork = 1;
        m.overland_nodes = c.overland_nodes;
        restart(m);
        rule_file(c.text);
        expect_stop([&] { read_rules(); });
        const auto l = lines();
        ASSERT_FALSE(l.empty());
        EXPECT_EQ(l.back(), c.message) << joined(l);
    }
}

// Rules written into the tables by hand (structure, action, sense, window,
// node, level, dependence, QMAX, DELTAH, operator, averaging time).
struct Rule {
    // The defaults describe a rule that opens structure 1 when the trigger rises above 10, fully
    // at 10.5, at any time from 0 to 1000. The tests change just the fields that matter to them.
    int structure = 1, action = 1, sense = 1;
    float t1 = 0.0f, t2 = 1000.0f;
    int node = 1;
    float level = 10.0f;
    int dependence = 0;
    float qmax = 40.0f, deltah = 0.5f;
    int op = 0;
    float averaging_time = 0.0f;
};

// Stores a rule as the reader would, but without its checks and defaults, so QMAX and DELTAH must
// be given as they are to be used. Integers 4 and 5, the layer and row, are left alone. rules_read
// is raised to i, since the evaluator would otherwise not reach the rule.
void put(RuleTables& r, int i, const Rule& u) {
    r.item(1, i) = u.structure, r.item(2, i) = u.action, r.item(3, i) = u.sense;
    r.item(6, i) = u.node, r.item(7, i) = u.dependence, r.item(8, i) = u.op;
    r.value(1, i) = u.t1, r.value(2, i) = u.t2, r.value(3, i) = u.level;
    r.value(4, i) = u.qmax, r.value(5, i) = u.deltah, r.value(6, i) = u.averaging_time;
    r.rules_read = std::max(r.rules_read, i);
}

// History rows 1..4 at times 1..4 with values 5, 3, 8, 6; the time t = 4
// unless given. The cases run in order: operator 5 over an empty window
// returns the value noted by the call before it.
TEST_F(RulesTest, TriggerAveragingOperators) {
    RuleModel m;
    m.mxrules = 1;
    model(m);
    rule_file("");
    read_rules({0.0, 0.0, 0.0});
    RuleTables& r = p.rules;
    const double values[4] = {5, 3, 8, 6};
    // Column 1 of the history is the time and column i + 1 belongs to rule i, so rule 1 reads
    // column 2.
    for (int k = 1; k <= 4; ++k) r.trigger(k, 1) = k, r.trigger(k, 2) = values[k - 1];
    struct Case {
        const char* name;
        int op;
        float averaging_time;
        double t;
        double expected;
    };
    // The window runs from t less the averaging time to t. At t = 4 with time 2 it holds 3, 8 and
    // 6, whose mean is 17/3; with time 1.5 it starts at 2.5 and the first value is 8. At t = 10
    // with time 1 no row is left. The maximum over [1, 2] is 5 but the value it notes last is 3,
    // which the final case returns, so these cases must not be reordered.
    const Case cases[] = {
        {"current value", 0, 0.0f, 4.0, 6.0},
        {"mean over [2, 4]", 1, 2.0f, 4.0, 17.0 / 3.0},
        {"minimum over [2, 4]", 2, 2.0f, 4.0, 3.0},
        {"maximum over [2, 4]", 3, 2.0f, 4.0, 8.0},
        {"first value from 2.5 on", 5, 1.5f, 4.0, 8.0},
        {"first value from 2.5 on, as written for STARTING", 4, 1.5f, 4.0, 8.0},
        {"mean over an empty window: the newest value", 1, 1.0f, 10.0, 6.0},
        {"minimum over an empty window", 2, 1.0f, 10.0, static_cast<double>(1e20f)},
        {"maximum over [1, 2] notes 3", 3, 1.0f, 2.0, 5.0},
        {"maximum over an empty window", 3, 1.0f, 10.0, static_cast<double>(-1e20f)},
        {"first value over an empty window: the value last noted", 5, 1.0f, 10.0, 3.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        r.item(8, 1) = c.op;
        r.value(6, 1) = c.averaging_time;
        EXPECT_DOUBLE_EQ(RUL1_TRIGGER_AVERAGE(s_, p, 1, 4, c.t, 0), c.expected);
    }
}

TEST(RuleRamp, OpeningFraction) {
    // Each row holds the distance past the start of the ramp, DELTAH, and the fraction expected.
    // The ramp depends on their ratio, is held to 0 and 1 outside it, and is not linear: a ratio
    // of 0.25 gives 0.125, while 0.5 gives 0.5.
    const double cases[][3] = {{-1.0, 1.0, 0.0}, {0.0, 1.0, 0.0},  {0.5, 1.0, 0.5}, {0.25, 1.0, 0.125},
                               {1.0, 1.0, 1.0},  {2.0, 1.0, 1.0},  {0.1, 0.2, 0.5}};
    for (const auto& c : cases) EXPECT_NEAR(RUL1_OPENING_FRACTION(c[0], c[1]), c[2], 1e-12) << c[0] << "/" << c[1];
}

// Structure 1 at base state b = STRKR(1, 1); rule i reads history column
// i + 1, whose row 1 holds the trigger given for it.
TEST_F(RulesTest, EvaluationOfTheRulesOfAStructure) {
    const Rule open10;                                   // opens above 10, DELTAH 0.5, QMAX 40
    // A closing rule has its ramp below the level and not above it. At 9.75 the trigger is 0.25
    // past 10 - 0.5, half of DELTAH, so the structure closes halfway; at 10 it is closed, and at
    // 9.5 nothing happens yet.
    Rule close10 = open10;
    close10.action = 0;
    Rule cyclic = open10;
    // The negative second time makes this a window from 8 to 17 within a cycle of 24. The start is
    // excluded and the end included: t = 32 is phase 8 and does not act, t = 41 is phase 17 and
    // does.
    cyclic.t1 = 8.0f, cyclic.t2 = -17.0f;
    Rule other = open10;
    other.structure = 2;
    Rule dependent = open10;
    // Its trigger of 100 lies far above level 0, so alone it would open fully. The expected 0 and
    // 0.5 show that the rule before it sets the limit. Its QMAX of 30 is the one returned, even
    // where it does not act.
    dependent.dependence = 1, dependent.level = 0.0f, dependent.qmax = 30.0f;
    Rule flow = open10;
    flow.structure = -1;
    Rule always = open10;                                // first record of an IFDIFF pair
    // Sense 0 with level 999999 means below 999999, which an ordinary head always satisfies. The
    // record is there to supply G1 to the one after it.
    always.sense = 0, always.level = 999999.0f;
    Rule difference = open10;                            // second record: acts when G1 - G2 > 1
    // With G1 - G2 = 12 - 10 = 2 the trigger is 1 past the level, half of DELTAH 2, so the state
    // is 0.5. At 12 - 11.5 = 0.5 the level is not reached and the opening by the first record is
    // taken back to the base 0.2.
    difference.dependence = -1, difference.level = 1.0f, difference.deltah = 2.0f, difference.qmax = 20.0f;
    // This rule would close the structure at a trigger of 11. It stands second in the NOOFF 1
    // case, where the state staying at 0.6 proves that it was not evaluated.
    Rule hold_closer = close10;
    hold_closer.level = 0.0f;
    struct Case {
        const char* name;
        double base;
        std::vector<Rule> rules;
        std::vector<double> triggers;
        double t;
        double state;
        double qmax;
        std::vector<float> shift = {};   // structure, from, to, start, end, NOOFF
    };
    const double NO_LIMIT = static_cast<double>(1e20f);
    // QMAX tells whether a rule was considered: inside its window a rule returns its own QMAX even
    // when the trigger does not move the structure, while a rule outside its window leaves the
    // limit at 1e20. The base state bounds the result, from below when opening and from above when
    // closing.
    const Case cases[] = {
        {"no rule for the structure", 0.3, {other}, {20.0}, 1.0, 0.3, NO_LIMIT},
        {"opens half at 10.25", 0.0, {open10}, {10.25}, 1.0, 0.5, 40.0},
        {"opens fully at 10.5", 0.0, {open10}, {10.5}, 1.0, 1.0, 40.0},
        {"stays at 10 with the rule's QMAX", 0.0, {open10}, {10.0}, 1.0, 0.0, 40.0},
        {"closes half at 9.75", 1.0, {close10}, {9.75}, 1.0, 0.5, 40.0},
        {"closes fully at 10", 1.0, {close10}, {10.0}, 1.0, 0.0, 40.0},
        {"does not close at 9.5", 1.0, {close10}, {9.5}, 1.0, 1.0, 40.0},
        {"opening never below the base", 0.7, {open10}, {10.25}, 1.0, 0.7, 40.0},
        {"closing never above the base", 0.3, {close10}, {9.75}, 1.0, 0.3, 40.0},
        {"cyclic window at phase 8.5", 0.0, {cyclic}, {11.0}, 32.5, 1.0, 40.0},
        {"cyclic window at phase 17", 0.0, {cyclic}, {11.0}, 41.0, 1.0, 40.0},
        {"cyclic window not at phase 8", 0.0, {cyclic}, {11.0}, 32.0, 0.0, NO_LIMIT},
        {"dependent rule after one that did not act", 0.0, {open10, dependent}, {5.0, 100.0}, 1.0, 0.0, 30.0},
        {"dependent rule after one that acted", 0.0, {open10, dependent}, {10.25, 100.0}, 1.0, 0.5, 30.0},
        {"off shift with NOOFF 0 closes", 0.6, {open10}, {11.0}, 20.0, 0.0, 40.0, {1, 0, 100, 9, 18, 0}},
        {"on shift the rule acts", 0.6, {open10}, {11.0}, 12.0, 1.0, 40.0, {1, 0, 100, 9, 18, 0}},
        {"off shift with NOOFF 1 holds and ends the rules", 0.6, {open10, hold_closer}, {11.0, 11.0}, 20.0, 0.6,
         40.0, {1, 0, 100, 9, 18, 1}},
        {"flow rule for structure 1", 0.0, {flow}, {10.25}, 1.0, 0.5, 40.0},
        {"IFDIFF pair acting on G1 - G2 = 2", 0.0, {always, difference}, {12.0, 10.0}, 1.0, 0.5, 20.0},
        {"IFDIFF pair withdrawn at G1 - G2 = 0.5", 0.2, {always, difference}, {12.0, 11.5}, 1.0, 0.2, 20.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RuleModel m;
        m.mxrules = 2;
        m.nwork = 1;
        restart(m);
        rule_file("");
        read_rules({c.base, 0.0, 0.0});
        RuleTables& r = p.rules;
        for (std::size_t i = 0; i < c.rules.size(); ++i) put(r, static_cast<int>(i + 1), c.rules[i]);
        r.trigger(1, 1) = c.t;
        // The index i starts at 0 here, so rule i + 1 gets column i + 2; column 1 of the row was
        // set to the time just above.
        for (std::size_t i = 0; i < c.triggers.size(); ++i) r.trigger(1, static_cast<int>(i + 2)) = c.triggers[i];
        if (!c.shift.empty())
            for (int n = 1; n <= 6; ++n) r.shift(n, 1) = c.shift[static_cast<std::size_t>(n - 1)];
        strule1(s_, p, 1, c.t, 1, 0);
        EXPECT_NEAR(r.RULE_STATE, c.state, 1e-12);
        EXPECT_DOUBLE_EQ(r.RULE_QMAX, c.qmax);
    }
}

// The lines of one evaluation that moves structure 1 (STRKR 0 and 1), by
// IRULPRT and the print flag.
TEST_F(RulesTest, EvaluationPrintLines) {
    struct Case {
        int irulprt, print_flag;
        int trigger_lines, rule_lines, structure_lines;
    };
    // The lines come in by level: the structure from IRULPRT 2, the rule from 3 and the trigger
    // value from 4. A print flag of 0 silences them all, even at level 4.
    const Case cases[] = {{4, 1, 1, 1, 1}, {3, 1, 0, 1, 1}, {2, 1, 0, 0, 1}, {1, 1, 0, 0, 0}, {4, 0, 0, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE("IRULPRT " + std::to_string(c.irulprt) + ", print flag " + std::to_string(c.print_flag));
        RuleModel m;
        m.nwork = 0;
        restart(m);
        rule_file("");
        read_rules({0.0, 0.0, 0.0});
        // With three structures per column, entry 3 is structure 1 in the second column. It must
        // differ from the base state 0, since the structure line reports a move between the two.
        p.STRKR[3] = 1.0;   // STRKR(1, 2): the state last applied
        p.IRULPRT = c.irulprt;
        put(p.rules, 1, Rule{});
        p.rules.trigger(1, 1) = 1.0;
        p.rules.trigger(1, 2) = 10.25;
        // The listing already holds the lines of the reader, so counting starts after them.
        const auto before = lines().size();
        strule1(s_, p, 1, 1.0, 1, c.print_flag);
        const auto l = lines();
        auto count = [&](const std::string& start) {
            return std::count_if(l.begin() + static_cast<long>(before), l.end(),
                                 [&](const std::string& x) { return x.rfind(start, 0) == 0; });
        };
        EXPECT_EQ(count(" strule1 - RULE NUMBER         1 TRIGGER VALUE IS  0.1025E+02"), c.trigger_lines);
        EXPECT_EQ(count(" strule1 - rule no.          1 state of rule is  0.5000E+00 to turn on structure          1"
                        "independent of previous rule"),
                  c.rule_lines);
        EXPECT_EQ(count(" strule1 - structure number         1 is operated to state  0.1000E+01from state  0.0000E+00"),
                  c.structure_lines);
    }
}

// Rules 1 (cell 103, head), 2 (flow at segment 1) and 3 (segment 7, level).
TEST_F(RulesTest, TriggerHistoryRowsAndGrowth) {
    model();
    rule_file("1 1 1 0 1000 2 1 3 12.5 0 0 0 0 0\n"
              "-2 1 1 0 1000 0 0 1 12.5 0 0 0 0 0\n"
              "3 1 1 0 1000 0 0 7 12.5 0 0 0 0 0\n");
    read_rules({0.0, 0.0, 0.0});
    RuleTables& r = p.rules;
    DoubleView h = s_.HNEW();
    h.set(103, 4.5);
    h.set(307, 11.25);
    // Rule 2 is a flow rule, so its column is filled by the channel budget and not from the heads.
    // The store must leave it alone, which is why 77 is expected again after each call.
    r.trigger(1, 3) = 77.0;   // the channel budget's flow
    RUL1_STORE_TRIGGER_HISTORY(r, 1.5, 1, h);
    EXPECT_EQ(r.trigger(1, 1), 1.5);
    EXPECT_EQ(r.trigger(1, 2), 4.5);
    EXPECT_EQ(r.trigger(1, 3), 77.0);
    EXPECT_EQ(r.trigger(1, 4), 11.25);
    // The step again, with other heads: the row is rewritten.
    h.set(103, 5.0);
    RUL1_STORE_TRIGGER_HISTORY(r, 1.25, 1, h);
    EXPECT_EQ(r.trigger(1, 1), 1.25);
    EXPECT_EQ(r.trigger(1, 2), 5.0);
    // Step 10001 of one period: the history grows and keeps its rows.
    h.set(307, 12.0);
    // The row number is the step number, and 10001 is one more than the rows first allocated.
    // Growth must carry over the earlier rows, because averaging rules look back at them; the 5.0
    // and 77.0 of row 1 check that.
    RUL1_STORE_TRIGGER_HISTORY(r, 99.0, 10001, h);
    EXPECT_GE(r.history_rows, 10001);
    EXPECT_EQ(r.trigger(10001, 1), 99.0);
    EXPECT_EQ(r.trigger(10001, 4), 12.0);
    EXPECT_EQ(r.trigger(1, 2), 5.0);
    EXPECT_EQ(r.trigger(1, 3), 77.0);
    // The evaluator reads the grown rows: the current value of rule 3.
    EXPECT_EQ(RUL1_TRIGGER_AVERAGE(s_, p, 3, 10001, 99.0, 0), 12.0);
}

}  // namespace
}  // namespace pelorin::test

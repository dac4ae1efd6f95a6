// The one-reach channel with a Darcy structure on segment 2 under two
// rules (MXRULS 2): the rules header, the structure states, the numeric
// rule file with a level rule at segment 1 and a flow rule at segment 3,
// then both stress periods. The channel define, static, rule and period
// steps run in process; a whole run needs the channel equations.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "channel/channel_fixture.hpp"

namespace pelorin::test {
namespace {

std::string fixture(const char* name) {
    return read_text(std::string(PELORIN_SOURCE_DIR) + "/tests/models/chf_rules_header/" + name);
}

TEST_F(ChannelTest, RulesHeaderStatesAndRulesReadThroughToThePeriodInput) {
    write_text(dir_ / "model.RUL", fixture("rules.rul"));
    define(fixture("rules.chf"));
    read_static();
    ASSERT_EQ(s_.LURULE, 27);
    RUL1_READ_STATIC(s_, p);
    read_period(1);
    read_period(2);

    EXPECT_EQ(p.NSTRUCT, 1);
    EXPECT_EQ(p.STRKR, (std::vector<double>{0.5, 0.5}));
    EXPECT_DOUBLE_EQ(p.CYTIME, 24.0);
    RuleTables& r = p.rules;
    ASSERT_EQ(r.rules_read, 2);
    // Segments 1 and 3 after the three cells of the grid.
    EXPECT_EQ(r.item(6, 1), 4);
    EXPECT_EQ(r.item(6, 2), 6);
    EXPECT_EQ(r.item(1, 2), -1);
    EXPECT_EQ(r.item(8, 2), 1);

    const std::string banner =
        "0RUL1 -- STRUCTURE OPERATION RULES (ADDENDUM TO CHF) VERSION 1.0 09/03/02 INPUT READ FROM UNIT 27";
    const auto l = lines();
    EXPECT_EQ(std::count(l.begin(), l.end(), banner), 2);
    EXPECT_TRUE(has_blocks_in_order(
        l, {{"                  NUMBER OF OPERATION RULES (MXRULS) =          2",
             "                  NUMBER OF SHIFT-WORK RULES (NWORK) =          0",
             "                  CYCLE TIME IN MODEL UNITS (CYTIME) =     24.0000",
             "          UNIT NUMBER FOR RULE INPUT FILE   (LURULE) =    27",
             "          UNIT NUMBER FOR EASY INPUT FORMAT (LUEASY) =     0",
             "                  PRINT FLAG FOR RULES     (IRULPRT) =     1",
             "     PREVIOUS TIME-STEP STATE TRIGGER INDEX (IOLDTR) =     0",
             "                 INDEX TO HIT START/END TIMES (ITHT) =     0",
             banner, "", "     SUCCESSFULLY ALLOCATED ARRAYS FOR RULES"},
            {" STRUCTURE ON/OFF STATE   =  0.5000000"},
            {"          K VALUE FOR TYPE 7 STRUCTURE NUMBER    1 =   2.50"},
            {banner, "", " *** using cryptic rule formats",
             "* The Darcy structure on segment 2 opens when the stage of segment 1",
             "* rises above 10 and closes when the flow at segment 3 falls below 0.5.",
             " Global structure # and trigger (+=head, -=flow) =      1 Opens(1)/Closes(0) =  1"},
            {" Trigger at CHF segment      1", "  trigger value =   0.1000E+02"},
            {" Global structure # and trigger (+=head, -=flow) =     -1 Opens(1)/Closes(0) =  0"},
            {" Trigger at CHF segment      3", "  trigger value =   0.5000E+00"}}))
        << joined(l);
}

}  // namespace
}  // namespace pelorin::test

// Two zones on a row of four cells, steady: column 1 held at 10, a well of
// -100 in column 4, every face conductance T W / L = 100 x 100 / 100 = 100,
// so the heads are 10, 9, 8, 7 and each face carries 100. Zones 1 1 2 2
// and the composite zone A of both. Two steady periods, the first with head
// output (and so the nodal flux balance), the second without.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "basic/budget.hpp"
#include "support/program_model_run.hpp"
#include "support/zone_budget_file.hpp"

namespace pelorin::test {
namespace znb_two_zones_test {

const char* FIXTURE = "tests/models/znb_two_zones";

std::string blanks(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

// The tables of one step as written (trailing blanks removed).
std::vector<std::string> step_tables(int kper) {
    const std::string p = std::to_string(kper);
    const auto term = [](const char* label, const char* value) { return blanks(18) + label + " =" + value; };
    const auto zone = [](int from, int to, const char* value) {
        return blanks(21) + "Zone  " + std::to_string(from) + " to  " + std::to_string(to) + " =" + value;
    };
    const char* zero = "    0.0000";
    const char* hundred = "    100.00";
    const std::vector<std::string> heading = {
        blanks(23) + "Budget Term     Flow (L**3/T)", blanks(23) + std::string(29, '-'), "", "             IN:",
        "             ---"};
    const std::vector<std::string> closing = {"", blanks(25) + "Total OUT =    100.00", "",
                                              blanks(26) + "IN - OUT =    0.0000", "",
                                              blanks(15) + "Percent Discrepancy =                0.00"};
    const std::string total_in = blanks(26) + "Total IN =    100.00";
    const std::vector<std::string> out_head = {"", "             OUT:", "             ----"};
    const auto zone_table = [&](int n, std::vector<std::string> in, std::vector<std::string> out) {
        std::vector<std::string> t = {" ---ZONE BUDGET OUTPUT ---", "",
                                      "     Flow Budget for Zone  " + std::to_string(n) +
                                          " at Time Step  1 of Stress Period  " + p,
                                      "     " + std::string(59, '-'), ""};
        t.insert(t.end(), heading.begin(), heading.end());
        t.insert(t.end(), in.begin(), in.end());
        t.push_back("");
        t.push_back(total_in);
        t.insert(t.end(), out_head.begin(), out_head.end());
        t.insert(t.end(), out.begin(), out.end());
        t.insert(t.end(), closing.begin(), closing.end());
        return t;
    };
    std::vector<std::string> lines = zone_table(
        1,
        {term("         STORAGE", zero), term("   CONSTANT HEAD", hundred), term("           WELLS", zero),
         zone(0, 1, zero), zone(1, 1, zero), zone(2, 1, zero)},
        {term("         STORAGE", zero), term("   CONSTANT HEAD", zero), term("           WELLS", zero),
         zone(1, 0, zero), zone(1, 1, zero), zone(1, 2, hundred)});
    const auto zone2 = zone_table(
        2,
        {term("         STORAGE", zero), term("   CONSTANT HEAD", zero), term("           WELLS", zero),
         zone(0, 2, zero), zone(1, 2, hundred), zone(2, 2, zero)},
        {term("         STORAGE", zero), term("   CONSTANT HEAD", zero), term("           WELLS", hundred),
         zone(2, 0, zero), zone(2, 1, zero), zone(2, 2, zero)});
    lines.insert(lines.end(), zone2.begin(), zone2.end());
    // Composite A: no zone line (zone 0 carries nothing, 1 and 2 are members).
    std::vector<std::string> composite = {"1",
                                          " ---ZONE BUDGET OUTPUT ---",
                                          "",
                                          "     Flow Budget for Composite Zone A at Time Step  1 of Stress Period  " + p,
                                          "     " + std::string(68, '-'),
                                          "",
                                          "     Zone A consists of the following numeric zones:",
                                          "        1   2",
                                          ""};
    composite.insert(composite.end(), heading.begin(), heading.end());
    for (const std::string& l : {term("         STORAGE", zero), term("   CONSTANT HEAD", hundred),
                                 term("           WELLS", zero), std::string(), total_in})
        composite.push_back(l);
    composite.insert(composite.end(), out_head.begin(), out_head.end());
    for (const std::string& l :
         {term("         STORAGE", zero), term("   CONSTANT HEAD", zero), term("           WELLS", hundred)})
        composite.push_back(l);
    composite.insert(composite.end(), closing.begin(), closing.end());
    lines.insert(lines.end(), composite.begin(), composite.end());
    return lines;
}

// The rate of a term summed over the numeric zones of one step's tables.
double zone_sum(const std::vector<ZoneBudgetTable>& tables, int kper, const std::string& label, bool in) {
    double sum = 0.0;
    for (const ZoneBudgetTable& t : tables)
        if (!t.composite && t.kper == kper) sum += in ? t.in_term(label) : t.out_term(label);
    return sum;
}

TEST(ZnbTwoZones, TablesBudgetAndNodalBalance) {
    ProgramModelRun m(FIXTURE);
    auto s = std::make_unique<SharedData>();
    const RunResult r = m.run_in_process(*s, "z.nam");
    ASSERT_EQ(r.exit_status, 0) << r.console;

    // The file: its first line, then the tables of every step in turn.
    const auto zbo = m.lines("z.zbo");
    std::vector<std::string> expected = {" Zone Budget Output"};
    for (int kper : {1, 2}) {
        const auto t = step_tables(kper);
        expected.insert(expected.end(), t.begin(), t.end());
    }
    EXPECT_EQ(zbo, expected) << joined(zbo);

    // The listing of the package.
    const auto lst = m.lines("z.lst");
    EXPECT_TRUE(has_blocks_in_order(
        lst, {{"", " ZNB1 -- ZONE BUDGET MODULE, VERSION 1, 10/22/07 INPUT READ FROM UNIT 14",
               " ZONE BUDGET OUTPUT WILL BE RECORDED ON UNIT 15",
               " ZONE BUDGET FOR CONSTANT TO CONSTAND HEAD CELL  WILL NOT BE ACCUMULATED",
               " OLF PACKAGE NOT ACTIVE, NO ZONE", " CHF PACKAGE NOT ACTIVE, NO ZONE", " WL5 PACKAGE NOT ACTIVE, NO ZONE"},
              {"", " ZNB1 -- ZONE BUDGET MODULE, VERSION 1, 10/30/07 INPUT READ FROM UNIT 14"},
              {"", "   1 Composite Zones:", " Composite Zone A:   1   2"}}))
        << joined(lst);

    // Against the volumetric budget of the same steps: every term summed over
    // the zones is the step's rate, to the printed digits.
    const auto tables = zone_budget_tables(zbo);
    const auto budgets = budget_tables(lst);
    ASSERT_EQ(budgets.size(), 2u);
    for (const BudgetTable& b : budgets) {
        SCOPED_TRACE(b.kper);
        ASSERT_EQ(b.terms.size(), 3u);
        for (const BudgetTableTerm& term : b.terms) {
            EXPECT_NEAR(zone_sum(tables, b.kper, term.label, true), term.rate_in, 1e-4 * std::fmax(1.0, term.rate_in))
                << term.label;
            EXPECT_NEAR(zone_sum(tables, b.kper, term.label, false), term.rate_out, 1e-4 * std::fmax(1.0, term.rate_out))
                << term.label;
        }
    }
    // The pair flow is the face flow 100 (h2 - h3) of the saved heads.
    const auto heads = m.layer_records("z.hds");
    ASSERT_EQ(heads.size(), 1u);
    for (int j = 1; j <= 4; ++j) EXPECT_NEAR(heads[0].values[j - 1], 11.0 - j, 1e-5) << j;
    EXPECT_NEAR(tables[0].out_zones.at(2), 100.0 * (heads[0].values[1] - heads[0].values[2]), 1e-3);

    // The accumulators of the last step, 8-byte, against the 4-byte table.
    const double ch_in = zone_flow(*s, 1, 2, 1) + zone_flow(*s, 1, 2, 2);
    const double wells_out = zone_flow(*s, 2, 3, 1) + zone_flow(*s, 2, 3, 2);
    EXPECT_NEAR(ch_in, s->BUDGET_TABLE[1].rate_in, 1e-6 * 100.0);
    EXPECT_NEAR(wells_out, s->BUDGET_TABLE[2].rate_out, 1e-6 * 100.0);
    EXPECT_EQ(zone_flow(*s, 2, 3, 1), 0.0);
    // One face crosses the zone boundary: its flow, in the right-face part alone.
    EXPECT_NEAR(zone_pair_flow(*s, s->ZONE_PAIR_FLOWS, 2, 1, 2), 100.0, 1e-6 * 100.0);
    EXPECT_EQ(zone_pair_flow(*s, s->ZONE_PAIR_FLOWS_H2, 2, 1, 2), zone_pair_flow(*s, s->ZONE_PAIR_FLOWS, 2, 1, 2));
    EXPECT_EQ(zone_pair_flow(*s, s->ZONE_PAIR_FLOWS_H1, 2, 1, 2), 0.0);
    EXPECT_EQ(zone_pair_flow(*s, s->ZONE_PAIR_FLOWS_VERT, 2, 1, 2), 0.0);
    EXPECT_EQ(zone_pair_flow(*s, s->ZONE_PAIR_FLOWS, 1, 1, 2), 0.0);

    // The nodal flux balance: written at the head-output step of period 1
    // only, near 0 at every cell against its flow magnitude (200 at the
    // fixed cell, 100 + 100 through the inner cells, |100| face + |-100|
    // well at the well cell).
    EXPECT_EQ(find_block(lst, {"", " NODAL FLUX BALANCE WILL BE SAVED ON UNIT  45 AT END OF TIME STEP         1, "
                                   "STRESS PERIOD     1"}) >= 0,
              true);
    EXPECT_EQ(find_block(lst, {" NODAL FLUX BALANCE WILL BE SAVED ON UNIT  45 AT END OF TIME STEP         1, "
                               "STRESS PERIOD     2"}),
              -1);
    const auto nfb = m.layer_records("z.nfb");
    ASSERT_EQ(nfb.size(), 2u);
    EXPECT_EQ(nfb[0].label, "       ABS ERROR");
    EXPECT_EQ(nfb[1].label, "       REL ERROR");
    for (const LayerRecord& rec : nfb) {
        EXPECT_EQ(rec.kper, 1);
        EXPECT_EQ(rec.ncol, 4);
        EXPECT_EQ(rec.nrow, 1);
        EXPECT_EQ(rec.layer, 1);
    }
    const double closure = 1e-6;
    for (int n = 1; n <= 4; ++n) {
        SCOPED_TRACE(n);
        EXPECT_NEAR(alistmb(*s, n, 2), 200.0f, 1e-3f);
        EXPECT_LE(std::fabs(alistmb(*s, n, 1)), closure * alistmb(*s, n, 2));
        EXPECT_LE(std::fabs(nfb[0].values[n - 1]), closure * 200.0);
        EXPECT_LE(std::fabs(nfb[1].values[n - 1]), 100.0 * closure);
    }
}

// Bad zone input ends the run with exit status 1 and its message after the
// file and the line of the record (the array's control record) that holds
// the fault; the output file holds its first line alone.
TEST(ZnbTwoZones, BadZoneInputStopsTheRun) {
    struct Case {
        std::string from, to;
        const char* message;
    };
    const Case cases[] = {
        {"         0         0        15", "         3         0        15",
         " File z.znb, line 1: STOP: ZONE BUDGET FLAG ERROR"},
        {"1 1 2 2", "1 1 -2 2", " File z.znb, line 2: STOP: NEGATIVE ZONE AT:LAYER=  1ROW=  1COLUMN=  3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        ProgramModelRun m(FIXTURE, {{"z.znb", c.from, c.to}});
        const RunResult r = m.run("z.nam");
        EXPECT_EQ(r.exit_status, 1) << r.console;
        EXPECT_EQ(m.lines("z.lst").back(), c.message);
        EXPECT_EQ(m.lines("z.zbo"), std::vector<std::string>{" Zone Budget Output"});
    }
}

}  // namespace znb_two_zones_test
}  // namespace pelorin::test

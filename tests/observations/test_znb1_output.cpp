// The zone and composite-zone tables written from accumulators filled by
// hand, and the per-step reset.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "basic/budget.hpp"
#include "observations/znb1.hpp"
#include "observations/znb1_fixture.hpp"
#include "support/zone_budget_file.hpp"

namespace pelorin::test {
namespace {

std::string blanks(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

// Four zones on a row of four cells (zone 4 carries nothing), the terms
// WELLS and DRAINS, and the composite lines A = 1 3, B = 4, C = 2 2,
// D = 1 2.
class ZoneBudgetTables : public ZoneBudgetFixture {
protected:
    void SetUp() override {
        grid(1, 1, 4);
        define_and_read(option_record(0, 0, 0) + layer_array("1 2 3 4") + "   1   3\n   4\n   2   2\n   1   2\n");
        s.KSTP = 2;
        s.KPER = 3;
        s.BUDGET_TABLE.resize(2);
        s.BUDGET_TABLE[0].label = "           WELLS";
        s.BUDGET_TABLE[1].label = "          DRAINS";
        s.BUDGET_TERM_COUNT = 3;
        zone_flow(s, 1, 1, 1) = 10.0;   // wells into zone 1
        zone_flow(s, 2, 2, 3) = 0.05;   // drains out of zone 3
        zone_pair_flow(s, s.ZONE_PAIR_FLOWS, 1, 1, 3) = 6.0;   // from zone 3 into zone 1
        zone_pair_flow(s, s.ZONE_PAIR_FLOWS, 2, 0, 2) = 2.5;   // from zone 0 into zone 2
        zone_pair_flow(s, s.ZONE_PAIR_FLOWS_H2, 2, 0, 2) = 2.5;
    }
    std::vector<ZoneBudgetTable> tables() { return zone_budget_tables(output()); }
};

TEST_F(ZoneBudgetTables, ZoneTableLayout) {
    ZNB1_OUTPUT(s, p);
    const auto lines = output();
    const std::string wells = blanks(18) + "           WELLS =";
    const std::string drains = blanks(18) + "          DRAINS =";
    const auto zone_line = [](int from, int to, const char* value) {
        return blanks(21) + "Zone  " + std::to_string(from) + " to  " + std::to_string(to) + " =" + value;
    };
    std::vector<std::string> zone1 = {
        " ---ZONE BUDGET OUTPUT ---",
        "",
        "     Flow Budget for Zone  1 at Time Step  2 of Stress Period  3",
        "     " + std::string(59, '-'),
        "",
        blanks(23) + "Budget Term     Flow (L**3/T)",
        blanks(23) + std::string(29, '-'),
        "",
        "             IN:",
        "             ---",
        wells + "    10.000",
        drains + "    0.0000",
        zone_line(0, 1, "    0.0000"),
        zone_line(1, 1, "    0.0000"),
        zone_line(2, 1, "    0.0000"),
        zone_line(3, 1, "    6.0000"),
        zone_line(4, 1, "    0.0000"),
        "",
        blanks(26) + "Total IN =    16.000",
        "",
        "             OUT:",
        "             ----",
        wells + "    0.0000",
        drains + "    0.0000",
        zone_line(1, 0, "    0.0000"),
        zone_line(1, 1, "    0.0000"),
        zone_line(1, 2, "    0.0000"),
        zone_line(1, 3, "    0.0000"),
        zone_line(1, 4, "    0.0000"),
        "",
        blanks(25) + "Total OUT =    0.0000",
        "",
        blanks(26) + "IN - OUT =    16.000",
        "",
        blanks(15) + "Percent Discrepancy =              200.00",
    };
    ASSERT_GT(lines.size(), zone1.size() + 1);
    EXPECT_EQ(lines[0], " Zone Budget Output");
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 1, lines.begin() + 1 + static_cast<long>(zone1.size())), zone1);
    // Values outside [0.1, 1e5) take the exponent form.
    EXPECT_GE(find_block(lines, {drains + "   0.50000E-01"}), 0);
}

TEST_F(ZoneBudgetTables, EveryZoneHasItsTableAndEveryZoneLine) {
    ZNB1_OUTPUT(s, p);
    const auto t = tables();
    std::vector<std::string> names;
    for (const auto& table : t) names.push_back(table.name);
    // Zones 1 to 4, then A, C and D: B has no flow and no lines at all.
    EXPECT_EQ(names, (std::vector<std::string>{"  1", "  2", "  3", "  4", "A", "C", "D"}));
    for (int z = 0; z < 4; ++z) {
        EXPECT_EQ(t[z].in_zones.size(), 5u) << z;
        EXPECT_EQ(t[z].out_zones.size(), 5u) << z;
        EXPECT_EQ(t[z].in_terms.size(), 2u);
    }
    // The flow from zone 3 into zone 1, once on each side.
    EXPECT_EQ(t[0].in_zones.at(3), 6.0);
    EXPECT_EQ(t[2].out_zones.at(1), 6.0);
    EXPECT_EQ(t[2].in_zones.at(1), 0.0);
    // The flow from zone 0 into zone 2 on zone 2's line of zone 0.
    EXPECT_EQ(t[1].in_zones.at(0), 2.5);
    EXPECT_EQ(t[2].total_out, 6.05);
    EXPECT_EQ(t[2].percent, -200.0);
    // A zone that no node carries: a full table of zeros, discrepancy 0.00.
    EXPECT_EQ(t[3].total_in, 0.0);
    EXPECT_EQ(t[3].total_out, 0.0);
    EXPECT_EQ(t[3].percent, 0.0);
    EXPECT_GE(find_block(output(), {blanks(15) + "Percent Discrepancy =                0.00"}), 0);
}

TEST_F(ZoneBudgetTables, CompositeZones) {
    ZNB1_OUTPUT(s, p);
    const auto lines = output();
    const auto t = tables();
    ASSERT_EQ(t.size(), 7u);
    // A = 1 3: the flow between its members is left out; no zone outside it
    // exchanges water with it, so it has no zone line.
    const ZoneBudgetTable& a = t[4];
    EXPECT_EQ(a.members, (std::vector<int>{1, 3}));
    EXPECT_EQ(a.in_term("           WELLS"), 10.0);
    EXPECT_EQ(a.out_term("          DRAINS"), 0.05);
    EXPECT_TRUE(a.in_zones.empty());
    EXPECT_TRUE(a.out_zones.empty());
    EXPECT_EQ(a.total_in, 10.0);
    EXPECT_EQ(a.total_out, 0.05);
    EXPECT_EQ(a.percent, 198.01);   // 100 (10 - 0.05) / 5.025
    const std::vector<std::string> head = {
        "1",
        " ---ZONE BUDGET OUTPUT ---",
        "",
        "     Flow Budget for Composite Zone A at Time Step  2 of Stress Period  3",
        "     " + std::string(68, '-'),
        "",
        "     Zone A consists of the following numeric zones:",
        "        1   3",
        "",
        blanks(23) + "Budget Term     Flow (L**3/T)",
    };
    EXPECT_EQ(find_block(lines, head), a.first_line) << joined(lines);
    // C = 2 2: a zone named twice counts once.
    EXPECT_EQ(t[5].name, "C");
    EXPECT_EQ(t[5].in_zones, (std::map<int, double>{{0, 2.5}}));
    EXPECT_EQ(t[5].total_in, 2.5);
    // D = 1 2: lines for zone 0 (into 2) and zone 3 (into 1), none for 4.
    const ZoneBudgetTable& d = t[6];
    EXPECT_EQ(d.in_zones, (std::map<int, double>{{0, 2.5}, {3, 6.0}}));
    EXPECT_EQ(d.out_zones, (std::map<int, double>{{0, 0.0}, {3, 0.0}}));
    EXPECT_EQ(d.total_in, 18.5);
    EXPECT_GE(find_block(lines, {blanks(22) + "Zone  0 to D =    2.5000", blanks(22) + "Zone  3 to D =    6.0000"}), 0);
    EXPECT_GE(find_block(lines, {blanks(22) + "Zone D to  0 =    0.0000", blanks(22) + "Zone D to  3 =    0.0000"}), 0);
}

TEST_F(ZoneBudgetTables, MirrorOverwritesAndStepsFollowEachOther) {
    ZNB1_OUTPUT(s, p);
    // The lower triangle of every pair array mirrors the upper one.
    EXPECT_EQ(zone_pair_flow(s, s.ZONE_PAIR_FLOWS, 2, 3, 1), 6.0);
    EXPECT_EQ(zone_pair_flow(s, s.ZONE_PAIR_FLOWS, 1, 2, 0), 2.5);
    EXPECT_EQ(zone_pair_flow(s, s.ZONE_PAIR_FLOWS_H2, 1, 2, 0), 2.5);
    EXPECT_EQ(zone_pair_flow(s, s.ZONE_PAIR_FLOWS_H1, 1, 2, 0), 0.0);
    const std::size_t first = output().size();
    ZNB1_OUTPUT(s, p);
    const auto lines = output();
    ASSERT_EQ(lines.size(), 2 * first - 1);
    // The second step's tables repeat the first's: the mirror is rewritten,
    // not added to.
    EXPECT_EQ(std::vector<std::string>(lines.begin() + static_cast<long>(first), lines.end()),
              std::vector<std::string>(lines.begin() + 1, lines.begin() + static_cast<long>(first)));
}

TEST_F(ZoneBudgetTables, ResetClearsEveryAccumulatorAndKeepsItsSize) {
    ZNB1_OUTPUT(s, p);
    const std::size_t flows = s.ZONE_FLOWS.size(), pairs = s.ZONE_PAIR_FLOWS.size();
    ZNB1_RESET_ACCUMULATORS(s);
    EXPECT_EQ(s.ZONE_FLOWS, std::vector<double>(flows, 0.0));
    for (const auto* a : {&s.ZONE_PAIR_FLOWS, &s.ZONE_PAIR_FLOWS_H2, &s.ZONE_PAIR_FLOWS_H1, &s.ZONE_PAIR_FLOWS_VERT})
        EXPECT_EQ(*a, std::vector<double>(pairs, 0.0));
    // With nothing accumulated no composite zone is printed.
    ZNB1_OUTPUT(s, p);
    int composites = 0;
    for (const auto& t : tables()) composites += t.composite ? 1 : 0;
    EXPECT_EQ(composites, 3);   // those of the first step only
}

using ZoneBudgetWithoutZones = ZoneBudgetFixture;

TEST_F(ZoneBudgetWithoutZones, FileKeepsItsFirstLineAlone) {
    grid(1, 1, 3);
    define_and_read(option_record(0, 0, 0) + "CONSTANT 0\n   1\n");
    EXPECT_EQ(s.ZONE_COUNT, 0);
    EXPECT_EQ(p.COMPOSITE_ZONE_COUNT, 0);   // no entry can lie in 1..0
    s.BUDGET_TABLE.resize(1);
    s.BUDGET_TABLE[0].label = "           WELLS";
    s.BUDGET_TERM_COUNT = 2;
    for (int step = 1; step <= 3; ++step) {
        ZNB1_RESET_ACCUMULATORS(s);
        ZNB1_OUTPUT(s, p);
    }
    EXPECT_EQ(output(), std::vector<std::string>{" Zone Budget Output"});
}

}  // namespace
}  // namespace pelorin::test

// One water-supply system drawing Q = 10 from node 7, which is either a
// channel node (c.nam) or the node of a multi-node well (w.nam). A row of
// three cells of 10 by 10 (type 3, K 2.5, bottom 0, top 4: confined at the
// heads here, transmissivity 10), the end cells fixed at 5; overland nodes
// A and B over the end cells drain through their beds into them, the middle
// overland node inactive. The system imports 5, loses the indoor fraction
// 0.2 and applies 3 to A and 9 to B, as in the one-system model.
//
// Channel: one segment (width 5, length 100, leakance 2e-3, bed 4.5) over
// the middle cell, fed 11: it gives 10 to the system and seeps 1 into the
// middle cell through the bed conductance 2e-3 x 5 x 100 = 1. By hand the
// middle cell stands at 5 + 1 / 20 = 5.05 and the stage 1 above it, at 6.05,
// well above bed + 0.1: the full rate is drawn.
//
// Well: one node in the middle cell (radius 0.1, bottom 0), no pumping of
// its own. The cell gives the node the 10 the system draws: the cell stands
// at 5 - 10 / 20 = 4.5 and the node at 4.5 - 10 / C with C = 2 pi K b /
// ln(r_e / r), r_e = 0.14 sqrt(200), K b = 10; the node's floor band is
// 1% of 4 above the well bottom, so the full rate is drawn here too.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "basic/budget.hpp"
#include "support/listing_check.hpp"
#include "support/program_model_run.hpp"

namespace pelorin::test {
namespace wss_channel_well_test {

const char* FIXTURE = "tests/models/wss_channel_well";
const std::string WSS = "        WSS FLUX";
constexpr double PI = 3.14159265358979;

std::vector<CbbRecord> records(const ProgramModelRun& m, const std::string& file, const std::string& label) {
    std::vector<CbbRecord> found;
    for (const CbbRecord& r : read_cell_by_cell(m.path(file), false, true))
        if (r.label == label) found.push_back(r);
    return found;
}

bool has_line(const std::vector<std::string>& lines, const std::string& text) {
    for (const std::string& line : lines)
        if (line.find(text) != std::string::npos) return true;
    return false;
}

struct PointCase {
    const char* name;
    const char* name_file;
    const char* listing;
    const char* heads;      // the head file
    const char* node_label; // the head record of node 7
    double node_head;       // node 7 by hand
    double middle_cell;     // cell 2 by hand
    float through_node;     // sum of the flows' sizes at node 7, by hand
    double fixed_cells_in;  // what the fixed cells take out of the model
    const char* saved;      // the saving line of the node's extraction record
};

const double WELL_CONDUCTANCE = 2.0 * PI * 10.0 / std::log(0.14 * std::sqrt(200.0) / 0.1);

const PointCase CASES[] = {
    {"channel node", "c.nam", "c.lst", "c.hds", "        CHF HEAD", 6.05, 5.05, 22.0f, 13.0,
     "\" WSS CHF PUMPING\" BUDGET VALUES WILL BE SAVED ON UNIT 43 AT END OF TIME STEP        1, STRESS PERIOD       1"},
    {"multi-node-well node", "w.nam", "w.lst", "w.hds", "       FWL5 HEAD", 4.5 - 10.0 / WELL_CONDUCTANCE, 4.5, 20.0f, 12.0,
     "UBUDSV SAVING \"WSS FWL5 PUMPING\" ON UNIT    40 AT TIME STEP     1, STRESS PERIOD     1"},
};

// The saved heads by hand; the rate table, the budget entry and the saved
// extraction record show the duty: 10 drawn at the point, 12 applied; the
// whole budget closes.
TEST(WssChannelWell, TableEntryAndRecordOfThePointMatchTheDuty) {
    for (const PointCase& c : CASES) {
        SCOPED_TRACE(c.name);
        ProgramModelRun m(FIXTURE);
        const RunResult r = m.run(c.name_file);
        ASSERT_EQ(r.exit_status, 0) << r.console;
        bool node_saved = false, cells_saved = false;
        for (const LayerRecord& h : m.layer_records(c.heads)) {
            if (h.label == c.node_label) {
                node_saved = true;
                ASSERT_EQ(h.values.size(), 1u);
                EXPECT_NEAR(h.values[0], c.node_head, 1e-5);
            } else if (h.label == "            HEAD") {
                cells_saved = true;
                ASSERT_EQ(h.values.size(), 3u);
                EXPECT_NEAR(h.values[1], c.middle_cell, 1e-5);
            }
        }
        EXPECT_TRUE(node_saved);
        EXPECT_TRUE(cells_saved);
        const std::vector<std::string> listing = m.lines(c.listing);
        for (const char* line : {"     TOTAL INTO WSS FROM MODEL            =       1.0000E+01",
                                 "     TOTAL INTO WSS FROM EXTERNAL SOURCES =       5.0000E+00",
                                 "     TOTAL OUT OF WSS TO MODEL            =       1.2000E+01",
                                 "     TOTAL OUT OF WSS TO EXTERNAL SINKS   =       3.0000E+00",
                                 "     DIFFERENCE (TOTAL IN - TOTAL OUT)    =       0.0000E+00"})
            EXPECT_TRUE(has_line(listing, line)) << line;
        EXPECT_TRUE(has_line(listing, c.saved));
        const std::vector<BudgetTable> budgets = budget_tables(listing);
        ASSERT_EQ(budgets.size(), 1u);
        ASSERT_NE(budgets[0].term(WSS), nullptr);
        EXPECT_NEAR(budgets[0].term(WSS)->rate_in, 12.0, 1e-4);
        EXPECT_NEAR(budgets[0].term(WSS)->rate_out, 10.0, 1e-4);
        EXPECT_NEAR(budgets[0].term("   CONSTANT HEAD")->rate_out, c.fixed_cells_in, 1e-4);
        EXPECT_LE(std::fabs(rate_percent_discrepancy(budgets[0])), 0.01);
        // The point is not a cell: the cell record holds no extraction.
        const std::vector<CbbRecord> cells = records(m, c.name_file[0] == 'c' ? "c.cbb" : "w.cbb", " WSS GW PUMING  ");
        ASSERT_EQ(cells.size(), 1u);
        EXPECT_EQ(cells[0].values, (std::vector<float>{0.0f, 0.0f, 0.0f}));
        const std::vector<CbbRecord> applied =
            records(m, c.name_file[0] == 'c' ? "c.olb" : "w.olb", " WSS OLF REAPP  ");
        ASSERT_EQ(applied.size(), 1u);
        EXPECT_EQ(applied[0].values, (std::vector<float>{3.0f, 0.0f, 9.0f}));
        if (c.name_file[0] == 'w') {
            // The well's record: its row, the column of its last layer.
            const std::vector<CbbRecord> well = records(m, "w.cbb", "WSS FWL5 PUMPING");
            ASSERT_EQ(well.size(), 1u);
            EXPECT_EQ(well[0].values, (std::vector<float>{-10.0f}));
        }
    }
}

// In process: the nodal balance of node 7 closes
// with the extraction in it; one zone over every node repeats the
// water-supply entry.
TEST(WssChannelWell, NodalBalanceAndZoneOfThePoint) {
    for (const PointCase& c : CASES) {
        SCOPED_TRACE(c.name);
        // No head saving here: at a head-saving step the nodal balance is
        // written to its file, which this in-process run does not open.
        ProgramModelRun m(FIXTURE, {{"w.oc", "SAVE HEAD\n", ""}});
        SharedData s;
        const int nodes = 7;
        ask_one_zone(s, nodes, true);
        const RunResult r = m.run_in_process(s, c.name_file);
        ASSERT_EQ(r.exit_status, 0) << r.console;
        ASSERT_EQ(s.TOTAL_NODE_COUNT, nodes);
        EXPECT_NEAR(alistmb(s, 7, 1), 0.0f, 1e-4f);
        EXPECT_NEAR(alistmb(s, 7, 2), c.through_node, 1e-4f);
        bool seen = false;
        for (int t = 1; t < s.BUDGET_TERM_COUNT; ++t) {
            const BudgetEntry& e = s.BUDGET_TABLE[static_cast<std::size_t>(t - 1)];
            if (e.label != WSS) continue;
            seen = true;
            EXPECT_NEAR(zone_flow(s, 1, t, 1), 12.0, 1e-4);
            EXPECT_NEAR(zone_flow(s, 2, t, 1), 10.0, 1e-4);
        }
        EXPECT_TRUE(seen);
    }
}

}  // namespace wss_channel_well_test
}  // namespace pelorin::test

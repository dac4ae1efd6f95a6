// A small V-catchment over an aquifer: two hillslopes of 2 by 4 cells of
// 100 (cross slope 0.05, Manning n 0.015) around a middle column 20 wide (n
// 0.15) that slopes 0.02 towards row 4, where a zero-depth-gradient outlet
// lets the water out; a wet start (5 cm above the bed), rain of 1e-4 on
// every overland node, a bed leakance of 1e-6 into one confined layer
// (transmissivity 0.01, storage 1e-3) whose last row is fixed at 5. Five
// steps of 20 under adaptive time stepping, which writes the nodal flux
// balance. Observation points 101 (cell 2, 2), 202 (overland node 2, 2) and
// 203 (the outlet node); zones 1, 2, 3 the left hillslope, the middle
// column and the right hillslope, the same for the cells and the overland
// nodes (read from the zone file), composite zone A of zones 1 and 3.
//
// Whether the packages save their cell-by-cell flows (units of the flow
// package, the overland package and the recharge package, the step's save
// flag) changes none of the observation, zone-budget and nodal-balance
// files; with every equation closed each zone table balances.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "support/program_model_run.hpp"
#include "support/zone_budget_file.hpp"

namespace pelorin::test {
namespace znb_obs_v_catchment_test {

const char* FIXTURE = "tests/models/znb_obs_v_catchment";

const FileEdit SAVE_FLAG{"v.ato", "         0         1         1         0", "         0         1         1         1"};
const std::vector<FileEdit> UNITS = {{"v.bcf", "         0         0", "         0        50"},
                                     {"v.olf", "         0         1         0", "         0         1        55"},
                                     {"v.rch", "         1         0", "         1        57"}};

struct Outputs {
    std::vector<unsigned char> points, fluxes, balance;
    std::vector<std::string> zones;
};

Outputs run_with(const std::vector<FileEdit>& edits) {
    ProgramModelRun m(FIXTURE, edits);
    const RunResult r = m.run("v.nam");
    EXPECT_EQ(r.exit_status, 0) << r.console;
    return {read_bytes(m.path("v.obw")), read_bytes(m.path("v.obv")), read_bytes(m.path("v.nfb")), m.lines("v.zbo")};
}

TEST(ZnbObsVCatchment, SavingCellByCellFlowsChangesNoOtherOutput) {
    const Outputs none = run_with({});
    // Every zone table of the five steps balances: the overland flow
    // between the zones is on its zone lines.
    const std::vector<ZoneBudgetTable> tables = zone_budget_tables(none.zones);
    ASSERT_EQ(tables.size(), 20u);   // three zones and composite A, five steps
    for (const ZoneBudgetTable& t : tables) {
        SCOPED_TRACE("zone " + t.name + " step " + std::to_string(t.kstp));
        EXPECT_GT(t.total_in, 1.0);
        EXPECT_LE(std::fabs(t.percent), 0.01);
    }
    // Point 202 of the flux file, in the first step: its flows across the
    // right face (towards the middle column) and the front face (down the
    // slope).
    const std::string heading = " IN OLF OBS NODE (VX, VY, VZ)";
    const auto at = std::search(none.fluxes.begin(), none.fluxes.end(), heading.begin(), heading.end());
    ASSERT_NE(at, none.fluxes.end());
    std::int32_t id = 0;
    float time = 0.0f, vx = 0.0f, vy = 0.0f;
    const unsigned char* record = &*at + heading.size();
    std::memcpy(&id, record, 4);
    std::memcpy(&time, record + 4, 4);
    std::memcpy(&vx, record + 8, 4);
    std::memcpy(&vy, record + 12, 4);
    EXPECT_EQ(id, 202);
    EXPECT_EQ(time, 20.0f);
    EXPECT_GT(vx, 0.01f);
    EXPECT_GT(vy, 0.01f);
    const ZoneBudgetTable& middle = tables[1];
    EXPECT_GT(middle.in_zones.at(1), 1.0);   // the left hillslope runs off into the middle column
    EXPECT_GT(middle.in_zones.at(3), 1.0);

    struct Case {
        const char* name;
        std::vector<FileEdit> edits;
    };
    const Case cases[] = {{"units and save flag", joined_edits(UNITS, {SAVE_FLAG})},
                          {"units without the save flag", UNITS},
                          {"the save flag without units", {SAVE_FLAG}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outputs saved = run_with(c.edits);
        EXPECT_EQ(saved.points, none.points);
        EXPECT_EQ(saved.fluxes, none.fluxes);
        EXPECT_EQ(saved.balance, none.balance);
        EXPECT_EQ(saved.zones, none.zones);
    }
}

}  // namespace znb_obs_v_catchment_test
}  // namespace pelorin::test

// Well-mixed surface water of constant volume V fed by a point source of
// Q = 1 at C = 1 and drained at the same rate through a critical-depth
// boundary, in steady flow, from C = 0: C(t) = 1 - exp(-Q t / V); implicit
// steps of dt give C_k = 1 - (1 + Q dt / V)^-k.
//  - pm.*: one overland node of 10 by 10. The depth above the outlet level
//    (bed + rill height 0.001) is d = (Q / (width sqrt(g)))^(2/3) = 0.1006415
//    with width 10 and g = 9.81, so V = 100 (0.001 + d) = 10.16415; dt 0.2.
//  - cm.*: one rectangular channel segment 5 wide and 20 long, rill height
//    1e-6: d = (Q / (5 sqrt(g)))^(2/3) = 0.1597584, V = 100 (1e-6 + d) =
//    15.97594; dt 0.3.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "support/listing_check.hpp"
#include "support/program_model_run.hpp"
#include "support/transport_budget_table.hpp"

namespace pelorin::test {
namespace test_tr_pond_mixing_test {

const char* FIXTURE = "tests/models/tr_pond_mixing";

// The saved records whose label starts with `stem`.
std::vector<LayerRecord> records_of(const std::vector<LayerRecord>& all, const std::string& stem) {
    std::vector<LayerRecord> out;
    for (const LayerRecord& r : all)
        if (r.label.rfind(stem, 0) == 0) out.push_back(r);
    return out;
}

TEST(TrPondMixing, MixedSurfaceWaterApproachesTheInflowConcentration) {
    struct Case {
        const char* name_file;
        const char* listing;
        const char* records;
        const char* stem;
        double V, dt;
        std::size_t steps;
    };
    const double Q = 1.0;
    const std::vector<Case> cases = {
        {"pm.nam", "pm.lst", "pm.ucn", "OLF CONC", 100.0 * (0.001 + 0.1006415), 0.2, 160},
        {"cm.nam", "cm.lst", "cm.ucn", "CHF CONC", 100.0 * (1.0e-6 + 0.1597584), 0.3, 170},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name_file);
        ProgramModelRun m(FIXTURE);
        const RunResult r = m.run(c.name_file);
        const std::vector<std::string> lst = m.lines(c.listing);
        ASSERT_EQ(r.exit_status, 0) << r.console << joined(lst);
        const std::vector<LayerRecord> mixed = records_of(m.layer_records(c.records), c.stem);
        ASSERT_EQ(mixed.size(), c.steps);
        for (std::size_t k = 0; k < mixed.size(); ++k) {
            ASSERT_EQ(mixed[k].values.size(), 1u);
            EXPECT_NEAR(mixed[k].totim, c.dt * static_cast<double>(k + 1), 1e-4);
            const double implicit = 1.0 - std::pow(1.0 + Q * c.dt / c.V, -static_cast<double>(k + 1));
            EXPECT_NEAR(mixed[k].values[0], implicit, 2e-5) << "step " << k + 1;
        }
        // Within 1 percent of the formula at the steps nearest t = V/Q and 3 V/Q.
        for (double t : {c.V / Q, 3.0 * c.V / Q}) {
            const std::size_t k = static_cast<std::size_t>(std::lround(t / c.dt));
            ASSERT_LE(k, mixed.size());
            const double exact = 1.0 - std::exp(-Q * c.dt * static_cast<double>(k) / c.V);
            EXPECT_NEAR(mixed[k - 1].values[0], exact, 0.01 * exact) << "step " << k;
        }
        // The species budget closes, and the stored mass is V C.
        const TransportBudgetValue percent = transport_budget_percent(lst);
        ASSERT_TRUE(percent.found) << joined(lst);
        EXPECT_LE(std::abs(percent.cumulative), 0.01);
        EXPECT_LE(std::abs(percent.rate), 0.01);
        const TransportBudgetValue stored = transport_budget_value(lst, "STORAGE GAIN IN WATER =", true);
        EXPECT_NEAR(stored.cumulative, c.V * mixed.back().values[0], 1e-3 * c.V);
    }
}

}  // namespace test_tr_pond_mixing_test
}  // namespace pelorin::test

// A closed pond: one overland node of 10 by 10 at depth 0.5 (V = 50) over a
// fixed cell at the same head, so no water moves; one species decays at
// lambda = 0.1 from C0 = 1 in 100 steps of 0.1. The implicit decay gives
// C_k = (1 + lambda dt)^-k, and C = exp(-lambda t) within 1 percent at
// t = 1 / lambda. With linear sorption (K = 0.5, sorbed decay 0.2) the
// pond holds (1 + K) V C and loses (lambda + 0.2 K) V C, and the sorbed
// decay of the budget is K 0.2 V C.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "support/listing_check.hpp"
#include "support/program_model_run.hpp"
#include "support/transport_budget_table.hpp"

namespace pelorin::test {
namespace test_tr_pond_decay_test {

const char* FIXTURE = "tests/models/tr_pond_decay";

std::vector<LayerRecord> pond_records(const ProgramModelRun& m) {
    std::vector<LayerRecord> out;
    for (const LayerRecord& r : m.layer_records("pd.ucn"))
        if (r.label.rfind("OLF CONC", 0) == 0) out.push_back(r);
    return out;
}

// Linear sorption of the pond (K 0.5 read with the overland transport
// properties; the cell's K 0) and a sorbed decay of 0.2.
const std::vector<FileEdit> SORBED = {
    {"pd.btn", "         0         1         0         0         1", "         1         1         0         0         1"},
    {"pd.btn", "CONSTANT 0.25\n       0.0\n", "CONSTANT 0.25\nCONSTANT 1.0\n       0.0\nCONSTANT 0.0\n"},
    {"pd.btn", "         0       0.1\n         0       0.0\n", "         0       0.1\n         0       0.2\n"},
    {"pd.olf", "CONSTANT 0.0\nCONSTANT 1.0\n", "CONSTANT 0.0\nCONSTANT 0.5\nCONSTANT 1.0\n"},
};

TEST(TrPondDecay, ClosedPondDecaysAndItsBudgetCloses) {
    struct Case {
        const char* what;
        std::vector<FileEdit> edits;
        double K, sorbed_decay;
    };
    const double V = 50.0, lambda = static_cast<double>(0.1f), dt = 0.1;
    for (const Case& c : {Case{"dissolved only", {}, 0.0, 0.0}, Case{"linear sorption", SORBED, 0.5, 0.2}}) {
        SCOPED_TRACE(c.what);
        ProgramModelRun m(FIXTURE, c.edits);
        const RunResult r = m.run("pd.nam");
        const std::vector<std::string> lst = m.lines("pd.lst");
        ASSERT_EQ(r.exit_status, 0) << r.console << joined(lst);
        const std::vector<LayerRecord> pond = pond_records(m);
        ASSERT_EQ(pond.size(), 100u);
        const double rate = (lambda + static_cast<double>(static_cast<float>(c.sorbed_decay)) * c.K) / (1.0 + c.K);
        for (std::size_t k = 0; k < pond.size(); ++k) {
            const double implicit = std::pow(1.0 + rate * dt, -static_cast<double>(k + 1));
            EXPECT_NEAR(pond[k].values[0], implicit, 2e-6) << "step " << k + 1;
        }
        const double C = pond.back().values[0];
        EXPECT_NEAR(C, std::exp(-rate * 10.0), 0.01 * std::exp(-rate * 10.0));
        const TransportBudgetValue water = transport_budget_value(lst, "DECAY IN WATER   =", true);
        const TransportBudgetValue soil = transport_budget_value(lst, "DECAY ON SOIL    =", true);
        ASSERT_TRUE(water.found && soil.found) << joined(lst);
        EXPECT_NEAR(water.rate, lambda * V * C, 1e-4);
        EXPECT_NEAR(soil.rate, c.K * c.sorbed_decay * V * C, 1e-4);
        // Everything the pond held at the start has decayed or is still there.
        const TransportBudgetValue loss = transport_budget_value(lst, "STORAGE LOSS IN WATER =", false);
        EXPECT_NEAR(loss.cumulative, V * (1.0 - C), 1e-3);
        const TransportBudgetValue percent = transport_budget_percent(lst);
        ASSERT_TRUE(percent.found);
        EXPECT_LE(std::abs(percent.cumulative), 0.01);
        EXPECT_LE(std::abs(percent.rate), 0.01);
    }
}

}  // namespace test_tr_pond_decay_test
}  // namespace pelorin::test

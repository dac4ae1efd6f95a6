// A ponded strip: three overland nodes of 10 by 10 (bed 10, ponded well
// above the rill height, so the depth factor of the exchange is 1 in every
// formulation) over one confined layer; a source of 0.2 at node 1, the
// water leaks through the bed (C = 1e-4 x 100 = 0.01) and leaves at cell 3,
// held at 5. The same model coupled (ISCHEME 1) and decoupled (scheme 2
// with MXITERDC 5, scheme 3), in one steady period and in ten transient
// steps of 100 from the ponded start.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "support/flow_model_run.hpp"
#include "support/listing_check.hpp"
#include "support/program_model_run.hpp"
#include "support/test_support.hpp"

namespace pelorin::test {
namespace dc_ponded_strip_test {

const char* FIXTURE = "tests/models/dc_ponded_strip";
constexpr double C = static_cast<double>(1.0e-4f) * 100.0;
constexpr double DC_ABS_TOL = static_cast<double>(1.0e-7f);
// The saved heads are 4-byte: near 12 one unit of their last place is 9.5e-7.
constexpr double HEAD_TOLERANCE = 10.0 * DC_ABS_TOL + 9.6e-7;

struct Outcome {
    std::array<double, 6> heads{};     // cells 1-3, then the overland nodes 1-3
    std::array<double, 3> exchange{};  // C (h_s - h_c) per node, into the aquifer
    double cumulative_exchange = 0.0;  // "  FROM OLF TO GW" out, cumulative, at the end
    double worst_discrepancy = 0.0;    // largest |percent discrepancy| of the steps' rates
    int exit_status = -1;
};

// The run, its saved heads of the last step ("            HEAD" of the
// cells, "        OLF HEAD" of the nodes, 4-byte) and its budget tables.
Outcome run_case(const std::string& name_file, const std::string& stem) {
    ProgramModelRun run(FIXTURE);
    SharedData s;
    Outcome o;
    o.exit_status = run.run_in_process(s, name_file).exit_status;
    for (const LayerRecord& r : run.layer_records(stem + ".hds")) {
        if (r.values.size() != 3) continue;
        const std::size_t first = r.label == "        OLF HEAD" ? 3 : 0;
        for (std::size_t i = 0; i < 3; ++i) o.heads[first + i] = static_cast<double>(r.values[i]);
    }
    for (std::size_t k = 0; k < 3; ++k) o.exchange[k] = C * (o.heads[3 + k] - o.heads[k]);
    const std::vector<BudgetTable> tables = budget_tables(run.lines(stem + ".lst"));
    for (const BudgetTable& t : tables)
        o.worst_discrepancy = std::max(o.worst_discrepancy, std::fabs(rate_percent_discrepancy(t)));
    if (!tables.empty()) {
        const BudgetTableTerm* down = tables.back().term("  FROM OLF TO GW");
        if (down != nullptr) o.cumulative_exchange = down->cumulative_out;
    }
    return o;
}

TEST(DcPondedStrip, DecoupledSteadyStateIsTheCoupledOne) {
    const Outcome coupled = run_case("s1.nam", "s");
    ASSERT_EQ(coupled.exit_status, 0);
    // All of the source leaks into the aquifer.
    EXPECT_NEAR(coupled.exchange[0] + coupled.exchange[1] + coupled.exchange[2], 0.2, 1e-6);
    EXPECT_GT(coupled.heads[3], 10.5);
    for (const char* name : {"s2.nam", "s3.nam"}) {
        SCOPED_TRACE(name);
        const Outcome o = run_case(name, "s");
        ASSERT_EQ(o.exit_status, 0);
        for (std::size_t i = 0; i < 6; ++i) EXPECT_NEAR(o.heads[i], coupled.heads[i], HEAD_TOLERANCE) << i;
        for (std::size_t k = 0; k < 3; ++k)
            EXPECT_NEAR(o.exchange[k], coupled.exchange[k], 10.0 * DC_ABS_TOL) << k;
        EXPECT_LE(o.worst_discrepancy, 0.1);
    }
}

TEST(DcPondedStrip, TransientExchangeVolumeAgreesAndEveryStepBalances) {
    const Outcome coupled = run_case("t1.nam", "t");
    ASSERT_EQ(coupled.exit_status, 0);
    ASSERT_GT(coupled.cumulative_exchange, 100.0);
    EXPECT_LE(coupled.worst_discrepancy, 0.1);
    for (const char* name : {"t2.nam", "t3.nam"}) {
        SCOPED_TRACE(name);
        const Outcome o = run_case(name, "t");
        ASSERT_EQ(o.exit_status, 0);
        EXPECT_NEAR(o.cumulative_exchange, coupled.cumulative_exchange, 0.01 * coupled.cumulative_exchange);
        EXPECT_LE(o.worst_discrepancy, 0.1);
    }
}

// The transient strip under a canopy (interception storage, INDINS 1) of
// capacity 0.01 x 2 = 0.02 per unit area, empty at the start, under a
// precipitation of 1e-4 with no potential evaporation; its throughfall is
// the recharge of the overland nodes. By hand, over the three columns of
// 100: 30 of precipitation in 1000, of which 3 x 100 x 0.02 = 6 fill the
// canopy by t = 200 and 24 fall through. The decoupled sub-steps run the
// canopy over each sub-step, and every pass starts from its storage at the
// step start: the canopy and the surface budgets measure the step's storage
// change from that start, and the exchange volume stays the coupled one.
TEST(DcPondedStrip, CanopyStorageIsBookedOverTheWholeStep) {
    struct Terms {
        double precipitation = 0.0, canopy = 0.0, throughfall = 0.0, exchange = 0.0, worst = 0.0;
        int exit_status = -1;
    };
    auto run_canopy = [](const std::string& name_file) {
        ProgramModelRun run(FIXTURE);
        SharedData s;
        Terms t;
        t.exit_status = run.run_in_process(s, name_file).exit_status;
        const std::vector<BudgetTable> tables = budget_tables(run.lines("t.lst"));
        EXPECT_EQ(tables.size(), 10u);
        if (tables.empty()) return t;
        for (const BudgetTable& table : tables)
            t.worst = std::max(t.worst, std::fabs(rate_percent_discrepancy(table)));
        const BudgetTable& end = tables.back();
        const BudgetTableTerm* precipitation = end.term("PRECIPITATION   ");
        const BudgetTableTerm* canopy = end.term("INTERCEPT. STOR.");
        const BudgetTableTerm* throughfall = end.term("RECH. TO GROUND ");
        const BudgetTableTerm* exchange = end.term("  FROM OLF TO GW");
        EXPECT_TRUE(precipitation && canopy && throughfall && exchange);
        if (!(precipitation && canopy && throughfall && exchange)) return t;
        t.precipitation = precipitation->cumulative_in;
        t.canopy = canopy->cumulative_out - canopy->cumulative_in;
        t.throughfall = throughfall->cumulative_out;
        t.exchange = exchange->cumulative_out;
        return t;
    };
    const Terms coupled = run_canopy("p1.nam");
    ASSERT_EQ(coupled.exit_status, 0);
    for (const char* name : {"p1.nam", "p2.nam", "p3.nam"}) {
        SCOPED_TRACE(name);
        const Terms t = std::string(name) == "p1.nam" ? coupled : run_canopy(name);
        ASSERT_EQ(t.exit_status, 0);
        EXPECT_NEAR(t.precipitation, 30.0, 1e-4);
        EXPECT_NEAR(t.canopy, 6.0, 1e-4);
        EXPECT_NEAR(t.throughfall, 24.0, 1e-4);
        EXPECT_NEAR(t.exchange, coupled.exchange, 0.01 * coupled.exchange);
        EXPECT_LE(t.worst, 0.1);
    }
}

}  // namespace dc_ponded_strip_test
}  // namespace pelorin::test

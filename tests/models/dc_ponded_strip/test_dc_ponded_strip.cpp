// A ponded strip: three overland nodes of 10 by 10 (bed 10, ponded well
// above the rill height, so the depth factor of the exchange is 1 in every
// formulation) over one confined layer; a source of 0.2 at node 1, the
// water leaks through the bed (C = 1e-4 x 100 = 0.01) and leaves at cell 3,
// held at 5. The same model coupled (ISCHEME 1) and decoupled (scheme 2
// with MXITERDC 5, scheme 3), in one steady period and in ten transient
// steps of 100 from the ponded start; then under a canopy, and under
// complex evapotranspiration that evaporates the ponded water.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "support/flow_model_run.hpp"
#include "support/listing_check.hpp"
#include "support/program_model_run.hpp"
#include "support/test_support.hpp"
#include "utilities/fortran_io.hpp"

namespace pelorin::test {
namespace dc_ponded_strip_test {

const char* FIXTURE = "tests/models/dc_ponded_strip";
constexpr double C = static_cast<double>(1.0e-4f) * 100.0;
constexpr double DC_ABS_TOL = static_cast<double>(1.0e-7f);
// The saved heads are 4-byte: near 12 one unit of their last place is 9.5e-7.
constexpr double HEAD_TOLERANCE = 10.0 * DC_ABS_TOL + 9.6e-7;
// Over the transient steps the decoupled exchange lags within each step:
// under complex evapotranspiration the end heads of the two schemes part by
// 6e-4 near 12 (the ponds' missing evaporation would part them by 0.1).
constexpr double TRANSIENT_HEAD_TOLERANCE = 1.0e-3;

struct Outcome {
    std::array<double, 6> heads{};     // cells 1-3, then the overland nodes 1-3
    std::array<double, 3> exchange{};  // C (h_s - h_c) per node, into the aquifer
    double cumulative_exchange = 0.0;  // "  FROM OLF TO GW" out, cumulative, at the end
    double worst_discrepancy = 0.0;    // largest |percent discrepancy| of the steps' rates
    int exit_status = -1;
    std::vector<BudgetTable> tables;   // the budget table of every step
    std::vector<std::string> listing;
};

// The run, its saved heads of the last step ("            HEAD" of the
// cells, "        OLF HEAD" of the nodes, 4-byte) and its budget tables.
Outcome run_case(const std::string& name_file, const std::string& stem, const std::vector<FileEdit>& edits = {}) {
    ProgramModelRun run(FIXTURE, edits);
    SharedData s;
    Outcome o;
    o.exit_status = run.run_in_process(s, name_file).exit_status;
    for (const LayerRecord& r : run.layer_records(stem + ".hds")) {
        if (r.values.size() != 3) continue;
        const std::size_t first = r.label == "        OLF HEAD" ? 3 : 0;
        for (std::size_t i = 0; i < 3; ++i) o.heads[first + i] = static_cast<double>(r.values[i]);
    }
    for (std::size_t k = 0; k < 3; ++k) o.exchange[k] = C * (o.heads[3 + k] - o.heads[k]);
    o.listing = run.lines(stem + ".lst");
    o.tables = budget_tables(o.listing);
    for (const BudgetTable& t : o.tables)
        o.worst_discrepancy = std::max(o.worst_discrepancy, std::fabs(rate_percent_discrepancy(t)));
    if (!o.tables.empty()) {
        const BudgetTableTerm* down = o.tables.back().term("  FROM OLF TO GW");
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

// The strip under complex evapotranspiration with no canopy (e.ipt) over a
// pseudo-soil layer of top 4 that the leakage keeps saturated (e.bcf): a
// potential of 2e-4 over each column of 100, half of it the transpiration
// share (C2 0.5, no roots, so none transpires), the other half evaporating
// from the ponded water (soil evaporation 1 at the overland plane, 0 in the
// cell). The ponds stand far deeper than 0.01, so each node loses its full
// 2e-4 x 100 x 0.5 = 0.01. Coupled, the global system takes that sink; in
// the decoupled sub-steps the surface rows take it from the coupling,
// whatever value above 0 the scheme index has.
const double PONDED_EVAPORATION = 3.0 * 0.01;

std::vector<FileEdit> under_complex_et(const std::string& name_file, int indetr) {
    return {{name_file, "BCF 11 s.bcf", "BCF 11 e.bcf\nIPT 31 e.ipt"},
            {"e.ipt", "         0         1", "         0" + fio::format("(I10)", indetr)}};
}

// The steady strip: what the ponds lose is booked as complex
// evapotranspiration and no longer reaches the aquifer, and the decoupled
// heads are the coupled ones; every decoupled pass is one sub-step of the
// whole step, and the passes end on agreement.
TEST(DcPondedStrip, PondedEvaporationUnderComplexEtInEveryScheme) {
    for (const int indetr : {1, 3}) {
        SCOPED_TRACE("INDETR " + std::to_string(indetr));
        const Outcome coupled = run_case("s1.nam", "s", under_complex_et("s1.nam", indetr));
        ASSERT_EQ(coupled.exit_status, 0);
        for (const char* name : {"s1.nam", "s2.nam", "s3.nam"}) {
            SCOPED_TRACE(name);
            const Outcome o = std::string(name) == "s1.nam" ? coupled : run_case(name, "s", under_complex_et(name, indetr));
            ASSERT_EQ(o.exit_status, 0);
            EXPECT_GE(find_block(o.listing, {" INDEX FOR USING COMPLEX ET SCHEME ........(INDETR)  =  " +
                                             fio::format("(I13)", indetr)}),
                      0);
            ASSERT_EQ(o.tables.size(), 1u);
            const BudgetTable& t = o.tables[0];
            const BudgetTableTerm* et = t.term(" ET AND EVP FLUX");
            const BudgetTableTerm* down = t.term("  FROM OLF TO GW");
            const BudgetTableTerm* held = t.term("   CONSTANT HEAD");
            ASSERT_TRUE(et && down && held);
            EXPECT_NEAR(et->rate_out, PONDED_EVAPORATION, 1e-6);
            EXPECT_EQ(et->rate_in, 0.0);
            EXPECT_NEAR(down->rate_out, 0.2 - PONDED_EVAPORATION, 1e-6);
            EXPECT_NEAR(held->rate_out, 0.2 - PONDED_EVAPORATION, 1e-6);
            EXPECT_NEAR(o.exchange[0] + o.exchange[1] + o.exchange[2], 0.2 - PONDED_EVAPORATION, 1e-5);
            for (std::size_t i = 0; i < 6; ++i) EXPECT_NEAR(o.heads[i], coupled.heads[i], HEAD_TOLERANCE) << i;
            EXPECT_LE(o.worst_discrepancy, 0.01);
            const auto count = [&o](const std::string& start) {
                return std::count_if(o.listing.begin(), o.listing.end(),
                                     [&start](const std::string& l) { return l.rfind(start, 0) == 0; });
            };
            const auto passes = count(" DECOUPLED ITERATION # ");
            EXPECT_EQ(count(" DECOUPLED SUB-TIME LOOP # "), passes);
            if (std::string(name) == "s1.nam") {
                EXPECT_EQ(passes, 0);
            } else {
                EXPECT_GE(passes, 2);
                EXPECT_LE(passes, 5);
                EXPECT_EQ(count(" DECOUPLE ITERATION DID NOT CONV."), 0);
            }
        }
    }
}

// The ten transient steps from the ponded start: every step's ponds lose
// the full evaporation, the exchange volume and the end heads stay the
// coupled ones, and every step balances.
TEST(DcPondedStrip, TransientPondedEvaporationUnderComplexEt) {
    const Outcome coupled = run_case("t1.nam", "t", under_complex_et("t1.nam", 2));
    ASSERT_EQ(coupled.exit_status, 0);
    for (const char* name : {"t1.nam", "t2.nam", "t3.nam"}) {
        SCOPED_TRACE(name);
        const Outcome o = std::string(name) == "t1.nam" ? coupled : run_case(name, "t", under_complex_et(name, 2));
        ASSERT_EQ(o.exit_status, 0);
        ASSERT_EQ(o.tables.size(), 10u);
        for (const BudgetTable& t : o.tables) {
            const BudgetTableTerm* et = t.term(" ET AND EVP FLUX");
            ASSERT_NE(et, nullptr);
            EXPECT_NEAR(et->rate_out, PONDED_EVAPORATION, 1e-6) << t.kstp;
        }
        EXPECT_NEAR(o.tables.back().term(" ET AND EVP FLUX")->cumulative_out, 1000.0 * PONDED_EVAPORATION, 1e-4);
        EXPECT_NEAR(o.cumulative_exchange, coupled.cumulative_exchange, 0.01 * coupled.cumulative_exchange);
        for (std::size_t i = 0; i < 6; ++i) EXPECT_NEAR(o.heads[i], coupled.heads[i], TRANSIENT_HEAD_TOLERANCE) << i;
        EXPECT_LE(o.worst_discrepancy, 0.1);
    }
}

}  // namespace dc_ponded_strip_test
}  // namespace pelorin::test

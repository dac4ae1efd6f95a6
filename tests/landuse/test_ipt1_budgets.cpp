// The budgets of the interception package on columns laid out in memory:
// the six canopy entries and their zone terms by hand over two steps and in
// a steady period, the complex-ET entry with its nodal balance, zones and
// transport flows for the saturated two-layer column, and the stops of the
// scratch arrays.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "basic/budget.hpp"
#include "landuse/ipt1.hpp"
#include "landuse/ipt1_column_fixture.hpp"
#include "support/test_support.hpp"

namespace pelorin::test {
namespace ipt1_budgets_test {

::testing::AssertionResult close(double actual, double expected) {
    if (std::fabs(actual - expected) <= 1e-6 * std::fabs(expected) + 1e-12) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << actual << " is not " << expected;
}

// Zones 1 .. count over every node, all accumulators empty.
void zones(SharedData& s, int count, const std::vector<std::int32_t>& numbers) {
    s.ZONE_BUDGET_FLAG = 1;
    s.ZONE_COUNT = count;
    s.ZONE_NUMBERS = numbers;
    s.ZONE_FLOWS.clear();
    const std::size_t pairs = 2 * static_cast<std::size_t>((count + 1) * (count + 1));
    s.ZONE_PAIR_FLOWS.assign(pairs, 0.0);
    s.ZONE_PAIR_FLOWS_H1 = s.ZONE_PAIR_FLOWS_H2 = s.ZONE_PAIR_FLOWS_VERT = s.ZONE_PAIR_FLOWS;
}

double zone_in(SharedData& s, int term, int zone) { return zone_flow(s, 1, term, zone); }
double zone_out(SharedData& s, int term, int zone) { return zone_flow(s, 2, term, zone); }

// ---------------------------------------------------------------- interception

// Column 1 of the hand case (capacity 0.002, precipitation 0.005, potential
// 0.001, step 1); column 2 does not take part and holds values that must
// not be counted.
struct CanopyModel {
    IptColumnModel m{2, 1, 1, 1, 0, false};
    CanopyModel() {
        InterceptionPackage& p = m.p;
        SharedData& s = m.s;
        p.IBNDIPT = {1, 0};
        m.set_columns(p.IPT_CANOPY_PARAMETER(s), 0.001f);
        m.set_columns(p.IPT_LAI(s), 2.0f);
        m.set_columns(p.IPT_PRECIPITATION(s), 0.005f);
        m.set_columns(p.IPT_PET(s), 0.001f);
        p.IPT_STORAGE(s)(2) = 9.0f;
        p.IPT_PET_BELOW_CANOPY(s)(2) = 9.0f;
        zones(s, 2, {2, 1});
    }
    // A step: the step start, the attempt's interception step, the budget.
    void step(int iss) {
        SharedData& s = m.s;
        InterceptionPackage& p = m.p;
        s.ISS = iss;
        p.IPT_STORAGE_OLD(s)(1) = p.IPT_STORAGE(s)(1);
        IPT1_INTERCEPTION_STEP(s, p, p.IPT_PET(s), m.rch, s.DELT);
        BUDGET_BEGIN_PHASE(s);
        s.ZONE_FLOWS.clear();
        m.rch.RECH_WRITTEN.clear();
        IPT1_BUDGET_INTERCEPTION(s, p, p.IPT_PET(s), m.rch);
        // The throughfall was written again, in the canopy column only.
        EXPECT_EQ(m.rch.RECH_WRITTEN, (std::vector<std::uint8_t>{1, 0}));
    }
};

struct Entry {
    const char* label;
    double in, out;
};

void expect_entries(const SharedData& s, const std::vector<Entry>& entries) {
    ASSERT_EQ(s.BUDGET_TERM_COUNT, static_cast<int>(entries.size()) + 1);
    for (std::size_t t = 0; t < entries.size(); ++t) {
        SCOPED_TRACE(entries[t].label);
        const BudgetEntry& e = s.BUDGET_TABLE[t];
        EXPECT_EQ(e.label, entries[t].label);
        EXPECT_TRUE(close(e.rate_in, entries[t].in));
        EXPECT_TRUE(close(e.rate_out, entries[t].out));
    }
}

TEST(Ipt1BudgetInterception, TwoStepsByHandWithTheirZoneTerms) {
    CanopyModel c;
    SharedData& s = c.m.s;
    // Step 1: storage gained 0.001 (out), precipitation 0.005 in, canopy
    // evaporation 0.001 out, throughfall 0.003 out, potentials 0.001 and 0.
    c.step(0);
    expect_entries(s, {{"INTERCEPT. STOR.", 0.0, 0.001},
                       {"PRECIPITATION   ", 0.005, 0.0},
                       {"EVP. CANOPY     ", 0.0, 0.001},
                       {"RECH. TO GROUND ", 0.0, 0.003},
                       {"TOT PET POSSIBLE", 0.001, 0.001},
                       {"PET BELOW CANOPY", 0.0, 0.0}});
    EXPECT_TRUE(close(c.m.p.IPT_STORAGE(s)(1), 0.001));
    EXPECT_TRUE(close(c.m.rch.RECH(s)(1), 0.003));
    EXPECT_EQ(c.m.p.IPT_STORAGE(s)(2), 9.0f);
    // The column's zone (2, its layer-1 cell) takes the four water terms by
    // the signs of the table; zone 1, under the column that does not take
    // part, nothing; the potentials never reach the zones.
    EXPECT_TRUE(close(zone_out(s, 1, 2), 0.001));
    EXPECT_TRUE(close(zone_in(s, 2, 2), 0.005));
    EXPECT_TRUE(close(zone_out(s, 3, 2), 0.001));
    EXPECT_TRUE(close(zone_out(s, 4, 2), 0.003));
    for (int t = 1; t <= 6; ++t) {
        EXPECT_EQ(zone_in(s, t, 1) + zone_out(s, t, 1), 0.0) << t;
        if (t != 2) {
            EXPECT_EQ(zone_in(s, t, 2), 0.0) << t;
        }
    }
    EXPECT_EQ(zone_out(s, 5, 2) + zone_in(s, 5, 2) + zone_out(s, 6, 2) + zone_in(s, 6, 2), 0.0);

    // Step 2 without precipitation: the 0.001 held is released (in) and
    // evaporates; no throughfall.
    c.m.set_columns(c.m.p.IPT_PRECIPITATION(s), 0.0f);
    c.step(0);
    expect_entries(s, {{"INTERCEPT. STOR.", 0.001, 0.0},
                       {"PRECIPITATION   ", 0.0, 0.0},
                       {"EVP. CANOPY     ", 0.0, 0.001},
                       {"RECH. TO GROUND ", 0.0, 0.0},
                       {"TOT PET POSSIBLE", 0.001, 0.001},
                       {"PET BELOW CANOPY", 0.0, 0.0}});
    EXPECT_TRUE(close(zone_in(s, 1, 2), 0.001));
    EXPECT_EQ(zone_out(s, 1, 2), 0.0);
    EXPECT_TRUE(close(s.BUDGET_TABLE[0].cumulative_in, 0.001));
    EXPECT_TRUE(close(s.BUDGET_TABLE[0].cumulative_out, 0.001));
    EXPECT_TRUE(close(s.BUDGET_TABLE[2].cumulative_out, 0.002));
}

// A steady period counts no storage change, in the table or the zones.
TEST(Ipt1BudgetInterception, SteadyPeriodCountsNoStorage) {
    CanopyModel c;
    SharedData& s = c.m.s;
    c.step(1);
    expect_entries(s, {{"INTERCEPT. STOR.", 0.0, 0.0},
                       {"PRECIPITATION   ", 0.005, 0.0},
                       {"EVP. CANOPY     ", 0.0, 0.001},
                       {"RECH. TO GROUND ", 0.0, 0.003},
                       {"TOT PET POSSIBLE", 0.001, 0.001},
                       {"PET BELOW CANOPY", 0.0, 0.0}});
    EXPECT_EQ(zone_in(s, 1, 2) + zone_out(s, 1, 2), 0.0);
}

// With overland flow the interception terms go to the zone of the column's
// overland node, not of its cell.
TEST(Ipt1BudgetInterception, OverlandNodeCarriesTheZoneTerms) {
    IptColumnModel m(1, 1, 1, 1, 0, true);
    SharedData& s = m.s;
    InterceptionPackage& p = m.p;
    p.IPT_CANOPY_PARAMETER(s)(1) = 0.001f;
    p.IPT_LAI(s)(1) = 2.0f;
    p.IPT_PRECIPITATION(s)(1) = 0.005f;
    p.IPT_PET(s)(1) = 0.001f;
    zones(s, 2, {1, 2});
    IPT1_INTERCEPTION_STEP(s, p, p.IPT_PET(s), m.rch, 1.0);
    BUDGET_BEGIN_PHASE(s);
    IPT1_BUDGET_INTERCEPTION(s, p, p.IPT_PET(s), m.rch);
    EXPECT_TRUE(close(zone_in(s, 2, 2), 0.005));
    EXPECT_TRUE(close(zone_out(s, 4, 2), 0.003));
    EXPECT_EQ(zone_in(s, 2, 1), 0.0);
}

// ---------------------------------------------------------------- complex ET

// The saturated two-layer column: FC 0.3, WP 0.1, OX and AN by the case, EL
// 0.05, EN 0.2, roots 0.6 / 0.4, soil evaporation 1.0 / 0.0, f = 0.7
// (C1 0.1, C2 0.5, LAI 2). T1 = 0.42 R, T2 = 0.28 R, E1 = 0.3 R, E2 = 0.
IptColumnModel saturated_column(float R, float oxic, double saturation) {
    IptColumnModel m(1, 1, 2, 0, 2);
    SharedData& s = m.s;
    InterceptionPackage& p = m.p;
    m.set_layers(p.IPT_FIELD_CAPACITY(s), {0.3f, 0.3f});
    m.set_layers(p.IPT_WILTING_POINT(s), {0.1f, 0.1f});
    m.set_layers(p.IPT_OXIC_LIMIT(s), {oxic, oxic});
    m.set_layers(p.IPT_ANOXIC_POINT(s), {1.8f, 1.8f});
    m.set_layers(p.IPT_EVAPORATION_LIMIT(s), {0.05f, 0.05f});
    m.set_layers(p.IPT_ENERGY_LIMIT(s), {0.2f, 0.2f});
    m.set_layers(p.IPT_ROOT_DISTRIBUTION(s), {0.6f, 0.4f});
    p.IPT_SOIL_EVAP_DISTRIBUTION(s)(1) = 1.0f;
    p.IPT_C3(s)(1) = 1.0f;
    p.IPT_PET_BELOW_CANOPY(s)(1) = R;
    p.IPT_TRANSPIRATION_FRACTION(s)(1) = 0.7f;
    s.SATURATION()(1) = saturation;
    s.SATURATION()(2) = saturation;
    return m;
}

TEST(Aet1bd, SaturatedColumnSplitNodalBalanceZonesAndTransportFlows) {
    const float R = 0.01f;
    IptColumnModel m = saturated_column(R, 1.7f, 1.0);
    SharedData& s = m.s;
    s.RUN_MODE = 1;
    m.p.QIPT.assign(2, 99.0f);
    s.NODAL_BALANCE_FLAG = 1;
    s.ALISTMB.assign(4, 0.0f);
    zones(s, 1, {0, 1});   // the upper cell has zone 0
    BUDGET_BEGIN_PHASE(s);
    AET1BD(s, m.p);
    expect_entries(s, {{" ET AND EVP FLUX", 0.0, 0.01}});
    const double layer_1 = -(0.42 + 0.3) * R, layer_2 = -0.28 * R;
    EXPECT_TRUE(close(alistmb(s, 1, 1), layer_1));
    EXPECT_TRUE(close(alistmb(s, 2, 1), layer_2));
    EXPECT_TRUE(close(alistmb(s, 1, 2), -layer_1));
    EXPECT_TRUE(close(m.p.QIPT[0], layer_1));
    EXPECT_TRUE(close(m.p.QIPT[1], layer_2));
    // The lower cell adds its ET to its zone although the upper one has none.
    EXPECT_TRUE(close(zone_out(s, 1, 1), -layer_2));
    EXPECT_EQ(zone_in(s, 1, 1), 0.0);
}

TEST(Aet1bd, EntrySidesAndClampedSaturations) {
    struct Case {
        const char* what;
        float R, oxic;
        double saturation;
        double in, out;
    };
    const Case cases[] = {
        {"saturated, OX above 1", 0.01f, 1.7f, 1.0, 0.0, 0.01},
        // OX 0.8: the saturated cells fall on the anoxic ramp, K =
        // (1.8 - 1) / (1.8 - 0.8) = 0.8; a saturation of 1.5 is clamped to 1
        // first (unclamped it would give 0.3). ET = 0.7 x 0.8 R + 0.3 R.
        {"anoxic ramp with a clamped saturation", 0.01f, 0.8f, 1.5, 0.0, 0.86 * 0.01},
        // A negative potential turns the column's net flow inward.
        {"negative potential", -0.01f, 1.7f, 1.0, 0.01, 0.0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        IptColumnModel m = saturated_column(k.R, k.oxic, k.saturation);
        BUDGET_BEGIN_PHASE(m.s);
        AET1BD(m.s, m.p);
        expect_entries(m.s, {{" ET AND EVP FLUX", k.in, k.out}});
    }
}

// ---------------------------------------------------------------- scratch arrays

TEST(Ipt1Budgets, FailedScratchAllocationsStop) {
    struct Case {
        const char* array;
        const char* text;
    };
    const Case cases[] = {
        {"BUFF2D", "allocating BUFF2D failed"},
        {"BUFF1", "allocating BUFF1 failed in AET1BD"},
        {"BUFF2", "allocating BUFF2 failed in AET1BD"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.array);
        IptColumnModel m(1, 1, 1, 1, 2);
        m.p.IPT_CBC_UNIT = 40;   // records asked for: the planes are allocated
        m.s.ICBCFL = 1;
        const std::string name = k.array;
        m.p.allocation_fails = [name](std::string_view array) { return array == name; };
        const StopOutcome out = run_until_stop([&] {
            BUDGET_BEGIN_PHASE(m.s);
            if (name == "BUFF2D")
                IPT1_BUDGET_INTERCEPTION(m.s, m.p, m.p.IPT_PET(m.s), m.rch);
            else
                AET1BD(m.s, m.p);
        });
        EXPECT_TRUE(out.stopped);
        EXPECT_EQ(out.status, 1);
        EXPECT_NE(out.console.find(k.text), std::string::npos) << out.console;
    }
}

}  // namespace ipt1_budgets_test
}  // namespace pelorin::test

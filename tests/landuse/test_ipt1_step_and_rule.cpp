// The canopy bucket of the interception step and the evapotranspiration
// rule of one column, against values worked out by hand.
//
// Thresholds of the column rule (saturations, exact in binary): wilting
// point 0.125, field capacity 0.375, oxic limit 0.75, anoxic point 0.875,
// evaporation limit 0.0625, energy limit 0.25. Potential below the canopy
// R = 1, transpiration fraction f = 0.75, so the evaporation demand is
// E0 = 0.25. Two layers, root distribution 0.5 / 0.5, soil evaporation
// distribution 0.6 / 0.4 and 1.0 for the overland node.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "landuse/ipt1.hpp"
#include "landuse/ipt1_column_fixture.hpp"

namespace pelorin::test {
namespace ipt1_step_and_rule_test {

::testing::AssertionResult close(double actual, double expected, double relative = 1e-6) {
    if (std::fabs(actual - expected) <= relative * std::fabs(expected) + 1e-12) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << actual << " is not " << expected;
}

// ---------------------------------------------------------------- interception step

// One column per case: canopy parameter 0.001 and LAI 2 (capacity 0.002).
TEST(Ipt1InterceptionStep, CanopyBucketByHand) {
    struct Case {
        const char* what;
        float old_storage, precipitation, pet;
        double step;
        float storage, throughfall, below;
    };
    const Case cases[] = {
        // W = 0.005; e = min(0.002, 0.005, 0.001) = 0.001; (W - C) / 1 = 0.003.
        {"precipitation beyond the capacity", 0.0f, 0.005f, 0.001f, 1.0, 0.001f, 0.003f, 0.0f},
        // Full canopy, no rain: e = 0.001 taken from the storage.
        {"full canopy without precipitation", 0.002f, 0.0f, 0.001f, 1.0, 0.001f, 0.0f, 0.0f},
        // W = 0.0015 + 0.004 = 0.0055; e = min(0.002, 0.0004); (0.0055 - 0.002) / 2.
        {"a longer step: the storage fills to C - e", 0.0015f, 0.002f, 0.0002f, 2.0, 0.0016f, 0.00175f, 0.0f},
        // W = 0.0005 all evaporates; half the potential is left below.
        {"the canopy takes part of the potential", 0.0f, 0.0005f, 0.001f, 1.0, 0.0f, 0.0f, 0.0005f},
        // A negative potential: e = -0.001 adds to the storage.
        {"a negative potential", 0.0f, 0.0005f, -0.001f, 1.0, 0.0015f, 0.0f, 0.0f},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        IptColumnModel m(1, 1, 1, 1, 0);
        InterceptionPackage& p = m.p;
        p.IPT_CANOPY_PARAMETER(m.s)(1) = 0.001f;
        p.IPT_LAI(m.s)(1) = 2.0f;
        p.IPT_PRECIPITATION(m.s)(1) = k.precipitation;
        p.IPT_PET(m.s)(1) = k.pet;
        p.IPT_STORAGE_OLD(m.s)(1) = k.old_storage;
        p.IPT_STORAGE(m.s)(1) = 0.5f;   // left by an earlier attempt
        for (int attempt = 1; attempt <= 2; ++attempt) {
            IPT1_INTERCEPTION_STEP(m.s, p, p.IPT_PET(m.s), m.rch, k.step);
            EXPECT_TRUE(close(p.IPT_STORAGE(m.s)(1), k.storage)) << "attempt " << attempt;
            EXPECT_TRUE(close(m.rch.RECH(m.s)(1), k.throughfall)) << "attempt " << attempt;
            EXPECT_TRUE(close(p.IPT_PET_BELOW_CANOPY(m.s)(1), k.below)) << "attempt " << attempt;
        }
        EXPECT_EQ(m.rch.RECH_WRITTEN, std::vector<std::uint8_t>{1});
    }
}

// A column that does not take part keeps its recharge, storage and
// potential below the canopy; without storage the complex-ET step passes the
// potential through where the column takes part.
TEST(Ipt1InterceptionStep, ColumnsOutsideKeepTheirValues) {
    IptColumnModel m(2, 1, 1, 1, 0);
    InterceptionPackage& p = m.p;
    p.IBNDIPT = {1, 0};
    m.set_columns(p.IPT_CANOPY_PARAMETER(m.s), 0.001f);
    m.set_columns(p.IPT_LAI(m.s), 2.0f);
    m.set_columns(p.IPT_PRECIPITATION(m.s), 0.005f);
    m.set_columns(p.IPT_PET(m.s), 0.001f);
    m.rch.RECH(m.s)(2) = 7.0f;
    p.IPT_STORAGE(m.s)(2) = 8.0f;
    IPT1_INTERCEPTION_STEP(m.s, p, p.IPT_PET(m.s), m.rch, 1.0);
    EXPECT_TRUE(close(m.rch.RECH(m.s)(1), 0.003));
    EXPECT_EQ(m.rch.RECH(m.s)(2), 7.0f);
    EXPECT_EQ(m.rch.RECH_WRITTEN, (std::vector<std::uint8_t>{1, 0}));   // the column written
    EXPECT_EQ(p.IPT_STORAGE(m.s)(2), 8.0f);
    EXPECT_EQ(p.IPT_PET_BELOW_CANOPY(m.s)(2), 0.0f);

    IptColumnModel et(2, 1, 1, 0, 2);
    et.p.IBNDIPT = {0, 1};
    et.p.IPT_PET(et.s)(1) = 3.0f;
    et.p.IPT_PET(et.s)(2) = 4.0f;
    et.p.IPT_PET_BELOW_CANOPY(et.s)(1) = 0.25f;
    IPT1_INTERCEPTION_STEP(et.s, et.p, et.p.IPT_PET(et.s), et.rch, 1.0);
    EXPECT_EQ(et.p.IPT_PET_BELOW_CANOPY(et.s)(1), 0.25f);
    EXPECT_EQ(et.p.IPT_PET_BELOW_CANOPY(et.s)(2), 4.0f);
    EXPECT_TRUE(et.rch.RECH_WRITTEN.empty());
}

// ---------------------------------------------------------------- column rule

struct RuleCase {
    const char* what;
    std::vector<double> saturation;       // per layer
    std::vector<std::int32_t> ibound;     // per layer, then the overland node
    float R = 1.0f, c3 = 1.0f;
    int itc3ep = 1, ievapos = 0;
    bool overland = false;
    double overland_depth = 0.0;          // head above the bed
    double rill = 0.0;
    std::vector<double> T, E;             // per layer; E then the overland node
};

void run_rule(const RuleCase& k, const std::vector<float>& hphi3 = {}) {
    SCOPED_TRACE(k.what);
    IptColumnModel m(1, 1, 2, 0, 2, k.overland, k.ievapos);
    SharedData& s = m.s;
    InterceptionPackage& p = m.p;
    p.ITC3EP = k.itc3ep;
    m.set_layers(p.IPT_WILTING_POINT(s), {0.125f, 0.125f});
    m.set_layers(p.IPT_FIELD_CAPACITY(s), {0.375f, 0.375f});
    m.set_layers(p.IPT_OXIC_LIMIT(s), {0.75f, 0.75f});
    m.set_layers(p.IPT_ANOXIC_POINT(s), {0.875f, 0.875f});
    m.set_layers(p.IPT_EVAPORATION_LIMIT(s), {0.0625f, 0.0625f});
    m.set_layers(p.IPT_ENERGY_LIMIT(s), {0.25f, 0.25f});
    m.set_layers(p.IPT_ROOT_DISTRIBUTION(s), {0.5f, 0.5f});
    const View<float> distribution = p.IPT_SOIL_EVAP_DISTRIBUTION(s);
    distribution(1) = 0.6f;
    distribution(2) = 0.4f;
    distribution(3) = 1.0f;
    p.IPT_PET_BELOW_CANOPY(s)(1) = k.R;
    p.IPT_TRANSPIRATION_FRACTION(s)(1) = 0.75f;
    p.IPT_C3(s)(1) = k.c3;
    if (!hphi3.empty()) {
        s.SLC_ACTIVE = 1;
        s.hphi3 = hphi3;
    }
    for (std::size_t n = 1; n <= k.ibound.size(); ++n) s.IBOUND()(n) = k.ibound[n - 1];
    for (int place = 1; place <= 2; ++place) p.IPT_WORK_SATURATION(s)(place) = k.saturation[place - 1];
    std::vector<double> bed = {4.0}, rill = {k.rill};
    OverlandSurface surface;
    if (k.overland) {
        surface = {DoubleView(bed.data(), 1), DoubleView(rill.data(), 1)};
        p.IPT_WORK_HEAD(s)(3) = 4.0 + k.overland_depth;
    }
    IPT1_ET_DISTRIBUTION(s, p, 1, surface);
    for (int place = 1; place <= 2; ++place)
        EXPECT_TRUE(close(p.IPT_WORK_TRANSPIRATION(s)(place), k.T[place - 1])) << "T(" << place << ")";
    EXPECT_EQ(p.IPT_WORK_TRANSPIRATION(s)(3), 0.0);
    for (int place = 1; place <= 3; ++place) {
        const double expected = place <= static_cast<int>(k.E.size()) ? k.E[place - 1] : 0.0;
        EXPECT_TRUE(close(p.IPT_WORK_EVAPORATION(s)(place), expected)) << "E(" << place << ")";
    }
}

TEST(Ipt1EtDistribution, StressAndEvaporationFactorsByHand) {
    const RuleCase cases[] = {
        // K(WP) = 0, K(FC) = 1: T = 0.75 x 1 x 0.5 x 1. g(0.125) = 0.0625 /
        // 0.1875 = 1/3: E1 = 0.6 x 0.25 / 3; g(FC) = 1: E2 = 0.4 x 0.25.
        {"wilting point and field capacity", {0.125, 0.375}, {1, 1}, 1, 1, 1, 0, false, 0, 0,
         {0.0, 0.375}, {0.05, 0.1}},
        // K(AN) = 0; midway between WP and FC with p = 1: K = 0.5.
        {"anoxic point, and midway up the dry ramp", {0.875, 0.25}, {1, 1}, 1, 1, 1, 0, false, 0, 0,
         {0.0, 0.1875}, {0.15, 0.1}},
        // Anoxic ramp with p = 2: ((0.875 - 0.8125) / 0.125)^2 = 0.25; a
        // saturated cell above the anoxic point takes nothing.
        {"anoxic ramp, p = 2, and a saturated cell", {0.8125, 1.0}, {1, 1}, 1, 2, 1, 0, false, 0, 0,
         {0.09375, 0.0}, {0.15, 0.1}},
        // Saturations at or below the evaporation limit evaporate nothing.
        {"below the evaporation limit", {0.0625, 0.0}, {1, 1}, 1, 1, 1, 0, false, 0, 0, {0.0, 0.0}, {0.0, 0.0}},
        // ITC3EP 0: p = C3 / R = 2 / 2 = 1; R = 2 makes E0 = 0.5.
        {"exponent C3 over the potential", {0.25, 0.375}, {1, 1}, 2, 2, 0, 0, false, 0, 0,
         {0.375, 0.75}, {0.3, 0.2}},
        // ITC3EP 0 and R = 0: the exponent is C3 x 1e10, and nothing moves.
        {"no potential", {0.25, 0.375}, {1, 1}, 0, 2, 0, 0, false, 0, 0, {0.0, 0.0}, {0.0, 0.0}},
        // A fixed-head cell transpires and evaporates like an active one; an
        // inactive cell adds nothing.
        {"fixed-head and inactive cells", {0.375, 0.375}, {-1, 0}, 1, 1, 1, 0, false, 0, 0,
         {0.375, 0.0}, {0.15, 0.0}},
    };
    for (const RuleCase& k : cases) run_rule(k);
}

TEST(Ipt1EtDistribution, SharesOfTheDemandFromTheTopDown) {
    const RuleCase cases[] = {
        // IEVAPOS 1 without overland flow: E1 = 0.6 x 0.25 = 0.15 leaves
        // F(2) = 1 - 0.15 / 0.25 = 0.4, so E2 = 0.4 x 0.25 x 0.4.
        {"cells share the demand", {1.0, 1.0}, {1, 1}, 1, 1, 1, 1, false, 0, 0, {0.0, 0.0}, {0.15, 0.04}},
        // Below an inactive cell the share is never set: no evaporation.
        {"below an inactive cell", {1.0, 1.0}, {0, 1}, 1, 1, 1, 1, false, 0, 0, {0.0, 0.0}, {0.0, 0.0}},
        // A dry active cell takes nothing and passes its whole share on.
        {"below a dry cell", {0.0, 1.0}, {1, 1}, 1, 1, 1, 1, false, 0, 0, {0.0, 0.0}, {0.0, 0.1}},
        // IEVAPOS 0 with overland flow: the overland node at half its band
        // (rill 0.001, band 0.01) has depth factor 0.5^1: 0.5 x 0.25.
        {"overland node at half its band, all shares 1", {1.0, 1.0}, {1, 1, 1}, 1, 1, 1, 0, true, 0.005, 0.001,
         {0.0, 0.0}, {0.15, 0.1, 0.125}},
        // IEVAPOS 1: the overland node takes 0.125 (band 0.5), F(1) = 0.5:
        // E1 = 0.6 x 0.25 x 0.5 = 0.075; then F(2) = 1 - 0.2 / 0.25 = 0.2.
        {"overland node first, then the cells", {1.0, 1.0}, {1, 1, 1}, 1, 1, 1, 1, true, 0.25, 0.5,
         {0.0, 0.0}, {0.075, 0.02, 0.125}},
        // A ponded node takes the whole demand: F(1) stays 0.
        {"ponded overland node takes it all", {1.0, 1.0}, {1, 1, 1}, 1, 1, 1, 1, true, 2.0, 0.5,
         {0.0, 0.0}, {0.0, 0.0, 0.25}},
        // An inactive overland node: no cell of the column evaporates.
        {"inactive overland node", {1.0, 1.0}, {1, 1, 0}, 1, 1, 1, 1, true, 2.0, 0.5, {0.0, 0.0}, {0.0, 0.0, 0.0}},
    };
    for (const RuleCase& k : cases) run_rule(k);
}

// While salt chemistry is on, hphi3 multiplies the transpiration of every cell.
TEST(Ipt1EtDistribution, SaltChemistryMultiplier) {
    const RuleCase k{"hphi3 0.5 and 2", {0.375, 0.25}, {1, 1}, 1, 1, 1, 0, false, 0, 0,
                     {0.375 * 0.5, 0.1875 * 2.0}, {0.15, 0.1}};
    run_rule(k, {0.5f, 2.0f});
}

}  // namespace ipt1_step_and_rule_test
}  // namespace pelorin::test

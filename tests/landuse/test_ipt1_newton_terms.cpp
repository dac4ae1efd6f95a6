// The complex-ET terms of the global system against forward differences of
// the column rule, which this test states again in its own words and
// evaluates at the shifted heads (saturations from the pseudo-soil curve of
// each cell, clamped to 0 .. 1).
//
// One column of three pseudo-soil cells (layer k from 11 - k down to
// 10 - k) at heads 9.3, 8.5 and 7.7, each saturation on a sloped part of
// both of its factors; potential below the canopy 0.01, transpiration
// fraction 0.6, exponent 1.5 as read. The pattern holds the diagonal and
// the cells above and below: layers 1 and 3 are not neighbours.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "aquifer/soil_functions.hpp"
#include "landuse/ipt1.hpp"
#include "landuse/ipt1_column_fixture.hpp"

namespace pelorin::test {
namespace ipt1_newton_terms_test {

constexpr double STEP = static_cast<double>(1.0e-5f);

struct Soil {
    float wp, fc, ox, an, el, en, root, distribution;
};
const std::vector<Soil> SOILS = {
    {0.1f, 0.5f, 0.95f, 0.99f, 0.2f, 0.6f, 0.5f, 0.5f},
    {0.05f, 0.2f, 0.4f, 0.9f, 0.3f, 0.8f, 0.3f, 0.3f},
    {0.2f, 0.9f, 0.95f, 0.99f, 0.5f, 0.9f, 0.2f, 0.2f},
};
const std::vector<double> HEADS = {9.3, 8.5, 7.7};
const float R = 0.01f, FRACTION = 0.6f, EXPONENT = 1.5f;

double saturation_at(int k, double h) {
    double S = 0.0;
    SATFUN_PSEUDO_SOIL_SATURATION(h, S, 11.0f - static_cast<float>(k), 10.0f - static_cast<float>(k));
    return std::clamp(S, 0.0, 1.0);
}

// The ET (transpiration plus evaporation) of every cell of the column at
// the heads h: the moisture stress factor and the evaporation factor of the
// 4-byte saturation, the demand R (1 - f) shared from the top down when
// `top_down`. Inactive cells (ibound 0) take nothing and, from the top
// down, leave nothing to the cells below them.
std::vector<double> column_et(const std::vector<double>& h, const std::vector<int>& ibound, bool top_down) {
    const std::size_t n = h.size();
    std::vector<double> et(n, 0.0);
    const float demand = R * (1.0f - FRACTION);
    std::vector<float> share(n, top_down ? 0.0f : 1.0f);
    share[0] = 1.0f;
    double used = 0.0;
    for (std::size_t k = 0; k < n; ++k) {
        if (ibound[k] == 0) continue;
        const Soil& l = SOILS[k];
        const float x = static_cast<float>(saturation_at(static_cast<int>(k) + 1, h[k]));
        double stress = 0.0;
        if (x <= l.wp)
            stress = 0.0;
        else if (x < l.fc)
            stress = 1.0 - std::pow(static_cast<double>((l.fc - x) / (l.fc - l.wp)), static_cast<double>(EXPONENT));
        else if (x < l.ox)
            stress = 1.0;
        else if (x < l.an)
            stress = std::pow(static_cast<double>((l.an - x) / (l.an - l.ox)), static_cast<double>(EXPONENT));
        const float g = x <= l.el ? 0.0f : (x < l.en ? (x - l.el) / (l.en - l.el) : 1.0f);
        const double transpiration =
            static_cast<double>(FRACTION) * stress * static_cast<double>(l.root) * static_cast<double>(R);
        const double evaporation = static_cast<double>(g) * static_cast<double>(l.distribution) *
                                   static_cast<double>(demand) * static_cast<double>(share[k]);
        et[k] = transpiration + evaporation;
        if (top_down) {
            used += evaporation;
            if (demand > used && k + 1 < n)
                share[k + 1] = static_cast<float>(std::max(0.0, 1.0 - used / static_cast<double>(demand)));
        }
    }
    return et;
}

::testing::AssertionResult close(double actual, double expected) {
    if (std::fabs(actual - expected) <= 1e-6 * std::fabs(expected) + 1e-15) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << actual << " is not " << expected;
}

IptColumnModel column(int ievapos, const std::vector<std::int32_t>& ibound) {
    IptColumnModel m(1, 1, 3, 0, 2, false, ievapos);
    SharedData& s = m.s;
    InterceptionPackage& p = m.p;
    p.ITC3EP = 1;
    for (int k = 1; k <= 3; ++k) {
        const Soil& l = SOILS[static_cast<std::size_t>(k - 1)];
        p.IPT_WILTING_POINT(s)(k) = l.wp;
        p.IPT_FIELD_CAPACITY(s)(k) = l.fc;
        p.IPT_OXIC_LIMIT(s)(k) = l.ox;
        p.IPT_ANOXIC_POINT(s)(k) = l.an;
        p.IPT_EVAPORATION_LIMIT(s)(k) = l.el;
        p.IPT_ENERGY_LIMIT(s)(k) = l.en;
        p.IPT_ROOT_DISTRIBUTION(s)(k) = l.root;
        p.IPT_SOIL_EVAP_DISTRIBUTION(s)(k) = l.distribution;
        s.HNEW()(k) = HEADS[static_cast<std::size_t>(k - 1)];
        s.SATURATION()(k) = saturation_at(k, HEADS[static_cast<std::size_t>(k - 1)]);
        s.IBOUND()(k) = ibound[static_cast<std::size_t>(k - 1)];
    }
    p.IPT_PET_BELOW_CANOPY(s)(1) = R;
    p.IPT_TRANSPIRATION_FRACTION(s)(1) = FRACTION;
    p.IPT_C3(s)(1) = EXPONENT;
    m.build_column_pattern();
    IPT1_FORMULATE(s, p, SoilFunctionArrays{}, AirPhaseConstants{});
    return m;
}

// IEVAPOS 0: every cell's own derivative on its diagonal, from one state in
// which all cells are shifted; a fixed-head cell takes its terms like an
// active one, an inactive cell none. No off-diagonal entry changes.
TEST(Ipt1Formulate, OwnDerivativesOnTheDiagonal) {
    const std::vector<int> ibound = {1, -1, 0};
    IptColumnModel m = column(0, {1, -1, 0});
    const std::vector<double> base = column_et(HEADS, ibound, false);
    std::vector<double> shifted = HEADS;
    for (double& h : shifted) h += STEP;
    const std::vector<double> after = column_et(shifted, ibound, false);
    for (int k = 1; k <= 2; ++k) {
        SCOPED_TRACE("layer " + std::to_string(k));
        const double d = (after[k - 1] - base[k - 1]) / STEP;
        ASSERT_GT(std::fabs(d), 1e-6);
        EXPECT_TRUE(close(m.entry(k, k), -d));
        EXPECT_TRUE(close(m.s.NR_RHS()(k), base[k - 1] - HEADS[k - 1] * d));
    }
    EXPECT_EQ(m.entry(3, 3), 0.0);
    EXPECT_EQ(m.s.NR_RHS()(3), 0.0);
    for (const auto& [i, j] : std::vector<std::pair<int, int>>{{1, 2}, {2, 1}, {2, 3}, {3, 2}})
        EXPECT_EQ(m.entry(i, j), 0.0) << i << ", " << j;
}

// IEVAPOS 1: each cell shifted alone; the derivative of every cell goes to
// the pattern entry of its row and the shifted cell's column. Layer 3
// depends on layer 1 through its share, but (3, 1) is no pattern entry:
// that derivative is dropped with its right-hand-side part.
TEST(Ipt1Formulate, CoupledDerivativesIntoThePattern) {
    const std::vector<int> ibound = {1, 1, 1};
    IptColumnModel m = column(1, {1, 1, 1});
    const std::vector<double> base = column_et(HEADS, ibound, true);
    std::vector<std::vector<double>> d(3, std::vector<double>(3, 0.0));   // d[i][j]
    for (int j = 0; j < 3; ++j) {
        std::vector<double> shifted = HEADS;
        shifted[static_cast<std::size_t>(j)] += STEP;
        const std::vector<double> after = column_et(shifted, ibound, true);
        for (int i = 0; i < 3; ++i) d[i][j] = (after[i] - base[i]) / STEP;
    }
    ASSERT_GT(std::fabs(d[2][0]), 1e-6);   // there is a coupling to drop
    for (int i = 1; i <= 3; ++i) {
        SCOPED_TRACE("row " + std::to_string(i));
        double rhs = base[i - 1];
        for (int j = std::max(1, i - 1); j <= std::min(3, i + 1); ++j) {
            EXPECT_TRUE(close(m.entry(i, j), -d[i - 1][j - 1])) << "column " << j;
            rhs -= HEADS[j - 1] * d[i - 1][j - 1];
        }
        EXPECT_TRUE(close(m.s.NR_RHS()(i), rhs));
    }
}

}  // namespace ipt1_newton_terms_test
}  // namespace pelorin::test

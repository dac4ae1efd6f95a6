// The NAPL-water-gas flash of one cell: hand equilibria for one and two
// species, the set-up modes, the damped step, and the messages and stop.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "chemistry/kpflash.hpp"
#include "chemistry/kpflash_node.hpp"
#include "support/test_support.hpp"
#include "utilities/stop.hpp"

namespace pelorin::test {
namespace test_kpflash_test {

// One cell with water active: Sw 0.6, Sg 0.4, porosity 0.3, no sorption.
// Species 1: rho* 1500, KNW 1000, KNG 5000 (water solubility 1.5, gas 0.3);
// species 2: rho* 800, KNW 500, KNG 2000.
struct Cell {
    int n = 1;
    std::vector<float> density{1500.0f, 800.0f}, knw{1000.0f, 500.0f}, kng{5000.0f, 2000.0f};
    std::vector<float> top{10.0f}, bottom{0.0f}, porosity{0.3f}, kd{0.0f, 0.0f}, fexp{1.0f, 1.0f};
    std::vector<double> conc{0.0, 0.0}, sn{0.0}, rho_n{0.0}, head{20.0};
    FlashNodeArrays a;
    FLASH_STRUCTURE structure;

    FlashNodeArrays& arrays() {
        a.species = n;
        a.cell_count = 1;
        a.NAPL_SPECIES_DENSITY = {density.data(), 2};
        a.KNW = {knw.data(), 2};
        a.KNG = {kng.data(), 2};
        a.TOP = {top.data(), 1};
        a.BOTTOM = {bottom.data(), 1};
        a.POROSITY = {porosity.data(), 1};
        a.SORPTION_FACTOR = {kd.data(), 2};
        a.FREUNDLICH_EXP = {fexp.data(), 2};
        a.CONC = {conc.data(), 2};
        a.NAPL_SAT = {sn.data(), 1};
        a.NAPL_DENSITY = {rho_n.data(), 1};
        a.HNEW = {head.data(), 1};
        a.NITFLASH = 100;
        a.FLASHTOL = 1e-12;
        return a;
    }
    void flash(int mode, double saturation = 0.6) {
        arrays();
        KPFLASH_NODE(a, 1, saturation, 0.0f, mode, structure);
    }
    // Total mass of species i from the water concentration C it is in
    // equilibrium with: water C, gas C KNW/KNG, NAPL C KNW.
    double mass(int i, double c, double s_n) const {
        return 0.3 * c * (0.6 + 0.4 * knw[i] / kng[i] + s_n * knw[i]);
    }
};

TEST(FlashNode, OneSpeciesAboveSolubilityFormsNaplOfTheHandSaturation) {
    Cell c;
    c.conc[0] = 2.0;
    c.sn[0] = 0.05;
    const double m = 0.3 * 1000.0 * 2.0 * (0.6 / 1000.0 + 0.4 / 5000.0 + 0.05);
    ASSERT_NEAR(m, 30.408, 1e-12);
    c.flash(0);
    const double sn = (m - 0.3 * (0.6 * 1.5 + 0.4 * 0.3)) / (0.3 * 1500.0);
    EXPECT_NEAR(c.sn[0] / sn, 1.0, 1e-9);
    EXPECT_NEAR(sn, 0.0668933, 1e-7);
    EXPECT_NEAR(c.conc[0], 1.5, 1e-9);
    EXPECT_NEAR(c.rho_n[0], 1500.0, 1e-12);
    EXPECT_NEAR(c.mass(0, c.conc[0], c.sn[0]) / m, 1.0, 1e-12);
}

TEST(FlashNode, OneSpeciesDissolvesCompletelyWhenTheMassFitsInWaterAndGas) {
    Cell c;
    c.conc[0] = 1.0;
    c.sn[0] = 1e-4;
    const double m = c.mass(0, 1.0, 1e-4);
    c.flash(0);
    EXPECT_LE(std::fabs(c.sn[0]), 1e-12);
    EXPECT_NEAR(c.conc[0], m / (0.3 * (0.6 + 0.4 * 1000.0 / 5000.0)), 1e-10);
    EXPECT_NEAR(c.mass(0, c.conc[0], c.sn[0]) / m, 1.0, 1e-12);
}

// Sn of the two-species equilibrium by bisection on the one unknown:
// C_n,i = M_i / (phi (Sw/KNW_i + Sg/KNG_i + Sn)) and sum C_n,i / rho*_i = 1.
double two_species_saturation(const Cell& c, const double* m) {
    auto excess = [&](double s_n) {
        double sum = 0.0;
        for (int i = 0; i < 2; ++i) sum += m[i] / (0.3 * (0.6 / c.knw[i] + 0.4 / c.kng[i] + s_n)) / c.density[i];
        return sum - 1.0;
    };
    double lo = 0.0, hi = 1.0;
    for (int k = 0; k < 200; ++k) {
        const double mid = 0.5 * (lo + hi);
        (excess(mid) > 0.0 ? lo : hi) = mid;
    }
    return 0.5 * (lo + hi);
}

TEST(FlashNode, TwoSpeciesKeepTheirMassAndAMixtureDensityBetweenThePureOnes) {
    for (int rule : {0, 1}) {
        SCOPED_TRACE("IDENSAV " + std::to_string(rule));
        Cell c;
        c.n = 2;
        c.conc = {1.0, 1.0};
        c.sn[0] = 0.05;
        const double m[2] = {c.mass(0, 1.0, 0.05), c.mass(1, 1.0, 0.05)};
        c.arrays().IDENSAV = rule;
        c.a.FLASH_RELFAC = rule == 0 ? 0.2 : 1e-30;   // the transport input's defaults
        KPFLASH_NODE(c.a, 1, 0.6, 0.0f, 0, c.structure);
        ASSERT_GT(c.sn[0], 0.0);
        const double xn1 = c.conc[0] * 1000.0 / c.rho_n[0], xn2 = c.conc[1] * 500.0 / c.rho_n[0];
        EXPECT_NEAR(xn1 + xn2, 1.0, 1e-10);
        for (int i = 0; i < 2; ++i) EXPECT_NEAR(c.mass(i, c.conc[i], c.sn[0]) / m[i], 1.0, 1e-12);
        EXPECT_GT(c.rho_n[0], 800.0);
        EXPECT_LT(c.rho_n[0], 1500.0);
        // Specific volumes add: the one-unknown equilibrium holds exactly.
        if (rule == 1) {
            EXPECT_NEAR(c.sn[0] / two_species_saturation(c, m), 1.0, 1e-8);
        }
    }
}

TEST(FlashNode, ModesAndCellsWithoutNapl) {
    struct Case {
        const char* name;
        int n, mode, iinit, soil;
        double c1, c2, sn;
        double want_c1, want_c2, want_sn, want_rho;   // want_rho < 0: not written
    };
    const Case cases[] = {
        {"IINIT 1 water active divides by KNW", 2, 1, 1, 0, 1000.0, 500.0, 0.05, 1.0, 1.0, 0.05, -1.0},
        {"IINIT 1 gas active divides by KNG", 2, 1, 1, 11, 1000.0, 500.0, 0.05, 0.2, 0.25, 0.05, -1.0},
        {"IINIT 0 writes nothing", 2, 1, 0, 0, 1000.0, 500.0, 0.0, 1000.0, 500.0, 0.0, -1.0},
        {"IINIT 2 without NAPL clears the cell", 2, 1, 2, 0, 300.0, 200.0, 0.0, 0.0, 0.0, 0.0, 500.0},
        {"IINIT 2 with nothing at all", 2, 1, 2, 0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0},
        {"two species never form a NAPL", 2, 0, 0, 0, 0.75, 0.5, 0.0, 0.75, 0.5, 0.0, -1.0},
        {"one species below solubility", 1, 0, 0, 0, 1.0, 0.0, 0.0, 1.0, 0.0, 0.0, -1.0},
        {"unknown mode", 1, 2, 2, 0, 2.0, 0.0, 0.05, 2.0, 0.0, 0.05, -1.0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Cell c;
        c.n = k.n;
        c.conc = {k.c1, k.c2};
        c.sn[0] = k.sn;
        c.rho_n[0] = -1.0;
        c.arrays().IINIT = k.iinit;
        c.a.SOIL_FUNCTION_CODE = k.soil;
        KPFLASH_NODE(c.a, 1, 0.6, 0.0f, k.mode, c.structure);
        EXPECT_DOUBLE_EQ(c.conc[0], k.want_c1);
        EXPECT_DOUBLE_EQ(c.conc[1], k.want_c2);
        EXPECT_DOUBLE_EQ(c.sn[0], k.want_sn);
        EXPECT_DOUBLE_EQ(c.rho_n[0], k.want_rho);
    }
}

TEST(FlashNode, OneSpeciesWithoutNaplIsFlashedOnceAboveSolubility) {
    Cell c;
    c.conc[0] = 2.0;
    const double m = c.mass(0, 2.0, 0.0);
    c.flash(0);
    EXPECT_NEAR(c.sn[0], (m - 0.3 * (0.6 * 1.5 + 0.4 * 0.3)) / (0.3 * 1500.0), 1e-12);
    EXPECT_NEAR(c.conc[0], 1.5, 1e-9);
}

TEST(FlashNode, StartFromNaplConcentrationsPutsTheMassWhereTheEquilibriumHoldsIt) {
    // IINIT 2: the input holds NAPL concentrations and all mass starts in
    // the NAPL: M_i = phi Sn C_i.
    Cell c;
    c.n = 2;
    c.conc = {600.0, 400.0};
    c.sn[0] = 0.05;
    const double m[2] = {0.3 * 0.05 * 600.0, 0.3 * 0.05 * 400.0};
    c.arrays().IINIT = 2;
    c.a.IDENSAV = 1;
    c.a.FLASH_RELFAC = 1e-30;
    KPFLASH_NODE(c.a, 1, 0.6, 0.0f, 1, c.structure);
    EXPECT_NEAR(c.sn[0] / two_species_saturation(c, m), 1.0, 1e-8);
    for (int i = 0; i < 2; ++i) EXPECT_NEAR(c.mass(i, c.conc[i], c.sn[0]) / m[i], 1.0, 1e-12);
}

TEST(FlashNode, ACellWithoutAnyMassStaysFinite) {
    // Both NAPL fractions are zero on entry: the elimination must not carry
    // non-finite values into the cell.
    Cell c;
    c.n = 2;
    c.sn[0] = 0.05;
    const StopOutcome out = run_until_stop([&] { c.flash(0); });
    EXPECT_FALSE(out.stopped);
    EXPECT_TRUE(std::isfinite(c.sn[0]));
    EXPECT_TRUE(std::isfinite(c.rho_n[0]));
    EXPECT_NEAR(c.conc[0], 0.0, 1e-200);
    EXPECT_NEAR(c.conc[1], 0.0, 1e-200);
}

// The solver itself, one species (Cell's species 1), entry Sn 0.05 and NAPL
// fraction 4/3 (water concentration 2).
struct Solve {
    FLASH_STATE s;
    FlashControls c;
    FlashMixture m;
    FlashResults r;
    FLASH_STRUCTURE st;
    Solve() {
        s.density[0] = 1000.0;
        s.density[1] = 1.2;
        s.density[2] = 1500.0;
        s.pressure[0] = s.pressure[1] = s.pressure[2] = 101325.0;
        s.saturation[0] = 0.6;
        s.saturation[1] = 0.4;
        s.saturation[2] = 0.05;
        s.fraction[0][2] = 4.0 / 3.0;
        s.fraction[0][0] = 1.5e-3 * 4.0 / 3.0;
        s.fraction[0][1] = 0.25 * 4.0 / 3.0;
        m.n = 1;
        m.pure_density[0] = 1500.0;
        m.KNW[0] = 1000.0f;
        m.KNG[0] = 5000.0f;
        m.exponent[0] = 1.0;
        m.porosity = 0.3;
        m.P0 = 101325.0;
        m.cell = 7;
    }
};

TEST(FlashSolver, FirstStepIsOnTheAbsentEquationsAndScaledToTheLargestChange) {
    // The first Newton step: d1 = -Sn and, from the mass balance linear in
    // each unknown, d2 = rho* xn Sn / (Sw 1.5 + Sg 0.3 + Sn rho*).
    const double d1 = -0.05, d2 = 1500.0 * (4.0 / 3.0) * 0.05 / (0.9 + 0.12 + 75.0);
    struct Case {
        double relfac, lambda;
    };
    for (const Case k : {Case{1e-30, 0.2 / d2}, Case{0.5, 0.5}}) {
        SCOPED_TRACE(k.relfac);
        Solve v;
        v.c.NITFLASH = 1;
        v.c.max_change[0] = v.c.max_change[1] = 0.2;
        v.c.min_relaxation = k.relfac;
        const StopOutcome out = run_until_stop([&] { KPFLASH(v.s, v.c, v.m, v.r, v.st); });
        EXPECT_NEAR(v.s.saturation[2], 0.05 + k.lambda * d1, 1e-9);
        EXPECT_NEAR(v.s.fraction[0][2], 4.0 / 3.0 + k.lambda * d2, 1e-8);
        EXPECT_FALSE(v.r.converged);
        EXPECT_EQ(out.console, "\nKPFLASH error: newton iteration did not converge at node          7\n");
    }
}

TEST(FlashSolver, SevenComponentsStopAtTheFirstFlash) {
    Solve v;
    v.m.n = 7;
    const StopOutcome out = run_until_stop([&] { KPFLASH(v.s, v.c, v.m, v.r, v.st); });
    EXPECT_TRUE(out.stopped);
    EXPECT_EQ(out.status, EXIT_INPUT_ERROR);
    EXPECT_EQ(out.console, " error: number of contaminant species cannot\n        exceed            6 in flash\n");
}

}  // namespace test_kpflash_test
}  // namespace pelorin::test

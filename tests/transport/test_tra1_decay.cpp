// Decay, chain production and the immobile domain by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "assembly_fixture.hpp"
#include "transport/tra1_assembly.hpp"

namespace pelorin::test {
namespace {

// One cell, two species: porosity 0.4, K 2 (bulk density times Kd) for
// both species, K_gw 4, K_nw 5, their ratio 1.25, concentration of
// species 1 equal to 3.
AssemblyModel decay_cell(std::function<void(AssemblyModel&)> options) {
    AssemblyModel m(1, 1, 1, true, 0, 0, 2);
    options(m);
    m.layout();
    m.build_pattern();
    m.p.POROSITY(m.s)(1) = 0.4f;
    for (int k = 1; k <= 2; ++k) {
        m.kd(1, k) = m.kd(2, k) = 2.0f;
        m.p.KGW(m.s)(k) = 4.0f;
        m.p.KNW(m.s)(k) = 5.0f;
        m.p.KNG(m.s)(k) = 1.25f;
    }
    m.set_conc(1, 3.0);
    return m;
}

const DecayRates rates{0.1f, 0.2f, 0.3f, 0.4f};
// V 10, S 0.5, Si 0.5, Sn 0.2.
const CellPhases phases{10.0, 0.5, 0.5, 0.2};

struct DecayCase {
    const char* name;
    int soil_code, LINR, IEQPART, IUNCAD;
    double C;
    float eta;
    double diagonal;   // of the decaying species at C
    double produced;   // into the daughter with fraction 0.5, parent at C
};

// la n' S V = 0.1 * 0.4 * 0.5 * 10 = 0.2; the same times C fp = 0.3 for production.
const DecayCase decay_cases[] = {
    {"water, no sorption", 0, 0, 0, 0, 3, 1, -0.2, -0.3},
    // K ls V = 2 * 0.2 * 10 = 4; production 4 * 0.5 * 3 = 6.
    {"water, linear", 0, 1, 0, 0, 3, 1, -4.2, -6.3},
    // 4 C^(eta - 1) with eta 0.5; production 4 * 0.5 * C^eta.
    {"water, Freundlich", 0, 2, 0, 0, 3, 0.5f, -0.2 - 4.0 / std::sqrt(3.0), -0.3 - 2.0 * std::sqrt(3.0)},
    {"water, Freundlich at C = 0", 0, 2, 0, 0, 0, 0.5f, -0.2, 0.0},
    {"water, Freundlich at C < 0", 0, 2, 0, 0, -1, 0.5f, -0.2, 0.1},
    // li n' Si V Kgw = 0.3 * 0.4 * 0.5 * 10 * 4 = 2.4; times 1.5 for production.
    {"water, air-water partitioning", 0, 0, 1, 0, 3, 1, -2.6, -0.3 - 3.6},
    // ln n' Sn V Knw = 0.4 * 0.4 * 0.2 * 10 * 5 = 1.6; times 1.5.
    {"water, NAPL partitioning", 0, 0, 2, 0, 3, 1, -4.2, -0.3 - 3.6 - 2.4},
    // m = 1/4: li n' Si V m = 0.15, K ls V m = 1.
    {"air, linear", 11, 1, 1, 0, 3, 1, -1.35, -0.3 - 0.225 - 1.5},
    // ln n' Sn V Knw/Kgw = 0.4 * 0.4 * 0.2 * 10 * 1.25 = 0.4.
    {"air, NAPL partitioning", 11, 1, 2, 0, 3, 1, -1.75, -0.3 - 0.225 - 0.6 - 1.5},
    // K ls V (m C)^(eta - 1) m = 4 * 0.75^(-0.5) / 4; production 4 * 0.5 * 0.75^0.5.
    {"air, Freundlich", 11, 2, 0, 0, 3, 0.5f, -0.2 - 1.0 / std::sqrt(0.75), -0.3 - 2.0 * std::sqrt(0.75)},
    // eta 1 with air active: the linear terms, 0.2 + 4 m.
    {"air, Freundlich exponent 1", 11, 2, 0, 0, 3, 1, -1.2, -0.3 - 1.5},
    {"air, linear for comparison", 11, 1, 0, 0, 3, 1, -1.2, -0.3 - 1.5},
};

TEST(CellDecay, DiagonalAndDaughterProductionByHand) {
    for (const DecayCase& c : decay_cases) {
        SCOPED_TRACE(c.name);
        AssemblyModel m = decay_cell([&c](AssemblyModel& x) {
            x.s.SOIL_FUNCTION_CODE = c.soil_code;
            x.p.LINR = c.LINR;
            x.p.IEQPART = c.IEQPART;
        });
        m.set_conc(1, c.C);
        TRA1_DECAY_CELL(m.s, m.p, 1, 1, phases, rates, c.eta);
        EXPECT_NEAR(m.a(1, 1), c.diagonal, 1e-6);
        TRA1_CHAIN_SOURCE_CELL(m.s, m.p, 1, 1, 0.5f, phases, rates, c.eta);
        EXPECT_NEAR(m.rhs(1), c.produced, 1e-6);
        // With fraction 1 the daughter gains what the parent loses.
        if (c.C > 0.0) {
            m.clear_system();
            TRA1_DECAY_CELL(m.s, m.p, 1, 1, phases, rates, c.eta);
            TRA1_CHAIN_SOURCE_CELL(m.s, m.p, 1, 1, 1.0f, phases, rates, c.eta);
            EXPECT_NEAR(m.rhs(1), m.a(1, 1) * c.C, 1e-9);
        }
    }
}

TEST(CellDecay, UnconfinedAdsorptionScalesKdByTheClippedSaturation) {
    AssemblyModel m = decay_cell([](AssemblyModel& x) {
        x.p.LINR = 1;
        x.p.IUNCAD = 1;
    });
    // A dry cell: S clipped to 0.00101. la n' S V = 0.1 * 0.4 * 0.00101 * 10,
    // K S ls V = 2 * 0.00101 * 0.2 * 10.
    const CellPhases dry{10.0, 0.00101, 1.0 - 0.00101, 0.0};
    TRA1_DECAY_CELL(m.s, m.p, 1, 1, dry, rates, 1.0f);
    EXPECT_NEAR(m.a(1, 1), -(0.000404 + 0.00404), 1e-9);
}

TEST(SurfaceDecay, DissolvedAndSorbedMassOnly) {
    struct Case {
        const char* name;
        int LINR;
        double C;
        float eta;
        double diagonal;   // la Vw + K ls Vw (C^(eta - 1))
        double produced;   // fraction 0.5, parent at C
    };
    // Vw 10: la Vw = 1, K ls Vw = 4.
    const Case cases[] = {
        {"no sorption", 0, 4, 1, -1, -2},
        {"linear", 1, 4, 1, -5, -2 - 8},
        {"Freundlich", 2, 4, 0.5f, -1 - 4.0 / 2.0, -2 - 4.0 * 0.5 * 2.0},
        {"Freundlich at C = 0", 2, 0, 0.5f, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Porosity, saturation options and phases must not enter.
        AssemblyModel m = decay_cell([&c](AssemblyModel& x) {
            x.p.LINR = c.LINR;
            x.p.IUNCAD = 1;
            x.p.IEQPART = 2;
        });
        m.set_conc(2, c.C);   // the overland node
        TRA1_DECAY_SURFACE_NODE(m.s, m.p, 2, 1, 10.0, rates, c.eta);
        EXPECT_NEAR(m.a(2, 2), c.diagonal, 1e-6);
        TRA1_CHAIN_SOURCE_SURFACE_NODE(m.s, m.p, 2, 1, 0.5f, 10.0, rates, c.eta);
        EXPECT_NEAR(m.rhs(2), c.produced, 1e-6);
        EXPECT_EQ(m.a(1, 1), 0.0);
    }
}

TEST(DecayRates, PerSpeciesPerNodeAndTheSameInWaterAndOnSoil) {
    for (const int per_node : {0, 1}) {
        for (const int same : {0, 1}) {
            SCOPED_TRACE(std::string(per_node ? "per node" : "per species") + (same ? ", ILAMWS 1" : ""));
            AssemblyModel m(1, 1, 1, true, 0, 0, 2);   // cell 1, overland node 2
            m.p.IDCYTP = per_node ? 0 : 1;
            m.p.ILAMWS = same;
            m.p.IEQPART = 2;
            m.layout();
            // Rate of node n, species k, array d: d + 10 n + 100 k. Water and
            // soil rates have one value per node (2) or per species; the
            // phase rates one per cell (1) or per species.
            const int ld = per_node ? 2 : 1;
            for (int k = 1; k <= 2; ++k) {
                for (int n = 1; n <= ld; ++n) {
                    const std::size_t at = static_cast<std::size_t>(k - 1) * ld + n;
                    m.p.DECAY_WATER(m.s)(at) = 1.0f + 10.0f * n + 100.0f * k;
                    if (!same) m.p.DECAY_SOIL(m.s)(at) = 2.0f + 10.0f * n + 100.0f * k;
                }
                if (same) continue;
                m.p.DECAY_INACTIVE(m.s)(k) = 3.0f + 10.0f + 100.0f * k;
                m.p.DECAY_NAPL(m.s)(k) = 4.0f + 10.0f + 100.0f * k;
            }
            for (int n = 1; n <= 2; ++n) {
                const DecayRates r = TRA1_CELL_DECAY_RATES(m.s, m.p, n, 2);
                const float node = per_node ? 10.0f * n : 10.0f;
                EXPECT_EQ(r.la, 1.0f + node + 200.0f);
                if (same) {
                    EXPECT_EQ(r.ls, r.la);
                    EXPECT_EQ(r.li, r.la);
                    EXPECT_EQ(r.ln, r.la);
                } else {
                    EXPECT_EQ(r.ls, 2.0f + node + 200.0f);
                    // The phases exist in subsurface cells only.
                    EXPECT_EQ(r.li, n == 1 ? 3.0f + node + 200.0f : 0.0f);
                    EXPECT_EQ(r.ln, n == 1 ? 4.0f + node + 200.0f : 0.0f);
                }
            }
        }
    }
}

// ---------------------------------------------------------------- immobile domain

// One cell of volume 2 (thickness 2), mobile fraction 0.25: Vim = 1.5.
// Immobile porosity 0.3, exchange rate (times the volume) 0.6, DELT 2,
// old immobile concentration 4, current 5, mobile concentration 1.
struct ImmobileCell {
    AssemblyModel m;
    explicit ImmobileCell(int idual, int linr, int species = 1) : m(1, 1, 1, false, 0, 0, species) {
        m.s.IDUAL = idual;
        m.p.LINR = linr;
        m.layout();
        m.top(1) = 2.0f;
        m.bottom(1) = 0.0f;
        m.p.MOBILE_FRACTION(m.s)(1) = 0.25f;
        m.p.POROSITY_IMMOBILE(m.s)(1) = 0.3f;
        m.s.DELT = 2.0;
        for (int k = 1; k <= species; ++k) {
            m.p.DUAL_RATE(m.s)(k) = 0.6f;
            m.p.CONC_IMMOBILE_OLD(m.s)(k) = 4.0;
            m.p.CONC_IMMOBILE(m.s)(k) = 5.0;
            m.set_conc(1, 1.0, k);
        }
    }
    float& Ki(int k = 1) { return m.p.SORPTION_FACTOR_IMMOBILE(m.s)(static_cast<std::size_t>(k - 1) * m.p.SORPTION_FACTOR_IMMOBILE_LD + 1); }
    float& eta(int k = 1) { return m.p.FREUNDLICH_EXP_IMMOBILE(m.s)(static_cast<std::size_t>(k - 1) * m.p.FREUNDLICH_EXP_IMMOBILE_LD + 1); }
};

TEST(ImmobileCoefficients, ImmobileBalanceByHand) {
    const double Vim = 1.5, dt = 2.0, theta = 0.3, zeta = 0.6, Co = 4.0, Cc = 5.0;
    struct Case {
        const char* name;
        int IDUAL, LINR;
        float Ki, eta, la, ls, zeta;
        double a, b;
    };
    // Freundlich (Ki 0.5, eta 0.5): Ks(C) = 0.5 C^-0.5, Kd' = 0.25 Cc^-0.5.
    const double Ks_c = 0.5 / std::sqrt(Cc), Ks_o = 0.5 / std::sqrt(Co), Kd = 0.25 / std::sqrt(Cc);
    const double F_freundlich = theta * Vim / dt + zeta + 0.2 * Vim * Ks_c + Vim * Kd / dt;
    const double M_freundlich = Vim / dt * (theta * Co + Ks_o * Co - Ks_c * Cc + Kd * Cc);
    const Case cases[] = {
        // Retardation theta + Ki = 0.8: F = 0.8 * 0.75 + 0.6 = 1.2, M = 0.8 * 0.75 * 4.
        {"linear sorption, no decay", 2, 1, 0.5f, 1, 0, 0, 0.6f, -0.5, 2.0},
        // IDUAL 1 keeps no sorbed mass: F = 0.3 * 0.75 + 0.6, M = 0.3 * 0.75 * 4.
        {"IDUAL 1: no immobile sorption", 1, 1, 0.5f, 1, 0, 0, 0.6f, -0.6 / 0.825, 0.9 / 0.825},
        {"no exchange: a = 0", 2, 1, 0.5f, 1, 0, 0, 0.0f, 0.0, 4.0},
        // Decay in water: F = 0.3 * 1.5 * (0.5 + 0.1) + 0.6 = 0.87.
        {"decay in water", 1, 0, 0, 1, 0.1f, 0.5f, 0.6f, -0.6 / 0.87, 0.9 / 0.87},
        // Soil decay of linear sorption: + ls Vim Ki = 0.2 * 1.5 * 0.5.
        {"decay on soil", 2, 1, 0.5f, 1, 0, 0.2f, 0.6f, -0.6 / 1.35, 2.4 / 1.35},
        {"Freundlich", 2, 2, 0.5f, 0.5f, 0, 0.2f, 0.6f, -0.6 / F_freundlich, M_freundlich / F_freundlich},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ImmobileCell cell(c.IDUAL, c.LINR);
        if (c.LINR > 0) cell.Ki() = c.Ki;
        if (c.LINR > 1) cell.eta() = c.eta;
        cell.m.p.DECAY_WATER(cell.m.s)(1) = c.la;
        cell.m.p.DECAY_SOIL(cell.m.s)(1) = c.ls;
        cell.m.p.DUAL_RATE(cell.m.s)(1) = c.zeta;
        const ImmobileCoefficients k = TRA1_IMMOBILE_COEFFICIENTS(cell.m.s, cell.m.p, 1, 1, Vim, dt);
        EXPECT_NEAR(k.a, c.a, 1e-7);
        EXPECT_NEAR(k.b, c.b, 1e-7);
    }
}

TEST(ImmobileCoefficients, NothingStoredNorExchangedKeepsTheImmobileConcentration) {
    // No immobile porosity, no exchange, no sorption: the balance has no
    // coefficient at all, and the concentration stays what it is.
    ImmobileCell cell(1, 0);
    cell.m.p.POROSITY_IMMOBILE(cell.m.s)(1) = 0.0f;
    cell.m.p.DUAL_RATE(cell.m.s)(1) = 0.0f;
    const ImmobileCoefficients k = TRA1_IMMOBILE_COEFFICIENTS(cell.m.s, cell.m.p, 1, 1, 1.5, 2.0);
    EXPECT_EQ(k.a, 0.0);
    EXPECT_EQ(k.b, 5.0);
}

TEST(ImmobileUpdate, ActiveCellsOnlyWithTheImmobileVolume) {
    // Two cells, DELR 2, DELC 1, thickness 1, mobile fraction 0.25: Vim =
    // 1.5. IDUAL 1, no decay: Cim = (0.3 * 0.75 * 4 + 0.6 * 1)/(0.3 * 0.75 + 0.6).
    AssemblyModel m(2, 1, 1);
    m.s.IDUAL = 1;
    m.layout();
    m.s.DELT = 2.0;
    m.ibound(2) = 0;
    for (int n = 1; n <= 2; ++n) {
        m.delr(n) = 2.0f;
        m.p.MOBILE_FRACTION(m.s)(n) = 0.25f;
        m.p.POROSITY_IMMOBILE(m.s)(n) = 0.3f;
        m.p.DUAL_RATE(m.s)(n) = 0.6f;
        m.p.CONC_IMMOBILE_OLD(m.s)(n) = 4.0;
        m.p.CONC_IMMOBILE(m.s)(n) = 7.0;
        m.set_conc(n, 1.0);
    }
    TRA1_IMMOBILE_UPDATE(m.s, m.p, 1);
    EXPECT_NEAR(m.p.CONC_IMMOBILE(m.s)(1), 1.5 / 0.825, 1e-7);
    EXPECT_EQ(m.p.CONC_IMMOBILE(m.s)(2), 7.0);
}

TEST(ImmobileUpdate, AClosedImmobileChainKeepsItsMass) {
    // Each species decays into the next (ICHAIN 1); no exchange with the
    // mobile domain. Over several steps the immobile mass of the chain,
    // water and sorbed, stays the same, and in every step each daughter
    // gains exactly what its parent lost by decay in water and on soil.
    // With IDUAL 1 no sorbed mass exists, so nothing decays on soil: the
    // parent's sorption factor (there the mobile domain's) must not feed the
    // daughter either. IDUAL 3 keeps factors of its own. Without sorption
    // (LINR 0) the factor array holds a single entry, whatever it says; the
    // three-species chains reach it through a parent beyond the first.
    struct Case {
        const char* name;
        int IDUAL, LINR, species;
        float la;   // decay in water of every parent
    };
    const Case cases[] = {
        {"IDUAL 1", 1, 1, 2, 0.0f},
        {"IDUAL 2", 2, 1, 2, 0.0f},
        {"IDUAL 3", 3, 1, 2, 0.0f},
        {"LINR 0, IDUAL 2", 2, 0, 3, 0.25f},
        {"LINR 0, IDUAL 3", 3, 0, 3, 0.25f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ImmobileCell cell(c.IDUAL, c.LINR, c.species);
        AssemblyModel& m = cell.m;
        m.p.ICHAIN = 1;
        const float Ki[] = {2.0f, 1.0f};
        cell.Ki(1) = Ki[0];
        if (c.LINR >= 1) cell.Ki(2) = Ki[1];
        const double Vim = 1.5, theta = 0.3f, dt = m.s.DELT;
        std::vector<double> retained(c.species + 1, theta), la(c.species + 1, 0.0), ls(c.species + 1, 0.0);
        for (int k = 1; k <= c.species; ++k) {
            if (c.IDUAL >= 2 && c.LINR >= 1) retained[k] += Ki[k - 1];
            if (k < c.species) {
                la[k] = c.la;
                ls[k] = 0.5f;
                m.p.DECAY_WATER(m.s)(k) = c.la;
                m.p.DECAY_SOIL(m.s)(k) = 0.5f;
            }
            m.p.DUAL_RATE(m.s)(k) = 0.0f;
            m.p.CONC_IMMOBILE_OLD(m.s)(k) = 4.0 - k;
            m.p.CONC_IMMOBILE(m.s)(k) = 4.0 - k;
        }
        auto mass = [&] {
            double total = 0.0;
            for (int k = 1; k <= c.species; ++k) total += retained[k] * Vim * m.p.CONC_IMMOBILE(m.s)(k);
            return total;
        };
        const double start = mass();
        for (int step = 1; step <= 5; ++step) {
            SCOPED_TRACE("step " + std::to_string(step));
            for (int k = 1; k <= c.species; ++k) TRA1_IMMOBILE_UPDATE(m.s, m.p, k);
            // Decay is implicit: it takes the concentration at the step's end.
            auto decayed = [&](int k) {
                return (la[k] * theta + ls[k] * (retained[k] - theta)) * Vim * m.p.CONC_IMMOBILE(m.s)(k) * dt;
            };
            for (int k = 2; k <= c.species; ++k) {
                const double change =
                    retained[k] * Vim * (m.p.CONC_IMMOBILE(m.s)(k) - m.p.CONC_IMMOBILE_OLD(m.s)(k));
                EXPECT_NEAR(change + decayed(k), decayed(k - 1), 1e-12 * start);
            }
            for (int k = 1; k <= c.species; ++k) m.p.CONC_IMMOBILE_OLD(m.s)(k) = m.p.CONC_IMMOBILE(m.s)(k);
        }
        EXPECT_NEAR(mass(), start, 1e-12 * start);
        if (c.la > 0.0f || c.IDUAL >= 2) {
            EXPECT_LT(m.p.CONC_IMMOBILE(m.s)(1), 3.0);   // the parent did decay
        } else {
            EXPECT_NEAR(m.p.CONC_IMMOBILE(m.s)(1), 3.0, 1e-12);
            EXPECT_NEAR(m.p.CONC_IMMOBILE(m.s)(2), 2.0, 1e-12);
        }
    }
}

}  // namespace
}  // namespace pelorin::test

// First-order decay, production from parent species and the immobile
// domain of dual-domain cells.
#include <algorithm>
#include <cmath>

#include "transport/tra1_assembly.hpp"
#include "transport/tra1_terms.hpp"

namespace pelorin {

namespace {

// Value of node n and species k in an array of leading dimension ld (1:
// one value per species).
float per_node(View<float> values, int ld, int n, int k) {
    // Both layouts count from 1. With ld = 100, species 3 and node 5 give 2 * 100 + 5 = 205; with
    // ld = 1 the node drops out and species 3 gives 2 + 1 = 3.
    return values(static_cast<std::size_t>(k - 1) * ld + (ld == 1 ? 1 : n));
}

// Species blocks here span all nodes, surface ones included. The immobile arrays are blocked by
// SUBSURFACE_NODE_COUNT instead, so the two indices must not be exchanged.
std::size_t node_species(const SharedData& s, int n, int k) {
    return static_cast<std::size_t>(k - 1) * s.TOTAL_NODE_COUNT + n;
}

// K of node n and species k: the sorption factor when LINR is not 0,
// times the clipped saturation with IUNCAD 1 (subsurface cells only).
double sorption(SharedData& s, const TransportPackage& p, int n, int k, double S, bool cell) {
    // The zero also removes the sorbed terms in the callers, which treat LINR 0 like linear
    // sorption (LINR < 2).
    if (p.LINR == 0) return 0.0;
    double K = p.SORPTION_FACTOR(s)(node_species(s, n, k));
    if (cell && p.IUNCAD == 1) K *= S;
    return K;
}

// Decides which form the cell and immobile terms take: when true, they scale the concentration by
// m = 1 / Kgw before sorption applies.
bool air_active(const SharedData& s) { return s.SOIL_FUNCTION_CODE >= 11; }

// Nonlinear sorption coefficients are capped at 1e15.
double capped(double value) { return std::min(1.0e15, value); }

}  // namespace

DecayRates TRA1_CELL_DECAY_RATES(SharedData& s, const TransportPackage& p, int node, int species) {
    DecayRates r;
    r.la = per_node(p.DECAY_WATER(s), p.DECAY_WATER_LD, node, species);
    if (p.ILAMWS == 1) {
        // One rate serves all phases, and the other decay arrays are not read.
        r.ls = r.li = r.ln = r.la;
        return r;
    }
    r.ls = per_node(p.DECAY_SOIL(s), p.DECAY_SOIL_LD, node, species);
    // The phase constants exist for subsurface cells only; where a phase
    // is not modelled its array is the soil one, with the soil's extent.
    if (node <= s.SUBSURFACE_NODE_COUNT) {
        r.li = per_node(p.DECAY_INACTIVE(s), p.IEQPART >= 1 ? p.DECAY_PHASE_LD : p.DECAY_SOIL_LD, node, species);
        // The two tests differ on purpose of layout: with IEQPART 1 the inactive array uses the
        // phase extent while this one still uses that of the soil.
        r.ln = per_node(p.DECAY_NAPL(s), p.IEQPART == 2 ? p.DECAY_PHASE_LD : p.DECAY_SOIL_LD, node, species);
    }
    return r;
}

// Losses go on the diagonal as negative coefficients of the unknown concentration.
// TRA1_CHAIN_SOURCE_CELL repeats the same terms for the parent, so a change to one has to be made
// in the other or the chain no longer balances.
void TRA1_DECAY_CELL(SharedData& s, const TransportPackage& p, int n, int species, const CellPhases& c,
                     const DecayRates& r, float eta) {
    const tra1_terms::TransportSystem sys(s);
    const int diag = sys.diagonal(n);
    const double C = s.conc(n, species), por = p.POROSITY(s)(n), V = c.V;
    const double K = sorption(s, p, n, species, c.S, true);
    const double Kgw = p.KGW(s)(species);
    sys.add(diag, -r.la * por * c.S * V);
    if (!air_active(s)) {
        if (p.IEQPART > 0) sys.add(diag, -r.li * por * c.Si * V * Kgw);
        if (p.IEQPART == 2) sys.add(diag, -r.ln * por * c.Sn * V * p.KNW(s)(species));
        if (p.LINR < 2) {
            sys.add(diag, -K * r.ls * V);
        } else if (C > 0.0) {
            // Sorbed decay follows K * C^eta; one factor C is the unknown, which leaves C^(eta -
            // 1) here. For C = 4 and eta = 0.5 that is 0.5, and 0.5 * 4 = 2 = 4^0.5. Without the
            // test on C, a zero concentration with eta below 1 would give an infinite entry.
            sys.add(diag, -K * r.ls * V * std::pow(C, eta - 1.0));
        }
        return;
    }
    const double m = 1.0 / Kgw;
    if (p.IEQPART > 0) sys.add(diag, -r.li * por * c.Si * V * m);
    if (p.IEQPART == 2) sys.add(diag, -r.ln * por * c.Sn * V * p.KNG(s)(species));
    if (p.LINR < 2) {
        sys.add(diag, -K * r.ls * V * m);
    } else if (C > 0.0) {
        // The extra m completes the power: (m C)^(eta - 1) * m * C = (m C)^eta, the form used in
        // the chain source.
        sys.add(diag, -K * r.ls * V * std::pow(m * C, eta - 1.0) * m);
    }
}

// The parent's concentration is taken as known, so its decay becomes a source for the daughter on
// the right-hand side. Since r and eta are applied to the parent's concentration, they must be the
// parent's. The share fp scales every term.
void TRA1_CHAIN_SOURCE_CELL(SharedData& s, const TransportPackage& p, int n, int parent, float fp,
                            const CellPhases& c, const DecayRates& r, float eta) {
    const tra1_terms::TransportSystem sys(s);
    const double Cp = s.conc(n, parent), por = p.POROSITY(s)(n), V = c.V;
    const double Kp = sorption(s, p, n, parent, c.S, true);
    const double Kgw = p.KGW(s)(parent);
    double produced = r.la * por * c.S * V * Cp * fp;
    if (!air_active(s)) {
        if (p.IEQPART > 0) produced += r.li * por * c.Si * V * Cp * Kgw * fp;
        if (p.IEQPART == 2) produced += r.ln * por * c.Sn * V * Cp * p.KNW(s)(parent) * fp;
        if (p.LINR < 2) {
            produced += Kp * r.ls * fp * V * Cp;
        } else if (Cp > 0.0) {
            produced += Kp * r.ls * V * fp * std::pow(Cp, static_cast<double>(eta));
        }
    } else {
        const double m = 1.0 / Kgw;
        if (p.IEQPART > 0) produced += r.li * por * c.Si * V * Cp * fp * m;
        if (p.IEQPART == 2) produced += r.ln * por * c.Sn * V * Cp * p.KNG(s)(parent) * fp;
        if (p.LINR < 2) {
            produced += Kp * r.ls * fp * V * Cp * m;
        } else if (Cp > 0.0) {
            produced += Kp * r.ls * V * fp * std::pow(m * Cp, static_cast<double>(eta));
        }
    }
    // Negative because losses are negative on the diagonal: a gain moved to the right-hand side
    // changes sign.
    sys.add_rhs(n, -produced);
}

// Vw is already the water volume, so no porosity or saturation is applied, and sorption is scaled
// by the same volume. There are no inactive or NAPL terms.
void TRA1_DECAY_SURFACE_NODE(SharedData& s, const TransportPackage& p, int node, int species, double Vw,
                             const DecayRates& r, float eta) {
    const tra1_terms::TransportSystem sys(s);
    const int diag = sys.diagonal(node);
    const double K = sorption(s, p, node, species, 1.0, false);
    sys.add(diag, -r.la * Vw);
    const double C = s.conc(node, species);
    if (p.LINR < 2) {
        sys.add(diag, -K * r.ls * Vw);
    } else if (C > 0.0) {
        sys.add(diag, -K * r.ls * Vw * std::pow(C, eta - 1.0));
    }
}

// Counterpart of TRA1_DECAY_SURFACE_NODE for the parent; the terms of the two have to stay
// matched, with fp as the daughter's share.
void TRA1_CHAIN_SOURCE_SURFACE_NODE(SharedData& s, const TransportPackage& p, int node, int parent, float fp,
                                    double Vw, const DecayRates& r, float eta) {
    const tra1_terms::TransportSystem sys(s);
    const double Cp = s.conc(node, parent);
    const double Kp = sorption(s, p, node, parent, 1.0, false);
    double produced = r.la * Vw * Cp * fp;
    if (p.LINR < 2) {
        produced += Kp * r.ls * fp * Vw * Cp;
    } else if (Cp > 0.0) {
        produced += Kp * r.ls * Vw * fp * std::pow(Cp, static_cast<double>(eta));
    }
    sys.add_rhs(node, -produced);
}

// ---------------------------------------------------------------- immobile domain

namespace {

// The immobile sorption of one cell and species: Ki (0 without sorption in
// the immobile domain) and its Freundlich exponent.
struct ImmobileSorption {
    double Ki = 0.0, eta = 0.0;
};
ImmobileSorption immobile_sorption(SharedData& s, const TransportPackage& p, int n, int k) {
    ImmobileSorption is;
    // Ki = 0 then makes every sorbed term of the immobile balance vanish, also for LINR 2 and
    // above, where eta stays 0.
    if (p.LINR < 1 || s.IDUAL < 2) return is;
    const std::size_t at = static_cast<std::size_t>(k - 1) * p.SORPTION_FACTOR_IMMOBILE_LD + n;
    is.Ki = p.SORPTION_FACTOR_IMMOBILE(s)(at);
    if (p.LINR >= 2)
        is.eta = p.FREUNDLICH_EXP_IMMOBILE(s)(static_cast<std::size_t>(k - 1) * p.FREUNDLICH_EXP_IMMOBILE_LD + n);
    return is;
}

// Secant sorption coefficient Ks(C): sorbed mass per unit volume = Ks(C) C.
double secant(const TransportPackage& p, const ImmobileSorption& is, double m, double C) {
    if (p.LINR < 2) return is.Ki * m;
    if (C <= 0.0) return 0.0;
    // The cap matters for small C and eta below 1: with Ki and m of 1, C = 1e-20 and eta = 0.1
    // give 1e18, which is cut to 1e15.
    return capped(is.Ki * std::pow(m * C, is.eta - 1.0) * m);
}

}  // namespace

// Solves the implicit balance F * Cim = M + zeta * C of the immobile domain for Cim and returns it
// as a and b in Cim = b - a * C, with C the mobile concentration. dt must not be zero.
ImmobileCoefficients TRA1_IMMOBILE_COEFFICIENTS(SharedData& s, const TransportPackage& p, int n, int species,
                                                double Vim, double dt) {
    const std::size_t cell_species = static_cast<std::size_t>(species - 1) * s.SUBSURFACE_NODE_COUNT + n;
    DoubleView current = p.CONC_IMMOBILE(s), old = p.CONC_IMMOBILE_OLD(s);
    const double Cc = current.get(cell_species), Co = old.get(cell_species);
    const double m = air_active(s) ? 1.0 / p.KGW(s)(species) : 1.0;
    const ImmobileSorption is = immobile_sorption(s, p, n, species);
    const DecayRates r = TRA1_CELL_DECAY_RATES(s, p, n, species);
    const double theta = p.POROSITY_IMMOBILE(s)(n), zeta = p.DUAL_RATE(s)(cell_species);

    const double Ks_c = secant(p, is, m, Cc), Ks_o = secant(p, is, m, Co);
    double Kd = is.Ki * m;
    // Slope of the isotherm Ki * (m C)^eta at the current concentration, whereas Ks is the ratio
    // of sorbed mass to C.
    if (p.LINR >= 2) Kd = Cc > 0.0 ? capped(is.Ki * is.eta * std::pow(m, is.eta) * std::pow(Cc, is.eta - 1.0)) : 0.0;

    const double F = theta * Vim * (1.0 / dt + r.la) + zeta + r.ls * Vim * Ks_c + Vim * Kd / dt;
    // The sorbed mass is linearised about Cc as Ks_c * Cc + Kd * (C - Cc): the part with C sits in
    // F, the rest here. For linear sorption Ks_c equals Kd, so these two terms cancel and only the
    // old mass remains.
    double M = (Vim / dt) * (theta * Co + Ks_o * Co - Ks_c * Cc + Kd * Cc);

    if (p.ICHAIN != 0 && species > 1) {
        auto add_parent = [&](int parent, double fp) {
            const std::size_t at = static_cast<std::size_t>(parent - 1) * s.SUBSURFACE_NODE_COUNT + n;
            // The parent decays implicitly, at its current concentration, so
            // the daughter gains what the parent loses in water and on soil.
            const double Cpc = current.get(at);
            const DecayRates rp = TRA1_CELL_DECAY_RATES(s, p, n, parent);
            // Sorbed parent mass decays into the daughter only where the
            // immobile domain holds sorbed mass at all.
            const double Ksp = secant(p, immobile_sorption(s, p, n, parent), m, Cpc);
            M += rp.la * Vim * theta * Cpc * fp + rp.ls * Vim * Ksp * Cpc * fp;
        };
        if (p.ICHAIN == 2) {
            View<std::int32_t> count = p.PARENT_COUNT(s), index = p.PARENT_INDEX(s);
            View<float> fraction = p.PARENT_FRACTION(s);
            for (int j = 1; j <= count(species); ++j) {
                // The parent tables hold NSPECI entries per parent slot: with 4 species, slot 3 of
                // species 2 is entry 2 * 4 + 2 = 10.
                const std::size_t at = static_cast<std::size_t>(j - 1) * s.NSPECI + species;
                add_parent(index(at), fraction(at));
            }
        } else {
            // Without the tables the parent is the preceding species, and all of its decay goes to
            // the daughter.
            add_parent(species - 1, 1.0);
        }
    }
    // A cell whose immobile domain neither stores nor exchanges anything
    // keeps its immobile concentration.
    if (F == 0.0) return {0.0, Cc};
    // With zeta = 2, F = 8, M = 4 and a mobile concentration of 3, a = -0.25 and b = 0.5, so Cim =
    // 0.5 + 0.75 = 1.25 = (4 + 2 * 3) / 8.
    return {-zeta / F, M / F};
}

// Overwrites the immobile concentration of one species from its mobile one. A daughter reads the
// parent's immobile value as it stands, so a parent has to be updated first for its new value to
// count.
void TRA1_IMMOBILE_UPDATE(SharedData& s, const TransportPackage& p, int species) {
    const tra1_terms::NodeGeometry g(s);
    View<float> fraction = p.MOBILE_FRACTION(s), radius = s.NODE_RADIUS();
    DoubleView immobile = p.CONC_IMMOBILE(s);
    for (int n = 1; n <= s.SUBSURFACE_NODE_COUNT; ++n) {
        if (!g.active(n)) continue;
        int k = 0, i = 0, j = 0;
        g.layer_row_column(n, k, i, j);
        if (s.AXISYMMETRIC_FLAG > 0) g.delc_at(j, i) = tra1_terms::TWO_PI * radius(j);
        // Only the share of the cell outside the mobile fraction belongs to the immobile domain.
        const double Vim = static_cast<double>(g.delc(j, i)) * g.delr(j, i) * g.thickness(n) * (1.0 - fraction(n));
        const ImmobileCoefficients c = TRA1_IMMOBILE_COEFFICIENTS(s, p, n, species, Vim, s.DELT);
        immobile.set(static_cast<std::size_t>(species - 1) * s.SUBSURFACE_NODE_COUNT + n,
                     c.b - c.a * s.conc(n, species));
    }
}

}  // namespace pelorin

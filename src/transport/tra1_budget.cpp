// The species mass budget and its table (tra1_budget.hpp).
#include "transport/tra1_budget.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <tuple>

#include "basic/budget_warnings.hpp"
#include "basic/slots.hpp"
#include "channel/chf1_transport.hpp"
#include "chemistry/rct1_capacity.hpp"
#include "driver/packages.hpp"
#include "overland/olf1_transport.hpp"
#include "transport/tra1_assembly.hpp"
#include "transport/tra1_io.hpp"
#include "transport/tra1_mass_terms.hpp"
#include "transport/tra1_matrix.hpp"
#include "transport/tra1_terms.hpp"
#include "utilities/budget_records.hpp"

namespace pelorin {

namespace tra1_budget_detail {

namespace mt = mass_terms;

// Balances the mass of one species over a time step and prints it as a table of cumulative masses
// beside rates. TRA1_BUDGET clears the step sums in the budget package, has CellBudget fill them
// from the grid, adds surface nodes, wells, the immobile domain and the boundary packages, and
// books rate times step length into cumulative sums. TRA1_BUDGET_TABLE reads both and returns the
// totals for the balance check. Cell sums must be booked before the surface parts join them,
// because those parts book their own. TRA1_BUDGET_IMMOBILE makes a shorter balance of storage and
// reaction for an immobile species.
std::size_t at(int i) { return static_cast<std::size_t>(i); }

// The species' accumulator of a term, read and grown.
struct Accumulators {
    SharedData& s;
    const TransportPackage& t;
    int species;

    // The three accessors differ in the block they address, so a term constant has to go with the
    // accessor of its own block; otherwise another sum is read or grown.
    DoubleView base(int term) const { return t.species_mass_term(s, t.SPECIES_MASS_TERMS_AT, term); }
    DoubleView dual(int term) const { return t.species_mass_term(s, t.SPECIES_MASS_DUAL_TERMS_AT, term); }
    DoubleView last(int term) const { return t.species_mass_term(s, t.SPECIES_MASS_LAST_TERMS_AT, term); }
    // Adds rate times DELT to the species' entry: a rate of 3 over a step of 2 adds 6. The method
    // is const, yet it changes the simulation's sums, since the view writes through to their
    // storage. Nothing guards against a second call with the same rate, which books it twice.
    void grow(const DoubleView& v, double rate) const {
        v(at(species)) = v.get(at(species)) + s.DELT * rate;
    }
    double get(const DoubleView& v) const { return v.get(at(species)); }
};

using tra1_terms::each_parent;

// Splits a store's rate: growth to its gain sum, the rest to its loss sum.
void split(double rate, double& gain, double& loss) {
    // A loss is kept as a positive amount: a rate of -3 raises the loss sum by 3, and a rate of 0
    // takes the loss branch without effect. Because each cell is split on its own, a gain in one
    // cell does not cancel a loss in another.
    if (rate > 0.0) gain += rate;
    else loss -= rate;
}
// The immobile domain's terms and step sums are in single precision, so they resolve to this
// overload rather than to the double one.
void split(float rate, float& gain, float& loss) {
    if (rate > 0.0f) gain += rate;
    else loss -= rate;
}

// The cell pass over the mobile domain (and the immobile domain with dual
// domains), filling the step sums and, when saving, the eight buffers.
class CellBudget {
public:
    // The BudgetCall is held by reference and must outlive this object. The prescribed entries are
    // counted once here, before any cell is visited.
    CellBudget(SharedData& s, Packages& pk, int species, const BudgetCall& call, bool save)
        : s_(s), t_(pk.tra1), b_(pk.tra1_budget), slc_(pk.slc), rx_(pk.rct1), k_(species), call_(call), save_(save),
          g_(s), prescribed_(prescribed_entries(s, pk.pcn1, species)) {}

    // The prescribed-concentration entries of the species per cell (the
    // reaction step imposes these concentrations again after reacting).
    static std::vector<int> prescribed_entries(SharedData& s, const PrescribedConcPackage& pcn, int species) {
        // Sized one beyond the node count so that node numbers index it directly; element 0 stays
        // unused. Without the package the zeros are returned as they are, and no cell receives a
        // correction.
        std::vector<int> count(at(s.SUBSURFACE_NODE_COUNT) + 1, 0);
        if (s.iunit(slots::PCN) < 1 || pcn.NPCONC <= 0) return count;
        const View<float> list = pcn.PCN_LIST(s);
        const View<std::int32_t> code = pcn.PCN_SPECIES_CODE(s);
        // The list holds two values per entry with the node number first, so entry 3 is read at
        // position 5. The sign of the species code is ignored. A cell listed twice for the species
        // counts 2, and mobile() then applies its correction twice; nodes outside the subsurface
        // are passed over.
        for (int e = 1; e <= std::min(pcn.NPCONC, pcn.MXPCONC); ++e) {
            const int node = static_cast<int>(list(at(2 * e - 1)));
            if (std::abs(code(at(e))) == species && node >= 1 && node <= s.SUBSURFACE_NODE_COUNT) ++count[at(node)];
        }
        return count;
    }

    // Forms, for each active cell, the mass held per phase at the new and the old level, divides
    // the difference by the step and sorts it into gain or loss. It has to run before immobile():
    // it assigns the buffers to which that method adds, and it sets DELC for axisymmetric runs.
    void mobile() {
        SpeciesStepRates& r = b_.step;
        const DoubleView sat = s_.SATURATION(), sat_old = s_.SATURATION_OLD();
        const View<float> radius = s_.NODE_RADIUS(), fraction = t_.MOBILE_FRACTION(s_);
        const View<float> phi = t_.POROSITY(s_), phi_old = t_.POROSITY_OLD(s_);
        const DoubleView old = t_.CONC_OLD(s_);
        const bool napl = t_.IEQPART == 2;
        const DoubleView napl_now = napl ? t_.NAPL_SAT(s_) : DoubleView(), napl_old = napl ? t_.NAPL_SAT_OLD(s_) : DoubleView();
        const double floor = b_.SATURATION_FLOOR;
        const bool air = s_.SOIL_FUNCTION_CODE > 10;
        const double kgw = (t_.IEQPART >= 1 || air) ? t_.KGW(s_)(at(k_)) : 1.0;
        // P carries an active-phase concentration into the inactive phase: with K_gw 0.25 it is
        // 0.25 when water is active and 4 when air is. The factor e enters the sorbed terms and
        // differs from 1 only with air active; Q is the NAPL factor and is 0 without NAPL.
        const double P = air ? 1.0 / kgw : kgw;
        const double e = air ? 1.0 / kgw : 1.0;
        const double Q = napl ? (air ? t_.KNG(s_)(at(k_)) : t_.KNW(s_)(at(k_))) : 0.0;
        const double dt = s_.DELT;
        for (int k = 1; k <= g_.nlay; ++k) {
            const int slice = TRA1_DRAINABLE_SLICE(s_, k);
            for (int i = 1; i <= g_.nrow; ++i)
                for (int j = 1; j <= g_.ncol; ++j) {
                    const int n = g_.cell(k, i, j);
                    if (!g_.active(n)) continue;
                    // A stored value below -1 marks a cell whose saturation has not been recorded
                    // yet. The first pass stores the current one, unclipped, and later passes find
                    // it set and leave it, so the case for IPHSFLG 3 below keeps using that first
                    // value.
                    if (t_.IPHSFLG == 3 && t_.SDEL1[at(n - 1)] < -1.0) t_.SDEL1[at(n - 1)] = sat.get(at(n));
                    const double Sn = std::min(1.0, std::max(floor, sat.get(at(n))));
                    // Unless the call asks for old saturations and the array reaches this cell,
                    // the old level takes the new saturation, and the active-phase storage then
                    // changes only through concentration and porosity.
                    double So = Sn;
                    if (call_.old_saturation_flag != 0 && sat_old.size() >= at(n))
                        So = std::min(1.0, std::max(floor, sat_old.get(at(n))));
                    // In axisymmetric runs the column's DELC becomes the circumference at its
                    // radius, about 62.83 for a radius of 10. This has to come before the area is
                    // formed, and the new value stays in the shared array for whatever reads it
                    // later.
                    if (s_.AXISYMMETRIC_FLAG > 0) g_.delc_at(j, i) = tra1_terms::TWO_PI * radius(at(j));
                    const float area = g_.delc(j, i) * g_.delr(j, i);
                    double V = static_cast<double>(area) * g_.thickness(n);
                    // With dual domains V is just the mobile share of the cell; immobile() takes
                    // the complement, so the two passes together cover the whole cell once.
                    if (s_.IDUAL != 0) V *= fraction(at(n));
                    const float pn = phi(at(n)), po = phi_old(at(n));
                    // The pore space is split into a drainable part Y, which follows the cell's
                    // saturation, and the remainder phi - Y, whose saturation U is chosen by
                    // IPHSFLG below.
                    const double Yn = TRA1_DRAINABLE_POROSITY(s_, slice, i, j, pn, area);
                    const double Yo = TRA1_DRAINABLE_POROSITY(s_, slice, i, j, po, area);
                    double Un = 0.0, Uo = 0.0;
                    // For IPHSFLG 0 the remainder stays full of the active phase, for 2 it drains
                    // with the cell, for 3 and 4 it holds the stored saturation at both levels.
                    // Any other code leaves U at 0, so the remainder then counts wholly as
                    // inactive phase.
                    switch (t_.IPHSFLG) {
                        case 0: Un = Uo = 1.0; break;
                        case 2: Un = Sn; Uo = So; break;
                        case 3:
                        case 4: Un = Uo = t_.SDEL1[at(n - 1)]; break;
                        default: break;
                    }
                    const double Cn = s_.conc(n, k_), Co = old.get(at(k_ - 1) * at(s_.TOTAL_NODE_COUNT) + at(n));
                    // With porosity 0.3, drainable porosity 0.2, V 100 and dt 10, an is 2 and en
                    // is 1. At saturation 0.5 and IPHSFLG 0 the active phase holds 0.5 * 2 + 1 * 1
                    // = 2 per unit concentration, so a rise from 3 to 4 with all else equal stores
                    // 2 per unit time.
                    const double an = Yn * V / dt, en = (pn - Yn) * V / dt;
                    const double ao = Yo * V / dt, eo = (po - Yo) * V / dt;
                    // Storage.
                    const double Wa = (Sn * an + Un * en) * Cn - (So * ao + Uo * eo) * Co;
                    double Wi = 0.0, Wn = 0.0, Ws = 0.0;
                    // The inactive phase fills what the active one leaves: 1 - S of the drainable
                    // part and 1 - U of the remainder. Without partitioning (IEQPART 0) the term
                    // stays 0 and adds nothing to either sum.
                    if (t_.IEQPART >= 1)
                        Wi = P * (((1.0 - Sn) * an + (1.0 - Un) * en) * Cn - ((1.0 - So) * ao + (1.0 - Uo) * eo) * Co);
                    const double Nn = napl ? napl_now.get(at(n)) : 0.0, No = napl ? napl_old.get(at(n)) : 0.0;
                    if (napl) Wn = Q * (pn * Nn * Cn - po * No * Co) * V / dt;
                    const float kappa = sorption_factor(n, k_, Sn);
                    const double eta = exponent(n, k_);
                    if (t_.LINR != 0) {
                        // Both levels use the kappa of the current saturation, so this difference
                        // comes from the concentrations alone. Negative concentrations are raised
                        // to 0 first, since a fractional power of a negative number is NaN and
                        // would spoil the sums.
                        const double G = kappa * V / dt * e;
                        Ws = G * (std::pow(std::max(0.0, Cn), eta) - std::pow(std::max(0.0, Co), eta));
                    }
                    // The sums are named by the physical phase, while Wa and Wi belong to the
                    // active and the inactive phase. With air active the two therefore change
                    // places, here and in the decay and parent sums below.
                    if (air) {
                        split(Wa, r.storage_gain_air, r.storage_loss_air);
                        split(Wi, r.storage_gain_water, r.storage_loss_water);
                    } else {
                        split(Wa, r.storage_gain_water, r.storage_loss_water);
                        split(Wi, r.storage_gain_air, r.storage_loss_air);
                    }
                    split(Wn, r.storage_gain_napl, r.storage_loss_napl);
                    split(Ws, r.storage_gain_soil, r.storage_loss_soil);
                    // Decay.
                    const DecayRates d = TRA1_CELL_DECAY_RATES(s_, t_, n, k_);
                    // Decay takes the current level and the whole porosity times S, without the
                    // drainable split used for storage. The products keep the sign of the
                    // concentration, so a negative concentration lowers the decay sum instead of
                    // entering a gain.
                    const double Dw = d.la * pn * Sn * V * Cn;
                    const double Di = t_.IEQPART >= 1 ? d.li * pn * (1.0 - Sn) * V * Cn * P : 0.0;
                    const double Dn = napl ? d.ln * pn * Nn * V * Cn * Q : 0.0;
                    const double Ds = t_.LINR != 0 ? d.ls * kappa * V * soil_factor(Cn * e, eta) * Cn * e : 0.0;
                    (air ? r.decay_air : r.decay_water) += Dw;
                    (air ? r.decay_water : r.decay_air) += Di;
                    r.decay_napl += Dn;
                    r.decay_soil += Ds;
                    // Production from the parents.
                    double fluid_gain = 0.0, soil_gain = 0.0;
                    // Each parent is evaluated with its own decay rates, partition factors, kappa
                    // and Freundlich exponent, but with this species' cell geometry and
                    // saturation; f scales the parent's decay to the mass produced here. A species
                    // without parents leaves both gains at 0.
                    each_parent(s_, t_, k_, [&](int parent, float f) {
                        const DecayRates dp = TRA1_CELL_DECAY_RATES(s_, t_, n, parent);
                        const double Cp = s_.conc(n, parent);
                        const double kp = (t_.IEQPART >= 1 || air) ? t_.KGW(s_)(at(parent)) : 1.0;
                        const double Pp = air ? 1.0 / kp : kp, ep = air ? 1.0 / kp : 1.0;
                        const double Qp = napl ? (air ? t_.KNG(s_)(at(parent)) : t_.KNW(s_)(at(parent))) : 0.0;
                        const double gw = f * d_la(dp) * pn * Sn * V * Cp;
                        const double gi = t_.IEQPART >= 1 ? f * dp.li * pn * (1.0 - Sn) * V * Cp * Pp : 0.0;
                        const double gn = napl ? f * dp.ln * pn * Nn * V * Cp * Qp : 0.0;
                        double gs = 0.0;
                        if (t_.LINR != 0) {
                            const double etap = exponent(n, parent);
                            gs = f * dp.ls * sorption_factor(n, parent, Sn) * V * soil_factor(Cp * ep, etap) * Cp * ep;
                        }
                        (air ? r.parent_air : r.parent_water) += gw;
                        (air ? r.parent_water : r.parent_air) += gi;
                        r.parent_napl += gn;
                        r.parent_soil += gs;
                        fluid_gain += gw + gi + gn;
                        soil_gain += gs;
                    });
                    const bool kinetic = rx_.mobile.KINETICS > 0;
                    if (kinetic || s_.SLC_ACTIVE > 0) {
                        // The change of the species in the cell by the
                        // reactions or the salt chemistry, as a mass through
                        // the cell's capacity.
                        SorptionCommon c;
                        // The capacity is formed from the same clipped saturations, mobile volume
                        // and sorption data as the storage terms above, so that the reaction mass
                        // and the storage change refer to the same cell content.
                        c.volume = V;
                        c.porosity = pn;
                        c.saturation = Sn;
                        c.saturation_old = So;
                        c.inactive_saturation = 1.0 - Sn;
                        c.inactive_saturation_old = 1.0 - So;
                        c.napl_saturation = Nn;
                        c.napl_saturation_old = No;
                        c.phase_code = s_.SOIL_FUNCTION_CODE;
                        c.IEQPART = t_.IEQPART;
                        c.LINR = t_.LINR;
                        c.knw = napl ? t_.KNW(s_)(at(k_)) : 0.0;
                        // K_gw is passed as 0 when there is no partitioning, even if air is the
                        // active phase; the factor for the air phase then reaches the capacity
                        // through conversion alone.
                        c.kgw = t_.IEQPART == 0 ? 0.0 : kgw;
                        c.kng = napl ? t_.KNG(s_)(at(k_)) : 0.0;
                        c.conversion = e;
                        c.sorption = t_.LINR == 0 ? 0.0 : static_cast<double>(t_.SORPTION_FACTOR(s_)(node_species(n, k_)));
                        c.exponent = eta;
                        const double R = RCT1_RETARDATION(s_, c, Cn, k_);
                        // This offset counts from 0, as the DCONC3 vector does, while the reaction
                        // view counts from 1 and needs the + 1 below. Both arrays step by
                        // subsurface nodes per species, unlike the concentrations, which step by
                        // all nodes.
                        const std::size_t cell_at = at(k_ - 1) * at(s_.SUBSURFACE_NODE_COUNT) + at(n - 1);
                        // At a prescribed concentration the boundary gives
                        // back what the reaction changed.
                        const int entries = prescribed_[at(n)];
                        if (kinetic) {
                            const double change = rx_.mobile.RCT1_REACTION_CHANGE(s_).get(cell_at + 1);
                            // With a capacity R of 20, a change of -0.5 and a step of 2, X is -5
                            // and the reaction decay grows by 5.
                            const double X = R * change / s_.DELT;
                            if (change > 0.0) r.reaction_production += X;
                            else r.reaction_decay -= X;
                            if (save_) buffer(7, n) = static_cast<float>(X);
                            // The opposite of the change goes to the boundary once per entry: the
                            // X of -5 above adds 5 to the inflow of the prescribed concentration,
                            // and a production would lower that inflow. TRA1_BUDGET books the sum
                            // after its boundary pass.
                            for (int e = 0; e < entries; ++e) r.prescribed_correction -= static_cast<float>(X);
                        }
                        if (s_.SLC_ACTIVE > 0) {
                            // A cell beyond the present length of DCONC3 counts as unchanged,
                            // which avoids reading past the end of a list that has not grown to
                            // this species.
                            const double change = cell_at < slc_.DCONC3.size() ? slc_.DCONC3[cell_at] : 0.0;
                            const double Y = R * change / s_.DELT;
                            if (change > 0.0) r.salt_production += Y;
                            else r.salt_decay -= Y;
                            if (save_) buffer(7, n) = static_cast<float>(Y);
                            for (int e = 0; e < entries; ++e) r.prescribed_correction -= static_cast<float>(Y);
                        }
                    }
                    if (rx_.immobile.KINETICS > 0 && s_.IDUAL != 0) immobile_reaction(n, area);
                    // These are assignments, so whatever the buffers held for the cell is
                    // replaced. The storage buffers are signed, positive for growth; decay and
                    // production are written as amounts, not as negative and positive rates.
                    if (save_) {
                        buffer(1, n) = static_cast<float>(Wa + Wi + Wn);
                        buffer(2, n) = static_cast<float>(Ws);
                        buffer(3, n) = static_cast<float>(Dw + Di + Dn);
                        buffer(4, n) = static_cast<float>(Ds);
                        buffer(5, n) = static_cast<float>(fluid_gain);
                        buffer(6, n) = static_cast<float>(soil_gain);
                    }
                }
        }
    }

    // The change of the species in the immobile part of cell n by the
    // immobile domain's reactions, as a mass through that part's capacity:
    // the immobile volume, porosity and sorption, saturated, as the reaction
    // step takes it.
    void immobile_reaction(int n, float area) {
        const std::size_t cs = at(k_ - 1) * at(s_.SUBSURFACE_NODE_COUNT) + at(n);
        SorptionCommon c;
        // The immobile share is one minus the mobile fraction: an area of 100, a thickness of 2
        // and a fraction of 0.7 leave a volume of 60.
        c.volume = static_cast<double>(area) * g_.thickness(n) * (1.0 - t_.MOBILE_FRACTION(s_)(at(n)));
        c.porosity = t_.POROSITY_IMMOBILE(s_)(at(n));
        c.saturation = c.saturation_old = 1.0;
        c.inactive_saturation = c.inactive_saturation_old = 0.0;
        c.napl_saturation = c.napl_saturation_old = 0.0;
        c.phase_code = 0;
        c.IEQPART = 0;
        c.LINR = t_.LINR;
        c.knw = c.kgw = c.kng = 0.0;
        c.conversion = 1.0;
        // The immobile sorption and exponent arrays are stepped with their own leading dimension.
        // Stepping them by a node count instead could land on another species' value.
        c.sorption = t_.LINR == 0 ? 0.0
                                  : static_cast<double>(t_.SORPTION_FACTOR_IMMOBILE(s_)(
                                        at(k_ - 1) * at(t_.SORPTION_FACTOR_IMMOBILE_LD) + at(n)));
        c.exponent = t_.LINR < 2 ? 1.0
                                 : static_cast<double>(t_.FREUNDLICH_EXP_IMMOBILE(s_)(
                                       at(k_ - 1) * at(t_.FREUNDLICH_EXP_IMMOBILE_LD) + at(n)));
        // The capacity is taken at the immobile concentration of the new level; multiplied by the
        // reaction's change over the step and divided by DELT it gives the signed mass rate.
        const double R = RCT1_RETARDATION(s_, c, t_.CONC_IMMOBILE(s_).get(cs), k_);
        const double change = rx_.immobile.RCT1_REACTION_CHANGE(s_).get(cs);
        const double Z = R * change / s_.DELT;
        SpeciesStepRates& r = b_.step;
        if (change > 0.0) r.im_reaction_production += Z;
        else r.im_reaction_decay -= Z;
        if (save_) buffer(8, n) = static_cast<float>(Z);
    }

    // The immobile domain: storage, sorbed storage, decay and parent gains
    // with the immobile volume and no saturation.
    void immobile() {
        // Repeats the pass of mobile() for the immobile share of each cell, with no saturation
        // factor, since this part counts as full. The area is read from DELC without setting it,
        // so in axisymmetric runs it depends on mobile() having stored the circumference.
        SpeciesStepRates& r = b_.step;
        const int Ns = s_.SUBSURFACE_NODE_COUNT;
        const View<float> fraction = t_.MOBILE_FRACTION(s_), theta_of = t_.POROSITY_IMMOBILE(s_);
        const View<float> sorption_im = t_.SORPTION_FACTOR_IMMOBILE(s_), freundlich_im = t_.FREUNDLICH_EXP_IMMOBILE(s_);
        const DoubleView now = t_.CONC_IMMOBILE(s_), old = t_.CONC_IMMOBILE_OLD(s_);
        const bool air = s_.SOIL_FUNCTION_CODE > 10;
        const double dt = s_.DELT;
        auto kappa_of = [&](int n, int k) {
            return t_.LINR == 0 ? 0.0
                                : static_cast<double>(sorption_im(at(k - 1) * at(t_.SORPTION_FACTOR_IMMOBILE_LD) + at(n)));
        };
        auto eta_of = [&](int n, int k) {
            return t_.LINR < 2 ? 1.0
                               : static_cast<double>(freundlich_im(at(k - 1) * at(t_.FREUNDLICH_EXP_IMMOBILE_LD) + at(n)));
        };
        const double e = air ? 1.0 / t_.KGW(s_)(at(k_)) : 1.0;
        for (int k = 1; k <= g_.nlay; ++k)
            for (int i = 1; i <= g_.nrow; ++i)
                for (int j = 1; j <= g_.ncol; ++j) {
                    const int n = g_.cell(k, i, j);
                    if (!g_.active(n)) continue;
                    const float area = g_.delc(j, i) * g_.delr(j, i);
                    const double Vim = static_cast<double>(area) * g_.thickness(n) * (1.0 - fraction(at(n)));
                    const double theta = theta_of(at(n));
                    const std::size_t cs = at(k_ - 1) * at(Ns) + at(n);
                    const double Cm = now.get(cs), Cmo = old.get(cs);
                    // The rate is rounded to single precision before it is split and saved. With
                    // an immobile volume of 60, porosity 0.1, a step of 2 and a rise of 0.5 it is
                    // 60 / 2 * 0.1 * 0.5 = 1.5.
                    const float T = static_cast<float>(Vim / dt * theta * (Cm - Cmo));
                    split(T, r.im_storage_gain, r.im_storage_loss);
                    float Ts = 0.0f, Dw = 0.0f, Ds = 0.0f;
                    const double km = kappa_of(n, k_), etam = eta_of(n, k_);
                    // Sorption in the immobile domain counts from IDUAL 2 on. With IDUAL 1 the
                    // sorbed storage, decay and production stay 0, and the table then leaves out
                    // their separate lines.
                    if (s_.IDUAL >= 2 && t_.LINR != 0) {
                        Ts = static_cast<float>(km * Vim / dt * e *
                                                (std::pow(std::max(0.0, Cm), etam) - std::pow(std::max(0.0, Cmo), etam)));
                        split(Ts, r.im_soil_gain, r.im_soil_loss);
                    }
                    const DecayRates d = TRA1_CELL_DECAY_RATES(s_, t_, n, k_);
                    Dw = static_cast<float>(d.la * theta * Vim * Cm);
                    r.im_decay_water += Dw;
                    if (s_.IDUAL >= 2 && t_.LINR != 0) {
                        Ds = static_cast<float>(d.ls * km * Vim * soil_factor(Cm * e, etam) * Cm * e);
                        r.im_decay_soil += Ds;
                    }
                    float gw = 0.0f, gs = 0.0f;
                    // The parent's immobile concentration drives the production here, not its
                    // mobile one, so each domain's gain is matched by the parent's decay in the
                    // same domain.
                    each_parent(s_, t_, k_, [&](int parent, float f) {
                        const DecayRates dp = TRA1_CELL_DECAY_RATES(s_, t_, n, parent);
                        const double Cpm = now.get(at(parent - 1) * at(Ns) + at(n));
                        gw += static_cast<float>(f * dp.la * theta * Vim * Cpm);
                        if (s_.IDUAL >= 2 && t_.LINR != 0) {
                            const double etap = eta_of(n, parent);
                            // For a parent at or below 0 the factor is 0, which keeps a negative
                            // base out of the power. Under linear sorption it is 1 and the
                            // concentration enters unchanged.
                            const double Fp = t_.LINR < 2 ? 1.0 : (Cpm > 0.0 ? std::pow(Cpm * e, etap - 1.0) : 0.0);
                            gs += static_cast<float>(f * dp.ls * kappa_of(n, parent) * Vim * Fp * Cpm * e);
                        }
                    });
                    r.im_parent_water += gw;
                    r.im_parent_soil += gs;
                    // Added to what mobile() left, so the saved records hold both domains
                    // together. Running this pass first would lose its share, because mobile()
                    // assigns.
                    if (save_) {
                        buffer(1, n) += T;
                        buffer(2, n) += Ts;
                        buffer(3, n) += Dw;
                        buffer(4, n) += Ds;
                        buffer(5, n) += gw;
                        buffer(6, n) += gs;
                    }
                }
    }

    // Exchange between the domains; both sums appear on both sides of the table.
    void transfer() {
        // Sums the exchange at the new concentrations without touching the buffers, which is why
        // TRA1_BUDGET can call it after the records are written.
        SpeciesStepRates& r = b_.step;
        const int Ns = s_.SUBSURFACE_NODE_COUNT;
        const View<float> rate = t_.DUAL_RATE(s_);
        const DoubleView im = t_.CONC_IMMOBILE(s_);
        for (int n = 1; n <= Ns; ++n) {
            if (!g_.active(n)) continue;
            const std::size_t cs = at(k_ - 1) * at(Ns) + at(n);
            // Positive means from the mobile to the immobile domain: a rate of 2 with
            // concentrations of 5 and 3 moves 4 per unit time. Equal concentrations exchange
            // nothing.
            const float M = static_cast<float>(rate(cs) * (s_.conc(n, k_) - im.get(cs)));
            if (M > 0.0f) r.transfer_to += M;
            else r.transfer_from -= M;
        }
    }

    // Both indices count from 1. Access is unchecked and the buffers are sized when saving, so
    // callers test save_ first.
    float& buffer(int b, int n) { return b_.buffers[at(b - 1)][at(n - 1)]; }

private:
    SharedData& s_;
    TransportPackage& t_;
    TransportBudget& b_;
    SaltChemistryPackage& slc_;
    ReactionPackage& rx_;
    const int k_;
    const BudgetCall& call_;
    const bool save_;
    const tra1_terms::NodeGeometry g_;
    const std::vector<int> prescribed_;

    // One-based position in an array that holds all nodes of species 1, then all of species 2, and
    // so on. It does not fit the concentration arrays that step by subsurface nodes.
    std::size_t node_species(int n, int k) const { return at(k - 1) * at(s_.TOTAL_NODE_COUNT) + at(n); }
    // kappa of the cell, times the saturation with IUNCAD 1 (in 4 bytes, as the matrix forms it).
    float sorption_factor(int n, int k, double S) const {
        // The zero return keeps the sorption array from being read when sorption is off. The
        // product with S is rounded back to single precision on purpose, so that the budget sees
        // the same kappa as the equations; computing it in double would leave a small mismatch.
        if (t_.LINR == 0) return 0.0f;
        float kappa = t_.SORPTION_FACTOR(s_)(node_species(n, k));
        if (t_.IUNCAD == 1) kappa = static_cast<float>(kappa * S);
        return kappa;
    }
    double exponent(int n, int k) const {
        return t_.LINR >= 2 ? static_cast<double>(t_.FREUNDLICH_EXP(s_)(node_species(n, k))) : 1.0;
    }
    // The Freundlich factor of the sorbed decay: 1 for linear sorption,
    // else (C e)^(eta - 1) capped at 1e10, 0 at no concentration.
    double soil_factor(double ce, double eta) const {
        // The callers multiply by C e once more, which gives (C e)^eta: for eta 0.5 and C e 0.04
        // the factor is 5 and the product 0.2. The cap matters for exponents below 1, where the
        // factor grows without bound as the concentration falls towards 0.
        if (t_.LINR < 2) return 1.0;
        return ce > 0.0 ? std::min(1.0e10, std::pow(ce, eta - 1.0)) : 0.0;
    }
    static double d_la(const DecayRates& d) { return d.la; }
};

void write_records(SharedData& s, const TransportPackage& t, const ReactionPackage& rx, TransportBudget& b,
                   int species) {
    // The buffers cover all nodes, but a record takes the leading NCOL * NROW * NLAY values. What
    // the surface and well nodes wrote behind the grid cells does not reach the file.
    const int cells = s.NCOL * s.NROW * s.NLAY;
    auto write = [&](const char* label, int k) {
        UBUDSV(s, s.KSTP, s.KPER, label, t.TRANSPORT_CBC_UNIT,
               std::span<const float>(b.buffers[at(k - 1)].data(), at(cells)), s.NCOL, s.NROW, s.NLAY, s.LIST_UNIT,
               s.PERTIM, s.TOTIM);
    };
    write("STORAGE I FLUIDS", 1);
    write(" STORAGE ON SOIL", 2);
    write(" DECAY IN FLUIDS", 3);
    write("   DECAY ON SOIL", 4);
    // Species 1 gets no production records even with chain decay switched on; the table uses the
    // same condition for its parent lines.
    if (t.ICHAIN != 0 && species > 1) {
        write("GENERAT.I FLUIDS", 5);
        write("GENERAT. ON SOIL", 6);
    }
    if (rx.mobile.KINETICS > 0) write("COMPLEX REACTION", 7);
    if (rx.immobile.KINETICS > 0) write("COMPLEX REACTION", 8);
    if (s.SLC_ACTIVE > 0) write("COMPLEX REACTION", 7);
}

// The cumulative update of the cell sums.
void book_cells(SharedData&, const Accumulators& a, SpeciesStepRates& r) {
    // Books sums that hold grid cells alone. Called after add_surface, it would count the surface
    // masses twice, as those are already in the accumulators.
    a.grow(a.base(mt::STORAGE_LOSS_WATER), r.storage_loss_water);
    a.grow(a.base(mt::STORAGE_LOSS_AIR), r.storage_loss_air);
    a.grow(a.base(mt::STORAGE_LOSS_NAPL), r.storage_loss_napl);
    a.grow(a.base(mt::STORAGE_LOSS_SOIL), r.storage_loss_soil);
    a.grow(a.base(mt::STORAGE_GAIN_WATER), r.storage_gain_water);
    a.grow(a.base(mt::STORAGE_GAIN_AIR), r.storage_gain_air);
    a.grow(a.base(mt::STORAGE_GAIN_NAPL), r.storage_gain_napl);
    a.grow(a.base(mt::STORAGE_GAIN_SOIL), r.storage_gain_soil);
    a.grow(a.base(mt::DECAY_WATER), r.decay_water);
    a.grow(a.base(mt::DECAY_AIR), r.decay_air);
    a.grow(a.base(mt::DECAY_NAPL), r.decay_napl);
    a.grow(a.base(mt::DECAY_SOIL), r.decay_soil);
    a.grow(a.base(mt::PARENT_GAIN_WATER), r.parent_water);
    a.grow(a.base(mt::PARENT_GAIN_AIR), r.parent_air);
    a.grow(a.base(mt::PARENT_GAIN_NAPL), r.parent_napl);
    a.grow(a.base(mt::PARENT_GAIN_SOIL), r.parent_soil);
}

// The eight rates of a surface storage part, into the step sums (the part
// has booked its own accumulators).
void add_surface(SpeciesStepRates& r, const std::array<double, 8>& v) {
    // The order of the eight values is a contract with the overland and channel budgets: loss
    // before gain for water and soil storage, then decay and production, each with water before
    // soil. A swap there would move mass to the wrong side of the table unnoticed.
    r.storage_loss_water += v[0];
    r.storage_gain_water += v[1];
    r.storage_loss_soil += v[2];
    r.storage_gain_soil += v[3];
    r.decay_water += v[4];
    r.decay_soil += v[5];
    r.parent_water += v[6];
    r.parent_soil += v[7];
}

// Every cumulative mass a species budget grows, kept aside and put back,
// so that a budget of the current state books nothing.
class KeptAccumulators {
public:
    // Construction copies the sums and put_back() writes them back. Between the two, IDUAL, the
    // KINETICS switches and the lengths of the lists must not change, because values are matched
    // by position alone.
    KeptAccumulators(SharedData& s, Packages& pk) : s_(s), pk_(pk) { visit(false); }
    void put_back() { visit(true); }

private:
    SharedData& s_;
    Packages& pk_;
    std::vector<double> kept_;

    void visit(bool restore) {
        // One walk serves both saving and restoring, so the two orders cannot drift apart. A sum
        // that the budget grows but this walk does not visit would keep the mass of a state that
        // was meant to book nothing.
        std::size_t next = 0;
        auto each = [&](const DoubleView& v) {
            for (std::size_t i = 1; i <= v.size(); ++i) {
                if (restore) v(i) = kept_[next++];
                else kept_.push_back(v.get(i));
            }
        };
        auto vector = [&](std::vector<double>& v) {
            for (double& x : v) {
                if (restore) x = kept_[next++];
                else kept_.push_back(x);
            }
        };
        const TransportPackage& t = pk_.tra1;
        auto block = [&](int block_at, int terms) {
            for (int k = 1; k <= terms; ++k) each(t.species_mass_term(s_, block_at, k));
        };
        block(t.SPECIES_MASS_TERMS_AT, SPECIES_MASS_BASE_TERMS);
        // The dual-domain block is visited only when dual domains are in use; the first and the
        // last block are visited in every run.
        if (s_.IDUAL >= 1) block(t.SPECIES_MASS_DUAL_TERMS_AT, SPECIES_MASS_DUAL_TERMS);
        block(t.SPECIES_MASS_LAST_TERMS_AT, SPECIES_MASS_LAST_TERMS);
        TransportBudget& b = pk_.tra1_budget;
        for (std::vector<double>* v : {&b.CDRNGAN, &b.CIPTLOS, &b.WSS_IN, &b.WSS_OUT, &b.CSLCTGAN, &b.CSLCTLOS})
            vector(*v);
        for (const ReactionDomainSet* set : {&pk_.rct1.mobile, &pk_.rct1.immobile})
            if (set->KINETICS > 0) {
                each(set->RCT1_PRODUCTION(s_));
                each(set->RCT1_DECAY(s_));
            }
    }
};

// Lengthens the per-species lists to NSPECI with zeros; sums already present are kept, and a list
// that is longer stays as it is. TRA1_BUDGET runs it before the accumulators are set aside, so
// that saved and restored lengths agree.
void size_state(SharedData& s, TransportBudget& b) {
    const std::size_t ns = at(std::max(s.NSPECI, 0));
    for (std::vector<double>* v : {&b.CDRNGAN, &b.CIPTLOS, &b.WSS_IN, &b.WSS_OUT, &b.CSLCTGAN, &b.CSLCTLOS})
        if (v->size() < ns) v->resize(ns, 0.0);
}

}  // namespace tra1_budget_detail

using namespace tra1_budget_detail;

// Storage change of one species in the water standing in the well bores, node by node. It books
// its own loss and gain into the water storage accumulators and returns {loss, gain}, so the
// caller may add the result to the step sums but must not book it again.
std::array<double, 2> WL5_TRANSPORT_BUDGET(SharedData& s, TransportPackage& p, int species, int old_saturation_flag,
                                           float fill_floor, bool save, std::vector<float>& buffer) {
    double loss = 0.0, gain = 0.0;
    const View<std::int32_t> ibound = s.IBOUND();
    const View<float> top = s.TRANSPORT_TOP(), bottom = s.TRANSPORT_BOTTOM();
    const DoubleView hnew = s.HNEW(), hold = s.HOLD(), old = p.CONC_OLD(s);
    // Well nodes are numbered behind the cells, the overland nodes and the channel nodes, so this
    // is the offset of the first well node.
    const int before = s.SUBSURFACE_NODE_COUNT + s.OLF_NODE_COUNT + s.MXCHN;
    const std::size_t N = at(s.TOTAL_NODE_COUNT);
    for (int w = 1; w <= s.MXFWEL5; ++w) {
        auto value = [&](int v) { return s.FWEL5[at((w - 1) * s.WL5_VALUES_PER_WELL + v - 1)]; };
        const int L1 = static_cast<int>(value(1)), L2 = static_cast<int>(value(2));
        const int row = static_cast<int>(value(3)), column = static_cast<int>(value(4));
        const float radius = value(6);
        // A well whose last layer lies above its first in the numbering is passed over, as its
        // node range would be empty.
        if (L2 < L1) continue;
        // LENDFWL5 gives the well's last node and the layer span leads back to its first. With an
        // offset of 1000, an end of 12 and layers 2 to 4, the nodes are 1010, 1011 and 1012.
        const int first = before + s.LENDFWL5[at(w - 1)] - (L2 - L1);
        // The state of the first node decides for the whole well; the nodes below it are not
        // tested on their own.
        if (ibound(at(first)) == 0) continue;
        const float r2 = radius * radius;
        for (int k = L1; k <= L2; ++k) {
            const int m = first + (k - L1);
            const int c = s.node(k, row, column);
            const float T = top(at(c)), B = bottom(at(c));
            // Share of the layer that is filled, capped at 1: a head of 4 between bottom 0 and top
            // 10 gives 0.4. A head below the bottom gives a negative share, which the maximum with
            // fill_floor then lifts.
            auto fill = [&](double h) {
                return std::min(1.0f, (std::min(static_cast<float>(h), T) - B) / (T - B));
            };
            // Full volume of the bore in this layer, pi r^2 times the thickness: about 7.85 for a
            // radius of 0.5 and a thickness of 10. At a fill of 0.4 the water volume is about
            // 3.14.
            const double section = static_cast<double>(T - B) * static_cast<double>(tra1_terms::PI) * r2;
            const double Vn = std::max(fill_floor, fill(hnew.get(at(m)))) * section;
            // Without the old-saturation flag the old volume equals the new one, so the rate
            // reflects the change in concentration and not that in water level.
            const double Vo = old_saturation_flag != 0 ? std::max(fill_floor, fill(hold.get(at(m)))) * section : Vn;
            const double rate = (Vn * s.conc(m, species) - Vo * old.get(at(species - 1) * N + at(m))) / s.DELT;
            if (save && buffer.size() >= at(m)) buffer[at(m - 1)] = static_cast<float>(rate);
            if (rate > 0.0) gain += rate;
            else loss -= rate;
        }
    }
    // The bores' storage goes to the water terms whichever phase is active in the cells, so the
    // step sums in the caller have to use the water entries too.
    const DoubleView loss_acc = p.species_mass_term(s, p.SPECIES_MASS_TERMS_AT, mass_terms::STORAGE_LOSS_WATER);
    const DoubleView gain_acc = p.species_mass_term(s, p.SPECIES_MASS_TERMS_AT, mass_terms::STORAGE_GAIN_WATER);
    loss_acc(at(species)) = loss_acc.get(at(species)) + loss * s.DELT;
    gain_acc(at(species)) = gain_acc.get(at(species)) + gain * s.DELT;
    return {loss, gain};
}

// Budget of one species for the present state. The step sums are shared by all species and are
// overwritten here, so anything that needs them, the table included, has to read them before the
// next species is budgeted.
void TRA1_BUDGET(SharedData& s, Packages& pk, int species, const BudgetCall& call) {
    TransportPackage& t = pk.tra1;
    TransportBudget& b = pk.tra1_budget;
    size_state(s, b);
    std::optional<KeptAccumulators> kept;
    // When nothing is to be booked, the sums are copied before the first change. The parts below
    // then book as usual, and the copy is put back before the table is made.
    if (!call.book) kept.emplace(s, pk);
    const bool save = call.cbc_flag != 0 && t.TRANSPORT_CBC_UNIT > 0;
    // The buffers are cleared over all nodes because the cell pass skips inactive cells, which
    // would otherwise keep the values of an earlier species.
    if (save)
        for (std::vector<float>& v : b.buffers) v.assign(at(s.TOTAL_NODE_COUNT), 0.0f);
    b.step = SpeciesStepRates{};
    CellBudget cells(s, pk, species, call, save);
    cells.mobile();
    const Accumulators a{s, t, species};
    // Placed between the cell pass and the surface parts so that r holds the grid's mobile masses
    // and nothing else when it is booked.
    book_cells(s, a, b.step);
    SpeciesStepRates& r = b.step;
    std::array<std::vector<float>, 8>* node_buffers = save ? &b.buffers : nullptr;
    // The production and decay values are copied into the tuples, while the sets are reached by
    // pointer, so the additions land in the packages. A domain without kinetics is skipped and its
    // arrays are not read.
    for (const auto& [set, production, decay] :
         {std::tuple{&pk.rct1.mobile, r.reaction_production, r.reaction_decay},
          std::tuple{&pk.rct1.immobile, r.im_reaction_production, r.im_reaction_decay}})
        if (set->KINETICS > 0) {
            set->RCT1_PRODUCTION(s)(at(species)) += s.DELT * production;
            set->RCT1_DECAY(s)(at(species)) += s.DELT * decay;
        }
    // The salt sums are plain vectors counted from 0, hence species - 1, whereas the views above
    // take the species number itself.
    if (s.SLC_ACTIVE > 0) {
        b.CSLCTGAN[at(species - 1)] += s.DELT * r.salt_production;
        b.CSLCTLOS[at(species - 1)] += s.DELT * r.salt_decay;
    }
    if (s.OLF_NODE_COUNT > 0)
        add_surface(r, OLF1_MASS_BUDGET(s, pk.olf1, t, species, b.OLF_DEPTH_FLOOR, call.old_saturation_flag,
                                        node_buffers));
    if (s.MXCHN > 0)
        add_surface(r, CHF1_TRANSPORT_BUDGET_A(s, pk.chf1, t, species, b.CHF_DEPTH_FLOOR, call.old_saturation_flag,
                                               node_buffers));
    // This second channel part receives no buffers, so its storage enters the step sums but not
    // the saved values.
    if (s.MXCHN > 0 && s.NLINKS > 0 && pk.chf1.ICHLNKS != 0)
        add_surface(r, CHF1_TRANSPORT_BUDGET_B(s, pk.chf1, t, species, b.CHF_DEPTH_FLOOR, call.old_saturation_flag));
    if (s.MXFWEL5 > 0) {
        const std::array<double, 2> w =
            WL5_TRANSPORT_BUDGET(s, t, species, call.old_saturation_flag, b.WELL_FILL_FLOOR, save, b.buffers[0]);
        // Only the step sums are raised here; the function has already put the same masses into
        // the accumulators.
        r.storage_loss_water += w[0];
        r.storage_gain_water += w[1];
    }
    if (s.IDUAL != 0) {
        // Runs after mobile(), whose buffers and DELC it builds on, and before the records are
        // written, so that they include the immobile share.
        cells.immobile();
        a.grow(a.dual(mt::IMMOBILE_STORAGE_LOSS), r.im_storage_loss);
        a.grow(a.dual(mt::IMMOBILE_SOIL_LOSS), r.im_soil_loss);
        a.grow(a.dual(mt::IMMOBILE_PARENT_GAIN_WATER), r.im_parent_water);
        a.grow(a.dual(mt::IMMOBILE_PARENT_GAIN_SOIL), r.im_parent_soil);
        a.grow(a.dual(mt::IMMOBILE_STORAGE_GAIN), r.im_storage_gain);
        a.grow(a.dual(mt::IMMOBILE_SOIL_GAIN), r.im_soil_gain);
        a.grow(a.dual(mt::IMMOBILE_DECAY_WATER), r.im_decay_water);
        a.grow(a.dual(mt::IMMOBILE_DECAY_SOIL), r.im_decay_soil);
    }
    if (save) write_records(s, t, pk.rct1, b, species);
    if (s.IDUAL != 0) {
        cells.transfer();
        a.grow(a.dual(mt::TRANSFER_TO_IMMOBILE), r.transfer_to);
        a.grow(a.dual(mt::TRANSFER_FROM_IMMOBILE), r.transfer_from);
    }
    TRA1_BUDGET_BOUNDARIES(s, pk, species, call.cbc_flag);
    // The correction comes after the boundary pass, on top of the rate that pass left for the
    // prescribed concentrations, and is booked into the cumulative inflow as well. Leaving it out
    // would show the mass changed by reactions in such cells as a balance error.
    if (s.iunit(slots::PCN) >= 1 && r.prescribed_correction != 0.0f) {
        b.rates(PackageTerm::PCN).in += r.prescribed_correction;
        a.grow(a.base(mt::PCN_IN), r.prescribed_correction);
    }
    // Restored before the table is made, so for a state that books nothing the table shows its
    // rates beside cumulative masses without them.
    if (kept) kept->put_back();
    // The totals come back even when nothing is printed, because the check below needs them.
    const std::array<double, 4> totals = TRA1_BUDGET_TABLE(s, pk, species, call.print_flag != 0);
    // The table of the initial state books no step and is not checked. A
    // step that the transport cut into sub-steps has each sub-step's table
    // checked, as each is booked and printed on its own; the step counts
    // once however many of them miss.
    if (call.book) {
        // Elements 1 and 3 are the rates in and out of this step. The check therefore judges the
        // step alone and not the cumulative columns, where an early miss would show up in later
        // steps as well.
        check_species_budget(s, species, totals[1], totals[3]);
        if (s.iunit(slots::LUP) >= 1 && s.WSS_SWITCH >= 1)
            BUDGET_WARN_IF_MISSES(s, "WSS MASS BUDGET OF SPECIES " + std::to_string(species), pk.wss_mass.table);
    }
}

// ---------------------------------------------------------------- the table

double tra1_budget_percent(double in, double out) {
    // The difference is related to the mean of both sides: 102 in and 98 out give 100 * 4 / 100 =
    // 4 percent. When the sum is 1e-4 or less, the divisor becomes 1, so an empty budget yields 0
    // instead of a division by zero.
    double D = in + out;
    if (D <= static_cast<double>(1.0e-4f)) D = 2.0;
    return 100.0 * (in - out) / (0.5 * D);
}

void check_species_budget(SharedData& s, int component, double rate_in, double rate_out) {
    BUDGET_WARN_IF_MISSES(s, "MASS BUDGET OF SPECIES " + std::to_string(component),
                          BalanceRates{}.add_in(rate_in).add_out(rate_out));
}

namespace tra1_budget_detail {

// Places text so that it ends in column `last` (1-based) of line.
void place_ending(std::string& line, const std::string& text, int last) {
    // A text of 10 characters ending in column 37 starts at offset 27 and fills columns 28 to 37.
    // The text must not be longer than `last`: the start would turn negative and the replacement
    // would throw.
    const int start = last - static_cast<int>(text.size());   // 0-based
    if (line.size() < at(last)) line.resize(at(last), ' ');
    line.replace(at(start), text.size(), text);
}
// Here `first` counts from 1. The line is padded with blanks as far as needed and never cut, so
// pieces can be placed in any order, provided they do not overlap.
void place_from(std::string& line, const std::string& text, int first) {
    const std::size_t end = at(first - 1) + text.size();
    if (line.size() < end) line.resize(end, ' ');
    line.replace(at(first - 1), text.size(), text);
}

std::string g14(double v) { return fio::format("(G14.5)", v); }

}  // namespace tra1_budget_detail

// Lays out one row: the control character in column 1, the left label ending in column 37, its
// value in 38 to 51, the right label ending in column 108 and its rate in 109 to 122. The shift
// moves the right half only, so a shift of 7 puts the rate in 116 to 129.
std::string tra1_budget_value_line(char control, const std::string& left, double value, const std::string& right,
                                   double rate, int shift) {
    std::string line(1, control);
    place_ending(line, left, 37);
    place_from(line, g14(value), 38);
    place_ending(line, right, 108 + shift);
    place_from(line, g14(rate), 109 + shift);
    return line;
}

namespace tra1_budget_detail {

// The table's lines and its two columns' totals.
class BudgetTable {
public:
    // The print switch affects output alone. Rows are summed in silence too, so the returned
    // totals do not depend on whether the table is printed.
    BudgetTable(SharedData& s, bool print) : s_(s), print_(print) {}
    const SharedData& shared() const { return s_; }

    void line(const std::string& text) const {
        if (print_) fio::check_write(fio::write_line(s_.LIST_UNIT, text));
    }
    void value(const std::string& left, double cumulative, double rate, const std::string& right = "",
               int shift = 0, char control = ' ') {
        // Adds the row to the running totals before writing it, so printing a row and counting it
        // cannot come apart. Totals and differences must be written through line() instead, or
        // they would be counted themselves.
        column_ += cumulative;
        rate_ += rate;
        line(tra1_budget_value_line(control, left, cumulative, right.empty() ? left : right, rate, shift));
    }
    void heading(const std::string& left, const std::string& right = "") const {
        std::string text(1, ' ');
        place_ending(text, left, 37);
        place_ending(text, right.empty() ? left : right, 108);
        line(text);
    }
    // Closes a column: returns {cumulative, rate} and starts the next.
    std::array<double, 2> close() {
        // Resetting both sums separates the IN side from the OUT side. Without a close between
        // them the outflow total would include the inflow.
        const std::array<double, 2> v{column_, rate_};
        column_ = rate_ = 0.0;
        return v;
    }

private:
    SharedData& s_;
    const bool print_;
    double column_ = 0.0, rate_ = 0.0;
};

// The title of the table of `species` with its rule of `rule` hyphens, and
// the column heads.
void table_title(BudgetTable& T, int species, int rule_length) {
    // Writes the title, its rule and the column heads. The rule's length is passed in because the
    // two callers use different lengths, and the first character of each line is the control
    // column.
    const SharedData& s = T.shared();
    T.line("0");
    T.line("");
    T.line("");
    T.line(std::string(30, ' ') + fio::format("('TRANSPORT MASS BUDGET FOR SPECIES',I4,' AT END OF TIME STEP ',I8,"
                                              "' IN STRESS PERIOD',I8)",
                                              species, s.KSTP, s.KPER));
    T.line(std::string(30, ' ') + std::string(static_cast<std::size_t>(rule_length), '-'));
    std::string heads = "0";
    place_from(heads, "CUMULATIVE MASSES", 21);
    place_from(heads, " M  ", 45);
    place_from(heads, "RATES FOR THIS TIME STEP", 86);
    place_from(heads, "   M/T", 116);
    T.line(heads);
    std::string rule = " ";
    place_from(rule, std::string(18, '-'), 21);
    place_from(rule, std::string(24, '-'), 86);
    T.line(rule);
    T.line("");
}

// " IN:" or "OUT:" over both columns.
void table_side_head(BudgetTable& T, char control, const std::string& word) {
    // The word and its rule stand in columns 26 and 97, once per half. The control character goes
    // on the word's line; the rule line begins with a blank.
    std::string text(1, control);
    place_from(text, word, 26);
    place_from(text, word, 97);
    T.line(text);
    std::string rule = " ";
    place_from(rule, "----", 26);
    place_from(rule, "----", 97);
    T.line(rule);
}

// IN - OUT and the percent discrepancy of both columns.
void table_discrepancy(BudgetTable& T, const std::array<double, 2>& in, const std::array<double, 2>& out) {
    std::string text = "0";
    place_from(text, "ERROR:", 24);
    place_from(text, "ERROR:", 95);
    T.line(text);
    std::string rule = " ";
    place_from(rule, "------", 24);
    place_from(rule, "------", 95);
    T.line(rule);
    T.line(tra1_budget_value_line('0', "IN - OUT =", in[0] - out[0], "IN - OUT =", in[1] - out[1]));
    const std::string label = "(IN-OUT)*100/((IN+OUT)/2) =";
    std::string percent = tra1_budget_value_line('0', label, tra1_budget_percent(in[0], out[0]), label,
                                                 tra1_budget_percent(in[1], out[1]));
    // The same number of characters is replaced, so the rate half stays in its columns. The
    // right-hand label is 27 long and starts in column 82, which leaves these two columns free;
    // the second sign simply follows the last value.
    percent.replace(51, 2, " %");   // columns 52-53, after the value in 38-51
    percent += " %";
    T.line(percent);
    T.line("");
    T.line("");
}

}  // namespace tra1_budget_detail

// Reads the step sums and accumulators, changes neither, and returns {cumulative in, rate in,
// cumulative out, rate out}. The step sums must still be those of this species. A term missing
// from these rows is also missing from the totals and thus from the balance check.
std::array<double, 4> TRA1_BUDGET_TABLE(SharedData& s, Packages& pk, int species, bool print) {
    TransportPackage& t = pk.tra1;
    TransportBudget& b = pk.tra1_budget;
    const Accumulators a{s, t, species};
    const SpeciesStepRates& r = b.step;
    const std::size_t sp = at(species - 1);
    auto on = [&s](int slot) { return s.iunit(slot) >= 1; };
    const bool air = s.SOIL_FUNCTION_CODE > 10;
    const bool dual = s.IDUAL != 0, dual2 = s.IDUAL >= 2;
    const bool chain = t.ICHAIN != 0 && species > 1;
    const bool ponding = on(slots::RCH) && pk.rsf4.PONDED_STORAGE_FLAG == 1;
    const bool drn2 = pk.drn1.DRN2_ACTIVE != 0;
    const bool et_removal = on(slots::IPT) && pk.ipt1.IFRACIPT == 1;
    const bool wss = on(slots::LUP) && s.WSS_SWITCH >= 1;
    const bool chd = pk.hcn1.HCN_COUNT > 0;

    BudgetTable T(s, print);
    // The package terms come in pairs in which the outflow directly follows the inflow, so the
    // callers name the inflow term and package_out adds 1. A new term has to keep this pairing.
    auto package_in = [&](PackageTerm term, int in_term) {
        return std::array<double, 2>{a.get(a.base(in_term)), b.rates(term).in};
    };
    auto package_out = [&](PackageTerm term, int in_term) {
        return std::array<double, 2>{a.get(a.base(in_term + 1)), b.rates(term).out};
    };
    // The same pairing for the overland and channel terms, which sit in the last block and would
    // read other sums through base().
    auto last_in = [&](PackageTerm term, int in_term) {
        return std::array<double, 2>{a.get(a.last(in_term)), b.rates(term).in};
    };
    auto last_out = [&](PackageTerm term, int in_term) {
        return std::array<double, 2>{a.get(a.last(in_term + 1)), b.rates(term).out};
    };
    auto value = [&](const std::string& label, const std::array<double, 2>& v) { T.value(label, v[0], v[1]); };

    table_title(T, species, 89);
    auto side_head = [&T](char control, const std::string& word) { table_side_head(T, control, word); };
    side_head(' ', " IN:");

    const std::string water_or_air = air ? "AIR" : "WATER";
    const std::string other_phase = air ? "WATER" : "AIR";
    // Phase accumulators: the active phase's and the other's.
    const int loss_active = air ? mt::STORAGE_LOSS_AIR : mt::STORAGE_LOSS_WATER;
    const int loss_other = air ? mt::STORAGE_LOSS_WATER : mt::STORAGE_LOSS_AIR;
    const double rate_loss_active = air ? r.storage_loss_air : r.storage_loss_water;
    const double rate_loss_other = air ? r.storage_loss_water : r.storage_loss_air;
    // Brings labels to a fixed width so that the equals signs line up: "STORAGE LOSS IN AIR" is 19
    // characters, is padded to 22 and then gets its sign. A text longer than the width would be
    // cut.
    auto fit = [](std::string text, std::size_t width) {
        text.resize(width, ' ');
        return text;
    };
    // "GAIN IN WATER FROM PARENT =" and "GAIN IN AIR FROM PARENT   =", or the
    // headings "GAIN IN WATER FROM PARENT: " and "GAIN IN AIR FROM PARENT:   ".
    auto parent_label = [&](bool in_air, const std::string& end) {
        // The `end` argument selects the form: ": " yields a heading of 27 characters, anything
        // else a row label padded to 26 with the equals sign behind it.
        const std::string text = in_air ? "GAIN IN AIR FROM PARENT" : "GAIN IN WATER FROM PARENT";
        return end == ": " ? fit(text + ":", 27) : fit(text, 26) + "=";
    };
    auto mobile_immobile = [&](double m, double mr, double im, double imr) {
        T.value(" MOBILE REGION        =", m, mr);
        T.value(" IMMOBILE REGION      =", im, imr);
    };
    auto transfer_block = [&]() {
        // Written on both sides of the table with the same amounts, so it leaves IN - OUT alone.
        // It does raise both totals, which makes the percent discrepancy smaller for the same
        // difference.
        T.heading("MASS TRANSFER:         ", "MASS TRANSFER:");
        T.value(" TO IMMOBILE REGION   =", a.get(a.dual(mt::TRANSFER_TO_IMMOBILE)), r.transfer_to);
        T.value(" FROM IMMOBILE REGION =", a.get(a.dual(mt::TRANSFER_FROM_IMMOBILE)), r.transfer_from);
    };

    // IN lines.
    if (!dual) {
        // Storage loss stands on the IN side, since mass released from storage feeds the balance;
        // storage gain accordingly appears under OUT.
        T.value(fit("STORAGE LOSS IN " + water_or_air, 22) + "=", a.get(a.base(loss_active)), rate_loss_active);
    } else {
        T.heading(fit("STORAGE LOSS IN " + water_or_air + ":", 23));
        mobile_immobile(a.get(a.base(loss_active)), rate_loss_active, a.get(a.dual(mt::IMMOBILE_STORAGE_LOSS)),
                        r.im_storage_loss);
    }
    // The split into regions for sorbed mass starts at IDUAL 2, in step with immobile(), which
    // forms no sorbed terms below that.
    if (!dual2) {
        T.value("STORAGE LOSS ON SOIL  =", a.get(a.base(mt::STORAGE_LOSS_SOIL)), r.storage_loss_soil);
    } else {
        T.heading("STORAGE LOSS ON SOIL:  ");
        mobile_immobile(a.get(a.base(mt::STORAGE_LOSS_SOIL)), r.storage_loss_soil,
                        a.get(a.dual(mt::IMMOBILE_SOIL_LOSS)), r.im_soil_loss);
    }
    if (t.IEQPART >= 1)
        T.value(fit("STORAGE LOSS IN " + other_phase, 22) + "=", a.get(a.base(loss_other)), rate_loss_other);
    if (t.IEQPART == 2) T.value("STORAGE LOSS IN NAPL  =", a.get(a.base(mt::STORAGE_LOSS_NAPL)), r.storage_loss_napl);
    const ReactionDomainSet &rx = pk.rct1.mobile, &rx_im = pk.rct1.immobile;
    // The mobile reactions, the immobile reactions and the salt chemistry share one label but have
    // separate sums, so a run with several of them prints the label more than once.
    if (rx.KINETICS > 0)
        T.value("PRODUCTION BY REACTION=", rx.RCT1_PRODUCTION(s).get(at(species)), r.reaction_production,
                "PRODUCTION BY REACTION  =");
    if (rx_im.KINETICS > 0)
        T.value("PRODUCTION BY REACTION=", rx_im.RCT1_PRODUCTION(s).get(at(species)), r.im_reaction_production,
                "PRODUCTION BY REACTION  =");
    if (s.SLC_ACTIVE > 0)
        T.value("PRODUCTION BY REACTION=", b.CSLCTGAN[sp], r.salt_production, "PRODUCTION BY REACTION  =");
    if (chain) {
        const int gain_active = air ? mt::PARENT_GAIN_AIR : mt::PARENT_GAIN_WATER;
        const int gain_other = air ? mt::PARENT_GAIN_WATER : mt::PARENT_GAIN_AIR;
        const double rate_active = air ? r.parent_air : r.parent_water;
        const double rate_other = air ? r.parent_water : r.parent_air;
        if (!dual) {
            T.value(parent_label(air, " ="), a.get(a.base(gain_active)), rate_active);
        } else {
            T.heading(parent_label(air, ": "));
            mobile_immobile(a.get(a.base(gain_active)), rate_active, a.get(a.dual(mt::IMMOBILE_PARENT_GAIN_WATER)),
                            r.im_parent_water);
        }
        if (!dual2) {
            T.value("GAIN ON SOIL FROM PARENT  =", a.get(a.base(mt::PARENT_GAIN_SOIL)), r.parent_soil);
        } else {
            T.heading("GAIN ON SOIL FROM PARENT:  ");
            mobile_immobile(a.get(a.base(mt::PARENT_GAIN_SOIL)), r.parent_soil,
                            a.get(a.dual(mt::IMMOBILE_PARENT_GAIN_SOIL)), r.im_parent_soil);
        }
        if (t.IEQPART >= 1)
            T.value(parent_label(!air, " ="), a.get(a.base(gain_other)), rate_other);
        if (t.IEQPART == 2) T.value("GAIN IN NAPL FROM PARENT  =", a.get(a.base(mt::PARENT_GAIN_NAPL)), r.parent_napl);
    }
    if (dual) transfer_block();
    if (on(slots::WEL)) value("WELL BOUNDARIES  =", package_in(PackageTerm::WEL, mt::WEL_IN));
    if (on(slots::FHB)) value("WELL BOUNDARIES  =", package_in(PackageTerm::FHB, mt::FHB_IN));
    // Drains bring mass in only through the return flow of DRN2, which has its own list of sums.
    // Otherwise a zero row is printed so that the drains appear on both sides.
    if (on(slots::DRN)) {
        if (drn2) T.value("DRAIN BOUNDARIES =", b.CDRNGAN[sp], b.DRAIN_RETURN_RATE);
        else T.value("DRAIN BOUNDARIES =", 0.0, 0.0);
    }
    if (on(slots::RCH)) {
        value("RECHARGE, SEEPAGE=", package_in(PackageTerm::RCH, mt::RCH_IN));
        if (ponding) {
            T.value("STORAGE LOSS IN PONDED WATER =", a.get(a.base(mt::PONDED_STORAGE_LOSS)), r.ponded_storage_loss);
            // The label is longer than the others, and the shift of 7 moves the right half of this
            // row; the totals are not affected.
            if (chain)
                T.value("GAIN IN PONDED WATER FROM PARENT =", a.get(a.base(mt::PONDED_GENERATION)),
                        r.ponded_generation, "", 7);
        }
    }
    if (on(slots::EVT)) T.value("EVT BOUNDARIES   =", 0.0, 0.0);
    if (on(slots::RIV)) value("RIVER BOUNDARIES =", package_in(PackageTerm::RIV, mt::RIV_IN));
    if (on(slots::GHB)) value("GHB BOUNDARIES   =", package_in(PackageTerm::GHB, mt::GHB_IN));
    if (on(slots::FWL)) value("FWELL BOUNDARIES =", package_in(PackageTerm::FWL, mt::FWL_IN));
    if (on(slots::WL5)) value("FWELL BOUNDARIES =", package_in(PackageTerm::WL5, mt::WL5_IN));
    if (on(slots::PCN)) value("CONST CONC BOUND.=", package_in(PackageTerm::PCN, mt::PCN_IN));
    // Constant heads have no package slot of their own here; their rows depend on the number of
    // entries.
    if (chd) value("CONST HEAD BOUND.=", package_in(PackageTerm::CHD, mt::CHD_IN));
    if (s.OLF_NODE_COUNT > 0) {
        value("OLF WELLS        =", last_in(PackageTerm::OLF_WELLS, mt::OLF_WELLS_IN));
        if (pk.olf1.OLF_SBC_COUNT > 0) value("OLF SPECIAL BCS. =", last_in(PackageTerm::OLF_SPECIAL, mt::OLF_SPECIAL_IN));
    }
    if (s.MXCHN > 0) {
        value("CHF WELLS        =", last_in(PackageTerm::CHF_WELLS, mt::CHF_WELLS_IN));
        if (pk.chf1.NZDGC > 0) value("CHF SPECIAL BCS. =", last_in(PackageTerm::CHF_SPECIAL, mt::CHF_SPECIAL_IN));
    }
    if (et_removal) T.value(" ET AND EVP FLUX =", 0.0, 0.0);
    if (wss) T.value("        WSS FLUX =", b.WSS_IN[sp], b.rates(PackageTerm::WSS).in);
    if (on(slots::RES)) value("  RESERVOIR FLUX =", package_in(PackageTerm::RES, mt::RES_IN));
    // Taken before the first OUT row. The total is written with line(), because value() would add
    // it to the OUT side that starts empty here.
    const std::array<double, 2> in = T.close();
    T.line(tra1_budget_value_line('0', "TOTAL IN =", in[0], "TOTAL IN =", in[1]));

    // OUT lines.
    side_head('0', "OUT:");
    // The phase is chosen as on the IN side, now for the gain terms and their rates.
    const int gain_active = air ? mt::STORAGE_GAIN_AIR : mt::STORAGE_GAIN_WATER;
    const int gain_other = air ? mt::STORAGE_GAIN_WATER : mt::STORAGE_GAIN_AIR;
    const double rate_gain_active = air ? r.storage_gain_air : r.storage_gain_water;
    const double rate_gain_other = air ? r.storage_gain_water : r.storage_gain_air;
    if (!dual) {
        T.value(fit("STORAGE GAIN IN " + water_or_air, 22) + "=", a.get(a.base(gain_active)), rate_gain_active);
    } else {
        T.heading(fit("STORAGE GAIN IN " + water_or_air + ":", 23), fit("STORAGE GAIN IN " + water_or_air, 23));
        mobile_immobile(a.get(a.base(gain_active)), rate_gain_active, a.get(a.dual(mt::IMMOBILE_STORAGE_GAIN)),
                        r.im_storage_gain);
    }
    if (!dual2) {
        T.value("STORAGE GAIN ON SOIL  =", a.get(a.base(mt::STORAGE_GAIN_SOIL)), r.storage_gain_soil);
    } else {
        T.heading("STORAGE GAIN ON SOIL:  ", "STORAGE GAIN ON SOIL   ");
        mobile_immobile(a.get(a.base(mt::STORAGE_GAIN_SOIL)), r.storage_gain_soil,
                        a.get(a.dual(mt::IMMOBILE_SOIL_GAIN)), r.im_soil_gain);
    }
    if (t.IEQPART >= 1)
        T.value(fit("STORAGE GAIN IN " + other_phase, 22) + "=", a.get(a.base(gain_other)), rate_gain_other);
    if (t.IEQPART == 2) T.value("STORAGE GAIN IN NAPL  =", a.get(a.base(mt::STORAGE_GAIN_NAPL)), r.storage_gain_napl);
    {
        const int decay_active = air ? mt::DECAY_AIR : mt::DECAY_WATER;
        const int decay_other = air ? mt::DECAY_WATER : mt::DECAY_AIR;
        const double rate_active = air ? r.decay_air : r.decay_water;
        const double rate_other = air ? r.decay_water : r.decay_air;
        if (!dual) {
            T.value(fit("DECAY IN " + water_or_air, 17) + "=", a.get(a.base(decay_active)), rate_active);
        } else {
            T.heading(fit("DECAY IN " + water_or_air + ":", 23));
            mobile_immobile(a.get(a.base(decay_active)), rate_active, a.get(a.dual(mt::IMMOBILE_DECAY_WATER)),
                            r.im_decay_water);
        }
        if (!dual2) {
            T.value("DECAY ON SOIL    =", a.get(a.base(mt::DECAY_SOIL)), r.decay_soil);
        } else {
            T.heading("DECAY ON SOIL:         ");
            mobile_immobile(a.get(a.base(mt::DECAY_SOIL)), r.decay_soil, a.get(a.dual(mt::IMMOBILE_DECAY_SOIL)),
                            r.im_decay_soil);
        }
        if (t.IEQPART >= 1) T.value(fit("DECAY IN " + other_phase, 17) + "=", a.get(a.base(decay_other)), rate_other);
        if (t.IEQPART == 2) T.value("DECAY IN NAPL    =", a.get(a.base(mt::DECAY_NAPL)), r.decay_napl);
    }
    // The same two amounts as under IN, which is what keeps the exchange between the domains out
    // of the difference.
    if (dual) transfer_block();
    if (rx.KINETICS > 0)
        T.value("DECAY BY REACTION     =", rx.RCT1_DECAY(s).get(at(species)), r.reaction_decay,
                "DECAY BY REACTION       =");
    if (rx_im.KINETICS > 0)
        T.value("DECAY BY REACTION     =", rx_im.RCT1_DECAY(s).get(at(species)), r.im_reaction_decay,
                "DECAY BY REACTION       =");
    if (s.SLC_ACTIVE > 0) T.value("DECAY BY REACTION     =", b.CSLCTLOS[sp], r.salt_decay, "DECAY BY REACTION       =");
    if (on(slots::WEL)) value("WELL BOUNDARIES  =", package_out(PackageTerm::WEL, mt::WEL_IN));
    if (on(slots::FHB)) value("WELL BOUNDARIES  =", package_out(PackageTerm::FHB, mt::FHB_IN));
    // The outflow uses the ordinary package pair, unlike the inflow row, which took its cumulative
    // mass from CDRNGAN.
    if (on(slots::DRN)) value("DRAIN BOUNDARIES =", package_out(PackageTerm::DRN, mt::DRN_IN));
    if (on(slots::RCH)) {
        value("RECHARGE, SEEPAGE=", package_out(PackageTerm::RCH, mt::RCH_IN));
        if (ponding) {
            T.value("STORAGE GAIN IN PONDED WATER =", a.get(a.base(mt::PONDED_STORAGE_GAIN)), r.ponded_storage_gain);
            T.value("DECAY IN PONDED WATER   =", a.get(a.base(mt::PONDED_DECAY)), r.ponded_decay);
        }
    }
    if (on(slots::EVT)) value("EVT BOUNDARIES   =", package_out(PackageTerm::EVT, mt::EVT_IN));
    // This package has a row under OUT only; no zero row stands for it on the IN side.
    if (on(slots::ET2)) value("ETS BOUNDARIES   =", package_out(PackageTerm::ETS, mt::ETS_IN));
    if (on(slots::RIV)) value("RIVER BOUNDARIES =", package_out(PackageTerm::RIV, mt::RIV_IN));
    if (on(slots::GHB)) value("GHB BOUNDARIES   =", package_out(PackageTerm::GHB, mt::GHB_IN));
    if (on(slots::FWL)) value("FWELL BOUNDARIES =", package_out(PackageTerm::FWL, mt::FWL_IN));
    if (on(slots::WL5)) value("FWELL BOUNDARIES =", package_out(PackageTerm::WL5, mt::WL5_IN));
    if (on(slots::PCN)) value("CONST CONC BOUND.=", package_out(PackageTerm::PCN, mt::PCN_IN));
    if (chd) value("CONST HEAD BOUND.=", package_out(PackageTerm::CHD, mt::CHD_IN));
    if (s.OLF_NODE_COUNT > 0) {
        value("OLF WELLS        =", last_out(PackageTerm::OLF_WELLS, mt::OLF_WELLS_IN));
        if (pk.olf1.OLF_SBC_COUNT > 0)
            value("OLF SPECIAL BCS. =", last_out(PackageTerm::OLF_SPECIAL, mt::OLF_SPECIAL_IN));
    }
    if (s.MXCHN > 0) {
        value("CHF WELLS        =", last_out(PackageTerm::CHF_WELLS, mt::CHF_WELLS_IN));
        if (pk.chf1.NZDGC > 0) value("CHF SPECIAL BCS. =", last_out(PackageTerm::CHF_SPECIAL, mt::CHF_SPECIAL_IN));
    }
    // The removed mass comes from its own per-species list; its IN row above is fixed at 0.
    if (et_removal) T.value(" ET AND EVP FLUX =", b.CIPTLOS[sp], b.rates(PackageTerm::IPT).out);
    if (wss) T.value("        WSS FLUX =", b.WSS_OUT[sp], b.rates(PackageTerm::WSS).out);
    if (on(slots::RES)) value("  RESERVOIR FLUX =", package_out(PackageTerm::RES, mt::RES_IN));
    const std::array<double, 2> out = T.close();
    T.line(tra1_budget_value_line('0', "TOTAL OUT =", out[0], "TOTAL OUT =", out[1]));
    T.line("");

    table_discrepancy(T, in, out);
    return {in[0], in[1], out[0], out[1]};
}

// Budget of a species that does not move, so only storage and reaction appear and no boundary
// does. The two processes keep their data in different places; the views chosen below hide this
// from the rest. Calling it twice for one step books the step twice, as there is no switch for
// leaving the sums alone.
void TRA1_BUDGET_IMMOBILE(SharedData& s, Packages& pk, int species, const ImmobileBudgetCall& call) {
    TransportPackage& t = pk.tra1;
    TransportBudget& b = pk.tra1_budget;
    SaltChemistryPackage& slc = pk.slc;
    const ReactionDomainSet& rx = pk.rct1.mobile;
    const bool kinetic = call.process == ImmobileProcess::Reactions;
    const int I = species, c = s.NSPECI + species;
    const std::size_t cells = at(s.SUBSURFACE_NODE_COUNT), N = at(s.TOTAL_NODE_COUNT);
    // The salt chemistry's lists grow to the species asked for; the
    // reactions' arrays are reserved with every species.
    auto fit = [](std::vector<double>& v, std::size_t n) {
        // Growing may move the vector's data, so the view is made after the resize and would
        // become stale if the same list were grown again. Here each list is fitted once before its
        // view is used.
        if (v.size() < n) v.resize(n, 0.0);
        return DoubleView(v.data(), v.size());
    };
    // The process's own species list: its concentrations now and at the
    // start of the step, its change by reaction per component.
    const DoubleView now = kinetic ? rx.RCT1_IMMOBILE_CONC(s) : fit(slc.BIOSU, at(I) * cells);
    const DoubleView old = kinetic ? rx.RCT1_IMMOBILE_CONC_START(s) : fit(slc.BOLDU, at(I) * cells);
    const DoubleView change = kinetic ? rx.RCT1_REACTION_CHANGE(s) : fit(slc.DCONC3, at(c) * cells);
    const bool save = call.cbc_flag != 0 && t.TRANSPORT_CBC_UNIT > 0;
    // The first two buffers of the mobile budget are reused. Their former content is lost here,
    // which does no harm once TRA1_BUDGET has written its records.
    std::vector<float>& storage = b.buffers[0];
    std::vector<float>& reaction = b.buffers[1];
    if (save) {
        storage.assign(N, 0.0f);
        reaction.assign(N, 0.0f);
    }
    const View<std::int32_t> ibound = s.IBOUND();
    const View<float> delr = s.DELR(), delc = s.DELC(), radius = s.NODE_RADIUS();
    const double dt = s.DELT;
    double gain = 0.0, loss = 0.0, production = 0.0, decay = 0.0;
    for (int k = 1; k <= s.NLAY; ++k)
        for (int i = 1; i <= s.NROW; ++i)
            for (int j = 1; j <= s.NCOL; ++j) {
                const int n = ((k - 1) * s.NROW + i - 1) * s.NCOL + j;
                if (ibound(at(n)) == 0) continue;
                const std::size_t areal = at((i - 1) * s.NCOL + j);
                // Sets the circumference again instead of relying on an earlier pass, so the
                // volumes do not depend on TRA1_BUDGET having run.
                if (s.AXISYMMETRIC_FLAG > 0 && radius.size() >= at(j)) delc(areal) = tra1_terms::TWO_PI * radius(at(j));
                // The concentration is mass per bulk volume.
                const double V = static_cast<double>(delc(areal) * delr(areal) * (call.top(at(n)) - call.bottom(at(n))));
                const std::size_t ci = at(I - 1) * cells + at(n);
                // For a bulk volume of 50, a rise from 2 to 2.5 and a step of 5 the rate is 5.
                // Neither porosity nor saturation enters, in contrast to the mobile species.
                const double W = (now.get(ci) - old.get(ci)) / dt * V;
                if (W > 0.0) gain += W;
                else loss -= W;
                // Read by component, not by species, because this array lists the mobile
                // components first. If reactions alone change the concentration, Y matches W and
                // the two sides of the table balance.
                const double dc = change.get(at(c - 1) * cells + at(n));
                const double Y = dc / dt * V;
                if (dc > 0.0) production += Y;
                else decay -= Y;
                if (save) {
                    storage[at(n - 1)] = static_cast<float>(W);
                    reaction[at(n - 1)] = static_cast<float>(Y);
                }
            }
    const DoubleView loss_total = kinetic ? rx.RCT1_IMMOBILE_STORAGE_LOSS(s) : fit(slc.CSLCLOS, at(I));
    const DoubleView gain_total = kinetic ? rx.RCT1_IMMOBILE_STORAGE_GAIN(s) : fit(slc.CSLCGAN, at(I));
    // In the salt case this list grows past NSPECI to hold component c; the entries of the mobile
    // species in front are left unchanged.
    const DoubleView production_total = kinetic ? rx.RCT1_PRODUCTION(s) : fit(slc.CSLCTGAN, at(c));
    const DoubleView decay_total = kinetic ? rx.RCT1_DECAY(s) : fit(slc.CSLCTLOS, at(c));
    loss_total(at(I)) += loss * dt;
    gain_total(at(I)) += gain * dt;
    production_total(at(c)) += production * dt;
    decay_total(at(c)) += decay * dt;
    if (save) {
        // The record is limited to the grid cells at the front of each buffer, which was sized for
        // all nodes.
        const std::size_t grid = at(s.NCOL * s.NROW * s.NLAY);
        for (const auto& [label, buffer] : {std::pair<const char*, std::vector<float>*>{"  STORAGE CHANGE", &storage},
                                            {"COMPLEX REACTION", &reaction}})
            UBUDSV(s, s.KSTP, s.KPER, label, t.TRANSPORT_CBC_UNIT, std::span<const float>(buffer->data(), grid),
                   s.NCOL, s.NROW, s.NLAY, s.LIST_UNIT, s.PERTIM, s.TOTIM);
    }

    // The table is built from the same pieces as the mobile one, under the component number c, and
    // its totals are formed even when printing is off.
    BudgetTable T(s, call.print_flag != 0);
    table_title(T, c, 80);
    table_side_head(T, ' ', " IN:");
    // Loss and production feed the balance, gain and decay draw from it: a production of 5 that is
    // stored as it forms gives 5 on both sides and a difference of 0.
    T.value("STORAGE LOSS          =", loss_total.get(at(I)), loss);
    T.value("PRODUCTION BY REACTION=", production_total.get(at(c)), production, "PRODUCTION BY REACTION  =");
    const std::array<double, 2> in = T.close();
    T.line(tra1_budget_value_line('0', "TOTAL IN =", in[0], "TOTAL IN =", in[1]));
    table_side_head(T, '0', "OUT:");
    T.value("STORAGE GAIN          =", gain_total.get(at(I)), gain);
    T.value("DECAY BY REACTION     =", decay_total.get(at(c)), decay, "DECAY BY REACTION       =");
    const std::array<double, 2> out = T.close();
    T.line(tra1_budget_value_line('0', "TOTAL OUT =", out[0], "TOTAL OUT =", out[1]));
    T.line("");
    table_discrepancy(T, in, out);
    // The salt chemistry's table is written for the initial state only,
    // before the first step, and is not checked, as the mobile species'
    // table of that state is not.
    if (kinetic) check_species_budget(s, c, in[1], out[1]);
}

}  // namespace pelorin

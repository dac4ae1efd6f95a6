// Mass-budget pieces of the surface nodes (tra1_surface_mass.hpp).
#include "transport/tra1_surface_mass.hpp"

#include <algorithm>
#include <cmath>
#include <span>

#include "transport/tra1_assembly.hpp"
#include "transport/tra1_io.hpp"
#include "transport/tra1_mass_terms.hpp"
#include "transport/tra1_terms.hpp"
#include "utilities/budget_records.hpp"

namespace pelorin {

namespace tra1_surface_mass_detail {

// Works out mass rates of surface nodes for the transport budget, along two separate paths. For
// storage, decay and parent gain, rates of one node after another can be added into one array of
// eight, which is then booked, times the step length, into the species' accumulators. For listed
// sources and boundaries, one pass over the entries sums inflow and outflow and lists or records
// them on the way. The helpers supply positions and the sorption values that LINR calls for.
std::size_t at(int i) { return static_cast<std::size_t>(i); }

std::size_t node_species(const SharedData& s, int n, int k) {
    // One-based position, species by species: with 100 nodes, node 5 of species 2 is at 105.
    // Widening comes before the product, so it cannot overflow int.
    return at(k - 1) * at(s.TOTAL_NODE_COUNT) + at(n);
}

double sorption_of(SharedData& s, const TransportPackage& t, int n, int k) {
    return t.LINR == 0 ? 0.0 : static_cast<double>(t.SORPTION_FACTOR(s)(node_species(s, n, k)));
}

double exponent_of(SharedData& s, const TransportPackage& t, int n, int k) {
    return t.LINR >= 2 ? static_cast<double>(t.FREUNDLICH_EXP(s)(node_species(s, n, k))) : 1.0;
}

// The factor that turns K C into the sorbed mass rate of a decay: 1 for
// linear sorption, C^(eta - 1) for Freundlich sorption at a positive
// concentration, 0 at none. Each node and species uses its own.
double freundlich_factor(const TransportPackage& t, double C, double eta) {
    if (t.LINR < 2) return 1.0;
    // With eta 0.5 and C 4 the factor is 0.5, and times C gives 2, which is 4^0.5. At C = 0 an
    // exponent below 1 would give infinity, hence the test.
    return C > 0.0 ? std::pow(C, eta - 1.0) : 0.0;
}

// Both sums grow by magnitudes, so a loss is stored as a positive number.
void split(double rate, double& gain, double& loss) {
    if (rate > 0.0) gain += rate;
    else loss -= rate;
}

}  // namespace tra1_surface_mass_detail

using namespace tra1_surface_mass_detail;

// Adds to r without clearing it, so r must start at zero; the node buffers are overwritten
// instead.
void tra1_surface_node_mass(SharedData& s, const TransportPackage& t, int species, int n, double Vn, double Vo,
                            SurfaceMassRates& r, std::array<std::vector<float>, 8>* node_buffers) {
    const double dt = s.DELT;
    const double Cn = s.conc(n, species), Co = t.CONC_OLD(s).get(node_species(s, n, species));
    const double K = sorption_of(s, t, n, species), eta = exponent_of(s, t, n, species);
    // Positive when the node gains mass: volumes 2 now and 1 before, concentrations 3 and 4, and
    // dt 0.5 give (6 - 4) / 0.5 = 4, added to r[1].
    const double W = (Vn * Cn - Vo * Co) / dt;
    split(W, r[1], r[0]);
    double Z = 0.0;
    if (t.LINR != 0) {
        // Both concentrations take Vn, so a change in volume alone stores nothing on the soil.
        // Negative concentrations are cut to 0 because pow with a fractional exponent would return
        // NaN.
        Z = t.LINR == 1 ? K / dt * Vn * (Cn - Co)
                        : K / dt * Vn * (std::pow(std::max(0.0, Cn), eta) - std::pow(std::max(0.0, Co), eta));
        split(Z, r[3], r[2]);
    }
    const DecayRates d = TRA1_CELL_DECAY_RATES(s, t, n, species);
    const double D = d.la * Vn * Cn;
    const double Ds = t.LINR != 0 ? d.ls * K * Vn * freundlich_factor(t, Cn, eta) * Cn : 0.0;
    r[4] += D;
    r[5] += Ds;
    double P = 0.0, Ps = 0.0;
    tra1_terms::each_parent(s, t, species, [&](int parent, float yield) {
        const DecayRates dp = TRA1_CELL_DECAY_RATES(s, t, n, parent);
        const double Cp = s.conc(n, parent);
        P += dp.la * Vn * Cp * yield;
        if (t.LINR != 0) {
            // Sorption and exponent are the parent's own, since it is the parent's sorbed mass
            // that decays.
            const double Kp = sorption_of(s, t, n, parent), etap = exponent_of(s, t, n, parent);
            Ps += dp.ls * Kp * Vn * freundlich_factor(t, Cp, etap) * Cp * yield;
        }
    });
    r[6] += P;
    r[7] += Ps;
    if (node_buffers == nullptr) return;
    const double values[6] = {W, Z, D, Ds, P, Ps};
    for (int b = 0; b < 6; ++b) {
        // Storage goes in with its sign, not split; a buffer too short for n is skipped.
        std::vector<float>& v = (*node_buffers)[at(b)];
        if (v.size() >= at(n)) v[at(n - 1)] = static_cast<float>(values[b]);
    }
}

void tra1_book_surface_mass(SharedData& s, const TransportPackage& t, int species, const SurfaceMassRates& r) {
    namespace mt = mass_terms;
    // Must keep the index order of SurfaceMassRates, as the loop pairs the two by position.
    static constexpr int terms[8] = {mt::STORAGE_LOSS_WATER, mt::STORAGE_GAIN_WATER, mt::STORAGE_LOSS_SOIL,
                                     mt::STORAGE_GAIN_SOIL,  mt::DECAY_WATER,        mt::DECAY_SOIL,
                                     mt::PARENT_GAIN_WATER,  mt::PARENT_GAIN_SOIL};
    for (int k = 0; k < 8; ++k) {
        const DoubleView v = t.species_mass_term(s, t.SPECIES_MASS_TERMS_AT, terms[k]);
        v(at(species)) = v.get(at(species)) + r[at(k)] * s.DELT;
    }
}

std::array<double, 2> tra1_surface_flux(SharedData& s, const TransportPackage& t, const std::vector<float>& marker,
                                        int cbc_flag, const std::string& label, int count, int ncol, int nrow,
                                        const std::function<SurfaceFluxEntry(int)>& entry,
                                        const std::function<void(int, double)>& list_line) {
    const int unit = t.TRANSPORT_CBC_UNIT;
    // At most one of the two holds; unit 0 gives neither, yet the sums are still formed.
    const bool save = cbc_flag != 0 && unit > 0, print = cbc_flag != 0 && unit < 0;
    std::vector<float> buffer;
    if (save) buffer.assign(at(std::max(0, ncol * nrow)), 0.0f);
    const View<std::int32_t> ibound = s.IBOUND();
    double in = 0.0, out = 0.0;
    for (int i = 1; i <= count; ++i) {
        const SurfaceFluxEntry e = entry(i);
        // Node 0 must be caught before IBOUND is read, as positions start at 1.
        if (e.node < 1 || ibound(at(e.node)) < 1) continue;
        if (marker.size() >= at(e.node) && marker[at(e.node - 1)] > 0.5f) continue;
        const double M = e.rate;
        if (print) list_line(i, M);
        // Entries sharing a position add up; one outside the record is left out of it but still
        // counts in the sums.
        if (save && e.record_at >= 1 && at(e.record_at) <= buffer.size())
            buffer[at(e.record_at - 1)] += static_cast<float>(M);
        if (M > 0.0) in += M;
        else out -= M;
    }
    if (save)
        UBUDSV(s, s.KSTP, s.KPER, label, unit, std::span<const float>(buffer.data(), buffer.size()), ncol, nrow, 1,
               s.LIST_UNIT, s.PERTIM, s.TOTIM);
    return {in, out};
}

}  // namespace pelorin

// Storage, sorption, decay, production from parents and the dual-domain
// exchange of every node, added to the diagonals and right-hand sides of
// the transport matrix after its advection-dispersion part. These terms are
// fully implicit and divide by the current DELT (the sub-step length when
// the step is subdivided).
#include <algorithm>
#include <cmath>

#include "aquifer/bcf4.hpp"
#include "overland/olf1_depth_functions.hpp"
#include "transport/tra1_matrix.hpp"
#include "transport/tra1_terms.hpp"

namespace pelorin {

using tra1_terms::NodeGeometry;
using tra1_terms::TransportSystem;
using tra1_terms::each_parent;

namespace {

// The floors of the pass, 4-byte constants.
constexpr float SATURATION_FLOOR = 0.00101f;
// Overland depths are clipped to this minimum and channel stages are raised to at least the bed
// plus this value, so a dry surface node still has a depth to form its storage from.
constexpr float SURFACE_DEPTH_FLOOR = 0.0101f;
// The Freundlich derivative of a water-active cell stays below 1e15 (its 4-byte value).
constexpr double FREUNDLICH_CAP = static_cast<double>(1.0e15f);
// Slope of the smoothed overland depth below its smoothing zone.
constexpr double SMOOTHING_SLOPE = 1.0e-11;

// Gives a 1-based index into arrays that hold TOTAL_NODE_COUNT values per species: with 1000
// nodes, node 5 of species 2 is at 1005. Arrays with only subsurface nodes, such as DUAL_RATE,
// have a shorter stride and must not be indexed with it.
std::size_t node_species(const SharedData& s, int n, int species) {
    return static_cast<std::size_t>(species - 1) * s.TOTAL_NODE_COUNT + n;
}

// When true, the cell terms divide by KGW instead of multiplying by it, and the NAPL term takes
// KNG in place of KNW.
bool air_active(const SharedData& s) { return s.SOIL_FUNCTION_CODE > 10; }

// Freundlich exponent of node n and species k: 1 unless LINR is 2 or more.
float exponent(SharedData& s, const TransportPackage& p, int n, int k) {
    return p.LINR >= 2 ? p.FREUNDLICH_EXP(s)(node_species(s, n, k)) : 1.0f;
}

// The Freundlich part of a sorbed storage: derivative D at the iterate and
// the right-hand side's change; R is the linear coefficient kappa V / dt.
void freundlich(const TransportSystem& sys, int diag, int n, double R, double D, double Ck, double Co, float eta) {
    // Negative concentrations are cut to zero because a fractional power of a negative number is
    // NaN. The row is a Newton step: once the solution equals c, the D parts cancel and R (c^eta -
    // o^eta) remains. With R = 2, eta = 0.5, c = 4, o = 0, D is 0.5 and the right-hand side
    // changes by -2 + 4 = 2; at C = 4 the row gives -2 - 2 = -4, which is -R c^eta.
    const double c = std::max(0.0, Ck), o = std::max(0.0, Co);
    sys.add(diag, -D);
    sys.add_rhs(n, -D * c + R * (std::pow(c, static_cast<double>(eta)) - std::pow(o, static_cast<double>(eta))));
}

// Inactive node: with IBONO off its row becomes 1 = CNOFLO and so does its
// concentration; with IBONO on it is not part of the system.
void inactive_node(SharedData& s, const TransportPackage& p, int n, int species) {
    if (s.IBONO != 0) return;
    const int first = s.NR_IA[static_cast<std::size_t>(n) - 1], end = s.NR_IA[static_cast<std::size_t>(n)];
    // The row is overwritten, not added to, so whatever the assembly put there is lost. NR_IA
    // holds 1-based starts and the first entry is the diagonal: with starts 11 and 15, entries 11
    // to 14 are zeroed and entry 11 becomes 1.
    for (int k = first; k < end; ++k) s.NR_A[static_cast<std::size_t>(k) - 1] = 0.0;
    if (end > first) s.NR_A[static_cast<std::size_t>(first) - 1] = 1.0;
    s.NR_RHS().set(static_cast<std::size_t>(n), p.CNOFLO);
    s.CONC().set(node_species(s, n, species), p.CNOFLO);
}

// Storage, decay and production of a surface node (overland, channel, or
// the structure side at a channel node) holding Vn now and Vo old.
void surface_node(SharedData& s, const TransportPackage& p, int n, int species, double Vn, double Vo) {
    // The old volume enters only the storage term; decay and production are implicit and use the
    // volume now. Production takes the decay rates and exponent of the parent, not those of the
    // species being solved.
    const float eta = exponent(s, p, n, species);
    TRA1_STORAGE_TERM_NODE(s, p, species, n, Vn, Vo, p.LINR, eta);
    TRA1_DECAY_SURFACE_NODE(s, p, n, species, Vn, TRA1_CELL_DECAY_RATES(s, p, n, species), eta);
    each_parent(s, p, species, [&](int parent, float f) {
        TRA1_CHAIN_SOURCE_SURFACE_NODE(s, p, n, parent, f, Vn, TRA1_CELL_DECAY_RATES(s, p, n, parent),
                                       exponent(s, p, n, parent));
    });
}

// One pass for one species over all node groups. Active nodes only receive additions, so the pass
// must run once per assembled matrix; a second run would count the storage twice.
class StoragePass {
public:
    StoragePass(SharedData& s, TransportPackage& p, const TransportMatrixState& st, int species,
                const TransportNetworks& nets)
        : s_(s), p_(p), st_(st), species_(species), nets_(nets), g_(s) {}

    void run() {
        cells();
        if (g_.No > 0) overland();
        if (g_.Nc > 0) channel();
        // Link volumes come on top of the segment volumes that channel() gave the same nodes.
        if (nets_.chf.NLINKS > 0 && nets_.chf.ICHLNKS != 0) links();
        wells();
    }

private:
    SharedData& s_;
    TransportPackage& p_;
    // While its SPECIES_FIRST_PASS is 0, old saturations, depths and volumes are set equal to the
    // present ones, so no change of water content enters the storage terms.
    const TransportMatrixState& st_;
    const int species_;
    const TransportNetworks& nets_;
    const NodeGeometry g_;

    void cells() {
        DoubleView sat = s_.SATURATION(), sat_old = s_.SATURATION_OLD();
        View<float> radius = s_.NODE_RADIUS(), fraction = p_.MOBILE_FRACTION(s_);
        const bool napl = p_.IEQPART == 2;
        // Without IEQPART 2 these views stay empty and must not be read; the test on napl in the
        // loop guards them.
        DoubleView napl_now = napl ? p_.NAPL_SAT(s_) : DoubleView(), napl_old = napl ? p_.NAPL_SAT_OLD(s_) : DoubleView();
        for (int k = 1; k <= g_.nlay; ++k) {
            const int slice = TRA1_DRAINABLE_SLICE(s_, k);
            for (int i = 1; i <= g_.nrow; ++i)
                for (int j = 1; j <= g_.ncol; ++j) {
                    const int n = g_.cell(k, i, j);
                    if (!g_.active(n)) {
                        inactive_node(s_, p_, n, species_);
                        continue;
                    }
                    CellStorage c;
                    c.n = n;
                    c.i = i;
                    c.j = j;
                    c.slice = slice;
                    // Saturation is held between the floor and 1, so a dry cell keeps a small
                    // storage term on its diagonal: 0 becomes about 0.00101 and 1.2 becomes 1.
                    c.Sn = std::min(1.0, std::max(static_cast<double>(SATURATION_FLOOR), sat.get(n)));
                    // An old-saturation array too short to reach node n counts as no change, and
                    // the present saturation is used.
                    c.So = sat_old.size() >= static_cast<std::size_t>(n)
                               ? std::min(1.0, std::max(static_cast<double>(SATURATION_FLOOR), sat_old.get(n)))
                               : c.Sn;
                    if (st_.SPECIES_FIRST_PASS == 0) c.So = c.Sn;
                    if (napl) {
                        c.Nn = napl_now.get(n);
                        c.No = napl_old.get(n);
                    }
                    // In an axisymmetric grid the row width becomes the circumference at the
                    // column's radius, so the area below is that of a ring: radius 10 and width 2
                    // give about 125.7. It has to be set before the area is formed.
                    if (s_.AXISYMMETRIC_FLAG > 0) g_.delc_at(j, i) = tra1_terms::TWO_PI * radius(j);
                    c.area = g_.delc(j, i) * g_.delr(j, i);
                    c.V = static_cast<double>(c.area) * g_.thickness(n);
                    // From here on V is the mobile share only. cell() recovers the immobile share
                    // from it as (1 - F) V / F: a full volume of 100 with F = 0.25 gives V = 25
                    // and an immobile 75. F must therefore not be zero.
                    if (s_.IDUAL != 0) c.V *= fraction(n);
                    cell(c);
                }
        }
    }

    void cell(const CellStorage& c) {
        const int n = c.n, k = species_;
        TRA1_STORAGE_TERM_CELL(s_, p_, k, c);
        CellPhases phases;
        phases.V = c.V;
        phases.S = c.Sn;
        phases.Si = 1.0 - c.Sn;
        // Mind the names: Sn of CellPhases takes the NAPL saturation Nn, while the water
        // saturation Sn of CellStorage went into S.
        phases.Sn = c.Nn;
        TRA1_DECAY_CELL(s_, p_, n, k, phases, TRA1_CELL_DECAY_RATES(s_, p_, n, k), exponent(s_, p_, n, k));
        each_parent(s_, p_, k, [&](int parent, float f) {
            TRA1_CHAIN_SOURCE_CELL(s_, p_, n, parent, f, phases, TRA1_CELL_DECAY_RATES(s_, p_, n, parent),
                                   exponent(s_, p_, n, parent));
        });
        if (s_.IDUAL == 0) return;
        // DUAL_RATE holds subsurface nodes only, hence the stride differs from that of
        // node_species().
        const double alpha = p_.DUAL_RATE(s_)(static_cast<std::size_t>(k - 1) * s_.SUBSURFACE_NODE_COUNT + n);
        const double F = p_.MOBILE_FRACTION(s_)(n);
        const ImmobileCoefficients im = TRA1_IMMOBILE_COEFFICIENTS(s_, p_, n, k, (1.0 - F) * c.V / F, s_.DELT);
        const TransportSystem sys(s_);
        // The plain -alpha of the exchange is already on the diagonal from TRA1_STORAGE_TERM_CELL;
        // these two lines add the parts that depend on the immobile coefficients.
        sys.add(sys.diagonal(n), -im.a * alpha);
        sys.add_rhs(n, -im.b * alpha);
    }

    void overland() {
        DoubleView hnew = s_.HNEW(), hold = s_.HOLD();
        DoubleView bed = s_.OLF_STATIC_PLANE(1), rill = s_.OLF_STATIC_PLANE(5), obstruction = s_.OLF_STATIC_PLANE(6);
        View<float> radius = s_.NODE_RADIUS();
        for (int i = 1; i <= g_.nrow; ++i)
            for (int j = 1; j <= g_.ncol; ++j) {
                // Overland nodes follow the subsurface nodes row by row: with 10 columns, row 3
                // and column 4 give a = 24 and node Ns + 24.
                const int a = (i - 1) * g_.ncol + j, n = g_.Ns + a;
                if (!g_.active(n)) {
                    inactive_node(s_, p_, n, species_);
                    continue;
                }
                if (s_.AXISYMMETRIC_FLAG > 0) g_.delc_at(j, i) = tra1_terms::TWO_PI * radius(j);
                const float area = g_.delc(j, i) * g_.delr(j, i);
                // The smoothing height is the rill height alone for IOBKROL 2, otherwise rill plus
                // obstruction height. The reference level z lies this far above the bed, which is
                // why depth() adds c back to d.
                const double c = nets_.IOBKROL == 2 ? rill.get(a) : rill.get(a) + obstruction.get(a);
                const double z = bed.get(a) + c;
                auto depth = [&](double h) {
                    double d = 0.0;
                    UTIL_SMOOTHED_DEPTH(h, z, SMOOTHING_SLOPE, d, c);
                    return std::max(static_cast<double>(SURFACE_DEPTH_FLOOR), c + d);
                };
                const double dn = depth(hnew.get(n)), d_old = st_.SPECIES_FIRST_PASS == 0 ? dn : depth(hold.get(n));
                surface_node(s_, p_, n, species_, area * dn, area * d_old);
            }
    }

    // Volumes now and old of a channel stage with its bed and smoothing height.
    template <class Volume>
    void channel_like(int n, double bed, Volume&& volume) {
        // Stages now and old are both raised to this level before the volume is taken, so the
        // volume functions are not called with a stage below the bed.
        const double floor = bed + static_cast<double>(SURFACE_DEPTH_FLOOR);
        const double Vn = volume(std::max(s_.HNEW().get(n), floor));
        const double Vo = st_.SPECIES_FIRST_PASS == 0 ? Vn : volume(std::max(s_.HOLD().get(n), floor));
        surface_node(s_, p_, n, species_, Vn, Vo);
    }

    void channel() {
        const ChannelNetwork& chf = nets_.chf;
        for (int seg = 1; seg <= g_.Nc; ++seg) {
            const int n = g_.channel_node(seg);
            if (!g_.active(n)) {
                inactive_node(s_, p_, n, species_);
                continue;
            }
            const double rill = chf.segprop(seg, ChannelNetwork::RILL);
            const double c = chf.IOBKRCH == 2 ? rill : rill + chf.segprop(seg, ChannelNetwork::OBSTRUCTION);
            channel_like(n, chf.segprop(seg, ChannelNetwork::BED), [&](double h) {
                // The storage volume function is optional; without it the segment volume is used
                // and the smoothing height c has no effect.
                return chf.segment_storage_volume ? chf.segment_storage_volume(seg, h, c) : chf.segment_volume(seg, h);
            });
        }
    }

    // The ends of every link through a channel structure (the fifth
    // structure kind) hold the water of the structure's two sides.
    void links() {
        const ChannelNetwork& chf = nets_.chf;
        for (int l = 1; l <= chf.NLINKS; ++l) {
            const int nA = chf.link_node(l, 1), nB = chf.link_node(l, 2), t = chf.link_node(l, 3);
            // Both ends must be valid, active nodes. Inactive rows need no work here, since
            // channel() has already dealt with them.
            if (nA < 1 || nB < 1 || !g_.active(nA) || !g_.active(nB)) continue;
            int before = 0, kind = 0;
            for (int q = 0; q < 7; ++q) {
                // Structures are numbered through all kinds in sequence, so the running count
                // finds the kind and K the number within it. With counts 2, 0, 3, 1, 4, structure
                // 8 has before = 6, kind 5 and K = 2.
                if (t <= before + chf.STRUCTURE_KIND_COUNTS[q]) {
                    kind = q + 1;
                    break;
                }
                before += chf.STRUCTURE_KIND_COUNTS[q];
            }
            if (kind != 5 || t <= before) continue;
            const int K = t - before;
            for (int end = 1; end <= 2; ++end) {
                // Each structure of this kind has two consecutive sides, the odd one at the first
                // end: K = 2 gives sides 3 and 4.
                const int side = 2 * K - (end == 1 ? 1 : 0), n = end == 1 ? nA : nB;
                const double rill = chf.strchnl(side, ChannelNetwork::RILL);
                const double c = chf.IOBKRCH == 2 ? rill : rill + chf.strchnl(side, ChannelNetwork::OBSTRUCTION);
                channel_like(n, chf.strchnl(side, ChannelNetwork::BED),
                             [&](double h) { return chf.structure_side_volume(side, h, c); });
            }
        }
    }

    void wells() {
        const MultiNodeWells& w5 = nets_.wells;
        const int first = g_.Ns + g_.No + g_.Nc;
        for (int w = 1; w <= w5.MXFWEL5; ++w) {
            const int k1 = w5.first_layer(w), k2 = w5.last_layer(w);
            if (k2 < k1) continue;
            const float r = w5.radius(w), r2 = r * r;
            for (int k = k1; k <= k2; ++k) {
                // LENDFWL5 is the position of the well's last node, so counting back from k2 finds
                // the others: layers 2 to 4 with a last position of 7 use positions 5, 6 and 7.
                const int n = first + w5.LENDFWL5(w) - (k2 - k);
                if (!g_.active(n)) {
                    inactive_node(s_, p_, n, species_);
                    continue;
                }
                const int m = g_.cell(k, w5.row(w), w5.column(w));
                const double V = static_cast<double>(tra1_terms::PI * r2) * g_.thickness(m);
                // The bore is taken as full over the cell's thickness, so volumes now and old are
                // equal. Sorption 0 is passed whatever LINR says, and no decay or production is
                // added.
                TRA1_STORAGE_TERM_NODE(s_, p_, species_, n, V, V, 0, 1.0f);
            }
        }
    }
};

}  // namespace

int TRA1_DRAINABLE_SLICE(const SharedData& s, int k) { return std::max(0, BCF4_SECONDARY_SLAB(s, k)); }

float TRA1_DRAINABLE_POROSITY(SharedData& s, int slice, int i, int j, float phi, float area) {
    // In steady state, or in a layer without a slice, the whole porosity counts as drainable and
    // the extra space phi - Sy in the caller vanishes.
    if (s.ISS != 0 || slice <= 0) return phi;
    View<float> secondary = s.STORAGE_SECONDARY();
    const std::size_t at = static_cast<std::size_t>(slice - 1) * s.NCOL * s.NROW +
                           static_cast<std::size_t>(i - 1) * s.NCOL + j;
    // The stored coefficient includes the cell area, so 20 over an area of 100 gives 0.2. An index
    // past the array falls back to phi.
    return at <= secondary.size() ? secondary(at) / area : phi;
}

void TRA1_STORAGE_TERM_CELL(SharedData& s, TransportPackage& p, int species, const CellStorage& c) {
    const TransportSystem sys(s);
    const int n = c.n, diag = sys.diagonal(n);
    const double dt = s.DELT, V = c.V;
    const double Co = p.CONC_OLD(s).get(node_species(s, n, species)), Ck = s.conc(n, species);
    const float phi = p.POROSITY(s)(n), phi_old = p.POROSITY_OLD(s)(n);

    const float Sy = TRA1_DRAINABLE_POROSITY(s, c.slice, c.i, c.j, phi, c.area);
    const float Sy_old = TRA1_DRAINABLE_POROSITY(s, c.slice, c.i, c.j, phi_old, c.area);
    // Active-phase saturation of the extra space.
    double Un = 0.0, Uo = 0.0;
    switch (p.IPHSFLG) {
        case 0: Un = Uo = 1.0; break;
        case 2: Un = c.Sn; Uo = c.So; break;
        case 3:
        case 4: {
            // The saturation of the extra space is kept in the package between calls. With IPHSFLG
            // 3 a value below -1 means not yet set: the first call stores the present saturation
            // and later calls reuse it, for now and old alike.
            double& held = p.SDEL1[static_cast<std::size_t>(n) - 1];
            if (p.IPHSFLG == 3 && held < -1.0) held = c.Sn;
            Un = Uo = held;
            break;
        }
        default: break;
    }
    // The pore space is split into a drainable part that follows the water saturation and a rest
    // that follows Un. With phi = 0.3, Sy = 0.2, V = 100 and dt = 10, aw is 2 and ae is 1; Sn =
    // 0.5 and Un = 1 then put -2 on the diagonal.
    const double aw = Sy * V / dt, ae = (phi - Sy) * V / dt;
    const double bw = Sy_old * V / dt, be = (phi_old - Sy_old) * V / dt;
    sys.add(diag, -(c.Sn * aw + Un * ae));
    sys.add_rhs(n, -(c.So * bw + Uo * be) * Co);

    if (s.IDUAL != 0) sys.add(diag, -p.DUAL_RATE(s)(static_cast<std::size_t>(species - 1) * s.SUBSURFACE_NODE_COUNT + n));

    const bool air = air_active(s);
    if (p.IEQPART >= 1) {
        const double kgw = p.KGW(s)(species), P = air ? 1.0 / kgw : kgw;
        // The second phase fills what the first leaves in each part of the pore space, hence the
        // complements 1 - Sn and 1 - Un.
        sys.add(diag, -P * ((1.0 - c.Sn) * aw + (1.0 - Un) * ae));
        sys.add_rhs(n, -P * ((1.0 - c.So) * bw + (1.0 - Uo) * be) * Co);
    }
    if (p.IEQPART == 2) {
        const double Q = air ? p.KNG(s)(species) : p.KNW(s)(species);
        sys.add(diag, -Q * phi * V / dt * c.Nn);
        sys.add_rhs(n, -Q * phi_old * V / dt * c.No * Co);
    }
    if (p.LINR == 0) return;
    float kappa = p.SORPTION_FACTOR(s)(node_species(s, n, species));
    // The scaling uses the present saturation for the old sorbed mass as well, because R
    // multiplies both the new and the old concentration.
    if (p.IUNCAD == 1) kappa = static_cast<float>(kappa * c.Sn);
    const double kgw = p.KGW(s)(species);
    const double R = air ? kappa * V / dt / kgw : kappa * V / dt;
    if (p.LINR == 1) {
        sys.add(diag, -R);
        sys.add_rhs(n, -R * Co);
        return;
    }
    const float eta = exponent(s, p, n, species);
    const double Cp = std::max(0.0, Ck);
    // Zero concentration is treated apart, since with an exponent below 1 the power would be
    // infinite there. Just above zero the slope is still very large, which the cap below limits
    // for the water case.
    double D = Cp > 0.0 ? eta * kappa * std::pow(Cp, eta - 1.0) * V / dt : 0.0;
    if (air) {
        D /= kgw;
    } else {
        D = std::min(D, FREUNDLICH_CAP);
    }
    freundlich(sys, diag, n, R, D, Ck, Co, eta);
}

void TRA1_STORAGE_TERM_NODE(SharedData& s, const TransportPackage& p, int species, int n, double Vn, double Vo,
                            int sorption, float eta) {
    const TransportSystem sys(s);
    const int diag = sys.diagonal(n);
    const double dt = s.DELT;
    const double Co = p.CONC_OLD(s).get(node_species(s, n, species)), Ck = s.conc(n, species);
    // Volume now goes with the unknown and old volume with the old concentration: Vn = 20, Vo = 10
    // and dt = 5 give -4 on the diagonal and -2 Co on the right. The sorbed part below uses Vn on
    // both sides.
    sys.add(diag, -Vn / dt);
    sys.add_rhs(n, -Vo / dt * Co);
    if (sorption == 0) return;
    const double kappa = p.SORPTION_FACTOR(s)(node_species(s, n, species));
    const double R = kappa * Vn / dt;
    if (sorption == 1) {
        sys.add(diag, -R);
        sys.add_rhs(n, -R * Co);
        return;
    }
    const double Cp = std::max(0.0, Ck);
    const double D = Cp > 0.0 ? eta * kappa * std::pow(Cp, eta - 1.0) * Vn / dt : 0.0;
    freundlich(sys, diag, n, R, D, Ck, Co, eta);
}

void TRA1_STORAGE_TERMS(SharedData& s, TransportPackage& p, const TransportMatrixState& st, int species,
                        const TransportNetworks& nets) {
    StoragePass(s, p, st, species, nets).run();
}

}  // namespace pelorin

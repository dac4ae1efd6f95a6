/*
 * Computes the water budget of the overland nodes from the solved heads: storage, fixed heads,
 * face flows, exchange with groundwater, infiltration, point sources, special boundaries, recharge
 * and evaporation. OLF1_BUDGET picks a save mode and runs the terms in sequence, each through a
 * Grid of views on the shared arrays. A term clears BUFF when it needs it, fills it with one flow
 * per node, saves it and books its rates in and out, so it must be done with BUFF before the next
 * term starts. OLF1_TRANSPORT_BOUNDARY_FLOWS refills the transport flows of three terms without
 * adding budget terms.
 */
#include "overland/olf1_budget.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <span>
#include <string_view>

#include "basic/budget.hpp"
#include "basic/slots.hpp"
#include "overland/olf1_depth_functions.hpp"
#include "overland/olf1_face_factors.hpp"
#include "overland/olf1_formulate.hpp"
#include "overland/surface_depth_factors.hpp"
#include "utilities/budget_records.hpp"
#include "utilities/fortran_io.hpp"

namespace pelorin {
namespace {

// Each label is padded to exactly 16 characters, the width of the A16 field in the listing formats
// below; keep the blanks when changing one.
constexpr std::string_view STORAGE_LABEL = "     STORAGE OLF";
constexpr std::string_view CONSTANT_HEAD_LABEL = "CONSTANT HEADOLF";
constexpr std::string_view OLF_TO_GW_LABEL = "  FROM OLF TO GW";
constexpr std::string_view GW_TO_OLF_LABEL = "  FROM GW TO OLF";
constexpr std::string_view INFILTRATION_LABEL = "OLF INFILTRATION";
constexpr std::string_view SOURCES_LABEL = "SOURCE-SINKS OLF";
constexpr std::string_view SPECIAL_LABEL = "SPECIAL BOUNDARY";
constexpr std::string_view RECHARGE_LABEL = "   OLF  RECHARGE";
constexpr std::string_view EVAPORATION_LABEL = " OLF EVAPORATION";
constexpr std::string_view RIGHT_LABEL = "FLOW RIGHT OLF N";
constexpr std::string_view FRONT_LABEL = "FLOW FRONT OLF N";
constexpr std::string_view EXCHANGE_LABEL = "FLOW OLF TO G-W ";

// Floor of the water depth above the bed in the density and buoyancy calls, so that a dry node
// still has a positive depth.
constexpr double MIN_DEPTH = 1.0e-10;
// The 4-byte value of 1.0e-10 widened to 8 bytes. face_flow rounds its first depth to 4 bytes but
// not its second, and this floor makes two dry nodes get equal depths.
constexpr double MIN_DEPTH_B = 1.000000013351432e-10;
constexpr double MIN_SATURATION = 9.999999682655225e-21;
constexpr float SINK_SCALE = 0.001f;
constexpr float EVAPORATION_FLOOR = 0.001f;
// Used when OLF_RECHARGE_TIES does not hold one value per overland node.
constexpr double RECHARGE_TIE = 10000.0;

std::size_t at(int k) { return static_cast<std::size_t>(k); }

// What every overland budget routine works on.
struct Grid {
    // Members are initialised in the order of declaration and the later ones are built from s and
    // p, so these two must stay first. Grid holds references and views, so both objects must
    // outlive it.
    SharedData& s;
    OverlandPackage& p;
    const int ng, ncol, nrow, n;
    const DoubleView h, hold, bed, rill, obstruction, leakance;
    const View<std::int32_t> ibound, iboundol;
    // BUFF is shared scratch space; the first n elements are used here, one per overland node.
    const View<float> delr, delc, buff;

    Grid(SharedData& shared, OverlandPackage& package)
        : s(shared), p(package), ng(s.SUBSURFACE_NODE_COUNT), ncol(s.NCOL), nrow(s.NROW), n(s.OLF_NODE_COUNT),
          h(s.HNEW()), hold(s.HOLD()), bed(p.OLF_BED_ELEVATION(s)), rill(p.OLF_RILL_HEIGHT(s)),
          obstruction(p.OLF_OBSTRUCTION_HEIGHT(s)), leakance(p.OLF_BED_LEAKANCE(s)), ibound(s.IBOUND()),
          iboundol(p.IBOUNDOL(s)), delr(s.DELR()), delc(s.DELC()), buff(s.BUFF()) {}

    // Takes the overland number k (1 to n), as do z and c, whereas head and the ibound view take
    // the global number ng + k. Mixing the two reads another node without any error.
    int activity(int k) const { return iboundol(at(k)); }
    double head(int g) const { return h.get(at(g)); }
    double z(int k) const { return bed.get(at(k)); }
    double c(int k) const { return rill.get(at(k)); }
    void clear_buffer() const { std::fill_n(buff.begin(), n, 0.0f); }
    std::span<const float> values() const { return {buff.data(), at(n)}; }
    // Numbers run along the row first: with 10 columns, column 3 of row 2 is node 13.
    int node(int column, int row) const { return (row - 1) * ncol + column; }
};

// A listed line on the listing and on the overland print unit.
template <class... A>
void list_line(const Grid& r, std::string_view format, const A&... items) {
    fio::check_write(fio::write(r.s.LIST_UNIT, format, items...));
    // The callers come here when ICHCOL is negative, which marks printed output, so the unit is
    // its absolute value.
    fio::check_write(fio::write(std::abs(r.p.ICHCOL), format, items...));
}

// The full or compact record of BUFF under the save mode.
void save_record(const Grid& r, std::string_view label, int mode) {
    // Any mode other than full or compact writes nothing, so callers may pass OLF_NO_RECORD
    // without testing it first.
    SharedData& s = r.s;
    if (mode == OLF_FULL_RECORDS)
        UBUDSV(s, s.KSTP, s.KPER, label, r.p.ICHCOL, r.values(), r.ncol, r.nrow, 1, s.LIST_UNIT, s.PERTIM, s.TOTIM);
    else if (mode == OLF_COMPACT_RECORDS)
        UBDSV1(s.KSTP, s.KPER, label, r.p.ICHCOL, r.values(), r.ncol, r.nrow, 1, s.LIST_UNIT, s.DELT, s.PERTIM,
               s.TOTIM);
}

// Rate in and rate out of a term's flows, signed positive into the surface.
struct Sums {
    // Both totals grow as positive numbers: flows of 5 and -2 give in = 5 and out = 2.
    double in = 0.0, out = 0.0;
    void add(double q) {
        if (q > 0.0) in += q;
        else out -= q;
    }
};

// ---------------------------------------------------------------- face flows

// Conductance and flow of the face between overland nodes `first` and
// `second` (either order), positive from first into second.
double face_flow(const Grid& r, int first, int second, int direction) {
    SharedData& s = r.s;
    OverlandPackage& p = r.p;
    // The gradient factor, the Darcy-Weisbach factor and the static friction factor belong to the
    // face, not to a direction of travel, so they are addressed with the lower node first. Heads
    // and depths keep the caller's order, which gives the flow its sign.
    const int lo = std::min(first, second), hi = std::max(first, second);
    const int g1 = r.ng + first, g2 = r.ng + second;
    const double h1 = r.head(g1), h2 = r.head(g2);
    const double kr = OLF1_FACE_REL_CONDUCTANCE(s, p, first, second, direction);
    // G is a running factor handed to each correction in turn. The Darcy-Weisbach call receives
    // the product kr G f as it stands at that point, so the order of the calls matters.
    double G = OLF1_GRADIENT_FACTOR(s, p, direction, lo, hi);
    OLF1_DERIVATIVE_RATIO(h1, h2, r.z(first) + r.c(first), r.z(second) + r.c(second), r.c(first), r.c(second), G);
    // The static factor of a face is stored at its lower-numbered node, the one to the left or in
    // the row before.
    const double f = (direction == OLF_FACE_X ? p.OLF_FRICTION_X(s) : p.OLF_FRICTION_Y(s)).get(at(lo));
    if (p.ITYPEo == OLF_LAW_DARCY_WEISBACH_COMPUTED) OLF1_DW_FRICTION_FACTOR(s, p, lo, hi, direction, kr * G * f, true, G);
    if (s.NDENS > 0 && s.KEFFECT > 0)
        OLF1_DENSITY_FACTOR(s, g1, g2, std::max(MIN_DEPTH, h1 - r.z(first)), std::max(MIN_DEPTH, h2 - r.z(second)), 1.0,
                            1.0, G);
    // Formed after the last correction of G, so that the head term and the buoyancy term share the
    // same conductance.
    const double C = kr * G * f;
    // Heads are rounded to 4 bytes before they are subtracted, so differences below that precision
    // give no head-driven flow: 100.000001 and 100.0 both round to 100.0 and yield 0.
    // leakance_flow subtracts in 8 bytes instead.
    double q = (static_cast<double>(static_cast<float>(h1)) - static_cast<double>(static_cast<float>(h2))) * C;
    if (s.NDENS > 0) {
        const double d1 = static_cast<float>(std::max(MIN_DEPTH, h1 - r.z(first)));
        const double d2 = std::max(MIN_DEPTH_B, h2 - r.z(second));
        q += olf1_buoyancy_transfer(s, g1, g2, d1, d2, C,
                                    static_cast<double>(static_cast<float>(r.z(first))) - r.z(second));
    }
    return q;
}

// The flow of every overland observation point into plane `plane` of
// OBS_FLUXES (1 right face, 2 front face, 3 to groundwater), from BUFF.
void observe_points(const Grid& r, int plane) {
    // BUFF must still hold the flows of the requested plane, so this has to run before the next
    // clear_buffer.
    SharedData& s = r.s;
    if (s.iunit(slots::OBS) < 1 || s.NOBSOLF <= 0) return;
    const View<float> pts = s.OBS_POINTS();
    // Overland points follow the NOBSGW groundwater points in the list.
    for (int k = s.NOBSGW + 1; k <= s.NOBSGW + s.NOBSOLF; ++k) {
        // Element 2 k holds the global node number of point k as a real. With ng = 1000, a value
        // of 1007 is overland node 7; a point whose node falls outside 1 to n leaves its stored
        // flux untouched.
        const int node = static_cast<int>(pts(at(2 * k))) - r.ng;
        if (node >= 1 && node <= r.n) s.obs_flux(k, plane) = r.buff(at(node));
    }
}

// Whether the face between a and b takes part.
bool face_open(const Grid& r, int a, int b) {
    const int A = r.activity(a), B = r.activity(b);
    // An inactive node closes the face. Between two fixed heads the face is open if ICHFLG is not
    // 0.
    if (A == 0 || B == 0) return false;
    return !(r.s.ICHFLG == 0 && A < 0 && B < 0);
}

// Computes the flows of all open faces in one direction and stores each at the lower-numbered node
// of its face. The nodal balance, the zone flows and the transport plane are filled whatever
// output_flag is; observation points and records need it to be non-zero.
void face_flows(const Grid& r, int direction, int save_mode, int output_flag) {
    SharedData& s = r.s;
    const bool x = direction == OLF_FACE_X;
    // The last column has no right face and the last row no front face. On a grid of 4 columns and
    // 3 rows, x visits columns 1 to 3 of 3 rows with step 1, and y visits 4 columns of rows 1 and
    // 2 with step 4.
    const int last_row = x ? r.nrow : r.nrow - 1, last_col = x ? r.ncol - 1 : r.ncol, step = x ? 1 : r.ncol;
    r.clear_buffer();
    for (int i = 1; i <= last_row; ++i)
        for (int j = 1; j <= last_col; ++j) {
            const int a = r.node(j, i), b = a + step;
            // A closed face keeps the 0 that clear_buffer put in BUFF.
            if (!face_open(r, a, b)) continue;
            const double q = face_flow(r, a, b, direction);
            r.buff(at(a)) = static_cast<float>(q);
            // The nodal balance takes the 8-byte flow, while the zone pair takes the 4-byte value
            // that is also stored in BUFF.
            BUDGET_ADD_NODAL_EXCHANGE(s, r.ng + a, r.ng + b, q);
            BUDGET_ADD_ZONE_PAIR_FLOW(s, r.ng + a, r.ng + b, static_cast<double>(static_cast<float>(q)),
                                      x ? ZoneFace::Right : ZoneFace::Front);
        }
    if (s.RUN_MODE == 1) {
        // The block at FACE_FLOW_OLF_AT holds three planes of n values: x faces, y faces, then the
        // groundwater exchange that exchange_flows writes at offset 2 n.
        const View<float> plane = s.ws.x_real(s.FACE_FLOW_OLF_AT + (x ? 0 : 1) * r.n, at(r.n));
        std::copy_n(r.buff.begin(), r.n, plane.begin());
    }
    if (output_flag != 0) observe_points(r, x ? 1 : 2);
    // A grid one column wide has no right faces, and one row deep no front faces, so that record
    // is left out.
    if (output_flag != 0 && (x ? r.ncol : r.nrow) > 1) save_record(r, x ? RIGHT_LABEL : FRONT_LABEL, save_mode);
}

// ---------------------------------------------------------------- exchange with groundwater

// The infiltration entry of node k, 0 when it has none (or the package is off).
int infiltration_entry_of(const Grid& r, InfiltrationPackage& ifl, int k) {
    // Tested before MAP is read, so the map is not touched while the package is off.
    if (r.s.iunit(slots::PRL) < 1) return 0;
    return ifl.overland.MAP(r.s)(at(k));
}

// The leakance flow of node k to cell u, positive from the surface into
// the aquifer.
double leakance_flow(const Grid& r, int k, int u) {
    SharedData& s = r.s;
    const int g = r.ng + k;
    const double hk = r.head(g), hu = r.head(u), z = r.z(k);
    double F = 1.0;
    // The higher of the two heads sets the fraction, so water rising from the aquifer can open the
    // link as well as ponded water. With IOLFCPL 0 the fraction stays 1.
    if (s.IOLFCPL != 0) SWCPL_DEPTH_FRACTION(std::max(hk, hu), F, z, 0.5 * r.c(k));
    const double W = r.p.IOLWADI == 0 ? 1.0 : OLF1_WETTED_FRACTION(z, hk, hu);
    // After the read pass the leakance plane already holds a conductance, so no cell area is
    // multiplied in here.
    double K = r.leakance.get(at(k)) * F * W;
    double d = 0.0, m = 0.0;
    if (s.NDENS > 0) {
        const double thickness =
            static_cast<double>(s.TRANSPORT_TOP()(at(u))) - static_cast<double>(s.TRANSPORT_BOTTOM()(at(u)));
        // Without a saturation array the cell counts as full; otherwise the floor keeps the
        // saturation above 0.
        const double saturation =
            std::max(MIN_SATURATION, s.SATURATION().size() > 0 ? s.SATURATION().get(at(u)) : 1.0);
        d = static_cast<float>(std::max(MIN_DEPTH, hk - z));
        m = saturation * thickness;
        if (s.KEFFECT > 0) OLF1_DENSITY_FACTOR(s, g, u, std::max(MIN_DEPTH, hk - z), thickness, 1.0, saturation, K);
    }
    // K already includes the density correction when KEFFECT is on, and the buoyancy term below
    // uses the same K.
    double q = (hk - hu) * K;
    if (s.NDENS > 0) {
        // The elevation difference for buoyancy runs from the bed to the middle of the cell: bed
        // 10, top 9 and bottom 5 give 10 - 7 = 3.
        const double middle =
            0.5 * (static_cast<double>(s.TRANSPORT_TOP()(at(u))) + static_cast<double>(s.TRANSPORT_BOTTOM()(at(u))));
        q += olf1_buoyancy_transfer(s, g, u, d, m, K, static_cast<double>(static_cast<float>(z)) - middle);
    }
    return q;
}

// Whether fixed or active node k has a leakance exchange with cell u.
bool exchanges(const Grid& r, int k, int u) {
    // The test for cell 0 must come first, because u then indexes IBOUND, whose elements are
    // numbered from 1.
    if (u == 0 || r.activity(k) == 0) return false;
    return !(r.s.ICHFLG == 0 && r.activity(k) < 0 && r.ibound(at(u)) < 0);
}

// Gives each overland node one path downward: infiltration when it has an entry, otherwise the
// leakance exchange with the uppermost cell. As with the faces, balances and the transport plane
// are filled even when output_flag is 0.
void exchange_flows(const Grid& r, InfiltrationPackage& ifl, int save_mode, int output_flag) {
    SharedData& s = r.s;
    r.clear_buffer();
    const bool zone_pairs = s.ZNB_DOMAIN_TABLE[ZNB_OVERLAND].source == 1;
    const View<float> plane =
        s.RUN_MODE == 1 ? s.ws.x_real(s.FACE_FLOW_OLF_AT + 2 * r.n, at(r.n)) : View<float>();
    double to_gw = 0.0, from_gw = 0.0, infiltrated = 0.0;
    for (int k = 1; k <= r.n; ++k) {
        const int g = r.ng + k;
        // Cleared before any of the skips below, so nodes with infiltration or without an exchange
        // do not keep a flow from an earlier step.
        if (plane.size() > 0) plane(at(k)) = 0.0f;
        const int e = infiltration_entry_of(r, ifl, k);
        if (e != 0) {
            // Infiltration at a node whose row takes it; its water leaves the model.
            if (r.activity(k) == 0) continue;
            // This flow reaches the record and the infiltration term, but neither the transport
            // plane nor the nodal exchange, since no groundwater cell receives it.
            const double q = olf1_infiltration_outflow(s, ifl, k, e, r.head(g));
            r.buff(at(k)) = static_cast<float>(q);
            infiltrated += q;
            continue;
        }
        const int u = olf1_uppermost_cell(s, k);
        if (!exchanges(r, k, u)) continue;
        const double q = leakance_flow(r, k, u);
        r.buff(at(k)) = static_cast<float>(q);
        if (plane.size() > 0) plane(at(k)) = static_cast<float>(q);
        BUDGET_ADD_NODAL_EXCHANGE(s, g, u, q);
        if (zone_pairs) BUDGET_ADD_ZONE_PAIR_FLOW(s, g, u, q, ZoneFace::None);
        if (q < 0.0) from_gw -= q;
        else to_gw += q;
    }
    if (output_flag == 0) return;
    observe_points(r, 3);
    save_record(r, EXCHANGE_LABEL, save_mode);
    // The exchange is booked twice with in and out swapped, once for each side, so it cancels in
    // the total. With 8 down and 3 up, the first term has 3 in and 8 out, the second 8 in and 3
    // out.
    BUDGET_ADD_TERM(s, OLF_TO_GW_LABEL, from_gw, to_gw);
    BUDGET_ADD_TERM(s, GW_TO_OLF_LABEL, to_gw, from_gw);
    BUDGET_ADD_TERM(s, INFILTRATION_LABEL, 0.0, infiltrated);
}

// ---------------------------------------------------------------- volumetric terms

void storage_budget(const Grid& r, int mode) {
    SharedData& s = r.s;
    if (s.ISS != 0) {
        // A steady period has no storage change; the term is still booked, with zeros.
        BUDGET_ADD_TERM_VOLUMES(s, STORAGE_LABEL, 0.0f, 0.0f, 0.0, 0.0);
        return;
    }
    if (mode != OLF_NO_RECORD) r.clear_buffer();
    double released = 0.0, stored = 0.0;
    for (int k = 1; k <= r.n; ++k) {
        if (r.activity(k) <= 0) continue;
        const int g = r.ng + k;
        // The height over which the depth is smoothed: rill plus obstruction height, or the rill
        // height alone when IOBKROL is 2. Old and new depth must use the same base and band, or a
        // constant head would show a storage change.
        const double w = r.p.IOBKROL == 2 ? r.c(k) : r.c(k) + r.obstruction.get(at(k));
        const double base = r.z(k) + w;
        double d0 = 0.0, d1 = 0.0;
        UTIL_SMOOTHED_DEPTH(r.hold.get(at(g)), base, SMOOTHED_DEPTH_FLAT_SLOPE, d0, w);
        UTIL_SMOOTHED_DEPTH(r.head(g), base, SMOOTHED_DEPTH_FLAT_SLOPE, d1, w);
        const double V =
            static_cast<float>((d1 - d0) * static_cast<double>(r.delr(at(k))) * static_cast<double>(r.delc(at(k))));
        // Water going into storage leaves the node's balance, while the record has the opposite
        // sign. A depth gain of 0.02 on a 10 by 10 node gives V = 2; with DELT 4, q is -0.5 and
        // BUFF gets 0.5.
        const double q = -V / s.DELT;   // released into the node
        if (mode != OLF_NO_RECORD) r.buff(at(k)) = static_cast<float>(-q);
        BUDGET_ADD_NODE_FLOW(s, g, q);
        if (V < 0.0) released -= V;
        else stored += V;
    }
    save_record(r, STORAGE_LABEL, mode);
    // Rates and volumes are both passed: the loop sums volumes, and dividing by DELT gives the
    // rates.
    BUDGET_ADD_TERM_VOLUMES(s, STORAGE_LABEL, static_cast<float>(released / s.DELT),
                            static_cast<float>(stored / s.DELT), released, stored);
}

// The point sources of the period; with `entries` false only their flows
// for transport (no listing, record, node flow or budget entry).
void source_budget(const Grid& r, int mode, bool entries) {
    SharedData& s = r.s;
    OverlandPackage& p = r.p;
    Sums sums;
    const View<float> rates = p.OLF_SOURCE_RATES(s);
    // The columns of the rate list are spaced by the maximum, not by the count in force. With a
    // maximum of 5, source 2 has its rate at element 2 and its flow for transport at element 7.
    const int m = p.OLF_MAX_SOURCES;
    if (s.RUN_MODE == 1)
        for (int k = 1; k <= p.OLF_SOURCE_COUNT; ++k) rates(at(m + k)) = 0.0f;
    if (m > 0) {
        if (entries && mode != OLF_NO_RECORD) r.clear_buffer();
        const View<std::int32_t> iloc = p.OLF_SOURCE_ILOC(s), jloc = p.OLF_SOURCE_JLOC(s);
        const bool listed = entries && p.ICHCOL < 0 && s.ICBCFL != 0;
        for (int k = 1; k <= p.OLF_SOURCE_COUNT; ++k) {
            const int column = iloc(at(k)), row = jloc(at(k));
            const int node = r.node(column, row), g = r.ng + node;
            const float R = rates(at(k));
            double q = 0.0;
            // The rows take sources at active nodes only.
            if (r.activity(node) > 0) {
                // A source enters at its given rate, but a sink passes through the conveyance
                // factor with bed and head, so its flow depends on the water at the node.
                if (R >= 0.0f) q = R;
                else UTIL_DEPTH_CONVEYANCE_FACTOR(static_cast<float>(r.z(node)), r.head(g), q, SINK_SCALE, R);
            }
            if (listed)
                list_line(r, "(1X,/1X,A16,'   PERIOD',I8,'   STEP',I8,' SINK #',I8,'   ROW ',I5,'   COL',I5,'   RATE',G15.7)",
                          SOURCES_LABEL, s.KPER, s.KSTP, k, row, column, static_cast<float>(q));
            // Added rather than assigned, because several sources may sit on one node.
            if (entries && mode != OLF_NO_RECORD) r.buff(at(node)) += static_cast<float>(q);
            if (entries) BUDGET_ADD_NODE_FLOW(s, g, q);
            if (s.RUN_MODE == 1) rates(at(m + k)) += static_cast<float>(q);
            sums.add(q);
        }
        // Written as a full record even when the mode is compact.
        if (entries && mode != OLF_NO_RECORD) save_record(r, SOURCES_LABEL, OLF_FULL_RECORDS);
    }
    // Booked even when no sources are dimensioned, then with zeros.
    if (entries) BUDGET_ADD_TERM(s, SOURCES_LABEL, sums.in, sums.out);
}

// The recharge onto the overland nodes; with `entries` false only its
// flows for transport (no record, node flow or budget entry).
void recharge_budget(const Grid& r, RechargePackage& recharge, int mode, bool entries) {
    SharedData& s = r.s;
    const bool transport = s.RUN_MODE == 1;
    const View<float> rech = recharge.RECH(s), pndel = recharge.PNDEL(s), mass_flux = recharge.RECHARGE_MASS_FLUX(s);
    // Cleared over its whole length, so nodes skipped below pass no old recharge to transport.
    if (transport) std::fill(mass_flux.begin(), mass_flux.end(), 0.0f);
    if (entries && mode != OLF_NO_RECORD) r.clear_buffer();
    const std::vector<double>& ties = r.p.OLF_RECHARGE_TIES;
    Sums sums;
    for (int k = 1; k <= r.n; ++k) {
        if (r.activity(k) <= 0) continue;
        const int g = r.ng + k;
        // The budget has to use the tie the equations were solved with, or the recharge would not
        // match the solved heads. The vector counts from 0, the views from 1.
        const double tie = ties.size() == at(r.n) ? ties[at(k - 1)] : RECHARGE_TIE;
        // The recharge rate applies until the head nears the ponding elevation, then the tie takes
        // over and turns negative above it. With rate 2, tie 10000 and ponding elevation 5, a head
        // of 4.9999 gives 1 and a head of 5.0001 gives -1.
        const double q = std::min(static_cast<double>(rech(at(k))), tie * (static_cast<double>(pndel(at(k))) - r.head(g)));
        if (entries && mode != OLF_NO_RECORD) r.buff(at(k)) = static_cast<float>(q);
        if (entries) BUDGET_ADD_NODE_FLOW(s, g, q);
        if (transport) mass_flux(at(k)) = static_cast<float>(q);
        sums.add(q);
    }
    // The channel nodes take their share back only where the channel rows
    // take the recharge of their columns.
    if (s.iunit(slots::CHF) >= 1 && s.ICHRCH == 2 && recharge.channel_share)
        recharge.channel_share(RechargePackage::OVERLAND_BUDGET_CALLER, mass_flux, mode, sums.in, sums.out);
    // The transport flows, including the channel share, are complete at this point, so the
    // transport call can stop here.
    if (!entries) return;
    save_record(r, RECHARGE_LABEL, mode);
    BUDGET_ADD_TERM(s, RECHARGE_LABEL, sums.in, sums.out);
}

// A negative rate depends on the water depth through the conveyance factor; a rate of 0 or more is
// booked as given. Besides the budget term, the flows go to the nodal balance and, in transport
// runs, to the array behind the rates.
void evaporation_budget(const Grid& r) {
    SharedData& s = r.s;
    OverlandPackage& p = r.p;
    const View<float> rate = p.OLF_EVAPORATION(s);
    // The flows for transport occupy the n elements after the n rates. In other runs the view is
    // empty and the fill below does nothing.
    const View<float> flows = s.RUN_MODE == 1 ? s.ws.x_real(p.OLF_EVAPORATION_AT + r.n, at(r.n)) : View<float>();
    std::fill(flows.begin(), flows.end(), 0.0f);
    const bool flagged = s.ICBCFL != 0 && p.ICHCOL != 0;
    if (flagged) r.clear_buffer();
    double out = 0.0;
    for (int k = 1; k <= r.n; ++k) {
        // The rows take evaporation at active nodes only.
        if (rate.size() == 0 || r.activity(k) <= 0) continue;
        const int g = r.ng + k;
        const float E = rate(at(k));
        double q = E;
        if (E < 0.0f) {
            // The rill height sets the depth scale, but at least 0.001: a rill height of 0.05
            // gives 0.05, a height of 0 gives 0.001.
            const float scale = std::max(EVAPORATION_FLOOR, static_cast<float>(r.c(k)));
            UTIL_DEPTH_CONVEYANCE_FACTOR(static_cast<float>(r.z(k)), r.head(g), q, scale, E);
        }
        if (flagged) r.buff(at(k)) += static_cast<float>(q);
        BUDGET_ADD_NODE_FLOW(s, g, q);
        if (flows.size() > 0) flows(at(k)) += static_cast<float>(q);
        // Removal is negative in q and positive in out.
        out -= q;
    }
    if (flagged && p.ICHCOL < 0) {
        list_line(r, "(1X,/1X,A16,'   PERIOD',I8,'   STEP',I8,/10X,'LIST OF EVAPORATION RATES FOR NODES 1 TO NSW',/)",
                  EVAPORATION_LABEL, s.KPER, s.KSTP);
        // The list is taken from BUFF after the loop, so it shows every node, with 0 where no
        // evaporation was booked.
        const std::span<const float> values = r.values();
        for (int target : {s.LIST_UNIT, std::abs(p.ICHCOL)})
            fio::check_write(fio::write(target, "(10G15.7)", values));
    }
    if (flagged && p.ICHCOL > 0) save_record(r, EVAPORATION_LABEL, OLF_FULL_RECORDS);
    BUDGET_ADD_TERM(s, EVAPORATION_LABEL, 0.0, out);
}

}  // namespace

// Chooses the record form from ICBCFL and the sign of ICHCOL. A negative ICHCOL asks for printed
// lists, so it gives no binary record; ICBCFL 2 gives compact records and other non-zero values
// full ones.
int olf1_save_mode(const SharedData& s, const OverlandPackage& p) {
    if (s.ICBCFL == 0 || p.ICHCOL <= 0) return OLF_NO_RECORD;
    return s.ICBCFL == 2 ? OLF_COMPACT_RECORDS : OLF_FULL_RECORDS;
}

// Runs the x faces, the y faces and the exchange one after the other, each reusing BUFF. With
// output_flag 0 it still feeds the balances and transport planes, but leaves out records,
// observation points and budget terms.
void OLF1_FLOW_BUDGET(SharedData& s, OverlandPackage& p, InfiltrationPackage& infiltration, int save_mode,
                      int output_flag) {
    const Grid r(s, p);
    // The face flows feed the nodal balance, the zone budget and the
    // observation points as well as the records: they are computed whether
    // or not the package saves its flows.
    face_flows(r, OLF_FACE_X, save_mode, output_flag);
    face_flows(r, OLF_FACE_Y, save_mode, output_flag);
    exchange_flows(r, infiltration, save_mode, output_flag);
}

// Sums, for each fixed-head node, what it supplies through its faces, to the ground and to the
// channels. It recomputes these flows from the heads rather than reading BUFF, so it does not
// depend on OLF1_FLOW_BUDGET having run.
void OLF1_CONSTANT_HEAD_BUDGET(SharedData& s, OverlandPackage& p, InfiltrationPackage& infiltration, int& save_mode,
                               int output_flag) {
    const Grid r(s, p);
    const int remembered = save_mode;
    // HCN_FLOW is copied from BUFF further down, so BUFF has to be cleared and filled even when
    // nothing is saved. The caller's mode is put back after the loop.
    if (s.RUN_MODE != 0 && save_mode == OLF_NO_RECORD) save_mode = OLF_FULL_RECORDS;
    const View<float> hcn_flow = s.RUN_MODE != 0 ? s.HCN_FLOW() : View<float>();
    if (save_mode != OLF_NO_RECORD) r.clear_buffer();
    // Tests the caller's mode, not the raised one.
    const bool compact = output_flag != 0 && remembered == OLF_COMPACT_RECORDS;
    if (compact) {
        int count = 0;
        // The compact header states the number of entries before they follow, so this count must
        // use the same test as the loop below, which writes one entry per fixed node.
        for (int k = 1; k <= r.n; ++k) count += r.activity(k) < 0 ? 1 : 0;
        UBDSV2(s.KSTP, s.KPER, CONSTANT_HEAD_LABEL, p.ICHCOL, r.ncol, r.nrow, 1, count, s.LIST_UNIT, s.DELT, s.PERTIM,
               s.TOTIM);
    }
    const bool listed = output_flag != 0 && p.ICHCOL < 0 && s.ICBCFL != 0;
    bool heading = false;
    Sums sums;
    for (int i = 1; i <= r.nrow; ++i)
        for (int j = 1; j <= r.ncol; ++j) {
            const int k = r.node(j, i), g = r.ng + k;
            if (r.activity(k) >= 0) continue;
            double total = 0.0, infiltrated = 0.0;
            // A flow q out of the fixed node, into the zone flows and the sums.
            auto book = [&](double q, bool other_fixed) {
                // Flow between two fixed heads enters the zone flows only when ZONE_CH_TO_CH_FLAG
                // is set, but it still counts in the sums and the node total.
                if (q != 0.0 && (!other_fixed || s.ZONE_CH_TO_CH_FLAG > 0)) BUDGET_ADD_ZONE_FLOW(s, g, q);
                sums.add(q);
                total += q;
            };
            // The neighbour numbers are computed even at the edge of the grid, so exists must be
            // tested before other is used.
            const struct {
                bool exists;
                int other, direction;
            } faces[4] = {{j > 1, k - 1, OLF_FACE_X},
                          {j < r.ncol, k + 1, OLF_FACE_X},
                          {i > 1, k - r.ncol, OLF_FACE_Y},
                          {i < r.nrow, k + r.ncol, OLF_FACE_Y}};
            for (const auto& face : faces) {
                if (!face.exists || !face_open(r, k, face.other)) continue;
                // The fixed node is passed first, so a positive flow leaves it. A face between two
                // fixed nodes is visited from both ends, once with each sign, and so adds to both
                // in and out.
                book(face_flow(r, k, face.other, face.direction), r.activity(face.other) < 0);
            }
            const int e = infiltration_entry_of(r, infiltration, k);
            if (e != 0) {
                // The fixed node supplies what infiltrates beneath it.
                infiltrated = olf1_infiltration_outflow(s, infiltration, k, e, r.head(g));
                // Added directly instead of through book, which keeps infiltration out of the zone
                // flows.
                sums.add(infiltrated);
                total += infiltrated;
            } else {
                const int u = olf1_uppermost_cell(s, k);
                if (exchanges(r, k, u)) book(leakance_flow(r, k, u), r.ibound(at(u)) < 0);
            }
            // The fixed node also supplies the channels over their banks.
            if (p.channel_weir_flows) p.channel_weir_flows(g, book);
            if (save_mode != OLF_NO_RECORD) r.buff(at(k)) += static_cast<float>(total);
            // Infiltration stays out of the nodal balance, as at the other nodes.
            BUDGET_ADD_NODAL_FLOW(s, g, total - infiltrated);
            if (listed) {
                if (!heading) list_line(r, "(1X,/1X,A,'   PERIOD',I8,'   STEP',I8)", CONSTANT_HEAD_LABEL, s.KPER, s.KSTP);
                heading = true;
                list_line(r, "(1X,'TOTAL NODE #',I8,' OLF NODE #',I8,' COL',I5,' ROW',I5,' RATE',1PG15.6)", g, k, j,
                          i, static_cast<float>(total));
            }
            if (compact) UTIL_BUDGET_LIST_ENTRY(p.ICHCOL, r.ncol, r.nrow, j, i, 1, static_cast<float>(total));
            // Indexed by global node number, unlike BUFF.
            if (hcn_flow.size() != 0) hcn_flow(at(g)) = r.buff(at(k));
        }
    save_mode = remembered;
    if (output_flag == 0) return;
    if (save_mode == OLF_FULL_RECORDS) save_record(r, CONSTANT_HEAD_LABEL, save_mode);
    // What the fixed nodes give to the rest of the model counts as inflow: a node supplying 7 and
    // another taking up 2 give in = 7 and out = 2.
    BUDGET_ADD_TERM(s, CONSTANT_HEAD_LABEL, sums.in, sums.out);
}

// Returns the leakance flow from the surface into one groundwater cell, positive into the cell. It
// gives 0 unless the cell is the uppermost one of its column and the node exchanges by leakance
// rather than by infiltration.
double olf1_link_flow_into_cell(SharedData& s, OverlandPackage& p, InfiltrationPackage& infiltration, int cell) {
    const int per_layer = s.NCOL * s.NROW;
    // Strips the layer from the cell number: with 20 nodes per layer, cell 45 lies under overland
    // node 5.
    const int k = (cell - 1) % per_layer + 1;
    if (s.OLF_NODE_COUNT < 1 || olf1_uppermost_cell(s, k) != cell) return 0.0;
    const Grid r(s, p);
    if (infiltration_entry_of(r, infiltration, k) != 0 || !exchanges(r, k, cell)) return 0.0;
    return leakance_flow(r, k, cell);
}

namespace {

// The special boundaries of the period; with `entries` false only their
// flows for transport.
void special_boundary_budget(SharedData& s, OverlandPackage& p, int save_mode, bool entries) {
    // Without dimensioned boundaries no term is booked at all, unlike the point sources, which
    // book zeros.
    if (p.OLF_MAX_SPECIAL_BOUNDARIES <= 0) return;
    const Grid r(s, p);
    const int count = p.OLF_SBC_COUNT;
    const View<float> flows =
        s.RUN_MODE == 1 ? s.ws.x_real(p.OLF_SBC_FLOW_AT, at(count)) : View<float>();
    std::fill(flows.begin(), flows.end(), 0.0f);
    if (entries && save_mode != OLF_NO_RECORD) r.clear_buffer();
    const View<std::int32_t> cols = p.OLF_SBC_COL(s), rows = p.OLF_SBC_ROW(s), types = p.OLF_SBC_TYPE(s),
                             directions = p.OLF_SBC_DIRECTION(s);
    const View<float> slopes = p.OLF_SBC_SLOPE(s);
    Sums sums;
    float width = 0.0f;
    for (int b = 1; b <= count; ++b) {
        const int column = cols(at(b)), row = rows(at(b));
        const int k = r.node(column, row), g = r.ng + k;
        const int direction = directions(at(b));
        const float dr = r.delr(at(k)), dc = r.delc(at(k));
        // The width is that of the face the water crosses: DELC for flow along the row, DELR for
        // flow along the column and the diagonal for direction 2, so a node of 3 by 4 gives 5.
        if (direction == 0) width = dc;
        else if (direction == 1) width = dr;
        else if (direction == 2) width = std::sqrt(dr * dr + dc * dc);
        double q = 0.0;
        if (r.ibound(at(g)) > 0) {
            double level = 0.0;
            const double hk = r.head(g);
            // The call also supplies level, the head the outflow is measured against, so it must
            // come before q is formed.
            const double K = OLF1_SBC_CONDUCTANCE(s, p, hk, slopes(at(b)), k, width, direction, types(at(b)), level);
            // A head above the level drains the node: K = 2, head 1.5 and level 1.2 give q = -0.6.
            q = -K * (hk - level);
        }
        if (entries && p.ICHCOL < 0)
            list_line(r,
                      "(1X,/1X,A16,' PERIOD',I10,' STEP',I10,' ZDGo  #',I10,' COLUMN ',I5,' ROW',I5,' RATE',G15.7,"
                      "' TOTIM',G15.7)",
                      SPECIAL_LABEL, s.KPER, s.KSTP, b, column, row, static_cast<float>(q), static_cast<float>(s.TOTIM));
        // Accumulated, because one node may carry several boundaries; flows keeps them apart by
        // boundary number.
        if (entries && save_mode != OLF_NO_RECORD) r.buff(at(k)) += static_cast<float>(q);
        if (entries) BUDGET_ADD_NODE_FLOW(s, g, q);
        if (flows.size() > 0) flows(at(b)) += static_cast<float>(q);
        sums.add(q);
    }
    // Like the point sources, saved as a full record in either save mode.
    if (entries && save_mode != OLF_NO_RECORD) save_record(r, SPECIAL_LABEL, OLF_FULL_RECORDS);
    if (entries) BUDGET_ADD_TERM(s, SPECIAL_LABEL, sums.in, sums.out);
}

}  // namespace

void OLF1_SPECIAL_BOUNDARY_BUDGET(SharedData& s, OverlandPackage& p, int save_mode) {
    special_boundary_budget(s, p, save_mode, true);
}

// Fills the flow arrays that transport reads for sources, special boundaries and recharge. Passing
// entries as false keeps these calls from booking the same node flows and terms a second time.
void OLF1_TRANSPORT_BOUNDARY_FLOWS(SharedData& s, OverlandPackage& p, RechargePackage& recharge) {
    const Grid r(s, p);
    source_budget(r, OLF_NO_RECORD, false);
    special_boundary_budget(s, p, OLF_NO_RECORD, false);
    if (s.iunit(slots::RCH) >= 1) recharge_budget(r, recharge, OLF_NO_RECORD, false);
}

void OLF1_BUDGET(SharedData& s, OverlandPackage& p, InfiltrationPackage& infiltration, RechargePackage& recharge) {
    // Taken once for all terms. The constant-head step receives it by reference and may raise it
    // while it works, but restores it before returning, so the later terms see the same mode.
    int mode = olf1_save_mode(s, p);
    const Grid r(s, p);
    /* 1 */ storage_budget(r, mode);
    /* 2 */ OLF1_CONSTANT_HEAD_BUDGET(s, p, infiltration, mode, 1);
    /* 3 */ OLF1_FLOW_BUDGET(s, p, infiltration, mode, 1);
    /* 4 */ source_budget(r, mode, true);
    /* 5 */ OLF1_SPECIAL_BOUNDARY_BUDGET(s, p, mode);
    /* 6 */ if (s.iunit(slots::RCH) >= 1) recharge_budget(r, recharge, mode, true);
    /* 7 */ if (p.IOLEVP != 0) evaporation_budget(r);
}

}  // namespace pelorin

#include "channel/chf1_formulate.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "aquifer/soil_functions.hpp"
#include "basic/slots.hpp"
#include "channel/chf1_conductance.hpp"
#include "channel/chf1_flow_laws.hpp"
#include "channel/chf1_geometry.hpp"
#include "channel/chf1_input.hpp"
#include "channel/chf1_matrix_pattern.hpp"
#include "newton/global_system.hpp"
#include "overland/olf1_face_factors.hpp"
#include "overland/olf1_formulate.hpp"
#include "overland/surface_depth_factors.hpp"
#include "utilities/helpers.hpp"
#include "utilities/stop.hpp"

namespace pelorin {

namespace {

constexpr double HOLD_DIAGONAL = 1.0e20;        // diagonal of a fixed or inactive row
constexpr double EMPTY_DIAGONAL = 1.0e-15;      // below it a row counts as empty
constexpr float INFILTRATION_BAND = 1.0e-4f;    // depth over which infiltration fades out
constexpr float SINK_BAND = 0.001f;             // depth over which a point sink fades out
constexpr double SINK_STEP = 1.0e-6;
constexpr double MIN_DEPTH = 1.0e-10;           // water depth of the density weights
constexpr double TOP_WIDTH_SLOPE_COUPLED = 0.001;

std::size_t at(int k) { return static_cast<std::size_t>(k); }

// The views one formulation works on.
struct Rows {
    SharedData& s;
    ChannelPackage& p;
    const int ng, off, n;
    const View<const std::int32_t> ia, ja;
    const View<double> A;
    const DoubleView rhs, h, hold;
    const View<std::int32_t> ibound, cells;
    const DoubleView segprop;
    const int ld;
    const ChannelTables tables;
    const double delta;   // the Newton perturbation
    const bool overland;

    Rows(SharedData& shared, ChannelPackage& package)
        : s(shared), p(package), ng(s.SUBSURFACE_NODE_COUNT), off(chf1::channel_offset(s)), n(s.MXCHN),
          ia(one_based(std::as_const(s.NR_IA))), ja(one_based(std::as_const(s.NR_JA))), A(one_based(s.NR_A)),
          rhs(s.NR_RHS()), h(s.HNEW()), hold(s.HOLD()), ibound(s.IBOUND()), cells(s.GW_CONNECT()),
          segprop(s.SEGPROP()), ld(static_cast<int>(s.chf_rows())), tables(s, p),
          delta(static_cast<double>(s.NR_PERTURBATION)), overland(s.OLF_NODE_COUNT > 0) {}

    ChannelRow row(int segment) const { return {segprop, ld, segment}; }
    double prop(int segment, int column) const { return row(segment)(column); }
    double datum(int segment) const { return prop(segment, CHF_SEG_BED) + prop(segment, CHF_SEG_RILL); }
    int node(int segment) const { return off + segment; }
    double head(int g) const { return h.get(at(g)); }
    int activity(int g) const { return ibound(at(g)); }
    double& diagonal(int g) const { return A(at(ia(g))); }
    // Position of entry (i, j). The pattern holds every pair the terms
    // use unless it was built for the active nodes alone: then 0 (left out).
    int entry(int i, int j) const {
        int q = 0;
        UTIL_NR_FIND_ENTRY(i, j, ja, ia, q);
        if (q == 0 && s.IBONO == 0) {
            const std::string text = " CHF1 -- INTERNAL ERROR: THE GLOBAL SYSTEM HAS NO ENTRY FOR ROW " +
                                     std::to_string(i) + ", COLUMN " + std::to_string(j);
            chf1::console_text(text.c_str());
            stop_run(EXIT_INPUT_ERROR, text);
        }
        return q;
    }
    void connect(int i, int j, double C) const {
        const int ij = entry(i, j), ji = entry(j, i);
        if (ij == 0 || ji == 0) return;
        A(at(ij)) += C;
        diagonal(i) -= C;
        A(at(ji)) += C;
        diagonal(j) -= C;
    }
    void transfer(int i, int j, double Q) const {
        rhs(at(i)) += Q;
        rhs(at(j)) -= Q;
    }
    // An outflow q0 with slope dq about the head of row g.
    void outflow(int g, double q0, double dq) const {
        diagonal(g) -= dq;
        rhs(at(g)) += q0 - dq * head(g);
    }
    // The overland node above cell c and its datum and bed.
    int overland_above(int c) const { return ng + chf1::overland_node_above(s, c); }
    double overland_bed(int o) const { return s.OLF_STATIC_PLANE(OLF_PLANE_BED).get(at(o - ng)); }
    double overland_datum(int o) const {
        return overland_bed(o) + s.OLF_STATIC_PLANE(OLF_PLANE_RILL).get(at(o - ng));
    }
    bool density() const { return s.NDENS > 0 && s.KEFFECT > 0; }
};

// The water column of cell c for the density weights: its thickness times
// its saturation.
double cell_water_column(SharedData& s, int c) {
    const double saturation = s.SATURATION().size() > 0 ? s.SATURATION().get(at(c)) : 1.0;
    return static_cast<double>(s.TRANSPORT_TOP()(at(c)) - s.TRANSPORT_BOTTOM()(at(c))) *
           std::max(static_cast<double>(1.0e-20f), saturation);
}
double cell_middle(SharedData& s, int c) {
    return 0.5 * static_cast<double>(s.TRANSPORT_TOP()(at(c)) + s.TRANSPORT_BOTTOM()(at(c)));
}

// 1. The channel rows, and every entry of another row that only channel
// terms fill (the loaders and the overland formulation leave them alone):
// the columns of the channel nodes in the rows of cells and other nodes,
// and the entries of links between two nodes that nothing else joins.
void clear_rows(const Rows& r) {
    for (int k = 1; k <= r.n; ++k) {
        const int g = r.node(k);
        for (int q = r.ia(g); q < r.ia(g + 1); ++q) {
            const int column = r.ja(at(q));
            if (column <= r.off) {
                int back = 0;
                UTIL_NR_FIND_ENTRY(column, g, r.ja, r.ia, back);
                if (back != 0) r.A(at(back)) = 0.0;
            }
            r.A(at(q)) = 0.0;
        }
        r.rhs(at(g)) = 0.0;
    }
    for (int l = 1; l <= r.s.NLINKS; ++l) {
        const int a = r.s.ilinks(l, 1), b = r.s.ilinks(l, 2);
        if (a > r.off || b > r.off || CHF1_NODES_LINKED(r.s, a, b, 1) == 0) continue;
        int ab = 0, ba = 0;
        UTIL_NR_FIND_ENTRY(a, b, r.ja, r.ia, ab);
        UTIL_NR_FIND_ENTRY(b, a, r.ja, r.ia, ba);
        if (ab != 0) r.A(at(ab)) = 0.0;
        if (ba != 0) r.A(at(ba)) = 0.0;
    }
}

// 2a. Analytic infiltration of segment k (entry e of the channel list).
void infiltration_terms(const Rows& r, InfiltrationPackage& ifl, int k, int e) {
    SharedData& s = r.s;
    const InfiltrationList& list = ifl.channel;
    const int g = r.node(k);
    const double h = r.head(g), z = r.prop(k, CHF_SEG_BED);
    std::int32_t& flag = list.PONDING_FLAG(s)(at(e));
    float& ponded_at = list.PONDING_TIME(s)(at(e));
    IFL1_PONDING_TIME(flag, ponded_at, s.DELT, std::max(0.0, h - z), s.TOTIM);
    const InfiltrationEntry entry = infiltration_entry(s, ifl, list, e);
    const float t = static_cast<float>(s.TOTIM - static_cast<double>(ponded_at));
    const float length = static_cast<float>(r.prop(k, CHF_SEG_LENGTH));
    const float width = static_cast<float>(r.prop(k, CHF_SEG_BOTTOM_WIDTH));
    auto rate = [&](double head) {
        const float r0 =
            IFL1_INFILTRATION_RATE(entry, t, flag, std::max(0.0, head - z), ifl.MITERP, ifl.IKOSTI, length, width, g,
                                   s.LIST_UNIT);
        double q = 0.0;
        UTIL_DEPTH_CONVEYANCE_FACTOR(static_cast<float>(z), head, q, INFILTRATION_BAND, r0);
        return q;
    };
    const double step = static_cast<double>(1000.0f * s.NR_PERTURBATION);
    const double q0 = rate(h), q1 = rate(h + step);
    r.outflow(g, q0, (q1 - q0) / step);
}

// The exchange of node g with cell c through the conductance C: the
// cell-row entry set (or added) as given.
void cell_exchange(const Rows& r, int g, int c, double C, bool set_cell_entry) {
    const int gc = r.entry(g, c), cg = r.entry(c, g);
    if (gc == 0 || cg == 0) return;
    r.A(at(gc)) += C;
    r.diagonal(g) -= C;
    if (set_cell_entry)
        r.A(at(cg)) = C;
    else
        r.A(at(cg)) += C;
    r.diagonal(c) -= C;
}

// 2b. Exchange of segment k with the cell beneath.
void exchange_terms(const Rows& r, int k, int c) {
    SharedData& s = r.s;
    const int g = r.node(k);
    const double h = r.head(g), hc = r.head(c), z = r.prop(k, CHF_SEG_BED);
    double C = chf1_exchange_conductance(s, r.row(k), r.tables, std::max(h, hc));
    if (r.p.ICHWADI != 0) C *= OLF1_WETTED_FRACTION(z, h, hc);
    const double w1 = std::max(MIN_DEPTH, h - z);
    const double w2 = s.NDENS > 0 ? cell_water_column(s, c) : 0.0;
    if (r.density()) OLF1_DENSITY_FACTOR(s, g, c, w1, w2, 1.0, 1.0, C);
    cell_exchange(r, g, c, C, true);
    if (s.NDENS > 0) r.transfer(g, c, olf1_buoyancy_transfer(s, g, c, w1, w2, C, z - cell_middle(s, c)));
}

// 2c. Bank weir of the row (segment k, or a side of a channel structure)
// at node g with the overland node o; density terms for segments only.
void weir_terms(const Rows& r, const ChannelRow& row, int g, int o, bool density_terms) {
    SharedData& s = r.s;
    double C = chf1_bank_weir_conductance(r.p, r.tables, row, r.head(g), r.head(o), r.overland_datum(o));
    const double w1 = std::max(MIN_DEPTH, r.head(g) - row(CHF_SEG_BED));
    const double w2 = std::max(MIN_DEPTH, r.head(o) - r.overland_bed(o));
    if (density_terms && r.density()) OLF1_DENSITY_FACTOR(s, g, o, w1, w2, 1.0, 1.0, C);
    r.connect(g, o, C);
    if (density_terms && s.NDENS > 0)
        r.transfer(g, o, olf1_buoyancy_transfer(s, g, o, w1, w2, C, row(CHF_SEG_BED) - r.overland_bed(o)));
}

void segment_terms(const Rows& r, InfiltrationPackage& ifl) {
    SharedData& s = r.s;
    const bool infiltration = s.iunit(slots::PRL) >= 1 && ifl.channel.map_size > 0;
    const View<std::int32_t> map = infiltration ? ifl.channel.MAP(s) : View<std::int32_t>();
    for (int k = 1; k <= r.n; ++k) {
        const int g = r.node(k), c = r.cells(at(k));
        if (infiltration && map(at(k)) != 0) {
            infiltration_terms(r, ifl, k, map(at(k)));
        } else if (s.ICHFCPL < 2 && c > 0 && r.activity(g) != 0 && r.activity(c) != 0) {
            exchange_terms(r, k, c);
        }
        if (r.overland && c > 0) {
            const int o = r.overland_above(c);
            if (r.activity(g) != 0 && r.activity(o) != 0) weir_terms(r, r.row(k), g, o, true);
        }
    }
}

// The flow limit and state of a structure under its rule: C scaled by the
// opening, limited, the state kept in column 2 of STRKR.
double apply_rule(const Rows& r, int structure, int kind, double C, double delta) {
    const StructureRule rule = chf1_structure_rule(r.s, r.p, structure);
    chf1_keep_rule_state(r.p, structure, rule);
    return chf1_apply_rule(rule, kind, C, delta);
}

// The density factor and buoyancy of a connection of two segments.
void segment_density(const Rows& r, int na, int nb, int s1, int s2, double& C, bool factor_only) {
    SharedData& s = r.s;
    const double w1 = std::max(MIN_DEPTH, r.head(na) - r.prop(s1, CHF_SEG_BED));
    const double w2 = std::max(MIN_DEPTH, r.head(nb) - r.prop(s2, CHF_SEG_BED));
    if (factor_only) {
        if (r.density()) OLF1_DENSITY_FACTOR(s, na, nb, w1, w2, 1.0, 1.0, C);
        return;
    }
    if (s.NDENS > 0)
        r.transfer(na, nb,
                   olf1_buoyancy_transfer(s, na, nb, w1, w2, C, r.prop(s1, CHF_SEG_BED) - r.prop(s2, CHF_SEG_BED)));
}

// The conductance of two neighbouring segments (no structure), with the
// derivative ratio of the smoothed heads in a Picard iteration.
double neighbour_conductance(const Rows& r, int na, int nb, float& friction) {
    SharedData& s = r.s;
    const int s1 = na - r.off, s2 = nb - r.off;
    double C = chf1_neighbour_conductance(s, r.p, r.tables, s1, s2, r.head(na), r.head(nb), friction, s.KITER < 2);
    if (s.NR_FLAG == 0 && s.ICHFCPL == 0)
        OLF1_DERIVATIVE_RATIO(r.head(na), r.head(nb), r.datum(s1), r.datum(s2), r.prop(s1, CHF_SEG_RILL),
                              r.prop(s2, CHF_SEG_RILL), C);
    return C;
}

// The flow or conductance of structure m between nodes na and nb with the
// given datums and clamped heads, under its rule; entered as a connection
// or a transfer. Between two segments s1, s2 of a reach (not 0) with the
// density terms.
void structure_terms(const Rows& r, int m, int kind, int index, int na, int nb, double d1, double d2, double h1,
                     double h2, int s1 = 0, int s2 = 0) {
    SharedData& s = r.s;
    double C = chf1_structure_value(s, r.p, r.tables, kind, index, r.head(na), r.head(nb), h1 - h2,
                                    chf1_upstream_weight(r.p, h1, h2), d1, d2);
    C = apply_rule(r, m, kind, C, h1 - h2);
    if (s1 > 0) segment_density(r, na, nb, s1, s2, C, true);
    if (chf1_is_conductance(kind))
        r.connect(na, nb, C);
    else
        r.transfer(na, nb, C);
    if (s1 > 0) segment_density(r, na, nb, s1, s2, C, false);
}

// 3. Reaches.
void reach_terms(const Rows& r) {
    SharedData& s = r.s;
    ChannelPackage& p = r.p;
    const View<std::int32_t> ends = s.REACH_ENDS();
    const View<float> friction = p.FRICTION_SEG(s);
    for (int reach = 1; reach <= s.NREACH; ++reach) {
        const int first = ends(at(2 * reach - 1)), last = ends(at(2 * reach));
        for (int na = first; na < last; ++na) {
            const int nb = na + 1, s1 = na - r.off, s2 = nb - r.off;
            if (r.activity(na) == 0 || r.activity(nb) == 0) continue;
            int m = 0, index = 0, kind = 0;
            if (p.ISTRUCTR == 1) m = p.ISTRUCTYP[at(s1 - 1)];
            if (m > 0 && m <= p.NSTRUCT) kind = p.structure_kind(m, index);
            if (kind == 0) {
                float f_dummy = 0.0f;
                float& f = friction.size() > 0 ? friction(at(s1)) : f_dummy;
                double C = neighbour_conductance(r, na, nb, f);
                segment_density(r, na, nb, s1, s2, C, true);
                r.connect(na, nb, C);
                segment_density(r, na, nb, s1, s2, C, false);
                continue;
            }
            double d1 = 0.0, d2 = 0.0;
            chf1_connection_datums(s, p, kind, index, na, nb, d1, d2);
            structure_terms(r, m, kind, index, na, nb, d1, d2, std::max(d1, r.head(na)), std::max(d2, r.head(nb)), s1,
                            s2);
        }
    }
}

// 4. Junctions: every pair of branches but two negative entries of
// consecutive segments (those belong to a reach).
void junction_terms(const Rows& r) {
    SharedData& s = r.s;
    ChannelPackage& p = r.p;
    const View<std::int32_t> list = s.JUNCTION_LIST();
    const View<float> friction = p.FRICTION_JUNC(s);
    const int stride = s.MXBRN + 1;
    for (int j = 1; j <= s.MXJUN; ++j) {
        const auto e = [&](int i) { return list(at((j - 1) * stride + i + 1)); };
        const int branches = e(0);
        if (branches < 2) continue;
        for (int i = 1; i <= branches; ++i)
            for (int k = i + 1; k <= branches; ++k) {
                const int ei = e(i), ek = e(k), na = std::abs(ei), nb = std::abs(ek);
                if (r.activity(na) == 0 || r.activity(nb) == 0) continue;
                if (ei < 0 && ek < 0 && std::abs(na - nb) == 1) continue;
                float f_dummy = 0.0f;
                const std::size_t fi = at(j) + at(s.MXJUN_DIM) * (at(i - 1) + at(s.MXBRN) * at(k - 1));
                float& f = friction.size() > 0 ? friction(fi) : f_dummy;
                const int s1 = na - r.off, s2 = nb - r.off;
                double C = neighbour_conductance(r, na, nb, f);
                segment_density(r, na, nb, s1, s2, C, true);
                r.connect(na, nb, C);
                segment_density(r, na, nb, s1, s2, C, false);
            }
    }
}

// Volume storage of a property row at node g between HOLD and HNEW.
void volume_storage(const Rows& r, const ChannelRow& row, int g, double band, double bed) {
    SharedData& s = r.s;
    const double h = r.head(g), step = 10.0 * r.delta;
    double area = 0.0;
    const double V_old = CHF1_SEGMENT_VOLUME(r.hold.get(at(g)), row, band, bed, r.tables, s.ICHFCPL, area);
    const double V = CHF1_SEGMENT_VOLUME(h, row, band, bed, r.tables, s.ICHFCPL, area);
    const double V_p = CHF1_SEGMENT_VOLUME(h + step, row, band, bed, r.tables, s.ICHFCPL, area);
    const double dq = (V_p - V) / step / s.DELT;
    r.diagonal(g) -= dq;
    r.rhs(at(g)) += (V - V_old) / s.DELT - dq * h;
}

double storage_band(const Rows& r, const ChannelRow& row) {
    return row(CHF_SEG_RILL) + (r.p.IOBKRCH != 2 ? row(CHF_SEG_OBSTRUCTION) : 0.0);
}

// 5. Direct links, with the side storage and side connections of
// channel-structure links.
void link_terms(const Rows& r) {
    SharedData& s = r.s;
    ChannelPackage& p = r.p;
    for (int l = 1; l <= s.NLINKS; ++l) {
        const int na = s.ilinks(l, 1), nb = s.ilinks(l, 2), m = s.ilinks(l, 3);
        if (r.activity(na) == 0 || r.activity(nb) == 0) continue;
        if (m < 1 || m > p.NSTRUCT) continue;
        int index = 0;
        const int kind = p.structure_kind(m, index);
        double d1 = 0.0, d2 = 0.0;
        chf1_connection_datums(s, p, kind, index, na, nb, d1, d2);
        if (kind != CHF_STRUCTURE_CHANNEL) {
            structure_terms(r, m, kind, index, na, nb, d1, d2, r.head(na), r.head(nb));
            continue;
        }
        const ChannelRow sides[2] = {structure_side_row(p, 2 * index - 1), structure_side_row(p, 2 * index)};
        structure_terms(r, m, kind, index, na, nb, d1, d2, std::max(d1, r.head(na)), std::max(d2, r.head(nb)));
        const int ends[2] = {na, nb};
        for (int e = 0; e < 2; ++e) {
            const int g = ends[e];
            const ChannelRow& side = sides[e];
            if (r.activity(g) == 0) continue;
            if (s.ISS == 0 && p.ICHLNKS != 0) volume_storage(r, side, g, storage_band(r, side), side(CHF_SEG_BED));
            if (p.ICHLNKS != 2 || g <= r.off || g > r.off + r.n) continue;
            const int c = r.cells(at(g - r.off));
            if (c <= 0) continue;
            if (s.ICHFCPL < 2 && r.activity(c) != 0)
                cell_exchange(r, g, c, chf1_exchange_conductance(s, side, r.tables, std::max(r.head(g), r.head(c))),
                              false);
            if (r.overland) {
                const int o = r.overland_above(c);
                if (r.activity(o) != 0) weir_terms(r, side, g, o, false);
            }
        }
    }
}

// 6. Storage of the active segments, transient periods only.
void storage_terms(const Rows& r) {
    SharedData& s = r.s;
    if (s.ISS != 0) return;
    const double step = 10.0 * r.delta;
    for (int k = 1; k <= r.n; ++k) {
        const int g = r.node(k);
        if (r.activity(g) <= 0) continue;
        const ChannelRow row = r.row(k);
        const double band = storage_band(r, row), bed = row(CHF_SEG_BED);
        if (r.p.ICHTOPW == 0) {
            volume_storage(r, row, g, band, bed);
            continue;
        }
        const double slope = s.ICHFCPL == 0 ? SMOOTHED_DEPTH_FLAT_SLOPE : TOP_WIDTH_SLOPE_COUPLED;
        const double base = bed + band;
        auto stage = [&](double x) {
            double d = 0.0;
            UTIL_SMOOTHED_DEPTH(x, base, slope, d, band);
            return base + d;
        };
        // Surface area at the smoothed stage, up to the bank.
        auto surface = [&](double S) {
            if (row.section_type() == CHF_SECTION_WATER_BODY) {
                const int w = row.table_number();
                const double depth = std::min(row(CHF_SEG_BANK) - bed, std::max(band, S - base));
                double a = 0.0;
                const int n = r.tables.body_points(w);
                if (n > 0)
                    UTIL_TABLE_INTERPOLATE(depth, a, r.tables.body(r.tables.WBODY_DEPTH, w),
                                           r.tables.body(r.tables.WBODY_AREA, w), n);
                return a;
            }
            const float T = static_cast<float>(CHF1_TOP_WIDTH(std::min(row(CHF_SEG_BANK), S), row, r.tables));
            return static_cast<double>(T) * row(CHF_SEG_LENGTH);
        };
        const double h = r.head(g);
        const double S_old = stage(r.hold.get(at(g))), S_new = stage(h), S_p = stage(h + step);
        const double a = surface(S_new), a_p = surface(S_p);
        const double dq = ((S_p - S_new) / step * a + (a_p - a) / step * (S_new - S_old)) / s.DELT;
        r.diagonal(g) -= dq;
        r.rhs(at(g)) += a * (S_new - S_old) / s.DELT - dq * h;
    }
}

// 7. Point sources in full; sinks fade out over the last 0.001 above the bed.
void point_sources(const Rows& r) {
    SharedData& s = r.s;
    const View<std::int32_t> segments = r.p.IPNT_SEG(s);
    const View<float> values = r.p.PNT_VALUES(s);
    for (int i = 1; i <= r.p.NPNTLD; ++i) {
        const int k = segments(at(i)), g = r.node(k);
        const float Q = values(at(i));
        if (Q >= 0.0f) {
            r.rhs(at(g)) -= static_cast<double>(Q);
            continue;
        }
        const float z = static_cast<float>(r.prop(k, CHF_SEG_BED));
        double q0 = 0.0, q1 = 0.0;
        UTIL_DEPTH_CONVEYANCE_FACTOR(z, r.head(g), q0, SINK_BAND, Q);
        UTIL_DEPTH_CONVEYANCE_FACTOR(z, r.head(g) + SINK_STEP, q1, SINK_BAND, Q);
        const double dq = (q1 - q0) / SINK_STEP;
        r.diagonal(g) += dq;
        r.rhs(at(g)) += dq * r.head(g) - q0;
    }
}

// 8. Special boundaries of the active segments; a tabulated one reads the
// table the period input gave it.
void special_boundaries(const Rows& r) {
    SharedData& s = r.s;
    ChannelPackage& p = r.p;
    if (s.MXZDGC <= 0) return;
    const View<std::int32_t> segments = p.BC_SEG(s), types = p.BC_TYPE(s);
    const View<float> slopes = p.BC_SLOPE(s);
    for (int i = 1; i <= p.NZDGC; ++i) {
        const int k = segments(at(i)), g = r.node(k);
        if (r.activity(g) <= 0) continue;
        const int table = at(i) <= p.BC_QH_TABLE.size() ? p.BC_QH_TABLE[at(i - 1)] : 0;
        const ChannelRow row = r.row(k);
        const double h = r.head(g), slope = static_cast<double>(slopes(at(i)));
        double zd = 0.0;
        const double K0 = CHF1_BOUNDARY_CONDUCTANCE(h, slope, row, p.GRAVCH, types(at(i)), p.IRFTYPC, r.tables, table, zd);
        const double K1 =
            CHF1_BOUNDARY_CONDUCTANCE(h + r.delta, slope, row, p.GRAVCH, types(at(i)), p.IRFTYPC, r.tables, table, zd);
        const double Q0 = -K0 * (h - zd), Q1 = -K1 * (h + r.delta - zd);
        const double dq = (Q1 - Q0) / r.delta;
        r.diagonal(g) += dq;
        r.rhs(at(g)) += dq * h - Q0;
    }
}

// 9. Fixed segments held at HNEW, inactive ones at the no-flow head, an
// empty row at its head; the off-diagonal entries stay as assembled.
void boundary_rows(const Rows& r) {
    for (int k = 1; k <= r.n; ++k) {
        const int g = r.node(k);
        const int activity = r.activity(g);
        if (activity < 0) {
            r.rhs(at(g)) = r.head(g) * HOLD_DIAGONAL;
            r.diagonal(g) = HOLD_DIAGONAL;
        } else if (activity == 0) {
            r.rhs(at(g)) = static_cast<double>(r.s.NO_FLOW_HEAD) * HOLD_DIAGONAL;
            r.diagonal(g) = HOLD_DIAGONAL;
        } else if (std::fabs(r.diagonal(g)) < EMPTY_DIAGONAL) {
            r.diagonal(g) = HOLD_DIAGONAL;
            r.rhs(at(g)) += r.head(g) * HOLD_DIAGONAL;
        }
    }
}

// 11. Recharge onto the channels: the fraction of each cell that its
// segment covers at bank-full stage (from the first iteration of each
// stress period) takes that share of the recharge; with ICHRCH 2 an active
// segment's share is taken back from where the recharge was put (a fixed or
// inactive segment's row is held, so its share stays where it fell).
void recharge_terms(const Rows& r, RechargePackage& rsf4) {
    SharedData& s = r.s;
    ChannelPackage& p = r.p;
    const View<float> share = p.CHF_RECHARGE(s), rech = rsf4.RECH(s);
    const int nrc = s.NCOL * s.NROW;
    if (s.KITER == 1 && s.KSTP == 1) {
        const View<float> buff = s.BUFF(), delr = s.DELR(), delc = s.DELC();
        for (int c = 1; c <= nrc; ++c) {
            const float inverse = 1.0f / (delr(at(c)) * delc(at(c)));
            for (int layer = 1; layer <= s.NLAY; ++layer) buff(at((layer - 1) * nrc + c)) = inverse;
        }
        for (int k = 1; k <= r.n; ++k) {
            const int c = r.cells(at(k));
            if (c <= 0) continue;
            const ChannelRow row = r.row(k);
            double area = 0.0;
            switch (row.section_type()) {
            case CHF_SECTION_WATER_BODY: {
                const int w = row.table_number(), n = r.tables.body_points(w);
                if (n > 0)
                    UTIL_TABLE_INTERPOLATE(row(CHF_SEG_BANK) - row(CHF_SEG_BED), area,
                                           r.tables.body(r.tables.WBODY_DEPTH, w), r.tables.body(r.tables.WBODY_AREA, w),
                                           n);
                break;
            }
            case CHF_SECTION_PIPE: break;
            default:
                area = static_cast<double>(static_cast<float>(CHF1_TOP_WIDTH(row(CHF_SEG_BANK), row, r.tables))) *
                       row(CHF_SEG_LENGTH);
            }
            share(at(k)) = static_cast<float>(std::min(1.0, static_cast<double>(buff(at(c))) * area));
        }
    }
    for (int k = 1; k <= r.n; ++k) {
        const int c = r.cells(at(k));
        if (c <= 0) continue;
        const int position = (c - 1) % nrc + 1;
        const double q = static_cast<double>(share(at(k)) * rech(at(position)));
        r.rhs(at(r.node(k))) -= q;
        if (s.ICHRCH != 2 || r.activity(r.node(k)) <= 0) continue;
        const int source = chf1_recharge_source(s, rsf4, position);
        if (source > 0) r.rhs(at(source)) += q;
    }
}

}  // namespace

int chf1_recharge_source(SharedData& s, const RechargePackage& rsf4, int position) {
    const View<std::int32_t> ibound = s.IBOUND();
    const int nrc = s.NCOL * s.NROW;
    auto active = [&](int g) { return g > 0 && ibound(at(g)) > 0 ? g : 0; };
    if (s.OLF_NODE_COUNT > 0) {
        const int o = s.SUBSURFACE_NODE_COUNT + position;
        if (ibound(at(o)) != 0) return active(o);
    }
    switch (rsf4.RECHARGE_OPTION) {
        case 1: return active(position);
        case 2: {
            const int layer = rsf4.IRCH(s)(at(position));
            return layer >= 1 && layer <= s.NLAY ? active((layer - 1) * nrc + position) : 0;
        }
        case 3:
            for (int layer = 1; layer <= s.NLAY; ++layer) {
                const int cell = (layer - 1) * nrc + position;
                if (ibound(at(cell)) != 0) return active(cell);
            }
            return 0;
        default: return 0;
    }
}

void CHF1_BUILD_TERMS(SharedData& s, ChannelPackage& p, InfiltrationPackage& ifl) {
    const Rows r(s, p);
    segment_terms(r, ifl);
    reach_terms(r);
    junction_terms(r);
    link_terms(r);
    storage_terms(r);
    point_sources(r);
    special_boundaries(r);
    boundary_rows(r);
}

void CHF1_FORMULATE(SharedData& s, ChannelPackage& p, InfiltrationPackage& ifl, RechargePackage& rsf4) {
    {
        const Rows r(s, p);
        clear_rows(r);
    }
    CHF1_BUILD_TERMS(s, p, ifl);
    if (s.iunit(slots::RCH) >= 1 && s.ICHRCH != 0) {
        const Rows r(s, p);
        recharge_terms(r, rsf4);
    }
    // The overland rows are complete with the bank weirs: those still empty
    // are tied now (the overland formulation leaves them to this point).
    if (s.OLF_NODE_COUNT > 0) OLF1_TIE_EMPTY_ROWS(s);
}

}  // namespace pelorin

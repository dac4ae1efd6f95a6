/*
 * Adds derivative terms to the matrix rows and right-hand side for the channel nodes, using one
 * read-only bundle of views that is built once and passed to each stage. The per-node stages work
 * out their own cell and overland partners, while the reach, junction and link stages fill a
 * Connection and leave the arithmetic to connection_terms. Terms are added on top of what the rows
 * already hold, so the stages share state only through the matrix and right-hand side. The tie of
 * empty rows has to come last, because it judges a row by the diagonal the other stages have left.
 */
#include "newton/nr_chf_derivatives.hpp"

#include <algorithm>
#include <cmath>

#include "basic/slots.hpp"
#include "channel/chf1_flow_laws.hpp"
#include "channel/chf1_input.hpp"
#include "channel/chf1_segment_columns.hpp"
#include "newton/global_system.hpp"
#include "newton/nr_pair_terms.hpp"
#include "overland/olf1_depth_functions.hpp"
#include "overland/olf1_face_factors.hpp"

namespace pelorin {

namespace nr_chf_derivatives {

constexpr double EFFECTIVE_HEAD_SLOPE = 1.0e-11;                           // below the smoothing band
constexpr double EXCHANGE_FLOOR = static_cast<double>(0.01f);              // 0.009999999776482582 below the bed
constexpr double STEP_REDUCTION = static_cast<double>(0.01f);              // of the step at close heads
constexpr double CLOSE_HEADS = static_cast<double>(0.002f);                // 0.0020000000949949026
constexpr double EMPTY_DIAGONAL = static_cast<double>(1.0e-15f);           // 1.0000000036274937e-15
constexpr double TIE_COUPLED = static_cast<double>(1.0e20f);               // tie of an empty row, ISCHEMEC 0
constexpr double TIE_OTHER = 1.0;

inline std::size_t at(int k) { return static_cast<std::size_t>(k); }

// The views all stages work on.
struct Terms : GlobalRows {
    // Members are initialised in declaration order, and off, the views and the tables are built
    // from s and p, so those two references must stay declared ahead of them.
    SharedData& s;
    ChannelPackage& p;
    const int ng, off, n;
    const DoubleView rhs, h;
    const View<std::int32_t> ibound, cells, listed;
    const ChannelTables tables;
    const double delta;   // NR_PERTURBATION widened
    const bool overland;

    Terms(SharedData& shared, ChannelPackage& package, const InfiltrationPackage& infiltration)
        : GlobalRows(shared), s(shared), p(package), ng(s.SUBSURFACE_NODE_COUNT), off(chf1::channel_offset(s)),
          n(s.MXCHN), rhs(s.NR_RHS()), h(s.HNEW()), ibound(s.IBOUND()), cells(s.GW_CONNECT()),
          listed(s.iunit(slots::PRL) >= 1 && infiltration.channel.map_size > 0 ? infiltration.channel.MAP(s)
                                                                                     : View<std::int32_t>()),
          tables(s, p), delta(static_cast<double>(s.NR_PERTURBATION)), overland(s.OLF_NODE_COUNT > 0) {}

    ChannelRow row(int k) const { return segment_row(s, k); }
    double head(int g) const { return h.get(at(g)); }
    int activity(int g) const { return ibound(at(g)); }
    // The view stays empty while the infiltration package is off or has no channel map, and the
    // size test then answers false without reading an element.
    bool infiltration_node(int k) const { return listed.size() > 0 && listed(at(k)) != 0; }
    // The lookup result is numbered within the overland domain; adding ng turns it into a global
    // node number, which weir_terms undoes when it reads the overland table.
    int overland_above(int c) const { return ng + chf1::overland_node_above(s, c); }
};

// The effective head L + d(h - L) of the smoothing height c and its slope.
void effective_head(double h, double L, double c, double& H, double& slope) {
    // Depth and slope are taken with the same band constant and smoothing height, so the slope
    // belongs to the very curve that gives H.
    double d = 0.0;
    UTIL_SMOOTHED_DEPTH(h, L, EFFECTIVE_HEAD_SLOPE, d, c);
    UTIL_SMOOTHED_DEPTH_DERIVATIVE(h, L, EFFECTIVE_HEAD_SLOPE, slope, c);
    H = L + d;
}

// The exchange of channel node k (section on `row`) with its cell: only
// the derivative of the exchange conductance E by the higher head enters,
// the lagged E stays. A link end has no wetted fraction and no
// infiltration test.
void exchange_terms(const Terms& t, const ChannelRow& row, int k, bool link_end) {
    SharedData& s = t.s;
    if (s.ICHFCPL >= 2) return;
    const int g = t.off + k, c = t.cells(at(k));
    if (c <= 0) return;
    if (!link_end && t.infiltration_node(k)) return;
    // With the scheme at 0 a rectangular section gets no derivative here; with 1 it does.
    if (s.ICHFCPL != 1 && row.section_type() == CHF_SECTION_RECTANGLE) return;
    if (t.activity(g) == 0 || t.activity(c) == 0) return;
    const double hg = t.head(c), hs = t.head(g), z = row(CHF_SEG_BED);
    // Equal heads count as channel higher, so the derivative then goes to the channel head's
    // column.
    const bool channel_higher = hs >= hg;
    const double H = channel_higher ? hs : hg;
    // With the bed at 10.0 the higher head must exceed about 9.99. The negated comparison also
    // returns when a head is not a number.
    if (!(H > z - EXCHANGE_FLOOR)) return;
    // Both positions are looked up before anything is written, so a pair with one entry absent
    // leaves both rows untouched.
    const int gc = t.entry(g, c), cg = t.entry(c, g);
    if (gc == 0 || cg == 0) return;
    const double w = !link_end && t.p.ICHWADI != 0 ? OLF1_WETTED_FRACTION(z, hs, hg) : 1.0;
    // D is positive when the cell stands higher than the channel, and is scaled by the wetted
    // fraction only for ordinary nodes with ICHWADI on.
    const double D = (hg - hs) * w;
    const double E0 = chf1_exchange_conductance(s, row, t.tables, H);
    const double slope = (chf1_exchange_conductance(s, row, t.tables, H + t.delta) - E0) / t.delta;
    // One of the two is 0 in each case, so a single set of formulas below serves both directions.
    const double Es = channel_higher ? slope : 0.0, Eg = channel_higher ? 0.0 : slope;
    // Example: hs 5, hg 3, w 1 and slope 0.1 give D -2 and Es 0.1. The channel diagonal changes by
    // -0.2 and its right side by -1.0; the cell row gets +0.2 and +1.0, so what one row gains the
    // other loses. A node with negative activity takes part in the exchange, but its own row is
    // left alone.
    if (t.activity(g) > 0) {
        t.A(at(gc)) += Eg * D;
        t.diagonal(g) += Es * D;
        t.rhs(at(g)) += Eg * D * hg + Es * D * hs;
    }
    if (t.activity(c) > 0) {
        t.A(at(cg)) -= Es * D;
        t.diagonal(c) -= Eg * D;
        t.rhs(at(c)) -= Es * D * hs + Eg * D * hg;
    }
}

// The bank weir of channel node k (section on `row`) to the overland node
// above its cell: one-sided derivatives of the weir conductance by each
// floored head, at the difference of the unperturbed levels.
void weir_terms(const Terms& t, const ChannelRow& row, int k) {
    SharedData& s = t.s;
    if (!t.overland) return;
    const int g = t.off + k, c = t.cells(at(k));
    if (c <= 0) return;
    const int o = t.overland_above(c);
    if (t.activity(g) == 0 || t.activity(o) == 0) return;
    const int go = t.entry(g, o), og = t.entry(o, g);
    if (go == 0 || og == 0) return;
    const double hs = t.head(g), ho = t.head(o);
    const double rc = row(CHF_SEG_RILL), Lc = row(CHF_SEG_BED) + rc;
    const std::size_t on = at(o - t.ng);
    const double ro = s.OLF_STATIC_PLANE(OLF_PLANE_RILL).get(on), Lo = s.OLF_STATIC_PLANE(OLF_PLANE_BED).get(on) + ro;
    double Hc = 0.0, Ho = 0.0, sc = 0.0, so = 0.0;
    effective_head(hs, Lc, rc, Hc, sc);
    effective_head(ho, Lo, ro, Ho, so);
    const double D = Ho - Hc;
    // The heads are floored at bed plus rill height. With hs 5, Lc 4, ho 3 and Lo 3.5 the levels
    // are 5 and 3.5, the channel is upstream and the gap is 1.5.
    const double Fc = std::max(Lc, hs), Fo = std::max(Lo, ho);
    const bool channel_up = Fo <= Fc;
    const double u = channel_up ? Fc : Fo, v = channel_up ? Fo : Fc, gap = u - v;
    // The gap is captured at its unperturbed value, so a perturbed call shows only how the
    // conductance answers to the two levels.
    auto K = [&](double hu, double hd) {
        return CHF1_WEIR_CONDUCTANCE(hu, hd, row, t.p.GRAVCH, gap, t.p.CWEIRCH, t.tables);
    };
    const double K0 = K(u, v);
    const double d = t.delta;
    // The upstream head is raised and the downstream head lowered, so a perturbation cannot swap
    // the two sides; the minus sign belongs to the downward step. In the example above, lowering
    // ho from 3 leaves its level at 3.5, so Ko is 0.
    const double Kc = channel_up ? (K(std::max(Lc, hs + d), v) - K0) / d : -(K(u, std::max(Lc, hs - d)) - K0) / d;
    const double Ko = channel_up ? -(K(u, std::max(Lo, ho - d)) - K0) / d : (K(std::max(Lo, ho + d), v) - K0) / d;
    PairTerms pt;
    pt.V = K0;
    // Product rule on K times (Ho - Hc): U is the derivative by the overland head and S by the
    // channel head. R takes both at the present heads and subtracts the flow, formed with the
    // floored levels rather than the smoothed ones.
    pt.U = so * K0 + Ko * D;
    pt.S = Kc * D - sc * K0;
    pt.R = pt.S * hs + pt.U * ho - (Fo - Fc) * K0;
    NR_ADD_PAIR_TERMS(t, t.rhs, g, o, go, og, t.activity(g) > 0, t.activity(o) > 0, pt);
}

// One connection between global nodes g1 and g2: its kind (0 plain channel
// flow), structure, reference elevations, the rows its smoothing heights
// and pipe tests read (none for the other ends), whether its direction
// heads are floored at the references, and the friction factor of a plain
// connection.
struct Connection {
    // A kind of 0 is the default, so a caller that sets no structure gets plain channel flow. The
    // section rows need filling only when smooth or pipe_test is set, since connection_terms reads
    // them under no other condition.
    int g1 = 0, g2 = 0, kind = 0, index = 0, structure = 0;
    double L1 = 0.0, L2 = 0.0;
    bool smooth = false, floored = false, pipe_test = false;
    ChannelRow row1, row2;
    float friction = 0.0f;
};

// A full circular pipe: depth above the reference beyond twice the radius
// (the radius and its double in 4 bytes).
bool full_pipe(const ChannelRow& row, double h, double L) {
    // For a pipe the bottom-width column holds the radius: 0.5 gives a diameter of 1.0, so a depth
    // of 1.2 counts as full and exactly 1.0 does not.
    if (row.section_type() != CHF_SECTION_PIPE) return false;
    const float diameter = 2.0f * static_cast<float>(row(CHF_SEG_BOTTOM_WIDTH));
    return h - L > static_cast<double>(diameter);
}

// Evaluates the connection three times, at the present heads and with each head raised in turn,
// and turns the two difference quotients into pair coefficients. Callers have already dropped
// pairs with an inactive end.
void connection_terms(const Terms& t, Connection c) {
    SharedData& s = t.s;
    ChannelPackage& p = t.p;
    const int p12 = t.entry(c.g1, c.g2), p21 = t.entry(c.g2, c.g1);
    if (p12 == 0 || p21 == 0) return;
    const double h1 = t.head(c.g1), h2 = t.head(c.g2);
    // 1. Effective difference.
    double H1 = h1, H2 = h2, s1 = 1.0, s2 = 1.0;
    // Without smoothing the effective heads are the heads themselves and both slopes are 1, so dH
    // is simply h2 - h1.
    if (c.smooth) {
        effective_head(h1, c.L1, c.row1(CHF_SEG_RILL), H1, s1);
        effective_head(h2, c.L2, c.row2(CHF_SEG_RILL), H2, s2);
    }
    const double dH = H2 - H1;
    // 2. Direction heads, weight, difference.
    auto direction = [&](double L, double x) { return c.floored ? std::max(L, x) : x; };
    const double F1 = direction(c.L1, h1), F2 = direction(c.L2, h2);
    // The upstream weight is fixed at the unperturbed heads and reused in the raised evaluations,
    // so a small step cannot switch the upstream side and put a jump into the derivative.
    const double w = chf1_upstream_weight(p, F1, F2);
    const double delta = F1 - F2;
    // 3. The value, under the rule evaluated once.
    const StructureRule rule = c.kind != 0 ? chf1_structure_rule(s, p, c.structure) : StructureRule{};
    const int s_1 = c.g1 - t.off, s_2 = c.g2 - t.off;
    auto value = [&](double x1, double x2, double difference) {
        if (c.kind == 0) {
            // Each evaluation starts from its own copy of the friction factor, so nothing written
            // to the argument can reach the next one.
            float f = c.friction;
            ConductanceParts parts;
            return CHF1_SEGMENT_CONDUCTANCE(p, t.tables, s.SEGPROP(), static_cast<int>(s.chf_rows()), s_1, s_2, w,
                                            difference, x1, x2, f, false, parts);
        }
        const double v = chf1_structure_value(s, p, t.tables, c.kind, c.index, x1, x2, difference, w, c.L1, c.L2);
        return chf1_apply_rule(rule, c.kind, v, difference);
    };
    const double V = value(h1, h2, delta);
    // 4. Step.
    double eps = t.delta;
    // When the gradient is implicit, a step that is not small beside the head difference would
    // distort the quotient. With a step of 1e-4 and a difference of 0.001 the raised head shifts
    // the difference by 10 percent; the reduced step shifts it by 0.1 percent.
    if (p.IMPGCH == 1 && std::fabs(delta) < CLOSE_HEADS) eps = t.delta * STEP_REDUCTION;
    // 5., 6. One-sided derivatives by each head; the perturbed direction
    // head floored for plain flow and channel structures only.
    const bool floor_raised = c.kind == 0 || c.kind == CHF_STRUCTURE_CHANNEL;
    auto raised_direction = [&](double L, double x) { return floor_raised ? std::max(L, x) : x; };
    double d1 = 0.0, d2 = 0.0;
    // At a full pipe end the derivative stays 0. The ends are tested separately, so the other one
    // can still contribute.
    if (!(c.pipe_test && full_pipe(c.row1, h1, c.L1))) {
        const double x = h1 + eps;
        // Only with IMPGCH 1 does the difference follow the raised head; otherwise it is held at
        // delta and the derivative covers the conductance part alone.
        const double difference = p.IMPGCH == 1 ? raised_direction(c.L1, x) - F2 : delta;
        d1 = (value(x, h2, difference) - V) / eps;
    }
    if (!(c.pipe_test && full_pipe(c.row2, h2, c.L2))) {
        const double x = h2 + eps;
        // Raising head 2 lowers the difference, because it is measured from node 1 to node 2.
        const double difference = p.IMPGCH == 1 ? F1 - raised_direction(c.L2, x) : delta;
        d2 = (value(h1, x, difference) - V) / eps;
    }
    PairTerms pt;
    pt.V = V;
    if (chf1_is_conductance(c.kind)) {
        // 7. Conductance form: a conductance that falls as a head rises
        // enters with no derivative.
        pt.U = std::max(0.0, d2) * dH + s2 * V;
        pt.S = std::max(0.0, d1) * dH - s1 * V;
        pt.R = pt.S * h1 + pt.U * h2 - (F2 - F1) * V;
    } else {
        // 8. Explicit flow from node 1 to node 2.
        pt.U = V - d2;
        pt.S = -(V + d1);
        pt.R = -(d1 * h1 + d2 * h2);
    }
    NR_ADD_PAIR_TERMS(t, t.rhs, c.g1, c.g2, p12, p21, t.activity(c.g1) > 0, t.activity(c.g2) > 0, pt);
}

void reach_terms(const Terms& t) {
    SharedData& s = t.s;
    ChannelPackage& p = t.p;
    const View<std::int32_t> ends = s.REACH_ENDS();
    const View<float> friction = p.FRICTION_SEG(s);
    for (int reach = 1; reach <= s.NREACH; ++reach)
        for (int g1 = ends(at(2 * reach - 1)); g1 < ends(at(2 * reach)); ++g1) {
            const int g2 = g1 + 1, k1 = g1 - t.off, k2 = g2 - t.off;
            if (t.activity(g1) == 0 || t.activity(g2) == 0) continue;
            Connection c;
            c.g1 = g1;
            c.g2 = g2;
            if (p.ISTRUCTR == 1) c.structure = p.ISTRUCTYP[at(k1 - 1)];
            // A structure number outside 1 to NSTRUCT leaves the kind at 0, so the pair is treated
            // as plain flow; link_terms skips such a connection instead.
            if (c.structure > 0 && c.structure <= p.NSTRUCT) c.kind = p.structure_kind(c.structure, c.index);
            chf1_connection_datums(s, p, c.kind, c.index, g1, g2, c.L1, c.L2);
            const bool channel = c.kind == CHF_STRUCTURE_CHANNEL;
            // A channel structure brings its own section for each side: structure index 3 uses
            // side rows 5 and 6.
            c.row1 = channel ? structure_side_row(p, 2 * c.index - 1) : t.row(k1);
            c.row2 = channel ? structure_side_row(p, 2 * c.index) : t.row(k2);
            c.smooth = s.ICHFCPL == 0 && (c.kind == 0 || channel);
            c.pipe_test = c.kind == 0 || channel;
            c.floored = true;
            if (c.kind == 0 && friction.size() > 0) c.friction = friction(at(k1));
            connection_terms(t, c);
        }
}

void junction_terms(const Terms& t) {
    SharedData& s = t.s;
    const View<std::int32_t> list = s.JUNCTION_LIST();
    const View<float> friction = t.p.FRICTION_JUNC(s);
    const int stride = s.MXBRN + 1;
    for (int j = 1; j <= s.MXJUN; ++j) {
        // Each junction occupies MXBRN + 1 entries, the branch count first. With MXBRN 4, junction
        // 2 has its count at entry 6 and its nodes from entry 7.
        const auto e = [&](int i) { return list(at((j - 1) * stride + i + 1)); };
        const int branches = e(0);
        // Starting b after a visits each pair once: three branches give 1-2, 1-3 and 2-3.
        for (int a = 1; a <= branches; ++a)
            for (int b = a + 1; b <= branches; ++b) {
                const int ea = e(a), eb = e(b), g1 = std::abs(ea), g2 = std::abs(eb);
                if (t.activity(g1) == 0 || t.activity(g2) == 0) continue;
                // The sign of an entry matters only here: -12 with -13 is passed over, while -12
                // with 13 is kept.
                if (ea < 0 && eb < 0 && std::abs(g1 - g2) == 1) continue;
                Connection c;
                c.g1 = g1;
                c.g2 = g2;
                c.L1 = chf1_end_datum(s, g1);
                c.L2 = chf1_end_datum(s, g2);
                c.row1 = t.row(g1 - t.off);
                c.row2 = t.row(g2 - t.off);
                c.smooth = s.ICHFCPL == 0;
                c.pipe_test = c.floored = true;
                // The friction table runs by junction, then a, then b. With MXJUN_DIM 10 and MXBRN
                // 4, junction 2 with a 1 and b 3 reads element 2 + 10 (0 + 4 * 2) = 82.
                if (friction.size() > 0)
                    c.friction = friction(at(j) + at(s.MXJUN_DIM) * (at(a - 1) + at(s.MXBRN) * at(b - 1)));
                connection_terms(t, c);
            }
    }
}

void link_terms(const Terms& t) {
    SharedData& s = t.s;
    ChannelPackage& p = t.p;
    for (int l = 1; l <= s.NLINKS; ++l) {
        Connection c;
        c.g1 = s.ilinks(l, 1);
        c.g2 = s.ilinks(l, 2);
        c.structure = s.ilinks(l, 3);
        if (t.activity(c.g1) == 0 || t.activity(c.g2) == 0) continue;
        if (c.structure < 1 || c.structure > p.NSTRUCT) continue;
        c.kind = p.structure_kind(c.structure, c.index);
        chf1_connection_datums(s, p, c.kind, c.index, c.g1, c.g2, c.L1, c.L2);
        const bool channel = c.kind == CHF_STRUCTURE_CHANNEL;
        if (channel) {
            c.row1 = structure_side_row(p, 2 * c.index - 1);
            c.row2 = structure_side_row(p, 2 * c.index);
        }
        // Other structure kinds use neither smoothing nor the pipe test, so their section rows may
        // stay unset.
        c.smooth = s.ICHFCPL == 0 && channel;
        c.pipe_test = c.floored = channel;
        connection_terms(t, c);
        if (!channel || p.ICHLNKS != 2) continue;
        // The exchanges of the link's channel ends on their side sections.
        const int ends[2] = {c.g1, c.g2};
        const ChannelRow sides[2] = {c.row1, c.row2};
        for (int e = 0; e < 2; ++e) {
            // A link may end outside the channel domain; only ends numbered off + 1 to off + n
            // have the cell and overland partners used below.
            if (ends[e] <= t.off || ends[e] > t.off + t.n) continue;
            exchange_terms(t, sides[e], ends[e] - t.off, true);
            weir_terms(t, sides[e], ends[e] - t.off);
        }
    }
}

// A channel row still without a diagonal is tied at its head, whatever
// the node's activity.
void empty_rows(const Terms& t) {
    const double tie = t.s.ICHFCPL == 0 ? TIE_COUPLED : TIE_OTHER;
    for (int k = 1; k <= t.n; ++k) {
        const int g = t.off + k;
        // The row test comes first, so the diagonal is read only for rows that exist here.
        if (!t.has_row(g) || std::fabs(t.diagonal(g)) >= EMPTY_DIAGONAL) continue;
        // The diagonal is overwritten, not added to. With tie 1 and head 3 an otherwise empty row
        // reads -1 h = -3, which returns the present head.
        t.diagonal(g) = -tie;
        t.rhs(at(g)) -= tie * t.head(g);
    }
}

}  // namespace nr_chf_derivatives

void NR_CHF_DERIVATIVES(SharedData& s, ChannelPackage& p, const InfiltrationPackage& infiltration) {
    NR_CHF_CONNECTION_TERMS(s, p, infiltration);
}

void NR_CHF_CONNECTION_TERMS(SharedData& s, ChannelPackage& p, const InfiltrationPackage& infiltration) {
    using namespace nr_chf_derivatives;
    const Terms t(s, p, infiltration);
    for (int k = 1; k <= t.n; ++k) {
        exchange_terms(t, t.row(k), k, false);
        weir_terms(t, t.row(k), k);
    }
    reach_terms(t);
    junction_terms(t);
    link_terms(t);
    empty_rows(t);
}

}  // namespace pelorin

/*
 * Turns the solved heads into channel flows and books them into the node, zone and term budgets,
 * the output records, the observation values and the arrays a transport run reads. A Net bundles
 * the views and settings, the flow laws return one signed flow per connection, and the budget
 * routines loop over connections and sum inflow and outflow apart. The terms share one output
 * buffer: a term clears it, fills it by segment and must save or copy it before the next term
 * clears it. CHF1_BUDGET sets the order, from storage through fixed heads, connections, sources
 * and boundaries to recharge. The fixed-head and connection routines still book node flows when
 * called for another pass, but then write no records, observations or term totals.
 */
#include "channel/chf1_budget.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "aquifer/soil_functions.hpp"
#include "basic/budget.hpp"
#include "basic/slots.hpp"
#include "channel/chf1_conductance.hpp"
#include "channel/chf1_flow_laws.hpp"
#include "channel/chf1_formulate.hpp"
#include "channel/chf1_geometry.hpp"
#include "channel/chf1_input.hpp"
#include "overland/olf1_depth_functions.hpp"
#include "overland/olf1_face_factors.hpp"
#include "overland/olf1_formulate.hpp"
#include "overland/surface_depth_factors.hpp"
#include "utilities/budget_records.hpp"
#include "utilities/fortran_io.hpp"
#include "utilities/helpers.hpp"
#include "utilities/stop.hpp"

namespace pelorin {
namespace chf1_budget {

// Each label is padded with blanks to 16 characters, the width that the A16 listing format and the
// junction header record take.
constexpr std::string_view STORAGE_LABEL = "     STORAGE CHF";
constexpr std::string_view CONSTANT_HEAD_LABEL = "CONSTANT HEADCHF";
constexpr std::string_view SEGMENTS_LABEL = "FLOW SEGS OF CHF";
constexpr std::string_view JUNCTIONS_LABEL = "FLOW JUNC OF CHF";
constexpr std::string_view TO_GW_RECORD = "FLOW CHF TO G-W ";
constexpr std::string_view TO_OLF_RECORD = "FLOW CHF TO OLF ";
constexpr std::string_view LINKS_RECORD = "   FLOW IN LINKS";
constexpr std::string_view SOURCES_LABEL = "SOURCE-SINKS CHF";
constexpr std::string_view SPECIAL_LABEL = "CHF SP. BOUNDARY";
constexpr std::string_view RECHARGE_LABEL = "   CHF  RECHARGE";

constexpr float INFILTRATION_BAND = 1.0e-4f;   // depth over which infiltration fades out
constexpr float SINK_BAND = 0.001f;            // depth over which a point sink fades out
constexpr double MIN_DEPTH = 1.0e-10;          // water depth of the density weights
// Smoothing slope of the top-width storage when ICHFCPL is not 0; with ICHFCPL 0 the flat slope is
// used instead.
constexpr double TOP_WIDTH_SLOPE_COUPLED = 0.001;

// Arguments must not be negative, since the conversion would wrap to a huge index; counts that may
// be negative go through std::max first.
inline std::size_t at(int k) { return static_cast<std::size_t>(k); }

// Rate in and rate out of a term's flows, signed positive into the channel.
struct Sums {
    // Both totals are kept as magnitudes: flows of 3 and -2 give in = 3 and out = 2. A zero flow
    // lands in `out` without effect.
    double in = 0.0, out = 0.0;
    void add(double q) {
        if (q > 0.0) in += q;
        else out -= q;
    }
};

// What every channel budget routine works on.
struct Net {
    // The two references must stay the first members, because the initialisers of the members
    // below read them and members are initialised in declaration order.
    SharedData& s;
    ChannelPackage& p;
    // Node numbers are global: subsurface nodes run from 1 to ng, overland nodes follow from ng +
    // 1, and segment k of the channel is node off + k. `n` is the number of segments and `ld` the
    // row count of the property table, which is also the length of one plane of the transport face
    // flows.
    const int ng, off, n, ld;
    const DoubleView h, hold, segprop;
    const View<std::int32_t> ibound, cells;
    // Indexed from 1 by segment, not by global node. It holds one term at a time, so whatever
    // reads it must run before the next clear_buffer.
    const View<float> buffer;
    const ChannelTables tables;
    const bool overland;

    Net(SharedData& shared, ChannelPackage& package)
        : s(shared), p(package), ng(s.SUBSURFACE_NODE_COUNT), off(chf1::channel_offset(s)), n(s.MXCHN),
          ld(static_cast<int>(s.chf_rows())), h(s.HNEW()), hold(s.HOLD()), segprop(s.SEGPROP()), ibound(s.IBOUND()),
          cells(s.GW_CONNECT()), buffer(s.CHF_OUT_BUFFER()), tables(s, p), overland(s.OLF_NODE_COUNT > 0) {}

    ChannelRow row(int segment) const { return {segprop, ld, segment}; }
    double prop(int segment, int column) const { return row(segment)(column); }
    // Level from which flow can start: the bed raised by the rill height.
    double datum(int segment) const { return prop(segment, CHF_SEG_BED) + prop(segment, CHF_SEG_RILL); }
    int node(int segment) const { return off + segment; }
    bool is_segment(int g) const { return g > off && g <= off + n; }
    double head(int g) const { return h.get(at(g)); }
    int activity(int g) const { return ibound(at(g)); }
    int overland_above(int c) const { return ng + chf1::overland_node_above(s, c); }
    double overland_bed(int o) const { return s.OLF_STATIC_PLANE(OLF_PLANE_BED).get(at(o - ng)); }
    // Takes a global node number like overland_bed does; the planes themselves are indexed by
    // overland node, hence the subtraction of ng.
    double overland_datum(int o) const { return overland_bed(o) + s.OLF_STATIC_PLANE(OLF_PLANE_RILL).get(at(o - ng)); }
    // The density factor on a conductance needs both switches, while the buoyancy flow added
    // beside it needs NDENS alone.
    bool density() const { return s.NDENS > 0 && s.KEFFECT > 0; }
    void clear_buffer() const { std::fill(buffer.begin(), buffer.end(), 0.0f); }
    // The buffer without its index base, ready for a record: element 0 of the span is segment 1.
    std::span<const float> values() const { return {buffer.data(), at(std::max(n, 0))}; }
    // Whether the connection of a and b takes part: both not inactive, and
    // two fixed heads only with ICHFLG.
    bool connected(int a, int b) const {
        if (activity(a) == 0 || activity(b) == 0) return false;
        // Activity is 0 for inactive, negative for a fixed head and positive for a solved one. So
        // -1 with 1 is connected whatever ICHFLG says, but -1 with -1 only when ICHFLG is not 0.
        return s.ICHFLG != 0 || activity(a) >= 0 || activity(b) >= 0;
    }
};

// Stamps the record with the current step, period and times. It does not test any output switch,
// so the caller decides whether a record is due.
void save(const Net& r, std::string_view label, std::span<const float> values, int count) {
    UTIL_SAVE_1D_BUDGET(r.s, r.s.KSTP, r.s.KPER, label, r.p.ICHCB, values, count, r.s.LIST_UNIT, r.s.PERTIM,
                        r.s.TOTIM);
}

// A formatted line of the sources or boundaries on the listing and on unit -ICHCB.
template <class... A>
void list_line(const Net& r, std::string_view format, const A&... items) {
    // The negated ICHCB is a valid unit only when ICHCB is negative, so callers must test that
    // first.
    for (int unit : {r.s.LIST_UNIT, -r.p.ICHCB}) fio::check_write(fio::write(unit, format, items...));
}

// A record of the junction flows, stopped on a failed write as every budget record.
void write_junction_record(int unit, const fio::Record& record) {
    if (fio::write_record(unit, record)) return;
    fio::write_line(0, " ERROR: IN WRITING THE OUTPUT FILE");
    stop_run(EXIT_INPUT_ERROR, "write failed");
}

// ---------------------------------------------------------------- connection laws

// The smoothed-storage band of a property row.
double storage_band(const Net& r, const ChannelRow& row) {
    // The same band has to serve the old and the new volume of a row, and the channel rows and
    // link sides alike, or the difference of volumes would show storage that did not happen.
    return row(CHF_SEG_RILL) + (r.p.IOBKRCH != 2 ? row(CHF_SEG_OBSTRUCTION) : 0.0);
}

// Density factor of C and buoyancy flow of the connection of segments s1, s2.
double density_factor(const Net& r, int na, int nb, int s1, int s2, double C) {
    // C is a by-value copy that the density routine updates in place, so the caller has to take
    // the returned value.
    if (!r.density()) return C;
    // The floor keeps a dry segment from giving a zero or negative weight: a head 0.5 below the
    // bed yields 1e-10, not -0.5.
    const double w1 = std::max(MIN_DEPTH, r.head(na) - r.prop(s1, CHF_SEG_BED));
    const double w2 = std::max(MIN_DEPTH, r.head(nb) - r.prop(s2, CHF_SEG_BED));
    OLF1_DENSITY_FACTOR(r.s, na, nb, w1, w2, 1.0, 1.0, C);
    return C;
}
double buoyancy(const Net& r, int na, int nb, int s1, int s2, double C) {
    // C must already carry the density factor, because the buoyancy flow is built on the same
    // conductance as the head-driven flow. The last argument below is the bed drop from s1 to s2,
    // so swapping the nodes means swapping the segments too.
    if (r.s.NDENS <= 0) return 0.0;
    const double w1 = std::max(MIN_DEPTH, r.head(na) - r.prop(s1, CHF_SEG_BED));
    const double w2 = std::max(MIN_DEPTH, r.head(nb) - r.prop(s2, CHF_SEG_BED));
    return olf1_buoyancy_transfer(r.s, na, nb, w1, w2, C, r.prop(s1, CHF_SEG_BED) - r.prop(s2, CHF_SEG_BED));
}

// Flow from na to nb of two neighbouring segments without a structure.
double neighbour_flow(const Net& r, int na, int nb, float friction) {
    SharedData& s = r.s;
    const int s1 = na - r.off, s2 = nb - r.off;
    double C = chf1_neighbour_conductance(s, r.p, r.tables, s1, s2, r.head(na), r.head(nb), friction, false);
    // Applied only to the uncoupled scheme without Newton-Raphson, and before the density factor
    // so that both corrections end up in the C used for the flow and for buoyancy.
    if (s.NR_FLAG == 0 && s.ICHFCPL == 0)
        OLF1_DERIVATIVE_RATIO(r.head(na), r.head(nb), r.datum(s1), r.datum(s2), r.prop(s1, CHF_SEG_RILL),
                              r.prop(s2, CHF_SEG_RILL), C);
    C = density_factor(r, na, nb, s1, s2, C);
    // Positive from na to nb. With C = 2 and heads of 10 and 9.5 the head-driven part is 1.0;
    // without density flow that is the whole result.
    return C * (r.head(na) - r.head(nb)) + buoyancy(r, na, nb, s1, s2, C);
}

// Every ordered pair of branches a, b of every junction j whose segments
// na, nb are connected (two negative entries of consecutive segments belong
// to a reach), and whose first segment passes `first`: f(j, a, b, na, nb,
// flow from na to nb).
template <class F, class G = bool (*)(int)>
void for_each_junction_pair(const Net& r, F&& f, G&& first = [](int) { return true; }) {
    SharedData& s = r.s;
    const View<std::int32_t> list = s.JUNCTION_LIST();
    const View<float> friction = r.p.FRICTION_JUNC(s);
    // One junction takes a count followed by room for MXBRN entries. With MXBRN 4 the stride is 5,
    // so junction 2 has its count at list position 6 and its first branch at 7.
    const int stride = s.MXBRN + 1;
    for (int j = 1; j <= s.MXJUN; ++j) {
        const auto e = [&](int i) { return list(at((j - 1) * stride + i + 1)); };
        const int branches = e(0);
        // Both orders of a pair are visited, so a and b are met again as b and a with the flow
        // seen from the other side. A caller that wants a connection once has to filter on a < b.
        for (int a = 1; a <= branches; ++a)
            for (int b = 1; b <= branches; ++b) {
                const int ea = e(a), eb = e(b), na = std::abs(ea), nb = std::abs(eb);
                // The sign matters here: entries -7 and -8 are skipped because the reach loop
                // already carries that flow, while -7 and 8 are kept. A segment listed twice never
                // flows to itself.
                if (na == nb || (ea < 0 && eb < 0 && std::abs(na - nb) == 1)) continue;
                // The caller's filter and the activity test come before the flow law, so no
                // conductance is computed for a pair that is not wanted.
                if (!first(na) || !r.connected(na, nb)) continue;
                const int lo = std::min(a, b), hi = std::max(a, b);
                // Friction is stored by junction, lower branch and higher branch, in that order of
                // fastest index, so both orders of a pair read the same value. With MXJUN_DIM 3,
                // MXBRN 4, j = 2 and branches 3 and 1, the index is 2 + 3 * (0 + 4 * 2) = 26.
                const std::size_t fi = at(j) + at(s.MXJUN_DIM) * (at(lo - 1) + at(s.MXBRN) * at(hi - 1));
                f(j, a, b, na, nb, neighbour_flow(r, na, nb, friction.size() > 0 ? friction(fi) : 0.0f));
            }
    }
}

// Flow from na to nb through structure m (kind, index within the kind),
// under its rule; density terms between two segments s1, s2 (not 0).
double structure_flow(const Net& r, int m, int kind, int index, int na, int nb, double d1, double d2, double h1,
                      double h2, int s1 = 0, int s2 = 0) {
    SharedData& s = r.s;
    ChannelPackage& p = r.p;
    // The returned value is a conductance for some kinds and a flow for the others; the difference
    // is settled only after the rule has acted on it. h1 and h2 are the levels the structure sees,
    // which a caller may have raised to the datums.
    double C = chf1_structure_value(s, p, r.tables, kind, index, r.head(na), r.head(nb), h1 - h2,
                                    chf1_upstream_weight(p, h1, h2), d1, d2);
    const StructureRule rule = chf1_structure_rule(s, p, m);
    // The rule is looked up once, its state is kept in the package, and the same rule object then
    // acts on C, so the kept state and the applied one agree.
    chf1_keep_rule_state(p, m, rule);
    C = chf1_apply_rule(rule, kind, C, h1 - h2);
    // Link flows leave s1 at 0 and therefore get neither the density factor nor buoyancy; reach
    // connections pass their segments and get both.
    if (s1 > 0) C = density_factor(r, na, nb, s1, s2, C);
    // A conductance is multiplied by the difference of the raw heads, not of the raised levels.
    // With d1 = 5 and heads 4 and 3, h1 is 5 but the factor is 4 - 3 = 1.
    const double q = chf1_is_conductance(kind) ? C * (r.head(na) - r.head(nb)) : C;
    return s1 > 0 ? q + buoyancy(r, na, nb, s1, s2, C) : q;
}

// Flow from na to its reach neighbour nb = na + 1 (the structure of na's
// segment with ISTRUCTR 1).
double reach_flow(const Net& r, int na, int nb, int structure_switch) {
    ChannelPackage& p = r.p;
    const int s1 = na - r.off, s2 = nb - r.off;
    // Kind 0 stands for no structure. It remains when the switch is off, the segment lies beyond
    // the type list or its structure number is out of range, and the connection is then treated as
    // plain channel flow.
    int m = 0, index = 0, kind = 0;
    // Segments count from 1 but ISTRUCTYP is a vector from 0, which is why the length test uses s1
    // and the access s1 - 1.
    if (structure_switch == 1 && p.ISTRUCTR == 1 && at(s1) <= p.ISTRUCTYP.size()) m = p.ISTRUCTYP[at(s1 - 1)];
    if (m > 0 && m <= p.NSTRUCT) kind = p.structure_kind(m, index);
    if (kind == 0) {
        const View<float> friction = p.FRICTION_SEG(r.s);
        return neighbour_flow(r, na, nb, friction.size() > 0 ? friction(at(s1)) : 0.0f);
    }
    double d1 = 0.0, d2 = 0.0;
    chf1_connection_datums(r.s, p, kind, index, na, nb, d1, d2);
    // Levels below a datum are lifted to it, so water standing below the datum on one side does
    // not add to the level difference across the structure.
    return structure_flow(r, m, kind, index, na, nb, d1, d2, std::max(d1, r.head(na)), std::max(d2, r.head(nb)), s1,
                          s2);
}

// The sides of a channel-structure link: both property rows.
struct Sides {
    ChannelRow row[2];
};

// Flow of link l from its node 1 to its node 2; kind and index returned.
double link_flow(const Net& r, int l, int& kind, int& index) {
    SharedData& s = r.s;
    ChannelPackage& p = r.p;
    // Columns 1 and 2 of a link hold the global nodes of its ends, column 3 the structure number.
    const int na = s.ilinks(l, 1), nb = s.ilinks(l, 2), m = s.ilinks(l, 3);
    kind = 0;
    index = 0;
    // A link without a valid structure carries no flow. Kind is already 0 here, and the fixed-head
    // routine relies on that to leave out the link sides.
    if (m < 1 || m > p.NSTRUCT) return 0.0;
    kind = p.structure_kind(m, index);
    double d1 = 0.0, d2 = 0.0;
    chf1_connection_datums(s, p, kind, index, na, nb, d1, d2);
    // Only a channel structure has its levels lifted to the datums; the other kinds get the plain
    // heads. No segments are passed in either case, so links have no density terms.
    if (kind != CHF_STRUCTURE_CHANNEL) return structure_flow(r, m, kind, index, na, nb, d1, d2, r.head(na), r.head(nb));
    return structure_flow(r, m, kind, index, na, nb, d1, d2, std::max(d1, r.head(na)), std::max(d2, r.head(nb)));
}

// Exchange of node g on property row `row` with cell c, positive into the cell.
double cell_flow(const Net& r, const ChannelRow& row, int g, int c, bool density_terms) {
    SharedData& s = r.s;
    const double hg = r.head(g), hc = r.head(c), z = row(CHF_SEG_BED);
    // The conductance is taken at the higher of the two heads, whichever way the water moves.
    double C = chf1_exchange_conductance(s, row, r.tables, std::max(hg, hc));
    // Link sides come through here with the flag false. They skip the wetted fraction below as
    // well as the density terms, although the flag names only the latter.
    if (!density_terms) return C * (hg - hc);
    if (r.p.ICHWADI != 0) C *= OLF1_WETTED_FRACTION(z, hg, hc);
    double w2 = 0.0, middle = 0.0;
    if (s.NDENS > 0) {
        // Without a saturation array the cell counts as full.
        const double saturation = s.SATURATION().size() > 0 ? s.SATURATION().get(at(c)) : 1.0;
        // Water thickness of the cell, floored so that a dry cell still has a positive weight. A
        // cell from 6 to 10 at saturation 0.5 gives w2 = 2 and a middle of 8.
        w2 = static_cast<double>(s.TRANSPORT_TOP()(at(c)) - s.TRANSPORT_BOTTOM()(at(c))) *
             std::max(static_cast<double>(1.0e-20f), saturation);
        middle = 0.5 * static_cast<double>(s.TRANSPORT_TOP()(at(c)) + s.TRANSPORT_BOTTOM()(at(c)));
    }
    const double w1 = std::max(MIN_DEPTH, hg - z);
    // Comes after the wetted fraction, so the buoyancy flow below is based on the conductance with
    // both reductions in it.
    if (r.density()) OLF1_DENSITY_FACTOR(s, g, c, w1, w2, 1.0, 1.0, C);
    double q = C * (hg - hc);
    if (s.NDENS > 0) q += olf1_buoyancy_transfer(s, g, c, w1, w2, C, z - middle);
    return q;
}

// Bank-weir flow of node g on property row `row` to overland node o,
// positive into the overland node: the weir conductance times the head
// difference, 0 while both levels are at or below the bank.
double weir_flow(const Net& r, const ChannelRow& row, int g, int o, bool density_terms) {
    SharedData& s = r.s;
    // The highest of both heads and both datums decides whether the bank is overtopped. With the
    // bank at 5, a channel head of 4.8 and an overland head of 5.2, the level is 5.2 and water
    // runs into the channel, giving a negative flow.
    const double h_u = std::max({row(CHF_SEG_BED) + row(CHF_SEG_RILL), r.head(g), r.overland_datum(o), r.head(o)});
    // The exact 0.0 is a signal too: overland_flows skips the connection when it sees it.
    if (h_u <= row(CHF_SEG_BANK)) return 0.0;
    double C = chf1_bank_weir_conductance(r.p, r.tables, row, r.head(g), r.head(o), r.overland_datum(o));
    const double w1 = std::max(MIN_DEPTH, r.head(g) - row(CHF_SEG_BED));
    const double w2 = std::max(MIN_DEPTH, r.head(o) - r.overland_bed(o));
    if (density_terms && r.density()) OLF1_DENSITY_FACTOR(s, g, o, w1, w2, 1.0, 1.0, C);
    double q = C * (r.head(g) - r.head(o));
    if (density_terms && s.NDENS > 0)
        q += olf1_buoyancy_transfer(s, g, o, w1, w2, C, row(CHF_SEG_BED) - r.overland_bed(o));
    return q;
}

// The infiltration entry e of segment k (false without one).
bool infiltration_entry_of(const Net& r, InfiltrationPackage& ifl, int k, int& e) {
    // Clears the entry first, so the caller never sees an old number. An entry replaces the
    // exchange with the cell: callers that find one must not also compute cell_flow for that
    // segment.
    e = 0;
    if (r.s.iunit(slots::PRL) < 1 || ifl.channel.map_size <= 0) return false;
    e = ifl.channel.MAP(r.s)(at(k));
    return e != 0;
}
// Analytic infiltration out of segment k (entry e) at its head, positive
// out of the channel, without moving the ponding clock (the rows did that).
double infiltration_flow(const Net& r, InfiltrationPackage& ifl, int k, int e) {
    SharedData& s = r.s;
    const InfiltrationList& list = ifl.channel;
    const int g = r.node(k);
    const double hk = r.head(g), z = r.prop(k, CHF_SEG_BED);
    // The ponding flag and start time are read but not changed, so this can be called several
    // times in a step with the same result for the same heads.
    const int flag = list.PONDING_FLAG(s)(at(e));
    const float ponded_at = list.PONDING_TIME(s)(at(e));
    const InfiltrationEntry entry = infiltration_entry(s, ifl, list, e);
    // Subtracted in double and narrowed afterwards, since two large times that lie close together
    // would lose their difference in float.
    const float t = static_cast<float>(s.TOTIM - static_cast<double>(ponded_at));
    const float rate =
        IFL1_INFILTRATION_RATE(entry, t, flag, std::max(0.0, hk - z), ifl.MITERP, ifl.IKOSTI,
                               static_cast<float>(r.prop(k, CHF_SEG_LENGTH)),
                               static_cast<float>(r.prop(k, CHF_SEG_BOTTOM_WIDTH)), g, s.LIST_UNIT);
    double q = 0.0;
    // Fades the rate out as the ponded depth falls through the band, so a segment running dry
    // stops losing water gradually instead of at a jump.
    UTIL_DEPTH_CONVEYANCE_FACTOR(static_cast<float>(z), hk, q, INFILTRATION_BAND, rate);
    return q;
}

// The link-side flows of side e (0 or 1) of a channel-structure link at
// node g: to its cell (ISCHEMEC below 2) and over the bank to its overland
// node, positive out of the side.
struct SideFlows {
    // A partner number of 0 means there is no exchange at all, which is different from an exchange
    // whose flow happens to be 0. Callers test the number, not the flow.
    double to_cell = 0.0, to_overland = 0.0;
    int cell = 0, overland = 0;
};
SideFlows side_flows(const Net& r, const ChannelRow& side, int g) {
    SideFlows f;
    // A link may end at a node that is not a channel segment; such an end has no side exchanges
    // and returns the empty result.
    if (!r.is_segment(g)) return f;
    // The cell and the overland node are those of the segment at the link's end, while bed, bank
    // and geometry come from the side's own property row.
    const int c = r.cells(at(g - r.off));
    if (c <= 0) return f;
    if (r.s.ICHFCPL < 2 && r.activity(c) != 0) {
        f.cell = c;
        f.to_cell = cell_flow(r, side, g, c, false);
    }
    if (r.overland) {
        const int o = r.overland_above(c);
        if (r.activity(o) != 0) {
            f.overland = o;
            f.to_overland = weir_flow(r, side, g, o, false);
        }
    }
    return f;
}

// Whether link l joins two nodes that are not inactive through a channel
// structure; `index` its number among the channel structures.
bool active_channel_structure_link(const Net& r, int l, int& index) {
    // `index` is written only when both ends and the structure number pass the tests below, so it
    // must not be used after a false result.
    const int m = r.s.ilinks(l, 3);
    if (r.activity(r.s.ilinks(l, 1)) == 0 || r.activity(r.s.ilinks(l, 2)) == 0 || m < 1 || m > r.p.NSTRUCT)
        return false;
    return r.p.structure_kind(m, index) == CHF_STRUCTURE_CHANNEL;
}

// ---------------------------------------------------------------- storage

void storage_budget(const Net& r, int save_flag) {
    // Storage change of the step for segments with a solved head, and for the sides of
    // channel-structure links at such segments. Water taken into storage counts as outflow of the
    // budget, water released from it as inflow.
    SharedData& s = r.s;
    ChannelPackage& p = r.p;
    // A steady step still books the term with zeros, but saves no record and leaves the buffer as
    // it was.
    if (s.ISS != 0) {
        BUDGET_ADD_TERM_VOLUMES(s, STORAGE_LABEL, 0.0f, 0.0f, 0.0, 0.0);
        return;
    }
    if (save_flag == 1) r.clear_buffer();
    const float delt = static_cast<float>(s.DELT);
    double released = 0.0, stored = 0.0;
    auto book = [&](int g, double dV) {
        // The node flow and the record use the volume narrowed to float, while the term totals
        // below keep the double value.
        const double q = static_cast<float>(dV);
        if (save_flag == 1 && r.is_segment(g)) r.buffer(at(g - r.off)) += static_cast<float>(q / s.DELT);
        // Water going into storage leaves the node's flow balance, hence the minus. With dV = 6
        // and DELT = 2 the buffer gets +3, the node -3, and `stored` grows by 6.
        BUDGET_ADD_NODE_FLOW(s, g, -q / s.DELT);
        if (dV < 0.0) released -= dV;
        else stored += dV;
    };
    for (int k = 1; k <= r.n; ++k) {
        const int g = r.node(k);
        // Fixed heads are left out along with inactive segments; their supply is worked out by the
        // constant-head routine.
        if (r.activity(g) <= 0) continue;
        const ChannelRow row = r.row(k);
        const double band = storage_band(r, row), bed = row(CHF_SEG_BED);
        double area = 0.0;
        if (p.ICHTOPW == 0) {
            // Difference of two full volumes, which stays exact when the top width varies between
            // the old and the new head. `area` is only a required output and is not used.
            book(g, CHF1_SEGMENT_VOLUME(r.head(g), row, band, bed, r.tables, s.ICHFCPL, area) -
                        CHF1_SEGMENT_VOLUME(r.hold.get(at(g)), row, band, bed, r.tables, s.ICHFCPL, area));
            continue;
        }
        const double slope = s.ICHFCPL == 0 ? SMOOTHED_DEPTH_FLAT_SLOPE : TOP_WIDTH_SLOPE_COUPLED;
        const double base = bed + band;
        // Turns a head into a smoothed water level that is measured from the bed plus the band, so
        // small depths change storage smoothly.
        auto stage = [&](double x) {
            double d = 0.0;
            UTIL_SMOOTHED_DEPTH(x, base, slope, d, band);
            return base + d;
        };
        const double S_old = stage(r.hold.get(at(g))), S_new = stage(r.head(g));
        double A = 0.0;
        if (row.section_type() == CHF_SECTION_WATER_BODY) {
            const int w = row.table_number(), points = r.tables.body_points(w);
            // Keeps the table lookup between the band and the height of the bank above the bed. If
            // the table has no points A stays 0, and the segment books no storage change.
            const double depth = std::min(row(CHF_SEG_BANK) - bed, std::max(band, S_new - base));
            if (points > 0)
                UTIL_TABLE_INTERPOLATE(depth, A, r.tables.body(r.tables.WBODY_DEPTH, w),
                                       r.tables.body(r.tables.WBODY_AREA, w), points);
        } else {
            // The width is read at the new stage but not above the bank, so the area stops growing
            // once the channel is full.
            const float T = static_cast<float>(CHF1_TOP_WIDTH(std::min(row(CHF_SEG_BANK), S_new), row, r.tables));
            A = static_cast<double>(T) * row(CHF_SEG_LENGTH);
        }
        // The area at the new stage is applied to the whole change: a width of 10 over a length of
        // 100 and a rise of 0.2 give 200, even if the channel was narrower at the old stage.
        book(g, A * (S_new - S_old));
    }
    // Storage on the two sides of channel-structure links, at active ends.
    if (s.NLINKS > 0 && p.ICHLNKS != 0)
        for (int l = 1; l <= s.NLINKS; ++l) {
            int index = 0;
            if (!active_channel_structure_link(r, l, index)) continue;
            for (int e = 0; e < 2; ++e) {
                const int g = s.ilinks(l, 1 + e);
                if (r.activity(g) <= 0) continue;
                // Channel structure i owns side rows 2i - 1 and 2i, for node 1 and node 2 of the
                // link. Index 3 thus reads rows 5 and 6.
                const ChannelRow side = structure_side_row(p, 2 * index - 1 + e);
                const double band = storage_band(r, side), bed = side(CHF_SEG_BED);
                double area = 0.0;
                // Sides take the volume difference whatever ICHTOPW is. The booking goes to the
                // segment at the link's end and adds to its own storage in the buffer.
                book(g, CHF1_SEGMENT_VOLUME(r.head(g), side, band, bed, r.tables, s.ICHFCPL, area) -
                            CHF1_SEGMENT_VOLUME(r.hold.get(at(g)), side, band, bed, r.tables, s.ICHFCPL, area));
            }
        }
    if (save_flag == 1) save(r, STORAGE_LABEL, r.values(), r.n);
    // Rates are the volumes over the step; the volumes themselves are passed as well, so the
    // cumulative budget does not depend on the rounded rates.
    BUDGET_ADD_TERM_VOLUMES(s, STORAGE_LABEL, static_cast<float>(released / delt), static_cast<float>(stored / delt),
                            released, stored);
}

// ---------------------------------------------------------------- sources, boundaries, recharge

// The point sources of the period; with `entries` false only their flows
// for transport (no listing, record, node flow or budget entry).
void source_budget(const Net& r, bool entries) {
    SharedData& s = r.s;
    ChannelPackage& p = r.p;
    const View<float> values = p.PNT_VALUES(s);
    // The values form columns of MXPNTLD entries: first the requested rates, then the flows
    // actually applied, for transport. With MXPNTLD 10, source 3 has its rate at 3 and its flow at
    // 13.
    const std::size_t m = at(std::max(s.MXPNTLD, 0));
    if (s.RUN_MODE == 1 && p.NPNTCOL >= 2)
        for (int i = 1; i <= p.NPNTLD; ++i) values(m + at(i)) = 0.0f;
    Sums sums;
    // With no sources the term is still booked with zeros, and no record is written.
    if (p.NPNTLD <= 0) {
        if (entries) BUDGET_ADD_TERM(s, SOURCES_LABEL, 0.0, 0.0);
        return;
    }
    const bool saving = entries && s.ICBCFL != 0 && p.ICHCB > 0;
    if (saving) r.clear_buffer();
    const View<std::int32_t> segments = p.IPNT_SEG(s);
    for (int i = 1; i <= p.NPNTLD; ++i) {
        const int k = segments(at(i)), g = r.node(k);
        const float rate = values(at(i));
        double q = 0.0;
        // The rows take sources at active segments only.
        if (r.activity(g) > 0) {
            // A source is taken in full, but a sink is reduced when the water gets shallow, so it
            // cannot keep pumping from a dry segment at its full rate.
            if (rate >= 0.0f) q = rate;
            else UTIL_DEPTH_CONVEYANCE_FACTOR(static_cast<float>(r.prop(k, CHF_SEG_BED)), r.head(g), q, SINK_BAND, rate);
        }
        if (entries && p.ICHCB < 0)
            list_line(r,
                      "(1X,/1X,A16,' PERIOD',I5,' STEP',I5,' SINK #',I5,' SEGMENT ',I5,' RATE',G15.7,'TOTIM',G15.7)",
                      SOURCES_LABEL, s.KPER, s.KSTP, i, k, static_cast<float>(q), static_cast<float>(s.TOTIM));
        // Added rather than assigned, because several sources may sit in the same segment.
        if (saving) r.buffer(at(k)) += static_cast<float>(q);
        if (entries) BUDGET_ADD_NODE_FLOW(s, g, q);
        if (s.RUN_MODE == 1 && p.NPNTCOL >= 2) values(m + at(i)) += static_cast<float>(q);
        sums.add(q);
    }
    if (saving) save(r, SOURCES_LABEL, r.values(), r.n);
    if (entries) BUDGET_ADD_TERM(s, SOURCES_LABEL, sums.in, sums.out);
}

// The special boundaries of the period; with `entries` false only their
// flows for transport.
void special_boundary_budget(const Net& r, bool entries) {
    SharedData& s = r.s;
    ChannelPackage& p = r.p;
    // Returns without booking the term at all, unlike the point sources, which book zeros.
    if (s.MXZDGC <= 0) return;
    const DoubleView transport = p.BC_TRANSPORT(s);
    if (s.RUN_MODE == 1)
        for (int i = 1; i <= p.NZDGC && at(i) <= transport.size(); ++i) transport.set(at(i), 0.0);
    const bool saving = entries && s.ICBCFL != 0 && p.ICHCB > 0;
    if (saving) r.clear_buffer();
    const View<std::int32_t> segments = p.BC_SEG(s), types = p.BC_TYPE(s);
    const View<float> slopes = p.BC_SLOPE(s);
    Sums sums;
    for (int i = 1; i <= p.NZDGC; ++i) {
        const int k = segments(at(i)), g = r.node(k);
        if (r.activity(g) <= 0) continue;
        // The table numbers are in a vector from 0 that may be shorter than the list of
        // boundaries; a boundary beyond its end gets table 0.
        const int table = at(i) <= p.BC_QH_TABLE.size() ? p.BC_QH_TABLE[at(i - 1)] : 0;
        double zd = 0.0;
        const double hk = r.head(g);
        // Sets zd too, the level the head is compared with, so the flow below must be formed after
        // this call.
        const double C = CHF1_BOUNDARY_CONDUCTANCE(hk, static_cast<double>(slopes(at(i))), r.row(k), p.GRAVCH,
                                                   types(at(i)), p.IRFTYPC, r.tables, table, zd);
        // Signed into the channel: with C = 4, a head of 2.0 and zd = 1.5 the flow is -2, an
        // outflow.
        const double q = -C * (hk - zd);
        if (entries && p.ICHCB < 0)
            list_line(r,
                      "(1X,/1X,A16,' PERIOD',I10,' STEP',I10,' ZDGC  #',I10,' SEGMENT ',I10,' RATE',G15.7,"
                      "' TOTIM',G15.7)",
                      SPECIAL_LABEL, s.KPER, s.KSTP, i, k, static_cast<float>(q), static_cast<float>(s.TOTIM));
        if (saving) r.buffer(at(k)) += static_cast<float>(q);
        if (entries) BUDGET_ADD_NODE_FLOW(s, g, q);
        if (s.RUN_MODE == 1 && at(i) <= transport.size()) transport.set(at(i), transport.get(at(i)) + q);
        sums.add(q);
    }
    if (saving) save(r, SPECIAL_LABEL, r.values(), r.n);
    if (entries) BUDGET_ADD_TERM(s, SPECIAL_LABEL, sums.in, sums.out);
}

// Gives segments with a solved head their share of the recharge of the column they lie in.
// CHF1_RECHARGE_TO_CHANNELS takes the same amount back from whichever node had been given the full
// recharge, so the two must use the same product and the same activity test.
void recharge_budget(const Net& r, RechargePackage& rsf4) {
    SharedData& s = r.s;
    const View<float> share = r.p.CHF_RECHARGE(s), rech = rsf4.RECH(s);
    const int nrc = s.NCOL * s.NROW;
    // The recharge of each node is saved for a transport-only run.
    const bool saving = s.ICBCFL != 0 && r.p.ICHCB > 0;
    if (saving) r.clear_buffer();
    // Sized and zeroed anew for each call, so segments skipped below hand a zero to transport.
    if (s.RUN_MODE == 1) r.p.CHF_RECHARGE_FLOW.assign(at(std::max(r.n, 0)), 0.0f);
    Sums sums;
    for (int k = 1; k <= r.n; ++k) {
        const int g = r.node(k), c = r.cells(at(k));
        if (r.activity(g) <= 0 || c <= 0 || share.size() == 0) continue;
        // Maps the cell to its place in a layer, because recharge is stored once per column. With
        // 100 cells in a layer, cell 250 reads position (249 % 100) + 1 = 50.
        const double q = static_cast<double>(share(at(k)) * rech(at((c - 1) % nrc + 1)));
        BUDGET_ADD_NODE_FLOW(s, g, q);
        if (saving) r.buffer(at(k)) = static_cast<float>(q);
        if (s.RUN_MODE == 1) r.p.CHF_RECHARGE_FLOW[at(k - 1)] = static_cast<float>(q);
        sums.add(q);
    }
    if (saving) save(r, RECHARGE_LABEL, r.values(), r.n);
    BUDGET_ADD_TERM(s, RECHARGE_LABEL, sums.in, sums.out);
}

// ---------------------------------------------------------------- connection flows

// The link records: side 1 in the first vector, side 2 in BUFF1D2.
struct LinkRecords {
    // References to vectors owned by the package, so copying this struct still writes to the same
    // storage. Both must hold at least NLINKS values.
    std::vector<float>& first;
    std::vector<float>& second;
    void clear() {
        std::fill(first.begin(), first.end(), 0.0f);
        std::fill(second.begin(), second.end(), 0.0f);
    }
};

// The value of every channel observation point in plane `plane` of
// OBS_FLUXES (1 along the channel, 2 to overland flow, 3 to groundwater),
// from the output buffer.
void observe_points(const Net& r, int plane) {
    // Reads the buffer, so it has to be called after a term has filled it and before the next one
    // clears it.
    SharedData& s = r.s;
    if (s.iunit(slots::OBS) < 1 || s.NOBSCHF <= 0) return;
    const View<float> pts = s.OBS_POINTS();
    // Observation points are numbered groundwater first, then overland, then channel.
    const int first = s.NOBSGW + s.NOBSOLF + 1;
    for (int k = first; k < first + s.NOBSCHF; ++k) {
        // The second value of each point is its global node number, stored as a float. A node
        // outside the channel leaves the observation value unchanged.
        const int j = static_cast<int>(pts(at(2 * k))) - r.off;
        if (j >= 1 && j <= r.n) s.obs_flux(k, plane) = r.buffer(at(j));
    }
}

// The link flows of every link observation into plane `plane` of
// OBS_LINK_FLUXES (1 in the link, 2 link to groundwater, 3 link to overland).
void observe_links(SharedData& s, const std::vector<float>& values, int plane) {
    if (s.iunit(slots::OBS) < 1) return;
    const View<std::int32_t> links = s.OBS_LINKS();
    for (int j = 1; j <= s.NOBSLK; ++j) {
        const int l = links(at(2 * j));
        // Links count from 1 and the vector from 0. An observation naming an unknown link keeps
        // its earlier value.
        if (l >= 1 && l <= s.NLINKS && at(l) <= values.size()) s.obs_link_flux(j, plane) = values[at(l - 1)];
    }
}

// Flows between neighbours within reaches, then between the branches of junctions. The reach flows
// alone go through the shared buffer; junction flows have an array of their own.
void reach_and_junction_flows(const Net& r, int record_flag, int budget_pass) {
    SharedData& s = r.s;
    ChannelPackage& p = r.p;
    r.clear_buffer();
    const View<float> transport = p.TRANSPORT_FACE_FLOWS(s);
    // Wipes the whole transport array, including the planes that the groundwater and overland
    // routines fill later, so this routine must run before them.
    if (s.RUN_MODE != 0) std::fill(transport.begin(), transport.end(), 0.0f);
    const View<float> junction_flows = p.JUNCTION_FLOWS(s);
    std::fill(junction_flows.begin(), junction_flows.end(), 0.0f);
    const View<std::int32_t> ends = s.REACH_ENDS();
    for (int reach = 1; reach <= s.NREACH; ++reach)
        for (int na = ends(at(2 * reach - 1)); na < ends(at(2 * reach)); ++na) {
            const int nb = na + 1;
            if (!r.connected(na, nb)) continue;
            const double q = reach_flow(r, na, nb, p.ISTRUCTR);
            // The flow is kept at the lower-numbered segment, positive toward the next, so the
            // last segment of a reach holds 0.
            r.buffer(at(na - r.off)) += static_cast<float>(q);
            BUDGET_ADD_NODE_TO_NODE_FLOW(s, na, nb, q, ZoneFace::None);
        }
    if (s.RUN_MODE == 1) std::copy_n(r.buffer.begin(), r.n, transport.begin());
    if (budget_pass == CHF_BUDGET_PASS) {
        if (record_flag == 1) save(r, SEGMENTS_LABEL, r.values(), r.n);
        observe_points(r, 1);
        // Flow triggers of the rules: the flow of the trigger's segment.
        if (p.MXRULS > 0)
            for (int i = 1; i <= p.rules.rules_read; ++i) {
                // A negative first item marks a rule with a flow trigger; its sixth item is the
                // node whose flow is taken. The value must be picked up here, while the buffer
                // still holds the reach flows.
                if (p.rules.item(1, i) >= 0) continue;
                const int k = p.rules.item(6, i) - r.off;
                if (k >= 1 && k <= r.n) p.rules.trigger(s.KSTP, i + 1) = static_cast<double>(r.buffer(at(k)));
            }
    }
    const int mb = s.MXBRN;
    for_each_junction_pair(r, [&](int j, int a, int b, int na, int nb, double q) {
        // Stored by branch a, branch b and junction, in that order of fastest index. With MXBRN 3,
        // a = 2, b = 3 and j = 2 the position is 2 + 3 * (2 + 3 * 1) = 17. Pairs that are not
        // connected keep the 0 set above.
        junction_flows(at(a) + at(mb) * (at(b - 1) + at(mb) * at(j - 1))) = static_cast<float>(q);
        // The visitor delivers both orders of a pair; the array wants both, but booking both would
        // count the flow twice.
        if (a < b) BUDGET_ADD_NODE_TO_NODE_FLOW(s, na, nb, q, ZoneFace::None);
    });
    if (budget_pass != CHF_BUDGET_PASS || s.ICBCFL == 0 || p.ICHCB <= 0) return;
    // With the header option the whole array goes out as one record. Otherwise a header, the
    // branch count and one square of flows per junction follow as separate records, and a reader
    // depends on that sequence.
    if (s.BUDGET_HEADER_OPTION != 0) {
        save(r, JUNCTIONS_LABEL, {junction_flows.data(), junction_flows.size()},
             s.MXJUN_DIM * s.MXBRN * s.MXBRN);
        return;
    }
    fio::Record head;
    head.i4(s.KSTP).i4(s.KPER).r4(static_cast<float>(s.PERTIM)).r4(static_cast<float>(s.TOTIM));
    head.text(JUNCTIONS_LABEL, 16).i4(s.MXJUN);
    write_junction_record(p.ICHCB, head);
    fio::Record branches;
    branches.i4(s.MXBRN);
    write_junction_record(p.ICHCB, branches);
    const std::size_t square = at(mb) * at(mb);
    for (int j = 1; j <= s.MXJUN; ++j) {
        fio::Record one;
        one.r4(std::span<const float>(junction_flows.data() + square * at(j - 1), square));
        write_junction_record(p.ICHCB, one);
    }
}

// Exchange of segments with the cells beneath them, or analytic infiltration where a segment has
// an entry for it.
void groundwater_flows(const Net& r, InfiltrationPackage& ifl, int record_flag, int budget_pass) {
    SharedData& s = r.s;
    ChannelPackage& p = r.p;
    if (s.SUBSURFACE_NODE_COUNT <= 0) return;
    r.clear_buffer();
    const bool zone_pairs = s.ZNB_DOMAIN_TABLE[ZNB_CHANNEL].source != 2;
    double to_gw = 0.0, from_gw = 0.0, infiltrated = 0.0;
    for (int k = 1; k <= r.n; ++k) {
        const int g = r.node(k), c = r.cells(at(k));
        if (r.activity(g) == 0) continue;
        int e = 0;
        if (infiltration_entry_of(r, ifl, k, e)) {
            // The infiltrated water leaves the model.
            const double q = infiltration_flow(r, ifl, k, e);
            r.buffer(at(k)) = static_cast<float>(q);
            // Only the channel node is booked, as no cell receives this water. The sum goes to a
            // term of its own and stays out of both exchange terms.
            BUDGET_ADD_NODAL_FLOW(s, g, -q);
            infiltrated += q;
            continue;
        }
        if (c <= 0 || r.activity(c) == 0) continue;
        const double q = cell_flow(r, r.row(k), g, c, true);
        r.buffer(at(k)) = static_cast<float>(q);
        BUDGET_ADD_NODAL_EXCHANGE(s, g, c, q);
        if (zone_pairs) BUDGET_ADD_ZONE_PAIR_FLOW(s, g, c, q, ZoneFace::None);
        if (q >= 0.0) to_gw += q;
        else from_gw -= q;
    }
    if (s.RUN_MODE == 1) {
        const View<float> transport = p.TRANSPORT_FACE_FLOWS(s);
        // Second plane of the transport flows; the reach flows fill the first and the overland
        // exchange the third, each `ld` values long.
        std::copy_n(r.buffer.begin(), r.n, transport.begin() + r.ld);
    }
    if (budget_pass != CHF_BUDGET_PASS) return;
    if (record_flag == 1) save(r, TO_GW_RECORD, r.values(), r.n);
    observe_points(r, 3);
    // The same two sums are booked twice with inflow and outflow swapped, once as the channel sees
    // the exchange and once as the groundwater does.
    BUDGET_ADD_TERM(s, "  FROM CHF TO GW", from_gw, to_gw);
    BUDGET_ADD_TERM(s, "  FROM GW TO CHF", to_gw, from_gw);
    BUDGET_ADD_TERM(s, "CHF INFILTRATION", 0.0, infiltrated);
}

void overland_flows(const Net& r, int record_flag, int budget_pass) {
    SharedData& s = r.s;
    if (!r.overland) return;
    r.clear_buffer();
    Sums sums;
    for (int k = 1; k <= r.n; ++k) {
        const int g = r.node(k), c = r.cells(at(k));
        if (c <= 0) continue;
        const int o = r.overland_above(c);
        if (r.activity(g) == 0 || r.activity(o) == 0) continue;
        const double q = weir_flow(r, r.row(k), g, o, true);
        // Skips connections whose levels do not overtop the bank, which would add nothing to the
        // sums.
        if (q == 0.0) continue;
        r.buffer(at(k)) += static_cast<float>(q);
        BUDGET_ADD_NODE_TO_NODE_FLOW(s, g, o, q, ZoneFace::None);
        // weir_flow is positive into the overland node, so the sign is turned to make the sums
        // positive into the channel.
        sums.add(-q);
    }
    if (s.RUN_MODE == 1) {
        const View<float> transport = r.p.TRANSPORT_FACE_FLOWS(s);
        std::copy_n(r.buffer.begin(), r.n, transport.begin() + 2 * r.ld);
    }
    if (budget_pass != CHF_BUDGET_PASS) return;
    if (record_flag == 1) save(r, TO_OLF_RECORD, r.values(), r.n);
    observe_points(r, 2);
    BUDGET_ADD_TERM(s, " FROM CHF TO OLF", sums.in, sums.out);
    BUDGET_ADD_TERM(s, " FROM OLF TO CHF", sums.out, sums.in);
}

// Flows through the links themselves, then, with ICHLNKS 2, the exchange of the link sides with
// cells and overland nodes. The two record vectors are reused for all of these, so every set is
// saved before the next clear.
void link_flows(const Net& r, LinkRecords records, int record_flag, int budget_pass) {
    SharedData& s = r.s;
    ChannelPackage& p = r.p;
    if (s.NLINKS <= 0) return;
    // Transport needs three columns per link: the link flow, side 1 to its cell and side 1 to its
    // overland node. A shorter array turns the copying off.
    const bool transport = s.RUN_MODE == 1 && p.QLINKS.size() >= at(3 * s.NLINKS);
    records.clear();
    Sums sums;   // signed from node 2 to node 1
    for (int l = 1; l <= s.NLINKS; ++l) {
        const int na = s.ilinks(l, 1), nb = s.ilinks(l, 2);
        if (r.activity(na) == 0 || r.activity(nb) == 0) continue;
        int kind = 0, index = 0;
        const double q = link_flow(r, l, kind, index);
        records.first[at(l - 1)] = static_cast<float>(q);
        BUDGET_ADD_NODE_TO_NODE_FLOW(s, na, nb, q, ZoneFace::None);
        if (transport) p.QLINKS(l, 1) = static_cast<float>(q);
        sums.add(-q);
    }
    if (budget_pass == CHF_BUDGET_PASS) {
        if (record_flag == 1) save(r, LINKS_RECORD, records.first, s.NLINKS);
        observe_links(s, records.first, 1);
        BUDGET_ADD_TERM(s, "  FROM LINK NOD1", sums.in, sums.out);
        BUDGET_ADD_TERM(s, "  FROM LINK NOD2", sums.out, sums.in);
    }
    if (p.ICHLNKS != 2) return;
    // Link sides and their cells, then their overland nodes.
    for (int pass = 0; pass < 2; ++pass) {
        records.clear();
        Sums side_sums;   // signed into the sides
        for (int l = 1; l <= s.NLINKS; ++l) {
            int index = 0;
            if (!active_channel_structure_link(r, l, index)) continue;
            for (int e = 0; e < 2; ++e) {
                const int g = s.ilinks(l, 1 + e);
                const SideFlows f = side_flows(r, structure_side_row(p, 2 * index - 1 + e), g);
                const int other = pass == 0 ? f.cell : f.overland;
                const double q = pass == 0 ? f.to_cell : f.to_overland;
                // The side has no partner in this pass, so nothing is booked and its record stays
                // 0.
                if (other == 0) continue;
                (e == 0 ? records.first : records.second)[at(l - 1)] = static_cast<float>(q);
                BUDGET_ADD_NODAL_EXCHANGE(s, g, other, q);
                BUDGET_ADD_ZONE_FLOW(s, g, -q);
                side_sums.add(-q);
            }
            // Only the flow of side 1 is handed to transport; that of side 2 reaches the records
            // and the budgets.
            if (transport) p.QLINKS(l, 2 + pass) = records.first[at(l - 1)];
        }
        // Moves on to the next pass rather than returning, since the overland exchange must still
        // be booked when this is not the budget pass.
        if (budget_pass != CHF_BUDGET_PASS) continue;
        observe_links(s, records.first, 2 + pass);
        if (record_flag == 1) {
            save(r, pass == 0 ? "LNK-GW FLW NODE1" : "LNK-OL FLW NODE1", records.first, s.NLINKS);
            save(r, pass == 0 ? "LNK-GW FLW NODE2" : "LNK-OL FLW NODE2", records.second, s.NLINKS);
        }
        BUDGET_ADD_TERM(s, pass == 0 ? " FROM LINK TO GW" : "FROM LINK TO OLF", side_sums.in, side_sums.out);
        BUDGET_ADD_TERM(s, pass == 0 ? " FROM GW TO LINK" : "FROM OLF TO LINK", side_sums.out, side_sums.in);
    }
}

}  // namespace chf1_budget

using chf1_budget::at;
using chf1_budget::Net;

// Flow from na to nb at the current heads. A structure is considered only when nb is na + 1, so a
// reach connection has to be passed in ascending order; any other pair is taken as plain channel
// flow with the friction of na's segment.
double CHF1_SEGMENT_FLOWS(SharedData& s, ChannelPackage& p, int na, int nb, int structure_switch) {
    const Net r(s, p);
    if (nb == na + 1) return chf1_budget::reach_flow(r, na, nb, structure_switch);
    const View<float> friction = p.FRICTION_SEG(s);
    return chf1_budget::neighbour_flow(r, na, nb, friction.size() > 0 ? friction(at(na - r.off)) : 0.0f);
}

// Works out what the fixed-head segments must supply by summing the flows to everything they
// connect with, positive out of the fixed head. On return save_flag has the value it came with.
void CHF1_BUDGET_CONSTANT_HEAD(SharedData& s, ChannelPackage& p, InfiltrationPackage& ifl, int& save_flag,
                               int budget_pass) {
    using namespace chf1_budget;
    const Net r(s, p);
    const int remembered = save_flag;
    // A run with transport needs the buffer filled even when no record is due, because HCN_FLOW is
    // copied from it. The caller's flag is put back before the record is decided.
    if (s.RUN_MODE != 0) save_flag = 1;
    if (save_flag == 1) r.clear_buffer();
    Sums sums;   // positive: out of the fixed head
    // Indexed by segment from 1, with slot 0 unused. Summing in double and filling the buffer once
    // at the end avoids rounding at every connection.
    std::vector<double> totals(at(std::max(r.n, 0)) + 1, 0.0);
    // The flow q from fixed segment k to node m: into the sums and the
    // zone flows (between two fixed heads only with the zone flag).
    auto book = [&](int k, int m, double q) {
        totals[at(k)] += q;
        sums.add(q);
        if (q != 0.0 && (r.activity(m) >= 0 || s.ZONE_CH_TO_CH_FLAG > 0)) BUDGET_ADD_ZONE_FLOW(s, r.node(k), q);
    };
    auto fixed = [&](int g) { return r.is_segment(g) && r.activity(g) < 0; };
    for (int k = 1; k <= r.n; ++k) {
        const int g = r.node(k), c = r.cells(at(k));
        if (r.activity(g) >= 0) continue;
        int e = 0;
        if (infiltration_entry_of(r, ifl, k, e)) {
            // The fixed head supplies what infiltrates beneath it.
            const double q = infiltration_flow(r, ifl, k, e);
            // Does not go through `book`, as this water has no receiving node for the zone test;
            // it still counts in the total and the term.
            totals[at(k)] += q;
            sums.add(q);
        } else if (c > 0 && r.connected(g, c)) {
            book(k, c, cell_flow(r, r.row(k), g, c, true));
        }
        if (r.overland && c > 0) {
            const int o = r.overland_above(c);
            if (r.connected(g, o)) book(k, o, weir_flow(r, r.row(k), g, o, true));
        }
    }
    const View<std::int32_t> ends = s.REACH_ENDS();
    for (int reach = 1; reach <= s.NREACH; ++reach)
        for (int na = ends(at(2 * reach - 1)); na < ends(at(2 * reach)); ++na) {
            const int nb = na + 1;
            if (!fixed(na) && !fixed(nb)) continue;
            if (!r.connected(na, nb)) continue;
            const double q = reach_flow(r, na, nb, p.ISTRUCTR);
            // When both ends are fixed, both lines run: one end books q and the other -q, so the
            // flow appears as inflow and outflow of the term.
            if (fixed(na)) book(na - r.off, nb, q);
            if (fixed(nb)) book(nb - r.off, na, -q);
        }
    // The filter lets through pairs whose first segment is fixed. A pair of two fixed segments
    // arrives in both orders and is thus booked at each end, as in the reaches.
    for_each_junction_pair(r, [&](int, int, int, int na, int nb, double q) { book(na - r.off, nb, q); },
                           [&](int na) { return fixed(na); });
    // Links and link sides at fixed segments: the fixed head supplies them too.
    for (int l = 1; l <= s.NLINKS; ++l) {
        const int na = s.ilinks(l, 1), nb = s.ilinks(l, 2), m = s.ilinks(l, 3);
        if (!(fixed(na) || fixed(nb)) || !r.connected(na, nb)) continue;
        int kind = 0, index = 0;
        const double q = link_flow(r, l, kind, index);
        if (fixed(na)) book(na - r.off, nb, q);
        if (fixed(nb)) book(nb - r.off, na, -q);
        if (kind != CHF_STRUCTURE_CHANNEL || p.ICHLNKS != 2 || m < 1) continue;
        const int link_ends[2] = {na, nb};
        for (int side = 0; side < 2; ++side) {
            const int g = link_ends[side];
            // A side exchange is booked only at the fixed end; the opposite end may be an ordinary
            // segment whose side belongs to the connection terms.
            if (!fixed(g)) continue;
            const SideFlows f = side_flows(r, structure_side_row(p, 2 * index - 1 + side), g);
            if (f.cell != 0) book(g - r.off, f.cell, f.to_cell);
            if (f.overland != 0) book(g - r.off, f.overland, f.to_overland);
        }
    }
    if (save_flag == 1)
        for (int k = 1; k <= r.n; ++k) r.buffer(at(k)) = static_cast<float>(totals[at(k)]);
    for (int k = 1; k <= r.n; ++k)
        if (r.activity(r.node(k)) < 0) BUDGET_ADD_NODAL_FLOW(s, r.node(k), totals[at(k)]);
    if (s.RUN_MODE == 1) {
        const View<float> flows = s.HCN_FLOW();
        // Reads the buffer that the raised flag has filled with the totals above.
        for (int k = 1; k <= r.n && flows.size() > 0; ++k) flows(at(r.node(k))) = r.buffer(at(k));
    }
    save_flag = remembered;
    if (budget_pass != CHF_BUDGET_PASS) return;
    if (save_flag == 1) save(r, CONSTANT_HEAD_LABEL, r.values(), r.n);
    BUDGET_ADD_TERM(s, CONSTANT_HEAD_LABEL, sums.in, sums.out);
}

// Books the flows of all channel connections in turn, after making sure the two link vectors are
// large enough.
void CHF1_CELL_BY_CELL_FLOWS(SharedData& s, ChannelPackage& p, InfiltrationPackage& ifl, int record_flag,
                             int budget_pass) {
    using namespace chf1_budget;
    // The 1 keeps the vectors from being empty in a model without links. Both always get the same
    // length, so testing BUFF1D2 alone is enough.
    const std::size_t length = at(std::max({s.MXCHN_DIM, s.NLINKS, 1}));
    if (p.BUFF1D2.size() < length) {
        if (p.allocation_fails && p.allocation_fails("BUFF1D2")) {
            fio::write_line(0, "allocating BUFF1D2 failed");
            stop_run(EXIT_INPUT_ERROR, "allocating BUFF1D2 failed");
        }
        p.BUFF1D2.assign(length, 0.0f);
        p.LINK_RECORD.assign(length, 0.0f);
    }
    std::fill(p.BUFF1D2.begin(), p.BUFF1D2.end(), 0.0f);
    const Net r(s, p);
    // Has to come first, since it clears the transport planes that the calls below fill.
    if (s.NREACH > 0) reach_and_junction_flows(r, record_flag, budget_pass);
    groundwater_flows(r, ifl, record_flag, budget_pass);
    overland_flows(r, record_flag, budget_pass);
    link_flows(r, LinkRecords{p.LINK_RECORD, p.BUFF1D2}, record_flag, budget_pass);
}

void CHF1_BUDGET_SOURCES(SharedData& s, ChannelPackage& p) { chf1_budget::source_budget(chf1_budget::Net(s, p), true); }

// Recomputes the source and boundary flows for transport from the current heads, without touching
// the budgets, listing or records. It has a lasting effect only when RUN_MODE is 1.
void CHF1_TRANSPORT_BOUNDARY_FLOWS(SharedData& s, ChannelPackage& p) {
    const chf1_budget::Net r(s, p);
    chf1_budget::source_budget(r, false);
    chf1_budget::special_boundary_budget(r, false);
}

void CHF1_BUDGET(SharedData& s, ChannelPackage& p, InfiltrationPackage& ifl, RechargePackage& rsf4) {
    using namespace chf1_budget;
    // Also 1 when ICHCB is negative, whereas the source, boundary and recharge records are written
    // only when it is positive.
    int save_flag = s.ICBCFL != 0 && p.ICHCB != 0 ? 1 : 0;
    const Net r(s, p);
    storage_budget(r, save_flag);
    CHF1_BUDGET_CONSTANT_HEAD(s, p, ifl, save_flag, CHF_BUDGET_PASS);
    CHF1_CELL_BY_CELL_FLOWS(s, p, ifl, save_flag, CHF_BUDGET_PASS);
    CHF1_BUDGET_SOURCES(s, p);
    special_boundary_budget(r, true);
    if (s.iunit(slots::RCH) >= 1 && s.ICHRCH > 0) recharge_budget(r, rsf4);
}

// Takes the channels' share back out of recharge that was booked in full to a cell or overland
// node. Without it that water would count twice, here and in recharge_budget.
void CHF1_RECHARGE_TO_CHANNELS(SharedData& s, ChannelPackage& p, const RechargePackage& rsf4,
                               ChannelRechargeCaller caller, View<float> recharge_mass_flux, int cbc_mode,
                               double& rate_in, double& rate_out) {
    const Net r(s, p);
    const View<float> share = p.CHF_RECHARGE(s), rech = rsf4.RECH(s), buff = s.BUFF();
    if (share.size() == 0) return;
    const int nrc = s.NCOL * s.NROW;
    for (int k = 1; k <= r.n; ++k) {
        const int c = r.cells(at(k));
        if (r.activity(r.node(k)) < 1 || c <= 0) continue;
        const int position = (c - 1) % nrc + 1;
        const double q = static_cast<double>(share(at(k)) * rech(at(position)));
        // The node or cell that booked the recharge of this column: the
        // rows give the share back where they took it.
        const int booked = chf1_recharge_source(s, rsf4, position);
        // Nothing was booked for this column, so there is nothing to take back.
        if (booked <= 0) continue;
        const bool overland_node = booked > s.SUBSURFACE_NODE_COUNT;
        // The routine is called from both sides, and each caller corrects only what it booked
        // itself; otherwise the share would come off twice.
        if (caller != (overland_node ? ChannelRechargeCaller::Overland : ChannelRechargeCaller::Recharge)) continue;
        // Overland recharge is listed by column position, subsurface recharge by cell number.
        const int entry = overland_node ? position : booked;
        if (cbc_mode != 0 && at(entry) <= buff.size()) buff(at(entry)) -= static_cast<float>(q);
        BUDGET_ADD_NODE_FLOW(s, booked, -q);
        if (s.RUN_MODE == 1 && at(position) <= recharge_mass_flux.size())
            recharge_mass_flux(at(position)) -= static_cast<float>(q);
        // Undoes the sum the share went into: q = 2 turns a rate_in of 10 into 8, and q = -1 turns
        // a rate_out of 4 into 3.
        if (q > 0.0) rate_in -= q;
        else rate_out += q;
    }
}

// Reports the bank flows that meet overland node o, from segments and, with ICHLNKS 2, from link
// sides. Flows are passed positive out of the overland node, and a flow of 0 is reported too when
// the bank is not overtopped.
void chf1_weir_flows_of_overland_node(SharedData& s, ChannelPackage& p, int o,
                                      const std::function<void(double q, bool fixed_segment)>& flow) {
    // Tested before the Net is built, because that takes views of the channel arrays.
    if (s.iunit(slots::CHF) < 1 || s.MXCHN <= 0 || s.CHF_ARRAYS_RESERVED == 0 || s.OLF_NODE_COUNT < 1) return;
    const Net r(s, p);
    for (int k = 1; k <= r.n; ++k) {
        const int g = r.node(k), c = r.cells(at(k));
        if (c <= 0 || r.overland_above(c) != o || !r.connected(g, o)) continue;
        flow(-chf1_budget::weir_flow(r, r.row(k), g, o, true), r.activity(g) < 0);
    }
    if (p.ICHLNKS != 2) return;
    for (int l = 1; l <= s.NLINKS; ++l) {
        int index = 0;
        if (!chf1_budget::active_channel_structure_link(r, l, index)) continue;
        for (int e = 0; e < 2; ++e) {
            const int g = s.ilinks(l, 1 + e);
            const chf1_budget::SideFlows f = chf1_budget::side_flows(r, structure_side_row(p, 2 * index - 1 + e), g);
            // side_flows looks only for inactive nodes, so the rule for two fixed heads is applied
            // here.
            if (f.overland != o || !r.connected(g, o)) continue;
            flow(-f.to_overland, r.activity(g) < 0);
        }
    }
}

// Sums the exchange of all segments lying in the cell, positive into it, and returns 0 without an
// active channel package. Link sides are not included.
double chf1_link_flow_into_cell(SharedData& s, ChannelPackage& p, InfiltrationPackage& ifl, int cell) {
    if (s.iunit(slots::CHF) < 1 || s.MXCHN <= 0 || s.CHF_ARRAYS_RESERVED == 0) return 0.0;
    const Net r(s, p);
    double q = 0.0;
    for (int k = 1; k <= r.n; ++k) {
        if (r.cells(at(k)) != cell) continue;
        const int g = r.node(k);
        int e = 0;
        // Infiltration leaves the model without reaching the cell, so a segment with an entry adds
        // nothing.
        if (chf1_budget::infiltration_entry_of(r, ifl, k, e) || !r.connected(g, cell)) continue;
        q += chf1_budget::cell_flow(r, r.row(k), g, cell, true);
    }
    return q;
}

}  // namespace pelorin

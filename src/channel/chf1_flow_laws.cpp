/*
 * Supplies the conductance laws with their arguments from the shared arrays and puts operation
 * rules on the results. For a structure, a caller gets the end datums, then the upstream weight
 * and the value, and last applies the rule to that value. The heads that set the direction are
 * floored at the datums, while the laws also receive the raw heads for their depths and areas. The
 * last applied rule state is kept in the channel package.
 */
#include "channel/chf1_flow_laws.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "aquifer/bcf4.hpp"
#include "aquifer/soil_functions.hpp"
#include "channel/chf1_input.hpp"
#include "channel/rul1.hpp"
#include "overland/olf1_depth_functions.hpp"
#include "overland/surface_depth_factors.hpp"

namespace pelorin {

namespace chf1_flow_laws {

constexpr double MIN_RULE_DIFFERENCE = 1.0e-4;   // of the flow limit of a conductance under a rule

std::size_t at(int k) { return static_cast<std::size_t>(k); }

// The same sum as the side datum z in the conductance law. The two must agree, or direction and
// flow area would refer to different levels.
double segment_datum(SharedData& s, int segment) {
    return s.SEGPROP_COLUMN(CHF_SEG_BED).get(at(segment)) + s.SEGPROP_COLUMN(CHF_SEG_RILL).get(at(segment));
}

}  // namespace chf1_flow_laws

// Must stay in step with what CHF1_STRUCTURE_FLOW returns: callers enter a conductance in the
// matrix and a flow on the right-hand side.
bool chf1_is_conductance(int kind) {
    return kind == 0 || kind == CHF_STRUCTURE_CHANNEL || kind == CHF_STRUCTURE_DARCY;
}

double chf1_end_datum(SharedData& s, int g) {
    // Global numbers run through cells, overland nodes, channel nodes and then wells. The tests go
    // from the top down, so their order matters.
    const int off = chf1::channel_offset(s), ng = s.SUBSURFACE_NODE_COUNT;
    if (g > off + s.MXCHN) return static_cast<double>(-std::numeric_limits<float>::max());
    if (g > off) return chf1_flow_laws::segment_datum(s, g - off);
    if (g > ng) {
        const std::size_t o = chf1_flow_laws::at(g - ng);
        return s.OLF_STATIC_PLANE(OLF_PLANE_BED).get(o) + s.OLF_STATIC_PLANE(OLF_PLANE_RILL).get(o);
    }
    // Splits a cell number into layer and position: with 100 cells per layer, cell 250 is position
    // 50 of layer 3.
    const int nrc = s.NCOL * s.NROW, layer = (g - 1) / nrc + 1, c = (g - 1) % nrc + 1;
    const int slab = BCF4_BOTTOM_SLAB(s, layer);
    return slab >= 1 ? static_cast<double>(s.BOTTOM()(chf1_flow_laws::at((slab - 1) * nrc + c))) : 0.0;
}

void chf1_connection_datums(SharedData& s, ChannelPackage& p, int kind, int index, int g1, int g2, double& d1,
                            double& d2) {
    // A channel structure has its own bed at each side, so the end nodes g1 and g2 are not
    // consulted.
    if (kind == CHF_STRUCTURE_CHANNEL) {
        const ChannelRow a = structure_side_row(p, 2 * index - 1), b = structure_side_row(p, 2 * index);
        d1 = a(CHF_SEG_BED) + a(CHF_SEG_RILL);
        d2 = b(CHF_SEG_BED) + b(CHF_SEG_RILL);
        return;
    }
    d1 = chf1_end_datum(s, g1);
    d2 = chf1_end_datum(s, g2);
}

double chf1_upstream_weight(const ChannelPackage& p, double u1, double u2) {
    double w = 0.0;
    UTIL_UPSTREAM_WEIGHT(p.CHF_UPSTREAM_FLAG, u1, u2, w);
    return w;
}

double chf1_neighbour_conductance(SharedData& s, const ChannelPackage& p, const ChannelTables& t, int s1, int s2,
                                  double h1, double h2, float& friction, bool first_iteration) {
    // A head below its datum must not steepen the gradient: with both datums at 10, heads 9 and 12
    // differ by 2, not 3.
    const double u1 = std::max(chf1_flow_laws::segment_datum(s, s1), h1);
    const double u2 = std::max(chf1_flow_laws::segment_datum(s, s2), h2);
    ConductanceParts parts;
    return CHF1_SEGMENT_CONDUCTANCE(p, t, s.SEGPROP(), static_cast<int>(s.chf_rows()), s1, s2,
                                    chf1_upstream_weight(p, u1, u2), u1 - u2, h1, h2, friction, first_iteration,
                                    parts);
}

double chf1_structure_value(SharedData& s, ChannelPackage& p, const ChannelTables& t, int kind, int index,
                            double h1, double h2, double delta, double w, double d1, double d2) {
    const StructureClock clock{s.TOTIM, s.TMIN, s.DELT, s.ISS};
    return CHF1_STRUCTURE_FLOW(p, t, kind, index, h1, h2, delta, std::max(d1, d2), w, d1, d2, clock);
}

StructureRule chf1_structure_rule(SharedData& s, ChannelPackage& p, int structure) {
    StructureRule rule;
    if (p.MXRULS <= 0) return rule;
    // The result is left in p.rules, so it is copied out at once and the returned rule does not
    // depend on later calls.
    strule1(s, p, structure, s.TOTIM, s.KSTP, 0);
    rule.on = true;
    rule.state = p.rules.RULE_STATE;
    rule.qmax = p.rules.RULE_QMAX;
    return rule;
}

double chf1_apply_rule(const StructureRule& rule, int kind, double value, double delta) {
    if (!rule.on) return value;
    double qmax = rule.qmax;
    value *= rule.state;
    // The limit is on the flow, which is conductance times |delta|. A limit of 10 at a difference
    // of 0.5 allows a conductance of 20, and the floor keeps the division finite at equal heads.
    if (kind == CHF_STRUCTURE_CHANNEL || kind == CHF_STRUCTURE_DARCY)
        qmax /= std::max(std::fabs(delta), chf1_flow_laws::MIN_RULE_DIFFERENCE);
    // Limits the magnitude after the opening has been applied and keeps the direction of flow.
    if (std::fabs(value) > qmax) value = std::copysign(qmax, value);
    return value;
}

void chf1_keep_rule_state(ChannelPackage& p, int structure, const StructureRule& rule) {
    // Column 2 starts after the NSTRUCT entries of column 1: with 4 structures, structure 3 is
    // stored at index 6.
    if (rule.on) p.STRKR[chf1_flow_laws::at(p.NSTRUCT + structure - 1)] = rule.state;
}

double chf1_exchange_conductance(const SharedData& s, const ChannelRow& row, const ChannelTables& t, double h) {
    double C = CHF1_SECTION_PROPERTY(h, row, t);
    if (s.ICHFCPL != 0) {
        double f = 0.0;
        SWCPL_DEPTH_FRACTION(h, f, row(CHF_SEG_BED), row(CHF_SEG_RILL) / 2.0);
        C *= f;
    }
    return C;
}

double chf1_bank_weir_conductance(const ChannelPackage& p, const ChannelTables& t, const ChannelRow& row, double hc,
                                  double ho, double zo) {
    const double h_c = std::max(row(CHF_SEG_BED) + row(CHF_SEG_RILL), hc), h_o = std::max(zo, ho);
    // Sorting the levels makes the conductance the same in either direction, with a difference
    // that is not negative. The direction of flow comes from the heads it is later multiplied by.
    const double h_u = std::max(h_c, h_o), h_d = std::min(h_c, h_o);
    return CHF1_WEIR_CONDUCTANCE(h_u, h_d, row, p.GRAVCH, h_u - h_d, p.CWEIRCH, t);
}

}  // namespace pelorin

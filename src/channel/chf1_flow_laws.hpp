#pragma once
// The pieces of the channel connection laws that the channel rows, the
// channel budget and the Newton terms evaluate alike: the datums of the two
// ends of a connection, the direction heads and upstream weight of two
// channel nodes, the conductance of two neighbouring segments, the value of
// a structure, the limit and state a structure's operation rule puts on it,
// the exchange conductance with the cell beneath and the bank-weir
// conductance. Whatever one of these callers computes for a connection, the
// other two compute with the same call.
#include "basic/shared_data.hpp"
#include "channel/chf1.hpp"
#include "channel/chf1_conductance.hpp"
#include "channel/chf1_geometry.hpp"

namespace pelorin {

// Structures of kinds 5 and 7 and plain channel flow (kind 0) are
// conductances; the other kinds are flows from node 1 to node 2.
bool chf1_is_conductance(int kind);

// The datum of global node g as a connection end: a channel node's bed +
// rill height, an overland node's bed + rill height, a cell's bottom; a
// multi-node-well node has none and never limits the flow (the lowest
// 4-byte level).
double chf1_end_datum(SharedData& s, int g);

// The datums of the two ends of a connection of kind `kind`: the two sides
// of channel structure `index` (STRCHNL rows 2 index - 1 and 2 index) for
// kind 5, else the end datums of g1 and g2.
void chf1_connection_datums(SharedData& s, ChannelPackage& p, int kind, int index, int g1, int g2, double& d1,
                            double& d2);

// The upstream weight of node 2 (CHF_UPSTREAM_FLAG) at direction heads u1, u2.
double chf1_upstream_weight(const ChannelPackage& p, double u1, double u2);

// The plain conductance of segments s1, s2 at heads h1, h2 without the
// derivative ratio: direction heads max(datum, h), the upstream weight of
// those, and CHF1_SEGMENT_CONDUCTANCE with their difference. `friction` is
// the stored factor of the pair (computed Darcy-Weisbach), iterated and
// written back when `first_iteration`.
double chf1_neighbour_conductance(SharedData& s, const ChannelPackage& p, const ChannelTables& t, int s1, int s2,
                                  double h1, double h2, float& friction, bool first_iteration);

// The value of structure `index` of kind `kind` between heads h1 and h2:
// CHF1_STRUCTURE_FLOW with the difference delta of the direction heads,
// the upstream weight w, the crest max(d1, d2) and the clock of the step.
double chf1_structure_value(SharedData& s, ChannelPackage& p, const ChannelTables& t, int kind, int index,
                            double h1, double h2, double delta, double w, double d1, double d2);

// The opening and flow limit of a structure's operation rule at the
// present time (strule1, once per connection); without rules (MXRULS 0) a
// rule that changes nothing.
struct StructureRule {
    bool on = false;
    double state = 1.0;   // factor on the value
    double qmax = 0.0;    // largest |flow|
};
StructureRule chf1_structure_rule(SharedData& s, ChannelPackage& p, int structure);
// The value under the rule: scaled by the state and limited to the flow
// limit (per unit of |delta|, at least 1e-4, for the conductances).
double chf1_apply_rule(const StructureRule& rule, int kind, double value, double delta);
// The state of the rule kept as the structure's last applied one (STRKR
// column 2), as the rows and the budget do.
void chf1_keep_rule_state(ChannelPackage& p, int structure, const StructureRule& rule);

// The exchange conductance of the channel section on `row` with the cell
// beneath at stage h, before the wetted and density factors: the section
// property, times the depth fraction over half the rill height with
// ISCHEMEC not 0.
double chf1_exchange_conductance(const SharedData& s, const ChannelRow& row, const ChannelTables& t, double h);

// The bank-weir conductance between the channel at head hc (section on
// `row`) and the overland node at head ho with datum zo: floored levels,
// the higher one upstream, the difference of the two.
double chf1_bank_weir_conductance(const ChannelPackage& p, const ChannelTables& t, const ChannelRow& row, double hc,
                                  double ho, double zo);

}  // namespace pelorin

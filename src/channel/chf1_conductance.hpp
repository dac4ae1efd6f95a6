#pragma once
// The laws of flow between two channel nodes: the diffusion-wave
// conductance of two neighbouring segments (along a reach or across a
// junction) and the flow or conductance of a structure or direct link of
// kinds 1 to 7. Both depend only on their arguments (the friction factor of
// the computed Darcy-Weisbach law is the only value written back): the
// equations, the budgets and the Newton terms call them alike.
#include "channel/chf1.hpp"
#include "channel/chf1_geometry.hpp"

namespace pelorin {

// The by-products of a segment conductance: C = F G Kr before the
// Darcy-Weisbach factor.
struct ConductanceParts {
    double F = 0.0;   // friction term
    double G = 0.0;   // gradient term
    double Kr = 0.0;  // relative conveyance
};

// Conductance between segments s1 and s2 (rows of SEGPROP in `table`): w
// the upstream weight (1: s2 upstream), delta = h1 - h2 of the clamped
// heads, H1 and H2 the heads. `f` is the stored friction factor of the
// connection (computed Darcy-Weisbach only, iterated when
// `first_iteration`). Two adjacent water bodies stop the run.
double CHF1_SEGMENT_CONDUCTANCE(const ChannelPackage& p, const ChannelTables& t, DoubleView table, int ld, int s1,
                                int s2, double w, double delta, double H1, double H2, float& f, bool first_iteration,
                                ConductanceParts& parts);

// The times of one step that a Q-T structure reads.
struct StructureClock {
    double TOTIM = 0.0, TMIN = 0.0, DELT = 0.0;
    int ISS = 0;
};

// Flow from node 1 to node 2 (kinds 1, 2, 3, 4, 6) or conductance (kinds 5
// and 7) of structure `index` of kind `kind`: heads H1, H2, delta = h1 - h2
// of the clamped heads, zmax = max(datum1, datum2), w the upstream weight.
double CHF1_STRUCTURE_FLOW(ChannelPackage& p, const ChannelTables& t, int kind, int index, double H1, double H2,
                           double delta, double zmax, double w, double datum1, double datum2,
                           const StructureClock& clock);

}  // namespace pelorin

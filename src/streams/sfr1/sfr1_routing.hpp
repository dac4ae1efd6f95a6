#pragma once
// Routing of the older streamflow-routing package: the depth-flow relations
// of its segments, the walk down the segment network that gives each reach
// its inflow, and the two steps that use them, the per-iteration
// formulation (SFR1_FORMULATE) and the budget of a time step (SFR1BD).
#include "basic/shared_data.hpp"
#include "streams/gage/gage.hpp"
#include "streams/sfr1/sfr1.hpp"
#include "streams/sfr2/depth_flow.hpp"
#include "streams/stream_lake_views.hpp"

namespace pelorin {

// ------------------------------------------------------------ relations
// The eight-point section and the rating table of the newer package, with
// this package's 4-byte Manning coefficient per subsection, first guess
// (exponent 0.6 and factor 1.1 in 4 bytes) and secant warning layout.
const RelationForm& sfr1_relation_form();
SectionFlow SFR1_XSEC_FLOW(double level, const float* section, float manning, float channel_roughness,
                           float bank_roughness, float slope);
// Depth for `flow`; `passes` receives the passes of the secant search.
SectionDepth SFR1_SECANT_DEPTH(double flow, const float* section, float slope, float manning, int segment,
                               int reach, float channel_roughness, float bank_roughness, int list_unit, int& passes);
TableValue SFR1_TABLE_FLOW_FROM_DEPTH(double depth, const float* table, int points);
TableValue SFR1_TABLE_DEPTH_WIDTH(double flow, const float* table, int points);

// Flow diverted into a segment with specified flow q and IPRIOR from the v
// left in its source, and what the source keeps (4-byte arithmetic).
struct DiversionShare {
    float diverted = 0.0f;
    float remaining = 0.0f;
};
DiversionShare sfr1_diversion(int iprior, float v, float q);

// ------------------------------------------------------------ network
enum class Sfr1Pass { Formulate, Budget };

struct Sfr1Network : StreamLakeViews {
    Sfr1Network(SharedData& s, Sfr1Package& p, Sfr1Pass pass);

    SharedData& s;
    Sfr1Package& p;
    StreamLakeInterface& i;
    Workspaces& ws;
    Sfr1Pass pass;
    SegmentArrays a;
    View<float> diverted, lake_slope;
    double inflow = 0.0;   // inflow of the reach last processed

    float& reach(int row, int l) { return i.reach_value(ws, row, l); }
    int reach_code(int row, int l) { return i.reach_index(ws, row, l); }
    float& flows(int row, int l) { return i.REACH_FLOWS(ws)(static_cast<std::size_t>((l - 1) * 5 + row)); }

    // Clears the three lake links (the budget the two flows only).
    void clear_lake_links();
    // Inflow of reach l; a segment's first reach also stores the outflow of
    // the segment just finished and serves the diversions drawn from it.
    double reach_inflow(int l);
    // Cell of reach l: the first layer from the reach's own down whose
    // IBOUND is not 0, else its own layer (global node and layer).
    int reach_node(int l, int& layer);

    // Flow out of a lake at dl above the outlet of `segment` by its
    // relation (the formulation's 4-byte exponent, or 5/3 in the budget).
    double outlet_flow(int segment, int first_reach, double dl, bool single_exponent);

private:
    double lake_inflow(int segment, int first_reach);
    void serve_diversions(int source);
    double tributary_inflow(int segment);
};

// ------------------------------------------------------------ steps
// Formulate row 22 (SFR_VERSION_SWITCH 0): inflow, depth, stage and
// streambed leakage of every reach; leakage into HDIAG and RHS.
void SFR1_FORMULATE(SharedData& s, Sfr1Package& p);
// Budget row 22: the routing once more with the converged heads, the
// "  STREAM LEAKAGE" entry, the records, listing, segment-flow file,
// nodal and zone sums, and the stream gages.
void SFR1BD(SharedData& s, Sfr1Package& p, GagePackage& gage);

}  // namespace pelorin

#pragma once
// Routing down the segment network, shared by the formulation and the
// budget: the inflow of each reach (specified headwater inflow, the
// completed segment's outflow, the link to a feeding lake, the diversions
// drawn from the segment just completed, the tributary sum) and the
// storing of segment outflows. The two callers walk the reaches in order
// and apply their own limits to what the reach does with its inflow.
#include "basic/shared_data.hpp"
#include "streams/sfr2/reach_depth.hpp"
#include "streams/sfr2/sfr2.hpp"
#include "streams/stream_lake_views.hpp"

namespace pelorin {

// Flow diverted into a segment from `available` (what is left in its source
// segment) for a specified `rate`: IPRIOR 0 the rate, or the available flow
// when that is smaller; -1 the rate when it is available in full, else 0;
// -2 the rate as a fraction of the available flow; -3 the available flow
// beyond the rate, else 0; any other IPRIOR the rate unchanged. The
// segment number is not used.
float SFR2_DIVERSION_RATE(int iprior, int segment, float available, float rate);

// Inflow of a segment that receives tributaries: its specified inflow plus
// the outflows of every segment flowing into it; a negative sum is set to
// 0 with the warning of the pass (formulation: tributary, budget:
// diversionary). Both stream packages use it.
double tributary_segment_inflow(const SharedData& s, SegmentArrays& a, View<float> segment_outflow, int nss,
                                int segment, bool formulation);

enum class Sfr2Pass { Formulate, Budget };

struct Sfr2Network : StreamLakeViews {
    Sfr2Network(SharedData& s, Sfr2Package& p, Sfr2Pass pass);

    SharedData& s;
    Sfr2Package& p;
    StreamLakeInterface& i;
    Workspaces& ws;
    Sfr2Pass pass;
    SegmentArrays a;
    View<float> diversion_flow, lake_withdrawal;
    double theta = 1.0;   // weight of the current lake stage

    float& reach(int column, int l) { return i.reach_value(ws, column, l); }
    int reach_code(int column, int l) { return i.reach_index(ws, column, l); }

    // Clears the withdrawals (and, in the budget, the outflows handed to
    // the lakes) of all segments.
    void clear_lake_links();
    // Inflow of reach l: the outflow of reach l - 1 within a segment; for a
    // segment's first reach, the segment's inflow after storing the
    // outflow of the segment just completed and serving its diversions.
    double reach_inflow(int l);
    // Reach l's data for the reach solution, with its inflow and the head
    // and IBOUND of its cell.
    ReachInput reach_input(int l, double inflow, double head, int ibound);
    // Stores the outflow of segment `segment` (after its last reach).
    void store_segment_outflow(int segment, float outflow);

private:
    double lake_inflow(int segment, int first_reach);
    void serve_diversions(int source);
    double tributary_inflow(int segment);
};

}  // namespace pelorin

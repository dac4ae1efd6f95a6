#pragma once
// What the transport assembly reads of the channel network and of the
// multi-node wells: their tables, the flows they leave for transport and,
// for the channel, the hydraulic geometry of a segment at a stage. The two
// packages own these tables; the transport helpers only read them through
// the views and callables below, which the assembly fills from the
// packages. A run without channel nodes or wells passes the empty defaults.
//
// Numbering. Segment s (1..MXCHN of the shared data) is global node
// SUBSURFACE_NODE_COUNT + OLF_NODE_COUNT + s. REACH_ENDS, JUNCTION_LIST and
// ILINKS hold global node numbers, GW_CONNECT subsurface cell numbers, every
// other per-segment table segment numbers. The node of well w at layer k is
// SUBSURFACE_NODE_COUNT + OLF_NODE_COUNT + MXCHN + LENDFWL5(w-1) + (k - first
// layer of w + 1), LENDFWL5(0) taken as 0.
#include <cstdint>
#include <functional>

#include "basic/workspace.hpp"

namespace pelorin {

struct ChannelNetwork {
    int NREACH = 0;                // reaches in use
    int MXJUN = 0;                 // junctions
    int MXBRN = 0;                 // most branches of a junction
    int NLINKS = 0;                // direct links
    int ICHLNKS = 0;               // 2: link ends take part in the channel-cell and channel-overland terms again
    int LDSEG = 1;                 // leading dimension of SEGPROP (MXCHN, at least 1)
    View<const std::int32_t> REACH_ENDS;     // (2, NREACH): first and last node of each reach
    View<const std::int32_t> JUNCTION_LIST;  // (0:MXBRN, MXJUN): branch count, then signed nodes
    View<const std::int32_t> GW_CONNECT;     // (MXCHN): cell beneath each segment
    View<const std::int32_t> ILINKS;         // (NLINKS, 3): first node, second node, structure
    View<const float> JUNCTION_FLOWS;        // (MXBRN, MXBRN, MXJUN): flow from branch p to branch q
    View<const float> QLINKS;                // (NLINKS, 3): column 1 the flow from the first to the second node
    DoubleView SEGPROP;                      // (MXCHN, 11), segment fastest
    // Geometry of segment s at stage h, with the segment's own row of
    // SEGPROP: the flow area above its bed, the wetted perimeter taken
    // without the pressurized extension of a full pipe, and the smoothed
    // stored volume with the bed as datum and the rill storage plus the
    // obstruction height as smoothing height.
    std::function<double(int s, double h)> flow_area;
    std::function<double(int s, double h)> wetted_perimeter;
    std::function<double(int s, double h)> segment_volume;

    // What the storage terms read besides: IOBKRCH (2: the obstruction
    // height leaves the storage height), the counts of the seven structure
    // kinds (MXQH, MXQH1H2, MXQHUHD, MXQ1H1Q2H2, MXSTRCH, MXQT, MXQDAR),
    // the two sides of every channel structure (STRCHNL, 2 MXSTRCH rows of
    // the SEGPROP columns, side fastest) and the smoothed stored volume at
    // stage h with smoothing height c of a segment or of a structure side.
    int IOBKRCH = 0;
    int STRUCTURE_KIND_COUNTS[7] = {0, 0, 0, 0, 0, 0, 0};
    int LDSTR = 1;                           // rows of STRCHNL (2 MXSTRCH, at least 1)
    DoubleView STRCHNL;
    std::function<double(int s, double h, double c)> segment_storage_volume;
    std::function<double(int side, double h, double c)> structure_side_volume;

    // Columns of SEGPROP used by transport.
    static constexpr int BOTTOM_WIDTH = 4, BED = 5, BANK = 8, LENGTH = 9, RILL = 10, OBSTRUCTION = 11;
    double segprop(int s, int column) const { return SEGPROP.get((column - 1) * LDSEG + s); }
    double strchnl(int side, int column) const { return STRCHNL.get((column - 1) * LDSTR + side); }
    int first_node(int reach) const { return REACH_ENDS(2 * reach - 1); }
    int last_node(int reach) const { return REACH_ENDS(2 * reach); }
    int branch_count(int junction) const { return JUNCTION_LIST((junction - 1) * (MXBRN + 1) + 1); }
    // Signed node of branch b (1-based) of the junction.
    int branch(int junction, int b) const { return JUNCTION_LIST((junction - 1) * (MXBRN + 1) + 1 + b); }
    float junction_flow(int junction, int p, int q) const {
        return JUNCTION_FLOWS(((junction - 1) * MXBRN + (q - 1)) * MXBRN + p);
    }
    int link_node(int link, int end) const { return ILINKS((end - 1) * NLINKS + link); }
    float link_flow(int link) const { return QLINKS(link); }
};

struct MultiNodeWells {
    int MXFWEL5 = 0;
    int VALUES_PER_WELL = 0;                 // values of one well in FWEL5
    View<const float> FWEL5;                 // (VALUES_PER_WELL, MXFWEL5)
    View<const std::int32_t> LENDFWL5;       // (MXFWEL5): nodes of wells 1..w
    View<const float> QFBCF5;                // (2, NLAY, MXFWEL5): flow to the node below, flow to the cell
    int NLAY = 0;

    int first_layer(int w) const { return static_cast<int>(value(w, 1)); }
    int last_layer(int w) const { return static_cast<int>(value(w, 2)); }
    int row(int w) const { return static_cast<int>(value(w, 3)); }
    int column(int w) const { return static_cast<int>(value(w, 4)); }
    float bottom(int w) const { return value(w, 5); }
    float radius(int w) const { return value(w, 6); }
    // Flow from the node of layer k to the node below (component 1) or to its cell (component 2).
    float flow(int component, int k, int w) const { return QFBCF5(((w - 1) * NLAY + (k - 1)) * 2 + component); }
    // Nodes of wells 1..w-1.
    int nodes_before(int w) const { return w > 1 ? LENDFWL5(w - 1) : 0; }

private:
    float value(int w, int v) const { return FWEL5((w - 1) * VALUES_PER_WELL + v); }
};

}  // namespace pelorin

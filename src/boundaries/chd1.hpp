#pragma once
// Time-varying specified heads: listed nodes of the subsurface grid, the
// overland grid or the channel network are held at a head that moves
// linearly over each stress period from a start head to an ending head.
// The package acts only through IBOUND (every listed node becomes a
// fixed-head node) and the heads (HNEW and HOLD of every listed node take
// the head of the time step); the flows into the fixed-head nodes are
// reported by the constant-head budget of the flow package.
//
// Nodes are numbered in the global node order: subsurface cells, then
// overland nodes, then channel nodes. Entries of a domain that the run does
// not have (overland entries without overland flow, channel entries without
// the channel network) are read, echoed, numbered and kept in the list, but
// they touch neither IBOUND nor the heads: their nodes do not exist in the
// run's global system.
#include <array>
#include <vector>

#include "basic/shared_data.hpp"

namespace pelorin {

// The entry list and its counts. CHD_LIST (read by transport, layout
// binding): MXCHD entries of three 4-byte reals in X, entry after entry:
// the global node number (a whole number stored as a real, read back by
// truncation), the start head and the ending head, both less
// DATUM_ADJUSTMENT. In a period the subsurface entries come first, then the
// overland entries, then the channel entries, each domain in input order.
struct SpecifiedHeadPackage {
    int unit = 0;                  // package file
    int MXCHD = 0;                 // most entries of any stress period, all domains together
    int CHD_COUNT = 0;             // entries of the current period; 0 after the define
    int CHD_LIST_AT = 1;           // 1-based start of CHD_LIST in X
    // Entries of the current list that belong to the subsurface, overland
    // and channel domains (they stand in this order; their sum is CHD_COUNT).
    std::array<int, 3> domain_counts{};
    // The nodes of each domain's entries as last given (outside X). A
    // domain reused by a negative count has no entries in the new list; its
    // nodes are marked fixed again, since another package (the overland
    // period input reading a new IBOUNDOL) may have rewritten their IBOUND.
    std::array<std::vector<int>, 3> domain_nodes;

    View<float> CHD_LIST(SharedData& s) const {
        return s.ws.x_real(CHD_LIST_AT, 3 * static_cast<std::size_t>(MXCHD));
    }
};

// The domains of an entry, in the order their entries stand in the list.
enum class SpecifiedHeadDomain { Subsurface = 0, Overland = 1, Channel = 2 };

// Global node number of an entry: subsurface (layer, row, column) gives
// ((layer - 1) NROW + row - 1) NCOL + column; overland (row, column) gives
// NCOL NROW NLAY + (row - 1) NCOL + column; channel node k gives
// NCOL NROW NLAY + k, plus NCOL NROW when overland flow is on (slot OLF
// at least 1). The overland and channel forms take row and column, or k, in
// `row` and `column` (row unused for a channel node).
int specified_head_global_node(const SharedData& s, SpecifiedHeadDomain domain, int layer, int row, int column);

// The node that entry k (1-based) of the current list holds fixed, or 0
// when the entry belongs to a domain this run does not have.
int specified_head_node(SharedData& s, const SpecifiedHeadPackage& p, int k);

// Define pass, slot CHD: banner, input file, MXCHD, the list reserved
// in X.
void CHD1_ALLOCATE(SharedData& s, SpecifiedHeadPackage& p);
// Start of every stress period: the three domain counts (a negative count
// keeps that domain's nodes fixed at their last heads, marks them fixed
// again in IBOUND where not 0, and places no entry)
// and the entries of each domain, echoed as read and stored with their
// global node; every listed node with IBOUND not 0 becomes a fixed-head
// node. A period whose entries would not fit in MXCHD, or an entry outside
// the grid or the channel network, stops the run. Without adaptive time
// stepping PERLEN becomes the length of the period's steps.
void CHD1_READ_PERIOD(SharedData& s, SpecifiedHeadPackage& p);
// Set-up of every time step (and again after a cut of a failed step):
// HNEW and HOLD of every listed node := start + (end - start) f, with
// f = PERTIM / PERLEN rounded to 4 bytes, in 4-byte arithmetic.
void CHD1_ADVANCE(SharedData& s, SpecifiedHeadPackage& p);

}  // namespace pelorin

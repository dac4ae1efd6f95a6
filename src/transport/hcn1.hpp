#pragma once
// Inflow concentrations at prescribed heads (file type "HCN", slot HCN,
// required in every transport run): the concentration of each species in
// the water that enters the model through a prescribed-head node of the
// grid, the overland domain or the channel network. Outflow through these
// nodes carries the node's own concentration and needs no input.
//
// Life cycle (every transport run):
//   read    HCN1_ALLOCATE     file, mass-flux unit, the arrays placed in
//                             the reservation the transport define step made
//   period  HCN1_READ_PERIOD  the node list rebuilt from the boundary
//                             arrays, the records of each domain
//
// The concentrations are kept by global node number (HCN_INFLOW_CONC has
// TOTAL_NODE_COUNT rows), so that a domain whose records are reused keeps
// them at their nodes when the list of prescribed-head nodes changes. The
// prescribed-head flows (HCN_FLOW) are written by the constant-head budgets
// of the flow packages, by global node, through SharedData::HCN_FLOW().
#include <array>
#include <cstdint>

#include "basic/shared_data.hpp"

namespace pelorin {

struct HeadConcPackage {
    int unit = 0;
    int HCN_CBC_UNIT = 0;          // > 0 file, < 0 printing only
    int HCN_LEAD_DIM = 0;          // TOTAL_NODE_COUNT
    // Prescribed-head nodes found at the last rebuild, per domain and in all.
    // The multi-node-well nodes are held only by flow-and-head entries, which
    // give their inflow concentrations; no record of this file names them.
    int HCN_COUNT_GW = 0, HCN_COUNT_OLF = 0, HCN_COUNT_CHF = 0, HCN_COUNT_WL5 = 0, HCN_COUNT = 0;
    // Record counts of the last period that gave them (subsurface, overland, channel).
    std::array<int, 3> kept_count{};

    // 1-based starts in X, inside the transport reservation HCN_CONC:
    // HCN_INFLOW_CONC (HCN_LEAD_DIM, NSPECI) by global node; HCN_FLOW (N),
    // whose start is also SharedData::HCN_FLOW_AT; HCN_NODE_LIST integer (N).
    int HCN_INFLOW_CONC_AT = 1, HCN_FLOW_AT = 1, HCN_NODE_LIST_AT = 1;

    View<float> HCN_INFLOW_CONC(SharedData& s) const {
        return s.ws.x_real(HCN_INFLOW_CONC_AT, static_cast<std::size_t>(HCN_LEAD_DIM) * s.NSPECI);
    }
    View<float> HCN_FLOW(SharedData& s) const { return s.ws.x_real(HCN_FLOW_AT, static_cast<std::size_t>(HCN_LEAD_DIM)); }
    View<std::int32_t> HCN_NODE_LIST(SharedData& s) const {
        return s.ws.x_int(HCN_NODE_LIST_AT, static_cast<std::size_t>(HCN_LEAD_DIM));
    }
    // Inflow concentration of species `species` at global node n.
    float& inflow_conc(SharedData& s, int n, int species) const {
        return HCN_INFLOW_CONC(s)(static_cast<std::size_t>(species - 1) * HCN_LEAD_DIM + n);
    }
};

// Read pass of every transport run. Without the HCN file (slot HCN below 1)
// the run stops with the line that names what needs it; a reservation
// (hcn_conc_at, hcn_conc_length) shorter than (NSPECI + 2) N stops it too.
void HCN1_ALLOCATE(SharedData& s, HeadConcPackage& p, int hcn_conc_at, int hcn_conc_length);
// Start of every stress period, after every package that writes IBOUND.
// Stops the run when the records exceed the node count, and on a record
// whose layer, row, column, overland row or column or channel node lies
// outside its range.
void HCN1_READ_PERIOD(SharedData& s, HeadConcPackage& p);
// HCN_NODE_LIST := the prescribed-head nodes (negative IBOUND) of the grid,
// then of the overland domain, the channel network and the multi-node
// wells, in node order; the five counts with them.
void HCN1_LIST_SPECIFIED_NODES(SharedData& s, HeadConcPackage& p);

}  // namespace pelorin

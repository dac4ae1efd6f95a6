#pragma once
// The pipe network joined to the aquifer: the conduit recharge file and the
// routing of its share of the cell recharge into the nodes, the per-step
// exchange coefficients of the node cells, and the network solve of every
// outer iteration with the exchange it adds to the node cells' equations.
// Every routine does nothing of its pipe work in a run of conduit layers
// alone (CFP_MODE 2).
#include <cstdint>
#include <vector>

#include "basic/shared_data.hpp"
#include "conduits/cfp1_data.hpp"

namespace pelorin {

// ---------------------------------------------------------------- conduit recharge

// Start of every stress period: resets the two time-series step counters
// (pipe modes), then, with CRCH_UNIT above 0, opens the conduit recharge
// file unless its unit is connected and reads the period's block: a text
// line, the reuse flag CRCH_REUSE (-1 keeps the fractions) and otherwise
// one record "node, fraction" per node, which is echoed. An end of the file
// inside the block leaves the data held and the run goes on; a line that
// cannot be read stops the run with the two-line read-error report, and a
// fraction outside [0, 1] is refused with its file and line.
void CFP1RCH1RP(SharedData& s, ConduitData& c, int CRCH_UNIT);

// Moves each node's fraction of its cell's recharge (RCH_FLUX, volume rates
// per column, NCOL x NROW) into its direct recharge QDIR; a node in a
// fixed-head cell takes nothing. The routing is exact and may run any
// number of times: while the array still holds what the last routing left,
// every node's last share is first given back (nodes in reverse order) and
// then taken anew, so the cell and the node never both carry a share. When
// the recharge writers have marked columns as written since the last
// routing (`written`, one mark per column, cleared here), the array is
// routed at once, at any step: a marked column holds new rates and is taken
// as it stands, an unmarked one gets the last share back first. Otherwise
// routing happens at time step 1 only, and not at all when both the
// fractions and the recharge array (RCH_REUSE_FLAG below 0) are kept from
// the last period.
void CFP1_ROUTE_RECHARGE(SharedData& s, ConduitData& c, View<float> RCH_FLUX, int RCH_REUSE_FLAG,
                         std::vector<std::uint8_t>& written);

// ---------------------------------------------------------------- exchange set-up

// Step set-up of every attempt and decoupled pass: advances the two
// time-series step counters, routes the conduit recharge (CRCH_UNIT above
// 0) and fixes EXCH_WORK and EXCH_COND of every node for the step.
void CFP1_ADVANCE_EXCHANGE(SharedData& s, ConduitData& c, int CRCH_UNIT, View<float> RCH_FLUX, int RCH_REUSE_FLAG,
                           std::vector<std::uint8_t>& written);

// EXCH_WORK (the start heads in the run's first step, else HCON_ITER) and
// EXCH_COND of every node: EXCH_COEF switched off when a tube at the node is dry, or,
// with surface-area dependent exchange, scaled by the wetted tube surface.
// NODE_BOT (and with surface-area dependence NODE_TOP) take the values of
// the node's last tube slot. One listing line per node.
void CFP1_EXCHANGE_COEFFICIENTS(SharedData& s, ConduitData& c);

// The node heads the run starts with, before any pipe solve: a fixed-head
// node at its head; the other nodes of a part of the network that holds a
// fixed head at the levels its laminar tubes give between those heads,
// with no exchange (with one fixed head, its level throughout the part); a
// part without a fixed head, and a node whose tubes carry nothing, empty at
// the node's lowest tube bottom. Element i - 1 is node i.
std::vector<double> CFP1_START_HEADS(SharedData& s, const ConduitData& c);

// ---------------------------------------------------------------- solve and coupling

// pass 1 inside the outer iterations, 2 once after them. Starts the network
// from the all-laminar solution while every tube is laminar, else from the
// heads of the last converged call; solves it by Newton-Raphson against
// HNEW and, when that converged, adds the exchange of every node in an
// active cell to HDIAG and RHS. A pass-1 solve that did not converge leaves
// the outer iteration open (INNER_ITERATION_UNCONVERGED 1). Pass 2 reports
// a solve that did not converge and then leaves in HCON_ITER the heads the
// latest pass-1 call coupled with, or, when that call did not couple
// either, has the budget book no exchange (exchange_in_solution false).
// A part of the network with no fixed head whose exchanges are all closed
// (EXCH_COND 0 or the cell inactive) is held empty: its nodes at their
// lowest tube bottoms, no flow; if such a part takes conduit recharge, its
// heads have no solution and the run stops as a failed step (exit status
// 2) with a line naming the part's nodes on the listing and the console.
void CFP1_SOLVE_AND_COUPLE(SharedData& s, ConduitData& c, int pass);

// The all-laminar network system into CFP_NR_MATRIX, its right side
// (NODE_TOP, or the head a node is held at: held_node_head) into HCON.
void CFP1_LAMINAR_SYSTEM(SharedData& s, ConduitData& c);
// The exchange of every node in a cell with IBOUND above 0 (node_exchange
// at HCON_ITER) into the cell equation, in 8-byte arithmetic from the stored
// values: while the cell head (HNEW) lies above the conduit bottom, HDIAG -=
// EXCH_COND and RHS -= EXCH_COND * max(NODE_BOT, HCON_ITER); at or below it
// the flow EXCH_COND * (max(NODE_BOT, HCON_ITER) - NODE_BOT) into RHS alone.
void CFP1_ADD_EXCHANGE(SharedData& s, const ConduitData& c);

}  // namespace pelorin

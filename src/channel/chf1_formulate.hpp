#pragma once
// The channel rows of the global system, rebuilt at every flow iteration of
// a coupled run, after the overland rows: exchange of every segment with
// its cell (or analytic infiltration), bank weirs to the overland node
// above, the flow along reaches and across junctions, structures and
// direct links (with their operation rules), storage by volume or by top
// width, point sources and sinks, special boundaries, the rows of fixed and
// inactive segments, and the recharge that falls on the channels.
//
// Row i reads sum_j NR_A(i, j) h(j) = NR_RHS(i): a conductance C between i
// and j adds C to A(i, j) and A(j, i) and takes it off both diagonals; a
// transfer Q from i to j adds Q to RHS(i) and takes it off RHS(j); an
// inflow q takes q off RHS(i); an outflow q0 + q' (h - h0) takes q' off the
// diagonal and adds q0 - q' h0 to RHS(i). Fixed segments are held at HNEW
// and inactive ones at the no-flow head by a diagonal of 1.0E20.
#include "basic/shared_data.hpp"
#include "boundaries/rsf4.hpp"
#include "channel/chf1.hpp"
#include "overland/ifl1.hpp"

namespace pelorin {

// Every flow iteration (slot CHF on), right after the overland
// formulation when that is on: clears the channel rows and the entries of
// other rows that only channel terms fill, assembles the channel terms
// (CHF1_BUILD_TERMS), then moves the recharge onto the channels (recharge
// on, ICHRCH not 0); with overland flow on it ends by tying the overland
// rows still empty once its bank weirs are in them (OLF1_TIE_EMPTY_ROWS).
// An entry the terms need that the pattern lacks stops the run (with IBONO
// set the term is left out: the pattern was built for the activity of the
// read pass).
void CHF1_FORMULATE(SharedData& s, ChannelPackage& p, InfiltrationPackage& ifl, RechargePackage& rsf4);
void CHF1_BUILD_TERMS(SharedData& s, ChannelPackage& p, InfiltrationPackage& ifl);

// The node that took the recharge of column `position` (1..NCOL NROW)
// before the channels take their share of it: the overland node above where
// overland flow is on and that node is not inactive, else the cell the
// recharge option gives (the top layer, layer IRCH, or the highest cell
// that is not inactive). 0 when that node is not active: the column's
// recharge went nowhere.
int chf1_recharge_source(SharedData& s, const RechargePackage& rsf4, int position);

}  // namespace pelorin

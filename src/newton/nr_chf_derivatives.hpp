#pragma once
// Newton-Raphson terms of the channel rows. The channel formulation loads
// its rows with lagged coefficients: the conductance or flow of every
// connection between channel nodes, the exchange conductance with the cell
// beneath each node and the bank-weir conductance to the overland node
// above it, each evaluated once at the heads of the iteration. These
// routines turn them into the linearisation of the same equations:
//  - every channel node (coupled schemes only): the derivative of the
//    exchange conductance by the higher of channel and cell head enters the
//    channel row and the cell row (the lagged conductance stays); then the
//    bank weir (one-sided derivatives of the weir conductance at the
//    unperturbed difference, smoothed effective heads);
//  - every reach pair, junction pair and direct link: the value at the
//    present heads and with each head raised by one step gives the two
//    derivatives, which replace the lagged entries (conductances: the
//    derivative cut at 0 times the effective difference plus the
//    conductance; explicit flows: the flow's own derivatives); structures
//    take their operation rule once per connection; after a
//    channel-structure link with ICHLNKS 2 its channel ends get the
//    exchange and weir terms of their side sections;
//  - a channel row whose diagonal is still practically 0 is tied at its head.
// Each term J added to NR_A is matched by J h in NR_RHS of the same row, so
// the solve yields the Newton update.
#include "basic/shared_data.hpp"
#include "channel/chf1.hpp"
#include "overland/ifl1.hpp"

namespace pelorin {

// Every outer iteration with NR_FLAG not 0 and the channel package on,
// right after the overland Newton terms and before the solve (and in the
// decoupled surface iterations with the same data): the channel rows,
// the rows of the cells beneath and of the overland nodes above must hold
// the formulation of the present heads. Continues in NR_CHF_CONNECTION_TERMS.
void NR_CHF_DERIVATIVES(SharedData& s, ChannelPackage& p, const InfiltrationPackage& infiltration);

// The work: per channel node the cell exchange (not at a node listed for
// analytic infiltration while that package is on; with ISCHEMEC 0 not for
// rectangles; never with a decoupled scheme, ISCHEMEC 2 or 3, whose
// exchange the decoupled terms carry) and the bank weir; the reaches, the
// junction pairs and the links; the empty rows (diagonal below 1e-15:
// -1e20 with ISCHEMEC 0, else -1). A pair the pattern lacks takes no term
// in either row. No head is changed.
void NR_CHF_CONNECTION_TERMS(SharedData& s, ChannelPackage& p, const InfiltrationPackage& infiltration);

}  // namespace pelorin

#pragma once
// The overland terms of the volumetric budget of a time step, with their
// cell-by-cell records, listings, nodal-balance and zone flows and the
// flows that transport reads. Every flow is that of the overland rows of
// the global system evaluated at the heads of the step.
//
// Entries, in this order every step: "     STORAGE OLF", "CONSTANT HEADOLF",
// "  FROM OLF TO GW", "  FROM GW TO OLF", "OLF INFILTRATION",
// "SOURCE-SINKS OLF", then "SPECIAL BOUNDARY" whenever the package
// reserves special boundaries (with zero rates in a period without any, so
// that the later entries keep their places), "   OLF  RECHARGE" with the
// recharge package on, " OLF EVAPORATION" with IOLEVP not 0.
//
// Analytic infiltration leaves the model: it is booked as the rate out of
// "OLF INFILTRATION", never in the two exchange entries, the nodal balance
// or the transport exchange plane; at a fixed node the constant-head term
// supplies it as a rate in.
//
// Save mode of the records: 0 none (ICBCFL 0 or ICHCOL not above 0), 2 the
// compact forms (ICBCFL 2), else 1 the full records; every record is one
// layer of NCOL x NROW on unit ICHCOL. Listed lines (ICHCOL below 0) go to
// the listing and to unit |ICHCOL|.
#include "basic/shared_data.hpp"
#include "boundaries/rsf4.hpp"
#include "overland/ifl1.hpp"
#include "overland/olf1.hpp"

namespace pelorin {

inline constexpr int OLF_NO_RECORD = 0, OLF_FULL_RECORDS = 1, OLF_COMPACT_RECORDS = 2;

// The save mode of the step from ICBCFL and ICHCOL.
int olf1_save_mode(const SharedData& s, const OverlandPackage& p);

// Budget phase of every step (slot OLF): all overland entries in order.
void OLF1_BUDGET(SharedData& s, OverlandPackage& p, InfiltrationPackage& infiltration, RechargePackage& recharge);

// Face flows (whether or not the flows are saved) and the exchange with the
// uppermost cell of each column, into BUFF, the nodal balance, the zone
// pairs and, in transport runs, the three overland planes of the transport
// face flows. With output_flag 1 also the records "FLOW RIGHT OLF N",
// "FLOW FRONT OLF N" and "FLOW OLF TO G-W " and the three exchange entries;
// with output_flag 0 (the flow-only passes) nothing is written and the
// budget table is left alone.
void OLF1_FLOW_BUDGET(SharedData& s, OverlandPackage& p, InfiltrationPackage& infiltration, int save_mode,
                      int output_flag);

// The flow each fixed node (IBOUNDOL below 0) delivers to its four
// neighbours, to the aquifer and over the banks to the channels beneath it
// (channel_weir_flows, when set): BUFF, the nodal balance, the zone flows,
// in transport runs the transport constant-head flows (save mode 0 is
// raised to 1 for the call). With output_flag 1 also the listing, the
// record and the entry "CONSTANT HEADOLF".
void OLF1_CONSTANT_HEAD_BUDGET(SharedData& s, OverlandPackage& p, InfiltrationPackage& infiltration, int& save_mode,
                               int output_flag);

// The outflow of the special boundaries of the period and the entry
// "SPECIAL BOUNDARY" (made whenever the package reserves boundaries).
void OLF1_SPECIAL_BOUNDARY_BUDGET(SharedData& s, OverlandPackage& p, int save_mode);
// The flows for transport of the point sources, the special boundaries and
// (with the recharge package on) the recharge onto the overland nodes at
// the current heads (flow-and-transport runs), with no listing, record or
// budget entry: the flow-only pass of the density species, whose transport
// inside the flow iterations must not wait for the budget pass. The
// recharge columns of the overland nodes are written over: call it after
// the recharge package's own pass, which clears every column.
void OLF1_TRANSPORT_BOUNDARY_FLOWS(SharedData& s, OverlandPackage& p, RechargePackage& recharge);

// The leakance flow from the overland node above into subsurface cell
// `cell`, positive into the cell: the exchange of OLF1_FLOW_BUDGET where the
// cell is the uppermost of its column with IBOUND not 0 and the node
// exchanges with it by leakance; 0 otherwise.
double olf1_link_flow_into_cell(SharedData& s, OverlandPackage& p, InfiltrationPackage& infiltration, int cell);

}  // namespace pelorin

#pragma once
// The channel terms of the volumetric budget of a time step, with their
// cell-by-cell records on ICHCB, their listings, nodal-balance and zone
// flows and the flows that transport reads. Every flow is recomputed from
// the final heads of the step with the laws of the channel rows of the
// global system (channel/chf1_formulate.hpp), so that the table books the
// flows that were solved.
//
// Entries, in this order: "     STORAGE CHF", "CONSTANT HEADCHF", with
// groundwater cells "  FROM CHF TO GW", "  FROM GW TO CHF",
// "CHF INFILTRATION", with overland flow " FROM CHF TO OLF",
// " FROM OLF TO CHF", with links "  FROM LINK NOD1", "  FROM LINK NOD2"
// and, with ICHLNKS 2, " FROM LINK TO GW", " FROM GW TO LINK",
// "FROM LINK TO OLF", "FROM OLF TO LINK"; then "SOURCE-SINKS CHF",
// "CHF SP. BOUNDARY" in every step of a run that reserves special
// boundaries (zero rates in a period without any, so that the later
// entries keep their places) and "   CHF  RECHARGE" with the recharge
// package on and ICHRCH above 0. Each exchange pair carries the same two
// sums with in and out exchanged, so the pair adds nothing to the total.
//
// Records on ICHCB (ICBCFL not 0): "     STORAGE CHF" (transient steps),
// "CONSTANT HEADCHF", "FLOW SEGS OF CHF", "FLOW JUNC OF CHF" (ICHCB above
// 0), "FLOW CHF TO G-W ", "FLOW CHF TO OLF ", "   FLOW IN LINKS", the four
// link-side records, "SOURCE-SINKS CHF" and "CHF SP. BOUNDARY" (ICHCB
// above 0; below 0 these two are formatted lines on the listing and on
// unit -ICHCB, the others printed on the listing).
//
// Rules kept throughout: storage enters the nodal balance as water released
// into the node; analytic infiltration leaves the model and is booked as the
// rate out of "CHF INFILTRATION" (out of the exchange pair and of the cell's
// balance); point sources, special boundaries, recharge and link-side
// storage only at active segments; the flows a fixed segment delivers,
// links and link-side exchanges included, are its constant-head term; the
// bank weir books its conductance times the difference of the two heads, as
// the rows solve it.
#include <functional>

#include "basic/shared_data.hpp"
#include "boundaries/rsf4.hpp"
#include "channel/chf1.hpp"
#include "overland/ifl1.hpp"

namespace pelorin {

// CHF_BUDGET_PASS: 1 in the budget phase (records, entries, observation and
// trigger values), 0 in the transport-flow passes (the flows alone).
inline constexpr int CHF_TRANSPORT_FLOW_PASS = 0, CHF_BUDGET_PASS = 1;

// Budget phase of every step (slot CHF): all channel entries in order.
void CHF1_BUDGET(SharedData& s, ChannelPackage& p, InfiltrationPackage& ifl, RechargePackage& rsf4);

// The flow every fixed segment (IBOUND below 0) delivers to its cell (or
// infiltration), its overland node, its reach neighbours, its junction
// partners and through its links and link sides, into CHF_OUT_BUFFER, the
// nodal balance, the zone flows and, in transport runs, the channel part of
// the constant-head flows (save_flag raised to 1 for the call and restored).
// In the budget pass also the record and the entry "CONSTANT HEADCHF".
void CHF1_BUDGET_CONSTANT_HEAD(SharedData& s, ChannelPackage& p, InfiltrationPackage& ifl, int& save_flag,
                               int budget_pass);

// Every connection flow of the channel nodes: along reaches, across
// junctions (JUNCTION_FLOWS), to the cells, to the overland nodes, through
// links and between link sides and their cells and overland nodes; the
// three transport columns and QLINKS in transport runs. In the budget pass
// also the records (record_flag 1), the exchange and link entries and the
// flow triggers of the rules.
void CHF1_CELL_BY_CELL_FLOWS(SharedData& s, ChannelPackage& p, InfiltrationPackage& ifl, int record_flag,
                             int budget_pass);

// The point sources of the period at active segments: "SOURCE-SINKS CHF".
void CHF1_BUDGET_SOURCES(SharedData& s, ChannelPackage& p);
// The flows for transport of the point sources and the special boundaries
// at the current heads (flow-and-transport runs), with no listing, record
// or budget entry: the flow-only pass of the density species, whose
// transport inside the flow iterations must not wait for the budget pass.
void CHF1_TRANSPORT_BOUNDARY_FLOWS(SharedData& s, ChannelPackage& p);

// Flow from channel node na to channel node nb at HNEW with the laws of the
// rows: the structure of na's segment when structure_switch is 1 (and the
// segment has one), else the diffusion-wave conductance of the two
// segments (the stored friction factor of the pair, never written back).
double CHF1_SEGMENT_FLOWS(SharedData& s, ChannelPackage& p, int na, int nb, int structure_switch);

// Which budget hands the recharge of the channels over: the recharge
// package's (the columns without an active overland node) or the overland
// budget's (the columns under active overland nodes). Each column's share
// leaves exactly the term that booked it.
enum class ChannelRechargeCaller { Recharge, Overland };

// Takes the recharge that the channel rows moved onto active segments
// (ICHRCH 2) out of the caller's term: its BUFF entry (cbc_mode not 0), the
// nodal balance and zone flows of the node or cell that booked it, its
// transport recharge array (RUN_MODE 1) and its two rates.
void CHF1_RECHARGE_TO_CHANNELS(SharedData& s, ChannelPackage& p, const RechargePackage& rsf4,
                               ChannelRechargeCaller caller, View<float> recharge_mass_flux, int cbc_mode,
                               double& rate_in, double& rate_out);

// Calls `flow` with every bank-weir flow between overland node o (global
// number) and the channel segments and link sides beneath it, as the
// channel budget books it but positive out of the overland node, and with
// whether the segment is itself a fixed head; a connection of two fixed
// heads only with ICHFLG. The overland package's constant-head term adds
// them for fixed overland nodes.
void chf1_weir_flows_of_overland_node(SharedData& s, ChannelPackage& p, int o,
                                      const std::function<void(double q, bool fixed_segment)>& flow);

// The exchange flow of the channel segments above subsurface cell `cell`
// into it (positive into the cell), as the channel budget books it; 0 for a
// cell beneath no segment. The flow package's constant-head term adds it
// for fixed cells.
double chf1_link_flow_into_cell(SharedData& s, ChannelPackage& p, InfiltrationPackage& ifl, int cell);

}  // namespace pelorin

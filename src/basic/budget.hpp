#pragma once
// The volumetric budget of a time step: the one way every package's budget
// routine fills the budget table, the nodal flux balance and the zone
// accumulators, and the listing printers of the budget table and the time
// summary.
//
// How a budget routine uses the helpers (the contract every package keeps):
//
//   1. The driver starts the budget phase of a step with BUDGET_BEGIN_PHASE
//      (the term count back to 1, the nodal balance cleared while it is on)
//      and, when the zone budget is on, the zone package's own reset.
//   2. For every flow Q of a term, at global node n (1-based, the order of
//      HNEW), with Q positive when the budget table counts it as inflow:
//        BUDGET_ADD_NODE_FLOW(s, n, Q)
//      adds Q to the nodal balance and to the term's zone flows. Storage
//      terms too: water released from storage enters the node (Q > 0), water
//      taken into storage leaves it, so that the net flow of a node whose
//      equation is closed is 0. A routine that needs only one side calls
//      the halves BUDGET_ADD_NODAL_FLOW and BUDGET_ADD_ZONE_FLOW.
//      A flow F between two nodes p and q, positive from p into q (a face
//      flow, an exchange between domains):
//        BUDGET_ADD_NODE_TO_NODE_FLOW(s, p, q, F, face)
//      or its halves BUDGET_ADD_NODAL_EXCHANGE and BUDGET_ADD_ZONE_PAIR_FLOW
//      (an exchange whose domain's zones do not come from the zone file adds
//      no pair flow: the caller then calls the nodal half alone).
//      Every node helper does nothing while its flag is 0, so a routine calls
//      them without testing NODAL_BALANCE_FLAG or ZONE_BUDGET_FLAG itself.
//   3. After the flows of a term, once per term:
//        BUDGET_ADD_TERM(s, label, rate_in, rate_out)
//      which is what advances BUDGET_TERM_COUNT. The zone flows of step 2
//      are therefore filed under the entry the term is about to take: call
//      the node helpers for a term BEFORE its BUDGET_ADD_TERM.
//   A pass that only wants the flows (BUDGET_PASS_FLAG 0, the flow-only
//   passes of density-coupled transport) makes no BUDGET_ADD_TERM call; its
//   node-helper sums are wiped by the next BUDGET_BEGIN_PHASE.
//
// The table grows with the number of terms: entry m is created (all zero)
// the first time a step reaches it, and keeps its cumulative volumes from
// step to step, so packages must add their terms in the same order in every
// step, as the driver's fixed budget order ensures.
#include <span>
#include <string_view>

#include "basic/budget_warnings.hpp"
#include "basic/shared_data.hpp"

namespace pelorin {

// ---------------------------------------------------------------- budget table

// Start of a budget phase: BUDGET_TERM_COUNT := 1 and, while
// NODAL_BALANCE_FLAG is above 0, both planes of ALISTMB := 0. The cumulative
// volumes of the table are kept.
void BUDGET_BEGIN_PHASE(SharedData& s);

// One term at entry m = BUDGET_TERM_COUNT: rate in and rate out := the
// values rounded to 4-byte reals; cumulative in and out += those 4-byte
// rates times DELT (product and sum in 8-byte arithmetic, stored as 4-byte
// reals); label := the text blank-padded or cut to 16 characters;
// BUDGET_TERM_COUNT += 1.
void BUDGET_ADD_TERM(SharedData& s, std::string_view label, double rate_in, double rate_out);

// The same for a term that knows its volumes rather than its rates (storage
// terms that "add the volumes themselves"): rates := the given 4-byte values,
// cumulative pair += the given volumes (8-byte sum, stored as 4-byte reals).
void BUDGET_ADD_TERM_VOLUMES(SharedData& s, std::string_view label, float rate_in, float rate_out,
                             double volume_in, double volume_out);

// A step that solves no flow in a run with flow (a later step of a steady
// period): the flow of the period's solved step stands over this step as
// well, so the cumulative volumes of every term of the table grow by its
// rates times this step's DELT (8-byte arithmetic, stored as 4-byte reals).
// The rates are kept.
void BUDGET_CARRY_RATES(SharedData& s);

// ---------------------------------------------------------------- nodal balance and zones

// Which directional zone-pair array a node-to-node flow also enters.
enum class ZoneFace { None, Right, Front, Vertical };

// Flow Q (positive into the node, by the sign of the budget term) at global
// node n: BUDGET_ADD_NODAL_FLOW and BUDGET_ADD_ZONE_FLOW with the same Q.
void BUDGET_ADD_NODE_FLOW(SharedData& s, int n, double q);
// While NODAL_BALANCE_FLAG > 0: ALISTMB(n,1) += Q, ALISTMB(n,2) += |Q|, each
// sum in 8-byte arithmetic stored back as a 4-byte real.
void BUDGET_ADD_NODAL_FLOW(SharedData& s, int n, double q);
// While ZONE_BUDGET_FLAG > 0, with z = ZONE_NUMBERS(n) and t =
// BUDGET_TERM_COUNT: nothing when z is 0 or Q is 0; Q > 0 adds Q to
// ZONE_FLOWS(1, t, z), Q < 0 adds -Q to ZONE_FLOWS(2, t, z). The term range
// of ZONE_FLOWS grows to t when needed.
void BUDGET_ADD_ZONE_FLOW(SharedData& s, int n, double q);

// Flow F from node p into node q: BUDGET_ADD_NODAL_EXCHANGE and
// BUDGET_ADD_ZONE_PAIR_FLOW with the same arguments.
void BUDGET_ADD_NODE_TO_NODE_FLOW(SharedData& s, int p, int q, double f, ZoneFace face);
// While NODAL_BALANCE_FLAG > 0: ALISTMB(p,1) -= F, ALISTMB(q,1) += F and |F|
// to plane 2 of both.
void BUDGET_ADD_NODAL_EXCHANGE(SharedData& s, int p, int q, double f);
// While ZONE_BUDGET_FLAG > 0: nothing when either node is inactive (IBOUND
// 0), both are fixed-head nodes, both have the same zone, or F is 0.
// Otherwise, with a the smaller and b the larger zone, |F| is added to
// ZONE_PAIR_FLOWS(1, a, b) when the flow enters the node of zone a and to
// ZONE_PAIR_FLOWS(2, a, b) when it leaves it, and the same to the entry of
// the directional array of `face` (none for ZoneFace::None).
void BUDGET_ADD_ZONE_PAIR_FLOW(SharedData& s, int p, int q, double f, ZoneFace face);

// Element access (1-based, as the accumulators are described in
// shared_data.hpp). zone_flow grows the term range to `term` when needed.
float& alistmb(SharedData& s, int node, int plane);
double& zone_flow(SharedData& s, int direction, int term, int zone);
double& zone_pair_flow(SharedData& s, std::vector<double>& pairs, int direction, int zone_a, int zone_b);

// ---------------------------------------------------------------- listing

// The volumetric budget table of terms 1..BUDGET_TERM_COUNT-1 on LIST_UNIT,
// headed by the step and period; nothing at all when no term was recorded.
// Changes nothing.
void BAS5_PRINT_BUDGET(const SharedData& s);

// The percent discrepancy of the step's rates as BAS5_PRINT_BUDGET prints
// it, unrounded: 100 (RIN - ROUT) / D, D the mean of RIN and ROUT when that
// is above the 4-byte 1E-4, else 1. 0 when no term was recorded.
double BUDGET_RATE_DISCREPANCY(const SharedData& s);
// The rates of the step's table as the budget warning judges them: RIN and
// ROUT, and the largest rate of a term.
BalanceRates BUDGET_RATES(const SharedData& s);

// Step length, period time and total time, in seconds to years when the time
// unit is known (ITMUNI 1 to 5), else unit-less. Also called with the times
// of a sub-step, hence the explicit arguments.
void BAS5_PRINT_TIME_SUMMARY(int kstp, int kper, double delt, double pertim, double totim,
                             int itmuni, int list_unit);
// The same for the current step of the run.
void BAS5_PRINT_TIME_SUMMARY(const SharedData& s);

}  // namespace pelorin

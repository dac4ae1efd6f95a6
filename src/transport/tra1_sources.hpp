#pragma once
// Solute sources and sinks of the boundary packages in the transport system
// of one species, and the step averages of the flow-and-head package.
//
// The system is the global one (NR_A, NR_RHS over the pattern of NR_IA and
// NR_JA) as the assembly left it; every term here touches diagonals and
// right-hand sides only, so the off-diagonal part that the matrix reuse
// keeps stays as assembled. The rule is the same for every package: a flow
// into the model (Q > 0) carries mass at the package's inflow
// concentration and goes to the right-hand side; a flow out (Q <= 0)
// carries the node's own concentration and goes to the diagonal. Flows are
// the 4-byte values the flow budgets stored; Q C is formed in 4 bytes.
#include "basic/shared_data.hpp"
#include "boundaries/drn1.hpp"
#include "boundaries/et2.hpp"
#include "boundaries/evt1.hpp"
#include "boundaries/fhb1.hpp"
#include "boundaries/ghb1.hpp"
#include "boundaries/res1.hpp"
#include "boundaries/riv1.hpp"
#include "boundaries/rsf4.hpp"
#include "boundaries/wel1.hpp"
#include "landuse/ipt1.hpp"
#include "transport/hcn1.hpp"
#include "transport/pcn1.hpp"
#include "transport/tra1.hpp"

namespace pelorin {

struct OverlandPackage;
struct ChannelPackage;
struct WaterSupplyPackage;

namespace tra1_sources {
// The layer an areal package acts on in column c: option 1 the top layer,
// 2 the layer array's value, any other the first layer whose IBOUND is not
// 0 (layer 1 when none). A layer index outside the grid gives 0: no term.
int areal_layer(SharedData& s, int option, const View<std::int32_t>& layers, int c);
// The cell taken by walking down from layer 1: the first with IBOUND > 0,
// passing inactive cells; a fixed-head cell ends the search (0: no term).
int highest_active_cell(SharedData& s, int c);
// The cell that the reservoir over column c reaches by the package's layer
// option (0: none), and reservoir m's concentration of the species at the
// elapsed share of the stress period.
int reservoir_cell(SharedData& s, ReservoirPackage& p, int c);
float reservoir_conc(SharedData& s, ReservoirPackage& p, int m, int species);
}  // namespace tra1_sources

// The packages whose terms the dispatcher forms; a package whose IUNIT slot
// is off is not read.
struct TransportBoundaryPackages {
    TransportPackage& tra1;
    PrescribedConcPackage& pcn1;
    HeadConcPackage& hcn1;
    WellPackage& wel1;
    FlowHeadPackage& fhb1;
    DrainPackage& drn1;
    RechargePackage& rsf4;
    EvapotranspirationPackage& evt1;
    EtSegmentsPackage& et2;
    InterceptionPackage& ipt1;
    RiverPackage& riv1;
    GhbPackage& ghb1;
    ReservoirPackage& res1;
    // The surface packages (absent in a run without overland or channel nodes).
    OverlandPackage* olf1 = nullptr;
    ChannelPackage* chf1 = nullptr;
    // The water-supply systems (absent in a run without land use).
    WaterSupplyPackage* wss = nullptr;
};

// The one-node term at node n with diagonal position p (normally NR_IA(n)):
// Q > 0 with mode 1 fixes the node at C (diagonal -1e20, right-hand side
// -C 1e20); Q > 0 otherwise RHS -= Q C; Q <= 0 with mode 2 RHS -= Q;
// Q <= 0 otherwise diagonal += Q.
void TRA1_FORMULATE_NODE_TERM(SharedData& s, int n, float q, float c, int mode, int p);
// The same at the node's own diagonal.
void TRA1_FORMULATE_NODE_TERM(SharedData& s, int n, float q, float c, int mode = 0);

// Every boundary term of species `species`, in the fixed package order:
// prescribed concentrations, wells, flow-and-head flows, drains, recharge,
// the two ET packages, complex ET, rivers, general heads, fractured wells,
// multi-node wells, prescribed heads, reservoirs, then the overland,
// channel and water-supply terms. Sets IPT_LAYER_COUNT of the transport
// package.
void TRA1_FORMULATE_BOUNDARIES(SharedData& s, const TransportBoundaryPackages& b, int species);

// The package routines of the dispatcher.
// Saves each entry's row (and right-hand side) of the species, then fixes
// the node at the entry's concentration. Entries at inactive nodes are
// skipped; a switched entry takes part only while its node's prescribed-head
// flow is zero or inflow (HEAD_INFLOW_FLAG >= 1).
void TRA1_FORMULATE_PCN(SharedData& s, const TransportPackage& t, PrescribedConcPackage& p, int species);
void TRA1_FORMULATE_WEL(SharedData& s, WellPackage& p, int species);
void TRA1_FORMULATE_FHB(SharedData& s, FlowHeadPackage& p);
// Drains take only while the head (rounded to 4 bytes) is above their
// elevation, and carry no mass in. With return flow the returned share
// enters an active return cell at the drain cell's concentration.
void TRA1_FORMULATE_DRN(SharedData& s, DrainPackage& p);
void TRA1_FORMULATE_DRN2(SharedData& s, DrainPackage& p, int species);
// Recharge of every column, the ponded water above the receiving cell and
// the seepage faces.
void TRA1_FORMULATE_RCH(SharedData& s, const TransportPackage& t, RechargePackage& p, int species);
void TRA1_FORMULATE_EVT(SharedData& s, EvapotranspirationPackage& p, int species);
void TRA1_FORMULATE_ETS(SharedData& s, EtSegmentsPackage& p, int species);
void TRA1_FORMULATE_IPT(SharedData& s, const TransportPackage& t, InterceptionPackage& p, int species);
void TRA1_FORMULATE_RIV(SharedData& s, RiverPackage& p, int species);
void TRA1_FORMULATE_GHB(SharedData& s, GhbPackage& p, int species);
void TRA1_FORMULATE_FWL4(SharedData& s, int species);
void TRA1_FORMULATE_WL5(SharedData& s, int species);
void TRA1_FORMULATE_CHD(SharedData& s, HeadConcPackage& p, int species);
void TRA1_FORMULATE_RES(SharedData& s, ReservoirPackage& p, int species);

// Start of every species pass with the flow-and-head package on: the mean
// flow of each flow entry over the step (into its current rate) with its
// flow-weighted inflow concentration CBDFV, and the inflow concentration of
// the prescribed-head nodes that are head entries.
void TRA1_FHB_STEP_AVERAGES(SharedData& s, FlowHeadPackage& p, HeadConcPackage& hcn, int species);

// The row of entry `entry` and species `species` as TRA1_FORMULATE_PCN saved
// it: value of position `position` (1 = the diagonal; full rows only beyond
// 1), and the right-hand side.
double pcn_saved_value(SharedData& s, const PrescribedConcPackage& p, int entry, int position, int species);
double pcn_saved_rhs(SharedData& s, const PrescribedConcPackage& p, int entry, int species);

}  // namespace pelorin

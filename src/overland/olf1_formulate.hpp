#pragma once
// The overland rows of the global sparse system, rebuilt at every flow
// iteration of a coupled run (ISCHEME 0 or 1): the diffusion-wave
// conductances of the x and y faces, the link of each node to the uppermost
// active cell of its column (ISCHEME 0 plain, 1 scaled by the depth fraction
// over the rill height), analytic infiltration, storage in the smoothed
// depth with rill and obstruction heights, point sources and sinks,
// evaporation, special outflow boundaries, recharge onto the land surface,
// and the rows of fixed and inactive nodes.
//
// Row g reads sum_j NR_A(g, j) h(j) = NR_RHS(g): a conductance C between g
// and j adds C to NR_A(g, j) and subtracts it from NR_A(g, g); an inflow q
// subtracts q from NR_RHS(g); a head-dependent flow Q(h) into the node with
// slope D adds D to NR_A(g, g) and D h - Q(h) to NR_RHS(g). Of the
// groundwater rows only the linked cells are touched: their link entry is
// set (the loader of the cell equations leaves link entries alone) and the
// conductance is taken off their diagonal.
//
// Flow terms act only where they are formulated for the equations: point
// sources, evaporation, storage, special boundaries and recharge at active
// nodes (IBOUNDOL above 0), infiltration and the link at active and fixed
// nodes; nothing is written into a row or an entry the pattern does not hold.
#include "basic/shared_data.hpp"
#include "boundaries/rsf4.hpp"
#include "overland/ifl1.hpp"
#include "overland/olf1.hpp"

namespace pelorin {

// Every flow iteration (slot OLF on, not decoupled), after the cell
// equations are loaded: clears the overland rows and the link entries of
// the grid rows, updates the relative conductances and assembles the rows.
// Infiltration uses the package's overland list when slot PRL is on, the
// recharge terms the recharge package's RECH and PNDEL when slot RCH is on.
// The rows of active nodes are tied once every surface term is in them
// (OLF1_TIE_EMPTY_ROWS): here, or with the channel package on (slot CHF) at
// the end of the channel formulation, which the driver runs next.
void OLF1_FORMULATE(SharedData& s, OverlandPackage& p, InfiltrationPackage& infiltration, RechargePackage& recharge);

// An active node whose row is still empty (|NR_A(g, g)| < 1e-10) once the
// overland terms, the recharge onto the land surface and the channel's bank
// weirs are in it is tied to its head: diagonal -beta, NR_RHS -= beta h. A
// row that any of those terms joins is solved, not held. beta is 1e20
// (4-byte) with ISCHEME 0 while the row carries no flow either (NR_RHS 0):
// any head solves it, and the node is held. Otherwise beta is 1: a node
// that receives water it has no way to pass on (a dry node under rain, for
// one) then moves by that inflow in each iteration, so the head-change test
// sees it, where 1e20 would hold it and lose the water from the equations.
void OLF1_TIE_EMPTY_ROWS(SharedData& s);

// Outflow coefficient K of a special boundary at head h, so that the
// outflow is K (h - level): level = bed + rill height of the node rounded to
// 4 bytes; 0 at or below it. Type 1 (zero depth gradient): W c d^e sqrt(S)
// with the law's coefficient c (4-byte) and exponent e of the roughness
// across the boundary (x for direction 0, y for 1, their mean for 2); any
// other type (critical depth): W sqrt(g d); d = h - level.
double OLF1_SBC_CONDUCTANCE(SharedData& s, const OverlandPackage& p, double h, float slope, int node, float width,
                            int direction, int type, double& level);

// The relative conductances from HNEW outside a formulation (after a
// backtracking step and after the saturation update): per side of every
// node in EKRSIL (KRSILOL not 0; with KRSILOL 1 the base and obstruction
// height of the neighbour on that side when its base is the higher), or
// per node in OLF_REL_CONDUCTANCE (KRSILOL 0). Nodes with IBOUNDOL 0 keep
// their values.
// The analytic-infiltration outflow of overland node k (entry e of the
// overland list) at the given head, positive out of the surface: the
// entry's rate at TOTIM less its ponding time, scaled by the depth factor
// over 1e-4 above the bed (4-byte).
double olf1_infiltration_outflow(SharedData& s, InfiltrationPackage& ifl, int k, int e, double head);

// The first cell of the column of overland node k, from layer 1 down, whose
// IBOUND is not 0; 0 when there is none.
int olf1_uppermost_cell(SharedData& s, int k);

// The buoyancy transfer of a connection of conductance C from global node
// gA to gB: per density species (rho - RFRESH) / RFRESH / c0 (4-byte) x C
// x the concentration weighted by wA and wB x the elevation difference dz.
double olf1_buoyancy_transfer(SharedData& s, int gA, int gB, double wA, double wB, double C, double dz);

void OLF1_REL_CONDUCTANCE_GRID(SharedData& s, OverlandPackage& p);
void OLF1_REL_CONDUCTANCE_NODES(SharedData& s, OverlandPackage& p);

}  // namespace pelorin

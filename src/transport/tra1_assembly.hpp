#pragma once
// The helpers with which the transport step assembles the equations of one
// species over all nodes of the global numbering: dispersion between grid
// cells, overland nodes, channel nodes and the subsurface; the advective
// terms of one connection with upstream, Peclet-blended or flux-limited
// face values; the searches for the node upstream of an upstream node; the
// Courant numbers of the step; first-order decay, production from parent
// species and the immobile domain of dual-domain cells.
//
// The system. The helpers work in the storage of the global system
// (newton/global_system.hpp): NR_A on the pattern NR_IA / NR_JA, the
// diagonal of row n first (NR_IA(n)), and NR_RHS. Row n reads
//   sum over m of A(n,m) C(m) = RHS(n).
// A coupling c between n and m adds +c to A(n,m) and A(m,n) and -c to both
// diagonals; an explicit flux F into n out of m subtracts F from RHS(n) and
// adds it to RHS(m); decay goes to the diagonal with a minus sign and a
// source is subtracted from the right-hand side. Nothing adds a position to
// the pattern: a pair missing from it skips the row that lacks it (the
// other row still receives its part), and no helper ever writes at
// position 0.
//
// Flows. The face flows for transport are those the flow model left in X
// (TRANSPORT_FACE_FLOWS: per cell to the next column, row and layer; per
// overland node to the next column, row and down into the subsurface; per
// segment to the next segment of its reach, to its cell and to the overland
// node above its cell), each positive in the direction named.
//
// Nothing here reads input; the values these terms divide by (a cell
// thickness, K_gw, the mobile fraction) are refused by the transport input
// where they would vanish.
#include <span>

#include "basic/shared_data.hpp"
#include "transport/tra1.hpp"
#include "transport/tra1_networks.hpp"

namespace pelorin {

// The diffusion data of the species being assembled: the coefficient in the
// active phase, in the inactive phase with its partition factor (K_gw, or
// 1/K_gw when air is the active phase), and in the NAPL phase with its
// factor (passed as 0 and 0).
struct SpeciesDiffusion {
    double Da = 0.0;
    double Di = 0.0, Kp = 0.0;
    double Dn = 0.0, Kn = 0.0;
};

// ---------------------------------------------------------------- grid dispersion

// Couplings of the three forward faces of the active cell n (to n+1,
// n+NCOL, n+NCOL*NROW) with an active neighbour; b is the cell's thickness
// and S its saturation clipped to [1e-20, 1]. Each face coefficient is
// rounded to single precision before it is entered. Leaves the dispersion
// coefficient of each face it forms in p.last_dispersion (x, y, z).
void TRA1_DISPERSION_3D(SharedData& s, TransportPackage& p, int n, float b, double S, const SpeciesDiffusion& d);
// Face coefficient of one face between cells n and m (D DELC b(n) / mean
// DELR, D DELR b(n) / mean DELC, D DELR DELC / dz) from the face velocity
// components and the speed; stores D in p.last_dispersion.
struct FaceVelocity {
    double vx = 0.0, vy = 0.0, vz = 0.0, speed = 1.0;
};
double TRA1_DISPERSION_DIR1(SharedData& s, TransportPackage& p, int n, int m, const FaceVelocity& v, double S,
                            float b, const SpeciesDiffusion& d);
double TRA1_DISPERSION_DIR2(SharedData& s, TransportPackage& p, int n, int m, const FaceVelocity& v, double S,
                            float b, const SpeciesDiffusion& d);
double TRA1_DISPERSION_DIR3(SharedData& s, TransportPackage& p, int n, int m, const FaceVelocity& v, double S,
                            float dz, const SpeciesDiffusion& d);
// ICROSS 1: the cross-derivative dispersion fluxes of every active cell,
// from theta CONC + (1 - theta) CONC_OLD of the species, into NR_RHS.
void TRA1_CROSS_DISPERSION(SharedData& s, TransportPackage& p, int species, float theta);

// ---------------------------------------------------------------- overland and channel dispersion

// Couplings of the wet overland node of areal index a (row i, column j,
// depth at least 1e-20) to its next-column and next-row overland
// neighbours and to the first active cell c below it (none when c is not
// active), dz being half the cell's thickness plus half the depth. Dm is
// the species' diffusion coefficient. Leaves the three D in
// p.last_dispersion.
void TRA1_DISPERSION_2D(SharedData& s, TransportPackage& p, int a, float depth, int c, float dz, double Dm);
// All channel couplings: along the reaches, across junctions, channel to
// cell, channel to overland node, along the direct links.
void TRA1_DISPERSION_CHF(SharedData& s, TransportPackage& p, const ChannelNetwork& chf, double Dm);

// ---------------------------------------------------------------- advection

// Upstream weight of a connection from its grid Peclet number (IACLVL 1):
// Pe = ((ln + lm)/2) / max(1e-9, (a1 + a2)/2); 1 - 1/Pe above 1, else 0.
float TRA1_PECLET_WEIGHT(float ln, float lm, float a1, float a2);

// One connection from node n to node m, as the assembly passes it.
struct AdvectionConnection {
    int n = 0, m = 0;
    float Q = 0.0f;                // flow, positive from n to m
    float ln = 0.0f, lm = 0.0f;    // nodal lengths along the connection
    float weight = 1.0f;           // upstream weight of the connection's family
    // Flux limiter (IACLVL 2 or more): volumes of the upstream, downstream
    // and second-upstream node, and the second-upstream node (0: none).
    double VU = 0.0, VD = 0.0, VUU = 0.0;
    int UU = 0;
};
// Advective coefficients of one connection for the species, by p.IACLVL:
// the midstream part (-1..1), the upstream part (always) and the implicit
// flux-limiter correction (2 or more).
void TRA1_ADVECTION_PAIR(SharedData& s, const TransportPackage& p, const AdvectionConnection& c, int species);

// ---------------------------------------------------------------- upstream searches and flux limiting

// The node that feeds U with its largest inflow, and its water volume;
// node 0 and volume 0 when no inflow into U is positive.
struct UpstreamNode {
    int node = 0;
    double volume = 0.0;
};
// U a grid cell, an overland node, a channel node or a multi-node-well
// node (well w at layer k).
UpstreamNode TRA1_UPSTREAM_NODE(SharedData& s, int U, const ChannelNetwork& chf, const MultiNodeWells& wells);
UpstreamNode TRA1_UPSTREAM_NODE_OLF(SharedData& s, int U, const ChannelNetwork& chf);
UpstreamNode TRA1_UPSTREAM_NODE_CHF(SharedData& s, int U, const ChannelNetwork& chf);
UpstreamNode TRA1_UPSTREAM_NODE_WL5(SharedData& s, int w, int k, const MultiNodeWells& wells);
// van Leer limiter of the connection U -> D with second-upstream node UU.
double TRA1_TVD_LIMITER(SharedData& s, int U, int D, int UU, double VU, double VD, double VUU, int species);
// IACLVL -2 or less: the flux-limiter correction of every connection of the
// grid, overland and channel nodes, time-weighted between the old and the
// current concentrations, into NR_RHS.
// In axisymmetric runs DELC first becomes the circumference through the
// node, 2 pi COLUMN_RADIUS.
void TRA1_TVD_EXPLICIT_RHS(SharedData& s, const TransportPackage& p, int species, float theta,
                           const ChannelNetwork& chf, const MultiNodeWells& wells);

// ---------------------------------------------------------------- Courant numbers

// Largest |Q| over the water volume it passes through, per unit time, of
// every connection family and of all of them; 0 for a family without
// connections.
struct CourantNumbers {
    double overall = 0.0;
    double grid_x = 0.0, grid_y = 0.0, grid_z = 0.0;
    double olf_x = 0.0, olf_y = 0.0, olf_vertical = 0.0;
    double reach = 0.0, junction = 0.0, channel_cell = 0.0, channel_olf = 0.0;
};
CourantNumbers TRA1_COURANT_NUMBERS(SharedData& s, const TransportPackage& p, const ChannelNetwork& chf);

// ---------------------------------------------------------------- decay, chain production, immobile domain

// Decay constants of a node and species in the active phase, on the soil,
// in the inactive phase and in the NAPL phase (the last two only for
// subsurface cells; 0 elsewhere). ILAMWS 1 gives every one the active-phase
// constant.
struct DecayRates {
    float la = 0.0f, ls = 0.0f, li = 0.0f, ln = 0.0f;
};
DecayRates TRA1_CELL_DECAY_RATES(SharedData& s, const TransportPackage& p, int node, int species);

// The phase state of a subsurface cell as the assembly passes it: the
// water-bearing volume (times the mobile fraction with dual domains), the
// active-phase saturation clipped to [0.00101, 1], the inactive-phase
// saturation 1 - S and the NAPL saturation.
struct CellPhases {
    double V = 0.0, S = 1.0, Si = 0.0, Sn = 0.0;
};
// Decay of the dissolved, inactive-phase, NAPL and sorbed mass of cell n,
// to its diagonal; eta is the Freundlich exponent (1 unless LINR is 2).
void TRA1_DECAY_CELL(SharedData& s, const TransportPackage& p, int n, int species, const CellPhases& c,
                     const DecayRates& r, float eta);
// Production of the species in cell n by the decay of parent species
// `parent` (its rates and exponent), with fraction fp, to NR_RHS(n).
void TRA1_CHAIN_SOURCE_CELL(SharedData& s, const TransportPackage& p, int n, int parent, float fp,
                            const CellPhases& c, const DecayRates& r, float eta);
// The same for an overland or channel node (or a structure side at a
// channel node) holding the water volume Vw: dissolved and sorbed mass
// only.
void TRA1_DECAY_SURFACE_NODE(SharedData& s, const TransportPackage& p, int node, int species, double Vw,
                             const DecayRates& r, float eta);
void TRA1_CHAIN_SOURCE_SURFACE_NODE(SharedData& s, const TransportPackage& p, int node, int parent, float fp,
                                    double Vw, const DecayRates& r, float eta);

// The immobile concentration of a dual-domain cell at the new level as a
// linear function of its mobile one: Cim = b - a Cm.
struct ImmobileCoefficients {
    double a = 0.0, b = 0.0;
};
ImmobileCoefficients TRA1_IMMOBILE_COEFFICIENTS(SharedData& s, const TransportPackage& p, int n, int species,
                                                double Vim, double dt);
// CONC_IMMOBILE of the species at every active cell from its CONC.
void TRA1_IMMOBILE_UPDATE(SharedData& s, const TransportPackage& p, int species);

}  // namespace pelorin

#pragma once
// Newton-Raphson terms of the subsurface grid. After the cell equations are
// in the global system as a Picard linearisation (face conductances at the
// present heads), every face whose conductance follows the head gets the
// derivative of its flow by the heads of its two cells. A face conductance
// is taken as K * ((1 - w) * f(n) + w * f(m)): K its value at full
// saturation (COND_ROW_BASE, COND_COL_BASE, COND_VERT_BASE), f the
// saturated fraction (convertible layers) or the relative permeability
// (variably-saturated layers) of a cell, w the upstream weight of m against
// n (KR_UPSTREAM_FLAG). Each term J added to NR_A is matched by J * h added
// to NR_RHS of the same row (h the present heads), so that the solve yields
// the Newton update.
#include <span>

#include "aquifer/bcf4.hpp"
#include "basic/shared_data.hpp"

namespace pelorin {

// A fractured well as its bore terms read it (the first six values of its
// entry in the fractured-well list).
struct FracturedWellBore {
    int first_layer = 0, last_layer = 0, row = 0, column = 0;
    float bottom = 0.0f;   // elevation of the well bottom
    float radius = 0.0f;
};

// Once per outer iteration, after the backtracking test and before the
// Newton terms of the other domains: NR_GW_CELL_DERIVATIVES, then
// NR_GW_NEIGHBOUR_TERMS, then NR_FWL_WELLBORE_TERMS for the fractured wells
// of the stress period (none while that package is off).
void UTIL_NR_GW_JACOBIAN(SharedData& s, Bcf4Package& p);

// NR_GW_CELL_DERIVATIVE(n), the derivative of the head-dependent factor of
// the conductances of cell n, for the cells of layers of type 1, 3 and 4
// (other layers keep their entries); 0 where IBOUND is 0.
//   Without variably-saturated layers: 1e-10 (4-byte) at or below the
//     bottom B, else 1/(T - B) in 4-byte arithmetic, T the top (1e10 in a
//     layer of type 1); no upper limit above the top.
//   With them: (kr(S1) - kr(SATURATION(n))) / NR_PERTURBATION, S1 the
//     saturation at HNEW(n) + NR_PERTURBATION by the soil functions (the
//     pseudo-soil curve with code 0 and in layers of type 4), kr the
//     relative permeability as the formulation evaluates it.
// Part of the flow package (it evaluates the factor as its formulation does).
void NR_GW_CELL_DERIVATIVES(SharedData& s, Bcf4Package& p);

// Top and bottom of the cell at plane position c of layer k (through the
// layer's slabs); false when the layer lacks either.
bool nr_cell_elevations(SharedData& s, int k, int c, float& top, float& bottom);

// The terms of the faces between grid cells of layers of type 1, 3, 4 (row,
// then column faces; vertical faces to the layer below only with soil
// functions on, not below the last layer and not below a layer of type 4).
// For a face of cells n, m with both IBOUND not 0, Q = K * (h(m) - h(n)),
// E = w * Q * d(m) (0 when m is not active, horizontal faces only; 0 on a
// vertical face whose lower layer is not of type 3, whose conductance does
// not carry that cell's relative permeability),
// G = (1 - w) * Q * d(n) (likewise for n), P = h(n) * G + h(m) * E:
// row n (active): A(n,m) += E, A(n,n) += G, NR_RHS(n) += P;
// row m (active): A(m,n) -= G, A(m,m) -= E, NR_RHS(m) -= P.
void NR_GW_NEIGHBOUR_TERMS(SharedData& s);

// The terms of the bore connections of the fractured wells between
// successive layers j, j + 1 of each well: bore conductance
// C = min(1e7, FCONST * pi * radius^4 / |U - V|) between the mid-cells
// (the lower one ending at the well bottom in the last layer), the
// pseudo-soil saturation of the upstream cell as the head-dependent factor.
// A pair is skipped when a cell is inactive, layer j is of type 0 or 2, or a
// cell's layer has no top or bottom elevation.
void NR_FWL_WELLBORE_TERMS(SharedData& s, std::span<const FracturedWellBore> wells, float FCONST);

}  // namespace pelorin

#pragma once
// Pieces of the flow package's cell equations that the formulation, the
// constant-head budget and the face flows share: the relative-permeability
// weighting of a face and the density terms of a face. Internal to the flow
// package, apart from the relative permeability of a cell, which the Newton
// terms of the grid evaluate as the formulation does.
#include <vector>

#include "aquifer/bcf4.hpp"
#include "aquifer/bcf4_saturation.hpp"

namespace pelorin::bcf4_terms {

// One end of a face: its node, its position in its layer (column fastest),
// its soil slab, the layer type handed to the relative permeability, and
// whether its relative permeability enters (else its factor is 1).
struct FaceCell {
    int node;
    int cell;
    int soil_slab;
    int layer_type;
    bool qualifies;
};

// Relative permeability of the cells by the model's soil-function code, with
// the parameters of each cell's soil slab, floored in steady periods only.
class RelativePermeability {
public:
    RelativePermeability(SharedData& s, Bcf4Package& p);
    // Kr at saturation S of a cell; the parameters are loaded only when the
    // code is not 0 and the layer type is not 4.
    double of(double S, int soil_slab, int cell, int layer_type) const;
    // The face value ((1 - w)*KrA + w*KrB)*base, w the upstream weight of
    // the heads of A and B (KR_UPSTREAM_FLAG), stored in 4 bytes. A cell is
    // evaluated only when it qualifies and its weight is not negligible
    // (w < 0.99 for A, w > 0.01 for B).
    float weighted_face(float base, const FaceCell& a, const FaceCell& b) const;

private:
    SharedData& s_;
    SoilFunctionArrays soil_;
    View<float> brooks_corey_n_, s_star_, d_star_;
    DoubleView hnew_, saturation_;
};

// ---------------------------------------------------------------- density

// The density terms of density-dependent runs (NDENS >= 1) take the cell
// thickness and mid-elevation from the per-layer elevations of the
// transport input, which every layer has, whatever its type.
struct DensityCell {
    int node;
    double b;    // top - bottom (4-byte difference)
    double z;    // (top + bottom) * 0.5 (4-byte)
    double S;    // SATURATION raised to at least the 4-byte 1e-20
};
DensityCell density_cell(SharedData& s, int node);
// Stops the run when the transport elevations (or the concentrations and
// the species table) a density-dependent run needs are missing.
void check_density_data(const SharedData& s);

// Factor of a face for the density (KEFFECT > 0) and viscosity (KEFFECT 2)
// of the density species: mean species density / RFRESH, times EMUO / mean
// species viscosity for KEFFECT 2, with the face concentration of each
// species weighted by saturation and thickness.
double density_factor(SharedData& s, const DensityCell& a, const DensityCell& b);

// Buoyancy flow C * sum over the density species of g_s * c_s * (zA - zB),
// g_s = (rho_s - RFRESH) / RFRESH / c0_s in 4-byte arithmetic and c_s the
// face concentration: the part of the flow from A to B that the density
// differences add to the freshwater-head difference.
double buoyancy_flow(SharedData& s, const DensityCell& a, const DensityCell& b, double C);
// The term of one density species (1-based) of that sum.
double buoyancy_term(SharedData& s, const DensityCell& a, const DensityCell& b, double C, int species);

// ---------------------------------------------------------------- slabs and vertical faces

// The slabs of every layer (BCF4_BOTTOM_SLAB, BCF4_TOP_SLAB,
// BCF4_SECONDARY_SLAB), found once per call of a routine; index k is layer k.
struct LayerSlabs {
    explicit LayerSlabs(const SharedData& s);
    std::vector<int> bottom, top, secondary;
};

// Head of the lower cell of a vertical face, in layer `lower_layer`, as the
// vertical flow sees it: raised to the cell's top when that layer is
// convertible (type 2, 3 or 4, averaging code not 40; the codes are all or
// none 40, so the upper layer's code says the same) and the head lies below
// the top. The top is the lower layer's own slab of TOP.
double lower_cell_head(const SharedData& s, const LayerSlabs& slabs, View<float> TOP, int lower_layer, int cell,
                       double head);

}  // namespace pelorin::bcf4_terms

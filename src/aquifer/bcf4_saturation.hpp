#pragma once
// Saturation update of the block-centred flow package: the saturation of the
// active phase of every convertible cell from the current heads, the largest
// change of an update, the head-dependent primary storage of transient
// air-phase runs, and the test that ends a flow pass on small saturation
// changes.
//
// The routines take plain arguments (views of the package's arrays and the
// scalars they read) so that the flow package, the transport-only reader of
// saved flows and the time-varying material properties call them alike.
//
// Array conventions. Cell arrays run column fastest, then row, then layer;
// NRC = NCOL*NROW. HNEW and IBOUND cover the nodes of the global system
// (the subsurface cells first), SATURATION every subsurface cell. Arrays
// held in layer slabs (top and bottom elevations, secondary storage, soil
// parameters) are indexed by slab: cell (j, i) of slab s is element
// (s - 1)*NRC + (i - 1)*NCOL + j. LAYCON holds the layer type of layer k at
// index k - 1 (after the define step's split of the input codes).
#include <cstdint>
#include <span>

#include "basic/workspace.hpp"

namespace pelorin {

// Views of the soil-function arrays of the flow package.
struct SoilFunctionArrays {
    int SOIL_FUNCTION_CODE = 0;
    View<float> SOIL_ALPHA;         // NRC values per soil slab (codes other than 3 and 13)
    View<float> SOIL_BETA;          // the van Genuchten n
    View<float> SOIL_RESIDUAL_SAT;
    int SOIL_TABLE_SIZE = 0;        // rows of each cell's table (codes 3 and 13)
    // Three planes (suction, saturation, relative permeability), each of
    // SOIL_TABLE_SIZE entries of NLAY slabs of NRC values: plane q, entry p,
    // soil slab s, cell position c at ((q*SIZE + p - 1)*NLAY + s - 1)*NRC + c.
    View<float> SOIL_TABLE;
    View<float> SOIL_TABLE_WORK_HEAD;  // one cell's table, SOIL_TABLE_SIZE values each
    View<float> SOIL_TABLE_WORK_SAT;
    View<float> SOIL_TABLE_WORK_KR;
};

// Air-phase constants and the passive water-phase head input (codes above 10).
struct AirPhaseConstants {
    float RHOWP = 0.0f;
    float RHOAP = 0.0f;
    float ATMGP = 0.0f;
    float GRAV = 0.0f;
    float COMPWAT = 0.0f;
    float COMPAIR = 0.0f;
    int INITW = 0;
    View<float> WATER_TABLE_ELEVATION;  // NRC values, read when INITW is 0
    View<float> AMBIENT_WATER_HEAD;     // one value per cell, read when INITW is nonzero
};

// Copies the table of one cell (soil slab, position c = (i - 1)*NCOL + j in
// its layer) into the three work arrays. Nothing is copied when the table
// has no rows.
void copy_cell_soil_table(const SoilFunctionArrays& soil, int NLAY, int NRC, int soil_slab, int c);

// Saturation at head h of one cell on the soil-function path, as the update
// below forms it: the retention function of the code at the reference
// elevation (the top in layer k = 1, the 4-byte mid-cell below), the water
// head of the air-phase codes, the cell's table for codes 3 and 13. The cell
// is at plane position c (column fastest) of layer k, global node `node`.
// The Newton terms of the grid call it at a perturbed head.
double soil_function_saturation(double h, float top, float bottom, int k, int soil_slab, int c, int node,
                                int NLAY, int NRC, const SoilFunctionArrays& soil,
                                const AirPhaseConstants& air);

// Saturation of every active cell (IBOUND nonzero) of layer k; cells with
// IBOUND 0 keep their value.
//   soil_slab   the layer's slab in the soil arrays (the count of layers
//               1..k with LAYCON 1, 3 or 4); read on the soil-function path
//   top, top_slab, bottom, bottom_slab  the elevations of the cells of layer
//               k and their slab in those arrays. The caller chooses: the
//               saturation update passes one-slab-per-layer arrays at slab
//               k; the static set-up of a run whose layer types mix passes
//               the flow package's own TOP and BOTTOM at the layer's top and
//               bottom slabs (or the transport elevations at slab k once
//               they exist).
//   max_change  raised to the largest |old - new| of the soil-function path.
// Pseudo-soil path (SOIL_FUNCTION_CODE 0, or LAYCON(k) 4): the unclamped
// pseudo-soil saturation between bottom and top; max_change is not touched.
// Soil-function path: the retention function of the code at the reference
// elevation (the top in layer 1, the 4-byte mid-cell below); codes above 10
// take the water head from WATER_TABLE_ELEVATION (INITW 0) or
// AMBIENT_WATER_HEAD; codes 3 and 13 copy the cell's table into the work
// arrays and read it at the suction.
void BCF4_LAYER_SATURATION(int k, int soil_slab, DoubleView SATURATION, DoubleView HNEW,
                           View<std::int32_t> IBOUND, int NCOL, int NROW, int NLAY,
                           std::span<const int> LAYCON, View<float> top, int top_slab,
                           View<float> bottom, int bottom_slab, const SoilFunctionArrays& soil,
                           const AirPhaseConstants& air, double& max_change);

// Head-dependent primary storage of a transient air-phase run, for every cell
// of every layer (no IBOUND test); TOP and BOTTOM hold one slab per layer.
// The secondary storage of layer k is its own slab of STORAGE_SECONDARY
// (the count of layers 1..k with LAYCON 1, 3 or 4); a forced layer (LAYCON
// 0), which owns no secondary storage, contributes none.
void BCF4_CELL_CENTER_TERMS(DoubleView HNEW, int NLAY, int NCOL, int NROW, View<float> STORAGE_PRIMARY,
                            View<float> STORAGE_SECONDARY, View<float> STORAGE_PRIMARY_BASE,
                            View<float> TOP, View<float> BOTTOM, std::span<const int> LAYCON,
                            const AirPhaseConstants& air);

// The whole update after a solve: MAX_SATURATION_CHANGE := 0, then
// BCF4_LAYER_SATURATION for every layer with LAYCON 1, 3 or 4 (soil slabs
// counted in layer order, elevations at slab k), then, in transient
// (ISS 0) air-phase runs, BCF4_CELL_CENTER_TERMS with the same elevations.
// top and bottom hold one slab per layer: TOP and BOTTOM in variably
// saturated flow-only runs, the transport elevations in flow-and-transport
// runs. `top_slabs` and `bottom_slabs`, when given, hold the slab of each
// layer instead (0: the layer has none, and its saturations are kept).
void BCF4_UPDATE_SATURATION(DoubleView SATURATION, DoubleView HNEW, View<float> top, View<float> bottom,
                            const SoilFunctionArrays& soil, const AirPhaseConstants& air,
                            View<float> STORAGE_PRIMARY, View<float> STORAGE_SECONDARY,
                            View<float> STORAGE_PRIMARY_BASE, int NROW, int NCOL, int NLAY,
                            std::span<const int> LAYCON, View<std::int32_t> IBOUND, int ISS,
                            double& MAX_SATURATION_CHANGE, std::span<const int> top_slabs = {},
                            std::span<const int> bottom_slabs = {});

// Whether the saturations end the flow pass (see BCF4_SATURATION_CONVERGENCE).
bool saturation_convergence_reached(int KITER, int CONVERGED_FLAG, double MAX_SATURATION_CHANGE,
                                    std::span<const float> gw_change, std::span<const float> olf_change,
                                    std::span<const float> chf_change, int MXCHN, int OLF_NODE_COUNT,
                                    float HCLOSE);

// Ends the flow pass when the saturations have stopped changing although the
// solver has not reported convergence. Nothing happens when CONVERGED_FLAG is
// already 1, when KITER is below 2, when |gw_change(KITER)| > HCLOSE (the
// heads still move), when overland nodes exist and |olf_change(KITER)| >
// HCLOSE, or when channel nodes exist and |chf_change(KITER)| > HCLOSE.
// Otherwise the pass is accepted when
// 1e-20 < MAX_SATURATION_CHANGE < 1e-10 (a change of exactly 0 says
// nothing: the pseudo-soil path never raises it): CONVERGED_FLAG := 1, the
// head-change summaries of the subsurface, overland and channel nodes go to
// the listing, and MAX_SATURATION_CHANGE and "SATURATION CAUSED
// CONVERGENCE" to the console.
//   gw_change, gw_location    per iteration: largest subsurface change and
//                             its layer, row, column (3 per iteration)
//   olf_change, olf_node      overland: change and row, column
//   chf_change, chf_node      channels: change and segment
void BCF4_SATURATION_CONVERGENCE(std::span<const float> gw_change, std::span<const std::int32_t> gw_location,
                                 int KITER, int MXITER, int LIST_UNIT, int& CONVERGED_FLAG,
                                 double MAX_SATURATION_CHANGE, std::span<const float> olf_change,
                                 std::span<const std::int32_t> olf_node, std::span<const float> chf_change,
                                 std::span<const std::int32_t> chf_node, int MXCHN, int OLF_NODE_COUNT,
                                 float HCLOSE);

}  // namespace pelorin

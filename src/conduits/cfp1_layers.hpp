#pragma once
// Conduit layers: model layers with large voids, in which the flow through a
// horizontal cell face turns turbulent once its Reynolds number reaches the
// layer's upper critical value. A turbulent face gets a lowered conductance,
// so that its flow grows with the square root of the head difference; it
// returns to the laminar conductance once the Reynolds number falls below the
// lower critical value. At the end of every stress period the turbulent faces
// of each conduit layer are written as a map of codes to "turblam.txt".
//
// Nothing here acts while the conduit process has no layers (CFP_MODE 1).
#include <string>

#include "basic/shared_data.hpp"
#include "basic/step_state.hpp"
#include "conduits/cfp1_data.hpp"

namespace pelorin {

constexpr int TURBULENCE_MAP_UNIT = 999;

// Read check of one conduit layer: why model layer `layer` (1..NLAY) cannot
// be a conduit layer, or "" when it can. The switch needs the thickness of
// the faces: the saturated thickness of a layer whose conductances follow
// it (block-centred types 1, 3 and 4, a bottom kept), else a top and a
// bottom kept.
std::string conduit_layer_problem(SharedData& s, int layer);

// Enters the map's unit in the unit table at the end of the read, so that a
// unit already handed out stops the run (the opener's "IS ALREADY USED"
// message) before the first stress period.
void reserve_turbulence_map_unit(SharedData& s);

// Every outer iteration, before the solve. On its first call in the run,
// and again on the first outer iteration of a repeated first step, it saves
// COND_ROW and COND_COL of every cell as the laminar conductances C0. A
// conduit layer whose horizontal conductances the flow package forms again
// at every iteration (wetting and drying, relative permeability, density
// scaling, the properties of the step) takes them as its C0 in every call.
// Then, for each conduit layer in CL_LAYER order (a layer listed twice is
// handled twice), with the heads at the start of the step (HOLD):
//   - a face whose head difference dh reaches dh_up (Reynolds number at the
//     upper critical value) is turbulent and gets C0 * sqrt(dh_up / dh),
//     rounded to 4 bytes, which is also kept in CL_COND_*_CUR;
//   - a turbulent face whose dh falls below dh_low (lower critical value)
//     gets C0 back and is laminar again;
//   - any other face keeps its conductance and its state.
// The result depends on HOLD only, so every outer iteration of a step sets
// the same conductances. The conductivity of a face is its laminar
// conductance times the distance between the cell centres over the face
// width and thickness; in a layer whose conductances follow the saturated
// thickness that thickness is the saturated one at the current heads,
// averaged over the two cells as the layer's averaging code averages
// (conduit_layer_problem). A face whose laminar conductivity is not a
// positive finite number (no water, no width, no laminar conductance, no
// void diameter) never switches. COND_VERT is never touched.
void CFP1_FORMULATE_LAYERS(SharedData& s, ConduitData& c);
// The conduit layers' part of the step state (basic/step_state.hpp): the
// turbulent faces and their current conductances, which go back to the
// step start with COND_ROW and COND_COL (a face in a layer that follows
// its saturated thickness may switch at the heads of a failed attempt).
void cfp1_layers_step_state(ConduitData& c, StepState& state);

// End of every stress period: opens "turblam.txt" on its first call, then
// writes one block per conduit layer in CL_LAYER order: the header line and
// one line of codes per row (0 laminar, 1 turbulent towards the next column,
// 2 towards the next row, 3 both), in the state of the latest switch.
void CFP1_WRITE_TURBLAM(SharedData& s, ConduitData& c);

}  // namespace pelorin

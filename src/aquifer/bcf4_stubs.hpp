#pragma once
// Block-centred flow: the life-cycle steps of the flow package that are not
// built yet (the per-step reset of dry heads, the formulation, the saturation
// update after a solve and the budget). Its define and read steps are built
// (aquifer/bcf4.hpp); a run with the package therefore stops at the first of
// these steps it reaches, with the line that the step is not available.
// The flow package's formulation and budget replace this file.
#include "aquifer/bcf4.hpp"
#include "basic/shared_data.hpp"

namespace pelorin {

// Which cell elevations the saturation update takes: TOP and BOTTOM of the
// flow package, or the elevations of the transport input.
enum class CellElevations { Flow, Transport };

void BCF4_RESET_DRY_HEADS(SharedData& s, Bcf4Package& p);
void BCF4_FORMULATE(SharedData& s, Bcf4Package& p);
// After a solve: SATURATION from HNEW, then the saturation convergence test.
void BCF4_UPDATE_SATURATION(SharedData& s, Bcf4Package& p, CellElevations elevations);
void BCF4_SATURATION_CONVERGENCE(SharedData& s, Bcf4Package& p);
void BCF4_BUDGET(SharedData& s, Bcf4Package& p);
void BCF4_BUDGET_FACE_FLOWS(SharedData& s, Bcf4Package& p);
void BCF4_BUDGET_CONSTANT_HEAD(SharedData& s, Bcf4Package& p);

}  // namespace pelorin

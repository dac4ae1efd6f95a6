#pragma once
// Water-supply flow: the terms of the global system in every flow iteration
// and the water-supply budget of the time step.
//
// Each extraction point draws a head-scaled rate from its node (the rate
// falls smoothly to 0 as the head nears the floor of the node's domain,
// landuse/wss_walk.hpp); the system's water (drawn or requested, plus
// imported) loses its indoor share and the outdoor rest is spread over the
// overland nodes of the served cells by duty fraction and area share; the
// indoor water may be reapplied at listed nodes.
#include "basic/shared_data.hpp"
#include "landuse/wss.hpp"

namespace pelorin {

// Every flow iteration on the global-system path, after every other term:
// the extraction (rate and forward-difference derivative), the land
// application and the reapplication into NR_A / NR_RHS; rebuilds QLUC,
// QINSIDE and QINDF.
void WSS_FORMULATE(SharedData& s, WaterSupplyPackage& p);

// The cell-by-cell units of the domains that own the water-supply records
// (0 or below: no record there).
struct WssBudgetUnits {
    int groundwater = 0;  // the flow package's IBCFCB
    int overland = 0;     // the overland flow unit
    int channel = 0;      // the channel cell-by-cell unit
    int wells = 0;        // the multi-node-well unit
};

// Budget phase of the step: the extraction at the end-of-step heads, the
// land application and reapplication of the last flow iteration; the
// "        WSS FLUX" entry with its nodal and zone flows, the records (or the
// per-point listing), the "WSS FLOW RATES FOR TIME STEP" table, the
// transport arrays (QWSSFIN, QLUCNOD, QREAPPLY), QSUMINWSS and the
// observation fluxes. `listing` 1 allows the per-point lines.
void WSS_BUDGET(SharedData& s, WaterSupplyPackage& p, const WssBudgetUnits& units, int listing = 1);

}  // namespace pelorin

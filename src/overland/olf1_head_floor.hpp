#pragma once
// The surface head floor at the start of every time step.
#include "basic/shared_data.hpp"

namespace pelorin {

// Raises every surface head of HNEW that lies below its bed to the bed:
// the overland heads to the land surface (overland bed plane) when IOLFCPL
// is above 0, the channel heads to the bed of their segment (SEGPROP column
// 5) when ICHFCPL is above 0. Nodes of every activity state are raised; the
// step then copies these heads into HOLD.
void OLF1_HEAD_FLOOR(SharedData& s);

}  // namespace pelorin

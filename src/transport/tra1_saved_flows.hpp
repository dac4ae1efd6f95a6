#pragma once
// Transport on saved flows: the heads and the flow terms of one time step,
// read back from the files an earlier flow run of the same model saved, into
// the arrays the transport step takes (HNEW, the face flows, the flows of
// the prescribed-head nodes, the saturations), and the package readers in
// their order.
#include "basic/shared_data.hpp"

namespace pelorin {

struct Packages;

// The heads of every layer from IHEDUN, the subsurface budget records from
// the flow package's cell-by-cell unit ("         STORAGE" in transient
// steps, without echo and dropped; "   CONSTANT HEAD" into HCN_FLOW at each
// prescribed-head cell; the right, front and lower face flows where the grid
// has more than one column, row, layer), then the saturations of the
// convertible layers rebuilt from the heads. `echo` "Y" prints every array
// read except the storage.
void TRA1_READ_SAVED_FLOWS(SharedData& s, Packages& pk, char echo);

// Every saved-flow reader of a step, in order: the step's heads and flows,
// then the fractured wells, multi-node wells, wells, drains (with return
// when DRN2_ACTIVE), recharge, evapotranspiration, ET segments, rivers,
// general-head boundaries and streams, each while its package is on.
void read_saved_step(SharedData& s, Packages& pk);

}  // namespace pelorin

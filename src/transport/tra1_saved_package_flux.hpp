#pragma once
// Readers of the boundary packages' saved cell-by-cell records for transport
// on saved flows. Each reads, from its package's cell-by-cell unit, the
// records the package's budget saved in the flow run, in that order, and
// puts the flows where the package's transport term takes them. An entry
// whose cell is not active (IBOUND 0 or below) keeps the value it had.
// Each reader announces itself on the listing; a record that does not match
// the step, the grid or the label stops the run (see tra1_saved_records.hpp).
#include <cstdint>
#include <string_view>

#include "basic/shared_data.hpp"
#include "basic/workspace.hpp"
#include "boundaries/drn1.hpp"
#include "boundaries/fwl4.hpp"
#include "boundaries/ghb1.hpp"
#include "boundaries/riv1.hpp"
#include "boundaries/rsf4.hpp"
#include "boundaries/wel1.hpp"
#include "boundaries/wl5.hpp"
#include "streams/str1/str1.hpp"

namespace pelorin {

// Fractured wells: the storage record in transient steps without soil
// functions (dropped), the well rates into value 9 of each well's row (the
// record is there also in a period without wells), the bore flows of layers
// LSTART to LEND - 1 into the package's bottom-face flows.
void FWL1_READ_SAVED_FLUX(SharedData& s, FracturedWellPackage& p);
// Multi-node wells: the storage record in transient steps without soil
// functions (dropped), the well rates into value 9 of FWEL5 (first layer
// with air-phase soil functions, else last), the bore flows and the
// node-to-cell flows into QFBCF5.
void WL5_READ_SAVED_FLUX(SharedData& s, MultiNodeWellPackage& p);
// Wells: the saved rate of every well in an active cell must be the input
// rate within 0.001; nothing is stored.
void WEL1_READ_SAVED_FLUX(SharedData& s, WellPackage& p);
// Drains, rivers, general-head boundaries: the cell's saved value into the
// flow column of every entry in an active cell.
void DRN1_READ_SAVED_FLUX(SharedData& s, DrainPackage& p);
void RIV1_READ_SAVED_FLUX(SharedData& s, RiverPackage& p);
void GHB1_READ_SAVED_FLUX(SharedData& s, GhbPackage& p);
// Drains with return: the drain's flow and the return flow (value 7 of its
// DRAINRT column) from the cell totals of the one drain record.
void DRN2_READ_SAVED_FLUX(SharedData& s, DrainPackage& p);
// Recharge: the column flows cleared; without overland nodes the record
// "        RECHARGE" at the layer of the recharge option.
void RSF1_READ_SAVED_FLUX(SharedData& s, RechargePackage& p);
// Evapotranspiration (and, called again, ET segments): one record of the
// given label from `unit`; each column whose selected cell is active takes
// its saved value, the others keep theirs.
void EVT1_READ_SAVED_FLUX(SharedData& s, int unit, int option, const View<std::int32_t>& layers,
                          View<float> column_flows, std::string_view label);
// Streams: leakage into value 11 and, with a flow-out unit, flow out into
// value 9 of each reach in an active cell.
void STR1_READ_SAVED_FLUX(SharedData& s, Str1Package& p);

}  // namespace pelorin

#pragma once
// Recharge with ponding and seepage faces: an areal recharge rate applied to
// one cell of every vertical column (the top layer, a layer given per column,
// or the highest active cell). Where the head of that cell rises above the
// column's ponding elevation the recharge turns into an outflow through a
// smoothed drain, a seepage face at the land surface; in transient runs with
// variably-saturated layers the water standing above the top of the cell is
// kept as ponded storage; and a list of seepage-face cells anywhere in the
// grid drains the water above their elevations.
//
// Every term is a flow Q(h) into the cell, linearised about the head of the
// current iterate: HDIAG += D and RHS += D h - Q(h), with D the slope of Q
// (a forward difference for recharge and seepage). Flows are positive into
// the aquifer. The budget terms are "        RECHARGE" (recharge and the
// seepage outflows) and "  PONDED STORAGE".
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "basic/shared_data.hpp"
#include "boundaries/list_package.hpp"

namespace pelorin {

// The items whose values have a physical domain. A recharge rate may be
// negative (water taken from the cell).
namespace rsf4_items {
inline constexpr InputItem RECHARGE_OPTION{"RECHARGE_OPTION", one_of({1, 2, 3})};
inline constexpr InputItem PONDING_POROSITY{"PONDING POROSITY", fraction()};
inline constexpr InputItem ALL[] = {RECHARGE_OPTION, PONDING_POROSITY};
}  // namespace rsf4_items

// The package state. The seepage-face list is the list of ListPackage
// (SEEPAGE_FACE_LIST, MXSEEP rows of SEEPAGE_ROW_WIDTH reals: layer, row,
// column, elevation less DATUM_ADJUSTMENT, and in transport runs a fifth
// column with the node's flow of the last budget call); its count is
// INSEEP, the number of seepage-face nodes in force. cbc_unit is IRCHCB
// where above 0, else 0.
struct RechargePackage : ListPackage {
    // Option record.
    int RECHARGE_OPTION = 0;          // 1 top layer, 2 layer IRCH, 3 highest active cell
    int IRCHCB = 0;                   // > 0: records of the recharge and ponded storage on this unit
    int SEEPAGE_FACE_OPTION = 0;      // >= 1: ponding elevations and ponded storage on
    int RECHARGE_ZONE_COUNT = 0;      // > 0: recharge built from the zonal time series
    int PONDING_POROSITY_FLAG = 0;    // nonzero: ponded storage scaled by PONDING_POROSITY
    int RECHARGE_MASS_FLUX_UNIT = 0;  // transport runs; 0 when RUN_MODE is 0
    int PONDED_STORAGE_FLAG = 0;      // 1: transient at define time, seepage option on, VS layers

    // Period flags of the latest stress period (INSEEP is the list count).
    int RECHARGE_READ_FLAG = 0, RECHARGE_LAYER_READ_FLAG = 0, PONDING_READ_FLAG = 0;
    int RECHARGE_CONC_READ_FLAG = 0;

    // 1-based offsets in X, in the order of their reservation. Arrays not
    // reserved take the next free element (RECHARGE_MASS_FLUX: BUFF;
    // RECHARGE_BASE: RECH) and their views are empty.
    int RECH_AT = 1, RECHARGE_CONC_AT = 1, PNDEL_AT = 1, PONDING_POROSITY_AT = 1;
    int RECHARGE_MASS_FLUX_AT = 1, RECHARGE_ZONE_INDEX_AT = 1, ZNRCH_AT = 1, RECHARGE_BASE_AT = 1, IRCH_AT = 1;
    int elements_reserved = 0;

    // Per column of RECH (NCOL x NROW, column fastest): 1 where new rates
    // have been written since the conduit recharge routing last took its
    // share of them; empty when nothing has been written since. The period
    // input and the zonal series mark every column, the interception step
    // and budget the columns under the canopy that they write.
    std::vector<std::uint8_t> RECH_WRITTEN;
    // Marks column `column` (1-based) of the `columns` of RECH as written.
    void mark_written(std::size_t column, std::size_t columns) {
        if (RECH_WRITTEN.size() != columns) RECH_WRITTEN.assign(columns, 0);
        RECH_WRITTEN[column - 1] = 1;
    }

    // Layer indicator of the compact recharge record of options 2 and 3:
    // the layer of each column's receiving cell (IRCH for option 2), 1 where
    // a column has none. Filled by every budget call; outside X.
    std::vector<std::int32_t> RECEIVING_LAYER;

    int MXSEEP() const { return maximum; }
    int INSEEP() const { return count; }
    int SEEPAGE_ROW_WIDTH() const { return row_length; }
    View<float> SEEPAGE_FACE_LIST(SharedData& s) const { return list(s); }

    // Per-column arrays (NCOL x NROW, column fastest).
    View<float> RECH(SharedData& s) const;
    View<float> RECHARGE_CONC(SharedData& s) const;   // NSPECI planes in transport runs
    View<float> PNDEL(SharedData& s) const;
    View<float> PONDING_POROSITY(SharedData& s) const;
    View<float> RECHARGE_MASS_FLUX(SharedData& s) const;
    View<std::int32_t> RECHARGE_ZONE_INDEX(SharedData& s) const;
    View<float> ZNRCH(SharedData& s) const;           // RECHARGE_ZONE_COUNT values
    View<float> RECHARGE_BASE(SharedData& s) const;   // RECH itself without zones
    View<std::int32_t> IRCH(SharedData& s) const;     // option 2 only

    // Set by the driver while the channel rows take the recharge of the
    // columns they cover (ICHRCH 2): takes that share out of the term of the
    // calling budget (RECHARGE_BUDGET_CALLER for the columns this package
    // books, OVERLAND_BUDGET_CALLER for those under active overland nodes):
    // its BUFF entry (cbc_mode not 0), nodal and zone flows, transport
    // recharge and rates.
    static constexpr int RECHARGE_BUDGET_CALLER = 0, OVERLAND_BUDGET_CALLER = 1;
    std::function<void(int caller, View<float> mass_flux, int cbc_mode, double& rate_in, double& rate_out)>
        channel_share;
};

// Define pass, slot RCH: banner, input file, option record, units,
// option lines and the reservation of the arrays in X. An option code other
// than 1, 2 or 3, or a negative MXSEEP, stops the run.
void RSF4_ALLOCATE(SharedData& s, RechargePackage& p);
// Start of every stress period: the flags record, the recharge (times the
// cell area), concentrations, ponding elevations and porosities, layer
// indices and the seepage-face list, each reused on a negative flag.
void RSF4_READ_PERIOD(SharedData& s, RechargePackage& p);
// Every flow iteration: recharge limited by ponding, ponded storage and the
// seepage-face drains into HDIAG and RHS. Axisymmetric runs write the ring
// width 2 pi r into DELC of the columns with ponded storage.
void RSF4_FORMULATE(SharedData& s, RechargePackage& p);
// After each converged time step with output_flag 1: the flows, the budget
// entries "        RECHARGE" and (with ponded storage) "  PONDED STORAGE",
// and their records. With output_flag 0 only the recharge and seepage flows:
// the transport columns, BUFF, the nodal balance and the zone flows.
void RSF4_BUDGET(SharedData& s, RechargePackage& p, int output_flag = 1);

// The smoothed drain of a seepage face: the outflow of conductance f at a
// head x above the face elevation, f x above eps, f (x + eps)^2 / (4 eps)
// within eps of it, 0 below; eps is 0.001 as a 4-byte constant.
double rsf4_seepage_outflow(double f, double x);

}  // namespace pelorin

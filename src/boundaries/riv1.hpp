#pragma once
// Rivers: listed cells joined to a river through a streambed conductance C.
// While the aquifer head h is above the river bottom RBOT the flow into the
// cell is C (HRIV - h); at or below the bottom it stays C (HRIV - RBOT).
#include "basic/shared_data.hpp"
#include "boundaries/list_package.hpp"

namespace pelorin {

// The items of a reach row whose values have a physical domain: the stage
// may lie below the bottom (the reach then loses a fixed flow).
namespace riv1_items {
inline constexpr InputItem CONDUCTANCE{"CONDUCTANCE", not_negative()};
inline constexpr InputItem ALL[] = {CONDUCTANCE};
}  // namespace riv1_items

// The list state under the names the messages print. Row layout: layer,
// row, column, stage HRIV and bottom RBOT (columns 4 and 6, both less
// DATUM_ADJUSTMENT), conductance C (column 5), then in transport runs the
// reach's flow into the aquifer of the last budget call (column 7) and one
// concentration per species, the auxiliary values and, with CBCALLOCATE,
// the flow of the last budget call.
struct RiverPackage : ListPackage {
    int MXRIVR() const { return maximum; }
    int NRIVER() const { return count; }
    int RIVER_ROW_LENGTH() const { return row_length; }
    int RIVER_CBC_UNIT() const { return cbc_unit; }
    int RIVER_MASS_FLUX_UNIT() const { return mass_flux_unit; }
    View<float> RIVER_LIST(SharedData& s) const { return list(s); }
};

// Define pass, slot RIV.
void RIV1_ALLOCATE(SharedData& s, RiverPackage& p);
// Start of every stress period.
void RIV1_READ_PERIOD(SharedData& s, RiverPackage& p);
// Every flow iteration, with the head rounded to 4 bytes: above the bottom
// HDIAG -= C and RHS -= C HRIV; else RHS -= C (HRIV - RBOT).
void RIV1_FORMULATE(SharedData& s, RiverPackage& p);
// After each converged time step with output_flag 1: the "   RIVER LEAKAGE"
// entry and the cell-by-cell print or record (a compact record is written
// also for a period without reaches). With output_flag 0 only the flows.
void RIV1_BUDGET(SharedData& s, RiverPackage& p, int output_flag = 1);

}  // namespace pelorin

#pragma once
// Wells: specified pumping or injection rates at listed cells of the
// subsurface grid, read per stress period. A positive rate adds water to the
// aquifer. In transport runs each well row also carries the concentration of
// every species in the water it injects.
#include "basic/shared_data.hpp"
#include "boundaries/list_package.hpp"

namespace pelorin {

// The list state under the names the well messages print. Row layout:
// layer, row, column, rate Q, then in transport runs one concentration per
// species, the auxiliary values and, with CBCALLOCATE, the flow of the last
// budget call.
struct WellPackage : ListPackage {
    int MXWELL() const { return maximum; }
    int NWELLS() const { return count; }
    int WELL_ROW_LENGTH() const { return row_length; }
    int WELL_CBC_UNIT() const { return cbc_unit; }
    int WELL_MASS_FLUX_UNIT() const { return mass_flux_unit; }
    View<float> WELL_LIST(SharedData& s) const { return list(s); }
};

// Define pass, slot WEL: options, maximum, the list reserved in X.
void WEL1_ALLOCATE(SharedData& s, WellPackage& p);
// Start of every stress period: the count and the wells of the period.
void WEL1_READ_PERIOD(SharedData& s, WellPackage& p);
// Every flow iteration: RHS -= Q at every well whose cell is active.
void WEL1_FORMULATE(SharedData& s, WellPackage& p);
// After each converged time step: the "           WELLS" entry, the flow
// column and the cell-by-cell print or record.
void WEL1_BUDGET(SharedData& s, WellPackage& p);

}  // namespace pelorin

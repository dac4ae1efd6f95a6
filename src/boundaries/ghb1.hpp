#pragma once
// General-head boundaries: listed cells joined to an outside head Hb through
// a conductance C, so that the flow into the cell is C (Hb - h).
#include "basic/shared_data.hpp"
#include "boundaries/list_package.hpp"

namespace pelorin {

// The items of a boundary row whose values have a physical domain.
namespace ghb1_items {
inline constexpr InputItem CONDUCTANCE{"CONDUCTANCE", not_negative()};
inline constexpr InputItem ALL[] = {CONDUCTANCE};
}  // namespace ghb1_items

// The list state under the names the messages print. Row layout: layer,
// row, column, Hb (less DATUM_ADJUSTMENT), C, then in transport runs the
// boundary's flow into the aquifer of the last budget call (column 6) and
// one concentration per species, the auxiliary values and, with
// CBCALLOCATE, the flow of the last budget call.
struct GhbPackage : ListPackage {
    int MXBND() const { return maximum; }
    int NBOUND() const { return count; }
    int GHB_ROW_LENGTH() const { return row_length; }
    int GHB_CBC_UNIT() const { return cbc_unit; }
    int GHB_MASS_FLUX_UNIT() const { return mass_flux_unit; }
    View<float> GHB_LIST(SharedData& s) const { return list(s); }
};

// Define pass, slot GHB.
void GHB1_ALLOCATE(SharedData& s, GhbPackage& p);
// Start of every stress period.
void GHB1_READ_PERIOD(SharedData& s, GhbPackage& p);
// Every flow iteration: HDIAG -= C and RHS -= C Hb at every active cell.
void GHB1_FORMULATE(SharedData& s, GhbPackage& p);
// After each converged time step with output_flag 1: the " HEAD DEP BOUNDS"
// entry and the cell-by-cell print or record. With output_flag 0 (inside the
// flow iterations of density-coupled runs) only the flows: the transport
// column, BUFF, the nodal balance and the zone flows.
void GHB1_BUDGET(SharedData& s, GhbPackage& p, int output_flag = 1);

}  // namespace pelorin

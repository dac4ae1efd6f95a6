#pragma once
// Drains: listed cells lose water while their head stands above a drain
// elevation EL, at the rate C (h - EL). With drain return flow (version 2)
// each drain hands a fraction of the water it takes to a return cell of the
// grid, as a source computed from the heads of the current iterate.
//
// One define routine serves both versions and reads the return switch into
// DRN2_ACTIVE; the driver then calls the DRN2_ routines while it is not 0
// and the DRN1_ routines otherwise.
#include <cstddef>
#include <functional>
#include <string_view>
#include <vector>

#include "basic/shared_data.hpp"
#include "boundaries/list_package.hpp"

namespace pelorin {

// The items of a drain row whose values have a physical domain; the return
// fraction is checked where the drain has a return cell.
namespace drn1_items {
inline constexpr InputItem CONDUCTANCE{"CONDUCTANCE", not_negative()};
inline constexpr InputItem PCT_RETURN{"PCT RETURN", fraction()};
inline constexpr InputItem ALL[] = {CONDUCTANCE, PCT_RETURN};
}  // namespace drn1_items

// The list state under the names the messages print. Row layout (read by
// transport): layer, row, column, EL (less DATUM_ADJUSTMENT), C, then the
// flow column 6 (the drain rate of the last budget call) in transport runs
// and with CBCALLOCATE, then the auxiliary values. With no flow column the
// auxiliary values start in column 6.
struct DrainPackage : ListPackage {
    int DRN2_ACTIVE = 0;          // sixth item of the first record: return flow on

    // DRAINRT(value, drain): DRAIN_ROW_LENGTH values per drain, first index
    // fastest. Values 2, 3, 4 the return layer (0: no return), row and
    // column; 5 the fraction of the drained water returned; 6 belongs to
    // transport and is cleared by every budget call of a transport run.
    std::vector<float> DRAINRT;
    bool drainrt_allocated = false;
    // CDRNGAN: one 8-byte value per species, kept for transport.
    std::vector<double> CDRNGAN;
    bool cdrngan_allocated = false;
    // Stands in for the allocator in tests of the failure path; empty in a run.
    std::function<bool(std::string_view array_name)> allocation_fails;

    int MXDRN() const { return maximum; }
    int NDRAIN() const { return count; }
    int DRAIN_ROW_LENGTH() const { return row_length; }
    int DRAIN_CBC_UNIT() const { return cbc_unit; }
    int DRAIN_MASS_FLUX_UNIT() const { return mass_flux_unit; }
    View<float> DRAIN_LIST(SharedData& s) const { return list(s); }
    float& drainrt(int value, int drain) {
        return DRAINRT[static_cast<std::size_t>(drain - 1) * static_cast<std::size_t>(row_length) +
                       static_cast<std::size_t>(value - 1)];
    }
};

// Define pass, slot DRN: both versions.
void DRN1_ALLOCATE(SharedData& s, DrainPackage& p);
// Right after DRN1_ALLOCATE: DRAINRT, zeroed, unless allocated already.
void DRN2_ALLOCATE_RETURN(SharedData& s, DrainPackage& p);
// Define pass of every transport run (RUN_MODE not 0), after the transport
// define, whether or not the drain package is on: CDRNGAN, zeroed.
void DRN2_ALLOCATE_CONC(SharedData& s, DrainPackage& p);

// Start of every stress period; version 2 also reads the return cell and
// fraction of each drain into DRAINRT.
void DRN1_READ_PERIOD(SharedData& s, DrainPackage& p);
void DRN2_READ_PERIOD(SharedData& s, DrainPackage& p);
// Every flow iteration: HDIAG -= C and RHS -= C EL where the head (rounded
// to 4 bytes) is above EL; version 2 adds the returned water F C (h - EL)
// to RHS of an active return cell, explicitly.
void DRN1_FORMULATE(SharedData& s, DrainPackage& p);
void DRN2_FORMULATE(SharedData& s, DrainPackage& p);
// After each converged time step with output_flag 1: the "          DRAINS"
// entry (version 2: the returned water as its inflow) and the cell-by-cell
// print or record. With output_flag 0 only the flows: column 6, BUFF, the
// nodal balance and the zone flows.
void DRN1_BUDGET(SharedData& s, DrainPackage& p, int output_flag = 1);
void DRN2_BUDGET(SharedData& s, DrainPackage& p, int output_flag = 1);

}  // namespace pelorin

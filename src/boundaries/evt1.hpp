#pragma once
// Evapotranspiration: one cell of every vertical column (the top layer, a
// layer given per column, or the highest cell that is not inactive) loses
// water at the maximum rate while its head is at or above the ET surface,
// none once the head is the extinction depth or more below it, and in
// between along the smooth ramp of the pseudo-soil saturation curve. The
// maximum rate is read per stress period or built at every time step from
// the zonal time series (zone_series.hpp). Flows are negative (out of the
// aquifer); the budget term is "              ET".
#include <cstdint>

#include "basic/shared_data.hpp"
#include "utilities/input_checks.hpp"

namespace pelorin {

// The items whose values have a physical domain: a maximum rate, an
// extinction depth and a crop coefficient are not negative (a depth of 0
// takes water only from a head at or above the surface).
namespace evt1_items {
inline constexpr InputItem EVT_OPTION{"EVT_OPTION", one_of({1, 2, 3})};
inline constexpr InputItem RATE{"EVAPOTRANSPIRATION RATE", not_negative()};
inline constexpr InputItem EXTINCTION_DEPTH{"EXTINCTION DEPTH", not_negative()};
inline constexpr InputItem CROP_COEFFICIENT{"CROP COEFFICIENT EVT", not_negative()};
inline constexpr InputItem SPECIES_FRACTION{"FRACTION OF SPECIES", fraction()};
inline constexpr InputItem ALL[] = {EVT_OPTION, RATE, EXTINCTION_DEPTH, CROP_COEFFICIENT, SPECIES_FRACTION};
}  // namespace evt1_items

struct EvapotranspirationPackage {
    int unit = 0;
    // Option record.
    int EVT_OPTION = 0;          // 1 top layer, 2 layer IEVT, 3 highest cell with IBOUND not 0
    int IEVTCB = 0;              // > 0: cell-by-cell records on this unit
    int EVT_ZONE_COUNT = 0;      // > 0: EVTR built from the zonal series
    int IFRACET = 0;             // 1: fractions of species mass removed are read
    int EVT_MASS_FLUX_UNIT = 0;  // transport runs
    int ICCEVT = 0;              // > 0: crop coefficients reserved and read

    // Period flags of the latest stress period.
    int EVT_SURFACE_READ_FLAG = 0, EVT_RATE_READ_FLAG = 0, EVT_DEPTH_READ_FLAG = 0;
    int EVT_LAYER_READ_FLAG = 0, EVT_CROP_READ_FLAG = 0;

    // 1-based offsets in X, in the order of their reservation; arrays not
    // reserved take the next free element (EVT_MASS_FLUX: BUFF) and their
    // views are empty.
    int EVTR_AT = 1, EXDP_AT = 1, SURF_AT = 1, EVT_ZONE_INDEX_AT = 1, ZNETS_AT = 1, CROPCEVT_AT = 1;
    int EVT_MASS_FLUX_AT = 1, EVT_SPECIES_FRACTION_AT = 1, IEVT_AT = 1;
    int elements_reserved = 0;

    // Per-column arrays (NCOL x NROW, column fastest).
    View<float> EVTR(SharedData& s) const;
    View<float> EXDP(SharedData& s) const;
    View<float> SURF(SharedData& s) const;
    View<std::int32_t> EVT_ZONE_INDEX(SharedData& s) const;
    View<float> ZNETS(SharedData& s) const;            // EVT_ZONE_COUNT values
    View<float> CROPCEVT(SharedData& s) const;
    View<float> EVT_MASS_FLUX(SharedData& s) const;
    View<float> EVT_SPECIES_FRACTION(SharedData& s) const;  // NSPECI values
    View<std::int32_t> IEVT(SharedData& s) const;      // option 2 only
};

// Define pass, slot EVT: banner, input file, option record, units and
// the reservation of the arrays in X. An option other than 1, 2 or 3 stops
// the run.
void EVT1_ALLOCATE(SharedData& s, EvapotranspirationPackage& p);
// Every stress period: the flags, the ET surface (less DATUM_ADJUSTMENT),
// the maximum rate (times the cell area) or the zone index, the extinction
// depth, the layer index and the crop coefficients, each reused on a
// negative flag.
void EVT1_READ_PERIOD(SharedData& s, EvapotranspirationPackage& p);
// Every flow iteration: the ET of every column that takes part, with the
// maximum rates `rate` (EVTR, or the interception package's rates).
void EVT1_FORMULATE(SharedData& s, EvapotranspirationPackage& p, View<float> rate);
// After a converged step with output_flag 1: the flows, the record and the
// budget entry; with output_flag 0 only the flows (BUFF when saving, the
// nodal balance, the zones and the transport array).
void EVT1_BUDGET(SharedData& s, EvapotranspirationPackage& p, View<float> rate, int output_flag = 1);

// The ET flow (negative, out of the cell) at head h for the maximum rate r,
// surface top and extinction depth depth; false when the head is the
// extinction depth or more below the surface (the column then does not
// count at all).
bool evt1_flow(float r, float top, float depth, double h, double& q);

}  // namespace pelorin

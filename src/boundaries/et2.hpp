#pragma once
// Evapotranspiration segments: like the evapotranspiration package, one cell
// of every vertical column loses water, but the rate falls from the maximum
// at the ET surface to zero at the extinction depth along a piecewise-linear
// function of depth given cell by cell: the inner end points of its segments
// are pairs (PXDP, PETM) of proportions of the extinction depth and of the
// maximum rate. The maximum rate is read per stress period or built at
// every time step from the zonal time series (zone_series.hpp). Flows are
// negative (out of the aquifer); the budget term is "     ET SEGMENTS".
#include <cstdint>
#include <span>

#include "basic/shared_data.hpp"
#include "utilities/input_checks.hpp"

namespace pelorin {

// The items whose values have a physical domain: a maximum rate, an
// extinction depth and a crop coefficient are not negative, and the end
// points of the inner segments are proportions of the extinction depth and
// of the maximum rate.
namespace et2_items {
inline constexpr InputItem ET2_OPTION{"ET2_OPTION", one_of({1, 2, 3})};
inline constexpr InputItem ET2_SEGMENT_COUNT{"ET2_SEGMENT_COUNT", at_least(1)};
inline constexpr InputItem RATE{"EVAPOTRANS. RATE (ETSR)", not_negative()};
inline constexpr InputItem EXTINCTION_DEPTH{"EXTINCTION DEPTH (ETSX)", not_negative()};
inline constexpr InputItem DEPTH_PROPORTION{"EXTINCT. DEP. PROPORTION", fraction()};
inline constexpr InputItem RATE_PROPORTION{"ET RATE PROPORTION", fraction()};
inline constexpr InputItem CROP_COEFFICIENT{"CROP COEFFICIENT ET2", not_negative()};
inline constexpr InputItem SPECIES_FRACTION{"FRACTION OF SPECIES", fraction()};
inline constexpr InputItem ALL[] = {ET2_OPTION,       ET2_SEGMENT_COUNT, RATE,
                                    EXTINCTION_DEPTH, DEPTH_PROPORTION,  RATE_PROPORTION,
                                    CROP_COEFFICIENT, SPECIES_FRACTION};
}  // namespace et2_items

struct EtSegmentsPackage {
    int unit = 0;
    // Option line.
    int ET2_OPTION = 0;          // 1 top layer, 2 layer IETS, 3 highest cell with IBOUND not 0
    int ET2_CBC_UNIT = 0;        // > 0: cell-by-cell records on this unit
    int NPETS = 0;               // named ET-segment parameters
    int ET2_SEGMENT_COUNT = 0;   // segments of the rate function, at least 1
    int ET2_ZONE_COUNT = 0;      // > 0: ETSR built from the zonal series
    int IFRACETS = 0;            // 1: fractions of species mass removed are read
    int ET2_MASS_FLUX_UNIT = 0;  // transport runs
    int ICCET2 = 0;              // > 0: crop coefficients reserved and read
    int next_instance_slot = 1;  // instance counter handed to the parameter reader

    // Period flags of the latest stress period.
    int ET2_SURFACE_READ_FLAG = 0, ET2_RATE_READ_FLAG = 0, ET2_DEPTH_READ_FLAG = 0;
    int ET2_LAYER_READ_FLAG = 0, ET2_SEGMENT_READ_FLAG = 0, ET2_CROP_READ_FLAG = 0;

    // 1-based offsets in X (IETS in IR), in the order of their reservation;
    // arrays not reserved take the next free element (PXDP, PETM: 1;
    // ET2_MASS_FLUX: BUFF) and their views are empty.
    int ETSR_AT = 1, ETSX_AT = 1, ETSS_AT = 1, PXDP_AT = 1, PETM_AT = 1, IETS_AT = 1;
    int ET2_ZONE_INDEX_AT = 1, ZNETS_AT = 1, CROPCET2_AT = 1, ET2_MASS_FLUX_AT = 1, ET2_SPECIES_FRACTION_AT = 1;

    int ET2_SEGMENT_ARRAY_COUNT() const { return ET2_SEGMENT_COUNT >= 2 ? ET2_SEGMENT_COUNT - 1 : 1; }

    // Per-column arrays (NCOL x NROW, column fastest); PXDP and PETM hold
    // ET2_SEGMENT_COUNT - 1 such planes.
    View<float> ETSR(SharedData& s) const;
    View<float> ETSX(SharedData& s) const;
    View<float> ETSS(SharedData& s) const;
    View<float> PXDP(SharedData& s) const;
    View<float> PETM(SharedData& s) const;
    View<std::int32_t> IETS(SharedData& s) const;
    View<std::int32_t> ET2_ZONE_INDEX(SharedData& s) const;
    View<float> ZNETS(SharedData& s) const;            // ET2_ZONE_COUNT values
    View<float> CROPCET2(SharedData& s) const;
    View<float> ET2_MASS_FLUX(SharedData& s) const;
    View<float> ET2_SPECIES_FRACTION(SharedData& s) const;  // NSPECI values
};

// Define pass, slot ET2: banner, input file, option line, units, the
// parameter count and the reservation of the arrays. An option other than
// 1, 2 or 3 and a segment count below 1 stop the run.
void GWF1ETS1ALP(SharedData& s, EtSegmentsPackage& p);
// Read pass, once: the species fractions and the NPETS parameter
// definitions (print_flag 1: the defining reading). A parameter of a type
// other than ETS stops the run.
void ET2_READ_PARAMETERS(SharedData& s, EtSegmentsPackage& p, int print_flag);
// Every stress period: flags, surface, rate or zone index, extinction depth,
// layer index, segment proportions and crop coefficients.
void ET2_READ_PERIOD(SharedData& s, EtSegmentsPackage& p);
// Every flow iteration, with the maximum rates `rate` (ETSR, or the
// interception package's rates).
void ET2_FORMULATE(SharedData& s, EtSegmentsPackage& p, View<float> rate);
// After a converged step with output_flag 1: flows, record and budget entry;
// with output_flag 0 only the flows.
void ET2_BUDGET(SharedData& s, EtSegmentsPackage& p, View<float> rate, int output_flag = 1);

// The segmented ET flow Q(h) (negative, out of the cell) for the maximum
// rate r, surface top and extinction depth depth; pxdp and petm hold the
// inner end points (segments - 1 of each).
double et2_flow(float r, float top, float depth, double h, int segments, std::span<const float> pxdp,
                std::span<const float> petm);

}  // namespace pelorin

#pragma once
// Interception and complex evapotranspiration: every column of the grid
// keeps a canopy that stores precipitation and passes the rest to the
// ground, and loses water from its root zone and soil surface by a
// potential evapotranspiration that is read, scaled, built from zonal time
// series or computed from meteorological constants (mass-transfer or
// Penman-Monteith form). This part holds the package's input: the options
// and save units, the canopy and soil arrays of the static input (the six
// soil thresholds converted to saturations), and the arrays of every stress
// period with their reuse flags, factors and the crop coefficient folded
// into the potential evapotranspiration.
//
// Volumes and rates are held per column (or per cell) as volumes and volume
// rates: every depth or depth rate read is multiplied by the column area
// DELR x DELC. Column arrays are NCOL x NROW, column fastest; cell arrays
// NCOL x NROW x NLAY.
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "aquifer/bcf4_saturation.hpp"
#include "basic/shared_data.hpp"

namespace pelorin {

struct InterceptionPackage {
    int unit = 0;
    bool defined = false;          // the arrays below are reserved (the package stayed on)

    // Option record.
    int INDINS = 0;                // 1: interception storage on
    int INDETR = 0;                // >= 1: complex ET on; 1 moisture contents, 3 suctions, else saturations
    int IPET = 0;                  // 1: formula index and meteorological input with the PET
    int IEVAPOS = 0;               // 1: soil evaporation taken from the top down
    int IPT_CBC_UNIT = 0;          // > 0: interception records
    int IPT_ET_CBC_UNIT = 0;       // > 0: complex-ET records
    int IPT_ET_ZONE_COUNT = 0;     // > 0: PET from the zonal ET series, at most this many zones
    int ITC3EP = 0;                // 0: the stress exponent is C3 (times area) over the PET below the canopy
    int IPT_HEIGHT_UNIT = 0;       // > 0: interception storage height record
    int IFRACIPT = 0;              // 1: species mass fractions removed with ET are read
    int IPT_MASS_CBC_UNIT = 0;     // > 0: mass fluxes of transport runs

    // Flags and factors of the latest stress period.
    int IPT_PREC_FLAG = 0, IPT_LAI_FLAG = 0, IPT_PET_FLAG = 0;
    int IPT_ETPAR_FLAG = 0, IPT_ROOT_FLAG = 0, IPT_CROP_FLAG = 0;
    float PRECIPF = 0.0f, ELAIF = 0.0f, EPF = 0.0f;

    // Meteorological constants, overwritten each time they are read.
    float RHOA = 0.0f, PA = 0.0f, EPSA = 0.0f, VPSAT = 0.0f, RELHUM = 0.0f;
    float HLAT = 0.0f, SPHT = 0.0f, VAPAIR = 0.0f, TG = 0.0f, RL = 0.0f, RS = 0.0f, GEE = 0.0f;
    float ZU = 0.0f, ZE = 0.0f;

    // 1-based offsets in X, in the order of their reservation. An array
    // that is not reserved takes the next free element and its view is empty.
    int IPT_CANOPY_PARAMETER_AT = 1, IPT_STORAGE_OLD_AT = 1, IPT_STORAGE_AT = 1, IPT_PRECIPITATION_AT = 1;
    int IPT_LAI_AT = 1, IPT_PET_BELOW_CANOPY_AT = 1, IPT_PET_AT = 1;
    int IPT_ROOT_DISTRIBUTION_AT = 1, IPT_TRANSPIRATION_FRACTION_AT = 1;
    int IPT_C1_AT = 1, IPT_C2_AT = 1, IPT_C3_AT = 1;
    int IPT_FIELD_CAPACITY_AT = 1, IPT_WILTING_POINT_AT = 1, IPT_OXIC_LIMIT_AT = 1;
    int IPT_ANOXIC_POINT_AT = 1, IPT_ENERGY_LIMIT_AT = 1, IPT_EVAPORATION_LIMIT_AT = 1;
    int IPT_SOIL_EVAP_DISTRIBUTION_AT = 1;
    int IPT_WORK_SHARE_AT = 1, IPT_WORK_BASE_ET_AT = 1, IPT_WORK_HEAD_AT = 1;
    int IPT_WORK_SATURATION_AT = 1, IPT_WORK_TRANSPIRATION_AT = 1, IPT_WORK_EVAPORATION_AT = 1;
    int IPT_CROP_COEFFICIENT_AT = 1, IPT_PET_FORMULA_INDEX_AT = 1, IPT_WIND_SPEED_AT = 1;
    int IPT_ET_ZONE_INDEX_AT = 1, IPT_ZONE_ET_RATES_AT = 1;
    int elements_reserved = 0;

    // Outside X. IBNDIPT: 1 where the column takes part. QIPT: complex-ET
    // flow of every cell (and overland node) for transport; ETFRAC2: the
    // species fractions; CIPTLOS: the species mass removed. The last three
    // exist only in transport runs with complex ET (ETFRAC2 with IFRACIPT).
    std::vector<std::int32_t> IBNDIPT;
    std::vector<float> QIPT, ETFRAC2;
    std::vector<double> CIPTLOS;
    // Stands in for the allocator in tests of the failure path; empty in a run.
    std::function<bool(std::string_view array_name)> allocation_fails;

    // Column arrays.
    View<float> IPT_CANOPY_PARAMETER(SharedData& s) const;
    View<float> IPT_STORAGE_OLD(SharedData& s) const;
    View<float> IPT_STORAGE(SharedData& s) const;
    View<float> IPT_PRECIPITATION(SharedData& s) const;
    View<float> IPT_LAI(SharedData& s) const;
    View<float> IPT_PET_BELOW_CANOPY(SharedData& s) const;
    View<float> IPT_PET(SharedData& s) const;
    View<float> IPT_TRANSPIRATION_FRACTION(SharedData& s) const;
    View<float> IPT_C1(SharedData& s) const;
    View<float> IPT_C2(SharedData& s) const;
    View<float> IPT_C3(SharedData& s) const;
    View<float> IPT_CROP_COEFFICIENT(SharedData& s) const;
    View<std::int32_t> IPT_PET_FORMULA_INDEX(SharedData& s) const;
    View<float> IPT_WIND_SPEED(SharedData& s) const;   // the aerodynamic resistance after a formula pass
    View<std::int32_t> IPT_ET_ZONE_INDEX(SharedData& s) const;
    View<float> IPT_ZONE_ET_RATES(SharedData& s) const;   // IPT_ET_ZONE_COUNT values
    // Cell arrays; the soil evaporation distribution has NLAY + 1 planes,
    // the last for the overland node of the column.
    View<float> IPT_ROOT_DISTRIBUTION(SharedData& s) const;
    View<float> IPT_FIELD_CAPACITY(SharedData& s) const;
    View<float> IPT_WILTING_POINT(SharedData& s) const;
    View<float> IPT_OXIC_LIMIT(SharedData& s) const;
    View<float> IPT_ANOXIC_POINT(SharedData& s) const;
    View<float> IPT_ENERGY_LIMIT(SharedData& s) const;
    View<float> IPT_EVAPORATION_LIMIT(SharedData& s) const;
    View<float> IPT_SOIL_EVAP_DISTRIBUTION(SharedData& s) const;
    // Work vectors of one column: NLAY + 1 places (NLAY for the saturation).
    View<float> IPT_WORK_SHARE(SharedData& s) const;
    DoubleView IPT_WORK_BASE_ET(SharedData& s) const;
    DoubleView IPT_WORK_HEAD(SharedData& s) const;
    DoubleView IPT_WORK_SATURATION(SharedData& s) const;
    DoubleView IPT_WORK_TRANSPIRATION(SharedData& s) const;
    DoubleView IPT_WORK_EVAPORATION(SharedData& s) const;
};

// Define pass, IUNIT slot 31: banner, input file, heading, option record
// and its echo; with INDINS and INDETR both 0 the package turns itself off
// (IUNIT(31) := 0) and nothing more is read, opened or reserved. Otherwise
// the save units, the zone notice, IBNDIPT and the transport arrays outside
// X, and the reservation in X with its element count. Sets the shared
// INDINS, INDETR and IPT_ET_SERIES_SWITCH. Refused: INDINS other than 0 and
// 1; interception without the recharge package (the throughfall becomes its
// recharge); IFRACIPT 1 where the fractions have no array; INDETR 3 with an
// air-phase soil function other than the tabular one.
void IPT1_ALLOCATE(SharedData& s, InterceptionPackage& p);

// Read pass: the columns that take part, the species fractions, the canopy
// parameter and initial storage (times the area), the soil evaporation
// distribution and the six thresholds, converted to saturations by INDETR
// (soil and air: the flow package's soil functions, for INDETR 3).
void IPT1_READ_STATIC(SharedData& s, InterceptionPackage& p, const SoilFunctionArrays& soil,
                      const AirPhaseConstants& air);

// Every stress period, after all other period input: the six flags and the
// arrays they read, reuse or scale; the potential evapotranspiration with
// its zone and formula indices; C1 to C3, the root distribution and the
// crop coefficients; then the products with the area and the transpiration
// fraction.
void IPT1_READ_PERIOD(SharedData& s, InterceptionPackage& p);

// From the period input when a potential evapotranspiration is read and
// IPET is 1: the two constant records and the five arrays of the formulas;
// IPT_PET := the mass-transfer value where the formula index is 1, the
// Penman-Monteith value where it is 2, per unit area (the period input
// applies the crop coefficient and the area); IPT_WIND_SPEED := the
// aerodynamic resistance. BUFF is the scratch of one layer.
void IPT1_READ_MET_CONSTANTS(SharedData& s, InterceptionPackage& p);

// IBNDIPT := 1 in every column where some cell has IBOUND > 0 or, with
// overland flow on, the overland node has IBOUNDOL > 0; 0 elsewhere. The
// static input calls it; the overland period input calls it again after a
// new IBOUNDOL.
void ipt1_set_column_activity(SharedData& s, InterceptionPackage& p);

}  // namespace pelorin

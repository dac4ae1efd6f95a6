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
// The package's later parts (interception step, column rule, global-system
// terms and budgets) are declared below the input routines.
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
#include "boundaries/rsf4.hpp"
#include "utilities/input_checks.hpp"

namespace pelorin {

// The items of the interception input that have a physical domain, by the
// names the listing echoes. Interception storage is on (1) or off (0). Storages, rates, the leaf area index, the crop
// coefficients and their factors cannot be negative; the distributions over
// the layers and the species fractions removed with the water are shares.
// The six soil thresholds take any value: one below every saturation a cell
// reaches is simply never reached.
namespace ipt1_items {
inline constexpr InputItem INDINS{"INDINS", one_of({0, 1})};
inline constexpr InputItem ETFRAC2{"ETFRAC2", fraction()};
inline constexpr InputItem CANOPY_STORAGE{"CANOPY STORAGE PARAMETER", not_negative()};
inline constexpr InputItem INITIAL_STORAGE{"INITIAL STORAGE", not_negative()};
inline constexpr InputItem SOIL_EVAPORATION_DISTRIBUTION{"SOIL EVAP. DISTRO FUNCTN", fraction()};
inline constexpr InputItem PRECIPITATION{"PRECIPITATION", not_negative()};
inline constexpr InputItem PRECIPF{"PRECIPF", not_negative()};
inline constexpr InputItem LEAF_AREA_INDEX{"LEAF AREA INDEX", not_negative()};
inline constexpr InputItem ELAIF{"ELAIF", not_negative()};
inline constexpr InputItem POTENTIAL_ET{"POTENTIAL EVAPORTANSP.", not_negative()};
inline constexpr InputItem EPF{"EPF", not_negative()};
inline constexpr InputItem ROOT_DISTRIBUTION{"ROOT ZONE DISTRO. FUNCTN", fraction()};
inline constexpr InputItem CROP_COEFFICIENT{"CROP COEFFICIENT", not_negative()};
inline constexpr InputItem ALL[] = {INDINS, ETFRAC2,         CANOPY_STORAGE, INITIAL_STORAGE, SOIL_EVAPORATION_DISTRIBUTION,
                                    PRECIPITATION,   PRECIPF,        LEAF_AREA_INDEX, ELAIF,
                                    POTENTIAL_ET,    EPF,            ROOT_DISTRIBUTION, CROP_COEFFICIENT};
}  // namespace ipt1_items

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

// Define pass, slot IPT: banner, input file, heading, option record
// and its echo; with INDINS and INDETR both 0 the package turns itself off
// (slot IPT := 0) and nothing more is read, opened or reserved. Otherwise
// the save units, the zone notice, IBNDIPT and the transport arrays outside
// X, and the reservation in X with its element count. Sets the shared
// INDINS, INDETR and IPT_ET_SERIES_SWITCH. Refused: INDINS other than 0 and
// 1; interception without the recharge package (the throughfall becomes its
// recharge); IFRACIPT 1 where the fractions have no array; INDETR 3 with an
// air-phase soil function other than the tabular one; complex ET in a run
// without a global-system solver (PG4, LMG, PG5).
void IPT1_ALLOCATE(SharedData& s, InterceptionPackage& p);

// Read pass: the columns that take part, the species fractions, the canopy
// parameter and initial storage (times the area), the soil evaporation
// distribution and the six thresholds, converted to saturations by INDETR
// (soil and air: the flow package's soil functions, for INDETR 3). Complex
// ET in a run without cell saturations (no variably saturated layers and no
// transport) is refused at the end.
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

// The reservation in X of the define step, by the options in p and the grid
// of s: every offset of the package, in the order of the define step, and
// elements_reserved. IPT1_ALLOCATE calls it after the option checks.
void ipt1_reserve_arrays(SharedData& s, InterceptionPackage& p);

// n zeros in `array`, outside X. A failed allocation, or one that the test
// hook allocation_fails refuses under `name`, writes `stop_text` on the
// console and stops the run (exit status 1).
void ipt1_allocate(InterceptionPackage& p, std::vector<float>& array, std::size_t n, std::string_view name,
                   std::string_view stop_text);

// ---------------------------------------------------------------- interception step and complex ET
//
// Indices of a column (col, row): idx = (row - 1) NCOL + col; its cell in
// layer k is node n(k) = (k - 1) NCOL NROW + idx, its overland node n(NLAY +
// 1) = NCOL NROW NLAY + idx (the global node order). The column rule works
// on the package's work vectors in X: heads H and saturations S in, the
// transpiration T, evaporation E (both volume rates, positive when water
// leaves) and the shares F out; place NLAY + 1 is the overland node.

// The bed elevation and rill storage height of every overland node
// (NCOL x NROW, 8-byte), as the column rule reads them; empty without
// overland flow.
struct OverlandSurface {
    DoubleView bed;
    DoubleView rill;
};
// The overland package's bed and rill planes while overland flow is on.
OverlandSurface ipt1_overland_surface(SharedData& s);

// Start of every attempt (coupled runs, step_length DELT). INDINS 1: the
// canopy bucket of every column with IBNDIPT not 0, always from
// IPT_STORAGE_OLD, so that a repeated attempt gives the same result:
// capacity C = canopy parameter x LAI, available W = old storage +
// precipitation x step, canopy evaporation e = min(C, W, step x potential);
// IPT_STORAGE := max(0, min(C, W) - e), the throughfall max(0, W - C) / step
// into the recharge package's RECH (each column written marked as such),
// IPT_PET_BELOW_CANOPY := potential - e / step. Complex ET without storage:
// IPT_PET_BELOW_CANOPY := the potential. Columns with IBNDIPT 0 keep their
// values. pet_in_use: IPT_PET, or the rates of the ET package (slot EVT) or of
// the ET-segments package (slot ET2, which wins).
void IPT1_INTERCEPTION_STEP(SharedData& s, InterceptionPackage& p, View<float> pet_in_use, RechargePackage& recharge,
                            double step_length);

// The column rule of column idx from H and S: transpiration of every cell
// by the moisture stress factor of its saturation (the exponent C3, or C3
// over the potential below the canopy with ITC3EP 0; times hphi3 while
// SLC_ACTIVE is 1), the evaporation demand (1 - f) R taken from the
// overland node by its depth factor and from the cells by their evaporation
// factor, each through its share F (IEVAPOS 1: what the places above left
// of the demand, from the overland node down; below an inactive place, or a
// place whose share is closed, nothing evaporates). Cells with IBOUND 0
// take nothing; fixed-head cells count like active ones. Reads nothing of
// the global system.
void IPT1_ET_DISTRIBUTION(SharedData& s, const InterceptionPackage& p, int idx, const OverlandSurface& surface);

// H and S of column idx at the present state: HNEW of its nodes and
// SATURATION of its cells clamped to 0 .. 1.
void ipt1_column_state(SharedData& s, const InterceptionPackage& p, int idx);

// Every flow iteration on the global-system path: the ET of every column
// as sinks in NR_RHS, and its derivatives by forward differences over a
// head step of 1e-5 (4-byte): with IEVAPOS 0 each place's own derivative on
// its diagonal (all places shifted at once); otherwise each place shifted
// alone, the derivative of every place of the column going to the existing
// pattern entry (row of the place, column of the shifted node) and dropped
// where the pattern has none. A shifted cell's saturation is formed as the
// flow package forms it (soil and air: its soil functions); nodes with
// IBOUND 0 or without a row take nothing.
void IPT1_FORMULATE(SharedData& s, InterceptionPackage& p, const SoilFunctionArrays& soil,
                    const AirPhaseConstants& air);

// ---------------------------------------------------------------- budgets

// Budget phase, INDINS > 0: the canopy bucket once more from the storage of
// the step start (IPT_STORAGE and the throughfall in RECH rewritten), six
// entries "INTERCEPT. STOR.", "PRECIPITATION   ", "EVP. CANOPY     ",
// "RECH. TO GROUND ", "TOT PET POSSIBLE", "PET BELOW CANOPY" (the last two
// with the same volume in and out), their zone flows (the first four, at
// the overland node of the column, or its layer-1 cell without overland
// flow, with the signs of the table), and while ICBCFL is not 0 the height
// record on IPT_HEIGHT_UNIT and the six one-layer records on IPT_CBC_UNIT
// (compact with ICBCFL 2). A steady period counts no storage change.
void IPT1_BUDGET_INTERCEPTION(SharedData& s, InterceptionPackage& p, View<float> pet_in_use,
                              RechargePackage& recharge);

// Budget phase, INDETR > 0: the column rule at the converged heads and
// saturations; the entry " ET AND EVP FLUX" (net outflow out, a column's net
// inflow in), each node's flow -(E + T) in the nodal balance and its zone,
// QIPT in flow-and-transport runs, and while ICBCFL is not 0 the records
// " ET AND EVP FLUX", "EVAPORATION FLUX" (NLAY + 1 layers) and "TRANSPIRATN
// FLUX" on IPT_ET_CBC_UNIT.
void AET1BD(SharedData& s, InterceptionPackage& p);

}  // namespace pelorin

#pragma once
// Block-centred flow, version 4: the cell equations of the subsurface grid.
// Layer properties (transmissivity or hydraulic conductivity, storage, cell
// tops and bottoms, wetting thresholds, soil parameters) become interblock
// conductances by each layer's averaging code; formulation, wetting and
// drying, saturation update and budget work on the arrays laid out here.
//
// Where the arrays live. The arrays other packages read (TOP, BOTTOM, the
// storage arrays, HYD_COND_ROW, WETDRY, ANISOTROPY, NODE_RADIUS, the base
// conductances, SATURATION) have their offsets, layer codes and slab counts
// in SharedData ("aquifer flow"); the arrays only this package uses keep
// their offsets here. All offsets are 1-based elements of X.
//
// Layer slabs. TOP, BOTTOM, HYD_COND_ROW, WETDRY, STORAGE_SECONDARY and the
// soil arrays hold NCOL*NROW-value slabs only for the layers that carry them;
// BCF4_BOTTOM_SLAB, BCF4_TOP_SLAB and BCF4_SECONDARY_SLAB give a layer's slab
// (-1 when it has none). Every other cell array has one slab per layer.
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <span>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "aquifer/bcf4_saturation.hpp"
#include "basic/shared_data.hpp"
#include "basic/step_state.hpp"
#include "utilities/input_checks.hpp"

namespace pelorin {

// The items of the package file and the values they accept, checked where
// they are read. Arrays are named by their listing headings. A soil
// parameter, a fraction or a storage coefficient is checked at every cell,
// inactive ones included, as every cell may wet or be used by transport.
namespace bcf4_items {
inline constexpr InputItem SOIL_FUNCTION_OPTION{"SOIL_FUNCTION_OPTION", one_of({0, 1, 2, 3, 4, 5, 6, 7})};
inline constexpr InputItem SOIL_TABLE_SIZE{"SOIL_TABLE_SIZE", at_least(1)};
inline constexpr InputItem WETTING_FACTOR{"WETTING FACTOR", not_negative()};
// The air-phase record: densities, viscosities, the pressure and gravity
// divide or scale the air-phase terms; the compressibilities may be 0.
inline constexpr InputItem RHOWP{"RHOWP", positive()};
inline constexpr InputItem RHOAP{"RHOAP", positive()};
inline constexpr InputItem VISW{"VISW", positive()};
inline constexpr InputItem VISG{"VISG", positive()};
inline constexpr InputItem COMPWAT{"COMPWAT", not_negative()};
inline constexpr InputItem COMPAIR{"COMPAIR", not_negative()};
inline constexpr InputItem ATMGP{"ATMGP", positive()};
inline constexpr InputItem GRAV{"GRAV", positive()};
// The arrays of the static input. An anisotropy of 0 closes the flow along
// columns; a conductance, storage or leakance of 0 means none.
inline constexpr InputItem ANISOTROPY{"COLUMN TO ROW ANISOTROPY", not_negative()};
inline constexpr InputItem DELR{"DELR", positive()};
inline constexpr InputItem DELC{"DELC", positive()};
inline constexpr InputItem WATER_TABLE_ELEVATION{"ELEVATION OF WATER TABLE", any_finite()};
inline constexpr InputItem AMBIENT_WATER_HEAD{"AMBIENT HEAD IN WATER", any_finite()};
inline constexpr InputItem STORAGE_PRIMARY{"PRIMARY STORAGE COEF", not_negative()};
inline constexpr InputItem HYD_COND_ROW{"HYD. COND. ALONG ROWS", not_negative()};
inline constexpr InputItem TRANSMISSIVITY{"TRANSMIS. ALONG ROWS", not_negative()};
inline constexpr InputItem VERTICAL_K{"VERTICAL HYDRAULIC COND.", not_negative()};
inline constexpr InputItem BOTTOM{"BOTTOM", any_finite()};
inline constexpr InputItem LEAKANCE{"VERT HYD COND /THICKNESS", not_negative()};
inline constexpr InputItem STORAGE_SECONDARY{"SECONDARY STORAGE COEF", not_negative()};
inline constexpr InputItem TOP{"TOP", any_finite()};
// The sign of a wetting threshold says which neighbours may wet the cell.
inline constexpr InputItem WETDRY{"WETDRY PARAMETER", any_finite()};
// Soil functions: the van Genuchten n above 1 (m = 1 - 1/n above 0), a
// residual saturation below 1 (1 - Sr divides), positive alpha and
// Brooks-Corey exponent; S* and the tabular saturations and relative
// permeabilities are fractions.
inline constexpr InputItem SOIL_ALPHA{"ALPHA PARAMETER FOR SOIL", positive()};
inline constexpr InputItem SOIL_BETA{"BETA PARAMETER FOR SOIL", Domain{.low = 1.0, .low_open = true}};
inline constexpr InputItem SOIL_RESIDUAL_SAT{"RES. SAT. FOR SOIL", Domain{.low = 0.0, .high = 1.0, .high_open = true}};
inline constexpr InputItem SOIL_BROOKS_COREY_N{"BROOKS-COREY N. FOR SOIL", positive()};
inline constexpr InputItem SOIL_S_STAR{"S_star for compound Kr", fraction()};
inline constexpr InputItem SOIL_D_STAR{"D_star for compound Kr", not_negative()};
inline constexpr InputItem TABLE_HEAD{"TABULAR RETENTION HEAD", any_finite()};
inline constexpr InputItem TABLE_SAT{"TABULAR RETENTION SAT", fraction()};
inline constexpr InputItem TABLE_KR{"TABULAR RETENTION Kr", fraction()};
inline constexpr InputItem MOBILE_FRACTION{"MOBILE FRACTION", fraction()};
inline constexpr InputItem ALL[] = {
    SOIL_FUNCTION_OPTION, SOIL_TABLE_SIZE, WETTING_FACTOR, RHOWP, RHOAP, VISW, VISG, COMPWAT, COMPAIR, ATMGP, GRAV,
    ANISOTROPY, DELR, DELC, WATER_TABLE_ELEVATION, AMBIENT_WATER_HEAD, STORAGE_PRIMARY, HYD_COND_ROW,
    TRANSMISSIVITY, VERTICAL_K, BOTTOM, LEAKANCE, STORAGE_SECONDARY, TOP, WETDRY, SOIL_ALPHA, SOIL_BETA,
    SOIL_RESIDUAL_SAT, SOIL_BROOKS_COREY_N, SOIL_S_STAR, SOIL_D_STAR, TABLE_HEAD, TABLE_SAT, TABLE_KR,
    MOBILE_FRACTION};
}  // namespace bcf4_items

struct TmpPackage;

struct Bcf4Package {
    int unit = 0;                   // package file (slot BCF)

    // The flow from the land surface into a fixed-head cell through the
    // overland link of its column (0 where the cell has none); empty
    // without overland flow. The constant-head term books it with the
    // cell's face flows, so that what the surface leaks into a fixed cell
    // leaves the model there.
    std::function<double(int cell)> surface_link_flow;
    // The flows from a fixed-head cell into each pipe node placed in it
    // (none where the cell holds no node); empty without pipes. The
    // constant-head term books each with the cell's face flows.
    std::function<std::span<const double>(int cell)> pipe_exchange_flows;
    // The same for the nodes of the multi-node wells placed in a fixed-head
    // cell; empty without multi-node wells.
    std::function<std::span<const double>(int cell)> well_exchange_flows;

    // Option record.
    int IBCFCB = 0;                 // > 0 cell-by-cell unit (read in transport-only runs); < 0 print CH flows
    float DRY_CELL_HEAD = 0.0f;
    int IWDFLG = 0;                 // wetting on; cleared when any layer is pseudo-soil
    float WETTING_FACTOR = 0.0f;
    int WETTING_INTERVAL = 0;       // at least 1 while wetting is on
    int WETTED_HEAD_EQUATION = 0;
    int SOIL_FUNCTION_OPTION = 0;   // as read; mapped to SOIL_FUNCTION_CODE
    int KR_CENTRAL_OPTION = 0;
    int VERTICAL_K_FLAG = 0;        // nonzero: vertical K per layer, leakance computed
    int ANISOTROPY_BY_CELL_FLAG = 0;
    int CURVILINEAR_GRID_FLAG = 0;  // nonzero: DELR and DELC read as layer arrays

    // Names of the averaging codes 0, 10, ..., 50 in the layer table (24
    // characters); code 40 takes the soil-function wording when soil
    // functions are on.
    std::array<std::string, 6> averaging_names = {
        "HARMONIC", "ARITHMETIC", "LOGARITHMIC", "*UNCONFINED*", "*PSEUDO-SOIL", "*PSEUDO-SOIL"};

    // Offsets of the arrays only this package uses.
    int COND_VERT_WET_AT = 1;       // NCOL*NROW*(NLAY-1): vertical conductances kept for wetting
    int SOIL_TABLE_AT = 1;          // 3 planes x SOIL_TABLE_SIZE entries x NLAY slabs x NRC
    int SOIL_TABLE_WORK_HEAD_AT = 1, SOIL_TABLE_WORK_SAT_AT = 1, SOIL_TABLE_WORK_KR_AT = 1;
    int SOIL_ALPHA_AT = 1, SOIL_BETA_AT = 1, SOIL_RESIDUAL_SAT_AT = 1;   // NRC*NSOIL each
    int SOIL_S_STAR_AT = 1, SOIL_D_STAR_AT = 1, SOIL_BROOKS_COREY_N_AT = 1;
    int WATER_TABLE_ELEVATION_AT = 1;   // NRC (INITW 0)
    int AMBIENT_WATER_HEAD_AT = 1;      // NODES (INITW nonzero)
    int STORAGE_PRIMARY_BASE_AT = 1;    // air-phase primary storage at the end of the static input
    int MOBILE_FRACTION_AT = 1;         // dual-domain runs
    // The file and line of the control record of each layer's TOP and
    // MOBILE FRACTION array (empty where the layer has none), which the
    // transport input names when it refuses a cell of them.
    std::vector<std::string> top_places;
    std::vector<std::string> mobile_fraction_places;
    // Base state of the time-varying material properties.
    int TMP1_BASE_HYD_COND_AT = 1, TMP1_BASE_COND_ROW_AT = 1, TMP1_BASE_COND_VERT_AT = 1;
    int TMP1_BASE_STORAGE_PRIMARY_AT = 1, TMP1_BASE_STORAGE_SECONDARY_AT = 1;
    int TMP1_BASE_HEAD_AT = 1;          // 8-byte
    // The time-varying material properties, once they have joined the
    // storage budget (null before and without them).
    const TmpPackage* time_varying = nullptr;

    int elements_reserved = 0;      // X elements this package reserved

    // State of the later phases.
    double MAX_SATURATION_CHANGE = 0.0;   // largest |change| of SATURATION in the last update

    // Views of the package's own arrays (sizes as reserved; 0 when not).
    View<float> COND_VERT_WET(SharedData& s) const;
    View<float> SOIL_TABLE(SharedData& s) const;
    View<float> SOIL_ALPHA(SharedData& s) const;
    View<float> SOIL_BETA(SharedData& s) const;
    View<float> SOIL_RESIDUAL_SAT(SharedData& s) const;
    View<float> SOIL_BROOKS_COREY_N(SharedData& s) const;
    View<float> SOIL_S_STAR(SharedData& s) const;
    View<float> SOIL_D_STAR(SharedData& s) const;
    View<float> WATER_TABLE_ELEVATION(SharedData& s) const;
    View<float> AMBIENT_WATER_HEAD(SharedData& s) const;
    View<float> STORAGE_PRIMARY_BASE(SharedData& s) const;
    View<float> MOBILE_FRACTION(SharedData& s) const;
    // The soil arrays and air-phase constants as the saturation routines take them.
    SoilFunctionArrays soil_arrays(SharedData& s) const;
    AirPhaseConstants air_phase(SharedData& s) const;
};

// ---------------------------------------------------------------- layer codes and slabs

// A pseudo-soil layer (averaging code 40 or 50) of input type 0: it counts as
// type 3 wherever slabs are counted and reads no secondary storage or soil
// parameters of its own.
bool bcf4_is_pseudo_soil(const SharedData& s, int layer);
// True when the layer type is one of the given types.
inline bool bcf4_type_in(int laycon, std::initializer_list<int> types) {
    for (int t : types) {
        if (laycon == t) return true;
    }
    return false;
}
bool bcf4_is_forced_layer(const SharedData& s, int layer);

// 1-based slab of a layer (1..NLAY) in the compact slab arrays, -1 when the
// layer has no slab there:
//   BOTTOM_SLAB     BOTTOM, HYD_COND_ROW, WETDRY (types 1, 3, 4 and forced layers)
//   TOP_SLAB        TOP (types 2, 3, 4, forced layers, pseudo-soil type 1)
//   SECONDARY_SLAB  STORAGE_SECONDARY and the soil arrays: in a pseudo-soil
//                   layer its own count (none for a forced layer), else its top slab
int BCF4_BOTTOM_SLAB(const SharedData& s, int layer);
int BCF4_TOP_SLAB(const SharedData& s, int layer);
int BCF4_SECONDARY_SLAB(const SharedData& s, int layer);
// 1-based element of cell (column, row) of a slab: (slab-1)*NCOL*NROW + (row-1)*NCOL + column.
inline int bcf4_slab_cell(const SharedData& s, int slab, int row, int column) {
    return (slab - 1) * s.NCOL * s.NROW + (row - 1) * s.NCOL + column;
}

// ---------------------------------------------------------------- life cycle

// Define pass (after the basic model): options, layer codes and their
// checks, derived switches, reservation of every array in X.
void BCF4_DEFINE(SharedData& s, Bcf4Package& p);
// Define pass, complex evapotranspiration on: keeps SATURATION (and
// SATURATION_OLD) also in a flow-only run without variably saturated layers,
// where BCF4_DEFINE reserved none, so that it is current after every flow
// iteration as in a transport run. A layer whose saturation the flow package
// updates (types 1, 3, 4) but that keeps no top or no bottom elevation stops
// the run, naming the layer.
void BCF4_KEEP_SATURATION(SharedData& s);
// Read pass (after the basic model's static input): the static arrays, the
// initial saturations, the time-varying properties' base copies, the
// conductances and the air-phase base storage.
void BCF4_READ_STATIC(SharedData& s, Bcf4Package& p);

// ---------------------------------------------------------------- conductances

// Leakance between cell c (1..NCOL*NROW) of layer k and the cell below from
// the vertical conductivities that COND_ROW holds: the series conductivity
// of the two full thicknesses over the distance between the cell centres
// (from the top of layer 1). 4-byte arithmetic.
float BCF4_VERTICAL_LEAKANCE(SharedData& s, int k, int c);

// Interblock conductances and storage capacities from the per-area input
// (COND_VERT leakance, COND_COL transmissivity, HYD_COND_ROW, storage
// coefficients); cuts inactive cells off, eliminates cells without any
// conductance, keeps the base copies. Not idempotent: a second call needs
// the per-area values put back first.
void BCF4_CONDUCTANCES(SharedData& s, Bcf4Package& p);

// Mean of the logarithmic averaging codes: (p2 - p1)/ln(p2/p1), or the
// arithmetic mean when the ratio lies within 0.5 percent of 1. 4-byte.
// Inline: the conduit layers use it too, also where a stand-in replaces the
// flow package's sources.
inline float bcf4_logarithmic_mean(float p1, float p2) {
    const float r = p2 / p1;
    if (r > 1.005f || r < 0.995f) return (p2 - p1) / std::log(r);
    return (p1 + p2) * 0.5f;
}

// Horizontal conductances of layer k by averaging code. On entry the column
// array holds the transmissivity (the conductivity for the unconfined mean)
// of every cell of layer k; on exit row_out and column hold the conductances
// to the next column and next row. 4-byte arithmetic. The last column's row
// conductance is not written (0 where the cell's own value is 0); the last
// row keeps its input value. Axisymmetric runs write the ring-face width
// into DELC. Arrays are whole cell arrays (DELR, DELC: NCOL*NROW).
void BCF4_COND_HARMONIC(View<float> row_out, View<float> column, View<float> ANISOTROPY, View<float> DELR,
                        View<float> DELC, int k, int NCOL, int NROW, int NLAY, int AXISYMMETRIC_FLAG,
                        View<float> NODE_RADIUS);
void BCF4_COND_ARITHMETIC(View<float> row_out, View<float> column, View<float> ANISOTROPY, View<float> DELR,
                          View<float> DELC, int k, int NCOL, int NROW, int NLAY, int AXISYMMETRIC_FLAG,
                          View<float> NODE_RADIUS);
void BCF4_COND_LOGARITHMIC(View<float> row_out, View<float> column, View<float> ANISOTROPY, View<float> DELR,
                           View<float> DELC, int k, int NCOL, int NROW, int NLAY, int AXISYMMETRIC_FLAG,
                           View<float> NODE_RADIUS);
// thickness: a whole cell array of saturated thickness, read at layer k.
void BCF4_COND_UNCONFINED_MEAN(View<float> row_out, View<float> column, View<float> ANISOTROPY,
                               View<float> DELR, View<float> DELC, View<float> thickness, int k, int NCOL,
                               int NROW, int NLAY, int AXISYMMETRIC_FLAG, View<float> NODE_RADIUS);
// Pseudo-soil layers: base conductances from HYD_COND_ROW and the full cell
// thickness (TOP, BOTTOM and HYD_COND_ROW at slab k); selector 4 harmonic,
// 5 arithmetic mean of the conductivities. One routine behind two names.
void BCF4_COND_PSEUDO_SOIL_40(View<float> COND_ROW_BASE, View<float> COND_COL_BASE, View<float> ANISOTROPY,
                              View<float> DELR, View<float> DELC, int k, int NCOL, int NROW, int NLAY,
                              View<float> TOP, View<float> BOTTOM, View<float> HYD_COND_ROW,
                              int AXISYMMETRIC_FLAG, View<float> NODE_RADIUS, int selector);
inline void BCF4_COND_PSEUDO_SOIL_50(View<float> COND_ROW_BASE, View<float> COND_COL_BASE,
                                     View<float> ANISOTROPY, View<float> DELR, View<float> DELC, int k,
                                     int NCOL, int NROW, int NLAY, View<float> TOP, View<float> BOTTOM,
                                     View<float> HYD_COND_ROW, int AXISYMMETRIC_FLAG, View<float> NODE_RADIUS,
                                     int selector) {
    BCF4_COND_PSEUDO_SOIL_40(COND_ROW_BASE, COND_COL_BASE, ANISOTROPY, DELR, DELC, k, NCOL, NROW, NLAY, TOP,
                             BOTTOM, HYD_COND_ROW, AXISYMMETRIC_FLAG, NODE_RADIUS, selector);
}

// ---------------------------------------------------------------- formulation

// The flow package's part of every cell equation, once per flow iteration
// after HDIAG and RHS have been cleared: wetting and drying with the
// conductances of the convertible layers, the relative-permeability refresh
// of the variably saturated layers, the density terms, the storage terms of
// a transient period and the leakage correction of partially saturated
// layers. Stops the run on a density option the layer codes do not allow
// and when a constant-head cell goes dry.
void BCF4_FORMULATE(SharedData& s, Bcf4Package& p);

// One layer of the formulation's layer pass (layer types 1, 3, 4, or code
// 40 with type 3 or 4): wets and dries the cells of layer k, prints the
// conversions, and recomputes the layer's horizontal conductances from the
// saturated thickness by its averaging code; for a layer of averaging code
// 40, the horizontal conductances from their base values times the
// weighted relative permeability instead. The slabs are the layer's own.
void BCF4_WET_DRY_LAYER(SharedData& s, Bcf4Package& p, int k, int bottom_slab, int top_slab, int soil_slab);

// Attempt set-up of a transient time step with wetting on: HOLD of every
// dry cell that may wet (IBOUND 0, WETDRY not 0) in a layer of type 1, 3 or
// 4 becomes its bottom elevation. Does nothing in steady periods.
void BCF4_RESET_DRY_HEADS(SharedData& s, Bcf4Package& p);

// ---------------------------------------------------------------- saturation after a solve

// Which cell elevations the saturation update takes: TOP and BOTTOM of the
// flow package (flow-only runs, and after a backtracking step), or the
// per-layer elevations of the transport input (flow-and-transport runs).
enum class CellElevations { Flow, Transport };

// SATURATION from HNEW for every layer of type 1, 3 or 4 (and the air-phase
// primary storage of transient runs); MAX_SATURATION_CHANGE of the package
// holds the largest change of the soil-function layers.
void BCF4_UPDATE_SATURATION(SharedData& s, Bcf4Package& p, CellElevations elevations);
// The package's own part of the step state (basic/step_state.hpp): the
// primary storage, which the air-phase update of a transient run follows
// from the heads.
void bcf4_step_state(SharedData& s, Bcf4Package& p, StepState& state);
// The test that ends a flow pass on small saturation changes, with the
// head-change records of the cell solver (no overland or channel nodes yet).
void BCF4_SATURATION_CONVERGENCE(SharedData& s, Bcf4Package& p);

// ---------------------------------------------------------------- budget

// Record mode of a budget call: no cell-by-cell record, full-array records,
// compact records.
inline constexpr int BCF4_NO_RECORD = 0, BCF4_FULL_RECORDS = 1, BCF4_COMPACT_RECORDS = 2;

// Budget phase of a time step: the storage term "         STORAGE" with its
// record (transient periods), the constant-head term "   CONSTANT HEAD" with
// its record or listing, and the face-flow records; the nodal flux balance,
// the zone budget and the transport flows on the way.
void BCF4_BUDGET(SharedData& s, Bcf4Package& p);

// Flows of the constant-head cells. record_mode is read and may be raised
// to full records in transport runs for the duration of the call (the
// value is put back). budget_pass 1: budget entry, record or listing; 0:
// the flows only (BUFF, HCN_FLOW, nodal balance, zone sums).
void BCF4_BUDGET_CONSTANT_HEAD(SharedData& s, Bcf4Package& p, int& record_mode, int budget_pass);
// Flows through the right, front and lower face of every cell: BUFF (one
// direction at a time, the lower faces last), the transport face flows
// (RUN_MODE 1), the nodal flux balance, the zone-to-zone sums, and with
// budget_pass 1 the records of record_mode.
void BCF4_BUDGET_FACE_FLOWS(SharedData& s, Bcf4Package& p, int record_mode, int budget_pass);
// The driver's calls outside the budget phase (inside the flow iterations
// of density-coupled runs, and at the start of a step with ISWAB 2): no
// record, and with BUDGET_PASS_FLAG 0, which the driver sets before these
// calls, no budget entry and no listing: the flows for transport only.
void BCF4_BUDGET_CONSTANT_HEAD(SharedData& s, Bcf4Package& p);
void BCF4_BUDGET_FACE_FLOWS(SharedData& s, Bcf4Package& p);

// 2*pi as the 4-byte value the ring widths are formed with.
inline constexpr float BCF4_TWO_PI = 6.2831855f;

}  // namespace pelorin

#pragma once
// Overland flow: two-dimensional diffusion-wave flow of water on the land
// surface, one overland node per column and row of the grid. Overland node
// k = (row - 1) NCOL + column is global node SUBSURFACE_NODE_COUNT + k of the
// one sparse system; its head lives in HNEW and HOLD, its activity in the
// overland part of IBOUND (IBOUNDOL: below 0 fixed head, 0 inactive, above 0
// active).
//
// This file holds the package's input: the options and the workspace
// layout (define pass), the static arrays with the starting heads and the
// static face factors (read pass), and the period input: point sources,
// evaporation, special outflow boundaries, the decoupled-iteration controls
// and the material arrays that may change between periods.
//
// Shared with other subsystems, outside this struct:
//  - the static block (SharedData::OLF_STATIC_BLOCK_AT, six 8-byte planes
//    OLF_PLANE_* of basic/shared_data.hpp);
//  - the options that the driver's gates test: ISCHEME is
//    SharedData::IOLFCPL, IVPAROL and KRSILOL are SharedData fields;
//  - the decoupled controls (SharedData::MXITERDC ... NSUBDC);
//  - the constant-head count SharedData::OLF_CONSTANT_HEAD_COUNT.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "basic/shared_data.hpp"
#include "landuse/ipt1.hpp"
#include "utilities/input_checks.hpp"

namespace pelorin {

// The items whose values have a physical domain. Gravity counts only for
// the Darcy-Weisbach laws (2 and 3), the viscosity only for law 3, the
// roughnesses only for the laws that divide by them (0, 2 and 3); the bed
// leakance and the roughnesses are checked at the nodes that are not
// inactive (elsewhere they are never used).
namespace olf1_items {
inline constexpr InputItem OLF_GRAVITY{"GRAVITATIONAL ACCELERATION", positive()};
inline constexpr InputItem OLF_VISCOSITY{"KINEMATIC VISCOSITY", positive()};
inline constexpr InputItem ISCHEME{"ISCHEME", one_of({0, 1, 2, 3})};
inline constexpr InputItem ITYPEO{"ITYPEo", one_of({0, 1, 2, 3})};
inline constexpr InputItem ROUGHNESS_X{"ROUGHNESS X-DIRECTION", positive()};
inline constexpr InputItem ROUGHNESS_Y{"ROUGHNESS Y-DIRECTION", positive()};
inline constexpr InputItem BED_LEAKANCE{"OLF BED LEAKANCE K/m", not_negative()};
inline constexpr InputItem ALL[] = {OLF_GRAVITY, OLF_VISCOSITY, ISCHEME,     ITYPEO,
                                    ROUGHNESS_X, ROUGHNESS_Y,   BED_LEAKANCE};
}  // namespace olf1_items

// The overland package state: the option record, the counts and control
// words of the latest stress period, and the 1-based offsets in X of every
// array that the define step reserves, in the order of the reservation.
// An array that is not reserved keeps the next free element of the time it
// was passed over, and its view is empty.
struct OverlandPackage {
    int unit = 0;   // input file (slot OLF)
    // The place of the last read of each static plane (by OLF_PLANE_*), where
    // a value found wrong only later (when IBOUNDOL is known) is refused.
    std::array<std::string, 7> plane_place;

    // ---------------------------------------------------------------- option record
    int OLF_MAX_SOURCES = 0;             // point sources/sinks of any stress period
    int OLF_MAX_SPECIAL_BOUNDARIES = 0;  // special outflow boundaries of any stress period
    int ICHCOL = 0;               // overland flows: > 0 binary records on this unit, < 0 printed to
                                  // a formatted file on |ICHCOL|; in transport-only runs read from it
    int OLF_SOLUTE_CBC_UNIT = 0;  // solute mass fluxes (0 in flow-only runs)
    int IOLEVP = 0;               // > 0: an evaporation array may be read each period
    int ITYPEo = 0;               // roughness law: 0 Manning, 1 Chezy, 2 and 3 Darcy-Weisbach
    float OLF_GRAVITY = 0.0f;
    float OLF_VISCOSITY = 0.0f;   // kinematic viscosity
    int IMPGOL = 0;               // implicit gradient term; 2 face gradients from bed and rill levels
    int IOBKROL = 0;              // > 0 obstruction fraction in the relative conductance; 2 also out of storage
    int IOLWADI = 0;              // non-zero: groundwater link scaled by the wetted fraction
    int OLF_UPSTREAM_SWITCH = 1;  // not read: upstream weighting of the face conductances
    float OLF_DW_MIN_DISCHARGE = 0.0f;  // start of the stored discharges per width (Darcy-Weisbach computed)

    // Columns of the point-source list: 1 in flow-only runs, else NSPECI + 2
    // (flux, the source's flow for transport, the species concentrations).
    int OLF_SOURCE_COLUMNS = 1;

    // ---------------------------------------------------------------- period input
    int OLF_SOURCE_COUNT = 0;   // point sources in force (positions 1..count)
    int OLF_SBC_COUNT = 0;      // special boundaries in force
    // Control words of the latest period's first record.
    int ITEMP = 0, OLF_EVAPORATION_READ_FLAG = 0, ITMPZDGO = 0, ITMPSCHEME = 0;
    // Factors of IVPAROL 2 and the array flags of the other non-zero values.
    float TMPM = 0.0f, TMPR = 0.0f, TMPO = 0.0f;
    int FRICTION_READ_FLAG = 0, RILL_READ_FLAG = 0, OBSTRUCTION_READ_FLAG = 0, ITMPBNDOL = 0;
    // The surface storage change of the latest period-array input (V1 - V0).
    double STORAGE_CHANGE = 0.0;

    // ---------------------------------------------------------------- offsets in X
    int OLF_SOURCE_ILOC_AT = 1;     // M integers: column of each source
    int OLF_SOURCE_JLOC_AT = 1;     // M integers: row of each source
    int OLF_SOURCE_RATES_AT = 1;    // M x OLF_SOURCE_COLUMNS 4-byte reals, column-major
    int OLF_EVAPORATION_AT = 1;     // N 4-byte reals (IOLEVP > 0), N more in transport runs
    int OLF_DW_FACTOR_AT = 1;       // N x 2 4-byte reals (ITYPEo 3): discharge per width, x then y
    int OLF_FRICTION_Y_AT = 1;      // N 8-byte: static factor of the face to the next row
    int OLF_FRICTION_X_AT = 1;      // N 8-byte: static factor of the face to the next column
    int OLF_REL_CONDUCTANCE_AT = 1; // N 8-byte (KRSILOL 0; else EKRSIL below)
    int OLF_SBC_TYPE_AT = 1;        // S integers: 0 critical depth, 1 zero depth gradient
    int OLF_SBC_SLOPE_AT = 1;       // S 4-byte reals (2 S elements reserved)
    int OLF_SBC_COL_AT = 1, OLF_SBC_ROW_AT = 1;
    int OLF_SBC_DIRECTION_AT = 1;   // S integers: 0 across x faces, 1 across y faces, 2 diagonal
    int OLF_SBC_FLOW_AT = 1;        // 2 S elements in transport runs
    int OLF_EXCHANGE_ARRAYS_AT = 1; // five N 8-byte arrays (ISCHEME 2 or 3)
    int elements_reserved = 0;      // X elements of the define step

    // Relative conductances per node and side (N x 4, node fastest) while
    // KRSILOL is not 0; outside X.
    std::vector<double> EKRSIL;
    // The tie Cr of each node (N values) to its ponding elevation that the
    // latest formulation's recharge terms used, so that the budget books
    // the recharge of the solved equations; outside X.
    std::vector<double> OLF_RECHARGE_TIES;
    // The overland activity of the previous period while a new one is read.
    std::vector<std::int32_t> IBNDOL_OLD;
    // Stands in for the allocator in tests of the failure path (empty in a run).
    std::function<bool(std::string_view array_name)> allocation_fails;
    // Set by the driver while the channel package is on: hands `flow` each
    // bank-weir flow between overland node `node` (global number) and the
    // channels beneath it, positive out of the node, with whether the
    // segment is a fixed head. The constant-head term of a fixed node takes
    // them in.
    std::function<void(int node, const std::function<void(double q, bool fixed_segment)>& flow)>
        channel_weir_flows;

    // ---------------------------------------------------------------- views
    View<std::int32_t> OLF_SOURCE_ILOC(SharedData& s) const { return s.ws.x_int(OLF_SOURCE_ILOC_AT, max_sources()); }
    View<std::int32_t> OLF_SOURCE_JLOC(SharedData& s) const { return s.ws.x_int(OLF_SOURCE_JLOC_AT, max_sources()); }
    // Column c (1-based) of source n is element (c - 1) OLF_MAX_SOURCES + n.
    View<float> OLF_SOURCE_RATES(SharedData& s) const {
        return s.ws.x_real(OLF_SOURCE_RATES_AT, max_sources() * static_cast<std::size_t>(OLF_SOURCE_COLUMNS));
    }
    View<float> OLF_EVAPORATION(SharedData& s) const {
        return s.ws.x_real(OLF_EVAPORATION_AT, IOLEVP > 0 ? nodes(s) : 0);
    }
    View<float> OLF_DW_FACTOR(SharedData& s) const { return s.ws.x_real(OLF_DW_FACTOR_AT, ITYPEo == 3 ? 2 * nodes(s) : 0); }
    DoubleView OLF_FRICTION_Y(SharedData& s) const { return s.ws.x_double(OLF_FRICTION_Y_AT, nodes(s)); }
    DoubleView OLF_FRICTION_X(SharedData& s) const { return s.ws.x_double(OLF_FRICTION_X_AT, nodes(s)); }
    DoubleView OLF_REL_CONDUCTANCE(SharedData& s) const {
        return s.ws.x_double(OLF_REL_CONDUCTANCE_AT, s.KRSILOL == 0 ? nodes(s) : 0);
    }
    View<std::int32_t> OLF_SBC_TYPE(SharedData& s) const { return s.ws.x_int(OLF_SBC_TYPE_AT, max_boundaries()); }
    View<float> OLF_SBC_SLOPE(SharedData& s) const { return s.ws.x_real(OLF_SBC_SLOPE_AT, max_boundaries()); }
    View<std::int32_t> OLF_SBC_COL(SharedData& s) const { return s.ws.x_int(OLF_SBC_COL_AT, max_boundaries()); }
    View<std::int32_t> OLF_SBC_ROW(SharedData& s) const { return s.ws.x_int(OLF_SBC_ROW_AT, max_boundaries()); }
    View<std::int32_t> OLF_SBC_DIRECTION(SharedData& s) const {
        return s.ws.x_int(OLF_SBC_DIRECTION_AT, max_boundaries());
    }
    // The static planes (see SharedData::OLF_STATIC_PLANE).
    DoubleView OLF_BED_ELEVATION(SharedData& s) const;
    DoubleView OLF_ROUGHNESS_X(SharedData& s) const;
    DoubleView OLF_ROUGHNESS_Y(SharedData& s) const;
    DoubleView OLF_BED_LEAKANCE(SharedData& s) const;   // a bed conductance after the read pass
    DoubleView OLF_RILL_HEIGHT(SharedData& s) const;
    DoubleView OLF_OBSTRUCTION_HEIGHT(SharedData& s) const;
    View<std::int32_t> IBOUNDOL(SharedData& s) const { return s.ws.x_int(s.IBOUND_OLF_AT, nodes(s)); }

    std::size_t max_sources() const { return static_cast<std::size_t>(OLF_MAX_SOURCES); }
    std::size_t max_boundaries() const { return static_cast<std::size_t>(OLF_MAX_SPECIAL_BOUNDARIES); }
    static std::size_t nodes(const SharedData& s) { return static_cast<std::size_t>(s.OLF_NODE_COUNT); }
};

// Define pass, slot OLF (after the subsurface packages): banner, input
// file, heading, option record with its echo, save units, roughness law and
// the reservation in X; allocates EKRSIL when KRSILOL is not 0. Sets
// IOLFCPL (ISCHEME), IVPAROL and KRSILOL of the shared data. An unknown law
// or a negative maximum stops the run.
void OLF1_ALLOCATE(SharedData& s, OverlandPackage& p);
// Read pass: the starting heads, the six static planes and IBOUNDOL, with
// the datum adjustment, the floors of rill and obstruction heights, the
// heads of inactive nodes, the bed conductances and the static face
// factors; the overland constant-head count of transport runs.
void OLF1_READ_STATIC(SharedData& s, OverlandPackage& p);
// Start of every stress period: point sources, evaporation, special
// boundaries and, with ISCHEME 2 or 3, the decoupled controls.
void OLF1_READ_PERIOD(SharedData& s, OverlandPackage& p);
// Start of every stress period when IVPAROL is not 0, after
// OLF1_READ_PERIOD: roughnesses, rill and obstruction heights and IBOUNDOL
// scaled (IVPAROL 2) or replaced, the heads of switched nodes, the face
// factors, and the report of the change of stored surface water. With the
// interception package on (slot IPT), its per-column activity follows a new
// IBOUNDOL.
void OLF1_READ_PERIOD_ARRAYS(SharedData& s, OverlandPackage& p, InterceptionPackage& interception);
// The static face factors OLF_FRICTION_X and OLF_FRICTION_Y of every node
// from the current roughnesses, IBOUNDOL, DELR, DELC and the law, in the
// coefficients' 4-byte arithmetic: for the face between nodes 1 and 2 with
// friction coefficients c1, c2 (0 at an inactive node) and plan areas A1,
// A2, the mean c1 c2 (A1 + A2) / (c1 A2 + c2 A1) times 2 DELC1 / (DELR1 +
// DELR2) across a column face, 2 DELR1 / (DELC1 + DELC2) across a row face.
// The last column has no column face and the last row no row face.
void OLF1_FRICTION_COEFFS(SharedData& s, OverlandPackage& p);
// The water stored on the nodes whose IBOUNDOL is not 0: the sum of DELR d
// DELC, d the smoothed depth of HNEW above bed + w over a band w, w the rill
// height plus the obstruction height (the rill height alone when
// rill_band_only).
double olf1_stored_surface_water(SharedData& s, const OverlandPackage& p, bool rill_band_only);

}  // namespace pelorin

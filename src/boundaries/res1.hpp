#pragma once
// Reservoirs: each column and row of the grid may belong to one reservoir,
// whose stage moves linearly over each stress period from a start stage to
// an ending stage. Where the stage stands above the land surface of a
// column, water leaks through the reservoir bed into one subsurface cell of
// the column, chosen by the layer option: C (stage - h) while the aquifer
// head h is above the bottom of the bed, C (stage - bed bottom) once it is
// at or below it. The package reports the stage, flooded area and volume of
// each reservoir, prints a stage-volume-area table at its first period
// input, and enters the leakage into the budget under " RESERV. LEAKAGE".
// Elevations and stages are stored as read (no datum adjustment).
#include <cstdint>

#include "basic/shared_data.hpp"
#include "utilities/input_checks.hpp"

namespace pelorin {

// The items whose values have a physical domain. The bed arrays are checked
// at the columns that carry a reservoir (elsewhere they are never used).
namespace res1_items {
inline constexpr InputItem RES_COUNT{"RES_COUNT", at_least(1)};
inline constexpr InputItem RES_LAYER_OPTION{"RES_LAYER_OPTION", one_of({1, 2, 3})};
inline constexpr InputItem BED_CONDUCTIVITY{"RES. BED VERT HYD COND", not_negative()};
inline constexpr InputItem BED_THICKNESS{"RESERVOIR BED THICKNESS", positive()};
inline constexpr InputItem ALL[] = {RES_COUNT, RES_LAYER_OPTION, BED_CONDUCTIVITY, BED_THICKNESS};
}  // namespace res1_items

// Options, counts and the 1-based starts of the reservoir arrays in X. The
// per-column arrays hold NCOL x NROW values, column fastest, then row.
struct ReservoirPackage {
    int unit = 0;                  // package file
    int RES_COUNT = 0;             // reservoirs (at least 1)
    int RES_CBC_UNIT = 0;          // > 0: cell-by-cell leakage saved on this unit
    int RES_LAYER_OPTION = 0;      // 1 top layer, 2 layer given per column, 3 highest active cell
    int RES_PRINT_FLAG = 0;        // > 0: reservoir conditions printed every time step
    int RES_TABLE_POINTS = 0;      // stage steps of the stage-volume-area table (< 1: none)
    int RES_MASS_UNIT = 0;         // cell-by-cell mass fluxes of transport runs
    bool static_input_read = false;  // the first period input has read the location and bed arrays

    int RES_CELL_ID_AT = 1;        // integer: reservoir of each column (0 or out of range: none)
    int RES_CELL_LAYER_AT = 1;     // integer, option 2 only: layer of the connection
    int RES_LAND_SURFACE_AT = 1;
    int RES_CONDUCTANCE_AT = 1;    // read as the bed's vertical conductivity, then the bed conductance
    int RES_BED_BOTTOM_AT = 1;     // read as the bed thickness, then the elevation of the bed bottom
    int RES_STAGE_AT = 1;          // RES_COUNT current stages
    int RES_STAGE_PERIOD_AT = 1;   // start and ending stage of each reservoir in this period
    // Transport runs only: RES_CONC(2, RES_COUNT, NSPECI), first index
    // fastest, elements 1 and 2 (start and end of the period) both the
    // concentration read with the stages; RES_FLOW
    // the leakage of each column in the last budget (0 where none).
    int RES_CONC_AT = 1;
    int RES_FLOW_AT = 1;

    int cells(const SharedData& s) const { return s.NCOL * s.NROW; }
    View<std::int32_t> RES_CELL_ID(SharedData& s) const { return s.ws.x_int(RES_CELL_ID_AT, cells(s)); }
    View<std::int32_t> RES_CELL_LAYER(SharedData& s) const {
        return s.ws.x_int(RES_CELL_LAYER_AT, RES_LAYER_OPTION == 2 ? cells(s) : 0);
    }
    View<float> RES_LAND_SURFACE(SharedData& s) const { return s.ws.x_real(RES_LAND_SURFACE_AT, cells(s)); }
    View<float> RES_CONDUCTANCE(SharedData& s) const { return s.ws.x_real(RES_CONDUCTANCE_AT, cells(s)); }
    View<float> RES_BED_BOTTOM(SharedData& s) const { return s.ws.x_real(RES_BED_BOTTOM_AT, cells(s)); }
    View<float> RES_STAGE(SharedData& s) const { return s.ws.x_real(RES_STAGE_AT, RES_COUNT); }
    View<float> RES_STAGE_PERIOD(SharedData& s) const { return s.ws.x_real(RES_STAGE_PERIOD_AT, 2 * RES_COUNT); }
    View<float> RES_CONC(SharedData& s) const {
        return s.ws.x_real(RES_CONC_AT, s.RUN_MODE != 0 ? 2 * RES_COUNT * s.NSPECI : 0);
    }
    View<float> RES_FLOW(SharedData& s) const { return s.ws.x_real(RES_FLOW_AT, s.RUN_MODE != 0 ? cells(s) : 0); }
};

// Define pass, slot RES: banner, input file, the first record (fixed
// columns), the cell-by-cell and mass-flux units (each opened unless the
// name file connected it), the option checks and the arrays reserved in X.
void RES1_ALLOCATE(SharedData& s, ReservoirPackage& p);
// Start of every stress period. First call: the location, layer index
// (option 2), land surface, bed conductivity and thickness arrays, the cell
// counts (a reservoir without an active cell in layer 1 stops the run) and
// the stage-volume-area tables. Every call: the start and ending stage of
// each reservoir; without adaptive time stepping PERLEN becomes the length
// of the period's steps.
void RES1_READ_PERIOD(SharedData& s, ReservoirPackage& p);
// Set-up of every time step: each reservoir's stage at PERTIM / PERLEN of
// the period, and the reservoir conditions when the print flag is set.
void RES1_ADVANCE(SharedData& s, ReservoirPackage& p);
// Every flow iteration: the leakage of every flooded, connected column into
// HDIAG and RHS (only RHS while the head is at or below the bed bottom).
void RES1_FORMULATE(SharedData& s, ReservoirPackage& p);
// After each converged time step: the leakage of every flooded, connected
// column (positive into the aquifer), the " RESERV. LEAKAGE" entry and,
// when ICBCFL is not 0 and RES_CBC_UNIT is above 0, the full-array record.
void RES1_BUDGET(SharedData& s, ReservoirPackage& p);

}  // namespace pelorin

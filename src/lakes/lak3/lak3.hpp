#pragma once
// Lakes of version 3 (slot LK3), in their 2006 form (LAK_VERSION_SWITCH 1,
// paired with the newer stream package) and their 1999 form (switch 0,
// paired with the older one). Both forms share this package struct and the
// input layout: items 1 and 2 at the define step, then at every stress
// period the initial stages (first period), the period record, a lake
// configuration (lake ID and lakebed leakance arrays, connected-lake
// systems) and the lake rates.
//
// Data. The lake arrays that the stream packages and the gages also read
// (LAKE_STAGE, LAK3_STAGE_OLD, LAK3_VOLUME, LAK3_STAGE_INITIAL) and the
// lake count NLAKES live in the stream-lake interface
// (s.stream_lake); the package's other arrays are its own slices below.
// N = NLAKES, M = MXLKND, C = cells of the grid, S = the segment dimension
// of the lake-stream tables (the stream package's NSS copy, 1 without one).
// Two-dimensional arrays keep their first index fastest: (lake, k) of an
// N x S table at (k - 1) N + lake, (system, k) of an N x N table at
// (k - 1) N + system, point p of lake L of a stage table at (L - 1) 151 + p.
//
// Interface entries (LAKE_INTERFACE_LIST, 5 per entry): layer, row, column
// of the aquifer cell, lake, type; type 1 the lake lies in the previous
// column, 2 in the next column, 4 in the previous row, 3 in the next row,
// 6 above the aquifer cell (a lake reaching through the bottom layer names
// that bottom lake cell itself).
#include <array>
#include <cstdint>
#include <string>

#include "basic/shared_data.hpp"
#include "basic/stream_lake_interface.hpp"
#include "utilities/input_checks.hpp"

namespace pelorin {

// The lake items with a physical domain, the same in both forms. SSCNCR
// closes the stage iterations and is above 0; it is checked as the run
// uses it, after the rules of item 2 have put in their defaults, and only
// when NSSITR leaves at least one iteration (NSSITR below 1 means none, and
// THETA below 0 keeps NSSITR and SSCNCR as read). A lakebed leakance,
// precipitation and evaporation (a loss, given as a positive rate) cannot
// be negative; a negative runoff is a fraction of the precipitation and a
// negative withdrawal adds water. SS MIN and SS MAX bound the steady stage
// and SS MIN cannot lie above SS MAX. THETA, stages and sills may be any
// finite number (the rules of item 2 give a negative THETA its meaning).
namespace lak3_items {
inline constexpr InputItem THETA{"THETA", any_finite()};
inline constexpr InputItem SSCNCR{"SSCNCR", positive()};
inline constexpr InputItem STAGE{"STAGE", any_finite()};
inline constexpr InputItem SS_MIN{"SS MIN", any_finite()};
inline constexpr InputItem SS_MAX{"SS MAX", any_finite()};
inline constexpr InputItem LAKEBED_LEAKANCE{"LAKEBED LEAKANCE", not_negative()};
inline constexpr InputItem SILL_ELEVATION{"SILL ELEVATION", any_finite()};
inline constexpr InputItem PRECIP{"PRECIP", not_negative()};
inline constexpr InputItem EVAP{"EVAP", not_negative()};
inline constexpr InputItem RUNOFF{"RUNOFF", any_finite()};
inline constexpr InputItem WITHDRAW{"WITHDRAW", any_finite()};
inline constexpr InputItem ALL[] = {THETA,  SSCNCR, STAGE, SS_MIN, SS_MAX, LAKEBED_LEAKANCE, SILL_ELEVATION,
                                    PRECIP, EVAP,   RUNOFF, WITHDRAW};
}  // namespace lak3_items

struct Bcf4Package;
struct Sfr1Package;

constexpr int LAK3_TABLE_POINTS = 151;   // points of each stage/area table

struct Lak3Package {
    int unit = 0;                  // package file (slot LK3)
    int form = 2006;               // 2006 or 1999

    // ------------------------------------------------------------ items 1 and 2
    int LAK3_CBC_UNIT = 0;
    int NSSITR = 0;
    float SSCNCR = 0.0f;
    int MXLKND = 0;
    int SEGMENT_DIM = 1;           // S

    // ------------------------------------------------------------ current configuration
    int LAK3_INTERFACE_COUNT = 0;
    int LAK3_CONFIG_FLAG = 0, LAK3_RATES_FLAG = 0, LAK3_PRINT_FLAG = 0;
    int LAK3_SYSTEM_COUNT = 0, LAK3_MAX_SYSTEM_LAKES = 0;
    int LAK3_MAX_INFLOW_SEGMENTS = 0, LAK3_MAX_OUTFLOW_SEGMENTS = 0;
    // The step that LAK3_ADVANCE last started (period, step), so that a
    // repeated attempt of a step starts again from the same stages.
    int advanced_period = 0, advanced_step = 0;
    // Connected-lake sets formed in the step, and the total volume of the
    // last set levelled in the run (0 before any).
    int LAK3_CONNECTED_SET_COUNT = 0;
    float LAK3_LAST_SET_VOLUME = 0.0f;
    // Not 0: the compact cell-by-cell list carries the interface type as an
    // auxiliary value "IFACE" (no input sets it).
    int LAK3_AUX_SAVE_FLAG = 0;

    // ------------------------------------------------------------ RX arrays
    RealSlice LAK3_INTERFACE_LEAKANCE, LAK3_INTERFACE_COND;                    // M
    RealSlice LAK3_PRECIP, LAK3_EVAP, LAK3_WITHDRAW, LAK3_RUNOFF;              // N
    RealSlice LAK3_EVAP_ACTUAL, LAK3_WITHDRAW_ACTUAL, LAK3_INFLOW_AVAILABLE,   // N (2006)
        LAK3_INFLOW_REMAINING, LAK3_REMAINING_DEPTH;
    RealSlice LAK3_STAGE_ITERATE;                                              // N (2006)
    RealSlice LAK3_SILL_ELEVATION;                                             // N x N
    RealSlice LAK3_BED_LEAKANCE;                                               // C
    RealSlice LAK3_SUM_PRECIP, LAK3_SUM_EVAP, LAK3_SUM_SEEPAGE, LAK3_WET_AREA;  // N
    RealSlice LAK3_SUM_SEEPAGE_PERTURBED;                                      // N (2006)
    RealSlice LAK3_VOLUME_INITIAL, LAK3_VOLUME_PREVIOUS;                       // N (previous: gages on)
    RealSlice LAK3_STREAM_INFLOW, LAK3_STREAM_OUTFLOW, LAK3_STREAM_OUTFLOW_DERIV;  // N
    RealSlice LAK3_GW_INFLOW, LAK3_GW_OUTFLOW;                                 // N
    RealSlice LAK3_STAGE_CHANGE_STEP, LAK3_STAGE_CHANGE_TOTAL;                 // N
    // Cumulative volumes: precipitation, evaporation, runoff, seepage in and
    // out, stream inflow and outflow, withdrawal, connected-lake exchange.
    std::array<RealSlice, 9> LAK3_CUMULATIVE;                                  // N each
    RealSlice LAK3_CONNECTION_WORK, LAK3_CONNECTION_FLOW, LAK3_CONNECTION_STAGE;  // N
    RealSlice LAK3_BOTTOM, LAK3_AREA;                                          // N
    RealSlice LAK3_AREA_TABLE, LAK3_STAGE_TABLE;                               // 151 x N (2006)
    RealSlice LAK3_SS_MIN, LAK3_SS_MAX, LAK3_SUM_COND, LAK3_SUM_COND_HEAD;     // N
    RealSlice LAK3_STAGE_PREVIOUS;                                             // N

    // ------------------------------------------------------------ IR arrays
    IntSlice LAKE_INTERFACE_LIST;                                              // 5 x M
    IntSlice LAK3_INFLOW_SEGMENTS, LAK3_OUTFLOW_SEGMENTS;                      // N x S
    IntSlice LAK3_SYSTEM_SIZE;                                                 // N
    IntSlice LAK3_SYSTEM_LAKES, LAK3_CONNECTION_WORK_MATRIX;                   // N x N
    IntSlice LAK3_CONNECTION_WORK_LIST;                                        // N
    IntSlice LKARR;                                                            // C
    IntSlice LAK3_CONNECTION_LIST, LAK3_CONNECTION_COUNT, LAK3_CONNECTION_FLAG;  // N
    IntSlice LAK3_CONNECTION_MATRIX;                                           // N x N
    IntSlice LAK3_CELL_WORK;                                                   // C
    IntSlice LAK3_CONVERGED, LAK3_BOUND_VIOLATIONS;                            // N

    // Element (column 1..5, entry) of the interface list.
    std::int32_t& entry(Workspaces& ws, int column, int i) {
        return slice_view(ws, LAKE_INTERFACE_LIST)(static_cast<std::size_t>((i - 1) * 5 + column));
    }
};

// ---------------------------------------------------------------- define

// Define step of the 2006 form and of the 1999 form (slot LK3): banner,
// layer-type check, package file, items 1 and 2 with their option rules
// and messages, and the reservation of every lake array with the element
// counts; NLAKES 0 or below turns the package off (its slot set to 0, nothing
// reserved).
void lak3_define(SharedData& s, Lak3Package& p, int form);
void LAK3_ALLOCATE(SharedData& s, Lak3Package& p);
void LAK3_99_ALLOCATE(SharedData& s, Lak3Package& p);

// The rules of item 2 in the 2006 form (THETA, NSSITR, SSCNCR in and out).
void lak3_item2_rules(float& theta, int& nssitr, float& sscncr);

// ---------------------------------------------------------------- period input

// Period input of the 2006 form and of the 1999 form: initial stages in
// period 1, the period record, a new configuration when its flag asks
// (LKARR, lakebed leakances, the interface list, LAK3_BOTTOM and
// LAK3_AREA, the stage tables, the connected-lake systems), the rates,
// and in period 1 the initial volumes.
void LAK3_READ_PERIOD(SharedData& s, Lak3Package& p);
void LAK3_99_READ_PERIOD(SharedData& s, Lak3Package& p);

// ---------------------------------------------------------------- conductances

// What the conductance of one interface is built from.
struct InterfaceConductanceInput {
    int type = 6;
    float leakance = 0.0f;         // L
    float dx = 0.0f, dy = 0.0f;    // DELR, DELC of the aquifer cell
    bool lake_through_bottom = false;   // vertical entry naming the bottom lake cell
    bool wetting = false;          // IWDFLG not 0
    float vertical_wetting = 0.0f; // saved vertical conductance below the lake cell
    bool layer_has_cond = true;    // the layer keeps a hydraulic conductivity
    float k_row = 0.0f;            // K along rows of the aquifer cell
    float anisotropy = 1.0f;       // column-to-row anisotropy of the aquifer cell
};
struct InterfaceConductance {
    float combined = 0.0f;         // C
    float lakebed = 0.0f;          // LAKEBED column
    bool has_aquifer = false;      // the AQUIFER column is written
    float aquifer = 0.0f;
    bool confined_note = false;    // lakebed alone in a layer without conductivity
    bool vertical_note = false;    // vertical interface with a positive leakance
};
InterfaceConductance lak3_interface_conductance(const InterfaceConductanceInput& in);

// Conductance of every interface into LAK3_INTERFACE_COND, with the table
// and its notes on the listing.
void LAK3_PRINT_CONDUCTANCES(SharedData& s, Lak3Package& p, Bcf4Package& bcf);

// ---------------------------------------------------------------- links to the streams

// Per lake the stream segments ending in it and fed by it, their maxima and
// the listing; the newer package's routine also warns about lake-fed
// segments that can carry nothing.
void GWF1LAK3SFR2RPS(SharedData& s, Lak3Package& p);
void GWF1LAK3SFR1RPS(SharedData& s, Lak3Package& p);

// ---------------------------------------------------------------- step start and masks

// Stages at the start of a step (a repeated attempt of the same step starts
// again from the stages the step first started from).
void LAK3_ADVANCE(SharedData& s, Lak3Package& p);
// Flag 0 marks the lake cell above each vertical interface in IBOUND (-7
// while the lake holds water above the cell's bottom, else 0); flag 1
// clears the marks (0).
void LAK3_FLAG_LAKE_CELLS(SharedData& s, Lak3Package& p, int flag);

// ---------------------------------------------------------------- stage solution and budget (2006 form)

// Every flow iteration: the stage of each lake by Newton iteration on its
// water balance (up to NSSITR internal iterations, closure SSCNCR), then
// the seepage of every interface into HDIAG and RHS. Internal iterations
// that end with a stage still moving set INNER_ITERATION_UNCONVERGED.
void LAK3_FORMULATE(SharedData& s, Lak3Package& p);
// After the flow iterations of a step: the seepage with the step's heads,
// dry-lake routing, the end-of-step stages, connected lakes, the dry
// lake-bottom report, the lake budget tables, the cell-by-cell records, the
// "   LAKE  SEEPAGE" budget entry and the stages into HNEW at lake cells.
void LAK3_BUDGET(SharedData& s, Lak3Package& p);
// ---------------------------------------------------------------- stage update and budget (1999 form)

// Every flow iteration, after the older stream routing (whose lake inflows,
// lake outflows and outflow slopes it reads): in a steady period the
// stages iterated to a steady balance within their bounds (up to NSSITR
// passes, closure SSCNCR; a lake left without its steady balance sets
// INNER_ITERATION_UNCONVERGED), then the seepage of every interface into
// HDIAG and RHS; in a transient period the seepage terms, then each stage moved
// by its THETA-weighted balance.
void LAK3_99_FORMULATE(SharedData& s, Lak3Package& p, Sfr1Package& sfr1);
// After the flow iterations of a step: the seepage with the step's heads,
// each lake's balance and end-of-step stage (drying and rewetting),
// connected lakes, and the reports of the 2006 form in this form's layouts
// with the older gage writer; last the stages into HNEW at lake cells.
void LAK3_99_BUDGET(SharedData& s, Lak3Package& p);

// Transient steps: connected lakes levelled over their sills (from the
// stages and wet areas of the step); `print` writes the sets' tables.
void LAK3_LEVEL_CONNECTED_LAKES(SharedData& s, Lak3Package& p, bool print);

}  // namespace pelorin

#pragma once
// Streams with a reach list (STR1, slot STR): every stress period lists the
// reaches, each in one grid cell and numbered within its segment; segments
// join through tributary lists and diversions. Each flow iteration routes
// the water down the list, reach by reach, and exchanges it with the aquifer
// through the streambed; the budget repeats that routing with the converged
// heads.
//
// Data. The package's six tables lie in X, reserved in this order:
//   STR_REACH_TABLE, real part   11 values per reach (MXSTRM reaches):
//       1 specified inflow (first reach of a segment; negative: the sum of
//         the tributaries' outflows), 2 stage, 3 streambed conductance,
//       4 streambed bottom, 5 streambed top, 6 width, 7 slope, 8 roughness,
//       9 flow out, 10 flow in, 11 leakage into the aquifer (negative: gain)
//   STR_REACH_TABLE, integer part  5 per reach: layer, row, column, segment,
//       reach number within the segment
//   STR_TRIBUTARY_TABLE   NSS x STR_TRIBUTARY_MAX, segment index fastest
//   STR_SEGMENT_OUTFLOW   per segment: its outflow after its diversions
//   STR_DIVERSION_SOURCE  per segment: the segment it is diverted from (0 none)
//   STR_DIVERSION_SHORTAGE  per segment: 1 when this diversion segment could
//       not be given its demand in the current routing pass
// NSS and STREAM_LISTING_FLAG are the words of the stream-lake interface
// (s.stream_lake) that every stream package fills. The package runs alone:
// its define step stops a run that also turns on the streamflow-routing
// package, which keeps its counts in the same words.
//
// The routing arithmetic is 4-byte throughout, the aquifer head rounded to
// 4 bytes at every use.
#include <cstdint>
#include <functional>

#include "basic/shared_data.hpp"
#include "basic/step_state.hpp"
#include "utilities/input_checks.hpp"

namespace pelorin {

constexpr int STR_REACH_VALUES = 11;   // real values per reach
constexpr int STR_REACH_CELL_VALUES = 5;   // integers per reach

// The reach items of the stream package with a physical domain: a
// streambed conductance cannot be negative; the width, slope and roughness
// of a channel divide the depth that Manning's equation gives, and are
// above 0.
namespace str1_items {
inline constexpr InputItem CONDUCTANCE{"STREAMBED CONDUCTANCE", not_negative()};
inline constexpr InputItem WIDTH{"STREAM WIDTH", positive()};
inline constexpr InputItem SLOPE{"STREAM SLOPE", positive()};
inline constexpr InputItem ROUGHNESS{"ROUGH COEF.", positive()};
inline constexpr InputItem ALL[] = {CONDUCTANCE, WIDTH, SLOPE, ROUGHNESS};
}  // namespace str1_items

struct Str1Package {
    int unit = 0;                     // package file (slot STR)
    int MXSTRM = 0;                   // reaches of any period (negative read as 0)
    int NSTREM = 0;                   // reaches of the current period
    int STR_TRIBUTARY_MAX = 0;        // tributaries per segment
    int STR_DIVERSION_FLAG = 0;       // > 0: the period input lists diversions
    int STR_STAGE_OPTION = 0;         // > 0: stages from flow by Manning's equation
    float STR_MANNING_CONSTANT = 0.0f;
    int STR_LEAKAGE_UNIT = 0;         // > 0 leakage records; < 0 the reach table on the listing
    int STR_FLOW_OUT_UNIT = 0;        // > 0 flow-out records
    int STR_ECHO_FLAG = 0;            // 0: the period input is echoed
    // Segment of the reach before the first reach of the segment being
    // routed: the segment whose outflow was just recorded.
    int STR_PREVIOUS_SEGMENT = 0;

    // 1-based starts in X.
    int REACH_TABLE_AT = 1;
    int REACH_CELLS_AT = 1;
    int TRIBUTARY_TABLE_AT = 1;
    int SEGMENT_OUTFLOW_AT = 1;
    int DIVERSION_SOURCE_AT = 1;
    int DIVERSION_SHORTAGE_AT = 1;
};

// The package's tables as views, with 1-based element access.
struct StrTables {
    int nss = 0;
    int tributary_max = 0;
    View<float> reach_values;                // STR_REACH_TABLE, real part
    View<std::int32_t> reach_cells;          // STR_REACH_TABLE, integer part
    View<std::int32_t> tributaries;          // STR_TRIBUTARY_TABLE
    View<float> segment_outflow;             // STR_SEGMENT_OUTFLOW
    View<std::int32_t> diversion_source;     // STR_DIVERSION_SOURCE
    View<std::int32_t> diversion_shortage;   // STR_DIVERSION_SHORTAGE

    float& value(int column, int reach) const {
        return reach_values(static_cast<std::size_t>((reach - 1) * STR_REACH_VALUES + column));
    }
    std::int32_t& cell(int column, int reach) const {
        return reach_cells(static_cast<std::size_t>((reach - 1) * STR_REACH_CELL_VALUES + column));
    }
    std::int32_t& tributary(int segment, int j) const {
        return tributaries(static_cast<std::size_t>((j - 1) * nss + segment));
    }
};

// The tables of the package in the workspace (the lake package of version 2
// reads the reach table and the segment outflows through these).
StrTables STR_TABLES(SharedData& s, const Str1Package& p);
View<float> STR_REACH_TABLE(SharedData& s, const Str1Package& p);
View<std::int32_t> STR_REACH_CELLS(SharedData& s, const Str1Package& p);
View<float> STR_SEGMENT_OUTFLOW(SharedData& s, const Str1Package& p);

// ---------------------------------------------------------------- life cycle

// Define pass, before the define step: NSS and NSTREM := 0, the offsets of
// the reach-cell and diversion tables := 1 (the package's own and the
// interface's, which the gages read), and THETA of the lake-stream
// interface := 0.0. Called in every run.
void reset_stream_interface_defaults(SharedData& s, Str1Package& p);
// Define pass, slot STR: banner, file, options, files of the records and the
// reservation of the six tables. A negative tributary count, or the
// streamflow-routing package on in the same run, stops the run.
void STR1_ALLOCATE(SharedData& s, Str1Package& p);
// Start of every stress period: the reach list, widths, slopes and
// roughness, tributaries and diversions; a negative count keeps the previous
// period whole. Every index is checked as it is read, and the list must
// begin with reach 1 of segment 1.
void STR1_READ_PERIOD(SharedData& s, Str1Package& p);
// Every flow iteration: the routing pass, and each reach's exchange into
// HDIAG and RHS of its cell.
void STR1_FORMULATE(SharedData& s, Str1Package& p);
// Budget phase: the routing pass with the converged heads, the
// "  STREAM LEAKAGE" entry, its nodal and zone flows, the leakage and
// flow-out records and the reach table.
void STR1_BUDGET(SharedData& s, Str1Package& p);
// The package's part of the step state (basic/step_state.hpp): the reach
// table, whose flows out of the last pass give the next pass its Manning
// stages, and the segment outflows and diversion flags of that pass.
void str1_step_state(SharedData& s, Str1Package& p, StepState& state);

// ---------------------------------------------------------------- routing pass

// What the routing of one reach gives the aquifer cell beneath it.
struct StrReachExchange {
    int reach = 0;
    bool active = false;          // the cell's IBOUND is above 0
    bool head_dependent = false;  // leakage c (stage - h); else the fixed leakage
    float conductance = 0.0f;
    float stage = 0.0f;           // the stage the leakage used (the bed top for a dry reach)
    float inflow = 0.0f;
    float leakage = 0.0f;         // into the aquifer
};

// Activity and 4-byte head of a cell (layer, row, column).
struct StrCell {
    bool active = false;
    float head = 0.0f;
};
using StrCellLookup = std::function<StrCell(int layer, int row, int column)>;
using StrReachVisitor = std::function<void(const StrReachExchange&)>;

struct StrRouteOptions {
    int reach_count = 0;     // NSTREM
    int stage_option = 0;    // STR_STAGE_OPTION
    float manning_constant = 0.0f;
};

// One routing pass down reaches 1..reach_count: clears the shortage flags,
// joins tributaries, takes diversions, computes stages when asked and the
// leakage of every reach; columns 2 (with the stage option), 9, 10 and 11,
// the segment outflows and the shortage flags are left as the pass made
// them, and every segment's outflow is recorded, the last one's included.
// A diversion whose demand exceeds what is left of its upstream segment is
// short: it receives 0 and its demand stays in the upstream segment; the
// diversions met before it keep their water. `visit` is called for every
// reach after its values are stored.
void STR_ROUTE(const StrTables& t, const StrRouteOptions& o, int& previous_segment, const StrCellLookup& cell,
               const StrReachVisitor& visit);

}  // namespace pelorin

#pragma once
// Depth and streambed leakage of one stream reach in one flow iteration:
// the water depth, width, wetted perimeter, stream head, streambed
// conductance, midpoint and available flow and the leakage that agree with
// each other and with the head of the reach's cell. The formulation calls
// solve_reach_depth once per reach with the reach's inflow; the routine
// reads nothing else of the package.
//
// Leakage is positive from the stream to the aquifer. The depth follows
// from the flow in the middle of the reach by the segment's depth-flow
// relation; the leakage from the depth by Darcy's law across the streambed,
// against the higher of the cell head and the streambed bottom. ICALC 0
// (specified depth), and a channel that carries nothing worth iterating,
// take a direct path; otherwise a safeguarded Newton iteration on the depth
// runs until the depth step is below DLEAK, at most 100 times.
#include <cstdint>

namespace pelorin {

// The unsaturated zone beneath one reach, where unsaturated flow is active
// (ICALC 1 or 2 with the unsaturated zone on).
struct ReachUnsaturatedZone {
    double vertical_k = 0.0;        // SFR2_UZ_VERTICAL_K of the reach
    double area = 0.0;              // reach length times the flow widths of its cells
    double previous_leakage = 0.0;  // SFR2_UZ_PREV_LEAKAGE of the reach
    double tolerance = 0.0;         // max(5e-8, 1e-12 / DELT)
    const std::int32_t* wave_counts = nullptr;   // SFR2_UZ_WAVE_COUNT of the reach's first cell
    int wave_count_stride = 1;      // elements from one cell's count to the next (UZ_REACH_DIM)
    int cells = 1;                  // UZ_WIDTH_CELLS
    int wave_capacity = 0;          // UZ_TRAILING_WAVES * UZ_WAVE_SETS
    int trailing_waves = 0;         // UZ_TRAILING_WAVES
};

// One reach's data as the formulation gathers it.
struct ReachInput {
    // Reach table (4-byte): columns 1, 3, 4, 5, 6, 7, 8, 12, 13, 14, 16, and
    // the slope (column 2). For ICALC 2 to 4 evapotranspiration and
    // precipitation are per unit width; the relation's width multiplies them.
    float length = 0.0f, top = 0.0f, bottom = 0.0f, width = 0.0f, conductivity = 0.0f, depth = 0.0f,
          thickness = 0.0f, runoff = 0.0f, et = 0.0f, precipitation = 0.0f, stored_conductance = 0.0f,
          slope = 0.0f;
    // Segment: relation and its data.
    int icalc = 0;
    float roughness = 0.0f, bank_roughness = 0.0f;   // columns 16, 17
    float cdpth = 0.0f, fdpth = 0.0f, awdth = 0.0f, bwdth = 0.0f;   // columns 9, 10, 14, 15
    const float* section = nullptr;   // ICALC 2: the 16 values of SFR2_XSECTION
    const float* table = nullptr;     // ICALC 4: the segment's column of SFR2_FLOW_TABLE
    int table_points = 0;
    // Package and cell.
    float manning = 0.0f, dleak = 0.0f;
    double inflow = 0.0;
    double head = 0.0;                // head of the reach's cell
    int ibound = 1;
    const ReachUnsaturatedZone* unsaturated = nullptr;   // null: unsaturated flow not active
    // For the warnings.
    int segment = 0, reach = 0, flow_iteration = 0, list_unit = 6;
};

// What persists from reach to reach within the formulation: the measure of
// the last depth step (the "previous iteration" of the convergence warning)
// and the pass counter of the section's secant search, which the
// formulation resets at its start.
struct ReachSolverState {
    float previous_measure = 0.0f;
    int secant_counter = 0;
};

struct ReachSolution {
    double depth = 0.0, width = 0.0, perimeter = 0.0, stage = 0.0, conductance = 0.0;
    double midpoint_flow = 0.0, available_flow = 0.0, leakage = 0.0;
    // Runoff, evapotranspiration and precipitation as the reach used them:
    // the losses cut where the channel ran dry; on the direct path of
    // ICALC 2 to 4 evapotranspiration and precipitation are flows.
    double runoff = 0.0, et = 0.0, precipitation = 0.0;
    bool converged = true;   // false after 100 iterations without closure, or a secant search that
                             // failed (warning written)
    // With unsaturated flow active: clear the reach's cell infiltration
    // (dry channel, or head at or above the streambed bottom), then, with
    // the head below the streambed bottom, spread the leakage over its cells.
    bool clear_infiltration = false, split_infiltration = false;
};

ReachSolution solve_reach_depth(const ReachInput& in, ReachSolverState& state);

// Leakage into the unsaturated zone beneath a streambed at depth d, as a
// 4-byte value: min(K (d/t + 1) b L, Ks A) with both products rounded to 4
// bytes; a change per unit area (rounded to 4 bytes) within tolerance
// keeps the previous leakage; a cell holding more waves than the capacity
// - 2 trailing - 1 gives 0; a result below the tolerance gives 0. b is the
// width for ICALC 1 and the wetted perimeter for ICALC 2.
float SFR2_REACH_LEAKAGE(double depth, double thickness, double conductivity, double width, double length,
                         const ReachUnsaturatedZone& uz);

}  // namespace pelorin

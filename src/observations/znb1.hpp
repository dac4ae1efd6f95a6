#pragma once
// Zone budgets: the modeller gives every node of the global system a zone
// number (subsurface cells, overland nodes, channel nodes and multi-node-well
// nodes), and at the end of every time step the package writes the water
// budget of each zone, and of unions of zones (the composite zones), with
// the flows exchanged between zones, to its output file.
//
// The budget routines of the other packages fill the accumulators of the
// shared data (ZONE_FLOWS and the four zone-pair arrays, through the helpers
// of basic/budget.hpp) while ZONE_BUDGET_FLAG is 1; this package sizes
// them, clears them at the start of every budget phase and prints them.
//
// Zone file (slot ZNB), in reading order: an option record of eight 10-column
// integer fields (1-3 not used; the zone sources of the overland, channel
// and multi-node-well nodes; the output unit; the constant-head flag), NLAY
// layer arrays of subsurface zones, the overland layer array (overland
// source 1), the channel array of MXCHN values (channel source 1), the
// multi-node-well block (well source 1: one skipped line, then per well a
// free-form record of an integer and NLAY zones), and up to 25 composite
// lines of ten 4-column integers.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "basic/shared_data.hpp"
#include "boundaries/wl5.hpp"

namespace pelorin {

constexpr int ZNB_COMPOSITE_LIMIT = 25;       // composite zones
constexpr int ZNB_COMPOSITE_MEMBERS = 10;     // entries of a composite line

struct ZoneBudgetPackage {
    int ZONE_INPUT_UNIT = 0;       // the package file, slot ZNB
    int ZONE_OUTPUT_UNIT = 0;      // the zone-budget output file ("ZBO")
    // The zone arrays as read or derived, kept for the run; 4-byte integers.
    std::vector<std::int32_t> ZONE_ARRAY_GW;    // NCOL x NROW x NLAY, node order
    std::vector<std::int32_t> ZONE_ARRAY_OLF;   // NCOL x NROW (overland source 1 or 2)
    std::vector<std::int32_t> ZONE_ARRAY_CHF;   // MXCHN (channel source 1 or 2)
    std::vector<std::int32_t> ZONE_ARRAY_WL5;   // NLAY x wells, layer fastest (well source 1 or 2)
    // The composite lines as read, the number of members of each and the
    // number of composite zones in force.
    std::array<std::array<std::int32_t, ZNB_COMPOSITE_MEMBERS>, ZNB_COMPOSITE_LIMIT> COMPOSITE_ZONE_TABLE{};
    std::array<int, ZNB_COMPOSITE_LIMIT> COMPOSITE_ZONE_SIZES{};
    int COMPOSITE_ZONE_COUNT = 0;
};

// Define pass, last package (slot ZNB): ZONE_BUDGET_FLAG := 1, the banner,
// the package file, the option record, the output file with its first line
// " Zone Budget Output", and the zone source of each domain checked against
// its package. Reserves no workspace. An output unit below 1 or equal to the
// package file's unit stops the run: the tables would have nowhere to go, or
// would overwrite the zone input.
void ZNB1_DEFINE(SharedData& s, ZoneBudgetPackage& p);

// Read pass, after the land-use package: the zone arrays of the four
// domains merged into ZONE_NUMBERS (global node order), ZONE_COUNT, the
// composite zones, and the accumulators sized for ZONE_COUNT and zeroed.
// channel_cells: the subsurface cell of each channel node (MXCHN values,
// used by channel source 2); wells: the place of every multi-node well (one
// per well of the table). The well nodes of each well are as many as the
// global numbering gives it (last layer - first layer + 1); a node whose
// layer lies outside the grid gets zone 0. A negative zone stops the run at
// the first one met in merge order (subsurface, overland, channel, wells),
// naming the file and the line of its array's control record or of its
// well's record.
void ZNB1_READ_STATIC(SharedData& s, ZoneBudgetPackage& p, std::span<const int> channel_cells,
                      std::span<const Wl5WellPlace> wells);

// Start of every budget phase: every entry of ZONE_FLOWS and of the four
// zone-pair arrays := 0 (their sizes are kept).
void ZNB1_RESET_ACCUMULATORS(SharedData& s);

// End of every time step: the table of every zone 1..ZONE_COUNT, then of
// every composite zone that has a flow, on ZONE_OUTPUT_UNIT, for the terms
// 1..BUDGET_TERM_COUNT-1 of the latest budget phase.
void ZNB1_OUTPUT(SharedData& s, ZoneBudgetPackage& p);

// Mirrors the four zone-pair arrays ((1,b,a) := (2,a,b), (2,b,a) := (1,a,b)
// for a < b) and writes the table of every zone under the 80-character title.
void ZNB1_PRINT_ZONE_BUDGET(SharedData& s, ZoneBudgetPackage& p, const std::string& title);

// The 1-based position of the first of `count` (low, high) pairs (stored
// low, high, low, high, ...) with low <= n <= high; `index` keeps its value
// when no pair holds n or count <= 0.
void ZNB1_FIND_RANGE_INDEX(int n, int& index, int count, std::span<const std::int32_t> ranges);

}  // namespace pelorin

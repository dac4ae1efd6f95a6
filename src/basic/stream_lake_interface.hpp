#pragma once
// What the stream packages, the lakes of version 3 and the gages exchange:
// the counts of reaches, segments and lakes, the stream tables that the
// lakes and gages read, the per-segment lake links and lake-outflow tables,
// and the lake arrays that the streams read. One object of this type is a
// member of the shared data (SharedData::stream_lake); every package of the
// three reaches it there.
//
// Each array is a WorkspaceSlice (basic/workspace.hpp): a 1-based offset
// into its workspace (RX for 4-byte reals, IR for integers, RZ for 8-byte
// reals) and the length the owning package reserved. The package that owns
// an array reserves it and sets both; a slice that no package has reserved
// shows one value of its own, so a routine called while a partner package
// is off gets a valid one-value array.
//
// Who sets what:
//   newer stream package (SFR2)   NSS, NSTRM, the stream tables, the lake
//                                 links, the lake-outflow tables, the
//                                 unsaturated-zone profiles; with the lake
//                                 package off also the eight lake
//                                 placeholders (one value each)
//   older stream package (SFR1)   NSS, NSTRM, its reach, segment and link
//                                 arrays in the same slices (their widths in
//                                 the *_WIDTH words)
//   lake package of version 3     NLAKES, THETA and its lake
//                                 arrays
//   gages                         the gage table
//
// Start-up: the member initialisers are the start values. SFR_INIT_POINTERS,
// LAK3_INIT_POINTERS and GAGE_INIT_POINTERS (streams/stream_lake_defaults.hpp,
// called in that order by the start-up, before any input) set the words each
// of the three packages gives a start value, so that a run always starts
// from them.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "basic/workspace.hpp"

namespace pelorin {

constexpr int LAKE_OUTFLOW_TABLE_POINTS = 200;   // values per segment of each lake-outflow table

struct StreamLakeInterface {
    // ------------------------------------------------------------ counts
    int NLAKES = 0;                // lakes of the lake package (0 while it is off)
    int NSS = 0;                   // segments of the stream package in use (0 while none is on)
    int NSTRM = 0;                 // reaches of the stream package in use
    // Copies of NSS that the stream packages hand the lakes as the segment
    // dimension of their tables (1 while the package is off), and the newer
    // package's segment dimension of the lake links (NSS with the lake
    // package on).
    int SFR2_SEGMENT_COUNT_COPY = 1;
    int SFR1_NSS_COPY = 1;
    int SFR2_LAKE_SEGMENT_DIM = 1;
    int SFR2_SEGMENT_ROWS = 1;     // segment rows: NSS + rows of the stream parameters
    // Unsaturated zone beneath the streams, as the gages read its profiles.
    int UZ_REACH_DIM = 1;          // reaches of the profiles (NSTRM when active)
    int UZ_PROFILE_POINTS = 1;     // points per profile (21 when active)
    float THETA = 0.0f;            // time weight of the lake stages
    // Third value of the stream package's period record: its budget lists
    // the reaches only while this is 0 or less.
    int STREAM_LISTING_FLAG = 0;

    // ------------------------------------------------------------ stream tables
    // Widths (values per reach or segment row) of the tables of the stream
    // package in use: the newer package's here; the older one sets its own.
    int REACH_TABLE_WIDTH = 24;
    int SEGMENT_TABLE_WIDTH = 26;
    int SEGMENT_INDEX_WIDTH = 4;
    RealSlice SFR2_REACH_TABLE;        // REACH_TABLE_WIDTH per reach
    IntSlice SFR2_REACH_INDEX;         // per reach: layer, row, column, segment, reach in segment
    RealSlice SFR2_SEGMENT_TABLE;      // SEGMENT_TABLE_WIDTH per segment row
    IntSlice SFR2_SEGMENT_INDEX;       // SEGMENT_INDEX_WIDTH per segment row
    IntSlice SFR2_OUTFLOW_SEGMENT;     // per segment row (0 none, negative a lake)
    IntSlice SFR2_DIVERSION_INDEX;     // per segment row: upstream segment (negative a lake), IPRIOR
    // Per segment row: the place of the record that began its data ("File
    // m.sfr, line 12"), for the refusals of the checks made once all rows
    // of a period are read.
    std::vector<std::string> segment_places;
    // Per reach: the place of its record, likewise.
    std::vector<std::string> reach_places;
    RealSlice SFR2_SEGMENT_OUTFLOW;    // flow leaving each segment
    RealSlice SFR2_REACH_FLOWS;        // 5 per reach
    // Width-averaged content, first-cell content and depth at each profile
    // point, reach index fastest (UZ_REACH_DIM x UZ_PROFILE_POINTS).
    RealSlice SFR2_UZ_PROFILE_CONTENT, SFR2_UZ_PROFILE_CELL1, SFR2_UZ_PROFILE_DEPTH;

    // ------------------------------------------------------------ lake links, per segment
    RealSlice SFR2_LAKE_SEGMENT_OUTFLOW;   // segment outflow copied for the lakes (stream to lake)
    RealSlice SFR2_LAKE_OUTFLOW;           // outflow of the feeding lake into the segment
    RealSlice SFR2_LAKE_WITHDRAWAL;        // specified withdrawal from the feeding lake
    // LAKE_OUTFLOW_TABLES: LAKE_OUTFLOW_TABLE_POINTS values per segment each.
    DoubleSlice LAKE_OUTFLOW_RATE, LAKE_OUTFLOW_DERIVATIVE, LAKE_OUTFLOW_STAGE;

    // ------------------------------------------------------------ lake arrays, per lake
    RealSlice LAK3_VOLUME;
    RealSlice LAK3_STAGE_OLD;          // stage at the start of the time step
    RealSlice LAKE_STAGE;              // current stage
    RealSlice LAK3_STAGE_INITIAL;      // stage at the start of the simulation
    // Two further per-lake arrays that the stream routines are handed; the
    // newer stream package reserves one placeholder value for each while the
    // lake package is off.
    std::array<RealSlice, 2> LAKE_HANDED_ARRAYS;

    // ------------------------------------------------------------ gages
    IntSlice GAGE_TABLE;               // 4 values per gage

    // Views.
    View<float> REACH_TABLE(Workspaces& ws) { return slice_view(ws, SFR2_REACH_TABLE); }
    View<std::int32_t> REACH_INDEX(Workspaces& ws) { return slice_view(ws, SFR2_REACH_INDEX); }
    View<float> SEGMENT_TABLE(Workspaces& ws) { return slice_view(ws, SFR2_SEGMENT_TABLE); }
    View<std::int32_t> SEGMENT_INDEX(Workspaces& ws) { return slice_view(ws, SFR2_SEGMENT_INDEX); }
    View<std::int32_t> OUTFLOW_SEGMENT(Workspaces& ws) { return slice_view(ws, SFR2_OUTFLOW_SEGMENT); }
    View<std::int32_t> DIVERSION_INDEX(Workspaces& ws) { return slice_view(ws, SFR2_DIVERSION_INDEX); }
    View<float> SEGMENT_OUTFLOW(Workspaces& ws) { return slice_view(ws, SFR2_SEGMENT_OUTFLOW); }
    View<float> REACH_FLOWS(Workspaces& ws) { return slice_view(ws, SFR2_REACH_FLOWS); }

    // Element (column, reach) of the reach table and (column, row) of the
    // segment tables, 1-based.
    float& reach_value(Workspaces& ws, int column, int reach) {
        return REACH_TABLE(ws)((reach - 1) * REACH_TABLE_WIDTH + column);
    }
    std::int32_t& reach_index(Workspaces& ws, int column, int reach) {
        return REACH_INDEX(ws)((reach - 1) * 5 + column);
    }
    float& segment_value(Workspaces& ws, int column, int row) {
        return SEGMENT_TABLE(ws)((row - 1) * SEGMENT_TABLE_WIDTH + column);
    }
    std::int32_t& segment_index(Workspaces& ws, int column, int row) {
        return SEGMENT_INDEX(ws)((row - 1) * SEGMENT_INDEX_WIDTH + column);
    }
};

}  // namespace pelorin

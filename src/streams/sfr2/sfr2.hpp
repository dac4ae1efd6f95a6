#pragma once
// Streamflow routing, newer form (SFR2): streams made of segments, each a
// chain of reaches that lie in grid cells and exchange water with the
// aquifer through their streambeds; segments route their outflow to other
// segments or lakes, take diversions and lake outflows, relate depth and
// width to flow by one of five relations, and may carry kinematic-wave
// flow through the unsaturated zone beneath them.
//
// Data. The arrays that the lakes and gages also reach (the reach and
// segment tables and indexes, outflow and diversion codes, segment outflow,
// reach flows, the lake links and lake-outflow tables, the unsaturated-zone
// profiles) are slices of the stream-lake interface (s.stream_lake), with
// the counts NSS and NSTRM; the package's other arrays are slices of its
// own below. Two-dimensional arrays are stored first index fastest: a
// reach's or segment row's values together; the unsaturated-zone arrays of
// reaches keep the reach index fastest (value of reach r at slot k at
// r + (k - 1) * UZ_REACH_DIM).
//
// Segment rows 1..NSS hold the current period's segments; rows NSS + 1 ..
// SFR2_SEGMENT_ROWS hold the rows of the stream parameters.
//
// Columns of the reach table (24 per reach): 1 length, 2 slope, 3 streambed
// top, 4 streambed bottom, 5 width, 6 streambed conductivity, 7 depth, 8
// streambed thickness, 9 outflow, 10 inflow, 11 leakage, 12 runoff, 13 ET,
// 14 precipitation, 15 stage, 16 conductance, 17 head difference, 18
// gradient, 19 aquifer head, 20 wetted perimeter, 21 recharge to the water
// table, 22 change of unsaturated storage, 23 unsaturated storage, 24 head
// at which the unsaturated profile was last advanced. Columns of the
// segment table and index: see streams/segment_records.hpp; index column 4
// holds the number of reaches of the segment.
#include <array>
#include <cstdint>
#include <vector>

#include "basic/shared_data.hpp"
#include "streams/segment_period.hpp"
#include "streams/segment_records.hpp"
#include "streams/stream_lake_defaults.hpp"

namespace pelorin {

struct GagePackage;

struct Sfr2Package {
    int unit = 0;                  // package file (slot SFR)

    // ------------------------------------------------------------ option record
    int NSFRPAR = 0;               // stream parameters
    int NPARSEG = 0;               // segment rows defined by parameters
    float MANNING_CONSTANT = 0.0f;
    float DLEAK = 0.0f;            // closure of the stream iteration
    int SFR2_CBC_UNIT = 0;         // > 0 leakage records on this unit; -1 reaches listed
    int SFR2_SEGFLOW_UNIT = 0;     // > 0 formatted segment flows; < 0 streamflow records on |unit|
    int ISFROPT = 0;               // reach and segment input option 0..5
    int UZ_TRAILING_WAVES = 0;
    int UZ_WIDTH_CELLS = 1;        // unsaturated cells across a stream's width
    int UZ_WAVE_SETS = 0;

    // ------------------------------------------------------------ derived
    int SFR2_UZ_ACTIVE = 0;        // 1: unsaturated flow beneath the streams
    int SFR2_TABLE_LENGTH = 150;   // values per row of the rating tables
    int UZ_WAVE_SLOTS = 1;         // wave slots per reach
    // Grid sizes handed to the budget: NCOL * NROW, NROW, NCOL while the
    // unsaturated zone is active, else 1.
    int UZ_GRID_CELLS = 1, UZ_GRID_ROWS = 1, UZ_GRID_COLUMNS = 1;

    // ------------------------------------------------------------ period record
    int SEGMENT_RECORD_COUNT = 0;  // segment records of the period (negative: reuse)
    int SEGMENT_LIST_FLAG = 0;     // segment listing of the period
    int REACH_LIST_FLAG = 0;       // reach listing of the budget
    int ACTIVE_PARAMETER_COUNT = 0;    // parameter lines of the period
    int SFR2_PREVIOUS_ISS = 0;     // ISS seen at the previous period input

    // ------------------------------------------------------------ own arrays
    RealSlice SFR2_DIVERSION_FLOW;     // per segment
    RealSlice SFR2_XSECTION;           // 16 per segment row
    RealSlice SFR2_FLOW_TABLE;         // SFR2_TABLE_LENGTH per segment row
    // One value each where routine interfaces carry stream solute
    // concentrations; solutes are not routed along streams.
    std::array<RealSlice, 11> SFR2_SOLUTE_PLACEHOLDERS;
    RealSlice SFR2_UZ_VERTICAL_K;      // per reach
    RealSlice SFR2_UZ_BAND_DEPTH;      // per reach and width cell
    RealSlice SFR2_UZ_BUDGET;          // 6 while the unsaturated zone is active, else 1
    // Per reach (8-byte): saturated, residual and initial water content,
    // Brooks-Corey exponent, leakage of the previous evaluation.
    DoubleSlice SFR2_UZ_SAT_CONTENT, SFR2_UZ_RESIDUAL_CONTENT, SFR2_UZ_START_CONTENT, SFR2_UZ_EPSILON,
        SFR2_UZ_PREV_LEAKAGE;
    // Per reach and wave slot: depth, content, flux and speed of each wave,
    // as the working copy (WORK) and as the state kept between steps (WAVE).
    DoubleSlice SFR2_UZ_WORK_DEPTH, SFR2_UZ_WAVE_DEPTH, SFR2_UZ_WORK_CONTENT, SFR2_UZ_WAVE_CONTENT,
        SFR2_UZ_WORK_FLUX, SFR2_UZ_WAVE_FLUX, SFR2_UZ_WORK_SPEED, SFR2_UZ_WAVE_SPEED;
    // Per reach and width cell: volume to the water table, stored volume and
    // its change, cell width, infiltration rate now and of the previous
    // step, width from the depth-flow relation.
    DoubleSlice SFR2_UZ_CELL_RATE_TO_WT, SFR2_UZ_CELL_STORAGE, SFR2_UZ_CELL_STORAGE_CHANGE, SFR2_UZ_CELL_WIDTH,
        SFR2_UZ_CELL_INFILTRATION, SFR2_UZ_CELL_OLD_RATE, SFR2_UZ_CELL_FLOW_WIDTH;
    IntSlice SFR2_SEGMENT_DEFINITION_COUNT;   // per segment: records defining it this period
    IntSlice SFR2_UZ_WAVE_COUNT;       // per reach and width cell (1 at the start)
    IntSlice SFR2_UZ_CELL_SPARE;       // per reach and width cell; handed on, never read
    // Per reach and wave slot: first-wave marker and trailing count of a
    // trailing set, working and kept; SFR2_UZ_TRAIL_SAVE is budget scratch.
    IntSlice SFR2_UZ_WORK_LEAD, SFR2_UZ_WORK_TRAIL_COUNT, SFR2_UZ_WAVE_LEAD, SFR2_UZ_WAVE_TRAIL_COUNT,
        SFR2_UZ_TRAIL_SAVE;
    IntSlice SFR2_UZ_CELL_ACTIVE;      // budget scratch, per width cell
    // Cells of the current reach reached by the last infiltration split.
    int SFR2_UZ_WETTED_CELLS = 1;
    // Scratch of the wave routing (meet time and event mark of each wave
    // slot), sized once to UZ_WAVE_SLOTS entries.
    std::vector<double> SFR2_UZ_MEET_TIME;
    std::vector<std::int32_t> SFR2_UZ_EVENT_MARK;

    // Unsaturated cells of all reaches: UZ_REACH_DIM * UZ_WIDTH_CELLS while
    // active, else 1.
    int uz_cell_count(const SharedData& s) const {
        return SFR2_UZ_ACTIVE == 1 ? s.stream_lake.UZ_REACH_DIM * UZ_WIDTH_CELLS : 1;
    }
};

// Define pass (slot SFR with SFR_VERSION_SWITCH 1): banner, package file,
// option record, output files, and the reservation of every stream array in
// RX, IR and RZ with the three element counts. Without reaches or segments,
// or with parameters but no parameter rows, the package turns itself off
// (slot SFR, NSS and NSTRM 0) and reserves nothing.
void SFR2_ALLOCATE(SharedData& s, Sfr2Package& p);

// Read pass: the reach records with the network listing and its checks, the
// unsaturated-zone properties of each reach, the warnings for reaches on
// inactive and fixed-head cells (their layers stay as read), the parameter
// definitions with their segment rows (print_flag 1 is the defining
// reading), and the start state of the unsaturated zone. Without
// parameters it also reads the first period's record and its NSS segment
// record sets, unlisted.
void SFR2_READ_STATIC(SharedData& s, Sfr2Package& p, int parameter_print_flag);

// Start of every stress period: the period record; the period's segment
// records, or the previous period's segments reused; the parameter
// instances of the period; the checks and classification of the segments,
// their listing (SEGMENT_LIST_FLAG 0 or less) and the reach values derived
// from them; diversion beds along the land surface (|SEGMENT_LIST_FLAG|
// 2); the head of every reach's cell (reach column 24, 4-byte); the start
// state of the unsaturated zone and the lake-outflow tables. A reuse
// without parameters and without the unsaturated zone changes nothing.
void SFR2_READ_PERIOD(SharedData& s, Sfr2Package& p);

// Last step of the period input while the lake package is on: for every
// segment whose upstream segment is a lake (negative), 200 stages from the
// top of its streambed at the upper end (segment column 8) upward in steps
// of 0.05 (8-byte additions), the outflow into the segment at each stage by
// its depth-flow relation and the derivative of that outflow, into the
// segment's rows of LAKE_OUTFLOW_STAGE, LAKE_OUTFLOW_RATE and
// LAKE_OUTFLOW_DERIVATIVE. Slope, roughness and width are those of the
// segment's first reach; ICALC 0 sets the stages only. Rows of other
// segments keep their values.
void SFR2_LAKE_OUTFLOW_TABLE_BUILD(SharedData& s, Sfr2Package& p);

// Lays the streambeds of the segments that divert from a segment along the
// land surface (TOP of layer 1): the bed's depth below it varies linearly
// between the segment's ends, and the slopes of those reaches follow the
// new bed tops, not below 1.0E-07 (else 1.0E-06).
void SFR2_LAND_SURFACE_DIVERSIONS(SharedData& s, Sfr2Package& p);

// One flow iteration: every reach's inflow routed down the network in
// reach order, its depth and leakage solved against the head of its cell
// (the first cell from its layer down whose IBOUND is not 0), the reach
// results stored, and the leakage added to the cell's equation: C hs into
// RHS and C into HDIAG while the head is above the streambed bottom and the
// stream keeps water, a fixed source otherwise. Also hands the lakes the
// segment outflows and takes their outflows into the segments they feed.
void SFR2_FORMULATE(SharedData& s, Sfr2Package& p);

// What the budget does with its output in a step: leakage 0 nothing, 1 a
// full-array record, 2 a compact list, -1 reach rows on the listing; flow
// out 0 nothing, 1 or 2 records on |SFR2_SEGFLOW_UNIT|, -1 reach rows on
// the segment-flow file; the unsaturated-zone table due.
struct Sfr2OutputModes {
    int leakage = 0, leakage_unit = 0;
    int flow = 0, flow_unit = 0;
    bool uz_table = false;
};
Sfr2OutputModes sfr2_output_modes(const Sfr2Package& p, int icbcfl, int ibudfl);

// Limits of the budget for a reach short of water (A - E below 1e-30,
// with A = inflow + runoff R + precipitation p): by the signs of the
// leakage f and of R, the loss that cannot be met is cut; v becomes the
// flow left before the leakage limit f <= v that the budget applies after.
void SFR2_SHORT_REACH_LIMITS(double qin, double p, double a, double& f, double& r, double& e, double& v);

// End of a time step: the reaches walked again with the solved heads; the
// inflow, leakage and outflow of each reach (with the limits of a reach
// short of water) into the reach table; the "  STREAM LEAKAGE" budget entry
// (nothing nodal or zonal); the leakage and streamflow-out records; the
// stream listing; the gage input.
void SFR2BD(SharedData& s, Sfr2Package& p, GagePackage& gage);

// The package's segment arrays as the shared segment reader takes them.
SegmentArrays sfr2_segment_arrays(SharedData& s, Sfr2Package& p);
// Its reach table and index.
ReachArrays sfr2_reach_arrays(SharedData& s);

// Reads `count` segment record sets (mode SEGMENT_PERIOD_MODE: each into
// the row of its segment; SEGMENT_PARAMETER_MODE: into rows from first_row
// on) in the layouts of ISFROPT and the period.
void SFR2_READ_SEGMENT_DATA(SharedData& s, Sfr2Package& p, int count, int first_row, int mode, int period);
// Lists segment rows first_row .. first_row + count - 1 (parameter rows when
// first_row is not 1) as the listing of the given period shows them.
void SFR2_PRINT_SEGMENTS(SharedData& s, Sfr2Package& p, int count, int first_row, int period);

}  // namespace pelorin

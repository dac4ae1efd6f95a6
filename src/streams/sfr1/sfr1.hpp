#pragma once
// Streamflow routing, older form (SFR1): streams made of segments, each a
// chain of reaches that lie in grid cells and exchange water with the
// aquifer through their streambeds; segments route their outflow to other
// segments or lakes, take diversions and lake outflows, and relate depth
// and width to flow by one of five relations (ICALC 0 to 4).
//
// Data. The arrays that the lakes and gages also reach live in the slices
// of the stream-lake interface (s.stream_lake), with this package's widths
// in its *_WIDTH words (18 values per reach, 17 per segment column, 3 codes
// per segment column):
//   SFR1_REACH_DATA       SFR2_REACH_TABLE       (18 x NSTRM)
//   SFR1_REACH_CELLS      SFR2_REACH_INDEX       (5 x NSTRM)
//   SFR1_REACH_FLOWS      SFR2_REACH_FLOWS       (5 x NSTRM)
//   SFR1_SEGMENT_DATA     SFR2_SEGMENT_TABLE     (17 x SFR1_SEGMENT_DIM)
//   SFR1_SEGMENT_CODES    SFR2_SEGMENT_INDEX     (3 x SFR1_SEGMENT_DIM)
//   SFR1_OUTFLOW_SEGMENT  SFR2_OUTFLOW_SEGMENT   (SFR1_SEGMENT_DIM)
//   SFR1_DIVERSION        SFR2_DIVERSION_INDEX   (2 x SFR1_SEGMENT_DIM)
//   SFR1_SEGMENT_OUTFLOW  SFR2_SEGMENT_OUTFLOW   (NSS)
//   SFR1_STREAM_TO_LAKE_FLOW  SFR2_LAKE_SEGMENT_OUTFLOW
//   SFR1_LAKE_TO_STREAM_FLOW  SFR2_LAKE_OUTFLOW  (NSS each with the lake
//                                                 package on, else 1)
// The other arrays are slices of the package below. Every array is stored
// first index fastest (the rows of one reach or segment column together).
// Segment columns 1..NSS hold the current period's segments; columns NSS +
// 1 .. SFR1_SEGMENT_DIM the list entries of the parameters.
//
// Rows of SFR1_REACH_DATA: 1 length, 2 slope, 3 and 4 streambed top and
// bottom, 5 width, 6 streambed conductivity, 7 depth, 8 streambed
// thickness, 9 outflow, 10 inflow, 11 leakage, 12 runoff share, 13 ET and
// 14 precipitation volume rates (per unit width for ICALC 2 to 4), 15
// stage, 16 streambed conductance, 17 head difference and 18 gradient
// across the streambed. Rows of the segment data and codes: see
// streams/segment_records.hpp (rows 1 to 17 of the segment table; code 3
// is the class of a segment column, the target segment of a list entry).
#include <array>

#include "basic/shared_data.hpp"
#include "streams/segment_period.hpp"
#include "streams/segment_records.hpp"
#include "streams/stream_lake_defaults.hpp"

namespace pelorin {

struct Sfr1Package {
    int unit = 0;                      // package file (slot SFR)

    // ------------------------------------------------------------ dimension record
    int NSFRPAR = 0;                   // stream parameters
    int NPARSEG = 0;                   // segment columns of parameter list entries
    float SFR1_MANNING_CONSTANT = 0.0f;
    float DLEAK = 0.0f;                // closure of the stream depth iteration
    int SFR1_CBC_UNIT = 0;             // > 0: cell-by-cell records on this unit
    int SFR1_SEGMENT_FLOW_UNIT = 0;    // > 0: formatted segment flows on this unit

    // ------------------------------------------------------------ derived
    int SFR1_SEGMENT_DIM = 0;          // NSS + NPARSEG
    int SFR1_TABLE_SIZE = 150;         // rows of the rating table of a segment column

    // ------------------------------------------------------------ period record
    int SFR1_SEGMENT_COUNT = 0;        // segment record sets of the period (negative: reuse)
    int SFR1_ECHO_FLAG = 0;            // 0 or less: the period's segments are listed
    int SFR1_ACTIVE_PARAM_COUNT = 0;   // parameter lines of the period

    // ------------------------------------------------------------ own arrays
    RealSlice SFR1_DIVERTED_FLOW;      // per segment
    RealSlice SFR1_XSECTION;           // 16 per segment column
    RealSlice SFR1_RATING_TABLE;       // SFR1_TABLE_SIZE per segment column
    RealSlice SFR1_LAKE_OUTFLOW_SLOPE; // per segment with the lake package on, else 1
    IntSlice SFR1_SEGMENT_DEFINED_COUNT;   // per segment: definitions this period
    // One value each where routine interfaces carry stream solute
    // concentrations; solutes are not routed along these streams.
    std::array<RealSlice, 11> SFR1_SOLUTE_PLACEHOLDERS;
};

// Define pass (slot SFR with SFR_VERSION_SWITCH 0): banner, package file,
// dimension record and its echo, output files, and the reservation of the
// stream arrays in RX and IR with the two element counts. Without reaches
// or segments, or with parameters but no list entries, the package turns
// itself off (slot SFR, NSS and NSTRM 0) and reserves nothing.
void SFR1_ALLOCATE(SharedData& s, Sfr1Package& p);

// Read pass: the arrays cleared (reach rows 17 and 18 kept), the reach
// list with the network listing and its checks, the warnings for reaches
// on inactive and fixed-head cells (their layers stay as read), and the
// parameter definitions with their list entries (print_flag 1 is the
// defining reading).
void SFR1_READ_STATIC(SharedData& s, Sfr1Package& p, int parameter_print_flag);

// Start of every stress period: the period record; the period's segment
// record sets, or the previous period's segments reused; the parameter
// instances of the period; the checks and classification of the segments,
// their listing (SFR1_ECHO_FLAG 0 or less), the reach rows derived from
// them and the checks of sections, roughness and rating tables. A reuse
// without parameters changes nothing.
void SFR1_READ_PERIOD(SharedData& s, Sfr1Package& p);

// Reads `count` segment record sets: mode SEGMENT_PERIOD_MODE into the
// column of each record's segment, SEGMENT_PARAMETER_MODE into the columns
// from first_column on.
void SFR1_READ_SEGMENT_DATA(SharedData& s, Sfr1Package& p, int count, int first_column, int mode);
// Lists the list entries first_column .. first_column + count - 1 under
// their target segments.
void SFR1_PRINT_SEGMENTS_STATIC(SharedData& s, Sfr1Package& p, int count, int first_column);
// Lists segments 1 .. NSS.
void SFR1_PRINT_SEGMENTS_PERIOD(SharedData& s, Sfr1Package& p);

// The package's segment arrays as the shared segment routines take them,
// and its reach rows.
SegmentArrays sfr1_segment_arrays(SharedData& s, Sfr1Package& p);
ReachArrays sfr1_reach_arrays(SharedData& s);

}  // namespace pelorin

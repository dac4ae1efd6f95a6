#pragma once
// The stress-period work on stream segments that the newer (SFR2) and the
// older (SFR1) streamflow-routing packages share once their segment rows
// are read: parameter instances moved into the segments they define, the
// checks of the period's segments, their classification by the source of
// their inflow, the reach values derived from the segment ends, and the
// checks of the eight-point sections, roughness and rating tables.
//
// Segment rows and reaches are 1-based; the column numbers are those of
// streams/segment_records.hpp for the segment rows and, for the reach
// table: 1 length, 2 slope, 3 and 4 streambed top and bottom, 5 width, 6
// streambed conductivity, 7 depth, 8 streambed thickness, 12 runoff, 13
// evapotranspiration and 14 precipitation volume rates, 15 stage, 16
// streambed conductance. Reach index columns: 1 layer, 2 row, 3 column, 4
// segment, 5 reach number within the segment. The reaches of segment 1
// come first in the reach table, then those of segment 2, and so on. All
// values are 4-byte. Every message goes to the listing unit of the form;
// every stop ends the run with the input-error status after its message.
#include <cstdint>

#include "basic/stream_lake_interface.hpp"
#include "basic/workspace.hpp"
#include "streams/segment_records.hpp"

namespace pelorin {

struct SharedData;

// The reach table and index of one package, first index fastest.
struct ReachArrays {
    View<float> table;
    int table_width = 24;
    View<std::int32_t> index;
    int index_width = 5;
    int count = 0;   // NSTRM

    float& value(int column, int reach) { return table((reach - 1) * table_width + column); }
    std::int32_t& cell(int column, int reach) { return index((reach - 1) * index_width + column); }
    int segment(int reach) { return cell(4, reach); }
};

// The segment and reach arrays of the stream package in use, from the
// stream-lake interface (its tables, codes, connections and widths) and the
// package's own sections, rating tables and definition counts.
SegmentArrays interface_segment_arrays(SharedData& s, RealSlice& xsection, RealSlice& rating, int rating_length,
                                       IntSlice& definition_count);
ReachArrays interface_reach_arrays(SharedData& s);

struct SegmentPeriodForm {
    const char* package = "SFR2";         // names the package in the messages of its own checks
    int list_unit = 6;
    int period = 1;                       // KPER
    int nss = 0;
    int isfropt = 0;                      // reach input option (0 for the older package)
    // The routine the already-activated stop names.
    const char* mover = "SGWF1SFR2PARMOV";
    // The largest magnitude of the first x of an eight-point section that
    // still counts as zero.
    float first_x_limit = 1.0e-7f;
    // Layouts of the messages whose spacing differs between the packages:
    // a section not starting at zero (the segment), a segment not defined
    // in period 1 (the segment), a bank roughness not above 0 (the value),
    // a rating-table flow or depth not increasing (segment, "FLOW" or
    // "DEPTH", value, location, the word again).
    const char* section_start_format =
        "(1X,/1X,'*** ERROR *** EIGHT POINT CROSS ','SECTION FOR STREAM SEGMENT ',I6,' DOES ',"
        "'NOT BEGIN WITH ZERO FOR FIRST VALUE --','PROGRAM STOPPING')";
    const char* undefined_format = "(/5X,'*** WARNING ***  INPUT DATA FOR ','SEGMENT ',I6,' WERE NOT DEFINED')";
    const char* bank_roughness_format =
        "('*** ERROR *** ROUGHNESS COEFFICIENT FOR BANK ','WHEN ICALC =2 IS LESS THAN OR EQUAL TO ZERO',"
        "//' VALUE IS ',1P,E11.3,//'PROGRAM STOPPING')";
    const char* not_increasing_format =
        "(/1X,'*** ERROR *** SEGMENT NUMBER ',I6,'HAS SPECIFIED ',A,' VALUE OF ',1P,E10.2,' IN ','LOCATION ',I5,"
        "' THAT IS LESS THAN OR EQUAL ','TO PRECEDING VALUE',/1X,A,' VALUES MUST ',"
        "'BE GREATER THAN PRECEDING VALUE IN TABLE--',' PROGRAM STOPPING')";
};

// Reuse of the previous period's segments with parameters: every segment
// that an instance of a still-active "SFR" parameter defined loses that
// definition (its definition count becomes 0).
void clear_parameter_definitions(SegmentArrays& a, int nss);

// Reads one parameter line from the unit (parameter name, and the instance
// name for a parameter with instances), activates that instance and copies
// its rows into the segments they define: codes, connections and flows,
// the streambed and shape columns of the row's ICALC, its section or
// rating table; the streambed conductivities (columns 6 and 11) are scaled
// by the parameter's value, the target keeps its own length, and IPRIOR is
// copied only from a row that diverts from a segment. Each row raises its
// target's definition count. Stops on a blank, undefined or wrongly typed
// name, a blank or undefined instance and a parameter already active.
void move_parameter_instance(const SegmentPeriodForm& f, int unit, SegmentArrays& a);

// The definition count (ISFROPT 0: warned when 0 in period 1, stop when
// above 1), level or rising ends (warned; stop for ICALC 1 and 2 when the
// streambed is read on the segments) and IPRIOR of every diversion from a
// segment (out of range becomes 0; a fraction outside 0..1 becomes 0).
void check_period_segments(const SegmentPeriodForm& f, SegmentArrays& a);

// Class of every segment into index column 3 of rows 1..NSS (6 diversion
// or lake-fed, 7 receives tributary flow, 5 headwater) and the table of
// the three counts.
void classify_segments(const SegmentPeriodForm& f, SegmentArrays& a);

// Slope, streambed, width, depth, stage, conductance, runoff,
// evapotranspiration and precipitation of every reach from the values of
// its segment, interpolated at the reach's midpoint (streambed values only
// when they are read on the segments; otherwise the segment's upper bed
// top is set from its first reach).
void derive_reach_values(const SegmentPeriodForm& f, SegmentArrays& a, ReachArrays& r);

// Eight-point sections (ICALC 2), roughness (ICALC 1, 2) and rating tables
// (ICALC 4) of every segment: stops on a section not starting at zero or
// with a negative point, a roughness not above 0, flows or depths not
// increasing; a first flow, depth or width not above 0 is reset with a
// warning, a decreasing width warned. Three empty lines follow.
void check_segment_shapes(const SegmentPeriodForm& f, SegmentArrays& a);

}  // namespace pelorin

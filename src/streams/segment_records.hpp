#pragma once
// The record set of one stream segment and its listing, shared by the newer
// (SFR2) and the older (SFR1) streamflow-routing packages.
//
// A record set: record A (segment number, depth-flow relation ICALC,
// outflow and upstream segment, IPRIOR for a diversion, the rating-table
// size for ICALC 4, the four flows, and the roughness or power-law
// constants of its relation), record B (upstream end) and record C
// (downstream end) of streambed properties in the layout the reach input
// option ISFROPT and ICALC select, for ICALC 2 the eight-point section
// (record D: distances, then heights) and for ICALC 4 the rating table
// (record E: flows, depths, widths). The older package reads the layouts of
// ISFROPT 0 into a segment table of 17 values per row.
//
// Segment rows are 1-based. Columns of the segment table (the older
// package's rows 1 to 17 are the same columns): 1 length, 2 inflow, 3
// runoff, 4 ET, 5 precipitation, 6-10 upstream conductivity, thickness,
// bed top, width, depth (9, 10 CDPTH, FDPTH for ICALC 3), 11-15 the same
// downstream (14, 15 AWDTH, BWDTH), 16 channel roughness, 17 bank
// roughness, 18-21 upstream saturated and initial water content,
// Brooks-Corey exponent and vertical conductivity of the unsaturated zone,
// 22-25 the same downstream. Columns of the segment index: 1 ICALC, 2
// rating-table points, 3 the target segment of a parameter row.
#include <cstdint>
#include <string>
#include <vector>

#include "basic/workspace.hpp"

namespace pelorin {

struct SharedData;

// The arrays of the segment rows, first index fastest.
struct SegmentArrays {
    View<float> table;                     // table_width values per row
    int table_width = 26;
    View<std::int32_t> index;              // index_width values per row
    int index_width = 4;
    View<std::int32_t> outflow;            // per row: receiving segment (0 none, negative a lake)
    View<std::int32_t> diversion;          // per row: upstream segment (negative a lake), IPRIOR
    View<float> xsection;                  // 16 per row: X1..X8, Z1..Z8
    View<float> flow_table;                // flow_table_length per row
    int flow_table_length = 150;
    View<std::int32_t> definition_count;   // per segment 1..NSS
    std::vector<std::string>* places = nullptr;   // per row: where its data were read (none kept when null)

    float& value(int column, int row) { return table((row - 1) * table_width + column); }
    std::int32_t& code(int column, int row) { return index((row - 1) * index_width + column); }
    std::int32_t& upstream(int row) { return diversion(2 * (row - 1) + 1); }
    std::int32_t& iprior(int row) { return diversion(2 * (row - 1) + 2); }
    float& section(int k, int row) { return xsection(16 * (row - 1) + k); }
    float& rating(int k, int row) { return flow_table(flow_table_length * (row - 1) + k); }
    // The place of row `row`'s data ("File m.sfr, line 12"; empty when none is kept).
    std::string place(int row) const;
    void set_place(int row, std::string place);
};

enum : int { SEGMENT_PARAMETER_MODE = 0, SEGMENT_PERIOD_MODE = 1 };

// How a package reads its record sets.
struct SegmentReadForm {
    const char* package = "SFR2";  // names the package in the messages of its own input checks
    int unit = 0;                  // package file
    int list_unit = 6;
    int isfropt = 0;               // streambed layouts of records B and C (0 for the older package)
    int period = 1;                // 1 reads the first-period layouts
    int nss = 0;
    // Lakes a segment may name by a negative outflow or upstream segment:
    // NLAKES while the lake package is on; -1 while it is off, when such a
    // number is not used and not checked.
    int lake_limit = -1;
};

// Reads `count` record sets. Period mode (SEGMENT_PERIOD_MODE): each set
// goes to the row of its segment number and raises that segment's
// definition count. Parameter mode: set k goes to row first_row + k - 1,
// whose index column 3 receives the segment number and whose table column
// 1 receives that segment's length. Only the values a record holds are
// written. Stops the run, after its message, on a segment number outside
// 1..NSS, an ICALC outside 0..4, an outflow or upstream segment above NSS
// or naming a lake above the lake limit, a rating table of fewer than 2 or
// more than flow_table_length / 3 points (before any of it is read), and a
// record that cannot be read. The first four values of record A must stand
// on its first line: they are read, then the record is read again from its
// start. Each record's streambed, width, depth, power-law, rating-table
// width and unsaturated-zone values are checked against their domains
// (streams/sfr_items.hpp) as soon as the record is read, naming the segment.
void read_segment_records(const SharedData& s, const SegmentReadForm& form, SegmentArrays& a, int count,
                          int first_row, int mode);

// How a package lists its segment rows.
struct SegmentListingForm {
    int list_unit = 6;
    int isfropt = 0;               // selects the streambed heading and lines
    int period = 1;                // after the first, rows of ISFROPT 4 and 5 show only what that period read
    // The older package's title layout: a line of one blank and an empty
    // line before the indented title (the newer one indents a line of its own).
    bool title_after_blank_lines = false;
};

// Lists rows first_row .. first_row + count - 1: the segment table, the
// streambed table under the heading of the rows (parameter rows when
// first_row is not 1, shown with their target segment numbers), and the
// eight-point sections, power-law constants and rating tables of the rows
// that have them.
void print_segment_rows(const SegmentListingForm& form, SegmentArrays& a, int count, int first_row);

}  // namespace pelorin

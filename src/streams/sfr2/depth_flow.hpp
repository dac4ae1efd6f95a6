#pragma once
// Depth-flow relations of a stream segment: the eight-point cross-section
// (ICALC 2) and the rating table (ICALC 4) in both directions. The closed
// forms of ICALC 1 (wide rectangle, Manning) and ICALC 3 (power laws) are
// evaluated where they are used (reach_depth.cpp, lake_outflow_tables.cpp).
// Every routine computes in 8 bytes from the 4-byte stored data.
//
// Section: 16 values, the horizontal distances y1..y8 then the elevations
// z1..z8. Pieces 1-2 (points 1 to 3) are the left bank, pieces 3-5 (points
// 3 to 6) the channel, pieces 6-7 (points 6 to 8) the right bank.
// Rating table: one segment's column of SFR2_FLOW_TABLE with n points,
// flows in places 1..n, depths n+1..2n, widths 2n+1..3n.
#include "streams/segment_period.hpp"
#include "streams/segment_records.hpp"

namespace pelorin {

// Where the two stream packages' relations differ: the Manning coefficient
// of a subsection formed in 4 bytes (older package), the exponent of the
// secant search's wide-channel first guess and the factor of its second
// estimate, and the secant warning's layout.
struct RelationForm {
    bool coefficient_in_single = false;
    double first_guess_exponent = 0.6;
    double second_estimate_factor = 1.1;
    const char* secant_failure_format =
        "(1X,/,'SECANT METHOD FAILED TO FIND SOLUTION FOR',' STREAM SEGMENT ',I5,"
        "' REACH ',I5,'ESTIMATED DEPTH IS ',D15.6,'AND BOUNDS ARE ',1X,D15.6,1X,D15.6)";
};

struct SectionFlow {
    double perimeter = 0.0;   // wetted perimeter, without the walls between subsections
    double flow = 0.0;
    double width = 0.0;       // top width
};

// Flow of the section at water level `level` (compared with z1..z8
// directly; a point at the level is dry). Piece areas and perimeters are
// 4-byte values; each subsection's (A/P)^(2/3) is rounded to 4 bytes.
SectionFlow SFR2_XSEC_FLOW(double level, const float* section, float manning, float channel_roughness,
                           float bank_roughness, float slope);
SectionFlow section_flow(double level, const float* section, float manning, float channel_roughness,
                         float bank_roughness, float slope, const RelationForm& form);

struct SectionDepth {
    double depth = 0.0;       // above the lowest point of the section
    double perimeter = 0.0;
    double width = 0.0;
};

// Depth of the section that carries `flow`, by a bracketed secant search on
// depths above the lowest elevation, closing at 1.0e-6 in depth. A flow of 0
// or a channel without width gives depth 0 and sets `counter` to 0; else
// `counter` ends at the passes made. After more than 100 passes the warning
// goes to the listing unit and the last estimate is returned.
SectionDepth SFR2_SECANT_DEPTH(double flow, const float* section, float slope, float manning,
                               float channel_roughness, float bank_roughness, int segment, int reach,
                               int list_unit, int& counter);
SectionDepth section_depth(double flow, const float* section, float slope, float manning, float channel_roughness,
                           float bank_roughness, int segment, int reach, int list_unit, int& counter,
                           const RelationForm& form);

struct TableValue {
    double value = 0.0;       // flow for a depth, depth for a flow
    double width = 0.0;
};

// Flow and width at `depth` from the rating table: straight lines through
// the origin up to the first point, log-log lines between points above it,
// the two highest points beyond the last.
TableValue SFR2_TABLE_FLOW_FROM_DEPTH(double depth, const float* table, int points);
// Depth and width for `flow`, the inverse on the same lines.
TableValue SFR2_TABLE_DEPTH_WIDTH(double flow, const float* table, int points);

// Stops the period input, naming the segment, the value and the entry, where
// a segment's data would make its relation non-finite: an ICALC 1 width at
// either end, an ICALC 3 CDPTH, FDPTH or AWDTH, or an ICALC 4 tabulated
// width that is 0 or less. Runs after the shape checks of the period input.
// The segment reader refuses such values where it reads them; what is left
// for this check is a value kept from an earlier record that the row's
// present ICALC did not read again (a wide channel's width under the later
// periods' records of the unsaturated-zone input options).
void check_relation_data(const SegmentPeriodForm& f, SegmentArrays& a);

}  // namespace pelorin

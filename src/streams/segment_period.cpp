/*
 * Turns the stream segment data of a stress period into checked segment values and per-reach
 * values. Parameter definitions are rows of the same segment tables: the counts set by active
 * parameters are cleared, then the rows of each newly named instance are copied onto their target
 * segments and counted, and with ISFROPT 0 the period check refuses a segment counted more than
 * once. Once the segment data stand, they are interpolated to reach midpoints. The routines work
 * through SegmentArrays and ReachArrays, whose views let a correction made by a check reach the
 * shared tables.
 */
#include "streams/segment_period.hpp"

#include <cmath>
#include <string>
#include <string_view>

#include "basic/shared_data.hpp"

#include "utilities/fortran_io.hpp"
#include "utilities/input_checks.hpp"
#include "utilities/parameters.hpp"
#include "utilities/stop.hpp"
#include "utilities/word_parser.hpp"

namespace pelorin {
namespace {

constexpr int LINE_LENGTH = 200;
constexpr const char* PARAMETER_TYPE = "SFR";
constexpr const char* PACKAGE_TEXT = "SFR ";   // how the messages name the package file

template <class... A>
void put(int unit, std::string_view format, const A&... items) {
    fio::check_write(fio::write(unit, format, items...));
}

[[noreturn]] void stop_here(const char* note) { stop_run(EXIT_INPUT_ERROR, note); }

// A refusal of segment `s`'s data, at the record that began them.
template <class... A>
[[noreturn]] void refuse_segment(const SegmentPeriodForm& f, const SegmentArrays& a, int s, std::string_view format,
                                 const A&... items) {
    // copy_row carries the place along with the data, so a segment filled from a parameter is
    // reported at the parameter row's own record.
    refuse_input_layout(f.list_unit, a.place(s), format, items...);
}

bool is_blank(std::string_view text) { return text.find_first_not_of(' ') == std::string_view::npos; }

// Zero and negative upstream values answer no here, although classify_segments counts any nonzero
// value as a diversion.
bool diverts_from_segment(SegmentArrays& a, int segment) { return a.upstream(segment) >= 1; }

// ---------------------------------------------------------------- parameter instances

// The instance a parameter line names: 1 without instances, else the one
// whose name matches the line's next word in upper case.
// A name that is blank or names no instance is refused at `place`, the
// parameter line.
int named_instance(LineWords& words, const Parameter& p, int list_unit, std::string_view place) {
    if (p.instance_count() <= 0) return 1;
    // Both names are padded to one length and raised to upper case before the comparison, so case
    // and trailing blanks make no difference. The listing gets the name before it is raised.
    std::string name = blank_padded(words.text(), PARAM_NAME_LENGTH);
    if (is_blank(name))
        refuse_input_layout(list_unit, place, "(/1X,'Blank instance name in the ',A,' file for parameter ',A)",
                            std::string(PACKAGE_TEXT), p.name);
    put(list_unit, "(3X,'Instance:  ',A)", name);
    UTIL_UPCASE(name);
    ParameterStore& store = PARAM_TABLE();
    for (int k = 1; k <= p.instance_count(); ++k) {
        // Instance names lie one after another from the parameter's first slot: with first slot 5,
        // instance 3 is name 7.
        std::string stored = blank_padded(store.instance_name(p.loc(PARAM_FIRST_INSTANCE_SLOT) + k - 1),
                                          PARAM_NAME_LENGTH);
        UTIL_UPCASE(stored);
        if (stored == name) return k;
    }
    refuse_input_layout(list_unit, place,
                        "(/1X,'The ',A,' file specifies undefined instance \"',A,'\" for parameter ',A)",
                        std::string(PACKAGE_TEXT), name, p.name);
}

void copy_columns(SegmentArrays& a, int from, int to, int first, int last) {
    for (int c = first; c <= last; ++c) a.value(c, to) = a.value(c, from);
}

// Row r's data into segment t (the caller raises the definition count),
// with the place they were read.
void copy_row(SegmentArrays& a, int r, int t, float factor) {
    a.set_place(t, a.place(r));
    const int icalc = a.code(1, r);
    a.code(1, t) = icalc;
    a.outflow(t) = a.outflow(r);
    a.upstream(t) = a.upstream(r);
    if (a.upstream(r) > 0) a.iprior(t) = a.iprior(r);
    // Column 1, the segment length, is left alone.
    copy_columns(a, r, t, 2, 5);
    // Columns 6 to 10 describe the upper end and 11 to 15 the lower end in the same order:
    // conductivity, bed thickness, elevation, width, depth. Column 16 is the channel roughness and
    // 17 the bank's. Columns that a code does not copy keep the target's earlier values.
    switch (icalc) {
        case 0:
            copy_columns(a, r, t, 6, 15);
            break;
        case 1:
            copy_columns(a, r, t, 6, 9);
            copy_columns(a, r, t, 11, 14);
            copy_columns(a, r, t, 16, 16);
            break;
        case 2:
            copy_columns(a, r, t, 6, 8);
            copy_columns(a, r, t, 11, 13);
            copy_columns(a, r, t, 16, 17);
            if (r != t)
                for (int k = 1; k <= 16; ++k) a.section(k, t) = a.section(k, r);
            break;
        case 3:
            copy_columns(a, r, t, 6, 15);
            break;
        case 4: {
            copy_columns(a, r, t, 6, 8);
            copy_columns(a, r, t, 11, 13);
            const int points = a.code(2, r);
            a.code(2, t) = points;
            // Flows, depths and widths take one block of `points` values each, so 10 points give
            // 30 values. The second bound stops at the length of the table.
            for (int k = 1; k <= 3 * points && k <= a.flow_table_length; ++k) a.rating(k, t) = a.rating(k, r);
            break;
        }
        default: break;
    }
    // The parameter value scales the conductivity at both ends, after the copy, so row r keeps its
    // unscaled values for a later activation when r and t differ.
    a.value(6, t) *= factor;
    a.value(11, t) *= factor;
}

// ---------------------------------------------------------------- checks

void check_definition(const SegmentPeriodForm& f, SegmentArrays& a, int s) {
    // A missing definition draws a message in period 1 only; in later periods the segment goes on
    // with the data it has. More than one definition stops the run.
    const int count = a.definition_count(s);
    if (count < 1 && f.period == 1)
        put(f.list_unit, f.undefined_format, s);
    if (count > 1)
        refuse_segment(f, a, s,
                       "(/5X,'*** ERROR ***  DATA FOR SEGMENT',I6,' WERE DEFINED ',I2,' TIMES (INSTEAD OF ','ONCE)')",
                       s, count);
}

// Equal elevations count as failing. With 50.0 at both ends the warning is written whatever the
// ICALC; ICALC 1 or 2 then stops the run, while ICALC 0, 3 or 4 goes on.
void check_ends(const SegmentPeriodForm& f, SegmentArrays& a, int s) {
    if (a.value(13, s) < a.value(8, s)) return;
    put(f.list_unit,
        "(/5X,'*** WARNING *** UPSTREAM ELEVATION IS ','EQUAL TO OR LOWER THAN DOWNSTREAM ELEVATION FOR ',"
        "'SEGMENT No. ',I6)",
        s);
    const int icalc = a.code(1, s);
    if (icalc != 1 && icalc != 2) return;
    refuse_segment(f, a, s,
                   "(/5X,'*** ERROR ***  ','SLOPE IS ZERO OR NEGATIVE FOR SEGMENT No.',I5,'   SLOPE MUST BE POSITIVE "
                   "WHEN ICALC IS',I3)",
                   s, icalc);
}

// IPRIOR is read only for a diversion from a segment and kept when the
// segment is later defined without one, so only such a diversion's IPRIOR
// is checked: a former diversion keeps its inflow.
void check_priority(const SegmentPeriodForm& f, SegmentArrays& a, int s) {
    if (!diverts_from_segment(a, s)) return;
    std::int32_t& iprior = a.iprior(s);
    if (iprior > 0) {
        put(f.list_unit,
            "(/5X,'*** WARNING *** IPRIOR > 0 FOR NSEG = ',I6,/10X,'THIS OPTION NOT YET AVAILABLE; CODE WILL ',"
            "'ASSUME IPRIOR = 0',/)",
            s);
        iprior = 0;
    } else if (iprior < -3) {
        put(f.list_unit,
            "(/5X,'*** WARNING *** IPRIOR < -3 FOR NSEG = ',I6,/10X,'THIS VALUE IS OUT OF RANGE; CODE WILL ',"
            "'ASSUME IPRIOR = 0',/)",
            s);
        iprior = 0;
    } else if (iprior == -2 && (a.value(2, s) < 0.0f || a.value(2, s) > 1.0f)) {
        // With IPRIOR -2 column 2 is a fraction of the upstream flow, 0 and 1 included: 0.25
        // passes, 1.5 is set to 0 and nothing is diverted.
        put(f.list_unit,
            "(/5X,'*** WARNING *** IPRIOR = -2 FOR NSEG = ',I6,' & FLOW VALUE IS OUT OF RANGE (.0 - 1.);',/10X,"
            "'ASSUME NO DIVERSION OF FLOW',/)",
            s);
        a.value(2, s) = 0.0f;
    }
}

// X lies in entries 1 to 8 and Z in entries 9 to 16, so a negative Z at point 3 is reported as
// number 11. The first X may differ from 0 by at most first_x_limit in either direction; values of
// exactly 0 pass the later tests.
void check_section(const SegmentPeriodForm& f, SegmentArrays& a, int s) {
    if (std::fabs(a.section(1, s)) > f.first_x_limit) refuse_segment(f, a, s, f.section_start_format, s);
    for (int k = 1; k <= 8; ++k) {
        const float x = a.section(k, s), z = a.section(k + 8, s);
        if (x < 0.0f)
            refuse_segment(f, a, s,
                           "(1X,/1X,'*** ERROR *** STREAM SEGMENT ',I6,' HAS A NEGATIVE X DISTANCE FOR POINT ',I5,' "
                           "INPUT VALUE IS ',E10.3,/1X,'ALL VALUES MUST BE POSITIVE WITH ','FIRST X VALUE STARTING AT "
                           "EXTREME LEFT ','EDGE OF SECTION LOOKING DOWNSTREAM ','PROGRAM STOPPING')",
                           s, k, x);
        if (z < 0.0f)
            refuse_segment(f, a, s,
                           "(1X,/1X,'*** ERROR *** STREAM SEGMENT ',I6,' HAS A NEGATIVE Z DISTANCE FOR POINT ',I5,' "
                           "INPUT VALUE IS ',E10.3,/1X,'ALL VALUES MUST BE POSITIVE RELATIVE ','TO STREAMBED "
                           "ELEVATION ')",
                           s, k + 8, z);
    }
}

// ICALC 1 needs a positive channel roughness, ICALC 2 positive channel and bank values; with other
// codes neither column is examined.
void check_roughness(const SegmentPeriodForm& f, SegmentArrays& a, int s) {
    const int icalc = a.code(1, s);
    const float channel = a.value(16, s), bank = a.value(17, s);
    if (icalc == 1 && channel <= 0.0f)
        refuse_segment(f, a, s,
                       "('*** ERROR *** ROUGHNESS COEFFICIENT WHEN ','ICALC = 1 IS LESS THAN OR EQUAL TO ZERO',//1X,"
                       "'VALUE IS ',1P,E10.3,//1X,'PROGRAM STOPPING')",
                       channel);
    if (icalc != 2) return;
    if (channel <= 0.0f)
        refuse_segment(f, a, s,
                       "('*** ERROR *** ROUGHNESS COEFFICIENT FOR ','CHANNEL WHEN ICALC =2 IS LESS THAN OR EQUAL ',"
                       "'TO ZERO',//1X,'VALUE IS ',1P,E10.3,//1X,'PROGRAM STOPPING')",
                       channel);
    if (bank <= 0.0f) refuse_segment(f, a, s, f.bank_roughness_format, bank);
}

// A first rating-table value not above 0 is reset, with its warning.
void reset_first_value(const SegmentPeriodForm& f, float& value, float reset, int s, std::string_view warning) {
    if (value > 0.0f) return;
    put(f.list_unit, warning, s);
    value = reset;
}

// Flows and depths of a rating table must increase strictly.
[[noreturn]] void stop_not_increasing(const SegmentPeriodForm& f, const SegmentArrays& a, int s,
                                      const std::string& what, float value, int k) {
    refuse_segment(f, a, s, f.not_increasing_format, s, what, value, k, what);
}

// The first values are reset before the comparisons, so the new value must also lie below the
// second: flows 0 and 0.05 become 0.1 and 0.05 and stop the run. Flow and depth must rise
// strictly, while a falling width only draws a warning and an equal one draws none.
void check_rating_table(const SegmentPeriodForm& f, SegmentArrays& a, int s) {
    const int n = a.code(2, s);
    // The table is three blocks of n values: with n = 5, flows are entries 1 to 5, depths 6 to 10
    // and widths 11 to 15.
    auto flow = [&](int k) -> float& { return a.rating(k, s); };
    auto depth = [&](int k) -> float& { return a.rating(n + k, s); };
    auto width = [&](int k) -> float& { return a.rating(2 * n + k, s); };
    reset_first_value(f, flow(1), 0.1f, s,
                      "(/1X,'*** WARNING *** FIRST FLOW VALUE IN ','TABLE OF FLOW VERSUS DEPTH AND WIDTH IS ',"
                      "'LESS THAN OR EQUAL TO ZERO FOR SEGMENT ','NUMBER ',I6,/1X,'VALUE SHOULD BE ',"
                      "'GREATER THAN ZERO-- IT HAS BEEN RESET ','TO 0.1 BUT MAY CAUSE INSTABILITY')");
    reset_first_value(f, depth(1), 0.01f, s,
                      "(/1X,'*** WARNING *** FIRST DEPTH VALUE IN TABLE ','OF FLOW VERSUS DEPTH AND WIDTH IS LESS "
                      "THAN ','OR EQUAL TO ZERO FOR SEGMENT NUMBER ',I6,/1X,'VALUE SHOULD BE GREATER THAN ZERO-- ',"
                      "'IT HAS BEEN RESET TO 0.01 BUT MAY CAUSE ','INSTABILITY')");
    reset_first_value(f, width(1), 1.0f, s,
                      "(/1X,'*** WARNING *** FIRST WIDTH VALUE IN TABLE OF ','FLOW VERSUS DEPTH AND WIDTH IS LESS "
                      "THAN OR EQUAL',' TO ZERO FOR SEGMENT NUMBER ',I6,/1X,'VALUE ','SHOULD BE GREATER THAN ZERO-- "
                      "IT HAS BEEN ','RESET TO 1.0 BUT MAY CAUSE INSTABILITY')");
    for (int k = 2; k <= n; ++k) {
        if (flow(k - 1) >= flow(k)) stop_not_increasing(f, a, s, "FLOW", flow(k), k);
        if (depth(k - 1) >= depth(k)) stop_not_increasing(f, a, s, "DEPTH", depth(k), k);
        if (width(k - 1) > width(k)) {
            put(f.list_unit,
                "(/1X,'*** WARNING *** SEGMENT NUMBER ',I6,' HAS SPECIFIED WIDTH VALUE OF ',1P,E10.2,' IN LOCATION ',"
                "I5,' THAT IS LESS THAN PRECEDING VALUE',/1X,'FOR MOST CHANNELS, WIDTH NORMALLY',' INCREASES WITH FLOW')",
                s, width(k), k);
        }
    }
}

// ---------------------------------------------------------------- reach values

bool bed_on_segments(int isfropt) { return isfropt == 0 || isfropt == 4 || isfropt == 5; }

// The values of one reach at distance x from its segment's upper end.
void derive_reach(const SegmentPeriodForm& f, SegmentArrays& a, ReachArrays& r, int s, int l, float x,
                  bool first_reach) {
    const float L = a.value(1, s);
    const float length = r.value(1, l);
    const int icalc = a.code(1, s);
    const bool on_segments = bed_on_segments(f.isfropt);
    // The reach takes its share of column 3 by length: 50 of 200 with a value of 8 gives 2.
    r.value(12, l) = length / L * a.value(3, s);
    float z = 0.0f, k = 0.0f, b = 0.0f;
    if (on_segments) {
        // Gradients are upper minus lower end over length, so a falling bed has a positive slope
        // and the value at x is the upper one less x times the gradient. From 100 to 90 over 200
        // the slope is 0.05, and at x = 25 the bed top is 98.75.
        const float g_e = (a.value(8, s) - a.value(13, s)) / L;
        const float g_k = (a.value(6, s) - a.value(11, s)) / L;
        const float g_t = (a.value(7, s) - a.value(12, s)) / L;
        k = a.value(6, s) - x * g_k;
        b = a.value(7, s) - x * g_t;
        z = a.value(8, s) - x * g_e;
        r.value(2, l) = g_e;
        r.value(3, l) = z;
        r.value(4, l) = z - b;
        r.value(6, l) = k;
        r.value(8, l) = b;
    } else {
        // Here the bed data come with the reach, its elevation standing for the midpoint. The
        // segment's upper elevation is found half a length up the slope: 99 with length 50 and
        // slope 0.01 gives 99.25.
        z = r.value(3, l);
        if (first_reach) a.value(8, s) = z + length / 2.0f * r.value(2, l);
    }
    const float et = a.value(4, s), rain = a.value(5, s);
    switch (icalc) {
        case 0:
        case 1: {
            const float g_w = (a.value(9, s) - a.value(14, s)) / L;
            const float w = a.value(9, s) - x * g_w;
            float d = 1.0f;
            if (icalc == 0) {
                const float g_d = (a.value(10, s) - a.value(15, s)) / L;
                d = a.value(10, s) - x * g_d;
            }
            r.value(5, l) = w;
            r.value(7, l) = d;
            r.value(13, l) = et * length * w;
            r.value(14, l) = length * rain * w;
            // Only ICALC 0 has a given depth, so only there is the stage put above the bed top.
            r.value(15, l) = icalc == 0 ? d + z : z;
            // Conductance of the bed. Both k and b are still 0 when the bed data come with the
            // reaches, so the division must be skipped then.
            if (on_segments) r.value(16, l) = w * k * length / b;
            break;
        }
        case 2:
        case 3:
        case 4:
            // Width is set to 1 for these codes, so evaporation, rain and conductance below are
            // per unit of width.
            r.value(5, l) = 1.0f;
            r.value(7, l) = 1.0f;
            r.value(13, l) = et * length;
            r.value(14, l) = length * rain;
            r.value(15, l) = r.value(3, l);
            if (on_segments) r.value(16, l) = r.value(6, l) * length / r.value(8, l);
            break;
        default:
            // The segment reader admits ICALC 0 to 4 only.
            refuse_segment(f, a, s, "(1X,/1X,A,' -- SEGMENT ',I6,': ICALC (',I6,') IS OUTSIDE 0 TO 4')",
                           std::string(f.package), s, icalc);
    }
}

}  // namespace

// Gathers views of the shared segment tables with the cross sections, rating tables and definition
// counts the caller passes in. Writes through the result change the shared state, and it must not
// outlive `s`, whose place list it points to.
SegmentArrays interface_segment_arrays(SharedData& s, RealSlice& xsection, RealSlice& rating, int rating_length,
                                       IntSlice& definition_count) {
    Workspaces& ws = s.ws;
    StreamLakeInterface& i = s.stream_lake;
    SegmentArrays a;
    a.table = i.SEGMENT_TABLE(ws);
    a.table_width = i.SEGMENT_TABLE_WIDTH;
    a.index = i.SEGMENT_INDEX(ws);
    a.index_width = i.SEGMENT_INDEX_WIDTH;
    a.outflow = i.OUTFLOW_SEGMENT(ws);
    a.diversion = i.DIVERSION_INDEX(ws);
    a.xsection = slice_view(ws, xsection);
    a.flow_table = slice_view(ws, rating);
    a.flow_table_length = rating_length;
    a.definition_count = slice_view(ws, definition_count);
    a.places = &i.segment_places;
    return a;
}

ReachArrays interface_reach_arrays(SharedData& s) {
    StreamLakeInterface& i = s.stream_lake;
    ReachArrays r;
    r.table = i.REACH_TABLE(s.ws);
    r.table_width = i.REACH_TABLE_WIDTH;
    r.index = i.REACH_INDEX(s.ws);
    r.index_width = 5;
    r.count = i.NSTRM;
    return r;
}

// Finds the earlier period's parameter segments by the active flags, so it has to run before those
// flags are cleared; otherwise a segment set again by a parameter would count as defined twice. It
// also has to precede the new moves, whose counts it would wipe out.
void clear_parameter_definitions(SegmentArrays& a, int nss) {
    for (Parameter& p : PARAM_TABLE().parameters) {
        if (is_blank(p.name) || p.type != blank_padded(PARAMETER_TYPE, PARAM_TYPE_LENGTH) || p.active <= 0) continue;
        // The range spans the rows of all instances, not only the active one.
        for (int row = p.loc(PARAM_FIRST); row <= p.loc(PARAM_LAST); ++row) {
            const int target = a.code(3, row);
            if (target >= 1 && target <= nss) a.definition_count(target) = 0;
        }
    }
}

// Reads one parameter line, activates the instance it names and copies that instance's rows onto
// their segments with the parameter value as factor. A parameter can be moved once until its
// active flag is cleared.
void move_parameter_instance(const SegmentPeriodForm& f, int unit, SegmentArrays& a) {
    std::string line;
    fio::check_read(fio::read_line(unit, line));
    line.resize(LINE_LENGTH, ' ');
    LineWords words(line, unit, f.list_unit);
    const std::string name = blank_padded(words.text(), PARAM_NAME_LENGTH);
    put(f.list_unit, "(/' Parameter:  ',A)", name);
    const std::string place = input_place(unit);
    int number = 0;
    UTIL_PARAM_CHECK_TYPE(name, PARAMETER_TYPE, PACKAGE_TEXT, number, f.list_unit, place);
    Parameter& p = PARAM_TABLE().parameter(number);
    // Rows of one instance: rows 21 to 32 with 3 instances give 4 each, and instance 2 starts at
    // 21 + 4 = 25.
    int rows = p.loc(PARAM_LAST) - p.loc(PARAM_FIRST) + 1;
    if (p.instance_count() > 0) rows /= p.instance_count();
    const int instance = named_instance(words, p, f.list_unit, place);
    if (p.active > 0)
        refuse_input_layout(f.list_unit, place,
                            "(/1X,'*** ERROR: PARAMETER \"',A,'\" HAS ALREADY BEEN ACTIVATED THIS STRESS PERIOD',"
                            "/' -- STOP EXECUTION (',A,')')",
                            p.name, std::string(f.mover));
    // The instance number doubles as the flag; it starts at 1, so it is positive even for a
    // parameter without instances.
    p.active = instance;
    const int first = p.loc(PARAM_FIRST) + (instance - 1) * rows;
    for (int r = first; r < first + rows; ++r) {
        const int t = a.code(3, r);
        if (t < 1 || t > f.nss) continue;   // the reader stored a segment 1..NSS in every parameter row
        a.definition_count(t) += 1;
        copy_row(a, r, t, p.value);
    }
}

// Definition counts are judged with ISFROPT 0 only, and end elevations where the bed data belong
// to segments. The priority check may change a segment's flow or IPRIOR, so this has to run before
// those are used.
void check_period_segments(const SegmentPeriodForm& f, SegmentArrays& a) {
    for (int s = 1; s <= f.nss; ++s) {
        if (f.isfropt == 0) check_definition(f, a, s);
        if (bed_on_segments(f.isfropt)) check_ends(f, a, s);
        check_priority(f, a, s);
    }
}

// Any nonzero upstream value makes a segment a diversion, even if others flow into it. Otherwise
// inflow from another segment gives code 7, and no inflow leaves code 5. With 1 and 2 flowing into
// 3, and 4 diverted from 3, the codes are 5, 5, 7 and 6.
void classify_segments(const SegmentPeriodForm& f, SegmentArrays& a) {
    int headwater = 0, diversion = 0, tributary = 0;
    for (int s = 1; s <= f.nss; ++s) {
        int code = 5;
        if (a.upstream(s) != 0) {
            code = 6;
        } else {
            for (int other = 1; other <= f.nss; ++other)
                if (a.outflow(other) == s) code = 7;
        }
        // In a segment row this column holds the class, in a parameter row the target segment.
        a.code(3, s) = code;
        (code == 6 ? diversion : code == 7 ? tributary : headwater) += 1;
    }
    put(f.list_unit,
        "(///1X,'CLASSIFICATION & COUNT OF STREAM SEGMENTS ','BASED ON SOURCE OF INFLOW:',//16X,"
        "'HEADWATER     DIVERSION     ','RECEIVES TRIBUTARY FLOW',/16X,'---------     ---------    ',"
        "' -----------------------',/16X,I6,9X,I6,10X,I6,/)",
        headwater, diversion, tributary);
    const int sum = headwater + diversion + tributary;
    if (sum != f.nss) {
        put(f.list_unit,
            "(/5X,'*** WARNING ***  INTERNAL ERROR SUMMING ','TYPES OF STREAM SEGMENTS:  NSEG =',I6,5X,'JJ =',I6,//)",
            sum, f.nss);
        stop_here("segment classes do not add up");
    }
}

// The position l runs on from segment to segment, so the reach list must be ordered by segment, as
// check_reach_numbering demands. Each reach is evaluated at its midpoint: lengths 100 and 60 give
// distances 50 and 130.
void derive_reach_values(const SegmentPeriodForm& f, SegmentArrays& a, ReachArrays& r) {
    int l = 1;
    for (int s = 1; s <= f.nss; ++s) {
        float upstream = 0.0f;   // lengths of the segment's earlier reaches
        bool first = true;
        for (; l <= r.count && r.segment(l) == s; ++l) {
            const float length = r.value(1, l);
            derive_reach(f, a, r, s, l, upstream + length / 2.0f, first);
            upstream += length;
            first = false;
        }
    }
}

// Separate passes fix which refusal comes first: a bad cross section of segment 9 is reported
// before a bad roughness of segment 2.
void check_segment_shapes(const SegmentPeriodForm& f, SegmentArrays& a) {
    for (int s = 1; s <= f.nss; ++s)
        if (a.code(1, s) == 2) check_section(f, a, s);
    for (int s = 1; s <= f.nss; ++s) check_roughness(f, a, s);
    for (int s = 1; s <= f.nss; ++s)
        if (a.code(1, s) == 4) check_rating_table(f, a, s);
    put(f.list_unit, "(//)");
}

}  // namespace pelorin

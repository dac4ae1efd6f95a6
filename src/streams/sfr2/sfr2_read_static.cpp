// Read pass of the newer streamflow-routing package: reaches, parameters,
// the first period's segments and the start of the unsaturated zone.
#include <algorithm>
#include <string>
#include <vector>

#include "aquifer/bcf4.hpp"
#include "basic/slots.hpp"
#include "boundaries/list_package.hpp"
#include "streams/reach_list_checks.hpp"
#include "streams/sfr2/sfr2.hpp"
#include "utilities/fortran_io.hpp"
#include "utilities/parameters.hpp"
#include "utilities/stop.hpp"

namespace pelorin {
namespace {

// Clears the package's storage, then reads the reach records and either the first period's
// segments or the parameter blocks, in the order they stand on the input unit. SFR2_READ_STATIC
// runs the steps. Reaches come first because they build up the segment lengths that later steps
// divide by, and the unsaturated-zone properties need both reaches and segments. The steps pass
// their results on through the shared reach and segment tables and the package's slices, which is
// why the clearing has to come before everything else.
template <class T>
void fill(View<T> v, T value) {
    for (T& x : v) x = value;
}

// ---------------------------------------------------------------- step 1

void clear_arrays(SharedData& s, Sfr2Package& p) {
    Workspaces& ws = s.ws;
    StreamLakeInterface& i = s.stream_lake;
    for (DoubleSlice* a : {&p.SFR2_UZ_SAT_CONTENT, &p.SFR2_UZ_RESIDUAL_CONTENT, &p.SFR2_UZ_START_CONTENT,
                           &p.SFR2_UZ_EPSILON})
        fill(slice_view(ws, *a), 0.0);
    fill(slice_view(ws, p.SFR2_UZ_VERTICAL_K), 0.0f);
    fill(i.REACH_TABLE(ws), 0.0f);
    fill(i.REACH_INDEX(ws), 0);
    fill(i.SEGMENT_OUTFLOW(ws), 0.0f);
    fill(slice_view(ws, p.SFR2_DIVERSION_FLOW), 0.0f);
    fill(slice_view(ws, p.SFR2_SEGMENT_DEFINITION_COUNT), 0);
    // The lake-outflow tables: every value with the lake package on, else
    // the first of each.
    for (DoubleSlice* t : {&i.LAKE_OUTFLOW_RATE, &i.LAKE_OUTFLOW_DERIVATIVE, &i.LAKE_OUTFLOW_STAGE}) {
        View<double> v = slice_view(ws, *t);
        if (s.iunit(slots::LK3) >= 1) {
            fill(v, 0.0);
        } else {
            v(1) = 0.0;
        }
    }
    fill(i.SEGMENT_INDEX(ws), 0);
    fill(i.OUTFLOW_SEGMENT(ws), 0);
    fill(i.DIVERSION_INDEX(ws), 0);
    // Must be zero before read_reaches runs, because that adds the length of each reach onto
    // column 1 of its segment.
    fill(i.SEGMENT_TABLE(ws), 0.0f);
    fill(slice_view(ws, p.SFR2_XSECTION), 0.0f);
    fill(slice_view(ws, p.SFR2_FLOW_TABLE), 0.0f);
}

// ---------------------------------------------------------------- network listing

void print_network_header(const SharedData& s, int isfropt) {
    std::string first, second;
    int dashes = 0;
    switch (isfropt) {
        // These options give just the cell, the numbers and the length of a reach, so they share
        // the short heading. print_reach lists the same six values for them.
        case 0:
        case 4:
        case 5:
            first = "   LAYER    ROW    COL   SEGMENT   REACH     LENGTH";
            second = std::string(26, ' ') + "NUMBER   NUMBER    IN CELL";
            dashes = 50;
            break;
        case 1:
            first = "   LAYER    ROW    COL   SEGMENT   REACH     LENGTH     STREAMBED     STREAMBED   STREAMBED"
                    "     STREAMBED";
            second = std::string(26, ' ') + "NUMBER   NUMBER    IN CELL    TOP ELEV.       SLOPE     THICKNESS"
                                            "   HYDR. CONDUCT.";
            dashes = 105;
            break;
        case 2:
            first = "   LAYER  ROW   COL SEGMENT  REACH    LENGTH    STREAMBED   STREAMBED   STREAMBED   "
                    "STREAMBED   SATURATED   INITIAL    RESIDUAL    BROOKS/COREY";
            second = std::string(20, ' ') + "NUMBER  NUMBER   IN CELL    TOP ELEV.     SLOPE     THICKNESS   "
                                            "HYD. COND.  WAT.CONT.  WAT.CONT.   WAT.CONT.     EPSILON";
            dashes = 150;
            break;
        case 3:
            first = "   LAYER  ROW   COL SEGMENT  REACH   LENGTH     STREAMBED   STREAMBED   STREAMBED  STREAMBED"
                    "    SATURATED    INITIAL    RESIDUAL  BROOKS/COREY  SAT. VERT.";
            second = std::string(20, ' ') + "NUMBER  NUMBER  IN CELL     TOP ELEV.     SLOPE     THICKNESS  "
                                            "HYD. COND.   WAT.CONT.   WAT.CONT.   WAT.CONT.    EPSILON    HYD. COND.";
            dashes = 151;
            break;
        // With another option no heading is written, and print_reach writes no rows either.
        default: return;
    }
    write_listing(s, "(1X,//3X,'STREAM NETWORK DESCRIPTION: ',//A,/A,/3X,A)", first, second,
                  std::string(static_cast<std::size_t>(dashes), '-'));
}

// One reach record as read, before it is stored.
struct Reach {
    std::int32_t layer = 0, row = 0, column = 0, segment = 0, reach = 0;
    // Fields that the chosen ISFROPT does not read keep these zeros.
    float length = 0.0f, top = 0.0f, slope = 0.0f, thickness = 0.0f, conductivity = 0.0f;
    // The residual content is not part of the record. read_reaches derives it from the saturated
    // content and the specific yield of the cell.
    double saturated = 0.0, initial = 0.0, epsilon = 0.0, residual = 0.0;
    float vertical_k = 0.0f;
};

// Lists one reach in the columns that print_network_header announced for the same ISFROPT. It has
// to run after the residual content is derived, or options 2 and 3 would list 0 for it. The
// residual is printed before epsilon, although epsilon is what the record holds.
void print_reach(const SharedData& s, int isfropt, const Reach& r) {
    switch (isfropt) {
        case 0:
            write_listing(s, "(2X,I5,I7,I7,I8,I9,3X,1P,E11.4)", r.layer, r.row, r.column, r.segment, r.reach,
                          r.length);
            break;
        case 1:
            write_listing(s, "(2X,I6,I7,I7,I8,I9,3X,1P,E11.4,4(2X,E11.4))", r.layer, r.row, r.column, r.segment,
                          r.reach, r.length, r.top, r.slope, r.thickness, r.conductivity);
            break;
        case 2:
            write_listing(s, "(4(1X,I5),3X,I5,1X,1P,5(1X,E11.4),0P,3(1X,E11.4),1P,1X,E11.4)", r.layer, r.row,
                          r.column, r.segment, r.reach, r.length, r.top, r.slope, r.thickness, r.conductivity,
                          r.saturated, r.initial, r.residual, r.epsilon);
            break;
        case 3:
            write_listing(s, "(4(1X,I5),3X,I5,1X,1P,5(1X,E11.4),0P,3(1X,E11.4),1P,1X,E11.4,1X,E11.4)", r.layer,
                          r.row, r.column, r.segment, r.reach, r.length, r.top, r.slope, r.thickness,
                          r.conductivity, r.saturated, r.initial, r.residual, r.epsilon, r.vertical_k);
            break;
        case 4:
        case 5:
            write_listing(s, "(4(1X,I5),3X,I5,1X,1P,E11.4)", r.layer, r.row, r.column, r.segment, r.reach,
                          r.length);
            break;
        default: break;
    }
}

// ---------------------------------------------------------------- reach records

Reach read_reach(SharedData& s, const Sfr2Package& p, int l) {
    Reach r;
    // The items point at the fields of r, so the read fills r directly. The blocks below are
    // appended in record order: ISFROPT 1 reads 10 values, 2 reads 13, 3 reads 14 and the other
    // options 6.
    std::vector<fio::InItem> items = fio::in_items(r.layer, r.row, r.column, r.segment, r.reach, r.length);
    if (p.ISFROPT >= 1 && p.ISFROPT <= 3) {
        for (float* v : {&r.top, &r.slope, &r.thickness, &r.conductivity}) items.push_back({fio::InItem::Real4, v, 1, -1});
    }
    // Options 4 and 5 have no contents here; set_unsaturated_properties interpolates theirs from
    // the segment ends.
    if (p.ISFROPT == 2 || p.ISFROPT == 3) {
        for (double* v : {&r.saturated, &r.initial, &r.epsilon}) items.push_back({fio::InItem::Real8, v, 1, -1});
    }
    if (p.ISFROPT == 3) items.push_back({fio::InItem::Real4, &r.vertical_k, 1, -1});
    const fio::Io result = fio::read_items(p.unit, "*", items);
    // The reach number goes to the listing first, since check_read may not return after a failure.
    if (result != fio::Io::Ok) {
        write_listing(s, "(1X,/1X,'SFR2 -- CANNOT READ THE RECORD OF REACH ',I6)", l);
        fio::check_read(result);
    }
    const std::string of = " OF REACH " + std::to_string(l);
    // Appends the reach number to the item name, so a message about reach 12 ends in "OF REACH
    // 12".
    auto check = [&](const InputItem& item, double value) {
        check_input_value(s, p.unit, item, value, std::string(item.name) + of);
    };
    check(sfr_items::LENGTH, static_cast<double>(r.length));
    // The checks follow the same option tests as the read, so a zero default is not checked as if
    // it were input. Slope is left to read_reaches, which refuses 0 and below.
    if (p.ISFROPT >= 1 && p.ISFROPT <= 3) {
        check(sfr_items::THICKNESS, static_cast<double>(r.thickness));
        check(sfr_items::CONDUCTIVITY, static_cast<double>(r.conductivity));
    }
    if (p.ISFROPT == 2 || p.ISFROPT == 3) {
        check(sfr_items::SATURATED, r.saturated);
        check(sfr_items::EPSILON, r.epsilon);
    }
    if (p.ISFROPT == 3) check(sfr_items::VERTICAL_K, static_cast<double>(r.vertical_k));
    return r;
}

// The cell of a reach must lie in the grid before any cell array is read;
// a refusal names the reach record.
void check_reach_cell(const SharedData& s, const Sfr2Package& p, int l, const Reach& r) {
    const std::string place = input_place(p.unit);
    check_list_index(s, "SFR2", "REACH", l, "LAYER", r.layer, "NLAY", s.NLAY, place);
    check_list_index(s, "SFR2", "REACH", l, "ROW", r.row, "NROW", s.NROW, place);
    check_list_index(s, "SFR2", "REACH", l, "COLUMN", r.column, "NCOL", s.NCOL, place);
}

// The specific yield of a cell: its secondary storage over its area (0 in a
// layer that holds no secondary storage).
float specific_yield(SharedData& s, int layer, int row, int column) {
    const View<float> secondary = s.STORAGE_SECONDARY();
    const int slab = BCF4_SECONDARY_SLAB(s, layer);
    if (slab < 1 || secondary.size() == 0) return 0.0f;
    // The place of the cell within one layer, counted from 1 along the rows: with NCOL 10, row 3
    // and column 4 give 24. DELR and DELC are read per cell here, not per column and per row.
    const int c = (row - 1) * s.NCOL + column;
    const float area = s.DELR()(c) * s.DELC()(c);
    // A secondary storage of 2000 in a cell of 100 by 100 gives a specific yield of 0.2.
    return secondary(bcf4_slab_cell(s, slab, row, column)) / area;
}

// The starting head of a cell. STRT holds it only when the basic model
// keeps it (ISTRT); otherwise HOLD still holds the starting heads during the
// read pass (the stream package runs without a datum adjustment).
float starting_head(SharedData& s, int node) {
    if (s.ISTRT != 0) return s.STRT()(static_cast<std::size_t>(node));
    return static_cast<float>(s.HOLD().get(static_cast<std::size_t>(node)));
}

// A cell whose bottom lies at or above its starting head may be dry when
// the unsaturated zone beneath the reach starts.
void warn_dry_cell(SharedData& s, const Reach& r) {
    const int slab = BCF4_BOTTOM_SLAB(s, r.layer);
    if (slab < 1) return;   // a layer without a bottom elevation does not go dry
    const float bottom = s.BOTTOM()(bcf4_slab_cell(s, slab, r.row, r.column));
    // The strict comparison lets a bottom equal to the starting head fall through to the warning.
    // Reading goes on after it.
    if (bottom < starting_head(s, s.node(r.layer, r.row, r.column))) return;
    write_listing(s,
                  "(5X,'**WARNING** CELL BENEATH STREAM REACH IS INACTIVE',/5X,'CELL BELOW MUST HAVE THE SAME "
                  "SPECIFIC YIELD',/5X,'AND THE TOP ELEVATION OF ACTIVE CELL MUST EQUAL BOTTOM OF INACTIVE CELL',"
                  "/5X,'INACTIVE CELL IS BELOW STREAM REACHAND SEGMENT:',2I5)",
                  r.reach, r.segment);
}

void read_reaches(SharedData& s, Sfr2Package& p) {
    Workspaces& ws = s.ws;
    StreamLakeInterface& i = s.stream_lake;
    // The unsaturated-zone arrays hold every reach only while the zone is
    // active; inactive, the record's values are listed and not kept.
    const bool keep_unsaturated = p.SFR2_UZ_ACTIVE == 1;
    // Declared outside the loop so that its state spans the whole reach list;
    // check_reach_numbering gets it with each record.
    ReachNumbering numbering;
    // The lower bound of 0 matters because a negative NSTRM would turn into a huge unsigned size.
    i.reach_places.assign(static_cast<std::size_t>(std::max(i.NSTRM, 0)), std::string());
    for (int l = 1; l <= i.NSTRM; ++l) {
        Reach r = read_reach(s, p, l);
        // Taken right after the read, while the unit still stands at this record. A later refusal
        // of the reach's water contents uses it to name the record.
        i.reach_places[static_cast<std::size_t>(l - 1)] = input_place(p.unit);
        check_reach_cell(s, p, l, r);
        if (p.ISFROPT >= 1 && p.ISFROPT <= 3) {
            i.reach_value(ws, 1, l) = r.length;
            i.reach_value(ws, 3, l) = r.top;
            i.reach_value(ws, 2, l) = r.slope;
            i.reach_value(ws, 8, l) = r.thickness;
            i.reach_value(ws, 6, l) = r.conductivity;
            // Column 4 is the bottom of the streambed: a top of 100 and a thickness of 2 give 98.
            // SFR2_UZ_START_STATE measures the thickness of the unsaturated zone from this level
            // down to the water table.
            i.reach_value(ws, 4, l) = r.top - r.thickness;
            // Tested just for the options that read a slope; elsewhere the field still holds its
            // default of 0 and would be refused wrongly.
            if (r.slope <= 0.0f) {
                refuse_layout(s, input_place(p.unit),
                                  "(//'***ERROR***  SLOPE IS SPECIFIED LESS THAN OR EQUAL TO ZERO FOR SEGMENT ',I7,"
                                  "' REACH ',I7,/'PROGRAM IS STOPPING')",
                                  r.segment, r.reach);
            }
        } else {
            i.reach_value(ws, 1, l) = r.length;
        }
        if (p.SFR2_UZ_ACTIVE == 1) warn_dry_cell(s, r);
        // Derived even while the zone is inactive, because print_reach lists it. A saturated
        // content of 0.35 and a specific yield of 0.2 leave a residual of 0.15.
        if (p.ISFROPT == 2 || p.ISFROPT == 3)
            r.residual = r.saturated - static_cast<double>(specific_yield(s, r.layer, r.row, r.column));
        if (keep_unsaturated && (p.ISFROPT == 2 || p.ISFROPT == 3)) {
            slice_view(ws, p.SFR2_UZ_SAT_CONTENT)(l) = r.saturated;
            slice_view(ws, p.SFR2_UZ_START_CONTENT)(l) = r.initial;
            slice_view(ws, p.SFR2_UZ_EPSILON)(l) = r.epsilon;
            slice_view(ws, p.SFR2_UZ_RESIDUAL_CONTENT)(l) = r.residual;
            if (p.ISFROPT == 3) slice_view(ws, p.SFR2_UZ_VERTICAL_K)(l) = r.vertical_k;
        }
        print_reach(s, p.ISFROPT, r);
        check_reach_numbering(s, numbering, r.segment, r.reach, input_place(p.unit));
        const std::int32_t cells[5] = {r.layer, r.row, r.column, r.segment, r.reach};
        for (int k = 1; k <= 5; ++k) i.reach_index(ws, k, l) = cells[k - 1];
        // Builds the segment length reach by reach: reaches of 20 and 30 give 50. The
        // interpolation of the zone's properties divides by this sum.
        i.segment_value(ws, 1, r.segment) += r.length;
        // Overwritten by each reach of the segment, so the number of the last one read stays:
        // reaches 1, 2 and 3 leave 3.
        i.segment_index(ws, 4, r.segment) = r.reach;
    }
}

// ---------------------------------------------------------------- unsaturated zone properties

// The place of reach l's record ("" when none was kept).
std::string reach_place(const StreamLakeInterface& i, int l) {
    return l >= 1 && static_cast<std::size_t>(l) <= i.reach_places.size()
               ? i.reach_places[static_cast<std::size_t>(l - 1)]
               : std::string();
}

// Properties of the reaches of ICALC 1 and 2 segments: interpolated from
// the segment ends at each reach's midpoint (ISFROPT 4, 5), then checked.
void set_unsaturated_properties(SharedData& s, Sfr2Package& p) {
    Workspaces& ws = s.ws;
    StreamLakeInterface& i = s.stream_lake;
    View<double> saturated = slice_view(ws, p.SFR2_UZ_SAT_CONTENT);
    View<double> residual = slice_view(ws, p.SFR2_UZ_RESIDUAL_CONTENT);
    View<double> initial = slice_view(ws, p.SFR2_UZ_START_CONTENT);
    View<double> epsilon = slice_view(ws, p.SFR2_UZ_EPSILON);
    View<float> vertical_k = slice_view(ws, p.SFR2_UZ_VERTICAL_K);
    const SegmentArrays segments = sfr2_segment_arrays(s, p);
    for (int seg = 1; seg <= i.NSS; ++seg) {
        const int icalc = i.segment_index(ws, 1, seg);
        // Segments with another ICALC keep the values the arrays already hold and are not checked.
        if (icalc != 1 && icalc != 2) continue;
        const float length = i.segment_value(ws, 1, seg);
        // The drop per unit length from the upstream to the downstream column, positive when the
        // value falls along the segment. Contents of 0.40 and 0.30 over a length of 100 give
        // 0.001.
        auto gradient = [&](int up, int down) {
            return (i.segment_value(ws, up, seg) - i.segment_value(ws, down, seg)) / length;
        };
        const bool interpolated = p.ISFROPT == 4 || p.ISFROPT == 5;
        float g_saturated = 0.0f, g_initial = 0.0f, g_epsilon = 0.0f, g_k = 0.0f;
        if (interpolated) {
            g_saturated = gradient(18, 22);
            g_initial = gradient(19, 23);
            g_epsilon = gradient(20, 24);
            // Columns 21 and 25 are used under option 5 alone; option 4 leaves vertical_k as it
            // is.
            if (p.ISFROPT == 5) g_k = gradient(21, 25);
        }
        // Length of the segment's reaches already passed. It gives true midpoints only if the
        // reaches of a segment stand in downstream order in the list.
        float upstream_length = 0.0f;
        for (int l = 1; l <= i.NSTRM; ++l) {
            if (i.reach_index(ws, 4, l) != seg) continue;
            const float reach_length = i.reach_value(ws, 1, l);
            if (interpolated) {
                // Distance from the upstream end of the segment to the middle of the reach:
                // lengths of 20 and 30 give 10 and 35. With a gradient of 0.001 from 0.40 the
                // first reach gets 0.39.
                const float d = upstream_length + 0.5f * reach_length;
                saturated(l) = i.segment_value(ws, 18, seg) - g_saturated * d;
                initial(l) = i.segment_value(ws, 19, seg) - g_initial * d;
                epsilon(l) = i.segment_value(ws, 20, seg) - g_epsilon * d;
                if (p.ISFROPT == 5) vertical_k(l) = i.segment_value(ws, 21, seg) - g_k * d;
                // Uses the saturated content just interpolated, so it has to follow that line. The
                // specific yield is that of the reach's own cell.
                residual(l) = saturated(l) - static_cast<double>(specific_yield(
                                                 s, i.reach_index(ws, 1, l), i.reach_index(ws, 2, l),
                                                 i.reach_index(ws, 3, l)));
            }
            upstream_length += reach_length;
            // Refused at the record that gave the contents: the segment's
            // with contents at its ends, else the reach's own.
            const std::string place = interpolated ? segments.place(seg) : reach_place(i, l);
            // Equality is refused too. It arises when the specific yield is 0, as specific_yield
            // returns for a layer without secondary storage, and would leave no range between
            // residual and saturated content.
            if (saturated(l) <= residual(l))
                refuse_input(s, place,
                             "RESIDUAL WATER CONTENT IS EQUAL OR GREATER THAN SATURATED WATER CONTENT. CHECK INPUT "
                             "DATA FOR SPECIFIC YIELD AND SATURATED WATER CONTENT");
            if (saturated(l) < initial(l))
                refuse_input(s, place,
                             "INITIAL WATER CONTENT IS GREATER THAN SATURATED WATER CONTENT. CHECK INPUT DATA");
            // A low initial content is raised, not refused: 0.10 with a residual of 0.15 becomes
            // 0.15. After this step residual <= initial <= saturated holds for the reach.
            if (initial(l) < residual(l)) {
                write_listing(s, "(' INITIAL WATER CONTENT IS LESS THAN RESIDUAL WATER CONTENT FOR STREAM SEGMENT: ',"
                                 "I5,' REACH: ',I5,' INITIAL WATER CONTENT RESET TO RESIDUAL OF ',0P,E12.5)",
                              seg, i.reach_index(ws, 5, l), residual(l));
                initial(l) = residual(l);
            }
        }
    }
}

// ---------------------------------------------------------------- parameters and period 1

void read_parameters(SharedData& s, Sfr2Package& p, int print_flag) {
    StreamLakeInterface& i = s.stream_lake;
    // Parameter segments are stored behind the NSS rows of the period's own segments: with NSS 5
    // the first block starts at row 6.
    int next_row = i.NSS + 1;
    int next_slot = next_free_instance_slot();
    for (int k = 1; k <= p.NSFRPAR; ++k) {
        int first = next_row;
        int number = 0, instances = 0;
        UPARLSTRP(next_row, i.SFR2_SEGMENT_ROWS, p.unit, s.LIST_UNIT, number, "SFR", "SFR", print_flag, instances,
                  next_slot);
        // UPARLSTRP has moved next_row past the rows of this parameter, so the difference is its
        // whole block, with the rows of its instances together.
        const int block = next_row - first;
        // A block of 12 rows with 3 instances gives 4 rows to each. With 0 or 1 instance the block
        // is not divided.
        const int rows = instances >= 2 ? block / instances : block;
        // The lower bound of 1 lets a parameter without instances go through once; no instance
        // name is read for it.
        for (int instance = 1; instance <= std::max(1, instances); ++instance) {
            if (instances > 0) UINSRP(instance, p.unit, s.LIST_UNIT, number, print_flag);
            SFR2_READ_SEGMENT_DATA(s, p, rows, first, SEGMENT_PARAMETER_MODE, 1);
            SFR2_PRINT_SEGMENTS(s, p, rows, first, 1);
            // Moves on to the rows of the next instance, so that it does not overwrite the one
            // just read.
            first += rows;
        }
    }
}

void read_first_period(SharedData& s, Sfr2Package& p) {
    // The count and flags stay in the package for SFR2_READ_PERIOD, which does not read them again
    // in period 1 when there are no parameters.
    const fio::Io result = fio::read_list(p.unit, p.SEGMENT_RECORD_COUNT, p.SEGMENT_LIST_FLAG, p.REACH_LIST_FLAG);
    if (result != fio::Io::Ok) {
        write_listing(s, "(1X,/1X,'SFR2 -- CANNOT READ THE RECORD OF STRESS PERIOD 1')");
        fio::check_read(result);
    }
    // The first period reads NSS segments whatever the record count says, since no earlier data
    // exist to fill a gap.
    SFR2_READ_SEGMENT_DATA(s, p, s.stream_lake.NSS, 1, SEGMENT_PERIOD_MODE, 1);
}

// ---------------------------------------------------------------- step 9

void start_unsaturated_zone(SharedData& s, Sfr2Package& p) {
    Workspaces& ws = s.ws;
    StreamLakeInterface& i = s.stream_lake;
    fill(slice_view(ws, p.SFR2_UZ_PREV_LEAKAGE), 0.0);
    for (int l = 1; l <= i.NSTRM; ++l) {
        // Column 23 later receives the water stored beneath the reach from the budget. Column 24,
        // the cell head, is not part of this range.
        for (int c = 17; c <= 23; ++c) i.reach_value(ws, c, l) = 0.0f;
    }
    for (DoubleSlice* a : {&p.SFR2_UZ_WORK_DEPTH, &p.SFR2_UZ_WAVE_DEPTH, &p.SFR2_UZ_WORK_CONTENT,
                           &p.SFR2_UZ_WAVE_CONTENT, &p.SFR2_UZ_WORK_FLUX, &p.SFR2_UZ_WAVE_FLUX,
                           &p.SFR2_UZ_WORK_SPEED, &p.SFR2_UZ_WAVE_SPEED})
        fill(slice_view(ws, *a), 0.0);
    for (IntSlice* a : {&p.SFR2_UZ_WORK_LEAD, &p.SFR2_UZ_WORK_TRAIL_COUNT, &p.SFR2_UZ_WAVE_LEAD,
                        &p.SFR2_UZ_WAVE_TRAIL_COUNT})
        fill(slice_view(ws, *a), 0);
    View<std::int32_t> save = slice_view(ws, p.SFR2_UZ_TRAIL_SAVE);
    for (int k = 1; k <= p.UZ_WAVE_SLOTS; ++k) save(static_cast<std::size_t>(k)) = 0;
    for (DoubleSlice* a : {&p.SFR2_UZ_CELL_RATE_TO_WT, &p.SFR2_UZ_CELL_STORAGE, &p.SFR2_UZ_CELL_STORAGE_CHANGE,
                           &p.SFR2_UZ_CELL_WIDTH, &p.SFR2_UZ_CELL_OLD_RATE, &p.SFR2_UZ_CELL_INFILTRATION})
        fill(slice_view(ws, *a), 0.0);
    // The count starts at 1, not 0, because a cell keeps at least its bottom wave. With 0,
    // cell_storage would take its top wave from the slot before the cell's first one.
    fill(slice_view(ws, p.SFR2_UZ_WAVE_COUNT), 1);
}

}  // namespace

void SFR2_READ_STATIC(SharedData& s, Sfr2Package& p, int parameter_print_flag) {
    clear_arrays(s, p);
    print_network_header(s, p.ISFROPT);
    read_reaches(s, p);
    // Has to come before the zone's properties, which depend on the ICALC codes of the segments
    // and, for options 4 and 5, on the contents at their ends.
    if (p.NSFRPAR == 0) read_first_period(s, p);
    if (p.SFR2_UZ_ACTIVE == 1) set_unsaturated_properties(s, p);
    ReachArrays reaches = sfr2_reach_arrays(s);
    warn_reach_cells(s, reaches, ReachWarningLayout::newer);
    if (p.NSFRPAR > 0) read_parameters(s, p, parameter_print_flag);
    write_listing(s, "(//)");
    // Resets the waves and cell budgets but not the soil properties set above, so the order of the
    // two steps does not cost those values.
    if (p.SFR2_UZ_ACTIVE == 1) start_unsaturated_zone(s, p);
}

}  // namespace pelorin

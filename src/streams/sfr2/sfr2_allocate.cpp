// Define pass of the newer streamflow-routing package.
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "basic/slots.hpp"
#include "boundaries/list_package.hpp"
#include "streams/sfr2/sfr2.hpp"
#include "utilities/fortran_io.hpp"
#include "utilities/stop.hpp"
#include "utilities/word_parser.hpp"

namespace pelorin {
namespace {

// Turns the option record into package settings, opens the package's files, and sizes and reserves
// the stream arrays in the three workspaces. SFR2_ALLOCATE runs the helpers in a fixed order:
// options are read and listed, a run without streams leaves before any size is set, and the checks
// correct or refuse the values from which the sizes are built. The helpers pass results on through
// the package record and the stream-lake interface. The 64-bit totals of check_workspace_sizes
// mirror the reserve functions term by term, so the two must change together.
constexpr int OPTION_LINE_LENGTH = 200;
// Sizes the three profile arrays per reach while the unsaturated zone is active; otherwise they
// shrink to one value.
constexpr int PROFILE_POINTS = 21;
// The warning in SFR2_ALLOCATE spells this value out as text, so both have to change together.
constexpr float DLEAK_DEFAULT = 0.0001f;

// Values are taken from the record in sequence, so the order of these calls is the layout of the
// record. The unsaturated-zone fields are reset first because a record without them leaves them
// unread.
void read_options(SharedData& s, Sfr2Package& p) {
    StreamLakeInterface& i = s.stream_lake;
    p.ISFROPT = 0;
    p.SFR2_UZ_ACTIVE = 0;
    p.UZ_TRAILING_WAVES = 0;
    p.UZ_WAVE_SETS = 0;
    std::string line;
    UTIL_READ_LINE_SKIP_COMMENTS(p.unit, s.LIST_UNIT, line, OPTION_LINE_LENGTH);
    LineWords words(line, p.unit, s.LIST_UNIT);
    i.NSTRM = words.integer();
    i.NSS = words.integer();
    p.NSFRPAR = words.integer();
    p.NPARSEG = words.integer();
    p.MANNING_CONSTANT = words.real();
    p.DLEAK = words.real();
    p.SFR2_CBC_UNIT = words.integer();
    p.SFR2_SEGFLOW_UNIT = words.integer();
    // The sign of NSTRM is a switch: -120 means 120 reaches with ISFROPT following on the record,
    // while 120 leaves ISFROPT at 0. Parameters are refused here before the sign is dropped.
    if (i.NSTRM < 0) {
        if (p.NSFRPAR > 0) {
            refuse_layout(s, input_place(p.unit), "(A,/A)", std::string(" NSTRM IS NEGATIVE AND NSFRPAR IS GREATER THAN ZERO "),
                              std::string("ALTERNATE SFR2 OPTIONS DO NOT SUPPORT PARAMETERS--PROGRAM STOPPING "));
        }
        i.NSTRM = std::abs(i.NSTRM);
        p.ISFROPT = words.integer();
        if (p.ISFROPT < 0 || p.ISFROPT > 5) {
            refuse_layout(s, input_place(p.unit),
                          "(1X,/1X,'SFR2 -- OPTION RECORD: ISFROPT (',I6,') IS OUTSIDE 0 TO 5')", p.ISFROPT);
        }
        // Options 0 and 1 take no further values from the record. UZ_WIDTH_CELLS then keeps the
        // value it had, 1 by default, which still sizes one integer array.
        if (p.ISFROPT > 1) {
            p.SFR2_UZ_ACTIVE = 1;
            p.UZ_TRAILING_WAVES = words.integer();
            p.UZ_WIDTH_CELLS = words.integer();
            p.UZ_WAVE_SETS = words.integer();
        }
    }
    // NSS becomes an array size, so a negative count is treated as no segments and left to the
    // turn-off test in SFR2_ALLOCATE.
    if (i.NSS < 0) i.NSS = 0;
    // Parameter rows count only when there is a parameter: NSFRPAR 0 with NPARSEG 12 reserves no
    // extra segment rows.
    if (p.NSFRPAR < 1) {
        p.NSFRPAR = 0;
        p.NPARSEG = 0;
    }
    if (p.NPARSEG < 0) p.NPARSEG = 0;
}

// Runs before the checks, so it lists the values as requested: a DLEAK of 0 appears as 0 here and
// its replacement is reported later. Likewise the zone is shown by ISFROPT, although a count of
// zero trailing waves may still switch it off.
void print_options(const SharedData& s, const Sfr2Package& p) {
    const StreamLakeInterface& i = s.stream_lake;
    write_listing(s,
                  "(//1X,'NUMBER OF STREAM NODES IS',I5,//1X,'NUMBER OF STREAM SEGMENTS IS',I5,"
                  "//1X,'NUMBER OF STREAM PARAMETERS IS',I5,"
                  "//1X,'NUMBER OF STREAM SEGMENTS DEFINED USING PARAMETERS IS',I5,"
                  "//1X,'MAXIMUM ERROR FOR STREAM LEAKAGE RATES IS',1P,E10.2,"
                  "//1X,'CONSTANT FOR MANNINGS EQUATION IS ',E11.4)",
                  i.NSTRM, i.NSS, p.NSFRPAR, p.NPARSEG, p.DLEAK, p.MANNING_CONSTANT);
    if (p.ISFROPT > 1) {
        write_listing(s, "(/1X,'UNSATURATED FLOW BENEATH STREAMS IS ACTIVE ',/)");
    } else {
        write_listing(s, "(1X,'UNSATURATED FLOW BENEATH STREAMS IS INACTIVE ')");
        if (p.ISFROPT == 1) write_listing(s, "(1X,'USING DATA INPUT MODIFIED FROM ORIGINAL SFR PROGRAM ')");
    }
}

// Only positive units are announced and opened. The values -1 for leakage and below 0 for segment
// flows select other outputs, and this step passes them by.
void open_output_files(SharedData& s, const Sfr2Package& p) {
    if (p.SFR2_CBC_UNIT > 0) {
        write_listing(s, "(1X,'FLOW TO AND FROM GROUND WATER FOR EACH STREAM REACH WILL BE SAVED ON UNIT',I3)",
                      p.SFR2_CBC_UNIT);
    }
    if (p.SFR2_SEGFLOW_UNIT > 0) {
        write_listing(s, "(1X,'STREAM OUTPUT WILL BE WRITTEN TO FILE ON UNIT ',I3)", p.SFR2_SEGFLOW_UNIT);
    }
    if (p.SFR2_CBC_UNIT > 0) {
        open_package_unit(s, p.SFR2_CBC_UNIT, "BINARY FILE NAME TO SAVE SFR2 CBC FLOW TERMS ", LIST_PROMPT_LENGTH,
                          "CSF", 0, 0);
    }
    if (p.SFR2_SEGFLOW_UNIT > 0) {
        open_package_unit(s, p.SFR2_SEGFLOW_UNIT, "ASCII FILE NAME TO SAVE SFR2 SEGMT FLOW TERMS",
                          LIST_PROMPT_LENGTH, "FSF", 0, 1);
    }
}


// Trailing waves: made positive, or the unsaturated zone off when there are
// none; the width cells and wave sets of an active zone must be 1 or more.
void check_unsaturated_options(const SharedData& s, Sfr2Package& p) {
    if (p.SFR2_UZ_ACTIVE == 1) {
        // The sign is dropped before the test for zero, so -10 becomes 10 waves and the zone stays
        // active.
        if (p.UZ_TRAILING_WAVES < 0) {
            write_listing(s, "(1X,'NUMBER OF TRAILING WAVES IS LESS THAN ZERO--SETTING VALUE TO A POSITIVE VALUE')");
            p.UZ_TRAILING_WAVES = std::abs(p.UZ_TRAILING_WAVES);
        }
        if (p.UZ_TRAILING_WAVES == 0) {
            write_listing(s, "(1X,'VERTICAL FLOW THROUGH UNSATURATED ZONE IS ACTIVE AND NUMBER OF TRAILING WAVES IS "
                             "ZERO--  RESETTING UNSATURATED FLOW TO BE INACTIVE ')");
            // Only the active flag falls; ISFROPT stays above 1. Code that sizes or uses the zone
            // must therefore test SFR2_UZ_ACTIVE, not ISFROPT.
            p.SFR2_UZ_ACTIVE = 0;
        }
    }
    const char* format = "(1X,/1X,'SFR2 -- OPTION RECORD: ',A,' (',I6,') IS LESS THAN ',I1)";
    // The flag is tested again because the block above may just have cleared it, and an inactive
    // zone does not need a width cell.
    if (p.SFR2_UZ_ACTIVE == 1 && p.UZ_WIDTH_CELLS < 1)
        refuse_layout(s, input_place(p.unit), format, std::string("NUMBER OF WIDTH CELLS"), p.UZ_WIDTH_CELLS, 1);
    // One or two wave sets pass this test but still bring the warning below: 10 waves with 2 sets
    // give 20 - 20 - 1 = -1, while 3 sets give 30 - 20 - 1 = 9.
    if (p.SFR2_UZ_ACTIVE == 1 && p.UZ_WAVE_SETS < 1)
        refuse_layout(s, input_place(p.unit), format, std::string("NUMBER OF WAVE SETS"), p.UZ_WAVE_SETS, 1);
    // A cell stops taking leakage once it holds more than T*W - 2*T - 1
    // waves; below 1 no reach ever leaks into the zone, so say so here.
    if (p.SFR2_UZ_ACTIVE == 1 && p.UZ_TRAILING_WAVES * p.UZ_WAVE_SETS - 2 * p.UZ_TRAILING_WAVES - 1 < 1)
        write_listing(s, "(/1X,'*** WARNING *** WITH ',I6,' TRAILING WAVES AND ',I6,' WAVE SETS A CELL HAS NO ROOM ',"
                         "'FOR NEW WAVES: NO STREAM WILL LEAK INTO THE UNSATURATED ZONE',/)",
                      p.UZ_TRAILING_WAVES, p.UZ_WAVE_SETS);
    // The width cells size one array even while the zone is inactive.
    if (p.UZ_WIDTH_CELLS < 0)
        refuse_layout(s, input_place(p.unit), format, std::string("NUMBER OF WIDTH CELLS"), p.UZ_WIDTH_CELLS, 0);
}

// The elements the stream arrays take in each workspace, from the sizes of
// the option record; a total that no workspace counter can hold stops the
// run before anything is reserved.
void check_workspace_sizes(const SharedData& s, const Sfr2Package& p) {
    using I = std::int64_t;
    const StreamLakeInterface& i = s.stream_lake;
    const bool active = p.SFR2_UZ_ACTIVE == 1;
    // The counts are widened before they are multiplied, since int products could overflow before
    // the comparison sees them. Here g stands for the segment rows, those of the parameters
    // included.
    const I n = i.NSTRM, nss = i.NSS, g = I{i.NSS} + p.NPARSEG;
    // An inactive lake package or unsaturated zone still takes one element per array, so the
    // factors fall to 1 and not to 0.
    const I l = s.iunit(slots::LK3) >= 1 ? nss : 1;
    const I r = active ? n : 1, width = p.UZ_WIDTH_CELLS;
    const I z = active ? r * width : 1, points = active ? PROFILE_POINTS : 1;
    const I slots = active ? I{p.UZ_TRAILING_WAVES} * width * p.UZ_WAVE_SETS : 1;
    const I w = r * slots;
    // With lakes, three arrays of NSS values are reserved; without them, eight arrays of one
    // value.
    const I lake = s.iunit(slots::LK3) >= 1 ? 3 * nss : 8;
    // The factors are sums over the reserve functions: 192 is 26 + 16 + 150 values per segment
    // row, 600 is three lake-outflow tables of 200 points, and 7 is 4 + 1 + 2 indexes per row.
    // With 1000 reaches, 50 segments, no parameters, no lakes and no unsaturated zone, RX needs
    // 24000 + 9600 + 100 + 8 + 11 + 1 + 3 + 1 + 1 + 5000 = 38725.
    const struct {
        const char* name;
        I elements;
        int next_free;
    } totals[] = {
        {"RX", 24 * n + 192 * g + 2 * nss + lake + 11 + r + 3 * points * r + z + (active ? 6 : 1) + 5 * n,
         s.ws.RX_NEXT_FREE},
        {"RZ", 600 * l + 5 * r + 8 * w + 7 * z, s.ws.RZ_NEXT_FREE},
        {"IR", 5 * n + 7 * g + nss + 2 * z + 5 * w + width, s.ws.IR_NEXT_FREE},
    };
    for (const auto& t : totals) {
        // The room left is found by subtracting from INT_MAX, with a margin of 10 elements, rather
        // than by adding to the int counter.
        if (t.elements > static_cast<I>(INT_MAX) - t.next_free - 10) {
            stop_with_listing(s, "stream arrays too large",
                              "(1X,/1X,'SFR2 -- OPTION RECORD: THE STREAM ARRAYS NEED ',A,' ELEMENTS OF ',A,"
                              "', MORE THAN THE WORKSPACE CAN HOLD')",
                              std::to_string(t.elements), std::string(t.name));
        }
    }
}

// Must run before the reserve functions, which take their sizes from the fields set here, and
// after the checks, which may still switch the zone off.
void set_dimensions(SharedData& s, Sfr2Package& p) {
    StreamLakeInterface& i = s.stream_lake;
    i.SFR2_SEGMENT_COUNT_COPY = i.NSS;
    i.SFR2_LAKE_SEGMENT_DIM = s.iunit(slots::LK3) >= 1 ? i.NSS : 1;
    i.SFR2_SEGMENT_ROWS = i.NSS + p.NPARSEG;
    i.REACH_TABLE_WIDTH = 24;
    i.SEGMENT_TABLE_WIDTH = 26;
    i.SEGMENT_INDEX_WIDTH = 4;
    p.SFR2_TABLE_LENGTH = 150;
    const bool active = p.SFR2_UZ_ACTIVE == 1;
    i.UZ_REACH_DIM = active ? i.NSTRM : 1;
    // Slots for all width cells of a reach together: 10 trailing waves, 2 cells and 20 wave sets
    // give 400.
    p.UZ_WAVE_SLOTS = active ? p.UZ_TRAILING_WAVES * p.UZ_WIDTH_CELLS * p.UZ_WAVE_SETS : 1;
    i.UZ_PROFILE_POINTS = active ? PROFILE_POINTS : 1;
    p.UZ_GRID_CELLS = active ? s.NCOL * s.NROW : 1;
    p.UZ_GRID_ROWS = active ? s.NROW : 1;
    p.UZ_GRID_COLUMNS = active ? s.NCOL : 1;
}

// Each element count here is a term of the RX total in check_workspace_sizes; a new array needs
// its term there as well.
void reserve_rx(SharedData& s, Sfr2Package& p) {
    Workspaces& ws = s.ws;
    StreamLakeInterface& i = s.stream_lake;
    const int n = i.NSTRM, nss = i.NSS, g = i.SFR2_SEGMENT_ROWS;
    const int r = i.UZ_REACH_DIM, z = p.uz_cell_count(s), points = i.UZ_PROFILE_POINTS;
    reserve_slice(ws, i.SFR2_REACH_TABLE, 24 * n);
    reserve_slice(ws, i.SFR2_SEGMENT_TABLE, 26 * g);
    reserve_slice(ws, i.SFR2_SEGMENT_OUTFLOW, nss);
    reserve_slice(ws, p.SFR2_DIVERSION_FLOW, nss);
    reserve_slice(ws, p.SFR2_XSECTION, 16 * g);
    reserve_slice(ws, p.SFR2_FLOW_TABLE, p.SFR2_TABLE_LENGTH * g);
    // With lakes on, only the three arrays indexed by segment are reserved here, and the remaining
    // lake arrays are left alone.
    if (s.iunit(slots::LK3) >= 1) {
        reserve_slice(ws, i.SFR2_LAKE_SEGMENT_OUTFLOW, nss);
        reserve_slice(ws, i.SFR2_LAKE_OUTFLOW, nss);
        reserve_slice(ws, i.SFR2_LAKE_WITHDRAWAL, nss);
    } else {
        // One value each for the lake arrays the stream routines are handed.
        for (RealSlice* a : {&i.LAK3_VOLUME, &i.LAKE_HANDED_ARRAYS[0], &i.LAKE_HANDED_ARRAYS[1], &i.LAK3_STAGE_OLD,
                             &i.SFR2_LAKE_SEGMENT_OUTFLOW, &i.SFR2_LAKE_WITHDRAWAL, &i.SFR2_LAKE_OUTFLOW,
                             &i.LAKE_STAGE})
            reserve_slice(ws, *a, 1);
    }
    for (RealSlice& a : p.SFR2_SOLUTE_PLACEHOLDERS) reserve_slice(ws, a, 1);
    reserve_slice(ws, p.SFR2_UZ_VERTICAL_K, r);
    reserve_slice(ws, i.SFR2_UZ_PROFILE_CONTENT, points * r);
    reserve_slice(ws, i.SFR2_UZ_PROFILE_CELL1, points * r);
    reserve_slice(ws, i.SFR2_UZ_PROFILE_DEPTH, points * r);
    reserve_slice(ws, p.SFR2_UZ_BAND_DEPTH, z);
    reserve_slice(ws, p.SFR2_UZ_BUDGET, p.SFR2_UZ_ACTIVE == 1 ? 6 : 1);
    reserve_slice(ws, i.SFR2_REACH_FLOWS, 5 * n);
}

void reserve_rz(SharedData& s, Sfr2Package& p) {
    Workspaces& ws = s.ws;
    StreamLakeInterface& i = s.stream_lake;
    // One column of table points per segment when lakes are on, and a single column otherwise.
    const int table = LAKE_OUTFLOW_TABLE_POINTS * i.SFR2_LAKE_SEGMENT_DIM;
    const int r = i.UZ_REACH_DIM, w = r * p.UZ_WAVE_SLOTS, z = p.uz_cell_count(s);
    reserve_slice(ws, i.LAKE_OUTFLOW_RATE, table);
    reserve_slice(ws, i.LAKE_OUTFLOW_DERIVATIVE, table);
    reserve_slice(ws, i.LAKE_OUTFLOW_STAGE, table);
    for (DoubleSlice* a : {&p.SFR2_UZ_SAT_CONTENT, &p.SFR2_UZ_RESIDUAL_CONTENT, &p.SFR2_UZ_START_CONTENT,
                           &p.SFR2_UZ_EPSILON, &p.SFR2_UZ_PREV_LEAKAGE})
        reserve_slice(ws, *a, r);
    // Working and kept copies have the same size, one value per reach and wave slot.
    for (DoubleSlice* a : {&p.SFR2_UZ_WORK_DEPTH, &p.SFR2_UZ_WAVE_DEPTH, &p.SFR2_UZ_WORK_CONTENT,
                           &p.SFR2_UZ_WAVE_CONTENT, &p.SFR2_UZ_WORK_FLUX, &p.SFR2_UZ_WAVE_FLUX,
                           &p.SFR2_UZ_WORK_SPEED, &p.SFR2_UZ_WAVE_SPEED})
        reserve_slice(ws, *a, w);
    for (DoubleSlice* a : {&p.SFR2_UZ_CELL_RATE_TO_WT, &p.SFR2_UZ_CELL_STORAGE, &p.SFR2_UZ_CELL_STORAGE_CHANGE,
                           &p.SFR2_UZ_CELL_WIDTH, &p.SFR2_UZ_CELL_INFILTRATION, &p.SFR2_UZ_CELL_OLD_RATE,
                           &p.SFR2_UZ_CELL_FLOW_WIDTH})
        reserve_slice(ws, *a, z);
}

void reserve_ir(SharedData& s, Sfr2Package& p) {
    Workspaces& ws = s.ws;
    StreamLakeInterface& i = s.stream_lake;
    const int n = i.NSTRM, g = i.SFR2_SEGMENT_ROWS;
    const int w = i.UZ_REACH_DIM * p.UZ_WAVE_SLOTS, z = p.uz_cell_count(s);
    reserve_slice(ws, i.SFR2_REACH_INDEX, 5 * n);
    reserve_slice(ws, i.SFR2_SEGMENT_INDEX, 4 * g);
    // Sized by NSS and not by the segment rows: definitions are counted for the segments of the
    // period, not for parameter rows.
    reserve_slice(ws, p.SFR2_SEGMENT_DEFINITION_COUNT, i.NSS);
    reserve_slice(ws, i.SFR2_OUTFLOW_SEGMENT, g);
    reserve_slice(ws, i.SFR2_DIVERSION_INDEX, 2 * g);
    reserve_slice(ws, p.SFR2_UZ_WAVE_COUNT, z);
    reserve_slice(ws, p.SFR2_UZ_CELL_SPARE, z);
    for (IntSlice* a : {&p.SFR2_UZ_WORK_LEAD, &p.SFR2_UZ_WORK_TRAIL_COUNT, &p.SFR2_UZ_WAVE_LEAD,
                        &p.SFR2_UZ_WAVE_TRAIL_COUNT, &p.SFR2_UZ_TRAIL_SAVE})
        reserve_slice(ws, *a, w);
    reserve_slice(ws, p.SFR2_UZ_CELL_ACTIVE, p.UZ_WIDTH_CELLS);
}

}  // namespace

// The files are opened before the turn-off test, so a run that ends up without streams has still
// opened them.
void SFR2_ALLOCATE(SharedData& s, Sfr2Package& p) {
    p.unit = s.iunit(slots::SFR);
    write_listing(s, "(1X,/1X,'SFR2 -- STREAMFLOW ROUTING PACKAGE, VERSION ','2.5, 06/29/2006',"
                     "/9X,'INPUT READ FROM UNIT',I4)",
                  p.unit);
    open_package_unit(s, p.unit, "INPUT FILE NAME FOR STREAM-ROUTING (SFR1) PKG", LIST_PROMPT_LENGTH, "SFR", 1, 1);
    read_options(s, p);
    print_options(s, p);
    open_output_files(s, p);
    // Leaves before any dimension is set or array reserved, so the remaining steps can count on a
    // package that stays on.
    if (turn_off_stream_package(s, p.NSFRPAR, p.NPARSEG, false)) return;
    check_unsaturated_options(s, p);
    if (p.DLEAK <= 0.0f) {
        p.DLEAK = DLEAK_DEFAULT;
        write_listing(s, "(/1X,'*** WARNING ***   DLEAK IS LESS THAN OR EQUAL TO ZERO --- "
                         "DLEAK ASSIGNED A VALUE OF 0.0001',/)");
    }
    // The int products in the next steps are terms of the totals tested here, which is why this
    // check has to come first.
    check_workspace_sizes(s, p);
    set_dimensions(s, p);
    const Workspaces& ws = s.ws;
    // The counters before the reservations are kept so that the listing can report this package's
    // share as a difference.
    const int rx = ws.RX_NEXT_FREE, rz = ws.RZ_NEXT_FREE, ir = ws.IR_NEXT_FREE;
    reserve_rx(s, p);
    reserve_rz(s, p);
    reserve_ir(s, p);
    write_listing(s, "(1X,I10,' ELEMENTS IN RX ARRAY ARE USED BY SFR2')", ws.RX_NEXT_FREE - rx);
    write_listing(s, "(1X,I10,' ELEMENTS IN RZ ARRAY ARE USED BY SFR2')", ws.RZ_NEXT_FREE - rz);
    write_listing(s, "(1X,I10,' ELEMENTS IN IR ARRAY ARE USED BY SFR2')", ws.IR_NEXT_FREE - ir);
}

}  // namespace pelorin

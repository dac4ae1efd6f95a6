// Define pass of the older streamflow-routing package.
#include <climits>
#include <cstdint>
#include <string>

#include "basic/slots.hpp"
#include "boundaries/list_package.hpp"
#include "streams/sfr1/sfr1.hpp"
#include "utilities/word_parser.hpp"

namespace pelorin {
namespace sfr1_define {

constexpr int RECORD_LENGTH = 200;
constexpr float DLEAK_DEFAULT = 0.0001f;
// The three row counts size the slices below, and set_dimensions also stores them for the routines
// that use the tables. check_workspace_sizes folds REACH_ROWS into its 23 per reach and
// SEGMENT_CODES into its 6 per segment as plain numbers, so those have to change along with these.
constexpr int REACH_ROWS = 18;
constexpr int SEGMENT_ROWS = 17;
constexpr int SEGMENT_CODES = 3;

// The words are taken strictly in record order, so the sequence of these calls is the input
// format. Negative counts become 0 because they later multiply into slice lengths.
void read_dimensions(SharedData& s, Sfr1Package& p) {
    StreamLakeInterface& i = s.stream_lake;
    std::string line;
    UTIL_READ_LINE_SKIP_COMMENTS(p.unit, s.LIST_UNIT, line, RECORD_LENGTH);
    LineWords words(line, p.unit, s.LIST_UNIT);
    i.NSTRM = words.integer();
    i.NSS = words.integer();
    p.NSFRPAR = words.integer();
    p.NPARSEG = words.integer();
    p.SFR1_MANNING_CONSTANT = words.real();
    p.DLEAK = words.real();
    p.SFR1_CBC_UNIT = words.integer();
    p.SFR1_SEGMENT_FLOW_UNIT = words.integer();
    if (i.NSTRM < 0) i.NSTRM = 0;
    if (i.NSS < 0) i.NSS = 0;
    // Without parameters the parameter segments are dropped as well, so they cannot enlarge the
    // segment dimension: NSS 5, NSFRPAR 0 and NPARSEG 4 give a dimension of 5, not 9.
    if (p.NSFRPAR < 1) {
        p.NSFRPAR = 0;
        p.NPARSEG = 0;
    }
    if (p.NPARSEG < 0) p.NPARSEG = 0;
}

// Runs after the counts are clamped but before DLEAK gets its default, so the listing shows
// clamped counts and DLEAK as it was read.
void echo_dimensions(const SharedData& s, const Sfr1Package& p) {
    const StreamLakeInterface& i = s.stream_lake;
    write_listing(s,
                  "(//1X,'NUMBER OF STREAM NODES IS ',I6,//1X,'NUMBER OF STREAM',' SEGMENTS IS ',I6,"
                  "//1X,'NUMBER OF STREAM PARAMETERS IS',I5,"
                  "//1X,'NUMBER OF STREAM SEGMENTS DEFINED USING PARAMETERS IS ',I6,"
                  "//1X,'MAXIMUM DIFFERENCE IN STREAM HEAD BETWEEN ITERATONS IS ',1P,E10.2,"
                  "//1X,'CONSTANT FOR MANNINGS EQUATION IS ',E11.4,///)",
                  i.NSTRM, i.NSS, p.NSFRPAR, p.NPARSEG, p.DLEAK, p.SFR1_MANNING_CONSTANT);
}

// A unit of 0 or below asks for no file. This runs before the package can be turned off, so a
// requested file is opened even when no streams remain.
void open_output_files(SharedData& s, const Sfr1Package& p) {
    if (p.SFR1_CBC_UNIT > 0) {
        write_listing(s, "(1X,'FLOW TO AND FROM GROUND WATER FOR EACH STREAM REACH WILL BE SAVED ON UNIT ',I4)",
                      p.SFR1_CBC_UNIT);
    }
    if (p.SFR1_SEGMENT_FLOW_UNIT > 0) {
        write_listing(s, "(1X,'STREAMFLOW OUT OF EACH REACH WILL BE SAVED ON UNIT ',I4)", p.SFR1_SEGMENT_FLOW_UNIT);
    }
    if (p.SFR1_CBC_UNIT > 0) {
        open_package_unit(s, p.SFR1_CBC_UNIT, "BINARY FILE NAME TO SAVE SFR1 CBC FLOW TERMS ", LIST_PROMPT_LENGTH,
                          "CSF", 0, 0);
    }
    if (p.SFR1_SEGMENT_FLOW_UNIT > 0) {
        open_package_unit(s, p.SFR1_SEGMENT_FLOW_UNIT, "ASCII FILE NAME TO SAVE SFR1 SEGMT FLOW TERMS",
                          LIST_PROMPT_LENGTH, "FSF", 0, 1);
    }
}


// The size check and the reservation both branch on this test; if they disagreed, the checked
// total would not match what is reserved.
bool lake_on(const SharedData& s) { return s.iunit(slots::LK3) >= 1; }

// The elements the arrays take in RX and IR; a total that no workspace
// counter can hold stops the run before anything is reserved.
void check_workspace_sizes(const SharedData& s, const Sfr1Package& p) {
    using I = std::int64_t;
    const StreamLakeInterface& i = s.stream_lake;
    // The sums are formed in 64 bits. set_dimensions and the reservations repeat them in int, so
    // this check has to pass before they run.
    const I n = i.NSTRM, nss = i.NSS, dim = I{i.NSS} + p.NPARSEG;
    // With lakes, three slices of NSS values; without, the eight one-value slices that reserve_rx
    // lists by name.
    const I lake = lake_on(s) ? 3 * nss : 8;
    // Each total mirrors the reservations term by term: 23 per reach is 18 table rows plus 5 reach
    // flows, and 6 per segment in IR is 3 codes, 1 outflow segment and 2 diversion entries. With
    // 10 reaches, 2 segments and no parameters or lakes, RX needs 230 + 366 + 4 + 11 + 8 = 619 and
    // IR 50 + 12 + 2 = 64. A slice added to either reserve function needs its term here.
    const struct {
        const char* name;
        I elements;
        int next_free;
    } totals[] = {
        {"RX", 23 * n + (SEGMENT_ROWS + 16 + 150) * dim + 2 * nss + 11 + lake, s.ws.RX_NEXT_FREE},
        {"IR", 5 * n + 6 * dim + nss, s.ws.IR_NEXT_FREE},
    };
    for (const auto& t : totals) {
        // The current position is subtracted from the limit in 64 bits, so neither side can wrap.
        // The 10 keeps a small margin below INT_MAX.
        if (t.elements > static_cast<I>(INT_MAX) - t.next_free - 10) {
            stop_with_listing(s, "stream arrays too large",
                              "(1X,/1X,'SFR1 -- DIMENSION RECORD: THE STREAM ARRAYS NEED ',A,' ELEMENTS OF ',A,"
                              "', MORE THAN THE WORKSPACE CAN HOLD')",
                              std::to_string(t.elements), std::string(t.name));
        }
    }
}

// Has to precede the reservations, which read the segment dimension and table size set here. The
// size check carries the same 150 as a literal.
void set_dimensions(SharedData& s, Sfr1Package& p) {
    StreamLakeInterface& i = s.stream_lake;
    i.SFR1_NSS_COPY = i.NSS;
    p.SFR1_SEGMENT_DIM = i.NSS + p.NPARSEG;
    p.SFR1_TABLE_SIZE = 150;
    i.REACH_TABLE_WIDTH = REACH_ROWS;
    i.SEGMENT_TABLE_WIDTH = SEGMENT_ROWS;
    i.SEGMENT_INDEX_WIDTH = SEGMENT_CODES;
}

// The int products below cannot overflow, because check_workspace_sizes has already bounded their
// sum.
void reserve_rx(SharedData& s, Sfr1Package& p) {
    Workspaces& ws = s.ws;
    StreamLakeInterface& i = s.stream_lake;
    const int n = i.NSTRM, nss = i.NSS, dim = p.SFR1_SEGMENT_DIM;
    reserve_slice(ws, i.SFR2_REACH_TABLE, REACH_ROWS * n);
    reserve_slice(ws, i.SFR2_SEGMENT_TABLE, SEGMENT_ROWS * dim);
    reserve_slice(ws, i.SFR2_SEGMENT_OUTFLOW, nss);
    reserve_slice(ws, p.SFR1_DIVERTED_FLOW, nss);
    reserve_slice(ws, p.SFR1_XSECTION, 16 * dim);
    reserve_slice(ws, p.SFR1_RATING_TABLE, p.SFR1_TABLE_SIZE * dim);
    if (lake_on(s)) {
        // The per-lake arrays are the lake package's, reserved by its
        // define step after this one.
        reserve_slice(ws, i.SFR2_LAKE_SEGMENT_OUTFLOW, nss);
        reserve_slice(ws, i.SFR2_LAKE_OUTFLOW, nss);
        reserve_slice(ws, p.SFR1_LAKE_OUTFLOW_SLOPE, nss);
    } else {
        // One value each for the lake links and the per-lake arrays the
        // stream routines are handed.
        for (RealSlice* a : {&i.SFR2_LAKE_SEGMENT_OUTFLOW, &i.SFR2_LAKE_OUTFLOW, &p.SFR1_LAKE_OUTFLOW_SLOPE,
                             &i.LAK3_VOLUME, &i.LAKE_HANDED_ARRAYS[0], &i.LAKE_HANDED_ARRAYS[1], &i.LAK3_STAGE_OLD,
                             &i.LAKE_STAGE})
            reserve_slice(ws, *a, 1);
    }
    for (RealSlice& a : p.SFR1_SOLUTE_PLACEHOLDERS) reserve_slice(ws, a, 1);
    reserve_slice(ws, i.SFR2_REACH_FLOWS, 5 * n);
}

void reserve_ir(SharedData& s, Sfr1Package& p) {
    Workspaces& ws = s.ws;
    StreamLakeInterface& i = s.stream_lake;
    const int n = i.NSTRM, dim = p.SFR1_SEGMENT_DIM;
    reserve_slice(ws, i.SFR2_REACH_INDEX, 5 * n);
    reserve_slice(ws, i.SFR2_SEGMENT_INDEX, SEGMENT_CODES * dim);
    // Sized by NSS alone, unlike the neighbouring slices, which also have room for parameter
    // segments.
    reserve_slice(ws, p.SFR1_SEGMENT_DEFINED_COUNT, i.NSS);
    reserve_slice(ws, i.SFR2_OUTFLOW_SEGMENT, dim);
    reserve_slice(ws, i.SFR2_DIVERSION_INDEX, 2 * dim);
}

}  // namespace sfr1_define

void SFR1_ALLOCATE(SharedData& s, Sfr1Package& p) {
    using namespace sfr1_define;
    p.unit = s.iunit(slots::SFR);
    write_listing(s, "(1X,/1X,'SFR1 -- STREAMFLOW ROUTING PACKAGE, VERSION 1.4',', 3/31/2005',"
                     "/9X,'INPUT READ FROM UNIT',I4)",
                  p.unit);
    open_package_unit(s, p.unit, "INPUT FILE NAME FOR STREAM-ROUTING (SFR1) PKG", LIST_PROMPT_LENGTH, "SFR", 1, 1);
    read_dimensions(s, p);
    echo_dimensions(s, p);
    open_output_files(s, p);
    // A true result ends the define step with nothing reserved and the table widths unset.
    if (turn_off_stream_package(s, p.NSFRPAR, p.NPARSEG, true)) return;
    // The depth iteration stops when its measure falls below DLEAK. That measure is an absolute
    // value, so a closure of 0 or less could never be met.
    if (p.DLEAK <= 0.0f) {
        p.DLEAK = DLEAK_DEFAULT;
        write_listing(s, "(//1X,'*** WARNING ***   ','DLEAK IS LESS THAN ','OR EQUAL TO ZERO',' --- ',"
                         "'DLEAK ASSIGNED A VALUE OF 0.0001',///)");
    }
    check_workspace_sizes(s, p);
    set_dimensions(s, p);
    const Workspaces& ws = s.ws;
    // The next-free positions are kept so that their growth over the two reserve calls gives the
    // usage printed below.
    const int rx = ws.RX_NEXT_FREE, ir = ws.IR_NEXT_FREE;
    reserve_rx(s, p);
    reserve_ir(s, p);
    write_listing(s, "(1X,I10,' ELEMENTS IN RX ARRAY ARE USED BY SFR')", ws.RX_NEXT_FREE - rx);
    write_listing(s, "(1X,I10,' ELEMENTS IN IR ARRAY ARE USED BY SFR')", ws.IR_NEXT_FREE - ir);
}

}  // namespace pelorin

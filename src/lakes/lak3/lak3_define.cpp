// Define step of the lakes of version 3, both forms.
#include <cmath>
#include <cstdint>
#include <string>

#include "basic/slots.hpp"
#include "boundaries/list_package.hpp"
#include "lakes/lak3/lak3.hpp"
#include "lakes/lak3/lak3_input.hpp"

namespace pelorin {
namespace {


// Reads the two opening records of the lake input, settles the solver options and array sizes, and
// reserves the lake arrays in the shared workspaces. Both entry points run lak3_define, and the
// form, 2006 or 1999, selects the option rules, the interface limit and the extra arrays. Sizes
// must be final before check_workspace_sizes, and that check must pass before the reserve
// functions run. With no lakes the package slot is cleared and nothing is reserved.
void write_banner(const SharedData& s, const Lak3Package& p) {
    const std::string banner = p.form == 2006 ? "LAK3 -- LAKE PACKAGE, VERSION 3, 5/20/2006"
                                              : "LAK3 -- LAKE PACKAGE, VERSION 3, 6/28/99";
    write_listing(s, "(/1X,A,' INPUT READ FROM UNIT',I3)", banner, p.unit);
}

// Warns once, at the first layer of another type, and lets the run go on.
void check_layer_types(const SharedData& s) {
    for (int k = 0; k < s.NLAY; ++k) {
        if (s.LAYCON[static_cast<std::size_t>(k)] != 3) {
            write_listing(s, "(10X,'*** WARNING: LAK3 PACKAGE USED WITH LAYCON',1X,"
                             "'NOT EQUAL TO 3 FOR ALL LAYERS - CHECK IF OK ***')");
            return;
        }
    }
}

// Only reports: the change of THETA that the text announces is not made here.
void write_options_2006(const SharedData& s, const Lak3Package& p) {
    write_listing(s,
                  "(//1X,'NEWTON ITERATION METHOD FOR COMPUTING LAKE STAGE ',"
                  "'DURING STEADY-STATE STRESS PERIODS HAS BEEN MODIFIED:',"
                  "/1X,'SPECIFIED THETA OF ',F6.3,' WILL BE AUTOMATICALLY CHANGED TO ',"
                  "'1.0 FOR ALL STEADY STATE STRESS PERIODS.',"
                  "/1X,'MAXIMUM NUMBER OF STEADY-STATE ITERATIONS (NSSITR) = ',I5,"
                  "/1X,'CLOSURE CRITERIA FOR STEADY-STATE LAKE STAGE (SSCNCR) = ',1PE12.6,//)",
                  s.stream_lake.THETA, p.NSSITR, p.SSCNCR);
}

void write_options_1999(const SharedData& s, Lak3Package& p) {
    write_listing(s,
                  "(/1X,'THETA = ',F10.2,'  METHOD FOR UPDATING LAKE STAGES IN','ITERATIONS OF THE SOLUTION ',"
                  "'FOR AQUIFER HEADS.',/20X,'0.0 IS EXPLICIT, 0.5 IS CENTERED, AND 1.0 IS FULLY IMPLICIT.')",
                  s.stream_lake.THETA);
    // Zero stands for "not given" in this form, and each value gets its default separately. This
    // has to come before the listing below and before lak3_define checks SSCNCR.
    if (p.NSSITR == 0) p.NSSITR = 50;
    if (p.SSCNCR == 0.0f) p.SSCNCR = 0.01f;
    write_listing(s,
                  "(/1X,'STEADY-STATE SOLUTION FOR LAKES.',/1X,'MAXIMUM NUMBER OF ITERATIONS = ',I4,3X,"
                  "'CONVERGENCE CRITERION = ',1PE9.2)",
                  p.NSSITR, p.SSCNCR);
}

// Each array reserved here is counted in rx of check_workspace_sizes; a new or larger one must be
// added there as well.
void reserve_rx(SharedData& s, Lak3Package& p) {
    Workspaces& ws = s.ws;
    StreamLakeInterface& i = s.stream_lake;
    const bool newer = p.form == 2006;
    const int n = i.NLAKES, m = p.MXLKND, c = s.SUBSURFACE_NODE_COUNT;
    auto each = [&](std::initializer_list<RealSlice*> arrays, int count) {
        for (RealSlice* a : arrays) reserve_slice(ws, *a, count);
    };
    each({&p.LAK3_INTERFACE_LEAKANCE, &p.LAK3_INTERFACE_COND}, m);
    each({&i.LAK3_STAGE_INITIAL, &p.LAK3_PRECIP, &p.LAK3_EVAP, &p.LAK3_WITHDRAW, &p.LAK3_RUNOFF}, n);
    if (newer) {
        each({&p.LAK3_EVAP_ACTUAL, &p.LAK3_WITHDRAW_ACTUAL, &p.LAK3_INFLOW_AVAILABLE, &p.LAK3_INFLOW_REMAINING,
              &p.LAK3_REMAINING_DEPTH},
             n);
    }
    if (s.iunit(slots::SFR) < 1) {
        // Elements of their own for the stream arrays that the lake
        // routines are handed while no stream package is on.
        const int links = newer ? 1 : p.SEGMENT_DIM;
        each({&i.SFR2_LAKE_WITHDRAWAL, &i.SFR2_LAKE_SEGMENT_OUTFLOW, &i.SFR2_LAKE_OUTFLOW}, links);
        if (newer) reserve_slice(ws, i.SFR2_SEGMENT_TABLE, 26);
    }
    each({&i.LAK3_STAGE_OLD, &i.LAKE_STAGE}, n);
    if (newer) reserve_slice(ws, p.LAK3_STAGE_ITERATE, n);
    // One row per system and one column per sill, sized for the extreme case of every lake in one
    // system.
    reserve_slice(ws, p.LAK3_SILL_ELEVATION, n * n);
    reserve_slice(ws, p.LAK3_BED_LEAKANCE, c);
    each({&p.LAK3_SUM_PRECIP, &p.LAK3_SUM_EVAP, &p.LAK3_SUM_SEEPAGE, &p.LAK3_WET_AREA}, n);
    if (newer) reserve_slice(ws, p.LAK3_SUM_SEEPAGE_PERTURBED, n);
    each({&i.LAK3_VOLUME, &p.LAK3_STREAM_INFLOW, &p.LAK3_STREAM_OUTFLOW, &p.LAK3_GW_INFLOW, &p.LAK3_GW_OUTFLOW,
          &p.LAK3_STAGE_CHANGE_STEP, &p.LAK3_STAGE_CHANGE_TOTAL},
         n);
    for (RealSlice& a : p.LAK3_CUMULATIVE) reserve_slice(ws, a, n);
    each({&p.LAK3_CONNECTION_WORK, &p.LAK3_CONNECTION_FLOW, &p.LAK3_CONNECTION_STAGE, &p.LAK3_BOTTOM, &p.LAK3_AREA},
         n);
    // Each lake has LAK3_TABLE_POINTS entries in both the area and the stage table.
    if (newer) each({&p.LAK3_AREA_TABLE, &p.LAK3_STAGE_TABLE}, LAK3_TABLE_POINTS * n);
    each({&p.LAK3_STREAM_OUTFLOW_DERIV, &p.LAK3_SS_MIN, &p.LAK3_SS_MAX, &p.LAK3_SUM_COND, &p.LAK3_SUM_COND_HEAD,
          &p.LAK3_VOLUME_INITIAL, &p.LAK3_STAGE_PREVIOUS},
         n);
    if (s.iunit(slots::GAG) >= 1) reserve_slice(ws, p.LAK3_VOLUME_PREVIOUS, n);
}

void reserve_ir(SharedData& s, Lak3Package& p) {
    Workspaces& ws = s.ws;
    const int n = s.stream_lake.NLAKES, c = s.SUBSURFACE_NODE_COUNT;
    // With streams on, each lake has room for every segment; without them one element per lake
    // remains.
    const int segments = s.iunit(slots::SFR) >= 1 ? n * p.SEGMENT_DIM : n;
    auto each = [&](std::initializer_list<IntSlice*> arrays, int count) {
        for (IntSlice* a : arrays) reserve_slice(ws, *a, count);
    };
    // Five integers for each lake interface.
    reserve_slice(ws, p.LAKE_INTERFACE_LIST, 5 * p.MXLKND);
    each({&p.LAK3_INFLOW_SEGMENTS, &p.LAK3_OUTFLOW_SEGMENTS}, segments);
    reserve_slice(ws, p.LAK3_SYSTEM_SIZE, n);
    each({&p.LAK3_SYSTEM_LAKES, &p.LAK3_CONNECTION_WORK_MATRIX}, n * n);
    reserve_slice(ws, p.LAK3_CONNECTION_WORK_LIST, n);
    reserve_slice(ws, p.LKARR, c);
    each({&p.LAK3_CONNECTION_LIST, &p.LAK3_CONNECTION_COUNT, &p.LAK3_CONNECTION_FLAG}, n);
    reserve_slice(ws, p.LAK3_CONNECTION_MATRIX, n * n);
    reserve_slice(ws, p.LAK3_CELL_WORK, c);
    each({&p.LAK3_CONVERGED, &p.LAK3_BOUND_VIOLATIONS}, n);
}

// Needed only by the 2006 form without the stream package; otherwise the RZ counter does not move.
void reserve_rz(SharedData& s, Lak3Package& p) {
    if (p.form != 2006 || s.iunit(slots::SFR) >= 1) return;
    StreamLakeInterface& i = s.stream_lake;
    for (DoubleSlice* a : {&i.LAKE_OUTFLOW_RATE, &i.LAKE_OUTFLOW_DERIVATIVE, &i.LAKE_OUTFLOW_STAGE})
        reserve_slice(s.ws, *a, LAKE_OUTFLOW_TABLE_POINTS);
}

// The elements the lake arrays take, from the sizes of item 1; a total that
// no workspace counter can hold stops the run before anything is reserved.
void check_workspace_sizes(const SharedData& s, const Lak3Package& p) {
    using I = std::int64_t;
    // Widened to 64 bits before multiplying: 50000 lakes give n * n = 2,500,000,000, beyond a
    // 32-bit int. The reserve functions multiply in plain int and rely on this check having run
    // first.
    const I n = s.stream_lake.NLAKES, m = p.MXLKND, c = s.SUBSURFACE_NODE_COUNT;
    // An upper bound for both forms: 29 covers the 26 + 3 stream elements of the 2006 form and 3 *
    // SEGMENT_DIM those of the 1999 form, though only one of them is ever reserved.
    const I rx = 2 * m + 46 * n + n * n + c + 2 * LAK3_TABLE_POINTS * n + 29 + 3 * I{p.SEGMENT_DIM};
    const I ir = 5 * m + 2 * n * p.SEGMENT_DIM + 7 * n + 3 * n * n + 2 * c;
    // The room left is what the counter has not yet used. The three n * n tables make ir the
    // tighter limit: 30000 lakes need 2,700,000,000 integers there and stop the run, while one
    // such table would still fit in RX.
    if (rx > INT32_MAX - I{s.ws.RX_NEXT_FREE} - 10 || ir > INT32_MAX - I{s.ws.IR_NEXT_FREE} - 10) {
        stop_with_listing(s, "lake arrays too large",
                          "(1X,/1X,'LAK3 -- ITEM 1: NLAKES (',I10,') NEEDS MORE ELEMENTS THAN THE WORKSPACE CAN HOLD')",
                          s.stream_lake.NLAKES);
    }
}

}  // namespace

// The sign of theta chooses the rule. With theta zero or positive, nssitr = 0 brings in both
// defaults and replaces any sscncr that was entered: 0.3 with 0 becomes 0.5, 100 and 0.0001. A
// negative theta leaves nssitr and sscncr as read and uses its absolute value, so -0.7 becomes
// 0.7. The result is capped at 1.
void lak3_item2_rules(float& theta, int& nssitr, float& sscncr) {
    if (theta >= 0.0f) {
        if (nssitr == 0) {
            nssitr = 100;
            sscncr = 0.0001f;
        }
        // A negative nssitr skips the floor, so theta 0.2 then stays 0.2.
        if (nssitr >= 0 && theta <= 0.5f) theta = 0.5f;
    } else {
        theta = std::fabs(theta);
        if (theta <= 0.5f) theta = 0.5f;
    }
    if (theta > 1.0f) theta = 1.0f;
}

void lak3_define(SharedData& s, Lak3Package& p, int form) {
    StreamLakeInterface& i = s.stream_lake;
    p.form = form;
    p.unit = s.iunit(slots::LK3);
    write_banner(s, p);
    p.LAK3_INTERFACE_COUNT = 0;
    check_layer_types(s);
    open_package_unit(s, p.unit, "INPUT FILE NAME FOR LAKE (LAK3) PACKAGE", LIST_PROMPT_LENGTH, "LK3", 1, 1);
    int nlakes = 0;
    lak3::read_record(s, p.unit, "ITEM 1", "(2I10)", nlakes, p.LAK3_CBC_UNIT);
    float theta = 0.0f;
    lak3::read_record(s, p.unit, "ITEM 2", "(F10.2,I10,F10.2)", theta, p.NSSITR, p.SSCNCR);
    // Kept now because SSCNCR is checked only after its defaults are filled in, and a message must
    // still point to item 2.
    const std::string item2_place = input_place(p.unit);
    // Checks theta as entered, before the 2006 rules clamp it or drop its sign.
    check_input_value(s, p.unit, lak3_items::THETA, theta);
    if (form == 2006) lak3_item2_rules(theta, p.NSSITR, p.SSCNCR);
    i.THETA = theta;
    p.SEGMENT_DIM = 1;
    // The segment count comes from whichever stream version is active, and it sizes the segment
    // arrays of every lake.
    if (s.iunit(slots::SFR) >= 1)
        p.SEGMENT_DIM = s.SFR_VERSION_SWITCH == 1 ? i.SFR2_SEGMENT_COUNT_COPY : i.SFR1_NSS_COPY;
    // The 2006 form allows half as many interfaces as there are nodes, the 1999 form one per node.
    p.MXLKND = form == 2006 ? s.SUBSURFACE_NODE_COUNT / 2 : s.SUBSURFACE_NODE_COUNT;
    // A negative count is treated as zero and so turns the package off.
    i.NLAKES = nlakes < 0 ? 0 : nlakes;
    if (i.NLAKES == 0) {
        write_listing(s, "(1X,'NUMBER OF LAKES=0, ',' SO LAKE PACKAGE IS BEING TURNED OFF')");
        // Later tests of this slot then find the package off; returning here leaves the workspace
        // counters untouched.
        s.iunit(slots::LK3) = 0;
        return;
    }
    write_listing(s, form == 2006 ? "(1X,'SPACE ALLOCATION FOR',I7,' GRID CELL FACES ADJACENT ','TO LAKES')"
                                  : "(1X,'SPACE ALLOCATION FOR',I7,' GRID CELL FACES ADJACENT TOLAKES')",
                  p.MXLKND);
    write_listing(s, "(1X,'MAXIMUM NUMBER OF LAKES IS',I3,' FOR THIS SIMULATION')", i.NLAKES);
    if (p.LAK3_CBC_UNIT < 1) {
        write_listing(s, "(1X,'CELL-BY-CELL SEEPAGES WILL NOT BE PRINTED OR SAVED')");
    } else {
        write_listing(s, "(1X,'CELL-BY-CELL FLOWS WILL BE RECORDED ON UNIT',I5)", p.LAK3_CBC_UNIT);
        open_package_unit(s, p.LAK3_CBC_UNIT, "BINARY FILE NAME TO SAVE LAK3 CBC FLOW TERMS ", LIST_PROMPT_LENGTH,
                          "CL3", 0, 0);
    }
    if (form == 2006) write_options_2006(s, p);
    else write_options_1999(s, p);
    // By now either form has filled in its defaults, so an entry left at zero is not rejected
    // where a default replaces it. With NSSITR below 1 the criterion is not checked.
    if (p.NSSITR >= 1) check_input_value_at(s, item2_place, lak3_items::SSCNCR, p.SSCNCR);
    check_workspace_sizes(s, p);
    const Workspaces& ws = s.ws;
    // The counters are noted before reserving, so the differences listed below are what this
    // package alone took.
    const int rx = ws.RX_NEXT_FREE, rz = ws.RZ_NEXT_FREE, ir = ws.IR_NEXT_FREE;
    reserve_rx(s, p);
    reserve_rz(s, p);
    reserve_ir(s, p);
    write_listing(s, "(1X,I10,' ELEMENTS IN RX ARRAY ARE USED BY LAK')", ws.RX_NEXT_FREE - rx);
    if (form == 2006) write_listing(s, "(1X,I10,' ELEMENTS IN RZ ARRAY ARE USED BY LAK')", ws.RZ_NEXT_FREE - rz);
    write_listing(s, "(1X,I10,' ELEMENTS IN IR ARRAY ARE USED BY LAK')", ws.IR_NEXT_FREE - ir);
}

void LAK3_ALLOCATE(SharedData& s, Lak3Package& p) { lak3_define(s, p, 2006); }
void LAK3_99_ALLOCATE(SharedData& s, Lak3Package& p) { lak3_define(s, p, 1999); }

}  // namespace pelorin

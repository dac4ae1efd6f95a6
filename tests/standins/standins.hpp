#pragma once
// Test-only stand-ins for packages, linked in place of the real routines
// into the frame-test program and test_frame (never into the program):
//
//   slot 1 (BCF)         a fixed-term flow package: its input file holds
//                        "ISS IBCFCB BUDGET_HEADER_OPTION", then one record
//                        per budget step: storage in and out, constant head
//                        in and out (rates); when the step saves cell-by-cell
//                        flows and IBCFCB is above 0, a further record holds
//                        the NCOL*NROW*NLAY values saved under
//                        "   CONSTANT HEAD". It formulates nothing (and
//                        has no Newton-Raphson cell derivatives).
//   slots 9 and 10       a scripted solver: its input file holds MXITER,
//   (SIP, DE4)           then one record per solve: the largest change, its
//                        layer, row and column, the CONVERGED_FLAG to return
//                        and, optionally, NCOL*NROW*NLAY heads put into HNEW
//                        at the active cells.
//   zonal series         scripted next-change times (below).
//
// Every stand-in routine appends one line to the trace file "standin.trace"
// in the working folder, so that a test can check what was called, in which
// order and with which step, iteration and event time.
#include <map>
#include <vector>

namespace pelorin::standin {

// One call of a zonal series reader: the next change time it returns and
// whether it switches its series off.
struct SeriesCall {
    double next_time;
    bool switch_off = false;
};
// Scripted calls of the recharge series (key 8) and of the evapotranspiration
// series of each user (keys 31, 41, 5), taken one per call in order.
std::map<int, std::vector<SeriesCall>>& series_script();
// The reader calls made so far, by key.
std::map<int, int>& series_calls();

}  // namespace pelorin::standin

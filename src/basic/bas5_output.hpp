#pragma once
// End-of-step output of the flow solution: heads, drawdowns (or, with real
// soil functions, saturations and surface flow depths), overland and channel
// heads, the volumetric budget table, the time summary and the time-marker
// record. What is printed and saved was decided beforehand by output control
// (or adaptive time stepping) in IHDDFL, IBUDFL and IOFLG.
//
// Printed heads are HNEW + DATUM_ADJUSTMENT, so that they are in the datum of
// the input (inactive cells included); drawdowns are STRT - HNEW at cells
// with IBOUND not 0 and HNEW itself at inactive cells. Values pass through
// BUFF as 4-byte reals. Print codes below 0 select the strip printer (with
// the code's absolute value), others the wrapped printer; a blank save
// format selects binary layer records, another formatted ones.
#include <string_view>

#include "basic/shared_data.hpp"

namespace pelorin {

// The note of a step that did not converge, with KSTP and KPER; the listing
// gets it from the step's output, the console from the driver's stop.
inline constexpr std::string_view FAILED_TO_CONVERGE_NOTE =
    "(/1X,10X,'****FAILED TO CONVERGE IN TIME STEP ',I8,' OF STRESS PERIOD',I8,'****')";

// The parts of the step's output (BAS5_OUTPUT, driver/flow_output.hpp, runs
// them in this order, with the outputs of other packages between them).
// `printed` becomes 1 when anything is printed.
//  - the note of a step that did not converge, when CONVERGED_FLAG is 0;
void write_failed_to_converge_note(SharedData& s);
//  - heads of the subsurface layers, then of the overland and the channel
//    nodes, by the flags of IOFLG;
void output_step_heads(SharedData& s, int& printed);
//  - drawdowns, or with real soil functions (SOIL_FUNCTION_CODE above 0)
//    saturations and the overland and channel flow depths;
void output_step_drawdowns(SharedData& s, int& printed);
//  - with IBUDFL the budget table; then, when anything was printed, the
//    steady-state line (ISS), the time summary, the time-marker record and
//    the page line "1". Saving alone prints nothing after the save messages.
void close_step_output(SharedData& s, int printed);

// Heads of the subsurface layers; `printed` becomes 1 when a layer is printed.
void BAS5_OUTPUT_HEAD(SharedData& s, int& printed);
// Drawdowns of the subsurface layers. With ISTRT 0 a drawdown request writes
// a three-line notice once and saves nothing (the run goes on).
void BAS5_OUTPUT_DRAWDOWN(SharedData& s, int& printed);

// One record of the time-marker file (KSTP, KPER as 4-byte integers, PERTIM
// as an 8-byte real: 16 bytes) when MPH_FILE_FLAG is 1 or more and the file
// is open on MPH_UNIT; nothing otherwise. Also the record the driver writes
// at the start of a steady period and in transport-only steady steps.
void BAS5_WRITE_TIME_MARKER(SharedData& s);

}  // namespace pelorin

#pragma once
// Adaptive time stepping (slot ATO "ATO"): in place of the fixed step sequence
// of a stress period, each step's length follows the effort of the step
// before it. A step solved in few iterations lets the next one grow by the
// period's factor, one that needed many shrinks the next by its divider, and
// a step that failed to converge is repeated with a fifth of its length.
// Steps are shortened or stretched to end exactly on the period's print
// times and on NEXT_EVENT_TIME (the next change of time-series input); the
// period ends on its last print time, its length; the run stops when a step
// would be shorter than TMIN.
//
// The same file carries output control for the run (numeric or keyword
// form, in place of the output-control file), the nodal flux-balance file,
// optional per-period solver limits (IATOPCG) and the restart option: the run
// continues an earlier one from its saved heads (and concentrations) at the
// total time TRESTART.
//
// The state lives in the shared data ("adaptive time stepping" section);
// the flag record and the print times are reserved in X.
//
// Input checks beyond clamping (each stops the run with a message on the
// listing): DELT, TMIN and TMAX of a period must be above 0; the print times
// must be above 0 and strictly ascending, and at most PRINT_TIME_LIMIT - 1
// of them may be given; a negative cell-by-cell flag is -200 alone, which
// switches the nodal flux balance on with the header's unit and needs that
// unit. The restart checks every record's size (and a layer's number)
// against the model and stops at the end of the file.
#include <span>
#include <string_view>

#include "basic/shared_data.hpp"

namespace pelorin {

// Define pass: reserves the flag record and the print-time table in X
// (20003 elements) and reports them.
void ATO4_ALLOCATE(SharedData& s);

// Read pass, in place of OC_READ_STATIC: the file's header (numeric or
// keyword form), the nodal flux-balance file, the save files and the
// restart files.
void ATO4_READ_STATIC(SharedData& s);

// Start of every stress period, right after BAS5_READ_PERIOD: the period's
// output part (numeric record A with its layer records, or the keyword
// block for (KPER, KSTP) with KSTP as the step loop left it), the step
// controls of record B (clamped), the print times, NSTP (1 for a steady
// period of a flow-only run, else 1000000) and the first DELT.
void ATO4_READ_PERIOD(SharedData& s);

// Output decision of every step after its solution (the driver has set
// ATO_ITERATION_COUNT and ATO_ITERATION_LIMIT): the step's output flags,
// ATO_OUTPUT_STEP and IATOEND, TSMULT for the next step (landing on the next
// print time or event), DELTNEW, and IATOSTOP when DELTNEW is below TMIN.
void ATO4_NEXT_DELT(SharedData& s);

// Sub-step clock of the decoupled surface iterations, which a retry starts
// again at the start of the step (4-byte values).
struct SubstepClock {
    float period_time = 0.0f;   // period time of the sub-steps
    float total_time = 0.0f;    // total time of the sub-steps
    float factor = 1.0f;        // sub-step growth factor
    float delt = 0.0f;          // current sub-step length
    float kept_length = 0.0f;   // the sub-step length the surface coupling keeps
};

// What a retry puts back beside the heads and saturations, each only when
// given (empty spans and a null clock when those packages are off).
struct RetryRestores {
    std::span<float> interception_storage_new;      // := ...
    std::span<const float> interception_storage;    // the canopy storage of the step start
    std::span<double> structure_state;              // current rule state of every structure := ...
    std::span<const double> structure_state_start;  // its state at the step start
    SubstepClock* substep_clock = nullptr;          // used when IDECOUP is 1
};

// After an attempt that failed to converge in a transient period: reports
// the failure, steps the print-time bookkeeping back, and either raises
// IATOSTOP with DELTNEW := DELT / 5 when that is below TMIN (DELT, the clock
// and the heads keep the failed attempt's values), or shortens the step to
// DELT / 5 (PERTIM and TOTIM moved with it) and restores the start of the
// step: HNEW := HOLD, SATURATION := SATURATION_OLD (SATURATION_FLAG 1) and
// the given restores.
void ATO4_RETRY_STEP(SharedData& s, const RetryRestores& restores = {});

// When IATOSTOP is 1 after the output decision or a cut: the step's output
// flags and IOFLG from the period's flag record, the "NEW DELT=" and
// "****DELT IS LESS THAN TMIN --" lines, IATOSTOP stays 1.
void ATO4_STOP_BELOW_TMIN(SharedData& s);
// The stop line of ATO4_STOP_BELOW_TMIN, with KSTP and KPER; the driver
// echoes it on the console.
inline constexpr std::string_view BELOW_TMIN_NOTE =
    "('0',10X,'****DELT IS LESS THAN TMIN --',' STOPPED IN TIME STEP ',I8,' OF STRESS PERIOD',I8,'****')";

// Transport arrays the restart fills, 8-byte, node fastest (empty views
// when the run has no transport).
struct RestartTargets {
    DoubleView concentration;           // TOTAL_NODE_COUNT x NSPECI
    DoubleView immobile_concentration;  // SUBSURFACE_NODE_COUNT x NSPECI (dual domain)
    DoubleView napl_saturation;         // SUBSURFACE_NODE_COUNT, both arrays of the transport
    DoubleView napl_saturation_old;
};

// At the start of the step in which TOTIM reaches TRESTART: the clock set
// to the restart (PERTIM := TRESTART - TOTIM, TOTIM := TRESTART, DELT :=
// RESTART_DELT, ending no later than the period), the print times passed by
// the first continued step skipped, and HNEW (and, in runs with transport,
// the concentrations) from the first record set saved at or after TRESTART.
// Saved heads carry DATUM_ADJUSTMENT, which is taken off again.
void ATO4_READ_RESTART(SharedData& s, const RestartTargets& targets = {});

}  // namespace pelorin

#pragma once
// Output control: what every time step prints and saves. The file (slot OC
// "OC" of IUNIT) comes in two forms, told apart by its first word: a numeric
// form with one record set per time step, or a keyword form whose blocks
// name only the steps that want output ("PERIOD n STEP m", then "PRINT HEAD",
// "SAVE BUDGET", ...). Without the file a default applies: heads (and
// drawdowns when the starting heads are kept) and the budget at the last
// step of each period and after a step that failed to converge.
//
// The settings (print codes, save units and formats, BUDGET_SAVE_CODE) are
// read once; every step then sets IHDDFL, IBUDFL, ICBCFL, the transport
// output flags and the per-row table IOFLG (columns head print, drawdown
// print, head save, drawdown save and, in runs with transport, concentration
// print and save; rows the layers, then the overland, channel and
// multi-node-well domains that are on). In both file forms the budget table
// is forced at the last step of a period and after non-convergence.
//
// An empty file is taken as the keyword form without a block.
//
// A concentration request ("PRINT CONCENTRATION", "SAVE CONCENTRATION") in a
// run without transport has no column to set: it is ignored with a one-line
// warning on the listing.
#include <string>
#include <string_view>

#include "basic/shared_data.hpp"

namespace pelorin {

// Once per run, at the end of the basic model's static input (when adaptive
// time stepping is off): prints the package line, reads the header of the
// output-control file (opening the unit when the name file did not), prints
// the settings and opens the head, drawdown and concentration save files
// that are not yet connected; without a file, prints the default-output
// lines and fills IOFLG with the default table.
void OC_READ_STATIC(SharedData& s);

// Keyword header, shared with adaptive time stepping. `line` (132
// characters) is the first line of the file, its first word (upper-cased)
// at positions word_start..word_end and `cursor` after it. Reads header
// lines up to the first "PERIOD n STEP m" line and returns with the pending
// block (OC_NEXT_PERIOD, OC_NEXT_STEP) set: (9999, 9999) when the file ends
// first.
void OC_READ_WORDS_HEADER(SharedData& s, int input_unit, std::string& line, int& cursor,
                          int word_start, int word_end);

// Once per time step (when adaptive time stepping is off), after the step's
// flow solution or in a step without one: prints the package line and sets
// the step's output flags and IOFLG.
void OC_READ_STEP(SharedData& s);

// The flags one keyword block sets for the step, beside IHDDFL, IBUDFL and
// ICBCFL of the shared data.
struct OcStepFlags {
    int conc_print = 0;      // concentration print
    int transport_budget = 0;
    int transport_flow = 0;  // transport flow-term (mass-flux) save
};

// Keyword form of OC_READ_STEP: clears the step's flags and IOFLG, then
// applies the pending block when it is this step's (with the order warning
// when the block lay before this step) and reads up to the next block line.
void OC_READ_STEP_WORDS(SharedData& s, OcStepFlags& flags);

// Layer list of one request, shared with adaptive time stepping: parses the
// integers of `line` from `cursor` (a word that is not an integer reads as
// 0), sets `column` of IOFLG in every listed row 1..NLAY+3 (every row when
// the list is empty) and prints the echo line of `request` ("PRINT HEAD").
// Returns false, after a one-line warning and without touching IOFLG, when
// the column does not exist (a concentration column in a run without
// transport).
bool OC_PRINT_LAYER_LIST(SharedData& s, int column, std::string& line, int& cursor,
                         std::string_view request, int input_unit);

// ---------------------------------------------------------------- shared with adaptive time stepping
//
// The adaptive time-stepping file carries output control in the same two
// forms; these are the pieces both readers use.

// The settings' initial values (print codes 0, save units 0, blank save
// formats, no labels, BUDGET_SAVE_CODE 1).
void set_initial_output_settings(SharedData& s);

// Reads the first line of `unit` (132 characters) and parses its first word
// in upper case into `first`, the cursor after it. False at the end of the
// file; a read error stops the run with the console message.
bool read_first_output_word(SharedData& s, int unit, std::string& line, int& cursor, int& word_start,
                            int& word_end, std::string& first);

// True for the first words that select the keyword form: "PERIOD", "HEAD",
// "DRAWDOWN", "CONCENTRATION", "COMPACT".
bool is_output_keyword(const std::string& word);

// End of a numeric header whose values are set: the settings summary (with
// the stop of a transport-only run without a head unit), the line "OUTPUT
// CONTROL IS SPECIFIED EVERY TIME STEP" once more, and OC_NEXT_PERIOD and
// OC_NEXT_STEP := -1.
void finish_numeric_output_header(SharedData& s);

// Opens the head, drawdown and concentration save files that are not yet
// connected.
void open_output_save_files(SharedData& s);

// Which words a keyword block takes and how the layer flags are echoed.
enum class OutputReader {
    OutputControl,
    // Adds "SAVE 'TRANSPORT BUDGET'" and "SAVE 'CBC MASS FLUX'" to the
    // blocks (no echo); echoes the layer flags after a "0" in column 1, has
    // no cross-section record and says "REUSING PREVIOUS STRESS PERIOD
    // VALUES OF IOFLG".
    AdaptiveTimeStepping,
};

// OC_READ_STEP_WORDS on the file of `input_unit` for the pending block
// compared with (KPER, KSTP).
void OC_READ_STEP_WORDS(SharedData& s, OcStepFlags& flags, int input_unit, OutputReader reader);

// The layer records that follow a numeric record with `layer_code`: none
// below 0 (IOFLG reused), one record for every row at 0, one record per
// layer and surface domain that is on above 0 (one for row 1 in a
// cross-section model of output control); read in fixed columns of 10 or
// list-directed with FREE_FORMAT_FLAG, and echoed.
void read_output_layer_records(SharedData& s, int input_unit, int layer_code, OutputReader reader);

}  // namespace pelorin

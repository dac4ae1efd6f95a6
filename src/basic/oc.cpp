/*
 * Decides, for each time step, which heads, drawdowns, concentrations and budgets are printed or
 * saved. A static pass reads the header, tells the keyword form from the numeric one by the first
 * word of the file, and opens the save files. A step pass then sets the step's flags and the IOFLG
 * table of rows by quantities. The two passes are linked by OC_NEXT_PERIOD and OC_NEXT_STEP in
 * SharedData: negative for the numeric form, otherwise the block whose PERIOD line has already
 * been read. The static pass must therefore run before the first step.
 */
#include "basic/oc.hpp"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "basic/bas5_io.hpp"
#include "basic/slots.hpp"
#include "utilities/fortran_io.hpp"
#include "utilities/input_checks.hpp"
#include "utilities/opener.hpp"
#include "utilities/stop.hpp"
#include "utilities/word_parser.hpp"

namespace pelorin {

using bas5_io::put;

namespace {

constexpr int LINE_LENGTH = 132;
// Stands in the pending pair for a block that does not come: as long as the run's period numbers
// stay below it, OC_READ_STEP_WORDS finds it neither due nor overdue. It must not be negative,
// since OC_READ_STEP takes a negative period as the mark of the numeric form.
constexpr int NO_PENDING_BLOCK = 9999;
constexpr int FORMAT_LENGTH = 20;

// ---------------------------------------------------------------- reading and parsing

// The next line that is not blank, as a text of 132 characters; false at
// the end of the file. A read error stops the run with the console message.
bool read_nonblank_line(int unit, std::string& line) {
    for (;;) {
        const fio::Io r = bas5_io::read_record_text(unit, line, LINE_LENGTH);
        // The end of the file is tested before check_read, so that it reaches the caller as a
        // normal result and is not handled as a read error.
        if (r == fio::Io::End) return false;
        fio::check_read(r);
        if (line.find_first_not_of(' ') != std::string::npos) return true;
    }
}

// A line that fits no table, refused at the line last read from `unit`:
// the message after its place, the line below it.
[[noreturn]] void input_error(const SharedData& s, int unit, const std::string& line) {
    refuse_input_lines(s.LIST_UNIT, input_place(unit),
                       "ERROR READING OUTPUT CONTROL INPUT DATA:\n " + bas5_io::fixed_length(line, 80));
}

// Words of one line, taken in turn with the shared parser.
class Words {
public:
    // Line and cursor are held by reference, so they must outlive this object, and a second reader
    // of the same line, such as OC_PRINT_LAYER_LIST, goes on where this one stopped. After a new
    // line is read into the same text the cursor must be set back to 1.
    Words(const SharedData& s, std::string& line, int& cursor, int unit)
        : s_(s), line_(line), cursor_(cursor), unit_(unit) {}

    std::string upper() { return take(WORD_UPCASE); }
    std::string as_typed() { return take(WORD_AS_IS); }
    // A conversion error stops the run through the parser's message.
    int integer() { return convert(s_.LIST_UNIT); }
    // A word that is not an integer reads as 0, without a message.
    int quiet_integer() { return convert(-1); }
    [[noreturn]] void error() const { input_error(s_, unit_, line_); }

private:
    // The word's bounds are 1-based and inclusive: columns 3 to 6 give substr(2, 4). The text is
    // cut from the line after the call, so upper() relies on the parser changing the case in the
    // line itself.
    std::string take(int code) {
        int i = 0;
        float r = 0.0f;
        UTIL_PARSE_WORD(line_, cursor_, start_, end_, code, i, r, s_.LIST_UNIT, unit_);
        return line_.substr(static_cast<std::size_t>(start_ - 1), static_cast<std::size_t>(end_ - start_ + 1));
    }
    int convert(int list_unit) {
        int i = 0;
        float r = 0.0f;
        UTIL_PARSE_WORD(line_, cursor_, start_, end_, WORD_INTEGER, i, r, list_unit, unit_);
        return i;
    }

    const SharedData& s_;
    std::string& line_;
    int& cursor_;
    int unit_;
    int start_ = 0, end_ = 0;
};

// "PERIOD" has been taken: the period, "STEP" and the step.
void read_block_line(Words& w, int& period, int& step) {
    // Both callers pass the pending pair of SharedData, so reading this line is what schedules the
    // next block.
    period = w.integer();
    if (w.upper() != "STEP") w.error();
    step = w.integer();
}

// ---------------------------------------------------------------- settings

// The keyword form's first line, with no block pending yet.
void begin_keyword_form(SharedData& s) {
    put(s.LIST_UNIT, "(1X,/,1X,'OUTPUT CONTROL IS SPECIFIED ONLY AT TIME STEPS',' FOR WHICH OUTPUT IS DESIRED')");
    // Set before any header line is read, so that a header that ends without a PERIOD line leaves
    // no block to apply and the steps still follow the keyword form.
    s.OC_NEXT_PERIOD = s.OC_NEXT_STEP = NO_PENDING_BLOCK;
}

void print_concentration_settings(const SharedData& s) {
    put(s.LIST_UNIT, "(1X,/,1X,'CONC PRINT FORMAT IS FORMAT NUMBER',I4,'    CONC WILL BE SAVED ON UNIT',I4)",
        s.CONC_PRINT_FORMAT, s.CONC_SAVE_UNIT);
}

// The summary of the settings: print codes, then the save units or, in
// transport-only runs, the unit the heads are read from, which must be
// given. The numeric form writes the save units after a blank line in
// fields of 3 columns, the keyword form without it in fields of 4.
void print_settings(SharedData& s, bool numeric_form) {
    const int lst = s.LIST_UNIT;
    put(lst, "(1X,'HEAD PRINT FORMAT CODE IS',I4,'    DRAWDOWN PRINT FORMAT CODE IS',I4)",
        s.HEAD_PRINT_FORMAT, s.DRAWDOWN_PRINT_FORMAT);
    if (s.RUN_MODE == 2) {
        if (s.IHEDUN < 1) {
            put(lst, "(1X,'BINARY HEADS FILE (IHEDUN) MUST BE SUPPLIED.','  STOPPING!')");
            stop_run(EXIT_INPUT_ERROR, "no head unit for a transport-only run");
        }
        // A unit of 0 keeps open_output_save_files from opening a drawdown file in such a run, so
        // this has to happen before the files are opened.
        s.DRAWDOWN_SAVE_UNIT = 0;
        put(lst, "(1X,/,1X,'SAVED HEADS WILL BE READ FROM UNIT',I3)", s.IHEDUN);
        print_concentration_settings(s);
        return;
    }
    if (numeric_form)
        put(lst, "(1X,/,1X,'HEADS WILL BE SAVED ON UNIT',I3,'    DRAWDOWNS WILL BE SAVED ON UNIT',I3)",
            s.IHEDUN, s.DRAWDOWN_SAVE_UNIT);
    else
        put(lst, "(1X,'HEADS WILL BE SAVED ON UNIT',I4,'    DRAWDOWNS WILL BE SAVED ON UNIT',I4)",
            s.IHEDUN, s.DRAWDOWN_SAVE_UNIT);
    if (s.RUN_MODE != 0) print_concentration_settings(s);
}

// The settings of one quantity of the keyword header.
struct QuantitySettings {
    // The pointers lead into the SharedData given to settings_of: a write through them changes the
    // run's settings at once, and they are valid only as long as that object.
    int* print_format;
    int* save_unit;
    std::string* save_format;
    int* label_flag;
    const char* format_echo;
    const char* label_echo;
};

// A word other than DRAWDOWN and CONCENTRATION gets the head settings without an error, so the
// caller must have checked it, as OC_READ_WORDS_HEADER does.
QuantitySettings settings_of(SharedData& s, const std::string& kind) {
    if (kind == "DRAWDOWN")
        return {&s.DRAWDOWN_PRINT_FORMAT, &s.DRAWDOWN_SAVE_UNIT, &s.DRAWDOWN_SAVE_FORMAT,
                &s.DRAWDOWN_SAVE_LABEL_FLAG, "(1X,'DRAWDOWN WILL BE SAVED WITH FORMAT: ',A)",
                "(1X,'SAVED DRAWDOWN WILL BE LABELED')"};
    if (kind == "CONCENTRATION")
        return {&s.CONC_PRINT_FORMAT, &s.CONC_SAVE_UNIT, &s.CONC_SAVE_FORMAT, &s.CONC_SAVE_LABEL_FLAG,
                "(1X,'CONCENTRATION WILL BE SAVED WITH FORMAT: ',A)",
                "(1X,'SAVED CONCENTRATIONS WILL BE LABELED')"};
    return {&s.HEAD_PRINT_FORMAT, &s.IHEDUN, &s.HEAD_SAVE_FORMAT, &s.HEAD_SAVE_LABEL_FLAG,
            "(1X,'HEADS WILL BE SAVED WITH FORMAT: ',A)", "(1X,'SAVED HEADS WILL BE LABELED')"};
}

// One header line of the keyword form after its first word (HEAD, DRAWDOWN
// or CONCENTRATION).
void read_keyword_setting(SharedData& s, const std::string& kind, Words& w) {
    const QuantitySettings q = settings_of(s, kind);
    // The line is taken word by word: HEAD PRINT FORMAT 5 stores 5 as the print code, HEAD SAVE
    // UNIT 30 stores the unit, and HEAD SAVE FORMAT takes the next word as typed, because a format
    // text must keep its case.
    const std::string action = w.upper();
    if (action == "PRINT") {
        if (w.upper() != "FORMAT") w.error();
        *q.print_format = w.integer();
        return;
    }
    if (action != "SAVE") w.error();
    const std::string what = w.upper();
    if (what == "UNIT") {
        *q.save_unit = w.integer();
    } else if (what == "FORMAT") {
        *q.save_format = bas5_io::fixed_length(w.as_typed(), FORMAT_LENGTH);
        put(s.LIST_UNIT, q.format_echo, *q.save_format);
        // LABEL is optional: another word here, or none, leaves the label flag as it was and
        // raises no error.
        if (w.upper() == "LABEL") {
            *q.label_flag = 1;
            put(s.LIST_UNIT, q.label_echo);
        }
    } else {
        w.error();
    }
}

bool is_blank(const std::string& text) { return text.find_first_not_of(' ') == std::string::npos; }

void set_default_output(SharedData& s) {
    const int lst = s.LIST_UNIT;
    put(lst, "(1X,/,1X,'DEFAULT OUTPUT CONTROL',/,1X,"
             "'THE FOLLOWING OUTPUT COMES AT THE END OF EACH STRESS PERIOD:')");
    put(lst, "(1X,'TOTAL VOLUMETRIC BUDGET')");
    put(lst, "(1X,10X,'HEAD')");
    if (s.ISTRT != 0) put(lst, "(1X,10X,'DRAWDOWN')");
    if (s.RUN_MODE != 0) put(lst, "(1X,10X,'CONCENTRATION')");
    // The columns are head print, drawdown print, head save, drawdown save, concentration print
    // and concentration save, the same order apply_block_request uses. The table is filled once
    // here and says only what is wanted; without an input file OC_READ_STEP decides in which steps
    // it applies.
    for (int row = 1; row <= s.NLAY + 3; ++row) {
        s.ioflg(row, 1) = 1;
        s.ioflg(row, 2) = s.ISTRT != 0 ? 1 : 0;
        s.ioflg(row, 3) = 0;
        s.ioflg(row, 4) = 0;
        if (s.IOFLG_COLUMNS >= 6) {
            s.ioflg(row, 5) = 1;
            s.ioflg(row, 6) = 0;
        }
    }
}

// Numeric header, from the first line of the file.
void read_numeric_header(SharedData& s, std::string& line, int unit) {
    put(s.LIST_UNIT, "(1X,/,1X,'OUTPUT CONTROL IS SPECIFIED EVERY TIME STEP')");
    std::array<std::int32_t, 6> v{};
    // Without transport only four values are read, and the concentration settings keep what
    // set_initial_output_settings gave them.
    const std::size_t n = s.RUN_MODE != 0 ? 6 : 4;
    if (s.FREE_FORMAT_FLAG != 0) {
        // Parsing starts again at column 1, because the caller's cursor already stands behind the
        // first word, which in this form is the head print code.
        int cursor = 1;
        Words w(s, line, cursor, unit);
        for (std::size_t i = 0; i < n; ++i) v[i] = w.integer();
    } else {
        // Each value has ten columns, so the head unit v[2] comes from columns 21 to 30; the line
        // already read is decoded and no further record is taken.
        fio::check_read(fio::read_from(line, "(6I10)", std::span<std::int32_t>(v.data(), n)));
    }
    s.HEAD_PRINT_FORMAT = v[0];
    s.DRAWDOWN_PRINT_FORMAT = v[1];
    s.IHEDUN = v[2];
    s.DRAWDOWN_SAVE_UNIT = v[3];
    if (s.RUN_MODE != 0) {
        s.CONC_PRINT_FORMAT = v[4];
        s.CONC_SAVE_UNIT = v[5];
    }
    finish_numeric_output_header(s);
}

// ---------------------------------------------------------------- numeric step records

// One record of `values.size()` integers in fixed columns of 10, or
// list-directed in free format.
void read_int_record(const SharedData& s, int unit, std::span<std::int32_t> values) {
    fio::check_read(s.FREE_FORMAT_FLAG != 0 ? fio::read_list(unit, values)
                                            : fio::read(unit, "(7I10)", values));
}

// One record of flags into a row of IOFLG.
void read_ioflg_row(SharedData& s, int unit, int row) {
    std::array<std::int32_t, 6> flags{};
    // The span over the local array is as long as the table is wide, so IOFLG_COLUMNS must not
    // exceed the six values held here.
    const auto columns = static_cast<std::size_t>(s.IOFLG_COLUMNS);
    read_int_record(s, unit, std::span<std::int32_t>(flags.data(), columns));
    for (std::size_t c = 0; c < columns; ++c) s.ioflg(row, static_cast<int>(c) + 1) = flags[c];
}

// The first line of a layer-flag echo: after a blank line, or after a "0"
// in column 1 for adaptive time stepping.
std::string echo_lead(OutputReader reader) {
    // Each lead opens the parenthesis of the format that the echo routines complete and close, so
    // the two parts must be changed together.
    return reader == OutputReader::AdaptiveTimeStepping ? "('0'," : "(1X,/,1X,";
}

void echo_same_for_all_layers(SharedData& s, OutputReader reader) {
    const int lst = s.LIST_UNIT;
    const std::string lead = echo_lead(reader);
    // Only row 1 is printed, on behalf of all rows; this holds because the caller has just copied
    // row 1 over the others.
    if (s.IOFLG_COLUMNS >= 6) {
        put(lst, lead + "'OUTPUT FLAGS FOR ALL LAYERS ARE THE SAME:',/,"
                 "1X,'  HEAD    DRAWDOWN  HEAD  DRAWDOWN    CONC     CONC',/,"
                 "1X,'PRINTOUT  PRINTOUT  SAVE    SAVE    PRINTOUT   SAVE',/,1X,60('-'),/,"
                 "1X,I5,I10,I8,I8,I10,I8)",
            s.ioflg(1, 1), s.ioflg(1, 2), s.ioflg(1, 3), s.ioflg(1, 4), s.ioflg(1, 5), s.ioflg(1, 6));
    } else {
        put(lst, lead + "'OUTPUT FLAGS FOR ALL LAYERS ARE THE SAME:',/,"
                 "1X,'  HEAD    DRAWDOWN  HEAD  DRAWDOWN',/,1X,'PRINTOUT  PRINTOUT  SAVE    SAVE',/,"
                 "1X,34('-'),/,1X,I5,I10,I8,I8)",
            s.ioflg(1, 1), s.ioflg(1, 2), s.ioflg(1, 3), s.ioflg(1, 4));
    }
}

void echo_each_layer(SharedData& s, OutputReader reader) {
    const int lst = s.LIST_UNIT;
    const bool transport = s.IOFLG_COLUMNS >= 6;
    const std::string lead = echo_lead(reader);
    if (transport)
        put(lst, lead + "'OUTPUT FLAGS FOR EACH LAYER:',/,"
                 "1X,'         HEAD    DRAWDOWN  HEAD  DRAWDOWN    ','CONC     CONC',/,"
                 "1X,'LAYER  PRINTOUT  PRINTOUT  SAVE    SAVE    ','PRINTOUT   SAVE',/,1X,75('-'))");
    else
        put(lst, lead + "'OUTPUT FLAGS FOR EACH LAYER:',/,1X,'         HEAD    DRAWDOWN  HEAD  DRAWDOWN',/,"
                 "1X,'LAYER  PRINTOUT  PRINTOUT  SAVE    SAVE',/,1X,41('-'))");
    for (int k = 1; k <= s.NLAY; ++k) {
        if (transport)
            put(lst, "(1X,I5,I8,I10,I8,I8,I10,I8)", k, s.ioflg(k, 1), s.ioflg(k, 2), s.ioflg(k, 3),
                s.ioflg(k, 4), s.ioflg(k, 5), s.ioflg(k, 6));
        else
            put(lst, "(1X,I5,I8,I10,I8,I8)", k, s.ioflg(k, 1), s.ioflg(k, 2), s.ioflg(k, 3), s.ioflg(k, 4));
    }
}

void echo_cross_section(SharedData& s) {
    put(s.LIST_UNIT, "(1X,/,1X,'OUTPUT FLAGS FOR CROSS SECTION:',/,"
                     "1X,'         HEAD    DRAWDOWN  HEAD  DRAWDOWN',/,"
                     "1X,'       PRINTOUT  PRINTOUT  SAVE    SAVE',/,1X,41('-'),/,1X,I12,I10,I8,I8)",
        s.ioflg(1, 1), s.ioflg(1, 2), s.ioflg(1, 3), s.ioflg(1, 4));
}

// The numeric form's record set of one step.
void read_numeric_step(SharedData& s, OcStepFlags& flags, int unit) {
    const int lst = s.LIST_UNIT;
    const bool transport = s.RUN_MODE != 0;
    // Zero-filled, so that a run without transport, which reads four values only, gets 0 in the
    // three transport flags below.
    std::array<std::int32_t, 7> v{};
    read_int_record(s, unit, std::span<std::int32_t>(v.data(), transport ? 7 : 4));
    s.OC_LAYER_CODE = v[0];
    s.IHDDFL = v[1];
    s.IBUDFL = v[2];
    s.ICBCFL = v[3];
    flags.conc_print = v[4];
    flags.transport_budget = v[5];
    flags.transport_flow = v[6];
    put(lst, "(1X,/,1X,'HEAD/DRAWDOWN PRINTOUT FLAG =',I2,5X,'TOTAL BUDGET PRINTOUT FLAG =',I2,/,"
             "1X,'CELL-BY-CELL FLOW TERM FLAG =',I2)",
        s.IHDDFL, s.IBUDFL, s.ICBCFL);
    if (transport)
        put(lst, "(1X,/,1X,'CONCENTRATION PRINTOUT FLAG =',I2,5X,'TRANSPORT BUDGET PRINTOUT FLAG =',I2,/,"
                 "1X,'TRANSPORT FLOW TERM FLAG =',I2)",
            flags.conc_print, flags.transport_budget, flags.transport_flow);

    // The numeric form does not clear IOFLG between steps, and that is what lets a negative layer
    // code reuse the rows of an earlier step.
    read_output_layer_records(s, unit, s.OC_LAYER_CODE, OutputReader::OutputControl);
}

// A "PRINT" or "SAVE" line of a keyword block; `action` is the first word.
void apply_block_request(SharedData& s, OcStepFlags& flags, const std::string& action, Words& w,
                         std::string& line, int& cursor, int unit, OutputReader reader) {
    const bool print = action == "PRINT";
    const std::string what = w.upper();
    // These two requests are known only to the adaptive time stepping reader and are compared as
    // one parsed word each. In an output control file the same words match nothing further down
    // and are refused by w.error().
    if (!print && reader == OutputReader::AdaptiveTimeStepping) {
        if (what == "TRANSPORT BUDGET") {
            flags.transport_budget = 1;
            return;
        }
        if (what == "CBC MASS FLUX") {
            flags.transport_flow = 1;
            return;
        }
    }
    if (what == "BUDGET") {
        if (print) {
            s.IBUDFL = 1;
            put(s.LIST_UNIT, "(4X,'PRINT BUDGET')");
        } else {
            // The code is 1 from set_initial_output_settings, or 2 once a COMPACT line was read in
            // the header, so SAVE BUDGET carries the chosen file form into the step's flag.
            s.ICBCFL = s.BUDGET_SAVE_CODE;
            put(s.LIST_UNIT, "(4X,'SAVE BUDGET')");
        }
        return;
    }
    // Picks the IOFLG column from the quantity and the action: PRINT DRAWDOWN gives 2, SAVE
    // DRAWDOWN 4, SAVE CONCENTRATION 6.
    int column = 0;
    if (what == "HEAD") column = print ? 1 : 3;
    else if (what == "DRAWDOWN") column = print ? 2 : 4;
    else if (what == "CONCENTRATION") column = print ? 5 : 6;
    else w.error();
    // False means that the table has no such column; the request has then been reported as
    // ignored, and no step flag may be raised for it.
    if (!OC_PRINT_LAYER_LIST(s, column, line, cursor, action + " " + what, unit)) return;
    // One flag covers heads and drawdowns, printed or saved: SAVE HEAD raises it just as PRINT
    // HEAD does, and the IOFLG columns tell the cases apart.
    if (column <= 4)
        s.IHDDFL = 1;
    else
        flags.conc_print = 1;
}

}  // namespace

// ---------------------------------------------------------------- entry points

void OC_READ_STATIC(SharedData& s) {
    const int lst = s.LIST_UNIT;
    const int unit = s.iunit(slots::OC);
    put(lst, "('0','OC -- OUTPUT CONTROL PACKAGE',' INPUT READ FROM UNIT',I3)", unit);
    // Must come before the header is read, since a keyword header changes only the settings it
    // names and leaves the rest at these values.
    set_initial_output_settings(s);
    // Without an input unit the pending pair is not set here; OC_READ_STEP returns before it would
    // look at it.
    if (unit < 1) {
        set_default_output(s);
        open_output_save_files(s);
        return;
    }
    if (!fio::is_connected(unit))
        UTIL_OPEN_FILE(s, "INPUT FILE FOR OUTPUT CONTROL (OC) PACKAGE   ", "OC ", 1, 1, unit);

    std::string line, first;
    int cursor = 1, word_start = 0, word_end = 0;
    if (!read_first_output_word(s, unit, line, cursor, word_start, word_end, first)) {
        // An empty file: the keyword form without a block, so that only the
        // forced budget output happens.
        begin_keyword_form(s);
        open_output_save_files(s);
        return;
    }
    if (is_output_keyword(first))
        OC_READ_WORDS_HEADER(s, unit, line, cursor, word_start, word_end);
    else
        read_numeric_header(s, line, unit);
    open_output_save_files(s);
}

// Takes header lines until the first PERIOD line, whose numbers become the pending block; the
// lines after it stay in the file for OC_READ_STEP_WORDS. On entry the first word is already
// parsed: word_start and word_end are its 1-based bounds and cursor stands behind it. A file that
// ends before a PERIOD line returns without the settings summary and with no block pending.
void OC_READ_WORDS_HEADER(SharedData& s, int input_unit, std::string& line, int& cursor,
                          int word_start, int word_end) {
    begin_keyword_form(s);
    std::string first = line.substr(static_cast<std::size_t>(word_start - 1),
                                    static_cast<std::size_t>(word_end - word_start + 1));
    for (;;) {
        Words w(s, line, cursor, input_unit);
        if (first == "PERIOD") {
            read_block_line(w, s.OC_NEXT_PERIOD, s.OC_NEXT_STEP);
            print_settings(s, false);
            return;
        }
        if (first == "HEAD" || first == "DRAWDOWN" || first == "CONCENTRATION") {
            read_keyword_setting(s, first, w);
        } else if (first == "COMPACT") {
            s.BUDGET_SAVE_CODE = 2;
            put(s.LIST_UNIT, "(1X,'COMPACT CELL-BY-CELL BUDGET FILES WILL BE WRITTEN')");
        } else {
            w.error();
        }
        if (!read_nonblank_line(input_unit, line)) return;
        cursor = 1;
        first = Words(s, line, cursor, input_unit).upper();
    }
}

void OC_READ_STEP(SharedData& s) {
    const int unit = s.iunit(slots::OC);
    put(s.LIST_UNIT, "('0','OC -- OUTPUT CONTROL PACKAGE',' INPUT READ FROM UNIT',I3)", unit);
    const bool last_step = s.KSTP == s.NSTP;
    if (unit < 1) {
        // In a period of 10 steps this is 1 in step 10, and also in a step 4 that did not
        // converge, so that the state of a failed solution is printed.
        s.IHDDFL = s.IBUDFL = (s.CONVERGED_FLAG == 0 || last_step) ? 1 : 0;
        s.ICBCFL = 0;
        // The order is concentration print, transport budget, transport flow terms, as in the
        // assignment from the step flags further down. Unlike the flow flags, these do not react
        // to a step that failed to converge.
        if (s.RUN_MODE != 0) s.TRANSPORT_OUTPUT_FLAGS = {last_step ? 1 : 0, last_step ? 1 : 0, 0};
        return;
    }
    OcStepFlags flags;
    // The sign set by the static pass tells the forms apart: finish_numeric_output_header leaves
    // -1, while the keyword form holds a period number or the 9999 of no pending block.
    if (s.OC_NEXT_PERIOD >= 0)
        OC_READ_STEP_WORDS(s, flags);
    else
        read_numeric_step(s, flags, unit);
    // Has to follow the reading, because both readers assign IBUDFL and would undo it. It only
    // raises the flag, so a budget asked for in another step stays.
    if (s.CONVERGED_FLAG == 0 || last_step) s.IBUDFL = 1;
    if (s.RUN_MODE != 0) {
        if (last_step) flags.transport_budget = 1;
        s.TRANSPORT_OUTPUT_FLAGS = {flags.conc_print, flags.transport_budget, flags.transport_flow};
    }
}

void OC_READ_STEP_WORDS(SharedData& s, OcStepFlags& flags) {
    OC_READ_STEP_WORDS(s, flags, s.iunit(slots::OC), OutputReader::OutputControl);
}

// Applies at most one block per call. While the pending block lies ahead, the file is not touched:
// with period 2, step 5 pending, steps 1 to 4 only get their flags cleared. When it is due,
// request lines are read until the next PERIOD line, which becomes the new pending block, or until
// the file ends.
void OC_READ_STEP_WORDS(SharedData& s, OcStepFlags& flags, int unit, OutputReader reader) {
    const int lst = s.LIST_UNIT;
    // A block is overdue when the run has passed it. With period 1, step 8 pending and only 5
    // steps in period 1, nothing matches there; at period 2, step 1 the test holds, and the block
    // is moved to that step, so that it does not hold up the blocks behind it.
    if (s.OC_NEXT_PERIOD < s.KPER || (s.OC_NEXT_PERIOD == s.KPER && s.OC_NEXT_STEP < s.KSTP)) {
        put(lst, "(1X,/,1X,'OUTPUT CONTROL WAS SPECIFIED FOR A NONEXISTENT',' TIME STEP',/,"
                 "1X,'OR OUTPUT CONTROL DATA ARE NOT ENTERED IN ASCENDING ORDER',/,"
                 "1X,'OUTPUT CONTROL STRESS PERIOD',I8,'   TIME STEP',I8,/,"
                 "1X,'MODEL STRESS PERIOD',I8,'   TIME STEP',I8,/,"
                 "1X,'APPLYING THE SPECIFIED OUTPUT CONTROL TO THE CURRENT TIME',' STEP')",
            s.OC_NEXT_PERIOD, s.OC_NEXT_STEP, s.KPER, s.KSTP);
        s.OC_NEXT_PERIOD = s.KPER;
        s.OC_NEXT_STEP = s.KSTP;
    }
    // Cleared before the match is tested, so that a step without a block asks for nothing. IOFLG
    // is cleared as well: layer choices of the keyword form do not carry over from one block to
    // the next.
    s.IHDDFL = s.IBUDFL = s.ICBCFL = 0;
    flags = OcStepFlags{};
    for (auto& flag : s.IOFLG()) flag = 0;
    if (s.OC_NEXT_PERIOD != s.KPER || s.OC_NEXT_STEP != s.KSTP) {
        put(lst, "(1X,/,1X,'NO OUTPUT CONTROL FOR STRESS PERIOD',I8,'   TIME STEP',I8)", s.KPER, s.KSTP);
        return;
    }
    put(lst, "(1X,/,1X,'OUTPUT CONTROL FOR STRESS PERIOD',I8,'   TIME STEP',I8)", s.KPER, s.KSTP);
    std::string line;
    while (read_nonblank_line(unit, line)) {
        int cursor = 1;
        Words w(s, line, cursor, unit);
        const std::string first = w.upper();
        if (first == "PERIOD") {
            // Overwriting the pending pair is possible here because the match with the current
            // step was settled before the loop.
            read_block_line(w, s.OC_NEXT_PERIOD, s.OC_NEXT_STEP);
            return;
        }
        if (first != "PRINT" && first != "SAVE") w.error();
        apply_block_request(s, flags, first, w, line, cursor, unit, reader);
    }
    // The file is used up: without this the block just applied would stay pending, be found
    // overdue in the next step and be taken as due again.
    s.OC_NEXT_PERIOD = s.OC_NEXT_STEP = NO_PENDING_BLOCK;
}

// Marks the listed rows of one IOFLG column, or all its rows when no list follows, and returns
// false only when the run has no such column. It reads on from the caller's cursor, so the action
// and the quantity must already have been taken from the line.
bool OC_PRINT_LAYER_LIST(SharedData& s, int column, std::string& line, int& cursor,
                         std::string_view request, int input_unit) {
    const int lst = s.LIST_UNIT;
    const std::string text(request);
    if (column > s.IOFLG_COLUMNS) {
        put(lst, "(4X,A,' IGNORED: THIS RUN HAS NO TRANSPORT')", text);
        return false;
    }
    const int rows = s.NLAY + 3;
    std::vector<std::int32_t> listed;
    Words w(s, line, cursor, input_unit);
    for (;;) {
        // A word that is no integer comes back as 0 and ends the list, as does a number out of
        // range. With NLAY 3 the rows go to 6, so "1 3 9 2" marks rows 1 and 3 and stops at the 9.
        const int row = w.quiet_integer();
        if (row < 1 || row > rows) break;
        s.ioflg(row, column) = 1;
        listed.push_back(row);
    }
    if (!listed.empty()) {
        put(lst, "(4X,A,' FOR LAYERS:',1(1X,15I3))", text, std::span<const std::int32_t>(listed));
        return true;
    }
    // Reached when the first word gave no valid row, which is the usual case of a request without
    // a list.
    for (int row = 1; row <= rows; ++row) s.ioflg(row, column) = 1;
    put(lst, "(4X,A,' FOR ALL LAYERS')", text);
    return true;
}

// ---------------------------------------------------------------- shared with adaptive time stepping

void set_initial_output_settings(SharedData& s) {
    s.HEAD_PRINT_FORMAT = s.DRAWDOWN_PRINT_FORMAT = s.CONC_PRINT_FORMAT = 0;
    // A unit of 0 means that nothing is saved there: open_output_save_files opens only units above
    // 0.
    s.IHEDUN = s.DRAWDOWN_SAVE_UNIT = s.CONC_SAVE_UNIT = 0;
    s.HEAD_SAVE_FORMAT = s.DRAWDOWN_SAVE_FORMAT = s.CONC_SAVE_FORMAT = std::string(FORMAT_LENGTH, ' ');
    s.HEAD_SAVE_LABEL_FLAG = s.DRAWDOWN_SAVE_LABEL_FLAG = s.CONC_SAVE_LABEL_FLAG = 0;
    s.BUDGET_SAVE_CODE = 1;
}

// Hands back the raw line with the cursor and the word's bounds, so that either header reader can
// go on from the same record without reading again. Unlike read_nonblank_line it does not skip a
// blank first line; false means the file held no record at all.
bool read_first_output_word(SharedData& s, int unit, std::string& line, int& cursor, int& word_start,
                            int& word_end, std::string& first) {
    const fio::Io r = bas5_io::read_record_text(unit, line, LINE_LENGTH);
    if (r == fio::Io::End) return false;
    fio::check_read(r);
    cursor = 1;
    int ival = 0;
    float rval = 0.0f;
    UTIL_PARSE_WORD(line, cursor, word_start, word_end, WORD_UPCASE, ival, rval, s.LIST_UNIT, unit);
    first = line.substr(static_cast<std::size_t>(word_start - 1),
                        static_cast<std::size_t>(word_end - word_start + 1));
    return true;
}

// These must be the words OC_READ_WORDS_HEADER accepts as a first word: one missing here would
// send a keyword file to the numeric reader.
bool is_output_keyword(const std::string& word) {
    return word == "PERIOD" || word == "HEAD" || word == "DRAWDOWN" || word == "CONCENTRATION" ||
           word == "COMPACT";
}

void finish_numeric_output_header(SharedData& s) {
    print_settings(s, true);
    put(s.LIST_UNIT, "(1X,/,1X,'OUTPUT CONTROL IS SPECIFIED EVERY TIME STEP')");
    // Negative values mark the numeric form for OC_READ_STEP, which then reads one record set in
    // each step.
    s.OC_NEXT_PERIOD = s.OC_NEXT_STEP = -1;
}

// Formatted when a save format is given (the layer saver then writes text),
// otherwise unformatted.
void open_output_save_files(SharedData& s) {
    const auto form_of = [](const std::string& save_format) { return is_blank(save_format) ? 0 : 1; };
    // A unit that is already connected is left as it is. In a transport-only run the head file is
    // an input, so it is opened for reading and unformatted whatever the save format says.
    if (s.IHEDUN > 0 && !fio::is_connected(s.IHEDUN)) {
        if (s.RUN_MODE == 2)
            UTIL_OPEN_FILE(s, "NAME OF BINARY FILE TO READ HEADS ?          ", "HDS", 1, 0, s.IHEDUN);
        else
            UTIL_OPEN_FILE(s, "NAME OF BINARY FILE TO SAVE HEADS ?          ", "HDS", 0,
                           form_of(s.HEAD_SAVE_FORMAT), s.IHEDUN);
    }
    if (s.DRAWDOWN_SAVE_UNIT > 0 && !fio::is_connected(s.DRAWDOWN_SAVE_UNIT))
        UTIL_OPEN_FILE(s, "NAME OF BINARY FILE TO SAVE DRAWDOWNS ?      ", "DDN", 0,
                       form_of(s.DRAWDOWN_SAVE_FORMAT), s.DRAWDOWN_SAVE_UNIT);
    if (s.CONC_SAVE_UNIT > 0 && !fio::is_connected(s.CONC_SAVE_UNIT))
        UTIL_OPEN_FILE(s, "NAME OF BINARY FILE TO SAVE CONCENTRATIONS ? ", "CON", 0,
                       form_of(s.CONC_SAVE_FORMAT), s.CONC_SAVE_UNIT);
}

void read_output_layer_records(SharedData& s, int unit, int layer_code, OutputReader reader) {
    const bool ato = reader == OutputReader::AdaptiveTimeStepping;
    // The code selects how many records follow: none below 0, one for all rows at 0, and one per
    // row above 0, except for a cross section under output control, which again has a single
    // record.
    if (layer_code < 0) {
        put(s.LIST_UNIT, ato ? "(' ','REUSING PREVIOUS STRESS PERIOD VALUES OF IOFLG')"
                             : "(' ','REUSING PREVIOUS VALUES OF IOFLG')");
    } else if (layer_code == 0) {
        read_ioflg_row(s, unit, 1);
        // Row 1 is copied over every other row up to NLAY+3, so the rows beyond the layers get the
        // same flags.
        for (int row = 2; row <= s.NLAY + 3; ++row)
            for (int c = 1; c <= s.IOFLG_COLUMNS; ++c) s.ioflg(row, c) = s.ioflg(1, c);
        echo_same_for_all_layers(s, reader);
    } else if (s.IXSEC_FLAG != 0 && !ato) {
        // Fills row 1 only; the other rows keep what they held.
        read_ioflg_row(s, unit, 1);
        echo_cross_section(s);
    } else {
        // One record per layer and one for each further domain in use: with NLAY 4, overland nodes
        // and wells but no channels, 4+1+0+1 = 6 records go into rows 1 to 6. The sum cannot
        // exceed NLAY+3, the row range used elsewhere for the table.
        const int rows = s.NLAY + (s.OLF_NODE_COUNT > 0 ? 1 : 0) + (s.MXCHN > 0 ? 1 : 0) +
                         (s.WL5_WELL_COUNT > 0 ? 1 : 0);
        for (int row = 1; row <= rows; ++row) read_ioflg_row(s, unit, row);
        echo_each_layer(s, reader);
    }
}

}  // namespace pelorin

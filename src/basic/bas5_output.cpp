/*
 * Turns the node values of a finished time step into listing printouts and saved arrays: heads,
 * then either drawdowns or saturations and flow depths. The flags in IOFLG decide, row by row,
 * what is printed or saved. The routines assemble 4-byte copies of the 8-byte node values, mostly
 * in the shared BUFF, and hand spans of them to the print and save helpers. BUFF is reused from
 * one quantity to the next, so a quantity has to be written out before the next one is assembled.
 * The caller's `printed` is set to 1 by a printout and never cleared here; close_step_output reads
 * it to decide whether the step gets a time summary and time marker.
 */
#include "basic/bas5_output.hpp"

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "basic/bas5_io.hpp"
#include "basic/budget.hpp"
#include "utilities/budget_records.hpp"
#include "utilities/fortran_io.hpp"
#include "utilities/printers.hpp"
#include "utilities/stop.hpp"

namespace pelorin {

using bas5_io::put;

namespace {

// IOFLG columns.
constexpr int HEAD_PRINT = 1, DRAWDOWN_PRINT = 2, HEAD_SAVE = 3, DRAWDOWN_SAVE = 4;

// Both factors are widened before the multiplication, so the product is not formed in int. The
// result is also the stride between layers: layer k starts (k - 1) times this many values into a
// node array.
std::size_t cells_per_layer(const SharedData& s) {
    return static_cast<std::size_t>(s.NCOL) * static_cast<std::size_t>(s.NROW);
}

// Print code below 0: strips with its absolute value; otherwise wrapped rows.
void print_array(const SharedData& s, std::span<const float> values, std::string_view label, int ncol,
                 int nrow, int layer, int print_format) {
    // A code of -3 prints strips with format 3, while 0 and above go to the wrapped form
    // unchanged.
    if (print_format < 0)
        UTIL_PRINT_LAYER_STRIPS(values, label, s.KSTP, s.KPER, ncol, nrow, layer, -print_format, s.LIST_UNIT);
    else
        UTIL_PRINT_LAYER_WRAP(values, label, s.KSTP, s.KPER, ncol, nrow, layer, print_format, s.LIST_UNIT);
}

// The save format and label flag are passed through, and the step, period and both times come from
// the shared data, so KSTP, KPER, PERTIM and TOTIM must still describe the step being saved.
void save_array(const SharedData& s, std::span<const float> values, std::string_view label, int ncol,
                int nrow, int layer, int unit, const std::string& save_format, int label_flag) {
    save_layer_array(values, label, s.KSTP, s.KPER, s.PERTIM, s.TOTIM, ncol, nrow, layer, unit, save_format,
                     label_flag);
}

// An empty line, then " <text><unit> AT END OF TIME STEP[ ]<KSTP>, STRESS PERIOD<KPER>".
void save_message(const SharedData& s, std::string_view text, int unit, int unit_width, int period_width,
                  bool trailing_blank = false) {
    // The field widths become part of the format text. Widths 4 and 8 without the trailing blank
    // give "(/1X,A,I4,' AT END OF TIME STEP',I10,', STRESS PERIOD',I8)". The optional blank falls
    // inside the quoted literal, so it shifts the step number one column to the right.
    const std::string format = "(/1X,A,I" + std::to_string(unit_width) + ",' AT END OF TIME STEP" +
                               (trailing_blank ? " " : "") + "',I10,', STRESS PERIOD',I" +
                               std::to_string(period_width) + ")";
    // The items must keep the order of the format's fields: text, unit, step, period.
    put(s.LIST_UNIT, format, std::string(text), unit, s.KSTP, s.KPER);
}

// One output quantity of the subsurface layers, already in BUFF.
struct LayerOutput {
    // The labels used here are 16 characters long, padded with blanks on the left where the name
    // is shorter.
    const char* label;
    // IOFLG column numbers, not flag values; the row is chosen when the layers are written.
    int print_column, save_column;
    // A save unit of 0 or less turns saving off, whatever the save flags say.
    int print_format, save_unit;
    // Borrowed from the shared data, so the string has to outlive this struct.
    const std::string* save_format;
    int label_flag;
    const char* save_text;
};

// Prints the layers whose print flag is set, then saves those whose save
// flag is set (after one save message); in a cross-section model the flags
// of row 1 print or save the whole section at once.
void print_and_save_layers(SharedData& s, const LayerOutput& out, int& printed) {
    // The caller must already have filled BUFF for the layers whose flags are set. Other layers
    // may still hold values of an earlier quantity; they are harmless only because the same flags
    // keep them from being written below.
    auto buff = s.BUFF();
    const std::size_t ncr = cells_per_layer(s);
    // k counts from 1 while data() is zero-based: with 200 cells per layer, layer 3 covers offsets
    // 400 to 599.
    const auto layer_values = [&](int k) {
        return std::span<const float>(buff.data() + (k - 1) * ncr, ncr);
    };
    // The section is written as one array of NCOL columns by NLAY rows, with -1 in place of a
    // layer number. The span length matches that shape because a cross-section has a single model
    // row.
    if (s.IXSEC_FLAG != 0) {
        const std::span<const float> section(buff.data(), ncr * static_cast<std::size_t>(s.NLAY));
        if (s.ioflg(1, out.print_column) != 0) {
            print_array(s, section, out.label, s.NCOL, s.NLAY, -1, out.print_format);
            printed = 1;
        }
        if (out.save_unit > 0 && s.ioflg(1, out.save_column) != 0) {
            save_message(s, out.save_text, out.save_unit, 4, 8);
            save_array(s, section, out.label, s.NCOL, s.NLAY, -1, out.save_unit, *out.save_format,
                       out.label_flag);
        }
        // Leaving here keeps the loops below from reading flag rows 2 to NLAY, which do not
        // control a cross-section.
        return;
    }
    for (int k = 1; k <= s.NLAY; ++k) {
        if (s.ioflg(k, out.print_column) == 0) continue;
        print_array(s, layer_values(k), out.label, s.NCOL, s.NROW, k, out.print_format);
        printed = 1;
    }
    if (out.save_unit <= 0) return;
    // The message waits for the first layer that is really saved, so a step with no save flags set
    // leaves no message in the listing.
    bool first = true;
    for (int k = 1; k <= s.NLAY; ++k) {
        if (s.ioflg(k, out.save_column) == 0) continue;
        if (first) save_message(s, out.save_text, out.save_unit, 4, 8);
        first = false;
        save_array(s, layer_values(k), out.label, s.NCOL, s.NROW, k, out.save_unit, *out.save_format,
                   out.label_flag);
    }
}

// The IOFLG row of layer k: row 1 in a cross-section model.
int layer_row(const SharedData& s, int k) { return s.IXSEC_FLAG != 0 ? 1 : k; }

// One nonzero flag is enough for the values to be assembled; whether a save unit is open for them
// is tested later, at the save itself.
bool wants(SharedData& s, int row, int print_column, int save_column) {
    return s.ioflg(row, print_column) != 0 || s.ioflg(row, save_column) != 0;
}

// ---------------------------------------------------------------- surface domains

// Overland heads, row NLAY + 1 (row 1 in a cross-section model). A cross
// section has one row, so the NCOL x NROW overland nodes are printed and
// saved as NCOL x 1 values of layer 1, like any overland layer.
void output_overland_heads(SharedData& s, int& printed) {
    const int row = s.IXSEC_FLAG != 0 ? 1 : s.overland_output_row();
    if (!wants(s, row, HEAD_PRINT, HEAD_SAVE)) return;
    const std::size_t n = cells_per_layer(s);
    auto hnew = s.HNEW();
    auto buff = s.BUFF();
    // Overland nodes follow the subsurface nodes in HNEW: with 600 subsurface nodes, i = 1 reads
    // node 601.
    const auto first = static_cast<std::size_t>(s.SUBSURFACE_NODE_COUNT);
    // This overwrites the front of BUFF, where layer 1 begins, so the subsurface heads must have
    // been written out first.
    for (std::size_t i = 1; i <= n; ++i)
        buff(i) = static_cast<float>(hnew.get(first + i) + static_cast<double>(s.DATUM_ADJUSTMENT));
    const std::span<const float> values(buff.data(), n);
    if (s.ioflg(row, HEAD_PRINT) != 0) {
        print_array(s, values, "        OLF HEAD", s.NCOL, s.NROW, 1, s.HEAD_PRINT_FORMAT);
        printed = 1;
    }
    if (s.IHEDUN > 0 && s.ioflg(row, HEAD_SAVE) != 0) {
        save_message(s, "OVERLAND FLOW HEAD WILL BE SAVED ON UNIT", s.IHEDUN, 4, 8);
        save_array(s, values, "        OLF HEAD", s.NCOL, s.NROW, 1, s.IHEDUN, s.HEAD_SAVE_FORMAT,
                   s.HEAD_SAVE_LABEL_FLAG);
    }
}

// Channel heads, one value per channel node, printed and saved as MXCHN x 1.
void output_channel_heads(SharedData& s, int& printed) {
    const int row = s.IXSEC_FLAG != 0 ? 1 : s.channel_output_row();
    if (!wants(s, row, HEAD_PRINT, HEAD_SAVE)) return;
    auto hnew = s.HNEW();
    // Channel nodes come last in HNEW: 600 subsurface and 200 overland nodes put the first channel
    // node at 801.
    const auto first = static_cast<std::size_t>(s.SUBSURFACE_NODE_COUNT + s.OLF_NODE_COUNT);
    // The size follows MXCHN rather than the layer size, and BUFF is left untouched.
    std::vector<float> values(static_cast<std::size_t>(s.MXCHN));
    for (std::size_t j = 1; j <= values.size(); ++j)
        values[j - 1] = static_cast<float>(hnew.get(first + j) + static_cast<double>(s.DATUM_ADJUSTMENT));
    if (s.ioflg(row, HEAD_PRINT) != 0) {
        print_array(s, values, "        CHF HEAD", s.MXCHN, 1, 1, s.HEAD_PRINT_FORMAT);
        printed = 1;
    }
    if (s.IHEDUN > 0 && s.ioflg(row, HEAD_SAVE) != 0) {
        save_message(s, "CHANNEL HEAD WILL BE SAVED ON UNIT", s.IHEDUN, 4, 6);
        save_array(s, values, "        CHF HEAD", s.MXCHN, 1, 1, s.IHEDUN, s.HEAD_SAVE_FORMAT,
                   s.HEAD_SAVE_LABEL_FLAG);
    }
}

// Saturations of the layers under the drawdown flags, print code and save
// unit, saved as binary records always.
void output_saturation(SharedData& s, int& printed) {
    auto buff = s.BUFF();
    auto saturation = s.SATURATION();
    const std::size_t ncr = cells_per_layer(s);
    // Layers with neither flag set are skipped, and the two loops below test the same flags, so
    // they read only layers filled here.
    for (int k = 1; k <= s.NLAY; ++k) {
        if (!wants(s, k, DRAWDOWN_PRINT, DRAWDOWN_SAVE)) continue;
        const std::size_t at = static_cast<std::size_t>(k - 1) * ncr;
        for (std::size_t i = 1; i <= ncr; ++i) buff(at + i) = static_cast<float>(saturation.get(at + i));
    }
    const auto layer_values = [&](int k) {
        return std::span<const float>(buff.data() + (k - 1) * ncr, ncr);
    };
    for (int k = 1; k <= s.NLAY; ++k) {
        if (s.ioflg(k, DRAWDOWN_PRINT) == 0) continue;
        print_array(s, layer_values(k), "ACTIVE PHASE SAT", s.NCOL, s.NROW, k, s.DRAWDOWN_PRINT_FORMAT);
        printed = 1;
    }
    if (s.DRAWDOWN_SAVE_UNIT <= 0) return;
    bool first = true;
    for (int k = 1; k <= s.NLAY; ++k) {
        // Saving needs a positive flag, whereas printing accepts any nonzero one: a layer whose
        // save flag is negative is assembled but not saved.
        if (s.ioflg(k, DRAWDOWN_SAVE) <= 0) continue;
        if (first) save_message(s, "SATURATION WILL BE SAVED ON UNIT", s.DRAWDOWN_SAVE_UNIT, 3, 6, true);
        first = false;
        UTIL_SAVE_LAYER_ARRAY(layer_values(k), "ACTIVE PHASE SAT", s.KSTP, s.KPER, s.PERTIM, s.TOTIM, s.NCOL,
                              s.NROW, k, s.DRAWDOWN_SAVE_UNIT);
    }
}

// Overland flow depth, HNEW - bed elevation of each overland node, under the
// drawdown flags of row NLAY + 1: printed as "OLF DEPTH OF FLO" (NCOL x
// NROW, layer 1) and saved in binary records on the drawdown save unit.
void output_overland_depth(SharedData& s, int& printed) {
    const int row = s.overland_output_row();
    if (!wants(s, row, DRAWDOWN_PRINT, DRAWDOWN_SAVE)) return;
    const std::size_t n = cells_per_layer(s);
    const DoubleView hnew = s.HNEW();
    const DoubleView bed = s.OLF_STATIC_PLANE(OLF_PLANE_BED);
    auto buff = s.BUFF();
    const auto first = static_cast<std::size_t>(s.SUBSURFACE_NODE_COUNT);
    // The subtraction is done in 8-byte reals and only the difference is narrowed. Narrowing head
    // and bed first could lose a shallow depth between two large elevations.
    for (std::size_t i = 1; i <= n; ++i) buff(i) = static_cast<float>(hnew.get(first + i) - bed.get(i));
    const std::span<const float> values(buff.data(), n);
    if (s.ioflg(row, DRAWDOWN_PRINT) != 0) {
        print_array(s, values, "OLF DEPTH OF FLO", s.NCOL, s.NROW, 1, s.DRAWDOWN_PRINT_FORMAT);
        printed = 1;
    }
    if (s.DRAWDOWN_SAVE_UNIT > 0 && s.ioflg(row, DRAWDOWN_SAVE) > 0) {
        save_message(s, "OLF FLOW DEPTH WILL BE SAVED ON UNIT", s.DRAWDOWN_SAVE_UNIT, 3, 6, true);
        UTIL_SAVE_LAYER_ARRAY(values, "OLF DEPTH OF FLO", s.KSTP, s.KPER, s.PERTIM, s.TOTIM, s.NCOL, s.NROW, 1,
                              s.DRAWDOWN_SAVE_UNIT);
    }
}

// Channel flow depth, HNEW - bed elevation (SEGPROP column 5) of each
// channel node, under the drawdown flags of the channel row, assembled in
// the channel package's 4-byte output buffer: printed as "CHF DEPTH OF FLO"
// (MXCHN x 1, layer 1) and saved in binary records on the drawdown save unit.
void output_channel_depth(SharedData& s, int& printed) {
    const int row = s.channel_output_row();
    if (!wants(s, row, DRAWDOWN_PRINT, DRAWDOWN_SAVE)) return;
    const DoubleView hnew = s.HNEW();
    const DoubleView bed = s.SEGPROP_COLUMN(CHF_SEG_BED);
    // Filled and consumed within this call; it must have room for MXCHN values.
    const View<float> buffer = s.CHF_OUT_BUFFER();
    const auto first = static_cast<std::size_t>(s.SUBSURFACE_NODE_COUNT + s.OLF_NODE_COUNT);
    const auto n = static_cast<std::size_t>(s.MXCHN);
    for (std::size_t j = 1; j <= n; ++j) buffer(j) = static_cast<float>(hnew.get(first + j) - bed.get(j));
    const std::span<const float> values(buffer.data(), n);
    if (s.ioflg(row, DRAWDOWN_PRINT) != 0) {
        print_array(s, values, "CHF DEPTH OF FLO", s.MXCHN, 1, 1, s.DRAWDOWN_PRINT_FORMAT);
        printed = 1;
    }
    if (s.DRAWDOWN_SAVE_UNIT > 0 && s.ioflg(row, DRAWDOWN_SAVE) > 0) {
        save_message(s, "CHF FLOW DEPTH WILL BE SAVED ON UNIT", s.DRAWDOWN_SAVE_UNIT, 3, 6, true);
        UTIL_SAVE_LAYER_ARRAY(values, "CHF DEPTH OF FLO", s.KSTP, s.KPER, s.PERTIM, s.TOTIM, s.MXCHN, 1, 1,
                              s.DRAWDOWN_SAVE_UNIT);
    }
}

}  // namespace

// ---------------------------------------------------------------- entry points

void BAS5_OUTPUT_HEAD(SharedData& s, int& printed) {
    auto hnew = s.HNEW();
    auto buff = s.BUFF();
    const std::size_t ncr = cells_per_layer(s);
    const double datum = s.DATUM_ADJUSTMENT;
    for (int k = 1; k <= s.NLAY; ++k) {
        // In a cross-section model the test gives the same answer for all layers, so the section
        // that is later written whole is also filled whole.
        if (!wants(s, layer_row(s, k), HEAD_PRINT, HEAD_SAVE)) continue;
        const std::size_t at = static_cast<std::size_t>(k - 1) * ncr;
        for (std::size_t i = 1; i <= ncr; ++i) buff(at + i) = static_cast<float>(hnew.get(at + i) + datum);
    }
    const LayerOutput heads{"            HEAD", HEAD_PRINT, HEAD_SAVE, s.HEAD_PRINT_FORMAT, s.IHEDUN,
                            &s.HEAD_SAVE_FORMAT, s.HEAD_SAVE_LABEL_FLAG, "HEAD WILL BE SAVED ON UNIT"};
    print_and_save_layers(s, heads, printed);
}

// Assembles starting head minus current head for the flagged layers, then shares the print and
// save path of the heads. If a layer is wanted but the starting heads were not kept (ISTRT is 0),
// one message goes to the listing and the routine returns with `printed` unchanged. With no flags
// set, the message does not appear either.
void BAS5_OUTPUT_DRAWDOWN(SharedData& s, int& printed) {
    auto hnew = s.HNEW();
    auto buff = s.BUFF();
    auto ibound = s.IBOUND();
    const std::size_t ncr = cells_per_layer(s);
    for (int k = 1; k <= s.NLAY; ++k) {
        if (!wants(s, layer_row(s, k), DRAWDOWN_PRINT, DRAWDOWN_SAVE)) continue;
        if (s.ISTRT == 0) {
            fio::write(s.LIST_UNIT, "(/1X,'CANNOT CALCULATE DRAWDOWN BECAUSE INITIAL HEAD',"
                                    "' WAS NOT KEPT AFTER THE'/"
                                    "1X,'SIMULATION STARTED.  SEE \"ISTRT\" PARAMETER IN BAS INPUT.')");
            return;
        }
        // Fetched only after the ISTRT test has shown that starting heads are available.
        auto strt = s.STRT();
        const std::size_t at = static_cast<std::size_t>(k - 1) * ncr;
        for (std::size_t i = at + 1; i <= at + ncr; ++i) {
            const double h = hnew.get(i);
            // A starting head of 50 and a current head of 47.5 give a drawdown of 2.5. Cells with
            // IBOUND 0 get their HNEW value itself instead of a difference.
            buff(i) = ibound(i) != 0 ? static_cast<float>(static_cast<double>(strt(i)) - h) : static_cast<float>(h);
        }
    }
    const LayerOutput drawdowns{"        DRAWDOWN", DRAWDOWN_PRINT, DRAWDOWN_SAVE, s.DRAWDOWN_PRINT_FORMAT,
                                s.DRAWDOWN_SAVE_UNIT, &s.DRAWDOWN_SAVE_FORMAT, s.DRAWDOWN_SAVE_LABEL_FLAG,
                                "DRAWDOWN WILL BE SAVED ON UNIT"};
    print_and_save_layers(s, drawdowns, printed);
}

// Appends one record that dates the step: step and period as 4-byte integers, then the time within
// the period as an 8-byte real. It does nothing unless the flag is at least 1 and the unit is
// nonzero and connected. Readers depend on this field order and these widths.
void BAS5_WRITE_TIME_MARKER(SharedData& s) {
    if (s.MPH_FILE_FLAG < 1 || s.MPH_UNIT == 0 || !fio::is_connected(s.MPH_UNIT)) return;
    fio::Record r;
    r.i4(s.KSTP).i4(s.KPER).r8(s.PERTIM);
    fio::check_write(fio::write_record(s.MPH_UNIT, r));
}

// Silent unless CONVERGED_FLAG is 0; the note takes the step number first, then the period.
void write_failed_to_converge_note(SharedData& s) {
    if (s.CONVERGED_FLAG == 0) put(s.LIST_UNIT, FAILED_TO_CONVERGE_NOTE, s.KSTP, s.KPER);
}

// The subsurface heads go first because the overland heads reuse the start of BUFF. Surface
// domains without nodes are skipped, so their flag rows are not looked up.
void output_step_heads(SharedData& s, int& printed) {
    BAS5_OUTPUT_HEAD(s, printed);
    if (s.OLF_NODE_COUNT > 0) output_overland_heads(s, printed);
    if (s.MXCHN > 0) output_channel_heads(s, printed);
}

// A soil function code above 0 replaces drawdowns with saturations, followed by flow depths of the
// surface domains that have nodes. Both branches answer to the same drawdown flags, print code and
// save unit, so a step yields one set or the other.
void output_step_drawdowns(SharedData& s, int& printed) {
    if (s.SOIL_FUNCTION_CODE <= 0) {
        BAS5_OUTPUT_DRAWDOWN(s, printed);
    } else {
        output_saturation(s, printed);
        if (s.OLF_NODE_COUNT > 0) output_overland_depth(s, printed);
        if (s.MXCHN > 0) output_channel_depth(s, printed);
    }
}

// Call this after the step's head and drawdown output, since it needs their final `printed` value.
// A budget printout also counts as printed, but only in the local copy. When nothing was printed
// it returns early, so a step that only saved arrays gets neither a time summary nor a time
// marker.
void close_step_output(SharedData& s, int printed) {
    const int lst = s.LIST_UNIT;
    if (s.IBUDFL != 0) {
        BAS5_PRINT_BUDGET(s);
        printed = 1;
    }
    if (printed == 0) return;
    if (s.ISS != 0) put(lst, "(/15X,'%%%%%%%% STEADY STATE FLOW %%%%%%%%'/)");
    BAS5_PRINT_TIME_SUMMARY(s);
    BAS5_WRITE_TIME_MARKER(s);
    // A 1 in the first column is the Fortran carriage control for a new page, so the next printout
    // starts on its own page.
    put(lst, "('1')");
    fio::end_of_message();  // a printout, not the message of a stop that follows
}

}  // namespace pelorin

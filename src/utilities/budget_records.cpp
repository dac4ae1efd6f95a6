/*
 * Turns heads, drawdowns or flows held as 4-byte reals into binary records: fields are appended to
 * a fio::Record in a fixed order, and one write call puts the finished record on the unit. A
 * public writer sends its header records first and the values or counts after them, since a reader
 * sizes what follows from the header. Shared helpers build the two header styles, with period
 * times or in compact form. Nothing is remembered between calls, so the list writers and their
 * entry writers are tied together just by the unit and the order in which the caller uses them.
 */
#include "utilities/budget_records.hpp"

#include <algorithm>
#include <vector>

#include "utilities/fortran_io.hpp"
#include "utilities/stop.hpp"

namespace pelorin {

namespace {

// The A16 edits in the formats below repeat this width as text, so a change here must be made
// there too.
constexpr std::size_t LABEL_LENGTH = 16;

void write_checked(int unit, const fio::Record& r) { fio::check_write(fio::write_record(unit, r)); }

// Number of values in a block. Negative sizes count as 0, because converted as they are they would
// become huge unsigned numbers. The factors are widened before multiplying: 2000 x 2000 x 1000 is
// 4,000,000,000, more than a 32-bit int holds.
std::size_t cells(int ncol, int nrow, int nlay = 1) {
    return static_cast<std::size_t>(std::max(ncol, 0)) * static_cast<std::size_t>(std::max(nrow, 0)) *
           static_cast<std::size_t>(std::max(nlay, 0));
}

// " <NAME> SAVING "label" ON UNIT<u> AT TIME STEP<k>, STRESS PERIOD<p>"
void saving_notice(const char* writer, std::string_view label, int unit, int kstp, int kper,
                   int list_unit, int unit_width, int step_width) {
    // The format is put together at run time because the callers want different field widths.
    // Widths 4 and 6 end it with I4 for the unit and I6 for both step and period; a number too
    // wide for its field prints as asterisks.
    const std::string fmt = "(1X,A,' SAVING \"',A16,'\" ON UNIT',I" + std::to_string(unit_width) +
                            ",' AT TIME STEP',I" + std::to_string(step_width) + ",', STRESS PERIOD',I" +
                            std::to_string(step_width) + ")";
    fio::check_write(fio::write(list_unit, fmt, std::string(writer), std::string(label), unit, kstp, kper));
}

// Records 1 and 2 of every compact form.
void compact_header(std::string_view label, int unit, int kstp, int kper, int ncol, int nrow, int nlay,
                    int type, double delt, double pertim, double totim) {
    fio::Record r1;
    // Apart from its sign, the layer count stands where the full-array record without times has
    // it. The minus is what tells a reader that a second header record follows: 3 layers are
    // written as -3.
    r1.i4(kstp).i4(kper).text(label, LABEL_LENGTH).i4(ncol).i4(nrow).i4(-nlay);
    write_checked(unit, r1);
    fio::Record r2;
    r2.i4(type).r4(static_cast<float>(delt)).r4(static_cast<float>(pertim)).r4(static_cast<float>(totim));
    write_checked(unit, r2);
}

// The first record of the full-array and one-dimensional budget records.
fio::Record budget_first_record(const FileLayerData& s, int kstp, int kper, std::string_view label,
                                int ncol, int nrow, int nlay, double pertim, double totim) {
    fio::Record r;
    r.i4(kstp).i4(kper);
    // The times stand before the label, so they shift all that follows by 8 bytes: the record is
    // 44 bytes long with them and 36 without. A reader has to expect the same choice.
    if (s.BUDGET_HEADER_OPTION == 0) r.r4(static_cast<float>(pertim)).r4(static_cast<float>(totim));
    r.text(label, LABEL_LENGTH).i4(ncol).i4(nrow).i4(nlay);
    return r;
}

std::int32_t cell_number(int ncol, int nrow, int column, int row, int layer) {
    // Numbers cells from 1, column fastest, then row, then layer. With 10 columns and 5 rows,
    // column 3 of row 2 in layer 2 is ((1 * 5) + 1) * 10 + 3 = 63.
    return ((layer - 1) * nrow + (row - 1)) * ncol + column;
}

}  // namespace

void UTIL_SAVE_LAYER_ARRAY(std::span<const float> values, std::string_view label, int kstp, int kper,
                           double pertim, double totim, int ncol, int nrow, int layer, int unit) {
    fio::Record header;
    header.i4(kstp).i4(kper).r4(static_cast<float>(pertim)).r4(static_cast<float>(totim));
    header.text(label, LABEL_LENGTH).i4(ncol).i4(nrow).i4(layer);
    write_checked(unit, header);
    fio::Record data;
    // The span may be longer than the layer but must hold at least ncol * nrow values, as first()
    // does not check this.
    data.r4(values.first(cells(ncol, nrow)));
    write_checked(unit, data);
}

void UTIL_SAVE_LAYER_ARRAY_FORMATTED(std::span<const float> values, std::string_view label, int kstp,
                                     int kper, double pertim, double totim, int ncol, int nrow,
                                     int layer, int unit, std::string_view format, int header_flag) {
    // The cut to 20 characters matches the A20 of the header line, so the line shows the very
    // format the rows are written with.
    const std::string fmt(format.substr(0, std::min<std::size_t>(format.size(), 20)));
    if (header_flag != 0)
        fio::check_write(fio::write(unit, "(1X,2I5,1P,2E15.6,1X,A16,3I6,1X,A20)", kstp, kper, pertim,
                                    totim, std::string(label), ncol, nrow, layer, fmt));
    for (int i = 1; i <= nrow; ++i) {
        // One write per row starts the format afresh on a new line. With 10 columns, row 3 begins
        // at offset 20.
        std::span<const float> row = values.subspan(static_cast<std::size_t>(i - 1) * ncol,
                                                    static_cast<std::size_t>(ncol));
        fio::check_write(fio::write(unit, fmt, row));
    }
}

void save_layer_array(std::span<const float> values, std::string_view label, int kstp, int kper, double pertim,
                      double totim, int ncol, int nrow, int layer, int unit, std::string_view save_format,
                      int header_flag) {
    // An empty format has no nonblank character either, so it also selects the binary records, and
    // header_flag then has no effect.
    if (save_format.find_first_not_of(' ') == std::string_view::npos)
        UTIL_SAVE_LAYER_ARRAY(values, label, kstp, kper, pertim, totim, ncol, nrow, layer, unit);
    else
        UTIL_SAVE_LAYER_ARRAY_FORMATTED(values, label, kstp, kper, pertim, totim, ncol, nrow, layer, unit,
                                        save_format, header_flag);
}

void UBUDSV(FileLayerData& s, int kstp, int kper, std::string_view label, int unit,
            std::span<const float> buffer, int ncol, int nrow, int nlay, int list_unit, double pertim,
            double totim) {
    saving_notice("UBUDSV", label, unit, kstp, kper, list_unit, 6, 6);
    write_checked(unit, budget_first_record(s, kstp, kper, label, ncol, nrow, nlay, pertim, totim));
    fio::Record data;
    data.r4(buffer.first(cells(ncol, nrow, nlay)));
    write_checked(unit, data);
}

// Carries the same full block of values as UBUDSV, but behind the compact header, so its layout
// does not depend on BUDGET_HEADER_OPTION.
void UBDSV1(int kstp, int kper, std::string_view label, int unit, std::span<const float> buffer,
            int ncol, int nrow, int nlay, int list_unit, double delt, double pertim, double totim) {
    if (list_unit > 0) saving_notice("UBDSV1", label, unit, kstp, kper, list_unit, 4, 6);
    compact_header(label, unit, kstp, kper, ncol, nrow, nlay, 1, delt, pertim, totim);
    fio::Record data;
    data.r4(buffer.first(cells(ncol, nrow, nlay)));
    write_checked(unit, data);
}

void UBDSV2(int kstp, int kper, std::string_view label, int unit, int ncol, int nrow, int nlay,
            int list_count, int list_unit, double delt, double pertim, double totim) {
    if (list_unit > 0) saving_notice("UBDSV2", label, unit, kstp, kper, list_unit, 4, 6);
    compact_header(label, unit, kstp, kper, ncol, nrow, nlay, 2, delt, pertim, totim);
    fio::Record count;
    // The count goes out ahead of the entries, so the caller must know it beforehand; a count of 0
    // is still written.
    count.i4(list_count);
    write_checked(unit, count);
}

void UTIL_BUDGET_LIST_ENTRY(int unit, int ncol, int nrow, int column, int row, int layer, float value) {
    fio::Record r;
    r.i4(cell_number(ncol, nrow, column, row, layer)).r4(value);
    write_checked(unit, r);
}

void UBDSV3(int kstp, int kper, std::string_view label, int unit, std::span<const float> buffer,
            std::span<const std::int32_t> layer_indicator, int option, int ncol, int nrow, int nlay,
            int list_unit, double delt, double pertim, double totim) {
    if (list_unit > 0) saving_notice("UBDSV3", label, unit, kstp, kper, list_unit, 4, 6);
    const std::size_t per_layer = cells(ncol, nrow);
    compact_header(label, unit, kstp, kper, ncol, nrow, nlay, option == 1 ? 4 : 3, delt, pertim, totim);
    // Here layer_indicator is never touched and may be empty.
    if (option == 1) {
        fio::Record data;
        data.r4(buffer.first(per_layer));
        write_checked(unit, data);
        return;
    }
    const std::span<const std::int32_t> indicators = layer_indicator.first(per_layer);
    std::vector<float> picked(per_layer);
    for (std::size_t i = 0; i < per_layer; ++i) {
        const int k = indicators[i];
        // Zero is refused as well, so a cell without a layer of its own still needs an indicator
        // from 1 to nlay.
        if (k < 1 || k > nlay) {
            // An indicator outside the grid would read past the cell buffer.
            fio::check_write(fio::write(0, "(1X,'UBDSV3: LAYER INDICATOR',I8,' OUT OF RANGE AT CELL',I8,"
                                           "' OF \"',A16,'\"')",
                                        k, static_cast<int>(i + 1), std::string(label)));
            stop_run(EXIT_INPUT_ERROR, "layer indicator out of range");
        }
        // Skips the k - 1 layers above, then takes the same cell position: with 50 cells per
        // layer, i = 7 and k = 3 read element 107.
        picked[i] = buffer[static_cast<std::size_t>(k - 1) * per_layer + i];
    }
    fio::Record ind;
    ind.i4(indicators);
    write_checked(unit, ind);
    fio::Record data;
    data.r4(std::span<const float>(picked));
    write_checked(unit, data);
}

void UBDSV4(int kstp, int kper, std::string_view label, int aux_count,
            std::span<const std::string> aux_names, int unit, int ncol, int nrow, int nlay,
            int list_count, int list_unit, double delt, double pertim, double totim) {
    if (list_unit > 0) saving_notice("UBDSV4", label, unit, kstp, kper, list_unit, 4, 8);
    compact_header(label, unit, kstp, kper, ncol, nrow, nlay, 5, delt, pertim, totim);
    fio::Record columns;
    // The flow value counts as a column too, so 2 auxiliary values give 3.
    columns.i4(aux_count + 1);
    write_checked(unit, columns);
    // Without auxiliary values the names record is left out altogether rather than written empty;
    // a column count of 1 tells the reader so.
    if (aux_count > 0) {
        fio::Record names;
        for (const std::string& name : aux_names.first(static_cast<std::size_t>(aux_count)))
            names.text(name, LABEL_LENGTH);
        write_checked(unit, names);
    }
    fio::Record count;
    count.i4(list_count);
    write_checked(unit, count);
}

void UTIL_BUDGET_LIST_ENTRY_AUX(int unit, int ncol, int nrow, int column, int row, int layer,
                                float value, std::span<const float> list_row, int aux_count,
                                int first_aux) {
    fio::Record r;
    r.i4(cell_number(ncol, nrow, column, row, layer)).r4(value);
    // These values must match in number and order the names given to UBDSV4. Position first_aux is
    // 1-based: 5 with aux_count 2 takes elements 4 and 5 of the row.
    if (aux_count > 0)
        r.r4(list_row.subspan(static_cast<std::size_t>(first_aux - 1), static_cast<std::size_t>(aux_count)));
    write_checked(unit, r);
}

void UTIL_SAVE_1D_BUDGET(FileLayerData& s, int kstp, int kper, std::string_view label, int unit,
                         std::span<const float> values, int n, int list_unit, double pertim,
                         double totim) {
    const std::span<const float> v = values.first(static_cast<std::size_t>(std::max(n, 0)));
    // Used for the listing lines as well as the records, so a failure of either ends with this
    // message on unit 0.
    auto check = [](bool ok) {
        if (ok) return;
        fio::write_line(0, " ERROR: IN WRITING THE OUTPUT FILE");
        stop_run(EXIT_INPUT_ERROR, "write failed");
    };
    const std::string text(label.substr(0, std::min(label.size(), LABEL_LENGTH)));
    if (unit > 0) {
        check(fio::write(list_unit,
                         "(1X,'\"',A16,'\" BUDGET VALUES WILL BE SAVED ON UNIT',I3,"
                         "' AT END OF TIME STEP ',I8,', STRESS PERIOD',I8)",
                         text, unit, kstp, kper));
        check(fio::write_record(unit, budget_first_record(s, kstp, kper, label, n, 1, 1, pertim, totim)));
        fio::Record data;
        data.r4(v);
        check(fio::write_record(unit, data));
        return;
    }
    check(fio::write(list_unit,
                     "(1X,'\"',A16,'\" BUDGET VALUES AT END OF TIME STEP ',I8,', STRESS PERIOD',I8)",
                     text, kstp, kper));
    // Eight values go on a line, and the colon ends the output once the values run out: 20 values
    // print as lines of 8, 8 and 4.
    check(fio::write(list_unit, "(8(:,1X,G15.6))", v));
}

}  // namespace pelorin

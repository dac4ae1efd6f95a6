/*
 * Fetches flow results saved by an earlier run and puts them into the caller's span once they are
 * known to belong to the present step, shape and term. A public reader announces the record,
 * read_header decodes the first record into the shared last_header, the check functions compare
 * that header with the run, and read_values then fills the span. The checks take no header
 * argument, so read_header has to run just before them. One reader call moves the unit past two
 * records, the header and the values. A mismatch ends the run before the span is touched, while
 * the non-zero count is compared after it is filled.
 */
#include "transport/tra1_saved_records.hpp"

#include <cmath>
#include <cstring>
#include <vector>

#include "utilities/fortran_io.hpp"
#include "utilities/input_checks.hpp"
#include "utilities/printers.hpp"
#include "utilities/stop.hpp"

namespace pelorin {

namespace saved_records_detail {

// Labels take a fixed 16 bytes in the file, without a terminator. The three integers that follow
// are found by stepping over this length, so it is part of the record layout.
constexpr std::size_t LABEL_LENGTH = 16;

// One object serves every reader in this file, and each read_header overwrites it. A reference
// obtained from last_saved_record_header therefore shows the next record after the next read; copy
// the fields to keep them.
SavedRecordHeader last_header;

template <class... A>
void listing(int list_unit, std::string_view format, const A&... items) {
    fio::check_write(fio::write(list_unit, format, items...));
}

// Runs before the read, so that a failed read or a mismatch appears on the listing below the
// heading of the record concerned. The I4 field of wide_unit holds units up to 9999, the I3 field
// up to 999.
void announce(int unit, int list_unit, std::string_view label, int kstp, int kper, bool wide_unit) {
    const std::string format = std::string("(/20X,'\"',A16,'\" FLOW TERMS FOR TIME STEP',I8,', STRESS PERIOD',I8,"
                                           "' READ UNFORMATTED ON UNIT',") +
                               (wide_unit ? "I4" : "I3") + ",/20X,92('-'))";
    listing(list_unit, format, std::string(label), kstp, kper, unit);
}

// What a read of the flow terms `label` reads, for the line of a failed read.
std::string reading(std::string_view part, std::string_view label) {
    return std::string(part) + " of the saved flow terms \"" + std::string(label) + "\"";
}

// Reads the first record: step, period, [period time, total time,] label
// and three integers.
void read_header(int unit, bool with_times, std::string_view label) {
    // With times the record is 16 + 16 + 12 = 44 bytes, without them 8 + 16 + 12 = 36.
    const std::size_t length = (with_times ? 4 * 4 : 2 * 4) + LABEL_LENGTH + 3 * 4;
    std::vector<std::byte> bytes(length);
    fio::check_read(fio::read_record(unit, std::span<std::byte>(bytes)), reading("the first record", label));
    const std::byte* p = bytes.data();
    // The cursor p is captured by reference and moves 4 bytes with each call, so the order of the
    // calls below is the layout of the record. The bytes are copied with memcpy because the buffer
    // holds no float or int objects to point at.
    auto take_int = [&p] {
        std::int32_t v;
        std::memcpy(&v, p, 4);
        p += 4;
        return static_cast<int>(v);
    };
    auto take_real = [&p] {
        float v;
        std::memcpy(&v, p, 4);
        p += 4;
        return v;
    };
    SavedRecordHeader& h = last_header;
    h.kstp = take_int();
    h.kper = take_int();
    // Without times in the record nothing is taken from the buffer here; a call would eat the
    // first bytes of the label. The zeros also keep the times of an earlier record from lingering.
    h.pertim = with_times ? take_real() : 0.0f;
    h.totim = with_times ? take_real() : 0.0f;
    h.label.assign(reinterpret_cast<const char*>(p), LABEL_LENGTH);
    p += LABEL_LENGTH;
    h.n1 = take_int();
    h.n2 = take_int();
    h.n3 = take_int();
}

// The reader's lines of a mismatch, the first at the place of the record
// just read.
template <class... A>
[[noreturn]] void stop_on_mismatch(int unit, int list_unit, std::string_view format, const A&... items) {
    refuse_saved_record(unit, list_unit, fio::format(format, items...));
}

// Compares the header read last, so it is valid only after read_header. The lines show the period
// and step found in the file, period first; those of the run are in the announcement above them.
void check_step(int unit, int list_unit, int kstp, int kper) {
    const SavedRecordHeader& h = last_header;
    if (h.kper == kper && h.kstp == kstp) return;
    stop_on_mismatch(unit, list_unit,
                     "(1X,'ERROR: NO. OF STRESS PERIOD OR TIME STEP',' DOES NOT MATCH'/"
                     "1X,'NO. OF STRESS PERIOD IN UNFORMATTED FLOW FILE =',I8/"
                     "1X,'NO. OF TIME STEP IN UNFORMATTED FLOW FILE     =',I8)",
                     h.kper, h.kstp);
}

// `last` is whatever the third integer means for the record: the layer number for a layer array,
// the number of layers for a budget record.
void check_size(int unit, int list_unit, int ncol, int nrow, int last) {
    const SavedRecordHeader& h = last_header;
    if (h.n1 == ncol && h.n2 == nrow && h.n3 == last) return;
    stop_on_mismatch(unit, list_unit,
                     "(1X,'ERROR: NO. OF COLUMNS, ROWS OR LAYERS',' DOES NOT MATCH'/"
                     "1X,'NO. OF COLUMNS IN UNFORMATTED FLOW FILE =',I5/"
                     "1X,'NO. OF ROWS IN UNFORMATTED FLOW FILE    =',I5/"
                     "1X,'NO. OF LAYERS IN UNFORMATTED FLOW FILE  =',I5)",
                     h.n1, h.n2, h.n3);
}

// The label is cut or padded with blanks at its end to 16 characters and must then match exactly.
// Leading blanks count: "        OLF HEAD" is eight blanks and eight characters, and "OLF HEAD"
// alone would be padded on the wrong side and refused.
void check_label(int unit, int list_unit, std::string_view label) {
    const SavedRecordHeader& h = last_header;
    std::string expected(label.substr(0, std::min(label.size(), LABEL_LENGTH)));
    expected.resize(LABEL_LENGTH, ' ');
    if (h.label == expected) return;
    stop_on_mismatch(unit, list_unit,
                     "(1X,'ERROR: NAME OF FLOW TERMS DOES NOT MATCH'/"
                     "1X,'NAME OF FLOW TERMS SAVED IN UNFORMATTED FLOW FILE IS ',A16)",
                     h.label);
}

// The bytes are taken over as floats without conversion. An empty span still reads a record, which
// keeps the unit in step; only the copy is skipped, since the pointers may then be null.
void read_values(int unit, std::span<float> values, std::string_view label) {
    std::vector<std::byte> bytes(values.size() * sizeof(float));
    fio::check_read(fio::read_record(unit, std::span<std::byte>(bytes)),
                    reading("the " + std::to_string(values.size()) + " values", label));
    if (!bytes.empty()) std::memcpy(values.data(), bytes.data(), bytes.size());
}

// The column runs fastest, so row i begins at (i - 1) * ncol: with 3 columns, row 2 is elements 3
// to 5. The 11 values to a line in the row format must agree with the 11 given to the column
// heading.
void echo_layer(int list_unit, std::span<const float> plane, int ncol, int nrow, int layer) {
    listing(list_unit, "(/61X,'LAYER ',I5)", layer);
    UTIL_PRINT_COLUMN_HEADING(1, ncol, 0, 11, 11, list_unit);
    for (int i = 1; i <= nrow; ++i) {
        const std::span<const float> row = plane.subspan(static_cast<std::size_t>(i - 1) * ncol,
                                                         static_cast<std::size_t>(ncol));
        listing(list_unit, "(1X,I3,2X,1P,G10.3,10(:,1X,G10.3),:,/,(5X,11(:,1X,G10.3)))", i, row);
    }
}

bool echoes(char echo) { return echo == 'Y' || echo == 'y'; }

// With 5 expected, 6 non-zero values stop the run, while 4 print a line and the run goes on. Fewer
// can be legitimate: entries that share a cell give one value, and a zero flow is not counted.
void compare_count(int unit, int list_unit, std::string_view label, std::span<const float> values,
                   int expected_count, const char* word) {
    if (expected_count <= 0) return;
    const int count = saved_nonzero_count(values);
    if (count == expected_count) return;
    std::string text(label.substr(0, std::min(label.size(), LABEL_LENGTH)));
    const std::string more = std::string("(1X,'THERE ARE MORE ") + word + " IN UNIT',I10,'THAN THE NUMBER OF',A16,I10)";
    const std::string less = std::string("(1X,'THERE ARE LESS ") + word + " IN UNIT',I10,'THAN THE NUMBER OF',A16,I10)";
    if (count > expected_count) stop_on_mismatch(unit, list_unit, more, unit, text, count);
    listing(list_unit, less, unit, text, count);
}

// Negative dimensions count as 0, and each factor is widened before the multiplication, so the
// product is not formed in int.
std::size_t cells(int ncol, int nrow, int nlay) {
    return static_cast<std::size_t>(std::max(ncol, 0)) * static_cast<std::size_t>(std::max(nrow, 0)) *
           static_cast<std::size_t>(std::max(nlay, 0));
}

// header_option 0 means that the header carries the two times. `values` must hold at least ncol *
// nrow * nlay elements, because first() does not check this; elements beyond that number are left
// as they were.
void read_budget(int unit, int list_unit, int ncol, int nrow, int nlay, int kstp, int kper,
                 std::string_view label, std::span<float> values, int header_option) {
    announce(unit, list_unit, label, kstp, kper, false);
    read_header(unit, header_option == 0, label);
    check_step(unit, list_unit, kstp, kper);
    check_size(unit, list_unit, ncol, nrow, nlay);
    check_label(unit, list_unit, label);
    read_values(unit, values.first(cells(ncol, nrow, nlay)), label);
}

}  // namespace saved_records_detail

using namespace saved_records_detail;

const SavedRecordHeader& last_saved_record_header() { return last_header; }

void refuse_saved_record(int unit, int list_unit, const std::string& formatted) {
    refuse_input_lines(list_unit, input_place(unit), formatted);
}

// Two comparisons instead of v != 0, because that test would be true for NaN.
int saved_nonzero_count(std::span<const float> values) {
    int n = 0;
    for (const float v : values)
        if (v > 0.0f || v < 0.0f) ++n;
    return n;
}

void UTIL_READ_SAVED_ARRAY_TIMED(int unit, int list_unit, int ncol, int nrow, int nlay, int kstp, int kper,
                                 std::string_view label, std::span<float> values, char echo, int layer) {
    (void)nlay;
    announce(unit, list_unit, label, kstp, kper, true);
    read_header(unit, true, label);
    check_step(unit, list_unit, kstp, kper);
    // The third integer is compared with the layer asked for, so the records of the layers have to
    // be requested in the order in which they were saved.
    check_size(unit, list_unit, ncol, nrow, layer);
    check_label(unit, list_unit, label);
    const std::size_t plane = cells(ncol, nrow, 1);
    // `layer` counts from 1 and must lie within the array. For 4 columns and 3 rows, layer 2 fills
    // elements 12 to 23, and the other layers keep their values.
    const std::span<float> slice = values.subspan(static_cast<std::size_t>(layer - 1) * plane, plane);
    read_values(unit, slice, label);
    if (echoes(echo)) echo_layer(list_unit, slice, ncol, nrow, layer);
}

void UTIL_READ_BUDGET_RECORD_GW(int unit, int list_unit, int ncol, int nrow, int nlay, int kstp, int kper,
                                std::string_view label, std::span<float> values, char echo, int header_option) {
    read_budget(unit, list_unit, ncol, nrow, nlay, kstp, kper, label, values, header_option);
    if (!echoes(echo)) return;
    const std::size_t plane = cells(ncol, nrow, 1);
    for (int k = 1; k <= nlay; ++k)
        echo_layer(list_unit, values.subspan(static_cast<std::size_t>(k - 1) * plane, plane), ncol, nrow, k);
}

void UTIL_READ_BUDGET_RECORD(int unit, int list_unit, int ncol, int nrow, int nlay, int kstp, int kper,
                             std::string_view label, std::span<float> values, int expected_count,
                             int header_option) {
    read_budget(unit, list_unit, ncol, nrow, nlay, kstp, kper, label, values, header_option);
    compare_count(unit, list_unit, label, values.first(cells(ncol, nrow, nlay)), expected_count, "VALUSE");
}

// The period comes before the step in this parameter list, while the grid readers above take the
// step first. Both are ints, so swapped arguments would compile.
void CHF1_READ_SAVED_FLOWS(int unit, int list_unit, int n, int kper, int kstp, std::string_view label,
                           std::span<float> values, int expected_count, int header_option) {
    announce(unit, list_unit, label, kstp, kper, false);
    read_header(unit, header_option == 0, label);
    const SavedRecordHeader& h = last_header;
    if (h.kper != kper || h.kstp != kstp) {
        stop_on_mismatch(unit, list_unit,
                         "(1X,'ERROR: NO. OF STRESS PERIOD OR TIME STEP',' DOES NOT MATCH'/"
                         "1X,'NO. OF STRESS PERIOD IN UNFORMATTED FLOW FILE =',I6/"
                         "1X,'NO. OF STRESS PERIOD IN INPUT FILE            =',I6/"
                         "1X,'NO. OF TIME STEP IN UNFORMATTED FLOW FILE     =',I6/"
                         "1X,'NO. OF TIME STEP IN INPUT FILE                =',I6)",
                         h.kper, kper, h.kstp, kstp);
    }
    if (h.n1 != n) {
        stop_on_mismatch(unit, list_unit,
                         "(1X,'ERROR: NO. OF SEGMENTS DOES NOT MATCH'/"
                         "1X,'NO. OF SEGMENTS IN UNFORMATTED FLOW FILE =',I5/"
                         "1X,'NO. OF SEGMENTS IN INPUT FILE            =',I5)",
                         h.n1, n);
    }
    check_label(unit, list_unit, label);
    // A buffer longer than n keeps its old contents after element n, and the count check below
    // looks at the first n only.
    const std::span<float> target = values.first(static_cast<std::size_t>(std::max(n, 0)));
    read_values(unit, target, label);
    compare_count(unit, list_unit, label, target, expected_count, "VALUES");
}

}  // namespace pelorin

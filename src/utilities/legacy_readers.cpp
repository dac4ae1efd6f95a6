/*
 * Reads two-dimensional arrays of integers, 4-byte reals and 8-byte reals through one template,
 * which the three public readers call with their own message names. A control record comes first:
 * its location code picks the layout and the unit, and its constant either fills the array or
 * scales what is read. The layout readers fill the caller's storage in place, row after row, so
 * multiplying and printing come only after the whole array is in. A place that a later message may
 * need is saved right after its record is read, because further reads move the unit on. Faults in
 * the input stop the run, so no error code goes back to the caller.
 */
#include "utilities/legacy_readers.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "utilities/fortran_io.hpp"
#include "utilities/helpers.hpp"
#include "utilities/input_checks.hpp"
#include "utilities/opener.hpp"
#include "utilities/stop.hpp"
#include "utilities/transport_array_printer.hpp"
#include "utilities/word_parser.hpp"

namespace pelorin {

namespace {

constexpr int NAME_LENGTH = 24;
constexpr int FORMAT_LENGTH = 20;
constexpr int FILE_NAME_LENGTH = 80;
// These four codes must stay consecutive: read_legacy tests them as one range to decide that the
// array follows on the input unit itself. Just outside it, 99 and 104 are ordinary unit numbers.
constexpr int LOCATION_ROWS = 100;
constexpr int LOCATION_BLOCKS = 101;
constexpr int LOCATION_ZONES = 102;
constexpr int LOCATION_FREE = 103;
// The layer-array header record that precedes an array in a raw binary file.
constexpr std::size_t RAW_HEADER_BYTES = 44;

// The file name under which the readers open a unit that is not connected.
// Nothing sets it, so such an open fails.
const std::string READER_FILE_NAME(FILE_NAME_LENGTH, ' ');

// What distinguishes the three readers.
struct Family {
    const char* routine;
    const char* zone_limit_routine;  // named by the zone-limit message
    bool zone_message_blank_line;    // the zone-limit message starts with a blank line
};

// The double reader gives RARRAY as the routine in its zone-limit message but DARRAY in its other
// messages, which is why the two names are separate fields.
constexpr Family INT_FAMILY{"IARRAY", "IARRAY", true};
constexpr Family REAL_FAMILY{"RARRAY", "RARRAY", false};
constexpr Family DOUBLE_FAMILY{"DARRAY", "RARRAY", false};

template <class... A>
void put(int unit, std::string_view format, const A&... items) {
    fio::check_write(fio::write(unit, format, items...));
}

// The layout of the array's data, distinct from fio::Form, which tells how a file is connected.
enum class Form { Rows, Blocks, Zones, Free, Unformatted };

// The header of a form read from |unit|: a blank line, the text, a dashed line.
void write_header(Form form, const std::string& name, int layer, int unit, const std::string& format_text,
                  int list_unit) {
    const bool with_layer = layer > 0;
    const std::string on_layer = with_layer ? fio::format("(' FOR LAYER',I3)", layer) : std::string();
    const std::string on_unit = fio::format("(I3)", unit);
    std::string text;
    int indent = 0;
    int dashes = 0;
    // The dash counts equal the length of the text, which holds only while the name is padded to
    // 24 characters and the format text to 20. For rows with a layer: 24 + 13 (layer) + 13 (READ
    // ON UNIT) + 3 (unit) + 16 (USING FORMAT and the opening quote) + 20 + 1 = 90; without a
    // layer, 13 fewer.
    switch (form) {
    case Form::Rows:
        text = name + on_layer + " READ ON UNIT" + on_unit + " USING FORMAT: \"" + format_text + "\"";
        indent = with_layer ? 21 : 27;
        dashes = with_layer ? 90 : 77;
        break;
    case Form::Blocks:
    case Form::Zones:
    case Form::Free: {
        const char* kind = form == Form::Blocks ? "BLOCK" : form == Form::Zones ? "ZONAL" : "FREE";
        text = name + on_layer + " READ ON UNIT" + on_unit + " USING " + kind + " FORMAT";
        indent = with_layer ? 29 : 35;
        // FREE is one letter shorter than BLOCK and ZONAL, hence one dash less.
        dashes = (with_layer ? 72 : 59) - (form == Form::Free ? 1 : 0);
        break;
    }
    case Form::Unformatted:
        text = name + on_layer + " READ UNFORMATTED ON UNIT" + on_unit;
        indent = with_layer ? 33 : 40;
        dashes = with_layer ? 65 : 52;
        break;
    }
    const std::string lead(static_cast<std::size_t>(indent), ' ');
    put(list_unit, "(A,/,A,/,A)", std::string(), lead + text, lead + std::string(static_cast<std::size_t>(dashes), '-'));
}

// A value as the error messages show it.
template <class T>
std::string shown(T v) {
    if constexpr (std::is_integral_v<T>)
        return std::to_string(v);
    else {
        // G14.6 pads to 14 columns, so both ends are trimmed to let the number sit inside a
        // sentence. The min keeps substr in range should the text be all blank.
        const std::string text = without_trailing_blanks(fio::format("(G14.6)", static_cast<double>(v)));
        return text.substr(std::min(text.find_first_not_of(' '), text.size()));
    }
}

// Zone number of a cell: the whole part of the value read; false when it is
// not between 0 and the zone count.
template <class T>
bool zone_number(T v, int zone_count, int& zone) {
    if constexpr (std::is_integral_v<T>) {
        // The zone is set even when the test fails, so a caller may use it only after a true
        // result.
        zone = v;
        return v >= 0 && v <= zone_count;
    } else {
        // Truncation goes toward zero: 2.9 is zone 2, and -0.5 passes as zone 0. The negated test
        // also turns away a NaN, and the conversion to int comes after it because converting an
        // out-of-range real is undefined.
        const T whole = std::trunc(v);
        if (!(whole >= 0 && whole <= static_cast<T>(zone_count))) return false;
        zone = static_cast<int>(whole);
        return true;
    }
}

// The rows in the format; with `places`, the place of the last record of
// each row as it is read.
template <class T>
void read_rows(std::span<T> values, int nrow, int ncol, int unit, const std::string& format_text,
               std::vector<std::string>* places = nullptr) {
    // Each row is a read of its own and so starts on a new record; a row may span several records
    // if the format does.
    for (int i = 0; i < nrow; ++i) {
        fio::check_read(fio::read(unit, without_trailing_blanks(format_text),
                                  values.subspan(static_cast<std::size_t>(i) * ncol, static_cast<std::size_t>(ncol))));
        if (places) places->push_back(fio::record_place(unit));
    }
}

// Blocks are applied in the order read, so a later one overwrites an earlier one where they
// overlap. Cells that no block covers keep what the array held on entry, and a count of zero or
// less leaves the whole array so.
template <class T>
void read_blocks(const Family& family, std::span<T> values, const std::string& name, int nrow, int ncol,
                 int input_unit) {
    std::int32_t blocks = 0;
    fio::check_read(fio::read_list(input_unit, blocks));
    for (int b = 1; b <= blocks; ++b) {
        std::int32_t r1 = 0, r2 = 0, c1 = 0, c2 = 0;
        T value{};
        fio::check_read(fio::read_list(input_unit, r1, r2, c1, c2, value));
        // This comes before the bounds test, so a reversed rectangle is passed over even when its
        // numbers lie outside the array.
        if (r2 < r1 || c2 < c1) continue;  // an empty rectangle fills nothing
        if (r1 < 1 || r2 > nrow || c1 < 1 || c2 > ncol)
            refuse_input_layout(0, fio::record_place(input_unit),
                                "(1X,'ERROR: BLOCK',I5,' OF ',A,' (ROWS',I6,' TO',I6,', COLUMNS',I6,' TO',I6,')',/,"
                                "1X,'LIES OUTSIDE THE ARRAY OF',I6,' ROWS AND',I6,' COLUMNS',"
                                "' -- STOP EXECUTION (',A,')')",
                                b, without_trailing_blanks(name), r1, r2, c1, c2, nrow, ncol,
                                std::string(family.routine));
        // Rows and columns count from 1 in the input and from 0 in storage: with 10 columns, row
        // 2, column 3 is element (2 - 1) * 10 + 2 = 12.
        for (int i = r1; i <= r2; ++i)
            for (int j = c1; j <= c2; ++j) values[static_cast<std::size_t>(i - 1) * ncol + (j - 1)] = value;
    }
}

// The array first receives the zone numbers themselves, in the array's own element type, and each
// is then replaced by its zone's value. All rows are read before the first number is checked, so
// the place of every row is kept for the refusal.
template <class T>
void read_zones(const Family& family, std::span<T> values, const std::string& name, int nrow, int ncol,
                int input_unit, const std::string& format_text) {
    std::int32_t zone_count = 0;
    fio::check_read(fio::read_list(input_unit, zone_count));
    // Tested before the count sizes the list of values; 200 zones pass, 201 stop the run.
    if (zone_count > LEGACY_MAX_ZONES)
        refuse_input_layout(0, fio::record_place(input_unit),
                            std::string("(") + (family.zone_message_blank_line ? "/," : "") +
                                "1X,'ERROR: MAXIMUM NUMBER OF ZONES EXCEEDED',/,"
                                "1X,'INCREASE DIMENSION OF [NZMAX] IN SUBROUTINE [',A,']',/,"
                                "1X,'THE MAXIMUM NUMBER OF ZONES IS',I4)",
                            std::string(family.zone_limit_routine), LEGACY_MAX_ZONES);
    // A negative count is taken as no zones, after which only zone number 0 is accepted.
    std::vector<T> zone_values(static_cast<std::size_t>(std::max(zone_count, 0)));
    fio::check_read(fio::read_list(input_unit, std::span<T>(zone_values)));
    std::vector<std::string> row_places;
    read_rows(values, nrow, ncol, input_unit, format_text, &row_places);
    for (int i = 1; i <= nrow; ++i) {
        for (int j = 1; j <= ncol; ++j) {
            T& v = values[static_cast<std::size_t>(i - 1) * ncol + (j - 1)];
            int zone = 0;
            if (!zone_number(v, static_cast<int>(zone_values.size()), zone))
                refuse_input_layout(0, row_places[static_cast<std::size_t>(i - 1)],
                                    "(1X,'ERROR: ZONE NUMBER ',A,' AT ROW',I6,', COLUMN',I6,' OF ',A,/,"
                                    "1X,'IS NOT BETWEEN 0 AND THE NUMBER OF ZONES',I4,' -- STOP EXECUTION (',A,')')",
                                    shown(v), i, j, without_trailing_blanks(name),
                                    static_cast<std::int32_t>(zone_values.size()), std::string(family.routine));
            // Zone 1 takes the first value in the list; zone 0 has no entry there and must not be
            // used as an index.
            v = zone == 0 ? T{} : zone_values[static_cast<std::size_t>(zone - 1)];
        }
    }
}

// One record skipped, then the array as one record. A framed record longer
// than the array keeps its rest unread; a shorter one is a read error.
template <class T>
void read_unformatted(std::span<T> values, int unit) {
    // A framed record carries its own length, so it is skipped whole whatever its size. A raw file
    // has no such marks, so the skip must be exactly the header's byte count or the array would
    // start at the wrong byte.
    if (fio::connected_form(unit) == fio::Form::Framed) {
        std::vector<std::byte> skipped;
        fio::check_read(fio::read_record(unit, skipped));
    } else {
        std::vector<std::byte> skipped(RAW_HEADER_BYTES);
        fio::check_read(fio::read_record(unit, std::span<std::byte>(skipped)));
    }
    std::vector<std::byte> data(values.size() * sizeof(T));
    fio::check_read(fio::read_record(unit, std::span<std::byte>(data)));
    // An empty array is left out because its pointers may be null, which memcpy does not allow
    // even for zero bytes.
    if (!data.empty()) std::memcpy(values.data(), data.data(), data.size());
}

template <class T>
void read_legacy(const Family& family, std::span<T> values_in, std::string_view name_in, int nrow, int ncol,
                 int layer, int input_unit, int list_unit) {
    const std::string name = blank_padded(name_in, NAME_LENGTH);
    // A negative dimension counts as 0, giving an empty array. The caller's span must hold at
    // least this many elements; anything beyond them is left alone.
    const std::size_t cells = static_cast<std::size_t>(std::max(nrow, 0)) * static_cast<std::size_t>(std::max(ncol, 0));
    const std::span<T> values = values_in.first(cells);

    std::int32_t location = 0, print_code = 0;
    T constant{};
    std::string format_text;
    // The constant is read in the element type. F10.0 takes digits without a decimal point as a
    // whole number, and a point in the field overrides the format.
    const char* control = std::is_integral_v<T> ? "(I10,I10,A20,I10)" : "(I10,F10.0,A20,I10)";
    fio::check_read(fio::read(input_unit, control, location, constant, fio::Chars{format_text, FORMAT_LENGTH},
                              print_code));
    // Kept now because the array may come from the same unit, and the overflow message below must
    // still name the control record.
    const std::string control_place = fio::record_place(input_unit);
    format_text = blank_padded(format_text, FORMAT_LENGTH);

    if (location == 0) {
        std::fill(values.begin(), values.end(), constant);
        const char* field = std::is_integral_v<T> ? "I15" : "G15.7";
        const char* layer_field = std::is_integral_v<T> ? "I5" : "I3";
        if (layer > 0)
            put(list_unit, std::string("(39X,A,' =',") + field + ",' FOR LAYER'," + layer_field + ")", name, constant,
                layer);
        else
            put(list_unit, std::string("(39X,A,' =',") + field + ")", name, constant);
        // The print code has no effect on a constant array: the line just written is its whole
        // listing.
        return;
    }

    const bool own_file = location >= LOCATION_ROWS && location <= LOCATION_FREE;
    // The sign of the location only selects the form: both 31 and -31 mean unit 31, the second
    // unformatted.
    const int unit = own_file ? input_unit : std::abs(location);
    Form form = location < 0 ? Form::Unformatted : Form::Rows;
    if (location == LOCATION_BLOCKS) form = Form::Blocks;
    if (location == LOCATION_ZONES) form = Form::Zones;
    if (location == LOCATION_FREE) form = Form::Free;
    // Written before the open and the read, so that the listing already names the array if either
    // stops the run.
    write_header(form, name, layer, unit, format_text, list_unit);

    // The sign is put back for the opener, which chooses formatted or framed by it: location -31
    // gives unit 31 here and -31 there. A unit already connected is read on from its present
    // position, not rewound.
    if (!own_file && !fio::is_connected(unit)) UTIL_OPEN_ARRAY_FILE(location > 0 ? unit : -unit, 1, READER_FILE_NAME);
    switch (form) {
    case Form::Rows: read_rows(values, nrow, ncol, unit, format_text); break;
    case Form::Blocks: read_blocks(family, values, name, nrow, ncol, unit); break;
    case Form::Zones: read_zones(family, values, name, nrow, ncol, unit, format_text); break;
    case Form::Free: fio::check_read(fio::read_list(unit, values)); break;
    case Form::Unformatted: read_unformatted(values, unit); break;
    }

    // A constant of zero means no scaling and does not clear the array. Otherwise every element is
    // multiplied, including those a block layout left untouched.
    if (constant != T{}) {
        for (T& v : values) {
            if constexpr (std::is_integral_v<T>) {
                // An integer product that does not fit stops the run rather than wrapping round.
                if (checked_int_product(v, constant, v)) continue;
                // The multiplier is the control record's.
                refuse_input_layout(0, control_place,
                                    "(1X,'ERROR: A VALUE OF ',A,' TIMES THE MULTIPLIER',I11,/,"
                                    "1X,'IS NOT A 4-BYTE INTEGER -- STOP EXECUTION (',A,')')",
                                    without_trailing_blanks(name), constant, std::string(family.routine));
            } else {
                v = static_cast<T>(v * constant);
            }
        }
    }
    // Only the 4-byte real reader prints, and it shows the values after scaling.
    if constexpr (std::is_same_v<T, float>) {
        if (print_code >= 0)
            UTIL_PRINT_TRANSPORT_ARRAY(values, name, 0, 0, 0, ncol, nrow, 0, print_code, list_unit);
    }
}

}  // namespace

void IARRAY(std::span<std::int32_t> values, std::string_view name, int nrow, int ncol, int layer,
            int input_unit, int list_unit) {
    read_legacy(INT_FAMILY, values, name, nrow, ncol, layer, input_unit, list_unit);
}

void RARRAY(std::span<float> values, std::string_view name, int nrow, int ncol, int layer, int input_unit,
            int list_unit) {
    read_legacy(REAL_FAMILY, values, name, nrow, ncol, layer, input_unit, list_unit);
}

void DARRAY(DoubleView values, std::string_view name, int nrow, int ncol, int layer, int input_unit,
            int list_unit) {
    // The template needs a contiguous span of doubles, so it works on a copy of the view.
    std::vector<double> v(values.size());
    // Copying in first matters for the block layout: cells outside every block must come back with
    // their old values, not with the zeros of a new vector.
    if (!v.empty()) values.copy_to(v.data());
    read_legacy(DOUBLE_FAMILY, std::span<double>(v), name, nrow, ncol, layer, input_unit, list_unit);
    if (!v.empty()) values.copy_from(v.data());
}

void UTIL_OPEN_ARRAY_FILE(int unit, int status_code, std::string_view file_name) {
    // Zero has no sign to choose a form by, so it is refused before the form is worked out.
    if (unit == 0) {
        put(0, "(/,1X,'ERROR: FILE CANNOT BE OPENED ON UNIT 0.')");
        stop_run(EXIT_INPUT_ERROR, "array file on unit 0");
    }
    const fio::Form form = unit > 0 ? fio::Form::Formatted : fio::Form::Framed;
    const fio::Status status = status_code >= 1 ? fio::Status::Old
                               : status_code < 0 ? fio::Status::New
                                                 : fio::Status::Unknown;
    const int target = std::abs(unit);
    if (!fio::open(target, native_file_name(file_name), form, status)) {
        put(0, "(1X,'Error: File Cannot Be Found or Opened =>',A)", blank_padded(file_name, FILE_NAME_LENGTH));
        stop_run(EXIT_INPUT_ERROR, "array file cannot be opened");
    }
    fio::rewind(target);
}

}  // namespace pelorin

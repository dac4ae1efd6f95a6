#include "utilities/array_readers.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>
#include <vector>

#include "utilities/fortran_io.hpp"
#include "utilities/helpers.hpp"
#include "utilities/input_checks.hpp"
#include "utilities/opener.hpp"
#include "utilities/printers.hpp"
#include "utilities/stop.hpp"
#include "utilities/word_parser.hpp"

namespace pelorin {

namespace {

constexpr std::size_t RECORD_LENGTH = 80;
constexpr std::size_t NAME_LENGTH = 24;
constexpr std::size_t FORMAT_LENGTH = 20;
constexpr int OPEN_CLOSE_UNIT = 99;

// Where the control record of the last array stood, for the refusals of its values.
std::string last_place;

// What distinguishes the members of the reader family.
struct ReaderKind {
    bool integer;        // integer values: the value and multiplier are integers
    bool layer_forms;    // headings name the layer or cross section
    bool binary;         // a negative location reads binary values
    bool int_2d_binary_indent;  // H-binary with 11X before the name in all three forms
    bool upper_case_messages;   // "ERROR: END OF THE FILE" and the like
    bool prepass;        // values only from the package file itself; nothing is opened
    const char* opener_type;
};

constexpr ReaderKind REAL_2D{false, true, true, false, false, false, "2DR"};
constexpr ReaderKind INT_2D{true, true, true, true, false, false, "2DI"};
constexpr ReaderKind DOUBLE_2D{false, true, true, false, false, false, "2DR"};
constexpr ReaderKind REAL_1D{false, false, true, false, false, false, "2DR"};
constexpr ReaderKind INT_1D{true, false, false, false, true, false, "SEG"};
constexpr ReaderKind PREPASS{false, false, true, false, false, true, "2DR"};

// The array control record as read.
struct ControlRecord {
    std::string record;           // 80 characters
    int location = 0;
    int int_value = 0;            // multiplier (or constant) of the integer readers
    float real_value = 0.0f;      // multiplier (or constant) of the real readers
    std::string format;           // 20 characters
    int print_code = 0;
    bool opened_here = false;
};

void check_out(const ReaderKind& kind, bool ok) {
    if (ok) return;
    if (!kind.upper_case_messages) fio::check_write(false);
    fio::write_line(0, " ERROR: IN WRITING THE OUTPUT FILE");
    stop_run(EXIT_INPUT_ERROR, "write failed");
}

void check_in(const ReaderKind& kind, fio::Io result) {
    if (result == fio::Io::Ok) return;
    if (!kind.upper_case_messages) fio::check_read(result);
    fio::write_line(0, result == fio::Io::End ? " ERROR: END OF THE FILE" : " ERROR: IN READING THE INPUT FILE");
    fio::report_read_failure(result);
    stop_run(EXIT_INPUT_ERROR, "read failed");
}

void put_lines(const ReaderKind& kind, int unit, std::initializer_list<std::string> lines) {
    for (const std::string& line : lines) check_out(kind, fio::write(unit, "(A)", line));
}

std::string layer_suffix(int layer, bool cross_section_too) {
    if (layer > 0) return fio::format("(' FOR LAYER',I4)", layer);
    if (layer < 0 && cross_section_too) return " FOR CROSS SECTION";
    return {};
}

// The array as the messages about its values name it: its name and, for
// the layer forms, its layer ("TRANSMISSIVITY OF LAYER 1") or cross section.
std::string array_subject(const ReaderKind& kind, const std::string& name, int layer) {
    std::string item = without_trailing_blanks(name);
    item.erase(0, item.find_first_not_of(' '));
    if (kind.layer_forms && layer > 0) item += " OF LAYER " + std::to_string(layer);
    if (kind.layer_forms && layer < 0) item += " OF THE CROSS SECTION";
    return item;
}

// A fixed-column control record that does not read. When the file layer
// says why (a tab in a field, a value that is not a finite number), the
// place of the record and the reason follow it.
[[noreturn]] void stop_on_bad_record(const ReaderKind& kind, const ControlRecord& c, const std::string& name,
                                     int layer, int list_unit) {
    const std::string suffix = kind.layer_forms ? layer_suffix(layer, false) : std::string();
    put_lines(kind, list_unit,
              {" ", " ERROR READING ARRAY CONTROL RECORD FOR " + name + suffix + ":", " " + c.record});
    if (const std::string reason = fio::read_failure_reason(); !reason.empty())
        put_lines(kind, list_unit, {" " + last_place, " " + reason});
    stop_run(EXIT_INPUT_ERROR, "bad array control record");
}

// An integer array times its multiplier must stay an integer: a product
// outside the 4-byte range (a wrong multiplier, or binary values that are not
// integers) stops the run instead of wrapping into a different value.
template <typename T>
void scale_integers(const ReaderKind& kind, std::span<T> values, int multiplier, const std::string& name,
                    int layer, int list_unit) {
    if constexpr (std::is_integral_v<T>) {
        for (T& v : values) {
            if (checked_int_product(v, multiplier, v)) continue;
            // The multiplier is the control record's.
            const std::string suffix = kind.layer_forms ? layer_suffix(layer, false) : std::string();
            refuse_input_lines(list_unit, last_place,
                               "ERROR: A VALUE OF " + name + suffix + " TIMES THE MULTIPLIER " +
                                   std::to_string(multiplier) + " IS NOT A 4-BYTE INTEGER");
        }
    }
}

// Steps 1 to 5: the control record, its location, multiplier, format and
// print code; an "OPEN/CLOSE" file is connected to unit 99 here.
ControlRecord read_control_record(const ReaderKind& kind, const std::string& name, int layer,
                                  int input_unit, int list_unit) {
    ControlRecord c;
    check_in(kind, fio::read_line(input_unit, c.record));
    last_place = fio::record_place(input_unit);
    c.record = blank_padded(c.record, RECORD_LENGTH);

    int cursor = 1, first = 0, last = 0, ival = 0;
    float rval = 0.0f;
    auto next_word = [&](int code) {
        UTIL_PARSE_WORD(c.record, cursor, first, last, code, ival, rval, list_unit, input_unit);
        return c.record.substr(static_cast<std::size_t>(first - 1), static_cast<std::size_t>(last - first + 1));
    };
    const std::string keyword = next_word(WORD_UPCASE);
    std::string file_name;
    if (keyword == "CONSTANT") {
        c.location = 0;
    } else if (keyword == "INTERNAL") {
        c.location = input_unit;
    } else if (keyword == "EXTERNAL") {
        next_word(WORD_INTEGER);
        c.location = ival;
    } else if (keyword == "OPEN/CLOSE") {
        file_name = blank_padded(next_word(WORD_AS_IS), RECORD_LENGTH);
        c.location = OPEN_CLOSE_UNIT;
        put_lines(kind, list_unit,
                  {" ", fio::format("(1X,'OPENING FILE ON UNIT',I4,':')", OPEN_CLOSE_UNIT), " " + file_name});
        c.opened_here = !kind.prepass;
    } else {
        std::string fmt;
        const fio::Io r = kind.integer
                              ? fio::read_from(c.record, "(I10,I10,A20,I10)", c.location, c.int_value,
                                               fio::Chars{fmt, static_cast<int>(FORMAT_LENGTH)}, c.print_code)
                              : fio::read_from(c.record, "(I10,F10.0,A20,I10)", c.location, c.real_value,
                                               fio::Chars{fmt, static_cast<int>(FORMAT_LENGTH)}, c.print_code);
        if (r != fio::Io::Ok) stop_on_bad_record(kind, c, name, layer, list_unit);
        c.format = blank_padded(fmt, FORMAT_LENGTH);
        if (!kind.binary && c.location < 0) c.location = 0;
        return c;
    }

    next_word(kind.integer ? WORD_INTEGER : WORD_REAL);
    c.int_value = ival;
    c.real_value = rval;
    if (!kind.binary && c.location < 0) c.location = 0;
    if (c.location == 0) return c;

    c.format = blank_padded(next_word(WORD_UPCASE), FORMAT_LENGTH);
    const bool binary = kind.binary && without_trailing_blanks(c.format) == "(BINARY)";
    if (c.opened_here) {
        // Files named here are only read: a missing one is an open error.
        const fio::Form form = binary ? fio::Form::Stream : fio::Form::Formatted;
        if (!fio::open(OPEN_CLOSE_UNIT, native_file_name(file_name), form, fio::Status::Old))
            stop_on_open_failure(file_name, OPEN_CLOSE_UNIT, false);
    }
    if (c.location > 0 && binary) c.location = -c.location;
    next_word(WORD_INTEGER);
    c.print_code = ival;
    return c;
}

void open_unless_connected(FileLayerData& s, const ReaderKind& kind, const std::string& name, int unit,
                           int input_unit, int form_code) {
    if (unit == input_unit || fio::is_connected(unit)) return;
    const std::string prompt = "FILE FOR " + name + fio::format("(', UNIT ',I5)", unit);
    UTIL_OPEN_FILE(s, prompt, kind.opener_type, 1, form_code, unit);
}

// The values of a text array, a row to a read. A read that stops short
// (the file ends, or the next array's control record comes first) says how
// many values the array needs and how many were read.
template <class T>
void read_text_values(const ReaderKind& kind, std::span<T> values, int rows, int columns, int unit,
                      const ControlRecord& c, const std::string& subject) {
    const std::string fmt = without_trailing_blanks(c.format) == "(FREE)" ? std::string("*") : without_trailing_blanks(c.format);
    for (int i = 0; i < rows; ++i) {
        std::span<T> row = values.subspan(static_cast<std::size_t>(i) * columns, static_cast<std::size_t>(columns));
        const fio::Io result = fio::read(unit, fmt, row);
        if (result != fio::Io::Ok)
            fio::name_failed_values(subject, values.size(), static_cast<std::size_t>(i) * columns + fio::failed_read_found());
        check_in(kind, result);
    }
}

// The header record and the values record of a binary array. A file cut
// short, or a record that does not hold the values, stops the run with the
// console message, what was being read (the array as its heading names it),
// the file, and how many values the array needs and how many the file held.
template <class T>
void read_binary_values(std::span<T> values, int unit, const std::string& array, const std::string& subject) {
    auto check = [&](fio::Io result, const std::string& part) {
        fio::check_read(result, part + " of the binary array " + array);
    };
    std::vector<std::byte> header(44);
    check(fio::read_record(unit, std::span<std::byte>(header)), "the header record");
    std::vector<std::byte> data(values.size() * sizeof(T));
    const fio::Io result = fio::read_record(unit, std::span<std::byte>(data));
    if (result != fio::Io::Ok) fio::name_failed_values(subject, values.size(), fio::failed_record_bytes() / sizeof(T));
    check(result, "the " + std::to_string(values.size()) + " values");
    if (!data.empty()) std::memcpy(values.data(), data.data(), data.size());
}

template <class T>
void print_values(const ReaderKind& kind, std::span<T> values, const std::string& name, int rows,
                  int columns, int print_code, int list_unit) {
    if constexpr (std::is_same_v<T, std::int32_t>) {
        if (kind.layer_forms)
            print_int_layer(values, columns, rows, print_code, list_unit);
        else
            print_int_list(values, print_code, list_unit);
    } else if constexpr (std::is_same_v<T, double>) {
        DoubleView view(values.data(), values.size());
        if (kind.layer_forms)
            UTIL_PRINT_DOUBLE_ARRAY_2D(view, name, 0, 0, columns, rows, 0, print_code, list_unit);
        else
            print_double_list(view, print_code, list_unit);
    } else {
        if (kind.layer_forms || kind.prepass)
            UTIL_PRINT_LAYER_WRAP(values, name, 0, 0, columns, rows, 0, print_code, list_unit);
        else
            print_real_list(values, print_code, list_unit);
    }
}

// One control record and its values. A 1-D array is one "row" of n values
// read by one read.
template <class T>
void read_array(FileLayerData& s, const ReaderKind& kind, std::span<T> values, std::string_view name_in,
                int rows, int columns, int layer, int input_unit, int list_unit) {
    const std::string name = blank_padded(name_in, NAME_LENGTH);
    values = values.first(static_cast<std::size_t>(std::max(rows, 0)) * static_cast<std::size_t>(std::max(columns, 0)));
    ControlRecord c = read_control_record(kind, name, layer, input_unit, list_unit);
    const bool layer_text = kind.layer_forms;

    if (c.location == 0) {
        const T constant = kind.integer ? static_cast<T>(c.int_value) : static_cast<T>(c.real_value);
        std::fill(values.begin(), values.end(), constant);
        std::string line = " " + name + " =" +
                           (kind.integer ? fio::format("(I15)", c.int_value) : fio::format("(G15.7)", c.real_value));
        if (layer_text) line += layer_suffix(layer, false);
        put_lines(kind, list_unit, {" ", line});
        return;
    }

    if (c.location > 0) {
        const std::string heading = std::string(11, ' ') + name + (layer_text ? layer_suffix(layer, true) : "");
        check_out(kind, fio::write(list_unit, "(A,///,A,/,1X,'READING ON UNIT',I4,' WITH FORMAT: ',A)",
                                   std::string(" "), heading, c.location, c.format));
        if (!kind.prepass || c.location == input_unit) {
            if (!kind.prepass) open_unless_connected(s, kind, name, c.location, input_unit, 1);
            read_text_values(kind, values, rows, columns, c.location, c, array_subject(kind, name, layer));
        }
    } else {
        const int unit = -c.location;
        std::string heading;
        if (kind.int_2d_binary_indent)
            heading = std::string(11, ' ') + name + layer_suffix(layer, true);
        else if (layer_text && layer > 0)
            heading = std::string(11, ' ') + name + layer_suffix(layer, true);
        else
            heading = " " + name + (layer_text ? layer_suffix(layer, true) : "");
        check_out(kind, fio::write(list_unit, "(A,///,A,/,1X,'READING BINARY ON UNIT',I4)", std::string(" "),
                                   heading, unit));
        if (!kind.prepass) {
            open_unless_connected(s, kind, name, unit, input_unit, 0);
            const std::size_t first = std::min(heading.find_first_not_of(' '), heading.size());
            read_binary_values(values, unit, without_trailing_blanks(heading.substr(first)),
                               array_subject(kind, name, layer));
        }
    }
    if (c.opened_here) fio::close(OPEN_CLOSE_UNIT);

    if (kind.integer) {
        if (c.int_value != 0) scale_integers(kind, values, c.int_value, name, layer, list_unit);
    } else if (c.real_value != 0.0f) {
        for (T& v : values) v = static_cast<T>(v * static_cast<T>(c.real_value));
    }
    refuse_not_finite(s, kind, std::span<const T>(values), name, columns, layer);
    if (c.print_code >= 0) print_values(kind, values, name, rows, columns, c.print_code, list_unit);
}

// A real value that is not a finite number (infinity or NaN in a binary
// file, or a product with the multiplier beyond the range of the value's
// width) stops the run at the array's control record.
template <class T>
void refuse_not_finite(const FileLayerData& s, const ReaderKind& kind, std::span<const T> values,
                       const std::string& name, int columns, int layer) {
    if constexpr (!std::is_integral_v<T>) {
        const auto bad = std::find_if(values.begin(), values.end(), [](T v) { return !std::isfinite(v); });
        if (bad == values.end()) return;
        const std::size_t i = static_cast<std::size_t>(bad - values.begin());
        const std::string item = array_subject(kind, name, std::max(layer, 0));
        std::string where;
        if (kind.layer_forms) {
            const std::size_t per_row = static_cast<std::size_t>(std::max(columns, 1));
            where = " AT ROW " + std::to_string(i / per_row + 1) + ", COLUMN " + std::to_string(i % per_row + 1);
        } else {
            where = " AT ENTRY " + std::to_string(i + 1);
        }
        refuse_input(s, last_place, item + " IS NOT A FINITE NUMBER" + where);
    }
}

// The 8-byte readers work on a plain copy of the view.
void read_double_array(FileLayerData& s, const ReaderKind& kind, DoubleView values, std::string_view name,
                       int rows, int columns, int layer, int input_unit, int list_unit) {
    std::vector<double> v(values.size());
    if (!v.empty()) values.copy_to(v.data());
    read_array(s, kind, std::span<double>(v), name, rows, columns, layer, input_unit, list_unit);
    if (!v.empty()) values.copy_from(v.data());
}

}  // namespace

std::string last_array_place() { return last_place; }

void UTIL_READ_REAL_ARRAY_2D(FileLayerData& s, std::span<float> values, std::string_view name, int nrow,
                             int ncol, int layer, int input_unit, int list_unit) {
    read_array(s, REAL_2D, values, name, nrow, ncol, layer, input_unit, list_unit);
}

void UTIL_READ_INT_ARRAY_2D(FileLayerData& s, std::span<std::int32_t> values, std::string_view name,
                            int nrow, int ncol, int layer, int input_unit, int list_unit) {
    read_array(s, INT_2D, values, name, nrow, ncol, layer, input_unit, list_unit);
}

void UTIL_READ_DOUBLE_ARRAY_2D(FileLayerData& s, DoubleView values, std::string_view name, int nrow,
                               int ncol, int layer, int input_unit, int list_unit) {
    read_double_array(s, DOUBLE_2D, values, name, nrow, ncol, layer, input_unit, list_unit);
}

void UTIL_READ_REAL_ARRAY_1D(FileLayerData& s, std::span<float> values, std::string_view name, int n,
                             int input_unit, int list_unit) {
    read_array(s, REAL_1D, values, name, 1, n, 0, input_unit, list_unit);
}

void UTIL_READ_DOUBLE_ARRAY_1D(FileLayerData& s, DoubleView values, std::string_view name, int n,
                               int input_unit, int list_unit) {
    read_double_array(s, REAL_1D, values, name, 1, n, 0, input_unit, list_unit);
}

void UTIL_READ_INT_ARRAY_1D(FileLayerData& s, std::span<std::int32_t> values, std::string_view name,
                            int n, int input_unit, int list_unit) {
    read_array(s, INT_1D, values, name, 1, n, 0, input_unit, list_unit);
}

void UTIL_READ_REAL_ARRAY_3D(FileLayerData& s, std::span<float> values, std::string_view name, int nrow,
                             int ncol, int nlay, int input_unit, int list_unit) {
    fio::check_write(fio::write(list_unit, "(A)", std::string(" ")));
    const std::size_t per_layer = static_cast<std::size_t>(nrow) * static_cast<std::size_t>(ncol);
    for (int k = 1; k <= nlay; ++k)
        UTIL_READ_REAL_ARRAY_2D(s, values.subspan((k - 1) * per_layer, per_layer), name, nrow, ncol, k,
                                input_unit, list_unit);
}

void UTIL_READ_REAL_ARRAY_PREPASS(FileLayerData& s, std::span<float> values, std::string_view name,
                                  int nrow, int ncol, int, int input_unit, int list_unit) {
    read_array(s, PREPASS, values, name, nrow, ncol, 0, input_unit, list_unit);
}

}  // namespace pelorin

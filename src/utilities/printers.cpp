/*
 * Prints real, double and integer arrays to the listing unit as fixed-column text, with Fortran
 * format strings built at run time. For real and double layers a print code is first reduced to
 * 1..18, then picks a number field, the values per line and a matching ruler; integer layers have
 * nine codes of their own. Output runs in the order title (where there is one), column-number
 * heading, rows, and columns line up only while ruler and row format agree. Layers too wide for a
 * line are cut into strips, each with its own heading, or have every row wrapped.
 */
#include "utilities/printers.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "utilities/fortran_io.hpp"

namespace pelorin {

namespace {

// What a print code selects, with the strip and wrapped values per line.
struct PrintFormat {
    const char* field;   // number field
    int strip_count;     // values per line in strips
    int wrap_count;      // values per line wrapped
    bool general;        // a G field: rows put 2X, 1P ahead of the first value
};

// Indexed by print code less 1. The two counts differ only for codes 14 to 18: 7 values on a strip
// line, 10 on a wrapped one. wrap_ruler, and strip_ruler from code 14 up, repeat these counts as
// literals, so change them together.
constexpr PrintFormat PRINT_FORMATS[18] = {
    {"G10.3", 11, 11, true}, {"G13.6", 9, 9, true},   {"F7.1", 15, 15, false},
    {"F7.2", 15, 15, false}, {"F7.3", 15, 15, false}, {"F7.4", 15, 15, false},
    {"F5.0", 20, 20, false}, {"F5.1", 20, 20, false}, {"F5.2", 20, 20, false},
    {"F5.3", 20, 20, false}, {"F5.4", 20, 20, false}, {"G11.4", 10, 10, true},
    {"F6.0", 10, 10, false}, {"F6.1", 7, 10, false},  {"F6.2", 7, 10, false},
    {"F6.3", 7, 10, false},  {"F6.4", 7, 10, false},  {"F6.5", 7, 10, false},
};

// The last digit of the k-th column number on a line falls at indent + k * chars_per_column:
// indent 3 and width 11 put the first at 14.
struct Ruler {
    int indent;
    int per_line;
    int chars_per_column;
};

// Codes outside 1..18, zero and negatives included, become 12. format_of indexes the table
// unchecked, so a code must pass through here first.
int reduced_code(int print_code) { return print_code >= 1 && print_code <= 18 ? print_code : 12; }

const PrintFormat& format_of(int code) { return PRINT_FORMATS[code - 1]; }

Ruler strip_ruler(int code) {
    if (code >= 14) return {3, 7, 12};
    const int n = format_of(code).strip_count;
    // Shares 129 characters among the columns: 11 values get 11 each, 9 get 14, 20 get 6.
    return {n <= 12 ? 3 : 6, n, 129 / n};
}

// The ruler of the 4-byte wrapped printer; the 8-byte one is 3 columns less indented.
Ruler wrap_ruler(int code) {
    if (code == 1) return {3, 11, 11};
    if (code == 2) return {3, 9, 14};
    if (code <= 6) return {6, 15, 8};
    if (code <= 11) return {6, 20, 6};
    if (code == 12) return {3, 10, 12};
    return {6, 10, 7};
}

// Row layouts: I6 row numbers for the 4-byte printers, I3 for the 8-byte one.
// A colon ahead of each separating blank ends a line right after its last
// value, so a short row carries no trailing blank.
std::string row_format(const PrintFormat& f, int n, int row_width, bool first_char_zero) {
    const std::string nf = f.field;
    // A '0' in the first column is the Fortran carriage-control mark for double spacing.
    const std::string lead = first_char_zero ? "'0'" : "1X";
    // Both branches leave the outer parenthesis open for the caller to close. The first value
    // stands apart from the repeat because 2X, not 1X, precedes it; hence n - 1 in the group.
    if (f.general)
        return "(1X,I" + std::to_string(row_width) + ",2X,1P," + nf + "," + std::to_string(n - 1) +
               "(:,1X," + nf + ")";
    return "(" + lead + ",I" + std::to_string(row_width) + ",1X," + std::to_string(n) + "(:,1X," + nf +
           ")";
}

std::string wrapped_row_format(const PrintFormat& f, int n, int row_width, int indent) {
    // The colon ends the write once the row is used up, so a row that exactly fills its line
    // leaves no empty one behind. Otherwise the slash starts the second line, and format reversion
    // repeats the inner group for later ones. The indent must equal the width ahead of the first
    // value less its own blank: 1 + 6 + 1 = 8 with I6, 1 + 3 + 1 = 5 with I3.
    return row_format(f, n, row_width, false) + ",:,/,(" + std::to_string(indent) + "X," +
           std::to_string(n) + "(:,1X," + std::string(f.field) + ")))";
}

// The sign of layer picks the title: 0 writes none, a positive one is printed, a negative one
// means a cross section and its number is not shown. The "1" on its own line is the Fortran
// carriage-control mark for a new page.
void write_title(std::string_view label, int kstp, int kper, int layer, int list_unit, bool narrow) {
    if (layer == 0) return;
    const std::string text(label);
    if (layer > 0) {
        // 82 underlines the wide title exactly when the label has 16 characters: 16 + 9 + 5 + 20 +
        // 10 + 17 + 5.
        const std::string dashes(narrow ? 71 : 82, '-');
        const char* fmt = narrow ? "(A/2X,A,' IN LAYER',I3,' AT END OF TIME STEP',I8,' IN STRESS PERIOD',I8/2X,A)"
                                 : "(A/2X,A,' IN LAYER',I5,' AT END OF TIME STEP',I10,' IN STRESS PERIOD',I5/2X,A)";
        fio::check_write(fio::write(list_unit, fmt, std::string("1"), text, layer, kstp, kper, dashes));
    } else {
        const std::string dashes(narrow ? 77 : 86, '-');
        const char* fmt = narrow ? "(A/2X,A,' FOR CROSS SECTION AT END OF TIME STEP',I8,' IN STRESS PERIOD',I8/2X,A)"
                                 : "(A/2X,A,' FOR CROSS SECTION AT END OF TIME STEP',I10,' IN STRESS PERIOD',I5/2X,A)";
        fio::check_write(fio::write(list_unit, fmt, std::string("1"), text, kstp, kper, dashes));
    }
}

// Rows are later cut out by pointer offset, which needs contiguous storage.
std::vector<double> copy_out(DoubleView values) {
    std::vector<double> v(values.size());
    if (!v.empty()) values.copy_to(v.data());
    return v;
}

void print_double_rows(const std::vector<double>& v, int ncol, int nrow, int print_code, int list_unit) {
    const int code = reduced_code(print_code);
    const PrintFormat& f = format_of(code);
    const Ruler r = wrap_ruler(code);
    // Row numbers are I3 here instead of I6, so the heading moves left by the same 3 columns.
    UTIL_PRINT_COLUMN_HEADING(1, ncol, r.indent - 3, r.per_line, r.chars_per_column, list_unit);
    const std::string fmt = wrapped_row_format(f, f.wrap_count, 3, 5);
    for (int i = 1; i <= nrow; ++i) {
        // Nothing checks the bounds: the values must number at least ncol x nrow.
        std::span<const double> row(v.data() + static_cast<std::size_t>(i - 1) * ncol, ncol);
        fio::check_write(fio::write(list_unit, fmt, i, row));
    }
}

}  // namespace

void UTIL_PRINT_COLUMN_HEADING(int first, int last, int indent, int per_line, int chars_per_column,
                               int list_unit) {
    constexpr int LINE_WIDTH = 130;
    fio::check_write(fio::write(list_unit, "(A)", std::string(" ")));
    int width = indent + chars_per_column * std::min(per_line, last - first + 1);
    // Too wide a heading gets the dotted line alone, without column numbers. The rulers in use
    // here stay below the limit; the widest is 3 + 9 * 14 = 129.
    if (width > LINE_WIDTH) {
        width = LINE_WIDTH;
    } else if (per_line > 0) {
        // Rounds up: columns 1 to 25 at 10 per line give 24 / 10 + 1 = 3 lines, the last from 21
        // to 25.
        const int lines = (last - first) / per_line + 1;
        for (int j = 1; j <= lines; ++j) {
            std::string buffer(LINE_WIDTH, ' ');
            const int from = first + (j - 1) * per_line;
            const int to = std::min(first + j * per_line - 1, last);
            int on_line = 0;
            for (int c = from; c <= to; ++c) {
                ++on_line;
                const int end = indent + on_line * chars_per_column;  // 1-based position of the units digit
                // Writes digits from right to left, units at end. The d > 0 test lets column 0
                // still show its digit; past four digits the leading ones drop out, 12345 showing
                // as 2345.
                for (int d = 0, power = 1; d < 4; ++d, power *= 10) {
                    if (c < power && d > 0) break;
                    const int at = end - d;
                    if (at >= 1 && at <= LINE_WIDTH)
                        buffer[at - 1] = static_cast<char>('0' + (c / power) % 10);
                }
            }
            // Cuts the line after its last number; the clamp keeps the length valid for a negative
            // indent.
            const int used = std::clamp(indent + on_line * chars_per_column, 0, LINE_WIDTH);
            fio::check_write(fio::write(list_unit, "(1X,A)", buffer.substr(0, used)));
        }
    }
    fio::check_write(fio::write(list_unit, "(1X,A)", std::string(std::max(width, 0), '.')));
}

void UTIL_PRINT_LAYER_STRIPS(std::span<const float> values, std::string_view label, int kstp, int kper,
                             int ncol, int nrow, int layer, int print_code, int list_unit) {
    const int code = reduced_code(print_code);
    const PrintFormat& f = format_of(code);
    const Ruler r = strip_ruler(code);
    const int n = f.strip_count;
    const std::string fmt = row_format(f, n, 6, code == 3) + ")";
    // With 25 columns and n = 10 this gives 3 strips, the third holding columns 21 to 25.
    const int strips = (ncol - 1) / n + 1;
    for (int k = 1; k <= strips; ++k) {
        const int from = (k - 1) * n + 1;
        const int to = std::min(k * n, ncol);
        write_title(label, kstp, kper, layer, list_unit, false);
        UTIL_PRINT_COLUMN_HEADING(from, to, r.indent, r.per_line, r.chars_per_column, list_unit);
        for (int i = 1; i <= nrow; ++i) {
            // Skips i - 1 full rows, then the columns of earlier strips: row 2 of that third strip
            // starts at 25 + 20 = 45. The max keeps a negative count from becoming a huge unsigned
            // length when ncol is 0.
            std::span<const float> part = values.subspan(
                static_cast<std::size_t>(i - 1) * ncol + (from - 1), static_cast<std::size_t>(std::max(to - from + 1, 0)));
            fio::check_write(fio::write(list_unit, fmt, i, part));
        }
    }
    fio::end_of_message();  // a printout, not the message of a stop that follows
}

void UTIL_PRINT_LAYER_WRAP(std::span<const float> values, std::string_view label, int kstp, int kper,
                           int ncol, int nrow, int layer, int print_code, int list_unit) {
    const int code = reduced_code(print_code);
    const PrintFormat& f = format_of(code);
    const Ruler r = wrap_ruler(code);
    write_title(label, kstp, kper, layer, list_unit, false);
    UTIL_PRINT_COLUMN_HEADING(1, ncol, r.indent, r.per_line, r.chars_per_column, list_unit);
    const std::string fmt = wrapped_row_format(f, f.wrap_count, 6, 8);
    for (int i = 1; i <= nrow; ++i) {
        std::span<const float> row = values.subspan(static_cast<std::size_t>(i - 1) * ncol,
                                                    static_cast<std::size_t>(ncol));
        fio::check_write(fio::write(list_unit, fmt, i, row));
    }
    fio::end_of_message();  // a printout, not the message of a stop that follows
}

// Label, step, period and layer are ignored, so the output starts at the column heading.
void UTIL_PRINT_DOUBLE_ARRAY_2D(DoubleView values, std::string_view, int, int, int ncol, int nrow, int,
                                int print_code, int list_unit) {
    print_double_rows(copy_out(values), ncol, nrow, print_code, list_unit);
    fio::end_of_message();  // a printout, not the message of a stop that follows
}

void UTIL_PRINT_DOUBLE_LAYER_WRAP(DoubleView values, std::string_view label, int kstp, int kper,
                                  int ncol, int nrow, int layer, int print_code, int list_unit) {
    write_title(label, kstp, kper, layer, list_unit, true);
    print_double_rows(copy_out(values), ncol, nrow, print_code, list_unit);
    fio::end_of_message();  // a printout, not the message of a stop that follows
}

void print_int_layer(std::span<const std::int32_t> values, int ncol, int nrow, int print_code,
                     int list_unit) {
    struct IntFormat {
        int per_line;
        const char* field;  // each value, with its separating blank
        int ruler_chars;
    };
    // ruler_chars must equal the field width plus its blank, if it has one: I11 with 1X gives 12.
    static constexpr IntFormat INT_FORMATS[9] = {
        {60, "I2", 2},          {40, ":,1X,I2", 3}, {30, ":,1X,I3", 4},
        {25, ":,1X,I4", 5},     {20, ":,1X,I5", 6}, {10, ":,1X,I11", 12},
        {25, ":,1X,I2", 3},     {15, ":,1X,I4", 5}, {10, ":,1X,I6", 7},
    };
    // Any other code falls back to 6, ten I11 values per line, the widest field.
    const int code = print_code >= 1 && print_code <= 9 ? print_code : 6;
    const IntFormat& f = INT_FORMATS[code - 1];
    UTIL_PRINT_COLUMN_HEADING(1, ncol, 4, f.per_line, f.ruler_chars, list_unit);
    const std::string group = std::to_string(f.per_line) + "(" + f.field + ")";
    // Continuation lines skip 5 columns, the width of 1X,I3,1X, so wrapped values stay under those
    // above. With code 6 the first value ends at 5 + 12 = 17, as does its column number: 4 + 12,
    // plus the heading's own 1X.
    const std::string fmt = "(1X,I3,1X," + group + ",:,/,(5X," + group + "))";
    for (int i = 1; i <= nrow; ++i) {
        std::span<const std::int32_t> row = values.subspan(static_cast<std::size_t>(i - 1) * ncol,
                                                           static_cast<std::size_t>(ncol));
        fio::check_write(fio::write(list_unit, fmt, i, row));
    }
    fio::end_of_message();  // a printout, not the message of a stop that follows
}

namespace {
// Code 0 puts ten values on a line, any other code five. Reversion reuses the group with its
// repeat count, so one format serves a list of any length.
std::string list_format(int print_code, const char* field) {
    return std::string("(") + (print_code == 0 ? "10" : "5") + "(:,1X," + field + "))";
}
}  // namespace

void print_real_list(std::span<const float> values, int print_code, int list_unit) {
    // substr(1) drops the opening parenthesis that "(1P," already supplies, giving for code 0
    // (1P,10(:,1X,G12.5)).
    fio::check_write(fio::write(list_unit, "(1P," + list_format(print_code, "G12.5").substr(1), values));
    fio::end_of_message();  // a printout, not the message of a stop that follows
}

void print_double_list(DoubleView values, int print_code, int list_unit) {
    const std::vector<double> v = copy_out(values);
    fio::check_write(fio::write(list_unit, "(1P," + list_format(print_code, "G12.5").substr(1),
                                std::span<const double>(v)));
    fio::end_of_message();  // a printout, not the message of a stop that follows
}

void print_int_list(std::span<const std::int32_t> values, int print_code, int list_unit) {
    fio::check_write(fio::write(list_unit, list_format(print_code, "I12"), values));
    fio::end_of_message();  // a printout, not the message of a stop that follows
}

}  // namespace pelorin

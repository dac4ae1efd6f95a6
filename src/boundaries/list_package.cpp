/*
 * Handles input, storage and budget output for packages that consist of a list of cells with a few
 * values each. A constant kind supplies texts, formats and row traits, while the package object
 * holds the state that the steps share. The define step reads the first record, fixes the columns
 * of a row and reserves the rows in X; the period step fills those rows, and a budget pass later
 * sends each flow to the listing, the buffer, the records and the totals. The steps must run in
 * that order, because columns and row count come from the earlier ones.
 */
#include "boundaries/list_package.hpp"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <span>

#include "basic/budget.hpp"
#include "utilities/budget_records.hpp"
#include "utilities/fortran_io.hpp"
#include "utilities/opener.hpp"
#include "utilities/stop.hpp"
#include "utilities/word_parser.hpp"

namespace pelorin {
namespace {

constexpr std::size_t AUX_NAME_LENGTH = 16;
constexpr int FIELD_WIDTH = 10;   // fixed-column fields of the first record and the rows

template <class... A>
void list(const SharedData& s, std::string_view format, const A&... items) {
    fio::check_write(fio::write(s.LIST_UNIT, format, items...));
}

// Serves lines whose number of items is known only at run time, such as rows with a varying number
// of species and auxiliary values.
void write_items(const SharedData& s, std::string_view format, const std::vector<fio::OutItem>& items) {
    fio::check_write(fio::write_items(s.LIST_UNIT, format, items));
}

// The message goes out before the stop, since nothing after stop_run is reached.
template <class... A>
[[noreturn]] void fail(const SharedData& s, const char* note, std::string_view format, const A&... items) {
    list(s, format, items...);
    stop_run(EXIT_INPUT_ERROR, note);
}

// A refusal at the place when there is one, else as the layout writes it.
template <class... A>
[[noreturn]] void refuse(const SharedData& s, std::string_view place, const char* note, std::string_view format,
                         const A&... items) {
    if (!place.empty()) refuse_layout(s, place, format, items...);
    fail(s, note, format, items...);
}

// The next record of the unit as one line of LIST_LINE_LENGTH characters.
std::string read_record_line(int unit) {
    std::string line;
    fio::check_read(fio::read_line(unit, line));
    // Short lines are filled with blanks so that fixed fields beyond the text can still be read;
    // longer lines are cut.
    line.resize(LIST_LINE_LENGTH, ' ');
    return line;
}


// ---------------------------------------------------------------- define

// The integers of the first record; the option words follow them in `line`
// from the returned column on.
int read_first_record(SharedData& s, ListPackage& p, const ListPackageKind& kind, std::string& line,
                      std::vector<int>& items) {
    line = read_record_line(p.unit);
    // The define step uses items 0 to 4 without a test, so a kind must ask for at least five
    // integers. Further ones end up in first_record_extra.
    const int n = kind.first_record_items;
    items.assign(static_cast<std::size_t>(n), 0);
    // Only the global flag can decide here, because the package's own free-format flag is one of
    // the integers still to be read.
    if (s.FREE_FORMAT_FLAG == 0) {
        const std::string format = "(" + std::to_string(n) + "I10)";
        fio::check_read(fio::read_from(line, format, std::span<std::int32_t>(items)));
        // With five items the integers fill columns 1 to 50 and the option words start at column
        // 51.
        return FIELD_WIDTH * n + 1;
    }
    LineWords words(line, p.unit, s.LIST_UNIT);
    for (int& v : items) v = words.integer();
    return words.cursor();
}

void open_unit(SharedData& s, int unit, const char* prompt, const char* type, int status_code, int form_code = 0) {
    open_package_unit(s, unit, prompt, LIST_PROMPT_LENGTH, type, status_code, form_code);
}

// The sign of the unit selects the output: positive means a file, negative means printing, and
// zero means neither. In RUN_MODE 2 a kind with a read prompt opens the file as a source of flows,
// and the line announcing a recording is then left out unless the kind asks for it.
void define_cbc_unit(SharedData& s, const ListPackage& p, const ListPackageKind& kind) {
    if (p.cbc_unit > 0) {
        const bool reading = s.RUN_MODE == 2 && kind.cbc_read_prompt != nullptr;
        if (!reading || kind.cbc_recorded_line_when_reading) list(s, kind.cbc_recorded_line, p.cbc_unit);
        if (reading)
            open_unit(s, p.cbc_unit, kind.cbc_read_prompt, kind.cbc_type, 1);
        else
            open_unit(s, p.cbc_unit, kind.cbc_save_prompt, kind.cbc_type, 0);
    }
    if (p.cbc_unit < 0) list(s, kind.cbc_printed_line);
}

// Mass fluxes exist only in transport runs, so RUN_MODE 0 neither prints a line nor opens a file.
void define_flux_unit(SharedData& s, const ListPackage& p, const ListPackageKind& kind) {
    if (s.RUN_MODE == 0) return;
    if (p.mass_flux_unit > 0) {
        list(s, kind.flux_recorded_line, p.mass_flux_unit);
        open_unit(s, p.mass_flux_unit, kind.flux_prompt, kind.flux_type, 0);
    }
    if (p.mass_flux_unit < 0) list(s, kind.flux_printed_line);
}

void print_file_lines(const SharedData& s, const ListPackage& p, const ListPackageKind& kind) {
    // The line announces a change of format, so it is omitted when the whole run is in free format
    // already.
    if (s.FREE_FORMAT_FLAG == 0 && p.PACKAGE_FREE_FLAG != 0) list(s, kind.free_format_line);
    if (p.NO_PRINT_FLAG != 0) list(s, kind.no_print_line);
}

// Option words: CBCALLOCATE or CBC, AUXILIARY or AUX and a name; any other
// word, or the end of the line, ends them.
void read_options(SharedData& s, ListPackage& p, const ListPackageKind& kind, std::string& line, int cursor) {
    p.CBC_ALLOCATE_FLAG = 0;
    p.AUX_COUNT = 0;
    LineWords words(line, p.unit, s.LIST_UNIT, cursor);
    for (;;) {
        const std::string word = words.upper();
        if (word == "CBCALLOCATE" || word == "CBC") {
            p.CBC_ALLOCATE_FLAG = 1;
            list(s, "(1X,'MEMORY IS ALLOCATED FOR CELL-BY-CELL BUDGET TERMS')");
        } else if (word == "AUXILIARY" || word == "AUX") {
            // The name is taken from the line even when the table of names is full. It is then
            // dropped, and the search goes on with the next option instead of mistaking the name
            // for one.
            const std::string name = words.upper();
            if (p.AUX_COUNT < LIST_MAX_AUX_NAMES) {
                std::string& kept = p.AUX_NAMES[static_cast<std::size_t>(p.AUX_COUNT)];
                kept = blank_padded(name, AUX_NAME_LENGTH);
                ++p.AUX_COUNT;
                list(s, kind.aux_line, kept);
            }
        } else {
            return;
        }
    }
}

// Row length and the columns of a row (see the header).
void lay_out_rows(const SharedData& s, ListPackage& p, const ListPackageKind& kind) {
    // Columns count from 1 and a column number of 0 means that the row has no such value. With two
    // own values, a flow column, three species, one auxiliary name and CBCALLOCATE, the flow is in
    // column 6, the concentrations in 7 to 9, the auxiliary value in 10 and the cell-by-cell flow
    // in 11.
    const bool transport = s.RUN_MODE != 0;
    int column = 4 + kind.own_values;
    p.flow_column = (transport && kind.transport_flow_column) ? column++ : 0;
    p.conc_column = 0;
    if (transport && kind.species_columns) {
        p.conc_column = column;
        column += s.NSPECI;
    }
    p.cbc_column = 0;
    // For kinds that ask for it, the cell-by-cell flow shares the transport flow column, or takes
    // that place ahead of the auxiliary values when there is no such column.
    if (p.CBC_ALLOCATE_FLAG != 0 && kind.cbc_in_flow_column) p.cbc_column = p.flow_column != 0 ? p.flow_column : column++;
    p.aux_column = column;
    column += p.AUX_COUNT;
    if (p.CBC_ALLOCATE_FLAG != 0 && p.cbc_column == 0) p.cbc_column = column++;

    // The length counts the cell-by-cell value even when it shares the flow column, so a row can
    // be longer than its columns need but never shorter.
    p.row_length = 3 + kind.own_values + p.AUX_COUNT + p.CBC_ALLOCATE_FLAG;
    if (transport) p.row_length += (kind.transport_flow_column ? 1 : 0) + (kind.species_columns ? s.NSPECI : 0);
}

void reserve_list(SharedData& s, ListPackage& p, const ListPackageKind& kind, std::string_view place) {
    // The reservation comes before the report because its size check bounds the product of maximum
    // and row length, which the next line forms as a plain int.
    p.list_at = reserve_list_elements(s, kind.id, kind.maximum_name, p.maximum, p.row_length, place);
    list(s, kind.elements_line, p.maximum * p.row_length);
    list(s, kind.total_line, s.ws.X_NEXT_FREE - 1);
}

// ---------------------------------------------------------------- period input

bool reads_free(const SharedData& s, const ListPackage& p) {
    return s.FREE_FORMAT_FLAG != 0 || p.PACKAGE_FREE_FLAG != 0;
}

// Kinds with rows_in_fixed_columns keep their rows in fixed fields even when the count record is
// read in free format.
bool rows_read_free(const SharedData& s, const ListPackage& p, const ListPackageKind& kind) {
    return reads_free(s, p) && !kind.rows_in_fixed_columns;
}

void print_table_head(const SharedData& s, const ListPackage& p, const ListPackageKind& kind) {
    const bool transport = s.RUN_MODE != 0;
    const std::string title(transport && kind.title_transport ? kind.title_transport : kind.title);
    std::vector<fio::OutItem> items = fio::out_items(title);
    const std::span<const std::string> names(p.AUX_NAMES.data(), static_cast<std::size_t>(p.AUX_COUNT));
    if (!names.empty()) items.push_back({fio::OutItem::Text, names.data(), names.size()});
    write_items(s, "(1X,/1X,A,5(2X,A))", items);
    const int dashes = transport && kind.dashes_transport > 0 ? kind.dashes_transport : kind.dashes;
    // Each auxiliary column takes 18 characters, two blanks and a 16-character name, so a rule of
    // 55 dashes grows to 91 with two names.
    const std::string rule(static_cast<std::size_t>(dashes + 18 * p.AUX_COUNT), '-');
    list(s, "(1X,A)", std::string(static_cast<std::size_t>(kind.rule_indent), ' ') + rule);
}

// The condition is the one lay_out_rows uses for conc_column; if the two drifted apart, store_row
// would write concentrations to column 0 or over other values.
int species_values(const SharedData& s, const ListPackageKind& kind) {
    return (s.RUN_MODE != 0 && kind.species_columns) ? s.NSPECI : 0;
}

// The values of one row from its line: fixed columns, then the auxiliary
// values as words; or every value as a word.
ListRowInput parse_row(SharedData& s, const ListPackage& p, const ListPackageKind& kind, std::string& line) {
    ListRowInput in;
    // Both vectors get their final size before the item lists are built, because the read stores
    // through those lists into the elements.
    in.concentrations.assign(static_cast<std::size_t>(species_values(s, kind)), 0.0f);
    in.aux.assign(static_cast<std::size_t>(p.AUX_COUNT), 0.0f);
    const std::span<float> own(in.values.data(), static_cast<std::size_t>(kind.own_values));
    int cursor = 1;
    const bool free_words = rows_read_free(s, p, kind);
    if (!free_words) {
        // Format and item list grow together and must stay in the same order. Two own values and
        // three species without a return cell give (3I10,2F10.0,3F10.0), which is 8 fields, so the
        // auxiliary words start at column 81.
        std::string format = "(3I10," + std::to_string(kind.own_values) + "F10.0";
        std::vector<fio::InItem> items = fio::in_items(std::span<std::int32_t>(in.cell), own);
        int fields = 3 + kind.own_values;
        if (kind.return_cell) {
            format += ",3I10,F10.0";
            const auto more = fio::in_items(std::span<std::int32_t>(in.return_cell), in.return_fraction);
            items.insert(items.end(), more.begin(), more.end());
            fields += 4;
        }
        if (!in.concentrations.empty()) {
            format += "," + std::to_string(in.concentrations.size()) + "F10.0";
            const auto more = fio::in_items(std::span<float>(in.concentrations));
            items.insert(items.end(), more.begin(), more.end());
            fields += static_cast<int>(in.concentrations.size());
        }
        format += ")";
        fio::check_read(fio::read_items_from(line, format, items));
        cursor = FIELD_WIDTH * fields + 1;
    }
    LineWords words(line, p.unit, s.LIST_UNIT, cursor);
    if (free_words) {
        for (int& v : in.cell) v = words.integer();
        for (float& v : own) v = words.real();
        if (kind.return_cell) {
            for (int& v : in.return_cell) v = words.integer();
            in.return_fraction = words.real();
        }
        for (float& v : in.concentrations) v = words.real();
    }
    // Auxiliary values are read as words in both layouts, from wherever the cursor stands after
    // the other values.
    for (float& v : in.aux) v = words.real();
    return in;
}

// The formats of a kind must accept this order: cell, own values, return cell and fraction if
// there is one, entry number, concentrations, auxiliary values. The values are shown as read,
// before any datum shift.
void echo_row(const SharedData& s, const ListPackageKind& kind, int entry, const ListRowInput& in) {
    std::vector<fio::OutItem> items = fio::out_items(std::span<const std::int32_t>(in.cell),
                                                     std::span<const float>(in.values.data(), kind.own_values));
    if (kind.return_cell) {
        const auto more = fio::out_items(std::span<const std::int32_t>(in.return_cell), in.return_fraction);
        items.insert(items.end(), more.begin(), more.end());
    }
    const auto rest = fio::out_items(entry, std::span<const float>(in.concentrations), std::span<const float>(in.aux));
    items.insert(items.end(), rest.begin(), rest.end());
    const bool wide = s.RUN_MODE != 0 && !in.aux.empty() && kind.echo_format_transport_aux;
    write_items(s, wide ? kind.echo_format_transport_aux : kind.echo_format, items);
}

// These tests guard later indexing, since cell_flow turns layer, row and column into a node number
// without testing them again.
void check_cells(const SharedData& s, const ListPackageKind& kind, int entry, const ListRowInput& in,
                 std::string_view place) {
    auto check_index = [&](const char* name, int value, const char* limit_name, int limit) {
        check_list_index(s, kind.id, kind.entry_name, entry, name, value, limit_name, limit, place);
    };
    check_index("LAYER", in.cell[0], "NLAY", s.NLAY);
    check_index("ROW", in.cell[1], "NROW", s.NROW);
    check_index("COLUMN", in.cell[2], "NCOL", s.NCOL);
    if (!kind.return_cell || in.return_cell[0] == 0) return;   // return layer 0: no return
    check_index("RETURN LAYER", in.return_cell[0], "NLAY", s.NLAY);
    check_index("RETURN ROW", in.return_cell[1], "NROW", s.NROW);
    check_index("RETURN COLUMN", in.return_cell[2], "NCOL", s.NCOL);
}

// The package's values of a row against their domains; the return fraction
// only where the drain has a return cell (without one it is never used).
void check_values(const SharedData& s, const ListPackageKind& kind, int entry, const ListRowInput& in,
                  std::string_view place) {
    auto check = [&](const InputItem* item, float value) {
        // A null item marks a value without a restricted domain, such as an elevation.
        if (item == nullptr) return;
        const std::string text = std::string(item->name) + " OF " + kind.entry_name + " " + std::to_string(entry);
        check_input_value_at(s, place, *item, static_cast<double>(value), text);
    };
    for (int k = 0; k < kind.own_values; ++k)
        check(kind.own_items[static_cast<std::size_t>(k)], in.values[static_cast<std::size_t>(k)]);
    if (kind.return_cell && in.return_cell[0] != 0) check(kind.return_fraction_item, in.return_fraction);
}

// The cell indices are kept as floats beside the values, which is exact for whole numbers up to
// 16777216; list_cell turns them back. The return cell and its fraction are not stored here and
// reach the package only through the row hook.
void store_row(SharedData& s, const ListPackage& p, const ListPackageKind& kind, int entry, const ListRowInput& in) {
    const View<float> row = p.row(s, entry);
    for (int k = 0; k < 3; ++k) row(static_cast<std::size_t>(k + 1)) = static_cast<float>(in.cell[static_cast<std::size_t>(k)]);
    for (int k = 0; k < kind.own_values; ++k) {
        const float v = in.values[static_cast<std::size_t>(k)];
        // Elevations are stored relative to the datum: 105 with a DATUM_ADJUSTMENT of 100 is kept
        // as 5.
        row(static_cast<std::size_t>(4 + k)) = kind.datum_adjusted[static_cast<std::size_t>(k)] ? v - s.DATUM_ADJUSTMENT : v;
    }
    for (std::size_t k = 0; k < in.concentrations.size(); ++k)
        row(static_cast<std::size_t>(p.conc_column) + k) = in.concentrations[k];
    for (std::size_t k = 0; k < in.aux.size(); ++k) row(static_cast<std::size_t>(p.aux_column) + k) = in.aux[k];
}

}  // namespace

// ---------------------------------------------------------------- pieces shared with other packages

void open_package_unit(SharedData& s, int unit, std::string_view prompt, int prompt_length, const char* type,
                       int status_code, int form_code) {
    // A unit that is already connected is left as it is, so several uses can name the same unit
    // without opening it twice.
    if (!fio::is_connected(unit))
        UTIL_OPEN_FILE(s, blank_padded(prompt, static_cast<std::size_t>(prompt_length)), type, status_code,
                       form_code, unit);
}

void check_list_maximum(const SharedData& s, const char* id, const char* maximum_name, int maximum,
                        std::string_view place) {
    // A maximum of zero is accepted; the list then holds no rows and any positive count is refused
    // later.
    if (maximum < 0)
        refuse(s, place, "negative list maximum", "(1X,/1X,A,': ',A,'(',I8,') IS LESS THAN 0')", std::string(id),
               std::string(maximum_name), maximum);
}

void check_list_index(const SharedData& s, const char* id, const char* entry_name, int entry, const char* name,
                      int value, const char* limit_name, int limit, std::string_view place) {
    if (value >= 1 && value <= limit) return;
    refuse(s, place, "list index outside the grid",
           "(1X,/1X,A,1X,A,I8,': ',A,'(',I8,') IS OUTSIDE 1 TO ',A,'(',I8,')')", std::string(id),
           std::string(entry_name), entry, std::string(name), value, std::string(limit_name), limit);
}

void check_list_grid_location(const SharedData& s, const char* id, const char* entry_name, int entry, bool cell,
                              int layer, int row, int column, std::string_view place) {
    // The layer is tested only when the location is a cell; otherwise just row and column have to
    // lie in the grid.
    if (cell) check_list_index(s, id, entry_name, entry, "LAYER", layer, "NLAY", s.NLAY, place);
    check_list_index(s, id, entry_name, entry, "ROW", row, "NROW", s.NROW, place);
    check_list_index(s, id, entry_name, entry, "COLUMN", column, "NCOL", s.NCOL, place);
}

// Elements of a list of `maximum` rows, or a stop when they do not fit in X.
int list_elements(const SharedData& s, const char* id, const char* maximum_name, int maximum, int row_length,
                  std::string_view place) {
    // The product is formed in 64 bits because it can exceed an int: 300000000 rows of 8 elements
    // make 2400000000, above the limit of 2147483647. Subtracting X_NEXT_FREE and a margin of 10
    // also leaves room for what X already holds.
    const std::int64_t elements = static_cast<std::int64_t>(maximum) * row_length;
    if (elements > static_cast<std::int64_t>(INT_MAX) - s.ws.X_NEXT_FREE - 10)
        refuse(s, place, "list too long for X",
               "(1X,/1X,A,': ',A,'(',I10,') MAKES THE LIST TOO LONG FOR THE X ARRAY')", std::string(id),
               std::string(maximum_name), maximum);
    return static_cast<int>(elements);
}

int reserve_list_elements(SharedData& s, const char* id, const char* maximum_name, int maximum, int row_length,
                          std::string_view place) {
    return s.ws.reserve_x(list_elements(s, id, maximum_name, maximum, row_length, place));
}

// Turns a message laid out over several lines into one line: each line loses its outer blanks,
// blank lines vanish and the rest is joined by single blanks. A blank line followed by "  A IS "
// and " BAD" becomes "A IS BAD".
std::string refusal_layout_text(const std::string& formatted) {
    std::string text;
    std::size_t from = 0;
    while (from <= formatted.size()) {
        // When no line break is left, find returns npos and the minimum falls back to the end of
        // the text, so the last line is handled like the others.
        const std::size_t end = std::min(formatted.find('\n', from), formatted.size());
        const std::string line = formatted.substr(from, end - from);
        const std::size_t first = line.find_first_not_of(' ');
        if (first != std::string::npos) {
            if (!text.empty()) text += ' ';
            text += line.substr(first, line.find_last_not_of(' ') - first + 1);
        }
        from = end + 1;
    }
    return text;
}

ListCell list_cell(const View<float>& row) {
    return {static_cast<int>(row(1)), static_cast<int>(row(2)), static_cast<int>(row(3))};
}

void define_list_package(SharedData& s, ListPackage& p, const ListPackageKind& kind) {
    p.unit = s.iunit(kind.slot);
    list(s, kind.banner, p.unit);
    open_unit(s, p.unit, kind.prompt, kind.type, 1, 1);
    p.count = 0;
    p.mass_flux_unit = 0;
    p.PACKAGE_FREE_FLAG = 0;
    p.NO_PRINT_FLAG = 0;

    std::string line;
    std::vector<int> items;
    const int cursor = read_first_record(s, p, kind, line, items);
    // The place is taken while the first record is the latest one read, so that a refused maximum
    // is reported against that record.
    const std::string place = input_place(p.unit);
    p.maximum = items[0];
    p.cbc_unit = items[1];
    p.mass_flux_unit = items[2];
    p.PACKAGE_FREE_FLAG = items[3];
    p.NO_PRINT_FLAG = items[4];
    p.first_record_extra.assign(items.begin() + 5, items.end());
    // Clearing the unit here lets later code test mass_flux_unit alone, without asking for the run
    // mode again.
    if (s.RUN_MODE == 0) p.mass_flux_unit = 0;

    list(s, kind.maximum_line, p.maximum);
    check_list_maximum(s, kind.id, kind.maximum_name, p.maximum, place);
    define_cbc_unit(s, p, kind);
    define_flux_unit(s, p, kind);
    // The two orders differ only in the sequence of the printed lines; the same flags and names
    // result.
    if (kind.options_before_file_lines) {
        read_options(s, p, kind, line, cursor);
        print_file_lines(s, p, kind);
    } else {
        print_file_lines(s, p, kind);
        read_options(s, p, kind, line, cursor);
    }
    // The layout needs the auxiliary count and the CBC flag from read_options, and the reservation
    // needs the row length from the layout, so this order is fixed.
    lay_out_rows(s, p, kind);
    reserve_list(s, p, kind, place);
}

// Repeats both size tests on the present maximum and row length without reserving anything; the
// element count is computed only for its check.
void check_list_maximum(const SharedData& s, const ListPackage& p, const ListPackageKind& kind,
                        std::string_view place) {
    check_list_maximum(s, kind.id, kind.maximum_name, p.maximum, place);
    list_elements(s, kind.id, kind.maximum_name, p.maximum, p.row_length, place);
}

void read_list_period(SharedData& s, ListPackage& p, const ListPackageKind& kind, const ListRowHook& hook) {
    list(s, kind.period_banner ? kind.period_banner : kind.banner, p.unit);
    int n = 0;
    if (reads_free(s, p))
        fio::check_read(fio::read_list(p.unit, n));
    else
        fio::check_read(fio::read(p.unit, "(I10)", n));
    read_list_entries(s, p, kind, n, input_place(p.unit), hook);
}

void read_list_entries(SharedData& s, ListPackage& p, const ListPackageKind& kind, int n, std::string_view count_place,
                       const ListRowHook& hook) {
    // A negative count keeps the previous count and rows untouched, whereas zero empties the list
    // for this period.
    if (n < 0) {
        list(s, kind.reuse_line);
        return;
    }
    // This test keeps the rows inside the space reserved for the maximum; a count equal to the
    // maximum still fits.
    if (n > p.maximum) refuse_layout(s, count_place, kind.too_many_line, n, p.maximum);
    p.count = n;
    list(s, kind.count_line, n);
    if (n == 0) return;
    if (p.NO_PRINT_FLAG == 0) print_table_head(s, p, kind);
    for (int entry = 1; entry <= n; ++entry) {
        std::string line = read_record_line(p.unit);
        const ListRowInput in = parse_row(s, p, kind, line);
        // The row is echoed before it is checked, so the listing shows the offending values when a
        // check stops the run. Only a checked row is stored.
        if (p.NO_PRINT_FLAG == 0) echo_row(s, kind, entry, in);
        const std::string place = input_place(p.unit);
        check_cells(s, kind, entry, in, place);
        check_values(s, kind, entry, in, place);
        store_row(s, p, kind, entry, in);
        // The hook runs after the row is stored, so it may rely on the stored values or change
        // them.
        if (hook) hook(entry, in);
    }
}

// ---------------------------------------------------------------- budget

int list_cbc_mode(int cbc_unit, int icbcfl) {
    if (cbc_unit < 0) return icbcfl != 0 ? -1 : 0;
    if (cbc_unit > 0 && icbcfl != 0) return icbcfl == 2 ? 2 : 1;
    return 0;
}

// The mode is fixed here from the current ICBCFL and the totals grow with each flow, so every
// budget calculation needs a pass of its own.
ListBudgetPass::ListBudgetPass(SharedData& s, ListPackage& p, const ListPackageKind& kind, int output_flag)
    : s_(s), p_(p), kind_(kind), output_flag_(output_flag), mode_(list_cbc_mode(p.cbc_unit, s.ICBCFL)) {}

// cell_flow adds into BUFF, so whatever it held before must be cleared first or it would end up in
// the record.
void ListBudgetPass::clear_buffer() {
    const View<float> buff = s_.BUFF();
    std::fill(buff.begin(), buff.end(), 0.0f);
}

// The number of entries is written ahead of the flows, so the caller must then deliver exactly
// that many list entries, zero flows included.
void ListBudgetPass::list_header(int entries) {
    if (mode_ != 2 || !records()) return;
    UBDSV2(s_.KSTP, s_.KPER, kind_.label, p_.cbc_unit, s_.NCOL, s_.NROW, s_.NLAY, entries, s_.LIST_UNIT, s_.DELT,
           s_.PERTIM, s_.TOTIM);
}

void ListBudgetPass::list_entry(const ListCell& cell, float q) {
    if (mode_ != 2 || !records()) return;
    UTIL_BUDGET_LIST_ENTRY(p_.cbc_unit, s_.NCOL, s_.NROW, cell.column, cell.row, cell.layer, q);
}

void ListBudgetPass::print_flow(int entry, const ListCell& cell, double q, const ListCell* return_cell,
                                double returned) {
    if (mode_ != -1 || !records()) return;
    // The heading is printed with the first flow, so a pass that prints no flow leaves no heading
    // behind.
    if (!printed_header_) {
        list(s_, "(1X,/1X,A,'   PERIOD',I8,'   STEP',I8)", std::string(kind_.label), s_.KPER, s_.KSTP);
        printed_header_ = true;
    }
    // Without a return cell the format receives five items, with one it receives nine, so the flow
    // line of the kind must suit both cases that occur.
    if (return_cell == nullptr) {
        list(s_, kind_.flow_line, entry, cell.layer, cell.row, cell.column, q);
        return;
    }
    list(s_, kind_.flow_line, entry, cell.layer, cell.row, cell.column, q, return_cell->layer, return_cell->row,
         return_cell->column, returned);
}

// Flows of entries in the same cell add up in the buffer. With counted false the flow still
// reaches the buffer and the nodal balance but stays out of the package totals.
void ListBudgetPass::cell_flow(const ListCell& cell, double q, bool counted) {
    const int n = s_.node(cell.layer, cell.row, cell.column);
    if (mode_ != 0) {
        float& b = s_.BUFF()(static_cast<std::size_t>(n));
        b += static_cast<float>(q);
    }
    BUDGET_ADD_NODE_FLOW(s_, n, q);
    if (!counted) return;
    if (q > 0.0) rate_in += q;
    // Outflow is collected as a positive number: q = -3 raises rate_out by 3.
    if (q < 0.0) rate_out -= q;
}

void ListBudgetPass::store_flow(const View<float>& row, double q) {
    // The transport flow column is filled in RUN_MODE 1 only, although it is laid out in every
    // transport run; the cell-by-cell column is filled whenever it exists.
    if (s_.RUN_MODE == 1 && p_.flow_column != 0) row(static_cast<std::size_t>(p_.flow_column)) = static_cast<float>(q);
    if (p_.cbc_column != 0) row(static_cast<std::size_t>(p_.cbc_column)) = static_cast<float>(q);
}

// Inactive entries are neither printed nor counted, but they still write their list record and
// overwrite the stored flow, which keeps the record count right and leaves no old value in the
// row.
void ListBudgetPass::row_flow(const ListEntry& e, double q) {
    if (e.active) {
        print_flow(e.entry, e.cell, q);
        cell_flow(e.cell, q);
    }
    list_entry(e.cell, static_cast<float>(q));
    store_flow(e.row, q);
}

// Must follow the last flow, because the array record and the totals are complete only then. The
// budget term does not depend on write_record, so an empty list still reports zero rates.
void ListBudgetPass::finish(bool write_record) {
    if (mode_ == 1 && records() && write_record) {
        const View<float> buff = s_.BUFF();
        UBUDSV(s_, s_.KSTP, s_.KPER, kind_.label, p_.cbc_unit, std::span<const float>(buff.data(), buff.size()),
               s_.NCOL, s_.NROW, s_.NLAY, s_.LIST_UNIT, s_.PERTIM, s_.TOTIM);
    }
    if (output_flag_ != 0) BUDGET_ADD_TERM(s_, kind_.label, rate_in, rate_out);
}

// Does not return to the caller, since fail ends the run.
void report_allocation_failure(SharedData& s, std::string_view name) {
    fail(s, "allocation failed", "(1X,'allocating ',A,' failed')", std::string(name));
}

}  // namespace pelorin

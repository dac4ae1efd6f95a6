/*
 * Opens a solver's input file and reads its records into variables the caller describes as a list
 * of typed pointers. The order of that list is the order of the values in the record, in both
 * formats.
 */
#include "solvers/cell_solver_input.hpp"

#include <cstdint>
#include <string>
#include <vector>

#include "utilities/fortran_io.hpp"
#include "utilities/opener.hpp"
#include "utilities/word_parser.hpp"

namespace pelorin {

namespace {
// Free-format records are taken apart in a line of this many characters.
constexpr int FREE_LINE_LENGTH = 200;
}  // namespace

void open_solver_file(SharedData& s, std::string_view prompt, std::string_view type, int unit) {
    if (!fio::is_connected(unit)) UTIL_OPEN_FILE(s, prompt, type, 1, 1, unit);
}

void read_solver_record(SharedData& s, int unit, bool free_format, std::string_view fixed_format,
                        std::initializer_list<SolverField> fields) {
    if (!free_format) {
        std::vector<fio::InItem> items;
        items.reserve(fields.size());
        for (const SolverField& f : fields) {
            // The kind must match the variable behind the untyped pointer, since the value is
            // stored through it without any further check.
            if (f.kind == SolverField::Integer)
                items.push_back({fio::InItem::Int, f.value, 1, -1});
            else
                items.push_back({fio::InItem::Real4, f.value, 1, -1});
        }
        fio::check_read(fio::read_items(unit, fixed_format, items));
        return;
    }
    std::string line;
    fio::check_read(fio::read_line(unit, line));
    // Pads a short line with blanks and cuts a longer one, so words beyond character 200 are not
    // seen.
    line.resize(FREE_LINE_LENGTH, ' ');
    // The cursor lives outside the loop to carry the position in the line from one field to the
    // next.
    int cursor = 1, start = 0, end = 0;
    for (const SolverField& f : fields) {
        int i = 0;
        float r = 0.0f;
        if (f.kind == SolverField::Integer) {
            UTIL_PARSE_WORD(line, cursor, start, end, WORD_INTEGER, i, r, s.LIST_UNIT, unit);
            *static_cast<int*>(f.value) = i;
        } else {
            UTIL_PARSE_WORD(line, cursor, start, end, WORD_REAL, i, r, s.LIST_UNIT, unit);
            *static_cast<float*>(f.value) = r;
        }
    }
}

}  // namespace pelorin

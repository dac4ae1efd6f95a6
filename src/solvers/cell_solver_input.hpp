#pragma once
// Input helpers of the conjugate-gradient and direct cell solvers: opening
// the package file when the name file has not connected it, reading one
// record either in fixed 10-column fields or as free-format words taken
// apart by the word parser, and a checked listing line.
#include <initializer_list>
#include <string_view>

#include "basic/shared_data.hpp"
#include "utilities/fortran_io.hpp"

namespace pelorin {

// One value of a solver input record.
struct SolverField {
    enum Kind { Integer, Real } kind;
    void* value;  // int* or float*
};
inline SolverField integer_field(int& v) { return {SolverField::Integer, &v}; }
inline SolverField real_field(float& v) { return {SolverField::Real, &v}; }

// Opens the package file on |unit| through UTIL_OPEN_FILE (status old,
// formatted) unless the unit is connected already.
void open_solver_file(SharedData& s, std::string_view prompt, std::string_view type, int unit);

// Reads one record of |unit|: with |free_format| false by |fixed_format|
// (the fields in the given order), else as blank- or comma-separated words
// of one line, a missing word reading as 0. A record that cannot be read, or
// the end of the file, ends the run with the file layer's console message; a
// word that does not convert ends it with the word parser's message.
void read_solver_record(SharedData& s, int unit, bool free_format, std::string_view fixed_format,
                        std::initializer_list<SolverField> fields);

// One line of text, or one formatted write, on the listing; a failed write
// ends the run with "Error: in writing the output file" on the console.
inline void write_listing_line(int unit, std::string_view text) {
    fio::check_write(fio::write_line(unit, text));
}
template <class... A>
void write_listing(int unit, std::string_view format, const A&... items) {
    fio::check_write(fio::write(unit, format, items...));
}

}  // namespace pelorin

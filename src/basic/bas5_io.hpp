#pragma once
// Small I/O helpers of the basic model's routines: checked listing writes,
// checked reads with the console messages of the file layer, and fixed-
// length text records as the word parser expects them.
#include <string>
#include <string_view>

#include "utilities/fortran_io.hpp"
#include "utilities/stop.hpp"

namespace pelorin::bas5_io {

// A record cut or blank-padded to exactly `length` characters.
inline std::string fixed_length(std::string text, std::size_t length) {
    text.resize(length, ' ');
    return text;
}

// The first read failures of the basic-package file wait for the user's
// Enter before the run stops.
inline void check_read_waiting(fio::Io result) {
    if (result == fio::Io::Ok) return;
    fio::write_line(0, result == fio::Io::End ? " Error: End of the file"
                                              : " Error: In reading the input file");
    fio::report_read_failure(result);
    fio::console_wait();
    stop_run(EXIT_INPUT_ERROR);
}

inline void check_write_waiting(bool ok) {
    if (ok) return;
    fio::write_line(0, " Error: in writing the output file");
    fio::console_wait();
    stop_run(EXIT_INPUT_ERROR);
}

// Writes by a format and stops the run (through the file layer's console
// message) when the write fails.
template <class... A>
void put(int unit, std::string_view format, const A&... items) {
    fio::check_write(fio::write(unit, format, items...));
}

// The same, waiting for the Enter key before the stop.
template <class... A>
void put_waiting(int unit, std::string_view format, const A&... items) {
    check_write_waiting(fio::write(unit, format, items...));
}

// One empty line.
inline void blank_line(int unit) { fio::check_write(fio::write_line(unit, "")); }
inline void blank_line_waiting(int unit) { check_write_waiting(fio::write_line(unit, "")); }

// Reads the next record of a formatted unit as text of `length` characters.
inline fio::Io read_record_text(int unit, std::string& line, std::size_t length) {
    fio::Io r = fio::read_line(unit, line);
    line = fixed_length(std::move(line), length);
    return r;
}

}  // namespace pelorin::bas5_io

#pragma once
// Reads, writes and stops of the land-use package, shared by its input,
// advance and property-update sources.
//
// Failures of the land-use file and the listing write their text on the
// console, wait for one line from the console (returning at end of input)
// and stop the run with the same text. Stops of the package's own checks
// write their lines on the listing and the console first; those about a
// record name its file and line before the first line.
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

#include "basic/shared_data.hpp"
#include "utilities/fortran_io.hpp"
#include "utilities/input_checks.hpp"
#include "utilities/stop.hpp"

namespace pelorin::lup1 {

inline constexpr const char* READ_ERROR = "ERROR: IN READING THE INPUT FILE";
inline constexpr const char* END_OF_FILE = "ERROR: INPUT FILE IS INCOMPLETE";
inline constexpr const char* WRITE_ERROR = "ERROR: IN WRITING TO OUTPUT FILE";
inline constexpr const char* BANNER =
    "('0','LUP1 -- LAND USE CHANGE PACKAGE, 08/25/06 ',' INPUT READ FROM UNIT',I3)";

// The property names, in the order of the property codes.
inline constexpr const char* LUCNAME[9] = {
    "X-FRICTION COEFFICIENT (OLF)",   "Y-FRICTION COEFFICIENT (OLF)",     "BOTTOM LEAKANCE (OLF)",
    "RILL STORAGE HEIGHT (OLF)",      "OBSTRUCTION STORAGE HEIGHT (OLF)", "CANOPY STORAGE PARAMETER (IPT)",
    "LEAF AREA INDEX (IPT)",          "CROP COEFFICIENT (IPT)",           "ROOT ZONE DIST. FUNC. (IPT)",
};

// Console text, the wait, the stop with the same text. After a failed read
// (`read` not Ok) the place of that read and what it read follow the first
// text.
[[noreturn]] inline void stop_waiting(std::string_view text, fio::Io read = fio::Io::Ok) {
    fio::write_line(0, text);
    if (read != fio::Io::Ok) fio::report_read_failure(read);
    fio::console_wait();
    fio::write_line(0, text);
    stop_run(EXIT_INPUT_ERROR, std::string(text));
}

inline void check_input(fio::Io result) {
    if (result == fio::Io::Ok) return;
    stop_waiting(result == fio::Io::End ? END_OF_FILE : READ_ERROR, result);
}

inline void check_listing(bool ok) {
    if (!ok) stop_waiting(WRITE_ERROR);
}

template <class... A>
void put(const SharedData& s, std::string_view format, const A&... items) {
    check_listing(fio::write(s.LIST_UNIT, format, items...));
}

inline void put_line(const SharedData& s, std::string_view text) { check_listing(fio::write_line(s.LIST_UNIT, text)); }

// The lines on the listing and the console, then the stop (no wait).
[[noreturn]] inline void stop_listed(const SharedData& s, std::initializer_list<std::string_view> lines) {
    for (std::string_view line : lines) {
        put_line(s, line);
        fio::write_line(0, line);
    }
    stop_run(EXIT_INPUT_ERROR, std::string(*lines.begin()));
}

// A refusal of the record read at `place` (as input_place() gave it, or
// kept since): the first line after the place, the others below it, each
// on the listing and the console; returns the first line.
inline std::string list_refusal(const SharedData& s, std::string_view place,
                                std::initializer_list<std::string_view> lines) {
    const std::string first = refusal_line(place, *lines.begin());
    bool first_line = true;
    for (std::string_view line : lines) {
        const std::string text = first_line ? first : std::string(line);
        first_line = false;
        put_line(s, text);
        fio::write_line(0, text);
    }
    return first;
}

// The refusal, then the stop (no wait).
[[noreturn]] inline void refuse_listed(const SharedData& s, std::string_view place,
                                       std::initializer_list<std::string_view> lines) {
    stop_run(EXIT_INPUT_ERROR, list_refusal(s, place, lines));
}

// The refusal, the wait for a line from the console, then the stop.
[[noreturn]] inline void refuse_waiting(const SharedData& s, std::string_view place,
                                        std::initializer_list<std::string_view> lines) {
    const std::string first = list_refusal(s, place, lines);
    fio::console_wait();
    stop_run(EXIT_INPUT_ERROR, first);
}

// One record of n values: fixed 10-column fields, ten to a line and
// continuing on the next lines (`descriptor` "I10" or "F10.0"), or
// list-directed when `free` holds. A record of no values still takes a line.
template <class T>
void read_values(int unit, bool free, std::span<T> values, const char* descriptor) {
    if (values.empty()) {
        std::string line;
        check_input(fio::read_line(unit, line));
        return;
    }
    const std::string format = free ? std::string("*") : "(10" + std::string(descriptor) + ")";
    check_input(fio::read(unit, format, values));
}

// A list-directed record of values.
template <class T>
void read_list_values(int unit, std::span<T> values) {
    if (values.empty()) {
        std::string line;
        check_input(fio::read_line(unit, line));
        return;
    }
    check_input(fio::read(unit, "*", values));
}

// Text without its trailing blanks.
inline std::string trimmed(std::string text) {
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

}  // namespace pelorin::lup1

#pragma once
// Listing and record helpers of the transport input routines.
#include <string>
#include <string_view>
#include <utility>

#include "basic/shared_data.hpp"
#include "utilities/fortran_io.hpp"
#include "utilities/stop.hpp"

namespace pelorin::tra1_io {

// One formatted write to the listing; a failed write stops the run.
template <class... A>
void list(const SharedData& s, std::string_view format, const A&... items) {
    fio::check_write(fio::write(s.LIST_UNIT, format, items...));
}

// One record of a transport input file: its fixed form, or list-directed
// when the basic option FREE is on. A record that cannot be read is named
// on the listing ("ERROR READING <what> OF THE BTN FILE"), then the console
// gets the read-error or end-of-file line and the run stops.
template <class... A>
void read_record_as(const SharedData& s, int unit, std::string_view what, std::string_view format, A&... items) {
    const fio::Io result = fio::read(unit, format, items...);
    if (result == fio::Io::Ok) return;
    list(s, "(1X,'ERROR READING ',A,' OF THE BTN FILE')", std::string(what));
    fio::check_read(result);
}
template <class... A>
void read_record(const SharedData& s, int unit, std::string_view what, std::string_view fixed_format, A&... items) {
    read_record_as(s, unit, what, s.FREE_FORMAT_FLAG != 0 ? std::string_view("*") : fixed_format, items...);
}

// One record of a prescribed-concentration or prescribed-head
// concentration file: fixed form, or list-directed with FREE. A failed read
// prints the read-error or end-of-file line and stops the run.
template <class... A>
void read_input(const SharedData& s, int unit, std::string_view fixed_format, A&&... items) {
    fio::check_read(fio::read(unit, s.FREE_FORMAT_FLAG != 0 ? std::string_view("*") : fixed_format,
                              std::forward<A>(items)...));
}

}  // namespace pelorin::tra1_io

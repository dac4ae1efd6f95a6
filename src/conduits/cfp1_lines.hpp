#pragma once
// The three kinds of line the conduit routines write besides fixed layouts
// (those go through write_listing): a line in list form on the listing, a
// text as it stands on the listing, and a text as it stands on the console;
// and the refusals that the console gets as they are found.
// A write that fails stops the run with the file layer's message.
#include <string_view>

#include "basic/shared_data.hpp"
#include "utilities/fortran_io.hpp"
#include "utilities/input_checks.hpp"

namespace pelorin::conduit_lines {

template <class... A>
void list_free(const SharedData& s, const A&... items) {
    fio::check_write(fio::write_list(s.LIST_UNIT, items...));
}
inline void list_text(const SharedData& s, std::string_view text) {
    fio::check_write(fio::write_line(s.LIST_UNIT, text));
}
inline void console_text(std::string_view text) { fio::check_write(fio::write_line(0, text)); }
// A line in list form on the console.
template <class... A>
void console_free(const A&... items) {
    fio::check_write(fio::write_list(0, items...));
}
// A refusal whose message goes to the console where it is found, then to
// the listing as refuse_input writes it: the console shows it alone, not
// after the listing lines that led to it.
[[noreturn]] inline void refuse_on_console(const SharedData& s, std::string_view place, std::string_view text) {
    console_text(refusal_line(place, text));
    refuse_input(s, place, text);
}
// One write by a fixed layout on the console.
template <class... A>
void console_layout(std::string_view format, const A&... items) {
    fio::check_write(fio::write(0, format, items...));
}

}  // namespace pelorin::conduit_lines

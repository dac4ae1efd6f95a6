#pragma once
// The three kinds of line the conduit routines write besides fixed layouts
// (those go through write_listing): a line in list form on the listing, a
// text as it stands on the listing, and a text as it stands on the console.
// A write that fails stops the run with the file layer's message.
#include <string_view>

#include "basic/shared_data.hpp"
#include "utilities/fortran_io.hpp"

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
// One write by a fixed layout on the console.
template <class... A>
void console_layout(std::string_view format, const A&... items) {
    fio::check_write(fio::write(0, format, items...));
}

}  // namespace pelorin::conduit_lines

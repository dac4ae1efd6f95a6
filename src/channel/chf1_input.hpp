#pragma once
// The reading and checking steps that the channel package's define, static
// and period input share: its listing writes and record reads with the
// package's own failure texts, the range checks of values read, and the
// overland node above a cell.
#include <string>
#include <string_view>

#include "basic/shared_data.hpp"
#include "utilities/fortran_io.hpp"

namespace pelorin::chf1 {

constexpr const char* ID = "CHF1";
constexpr std::size_t RECORD_LENGTH = 132;
constexpr std::size_t LABEL_LENGTH = 24;

// One console line in list form.
template <class... A>
void console(const A&... items) {
    fio::write_list(0, items...);
}

// One console line holding `text` exactly as given.
inline void console_text(const char* text) { fio::write(0, "(A)", std::string(text)); }

// A failed write of the listing: "ERROR: IN WRITING THE OUTPUT FILE" on the
// console and the stop.
void check_listing_write(bool ok);

// Writes by the format on the listing.
template <class... A>
void listing(const SharedData& s, std::string_view format, const A&... items) {
    check_listing_write(fio::write(s.LIST_UNIT, format, items...));
}
// One listing line in list form.
template <class... A>
void listing_list(const SharedData& s, const A&... items) {
    check_listing_write(fio::write_list(s.LIST_UNIT, items...));
}

// A failed read of a channel record: "ERROR: END OF THE FILE" with "INPUT
// FILE END REACHED", or "ERROR: IN READING THE INPUT FILE" with "INPUT FILE
// READING ERROR", on the console; then the stop.
void check_record(fio::Io result);

// Reads the next record of the unit as text of RECORD_LENGTH characters.
std::string read_record(int unit);

// Reads one record of the input file: in fixed columns by `fixed_format`
// when FREE_FORMAT_FLAG is 0, else list-directed (the items may run over
// several lines).
template <class... A>
void read_items(const SharedData& s, int unit, std::string_view fixed_format, A&&... items) {
    check_record(s.FREE_FORMAT_FLAG == 0 ? fio::read(unit, fixed_format, items...) : fio::read_list(unit, items...));
}

// Refuses a value read outside low..high, at `place` (input_place() of the
// record that holds it, or last_array_place() for an array): " File
// m.chf, line 4: CHF1 <record> <entry>: <name>(<value>) IS OUTSIDE <low> TO
// <limit name>(<high>)". An entry of 0 is left out of the message.
void check_range(const SharedData& s, std::string_view place, const char* record, int entry, const char* name,
                 int value, int low, const char* limit_name, int high);
// Refuses, at `place`, a number given twice in one list.
[[noreturn]] void stop_given_twice(const SharedData& s, std::string_view place, const char* record, int entry,
                                   const char* name, int value);

// The overland node (1..NCOL NROW) above subsurface cell `cell`: the cell's
// position in its layer.
inline int overland_node_above(const SharedData& s, int cell) {
    const int per_layer = s.NCOL * s.NROW;
    return (cell - 1) % per_layer + 1;
}

// The channel offset: global node of segment k is the offset + k.
inline int channel_offset(const SharedData& s) { return s.SUBSURFACE_NODE_COUNT + s.OLF_NODE_COUNT; }

// An array name of the readers, blank-padded to 24 characters.
std::string label(std::string_view text);

}  // namespace pelorin::chf1

#pragma once
// The Fortran-style file layer: one table of units, each connected to a file
// in one of four forms, and the formatted, list-directed and unformatted
// transfers on them. Every other part of the program does its I/O here.
//
// Units. Unit 6 is the listing file; while nothing is connected to it, output
// to unit 6 goes to the console. Unit 0 is always the console for output, and
// reading unit 5 (when nothing is connected to it) reads the console input.
// The console is standard output.
//
// Formats. A format is a run-time text in the layout notation, with or
// without its outer parentheses: quoted texts ('...' or "..."), nX, Tn, TLn,
// TRn, Iw, Iw.m, Fw.d, Ew.d, Ew.dEe, Dw.d, Gw.d, ESw.d, kP, A, Aw, Lw, /, :,
// BN, BZ, SP, SS, S, repeat counts and nested groups with reversion at the
// last group of the outermost level. A value too wide for its field fills it
// with asterisks. Parsed formats are cached, so a format text may be passed
// on every call.
//
// Errors. Transfers return an Io result (or false for writes) and never stop
// the run themselves; the caller writes the message its routine prescribes
// and calls stop_run(). check_read() and check_write() do that for the
// common console messages.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pelorin::fio {

enum class Form {
    Formatted,  // sequential text, one line per record
    Framed,     // sequential unformatted, each record between 4-byte length markers
    Stream,     // raw binary, no markers
    Direct,     // direct access, fixed record length in bytes
};

enum class Status { Old, New, Unknown, Replace, Scratch };

enum class Io { Ok = 0, End = -1, Error = 1 };

// ---------------------------------------------------------------- unit table

// Connects a file to a unit. Returns false (and connects nothing) when the
// file cannot be opened: Old and the file is missing, New and it exists, or
// the system refuses. Trailing blanks of the path are ignored. A unit already
// connected is closed first. record_length is used by Form::Direct only.
bool open(int unit, std::string_view path, Form form, Status status, int record_length = 0);
bool is_connected(int unit);
std::string connected_path(int unit);  // "" when not connected
Form connected_form(int unit);         // Formatted when not connected
void close(int unit, bool delete_file = false);
void rewind(int unit);
bool backspace(int unit);               // one record (one line for text)
void flush(int unit);
void flush_all();
void close_all();                       // flushes and closes every connected unit
void reset_for_tests();                 // close_all() and forget every connection

// Opaque file position of a sequential unit, for going back to a record that
// spans several lines.
std::int64_t tell(int unit);
bool seek(int unit, std::int64_t position);

// ---------------------------------------------------------------- console

// Reads one line from standard input; End at end of input.
Io console_read_line(std::string& line);
// Waits for the Enter key; returns at end of input, so a run without input
// never hangs.
void console_wait();

// ---------------------------------------------------------------- text records

// Reads the next record of a formatted unit, without its line end; a trailing
// carriage return is dropped.
Io read_line(int unit, std::string& line);
// Writes one record. False when the write fails.
bool write_line(int unit, std::string_view text);

// ---------------------------------------------------------------- items

// Type-erased references to the values of one transfer.
struct OutItem {
    enum Kind : std::uint8_t { Int, Real4, Real8, Text, Logical };
    Kind kind;
    const void* data;
    std::size_t count;   // number of values (Text: number of strings)
};

struct InItem {
    enum Kind : std::uint8_t { Int, Real4, Real8, Text, Logical };
    Kind kind;
    void* data;          // Text: std::string*
    std::size_t count;
    int text_length;     // Text: the declared length of the character item (-1: as read)
};

// A character item of fixed declared length, as in CHARACTER*n.
struct Chars {
    std::string& text;
    int length;
};

namespace detail {
inline void add(std::vector<OutItem>& v, const std::int32_t& x) { v.push_back({OutItem::Int, &x, 1}); }
inline void add(std::vector<OutItem>& v, const float& x) { v.push_back({OutItem::Real4, &x, 1}); }
inline void add(std::vector<OutItem>& v, const double& x) { v.push_back({OutItem::Real8, &x, 1}); }
inline void add(std::vector<OutItem>& v, const bool& x) { v.push_back({OutItem::Logical, &x, 1}); }
inline void add(std::vector<OutItem>& v, const std::string& x) { v.push_back({OutItem::Text, &x, 1}); }
void add(std::vector<OutItem>& v, const char* x);
void add(std::vector<OutItem>& v, std::string_view x);
inline void add(std::vector<OutItem>& v, std::span<const std::int32_t> x) { v.push_back({OutItem::Int, x.data(), x.size()}); }
inline void add(std::vector<OutItem>& v, std::span<const float> x) { v.push_back({OutItem::Real4, x.data(), x.size()}); }
inline void add(std::vector<OutItem>& v, std::span<const double> x) { v.push_back({OutItem::Real8, x.data(), x.size()}); }
inline void add(std::vector<OutItem>& v, std::span<std::int32_t> x) { v.push_back({OutItem::Int, x.data(), x.size()}); }
inline void add(std::vector<OutItem>& v, std::span<float> x) { v.push_back({OutItem::Real4, x.data(), x.size()}); }
inline void add(std::vector<OutItem>& v, std::span<double> x) { v.push_back({OutItem::Real8, x.data(), x.size()}); }
inline void add(std::vector<OutItem>& v, std::span<const std::string> x) { v.push_back({OutItem::Text, x.data(), x.size()}); }

inline void add(std::vector<InItem>& v, std::int32_t& x) { v.push_back({InItem::Int, &x, 1, -1}); }
inline void add(std::vector<InItem>& v, float& x) { v.push_back({InItem::Real4, &x, 1, -1}); }
inline void add(std::vector<InItem>& v, double& x) { v.push_back({InItem::Real8, &x, 1, -1}); }
inline void add(std::vector<InItem>& v, bool& x) { v.push_back({InItem::Logical, &x, 1, -1}); }
inline void add(std::vector<InItem>& v, std::string& x) { v.push_back({InItem::Text, &x, 1, -1}); }
inline void add(std::vector<InItem>& v, Chars x) { v.push_back({InItem::Text, &x.text, 1, x.length}); }
inline void add(std::vector<InItem>& v, std::span<std::int32_t> x) { v.push_back({InItem::Int, x.data(), x.size(), -1}); }
inline void add(std::vector<InItem>& v, std::span<float> x) { v.push_back({InItem::Real4, x.data(), x.size(), -1}); }
inline void add(std::vector<InItem>& v, std::span<double> x) { v.push_back({InItem::Real8, x.data(), x.size(), -1}); }
}  // namespace detail

template <class... A>
std::vector<OutItem> out_items(const A&... items) {
    std::vector<OutItem> v;
    v.reserve(sizeof...(items));
    (detail::add(v, items), ...);
    return v;
}

template <class... A>
std::vector<InItem> in_items(A&&... items) {
    std::vector<InItem> v;
    v.reserve(sizeof...(items));
    (detail::add(v, items), ...);
    return v;
}

// ---------------------------------------------------------------- formatted write

// Formats the items by the format into lines (without line ends).
std::vector<std::string> format_lines(std::string_view format, std::span<const OutItem> items);
// Writes the lines to the unit. False when a write fails.
bool write_items(int unit, std::string_view format, std::span<const OutItem> items);
// List-directed output: one line, beginning with one blank.
bool write_list_items(int unit, std::span<const OutItem> items);
std::string list_line(std::span<const OutItem> items);

template <class... A>
bool write(int unit, std::string_view format, const A&... items) {
    auto v = out_items(items...);
    return write_items(unit, format, v);
}
template <class... A>
std::string format(std::string_view format, const A&... items) {
    auto v = out_items(items...);
    auto lines = format_lines(format, v);
    std::string s;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i) s += '\n';
        s += lines[i];
    }
    return s;
}
template <class... A>
bool write_list(int unit, const A&... items) {
    auto v = out_items(items...);
    return write_list_items(unit, v);
}

// ---------------------------------------------------------------- formatted read

// Reads the items from the unit by the format; a format of "*" or "(FREE)"
// reads in list form. Fixed-column reads ignore blanks inside numeric fields,
// read an all-blank field as 0 and give Fw.d without a decimal point d
// implied decimals. List-directed reads go on over as many lines as the items
// need and discard the rest of the last line read.
Io read_items(int unit, std::string_view format, std::span<InItem> items);
// The same from a text (an internal file: each '\n'-separated line is a record).
Io read_items_from(std::string_view text, std::string_view format, std::span<InItem> items);

template <class... A>
Io read(int unit, std::string_view format, A&&... items) {
    auto v = in_items(items...);
    return read_items(unit, format, v);
}
template <class... A>
Io read_list(int unit, A&&... items) {
    auto v = in_items(items...);
    return read_items(unit, "*", v);
}
template <class... A>
Io read_from(std::string_view text, std::string_view format, A&&... items) {
    auto v = in_items(items...);
    return read_items_from(text, format, v);
}

// ---------------------------------------------------------------- unformatted records

// Builds one unformatted record from little-endian 4-byte integers and reals,
// 8-byte reals and fixed-length texts.
class Record {
public:
    Record& i4(std::int32_t v);
    Record& r4(float v);
    Record& r8(double v);
    Record& text(std::string_view s, std::size_t length);  // blank-padded or cut to length
    Record& r4(std::span<const float> v);
    Record& i4(std::span<const std::int32_t> v);
    Record& r8(std::span<const double> v);
    const std::vector<std::byte>& bytes() const { return bytes_; }
    void clear() { bytes_.clear(); }

private:
    std::vector<std::byte> bytes_;
};

// Writes one record in the unit's form (Framed: with its markers; Stream: the
// bytes alone). False when the write fails.
bool write_record(int unit, std::span<const std::byte> bytes);
inline bool write_record(int unit, const Record& r) { return write_record(unit, r.bytes()); }

// Reads one record into dest. Framed: reads the next record; when it is
// longer than dest, the rest is skipped; when shorter, Error. Stream: reads
// exactly dest.size() bytes. End at end of file.
Io read_record(int unit, std::span<std::byte> dest);
// Framed only: reads the whole next record.
Io read_record(int unit, std::vector<std::byte>& dest);

// Direct access, records numbered from 1.
bool write_direct(int unit, int record, std::span<const std::byte> bytes);
Io read_direct(int unit, int record, std::span<std::byte> dest);

// ---------------------------------------------------------------- common stops

// On End writes " Error: End of the file" to the console, on Error
// " Error: In reading the input file", then stops the run. Ok returns.
void check_read(Io result);
// On false writes " Error: in writing the output file" to the console and stops.
void check_write(bool ok);

}  // namespace pelorin::fio

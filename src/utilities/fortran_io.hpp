#pragma once
// The Fortran-style file layer: one table of units, each connected to a file
// in one of four forms, and the formatted, list-directed and unformatted
// transfers on them. Every other part of the program does its I/O here.
//
// Units. Unit 6 is the listing file; while nothing is connected to it, output
// to unit 6 goes to the console. Unit 0 is always the console for output, and
// reading unit 5 (when nothing is connected to it) reads the console input.
// The console is standard output. Unit numbers are table keys as given: the
// opener connects a user's unit at its absolute value, so the negative keys
// of new_internal_unit() are out of every user's reach. Output is buffered;
// flush(), close() and close_all() put it on disk. Writing a record to a
// sequential unit that is not at its end (after a rewind, a backspace, a read
// or on a file opened with Old or Unknown) ends the file after that record.
//
// Formats. A format is a run-time text in the layout notation, with or
// without its outer parentheses: quoted texts ('...' or "..."), nH texts, nX,
// Tn, TLn, TRn, Iw, Iw.m, Fw.d, Ew.d, Ew.dEe, Dw.d, Gw.d, Gw.dEe, ESw.d, kP,
// A, Aw, Lw, /, :, BN, BZ, SP, SS, S, repeat counts and nested groups with
// reversion at the last group of the outermost level (its repeat count
// included). Blanks outside quotes are ignored, letters may be lower case.
// A value too wide for its field fills it with asterisks. Parsed formats are
// cached, so a format text may be passed on every call.
//
// Output rules, where Fortran leaves a choice or the layouts ask for one:
// - nX and TRn always give their blanks, also at the end of a line: "(1X)" is
//   a line holding one blank, "(I3,2X)" ends in two blanks. Tn and TLn only
//   move the position.
// - No carriage control: a leading "1" or "0" is an ordinary character.
// - A negative value that rounds to zero keeps its minus sign ("-0.0"); a
//   field too narrow for the leading zero of "0.xxx" drops that zero.
// - kP stays in force to the end of the format, reversion included, and acts
//   as in Fortran: on E and D (and the exponent branch of G) it moves the
//   point, on F it multiplies the value by 10**k (layouts write 0P before F).
// - Rounding is to the nearest decimal of the exact binary value, ties to even.
// - An item of the wrong kind for its descriptor (a real under I) fails the
//   write. G takes integers (as Iw), texts (as Aw) and logicals (as Lw).
// List-directed output (write_list, list_line): the line begins with one
// blank, then each item in turn with nothing between items: texts as they
// stand; 4-byte integers right-aligned in 12 columns (I12); logicals as " T"
// or " F"; 4-byte reals with 9 significant digits in 17 columns, 8-byte reals
// with 17 significant digits in 26 columns, in a general form: when the value
// rounded to those digits is at least 0.1 and below 10**9 (10**17), fixed
// point in 13 (21) columns followed by 4 (5) blanks, else one digit before
// the point and an exponent:
//   1.0f   -> "   1.00000000    "          1.0 -> "   1.0000000000000000     "
//   1.0e10f-> "   1.00000000E+10"          1e10-> "   1.0000000000000000E+010"
//   0.0f   -> "   0.00000000    "
//
// Input rules: a numeric or logical field of a fixed-column read that holds
// a tab fails the read, and so does a real value (fixed-column or
// list-directed) that is not finite; list-directed reads take a tab as a
// blank. Fixed-column reads ignore blanks inside numeric fields (BZ
// makes them zeros), read an all-blank field as 0, give a real field without
// a decimal point the d implied decimals of its descriptor (also before an
// exponent: "1E10" under F10.3 is 1.0E7) and take exponents written as E, D,
// Q or a bare sign ("1.5-3"). An integer field holding a point or exponent is
// an error. A short line reads as if padded with blanks. A without a width
// reads the item's declared length, or the rest of the line for an item of
// undeclared length (-1); Aw into an item of declared length n takes the
// rightmost n characters of the field or pads it with blanks.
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
// file cannot be opened: Old and the file is missing, New and it exists, the
// file is already connected to another unit, Direct without a record length,
// or the system refuses. Trailing blanks of the path are ignored. A unit
// already connected is closed first. A file that may only be read opens for
// reading (Old, Unknown). Scratch ignores the path: an unnamed file removed
// at close. record_length is used by Form::Direct only.
bool open(int unit, std::string_view path, Form form, Status status, int record_length = 0);
bool is_connected(int unit);             // to a file; the console units count only when connected
std::string connected_path(int unit);  // "" when not connected
Form connected_form(int unit);         // Formatted when not connected
void close(int unit, bool delete_file = false);
void rewind(int unit);
bool backspace(int unit);               // one record (one line for text); not for Stream or Direct
void flush(int unit);
void flush_all();
void close_all();                       // flushes and closes every connected unit
void reset_for_tests();                 // close_all() and forget every connection

// A unit key for the program's own files (run stamp, file.id, the time
// marker file): unique, below -1000000, never handed out twice in a run.
int new_internal_unit();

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
// Writes a text to the console without ending the line (a prompt).
bool console_prompt(std::string_view text);

// ---------------------------------------------------------------- text records

// Reads the next record of a formatted unit, without its line end; a trailing
// carriage return is dropped.
Io read_line(int unit, std::string& line);
// Writes one record. False when the write fails.
bool write_line(int unit, std::string_view text);

// ---------------------------------------------------------------- items

// Type-erased references to the values of one transfer.
struct OutItem {
    // Text: data points to count std::string objects. View: data points to
    // count characters of one text (from a string_view or a C string).
    enum Kind : std::uint8_t { Int, Real4, Real8, Text, Logical, View };
    Kind kind;
    const void* data;
    std::size_t count;   // number of values (Text: number of strings; View: characters)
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

// Formats the items by the format into lines (without line ends). Empty when
// the format is not valid or an item does not suit its descriptor (a valid
// write always gives at least one line).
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
// The line a list-directed write of the items makes.
template <class... A>
std::string list_text(const A&... items) {
    auto v = out_items(items...);
    return list_line(v);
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
// " Error: In reading the input file", then the place of the failed read
// (report_read_failure), then stops the run. Ok returns.
void check_read(Io result);
// The same for a read whose part the reader names: after the first line,
// " In reading <reading>" ("the header record of the binary array HEAD"),
// then the place of the failed read.
void check_read(Io result, std::string_view reading);
// On false writes " Error: in writing the output file" to the console and stops.
void check_write(bool ok);

// ---------------------------------------------------------------- stop messages
//
// A stop tells the user why on the console as well as in the listing. The
// routine that stops writes its message where its design says (often the
// listing alone) and throws; main() then calls echo_stop_message(), which
// puts on the console the lines that routine wrote to the listing and not to
// the console. The file layer keeps, for that, the lines written to the
// listing and to the console since the last read of an input record (the
// read whose data the message is about) or the last end_of_message(): at
// most the last kMessageLines of them.
inline constexpr std::size_t kMessageLines = 40;

// Enters a unit whose text records are the listing (unit 6 always is one;
// a formatted scratch file counts as one).
// The last one entered that is connected is where report_read_failure()
// writes.
void add_listing_unit(int unit);
// Marks a point where nothing written so far belongs to a stop message:
// the end of a printout that no stop follows on.
void end_of_message();
// Copies the remaining text records of one unit onto another (a scratch
// echo onto the listing) as the lines they already are, not as new ones.
void copy_records(int from, int to);
// The lines of the stop's message to echo: those written to the listing
// after the last console line and not on the console already, leading and
// trailing empty lines dropped.
std::vector<std::string> stop_message();
// Writes stop_message() on the console.
void echo_stop_message();

// The place of a unit's last record: "File <name>, line <n>" for text (the
// name as it was given to open(), the lines counted from 1), "File <name>,
// record <n>" for framed records; "" when the unit is not connected.
std::string record_place(int unit);
// The lines that say where the last failed read failed and what it read. A
// read error (Error): the place of the record and the record as read, or
// the text of an internal read that is not a record of a file. An end of
// file (End): the file, the last line read in it and what was being read.
// Then, when the read stopped short of the values it asks for, how many it
// needs, how many it read and which did not read ("The read needs 4
// values, each in its own columns: 1 was read, and value 2, columns 11-20,
// does not read; the line holds 3 values").
std::vector<std::string> read_failure_lines(Io result);
// The place and the text of the last record read from a text file: " File
// <name>, line <n>:" and the record after one blank; empty when the last
// record read was not a line of a text file.
std::vector<std::string> last_record_lines();
// What the file layer found wrong with the record of the last failed
// formatted read, as one sentence: a tab in a fixed-column field, or a
// real value that is not a finite number (an infinity or a NaN, written as
// such or beyond the range of its item's width); empty when the last read
// did not fail or failed for another reason. read_failure_lines() ends with
// it after the record.
std::string read_failure_reason();
// The values the last failed formatted read had stored before it failed.
std::size_t failed_read_found();
// The bytes that the binary record of the last failed binary read held (or
// that were left in the file) of those the read asked for.
std::size_t failed_record_bytes();
// Names the values of the last failed read when that read was one part of a
// larger one (a row of an array): read_failure_lines() then says that the
// subject needs `needed` values and `found` were read before the failure,
// in place of the count of the part.
void name_failed_values(std::string_view subject, std::size_t needed, std::size_t found);
// Writes the console lines written since the failed read (the caller's own
// message) and read_failure_lines() on the listing, then the latter on the
// console: the caller then stops the run.
void report_read_failure(Io result);

}  // namespace pelorin::fio

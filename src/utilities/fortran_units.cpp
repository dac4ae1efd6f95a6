// The unit table of the file layer: connections, the console, text records,
// unformatted records (framed or raw), direct access, and the common stops.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <unordered_map>

#include "utilities/fortran_format.hpp"
#include "utilities/fortran_io.hpp"
#include "utilities/stop.hpp"

namespace pelorin::fio {
namespace {

constexpr std::size_t kBufferSize = 1 << 16;
constexpr std::size_t kRecentRecords = 4;

struct Unit {
    std::FILE* f = nullptr;
    std::string path;
    Form form = Form::Formatted;
    int record_length = 0;
    bool scratch = false;
    bool writing = false;      // the last transfer was a write (stdio needs a flush before a read)
    bool reading = false;      // the last transfer was a read (stdio needs a seek before a write)
    bool at_end = true;        // the position is the end of the file: a write needs no truncation
    bool after_endfile = false;  // the last read met the end of the file
    dev_t dev = 0;
    ino_t ino = 0;
    std::unique_ptr<char[]> buffer;
    char* line = nullptr;      // getline buffer
    std::size_t line_cap = 0;
    int records = 0;           // records read from the start: the number of the last one (-1: not known)
    // The last text records read, as read, with their line numbers (-1: not
    // known), the newest last: a record is often converted after the next
    // one is read.
    std::deque<std::pair<int, std::string>> recent;
    std::unordered_map<std::int64_t, int> told;  // positions handed out by tell(), with their record counts

    ~Unit() {
        if (f) std::fclose(f);
        std::free(line);
    }
};

// One line written since the last read of an input record.
struct Written {
    bool console;  // on the console, else on a listing unit
    std::string text;
};

// The last read that failed: on a unit, or of an internal text.
struct FailedRead {
    bool any = false;
    bool internal = false;
    int unit = 0;
    std::string text;  // the internal text
    std::string what;  // what was being read
    std::string reason{};  // what was wrong with the record, when the read says
    fmt::ValueCount values{};  // how far the read got
    std::string subject{};     // what the values are, when the caller names them
    std::size_t binary_bytes = 0;   // a binary record: the bytes it held of those asked for
};

struct Table {
    std::unordered_map<int, std::unique_ptr<Unit>> units;
    int last_key = 0;
    Unit* last = nullptr;
    int next_internal = -1000001;
    char* console_line = nullptr;
    std::size_t console_cap = 0;
    std::vector<int> listing_units{6};
    std::deque<Written> written;  // the candidate lines of a stop message
    bool echoing = false;          // the stop message is being echoed: not a new line of it
    int last_read_unit = 0;        // the unit of the last record read (0: none)
    FailedRead failed;
    std::size_t binary_bytes = 0;   // of the last binary record read: the bytes it held of those asked for
};

Table& table() {
    static Table t;
    return t;
}

Unit* find(int unit) {
    Table& t = table();
    if (t.last && t.last_key == unit) return t.last;
    auto it = t.units.find(unit);
    if (it == t.units.end()) return nullptr;
    t.last_key = unit;
    t.last = it->second.get();
    return t.last;
}

void forget_cached() {
    Table& t = table();
    t.last = nullptr;
}

// stdio needs a flush or a seek between a write and a read on one stream.
void to_read(Unit& u) {
    if (u.writing) {
        std::fflush(u.f);
        u.writing = false;
    }
    u.reading = true;
    u.at_end = false;
}

// Before a sequential write: a file not at its end is cut after the current
// position, so the record written becomes the last one.
bool to_write(Unit& u) {
    if (u.reading) {
        if (fseeko(u.f, 0, SEEK_CUR) != 0) return false;
        u.reading = false;
    }
    if (!u.at_end && u.form != Form::Direct) {
        std::fflush(u.f);
        off_t here = ftello(u.f);
        if (here < 0 || ftruncate(fileno(u.f), here) != 0) return false;
        u.at_end = true;
    }
    u.writing = true;
    u.after_endfile = false;
    return true;
}

void remember(bool console, std::string_view text) {
    Table& t = table();
    if (t.echoing) return;
    t.written.push_back({console, std::string(text)});
    if (t.written.size() > kMessageLines) t.written.pop_front();
}

bool is_listing(int unit) {
    const auto& l = table().listing_units;
    return std::find(l.begin(), l.end(), unit) != l.end();
}

// A record is read from a unit: what was written before it is not the
// message of a stop that follows.
void start_read(int unit) {
    Table& t = table();
    t.written.clear();
    t.last_read_unit = unit;
}

void read_done(int unit, Unit& u, Io result, const char* what) {
    Table& t = table();
    if (result == Io::Ok) {
        if (u.records >= 0) ++u.records;
        t.failed.any = false;
        return;
    }
    const std::size_t held = t.binary_bytes;
    t.failed = FailedRead{true, false, unit, {}, what};
    t.failed.binary_bytes = held;
}

bool console_write(std::string_view text, bool end_line) {
    if (end_line) remember(true, text);
    std::fflush(stdout);
    bool ok = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
    if (end_line) ok = std::fputc('\n', stdout) != EOF && ok;
    return std::fflush(stdout) == 0 && ok;
}

std::string trim_path(std::string_view path) {
    std::size_t end = path.find_last_not_of(' ');
    return std::string(end == std::string_view::npos ? std::string_view() : path.substr(0, end + 1));
}

// The file descriptor for an open, or -1.
int open_fd(const std::string& path, Status status, bool& read_only) {
    read_only = false;
    int flags = O_RDWR | O_CLOEXEC;
    switch (status) {
    case Status::Old: break;
    case Status::New: flags |= O_CREAT | O_EXCL; break;
    case Status::Unknown: flags |= O_CREAT; break;
    case Status::Replace: flags |= O_CREAT | O_TRUNC; break;
    case Status::Scratch: break;
    }
    int fd = ::open(path.c_str(), flags, 0666);
    if (fd < 0 && (errno == EACCES || errno == EROFS) && (status == Status::Old || status == Status::Unknown)) {
        // A file that may only be read is still good for reading.
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        read_only = fd >= 0;
    }
    return fd;
}

bool write_bytes(Unit& u, const void* p, std::size_t n) {
    return n == 0 || std::fwrite(p, 1, n, u.f) == n;
}

bool read_bytes(Unit& u, void* p, std::size_t n, std::size_t& got) {
    got = n == 0 ? 0 : std::fread(p, 1, n, u.f);
    return got == n;
}

std::uint32_t load_u32(const unsigned char* b) {
    return static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
           static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24;
}

void store_u32(unsigned char* b, std::uint32_t v) {
    b[0] = static_cast<unsigned char>(v);
    b[1] = static_cast<unsigned char>(v >> 8);
    b[2] = static_cast<unsigned char>(v >> 16);
    b[3] = static_cast<unsigned char>(v >> 24);
}

// The start of the text record that ends just before position `pos`.
off_t previous_line_start(int fd, off_t pos) {
    char buf[4096];
    off_t end = pos;
    // The line end of the record itself does not count.
    if (end > 0) {
        char c;
        if (::pread(fd, &c, 1, end - 1) == 1 && c == '\n') --end;
    }
    while (end > 0) {
        off_t from = end > static_cast<off_t>(sizeof buf) ? end - static_cast<off_t>(sizeof buf) : 0;
        ssize_t n = ::pread(fd, buf, static_cast<std::size_t>(end - from), from);
        if (n <= 0) return 0;
        for (ssize_t i = n - 1; i >= 0; --i)
            if (buf[i] == '\n') return from + i + 1;
        end = from;
    }
    return 0;
}

}  // namespace

// ---------------------------------------------------------------- unit table

bool open(int unit, std::string_view path_text, Form form, Status status, int record_length) {
    if (form == Form::Direct && record_length <= 0) return false;
    if (is_connected(unit)) close(unit);
    auto u = std::make_unique<Unit>();
    bool read_only = false;
    int fd;
    if (status == Status::Scratch) {
        const char* dir = std::getenv("TMPDIR");
        std::string tmpl = std::string(dir && *dir ? dir : "/tmp") + "/pelorin-scratch-XXXXXX";
        fd = ::mkstemp(tmpl.data());
        if (fd >= 0) ::unlink(tmpl.c_str());
        u->scratch = true;
    } else {
        u->path = trim_path(path_text);
        if (u->path.empty()) return false;
        // One file, one unit: a second connection would interleave two buffers.
        struct stat st;
        if (::stat(u->path.c_str(), &st) == 0) {
            for (auto& [k, other] : table().units) {
                if (!other->scratch && other->dev == st.st_dev && other->ino == st.st_ino) return false;
            }
        }
        fd = open_fd(u->path, status, read_only);
    }
    if (fd < 0) return false;
    struct stat st;
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        ::close(fd);
        return false;
    }
    u->dev = st.st_dev;
    u->ino = st.st_ino;
    u->f = ::fdopen(fd, read_only ? "r" : "r+");
    if (!u->f) {
        ::close(fd);
        return false;
    }
    u->buffer = std::make_unique<char[]>(kBufferSize);
    std::setvbuf(u->f, u->buffer.get(), _IOFBF, kBufferSize);
    u->form = form;
    u->record_length = record_length;
    u->at_end = st.st_size == 0;
    table().units[unit] = std::move(u);
    forget_cached();
    return true;
}

bool is_connected(int unit) { return find(unit) != nullptr; }

std::string connected_path(int unit) {
    Unit* u = find(unit);
    return u ? u->path : std::string();
}

Form connected_form(int unit) {
    Unit* u = find(unit);
    return u ? u->form : Form::Formatted;
}

void close(int unit, bool delete_file) {
    Table& t = table();
    auto it = t.units.find(unit);
    if (it == t.units.end()) return;
    std::string path = it->second->path;
    bool scratch = it->second->scratch;
    t.units.erase(it);  // flushes and closes
    forget_cached();
    if (delete_file && !scratch && !path.empty()) std::remove(path.c_str());
}

void rewind(int unit) {
    Unit* u = find(unit);
    if (!u) return;
    std::fflush(u->f);
    fseeko(u->f, 0, SEEK_SET);
    u->writing = u->reading = false;
    u->after_endfile = false;
    u->at_end = false;
    u->records = 0;
}

bool backspace(int unit) {
    Unit* u = find(unit);
    if (!u) return false;
    if (u->form == Form::Stream || u->form == Form::Direct) return false;
    std::fflush(u->f);
    off_t pos = ftello(u->f);
    if (pos < 0) return false;
    u->writing = u->reading = false;
    u->at_end = false;
    if (u->after_endfile) {
        // Back over the end of the file only: the next read meets it again.
        u->after_endfile = false;
        return fseeko(u->f, pos, SEEK_SET) == 0;
    }
    if (pos == 0) return fseeko(u->f, 0, SEEK_SET) == 0;
    if (u->records > 0) --u->records;
    off_t to;
    if (u->form == Form::Formatted) {
        to = previous_line_start(fileno(u->f), pos);
    } else {
        unsigned char m[4];
        if (pos < 8 || ::pread(fileno(u->f), m, 4, pos - 4) != 4) return false;
        off_t n = static_cast<off_t>(load_u32(m));
        to = pos - 8 - n;
        if (to < 0) return false;
    }
    return fseeko(u->f, to, SEEK_SET) == 0;
}

void flush(int unit) {
    if (Unit* u = find(unit)) std::fflush(u->f);
    else if (unit == 0 || unit == 6) std::fflush(stdout);
}

void flush_all() {
    for (auto& [k, u] : table().units) std::fflush(u->f);
    std::fflush(stdout);
}

void close_all() {
    Table& t = table();
    t.units.clear();
    forget_cached();
    std::fflush(stdout);
}

void reset_for_tests() {
    close_all();
    Table& t = table();
    t.listing_units = {6};
    t.written.clear();
    t.last_read_unit = 0;
    t.failed = FailedRead{};
}

int new_internal_unit() { return table().next_internal--; }

std::int64_t tell(int unit) {
    Unit* u = find(unit);
    if (!u) return -1;
    if (u->writing) std::fflush(u->f);
    const auto position = static_cast<std::int64_t>(ftello(u->f));
    if (position >= 0 && u->records >= 0) u->told[position] = u->records;
    return position;
}

bool seek(int unit, std::int64_t position) {
    Unit* u = find(unit);
    if (!u || position < 0) return false;
    std::fflush(u->f);
    u->writing = u->reading = false;
    u->after_endfile = false;
    u->at_end = false;
    const auto it = u->told.find(position);
    u->records = position == 0 ? 0 : it != u->told.end() ? it->second : -1;
    return fseeko(u->f, static_cast<off_t>(position), SEEK_SET) == 0;
}

// ---------------------------------------------------------------- console

Io console_read_line(std::string& line) {
    Table& t = table();
    std::fflush(stdout);
    ssize_t n = ::getline(&t.console_line, &t.console_cap, stdin);
    if (n < 0) {
        line.clear();
        return std::ferror(stdin) ? Io::Error : Io::End;
    }
    if (n > 0 && t.console_line[n - 1] == '\n') --n;
    if (n > 0 && t.console_line[n - 1] == '\r') --n;
    line.assign(t.console_line, static_cast<std::size_t>(n));
    return Io::Ok;
}

void console_wait() {
    std::string ignored;
    console_read_line(ignored);
}

bool console_prompt(std::string_view text) { return console_write(text, false); }

// ---------------------------------------------------------------- text records

Io read_line(int unit, std::string& line) {
    Unit* u = find(unit);
    if (!u) {
        if (unit == 5) return console_read_line(line);
        return Io::Error;
    }
    if (u->form != Form::Formatted) return Io::Error;
    to_read(*u);
    if (!u->scratch) start_read(unit);
    ssize_t n = ::getline(&u->line, &u->line_cap, u->f);
    if (n < 0) {
        line.clear();
        const bool error = std::ferror(u->f);
        std::clearerr(u->f);
        if (!error) u->after_endfile = true;
        const Io result = error ? Io::Error : Io::End;
        read_done(unit, *u, result, "a line");
        return result;
    }
    if (n > 0 && u->line[n - 1] == '\n') --n;
    if (n > 0 && u->line[n - 1] == '\r') --n;
    line.assign(u->line, static_cast<std::size_t>(n));
    read_done(unit, *u, Io::Ok, "");
    u->recent.emplace_back(u->records, line);
    if (u->recent.size() > kRecentRecords) u->recent.pop_front();
    return Io::Ok;
}

bool write_line(int unit, std::string_view text) {
    Unit* u = find(unit);
    if (!u) {
        if (unit == 0 || unit == 6) return console_write(text, true);
        return false;
    }
    if (u->form != Form::Formatted || !to_write(*u)) return false;
    // A scratch text file stands in for the listing while its lines may still be dropped.
    if (u->scratch || is_listing(unit)) remember(false, text);
    bool ok = write_bytes(*u, text.data(), text.size());
    ok = std::fputc('\n', u->f) != EOF && ok;
    return ok && !std::ferror(u->f);
}

// ---------------------------------------------------------------- unformatted records

namespace {
template <class T>
void append_le(std::vector<std::byte>& b, T v) {
    unsigned char raw[sizeof(T)];
    std::memcpy(raw, &v, sizeof(T));  // the build targets little-endian machines only
    for (unsigned char c : raw) b.push_back(static_cast<std::byte>(c));
}
void append_raw(std::vector<std::byte>& b, const void* p, std::size_t n) {
    std::size_t at = b.size();
    b.resize(at + n);
    if (n) std::memcpy(b.data() + at, p, n);
}
static_assert(sizeof(float) == 4 && sizeof(double) == 8);
}  // namespace

Record& Record::i4(std::int32_t v) {
    append_le(bytes_, v);
    return *this;
}
Record& Record::r4(float v) {
    append_le(bytes_, v);
    return *this;
}
Record& Record::r8(double v) {
    append_le(bytes_, v);
    return *this;
}
Record& Record::text(std::string_view s, std::size_t length) {
    for (std::size_t i = 0; i < length; ++i)
        bytes_.push_back(static_cast<std::byte>(i < s.size() ? s[i] : ' '));
    return *this;
}
Record& Record::r4(std::span<const float> v) {
    append_raw(bytes_, v.data(), v.size_bytes());
    return *this;
}
Record& Record::i4(std::span<const std::int32_t> v) {
    append_raw(bytes_, v.data(), v.size_bytes());
    return *this;
}
Record& Record::r8(std::span<const double> v) {
    append_raw(bytes_, v.data(), v.size_bytes());
    return *this;
}

bool write_record(int unit, std::span<const std::byte> bytes) {
    Unit* u = find(unit);
    if (!u || (u->form != Form::Framed && u->form != Form::Stream) || !to_write(*u)) return false;
    if (u->form == Form::Stream) return write_bytes(*u, bytes.data(), bytes.size()) && !std::ferror(u->f);
    if (bytes.size() > 0x7FFFFFF0u) return false;
    unsigned char m[4];
    store_u32(m, static_cast<std::uint32_t>(bytes.size()));
    bool ok = write_bytes(*u, m, 4) && write_bytes(*u, bytes.data(), bytes.size()) && write_bytes(*u, m, 4);
    return ok && !std::ferror(u->f);
}

namespace {
// Reads the leading marker of a framed record: End at the end of the file.
Io read_marker(Unit& u, std::uint32_t& n) {
    unsigned char m[4];
    std::size_t got;
    if (!read_bytes(u, m, 4, got)) {
        bool eof = std::feof(u.f) && got == 0;
        std::clearerr(u.f);
        if (eof) u.after_endfile = true;
        return eof ? Io::End : Io::Error;
    }
    n = load_u32(m);
    return n > 0x7FFFFFF0u ? Io::Error : Io::Ok;
}

Io read_trailer(Unit& u, std::uint32_t n) {
    unsigned char m[4];
    std::size_t got;
    if (!read_bytes(u, m, 4, got) || load_u32(m) != n) {
        std::clearerr(u.f);
        return Io::Error;
    }
    return Io::Ok;
}
}  // namespace

namespace {
Io read_record_into(Unit* u, std::span<std::byte> dest);
Io read_whole_record(Unit* u, std::vector<std::byte>& dest);
}  // namespace

Io read_record(int unit, std::span<std::byte> dest) {
    Unit* u = find(unit);
    if (!u || (u->form != Form::Framed && u->form != Form::Stream)) return Io::Error;
    start_read(unit);
    const Io result = read_record_into(u, dest);
    read_done(unit, *u, result, "a binary record");
    return result;
}

Io read_record(int unit, std::vector<std::byte>& dest) {
    Unit* u = find(unit);
    if (!u || u->form != Form::Framed) return Io::Error;
    start_read(unit);
    const Io result = read_whole_record(u, dest);
    read_done(unit, *u, result, "a binary record");
    return result;
}

namespace {
Io read_record_into(Unit* u, std::span<std::byte> dest) {
    to_read(*u);
    std::size_t got;
    table().binary_bytes = dest.size();
    if (u->form == Form::Stream) {
        if (read_bytes(*u, dest.data(), dest.size(), got)) return Io::Ok;
        table().binary_bytes = got;
        bool eof = std::feof(u->f);
        std::clearerr(u->f);
        if (eof) u->after_endfile = true;
        return eof ? Io::End : Io::Error;
    }
    std::uint32_t n = 0;
    Io r = read_marker(*u, n);
    if (r != Io::Ok) return r;
    if (n < dest.size()) {
        table().binary_bytes = n;
        // Too short for what is asked: skip it, so the file stays in step.
        fseeko(u->f, static_cast<off_t>(n) + 4, SEEK_CUR);
        return Io::Error;
    }
    if (!read_bytes(*u, dest.data(), dest.size(), got)) {
        std::clearerr(u->f);
        return Io::Error;
    }
    if (n > dest.size() && fseeko(u->f, static_cast<off_t>(n - dest.size()), SEEK_CUR) != 0) return Io::Error;
    return read_trailer(*u, n);
}

Io read_whole_record(Unit* u, std::vector<std::byte>& dest) {
    to_read(*u);
    std::uint32_t n = 0;
    Io r = read_marker(*u, n);
    if (r != Io::Ok) return r;
    dest.resize(n);
    std::size_t got;
    if (!read_bytes(*u, dest.data(), n, got)) {
        std::clearerr(u->f);
        return Io::Error;
    }
    return read_trailer(*u, n);
}
}  // namespace

bool write_direct(int unit, int record, std::span<const std::byte> bytes) {
    Unit* u = find(unit);
    if (!u || u->form != Form::Direct || record < 1) return false;
    std::size_t len = static_cast<std::size_t>(u->record_length);
    if (bytes.size() > len) return false;
    if (u->reading) u->reading = false;
    if (fseeko(u->f, static_cast<off_t>(record - 1) * static_cast<off_t>(len), SEEK_SET) != 0) return false;
    u->writing = true;
    bool ok = write_bytes(*u, bytes.data(), bytes.size());
    static const char zeros[256] = {};
    for (std::size_t left = len - bytes.size(); ok && left > 0;) {
        std::size_t k = left < sizeof zeros ? left : sizeof zeros;
        ok = write_bytes(*u, zeros, k);
        left -= k;
    }
    return ok && !std::ferror(u->f);
}

Io read_direct(int unit, int record, std::span<std::byte> dest) {
    Unit* u = find(unit);
    if (!u || u->form != Form::Direct || record < 1) return Io::Error;
    std::size_t len = static_cast<std::size_t>(u->record_length);
    if (dest.size() > len) return Io::Error;
    if (u->writing) {
        std::fflush(u->f);
        u->writing = false;
    }
    if (fseeko(u->f, static_cast<off_t>(record - 1) * static_cast<off_t>(len), SEEK_SET) != 0) return Io::Error;
    u->reading = true;
    std::size_t got;
    if (read_bytes(*u, dest.data(), dest.size(), got)) return Io::Ok;
    // A record that was never written.
    std::clearerr(u->f);
    return Io::Error;
}

// ---------------------------------------------------------------- common stops

void check_read(Io result) {
    if (result == Io::Ok) return;
    write_line(0, result == Io::End ? " Error: End of the file" : " Error: In reading the input file");
    report_read_failure(result);
    stop_run(EXIT_INPUT_ERROR);
}

void check_read(Io result, std::string_view reading) {
    if (result == Io::Ok) return;
    write_line(0, result == Io::End ? " Error: End of the file" : " Error: In reading the input file");
    write_line(0, " In reading " + std::string(reading));
    report_read_failure(result);
    stop_run(EXIT_INPUT_ERROR);
}

void check_write(bool ok) {
    if (ok) return;
    write_line(0, " Error: in writing the output file");
    stop_run(EXIT_INPUT_ERROR);
}

// ---------------------------------------------------------------- stop messages

namespace {

std::string trimmed(std::string_view text) {
    const std::size_t end = text.find_last_not_of(' ');
    return std::string(end == std::string_view::npos ? std::string_view() : text.substr(0, end + 1));
}

// The text with its blanks at both ends dropped and every run of blanks
// inside made one: the same message written by two layouts compares equal.
std::string words_of(std::string_view text) {
    std::string out;
    bool blank = false;
    for (char c : text) {
        if (c == ' ') {
            blank = !out.empty();
            continue;
        }
        if (blank) out += ' ';
        blank = false;
        out += c;
    }
    return out;
}

// The listing unit a report is written to: the last entered that is
// connected; 0 when none is.
int listing_unit() {
    const auto& l = table().listing_units;
    for (auto it = l.rbegin(); it != l.rend(); ++it)
        if (find(*it)) return *it;
    return 0;
}

std::string file_name(const Unit& u) { return u.scratch ? std::string("(scratch file)") : u.path; }

std::string what_a_format_reads(std::string_view format) {
    const std::string f = words_of(format);
    if (f == "*" || f == "(FREE)" || f == "FREE") return "values in free format";
    return "a record of format " + f;
}

}  // namespace

void fmt::note_failed_read(int unit, std::string_view format, std::string_view reason, const ValueCount& values) {
    Table& t = table();
    t.failed = FailedRead{true, false, unit, {}, what_a_format_reads(format), std::string(reason), values};
}

void fmt::note_failed_text(std::string_view text, std::string_view format, std::string_view reason,
                           const ValueCount& values) {
    Table& t = table();
    t.failed = FailedRead{true, true, 0, std::string(text), what_a_format_reads(format), std::string(reason), values};
}

std::vector<std::string> last_record_lines() {
    const int unit = table().last_read_unit;
    Unit* u = find(unit);
    if (!u || u->form != Form::Formatted || u->recent.empty() || u->records <= 0) return {};
    return {" " + record_place(unit) + ":", " " + trimmed(u->recent.back().second)};
}

std::size_t failed_read_found() {
    const FailedRead& f = table().failed;
    return f.any ? f.values.found : 0;
}

std::size_t failed_record_bytes() {
    const FailedRead& f = table().failed;
    return f.any ? f.binary_bytes : 0;
}

void name_failed_values(std::string_view subject, std::size_t needed, std::size_t found) {
    FailedRead& f = table().failed;
    if (!f.any) return;
    f.subject = subject;
    f.values.needed = needed;
    f.values.found = found;
}

std::string read_failure_reason() {
    const FailedRead& f = table().failed;
    return f.any ? f.reason : std::string();
}

void add_listing_unit(int unit) {
    if (!is_listing(unit)) table().listing_units.push_back(unit);
}

void end_of_message() { table().written.clear(); }

void copy_records(int from, int to) {
    Table& t = table();
    std::string line;
    while (read_line(from, line) == Io::Ok) {
        t.echoing = true;
        write_line(to, line);
        t.echoing = false;
    }
}

std::vector<std::string> stop_message() {
    const std::deque<Written>& w = table().written;
    std::size_t from = 0;
    std::vector<std::string> on_console;
    for (std::size_t i = 0; i < w.size(); ++i) {
        if (!w[i].console) continue;
        from = i + 1;
        on_console.push_back(words_of(w[i].text));
    }
    std::vector<std::string> lines;
    for (std::size_t i = from; i < w.size(); ++i) {
        const std::string words = words_of(w[i].text);
        if (!words.empty() && std::find(on_console.begin(), on_console.end(), words) != on_console.end()) continue;
        if (words.empty() && lines.empty()) continue;
        lines.push_back(trimmed(w[i].text));
    }
    while (!lines.empty() && words_of(lines.back()).empty()) lines.pop_back();
    return lines;
}

void echo_stop_message() {
    const std::vector<std::string> lines = stop_message();
    Table& t = table();
    t.echoing = true;
    for (const std::string& line : lines) console_write(line, true);
    t.echoing = false;
}

std::string record_place(int unit) {
    Unit* u = find(unit);
    if (!u) return {};
    std::string place = "File " + file_name(*u);
    if (u->records < 0 || u->form == Form::Stream || u->form == Form::Direct) return place;
    return place + (u->form == Form::Formatted ? ", line " : ", record ") + std::to_string(u->records);
}

namespace {

// The place lines of read_failure_lines(), without the reason.
std::vector<std::string> failure_place_lines(Io result) {
    const FailedRead& f = table().failed;
    const int unit = f.internal ? table().last_read_unit : f.unit;
    Unit* u = find(unit);
    if (f.internal) {
        // A text cut from the last record read is reported as that record.
        const std::string text = words_of(f.text);
        if (u && !text.empty()) {
            for (auto it = u->recent.rbegin(); it != u->recent.rend(); ++it) {
                if (words_of(it->second).find(text) == std::string::npos) continue;
                const std::string line = it->first < 0 ? std::string() : ", line " + std::to_string(it->first);
                return {" File " + file_name(*u) + line + ":", " " + trimmed(it->second)};
            }
        }
        return {" In reading " + f.what + " from the text:", " " + trimmed(f.text)};
    }
    if (!u) return {};
    const bool text = u->form == Form::Formatted;
    const std::string name = file_name(*u);
    if (result == Io::End) {
        const std::string after = u->records == 0 ? " ended before its first " + std::string(text ? "line" : "record")
                                  : u->records < 0 || !(text || u->form == Form::Framed)
                                      ? std::string(" ended")
                                      : " ended after " + std::string(text ? "line " : "record ") +
                                            std::to_string(u->records);
        return {" File " + name + after + ", while reading " + f.what};
    }
    if (!text) {
        const std::string which = u->records >= 0 && u->form == Form::Framed
                                      ? ", record " + std::to_string(u->records + 1) : std::string();
        return {" File " + name + which + ", while reading " + f.what};
    }
    if (u->records <= 0) return {" " + record_place(unit) + ", while reading " + f.what};
    const std::string record = u->recent.empty() ? std::string() : trimmed(u->recent.back().second);
    return {" " + record_place(unit) + ":", " " + record};
}

}  // namespace

namespace {

// The record a failed read of a text file failed on begins with an array
// keyword: it is the control record of the next array.
bool failed_on_control_record(const FailedRead& f) {
    if (f.internal) return false;
    Unit* u = find(f.unit);
    if (!u || u->form != Form::Formatted || u->recent.empty()) return false;
    const std::string& line = u->recent.back().second;
    const std::size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos) return false;
    std::string word = line.substr(first, line.find_first_of(" \t,", first) - first);
    for (char& c : word) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return word == "CONSTANT" || word == "INTERNAL" || word == "EXTERNAL" || word == "OPEN/CLOSE";
}

// How far a failed read got among the values it needs, in one sentence;
// empty when that says nothing the place does not (a read that failed on
// the first value of its one record).
std::string value_count_sentence(const FailedRead& f, Io result) {
    const fmt::ValueCount& v = f.values;
    if (v.needed == 0 || v.found >= v.needed) return {};
    const std::string subject = f.subject.empty() ? std::string("The read") : f.subject;
    const std::string needs = subject + " needs " + std::to_string(v.needed) + (v.needed == 1 ? " value" : " values");
    const std::string found = v.found == 0   ? std::string("none was read")
                              : v.found == 1 ? std::string("1 was read")
                                             : std::to_string(v.found) + " were read";
    if (result == Io::End) {
        // A record the file ends before is missing rather than short: the place says so.
        if (f.subject.empty() && v.found == 0) return {};
        return needs + ": " + found + " before the end of the file";
    }
    if (!f.subject.empty() && failed_on_control_record(f))
        return needs + ": " + found + " before the control record of the next array";
    // "4 were read, and value 5 ..." or, when none was, "value 1 ...".
    const std::string value = (v.found == 0 ? std::string() : found + ", and ") + "value " + std::to_string(v.found + 1);
    if (v.list) {
        // A value that does not read on the read's first line is the line's
        // fault, which the place shows; past it, the record ended early.
        if (f.subject.empty() && !v.past_first) return {};
        return needs + ": " + value + " does not read" + (v.text.empty() ? std::string() : ": \"" + v.text + "\"");
    }
    if (v.first_column < 1 || (f.subject.empty() && v.needed == 1)) {
        if (f.subject.empty()) return {};
        return needs + ": the record holds " + std::to_string(v.found);
    }
    std::string s = needs + ", each in its own columns: " + value + ", columns " + std::to_string(v.first_column) +
                    "-" + std::to_string(v.last_column) + ", does not read";
    if (f.subject.empty() && v.line_values < v.needed)
        s += "; the line holds " + std::to_string(v.line_values) + (v.line_values == 1 ? " word" : " words");
    return s;
}

}  // namespace

std::vector<std::string> read_failure_lines(Io result) {
    const FailedRead& f = table().failed;
    if (!f.any || result == Io::Ok) return {};
    std::vector<std::string> lines = failure_place_lines(result);
    if (result == Io::Error && !f.reason.empty()) lines.push_back(" " + f.reason);
    if (const std::string count = value_count_sentence(f, result); !count.empty()) lines.push_back(" " + count);
    return lines;
}

void report_read_failure(Io result) {
    Table& t = table();
    // The caller's own message: the console lines it wrote last.
    std::vector<std::string> message;
    for (auto it = t.written.rbegin(); it != t.written.rend() && it->console; ++it) message.insert(message.begin(), it->text);
    // The record as read is left out when that message shows it already.
    std::vector<std::string> lines;
    for (const std::string& line : read_failure_lines(result)) {
        const std::string words = words_of(line);
        if (std::none_of(message.begin(), message.end(), [&](const std::string& m) { return words_of(m) == words; }))
            lines.push_back(line);
    }
    if (const int listing = listing_unit()) {
        for (const std::string& line : message) write_line(listing, line);
        for (const std::string& line : lines) write_line(listing, line);
    }
    for (const std::string& line : lines) write_line(0, line);
}

}  // namespace pelorin::fio

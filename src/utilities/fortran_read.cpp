// Formatted input: fixed-column reads driven by a run-time format, and
// list-directed (free-form) reads, from a unit or from a text.
#include "utilities/fortran_format.hpp"
#include "utilities/fortran_io.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

namespace pelorin::fio {
namespace {

using fmt::Node;
using fmt::Op;
using fmt::Step;

// Walks over the elements of the items one by one.
struct InCursor {
    std::span<InItem> items;
    std::size_t item = 0;
    std::size_t elem = 0;

    bool more() {
        while (item < items.size()) {
            if (elem < items[item].count) return true;
            ++item;
            elem = 0;
        }
        return false;
    }
    InItem& current() { return items[item]; }
    void next() { ++elem; }
    // The elements before the current one.
    std::size_t done() const {
        std::size_t n = 0;
        for (std::size_t k = 0; k < item && k < items.size(); ++k) n += items[k].count;
        return n + elem;
    }
    std::size_t total() const {
        std::size_t n = 0;
        for (const InItem& it : items) n += it.count;
        return n;
    }
};

// The blank-separated words of a line.
std::size_t words_on(std::string_view line) {
    std::size_t n = 0;
    bool in_word = false;
    for (char c : line) {
        const bool blank = c == ' ' || c == '\t' || c == ',';
        if (!blank && !in_word) ++n;
        in_word = !blank;
    }
    return n;
}

// Sets the e-th string of a character item from a field: of declared length
// n the text is cut to n or padded with blanks; of length -1 as it stands.
void set_text(InItem& it, std::size_t e, std::string_view v) {
    std::string& s = static_cast<std::string*>(it.data)[e];
    s.assign(v);
    if (it.text_length >= 0) s.resize(static_cast<std::size_t>(it.text_length), ' ');
}

// Why a fixed-column field holding a tab is refused: the tab stands where
// blanks were meant, and the columns of every later field would be off.
constexpr const char* TAB_REASON =
    "A tab was found in this fixed-column record: its fields are counted in columns, so write blanks, not tabs";

// Why a real value is refused. Text that names a value beyond the range of
// the item's width converts to an infinity.
std::string not_finite_reason(std::string_view text, bool is_float) {
    const std::size_t b = text.find_first_not_of(' ');
    const std::size_t e = text.find_last_not_of(' ');
    const std::string_view t = b == std::string_view::npos ? std::string_view() : text.substr(b, e - b + 1);
    std::string reason = "The value \"" + std::string(t) + "\" is not a finite number";
    const std::size_t first = t.find_first_not_of("+-");
    if (first != std::string_view::npos && (t[first] == '.' || (t[first] >= '0' && t[first] <= '9')))
        reason += std::string(": it is beyond the range of ") + (is_float ? "a 4-byte" : "an 8-byte") + " real";
    return reason;
}

// Hands a converted real to its item: the one place where every formatted
// read, fixed-column or list-directed, passes a real value to its caller.
// Only a finite value is stored; an infinity or a NaN (written as such, or
// a value beyond the range of the item's width) fails the read, with the
// reason kept for the report of the failed read.
bool store_real(InItem& it, std::size_t e, double d, float f, std::string_view text, std::string& reason) {
    const bool is_float = it.kind == InItem::Real4;
    if (is_float ? !std::isfinite(f) : !std::isfinite(d)) {
        reason = not_finite_reason(text, is_float);
        return false;
    }
    if (is_float) static_cast<float*>(it.data)[e] = f;
    else static_cast<double*>(it.data)[e] = d;
    return true;
}

// ---------------------------------------------------------------- record sources

struct UnitSource {
    int unit;
    Io operator()(std::string& line) { return read_line(unit, line); }
};

struct TextSource {
    std::string_view text;
    std::size_t pos = 0;
    bool done = false;
    Io operator()(std::string& line) {
        if (done) return Io::End;
        std::size_t nl = text.find('\n', pos);
        if (nl == std::string_view::npos) {
            // The last line; a text ending in a line end has no empty record after it.
            if (pos >= text.size() && pos > 0) {
                done = true;
                return Io::End;
            }
            line.assign(text.substr(pos));
            done = true;
        } else {
            line.assign(text.substr(pos, nl - pos));
            pos = nl + 1;
        }
        if (!line.empty() && line.back() == '\r') line.pop_back();
        return Io::Ok;
    }
};

// ---------------------------------------------------------------- fixed columns

template <class Src>
struct FixedReader {
    Src& src;
    const fmt::Format& f;
    InCursor cur;
    std::string rec;
    std::size_t pos = 0;
    int scale = 0;
    bool blank_zero = false;
    Io result = Io::Ok;
    std::string reason;  // of a failed field: a tab, a value not finite
    std::string pad;
    int records = 0;
    std::size_t field_start = 0, field_width = 0;   // of the last field taken
    std::string field_text;                          // the field that did not read

    FixedReader(Src& s, const fmt::Format& fm, std::span<InItem> items) : src(s), f(fm) { cur.items = items; }

    bool more() { return cur.more(); }

    Step record() {
        Io r = src(rec);
        if (r != Io::Ok) {
            result = r;
            return r == Io::End ? Step::End : Step::Fail;
        }
        ++records;
        pos = 0;
        return Step::Go;
    }

    Step control(const Node& n) {
        switch (n.op) {
        case Op::Text: return Step::Fail;  // a text has no place in an input format
        case Op::Skip: pos += static_cast<std::size_t>(n.n); break;
        case Op::TabTo: pos = static_cast<std::size_t>(n.n - 1); break;
        case Op::TabLeft: pos = pos > static_cast<std::size_t>(n.n) ? pos - static_cast<std::size_t>(n.n) : 0; break;
        case Op::Scale: scale = n.n; break;
        case Op::BlankNull: blank_zero = false; break;
        case Op::BlankZero: blank_zero = true; break;
        default: break;
        }
        return Step::Go;
    }

    // The next w columns, blank-padded beyond the end of the line. Where the
    // padding blanks cannot change what is read (a numeric field while
    // blanks are ignored, a logical field), only the columns on the line are
    // given (a single blank when there are none): a field far wider than its
    // line then costs no more than the line.
    std::string_view field(std::size_t w, bool padding_matters = true) {
        const std::size_t start = pos;
        field_start = start;
        field_width = w;
        pos = start + std::min(w, std::numeric_limits<std::size_t>::max() - start);
        if (start < rec.size() && w <= rec.size() - start) return std::string_view(rec).substr(start, w);
        const std::string_view on_line = start < rec.size() ? std::string_view(rec).substr(start) : std::string_view();
        if (!padding_matters) return on_line.empty() ? std::string_view(" ") : on_line;
        pad.assign(w, ' ');
        pad.replace(0, on_line.size(), on_line);
        return pad;
    }
    // A numeric or logical field holds no tab.
    bool tab_free(std::string_view v) {
        if (v.find('\t') == std::string_view::npos) return true;
        reason = TAB_REASON;
        return false;
    }
    // Moves on n columns, as a field that is not kept.
    void skip(std::size_t n) { pos += std::min(n, std::numeric_limits<std::size_t>::max() - pos); }

    Step data(const Node& n) {
        InItem& it = cur.current();
        std::size_t e = cur.elem;
        bool ok = true;
        switch (it.kind) {
        case InItem::Int:
            if (n.op == Op::I || n.op == Op::G) {
                const std::string_view v = field(static_cast<std::size_t>(n.w), blank_zero);
                ok = tab_free(v) && fmt::read_int_field(v, blank_zero, static_cast<std::int32_t*>(it.data)[e]);
            } else {
                ok = false;
            }
            break;
        case InItem::Real4:
        case InItem::Real8:
            if (n.op == Op::F || n.op == Op::E || n.op == Op::D || n.op == Op::ES || n.op == Op::G) {
                double dv = 0;
                float fv = 0;
                const std::string_view v = field(static_cast<std::size_t>(n.w), blank_zero);
                ok = tab_free(v) && fmt::read_real_field(v, n.d, scale, blank_zero, it.kind == InItem::Real4, dv, fv) &&
                     store_real(it, e, dv, fv, v, reason);
            } else {
                ok = false;
            }
            break;
        case InItem::Text:
            if (n.op == Op::A || n.op == Op::G) {
                int len = it.text_length;
                if (n.w < 0) {
                    if (len >= 0) {
                        set_text(it, e, field(static_cast<std::size_t>(len)));
                    } else {
                        // Undeclared length: the rest of the line.
                        std::string_view rest = pos < rec.size() ? std::string_view(rec).substr(pos) : "";
                        pos = rec.size() > pos ? rec.size() : pos;
                        set_text(it, e, rest);
                    }
                } else {
                    // Into a shorter item go the rightmost len columns of the field.
                    if (len >= 0 && n.w > len) {
                        skip(static_cast<std::size_t>(n.w - len));
                        set_text(it, e, field(static_cast<std::size_t>(len)));
                    } else {
                        set_text(it, e, field(static_cast<std::size_t>(n.w)));
                    }
                }
            } else {
                ok = false;
            }
            break;
        case InItem::Logical:
            if (n.op == Op::L || n.op == Op::G) {
                std::string_view v = field(static_cast<std::size_t>(n.w), false);
                std::size_t b = v.find_first_not_of(' ');
                ok = tab_free(v) && b != std::string_view::npos &&
                     fmt::read_logical_token(v.substr(b), static_cast<bool*>(it.data)[e]);
            } else {
                ok = false;
            }
            break;
        }
        if (!ok) {
            result = Io::Error;
            if (field_start < rec.size()) field_text = rec.substr(field_start, field_width);
            return Step::Fail;
        }
        cur.next();
        return Step::Go;
    }

    fmt::ValueCount count() const {
        fmt::ValueCount c{cur.total(), cur.done(), false, records > 1, field_text};
        if (result == Io::Error && field_width > 0) {
            c.first_column = static_cast<int>(field_start) + 1;
            c.last_column = static_cast<int>(field_start + field_width);
            c.line_values = words_on(rec);
        }
        return c;
    }
};

// ---------------------------------------------------------------- list form

bool is_blank(char c) { return c == ' ' || c == '\t'; }

template <class Src>
struct ListReader {
    Src& src;
    InCursor cur;
    std::string rec;
    std::size_t pos = 0;
    bool expect_value = true;  // just after a separator (or at the start): a comma here is a null value
    std::string token;       // a quoted value, its quotes removed
    std::string_view value;  // the text of the last value read (in rec or token)
    std::string reason;      // of a value refused: not a finite number
    int records = 0;
    std::string failed;      // the value that did not read

    ListReader(Src& s, std::span<InItem> items) : src(s) { cur.items = items; }

    fmt::ValueCount count() const { return {cur.total(), cur.done(), true, records > 1, failed}; }

    enum class Got { Value, Null, Slash, End, Error };

    Io next_record() {
        Io r = src(rec);
        pos = 0;
        if (r == Io::Ok) ++records;
        return r;
    }

    // A quoted text starting at rec[pos] (the quote); may go on over line ends.
    Got quoted() {
        char q = rec[pos++];
        token.clear();
        for (;;) {
            if (pos >= rec.size()) {
                Io r = next_record();
                if (r != Io::Ok) return r == Io::End ? Got::End : Got::Error;
                continue;
            }
            char c = rec[pos++];
            if (c == q) {
                if (pos < rec.size() && rec[pos] == q) {
                    token += q;
                    ++pos;
                    continue;
                }
                value = token;
                return Got::Value;
            }
            token += c;
        }
    }

    // The next value: its text in token, with a repeat count.
    Got next(long& repeat, bool& quoted_value) {
        repeat = 1;
        quoted_value = false;
        for (;;) {
            while (pos < rec.size() && is_blank(rec[pos])) ++pos;
            if (pos >= rec.size()) {
                Io r = next_record();
                if (r != Io::Ok) return r == Io::End ? Got::End : Got::Error;
                continue;
            }
            char c = rec[pos];
            if (c == ',') {
                ++pos;
                if (expect_value) return Got::Null;
                expect_value = true;
                continue;
            }
            if (c == '/') return Got::Slash;
            break;
        }
        expect_value = false;
        char c = rec[pos];
        if (c == '\'' || c == '"') {
            quoted_value = true;
            return quoted();
        }
        std::size_t start = pos;
        while (pos < rec.size() && !is_blank(rec[pos]) && rec[pos] != ',' && rec[pos] != '/') {
            if (rec[pos] == '*' && pos > start) {
                // r*value or r*: the count must be all digits.
                std::string_view r(rec.data() + start, pos - start);
                bool digits = true;
                for (char d : r) digits = digits && d >= '0' && d <= '9';
                if (digits) {
                    long n = 0;
                    for (char d : r) n = n < 100000000 ? n * 10 + (d - '0') : n;
                    if (n == 0) return Got::Error;
                    repeat = n;
                    ++pos;
                    if (pos >= rec.size() || is_blank(rec[pos]) || rec[pos] == ',' || rec[pos] == '/')
                        return Got::Null;
                    if (rec[pos] == '\'' || rec[pos] == '"') {
                        quoted_value = true;
                        return quoted();
                    }
                    start = pos;
                    continue;
                }
            }
            ++pos;
        }
        value = std::string_view(rec).substr(start, pos - start);
        return Got::Value;
    }

    // Puts one value into the current element.
    bool assign(bool quoted_value) {
        InItem& it = cur.current();
        std::size_t e = cur.elem;
        switch (it.kind) {
        case InItem::Int:
            return !quoted_value && fmt::read_int_token(value, static_cast<std::int32_t*>(it.data)[e]);
        case InItem::Real4:
        case InItem::Real8: {
            double d;
            float f;
            if (quoted_value || !fmt::read_real_token(value, it.kind == InItem::Real4, d, f)) return false;
            return store_real(it, e, d, f, value, reason);
        }
        case InItem::Text: set_text(it, e, value); return true;
        case InItem::Logical:
            return !quoted_value && fmt::read_logical_token(value, static_cast<bool*>(it.data)[e]);
        }
        return false;
    }

    Io run() {
        Io r = next_record();
        if (r != Io::Ok) return r;
        while (cur.more()) {
            long repeat;
            bool q;
            Got g = next(repeat, q);
            switch (g) {
            case Got::End: return Io::End;
            case Got::Error:
                if (pos < rec.size()) failed = rec.substr(pos, rec.find_first_of(" \t,/", pos) - pos);
                return Io::Error;
            case Got::Slash: return Io::Ok;
            case Got::Null:
                for (long k = 0; k < repeat && cur.more(); ++k) cur.next();
                break;
            case Got::Value:
                for (long k = 0; k < repeat && cur.more(); ++k) {
                    if (!assign(q)) {
                        failed = value;
                        return Io::Error;
                    }
                    cur.next();
                }
                break;
            }
        }
        return Io::Ok;
    }
};

// The read by the format; a failed read leaves its reason, when it has one
// of its own, in `reason`, and how far it got in `values`.
template <class Src>
Io read_with(Src& src, std::string_view format, std::span<InItem> items, std::string& reason,
             fmt::ValueCount& values) {
    const fmt::Format* f = fmt::parse(format);
    if (!f) return Io::Error;
    if (f->list) {
        ListReader<Src> r(src, items);
        const Io result = r.run();
        reason = r.reason;
        values = r.count();
        return result;
    }
    FixedReader<Src> r(src, *f, items);
    if (r.record() != Step::Go) return r.result;
    Step s = fmt::walk(*f, r);
    if (s == Step::Go) return Io::Ok;
    reason = r.reason;
    values = r.count();
    return r.result == Io::Ok ? Io::Error : r.result;
}

}  // namespace

Io read_items(int unit, std::string_view format, std::span<InItem> items) {
    UnitSource src{unit};
    std::string reason;
    fmt::ValueCount values;
    const Io r = read_with(src, format, items, reason, values);
    if (r != Io::Ok) fmt::note_failed_read(unit, format, reason, values);
    return r;
}

Io read_items_from(std::string_view text, std::string_view format, std::span<InItem> items) {
    TextSource src{text};
    std::string reason;
    fmt::ValueCount values;
    const Io r = read_with(src, format, items, reason, values);
    if (r != Io::Ok) fmt::note_failed_text(text, format, reason, values);
    return r;
}

}  // namespace pelorin::fio

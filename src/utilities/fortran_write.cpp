// Formatted and list-directed output: the run-time interpreter of the layout
// notation over the items of one write.
#include <cstring>

#include "utilities/fortran_format.hpp"
#include "utilities/fortran_io.hpp"

namespace pelorin::fio {

namespace detail {
// The item keeps only the pointer and the length, so the characters must stay alive until the
// write has finished. For a View, count is the length of the text and not a number of values,
// which is why the cursor treats it as one value.
void add(std::vector<OutItem>& v, const char* x) { v.push_back({OutItem::View, x, std::strlen(x)}); }
void add(std::vector<OutItem>& v, std::string_view x) { v.push_back({OutItem::View, x.data(), x.size()}); }
}  // namespace detail

namespace {

using fmt::Node;
using fmt::Op;
using fmt::Step;

// Walks over the values of the items one by one.
struct OutCursor {
    std::span<const OutItem> items;
    std::size_t item = 0;
    std::size_t elem = 0;

    // Steps over used-up items and items with a count of zero, so current() may be read only after
    // this has returned true. A View is one value even when its text is empty: an Int item of
    // count 2 followed by a View of five characters gives three values.
    bool more() {
        while (item < items.size()) {
            const OutItem& it = items[item];
            std::size_t n = it.kind == OutItem::View ? 1 : it.count;
            if (elem < n) return true;
            ++item;
            elem = 0;
        }
        return false;
    }
    const OutItem& current() const { return items[item]; }
    // Steps inside the item only; the following call of more() notices the end of the item and
    // moves to the next one.
    void next() { ++elem; }
};

// The result refers to the item's own storage and is valid only as long as that storage is.
std::string_view text_of(const OutItem& it, std::size_t elem) {
    if (it.kind == OutItem::View) return {static_cast<const char*>(it.data), it.count};
    return static_cast<const std::string*>(it.data)[elem];
}

// Builds the records of one formatted write; each finished record goes to the sink.
template <class Sink>
struct Writer {
    Sink& sink;
    const fmt::Format& f;
    OutCursor cur;
    std::string line;
    std::size_t pos = 0;     // current column, 0-based
    std::size_t extent = 0;  // the record reaches at least this far (nX, TRn)
    // Scale and sign mode hold until another descriptor changes them: finish_record resets line,
    // pos and extent but leaves these two alone.
    int scale = 0;
    bool plus = false;
    bool failed = false;

    Writer(Sink& s, const fmt::Format& fm, std::span<const OutItem> items) : sink(s), f(fm) {
        cur.items = items;
        line.reserve(256);
    }

    bool more() { return cur.more(); }

    // Appends (or overwrites at a tab position) a field built in scratch.
    std::string scratch;
    // A position past the end is first filled with blanks: "CD" put at pos 4 after "AB" gives "AB
    // CD". A position inside the line overwrites: "XY" put at pos 1 of "ABCD" gives "AXYD".
    void put(const std::string& s) {
        if (pos == line.size()) {
            line += s;
        } else {
            if (pos > line.size()) line.resize(pos, ' ');
            std::size_t end = pos + s.size();
            // The line must already reach end here, so that replace swaps equally many characters
            // and nothing behind the field shifts.
            if (end > line.size()) line.resize(end, ' ');
            line.replace(pos, s.size(), s);
        }
        pos += s.size();
    }

    // Pads for trailing skips before the record leaves, so "A" followed by 3X goes out four
    // characters long. When the sink refuses the record, the line is kept and Fail ends the walk.
    Step finish_record() {
        if (extent > line.size()) line.resize(extent, ' ');
        if (!sink(line)) {
            failed = true;
            return Step::Fail;
        }
        line.clear();
        pos = 0;
        extent = 0;
        return Step::Go;
    }
    Step record() { return finish_record(); }

    Step control(const Node& n) {
        switch (n.op) {
        case Op::Text:
            scratch.assign(f.texts, static_cast<std::size_t>(n.n), static_cast<std::size_t>(n.len));
            put(scratch);
            break;
        // A skip writes no blanks, so text already there after a tab to the left survives. Only
        // extent remembers the distance, in case nothing follows.
        case Op::Skip:
            pos += static_cast<std::size_t>(n.n);
            if (pos > extent) extent = pos;
            break;
        // The notation counts columns from 1 and pos from 0. Extent stays as it was, so a tab with
        // no later field does not lengthen the record.
        case Op::TabTo: pos = static_cast<std::size_t>(n.n - 1); break;
        // Stops at the first column; the unsigned subtraction would otherwise wrap to a huge
        // position.
        case Op::TabLeft: pos = pos > static_cast<std::size_t>(n.n) ? pos - static_cast<std::size_t>(n.n) : 0; break;
        case Op::Scale: scale = n.n; break;
        case Op::SignPlus: plus = true; break;
        case Op::SignNone: plus = false; break;
        default: break;  // BN, BZ: input only
        }
        return Step::Go;
    }

    // Needs a current value, that is, more() must have returned true. A failed edit leaves the
    // cursor on the refused item.
    Step data(const Node& n) {
        // Edit straight into the line when it ends at the position (the usual
        // case), else through the scratch field.
        bool direct = pos == line.size();
        std::string& out = direct ? line : scratch;
        if (!direct) scratch.clear();
        if (!edit(n, out)) return Step::Fail;  // an item of the wrong type for its descriptor
        // The editor appended an unknown number of characters, so the new column is read from the
        // line's length.
        if (direct) pos = line.size();
        else put(scratch);
        cur.next();
        return Step::Go;
    }

    // The item's type decides which descriptors are accepted, and G fits every type. A mismatch
    // returns false before anything is appended to out.
    bool edit(const Node& n, std::string& out) {
        const OutItem& it = cur.current();
        std::size_t e = cur.elem;
        switch (it.kind) {
        case OutItem::Int: {
            std::int32_t v = static_cast<const std::int32_t*>(it.data)[e];
            if (n.op == Op::I) fmt::edit_int(out, v, n.w, n.d, plus);
            else if (n.op == Op::G) fmt::edit_int(out, v, n.w, -1, plus);
            else return false;
            return true;
        }
        case OutItem::Real4:
        case OutItem::Real8: {
            double v = it.kind == OutItem::Real4 ? static_cast<double>(static_cast<const float*>(it.data)[e])
                                                 : static_cast<const double*>(it.data)[e];
            switch (n.op) {
            case Op::F: fmt::edit_fixed(out, v, n.w, n.d, scale, plus); return true;
            case Op::E: fmt::edit_exp(out, v, n.w, n.d, n.e, scale, 'E', plus); return true;
            case Op::D: fmt::edit_exp(out, v, n.w, n.d, n.e, scale, 'D', plus); return true;
            case Op::ES: fmt::edit_sci(out, v, n.w, n.d, n.e, plus); return true;
            case Op::G: fmt::edit_general(out, v, n.w, n.d, n.e, scale, plus); return true;
            default: return false;
            }
        }
        case OutItem::Text:
        case OutItem::View:
            if (n.op != Op::A && n.op != Op::G) return false;
            fmt::edit_text(out, text_of(it, e), n.w);
            return true;
        case OutItem::Logical:
            if (n.op != Op::L && n.op != Op::G) return false;
            fmt::edit_logical(out, static_cast<const bool*>(it.data)[e], n.w);
            return true;
        }
        return false;
    }
};

// The walk drives the Writer through its callbacks and leaves the last record open, so
// finish_record must follow it; a format without items therefore still gives one record. Records
// finished before a failure have already reached the sink.
template <class Sink>
bool run_format(std::string_view format, std::span<const OutItem> items, Sink& sink) {
    const fmt::Format* f = fmt::parse(format);
    if (!f) return false;
    if (f->list) {
        std::string s = list_line(items);
        return sink(s);
    }
    Writer<Sink> w(sink, *f, items);
    Step s = fmt::walk(*f, w);
    if (s != Step::Go) return false;
    return w.finish_record() == Step::Go;
}

struct UnitSink {
    int unit;
    bool operator()(const std::string& line) { return write_line(unit, line); }
};

struct VectorSink {
    std::vector<std::string>& lines;
    bool operator()(const std::string& line) {
        // Stores a copy, because the Writer clears and refills the same string for the next
        // record.
        lines.push_back(line);
        return true;
    }
};

}  // namespace

// A successful write yields at least one line, so an empty result means failure; lines collected
// before the failure are dropped.
std::vector<std::string> format_lines(std::string_view format, std::span<const OutItem> items) {
    std::vector<std::string> lines;
    VectorSink sink{lines};
    if (!run_format(format, items, sink)) lines.clear();
    return lines;
}

bool write_items(int unit, std::string_view format, std::span<const OutItem> items) {
    UnitSink sink{unit};
    return run_format(format, items, sink);
}

// Starts with one blank, which is the whole line when there are no items. Texts get no separator:
// "AB" and "CD" give " ABCD".
std::string list_line(std::span<const OutItem> items) {
    std::string s = " ";
    OutCursor cur;
    cur.items = items;
    while (cur.more()) {
        const OutItem& it = cur.current();
        std::size_t e = cur.elem;
        switch (it.kind) {
        case OutItem::Int: fmt::list_int(s, static_cast<const std::int32_t*>(it.data)[e]); break;
        case OutItem::Real4: fmt::list_real4(s, static_cast<const float*>(it.data)[e]); break;
        case OutItem::Real8: fmt::list_real8(s, static_cast<const double*>(it.data)[e]); break;
        case OutItem::Logical: fmt::edit_logical(s, static_cast<const bool*>(it.data)[e], 2); break;
        case OutItem::Text:
        case OutItem::View: s += text_of(it, e); break;
        }
        cur.next();
    }
    return s;
}

bool write_list_items(int unit, std::span<const OutItem> items) { return write_line(unit, list_line(items)); }

}  // namespace pelorin::fio

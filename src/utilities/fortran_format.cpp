// Parsing of run-time formats into a flat list of edit descriptors, with a
// cache keyed by the format text.
#include "utilities/fortran_format.hpp"

#include <cctype>
#include <memory>
#include <unordered_map>

namespace pelorin::fio::fmt {
namespace {

// Turns a format text into a flat list of nodes and keeps the result under that text. parse()
// answers from the cache or calls build(), which normalises the text, picks out the list-directed
// forms, strips enclosing parentheses and runs the parser on what is left. run() calls item()
// until the text is used up, and each call consumes one element and appends one node. Groups stay
// flat: opening and closing nodes carry each other's index, and literal texts sit in one shared
// string, found by offset and length. A refusal at any level ends the parse with a null format.
struct Parser {
    std::string_view s;  // blanks removed outside quotes, upper case outside quotes
    std::size_t p = 0;
    Format out;
    int depth = 0;
    std::vector<int> open_at;  // node index of each open group

    bool at_end() const { return p >= s.size(); }
    // Gives '\0' at the end, so callers can compare the next character with a letter without
    // checking bounds first.
    char peek() const { return at_end() ? '\0' : s[p]; }

    // Leaves v untouched on false, so a caller's default survives. The cap of 1000000000 is tested
    // after each digit, which keeps x within int for the cast.
    bool number(int& v) {
        if (at_end() || !std::isdigit(static_cast<unsigned char>(s[p]))) return false;
        long long x = 0;
        while (!at_end() && std::isdigit(static_cast<unsigned char>(s[p]))) {
            x = x * 10 + (s[p] - '0');
            if (x > 1000000000) return false;
            ++p;
        }
        v = static_cast<int>(x);
        return true;
    }

    void push(Node n) { out.nodes.push_back(n); }

    // Starts at the opening quote. A doubled quote stands for one, so 'it''s' stores it's with len
    // 4. The node keeps an offset because out.texts may reallocate as later texts are added.
    bool text(char quote) {
        ++p;
        int off = static_cast<int>(out.texts.size());
        for (;;) {
            if (at_end()) return false;  // unterminated
            char c = s[p++];
            if (c == quote) {
                if (peek() == quote) {
                    out.texts += quote;
                    ++p;
                    continue;
                }
                break;
            }
            out.texts += c;
        }
        Node n{Op::Text};
        n.n = off;
        n.len = static_cast<int>(out.texts.size()) - off;
        push(n);
        return true;
    }

    // A data descriptor after its optional repeat count; p is at its letter.
    bool data(int repeat) {
        Node n{Op::I};
        n.repeat = repeat;
        char c = s[p++];
        bool needs_d = true;
        bool allows_e = false;
        switch (c) {
        case 'I': n.op = Op::I; needs_d = false; break;
        case 'F': n.op = Op::F; break;
        case 'D': n.op = Op::D; break;
        case 'G': n.op = Op::G; allows_e = true; break;
        case 'E':
            if (peek() == 'S') {
                ++p;
                n.op = Op::ES;
            } else {
                n.op = Op::E;
            }
            allows_e = true;
            break;
        case 'L': n.op = Op::L; needs_d = false; break;
        case 'A': n.op = Op::A; needs_d = false; break;
        default: return false;
        }
        // A width is required except for A, where -1 marks its absence.
        if (!number(n.w)) {
            if (n.op != Op::A) return false;
            n.w = -1;
            push(n);
            return true;
        }
        if (n.op == Op::A || n.op == Op::L) {
            if (n.w == 0) return false;
            push(n);
            return true;
        }
        if (n.op == Op::I) {
            // -1 tells a plain I5 from I5.0, whose minimum digit count is really 0.
            n.d = -1;
            if (peek() == '.') {
                ++p;
                if (!number(n.d)) return false;
            }
            push(n);
            return true;
        }
        // The decimals are optional here: F8 passes and keeps d at 0.
        if (needs_d && peek() == '.') {
            ++p;
            if (!number(n.d)) return false;
        }
        // An E belongs to this descriptor only when a digit follows. In E10.3ES12.4 the second E
        // is followed by S, so it is left for the next item() call.
        if (allows_e && peek() == 'E' && p + 1 < s.size() &&
            std::isdigit(static_cast<unsigned char>(s[p + 1]))) {
            ++p;
            number(n.e);
            if (n.e == 0) return false;
        }
        if (n.w == 0 && n.op != Op::F) return false;
        push(n);
        return true;
    }

    // Expects p on a character that is not a comma. Quotes, parentheses, '/' and ':' are settled
    // first; then an optional signed number is read, whose meaning depends on the letter after it:
    // scale factor, blank count, text length or repeat count.
    bool item() {
        char c = peek();
        if (c == '\'' || c == '"') return text(c);
        if (c == '(') return group(1);
        if (c == ')') {
            if (depth == 0) return false;
            int open = open_at.back();
            open_at.pop_back();
            --depth;
            Node n{Op::GroupClose};
            n.n = open;
            // The closing node is pushed just below, so the current size is the index it will get.
            out.nodes[open].n = static_cast<int>(out.nodes.size());
            // Each group closed at the outermost level overwrites this, so the last one wins.
            // I3,(F5.1),2(I2) has its groups opening at nodes 1 and 4 and ends with 4, the opening
            // node, so the repeat count of 2 applies again. Without groups it stays 0, the start
            // of the format.
            if (depth == 0) out.reversion = open;
            push(n);
            ++p;
            return true;
        }
        if (c == '/') {
            ++p;
            push(Node{Op::Slash});
            return true;
        }
        if (c == ':') {
            ++p;
            push(Node{Op::Colon});
            return true;
        }
        bool negative = false;
        if (c == '-' || c == '+') {
            negative = c == '-';
            ++p;
        }
        int r = 0;
        bool has_number = number(r);
        if ((negative || c == '+') && !has_number) return false;
        if (negative) r = -r;
        char k = peek();
        // Only the scale node is pushed; in 1PE12.4 the E is read by the next call, as no comma is
        // needed between items.
        if (k == 'P') {
            if (!has_number) return false;
            ++p;
            Node n{Op::Scale};
            n.n = r;
            push(n);
            return true;
        }
        // Past this point a minus sign has no meaning, and a zero count is accepted only for X,
        // where it gives a skip of 0.
        if (negative || (has_number && r == 0 && k != 'X')) return false;
        if (k == 'X') {
            ++p;
            Node n{Op::Skip};
            n.n = has_number ? r : 1;
            push(n);
            return true;
        }
        if (k == 'H') {
            // p is at the H, so the text starts at p + 1 and all r characters must lie within s.
            if (!has_number || p + 1 + r > s.size()) return false;
            Node n{Op::Text};
            n.n = static_cast<int>(out.texts.size());
            n.len = r;
            out.texts.append(s.substr(p + 1, r));
            p += 1 + r;
            push(n);
            return true;
        }
        if (k == '(') return group(has_number ? r : 1);
        if (k == '/') {
            ++p;
            Node n{Op::Slash};
            n.repeat = has_number ? r : 1;
            push(n);
            return true;
        }
        // T, S and B forms take no count in front. With one they fall through to data(), which
        // refuses their letters.
        if (!has_number) {
            if (k == 'T') {
                ++p;
                Node n{Op::TabTo};
                if (peek() == 'L') {
                    n.op = Op::TabLeft;
                    ++p;
                } else if (peek() == 'R') {
                    // TRn moves right just as nX does, so both share one node kind.
                    n.op = Op::Skip;
                    ++p;
                }
                if (!number(n.n)) return false;
                if (n.op == Op::TabTo && n.n < 1) return false;
                push(n);
                return true;
            }
            if (k == 'S') {
                ++p;
                Node n{Op::SignNone};
                if (peek() == 'P') {
                    n.op = Op::SignPlus;
                    ++p;
                } else if (peek() == 'S') {
                    ++p;
                }
                push(n);
                return true;
            }
            if (k == 'B' && (p + 1 < s.size()) && (s[p + 1] == 'N' || s[p + 1] == 'Z')) {
                push(Node{s[p + 1] == 'N' ? Op::BlankNull : Op::BlankZero});
                p += 2;
                return true;
            }
        }
        // data() reads its letter without a bounds check, so a text ending in a bare count such as
        // "3" must be refused here.
        if (at_end()) return false;
        return data(has_number ? r : 1);
    }

    bool group(int repeat) {
        if (repeat < 1) return false;
        ++p;  // the '('
        Node n{Op::GroupOpen};
        n.repeat = repeat;
        // Taken before the push, so it is the index of the opening node itself; item() pops it at
        // the matching parenthesis.
        open_at.push_back(static_cast<int>(out.nodes.size()));
        ++depth;
        push(n);
        return true;
    }

    // Commas are skipped wherever they stand between items, so they separate but are not required.
    // A group still open at the end refuses the format.
    bool run() {
        while (!at_end()) {
            if (s[p] == ',') {
                ++p;
                continue;
            }
            if (!item()) return false;
        }
        return depth == 0;
    }
};

// Blanks outside quotes removed, letters outside quotes upper-cased.
std::string normalise(std::string_view text) {
    std::string r;
    r.reserve(text.size());
    char quote = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (quote) {
            r += c;
            if (c == quote) {
                // Both characters of a doubled quote are copied; Parser::text() folds them into
                // one later.
                if (i + 1 < text.size() && text[i + 1] == quote) {
                    r += text[++i];
                } else {
                    quote = 0;
                }
            }
            continue;
        }
        if (c == '\'' || c == '"') {
            quote = c;
            r += c;
            continue;
        }
        // Hollerith texts keep their blanks and case: nH followed by n characters.
        if ((c == 'H' || c == 'h') && !r.empty() && std::isdigit(static_cast<unsigned char>(r.back()))) {
            // The count is read back from r, where blanks are already gone, so "1 2H" counts 12.
            std::size_t j = r.size();
            while (j > 0 && std::isdigit(static_cast<unsigned char>(r[j - 1]))) --j;
            // Digits that end another descriptor are no count: in F5.3H the 3 follows a point.
            bool count_starts_item = j == 0 || r[j - 1] == ',' || r[j - 1] == '(' || r[j - 1] == '/';
            if (count_starts_item) {
                // A count beyond the rest of the text takes the rest (the
                // format is then refused for its short text).
                const std::size_t rest = text.size() - i - 1;
                std::size_t n = 0;
                // Stopping once n passes rest keeps a long run of digits from overflowing: with 10
                // characters left, 99999 stops at 99 and is then cut to 10.
                for (std::size_t k = j; k < r.size() && n <= rest; ++k) n = n * 10 + static_cast<std::size_t>(r[k] - '0');
                n = std::min(n, rest);
                r += 'H';
                r.append(text.substr(i + 1, n));
                // Leaves i on the last character of the text; the loop's own increment steps past
                // it.
                i += n;
                continue;
            }
        }
        if (c == ' ' || c == '\t') continue;
        r += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return r;
}

// Returns null for an invalid format, and parse() stores that null like any other result.
std::unique_ptr<Format> build(std::string_view text) {
    std::string norm = normalise(text);
    auto f = std::make_unique<Format>();
    if (norm == "*" || norm == "(FREE)" || norm == "FREE") {
        f->list = true;
        return f;
    }
    std::string_view body = norm;
    // Strip the outer parentheses when they enclose the whole text.
    if (body.size() >= 2 && body.front() == '(' && body.back() == ')') {
        int level = 0;
        char quote = 0;
        bool encloses = true;
        for (std::size_t i = 0; i < body.size(); ++i) {
            char c = body[i];
            if (quote) {
                if (c == quote) quote = 0;
                continue;
            }
            if (c == '\'' || c == '"') quote = c;
            else if (c == '(') ++level;
            else if (c == ')' && --level == 0 && i + 1 != body.size()) {
                encloses = false;
                break;
            }
        }
        // (I3),(F5.1) keeps its parentheses, since the first closes before the end. Stripping a
        // true outer pair matters for reversion: left in, it would be the only outermost group and
        // hide the groups inside it.
        if (encloses) body = body.substr(1, body.size() - 2);
    }
    Parser ps;
    // The parser only views norm, which lives until build() returns; nodes and texts hold no
    // pointers into it.
    ps.s = body;
    if (!ps.run()) return nullptr;
    f->nodes = std::move(ps.out.nodes);
    f->texts = std::move(ps.out.texts);
    f->reversion = ps.out.reversion;
    return f;
}

struct Cache {
    std::unordered_map<std::string, std::unique_ptr<Format>> map;
    std::string last_text;
    const Format* last = nullptr;
    // Needed because a null last is a real answer, that of an invalid format.
    bool has_last = false;
};

Cache& cache() {
    static Cache c;
    return c;
}

}  // namespace

const Format* parse(std::string_view text) {
    Cache& c = cache();
    // Repeated use of one format, as in a write loop, skips both the key copy and the hash lookup.
    if (c.has_last && text == c.last_text) return c.last;
    std::string key(text);
    auto it = c.map.find(key);
    if (it == c.map.end()) {
        // Formats built at run time could grow the cache without bound; no
        // caller keeps a parsed format across calls, so it may be emptied.
        if (c.map.size() > 4096) c.map.clear();
        it = c.map.emplace(key, build(text)).first;
    }
    // The map took its own copy of key, so it can be moved from here. last must be set along with
    // it, as clearing the map destroys the format it pointed to.
    c.last_text = std::move(key);
    c.last = it->second.get();
    c.has_last = true;
    return c.last;
}

}  // namespace pelorin::fio::fmt

#pragma once
// Internal to the file layer: the parsed form of a run-time format, the walk
// over it that formatted reads and writes share, and the number editors.
// Nothing outside src/utilities/fortran_*.cpp includes this header.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pelorin::fio::fmt {

enum class Op : std::uint8_t {
    Text,        // quoted text or nH text
    Skip,        // nX and TRn: move right
    TabTo,       // Tn
    TabLeft,     // TLn
    Slash,       // / (repeat: number of new records)
    Colon,       // :
    Scale,       // kP
    SignPlus,    // SP
    SignNone,    // SS, S
    BlankNull,   // BN
    BlankZero,   // BZ
    GroupOpen,   // r(
    GroupClose,  // )
    // Data edit descriptors, from here on.
    I, F, E, D, ES, G, A, L,
};

inline bool is_data(Op op) { return op >= Op::I; }

struct Node {
    Op op;
    int repeat = 1;  // repeat count of a data descriptor, a group or '/'
    int w = 0;       // width; -1: A without a width
    int d = 0;       // decimals (F, E, D, ES, G) or minimum digits m of Iw.m (-1: none)
    int e = 0;       // exponent digits of Ew.dEe (0: the default form)
    int n = 0;       // X/T/TL/TR count, scale factor, text offset, group partner index
    int len = 0;     // text length
};

struct Format {
    std::vector<Node> nodes;
    std::string texts;       // the literal texts, referenced by offset and length
    int reversion = 0;       // node where a reverted format starts again
    bool list = false;       // "*" or "(FREE)": list-directed
};

// Parses a format text, with or without its outer parentheses. Null when the
// text is not a valid format. The result is cached: parsing the same text
// again returns the same object, so callers may pass a format on every call.
const Format* parse(std::string_view text);

// What the handler of a walk tells the walker.
enum class Step { Go, Stop, Fail, End };

// Walks a format in the Fortran manner: groups and repeats, '/', ':' and
// reversion to the last outermost group (with a new record) when the format
// is used up and items remain. The handler provides:
//   bool more()                    items remain
//   Step data(const Node&)         one data descriptor applied to one item
//   Step record()                  end the record and begin the next
//   Step control(const Node&)      texts, positioning, P, S, B modes
template <class H>
Step walk(const Format& f, H& h) {
    struct Frame {
        int open;
        int left;
    };
    Frame stack[32];
    int depth = 0;
    const int count = static_cast<int>(f.nodes.size());
    bool data_in_pass = false;
    int i = 0;
    for (;;) {
        if (i == count) {
            if (!h.more()) return Step::Go;
            if (!data_in_pass) return Step::Fail;  // would loop for ever
            Step s = h.record();
            if (s != Step::Go) return s;
            i = f.reversion;
            depth = 0;
            data_in_pass = false;
            continue;
        }
        const Node& n = f.nodes[i];
        if (is_data(n.op)) {
            for (int r = 0; r < n.repeat; ++r) {
                if (!h.more()) return Step::Go;
                Step s = h.data(n);
                if (s != Step::Go) return s;
            }
            data_in_pass = true;
            ++i;
            continue;
        }
        switch (n.op) {
        case Op::GroupOpen:
            if (depth == 32) return Step::Fail;
            stack[depth++] = {i, n.repeat};
            ++i;
            break;
        case Op::GroupClose:
            if (depth > 0 && --stack[depth - 1].left > 0) {
                i = stack[depth - 1].open + 1;
            } else {
                if (depth > 0) --depth;
                ++i;
            }
            break;
        case Op::Colon:
            if (!h.more()) return Step::Go;
            ++i;
            break;
        case Op::Slash:
            for (int r = 0; r < n.repeat; ++r) {
                Step s = h.record();
                if (s != Step::Go) return s;
            }
            ++i;
            break;
        default: {
            Step s = h.control(n);
            if (s != Step::Go) return s;
            ++i;
            break;
        }
        }
    }
}

// ---------------------------------------------------------------- number editing
// Each editor appends exactly w characters to out (w > 0), asterisks when the
// value does not fit. Reals are edited from the exact binary value: a 4-byte
// value passed widened to double gives the same digits. Rounding is to the
// nearest decimal, ties to even (the exact binary value decides).

void edit_int(std::string& out, std::int64_t v, int w, int m, bool plus);
void edit_fixed(std::string& out, double v, int w, int d, int scale, bool plus);
// letter is 'E' or 'D'; e is the exponent digit count (0: two digits, or
// three without the letter when the exponent needs them).
void edit_exp(std::string& out, double v, int w, int d, int e, int scale, char letter, bool plus);
void edit_sci(std::string& out, double v, int w, int d, int e, bool plus);
void edit_general(std::string& out, double v, int w, int d, int e, int scale, bool plus);
void edit_logical(std::string& out, bool v, int w);
void edit_text(std::string& out, std::string_view s, int w);  // w < 0: the text as it stands

// List-directed forms (see the public header for the widths).
void list_int(std::string& out, std::int64_t v);
void list_real4(std::string& out, float v);
void list_real8(std::string& out, double v);

// ---------------------------------------------------------------- number reading
// Reads a numeric input field of a fixed-column read, blanks ignored
// (blank_zero: blanks are zeros). d is the implied decimal count applied when
// the field has no decimal point; scale is the kP factor, applied when the
// field has no exponent. False when the field is not a number.
bool read_real_field(std::string_view field, int d, int scale, bool blank_zero, bool is_float,
                     double& out_double, float& out_float);
bool read_int_field(std::string_view field, bool blank_zero, std::int32_t& out);

// List-directed value texts (no blanks inside): a real in any of the usual
// forms, digits without a point being the whole value.
bool read_real_token(std::string_view token, bool is_float, double& out_double, float& out_float);
bool read_int_token(std::string_view token, std::int32_t& out);
bool read_logical_token(std::string_view token, bool& out);

// The unit table's note of a formatted read that failed, for the report of
// the place (fortran_units.cpp): on a unit, with the format it read by; of
// an internal text. `reason`, when not empty, says what was wrong with the
// record (a tab in a fixed-column field, a value that is not finite).
// `values` says how far the read got among the values it asks for.
struct ValueCount {
    std::size_t needed = 0;   // values the read asks for
    std::size_t found = 0;    // values it had stored (or passed as null) when it failed
    bool list = false;        // a list-directed read
    bool past_first = false;  // it failed on a record after its first one
    std::string text;         // the value, or fixed-column field, that did not read
    int first_column = 0;     // fixed columns: the columns of that field
    int last_column = 0;
    std::size_t line_values = 0;   // fixed columns: the blank-separated values on the line
};
void note_failed_read(int unit, std::string_view format, std::string_view reason = {}, const ValueCount& values = {});
void note_failed_text(std::string_view text, std::string_view format, std::string_view reason = {},
                      const ValueCount& values = {});

}  // namespace pelorin::fio::fmt

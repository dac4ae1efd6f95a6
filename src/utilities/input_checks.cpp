/*
 * Tests input values against the domain of their item and ends the run with a worded message when
 * one does not fit. The checks of single values, grids and lists all rest on in_domain; refusal
 * then words the first bad value, and refuse_input writes it to the listing and stops, so a check
 * that returns has accepted its values. The same Domain also yields the lower-case text for the
 * guide, which keeps test and wording together. The two order checks compare a value with another
 * value instead of a domain.
 */
#include "utilities/input_checks.hpp"

#include <cmath>
#include <cstdio>
#include <functional>

#include "utilities/array_readers.hpp"
#include "utilities/fortran_io.hpp"
#include "utilities/stop.hpp"

namespace pelorin {

namespace {

// NONE and its negative mark a missing bound, so the exact comparison is intended: a stored marker
// is recognised, not a computed number.
bool has_low(const Domain& d) { return d.low != -Domain::NONE; }
bool has_high(const Domain& d) { return d.high != Domain::NONE; }

// A bound as the texts write it: "0", "1", "0.27", "1E-06".
std::string bound_text(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.7G", v);
    return buf;
}

// "0, 1 OR 2" with the joining word given.
std::string code_list(const Domain& d, const char* last_join) {
    std::string t;
    for (int i = 0; i < d.code_count; ++i) {
        // The joining word goes before the last code only, so two codes read "0 OR 1" and a single
        // code stands alone.
        if (i > 0) t += i + 1 == d.code_count ? last_join : ", ";
        t += std::to_string(d.codes[static_cast<std::size_t>(i)]);
    }
    return t;
}

// The domain in words, upper case for the refusals, lower case for the guide.
std::string words(const Domain& d, bool upper) {
    // Codes take precedence over bounds, in the same order as in in_domain; the two must change
    // together or the message would describe another rule than the one applied.
    if (d.code_count > 0) return code_list(d, upper ? " OR " : " or ");
    const bool low = has_low(d), high = has_high(d);
    if (!low && !high) return upper ? "A FINITE NUMBER" : "any finite number";
    if (low && !high) {
        if (d.low_open) return (upper ? "ABOVE " : "above ") + bound_text(d.low);
        return bound_text(d.low) + (upper ? " OR MORE" : " or more");
    }
    if (!low && high) {
        if (d.high_open) return (upper ? "BELOW " : "below ") + bound_text(d.high);
        return bound_text(d.high) + (upper ? " OR LESS" : " or less");
    }
    // Interval notation: an open low of 0 and a closed high of 1 give "(0, 1]". refusal_text
    // recognises this form by its first character.
    return std::string(d.low_open ? "(" : "[") + bound_text(d.low) + ", " + bound_text(d.high) +
           (d.high_open ? ")" : "]");
}

// "<item> IS <value>; IT MUST ..." or "<item> IS NOT A FINITE NUMBER".
std::string refusal(std::string_view item, double value, bool integer_item, std::string_view where,
                    const Domain& d) {
    std::string t(item);
    // Comes first because in_domain refuses such values whatever the bounds, so naming the domain
    // would not explain the refusal. A finite case reads "X IS -1.0 AT ROW 2, COLUMN 3; IT MUST
    // NOT BE NEGATIVE".
    if (!std::isfinite(value)) return t + " IS NOT A FINITE NUMBER" + std::string(where);
    return t + " IS " + input_value_text(value, integer_item) + std::string(where) + "; " + refusal_text(d);
}

// The caller's text, when given, replaces the item's own name in the message.
std::string item_name(const InputItem& item, std::string_view item_text) {
    return std::string(item_text.empty() ? item.name : item_text);
}

// The first value of `n` outside the domain, or n.
template <class Get>
std::size_t first_refused(const Domain& d, std::size_t n, Get get) {
    // Returning n means that all were accepted, which also covers an empty range.
    for (std::size_t i = 0; i < n; ++i)
        if (!in_domain(d, get(i))) return i;
    return n;
}

// The values of an array of nrow x ncol that a span of `size` holds.
std::size_t grid_values(std::size_t size, int nrow, int ncol) {
    // Limits the check to what the span really holds. Negative dimensions count as zero, so
    // nothing is checked, and the product is formed in size_t so that a large grid does not
    // overflow an int.
    return std::min(size, static_cast<std::size_t>(std::max(nrow, 0)) * static_cast<std::size_t>(std::max(ncol, 0)));
}

// The first value of `n` (storage order) outside the item's domain at a
// cell that `used` takes (every cell without it) is refused at `place`.
template <class Get>
void check_layer(const FileLayerData& s, std::string_view place, const InputItem& item, int layer, std::size_t n,
                 int ncol, Get get, const std::function<bool(std::size_t)>& used = {}) {
    std::size_t i = 0;
    // The filter is asked before the domain, so an unused cell may hold anything, even a value
    // that is not finite.
    for (; i < n; ++i)
        if ((!used || used(i)) && !in_domain(item.accepts, get(i))) break;
    if (i == n) return;
    const int columns = ncol > 0 ? ncol : 1;
    // Cells are stored column fastest: with 10 columns, index 23 is row 3, column 4.
    const int row = static_cast<int>(i / static_cast<std::size_t>(columns)) + 1;
    const int column = static_cast<int>(i % static_cast<std::size_t>(columns)) + 1;
    std::string name(item.name);
    // A layer of zero or less leaves the layer out of the message.
    if (layer > 0) name += " OF LAYER " + std::to_string(layer);
    refuse_input(s, place,
                 refusal(name, get(i), false, " AT ROW " + std::to_string(row) + ", COLUMN " + std::to_string(column),
                         item.accepts));
}

template <class T>
void check_list(const FileLayerData& s, const InputItem& item, std::span<const T> values) {
    // Values are compared as doubles, which hold every 4-byte integer exactly. The element type
    // decides the printed form, so an integer 3 shows as "3" and a real one as "3.0".
    const std::size_t i = first_refused(item.accepts, values.size(),
                                        [&](std::size_t k) { return static_cast<double>(values[k]); });
    if (i == values.size()) return;
    refuse_input(s, last_array_place(),
                 refusal(item.name, static_cast<double>(values[i]), std::is_integral_v<T>,
                         " AT ENTRY " + std::to_string(i + 1), item.accepts));
}

}  // namespace

bool in_domain(const Domain& d, double value) {
    // Needed before the bounds: every comparison with NaN is false, so NaN would pass both tests
    // below. It also refuses infinities where no bound is set.
    if (!std::isfinite(value)) return false;
    if (d.code_count > 0) {
        // The match is exact, so 1.5 is refused where the codes are 1 and 2. Bounds are not looked
        // at once codes exist.
        for (int i = 0; i < d.code_count; ++i)
            if (value == static_cast<double>(d.codes[static_cast<std::size_t>(i)])) return true;
        return false;
    }
    // An open bound refuses the bound itself, a closed one accepts it: 0 fails for an open low of
    // 0 and passes for a closed one.
    if (has_low(d) && (d.low_open ? value <= d.low : value < d.low)) return false;
    if (has_high(d) && (d.high_open ? value >= d.high : value > d.high)) return false;
    return true;
}

std::string refusal_text(const Domain& d) {
    // A closed low of zero without a high gets its own wording; all other domains go through
    // words(), giving for instance "IT MUST BE 0 OR 1" or "IT MUST LIE IN [0, 1]".
    if (d.code_count == 0 && has_low(d) && !has_high(d) && d.low == 0.0 && !d.low_open) return "IT MUST NOT BE NEGATIVE";
    const std::string w = words(d, true);
    if (w.front() == '(' || w.front() == '[') return "IT MUST LIE IN " + w;
    return "IT MUST BE " + w;
}

std::string domain_text(const Domain& d) { return words(d, false); }

std::string input_value_text(double value, bool integer_item) {
    char buf[40];
    // Integers print without a point ("3") and whole reals below 1e7 with one ("3.0"). The rest
    // take seven significant digits, such as "0.25" or "2.5E+07", as do values that are not
    // finite. The size limits keep the fixed forms short enough for buf.
    if (integer_item && std::isfinite(value) && std::fabs(value) < 1e15) {
        std::snprintf(buf, sizeof buf, "%.0f", value);
    } else if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 1e7) {
        std::snprintf(buf, sizeof buf, "%.1f", value);
    } else {
        std::snprintf(buf, sizeof buf, "%.7G", value);
    }
    return buf;
}

std::string input_place(int unit) { return fio::record_place(unit); }

// Gives " place: text", or just a blank and the text when the place is empty.
std::string refusal_line(std::string_view place, std::string_view text) {
    std::string line = " ";
    if (!place.empty()) line += std::string(place) + ": ";
    line += text;
    return line;
}

void refuse_input(const FileLayerData& s, std::string_view place, std::string_view text) {
    const std::string line = refusal_line(place, text);
    // The listing line must be written before the stop, which does not return. Its result is
    // ignored, so a failed write does not keep the run from ending.
    fio::write_line(s.LIST_UNIT, line);
    stop_run(EXIT_INPUT_ERROR, line);
}

void refuse_input_lines(int list_unit, std::string_view place, std::string_view lines) {
    std::size_t from = 0;
    std::string first;
    // The limit includes lines.size(), where substr still gives an empty piece; from = end + 1
    // then passes it and ends the loop.
    while (from <= lines.size()) {   // lines that hold no text before the first are dropped
        const std::size_t end = std::min(lines.find('\n', from), lines.size());
        const std::string_view l = lines.substr(from, end - from);
        from = end + 1;
        const std::size_t text_at = l.find_first_not_of(' ');
        if (text_at == std::string_view::npos) continue;
        // Only this line gets the place and loses its leading blanks: "\n  BAD\n   MORE" at place
        // F is listed as " F: BAD" and then "   MORE".
        first = refusal_line(place, l.substr(text_at));
        fio::write_line(list_unit, first);
        break;
    }
    // Later lines go out unchanged, blank ones included, so a closing newline adds an empty line.
    while (from <= lines.size()) {
        const std::size_t end = std::min(lines.find('\n', from), lines.size());
        fio::write_line(list_unit, lines.substr(from, end - from));
        from = end + 1;
    }
    // The stop carries the first text line alone; if every line was blank, that is an empty string
    // and nothing was listed.
    stop_run(EXIT_INPUT_ERROR, first);
}

void check_input_value(const FileLayerData& s, int unit, const InputItem& item, double value,
                       std::string_view item_text) {
    if (in_domain(item.accepts, value)) return;
    // The place is asked for only on refusal, so check a value while its unit still stands at the
    // record it came from.
    refuse_input(s, input_place(unit), refusal(item_name(item, item_text), value, false, "", item.accepts));
}

// Differs from the real version in the flag passed to refusal, which prints the value without a
// decimal point.
void check_input_value(const FileLayerData& s, int unit, const InputItem& item, std::int32_t value,
                       std::string_view item_text) {
    if (in_domain(item.accepts, value)) return;
    refuse_input(s, input_place(unit), refusal(item_name(item, item_text), value, true, "", item.accepts));
}

// For callers that hold the place as text, for instance when the value is checked after its record
// has been left.
void check_input_value_at(const FileLayerData& s, std::string_view place, const InputItem& item, double value,
                          std::string_view item_text) {
    if (in_domain(item.accepts, value)) return;
    refuse_input(s, place, refusal(item_name(item, item_text), value, false, "", item.accepts));
}

void check_input_value_at(const FileLayerData& s, std::string_view place, const InputItem& item, std::int32_t value,
                          std::string_view item_text) {
    if (in_domain(item.accepts, value)) return;
    refuse_input(s, place, refusal(item_name(item, item_text), value, true, "", item.accepts));
}

namespace {

// The message shows both numbers, as in "A IS 5.0; IT MUST NOT BE ABOVE B (3.0)". The parameter
// bound_text hides the function of that name here.
[[noreturn]] void refuse_order(const FileLayerData& s, std::string_view place, std::string_view item_text, double value,
                               const char* relation, std::string_view bound_text, double bound) {
    refuse_input(s, place,
                 std::string(item_text) + " IS " + input_value_text(value, false) + "; IT MUST NOT BE " + relation +
                     " " + std::string(bound_text) + " (" + input_value_text(bound, false) + ")");
}

}  // namespace

void check_not_above(const FileLayerData& s, std::string_view place, std::string_view item_text, double value,
                     std::string_view bound_text, double bound) {
    // Equality is accepted. The comparison is false for NaN, so finiteness has to be tested
    // through in_domain.
    if (value > bound) refuse_order(s, place, item_text, value, "ABOVE", bound_text, bound);
}

void check_not_below(const FileLayerData& s, std::string_view place, std::string_view item_text, double value,
                     std::string_view bound_text, double bound) {
    if (value < bound) refuse_order(s, place, item_text, value, "BELOW", bound_text, bound);
}

void check_input_array(const FileLayerData& s, const InputItem& item, int layer, std::span<const float> values,
                       int nrow, int ncol) {
    // The empty function makes check_layer test every cell.
    check_input_array_where(s, last_array_place(), item, layer, values, nrow, ncol, {});
}

void check_input_array(const FileLayerData& s, const InputItem& item, int layer, DoubleView values, int nrow,
                       int ncol) {
    check_input_array_where(s, last_array_place(), item, layer, values, nrow, ncol, {});
}

void check_input_array_where(const FileLayerData& s, std::string_view place, const InputItem& item, int layer,
                             std::span<const float> values, int nrow, int ncol,
                             const std::function<bool(std::size_t)>& used) {
    // The filter receives the 0-based storage index, the same one used to read the span.
    check_layer(s, place, item, layer, grid_values(values.size(), nrow, ncol), ncol,
                [&](std::size_t i) { return static_cast<double>(values[i]); }, used);
}

void check_input_array_where(const FileLayerData& s, std::string_view place, const InputItem& item, int layer,
                             DoubleView values, int nrow, int ncol, const std::function<bool(std::size_t)>& used) {
    check_layer(s, place, item, layer, grid_values(values.size(), nrow, ncol), ncol,
                [&](std::size_t i) { return values.get(i + 1); }, used);
}

void check_input_list(const FileLayerData& s, const InputItem& item, std::span<const float> values) {
    check_list(s, item, values);
}

void check_input_list(const FileLayerData& s, const InputItem& item, std::span<const double> values) {
    check_list(s, item, values);
}

void check_input_list(const FileLayerData& s, const InputItem& item, std::span<const std::int32_t> values) {
    check_list(s, item, values);
}

void read_checked_layers(FileLayerData& s, std::span<float> values, std::string_view name, int nrow, int ncol,
                         int nlay, int input_unit, const InputItem* item) {
    // Without an item there is no domain to test, so all layers are read in a single call.
    if (item == nullptr) {
        UTIL_READ_REAL_ARRAY_3D(s, values, name, nrow, ncol, nlay, input_unit, s.LIST_UNIT);
        return;
    }
    fio::check_write(fio::write(s.LIST_UNIT, "(A)", std::string(" ")));
    const std::size_t per_layer = static_cast<std::size_t>(nrow) * static_cast<std::size_t>(ncol);
    for (int k = 1; k <= nlay; ++k) {
        // The span must hold nlay full layers; with 3 rows and 4 columns, layer 2 starts at offset
        // 12.
        const std::span<float> layer = values.subspan(static_cast<std::size_t>(k - 1) * per_layer, per_layer);
        UTIL_READ_REAL_ARRAY_2D(s, layer, name, nrow, ncol, k, input_unit, s.LIST_UNIT);
        // Checked before the next layer is read, since the message takes its place from
        // last_array_place(). A bad layer therefore stops the run before later ones are read.
        check_input_array(s, *item, k, layer, nrow, ncol);
    }
}

}  // namespace pelorin

#pragma once
// The domains of the input items that have a physical meaning, and the one
// check every reader makes with them where it reads an item. A value outside
// its item's domain, or a real that is not a finite number, stops the run
// (exit status 1) before anything is computed from it, with the file, the
// line, the item as the listing echoes it, the value and what is accepted:
//
//   " File m.bcf, line 6: TRANSMIS. ALONG ROWS OF LAYER 1 IS -100.0 AT ROW 1, COLUMN 2; IT MUST NOT BE NEGATIVE"
//   " File m.pcg, line 3: HCLOSE IS 0.0; IT MUST BE ABOVE 0"
//
// How a package uses it. The package states the domains of its items once,
// in its own header, as named InputItem constants and one table of them:
//
//   namespace bcf4_items {
//   inline constexpr InputItem RHOAP{"RHOAP", positive()};
//   inline constexpr InputItem TRANSMISSIVITY{"TRANSMIS. ALONG ROWS", not_negative()};
//   inline constexpr InputItem ALL[] = {RHOAP, TRANSMISSIVITY};
//   }
//
// and enters the table once under its file type in the driver's table of
// every package's items (src/driver/input_items.hpp), from which the input
// guide's ranges are checked. Its reader then checks every value as it is
// read:
//
//   check_input_value(s, unit, bcf4_items::RHOAP, s.RHOAP);           // one value of a record
//   check_input_array(s, bcf4_items::TRANSMISSIVITY, k, tran, nrow, ncol); // right after the array reader
//
// A value whose meaning the package gives to an edge (a negative rate, a
// negative count that means "reuse", a zero that means "none") gets a domain
// that keeps it; items without a bound still get any_finite().
#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <limits>
#include <span>
#include <string>
#include <string_view>

#include "utilities/file_layer_data.hpp"
#include "utilities/fortran_io.hpp"
#include "utilities/views.hpp"

namespace pelorin {

// The values an item accepts: an interval of finite numbers (either end
// open, closed or absent), or a list of integer codes.
struct Domain {
    static constexpr double NONE = std::numeric_limits<double>::infinity();
    double low = -NONE;       // -NONE: no lower bound
    double high = NONE;       // NONE: no upper bound
    bool low_open = false;    // the lower end itself is not accepted
    bool high_open = false;   // the upper end itself is not accepted
    std::array<std::int32_t, 12> codes{};
    int code_count = 0;       // above 0: only these codes are accepted
};

// Any finite number.
constexpr Domain any_finite() { return {}; }
// 0 or more.
constexpr Domain not_negative() { return {.low = 0.0}; }
// Above 0.
constexpr Domain positive() { return {.low = 0.0, .low_open = true}; }
// (0, 1]: porosities, and the like.
constexpr Domain porosity() { return {.low = 0.0, .high = 1.0, .low_open = true}; }
// [0, 1]: fractions and weights.
constexpr Domain fraction() { return {.low = 0.0, .high = 1.0}; }
// (0, 2]: relaxation factors.
constexpr Domain relaxation() { return {.low = 0.0, .high = 2.0, .low_open = true}; }
// n or more (iteration limits, counts).
constexpr Domain at_least(double n) { return {.low = n}; }
// [low, high].
constexpr Domain between(double low, double high) { return {.low = low, .high = high}; }
// One of the listed integer codes (at most 12).
constexpr Domain one_of(std::initializer_list<std::int32_t> codes) {
    Domain d;
    for (std::int32_t c : codes)
        if (d.code_count < static_cast<int>(d.codes.size())) d.codes[static_cast<std::size_t>(d.code_count++)] = c;
    return d;
}

// One input item: its name as the listing echoes it, and its domain.
struct InputItem {
    std::string_view name;
    Domain accepts;
};

// True when the value is finite and lies in the domain.
bool in_domain(const Domain& d, double value);
// The end of a refusal: "IT MUST NOT BE NEGATIVE", "IT MUST BE ABOVE 0",
// "IT MUST LIE IN (0, 1]", "IT MUST BE 1 OR MORE", "IT MUST BE 0, 1 OR 2",
// "IT MUST BE A FINITE NUMBER".
std::string refusal_text(const Domain& d);
// The same in the words of the input guide's tables: "0 or more", "above 0",
// "(0, 1]", "1 or more", "0, 1 or 2", "any finite number".
std::string domain_text(const Domain& d);
// A value as the refusals print it: an integral value with one decimal
// ("-100.0"), else 7 significant digits ("1.5E-05", "0.25"); integer items
// without a decimal.
std::string input_value_text(double value, bool integer_item);

// Writes " <place>: <text>" (just " <text>" when the place is empty) to the
// listing and stops the run with exit status 1; main puts the listing's
// message on the console. Every refusal of input goes through here.
[[noreturn]] void refuse_input(const FileLayerData& s, std::string_view place, std::string_view text);
// The line refuse_input writes: " <place>: <text>", or " <text>" when the
// place is empty. For a check that reports each fault it finds, in this
// form, and stops once it has looked at all of them.
std::string refusal_line(std::string_view place, std::string_view text);
// A refusal in several lines of a package's own layout (`lines`, parted by
// '\n'): the first line that holds text follows the place without its
// leading blanks, the others stand below it on `list_unit` as they are, and
// the run stops. For the readers whose messages keep their values on lines
// of their own.
[[noreturn]] void refuse_input_lines(int list_unit, std::string_view place, std::string_view lines);
// refuse_input_lines of a message written by a fixed layout.
template <class... A>
[[noreturn]] void refuse_input_layout(int list_unit, std::string_view place, std::string_view format,
                                      const A&... items) {
    refuse_input_lines(list_unit, place, fio::format(format, items...));
}
// The place of the last record read on a unit: "File m.bcf, line 6".
std::string input_place(int unit);

// One value just read from `unit`: refused unless in the item's domain. The
// message names the item as `item_text` when given (an item that names its
// index: "HYDRAULIC CONDUCTIVITY OF TUBE 3"), else by its name.
void check_input_value(const FileLayerData& s, int unit, const InputItem& item, double value,
                       std::string_view item_text = {});
void check_input_value(const FileLayerData& s, int unit, const InputItem& item, std::int32_t value,
                       std::string_view item_text = {});
// The same where the reader knows its own place (a record it parsed from a
// text it holds): `place` as input_place() gives it.
void check_input_value_at(const FileLayerData& s, std::string_view place, const InputItem& item, double value,
                          std::string_view item_text = {});
void check_input_value_at(const FileLayerData& s, std::string_view place, const InputItem& item, std::int32_t value,
                          std::string_view item_text = {});

// A value that another input value bounds (a minimum and its maximum, the
// bottom of a bed and its top), both already checked as finite: refused at
// `place` when it lies above (below) the bound, naming both:
//   " File m.lk3, line 3: SS MIN OF LAKE 1 IS 12.0; IT MUST NOT BE ABOVE SS MAX (10.0)"
// A value equal to its bound is accepted.
void check_not_above(const FileLayerData& s, std::string_view place, std::string_view item_text, double value,
                     std::string_view bound_text, double bound);
void check_not_below(const FileLayerData& s, std::string_view place, std::string_view item_text, double value,
                     std::string_view bound_text, double bound);

// An array just read by one of the array readers (column fastest, nrow x
// ncol): the first value outside the domain, in storage order, is refused,
// at the place of the array's control record, naming the layer (above 0),
// row and column: "TRANSMISSIVITY OF LAYER 1 IS -100.0 AT ROW 1, COLUMN 2".
// The lists are the one-dimensional arrays (a value per layer, per zone, per
// segment): their values are named by number ("DELR IS -1.0 AT ENTRY 4").
void check_input_array(const FileLayerData& s, const InputItem& item, int layer, std::span<const float> values,
                       int nrow, int ncol);
void check_input_array(const FileLayerData& s, const InputItem& item, int layer, DoubleView values, int nrow,
                       int ncol);
// The same where only some cells take part: a value is refused only where
// `used` (called with the 0-based storage index) says its cell is used, so
// that a value at a cell the package never reads stands unchecked. The
// place is that of the array's control record, as last_array_place() gave
// it right after the read (the cells that take part may be known only from
// an array read later).
void check_input_array_where(const FileLayerData& s, std::string_view place, const InputItem& item, int layer,
                             std::span<const float> values, int nrow, int ncol,
                             const std::function<bool(std::size_t)>& used);
void check_input_array_where(const FileLayerData& s, std::string_view place, const InputItem& item, int layer,
                             DoubleView values, int nrow, int ncol, const std::function<bool(std::size_t)>& used);
void check_input_list(const FileLayerData& s, const InputItem& item, std::span<const float> values);
void check_input_list(const FileLayerData& s, const InputItem& item, std::span<const double> values);

// Reads nlay layer arrays as the three-dimensional real reader does (a
// blank line, then each layer after its control record) and checks each
// layer against the item's domain as soon as it is read, so that a refusal
// names the control record of that layer. A null item reads unchecked.
void read_checked_layers(FileLayerData& s, std::span<float> values, std::string_view name, int nrow, int ncol,
                         int nlay, int input_unit, const InputItem* item);
void check_input_list(const FileLayerData& s, const InputItem& item, std::span<const std::int32_t> values);

}  // namespace pelorin

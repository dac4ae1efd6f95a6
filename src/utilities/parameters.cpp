/*
 * Keeps named parameters in one store and turns them into layer arrays or list rows. Definition
 * readers come first: they claim a parameter slot and reserve a block of clusters (array
 * parameters) or of list rows (list parameters), divided evenly among the instances. A
 * stress-period line then finds the parameter by name, checks its type and sets its active
 * instance, after which value times multiplier is added over the cells of its clusters, or its
 * list rows are copied and scaled. A parameter takes one activation at a time;
 * UTIL_PARAM_DEACTIVATE_TYPE frees it for the next. Refused input ends the run with a message.
 */
#include "utilities/parameters.hpp"

#include <algorithm>
#include <cstdlib>

#include "utilities/fortran_io.hpp"
#include "utilities/input_checks.hpp"
#include "utilities/printers.hpp"
#include "utilities/stop.hpp"
#include "utilities/word_parser.hpp"

namespace pelorin {

namespace {

// The length read_input_line gives a record before it is parsed: a shorter one is filled with
// blanks, and text past column 200 is dropped.
constexpr int LINE_LENGTH = 200;
constexpr int HEADING_LENGTH = 160;
// Equal to the G16.4 field in which UPARLSTSUB prints each value, so labels and values advance by
// the same step.
constexpr int LABEL_LENGTH = 16;

// The static is built on the first call, so code that runs during program start-up also gets a
// constructed store. Everything in this file reads and writes this one object.
ParameterStore& store() {
    static ParameterStore the_store;
    return the_store;
}

// A name as names are compared: 10 characters, letters a-z upper-cased.
std::string name_key(std::string_view name) {
    std::string key = blank_padded(name, PARAM_NAME_LENGTH);
    UTIL_UPCASE(key);
    return key;
}

// Pads without changing case. Definitions store their type from words.upper(), so a caller must
// pass its type in upper case or the comparison fails.
std::string type_key(std::string_view type) { return blank_padded(type, PARAM_TYPE_LENGTH); }

// Empty text counts as blank too. A blank name is the mark of a free parameter slot or a free
// name-table entry.
bool is_blank(std::string_view text) { return text.find_first_not_of(' ') == std::string_view::npos; }

// Every listing line goes through here: a failed write stops the run.
template <class... A>
void put(int unit, std::string_view format, const A&... items) {
    fio::check_write(fio::write(unit, format, items...));
}

[[noreturn]] void stop_here(const char* note) { stop_run(EXIT_INPUT_ERROR, note); }

// A refusal of the line read at `place` (input_place() of the input unit
// right after the read): the message in its layout, its first line after
// the place, the others below it, on `unit`; then the stop. Without a
// place the message stands in its layout alone.
[[noreturn]] void refuse_at(int unit, std::string_view place, const std::string& message) {
    if (!place.empty()) refuse_input_lines(unit, place, message);
    std::size_t from = 0;
    // The test is <= so that an empty message, or one that ends in a newline, still writes its
    // last, empty line. After the final piece `from` is size + 1 and the loop ends.
    while (from <= message.size()) {
        const std::size_t end = std::min(message.find('\n', from), message.size());
        fio::check_write(fio::write_line(unit, std::string_view(message).substr(from, end - from)));
        from = end + 1;
    }
    stop_here("parameter input refused");
}
template <class... A>
[[noreturn]] void refuse_layout_at(int unit, std::string_view place, std::string_view format, const A&... items) {
    refuse_at(unit, place, fio::format(format, items...));
}

// One input line of up to 200 characters, blank-padded; a failed read ends
// the run with the file layer's message.
std::string read_input_line(int input_unit) {
    std::string line;
    fio::check_read(fio::read_line(input_unit, line));
    line.resize(LINE_LENGTH, ' ');
    return line;
}

using Words = LineWords;

// ---------------------------------------------------------------- messages

[[noreturn]] void stop_type_conflict(int unit, const Parameter& p, std::string_view file_text, std::string_view type,
                                     std::string_view place) {
    refuse_layout_at(unit, place,
                     "(1X,'Parameter type conflict:',/,1X,'Named parameter:',A,' was defined as type:',A,/,"
                     "1X,'However, this parameter is used in the ',A,' file, so it should be type:',A)",
                     p.name, p.type, file_text, type);
}

[[noreturn]] void stop_blank_name(int unit, std::string_view file_text, std::string_view place) {
    refuse_at(unit, place, fio::list_text(" Blank parameter name in the ", file_text, " file."));
}

[[noreturn]] void stop_instances_below_one(int unit, std::string_view name, std::string_view type,
                                           const char* routine, std::string_view place) {
    refuse_layout_at(unit, place,
                     "(/,1X,'*** ERROR: NUMINST SPECIFIED LESS THAN 1',' FOR PARAMETER \"',A,'\"',/,12X,'OF TYPE "
                     "\"',A,'\" -- STOP EXECUTION (',A,')')",
                     without_trailing_blanks(name), without_trailing_blanks(type), std::string(routine));
}

[[noreturn]] void stop_already_active(int unit, std::string_view name, const char* routine, std::string_view place) {
    refuse_layout_at(unit, place,
                     "(/,1X,'*** ERROR: PARAMETER \"',A,'\" HAS ALREADY BEEN ACTIVATED THIS STRESS PERIOD',/,"
                     "' -- STOP EXECUTION (',A,')')",
                     without_trailing_blanks(name), std::string(routine));
}

// ---------------------------------------------------------------- lookup

enum class Kind { Array, List };

// The slot of a definition's name: the slot holding the name, or the first
// free slot, which then takes the name and value. A name that already has a
// type is a duplicate on the defining reading (print flag 1); on a quiet
// rereading it is the parameter read before. Refusals name the definition
// line at `place`.
int define_slot(std::string_view name, float value, int print_flag, Kind kind, int list_unit,
                std::string_view place) {
    ParameterStore& t = store();
    const std::string key = name_key(name);
    // Slots fill from 1 upward without gaps, so the first blank name proves that the name is not
    // in the table and is also the place to put it. The name keeps its own letter case there;
    // comparisons go through name_key.
    for (int ip = 1; ip <= PARAM_MAX_PARAMETERS; ++ip) {
        Parameter& p = t.parameter(ip);
        if (is_blank(p.name)) {
            p.name = blank_padded(name, PARAM_NAME_LENGTH);
            p.value = value;
            ++t.parameter_count;
            return ip;
        }
        if (name_key(p.name) != key) continue;
        // A slot may hold a name but no type yet. That is accepted as the definition's own slot
        // even with print flag 1; a second definition is refused because the first one has filled
        // in the type.
        if (!is_blank(p.type) && print_flag == 1)
            refuse_layout_at(list_unit, place, "(' Duplicate parameter name: ',A)", key);
        // The value given on the line is not stored here: a slot that already held the name keeps
        // the value it had.
        return ip;
    }
    const std::string exceeded = kind == Kind::Array
                                     ? fio::format("(1X,'The number of parameters has exceeded the maximum')")
                                     : fio::format("(' Number of parameters exceeds MXPAR -- STOP EXECUTION')");
    // Reached when all slots are taken by other names, since both a free slot and a matching one
    // return from the loop.
    refuse_at(list_unit, place,
              exceeded + "\n" + fio::format("(1X,'The maximum number of parameters is',I5)", PARAM_MAX_PARAMETERS));
}

// Parameter number of |name| among the slots up to the first free one
// (all slots when search_all is set); 0 when absent.
int find_parameter(std::string_view name, bool search_all) {
    ParameterStore& t = store();
    const std::string key = name_key(name);
    for (int ip = 1; ip <= PARAM_MAX_PARAMETERS; ++ip) {
        const Parameter& p = t.parameter(ip);
        // With search_all unset the first free slot ends the search. With it set, free slots are
        // stepped over, and the test below keeps a blank name from matching one of them.
        if (!search_all && is_blank(p.name)) return 0;
        if (!is_blank(p.name) && name_key(p.name) == key) return ip;
    }
    return 0;
}

// Position (from 1) of a name in a name table, never matching a free entry; 0 when absent.
int find_array_name(const std::vector<std::string>& table, std::string_view name) {
    const std::string key = name_key(name);
    for (std::size_t i = 0; i < table.size(); ++i)
        if (!is_blank(table[i]) && name_key(table[i]) == key) return static_cast<int>(i) + 1;
    return 0;
}

// Stops, at the line read at `place`, when the next instance slot passes
// the table.
void check_instance_slots(int next_instance_slot, int list_unit, std::string_view place) {
    // The argument is one past the last slot in use, so PARAM_MAX_INSTANCES + 1 means a table that
    // is exactly full and still passes. The message subtracts 1 to report the number of instances.
    if (next_instance_slot <= PARAM_MAX_INSTANCES + 1) return;
    refuse_layout_at(list_unit, place,
                     "(1X,'EXCEEDED THE MAXIMUM NUMBER OF INSTANCES:',/,1X,I5,' instances have been specified',/,"
                     "1X,'The maximum number of instances is',I5)",
                     next_instance_slot - 1, PARAM_MAX_INSTANCES);
}

// The instance of a stress-period parameter line: 1 without instances, else
// the instance named by the next word; refused at the line's `place`.
int read_instance(Words& words, const Parameter& p, std::string_view file_text, int list_unit, bool echo,
                  std::string_view place) {
    // A parameter without instances reports instance 1, not 0: callers store the result in
    // p.active, where 0 means not activated.
    const int count = p.instance_count();
    if (count <= 0) return 1;
    // UPARLSTSUB takes a list unit of zero or below as a request for no echo. Refusals must still
    // be written, so they use the absolute value.
    const int out = std::abs(list_unit);
    const std::string name = words.text();
    if (is_blank(name))
        refuse_layout_at(out, place, "(/,1X,'Blank instance name in the ',A,' file for parameter ',A)", file_text,
                         p.name);
    if (echo) put(list_unit, "(3X,'Instance:  ',A)", name);
    const std::string key = name_key(name);
    // Instance names lie in consecutive slots as UINSRP stored them. With a first slot of 5, the
    // name in slot 7 gives k = 3.
    for (int k = 1; k <= count; ++k)
        if (name_key(store().instance_name(p.loc(PARAM_FIRST_INSTANCE_SLOT) + k - 1)) == key) return k;
    refuse_layout_at(out, place, "(/,1X,'The ',A,' file specifies undefined instance \"',A,'\" for parameter ',A)",
                     file_text, without_trailing_blanks(name), p.name);
}

// ---------------------------------------------------------------- clusters

// Reads one cluster line, the last line read on the input unit, into
// cluster record |number| and prints it; refusals name that line.
void read_cluster(std::string& line, int number, int layer_flag, int input_unit, int list_unit) {
    const std::string place = input_place(input_unit);
    ParameterStore& t = store();
    Cluster& c = t.cluster(number);
    Words words(line, input_unit, list_unit);
    // Without a layer flag the layer word is 0, and add_parameter compares it for equality. Such
    // clusters therefore apply when the caller passes layer 0.
    c(CLUSTER_LAYER) = layer_flag != 0 ? words.integer() : 0;
    const std::string multiplier = words.text();
    const std::string zone = words.text();
    // `last` is the index of the last zone word filled. Values go into the words right after
    // CLUSTER_LAST_ZONE, so three values leave it at CLUSTER_LAST_ZONE + 3 and none leaves it
    // unchanged. A value of 0 ends the list, so 0 cannot be used as a zone number here.
    int last = CLUSTER_LAST_ZONE;
    for (int k = 0; k < PARAM_MAX_ZONE_VALUES; ++k) {
        const int value = words.integer();
        if (value == 0) break;
        c(++last) = value;
    }
    c(CLUSTER_LAST_ZONE) = last;

    // The names are printed as read, before they are looked up, so a refusal further down follows
    // the names it concerns on the listing.
    if (layer_flag != 0)
        put(list_unit, "(16X,'LAYER: ',I3,'    MULTIPLIER ARRAY: ',A,'    ZONE ARRAY: ',A)", c(CLUSTER_LAYER),
            multiplier, zone);
    else
        put(list_unit, "(16X,'MULTIPLIER ARRAY: ',A,'    ZONE ARRAY: ',A)", multiplier, zone);

    // Index 0 stands for no multiplier array, which is what the name NONE gives.
    c(CLUSTER_MULTIPLIER) = 0;
    if (name_key(multiplier) != name_key("NONE")) {
        c(CLUSTER_MULTIPLIER) = find_array_name(t.multiplier_array_names, multiplier);
        // A failed lookup also returns 0. It has to stop here, or the unknown name would later be
        // taken for NONE and the parameter applied without its multiplier.
        if (c(CLUSTER_MULTIPLIER) == 0)
            refuse_layout_at(list_unit, place, "(' Multiplier array has not been defined')");
    }
    // Index 0 stands for every cell, which is what the name ALL gives. Zone values read on such a
    // line stay in the record but are not used, because apply_cluster tests this index first.
    c(CLUSTER_ZONE) = 0;
    if (name_key(zone) != name_key("ALL")) {
        if (last < CLUSTER_FIRST_ZONE_VALUE)
            refuse_layout_at(list_unit, place,
                             "(1X,'There were no zone values specified in the cluster',/,"
                             "1X,'At least one zone must be specified')");
        std::vector<std::int32_t> values(c.word.begin() + CLUSTER_FIRST_ZONE_VALUE, c.word.begin() + last + 1);
        put(list_unit, "(1X,'               ZONE VALUES:',10I5)", std::span<const std::int32_t>(values));
        c(CLUSTER_ZONE) = find_array_name(t.zone_array_names, zone);
        // As with the multiplier, a lookup result of 0 must not be kept: apply_cluster would
        // spread the cluster over the whole layer.
        if (c(CLUSTER_ZONE) == 0) refuse_layout_at(list_unit, place, "(' Zone array has not been defined')");
    }
}

// The arrays lie one after another, `cells` values each, and the index counts from 1. With 100
// cells, index 3 gives elements 200 to 299. Index 0 has no array, so callers test for it first.
std::span<const float> array_of(std::span<const float> arrays, int index, std::size_t cells) {
    return arrays.subspan(static_cast<std::size_t>(index - 1) * cells, cells);
}
std::span<const std::int32_t> array_of(std::span<const std::int32_t> arrays, int index, std::size_t cells) {
    return arrays.subspan(static_cast<std::size_t>(index - 1) * cells, cells);
}

// Number of the cluster's zone values equal to |zone|.
int zone_matches(const Cluster& c, std::int32_t zone) {
    // A zone value listed twice counts twice: for zone values 2, 5, 2 a cell in zone 2 gives 2,
    // and the cluster is then added to that cell twice.
    int n = 0;
    for (int k = CLUSTER_FIRST_ZONE_VALUE; k <= c(CLUSTER_LAST_ZONE); ++k)
        if (c(k) == zone) ++n;
    return n;
}

// Applies one cluster: adds amount(cell) x matches to every cell it covers
// (every cell with zone index 0, else each zone match once) and returns the
// cells counted, once per match.
template <class Add>
int apply_cluster(const Cluster& c, std::size_t cells, std::span<const std::int32_t> zone_arrays, Add add) {
    // This case returns before zone_arrays is touched, so the span may be empty when the clusters
    // in use carry zone index 0.
    if (c(CLUSTER_ZONE) == 0) {
        for (std::size_t n = 0; n < cells; ++n) add(n, 1);
        return static_cast<int>(cells);
    }
    const std::span<const std::int32_t> zones = array_of(zone_arrays, c(CLUSTER_ZONE), cells);
    int counted = 0;
    for (std::size_t n = 0; n < cells; ++n) {
        const int m = zone_matches(c, zones[n]);
        // Cells without a match are left out, so `add` receives a match count of at least 1.
        if (m > 0) add(n, m);
        counted += m;
    }
    return counted;
}

// The cluster block of a parameter that takes part now: all clusters, or
// with more than one instance those of the active one ([0, -1] when none is).
std::pair<int, int> active_block(const Parameter& p) {
    const int first = p.loc(PARAM_FIRST);
    const int last = p.loc(PARAM_LAST);
    const int count = p.instance_count();
    // With no instances or just one, the whole block is returned whatever p.active holds. Such a
    // parameter contributes even when no stress-period line has activated it.
    if (count <= 1) return {first, last};
    // A parameter with several instances and no active one gives an empty range. The loop in
    // add_parameter then runs zero times and the array stays as it was.
    if (p.active < 1 || p.active > count) return {0, -1};
    // The block holds equal shares, one per instance in order. For clusters 11 to 16 and 3
    // instances the length is 2, so active instance 2 starts at 11 + 1 x 2 = 13 and yields {13,
    // 14}.
    const int length = (last - first + 1) / count;
    const int start = first + (p.active - 1) * length;
    return {start, start + length - 1};
}

// Adds on top of what the array holds; clearing it is the caller's part. The returned count sums
// over clusters and zone matches, so a cell covered by two clusters counts twice and the result
// can exceed ncol x nrow.
int add_parameter(std::span<float> array, int ncol, int nrow, const Parameter& p, int layer,
                  std::span<const float> multiplier_arrays, std::span<const std::int32_t> zone_arrays) {
    const std::size_t cells = static_cast<std::size_t>(ncol) * static_cast<std::size_t>(nrow);
    const auto [first, last] = active_block(p);
    int counted = 0;
    for (int ic = first; ic <= last; ++ic) {
        const Cluster& c = store().cluster(ic);
        if (c(CLUSTER_LAYER) != layer) continue;
        const int mult = c(CLUSTER_MULTIPLIER);
        // The span is empty when there is no multiplier array, so the code that adds the amount
        // tests `mult` before it indexes.
        const std::span<const float> multiplier = mult != 0 ? array_of(multiplier_arrays, mult, cells)
                                                            : std::span<const float>();
        counted += apply_cluster(c, cells, zone_arrays, [&](std::size_t n, int matches) {
            const float amount = mult != 0 ? p.value * multiplier[n] : p.value;
            // Adds the amount once per match instead of adding a product. In float arithmetic the
            // two can round differently.
            for (int m = 0; m < matches; ++m) array[n] += amount;
        });
    }
    return counted;
}

// The printout of a layer array built from parameters. The stand-alone
// printer puts a blank line ahead of the one-value line and names a cross
// section there.
void print_parameter_array(std::span<const float> array, int ncol, int nrow, int layer, int list_unit,
                           int print_code, std::string_view array_name, bool stand_alone) {
    const std::size_t cells = static_cast<std::size_t>(ncol) * static_cast<std::size_t>(nrow);
    const std::span<const float> values = array.first(std::min(cells, array.size()));
    // The test on empty() comes first because the comparison reads values[0]. Equality is exact,
    // so values that differ in the last bit are printed as a full array.
    const bool uniform =
        !values.empty() && std::all_of(values.begin(), values.end(), [&](float v) { return v == values[0]; });
    if (uniform) {
        const std::string lead = stand_alone ? "1X,/," : "";
        if (layer > 0)
            put(list_unit, "(" + lead + "1X,A,' =',1P,G14.6,' FOR LAYER',I4)", array_name, values[0], layer);
        else if (layer < 0 && stand_alone)
            put(list_unit, "(" + lead + "1X,A,' =',1P,G14.6,' FOR CROSS SECTION')", array_name, values[0]);
        else
            put(list_unit, "(" + lead + "1X,A,' =',1P,G14.6)", array_name, values[0]);
        return;
    }
    if (layer > 0)
        put(list_unit, "(1X,/,/,11X,A,' FOR LAYER',I4)", array_name, layer);
    else if (layer < 0)
        put(list_unit, "(1X,/,/,11X,A,' FOR CROSS SECTION')", array_name);
    else
        put(list_unit, "(1X,/,/,11X,A)", array_name);
    // A negative print code leaves the heading alone on the listing, without the values.
    if (print_code >= 0) UTIL_PRINT_LAYER_WRAP(values, array_name, 0, 0, ncol, nrow, 0, print_code, list_unit);
}

// Steps 1 to 4 of a stress-period list-parameter line: the parameter, its
// instance and the rows per instance. The parameter is then activated.
struct ListActivation {
    // Points into the store's table, so it must not be used after reset_parameter_store.
    Parameter* p;
    int instance;
    // Rows of one instance, not of the whole parameter.
    int entries;
    // Kept so that UPARLSTSUB can still name the line when its own limit check fails after this
    // function has returned.
    std::string place;  // of the parameter line
};

ListActivation activate_list_parameter(int input_unit, std::string_view file_text, int list_unit,
                                       std::string_view type, bool echo, const char* routine) {
    const int out = std::abs(list_unit);
    std::string line = read_input_line(input_unit);
    const std::string place = input_place(input_unit);
    Words words(line, input_unit, out);
    const std::string name = words.text();
    if (echo) {
        if (std::string_view(routine) == "UPARLSTSUB") put(list_unit, "(A)", std::string());
        put(list_unit, "(' Parameter:  ',A)", name);
    }
    if (is_blank(name)) stop_blank_name(out, file_text, place);
    const int ip = find_parameter(name, true);
    if (ip == 0)
        refuse_at(out, place, fio::list_text(" The ", file_text, " file specifies an undefined parameter:", name));
    Parameter& p = store().parameter(ip);
    if (p.type != type_key(type)) stop_type_conflict(out, p, file_text, type_key(type), place);
    const int span = p.loc(PARAM_LAST) - p.loc(PARAM_FIRST) + 1;
    // Rows were reserved as entries times instances, so the division is exact. Rows 21 to 32 with
    // 3 instances give a span of 12 and 4 entries each.
    const int entries = p.instance_count() > 0 ? span / p.instance_count() : span;
    const int instance = read_instance(words, p, file_text, list_unit, echo, place);
    // Tested before p.active is overwritten. The test covers the whole parameter, so a second
    // instance of it cannot be activated beside the first.
    if (p.active != 0) stop_already_active(out, name, routine, place);
    p.active = instance;
    return {&p, instance, entries, place};
}

}  // namespace

// ==================================================================== store

ParameterStore::ParameterStore()
    : parameters(PARAM_MAX_PARAMETERS),
      instance_names(PARAM_MAX_INSTANCES, std::string(PARAM_NAME_LENGTH, ' ')),
      clusters(PARAM_MAX_CLUSTERS),
      multiplier_array_names(PARAM_MAX_ARRAY_NAMES, std::string(PARAM_NAME_LENGTH, ' ')),
      zone_array_names(PARAM_MAX_ARRAY_NAMES, std::string(PARAM_NAME_LENGTH, ' ')) {
    // Blank names mark all slots as free, which is what define_slot looks for. The blank type
    // tells it that a slot has not been through a definition.
    for (Parameter& p : parameters) {
        p.name.assign(PARAM_NAME_LENGTH, ' ');
        p.type.assign(PARAM_TYPE_LENGTH, ' ');
    }
}

ParameterStore& PARAM_TABLE() { return store(); }

// Assigns into the same static object, so a reference from PARAM_TABLE() stays good. References to
// single parameters or clusters must be fetched again, since the tables that hold them are
// replaced.
void reset_parameter_store() { store() = ParameterStore(); }

int next_free_instance_slot() {
    const ParameterStore& t = store();
    int next = 1;
    for (int ip = 1; ip <= t.parameter_count; ++ip) {
        const Parameter& p = t.parameters[static_cast<std::size_t>(ip - 1)];
        // Instance slots run on from one parameter to the next, so the next free one lies past the
        // highest block. First slot 3 with 2 instances gives 5. Parameters without instances also
        // carry a slot number but occupy none, so they are passed over. With no instances at all
        // the result is 1.
        if (p.instance_count() > 0) next = std::max(next, p.loc(PARAM_FIRST_INSTANCE_SLOT) + p.instance_count());
    }
    return next;
}

// ==================================================================== definitions

void UTIL_PARAM_COUNT_ARRAY(int input_unit, int list_unit, std::string& line, int& count) {
    // With an input unit of zero or below nothing is read and the count passed in is just
    // reported. Otherwise the count starts at 0, and a line with another first word stays in
    // `line` for the caller to parse.
    if (input_unit > 0) {
        count = 0;
        Words words(line, input_unit, list_unit);
        if (words.upper() == "PARAMETER") {
            count = words.integer();
            // The count is taken from the old line before the next record replaces it. The new
            // line is brought to the old length, so the caller keeps a buffer of the width it
            // passed in.
            const std::size_t length = line.size();
            fio::check_read(fio::read_line(input_unit, line));
            line.resize(length, ' ');
        }
    }
    if (count < 1) {
        count = 0;
        put(list_unit, "(' No named parameters')");
    } else {
        put(list_unit, "(1X,I5,' Named Parameters     ')", count);
    }
}

void UPARARRRP(int input_unit, int list_unit, int& parameter_number, int layer_flag, std::string& type,
               int print_flag, int instances_allowed, int& next_instance_slot) {
    ParameterStore& t = store();
    std::string line = read_input_line(input_unit);
    const std::string place = input_place(input_unit);
    Words words(line, input_unit, list_unit);
    const std::string name = blank_padded(words.text(), PARAM_NAME_LENGTH);
    type = type_key(words.upper());
    const float value = words.real();
    const int clusters = words.integer();

    parameter_number = define_slot(name, value, print_flag, Kind::Array, list_unit, place);
    Parameter& p = t.parameter(parameter_number);
    // Stored only after define_slot has made its duplicate test, which depends on the type held
    // before this definition.
    p.type = type;

    int instances = 0;
    if (print_flag == 1) {
        if (instances_allowed != 0 && words.upper() == "INSTANCES") {
            instances = words.integer();
            if (instances < 1) stop_instances_below_one(list_unit, p.name, type, "UPARARRRP", place);
        }
        if (clusters < 0)
            refuse_layout_at(list_unit, place,
                             "(/,1X,'*** ERROR: NUMBER OF CLUSTERS (',I5,') IS NEGATIVE FOR PARAMETER \"',A,'\"',/,"
                             "' -- STOP EXECUTION (UPARARRRP)')",
                             clusters, without_trailing_blanks(p.name));
        // Reserves one run of clusters for all instances. With 10 clusters in use, 2 per instance
        // and 3 instances, the block is 11 to 16 and the new count is 16. Zero clusters give a
        // last number one below the first, an empty range for the loops that walk it.
        p.loc(PARAM_FIRST) = t.cluster_count + 1;
        t.cluster_count += clusters * std::max(1, instances);
        p.loc(PARAM_LAST) = t.cluster_count;
        p.loc(PARAM_INSTANCE_COUNT) = instances;
        p.loc(PARAM_FIRST_INSTANCE_SLOT) = next_instance_slot;
        next_instance_slot += instances;
        // Has to come before the cluster lines are read, because read_cluster writes straight into
        // the numbers reserved above.
        if (t.cluster_count > PARAM_MAX_CLUSTERS) {
            std::vector<std::int32_t> locations;
            for (const Parameter& q : t.parameters)
                locations.insert(locations.end(), q.location.begin() + 1, q.location.end());
            refuse_at(list_unit, place,
                      fio::format("(1X,I5,' CLUSTERS WERE SPECIFIED, BUT THERE IS SPACE FOR ONLY',I5)",
                                  t.cluster_count, PARAM_MAX_CLUSTERS) +
                          "\n" + fio::list_text(parameter_number, clusters) + "\n" + fio::list_text(p.name) + "\n" +
                          fio::format("(4I10)", std::span<const std::int32_t>(locations)));
        }
        put(list_unit, "(1X,/,1X,'PARAMETER NAME:',A,'   TYPE:',A,'   CLUSTERS:',I4)", name, type, clusters);
        // Prints the value on this line. For a name that was already in the table, p.value may
        // differ, since define_slot keeps the earlier value.
        put(list_unit, "(1X,'Parameter value from package file is: ',1P,G13.5)", value);
        if (instances > 0) put(list_unit, "(3X,'NUMBER OF INSTANCES: ',I4)", instances);
        check_instance_slots(next_instance_slot, list_unit, place);
    } else {
        // On a quiet rereading the count comes from the first reading, and neither the cluster
        // count nor the instance slots advance again.
        instances = p.instance_count();
    }
    p.active = 0;

    int next_cluster = p.loc(PARAM_FIRST);
    // Without instances the body runs once and reads no instance name. With instances each name
    // line is followed by that instance's own cluster lines, and next_cluster runs on across them,
    // which gives the equal consecutive shares active_block relies on.
    for (int instance = 1; instance <= std::max(1, instances); ++instance) {
        if (instances > 0) UINSRP(instance, input_unit, list_unit, parameter_number, print_flag);
        for (int k = 1; k <= clusters; ++k) {
            std::string cluster_line = read_input_line(input_unit);
            // On a rereading the cluster lines are still consumed, so that the input unit ends up
            // past the definition, but the stored clusters are left alone.
            if (print_flag == 1) read_cluster(cluster_line, next_cluster++, layer_flag, input_unit, list_unit);
        }
    }
}

void UINSRP(int instance, int input_unit, int list_unit, int parameter_number, int print_flag) {
    ParameterStore& t = store();
    std::string line = read_input_line(input_unit);
    const std::string place = input_place(input_unit);
    Words words(line, input_unit, list_unit);
    const std::string name = blank_padded(words.text(), PARAM_NAME_LENGTH);
    const Parameter& p = t.parameter(parameter_number);
    const int first = p.loc(PARAM_FIRST_INSTANCE_SLOT);
    // The instance number counts from 1: first slot 5 and instance 3 give slot 7.
    const int slot = first + instance - 1;
    if (first < 1 || slot < 1)
        refuse_layout_at(list_unit, place,
                         "(/,1X,'*** ERROR: PARAMETER \"',A,'\" HAS NO INSTANCE SLOT',I5,' -- STOP EXECUTION "
                         "(UINSRP)')",
                         without_trailing_blanks(p.name), instance);
    check_instance_slots(slot + 1, list_unit, place);
    // The name is stored on a rereading as well; the print flag governs the echo alone.
    t.instance_name(slot) = name;
    if (print_flag == 1) put(list_unit, "(/,3X,'INSTANCE:  ',A)", name);
    const std::string key = name_key(name);
    // Compares with the earlier slots of this parameter, so instances must be read in ascending
    // order. Two different parameters may use the same instance name.
    for (int earlier = first; earlier < slot; ++earlier) {
        if (name_key(t.instance_name(earlier)) != key) continue;
        refuse_layout_at(list_unit, place,
                         "(/,1X,'*** ERROR: \"',A,'\" IS A DUPLICATE INSTANCE NAME FOR THIS PARAMETER',/,"
                         "' -- STOP EXECUTION (UINSRP)')",
                         without_trailing_blanks(t.instance_name(earlier)));
    }
}

// Reserves list positions for a parameter and advances next_list_position past them, but does not
// read the entries.
void UPARLSTRP(int& next_list_position, int list_limit, int input_unit, int list_unit, int& parameter_number,
               std::string_view package_name, std::string_view required_type, int print_flag,
               int& instance_count, int& next_instance_slot) {
    ParameterStore& t = store();
    std::string line = read_input_line(input_unit);
    const std::string place = input_place(input_unit);
    Words words(line, input_unit, list_unit);
    const std::string name = blank_padded(words.text(), PARAM_NAME_LENGTH);
    const std::string type = type_key(words.upper());
    const float value = words.real();
    const int entries = words.integer();
    instance_count = 0;
    // The keyword is looked for on each reading, without the permission flag that UPARARRRP takes.
    if (words.upper() == "INSTANCES") {
        instance_count = words.integer();
        if (instance_count < 1) stop_instances_below_one(list_unit, name, type, "UPARLSTRP", place);
    }

    parameter_number = define_slot(name, value, print_flag, Kind::List, list_unit, place);
    Parameter& p = t.parameter(parameter_number);
    if (print_flag == 1) {
        // Positions count from 1 and cover all instances in one run. With the next position at 21,
        // 4 entries and 3 instances, the parameter gets rows 21 to 32 and the next one starts at
        // 33.
        p.loc(PARAM_FIRST) = next_list_position;
        next_list_position += entries * std::max(1, instance_count);
        p.loc(PARAM_LAST) = next_list_position - 1;
        p.loc(PARAM_INSTANCE_COUNT) = instance_count;
        p.loc(PARAM_FIRST_INSTANCE_SLOT) = next_instance_slot;
        next_instance_slot += instance_count;
        p.type = type;
        put(list_unit, "(1X,/,1X,'PARAMETER NAME:',A,'   TYPE:',A)", name, type);
        put(list_unit, "(1X,'Parameter value from package file is: ',1P,G13.5)", value);
        put(list_unit, "('   NUMBER OF ENTRIES: ',I6)", entries);
        if (instance_count > 0) put(list_unit, "('   NUMBER OF INSTANCES: ',I4)", instance_count);
        // Tests the last row reserved, not the next position, so a list filled exactly to its
        // limit is accepted.
        if (p.loc(PARAM_LAST) > list_limit)
            refuse_layout_at(list_unit, place,
                             "(1X,'EXCEEDED THE MAXIMUM NUMBER OF LIST ENTRIES:',/,1X,I5,' list entries have been "
                             "specified',/,1X,'The maximum number of list entries is',I5)",
                             p.loc(PARAM_LAST), list_limit);
        check_instance_slots(next_instance_slot, list_unit, place);
        if (p.type != type_key(required_type))
            refuse_layout_at(list_unit, place, "(1X,'Parameter type must be:',A,' in the ',A,' Package')",
                             required_type, package_name);
        if (entries < 1)
            refuse_layout_at(list_unit, place,
                             "(' ERROR:  DEFINITION FOR PARAMETER \"',A,'\" INCLUDES NO CELLS',/,"
                             "'   -- STOP EXECUTION (UPARLSTRP)')",
                             without_trailing_blanks(name));
    } else {
        // A rereading takes the instance count and the number of rows from the stored definition,
        // not from the line. The caller's position therefore advances by the same amount as on the
        // first reading, while the stored block is unchanged.
        instance_count = p.instance_count();
        next_list_position += p.loc(PARAM_LAST) - p.loc(PARAM_FIRST) + 1;
    }
    p.active = 0;
}

void UTIL_PARAM_COUNT_LIST(int input_unit, int list_unit, std::string& line, int& parameter_count,
                           int& entry_count) {
    parameter_count = 0;
    entry_count = 0;
    Words words(line, input_unit, list_unit);
    if (words.upper() != "PARAMETER") {
        put(list_unit, "(' No named parameters')");
        return;
    }
    // Negative counts are taken as 0. Both numbers are read before `line` is replaced by the next
    // record.
    parameter_count = std::max(0, words.integer());
    entry_count = std::max(0, words.integer());
    put(list_unit, "(1X,I5,' Named Parameters     ',I5,' List entries')", parameter_count, entry_count);
    const std::size_t length = line.size();
    fio::check_read(fio::read_line(input_unit, line));
    line.resize(length, ' ');
}

// ==================================================================== lookup and activation

void UTIL_PARAM_DEACTIVATE_TYPE(std::string_view type) {
    // Call this before the parameter lines of a new stress period. A parameter still active from
    // the period before would be refused by the activation test as already activated.
    const std::string key = type_key(type);
    for (Parameter& p : store().parameters)
        if (!is_blank(p.name) && p.type == key) p.active = 0;
}

void UTIL_PARAM_CHECK_TYPE(std::string_view name, std::string_view type, std::string_view file_text,
                           int& parameter_number, int list_unit, std::string_view place) {
    // The parameter number is assigned at the very end, after the name, existence and type tests;
    // each failed test ends the run instead of returning.
    if (is_blank(name)) stop_blank_name(list_unit, file_text, place);
    const int ip = find_parameter(name, true);
    if (ip == 0)
        refuse_layout_at(list_unit, place, "(1X,'Parameter for ',A,' Package has not been defined')", file_text);
    const Parameter& p = store().parameter(ip);
    if (p.type != type_key(type)) stop_type_conflict(list_unit, p, file_text, type_key(type), place);
    parameter_number = ip;
}

int UTIL_PARAM_FIND_VALUE(int value, int n) {
    const std::vector<std::int32_t>& list = store().value_list;
    // Searches the first n entries at most, cut to the list's real length. A zero or negative n
    // skips the loop and returns 0, the same result as for a value that is absent. The position
    // returned counts from 1.
    const int count = std::min(n, static_cast<int>(list.size()));
    for (int i = 0; i < count; ++i)
        if (list[static_cast<std::size_t>(i)] == value) return i + 1;
    return 0;
}

// ==================================================================== layer arrays

void UTIL_PARAM_ADD_ONE(std::span<float> array, int ncol, int nrow, int parameter_number, int layer,
                        int zero_flag, std::span<const float> multiplier_arrays,
                        std::span<const std::int32_t> zone_arrays, int& cells_counted) {
    const std::size_t cells = static_cast<std::size_t>(ncol) * static_cast<std::size_t>(nrow);
    // With zero_flag 0 the amounts pile up on the array's present contents, so several parameters
    // can be summed by successive calls.
    if (zero_flag != 0) std::fill_n(array.begin(), cells, 0.0f);
    cells_counted = add_parameter(array, ncol, nrow, store().parameter(parameter_number), layer,
                                  multiplier_arrays, zone_arrays);
}

void UTIL_PARAM_SUBSTITUTE_TYPE(std::span<float> array, int ncol, int nrow, int layer, std::string_view type,
                                int list_unit, std::string_view array_name, int print_code,
                                std::span<const std::int32_t> zone_arrays,
                                std::span<const float> multiplier_arrays) {
    put(list_unit, "(1X,/,1X,A,' is defined by the following parameters:')", array_name);
    const std::string key = type_key(type);
    const std::size_t cells = static_cast<std::size_t>(ncol) * static_cast<std::size_t>(nrow);
    bool first = true;
    for (const Parameter& p : store().parameters) {
        if (is_blank(p.name)) break;
        if (p.type != key) continue;
        // The array is cleared at the first parameter of the type, not before the loop. When no
        // parameter has the type, the array keeps the values it came with and is printed that way.
        if (first) std::fill_n(array.begin(), cells, 0.0f);
        first = false;
        // A parameter with several instances adds nothing unless one of them is active, yet its
        // name is listed below all the same.
        add_parameter(array, ncol, nrow, p, layer, multiplier_arrays, zone_arrays);
        put(list_unit, "(1X,A)", p.name);
    }
    UTIL_PARAM_PRINT_ARRAY(array, ncol, nrow, layer, list_unit, print_code, array_name);
}

void UPARARRSUB2(std::span<float> array, int ncol, int nrow, int layer, int line_count, int input_unit,
                 int list_unit, std::string_view type, std::string_view array_name, std::string_view file_text,
                 int& print_code, std::span<const std::int32_t> zone_arrays,
                 std::span<const float> multiplier_arrays) {
    const std::size_t cells = static_cast<std::size_t>(ncol) * static_cast<std::size_t>(nrow);
    for (int n = 1; n <= line_count; ++n) {
        std::string line = read_input_line(input_unit);
        const std::string place = input_place(input_unit);
        Words words(line, input_unit, list_unit);
        const std::string name = words.text();
        put(list_unit, "(' Parameter:  ',A)", name);
        if (is_blank(name)) stop_blank_name(list_unit, file_text, place);
        const int ip = find_parameter(name, false);
        if (ip == 0)
            refuse_layout_at(list_unit, place,
                             "(1X,'Error in ',A,' file:',/,1X,'The above parameter must be defined prior to its use')",
                             file_text);
        Parameter& p = store().parameter(ip);
        if (p.type != type_key(type)) stop_type_conflict(list_unit, p, file_text, type_key(type), place);
        const int instance = read_instance(words, p, file_text, list_unit, true, place);
        if (p.active != 0) stop_already_active(list_unit, name, "UPARARRSUB2", place);
        // Must be set before add_parameter, which picks the cluster block from p.active.
        p.active = instance;
        // Cleared on the first line, once its checks have passed, so later parameters add to it.
        // With a line count of zero or below the array is left unchanged and just printed.
        if (n == 1) std::fill_n(array.begin(), cells, 0.0f);
        add_parameter(array, ncol, nrow, p, layer, multiplier_arrays, zone_arrays);

        const int before = words.cursor();
        const std::string code = words.upper();
        // The word after the parameter may be a print code. A blank or E leaves print_code as it
        // was; for other words the cursor goes back so the same word is read again as an integer.
        // When several lines carry a code, the last one holds for the printout.
        if (!is_blank(code) && code != "E") {
            words.set_cursor(before);
            print_code = words.integer();
        }
    }
    print_parameter_array(array, ncol, nrow, layer, list_unit, print_code, array_name, false);
}

void UPARARRCK(std::span<float> count_array, int list_unit, std::span<const std::int32_t> ibound, int layer,
               int ncol, int nrow, std::string_view type, std::span<const std::int32_t> zone_arrays) {
    if (is_blank(type)) {
        put(list_unit, "(1X,'ERROR: BLANK PARAMETER TYPE -- STOP EXECUTION',' (UPARARRCK)')");
        stop_here("blank parameter type");
    }
    const std::size_t cells = static_cast<std::size_t>(ncol) * static_cast<std::size_t>(nrow);
    std::fill_n(count_array.begin(), cells, 0.0f);
    const std::string key = type_key(type);
    for (const Parameter& p : store().parameters) {
        if (is_blank(p.name) || p.type != key) continue;
        // Walks the whole block instead of active_block, so clusters of all instances count
        // whether active or not. A cell covered by a single instance passes as defined.
        for (int ic = p.loc(PARAM_FIRST); ic <= p.loc(PARAM_LAST); ++ic) {
            const Cluster& c = store().cluster(ic);
            if (c(CLUSTER_LAYER) != layer) continue;
            apply_cluster(c, cells, zone_arrays, [&](std::size_t n, int matches) {
                count_array[n] += static_cast<float>(matches);
            });
        }
    }
    // ibound holds the layers one after another, so `layer` must be at least 1 here. With 100
    // cells per layer, layer 2 starts at element 100.
    const std::span<const std::int32_t> plane = ibound.subspan(static_cast<std::size_t>(layer - 1) * cells, cells);
    bool missing = false;
    for (int i = 1; i <= nrow; ++i) {
        for (int j = 1; j <= ncol; ++j) {
            const std::size_t n = static_cast<std::size_t>(i - 1) * ncol + (j - 1);
            // Cells with ibound 0 need no parameter. The others must have been counted at least
            // once.
            if (plane[n] == 0 || count_array[n] != 0.0f) continue;
            put(list_unit, "(1X,'ROW: ',I5,', COLUMN: ',I5,' IN LAYER ',I3,' NOT DEFINED FOR PARAMETER TYPE ',A)", i,
                j, layer, type);
            // The scan goes on after a gap, so that every undefined cell is listed before the run
            // stops.
            missing = true;
        }
    }
    if (!missing) return;
    put(list_unit, "(/,1X,'PARAMETER DEFINITIONS INCOMPLETE -- STOP',' EXECUTION (UPARARRCK)')");
    stop_here("uncovered cells");
}

void UTIL_PARAM_PRINT_ARRAY(std::span<const float> array, int ncol, int nrow, int layer, int list_unit,
                            int print_code, std::string_view array_name) {
    print_parameter_array(array, ncol, nrow, layer, list_unit, print_code, array_name, true);
}

// ==================================================================== list entries

void UPARLSTLOC(int input_unit, std::string_view file_text, int list_unit, std::string_view type, int& first,
                int& last, float& value) {
    const ListActivation a = activate_list_parameter(input_unit, file_text, list_unit, type, true, "UPARLSTLOC");
    // With rows 21 to 32 and 4 entries per instance, instance 2 gives first = 21 + 4 x 1 = 25 and
    // last = 21 + 4 x 2 - 1 = 28.
    first = a.p->loc(PARAM_FIRST) + a.entries * (a.instance - 1);
    last = a.p->loc(PARAM_FIRST) + a.entries * a.instance - 1;
    value = a.p->value;
}

void UPARLSTSUB(int input_unit, std::string_view file_text, int list_unit, std::string_view type,
                std::span<float> list, int row_width, int values_copied, int list_limit, int& active_count,
                int first_scaled, int last_scaled, std::string_view title, std::span<const std::string> labels) {
    const bool echo = list_unit > 0;
    const ListActivation a = activate_list_parameter(input_unit, file_text, list_unit, type, echo, "UPARLSTSUB");
    // The count is raised first and tested before any row is written, so the copies below end at
    // or before list_limit.
    active_count += a.entries;
    if (active_count > list_limit)
        refuse_layout_at(std::abs(list_unit), a.place,
                         "(1X,/,1X,'THE NUMBER OF ACTIVE LIST ENTRIES (',I6,')',/,1X,'IS GREATER THAN THE MAXIMUM "
                         "ALLOWED (',I6,')')",
                         active_count, list_limit);
    if (echo) UTIL_PRINT_TABLE_HEADING(list_unit, title, labels, static_cast<int>(labels.size()));
    const std::size_t width = static_cast<std::size_t>(row_width);
    for (int j = 1; j <= a.entries; ++j) {
        // Source and destination rows lie in the same list. With rows 21 to 32, 4 entries and
        // instance 2, the source rows are 25 to 28; if 10 rows were active before, active_count is
        // now 14 and the copies go to rows 11 to 14.
        const int from = a.p->loc(PARAM_FIRST) + a.entries * (a.instance - 1) + j - 1;
        const int to = active_count - a.entries + j;
        const std::span<const float> source = list.subspan((from - 1) * width, width);
        const std::span<float> row = list.subspan((to - 1) * width, width);
        // Columns past values_copied keep what the destination row held before.
        std::copy_n(source.begin(), values_copied, row.begin());
        // Scales the copy, never the defining row, so the next activation starts again from
        // unscaled values. The column bounds count from 1, and a last column below the first
        // scales nothing.
        for (int c = first_scaled; c <= last_scaled; ++c) row[c - 1] *= a.p->value;
        if (!echo) continue;
        const std::array<std::int32_t, 3> cell = {static_cast<std::int32_t>(row[0]), static_cast<std::int32_t>(row[1]),
                                                  static_cast<std::int32_t>(row[2])};
        // The first three values are printed as integers, so they are left out of the count: 5
        // values copied leave 2 more to print. The cap of 14 matches the repeat count in the
        // format.
        const std::size_t more = std::min<std::size_t>(std::max(values_copied - 3, 0), 14);
        put(list_unit, "(1X,I6,3I7,14G16.4)", to, std::span<const std::int32_t>(cell), row.subspan(3, more));
    }
}

void UTIL_PRINT_TABLE_HEADING(int list_unit, std::string_view title, std::span<const std::string> labels,
                              int label_count) {
    std::string line(title);
    line.resize(line.size() + 10, ' ');
    for (int k = 0; k < label_count && k < static_cast<int>(labels.size()); ++k)
        line += blank_padded(labels[static_cast<std::size_t>(k)], LABEL_LENGTH);
    // A title of 22 characters and the ten blanks take 32 columns, which leaves room for 8 labels
    // of 16 within 160. A ninth label would be cut off.
    if (line.size() > HEADING_LENGTH) line.resize(HEADING_LENGTH);
    if (label_count <= 0) line.resize(title.size());
    put(list_unit, "(1X,A)", line);
    // The rule of dashes is built from the finished line, so it has the same length as the heading
    // above it.
    put(list_unit, "(1X,A)", std::string(line.size(), '-'));
}

}  // namespace pelorin

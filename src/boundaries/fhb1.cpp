/*
 * Imposes time-varying flows and heads at nodes of four domains: grid cells, overland cells,
 * channel nodes and multi-node wells. FHB1_ALLOCATE reads the counts and reserves the tables, and
 * FHB1_READ_STATIC fills them with one series per entry and auxiliary variable. For each step
 * FHB1_ADVANCE turns the series into current rates and heads; the two formulate functions put the
 * rates on the right-hand sides and FHB1_BUDGET books them. Both entry lists stand in domain
 * order, and the split between subsurface and other entries rests on that order. Heads act through
 * negative IBOUND codes and through values written straight into HNEW and HOLD.
 */
#include "boundaries/fhb1.hpp"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <span>
#include <string>

#include "basic/budget.hpp"
#include "basic/slots.hpp"
#include "boundaries/list_package.hpp"
#include "boundaries/wl5.hpp"
#include "utilities/budget_records.hpp"
#include "utilities/fortran_io.hpp"
#include "utilities/helpers.hpp"
#include "utilities/stop.hpp"
#include "utilities/word_parser.hpp"

namespace pelorin {
namespace {

constexpr const char* ID = "FHB1";
// The record labels are 16 characters wide, filled with blanks on the left; a changed text has to
// keep that width, since FLOW_LABEL is also printed through an A16 field.
constexpr const char* FLOW_LABEL = "    FHB GW FLOWS";
constexpr const char* OLF_LABEL = "    FHB OL FLOWS";
constexpr const char* CHF_LABEL = "    FHB CH FLOWS";
constexpr const char* FWL_LABEL = "    FHB FW FLOWS";
constexpr const char* TERM_LABEL = "       FHB FLOWS";
constexpr int AUX_LINE_LENGTH = 132;
// Stands in the first place of an entry's concentration series when its IAUX is negative: a mark,
// not a concentration.
constexpr float NO_CONCENTRATION = -1.0e10f;
// The single-precision value widened to double, which is not the same number as the double literal
// 1.0e20. A test for equality must use the same conversion.
constexpr double LAST_TIME_PASSED = static_cast<double>(1.0e20f);

// The domains of the entries, in the order their entries stand in the lists.
enum class EntryDomain { Subsurface, Overland, Channel, Well };

// Converts before the arithmetic, so that a product such as at(rows) * at(i - 1) is formed in
// size_t and not in int. A negative argument would wrap to a huge index, so callers pass values of
// 0 or more.
std::size_t at(std::int64_t i) { return static_cast<std::size_t>(i); }

// ---------------------------------------------------------------- define

// The first record: sixteen integers in fields of 10 columns, or free words.
void read_first_record(SharedData& s, FlowHeadPackage& p) {
    // The array starts as zeros and the position in the record alone decides the meaning: the
    // wells were given places 13 and 14, after the event flag and the mass-flux unit, so their
    // counts do not follow the other domains' counts.
    std::array<std::int32_t, 16> f{};
    const std::span<std::int32_t> items(f);
    fio::check_read(s.FREE_FORMAT_FLAG != 0 ? fio::read_list(p.unit, items) : fio::read(p.unit, "(16I10)", items));
    p.FHB_TIME_COUNT = f[0];
    p.FHB_GW_FLOW_COUNT = f[1];
    p.FHB_GW_HEAD_COUNT = f[2];
    p.FHB_STEADY_OPTION = f[3];
    p.FHB_CBC_UNIT = f[4];
    p.FHB_FLOW_AUX_COUNT = f[5];
    p.FHB_HEAD_AUX_COUNT = f[6];
    p.FHB_OLF_FLOW_COUNT = f[7];
    p.FHB_OLF_HEAD_COUNT = f[8];
    p.FHB_CHF_FLOW_COUNT = f[9];
    p.FHB_CHF_HEAD_COUNT = f[10];
    s.FHB_EVENT_FLAG = f[11];
    p.FHB_MASS_FLUX_UNIT = s.RUN_MODE != 0 ? f[12] : 0;   // mass fluxes only in transport runs
    p.FHB_FWL5_FLOW_COUNT = f[13];
    p.FHB_FWL5_HEAD_COUNT = f[14];
    p.FHB_LAST_FIELD = f[15];
}

// A negative count passes as "no entries" here. FHB1_ALLOCATE asks this before check_counts, so a
// record whose counts are all 0 or negative cancels the package and does not stop the run.
bool has_no_entries(const FlowHeadPackage& p) {
    for (int n : {p.FHB_GW_FLOW_COUNT, p.FHB_GW_HEAD_COUNT, p.FHB_OLF_FLOW_COUNT, p.FHB_OLF_HEAD_COUNT,
                  p.FHB_CHF_FLOW_COUNT, p.FHB_CHF_HEAD_COUNT, p.FHB_FWL5_FLOW_COUNT, p.FHB_FWL5_HEAD_COUNT})
        if (n >= 1) return false;
    return true;
}

// Counts that would size the tables wrongly, and entries that name nodes the
// run cannot have, stop before anything is reserved, at the first record.
void check_counts(const SharedData& s, const FlowHeadPackage& p) {
    const std::string& place = p.first_record_place;
    // The checks below pick their counts by position: 4 and 5 are overland, 6 and 7 channel, 8 and
    // 9 multi-node wells. A row inserted or moved here must be followed by those indices.
    const std::pair<const char*, int> counts[] = {
        {"FHB_GW_FLOW_COUNT", p.FHB_GW_FLOW_COUNT},     {"FHB_GW_HEAD_COUNT", p.FHB_GW_HEAD_COUNT},
        {"FHB_FLOW_AUX_COUNT", p.FHB_FLOW_AUX_COUNT},   {"FHB_HEAD_AUX_COUNT", p.FHB_HEAD_AUX_COUNT},
        {"FHB_OLF_FLOW_COUNT", p.FHB_OLF_FLOW_COUNT},   {"FHB_OLF_HEAD_COUNT", p.FHB_OLF_HEAD_COUNT},
        {"FHB_CHF_FLOW_COUNT", p.FHB_CHF_FLOW_COUNT},   {"FHB_CHF_HEAD_COUNT", p.FHB_CHF_HEAD_COUNT},
        {"FHB_FWL5_FLOW_COUNT", p.FHB_FWL5_FLOW_COUNT}, {"FHB_FWL5_HEAD_COUNT", p.FHB_FWL5_HEAD_COUNT},
    };
    // The limits of each single count are tested first, for both auxiliary counts too; the domain
    // tests below then look only for counts of 1 or more.
    for (const auto& [name, n] : counts) check_list_maximum(s, ID, name, n, place);
    if (s.OLF_NODE_COUNT < 1)
        for (const auto& [name, n] : {counts[4], counts[5]})
            if (n >= 1)
                refuse_layout(s, place, "(1X,/1X,A,': ',A,'(',I8,') NAMES OVERLAND NODES, BUT OVERLAND FLOW IS OFF')",
                              std::string(ID), std::string(name), n);
    // A domain the run does not have.
    auto refuse_domain = [&](std::pair<const char*, int> count, const char* nodes, const char* missing) {
        if (count.second >= 1)
            refuse_layout(s, place, "(1X,/1X,A,': ',A,'(',I8,') NAMES ',A,' NODES, BUT ',A,' IS OFF')", std::string(ID),
                          std::string(count.first), count.second, std::string(nodes), std::string(missing));
    };
    if (s.MXCHN < 1)
        for (const auto& c : {counts[6], counts[7]}) refuse_domain(c, "CHANNEL", "THE CHANNEL PACKAGE");
    if (s.iunit(slots::WL5) < 1)
        for (const auto& c : {counts[8], counts[9]}) refuse_domain(c, "MULTI-NODE-WELL", "THE MULTI-NODE-WELL PACKAGE");
    // The cell solvers solve the grid cells alone: the flows and heads at
    // the other domains' nodes would do nothing.
    const std::pair<int, const char*> cell_solvers[] = {{slots::SIP, "SIP"}, {slots::DE4, "DE4"}, {slots::SOR, "SOR"}, {slots::PG2, "PCG2"}};
    const std::pair<std::pair<const char*, int>, const char*> off_grid[] = {
        {counts[4], "OVERLAND"}, {counts[5], "OVERLAND"},        {counts[6], "CHANNEL"},
        {counts[7], "CHANNEL"},  {counts[8], "MULTI-NODE-WELL"}, {counts[9], "MULTI-NODE-WELL"}};
    // The solver test comes after the domain tests, so a count for a domain that is off is
    // reported as such, whatever solver is chosen. Entries at grid cells pass with each of these
    // solvers.
    for (const auto& [slot, solver] : cell_solvers) {
        if (s.iunit(slot) < 1) continue;
        for (const auto& [count, nodes] : off_grid)
            if (count.second >= 1)
                refuse_layout(s, place,
                              "(1X,/1X,A,': ',A,'(',I8,') NAMES ',A,' NODES, BUT THE SOLVER ',A,"
                              "' OF THIS RUN SOLVES THE GRID CELLS ONLY')",
                              std::string(ID), std::string(count.first), count.second, std::string(nodes),
                              std::string(solver));
    }
}

void write_time_and_count_lines(const SharedData& s, const FlowHeadPackage& p) {
    // Later code relies on at least one time: read_times looks at times[0] and take_first_values
    // reads value 1 of every series.
    if (p.FHB_TIME_COUNT < 1)
        refuse_layout(s, p.first_record_place,
                      "(1X,'SIMULATION ABORTING.  NOT ENOUGH TIMES ','SPECIFIED FOR FHB1 PACKAGE.')");
    if (p.FHB_TIME_COUNT == 1)
        write_listing(s, "(1X,' SPECIFIED FLOW AND HEAD VALUES WILL REMAIN ','CONSTANT FOR ENTIRE SIMULATION.')");
    else
        write_listing(s, "(' ','TOTAL OF',I5,' TIMES WILL BE USED TO DEFINE ','VARIATIONS IN FLOW AND HEAD.')",
                      p.FHB_TIME_COUNT);
    write_listing(s,
                  "(' ','FLOW WILL BE SPECIFIED AT A TOTAL OF',I5,' GROUND CELLS',I5,' OVERLAND CELLS',I5,"
                  "' CHANNEL CELLS AND',I5,' FWL5 WELLS')",
                  p.FHB_GW_FLOW_COUNT, p.FHB_OLF_FLOW_COUNT, p.FHB_CHF_FLOW_COUNT, p.FHB_FWL5_FLOW_COUNT);
    write_listing(s,
                  "(' ','HEAD WILL BE SPECIFIED AT A TOTAL OF',I5,' GROUND CELLS',I5,' OVERLAND CELLS',I5,"
                  "' CHANNEL CELLS AND',I5,' FWL5 NODES')",
                  p.FHB_GW_HEAD_COUNT, p.FHB_OLF_HEAD_COUNT, p.FHB_CHF_HEAD_COUNT, p.FHB_FWL5_HEAD_COUNT);
}

void write_steady_and_unit_lines(SharedData& s, const FlowHeadPackage& p) {
    // The steady option is only reported here; FHB1_ADVANCE applies it. In a transient run it has
    // no effect, because the test there asks for ISS other than 0 first.
    if (s.ISS == 0)
        write_listing(s, "(' ','FHB STEADY-STATE OPTION FLAG WILL BE IGNORED,',/,' ','SIMULATION IS TRANSIENT.')");
    else if (p.FHB_STEADY_OPTION != 0)
        write_listing(s, "(' ','FLOW, HEAD, AND AUX VARIABLES WILL BE ','INTERPOLATED',/,' ',"
                         "'IN STEADY-STATE SIMULATIONS.')");
    else
        write_listing(s, "(' ','FLOW, HEAD, AND AUX VARIABLES AT TIME=0 WILL BE ',/,' ',"
                         "'USED IN STEADY-STATE SIMULATIONS.')");
    // The sign of the unit chooses the output: above 0 a file is opened for records, below 0 the
    // flows go to the listing, and 0 gives neither.
    if (p.FHB_CBC_UNIT > 0) {
        write_listing(s, "(1X,'CELL-BY-CELL FLOWS WILL BE RECORDED ON UNIT',I3)", p.FHB_CBC_UNIT);
        write_listing(s, "(1X,'CELL-BY-CELL MASS FLUX WILL BE RECORDED ON UNIT',I3)", p.FHB_MASS_FLUX_UNIT);
        const char* prompt = s.RUN_MODE == 2 ? "BINARY FILE NAME TO READ FHB C-B-C FLO TERMS?"
                                             : "BINARY FILE NAME TO SAVE FHB C-B-C FLO TERMS?";
        open_package_unit(s, p.FHB_CBC_UNIT, prompt, 45, "CFB", 0, 0);
    } else if (p.FHB_CBC_UNIT < 0) {
        write_listing(s, "(1X,'CELL-BY-CELL FLOWS WILL BE PRINTED WHEN ICBCFL NOT 0')");
    }
}

// The names and weights of one side's auxiliary variables, one line each.
void read_aux_variables(SharedData& s, const FlowHeadPackage& p, const char* kind_line, int count,
                        std::array<std::string, FHB_MAX_AUX>& names, std::array<float, FHB_MAX_AUX>& weights) {
    // The names and weights go into arrays of FHB_MAX_AUX elements without a test here;
    // FHB1_ALLOCATE refuses a larger count before it calls this function.
    write_listing(s, kind_line, count);
    if (count < 1) return;
    write_listing(s, "('       NAME      WEIGHTING FACTOR')");
    write_listing(s, "(1X,A)", std::string(32, '-'));
    for (int j = 0; j < count; ++j) {
        std::string line;
        fio::check_read(fio::read_line(p.unit, line));
        // The line is padded or cut to a fixed length, so the word parser sees blanks after a
        // short line.
        line.resize(AUX_LINE_LENGTH, ' ');
        LineWords words(line, p.unit, s.LIST_UNIT);
        std::string name = words.upper();
        // Names are kept at exactly 16 characters, in upper case, to fit the A16 fields of the
        // listing.
        name.resize(16, ' ');
        const float weight = words.real();
        names[at(j)] = name;
        weights[at(j)] = weight;
        write_listing(s, "(1X,A16,F11.2)", name, weight);
        // The variable is echoed before its weight is tested, so the listing shows the refused
        // value just above the message. The weight places a point within the time step
        // (interpolate_aux), hence the range from 0 to 1.
        if (!in_domain(fhb1_items::WEIGHTING_FACTOR.accepts, weight))
            refuse_layout(s, input_place(p.unit),
                          "(1X,'Aborting. Weights for Auxiliary variables cannot',/,"
                          "1X,'be less than 0.0 or greater than 1.0.')");
    }
}

// Elements of one table, or a stop at the first record, whose counts size
// the tables, when the tables would not fit in X.
int table_elements(const SharedData& s, const FlowHeadPackage& p, const char* name, std::int64_t elements) {
    // The count arrives in 64 bits and is compared before it is narrowed to int. The limit shrinks
    // with what is already taken: with X_NEXT_FREE at 1001, a table may have at most INT_MAX / 2 -
    // 1001 elements.
    if (elements > static_cast<std::int64_t>(INT_MAX) / 2 - s.ws.X_NEXT_FREE)
        refuse_layout(s, p.first_record_place, "(1X,/1X,A,': ',A,' IS TOO LONG FOR THE X ARRAY')", std::string(ID),
                      std::string(name));
    return static_cast<int>(elements);
}

// The order of the reservations fixes the layout in X. Each size is tested just before its own
// reservation, so the test counts the tables reserved before it.
void reserve_tables(SharedData& s, FlowHeadPackage& p) {
    const std::int64_t t = p.FHB_TIME_COUNT, f = p.flow_count_from_record(), h = p.head_count_from_record();
    const std::int64_t af = p.FHB_FLOW_AUX_COUNT, ah = p.FHB_HEAD_AUX_COUNT;
    const int start = s.ws.X_NEXT_FREE;
    // Elements per entry, used as the stride of the table: the main series of T values, then T
    // values for each auxiliary variable. With 3 times and 2 auxiliary variables an entry takes 9
    // elements.
    p.FLOW_TABLE_ROWS = table_elements(s, p, "FHB_FLOW_TABLE", t * (1 + af));
    // Row 1 holds the current rate, row 2 the flow booked by FHB1_BUDGET, and row j + 2 auxiliary
    // variable j.
    p.FLOW_CURRENT_ROWS = static_cast<int>(af + 2);
    p.HEAD_TABLE_ROWS = table_elements(s, p, "FHB_HEAD_TABLE", t * (1 + ah));
    p.FHB_TIMES_AT = s.ws.reserve_x(table_elements(s, p, "FHB_TIMES", 2 * t));
    // Two integers per entry: the global node at 2i - 1 and a second one at 2i, which is set to 0
    // when the entry is read.
    p.FHB_FLOW_ENTRIES_AT = s.ws.reserve_x(table_elements(s, p, "FHB_FLOW_ENTRIES", 2 * f));
    p.FHB_FLOW_TABLE_AT = s.ws.reserve_x(table_elements(s, p, "FHB_FLOW_TABLE", t * (1 + af) * f));
    p.FHB_FLOW_CURRENT_AT = s.ws.reserve_x(table_elements(s, p, "FHB_FLOW_CURRENT", (af + 2) * f));
    p.FHB_HEAD_ENTRIES_AT = s.ws.reserve_x(table_elements(s, p, "FHB_HEAD_ENTRIES", 2 * h));
    p.FHB_HEAD_TABLE_AT = s.ws.reserve_x(table_elements(s, p, "FHB_HEAD_TABLE", t * (1 + ah) * h));
    p.FHB_HEAD_AUX_CURRENT_AT = s.ws.reserve_x(table_elements(s, p, "FHB_HEAD_AUX_CURRENT", ah * h));
    // The concentration arrays live outside X and exist only in transport runs. They hold T values
    // for each species of each entry; CBDFV has one value per flow entry.
    if (s.RUN_MODE >= 1) {
        const std::size_t species = at(std::max(s.NSPECI, 0));
        allocate_package_array(s, p.FBCONC, at(t) * species * at(f), "FBCONC", p.allocation_fails);
        allocate_package_array(s, p.HBCONC, at(t) * species * at(h), "HBCONC", p.allocation_fails);
        allocate_package_array(s, p.CBDFV, at(f), "CBDFV", p.allocation_fails);
    }
    write_listing(s, "(1X,I8,' ELEMENTS IN X ARRAY ARE USED BY FHB1')", s.ws.X_NEXT_FREE - start);
    // X is counted from 1, so the elements in use are one fewer than the index of the next free
    // one.
    write_listing(s, "(1X,I10,' ELEMENTS OF X ARRAY USED')", s.ws.X_NEXT_FREE - 1);
}

// ---------------------------------------------------------------- read

// A rule of n dashes, `per_line` to a line.
void write_rule(const SharedData& s, int n, int per_line) {
    if (n <= 0) {
        write_listing(s, "(1X)");
        return;
    }
    // A rule longer than per_line goes on in the next line: 79 dashes at 78 to a line give a line
    // of 78 and a line of 1.
    for (int done = 0; done < n; done += per_line)
        write_listing(s, "(1X,A)", std::string(at(std::min(per_line, n - done)), '-'));
}

// Every block of values begins with this record. It is read from the package's own unit, while the
// values after it come from FHB_READ_UNIT. The three items stay in the package and hold until the
// next control record, so a block must read its own record before its values.
void read_control_record(FlowHeadPackage& p) {
    fio::check_read(fio::read_list(p.unit, p.FHB_READ_UNIT, p.FHB_MULTIPLIER, p.FHB_PRINT_FLAG));
}

bool echoes(const FlowHeadPackage& p) { return p.FHB_PRINT_FLAG > 0; }

void read_times(SharedData& s, FlowHeadPackage& p) {
    const int t = p.FHB_TIME_COUNT;
    read_control_record(p);
    write_listing(s, "(1X,'TIMES FOR SPECIFIED-FLOW AND HEAD VALUES WILL BE READ',' ON UNIT',I4,' AND',/,"
                     "' MULTIPLIED BY',G14.6,'.')",
                  p.FHB_READ_UNIT, p.FHB_MULTIPLIER);
    std::vector<double> times(at(t));
    fio::check_read(fio::read_list(p.FHB_READ_UNIT, std::span<double>(times)));
    // The multiplier is applied before the times are stored, echoed and tested, so the tests below
    // see the scaled times.
    for (double& v : times) v *= static_cast<double>(p.FHB_MULTIPLIER);
    p.FHB_TIMES(s).copy_from(times.data());
    if (echoes(p)) {
        write_listing(s, "(1X,I5,' TIMES FOR SPECIFYING FLOWS AND HEADS:')", t);
        std::vector<std::int32_t> numbers(at(t));
        for (int i = 0; i < t; ++i) numbers[at(i)] = i + 1;
        write_listing(s, "(16X,I8,4I12)", std::span<const std::int32_t>(numbers));
        // The echo puts five times on a line of 12 columns each, so the rule stops growing at 60.
        // The width is kept because the auxiliary blocks draw their rule with the last width set.
        p.last_rule = std::min(12 * t, 60);
        write_listing(s, "(17X,A)", std::string(at(p.last_rule), '-'));
        write_listing(s, "(17X,5G14.6)", std::span<const double>(times));
    }
    // Both faults are told, each at the line that ends the times, before
    // the stop.
    std::vector<std::string> faults;
    // Averaging and interpolation start their search at the interval from t(1) to t(2); with t(1)
    // at 0 no simulated time lies before it.
    if (times[0] != 0.0) faults.emplace_back("STARTING TIME FOR SPECIFIED FLOWS AND HEADS MUST BE ZERO. ABORTING.");
    // Only a time smaller than the one before it is refused. Two equal times pass and describe a
    // jump, which fhb_interval_factor handles as an interval of no length.
    for (int i = 1; i < t; ++i)
        if (times[at(i)] < times[at(i - 1)]) {
            faults.emplace_back("TIMES FOR SPECIFIED FLOWS MUST INCREASE.  ABORTING.");
            break;
        }
    if (faults.empty()) return;
    const std::string place = input_place(p.FHB_READ_UNIT);
    // All faults but the last go to the listing here; the last goes to refuse_input, which ends
    // the run. With a single fault the loop does nothing.
    for (std::size_t i = 0; i + 1 < faults.size(); ++i)
        fio::check_write(fio::write_line(s.LIST_UNIT, " " + place + ": " + faults[i]));
    refuse_input(s, place, faults.back());
}

// One entry's location and IAUX as read: layer, row and column of a cell,
// row and column of an overland node, the channel node or the well number
// in `place`, with the layer of a multi-node-well head entry.
struct EntryLocation {
    // Members that the entry's domain does not read stay 0; a channel entry, for example, has
    // layer, row and column 0.
    int layer = 0, row = 0, column = 0, place = 0, iaux = 0;
};

// Reads the location, IAUX and the T values of one entry in one read.
EntryLocation read_entry(const FlowHeadPackage& p, EntryDomain d, bool heads, std::span<float> values) {
    // The values come back as they stand in the input; the callers apply the multiplier. Location
    // and values are taken by one list read, so an entry may spread over several lines.
    EntryLocation e;
    const int unit = p.FHB_READ_UNIT;
    switch (d) {
    case EntryDomain::Subsurface:
        fio::check_read(fio::read_list(unit, e.layer, e.row, e.column, e.iaux, values));
        break;
    case EntryDomain::Overland: fio::check_read(fio::read_list(unit, e.row, e.column, e.iaux, values)); break;
    case EntryDomain::Channel: fio::check_read(fio::read_list(unit, e.place, e.iaux, values)); break;
    // A well head entry has one integer more than a well flow entry, the layer. Input written for
    // one list is therefore misread in the other.
    case EntryDomain::Well:
        if (heads) fio::check_read(fio::read_list(unit, e.place, e.layer, e.iaux, values));
        else fio::check_read(fio::read_list(unit, e.place, e.iaux, values));
        break;
    }
    return e;
}

// A well-number or well-layer error at the place of the entry: the line on
// the console and the listing, a wait for the Enter key (which returns at
// end of input), then a stop. The console has the line before the wait, so
// the stop's echo does not say it again.
[[noreturn]] void stop_on_well_entry(const SharedData& s, const std::string& place, const char* text, int value,
                                     const char* tail) {
    const std::string lead = place + ": " + text;
    fio::check_write(fio::write_list(0, lead, value, tail));
    fio::check_write(fio::write_list(s.LIST_UNIT, lead, value, tail));
    fio::console_wait();
    stop_run(EXIT_INPUT_ERROR, lead + std::to_string(value) + tail);
}

// Stops the run when the location lies outside its domain, naming the
// place of the entry (the last line it was read from).
void check_location(const SharedData& s, const FlowHeadPackage& p, const char* entry_name, int entry, EntryDomain d,
                    bool heads, const EntryLocation& e) {
    // The place is asked for right after the read of the entry, while the unit still stands at its
    // last line.
    const std::string place = input_place(p.FHB_READ_UNIT);
    switch (d) {
    case EntryDomain::Subsurface:
    case EntryDomain::Overland:
        check_list_grid_location(s, ID, entry_name, entry, d == EntryDomain::Subsurface, e.layer, e.row, e.column,
                                 place);
        break;
    case EntryDomain::Channel:
        check_list_index(s, ID, entry_name, entry, "CHANNEL NODE", e.place, "MXCHN", s.MXCHN, place);
        break;
    case EntryDomain::Well: {
        // This test ends the run itself, so the general index check after it has only numbers up
        // to MXFWEL5 left to judge. Both must come before the layer range is asked for, which
        // needs an existing well.
        if (e.place > s.MXFWEL5) stop_on_well_entry(s, place, "ERROR: WELL NUMBER ", e.place, "> MXFWEL5");
        check_list_index(s, ID, entry_name, entry, "WELL NUMBER", e.place, "MXFWEL5", s.MXFWEL5, place);
        // A flow entry has no layer to test: global_node puts it at the well's last layer.
        if (!heads) break;
        int first = 0, last = 0;
        WL5_WELL_LAYER_RANGE(s, e.place, first, last);
        if (e.layer < first || e.layer > last)
            stop_on_well_entry(s, place, "ERROR: WRONG LAYER NUMBER FOR WELL NUMBER ", e.place, "");
        break;
    }
    }
}

// The global node of an entry: a multi-node-well flow entry takes the node
// of the well's last layer, a head entry the node of its layer.
int global_node(const SharedData& s, EntryDomain d, bool heads, const EntryLocation& e) {
    // The global numbering runs through the subsurface nodes, then the overland, channel and well
    // nodes. With NCOL = 10, the overland cell in row 2, column 3 is the 13th node after the
    // subsurface ones. The location must have passed check_location, since nothing is tested here.
    switch (d) {
    case EntryDomain::Subsurface: return s.node(e.layer, e.row, e.column);
    case EntryDomain::Overland: return s.SUBSURFACE_NODE_COUNT + (e.row - 1) * s.NCOL + e.column;
    case EntryDomain::Channel: return s.SUBSURFACE_NODE_COUNT + s.OLF_NODE_COUNT + e.place;
    case EntryDomain::Well: break;
    }
    int first = 0, last = 0;
    WL5_WELL_LAYER_RANGE(s, e.place, first, last);
    // LENDFWL5 gives the position of the well's last node among all well nodes. The nodes of a
    // well are consecutive, one per layer, so a head entry counts back from there: with last = 5
    // and layer 3 the node is bottom - 2.
    const int bottom = s.SUBSURFACE_NODE_COUNT + s.OLF_NODE_COUNT + s.MXCHN + s.LENDFWL5[at(e.place - 1)];
    return heads ? bottom - (last - e.layer) : bottom;
}

// The integers before the values differ by domain: four for a grid cell, three for an overland
// cell or a well head, two for a channel node or a well flow. Format and argument list have to
// change together.
void echo_entry(const SharedData& s, EntryDomain d, bool heads, const EntryLocation& e, std::span<const float> values) {
    if (d == EntryDomain::Subsurface)
        write_listing(s, "(1X,I8,3I5,5G14.6,/,(20X,5G14.6))", e.layer, e.row, e.column, e.iaux, values);
    else if (d == EntryDomain::Overland)
        write_listing(s, "(1X,I8,2I5,5G14.6,/,(15X,5G14.6))", e.row, e.column, e.iaux, values);
    else if (d == EntryDomain::Well && heads)
        write_listing(s, "(1X,I8,2I5,5G14.6,/,(15X,5G14.6))", e.place, e.layer, e.iaux, values);
    else
        write_listing(s, "(1X,I8,I5,5G14.6,/,(10X,5G14.6))", e.place, e.iaux, values);
}

// The concentration series of one entry, one read per species, into
// conc(T, NSPECI, entries) at the entry's place.
void read_concentrations(const SharedData& s, const FlowHeadPackage& p, std::vector<float>& conc, int entry) {
    const std::size_t t = at(p.FHB_TIME_COUNT);
    for (int k = 1; k <= s.NSPECI; ++k) {
        // Time runs fastest, then species, then entry. With 3 times and 2 species, species 1 of
        // entry 2 starts at (1 * 2 + 0) * 3 = 6, counted from 0. The control record's multiplier
        // is not applied to these values.
        const std::span<float> series(conc.data() + (at(entry - 1) * at(s.NSPECI) + at(k - 1)) * t, t);
        fio::check_read(fio::read_list(p.FHB_READ_UNIT, series));
    }
}

void echo_concentrations(const SharedData& s, const FlowHeadPackage& p, const std::vector<float>& conc, int entry) {
    const std::size_t t = at(p.FHB_TIME_COUNT);
    for (int k = 1; k <= s.NSPECI; ++k) {
        // The same offset as in read_concentrations; the two must stay alike.
        const std::span<const float> series(conc.data() + (at(entry - 1) * at(s.NSPECI) + at(k - 1)) * t, t);
        write_listing(s, "(1X,'SPECIES = ',I8,'CONCS',5G14.6,/,(20X,5G14.6))", k, series);
    }
}

// The entry counts of the four domains of the flow or the head list.
std::array<int, 4> domain_counts(const FlowHeadPackage& p, bool heads) {
    // The order of the four counts has to match EntryDomain, because domain_of pairs them by
    // position.
    if (heads) return {p.FHB_GW_HEAD_COUNT, p.FHB_OLF_HEAD_COUNT, p.FHB_CHF_HEAD_COUNT, p.FHB_FWL5_HEAD_COUNT};
    return {p.FHB_GW_FLOW_COUNT, p.FHB_OLF_FLOW_COUNT, p.FHB_CHF_FLOW_COUNT, p.FHB_FWL5_FLOW_COUNT};
}

// The domain of entry i of a list with the given domain counts.
EntryDomain domain_of(int i, const std::array<int, 4>& counts) {
    const EntryDomain domains[] = {EntryDomain::Subsurface, EntryDomain::Overland, EntryDomain::Channel, EntryDomain::Well};
    int last = 0;
    // The counts are summed until they reach i, which makes an empty domain drop out by itself.
    // With counts 2, 0, 3, 1, entry 2 is subsurface, entry 3 is a channel node and entry 6 a well.
    for (std::size_t d = 0; d < 3; ++d) {
        last += counts[d];
        if (i <= last) return domains[d];
    }
    return EntryDomain::Well;
}

// The block of one auxiliary variable of flow or head entries.
void read_aux_block(SharedData& s, FlowHeadPackage& p, bool heads, int j) {
    const int t = p.FHB_TIME_COUNT;
    const int n = heads ? p.head_count_from_record() : p.flow_count_from_record();
    const std::array<int, 4> counts = domain_counts(p, heads);
    // The kind of list selects the names, table, stride and node lookup together; mixing the two
    // sides would read with the wrong stride.
    const std::string& name = (heads ? p.FHB_HEAD_AUX_NAMES : p.FHB_FLOW_AUX_NAMES)[at(j - 1)];
    read_control_record(p);
    write_listing(s, heads ? "(/,1X,A16,'FOR SPECIFIED-HEAD CELLS WILL BE READ ON UNIT',I4,'.',/,"
                             "' VALUES WILL BE MULTIPLIED BY',G14.6,'.')"
                           : "(/,1X,A16,'FOR SPECIFIED-FLOW CELLS WILL BE READ ON UNIT',I4,'.',/,"
                             "' VALUES WILL BE MULTIPLIED BY',G14.6,'.')",
                  name, p.FHB_READ_UNIT, p.FHB_MULTIPLIER);
    if (echoes(p)) {
        write_listing(s, "(1X,'LAYER  ROW  COL IAUX  ',A16)", name);
        // No width is worked out for this block: it takes the one left by the last block that was
        // echoed.
        write_rule(s, p.last_rule, 78);
    }
    const View<float> table = heads ? p.FHB_HEAD_TABLE(s) : p.FHB_FLOW_TABLE(s);
    const int rows = heads ? p.HEAD_TABLE_ROWS : p.FLOW_TABLE_ROWS;
    std::vector<float> values(at(t));
    for (int i = 1; i <= n; ++i) {
        fio::check_read(fio::read_list(p.FHB_READ_UNIT, std::span<float>(values)));
        for (float& v : values) v *= p.FHB_MULTIPLIER;
        // The node comes from the entry table, so the entries themselves must have been read
        // before their auxiliary blocks.
        const int node = heads ? p.head_node(s, i) : p.flow_node(s, i);
        if (echoes(p)) {
            if (!heads && domain_of(i, counts) == EntryDomain::Subsurface)
                write_listing(s, "(1X,I5,5G14.6,/,(10X,5G14.6))", node, std::span<const float>(values));
            else
                write_listing(s, "(1X,I8,I5,5G14.6,/,(10X,5G14.6))", node, 0, std::span<const float>(values));
        }
        // Values of head entries are lowered by the datum shift after the multiplier, as the heads
        // of the main series are; those of flow entries are stored unshifted.
        const float shift = heads ? s.DATUM_ADJUSTMENT : 0.0f;
        for (int k = 1; k <= t; ++k)
            table(at(rows) * at(i - 1) + at(j) * at(t) + at(k)) = values[at(k - 1)] - shift;
    }
}

// The control record of an entry block, its line on unit and multiplier,
// and with the print flag its heading and a rule of 12 T + 19 dashes (at
// most 79), `per_line` to a line.
void start_entry_block(SharedData& s, FlowHeadPackage& p, const char* intro, const char* heading, int per_line) {
    // The control record must be read first: it supplies the unit and multiplier for the line
    // below and the print flag that decides on the heading.
    read_control_record(p);
    write_listing(s, intro, p.FHB_READ_UNIT, p.FHB_MULTIPLIER);
    if (!echoes(p)) return;
    write_listing(s, heading);
    // The width grows by 12 per time and reaches its limit at five: 3 times give 55 dashes, and 5
    // give 12 * 5 + 19 = 79.
    p.last_rule = std::min(12 * p.FHB_TIME_COUNT + 19, 79);
    write_rule(s, p.last_rule, per_line);
}

void read_flow_entries(SharedData& s, FlowHeadPackage& p) {
    const int t = p.FHB_TIME_COUNT;
    const int n = p.flow_count_from_record();
    start_entry_block(s, p,
                      "(/,1X,'CELL INDICIES AND SPECIFIED-FLOW RATES ','WILL BE READ ON UNIT',I4,'. RATES WILL',/,"
                      "1X,'BE MULTIPLIED BY',G14.6,'.')",
                      "(1X,'LAYER  ROW  COL IAUX              FLOW RATES')", 78);
    const View<std::int32_t> entries = p.FHB_FLOW_ENTRIES(s);
    const View<float> table = p.FHB_FLOW_TABLE(s);
    const std::array<int, 4> counts = domain_counts(p, false);
    std::vector<float> rates(at(t));
    for (int i = 1; i <= n; ++i) {
        const EntryDomain d = domain_of(i, counts);
        const EntryLocation e = read_entry(p, d, false, rates);
        check_location(s, p, "FLOW ENTRY", i, d, false, e);
        // Any IAUX other than 0 brings concentration series for a flow entry, while a head entry
        // needs a positive one. The series follow their entry directly on the same unit, so they
        // must be read before the next entry.
        const bool concentrations = s.RUN_MODE != 0 && e.iaux != 0;
        if (concentrations) read_concentrations(s, p, p.FBCONC, i);
        // The location is turned into a global node only after check_location; the later phases
        // know the entry by this number alone.
        entries(2 * at(i) - 1) = global_node(s, d, false, e);
        entries(2 * at(i)) = 0;
        for (float& v : rates) v *= p.FHB_MULTIPLIER;
        // The main series takes the first T places of the entry's part of the table; the auxiliary
        // blocks fill the places after it.
        for (int k = 1; k <= t; ++k) table(at(p.FLOW_TABLE_ROWS) * at(i - 1) + at(k)) = rates[at(k - 1)];
        if (echoes(p)) {
            echo_entry(s, d, false, e, rates);
            if (concentrations) echo_concentrations(s, p, p.FBCONC, i);
        }
    }
    // The auxiliary blocks follow the whole list, one block per variable, each with its own
    // control record and a line of values for every entry.
    for (int j = 1; j <= p.FHB_FLOW_AUX_COUNT; ++j) read_aux_block(s, p, false, j);
}

// Called while the entries are read for the first three domains, and from FHB1_SET_HEAD_CELLS for
// wells, which then fills in only the place.
void report_ignored_head(const SharedData& s, EntryDomain d, const EntryLocation& e) {
    switch (d) {
    case EntryDomain::Subsurface:
        write_listing(s, "(1X,'SPECIFIED-HEAD VALUE IGNORED AT LAYER',I5,', ROW',I5,', AND COLUMN',I5,'.')", e.layer,
                      e.row, e.column);
        break;
    case EntryDomain::Overland:
        write_listing(s, "(1X,'SPECIFIED-HEAD VALUE IGNORED AT ROW',I5,', AND COLUMN',I5,'.')", e.row, e.column);
        break;
    case EntryDomain::Channel:
        write_listing(s, "(1X,'SPECIFIED-HEAD VALUE IGNORED AT CHANNEL NODE',I5,'.')", e.place);
        break;
    case EntryDomain::Well: write_listing(s, "(1X,'SPECIFIED-HEAD VALUE IGNORED AT FWL5 NODE',I5,'.')", e.place); break;
    }
}

void read_head_entries(SharedData& s, FlowHeadPackage& p) {
    const int t = p.FHB_TIME_COUNT;
    const int n = p.head_count_from_record();
    start_entry_block(s, p,
                      "(/,1X,'CELL INDICIES AND SPECIFIED-HEAD VALUES ','WILL BE READ ON UNIT',I4,'. HEAD VALUES',/,"
                      "1X,'WILL BE MULTIPLIED BY',G14.6,'.')",
                      "(1X,'LAYER  ROW  COL IAUX             HEAD VALUES')", 79);
    const View<std::int32_t> entries = p.FHB_HEAD_ENTRIES(s);
    const View<float> table = p.FHB_HEAD_TABLE(s);
    const View<std::int32_t> ibound = s.IBOUND();
    const std::array<int, 4> counts = domain_counts(p, true);
    std::vector<float> heads(at(t));
    // 0 means that the entry is not at a well; FHB1_SET_HEAD_CELLS tells the two apart by it.
    p.head_well_numbers.assign(at(n), 0);
    for (int i = 1; i <= n; ++i) {
        const EntryDomain d = domain_of(i, counts);
        const EntryLocation e = read_entry(p, d, true, heads);
        check_location(s, p, "HEAD ENTRY", i, d, true, e);
        const bool concentrations = s.RUN_MODE != 0 && e.iaux > 0;
        // A positive IAUX has concentration series to read; a negative one has none, and the mark
        // is put in place of the first value instead. With IAUX 0 the series stays as it was
        // allocated.
        if (concentrations) read_concentrations(s, p, p.HBCONC, i);
        else if (s.RUN_MODE != 0 && e.iaux < 0)
            p.HBCONC[at(i - 1) * at(s.NSPECI) * at(t)] = NO_CONCENTRATION;
        const int node = global_node(s, d, true, e);
        entries(2 * at(i) - 1) = node;
        entries(2 * at(i)) = 0;
        for (float& v : heads) v *= p.FHB_MULTIPLIER;
        // A reference, so the assignment below changes IBOUND itself.
        std::int32_t& b = ibound(at(node));
        if (d == EntryDomain::Well) {
            // The well nodes get their codes from the well input of each
            // period: the entry is held, or reported as ignored, once that
            // input has run (FHB1_SET_HEAD_CELLS).
            p.head_well_numbers[at(i - 1)] = e.place;
            if (echoes(p)) echo_entry(s, d, true, e, heads);
        } else if (b != 0) {
            // A negative code marks a node of fixed head. Taking the absolute value first keeps it
            // negative when two entries name the same node or the node was fixed already; a plain
            // change of sign would free it again.
            b = -std::abs(b);
            if (echoes(p)) echo_entry(s, d, true, e, heads);
        } else {
            // An inactive node keeps its code 0 and is reported even when echoing is off. Its
            // entry stays in the list and its values are still stored, so the entry numbers do not
            // shift.
            report_ignored_head(s, d, e);
        }
        if (echoes(p) && concentrations) echo_concentrations(s, p, p.HBCONC, i);
        for (int k = 1; k <= t; ++k)
            table(at(p.HEAD_TABLE_ROWS) * at(i - 1) + at(k)) = heads[at(k - 1)] - s.DATUM_ADJUSTMENT;
    }
    for (int j = 1; j <= p.FHB_HEAD_AUX_COUNT; ++j) read_aux_block(s, p, true, j);
}

// ---------------------------------------------------------------- advance

// The first index i in [first, last] (1-based) with pred(t(i)), or `last`
// when there is none.
template <class P>
int first_time(const std::vector<double>& t, int first, int last, P pred) {
    // Falling back to the last index makes a time beyond the table use the last interval. Callers
    // start at 2 or later, so that there is an earlier time to form the interval with.
    for (int i = first; i <= last; ++i)
        if (pred(t[at(i - 1)])) return i;
    return last;
}

// Column of one series in a table: value k of series `block` (0 the main
// series, j auxiliary j) of entry i.
float series_value(const View<float>& table, int rows, int t_count, int i, int block, int k) {
    // The stride selects the entry, the block the series and k the time, all from 1 except the
    // block. With 3 times and 1 auxiliary variable the stride is 6, and time 2 of auxiliary 1 of
    // entry 2 is element 6 + 3 + 2 = 11.
    return table(at(rows) * at(i - 1) + at(block) * at(t_count) + at(k));
}

// Value of a series at time tj, with the interval search of the auxiliary
// points: the first interval whose end is at or after tj, or the last one.
struct Point {
    int k;       // interval [t(k), t(k + 1)]
    double f;    // factor within it
};
Point weighted_point(const std::vector<double>& t, double tj, bool step_mode) {
    // At least two times are needed, or k would be 0 and t(k) would not exist; FHB1_ADVANCE
    // handles a single time separately.
    const int n = static_cast<int>(t.size());
    int k = n - 1;
    // The loop index is the interval number, while t[i] is that interval's end, because the vector
    // counts from 0. With times 0, 10, 20 and tj = 15 the result is interval 2 with factor 0.5, or
    // 0 in step mode.
    for (int i = 1; i <= n - 1; ++i)
        if (tj <= t[at(i)]) {
            k = i;
            break;
        }
    return {k, fhb_interval_factor(tj, t[at(k - 1)], t[at(k)], step_mode)};
}

// Values at the first time (steady periods without interpolation, or a
// single time).
void take_first_values(SharedData& s, FlowHeadPackage& p) {
    const int t = p.FHB_TIME_COUNT;
    const View<float> flows = p.FHB_FLOW_TABLE(s);
    for (int i = 1; i <= p.FHB_FLOW_COUNT; ++i) {
        // Row 1 and the rows from 3 on are set; row 2 belongs to FHB1_BUDGET and is left alone
        // here.
        p.flow_current(s, 1, i) = series_value(flows, p.FLOW_TABLE_ROWS, t, i, 0, 1);
        for (int j = 1; j <= p.FHB_FLOW_AUX_COUNT; ++j)
            p.flow_current(s, j + 2, i) = series_value(flows, p.FLOW_TABLE_ROWS, t, i, j, 1);
    }
    const View<float> heads = p.FHB_HEAD_TABLE(s);
    const View<float> aux = p.FHB_HEAD_AUX_CURRENT(s);
    for (int i = 1; i <= p.FHB_HEAD_COUNT; ++i) {
        const auto h = static_cast<double>(series_value(heads, p.HEAD_TABLE_ROWS, t, i, 0, 1));
        // Old and new head get the same value, so a fixed node shows no change of head over the
        // step.
        s.HNEW()(at(p.head_node(s, i))) = h;
        s.HOLD()(at(p.head_node(s, i))) = h;
        for (int j = 1; j <= p.FHB_HEAD_AUX_COUNT; ++j)
            aux(at(p.FHB_HEAD_AUX_COUNT) * at(i - 1) + at(j)) =
                series_value(heads, p.HEAD_TABLE_ROWS, t, i, j, 1);
    }
}

// The average rate of each flow entry over [t1, t2] and the next FHB time.
void average_flows(SharedData& s, FlowHeadPackage& p, const std::vector<double>& t, double t1, double t2,
                   bool step_mode) {
    const int n = p.FHB_TIME_COUNT;
    // The step starts in the interval from t(a) to t(e). A start exactly on a given time falls in
    // the interval that ends there; the first trapezoid then has no width and adds nothing.
    const int e = first_time(t, 2, n, [t1](double ti) { return t1 <= ti; });
    const int a = e - 1;
    const double f1 = fhb_interval_factor(t1, t[at(a - 1)], t[at(e - 1)], step_mode);
    // The search goes on from e, so b is not before e. TMIN absorbs rounding: a step that ends a
    // hair past a given time still counts as ending on it and is not carried into the next
    // interval.
    const int b = first_time(t, e, n, [t2, &s](double ti) { return t2 <= ti + s.TMIN; });
    const double f2 = fhb_interval_factor(t2, t[at(b - 2)], t[at(b - 1)], step_mode);
    const View<float> table = p.FHB_FLOW_TABLE(s);
    for (int i = 1; i <= p.FHB_FLOW_COUNT; ++i) {
        auto v = [&](int k) { return static_cast<double>(series_value(table, p.FLOW_TABLE_ROWS, n, i, 0, k)); };
        const double q1 = v(a) + (v(e) - v(a)) * f1;
        const double q2 = v(b - 1) + (v(b) - v(b - 1)) * f2;
        double rate;
        // The whole step lies within one interval, where the rate is linear, so the mean of its
        // two ends is exact.
        if (e == b) {
            rate = 0.5 * (q1 + q2);
        } else {
            // Trapezoids of the broken line (t1, q1), (t(e), v(e)) ..
            // (t(b-1), v(b-1)), (t2, q2).
            double x = t1, y = q1, integral = 0.0;
            // With times 0, 10, 20, rates 0, 10, 30 and a step from 5 to 15: q1 = 5, q2 = 20, e =
            // 2, b = 3. The loop adds 0.5 * 5 * (5 + 10) = 37.5, the last piece 0.5 * 5 * (10 +
            // 20) = 75, and 112.5 / 10 gives the rate 11.25.
            for (int k = e; k <= b - 1; ++k) {
                integral += 0.5 * (t[at(k - 1)] - x) * (y + v(k));
                x = t[at(k - 1)];
                y = v(k);
            }
            integral += 0.5 * (t2 - x) * (y + q2);
            // DELT is the length t2 - t1, since FHB1_ADVANCE sets t1 to TOTIM - DELT. Dividing the
            // volume by it keeps the total over the step exact, though the rate is constant within
            // it.
            rate = integral / s.DELT;
        }
        p.flow_current(s, 1, i) = static_cast<float>(rate);
    }
    // The time t(b) is next only if the step ends at least TMIN before it; otherwise it counts as
    // reached. With times 0, 10, 20, an end at 4 gives 10, an end at 10 gives 20 and an end at 20
    // gives LAST_TIME_PASSED.
    if (t2 - t[at(b - 1)] <= -s.TMIN) s.FHB_NEXT_TIME = t[at(b - 1)];
    else if (b < n) s.FHB_NEXT_TIME = t[at(b)];
    else s.FHB_NEXT_TIME = LAST_TIME_PASSED;
}

// Auxiliary series `block` of every entry of a table at the weighted
// points of the step; `store(i, j, value)` keeps each value.
template <class Store>
void interpolate_aux(const View<float>& table, int rows, int entries, int aux_count,
                     const std::array<float, FHB_MAX_AUX>& weights, const std::vector<double>& t, double t2,
                     double delt, bool step_mode, Store store) {
    const int n = static_cast<int>(t.size());
    // The point in time depends on the variable's weight and not on the entry, so it is found once
    // per variable. Flow and head values are kept in different arrays, which is why the caller
    // passes `store`.
    for (int j = 1; j <= aux_count; ++j) {
        // A weight of 1 takes the end of the step and 0 its start. With t2 = 20, a step of 10 and
        // weight 0.25, tj is 20 - 0.75 * 10 = 12.5.
        const double tj = t2 - (1.0 - static_cast<double>(weights[at(j - 1)])) * delt;
        const Point pt = weighted_point(t, tj, step_mode);
        for (int i = 1; i <= entries; ++i) {
            const auto u1 = static_cast<double>(series_value(table, rows, n, i, j, pt.k));
            const auto u2 = static_cast<double>(series_value(table, rows, n, i, j, pt.k + 1));
            store(i, j, static_cast<float>(u1 + (u2 - u1) * pt.f));
        }
    }
}

void interpolate_heads(SharedData& s, FlowHeadPackage& p, const std::vector<double>& t, double t2, bool step_mode) {
    const int n = p.FHB_TIME_COUNT;
    // Heads are taken at the end of the step and not averaged as the flows are. Past the last time
    // the last interval is extended: with times 0, 10, 20 and t2 = 25 the factor is 1.5, but 0 in
    // step mode.
    const int d = first_time(t, 2, n, [t2](double ti) { return t2 <= ti; });
    const int c = d - 1;
    const double f = fhb_interval_factor(t2, t[at(c - 1)], t[at(d - 1)], step_mode);
    const View<float> table = p.FHB_HEAD_TABLE(s);
    const DoubleView hnew = s.HNEW();
    const DoubleView hold = s.HOLD();
    for (int i = 1; i <= p.FHB_HEAD_COUNT; ++i) {
        const auto hc = static_cast<double>(series_value(table, p.HEAD_TABLE_ROWS, n, i, 0, c));
        const auto hd = static_cast<double>(series_value(table, p.HEAD_TABLE_ROWS, n, i, 0, d));
        const double h = hc + (hd - hc) * f;
        // Both heads are set in every step, so a node held by the package does not appear to
        // change its head within the step.
        hnew(at(p.head_node(s, i))) = h;
        hold(at(p.head_node(s, i))) = h;
    }
}

// ---------------------------------------------------------------- budget

// Flow q of the budget at node n: BUFF for subsurface cells, the package's
// own buffer for the nodes after them.
float& budget_buffer(SharedData& s, FlowHeadPackage& p, int n) {
    // Returns a reference, so several entries at one node add up in the same element. The private
    // buffer counts from 0: the first node after the subsurface ones is element 0.
    if (n <= s.SUBSURFACE_NODE_COUNT) return s.BUFF()(at(n));
    return p.surface_flows[at(n - s.SUBSURFACE_NODE_COUNT - 1)];
}

}  // namespace

double fhb_interval_factor(double t, double t_a, double t_b, bool step_mode) {
    // This test must come before the other two. It prevents a division by zero and, in step mode
    // as well, takes the value after a jump: with times 0, 0, 10, time 0 falls in the first
    // interval and gets the second value.
    if (t_b == t_a) return 1.0;
    // Factor 0 holds the value from the start of the interval until its end.
    if (step_mode) return 0.0;
    return (t - t_a) / (t_b - t_a);
}

void FHB1_ALLOCATE(SharedData& s, FlowHeadPackage& p) {
    p.unit = s.iunit(slots::FHB);
    write_listing(s, "('0','FHB1 -- SPECIFIED FLOW PACKAGE, VERSION 1,12/3/96',' INPUT READ FROM',I3)", p.unit);
    open_package_unit(s, p.unit, "FLOW AND HEAD BOUNDARY (FHB) PACKAGE INPUT    ", 46, "FHB", 1, 1);
    read_first_record(s, p);
    // Kept for the later stops that concern the counts, which can come when the unit has already
    // moved on to other lines.
    p.first_record_place = input_place(p.unit);
    if (has_no_entries(p)) {
        write_listing(s, "(1X,'SPECIFIED FLOW AND HEAD BOUNDARY OPTION ','CANCELLED.',/,1X,"
                         "'NO BOUNDARY CELLS WERE SPECIFIED.')");
        // Clearing the unit number takes the package out of the run, and the event flag read from
        // the record is dropped with it. Nothing has been reserved at this point.
        s.iunit(slots::FHB) = 0;
        s.FHB_EVENT_FLAG = 0;
        return;
    }
    write_time_and_count_lines(s, p);
    // The counts are listed first and then tested, so a refused count can be seen in the listing.
    // The reservation at the end works only with counts that have passed.
    check_counts(s, p);
    write_steady_and_unit_lines(s, p);
    // Must stand before the two reads below, which store into arrays of FHB_MAX_AUX elements.
    if (p.FHB_FLOW_AUX_COUNT > FHB_MAX_AUX || p.FHB_HEAD_AUX_COUNT > FHB_MAX_AUX)
        refuse_input(s, p.first_record_place, "ABORTING. A MAXIMUM OF 5 AUXILIARY VARIABLES CAN BE DEFINED BY FHB.");
    read_aux_variables(s, p,
                       "(1X,I2,' AUXILIARY VARIABLES FOR SPECIFIED-FLOW CELLS WILL',/,"
                       "'  BE DEFINED BY FHB FOR USE BY OTHER PACKAGES.')",
                       p.FHB_FLOW_AUX_COUNT, p.FHB_FLOW_AUX_NAMES, p.FHB_FLOW_AUX_WEIGHTS);
    read_aux_variables(s, p,
                       "(1X,I2,' AUXILIARY VARIABLES FOR SPECIFIED-HEAD CELLS WILL',/,"
                       "'  BE DEFINED BY FHB FOR USE BY OTHER PACKAGES.')",
                       p.FHB_HEAD_AUX_COUNT, p.FHB_HEAD_AUX_NAMES, p.FHB_HEAD_AUX_WEIGHTS);
    if (s.FHB_EVENT_FLAG >= 1)
        write_listing(s, "(5X,'INDEX FOR FHB TIME INTERPOLATION .......(ITHTFHB) = ',I10,/,"
                         "5X,'   = 1 INTERPOLATE AND HIT TIME VALUES EXACTLY',/,"
                         "5X,'   = 2 USE STEP FUNCTION OF VALUE TILL NEXT THIT')",
                      s.FHB_EVENT_FLAG);
    reserve_tables(s, p);
}

void FHB1_READ_STATIC(SharedData& s, FlowHeadPackage& p) {
    write_listing(s, "(/,2X,'FHB1 -- SPECIFIED FLOW PACKAGE, VERSION 1,12/3/96',' INPUT READ FROM',I3)", p.unit);
    // The order is that of the input: times, then the flow entries with their auxiliary blocks,
    // then the head entries with theirs. IBOUND must already hold its codes, because the head
    // entries change it.
    read_times(s, p);
    if (p.flow_count_from_record() > 0) read_flow_entries(s, p);
    if (p.head_count_from_record() > 0) read_head_entries(s, p);
    // The counts used by the time steps are set here, once the tables are filled; until then the
    // reading functions use the counts from the record.
    p.FHB_FLOW_COUNT = p.flow_count_from_record();
    p.FHB_HEAD_COUNT = p.head_count_from_record();
    // One element for each node after the subsurface ones: overland, channel and well nodes in
    // that order. It has size 0 when there are none.
    p.surface_flows.assign(at(std::max(s.TOTAL_NODE_COUNT - s.SUBSURFACE_NODE_COUNT, 0)), 0.0f);
}

// Repeats the fixing of the head nodes, since the codes of well nodes are written anew in each
// period; it has to run after that input and before the codes are used.
void FHB1_SET_HEAD_CELLS(SharedData& s, FlowHeadPackage& p) {
    const View<std::int32_t> ibound = s.IBOUND();
    for (int i = 1; i <= p.FHB_HEAD_COUNT; ++i) {
        std::int32_t& b = ibound(at(p.head_node(s, i)));
        if (b != 0) {
            // The result is negative whatever the sign was, so repeated calls do no harm.
            b = -std::abs(b);
            continue;
        }
        // A multi-node-well entry whose well is off for this period.
        const int well = at(i) <= p.head_well_numbers.size() ? p.head_well_numbers[at(i - 1)] : 0;
        // Inactive nodes of the other domains were reported when the entries were read and are
        // passed over in silence here.
        if (well > 0) {
            EntryLocation e;
            e.place = well;
            report_ignored_head(s, EntryDomain::Well, e);
        }
    }
}

void FHB1_ADVANCE(SharedData& s, FlowHeadPackage& p) {
    // Two cases skip the interpolation: a steady period without the steady option, and a single
    // time, which has no interval. All functions called further down need at least two times.
    if ((s.ISS != 0 && p.FHB_STEADY_OPTION == 0) || p.FHB_TIME_COUNT == 1) {
        take_first_values(s, p);
        return;
    }
    std::vector<double> t(at(p.FHB_TIME_COUNT));
    p.FHB_TIMES(s).copy_to(t.data());
    // TOTIM must already stand at the end of the new step, so that the step runs from t1 to t2.
    const double t1 = s.TOTIM - s.DELT;
    const double t2 = s.TOTIM;
    const bool step_mode = s.FHB_EVENT_FLAG == 2;
    if (p.FHB_FLOW_COUNT >= 1) average_flows(s, p, t, t1, t2, step_mode);
    interpolate_aux(p.FHB_FLOW_TABLE(s), p.FLOW_TABLE_ROWS, p.FHB_FLOW_COUNT, p.FHB_FLOW_AUX_COUNT,
                    p.FHB_FLOW_AUX_WEIGHTS, t, t2, s.DELT, step_mode,
                    [&](int i, int j, float v) { p.flow_current(s, j + 2, i) = v; });
    if (p.FHB_HEAD_COUNT >= 1) interpolate_heads(s, p, t, t2, step_mode);
    const View<float> head_aux = p.FHB_HEAD_AUX_CURRENT(s);
    interpolate_aux(p.FHB_HEAD_TABLE(s), p.HEAD_TABLE_ROWS, p.FHB_HEAD_COUNT, p.FHB_HEAD_AUX_COUNT,
                    p.FHB_HEAD_AUX_WEIGHTS, t, t2, s.DELT, step_mode, [&](int i, int j, float v) {
                        head_aux(at(p.FHB_HEAD_AUX_COUNT) * at(i - 1) + at(j)) = v;
                    });
}

void FHB1_FORMULATE(SharedData& s, FlowHeadPackage& p) {
    const View<float> rhs = s.RHS();
    const View<std::int32_t> ibound = s.IBOUND();
    // The subsurface entries come first in the list, so this count ends the loop exactly where
    // FHB1_FORMULATE_SURFACE begins.
    for (int i = 1; i <= p.FHB_GW_FLOW_COUNT; ++i) {
        const int n = p.flow_node(s, i);
        // An inflow is positive and is taken off the right-hand side. Nodes that are inactive or
        // of fixed head, with a code of 0 or below, get no flow.
        if (ibound(at(n)) > 0) rhs(at(n)) -= p.flow_current(s, 1, i);
    }
}

void FHB1_FORMULATE_SURFACE(SharedData& s, FlowHeadPackage& p) {
    const DoubleView rhs = s.NR_RHS();
    const View<std::int32_t> ibound = s.IBOUND();
    // Takes up the entries after the subsurface ones and books them in NR_RHS, the
    // double-precision right-hand side; together the two functions handle each flow entry once.
    for (int i = p.FHB_GW_FLOW_COUNT + 1; i <= p.FHB_FLOW_COUNT; ++i) {
        const int n = p.flow_node(s, i);
        if (ibound(at(n)) > 0) rhs(at(n)) -= static_cast<double>(p.flow_current(s, 1, i));
    }
}

void FHB1_BUDGET(SharedData& s, FlowHeadPackage& p) {
    // As used below, 2 writes a list with one record per entry, 1 writes whole arrays by domain
    // and -1 prints each flow.
    const int mode = list_cbc_mode(p.FHB_CBC_UNIT, s.ICBCFL);
    const int unit = p.FHB_CBC_UNIT;
    const int cells = s.NCOL * s.NROW;
    // The header announces FHB_FLOW_COUNT records, so the loop must write one for each entry, also
    // for a node that takes no flow.
    if (mode == 2)
        UBDSV2(s.KSTP, s.KPER, FLOW_LABEL, unit, s.NCOL, s.NROW, s.NLAY, p.FHB_FLOW_COUNT, s.LIST_UNIT, s.DELT,
               s.PERTIM, s.TOTIM);
    // Both buffers are cleared in every call, since flows are added to them below and the values
    // of the last use would remain.
    for (float& v : s.BUFF()) v = 0.0f;
    std::fill(p.surface_flows.begin(), p.surface_flows.end(), 0.0f);
    const View<std::int32_t> ibound = s.IBOUND();
    double rate_in = 0.0, rate_out = 0.0;
    for (int i = 1; i <= p.FHB_FLOW_COUNT; ++i) {
        const int n = p.flow_node(s, i);
        float q = 0.0f;
        // The same condition as in the formulate functions, so the budget books exactly the flows
        // that entered the equations.
        if (ibound(at(n)) > 0) {
            q = p.flow_current(s, 1, i);
            if (mode == -1)
                write_listing(s, "('0',A16,'   PERIOD',I8,'   STEP',I8,' SEQ NO',I8,'   NODE',I8,'   RATE',G15.7)",
                              std::string(FLOW_LABEL), s.KPER, s.KSTP, i, n, q);
            budget_buffer(s, p, n) += q;
            BUDGET_ADD_NODE_FLOW(s, n, static_cast<double>(q));
            // Both totals are kept as positive sums; a flow of 0 goes to the inflow and changes
            // nothing.
            if (q < 0.0f) rate_out -= static_cast<double>(q);
            else rate_in += static_cast<double>(q);
        }
        // Stands outside the test for an active node: an inactive one writes its record with q = 0
        // and keeps the number of records right.
        if (mode == 2) {
            // The cell number of the record gives n back, also beyond the grid.
            int layer = 0, row = 0, column = 0;
            UTIL_NODE_TO_LRC(layer, row, column, n, cells, s.NCOL);
            UTIL_BUDGET_LIST_ENTRY(unit, s.NCOL, s.NROW, column, row, layer, q);
        }
        // Row 2 keeps the flow really booked, which is 0 where the node took none, while row 1
        // still holds the specified rate.
        p.flow_current(s, 2, i) = q;
    }
    // Each domain that has flow entries gets its own record. The slices of surface_flows follow
    // the node order: overland from 0, channels from OLF_NODE_COUNT, wells after both.
    if (mode == 1) {
        if (p.FHB_GW_FLOW_COUNT > 0)
            UBUDSV(s, s.KSTP, s.KPER, FLOW_LABEL, unit, std::span<const float>(s.BUFF().data(), s.BUFF().size()),
                   s.NCOL, s.NROW, s.NLAY, s.LIST_UNIT, s.PERTIM, s.TOTIM);
        if (p.FHB_OLF_FLOW_COUNT > 0)
            UBUDSV(s, s.KSTP, s.KPER, OLF_LABEL, unit,
                   std::span<const float>(p.surface_flows.data(), at(s.OLF_NODE_COUNT)), s.NCOL, s.NROW, 1,
                   s.LIST_UNIT, s.PERTIM, s.TOTIM);
        if (p.FHB_CHF_FLOW_COUNT > 0)
            UTIL_SAVE_1D_BUDGET(s, s.KSTP, s.KPER, CHF_LABEL, unit,
                                std::span<const float>(p.surface_flows.data() + s.OLF_NODE_COUNT, at(s.MXCHN)),
                                s.MXCHN, s.LIST_UNIT, s.PERTIM, s.TOTIM);
        if (p.FHB_FWL5_FLOW_COUNT > 0) {
            // One value per well: the flow booked at the node of its last layer.
            std::vector<float> wells(at(s.MXFWEL5));
            const int base = s.OLF_NODE_COUNT + s.MXCHN;
            // The same node that global_node gives a well flow entry, counted from 0. With 100
            // overland nodes, 20 channel nodes and LENDFWL5 = 4 it is element 123. Entries naming
            // the same well are already summed there.
            for (int w = 1; w <= s.MXFWEL5; ++w)
                wells[at(w - 1)] = p.surface_flows[at(base + s.LENDFWL5[at(w - 1)] - 1)];
            UTIL_SAVE_1D_BUDGET(s, s.KSTP, s.KPER, FWL_LABEL, unit, wells, s.MXFWEL5, s.LIST_UNIT, s.PERTIM,
                                s.TOTIM);
        }
    }
    // The totals go to the budget whatever the output mode is, also when no cell-by-cell flows are
    // saved.
    BUDGET_ADD_TERM(s, TERM_LABEL, rate_in, rate_out);
}

}  // namespace pelorin

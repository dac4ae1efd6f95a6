/*
 * Structure operation rules for channel flow are read here from a numeric file and later turned
 * into an opening fraction and a flux limit for a structure. The allocation call sizes the tables
 * in RuleTables and has to come first; the static read then has the keyword file translated and
 * loads rule and shift lines into those tables. During the run, trigger values are stored row by
 * row in a history table, from which the trigger of a rule is averaged. The evaluation walks the
 * rules of one structure in file order, so a rule's place in the file matters, and leaves its
 * answer in RULE_STATE and RULE_QMAX of the tables instead of returning it.
 */
#include "channel/rul1.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "boundaries/list_package.hpp"
#include "channel/chf1.hpp"
#include "channel/chf1_input.hpp"
#include "channel/ezr1.hpp"
#include "utilities/input_checks.hpp"
#include "utilities/opener.hpp"
#include "utilities/stop.hpp"
#include "utilities/word_parser.hpp"

namespace pelorin {

using chf1::console;
using chf1::listing;

namespace {

// Starting size of the trigger history, not a ceiling: RuleTables::trigger enlarges the table when
// a later row is asked for.
constexpr int HISTORY_ROWS = 10000;
constexpr long LINE_GUARD = 10000000;
constexpr std::size_t RULE_LINE_LENGTH = 132;
// Stands for "no flux limit" in the rule table and in the result of strule1.
constexpr float NO_LIMIT = 1e20f;

void print_banner(SharedData& s) {
    listing(s,
            "('0RUL1 -- STRUCTURE OPERATION RULES (ADDENDUM TO ','CHF) VERSION 1.0 09/03/02 INPUT READ FROM UNIT',"
            "I3/)",
            s.LURULE);
}

// Unit 0 or below names no rule file (0 is the console): nothing is opened
// and the read pass reads no rules.
void open_rule_file(SharedData& s, int status_code) {
    // Allocation and static read both come through here. The connection test keeps the second call
    // from opening a unit that is already open.
    if (s.LURULE > 0 && !fio::is_connected(s.LURULE))
        UTIL_OPEN_FILE(s, "         RULE (STRULE) PACKAGE INPUT     ", "RUL", status_code, 1, s.LURULE);
}

void turn_rules_off(SharedData& s) {
    listing(s, "(A)", std::string("      ***NO RULES, TURNING OFF UNIT NUMBER"));
    // With the unit at 0, a later open_rule_file opens nothing.
    s.LURULE = 0;
}

// ---------------------------------------------------------------- numeric file

// One line of the numeric rule file being read: where it stands, for the
// refusals of what it holds.
struct RuleLine {
    std::string file;
    long number = 0;
    std::string text;   // RULE_LINE_LENGTH characters and the parser's end position

    std::string place() const { return "File " + file + ", line " + std::to_string(number); }
};

// Refuses what the line holds: " File m.rul, line 4: <what>".
[[noreturn]] void stop_on_line(SharedData& s, const RuleLine& line, const std::string& what) {
    refuse_input(s, line.place(), what);
}

// The values of one rule or shift line in turn, from a cursor on.
class LineValues {
public:
    // The cursor is a 1-based position in the line: a rule line starts at 1, a shift line at 2 to
    // step over its letter S. The parser moves it on, so the order of calls must follow the order
    // of values in the line.
    LineValues(SharedData& s, RuleLine& line, int cursor) : s_(s), line_(line), cursor_(cursor) {}
    int integer() {
        next(WORD_INTEGER);
        return int_;
    }
    float real() {
        next(WORD_REAL);
        return real_;
    }

private:
    void next(int code) {
        // Counted before parsing, so the refusals below number the values from 1.
        ++count_;
        std::string& t = line_.text;
        const int end = static_cast<int>(t.size());
        int first = 0, last = 0;
        UTIL_PARSE_WORD(t, cursor_, first, last, code, int_, real_, -1, 0);
        // The parser reports through the line itself: a word that begins at the last position
        // means nothing was left to read, and an E in that position means the word could not be
        // converted. This is why the text carries one blank beyond the rule line length.
        if (first == end)
            stop_on_line(s_, line_, "VALUE " + std::to_string(count_) + " IS MISSING");
        if (t[static_cast<std::size_t>(end - 1)] == 'E')
            stop_on_line(s_, line_,
                         "VALUE " + std::to_string(count_) + " (" + t.substr(static_cast<std::size_t>(first - 1),
                                                                        static_cast<std::size_t>(last - first + 1)) +
                             ") IS NOT " + (code == WORD_INTEGER ? "AN INTEGER" : "A NUMBER"));
    }
    SharedData& s_;
    RuleLine& line_;
    int cursor_;
    int count_ = 0;
    int int_ = 0;
    float real_ = 0.0f;
};

// Both ends of the range are allowed. A high of 0 or less refuses any value, as for channel
// segments in a model that has none.
void check_location_value(SharedData& s, const RuleLine& line, int rule, const char* name, int value, int high) {
    if (value >= 1 && value <= high) return;
    stop_on_line(s, line,
                 "RULE " + std::to_string(rule) + " " + name + " " + std::to_string(value) + " IS OUTSIDE 1 TO " +
                     std::to_string(high));
}

// The next row of a table of `limit` rows, or the refusal of `line` when
// the file holds more.
int next_row(SharedData& s, const RuleLine& line, int& count, int limit, const char* what, const char* limit_name) {
    // The count goes up before the test, so the refusal shows the row that did not fit: with a
    // limit of 2, the third line is reported as 3.
    if (++count <= limit) return count;
    refuse_layout(s, line.place(),
                  "(10X,'NUMBER OF ',A,' (',I6,') HAS EXCEEDED ',A,' (',I6,'), INCREASE ',A,"
                  "' IN CHF PACKAGE. STOPPING')",
                  std::string(what), count, std::string(limit_name), limit, std::string(limit_name));
}

// A shift line holds six reals: structure number, first and last time, start and end of the shift
// within the cycle, and the flag that decides what happens off shift. Structure and flag are kept
// as reals too and are cut to integers where they are used.
void read_shift_line(SharedData& s, ChannelPackage& p, RuleLine& line) {
    RuleTables& r = p.rules;
    const int j = next_row(s, line, r.shifts_read, p.NWORK, "SHIFTS", "NWORK");
    LineValues v(s, line, 2);
    for (int n = 1; n <= 6; ++n) r.shift(n, j) = v.real();
    if (p.IRULPRT == 0) return;
    listing(s,
            "(1X,'GLOBAL STRUCTURE #:',I6,' IS ON BETWEEN TIMES',E12.4,' AND',E12.4"
            "/1X,'WITH WORK SHIFTS BETWEEN ',E12.4,' AND',E12.4,' TIME UNITS WITHIN EACH CYCLE, AND NOOFF',"
            "' FLAG = ',I3)",
            static_cast<std::int32_t>(r.shift(1, j)), r.shift(2, j), r.shift(3, j), r.shift(4, j), r.shift(5, j),
            static_cast<std::int32_t>(r.shift(6, j)));
}

void echo_rule(SharedData& s, RuleTables& r, int i) {
    const int layer = r.item(4, i), row = r.item(5, i), column = r.item(6, i);
    listing(s,
            "(1X,'Global structure # and trigger (+=head, -=flow) = ',I6,' Opens(1)/Closes(0) = ',I2"
            "/1X,' if value is above(1)/',1X,'below(0) trigger level = ',I3,' and between times',E12.4,' and',"
            "E12.4/1X,'trigger averaging operator = ',I3,' over time = ',E12.4)",
            r.item(1, i), r.item(2, i), r.item(3, i), r.value(1, i), r.value(2, i), r.item(8, i), r.value(6, i));
    // The same order of tests as in trigger_node: a nonzero layer wins, then a nonzero row, and
    // otherwise the column is a channel segment.
    if (layer != 0)
        listing(s, "(1X,'Trigger at GW node (layer,row,col) ',3I6)", layer, row, column);
    else if (row != 0)
        listing(s, "(1X,'Trigger at OLF node (row,col) ',2I6)", row, column);
    else
        listing(s, "(1X,'Trigger at CHF segment ',I6)", column);
    listing(s,
            "(1X,' trigger value = ',E12.4/1X,' Rule is dependent(1), relative(-1), independent (0)','=',I3"
            "/1X,' max flux rate for this rule = ',E12.4/1X,' delta h',' over which structure operates = ',E12.4"
            "/1X,'trigger averaging operator = ',I3,' over time = ',E12.4)",
            r.value(3, i), r.item(7, i), r.value(4, i), r.value(5, i), r.item(8, i), r.value(6, i));
}

// The global node a rule samples: a subsurface cell (layer given), an
// overland node (row given) or a channel node. Every index is checked
// against its domain first.
int trigger_node(SharedData& s, const RuleLine& line, int rule, int layer, int row, int column) {
    // Global nodes are numbered with the subsurface first, then overland, then channels. With 2
    // layers, 3 rows and 4 columns, layer 2, row 1, column 3 gives 3 + (3 + 0) * 4 = 15. If the
    // subsurface has 24 nodes, overland row 2, column 3 gives 24 + 4 + 3 = 31, and with 12
    // overland nodes channel segment 5 gives 41.
    if (layer != 0) {
        check_location_value(s, line, rule, "LAYER", layer, s.NLAY);
        check_location_value(s, line, rule, "ROW", row, s.NROW);
        check_location_value(s, line, rule, "COLUMN", column, s.NCOL);
        return column + ((layer - 1) * s.NROW + row - 1) * s.NCOL;
    }
    if (row != 0) {
        if (s.OLF_NODE_COUNT <= 0)
            stop_on_line(s, line, "RULE " + std::to_string(rule) + " HAS AN OVERLAND TRIGGER IN A MODEL WITHOUT "
                                                                   "OVERLAND NODES");
        check_location_value(s, line, rule, "OVERLAND ROW", row, s.NROW);
        check_location_value(s, line, rule, "OVERLAND COLUMN", column, s.NCOL);
        return s.SUBSURFACE_NODE_COUNT + (row - 1) * s.NCOL + column;
    }
    check_location_value(s, line, rule, "CHANNEL SEGMENT", column, s.MXCHN);
    return s.SUBSURFACE_NODE_COUNT + s.OLF_NODE_COUNT + column;
}

void read_rule_line(SharedData& s, ChannelPackage& p, RuleLine& line) {
    RuleTables& r = p.rules;
    const int i = next_row(s, line, r.rules_read, p.MXRULS, "RULES", "MXRULS");
    LineValues v(s, line, 1);
    // Fourteen values follow in file order, integers going to item and reals to value. The calls
    // cannot be regrouped by type, because each one advances the shared cursor.
    r.item(1, i) = v.integer();
    r.item(2, i) = v.integer();
    r.item(3, i) = v.integer();
    r.value(1, i) = v.real();
    r.value(2, i) = v.real();
    r.item(4, i) = v.integer();
    r.item(5, i) = v.integer();
    r.item(6, i) = v.integer();
    r.value(3, i) = v.real();
    r.item(7, i) = v.integer();
    r.value(4, i) = v.real();
    r.value(5, i) = v.real();
    r.item(8, i) = v.integer();
    r.value(6, i) = v.real();
    // A flux limit of zero, a negative one or a tiny one is read as no limit.
    if (r.value(4, i) < 1e-6f) r.value(4, i) = NO_LIMIT;
    // The width later divides in RUL1_OPENING_FRACTION, so it must not be zero.
    if (r.value(5, i) < 0.001f) r.value(5, i) = 0.001f;

    // The sign of the structure number tells the trigger kind, positive for head and negative for
    // flow, so the range check looks at the size alone. Zero is refused.
    const int structure = std::abs(r.item(1, i));
    if (structure < 1 || structure > p.NSTRUCT)
        stop_on_line(s, line, "RULE " + std::to_string(i) + " STRUCTURE " + std::to_string(r.item(1, i)) +
                                  " IS OUTSIDE 1 TO NSTRUCT (" + std::to_string(p.NSTRUCT) + ")");
    // 4 is what the translator writes for "first value from the window
    // start on"; other operators have no meaning.
    if (r.item(8, i) < 0 || r.item(8, i) > 5)
        stop_on_line(s, line, "RULE " + std::to_string(i) + " AVERAGING OPERATOR " + std::to_string(r.item(8, i)) +
                                  " IS NOT ONE OF 0 TO 5");
    // The echo has to come before the next statement, which replaces the column or segment number
    // in item 6 with the global node number.
    if (p.IRULPRT != 0) echo_rule(s, r, i);
    r.item(6, i) = trigger_node(s, line, i, r.item(4, i), r.item(5, i), r.item(6, i));
}

void read_rule_file(SharedData& s, ChannelPackage& p) {
    RuleLine line;
    line.file = without_trailing_blanks(fio::connected_path(s.LURULE));
    std::string text;
    for (long n = 1; n <= LINE_GUARD; ++n) {
        const fio::Io io = fio::read_line(s.LURULE, text);
        if (io == fio::Io::End) return;
        chf1::check_record(io);
        line.number = n;
        if (text.size() > RULE_LINE_LENGTH) text.resize(RULE_LINE_LENGTH);
        const char first = text.empty() ? ' ' : text[0];
        // A blank, an exclamation mark or an asterisk in the first position makes the line a
        // comment, and an empty line counts as one too. A rule must therefore begin in the first
        // position; an indented one is just echoed.
        if (first == ' ' || first == '!' || first == '*') {
            if (p.IRULPRT != 0) listing(s, "(A)", text);
            continue;
        }
        // One position past the line for the parser's end mark.
        line.text = blank_padded(text, RULE_LINE_LENGTH + 1);
        if (first == 'S' || first == 's')
            read_shift_line(s, p, line);
        else
            read_rule_line(s, p, line);
    }
}

// ---------------------------------------------------------------- evaluation

// Position of t within the cycle, in 4-byte reals. A cycle length of 0
// gives no phase (NaN): no cyclic window is then active and every work
// shift holds.
float cycle_phase(double t, double cycle) {
    // The quotient is cut to whole cycles, which are then taken off: t = 50 with a cycle of 24
    // gives 2 whole cycles and a phase of 2.
    const float q = static_cast<float>(t / cycle);
    const float k = std::trunc(q);
    return static_cast<float>(t - static_cast<double>(k) * cycle);
}

// The defaults lie so far out that a trigger of ordinary size never passes them, so a threshold
// left unset does not act.
struct Thresholds {
    double open_above = 1e20f, open_below = -1e20f, close_above = 1e20f, close_below = -1e20f;
};

// An action of 1 opens, another value closes. Sense 1 acts above the level and 0 below it. Sense
// -1 acts above and does the opposite below; -2 is the mirror of that. An opening rule with sense
// -1 and level 10 thus sets open_above and close_below both to 10.
Thresholds thresholds_of(int sense, int action, double level) {
    Thresholds h;
    const bool opens = action == 1;
    switch (sense) {
    case 1: (opens ? h.open_above : h.close_above) = level; break;
    case 0: (opens ? h.open_below : h.close_below) = level; break;
    case -1:
        if (opens) h.open_above = h.close_below = level;
        else h.close_above = h.open_below = level;
        break;
    case -2:
        if (opens) h.open_below = h.close_above = level;
        else h.close_below = h.open_above = level;
        break;
    default: break;
    }
    return h;
}

// The distance by which G passes an opening threshold; false when it does not.
bool opening_distance(const Thresholds& h, double g, double& d) {
    bool acts = false;
    if (g < h.open_below) d = h.open_below - g, acts = true;
    if (g > h.open_above) d = g - h.open_above, acts = true;
    return acts;
}

// Closing begins one width before the threshold is reached, and d is the distance still left. With
// close_above 10 and width 0.5, a trigger of 9.75 leaves 0.25, which RUL1_OPENING_FRACTION turns
// into 0.5; from 10 upward d is zero or negative and the fraction is 0. If both tests hold, the
// second sets d.
bool closing_distance(const Thresholds& h, double g, double width, double& d) {
    bool acts = false;
    if (g < h.close_below + width) d = g - h.close_below, acts = true;
    if (g > h.close_above - width) d = h.close_above - g, acts = true;
    return acts;
}

// STRKR holds two columns of NSTRUCT states, one after the other. With 3 structures, structure 2
// in column 2 is at index 3 + 1 = 4. Column 1 is the state the evaluation starts from, and the
// messages name column 2 as the state operated to.
double structure_state(const ChannelPackage& p, int structure, int column) {
    const auto n = static_cast<std::size_t>(std::max(p.NSTRUCT, 0));
    return p.STRKR[static_cast<std::size_t>(column - 1) * n + static_cast<std::size_t>(structure - 1)];
}

bool state_moved(const ChannelPackage& p, int structure) {
    return std::fabs(static_cast<float>(structure_state(p, structure, 1) - structure_state(p, structure, 2))) >
           0.001f;
}

// One line of the rule evaluation: "strule1 - rule no. " i, the state
// text and value, the structure text and number, the tail.
void print_rule_line(SharedData& s, ChannelPackage& p, int print_flag, int structure, int rule,
                     const char* state_text, double value, const char* structure_text, const char* tail) {
    if (print_flag != 1 || p.IRULPRT <= 2 || !state_moved(p, structure)) return;
    listing(s, "(1X,'strule1 - rule no. ',I10,A,E12.4,A,I10,A)", rule, std::string(state_text), value,
            std::string(structure_text), structure, std::string(tail));
}

constexpr const char* RULE_STATE_TEXT = " state of rule is";
constexpr const char* TURN_ON = " to turn on structure ";
constexpr const char* TURN_OFF = " to turn off structure ";
constexpr const char* INDEPENDENT = "independent of previous rule";
constexpr const char* DEPENDENT = "dependent on previous rule";

}  // namespace

// ---------------------------------------------------------------- tables

double& RuleTables::trigger(int k, int column) {
    // The table grows to at least twice its rows. Values of one row lie side by side, so the
    // resize leaves earlier rows where they were. Growth can move the storage, so a reference from
    // an earlier call must not be kept across a call with a larger k.
    if (k > history_rows) {
        const int rows = std::max(k, 2 * history_rows);
        STR_TRIG.resize(static_cast<std::size_t>(rows) * static_cast<std::size_t>(MXRULS + 1), 0.0);
        history_rows = rows;
    }
    return STR_TRIG[static_cast<std::size_t>(k - 1) * static_cast<std::size_t>(MXRULS + 1) +
                    static_cast<std::size_t>(column - 1)];
}

void RUL1_ALLOCATE(SharedData& s, ChannelPackage& p) {
    print_banner(s);
    open_rule_file(s, 0);
    if (p.MXRULS <= 0) {
        turn_rules_off(s);
        return;
    }
    RuleTables& r = p.rules;
    // trigger computes its row width from this copy, so it must be set before the history is used.
    r.MXRULS = p.MXRULS;
    r.NWORK = p.NWORK;
    const auto rules = static_cast<std::size_t>(p.MXRULS);
    allocate_package_array(s, r.ISTRMGT, 8 * rules, "ISTRMGT", p.allocation_fails);
    allocate_package_array(s, r.STRMGT, 6 * rules, "STRMGT", p.allocation_fails);
    allocate_package_array(s, p.STRKR, 2 * static_cast<std::size_t>(std::max(p.NSTRUCT, 0)), "STRKR",
                           p.allocation_fails);
    // One column more than there are rules: column 1 holds the time and rule i uses column i + 1.
    allocate_package_array(s, r.STR_TRIG, HISTORY_ROWS * (rules + 1), "STR_TRIG", p.allocation_fails);
    r.history_rows = HISTORY_ROWS;
    if (p.NWORK > 0) allocate_package_array(s, r.SHIFT, 6 * static_cast<std::size_t>(p.NWORK), "SHIFT",
                                            p.allocation_fails);
    listing(s, "(A)", std::string("     SUCCESSFULLY ALLOCATED ARRAYS FOR RULES"));
}

void RUL1_READ_STATIC(SharedData& s, ChannelPackage& p) {
    print_banner(s);
    open_rule_file(s, 1);
    if (p.MXRULS <= 0) {
        turn_rules_off(s);
        return;
    }
    // Translation must come before reading, since it may rewrite the numeric file that is read
    // next.
    EZR1_TRANSLATE(s, p);
    read_rule_file(s, p);
}

// Row k takes the time and the head at the node of each rule. Rules with a negative structure
// number are passed over, so their flow values have to be put into the table elsewhere.
void RUL1_STORE_TRIGGER_HISTORY(RuleTables& r, double time, int k, DoubleView hnew) {
    if (k < 1) return;
    r.trigger(k, 1) = time;
    for (int i = 1; i <= r.rules_read; ++i)
        if (r.item(1, i) >= 0) r.trigger(k, i + 1) = hnew.get(static_cast<std::size_t>(r.item(6, i)));
}

double RUL1_TRIGGER_AVERAGE(SharedData& s, ChannelPackage& p, int rule, int n, double t, int print_flag) {
    RuleTables& r = p.rules;
    const int op = r.item(8, rule);
    const int column = rule + 1;
    // Capping n at the rows present keeps the lookups below from enlarging the table.
    n = std::min(n, r.history_rows);
    const double newest = n >= 1 ? r.trigger(n, column) : 0.0;
    double result = newest;
    if (op != 0) {
        // The window runs from t minus the averaging time to t, both ends included: t = 100 with
        // 24 gives 76 to 100. Both ends are rounded to 4-byte reals, while the stored times stay
        // in double precision.
        const double w = static_cast<float>(t - static_cast<double>(r.value(6, rule)));
        const double v = static_cast<float>(t);
        auto in_window = [&](int k) {
            const double time = r.trigger(k, 1);
            return w <= time && time <= v;
        };
        if (op == 1) {
            double sum = 0.0;
            int count = 0;
            for (int k = 1; k <= n; ++k)
                if (in_window(k)) sum += r.trigger(k, column), ++count;
            // An empty window has no mean: the newest value stands for it.
            result = count > 0 ? sum / count : newest;
        } else if (op == 2 || op == 3) {
            // Starts from the opposite extreme so that the first value in the window replaces it.
            // If no row lies in the window, the extreme itself is the result.
            result = op == 2 ? static_cast<double>(1e20f) : static_cast<double>(-1e20f);
            for (int k = 1; k <= n; ++k) {
                if (!in_window(k)) continue;
                const double g = r.trigger(k, column);
                r.last_noted_trigger = g;
                result = op == 2 ? std::min(result, g) : std::max(result, g);
            }
        } else {
            // 4 and 5: the first value at or after the window start.
            result = r.last_noted_trigger;
            for (int k = 1; k <= n; ++k)
                if (r.trigger(k, 1) >= w) {
                    result = r.last_noted_trigger = r.trigger(k, column);
                    break;
                }
        }
    }
    r.last_average = result;
    if (print_flag == 1 && p.IRULPRT > 3)
        listing(s, "(1X,'strule1 - RULE NUMBER',I10,' TRIGGER VALUE IS',E12.4)", rule, result);
    return result;
}

// Turns a distance a and a width b into a smooth opening between 0 and 1, x to the power 2(1 - x).
// Half the width gives 0.5, a quarter gives 0.25 to the power 1.5 = 0.125, and the full width
// gives 1, so the curve meets the cap without a jump. Zero or negative distances give 0.
double RUL1_OPENING_FRACTION(double a, double b) {
    const double x = a / b;
    if (x > 1.0) return 1.0;
    if (x > 0.0) return std::pow(x, 2.0 * (1.0 - x));
    return 0.0;
}

// S carries the state through the rules. Its negative values are ranks, not openings: -3 means no
// rule for the structure, -2 a rule outside its time window, -1 an active rule that has not acted.
// F keeps S as it was before the latest independent rule, C the state built up by a chain of
// dependent rules, and acted tells whether the last rule evaluated did anything. STRKR is read but
// not changed.
void strule1(SharedData& s, ChannelPackage& p, int structure, double t, int n, int print_flag) {
    RuleTables& r = p.rules;
    const double base = structure_state(p, structure, 1);
    const float phase = cycle_phase(t, p.CYTIME);
    double S = -3.0, F = -1.0, C = 0.0;
    bool acted = false;
    r.RULE_STATE = S;
    for (int i = 1; i <= r.rules_read; ++i) {
        if (std::abs(r.item(1, i)) != structure) continue;
        S = std::max(S, -2.0);
        const float t1 = r.value(1, i), t2 = r.value(2, i);
        // A positive t2 gives a window in run time, both ends included. Otherwise the window
        // repeats in each cycle and its end is -t2: with t1 = 6 and t2 = -18 the rule is active
        // for phases above 6 up to 18, so at t = 34 in a cycle of 24 the phase 10 is inside.
        const bool active = t2 > 0.0f ? (t1 <= t && t <= t2) : (t1 < phase && phase <= -t2);
        if (!active) {
            // acted, C and F stay as they are, so a dependent rule after an inactive one is tied
            // to the last rule that was evaluated.
            r.RULE_STATE = S;
            continue;
        }
        // Taking the maximum lifts a lower rank but leaves an opening from an earlier rule alone.
        S = std::max(S, -1.0);
        r.RULE_STATE = S;
        r.last_active_qmax = r.value(4, i);
        const double qmax = r.value(4, i);
        const double width = r.value(5, i);
        const int dependence = r.item(7, i);
        // A relative rule compares the difference, previous rule's trigger minus its own, with the
        // level: 12 before and 9 here give 3.
        double g = RUL1_TRIGGER_AVERAGE(s, p, i, n, t, print_flag);
        // A relative rule as the first rule has no rule before it; it is
        // skipped below (no rule acted before it), so its trigger is not needed.
        if (dependence == -1 && i > 1) g = RUL1_TRIGGER_AVERAGE(s, p, i - 1, n, t, print_flag) - g;
        Thresholds h = thresholds_of(r.item(3, i), r.item(2, i), r.value(3, i));

        bool hold = false;
        for (int j = 1; j <= p.NWORK; ++j) {
            if (static_cast<int>(r.shift(1, j)) != structure) continue;
            if (!(r.shift(2, j) <= t && t <= r.shift(3, j))) continue;
            // The shift includes its start but not its end: for 8 to 17, phase 8 is on shift and
            // phase 17 is off.
            const bool off_shift = phase < r.shift(4, j) || phase >= r.shift(5, j);
            if (!off_shift) continue;
            // With the flag set, the structure stays as it is off shift, and the break after this
            // loop keeps later rules from being looked at.
            if (static_cast<int>(r.shift(6, j)) != 0) {
                r.RULE_STATE = base;
                r.RULE_QMAX = qmax;
                hold = true;
            } else {
                // The opening thresholds go out of reach while an ordinary trigger passes both
                // closing ones. The distance becomes hugely negative, which gives the fraction 0.
                h = {1e20f, -1e20f, -1e20f, 1e20f};   // closes the structure fully
            }
        }
        if (hold) {
            S = base;
            break;
        }

        double d = 0.0;
        if (dependence != 1 && dependence != -1) {
            // Saved before this rule acts, so that a dependent rule that fails can undo its
            // effect.
            F = S;
            acted = false;
            if (opening_distance(h, g, d)) {
                // An opening rule never lowers the present state, so a small fraction leaves a
                // wide open structure as it is. Among independent opening rules the largest
                // opening wins.
                const double P = std::max(RUL1_OPENING_FRACTION(d, width), base);
                S = std::max(S, P);
                r.RULE_STATE = S;
                r.RULE_QMAX = qmax;
                C = P;
                acted = true;
                print_rule_line(s, p, print_flag, structure, i, RULE_STATE_TEXT, P, TURN_ON, INDEPENDENT);
            }
            if (closing_distance(h, g, width, d)) {
                const double R = std::min(RUL1_OPENING_FRACTION(d, width), base);
                // If no rule has acted yet, S is -1, and its absolute value 1 lets R through
                // unchanged. When the same rule has also opened just above, closing has the last
                // word.
                S = std::min(std::fabs(S), R);
                r.RULE_STATE = S;
                r.RULE_QMAX = qmax;
                C = R;
                acted = true;
                print_rule_line(s, p, print_flag, structure, i, RULE_STATE_TEXT, R, TURN_OFF, INDEPENDENT);
            }
            continue;
        }
        // A dependent or relative rule counts only if the rule evaluated before it acted. As acted
        // stays false, the rest of the chain is skipped as well.
        if (!acted) {
            S = r.RULE_STATE;
            continue;
        }
        acted = false;
        bool opened = false;
        if (opening_distance(h, g, d)) {
            const double P = std::max(RUL1_OPENING_FRACTION(d, width), base);
            // Both rules must agree to open, so the smaller opening holds: 0.8 from the rule
            // before and 0.5 here give 0.5.
            C = std::min(P, C);
            r.RULE_STATE = C;
            r.RULE_QMAX = qmax;
            acted = opened = true;
            print_rule_line(s, p, print_flag, structure, i, RULE_STATE_TEXT, P, TURN_ON, DEPENDENT);
        }
        if (closing_distance(h, g, width, d)) {
            const double R = std::min(RUL1_OPENING_FRACTION(d, width), base);
            // For closing the larger opening holds, so the structure closes no further than both
            // rules ask: 0.2 and 0.4 give 0.4.
            C = std::max(C, R);
            S = C;
            r.RULE_STATE = C;
            r.RULE_QMAX = qmax;
            acted = true;
            print_rule_line(s, p, print_flag, structure, i, RULE_STATE_TEXT, R, TURN_OFF, DEPENDENT);
        } else if (!opened) {
            // The condition failed, so the state goes back to what it was before the independent
            // rule that began the chain.
            S = F;
            r.RULE_STATE = F;
            print_rule_line(s, p, print_flag, structure, i, " state of trigger is", F, " FOR structure ",
                            "AND trigger did not work");
        } else {
            S = r.RULE_STATE;
        }
    }
    // The ranks are sorted out here, with limits halfway between them. At -3 or -2 no rule was
    // active: the present state stays, without a flux limit. At -1 a rule was active but none set
    // a state, so the present state stays under the limit of the last active rule. From 0 upward
    // the loop has already stored state and limit.
    if (S < -1.5) {
        r.RULE_STATE = base;
        r.RULE_QMAX = static_cast<double>(NO_LIMIT);
    } else if (S < -0.5) {
        r.RULE_STATE = base;
        r.RULE_QMAX = static_cast<double>(r.last_active_qmax);
    }
    if (print_flag == 1 && p.IRULPRT > 1 && state_moved(p, structure))
        listing(s, "(1X,'strule1 - structure number',I10,' is operated to state',E12.4,'from state',E12.4)",
                structure, structure_state(p, structure, 2), structure_state(p, structure, 1));
}

}  // namespace pelorin

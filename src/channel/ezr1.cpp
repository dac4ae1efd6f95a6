/*
 * Reads a keyword rule file for channel structures line by line and rewrites it as fixed-column
 * numeric records on LURULE. A line is a structure definition, a comment, a shift or a rule;
 * definitions fill a list of names against which later shift and rule lines are matched, so a
 * definition must come before its use. The results gather in memory and reach LURULE in one pass
 * at the end, once the number of rules has been checked against MXRULS. A line that cannot be
 * interpreted stops the translation with a message that shows it. Without a keyword file the
 * numeric file is left as it stands.
 */
#include "channel/ezr1.hpp"

#include <algorithm>
#include <cctype>
#include <ctime>
#include <string>
#include <vector>

#include "channel/chf1.hpp"
#include "boundaries/list_package.hpp"
#include "channel/chf1_input.hpp"
#include "utilities/input_checks.hpp"
#include "utilities/opener.hpp"
#include "utilities/stop.hpp"
#include "utilities/word_parser.hpp"

namespace pelorin {

namespace {

constexpr std::size_t KEYWORD_LINE_LENGTH = 300;
// BRANCH and XSECT with their values count only within these columns of a definition line; text
// further right is ignored for them.
constexpr std::size_t DEFINITION_COLUMNS = 80;
constexpr float NO_LIMIT = 1e20f;
// Serves both as the end of a window that is not limited and as a trigger level which, with the
// sense "less than", holds for values below it.
constexpr float ALWAYS = 999999.0f;
constexpr auto npos = std::string::npos;

void console_line(const std::string& text) { fio::write(0, "(A)", text); }

RuleClock system_clock() {
    const std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    // tm_year counts from 1900 and tm_mon from 0, hence the two corrections.
    return {t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min};
}

// The words of a text, split at blanks and commas.
std::vector<std::string> words_of(const std::string& text) {
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t first = text.find_first_not_of(" ,", i);
        if (first == npos) break;
        std::size_t end = text.find_first_of(" ,", first);
        if (end == npos) end = text.size();
        words.push_back(text.substr(first, end - first));
        i = end;
    }
    return words;
}

// The first place at or after `from` where `word` stands with neither the
// character before it nor the one after it inside a word; npos when none.
template <class InsideWord>
std::size_t find_standing_alone(const std::string& text, std::string_view word, std::size_t from, InsideWord inside) {
    // After a rejected hit the search resumes one character further on. In "OFFTAKE OFF" the hit
    // at 0 is refused because a T follows, and the one at 8 is returned.
    for (std::size_t at = text.find(word, from); at != npos; at = text.find(word, at + 1)) {
        const std::size_t end = at + word.size();
        if ((at == 0 || !inside(text[at - 1])) && (end >= text.size() || !inside(text[end]))) return at;
    }
    return npos;
}

// Keywords are matched as whole words: neither the character before a
// keyword nor the one after it is a letter, a digit or an underscore, so
// that "OFF" is never read inside "OFFTAKE" nor "FLOW" inside "FLOWGATE".
bool word_character(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; }

// The first place at or after `from` where `word` stands as a whole word; npos when none.
std::size_t find_word(const std::string& text, std::string_view word, std::size_t from = 0) {
    return find_standing_alone(text, word, from, word_character);
}
bool has_word(const std::string& text, std::string_view word) { return find_word(text, word) != npos; }

// The first place where `name` stands as one of the line's words, which
// blanks and commas separate (a structure's name is a blank-delimited
// word of its definition); npos when none.
std::size_t find_name(const std::string& text, const std::string& name) {
    // Stricter than find_word: everything but a blank or comma belongs to the name, so "S1" is not
    // found in "S1-A", where find_word would accept it.
    return find_standing_alone(text, name, 0, [](char c) { return c != ' ' && c != ','; });
}

// A failed conversion shows as an E in the last place of the buffer. The appended blank gives that
// mark a place of its own, otherwise a word ending in E would look like a failure. A start
// position equal to the buffer length is taken to mean that no word was found.
bool convert(const std::string& word, int code, int& int_value, float& real_value) {
    std::string buffer = word + " ";
    int cursor = 1, first = 0, last = 0;
    UTIL_PARSE_WORD(buffer, cursor, first, last, code, int_value, real_value, -1, 0);
    return buffer.back() != 'E' && first != static_cast<int>(buffer.size());
}

// A structure named by a definition line.
struct NamedStructure {
    std::string name;   // 8 characters, blank-padded
    int reach = 0;
    int section = 0;
};

// The values of one rule record.
struct RuleRecord {
    // The structure number is made negative for a FLOW trigger. Action is 1 to open or turn on and
    // 0 to close or turn off; sense is 1 for ">" and 0 for "<".
    int structure = 0, action = 0, sense = 0;
    // A negative end marks a CYCLETIME window, a positive one a PERIOD window.
    float start = 0.0f, end = 0.0f;
    // Numbers the trigger does not use stay 0. For a STAGE or FLOW trigger the channel segment
    // goes into column.
    int layer = 0, row = 0, column = 0;
    float level = 0.0f;
    // 1 with ANDIF, -1 with MINUS and for the second record of an IFDIFF pair, otherwise 0.
    int dependence = 0;
    // These defaults stand when QMAX or DELTAH is absent from the line, which gives a warning and
    // not a refusal.
    float qmax = NO_LIMIT, deltah = 0.001f;
    int op = 0;
    float averaging_time = 0.0f;
};

// Holds the state of one translation. The methods share line_ and unit_, from which a refusal
// takes its text and place, so both must be current before a line is interpreted. Output goes to
// out_ alone until run() has handled the whole file.
class Translator {
public:
    Translator(SharedData& s, ChannelPackage& p) : s_(s), p_(p) {}

    void run();

private:
    // The keyword file's lines. A work-shift or rule line is read from
    // `text`, the line with its structure's name blanked out, so that the
    // name never reads as one of the keywords.
    void definition(const std::string& line);
    void rule_or_shift(const std::string& line);
    void shift(const std::string& text, int structure, const std::string& name);
    void rule(const std::string& text, int structure, const std::string& name);
    int structure_of(const std::string& line, std::string& name, std::size_t& name_at);
    int segment_of(int reach, int section);

    // Failures, refused at the keyword line just read: the message after
    // its place, the line as read below it.
    [[noreturn]] void fail(const std::string& message);
    // The content of the first `open` ... `close` from `from` on; false when absent.
    static bool enclosed(const std::string& line, std::size_t from, char open, char close, std::string& content);
    // The values of `content`, each of which must convert.
    std::vector<int> integers(const std::string& content);
    float real_in_parentheses(const std::string& text, std::size_t from, const char* what);
    void averaging(const std::string& text, int& op, float& time);

    void write_record(const RuleRecord& r, const std::string& tag, const char* marker);
    // Counts the numeric rules of the keyword line just read, keeping the
    // line that first goes beyond MXRULS for the refusal of the count.
    void count_rules(int n);
    void header();

    SharedData& s_;
    ChannelPackage& p_;
    // Searched in the order of definition; the first name found on a line wins.
    std::vector<NamedStructure> names_;
    std::vector<std::string> out_;
    int unit_ = 0;
    std::string line_;   // the keyword line being translated, as read (rule lines upper-cased)
    // Numeric rule records, not keyword lines: an IFDIFF line counts as two, a shift as none.
    int rules_ = 0;
    std::string first_extra_rule_place_;   // the line of the first rule beyond MXRULS
    bool separator_written_ = false;
};

// Prints line_ below the message, so run() must set it before it hands a line on.
void Translator::fail(const std::string& message) {
    refuse_input_lines(s_.LIST_UNIT, input_place(unit_), message + "\n" + without_trailing_blanks(line_));
}

// A `from` of npos gives false, so a failed search can be passed in directly. The first closing
// sign ends the content, without nesting: "(1 (2) 3)" yields "1 (2". On false, content keeps its
// former value.
bool Translator::enclosed(const std::string& line, std::size_t from, char open, char close, std::string& content) {
    if (from == npos) return false;
    const std::size_t a = line.find(open, from);
    if (a == npos) return false;
    const std::size_t b = line.find(close, a + 1);
    if (b == npos) return false;
    content = line.substr(a + 1, b - a - 1);
    return true;
}

// Empty content gives an empty list and no refusal; the callers check how many values they got.
std::vector<int> Translator::integers(const std::string& content) {
    std::vector<int> values;
    for (const std::string& w : words_of(content)) {
        int v = 0;
        float unused = 0.0f;
        if (!convert(w, WORD_INTEGER, v, unused))
            fail(" RULE INPUT ERROR  value " + w + " is not an integer");
        values.push_back(v);
    }
    return values;
}

float Translator::real_in_parentheses(const std::string& text, std::size_t from, const char* what) {
    std::string content;
    if (!enclosed(text, from, '(', ')', content))
        fail(std::string(" RULE INPUT ERROR  no value in parentheses for ") + what);
    const std::vector<std::string> w = words_of(content);
    int unused = 0;
    float v = 0.0f;
    // Exactly one value is accepted, so "()" and "(1 2)" are both refused.
    if (w.size() != 1 || !convert(w[0], WORD_REAL, unused, v))
        fail(std::string(" RULE INPUT ERROR  value (") + content + ") for " + what + " is not a number");
    return v;
}

// Sets op and time to 0 when no operator is present. A line with AVERAGED (5) and MAXIMUM (10)
// gives op 3 and time 10, because only a higher code replaces the one found before.
void Translator::averaging(const std::string& text, int& op, float& time) {
    struct Keyword {
        const char* word;
        int op;
    };
    static const Keyword keywords[] = {{"AVERAGED", 1}, {"SUSTAINED", 2}, {"MINIMUM", 2},
                                       {"ATLEAST", 3},  {"MAXIMUM", 3},   {"STARTING", 4}};
    op = 0;
    time = 0.0f;
    std::size_t at = npos;
    const char* word = nullptr;
    for (const Keyword& k : keywords) {
        const std::size_t pos = find_word(text, k.word);
        if (pos == npos) continue;
        // The later operator of the list wins; of a pair the first found.
        if (k.op > op) op = k.op, at = pos, word = k.word;
    }
    if (op != 0) time = real_in_parentheses(text, at, word);
}

// Turns a reach and a section within it into a segment number. The first node of reach r stands at
// position 2(r - 1) + 1 of REACH_ENDS. If reach 2 begins at node 1205 and the channel offset is
// 1200, section 3 is segment 1205 - 1200 + 3 - 1 = 7.
int Translator::segment_of(int reach, int section) {
    if (reach < 1 || reach > s_.NREACH)
        fail(" RULE INPUT ERROR  reach " + std::to_string(reach) + " is not a reach of the channel network");
    const int first = s_.REACH_ENDS()(static_cast<std::size_t>(2 * (reach - 1) + 1));
    return first - chf1::channel_offset(s_) + section - 1;
}

// Finds the structure a line speaks of, first by a defined name, then by STRNO with a number. For
// a name the number comes from ISTRUCTYP at the segment of its reach and section. name_at stays
// npos for STRNO, which tells the caller that there is no name to blank out.
int Translator::structure_of(const std::string& line, std::string& name, std::size_t& name_at) {
    name_at = npos;
    for (const NamedStructure& n : names_) {
        const std::size_t at = find_name(line, without_trailing_blanks(n.name));
        if (at == npos) continue;
        const int segment = segment_of(n.reach, n.section);
        // The segment is checked against 1 to MXCHN before it is used as a position; a segment out
        // of range or an empty ISTRUCTYP gives 0 and is refused just below.
        const int number = segment >= 1 && segment <= s_.MXCHN && !p_.ISTRUCTYP.empty()
                               ? p_.ISTRUCTYP[static_cast<std::size_t>(segment - 1)]
                               : 0;
        if (number <= 0)
            refuse_layout(s_, input_place(unit_),
                          "(5X,'****SEGMENT NUMBER ',I8,'DOES NOT HAVE STRUCTURE',1X,'STOPPING ****')", segment);
        name = n.name;
        name_at = at;
        return number;
    }
    const std::size_t at = find_word(line, "STRNO");
    if (at == npos) fail(" RULE INPUT ERROR: No structure match on input line:");
    // The number stands in parentheses right after the keyword.
    const std::size_t open = line.find_first_not_of(' ', at + 5);
    std::string content;
    if (open == npos || line[open] != '(' || !enclosed(line, open, '(', ')', content))
        fail(" RULE INPUT ERROR: STRNO without its structure number in parentheses");
    const std::vector<int> v = integers(content);
    if (v.size() != 1) fail(" RULE INPUT ERROR: STRNO without its structure number in parentheses");
    name = blank_padded("STRNO" + std::to_string(v[0]), 8);
    return v[0];
}

// From "STRUCTURE = GATE1 BRANCH = 2 XSECT = 5" this takes the name from the text between the
// first "=" and BRANCH, reach 2 and section 5. The structure is remembered for later lines, and
// only a comment line goes to the numeric file.
void Translator::definition(const std::string& line) {
    const std::string head = line.substr(0, DEFINITION_COLUMNS);
    auto later = [&head](const char* upper, const char* lower) {
        const std::size_t a = find_word(head, upper), b = find_word(head, lower);
        // npos is the largest value of its type, so it has to be dealt with before std::max, which
        // would otherwise prefer the missing spelling.
        if (a == npos) return b;
        if (b == npos) return a;
        return std::max(a, b);
    };
    std::size_t structure = find_word(line, "STRUCTURE");
    if (structure == npos) structure = find_word(line, "structure");
    const std::size_t branch = later("BRANCH", "branch");
    const std::size_t section = later("XSECT", "xsect");
    // Takes the first word after the next "=" behind the keyword; since commas also split words,
    // "2," is read as 2.
    auto value_after = [&](std::size_t keyword) {
        const std::size_t eq = head.find('=', keyword);
        const std::vector<std::string> w = eq == npos ? std::vector<std::string>{} : words_of(head.substr(eq + 1));
        int v = 0;
        float unused = 0.0f;
        if (w.empty() || !convert(w[0], WORD_INTEGER, v, unused))
            fail(" RULE INPUT ERROR  no integer after = of BRANCH or XSECT within columns 1-80");
        return v;
    };
    // A missing STRUCTURE is caught by the comparison too, as npos is never less than branch.
    if (branch == npos || section == npos || !(structure < branch && branch < section))
        fail(" RULE INPUT ERROR  STRUCTURE, BRANCH and XSECT must be given in this order within columns 1-80");
    const int reach = value_after(branch);
    const int xsect = value_after(section);

    const std::size_t eq = line.find('=');
    // The name is empty when the first "=" comes only after BRANCH.
    std::string word = eq != npos && eq + 1 < branch ? line.substr(eq + 1, branch - eq - 1) : std::string();
    word = blank_padded(word, std::max<std::size_t>(word.size(), 8));
    UTIL_FIRST_WORD(word);
    NamedStructure n{blank_padded(word, 8), reach, xsect};
    names_.push_back(n);
    fio::write(0, "(A8,2I4)", n.name, n.reach, n.section);
    out_.push_back(fio::format("('*',5X,A8,3X,I6,6X,I3)", n.name, n.reach, n.section));
}

// Turns a shift line into one record that starts with S. Only PERIOD, TIME and NOOFF are read, and
// each may be missing: the defaults then stay in force and the console says so. A keyword that is
// present with too few integers is refused instead.
void Translator::shift(const std::string& text, int structure, const std::string& name) {
    auto pair = [&](const char* keyword, int& a, int& b, const char* missing1, const char* missing2) {
        std::string content;
        const std::size_t at = find_word(text, keyword);
        if (at == npos || !enclosed(text, at, '(', ')', content)) {
            console_line(missing1);
            console_line(missing2);
            return;
        }
        // Values beyond the second are ignored.
        const std::vector<int> v = integers(content);
        if (v.size() < 2) fail(std::string(" RULE INPUT ERROR  two integers wanted after ") + keyword);
        a = v[0];
        b = v[1];
    };
    // Defaults in order: period 0 to 999999, hours 9 to 18, and 0 for NOOFF.
    int a = 0, b = 999999, c = 9, d = 18, f = 0;
    pair("PERIOD", a, b, " For SHIFT work, no stress period input", " therefore, alway in effect");
    pair("TIME", c, d, " For SHIFT work, no time period input", " therefore, set 9 am to 6pm");
    std::string content;
    const std::size_t at = find_word(text, "NOOFF");
    if (at == npos || !enclosed(text, at, '(', ')', content)) {
        console_line(" For SHIFT work, no NOOFF input");
        console_line(" Structure is turned off at end of shift");
    } else {
        const std::vector<int> v = integers(content);
        if (v.empty()) fail(" RULE INPUT ERROR  an integer wanted after NOOFF");
        f = v[0];
    }
    // The four limits are written in real format, so the integers are converted first.
    out_.push_back(fio::format("('S',1X,I5,4X,2(1X,E12.4),2X,2(1X,E12.4),4X,I1,10X,'Shift work for ',A8)", structure,
                               static_cast<float>(a), static_cast<float>(b), static_cast<float>(c),
                               static_cast<float>(d), f, name));
}

// Builds one numeric record from a rule line, or two for IFDIFF, in the order action, trigger,
// level, limits, window. CLOSE and OFF are looked for before OPEN and ON, so a line with both
// closes. The steps search the whole text for their keywords, which is why the structure's name
// must already be blanked out.
void Translator::rule(const std::string& text, int structure, const std::string& name) {
    RuleRecord r;
    r.structure = structure;
    // Action.
    if (has_word(text, "CLOSE") || has_word(text, "OFF"))
        r.action = 0;
    else if (has_word(text, "OPEN") || has_word(text, "ON"))
        r.action = 1;
    else
        fail(" RULE INPUT ERROR: no OPEN/CLOSE setting");

    // Trigger location.
    struct Trigger {
        const char* keyword;
        const char* error;
    };
    // The order sets both the priority, as the first keyword present wins, and the value of kind,
    // which decides how many numbers the brackets must hold.
    static const Trigger triggers[] = {{"CELL", " RULE INPUT ERROR : GW trigger location"},
                                       {"OLF", " RULE INPUT ERROR : OLF trigger location"},
                                       {"STAGE", " RULE INPUT ERROR for CANAL STAGE trigger location"},
                                       {"FLOW", " RULE INPUT ERROR for CANAL FLOW trigger location"}};
    int kind = -1;
    for (int k = 0; k < 4 && kind < 0; ++k)
        if (has_word(text, triggers[k].keyword)) kind = k;
    if (kind < 0) fail("  ILL defined trigger!");
    std::string content;
    // Takes the first bracket pair on the line; the second location of an IFDIFF rule is read
    // later from the text behind "&".
    if (!enclosed(text, 0, '[', ']', content)) fail(triggers[kind].error);
    const std::vector<int> at = integers(content);
    if (kind == 0) {
        if (at.size() != 3) fail(triggers[kind].error);
        r.layer = at[0], r.row = at[1], r.column = at[2];
    } else if (kind == 1) {
        if (at.size() != 2) fail(triggers[kind].error);
        r.row = at[0], r.column = at[1];
    } else {
        // Two numbers are a reach and a section and are converted to a segment; a single one is
        // taken as the segment itself.
        if (at.size() == 2)
            r.column = segment_of(at[0], at[1]);
        else if (at.size() == 1)
            r.column = at[0];
        else
            fail(triggers[kind].error);
    }

    // Dependence, sense, level.
    r.dependence = has_word(text, "ANDIF") ? 1 : has_word(text, "MINUS") ? -1 : 0;
    const std::size_t below = text.find('<'), above = text.find('>');
    if (below != npos) r.sense = 0;
    else if (above != npos) r.sense = 1;
    else fail(" RULE INPUT ERROR in specifying > or <");
    // The level is looked for behind the comparison sign, the later one if both occur. A missing
    // sign is npos and must not take part in std::max.
    const std::size_t sign = below == npos ? above : above == npos ? below : std::max(below, above);
    if (!enclosed(text, sign, '(', ')', content)) fail(" RULE INPUT ERROR  no trigger value!");
    r.level = real_in_parentheses(text, sign, "the trigger level");
    // The sign of the structure number carries the flow trigger: a FLOW rule for structure 4 is
    // written with -4.
    if (has_word(text, "FLOW")) r.structure = -r.structure;

    // Shows the keyword line below the message on the console and lets the translation go on with
    // the default.
    auto warn = [this](std::initializer_list<const char*> texts) {
        for (const char* t : texts) console_line(t);
        console_line(without_trailing_blanks(line_));
        console_line("");
    };
    const std::size_t qmax = find_word(text, "QMAX");
    if (qmax == npos) warn({" RULE WARNING no Qmax value, will use 1.0e20"});
    else r.qmax = real_in_parentheses(text, qmax, "QMAX");
    averaging(text, r.op, r.averaging_time);
    const std::size_t deltah = find_word(text, "DELTAH");
    if (deltah == npos) warn({" RULE WARNING  no DELTAH value, will use 1E-3"});
    else r.deltah = real_in_parentheses(text, deltah, "DELTAH");

    const std::size_t period = find_word(text, "PERIOD"), cycle = find_word(text, "CYCLETIME");
    if (period == npos && cycle == npos) {
        warn({" RULE WARNING  no time periods set!", "  *** rule will always be in effect ***"});
        r.start = 0.0f;
        r.end = ALWAYS;
    } else {
        // PERIOD takes precedence when both keywords are on the line.
        const std::size_t from = period != npos ? period : cycle;
        if (!enclosed(text, from, '(', ')', content)) fail(" RULE INPUT ERROR  no time window in parentheses");
        std::vector<std::string> w = words_of(content);
        int unused = 0;
        if (w.size() != 2 || !convert(w[0], WORD_REAL, unused, r.start) || !convert(w[1], WORD_REAL, unused, r.end))
            fail(" RULE INPUT ERROR  time window (" + content + ") is not two numbers");
        // CYCLETIME (6, 18) is stored as start 6 and end -18, so the record needs no extra field
        // to tell the two kinds of window apart.
        if (period == npos) r.end = -r.end;
    }

    const bool difference = has_word(text, "IFDIFF");
    // A MINUS record takes no level of its own from the line; it gets the comparison "less than
    // 999999" in its place.
    if (!difference && r.dependence == -1) {
        r.level = ALWAYS;
        r.sense = 0;
    }
    if (!difference) {
        write_record(r, name, nullptr);
        count_rules(1);
        return;
    }
    // The pair: the first record is true inside its window, the second
    // compares the first location's trigger minus the second's.
    const std::size_t amp = text.find('&');
    if (amp == npos) fail(" RULE INPUT ERROR  IFDIFF structure incorrect");
    // Only the part behind "&" is searched from here on, so that the brackets found are those of
    // the second location.
    const std::string rest = text.substr(amp + 1);
    RuleRecord first = r;
    first.sense = 0;
    first.level = ALWAYS;
    write_record(first, name, ">always TRUE<");
    // Copied from r and not from first, so it keeps the sense and level of the line. For IFDIFF
    // CELL [1,5,8] & CELL [1,5,20] > (0.5), the first record holds cell 1,5,8 with "less than
    // 999999" and this one cell 1,5,20 with "greater than 0.5".
    RuleRecord second = r;
    second.dependence = -1;
    if (!enclosed(rest, 0, '[', ']', content)) fail(" RULE INPUT ERROR  IFDIFF structure incorrect");
    const std::vector<int> v = integers(content);
    if (has_word(rest, "CELL")) {
        if (v.size() != 3) fail(" RULE INPUT ERROR  IFDIFF structure incorrect");
        second.layer = v[0], second.row = v[1], second.column = v[2];
    } else {
        if (v.size() != 2) fail(" RULE INPUT ERROR  IFDIFF structure incorrect");
        second.layer = 0, second.row = v[0], second.column = v[1];
    }
    averaging(rest, second.op, second.averaging_time);
    write_record(second, name, "> Difference Part <");
    count_rules(2);
}

// Going beyond MXRULS is only noted here, so that the refusal at the end can give the full count.
// The place is taken now because the unit reads on: with MXRULS 10 and 9 rules so far, an IFDIFF
// line makes 11 and is the line kept.
void Translator::count_rules(int n) {
    rules_ += n;
    if (rules_ > p_.MXRULS && first_extra_rule_place_.empty()) first_extra_rule_place_ = input_place(unit_);
}

// The values stand in fixed columns, so changing a width or the order moves each field behind it.
// The structure number fills the first 8 columns, and a marker goes after the name, behind the
// last field.
void Translator::write_record(const RuleRecord& r, const std::string& tag, const char* marker) {
    std::string line = blank_padded(std::to_string(r.structure), 8);
    line += fio::format("(I1,1X,I1,4X,E12.5,1X,E12.5,4X,I5,1X,I5,1X,I5,3X,E12.5,1X,I2,2X,E12.5,1X,E12.5,1X,I2,1X,"
                        "E12.5,2X,A8)",
                        r.action, r.sense, r.start, r.end, r.layer, r.row, r.column, r.level, r.dependence, r.qmax,
                        r.deltah, r.op, r.averaging_time, blank_padded(tag, 8));
    if (marker != nullptr) line += "  " + std::string(marker);
    out_.push_back(line);
}

void Translator::rule_or_shift(const std::string& line) {
    // The block of stars that parts the heading and definitions from the rules is written once,
    // before the first rule or shift.
    if (!separator_written_) {
        for (int k = 0; k < 5; ++k) out_.emplace_back("*");
        out_.push_back(std::string(40, '*'));
        for (int k = 0; k < 5; ++k) out_.emplace_back("*");
        separator_written_ = true;
    }
    std::string name;
    std::size_t name_at = npos;
    const int structure = structure_of(line, name, name_at);
    // The line without its structure's name, whose letters are no keywords.
    std::string text = line;
    if (name_at != npos) {
        const std::size_t length = without_trailing_blanks(name).size();
        // The name is replaced by as many blanks, so the rest of the line keeps its positions and
        // the words on either side stay apart.
        text.replace(name_at, length, length, ' ');
    }
    if (has_word(text, "SHIFT"))
        shift(text, structure, name);
    else
        rule(text, structure, name);
}

void Translator::header() {
    static const char* months = "JanFebMarAprMayJunJulAugSepOctNovDec";
    // A clock set in the package takes the place of the system time, which makes the heading
    // repeatable.
    const RuleClock c = p_.rules.clock ? p_.rules.clock() : system_clock();
    // Keeps the position within the 36 letters of the month table: month 3 starts at letter 6,
    // "Mar".
    const int m = std::clamp(c.month, 1, 12);
    out_.emplace_back("* OLD STYLE KESBRANCH INPUTS CONVERTED FROM NEW STYLE FOR BRAVEN");
    out_.emplace_back("*");
    out_.push_back(fio::format("('*   Created on ',A,1X,I2,',',1X,I4)", std::string(months + 3 * (m - 1), 3), c.day,
                               c.year));
    out_.push_back(fio::format("('*   at ',I2,':',I2)", c.hour, c.minute));
    for (const char* t : {"*", "**", "**", "*"}) out_.emplace_back(t);
    out_.emplace_back("*    Structure   Branch  Cross-section");
}

// Drives the translation: checks for a keyword file, writes the heading, sorts the lines by type,
// and stores the result on LURULE. With no unit, or a file without a first line, it returns before
// LURULE is touched.
void Translator::run() {
    const int unit = unit_ = p_.LUEASY;
    std::string line;
    if (unit <= 0) {
        chf1::listing(s_, "(A)", std::string(" *** using cryptic rule formats"));
        return;
    }
    if (!fio::is_connected(unit))
        UTIL_OPEN_FILE(s_, "EASY EXTENDED RULE (EZRULE) PACKAGE INPUT", "EZR", 0, 1, unit);
    // This read only tests whether the file has content; the rewind below makes the line available
    // again for the loop.
    if (fio::read_line(unit, line) != fio::Io::Ok) {
        chf1::listing(s_, "(A)", std::string(" *** using cryptic rule formats"));
        return;
    }
    chf1::listing(s_, "('0EZR1 -- EASY FORMAT RULE FILE (ADDENDUM TO CHF)','VERSION 1.0 09/03/02 INPUT READ FROM UNIT',"
                      "I3/)",
                  unit);
    fio::write(0, "(A,I3)", std::string("  New Rules translated to Old style onto Unit "), s_.LURULE);
    fio::rewind(unit);
    header();

    while (fio::read_line(unit, line) == fio::Io::Ok) {
        // Padding guarantees a first character, so line[0] can be tested even for an empty line.
        line_ = line = blank_padded(line, KEYWORD_LINE_LENGTH);
        // Definitions are recognised before the line is upper-cased and so are passed on as typed;
        // a star in the first column makes even such a line a comment.
        if ((has_word(line, "STRUCTURE") || has_word(line, "structure")) && line[0] != '*') {
            definition(line);
            continue;
        }
        UTIL_UPCASE(line);
        line_ = line;
        if (line[0] == '*') {
            out_.push_back(line);
            continue;
        }
        if (UTIL_LAST_NONBLANK(line) < 3) {
            // A short line stays a comment line of the numeric file.
            const char c = line[0];
            // Lines starting with a blank or "!" are kept unchanged, others get a star in front:
            // "AB" becomes "*AB". One character is dropped at the end so that the length stays the
            // same.
            out_.push_back(c == ' ' || c == '!' ? line : "*" + line.substr(0, KEYWORD_LINE_LENGTH - 1));
            continue;
        }
        rule_or_shift(line);
    }

    if (rules_ > p_.MXRULS)
        refuse_layout(s_, first_extra_rule_place_,
                      "(10X,'NUMBER OF RULES (',I6,') GREATER THAN MXRULS (',I6,'), INCREASE MXRULS IN CHF "
                      "PACKAGE. STOPPING')",
                      rules_, p_.MXRULS);
    // Reached only after every line has been translated and the count accepted, so a refusal
    // leaves LURULE as it was. The second rewind lets the next reader start at the first record.
    fio::rewind(s_.LURULE);
    for (const std::string& l : out_) chf1::check_listing_write(fio::write_line(s_.LURULE, l));
    fio::rewind(s_.LURULE);
    console_line(" EASY format extended rules read & converted");
}

}  // namespace

void EZR1_TRANSLATE(SharedData& s, ChannelPackage& p) { Translator(s, p).run(); }

}  // namespace pelorin

/*
 * Splits fixed-length lines into words in place and converts them to numbers. The state of a scan
 * lives with the caller as a cursor and the word bounds; LineWords holds that state for one line,
 * so successive words must be taken through the same object. UTIL_PARSE_WORD finds the bounds,
 * convert_word turns the word into a number, and a failure goes to report_conversion_error, which
 * throws instead of returning, unless list_unit is negative. The line reader and the text helpers
 * work on the same blank-padded texts.
 */
#include "utilities/word_parser.hpp"

#include <algorithm>

#include "utilities/fortran_io.hpp"
#include "utilities/stop.hpp"

namespace pelorin {

namespace {

constexpr int CONVERSION_FIELD = 25;

// A tab separates words as a blank does.
bool is_delimiter(char c) { return c == ' ' || c == ',' || c == '\t'; }

// Position (1-based) of the first character from |from| to |to| for which
// pred holds; 0 when none.
template <class Pred>
int find_from(const std::string& line, int from, int to, Pred pred) {
    // An empty range (from above to) gives 0 without touching the line, as happens when an opening
    // apostrophe stands at L - 1.
    for (int i = from; i <= to; ++i)
        if (pred(line[i - 1])) return i;
    return 0;
}

// Reads the word right-aligned in a blank field of 25 characters, as the
// fixed-column reader does: blanks count for nothing, an empty field is 0.
// A word that names no finite number (INF, NAN, or a value beyond the
// 4-byte range) does not convert; `reason` then says so. A quoted word that
// holds a tab is no number either.
bool convert_word(std::string_view word, int code, int& int_result, float& real_result, std::string& reason) {
    // The length test must come first: the padding below is an unsigned difference, which would
    // wrap round for a word over 25 characters.
    if (word.size() > CONVERSION_FIELD || word.find('\t') != std::string_view::npos) return false;
    // A word such as "12" gets 23 blanks in front, so it ends at the last column of the field.
    std::string field(CONVERSION_FIELD - word.size(), ' ');
    field += word;
    if (code == WORD_INTEGER) {
        std::int32_t v = 0;
        if (fio::read_from(field, "(I25)", v) != fio::Io::Ok) return false;
        int_result = v;
    } else {
        float v = 0.0f;
        if (fio::read_from(field, "(F25.0)", v) != fio::Io::Ok) {
            reason = fio::read_failure_reason();
            return false;
        }
        real_result = v;
    }
    return true;
}

[[noreturn]] void report_conversion_error(const std::string& line, std::string_view word, int code,
                                          const std::string& reason, int list_unit, int input_unit) {
    const int out = list_unit > 0 ? list_unit : 0;
    const char* type = code == WORD_REAL ? "A REAL NUMBER" : "AN INTEGER";
    std::string second;
    if (input_unit > 0)
        second = fio::format("(1X,'FILE UNIT',I4,A)", input_unit, std::string(" : ERROR CONVERTING \""));
    else
        second = " KEYBOARD INPUT : ERROR CONVERTING \"";
    second += std::string(word) + "\" TO " + type + " IN LINE:";
    fio::check_write(fio::write(out, "(A/A/1X,A)", std::string(" "), second, line));
    if (!reason.empty()) fio::check_write(fio::write_line(out, " " + reason));
    // Where that line is: the file as it was named and the line number.
    const std::string place = input_unit > 0 ? fio::record_place(input_unit) : std::string();
    if (!place.empty()) fio::check_write(fio::write_line(out, " " + place));
    stop_run(EXIT_INPUT_ERROR, "word conversion");
}

}  // namespace

void UTIL_PARSE_WORD(std::string& line, int& cursor, int& word_start, int& word_end, int code,
                     int& int_result, float& real_result, int list_unit, int input_unit) {
    const int L = static_cast<int>(line.size());
    if (L == 0) {  // no buffer: nothing to find, nothing to convert
        word_start = word_end = 0;
        if (code == WORD_INTEGER) int_result = 0;
        if (code == WORD_REAL) real_result = 0.0f;
        return;
    }
    line[L - 1] = ' ';
    // The blank at L serves as the default word, so a missing word or an empty pair of apostrophes
    // has a valid one-character range and converts to 0.
    word_start = word_end = L;
    if (cursor >= 1 && cursor <= L - 1) {
        const int i = find_from(line, cursor, L - 1, [](char c) { return !is_delimiter(c); });
        if (i == 0) {
            // A cursor at L fails the range test above, so later calls also give the blank word.
            cursor = L;
        } else {
            int first = i;
            int mark = 0;
            // An apostrophe opens a quoted word only as its first character; further in, it is an
            // ordinary character.
            if (line[i - 1] == '\'') {
                first = i + 1;
                mark = find_from(line, i + 1, L - 1, [](char c) { return c == '\''; });
            } else {
                mark = find_from(line, i, L - 1, is_delimiter);
            }
            // A word that runs to the end, or a quote never closed, is taken up to L - 1.
            if (mark == 0) mark = L;
            // In "12, 7 " (L = 6) the first call gives positions 1 to 2 and cursor 4, the second
            // gives position 5 and cursor 7, beyond the line. Leading delimiters are skipped as a
            // run, so "1,,2" holds two words, not three.
            cursor = mark + 1;
            if (mark - 1 >= first) {
                word_start = first;
                word_end = mark - 1;
            }
            if (code == WORD_UPCASE) {
                for (int k = word_start; k <= word_end; ++k) {
                    char& c = line[k - 1];
                    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
                }
                return;
            }
        }
    }
    if (code != WORD_INTEGER && code != WORD_REAL) return;

    const std::string word = line.substr(word_start - 1, word_end - word_start + 1);
    std::string reason;
    if (convert_word(word, code, int_result, real_result, reason)) return;
    // The next parse of this line blanks position L again, so the "E" has to be tested before
    // then.
    if (list_unit < 0) {
        int_result = 0;
        real_result = 0.0f;
        line[L - 1] = 'E';
        return;
    }
    report_conversion_error(line, word, code, reason, list_unit, input_unit);
}

void LineWords::parse(int code) {
    UTIL_PARSE_WORD(line_, cursor_, first_, last_, code, int_value_, real_value_, list_unit_, input_unit_);
}

std::string LineWords::text(int code) {
    parse(code);
    return line_.substr(static_cast<std::size_t>(first_ - 1), static_cast<std::size_t>(last_ - first_ + 1));
}

int LineWords::integer() {
    parse(WORD_INTEGER);
    return int_value_;
}

float LineWords::real() {
    parse(WORD_REAL);
    return real_value_;
}

void UTIL_READ_LINE_SKIP_COMMENTS(int input_unit, int list_unit, std::string& line, int length) {
    const int echo_length = length < 80 ? length : 79;
    std::string record;
    for (;;) {
        fio::check_read(fio::read_line(input_unit, record));
        // Padding comes before the comment test, so a blank record still has a first character to
        // look at.
        record.resize(static_cast<std::size_t>(std::max(length, 0)), ' ');
        line = record;
        // With a length of 0 or below the line is empty, and the first record read is returned
        // even if it was a comment.
        if (line.empty() || line[0] != '#') return;
        if (list_unit > 0) {
            const std::string echo = without_trailing_blanks(line.substr(0, static_cast<std::size_t>(echo_length)));
            fio::check_write(fio::write(list_unit, "(1X,A)", echo));
        }
    }
}

void UTIL_UPCASE(std::string& text) { UTIL_CHANGE_CASE(text, static_cast<int>(text.size()), 0); }

void UTIL_CHANGE_CASE(std::string& text, int n, int flag) {
    // An n beyond the text is cut to its size; a negative n changes nothing.
    const int count = std::min(n, static_cast<int>(text.size()));
    for (int i = 0; i < count; ++i) {
        char& c = text[i];
        if (flag != 0 && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (flag == 0 && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
}

int UTIL_LAST_NONBLANK(std::string_view text) {
    // Only blanks are trimmed, so a trailing tab counts as text. The 0 for an all-blank text makes
    // without_trailing_blanks return an empty string.
    const auto pos = text.find_last_not_of(' ');
    return pos == std::string_view::npos ? 0 : static_cast<int>(pos) + 1;
}

std::string blank_padded(std::string_view text, std::size_t length) {
    std::string s(text.substr(0, std::min(text.size(), length)));
    s.resize(length, ' ');
    return s;
}

std::string without_trailing_blanks(std::string_view text) {
    return std::string(text.substr(0, static_cast<std::size_t>(UTIL_LAST_NONBLANK(text))));
}

void UTIL_FIRST_WORD(std::string& text) {
    const std::size_t length = text.size();
    const auto first = text.find_first_not_of(' ');
    std::string word = "ERROR";
    if (first != std::string::npos) {
        // Unlike the parser, this splits at blanks alone: "a,b c" gives "a,b".
        const auto end = text.find(' ', first);
        word = text.substr(first, end == std::string::npos ? std::string::npos : end - first);
    }
    // The original length also cuts the substitute word: three blanks become "ERR", and an empty
    // text stays empty.
    word.resize(length, ' ');
    text = word;
}

}  // namespace pelorin

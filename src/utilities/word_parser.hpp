#pragma once
// Free-format input: the word parser that takes a line apart at blanks,
// tabs and commas (a word in apostrophes may hold them), the line reader
// that skips comment lines, and small text helpers. Lines are texts of a
// fixed length L (the string's size); positions are 1-based.
#include <string>
#include <string_view>

namespace pelorin {

// Conversion codes of UTIL_PARSE_WORD.
enum : int { WORD_AS_IS = 0, WORD_UPCASE = 1, WORD_INTEGER = 2, WORD_REAL = 3 };

// Finds the next word of |line| at or after |cursor| and moves the cursor
// past it. An empty result has word_start = word_end = L. Position L of the
// line is set to a blank on every call. Code 1 upper-cases the word in the
// line, 2 converts it to int_result, 3 to real_result (the other result
// keeps its value; a real that is not finite does not convert). A failed
// conversion writes three lines naming the input unit (or "KEYBOARD INPUT"
// when it is 0 or below) to list_unit (the console when 0), then the reason
// when the value is not finite, and the file and line, and stops the run;
// with list_unit below 0 it silently sets both results to 0 and puts "E"
// at position L.
void UTIL_PARSE_WORD(std::string& line, int& cursor, int& word_start, int& word_end, int code,
                     int& int_result, float& real_result, int list_unit, int input_unit);

// Successive words of one line, taken in turn through UTIL_PARSE_WORD from
// the cursor on: past the end of the line a blank word, which converts to 0;
// a failed conversion stops the run with the parser's message.
class LineWords {
public:
    LineWords(std::string& line, int input_unit, int list_unit, int cursor = 1)
        : line_(line), input_unit_(input_unit), list_unit_(list_unit), cursor_(cursor) {}
    // The next word, converted by the code (0 as is, 1 upper-cased in the line).
    std::string text(int code = WORD_AS_IS);
    std::string upper() { return text(WORD_UPCASE); }
    int integer();
    float real();
    int cursor() const { return cursor_; }
    void set_cursor(int cursor) { cursor_ = cursor; }

private:
    void parse(int code);
    std::string& line_;
    int input_unit_;
    int list_unit_;
    int cursor_;
    int first_ = 0;
    int last_ = 0;
    int int_value_ = 0;
    float real_value_ = 0.0f;
};

// Reads the next line that does not begin with "#" into |line|, cut or
// blank-padded to |length| characters. Comment lines are echoed to list_unit
// (when above 0) as a blank and at most 79 characters, trailing blanks cut.
void UTIL_READ_LINE_SKIP_COMMENTS(int input_unit, int list_unit, std::string& line, int length);

// Upper-cases every letter a-z of the text in place.
void UTIL_UPCASE(std::string& text);
// Over the first n characters: flag != 0 lower-cases A-Z, flag 0 upper-cases a-z.
void UTIL_CHANGE_CASE(std::string& text, int n, int flag);
// Position of the last non-blank character, 0 for an all-blank text.
int UTIL_LAST_NONBLANK(std::string_view text);
// The text cut or blank-padded to |length| characters, as a fixed-length field.
std::string blank_padded(std::string_view text, std::size_t length);
// The text without its trailing blanks.
std::string without_trailing_blanks(std::string_view text);

// Replaces the text by its first blank-delimited word, left-aligned and
// blank-padded to the same length; an all-blank text becomes "ERROR".
void UTIL_FIRST_WORD(std::string& text);

}  // namespace pelorin

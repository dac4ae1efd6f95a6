#include "utilities/word_parser.hpp"

namespace pelorin {

void UTIL_PARSE_WORD(std::string& line, int& cursor, int& word_start, int& word_end, int code,
                     int& int_result, float& real_result, int list_unit, int input_unit) {
}

void UTIL_READ_LINE_SKIP_COMMENTS(int input_unit, int list_unit, std::string& line, int length) {
}

void UTIL_UPCASE(std::string& text) {
}

void UTIL_CHANGE_CASE(std::string& text, int n, int flag) {
}

int UTIL_LAST_NONBLANK(std::string_view text) {
    return 0;
}

void UTIL_FIRST_WORD(std::string& text) {
}

}  // namespace pelorin

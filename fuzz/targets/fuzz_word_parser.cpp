// The free-form word parser: every line of the input taken apart word by
// word with each conversion code, silently and with the stopping message,
// and the comment-skipping line reader over the input as a file.
#include <string>

#include "harness.hpp"
#include "utilities/fortran_io.hpp"
#include "utilities/word_parser.hpp"

using namespace pelorin;

namespace {

constexpr int INPUT_UNIT = 10;

// Every word of the line under one code, until the line gives an empty word.
void parse_all_words(std::string line, int code, int list_unit) {
    int cursor = 1, first = 0, last = 0, int_value = 0;
    float real_value = 0.0f;
    const int length = static_cast<int>(line.size());
    for (int guard = 0; guard <= length + 1; ++guard) {
        UTIL_PARSE_WORD(line, cursor, first, last, code, int_value, real_value, list_unit, INPUT_UNIT);
        if (first >= length && last >= length) break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = fuzz::as_text(data, size);
    fuzz::run_reader([&] {
        std::string_view rest = text;
        while (!rest.empty()) {
            const std::string line(fuzz::first_line(rest, rest));
            if (line.empty()) continue;
            for (int code : {WORD_AS_IS, WORD_UPCASE, WORD_INTEGER, WORD_REAL}) parse_all_words(line, code, -1);
            std::string first = line;
            UTIL_FIRST_WORD(first);
        }
    });
    // Conversions with the stopping message: the first failure ends the run.
    fuzz::run_reader([&] {
        std::string_view rest = text;
        while (!rest.empty()) {
            std::string line(fuzz::first_line(rest, rest));
            if (line.empty()) continue;
            LineWords words(line, INPUT_UNIT, 0);
            for (std::size_t i = 0; i <= line.size() / 2; ++i) {
                if (i % 3 == 0) words.upper();
                else if (i % 3 == 1) words.integer();
                else words.real();
            }
        }
    });
    // The line reader: comment lines echoed to the listing, others cut or
    // padded to 80 characters, until the end of the file stops the run.
    fuzz::write_file("words.txt", text);
    fuzz::run_reader([] {
        fio::open(6, "words.lst", fio::Form::Formatted, fio::Status::Replace);
        fio::open(INPUT_UNIT, "words.txt", fio::Form::Formatted, fio::Status::Old);
        std::string line;
        for (int i = 0; i < 10000; ++i) UTIL_READ_LINE_SKIP_COMMENTS(INPUT_UNIT, 6, line, 80);
    });
    return 0;
}

// The format-text parser and the edit descriptors of fixed-column reads:
// the first line of the input is a format, the rest the records it reads
// into integers, 4- and 8-byte reals, texts and logicals (from a text and
// from a file on a unit).
#include <array>
#include <string>

#include "harness.hpp"
#include "utilities/fortran_io.hpp"

using namespace pelorin;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view rest;
    const std::string format(fuzz::first_line(fuzz::as_text(data, size), rest));
    fuzz::write_file("format.txt", rest);
    fuzz::run_reader([&] {
        std::array<std::int32_t, 3> ints{};
        std::array<float, 3> reals{};
        std::array<double, 2> doubles{};
        std::string text, free_text;
        bool flag = false;
        fio::read_from(rest, format, std::span(ints), std::span(reals), std::span(doubles),
                       fio::Chars{text, 8}, flag, free_text);
        fio::read_from(rest, format, std::span(reals), fio::Chars{text, 4});
        fio::open(10, "format.txt", fio::Form::Formatted, fio::Status::Old);
        for (int i = 0; i < 100; ++i)
            if (fio::read(10, format, std::span(ints), std::span(doubles), flag) != fio::Io::Ok) break;
    });
    return 0;
}

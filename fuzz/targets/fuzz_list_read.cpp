// The list-directed reader: repeat counts, null values, the slash, quoted
// and bare texts, over one or several records. The first line of the input
// says which items the read fills (i: integer, r: 4-byte real, d: 8-byte
// real, l: logical, a: text as read, c: text of 8 characters; other
// characters are skipped, at most 24 items); the rest is the data, read
// from a text and from a file on a unit.
#include <array>
#include <string>
#include <vector>

#include "harness.hpp"
#include "utilities/fortran_io.hpp"

using namespace pelorin;

namespace {

constexpr int INPUT_UNIT = 10;
constexpr std::size_t MAX_ITEMS = 24;

struct Values {
    std::array<std::int32_t, MAX_ITEMS> ints{};
    std::array<float, MAX_ITEMS> reals{};
    std::array<double, MAX_ITEMS> doubles{};
    std::array<bool, MAX_ITEMS> logicals{};
    std::array<std::string, MAX_ITEMS> texts{};
};

std::vector<fio::InItem> items_of(std::string_view layout, Values& v) {
    std::vector<fio::InItem> items;
    for (const char k : layout) {
        if (items.size() == MAX_ITEMS) break;
        const std::size_t i = items.size();
        switch (k) {
            case 'i': items.push_back({fio::InItem::Int, &v.ints[i], 1, -1}); break;
            case 'r': items.push_back({fio::InItem::Real4, &v.reals[i], 1, -1}); break;
            case 'd': items.push_back({fio::InItem::Real8, &v.doubles[i], 1, -1}); break;
            case 'l': items.push_back({fio::InItem::Logical, &v.logicals[i], 1, -1}); break;
            case 'a': items.push_back({fio::InItem::Text, &v.texts[i], 1, -1}); break;
            case 'c': items.push_back({fio::InItem::Text, &v.texts[i], 1, 8}); break;
            default: break;
        }
    }
    return items;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view rest;
    const std::string_view layout = fuzz::first_line(fuzz::as_text(data, size), rest);
    fuzz::write_file("list.txt", rest);
    fuzz::run_reader([&] {
        Values v;
        auto items = items_of(layout, v);
        fio::read_items_from(rest, "*", items);
        // The same items repeated over the lines of a file until its end.
        fio::open(INPUT_UNIT, "list.txt", fio::Form::Formatted, fio::Status::Old);
        for (int i = 0; i < 1000; ++i)
            if (fio::read_items(INPUT_UNIT, "*", items) != fio::Io::Ok) break;
    });
    return 0;
}

// The array readers: the input is one package file holding array control
// records and their values, read by each reader in turn (2-D real, integer
// and 8-byte, 1-D, 3-D, the pre-pass form and the older fixed-column
// family). EXTERNAL and OPEN/CLOSE records may name the prepared files of
// the working folder: text on unit 11 and in "open.txt", raw binary on
// unit 12 and in "open.bin" (the names are in the dictionary).
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "basic/shared_data.hpp"
#include "harness.hpp"
#include "utilities/array_readers.hpp"
#include "utilities/fortran_io.hpp"
#include "utilities/legacy_readers.hpp"

using namespace pelorin;

namespace {

constexpr int INPUT_UNIT = 10, TEXT_UNIT = 11, BINARY_UNIT = 12;
constexpr int NROW = 3, NCOL = 4, NLAY = 2;
const std::string NAME = "            FUZZED ARRAY";

// A raw binary array file: a 44-byte header record, then values.
std::string binary_file() {
    std::string bytes(44, 'H');
    for (int i = 0; i < 2 * NROW * NCOL * NLAY; ++i) {
        const float v = 0.5f * static_cast<float>(i);
        bytes.append(reinterpret_cast<const char*>(&v), sizeof v);
    }
    return bytes;
}

void prepare_files() {
    static bool done = false;
    if (done) return;
    done = true;
    std::string text;
    for (int i = 0; i < 4 * NROW * NCOL * NLAY; ++i) text += std::to_string(i % 7) + (i % NCOL == NCOL - 1 ? "\n" : " ");
    fuzz::write_file("external.txt", text);
    fuzz::write_file("open.txt", text);
    fuzz::write_file("external.bin", binary_file());
    fuzz::write_file("open.bin", binary_file());
}

// One reader over the input file, with the listing, the input and the
// prepared units connected.
void read_with(const std::function<void(SharedData&)>& reader) {
    fuzz::run_reader([&] {
        auto s = std::make_unique<SharedData>();
        s->BASE_NAME = "arrays";
        s->BASE_NAME_LENGTH = 6;
        s->START_MODE = 1;
        fio::open(6, "arrays.lst", fio::Form::Formatted, fio::Status::Replace);
        fio::open(INPUT_UNIT, "arrays.txt", fio::Form::Formatted, fio::Status::Old);
        fio::open(TEXT_UNIT, "external.txt", fio::Form::Formatted, fio::Status::Old);
        fio::open(BINARY_UNIT, "external.bin", fio::Form::Stream, fio::Status::Old);
        reader(*s);
    });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::work_folder();
    prepare_files();
    fuzz::write_file("arrays.txt", fuzz::as_text(data, size));
    constexpr std::size_t cells = NROW * NCOL, volume = NROW * NCOL * NLAY;
    std::vector<float> reals(volume);
    std::vector<std::int32_t> ints(volume);
    std::vector<double> doubles(volume);
    const DoubleView dview(doubles.data(), cells);
    const DoubleView line_view(doubles.data(), NCOL);

    read_with([&](SharedData& s) {
        for (int layer : {1, -1, 0}) UTIL_READ_REAL_ARRAY_2D(s, std::span(reals).first(cells), NAME, NROW, NCOL, layer, INPUT_UNIT, 6);
    });
    read_with([&](SharedData& s) {
        for (int layer : {1, 0}) UTIL_READ_INT_ARRAY_2D(s, std::span(ints).first(cells), NAME, NROW, NCOL, layer, INPUT_UNIT, 6);
    });
    read_with([&](SharedData& s) { UTIL_READ_DOUBLE_ARRAY_2D(s, dview, NAME, NROW, NCOL, 1, INPUT_UNIT, 6); });
    read_with([&](SharedData& s) {
        UTIL_READ_REAL_ARRAY_1D(s, std::span(reals).first(NCOL), NAME, NCOL, INPUT_UNIT, 6);
        UTIL_READ_INT_ARRAY_1D(s, std::span(ints).first(NCOL), NAME, NCOL, INPUT_UNIT, 6);
        UTIL_READ_DOUBLE_ARRAY_1D(s, line_view, NAME, NCOL, INPUT_UNIT, 6);
    });
    read_with([&](SharedData& s) { UTIL_READ_REAL_ARRAY_3D(s, std::span(reals), NAME, NROW, NCOL, NLAY, INPUT_UNIT, 6); });
    read_with([&](SharedData& s) {
        UTIL_READ_REAL_ARRAY_PREPASS(s, std::span(reals).first(cells), NAME, NROW, NCOL, 1, INPUT_UNIT, 6);
    });
    read_with([&](SharedData&) {
        IARRAY(std::span(ints).first(cells), NAME, NROW, NCOL, 1, INPUT_UNIT, 6);
        RARRAY(std::span(reals).first(cells), NAME, NROW, NCOL, 1, INPUT_UNIT, 6);
        DARRAY(dview, NAME, NROW, NCOL, 1, INPUT_UNIT, 6);
    });
    return 0;
}

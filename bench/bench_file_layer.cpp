// Throughput of the file layer on a large real array (1000 x 1000 values):
// free-format reading, formatted writing and the layer-array record, each
// beside the same work done with std::from_chars / std::to_chars.
#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bench_size.hpp"
#include "utilities/fortran_io.hpp"
#include "bench_scratch.hpp"

namespace {

namespace fs = std::filesystem;
namespace fio = pelorin::fio;

// Generates one array of floats, puts it on disk as text and measures how fast it is read back and
// written out through fio and through plain stdio loops. The array and its text file are
// function-local statics built on first use; the benchmarks fetch them before their timed loops,
// so generation is not measured. Opening and closing the file is inside the timing on both sides.
// The fio benchmarks keep to units 31, 32 and 33, closing the unit in each iteration so the next
// can open it again.
constexpr int kRows = pelorin::bench::scaled(1000);
constexpr int kCols = pelorin::bench::scaled(1000);

fs::path work_dir() { return pelorin::bench::scratch_folder(); }

const std::vector<float>& values() {
    static std::vector<float> v = [] {
        // The fixed seed gives the same values in every run with a given standard library, so
        // timings stay comparable.
        std::mt19937 gen(42);
        std::uniform_real_distribution<float> mant(-1.0f, 1.0f);
        std::uniform_int_distribution<int> expo(-4, 6);
        std::vector<float> r(static_cast<std::size_t>(kRows) * kCols);
        // Magnitudes run from tiny fractions up to 1e6: a mantissa of 0.5 becomes 0.00005 with
        // exponent -4 and 500000 with exponent 6, so number texts differ in length.
        for (float& x : r) x = mant(gen) * std::pow(10.0f, static_cast<float>(expo(gen)));
        return r;
    }();
    return v;
}

// The array as free-format text: ten values to a line.
const fs::path& text_file() {
    static fs::path p = [] {
        fs::path f = work_dir() / "array.txt";
        std::FILE* out = std::fopen(f.c_str(), "w");
        char buf[64];
        const auto& v = values();
        for (std::size_t i = 0; i < v.size(); ++i) {
            // Without a precision, to_chars gives the shortest text that reads back to the same
            // float; the 64-character buffer leaves room for the separator added behind it.
            auto r = std::to_chars(buf, buf + sizeof buf, v[i]);
            *r.ptr++ = (i % 10 == 9) ? '\n' : ' ';
            std::fwrite(buf, 1, static_cast<std::size_t>(r.ptr - buf), out);
        }
        std::fclose(out);
        return f;
    }();
    return p;
}

void report(benchmark::State& state) {
    // The cast comes first so that the product is formed in 64 bits. At 1000 x 1000 an iteration
    // counts a million items, and the reported rate is array values per second.
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kRows) * kCols);
}

void BM_ReadFree_FileLayer(benchmark::State& state) {
    const auto& path = text_file();
    std::vector<float> a(static_cast<std::size_t>(kRows) * kCols);
    for (auto _ : state) {
        fio::open(31, path.string(), fio::Form::Formatted, fio::Status::Old);
        // Row by row, as the array readers read a layer.
        for (int r = 0; r < kRows; ++r) {
            // The span views the destination array directly: with 1000 columns, row 2 covers
            // elements 2000 to 2999, which at ten values to a line is 100 lines of text.
            std::span<float> row(a.data() + static_cast<std::size_t>(r) * kCols, kCols);
            auto items = fio::in_items(row);
            if (fio::read_items(31, "(FREE)", items) != fio::Io::Ok) state.SkipWithError("read failed");
        }
        fio::close(31);
        benchmark::DoNotOptimize(a.data());
    }
    report(state);
}

void BM_ReadFree_FromChars(benchmark::State& state) {
    const auto& path = text_file();
    std::vector<float> a(static_cast<std::size_t>(kRows) * kCols);
    for (auto _ : state) {
        std::FILE* in = std::fopen(path.c_str(), "r");
        // getline allocates and grows this buffer itself and reuses it from line to line, so one
        // free after the loop is enough.
        char* line = nullptr;
        std::size_t cap = 0;
        std::size_t k = 0;
        ssize_t n;
        while ((n = ::getline(&line, &cap, in)) > 0) {
            const char* p = line;
            const char* end = line + n;
            // from_chars does not skip leading blanks, so separators are passed over first; the
            // pointer it returns is where the next search begins. k runs on across lines and fills
            // the array in storage order.
            while (p < end) {
                while (p < end && (*p == ' ' || *p == '\n' || *p == ',')) ++p;
                if (p >= end) break;
                auto r = std::from_chars(p, end, a[k++]);
                p = r.ptr;
            }
        }
        std::free(line);
        std::fclose(in);
        benchmark::DoNotOptimize(a.data());
    }
    report(state);
}

void BM_WriteG_FileLayer(benchmark::State& state) {
    const auto& v = values();
    fs::path out = work_dir() / "out-g.txt";
    for (auto _ : state) {
        fio::open(32, out.string(), fio::Form::Formatted, fio::Status::Replace);
        for (int r = 0; r < kRows; ++r) {
            std::span<const float> row(v.data() + static_cast<std::size_t>(r) * kCols, kCols);
            fio::write(32, "(1X,10(1PG12.4))", row);
        }
        fio::close(32);
    }
    report(state);
}

void BM_WriteG_ToChars(benchmark::State& state) {
    const auto& v = values();
    fs::path out = work_dir() / "out-tochars.txt";
    for (auto _ : state) {
        std::FILE* f = std::fopen(out.c_str(), "w");
        std::string line;
        char buf[64];
        for (std::size_t i = 0; i < v.size(); ++i) {
            // General format with precision 4 keeps four significant digits, so 123456 becomes
            // 1.235e+05.
            auto r = std::to_chars(buf, buf + sizeof buf, v[i], std::chars_format::general, 4);
            std::size_t n = static_cast<std::size_t>(r.ptr - buf);
            // Right-justifies in 12 columns: the nine characters of 1.235e+05 get three blanks.
            // The test keeps the unsigned subtraction from wrapping for a longer text.
            line.append(n < 12 ? 12 - n : 0, ' ');
            line.append(buf, n);
            if (i % 10 == 9) {
                line += '\n';
                std::fwrite(line.data(), 1, line.size(), f);
                line.clear();
            }
        }
        std::fclose(f);
    }
    report(state);
}

void BM_WriteLayerRecord_FileLayer(benchmark::State& state) {
    const auto& v = values();
    fs::path out = work_dir() / "out.bin";
    for (auto _ : state) {
        fio::open(33, out.string(), fio::Form::Framed, fio::Status::Replace);
        fio::Record head;
        // The text is exactly 16 characters, twelve blanks and HEAD; the column count goes before
        // the row count.
        head.i4(1).i4(1).r4(1.0f).r4(1.0f).text("            HEAD", 16).i4(kCols).i4(kRows).i4(1);
        fio::write_record(33, head);
        fio::Record body;
        // The whole array goes into one record, unlike the text benchmark, which writes row by
        // row.
        body.r4(std::span<const float>(v));
        fio::write_record(33, body);
        fio::close(33);
    }
    report(state);
}

BENCHMARK(BM_ReadFree_FileLayer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadFree_FromChars)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteG_FileLayer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteG_ToChars)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteLayerRecord_FileLayer)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // Has to precede the run, since it takes the benchmark options out of argv.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

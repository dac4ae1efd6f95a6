#include "harness.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <new>

#include "basic/shared_data.hpp"
#include "utilities/fortran_io.hpp"
#include "utilities/stop.hpp"

// The fuzz executables run as on a machine with little memory: one request
// above 256 MB fails with std::bad_alloc, which the program reports as an
// allocation failure and stops on, instead of growing until the fuzzer's
// memory limit ends the run. Sizes come straight from the input, so such
// requests are ordinary input here, not faults.
namespace {
constexpr std::size_t LARGEST_REQUEST = std::size_t(256) << 20;
}
void* operator new(std::size_t n) {
    if (n > LARGEST_REQUEST) throw std::bad_alloc();
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return ::operator new(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    return n > LARGEST_REQUEST ? nullptr : std::malloc(n ? n : 1);
}
void* operator new[](std::size_t n, const std::nothrow_t& t) noexcept { return ::operator new(n, t); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace pelorin::fuzz {

const std::filesystem::path& work_folder() {
    static const std::filesystem::path folder = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "pelorin-fuzz-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        std::filesystem::current_path(pattern);
        const int null_in = open("/dev/null", O_RDONLY);
        const int null_out = open("/dev/null", O_WRONLY);
        if (null_in < 0 || null_out < 0) std::abort();
        dup2(null_in, STDIN_FILENO);
        dup2(null_out, STDOUT_FILENO);
        close(null_in);
        close(null_out);
        // Removed at the normal end of the run (kept when PELORIN_KEEP_TEST_DIRS
        // is set, and after a crash, beside the crashing input).
        static const std::filesystem::path* const removed = new std::filesystem::path(pattern);
        if (!std::getenv("PELORIN_KEEP_TEST_DIRS"))
            std::atexit([] {
                std::error_code ignored;
                std::filesystem::current_path(std::filesystem::temp_directory_path(), ignored);
                std::filesystem::remove_all(*removed, ignored);
            });
        return std::filesystem::path(pattern);
    }();
    return folder;
}

void write_file(const std::string& name, std::string_view bytes) {
    std::ofstream out(work_folder() / name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) std::abort();
}

void run_reader(const std::function<void()>& routine) {
    work_folder();
    fio::reset_for_tests();
    try {
        routine();
    } catch (const RunStop&) {
        // Bad input stops the run: the expected outcome for most inputs.
    }
    fio::reset_for_tests();
}

void small_transport_grid(SharedData& s, int nspeci, int slot, int unit, const std::string& file) {
    fio::open(6, "listing.txt", fio::Form::Formatted, fio::Status::Replace);
    fio::open(unit, file, fio::Form::Formatted, fio::Status::Old);
    s.LIST_UNIT = 6;
    s.NCOL = 3;
    s.NROW = 2;
    s.NLAY = 2;
    s.SUBSURFACE_NODE_COUNT = s.TOTAL_NODE_COUNT = 12;
    s.NSPECI = nspeci;
    s.iunit(slot) = unit;
}

std::string_view first_line(std::string_view text, std::string_view& rest) {
    const std::size_t end = text.find('\n');
    if (end == std::string_view::npos) {
        rest = {};
        return text;
    }
    rest = text.substr(end + 1);
    return text.substr(0, end);
}

}  // namespace pelorin::fuzz

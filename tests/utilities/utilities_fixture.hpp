#pragma once
// A test fixture for the shared I/O utilities: a fresh unit table, a
// temporary folder as the working directory, the listing file on unit 6 and
// helpers to catch a stop of the run with its console text.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "basic/shared_data.hpp"
#include "support/test_support.hpp"
#include "utilities/fortran_io.hpp"
#include "utilities/stop.hpp"

namespace pelorin::test {

class UtilitiesTest : public testing::Test {
protected:
    void SetUp() override {
        fio::reset_for_tests();
        old_cwd_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_.path());
        ASSERT_TRUE(fio::open(6, listing_path(), fio::Form::Formatted, fio::Status::Replace));
        s_.BASE_NAME = "model";
        s_.BASE_NAME_LENGTH = 5;
        s_.START_MODE = 1;
    }
    void TearDown() override {
        fio::reset_for_tests();
        std::filesystem::current_path(old_cwd_);
        std::freopen("/dev/null", "r", stdin);
    }

    // A fresh unit table with an empty listing file on unit 6.
    void restart_listing() {
        fio::reset_for_tests();
        ASSERT_TRUE(fio::open(6, listing_path(), fio::Form::Formatted, fio::Status::Replace));
    }
    std::string listing_path() const { return (dir_ / "listing.txt").string(); }
    // The listing file as written so far, line by line.
    std::vector<std::string> listing() {
        fio::flush(6);
        return read_lines(listing_path());
    }
    // Writes a text file in the working folder and connects it to |unit|.
    void input_on(int unit, const std::string& file, const std::string& text) {
        write_text(dir_ / file, text);
        ASSERT_TRUE(fio::open(unit, file, fio::Form::Formatted, fio::Status::Old));
    }
    // Standard input of the next console reads.
    void console_input(const std::string& text) {
        write_text(dir_ / "console.in", text);
        std::freopen((dir_ / "console.in").c_str(), "r", stdin);
    }
    // Runs |f|, which must stop the run with status 1; returns the console text.
    std::string expect_stop(const std::function<void()>& f) {
        testing::internal::CaptureStdout();
        int status = -1;
        try {
            f();
        } catch (const RunStop& stop) {
            status = stop.status();
        }
        fio::flush_all();
        std::string console = testing::internal::GetCapturedStdout();
        EXPECT_EQ(status, 1) << "the run did not stop with status 1";
        return console;
    }
    // Console output of |f|, which must return normally.
    std::string console_of(const std::function<void()>& f) {
        testing::internal::CaptureStdout();
        f();
        fio::flush_all();
        return testing::internal::GetCapturedStdout();
    }

    TempDir dir_{"utilities"};
    SharedData s_;

private:
    std::filesystem::path old_cwd_;
};

// Little-endian bytes built by hand, independent of the record writer.
class Bytes {
public:
    Bytes& i4(std::int32_t v) { return raw(&v, 4); }
    Bytes& r4(float v) { return raw(&v, 4); }
    Bytes& r8(double v) { return raw(&v, 8); }
    Bytes& text(const std::string& t) {
        for (char c : t) b_.push_back(static_cast<unsigned char>(c));
        return *this;
    }
    Bytes& append(const Bytes& o) {
        b_.insert(b_.end(), o.b_.begin(), o.b_.end());
        return *this;
    }
    // The bytes as one framed record: length, bytes, length.
    Bytes framed() const {
        Bytes f;
        f.i4(static_cast<std::int32_t>(b_.size()));
        f.b_.insert(f.b_.end(), b_.begin(), b_.end());
        f.i4(static_cast<std::int32_t>(b_.size()));
        return f;
    }
    const std::vector<unsigned char>& bytes() const { return b_; }
    std::string as_string() const { return std::string(b_.begin(), b_.end()); }
    std::size_t size() const { return b_.size(); }

private:
    Bytes& raw(const void* p, std::size_t n) {
        unsigned char tmp[8];
        std::memcpy(tmp, p, n);  // the test machines are little-endian
        b_.insert(b_.end(), tmp, tmp + n);
        return *this;
    }
    std::vector<unsigned char> b_;
};

inline std::string pad(const std::string& s, std::size_t n) {
    std::string t = s.substr(0, std::min(s.size(), n));
    t.resize(n, ' ');
    return t;
}

}  // namespace pelorin::test

// The solver diagnostics: the samg.dat round trip with its console lines and
// checks, and the dumps and prints with rows outside the system skipped.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "solvers/samg_diagnostics.hpp"
#include "support/test_support.hpp"
#include "utilities/fortran_io.hpp"
#include "utilities/stop.hpp"

namespace pelorin::test {
namespace {

// Runs the tests in a fresh folder, with every unit closed afterwards.
class SamgDiagnostics : public ::testing::Test {
protected:
    // Destroyed only after TearDown has run, so the process has already left this folder when the
    // object goes.
    TempDir dir{"samg-diag"};
    // Taken while the fixture is constructed, before SetUp changes folder. The tests pass no path
    // to the routines and look for their files in dir, so the current folder has to be dir while
    // they run.
    std::filesystem::path previous = std::filesystem::current_path();
    void SetUp() override {
        fio::reset_for_tests();
        std::filesystem::current_path(dir.path());
    }
    void TearDown() override {
        fio::reset_for_tests();
        std::filesystem::current_path(previous);
    }
};

// One unformatted record: 4-byte length, the bytes, the length again.
template <class T>
void append_record(std::vector<unsigned char>& file, const std::vector<T>& values) {
    // The length counts bytes, not elements: four 4-byte row starts give 16, seven doubles give
    // 56.
    const auto length = static_cast<std::int32_t>(values.size() * sizeof(T));
    // Bytes are copied as they lie in memory, so the record has the byte order of the machine
    // running the test.
    auto put = [&](const void* p, std::size_t n) {
        const auto* b = static_cast<const unsigned char*>(p);
        file.insert(file.end(), b, b + n);
    };
    put(&length, 4);
    put(values.data(), values.size() * sizeof(T));
    put(&length, 4);
}

// A 3-row system: rows [4 -1], [-1 4 -1], [-1 4].
struct FileSystem {
    // Row starts count from 1, and the extra last one is the entry count plus one. Row 2 takes
    // entries 3 to 5, and 8 - 1 = 7 entries in all.
    std::vector<std::int32_t> ia{1, 3, 6, 8};
    // Each row names its diagonal first, then its other columns in ascending order: row 2 is 2, 1,
    // 3, matching 4, -1, -1 in a.
    std::vector<std::int32_t> ja{1, 2, 2, 1, 3, 3, 2};
    std::vector<double> a{4.0, -1.0, 4.0, -1.0, -1.0, 4.0, -1.0};
    std::vector<double> u{1.0, 2.0, 3.0};
    std::vector<double> f{0.5, 0.0, -2.5};
    // The records hold no separate size record, so the caller passes the 3 rows and 7 entries
    // itself.
    std::vector<unsigned char> bytes() const {
        std::vector<unsigned char> b;
        append_record(b, ia);
        append_record(b, ja);
        append_record(b, a);
        append_record(b, u);
        append_record(b, f);
        return b;
    }
};

TEST_F(SamgDiagnostics, RoundTripRewritesTheFiveRecordsByteForByte) {
    const FileSystem z;
    const std::vector<unsigned char> in = z.bytes();
    // Built from a range of iterators because the bytes contain zeros, at which a C string would
    // end.
    write_text(dir / "samg.dat", std::string(in.begin(), in.end()));
    // Starts at a value other than the expected 0, so the check below shows that the call has set
    // it.
    int status = -1;
    const StopOutcome out = run_until_stop([&] { samg2r5(3, 7, 0, status); });
    ASSERT_FALSE(out.stopped) << out.console;
    EXPECT_EQ(status, 0);
    EXPECT_EQ(read_bytes(dir / "samg_OUT.dat"), in);
    // The arrays read from the file stay reachable through samg2r5_system() after the call
    // returns.
    EXPECT_EQ(samg2r5_system().ja, z.ja);
    EXPECT_EQ(samg2r5_system().f, z.f);
    // List-directed lines: a blank, the text, an integer in 12 columns or an
    // 8-byte real in 26.
    const std::string expected = "  nnu+1:           4\n"
                                 "  nna:           7\n"
                                 "  a:   7.0000000000000000     \n"
                                 "  u:   3.0000000000000000     \n"
                                 "  f:   3.0000000000000000     \n"
                                 "  in samg\n"
                                 "  out samg\n";
    // The a, u and f lines carry element counts printed as reals, not array values: f shows 3
    // although its last value is -2.5.
    EXPECT_EQ(out.console, expected);
}

TEST_F(SamgDiagnostics, FaultyFileStopsWithThePosition) {
    struct Case {
        const char* what;
        // Changes one value of an otherwise good system. Indices here start at 0 and the messages
        // count from 1, so spoiling ia[2] is reported as i = 3.
        void (*spoil)(FileSystem&);
        const char* message;
    };
    const Case cases[] = {
        {"zero row start", [](FileSystem& z) { z.ia[2] = 0; }, "ia at i=           3"},
        {"zero column", [](FileSystem& z) { z.ja[5] = 0; }, "ja at i=           6"},
        {"value not finite", [](FileSystem& z) { z.a[1] = std::numeric_limits<double>::quiet_NaN(); },
         "a at i=           2"},
        {"right-hand side not finite", [](FileSystem& z) { z.f[2] = std::numeric_limits<double>::infinity(); },
         "f at i=           3"},
    };
    for (const Case& c : cases) {
        // A new system for each case, so that no earlier fault carries over.
        FileSystem z;
        c.spoil(z);
        const std::vector<unsigned char> in = z.bytes();
        write_text(dir / "samg.dat", std::string(in.begin(), in.end()));
        int status = -1;
        const StopOutcome out = run_until_stop([&] { samg2r5(3, 7, 0, status); });
        EXPECT_TRUE(out.stopped) << c.what;
        EXPECT_NE(out.console.find(c.message), std::string::npos) << c.what << ": " << out.console;
        // A stop must come before the output file is created. The cases share one folder, so a
        // file left by an earlier case would fail here too.
        EXPECT_FALSE(std::filesystem::exists(dir / "samg_OUT.dat")) << c.what;
    }
    // The last case leaves its file behind, which must go before the missing file can be tested.
    std::filesystem::remove(dir / "samg.dat");
    int status = -1;
    EXPECT_TRUE(run_until_stop([&] { samg2r5(3, 7, 0, status); }).stopped) << "missing samg.dat";
}

TEST_F(SamgDiagnostics, DumpsWriteTheSystemAndSkipRowsOutsideIt) {
    const FileSystem z;
    // The views point into the vectors of z, which must outlive the calls below.
    const View<const double> a(z.a.data(), z.a.size()), u(z.u.data(), 3), f(z.f.data(), 3);
    const View<const std::int32_t> ia(z.ia.data(), 4), ja(z.ja.data(), 7);

    const StopOutcome out = run_until_stop([&] {
        SAMG_DUMP_MATRIX(a, ia, ja, 7, 3, 1);
        SAMG_DUMP_ROWS(a, u, f, ia, 7, 3);                  // row 1221 does not exist
        // Of the three rows listed only row 2 lies within the system, so fort.419 holds the lines
        // of that row alone.
        SAMG_PRINT_FIXED_ROW_SUMS(a, u, f, ia, 3, 1, 78, {253, 2, 1221});
        SAMG_DUMP_MATRIX(a, ia, ja, 9, 3, 2);               // more entries than given
    });
    ASSERT_FALSE(out.stopped);
    EXPECT_NE(out.console.find("SAMG_DUMP_ROWS: ROW 1221 IS OUTSIDE THE SYSTEM OF 3 ROWS; SKIPPED"), std::string::npos);
    EXPECT_NE(out.console.find("SAMG_PRINT_FIXED_ROW_SUMS: ROW 253 IS OUTSIDE"), std::string::npos);
    EXPECT_NE(out.console.find("SAMG_DUMP_MATRIX: NNA DOES NOT FIT"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(dir / "PCG5-matrix.out"));
    EXPECT_FALSE(std::filesystem::exists(dir / "fort.301"));

    const std::vector<std::string> matrix = read_lines(dir / "Samg-matrix.out");
    const std::vector<std::string> expected_matrix = {
        " nna=           7nnu =           3",
        "  A matrix",
        " 0.400E+01-0.100E+01",
        " 0.400E+01-0.100E+01-0.100E+01",
        " 0.400E+01-0.100E+01",
        "  Ja vector",
        "         1         2         2         1         3         3         2",
        "  ia vector",
        "         1         3         6         8",
    };
    EXPECT_EQ(matrix, expected_matrix);

    const std::vector<std::string> sums = read_lines(dir / "fort.419");
    ASSERT_EQ(sums.size(), 3u);
    EXPECT_EQ(sums[0], "  i=           2");
    EXPECT_EQ(sums[1], "   0.400000E+01  -0.100000E+01  -0.100000E+01   0.200000E+01   0.000000E+00");
    // The coefficients are added without weighting by u: 4 - 1 - 1 = 2, whereas the product with u
    // would give 8 - 1 - 3 = 4.
    EXPECT_EQ(sums[2], "  Sum terms=   2.00000000    ");
}

TEST_F(SamgDiagnostics, ListOfPositiveRowsEndsTheRun) {
    // Rows 1 and 3 have one entry each and sum to 3 and 2; row 2 sums to 1 - 1 = 0 and is not
    // listed, which gives the count of 2.
    const std::vector<std::int32_t> ia{1, 2, 4, 5};
    const std::vector<double> a{3.0, 1.0, -1.0, 2.0};
    const StopOutcome out = run_until_stop([&] {
        SAMG_LIST_POSITIVE_ROWS({a.data(), a.size()}, {ia.data(), ia.size()}, 3);
    });
    // The stop is the normal end of this routine, even for a valid system.
    EXPECT_TRUE(out.stopped);
    EXPECT_EQ(out.console, "  kount           2\n  forced\n");
    const std::vector<std::string> rows = read_lines(dir / "fort.300");
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0], "            1           1");
    // Two lines are written per listed row. The first has the running count and then the row
    // number, so the second row found is row 3.
    EXPECT_EQ(rows[2], "            2           3");
}

}  // namespace
}  // namespace pelorin::test

// The confined strip of eleven columns between fixed heads 100 and 90
// (transmissivity 1000 on square cells, one steady step) solved by the
// sparse-matrix solver package with each acceleration, both orderings and
// two fill levels. By hand the heads are the line 101 - column.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include "support/flow_model_run.hpp"
#include "support/listing_check.hpp"
#include "support/program_model_run.hpp"
#include "support/test_support.hpp"

namespace pelorin {
namespace pcg5_strip_test {

using test::find_block;
using test::joined;

std::string fields(const std::vector<std::string>& values) {
    std::string line;
    for (const std::string& v : values) line += std::string(10 - v.size(), ' ') + v;
    return line + "\n";
}

// The solver file: MXITER 100, 100 inner iterations, no Newton-Raphson, all
// rows; HCLOSE 1e-6, print index 0, no orthogonalisations read.
std::string solver_file(const std::string& accel, const std::string& natural, const std::string& level) {
    return fields({"100", "100", "0", "0", "0", "0", "0"}) +
           fields({"1.0E-6", "0", "0", level, accel, natural, "0", "0"});
}

// The 4-byte heads of the one layer record of a raw binary head file.
std::vector<float> saved_heads(const std::filesystem::path& file, int ncol) {
    const std::vector<unsigned char> bytes = test::read_bytes(file);
    std::vector<float> h(static_cast<std::size_t>(ncol));
    if (bytes.size() != 44 + 4 * h.size()) return {};
    std::memcpy(h.data(), bytes.data() + 44, 4 * h.size());
    return h;
}

int count_starting(const std::vector<std::string>& lines, const std::string& start) {
    int n = 0;
    for (const auto& l : lines) n += l.rfind(start, 0) == 0 ? 1 : 0;
    return n;
}

// The outer iterations of the step, from the step report.
int step_iterations(const std::vector<std::string>& lines) {
    const std::regex report(R"( +([0-9]+) ITERATIONS FOR TIME STEP +1 IN STRESS PERIOD +1)");
    std::smatch m;
    for (const auto& l : lines)
        if (std::regex_match(l, m, report)) return std::stoi(m[1]);
    return -1;
}

TEST(Pcg5Strip, HeadsOfEveryAccelerationOrderingAndFillLevel) {
    const struct {
        const char* accel;
        int echoed;
    } accelerations[] = {{"0", 1}, {"-2", 2}, {"-3", 3}, {"-4", 4}};
    for (const auto& a : accelerations)
        for (const char* natural : {"0", "1"})
            for (const char* level : {"0", "2"}) {
                SCOPED_TRACE(std::string("IACCELS ") + a.accel + ", natural ordering " + natural + ", level " + level);
                test::TempDir dir("pcg5-strip");
                test::copy_fixture("tests/models/pcg5_strip", dir.path());
                test::write_text(dir / "s.pg5", solver_file(a.accel, natural, level));
                const test::RunResult r = test::run_program(dir.path(), {"3", "s.nam"});
                const auto lst = test::trimmed_lines(dir / "s.lst");
                ASSERT_EQ(r.exit_status, 0) << r.console << joined(lst);

                const std::vector<float> h = saved_heads(dir / "s.hds", 11);
                ASSERT_EQ(h.size(), 11u);
                // Within 2 x HCLOSE of the line, and the 4-byte rounding of the file.
                for (int j = 1; j <= 11; ++j) EXPECT_NEAR(h[j - 1], 101.0 - j, 2.0e-6 + 8.0e-6) << "column " << j;

                char echo[80];
                std::snprintf(echo, sizeof echo, " %38sACCELERATION METHOD =%9d", "", a.echoed);
                const std::string level_line = " " + std::string(31, ' ') + "LEVEL OF ILU FACTORIZATION =" +
                                               (std::string(level) == "0" ? "        1" : "        2");
                const std::string natural_line =
                    " " + std::string(28, ' ') + "NATURAL ORDERING (0=OFF;1=ON) =        " + natural;
                EXPECT_GE(find_block(lst, {std::string(37, ' ') + "SOLUTION BY ITERATIVE SPARSE MATRIX SOLVER"}), 0);
                EXPECT_GE(find_block(lst, {natural_line, level_line, echo}), 0) << joined(lst);
                EXPECT_EQ(count_starting(lst, " integer workspace used: "), 1);
                EXPECT_EQ(count_starting(lst, " real workspace requirement: "), 1);
                const int iterations = step_iterations(lst);
                EXPECT_GE(iterations, 1);
                EXPECT_EQ(count_starting(lst, " Convergence in "), iterations);
            }
}

TEST(Pcg5Strip, AccelerationAboveOneStopsTheRun) {
    test::TempDir dir("pcg5-strip");
    test::copy_fixture("tests/models/pcg5_strip", dir.path());
    test::write_text(dir / "s.pg5", solver_file("2", "0", "1"));
    const test::RunResult r = test::run_program(dir.path(), {"3", "s.nam"});
    EXPECT_EQ(r.exit_status, 1);
    const auto lst = test::trimmed_lines(dir / "s.lst");
    ASSERT_FALSE(lst.empty());
    EXPECT_EQ(lst.back(), " File s.pg5, line 2: IACCELS > 1 NOT ALLOWED IN PCG5") << joined(lst);
}

// Transmissivities of 0 at columns 5 and 7 leave column 6 without
// conductances to its neighbours (a negative boundary conductance, which
// would cancel them, is refused as input): the cell's diagonal is 0 at
// every outer iteration, its row is held at its head 95 and reported. Two
// steady periods of one step each; the first takes two outer iterations
// (two loads of the system), and the cell is reported once in each step.
// Columns 1 to 4 then stand at the fixed 100 of column 1, columns 8 to 11
// at the fixed 90 of column 11.
TEST(Pcg5Strip, CellWithoutDiagonalIsReportedOncePerStep) {
    test::TempDir dir("pcg5-strip");
    test::copy_fixture("tests/models/pcg5_strip", dir.path());
    test::replace_in_file(dir / "s.bcf", "CONSTANT 1000.0",
                          "INTERNAL 1.0 (FREE) -1\n1000 1000 1000 1000 0 1000 0 1000 1000 1000 1000");
    test::replace_in_file(dir / "s.bas", "         1         1        11         1         4",
                          "         1         1        11         2         4");
    test::replace_in_file(dir / "s.bas", "       1.0         1       1.0                   0\n",
                          "       1.0         1       1.0                   0\n       1.0         1       1.0\n");
    const test::RunResult r = test::run_program(dir.path(), {"3", "s.nam"});
    const auto lst = test::trimmed_lines(dir / "s.lst");
    ASSERT_EQ(r.exit_status, 0) << r.console << joined(lst);
    const std::string warning =
        " WARNING: CELL (LAYER,ROW,COL)    1    1    6 HAS A ZERO DIAGONAL; ITS HEAD IS HELD AT   95.00000";
    const std::regex report(R"( +([0-9]+) ITERATIONS FOR TIME STEP +1 IN STRESS PERIOD +([0-9]+))");
    std::vector<int> warnings(3, 0), iterations(3, 0);
    int period = 1;
    for (const auto& l : lst) {
        std::smatch m;
        if (l.find("HAS A ZERO DIAGONAL") != std::string::npos) {
            EXPECT_EQ(l, warning);
            ++warnings[static_cast<std::size_t>(std::min(period, 2))];
        } else if (std::regex_match(l, m, report)) {
            iterations[static_cast<std::size_t>(std::stoi(m[2]))] = std::stoi(m[1]);
            ++period;
        }
    }
    EXPECT_EQ(warnings, (std::vector<int>{0, 1, 1})) << joined(lst);
    EXPECT_GE(iterations[1], 2) << joined(lst);  // more loads than reports
    EXPECT_GE(iterations[2], 1) << joined(lst);
    std::vector<unsigned char> bytes = test::read_bytes(dir / "s.hds");
    ASSERT_GE(bytes.size(), 44u + 44u);
    std::vector<float> h(11);
    std::memcpy(h.data(), bytes.data() + 44, 44);
    for (int j : {1, 2, 3, 4, 6, 8, 9, 10, 11})
        EXPECT_NEAR(h[j - 1], j < 5 ? 100.0 : j == 6 ? 95.0 : 90.0, 1e-5) << "column " << j;
}

// The memory report of the global system: one line after the first solve,
// counting at least the pattern of the strip (3 x 11 - 2 entries of an
// 8-byte value and a 4-byte column, 12 row starts) and, in the total, the
// X workspace the allocation line reports.
TEST(Pcg5Strip, MemoryOfTheGlobalSystemIsReportedOnceAfterTheFirstSolve) {
    test::TempDir dir("pcg5-strip");
    test::copy_fixture("tests/models/pcg5_strip", dir.path());
    const test::RunResult r = test::run_program(dir.path(), {"3", "s.nam"});
    const auto lst = test::trimmed_lines(dir / "s.lst");
    ASSERT_EQ(r.exit_status, 0) << r.console << joined(lst);
    const std::regex x_line(R"(!!!X ARRAY Allocated for +([0-9]+) Elements)");
    const std::regex memory_line(
        R"(!!!GLOBAL SYSTEM AND SOLVER ARRAYS Allocated for +([0-9]+) KB; with the workspaces +([0-9]+) KB)");
    long x_elements = -1, system_kb = -1, total_kb = -1;
    std::size_t memory_at = 0, first_solve_at = 0;
    for (std::size_t i = 0; i < lst.size(); ++i) {
        std::smatch m;
        if (std::regex_match(lst[i], m, x_line)) x_elements = std::stol(m[1]);
        if (std::regex_match(lst[i], m, memory_line)) {
            EXPECT_EQ(system_kb, -1) << "a second report: " << lst[i];
            system_kb = std::stol(m[1]);
            total_kb = std::stol(m[2]);
            memory_at = i;
        }
        if (first_solve_at == 0 && lst[i].rfind(" Convergence in ", 0) == 0) first_solve_at = i;
    }
    ASSERT_GT(x_elements, 0) << joined(lst);
    ASSERT_GE(system_kb, 1) << joined(lst);
    EXPECT_GT(memory_at, first_solve_at) << joined(lst);
    EXPECT_GE(system_kb * 1024, (3 * 11 - 2) * 12 + 12 * 4);
    EXPECT_GE((total_kb - system_kb) * 1024, 4 * x_elements - 1023);
}

}  // namespace pcg5_strip_test
}  // namespace pelorin

namespace pelorin {
namespace pcg5_strip_test {

// The strip widened to 400 columns (1198 stored entries), solved once by
// PCG5 and once by PCG4: only PCG4 factors into NR_LU, so only its run holds
// the 8-byte factor of every entry, and the global-system share of the
// memory line differs by that factor's size (9584 bytes, 9 or 10 KB).
TEST(Pcg5Strip, OnlyTheSolverThatFactorsIntoItHoldsTheGlobalFactor) {
    const std::vector<test::FileEdit> wide = {
        {"s.bas", "         1         1        11         1         4", "         1         1       400         1         4"},
        {"s.bas", "-1 1 1 1 1 1 1 1 1 1 -1", "-1 398*1 -1"},
        {"s.bas", "100.0 95.0 95.0 95.0 95.0 95.0 95.0 95.0 95.0 95.0 90.0", "100.0 398*95.0 90.0"}};
    const std::regex memory_line(R"(!!!GLOBAL SYSTEM AND SOLVER ARRAYS Allocated for +([0-9]+) KB;.*)");
    struct Solver {
        const char* name;
        bool factor;
        long system_kb = -1;
    };
    Solver solvers[] = {{"PG5", false}, {"PG4", true}};
    for (Solver& solver : solvers) {
        SCOPED_TRACE(solver.name);
        std::vector<test::FileEdit> edits = wide;
        if (solver.factor) edits.push_back({"s.nam", "PG5 19 s.pg5", "PG4 19 s.pg5"});
        test::ProgramModelRun m("tests/models/pcg5_strip", edits);
        if (solver.factor) {
            std::FILE* f = std::fopen(m.path("s.pg5").c_str(), "w");
            ASSERT_NE(f, nullptr);
            std::fputs("       500       100         0         0         0         0         0\n"
                       "    1.0E-9         1       0.0\n",
                       f);
            std::fclose(f);
        }
        SharedData s;
        const test::RunResult r = m.run_in_process(s, "s.nam");
        ASSERT_EQ(r.exit_status, 0) << r.console;
        EXPECT_EQ(s.NR_NNZ, 400 + 2 * 399);
        EXPECT_EQ(s.NR_LU.size(), solver.factor ? static_cast<std::size_t>(s.NR_NNZ) : 0u);
        for (const std::string& line : m.lines("s.lst")) {
            std::smatch match;
            if (std::regex_match(line, match, memory_line)) solver.system_kb = std::stol(match[1]);
        }
        ASSERT_GE(solver.system_kb, 1) << joined(m.lines("s.lst"));
    }
    const long difference = solvers[1].system_kb - solvers[0].system_kb;
    EXPECT_GE(difference, 9);
    EXPECT_LE(difference, 10);
}

}  // namespace pcg5_strip_test
}  // namespace pelorin

// Three rows of eleven columns between fixed heads 100 and 90
// (transmissivity 1000 on square cells, conductance 1000 between
// neighbours), the middle row inactive, a well of -500 in row 1 column 6;
// the sparse-matrix solver with and without the view of the active nodes.
//
// By hand: row 3 is the line 101 - j. Row 1 falls by a per column up to the
// well and by b after it, with 5a + 5b = 10 (the ends) and
// 1000 (a - b) = 500 (the well), so a = 1.25, b = 0.75: h = 100 - 1.25 (j-1)
// up to column 6 (93.75), then 90 + 0.75 (11 - j). Row 2 keeps the no-flow
// head -999.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/listing_check.hpp"
#include "support/test_support.hpp"

namespace pelorin {
namespace pcg5_well_rows_test {

std::string fields(const std::vector<std::string>& values) {
    std::string line;
    for (const std::string& v : values) line += std::string(10 - v.size(), ' ') + v;
    return line + "\n";
}

TEST(Pcg5WellRows, HeadsByHandWithAndWithoutTheViewOfActiveNodes) {
    std::vector<double> expected(33);
    for (int j = 1; j <= 11; ++j) {
        expected[j - 1] = j <= 6 ? 100.0 - 1.25 * (j - 1) : 90.0 + 0.75 * (11 - j);
        expected[11 + j - 1] = -999.0;
        expected[22 + j - 1] = 101.0 - j;
    }
    for (const char* ibono : {"0", "1"})
        for (const char* accel : {"0", "-3"}) {
            SCOPED_TRACE(std::string("IBONO ") + ibono + ", IACCELS " + accel);
            test::TempDir dir("pcg5-rows");
            test::copy_fixture("tests/models/pcg5_well_rows", dir.path());
            test::write_text(dir / "w.pg5", fields({"100", "100", "0", "0", "0", "0", ibono}) +
                                                fields({"1.0E-6", "2", "0", "1", accel, "0", "0", "0"}));
            const test::RunResult r = test::run_program(dir.path(), {"3", "w.nam"});
            const auto lst = test::trimmed_lines(dir / "w.lst");
            ASSERT_EQ(r.exit_status, 0) << r.console << test::joined(lst);
            EXPECT_GE(test::find_block(lst, {" " + std::string(16, ' ') +
                                             "ONLY ACTIVE NODES INCLUDED IN THE SOLVER =        " + ibono}),
                      0);
            const std::vector<unsigned char> bytes = test::read_bytes(dir / "w.hds");
            ASSERT_EQ(bytes.size(), 44u + 4u * 33u);
            std::vector<float> h(33);
            std::memcpy(h.data(), bytes.data() + 44, 4 * h.size());
            // Within 2 x HCLOSE, and the 4-byte rounding of the file.
            for (int c = 0; c < 33; ++c) EXPECT_NEAR(h[c], expected[c], 1.0e-5) << "cell " << c + 1;
        }
}

}  // namespace pcg5_well_rows_test
}  // namespace pelorin

// Stream input without physical meaning is refused where it is read,
// naming the file, the line, the item, the value and what is accepted:
// one edit of a small model per case, exit status 1, nothing written.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/program_model_run.hpp"

namespace pelorin::test {
namespace stream_input_refusals_test {

TEST(StreamInputRefusals, MeaninglessReachValuesOfTheReachListAreRefused) {
    struct Case {
        const char* what;
        FileEdit edit;
        std::string refusal;
    };
    // One reach whose stage follows from Manning's equation.
    const std::string fixture = "tests/models/str_manning_stage";
    const Case cases[] = {
        {"negative streambed conductance", {"str.str", "     100.0      99.0", "    -100.0      99.0"},
         " File str.str, line 3: STREAMBED CONDUCTANCE OF REACH 1 IS -100.0; IT MUST NOT BE NEGATIVE"},
        // Before: a stage that is not a number.
        {"channel width 0", {"str.str", "       5.0     0.001", "       0.0     0.001"},
         " File str.str, line 4: STREAM WIDTH OF REACH 1 IS 0.0; IT MUST BE ABOVE 0"},
        {"channel slope 0", {"str.str", "     0.001      0.03", "       0.0      0.03"},
         " File str.str, line 4: STREAM SLOPE OF REACH 1 IS 0.0; IT MUST BE ABOVE 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        expect_refused(fixture, {c.edit}, "str.nam", "str.lst", c.refusal);
    }
}

TEST(StreamInputRefusals, MeaninglessReachValuesOfTheRoutingPackageAreRefused) {
    struct Case {
        const char* what;
        const char* fixture;
        FileEdit edit;
        std::string refusal;
    };
    // Three reaches of a wide channel with their streambed (newer form), a
    // channel and a rectangular section (older form), and one reach over an
    // unsaturated zone (newer form).
    const Case cases[] = {
        {"reach length 0", "tests/models/sfr2_manning_depth", {"s.sfr", "1 1 1 1 1 100.0 99.0", "1 1 1 1 1 0.0 99.0"},
         " File s.sfr, line 3: LENGTH IN CELL OF REACH 1 IS 0.0; IT MUST BE ABOVE 0"},
        {"streambed thickness 0", "tests/models/sfr2_manning_depth",
         {"s.sfr", "98.9 0.001 1.0 0.0", "98.9 0.001 0.0 0.0"},
         " File s.sfr, line 4: STREAMBED THICKNESS OF REACH 2 IS 0.0; IT MUST BE ABOVE 0"},
        {"negative streambed conductivity", "tests/models/sfr2_manning_depth",
         {"s.sfr", "98.8 0.001 1.0 0.0", "98.8 0.001 1.0 -1.0"},
         " File s.sfr, line 5: STREAMBED HYD. COND. OF REACH 3 IS -1.0; IT MUST NOT BE NEGATIVE"},
        {"negative reach length, older form", "tests/models/sfr1_manning_depth",
         {"s.sfr", "1 1 1 1 1 1000.0", "1 1 1 1 1 -1000.0"},
         " File s.sfr, line 3: LENGTH IN CELL OF REACH 1 IS -1000.0; IT MUST BE ABOVE 0"},
        {"saturated water content above 1", "tests/models/sfr2_uz_front",
         {"s.sfr", "10.0 0.35 0.10", "10.0 1.5 0.10"},
         " File s.sfr, line 5: SATURATED WAT.CONT. OF REACH 1 IS 1.5; IT MUST LIE IN (0, 1]"},
        {"Brooks-Corey exponent 0", "tests/models/sfr2_uz_front", {"s.sfr", "0.10 3.5 1.0", "0.10 0.0 1.0"},
         " File s.sfr, line 5: BROOKS/COREY EPSILON OF REACH 1 IS 0.0; IT MUST BE ABOVE 0"},
        {"negative vertical conductivity", "tests/models/sfr2_uz_front", {"s.sfr", "0.10 3.5 1.0", "0.10 3.5 -1.0"},
         " File s.sfr, line 5: SAT. VERT. HYD. COND. OF REACH 1 IS -1.0; IT MUST NOT BE NEGATIVE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        expect_refused(c.fixture, {c.edit}, "s.nam", "s.lst", c.refusal);
    }
}

}  // namespace stream_input_refusals_test
}  // namespace pelorin::test

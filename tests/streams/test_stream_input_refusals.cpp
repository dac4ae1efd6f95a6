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

}  // namespace stream_input_refusals_test
}  // namespace pelorin::test

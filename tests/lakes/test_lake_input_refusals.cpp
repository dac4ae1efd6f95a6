// Lake input without physical meaning is refused where it is read, naming
// the file, the line, the item, the value and what is accepted: one edit of
// a small lake model per case, exit status 1, nothing written.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/program_model_run.hpp"

namespace pelorin::test {
namespace lake_input_refusals_test {

// Runs two tables of bad lake input, one per lake file version, through the program and checks the
// refusal each one draws. A row pairs edits of a working model with the message expected; the test
// loop hands both to expect_refused together with the model's directory, name file and listing
// file. The strings at the top of each test are the model's own lines, used as search text, so
// they must match its column spacing exactly. Replacements keep the number of lines, which is why
// the line numbers in the messages hold.
struct Case {
    const char* what;
    // A list, because some rows need two edits at once: one to switch how a value is read, one to
    // spoil the value.
    std::vector<FileEdit> edits;
    // Numbers appear as the program prints them, not as typed: an input of -1.0E-4 is expected
    // back as -0.0001.
    std::string refusal;
};

// The steady lake of version 2 over one node (TOP 100, BOT 99, AREA 1000,
// conductance 10) with one outflow of 20 (S - 100) above 100.
TEST(LakeInputRefusals, MeaninglessValuesOfTheVersion2LakeFileAreRefused) {
    // The second field makes the lake steady (2) or transient (3); the last is the tolerance.
    const std::string settings = "LAKE_A             2     105.0        50    1.0E-4";
    // The fourth field is the maximum stage, refused at 99.5 because the node top is 100.0. The
    // last field decides how the final value of a node line is read: 1 as conductance, 0 as
    // hydraulic conductivity.
    const std::string counts = "         1         0         1     110.0         1";
    // Order: stage the part applies from, coefficient, datum, exponent. With datum 101.0 and
    // exponent 0.5, a stage of 100.5 would need the root of -0.5, hence the limit on the datum.
    const std::string part = "     100.0      20.0     100.0       1.0";
    const std::string node = "         1         1         1     100.0      99.0    1000.0      10.0";
    // The last four fields are top, base, area and conductance.
    const std::string rates = "      0.01       0.0      40.0       0.0         3       0.0";
    // The fifth field is the output code, here 3 = 1 + 2. The largest sum is 1 + 2 + 4 + 8 = 15,
    // so 16 is the first value refused.
    const Case cases[] = {
        {"tolerance 0 of a steady lake",
         {{"lak.lak", settings, "LAKE_A             2     105.0        50       0.0"}},
         " File lak.lak, line 3: TOLERANCE OF LAKE 1 IS 0.0; IT MUST BE ABOVE 0"},
        {"negative tolerance of a transient lake",
         {{"lak.lak", settings, "LAKE_A             3     105.0        50   -1.0E-4"}},
         " File lak.lak, line 3: TOLERANCE OF LAKE 1 IS -0.0001; IT MUST BE ABOVE 0"},
        {"maximum stage below the lakebed",
         {{"lak.lak", counts, "         1         0         1      99.5         1"}},
         " File lak.lak, line 4: MAXIMUM STAGE OF LAKE 1 IS 99.5; IT MUST NOT BE BELOW THE LOWEST NODE TOP (100.0)"},
        {"negative rating coefficient", {{"lak.lak", part, "     100.0     -20.0     100.0       1.0"}},
         " File lak.lak, line 6: RATING COEFFICIENT OF PART 1 OF OUTFLOW 1 OF LAKE 1 IS -20.0; IT MUST NOT BE NEGATIVE"},
        {"negative rating exponent", {{"lak.lak", part, "     100.0      20.0     100.0      -1.0"}},
         " File lak.lak, line 6: RATING EXPONENT OF PART 1 OF OUTFLOW 1 OF LAKE 1 IS -1.0; IT MUST NOT BE NEGATIVE"},
        {"datum above the stage the part applies from", {{"lak.lak", part, "     100.0      20.0     101.0       0.5"}},
         " File lak.lak, line 6: DATUM OF PART 1 OF OUTFLOW 1 OF LAKE 1 IS 101.0; IT MUST NOT BE ABOVE ITS ABOVE STAGE "
         "(100.0)"},
        {"negative node area", {{"lak.lak", node, "         1         1         1     100.0      99.0   -1000.0      10.0"}},
         " File lak.lak, line 7: AREA OF NODE 1 OF LAKE 1 IS -1000.0; IT MUST NOT BE NEGATIVE"},
        {"negative conductance", {{"lak.lak", node, "         1         1         1     100.0      99.0    1000.0     -10.0"}},
         " File lak.lak, line 7: CONDUCTANCE OF NODE 1 OF LAKE 1 IS -10.0; IT MUST NOT BE NEGATIVE"},
        {"negative hydraulic conductivity",
         {{"lak.lak", counts, "         1         0         1     110.0         0"},
          {"lak.lak", node, "         1         1         1     100.0      99.0    1000.0     -0.05"}},
         " File lak.lak, line 7: HYDRAULIC CONDUCTIVITY OF NODE 1 OF LAKE 1 IS -0.05; IT MUST NOT BE NEGATIVE"},
        {"lakebed base above its top", {{"lak.lak", node, "         1         1         1     100.0     101.0    1000.0      10.0"}},
         " File lak.lak, line 7: BOT OF NODE 1 OF LAKE 1 IS 101.0; IT MUST NOT BE ABOVE TOP (100.0)"},
        {"negative precipitation", {{"lak.lak", rates, "     -0.01       0.0      40.0       0.0         3       0.0"}},
         " File lak.lak, line 9: PRECIP OF LAKE 1 IS -0.01; IT MUST NOT BE NEGATIVE"},
        {"negative dry-lake recharge", {{"lak.lak", rates, "      0.01       0.0      40.0      -1.0         3       0.0"}},
         " File lak.lak, line 9: DRY RECH OF LAKE 1 IS -1.0; IT MUST NOT BE NEGATIVE"},
        {"output code outside the sums of 1, 2, 4 and 8",
         {{"lak.lak", rates, "      0.01       0.0      40.0       0.0        16       0.0"}},
         " File lak.lak, line 9: LAK2_OUTPUT_CODE OF LAKE 1 IS 16; IT MUST LIE IN [0, 15]"},
    };
    for (const Case& c : cases) {
        // Adds the row's label to failures raised in this pass, which would otherwise all point at
        // the same call.
        SCOPED_TRACE(c.what);
        expect_refused("tests/models/lak2_steady", c.edits, "lak.nam", "lak.lst", c.refusal);
    }
}

// The steady lake of version 3 over one cell of a 3 x 3 grid (2006 form
// with the negative unit of its name file, 1999 form with a positive one),
// and the two lakes joined over a sill.
TEST(LakeInputRefusals, MeaninglessValuesOfTheVersion3LakeFileAreRefused) {
    // Put ahead of the lake file edit in rows meant for the older form; rows without it run the
    // 2006 form.
    const FileEdit older_form{"lake.nam", "LK3 -41", "LK3 41"};
    // THETA, the iteration limit and the closure SSCNCR, in that order.
    const std::string item2 = "       1.0       100   0.00001";
    const std::string rates = "      0.01     0.004      50.0      20.0";
    // The constant leakance of -1.0 fills the whole layer, so its message names the first cell,
    // row 1, column 1; the single bad entry of layer 1 is named at row 2, column 2.
    const Case cases[] = {
        {"closure 0", {{"lake.lk3", item2, "       1.0       100       0.0"}},
         " File lake.lk3, line 2: SSCNCR IS 0.0; IT MUST BE ABOVE 0"},
        {"negative closure, older form", {older_form, {"lake.lk3", item2, "       1.0       100      -1.0"}},
         " File lake.lk3, line 2: SSCNCR IS -1.0; IT MUST BE ABOVE 0"},
        {"negative closure kept by a negative THETA", {{"lake.lk3", item2, "      -1.0        20    -0.001"}},
         " File lake.lk3, line 2: SSCNCR IS -0.001; IT MUST BE ABOVE 0"},
        {"steady minimum stage above the maximum",
         {{"lake.lk3", "     105.0     100.0     120.0", "     105.0     121.0     120.0"}},
         " File lake.lk3, line 3: SS MIN OF LAKE 1 IS 121.0; IT MUST NOT BE ABOVE SS MAX (120.0)"},
        {"negative lakebed leakance", {{"lake.lk3", "0.0 0.1 0.0", "0.0 -0.1 0.0"}},
         " File lake.lk3, line 10: LAKEBED LEAKANCE OF LAYER 1 IS -0.1 AT ROW 2, COLUMN 2; IT MUST NOT BE NEGATIVE"},
        {"negative lakebed leakance, older form", {older_form, {"lake.lk3", "CONSTANT 0.0\n    0", "CONSTANT -1.0\n    0"}},
         " File lake.lk3, line 14: LAKEBED LEAKANCE OF LAYER 2 IS -1.0 AT ROW 1, COLUMN 1; IT MUST NOT BE NEGATIVE"},
        {"negative precipitation", {{"lake.lk3", rates, "     -0.01     0.004      50.0      20.0"}},
         " File lake.lk3, line 16: PRECIP OF LAKE 1 IS -0.01; IT MUST NOT BE NEGATIVE"},
        {"negative evaporation, older form", {older_form, {"lake.lk3", rates, "      0.01    -0.004      50.0      20.0"}},
         " File lake.lk3, line 16: EVAP OF LAKE 1 IS -0.004; IT MUST NOT BE NEGATIVE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        expect_refused("tests/models/lake_steady_balance", c.edits, "lake.nam", "lake.lst", c.refusal);
    }
}

}  // namespace lake_input_refusals_test
}  // namespace pelorin::test

// Interception and land-use input without physical meaning is refused where
// it is read: one edit of a small model per case, the refusal naming the
// file, the line, the item, the value and what is accepted, exit status 1,
// and no output file with content.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/program_model_run.hpp"

namespace pelorin::test {
namespace landuse_input_refusals_test {

struct Case {
    const char* what;
    std::string fixture;
    std::string name_file;
    std::vector<FileEdit> edits;
    std::string refusal;   // the listing line, as the console shows it too
    std::vector<std::string> written_before = {};   // output of the periods run before the refusal
};

TEST(LanduseInputRefusals, MeaninglessValuesAreRefusedWhereTheyAreRead) {
    const std::string canopy = "tests/models/lup_canopy_roots";
    const std::string rough = "tests/models/lup_roughness";
    const std::string second_flags = "        -1        -1        -1        -1        -1        -1";
    const std::vector<Case> cases = {
        // Interception: storages, rates and shares.
        {"negative canopy storage", canopy, "l.nam",
         {{"l.ipt", "CONSTANT 0.0\nCONSTANT 0.0\nCONSTANT 1.0", "CONSTANT -1.0\nCONSTANT 0.0\nCONSTANT 1.0"}},
         " File l.ipt, line 3: CANOPY STORAGE PARAMETER IS -1.0 AT ROW 1, COLUMN 1; IT MUST NOT BE NEGATIVE"},
        {"soil evaporation share above 1", canopy, "l.nam",
         {{"l.ipt", "CONSTANT 1.0\nCONSTANT 0.0\nCONSTANT 0.3", "CONSTANT 1.0\nCONSTANT 2.0\nCONSTANT 0.3"}},
         " File l.ipt, line 6: SOIL EVAP. DISTRO FUNCTN OF LAYER 2 IS 2.0 AT ROW 1, COLUMN 1; IT MUST LIE IN [0, 1]"},
        {"negative precipitation", canopy, "l.nam", {{"l.ipt", "CONSTANT 0.012", "CONSTANT -0.012"}},
         " File l.ipt, line 20: PRECIPITATION IS -0.012 AT ROW 1, COLUMN 1; IT MUST NOT BE NEGATIVE"},
        {"root share above 1", canopy, "l.nam",
         {{"l.ipt", "CONSTANT 0.5\nCONSTANT 0.5\n", "CONSTANT 0.5\nCONSTANT 1.5\n"}},
         " File l.ipt, line 27: ROOT ZONE DISTRO. FUNCTN OF LAYER 2 IS 1.5 AT ROW 1, COLUMN 1; IT MUST LIE IN [0, 1]"},
        {"negative leaf-area factor", canopy, "l.nam",
         {{"l.ipt", second_flags, "        -1         2        -1        -1        -1        -1\n      -2.0"}},
         " File l.ipt, line 29: ELAIF IS -2.0; IT MUST NOT BE NEGATIVE", {"l.es1"}},
        // Land use: counts, codes and the property table.
        {"no land-use types", canopy, "l.nam",
         {{"l.lup", "         2         0         0         0         1", "         0         0         0         0         1"}},
         " File l.lup, line 1: NTLUC IS 0; IT MUST BE 1 OR MORE"},
        // Before: neither a time nor a period heads the records, and the first is not tested.
        {"fraction records headed by code 2", canopy, "l.nam",
         {{"l.lup", "         2         0         0         0         1", "         2         0         0         0         2"}},
         " File l.lup, line 1: ILUPCHNG IS 2; IT MUST BE 0 OR 1"},
        {"leaf-area code 4", canopy, "l.nam",
         {{"l.lup", "         1         1         0         1\n", "         1         4         0         1\n"}},
         " File l.lup, line 2: ILUCP(7) IS 4; IT MUST BE 0, 1, 2 OR 3"},
        {"negative leaf area index of a land-use type", canopy, "l.nam", {{"l.lup", "       2.0", "      -2.0"}},
         " File l.lup, line 4: LEAF AREA INDEX (IPT) OF LAND USE TYPE 1 IS -2.0; IT MUST NOT BE NEGATIVE"},
        {"root share above 1 of a land-use type", canopy, "l.nam", {{"l.lup", "       0.8", "       1.2"}},
         " File l.lup, line 5: ROOT ZONE DIST. FUNC. (IPT) OF LAYER 2 OF LAND USE TYPE 2 IS 1.2;"
         " IT MUST LIE IN [0, 1]"},
        {"negative fraction of a land-use type", canopy, "l.nam",
         {{"l.lup", "INTERNAL 1.0 (FREE) -1\n0.0 0.75 1.0", "INTERNAL 1.0 (FREE) -1\n-0.25 1.25 1.0"}},
         " File l.lup, line 9: FRACTION OF LAND-USE IS -0.25 AT ROW 1, COLUMN 1; IT MUST LIE IN [0, 1]"},
        {"negative roughness of a land-use type", rough, "r.nam",
         {{"r.lup", "      0.02      0.02      0.01", "     -0.02      0.02      0.01"}},
         " File r.lup, line 4: X-FRICTION COEFFICIENT (OLF) OF LAND USE TYPE 1 IS -0.02; IT MUST NOT BE NEGATIVE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        expect_refused(c.fixture, c.edits, c.name_file, std::filesystem::path(c.name_file).stem().string() + ".lst",
                       c.refusal, c.written_before);
    }
}

// A fraction record or a code record whose fault shows only later is
// refused at its own line, on the listing and the console.
TEST(LanduseInputRefusals, RecordFaultsNameTheirRecord) {
    const std::string canopy = "tests/models/lup_canopy_roots";
    const std::vector<Case> cases = {
        {"first fraction record of period 2", canopy, "l.nam",
         {{"l.lup", "         1         1         1\n", "         2         1         1\n"}},
         " File l.lup, line 6: FIRST PERIOD SHOULD BE 1"},
        {"interpolation code 2 in the second record", canopy, "l.nam",
         {{"l.lup", "         2         1         1\n", "         2         2         1\n"}},
         " File l.lup, line 11: ERROR: INTP MUST BE -1,0, OR 1"},
        {"leaf area index cyclic by time, crop coefficient by period", canopy, "l.nam",
         {{"l.lup", "         1         1         0         1\n", "         1         2         3         1\n"},
          {"l.lup", "     0.001       2.0       0.6", "     0.001       0.6"},
          {"l.lup", "     0.002       4.0       0.2", "     0.002       0.2"}},
         " File l.lup, line 2: CANNOT HAVE DIFFERENT CYCLIC OPTION FOR LAI AND CROPC"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        expect_refused(c.fixture, c.edits, c.name_file, "l.lst", c.refusal, c.written_before);
    }
}

}  // namespace landuse_input_refusals_test
}  // namespace pelorin::test

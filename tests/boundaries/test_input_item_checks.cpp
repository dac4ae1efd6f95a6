// Input without physical meaning in the boundary, well and overland
// packages, run as a user would: each case edits one value of a small model
// of tests/models and expects exit status 1, the refusal on the listing and
// the console with the file and the line, and no output file with content.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/listing_check.hpp"
#include "support/program_model_run.hpp"

namespace pelorin::test {
namespace test_input_item_checks_test {

// Runs the program once per table row on a small model with a single text replacement, and takes
// four results from that one run: the exit status, the refusal on the console, the same refusal on
// the listing, and a result file that is absent or empty. A row names its model, name file, edit,
// listing and expected text, so a further refusal needs a further row and no new code. The checks
// are non-fatal, so a row that fails does not keep the later rows from running.
TEST(BoundaryInputItems, MeaninglessValuesAreRefusedWhereTheyAreRead) {
    struct Case {
        const char* name;
        const char* fixture;     // under tests/models
        const char* name_file;
        // File, text to find and text to put in its place; the blanks around a number belong to
        // the text.
        FileEdit edit;
        const char* listing;
        const char* output;      // a file the run would write
        const char* message;     // the listing line, also on the console
    };
    // The replaced value comes back in the message: 50.0 made -50.0 in r.drn must be reported as
    // IS -50.0. In files read by columns a minus sign takes the place of a blank, so the fields
    // behind it do not shift. The bore constant has no blank to spare and gives up its last digit:
    // " 5092.9582" and " -5092.958" are both ten characters.
    const Case cases[] = {
        {"drain conductance", "row_model_r", "drn.nam", {"r.drn", "90.0      50.0", "90.0     -50.0"}, "r.lst", "r.cbb",
         " File r.drn, line 3: CONDUCTANCE OF DRAIN 1 IS -50.0; IT MUST NOT BE NEGATIVE"},
        {"drain return fraction", "row_model_r", "drr.nam", {"r.drr", "       0.5", "       1.5"}, "r.lst", "r.cbb",
         " File r.drr, line 3: PCT RETURN OF DRAIN 1 IS 1.5; IT MUST LIE IN [0, 1]"},
        {"boundary conductance", "row_model_r", "ghb.nam", {"r.ghb", "110.0      50.0", "110.0     -50.0"}, "r.lst",
         "r.cbb", " File r.ghb, line 3: CONDUCTANCE OF BOUNDARY 1 IS -50.0; IT MUST NOT BE NEGATIVE"},
        {"river conductance", "row_model_r", "riv.nam", {"r.riv", "      50.0     105.0", "     -50.0     105.0"},
         "r.lst", "r.cbb", " File r.riv, line 3: CONDUCTANCE OF REACH 1 IS -50.0; IT MUST NOT BE NEGATIVE"},
        {"well count above its maximum", "row_model_r", "wel.nam", {"r.wel", "         1\n", "         2\n"}, "r.lst",
         "r.cbb", " File r.wel, line 2: NWELLS(       2) IS GREATER THAN MXWELL(       1)"},
        {"ET rate", "et_row_model", "evt.nam", {"r.evt", "0 0 0 0 0 0 0 0 0 0 0.1", "0 0 0 0 0 0 0 0 0 0 -0.1"}, "r.lst",
         "r.cbb", " File r.evt, line 4: EVAPOTRANSPIRATION RATE IS -0.1 AT ROW 1, COLUMN 11; IT MUST NOT BE NEGATIVE"},
        {"ET segments extinction depth", "et_row_model", "et2.nam", {"r.et2", "CONSTANT       2.0", "CONSTANT      -2.0"},
         "r.lst", "r.cbb",
         " File r.et2, line 7: EXTINCTION DEPTH (ETSX) IS -2.0 AT ROW 1, COLUMN 1; IT MUST NOT BE NEGATIVE"},
        {"recharge option", "rch_ponded", "p.nam", {"p.rch", "         1        40         1", "         7        40         1"},
         "p.lst", "p.hds", " File p.rch, line 1: ILLEGAL OPTION CODE. SIMULATION ABORTING"},
        {"reservoir bed conductivity", "res_row_model", "res.nam", {"res.res", "CONSTANT       1.0", "CONSTANT      -1.0"},
         "res.lst", "res.hds",
         " File res.res, line 5: RES. BED VERT HYD COND IS -1.0 AT ROW 1, COLUMN 11; IT MUST NOT BE NEGATIVE"},
        {"fractured-well radius", "fwl_wells", "pg5.nam", {"m.fwl", "       0.5     -20.0", "       0.0     -20.0"},
         "m.lst", "m.hds", " File m.fwl, line 3: RADIUS OF WELL 1 IS 0.0; IT MUST BE ABOVE 0"},
        {"fractured-well bore constant", "fwl_wells", "pg5.nam", {"m.fwl", " 5092.9582", " -5092.958"}, "m.lst",
         "m.hds", " File m.fwl, line 1: FCONST IS -5092.958; IT MUST NOT BE NEGATIVE"},
        {"multi-node-well radius", "wl5_wells", "pg5.nam", {"m.wl5", "       0.1       0.0\n", "      -0.1       0.0\n"},
         "m.lst", "m.hds", " File m.wl5, line 2: RADIUS OF WELL 1 IS -0.1; IT MUST BE ABOVE 0"},
        {"overland scheme", "olf_input", "o.nam", {"o.olf", "   1.0E-06         1", "   1.0E-06         5"}, "o.lst",
         "o.hds", " File o.olf, line 2: ISCHEME IS 5; IT MUST BE 0, 1, 2 OR 3"},
        {"overland bed leakance", "olf_input", "o.nam", {"o.olf", "CONSTANT 0.01", "CONSTANT -0.01"}, "o.lst", "o.hds",
         " File o.olf, line 13: OLF BED LEAKANCE K/m IS -0.01 AT ROW 1, COLUMN 1; IT MUST NOT BE NEGATIVE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Built inside the loop, so that a run carries the edit of its own row and not those of
        // earlier rows.
        ProgramModelRun m(std::string("tests/models/") + c.fixture, {c.edit});
        const RunResult r = m.run(c.name_file);
        EXPECT_EQ(r.exit_status, 1) << r.console;
        EXPECT_NE(r.console.find(c.message), std::string::npos) << r.console;
        const std::vector<std::string> lst = m.lines(c.listing);
        // The block search gives a position, and a negative one when the line is not found;
        // position 0 is a match too.
        EXPECT_GE(find_block(lst, {c.message}), 0) << joined(lst);
        const std::filesystem::path out = m.path(c.output);
        // An empty file passes because the run may open its output before it reaches the bad
        // value. Existence is tested first, since file_size throws for a path that does not exist.
        EXPECT_TRUE(!std::filesystem::exists(out) || std::filesystem::file_size(out) == 0) << c.output;
    }
}

}  // namespace test_input_item_checks_test
}  // namespace pelorin::test

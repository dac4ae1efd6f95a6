// Input a user got wrong, in whole runs of the row model R with its well
// list (tests/models/row_model_r, wel.nam): name-file mistakes, tabs, and
// real values that are not finite numbers. Each refusal stops the run with
// status 1 and a message that says what is wrong and where (file and line,
// and the line as read), and leaves no output file with content.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/listing_check.hpp"
#include "support/program_model_run.hpp"

namespace pelorin::test {
namespace input_mistakes_test {

namespace fs = std::filesystem;

const char* const FIXTURE = "tests/models/row_model_r";
const char* const END_LINE = "                    ********** END OF SIMULATION **********";
const char* const TAB_LINE =
    " A tab was found in this fixed-column record: its fields are counted in columns, so write blanks, not tabs";

struct Case {
    const char* what;
    std::vector<FileEdit> edits;
    int status;                            // exit status of the run
    std::vector<std::string> console;      // a block of the console, lines without trailing blanks
    std::vector<std::pair<std::string, std::string>> files = {};  // written into the folder before the run
};

// Runs each case and checks its status and console block; a refused run
// leaves the budget file r.cbb without content (or does not create it).
void run_cases(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProgramModelRun m(FIXTURE, c.edits);
        for (const auto& [name, text] : c.files) write_text(m.path(name), text);
        const RunResult r = m.run("wel.nam");
        EXPECT_EQ(r.exit_status, c.status) << r.console;
        const std::vector<std::string> console = trimmed_lines_of(r.console);
        EXPECT_GE(find_block(console, c.console), 0) << r.console;
        if (c.status != 0) {
            EXPECT_TRUE(!fs::exists(m.path("r.cbb")) || fs::file_size(m.path("r.cbb")) == 0);
            EXPECT_EQ(r.console.find("STRESS PERIOD ="), std::string::npos) << "no step began";
        }
    }
}

// A binary head record of the row model: the 44-byte header (step, period,
// two times, label, columns, rows, layer) and `values` of the 11 heads.
std::string binary_heads(int values) {
    std::string bytes(44, '\0');
    for (int k = 0; k < values; ++k) {
        const float v = 100.0f;
        bytes.append(reinterpret_cast<const char*>(&v), sizeof v);
    }
    return bytes;
}

TEST(NameFileMistakes, AreRefusedSayingWhatIsWrongAndWhere) {
    const std::vector<Case> cases = {
        {"an input file that does not exist",
         {{"wel.nam", "WEL 21 r.wel", "WEL 21 r.wex"}},
         1,
         {" ERROR OPENING FILE r.wex ON UNIT  21: THE WEL FILE IS ONLY READ, AND r.wex DOES NOT EXIST",
          " File wel.nam, line 7:", " WEL 21 r.wex"}},
        {"a negative unit where no newer form exists",
         {{"wel.nam", "WEL 21 r.wel", "WEL -21 r.wel"}},
         1,
         {" UNIT -21 OF THE WEL FILE IS NEGATIVE: ONLY SFR, LK3 AND GAG TAKE A NEGATIVE UNIT, WHICH SELECTS THEIR "
          "NEWER FORM.  STOPPING!",
          " File wel.nam, line 7:", " WEL -21 r.wel"}},
        {"unit 0, the console",
         {{"wel.nam", "WEL 21 r.wel", "WEL 0 r.wel"}},
         1,
         {" UNIT 0 OF THE WEL FILE IS THE CONSOLE: GIVE IT A UNIT OF 1 OR MORE, OR PUT # BEFORE THE LINE TO LEAVE "
          "THE FILE OUT.  STOPPING!",
          " File wel.nam, line 7:", " WEL 0 r.wel"}},
        {"direct access without a record length",
         {{"wel.nam", "DATA(BINARY) 40 r.cbb", "DATA(BINARY) 40 r.cbb DIRECT 0"}},
         1,
         {" DIRECT ACCESS NEEDS A RECORD LENGTH OF 1 OR MORE BYTES AFTER \"DIRECT\", FOUND 0.  STOPPING!",
          " File wel.nam, line 8:", " DATA(BINARY) 40 r.cbb DIRECT 0"}},
        {"no solver package",
         {{"wel.nam", "PG2 19 r.pcg\n", ""}},
         1,
         {" NAME FILE wel.nam NAMES NO SOLVER PACKAGE: ADD A LINE FOR ONE OF SIP, DE4, SOR, PG2, PG4, LMG OR PG5 "
          "(ITS TYPE, A UNIT AND ITS FILE).  STOPPING!"}},
        {"no flow package",
         {{"wel.nam", "BCF 11 r.bcf\n", ""}},
         1,
         {" NAME FILE wel.nam NAMES NO FLOW PACKAGE: ADD A LINE FOR ONE OF BCF OR GFD (ITS TYPE, A UNIT AND ITS "
          "FILE), OR LEAVE THE SUBSURFACE OUT WITH INOGWS = 1 IN THE GRID RECORD OF THE BASIC FILE AND THE PG4 "
          "SOLVER.  STOPPING!"}},
        {"a transport run without a solver of the global system",
         {{"r.bas", "         1         1        11         1         4",
           "         1         1        11         1         4         1"}},
         1,
         {" *** TRANSPORT NEEDS SOLVER, SO SET IUNIT 13, 34 OR 35 > 0  AND GIVE INPUT FILE FOR PCG, LMG OR PCG5 "
          "SOLVER. **********",
          " NAME FILE wel.nam NAMES NO SOLVER OF THE GLOBAL SYSTEM: ADD A LINE FOR ONE OF PG4, LMG OR PG5 (ITS "
          "TYPE, A UNIT AND ITS FILE)"}},
        {"no stress period: the run ends after its input, and says so",
         {{"r.bas", "        11         1         4", "        11         0         4"}},
         0,
         {" File r.bas, line 3: NPER IS 0: NO STRESS PERIOD IS SIMULATED; THE RUN ENDS AFTER ITS INPUT IS READ"}},
        {"an array on a unit that no line of the name file opens",
         {{"r.bcf", "CONSTANT 100.0", "EXTERNAL 77 1.0 (FREE) -1"}},
         1,
         {"  ERROR OPENING --  FILE NAME: r.2DR", "     UNIT # =   77  STOPPING!",
          " UNIT 77 IS OPENED BY NO LINE OF THE NAME FILE, SO ITS FILE NAME IS FORMED FROM THE BASE NAME, AND r.2DR "
          "DOES NOT EXIST",
          " File r.bcf, line 6:", " EXTERNAL 77 1.0 (FREE) -1"}},
        {"a binary array file cut short",
         {{"r.bas", "CONSTANT      100.0", "OPEN/CLOSE h.bin 1.0 (BINARY) -1"}},
         1,
         {" Error: End of the file", " In reading the 11 values of the binary array INITIAL HEAD FOR LAYER   1",
          " File h.bin ended, while reading a binary record"},
         {{"h.bin", binary_heads(2)}}},
        {"transport files in a flow-only run",
         {{"wel.nam", "DATA(BINARY) 40 r.cbb", "DATA(BINARY) 40 r.cbb\nBTN 30 r.drn\nHCN 31 r.ghb"}},
         0,
         {" BTN AND HCN FILES ARE NOT READ: RUN_MODE IS 0 (FLOW ONLY); RUN_MODE 1 (FLOW AND TRANSPORT) OR 2 "
          "(TRANSPORT FROM SAVED FLOWS), THE SIXTH FIELD OF THE GRID RECORD OF THE BASIC FILE, READS THEM"}},
    };
    run_cases(cases);

    // The missing input file is not created, and the well file named with
    // unit 0 keeps its content (a file on unit 0 would take the console).
    ProgramModelRun missing(FIXTURE, {{"wel.nam", "WEL 21 r.wel", "WEL 21 r.wex"}});
    missing.run("wel.nam");
    EXPECT_FALSE(fs::exists(missing.path("r.wex")));
    ProgramModelRun console(FIXTURE, {{"wel.nam", "WEL 21 r.wel", "WEL 0 r.wel"}});
    const std::string wells = read_text(console.path("r.wel"));
    console.run("wel.nam");
    EXPECT_EQ(read_text(console.path("r.wel")), wells);
}

// A tab separates words, free-format values and the fields of the name file
// as a blank does; in a fixed-column field it stops the read.
// An array with fewer values than it needs says which array it is (its
// name and layer), how many values it needs and how many were read before
// the next array's control record, a line that does not read, or the end
// of the file: for every form of the values (in the package file, on a
// unit of the name file, in a file of its own, binary).
TEST(ShortArrays, NameTheArrayAndHowManyValuesItNeedsAndFound) {
    run_cases({
        {"in the package file, before the next control record",
         {{"r.bcf", "CONSTANT 10.0\nCONSTANT 10.0", "INTERNAL 1.0 (FREE) -1\n10 10 10 10\nCONSTANT 10.0"}},
         1,
         {" Error: In reading the input file", " File r.bcf, line 6:", " CONSTANT 10.0",
          " DELR needs 11 values: 4 were read before the control record of the next array"}},
        {"in the package file, before the end of the file",
         {{"r.bcf", "CONSTANT 100.0", "INTERNAL 1.0 (FREE) -1\n100 100 100"}},
         1,
         {" Error: End of the file", " File r.bcf ended after line 7, while reading values in free format",
          " TRANSMIS. ALONG ROWS OF LAYER 1 needs 11 values: 3 were read before the end of the file"}},
        {"in fixed columns, before the next control record",
         {{"r.bcf", "CONSTANT 10.0\nCONSTANT 10.0",
           "INTERNAL 1.0 (4F10.0) -1\n        10        10        10        10\nCONSTANT 10.0"}},
         1,
         {" Error: In reading the input file", " File r.bcf, line 6:", " CONSTANT 10.0",
          " DELR needs 11 values: 4 were read before the control record of the next array"}},
        {"before a line that does not read",
         {{"r.bas", "-1 1 1 1 1 1 1 1 1 1 1", "-1 1 1 1 1 1 1 1"}},
         1,
         {" Error: In reading the input file", " File r.bas, line 8:", "     -999.0       0.0",
          " BOUNDARY ARRAY OF LAYER 1 needs 11 values: 8 were read, and value 9 does not read: \"-999.0\""}},
        {"in a file of its own",
         {{"r.bas", "CONSTANT      100.0", "OPEN/CLOSE h.txt 1.0 (FREE) -1"}},
         1,
         {" Error: End of the file", " File h.txt ended after line 1, while reading values in free format",
          " INITIAL HEAD OF LAYER 1 needs 11 values: 5 were read before the end of the file"},
         {{"h.txt", "100 100 100 100 100\n"}}},
        {"on a unit of the name file",
         {{"r.bas", "CONSTANT      100.0", "EXTERNAL 50 1.0 (FREE) -1"},
          {"wel.nam", "DATA(BINARY) 40 r.cbb", "DATA(BINARY) 40 r.cbb\nDATA 50 h.txt"}},
         1,
         {" Error: End of the file", " File h.txt ended after line 2, while reading values in free format",
          " INITIAL HEAD OF LAYER 1 needs 11 values: 7 were read before the end of the file"},
         {{"h.txt", "100 100 100 100 100\n100 100\n"}}},
        {"binary",
         {{"r.bas", "CONSTANT      100.0", "OPEN/CLOSE h.bin 1.0 (BINARY) -1"}},
         1,
         {" Error: End of the file", " In reading the 11 values of the binary array INITIAL HEAD FOR LAYER   1",
          " File h.bin ended, while reading a binary record",
          " INITIAL HEAD OF LAYER 1 needs 11 values: 2 were read before the end of the file"},
         {{"h.bin", binary_heads(2)}}},
    });
}

// A fixed-column record that does not read names the value that did not
// (its number and columns) and says how many values the record needs, and
// how many the line holds when it holds fewer; a free-format record that
// ends early says how many of its values were read.
TEST(ShortRecords, NameTheValueThatDidNotReadAndTheCounts) {
    run_cases({
        {"fixed columns, fewer values than fields, written apart",
         {{"r.pcg", "    1.0E-6      0.01       1.0         0         1         2", "1.0E-6 0.01 1.0 0 1"}},
         1,
         {" Error: In reading the input file", " File r.pcg, line 2:", " 1.0E-6 0.01 1.0 0 1",
          " The read needs 6 values, each in its own columns: value 1, columns 1-10, does not read; the line holds 5 "
          "words"}},
        {"fixed columns, a value in the columns of the one before",
         {{"r.pcg", "    1.0E-6      0.01       1.0         0         1         2",
           "    1.0E-6      0.01       1.0      0.0          1         2"}},
         1,
         {" Error: In reading the input file", " File r.pcg, line 2:",
          "     1.0E-6      0.01       1.0      0.0          1         2",
          " The read needs 6 values, each in its own columns: 3 were read, and value 4, columns 31-40, does not read"}},
        {"free format, the file ends before the record's values",
         {{"r.bas", "\n         1         0", "FREE\n         1         0"},
          {"r.bas", "       1.0         1       1.0                   0", "1.0 1"}},
         1,
         {" Error: End of the file", " File r.bas ended after line 10, while reading values in free format",
          " The read needs 5 values: 2 were read before the end of the file"}},
    });
}

TEST(Tabs, SeparateLikeBlanksButStopAFixedColumnRead) {
    const std::vector<Case> cases = {
        {"between the words of the name file",
         {{"wel.nam", "WEL 21 r.wel", "WEL\t21\tr.wel"}, {"wel.nam", "BCF 11 r.bcf", "\tBCF 11\t r.bcf"}},
         0,
         {END_LINE}},
        {"in an array control record and in free-format values",
         {{"r.bas", "INTERNAL 1 (FREE) -1\n-1 1 1 1 1 1 1 1 1 1 1",
           "INTERNAL\t1\t(FREE)\t-1\n-1\t1\t1\t1\t1\t1\t1\t1\t1\t1,\t1"}},
         0,
         {END_LINE}},
        {"in the fixed-column grid record",
         {{"r.bas", "         1         1        11         1         4", "1\t1\t11\t1\t4"}},
         1,
         {" Error: In reading the input file", " File r.bas, line 3:", " 1\t1\t11\t1\t4", TAB_LINE}},
        {"in a fixed-column array control record",
         {{"r.bcf", "CONSTANT 100.0", "0\t100.0"}},
         1,
         {" ERROR READING ARRAY CONTROL RECORD FOR     TRANSMIS. ALONG ROWS FOR LAYER   1:", " 0\t100.0",
          " File r.bcf, line 6", TAB_LINE}},
        {"in a fixed-column well record",
         {{"r.wel", "         1         1        11     -50.0", "1\t1\t11\t-50.0"}},
         1,
         {" Error: In reading the input file", " File r.wel, line 3:", " 1\t1\t11\t-50.0", TAB_LINE}},
    };
    run_cases(cases);
}

// A real value that is not a finite number, in a fixed-column field, a
// free-format array or a word, stops the read naming the file, the line and
// the value.
TEST(NotFiniteValues, AreRefusedWithTheFileAndTheLine) {
    const std::vector<Case> cases = {
        {"beyond the 4-byte range in a fixed-column field",
         {{"r.bas", "    -999.0       0.0", "      1E39       0.0"}},
         1,
         {" Error: In reading the input file", " File r.bas, line 8:", "       1E39       0.0",
          " The value \"1E39\" is not a finite number: it is beyond the range of a 4-byte real"}},
        {"a NaN among free-format values",
         {{"r.bas", "CONSTANT      100.0", "INTERNAL 1.0 (FREE) -1\n100 100 NaN 100 100 100 100 100 100 100 100"}},
         1,
         {" Error: In reading the input file", " File r.bas, line 10:", " 100 100 NaN 100 100 100 100 100 100 100 100",
          " The value \"NaN\" is not a finite number"}},
        {"an infinity as the constant of an array",
         {{"r.bcf", "CONSTANT 100.0", "CONSTANT INF"}},
         1,
         {" FILE UNIT  11 : ERROR CONVERTING \"INF\" TO A REAL NUMBER IN LINE:", " CONSTANT INF",
          " The value \"INF\" is not a finite number", " File r.bcf, line 6"}},
        {"beyond the 4-byte range in a fixed-column array control record",
         {{"r.bcf", "CONSTANT 100.0", "         0      1E39"}},
         1,
         {" ERROR READING ARRAY CONTROL RECORD FOR     TRANSMIS. ALONG ROWS FOR LAYER   1:",
          "          0      1E39", " File r.bcf, line 6",
          " The value \"1E39\" is not a finite number: it is beyond the range of a 4-byte real"}},
        {"a closure beyond the 4-byte range",
         {{"r.pcg", "    1.0E-6", "   1.0E309"}},
         1,
         {" Error: In reading the input file", " File r.pcg, line 2:",
          "    1.0E309      0.01       1.0         0         1         2",
          " The value \"1.0E309\" is not a finite number: it is beyond the range of a 4-byte real"}},
    };
    run_cases(cases);
}

}  // namespace input_mistakes_test
}  // namespace pelorin::test

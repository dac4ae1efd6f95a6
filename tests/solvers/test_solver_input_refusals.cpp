// Solver input without meaning is refused where it is read, naming the
// file, the line, the item, the value and what is accepted: one edit of a
// small model per case, exit status 1, nothing written.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/program_model_run.hpp"

namespace pelorin::test {
namespace solver_input_refusals_test {

// The strip of the two transmissivities, solved by SIP; a case may put
// another solver's records into its solver file and name that solver.
const std::string STRIP = "tests/models/m1h_two_transmissivities";
const std::string SIP_RECORDS = "       200         5\n       1.0    1.0E-6         1       0.0         1\n";

std::vector<FileEdit> solver(const std::string& type, const std::string& records) {
    return {{"m1h.nam", "SIP 19 m1h.sip", type + " 19 m1h.sip"}, {"m1h.sip", SIP_RECORDS, records}};
}

TEST(SolverInputRefusals, MeaninglessSettingsAreRefusedWhereTheyAreRead) {
    struct Case {
        const char* what;
        std::vector<FileEdit> edits;
        std::string refusal;
    };
    const Case cases[] = {
        // Before: the step failed only after all 200 iterations, exit status 2.
        {"SIP closure 0", {{"m1h.sip", "    1.0E-6", "       0.0"}},
         " File m1h.sip, line 2: HCLOSE IS 0.0; IT MUST BE ABOVE 0"},
        // Before: iteration parameters that are not numbers.
        {"SIP negative seed for parameters from the seed",
         {{"m1h.sip", "         1       0.0         1", "         0      -0.5         1"}},
         " File m1h.sip, line 2: WSEED IS -0.5; IT MUST LIE IN (0, 1]"},
        // Before: the iteration diverged.
        {"SOR overrelaxation 2.5", solver("SOR", "       200\n       2.5    1.0E-6         1\n"),
         " File m1h.sip, line 2: ACCL IS 2.5; IT MUST LIE IN (0, 2]"},
        {"DE4 negative closure",
         solver("DE4", "1 0 0 0\n         1         0       1.0    -0.010         1\n"),
         " File m1h.sip, line 2: HCLOSE IS -0.01; IT MUST NOT BE NEGATIVE"},
        {"PG2 residual closure 0",
         solver("PG2", "        50        20         1\n    1.0E-6       0.0       1.0         0         1         2\n"),
         " File m1h.sip, line 2: RCLOSE IS 0.0; IT MUST BE ABOVE 0"},
        {"PG2 modification weight 1.5",
         solver("PG2", "        50        20         1\n    1.0E-6    1.0E-6       1.5         0         1         2\n"),
         " File m1h.sip, line 2: RELAXATION FACTOR IS 1.5; IT MUST LIE IN [0, 1]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        expect_refused(STRIP, c.edits, "m1h.nam", "m1h.lst", c.refusal);
    }
}

// The solvers' own refusals of their settings name the record that holds
// the setting. Before each mend: the same words without a file or a line.
TEST(SolverInputRefusals, SolverRefusalsNameTheirRecord) {
    struct Case {
        const char* what;
        std::vector<FileEdit> edits;
        std::string refusal;
    };
    const std::string pg5_first = "       100       100         0         0         0         0         0\n";
    const Case cases[] = {
        {"SIP without iterations", {{"m1h.sip", "       200         5", "         0         5"}},
         " File m1h.sip, line 1: SIP1 ERROR: MAXIMUM ITERATIONS (MXITER) IS       0; AT LEAST  1 REQUIRED.  STOPPING!"},
        {"SIP with one iteration parameter", {{"m1h.sip", "       200         5", "       200         1"}},
         " File m1h.sip, line 1: SIP1 ERROR: NUMBER OF ITERATION PARAMETERS IS       1; AT LEAST  2 REQUIRED.  STOPPING!"},
        {"SOR without iterations", solver("SOR", "         0\n       1.0    1.0E-6         1\n"),
         " File m1h.sip, line 1: SOR1 ERROR: MAXIMUM ITERATIONS (MXITER) IS       0; AT LEAST  1 REQUIRED.  STOPPING!"},
        {"PG2 without inner iterations",
         solver("PG2", "        50         0         1\n    1.0E-6    1.0E-6       1.0         0         1         2\n"),
         " File m1h.sip, line 1: PCG2 ERROR: INNER ITERATIONS PER CALL IS       0; AT LEAST  1 REQUIRED.  STOPPING!"},
        {"DE4 IFREQ 7", solver("DE4", "1 0 0 0\n         7         0       1.0     0.010         1\n"),
         " File m1h.sip, line 2: INVALID VALUE FOR IFREQ PARAMETER:       7"},
        {"PG5 without inner iterations",
         solver("PG5", "       100         0         0         0         0         0         0\n"
                       "    1.0E-6         0         0         1         0         0         0         0\n"),
         " File m1h.sip, line 1: PCG5 ERROR: MAXIMUM ITERATIONS PER CALL TO PCG5 IS       0; AT LEAST  1 REQUIRED."
         "  STOPPING!"},
        {"PG5 acceleration 2",
         solver("PG5", pg5_first + "    1.0E-6         0         0         1         2         0         0         0\n"),
         " File m1h.sip, line 2: IACCELS > 1 NOT ALLOWED IN PCG5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        expect_refused(STRIP, c.edits, "m1h.nam", "m1h.lst", c.refusal);
    }
}

// A preconditioning type of PG2 other than 1 and 2 runs the plain
// incomplete Cholesky factor, and the run says so.
TEST(SolverInputRefusals, UnlistedPreconditionerOfPg2IsNamedOnTheConsole) {
    ProgramModelRun run(STRIP,
                        solver("PG2", "        50        20         7\n    1.0E-6    1.0E-6       1.0         0         1         2\n"));
    const RunResult r = run.run("m1h.nam");
    EXPECT_EQ(r.exit_status, 0) << r.console;
    const std::string notice =
        " PCG2: PRECONDITIONING TYPE    7 IS NEITHER 1 NOR 2; THE PLAIN INCOMPLETE CHOLESKY FACTOR IS USED";
    EXPECT_NE(r.console.find(notice), std::string::npos) << r.console;
    const std::vector<std::string> lines = run.lines("m1h.lst");
    EXPECT_NE(std::find(lines.begin(), lines.end(), notice), lines.end());
}

}  // namespace solver_input_refusals_test
}  // namespace pelorin::test

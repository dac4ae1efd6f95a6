// Basic transport input without physical meaning is refused where it is
// read: one edit of a small transport model per case, the refusal naming
// the file, the line, the item, the value and what is accepted, exit
// status 1, and no output file with content.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/program_model_run.hpp"

namespace pelorin::test {
namespace transport_input_refusals_test {

TEST(TransportInputRefusals, MeaninglessValuesAreRefusedWhereTheyAreRead) {
    struct Case {
        const char* what;
        std::vector<FileEdit> edits;
        std::string refusal;   // the listing line, as the console shows it too
    };
    // Five cells of one row; the basic transport file reads the bottom and
    // top (lines 3, 4), the dispersivity (5), the porosity (6), the
    // diffusion coefficient (7), the decay (8, 9) and the initial
    // concentration (10).
    const std::string fixture = "tests/models/transport_closed_cell";
    // NAPL partitioning turned on: the NAPL record (line 2) with the given
    // initialisation and density-averaging codes, then the constants.
    const auto napl_record = [](const char* iinit, const char* idensav) {
        return FileEdit{"cc.btn",
                        "         0         1         0         0         1         0         0         0         0"
                        "         0\n",
                        "         0         1         0         0         1         0         0         2         0"
                        "         0\n       0.0       100         3" +
                            std::string(iinit) + "    1.0E-6" + idensav +
                            "       0.0       0.0   1.0E-12\n    1000.0       1.2       0.0       0.0  101325.0"
                            "      9.81\n"};
    };
    const Case cases[] = {
        // Before each mend the run went on to the end with exit status 0.
        {"negative porosity", {{"cc.btn", "CONSTANT 0.25", "CONSTANT -1.0"}},
         " File cc.btn, line 6: POROSITY OF LAYER 1 IS -1.0 AT ROW 1, COLUMN 1; IT MUST LIE IN (0, 1]"},
        {"porosity above 1", {{"cc.btn", "CONSTANT 0.25", "CONSTANT 1.5"}},
         " File cc.btn, line 6: POROSITY OF LAYER 1 IS 1.5 AT ROW 1, COLUMN 1; IT MUST LIE IN (0, 1]"},
        {"negative dispersivity", {{"cc.btn", "CONSTANT 0.0\nCONSTANT 0.25", "CONSTANT -2.0\nCONSTANT 0.25"}},
         " File cc.btn, line 5: LONG. DISPERSIVITY OF LAYER 1 IS -2.0 AT ROW 1, COLUMN 1; IT MUST NOT BE NEGATIVE"},
        {"negative diffusion coefficient", {{"cc.btn", "\n       0.0\n", "\n      -1.0\n"}},
         " File cc.btn, line 7: DIFF. COEFF. OF SPECIES 1 IS -1.0; IT MUST NOT BE NEGATIVE"},
        {"retardation code 3",
         {{"cc.btn", "         0         1         0         0         1", "         3         1         0         0         1"}},
         " File cc.btn, line 1: LINR IS 3; IT MUST BE 0, 1 OR 2"},
        // Before these three mends the unlisted codes were taken and the
        // read went on: an initialisation that flashes the cells without
        // dividing or flashing their concentrations, a density code taken as
        // 1, and a cross-dispersion code that iterates without the terms
        // (that run ended with exit status 0).
        {"concentration initialisation 3", {napl_record("         3", "         1")},
         " File cc.btn, line 2: IINIT IS 3; IT MUST BE 0, 1 OR 2"},
        {"density averaging 2", {napl_record("         2", "         2")},
         " File cc.btn, line 2: IDENSAV IS 2; IT MUST BE 0 OR 1"},
        {"negative cross-dispersion code",
         {{"cc.btn", "       0.5         0         0", "       0.5         0        -1"}},
         " File cc.btn, line 2: ICROSS IS -1; IT MUST BE 0 OR 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        expect_refused(fixture, c.edits, "cc.nam", "cc.lst", c.refusal);
    }
}

// The refusals of the basic transport file about cells of the flow model,
// constants per layer and the parents of chain decay name the record they
// refuse. Before each mend: the same words without a file or a line.
TEST(TransportInputRefusals, BasicTransportRefusalsNameTheirRecord) {
    struct Case {
        const char* what;
        std::string name_file;
        std::vector<FileEdit> edits;
        std::string refusal;
    };
    const std::string fixture = "tests/models/transport_closed_cell";
    // Three species decaying in a chain, parents read per species: the
    // count of species 1 follows its initial concentration (line 10).
    const std::vector<FileEdit> chain = {{"chain.btn", "         3         1         0", "         3         2         0"}};
    const Case cases[] = {
        {"a cell of no thickness", "cc", {{"cc.btn", "CONSTANT 0.0\nCONSTANT 1.0\n", "CONSTANT 0.0\nCONSTANT 0.0\n"}},
         " File cc.btn, line 4: BTN: THICKNESS TRANSPORT_TOP - TRANSPORT_BOTTOM =   0.00000     OF ACTIVE CELL (LAYER"
         "    1, ROW    1, COLUMN    1) IS NOT ABOVE 0 -- STOPPING"},
        {"a decay rate that varies within the layer", "cc", {{"cc.btn", "         0       0.1", "         1       0.1"}},
         " File cc.btn, line 8: IDCYTYP=1, LOCATION DEPENDENCY IS NOT ALLOWED"},
        {"more parents than species", "chain",
         joined_edits(chain, {{"chain.btn", "         0       0.0\nCONSTANT 1.0\n",
                               "         0       0.0\nCONSTANT 1.0\n         5\n"}}),
         " File chain.btn, line 11: BTN: NUMBER OF PARENTS OF SPECIES   1 =         5 IS OUTSIDE 0 TO NSPECI =   3 --"
         " STOPPING"},
        {"a parent that is no species", "chain",
         joined_edits(chain, {{"chain.btn", "         0       0.0\nCONSTANT 1.0\n",
                               "         0       0.0\nCONSTANT 1.0\n         1\n         7\n       1.0\n"}}),
         " File chain.btn, line 12: BTN: PARENT   1 OF SPECIES   1 IS SPECIES         7, OUTSIDE 1 TO NSPECI =   3 --"
         " STOPPING"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        expect_refused(fixture, c.edits, c.name_file + ".nam", c.name_file + ".lst", c.refusal);
    }
}

// The refusals of the prescribed-concentration and prescribed-head
// concentration files name the record that holds the fault. Before each
// mend: the same words without a file or a line.
TEST(TransportInputRefusals, ConcentrationListRefusalsNameTheirRecord) {
    struct Case {
        const char* what;
        FileEdit edit;
        std::string refusal;
    };
    // 201 cells of one row and one species. The PCN file: the maximum
    // (line 1), the counts (2) and one entry (3); the HCN file: the budget
    // unit (1), the counts (2) and two subsurface records (3, 4).
    const std::string fixture = "tests/models/transport_column";
    const std::string pcn_counts = "         1\n         1         0         0\n";
    const std::string pcn_entry = "         1         1         1       1.0         1         0\n";
    const std::string hcn_counts = "         0\n         2         0         0\n";
    const std::string hcn_second = "         1         1       201       0.0\n";
    const Case cases[] = {
        {"a negative PCN maximum", {"c.pcn", pcn_counts, "        -1\n         1         0         0\n"},
         " File c.pcn, line 1: PCN: MXPCONC =        -1 IS NEGATIVE -- STOPPING"},
        {"more PCN entries than the maximum", {"c.pcn", pcn_counts, "         1\n         2         0         0\n"},
         " File c.pcn, line 2: NPCONC(       2) IS GREATER THAN MXPCONC(       1)"},
        {"a PCN column beyond the grid",
         {"c.pcn", pcn_entry, "         1         1       202       1.0         1         0\n"},
         " File c.pcn, line 3: PCN: STRESS PERIOD    1, ENTRY       1: COLUMN =       202 IS OUTSIDE         1 TO"
         "       201 -- STOPPING"},
        {"a PCN species the run does not have",
         {"c.pcn", pcn_entry, "         1         1         1       1.0         2         0\n"},
         " File c.pcn, line 3: PCN: STRESS PERIOD    1, ENTRY       1: SPECIES =         2 IS OUTSIDE         1 TO"
         "         1 -- STOPPING"},
        {"more HCN records than nodes", {"c.hcn", hcn_counts, "         0\n       202         0         0\n"},
         " File c.hcn, line 2: NHCONC(     202) IS GREATER THAN TOTAL NO. OF CONSTANT HEAD CELLS(     201)"},
        {"an HCN row beyond the grid", {"c.hcn", hcn_second, "         1         2       201       0.0\n"},
         " File c.hcn, line 4: HCN: STRESS PERIOD    1, SUBSURFACE RECORD       2: ROW =         2 IS OUTSIDE"
         "         1 TO         1 -- STOPPING"},
        {"an HCN overland record in a run without overland flow",
         {"c.hcn", "         2         0         0\n" + std::string("         1         1         1       1.0\n") +
                       hcn_second,
          "         2         1         0\n" + std::string("         1         1         1       1.0\n") +
              hcn_second + "         1         1       1.0\n"},
         " File c.hcn, line 5: HCN: STRESS PERIOD    1, OVERLAND RECORD       1: ROW =         1 IS OUTSIDE"
         "         1 TO         0 -- STOPPING"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        expect_refused(fixture, {c.edit}, "c.nam", "c.lst", c.refusal);
    }
}

// The tolerances of the reaction integrator cannot be negative.
TEST(TransportInputRefusals, NegativeReactionTolerancesAreRefused) {
    const std::string fixture = "tests/models/rct_decay_chain";
    expect_refused(fixture,
                   {{"dc.rct", "1.0E-12 1.0E-9\n1.0E-12 1.0E-9\n1.0E-12", "1.0E-12 1.0E-9\n1.0E-12 -1.0E-9\n1.0E-12"}},
                   "dc.nam", "dc.lst",
                   " File dc.rct, line 24: RELATIVE TOL OF COMPONENT 2 IS -1E-09; IT MUST NOT BE NEGATIVE");
}

// Salt chemistry: its tolerances, soil parameters and gas content.
TEST(TransportInputRefusals, MeaninglessSaltChemistryInputIsRefused) {
    struct Case {
        const char* what;
        FileEdit edit;
        std::string refusal;
    };
    const std::string fixture = "tests/models/slc_empty_step";
    const Case cases[] = {
        {"tolerance 0", {"se.slc", "\n0.001\n", "\n0.0\n"},
         " File se.slc, line 2: SALTCHEM TOLERANCE OF COMPONENT 1 IS 0.0; IT MUST BE ABOVE 0"},
        {"negative exchange capacity", {"se.slc", "CONSTANT 100.0", "CONSTANT -100.0"},
         " File se.slc, line 6: CEC (meq/kg soil) OF LAYER 1 IS -100.0 AT ROW 1, COLUMN 1; IT MUST NOT BE NEGATIVE"},
        {"CO2 fraction above 1", {"se.slc", "CONSTANT 0.01", "CONSTANT 1.5"},
         " File se.slc, line 16: CO2(vol frac gas phase) OF LAYER 1 IS 1.5 AT ROW 1, COLUMN 1; IT MUST LIE IN [0, 1]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        expect_refused(fixture, {c.edit}, "se.nam", "se.lst", c.refusal);
    }
}

// Salt chemistry that asks for more outer iterations than the reactions
// were laid out for is refused where it asks. Before: the outer test of the
// reactions ran past its tables and the run aborted.
TEST(TransportInputRefusals, SaltChemistryCannotRaiseTheOuterIterationsOfTheReactions) {
    const std::string fixture = "tests/models/rct_slc_outer";
    expect_refused(fixture, {}, "r.nam", "r.lst",
                   " File r.slc, line 1: MXOUTITR IS 3, ABOVE THE 1 OUTER ITERATIONS OF THE TRANSPORT AND THE"
                   " REACTION FILE (RCT); GIVE THE REACTION FILE THE SAME MXOUTITR");
    // With the same count in the reaction file the pair runs.
    ProgramModelRun run(fixture, {{"r.rct", "    5   19    0    1    0    0", "    5   19    0    3    0    0"},
                                  {"r.rct", "1.0E-12 1.0E-9\n1.0E-12 1.0E-9\n1.0E-12 1.0E-9\n1.0E-12 1.0E-9\n",
                                   "1.0E-12 1.0E-9\n1.0E-12 1.0E-9\n1.0E-12 1.0E-9\n1.0E-12 1.0E-9\n0.001 0.001 0.001 0.001\n"}});
    const RunResult r = run.run("r.nam");
    EXPECT_EQ(r.exit_status, 0) << r.console;
}

}  // namespace transport_input_refusals_test
}  // namespace pelorin::test

// Rules of the transport step: time weight, dispersion sub-steps, row
// guards, output flags, labels and the iteration report.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "basic/shared_data.hpp"
#include "transport/tra1_output.hpp"
#include "transport/tra1_solve.hpp"

namespace pelorin::test {
namespace test_tra1_step_test {

// Checks the rules of one transport step by calling the step functions on small hand-filled states
// and comparing them with worked values. The first four groups need only plain arguments or a few
// fields: the time weight and sub-step count, the output flags, the printed labels, and the
// decision to factorise again. The row guards run on an assembled three-cell matrix, so layout and
// pattern must exist before any coefficient is set. The report test writes through a Fortran-style
// unit into a temporary directory and reads the text back. No state passes from one case to the
// next, so a row can be added or moved freely.
TEST(TransportTimeWeight, ComputedSetAndDefaultWeights) {
    struct Case {
        float thetrd;
        int iaclvl;
        double courant;
        float expected;
    };
    const Case cases[] = {
        {0.0f, 2, 4.0, 0.875f},      // 1 - 0.5/4
        {0.0f, 2, 0.5, 0.5f},        // the formula gives 0: floor 0.5
        {0.0f, -2, 4.0, 0.875f},     // the explicit limiter too
        {0.0f, 1, 4.0, 0.5f},        // upstream/midstream: always 0.5
        {0.5e-6f, 2, 4.0, 0.875f},   // below 1e-6 counts as unset
        {0.7f, 2, 4.0, 0.7f},        // a set weight wins
        {0.0f, 2, 1.0e-11, 0.5f},    // no flow
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(tra1_time_weight(c.thetrd, c.iaclvl, c.courant), c.expected)
            << c.thetrd << " " << c.iaclvl << " " << c.courant;
}

TEST(TransportTimeWeight, DispersionSubSteps) {
    EXPECT_EQ(tra1_dispersion_substeps(10.0, 3.0), 4);   // int(10/3 + 1): 4 sub-steps of 2.5
    EXPECT_EQ(tra1_dispersion_substeps(9.0, 3.0), 4);    // exactly 3 limits still adds one
    // 2.9/3 + 1 is 1.97, which truncates to 1, so a step under the limit stays whole.
    EXPECT_EQ(tra1_dispersion_substeps(2.9, 3.0), 1);
}

TEST(TransportOutputFlags, OutputControlAndAtoRules) {
    struct Case {
        int ato_unit, output_step, iatoend, kstp;
        std::array<int, 3> requested;   // print, budget, flow term
        // The last two entries are swapped against the request, so {1, 2, 3} comes back as {1, 3,
        // 2}.
        std::array<int, 3> expected;    // print, flow term, budget
    };
    // A negative request such as -3 stands for every third step. Under ATO it gives 1 at KSTP 3 or
    // 6 even when the step is not an output step, while positive requests drop to 0 there.
    const Case cases[] = {
        {0, 0, 0, 5, {1, 2, 3}, {1, 3, 2}},       // no ATO: copies
        {22, 1, 0, 3, {1, -3, 1}, {1, 1, 1}},     // output step, KSTP a multiple of 3
        {22, 1, 0, 4, {1, -3, 1}, {1, 1, -3}},    // output step otherwise: the request itself
        {22, 0, 0, 6, {1, -3, 1}, {0, 0, 1}},     // not an output step: only the multiple
        {22, 0, 0, 7, {1, -3, 1}, {0, 0, 0}},
        {22, 1, 1, 4, {1, 0, 0}, {1, 0, 1}},      // end of the period: budget
    };
    for (const Case& c : cases) {
        SharedData s;
        // The unit table is zero-based here, so index 21 is entry 22; a zero in it means ATO is
        // off.
        s.IUNIT[21] = c.ato_unit;
        // Both entries get the same value, so the result does not depend on which of them is read.
        s.ATO_OUTPUT_STEP = {c.output_step, c.output_step};
        s.IATOEND = c.iatoend;
        s.KSTP = c.kstp;
        s.TRANSPORT_OUTPUT_FLAGS = c.requested;
        EXPECT_EQ(tra1_step_output_flags(s), c.expected) << "KSTP " << c.kstp;
        TRA1_OUTPUT_FLAGS(s);
        // The stored flags go back to the order of the request (print, budget, flow term), hence
        // the indices 0, 2, 1.
        const std::array<int, 3> density{c.expected[0], c.expected[2], c.expected[1]};
        EXPECT_EQ(s.TRANSPORT_STEP_FLAGS, density);
    }
}

TEST(TransportOutputLabels, SpeciesFieldOfEveryLabel) {
    // An eight-character stem, SPECI, a blank and a left-justified two-character number make 16
    // characters. 35 is still printed as a number; from 36 on the cases expect a question mark.
    EXPECT_EQ(tra1_layer_label("CONC  M ", 1), "CONC  M SPECI 1 ");
    EXPECT_EQ(tra1_layer_label("CONC  M ", 12), "CONC  M SPECI 12");
    EXPECT_EQ(tra1_layer_label("CONC  M ", 35), "CONC  M SPECI 35");
    EXPECT_EQ(tra1_layer_label("CONC  M ", 36), "CONC  M SPECI ? ");
    EXPECT_EQ(tra1_layer_label("CONC  M ", 40), "CONC  M SPECI ? ");
    EXPECT_EQ(tra1_layer_label("CONC IM ", 12), "CONC IM SPECI 12");
    EXPECT_EQ(tra1_layer_label("IMMOBILE", 1), "IMMOBILESPECI 1 ");
    // These stems get a blank after them, so the species word is cut to SPEC to stay at 16: 8 + 1
    // + 4 + 1 + 2.
    const std::string species4 = std::string("SPECIES").substr(0, 4);
    for (const char* stem : {"OLF CONC", "CHF CONC", "WL5 CONC"}) {
        EXPECT_EQ(tra1_domain_label(stem, 1), std::string(stem) + " " + species4 + " 1 ");
        EXPECT_EQ(tra1_domain_label(stem, 12), std::string(stem) + " " + species4 + " 12");
        EXPECT_EQ(tra1_domain_label(stem, 40), std::string(stem) + " " + species4 + " ? ");
        EXPECT_EQ(tra1_domain_label(stem, 40).size(), 16u);
    }
}


// When the PCG4 path factorises again. Base: a steady period, one species,
// no sorption, IACLVL 1, step 2, DELT as in the previous step, first inner
// iteration, the matrix built at the weight in use.
TEST(TransportPcg4Factors, KeptWhileTheSteadyMatrixIsUnchanged) {
    struct Case {
        const char* name;
        int iss, nspeci, linr, iaclvl, kstp, iteration, converged, substeps;
        double delt;
        float weight, built_with;
        bool expected;
    };
    // A changed DELT counts only on the first inner iteration: the same 0.5 against 1.0 gives true
    // at iteration 1 and false at iteration 2. Step 1, nonlinear sorption, a transient period and
    // a second species each force a new factorisation by themselves. In the two sub-step rows the
    // length also changes, but only the weight 0.4 leads to one.
    const Case cases[] = {
        {"first step", 1, 1, 0, 1, 1, 1, 1, 0, 1.0, 0.5f, 0.5f, true},
        {"same step length", 1, 1, 0, 1, 2, 1, 1, 0, 1.0, 0.5f, 0.5f, false},
        {"new step length", 1, 1, 0, 1, 2, 1, 1, 0, 0.5, 0.5f, 0.5f, true},
        {"later inner iteration", 1, 1, 0, 1, 2, 2, 0, 0, 0.5, 0.5f, 0.5f, false},
        {"later inner iteration of step 1", 1, 1, 0, 1, 1, 2, 0, 0, 1.0, 0.5f, 0.5f, true},
        {"nonlinear sorption", 1, 1, 2, 1, 2, 2, 0, 0, 1.0, 0.5f, 0.5f, true},
        {"transient period", 0, 1, 0, 1, 2, 1, 1, 0, 1.0, 0.5f, 0.5f, true},
        {"two species", 1, 2, 0, 1, 2, 1, 1, 0, 1.0, 0.5f, 0.5f, true},
        {"limiter, weight changed", 1, 1, 0, 2, 2, 1, 1, 0, 1.0, 0.6f, 0.5f, true},
        {"limiter, weight kept", 1, 1, 0, 2, 2, 1, 1, 0, 1.0, 0.5f, 0.5f, false},
        {"sub-step of a new length, weight 0.5", 1, 1, 0, 1, 2, 1, 1, 2, 0.5, 0.5f, 0.5f, false},
        {"sub-step of a new length, weight 0.4", 1, 1, 0, 1, 2, 1, 1, 2, 0.5, 0.4f, 0.4f, true},
    };
    for (const Case& c : cases) {
        SharedData s;
        TransportPackage p;
        TransportDriver d;
        s.ISS = c.iss;
        s.NSPECI = c.nspeci;
        s.KSTP = c.kstp;
        s.DELT = c.delt;
        // Fixed for all cases, so a delt of 1.0 is an unchanged step and 0.5 a changed one.
        s.PREVIOUS_DELT = 1.0f;
        p.LINR = c.linr;
        p.IACLVL = c.iaclvl;
        d.species = 1;
        d.INNER_ITERATION = c.iteration;
        d.INNER_CONVERGED = c.converged;
        d.SUBSTEP_COUNT = c.substeps;
        d.matrix.TIME_WEIGHT = c.weight;
        // The weight is recorded per species; entry 1 matches the species set above.
        d.matrix.matrix_weight(1) = c.built_with;
        EXPECT_EQ(tra1_pcg4_refactor(s, p, d), c.expected) << c.name;
    }
}

}  // namespace test_tra1_step_test
}  // namespace pelorin::test

#include "transport/assembly_fixture.hpp"
#include "utilities/fortran_io.hpp"
#include "support/test_support.hpp"

namespace pelorin::test {
namespace test_tra1_step_test {

// Row 2 of a three-cell row: diagonal and its two neighbours.
TEST(TransportRowGuards, TinyDiagonalsAndDensityFreeze) {
    struct Case {
        double diagonal, left, right;
        int density_call;
        double diagonal_after, rhs_after;
    };
    // The float literal widens to 999999986991104, not 1e15. The checks below compare exactly, so
    // the expected value must pass through float as well.
    const double big = static_cast<double>(1.0e15f);
    // A tiny diagonal of either sign becomes huge with a tiny right side, which drives the
    // solution to about zero. The freeze limit 2.2 is 1.1 times the diagonal 2.0; a right side of
    // big * 0.75 over big gives back the present concentration 0.75.
    const Case cases[] = {
        {1.0e-21, 0.0, 0.0, 0, big, static_cast<double>(1.0e-15f)},
        {-1.0e-21, 0.0, 0.0, 0, big, static_cast<double>(1.0e-15f)},
        {2.0, -1.2, -1.1, 1, big, big * 0.75},   // |-2.3| > 2.2: frozen at C
        {2.0, -1.0, -1.1, 1, 2.0, 7.0},          // |-2.1| < 2.2: kept
        {2.0, -1.2, -1.1, 0, 2.0, 7.0},          // no freeze outside the density call
    };
    for (const Case& c : cases) {
        AssemblyModel m(3, 1, 1);
        m.layout();
        m.build_pattern();
        SharedData& s = m.s;
        // Row pointers are one-based and the diagonal comes first in its row, so row 2 has its
        // diagonal at NR_A[d - 1].
        const int d = s.NR_IA[1];
        std::fill(s.NR_A.begin(), s.NR_A.end(), 0.0);
        s.NR_A[d - 1] = c.diagonal;
        int slot = 0;
        // The entries after the diagonal, up to the start of row 3, are the two neighbours.
        for (int k = d + 1; k < s.NR_IA[2]; ++k) s.NR_A[k - 1] = slot++ == 0 ? c.left : c.right;
        for (int n = 1; n <= 3; ++n) {
            // 7 is a marker: a row still holding it was not touched by the guard.
            s.NR_RHS()(n) = 7.0;
            s.CONC()(n) = 0.75;
        }
        // Rows 1 and 3 keep a diagonal of 1.
        s.NR_A[s.NR_IA[0] - 1] = 1.0;
        s.NR_A[s.NR_IA[2] - 1] = 1.0;
        tra1_guard_rows(s, c.density_call, 1);
        EXPECT_EQ(s.NR_A[d - 1], c.diagonal_after) << c.diagonal << " " << c.left << " " << c.right;
        EXPECT_EQ(s.NR_RHS().get(2), c.rhs_after);
        // Row 1 has a diagonal of 1 and zero neighbours, so neither guard may act on it.
        EXPECT_EQ(s.NR_RHS().get(1), 7.0);
    }
}

// The iteration report: grid records five to a line, then the overland
// block with one line of changes and one of locations per five iterations,
// the location format ending at the last entry.
TEST(TransportIterationReport, FiveAndSixIterations) {
    TempDir dir("tra1-report");
    // Five records fill one line exactly; six force a second line with a single entry.
    for (int iterations : {5, 6}) {
        std::vector<float> grid(6), olf(6);
        // A grid location takes three integers (layer, row, column), an overland one only two
        // (row, column).
        std::vector<std::int32_t> grid_loc(18), olf_loc(12);
        for (int i = 0; i < 6; ++i) {
            grid[i] = 0.5f * static_cast<float>(i + 1);
            olf[i] = -0.25f * static_cast<float>(i + 1);
            grid_loc[3 * i] = 1, grid_loc[3 * i + 1] = 2, grid_loc[3 * i + 2] = i + 1;
            olf_loc[2 * i] = 3, olf_loc[2 * i + 1] = i + 1;
        }
        ChangeRecords r;
        r.grid = {grid.data(), grid.size()};
        r.grid_cell = {grid_loc.data(), grid_loc.size()};
        r.olf = {olf.data(), olf.size()};
        r.olf_node = {olf_loc.data(), olf_loc.size()};
        SharedData s;
        s.KSTP = 4;
        s.KPER = 2;
        const std::string file = (dir.path() / ("report" + std::to_string(iterations))).string();
        const int unit = 77;
        ASSERT_TRUE(fio::open(unit, file, fio::Form::Formatted, fio::Status::Unknown));
        // Six records are filled even when iterations is 5, so the sixth must not appear in that
        // report.
        TRA1_PRINT_CHANGES(s, r, iterations, 3, unit);
        // The unit is closed before reading so that the whole report is in the file.
        fio::close(unit);
        std::vector<std::string> lines = read_lines(file);
        // On an all-blank line the search returns npos, and npos + 1 wraps to 0, so the line is
        // erased to an empty string.
        for (std::string& line : lines) line.erase(line.find_last_not_of(' ') + 1);
        const std::vector<std::string> head = {
            "0",
            std::string("     ") + std::to_string(iterations) + " ITERATIONS FOR TIME STEP        4 IN STRESS PERIOD       2",
            "0COMPONENT SPECIES NUMBER:  3   MAXIMUM CONC CHANGE FOR EACH ITERATION:",
            "0CONC CHANGE,LAYER,ROW,COL,CONC CHANGE,LAYER,ROW,COL,CONC CHANGE,LAYER,ROW,COL,CONC CHANGE,LAYER,ROW,"
            "COL,CONC CHANGE,LAYER,ROW,COL,",
            " " + std::string(132, '-'),
        };
        // The head has five strings, so seven lines must exist before lines[5] and lines[6] are
        // read.
        ASSERT_GE(lines.size(), head.size() + 2);
        for (std::size_t i = 0; i < head.size(); ++i) EXPECT_EQ(lines[i], head[i]);
        EXPECT_EQ(lines[5],
                  "   0.5000     (  1,  2,  1)   1.000     (  1,  2,  2)   1.500     (  1,  2,  3)   2.000     (  1,  "
                  "2,  4)   2.500     (  1,  2,  5)");
        std::size_t at = 6;
        if (iterations == 6) EXPECT_EQ(lines[at++], "    3.000     (  1,  2,  6)");
        EXPECT_EQ(lines[at++], "0");
        // Overland block.
        EXPECT_EQ(lines[at++], "");
        EXPECT_EQ(lines[at++], "0COMPONENT SPECIES NUMBER:  3 MAXIMUM CONC CHANGE IN OLF FOR EACH ITERATION:");
        at += 4;   // blank, heads, locations head, dashes
        EXPECT_EQ(lines[at++], "    -0.2500       -0.5000       -0.7500        -1.000        -1.250");
        // The layer field stays blank because an overland location carries no layer.
        EXPECT_EQ(lines[at++], "  (   ,  3,  1) (   ,  3,  2) (   ,  3,  3) (   ,  3,  4) (   ,  3,  5)");
        if (iterations == 6) {
            EXPECT_EQ(lines[at++], "     -1.500");
            EXPECT_EQ(lines[at++], "  (   ,  3,  6)");
        }
        // The counter has passed over each expected line, so a stray blank or an empty
        // continuation after a full line of five fails here.
        EXPECT_EQ(lines.size(), at) << lines.back();
    }
}

}  // namespace test_tra1_step_test
}  // namespace pelorin::test

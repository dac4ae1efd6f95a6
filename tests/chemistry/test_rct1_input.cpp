// Reaction package input: the echo and the reservation count, the domain
// index, the merged iteration counts, the flag lines, the per-cell pools of
// module 3, the module-8 checks and the input the package refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "rct1_fixture.hpp"
#include "support/listing_check.hpp"
#include "utilities/stop.hpp"

namespace pelorin::test {
namespace test_rct1_input_test {

// Module 3 with 63 uniform parameters p(i) = i, six species, five cells,
// MXOUTITR 5 and NNOTCVR 2 against a transport MXOUTIT of 1.
std::string module3_input() {
    std::vector<double> p;
    for (int i = 1; i <= 63; ++i) p.push_back(i);
    return "0\n" + options(3, 63, 0, 5, 2, 0) + uniform(p) + tolerances(6) +
           "1e-5 2e-5 3e-5 4e-5 5e-5 6e-5\n";
}

TEST(Rct1Input, EchoOfAModule3DomainAndItsReservation) {
    ReactionRun run(5, 6);
    run.read(module3_input());
    const std::vector<std::string> lst = run.listing();
    // 63 + 10 + 60 + 1 + 0 + 100 + 6 + 6 + 6 + 30 + 90 + 60 + 24 with the
    // outer-iteration count merged to 5 before the reservation.
    EXPECT_EQ(run.r.elements_reserved, 456);
    EXPECT_TRUE(has_blocks_in_order(
        lst,
        {{" RCT1 -- CHEMICAL REACTIONS PACKAGE, VER XRV_1.5, JULY 1996, INPUT READ FROM UNIT 32",
          "     INDEX FOR DOMAIN OF REACTIONS.............(IDOMN) =          0", "       = 0 FOR ACTIVE DOMAIN ONLY",
          "       = 1 FOR INACTIVE DOMAIN ONLY", "       = 2 FOR BOTH DOMAINS",
          "     KINETIC REACTION MODULE INDEX .........(KINETICS) =          3",
          "     # OF UNIFORM REACTION PARAMETERS .........(NRXNC) =         63",
          "     # OF VARYING REACTION PARAMETERS .........(NRXNV) =          0",
          "     # OF OUTER ITERATIONS FOR TRANSPORT ...(MXOUTITR) =          5",
          "     # OF RETRIES FOR NON-CONVERGENT STEPS ..(NNOTCVR) =          2",
          "     # OF IMMOBILE SPECIES OF REACTION ......(NIMSPCS) =          0",
          "      456 ELEMENTS OF THE  X ARRAY USED BY THE RCT PACKAGE", ""},
         {" RCT1 -- CHEMICAL REACTIONS PACKAGE, VER XRV_1.5, JULY 1996, INPUT READ FROM UNIT 32", "",
          "          INDEX FOR VARYING (1) VS UNIFORM (0) PARAMETERS",
          "          -----------------------------------------------", std::string(63, '0'),
          "          REACTION PARAMETER   1 IS CONSTANT WITH A VALUE OF  1.00000",
          "          REACTION PARAMETER   2 IS CONSTANT WITH A VALUE OF  2.00000"},
         {"          REACTION PARAMETER  63 IS CONSTANT WITH A VALUE OF  63.0000", "",
          "          TOLERANCES FOR REACTION ODE SOLVER", "          " + std::string(34, '-'),
          "          COMPONENT #, ABSOLUTE TOL, RELATIVE TOL",
          "                    1  0.100000E-11  0.100000E-08"},
         {"                    6  0.100000E-11  0.100000E-08",
          "          OUTER ITERATION CONCENTRATION TOLERANCE FOR REACTIVE COMPONENTS:",
          " 0.10000E-04 0.20000E-04 0.30000E-04 0.40000E-04 0.50000E-04 0.60000E-04"}}))
        << joined(lst);
    EXPECT_EQ(run.t.MXOUTIT, 5);
    EXPECT_EQ(run.r.mobile.MXOUTITR, 5);
    EXPECT_EQ(run.t.NNOTCV, 3);   // NNOTCVR 2 below the transport's 3
    // The first two parameters are per-cell columns now; the other 61
    // uniform values start at slot 1; the flags of 1 and 2 became 1.
    const ReactionDomainSet& d = run.r.mobile;
    const View<float> varying = d.RCT1_VARYING_PARAMS(run.s), uniform_values = d.RCT1_UNIFORM_PARAMS(run.s);
    for (std::size_t c = 1; c <= 5; ++c) {
        EXPECT_EQ(varying(c), 1.0f);
        EXPECT_EQ(varying(5 + c), 2.0f);
    }
    for (std::size_t i = 1; i <= 61; ++i) EXPECT_EQ(uniform_values(i), static_cast<float>(i + 2)) << i;
    EXPECT_EQ(d.RCT1_PARAM_FLAGS(run.s)(1), 1);
    EXPECT_EQ(d.RCT1_PARAM_FLAGS(run.s)(2), 1);
    EXPECT_EQ(d.RCT1_PARAM_FLAGS(run.s)(3), 0);
    EXPECT_EQ(run.r.mobile.KINETICS, 3);
}

TEST(Rct1Input, DomainIndexDecidesWhichSetsAreReadAndReserved) {
    struct Case {
        const char* name;
        int idual;
        std::string text;
        int idomn, kinetics, kinetics_mat;
        bool zero_message;
    };
    const std::string mobile = options(5, 19, 0, 1, 0, 0), immobile = options(5, 19, 0, 1, 0, 1);
    const std::string p19 = uniform(std::vector<double>(19, 0.1));
    const Case cases[] = {
        {"IDOMN 2 without dual domains", 0, "2\n" + mobile + p19 + tolerances(4), 0, 5, 0, true},
        {"IDOMN 1: the immobile set only", 1,
         "1\n" + immobile + p19 + tolerances(5) + "CONSTANT 2.5\n", 1, 0, 5, false},
        {"IDOMN 2 with dual domains", 1,
         "2\n" + mobile + immobile + p19 + tolerances(4) + p19 + tolerances(5) + "CONSTANT 2.5\n", 2, 5, 5, false},
    };
    for (const Case& c : cases) {
        ReactionRun run(3, 4, c.idual);
        run.read(c.text);
        const std::vector<std::string> lst = run.listing();
        EXPECT_EQ(run.r.IDOMN, c.idomn) << c.name;
        EXPECT_EQ(run.s.IDOMN, c.idomn) << c.name;
        EXPECT_EQ(run.r.mobile.KINETICS, c.kinetics) << c.name;
        EXPECT_EQ(run.r.immobile.KINETICS, c.kinetics_mat) << c.name;
        EXPECT_EQ(find_block(lst, {" *** IDOMN SET TO ZERO FOR IDUAL = 0 CASE ***"}) >= 0, c.zero_message) << c.name;
        EXPECT_EQ(find_block(lst, {"     *** SETTINGS FOR IMMOBILE DOMAIN ***"}) >= 0, c.idomn >= 1) << c.name;
        EXPECT_EQ(run.r.mobile.reserved, c.idomn != 1) << c.name;
        EXPECT_EQ(run.r.immobile.reserved, c.idomn >= 1) << c.name;
        if (c.idomn >= 1) {
            // Five components in the immobile set: one immobile species
            // read into both copies.
            const ReactionDomainSet& d = run.r.immobile;
            EXPECT_EQ(d.RCT1_COMPONENT_COUNT, 5) << c.name;
            for (std::size_t cell = 1; cell <= 3; ++cell) {
                EXPECT_EQ(d.RCT1_IMMOBILE_CONC(run.s).get(cell), 2.5) << c.name;
                EXPECT_EQ(d.RCT1_IMMOBILE_CONC_START(run.s).get(cell), 2.5) << c.name;
            }
        }
    }
}

// Module 7 with 75 parameters: the flags continue on a second line, in the
// file and in the echo; parameter 72 is given per cell.
TEST(Rct1Input, MoreThanSeventyFlagsContinueOnTheNextLine) {
    ReactionRun run(3, 4);
    std::string text = "0\n" + options(7, 74, 1, 1, 0, 0) + std::string(70, '0') + "\n01000\n";
    for (int i = 1; i <= 75; ++i) text += i == 72 ? "7.1 7.2 7.3\n" : std::to_string(i) + "\n";
    run.read(text + tolerances(4));
    const std::vector<std::string> lst = run.listing();
    EXPECT_TRUE(has_blocks_in_order(lst, {{std::string(70, '0'), "01000"},
                                          {"          REACTION PARAMETER  72 IS VARIABLE",
                                           "          REACTION PARAMETER  73 IS CONSTANT WITH A VALUE OF  73.0000"}}))
        << joined(lst);
    const ReactionDomainSet& d = run.r.mobile;
    EXPECT_EQ(d.RCT1_VARYING_PARAMS(run.s)(2), 7.2f);
    EXPECT_EQ(d.RCT1_UNIFORM_PARAMS(run.s)(72), 73.0f);
}

// The module-8 checks name the option record; main echoes the listing's
// message on the console, once.
TEST(Rct1Input, Module8ChecksTheSpeciesAndParameterCounts) {
    struct Case {
        int nspeci, parameters;
        std::vector<std::string> message;
    };
    const Case cases[] = {
        {6, 13,
         {" File model.rct, line 2: NSPECI MUST BE AT LEAST 7 FOR MODULE 8", " CURRENT VALUE:            6",
          " FORCED EXIT"}},
        {7, 73,
         {" File model.rct, line 2: NSPECI MUST BE EQUAL TO          74", " CURRENT VALUE:           73",
          " FORCED EXIT"}},
        {7, 74, {}},
        {8, 135, {}},
    };
    for (const Case& c : cases) {
        ReactionRun run(2, c.nspeci);
        run.input("0\n" + options(8, c.parameters, 0, 1, 0, 3));
        const StopOutcome stop = run_until_stop([&] {
            try {
                RCT1_DEFINE(run.s, run.r, run.t);
            } catch (const RunStop&) {
                fio::echo_stop_message();
                throw;
            }
        });
        if (c.message.empty()) {
            // The counts pass: the mobile set of module 8 has the flag table
            // of 2000 and three per-cell columns.
            EXPECT_FALSE(stop.stopped) << stop.note;
            EXPECT_EQ(run.r.mobile.flag_slots, 2000);
            EXPECT_EQ(run.r.mobile.varying_columns, 3);
        } else {
            ASSERT_TRUE(stop.stopped);
            EXPECT_EQ(stop.status, 1);
            std::vector<std::string> listed = run.listing();
            ASSERT_GE(listed.size(), 3u);
            listed.erase(listed.begin(), listed.end() - 3);
            listed[0] = without_folder(listed[0]);
            EXPECT_EQ(listed, c.message) << c.nspeci << " " << c.parameters;
            std::vector<std::string> console = trimmed_lines_of(stop.console);
            for (std::string& line : console) line = without_folder(line);
            EXPECT_EQ(std::count(console.begin(), console.end(), c.message[0]), 1) << stop.console;
            ASSERT_GE(console.size(), 3u);
            EXPECT_EQ(std::vector<std::string>(console.end() - 3, console.end()), c.message) << stop.console;
        }
    }
}

// Parameters of 1 but for a 0 at parameter `zero`.
std::vector<double> donor_parameters(int count, int zero) {
    std::vector<double> p(static_cast<std::size_t>(count), 1.0);
    p[static_cast<std::size_t>(zero - 1)] = 0.0;
    return p;
}

// Input the reaction step could not use stops at input naming the record
// that holds it (the file and the line), the package, the entry and the
// value.
TEST(Rct1Input, RefusedInputStopsNamingTheEntryAndTheValue) {
    struct Case {
        std::string text;
        int idual, nspeci;
        int line;  // of the record that holds the fault
        std::string message;
    };
    const std::string p1 = uniform({0.5});
    const Case cases[] = {
        {"0\n" + options(12, 1, 0, 1, 0, 0), 0, 2, 2, "RCT1: KINETICS = 12 IS OUTSIDE 0 TO 9"},
        {"0\n" + options(1, -1, 0, 1, 0, 0), 0, 2, 2, "RCT1: NRXNC = -1 IS OUTSIDE 0 AND ABOVE"},
        {"0\n" + options(1, 1, -2, 1, 0, 0), 0, 2, 2, "RCT1: NRXNV = -2 IS OUTSIDE 0 AND ABOVE"},
        {"0\n" + options(1, 1, 0, 1, 0, -1), 0, 2, 2, "RCT1: NIMSPCS = -1 IS OUTSIDE 0 AND ABOVE"},
        {"1\n" + options(1, 1, 0, 1, 0, -1), 1, 2, 2, "RCT1: NIMSPCS_MAT = -1 IS OUTSIDE 0 AND ABOVE"},
        {"3\n", 1, 2, 1, "RCT1: INDEX FOR DOMAIN OF REACTIONS (IDOMN) = 3 IS OUTSIDE 0 TO 2"},
        {"0\n" + options(3, 40, 0, 1, 0, 0), 0, 6, 2, "RCT1: MODULE 3 NEEDS 63 REACTION PARAMETERS, FOUND 40"},
        {"0\n" + options(7, 19, 0, 1, 0, 0), 0, 4, 2, "RCT1: MODULE 7 NEEDS 20 REACTION PARAMETERS, FOUND 19"},
        {"0\n" + options(6, 90, 11, 1, 0, 0), 0, 6, 2,
         "RCT1: 101 REACTION PARAMETERS (NRXNC + NRXNV) OVERFILL THE PARAMETER FLAG TABLE OF 100"},
        {"0\n" + options(5, 19, 0, 1, 0, 0), 0, 3, 2, "RCT1: MODULE 5 NEEDS 4 COMPONENTS (NSPECI + NIMSPCS), FOUND 3"},
        {"0\n" + options(3, 63, 0, 1, 0, 1), 0, 4, 2, "RCT1: MODULE 3 NEEDS 6 COMPONENTS (NSPECI + NIMSPCS), FOUND 5"},
        // Divisors: module 1's p(1), module 2's p(3..7), module 4's p(21)
        // uniform or in any cell.
        {"0\n" + options(1, 1, 0, 1, 0, 0) + uniform({0.0}), 0, 2, 4,
         "RCT1: MODULE 1, REACTION PARAMETER 1 = 0: IT DIVIDES"},
        {"0\n" + options(2, 7, 0, 1, 0, 0) + uniform({1, 1, 2, 2, 0, 2, 2}), 0, 6, 8,
         "RCT1: MODULE 2, REACTION PARAMETER 5 = 0: IT DIVIDES"},
        {"0\n" + options(4, 20, 1, 1, 0, 0) + std::string(20, '0') + "1\n" +
             std::string("1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12\n13\n14\n15\n16\n17\n18\n19\n20\n1.0 0.0\n"),
         0, 4, 24, "RCT1: MODULE 4, REACTION PARAMETER 21 OF CELL 2 = 0: IT DIVIDES"},
        {"0\n" + options(3, 61, 2, 1, 0, 0) + "01" + std::string(61, '0') + "\n", 0, 6, 3,
         "RCT1: MODULE 3 NEEDS REACTION PARAMETERS 1 AND 2 PER CELL WHEN NRXNV > 0, FLAGS ARE 0 AND 1"},
        {"0\n" + options(1, 1, 0, 1, 0, 0) + "2\n0.5\n", 0, 2, 3,
         "RCT1: FLAG OF REACTION PARAMETER 1 = 2 IS NEITHER 0 NOR 1"},
        // With more than 70 flags each flag line is a record of its own.
        {"0\n" + options(8, 74, 0, 1, 0, 3) + "00002" + std::string(65, '0') + "\n0000\n1\n1\n1\n1\n", 0, 7, 3,
         "RCT1: FLAG OF REACTION PARAMETER 5 = 2 IS NEITHER 0 NOR 1"},
        // Several donors: the species, pools and parameters each module
        // reads; the flag tables of 2000 (mobile) and 100 (immobile).
        {"0\n" + options(8, 74, 0, 1, 0, 2), 0, 7, 2, "RCT1: MODULE 8 NEEDS NIMSPCS = 3, FOUND 2"},
        {"0\n" + options(9, 13, 0, 1, 0, 3), 0, 6, 2, "RCT1: MODULE 9 NEEDS NSPECI = 7 OR MORE (ONE DONOR AT LEAST), FOUND 6"},
        {"0\n" + options(9, 143, 0, 1, 0, 3), 0, 8, 2, "RCT1: MODULE 9 NEEDS NIMSPCS = 5, FOUND 3"},
        {"0\n" + options(9, 70, 7, 1, 0, 4), 0, 7, 2, "RCT1: MODULE 9 NEEDS 78 REACTION PARAMETERS (NRXNC + NRXNV), FOUND 77"},
        {"1\n" + options(9, 78, 0, 1, 0, 3), 1, 7, 2, "RCT1: MODULE 9 NEEDS NIMSPCS_MAT = 4, FOUND 3"},
        {"1\n" + options(8, 74, 0, 1, 0, 3), 1, 6, 2, "RCT1: MODULE 8 NEEDS NSPECI = 7 OR MORE (ONE DONOR AT LEAST), FOUND 6"},
        {"1\n" + options(8, 70, 0, 1, 0, 3), 1, 7, 2,
         "RCT1: MODULE 8 NEEDS 74 REACTION PARAMETERS (NRXNC_MAT + NRXNV_MAT), FOUND 70"},
        {"1\n" + options(8, 135, 0, 1, 0, 3), 1, 8, 2,
         "RCT1: 135 REACTION PARAMETERS (NRXNC + NRXNV) OVERFILL THE PARAMETER FLAG TABLE OF 100"},
        {"0\n" + options(8, 2026, 0, 1, 0, 3), 0, 39, 2,
         "RCT1: 2026 REACTION PARAMETERS (NRXNC + NRXNV) OVERFILL THE PARAMETER FLAG TABLE OF 2000"},
        // Their divisors: the yields p(8), p(9) and module 9's molecular
        // weights (element 64 of each donor's block).
        {"0\n" + options(8, 74, 0, 1, 0, 3) + uniform(donor_parameters(74, 9)), 0, 7, 13,
         "RCT1: MODULE 8, REACTION PARAMETER 9 = 0: IT DIVIDES"},
        {"0\n" + options(9, 143, 0, 1, 0, 5) + uniform(donor_parameters(143, 142)), 0, 8, 147,
         "RCT1: MODULE 9, REACTION PARAMETER 142 = 0: IT DIVIDES"},
        // More parameters flagged uniform than NRXNC reserves: refused before
        // the extra value is stored.
        {"0\n" + options(1, 1, 1, 1, 0, 0) + "00\n0.5\n0.5\n", 0, 2, 3,
         "RCT1: MORE THAN NRXNC = 1 PARAMETERS ARE FLAGGED UNIFORM"},
    };
    for (const Case& c : cases) {
        ReactionRun run(2, c.nspeci, c.idual);
        const StopOutcome stop = run_until_stop([&] { run.read(c.text); });
        ASSERT_TRUE(stop.stopped) << c.message;
        EXPECT_EQ(stop.status, 1) << c.message;
        const std::string expected = " File model.rct, line " + std::to_string(c.line) + ": " + c.message;
        EXPECT_EQ(without_folder(stop.note), expected);
        EXPECT_EQ(without_folder(run.listing().back()), expected);
    }
}

}  // namespace test_rct1_input_test
}  // namespace pelorin::test

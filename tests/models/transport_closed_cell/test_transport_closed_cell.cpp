// Five cells held at equal heads: no flow and, with equal concentrations,
// no dispersion, so each cell is a closed batch. One species decays at
// lambda = 0.1 per day from C0 = 1 in steps of 1 day; the implicit decay
// term gives C = (1 + lambda dt)^-n after n steps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "support/listing_check.hpp"
#include "support/program_model_run.hpp"
#include "support/transport_budget_table.hpp"

namespace pelorin::test {
namespace transport_closed_cell_test {

const char* FIXTURE = "tests/models/transport_closed_cell";

TEST(TransportClosedCell, ImplicitDecayEveryStep) {
    ProgramModelRun m(FIXTURE);
    const RunResult r = m.run("cc.nam");
    ASSERT_EQ(r.exit_status, 0) << r.console << joined(m.lines("cc.lst"));
    const std::vector<LayerRecord> records = m.layer_records("cc.ucn");
    ASSERT_EQ(records.size(), 10u);
    for (std::size_t k = 0; k < records.size(); ++k) {
        const LayerRecord& rec = records[k];
        const int n = static_cast<int>(k) + 1;
        EXPECT_EQ(rec.kstp, n);
        EXPECT_EQ(rec.kper, 1);
        EXPECT_EQ(rec.label, "CONC  M SPECI 1 ");
        EXPECT_EQ(rec.ncol, 5);
        EXPECT_EQ(rec.nrow, 1);
        EXPECT_FLOAT_EQ(rec.totim, static_cast<float>(n));
        const double expected = std::pow(1.1, -n);
        ASSERT_EQ(rec.values.size(), 5u);
        // The record holds 4-byte reals: the rounded value within a few units in the last place.
        for (float v : rec.values) EXPECT_FLOAT_EQ(v, static_cast<float>(expected)) << "step " << n;
    }
    EXPECT_NEAR(records.back().values[2], 0.385543, 1e-6);
    EXPECT_NEAR(records.back().values[2], std::exp(-1.0), 0.02);
    // The species step of every step, with its time summary.
    const std::vector<std::string> lst = m.lines("cc.lst");
    int species_lines = 0;
    for (const std::string& line : lst)
        if (line == "          TRANSPORT SIMULATION:      SPECIES #   1") ++species_lines;
    EXPECT_EQ(species_lines, 10);
    EXPECT_TRUE(has_blocks_in_order(
        lst, {{"0CONC WILL BE SAVED ON UNIT 31 AT END OF TIME STEP       10, STRESS PERIOD       1"}}))
        << joined(lst);
}

// A transient period of 5 steps, then a steady one: the mass messages at
// both period starts. Mass = 5 cells x porosity 0.25 x 1 m3 x C.
TEST(TransportClosedCell, MassMessagesAtPeriodStarts) {
    ProgramModelRun m(FIXTURE,
                      {{"cc.bcf", "         1         0\n 0\nCONSTANT 1.0\nCONSTANT 1.0\nCONSTANT 1.0\n",
                        "         0         0\n 0\nCONSTANT 1.0\nCONSTANT 1.0\nCONSTANT 1.0\nCONSTANT 1.0E-5\n"},
                       {"cc.bas", "         1         1         5         1         4         1",
                        "         1         1         5         2         4         1"},
                       {"cc.bas", "      10.0        10       1.0\n",
                        "       5.0         5       1.0        TR\n       5.0         5       1.0        SS\n"},
                       {"cc.hcn", "         0         0         0\n",
                        "         0         0         0\n         0         0         0\n"}});
    const RunResult r = m.run("cc.nam");
    ASSERT_EQ(r.exit_status, 0) << r.console;
    const std::vector<std::string> lst = m.lines("cc.lst");
    // The steady period compares with the mass at the end of the transient
    // one, 1.25 x 1.1^-5 = 0.776152, not with a mass never stored.
    EXPECT_TRUE(has_blocks_in_order(
        lst, {{"",
               "     ## MASS FOR SPECIES  1 IS   0.125000E+01 MASS UNITS AT THE BEGINING OF STRESS PERIOD       1 ##"},
              {" NEW STRESS PERIOD STARTED.", " SPECIES  1", " MASS: TIME STEP:    1 OF PERIOD:    2 IS   0.776152E+00",
               "       LAST TIME STEP OF PERIOD:     1 WAS  0.776152E+00",
               "                                DIFFERENCE:  0.000000E+00"}}))
        << joined(lst);
    // The transient storage of the confined layer keeps the batch decay.
    std::vector<LayerRecord> first_period;
    for (const LayerRecord& rec : m.layer_records("cc.ucn"))
        if (rec.kper == 1) first_period.push_back(rec);
    ASSERT_EQ(first_period.size(), 5u);
    for (float v : first_period.back().values) EXPECT_FLOAT_EQ(v, static_cast<float>(std::pow(1.1, -5)));
}

// A chain 1 -> 2 -> 3 (lambda 0.1, 0.05, 0.02 per day) from C1 = 1 in
// steps of 0.25 day. Every species follows the implicit recursion with the
// parent solved first, C(n+1) = (C(n) + lambda_p dt Cp(n+1)) / (1 + lambda dt),
// and stays within 0.01 of the Bateman solutions.
TEST(TransportClosedCell, DecayChainOfThreeSpecies) {
    ProgramModelRun m(FIXTURE);
    const RunResult r = m.run("chain.nam");
    ASSERT_EQ(r.exit_status, 0) << r.console;
    const std::vector<LayerRecord> records = m.layer_records("chain.ucn");
    ASSERT_EQ(records.size(), 3u * 240u);
    const double l1 = 0.1, l2 = 0.05, l3 = 0.02, dt = 0.25;
    double c1 = 1.0, c2 = 0.0, c3 = 0.0;
    for (int n = 1; n <= 240; ++n) {
        c1 = c1 / (1.0 + l1 * dt);
        c2 = (c2 + l1 * dt * c1) / (1.0 + l2 * dt);
        c3 = (c3 + l2 * dt * c2) / (1.0 + l3 * dt);
        const double t = n * dt;
        const double b2 = l1 / (l2 - l1) * (std::exp(-l1 * t) - std::exp(-l2 * t));
        const double b3 = l1 * l2 *
                          (std::exp(-l1 * t) / ((l2 - l1) * (l3 - l1)) + std::exp(-l2 * t) / ((l1 - l2) * (l3 - l2)) +
                           std::exp(-l3 * t) / ((l1 - l3) * (l2 - l3)));
        const double expected[] = {c1, c2, c3};
        for (int k = 0; k < 3; ++k) {
            const LayerRecord& rec = records[static_cast<std::size_t>(3 * (n - 1) + k)];
            ASSERT_EQ(rec.kstp, n);
            ASSERT_EQ(rec.label, "CONC  M SPECI " + std::to_string(k + 1) + " ");
            for (float v : rec.values) EXPECT_NEAR(v, expected[k], 4e-7 * expected[k]) << "step " << n;
        }
        EXPECT_NEAR(records[static_cast<std::size_t>(3 * (n - 1) + 1)].values[0], b2, 0.01);
        EXPECT_NEAR(records[static_cast<std::size_t>(3 * (n - 1) + 2)].values[0], b3, 0.01);
    }
}

// A non-zero ICHAIN other than 2 is the chain of code 1: the same
// concentrations, byte for byte, and the same listing but for the echo of
// the code as written.
TEST(TransportClosedCell, ChainCodesOtherThanTwoMakeTheSpeciesBeforeTheParent) {
    const std::string written = "         0         1         0         0         3         1";
    ProgramModelRun one(FIXTURE);
    ASSERT_EQ(one.run("chain.nam").exit_status, 0);
    for (const char* code : {"         3", "        -1"}) {
        SCOPED_TRACE(code);
        ProgramModelRun other(FIXTURE, {{"chain.btn", written, written.substr(0, 50) + code}});
        const RunResult r = other.run("chain.nam");
        ASSERT_EQ(r.exit_status, 0) << r.console << joined(other.lines("chain.lst"));
        EXPECT_EQ(read_bytes(other.path("chain.ucn")), read_bytes(one.path("chain.ucn")));
        std::vector<std::string> expected = without_run_duration(one.lines("chain.lst"));
        const std::string echo = "     INDEX OF CHAIN DECAY CONDITIONS..........(ICHAIN) = ";
        const auto at = std::find(expected.begin(), expected.end(), echo + "         1");
        ASSERT_NE(at, expected.end());
        *at = echo + code;
        EXPECT_EQ(without_run_duration(other.lines("chain.lst")), expected);
    }
}

// The budget of the decaying cells: only the last step of the period
// prints its table (budget flag 0 before), yet the cumulative masses cover
// all ten steps. Mass phi V C0 = 1.25 decays to 1.25 x 1.1^-10; the step
// rate is lambda x 1.25 x 1.1^-10.
TEST(TransportClosedCell, DecayBudgetBalancesTheStorageLoss) {
    ProgramModelRun m(FIXTURE);
    const RunResult r = m.run("cc.nam");
    ASSERT_EQ(r.exit_status, 0) << r.console;
    const std::vector<std::string> lst = m.lines("cc.lst");
    EXPECT_EQ(transport_budget_count(lst), 1) << joined(lst);
    const double left = std::pow(1.1, -10);
    const double decayed = 1.25 * (1.0 - left), rate = 0.1 * 1.25 * left;
    const TransportBudgetValue decay = transport_budget_value(lst, "DECAY IN WATER   =", true);
    const TransportBudgetValue loss = transport_budget_value(lst, "STORAGE LOSS IN WATER =", false);
    const TransportBudgetValue gain = transport_budget_value(lst, "STORAGE GAIN IN WATER =", true);
    ASSERT_TRUE(decay.found && loss.found && gain.found) << joined(lst);
    EXPECT_NEAR(decay.cumulative, decayed, 1e-5 * decayed);
    EXPECT_NEAR(decay.rate, rate, 1e-5 * rate);
    EXPECT_NEAR(loss.cumulative, decayed, 1e-5 * decayed);
    EXPECT_NEAR(loss.rate, rate, 1e-5 * rate);
    EXPECT_EQ(gain.cumulative, 0.0);
    const TransportBudgetValue in = transport_budget_value(lst, "TOTAL IN =", false);
    const TransportBudgetValue out = transport_budget_value(lst, "TOTAL OUT =", true);
    EXPECT_NEAR(in.cumulative, decayed, 1e-5 * decayed);
    EXPECT_NEAR(out.cumulative, decayed, 1e-5 * decayed);
    const TransportBudgetValue percent = transport_budget_percent(lst);
    ASSERT_TRUE(percent.found);
    EXPECT_LE(std::abs(percent.cumulative), 1e-4);
    EXPECT_LE(std::abs(percent.rate), 1e-4);
    // The frame of the table.
    const int title = last_transport_budget(lst, 1);
    ASSERT_GE(title, 3);
    EXPECT_EQ(lst[static_cast<std::size_t>(title) - 3], "0");
    EXPECT_EQ(lst[static_cast<std::size_t>(title)],
              std::string(30, ' ') + "TRANSPORT MASS BUDGET FOR SPECIES   1 AT END OF TIME STEP       10 IN STRESS PERIOD"
                                     "       1");
    EXPECT_TRUE(has_blocks_in_order(
        lst, {{std::string(30, ' ') + std::string(89, '-'),
               "0" + std::string(19, ' ') + "CUMULATIVE MASSES" + std::string(7, ' ') + " M" + std::string(39, ' ') +
                   "RATES FOR THIS TIME STEP" + std::string(6, ' ') + "   M/T",
               std::string(20, ' ') + std::string(18, '-') + std::string(47, ' ') + std::string(24, '-'), "",
               std::string(25, ' ') + " IN:" + std::string(67, ' ') + " IN:",
               std::string(25, ' ') + "----" + std::string(67, ' ') + "----"},
              {"0" + std::string(24, ' ') + "OUT:" + std::string(67, ' ') + "OUT:",
               std::string(25, ' ') + "----" + std::string(67, ' ') + "----"},
              {"0" + std::string(22, ' ') + "ERROR:" + std::string(65, ' ') + "ERROR:",
               std::string(23, ' ') + "------" + std::string(65, ' ') + "------"}}))
        << joined(lst);
}

// Diffusion only, from a pulse in the middle cell of the closed row: what
// the middle cell loses the others gain, and the mass 0.25 stays.
TEST(TransportClosedCell, DiffusingPulseKeepsItsMass) {
    ProgramModelRun m(FIXTURE, {{"cc.btn", "       0.0\n         0       0.1", "       0.1\n         0       0.0"},
                                {"cc.btn", "         0       0.0\nCONSTANT 1.0",
                                 "         0       0.0\nINTERNAL 1.0 (FREE) -1\n0.0 0.0 1.0 0.0 0.0"}});
    const RunResult r = m.run("cc.nam");
    ASSERT_EQ(r.exit_status, 0) << r.console;
    const std::vector<std::string> lst = m.lines("cc.lst");
    const TransportBudgetValue loss = transport_budget_value(lst, "STORAGE LOSS IN WATER =", false);
    const TransportBudgetValue gain = transport_budget_value(lst, "STORAGE GAIN IN WATER =", true);
    const TransportBudgetValue in = transport_budget_value(lst, "TOTAL IN =", false);
    const TransportBudgetValue out = transport_budget_value(lst, "TOTAL OUT =", true);
    ASSERT_TRUE(loss.found && gain.found && in.found && out.found) << joined(lst);
    EXPECT_GT(loss.cumulative, 0.01);
    EXPECT_NEAR(gain.cumulative, loss.cumulative, 1e-5 * loss.cumulative);
    EXPECT_NEAR(in.cumulative, out.cumulative, 1e-5 * in.cumulative);
    const TransportBudgetValue percent = transport_budget_percent(lst);
    EXPECT_LE(std::abs(percent.cumulative), 1e-4);
    EXPECT_LE(std::abs(percent.rate), 1e-4);
    // The mass the records hold: phi V sum C = 0.25 at every step, and the
    // pulse has spread.
    const std::vector<LayerRecord> records = m.layer_records("cc.ucn");
    ASSERT_EQ(records.size(), 10u);
    for (const LayerRecord& rec : records) {
        double mass = 0.0;
        for (float v : rec.values) mass += 0.25 * v;
        EXPECT_NEAR(mass, 0.25, 1e-6) << "step " << rec.kstp;
    }
    EXPECT_LT(records.back().values[2], 0.9f);
    // The middle cell alone has lost 0.25 (1 - C3).
    EXPECT_GE(loss.cumulative + 2e-5, 0.25 * (1.0 - records.back().values[2]));
}

// The chain's budgets: each daughter gains in water what its parent lost
// to decay (fraction 1), the first species has no parent line, and every
// table balances.
TEST(TransportClosedCell, ChainDaughterGainsItsParentsDecay) {
    ProgramModelRun m(FIXTURE);
    const RunResult r = m.run("chain.nam");
    ASSERT_EQ(r.exit_status, 0) << r.console;
    const std::vector<std::string> lst = m.lines("chain.lst");
    EXPECT_FALSE(transport_budget_value(lst, "GAIN IN WATER FROM PARENT =", false, 1).found);
    for (int k = 2; k <= 3; ++k) {
        const TransportBudgetValue decay = transport_budget_value(lst, "DECAY IN WATER   =", true, k - 1);
        const TransportBudgetValue gain = transport_budget_value(lst, "GAIN IN WATER FROM PARENT =", false, k);
        ASSERT_TRUE(decay.found && gain.found) << joined(lst);
        EXPECT_GT(gain.cumulative, 0.01);
        EXPECT_NEAR(gain.cumulative, decay.cumulative, 1e-5 * decay.cumulative) << "species " << k;
        EXPECT_NEAR(gain.rate, decay.rate, 1e-5 * decay.rate) << "species " << k;
    }
    for (int k = 1; k <= 3; ++k) {
        const TransportBudgetValue percent = transport_budget_percent(lst, k);
        ASSERT_TRUE(percent.found) << "species " << k;
        EXPECT_LE(std::abs(percent.cumulative), 1e-4) << "species " << k;
    }
}

// The cell-by-cell mass rates of every step on the transport mass-flux
// unit, in their fixed order, with the budget printed only at the last
// step: storage phi V (C(n) - C(n-1)) / dt and decay lambda phi V C(n) in
// each cell; no parent records for a single species.
TEST(TransportClosedCell, CellByCellMassRatesOfEveryStep) {
    ProgramModelRun m(FIXTURE, {{"cc.btn", "       0.5         0", "       0.5        40"},
                                {"cc.nam", "OC 12 cc.oc\n", "OC 12 cc_cbc.oc\nDATA(BINARY) 40 cc.tbt\n"}});
    const RunResult r = m.run("cc.nam");
    ASSERT_EQ(r.exit_status, 0) << r.console << joined(m.lines("cc.lst"));
    const std::vector<CbbRecord> records = read_cell_by_cell(m.path("cc.tbt"), false, true);
    ASSERT_EQ(records.size(), 40u);
    const std::vector<std::string> labels = {"STORAGE I FLUIDS", " STORAGE ON SOIL", " DECAY IN FLUIDS", "   DECAY ON SOIL"};
    for (int n = 1; n <= 10; ++n) {
        const double c = std::pow(1.1, -n), c0 = std::pow(1.1, -(n - 1));
        const double expected[] = {0.25 * (c - c0), 0.0, 0.1 * 0.25 * c, 0.0};
        for (int k = 0; k < 4; ++k) {
            const CbbRecord& rec = records[static_cast<std::size_t>(4 * (n - 1) + k)];
            EXPECT_EQ(rec.kstp, n);
            EXPECT_EQ(rec.label, labels[static_cast<std::size_t>(k)]);
            ASSERT_EQ(rec.ncol, 5);
            ASSERT_EQ(rec.nlay, 1);
            ASSERT_EQ(rec.values.size(), 5u);
            for (float v : rec.values) EXPECT_NEAR(v, expected[k], 1e-6) << rec.label << " step " << n;
        }
    }
    EXPECT_EQ(transport_budget_count(m.lines("cc.lst")), 1);
}

// The diffusing pulse with time weight 0.4: the explicit share limits the
// step to 0.5 S phi / (D / dx^2 / S / phi) = 0.125 / Da (no flow, D = phi
// Da), so a step of 1 day runs in int(Da / 0.125 + 1) sub-steps. Each
// sub-step is the theta scheme over five unit cells with the face
// conductance phi Da, solved here by elimination. Eight sub-steps are more
// than the five cuts allowed: all of them run, the step's outputs are
// written and the run stops as a step that did not converge.
TEST(TransportClosedCell, DispersionSubStepsOfAnExplicitWeight) {
    struct Case {
        const char* diffusion;
        double da;
        int substeps;
        int exit_status;
        int steps;   // steps saved
    };
    const Case cases[] = {{"    0.4375", 0.4375, 4, 0, 10}, {"    0.9375", 0.9375, 8, 2, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.diffusion);
        ProgramModelRun m(FIXTURE,
                          {{"cc.btn", "       0.0\n         0       0.1", std::string(c.diffusion) + "\n         0       0.0"},
                           {"cc.btn", "         0       0.0\nCONSTANT 1.0",
                            "         0       0.0\nINTERNAL 1.0 (FREE) -1\n0.0 0.0 1.0 0.0 0.0"},
                           {"cc.btn", "         1         5       0.5", "         1         5       0.4"}});
        const RunResult r = m.run("cc.nam");
        ASSERT_EQ(r.exit_status, c.exit_status) << r.console;
        const std::vector<std::string> lst = m.lines("cc.lst");
        const std::string message = "          *** DISP. CONDITION VIOLATED. TARGET TIME-STEP IS SUBDIVIDED INTO" +
                                    std::string(10, ' ') + std::to_string(c.substeps) + " SUB-STEPS";
        EXPECT_EQ(std::count(lst.begin(), lst.end(), message), c.steps) << joined(lst);

        const double theta = 0.4, phi = 0.25, g = phi * c.da, dt = 1.0 / c.substeps;
        std::vector<double> conc = {0.0, 0.0, 1.0, 0.0, 0.0};
        auto laplacian = [g](const std::vector<double>& x, int i) {
            double f = 0.0;
            if (i > 0) f += g * (x[i - 1] - x[i]);
            if (i < 4) f += g * (x[i + 1] - x[i]);
            return f;
        };
        const std::vector<LayerRecord> records = m.layer_records("cc.ucn");
        ASSERT_EQ(records.size(), static_cast<std::size_t>(c.steps));
        for (int n = 1; n <= c.steps; ++n) {
            for (int k = 0; k < c.substeps; ++k) {
                std::vector<double> lo(5, -theta * g), di(5), up(5, -theta * g), rhs(5);
                for (int i = 0; i < 5; ++i) {
                    di[i] = phi / dt + theta * g * ((i > 0) + (i < 4));
                    rhs[i] = phi / dt * conc[i] + (1.0 - theta) * laplacian(conc, i);
                }
                for (int i = 1; i < 5; ++i) {
                    const double f = lo[i] / di[i - 1];
                    di[i] -= f * up[i - 1];
                    rhs[i] -= f * rhs[i - 1];
                }
                conc[4] = rhs[4] / di[4];
                for (int i = 3; i >= 0; --i) conc[i] = (rhs[i] - up[i] * conc[i + 1]) / di[i];
            }
            const LayerRecord& rec = records[static_cast<std::size_t>(n - 1)];
            EXPECT_EQ(rec.kstp, n);
            EXPECT_FLOAT_EQ(rec.totim, static_cast<float>(n));
            ASSERT_EQ(rec.values.size(), 5u);
            for (int i = 0; i < 5; ++i) EXPECT_NEAR(rec.values[i], conc[i], 1e-6) << "step " << n << " cell " << i;
        }
        if (c.exit_status == 2)
            EXPECT_TRUE(has_blocks_in_order(
                lst, {{"", "          *** EXCEEDED LIMIT ON SUB-STEPS FOR TIME STEP        1 FOR SPECIES       1",
                       "          PREVIOUS TIME-STEP SIZE WAS    0.12500     INCREASE NNOTCV TO     8 ***"}}))
                << joined(lst);
    }
}

// The same closed cells with transient flow and their species a density
// species of the freshwater density, transported inside the flow
// iterations of every step: the immobile domain advances from step to step
// as well, so the mass stays.
const std::vector<FileEdit> DUAL_DOMAIN_DENSITY_SPECIES = {
    {"dd.bcf", "         1         0", "         0         0"},
    {"dd.bcf", "CONSTANT 1.0\nCONSTANT 0.5", "CONSTANT 1.0E-5\nCONSTANT 1.0\nCONSTANT 0.5"},
    {"dd.btn", "         0         1         0         0         1         0         0         0         0         0\n",
     "         0         1         0         0         1         0         0         0         1         0\n"
     "  1000.000         0         0     0.000         0         0         0     0.000\n"},
    {"dd.btn", "       0.0\n         0       0.0", "       0.0\n       1.0    1000.0       0.0\n         0       0.0"},
};

// Two domains in each closed cell: mobile fraction 0.5 with porosity 0.2
// starting at C = 1, immobile porosity 0.1 starting at 0, exchange rate
// 0.1 per day. The difference of the two concentrations decays at
// 0.1 (1 / (0.2 x 0.5) + 1 / (0.1 x 0.5)) = 3 per day, both approach
// (0.1 x 1 + 0.05 x 0) / 0.15 = 2/3, and the mass 0.1 C + 0.05 Cim of a
// cell stays 0.1 at every step.
TEST(TransportClosedCell, DualDomainsApproachTheirCommonConcentration) {
    for (const bool density : {false, true}) {
        SCOPED_TRACE(density ? "density species" : "ordinary species");
        ProgramModelRun m(FIXTURE, density ? DUAL_DOMAIN_DENSITY_SPECIES : std::vector<FileEdit>{});
        const RunResult r = m.run("dd.nam");
        ASSERT_EQ(r.exit_status, 0) << r.console << joined(m.lines("dd.lst"));
        std::vector<LayerRecord> mobile, immobile;
        for (const LayerRecord& rec : m.layer_records("dd.ucn")) {
            if (rec.label == "CONC  M SPECI 1 ") mobile.push_back(rec);
            else if (rec.label == "CONC IM SPECI 1 ") immobile.push_back(rec);
        }
        ASSERT_EQ(mobile.size(), 10u);
        ASSERT_EQ(immobile.size(), 10u);
        double gap = 1.0;
        for (std::size_t k = 0; k < mobile.size(); ++k) {
            ASSERT_EQ(mobile[k].values.size(), 5u);
            ASSERT_EQ(immobile[k].values.size(), 5u);
            EXPECT_EQ(immobile[k].kstp, mobile[k].kstp);
            for (std::size_t j = 0; j < 5; ++j) {
                const double cm = mobile[k].values[j], cim = immobile[k].values[j];
                EXPECT_NEAR(0.1 * cm + 0.05 * cim, 0.1, 1e-7) << "record " << k << " cell " << j;
                EXPECT_GE(cm, cim);
                EXPECT_LT(cm - cim, gap) << "record " << k;
            }
            gap = mobile[k].values[0] - immobile[k].values[0];
        }
        for (float v : mobile.back().values) EXPECT_NEAR(v, 2.0 / 3.0, 1e-4);
        for (float v : immobile.back().values) EXPECT_NEAR(v, 2.0 / 3.0, 1e-4);
        // The mass messages of the second steady period: 5 cells x 0.1 at
        // both ends, no change.
        if (density) continue;
        const std::vector<std::string> lst = m.lines("dd.lst");
        EXPECT_TRUE(has_blocks_in_order(
            lst, {{" NEW STRESS PERIOD STARTED.", " SPECIES  1", " MASS: TIME STEP:    1 OF PERIOD:    2 IS   0.500000E+00",
                   "       LAST TIME STEP OF PERIOD:     1 WAS  0.500000E+00",
                   "                                DIFFERENCE:  0.000000E+00"}}))
            << joined(lst);
    }
}

// The mobile and immobile records of a concentration file.
struct DomainRecords {
    std::vector<LayerRecord> mobile, immobile;
};
DomainRecords domain_records(const ProgramModelRun& m, const std::string& file) {
    DomainRecords d;
    for (const LayerRecord& rec : m.layer_records(file)) {
        if (rec.label == "CONC  M SPECI 1 ") d.mobile.push_back(rec);
        else if (rec.label == "CONC IM SPECI 1 ") d.immobile.push_back(rec);
    }
    return d;
}

// The species budget tables of a listing, each from its title to its
// percent-discrepancy line.
std::vector<std::vector<std::string>> species_budget_tables(const std::vector<std::string>& lst) {
    std::vector<std::vector<std::string>> tables;
    for (std::size_t k = 0; k < lst.size(); ++k) {
        if (lst[k].find("TRANSPORT MASS BUDGET FOR SPECIES") == std::string::npos) continue;
        std::size_t end = k;
        while (end + 1 < lst.size() && lst[end].find("(IN-OUT)*100/((IN+OUT)/2)") == std::string::npos) ++end;
        tables.emplace_back(lst.begin() + static_cast<std::ptrdiff_t>(k), lst.begin() + static_cast<std::ptrdiff_t>(end + 1));
    }
    return tables;
}

// The dual-domain cells of dd, steady periods of 8 and 2 steps, with the
// heads and flows of each period's solved step saved. Its species an
// ordinary one, a density species of the freshwater density (transported
// inside the flow iterations of each period's first step and with the
// other species in the later steps), and that density species once more
// on the saved flows alone: the species moves in every step of both
// periods, with the same storage and exchange terms in all three runs.
// One implicit step from (1, 0) gives Cm = 0.75 and Cim = 0.5 (see the
// rows of any width below), the next 0.1 (Cm - 0.75) = 0.05 (0.5 - Cim) =
// 0.1 (Cim - Cm): Cm = 0.6875, Cim = 0.625, and so on towards 2/3, the
// mass 0.1 Cm + 0.05 Cim of a cell staying 0.1. The species budgets of the
// density run are those of the ordinary run.
TEST(TransportClosedCell, DensitySpeciesMovesInEveryStepOfSteadyPeriods) {
    const std::vector<FileEdit> saved_flows = {
        {"dd.bcf", "         1         0", "         1        32"},
        {"dd.oc", "CONCENTRATION SAVE UNIT 31\nPERIOD 1 STEP 1\n  SAVE CONCENTRATION\n",
         "HEAD SAVE UNIT 30\nCONCENTRATION SAVE UNIT 31\nPERIOD 1 STEP 1\n  SAVE CONCENTRATION\n  SAVE HEAD\n"
         "  SAVE BUDGET\n"},
        {"dd.oc", "PERIOD 2 STEP 1\n  SAVE CONCENTRATION\n",
         "PERIOD 2 STEP 1\n  SAVE CONCENTRATION\n  SAVE HEAD\n  SAVE BUDGET\n"},
        {"dd.nam", "DATA(BINARY) 31 dd.ucn", "DATA(BINARY) 31 dd.ucn\nDATA(BINARY) 30 dd.hds\nDATA(BINARY) 32 dd.cbb"},
    };
    ProgramModelRun ordinary(FIXTURE, saved_flows);
    ASSERT_EQ(ordinary.run("dd.nam").exit_status, 0);
    const DomainRecords plain = domain_records(ordinary, "dd.ucn");
    const auto plain_tables = species_budget_tables(ordinary.lines("dd.lst"));
    ASSERT_EQ(plain.mobile.size(), 10u);
    ASSERT_EQ(plain.immobile.size(), 10u);
    ASSERT_EQ(plain_tables.size(), 2u);

    ProgramModelRun m(FIXTURE, joined_edits(saved_flows, {DUAL_DOMAIN_DENSITY_SPECIES[2], DUAL_DOMAIN_DENSITY_SPECIES[3]}));
    const RunResult r = m.run("dd.nam");
    ASSERT_EQ(r.exit_status, 0) << r.console << joined(m.lines("dd.lst"));
    const DomainRecords density = domain_records(m, "dd.ucn");
    const RunResult t = m.run("dt.nam");
    ASSERT_EQ(t.exit_status, 0) << t.console << joined(m.lines("dt.lst"));
    const DomainRecords on_saved_flows = domain_records(m, "dt.ucn");

    const double hand[][2] = {{0.75, 0.5}, {0.6875, 0.625}};
    for (const DomainRecords* run : {&density, &on_saved_flows}) {
        SCOPED_TRACE(run == &density ? "density species" : "density species on the saved flows");
        ASSERT_EQ(run->mobile.size(), 10u);
        ASSERT_EQ(run->immobile.size(), 10u);
        for (std::size_t k = 0; k < 10; ++k) {
            const LayerRecord &cm = run->mobile[k], &cim = run->immobile[k];
            EXPECT_EQ(cm.kstp, plain.mobile[k].kstp);
            EXPECT_EQ(cm.kper, plain.mobile[k].kper);
            ASSERT_EQ(cm.values.size(), 5u);
            ASSERT_EQ(cim.values.size(), 5u);
            for (std::size_t j = 0; j < 5; ++j) {
                SCOPED_TRACE("record " + std::to_string(k) + ", cell " + std::to_string(j + 1));
                EXPECT_NEAR(cm.values[j], plain.mobile[k].values[j], 1e-5);
                EXPECT_NEAR(cim.values[j], plain.immobile[k].values[j], 1e-5);
                if (k < 2) {
                    EXPECT_NEAR(cm.values[j], hand[k][0], 1e-6);
                    EXPECT_NEAR(cim.values[j], hand[k][1], 1e-6);
                }
                EXPECT_NEAR(0.1 * cm.values[j] + 0.05 * cim.values[j], 0.1, 1e-7);
            }
        }
        EXPECT_LT(run->mobile.back().values[0] - 2.0 / 3.0, 1e-4);
        EXPECT_LT(2.0 / 3.0 - run->immobile.back().values[0], 1e-4);
    }
    EXPECT_EQ(species_budget_tables(m.lines("dd.lst")), plain_tables);
}

// The closed cells of dd in two rows of widths 1 and 10 and two columns
// (dr), one step of one day. The exchange rate is per unit volume, so every
// cell exchanges alike whatever its width: with mobile storage 0.1 V,
// immobile storage 0.05 V and exchange 0.1 V, one implicit step from
// (1, 0) gives 0.1 (Cm - 1) = 0.1 (Cim - Cm) and 0.05 Cim = 0.1 (Cm - Cim),
// so Cim = 2/3 Cm, Cm = 0.75 and Cim = 0.5 in all four cells.
TEST(TransportClosedCell, DualDomainExchangeIsPerUnitVolumeInRowsOfAnyWidth) {
    ProgramModelRun m(FIXTURE);
    const RunResult r = m.run("dr.nam");
    ASSERT_EQ(r.exit_status, 0) << r.console << joined(m.lines("dr.lst"));
    std::vector<LayerRecord> mobile, immobile;
    for (const LayerRecord& rec : m.layer_records("dr.ucn")) {
        if (rec.label == "CONC  M SPECI 1 ") mobile.push_back(rec);
        else if (rec.label == "CONC IM SPECI 1 ") immobile.push_back(rec);
    }
    ASSERT_EQ(mobile.size(), 1u);
    ASSERT_EQ(immobile.size(), 1u);
    ASSERT_EQ(mobile[0].values.size(), 4u);
    ASSERT_EQ(immobile[0].values.size(), 4u);
    for (std::size_t c = 0; c < 4; ++c) {
        SCOPED_TRACE("row " + std::to_string(c / 2 + 1) + ", column " + std::to_string(c % 2 + 1));
        EXPECT_NEAR(mobile[0].values[c], 0.75, 1e-6);
        EXPECT_NEAR(immobile[0].values[c], 0.5, 1e-6);
    }
}

// The two domains of dd saved as text: the concentration save format on a
// DATA unit writes every saved layer as rows of that format (five values
// of (8E16.8) on one line), the immobile domain before the mobile one, and
// with LABEL each layer after the header line of the head text save: step,
// period, both times, the label, the size, the layer and the format. The
// values are those of the binary records of the same run, to the digits
// the format keeps.
TEST(TransportClosedCell, ConcentrationsSavedAsTextWithTheSaveFormat) {
    ProgramModelRun binary(FIXTURE);
    ASSERT_EQ(binary.run("dd.nam").exit_status, 0);
    const std::vector<LayerRecord> records = binary.layer_records("dd.ucn");
    ASSERT_EQ(records.size(), 20u);
    for (const bool labelled : {false, true}) {
        SCOPED_TRACE(labelled ? "LABEL" : "no label");
        ProgramModelRun m(FIXTURE, {{"dd.oc", "CONCENTRATION SAVE UNIT 31\n",
                                     std::string("CONCENTRATION SAVE UNIT 31\nCONCENTRATION SAVE FORMAT (8E16.8)") +
                                         (labelled ? " LABEL" : "") + "\n"},
                                    {"dd.nam", "DATA(BINARY) 31 dd.ucn", "DATA 31 dd.ucn"}});
        const RunResult r = m.run("dd.nam");
        ASSERT_EQ(r.exit_status, 0) << r.console << joined(m.lines("dd.lst"));
        const std::vector<std::string> text = m.lines("dd.ucn");
        const std::size_t per_record = labelled ? 2 : 1;
        ASSERT_EQ(text.size(), per_record * records.size()) << joined(text);
        for (std::size_t k = 0; k < records.size(); ++k) {
            const LayerRecord& rec = records[k];
            SCOPED_TRACE(rec.label + " step " + std::to_string(rec.kstp) + " period " + std::to_string(rec.kper));
            const std::size_t at = per_record * k;
            if (labelled) {
                char header[128];
                std::snprintf(header, sizeof header, " %5d%5d%15.6E%15.6E %-16s%6d%6d%6d %s", rec.kstp, rec.kper,
                              static_cast<double>(rec.pertim), static_cast<double>(rec.totim), rec.label.c_str(), 5,
                              1, 1, "(8E16.8)");
                EXPECT_EQ(text[at], header);
            }
            const std::string& row = text[at + per_record - 1];
            ASSERT_EQ(row.size(), 5u * 16u) << row;
            for (std::size_t j = 0; j < 5; ++j) {
                const double v = std::stod(row.substr(16 * j, 16));
                EXPECT_NEAR(v, rec.values[j], 1e-7 * std::abs(rec.values[j]) + 1e-12) << "cell " << j + 1;
            }
        }
    }
}

}  // namespace transport_closed_cell_test
}  // namespace pelorin::test

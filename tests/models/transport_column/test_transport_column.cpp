// The solute column (one layer, one row, 201 cells of 1 m, heads 20 and 0
// at the ends, Darcy flux 0.1, porosity 0.25, dispersivity 1, one species)
// run by the program. Until the transport step is built, the run reads the
// whole transport input (the basic file, the prescribed concentration at
// the inlet and the inflow concentrations of the two fixed heads), solves
// the steady flow and transports the species over 100 steps of 1 day.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "support/analytic_solutions.hpp"
#include "support/listing_check.hpp"
#include "support/program_model_run.hpp"
#include "support/transport_budget_table.hpp"

namespace pelorin::test {
namespace transport_column_test {

const char* FIXTURE = "tests/models/transport_column";

TEST(TransportColumn, TransportInputIsEchoedAndTheRunEnds) {
    ProgramModelRun m(FIXTURE);
    const RunResult r = m.run("c.nam");
    EXPECT_EQ(r.exit_status, 0) << r.console;
    const std::vector<std::string> lst = m.lines("c.lst");
    const std::string banner = " TRA1 -- TRANSPORT PACKAGE, VERSION 1.0, 1/26/96 INPUT READ FROM UNIT 17";
    // Record 1 with its explanatory lines, record 3 with CNOFLO in 1PG11.5,
    // CCLOSE (the 4-byte 1.0E-8) in 1PG13.7 and THETRD in G10.3.
    const std::vector<std::string> record_1 = {
        banner,
        "     RETARDATION INDEX .........................(LINR) =          0",
        "                         = 0 FOR NO RETARDATION",
        "                         = 1 FOR LINEAR RETARDATION",
        "                         = 2 FOR NONLINEAR RETARDATION",
        "     DECAY TYPE INDEX ........................(IDCYTP) =          1",
        "                      = 1 FOR SPECIES  DEPENDENT DECAY",
        "                      = 0 FOR SOIL LOCATION DEP. DECAY",
        "     DECAY ON SOIL SAME AS DECAY IN WATER.....(ILAMWS) =          0",
        "     ACCURACY/EFFORT LEVEL INDEX .............(IACLVL) =          1",
        "           = 1 FOR MIXED UPSTREAM/MIDSTREAM WEIGHTING",
        "           = 2 FOR VAN LEER TVD FLUX LIMITER",
        "     NUMBER OF COMPONENT SPECIES MODELED .....(NSPECI) =          1",
        "     INDEX OF CHAIN DECAY CONDITIONS..........(ICHAIN) =          0",
        "     INDEX OF DISPERSION EQUATION .............(IDISP) =          0",
        "     INDEX OF EQUILIBRIUM PARTITIONING.......(IEQPART) =          0",
        "                   = 1 FOR AIR-WATER PARTITIONING",
        "                   = 2 FOR NAPL-WATER-AIR PARTITIONING",
        "     NUMBER OF COMPONENTS WITH DENSITY EFFECTS (NDENS) =          0",
        "     INDEX OF UNCONFINED ADSORPTION...........(IUNCAD) =          0",
        "        CONC AT CELLS THAT ARE INACTIVE OR DRY...(CNOFLO) =  0.0000",
        "      CLOSURE TOLERANCE FOR NONLIN. RETARDATION..(CCLOSE) = 9.9999999E-09",
        "        MAXIMUM ITERATIONS FOR NONLINEAR RETARD.(MXITERC) =          1",
        "        MAXIMUM TIME-STEP CUTS BEFORE FAILURE....(NNOTCV) =          5",
        "        INDEX FOR READING CRANK-NICOLSON FACTOR .(THETRD) =  0.500",
    };
    // 2126 elements by the hand count of the layout (three node arrays of
    // 402, porosity and dispersivity of 201, the one-value sorption, decay
    // and diffusion arrays, the change record of 1 + 3, 54 mass
    // accumulators of 2, the elevations 2 x 201); 3 x 201 for the HCN package.
    const int at = find_block(lst, record_1);
    ASSERT_GE(at, 0) << joined(lst);
    const int counts = find_block(lst, {"", "     2126 ELEMENTS IN X ARRAY ARE USED FOR TRANSPORT"}, at);
    ASSERT_GE(counts, 0) << joined(lst);
    EXPECT_NE(lst[static_cast<std::size_t>(counts + 2)].find(" ELEMENTS OF X ARRAY USED"), std::string::npos);
    EXPECT_EQ(lst[static_cast<std::size_t>(counts + 3)], "      603 ELEMENTS IN X ARRAY ARE RESERVED FOR HCN PACKAGE");
    // The read pass reads the whole file: the banner again, the arrays, the
    // diffusion table and the per-layer decay constants of the species;
    // then the prescribed-head set-up and the period lists.
    EXPECT_TRUE(has_blocks_in_order(
        lst, {// The prescribed-concentration define step (after the solver):
              // list 2, codes 1 and the short row store 4 for one entry.
              {"0PCN1 -- PRESCRIBED CONC PACKAGE, VERSION 1 INPUT READ FROM 23",
               " MAXIMUM OF    1 PRESCRIBED CONC CELLS", "          7 ELEMENTS IN X ARRAY ARE USED FOR PCN BOUNDARIES"},
              {banner},
              {"               DIFFUSION COEFFICIENTS OF THE SPECIES ARE:",
               "               ------------------------------------------",
               " SPECIES   DIFF. COEFF.  SPECIES   DIFF. COEFF.  SPECIES   DIFF. COEFF.  SPECIES   DIFF. COEFF.  "
               "SPECIES   DIFF. COEFF.",
               " --------  ------------  --------  ------------  --------  ------------  --------  ------------  "
               "--------  ------------",
               "       1    0.00000"},
              {"                                 THE FOLLOWING PROPERTIES ARE READ FOR COMPONENT  1",
               "                                 --------------------------------------------------", "", "",
               " DECAY IN ACTVE PHASE     =   0.000000     FOR LAYER   1", "", "",
               " DECAY ON SOIL            =   0.000000     FOR LAYER   1"},
              // The prescribed-head set-up of the read pass: (1 + 2) x 201.
              {"0HCN1 -- PRESCRIBED HEAD CONC PACKAGE, VERSION 1 INPUT READ FROM 24",
               " MAXIMUM OF  201 PRESCRIBED HEAD CELLS",
               "        603 ELEMENTS IN X ARRAY ARE ACTUALLY USED BY HCN PACKAGE, OUT OF        603 ELEMENTS RESERVED"},
              // Period 1: the inflow concentrations of both fixed heads, then
              // the prescribed concentration 1.0 of species 1 at the inlet.
              {"0HCN1 -- PRESCRIBED HEAD CONC PACKAGE, VERSION 1 INPUT READ FROM 24",
               "0                 2 PRESCRIBED HEAD CELLS WITH POSSIBLE INFLOW", "          FOR GROUNDWATER FLOW NODES:",
               std::string(47, ' ') + "LAYER    ROW    COL  HCN CELL #    COMPONENT CONCENTRATIONS:-",
               std::string(48, ' ') + std::string(64, '-'),
               std::string(48, ' ') + "  1       1      1       1      1.0000",
               std::string(48, ' ') + "  1       1    201       2      0.0000",
               "0PCN1 -- PRESCRIBED CONC PACKAGE, VERSION 1 INPUT READ FROM 23", "0                 1 PRESCRIBED CONC CELLS",
               std::string(48, ' ') + "LAYER    ROW    COL  PCN ID. #    CONC.         SPECIES #   ICNSHD",
               std::string(48, ' ') + std::string(64, '-'),
               std::string(46, ' ') + "    1       1       1       1       1.0000           1       0"},
              {"          TRANSPORT SIMULATION:      SPECIES #   1"}}))
        << joined(lst);
}

// The saved concentrations of the last step of a run of the column with
// the inlet cell at C = 1 from the start (IACLVL as given).
std::vector<float> last_concentrations(const std::string& iaclvl, std::vector<FileEdit> edits = {},
                                       const std::string& linr = "         0") {
    edits.insert(edits.begin(), {{"c.btn", "         0         1         0         1         1",
                                  linr + "         1         0" + iaclvl + "         1"},
                                 {"c.btn", "         0       0.0\nCONSTANT 0.0",
                                  "         0       0.0\nINTERNAL 1.0 (FREE) -1\n1.0 200*0.0"}});
    ProgramModelRun m(FIXTURE, edits);
    const RunResult r = m.run("c.nam");
    EXPECT_EQ(r.exit_status, 0) << r.console;
    std::vector<LayerRecord> conc;
    for (const LayerRecord& rec : m.layer_records("c.ucn"))
        if (rec.label == "CONC  M SPECI 1 ") conc.push_back(rec);
    EXPECT_EQ(conc.size(), 1u);
    if (conc.size() != 1u) return {};
    EXPECT_EQ(conc.front().kstp, 100);
    EXPECT_FLOAT_EQ(conc.front().totim, 100.0f);
    return conc.front().values;
}

// The same scheme solved independently: unit cells, Darcy flux q, porosity
// phi, phi D = alpha q, face values weighted `w` upstream, Crank-Nicolson
// steps of 1 day, C = 1 held in cell 1, advective outflow of the last cell.
std::vector<double> discrete_column(double w, int steps) {
    const int n = 201;
    const double q = 0.1, phi = 0.25, dphi = 0.1, theta = 0.5;
    std::vector<double> lo(n, 0.0), di(n, 0.0), up(n, 0.0);
    for (int i = 0; i + 1 < n; ++i) {
        di[i] -= q * w + dphi;
        up[i] -= q * (1.0 - w) - dphi;
        lo[i + 1] += q * w + dphi;
        di[i + 1] += q * (1.0 - w) - dphi;
    }
    di[n - 1] -= q;
    std::vector<double> c(n, 0.0);
    c[0] = 1.0;
    for (int k = 0; k < steps; ++k) {
        std::vector<double> a(n), b(n), e(n), r(n);
        for (int i = 0; i < n; ++i) {
            a[i] = -theta * lo[i];
            b[i] = phi - theta * di[i];
            e[i] = -theta * up[i];
            r[i] = phi * c[i] + (1.0 - theta) * (di[i] * c[i] + (i > 0 ? lo[i] * c[i - 1] : 0.0) +
                                                 (i + 1 < n ? up[i] * c[i + 1] : 0.0));
        }
        a[0] = 0.0, b[0] = 1.0, e[0] = 0.0, r[0] = 1.0;
        for (int i = 1; i < n; ++i) {   // elimination of the tridiagonal system
            const double f = a[i] / b[i - 1];
            b[i] -= f * e[i - 1];
            r[i] -= f * r[i - 1];
        }
        c[n - 1] = r[n - 1] / b[n - 1];
        for (int i = n - 2; i >= 0; --i) c[i] = (r[i] - e[i] * c[i + 1]) / b[i];
    }
    return c;
}

double largest_error(const std::vector<float>& values, auto&& reference) {
    double worst = 0.0;
    for (std::size_t j = 0; j < values.size(); ++j) worst = std::max(worst, std::abs(values[j] - reference(j)));
    return worst;
}

TEST(TransportColumn, SavedConcentrationsFollowOgataBanks) {
    // IACLVL 1: the Peclet number of 1 gives midstream weighting.
    const std::vector<float> mid = last_concentrations("         1");
    ASSERT_EQ(mid.size(), 201u);
    // v = q / phi = 0.4, D = alpha v = 0.4; x from the centre of column 1.
    EXPECT_LT(largest_error(mid, [](std::size_t j) { return ogata_banks(static_cast<double>(j), 0.4, 0.4, 100.0); }),
              0.01);
    const std::vector<double> central = discrete_column(0.5, 100);
    EXPECT_LT(largest_error(mid, [&central](std::size_t j) { return central[j]; }), 1e-5);

    // IACLVL 0, fully upstream: the numerical dispersion v dx / 2 adds to D.
    const std::vector<float> upstream = last_concentrations("         0");
    ASSERT_EQ(upstream.size(), 201u);
    auto formula = [](double D) {
        return [D](std::size_t j) { return ogata_banks(static_cast<double>(j), 0.4, D, 100.0); };
    };
    EXPECT_GT(largest_error(upstream, formula(0.4)), 0.04);
    EXPECT_LT(largest_error(upstream, formula(0.6)), 0.01);
    const std::vector<double> upwind = discrete_column(1.0, 100);
    EXPECT_LT(largest_error(upstream, [&upwind](std::size_t j) { return upwind[j]; }), 1e-5);
}

// Linear sorption with bulk density 1.6 and Kd 0.15625: R = 1 + 1.6 x
// 0.15625 / 0.25 = 2, so the front moves with v/R and spreads with D/R.
TEST(TransportColumn, LinearRetardationHalvesVelocityAndDispersion) {
    const std::vector<float> c =
        last_concentrations("         1", {{"c.btn", "CONSTANT 0.25\n       0.0\n", "CONSTANT 0.25\nCONSTANT 1.6\n       0.0\nCONSTANT 0.15625\n"}},
                            "         1");
    ASSERT_EQ(c.size(), 201u);
    EXPECT_LT(largest_error(c, [](std::size_t j) { return ogata_banks(static_cast<double>(j), 0.2, 0.2, 100.0); }),
              0.01);
}

// First-order decay 0.01 per day run to 3000 days reaches the steady
// profile exp((v - sqrt(v^2 + 4 lambda D)) x / (2 D)).
TEST(TransportColumn, DecayReachesTheSteadyProfile) {
    ProgramModelRun m(FIXTURE, {{"c.btn", "         0       0.0\n         0       0.0\nCONSTANT 0.0",
                                 "         0      0.01\n         0       0.0\nINTERNAL 1.0 (FREE) -1\n1.0 200*0.0"},
                                {"c.bas", "     100.0       100       1.0", "    3000.0       100       1.0"}});
    const RunResult r = m.run("c.nam");
    ASSERT_EQ(r.exit_status, 0) << r.console;
    std::vector<LayerRecord> conc;
    for (const LayerRecord& rec : m.layer_records("c.ucn"))
        if (rec.label == "CONC  M SPECI 1 ") conc.push_back(rec);
    ASSERT_EQ(conc.size(), 1u);
    EXPECT_FLOAT_EQ(conc.front().totim, 3000.0f);
    const double v = 0.4, D = 0.4, lambda = 0.01;
    const double k = (v - std::sqrt(v * v + 4.0 * lambda * D)) / (2.0 * D);
    EXPECT_LT(largest_error(conc.front().values, [k](std::size_t j) { return std::exp(k * static_cast<double>(j)); }),
              0.001);
}

// The mass held in the column by the saved concentrations of the last
// step: porosity 0.25 times unit cells.
double stored_mass(const ProgramModelRun& m) {
    double mass = 0.0;
    for (const LayerRecord& rec : m.layer_records("c.ucn"))
        if (rec.label == "CONC  M SPECI 1 ") {
            mass = 0.0;
            for (float v : rec.values) mass += 0.25 * v;
        }
    return mass;
}

// The prescribed inlet over 1000 days: the front has left through the
// outlet, and what the inlet supplied is what the column holds plus what
// left through the fixed head at the outlet.
TEST(TransportColumn, PrescribedInletBudgetBalances) {
    ProgramModelRun m(FIXTURE, {{"c.bas", "     100.0       100       1.0", "    1000.0       100       1.0"}});
    const RunResult r = m.run("c.nam");
    ASSERT_EQ(r.exit_status, 0) << r.console;
    const std::vector<std::string> lst = m.lines("c.lst");
    const TransportBudgetValue pcn = transport_budget_value(lst, "CONST CONC BOUND.=", false);
    const TransportBudgetValue chd = transport_budget_value(lst, "CONST HEAD BOUND.=", true);
    const TransportBudgetValue gain = transport_budget_value(lst, "STORAGE GAIN IN WATER =", true);
    const TransportBudgetValue loss = transport_budget_value(lst, "STORAGE LOSS IN WATER =", false);
    ASSERT_TRUE(pcn.found && chd.found && gain.found && loss.found) << joined(lst);
    const double stored = stored_mass(m);
    EXPECT_GT(stored, 40.0);
    EXPECT_GT(chd.cumulative, 10.0);   // the front reached the outlet
    EXPECT_NEAR(gain.cumulative - loss.cumulative, stored, 1e-4 * stored);
    EXPECT_NEAR(pcn.cumulative, stored + chd.cumulative, 1e-4 * pcn.cumulative);
    // Nearly steady at the end: the inlet's rate is the outlet's.
    EXPECT_NEAR(pcn.rate, chd.rate, 0.01 * pcn.rate);
    const TransportBudgetValue percent = transport_budget_percent(lst);
    ASSERT_TRUE(percent.found);
    EXPECT_LE(std::abs(percent.cumulative), 0.01);
    EXPECT_LE(std::abs(percent.rate), 0.01);
}

// Without the prescribed inlet, a well injects Q = 0.1 at C = 1 into the
// second cell: the well's IN is Q C t (Q C a 4-byte product) and the table
// balances with the flows at the fixed heads.
TEST(TransportColumn, InjectionWellBudgetBalances) {
    ProgramModelRun m(FIXTURE, {{"c.nam", "PCN 23 c.pcn\n", "WEL 13 c.wel\n"}});
    const RunResult r = m.run("c.nam");
    ASSERT_EQ(r.exit_status, 0) << r.console;
    const std::vector<std::string> lst = m.lines("c.lst");
    const TransportBudgetValue well = transport_budget_value(lst, "WELL BOUNDARIES  =", false);
    const TransportBudgetValue well_out = transport_budget_value(lst, "WELL BOUNDARIES  =", true);
    ASSERT_TRUE(well.found && well_out.found) << joined(lst);
    EXPECT_NEAR(well.cumulative, 0.1 * 100.0, 1e-6 * 10.0);
    EXPECT_NEAR(well.rate, 0.1, 1e-6 * 0.1);
    EXPECT_EQ(well_out.cumulative, 0.0);
    // The inlet head still lets in water at C = 1.
    const TransportBudgetValue chd_in = transport_budget_value(lst, "CONST HEAD BOUND.=", false);
    const TransportBudgetValue chd = transport_budget_value(lst, "CONST HEAD BOUND.=", true);
    const TransportBudgetValue gain = transport_budget_value(lst, "STORAGE GAIN IN WATER =", true);
    ASSERT_TRUE(chd_in.found && chd.found && gain.found);
    EXPECT_NEAR(well.cumulative + chd_in.cumulative, gain.cumulative + chd.cumulative, 1e-4 * well.cumulative);
    EXPECT_NEAR(gain.cumulative, stored_mass(m), 1e-4 * gain.cumulative);
    const TransportBudgetValue percent = transport_budget_percent(lst);
    ASSERT_TRUE(percent.found);
    EXPECT_LE(std::abs(percent.cumulative), 0.01);
    EXPECT_LE(std::abs(percent.rate), 0.01);
}

// A well injecting into the cell a prescribed concentration holds: the
// well books nothing, the prescribed-concentration flux carries its mass,
// and the table still balances.
TEST(TransportColumn, WellAtAPrescribedCellIsCountedOnce) {
    ProgramModelRun m(FIXTURE, {{"c.nam", "PCN 23 c.pcn\n", "PCN 23 c.pcn\nWEL 13 c.wel\n"},
                                {"c.pcn", "         1         1         1       1.0",
                                 "         1         1         2       1.0"}});
    const RunResult r = m.run("c.nam");
    ASSERT_EQ(r.exit_status, 0) << r.console;
    const std::vector<std::string> lst = m.lines("c.lst");
    const TransportBudgetValue well_in = transport_budget_value(lst, "WELL BOUNDARIES  =", false);
    const TransportBudgetValue well_out = transport_budget_value(lst, "WELL BOUNDARIES  =", true);
    const TransportBudgetValue pcn = transport_budget_value(lst, "CONST CONC BOUND.=", false);
    ASSERT_TRUE(well_in.found && well_out.found && pcn.found) << joined(lst);
    EXPECT_EQ(well_in.cumulative, 0.0);
    EXPECT_EQ(well_out.cumulative, 0.0);
    EXPECT_GT(pcn.cumulative, 5.0);
    const TransportBudgetValue percent = transport_budget_percent(lst);
    ASSERT_TRUE(percent.found);
    EXPECT_LE(std::abs(percent.cumulative), 0.01);
    EXPECT_LE(std::abs(percent.rate), 0.01);
}

// Linear sorption with rho_b Kd = 0.25 (R = 2) behind the prescribed
// inlet: the soil takes up rho_b Kd sum V C, as much as the water (phi 0.25).
TEST(TransportColumn, SorbedStorageFollowsTheWaterStorage) {
    ProgramModelRun m(FIXTURE, {{"c.btn", "         0         1         0         1         1",
                                 "         1         1         0         1         1"},
                                {"c.btn", "CONSTANT 0.25\n       0.0\n", "CONSTANT 0.25\nCONSTANT 1.6\n       0.0\nCONSTANT 0.15625\n"}});
    const RunResult r = m.run("c.nam");
    ASSERT_EQ(r.exit_status, 0) << r.console;
    const std::vector<std::string> lst = m.lines("c.lst");
    const TransportBudgetValue soil = transport_budget_value(lst, "STORAGE GAIN ON SOIL  =", true);
    const TransportBudgetValue water = transport_budget_value(lst, "STORAGE GAIN IN WATER =", true);
    ASSERT_TRUE(soil.found && water.found) << joined(lst);
    const double sorbed = stored_mass(m);   // 0.25 sum C, the same factor as the water's
    EXPECT_GT(sorbed, 2.0);
    EXPECT_NEAR(soil.cumulative, sorbed, 1e-4 * sorbed);
    EXPECT_NEAR(soil.cumulative, water.cumulative, 1e-4 * sorbed);
    const TransportBudgetValue percent = transport_budget_percent(lst);
    EXPECT_LE(std::abs(percent.cumulative), 0.01);
}

// The flux limiter with a closure no iteration can meet (1e-18 in three
// inner iterations): every attempt of step 1 fails, the step is halved
// after each failure, and the sixth failure (one more than the five cuts
// allowed) closes the species with its current values, saves them and
// ends the run as a step that did not converge.
TEST(TransportColumn, UnconvergedStepIsHalvedUpToTheCutLimit) {
    ProgramModelRun m(FIXTURE, {{"c.btn", "         0         1         0         1         1",
                                 "         0         1         0         2         1"},
                                {"c.btn", "         0    1.0E-8         1         5",
                                 "         0   1.0E-18         3         5"},
                                {"c.btn", "         0       0.0\nCONSTANT 0.0",
                                 "         0       0.0\nINTERNAL 1.0 (FREE) -1\n1.0 200*0.0"},
                                {"c.oc", "PERIOD 1 STEP 100", "PERIOD 1 STEP 1"}});
    const RunResult r = m.run("c.nam");
    EXPECT_EQ(r.exit_status, 2) << r.console;
    EXPECT_NE(r.console.find("\n\n           ****TRANSPORT FAILED TO CONVERGE IN TIME STEP        1 OF STRESS PERIOD"
                             "       1****\n"),
              std::string::npos)
        << r.console;
    const std::vector<std::string> lst = m.lines("c.lst");
    const std::string cut = "     *** TRANSPORT SOLUTION NOT CONVERGING, REDUCING TIME STEP SIZE TO";
    EXPECT_TRUE(has_blocks_in_order(lst, {{cut + "  0.5000     ***"},
                                          {cut + "  0.2500     ***"},
                                          {cut + "  0.1250     ***"},
                                          {cut + "  0.6250E-01 ***"},
                                          {cut + "  0.3125E-01 ***"},
                                          {"",
                                           "          *** EXCEEDED LIMIT ON SUB-STEPS FOR TIME STEP        1 FOR SPECIES       1",
                                           "          PREVIOUS TIME-STEP SIZE WAS    0.31250E-01 INCREASE NNOTCV TO     6 ***"}}))
        << joined(lst);
    EXPECT_EQ(std::count_if(lst.begin(), lst.end(), [&cut](const std::string& l) { return l.starts_with(cut); }), 5);
    // The outputs of the step come before the stop: the concentrations of
    // the last attempt, finite, with the front barely past the inlet.
    std::vector<LayerRecord> conc;
    for (const LayerRecord& rec : m.layer_records("c.ucn"))
        if (rec.label == "CONC  M SPECI 1 ") conc.push_back(rec);
    ASSERT_EQ(conc.size(), 1u);
    EXPECT_EQ(conc.front().kstp, 1);
    ASSERT_EQ(conc.front().values.size(), 201u);
    EXPECT_FLOAT_EQ(conc.front().values[0], 1.0f);
    for (float v : conc.front().values) EXPECT_TRUE(std::isfinite(v));
    EXPECT_GT(conc.front().values[1], 0.0f);
    EXPECT_LT(conc.front().values[10], 1e-3f);
}

}  // namespace transport_column_test
}  // namespace pelorin::test

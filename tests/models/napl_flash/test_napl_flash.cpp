// Three closed cells with two NAPL-forming species whose mass all starts in
// the NAPL (IINIT 2): the start-of-run flash shares it out between the NAPL
// and the water, the saved concentrations are the water ones of the
// equilibrium, and the outer iterations find the flashed state settled.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "basic/shared_data.hpp"
#include "chemistry/kpflash_node.hpp"
#include "support/listing_check.hpp"
#include "support/program_model_run.hpp"
#include "support/transport_budget_table.hpp"
#include "transport/tra1_outer.hpp"

namespace pelorin::test {
namespace napl_flash_test {

const char* FIXTURE = "tests/models/napl_flash";
const double KNW[2] = {1000.0, 200.0}, RHO[2] = {1500.0, 800.0};
const double SN_ENTRY[3] = {0.05f, 0.02f, 0.1f};   // as the model holds them
const double C_ENTRY[2][3] = {{1200.0, 600.0, 300.0}, {300.0, 500.0, 700.0}};

// NAPL concentration of species i in cell n at NAPL saturation sn (water
// saturation 1, no gas).
double napl_conc(int i, int n, double sn) { return SN_ENTRY[n] * C_ENTRY[i][n] / (1.0 / KNW[i] + sn); }

// The NAPL saturation where the NAPL's volume fractions add up to 1.
double equilibrium_saturation(int n) {
    double lo = 0.0, hi = 1.0;
    for (int k = 0; k < 200; ++k) {
        const double mid = 0.5 * (lo + hi);
        const double sum = napl_conc(0, n, mid) / RHO[0] + napl_conc(1, n, mid) / RHO[1];
        (sum > 1.0 ? lo : hi) = mid;
    }
    return 0.5 * (lo + hi);
}

TEST(NaplFlash, StartOfRunFlashGivesTheEquilibriumWaterConcentrations) {
    ProgramModelRun model(FIXTURE);
    const RunResult r = model.run("nf.nam");
    ASSERT_EQ(r.exit_status, 0) << r.console << joined(model.lines("nf.lst"));
    // Per step the NAPL saturation, then the water concentration of each species.
    const std::vector<LayerRecord> saved = model.layer_records("nf.ucn");
    ASSERT_EQ(saved.size(), 6u);
    for (std::size_t at = 0; at < saved.size(); ++at) {
        const int kind = static_cast<int>(at % 3);
        EXPECT_EQ(saved[at].label.find("NAPL SATURATION") != std::string::npos, kind == 0) << saved[at].label;
        for (int n = 0; n < 3; ++n) {
            const double sn = equilibrium_saturation(n);
            const double expected = kind == 0 ? sn : napl_conc(kind - 1, n, sn) / KNW[kind - 1];
            EXPECT_NEAR(saved[at].values[static_cast<std::size_t>(n)], expected, 1e-6 * expected)
                << "record " << at << ", cell " << n + 1;
        }
    }
    const std::vector<std::string> lst = model.lines("nf.lst");
    const auto count = [&lst](const std::string& text) {
        return std::count_if(lst.begin(), lst.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; });
    };
    EXPECT_EQ(count("FLASH HAS REDISTRIBUTED MASS UPON INITIALIZATION FOR SPECIES"), 2);
    // Each step's outer iterations settle at once: the flash of the
    // equilibrium moves nothing.
    EXPECT_EQ(count("MAXIMUM NAPL SATURATION CHANGE FOR EACH ITERATION:"), 2) << joined(lst);
    EXPECT_TRUE(has_blocks_in_order(lst, {{"     1 ITERATIONS FOR TIME STEP        2 IN STRESS PERIOD       1",
                                           "0   MAXIMUM NAPL SATURATION CHANGE FOR EACH ITERATION:",
                                           "0 SAT CHANGE,LAYER,ROW,COL, SAT CHANGE,LAYER,ROW,COL, SAT CHANGE,LAYER,ROW,"
                                           "COL, SAT CHANGE,LAYER,ROW,COL, SAT CHANGE,LAYER,ROW,COL,",
                                           " " + std::string(132, '-')}}))
        << joined(lst);
}

// A flash standing in for the equilibrium one: after an outer iteration it
// takes every cell's NAPL saturation to half its initial value and puts the
// species' mass the NAPL gave up into the water (water saturation 1, no
// gas); the start-of-run mode does nothing.
void halve_the_napl(FlashNodeArrays& a, int cell, double, float, int mode, FLASH_STRUCTURE&) {
    if (mode != 0) return;
    const double before = a.NAPL_SAT.get(static_cast<std::size_t>(cell));
    const double after = 0.5 * SN_ENTRY[cell - 1];
    for (int i = 1; i <= a.species; ++i) {
        const std::size_t at = static_cast<std::size_t>(cell) + static_cast<std::size_t>((i - 1) * a.cell_count);
        const double k = a.KNW(static_cast<std::size_t>(i));
        a.CONC(at) = (1.0 + k * before) * a.CONC.get(at) / (1.0 + k * after);
    }
    a.NAPL_SAT(static_cast<std::size_t>(cell)) = after;
}

// One step of 1 day with the initial concentrations taken as water ones
// (IINIT 0) and the stand-in flash: the NAPL's loss of each species is the
// water's gain, sum over the cells of porosity x (Ct - C0) with
// Ct = (1 + Knw Sn0) C0 / (1 + Knw Sn0 / 2), and the table closes. The
// second outer iteration's flash moves nothing, so the NAPL test passes
// there.
TEST(NaplFlash, FlashMovesItsMassFromTheNaplIntoTheWater) {
    // Both species density species of no density effect (reference density
    // that of fresh water), transported inside the flow iterations of a
    // transient period: every flow iteration's density call redoes the step
    // from its start, NAPL saturation included, so the flash moves the same
    // mass once.
    const std::vector<FileEdit> density = {
        {"nf.bcf", "         1         0\n 0\nCONSTANT 1.0\nCONSTANT 1.0\nCONSTANT 1.0\nCONSTANT 1.0\n",
         "         0         0\n 0\nCONSTANT 1.0\nCONSTANT 1.0\nCONSTANT 1.0\nCONSTANT 1.0\nCONSTANT 1.0E-5\n"},
        {"nf.btn", "         2         0         0\n", "         2         2         0\n"},
        {"nf.btn", "  101325.0      9.81\n",
         "  101325.0      9.81\n  1000.000         0         0     0.000         0         0         0     0.000\n"},
        {"nf.btn", "0.05 0.02 0.1\n", "0.05 0.02 0.1\n       1.0    1000.0       0.0\n       1.0    1000.0       0.0\n"},
    };
    struct Case {
        const char* name;
        bool density;
    };
    for (const Case c : {Case{"no density species", false}, Case{"density species", true}}) {
        SCOPED_TRACE(c.name);
        std::vector<FileEdit> edits = {{"nf.btn", "       100         3         2", "       100         3         0"},
                                       {"nf.bas", "       2.0         2       1.0", "       1.0         1       1.0"}};
        if (c.density) edits.insert(edits.end(), density.begin(), density.end());
        ProgramModelRun model(FIXTURE, edits);
        RunResult r;
        {
            const OuterFlashNode previous = tra1_flash_node();
            tra1_flash_node() = &halve_the_napl;
            SharedData s;
            r = model.run_in_process(s, "nf.nam");
            tra1_flash_node() = previous;
        }
        const std::vector<std::string> lst = model.lines("nf.lst");
        ASSERT_EQ(r.exit_status, 0) << r.console << joined(lst);
        if (c.density)
            EXPECT_GE(find_block(lst, {"0COMPONENT SPECIES NUMBER:  2   MAXIMUM CONC CHANGE FOR EACH ITERATION:"}), 0);
        for (int i = 0; i < 2; ++i) {
            SCOPED_TRACE("species " + std::to_string(i + 1));
            double moved = 0.0;
            for (int n = 0; n < 3; ++n) {
                const double c0 = C_ENTRY[i][n], sn0 = SN_ENTRY[n];
                moved += 0.3 * ((1.0 + KNW[i] * sn0) * c0 / (1.0 + KNW[i] * 0.5 * sn0) - c0);
            }
            const TransportBudgetValue napl = transport_budget_value(lst, "STORAGE LOSS IN NAPL  =", false, i + 1);
            const TransportBudgetValue water = transport_budget_value(lst, "STORAGE GAIN IN WATER =", true, i + 1);
            ASSERT_TRUE(napl.found && water.found) << joined(lst);
            EXPECT_NEAR(napl.cumulative, moved, 1e-4 * moved);
            EXPECT_NEAR(water.cumulative, moved, 1e-4 * moved);
            EXPECT_LE(std::abs(transport_budget_percent(lst, i + 1).cumulative), 0.01);
            EXPECT_LE(std::abs(transport_budget_percent(lst, i + 1).rate), 0.01);
        }
        // The saved water concentrations are those of the halved NAPL.
        std::vector<LayerRecord> saved;
        for (const LayerRecord& rec : model.layer_records("nf.ucn"))
            if (rec.label.find("NAPL") == std::string::npos) saved.push_back(rec);
        ASSERT_EQ(saved.size(), 2u);
        for (int i = 0; i < 2; ++i)
            for (int n = 0; n < 3; ++n) {
                const double k = KNW[i], sn0 = SN_ENTRY[n];
                const double expected = (1.0 + k * sn0) * C_ENTRY[i][n] / (1.0 + k * 0.5 * sn0);
                EXPECT_NEAR(saved[static_cast<std::size_t>(i)].values[static_cast<std::size_t>(n)], expected,
                            1e-6 * expected);
            }
        EXPECT_TRUE(has_blocks_in_order(lst, {{"     2 ITERATIONS FOR TIME STEP        1 IN STRESS PERIOD       1",
                                               "0   MAXIMUM NAPL SATURATION CHANGE FOR EACH ITERATION:"}}))
            << joined(lst);
    }
}

}  // namespace napl_flash_test
}  // namespace pelorin::test

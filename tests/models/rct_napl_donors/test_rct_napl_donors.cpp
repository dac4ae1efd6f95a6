// Three closed cells (equal heads, no flow) with two donors held in a NAPL
// (module 9, eight species, five immobile species): porosity 0.25, water
// saturation 1, NAPL saturation 0.2, no sorption, ten steps of 1 day.
// Species: donors 1 and 2, the product 3, acceptors A1 .. A5 as 4 .. 8;
// immobile species: the NAPL amounts of the donors, then the pools.
// NAPL-water partition 2 for donor 1 and 1 for A1, so their capacities are
// 0.35 and 0.30, the others 0.25. Donor 1 uses A1 in water (0.2, half
// saturation 0.5) and in the NAPL (0.1, 0.5), yield 2; donor 2 uses A1 in
// water (0.1, 1.0) and A4 in water (0.05, 0.5) held back by A1 (0.5),
// yields 0.5 and 1; the product gains 2 per unit of A4 used. Before each
// step's integration the donors dissolve toward e62 x e64 e65 times their
// mole fraction in the NAPL at e63 (E - C): donor 2's small NAPL amount is
// used up in the first step. The test integrates the same rates itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cmath>
#include <string>
#include <vector>

#include "support/listing_check.hpp"
#include "support/program_model_run.hpp"
#include "support/transport_budget_table.hpp"

namespace pelorin::test {
namespace rct_napl_donors_test {

const char* FIXTURE = "tests/models/rct_napl_donors";

// State: donors 1 and 2, product, A1 .. A5, NAPL amounts n1 and n2.
using State = std::array<double, 10>;
constexpr double VW = 0.25, VN = 0.05;
constexpr double R[8] = {0.35, 0.25, 0.25, 0.30, 0.25, 0.25, 0.25, 0.25};
const State START = {0.5, 0.2, 0.0, 1.0, 0.0, 0.0, 2.0, 0.0, 100.0, 0.5};

double monod(double c, double K) { return c <= 0.0 ? 0.0 : c / (K + c); }

State rates(const State& y) {
    const double w1 = -0.2 * y[0] * monod(y[3], 0.5) * VW;
    const double n1 = -0.1 * 2.0 * y[0] * monod(1.0 * y[3], 0.5) * VN;
    const double w2a1 = -0.1 * y[1] * monod(y[3], 1.0) * VW;
    const double w2a4 = -0.05 * y[1] * monod(y[6], 0.5) * VW * (0.5 / (0.5 + y[3]));
    State d{};
    d[0] = w1 / R[0];
    d[1] = (w2a1 + w2a4) / R[1];
    d[2] = 2.0 * (-w2a4) * 1.0 / R[2];
    d[3] = ((w1 + n1) * 2.0 + w2a1 * 0.5) / R[3];
    d[6] = w2a4 * 1.0 / R[6];
    d[8] = n1 / VN;
    return d;
}

// The dissolution before the integration: E = e62 e64 e65 x(i) with x the
// mole fractions (molecular weights 100 and 50), rounded as the model
// rounds them; what dissolves leaves the NAPL, an amount that would be
// exhausted dissolves whole.
void dissolve(State& y, double dt) {
    const double e62[2] = {0.01, 1.0}, e63[2] = {0.5, 0.2}, w[2] = {100.0, 50.0};
    double S = 0.0;
    for (int i = 0; i < 2; ++i) S += std::max(0.0, y[8 + i]) / w[i];
    const double phi_n = static_cast<float>(VN);
    for (int i = 0; i < 2; ++i) {
        const double x = S > 1e-6 ? y[8 + i] / S / w[i] : 0.0;
        const double E = static_cast<float>(e62[i] * x * w[i]);
        const double r = y[i] < E ? static_cast<double>(static_cast<float>((E - y[i]) * e63[i])) : 0.0;
        double dissolved = r * dt;
        if (y[8 + i] - dissolved / phi_n <= double(1.0e-12f)) {
            dissolved = y[8 + i] * phi_n;
            y[8 + i] = double(1.0e-12f);
        } else {
            y[8 + i] -= dissolved / phi_n;
        }
        y[i] += dissolved / R[i];
    }
}

// One day: the dissolution, then the rates by fine RK4 steps.
void advance_day(State& y) {
    dissolve(y, 1.0);
    const int n = 2000;
    const double h = 1.0 / n;
    auto add = [](const State& a, const State& b, double f) {
        State r;
        for (std::size_t k = 0; k < a.size(); ++k) r[k] = a[k] + f * b[k];
        return r;
    };
    for (int s = 0; s < n; ++s) {
        const State k1 = rates(y), k2 = rates(add(y, k1, h / 2)), k3 = rates(add(y, k2, h / 2)),
                    k4 = rates(add(y, k3, h));
        for (std::size_t k = 0; k < y.size(); ++k) y[k] += h / 6 * (k1[k] + 2 * k2[k] + 2 * k3[k] + k4[k]);
    }
}

State expected_at(int days) {
    State y = START;
    for (int d = 0; d < days; ++d) advance_day(y);
    return y;
}

// The saved steps 5 and 10 against the independent integration: each
// saved step holds the NAPL saturation, the eight species, then the five
// immobile species.
void expect_saved_states(const ProgramModelRun& m) {
    const std::vector<LayerRecord> records = m.layer_records("nd.ucn");
    ASSERT_EQ(records.size(), 28u);
    for (int saved = 0; saved < 2; ++saved) {
        const State y = expected_at(5 * (saved + 1));
        // Component k of the model (1-based) against the state.
        const int state_of[13] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, -1, -1, -1};
        const LayerRecord& sn = records[static_cast<std::size_t>(14 * saved)];
        EXPECT_NE(sn.label.find("NAPL SATURATION"), std::string::npos) << sn.label;
        for (float v : sn.values) EXPECT_EQ(v, 0.2f);
        for (int k = 1; k <= 13; ++k) {
            const LayerRecord& rec = records[static_cast<std::size_t>(14 * saved + k)];
            if (k <= 8) {
                EXPECT_EQ(rec.label, "CONC  M SPECI " + std::to_string(k) + " ");
            }
            const int at = state_of[k - 1];
            const double want = at < 0 ? 0.0 : y[static_cast<std::size_t>(at)];
            for (std::size_t cell = 0; cell < 3; ++cell)
                EXPECT_NEAR(rec.values[cell], want, 1e-5 * std::max(std::abs(want), 1e-3))
                    << "day " << 5 * (saved + 1) << ", component " << k << ", cell " << cell + 1;
        }
    }
}

// Every species table closes, and what the reactions booked for each
// species is its mass change in the three unit cells: capacity times the
// concentration change for the transported species, the amount change for
// the immobile ones.
void expect_reaction_terms(const std::vector<std::string>& lst) {
    const State end = expected_at(10);
    for (int k = 1; k <= 10; ++k) {
        const TransportBudgetValue gain = transport_budget_value(lst, "PRODUCTION BY REACTION=", false, k);
        const TransportBudgetValue loss = transport_budget_value(lst, "DECAY BY REACTION     =", true, k);
        ASSERT_TRUE(gain.found && loss.found) << "species " << k << joined(lst);
        const std::size_t at = static_cast<std::size_t>(k - 1);
        const double change = 3.0 * (k <= 8 ? R[k - 1] : 1.0) * (end[at] - START[at]);
        EXPECT_NEAR(gain.cumulative - loss.cumulative, change, 1e-4 * std::max(std::abs(change), 1e-2))
            << "species " << k;
        EXPECT_NEAR(transport_budget_percent(lst, k).cumulative, 0.0, 1e-3) << "species " << k;
    }
}

TEST(RctNaplDonors, ConcentrationsAndNaplAmountsFollowAnIndependentIntegration) {
    ProgramModelRun m(FIXTURE);
    const RunResult r = m.run("nd.nam");
    ASSERT_EQ(r.exit_status, 0) << r.console << joined(m.lines("nd.lst"));
    expect_saved_states(m);
    // The exhausted NAPL of donor 2 and the product of acceptor 4.
    const State end = expected_at(10);
    EXPECT_EQ(end[9], double(1.0e-12f));
    EXPECT_GT(end[2], 0.1);
}

TEST(RctNaplDonors, ReactionTermsAreTheMassChanges) {
    ProgramModelRun m(FIXTURE);
    const RunResult r = m.run("nd.nam");
    ASSERT_EQ(r.exit_status, 0) << r.console;
    expect_reaction_terms(m.lines("nd.lst"));
}

// More outer iterations react the step once: every outer iteration starts
// the NAPL amounts and pools over from the start of the step, so the
// concentrations, the NAPL amounts and the reaction terms are those of the
// single pass. Two iterations run without a test; with five and a
// tolerance of 1e-6 the second iteration repeats the first and the test
// stops the loop there, in every step.
TEST(RctNaplDonors, MoreOuterIterationsReactTheStepOnce) {
    std::string tolerances;
    for (int k = 0; k < 13; ++k) tolerances += " 1.0E-6";
    struct Case {
        const char* name;
        std::vector<FileEdit> edits;
        int reported_iterations;   // 0: no report
    };
    const std::vector<Case> cases = {
        {"two, untested", {{"nd.btn", "       0.0       100         1", "       0.0       100         2"}}, 0},
        {"five, tested",
         {{"nd.rct", "    9  143    0    0    0    5", "    9  143    0    5    0    5"},
          {"nd.rct", "1.0E-14 1.0E-10\nCONSTANT 100.0", "1.0E-14 1.0E-10\n" + tolerances + "\nCONSTANT 100.0"}},
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramModelRun m(FIXTURE, c.edits);
        const RunResult r = m.run("nd.nam");
        ASSERT_EQ(r.exit_status, 0) << r.console << joined(m.lines("nd.lst"));
        const std::vector<std::string> lst = m.lines("nd.lst");
        EXPECT_EQ(joined(lst).find("NOT CONVERGING"), std::string::npos);
        // The outer report opens with the count and the NAPL table.
        std::size_t reports = 0;
        for (std::size_t i = 0; i + 1 < lst.size(); ++i)
            if (lst[i].find(" ITERATIONS FOR TIME STEP ") != std::string::npos &&
                lst[i + 1].find("MAXIMUM NAPL SATURATION CHANGE") != std::string::npos)
                ++reports;
        EXPECT_EQ(reports, c.reported_iterations > 0 ? 10u : 0u);
        for (int n = 1; n <= 10 && c.reported_iterations > 0; ++n) {
            char head[96];
            std::snprintf(head, sizeof head, "%6d ITERATIONS FOR TIME STEP %8d IN STRESS PERIOD       1",
                          c.reported_iterations, n);
            EXPECT_NE(std::find(lst.begin(), lst.end(), head), lst.end()) << head;
        }
        expect_saved_states(m);
        expect_reaction_terms(lst);
    }
}

}  // namespace rct_napl_donors_test
}  // namespace pelorin::test

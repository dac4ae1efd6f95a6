// A leaky aquifer behind a confining unit that stores water: 61 x 61 cells
// of 10, layer 1 fixed at 0 (the source bed), layer 2 confined with T = 100
// and S = 1e-4, its perimeter fixed at 0, a well of 1000 at the centre; the
// unit between them has K' = 0.01, b' = 1, Ss' = 1e-3, so the leakage factor
// is B = sqrt(T b' / K') = 100 and the unit's diffusion time 0.1. After a
// period of 20 (40 steps growing by 1.2) the drawdown is the steady leaky-
// aquifer one, Q / (2 pi T) K0(r / B): on an axis s(30) - s(60) =
// 1.5915 (K0(0.3) - K0(0.6)) = 0.947, and the well's water comes through
// the unit and from the perimeter.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "support/listing_check.hpp"
#include "support/program_model_run.hpp"

namespace pelorin::test {
namespace test_tlk_leaky_aquifer_test {

// K0 by its power series, enough for arguments below 2.
double bessel_k0(double x) {
    const double euler = 0.57721566490153286;
    double term = 1.0, harmonic = 0.0, i0 = 1.0, sum = 0.0;
    const double q = x * x / 4.0;
    for (int k = 1; k <= 40; ++k) {
        term *= q / (static_cast<double>(k) * k);
        harmonic += 1.0 / k;
        i0 += term;
        sum += term * harmonic;
    }
    return -(std::log(x / 2.0) + euler) * i0 + sum;
}

TEST(TlkLeakyAquifer, DrawdownFollowsTheSteadyLeakySolution) {
    EXPECT_NEAR(bessel_k0(0.3), 1.3725, 1e-4);
    EXPECT_NEAR(bessel_k0(0.6), 0.7775, 1e-4);

    ProgramModelRun m("tests/models/tlk_leaky_aquifer");
    const RunResult r = m.run("h.nam");
    ASSERT_EQ(r.exit_status, 0) << r.console;
    const auto heads = m.layer_records("h.hds");
    ASSERT_EQ(heads.size(), 2u);
    const LayerRecord& aquifer = heads[1];
    ASSERT_EQ(aquifer.layer, 2);
    // Row 31, columns 34 and 37: 30 and 60 from the well on the row axis.
    const auto at = [&](int column) { return static_cast<double>(aquifer.values.at(30 * 61 + column - 1)); };
    const double expected = 1000.0 / (2.0 * std::acos(-1.0) * 100.0) * (bessel_k0(0.3) - bessel_k0(0.6));
    EXPECT_NEAR(expected, 0.947, 1e-3);
    EXPECT_NEAR(at(37) - at(34), expected, 0.02 * expected);

    const auto tables = budget_tables(m.lines("h.lst"));
    ASSERT_EQ(tables.size(), 1u);
    const BudgetTable& t = tables[0];
    EXPECT_LE(std::fabs(rate_percent_discrepancy(t)), 0.01);
    const double wells = t.term("           WELLS")->rate_out;
    EXPECT_NEAR(wells, 1000.0, 1e-3);
    EXPECT_NEAR(t.term("    C.H. LEAKAGE")->rate_in + t.term("   CONSTANT HEAD")->rate_in, wells, 1e-3 * wells);
    // The source bed gives most of the water through the unit.
    EXPECT_GT(t.term("    C.H. LEAKAGE")->rate_in, 0.8 * wells);
}

}  // namespace test_tlk_leaky_aquifer_test
}  // namespace pelorin::test

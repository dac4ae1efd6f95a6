// The species budget table's line layout and discrepancy rule, and the two
// allocation failures of the package mass fluxes.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "basic/shared_data.hpp"
#include "driver/packages.hpp"
#include "support/listing_check.hpp"
#include "support/test_support.hpp"
#include "support/transport_budget_table.hpp"
#include "tra1_fixture.hpp"
#include "transport/tra1_mass_terms.hpp"
#include "transport/tra1_budget.hpp"
#include "transport/tra1_budget_packages.hpp"
#include "utilities/fortran_io.hpp"

namespace pelorin::test {
namespace tra1_budget_test {

// Text of 1-based columns first..last.
std::string columns(const std::string& line, int first, int last) {
    if (line.size() < static_cast<std::size_t>(last)) return "<short line>";
    return line.substr(static_cast<std::size_t>(first - 1), static_cast<std::size_t>(last - first + 1));
}

TEST(Tra1BudgetTable, ValueLinesPlaceLabelsAndValuesInTheirColumns) {
    struct Case {
        char control;
        std::string left, right;
        double value, rate;
        int shift;
        // G14.5 by hand: 0.1 <= |x| < 1 prints as F10.5 and four blanks,
        // 10^3 <= |x| < 10^4 as F10.1 and four blanks, below 0.1 in E14.5.
        std::string value_text, rate_text;
    };
    const std::vector<Case> cases = {
        {' ', "STORAGE LOSS IN WATER =", "STORAGE LOSS IN WATER =", 0.5, 1234.5, 0, "   0.50000    ", "    1234.5    "},
        {'0', "TOTAL IN =", "TOTAL IN =", -0.25, 1.0e-7, 0, "  -0.25000    ", "   0.10000E-06"},
        // The ponded parent gain: its right half 7 columns further right.
        {' ', "GAIN IN PONDED WATER FROM PARENT =", "GAIN IN PONDED WATER FROM PARENT =", 0.75, 0.125, 7,
         "   0.75000    ", "   0.12500    "},
        {' ', "PRODUCTION BY REACTION=", "PRODUCTION BY REACTION  =", 0.5, 0.5, 0, "   0.50000    ", "   0.50000    "},
    };
    for (const Case& c : cases) {
        const std::string line = tra1_budget_value_line(c.control, c.left, c.value, c.right, c.rate, c.shift);
        SCOPED_TRACE(line);
        EXPECT_EQ(line[0], c.control);
        const int left_start = 38 - static_cast<int>(c.left.size());
        EXPECT_EQ(columns(line, 2, left_start - 1), std::string(static_cast<std::size_t>(left_start - 2), ' '));
        EXPECT_EQ(columns(line, left_start, 37), c.left);
        EXPECT_EQ(columns(line, 38, 51), c.value_text);
        const int right_end = 108 + c.shift, right_start = right_end + 1 - static_cast<int>(c.right.size());
        EXPECT_EQ(columns(line, 52, right_start - 1), std::string(static_cast<std::size_t>(right_start - 52), ' '));
        EXPECT_EQ(columns(line, right_start, right_end), c.right);
        EXPECT_EQ(columns(line, right_end + 1, right_end + 14), c.rate_text);
        EXPECT_EQ(line.size(), static_cast<std::size_t>(122 + c.shift));
    }
}

TEST(Tra1BudgetTable, PercentDiscrepancyOfAColumn) {
    struct Case {
        double in, out, percent;
    };
    const double threshold = static_cast<double>(1.0e-4f);   // the 4-byte 1e-4
    const std::vector<Case> cases = {
        {1.0, 1.0, 0.0},
        {3.0, 1.0, 100.0},      // 2 / 2
        {1.0, 3.0, -100.0},
        {0.0, 0.0, 0.0},
        // At or below the threshold the divisor is 1: the percent is 100 (IN - OUT).
        {5.0e-5, 0.0, 5.0e-3},
        {threshold, 0.0, 100.0 * threshold},
        // Just above it the usual rule holds: 200 %.
        {2.0e-4, 0.0, 200.0},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(tra1_budget_percent(c.in, c.out), c.percent, 1e-12) << c.in << " " << c.out;
}

TEST(Tra1BudgetBoundaries, FailedBufferAllocationsStopTheRun) {
    struct Case {
        const char* message;
        bool wl5;
    };
    for (const Case& c : {Case{"allocating BUFF failed", true}, Case{"allocating BUFFOLF failed", false}}) {
        SharedData s;
        s.NLAY = 1;
        s.NCOL = s.NROW = 1;
        TransportBudget b;
        TransportPackage t;
        InterceptionPackage ipt;
        const StopOutcome o = run_until_stop([&] {
            if (c.wl5) {
                s.MXFWEL5 = 1;
                b.fail_wl5_buffer_allocation = true;
                TRA1_BUDGET_WL5(s, b, 1, 0, 0);
            } else {
                // Saving complex-ET fluxes with an overland layer.
                ipt.IPT_MASS_CBC_UNIT = 40;
                t.IPT_LAYER_COUNT = 2;
                b.fail_buffolf_allocation = true;
                TRA1_BUDGET_IPT(s, b, t, ipt, 1, 1);
            }
        });
        EXPECT_TRUE(o.stopped) << c.message;
        EXPECT_EQ(o.status, 1) << c.message;
        EXPECT_NE(o.console.find(c.message), std::string::npos) << o.console;
    }
}

// The table of a dual-domain species with only the exchange between the
// domains: its block stands with the same values on both sides, so the
// table balances; the storage headings keep their colon on the IN side
// and lose it on the right of the OUT side.
TEST(Tra1BudgetTable, DualDomainTransferOnBothSides) {
    Tra1Fixture f;
    f.grid(2, 1, 1);
    f.s.IDUAL = 1;
    f.s.ISS = 0;
    f.input(Record1{}.text() + record3() + dual_domain_static_input());
    f.define_and_read();
    f.s.KSTP = 3;
    f.s.KPER = 2;
    auto pk = std::make_unique<Packages>();
    pk->tra1 = f.p;
    TransportPackage& t = pk->tra1;
    t.species_mass_term(f.s, t.SPECIES_MASS_DUAL_TERMS_AT, mass_terms::TRANSFER_TO_IMMOBILE)(1) = 0.5;
    t.species_mass_term(f.s, t.SPECIES_MASS_DUAL_TERMS_AT, mass_terms::TRANSFER_FROM_IMMOBILE)(1) = 0.125;
    pk->tra1_budget.step.transfer_to = 0.25f;
    pk->tra1_budget.step.transfer_from = 0.0625f;
    const std::array<double, 4> totals = TRA1_BUDGET_TABLE(f.s, *pk, 1, true);
    EXPECT_EQ(totals[0], 0.625);
    EXPECT_EQ(totals[1], 0.3125);
    EXPECT_EQ(totals[2], 0.625);
    EXPECT_EQ(totals[3], 0.3125);
    const std::vector<std::string> lst = f.listing();
    for (bool out : {false, true}) {
        const TransportBudgetValue to = transport_budget_value(lst, " TO IMMOBILE REGION   =", out);
        const TransportBudgetValue from = transport_budget_value(lst, " FROM IMMOBILE REGION =", out);
        EXPECT_TRUE(to.found && from.found) << joined(lst);
        EXPECT_EQ(to.cumulative, 0.5);
        EXPECT_EQ(to.rate, 0.25);
        EXPECT_EQ(from.cumulative, 0.125);
        EXPECT_EQ(from.rate, 0.0625);
    }
    const TransportBudgetValue percent = transport_budget_percent(lst);
    EXPECT_EQ(percent.cumulative, 0.0);
    // Left headings end in column 37, right ones in column 108.
    auto heading = [](const std::string& left, const std::string& right) {
        return rtrim(std::string(37 - left.size(), ' ') + left + std::string(108 - 37 - right.size(), ' ') + right);
    };
    EXPECT_TRUE(has_blocks_in_order(
        lst, {{heading("STORAGE LOSS IN WATER: ", "STORAGE LOSS IN WATER: ")},
              {heading("MASS TRANSFER:         ", "MASS TRANSFER:")},
              {heading("STORAGE GAIN IN WATER: ", "STORAGE GAIN IN WATER  ")},
              {heading("DECAY IN WATER:        ", "DECAY IN WATER:        ")},
              {heading("MASS TRANSFER:         ", "MASS TRANSFER:")}}))
        << joined(lst);

    // Air the active phase with air-water partitioning: the first storage and
    // decay headings name air, the partitioning lines water.
    f.s.SOIL_FUNCTION_CODE = 11;
    t.IEQPART = 1;
    TRA1_BUDGET_TABLE(f.s, *pk, 1, true);
    const std::vector<std::string> air = f.listing();
    const int title = last_transport_budget(air, 1);
    ASSERT_GT(title, 0);
    const std::vector<std::string> last(air.begin() + title, air.end());
    EXPECT_TRUE(has_blocks_in_order(
        last, {{heading("STORAGE LOSS IN AIR:   ", "STORAGE LOSS IN AIR:   ")},
               {heading("STORAGE GAIN IN AIR:   ", "STORAGE GAIN IN AIR    ")},
               {heading("DECAY IN AIR:          ", "DECAY IN AIR:          ")}}))
        << joined(last);
    EXPECT_TRUE(transport_budget_value(last, "STORAGE LOSS IN WATER =", false).found) << joined(last);
    EXPECT_TRUE(transport_budget_value(last, "STORAGE GAIN IN WATER =", true).found);
    EXPECT_TRUE(transport_budget_value(last, "DECAY IN WATER   =", true).found);
}

// A table that cannot be written stops the run with the file layer's
// message; with the print flag 0 nothing is written and the totals are
// still formed.
TEST(Tra1BudgetTable, FailedWriteStopsTheRun) {
    Tra1Fixture f;
    f.grid(1, 1, 1);
    f.input(Record1{}.text() + record3() + plain_static_input());
    f.define_and_read();
    auto pk = std::make_unique<Packages>();
    pk->tra1 = f.p;
    pk->tra1_budget.step.decay_water = 0.5;
    f.s.LIST_UNIT = 77;   // connected to nothing
    std::array<double, 4> totals{};
    EXPECT_NO_THROW(totals = TRA1_BUDGET_TABLE(f.s, *pk, 1, false));
    EXPECT_EQ(totals[3], 0.5);
    const StopOutcome o = run_until_stop([&] { TRA1_BUDGET_TABLE(f.s, *pk, 1, true); });
    EXPECT_TRUE(o.stopped);
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.console.find("Error: in writing the output file"), std::string::npos) << o.console;
}

}  // namespace tra1_budget_test
}  // namespace pelorin::test

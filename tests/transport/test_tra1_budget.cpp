// The species budget table's line layout and discrepancy rule, and the two
// allocation failures of the package mass fluxes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "basic/shared_data.hpp"
#include "support/test_support.hpp"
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

}  // namespace tra1_budget_test
}  // namespace pelorin::test

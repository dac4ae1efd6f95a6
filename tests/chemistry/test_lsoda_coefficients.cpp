// Coefficient tables of the two method families against closed forms: the
// l-vectors of the Nordsieck form (l_0 is the leading coefficient of the
// Adams-Moulton or BDF formula of that order) and the test constants
// (reciprocals of the magnitudes of the error constants).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chemistry/lsoda.hpp"

namespace pelorin::test {
namespace {

struct CoefficientCase {
    int meth;
    int q;
    std::vector<double> l;     // l_0 .. l_q
    std::vector<double> test;  // [1], [2], [3]; a negative entry: not checked
};

const std::vector<CoefficientCase>& coefficient_cases() {
    static const std::vector<CoefficientCase> cases = {
        // Adams: error constants 1/2, 1/12, 1/24, 19/720, 3/160 of orders 1 to 5.
        {1, 1, {1.0, 1.0}, {0.0, 2.0, 12.0}},
        {1, 2, {0.5, 1.0, 0.5}, {1.0, 12.0, 24.0}},
        {1, 3, {5.0 / 12.0, 1.0, 0.75, 1.0 / 6.0}, {2.0, 24.0, 720.0 / 19.0}},
        {1, 4, {3.0 / 8.0, 1.0, 11.0 / 12.0, 1.0 / 3.0, 1.0 / 24.0}, {1.0, 720.0 / 19.0, 160.0 / 3.0}},
        {1, 5, {251.0 / 720.0, 1.0, 25.0 / 24.0, 35.0 / 72.0, 5.0 / 48.0, 1.0 / 120.0}, {6.0 / 19.0, 160.0 / 3.0, -1.0}},
        // BDF: l = coefficients of (x+1)...(x+q) over that of x.
        {2, 1, {1.0, 1.0}, {1.0, 2.0, 3.0}},
        {2, 2, {2.0 / 3.0, 1.0, 1.0 / 3.0}, {1.0, 4.5, 6.0}},
        {2, 3, {6.0 / 11.0, 1.0, 6.0 / 11.0, 1.0 / 11.0}, {0.5, 22.0 / 3.0, 55.0 / 6.0}},
        {2, 4, {12.0 / 25.0, 1.0, 0.7, 0.2, 0.02}, {1.0 / 6.0, 125.0 / 12.0, 12.5}},
        {2, 5, {60.0 / 137.0, 1.0, 225.0 / 274.0, 85.0 / 274.0, 15.0 / 274.0, 1.0 / 274.0},
         {1.0 / 24.0, 137.0 / 10.0, 959.0 / 60.0}},
    };
    return cases;
}

TEST(LsodaMethodCoefficients, MatchClosedForms) {
    for (const CoefficientCase& c : coefficient_cases()) {
        SCOPED_TRACE("method " + std::to_string(c.meth) + " order " + std::to_string(c.q));
        double elco[12][13] = {};
        double tesco[12][3] = {};
        LSODA_METHOD_COEFFICIENTS(c.meth, elco, tesco);
        for (int i = 0; i <= c.q; ++i) EXPECT_NEAR(elco[c.q - 1][i], c.l[i], 1e-14 * c.l[i]) << "l_" << i;
        for (int k = 0; k < 3; ++k) {
            if (c.test[k] < 0.0) continue;
            EXPECT_NEAR(tesco[c.q - 1][k], c.test[k], 1e-13 * c.test[k]) << "test constant [" << k + 1 << "]";
        }
    }
}

// Every test constant the error test and the order estimates divide by is
// positive: with a negative one the error test could never fail.
TEST(LsodaMethodCoefficients, TestConstantsArePositive) {
    for (int meth : {1, 2}) {
        double elco[12][13] = {};
        double tesco[12][3] = {};
        LSODA_METHOD_COEFFICIENTS(meth, elco, tesco);
        const int qmax = meth == 1 ? 12 : 5;
        for (int q = 1; q <= qmax; ++q) {
            SCOPED_TRACE("method " + std::to_string(meth) + " order " + std::to_string(q));
            if (q > 1 || meth == 2) {
                EXPECT_GT(tesco[q - 1][0], 0.0);
            }
            EXPECT_GT(tesco[q - 1][1], 0.0);
            if (q < 12) {
                EXPECT_GT(tesco[q - 1][2], 0.0);
            }
            EXPECT_EQ(elco[q - 1][1], 1.0);
        }
    }
}

}  // namespace
}  // namespace pelorin::test

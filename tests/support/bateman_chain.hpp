#pragma once
// The closed-form state of the first-order chain 1 -> 2 -> 3 -> 4 that the
// reaction-chain models run (rates 0.5, 0.05, 0.005 per day, yields 1),
// from C1 = 1.
#include <cmath>
#include <vector>

namespace pelorin::test {

// Bateman solution of the chain with distinct rates l1, l2, l3 and a stable
// last member.
inline std::vector<double> bateman(double t) {
    const double l1 = 0.5, l2 = 0.05, l3 = 0.005;
    const double e1 = std::exp(-l1 * t), e2 = std::exp(-l2 * t), e3 = std::exp(-l3 * t);
    const double c1 = e1;
    const double c2 = l1 / (l2 - l1) * (e1 - e2);
    const double c3 = l1 * l2 * (e1 / ((l2 - l1) * (l3 - l1)) + e2 / ((l1 - l2) * (l3 - l2)) +
                                 e3 / ((l1 - l3) * (l2 - l3)));
    // The last member holds what the others lost; written out from the
    // exponentials (1 - e3 terms) rather than as 1 - c1 - c2 - c3.
    const double c4 = 1.0 - l2 * l3 / ((l2 - l1) * (l3 - l1)) * e1 - l1 * l3 / ((l1 - l2) * (l3 - l2)) * e2 -
                      l1 * l2 / ((l1 - l3) * (l2 - l3)) * e3;
    return {c1, c2, c3, c4};
}

}  // namespace pelorin::test

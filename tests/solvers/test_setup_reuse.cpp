// The rule that decides whether a solver keeps the set-up it built for an
// earlier matrix: one row per case, the verdict worked out by hand from
// the rule's three conditions.
#include <gtest/gtest.h>

#include <vector>

#include "solvers/setup_reuse.hpp"

namespace pelorin::test {
namespace setup_reuse_test {

TEST(SetupReuse, ServesOnlyWhileStructureDiagonalAndIterationsAllow) {
    // The set-up was built for diagonals 10, 20, 40, 80; its first solve took
    // 4 iterations, so a later one may take up to 1.5 * 4 + 2 = 8.
    const std::vector<double> built{10.0, 20.0, 40.0, 80.0};
    struct Case {
        const char* what;
        std::vector<double> diagonal;
        bool same_structure;
        std::vector<int> iterations;   // solves on the set-up since it was built (first one 4)
        bool converged;                // of the last of them
        bool serves;
    };
    const Case CASES[] = {
        {"the same matrix", built, true, {4}, true, true},
        {"no solve on it yet", built, true, {}, true, true},
        {"the structure changed", built, false, {4}, true, false},
        {"one row in four moved by 18 percent: rms 0.09", {11.8, 20.0, 40.0, 80.0}, true, {4}, true, true},
        {"every row moved by 11 percent", {11.1, 22.2, 44.4, 88.8}, true, {4}, true, false},
        {"one row in four moved by 21 percent: rms 0.105", {10.0, 20.0, 40.0, 96.8}, true, {4}, true, false},
        {"a row count that differs", {10.0, 20.0, 40.0}, true, {4}, true, false},
        {"a diagonal that is not a number", {10.0, 20.0, 40.0, 0.0 / 0.0}, true, {4}, true, false},
        {"8 iterations after 4: within the limit", built, true, {4, 8}, true, true},
        {"9 iterations after 4: past the limit", built, true, {4, 9}, true, false},
        {"the first solve on it did not converge", built, true, {4}, false, false},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.what);
        SetupReuse r;
        EXPECT_FALSE(setup_serves(r, built, true));  // nothing built yet
        setup_built(r, built);
        EXPECT_EQ(r.setups, 1);
        for (std::size_t k = 0; k < c.iterations.size(); ++k)
            setup_solved(r, c.iterations[k], k + 1 < c.iterations.size() || c.converged);
        EXPECT_EQ(setup_serves(r, c.diagonal, c.same_structure), c.serves);
    }
}

TEST(SetupReuse, NewSetUpStartsTheIterationCountAfreshAndDiscardForcesOne) {
    const std::vector<double> d{1.0, 2.0};
    SetupReuse r;
    setup_built(r, d);
    setup_solved(r, 2, true);
    setup_solved(r, 6, true);   // past 1.5 * 2 + 2
    EXPECT_FALSE(setup_serves(r, d, true));
    setup_built(r, d);          // the first solve on the new set-up sets the base again
    setup_solved(r, 6, true);
    setup_solved(r, 11, true);  // within 1.5 * 6 + 2
    EXPECT_TRUE(setup_serves(r, d, true));
    EXPECT_EQ(r.setups, 2);
    setup_discard(r);
    EXPECT_FALSE(setup_serves(r, d, true));
}

}  // namespace setup_reuse_test
}  // namespace pelorin::test

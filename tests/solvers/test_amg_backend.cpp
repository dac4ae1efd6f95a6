// The multigrid back end on small compressed-row blocks, against the dense
// reference solution of the same equations.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "solvers/amg_backend.hpp"
#include "support/dense_reference.hpp"

namespace pelorin::test {
namespace amg_backend_test {

// A system in the layout of the global system: 1-based positions and
// columns, the diagonal first in every row.
struct Csr {
    int n = 0;
    std::vector<std::int32_t> ia{1};
    std::vector<std::int32_t> ja;
    std::vector<double> a;
    std::vector<double> rhs;

    void begin_row(double diagonal, double b) {
        ja.push_back(++n);
        a.push_back(diagonal);
        rhs.push_back(b);
        ia.push_back(ia.back() + 1);
    }
    void entry(int column, double value) {
        ja.push_back(column);
        a.push_back(value);
        ++ia.back();
    }
};

// nc x nr grid, conductance varying from face to face, storage 0.05 and a
// source per cell, as the interface hands it over (positive diagonal).
// Cells in `held` are identity rows holding 10 + their number, while their
// neighbours keep the coupling to them. `drift` > 0 adds an upstream term
// along the rows, which makes the matrix non-symmetric.
Csr grid_system(int nc, int nr, const std::vector<int>& held, double drift = 0.0) {
    auto cond = [](int n, int m) { return 0.5 + 0.37 * ((n * 7 + m * 3) % 5); };
    auto is_held = [&](int n) {
        for (int h : held)
            if (h == n) return true;
        return false;
    };
    Csr c;
    for (int r = 0; r < nr; ++r)
        for (int col = 0; col < nc; ++col) {
            const int n = r * nc + col + 1;
            if (is_held(n)) {
                c.begin_row(1.0, 10.0 + n);
                continue;
            }
            std::vector<std::pair<int, double>> links;
            if (r > 0) links.push_back({n - nc, cond(n - nc, n)});
            if (col > 0) links.push_back({n - 1, cond(n - 1, n) + drift});
            if (col + 1 < nc) links.push_back({n + 1, cond(n, n + 1)});
            if (r + 1 < nr) links.push_back({n + nc, cond(n, n + nc)});
            double d = 0.05;
            for (auto& l : links) d += l.second;
            c.begin_row(d, 0.05 * 3.0 + 0.01 * n);
            for (auto& l : links) c.entry(l.first, -l.second);
        }
    return c;
}

struct Block {
    Csr& c;
    std::vector<double> u;
    std::vector<double> known;
    AmgSystem sys;

    Block(Csr& csr, int first, int last, double guess)
        : c(csr), u(csr.n, guess), known(csr.n, 0.0) {
        sys.first = first;
        sys.last = last;
        sys.node_count = c.n;
        sys.ia = {c.ia.data(), c.ia.size()};
        sys.ja = {c.ja.data(), c.ja.size()};
        sys.a = {c.a.data(), c.a.size()};
        sys.rhs = {c.rhs.data(), c.rhs.size()};
        sys.u = {u.data(), u.size()};
        sys.known = {known.data(), known.size()};
    }
};

double largest_difference(const std::vector<double>& x, const std::vector<double>& y, int first, int last) {
    double d = 0.0;
    for (int i = first; i <= last; ++i) d = std::max(d, std::fabs(x[i - 1] - y[i - 1]));
    return d;
}

TEST(AmgBackend, HeldRowsLeaveASymmetricSystemSolvedByConjugateGradients) {
    Csr c = grid_system(6, 5, {1, 12, 30});
    const std::vector<double> ref = solve_csr_system(c.n, c.ia, c.ja, c.a, c.rhs);
    Block b(c, 1, c.n, 0.0);
    const AmgResult r = amg_solve(b.sys, {1.0e-12, 50});
    EXPECT_EQ(r.ierr, 0);
    EXPECT_TRUE(r.symmetric);
    EXPECT_EQ(r.coupled_rows, c.n - 3);
    EXPECT_LE(r.relative_residual, 1.0e-12);
    EXPECT_LT(largest_difference(b.u, ref, 1, c.n), 1.0e-9);
    EXPECT_EQ(b.u[11], 22.0);  // a held row keeps its value exactly
}

TEST(AmgBackend, NonSymmetricSystemSolvedByGmres) {
    Csr c = grid_system(7, 4, {5}, 0.8);
    const std::vector<double> ref = solve_csr_system(c.n, c.ia, c.ja, c.a, c.rhs);
    Block b(c, 1, c.n, 1.0);
    const AmgResult r = amg_solve(b.sys, {1.0e-12, 60});
    EXPECT_EQ(r.ierr, 0);
    EXPECT_FALSE(r.symmetric);
    EXPECT_LT(largest_difference(b.u, ref, 1, c.n), 1.0e-9);
}

// Rows 9..23 of a 30-row system, their columns outside the block taking the
// known values: with the full solution as known values the block gives the
// full solution back, and the rows outside are not touched.
TEST(AmgBackend, ColumnsOutsideTheBlockAreKnownValues) {
    Csr c = grid_system(6, 5, {});
    const std::vector<double> ref = solve_csr_system(c.n, c.ia, c.ja, c.a, c.rhs);
    Block b(c, 9, 23, -3.0);
    b.known = ref;
    b.sys.known = {b.known.data(), b.known.size()};
    const AmgResult r = amg_solve(b.sys, {1.0e-12, 50});
    ASSERT_EQ(r.ierr, 0);
    EXPECT_EQ(r.coupled_rows, 15);
    EXPECT_LT(largest_difference(b.u, ref, 9, 23), 1.0e-9);
    for (int i : {1, 8, 24, 30}) EXPECT_EQ(b.u[i - 1], -3.0) << "row " << i;
}

// The system c with every coupling stored as two entries of the same column
// (a quarter and three quarters of it) and an empty slot (value 0, column 0)
// at the end of every row: the layout of a system assembled term by term.
Csr split_entries(const Csr& plain) {
    Csr c;
    for (int i = 1; i <= plain.n; ++i) {
        const int p0 = plain.ia[i - 1];
        c.begin_row(plain.a[p0 - 1], plain.rhs[i - 1]);
        for (int p = p0 + 1; p < plain.ia[i]; ++p) {
            c.entry(plain.ja[p - 1], 0.25 * plain.a[p - 1]);
            c.entry(plain.ja[p - 1], 0.75 * plain.a[p - 1]);
        }
        c.entry(0, 0.0);
    }
    return c;
}

// A column stored twice adds its two values; an empty slot (value 0, column
// 0) takes no part.
TEST(AmgBackend, RepeatedColumnsAddAndEmptySlotsAreSkipped) {
    Csr plain = grid_system(4, 3, {});
    const std::vector<double> ref = solve_csr_system(plain.n, plain.ia, plain.ja, plain.a, plain.rhs);
    Csr c = split_entries(plain);
    Block b(c, 1, c.n, 0.0);
    const AmgResult r = amg_solve(b.sys, {1.0e-12, 50});
    ASSERT_EQ(r.ierr, 0);
    EXPECT_TRUE(r.symmetric);
    EXPECT_LT(largest_difference(b.u, ref, 1, c.n), 1.0e-9);
}

// Rows without couplings inside the block are solved without the library:
// identity rows, and a row whose only neighbour lies outside the block.
TEST(AmgBackend, UncoupledRowsAreSolvedDirectly) {
    Csr c;
    c.begin_row(1.0, 7.5);           // identity row
    c.begin_row(4.0, 2.0);           // 4 h2 - 1 h4 = 2, h4 known = 6  ->  h2 = 2
    c.entry(4, -1.0);
    c.begin_row(2.0, 3.0);           // isolated
    c.begin_row(1.0, 6.0);
    Block b(c, 1, 3, 0.0);
    b.known[3] = 6.0;
    const AmgResult r = amg_solve(b.sys, {1.0e-10, 10});
    EXPECT_EQ(r.ierr, 0);
    EXPECT_EQ(r.coupled_rows, 0);
    EXPECT_EQ(b.u[0], 7.5);
    EXPECT_EQ(b.u[1], 2.0);
    EXPECT_EQ(b.u[2], 1.5);
    EXPECT_EQ(b.u[3], 0.0);  // outside the block
}

TEST(AmgBackend, CycleLimitGivesAWarningAndTheLastIterate) {
    Csr c = grid_system(30, 30, {1});
    const std::vector<double> ref = solve_csr_system(c.n, c.ia, c.ja, c.a, c.rhs);
    Block b(c, 1, c.n, 0.0);
    const AmgResult r = amg_solve(b.sys, {1.0e-14, 1});
    EXPECT_EQ(r.ierr, AMG_CYCLE_LIMIT);
    EXPECT_EQ(r.iterations, 1);
    EXPECT_GT(r.relative_residual, 1.0e-14);
    std::vector<double> zero(c.n, 0.0);
    EXPECT_LT(largest_difference(b.u, ref, 1, c.n), 0.5 * largest_difference(zero, ref, 1, c.n));
}

TEST(AmgBackend, EmptyBlockDoesNothing) {
    Csr c = grid_system(3, 3, {});
    Block b(c, 5, 4, 2.0);
    const AmgResult r = amg_solve(b.sys, {});
    EXPECT_EQ(r.ierr, 0);
    for (double v : b.u) EXPECT_EQ(v, 2.0);
}

// Faulty input: the code of the table, and the guess left as it was.
TEST(AmgBackend, FaultyInputIsRefusedWithItsCode) {
    struct Case {
        const char* what;
        int code;
        void (*spoil)(Block&);
    };
    const Case cases[] = {
        {"values shorter than the last position", 1, [](Block& b) { b.sys.a = {b.c.a.data(), b.c.a.size() - 1}; }},
        {"row starts shorter than last + 1", 2, [](Block& b) { b.sys.ia = {b.c.ia.data(), b.c.ia.size() - 1}; }},
        {"columns shorter than the last position", 3,
         [](Block& b) { b.sys.ja = {b.c.ja.data(), b.c.ja.size() - 1}; }},
        {"solution shorter than the last row", 4, [](Block& b) { b.sys.u = {b.u.data(), 8}; }},
        {"right-hand side shorter than the last row", 5, [](Block& b) { b.sys.rhs = {b.c.rhs.data(), 8}; }},
        {"row starts descending", 7, [](Block& b) { b.c.ia[4] = b.c.ia[3]; }},
        {"first entry not the diagonal", 7, [](Block& b) { b.c.ja[b.c.ia[4] - 1] = 1; }},
        {"column beyond the node count", 7, [](Block& b) { b.c.ja[b.c.ia[4]] = 10; }},
        {"value not finite", 8, [](Block& b) { b.c.a[b.c.ia[2]] = std::numeric_limits<double>::quiet_NaN(); }},
        {"right-hand side not finite", 8,
         [](Block& b) { b.c.rhs[6] = std::numeric_limits<double>::infinity(); }},
        {"zero diagonal", 9, [](Block& b) { b.c.a[b.c.ia[3] - 1] = 0.0; }},
    };
    for (const Case& k : cases) {
        Csr c = grid_system(3, 3, {});
        Block b(c, 1, c.n, 4.0);
        k.spoil(b);
        const AmgResult r = amg_solve(b.sys, {1.0e-10, 20});
        EXPECT_EQ(r.ierr, k.code) << k.what;
        for (double v : b.u) EXPECT_EQ(v, 4.0) << k.what;
    }
}

// A system solved again and again with its hierarchy kept: the outer
// iterations of a linear step (the same matrix, the heads of the previous
// solve as the guess) share one set-up on one library matrix; a matrix whose
// diagonal moved by half builds a new set-up on the same library matrix; a
// cell that dries (its row held, its couplings gone from the rows handed
// over) builds a new matrix and a new set-up, and so does a matrix that is
// no longer symmetric (another Krylov method). Every solve reaches the dense
// reference of its own equations.
TEST(AmgBackend, KeptHierarchyServesALinearStepAndIsBuiltAnewWhenTheMatrixChanges) {
    Csr linear = grid_system(6, 5, {});
    Csr steeper = linear;
    for (double& v : steeper.a) v *= 1.5;
    for (double& v : steeper.rhs) v *= 1.5;
    Csr dried = grid_system(6, 5, {12});
    Csr drifting = grid_system(6, 5, {12}, 0.8);
    struct Case {
        const char* what;
        Csr* c;
        int setups;       // of this solve
        int structures;   // library matrices built so far
    };
    const Case CASES[] = {
        {"first outer iteration", &linear, 1, 1},
        {"second outer iteration of the linear step", &linear, 0, 1},
        {"third outer iteration of the linear step", &linear, 0, 1},
        {"diagonal moved by half", &steeper, 1, 1},
        {"the same again", &steeper, 0, 1},
        {"a cell dried", &dried, 1, 2},
        {"the next outer iteration", &dried, 0, 2},
        {"upstream terms make it non-symmetric: GMRES", &drifting, 1, 3},
        {"the same again", &drifting, 0, 3},
    };
    AmgHierarchy kept;
    std::vector<double> u(linear.n, 0.0);
    for (const Case& k : CASES) {
        SCOPED_TRACE(k.what);
        Block b(*k.c, 1, k.c->n, 0.0);
        b.u = u;
        b.sys.u = {b.u.data(), b.u.size()};
        const AmgResult r = amg_solve(b.sys, {1.0e-12, 50}, &kept);
        ASSERT_EQ(r.ierr, 0);
        EXPECT_EQ(r.setups, k.setups);
        EXPECT_EQ(kept.structures, k.structures);
        const std::vector<double> ref = solve_csr_system(k.c->n, k.c->ia, k.c->ja, k.c->a, k.c->rhs);
        EXPECT_LT(largest_difference(b.u, ref, 1, k.c->n), 1.0e-9);
        u = b.u;
    }
    EXPECT_EQ(kept.reuse.setups, 4);
}

// A solve on a kept set-up that stops at its cycle limit is repeated on a
// new set-up from the same guess: with one cycle allowed, the result is that
// of a solve with objects of its own from that guess, to the last bit.
TEST(AmgBackend, KeptSetUpThatFallsShortIsBuiltAnewAndTheSolveRepeated) {
    Csr c = grid_system(8, 8, {});
    AmgHierarchy kept;
    Block first(c, 1, c.n, 0.0);
    ASSERT_EQ(amg_solve(first.sys, {1.0e-12, 50}, &kept).ierr, 0);
    ASSERT_EQ(kept.reuse.setups, 1);

    Csr shifted = c;
    for (int i = 0; i < shifted.n; ++i) shifted.rhs[i] += 5.0 * ((i * 7) % 3);
    Block on_kept(shifted, 1, shifted.n, 0.0);
    on_kept.u = first.u;
    on_kept.sys.u = {on_kept.u.data(), on_kept.u.size()};
    const AmgResult r = amg_solve(on_kept.sys, {1.0e-12, 1}, &kept);
    EXPECT_EQ(r.ierr, AMG_CYCLE_LIMIT);
    EXPECT_EQ(r.setups, 1);
    EXPECT_EQ(kept.reuse.setups, 2);
    EXPECT_EQ(kept.structures, 1);

    Block alone(shifted, 1, shifted.n, 0.0);
    alone.u = first.u;
    alone.sys.u = {alone.u.data(), alone.u.size()};
    ASSERT_EQ(amg_solve(alone.sys, {1.0e-12, 1}).ierr, AMG_CYCLE_LIMIT);
    for (int i = 0; i < c.n; ++i) EXPECT_EQ(on_kept.u[i], alone.u[i]) << "row " << i + 1;
}

// The next outer iteration's system: every coefficient 3 percent larger (so
// the set-up is kept) and another right-hand side.
Csr next_iteration(const Csr& c) {
    Csr next = c;
    for (double& v : next.a) v *= 1.03;
    for (std::size_t i = 0; i < next.rhs.size(); ++i) next.rhs[i] += 0.2 * static_cast<double>(i % 4);
    return next;
}

// A block of rows 4..27 of a system with a held row (solved at once, its
// column moved to the right-hand side of its neighbours), columns outside the
// block (known values), repeated columns and empty slots. The second outer
// iteration goes over by the map made at the first; the same system with one
// more empty slot in its last row (another layout, the same rows handed over)
// takes the long way on a hierarchy of its own that is in the same state.
// Both solve on the set-up of the first iteration, and their heads agree to
// the last bit.
TEST(AmgBackend, MapHandsOverASystemOfTheSameLayoutAsTakingItApartWould) {
    const Csr plain = grid_system(6, 5, {12});
    const Csr first = split_entries(plain);
    const Csr second = next_iteration(first);
    Csr relaid = second;
    relaid.entry(0, 0.0);  // one more slot in the last row (row 30, outside the block)
    Csr relaid_in_block = second;
    // One more empty slot at the end of row 27, the block's last: the rows
    // after it move by one position.
    {
        const int end = relaid_in_block.ia[27] - 1;
        relaid_in_block.ja.insert(relaid_in_block.ja.begin() + end, 0);
        relaid_in_block.a.insert(relaid_in_block.a.begin() + end, 0.0);
        for (std::size_t i = 27; i < relaid_in_block.ia.size(); ++i) ++relaid_in_block.ia[i];
    }
    // The reference of the same equations without the split entries and the
    // empty slots (whose column 0 the dense reference does not take).
    const Csr plain_second = next_iteration(plain);
    const std::vector<double> known =
        solve_csr_system(plain_second.n, plain_second.ia, plain_second.ja, plain_second.a, plain_second.rhs);

    auto solve = [&](AmgHierarchy& kept, Csr& c, std::vector<double>& u) {
        Block b(c, 4, 27, 0.0);
        b.u = u;
        b.sys.u = {b.u.data(), b.u.size()};
        b.known = known;
        b.sys.known = {b.known.data(), b.known.size()};
        const AmgResult r = amg_solve(b.sys, {1.0e-11, 50}, &kept);
        u = b.u;
        return r;
    };
    Csr first_copy = first;
    AmgHierarchy by_map, long_way;
    std::vector<double> u_map(first.n, 95.0), u_long(first.n, 95.0);
    ASSERT_EQ(solve(by_map, first_copy, u_map).ierr, 0);
    ASSERT_EQ(solve(long_way, first_copy, u_long).ierr, 0);
    EXPECT_EQ(by_map.mapped, 0);

    Csr second_copy = second;
    const AmgResult r_map = solve(by_map, second_copy, u_map);
    const AmgResult r_long = solve(long_way, relaid_in_block, u_long);
    ASSERT_EQ(r_map.ierr, 0);
    ASSERT_EQ(r_long.ierr, 0);
    EXPECT_EQ(by_map.mapped, 1);
    EXPECT_EQ(long_way.mapped, 0);
    for (const AmgHierarchy* h : {&by_map, &long_way}) {
        EXPECT_EQ(h->reuse.setups, 1);
        EXPECT_EQ(h->structures, 1);
    }
    EXPECT_EQ(r_map.coupled_rows, r_long.coupled_rows);
    EXPECT_EQ(r_map.iterations, r_long.iterations);
    EXPECT_GT(r_map.iterations, 0);
    for (int i = 1; i <= first.n; ++i) EXPECT_EQ(u_map[i - 1], u_long[i - 1]) << "row " << i;
    EXPECT_LT(largest_difference(u_map, known, 4, 27), 1.0e-8);
    EXPECT_EQ(u_map[11], second.rhs[11] / second.a[second.ia[11] - 1]);  // the held row, solved at once

    // A change outside the block's positions leaves the map to serve.
    ASSERT_EQ(solve(by_map, relaid, u_map).ierr, 0);
    EXPECT_EQ(by_map.mapped, 2);
}

// The map checks what it hands over: a value that is not finite, a zero
// diagonal or a known value that is not finite are refused with the code of
// the long way and leave the guess as it was (and the kept objects usable:
// the next system goes over by the map again); a coupling that became 0
// changes the structure (a new library matrix); a guess that already meets
// the tolerance comes back unchanged after no cycle.
TEST(AmgBackend, MapRefusesWhatTheLongWayRefusesAndHandsOverOnlyItsOwnPattern) {
    const Csr base = split_entries(grid_system(5, 4, {7}));
    struct Case {
        const char* what;
        int code;
        int structures;  // library matrices after the solve
        void (*spoil)(Csr&, std::vector<double>& known);
    };
    const Case CASES[] = {
        {"a value not finite", AMG_NOT_FINITE, 1,
         [](Csr& c, std::vector<double>&) { c.a[c.ia[5]] = std::numeric_limits<double>::quiet_NaN(); }},
        {"a right-hand side not finite", AMG_NOT_FINITE, 1,
         [](Csr& c, std::vector<double>&) { c.rhs[9] = std::numeric_limits<double>::infinity(); }},
        {"a zero diagonal", AMG_ZERO_DIAGONAL, 1, [](Csr& c, std::vector<double>&) { c.a[c.ia[9] - 1] = 0.0; }},
        {"a known value not finite", AMG_NOT_FINITE, 1,
         [](Csr&, std::vector<double>& known) { known[19] = std::numeric_limits<double>::quiet_NaN(); }},
        {"a coupling that became 0", AMG_CONVERGED, 2,
         [](Csr& c, std::vector<double>&) {
             // Both entries of the coupling of rows 9 and 10, each way.
             for (int row : {9, 10})
                 for (int p = c.ia[row - 1]; p < c.ia[row]; ++p)
                     if (c.ja[p - 1] == 19 - row) c.a[p - 1] = 0.0;
         }},
    };
    for (const Case& k : CASES) {
        SCOPED_TRACE(k.what);
        AmgHierarchy kept;
        std::vector<double> known(base.n, 3.0);
        Csr c = base;
        Block first(c, 2, 19, 1.0);
        first.known = known;
        first.sys.known = {first.known.data(), first.known.size()};
        ASSERT_EQ(amg_solve(first.sys, {1.0e-10, 50}, &kept).ierr, 0);

        Csr spoilt = next_iteration(base);
        std::vector<double> spoilt_known = known;
        k.spoil(spoilt, spoilt_known);
        Block b(spoilt, 2, 19, 4.0);
        b.known = spoilt_known;
        b.sys.known = {b.known.data(), b.known.size()};
        const AmgResult r = amg_solve(b.sys, {1.0e-10, 50}, &kept);
        EXPECT_EQ(r.ierr, k.code);
        EXPECT_EQ(kept.structures, k.structures);
        if (k.code > 0)
            for (double v : b.u) EXPECT_EQ(v, 4.0);
        else
            EXPECT_LE(r.relative_residual, 1.0e-10);

        // The next system of the first layout and pattern goes over by the map.
        Csr next = next_iteration(base);
        Block again(next, 2, 19, 1.0);
        again.known = known;
        again.sys.known = {again.known.data(), again.known.size()};
        const int mapped = kept.mapped;
        ASSERT_EQ(amg_solve(again.sys, {1.0e-10, 50}, &kept).ierr, 0);
        EXPECT_EQ(kept.mapped, mapped + (k.structures == 1 ? 1 : 0));

        // From its own answer the same system takes no cycle, and the answer stays.
        Block settled(next, 2, 19, 0.0);
        settled.u = again.u;
        settled.sys.u = {settled.u.data(), settled.u.size()};
        settled.known = known;
        settled.sys.known = {settled.known.data(), settled.known.size()};
        const AmgResult none = amg_solve(settled.sys, {1.0e-10, 50}, &kept);
        EXPECT_EQ(none.ierr, 0);
        EXPECT_EQ(none.iterations, 0);
        EXPECT_EQ(none.setups, 0);
        for (int i = 1; i <= next.n; ++i) EXPECT_EQ(settled.u[i - 1], again.u[i - 1]) << "row " << i;
    }
}

// The root permission words of the MPI run-time: set only for root and only
// where the user left them unset; a user's own value is never replaced.
TEST(AmgBackend, RunAsRootWordsSetOnlyForRootAndOnlyWhenUnset) {
    const char* allow = "OMPI_ALLOW_RUN_AS_ROOT";
    const char* confirm = "OMPI_ALLOW_RUN_AS_ROOT_CONFIRM";
    auto value = [](const char* name) {
        const char* v = std::getenv(name);
        return v ? std::string(v) : std::string("<unset>");
    };
    struct Case {
        const char* what;
        const char* allow_before;  // nullptr: unset
        bool root;
        const char* allow_after;
        const char* confirm_after;
    };
    const Case cases[] = {
        {"not root, unset", nullptr, false, "<unset>", "<unset>"},
        {"root, unset", nullptr, true, "1", "1"},
        {"root, user refused", "0", true, "0", "<unset>"},
        {"not root, user set", "1", false, "1", "<unset>"},
    };
    for (const Case& k : cases) {
        unsetenv(allow);
        unsetenv(confirm);
        if (k.allow_before) setenv(allow, k.allow_before, 1);
        amg_allow_run_as_root(k.root);
        EXPECT_EQ(value(allow), k.allow_after) << k.what;
        EXPECT_EQ(value(confirm), k.confirm_after) << k.what;
    }
    unsetenv(allow);
    unsetenv(confirm);
}

}  // namespace amg_backend_test
}  // namespace pelorin::test

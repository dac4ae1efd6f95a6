// The direct solver of the cell system: the alternating-diagonal numbering,
// the capacities and their echo, the three modes against the dense
// reference, the reuse of the elimination, and the stops.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <set>

#include "basic/slots.hpp"
#include "support/test_support.hpp"
#include "solvers/cell_solver_fixture.hpp"
#include "solvers/de45.hpp"
#include "utilities/stop.hpp"

namespace pelorin::test {
namespace direct_diagonal_ordering_test {

// Checks a direct solver for cell head equations by building its input records as text, running it
// on small models, and comparing numbering, heads, state and listing lines with hand-worked or
// dense-reference values. Most tests pass through define, which allocates and reads the package,
// and then solve_step, which formulates, takes the reference and solves. The bench holds the
// shared data and the workspace, while the package object holds positions in that workspace, so
// the two must be used together. Record fields are right-aligned in ten columns, and a value
// longer than that would wrap the unsigned pad count.
std::string f10(const std::string& v) { return std::string(10 - v.size(), ' ') + v; }
std::string record2(const std::string& ifreq, const std::string& limit, const std::string& accel,
                    const std::string& hclose, const std::string& interval) {
    return f10(ifreq) + f10(limit) + f10(accel) + f10(hclose) + f10(interval);
}
// The record alone does not switch iteration off. That also takes a first field of 0 or 1 in
// record 1, because with IFREQ 1 a larger value there becomes the number of internal iterations.
const std::string NO_ITERATION_2 = record2("1", "0", "1.0", "0.001", "1");

// The order matters: DE45_ALLOCATE takes record 1 and reserves space, DE45_READ_STATIC takes
// record 2, and the workspace is allocated last, once the reservations are known. A stop raised
// while reading passes through to the caller.
De45Package define(SolverBench& b, const std::string& rec1, const std::string& rec2) {
    De45Package p;
    b.s.iunit(slots::DE4) = 10;
    b.input(10, rec1 + "\n" + rec2 + "\n");
    DE45_ALLOCATE(b.s, p);
    DE45_READ_STATIC(b.s, p);
    b.allocate();
    return p;
}

// One no-iteration step: formulation, reference, solve.
std::vector<double> solve_step(SolverBench& b, De45Package& p, int kper, int kstp, double delt,
                               bool with_reference = true) {
    b.s.KPER = kper;
    b.s.KSTP = kstp;
    b.s.DELT = delt;
    b.begin_step();
    b.s.KITER = 1;
    b.formulate();
    // The reference is taken between formulation and solve, while the heads are still those the
    // equations were built from. Callers with a singular matrix pass false, since such a system
    // has no solution to compare with.
    std::vector<double> ref = with_reference ? b.reference() : std::vector<double>{};
    DE45_SOLVE(b.s, p);
    return ref;
}

// The comparison is written as a negated "less or equal" so that a NaN in either vector fails it.
// Where the reference is exactly 0 the tolerance is 0 too, and only an equal head passes. The
// reference must be at least as long as the heads.
bool within_relative(const std::vector<double>& h, const std::vector<double>& ref, double tol) {
    for (std::size_t i = 0; i < h.size(); ++i)
        if (!(std::fabs(h[i] - ref[i]) <= tol * std::fabs(ref[i]))) return false;
    return true;
}

// ---------------------------------------------------------------- ordering

TEST(De45Ordering, ChoiceFollowsTheTwoSmallestDimensions) {
    struct Row {
        int ncol, nrow, nlay, ordering, stencil, mxbw;
    };
    // The default band capacity is the product of the two smallest dimensions plus 1: 10 x 4 x 2
    // gives 4 x 2 + 1 = 9, and 5 x 3 x 1 gives 3 x 1 + 1 = 4. The stencil shrinks from 7 to 5
    // entries as soon as one dimension is 1.
    const Row rows[] = {
        {10, 4, 2, 1, 7, 9},  // layers smallest, columns >= rows
        {3, 3, 3, 1, 7, 10},  // a cube: ties favour layers
        {5, 3, 1, 1, 5, 4},   // one layer
        {3, 5, 1, 2, 5, 4},   // one layer, columns < rows
        {5, 2, 4, 3, 7, 9},   // rows smallest, columns >= layers
        {4, 2, 5, 4, 7, 9},   // rows smallest, columns < layers
        {2, 5, 4, 5, 7, 9},   // columns strictly smallest, rows >= layers
        {2, 4, 5, 6, 7, 9},   // columns strictly smallest, rows < layers
        {1, 5, 3, 5, 5, 4},   // one column
        {4, 4, 4, 1, 7, 17},
    };
    for (const Row& r : rows) {
        const De45Ordering o = de45_choose_ordering(r.ncol, r.nrow, r.nlay);
        EXPECT_EQ(o.ordering, r.ordering) << r.ncol << "x" << r.nrow << "x" << r.nlay;
        EXPECT_EQ(o.stencil_size, r.stencil) << r.ncol << "x" << r.nrow << "x" << r.nlay;
        EXPECT_EQ(o.default_mxbw, r.mxbw) << r.ncol << "x" << r.nrow << "x" << r.nlay;
    }
}

// Numbers the cells of a model with the package's ordering.
std::vector<int> number(SolverBench& b, De45Package& p) {
    // The ordering is set by hand because this path skips DE45_ALLOCATE, which would otherwise
    // choose it and reserve the number array.
    p.DE45_ORDERING = de45_choose_ordering(b.s.NCOL, b.s.NROW, b.s.NLAY).ordering;
    // One integer per cell is reserved before b.allocate(), so that the storage exists when
    // DE45_ORDER_EQUATIONS writes to it.
    p.DE45_EQUATION_NUMBER_AT = b.s.ws.reserve_x(b.model.cells());
    b.allocate();
    DE45_ORDER_EQUATIONS(b.s, p);
    auto eq = b.s.ws.x_int(p.DE45_EQUATION_NUMBER_AT, b.model.cells());
    // The numbers are copied out, so the caller's vector does not depend on the workspace view.
    return std::vector<int>(eq.begin(), eq.end());
}

TEST(De45Ordering, NumbersAHandWorkedGrid) {
    // 3 x 2 x 1: planes 3: (1,1); 5: (2,2), (3,1); 4: (1,2), (2,1); 6: (3,2),
    // each plane with the row descending and the column ascending.
    SolverBench b(plain_grid(3, 2, 1));
    De45Package p;
    // The vector is in cell order with columns running fastest. Planes 3 and 5 take numbers 1 to 3
    // and planes 4 and 6 take 4 to 6, so the 5 in second place belongs to column 2, row 1,
    // numbered after column 1, row 2 of the same plane.
    EXPECT_EQ(number(b, p), (std::vector<int>{1, 5, 3, 4, 2, 6}));
    EXPECT_EQ(p.DE45_UPPER_COUNT, 3);
    EXPECT_EQ(p.DE45_LOWER_COUNT, 3);
    EXPECT_EQ(p.DE45_EQUATION_COUNT, 6);
}

// The expected split is recomputed from layer + row + column of every cell, independently of the
// package, and then compared with the numbers and the three counts.
TEST(De45Ordering, NumbersAreConsecutiveOverActiveCellsAndSplitByPlaneParity) {
    struct Row {
        int ncol, nrow, nlay;
    };
    // The first six grids lead to orderings 1 to 6 in turn; the cube adds a tie and the last grid
    // a single layer.
    const Row grids[] = {{10, 4, 2}, {3, 5, 2}, {5, 2, 4}, {4, 2, 5},
                         {2, 5, 4},  {2, 4, 5}, {3, 3, 3}, {6, 4, 1}};
    for (const Row& g : grids) {
        for (int pattern = 0; pattern < 2; ++pattern) {
            CellModel m = plain_grid(g.ncol, g.nrow, g.nlay);
            // The test for multiples of 5 comes first, so cell 10, which meets both conditions, is
            // inactive, while cells 3 and 17 are fixed.
            if (pattern == 1)  // some inactive and fixed cells, cell (1,1,1) inactive
                for (int n = 0; n < m.cells(); ++n) m.ibound[n] = n % 5 == 0 ? 0 : n % 7 == 3 ? -1 : 1;
            SolverBench b(m);
            De45Package p;
            const std::vector<int> eq = number(b, p);
            std::set<int> seen;
            int upper = 0;
            std::map<int, int> plane_of_eq;
            for (int k = 1; k <= g.nlay; ++k)
                for (int i = 1; i <= g.nrow; ++i)
                    for (int j = 1; j <= g.ncol; ++j) {
                        const int n = ((k - 1) * g.nrow + (i - 1)) * g.ncol + j - 1;
                        const int e = eq[n];
                        if (m.ibound[n] <= 0) {
                            // Fixed cells have known heads and inactive cells have none, so
                            // neither kind gets an equation; 0 marks both.
                            EXPECT_EQ(e, 0);
                            continue;
                        }
                        // A step through any face changes the sum by 1 and so flips its parity.
                        // Cells of one part are therefore never neighbours of each other.
                        const bool odd = (i + j + k) % 2 == 1;
                        upper += odd;
                        seen.insert(e);
                        plane_of_eq[e] = i + j + k;
                        EXPECT_EQ(e <= p.DE45_UPPER_COUNT, odd) << "cell " << k << "," << i << "," << j;
                    }
            // The set counts distinct numbers, so a number given to two cells would make this
            // smaller than the count of active cells.
            const int active = static_cast<int>(seen.size());
            EXPECT_EQ(p.DE45_UPPER_COUNT, upper);
            EXPECT_EQ(p.DE45_EQUATION_COUNT, active);
            EXPECT_EQ(p.DE45_LOWER_COUNT, active - upper);
            if (active > 0) {
                EXPECT_EQ(*seen.begin(), 1);
                EXPECT_EQ(*seen.rbegin(), active);  // consecutive: no gaps, no repeats
            }
            // Within each part the planes come in ascending order.
            for (int e = 2; e <= active; ++e)
                if (e != p.DE45_UPPER_COUNT + 1) {
                    // The pair that straddles the two parts is left out because the planes start
                    // again there: on the 3 x 2 x 1 grid number 3 lies in plane 5 and number 4 in
                    // plane 4.
                    EXPECT_LE(plane_of_eq[e - 1], plane_of_eq[e]);
                }
            if (pattern == 0) {
                // Cell (1,1,1) lies in plane 3, the lowest plane and an odd one, so it comes first
                // in the upper part whenever it is active. The other pattern makes it inactive.
                EXPECT_EQ(eq[0], 1);
            }
        }
    }
}

TEST(De45Ordering, NoActiveCellGivesEmptyParts) {
    CellModel m = plain_grid(4, 3, 2);
    for (auto& v : m.ibound) v = 0;
    // One fixed cell among the inactive ones shows that a negative entry does not count as an
    // equation either.
    m.ibound[5] = -1;
    SolverBench b(m);
    De45Package p;
    const std::vector<int> eq = number(b, p);
    EXPECT_TRUE(std::all_of(eq.begin(), eq.end(), [](int e) { return e == 0; }));
    EXPECT_EQ(p.DE45_UPPER_COUNT, 0);
    EXPECT_EQ(p.DE45_LOWER_COUNT, 0);
    EXPECT_EQ(p.DE45_EQUATION_COUNT, 0);
}

// For each upper cell the neighbour list is rebuilt by walking the faces in the sequence given for
// the ordering, then compared with the stored row. In each sequence the faces towards the lower
// plane (1, 2, 3) come before those towards the higher plane (4, 5, 6), which is what makes the
// numbers ascend.
TEST(De45Ordering, UpperRowsListTheirNeighboursInAscendingOrder) {
    // Faces: 1 west, 2 north, 3 upper layer, 4 lower layer, 5 south, 6 east.
    const int listed[6][6] = {{1, 2, 3, 4, 5, 6}, {2, 1, 3, 4, 6, 5}, {1, 3, 2, 5, 4, 6},
                              {3, 1, 2, 5, 6, 4}, {2, 3, 1, 6, 4, 5}, {3, 2, 1, 6, 5, 4}};
    struct Row {
        int ncol, nrow, nlay, ordering;
    };
    const Row grids[] = {{5, 4, 3, 1}, {4, 5, 3, 2}, {5, 3, 4, 3}, {4, 3, 5, 4}, {3, 5, 4, 5}, {3, 4, 5, 6}};
    for (const Row& g : grids) {
        CellModel m = plain_grid(g.ncol, g.nrow, g.nlay);
        // An inactive and a fixed cell are put in so that some rows lose a neighbour and the
        // stored count has to follow.
        m.ibound[7] = 0;
        m.ibound[m.cells() - 4] = -1;
        SolverBench b(m);
        // The fourth field of record 1 is the band capacity. The default would be 4 x 3 + 1 = 13
        // on each of these grids; 40 leaves room for numbers spread by the missing cells.
        De45Package p = define(b, "1 0 0 40", NO_ITERATION_2);
        ASSERT_EQ(p.DE45_ORDERING, g.ordering);
        // The step is run for its side effect: the numbers and the column lists are looked up in
        // the workspace only after the solve.
        solve_step(b, p, 1, 1, 1.0);
        const int S = p.DE45_STENCIL_SIZE;
        auto eq = b.s.ws.x_int(p.DE45_EQUATION_NUMBER_AT, m.cells());
        auto cols = b.s.ws.x_int(p.DE45_UPPER_COLUMNS_AT, static_cast<std::size_t>(p.MXUP) * S);
        int rows_checked = 0;
        for (int k = 1; k <= g.nlay; ++k)
            for (int i = 1; i <= g.nrow; ++i)
                for (int j = 1; j <= g.ncol; ++j) {
                    const int n = b.s.node(k, i, j);
                    const int e = eq(n);
                    if (e == 0 || e > p.DE45_UPPER_COUNT) continue;
                    std::vector<int> expected;
                    for (int face : listed[g.ordering - 1]) {
                        // Cell and equation numbers seen through these views start at 1, so 0 can
                        // stand for "no neighbour", both at the grid edge and for a cell without
                        // an equation.
                        int nb = 0;
                        if (face == 1 && j > 1) nb = n - 1;
                        if (face == 2 && i > 1) nb = n - g.ncol;
                        if (face == 3 && k > 1) nb = n - g.ncol * g.nrow;
                        if (face == 4 && k < g.nlay) nb = n + g.ncol * g.nrow;
                        if (face == 5 && i < g.nrow) nb = n + g.ncol;
                        if (face == 6 && j < g.ncol) nb = n + 1;
                        if (nb != 0 && eq(nb) != 0) expected.push_back(eq(nb));
                    }
                    EXPECT_TRUE(std::is_sorted(expected.begin(), expected.end()))
                        << "ordering " << g.ordering << " cell " << k << "," << i << "," << j;
                    // Each upper equation owns S consecutive entries, the first holding the count
                    // with the equation itself included. With S = 7, equation 3 has offset 14: its
                    // count is at 15 and its neighbours start at 16.
                    const std::size_t row = static_cast<std::size_t>(e - 1) * S;
                    ASSERT_EQ(cols(row + 1), 1 + static_cast<int>(expected.size()));
                    for (std::size_t q = 0; q < expected.size(); ++q)
                        EXPECT_EQ(cols(row + 2 + q), expected[q]);
                    ++rows_checked;
                }
        // Guards against a loop that passes because it skipped rows: each upper equation must have
        // been visited.
        EXPECT_EQ(rows_checked, p.DE45_UPPER_COUNT);
    }
}

// ---------------------------------------------------------------- define and read

TEST(De45Allocate, DefaultCapacitiesOnA10x4x2Grid) {
    SolverBench b(plain_grid(10, 4, 2));
    // Taken before define, so that the difference further down covers only what the package
    // reserved.
    const int before = b.s.ws.X_NEXT_FREE;
    // Zeros in record 1 ask for the defaults: one iteration, half of the 80 cells in each part,
    // and a band capacity of 4 x 2 + 1 = 9.
    De45Package p = define(b, "0 0 0 0", NO_ITERATION_2);
    const auto lines = b.listing();
    EXPECT_GE(
        find_line(lines, " DE45 -- D4 DIRECT SOLUTION PACKAGE, VERSION 5, 1/10/95  INPUT READ FROM UNIT 10"),
        0);
    EXPECT_GE(find_line(lines, " MAXIMUM ITERATIONS (EXTERNAL OR INTERNAL) =  1"), 0);
    EXPECT_GE(find_line(lines, " MAXIMUM EQUATIONS IN UPPER PART OF [A]:     40"), 0);
    EXPECT_GE(find_line(lines, " MAXIMUM EQUATIONS IN LOWER PART OF [A]:     40"), 0);
    EXPECT_GE(find_line(lines, " MAXIMUM BAND WIDTH OF [AL] PLUS 1:    9"), 0);
    // 2 x 40 x 7 upper entries, 9 x 40 band, 80 numbers, 80 right-hand sides, 4 x 1 change record.
    EXPECT_GE(find_line(lines, "       1084 ELEMENTS IN X ARRAY ARE USED BY DE4"), 0);
    EXPECT_EQ(b.s.ws.X_NEXT_FREE - before, 1084);
    EXPECT_EQ(p.DE45_ORDERING, 1);
    EXPECT_EQ(p.DE45_STENCIL_SIZE, 7);
    EXPECT_EQ(b.s.MXITER, 1);
    EXPECT_GE(find_line(lines, "                     SOLUTION BY D4 DIRECT SOLVER WITH NO ITERATION"), 0);
}

TEST(De45ReadStatic, Record2FieldsAndTheirCorrections) {
    struct Row {
        std::string rec2;
        std::vector<std::string> expected;  // lines that must appear
        std::vector<std::string> absent;    // line prefixes that must not
    };
    // Real fields without a decimal point are read with three implied decimals: 1500 becomes 1.5
    // and 1 becomes 0.001, while "10." keeps its value. The corrections are an acceleration of -1
    // turned into 1, an interval of 0 or -3 turned into 999, and a print limit of 5 treated like
    // 0.
    const Row rows[] = {
        {record2("1", "0", "1000", "1", "7"),
         {" RELAXATION-ACCELERATION PARAMETER =  1.000000",
          " HEAD CHANGE CRITERION FOR CLOSURE =    0.10000E-02", " D4 PRINTOUT INTERVAL =       7",
          " LINEAR PROBLEM -- [A] MATRIX ELIMINATED ONLY WHEN IT CHANGES -- IFREQ=1"},
         {" CONVERGENCE PRINTOUT"}},
        {record2("2", "5", "1500", "10.", "0"),
         {" RELAXATION-ACCELERATION PARAMETER =  1.500000",
          " HEAD CHANGE CRITERION FOR CLOSURE =     10.000    ", " D4 PRINTOUT INTERVAL =     999",
          " LINEAR PROBLEM -- [A] MATRIX ELIMINATED ONLY WHEN IT CHANGES -- IFREQ=2"},
         {" CONVERGENCE PRINTOUT"}},
        {record2("3", "1", "-1.", "0.01", "-3"),
         {" RELAXATION-ACCELERATION PARAMETER =  1.000000", " D4 PRINTOUT INTERVAL =     999",
          " CONVERGENCE PRINTOUT WILL SHOW ONLY THE NUMBER OF ITERATIONS",
          " NON-LINEAR PROBLEM -- [A] MATRIX ELIMINATED EVERY TIME EQUATIONS ARE REFORMULATED",
          "                     SOLUTION BY D4 DIRECT SOLVER WITH EXTERNAL ITERATION",
          "                     " + std::string(52, '-')},
         {}},
        {record2("1", "2", "0.5", "0.01", "1"),
         {" CONVERGENCE PRINTOUT WILL BE SUPPRESSED",
          "                     SOLUTION BY D4 DIRECT SOLVER WITH INTERNAL ITERATION"},
         {}},
    };
    for (const Row& r : rows) {
        SolverBench b(plain_grid(4, 4, 1));
        // Three iterations are asked for because with a single one the acceleration would be
        // replaced by 1, which would hide the value read from record 2.
        define(b, "3 0 0 0", r.rec2);
        const auto lines = b.listing();
        for (const auto& e : r.expected) EXPECT_GE(find_line(lines, e), 0) << r.rec2 << " | " << e;
        for (const auto& a : r.absent) EXPECT_EQ(find_line(lines, a), -1) << r.rec2 << " | " << a;
        EXPECT_EQ(count_lines(lines, " DE45 -- D4 DIRECT SOLUTION PACKAGE"), 2);
    }
}

TEST(De45ReadStatic, FreeFormatWords) {
    SolverBench b(plain_grid(3, 3, 1));
    // The flag must be set before define, since both records are read inside it. Record 1 then
    // uses commas and record 2 blanks as separators.
    b.s.FREE_FORMAT_FLAG = 1;
    De45Package p = define(b, "3,0,0,0", "2 1 0.8 0.002 3");
    EXPECT_EQ(p.IFREQ, 2);
    EXPECT_EQ(p.DE45_PRINT_LIMIT, 1);
    // The stored parameters are single precision, so the exact comparison needs float literals;
    // the double 0.8 is a different number.
    EXPECT_EQ(b.s.ACCELERATION_PARAMETER, 0.8f);
    EXPECT_EQ(b.s.HCLOSE, 0.002f);
    EXPECT_EQ(p.DE45_PRINT_INTERVAL, 3);
    EXPECT_EQ(p.DE45_INTERNAL_ITERATIONS, 3);
}

TEST(De45ReadStatic, ModesSetTheDriverIterationLimit) {
    struct Row {
        std::string rec1, ifreq;
        int mxiter, internal;
    };
    // The first field of record 1 goes to one of two limits. With IFREQ 3 a value of 4 becomes the
    // driver's limit and the internal count stays 1; with IFREQ 1 or 2 the two are swapped.
    const Row rows[] = {
        {"1 0 0 0", "3", 1, 1}, {"4 0 0 0", "3", 4, 1}, {"4 0 0 0", "1", 1, 4}, {"4 0 0 0", "2", 1, 4}};
    for (const Row& r : rows) {
        SolverBench b(plain_grid(3, 3, 1));
        De45Package p = define(b, r.rec1, record2(r.ifreq, "0", "0.7", "0.01", "1"));
        EXPECT_EQ(b.s.MXITER, r.mxiter) << r.rec1 << " IFREQ " << r.ifreq;
        EXPECT_EQ(p.DE45_INTERNAL_ITERATIONS, r.internal) << r.rec1 << " IFREQ " << r.ifreq;
        // No iteration: the acceleration read is replaced by 1.
        EXPECT_EQ(b.s.ACCELERATION_PARAMETER, r.rec1 == "1 0 0 0" ? 1.0f : 0.7f);
    }
}

// ---------------------------------------------------------------- solution
// The block model's fixed cells and its inactive cell spread the neighbour
// numbers beyond the default band capacity: the tests on it give MXBW 40.

TEST(De45Solve, NoIterationModeMatchesTheDenseReference) {
    struct Row {
        const char* name;
        CellModel model;
        double delt;
        int steps;
    };
    const Row rows[] = {{"strip", strip_model(), 0.0, 1}, {"block", heterogeneous_block_model(), 1.0, 3}};
    for (const Row& r : rows) {
        SolverBench b(r.model);
        De45Package p = define(b, "1 0 0 40", NO_ITERATION_2);
        b.s.NSTP = r.steps;
        for (int step = 1; step <= r.steps; ++step) {
            // The heads are saved because the solve overwrites them, and the largest change is
            // worked out from the difference.
            const std::vector<double> before = b.heads();
            const std::vector<double> ref = solve_step(b, p, 1, step, r.delt);
            EXPECT_EQ(b.s.CONVERGED_FLAG, 1) << r.name;
            const std::vector<double> h = b.heads();
            EXPECT_TRUE(within_relative(h, ref, 1e-5))
                << r.name << " step " << step << " max diff " << max_difference(h, ref);
            // The line names the cell of the largest change.
            int big = 0;
            // The strict comparison keeps the first cell when two changes are equal.
            for (int n = 0; n < r.model.cells(); ++n)
                if (std::fabs(h[n] - before[n]) > std::fabs(h[big] - before[big])) big = n;
            // Turns the zero-based cell index back into layer, row and column. On a grid of 4
            // columns and 3 rows, cell 17 gives layer 17 / 12 + 1 = 2, row (17 / 4) % 3 + 1 = 2
            // and column 17 % 4 + 1 = 2.
            const int layer = big / (r.model.ncol * r.model.nrow) + 1;
            const int row = (big / r.model.ncol) % r.model.nrow + 1;
            const int col = big % r.model.ncol + 1;
            char tail[64];
            std::snprintf(tail, sizeof tail, " AT LAYER =%5d, ROW =%5d, COL=%5d", layer, row, col);
            char head[96];
            // The step number is part of the searched text, so the lines of earlier steps in the
            // same listing do not match.
            std::snprintf(head, sizeof head,
                          " MAXIMUM HEAD CHANGE IN TIME STEP%8d OF STRESS PERIOD       1 =", step);
            const auto lines = b.listing();
            const int at = find_line(lines, head);
            ASSERT_GE(at, 0) << r.name;
            // Only the end of the line is compared; the printed size of the change, which stands
            // between the two pieces, is left unchecked.
            EXPECT_EQ(lines[at].substr(lines[at].size() - std::string(tail).size()), tail) << r.name;
            EXPECT_EQ(lines[at - 1], " ");
        }
        for (int n = 0; n < r.model.cells(); ++n)
            if (r.model.ibound[n] < 0) {
                EXPECT_EQ(b.heads()[n], r.model.start_head[n]);
            }
    }
}

TEST(De45Solve, PrintLimitTwoSuppressesTheStepLine) {
    SolverBench b(strip_model());
    De45Package p = define(b, "1 0 0 0", record2("1", "2", "1.0", "0.001", "1"));
    solve_step(b, p, 1, 1, 0.0);
    const auto lines = b.listing();
    EXPECT_GE(find_line(lines, " PRINTOUT OF MAXIMUM HEAD CHANGE WILL BE SUPPRESSED"), 0);
    EXPECT_EQ(find_line(lines, " MAXIMUM HEAD CHANGE IN TIME STEP"), -1);
    // The print limit affects the listing only; the step still counts as converged.
    EXPECT_EQ(b.s.CONVERGED_FLAG, 1);
}

TEST(De45Solve, CountsLineOnceWhileTheEliminationIsReused) {
    SolverBench b(plain_grid(4, 4, 1));
    De45Package p = define(b, "1 0 0 0", NO_ITERATION_2);
    b.s.NSTP = 4;
    // The 16 active cells fall evenly into odd and even planes, and the band figure 5 equals the
    // default capacity 4 x 1 + 1, so record 1 needs no larger value here.
    const std::string counts = "       8 UPPER PART EQS.         8 LOWER PART EQS.    BAND WIDTH + 1 =    5";
    for (int step = 1; step <= 3; ++step) {
        const auto ref = solve_step(b, p, 1, step, 2.0);
        EXPECT_TRUE(within_relative(b.heads(), ref, 1e-5)) << "step " << step;
    }
    auto lines = b.listing();
    EXPECT_EQ(count_lines(lines, counts), 1);
    EXPECT_EQ(lines[find_line(lines, counts) - 1], " ");
    // A new step length changes the storage terms: eliminated again, and
    // exact again; the counts are unchanged, so no second counts line.
    for (auto& sc : b.model.storage) sc *= 4.0f;  // storage over the new step length
    const auto ref = solve_step(b, p, 1, 4, 0.5);
    EXPECT_TRUE(within_relative(b.heads(), ref, 1e-5)) << max_difference(b.heads(), ref);
    lines = b.listing();
    EXPECT_EQ(count_lines(lines, counts), 1);
    EXPECT_EQ(count_lines(lines, " MAXIMUM HEAD CHANGE IN TIME STEP"), 4);
}

TEST(De45Solve, EliminationRedoneWhenTheMatrixCanHaveChanged) {
    // The storage of every cell is tripled before the step in the last
    // column. Exact when the package eliminates again; with a reused factor
    // the heads are off.
    struct Row {
        int ifreq, kper, kstp;
        bool exact;
    };
    // IFREQ 2 eliminates again in a new stress period but not at a later step of the same one.
    // IFREQ 1 reuses the factor even in a new period, because the step length stays 1.0. IFREQ 3
    // eliminates on every call.
    const Row rows[] = {{2, 2, 1, true}, {2, 1, 2, false}, {1, 2, 1, false}, {3, 1, 2, true}};
    for (const Row& r : rows) {
        CellModel m = heterogeneous_block_model();
        // A uniform non-zero storage makes sure that tripling it later changes the matrix of every
        // active cell.
        for (auto& sc : m.storage) sc = 5.0f;
        SolverBench b(m);
        De45Package p = define(b, "1 0 0 40", record2(std::to_string(r.ifreq), "0", "1.0", "0.001", "1"));
        b.s.NSTP = 2;
        solve_step(b, p, 1, 1, 1.0);
        for (auto& sc : b.model.storage) sc *= 3.0f;
        const auto ref = solve_step(b, p, r.kper, r.kstp, 1.0);
        const bool exact = within_relative(b.heads(), ref, 1e-5);
        // Rows expecting false matter as much as the others: a package that eliminated on every
        // call would solve them exactly and fail here.
        EXPECT_EQ(exact, r.exact) << "IFREQ " << r.ifreq << " period " << r.kper << " step " << r.kstp
                                  << " max diff " << max_difference(b.heads(), ref);
    }
}

TEST(De45Solve, InternalIterationsCloseOnALinearModel) {
    SolverBench b(heterogeneous_block_model());
    De45Package p = define(b, "5 0 0 40", record2("1", "0", "1.0", "0.0001", "1"));
    b.s.NSTP = 2;
    for (int step = 1; step <= 2; ++step) {
        b.s.KPER = 1;
        b.s.KSTP = step;
        b.s.DELT = 1.0;
        b.begin_step();
        b.s.KITER = 1;
        b.formulate();
        const auto ref = b.reference();
        // A single call runs all the internal iterations, so KITER stays at 1 and the system is
        // formulated once per step.
        DE45_SOLVE(b.s, p);
        EXPECT_EQ(b.s.CONVERGED_FLAG, 1);
        EXPECT_LE(max_difference(b.heads(), ref), 2 * b.s.HCLOSE);
        auto change = b.s.ws.x_real(b.s.ITER_MAX_HEAD_CHANGE_AT, 5);
        auto lines = b.listing();
        char text[96];
        std::snprintf(text, sizeof text, " INTERNAL ITERATIONS FOR TIME STEP%8d IN STRESS PERIOD       1",
                      step);
        int found = -1;
        // The line starts with the iteration count, which is not known beforehand, so the text is
        // compared from character 9 on. The size test keeps substr within the line, and the last
        // match wins.
        for (int i = 0; i < static_cast<int>(lines.size()); ++i)
            if (lines[i].size() > 9 && lines[i].substr(9) == text) found = i;
        ASSERT_GE(found, 0) << text;
        // The count stands in eight columns after one leading blank. It also indexes the change
        // record, whose entry for the last iteration must meet the closure criterion.
        const int count = std::stoi(lines[found].substr(1, 8));
        EXPECT_GE(count, 1);
        EXPECT_LE(std::fabs(change(count)), b.s.HCLOSE);
        // The table follows with one entry per iteration.
        EXPECT_EQ(lines[found + 2], " MAXIMUM HEAD CHANGE FOR EACH ITERATION:");
        EXPECT_EQ(lines[found + 4],
                  "   HEAD CHANGE  LAY,ROW,COL  HEAD CHANGE  LAY,ROW,COL  HEAD CHANGE  LAY,ROW,COL");
        EXPECT_EQ(lines[found + 5], " " + std::string(79, '-'));
    }
}

TEST(De45Solve, AccelerationScalesEveryChange) {
    // With an exact factor every internal iteration moves the heads by the
    // parameter times what is left: 0.5, then 0.25, ... of the first change.
    SolverBench b(strip_model());
    De45Package p = define(b, "30 0 0 0", record2("1", "0", "0.5", "0.0001", "1"));
    b.s.KPER = b.s.KSTP = b.s.KITER = 1;
    b.begin_step();
    b.formulate();
    const auto start = b.heads();
    const auto ref = b.reference();
    DE45_SOLVE(b.s, p);
    EXPECT_EQ(b.s.CONVERGED_FLAG, 1);
    double full = 0.0;
    // This is the largest distance from the starting heads to the exact solution, the change that
    // a factor of 1 would make at once. If it were 8, the recorded changes would be 4, 2, 1 and so
    // on.
    for (std::size_t n = 0; n < ref.size(); ++n) full = std::max(full, std::fabs(ref[n] - start[n]));
    auto change = b.s.ws.x_real(b.s.ITER_MAX_HEAD_CHANGE_AT, 30);
    EXPECT_NEAR(std::fabs(change(1)), 0.5 * full, 1e-4);
    // The first change is checked by size because its direction is not known here; the later ones
    // are compared with their sign, so a change that swung back would fail.
    EXPECT_NEAR(change(2), 0.5 * change(1), 1e-4);
    EXPECT_NEAR(change(3), 0.25 * change(1), 1e-4);
    // With a factor of 0.5 the error left after an iteration is as large as the change just made,
    // so closing at HCLOSE leaves about HCLOSE; the factor 2 gives room for rounding.
    EXPECT_LE(max_difference(b.heads(), ref), 2 * b.s.HCLOSE);
}

TEST(De45Solve, ExternalIterationsCloseOnAnUnconfinedStrip) {
    SolverBench b(unconfined_strip_model());
    De45Package p = define(b, "30 0 0 0", record2("3", "0", "1.0", "0.0001", "1"));
    ASSERT_EQ(b.s.MXITER, 30);
    // The bench calls the solver once per outer iteration and returns the number of calls, which
    // is then looked for in the listing.
    const int calls = b.run_step(1, 1, 0.0, [&] { DE45_SOLVE(b.s, p); });
    EXPECT_EQ(b.s.CONVERGED_FLAG, 1);
    // The matrix depends on the heads here, so one solve and a confirming one are not expected to
    // be enough.
    EXPECT_GT(calls, 2);
    EXPECT_LE(max_difference(b.heads(), b.reference()), 2 * b.s.HCLOSE);
    const auto lines = b.listing();
    char text[96];
    std::snprintf(text, sizeof text,
                  " %8d EXTERNAL ITERATIONS FOR TIME STEP       1 IN STRESS PERIOD       1", calls);
    EXPECT_GE(find_line(lines, text), 0) << text;
    // Each outer iteration eliminates anew, and the counts stay the same.
    int upper = 0;
    // Recounts the active cells in odd planes. The 1 in the sum is the layer, so the count holds
    // for a model of one layer.
    for (int c = 0; c < b.model.cells(); ++c) {
        const int j = c % b.model.ncol + 1, i = (c / b.model.ncol) % b.model.nrow + 1;
        upper += b.model.ibound[c] > 0 && (j + i + 1) % 2 == 1;
    }
    char counts[32];
    std::snprintf(counts, sizeof counts, " %7d UPPER PART EQS.", upper);
    EXPECT_EQ(count_lines(lines, counts), 1);
}

TEST(De45Solve, ExternalRunThatDoesNotCloseReportsEveryIteration) {
    SolverBench b(unconfined_strip_model());
    // A closure of 1e-9 with a limit of 2 iterations makes the run end at the limit, with the
    // convergence flag at 0.
    De45Package p = define(b, "2 0 0 0", record2("3", "0", "1.0", "1e-9", "1"));
    const int calls = b.run_step(1, 1, 0.0, [&] { DE45_SOLVE(b.s, p); });
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(b.s.CONVERGED_FLAG, 0);
    const auto lines = b.listing();
    const int at = find_line(lines, "        2 EXTERNAL ITERATIONS FOR TIME STEP");
    ASSERT_GE(at, 0);
    // Stops the test before the table row at + 6 is indexed in a listing that is too short.
    ASSERT_GT(static_cast<int>(lines.size()), at + 6);
    EXPECT_EQ(lines[at + 6].substr(0, 4), "    ");
    EXPECT_NE(lines[at + 6].find(" (  1,  1,"), std::string::npos);
    // The row has 2 leading characters and 26 for each iteration, so two iterations give 54; a
    // trailing blank or an empty third entry would change the length.
    EXPECT_EQ(lines[at + 6].size(), 2u + 2u * 26u);  // two entries, nothing after the last
}

// ---------------------------------------------------------------- failures

TEST(De45Errors, StopWithTheirMessages) {
    struct Row {
        const char* name;
        int ncol;
        std::string rec1, rec2;
        std::vector<std::string> lines;  // consecutive lines ending the listing
    };
    // The 4 x 4 x 1 grid needs 8 equations in each part and a band of 5. An MXUP of 1 and an MXBW
    // of 4 are therefore too small, while the fields left at 0 take their defaults.
    const Row rows[] = {
        {"IFREQ",
         4,
         "1 0 0 0",
         record2("4", "0", "1.0", "0.001", "1"),
         {" File input10.txt, line 2: INVALID VALUE FOR IFREQ PARAMETER:       4"}},
        {"MXUP",
         4,
         "1 1 0 0",
         NO_ITERATION_2,
         {" File input10.txt, line 1: INSUFFICIENT MEMORY FOR DE4 SOLVER: MXUP MUST BE AT LEAST       8 MXLOW MUST"
          " BE AT LEAST       8"}},
        {"MXBW",
         4,
         "1 0 0 4",
         NO_ITERATION_2,
         {" File input10.txt, line 1: INSUFFICIENT MEMORY FOR DE4 SOLVER: MXBW MUST BE AT LEAST    5"}},
    };
    for (const Row& r : rows) {
        SolverBench b(plain_grid(r.ncol, 4, 1));
        int status = -1;
        // Both calls stand inside the try, since a stop may come while the records are read or
        // only during the solve. A status still at -1 means that no stop came.
        try {
            De45Package p = define(b, r.rec1, r.rec2);
            solve_step(b, p, 1, 1, 1.0);
        } catch (const RunStop& stop) {
            status = stop.status();
        }
        EXPECT_EQ(status, EXIT_INPUT_ERROR) << r.name;
        const auto lines = b.listing();
        // Without this check the iterator arithmetic for the tail could start before the beginning
        // of a short listing.
        ASSERT_GE(lines.size(), r.lines.size()) << r.name;
        std::vector<std::string> tail(lines.end() - r.lines.size(), lines.end());
        // The expected lines carry the bare file name, so the folder is removed before they are
        // compared.
        for (std::string& line : tail) line = without_folder(line);
        EXPECT_EQ(tail, r.lines) << r.name;
    }
}

TEST(De45Errors, ZeroPivotStopsNamingTheCell) {
    // A cell of the upper part (2,2) and one of the lower part (2,1) left
    // without storage and without any conductance.
    struct Row {
        int row, col;
        const char* line;
    };
    const Row rows[] = {
        {2, 2, " ZERO OR NON-FINITE PIVOT IN DE4 SOLVER AT LAYER =    1, ROW =    2, COL=    2"},
        {2, 1, " ZERO OR NON-FINITE PIVOT IN DE4 SOLVER AT LAYER =    1, ROW =    2, COL=    1"}};
    for (const Row& r : rows) {
        CellModel m = plain_grid(3, 3, 1);
        for (auto& sc : m.storage) sc = 0.0f;
        // With all storage set to 0, a fixed head gives the other cells something to be tied to,
        // leaving the chosen cell as the one without a diagonal term.
        m.ibound[0] = -1;
        const int n = (r.row - 1) * 3 + r.col - 1;
        // An entry belongs to the link with the next column or the next row, so the links to the
        // previous neighbours are stored at n - 1 and n - 3. For row 2, column 1, n is 3, and n -
        // 1 would be the end of row 1, hence the test on the column.
        m.cond_row[n] = m.cond_col[n] = 0.0f;
        if (r.col > 1) m.cond_row[n - 1] = 0.0f;
        if (r.row > 1) m.cond_col[n - 3] = 0.0f;
        SolverBench b(m);
        De45Package p = define(b, "1 0 0 0", NO_ITERATION_2);
        int status = -1;
        try {
            solve_step(b, p, 1, 1, 1.0, false);
        } catch (const RunStop& stop) {
            status = stop.status();
        }
        EXPECT_EQ(status, EXIT_INPUT_ERROR);
        EXPECT_EQ(b.listing().back(), r.line);
    }
}

TEST(De45Solve, NonFiniteChangeIsDivergence) {
    // Covers both a single iteration and four internal ones, since each must end with flag 2
    // rather than with 0 (not closed) or 1 (closed).
    for (const char* rec1 : {"1 0 0 40", "4 0 0 40"}) {
        CellModel m = heterogeneous_block_model();
        // One NaN on the right-hand side is enough: it passes through the elimination into the
        // head changes.
        m.source[m.index(2, 2, 3)] = std::numeric_limits<float>::quiet_NaN();
        SolverBench b(m);
        De45Package p = define(b, rec1, record2("1", "0", "1.0", "0.001", "1"));
        solve_step(b, p, 1, 1, 1.0);
        EXPECT_EQ(b.s.CONVERGED_FLAG, 2) << rec1;
    }
}

}  // namespace direct_diagonal_ordering_test
}  // namespace pelorin::test

// The multigrid solution package: echo and storage of the define and read
// steps, the row scaling, solves on the shared solver models against the
// dense reference and PCG4, a block of rows, the library's error code and
// the input checks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "basic/slots.hpp"
#include "newton/global_system.hpp"
#include "solvers/pcg4.hpp"
#include "solvers/samg.hpp"
#include "support/dense_reference.hpp"
#include "support/listing_check.hpp"
#include "support/solver_models.hpp"
#include "support/test_support.hpp"
#include "utilities/fortran_io.hpp"
#include "utilities/stop.hpp"

namespace pelorin::test {
namespace samg_test {

constexpr int INPUT_UNIT = 19;

// Records 1 to 3: MXITER, cycles, Newton-Raphson items, IBONO; closure,
// EPS, CHKTOL, items 4 to 6; the four integers of record 3.
std::string samg_input(const std::string& mxiter, const std::string& cycles, const std::string& hclose,
                       const std::string& eps = "1.0E-10", const std::string& print = "-2",
                       const std::string& ibono = "0") {
    return fixed_fields({mxiter, cycles, "0", "0", "0", "0", ibono}) +
           fixed_fields({hclose, eps, "0.0", "4", "5", print}) + "11 22 33 44\n";
}

std::string i9(int v) {
    char b[16];
    std::snprintf(b, sizeof b, "%9d", v);
    return b;
}

double worst_difference(const std::vector<double>& a, const std::vector<double>& b) {
    double worst = 0.0;
    for (std::size_t c = 0; c < a.size(); ++c) worst = std::max(worst, std::fabs(a[c] - b[c]));
    return worst;
}

// The package on a model as the driver runs it: define (HPREV reserved by
// the basic model before), X and the model, the read step, the pattern,
// then outer iterations, each loading the grid rows and solving the rows
// given. The listing goes to a file in a fresh folder.
class Harness {
public:
    Harness(CellModel m, const std::string& input) : model_(std::move(m)) {
        fio::reset_for_tests();
        write_text(dir_ / "solver.in", input);
        EXPECT_TRUE(fio::open(INPUT_UNIT, (dir_ / "solver.in").string(), fio::Form::Formatted, fio::Status::Old));
        EXPECT_TRUE(fio::open(6, (dir_ / "list.txt").string(), fio::Form::Formatted, fio::Status::Replace));
        s.iunit(slots::LMG) = INPUT_UNIT;
        s.KPER = s.KSTP = s.NSTP = 1;
        define_model_grid(s, model_);
        s.HPREV_AT = s.ws.reserve_x_double(model_.cells());
    }
    ~Harness() { fio::reset_for_tests(); }

    void define() { SAMG_ALLOCATE(s, p); }
    void prepare() {
        define();
        load_model(s, model_);
        SAMG_READ_STATIC(s, p);
        UTIL_NR_BUILD_STRUCTURE(s);
        first = 1;
        last = s.TOTAL_NODE_COUNT;
    }
    void solve() {
        s.NR_FIRST_ROW() = first;
        s.NR_LAST_ROW() = last;
        UTIL_NR_LOAD_GW_COEFFICIENTS(s);
        SAMG_SOLVE(s, p);
    }
    int iterate() {
        return run_outer_iterations(s, model_, [this](SharedData&) { solve(); });
    }
    std::vector<std::string> listing() {
        fio::flush(6);
        return trimmed_lines(dir_ / "list.txt");
    }

    SharedData s;
    SamgPackage p;
    int first = 1, last = 0;

private:
    TempDir dir_{"samg"};
    CellModel model_;
};

TEST(Samg, EchoSizesAndPrintLevelOfTheDefineAndReadSteps) {
    // 10 x 10 x 1: E = 360, ASTIF = int(1.11 x 460 + 500) = 1010, IA = IG =
    // U = int(1.11 x 100) = 111.
    Harness h(uniform_model("10 x 10", 10, 10, 1, 1.0f, 0.0), samg_input("50", "25", "1.0E-4"));
    h.define();
    EXPECT_EQ(h.s.AMG_ASTIF_SIZE, 1010);
    EXPECT_EQ(h.p.AMG_IA_SIZE, 111);
    EXPECT_EQ(h.p.AMG_IG_SIZE, 111);
    EXPECT_EQ(h.s.AMG_U_SIZE, 111);
    EXPECT_EQ(h.p.AMG_PRINT_LEVEL, 102);
    EXPECT_EQ(h.s.SOLVER_PRINT_INDEX, 102);
    EXPECT_EQ(h.p.AMG_CYCLE_DIGITS, 2);
    EXPECT_EQ(h.p.EPS, 1.0e-10);
    EXPECT_EQ(h.p.LIBRARY_ITEM_4, 4);
    EXPECT_EQ(h.p.LIBRARY_ITEM_4_COPY, 4);
    EXPECT_EQ(h.p.LIBRARY_ITEM_5, 5);
    EXPECT_EQ(h.s.NR_A.size(), 1010u);
    // The basic arrays take HNEW, HOLD (2 x 100 each), IBOUND, three
    // conductances, HDIAG, RHS (100 each) and HPREV (200): 1200 elements.
    EXPECT_EQ(h.s.NR_RHS_AT, 1201);
    EXPECT_EQ(h.p.AMG_U_AT, 1201 + 222);
    EXPECT_EQ(h.p.AMG_IA_AT, 1201 + 444);
    EXPECT_EQ(h.p.AMG_JA_AT, 1201 + 444 + 111);
    EXPECT_EQ(h.p.AMG_IG_AT, 1201 + 444 + 111 + 1010);
    // The slices (1676) and the change records of 50 iterations: grid 50 +
    // 150, channel (reserved for one channel node) 50 + 50.
    const int elements = 1676 + 300;
    const std::vector<std::string> define_lines = {
        "",
        " SAMG -- ALGEBRAIC MULTI-GRID SOLUTION PACKAGE, RELEASE 25A1, 04/22/2011",
        " STORAGE FACTOR FOR (ASTIF) AND (JA)  =  1.110",
        " STORAGE FACTOR FOR (IA), (U), AND (F)=  1.110",
        " STORAGE FACTOR FOR (IG - NOT USED)   =  1.110",
        "0",
        "",
        std::string(37, ' ') + "SOLUTION BY ALGEBRIC MULTI-GRID SOLVER",
        std::string(37, ' ') + std::string(43, '-'),
        "0" + std::string(18, ' ') + "MAXIMUM NUMBER OF CALLS TO SAMG ROUTINE  =" + i9(50),
        " " + std::string(16, ' ') + "MAXIMUM NUMBER OF CYCLES PER CALL TO SAMG=" + i9(25),
        " " + std::string(23, ' ') + "HEAD CHANGE CRITERION FOR CLOSURE        =    0.10000E-03",
        " " + std::string(23, ' ') + "STOPPING CRITERION (EPS)                 =    0.10000E-09",
        " " + std::string(23, ' ') + "INPUT MATRIX CHECKING (CHKTOL)           =    0.00000E+00",
        " " + std::string(42, ' ') + "INDEX FOR BOTTOM DAMPING (IDMPBOT) =         0",
        " " + i9(elements) + " ELEMENTS IN X ARRAY ARE USED BY LMG",
        " SPACE ALLOCATED FOR [ASTIF] AND [JA]=" + i9(1010),
        " SPACE ALLOCATED FOR [U] AND [FRHS]  =" + i9(111),
        " SPACE ALLOCATED FOR [IA]            =" + i9(111),
        " SPACE ALLOCATED FOR [IG-NOT USED]   =" + i9(111),
    };
    EXPECT_EQ(h.listing(), define_lines);
    EXPECT_EQ(h.s.ws.X_NEXT_FREE, 1201 + elements);

    load_model(h.s, uniform_model("10 x 10", 10, 10, 1, 1.0f, 0.0));
    SAMG_READ_STATIC(h.s, h.p);
    EXPECT_EQ(h.p.AMG_PRINT_LEVEL, 112);
    EXPECT_EQ(h.s.SOLVER_PRINT_INDEX, 102);
    EXPECT_EQ(h.s.HCLOSE, 1.0e-4f);
    EXPECT_EQ(h.p.DAMP, 1.0f);
    EXPECT_EQ(h.p.DAMP_METHOD, 0);
    EXPECT_EQ(h.p.RECORD3, (std::array<int, 4>{11, 22, 33, 44}));
    const std::vector<std::string> read_lines = {
        "",
        " SAMG -- ALGEBRAIC MULTI-GRID SOLUTION PACKAGE, RELEASE 25A1, 04/22/2011",
        "",
        "",
        "",
        std::string(36, ' ') + "SOLUTION BY THE ALGEBRAIC MULTIGRID METHOD",
        std::string(36, ' ') + std::string(42, '-'),
        " " + std::string(20, ' ') + "MAXIMUM NUMBER OF CALLS TO AMG ROUTINE =" + i9(50),
        " " + std::string(25, ' ') + "MAXIMUM NUMBER OF CYCLES PER CALL =" + i9(25),
        " " + std::string(10, ' ') + "SCALED L2 NORM OF RESIDUAL CRITERION FOR CLOSURE =    0.10000E-03",
        " SPACE ALLOCATED FOR [ASTIF] AND [JA]=" + i9(11),
        " SPACE ALLOCATED FOR [U] AND [FRHS]  =" + i9(22),
        " SPACE ALLOCATED FOR [IA]            =" + i9(33),
        " SPACE ALLOCATED FOR [IG-NOT USED]   =" + i9(44),
    };
    const auto lines = h.listing();
    EXPECT_GE(find_block(lines, read_lines, static_cast<int>(define_lines.size())), 0) << joined(lines);
}

TEST(Samg, StorageSizesAreNeverBelowThePattern) {
    struct Case {
        int ncol, nrow, nlay;
        float f1, f2;
        int astif, ia;
    };
    const Case cases[] = {
        {10, 10, 1, 1.11f, 1.11f, 1010, 111},
        // 3 x 3 x 1: int(1.11 x 9) = 9 row starts are too few for 10.
        {3, 3, 1, 1.11f, 1.11f, static_cast<int>(1.11f * 33.0f + 45.0f), 10},
        // Factors of the older interface below the pattern: 1000 cells,
        // E = 5400 off-diagonal entries; int(0.1 x 6400 + 5000) = 5640.
        {10, 10, 10, 0.1f, 0.5f, 6400, 1001},
    };
    for (const Case& c : cases) {
        const int n = c.ncol * c.nrow * c.nlay;
        const AmgStorageSizes z = amg_storage_sizes(c.ncol, c.nrow, c.nlay, n, c.f1, c.f2, c.f2, 0);
        EXPECT_EQ(z.astif, c.astif) << c.ncol << " x " << c.nrow << " x " << c.nlay;
        EXPECT_EQ(z.ia, c.ia) << c.ncol << " x " << c.nrow << " x " << c.nlay;
    }
    EXPECT_EQ(amg_storage_sizes(10, 10, 1, 100, 1.11f, 1.11f, 1.11f, 1).u, 211);
    EXPECT_EQ(amg_cycle_digits(1), 1);
    EXPECT_EQ(amg_cycle_digits(9), 1);
    EXPECT_EQ(amg_cycle_digits(10), 2);
    EXPECT_EQ(amg_cycle_digits(999), 3);

    // The 3 x 3 x 1 grid solves without running past its row starts.
    Harness h(uniform_model("3 x 3", 3, 3, 1, 1.0f, 5.0), samg_input("20", "10", "1.0E-6"));
    h.prepare();
    EXPECT_GE(h.iterate(), 1);
    EXPECT_EQ(h.s.CONVERGED_FLAG, 1);

    // A pattern with more entries than the storage reserved for it (as the
    // surface domains can give): NR_A is enlarged by the pattern builder and
    // the columns go to the package's own storage.
    const CellModel m = heterogeneous_block_model();
    Harness big(m, samg_input("20", "30", "1.0E-6"));
    big.define();
    big.s.AMG_ASTIF_SIZE = 40;
    big.s.NR_A.assign(40, 0.0);
    load_model(big.s, m);
    SAMG_READ_STATIC(big.s, big.p);
    UTIL_NR_BUILD_STRUCTURE(big.s);
    big.last = big.s.TOTAL_NODE_COUNT;
    ASSERT_GT(big.s.NR_NNZ, 40);
    EXPECT_EQ(big.s.NR_A.size(), static_cast<std::size_t>(big.s.NR_NNZ));
    big.iterate();
    EXPECT_EQ(big.s.CONVERGED_FLAG, 1);
    EXPECT_EQ(big.p.AMG_JA_OWN.size(), static_cast<std::size_t>(big.s.NR_NNZ));
    EXPECT_EQ(big.s.AMG_ASTIF_SIZE, big.s.NR_NNZ);
    EXPECT_LE(worst_difference(model_heads(big.s), reference_heads(m)), 2.0 * big.s.HCLOSE);
}

TEST(Samg, RowScaling) {
    const double BIG = static_cast<double>(1.0e20f);
    struct Case {
        const char* name;
        int ibound;
        std::vector<double> row;  // diagonal first
        double rhs;
        std::vector<double> row_after;
        double rhs_after;
    };
    const double h = 7.25;  // the present head
    const Case cases[] = {
        {"negative diagonal: row and right-hand side negated", 1, {-5.0, 2.0, 3.0}, 10.0, {5.0, -2.0, -3.0}, -10.0},
        {"fixed head: identity row with its head", -1, {BIG, 2.0, 3.0}, BIG * h, {1.0, 0.0, 0.0}, h},
        {"inactive: identity row with its head", 0, {BIG, 0.0, 0.0}, BIG * h, {1.0, 0.0, 0.0}, h},
        {"degenerate active row held at -BIG", 1, {-BIG, 2.0, 3.0}, -BIG * h, {1.0, 0.0, 0.0}, h},
        {"inactive surface row with diagonal -1", 0, {-1.0, 0.0, 0.0}, -4.0, {1.0, 0.0, 0.0}, 4.0},
        {"held row with zero diagonal keeps its head", 0, {0.0, 1.0, 0.0}, 3.0, {1.0, 0.0, 0.0}, h},
        {"active row with positive diagonal keeps its entries", 1, {4.0, -1.0, -2.0}, 6.0, {4.0, -1.0, -2.0}, 6.0},
    };
    for (const Case& c : cases) {
        // Row 2 of a three-row system; rows 1 and 3 are not in the range.
        std::vector<double> a = {9.0};
        a.insert(a.end(), c.row.begin(), c.row.end());
        a.push_back(-9.0);
        const std::vector<std::int32_t> ia = {1, 2, 5, 6};
        std::vector<double> rhs = {1.0, c.rhs, 1.0}, heads = {0.0, h, 0.0};
        const std::vector<std::int32_t> ibound = {1, c.ibound, 1};
        amg_scale_rows({a.data(), a.size()}, {ia.data(), ia.size()}, {rhs.data(), 3}, {ibound.data(), 3},
                       {heads.data(), 3}, 2, 2, 6);
        EXPECT_EQ(std::vector<double>(a.begin() + 1, a.begin() + 4), c.row_after) << c.name;
        EXPECT_DOUBLE_EQ(rhs[1], c.rhs_after) << c.name;
        EXPECT_EQ(a[0], 9.0) << c.name;
        EXPECT_EQ(a[4], -9.0) << c.name;
        EXPECT_EQ(rhs[0], 1.0) << c.name;
    }

    // An active row with a zero diagonal stops the run naming the node.
    TempDir dir("samg-scale");
    fio::reset_for_tests();
    ASSERT_TRUE(fio::open(6, (dir / "list.txt").string(), fio::Form::Formatted, fio::Status::Replace));
    std::vector<double> a = {0.0, 1.0};
    const std::vector<std::int32_t> ia = {1, 3}, ibound = {1};
    std::vector<double> rhs = {2.0}, heads = {1.0};
    const StopOutcome outcome = run_until_stop([&] {
        amg_scale_rows({a.data(), 2}, {ia.data(), 2}, {rhs.data(), 1}, {ibound.data(), 1}, {heads.data(), 1}, 1,
                       1, 6);
    });
    EXPECT_TRUE(outcome.stopped);
    fio::flush(6);
    EXPECT_EQ(trimmed_lines(dir / "list.txt"),
              std::vector<std::string>{
                  " SAMG ERROR: THE EQUATION OF ACTIVE NODE         1 HAS A ZERO DIAGONAL.  STOPPING!"});
    fio::reset_for_tests();
}

// The shared solver models: heads within 2 x HCLOSE of the dense reference
// and of PCG4, a balanced budget, and more than one iteration (the first
// solve moves the heads off their start).
TEST(Samg, ReachesTheDenseReferenceAndThePcg4Heads) {
    struct ModelCase {
        CellModel model;
        int max_iterations;
    };
    const ModelCase models[] = {
        {strip_model(), 3},
        {heterogeneous_block_model(), 3},
        {unconfined_strip_model(), 30},
    };
    for (const ModelCase& mc : models) {
        SCOPED_TRACE(mc.model.name);
        const std::vector<double> reference = reference_heads(mc.model);

        SharedData pcg;
        Pcg4Package pcg4;
        {
            TempDir dir("samg-pcg4");
            fio::reset_for_tests();
            write_text(dir / "pcg.in", fixed_fields({"100", "50", "0", "0", "0", "0", "0"}) +
                                           fixed_fields({"1.0E-5", "1", "1.0E-6"}));
            ASSERT_TRUE(fio::open(INPUT_UNIT, (dir / "pcg.in").string(), fio::Form::Formatted, fio::Status::Old));
            ASSERT_TRUE(fio::open(6, (dir / "list.txt").string(), fio::Form::Formatted, fio::Status::Replace));
            pcg.iunit(slots::PG4) = INPUT_UNIT;
            pcg.KPER = pcg.KSTP = pcg.NSTP = 1;
            define_model_grid(pcg, mc.model);
            pcg.HPREV_AT = pcg.ws.reserve_x_double(mc.model.cells());
            PCG4_ALLOCATE(pcg, pcg4);
            load_model(pcg, mc.model);
            UTIL_NR_BUILD_STRUCTURE(pcg);
            run_outer_iterations(pcg, mc.model, [&](SharedData& s) {
                s.NR_FIRST_ROW() = 1;
                s.NR_LAST_ROW() = s.TOTAL_NODE_COUNT;
                UTIL_NR_LOAD_GW_COEFFICIENTS(s);
                PCG4_SOLVE(s, pcg4);
            });
            ASSERT_EQ(pcg.CONVERGED_FLAG, 1);
            fio::reset_for_tests();
        }
        const std::vector<double> pcg4_heads = model_heads(pcg);

        Harness h(mc.model, samg_input("100", "30", "1.0E-5"));
        h.prepare();
        const int iterations = h.iterate();
        EXPECT_EQ(h.s.CONVERGED_FLAG, 1);
        EXPECT_GE(iterations, 2);
        EXPECT_LE(iterations, mc.max_iterations);
        EXPECT_EQ(h.p.IERR, 0);
        const std::vector<double> heads = model_heads(h.s);
        EXPECT_LE(worst_difference(heads, reference), 2.0 * h.s.HCLOSE);
        EXPECT_LE(worst_difference(heads, pcg4_heads), 2.0 * h.s.HCLOSE);
        const Budget b = volumetric_budget(mc.model, heads);
        EXPECT_LE(std::fabs(b.percent_discrepancy()), 0.01);
        // NR_A is cleared for the next loading.
        EXPECT_TRUE(std::all_of(h.s.NR_A.begin(), h.s.NR_A.end(), [](double v) { return v == 0.0; }));
    }
}

// A solve over rows F..L of the grid (as the decoupled iterations solve a
// part of the system): the rows outside keep their heads, the columns
// outside the range count with their present heads, and AMG_IA(L+1)
// receives NR_IA(L+1).
TEST(Samg, BlockOfRowsKeepsTheRowsOutside) {
    const CellModel m = heterogeneous_block_model();
    Harness h(m, samg_input("10", "30", "1.0E-6", "1.0E-12"));
    h.prepare();
    h.first = 43;
    h.last = 84;  // the second layer
    h.s.KITER = 1;
    formulate_model(h.s, m);
    std::vector<double> before = model_heads(h.s);
    // The block's equations with the outside columns at their present heads.
    h.s.NR_FIRST_ROW() = h.first;
    h.s.NR_LAST_ROW() = h.last;
    UTIL_NR_LOAD_GW_COEFFICIENTS(h.s);
    const int rows = h.last - h.first + 1;
    std::vector<int> ia = {1}, ja;
    std::vector<double> a, rhs;
    const DoubleView hnew = h.s.HNEW();
    for (int i = h.first; i <= h.last; ++i) {
        double b = h.s.NR_RHS().get(i);
        const double d = h.s.NR_A[h.s.NR_IA[i - 1] - 1];
        const bool held = h.s.IBOUND()(i) <= 0;
        ja.push_back(i - h.first + 1);
        a.push_back(held ? 1.0 : d);
        for (int p = h.s.NR_IA[i - 1] + 1; p < h.s.NR_IA[i]; ++p) {
            const int j = h.s.NR_JA[p - 1];
            const double v = h.s.NR_A[p - 1];
            if (held) continue;
            if (j < h.first || j > h.last) {
                b -= v * hnew.get(j);
            } else {
                ja.push_back(j - h.first + 1);
                a.push_back(v);
            }
        }
        rhs.push_back(held ? hnew.get(i) : b);
        ia.push_back(static_cast<int>(ja.size()) + 1);
    }
    const std::vector<double> block = solve_csr_system(rows, ia, ja, a, rhs);
    SAMG_SOLVE(h.s, h.p);
    ASSERT_EQ(h.p.IERR, 0);
    const std::vector<double> after = model_heads(h.s);
    for (int i = 1; i <= m.cells(); ++i) {
        if (i >= h.first && i <= h.last)
            EXPECT_NEAR(after[i - 1], block[i - h.first], 1.0e-8) << "row " << i;
        else
            EXPECT_EQ(after[i - 1], before[i - 1]) << "row " << i;
    }
    EXPECT_EQ(h.p.AMG_IA(h.s)(h.last + 1), h.s.NR_IA[h.last]);
}

// In a decoupled run the flow iterations (rows 1..S) and the surface
// iterations (rows S+1..N) take turns; each keeps the library's matrix and
// set-up of its own rows. Here the block's first layer stands for the grid
// rows and the others for the surface rows of a linear model: two set-ups
// serve four solves, and every solve reaches the one of objects of its own.
TEST(Samg, DecoupledFlowAndSurfaceIterationsKeepASetUpEach) {
    const CellModel m = heterogeneous_block_model();
    Harness h(m, samg_input("10", "30", "1.0E-6", "1.0E-12"));
    h.prepare();
    h.s.IDECOUP = 1;
    h.s.SUBSURFACE_NODE_COUNT = 42;
    h.s.KITER = 1;
    // Every cell's head (the grid's count stands for the rows 1..42 here).
    auto heads = [&m](SharedData& s) {
        std::vector<double> v(static_cast<std::size_t>(m.cells()));
        for (int i = 1; i <= m.cells(); ++i) v[static_cast<std::size_t>(i) - 1] = s.HNEW().get(static_cast<std::size_t>(i));
        return v;
    };
    for (int turn = 1; turn <= 4; ++turn) {
        SCOPED_TRACE("turn " + std::to_string(turn));
        const bool surface = turn % 2 == 0;
        h.first = surface ? 43 : 1;
        h.last = surface ? m.cells() : 42;
        formulate_model(h.s, m);
        const std::vector<double> start = heads(h.s);
        h.solve();
        ASSERT_EQ(h.p.IERR, 0);
        const std::vector<double> kept = heads(h.s);
        // The same solve with a package of its own.
        Harness alone(m, samg_input("10", "30", "1.0E-6", "1.0E-12"));
        alone.prepare();
        alone.s.IDECOUP = 1;
        alone.s.SUBSURFACE_NODE_COUNT = 42;
        alone.s.KITER = 1;
        alone.first = h.first;
        alone.last = h.last;
        for (int i = 1; i <= m.cells(); ++i) alone.s.HNEW()(static_cast<std::size_t>(i)) = start[i - 1];
        formulate_model(alone.s, m);
        alone.solve();
        EXPECT_LT(worst_difference(kept, heads(alone.s)), 1.0e-9);
        EXPECT_EQ(h.p.counts.setups, surface ? 2 : 1 + (turn > 1 ? 1 : 0));
    }
    EXPECT_EQ(h.p.counts.solves, 4);
    EXPECT_EQ(h.p.counts.setups, 2);
}

TEST(Samg, LibraryErrorStopsWithHeadsUnchanged) {
    const CellModel m = strip_model();
    Harness h(m, samg_input("10", "30", "1.0E-6"));
    h.prepare();
    h.s.KITER = 1;
    formulate_model(h.s, m);
    h.s.RHS()(5) = std::numeric_limits<float>::quiet_NaN();  // the library refuses it (code 8)
    const std::vector<double> before = model_heads(h.s);
    const StopOutcome outcome = run_until_stop([&] { h.solve(); });
    EXPECT_TRUE(outcome.stopped);
    EXPECT_EQ(h.p.IERR, AMG_NOT_FINITE);
    EXPECT_EQ(model_heads(h.s), before);
    const auto lines = h.listing();
    const std::vector<std::string> tail(lines.end() - 3, lines.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"", " SAMG SOLVER ERROR --> IERR=   8",
                                              " SOLVE UNSUCCESSFUL.  CHECK VALUE OF IERR"}));
}

TEST(Samg, StepReportsAndConvergenceFlag) {
    {
        Harness h(strip_model(), samg_input("50", "30", "1.0E-5"));
        h.prepare();
        ASSERT_EQ(h.iterate(), 2);
        const auto lines = h.listing();
        const std::vector<std::string> report = {
            "0", "        2 ITERATIONS FOR TIME STEP        1 IN STRESS PERIOD       1", "",
            " MAXIMUM HEAD CHANGE FOR EACH ITERATION:"};
        const int at = find_block(lines, report);
        ASSERT_GE(at, 0) << joined(lines);
        EXPECT_EQ(lines[at + 8].substr(0, 15), "      9.000    ");
    }
    {
        // Not the last step of the period: only the iteration line.
        Harness h(strip_model(), samg_input("50", "30", "1.0E-5", "1.0E-10", "3"));
        h.s.NSTP = 2;
        h.prepare();
        h.iterate();
        EXPECT_EQ(h.listing().back(), "        2 ITERATIONS FOR TIME STEP        1 IN STRESS PERIOD       1");
    }
    {
        // Every node fixed: no change, converged at once, largest change 1e-20.
        CellModel fixed = uniform_model("all fixed", 3, 1, 1, 1.0f, 4.0);
        std::fill(fixed.ibound.begin(), fixed.ibound.end(), -1);
        Harness h(fixed, samg_input("50", "30", "1.0E-5"));
        h.prepare();
        EXPECT_EQ(h.iterate(), 1);
        EXPECT_EQ(h.s.CONVERGED_FLAG, 1);
        EXPECT_EQ(h.s.LAST_MAX_HEAD_CHANGE(), 1.0e-20f);
        EXPECT_EQ(model_heads(h.s), (std::vector<double>{4.0, 4.0, 4.0}));
        EXPECT_EQ(h.p.last_solve.coupled_rows, 0);
    }
}

TEST(Samg, InputChecks) {
    struct Case {
        const char* name;
        std::string input;
        std::string listing;  // last listing line
        bool stops;
    };
    const Case cases[] = {
        {"no cycles", samg_input("50", "0", "1.0E-4"),
         " File solver.in, line 1: LMG ERROR: MAXIMUM NUMBER OF CYCLES PER CALL (AMG_MAX_CYCLES) IS       0; AT LEAST  1 REQUIRED.  STOPPING!",
         true},
        {"no outer iterations", samg_input("0", "10", "1.0E-4"),
         " File solver.in, line 1: LMG ERROR: MAXIMUM NUMBER OF CALLS TO SAMG ROUTINE (MXITER) IS       0; AT LEAST  1 REQUIRED.  STOPPING!",
         true},
        {"record 2 missing", fixed_fields({"50", "10", "0", "0", "0", "0", "0"}), "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h(strip_model(), c.input);
        const StopOutcome outcome = run_until_stop([&] { h.define(); });
        EXPECT_EQ(outcome.stopped, c.stops);
        EXPECT_EQ(outcome.status, EXIT_INPUT_ERROR);
        if (!c.listing.empty()) {
            EXPECT_EQ(without_folder(h.listing().back()), c.listing);
        }
    }
    // IBONO read as 1 is set to 0, with a line.
    Harness h(strip_model(), samg_input("50", "10", "1.0E-4", "1.0E-10", "0", "1"));
    h.define();
    EXPECT_EQ(h.s.IBONO, 0);
    const auto lines = h.listing();
    EXPECT_NE(std::find(lines.begin(), lines.end(), " IBONO SET TO 0: THE LMG SOLVER SOLVES ALL NODES"), lines.end());
    EXPECT_EQ(h.p.AMG_PRINT_LEVEL, 100);
}

TEST(Samg, TransportEntrySolvesFromTheGuess) {
    // 4 x - y = 3, -x + 4 y - z = 2, -y + 4 z = 3: x = y = z = 1.
    const std::vector<std::int32_t> ia = {1, 3, 6, 8}, ja = {1, 2, 2, 1, 3, 3, 2};
    const std::vector<double> a = {4.0, -1.0, 4.0, -1.0, -1.0, 4.0, -1.0};
    std::vector<double> u = {5.0, -5.0, 0.0}, rhs = {3.0, 2.0, 3.0};
    int ierr = -7;
    SAMG_LIBRARY_ENTRY_B({a.data(), a.size()}, {ia.data(), ia.size()}, {ja.data(), ja.size()}, {u.data(), 3},
                         {rhs.data(), 3}, 3, 20, 1.0e-12, ierr);
    EXPECT_EQ(ierr, 0);
    for (double v : u) EXPECT_NEAR(v, 1.0, 1.0e-10);
}

}  // namespace samg_test
}  // namespace pelorin::test

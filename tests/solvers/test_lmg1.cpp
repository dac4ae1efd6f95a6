// The older multigrid interface: storage from the factors read, the damping
// choice of the read step, the solve that ends at the library entry of that
// version, and the two adaptive damping rules.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "basic/slots.hpp"
#include "newton/global_system.hpp"
#include "solvers/lmg1.hpp"
#include "support/listing_check.hpp"
#include "support/solver_models.hpp"
#include "support/test_support.hpp"
#include "utilities/fortran_io.hpp"
#include "utilities/stop.hpp"

namespace pelorin::test {
namespace lmg1_test {

constexpr int INPUT_UNIT = 19;

// Records 1 and 2 of the older interface (and record 3 when given).
std::string lmg1_input(const std::string& icg, const std::string& damp, const std::string& record3 = "") {
    return fixed_fields({"2.0", "1.5", "1.2", icg, "0", "0", "0", "0"}) + fixed_fields({"40", "12", "1.0E-4", damp, "2"}) +
           record3;
}

class Harness {
public:
    explicit Harness(const std::string& input) {
        fio::reset_for_tests();
        write_text(dir_ / "lmg.in", input);
        EXPECT_TRUE(fio::open(INPUT_UNIT, (dir_ / "lmg.in").string(), fio::Form::Formatted, fio::Status::Old));
        EXPECT_TRUE(fio::open(6, (dir_ / "list.txt").string(), fio::Form::Formatted, fio::Status::Replace));
        s.iunit(slots::LMG) = INPUT_UNIT;
        s.KPER = s.KSTP = s.NSTP = s.KITER = 1;
        define_model_grid(s, model);
        s.HPREV_AT = s.ws.reserve_x_double(model.cells());
    }
    ~Harness() { fio::reset_for_tests(); }
    std::vector<std::string> listing() {
        fio::flush(6);
        return trimmed_lines(dir_ / "list.txt");
    }
    CellModel model = uniform_model("10 x 10", 10, 10, 1, 1.0f, 3.0);
    SharedData s;
    Lmg1Package p;

private:
    TempDir dir_{"lmg1"};
};

TEST(Lmg1, StorageFromTheFactorsRead) {
    struct Case {
        const char* icg;
        int u;
        int icg_kept;
    };
    // 10 x 10 x 1: ASTIF = int(2.0 x 460 + 500) = 1420, IA = 150, IG = 120;
    // U = IA, + 100 with the CG correction; an ICG other than 0 and 1 is 0.
    const Case cases[] = {{"0", 150, 0}, {"1", 250, 1}, {"7", 150, 0}};
    for (const Case& c : cases) {
        Harness h(lmg1_input(c.icg, "1.0"));
        LMG1_ALLOCATE(h.s, h.p);
        EXPECT_EQ(h.s.AMG_ASTIF_SIZE, 1420) << c.icg;
        EXPECT_EQ(h.p.amg.AMG_IA_SIZE, 150) << c.icg;
        EXPECT_EQ(h.p.amg.AMG_IG_SIZE, 120) << c.icg;
        EXPECT_EQ(h.s.AMG_U_SIZE, c.u) << c.icg;
        EXPECT_EQ(h.p.amg.ICG, c.icg_kept) << c.icg;
        EXPECT_EQ(h.s.SOLVER_PRINT_INDEX, 2) << c.icg;
        const auto lines = h.listing();
        EXPECT_GE(find_block(lines, {" LMG -- ALGEBRAIC MULTI-GRID SOLUTION PACKAGE, VERSION 1.1, 07/25/2001",
                                     " STORAGE FACTOR FOR (ASTIF) AND (JA)=  2.000",
                                     " STORAGE FACTOR FOR (IA), (U), AND (F)=  1.500",
                                     " STORAGE FACTOR FOR (IG)=  1.200"}),
                  0)
            << joined(lines);
        EXPECT_EQ(lines.back(), " SPACE ALLOCATED FOR [IG]=      120");
    }
}

TEST(Lmg1, DampingChoiceOfTheReadStep) {
    struct Case {
        const char* damp;
        std::string record3;
        int method;
        float damp_after, damp_max, damp_min;
        std::string line;
    };
    const Case cases[] = {
        {"0.7", "", 0, 0.7f, 0.0f, 0.0f, " " + std::string(41, ' ') + "DAMPING PARAMETER =    0.70000E+00"},
        {"-1.0000005", "", -1, -1.0000005f, 0.0f, 0.0f,
         " " + std::string(20, ' ') + "ADAPTIVE DAMPING USING COOLEY'S METHOD =       -1"},
        {"-1.1", "", 0, 1.0f, 0.0f, 0.0f, " " + std::string(41, ' ') + "DAMPING PARAMETER =    0.10000E+01"},
        {"-2.0", "0.8 0.1\n", -2, 0.8f, 0.8f, 0.1f,
         " " + std::string(37, ' ') + "MINIMUM VALUE OF DAMP =    0.10000E+00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.damp);
        Harness h(lmg1_input("0", c.damp, c.record3));
        LMG1_ALLOCATE(h.s, h.p);
        load_model(h.s, h.model);
        LMG1_READ_STATIC(h.s, h.p);
        EXPECT_EQ(h.p.amg.DAMP_METHOD, c.method);
        EXPECT_EQ(h.p.amg.DAMP, c.damp_after);
        EXPECT_EQ(h.p.amg.DAMP_MAX, c.damp_max);
        EXPECT_EQ(h.p.amg.DAMP_MIN, c.damp_min);
        EXPECT_EQ(h.s.HCLOSE, 1.0e-4f);
        EXPECT_EQ(h.p.amg.AMG_PRINT_LEVEL, 12);
        const auto lines = h.listing();
        EXPECT_NE(std::find(lines.begin(), lines.end(), c.line), lines.end()) << joined(lines);
        // Print level 2 is described.
        EXPECT_GE(find_block(lines, {" " + std::string(28, ' ') + "PRINTING FROM SOLVER INCLUDES:",
                                     "  RESIDUALS BEFORE AND AFTER CYCLING, CP-TIMES, AND STORAGE =        2"}),
                  0)
            << joined(lines);
    }
}

TEST(Lmg1, SolveEndsAtTheLibraryEntryOfThisVersion) {
    Harness h(lmg1_input("0", "1.0"));
    LMG1_ALLOCATE(h.s, h.p);
    load_model(h.s, h.model);
    LMG1_READ_STATIC(h.s, h.p);
    UTIL_NR_BUILD_STRUCTURE(h.s);
    h.s.NR_FIRST_ROW() = 1;
    h.s.NR_LAST_ROW() = h.s.TOTAL_NODE_COUNT;
    formulate_model(h.s, h.model);
    UTIL_NR_LOAD_GW_COEFFICIENTS(h.s);
    const StopOutcome outcome = run_until_stop([&] { LMG1_SOLVE(h.s, h.p); });
    EXPECT_TRUE(outcome.stopped);
    EXPECT_EQ(outcome.console, " *** LMG SOLVER NOT AVAILABLE ***\n USE ANOTHER SOLVER\n");
    EXPECT_EQ(h.p.CYCLE_WORD, 10312);
    EXPECT_DOUBLE_EQ(h.p.STOPPING_VALUE, 0.01 * static_cast<double>(1.0e-4f));
    EXPECT_EQ(h.p.UNKNOWNS, 100);
    std::filesystem::remove("lmg_err.tmp");
}

TEST(Lmg1, CooleysDamping) {
    struct Case {
        float previous;  // the change remembered from the call before
        double w;
        float c;
        double expected;
    };
    const Case cases[] = {
        {2.0f, 1.0, -1.0f, 2.5 / 3.5},   // s = -0.5
        {2.0f, 1.0, -4.0f, 0.25},        // s = -2: 0.5 / 2
        {2.0f, 0.5, 1.0f, 1.0},          // s = 1
    };
    using Rule = void (*)(double&, float, int);
    for (Rule rule : {Rule(LMG1_COOLEY_DAMPING), Rule(SAMG_COOLEY_DAMPING)}) {
        for (const Case& c : cases) {
            double w = 0.3;
            rule(w, c.previous, 1);  // the first iteration: factor 1, change remembered
            EXPECT_EQ(w, 1.0);
            w = c.w;
            rule(w, c.c, 2);
            EXPECT_NEAR(w, c.expected, 1.0e-7) << c.c;
        }
    }
}

TEST(Lmg1, ResidualReductionDamping) {
    struct Case {
        const char* name;
        bool samg;
        float d0;        // d at the first call
        double r2;       // sum of squared residuals at the second call (the first has 1)
        float l;
        double expected;
    };
    const float v_stagnant = 0.075f / (0.75f - static_cast<float>(1.0 - 2.9)) + 0.5f;
    const Case cases[] = {
        // R1 = 1, r = 0.5, w = 1: q = 0.5 is not above 0.5, v = 0.3 + l.
        {"q at 0.5, new rule", true, 1.0f, 0.25, 0.1f, 0.4},
        {"q at 0.5, old rule", false, 1.0f, 0.25, 0.1f, 0.4},
        // r = 0.2: q = 0.8; the old rule takes the larger of l and q.
        {"q above 0.5, new rule", true, 1.0f, 0.04, 0.9f, 0.8},
        {"q above 0.5, old rule", false, 1.0f, 0.04, 0.9f, 0.9},
        // r = 2.9 against R2 = 3: stagnation; a factor close to the previous
        // one is replaced by the generator: (106 + 1283) mod 6075 = 1389,
        // (9301 + 49297) mod 233280 = 58598.
        {"stagnation, new rule", true, v_stagnant, 2.9 * 2.9, 0.5f, 1.5 * 1389.0 / 6075.0 + 0.0001},
        {"stagnation, old rule", false, 1.0f, 2.9 * 2.9, 0.5f, 1.5 * 58598.0 / 233280.0},
    };
    for (const Case& c : cases) {
        auto rule = c.samg ? SAMG_RESIDUAL_DAMPING : LMG1_RESIDUAL_DAMPING;
        double r = 1.0, w = 1.0;
        float d = c.d0;
        rule(r, w, d, 1.0f, c.l, 1);
        EXPECT_EQ(r, 1.0) << c.name;
        EXPECT_EQ(d, 1.0f) << c.name;  // d := w at the first iteration
        r = c.r2;
        w = 1.0;
        rule(r, w, d, 1.0f, c.l, 2);
        EXPECT_DOUBLE_EQ(r, std::sqrt(c.r2)) << c.name;
        EXPECT_NEAR(w, c.expected, 2.0e-7) << c.name;
        EXPECT_EQ(d, static_cast<float>(w)) << c.name;
    }
}

}  // namespace lmg1_test
}  // namespace pelorin::test

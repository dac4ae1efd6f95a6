// The recharge package with ponding and seepage faces on small grids in
// process: the define listing and reservation, the period input (ponding
// elevations, reuse, concentrations of flow-only runs, the axisymmetric
// widths, the concentration planes of transport runs), the input errors,
// the drain function and the linearised terms, the columns under overland
// nodes, ponded storage with its porosity and its budget by the direction
// of the pond, and the flow-only budget pass.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "basic/budget.hpp"
#include "basic/slots.hpp"
#include "boundaries/list_fixture.hpp"
#include "boundaries/rsf4.hpp"

namespace pelorin::test {
namespace {

constexpr int RCH_UNIT = 18;
constexpr double EPS = static_cast<double>(0.001f);   // half width of the drain's smoothing band
constexpr float F = 10000.0f;                          // drain conductance of a cell without conductances

class RechargeTest : public ListTest {
protected:
    // ncol x nrow x nlay cells of 10 by 10 at head h, all active, without
    // conductances; every layer carries a top slab (type 2) at `top`.
    void recharge_grid(int ncol, int nrow, int nlay, double h = 100.0, float top = 1000.0f) {
        grid(uniform_model("rch", ncol, nrow, nlay, 0.0f, h));
        const int area = ncol * nrow;
        s_.DELR_AT = s_.ws.reserve_x(area);
        s_.DELC_AT = s_.ws.reserve_x(area);
        s_.NODE_RADIUS_AT = s_.ws.reserve_x(ncol);
        for (int k = 0; k < nlay; ++k) s_.LAYCON[static_cast<std::size_t>(k)] = 2;
        s_.NTOP = nlay;
        s_.TOP_AT = s_.ws.reserve_x(area * nlay);
        top_ = top;
    }
    void define_recharge(const std::string& text) {
        input_on(RCH_UNIT, "model.rch", text);
        s_.iunit(slots::RCH) = RCH_UNIT;
        RSF4_ALLOCATE(s_, rch);
    }
    // X, then the cell widths 10 by 10 and the tops.
    void allocate_recharge() {
        allocate();
        for (float& v : s_.DELR()) v = 10.0f;
        for (float& v : s_.DELC()) v = 10.0f;
        for (float& v : s_.TOP()) v = top_;
        s_.DELT = 1.0;
        s_.KPER = s_.KSTP = 1;
    }
    void period() { RSF4_READ_PERIOD(s_, rch); }
    // HDIAG and RHS cleared, then the package's terms.
    void formulate_recharge() {
        for (float& v : s_.HDIAG()) v = 0.0f;
        for (float& v : s_.RHS()) v = 0.0f;
        RSF4_FORMULATE(s_, rch);
    }
    void set_head(int node, double h) {
        s_.HNEW()(static_cast<std::size_t>(node)) = h;
        s_.HOLD()(static_cast<std::size_t>(node)) = h;
    }

    RechargePackage rch;
    float top_ = 1000.0f;
};

// ---------------------------------------------------------------- define

TEST_F(RechargeTest, DefineListsTheOptionsAndReservesTheArraysInOrder) {
    // 3 columns; the grid takes 3 x (2 + 2 + 1 + 1 + 1 + 1 + 1 + 1) = 30 of X,
    // BUFF 3, the widths 6, the radii 3 and the tops 3: the package starts at 46.
    recharge_grid(3, 1, 1);
    s_.ISS = 0;
    s_.VS_LAYER_COUNT = 1;
    define_recharge(fields({"2", "40", "1", "3", "2", "1"}));
    EXPECT_EQ(trimmed_listing(),
              (std::vector<std::string>{"", " RSF4 -- RECHARGE SEEPAGE FACE PACKAGE, 12/23/95  INPUT READ FROM UNIT 18",
                                        " OPTION 2 -- RECHARGE TO ONE SPECIFIED NODE IN EACH VERTICAL COLUMN",
                                        " CELL-BY-CELL FLOW TERMS WILL BE RECORDED ON UNIT 40",
                                        " RECHARGE SEEPAGE FACE OPTION IS ACTIVE",
                                        " MAXIMUM OF    3 SEEPAGE-FACE BOUNDARY NODES",
                                        " RECHARGE INPUT ZONALLY, IN TIME-SERIES TABLE",
                                        " MAXIMUM NUMBER OF ZONES OF RECHARGE IN SIMULATION IS          2",
                                        "         32 ELEMENTS OF X ARRAY USED FOR RSF4 PACKAGE",
                                        "         77 ELEMENTS OF X ARRAY USED"}));
    // RECH, PNDEL, PONDING_POROSITY, the list (3 x 4), RECHARGE_ZONE_INDEX,
    // ZNRCH (2), RECHARGE_BASE, IRCH; the concentrations and the transport
    // flows take no space and the flows sit at BUFF.
    EXPECT_EQ(rch.RECH_AT, 46);
    EXPECT_EQ(rch.RECHARGE_CONC_AT, 49);
    EXPECT_EQ(rch.PNDEL_AT, 49);
    EXPECT_EQ(rch.PONDING_POROSITY_AT, 52);
    EXPECT_EQ(rch.list_at, 55);
    EXPECT_EQ(rch.RECHARGE_MASS_FLUX_AT, s_.BUFF_AT);
    EXPECT_EQ(rch.RECHARGE_ZONE_INDEX_AT, 67);
    EXPECT_EQ(rch.ZNRCH_AT, 70);
    EXPECT_EQ(rch.RECHARGE_BASE_AT, 72);
    EXPECT_EQ(rch.IRCH_AT, 75);
    EXPECT_EQ(rch.SEEPAGE_ROW_WIDTH(), 4);
    EXPECT_EQ(rch.PONDED_STORAGE_FLAG, 1);
    EXPECT_EQ(s_.RECHARGE_OPTION, 2);
    EXPECT_EQ(s_.RCH_SERIES_SWITCH, 1);

    // Without zones RECHARGE_BASE is RECH; the ponded storage needs a
    // transient run, the seepage-face option and variably-saturated layers.
    struct Case {
        int iss, vs_layers;
        std::string options;
        int ponded;
    };
    const Case cases[] = {
        {0, 1, fields({"1", "0", "1", "0", "0", "0"}), 1},
        {1, 1, fields({"1", "0", "1", "0", "0", "0"}), 0},
        {0, 0, fields({"1", "0", "1", "0", "0", "0"}), 0},
        {0, 1, fields({"1", "0", "-4", "0", "0", "0"}), 0},
    };
    for (const Case& c : cases) {
        fresh();
        recharge_grid(3, 1, 1);
        s_.ISS = c.iss;
        s_.VS_LAYER_COUNT = c.vs_layers;
        rch = RechargePackage{};
        define_recharge(c.options);
        EXPECT_EQ(rch.PONDED_STORAGE_FLAG, c.ponded);
        EXPECT_GE(rch.SEEPAGE_FACE_OPTION, 0);
        EXPECT_EQ(rch.RECHARGE_BASE_AT, rch.RECH_AT);
        EXPECT_EQ(rch.elements_reserved, 6);
    }
}

TEST_F(RechargeTest, DefineErrorsStopTheRun) {
    struct Case {
        const char* name;
        std::string text;
        std::string line;      // last listing line
        std::string console;   // console text, when the listing has nothing to say
    };
    const Case cases[] = {
        {"option 0", fields({"0", "0", "0", "0", "0", "0"}), " File model.rch, line 1: ILLEGAL OPTION CODE. SIMULATION ABORTING", ""},
        {"option 4", fields({"4", "0", "0", "0", "0", "0"}), " File model.rch, line 1: ILLEGAL OPTION CODE. SIMULATION ABORTING", ""},
        {"negative MXSEEP", fields({"1", "0", "0", "-1", "0", "0"}), " File model.rch, line 1: RSF4: MXSEEP(      -1) IS LESS THAN 0", ""},
        {"end of the file", "", "", " Error: End of the file\n File model.rch ended before its first line, while reading a record of format (6I10)\n"},
        {"a bad record", fields({"one", "0", "0", "0", "0", "0"}), "", " Error: In reading the input file\n File model.rch, line 1:\n        one         0         0         0         0         0\n"
                                                                  " The read needs 6 values, each in its own columns: value 1, columns 1-10, does not read\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        recharge_grid(3, 1, 1);
        rch = RechargePackage{};
        const std::string console = expect_stop([&] { define_recharge(c.text); });
        if (!c.line.empty()) {
            EXPECT_EQ(trimmed_listing().back(), c.line);
        }
        if (!c.console.empty()) {
            EXPECT_EQ(console, c.console);
        }
    }
}

// ---------------------------------------------------------------- period input

TEST_F(RechargeTest, PondingElevationsAreStoredLessTheDatumAndOneHundredth) {
    recharge_grid(3, 1, 1);
    s_.DATUM_ADJUSTMENT = 10.0f;
    define_recharge(fields({"1", "0", "1", "0", "0", "0"}) + fields({"0", "0", "0", "0", "0"}) + "CONSTANT 0.01\n" +
                    "CONSTANT 100.0\n");
    allocate_recharge();
    period();
    for (float v : rch.PNDEL(s_)) {
        EXPECT_EQ(v, (100.0f - 10.0f) - 0.01f);
        EXPECT_NEAR(v, 89.99, 1e-5);
    }
    for (float v : rch.RECH(s_)) EXPECT_EQ(v, 0.01f * 10.0f * 10.0f);
}

// Without the seepage-face option PNDEL is 1e21 in every period, and no
// ponding array is read, whatever the ponding flag says.
TEST_F(RechargeTest, WithoutTheSeepageFaceOptionPondingIsOffEveryPeriod) {
    recharge_grid(2, 1, 1);
    const std::string period_input = fields({"0", "0", "0", "0", "0"}) + "CONSTANT 0.5\n";
    define_recharge(fields({"1", "0", "0", "0", "0", "0"}) + period_input + period_input);
    allocate_recharge();
    period();
    for (float& v : rch.PNDEL(s_)) {
        EXPECT_EQ(v, 1.0e21f);
        v = 5.0f;
    }
    period();
    for (float v : rch.PNDEL(s_)) EXPECT_EQ(v, 1.0e21f);
    for (float v : rch.RECH(s_)) EXPECT_EQ(v, 0.5f * 10.0f * 10.0f);
}

// In a flow-only run the fixed-format flags record holds the concentration
// flag all the same: 2 consumes two arrays, which are read and not kept; the
// next period's record follows them.
TEST_F(RechargeTest, FlowOnlyRunConsumesTheConcentrationArrays) {
    recharge_grid(2, 1, 1);
    define_recharge(fields({"1", "0", "0", "0", "0", "0"}) + fields({"0", "0", "0", "0", "2"}) + "CONSTANT 0.01\n" +
                    "CONSTANT 5.0\nCONSTANT 6.0\n" + fields({"-1", "0", "0", "0", "-1"}));
    allocate_recharge();
    period();
    EXPECT_EQ(rch.RECHARGE_CONC(s_).size(), 0u);
    int conc_arrays = 0;
    for (const std::string& line : trimmed_listing())
        if (line.find("           RECHARGE CONC =") != std::string::npos) ++conc_arrays;
    EXPECT_EQ(conc_arrays, 2);
    period();
    EXPECT_TRUE(listed(" REUSING RECH FROM LAST STRESS PERIOD"));
    EXPECT_TRUE(listed(" REUSING CONC FROM LAST STRESS PERIOD"));
    for (float v : rch.RECH(s_)) EXPECT_EQ(v, 0.01f * 10.0f * 10.0f);
}

// In a transport run the concentration flag reads one array per species,
// whatever its value, into the species planes of RECHARGE_CONC.
TEST_F(RechargeTest, TransportRunKeepsOneConcentrationPlanePerSpecies) {
    recharge_grid(2, 1, 1);
    s_.RUN_MODE = 1;
    s_.NSPECI = 2;
    define_recharge(fields({"1", "0", "0", "0", "0", "0", "0"}) + fields({"0", "0", "0", "0", "1"}) +
                    "CONSTANT 0.01\nCONSTANT 5.0\nCONSTANT 6.0\n");
    allocate_recharge();
    period();
    const View<float> conc = rch.RECHARGE_CONC(s_);
    ASSERT_EQ(conc.size(), 4u);
    EXPECT_EQ(std::vector<float>(conc.begin(), conc.end()), (std::vector<float>{5.0f, 5.0f, 6.0f, 6.0f}));
}

TEST_F(RechargeTest, AxisymmetricRatesTakeTheRingWidth) {
    recharge_grid(3, 1, 1);
    s_.AXISYMMETRIC_FLAG = 1;
    define_recharge(fields({"1", "0", "0", "0", "0", "0"}) + fields({"0", "0", "0", "0", "0"}) + "CONSTANT 1.0\n");
    allocate_recharge();
    const float radius[3] = {5.0f, 15.0f, 25.0f};
    const float delr[3] = {10.0f, 10.0f, 20.0f};
    for (int j = 1; j <= 3; ++j) {
        s_.NODE_RADIUS()(static_cast<std::size_t>(j)) = radius[j - 1];
        s_.DELR()(static_cast<std::size_t>(j)) = delr[j - 1];
    }
    period();
    for (std::size_t j = 1; j <= 3; ++j) {
        const float width = 6.2831855f * radius[j - 1];
        EXPECT_EQ(s_.DELC()(j), width);
        EXPECT_EQ(rch.RECH(s_)(j), 1.0f * delr[j - 1] * width);
        EXPECT_NEAR(rch.RECH(s_)(j), 6.2831855 * radius[j - 1] * delr[j - 1], 1e-3);
    }
}

// Negative flags in the first period reuse arrays that were never read:
// zero recharge, zero layer indices (no receiving cell), no seepage nodes.
TEST_F(RechargeTest, NegativeFlagsOfTheFirstPeriodReuseEmptyArrays) {
    recharge_grid(2, 1, 2);
    define_recharge(fields({"2", "0", "1", "2", "0", "0"}) + fields({"-1", "-1", "-1", "-1", "-1"}));
    allocate_recharge();
    period();
    for (const char* line :
         {" REUSING RECH FROM LAST STRESS PERIOD", " REUSING CONC FROM LAST STRESS PERIOD",
          " REUSING PNDEL FROM LAST STRESS PERIOD", " REUSING IRCH FROM LAST STRESS PERIOD",
          " REUSING SEEPAGE-FACE BOUNDS FROM LAST STRESS PERIOD"})
        EXPECT_TRUE(listed(line)) << line;
    EXPECT_EQ(rch.INSEEP(), 0);
    formulate_recharge();
    for (float v : s_.HDIAG()) EXPECT_EQ(v, 0.0f);
    for (float v : s_.RHS()) EXPECT_EQ(v, 0.0f);
}

TEST_F(RechargeTest, PeriodInputErrorsStopTheRun) {
    struct Case {
        const char* name;
        std::string options;
        std::string period;
        std::string line;
        std::string console;
    };
    const std::string flags = fields({"0", "0", "0", "0", "0"});
    const Case cases[] = {
        {"IRCH above NLAY", fields({"2", "0", "0", "0", "0", "0"}), flags + "CONSTANT 0.01\nINTERNAL 1 (FREE) -1\n1 3\n",
         " File model.rch, line 4: RSF4 RECHARGE LAYER INDEX IRCH AT ROW       1, COLUMN       2: VALUE       3 IS OUTSIDE       1 TO "
         "NLAY(       2)",
         ""},
        {"IRCH of 0", fields({"2", "0", "0", "0", "0", "0"}), flags + "CONSTANT 0.01\nCONSTANT 0\n",
         " File model.rch, line 4: RSF4 RECHARGE LAYER INDEX IRCH AT ROW       1, COLUMN       1: VALUE       0 IS OUTSIDE       1 TO "
         "NLAY(       2)",
         ""},
        {"zone index above the zone count", fields({"1", "0", "0", "0", "2", "0"}),
         flags + "CONSTANT 0.01\nINTERNAL 1 (FREE) -1\n2 3\n",
         " File model.rch, line 4: RSF4 RECHARGE ZONE INDEX AT ROW       1, COLUMN       2: VALUE       3 IS OUTSIDE       0 TO "
         "RECHARGE_ZONE_COUNT(       2)",
         ""},
        {"INSEEP above MXSEEP", fields({"1", "0", "0", "1", "0", "0"}), fields({"0", "0", "0", "2", "0"}) + "CONSTANT 0.01\n",
         " File model.rch, line 2: INSEEP(       2) IS GREATER THAN MXSEEP(       1)", ""},
        {"ponding porosity above 1", fields({"1", "0", "1", "0", "0", "1"}),
         flags + "CONSTANT 0.01\nCONSTANT 5.0\nCONSTANT 1.5\n",
         " File model.rch, line 5: PONDING POROSITY IS 1.5 AT ROW 1, COLUMN 1; IT MUST LIE IN [0, 1]", ""},
        {"end of the file in the flags", fields({"1", "0", "0", "0", "0", "0"}), "", "", " Error: End of the file\n File model.rch ended after line 1, while reading a record of format (5I10)\n"},
        {"end of the file in the seepage list", fields({"1", "0", "0", "2", "0", "0"}),
         fields({"0", "0", "0", "2", "0"}) + "CONSTANT 0.01\n" + fields({"1", "1", "1", "5.0"}), "",
         " Error: End of the file\n File model.rch ended after line 4, while reading a line\n"},
        {"a bad seepage record", fields({"1", "0", "0", "1", "0", "0"}),
         fields({"0", "0", "0", "1", "0"}) + "CONSTANT 0.01\n" + fields({"1", "one", "1", "5.0"}), "",
         " Error: In reading the input file\n File model.rch, line 4:\n          1       one         1       5.0\n"
         " The read needs 4 values, each in its own columns: 1 was read, and value 2, columns 11-20, does not read\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        recharge_grid(2, 1, 2);
        rch = RechargePackage{};
        define_recharge(c.options + c.period);
        allocate_recharge();
        const std::string console = expect_stop([&] { period(); });
        if (!c.line.empty()) {
            EXPECT_EQ(trimmed_listing().back(), c.line);
        }
        if (!c.console.empty()) {
            EXPECT_EQ(console, c.console);
        }
    }
}

// ---------------------------------------------------------------- terms

TEST(RechargeDrain, SmoothedDrainFunction) {
    struct Case {
        double x, outflow;
    };
    const double f = 10000.0;
    const Case cases[] = {
        {-1.0, 0.0},
        {-EPS, 0.0},                     // the band starts with slope 0
        {0.0005, f * 0.0005625},         // f (0.0015)^2 / 0.004
        {EPS, f * EPS},                  // the band ends with slope 1
        {2.0, f * 2.0},
    };
    for (const Case& c : cases) EXPECT_NEAR(rsf4_seepage_outflow(f, c.x), c.outflow, 1e-6 * f) << "x = " << c.x;
    // Continuous slope at the ends of the band: the slope approaches 0 and f.
    const double h = 1e-9;
    EXPECT_NEAR((rsf4_seepage_outflow(f, -EPS + h) - rsf4_seepage_outflow(f, -EPS)) / h, 0.0, 1e-2);
    EXPECT_NEAR((rsf4_seepage_outflow(f, EPS) - rsf4_seepage_outflow(f, EPS - h)) / h, f, 1e-2 * f);
}

// One column with recharge R = 1 and its ponding elevation at 0 (read as
// 0.01), a cell without conductances (f = 10000), at heads x around it: the
// term R - f s(x) linearised with the forward difference over 1e-4. Above the
// band the drain is linear, HDIAG = -f and RHS = -R; below the band less
// the step there is no drain term at all.
TEST_F(RechargeTest, RechargeTurnsIntoSeepageAboveThePondingElevation) {
    struct Case {
        double x;
        float hdiag;
    };
    const Case cases[] = {{-0.5, 0.0f}, {-0.0012, 0.0f}, {EPS, -F}, {0.5, -F}};
    for (const Case& c : cases) {
        SCOPED_TRACE("x = " + std::to_string(c.x));
        fresh();
        recharge_grid(1, 1, 1);
        rch = RechargePackage{};
        define_recharge(fields({"1", "0", "1", "0", "0", "0"}) + fields({"0", "0", "0", "0", "0"}) + "CONSTANT 0.01\n" +
                        "CONSTANT 0.01\n");
        allocate_recharge();
        period();
        ASSERT_EQ(rch.PNDEL(s_)(1), 0.0f);
        set_head(1, c.x);
        formulate_recharge();
        if (c.hdiag == 0.0f) {
            EXPECT_EQ(s_.HDIAG()(1), 0.0f);
        } else {
            EXPECT_NEAR(s_.HDIAG()(1), c.hdiag, 1.0f);
        }
        EXPECT_NEAR(s_.RHS()(1), -1.0f, 1e-3f);
    }
}

// Seepage-face nodes anywhere in the grid drain f (h - E), linearised;
// an inactive node, or one more than eps + delta below its elevation, adds
// nothing. Nodes at a recharged cell add to its recharge term.
TEST_F(RechargeTest, SeepageFaceNodesDrainTheirCells) {
    recharge_grid(3, 1, 2);
    define_recharge(fields({"1", "0", "0", "4", "0", "0"}) + fields({"0", "0", "0", "4", "0"}) + "CONSTANT 0.0\n" +
                    fields({"2", "1", "1", "90.0"}) + fields({"2", "1", "2", "90.0"}) + fields({"2", "1", "3", "90.0"}) +
                    fields({"1", "1", "1", "95.0"}));
    allocate_recharge();
    period();
    const int n21 = s_.node(2, 1, 1), n22 = s_.node(2, 1, 2), n23 = s_.node(2, 1, 3), n11 = s_.node(1, 1, 1);
    set_head(n21, 95.0);
    set_head(n22, 90.0 - 0.0012);
    set_head(n23, 95.0);
    s_.IBOUND()(static_cast<std::size_t>(n23)) = 0;
    set_head(n11, 100.0);
    formulate_recharge();
    EXPECT_NEAR(s_.HDIAG()(static_cast<std::size_t>(n21)), -F, 1.0);
    EXPECT_NEAR(s_.RHS()(static_cast<std::size_t>(n21)), -F * 90.0f, 100.0);
    EXPECT_EQ(s_.HDIAG()(static_cast<std::size_t>(n22)), 0.0f);
    EXPECT_EQ(s_.RHS()(static_cast<std::size_t>(n22)), 0.0f);
    EXPECT_EQ(s_.HDIAG()(static_cast<std::size_t>(n23)), 0.0f);
    EXPECT_NEAR(s_.HDIAG()(static_cast<std::size_t>(n11)), -F, 1.0);
    EXPECT_NEAR(s_.RHS()(static_cast<std::size_t>(n11)), -F * 95.0f, 100.0);

    // The budget: the outflows f (h - E) of the two draining nodes, both
    // under "        RECHARGE".
    begin_budget(0);
    RSF4_BUDGET(s_, rch);
    ASSERT_EQ(s_.BUDGET_TERM_COUNT, 2);
    EXPECT_EQ(term(1).label, "        RECHARGE");
    EXPECT_NEAR(term(1).rate_out, 2 * 5.0 * F, 1.0);
    EXPECT_EQ(term(1).rate_in, 0.0f);
}

// Ponded storage over the top of the receiving cell, with a porosity of 0.5
// and a step of 2: A = 100 x 0.5 / 2 = 25; from HOLD at the top to HNEW 0.2
// above it the depth slope is 1, so HDIAG -= 25 and RHS -= 25 h - 25 x 0.2.
// The budget takes the ponded volume 100 x 0.5 x 0.2 = 10 out, 5 per unit of
// time. Heads 0.1 below the top or lower take no ponded storage.
TEST_F(RechargeTest, PondedStorageAboveTheTopWithItsPorosity) {
    recharge_grid(2, 1, 1, 100.0, 10.0f);
    s_.ISS = 0;
    s_.VS_LAYER_COUNT = 1;
    define_recharge(fields({"1", "40", "1", "0", "0", "1"}) + fields({"0", "0", "0", "0", "0"}) + "CONSTANT 0.0\n" +
                    "CONSTANT 100.0\nCONSTANT 0.5\n");
    allocate_recharge();
    period();
    s_.DELT = 2.0;
    set_head(1, 10.0);
    s_.HNEW()(1) = 10.2;
    set_head(2, 9.85);
    formulate_recharge();
    EXPECT_NEAR(s_.HDIAG()(1), -25.0f, 1e-3);
    EXPECT_NEAR(s_.RHS()(1), -(25.0f * 10.2f - 25.0f * 0.2f), 1e-3);
    EXPECT_EQ(s_.HDIAG()(2), 0.0f);
    EXPECT_EQ(s_.RHS()(2), 0.0f);

    begin_budget(1);
    RSF4_BUDGET(s_, rch);
    ASSERT_EQ(s_.BUDGET_TERM_COUNT, 3);
    EXPECT_EQ(term(1).label, "        RECHARGE");
    EXPECT_EQ(term(2).label, "  PONDED STORAGE");
    EXPECT_NEAR(term(2).rate_out, 5.0f, 1e-4);
    EXPECT_NEAR(term(2).cumulative_out, 10.0f, 1e-4);
    EXPECT_EQ(term(2).rate_in, 0.0f);
    EXPECT_NEAR(s_.BUFF()(1), -5.0f, 1e-4);
    EXPECT_EQ(s_.BUFF()(2), 0.0f);
}

// With the output flag 0 the budget gives the flows only: BUFF (when a
// record would be written), the nodal balance and the transport columns,
// without a budget entry.
TEST_F(RechargeTest, FlowOnlyBudgetPassFillsTheTransportFlows) {
    recharge_grid(2, 1, 1);
    s_.RUN_MODE = 1;
    define_recharge(fields({"1", "40", "0", "1", "0", "0", "0"}) + fields({"0", "0", "0", "1", "0"}) +
                    "CONSTANT 0.01\n" + fields({"1", "1", "2", "90.0"}));
    allocate_recharge();
    period();
    EXPECT_EQ(rch.SEEPAGE_ROW_WIDTH(), 5);
    set_head(1, 100.0);
    set_head(2, 91.0);
    s_.NODAL_BALANCE_FLAG = 1;
    s_.ALISTMB.assign(4, 0.0f);
    begin_budget(1);
    RSF4_BUDGET(s_, rch, 0);
    EXPECT_EQ(s_.BUDGET_TERM_COUNT, 1);
    const float r = 0.01f * 10.0f * 10.0f;
    EXPECT_EQ(rch.RECHARGE_MASS_FLUX(s_)(1), r);
    EXPECT_EQ(rch.RECHARGE_MASS_FLUX(s_)(2), r);
    EXPECT_NEAR(rch.row(s_, 1)(5), -F * 1.0f, 0.1f);
    EXPECT_EQ(s_.BUFF()(1), r);
    EXPECT_NEAR(s_.BUFF()(2), r - F, 0.1f);
    EXPECT_EQ(alistmb(s_, 1, 1), r);
    EXPECT_NEAR(alistmb(s_, 2, 1), r - F, 0.1f);
    EXPECT_NEAR(alistmb(s_, 2, 2), r + F, 0.1f);
}

// A column whose overland node is present, active or fixed, gives no
// recharge to the groundwater; a column without one (overland IBOUND 0)
// does. A seepage-face node does not look at the overland grid: under the
// active overland node of column 1 it drains f (h - E) all the same.
TEST_F(RechargeTest, ColumnsUnderAnOverlandNodeTakeNoRecharge) {
    recharge_grid(3, 1, 1);
    // Overland nodes 4..6 after the three cells, one per column, with
    // heads and marks over all six nodes.
    s_.OLF_NODE_COUNT = 3;
    s_.TOTAL_NODE_COUNT = 6;
    s_.HNEW_AT = s_.ws.reserve_x_double(6);
    s_.HOLD_AT = s_.ws.reserve_x_double(6);
    s_.IBOUND_AT = s_.ws.reserve_x(6);
    define_recharge(fields({"1", "0", "0", "1", "0", "0"}) + fields({"0", "0", "0", "1", "0"}) + "CONSTANT 0.01\n" +
                    fields({"1", "1", "1", "99.0"}));
    allocate_recharge();
    const int overland_ibound[3] = {1, -1, 0};
    for (int j = 1; j <= 3; ++j) {
        s_.IBOUND()(static_cast<std::size_t>(j)) = 1;
        s_.IBOUND()(static_cast<std::size_t>(3 + j)) = overland_ibound[j - 1];
        set_head(j, 100.0);
    }
    period();
    formulate_recharge();
    EXPECT_NEAR(s_.HDIAG()(1), -F, 1.0);   // the seepage face only
    EXPECT_EQ(s_.HDIAG()(2), 0.0f);
    EXPECT_EQ(s_.RHS()(2), 0.0f);
    EXPECT_EQ(s_.HDIAG()(3), 0.0f);
    const float r = 0.01f * 10.0f * 10.0f;
    EXPECT_EQ(s_.RHS()(3), -r);

    // Only column 3 takes its recharge in; the seepage face takes f x 1 out.
    begin_budget(0);
    RSF4_BUDGET(s_, rch);
    EXPECT_EQ(term(1).label, "        RECHARGE");
    EXPECT_EQ(term(1).rate_in, r);
    EXPECT_NEAR(term(1).rate_out, F * 1.0f, 1.0f);
}

// The ponded storage budget of one column (top 10, area 100, a step of 1)
// from the start head HOLD and the end head HNEW, with the smoothed depth
// d(a) = a above the top and, below its band of 1e-5 (slope 1e-11),
// d(a) = 1e-11 a + (1e-11 x 1e-5 - (1 + 1e-11) x 0.5e-5). A falling pond
// releases its volume 100 (d0 - d1) to the cell (rate in), a rising pond
// takes it (rate out); heads both 0.1 or more below the top give no term
// but the entry stands all the same.
TEST_F(RechargeTest, PondedStorageBudgetByTheDirectionOfThePond) {
    const double r = 1e-11, c = static_cast<double>(1e-5f);
    auto below_band = [&](double a) { return r * a + (r * c - (1.0 + r) * 0.5 * c); };
    struct Case {
        const char* name;
        double hold, hnew;   // above the top
        double rate_in, rate_out;
    };
    const Case cases[] = {
        {"falling pond", 0.3, 0.1, 100.0 * 0.2, 0.0},
        {"rising pond", 0.1, 0.3, 0.0, 100.0 * 0.2},
        {"start below the top, within 0.1", -0.05, 0.2, 0.0, 100.0 * (0.2 - below_band(-0.05))},
        {"start below the margin, end above the top", -0.2, 0.1, 0.0, 100.0 * (0.1 - below_band(-0.2))},
        {"end falls below the margin", 0.1, -0.2, 100.0 * (0.1 - below_band(-0.2)), 0.0},
        {"both heads below the margin", -0.2, -0.15, 0.0, 0.0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        fresh();
        recharge_grid(1, 1, 1, 10.0, 10.0f);
        s_.ISS = 0;
        s_.VS_LAYER_COUNT = 1;
        rch = RechargePackage{};
        define_recharge(fields({"1", "40", "1", "0", "0", "0"}) + fields({"0", "0", "0", "0", "0"}) +
                        "CONSTANT 0.0\nCONSTANT 100.0\n");
        allocate_recharge();
        period();
        s_.HOLD()(1) = 10.0 + k.hold;
        s_.HNEW()(1) = 10.0 + k.hnew;
        s_.NODAL_BALANCE_FLAG = 1;
        s_.ALISTMB.assign(2, 0.0f);
        begin_budget(1);
        RSF4_BUDGET(s_, rch);
        ASSERT_EQ(s_.BUDGET_TERM_COUNT, 3);
        const BudgetEntry& ponded = term(2);
        EXPECT_EQ(ponded.label, "  PONDED STORAGE");
        EXPECT_NEAR(ponded.rate_in, k.rate_in, 1e-4);
        EXPECT_NEAR(ponded.rate_out, k.rate_out, 1e-4);
        EXPECT_NEAR(ponded.cumulative_in, k.rate_in, 1e-4);
        EXPECT_NEAR(ponded.cumulative_out, k.rate_out, 1e-4);
        // The record holds the flow into the cell: released water positive.
        EXPECT_NEAR(s_.BUFF()(1), k.rate_in - k.rate_out, 1e-4);
        // The nodal balance takes it with the same sign: what the pond gives
        // enters the cell, what it takes leaves it.
        EXPECT_NEAR(alistmb(s_, 1, 1), k.rate_in - k.rate_out, 1e-4);
        EXPECT_NEAR(alistmb(s_, 1, 2), k.rate_in + k.rate_out, 1e-4);
    }
}

}  // namespace
}  // namespace pelorin::test

// The general finite-difference flow package on small grids set up by hand:
// the define step's listing, reservation and stops, the slab numbering, the
// placement of the static arrays, the grid check, the convertible layers'
// thickness means and drying, the vertical corrections, and the budget's
// constant-head flows, records and listing. Expected values are worked out
// by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "aquifer/gfd1.hpp"
#include "basic/budget.hpp"
#include "basic/slots.hpp"
#include "bcf4_fixture.hpp"
#include "support/flow_model_run.hpp"
#include "support/listing_check.hpp"

namespace pelorin::test {
namespace {

constexpr int CBB_UNIT = 40;

// The flow package file on unit 11 with slot 29 on in place of slot 1.
class GfdRun {
public:
    GfdRun(int ncol, int nrow, int nlay) {
        f.grid(ncol, nrow, nlay);
        f.s.iunit(slots::BCF) = 0;
        f.s.iunit(slots::GFD) = Bcf4Fixture::BCF_UNIT;
    }
    void define(const std::string& text) {
        f.input(text);
        GFD1_ALLOCATE(f.s, p);
    }
    // Define, X, IBOUND (every cell 1 unless given), heads, static input.
    void define_and_read(const std::string& text, const std::vector<int>& ibound = {}, double head = 0.0) {
        define(text);
        f.allocate(head);
        for (std::size_t n = 0; n < ibound.size(); ++n) f.s.IBOUND()(n + 1) = ibound[n];
        GFD1_READ_STATIC(f.s, p);
    }
    float& cell(View<float> v, int j, int i, int k) { return v(f.s.node(k, i, j)); }
    void head(int j, int i, int k, double h) { f.s.HNEW()(static_cast<std::size_t>(f.s.node(k, i, j))) = h; }
    double head(int j, int i, int k) { return f.s.HNEW().get(static_cast<std::size_t>(f.s.node(k, i, j))); }
    std::int32_t ibound(int j, int i, int k) { return f.s.IBOUND()(f.s.node(k, i, j)); }

    Bcf4Fixture f;
    GfdPackage p;
};

std::string first_record(int iss, int unit) { return fields({std::to_string(iss), std::to_string(unit)}); }

std::string codes_line(const std::vector<int>& codes) {
    std::string line;
    for (int c : codes) {
        std::string v = std::to_string(c);
        line += std::string(2 - v.size(), ' ') + v;
    }
    return line + "\n";
}

std::string constants(const std::vector<double>& values) {
    std::string text;
    for (double v : values) text += "CONSTANT " + std::to_string(v) + "\n";
    return text;
}

// ---------------------------------------------------------------- define

TEST(Gfd1Define, ListingAndReservationByLayerCodes) {
    struct Case {
        int iss;
        int unit;
        int elements;   // of NRC = 6
        const char* simulation;
        const char* unit_line;   // empty: none
    };
    // Codes 3, 0, 2: one BOTTOM and per-thickness slab each, two TOP slabs;
    // transient adds primary storage for 3 layers and 2 secondary slabs.
    const Case cases[] = {
        {1, 40, 5, " STEADY-STATE SIMULATION", " CELL BUDGET WILL BE SAVED ON UNIT 40"},
        {0, -1, 10, " TRANSIENT SIMULATION", " CONSTANT HEAD CELL-BY-CELL FLOWS WILL BE PRINTED"},
        {0, 0, 10, " TRANSIENT SIMULATION", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.simulation);
        GfdRun g(3, 2, 3);
        const int before = g.f.s.ws.X_NEXT_FREE - 1;
        g.define(first_record(c.iss, c.unit) + codes_line({3, 0, 2}));
        const SharedData& s = g.f.s;
        EXPECT_EQ(s.ISS, c.iss);
        EXPECT_EQ(s.FLOW_DEFINED_STEADY, c.iss);
        EXPECT_EQ(g.p.GFD1_BUDGET_UNIT, c.unit);
        EXPECT_EQ(s.NBOT, 1);
        EXPECT_EQ(s.NTOP, 2);
        EXPECT_EQ(s.ws.X_NEXT_FREE - 1, before + 6 * c.elements);
        // Steady: the storage arrays take nothing and start where BOTTOM does.
        if (c.iss == 1) {
            EXPECT_EQ(s.STORAGE_PRIMARY_AT, s.BOTTOM_AT);
            EXPECT_EQ(s.STORAGE_SECONDARY_AT, s.BOTTOM_AT);
        } else {
            EXPECT_EQ(s.STORAGE_SECONDARY_AT - s.STORAGE_PRIMARY_AT, 18);
            EXPECT_EQ(s.BOTTOM_AT - s.STORAGE_SECONDARY_AT, 12);
        }
        EXPECT_EQ(g.p.COND_ROW_PER_THICKNESS_AT - s.BOTTOM_AT, 6);
        EXPECT_EQ(g.p.COND_COL_PER_THICKNESS_AT - g.p.COND_ROW_PER_THICKNESS_AT, 6);
        EXPECT_EQ(s.TOP_AT - g.p.COND_COL_PER_THICKNESS_AT, 6);

        std::vector<std::string> expected = {
            "0GFD1 -- GENERAL FINITE-DIFFERENCE FLOW PACKAGE, VERSION 1, 9/19/89 INPUT READ FROM UNIT 11",
            c.simulation};
        if (*c.unit_line != '\0') expected.emplace_back(c.unit_line);
        const std::vector<std::string> rest = {
            "      LAYER  AQUIFER TYPE",
            "      -------------------",
            "         1         3",
            "         2         0",
            "         3         2",
            fio::format("(1X,I8,A)", 6 * c.elements, std::string(" ELEMENTS IN X ARRAY ARE USED BY GFD")),
            fio::format("(1X,I10,A)", before + 6 * c.elements, std::string(" ELEMENTS OF X ARRAY USED")),
        };
        expected.insert(expected.end(), rest.begin(), rest.end());
        EXPECT_EQ(g.f.listing(), expected);
    }
}

TEST(Gfd1Define, FortyOneLayersReadTheirCodesFromTwoLines) {
    GfdRun g(1, 1, 41);
    std::vector<int> first(40, 0);
    first[39] = 2;
    g.define(first_record(1, 0) + codes_line(first) + codes_line({3}));
    EXPECT_EQ(g.f.s.LAYCON[39], 2);
    EXPECT_EQ(g.f.s.LAYCON[40], 3);
    EXPECT_EQ(g.f.s.NTOP, 2);
    EXPECT_EQ(g.f.s.NBOT, 1);
}

TEST(Gfd1Define, StopsOnLayersTypeOneAndTransport) {
    {
        GfdRun g(1, 1, 1000);   // the largest grid it takes
        std::string codes;
        for (int line = 0; line < 25; ++line) codes += codes_line(std::vector<int>(40, 0));
        g.define(first_record(1, 0) + codes);
        EXPECT_EQ(g.f.s.NBOT + g.f.s.NTOP, 0);
    }
    {
        // 1001 layers: the message after the first lines, before any code is read.
        GfdRun g(1, 1, 1001);
        expect_stop([&] { g.define(first_record(0, 40)); });
        const auto lst = g.f.listing();
        ASSERT_EQ(lst.size(), 4u);
        EXPECT_EQ(lst[1], " TRANSIENT SIMULATION");
        EXPECT_EQ(lst[3], "0YOU HAVE SPECIFIED MORE THAN 1000 MODEL LAYERS");
    }
    {
        GfdRun g(2, 1, 2);
        expect_stop([&] { g.define(first_record(1, 0) + codes_line({1, 1})); });
        const auto lst = g.f.listing();
        ASSERT_GE(lst.size(), 3u);
        EXPECT_EQ(lst[lst.size() - 3], "         1         1");
        EXPECT_EQ(lst[lst.size() - 2], "         2         1");
        // The refusal names the record of the layer codes.
        EXPECT_TRUE(lst.back().starts_with(" File ")) << lst.back();
        EXPECT_TRUE(lst.back().ends_with("model.bcf, line 2: AQUIFER TYPE 1 IS ONLY ALLOWED IN TOP LAYER")) << lst.back();
    }
    {
        // Transport would take its flows from a budget this package does not fill.
        GfdRun g(2, 1, 1);
        g.f.s.RUN_MODE = 1;
        expect_stop([&] { g.define(first_record(1, 0) + codes_line({0})); });
        EXPECT_TRUE(g.f.listed("GFD1 -- RUN MODE  1 NEEDS FLOWS FOR TRANSPORT, WHICH THE GFD PACKAGE DOES NOT GIVE."));
    }
}

// Later packages (barriers, leakage, wells) reach TOP and BOTTOM through the
// slab functions: with this package on they count codes 1, 3 and 2, 3 only.
TEST(Gfd1Define, SlabFunctionsFollowTheGfdCodes) {
    GfdRun g(2, 1, 5);
    g.define(first_record(0, 0) + codes_line({1, 0, 3, 2, 0}));
    const SharedData& s = g.f.s;
    const int bottom[] = {1, -1, 2, -1, -1};
    const int top[] = {-1, -1, 1, 2, -1};
    for (int k = 1; k <= 5; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(BCF4_BOTTOM_SLAB(s, k), bottom[k - 1]);
        EXPECT_EQ(BCF4_TOP_SLAB(s, k), top[k - 1]);
        EXPECT_EQ(BCF4_SECONDARY_SLAB(s, k), top[k - 1]);
    }
    EXPECT_EQ(s.NBOT, 2);
    EXPECT_EQ(s.NTOP, 2);
}

// ---------------------------------------------------------------- static input

TEST(Gfd1Read, ArraysLandInTheirLayersAndSlabs) {
    // Transient, codes 0, 2, 0: primary storage of every
    // layer, conductances, vertical conductance above the last layer,
    // secondary storage and top of the code-2 layer only.
    GfdRun g(3, 2, 3);
    const std::string text = first_record(0, 0) + codes_line({0, 2, 0}) +
                             "INTERNAL 1.0 (FREE) -1\n10 20 30\nINTERNAL 1.0 (FREE) -1\n5 6\n" +
                             constants({0.1, 1, 2, 3}) + constants({0.2, 4, 5, 6, 7, 8}) + constants({0.3, 9, 10});
    g.define_and_read(text);
    SharedData& s = g.f.s;
    for (int i = 1; i <= 2; ++i)
        for (int j = 1; j <= 3; ++j) {
            EXPECT_EQ(s.DELR()((i - 1) * 3 + j), 10.0f * j);
            EXPECT_EQ(s.DELC()((i - 1) * 3 + j), i == 1 ? 5.0f : 6.0f);
        }
    const float sp[] = {0.1f, 0.2f, 0.3f}, cr[] = {1, 4, 9}, cc[] = {2, 5, 10}, cv[] = {3, 6, 0};
    for (int k = 1; k <= 3; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(g.cell(s.STORAGE_PRIMARY(), 2, 1, k), sp[k - 1]);
        EXPECT_EQ(g.cell(s.COND_ROW(), 2, 1, k), cr[k - 1]);
        EXPECT_EQ(g.cell(s.COND_COL(), 2, 1, k), cc[k - 1]);
        EXPECT_EQ(g.cell(s.COND_VERT(), 2, 1, k), cv[k - 1]);
    }
    EXPECT_EQ(s.STORAGE_SECONDARY().size(), 6u);
    EXPECT_EQ(s.STORAGE_SECONDARY()(4), 7.0f);
    EXPECT_EQ(s.TOP().size(), 6u);
    EXPECT_EQ(s.TOP()(4), 8.0f);
    EXPECT_TRUE(g.f.listed("0GFD1 -- GENERAL FINITE-DIFFERENCE FLOW PACKAGE"));
}

TEST(Gfd1Read, SteadyConvertibleLayerReadsPerThicknessBottomAndTop) {
    // Steady, one layer of code 3: no storage and no vertical conductance.
    GfdRun g(2, 1, 1);
    g.define_and_read(first_record(1, 0) + codes_line({3}) + constants({1, 1, 7, 8, 2, 12}));
    SharedData& s = g.f.s;
    EXPECT_EQ(s.STORAGE_PRIMARY().size(), 0u);
    EXPECT_EQ(g.p.COND_ROW_PER_THICKNESS(s)(1), 7.0f);
    EXPECT_EQ(g.p.COND_COL_PER_THICKNESS(s)(1), 8.0f);
    EXPECT_EQ(s.BOTTOM()(2), 2.0f);
    EXPECT_EQ(s.TOP()(2), 12.0f);
    EXPECT_EQ(s.COND_ROW()(1), 0.0f);   // computed by the formulation
}

TEST(Gfd1Read, StopsWhenTheNewtonOptionIsOn) {
    GfdRun g(2, 1, 1);
    g.define(first_record(1, 0) + codes_line({0}) + constants({1, 1, 1, 1}));
    g.f.allocate();
    g.f.s.NR_FLAG = 1;
    expect_stop([&] { GFD1_READ_STATIC(g.f.s, g.p); });
    EXPECT_EQ(g.f.listing().back(),
              " GFD1 -- THE NEWTON-RAPHSON OPTION OF THE SOLVER (NR_FLAG =  1) CANNOT BE USED WITH THE GFD PACKAGE.  "
              "STOPPING!");
}

// ---------------------------------------------------------------- grid check

TEST(Gfd1Eliminate, IsolatedCellsGoWithTheirLine) {
    // 3 x 3, one layer: the centre active, the corners fixed, the edge
    // centres inactive. Cutting the inactive cells leaves the centre and
    // every corner without a conductance.
    GfdRun g(3, 3, 1);
    g.define_and_read(first_record(1, 0) + codes_line({0}) + constants({1, 1, 1, 1}), {-1, 0, -1, 0, 1, 0, -1, 0, -1},
                      5.0);
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) {
            EXPECT_EQ(g.ibound(j, i, 1), 0) << j << "," << i;
            // Faces inside the grid.
            if (j < 3) {
                EXPECT_EQ(g.cell(g.f.s.COND_ROW(), j, i, 1), 0.0f);
            }
            if (i < 3) {
                EXPECT_EQ(g.cell(g.f.s.COND_COL(), j, i, 1), 0.0f);
            }
        }
    EXPECT_EQ(g.head(2, 2, 1), 888.8800048828125);
    EXPECT_EQ(g.head(1, 1, 1), 888.8800048828125);
    EXPECT_EQ(g.head(2, 1, 1), 5.0);   // inactive from the start: untouched
    const auto lst = g.f.listing();
    const int at = find_block(lst, {" NODE (LAYER,ROW,COL)    1    1    1 ELIMINATED BECAUSE ALL CONDUCTANCES TO NODE ARE 0",
                                    " NODE (LAYER,ROW,COL)    1    1    3 ELIMINATED BECAUSE ALL CONDUCTANCES TO NODE ARE 0",
                                    " NODE (LAYER,ROW,COL)    1    2    2 ELIMINATED BECAUSE ALL CONDUCTANCES TO NODE ARE 0",
                                    " NODE (LAYER,ROW,COL)    1    3    1 ELIMINATED BECAUSE ALL CONDUCTANCES TO NODE ARE 0",
                                    " NODE (LAYER,ROW,COL)    1    3    3 ELIMINATED BECAUSE ALL CONDUCTANCES TO NODE ARE 0"});
    EXPECT_GE(at, 0) << joined(lst);
}

TEST(Gfd1Eliminate, OneNonzeroFaceKeepsACell) {
    struct Case {
        const char* name;
        int ncol, nlay;
        std::string text;
        bool kept;
    };
    const Case cases[] = {
        {"row face", 2, 1, codes_line({0}) + constants({1, 1, 1, 0}), true},
        {"no face", 2, 1, codes_line({0}) + constants({1, 1, 0, 5}), false},   // the column face lies on the edge
        {"vertical face", 1, 2, codes_line({0, 0}) + constants({1, 1, 0, 0, 3, 0, 0}), true},
        // A convertible layer is judged by its per-thickness values alone.
        {"per thickness", 2, 1, codes_line({1}) + constants({1, 1, 1, 0, 0}), true},
        {"no per thickness", 2, 1, codes_line({1}) + constants({1, 1, 0, 0, 0}), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GfdRun g(c.ncol, 1, c.nlay);
        g.define_and_read(first_record(1, 0) + c.text, {}, 1.0);
        for (int n = 1; n <= g.f.s.SUBSURFACE_NODE_COUNT; ++n) EXPECT_EQ(g.f.s.IBOUND()(n), c.kept ? 1 : 0);
        EXPECT_EQ(g.f.listed("ELIMINATED BECAUSE"), !c.kept);
    }
}

// ---------------------------------------------------------------- formulation

// A 2 x 2 layer of code 1 on a bottom at 0 with per-thickness values 1: the
// conductances are the mean thicknesses. 0.5 / ln 1.25 = 2.2407110.
TEST(Gfd1Convertible, MeanThicknessByRatio) {
    struct Case {
        const char* name;
        double h11, h21, h12;
        float row, col;
    };
    const Case cases[] = {
        {"ratio 1.25 and 1.2", 2.0, 2.5, 2.4, 2.2407110f, 2.2f},
        // 2 / 2.5 is 0.8 exactly as a 4-byte real: logarithmic along rows,
        // arithmetic along columns.
        {"ratio 0.8", 2.5, 2.0, 2.0, 2.2407110f, 2.25f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GfdRun g(2, 2, 1);
        g.define_and_read(first_record(1, 0) + codes_line({1}) + constants({1, 1, 1, 1, 0}), {}, 2.0);
        g.head(1, 1, 1, c.h11);
        g.head(2, 1, 1, c.h21);
        g.head(1, 2, 1, c.h12);
        GFD1_CONVERTIBLE_LAYER(g.f.s, g.p, 1, 1, -1);
        EXPECT_NEAR(g.cell(g.f.s.COND_ROW(), 1, 1, 1), c.row, 1e-6f);
        EXPECT_NEAR(g.cell(g.f.s.COND_COL(), 1, 1, 1), c.col, 1e-6f);
        EXPECT_EQ(g.cell(g.f.s.COND_ROW(), 2, 1, 1), 0.0f);   // last column untouched
        EXPECT_EQ(g.cell(g.f.s.COND_COL(), 1, 2, 1), static_cast<float>(c.h12));   // last row keeps the thickness
    }
}

// Two layers of 2 x 1: code 1 (bottom 0) over code 3 (bottom -10, top -4),
// per-thickness values 1, vertical conductance 1. A fixed cell of layer 1
// with its head exactly at its bottom goes dry; the other cell's head of
// 1000 is its thickness; layer 2 above its top has thickness 6.
TEST(Gfd1Convertible, DryingAndThicknessLimits) {
    GfdRun g(2, 1, 2);
    g.define_and_read(first_record(1, 0) + codes_line({1, 3}) + constants({1, 1, 1, 1, 0, 1, 1, 1, -10, -4}),
                      {-1, 1, 1, 1}, 0.0);
    SharedData& s = g.f.s;
    s.KITER = 3;
    s.KSTP = 2;
    s.KPER = 1;
    g.head(2, 1, 1, 1000.0);
    GFD1_FORMULATE(s, g.p);
    EXPECT_EQ(g.ibound(1, 1, 1), 0);
    EXPECT_EQ(g.head(1, 1, 1), 1.0000000150474662e30);
    EXPECT_EQ(g.cell(s.COND_VERT(), 1, 1, 1), 0.0f);
    EXPECT_EQ(g.cell(s.COND_VERT(), 2, 1, 1), 1.0f);
    EXPECT_EQ(g.cell(s.COND_ROW(), 1, 1, 1), 0.0f);   // the dry cell's own
    EXPECT_EQ(g.cell(s.COND_COL(), 2, 1, 1), 1000.0f);
    EXPECT_EQ(g.cell(s.COND_ROW(), 1, 1, 2), 6.0f);
    EXPECT_EQ(g.cell(s.COND_COL(), 1, 1, 2), 6.0f);
    const auto lst = g.f.listing();
    EXPECT_EQ(lst.back(),
              "0**********NODE    1    1    1 (LAYER,ROW,COL) WENT DRY AT ITERATION =       3  TIME STEP =       2"
              "  STRESS PERIOD =       1");
    // The cell stays dry and is not reported again.
    GFD1_FORMULATE(s, g.p);
    EXPECT_EQ(g.f.listing().size(), lst.size());
    EXPECT_EQ(g.ibound(1, 1, 1), 0);
}

// One column of two code-2 layers (tops 10 and 5), vertical conductance 2,
// steady: the corrections hold without storage. Layer 1 gets none from
// above, layer 2 none from below.
TEST(Gfd1Formulate, VerticalCorrectionBelowTheTop) {
    struct Case {
        double h2;
        float rhs1, hdiag1, rhs2, hdiag2;
    };
    const Case cases[] = {
        {3.0, -4.0f, 0.0f, 10.0f, 2.0f},   // (5 - 3) x 2 from the upper RHS; top x C into the lower
        {6.0, 0.0f, 0.0f, 0.0f, 0.0f},     // above its top: no term
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.h2);
        GfdRun g(1, 1, 2);
        g.define_and_read(first_record(1, 0) + codes_line({2, 2}) + constants({1, 1, 0, 0, 2, 10, 0, 0, 5}), {}, 8.0);
        SharedData& s = g.f.s;
        g.head(1, 1, 2, c.h2);
        GFD1_FORMULATE(s, g.p);
        EXPECT_EQ(s.RHS()(1), c.rhs1);
        EXPECT_EQ(s.HDIAG()(1), c.hdiag1);
        EXPECT_EQ(s.RHS()(2), c.rhs2);
        EXPECT_EQ(s.HDIAG()(2), c.hdiag2);
    }
}

// ---------------------------------------------------------------- budget

// One row of 5 cells, C 10, steady: IBOUND 1, -1, 1, -1, -1 and heads 7, 5,
// 4, 4, 2. The fixed cell 2 takes 20 from cell 1 and gives 10 to cell 3
// (net -10); cell 4 exchanges 0 with cell 3 and nothing with fixed cell 5.
class Gfd1BudgetRow : public ::testing::Test {
protected:
    void SetUp() override {}
    void run(int unit, int icbcfl) {
        g.f.cell_by_cell_unit(CBB_UNIT);
        g.define_and_read(first_record(1, unit) + codes_line({0}) + constants({1, 1, 10, 0}), {1, -1, 1, -1, -1});
        SharedData& s = g.f.s;
        const double h[] = {7, 5, 4, 4, 2};
        for (int j = 1; j <= 5; ++j) g.head(j, 1, 1, h[j - 1]);
        s.DELT = 2.0;
        s.KSTP = s.KPER = 1;
        s.ICBCFL = icbcfl;
        for (int n = 1; n <= 5; ++n) s.BUFF()(n) = -7.0f;
        BUDGET_BEGIN_PHASE(s);
        GFD1_BUDGET(s, g.p);
        fio::flush(CBB_UNIT);
    }
    GfdRun g{5, 1, 1};
};

TEST_F(Gfd1BudgetRow, EntriesRecordsAndFaces) {
    run(CBB_UNIT, 1);
    const SharedData& s = g.f.s;
    ASSERT_EQ(s.BUDGET_TERM_COUNT, 3);
    EXPECT_EQ(s.BUDGET_TABLE[0].label, "         STORAGE");
    EXPECT_EQ(s.BUDGET_TABLE[0].rate_in + s.BUDGET_TABLE[0].rate_out + s.BUDGET_TABLE[0].cumulative_in, 0.0f);
    EXPECT_EQ(s.BUDGET_TABLE[1].label, "   CONSTANT HEAD");
    EXPECT_EQ(s.BUDGET_TABLE[1].rate_in, 10.0f);
    EXPECT_EQ(s.BUDGET_TABLE[1].rate_out, 20.0f);
    EXPECT_EQ(s.BUDGET_TABLE[1].cumulative_in, 20.0f);
    EXPECT_EQ(s.BUDGET_TABLE[1].cumulative_out, 40.0f);
    // Steady, one row, one layer: constant head and right faces, full arrays.
    const auto records = read_cell_by_cell(g.f.path("model.cbb"), false, true);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].label, "   CONSTANT HEAD");
    EXPECT_EQ(records[0].values, (std::vector<float>{0, -10, 0, 0, 0}));
    EXPECT_EQ(records[1].label, "FLOW RIGHT FACE ");
    EXPECT_EQ(records[1].values, (std::vector<float>{20, 10, 0, 0, 0}));   // two fixed cells: 0
}

TEST_F(Gfd1BudgetRow, CompactFlagStillWritesFullRecords) {
    run(CBB_UNIT, 2);
    const auto records = read_cell_by_cell(g.f.path("model.cbb"), false, true);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].header_bytes, 44u);
    EXPECT_EQ(records[1].nlay, 1);
}

TEST_F(Gfd1BudgetRow, NoSavingInTheStepComputesNoFaces) {
    run(CBB_UNIT, 0);
    EXPECT_EQ(g.f.s.BUDGET_TERM_COUNT, 3);
    EXPECT_EQ(g.f.s.BUDGET_TABLE[1].rate_out, 20.0f);
    EXPECT_TRUE(read_cell_by_cell(g.f.path("model.cbb"), false, true).empty());
    EXPECT_EQ(g.f.s.BUFF()(1), -7.0f);
}

TEST_F(Gfd1BudgetRow, NegativeUnitListsEveryFixedCell) {
    run(-1, 1);
    const auto lst = g.f.listing();
    const std::string prefix = "0   CONSTANT HEAD   PERIOD       1   STEP       1   LAYER    1   ROW    1   COL";
    std::vector<std::string> lines;
    for (const std::string& line : lst)
        if (line.rfind(prefix, 0) == 0) lines.push_back(line);
    ASSERT_EQ(lines.size(), 3u) << joined(lst);
    const double rates[] = {-10.0, 0.0, 0.0};
    const char* columns[] = {"    2", "    4", "    5"};
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(lines[c].substr(prefix.size(), 5), columns[c]);
        EXPECT_EQ(lines[c].substr(prefix.size() + 5, 8), "   RATE ");
        EXPECT_EQ(lines[c].size(), prefix.size() + 5 + 8 + 15);
        EXPECT_EQ(std::strtod(lines[c].c_str() + prefix.size() + 13, nullptr), rates[c]);
    }
    EXPECT_TRUE(read_cell_by_cell(g.f.path("model.cbb"), false, true).empty());
}

// A fixed cell of a code-2 layer below its top 5 (head 3) under an active
// cell at 8, C 2: it takes (5 - 8) x 2 = -6 from above, and the lower face
// carries (8 - 5) x 2 = 6.
TEST(Gfd1Budget, FixedCellBelowItsTopTakesItsFlowFromTheTop) {
    GfdRun g(1, 1, 2);
    g.f.cell_by_cell_unit(CBB_UNIT);
    g.define_and_read(first_record(1, CBB_UNIT) + codes_line({0, 2}) + constants({1, 1, 0, 0, 2, 0, 0, 5}), {1, -1},
                      8.0);
    SharedData& s = g.f.s;
    g.head(1, 1, 2, 3.0);
    s.DELT = 1.0;
    s.ICBCFL = 1;
    BUDGET_BEGIN_PHASE(s);
    GFD1_BUDGET(s, g.p);
    fio::flush(CBB_UNIT);
    EXPECT_EQ(s.BUDGET_TABLE[1].rate_out, 6.0f);
    EXPECT_EQ(s.BUDGET_TABLE[1].rate_in, 0.0f);
    const auto records = read_cell_by_cell(g.f.path("model.cbb"), false, true);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].values, (std::vector<float>{0, -6}));
    EXPECT_EQ(records[1].label, "FLOW LOWER FACE ");
    EXPECT_EQ(records[1].values, (std::vector<float>{6, 0}));
}

}  // namespace
}  // namespace pelorin::test

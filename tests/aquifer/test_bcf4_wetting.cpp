// Wetting and drying: conversions and their listing, the wetting interval,
// the neighbours that wet a cell and the head it is given, a fixed-head cell
// that goes dry, and the start heads of dry cells.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "aquifer/bcf4_fixture.hpp"
#include "support/listing_check.hpp"

namespace pelorin {
namespace {

using test::Bcf4Fixture;
using test::fields;

// A row of ncol cells over a second layer: layer 1 of type 1 (K 1, bottom
// 10, wetting threshold `wetdry`), layer 2 confined (T 100), leakance 0.1,
// DELR = DELC = 10. Wetting on with factor 1, interval `interval`, equation
// `equation`, dry head -999. Every cell starts at head 15, steady.
struct WettingModel {
    WettingModel(int ncol, const std::string& wetdry, int interval = 1, int equation = 0, int nlay = 2) {
        f.grid(ncol, 1, nlay);
        std::string text = fields({"1", "0", "-999.", "1", "1.0", std::to_string(interval), std::to_string(equation)});
        text += nlay == 2 ? " 1 0\n" : " 1\n";
        text += "CONSTANT 1.0\nCONSTANT 10.0\nCONSTANT 10.0\n";
        text += "CONSTANT 1.0\nCONSTANT 10.0\n";   // layer 1: K, bottom
        if (nlay == 2) text += "CONSTANT 0.1\n";   // leakance
        text += wetdry + "\n";
        if (nlay == 2) text += "CONSTANT 100.0\n";
        f.input(text);
        f.define_and_read(15.0);
        f.s.KSTP = 1;
        f.s.KPER = 1;
    }
    void formulate(int kiter) {
        f.s.KITER = kiter;
        View<float> hdiag = f.s.HDIAG(), rhs = f.s.RHS();
        for (int n = 1; n <= f.s.SUBSURFACE_NODE_COUNT; ++n) hdiag(n) = rhs(n) = 0.0f;
        BCF4_FORMULATE(f.s, f.p);
    }
    std::vector<std::string> listing() {
        std::vector<std::string> lines;
        for (const std::string& l : f.listing()) lines.push_back(test::rtrim(l));
        return lines;
    }
    Bcf4Fixture f;
};

TEST(Bcf4Wetting, CellsThatDryAreListedEightToALine) {
    WettingModel m(9, "CONSTANT 2.0", 1, 0, 1);
    for (int j = 1; j <= 9; ++j) m.f.s.HNEW()(j) = j == 5 ? 10.0 : 9.0;   // at or below the bottom
    m.formulate(1);
    std::string eight = " ";
    for (int j = 1; j <= 8; ++j) eight += " DRY(  1,  " + std::to_string(j) + ")   ";
    const auto lst = m.listing();
    EXPECT_GE(test::find_block(lst, {"", " CELL CONVERSIONS FOR ITERATION=    1  LAYER= 1  TIME STEP=       1"
                                         "  STRESS PERIOD=       1      (ROW,COL)",
                                     test::rtrim(eight), "  DRY(  1,  9)"}),
              0)
        << test::joined(lst);
    for (int j = 1; j <= 9; ++j) {
        EXPECT_EQ(m.f.s.IBOUND()(j), 0);
        EXPECT_EQ(static_cast<double>(m.f.s.HNEW()(j)), -999.0);
        EXPECT_EQ(m.f.s.COND_ROW()(j), 0.0f);
    }
    // A second pass with nothing to convert prints nothing.
    const std::size_t lines = lst.size();
    m.formulate(2);
    EXPECT_EQ(m.listing().size(), lines);
}

TEST(Bcf4Wetting, ADryCellLosesItsVerticalConductancesAndRegainsThemWhenItWets) {
    WettingModel m(3, "CONSTANT 2.0", 2);
    SharedData& s = m.f.s;
    const float leak = 0.1f * 10.0f * 10.0f;
    EXPECT_EQ(s.COND_VERT()(3), leak);
    s.HNEW()(3) = 9.5;   // below the bottom of 10
    m.formulate(1);
    EXPECT_EQ(s.IBOUND()(3), 0);
    EXPECT_EQ(s.COND_VERT()(3), 0.0f);
    EXPECT_EQ(s.COND_ROW()(2), 0.0f);
    // The cell below rises past the threshold 12: only an iteration that is a
    // multiple of the interval 2 examines the dry cell.
    s.HNEW()(6) = 13.0;
    m.formulate(3);
    EXPECT_EQ(s.IBOUND()(3), 0);
    m.formulate(4);
    EXPECT_EQ(s.IBOUND()(3), 1);
    EXPECT_EQ(s.COND_VERT()(3), leak);
    // Equation 0, factor 1: the head of the neighbour that wet it.
    EXPECT_EQ(static_cast<double>(s.HNEW()(3)), 13.0);
    EXPECT_GT(s.COND_ROW()(2), 0.0f);
    EXPECT_TRUE(m.f.listed(" WET(  1,  3)"));
}

TEST(Bcf4Wetting, NeighboursThatWetADryCell) {
    // Cell 2 of three dries, then its neighbours take these heads and the
    // iteration examines it again. Threshold: bottom 10 + |WETDRY| 2 = 12.
    struct Case {
        const char* name;
        const char* wetdry;
        int equation;
        double left, right, below;
        bool wets;
        double head;   // of the wetted cell
    } cases[] = {
        {"below at the threshold", "CONSTANT 2.0", 0, 11.0, 11.0, 12.0, true, 12.0},
        {"right neighbour above", "CONSTANT 2.0", 0, 11.0, 14.0, 11.0, true, 14.0},
        {"negative: horizontal neighbour ignored", "CONSTANT -2.0", 0, 20.0, 20.0, 11.0, false, -999.0},
        {"negative: below wets", "CONSTANT -2.0", 0, 20.0, 20.0, 13.0, true, 13.0},
        {"all below the threshold", "CONSTANT 2.0", 0, 11.9, 11.9, 11.9, false, -999.0},
        {"equation 1: bottom + factor*|WETDRY|", "CONSTANT 2.0", 1, 11.0, 16.0, 11.0, true, 12.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WettingModel m(3, c.wetdry, 1, c.equation);
        SharedData& s = m.f.s;
        s.HNEW()(2) = 9.0;
        m.formulate(1);
        ASSERT_EQ(s.IBOUND()(2), 0);
        s.HNEW()(1) = c.left;
        s.HNEW()(3) = c.right;
        s.HNEW()(5) = c.below;
        m.formulate(2);
        EXPECT_EQ(s.IBOUND()(2), c.wets ? 1 : 0);
        EXPECT_NEAR(s.HNEW()(2), c.head, 1e-6);
    }
}

TEST(Bcf4Wetting, AFixedCellBelowOrBesideDoesNotWet) {
    WettingModel m(3, "CONSTANT 2.0");
    SharedData& s = m.f.s;
    s.HNEW()(2) = 9.0;
    m.formulate(1);
    s.IBOUND()(1) = s.IBOUND()(3) = s.IBOUND()(5) = -1;
    s.HNEW()(1) = s.HNEW()(3) = s.HNEW()(5) = 20.0;
    m.formulate(2);
    EXPECT_EQ(s.IBOUND()(2), 0);
}

TEST(Bcf4Wetting, AConstantHeadCellThatGoesDryStopsTheRun) {
    WettingModel m(3, "CONSTANT 2.0");
    SharedData& s = m.f.s;
    s.IBOUND()(3) = -1;
    s.HNEW()(3) = 9.0;
    test::expect_stop([&] { m.formulate(4); });
    const auto lst = m.listing();
    // The pending " DRY" entry is not printed; the message names the cell.
    EXPECT_GE(test::find_block(lst, {"", " CONSTANT-HEAD CELL WENT DRY -- SIMULATION ABORTED",
                                     " LAYER=    1   ROW=    1   COLUMN=    3   ITERATION=       4   TIME STEP=       1"
                                     "   STRESS PERIOD=       1"}),
              0)
        << test::joined(lst);
    EXPECT_FALSE(m.f.listed("DRY("));
}

TEST(Bcf4Wetting, DryCellsThatMayWetStartTransientStepsAtTheirBottom) {
    WettingModel m(3, "INTERNAL 1.0 (FREE) -1\n2.0 0.0 2.0");
    SharedData& s = m.f.s;
    s.IBOUND()(1) = s.IBOUND()(2) = 0;   // dry; cell 2 may never wet
    for (int n = 1; n <= 6; ++n) s.HOLD()(n) = 50.0;
    s.ISS = 1;
    BCF4_RESET_DRY_HEADS(s, m.f.p);
    EXPECT_EQ(static_cast<double>(s.HOLD()(1)), 50.0);   // steady: nothing
    s.ISS = 0;
    BCF4_RESET_DRY_HEADS(s, m.f.p);
    EXPECT_EQ(static_cast<double>(s.HOLD()(1)), 10.0);
    EXPECT_EQ(static_cast<double>(s.HOLD()(2)), 50.0);
    EXPECT_EQ(static_cast<double>(s.HOLD()(3)), 50.0);   // active
    EXPECT_EQ(static_cast<double>(s.HOLD()(4)), 50.0);   // confined layer
}

}  // namespace
}  // namespace pelorin

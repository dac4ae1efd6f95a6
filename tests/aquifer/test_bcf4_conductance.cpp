// Interblock conductances: the averaging routines on small arrays, and the
// whole conversion (area, inactive cells, elimination, storage capacities,
// base copies) on a defined package.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "aquifer/bcf4_fixture.hpp"

namespace pelorin {
namespace {

using test::Bcf4Fixture;
using test::fields;

// One layer of ncol x nrow cells with its geometry, as whole arrays.
struct Strip {
    int ncol, nrow;
    // The column array goes in holding the transmissivity (the conductivity for code 30) and comes
    // out holding the column conductances, so run() consumes its input and each case needs a new
    // Strip. The row array starts at -1, a value no conductance takes, so a face left unwritten
    // can be told from one written as 0.
    std::vector<float> row, column, anisotropy, delr, delc, thickness, top, bottom, radius;
    Strip(int nc, int nr, float width_along_row, float width_along_column)
        : ncol(nc), nrow(nr), row(nc * nr, -1.0f), column(nc * nr, 0.0f), anisotropy(nc * nr, 1.0f),
          delr(nc * nr, width_along_row), delc(nc * nr, width_along_column), thickness(nc * nr, 0.0f),
          top(nc * nr, 0.0f), bottom(nc * nr, 0.0f), radius(nc, 0.0f) {}
    // The view only points into the vector. Tests therefore assign their arrays before run(),
    // which builds new views on each call.
    static View<float> v(std::vector<float>& a) { return {a.data(), a.size()}; }
    void run(int code, int axisymmetric = 0) {
        // The three averaging routines called through this lambda take the same arguments. The
        // other two need thickness or elevations as well and are called in full.
        auto args = [&](auto routine) {
            routine(v(row), v(column), v(anisotropy), v(delr), v(delc), 1, ncol, nrow, 1, axisymmetric, v(radius));
        };
        switch (code) {
        case 0: args(BCF4_COND_HARMONIC); break;
        case 10: args(BCF4_COND_ARITHMETIC); break;
        case 20: args(BCF4_COND_LOGARITHMIC); break;
        case 30:
            // The mean thickness is a factor of its own here, so the thickness array goes in
            // beside the conductivity held in column.
            BCF4_COND_UNCONFINED_MEAN(v(row), v(column), v(anisotropy), v(delr), v(delc), v(thickness), 1, ncol, nrow, 1,
                                      axisymmetric, v(radius));
            break;
        default:
            // Any other code lands here and is passed on, since the routine itself tells 4
            // (harmonic) from 5 (arithmetic). The thickness member stands in the place of the
            // conductivity array, and the cell thickness comes from top minus bottom.
            BCF4_COND_PSEUDO_SOIL_40(v(row), v(column), v(anisotropy), v(delr), v(delc), 1, ncol, nrow, 1, v(top),
                                     v(bottom), v(thickness), axisymmetric, v(radius), code);
        }
    }
};

TEST(Bcf4Conductance, AveragingCodesOnAStripOfTwoTransmissivities) {
    // T = 10 in columns 1-5, 40 in 6-11; DELR 100, DELC 50: the face 5|6.
    struct Case {
        int code;
        // The three means give different values for the same face: harmonic 40000/5000 = 8,
        // arithmetic 2500/200 = 12.5, logarithmic about 10.82. A mix-up of codes therefore shows
        // here, while the interior face between equal cells is 5 under each of them.
        double face;      // row conductance between columns 5 and 6
        double interior;  // between two cells of T = 10
    } cases[] = {
        {0, 2.0 * 40 * 10 * 50 / (100.0 * 10 + 100.0 * 40), 5.0},
        {10, 50.0 * 50 / 200, 5.0},
        {20, 50.0 * 2 * (30 / std::log(4.0)) / 200, 5.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        Strip s(11, 1, 100.0f, 50.0f);
        // The vector counts from 0, so j < 5 covers columns 1 to 5 and row[4] is the face between
        // columns 5 and 6.
        for (int j = 0; j < 11; ++j) s.column[j] = j < 5 ? 10.0f : 40.0f;
        s.run(c.code);
        EXPECT_NEAR(s.row[4], c.face, 1e-5 * c.face);
        EXPECT_NEAR(s.row[0], c.interior, 1e-6);
        EXPECT_EQ(s.row[10], -1.0f);      // last column not written
        EXPECT_EQ(s.column[10], 40.0f);   // last row keeps the transmissivity
    }
    EXPECT_NEAR(cases[2].face, 10.82, 0.005);
}

TEST(Bcf4Conductance, LogarithmicMeanSwitchesToArithmeticNearEqualValues) {
    // Code 20 with W 50 and D 100 + 100: conductance = 0.5 * mean.
    struct Case {
        float t2;
        // The ratios 1.004 and 0.996 must take the arithmetic mean, 1.006 and 0.994 the
        // logarithmic one. The cases so bracket the switch on both sides of 1 without testing the
        // limit itself.
        bool arithmetic;
    } cases[] = {{10.04f, true}, {10.06f, false}, {9.96f, true}, {9.94f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t2);
        Strip s(2, 1, 100.0f, 50.0f);
        s.column = {10.0f, c.t2};
        s.run(20);
        // The ratio is a 4-byte quotient; its logarithm is taken exactly here.
        const double t1 = 10.0, t2 = c.t2;
        // Near 1 the logarithm magnifies the rounding of the quotient: an error of 6e-8 in 1.006
        // shifts its logarithm of about 0.006 by a relative 1e-5, well above the tolerance of
        // 3e-7. The expected value must start from the same rounded ratio.
        const double ratio = static_cast<double>(c.t2 / 10.0f);
        const double log_mean = (t2 - t1) / std::log(ratio);
        const double expected = 0.5 * (c.arithmetic ? (t1 + t2) / 2 : log_mean);
        const double other = 0.5 * (c.arithmetic ? log_mean : (t1 + t2) / 2);
        // The two means nearly coincide here: for 10.04 they are 10.02 and about 10.019987, a
        // relative gap of 1.3e-6. The result must lie nearer the expected one, and the tight
        // tolerance below is still smaller than that gap.
        EXPECT_LT(std::fabs(s.row[0] - expected), std::fabs(s.row[0] - other));
        EXPECT_NEAR(s.row[0], expected, 3e-7 * expected);
    }
}

TEST(Bcf4Conductance, UnconfinedAndPseudoSoilMeans) {
    struct Case {
        const char* name;
        int code;
        float k1, k2, b1, b2;
        float width;   // DELC for the row direction, DELR for the column direction
        // By hand with width and distance both 100: the unconfined case is K 10 times mean
        // thickness 15 = 150; the pseudo-soil cases are thickness 10 times the mean of 1 and 4,
        // which is 1.6 harmonic and 2.5 arithmetic.
        double expected;
    } cases[] = {
        {"unconfined mean", 30, 10, 10, 10, 20, 100, 100.0 * 10 * 30 / 200},
        {"pseudo-soil harmonic", 4, 1, 4, 10, 10, 100, 16.0},
        {"pseudo-soil arithmetic", 5, 1, 4, 10, 10, 100, 25.0},
    };
    for (const Case& c : cases) {
        for (bool along_row : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (along_row ? " along a row" : " along a column"));
            // Both cell widths are 100, so the same expected value holds whichever way the two
            // cells lie.
            Strip s(along_row ? 2 : 1, along_row ? 1 : 2, 100.0f, 100.0f);
            if (c.code == 30) {
                s.column = {c.k1, c.k2};
                s.thickness = {c.b1, c.b2};
            } else {
                s.thickness = {c.k1, c.k2};   // the conductivity array of the pseudo-soil routine
                // The bottoms stay 0 from the constructor, so the tops are the thicknesses.
                s.top = {c.b1, c.b2};
            }
            s.run(c.code);
            const float result = along_row ? s.row[0] : s.column[0];
            EXPECT_NEAR(result, c.expected, 1e-5 * c.expected);
        }
    }
}

TEST(Bcf4Conductance, ZeroValuesGiveZeroConductances) {
    for (int code : {0, 10, 20, 30, 4}) {
        SCOPED_TRACE(code);
        Strip s(3, 1, 100.0f, 50.0f);
        // The zero lies left of the first face and right of the second, so each side is tried.
        // Even the arithmetic mean must give 0 rather than the 2.5 of a plain average, and the
        // logarithmic one must cope with a ratio that has a zero in it.
        s.column = {0.0f, 5.0f, 0.0f};
        s.thickness = {0.0f, 5.0f, 0.0f};
        s.top = {1.0f, 1.0f, 1.0f};
        s.run(code);
        EXPECT_EQ(s.row[0], 0.0f);
        EXPECT_EQ(s.row[1], 0.0f);
    }
}

TEST(Bcf4Conductance, AxisymmetricRingFaceWidthIsWrittenIntoDelc) {
    Strip s(2, 1, 1.0f, 0.0f);
    s.radius = {0.5f, 1.5f};
    s.column = {1.0f, 1.0f};
    s.run(0, 1);
    // The face lies half a cell beyond the first node, at radius 0.5 + 0.5 = 1, so its width is
    // 2*pi. DELC went in as 0, which shows that the width comes from the radius alone.
    EXPECT_EQ(s.delc[0], 6.2831855f * (0.5f * 1.0f + 0.5f));
    EXPECT_FLOAT_EQ(s.row[0], 6.2831855f);
}

// ---------------------------------------------------------------- whole conversion

// Defines a package from its option record and layer codes and allocates X.
void define(Bcf4Fixture& f, int ncol, int nrow, int nlay, const std::string& options, const std::string& codes) {
    f.grid(ncol, nrow, nlay);
    f.input(options + codes + "\n");
    f.define();
    f.allocate();
    // These values go in after allocate(), which provides the arrays behind the accessors. A cell
    // area is then 100 * 50 = 5000, the factor behind the vertical conductances and capacities
    // expected below.
    for (float& v : f.s.DELR()) v = 100.0f;
    for (float& v : f.s.DELC()) v = 50.0f;
    for (float& v : f.s.ANISOTROPY()) v = 1.0f;
}

TEST(Bcf4Conductance, CellsWithoutAnyConductanceAreEliminated) {
    struct Case {
        const char* name;
        float leakance;
        bool eliminated;
    } cases[] = {{"no leakance", 0.0f, true}, {"leakance to the layer below", 0.1f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bcf4Fixture f;
        define(f, 2, 1, 2, fields({"1"}), " 0 0");
        View<float> t = f.s.COND_COL();
        // With T = 0 the harmonic mean closes the only lateral face of this cell, so its leakance
        // alone decides whether it stays active.
        t(f.s.node(1, 1, 1)) = 0.0f;
        t(f.s.node(1, 1, 2)) = 10.0f;
        t(f.s.node(2, 1, 1)) = t(f.s.node(2, 1, 2)) = 10.0f;
        f.s.COND_VERT()(f.s.node(1, 1, 1)) = c.leakance;
        f.s.COND_VERT()(f.s.node(1, 1, 2)) = 0.1f;
        BCF4_CONDUCTANCES(f.s, f.p);
        const int n = f.s.node(1, 1, 1);
        EXPECT_EQ(f.s.IBOUND()(n), c.eliminated ? 0 : 1);
        EXPECT_EQ(f.listed(" NODE (LAYER,ROW,COL)       1       1       1"
                           " ELIMINATED BECAUSE ALL CONDUCTANCES TO NODE ARE 0"),
                  c.eliminated);
        if (c.eliminated) {
            // This is 888.88 rounded to 4 bytes and then widened, hence the trailing digits in the
            // 8-byte head.
            EXPECT_EQ(static_cast<double>(f.s.HNEW()(n)), 888.8800048828125);
        }
        EXPECT_FLOAT_EQ(f.s.COND_VERT()(f.s.node(1, 1, 2)), 0.1f * 100.0f * 50.0f);
    }
}

TEST(Bcf4Conductance, WettingKeepsACellThatCanBeRewettedFromBelow) {
    struct Case {
        float wetdry;
        bool eliminated;
    } cases[] = {{0.5f, false}, {0.0f, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wetdry);
        Bcf4Fixture f;
        // One cell per layer leaves no lateral faces, so only the vertical link can keep the upper
        // cell.
        define(f, 1, 1, 2, fields({"1", "0", "0", "1", "1.0", "1"}), " 1 3");
        f.s.IBOUND()(f.s.node(2, 1, 1)) = 0;   // the cell below is inactive: COND_VERT is cut to 0
        f.s.COND_VERT()(1) = 0.1f;
        f.s.HYD_COND_ROW()(1) = 0.0f;
        f.s.HYD_COND_ROW()(2) = 1.0f;
        f.s.WETDRY()(1) = c.wetdry;
        BCF4_CONDUCTANCES(f.s, f.p);
        EXPECT_EQ(f.s.COND_VERT()(1), 0.0f);
        // The wetting copy keeps the full 0.1 * 5000 = 500 although the working conductance was
        // cut to 0. Together with a nonzero WETDRY it keeps the cell active.
        EXPECT_FLOAT_EQ(f.p.COND_VERT_WET(f.s)(1), 0.1f * 100.0f * 50.0f);
        EXPECT_EQ(f.s.IBOUND()(1), c.eliminated ? 0 : 1);
        EXPECT_EQ(f.s.WETDRY()(1), c.eliminated ? 0.0f : c.wetdry);
        EXPECT_FALSE(f.listed("       2       1       1"));   // an inactive cell is never reported
    }
}

TEST(Bcf4Conductance, PseudoSoilCode50ReadsAs40AndStorageBecomesCapacity) {
    Bcf4Fixture f;
    // Each layer takes two characters of the code string: 53 is averaging code 50 with layer type
    // 3.
    define(f, 2, 1, 2, fields({"0"}), "5353");
    for (float& v : f.s.HYD_COND_ROW()) v = 1.0f;
    for (int c = 1; c <= 2; ++c) {
        f.s.HYD_COND_ROW()(c + 2) = 4.0f;   // layer 2: K 4 in both cells
        f.s.TOP()(c) = 20.0f, f.s.BOTTOM()(c) = 10.0f;
        f.s.TOP()(c + 2) = 10.0f, f.s.BOTTOM()(c + 2) = 0.0f;
    }
    f.s.HYD_COND_ROW()(2) = 4.0f;           // layer 1: K 1 and 4
    for (float& v : f.s.STORAGE_PRIMARY()) v = 1e-4f;
    for (float& v : f.s.STORAGE_SECONDARY()) v = 0.2f;
    BCF4_CONDUCTANCES(f.s, f.p);
    EXPECT_EQ(f.s.LAYAVG[0], 40);
    EXPECT_EQ(f.s.LAYAVG[1], 40);
    // Arithmetic mean of 1 and 4 over D 100 + 100, thickness 10, W 50.
    EXPECT_FLOAT_EQ(f.s.COND_ROW()(1), static_cast<float>(2 * 2.5 * 10 * 50 / 200.0));
    EXPECT_EQ(f.s.COND_ROW()(1), f.s.COND_ROW_BASE()(1));
    EXPECT_EQ(f.s.COND_COL()(1), 1.0f);   // one row: the conductivity stays
    // Specific storage is multiplied by thickness and area, while the secondary coefficient below
    // takes the area only: 1e-4 * 10 * 5000 would be 5, so the 0.5 here means that the primary
    // value is taken as a coefficient times 5000.
    EXPECT_FLOAT_EQ(f.s.STORAGE_PRIMARY()(1), 0.5f);
    EXPECT_FLOAT_EQ(f.s.STORAGE_SECONDARY()(3), 0.2f * 100.0f * 50.0f);
}

TEST(Bcf4Conductance, AxisymmetricAreasUseTheNodeCircumference) {
    Bcf4Fixture f;
    define(f, 2, 1, 2, fields({"0", "0", "0", "0", "0", "0", "0", "1"}), " 0 0");
    View<float> radius = f.s.NODE_RADIUS();
    radius(1) = 0.5f;
    radius(2) = 1.5f;
    for (float& v : f.s.DELR()) v = 1.0f;
    for (float& v : f.s.COND_COL()) v = 1.0f;
    for (float& v : f.s.COND_VERT()) v = 1.0f;
    for (float& v : f.s.STORAGE_PRIMARY()) v = 1.0f;
    BCF4_CONDUCTANCES(f.s, f.p);
    // The area is the circumference at the node times DELR = 1. The 50 that define() put into DELC
    // has no part in it.
    EXPECT_FLOAT_EQ(f.s.COND_VERT()(1), 6.2831855f * 0.5f);
    EXPECT_FLOAT_EQ(f.s.COND_VERT()(2), 6.2831855f * 1.5f);
    EXPECT_FLOAT_EQ(f.s.COND_ROW()(1), 6.2831855f);   // harmonic of 1 and 1 over the face 2*pi*1
    EXPECT_FLOAT_EQ(f.s.STORAGE_PRIMARY()(1), 6.2831855f * 0.5f);
    EXPECT_EQ(f.s.DELC()(1), 6.2831855f * 0.5f);      // left holding the node circumference
}

TEST(Bcf4Conductance, OneLayerSteadyRunConvertsNeitherLeakanceNorStorage) {
    Bcf4Fixture f;
    define(f, 2, 1, 1, fields({"1", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0"}), " 0");
    for (float& v : f.s.COND_COL()) v = 10.0f;
    f.s.COND_VERT()(1) = 0.25f;
    BCF4_CONDUCTANCES(f.s, f.p);
    // Converted by the cell area it would be 0.25 * 5000 = 1250.
    EXPECT_EQ(f.s.COND_VERT()(1), 0.25f);
    EXPECT_FLOAT_EQ(f.s.COND_ROW()(1), 2.0f * 10 * 10 * 50 / (100.0f * 10 + 100.0f * 10));
}

TEST(Bcf4Conductance, NewtonBaseConductancesOfAnUnconfinedMeanLayerUseTheFullThickness) {
    Bcf4Fixture f;
    f.s.NR_FLAG = 1;
    define(f, 2, 1, 1, fields({"1"}), "33");
    for (float& v : f.s.DELC()) v = 100.0f;
    for (float& v : f.s.HYD_COND_ROW()) v = 10.0f;
    f.s.TOP()(1) = 10.0f;
    f.s.TOP()(2) = 20.0f;
    BCF4_CONDUCTANCES(f.s, f.p);
    // The thicknesses are 10 and 20, so the result is 100 * 10 * 30 / 200 = 150.
    EXPECT_FLOAT_EQ(f.s.COND_ROW_BASE()(1), 100.0f * 10 * 30 / 200);
}

TEST(Bcf4Conductance, NewtonBaseConductancesOfAConfinedLayerAreZero) {
    Bcf4Fixture f;
    f.s.NR_FLAG = 1;
    define(f, 2, 1, 1, fields({"1"}), " 0");
    for (float& v : f.s.COND_COL()) v = 10.0f;
    // A nonzero start shows that the conversion itself writes the zeros.
    for (float& v : f.s.COND_ROW_BASE()) v = 3.0f;
    BCF4_CONDUCTANCES(f.s, f.p);
    EXPECT_EQ(f.s.COND_ROW_BASE()(1), 0.0f);
    EXPECT_EQ(f.s.COND_COL_BASE()(2), 0.0f);
}

}  // namespace
}  // namespace pelorin

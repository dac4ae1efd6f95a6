// Static input of the flow package: grid widths, anisotropy, elevations,
// leakance from vertical conductivity, the pseudo-soil top layer and the
// initial saturations.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "aquifer/bcf4_fixture.hpp"

namespace pelorin {
namespace {

using test::Bcf4Fixture;
using test::fields;

// Writes small flow-package inputs as text, has the reader work through them and compares the
// arrays it leaves in the shared data with values worked out by hand. Each test sizes the grid,
// hands over its records in the order the reader asks for them, then defines, allocates and reads.
// define_and_read does the last three in one go; tests that must change IBOUND call the steps
// singly, because the array is set between allocation and BCF4_READ_STATIC. An extra or absent
// record would shift every array after it.
std::string constant(const std::string& value) { return "CONSTANT " + value + "\n"; }
std::string values(const std::string& list) { return "INTERNAL 1.0 (FREE) -1\n" + list + "\n"; }

TEST(Bcf4Read, RectangularGridAndUniformAnisotropyFillEveryCell) {
    Bcf4Fixture f;
    f.grid(2, 3, 2);
    f.input(fields({"1"}) + " 0 0\n" + values("1.0 0.5") + values("10 20") + values("5 7 9") + constant("100.") +
            constant("0.01") + constant("100."));
    f.define_and_read();
    const float delc[] = {5, 7, 9};
    for (int i = 1; i <= 3; ++i) {
        for (int j = 1; j <= 2; ++j) {
            // Cells are numbered with the column running fastest: row 2, column 1 gives (2 - 1) *
            // 2 + 1 = 3. DELR and DELC are checked at this cell number, so each holds a value for
            // every cell, not one per column or row.
            const int c = (i - 1) * 2 + j;
            EXPECT_EQ(f.s.DELR()(c), j == 1 ? 10.0f : 20.0f);
            EXPECT_EQ(f.s.DELC()(c), delc[i - 1]);
            EXPECT_EQ(f.s.ANISOTROPY()(f.s.node(1, i, j)), 1.0f);
            EXPECT_EQ(f.s.ANISOTROPY()(f.s.node(2, i, j)), 0.5f);
        }
    }
    EXPECT_TRUE(f.listed(" BCF4 -- BLOCK-CENTERED FLOW PACKAGE, VERSION 4, 7/9/92 INPUT READ FROM UNIT 11"));
}

TEST(Bcf4Read, DatumAdjustmentIsSubtractedFromTopsAndBottoms) {
    Bcf4Fixture f;
    f.grid(1, 1, 1);
    f.s.DATUM_ADJUSTMENT = 100.0f;
    // After the layer code come anisotropy, DELR, DELC, K, bottom and top. With the datum at 100,
    // bottom 50 becomes -50 and top 80 becomes -20.
    f.input(fields({"1"}) + " 3\n" + constant("1.0") + constant("1.0") + constant("1.0") + constant("1.0") +
            constant("50.") + constant("80."));
    f.define_and_read();
    EXPECT_EQ(f.s.BOTTOM()(1), -50.0f);
    EXPECT_EQ(f.s.TOP()(1), -20.0f);
}

TEST(Bcf4Read, LeakanceFromVerticalConductivity) {
    Bcf4Fixture f;
    f.grid(2, 1, 3);
    // Three layers of type 3, 10 thick, K 1, unit cell areas; column 2 of layer 3 inactive.
    std::string text = fields({"1", "0", "0", "0", "0", "0", "0", "0", "0", "0", "1"}) + " 3 3 3\n" +
                       constant("1.0") + constant("1.0") + constant("1.0");
    const char* bottoms[] = {"20.", "10.", "0."};
    const char* tops[] = {"30.", "20.", "10."};
    for (int k = 0; k < 3; ++k) text += constant("1.0") + constant("1.0") + constant(bottoms[k]) + constant(tops[k]);
    f.input(text);
    f.define();
    f.allocate();
    // The cell must be inactive before the read, since the read uses IBOUND when it forms the
    // vertical conductances.
    f.s.IBOUND()(f.s.node(3, 1, 2)) = 0;
    BCF4_READ_STATIC(f.s, f.p);
    View<float> cv = f.s.COND_VERT();
    // With K 1 and unit area the conductance is 1 / distance. Layer 1 counts with its full
    // thickness and layer 2 with half: 10 + 5 = 15, so 1/15 = 2/30. Between layers 2 and 3 both
    // count half: 5 + 5 = 10, so 2/20.
    EXPECT_FLOAT_EQ(cv(f.s.node(1, 1, 1)), 2.0f / 30.0f);
    EXPECT_FLOAT_EQ(cv(f.s.node(2, 1, 1)), 2.0f / 20.0f);
    // The cell underneath is the inactive one, so no conductance is formed although layer 2 itself
    // is active here.
    EXPECT_EQ(cv(f.s.node(2, 1, 2)), 0.0f);
}

TEST(Bcf4Read, AxisymmetricRingsGiveNodeRadiiAndReadNoDelc) {
    Bcf4Fixture f;
    f.grid(2, 1, 1);
    // The 1 in the eighth field opts for rings. Only DELR and the transmissivity follow: neither
    // anisotropy nor DELC has a record, and anisotropy is expected to be 1.
    f.input(fields({"1", "0", "0", "0", "0", "0", "0", "1"}) + " 0\n" + values("2 4") + constant("100."));
    f.define_and_read();
    EXPECT_EQ(f.s.NODE_RADIUS()(1), 1.0f);
    // A node lies midway through its ring. The first ring spans 0 to 2, radius 1; the second spans
    // 2 to 6, radius 2 + 4/2 = 4.
    EXPECT_EQ(f.s.NODE_RADIUS()(2), 4.0f);
    EXPECT_EQ(f.s.DELR()(2), 4.0f);
    EXPECT_EQ(f.s.ANISOTROPY()(1), 1.0f);
    EXPECT_EQ(f.s.ANISOTROPY()(2), 1.0f);
    EXPECT_TRUE(f.listed(" AXI-SYMMETRIC SIMULATION IS OPTED"));
}

// Transient pseudo-soil run with codes 41 and 43 on two columns; column 2 of
// layer 1 inactive. Layer 1 (type 1): primary storage 0.2, K, bottom 10,
// leakance; layer 2: primary 0.1, K, bottom 0, secondary 0.3, top 10.
std::string pseudo_soil_input(bool dual) {
    // A dual-domain run reads one more array, the mobile fraction, as the last record of each
    // layer.
    const std::string fraction = dual ? constant("0.5") : "";
    return fields({"0"}) + "4143\n" + constant("1.0") + constant("1.0") + constant("1.0") + constant("0.2") +
           constant("1.0") + constant("10.") + constant("0.1") + fraction + constant("0.1") + constant("1.0") +
           constant("0.") + constant("0.3") + constant("10.") + fraction;
}

TEST(Bcf4Read, PseudoSoilTopLayerOfTypeOneBecomesTypeThree) {
    struct Case {
        bool dual;
        float secondary1;   // layer 1: its primary storage, with the mobile fraction once
        // Layer 2 reads its own secondary storage: 0.3, or 0.3 * 0.5 = 0.15 with the mobile
        // fraction.
        float secondary2;
    } cases[] = {{false, 0.2f, 0.3f}, {true, 0.1f, 0.15f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dual);
        Bcf4Fixture f;
        f.grid(2, 1, 2);
        f.s.IDUAL = c.dual ? 1 : 0;
        f.s.NO_FLOW_HEAD = -999.0f;
        f.input(pseudo_soil_input(c.dual));
        f.define();
        f.allocate(5.0);
        f.s.IBOUND()(2) = 0;
        BCF4_READ_STATIC(f.s, f.p);
        const std::vector<std::string> lines = f.listing();
        const std::string notice =
            "          ***LAYCON OF 1 CHANGED TO 3 FOR LAYAVG OF  40 OR 50*** TOP RAISED BY 5, SF2 MADE FROM SF1";
        auto at = std::find(lines.begin(), lines.end(), notice);
        ASSERT_NE(at, lines.end());
        EXPECT_EQ(*(at - 1), " ");
        EXPECT_EQ(f.s.LAYCON[0], 3);
        // Layer 1 has no top record; its top is made from the bottom, 10 + 5 = 15, in the inactive
        // column 2 as well.
        EXPECT_EQ(f.s.TOP()(1), 15.0f);
        EXPECT_EQ(f.s.TOP()(2), 15.0f);
        // Unit cell areas: the capacities equal the coefficients.
        EXPECT_FLOAT_EQ(f.s.STORAGE_SECONDARY()(1), c.secondary1);
        // Each layer has two cells, so index 3 is column 1 of layer 2.
        EXPECT_FLOAT_EQ(f.s.STORAGE_SECONDARY()(3), c.secondary2);
        // The 0.2 that was read has moved to the secondary storage and 0.001 stands in its place.
        // It is the same in both cases, so the mobile fraction does not scale it.
        EXPECT_FLOAT_EQ(f.s.STORAGE_PRIMARY()(1), 0.001f);
        EXPECT_EQ(static_cast<double>(f.s.SATURATION()(2)), static_cast<double>(-999.0f));
        // Head 5 in a cell from 10 to 15 lies below its bottom: just under 0.
        EXPECT_NEAR(static_cast<double>(f.s.SATURATION()(1)), -1e-5, 1e-12);
        // Head 5 halfway up a cell from 0 to 10.
        EXPECT_NEAR(static_cast<double>(f.s.SATURATION()(3)), 0.5, 1e-12);
    }
}

TEST(Bcf4Read, ActiveCellsOfConfinedLayersStartFullySaturated) {
    Bcf4Fixture f;
    f.grid(2, 1, 1);
    f.s.RUN_MODE = 1;   // transport runs track saturation
    f.s.NO_FLOW_HEAD = 1.0e30f;
    f.input(fields({"1"}) + " 0\n" + constant("1.0") + constant("1.0") + constant("1.0") + constant("100."));
    f.define();
    f.allocate();
    f.s.IBOUND()(1) = 0;
    BCF4_READ_STATIC(f.s, f.p);
    // The expected value goes through float because 1.0e30 is not exact in it; a double literal
    // would not compare equal.
    EXPECT_EQ(static_cast<double>(f.s.SATURATION()(1)), static_cast<double>(1.0e30f));
    EXPECT_EQ(static_cast<double>(f.s.SATURATION()(2)), 1.0);
}

TEST(Bcf4Read, SteadyDualDomainRunReadsTheMobileFractionButScalesNoStorage) {
    Bcf4Fixture f;
    f.grid(1, 1, 1);
    f.s.IDUAL = 1;
    // Being steady, the run has no storage records, and the fraction follows directly after the
    // transmissivity.
    f.input(fields({"1"}) + " 0\n" + constant("1.0") + constant("1.0") + constant("1.0") + constant("100.") +
            constant("0.25"));
    f.define_and_read();
    EXPECT_EQ(f.p.MOBILE_FRACTION(f.s)(1), 0.25f);
}


TEST(Bcf4Read, AirPhaseLayersCarryConductivitiesOfTheAir) {
    Bcf4Fixture f;
    f.grid(1, 1, 1);
    // Steady, van Genuchten air phase (option 3), INITW 0: water table, then
    // K, bottom, top and the three soil parameters.
    f.input(fields({"1", "0", "0", "0", "0", "0", "0", "0", "3"}) + "43\n" +
            fields({"1000.", "1.2", "1.0E-3", "1.8E-5", "0", "0", "1.E5", "9.81", "0"}) + constant("1.0") +
            constant("1.0") + constant("1.0") + constant("5.0") + constant("1.0") + constant("0.") + constant("10.") +
            constant("0.1") + constant("2.0") + constant("0.05"));
    f.define_and_read(5.0);
    EXPECT_EQ(f.p.WATER_TABLE_ELEVATION(f.s)(1), 5.0f);
    // K of 1 is multiplied by 1.0E-3 / 1.8E-5 = 55.5556, from the third and fourth values of the
    // second record.
    EXPECT_NEAR(f.s.HYD_COND_ROW()(1), 55.5556, 1e-4);
    EXPECT_EQ(f.p.SOIL_BETA(f.s)(1), 2.0f);
    EXPECT_EQ(f.p.SOIL_RESIDUAL_SAT(f.s)(1), 0.05f);
}

TEST(Bcf4Read, TabularSoilTablesLandInTheirEntriesAndSlabs) {
    Bcf4Fixture f;
    f.grid(1, 1, 2);
    // Steady, tabular water phase (option 5) with 3 entries; layer k, entry p,
    // plane q holds (100k + 10p + q) / 1000, a saturation and a relative
    // permeability within [0, 1].
    std::string text = fields({"1", "0", "0", "0", "0", "0", "0", "0", "5"}) + "3\n4343\n" + constant("1.0") +
                       constant("1.0") + constant("1.0");
    for (int k = 1; k <= 2; ++k) {
        text += constant("1.0") + constant(k == 1 ? "10." : "0.");
        if (k == 1) text += constant("0.1");   // leakance
        text += constant(k == 1 ? "20." : "10.");
        for (int p = 1; p <= 3; ++p) {
            // The number always has three digits, 110 to 232, so putting "0." before it divides by
            // 1000.
            for (int q = 0; q < 3; ++q) text += constant("0." + std::to_string(100 * k + 10 * p + q));
        }
    }
    f.input(text);
    f.define_and_read(5.0);
    // Input option 5 is held as code 3.
    EXPECT_EQ(f.s.SOIL_FUNCTION_CODE, 3);
    View<float> table = f.p.SOIL_TABLE(f.s);
    // 2 cells * 3 entries * 3 planes; a wrong size ends the test before the table is indexed.
    ASSERT_EQ(table.size(), 18u);
    for (int s = 1; s <= 2; ++s) {
        for (int p = 1; p <= 3; ++p) {
            for (int q = 0; q < 3; ++q) {
                // The cell runs fastest, then the entry, then the plane, whereas the input gives
                // all planes of one entry together. For s = 2, p = 1, q = 1 the index is (3 * 2 +
                // 1) + 1 = 8, which holds 0.211.
                EXPECT_EQ(table(((q * 3 + p - 1) * 2 + s - 1) + 1), static_cast<float>(100 * s + 10 * p + q) / 1000.0f)
                    << s << " " << p << " " << q;
            }
        }
    }
}

}  // namespace
}  // namespace pelorin

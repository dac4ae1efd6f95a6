// The land-use property update: the two means, the bed-leakance mean in
// series with the bed, the crop-coefficient exchange inside the potential
// evapotranspiration, the floors of the storage heights, the channel bank
// check and the storage report.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "basic/slots.hpp"
#include "landuse/lup1_fixture.hpp"

namespace pelorin::test {
namespace test_lup1_properties_test {

using LupProperties = LandUseFixture;

TEST(LupAverage, ArithmeticAndLogarithmicMeans) {
    struct Case {
        const char* what;
        std::vector<float> fractions;   // one column, two types
        std::vector<double> values;
        int code;
        double mean;
        std::vector<double> table_after;
    };
    const Case cases[] = {
        {"arithmetic", {0.25f, 0.75f}, {0.02, 0.06}, 0, 0.05, {0.02, 0.06}},
        {"logarithmic", {0.25f, 0.75f}, {0.02, 0.06}, 1, 0.0455901, {0.02, 0.06}},
        {"logarithmic, fractions 0.75 and 0.25", {0.75f, 0.25f}, {0.02, 0.06}, 1, 0.0263215, {0.02, 0.06}},
        {"a table value of 0 is raised to 1e-15 for good", {0.0f, 1.0f}, {0.0, 0.3}, 2, 0.3, {1e-15, 0.3}},
        {"a negative table value is raised too", {0.5f, 0.5f}, {-4.0, 1e-13}, 1, 1e-14, {1e-15, 1e-13}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<double> mean(1), values = c.values;
        LUP1_AVERAGE_PROPERTY(mean, c.fractions, values, 2, 1, c.code);
        EXPECT_NEAR(mean[0], c.mean, 1e-6 * c.mean);
        EXPECT_EQ(values, c.table_after);
    }
}

TEST_F(LupProperties, LeakanceMeanInSeriesWithTheBed) {
    // Cell area 10 x 5 = 50; the bed conductance as read is the bed
    // leakance per unit area times 50.
    struct Case {
        const char* what;
        double bed_leakance;             // per unit area
        std::vector<double> values;      // land-use leakance of the two types
        int code;
        double mean;
    };
    const Case cases[] = {
        {"a leakance of 0 or below keeps the bed", 0.4, {0.0, -1.0}, 0, 0.4},
        {"in series: 0.4 with 0.1 gives 0.08", 0.4, {0.1, 0.0}, 0, 0.5 * 0.08 + 0.5 * 0.4},
        {"logarithmic", 0.4, {0.1, 0.4}, 1, std::pow(10.0, 0.5 * std::log10(0.08) + 0.5 * std::log10(0.2))},
        {"a bed that leaks nothing gives the floor, not a NaN", 0.0, {0.1, 0.2}, 1, 1e-15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fresh(1, 1, true);
        const std::vector<float> fractions = {0.5f, 0.5f};
        const std::vector<double> olfleak = {c.bed_leakance * 50.0};
        std::vector<double> mean(1);
        LUP1_LEAKANCE_MEAN(s, mean, fractions, c.values, 2, c.code, olfleak);
        EXPECT_TRUE(std::isfinite(mean[0]));
        EXPECT_NEAR(mean[0], c.mean, 1e-9 * c.mean);
    }
    fresh(1, 1, true);
    const std::vector<float> fractions = {0.5f, 0.5f};
    const std::vector<double> olfleak = {-0.4 * 50.0}, values = {0.1, 0.0};
    std::vector<double> mean(1);
    const StopOutcome out = run_until_stop([&] { LUP1_LEAKANCE_MEAN(s, mean, fractions, values, 2, 0, olfleak); });
    ASSERT_TRUE(out.stopped);
    EXPECT_EQ(out.status, 1);
    EXPECT_NE(out.console.find("ERROR IN OLF LEAKANCE CALCULATION"), std::string::npos);
}

TEST_F(LupProperties, CropCoefficientExchangedInsideThePotential) {
    struct Case {
        const char* what;
        int iccevt, icet2;
        bool evt_written;
    };
    for (const Case& c : {Case{"the ET package's coefficients", 1, 1, true},
                          Case{"the segmented ET package's when the ET package reads none", 0, 1, false}}) {
        SCOPED_TRACE(c.what);
        fresh();
        s.iunit(slots::IPT) = 31;
        s.INDINS = 1;
        std::vector<float> pet(4, 2.0f), evt(4, 0.5f), et2(4, 0.5f);
        targets.pet_in_use = View<float>(pet.data(), pet.size());
        targets.ICCEVT = c.iccevt;
        targets.ICCET2 = c.icet2;
        targets.CROPCEVT = View<float>(evt.data(), evt.size());
        targets.CROPCET2 = View<float>(et2.data(), et2.size());
        define(lup_options(1, 0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 1, 0}, {0}) + "       0.8\n" +
                   time_record("0.", -1, 1, {"1.0"}),
               c.iccevt, c.icet2);
        LUP1_READ_STATIC(s, p);
        advance(10);
        for (std::size_t k = 0; k < 4; ++k) {
            EXPECT_NEAR(pet[k], 3.2f, 1e-6f);
            EXPECT_FLOAT_EQ(c.evt_written ? evt[k] : et2[k], 0.8f);
            EXPECT_FLOAT_EQ(c.evt_written ? et2[k] : evt[k], 0.5f);
        }
        EXPECT_EQ(p.CROPCOLD, std::vector<float>(4, 0.8f));
    }
}

TEST_F(LupProperties, StorageHeightFloorsBankCheckAndStorageReport) {
    // Two channel segments under overland nodes 1 and 2, both beds at 1.0
    // with a rill of 0.1; overland beds at 1.0. Segment 1's bank lies 0.2
    // above its bed, segment 2's below it. The new overland rill height is
    // 0.5, the obstruction height averages to 0.
    fresh(1, 2, true);
    const int n = 2;
    const std::size_t base = s.ws.X.size();
    s.MXCHN = n;
    s.MXCHN_DIM = n;
    s.CHF_ARRAYS_RESERVED = 1;
    s.CHF_SEGPROP_AT = static_cast<int>(base) + 1;
    s.CHF_GW_CONNECT_AT = s.CHF_SEGPROP_AT + 2 * 11 * n;
    s.ws.X.resize(base + 2 * 11 * n + n, 0.0f);
    DoubleView bed = s.SEGPROP_COLUMN(5), bank = s.SEGPROP_COLUMN(8), rill = s.SEGPROP_COLUMN(10);
    for (std::size_t k = 1; k <= 2; ++k) {
        bed(k) = 1.0;
        rill(k) = 0.1;
        s.GW_CONNECT()(k) = static_cast<std::int32_t>(k);
        s.OLF_STATIC_PLANE(1)(k) = 1.0;
    }
    bank(1) = 1.2;
    bank(2) = 0.9;
    targets.overland = &olf;
    define_and_read(lup_options(1, 0, 0, 0, {0, 0, 0, 1, 1, 0, 0, 0, 0}, {0, 0}) + "       0.5       0.0\n" +
                    time_record("0.", -1, 1, {"1.0"}));
    advance(10);
    EXPECT_DOUBLE_EQ(s.OLF_STATIC_PLANE(5).get(1), 0.5);
    EXPECT_DOUBLE_EQ(s.OLF_STATIC_PLANE(6).get(1), 1.0e-9);
    EXPECT_DOUBLE_EQ(bank.get(1), 1.5);
    EXPECT_DOUBLE_EQ(bank.get(2), 1.5);
    const std::vector<std::string> warnings = listing_lines_with("BANK ELEVATION BELOW BOTTOM");
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0], "     ***WARNING, BANK ELEVATION BELOW BOTTOM, CHANGED FROM   0.900000     TO    1.50000    "
                           " CHANNEL SEGMENT NO =         2 OLF NODE =         2");
    // Heads at the beds: before, the depth over the band of the read
    // heights (0 each); after, the smoothed depth below a band of 0.5 +
    // 1e-9, with slope 1e-11 nearly 0. The change is reported.
    EXPECT_EQ(listing_lines_with("*** CHANGING RILL AND EXCLUSION STORAGE HEIGHTS HAS CHANGED NET VOLUME IN STORAGE BY")
                  .size(),
              1u);
    // An obstruction height averaged to 0 with a rill height averaged to 0.
    fresh(1, 1, true);
    targets.overland = &olf;
    define_and_read(lup_options(1, 0, 0, 0, {0, 0, 0, 1, 1, 0, 0, 0, 0}, {0, 0}) + "       0.0       0.0\n" +
                    time_record("0.", -1, 1, {"1.0"}));
    advance(10);
    EXPECT_DOUBLE_EQ(s.OLF_STATIC_PLANE(5).get(1), 1.0e-6);
    EXPECT_DOUBLE_EQ(s.OLF_STATIC_PLANE(6).get(1), 1.0e-9);
}

TEST_F(LupProperties, ArraysPrintedOnlyWhenARecordWasReadAndIprnluIsSet) {
    // The bed leakance of two types (0.1 and none) over a bed of 0.4 per
    // unit area: at 25 a quarter of type 2, at 50 a half.
    for (const int iprnlu : {1, 0}) {
        SCOPED_TRACE(iprnlu);
        fresh();
        for (std::size_t k = 1; k <= 4; ++k) s.OLF_STATIC_PLANE(4)(k) = 0.4 * 50.0;
        define_and_read(lup_options(2, iprnlu, 0, 0, {0, 0, 1, 0, 0, 0, 0, 0, 0}, {0}) + "       0.1\n       0.0\n" +
                        time_record("0.", 0, 1, {"1.0", "0.0"}) + time_record("100.", 0, 1, {"0.0", "1.0"}));
        const std::size_t echoed = listing_lines_with("BOTTOM LEAKANCE (OLF)").size();   // the option echo
        advance(25);
        const std::size_t printed = listing_lines_with("BOTTOM LEAKANCE (OLF)").size();
        EXPECT_EQ(printed > echoed, iprnlu != 0);
        EXPECT_NEAR(s.OLF_STATIC_PLANE(4).get(3), (0.75 * 0.08 + 0.25 * 0.4) * 50.0, 1e-9);
        advance(50, 1, 2);
        EXPECT_EQ(listing_lines_with("BOTTOM LEAKANCE (OLF)").size(), printed);
        EXPECT_NEAR(s.OLF_STATIC_PLANE(4).get(3), (0.5 * 0.08 + 0.5 * 0.4) * 50.0, 1e-9);
        EXPECT_EQ(listing_lines_with("** ALL LAND USE PARAMATERS UPDATED **").size(), 2u);
    }
}

}  // namespace test_lup1_properties_test
}  // namespace pelorin::test

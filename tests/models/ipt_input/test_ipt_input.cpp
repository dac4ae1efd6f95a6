// Interception and complex-ET input on a 2 x 2 x 2 model of two pseudo-soil
// layers (layer 1 from 8 to 10, layer 2 from 4 to 8), DELR 10 and 20, DELC 5
// and 8: the columns (1,1), (1,2), (2,1), (2,2) have the areas 50, 100, 80
// and 160. Column (1,1) is active in both layers, (1,2) inactive, (2,1)
// fixed in both layers, (2,2) active below an inactive top cell. A flow-only
// run with the recharge package on (no recharge) and the global solver.
//
// The interception file (r.ipt): INDINS 1, INDETR 2, IPET 1, IEVAPOS 0, no
// units, no zones, ITC3EP 1, IFRACIPT 0. Period 1 reads everything (flags
// 1 1 1 1 1 1) with formula indices 1 2 / 3 1 (mass transfer, Penman-
// Monteith, as read, mass transfer) and crop coefficient 2; period 2 (flags
// -1 2 0 -1 -1 1) doubles the leaf area index, keeps the potential and the
// ET parameters and reads crop coefficient 1.
//
// The driver's define and read passes run in-process, then the period
// input of the basic model, the recharge and the interception packages in
// the period loop's order (the interception step, the complex-ET terms and
// the budgets that follow in a run have fixtures of their own:
// ipt_canopy_bucket, ipt_complex_et_column).
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "basic/bas5.hpp"
#include "basic/slots.hpp"
#include "boundaries/rsf4.hpp"
#include "driver/passes.hpp"
#include "driver/startup.hpp"
#include "driver/step_phases.hpp"
#include "landuse/ipt1.hpp"
#include "support/flow_model_run.hpp"
#include "support/listing_check.hpp"
#include "support/test_support.hpp"
#include "utilities/fortran_io.hpp"

namespace pelorin::test {
namespace ipt_input_test {

namespace fs = std::filesystem;

const char* const FIXTURE = "tests/models/ipt_input";
const std::array<float, 4> DELR_OF = {10.0f, 20.0f, 10.0f, 20.0f};
const std::array<float, 4> DELC_OF = {5.0f, 5.0f, 8.0f, 8.0f};
float area(std::size_t c) { return DELR_OF[c] * DELC_OF[c]; }

// The fixture's tops and bottoms by layer.
const std::array<float, 2> TOP_OF = {10.0f, 8.0f};
const std::array<float, 2> BOTTOM_OF = {8.0f, 4.0f};

::testing::AssertionResult close(double actual, double expected, double relative = 1e-6) {
    if (std::fabs(actual - expected) <= relative * std::fabs(expected) + 1e-30) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << actual << " is not " << expected << " within " << relative << " relative";
}

std::string right(int value, int width) {
    std::string t = std::to_string(value);
    return std::string(static_cast<std::size_t>(std::max(0, width - static_cast<int>(t.size()))), ' ') + t;
}

// The model copied (and edited), taken through the driver's passes.
struct IptRun {
    explicit IptRun(const std::function<void(const fs::path&)>& edit = {}) : m(FIXTURE, edit) {}

    // Naming, the basic model's definition, the define and read passes,
    // then the period input of the first `periods` stress periods.
    StopOutcome through(int periods) {
        return run_until_stop([&] {
            NAME_RUN(s, {"3", "ipt.nam"});
            BAS5_DEFINE(s);
            define_pass(s, pk, m.state);
            read_pass(s, pk, m.state);
            for (int k = 1; k <= periods; ++k) period(k);
        });
    }
    // The basic model's definition, then IPT1_ALLOCATE alone, after `adjust`.
    StopOutcome define_alone(const std::function<void(SharedData&)>& adjust) {
        return run_until_stop([&] {
            NAME_RUN(s, {"3", "ipt.nam"});
            BAS5_DEFINE(s);
            adjust(s);
            IPT1_ALLOCATE(s, pk.ipt1);
        });
    }
    void period(int k) {
        s.KPER = k;
        BAS5_READ_PERIOD(s);
        RSF4_READ_PERIOD(s, pk.rsf4);
        if (s.iunit(slots::IPT) >= 1) IPT1_READ_PERIOD(s, pk.ipt1);
    }
    StopOutcome next_period(int k) {
        return run_until_stop([&] { period(k); });
    }

    static std::vector<float> values(View<float> v) { return {v.begin(), v.end()}; }

    FlowModelRun m;
    SharedData& s = m.s;
    Packages& pk = m.pk;
    InterceptionPackage& p = m.pk.ipt1;
};

void edit_file(const fs::path& dir, const std::string& file, const std::string& from, const std::string& to) {
    replace_in_file(dir / file, from, to);
}

// The period-2 records of the fixture, replaced whole by the variants.
const std::string PERIOD_2 = "        -1         2         0        -1        -1         1\n       2.0\nCONSTANT 1.0\n";
const std::string OPTIONS = "         1         2         1         0         0         0         0         1         0         0         0";

// The formula index and the meteorological input of period 1.
const std::string FORMULA_RECORDS =
    "INTERNAL 1 (FREE) -1\n1 2\n3 1\n"
    "       1.2     101.3     0.622      2.34     0.002\n"
    "INTERNAL 1.0 (FREE) -1\n0.002 0.003\n0.004 0.005\n"
    "INTERNAL 1.0 (FREE) -1\n2.0 3.0\n4.0 2.5\n"
    "    2450.0     1.013       1.4      20.0     -50.0     400.0      20.0       2.0       2.0\n"
    "INTERNAL 1.0 (FREE) -1\n0.12 0.5\n0.3 0.2\n"
    "INTERNAL 1.0 (FREE) -1\n70.0 50.0\n60.0 80.0\n";

std::string options_with(int field, int value) {
    std::string line = OPTIONS;
    line.replace(static_cast<std::size_t>(10 * (field - 1)), 10, right(value, 10));
    return line;
}

// ---------------------------------------------------------------- hand values of the formulas

// The first constant record and the per-unit-area potential of the mass-
// transfer formula, 4-byte: RHOA q coefficient wind.
float mass_transfer(float coefficient, float wind) {
    const float RHOA = 1.2f, PA = 101.3f, EPSA = 0.622f, VPSAT = 2.34f, RELHUM = 0.002f;
    const float q = EPSA * VPSAT / (PA - (1.0f - EPSA) * VPSAT) - VPSAT * RELHUM;
    return RHOA * q * coefficient * wind;
}

// Aerodynamic resistance at crop height h and wind speed u (ZU = ZE = 2),
// 8-byte, as stored (4-byte).
float resistance(float h, float u) {
    const double hd = h, ud = u;
    return static_cast<float>(std::log((2.0 - 0.67 * hd) / (0.123 * hd)) * std::log((2.0 - 0.67 * hd) / (0.0123 * hd)) /
                              (0.1681 * ud));
}

// The Penman-Monteith form with the second record (HLAT 2450, SPHT 1.013,
// VAPAIR 1.4, TG 20, RL -50, RS 400, GEE 20): the slope 4098 VPSAT/(TG +
// 237.3) in 4-byte arithmetic, the rest in 8-byte.
float penman_monteith(float h, float u, float canopy_resistance) {
    const float slope = 4098.0f * 2.34f / (20.0f + 237.3f);
    const double ra = resistance(h, u);
    const double hlat = 2450.0;
    const double numerator = (1.2 * static_cast<double>(1.013f) / ra) * (static_cast<double>(2.34f) - 1.4f) +
                             (-50.0 + 400.0 - 20.0) * slope;
    const double denominator = (canopy_resistance / ra + 1.0) * hlat + slope;
    return static_cast<float>(numerator / denominator / hlat);
}

// Per unit area, by column: formula indices 1 2 / 3 1 over the coefficients
// 0.002 0.003 / 0.004 0.005, winds 2 3 / 4 2.5, crop heights 0.12 0.5 / 0.3
// 0.2, canopy resistances 70 50 / 60 80 and the potential 0.006 as read in
// column (2,1).
std::array<float, 4> formula_values() {
    return {mass_transfer(0.002f, 2.0f), penman_monteith(0.5f, 3.0f, 50.0f), 0.006f, mass_transfer(0.005f, 2.5f)};
}

// ---------------------------------------------------------------- listing

TEST(IptInput, ListingEchoesOptionsElementCountAndPeriodNotices) {
    IptRun r;
    const StopOutcome out = r.through(2);
    ASSERT_FALSE(out.stopped) << out.console;
    const auto lst = r.m.listing();
    // Seven column arrays, the root distribution, the transpiration
    // fraction, C1 to C3, six thresholds, the soil evaporation distribution
    // of NLAY + 1 planes, the work vectors (one 4-byte and five 8-byte
    // vectors of NLAY + 1 places, the saturations of NLAY 8-byte places),
    // the crop coefficient, the formula index and the wind speed.
    const int column = 4, cells = 8, places = 3;
    const int elements = 7 * column + cells + column + 3 * column + 6 * cells + places * column +
                         (places + 2 * places + 2 * places + 2 * 2 + 2 * places + 2 * places) + 3 * column;
    const std::string banner = "0IPT1 -- INTERCEPTION AND COMPLEX ET PACKAGE VER 1 INPUT READ FROM UNIT 31";
    EXPECT_TRUE(has_blocks_in_order(
        lst, {{banner, "INTERCEPTION AND COMPLEX ET OF THE 2 X 2 X 2 MODEL",
               " INDEX FOR USING INTERCEPTION STORAGE .....(INDINS)  =  " + right(1, 13),
               " INDEX FOR USING COMPLEX ET SCHEME ........(INDETR)  =  " + right(2, 13),
               " ...... =3 IF INPUT THETA (FC,WP,O,& AN) ARE SUCTION PRESSURES",
               " ...... =2 IF INPUT THETA (FC,WP,O,& AN) ARE SATURATIONS",
               " ...... =1 IF THETA (FC,WP,O,& AN) ARE MOISTURE CONTENTS",
               " ...... =0 IF COMPLEX ET SCHEMES ARE NOT USED",
               " INDEX FOR CALCULATING POTENTIAL ET .........(IPET)  =  " + right(1, 13),
               " INDEX FOR CHOOSING EVAPORATION SCHEME ...(IEVAPOS)  =  " + right(0, 13),
               " TRANSPORT MASS REMOVAL INDEX ...........(IFRACIPT)  =  " + right(0, 10),
               " OPTION FOR USING C3EP EXPONENT ...........(ITC3EP)  =  " + right(1, 13),
               " " + right(elements, 10) + " ELEMENTS IN X ARRAY ARE USED FOR INTERCEPTION AND COMPLEX ET PACKAGE"},
              {banner},
              {banner, "   ***** READING TRANSIENT INTERCEPTION AND ET DATA",
               "   ------------------------------------------------"},
              {" DENSITY OF AIR (RHOA) ............................  =    0.12000E+01",
               " ATMOSPHERIC PRESSURE FOR ET CALCULATION (PA)......  =    0.10130E+03",
               " RATIO OF MOL.WT. OF H2O VAPOR TO DRY AIR (EPSA)...  =    0.62200E+00",
               " SATURATED VAPOR PRESSURE (VPSAT) .................  =    0.23400E+01",
               " RELATIVE HUMIDITY (RELHUM) .......................  =    0.20000E-02"},
              {" LATENT HEAT OF VAPORIZATION OF WATER (HLAT).......  =    0.24500E+04",
               " SPECIFIC HEAT OF AIR AT CONST. PRESSURE (SPHT)....  =    0.10130E+01",
               " VAPOR PRESSURE OF AIR (VAPAIR) ...................  =    0.14000E+01",
               " MEAN GROUND TEMPERATURE (TG) .....................  =    0.20000E+02",
               " NET LONGWAVE RADIATION (RL) ......................  =   -0.50000E+02",
               " NET SHORTWAVE RADIATION (RS) .....................  =    0.40000E+03",
               " NET ENERGY LOSSES TO GROUND (GEE).................  =    0.20000E+02",
               " HEIGHT OF WIND SPEED MEASUREMENT (ZU).............  =    0.20000E+01",
               " HEIGHT OF HUMIDITY MEASUREMENT (ZE) ..............  =    0.20000E+01"},
              {banner, "   ***** READING TRANSIENT INTERCEPTION AND ET DATA",
               "   ------------------------------------------------",
               "0REUSING PRECIPITATION FROM LAST STRESS PERIOD",
               "          MULTIPLYING FACTOR ON ELAI ARRAY........... (ELAIF) =     2.00000",
               "0REUSING POT. EVT. DATA FROM LAST STRESS PERIOD", "0REUSING ET PARAMETERS FROM LAST STRESS PERIOD",
               "0REUSING RDFI PARAMETERS FROM LAST STRESS PERIOD"}}))
        << joined(lst);
    EXPECT_EQ(elements, r.p.elements_reserved);
    // The constants are read only in the period that reads a potential.
    int constant_echoes = 0;
    for (const std::string& line : lst) constant_echoes += line.rfind(" DENSITY OF AIR (RHOA)", 0) == 0 ? 1 : 0;
    EXPECT_EQ(constant_echoes, 1);
}

// Save units (interception 51, complex ET 52, storage height 53, mass
// fluxes 54) and two ET zones: announced and opened; the mass unit only in
// a transport run, and only together with the complex-ET unit.
TEST(IptInput, SaveUnitsAndZonesAreAnnouncedAndOpened) {
    std::string options = OPTIONS;
    for (const auto& [field, value] : {std::pair{5, 51}, {6, 52}, {7, 2}, {9, 53}, {11, 54}})
        options.replace(static_cast<std::size_t>(10 * (field - 1)), 10, right(value, 10));
    const std::vector<std::string> units = {" INTERCEPTION CBC FLUXES WILL BE SAVED ON UNIT 51",
                                            " INTERCEPTION STORAGE HEIGHT WILL BE SAVED ON UNIT 53",
                                            " EVAPOTRANSPIRATION FLUXES WILL BE SAVED ON UNIT 52"};
    const std::vector<std::string> zones = {",ET INPUT ZONALLY, IN TIME-SERIES TABLE",
                                            "MAXIMUM NUMBER OF ZONES OF ET IN SIMULATION IS          2"};
    for (const bool transport : {false, true}) {
        IptRun r([&](const fs::path& dir) { edit_file(dir, "r.ipt", OPTIONS, options); });
        const StopOutcome out = r.define_alone([transport](SharedData& s) { s.RUN_MODE = transport ? 1 : 0; });
        ASSERT_FALSE(out.stopped) << out.console;
        std::vector<std::string> block = units;
        if (transport) block.push_back(" CELL-BY-CELL FLUX TERMS WILL BE RECORDED ON UNIT 54");
        block.insert(block.end(), zones.begin(), zones.end());
        const auto lst = r.m.listing();
        EXPECT_GE(find_block(lst, block), 0) << transport << "\n" << joined(lst);
        for (const int unit : {51, 52, 53}) EXPECT_TRUE(fio::is_connected(unit)) << unit;
        EXPECT_EQ(fio::is_connected(54), transport);
        // The zone index and the zone rates join the reservation.
        EXPECT_EQ(r.p.elements_reserved, 155 + 4 + 2);
        EXPECT_EQ(r.s.IPT_ET_SERIES_SWITCH, 1);
    }
}

// The precipitation of the recharge series, the other factor records and
// the reuse of the crop coefficients.
TEST(IptInput, PeriodNoticesOfTheRechargeSeriesAndTheFactors) {
    struct Case {
        const char* what;
        std::string period_2;
        std::vector<std::vector<std::string>> blocks;
        double precipitation_factor;   // period 2 over period 1
    };
    const Case cases[] = {
        {"precipitation from the recharge series, PET scaled",
         "         3         1         2        -1        -1        -1\n"
         "INTERNAL 1.0 (FREE) -1\n1.0 1.0\n1.0 1.0\n"
         "       3.0\n" + FORMULA_RECORDS,
         {{"0PRECIPITATION DATA COMES FROM THE RCH PACKAGE"},
          {"          MULTIPLYING FACTOR ON PET ARRAYS .............(EPF) =     3.00000"},
          {"0REUSING ET PARAMETERS FROM LAST STRESS PERIOD", "0REUSING RDFI PARAMETERS FROM LAST STRESS PERIOD",
           "0REUSING CROPC FROM LAST STRESS PERIOD"}},
         1.0},
        {"precipitation scaled", "         2        -1        -1        -1        -1        -1\n      0.25\n",
         {{"          MULTIPLYING FACTOR ON PRECIPITATION ARRAY (PRECIPF) =    0.250000",
           "0REUSING LEAF AREA INDEX FROM LAST STRESS PERIOD", "0REUSING POT. EVT. DATA FROM LAST STRESS PERIOD"}},
         0.25},
    };
    for (const Case& k : cases) {
        IptRun r([&](const fs::path& dir) { edit_file(dir, "r.ipt", PERIOD_2, k.period_2); });
        StopOutcome out = r.through(1);
        ASSERT_FALSE(out.stopped) << k.what << out.console;
        const auto precipitation1 = IptRun::values(r.p.IPT_PRECIPITATION(r.s));
        out = r.next_period(2);
        ASSERT_FALSE(out.stopped) << k.what << out.console;
        const auto lst = r.m.listing();
        EXPECT_TRUE(has_blocks_in_order(lst, k.blocks)) << k.what << "\n" << joined(lst);
        for (std::size_t c = 0; c < 4; ++c)
            EXPECT_TRUE(close(r.p.IPT_PRECIPITATION(r.s)(c + 1), precipitation1[c] * k.precipitation_factor))
                << k.what << c;
    }
}

// ---------------------------------------------------------------- arrays

TEST(IptInput, StaticAndPeriodArraysAgainstHandValues) {
    IptRun r;
    StopOutcome out = r.through(0);
    ASSERT_FALSE(out.stopped) << out.console;
    SharedData& s = r.s;
    InterceptionPackage& p = r.p;

    // Static input. Columns (1,2) inactive and (2,1) fixed only do not take part.
    EXPECT_EQ(p.IBNDIPT, (std::vector<std::int32_t>{1, 0, 0, 1}));
    const auto canopy = IptRun::values(p.IPT_CANOPY_PARAMETER(s));
    const auto storage = IptRun::values(p.IPT_STORAGE(s));
    const std::array<float, 4> initial = {0.001f, 0.0f, 0.0005f, 0.002f};
    for (std::size_t c = 0; c < 4; ++c) {
        EXPECT_TRUE(close(canopy[c], 0.002 * area(c))) << c;
        EXPECT_TRUE(close(storage[c], initial[c] * area(c))) << c;
        EXPECT_EQ(p.IPT_STORAGE_OLD(s)(c + 1), 0.0f) << c;
    }
    // INDETR 2: the thresholds as read; the overland plane of the soil
    // evaporation distribution stays 0 without overland flow.
    const View<float> distribution = p.IPT_SOIL_EVAP_DISTRIBUTION(s);
    for (std::size_t c = 1; c <= 4; ++c) {
        EXPECT_EQ(distribution(c), 0.7f);
        EXPECT_EQ(distribution(4 + c), 0.3f);
        EXPECT_EQ(distribution(8 + c), 0.0f);
        EXPECT_EQ(p.IPT_FIELD_CAPACITY(s)(c), 0.35f);
        EXPECT_EQ(p.IPT_WILTING_POINT(s)(4 + c), 0.12f);
        EXPECT_EQ(p.IPT_EVAPORATION_LIMIT(s)(4 + c), 0.04f);
    }
    EXPECT_EQ(IptRun::values(p.IPT_OXIC_LIMIT(s)), (std::vector<float>{0.2f, 0.2f, 0.3f, 0.2f, 0.28f, 0.28f, 0.28f, 0.28f}));
    EXPECT_EQ(IptRun::values(p.IPT_ENERGY_LIMIT(s)), (std::vector<float>{-0.5f, 0.25f, 0.25f, 0.25f, 0.2f, 0.2f, 0.2f, 0.2f}));

    // Period 1: precipitation and potential times the area; the crop
    // coefficient 2 folded in; f = min(1, 0.15 LAI + 0.2) for LAI 2 3 4 5.
    out = r.next_period(1);
    ASSERT_FALSE(out.stopped) << out.console;
    const std::array<float, 4> precipitation = {0.01f, 0.02f, 0.03f, 0.04f};
    const std::array<float, 4> lai = {2.0f, 3.0f, 4.0f, 5.0f};
    const std::array<float, 4> fraction = {0.5f, 0.65f, 0.8f, 0.95f};
    for (std::size_t c = 0; c < 4; ++c) {
        EXPECT_TRUE(close(p.IPT_PRECIPITATION(s)(c + 1), precipitation[c] * area(c))) << c;
        EXPECT_EQ(p.IPT_LAI(s)(c + 1), lai[c]) << c;
        EXPECT_TRUE(close(p.IPT_TRANSPIRATION_FRACTION(s)(c + 1), fraction[c])) << c;
        EXPECT_EQ(p.IPT_C3(s)(c + 1), 2.0f) << c;   // ITC3EP 1: as read
        EXPECT_EQ(p.IPT_CROP_COEFFICIENT(s)(c + 1), 2.0f) << c;
        EXPECT_EQ(p.IPT_ROOT_DISTRIBUTION(s)(c + 1), 0.6f) << c;
        EXPECT_EQ(p.IPT_ROOT_DISTRIBUTION(s)(c + 5), 0.4f) << c;
    }
    const auto pet1 = IptRun::values(p.IPT_PET(s));

    // Period 2: the leaf area index doubled, the transpiration fraction kept
    // (C1 to C3 reused); the potential reused with crop coefficient 1: the
    // old coefficient divided out, the new one multiplied in.
    out = r.next_period(2);
    ASSERT_FALSE(out.stopped) << out.console;
    for (std::size_t c = 0; c < 4; ++c) {
        EXPECT_EQ(p.IPT_LAI(s)(c + 1), 2.0f * lai[c]) << c;
        EXPECT_TRUE(close(p.IPT_TRANSPIRATION_FRACTION(s)(c + 1), fraction[c])) << c;
        EXPECT_TRUE(close(p.IPT_PRECIPITATION(s)(c + 1), precipitation[c] * area(c))) << c;
        EXPECT_EQ(p.IPT_CROP_COEFFICIENT(s)(c + 1), 1.0f) << c;
        EXPECT_TRUE(close(p.IPT_PET(s)(c + 1), pet1[c] / 2.0)) << c;
    }
}

TEST(IptInput, PotentialEvapotranspirationOfBothFormulas) {
    IptRun r;
    const StopOutcome out = r.through(1);
    ASSERT_FALSE(out.stopped) << out.console;
    const auto per_area = formula_values();
    for (std::size_t c = 0; c < 4; ++c)
        EXPECT_TRUE(close(r.p.IPT_PET(r.s)(c + 1), per_area[c] * 2.0 * area(c))) << "column " << c + 1;
    // The wind speed is overwritten by the aerodynamic resistance in every column.
    const std::array<float, 4> h = {0.12f, 0.5f, 0.3f, 0.2f}, u = {2.0f, 3.0f, 4.0f, 2.5f};
    for (std::size_t c = 0; c < 4; ++c) EXPECT_TRUE(close(r.p.IPT_WIND_SPEED(r.s)(c + 1), resistance(h[c], u[c]))) << c;
}

// With the basic model's FREE option the option, flag and constant records
// are words (missing words read as 0); the factor records keep their fixed
// columns. The arrays come out as from the fixed form.
TEST(IptInput, FreeFormRecordsAreReadAsWords) {
    IptRun fixed;
    StopOutcome out = fixed.through(2);
    ASSERT_FALSE(out.stopped) << out.console;
    IptRun free([](const fs::path& dir) {
        edit_file(dir, "r.bas", "\n\n         1         0", "\nFREE\n         1         0");
        edit_file(dir, "r.bcf", "4343", "43 43");
        edit_file(dir, "r.ipt", OPTIONS, "1,2 1 0 0 0 0 1");
        edit_file(dir, "r.ipt", "         1         1         1         1         1         1", "1 1 1 1 1 1");
        edit_file(dir, "r.ipt", "       1.2     101.3     0.622      2.34     0.002", "1.2 101.3 0.622 2.34 .002");
        edit_file(dir, "r.ipt", "        -1         2         0        -1        -1         1", "-1 2 0 -1 -1 1");
    });
    out = free.through(2);
    ASSERT_FALSE(out.stopped) << out.console;
    EXPECT_EQ(free.s.FREE_FORMAT_FLAG, 1);
    EXPECT_EQ(free.p.ITC3EP, 1);
    EXPECT_EQ(free.p.IPT_MASS_CBC_UNIT, 0);
    EXPECT_EQ(IptRun::values(free.p.IPT_PET(free.s)), IptRun::values(fixed.p.IPT_PET(fixed.s)));
    EXPECT_EQ(IptRun::values(free.p.IPT_LAI(free.s)), IptRun::values(fixed.p.IPT_LAI(fixed.s)));
    EXPECT_EQ(IptRun::values(free.p.IPT_WIND_SPEED(free.s)), IptRun::values(fixed.p.IPT_WIND_SPEED(fixed.s)));
}

// Variants of period 2 against period 1: the crop coefficient folding, a
// scaled potential with new formula values, and the exponent constant.
TEST(IptInput, CropCoefficientFoldingAndScaledPotentials) {
    const auto per_area = formula_values();
    struct Case {
        const char* what;
        std::string period_2;
        std::function<double(std::size_t c, float pet1)> pet2;
        float crop2;
    };
    const Case cases[] = {
        {"crop flag 0: coefficients 1.0, the doubled potential stays",
         "        -1        -1         0        -1        -1         0\n", [](std::size_t, float pet1) { return pet1; },
         1.0f},
        {"crop 3 on a reused potential", "        -1        -1         0        -1        -1         1\nCONSTANT 3.0\n",
         [](std::size_t, float pet1) { return pet1 / 2.0 * 3.0; }, 3.0f},
        {"crop reused: the potential as it was", "        -1        -1        -1        -1        -1        -1\n",
         [](std::size_t, float pet1) { return pet1; }, 2.0f},
        // EPF 3 scales the potential kept from period 1; the formula columns
        // take their new per-area values times the new crop coefficient and
        // the area, like a potential read.
        {"scaled potential with formulas",
         "        -1        -1         2        -1        -1         1\n       3.0\n" + FORMULA_RECORDS + "CONSTANT 1.0\n",
         [per_area](std::size_t c, float pet1) -> double {
             return c == 2 ? pet1 * 3.0 / 2.0 : per_area[c] * static_cast<double>(area(c));
         },
         1.0f},
    };
    for (const Case& k : cases) {
        IptRun r([&](const fs::path& dir) { edit_file(dir, "r.ipt", PERIOD_2, k.period_2); });
        StopOutcome out = r.through(1);
        ASSERT_FALSE(out.stopped) << k.what << out.console;
        const auto pet1 = IptRun::values(r.p.IPT_PET(r.s));
        out = r.next_period(2);
        ASSERT_FALSE(out.stopped) << k.what << out.console;
        for (std::size_t c = 0; c < 4; ++c) {
            EXPECT_TRUE(close(r.p.IPT_PET(r.s)(c + 1), k.pet2(c, pet1[c]))) << k.what << ", column " << c + 1;
            EXPECT_EQ(r.p.IPT_CROP_COEFFICIENT(r.s)(c + 1), k.crop2) << k.what;
        }
    }
}

TEST(IptInput, ExponentConstantTakesTheAreaWhenItIsDividedByThePotential) {
    IptRun r([](const fs::path& dir) { edit_file(dir, "r.ipt", OPTIONS, options_with(8, 0)); });
    const StopOutcome out = r.through(1);
    ASSERT_FALSE(out.stopped) << out.console;
    for (std::size_t c = 0; c < 4; ++c) EXPECT_TRUE(close(r.p.IPT_C3(r.s)(c + 1), 2.0 * area(c))) << c;
}

// ---------------------------------------------------------------- thresholds

// Pseudo-soil saturation on the middle branch of the curve, at the suction
// psi below the top of a cell from `bottom` to `top`.
double pseudo_soil(float psi, float top, float bottom) {
    const double x = (static_cast<double>(top) - psi - bottom) / (top - bottom);
    EXPECT_TRUE(x >= 0.00202 && x <= 0.99798) << x;
    return (x - 0.5) * 1.002024088673604 + 0.5;
}

// Van Genuchten with alpha 2, n 2, residual 0.1.
double van_genuchten(float psi) {
    const double a = 2.0 * psi;
    return 0.1 + 0.9 / std::pow(1.0 + a * a, 0.5);
}

TEST(IptInput, ThresholdsBecomeSaturations) {
    // Cells as read: layer, column index 0..3 (row fastest within layer):
    // IBOUND 1 0 / -1 0 and 1 0 / -1 1; the static input gives, layer by
    // layer, field capacity 0.35 / 0.3, wilting point 0.1 / 0.12, oxic limit
    // 0.2 0.2 0.3 0.2 / 0.28, anoxic point 0.200005 0.2 0.9 0.2 / 0.85,
    // energy limit -0.5 0.25 0.25 0.25 / 0.2, evaporation limit 0.05 / 0.04.
    const std::array<std::array<int, 4>, 2> ibound = {{{1, 0, -1, 0}, {1, 0, -1, 1}}};
    struct Read {
        std::array<std::array<float, 4>, 2> fc, wp, ox, an, en, el;
    };
    const Read in = {{{{0.35f, 0.35f, 0.35f, 0.35f}, {0.3f, 0.3f, 0.3f, 0.3f}}},
                     {{{0.1f, 0.1f, 0.1f, 0.1f}, {0.12f, 0.12f, 0.12f, 0.12f}}},
                     {{{0.2f, 0.2f, 0.3f, 0.2f}, {0.28f, 0.28f, 0.28f, 0.28f}}},
                     {{{0.200005f, 0.2f, 0.9f, 0.2f}, {0.85f, 0.85f, 0.85f, 0.85f}}},
                     {{{-0.5f, 0.25f, 0.25f, 0.25f}, {0.2f, 0.2f, 0.2f, 0.2f}}},
                     {{{0.05f, 0.05f, 0.05f, 0.05f}, {0.04f, 0.04f, 0.04f, 0.04f}}}};
    // Secondary storage per unit area of the transient fixture.
    const std::array<std::array<float, 4>, 2> secondary = {{{0.25f, 0.5f, 0.2f, 0.4f}, {0.3f, 0.3f, 0.3f, 0.5f}}};

    using Rule = std::function<double(int k, std::size_t c, float value, int which)>;
    // which: 0 field capacity, 1 wilting, 2 oxic, 3 anoxic, 4 energy, 5 evaporation.
    const Rule as_read = [](int, std::size_t, float v, int) { return v; };
    const Rule moisture = [&](int k, std::size_t c, float v, int) {
        const float a = DELR_OF[c] * DELC_OF[c];
        const float stored = secondary[k][c] * DELR_OF[c] * DELC_OF[c];
        return static_cast<double>(v * a / stored);
    };
    const std::array<float, 6> never = {1.6f, 1.5f, 1.7f, 1.8f, 1.5f, 1.6f};
    auto suction_rule = [&](std::function<double(int, float)> saturation) -> Rule {
        return [&, saturation](int k, std::size_t c, float v, int which) -> double {
            if (ibound[k][c] == 0) return v;
            const bool equal_limits = std::fabs(in.ox[k][c] - in.an[k][c]) < 1.0e-5f;
            if (equal_limits && (which == 2 || which == 3)) return never[which];
            if (v < -1.0e-5f) return never[which];
            return saturation(k, v);
        };
    };
    const Rule pseudo = suction_rule([](int k, float v) { return pseudo_soil(v, TOP_OF[k], BOTTOM_OF[k]); });
    const Rule soil = suction_rule([](int, float v) { return van_genuchten(v); });

    struct Case {
        const char* what;
        const char* indetr;
        const char* bcf;   // file named by the name file
        Rule rule;
    };
    const Case cases[] = {
        {"INDETR 1, transient: over the drainable porosity", "1", "r.bcf", moisture},
        {"INDETR 1, steady: as read", "1", "steady.bcf", as_read},
        {"INDETR 2: as read", "2", "r.bcf", as_read},
        {"INDETR 3, pseudo-soil curve", "3", "r.bcf", pseudo},
        {"INDETR 3, van Genuchten", "3", "vg.bcf", soil},
    };
    for (const Case& k : cases) {
        IptRun r([&](const fs::path& dir) {
            edit_file(dir, "r.ipt", OPTIONS, options_with(2, std::stoi(k.indetr)));
            edit_file(dir, "ipt.nam", "BCF 11 r.bcf", std::string("BCF 11 ") + k.bcf);
        });
        const StopOutcome out = r.through(0);
        ASSERT_FALSE(out.stopped) << k.what << out.console;
        const std::array<View<float>, 6> arrays = {
            r.p.IPT_FIELD_CAPACITY(r.s), r.p.IPT_WILTING_POINT(r.s), r.p.IPT_OXIC_LIMIT(r.s),
            r.p.IPT_ANOXIC_POINT(r.s),   r.p.IPT_ENERGY_LIMIT(r.s),  r.p.IPT_EVAPORATION_LIMIT(r.s)};
        const std::array<const std::array<std::array<float, 4>, 2>*, 6> read = {&in.fc, &in.wp, &in.ox,
                                                                                &in.an, &in.en, &in.el};
        for (int which = 0; which < 6; ++which) {
            for (int layer = 0; layer < 2; ++layer) {
                for (std::size_t c = 0; c < 4; ++c) {
                    const float got = arrays[which](static_cast<std::size_t>(layer) * 4 + c + 1);
                    const double want = k.rule(layer, c, (*read[which])[layer][c], which);
                    EXPECT_TRUE(close(got, want)) << k.what << ": threshold " << which << ", layer " << layer + 1
                                                  << ", column " << c + 1;
                }
            }
        }
    }
}

// A cell that does not take part may hold no secondary storage: its values stay as read.
TEST(IptInput, MoistureContentsOfAnInactiveCellWithoutStorageStayAsRead) {
    IptRun r([](const fs::path& dir) {
        edit_file(dir, "r.ipt", OPTIONS, options_with(2, 1));
        edit_file(dir, "r.bcf", "0.25 0.5", "0.25 0.0");
    });
    const StopOutcome out = r.through(0);
    ASSERT_FALSE(out.stopped) << out.console;
    EXPECT_EQ(r.p.IPT_FIELD_CAPACITY(r.s)(2), 0.35f);
    EXPECT_TRUE(close(r.p.IPT_FIELD_CAPACITY(r.s)(1), 0.35 / 0.25));
}

// ---------------------------------------------------------------- the driver's hand-over

// The zonal series write the interception package's arrays: the recharge
// series its precipitation (the recharge read as its base plus the zonal
// rate, in place of the recharge rates, which the throughfall will be),
// the ET series its potential (zonal rate times the crop
// coefficient); the step start copies the canopy storage into its
// start-of-step copy, and a cut step puts it back.
TEST(IptInput, DriverHandsTheSeriesAndTheStepStartTheInterceptionArrays) {
    IptRun r([](const fs::path& dir) {
        edit_file(dir, "ipt.nam", "IPT 31 r.ipt", "IPT 31 r.ipt\nDATA 96 z.rts\nDATA 112 z.ets");
        write_text(dir / "z.rts", "0.0 10.0 1.0 0.003\n");
        write_text(dir / "z.ets", "0.0 10.0 1.0 0.001\n");
        edit_file(dir, "r.rch", "         1         0         0         0         0         0",
                  "         1         0         0         0         1         0");
        edit_file(dir, "r.rch", "CONSTANT 0.0", "CONSTANT 0.0001\nINTERNAL 1 (FREE) -1\n1 1\n0 1");
        edit_file(dir, "r.ipt", OPTIONS, options_with(7, 1));
        edit_file(dir, "r.ipt", "INTERNAL 1 (FREE) -1\n1 2\n3 1",
                  "INTERNAL 1 (FREE) -1\n1 0\n1 1\nINTERNAL 1 (FREE) -1\n1 2\n3 1");
    });
    StopOutcome out = r.through(1);
    ASSERT_FALSE(out.stopped) << out.console;
    SharedData& s = r.s;
    InterceptionPackage& p = r.p;
    EXPECT_EQ(s.IPT_ET_SERIES_SWITCH, 1);
    const auto pet1 = IptRun::values(p.IPT_PET(s));
    RunState run;
    s.KSTP = 1;
    // The attempt set-up ends in the interception step, the package's next
    // part; the series before it have written their arrays by then.
    run_until_stop([&] {
        step_start(s, r.pk, run);
        attempt_set_up(s, r.pk);
    });
    const std::array<int, 4> rch_zone = {1, 1, 0, 1}, et_zone = {1, 0, 1, 1};
    for (std::size_t c = 0; c < 4; ++c) {
        const double base = 0.0001 * area(c);
        EXPECT_TRUE(close(p.IPT_PRECIPITATION(s)(c + 1), base + (rch_zone[c] ? 0.003 * area(c) : 0.0))) << c;
        EXPECT_TRUE(close(p.IPT_PET(s)(c + 1), et_zone[c] ? 0.001 * area(c) * 2.0 : pet1[c])) << c;
    }
    // The step start has copied the initial storage.
    const std::array<float, 4> initial = {0.001f, 0.0f, 0.0005f, 0.002f};
    for (std::size_t c = 0; c < 4; ++c) EXPECT_TRUE(close(p.IPT_STORAGE_OLD(s)(c + 1), initial[c] * area(c))) << c;
    // A cut step puts the storage of the step start back.
    for (float& v : p.IPT_STORAGE(s)) v = 7.0f;
    out = run_until_stop([&] { retry_failed_step(s, r.pk, run); });
    ASSERT_FALSE(out.stopped) << out.console;
    for (std::size_t c = 0; c < 4; ++c) EXPECT_EQ(p.IPT_STORAGE(s)(c + 1), p.IPT_STORAGE_OLD(s)(c + 1)) << c;
}

// ---------------------------------------------------------------- failures

TEST(IptInput, TurnsItselfOffWithoutInterceptionAndComplexEt) {
    IptRun r([](const fs::path& dir) {
        std::string off = options_with(1, 0);
        off.replace(10, 10, right(0, 10));
        off.replace(40, 10, right(50, 10));   // a save unit that is never opened
        edit_file(dir, "r.ipt", OPTIONS, off);
    });
    const StopOutcome out = r.through(2);
    ASSERT_FALSE(out.stopped) << out.console;
    EXPECT_EQ(r.s.iunit(slots::IPT), 0);
    EXPECT_EQ(r.s.INDINS, 0);
    EXPECT_EQ(r.s.INDETR, 0);
    EXPECT_EQ(r.p.elements_reserved, 0);
    EXPECT_FALSE(fio::is_connected(50));
    const auto lst = r.m.listing();
    int banners = 0;
    for (const std::string& line : lst) {
        banners += line.rfind("0IPT1 --", 0) == 0 ? 1 : 0;
        EXPECT_EQ(line.find("ELEMENTS IN X ARRAY ARE USED FOR INTERCEPTION"), std::string::npos);
    }
    EXPECT_EQ(banners, 1);
    EXPECT_TRUE(has_blocks_in_order(lst, {{" ...... =0 IF COMPLEX ET SCHEMES ARE NOT USED"}})) << joined(lst);
}

TEST(IptInput, ReadAndWriteFailuresGiveTheirConsoleLinesAndStopTexts) {
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> edit;
        int periods;
        std::vector<std::string> console;
    };
    const std::string heading = "INTERCEPTION AND COMPLEX ET OF THE 2 X 2 X 2 MODEL";
    const Case cases[] = {
        {"a letter in the fixed option record",
         [](const fs::path& d) { edit_file(d, "r.ipt", OPTIONS, "         1         X" + OPTIONS.substr(20)); }, 0,
         {" Error: in reading the data from the following line", " " + heading, "input file reading error",
          " File r.ipt, line 2:", "          1         X         1         0         0         0         0         1         0         0         0"}},
        {"the file ends after the heading", [&](const fs::path& d) { write_text(d / "r.ipt", heading + "\n"); }, 0,
         {" Error: End of the file", "input file end reached"}},
        {"a letter in the flag record",
         [](const fs::path& d) { edit_file(d, "r.ipt", PERIOD_2, "        -1         2         0        -1        -1        1Y\n"); },
         2, {" Error: In reading the input file", "input file reading error"}},
        {"a letter in a fixed constant record",
         [](const fs::path& d) { edit_file(d, "r.ipt", "     0.002\n", "     0.00Z\n"); }, 1,
         {" Error: in reading the data from the following line", "", "input file reading error"}},
        {"the file ends before period 2", [](const fs::path& d) { edit_file(d, "r.ipt", PERIOD_2, ""); }, 2,
         {" Error: End of the file", "input file end reached"}},
    };
    for (const Case& k : cases) {
        IptRun r(k.edit);
        const StopOutcome out = r.through(k.periods);
        EXPECT_TRUE(out.stopped) << k.what;
        EXPECT_EQ(out.status, 1) << k.what;
        const auto console = trimmed_lines_of(out.console);
        EXPECT_GE(find_block(console, k.console), 0) << k.what << "\n" << out.console;
    }
    // A listing that cannot be written, at the package's first line.
    IptRun r;
    const StopOutcome out = r.define_alone([](SharedData& s) { s.LIST_UNIT = 77; });
    EXPECT_EQ(out.status, 1);
    EXPECT_GE(find_block(trimmed_lines_of(out.console), {" Error: in writing the output file", "output file writing error"}), 0)
        << out.console;
}

TEST(IptInput, FailedAllocationsStopWithTheArrayName) {
    // IBNDIPT in any run; the transport arrays in a run with transport and
    // complex ET (ETFRAC2 with IFRACIPT), reached here by defining the
    // package alone in a run made a transport run.
    for (const char* name : {"IBNDIPT", "QIPT", "ETFRAC2", "CIPTLOS"}) {
        IptRun r([](const fs::path& dir) { edit_file(dir, "r.ipt", OPTIONS, options_with(10, 1)); });
        r.p.allocation_fails = [name](std::string_view array) { return array == name; };
        const StopOutcome out = r.define_alone([](SharedData& s) { s.RUN_MODE = 1; });
        EXPECT_EQ(out.status, 1) << name;
        EXPECT_GE(find_block(trimmed_lines_of(out.console), {std::string("allocating ") + name + " failed"}), 0)
            << name << out.console;
    }
    // Without the hook the same definition allocates all four.
    IptRun r([](const fs::path& dir) { edit_file(dir, "r.ipt", OPTIONS, options_with(10, 1)); });
    const StopOutcome out = r.define_alone([](SharedData& s) { s.RUN_MODE = 1; });
    ASSERT_FALSE(out.stopped) << out.console;
    EXPECT_EQ(r.p.IBNDIPT.size(), 4u);
    EXPECT_EQ(r.p.QIPT.size(), 8u);
    EXPECT_EQ(r.p.ETFRAC2.size(), 1u);
    EXPECT_EQ(r.p.CIPTLOS.size(), 1u);
}

// Input the package has no meaning for stops the run with a message on the
// listing naming the package, the option or cell and the value; the options
// that the run cannot serve are refused at the option record (line 2).
TEST(IptInput, OptionsWithoutAMeaningAreRefused) {
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> edit;
        std::function<void(SharedData&)> adjust;   // set: the package is defined alone after it
        std::string line;
    };
    const Case cases[] = {
        {"interception without the recharge package",
         [](const fs::path& d) { edit_file(d, "ipt.nam", "RCH 18 r.rch\n", ""); }, {},
         " File r.ipt, line 2: IPT1 ERROR: INDINS = 1 PASSES THE THROUGHFALL TO THE RECHARGE PACKAGE (RCH), WHICH IS NOT ON.  STOPPING"},
        {"INDINS 2", [](const fs::path& d) { edit_file(d, "r.ipt", OPTIONS, options_with(1, 2)); }, {},
         " File r.ipt, line 2: INDINS IS 2; IT MUST BE 0 OR 1"},
        {"IFRACIPT 1 in a flow-only run", [](const fs::path& d) { edit_file(d, "r.ipt", OPTIONS, options_with(10, 1)); },
         {},
         " File r.ipt, line 2: IPT1 ERROR: IFRACIPT = 1 NEEDS A TRANSPORT RUN WITH COMPLEX ET (INDETR > 0); RUN MODE 0, INDETR  2.  "
         "STOPPING"},
        {"INDETR 3 with an air-phase soil function",
         [](const fs::path& d) { edit_file(d, "r.ipt", OPTIONS, options_with(2, 3)); },
         [](SharedData& s) { s.SOIL_FUNCTION_CODE = 11; },
         " File r.ipt, line 2: IPT1 ERROR: INDETR = 3 CONVERTS SUCTIONS BY THE WATER-PHASE SOIL FUNCTIONS; SOIL FUNCTION CODE 11 IS AN "
         "AIR-PHASE FORM.  STOPPING"},
        {"INDETR 1 with no secondary storage in a cell that takes part",
         [](const fs::path& d) {
             edit_file(d, "r.ipt", OPTIONS, options_with(2, 1));
             edit_file(d, "r.bcf", "0.25 0.5", "0.0 0.5");
         },
         {},
         " IPT1 ERROR: INDETR = 1 DIVIDES THE MOISTURE CONTENTS BY THE SECONDARY STORAGE, WHICH IS   0.000     AT "
         "LAYER   1, ROW    1, COLUMN    1.  STOPPING"},
    };
    // A confined first layer (no top, bottom or secondary storage) over a
    // convertible one, and a pseudo-soil model whose second layer is forced
    // (a top and bottom, no secondary storage or soil parameters of its own).
    const std::string confined =
        "         0         0       0.0         0       0.0         0         0         0         0\n"
        " 0 3\nCONSTANT 1.0\nINTERNAL 1.0 (FREE) -1\n10.0 20.0\nINTERNAL 1.0 (FREE) -1\n5.0 8.0\n"
        "CONSTANT 1.0E-5\nCONSTANT 1.0\nCONSTANT 0.1\n"
        "CONSTANT 1.0E-5\nCONSTANT 1.0\nCONSTANT 4.0\nCONSTANT 0.3\nCONSTANT 8.0\n";
    auto with_confined_top = [confined](int indetr) {
        return [confined, indetr](const fs::path& d) {
            write_text(d / "r.bcf", confined);
            edit_file(d, "r.ipt", OPTIONS, options_with(2, indetr));
        };
    };
    auto with_forced_layer = [](int indetr, const char* bcf) {
        return [indetr, bcf](const fs::path& d) {
            edit_file(d, "ipt.nam", "BCF 11 r.bcf", std::string("BCF 11 ") + bcf);
            edit_file(d, bcf, "4343", "4340");
            if (std::string(bcf) == "r.bcf") {
                edit_file(d, bcf, "INTERNAL 1.0 (FREE) -1\n0.3 0.3\n0.3 0.5\n", "");
            } else {
                edit_file(d, bcf, "CONSTANT 4.0\nCONSTANT 0.3\nCONSTANT 8.0\nCONSTANT 2.0\nCONSTANT 2.0\nCONSTANT 0.1\n",
                          "CONSTANT 4.0\nCONSTANT 8.0\n");
            }
            edit_file(d, "r.ipt", OPTIONS, options_with(2, indetr));
        };
    };
    const Case layers[] = {
        {"INDETR 1 over a confined layer", with_confined_top(1), {},
         " IPT1 ERROR: INDETR = 1 DIVIDES THE MOISTURE CONTENTS BY THE SECONDARY STORAGE; LAYER   1 HAS NONE.  STOPPING"},
        {"INDETR 3 over a confined layer", with_confined_top(3), {},
         " IPT1 ERROR: INDETR = 3 NEEDS THE TOP AND BOTTOM OF EVERY CELL; LAYER   1 (LAYCON 0) HAS NONE.  STOPPING"},
        {"INDETR 1 with a forced layer", with_forced_layer(1, "r.bcf"), {},
         " IPT1 ERROR: INDETR = 1 DIVIDES THE MOISTURE CONTENTS BY THE SECONDARY STORAGE; LAYER   2 HAS NONE.  STOPPING"},
        {"INDETR 3 by soil functions with a forced layer", with_forced_layer(3, "vg.bcf"), {},
         " IPT1 ERROR: INDETR = 3 NEEDS THE SOIL PARAMETERS OF EVERY CELL; LAYER   2 HAS NONE.  STOPPING"},
        // Complex ET acts only in the global system, and reads the cell
        // saturations, which a flow-only run forms from the flow package's
        // own elevations: a type-1 top layer keeps no top.
        {"complex ET with a cell-system solver",
         [](const fs::path& d) { edit_file(d, "ipt.nam", "PG4 19 r.pg4", "SIP 19 r.pg4"); }, {},
         " File r.ipt, line 2: IPT1 ERROR: COMPLEX ET (INDETR =  2) ACTS ONLY IN THE GLOBAL SYSTEM OF PG4, LMG OR PG5; NONE OF THEM IS "
         "ON.  STOPPING"},
        {"complex ET over a top layer without a top elevation",
         [confined](const fs::path& d) {
             std::string unconfined = confined;
             const std::string first = "CONSTANT 1.0E-5\nCONSTANT 1.0\nCONSTANT 0.1\n";
             unconfined.replace(unconfined.find(" 0 3"), 4, " 1 3");
             unconfined.replace(unconfined.find(first), first.size(),
                                "CONSTANT 0.1\nCONSTANT 1.0\nCONSTANT 8.0\nCONSTANT 0.1\n");
             write_text(d / "r.bcf", unconfined);
             edit_file(d, "r.ipt", OPTIONS, options_with(2, 2));
         },
         {},
         " COMPLEX ET NEEDS THE CELL SATURATIONS OF LAYER   1 (TYPE 1), WHICH KEEPS NO TOP ELEVATION IN A FLOW-ONLY "
         "RUN -- STOPPING"},
    };
    std::vector<Case> all(std::begin(cases), std::end(cases));
    all.insert(all.end(), std::begin(layers), std::end(layers));
    for (const Case& k : all) {
        IptRun r(k.edit);
        const StopOutcome out = k.adjust ? r.define_alone(k.adjust) : r.through(0);
        EXPECT_EQ(out.status, 1) << k.what << out.console;
        const auto lst = r.m.listing();
        EXPECT_GE(find_block(lst, {k.line}), 0) << k.what << "\n" << joined(lst);
    }
}

// The whole program: a refusal at the define step, and the period input of
// the first stress period ending early, reach the user with exit status 1.
TEST(IptInput, ProgramStopsWithStatusOneOnRefusedOrShortInput) {
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> edit;
        std::vector<std::string> console;   // empty for none
        std::vector<std::string> last_listing_lines;
    };
    const Case cases[] = {
        {"INDINS 2", [](const fs::path& d) { edit_file(d, "r.ipt", OPTIONS, options_with(1, 2)); }, {},
         {" File r.ipt, line 2: INDINS IS 2; IT MUST BE 0 OR 1"}},
        {"the file ends before the flags of period 1",
         [](const fs::path& d) {
             const std::string text = read_text(d / "r.ipt");
             write_text(d / "r.ipt", text.substr(0, text.find("         1         1         1         1         1         1")));
         },
         {" Error: End of the file", "input file end reached", " File r.ipt ended after line 26, while reading a line"},
         {"   ------------------------------------------------", " Error: End of the file", "input file end reached",
          " File r.ipt ended after line 26, while reading a line"}},
    };
    for (const Case& k : cases) {
        TempDir dir;
        copy_fixture(FIXTURE, dir.path());
        k.edit(dir.path());
        const RunResult result = run_program(dir.path(), {"3", "ipt.nam"});
        EXPECT_EQ(result.exit_status, 1) << k.what << result.console;
        if (!k.console.empty())
            EXPECT_GE(find_block(trimmed_lines_of(result.console), k.console), 0) << k.what << result.console;
        const auto lst = trimmed_lines(dir / "r.lst");
        ASSERT_GE(lst.size(), k.last_listing_lines.size()) << k.what;
        EXPECT_EQ(std::vector<std::string>(lst.end() - static_cast<std::ptrdiff_t>(k.last_listing_lines.size()), lst.end()),
                  k.last_listing_lines)
            << k.what << joined(lst);
    }
}

}  // namespace ipt_input_test
}  // namespace pelorin::test

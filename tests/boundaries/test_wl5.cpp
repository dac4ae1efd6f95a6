// The multi-node-well package at routine level on a one-row grid of two
// columns of 10 by 10 with layers of type 3, each 10 thick (layer k from
// 10 (NLAY - k + 1) down to 10 (NLAY - k)), K 10: the define and period
// input with their echoes and checks, the pattern and the rows of the
// global system.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>
#include <cstring>
#include <string>
#include <vector>

#include "basic/slots.hpp"
#include "boundaries/wl5.hpp"
#include "newton/global_system.hpp"
#include "support/listing_check.hpp"
#include "utilities/utilities_fixture.hpp"

namespace pelorin::test {
namespace wl5_test {

constexpr int WL5_UNIT = 37;
constexpr double PI = 3.14159265358979;
const double LOG_RATIO = std::log(0.14 * std::sqrt(200.0) / 0.1);   // ln(r_e / r) = 2.98563

std::string f10(const std::vector<std::string>& values) { return fixed_fields(values); }

// Option record with the given head-file unit, initial-head unit and the
// three switches IFREWL5, MUTWL5, IBOTFIX; FCONST5 1e6, no cell-by-cell unit.
std::string options(int wells, int initial_unit = 0, int ifrewl5 = 0, int mutwl5 = 0, int ibotfix = 0) {
    return f10({std::to_string(wells), "0", "1.0E6", "-1", "0", std::to_string(initial_unit), "0",
                std::to_string(ifrewl5), std::to_string(mutwl5), std::to_string(ibotfix)});
}
std::string well_line(int first, int last, int column, const std::string& bottom = "0.0") {
    return f10({std::to_string(first), std::to_string(last), "1", std::to_string(column), bottom, "0.1", "0.0"});
}
std::string record(int w, int on, const std::string& skin, int inhd, const std::string& q) {
    return f10({std::to_string(w), std::to_string(on), skin, std::to_string(inhd), q});
}

class MultiNodeWellTest : public UtilitiesTest {
protected:
    // The grid of `nlay` layers, the package defined from `text` (with the
    // basic model's node count `nodes`), then X with the cell arrays.
    void define(int nlay, const std::string& text, int nodes, void (*before)(SharedData&) = nullptr) {
        s_.NCOL = 2;
        s_.NROW = 1;
        s_.NLAY = nlay;
        s_.SUBSURFACE_NODE_COUNT = 2 * nlay;
        s_.WL5_NODE_COUNT = nodes;
        s_.TOTAL_NODE_COUNT = 2 * nlay + nodes;
        std::fill_n(s_.LAYCON.begin(), nlay, 3);
        std::fill_n(s_.LAYAVG.begin(), nlay, 0);
        s_.NTOP = s_.NBOT = nlay;
        s_.iunit(slots::BCF) = 11;
        s_.iunit(slots::WL5) = WL5_UNIT;
        Workspaces& ws = s_.ws;
        const int n = s_.TOTAL_NODE_COUNT, cells = 2 * nlay;
        s_.HNEW_AT = ws.reserve_x_double(n);
        s_.HOLD_AT = ws.reserve_x_double(n);
        s_.IBOUND_AT = ws.reserve_x(n);
        s_.NR_RHS_AT = ws.reserve_x_double(n);
        s_.TOP_AT = ws.reserve_x(cells);
        s_.BOTTOM_AT = ws.reserve_x(cells);
        s_.HYD_COND_ROW_AT = ws.reserve_x(cells);
        s_.ANISOTROPY_AT = ws.reserve_x(cells);
        s_.DELR_AT = ws.reserve_x(2);
        s_.DELC_AT = ws.reserve_x(2);
        input_on(WL5_UNIT, "model.wl5", text);
        if (before != nullptr) before(s_);
        WL5_ALLOCATE(s_, p);
        ws.X.assign(static_cast<std::size_t>(ws.X_NEXT_FREE) + 10, 0.0f);
        for (int k = 1; k <= nlay; ++k)
            for (int j = 1; j <= 2; ++j) {
                const auto c = static_cast<std::size_t>(2 * (k - 1) + j);
                s_.TOP()(c) = 10.0f * static_cast<float>(nlay - k + 1);
                s_.BOTTOM()(c) = 10.0f * static_cast<float>(nlay - k);
                s_.HYD_COND_ROW()(c) = 10.0f;
                s_.ANISOTROPY()(c) = 1.0f;
            }
        for (int j = 1; j <= 2; ++j) s_.DELR()(static_cast<std::size_t>(j)) = s_.DELC()(static_cast<std::size_t>(j)) = 10.0f;
        for (int c = 1; c <= cells; ++c) {
            s_.IBOUND()(static_cast<std::size_t>(c)) = 1;
            s_.HNEW()(static_cast<std::size_t>(c)) = 100.0;
        }
        s_.KPER = 0;
    }
    void period() {
        ++s_.KPER;
        WL5_READ_PERIOD(s_, p);
    }
    int& ibound(int node) { return s_.IBOUND()(static_cast<std::size_t>(node)); }
    double hnew(int node) { return s_.HNEW().get(static_cast<std::size_t>(node)); }
    float fwel5(int w, int v) { return s_.FWEL5[static_cast<std::size_t>((w - 1) * s_.WL5_VALUES_PER_WELL + v - 1)]; }
    std::vector<std::string> lines() {
        std::vector<std::string> out;
        for (const std::string& line : listing()) out.push_back(rtrim(line));
        return out;
    }
    void reset() {
        restart_listing();
        s_ = SharedData{};
        p = MultiNodeWellPackage{};
    }

    MultiNodeWellPackage p;
};

// ---------------------------------------------------------------- input

TEST_F(MultiNodeWellTest, PeriodRecordsSkinHeadsConductancesAndReuse) {
    // Well 1 over all nine layers at column 2, well 2 over layers 8 and 9 at
    // column 1. The skin factors of well 1 stand in fixed fields, eight to
    // a line; 1234 without a point reads 1.234. Well 2's record switches it
    // off: it reads no skin or head lines although SKINI is negative and
    // INHD is 1.
    const std::string skins = f10({"1234", "0.5", "0.5", "0.5", "0.5", "0.5", "0.5", "0.5"}) + f10({"2.0"});
    const std::string heads = f10({"91.0", "92.0", "93.0", "94.0", "95.0", "96.0", "97.0", "98.0"}) + f10({"99.0"});
    define(9, options(2) + well_line(1, 9, 2) + well_line(8, 9, 1) + f10({"2"}) + record(1, 1, "-0.5", 1, "-100.0") +
                  skins + heads + record(2, 0, "-0.5", 1, "-5.0") + f10({"0"}),
           11);
    EXPECT_EQ(s_.WL5_NODE_TOTAL, 11);
    EXPECT_EQ(s_.LENDFWL5, (std::vector<std::int32_t>{9, 11}));
    period();
    for (int k = 1; k <= 9; ++k) {
        SCOPED_TRACE(k);
        const int node = 18 + k;
        EXPECT_EQ(ibound(node), 1);
        EXPECT_EQ(hnew(node), 90.0 + k);
        const double skin = k == 1 ? 1.234 : (k == 9 ? 2.0 : 0.5);
        EXPECT_NEAR(p.cv(2, k, 1, 9), 2.0 * PI * 100.0 / (LOG_RATIO + skin), 1.0e-3);
        if (k < 9) {
            EXPECT_NEAR(p.cv(1, k, 1, 9), 1.0e6 * PI * 1.0e-4 / 10.0, 1.0e-4);
        }
    }
    EXPECT_EQ(ibound(28), 0);
    EXPECT_EQ(ibound(29), 0);
    EXPECT_EQ(fwel5(1, 7), -100.0f);
    EXPECT_EQ(fwel5(2, 7), 0.0f);
    const auto l = lines();
    EXPECT_GE(find_block(l, {"         1         1       -0.         1     -100."}), 0) << joined(l);
    EXPECT_GE(find_block(l, {"               SKINF OF LAYERS    1TO    9IS 1.23400    0.500000    0.500000    0.500000"
                             "    0.500000    0.500000    0.500000    0.500000     2.00000"}),
              0);
    EXPECT_GE(find_block(l, {"         2         0       -0.         1       -5."}), 0);
    // Period 2 reuses everything.
    period();
    EXPECT_EQ(lines().back(), " REUSING FWL5 WELL FLUXES FROM LAST STRESS PERIOD");
    EXPECT_EQ(ibound(19), 1);
    EXPECT_EQ(fwel5(1, 7), -100.0f);
}

TEST_F(MultiNodeWellTest, ReusedFirstPeriodKeepsWellsOffAndTheHeadFileWaits) {
    // The initial-head file names unit 60; period 1 reuses (every well off)
    // and does not read it; period 2 switches the well on with INHD 2 (the
    // heads of the cells, at least their bottoms) and then the file replaces
    // those heads.
    std::vector<unsigned char> file(44 + 8, 0);
    const float saved[2] = {55.5f, 44.5f};
    std::int32_t words[3] = {2, 1, 1};
    std::memcpy(file.data() + 32, words, 12);
    std::memcpy(file.data() + 44, saved, 8);
    {
        std::FILE* f = std::fopen((dir_ / "heads.bin").c_str(), "wb");
        std::fwrite(file.data(), 1, file.size(), f);
        std::fclose(f);
    }
    ASSERT_TRUE(fio::open(60, "heads.bin", fio::Form::Stream, fio::Status::Old));
    define(2, options(1, 60) + well_line(1, 2, 2) + f10({"0"}) + f10({"1"}) + record(1, 1, "0.0", 2, "0.0"), 2);
    period();
    EXPECT_EQ(lines().back(), " REUSING FWL5 WELL FLUXES FROM LAST STRESS PERIOD");
    EXPECT_EQ(ibound(5), 0);
    EXPECT_EQ(ibound(6), 0);
    EXPECT_EQ(p.WL5_INITIAL_HEAD_UNIT, 60);
    period();
    EXPECT_EQ(ibound(5), 1);
    EXPECT_EQ(hnew(5), 55.5);
    EXPECT_EQ(hnew(6), 44.5);
    EXPECT_EQ(p.WL5_INITIAL_HEAD_UNIT, 0);
}

TEST_F(MultiNodeWellTest, FreeFormTableAndRecordsUnderIfrewl5) {
    // IFREWL5 makes the table and the period input free form while the
    // option record stays in fixed fields; INHD 3 gives every node the head
    // of the cell of the last layer, at least its own cell's bottom.
    define(2, options(1, 0, 1) + "1,2,1,2,0.0,0.1,0.0\n" + "1\n" + "1 1 0.0 3 -20.0\n", 2);
    s_.HNEW()(4) = 15.0;   // cell (2, 1, 2)
    period();
    EXPECT_EQ(ibound(5), 1);
    EXPECT_EQ(hnew(5), 15.0);   // bottom of layer 1 is 10
    EXPECT_EQ(hnew(6), 15.0);
    EXPECT_EQ(fwel5(1, 7), -20.0f);
    EXPECT_GE(find_block(lines(), {" REST OF THE FWL5 FILE WILL BE READ IN FREE FORMAT (IFREWL5)"}), 0);
}

TEST_F(MultiNodeWellTest, BottomsAgainstTheLastLayer) {
    // Layer 2 runs from 10 down to 0: the tolerance is 1e-3.
    struct Case {
        const char* bottom;
        int ibotfix;
        float kept;
        bool warned;
    };
    const Case cases[] = {
        {"-0.0009", 0, -0.0009f, false},
        {"-0.5", 0, 0.0f, true},
        {"-0.5", 1, -0.5f, false},
        {"9.998", 0, 9.998f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bottom);
        reset();
        define(2, options(1, 0, 0, 0, c.ibotfix) + well_line(1, 2, 2, c.bottom) + f10({"0"}), 2);
        period();
        EXPECT_EQ(fwel5(1, 5), c.kept);
        const auto l = lines();
        EXPECT_EQ(find_block(l, {" ***WARNING: WELL BOTTOM ELEVATION HAS BEEN SET TO WELL BOTTOM LAYER ELEVATION***",
                                 "     LAYER =     2     ROW =     1     COLUMN =     2     WELL BOTTOM ELEVATION =  0.000"}) >= 0,
                  c.warned)
            << joined(l);
    }
}

TEST_F(MultiNodeWellTest, InputErrorsStopTheRun) {
    struct Case {
        const char* name;
        int nlay;
        std::string text;
        int nodes;
        std::vector<std::string> listing_end;   // last lines of the listing
        std::string console;                    // or a console text
        void (*at_define)(SharedData&) = nullptr;   // before the define step
        void (*at_period)(SharedData&) = nullptr;   // before the first period
    };
    const std::string one_well = options(1) + well_line(1, 2, 2);
    const Case cases[] = {
        {"LEND above NLAY", 2, options(1) + well_line(1, 3, 2), 3, {" File model.wl5, line 2: ***LEND MUST BE <= NLAY***"}, ""},
        {"LSTART 0", 2, options(1) + well_line(0, 2, 2), 3,
         {" File model.wl5, line 2: WL5 WELL       1: LSTART(       0) IS OUTSIDE 1 TO LEND(       2)"}, ""},
        {"column outside the grid", 2, options(1) + well_line(1, 2, 3), 2,
         {" File model.wl5, line 2: WL5 WELL       1: COLUMN(       3) IS OUTSIDE 1 TO NCOL(       2)"}, ""},
        {"node counts differ", 2, one_well, 1,
         {" File model.wl5, line 2: WL5: THE WELL TABLE GIVES       2 NODES, BUT THE BASIC MODEL COUNTED       1"}, ""},
        {"option record unreadable", 2, "       abc\n", 0, {}, " Error: In reading the input file"},
        {"well table ends", 2, options(2) + well_line(1, 2, 2), 4, {}, " Error: End of the file"},
        {"NCHANGE above MXFWEL5", 2, one_well + f10({"2"}), 2,
         {" File model.wl5, line 3: NCHANGE(    2) IS GREATER THAN MXFWEL5(    1)"}, ""},
        {"well number 0", 2, one_well + f10({"1"}) + record(0, 1, "0.0", 2, "0.0"), 2,
         {" File model.wl5, line 4: WL5 RECORD OF WELL       0: WELL #(       0) IS OUTSIDE 1 TO MXFWEL5(       1)"}, ""},
        {"IBOUNDWL 2", 2, one_well + f10({"1"}) + record(1, 2, "0.0", 2, "0.0"), 2,
         {" File model.wl5, line 4: WL5 WELL       1: IBOUNDWL(       2) MUST BE 0 OR 1"}, ""},
        {"bore constant below 0", 2, f10({"1", "0", "-1.0E6", "-1", "0", "0", "0", "0", "0", "0"}) + well_line(1, 2, 2), 2,
         {" File model.wl5, line 1: FCONST5 IS -1000000.0; IT MUST NOT BE NEGATIVE"}, ""},
        {"radius 0", 2, options(1) + f10({"1", "2", "1", "2", "0.0", "0.0", "0.0"}), 2,
         {" File model.wl5, line 2: RADIUS OF WELL 1 IS 0.0; IT MUST BE ABOVE 0"}, ""},
        {"bore storage below 0", 2, options(1) + f10({"1", "2", "1", "2", "0.0", "0.1", "-1.0"}), 2,
         {" File model.wl5, line 2: SP STRG OF WELL 1 IS -1.0; IT MUST NOT BE NEGATIVE"}, ""},
        {"switched on without heads", 2, one_well + f10({"1"}) + record(1, 1, "0.0", 0, "0.0"), 2,
         {" File model.wl5, line 4: *** NEED TO READ IN FWL5 HEADS IF IT IS MADE ACTIVE***"}, ""},
        {"period line ends", 2, one_well + f10({"1"}) + record(1, 1, "-1.0", 2, "0.0"), 2, {},
         " Error: End of the file"},
        {"bottom above the top", 2, options(1) + well_line(1, 2, 2, "9.9995") + f10({"0"}), 2,
         {" File model.wl5, line 2: ***ERROR: WELL BOTTOM ELEVATION IS HIGHER THAN WELL TOP LAYER ELEVATION, "
          "STOPPING *** LAYER =     2     ROW =     1     COLUMN =     2     WELL BOTTOM ELEVATION =  10.00"},
         ""},
        {"bottom of the second well above its top", 2,
         options(2) + well_line(1, 2, 2) + well_line(1, 1, 1, "20.0") + f10({"0"}), 3,
         {" File model.wl5, line 3: ***ERROR: WELL BOTTOM ELEVATION IS HIGHER THAN WELL TOP LAYER ELEVATION, "
          "STOPPING *** LAYER =     1     ROW =     1     COLUMN =     1     WELL BOTTOM ELEVATION =  20.00"},
         ""},
        {"more species than a fixed record holds", 2, one_well + f10({"1"}) + record(1, 1, "0.0", 2, "0.0"), 2,
         {" File model.wl5, line 4: WL5: A WELL RECORD HOLDS AT MOST 18 CONCENTRATIONS; NSPECI IS   19"}, "",
         [](SharedData& s) {
             s.RUN_MODE = 1;
             s.NSPECI = 19;
         },
         nullptr},
        {"layer without top", 2, one_well, 2,
         {" File model.wl5, line 2: WL5 WELL       1: LAYER   1 HAS NO TOP, BOTTOM AND HYDRAULIC CONDUCTIVITY IN THE "
          "FLOW PACKAGE"},
         "",
         [](SharedData& s) { s.LAYCON[0] = 0; }, nullptr},
        {"general finite differences", 2, one_well, 2,
         {" File model.wl5, line 2: WL5 WELL       1: LAYER   1 HAS NO HYDRAULIC CONDUCTIVITY IN THE GENERAL "
          "FINITE-DIFFERENCE PACKAGE"},
         "", [](SharedData& s) { s.iunit(slots::GFD) = 29; }, nullptr},
        {"cell solver", 2, one_well + f10({"0"}), 2,
         {"", " WL5: MULTI-NODE WELLS NEED A SOLVER OF THE GLOBAL SYSTEM (PCG4, PCG5 OR LMG); THE SOLVER OF THIS "
              "RUN IS SIP"},
         "", nullptr, [](SharedData& s) { s.iunit(slots::SIP) = 9; }},
        {"decoupled iteration", 2, one_well + f10({"0"}), 2,
         {"", " WL5: MULTI-NODE WELLS ARE NOT SOLVED IN THE DECOUPLED SURFACE-WATER ITERATION"}, "",
         nullptr, [](SharedData& s) { s.IDECOUP = 1; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        const std::string console = expect_stop([&] {
            define(c.nlay, c.text, c.nodes, c.at_define);
            if (c.at_period != nullptr) c.at_period(s_);
            period();
        });
        if (!c.console.empty()) {
            EXPECT_NE(console.find(c.console), std::string::npos) << console;
        }
        const auto l = lines();
        ASSERT_GE(l.size(), c.listing_end.size());
        const std::vector<std::string> end(l.end() - static_cast<std::ptrdiff_t>(c.listing_end.size()), l.end());
        EXPECT_EQ(end, c.listing_end) << joined(l);
    }
}


// ---------------------------------------------------------------- global system

// Two layers, well 1 over both at column 2 (nodes 5, 6), well 2 in layer 2
// at column 1 (node 7), switched off; steady, every head above the tops.
class MultiNodeWellRows : public MultiNodeWellTest {
protected:
    void build(int ibono, const std::string& q = "-50.0") {
        define(2, options(2) + well_line(1, 2, 2) + well_line(2, 2, 1) + f10({"1"}) + record(1, 1, "0.0", 2, q), 3);
        s_.IBONO = ibono;
        s_.ISS = 1;
        period();
        if (before_pattern) before_pattern();
        UTIL_NR_BUILD_STRUCTURE(s_);
        s_.NR_A.assign(s_.NR_A.size(), 0.0);
        for (int c = 1; c <= 4; ++c) ibound(c) = 1;
    }
    std::vector<int> row(int i) {
        return std::vector<int>(s_.NR_JA.begin() + (s_.NR_IA[i - 1] - 1), s_.NR_JA.begin() + (s_.NR_IA[i] - 1));
    }
    double a(int i, int j) {
        int position = 0;
        UTIL_NR_FIND_ENTRY(i, j, one_based(std::as_const(s_.NR_JA)), one_based(std::as_const(s_.NR_IA)), position);
        return position > 0 ? s_.NR_A[static_cast<std::size_t>(position - 1)] : std::nan("");
    }
    double rhs(int i) { return s_.NR_RHS().get(static_cast<std::size_t>(i)); }

    std::function<void()> before_pattern;
};

TEST_F(MultiNodeWellRows, PatternAndRowsOfOnAndOffWells) {
    const double g1 = 2.0 * PI * 100.0 / LOG_RATIO, cb = 1.0e6 * PI * 1.0e-4 / 10.0;
    build(0);
    // Each node row: the diagonal, its cell, the node above, the node below;
    // a grid row gains its well node after the grid entries.
    EXPECT_EQ(row(5), (std::vector<int>{5, 2, 6}));
    EXPECT_EQ(row(6), (std::vector<int>{6, 4, 5}));
    EXPECT_EQ(row(7), (std::vector<int>{7, 3}));
    EXPECT_EQ(row(2), (std::vector<int>{2, 1, 4, 5}));
    EXPECT_EQ(row(3), (std::vector<int>{3, 1, 4, 7}));
    WL5_FORMULATE(s_, p, -1.0e30f);
    EXPECT_NEAR(a(5, 2), g1, 1.0e-3);
    EXPECT_NEAR(a(2, 5), g1, 1.0e-3);
    EXPECT_NEAR(a(5, 6), cb, 1.0e-4);
    EXPECT_NEAR(a(6, 5), cb, 1.0e-4);
    EXPECT_NEAR(a(5, 5), -(g1 + cb), 1.0e-3);
    EXPECT_NEAR(a(2, 2), -g1, 1.0e-3);
    EXPECT_EQ(rhs(5), 0.0);
    EXPECT_EQ(rhs(6), 50.0);   // the pumping, in full far above the bottom
    // The off well: diagonal 1, the right-hand side minus the dry-cell head,
    // no coupling into its cell.
    EXPECT_EQ(a(7, 7), 1.0);
    EXPECT_EQ(a(7, 3), 0.0);
    EXPECT_EQ(a(3, 7), 0.0);
    EXPECT_EQ(rhs(7), static_cast<double>(1.0e30f));
}

TEST_F(MultiNodeWellRows, CellInactiveWhenThePatternWasBuiltHasNoCoupling) {
    // With IBONO the cell of layer 1 is out of the pattern; it is active
    // again when the rows are formed: its coupling is skipped on both sides.
    before_pattern = [&] { ibound(2) = 0; };
    build(1);
    EXPECT_EQ(row(5), (std::vector<int>{5, 6}));
    WL5_FORMULATE(s_, p, 0.0f);
    const double cb = 1.0e6 * PI * 1.0e-4 / 10.0;
    EXPECT_NEAR(a(5, 5), -cb, 1.0e-4);
    EXPECT_EQ(std::count(s_.NR_JA.begin(), s_.NR_JA.end(), 2), 0);
}

TEST_F(MultiNodeWellRows, PumpingIsCutOffNearTheWellBottom) {
    // Bottom node head h over the well bottom 0 under a layer top of 10:
    // band H = 0.1, step 1e-4; q(h) = Q x^(2(1 - x)) with x = h / H in (0, 1).
    auto q = [](double h) {
        const double x = h / static_cast<double>(0.1f);
        return x <= 0.0 ? 0.0 : (x >= 1.0 ? -50.0 : -50.0 * std::pow(x, 2.0 * (1.0 - x)));
    };
    const double delta = static_cast<double>(0.001f * 0.1f);
    for (double h : {-2.0e-4, -5.0e-5, 0.0, 0.05, 0.2}) {
        SCOPED_TRACE(h);
        reset();
        build(0);
        // The two conductances of the node, as stored (4-byte).
        const double diagonal_before = -(static_cast<double>(static_cast<float>(2.0 * PI * 100.0 / LOG_RATIO)) +
                                         static_cast<double>(static_cast<float>(1.0e6 * PI * 1.0e-4 / 10.0)));
        s_.HNEW()(6) = h;
        WL5_FORMULATE(s_, p, 0.0f);
        const double slope = (q(h + delta) - q(h)) / delta;
        // The node-to-cell term of layer 2 uses the node's relative
        // permeability only when the node is upstream; here the cell is.
        EXPECT_NEAR(a(6, 6) - diagonal_before, slope, 1.0e-5 + 1.0e-6 * std::fabs(slope));   // 4-byte conductances
        EXPECT_NEAR(rhs(6), slope * h - q(h), 1.0e-9 + 1.0e-6 * std::fabs(slope * h - q(h)));
    }
}

TEST_F(MultiNodeWellRows, BudgetTermsOfAPumpingWellNearItsBottom) {
    // The steady storage entry is there with zeros; the rate entry shows
    // the pumping as applied: 0 once the bottom node's head is at or below
    // the well bottom (0), the full 50 far above it.
    for (const double h : {-0.1, 0.0, 0.2}) {
        SCOPED_TRACE(h);
        reset();
        build(0);
        s_.HNEW()(6) = h;
        s_.DELT = 1.0;
        s_.BUDGET_TERM_COUNT = 1;
        s_.BUFF_AT = 1;
        WL5_BUDGET(s_, p);
        ASSERT_EQ(s_.BUDGET_TABLE.size(), 2u);
        EXPECT_EQ(s_.BUDGET_TABLE[0].label, "     WL5 STORAGE");
        EXPECT_EQ(s_.BUDGET_TABLE[0].rate_in, 0.0f);
        EXPECT_EQ(s_.BUDGET_TABLE[0].rate_out, 0.0f);
        EXPECT_EQ(s_.BUDGET_TABLE[1].label, "        WL5 FLOW");
        EXPECT_EQ(s_.BUDGET_TABLE[1].rate_in, 0.0f);
        EXPECT_EQ(s_.BUDGET_TABLE[1].rate_out, h > 0.1 ? 50.0f : 0.0f);
        EXPECT_EQ(s_.BUDGET_TERM_COUNT, 3);
    }
}

}  // namespace wl5_test
}  // namespace pelorin::test

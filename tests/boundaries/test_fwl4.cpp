// The fractured-well package at routine level on a one-row grid of two
// columns, layer k from 10 (NLAY - k + 1) down to 10 (NLAY - k), every
// layer of type 3 with averaging code 40 unless a case says otherwise: the
// define and period input with their echoes and checks, the terms of the
// formulation, the restore of COND_VERT and the budget entries.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "aquifer/soil_functions.hpp"
#include "basic/budget.hpp"
#include "basic/slots.hpp"
#include "boundaries/fwl4.hpp"
#include "support/listing_check.hpp"
#include "utilities/utilities_fixture.hpp"

namespace pelorin::test {
namespace fwl4_test {

// Runs the package's routines one at a time on the shared record s_ and the package state p, and
// compares arrays, budget entries and listing lines with values worked out by hand. A test
// composes input text with first and well, define reserves the arrays and reads the first record,
// period reads one stress period, and formulate runs the restore and then the formulation. Heads,
// IBOUND, ISS and preset conductances go in after define, which overwrites them. Tests that call
// define repeatedly restart the listing and replace s_ and p first, so that nothing carries over
// between cases.
constexpr int FWL_UNIT = 21;
constexpr double PI = 3.14159265358979;

std::string f10(const std::vector<std::string>& values) { return fixed_fields(values); }

// First record: MXFWEL, the cell-by-cell unit and FCONST, then option words
// from column 61.
std::string first(int wells, int cbc = 0, const std::string& fconst = "1000.0", const std::string& options = "") {
    // Six fields of 10 fill columns 1 to 60. The line end is dropped and put back after the
    // options, so that the option words start at column 61 of the same record.
    std::string line = f10({std::to_string(wells), std::to_string(cbc), fconst, "0", "0", "0"});
    line.pop_back();
    return line + options + "\n";
}
std::string well(int first_layer, int last_layer, int column, const std::string& bottom = "0.0",
                 const std::string& radius = "0.5", const std::string& q = "0.0", const std::string& ss = "0.0",
                 int row = 1) {
    // The order is that of the input record: bottom, q and ss come back as columns 5, 7 and 8 of
    // the well's row in the list.
    return f10({std::to_string(first_layer), std::to_string(last_layer), std::to_string(row), std::to_string(column),
                bottom, radius, q, ss});
}

class FracturedWellTest : public UtilitiesTest {
protected:
    // Leaves a steady grid with heads of 100, far above every layer top, so layers count as
    // saturated until a test lowers a head. The first record is read here, so a bad one stops in
    // define and not in period.
    void define(int nlay, const std::string& text, bool keep_saturation = false) {
        s_.NCOL = 2;
        s_.NROW = 1;
        s_.NLAY = nlay;
        s_.SUBSURFACE_NODE_COUNT = s_.TOTAL_NODE_COUNT = 2 * nlay;
        for (int k = 0; k < nlay; ++k) {
            // A LAYCON of 0 is taken as not chosen and becomes 3. Only after layer_codes has run
            // does 0 stay, as a request for type 0.
            if (s_.LAYCON[static_cast<std::size_t>(k)] == 0 && !layer_codes_set_) s_.LAYCON[static_cast<std::size_t>(k)] = 3;
            s_.LAYAVG[static_cast<std::size_t>(k)] = 40;
        }
        s_.NTOP = s_.NBOT = nlay;
        s_.iunit(slots::BCF) = 11;
        s_.iunit(slots::FWL) = FWL_UNIT;
        Workspaces& ws = s_.ws;
        const int n = s_.TOTAL_NODE_COUNT;
        s_.HNEW_AT = ws.reserve_x_double(n);
        s_.HOLD_AT = ws.reserve_x_double(n);
        s_.IBOUND_AT = ws.reserve_x(n);
        s_.COND_VERT_AT = ws.reserve_x(n);
        s_.HDIAG_AT = ws.reserve_x(n);
        s_.RHS_AT = ws.reserve_x(n);
        s_.BUFF_AT = ws.reserve_x(n);
        s_.TOP_AT = ws.reserve_x(n);
        s_.BOTTOM_AT = ws.reserve_x(n);
        // The saturation arrays are reserved on request only; both start at 1, and a test for a
        // dry cell lowers them itself.
        if (keep_saturation) {
            s_.SATURATION_FLAG = 1;
            s_.SATURATION_AT = ws.reserve_x_double(n);
            s_.SATURATION_OLD_AT = ws.reserve_x_double(n);
        }
        // The text must be connected to its unit before the allocation, which reads the first
        // record from it.
        input_on(FWL_UNIT, "model.fwl", text);
        FWL4_ALLOCATE(s_, p);
        // X gets its size only now, when the reservations above and those of FWL4_ALLOCATE have
        // moved X_NEXT_FREE to its final place. The assign also zeroes X, so elevations, IBOUND
        // and heads have to be stored after it.
        ws.X.assign(static_cast<std::size_t>(ws.X_NEXT_FREE) + 10, 0.0f);
        for (int k = 1; k <= nlay; ++k)
            for (int j = 1; j <= 2; ++j) {
                // Nodes are numbered from 1, row by row and layer by layer: column 2 of layer k is
                // node 2k, so layer 1 is node 2 and layer 2 node 4. With two layers node 2 runs
                // from 20 to 10 and node 4 from 10 to 0.
                const auto c = static_cast<std::size_t>(2 * (k - 1) + j);
                s_.TOP()(c) = 10.0f * static_cast<float>(nlay - k + 1);
                s_.BOTTOM()(c) = 10.0f * static_cast<float>(nlay - k);
                s_.IBOUND()(c) = 1;
                s_.HNEW()(c) = 100.0;
                s_.HOLD()(c) = 100.0;
                if (keep_saturation) s_.SATURATION()(c) = s_.SATURATION_OLD()(c) = 1.0;
            }
        s_.ISS = 1;
        s_.DELT = 1.0;
        // period() raises KPER before it reads, so the first call reads period 1.
        s_.KPER = 0;
    }
    // Call it before define, and again each time s_ is replaced: the codes are lost with s_, while
    // the flag stays set until the end of the test.
    void layer_codes(std::vector<int> codes) {
        for (std::size_t k = 0; k < codes.size(); ++k) s_.LAYCON[k] = codes[k];
        layer_codes_set_ = true;
    }
    void period() {
        ++s_.KPER;
        FWL4_READ_PERIOD(s_, p);
    }
    void formulate() {
        // The restore comes first, as in a solver iteration: it takes the bores of the previous
        // formulation out of COND_VERT, which would otherwise be added twice.
        FWL4_SPREAD_TO_GRID(s_, p);
        // The formulation adds to these two arrays. Clearing them makes hdiag and rhs return the
        // terms of this package alone.
        for (auto* a : {&s_.HDIAG_AT, &s_.RHS_AT}) {
            const View<float> v = s_.ws.x_real(*a, static_cast<std::size_t>(s_.SUBSURFACE_NODE_COUNT));
            std::fill(v.begin(), v.end(), 0.0f);
        }
        FWL4_FORMULATE(s_, p);
    }
    // Returns a reference, so that a test can preset the flow package's value. Entry n joins node
    // n to the node below it: cv(2) is the link from layer 1 to layer 2 in column 2.
    float& cv(int n) { return s_.COND_VERT()(static_cast<std::size_t>(n)); }
    float hdiag(int n) { return s_.HDIAG()(static_cast<std::size_t>(n)); }
    float rhs(int n) { return s_.RHS()(static_cast<std::size_t>(n)); }
    void head(int n, double h) { s_.HNEW()(static_cast<std::size_t>(n)) = h; }
    // The list holds one row of FWL_ROW_LENGTH values per well; both the well and the column count
    // from 1.
    float list(int i, int column) { return FWL4_LIST(s_)(static_cast<std::size_t>((i - 1) * s_.FWL_ROW_LENGTH + column)); }
    std::vector<std::string> lines() {
        std::vector<std::string> out;
        for (const std::string& line : listing()) out.push_back(rtrim(line));
        return out;
    }

    FracturedWellPackage p;
    bool layer_codes_set_ = false;
};

// ---------------------------------------------------------------- input

TEST_F(FracturedWellTest, OptionWordsInFixedAndFreeFirstRecords) {
    struct Case {
        const char* name;
        std::string text;
        int free_format;
    };
    const Case cases[] = {
        {"fixed, from column 61", first(2, 0, "1000.0", "CBC AUX DEPTH"), 0},
        {"free, after the six values", "2 0 1000.0 0 0 0 cbcallocate auxiliary depth\n", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restart_listing();
        s_ = SharedData{};
        p = FracturedWellPackage{};
        // Set after s_ is replaced and before define, because the first record is already read
        // with it.
        s_.FREE_FORMAT_FLAG = c.free_format;
        define(2, c.text);
        EXPECT_EQ(s_.MXFWEL, 2);
        EXPECT_EQ(s_.FCONST, 1000.0f);
        EXPECT_EQ(p.CBC_ALLOCATE_FLAG, 1);
        ASSERT_EQ(p.AUX_COUNT, 1);
        // The name is stored in upper case and padded with blanks to 16 characters, also when the
        // free record gives it in lower case.
        EXPECT_EQ(p.AUX_NAMES[0], "DEPTH           ");
        EXPECT_EQ(s_.FWL_ROW_LENGTH, 10);   // 8 + 1 auxiliary + 1
        const auto l = lines();
        EXPECT_GE(find_block(l, {" MEMORY IS ALLOCATED FOR FWL C-B-C BUDGET TERMS",
                                 " AUXILIARY WELL PARAMETER: DEPTH"}),
                  0)
            << joined(l);
        // List 2 x 10, then two arrays of NLAY x MXFWEL (no layer fluxes).
        EXPECT_GE(find_block(l, {"       28 ELEMENTS IN X ARRAY ARE USED FOR FRACTURED WELLS"}), 0) << joined(l);
    }
    // A sixth name is consumed unseen and ends nothing.
    restart_listing();
    s_ = SharedData{};
    p = FracturedWellPackage{};
    // The CBC word stands behind the sixth name, so finding its flag set shows that reading went
    // on past the names that are kept. The negative unit also reserves the layer fluxes, which the
    // unit 0 of the cases above does not.
    define(1, first(1, -1, "1.0", "AUX A AUX B AUX C AUX D AUX E AUX F CBC"));
    EXPECT_EQ(p.AUX_COUNT, 5);
    EXPECT_EQ(p.CBC_ALLOCATE_FLAG, 1);
    EXPECT_TRUE(p.layer_flux_reserved);
    const auto l = lines();
    EXPECT_EQ(std::count_if(l.begin(), l.end(), [](const std::string& x) { return x.find("AUXILIARY WELL") != std::string::npos; }), 5);
}

TEST_F(FracturedWellTest, RowsAuxiliaryValuesReuseAndCountZero) {
    // The eight fields take 80 columns; cutting there removes the line end, so that 7.5 follows in
    // the same record. The counts 1, -1 and 0 are for three periods: read one well, reuse it, have
    // none.
    define(2, first(2, 0, "1000.0", "AUX DEPTH") + f10({"1"}) + well(1, 2, 2, "0.0", "0.5", "-20.0", "0.01").substr(0, 80) +
                  " 7.5\n" + f10({"-1"}) + f10({"0"}));
    period();
    EXPECT_EQ(s_.FWL_WELL_COUNT, 1);
    EXPECT_EQ(list(1, 7), -20.0f);
    EXPECT_EQ(list(1, 8), 0.01f);
    EXPECT_EQ(list(1, 9), 7.5f);   // the first auxiliary value of a flow-only run
    auto l = lines();
    EXPECT_GE(find_block(l, {" AUXILARY DATA", " --------------", " 7.500"}), 0) << joined(l);
    period();
    EXPECT_EQ(s_.FWL_WELL_COUNT, 1);
    l = lines();
    EXPECT_GE(find_block(l, {" FWL4 -- FRACTURED-WELL PACKAGE, VERSION 1,  10/21/95  INPUT READ FROM 21", "",
                             " REUSING FRACTURED WELLS FROM LAST STRESS PERIOD"}),
              0)
        << joined(l);
    period();
    EXPECT_EQ(s_.FWL_WELL_COUNT, 0);
}

TEST_F(FracturedWellTest, BottomBelowTheLastLayerIsRaised) {
    // Layer 2 runs from 10 down to 0 (DATUM_ADJUSTMENT 5 on the elevations
    // as read): the tolerance is 1e-3 of its thickness.
    struct Case {
        const char* bottom;
        int laycon;
        float stored;
        bool warned;
        const char* echoed;   // the value as read, G10.4
    };
    // The adjustment of 5 is subtracted on input. 4.0 becomes -1, which is 1 below the bottom 0
    // and beyond the tolerance of 0.01, so it is raised to 0. 4.9995 becomes -0.0005, within the
    // tolerance, and is stored unchanged.
    const Case cases[] = {
        {"4.0", 3, 0.0f, true, " 4.000    "},        // 1 below the bottom 5 (as read)
        {"4.9995", 3, -0.0005f, false, " 4.999    "},   // within 1e-3
        {"4.0", 0, -1.0f, false, " 4.000    "},      // not checked in a layer of type 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bottom);
        restart_listing();
        s_ = SharedData{};
        p = FracturedWellPackage{};
        layer_codes({3, c.laycon});
        s_.DATUM_ADJUSTMENT = 5.0f;
        define(2, first(1) + f10({"1"}) + well(1, 2, 2, c.bottom));
        period();
        // The margin of 1e-4 is smaller than 0.0005, so a bottom wrongly raised to 0 would fail
        // the second case.
        EXPECT_NEAR(list(1, 5), c.stored, 1e-4);
        const auto l = lines();
        // The row is found by its first 40 columns, layers 1 to 2, row 1, column 2. The next 16
        // hold the bottom and must show the value as read, not the adjusted or raised one.
        bool echoed_as_read = false;
        for (const std::string& x : l)
            if (x.rfind("         1         2         1         2", 0) == 0)
                echoed_as_read = x.substr(40, 16) == "      " + std::string(c.echoed);
        EXPECT_TRUE(echoed_as_read) << joined(l);
        // The message gives the raised elevation in the datum of the input: 0 stored plus 5 is
        // 5.000.
        const int warning = find_block(l, {" ***WARNING: WELL BOTTOM ELEVATION HAS BEEN SET TOWELL BOTTOM LAYER ELEVATION***",
                                           "     LAYER =     2     ROW =     1     COLUMN =     2     WELL BOTTOM ELEVATION =  5.000"});
        EXPECT_EQ(warning >= 0, c.warned) << joined(l);
    }
}

TEST_F(FracturedWellTest, BadInputStopsNamingTheEntry) {
    struct Case {
        const char* name;
        std::string text;
        std::string message;
        // Both layers are of type 3 by default, which has a top and a bottom; only the case on
        // missing elevations replaces this.
        std::vector<int> codes = {3, 3};
    };
    const Case cases[] = {
        {"negative maximum", first(-1), " File model.fwl, line 1: FWL4: MXFWEL(      -1) IS LESS THAN 0"},
        {"count above the maximum", first(1) + f10({"2"}), " File model.fwl, line 2: NWELLS(       2) IS GREATER THAN MXFWEL(       1)"},
        {"LEND above NLAY", first(1) + f10({"1"}) + well(1, 3, 2), " File model.fwl, line 3: ***LEND MUST BE <= NLAY***"},
        {"LSTART above LEND", first(1) + f10({"1"}) + well(2, 1, 2),
         " File model.fwl, line 3: FWL4 WELL       1: LSTART(       2) IS OUTSIDE 1 TO LEND(       1)"},
        {"LSTART 0", first(1) + f10({"1"}) + well(0, 1, 2),
         " File model.fwl, line 3: FWL4 WELL       1: LSTART(       0) IS OUTSIDE 1 TO LEND(       1)"},
        {"row 2", first(1) + f10({"1"}) + well(1, 2, 2, "0.0", "0.5", "0.0", "0.0", 2),
         " File model.fwl, line 3: FWL4 WELL       1: ROW(       2) IS OUTSIDE 1 TO NROW(       1)"},
        {"column 3", first(1) + f10({"1"}) + well(1, 2, 3),
         " File model.fwl, line 3: FWL4 WELL       1: COLUMN(       3) IS OUTSIDE 1 TO NCOL(       2)"},
        {"layer without a bottom", first(1) + f10({"1"}) + well(1, 2, 2),
         " File model.fwl, line 3: FWL4 WELL       1: LAYER    1 HAS NO TOP AND BOTTOM ELEVATION IN THE FLOW PACKAGE", {2, 3}},
        {"bore storage below 0", first(1) + f10({"1"}) + well(1, 2, 2, "0.0", "0.5", "0.0", "-1.0"),
         " File model.fwl, line 3: SP STRG OF WELL 1 IS -1.0; IT MUST NOT BE NEGATIVE"},
        {"end of file in a row", first(1) + f10({"1"}), "Error: End of the file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restart_listing();
        s_ = SharedData{};
        p = FracturedWellPackage{};
        layer_codes(c.codes);
        // Both calls are inside the guard because the negative maximum stops in define, while the
        // other cases pass it and stop in period.
        const std::string console = expect_stop([&] {
            define(2, c.text);
            period();
        });
        const auto l = lines();
        const int at = find_block(l, {c.message});
        // A message may go to the listing or to the console, so either place will do.
        EXPECT_TRUE(at >= 0 || console.find(c.message) != std::string::npos) << joined(l) << console;
        if (std::string(c.name) == "LEND above NLAY")   // after the row's echo
            EXPECT_EQ(find_block(l, {"         1         3         1         2       0.000    0.5000     0.000       0.000           1"}),
                      at - 1);
    }
}

// The row length of 10 has another origin here than in a flow-only run: 9 plus one species,
// instead of 8 plus one auxiliary value plus 1.
TEST_F(FracturedWellTest, TransportOnlyRunReadsTheCellByCellFile) {
    // RUN_MODE 2 opens a positive unit as an existing file and still says
    // that the flows are recorded on it; a missing file stops the run.
    for (const bool present : {true, false}) {
        SCOPED_TRACE(present);
        restart_listing();
        s_ = SharedData{};
        p = FracturedWellPackage{};
        s_.BASE_NAME = "model";
        s_.BASE_NAME_LENGTH = 5;
        s_.START_MODE = 1;
        s_.RUN_MODE = 2;
        s_.NSPECI = 1;
        // Both spellings are removed in each pass, since the first pass creates the file that the
        // second needs to be absent.
        std::filesystem::remove(dir_ / "model.CFW");
        std::filesystem::remove(dir_ / "model.cfw");
        if (present) write_text(dir_ / "model.CFW", "");
        if (present) {
            define(1, first(1, 45));
            EXPECT_TRUE(fio::is_connected(45));
            EXPECT_EQ(s_.FWL_ROW_LENGTH, 10);   // 9 + NSPECI
            EXPECT_GE(find_block(lines(), {" CELL-BY-CELL FLOWS WILL BE RECORDED ON UNIT 45"}), 0) << joined(lines());
        } else {
            expect_stop([&] { define(1, first(1, 45)); });
            EXPECT_FALSE(fio::is_connected(45));
        }
    }
}

// ---------------------------------------------------------------- formulation

TEST_F(FracturedWellTest, BoreConductances) {
    // Two layers 20-10 and 10-0, a = 0.5, FCONST 1000: base 250, the full
    // bore conductance 250 pi 0.25 / d.
    const double full = 250.0 * PI * 0.25 / 10.0;   // 19.635
    double S_partial = 0.0;
    // The expected share for a head of 12 in the upper segment, 20 to 10. Only the downward case
    // uses it, where that segment is upstream.
    SATFUN_PSEUDO_SOIL_SAT_CLAMPED(12.0, S_partial, 20.0f, 10.0f, 0);
    struct Case {
        const char* name;
        std::vector<int> codes;
        std::string bottom, radius, fconst;
        double h1, h2;
        int iss;
        double expected;
    };
    // The segment with the higher head sets the saturation. With 12 above and 30 below, flow is
    // upward and the lower segment is full; with 12 and 5 the partly filled upper one counts. A
    // well bottom of 20 puts the lower segment between 10 and 20, centre 15 like the upper one: d
    // is 0 and the cap of 1.0e7 applies. An upstream head of 5, below the bottom 10, leaves a
    // factor of 1.0e-8 in a steady period and nothing in a transient one.
    const Case cases[] = {
        {"confined layers", {3, 3}, "0.0", "0.5", "1000.0", 100.0, 100.0, 1, full},
        {"type 0, single precision", {0, 0}, "0.0", "0.5", "1000.0", 100.0, 100.0, 1, full},
        {"coinciding centres", {3, 3}, "20.0", "0.5", "1000.0", 100.0, 100.0, 1, 1.0e7},
        {"cap of a large radius", {3, 3}, "0.0", "10.0", "1.0E6", 100.0, 100.0, 1, 1.0e7},
        {"steady, upstream below its bottom", {3, 3}, "0.0", "0.5", "1000.0", 5.0, 3.0, 1, full * 1.0e-8},
        {"transient, upstream below its bottom", {3, 3}, "0.0", "0.5", "1000.0", 5.0, 3.0, 0, 0.0},
        {"upward: the lower segment", {3, 3}, "0.0", "0.5", "1000.0", 12.0, 30.0, 1, full},
        {"downward: the upper segment", {3, 3}, "0.0", "0.5", "1000.0", 12.0, 5.0, 1, full * S_partial},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restart_listing();
        s_ = SharedData{};
        p = FracturedWellPackage{};
        layer_codes(c.codes);
        define(2, first(1, 0, c.fconst) + f10({"1"}) + well(1, 2, 2, c.bottom, c.radius));
        period();
        // define has set ISS to 1, so the transient case must change it afterwards.
        s_.ISS = c.iss;
        head(2, c.h1);
        head(4, c.h2);
        // A value other than 0 shows that the bore is added to the flow package's conductance and
        // does not replace it.
        cv(2) = 3.0f;
        formulate();
        // The floor of 1e-6 gives a margin of 1e-11 for the smallest values, fine enough to tell
        // the steady 1.96e-7 from the transient 0.
        EXPECT_NEAR(p.bore_conductance(s_, 1, 1), c.expected, 1.0e-5 * std::max(c.expected, 1e-6)) << c.name;
        EXPECT_NEAR(cv(2), 3.0 + c.expected, 1.0e-5 * (3.0 + c.expected));
        // Column 1 has no well, so its link stays untouched.
        EXPECT_EQ(cv(1), 0.0f);
    }
}

TEST_F(FracturedWellTest, RestoreKeepsTheFlowPackagesCurrentConductance) {
    // Two wells in one column add both bores; the restore gives back the
    // value the formulation found, also after the flow package rewrote it.
    define(3, first(2) + f10({"2"}) + well(1, 3, 2) + well(2, 3, 2));
    period();
    cv(2) = 4.0f;
    cv(4) = 6.0f;
    formulate();
    // The first index is the layer and the second the well. Well 1 links layers 1-2 and 2-3, well
    // 2 only 2-3, so cv(2) gets one bore and cv(4) two.
    const float c1 = p.bore_conductance(s_, 1, 1), c2a = p.bore_conductance(s_, 2, 1), c2b = p.bore_conductance(s_, 2, 2);
    EXPECT_GT(c1, 0.0f);
    EXPECT_FLOAT_EQ(cv(2), 4.0f + c1);
    EXPECT_FLOAT_EQ(cv(4), 6.0f + c2a + c2b);
    FWL4_SPREAD_TO_GRID(s_, p);
    // The comparison is exact: the saved value has to come back, whereas subtracting the bores
    // again could leave a rounding error.
    EXPECT_EQ(cv(2), 4.0f);
    EXPECT_EQ(cv(4), 6.0f);
    // A rebuild between the restore and the next formulation holds.
    cv(4) = 9.0f;
    formulate();
    FWL4_SPREAD_TO_GRID(s_, p);
    EXPECT_EQ(cv(4), 9.0f);
    // A second restore with no bore in place writes nothing.
    cv(4) = 11.0f;
    FWL4_SPREAD_TO_GRID(s_, p);
    EXPECT_EQ(cv(4), 11.0f);
}

TEST_F(FracturedWellTest, RateTermsAndFading) {
    // One layer (10 to 0) holding the whole bore, bottom z = 2: the fading
    // length is 0.08, delta 8e-5. Q = -10.
    constexpr double z = 2.0, length = 0.08, delta = 8.0e-5;
    struct Case {
        const char* name;
        double h;
        std::string q;
        int ibound;
        double rhs, hdiag;   // expected; NaN: only the sign is checked
    };
    // Half a step below the bottom the rate itself is 0, but one delta higher the head is half a
    // step above it. There x = 0.5 delta / length = 0.0005, and the fading factor x^(2(1 - x)) is
    // about 2.5e-7.
    const double f_half = std::pow(0.5 * delta / length, 2.0 * (1.0 - 0.5 * delta / length));
    // The derivative is a forward difference over delta: (-10 x 2.5e-7 - 0) / 8e-5, about -0.031.
    const double slope_half = -10.0 * f_half / delta;
    // The right-hand side is h times the slope minus the rate. At z + length the factor is 1 and
    // the slope 0, which leaves 10. Two steps below the bottom, the head raised by delta is still
    // below it, so both terms are 0. An injection does not fade.
    const Case cases[] = {
        {"well above the fading length", z + length, "-10.0", 1, 10.0, 0.0},
        {"head at the bottom", z, "-10.0", 1, NAN, NAN},
        {"head half a step below the bottom", z - 0.5 * delta, "-10.0", 1, (z - 0.5 * delta) * slope_half, slope_half},
        {"head a step below", z - 2.0 * delta, "-10.0", 1, 0.0, 0.0},
        {"injection", 5.0, "10.0", 1, -10.0, 0.0},
        {"fixed rate cell", 5.0, "-10.0", -1, 0.0, 0.0},
        {"inactive rate cell", 5.0, "10.0", 0, 0.0, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restart_listing();
        s_ = SharedData{};
        p = FracturedWellPackage{};
        define(1, first(1) + f10({"1"}) + well(1, 1, 2, "2.0", "0.5", c.q));
        period();
        head(2, c.h);
        s_.IBOUND()(2) = c.ibound;
        formulate();
        // NaN never compares equal, so the marker has to be tested with isnan.
        if (std::isnan(c.rhs)) {
            EXPECT_LT(hdiag(2), 0.0f);   // no rate, but the derivative term
            EXPECT_NEAR(rhs(2), c.h * hdiag(2), 1e-4);
        } else {
            // The margin is 1e-3 absolute for small values, still well below the slope of about
            // 0.031 in the half-step case.
            EXPECT_NEAR(rhs(2), c.rhs, 1e-3 * std::max(1.0, std::fabs(c.rhs)));
            EXPECT_NEAR(hdiag(2), c.hdiag, 1e-3 * std::max(1.0, std::fabs(c.hdiag)));
        }
        EXPECT_EQ(cv(2), 0.0f);   // one layer: no bore connection
    }
}

TEST_F(FracturedWellTest, BoreStorageAndDryInjection) {
    // One transient step of 1 in one layer 10 to 0 with the head inside it
    // (5, was 6): the head-storage term is Ss A e; a negative Ss gives the
    // same terms as Ss 0 (the saturation change alone). The input refuses a
    // negative Ss, so it is set in the list after the read.
    auto terms = [&](float ss) {
        restart_listing();
        s_ = SharedData{};
        p = FracturedWellPackage{};
        define(1, first(1) + f10({"1"}) + well(1, 1, 2, "0.0", "0.5", "0.0", "0.0"));
        period();
        FWL4_LIST(s_)(8) = ss;   // well 1, column 8: the bore's specific storage
        s_.ISS = 0;
        head(2, 5.0);
        s_.HOLD()(2) = 6.0;
        formulate();
        return std::pair<float, float>{hdiag(2), rhs(2)};
    };
    const auto none = terms(0.0f), negative = terms(-1.0f), positive = terms(0.01f);
    EXPECT_EQ(negative, none);
    // Area times thickness of the bore: 0.7854 x 10 = 7.854.
    const double ae = PI * 0.25 * 10.0;
    double S = 0.0;
    SATFUN_PSEUDO_SOIL_SATURATION(5.0, S, 10.0f, 0.0f);
    EXPECT_NEAR(positive.first - none.first, -0.01 * S * ae, 1e-5);
    // The old head of 6 multiplies the same coefficient as in HDIAG, so that head storage vanishes
    // when the head does not change.
    EXPECT_NEAR(positive.second - none.second, -0.01 * S * 6.0 * ae, 1e-4);
    EXPECT_NE(none.second, 0.0f);   // the saturation fell: released water
    // An injection into a dry cell of a transient period.
    restart_listing();
    s_ = SharedData{};
    p = FracturedWellPackage{};
    layer_codes({0});   // no saturation slope in a layer of type 0
    define(1, first(1) + f10({"1"}) + well(1, 1, 2, "0.0", "0.5", "10.0", "0.0"), true);
    period();
    // define has filled both saturations with 1; old and new are set to 0 so that the cell is dry
    // throughout the step and releases nothing.
    s_.SATURATION()(2) = 0.0;
    s_.SATURATION_OLD()(2) = 0.0;
    s_.ISS = 0;
    head(2, 50.0);
    formulate();
    // A tiny diagonal term is added, and its product with the head of 50 goes to the right-hand
    // side, so the balance at the current head is unchanged. In single precision 50.0e-10 is lost
    // beside 10, so it is this check that shows the term.
    EXPECT_NEAR(hdiag(2), -1.0e-10, 1e-16);
    EXPECT_NEAR(rhs(2), -10.0 - 50.0e-10, 1e-6);
}

// ---------------------------------------------------------------- budget

TEST_F(FracturedWellTest, BudgetEntriesInEveryStepAndFlowOnlyPasses) {
    // Steps without wells still make both entries; a flow-only pass makes
    // none, with or without wells.
    define(2, first(1) + f10({"0"}) + f10({"1"}) + well(2, 2, 2, "0.0", "0.5", "-5.0"));
    period();
    BUDGET_BEGIN_PHASE(s_);
    FWL4_BUDGET(s_, p);
    // Two entries take the count to 3: it stands one past the last entry. The later checks for 3
    // therefore mean that no entry was added.
    EXPECT_EQ(s_.BUDGET_TERM_COUNT, 3);
    ASSERT_GE(s_.BUDGET_TABLE.size(), 2u);
    EXPECT_EQ(s_.BUDGET_TABLE[0].label, "     FWL STORAGE");
    EXPECT_EQ(s_.BUDGET_TABLE[1].label, " FRACTURED WELLS");
    s_.BUDGET_PASS_FLAG = 0;
    FWL4_BUDGET_FLOWS(s_, p);
    EXPECT_EQ(s_.BUDGET_TERM_COUNT, 3);
    period();
    FWL4_BUDGET_FLOWS(s_, p);
    EXPECT_EQ(s_.BUDGET_TERM_COUNT, 3);
    // The extraction with its head at the bore bottom reports 0.
    struct Case {
        double h;
        float out;
    };
    // The well is in layer 2, node 4, with its bottom at 0. At a head of 50 the extraction of -5
    // is reported as 5 out; at 0 it has faded away completely.
    for (const Case& c : {Case{50.0, 5.0f}, Case{0.0, 0.0f}}) {
        head(4, c.h);
        BUDGET_BEGIN_PHASE(s_);
        FWL4_BUDGET(s_, p);
        EXPECT_EQ(s_.BUDGET_TERM_COUNT, 3);
        EXPECT_EQ(s_.BUDGET_TABLE[1].rate_out, c.out);
        EXPECT_EQ(s_.BUDGET_TABLE[0].rate_in, 0.0f);   // steady: a zero storage entry
    }
}

TEST_F(FracturedWellTest, BoreFlowOfAnInactiveUpperCellIsStillReported) {
    define(2, first(1) + f10({"1"}) + well(1, 2, 2));
    period();
    head(2, 60.0);
    head(4, 50.0);
    formulate();
    FWL4_SPREAD_TO_GRID(s_, p);
    // Made inactive only after the formulation and the restore, so the bore link was formed while
    // both cells were active.
    s_.IBOUND()(2) = 0;
    FWL4_BUDGET_BOTTOM_FACE(s_, p, false, false);
    // Heads 60 and 50 over a conductance of 19.635 give 196.35, positive downward. Node 4 is in
    // the last layer and has no link below, hence 0.
    EXPECT_NEAR(s_.BUFF()(2), 10.0 * 250.0 * PI * 0.25 / 10.0, 1e-3);   // 196.35 down the bore
    EXPECT_EQ(s_.BUFF()(4), 0.0f);
}

TEST_F(FracturedWellTest, LayerPrintAddsUpToTheRate) {
    struct Case {
        const char* name;
        int first_layer, last_layer;
        std::vector<std::string> layer_lines;
    };
    // In the two-layer case layer 1 loses 196.3495 to the bore. Of this 5 is pumped out and
    // 191.3495 enters layer 2, so the two fluxes add up to -5.
    const Case cases[] = {
        {"one layer", 2, 2, {"          2  -5.000000       50.00000"}},
        {"two layers", 1, 2, {"          1  -196.3495       60.00000", "          2   191.3495       50.00000"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restart_listing();
        s_ = SharedData{};
        p = FracturedWellPackage{};
        // The negative unit asks for the layer fluxes to be kept and printed.
        define(2, first(1, -1) + f10({"1"}) + well(c.first_layer, c.last_layer, 2, "0.0", "0.5", "-5.0"));
        period();
        head(2, 60.0);
        head(4, 50.0);
        formulate();
        FWL4_SPREAD_TO_GRID(s_, p);
        // Switches the print on for this step.
        s_.ICBCFL = 1;
        FWL4_PRINT_LAYER_FLUXES(s_, p);
        const auto l = lines();
        std::vector<std::string> block = {"       LAYER     FLUX          HEAD"};
        // The layer lines must follow the header directly and in layer order, as one block.
        block.insert(block.end(), c.layer_lines.begin(), c.layer_lines.end());
        EXPECT_GE(find_block(l, block), 0) << joined(l);
        EXPECT_GE(find_block(l, {std::string(35, ' ') + "FR WELL NO.     FWEL FLUX       HEAD",
                                 std::string(33, ' ') + std::string(45, '-'),
                                 std::string(40, ' ') + "1          -5.0000000     50.0000000"}),
                  0)
            << joined(l);
    }
}

}  // namespace fwl4_test
}  // namespace pelorin::test

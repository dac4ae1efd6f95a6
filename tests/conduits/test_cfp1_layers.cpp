// The conduit layers in-process: the laminar/turbulent switch of the face
// conductances on small grids of forced layers (averaging code 40, type 0,
// which keep a top, a bottom and their conductances), the turbulence map
// file, and the read check of the layer a conduit layer lies on.
//
// Hand values. Cells 100 by 100 and 10 thick, C0 = 0.1, void diameter
// d = 0.01 and nu = 1.0038027e-6 give the laminar conductivity times d
// K = C0 * dl / (b * w) * d = 1e-4 and the head difference at Reynolds
// number Re: dh(Re) = Re * nu * dl / K = Re * 1.0038027. A turbulent face
// then carries C0 * sqrt(dh(Re_up) * dh).
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "conduits/cfp1_layers.hpp"
#include "conduits/cfp1_fixture.hpp"
#include "utilities/opener.hpp"

namespace pelorin::test {
namespace {

constexpr double NU = 1.0038027e-6;
const double C0 = static_cast<double>(0.1f);

// dh(Re) of a face of the uniform grid, in the order the switch forms it,
// so that a head difference of exactly this value meets the threshold.
double threshold(double re) {
    const double k = (C0 * 100.0f) / (10.0 * 100.0) * 0.01;
    return (re * NU * 100.0f) / k;
}
const double DH_UP = threshold(1.0);

// A conduit layer as listed: its model layer and critical Reynolds numbers.
struct Listed {
    int layer;
    double re_low = 0.5, re_up = 1.0;
};

class ConduitLayerTest : public UtilitiesTest {
protected:
    // NCOL x NROW x NLAY forced layers, 100 by 100 cells from 0 to 10,
    // COND_ROW and COND_COL 0.1 everywhere, COND_VERT 7, all heads 0.
    void grid(int ncol, int nrow, int nlay) {
        s_.NCOL = ncol;
        s_.NROW = nrow;
        s_.NLAY = nlay;
        const int nrc = ncol * nrow, nodes = nrc * nlay;
        s_.SUBSURFACE_NODE_COUNT = s_.TOTAL_NODE_COUNT = nodes;
        for (int k = 1; k <= nlay; ++k) {
            s_.LAYCON[k - 1] = 0;
            s_.LAYAVG[k - 1] = 40;
        }
        s_.NTOP = s_.NBOT = nlay;
        s_.ws = Workspaces{};
        s_.HOLD_AT = s_.ws.reserve_x(2 * nodes);
        s_.COND_ROW_AT = s_.ws.reserve_x(nodes);
        s_.COND_COL_AT = s_.ws.reserve_x(nodes);
        s_.COND_VERT_AT = s_.ws.reserve_x(nodes);
        s_.DELR_AT = s_.ws.reserve_x(nrc);
        s_.DELC_AT = s_.ws.reserve_x(nrc);
        s_.TOP_AT = s_.ws.reserve_x(nrc * nlay);
        s_.BOTTOM_AT = s_.ws.reserve_x(nrc * nlay);
        s_.ws.X.assign(static_cast<std::size_t>(s_.ws.X_NEXT_FREE) + 10, 0.0f);
        for (float& v : s_.COND_ROW()) v = 0.1f;
        for (float& v : s_.COND_COL()) v = 0.1f;
        for (float& v : s_.COND_VERT()) v = 7.0f;
        for (float& v : s_.DELR()) v = 100.0f;
        for (float& v : s_.DELC()) v = 100.0f;
        for (float& v : s_.TOP()) v = 10.0f;
        c = ConduitData{};
        c.CFP_MODE = 2;
        c.KIN_VISC_CL = NU;
        create_layer_grid_arrays(s_, c);
    }
    // The conduit layers in listing order, each with d 0.01.
    void conduit_layers(const std::vector<Listed>& listed) {
        c.NPFL = static_cast<int>(listed.size());
        c.CL_LAYER.create(s_, "CL_LAYER", c.NPFL);
        c.CL_VOID_DIA.create(s_, "CL_VOID_DIA", c.NPFL);
        c.CL_LCRITREY.create(s_, "CL_LCRITREY", c.NPFL);
        c.CL_TCRITREY.create(s_, "CL_TCRITREY", c.NPFL);
        for (int p = 1; p <= c.NPFL; ++p) {
            c.CL_LAYER(p) = listed[static_cast<std::size_t>(p - 1)].layer;
            c.CL_VOID_DIA(p) = 0.01;
            c.CL_LCRITREY(p) = listed[static_cast<std::size_t>(p - 1)].re_low;
            c.CL_TCRITREY(p) = listed[static_cast<std::size_t>(p - 1)].re_up;
        }
    }
    void head(int col, int row, int lay, double h) { s_.HOLD()(static_cast<std::size_t>(s_.node(lay, row, col))) = h; }
    float& cond_row(int col, int row, int lay) { return s_.COND_ROW()(static_cast<std::size_t>(s_.node(lay, row, col))); }
    float& cond_col(int col, int row, int lay) { return s_.COND_COL()(static_cast<std::size_t>(s_.node(lay, row, col))); }
    void expect_vertical_untouched() {
        for (float v : s_.COND_VERT()) EXPECT_EQ(v, 7.0f);
    }
    // One row of two cells in one layer, listed once, a head difference of dh.
    void single_face(double dh, const Listed& listed = {1}) {
        grid(2, 1, 1);
        conduit_layers({listed});
        head(1, 1, 1, dh);
    }
    std::vector<std::string> map_lines() {
        fio::flush(TURBULENCE_MAP_UNIT);
        return read_lines(dir_.path() / "turblam.txt");
    }

    ConduitData c;
};

// ---------------------------------------------------------------- the switch

TEST_F(ConduitLayerTest, FirstSwitchOfASingleFace) {
    struct Case {
        const char* name;
        double h1, h2;
        float conductance;
        int turbulent;
    };
    const Case cases[] = {
        {"four times the upper threshold", 4.0 * DH_UP, 0.0, 0.05f, 1},
        {"the same, flowing the other way", 0.0, 4.0 * DH_UP, 0.05f, 1},
        {"the issue's start heads 20 and 15.9847892", 20.0, 20.0 - 4.0152108, 0.05f, 1},
        {"exactly at the upper threshold", DH_UP, 0.0, 0.1f, 1},
        {"just below the upper threshold", DH_UP * (1.0 - 1e-12), 0.0, 0.1f, 0},
        {"no head difference", 3.0, 3.0, 0.1f, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        grid(2, 1, 1);
        conduit_layers({{1}});
        head(1, 1, 1, k.h1);
        head(2, 1, 1, k.h2);
        CFP1_FORMULATE_LAYERS(s_, c);
        EXPECT_EQ(cond_row(1, 1, 1), k.conductance);
        EXPECT_EQ(c.CL_TURB_ROW(1, 1, 1), k.turbulent);
        EXPECT_EQ(c.CL_COND_ROW_CUR(1, 1, 1), static_cast<double>(k.conductance));
        EXPECT_EQ(c.CL_COND_ROW_LAM(1, 1, 1), C0);
        // The last column has no face: untouched, never flagged.
        EXPECT_EQ(cond_row(2, 1, 1), 0.1f);
        EXPECT_EQ(c.CL_TURB_ROW(2, 1, 1), 0);
        EXPECT_EQ(cond_col(1, 1, 1), 0.1f);
        EXPECT_EQ(c.CL_TURB_COL(1, 1, 1), 0);
        expect_vertical_untouched();
    }
}

// Every outer iteration of a step sees the same HOLD and sets the same
// conductance: the face flow stays C0 * sqrt(dh_up * dh) = 2 * C0 * dh_up.
TEST_F(ConduitLayerTest, LaterCallsOfTheStepKeepTheConductance) {
    single_face(4.0 * DH_UP);
    for (int call = 1; call <= 4; ++call) {
        SCOPED_TRACE(call);
        CFP1_FORMULATE_LAYERS(s_, c);
        EXPECT_EQ(cond_row(1, 1, 1), 0.05f);
        EXPECT_EQ(c.CL_TURB_ROW(1, 1, 1), 1);
        EXPECT_NEAR(static_cast<double>(cond_row(1, 1, 1)) * 4.0 * DH_UP, 0.20076054, 1e-7);
    }
}

// A sequence of steps, each with its own start-of-step head difference
// (multiples of dh_up), and the face's conductance and state after the last.
TEST_F(ConduitLayerTest, StateOfAFaceOverSteps) {
    struct Case {
        const char* name;
        std::vector<double> dh;
        Listed constants;
        float conductance;
        int turbulent;
        double current;   // CL_COND_ROW_CUR: the latest switch
    };
    const float third = static_cast<float>(C0 / 3.0);
    const float inverted = static_cast<float>(C0 * std::sqrt(1.0 / 1.5));
    const Case cases[] = {
        {"below the lower threshold: laminar again", {4.0, 0.4}, {1}, 0.1f, 0, 0.05f},
        {"between the thresholds: the last switch stays", {4.0, 0.8}, {1}, 0.05f, 1, 0.05f},
        {"at the lower threshold: still turbulent", {4.0, 0.5}, {1}, 0.05f, 1, 0.05f},
        {"a larger difference switches from C0 again", {4.0, 9.0}, {1}, third, 1, third},
        {"between after the larger one", {9.0, 0.8}, {1}, third, 1, third},
        {"laminar face between the thresholds stays laminar", {4.0, 0.4, 0.8}, {1}, 0.1f, 0, 0.05f},
        {"lower above upper: switched and back in one call", {1.5}, {1, 2.0, 1.0}, 0.1f, 0, inverted},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        single_face(0.0, k.constants);
        for (double multiple : k.dh) {
            head(1, 1, 1, multiple * DH_UP);
            CFP1_FORMULATE_LAYERS(s_, c);
            CFP1_FORMULATE_LAYERS(s_, c);   // a second outer iteration changes nothing
        }
        EXPECT_FLOAT_EQ(cond_row(1, 1, 1), k.conductance);
        EXPECT_EQ(c.CL_TURB_ROW(1, 1, 1), k.turbulent);
        EXPECT_FLOAT_EQ(static_cast<float>(c.CL_COND_ROW_CUR(1, 1, 1)), static_cast<float>(k.current));
    }
}

// The laminar conductances are taken on the first call of the run only:
// a repeated first step (all counters 1 again) finds a switched face and
// conductances changed since by other packages, and keeps C0.
// The first outer iteration of the first step saves again when the step is
// repeated, taking the conductances as they are then, switched faces
// included; later iterations and steps keep that save.
TEST_F(ConduitLayerTest, LaminarConductancesAreTakenAgainOnARepeatedFirstStep) {
    grid(3, 1, 1);
    conduit_layers({{1}});
    head(1, 1, 1, 4.0 * DH_UP);
    s_.KPER = s_.KSTP = s_.KITER = 1;
    CFP1_FORMULATE_LAYERS(s_, c);
    ASSERT_EQ(cond_row(1, 1, 1), 0.05f);
    cond_row(2, 1, 1) = 0.3f;   // another package changes a laminar face
    s_.KITER = 2;
    CFP1_FORMULATE_LAYERS(s_, c);   // a later iteration keeps the save
    for (int col = 1; col <= 3; ++col) EXPECT_EQ(c.CL_COND_ROW_LAM(col, 1, 1), C0) << "column " << col;
    s_.KITER = 1;
    CFP1_FORMULATE_LAYERS(s_, c);   // the repeated first step
    EXPECT_EQ(c.CL_COND_ROW_LAM(1, 1, 1), static_cast<double>(0.05f));
    EXPECT_EQ(c.CL_COND_ROW_LAM(2, 1, 1), static_cast<double>(0.3f));
    EXPECT_EQ(c.CL_COND_ROW_LAM(3, 1, 1), C0);
    // From C0 = 0.05 the threshold doubles: 0.05 sqrt(2 / 4).
    EXPECT_FLOAT_EQ(cond_row(1, 1, 1), static_cast<float>(0.05 * std::sqrt(0.5)));
    EXPECT_EQ(cond_row(2, 1, 1), 0.3f);   // not switched: not written
    s_.KSTP = 2;
    head(1, 1, 1, 0.1 * DH_UP);
    CFP1_FORMULATE_LAYERS(s_, c);
    EXPECT_EQ(c.CL_COND_ROW_LAM(1, 1, 1), static_cast<double>(0.05f));
    EXPECT_EQ(c.CL_TURB_ROW(1, 1, 1), 0);
}

// CL_LAYER {3, 1, 3}: layer 2 is not listed; layer 3 is switched by its
// first listing (upper Re 1) and, within the same call, sent back to C0 by
// its second (upper Re 10, lower 5), so both listings act, in order.
TEST_F(ConduitLayerTest, OnlyListedLayersInListingOrder) {
    grid(2, 1, 3);
    conduit_layers({{3}, {1}, {3, 5.0, 10.0}});
    for (int k = 1; k <= 3; ++k) head(1, 1, k, 4.0 * DH_UP);
    CFP1_FORMULATE_LAYERS(s_, c);
    EXPECT_EQ(cond_row(1, 1, 1), 0.05f);
    EXPECT_EQ(c.CL_TURB_ROW(1, 1, 1), 1);
    EXPECT_EQ(cond_row(1, 1, 2), 0.1f);
    EXPECT_EQ(c.CL_TURB_ROW(1, 1, 2), 0);
    EXPECT_EQ(cond_row(1, 1, 3), 0.1f);
    EXPECT_EQ(c.CL_TURB_ROW(1, 1, 3), 0);
    EXPECT_EQ(c.CL_COND_ROW_CUR(1, 1, 3), static_cast<double>(0.05f));
    expect_vertical_untouched();
}

// Two rows of two cells with unequal widths and thicknesses: a row face
// takes dl from DELR of both cells, its width from DELC of its row; a column
// face dl from DELC of both rows and its width from DELR of its column; both
// the thickness of their first cell. Thresholds by hand:
//   row face (1,1): dl 200, w 50, b 10   -> dh_up 0.50190135, dh 0.6 turbulent
//   row face (1,2): dl 200, w 150, b 40  -> dh_up 6.0228162,  dh 5.8 laminar
//   col face (1,1): dl 100, w 100, b 10  -> dh_up 1.0038027,  dh 1.2 turbulent
//   col face (2,1): dl 100, w 300, b 20  -> dh_up 6.0228162,  dh 6.4 turbulent
TEST_F(ConduitLayerTest, FaceGeometryOfRowsAndColumns) {
    grid(2, 2, 1);
    conduit_layers({{1}});
    View<float> delr = s_.DELR(), delc = s_.DELC(), top = s_.TOP();
    const float column_width[2] = {100.0f, 300.0f}, row_width[2] = {50.0f, 150.0f};
    const float thickness[4] = {10.0f, 20.0f, 40.0f, 80.0f};
    for (int r = 1; r <= 2; ++r) {
        for (int col = 1; col <= 2; ++col) {
            const std::size_t cell = static_cast<std::size_t>((r - 1) * 2 + col);
            delr(cell) = column_width[col - 1];
            delc(cell) = row_width[r - 1];
            top(cell) = thickness[cell - 1];
        }
    }
    head(1, 1, 1, 0.0);
    head(2, 1, 1, 0.6);
    head(1, 2, 1, 1.2);
    head(2, 2, 1, 7.0);
    CFP1_FORMULATE_LAYERS(s_, c);
    EXPECT_EQ(c.CL_TURB_ROW(1, 1, 1), 1);
    EXPECT_EQ(c.CL_TURB_ROW(1, 2, 1), 0);
    EXPECT_EQ(c.CL_TURB_COL(1, 1, 1), 1);
    EXPECT_EQ(c.CL_TURB_COL(2, 1, 1), 1);
    EXPECT_EQ(c.CL_TURB_ROW(2, 1, 1) + c.CL_TURB_ROW(2, 2, 1) + c.CL_TURB_COL(1, 2, 1) + c.CL_TURB_COL(2, 2, 1), 0);
    EXPECT_NEAR(cond_row(1, 1, 1), 0.0914604969, 1e-8);
    EXPECT_EQ(cond_row(1, 2, 1), 0.1f);
    EXPECT_NEAR(cond_col(1, 1, 1), 0.0914604969, 1e-8);
    EXPECT_NEAR(cond_col(2, 1, 1), 0.0970085064, 1e-8);
}

// Faces whose laminar conductivity is not a positive finite number have no
// Reynolds number: however large their head difference, they never switch.
TEST_F(ConduitLayerTest, FacesWithoutThresholdsNeverSwitch) {
    struct Case {
        const char* name;
        std::function<void()> edit;
        float conductance;
    };
    const Case cases[] = {
        {"top equal to bottom", [this] { s_.TOP()(1) = 0.0f; }, 0.1f},
        {"top below bottom", [this] { s_.TOP()(1) = -5.0f; }, 0.1f},
        {"face width 0", [this] { s_.DELC()(1) = 0.0f; }, 0.1f},
        {"laminar conductance 0", [this] { cond_row(1, 1, 1) = 0.0f; }, 0.0f},
        {"void diameter 0", [this] { c.CL_VOID_DIA(1) = 0.0; }, 0.1f},
        {"upper critical Reynolds number 0", [this] { c.CL_TCRITREY(1) = 0.0; }, 0.1f},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        single_face(1000.0);
        k.edit();
        CFP1_FORMULATE_LAYERS(s_, c);
        CFP1_FORMULATE_LAYERS(s_, c);
        EXPECT_EQ(cond_row(1, 1, 1), k.conductance);
        EXPECT_EQ(c.CL_TURB_ROW(1, 1, 1), 0);
    }
}

// Pipes alone: the layer arrays do not exist and nothing is touched or written.
TEST_F(ConduitLayerTest, PipeModeTouchesNothing) {
    grid(2, 1, 1);
    c = ConduitData{};
    c.CFP_MODE = 1;
    head(1, 1, 1, 100.0);
    CFP1_FORMULATE_LAYERS(s_, c);
    CFP1_WRITE_TURBLAM(s_, c);
    for (float v : s_.COND_ROW()) EXPECT_EQ(v, 0.1f);
    EXPECT_FALSE(fio::is_connected(TURBULENCE_MAP_UNIT));
    EXPECT_FALSE(std::filesystem::exists(dir_.path() / "turblam.txt"));
}

// ---------------------------------------------------------------- the map

// Codes from the flags as the switch leaves them, layers in listing order
// (5 before 2, 5 twice), the file replaced at the first call whatever the
// period (a run that starts later), the blocks of later calls appended, and
// a flag that is neither 0 nor 1 read as laminar.
TEST_F(ConduitLayerTest, MapBlocksInListingOrder) {
    write_text(dir_.path() / "turblam.txt", "an older map\n");
    grid(3, 2, 5);
    conduit_layers({{5}, {2}, {5}});
    c.CL_TURB_ROW(1, 1, 2) = 1;
    c.CL_TURB_COL(1, 1, 2) = 1;
    c.CL_TURB_COL(2, 1, 2) = 1;
    c.CL_TURB_ROW(2, 2, 2) = 1;
    c.CL_TURB_ROW(1, 2, 5) = 1;
    c.CL_TURB_COL(3, 1, 5) = 2;
    c.CL_TURB_ROW(2, 1, 3) = 1;   // layer 3 is no conduit layer
    s_.KPER = 3;
    CFP1_WRITE_TURBLAM(s_, c);
    c.CL_TURB_ROW(1, 2, 5) = 0;
    s_.KPER = 4;
    CFP1_WRITE_TURBLAM(s_, c);
    const std::vector<std::string> five_then = {"stress period  3 layer  5 turbulent code", "  0  0  0", "  1  0  0"};
    const std::vector<std::string> two = {"  3  2  0", "  0  1  0"};
    std::vector<std::string> expected = five_then;
    expected.push_back("stress period  3 layer  2 turbulent code");
    expected.insert(expected.end(), two.begin(), two.end());
    expected.insert(expected.end(), five_then.begin(), five_then.end());
    for (const char* header : {"stress period  4 layer  5 turbulent code", "stress period  4 layer  2 turbulent code",
                               "stress period  4 layer  5 turbulent code"}) {
        expected.push_back(header);
        if (std::string(header).find("layer  2") != std::string::npos) {
            expected.insert(expected.end(), two.begin(), two.end());
        } else {
            expected.insert(expected.end(), {"  0  0  0", "  0  0  0"});
        }
    }
    EXPECT_EQ(map_lines(), expected);
    EXPECT_EQ(c.CL_TURB_CODE(1, 1, 2), 3);
    EXPECT_EQ(c.CL_TURB_CODE(2, 1, 3), 0);
}

// A row of more than 5000 columns goes on in a further line; a period or a
// layer number of 1000 or more fills its field with asterisks.
TEST_F(ConduitLayerTest, MapLongRowsAndWideNumbers) {
    grid(5002, 1, 1);
    conduit_layers({{1}});
    c.CL_TURB_ROW(5001, 1, 1) = 1;
    s_.KPER = 1000;
    CFP1_WRITE_TURBLAM(s_, c);
    const std::vector<std::string> lines = map_lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "stress period*** layer  1 turbulent code");
    std::string zeros;
    for (int i = 0; i < 5000; ++i) zeros += "  0";
    EXPECT_EQ(lines[1], zeros);
    EXPECT_EQ(lines[2], "  1  0");

    fio::reset_for_tests();
    std::filesystem::remove(dir_.path() / "turblam.txt");
    grid(1, 1, 1000);
    conduit_layers({{1000}});
    s_.KPER = 7;
    CFP1_WRITE_TURBLAM(s_, c);
    EXPECT_EQ(map_lines(), (std::vector<std::string>{"stress period  7 layer*** turbulent code", "  0"}));
}

// ---------------------------------------------------------------- the layer of a conduit layer

class ConduitLayerRead : public ConduitReadTest {};

// The conduit layer must keep a thickness for its faces: the saturated
// thickness of types 1, 3 and 4, or the top and bottom of a forced layer
// (averaging code 40, type 0), whether or not the flow package forms their
// conductances again at every iteration.
TEST_F(ConduitLayerRead, LayerTypesOfConduitLayers) {
    const std::string no_thickness = ", WHICH KEEPS NO THICKNESS FOR ITS FACES: TYPES 0 AND 2 KEEP A CELL TOP AND A "
                                     "CELL BOTTOM ONLY WHEN FORCED; TYPES 1, 3 AND 4 TAKE THEIR SATURATED THICKNESS";
    struct Case {
        int type, averaging;
        bool density;
        std::string problem;   // "" : accepted
    };
    const Case cases[] = {
        {0, 40, false, ""},
        {0, 40, true, ""},
        {3, 40, false, ""},
        {4, 40, false, ""},
        {1, 0, false, ""},
        {3, 20, false, ""},
        {4, 0, false, ""},
        {0, 0, false, "TYPE 0 AND AVERAGING CODE 0" + no_thickness},
        {2, 10, false, "TYPE 2 AND AVERAGING CODE 10" + no_thickness},
        {2, 40, false, "TYPE 2 AND AVERAGING CODE 40" + no_thickness},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.type) + " " + std::to_string(k.averaging) + (k.density ? " density" : ""));
        restart_listing();
        set_layer_type(k.type, k.averaging);
        s_.NDENS = k.density ? 1 : 0;
        s_.KEFFECT = k.density ? 1 : 0;
        const std::string text = edited(cfp_fixture("l.cfp"), {{"2 31 32 2", "2 0 0 2"}});
        if (k.problem.empty()) {
            read(text);
            EXPECT_EQ(c.NPFL, 1);
            continue;
        }
        expect_stop([&] { read(text); });
        const std::vector<std::string> lst = trimmed_listing();
        ASSERT_FALSE(lst.empty());
        EXPECT_EQ(lst.back(), " File model.cfp, line 7: CONDUIT LAYER 1 IS MODEL LAYER 1 OF " + k.problem);
    }
}

}  // namespace
}  // namespace pelorin::test

// Formulation of the flow package on small grids set up by hand: storage
// terms, the leakage correction of partially saturated layers, the
// relative-permeability refresh of vertical conductances, and the density
// terms.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "aquifer/bcf4_fixture.hpp"

namespace pelorin {
namespace {

using test::Bcf4Fixture;
using test::fields;

void clear_equations(SharedData& s) {
    View<float> hdiag = s.HDIAG(), rhs = s.RHS();
    for (int n = 1; n <= s.SUBSURFACE_NODE_COUNT; ++n) hdiag(n) = rhs(n) = 0.0f;
}

// A package file: the option record, the layer codes, anisotropy 1, DELR
// and DELC `width`, then the layer arrays.
std::string package(const std::string& options, const std::string& codes, const std::string& width,
                    const std::string& arrays) {
    return options + codes + "\nCONSTANT 1.0\nCONSTANT " + width + "\nCONSTANT " + width + "\n" + arrays;
}

TEST(Bcf4Formulate, StorageTermsOfConfinedAndConvertibleCells) {
    struct Case {
        const char* name;
        const char* iss;
        const char* code;
        const char* arrays;
        double hold, hnew, delt;
        float hdiag, rhs;
    } cases[] = {
        {"steady: no storage", "1", " 0", "CONSTANT 1.0\n", 7.0, 7.0, 1.0, 0.0f, 0.0f},
        {"confined, storage 2", "0", " 0", "CONSTANT 2.0\nCONSTANT 1.0\n", 7.0, 6.0, 1.0, -2.0f, -14.0f},
        {"confined, DELT 0.5", "0", " 0", "CONSTANT 2.0\nCONSTANT 1.0\n", 7.0, 6.0, 0.5, -4.0f, -28.0f},
        {"convertible, both at the top", "0", " 2", "CONSTANT 0.1\nCONSTANT 1.0\nCONSTANT 0.3\nCONSTANT 5.0\n", 5.0,
         5.0, 1.0, -0.3f, -1.5f},
        {"convertible, HOLD above and HNEW below", "0", " 2",
         "CONSTANT 0.1\nCONSTANT 1.0\nCONSTANT 0.3\nCONSTANT 5.0\n", 6.0, 4.0, 1.0, -0.3f, -1.6f},
        {"convertible, HOLD below and HNEW above", "0", " 2",
         "CONSTANT 0.1\nCONSTANT 1.0\nCONSTANT 0.3\nCONSTANT 5.0\n", 4.0, 6.0, 1.0, -0.1f, -0.2f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bcf4Fixture f;
        f.grid(1, 1, 1);
        f.input(package(fields({c.iss, "0"}), c.code, "1.0", c.arrays));
        f.define_and_read(c.hnew);
        f.s.HOLD()(1) = c.hold;
        f.s.DELT = c.delt;
        clear_equations(f.s);
        BCF4_FORMULATE(f.s, f.p);
        EXPECT_NEAR(f.s.HDIAG()(1), c.hdiag, 1e-6);
        EXPECT_NEAR(f.s.RHS()(1), c.rhs, 1e-6);
    }
}

TEST(Bcf4Formulate, LeakageIntoAConvertibleLayerBelowItsTop) {
    // Layer 1 confined at head 8 over layer 2 of type 2 with top 5; leakance
    // 0.5 over cells of 2 x 2: C = 2. With the lower head at 3 the leakage is
    // C*(8 - 5): the equations get C*(5 - 3) moved to their right-hand sides.
    struct Case {
        double lower;
        float rhs_upper, rhs_lower;
    } cases[] = {{3.0, -4.0f, 4.0f}, {6.0, 0.0f, 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lower);
        Bcf4Fixture f;
        f.grid(1, 1, 2);
        f.input(package(fields({"1", "0"}), " 0 2", "2.0", "CONSTANT 1.0\nCONSTANT 0.5\nCONSTANT 1.0\nCONSTANT 5.0\n"));
        f.define_and_read(8.0);
        f.s.HNEW()(2) = c.lower;
        clear_equations(f.s);
        BCF4_FORMULATE(f.s, f.p);
        EXPECT_EQ(f.s.COND_VERT()(1), 2.0f);
        EXPECT_EQ(f.s.RHS()(1), c.rhs_upper);
        EXPECT_EQ(f.s.RHS()(2), c.rhs_lower);
    }
}

// Two variably saturated layers (codes given) over one cell of 1 x 1 with
// Brooks-Corey soil functions (code 2, residual saturation 0, N 2: Kr =
// S^2), leakance 0.5 (C = 0.5), steady.
struct SoilColumn {
    SoilColumn(const std::string& codes, int central) {
        f.grid(1, 1, 2);
        const std::string soil = "CONSTANT 1.0\nCONSTANT 2.0\nCONSTANT 0.0\nCONSTANT 2.0\n";
        auto layer = [&](char type, const char* bottom, const char* top, bool leakance) {
            std::string a = std::string("CONSTANT 1.0\nCONSTANT ") + bottom + "\n";
            if (leakance) a += "CONSTANT 0.5\n";
            a += std::string("CONSTANT ") + top + "\n";
            if (type == '3') a += soil;
            return a;
        };
        f.input(package(fields({"1", "0", "0", "0", "0", "0", "0", "0", "2", std::to_string(central)}), codes, "1.0",
                        layer(codes[1], "10.0", "20.0", true) + layer(codes[3], "0.0", "10.0", false)));
        f.define_and_read(25.0);
    }
    Bcf4Fixture f;
};

TEST(Bcf4Formulate, VerticalConductancesWeightedByRelativePermeability) {
    struct Case {
        const char* name;
        const char* codes;
        int central;
        double upper, lower;   // heads
        int lower_ibound;
        float cond;            // COND_VERT(1) after the formulation; -1: unchanged
    } cases[] = {
        {"equal heads, upstream: the lower cell's Kr", "4343", 0, 25.0, 25.0, 1, 0.5f * 0.64f},
        {"upper cell higher: its own Kr", "4343", 0, 26.0, 25.0, 1, 0.5f * 0.25f},
        {"central: the mean of both", "4343", 1, 26.0, 25.0, 1, 0.5f * 0.5f * (0.25f + 0.64f)},
        {"type 4 below: factor 1", "4344", 0, 25.0, 25.0, 1, 0.5f},
        {"type 4 above: kept as it stands", "4443", 0, 26.0, 25.0, 1, -1.0f},
        {"inactive cell below", "4343", 0, 25.0, 25.0, 0, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SoilColumn col(c.codes, c.central);
        SharedData& s = col.f.s;
        EXPECT_EQ(s.COND_VERT()(1), 0.5f);
        s.COND_VERT()(1) = 7.0f;   // what the previous iteration left
        s.HNEW()(1) = c.upper;
        s.HNEW()(2) = c.lower;
        s.IBOUND()(2) = c.lower_ibound;
        s.SATURATION()(1) = 0.5;
        s.SATURATION()(2) = 0.8;
        clear_equations(s);
        BCF4_FORMULATE(s, col.f.p);
        EXPECT_NEAR(s.COND_VERT()(1), c.cond < 0 ? 7.0f : c.cond, 1e-6);
        EXPECT_EQ(s.RHS()(1), 0.0f);   // no leakage correction in a variably saturated model
    }
}

TEST(Bcf4Formulate, VerticalBaseBelowTheGuardKeepsThePreviousValue) {
    SoilColumn col("4343", 0);
    SharedData& s = col.f.s;
    s.COND_VERT_BASE()(1) = 1e-21f;
    s.COND_VERT()(1) = 7.0f;
    BCF4_FORMULATE(s, col.f.p);
    EXPECT_EQ(s.COND_VERT()(1), 7.0f);
}

// ---------------------------------------------------------------- density

// The transport arrays the flow package reads, laid out in X as the
// transport define step lays them out for one species.
void reserve_transport_arrays(SharedData& s) {
    s.CONC_AT = s.ws.reserve_x_double(s.TOTAL_NODE_COUNT);
    s.TRANSPORT_TOP_AT = s.ws.reserve_x(s.SUBSURFACE_NODE_COUNT);
    s.TRANSPORT_BOTTOM_AT = s.ws.reserve_x(s.SUBSURFACE_NODE_COUNT);
    s.DENSITY_SPECIES_REF_AT = s.ws.reserve_x(3 * s.NDENS);
    s.TRANSPORT_ARRAYS_RESERVED = 1;
}

// A flow-and-transport run of one density species: reference concentration
// 1, density 1.025 against RFRESH 1 (slope g = 0.025), concentration 1 at
// every node, per-layer transport elevations of 10 per layer from 0 up.
struct DensityModel {
    DensityModel(int ncol, int nlay, const std::string& options, const std::string& codes, const std::string& arrays,
                 int keffect, double head) {
        f.grid(ncol, 1, nlay);
        f.s.RUN_MODE = 1;
        f.s.FACE_FLOW_LENGTH = f.s.SUBSURFACE_NODE_COUNT;
        f.s.FACE_FLOW_CELLS_AT = f.s.ws.reserve_x(3 * f.s.FACE_FLOW_LENGTH);
        f.s.KEFFECT = keffect;
        f.input(package(options, codes, "10.0", arrays));
        SharedData& s = f.s;
        s.NDENS = 1;
        reserve_transport_arrays(s);
        f.define_and_read(head);
        s.RFRESH = 1.0f;
        s.EMUO = 1.0f;
        View<float> ref = s.DENSITY_SPECIES_REF();
        ref(1) = 1.0f;
        ref(2) = 1.025f;
        ref(3) = 1.0f;
        for (int n = 1; n <= s.TOTAL_NODE_COUNT; ++n) s.CONC()(n) = 1.0;
        for (int k = 1; k <= nlay; ++k) {
            for (int j = 1; j <= ncol; ++j) {
                s.TRANSPORT_BOTTOM()(s.node(k, 1, j)) = 10.0f * (nlay - k);
                s.TRANSPORT_TOP()(s.node(k, 1, j)) = 10.0f * (nlay - k + 1);
            }
        }
        for (int n = 1; n <= s.SUBSURFACE_NODE_COUNT; ++n) s.SATURATION()(n) = 1.0;
    }
    Bcf4Fixture f;
};

TEST(Bcf4Formulate, BuoyancyTermsOfConfinedLayersUseTheTransportElevations) {
    // Two confined layers (no elevations of their own), leakance 0.001 over
    // cells of 10 x 10: C = 0.1. t = g*C*c*(zA - zB) = 0.025*0.1*1*(15 - 5).
    DensityModel m(1, 2, fields({"1", "0"}), " 0 0", "CONSTANT 1.0\nCONSTANT 0.001\nCONSTANT 1.0\n", 0, 10.0);
    SharedData& s = m.f.s;
    clear_equations(s);
    BCF4_FORMULATE(s, m.f.p);
    EXPECT_NEAR(s.RHS()(1), 0.025, 1e-7);   // 4-byte C and g
    EXPECT_NEAR(s.RHS()(2), -0.025, 1e-7);
    // Equivalent freshwater heads of a column at rest: hA - hB = -g*c*(zA -
    // zB) gives no flow through the face.
    s.HNEW()(1) = 10.0;
    s.HNEW()(2) = 10.25;
    BCF4_BUDGET_FACE_FLOWS(s, m.f.p);
    EXPECT_NEAR(s.ws.x_real(s.FACE_FLOW_CELLS_AT, 6)(2 * 2 + 1), 0.0f, 1e-7);
}

TEST(Bcf4Formulate, NoBuoyancyBetweenCellsOfEqualMidElevation) {
    DensityModel m(2, 1, fields({"1", "0"}), " 0", "CONSTANT 1.0\n", 0, 10.0);
    SharedData& s = m.f.s;
    clear_equations(s);
    BCF4_FORMULATE(s, m.f.p);
    EXPECT_EQ(s.RHS()(1), 0.0f);
    EXPECT_EQ(s.RHS()(2), 0.0f);
    EXPECT_EQ(s.COND_ROW()(1), 1.0f);   // KEFFECT 0: unscaled (T 1 across faces of 10 by 10)
}

TEST(Bcf4Formulate, DensityEffectNeedsCodes43Or53) {
    struct Case {
        const char* code;
        const char* arrays;
        bool stops;
    } cases[] = {
        {"21", "CONSTANT 1.0\nCONSTANT 0.0\n", true},
        {"23", "CONSTANT 1.0\nCONSTANT 0.0\nCONSTANT 20.0\n", false},
        {"40", "CONSTANT 1.0\nCONSTANT 0.0\nCONSTANT 20.0\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        DensityModel m(2, 1, fields({"1", "0"}), c.code, c.arrays, 1, 10.0);
        clear_equations(m.f.s);
        if (c.stops) {
            test::expect_stop([&] { BCF4_FORMULATE(m.f.s, m.f.p); });
            EXPECT_TRUE(m.f.listed(" USE LAYCON = 43 OR 53 FOR ALL LAYERS WHEN KEFFECT>0"));
        } else {
            BCF4_FORMULATE(m.f.s, m.f.p);
        }
    }
}

TEST(Bcf4Formulate, DensityFactorScalesConductancesOnceWhateverTheIteration) {
    // Codes 44 over 40: the type-4 layer keeps its vertical conductances and
    // the forced layer its horizontal ones; the density factor 1.025 (mean
    // density over RFRESH) must scale them once, not once per iteration.
    DensityModel m(2, 2, fields({"1", "0"}), "4440",
                   "CONSTANT 1.0\nCONSTANT 10.0\nCONSTANT 0.1\nCONSTANT 20.0\n"
                   "CONSTANT 1.0\nCONSTANT 0.0\nCONSTANT 10.0\n",
                   1, 25.0);
    SharedData& s = m.f.s;
    // Base values by hand: K 1, thickness 10, faces of 10: 2*1*10*10/20 =
    // 10; leakance 0.1 over 100: 10.
    EXPECT_EQ(s.COND_ROW_BASE()(3), 10.0f);
    EXPECT_EQ(s.COND_VERT_BASE()(1), 10.0f);
    for (int kiter = 1; kiter <= 3; ++kiter) {
        SCOPED_TRACE(kiter);
        s.KITER = kiter;
        clear_equations(s);
        BCF4_FORMULATE(s, m.f.p);
        EXPECT_FLOAT_EQ(s.COND_ROW()(3), 10.0f * 1.025f);    // forced layer
        EXPECT_FLOAT_EQ(s.COND_VERT()(1), 10.0f * 1.025f);   // below the type-4 layer
        EXPECT_FLOAT_EQ(s.COND_ROW()(1), 10.0f * 1.025f);    // type 4, saturated: Kr 1
    }
}

TEST(Bcf4Formulate, FlowsForTransportRaiseALowerHeadToItsOwnLayerTop) {
    // Codes 0, 2, 2 (tops 20 and 10 in layers 2 and 3), leakance 0.001 over
    // 10 x 10: C = 0.1. Heads 25, 15, 15; no solute. The face below layer 1
    // sees layer 2's head raised to that layer's top 20: Q = (25 - 20)*0.1.
    // The fixed cell of layer 2 gives (20 - 25)*0.1 upward and nothing down.
    DensityModel m(1, 3, fields({"1", "0"}), " 0 2 2",
                   "CONSTANT 1.0\nCONSTANT 0.001\nCONSTANT 1.0\nCONSTANT 0.001\nCONSTANT 20.0\n"
                   "CONSTANT 1.0\nCONSTANT 10.0\n",
                   0, 15.0);
    SharedData& s = m.f.s;
    for (int n = 1; n <= s.TOTAL_NODE_COUNT; ++n) s.CONC()(n) = 0.0;
    s.HNEW()(1) = 25.0;
    // The prescribed-head flows of transport, placed after the rest of X.
    s.HCN_FLOW_AT = static_cast<int>(s.ws.X.size()) + 1;
    s.ws.X.resize(s.ws.X.size() + static_cast<std::size_t>(s.TOTAL_NODE_COUNT), 0.0f);
    s.IBOUND()(2) = -1;
    BCF4_BUDGET_FACE_FLOWS(s, m.f.p);
    EXPECT_NEAR(s.ws.x_real(s.FACE_FLOW_CELLS_AT, 9)(2 * 3 + 1), 0.5f, 1e-6);
    EXPECT_NEAR(s.ws.x_real(s.FACE_FLOW_CELLS_AT, 9)(2 * 3 + 2), 0.0f, 1e-6);
    BCF4_BUDGET_CONSTANT_HEAD(s, m.f.p);
    EXPECT_NEAR(s.HCN_FLOW()(2), -0.5f, 1e-6);
}

// ---------------------------------------------------------------- zero thickness

TEST(Bcf4Formulate, VariablySaturatedCellOfZeroThicknessGivesFiniteTerms) {
    Bcf4Fixture f;
    f.grid(1, 1, 1);
    f.input(package(fields({"0", "0"}), "43", "1.0",
                    "CONSTANT 1.0E-4\nCONSTANT 1.0\nCONSTANT 5.0\nCONSTANT 0.3\nCONSTANT 5.0\n"));
    f.define_and_read(5.0);
    f.s.DELT = 1.0;
    f.s.HOLD()(1) = 5.0;
    f.s.SATURATION_OLD()(1) = f.s.SATURATION()(1);
    clear_equations(f.s);
    BCF4_FORMULATE(f.s, f.p);
    EXPECT_TRUE(std::isfinite(f.s.HDIAG()(1)));
    EXPECT_TRUE(std::isfinite(f.s.RHS()(1)));
    EXPECT_LT(f.s.HDIAG()(1), 0.0f);
}

// ---------------------------------------------------------------- saturation after a solve

TEST(Bcf4Formulate, SaturationUpdateOfATransportRunTakesTheTransportElevations) {
    // A type-1 layer has no top of its own: the transport input's 10 to 20
    // gives head 12.5 the pseudo-soil saturation (0.25 - 0.5)*1.002024 + 0.5.
    Bcf4Fixture f;
    f.grid(1, 1, 1);
    f.s.RUN_MODE = 1;
    f.input(package(fields({"1", "0"}), " 1", "1.0", "CONSTANT 1.0\nCONSTANT 10.0\n"));
    reserve_transport_arrays(f.s);
    f.define_and_read(12.5);
    f.s.TRANSPORT_TOP()(1) = 20.0f;
    f.s.TRANSPORT_BOTTOM()(1) = 10.0f;
    BCF4_UPDATE_SATURATION(f.s, f.p, CellElevations::Transport);
    EXPECT_NEAR(f.s.SATURATION()(1), (0.25 - 0.5) * 1.002024088673604 + 0.5, 1e-12);
    EXPECT_EQ(f.p.MAX_SATURATION_CHANGE, 0.0);   // the pseudo-soil path records no change
}

TEST(Bcf4Formulate, SaturationConvergenceEndsThePassOnASmallChange) {
    Bcf4Fixture f;
    f.grid(1, 1, 1);
    f.s.MXITER = 3;
    f.s.ITER_MAX_HEAD_CHANGE_AT = f.s.ws.reserve_x(3);
    f.s.ITER_MAX_CHANGE_CELL_AT = f.s.ws.reserve_x(9);
    f.input(package(fields({"1", "0"}), " 0", "1.0", "CONSTANT 1.0\n"));
    f.define_and_read();
    struct Case {
        int kiter;
        double change;
        float head_change;  // of the iteration; HCLOSE is 0.01
        int converged;
    } cases[] = {{1, 1e-12, 0.0f, 0}, {2, 1e-12, 0.0f, 1}, {2, 0.0, 0.0f, 0}, {2, 1e-9, 0.0f, 0},
                 {2, 1e-12, 0.25f, 0}, {3, 1e-12, -0.005f, 1}};
    f.s.HCLOSE = 0.01f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kiter);
        SCOPED_TRACE(c.head_change);
        f.s.KITER = c.kiter;
        f.s.CONVERGED_FLAG = 0;
        f.p.MAX_SATURATION_CHANGE = c.change;
        f.s.ITER_MAX_HEAD_CHANGE()(c.kiter) = c.head_change;
        testing::internal::CaptureStdout();
        BCF4_SATURATION_CONVERGENCE(f.s, f.p);
        const std::string console = testing::internal::GetCapturedStdout();
        EXPECT_EQ(f.s.CONVERGED_FLAG, c.converged);
        EXPECT_EQ(console.find("SATURATION CAUSED CONVERGENCE") != std::string::npos, c.converged == 1);
    }
}

}  // namespace
}  // namespace pelorin

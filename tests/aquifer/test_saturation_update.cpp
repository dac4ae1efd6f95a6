// Saturation update of the block-centred flow package on small grids, against
// hand values.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "aquifer/bcf4_saturation.hpp"

namespace pelorin {
namespace saturation_update_test {

constexpr double SLOPE = 1.0e-5f;
constexpr double AIR_WET = 1.0e-6f;

// Van Genuchten alpha 1, n 2, Sr 0.1 (4-byte) at suction 1:
// Sr + (1 - Sr)/sqrt(2); at suction 5: Sr + (1 - Sr)/sqrt(26).
constexpr double VG_PSI_1 = 0.7363960876992695;
constexpr double VG_PSI_5 = 0.2765045184387087;

template <class T>
View<T> view(std::vector<T>& v) {
    return {v.data(), v.size()};
}

// A grid of two columns and one row; every layer has its own top, bottom and
// soil slab arrays sized for all layers.
struct Grid {
    int NCOL = 2, NROW = 1, NLAY = 0;
    std::vector<int> LAYCON;
    std::vector<double> saturation, hnew;
    std::vector<std::int32_t> ibound;
    std::vector<float> top, bottom, alpha, beta, residual, table, work_head, work_sat, work_kr;
    std::vector<float> water_table, ambient, primary, secondary, primary_base;
    SoilFunctionArrays soil;
    AirPhaseConstants air;

    explicit Grid(std::vector<int> laycon, int code) : NLAY(int(laycon.size())), LAYCON(std::move(laycon)) {
        const int nodes = NCOL * NROW * NLAY;
        saturation.assign(nodes, 1.0);
        hnew.assign(nodes, 0.0);
        ibound.assign(nodes, 1);
        for (auto* v : {&top, &bottom, &alpha, &beta, &residual, &ambient, &primary, &secondary, &primary_base}) {
            v->assign(nodes, 0.0f);
        }
        water_table.assign(NCOL * NROW, 0.0f);
        // Layer k runs from 10*(1 - k) up to 10*(2 - k): layer 1 from 0 to
        // 10, layer 2 from -10 to 0, layer 3 from -20 to -10.
        for (int k = 1; k <= NLAY; ++k) {
            for (int c = 1; c <= NCOL * NROW; ++c) {
                top[idx(k, c)] = 10.0f * (2 - k);
                bottom[idx(k, c)] = 10.0f * (1 - k);
                alpha[idx(k, c)] = 1.0f;
                beta[idx(k, c)] = 2.0f;
                residual[idx(k, c)] = 0.1f;
            }
        }
        soil.SOIL_FUNCTION_CODE = code;
    }
    int idx(int k, int c) const { return (k - 1) * NCOL * NROW + c - 1; }  // 0-based
    double S(int k, int c) const { return saturation[idx(k, c)]; }

    void bind() {
        soil.SOIL_ALPHA = view(alpha);
        soil.SOIL_BETA = view(beta);
        soil.SOIL_RESIDUAL_SAT = view(residual);
        soil.SOIL_TABLE = view(table);
        soil.SOIL_TABLE_WORK_HEAD = view(work_head);
        soil.SOIL_TABLE_WORK_SAT = view(work_sat);
        soil.SOIL_TABLE_WORK_KR = view(work_kr);
        air.WATER_TABLE_ELEVATION = view(water_table);
        air.AMBIENT_WATER_HEAD = view(ambient);
    }
    void update(int ISS, double& max_change) {
        bind();
        BCF4_UPDATE_SATURATION(DoubleView(saturation.data(), saturation.size()), DoubleView(hnew.data(), hnew.size()),
                               view(top), view(bottom), soil, air, view(primary), view(secondary),
                               view(primary_base), NROW, NCOL, NLAY, LAYCON, view(ibound), ISS, max_change);
    }
};

TEST(SaturationUpdate, PseudoSoilLayersFollowTheCurveAndRecordNoChange) {
    Grid g({3, 3}, 0);
    g.hnew = {5.0, 20.0,     // layer 1 (0..10): halfway, one thickness above the top
              -20.0, -3.0};  // layer 2 (-10..0): one thickness below the bottom; inactive
    g.ibound[g.idx(2, 2)] = 0;
    g.saturation[g.idx(2, 2)] = 7.0;
    double max_change = 5.0;
    g.update(0, max_change);
    EXPECT_NEAR(g.S(1, 1), 0.5, 1e-15);
    EXPECT_NEAR(g.S(1, 2), 1.0 + SLOPE, 1e-15);  // not clamped
    EXPECT_NEAR(g.S(2, 1), -SLOPE, 1e-15);
    EXPECT_EQ(g.S(2, 2), 7.0);                  // inactive cell keeps its value
    EXPECT_EQ(max_change, 0.0);                 // reset and never raised on this path
}

TEST(SaturationUpdate, TypeFourLayerTakesThePseudoSoilCurveUnderSoilFunctions) {
    Grid g({3, 4}, 1);
    g.hnew = {10.0, 9.0, -5.0, -7.5};
    double max_change = 0.0;
    g.update(0, max_change);
    EXPECT_EQ(g.S(1, 1), 1.0);                    // layer 1: at the top, suction 0
    EXPECT_NEAR(g.S(2, 1), 0.5, 1e-15);           // type 4: pseudo-soil, halfway
    EXPECT_NEAR(g.S(2, 2), (0.25 - 0.5) * 1.002024088673604 + 0.5, 1e-15);
    EXPECT_LT(g.S(1, 2), 1.0);                    // suction 1 in layer 1
    EXPECT_NEAR(g.S(1, 2), VG_PSI_1, 1e-12);
    EXPECT_NEAR(max_change, 1.0 - VG_PSI_1, 1e-12);  // only the soil-function layer counts
}

TEST(SaturationUpdate, SaturatedAtTheTopOfLayerOneAndAtMidCellBelow) {
    Grid g({3, 3}, 1);
    g.saturation.assign(4, 0.5);
    // Layer 1 (0..10, reference 10): at the top; at mid-cell (suction 5).
    // Layer 2 (-10..0, reference -5): at mid-cell; one below mid-cell.
    g.hnew = {10.0, 5.0, -5.0, -6.0};
    double max_change = 0.0;
    g.update(0, max_change);
    EXPECT_EQ(g.S(1, 1), 1.0);
    EXPECT_NEAR(g.S(1, 2), VG_PSI_5, 1e-12);
    EXPECT_EQ(g.S(2, 1), 1.0);
    EXPECT_NEAR(g.S(2, 2), VG_PSI_1, 1e-12);
    EXPECT_NEAR(max_change, 0.5, 1e-15);  // from 0.5 to 1 (cells 1 and 3)

    g.update(0, max_change);  // heads unchanged
    EXPECT_EQ(max_change, 0.0);
}

TEST(SaturationUpdate, ForcedLayersKeepTheirValueAndTakeNoSoilSlab) {
    // Layer 2 is a forced layer (type 0): not updated, and layer 3 reads soil
    // slab 2, where alpha is 0.5 (suction 2 then gives alpha*psi = 1).
    Grid g({3, 0, 3}, 1);
    g.alpha[g.idx(2, 1)] = 0.5f;  // soil slab 2
    g.alpha[g.idx(2, 2)] = 0.5f;
    g.alpha[g.idx(3, 1)] = 99.0f; // slab 3 is never read
    g.alpha[g.idx(3, 2)] = 99.0f;
    g.saturation[g.idx(2, 1)] = 0.25;
    g.saturation[g.idx(2, 2)] = 0.75;
    // layer 3 spans -20..-10, reference -15
    g.hnew = {10.0, 10.0, -100.0, -100.0, -17.0, -15.0};
    double max_change = 0.0;
    g.update(0, max_change);
    EXPECT_EQ(g.S(2, 1), 0.25);
    EXPECT_EQ(g.S(2, 2), 0.75);
    EXPECT_NEAR(g.S(3, 1), VG_PSI_1, 1e-12);
    EXPECT_EQ(g.S(3, 2), 1.0);
}

TEST(SaturationUpdate, AirPhaseTakesTheWaterHeadFromTheTableOrTheAmbientHeads) {
    // Layer 1 from -10 to 0: the reference elevation (the top) is 0, where the
    // air-phase suction is h - hw.
    Grid g({3}, 11);
    g.top = {0.0f, 0.0f};
    g.bottom = {-10.0f, -10.0f};
    g.air.RHOWP = 1000.0f;
    g.air.RHOAP = 1.2f;
    g.air.ATMGP = 101325.0f;
    g.air.GRAV = 9.81f;
    g.hnew = {2.0, 2.0};
    g.water_table = {1.0f, 3.0f};  // suction 1 and -1
    g.ambient = {2.0f, 1.0f};      // suction 0 and 1
    double max_change = 0.0;
    g.update(1, max_change);
    EXPECT_NEAR(g.S(1, 1), 1.0 - VG_PSI_1, 1e-12);
    EXPECT_EQ(g.S(1, 2), AIR_WET);

    g.air.INITW = 1;
    g.update(1, max_change);
    EXPECT_EQ(g.S(1, 1), AIR_WET);
    EXPECT_NEAR(g.S(1, 2), 1.0 - VG_PSI_1, 1e-12);
    EXPECT_NEAR(max_change, (1.0 - VG_PSI_1) - AIR_WET, 1e-12);
}

TEST(SaturationUpdate, TabularSoilReadsTheCellsOwnTable) {
    // Two soil layers, three table rows; every cell's rows are suctions
    // 0, 1, 2 with saturations 1, s1, 0.5 where s1 tells the cells apart.
    Grid g({3, 3}, 3);
    const int size = 3, NLAY = 2, NRC = 2;
    g.soil.SOIL_TABLE_SIZE = size;
    g.table.assign(3 * size * NLAY * NRC, 0.0f);
    g.work_head.assign(size, 0.0f);
    g.work_sat.assign(size, 0.0f);
    g.work_kr.assign(size, 0.0f);
    auto put = [&](int plane, int p, int slab, int c, float v) {
        g.table[((plane * size + p - 1) * NLAY + slab - 1) * NRC + c - 1] = v;
    };
    const float s1[2][2] = {{0.9f, 0.8f}, {0.7f, 0.6f}};
    for (int slab = 1; slab <= 2; ++slab) {
        for (int c = 1; c <= 2; ++c) {
            const float sat[3] = {1.0f, s1[slab - 1][c - 1], 0.5f};
            for (int p = 1; p <= size; ++p) {
                put(0, p, slab, c, float(p - 1));
                put(1, p, slab, c, sat[p - 1]);
                put(2, p, slab, c, 0.1f * p);
            }
        }
    }
    // Suction 1 in every cell (layer 1 reference 10, layer 2 reference -5).
    g.hnew = {9.0, 9.0, -6.0, -6.0};
    double max_change = 0.0;
    g.update(0, max_change);
    EXPECT_EQ(g.S(1, 1), double(0.9f));
    EXPECT_EQ(g.S(1, 2), double(0.8f));
    EXPECT_EQ(g.S(2, 1), double(0.7f));
    EXPECT_EQ(g.S(2, 2), double(0.6f));
    // The work arrays hold the last cell's rows.
    EXPECT_EQ(g.work_head, (std::vector<float>{0.0f, 1.0f, 2.0f}));
    EXPECT_EQ(g.work_sat, (std::vector<float>{1.0f, 0.6f, 0.5f}));
    EXPECT_EQ(g.work_kr, (std::vector<float>{0.1f, 0.2f, 0.1f * 3}));
    EXPECT_NEAR(max_change, 1.0 - double(0.6f), 1e-15);
}

TEST(SaturationUpdate, LayerSaturationReadsElevationsAtTheSlabsTheCallerGives) {
    // A static set-up with mixed layer types: layer 2 (type 3) owns top slab 1
    // and bottom slab 1 of the flow package's arrays (layer 1 is type 0).
    Grid g({0, 3}, 0);
    std::vector<float> top = {4.0f, 4.0f};
    std::vector<float> bottom = {0.0f, 0.0f};
    g.hnew = {99.0, 99.0, 1.0, 3.0};
    g.bind();
    double max_change = 0.0;
    BCF4_LAYER_SATURATION(2, 1, DoubleView(g.saturation.data(), 4), DoubleView(g.hnew.data(), 4), view(g.ibound),
                          g.NCOL, g.NROW, g.NLAY, g.LAYCON, view(top), 1, view(bottom), 1, g.soil, g.air, max_change);
    EXPECT_NEAR(g.S(2, 1), (0.25 - 0.5) * 1.002024088673604 + 0.5, 1e-15);
    EXPECT_NEAR(g.S(2, 2), (0.75 - 0.5) * 1.002024088673604 + 0.5, 1e-15);
    EXPECT_EQ(g.S(1, 1), 1.0);
}

// Air-phase storage with RHOWP 1000, RHOAP 1.25, GRAV 10, ATMGP 1e5,
// COMPWAT 1e-6, COMPAIR 1e-5 (A = 10000, C = 12.5). Layer 1 cell: top 10,
// bottom 0 (mid 5), base 0.01, secondary 0.2, head 3:
//   (0.01 - 0.2*10000*10*(1e-6 - 1e-5)) / (1 + (3*10000 + 1e5)*1.25/(12.5*5 + 1e5)*1e-5*10*5)
//   = 0.19 / 1.000812 = 0.18984583 (4-byte result).
void set_storage_constants(Grid& g) {
    g.air.RHOWP = 1000.0f;
    g.air.RHOAP = 1.25f;
    g.air.GRAV = 10.0f;
    g.air.ATMGP = 1.0e5f;
    g.air.COMPWAT = 1.0e-6f;
    g.air.COMPAIR = 1.0e-5f;
}

TEST(SaturationUpdate, TransientAirPhaseRecomputesPrimaryStorage) {
    Grid g({3, 3}, 11);
    set_storage_constants(g);
    g.primary_base = {0.01f, 0.01f, 0.02f, 0.02f};
    g.secondary = {0.2f, 0.2f, 0.3f, 0.3f};
    g.hnew = {3.0, 3.0, -4.0, -4.0};
    g.ibound[g.idx(1, 2)] = 0;  // storage is recomputed in inactive cells too
    double max_change = 0.0;
    g.update(0, max_change);
    EXPECT_EQ(g.primary[g.idx(1, 1)], 0.18984583020210266f);
    EXPECT_EQ(g.primary[g.idx(1, 2)], 0.18984583020210266f);
    // layer 2: top 0, bottom -10, base 0.02, secondary 0.3, head -4
    EXPECT_EQ(g.primary[g.idx(2, 1)], 0.2901088297367096f);
}

TEST(SaturationUpdate, StorageIsLeftAloneInSteadyAndWaterPhaseRuns) {
    for (int code : {11, 1}) {
        for (int ISS : {1, 0}) {
            if (code == 11 && ISS == 0) continue;  // the one case that recomputes
            Grid g({3, 3}, code);
            set_storage_constants(g);
            g.primary = {0.5f, 0.5f, 0.5f, 0.5f};
            g.primary_base = {0.01f, 0.01f, 0.02f, 0.02f};
            g.hnew = {3.0, 3.0, -4.0, -4.0};
            double max_change = 0.0;
            g.update(ISS, max_change);
            EXPECT_EQ(g.primary, (std::vector<float>{0.5f, 0.5f, 0.5f, 0.5f})) << "code " << code << " ISS " << ISS;
        }
    }
}

TEST(CellCenterTerms, ForcedLayerContributesNoSecondaryStorage) {
    // Layer 1 forced (type 0, no secondary slab); layer 2 owns slab 1, the
    // only slab of STORAGE_SECONDARY.
    Grid g({0, 3}, 11);
    set_storage_constants(g);
    g.bind();
    std::vector<float> secondary = {0.3f, 0.3f};
    g.primary_base = {0.01f, 0.01f, 0.02f, 0.02f};
    g.hnew = {3.0, 3.0, -4.0, -4.0};
    BCF4_CELL_CENTER_TERMS(DoubleView(g.hnew.data(), 4), g.NLAY, g.NCOL, g.NROW, view(g.primary), view(secondary),
                           view(g.primary_base), view(g.top), view(g.bottom), g.LAYCON, g.air);
    EXPECT_EQ(g.primary[g.idx(1, 1)], 0.009991886094212532f);  // 0.01 / 1.000812
    EXPECT_EQ(g.primary[g.idx(2, 2)], 0.2901088297367096f);
}

// ------------------------------------------------------------------ convergence test

TEST(SaturationConvergence, AcceptsOnlySmallNonzeroChangesWithHeadAndSurfaceClosure) {
    const std::vector<float> gw = {5.0f, 0.004f, 0.5f, -0.01f, -0.02f};
    const std::vector<float> olf = {5.0f, 0.001f, 0.5f, 0.0f, 0.0f};
    const std::vector<float> chf = {5.0f, -0.002f, -0.5f, 0.0f, 0.0f};
    struct Case { const char* what; int KITER, converged; double change; int olf_nodes, channels; bool accept; };
    const Case cases[] = {
        {"small change, no surface", 2, 0, 1e-12, 0, 0, true},
        {"first iteration", 1, 0, 1e-12, 0, 0, false},
        {"already converged", 2, 1, 1e-12, 0, 0, false},
        {"no change at all", 2, 0, 0.0, 0, 0, false},
        {"at the lower limit", 2, 0, 1e-20, 0, 0, false},
        {"just above the lower limit", 2, 0, 2e-20, 0, 0, true},
        {"at the upper limit", 2, 0, 1e-10, 0, 0, false},
        {"large change", 2, 0, 1e-3, 0, 0, false},
        {"surface within closure", 2, 0, 1e-12, 4, 3, true},
        {"groundwater head change above closure", 3, 0, 1e-12, 0, 0, false},
        {"groundwater head change at closure, negative", 4, 0, 1e-12, 0, 0, true},
        {"groundwater head change just above closure, negative", 5, 0, 1e-12, 0, 0, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(saturation_convergence_reached(c.KITER, c.converged, c.change, gw, olf, chf, c.channels,
                                                 c.olf_nodes, 0.01f),
                  c.accept)
            << c.what;
    }
    // The surface records are judged alone where their heads move and the
    // subsurface ones do not.
    const std::vector<float> still = {5.0f, 0.0f, 0.0f};
    struct Surface { const char* what; int olf_nodes, channels; bool accept; };
    const Surface surface[] = {
        {"overland above closure", 4, 0, false},
        {"channel above closure", 0, 3, false},
        {"surface changes ignored without nodes", 0, 0, true},
    };
    for (const auto& c : surface) {
        EXPECT_EQ(saturation_convergence_reached(3, 0, 1e-12, still, olf, chf, c.channels, c.olf_nodes, 0.01f),
                  c.accept)
            << c.what;
    }
    // A surface domain whose change record does not reach this iteration
    // (none kept, or a shorter one) is not taken as settled.
    const std::vector<float> short_record = {5.0f, 0.0f};
    for (const std::vector<float>& record : {std::vector<float>{}, short_record}) {
        EXPECT_FALSE(saturation_convergence_reached(3, 0, 1e-12, still, record, chf, 0, 4, 0.01f));
        EXPECT_FALSE(saturation_convergence_reached(3, 0, 1e-12, still, olf, record, 3, 0, 0.01f));
    }
}

}  // namespace saturation_update_test
}  // namespace pelorin

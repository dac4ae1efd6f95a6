// Storage, sorption, decay and exchange terms of every domain, against
// hand values of one node.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "assembly_fixture.hpp"
#include "transport/tra1_matrix.hpp"

namespace pelorin::test {
namespace tra1_storage_test {

// ---------------------------------------------------------------- one cell

// One cell of 2 x 1.5 x 1 (V = 3), porosity 0.3 now and old, DELT 2,
// saturation 0.8 now and 0.6 old, CONC_OLD 2 and CONC 1.5.
struct OneCell {
    AssemblyModel m{1, 1, 1};
    TransportMatrixState st;
    TransportNetworks nets;

    explicit OneCell(int iphsflg = 0, int iequpart = 0, int idual = 0) {
        m.p.IPHSFLG = iphsflg;
        m.p.IEQPART = iequpart;
        m.s.IDUAL = idual;
        m.layout();
        m.delr(1) = 2.0f;
        m.delc(1) = 1.5f;
        m.p.POROSITY(m.s)(1) = 0.3f;
        m.p.POROSITY_OLD(m.s)(1) = 0.3f;
        m.s.SATURATION()(1) = 0.8;
        m.s.SATURATION_OLD()(1) = 0.6;
        m.set_conc_old(1, 2.0);
        m.set_conc(1, 1.5);
        m.s.DELT = 2.0;
        m.s.ISS = 1;
        m.build_pattern();
    }
    // A transient layer with a slice of its own (LAYCON 2) holding Sy = 0.1.
    void transient_with_yield() {
        m.s.ISS = 0;
        m.s.LAYCON[0] = 2;
        m.s.STORAGE_SECONDARY()(1) = 0.1f * 3.0f;
    }
    void run() {
        m.clear_system();
        TRA1_STORAGE_TERMS(m.s, m.p, st, 1, nets);
    }
    double diag() const { return m.a(1, 1); }
    double rhs() { return m.rhs(1); }
};

TEST(CellStorage, SteadyCellWithAndWithoutSorption) {
    // Steady: no extra space, aw = 0.3 * 3 / 2 = 0.45; the old saturation
    // is the new one while the species pass is not the first.
    struct Case {
        const char* what;
        int LINR, IUNCAD, first_pass;
        double conc;
        double diag, rhs;
    };
    const double aw = 0.45, R = 0.5 * 3.0 / 2.0;
    const double kappa_u = static_cast<float>(0.5f * 0.8), Ru = kappa_u * 1.5;
    const double D = 0.7 * 0.5 * std::pow(1.5, -0.3) * 1.5;
    const double powers = std::pow(1.5, 0.7) - std::pow(2.0, 0.7);
    const Case cases[] = {
        {"no sorption, repeated pass", 0, 0, 0, 1.5, -0.8 * aw, -0.8 * aw * 2.0},
        {"no sorption, first pass", 0, 0, 1, 1.5, -0.8 * aw, -0.6 * aw * 2.0},
        {"linear", 1, 0, 0, 1.5, -0.8 * aw - R, -(0.8 * aw + R) * 2.0},
        {"linear, sorption scaled by saturation", 1, 1, 0, 1.5, -0.8 * aw - Ru, -(0.8 * aw + Ru) * 2.0},
        {"Freundlich", 2, 0, 0, 1.5, -0.8 * aw - D, -0.8 * aw * 2.0 - D * 1.5 + R * powers},
        {"Freundlich, negative iterate", 2, 0, 0, -1.0, -0.8 * aw, -0.8 * aw * 2.0 - R * std::pow(2.0, 0.7)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OneCell cell;
        cell.m.p.LINR = c.LINR;
        cell.m.p.IUNCAD = c.IUNCAD;
        cell.st.SPECIES_FIRST_PASS = c.first_pass;
        cell.m.kd(1, 1) = 0.5f;
        cell.m.p.FREUNDLICH_EXP(cell.m.s)(1) = 0.7f;
        cell.m.set_conc(1, c.conc);
        cell.run();
        EXPECT_NEAR(cell.diag(), c.diag, 1e-6);
        EXPECT_NEAR(cell.rhs(), c.rhs, 1e-6);
    }
}

TEST(CellStorage, FreundlichDerivativeIsCappedOnlyWhereWaterIsActive) {
    // kappa 1, eta 0.5 at an iterate of 1e-40: D = 0.5 1e20 3 / 2 far above the cap.
    for (const int soil : {0, 11}) {
        SCOPED_TRACE(soil);
        OneCell cell;
        cell.m.s.SOIL_FUNCTION_CODE = soil;
        cell.m.p.KGW(cell.m.s)(1) = 2.0f;
        cell.m.p.LINR = 2;
        cell.m.kd(1, 1) = 1.0f;
        cell.m.p.FREUNDLICH_EXP(cell.m.s)(1) = 0.5f;
        cell.m.set_conc(1, 1.0e-40);
        cell.run();
        const double storage = soil == 0 ? 0.8 * 0.45 : 0.8 * 0.45;
        const double D = soil == 0 ? 999999986991104.0 : 0.5 * 1.0e20 * 1.5 / 2.0;
        EXPECT_NEAR(cell.diag(), -storage - D, 1e-6 * D);
    }
}

TEST(CellStorage, OtherPhasesFollowTheActiveOne) {
    // IEQPART 2 with K_gw 2, K_nw 4, K_ng 2, NAPL saturation 0.1 now and
    // 0.05 old, linear sorption 0.5. Water active: P = K_gw, Q = K_nw; air
    // active: P = 1 / K_gw, Q = K_ng and the sorbed mass over K_gw.
    for (const int soil : {0, 11}) {
        SCOPED_TRACE(soil);
        OneCell cell(0, 2);
        cell.m.s.SOIL_FUNCTION_CODE = soil;
        cell.m.p.KGW(cell.m.s)(1) = 2.0f;
        cell.m.p.KNW(cell.m.s)(1) = 4.0f;
        cell.m.p.KNG(cell.m.s)(1) = 2.0f;
        cell.m.p.NAPL_SAT(cell.m.s)(1) = 0.1;
        cell.m.p.NAPL_SAT_OLD(cell.m.s)(1) = 0.05;
        cell.m.p.LINR = 1;
        cell.m.kd(1, 1) = 0.5f;
        cell.st.SPECIES_FIRST_PASS = 1;
        cell.run();
        const bool air = soil == 11;
        const double aw = 0.45, P = air ? 0.5 : 2.0, Q = air ? 2.0 : 4.0, R = air ? 0.75 / 2.0 : 0.75;
        const double diag = -0.8 * aw - P * 0.2 * aw - Q * 0.3 * 1.5 * 0.1 - R;
        const double rhs = -(0.6 * aw + P * 0.4 * aw + Q * 0.3 * 1.5 * 0.05 + R) * 2.0;
        EXPECT_NEAR(cell.diag(), diag, 1e-7);
        EXPECT_NEAR(cell.rhs(), rhs, 1e-7);
    }
}

TEST(CellStorage, ExtraSpaceFollowsThePhaseFlag) {
    // Transient with Sy 0.1: aw = 0.15, ae = (0.3 - 0.1) 1.5 = 0.3, the same
    // for the old level; Sn 0.8, So 0.6.
    struct Case {
        int IPHSFLG;
        double sdel1;
        double Un, Uo;
    } cases[] = {{0, -1.0e10, 1.0, 1.0}, {1, -1.0e10, 0.0, 0.0}, {2, -1.0e10, 0.8, 0.6},
                 {3, -1.0e10, 0.8, 0.8}, {4, 0.25, 0.25, 0.25}, {7, -1.0e10, 0.0, 0.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.IPHSFLG);
        OneCell cell(c.IPHSFLG);
        cell.transient_with_yield();
        cell.m.p.SDEL1[0] = c.sdel1;
        cell.run();
        EXPECT_NEAR(cell.diag(), -(0.8 * 0.15 + c.Un * 0.3), 1e-7);
        EXPECT_NEAR(cell.rhs(), -(0.6 * 0.15 + c.Uo * 0.3) * 2.0, 1e-7);
    }
    // The saturation fixed on first use stays when the cell dries.
    OneCell cell(3);
    cell.transient_with_yield();
    cell.run();
    cell.m.s.SATURATION()(1) = 0.5;
    cell.run();
    EXPECT_EQ(cell.m.p.SDEL1[0], 0.8);
    EXPECT_NEAR(cell.diag(), -(0.5 * 0.15 + 0.8 * 0.3), 1e-7);
}

TEST(CellStorage, NoExtraSpaceWithoutADrainableSlice) {
    // A steady period, a confined pseudo-soil layer, and a plain confined or
    // unconfined layer (which carry no slice of their own) all store
    // phi S V / dt, whatever IPHSFLG says and whatever the slices hold.
    struct Case {
        const char* what;
        int ISS, LAYCON, LAYAVG;
    } cases[] = {{"steady", 1, 2, 0},
                 {"confined pseudo-soil layer", 0, 0, 40},
                 {"confined layer", 0, 0, 0},
                 {"unconfined layer", 0, 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OneCell cell(0);
        cell.m.s.ISS = c.ISS;
        cell.m.s.LAYCON[0] = c.LAYCON;
        cell.m.s.LAYAVG[0] = c.LAYAVG;
        cell.m.s.NSOIL = 1;
        cell.m.s.STORAGE_SECONDARY()(1) = 1.0e6f;
        cell.st.SPECIES_FIRST_PASS = 1;
        cell.run();
        EXPECT_NEAR(cell.diag(), -0.8 * 0.45, 1e-7);
        EXPECT_NEAR(cell.rhs(), -0.6 * 0.45 * 2.0, 1e-7);
    }
}

TEST(CellStorage, DryCellKeepsTheSaturationFloor) {
    OneCell cell(1);
    cell.transient_with_yield();
    cell.m.s.SATURATION()(1) = 0.0;
    cell.m.s.SATURATION_OLD()(1) = -0.5;
    cell.run();
    const double floor = static_cast<double>(0.00101f);
    EXPECT_NEAR(cell.diag(), -floor * 0.15, 1e-10);
    EXPECT_NEAR(cell.rhs(), -floor * 0.15 * 2.0, 1e-10);
}

TEST(CellStorage, DecayAndProductionFromTheParent) {
    // Two species, chain ICHAIN 1: rates 0.1 (species 1) and 0.05
    // (species 2) in water, none on soil; species 2 takes the decay of
    // species 1 (CONC 3) as its source.
    AssemblyModel m(1, 1, 1, false, 0, 0, 2);
    m.p.ICHAIN = 1;
    m.layout();
    m.p.DECAY_WATER(m.s)(1) = 0.1f;
    m.p.DECAY_WATER(m.s)(2) = 0.05f;
    m.p.POROSITY(m.s)(1) = m.p.POROSITY_OLD(m.s)(1) = 0.25f;
    m.set_conc(1, 3.0, 1);
    m.s.DELT = 1.0;
    m.s.ISS = 1;
    m.build_pattern();
    TransportMatrixState st;
    st.SPECIES_FIRST_PASS = 0;
    TRA1_STORAGE_TERMS(m.s, m.p, st, 2, {});
    EXPECT_NEAR(m.a(1, 1), -0.25 - static_cast<double>(0.05f) * 0.25, 1e-9);
    EXPECT_NEAR(m.rhs(1), -static_cast<double>(0.1f) * 0.25 * 3.0, 1e-9);
}

TEST(CellStorage, DensityCallOfASteadyPeriodKeepsTheStorageOfEveryOtherCall) {
    // Dual domain: mobile fraction 0.5 (mobile volume 1.5), immobile
    // porosity 0.2, exchange 0.4, decay 0.1 in water, immobile
    // concentration 1 at the start, steady. The density call of a steady
    // period forms the row of the per-step call: the mobile storage, its
    // decay, the exchange and its return through the immobile balance,
    // Dim = 0.2 Vim (1/dt + 0.1) + 0.4, H = -0.4 / Dim, G = Vim/dt 0.2 / Dim.
    for (const int density : {0, 1}) {
        SCOPED_TRACE(density);
        OneCell cell(0, 0, 1);
        cell.m.s.DENSITY_PASS_FLAG = density;
        cell.st.SPECIES_FIRST_PASS = 0;
        cell.m.p.MOBILE_FRACTION(cell.m.s)(1) = 0.5f;
        cell.m.p.POROSITY_IMMOBILE(cell.m.s)(1) = 0.2f;
        cell.m.p.DUAL_RATE(cell.m.s)(1) = 0.4f;
        cell.m.p.DECAY_WATER(cell.m.s)(1) = 0.1f;
        cell.m.p.CONC_IMMOBILE_OLD(cell.m.s)(1) = 1.0;
        cell.m.p.CONC_IMMOBILE(cell.m.s)(1) = 1.0;
        cell.run();
        const double V = 1.5, Vim = 1.5, dt = 2.0, alpha = static_cast<double>(0.4f);
        const double lambda = static_cast<double>(0.1f);
        const double Dim = 0.2 * Vim * (1.0 / dt + lambda) + alpha, H = -alpha / Dim, G = Vim / dt * 0.2 / Dim;
        const double storage = 0.3 * 0.8 * V / dt;
        EXPECT_NEAR(cell.diag(), -storage - alpha - lambda * 0.3 * 0.8 * V - H * alpha, 1e-6);
        EXPECT_NEAR(cell.rhs(), -storage * 2.0 - G * alpha, 1e-6);
    }
}

// ---------------------------------------------------------------- surface nodes and wells

TEST(SurfaceStorage, OverlandDepthIsSmoothedAndFloored) {
    // One overland node of area 3 over one cell: bed 10; depth by the
    // smoothed-depth rule with storage height c and slope 1e-11 below it.
    struct Case {
        const char* what;
        double h, rill, obstruction;
        int IOBKROL;
        double depth;
    };
    const double r = 1.0e-11;
    const Case cases[] = {
        {"water above the storage height", 10.5, 0.02, 0.01, 0, 0.5},
        {"at the bed: about half the storage height", 10.0, 0.03, 0.01, 0, 0.02 + r * (-0.04 + 0.02)},
        {"obstruction left out of the storage height", 10.0, 0.03, 0.01, 2, 0.015 + r * (-0.03 + 0.015)},
        {"below the bed", 9.0, 0.03, 0.01, 0, 0.02 + r * (-1.04 + 0.02)},
        {"half the storage height under the floor", 10.0, 0.01, 0.005, 0, static_cast<double>(0.0101f)},
        {"no storage height", 9.0, 0.0, 0.0, 0, static_cast<double>(0.0101f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AssemblyModel m(1, 1, 1, true);
        m.layout();
        m.delr(1) = 2.0f;
        m.delc(1) = 1.5f;
        m.set_bed(1, 10.0);
        m.s.OLF_STATIC_PLANE(5)(1) = c.rill;
        m.s.OLF_STATIC_PLANE(6)(1) = c.obstruction;
        m.set_head(2, c.h);
        m.s.HOLD()(2) = 10.5;
        m.set_conc_old(2, 2.0);
        m.s.DELT = 2.0;
        m.build_pattern();
        TransportMatrixState st;
        TransportNetworks nets;
        nets.IOBKROL = c.IOBKROL;
        TRA1_STORAGE_TERMS(m.s, m.p, st, 1, nets);
        EXPECT_NEAR(m.a(2, 2), -3.0 * c.depth / 2.0, 1e-12);
        EXPECT_NEAR(m.rhs(2), -3.0 * 0.5 / 2.0 * 2.0, 1e-12) << "old depth from HOLD";
        // A repeated pass takes the new depth for the old level too.
        m.clear_system();
        st.SPECIES_FIRST_PASS = 0;
        TRA1_STORAGE_TERMS(m.s, m.p, st, 1, nets);
        EXPECT_NEAR(m.rhs(2), -3.0 * c.depth / 2.0 * 2.0, 1e-12);
    }
}

TEST(SurfaceStorage, NodeSorptionUsesTheCurrentVolumeWithoutCap) {
    // Vn 4, Vo 2, dt 2, CONC_OLD 2, CONC 1e-40, kappa 1, eta 0.5.
    AssemblyModel m(1, 1, 1, false, 1);
    m.layout();
    m.set_conc_old(2, 2.0);
    m.set_conc(2, 1.0e-40);
    m.kd(2, 1) = 1.0f;
    m.p.LINR = 2;
    m.s.DELT = 2.0;
    m.build_pattern();
    TRA1_STORAGE_TERM_NODE(m.s, m.p, 1, 2, 4.0, 2.0, 1, 1.0f);
    EXPECT_DOUBLE_EQ(m.a(2, 2), -2.0 - 2.0);
    EXPECT_DOUBLE_EQ(m.rhs(2), -1.0 * 2.0 - 2.0 * 2.0);
    m.clear_system();
    TRA1_STORAGE_TERM_NODE(m.s, m.p, 1, 2, 4.0, 2.0, 2, 0.5f);
    const double D = 0.5 * std::pow(1.0e-40, -0.5) * 2.0;
    EXPECT_NEAR(m.a(2, 2), -2.0 - D, 1e-6 * D);
    EXPECT_NEAR(m.rhs(2), -2.0 - D * 1.0e-40 + 2.0 * (std::pow(1.0e-40, 0.5) - std::sqrt(2.0)), 1e-9);
}

// Two channel segments (nodes 2 and 3) over one cell, bed 5, rill 0.02 and
// obstruction 0.01; the stored volume at stage h with smoothing height c is
// 10 (h - bed) + 100 c, so the stage floor and c can be read off it.
struct Channels {
    AssemblyModel m{1, 1, 1, false, 2};
    SyntheticChannel chf{2, 1, 0, 1, 1};
    TransportMatrixState st;
    TransportNetworks nets;

    Channels() {
        m.layout();
        chf.reach(1, 2, 3);
        chf.gw_connect = {1, 1};
        for (int g = 1; g <= 2; ++g) {
            chf.prop(g, ChannelNetwork::BED) = 5.0;
            chf.prop(g, ChannelNetwork::RILL) = 0.02;
            chf.prop(g, ChannelNetwork::OBSTRUCTION) = 0.01;
        }
        m.s.DELT = 1.0;
        m.build_pattern({{2, 3}, {2, 1}, {3, 1}});
    }
    void run(int iobkrch) {
        nets.chf = chf.network();
        nets.chf.IOBKRCH = iobkrch;
        nets.chf.segment_storage_volume = [this](int g, double h, double c) {
            return 10.0 * (h - chf.prop(g, ChannelNetwork::BED)) + 100.0 * c;
        };
        m.clear_system();
        TRA1_STORAGE_TERMS(m.s, m.p, st, 1, nets);
    }
};

TEST(SurfaceStorage, ChannelVolumesAtTheFlooredStage) {
    for (const int iobkrch : {0, 2}) {
        SCOPED_TRACE(iobkrch);
        Channels c;
        c.chf.prop(1, ChannelNetwork::BED) = 5.0;
        c.m.set_head(2, 4.0);   // dry: the stage is held 0.0101 above the bed
        c.m.set_head(3, 5.5);
        c.m.s.HOLD()(2) = 5.2;
        c.m.set_conc_old(2, 1.0);
        c.run(iobkrch);
        const double height = iobkrch == 2 ? 0.02 : 0.03;
        EXPECT_NEAR(c.m.a(2, 2), -(10.0 * static_cast<double>(0.0101f) + 100.0 * height), 1e-9);
        EXPECT_NEAR(c.m.rhs(2), -(10.0 * 0.2 + 100.0 * height), 1e-9);
        EXPECT_NEAR(c.m.a(3, 3), -(10.0 * 0.5 + 100.0 * height), 1e-9);
    }
}

TEST(SurfaceStorage, ChannelStructureLinksAddTheSidesStorage) {
    // Structure kinds: one of the first kind, two channel structures. Link 1
    // through structure 2 (the first channel structure: sides 1 and 2),
    // link 2 through structure 1 (not a channel structure); a side holds
    // 7 (h - bed) at stage h.
    for (const bool inactive_end : {false, true}) {
        SCOPED_TRACE(inactive_end);
        Channels c;
        c.chf = SyntheticChannel{2, 1, 0, 1, 2};
        c.chf.reach(1, 2, 3);
        c.chf.gw_connect = {1, 1};
        for (int g = 1; g <= 2; ++g) c.chf.prop(g, ChannelNetwork::BED) = 5.0;
        c.chf.link(1, 2, 3, 0.0f);
        c.chf.link(2, 3, 2, 0.0f);
        c.chf.ilinks[2 * 2 + 0] = 2;
        c.chf.ilinks[2 * 2 + 1] = 1;
        c.chf.ICHLNKS = 1;
        c.m.set_head(2, 6.0);
        c.m.set_head(3, 6.0);
        if (inactive_end) c.m.ibound(3) = 0;
        std::vector<double> strchnl(4 * 11, 0.0);
        auto side = [&](int e, int column) -> double& { return strchnl[(column - 1) * 4 + e - 1]; };
        side(1, ChannelNetwork::BED) = 5.5;
        side(2, ChannelNetwork::BED) = 4.0;
        c.st.SPECIES_FIRST_PASS = 0;
        c.nets.chf = c.chf.network();
        c.nets.chf.STRUCTURE_KIND_COUNTS[0] = 1;
        c.nets.chf.STRUCTURE_KIND_COUNTS[4] = 2;
        c.nets.chf.LDSTR = 4;
        c.nets.chf.STRCHNL = DoubleView(strchnl.data(), strchnl.size());
        c.nets.chf.structure_side_volume = [&](int e, double h, double) { return 7.0 * (h - side(e, ChannelNetwork::BED)); };
        c.nets.chf.segment_storage_volume = [](int, double h, double) { return 10.0 * (h - 5.0); };
        c.m.clear_system();
        TRA1_STORAGE_TERMS(c.m.s, c.m.p, c.st, 1, c.nets);
        if (inactive_end) {
            EXPECT_DOUBLE_EQ(c.m.a(2, 2), -10.0);
        } else {
            EXPECT_DOUBLE_EQ(c.m.a(2, 2), -10.0 - 7.0 * 0.5);
            EXPECT_DOUBLE_EQ(c.m.a(3, 3), -10.0 - 7.0 * 2.0);
        }
    }
}

TEST(SurfaceStorage, WellNodesAreFullWithoutSorptionOrDecay) {
    // A 1 x 1 x 3 column with a well through layers 2 and 3 (nodes 4, 5),
    // radius 0.5; sorption and decay are on everywhere.
    AssemblyModel m(1, 1, 3, false, 0, 2);
    m.layout();
    SyntheticWells wells(1, 3);
    wells.well(1, 2, 3, 1, 1, -3.0f, 0.5f);
    m.p.LINR = 1;
    m.p.DECAY_WATER(m.s)(1) = 0.1f;
    for (int n = 1; n <= 5; ++n) {
        m.kd(n, 1) = 0.7f;
        m.set_conc_old(n, 2.0);
    }
    m.s.DELT = 1.0;
    m.build_pattern({{4, 5}, {4, 2}, {5, 3}});
    TransportMatrixState st;
    TransportNetworks nets;
    nets.wells = wells.tables();
    m.s.HOLD()(4) = -100.0;   // the level of the bore does not matter
    TRA1_STORAGE_TERMS(m.s, m.p, st, 1, nets);
    const double V = static_cast<double>(3.1415927f * 0.25f);
    for (const int n : {4, 5}) {
        EXPECT_DOUBLE_EQ(m.a(n, n), -V) << n;
        EXPECT_DOUBLE_EQ(m.rhs(n), -V * 2.0) << n;
    }
}

TEST(InactiveNodes, RowIsHeldAtTheNoFlowConcentrationUnlessOutOfTheSystem) {
    for (const int ibono : {0, 1}) {
        SCOPED_TRACE(ibono);
        AssemblyModel m(2, 1, 1, true, 1);
        m.layout();
        m.p.CNOFLO = -999.0f;
        m.build_pattern({{5, 1}, {5, 3}});
        m.s.IBONO = ibono;
        for (const int n : {2, 4, 5}) m.ibound(n) = 0;
        for (double& a : m.s.NR_A) a = 3.0;
        for (int n = 1; n <= 5; ++n) {
            m.set_conc(n, 1.0);
            m.s.NR_RHS()(n) = 4.0;
        }
        TransportMatrixState st;
        TransportNetworks nets;
        nets.chf.segment_storage_volume = [](int, double, double) { return 1.0; };
        TRA1_STORAGE_TERMS(m.s, m.p, st, 1, nets);
        for (const int n : {2, 4, 5}) {
            SCOPED_TRACE(n);
            for (int at = m.s.NR_IA[n - 1]; at < m.s.NR_IA[n]; ++at) {
                const int col = m.s.NR_JA[at - 1];
                EXPECT_EQ(m.s.NR_A[at - 1], ibono ? 3.0 : (col == n ? 1.0 : 0.0));
            }
            EXPECT_EQ(m.rhs(n), ibono ? 4.0 : -999.0);
            EXPECT_EQ(m.s.CONC()(n), ibono ? 1.0 : -999.0);
        }
    }
}

}  // namespace tra1_storage_test
}  // namespace pelorin::test

// The overland and channel nodes in the species mass budget and in the
// transport equations: the storage, decay and parent terms of a surface
// node by hand, the mass fluxes of the surface sources and boundaries with
// their list lines, their matrix terms, and the structure sides of a
// channel-structure link.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "assembly_fixture.hpp"
#include "channel/chf1.hpp"
#include "channel/chf1_geometry.hpp"
#include "channel/chf1_transport.hpp"
#include "overland/olf1.hpp"
#include "overland/olf1_transport.hpp"
#include "support/flow_model_run.hpp"
#include "support/listing_check.hpp"
#include "support/test_support.hpp"
#include "transport/tra1_mass_terms.hpp"
#include "transport/tra1_matrix.hpp"
#include "utilities/fortran_io.hpp"

namespace pelorin::test {
namespace test_tra1_surface_terms_test {

// Indices of the eight returned rates.
enum Rate { WATER_LOSS, WATER_GAIN, SOIL_LOSS, SOIL_GAIN, DECAY, SOIL_DECAY, PARENT, SOIL_PARENT };

// Reserves `elements` more X elements once the model is laid out.
int reserve_more(AssemblyModel& m, int elements) {
    const int at = m.s.ws.reserve_x(elements);
    m.s.ws.X.resize(static_cast<std::size_t>(m.s.ws.X_NEXT_FREE + 10), 0.0f);
    return at;
}

// One row of overland nodes (2 by 3 each) over one layer, with the species
// mass accumulators and the overland list arrays reserved.
struct OverlandModel {
    AssemblyModel m;
    OverlandPackage olf;

    explicit OverlandModel(int ncol, int species = 1) : m(ncol, 1, 1, true, 0, 0, species) {
        m.layout();
        SharedData& s = m.s;
        m.p.SPECIES_MASS_TERMS_AT = reserve_more(m, 2 * SPECIES_MASS_BASE_TERMS * species);
        olf.OLF_MAX_SOURCES = 4;
        olf.OLF_SOURCE_COLUMNS = species + 2;
        olf.OLF_SOURCE_ILOC_AT = reserve_more(m, 4);
        olf.OLF_SOURCE_JLOC_AT = reserve_more(m, 4);
        olf.OLF_SOURCE_RATES_AT = reserve_more(m, 4 * (species + 2));
        olf.OLF_MAX_SPECIAL_BOUNDARIES = 2;
        olf.OLF_SBC_COL_AT = reserve_more(m, 2);
        olf.OLF_SBC_ROW_AT = reserve_more(m, 2);
        olf.OLF_SBC_FLOW_AT = reserve_more(m, 4);
        for (int j = 1; j <= ncol; ++j) m.delr(j) = 2.0f;
        m.delc(1) = 3.0f;
        s.DELT = 2.0;
        s.KPER = 1;
        s.KSTP = 1;
    }
    int node(int column) const { return m.s.SUBSURFACE_NODE_COUNT + column; }
    void surface(int column, double bed, double rill, double obstruction) {
        m.set_bed(column, bed);
        m.s.OLF_STATIC_PLANE(5)(column) = rill;
        m.s.OLF_STATIC_PLANE(6)(column) = obstruction;
    }
    void heads(int column, double now, double old) {
        m.s.HNEW()(node(column)) = now;
        m.s.HOLD()(node(column)) = old;
    }
    void source(int e, int column, float flow, float conc) {
        olf.OLF_SOURCE_ILOC(m.s)(e) = column;
        olf.OLF_SOURCE_JLOC(m.s)(e) = 1;
        olf.OLF_SOURCE_RATES(m.s)(4 + e) = flow;
        olf.OLF_SOURCE_RATES(m.s)(8 + e) = conc;
        olf.OLF_SOURCE_COUNT = std::max(olf.OLF_SOURCE_COUNT, e);
    }
    void boundary(int e, int column, float flow) {
        olf.OLF_SBC_COL(m.s)(e) = column;
        olf.OLF_SBC_ROW(m.s)(e) = 1;
        m.s.ws.x_real(olf.OLF_SBC_FLOW_AT, 2)(e) = flow;
        olf.OLF_SBC_COUNT = std::max(olf.OLF_SBC_COUNT, e);
    }
    float& decay(int species) { return m.p.DECAY_WATER(m.s)(species); }
    float& soil_decay(int species) { return m.p.DECAY_SOIL(m.s)(species); }
    double accumulated(int term, int species = 1) {
        return m.p.species_mass_term(m.s, m.p.SPECIES_MASS_TERMS_AT, term).get(species);
    }
};

TEST(OverlandMassBudget, VolumesFromTheSmoothedDepthWithTheFloor) {
    // Node area 2 x 3 = 6, DELT 2, C 2 now and 1 before, decay 0.1.
    struct Case {
        const char* what;
        double bed, rill, obstruction;
        int iobkrol;
        double h_new, h_old;
        int old_flag;
        double depth_new, depth_old;   // by hand
    };
    const double a = -0.05, band = 0.15;   // inside the band of c = 0.15
    const double in_band = band + a + 0.499999999995 * a * a / band;
    const std::vector<Case> cases = {
        {"ponded above the band", 10.0, 0.1, 0.05, 0, 10.65, 10.45, 1, 0.65, 0.45},
        {"obstruction out of the band", 10.0, 0.1, 0.05, 2, 10.6, 10.35, 1, 0.6, 0.35},
        {"inside the band", 10.0, 0.1, 0.05, 0, 10.15 + a, 10.65, 1, in_band, 0.65},
        // A dry node: c / 2 = 0.0055 is below the floor 0.0101, which it keeps.
        {"dry node at the floor", 10.0, 0.01, 0.001, 0, 9.0, 8.0, 1, 0.0101, 0.0101},
        // Flag 0: the old volume is that of now; the change of C alone is storage.
        {"old volume that of now", 10.0, 0.1, 0.05, 0, 10.65, 10.45, 0, 0.65, 0.65},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OverlandModel o(1);
        o.olf.IOBKROL = c.iobkrol;
        o.surface(1, c.bed, c.rill, c.obstruction);
        o.heads(1, c.h_new, c.h_old);
        o.m.set_conc(o.node(1), 2.0);
        o.m.set_conc_old(o.node(1), 1.0);
        o.decay(1) = 0.1f;
        const std::array<double, 8> r = OLF1_MASS_BUDGET(o.m.s, o.olf, o.m.p, 1, 0.0101f, c.old_flag, nullptr);
        const double Vn = 6.0 * c.depth_new, Vo = 6.0 * c.depth_old;
        const double W = (Vn * 2.0 - Vo * 1.0) / 2.0;
        EXPECT_NEAR(r[WATER_GAIN], W > 0 ? W : 0.0, 1e-6);
        EXPECT_NEAR(r[WATER_LOSS], W < 0 ? -W : 0.0, 1e-6);
        EXPECT_NEAR(r[DECAY], static_cast<double>(0.1f) * Vn * 2.0, 1e-6);
        EXPECT_EQ(r[SOIL_GAIN] + r[SOIL_LOSS] + r[SOIL_DECAY] + r[PARENT] + r[SOIL_PARENT], 0.0);
        // Each rate times DELT is booked.
        EXPECT_NEAR(o.accumulated(mass_terms::STORAGE_GAIN_WATER), 2.0 * r[WATER_GAIN], 1e-12);
        EXPECT_NEAR(o.accumulated(mass_terms::DECAY_WATER), 2.0 * r[DECAY], 1e-12);
    }
}

TEST(OverlandMassBudget, SorbedStorageAndDecayUseTheNodesOwnFactor) {
    // Two species, species 1 the parent of species 2; node volume 6 x 0.65
    // now and 6 x 0.45 before; K 0.5; dissolved decay 0.1 and 0.2, sorbed
    // decay 0.3 and 0.4. The node's own sorbed decay is formed before any
    // parent term, so it must not depend on one.
    struct Case {
        const char* what;
        int linr;
        float eta;
    };
    for (const Case& c : {Case{"linear", 1, 1.0f}, Case{"Freundlich", 2, 0.5f}}) {
        SCOPED_TRACE(c.what);
        OverlandModel o(1, 2);
        o.m.p.LINR = c.linr;
        o.m.p.ICHAIN = 1;
        o.surface(1, 10.0, 0.1, 0.05);
        o.heads(1, 10.65, 10.45);
        const int n = o.node(1);
        o.m.set_conc(n, 4.0, 1);
        o.m.set_conc_old(n, 1.0, 1);
        o.m.set_conc(n, 9.0, 2);
        o.m.set_conc_old(n, 4.0, 2);
        for (int k = 1; k <= 2; ++k) {
            o.m.kd(n, k) = 0.5f;
            o.m.p.FREUNDLICH_EXP(o.m.s)(o.m.index(n, k)) = c.eta;
        }
        o.decay(1) = 0.1f;
        o.decay(2) = 0.2f;
        o.soil_decay(1) = 0.3f;
        o.soil_decay(2) = 0.4f;
        const std::array<double, 8> r = OLF1_MASS_BUDGET(o.m.s, o.olf, o.m.p, 2, 0.0101f, 1, nullptr);
        const double Vn = 6.0 * 0.65, Vo = 6.0 * 0.45;
        const double la2 = static_cast<double>(0.2f), ls2 = static_cast<double>(0.4f);
        const double la1 = static_cast<double>(0.1f), ls1 = static_cast<double>(0.3f);
        // Species 2 at C 9 (before 4); the parent at C 4.
        const double sorbed_change = c.linr == 1 ? 9.0 - 4.0 : 3.0 - 2.0;   // C^eta now less before
        const double own_factor = c.linr == 1 ? 1.0 : 1.0 / 3.0;           // 9^(-1/2)
        const double parent_factor = c.linr == 1 ? 1.0 : 0.5;              // 4^(-1/2)
        EXPECT_NEAR(r[WATER_GAIN], (Vn * 9.0 - Vo * 4.0) / 2.0, 1e-6);
        EXPECT_NEAR(r[SOIL_GAIN], 0.5 / 2.0 * Vn * sorbed_change, 1e-6);
        EXPECT_NEAR(r[DECAY], la2 * Vn * 9.0, 1e-6);
        EXPECT_NEAR(r[SOIL_DECAY], ls2 * 0.5 * Vn * own_factor * 9.0, 1e-6);
        EXPECT_NEAR(r[PARENT], la1 * Vn * 4.0, 1e-6);
        EXPECT_NEAR(r[SOIL_PARENT], ls1 * 0.5 * Vn * parent_factor * 4.0, 1e-6);
        EXPECT_NEAR(o.accumulated(mass_terms::DECAY_SOIL, 2), 2.0 * r[SOIL_DECAY], 1e-12);
        EXPECT_NEAR(o.accumulated(mass_terms::PARENT_GAIN_SOIL, 2), 2.0 * r[SOIL_PARENT], 1e-12);
        EXPECT_EQ(o.accumulated(mass_terms::DECAY_SOIL, 1), 0.0);
    }
}

// Four overland nodes: 1 and 2 active, 3 held at a prescribed
// concentration, 4 a fixed-head node.
struct SourceModel : OverlandModel {
    std::vector<float> marker;
    TempDir dir{"surface_terms"};

    SourceModel() : OverlandModel(4) {
        fio::reset_for_tests();
        fio::open(6, (dir.path() / "listing.txt").string(), fio::Form::Formatted, fio::Status::Replace);
        m.s.LIST_UNIT = 6;
        marker.assign(static_cast<std::size_t>(m.s.TOTAL_NODE_COUNT), 0.0f);
        marker[static_cast<std::size_t>(node(3) - 1)] = 1.0f;
        m.ibound(node(4)) = -1;
        for (int j = 1; j <= 4; ++j) m.set_conc(node(j), 3.0);
        source(1, 1, 2.0f, 5.0f);    // injection: Q C_source = 10
        source(2, 2, -1.0f, 8.0f);   // withdrawal at the node's C: -3
        source(3, 3, 1.0f, 7.0f);    // prescribed node: not in the budget
        source(4, 4, 1.0f, 7.0f);    // fixed node: neither
        boundary(1, 1, -0.5f);       // outflow at C 3: -1.5
        boundary(2, 3, -0.5f);
    }
    ~SourceModel() { fio::reset_for_tests(); }
    std::vector<std::string> listing() {
        fio::flush(6);
        return trimmed_lines(dir.path() / "listing.txt");
    }
};

TEST(OverlandMassFlux, SourcesAndBoundariesCountActiveUnprescribedNodes) {
    struct Case {
        int unit, cbc_flag;
        bool lines;
    };
    const std::vector<std::string> expected = {
        "0SOURCE-SINKS OLF   PERIOD       1   STEP       1OLFWELL       1   ROW     1   COL    1   RATE   10.00000",
        "0SOURCE-SINKS OLF   PERIOD       1   STEP       1OLFWELL       2   ROW     1   COL    2   RATE  -3.000000",
        "0SPECIAL BOUNDARY   PERIOD       1   STEP       1OLFWELL       1   ROW     1   COL    1   RATE  -1.500000",
    };
    for (const Case& c : {Case{-40, 1, true}, Case{-40, 0, false}, Case{0, 1, false}}) {
        SCOPED_TRACE(c.unit * 10 + c.cbc_flag);
        SourceModel o;
        o.m.p.TRANSPORT_CBC_UNIT = c.unit;
        const std::array<double, 2> w = OLF1_WELL_MASS_FLUX(o.m.s, o.olf, o.m.p, o.marker, 1, c.cbc_flag);
        const std::array<double, 2> b =
            OLF1_SPECIAL_BOUNDARY_MASS_FLUX(o.m.s, o.olf, o.m.p, o.marker, 1, c.cbc_flag);
        EXPECT_NEAR(w[0], 10.0, 1e-12);
        EXPECT_NEAR(w[1], 3.0, 1e-12);
        EXPECT_EQ(b[0], 0.0);
        EXPECT_NEAR(b[1], 1.5, 1e-12);
        const std::vector<std::string> lst = o.listing();
        if (c.lines) {
            EXPECT_TRUE(has_blocks_in_order(lst, {{expected[0]}, {expected[1]}, {expected[2]}})) << joined(lst);
            EXPECT_EQ(lst.size(), 3u) << joined(lst);
        } else {
            EXPECT_TRUE(lst.empty()) << joined(lst);
        }
    }
}

TEST(OverlandMassFlux, RecordsOnAPositiveUnit) {
    SourceModel o;
    o.m.p.TRANSPORT_CBC_UNIT = 40;
    o.m.s.PERTIM = o.m.s.TOTIM = 2.0;
    const std::filesystem::path file = o.dir.path() / "mass.cbc";
    ASSERT_TRUE(fio::open(40, file.string(), fio::Form::Stream, fio::Status::Replace));
    OLF1_WELL_MASS_FLUX(o.m.s, o.olf, o.m.p, o.marker, 1, 1);
    OLF1_SPECIAL_BOUNDARY_MASS_FLUX(o.m.s, o.olf, o.m.p, o.marker, 1, 1);
    fio::close(40);
    const std::vector<CbbRecord> records = read_cell_by_cell(file, false, true);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].label, "SOURCE-SINKS OLF");
    EXPECT_EQ(records[1].label, "SPECIAL BOUNDARY");
    for (const CbbRecord& r : records) {
        EXPECT_EQ(r.ncol, 4);
        EXPECT_EQ(r.nrow, 1);
        EXPECT_EQ(r.nlay, 1);
    }
    EXPECT_EQ(records[0].values, (std::vector<float>{10.0f, -3.0f, 0.0f, 0.0f}));
    EXPECT_EQ(records[1].values, (std::vector<float>{-1.5f, 0.0f, 0.0f, 0.0f}));
    for (const std::string& line : o.listing()) EXPECT_EQ(line.find("OLFWELL"), std::string::npos) << line;
}

TEST(OverlandMassFlux, MatrixTermsOfSourcesAndBoundaries) {
    SourceModel o;
    o.m.build_pattern();
    o.m.clear_system();
    OLF1_WELL_MASS_SOURCES(o.m.s, o.olf, 1);
    EXPECT_DOUBLE_EQ(o.m.rhs(o.node(1)), -10.0);            // -Q C of the injection
    EXPECT_DOUBLE_EQ(o.m.a(o.node(2), o.node(2)), -1.0);    // the withdrawal on the diagonal
    EXPECT_DOUBLE_EQ(o.m.rhs(o.node(3)), -7.0);             // a prescribed node still takes its source
    EXPECT_EQ(o.m.rhs(o.node(4)), 0.0);
    EXPECT_EQ(o.m.a(o.node(4), o.node(4)), 0.0);
    o.m.clear_system();
    o.boundary(2, 2, 0.25f);   // an inflowing boundary brings no mass
    OLF1_MASS_SOURCES(o.m.s, o.olf, 1);
    EXPECT_DOUBLE_EQ(o.m.a(o.node(1), o.node(1)), -0.5);
    EXPECT_EQ(o.m.rhs(o.node(2)), 0.0);
    EXPECT_EQ(o.m.a(o.node(2), o.node(2)), 0.0);
}

// Two channel nodes joined by links; the segments' own rows differ from
// the two structure sides, so a side volume taken from the wrong row shows.
struct LinkModel {
    AssemblyModel m{1, 1, 1, false, 2};
    ChannelPackage chf;

    LinkModel() {
        m.layout();
        SharedData& s = m.s;
        m.p.SPECIES_MASS_TERMS_AT = reserve_more(m, 2 * SPECIES_MASS_BASE_TERMS);
        s.MXCHN_DIM = 2;
        s.CHF_SEGPROP_AT = reserve_more(m, 2 * 11 * 2);
        s.CHF_ARRAYS_RESERVED = 1;
        s.DELT = 2.0;
        // Kind 1 holds structure 1, kind 5 (channel structures) structure 2.
        chf.MXQH = 1;
        chf.MXSTRCH = 1;
        chf.IOBKRCH = 0;
        chf.ICHLNKS = 1;
        chf.STRCHNL.n1 = 2;
        chf.STRCHNL.n2 = 11;
        chf.STRCHNL.values.assign(22, 0.0);
        rectangle(segment(1), 10.0, 10.0, 0.0);
        rectangle(segment(2), 10.0, 10.0, 0.0);
        rectangle(side(1), 2.0, 3.0, 1.0);
        rectangle(side(2), 4.0, 5.0, 2.0);
        s.NLINKS = 2;
        s.ILINKS = {node(1), node(1), node(2), node(2), 2, 1};
        s.HNEW()(node(1)) = 3.0;
        s.HOLD()(node(1)) = 2.5;
        s.HNEW()(node(2)) = 4.0;
        s.HOLD()(node(2)) = 3.5;
        m.set_conc(node(1), 1.0);
        m.set_conc_old(node(1), 2.0);
        m.set_conc(node(2), 2.0);
        m.set_conc_old(node(2), 1.0);
    }
    int node(int k) const { return m.s.SUBSURFACE_NODE_COUNT + k; }
    ChannelRow segment(int k) { return {m.s.SEGPROP(), 2, k}; }
    ChannelRow side(int r) { return {DoubleView(chf.STRCHNL.values.data(), 22), 2, r}; }
    static void rectangle(const ChannelRow& r, double width, double length, double bed) {
        auto set = [&](int column, double v) { r.table.set(static_cast<std::size_t>((column - 1) * r.ld + r.row), v); };
        set(CHF_SEG_SECTION_TYPE, CHF_SECTION_RECTANGLE);
        set(CHF_SEG_BOTTOM_WIDTH, width);
        set(CHF_SEG_LENGTH, length);
        set(CHF_SEG_BED, bed);
        set(CHF_SEG_RILL, 0.01);
        set(CHF_SEG_OBSTRUCTION, 0.001);
    }
};

TEST(ChannelLinkMassBudget, EachEndHoldsTheWaterOfItsOwnStructureSide) {
    LinkModel o;
    // Side 1: 3 x 2 x (stage - 1); side 2: 5 x 4 x (stage - 2); DELT 2.
    const double V1n = 3.0 * 2.0 * 2.0, V1o = 3.0 * 2.0 * 1.5;
    const double V2n = 5.0 * 4.0 * 2.0, V2o = 5.0 * 4.0 * 1.5;
    const std::array<double, 8> r = CHF1_TRANSPORT_BUDGET_B(o.m.s, o.chf, o.m.p, 1, 0.0101f, 1);
    EXPECT_NEAR(r[WATER_LOSS], -(V1n * 1.0 - V1o * 2.0) / 2.0, 1e-9);   // 3
    EXPECT_NEAR(r[WATER_GAIN], (V2n * 2.0 - V2o * 1.0) / 2.0, 1e-9);    // 25
    EXPECT_NEAR(o.m.p.species_mass_term(o.m.s, o.m.p.SPECIES_MASS_TERMS_AT, mass_terms::STORAGE_GAIN_WATER).get(1),
                2.0 * r[WATER_GAIN], 1e-12);

    // The equations take the same sides: the storage diagonal of each end is -V/DELT.
    TransportNetworks nets;
    nets.chf = CHF1_TRANSPORT_NETWORK(o.m.s, o.chf);
    EXPECT_NEAR(nets.chf.structure_side_volume(1, 3.0, 0.011), V1n, 1e-9);
    EXPECT_NEAR(nets.chf.structure_side_volume(2, 4.0, 0.011), V2n, 1e-9);
    EXPECT_NEAR(nets.chf.segment_storage_volume(1, 3.0, 0.011), 10.0 * 10.0 * 3.0, 1e-9);

    // A link of another kind adds nothing: with structure 1 only, no term.
    o.m.s.ILINKS = {o.node(1), o.node(2), 1};
    o.m.s.NLINKS = 1;
    const std::array<double, 8> none = CHF1_TRANSPORT_BUDGET_B(o.m.s, o.chf, o.m.p, 1, 0.0101f, 1);
    for (double v : none) EXPECT_EQ(v, 0.0);
}

}  // namespace test_tra1_surface_terms_test
}  // namespace pelorin::test

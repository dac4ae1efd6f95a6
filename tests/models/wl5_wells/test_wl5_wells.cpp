// Multi-node fracture wells in one-row models of cells of 10 by 10, column
// 1 fixed, the well in column 2 with radius 0.1, no skin and its bottom at
// the bottom of its last layer. Every layer is of type 3 with its top far
// below the heads, so every relative permeability is 1 and no pumping is
// cut off; the layers are not joined vertically (leakance 0), so the bore is
// the only path between them. Each model is solved by PCG4 and by PCG5.
//
// By hand: a layer of K 10 and thickness 10 has the lateral conductance
// 100; the node-to-cell conductance is 2 pi K b / ln(r_e / r) with
// r_e = 0.14 sqrt(10^2 + 10^2) = 1.97990, i.e. 628.3185 / ln(19.7990) =
// 210.45 for K b = 100; the bore conductance is FCONST5 pi r^4 / |z1 - z2|
// (at most 1e7) with z the middle of each layer's bore.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "support/flow_model_run.hpp"
#include "support/listing_check.hpp"
#include "support/test_support.hpp"

namespace pelorin::test {
namespace wl5_wells_test {

constexpr double PI = 3.14159265358979;
const double RE = 0.14 * std::sqrt(200.0);
// Node-to-cell conductance of a layer with K b = kb.
double node_to_cell(double kb) { return 2.0 * PI * kb / std::log(RE / 0.1); }

// One layer of the model: conductivity, top, bottom, the fixed head of
// column 1 and the starting head of column 2.
struct Layer {
    double k, top, bottom, fixed, start;
};

struct Model {
    std::vector<Layer> layers;
    double fconst = 1.0e6;
    double q = -100.0;
    double storage = 0.0;       // specific storage of the bore water
    bool transient = false;     // one step of 0.01, cell storage 0
    int inhd = 2;
    std::vector<double> node_heads;   // INHD 1
    int cbc_unit = 40;
};

std::string number(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", v);
    std::string s = text;
    if (s.find_first_of(".e") == std::string::npos) s += ".0";
    return s;
}

void write_model(const std::filesystem::path& dir, const Model& m) {
    const int nlay = static_cast<int>(m.layers.size());
    std::string bas = "MULTI-NODE WELL ROW MODEL\nWRITTEN BY THE TEST\n" +
                      fixed_fields({std::to_string(nlay), "1", "2", "1", "4"}) + "\n" + fixed_fields({"1", "0"});
    for (int k = 0; k < nlay; ++k) bas += "INTERNAL 1 (FREE) -1\n-1 1\n";
    bas += fixed_fields({"-999.0", "0.0"});
    for (const Layer& l : m.layers) bas += "INTERNAL 1.0 (FREE) -1\n" + number(l.fixed) + " " + number(l.start) + "\n";
    bas += fixed_fields({m.transient ? "0.01" : "1.0", "1", "1.0"});
    write_text(dir / "m.bas", bas);

    std::string bcf = fixed_fields({m.transient ? "0" : "1", "40", "0.0", "0", "0.0", "0", "0", "0", "0", "0"});
    for (int k = 0; k < nlay; ++k) bcf += " 3";
    bcf += "\nCONSTANT 1.0\nCONSTANT 10.0\nCONSTANT 10.0\n";
    for (int k = 0; k < nlay; ++k) {
        const Layer& l = m.layers[static_cast<std::size_t>(k)];
        if (m.transient) bcf += "CONSTANT 0.0\n";
        bcf += "CONSTANT " + number(l.k) + "\nCONSTANT " + number(l.bottom) + "\n";
        if (k + 1 < nlay) bcf += "CONSTANT 0.0\n";
        if (m.transient) bcf += "CONSTANT 0.0\n";
        bcf += "CONSTANT " + number(l.top) + "\n";
    }
    write_text(dir / "m.bcf", bcf);

    std::string wl5 = fixed_fields({"1", std::to_string(m.cbc_unit), number(m.fconst), "50", "0", "0", "0", "0", "0",
                                    "0"}) +
                      fixed_fields({"1", std::to_string(nlay), "1", "2", number(m.layers.back().bottom), "0.1",
                                    number(m.storage)}) +
                      fixed_fields({"1"}) + fixed_fields({"1", "1", "0.0", std::to_string(m.inhd), number(m.q)});
    for (double h : m.node_heads) wl5 += fixed_fields({number(h)}).substr(0, 10);
    if (!m.node_heads.empty()) wl5 += "\n";
    write_text(dir / "m.wl5", wl5);
}

struct ModelRun {
    std::vector<std::string> listing;
    std::vector<float> cells;        // heads of the grid, layer by layer
    std::vector<LayerArray> wells;   // records of the well-node head file
    std::vector<CbbRecord> budget;
};

ModelRun run(const Model& m, const std::string& solver, const std::string& pcg4_text = "") {
    TempDir dir("wl5");
    copy_fixture("tests/models/wl5_wells", dir.path());
    if (!pcg4_text.empty()) write_text(dir / "m.pg4", pcg4_text);
    write_model(dir.path(), m);
    const RunResult r = run_program(dir.path(), {"3", solver + ".nam"});
    ModelRun out;
    out.listing = trimmed_lines(dir / "m.lst");
    EXPECT_EQ(r.exit_status, 0) << r.console << joined(out.listing);
    for (const LayerArray& a : read_layer_arrays(dir / "m.hds", false))
        out.cells.insert(out.cells.end(), a.values.begin(), a.values.end());
    out.wells = read_layer_arrays(dir / "m.fh5", false);
    if (m.cbc_unit > 0) out.budget = read_cell_by_cell(dir / "m.cbb", false, true);
    return out;
}

const CbbRecord* record(const ModelRun& r, const std::string& label) {
    for (const CbbRecord& c : r.budget)
        if (c.label == label) return &c;
    return nullptr;
}

// Every " PERCENT DISCREPANCY =" of the listing, both columns.
std::vector<double> discrepancies(const std::vector<std::string>& lst) {
    std::vector<double> d;
    for (const std::string& line : lst)
        for (std::size_t at = line.find("PERCENT DISCREPANCY ="); at != std::string::npos;
             at = line.find("PERCENT DISCREPANCY =", at + 1))
            d.push_back(std::stod(line.substr(at + 21, 15)));
    return d;
}

void expect_balanced(const ModelRun& r) {
    const std::vector<double> d = discrepancies(r.listing);
    ASSERT_FALSE(d.empty());
    for (double v : d) EXPECT_LE(std::fabs(v), 0.01);
}

const Layer ONE_LAYER{10.0, 10.0, 0.0, 100.0, 100.0};

TEST(Wl5Wells, OneLayerWellHeadsRecordsAndBudget) {
    const double node_head = 99.0 - 100.0 / node_to_cell(100.0);   // 98.5248
    for (const std::string solver : {"pg4", "pg5"}) {
        SCOPED_TRACE(solver);
        Model m;
        m.layers = {ONE_LAYER};
        const ModelRun r = run(m, solver);
        ASSERT_EQ(r.cells.size(), 2u);
        EXPECT_NEAR(r.cells[1], 99.0, 1.0e-4);
        ASSERT_EQ(r.wells.size(), 1u);
        EXPECT_EQ(r.wells[0].label, "       FWL5 HEAD");
        EXPECT_EQ(r.wells[0].ncol, 1);
        EXPECT_EQ(r.wells[0].nrow, 1);
        EXPECT_EQ(r.wells[0].layer, 1);
        EXPECT_NEAR(r.wells[0].values.at(0), node_head, 1.0e-4);
        const CbbRecord* flow = record(r, "        WL5 FLOW");
        const CbbRecord* to_cell = record(r, "WL5 CELL TO WELL");
        const CbbRecord* bore = record(r, "FLOW WL5 BOT FCE");
        ASSERT_TRUE(flow && to_cell && bore);
        EXPECT_EQ(record(r, "     WL5 STORAGE"), nullptr);   // steady: no storage record
        for (const CbbRecord* c : {flow, to_cell, bore}) {
            EXPECT_EQ(c->ncol, 1);   // NLAY
            EXPECT_EQ(c->nrow, 1);   // MXFWEL5
            EXPECT_EQ(c->nlay, 1);
        }
        EXPECT_NEAR(flow->values.at(0), -100.0, 1.0e-3);
        EXPECT_NEAR(to_cell->values.at(0), -100.0, 1.0e-3);
        EXPECT_EQ(bore->values.at(0), 0.0f);   // one layer: no bore
        EXPECT_GE(find_block(r.listing, {"            WL5 FLOW =           0.0000              WL5 FLOW =           0.0000"}), 0);
        EXPECT_GE(find_block(r.listing, {"            WL5 FLOW =         100.0000              WL5 FLOW =         100.0000"}), 0);
        expect_balanced(r);
    }
}

TEST(Wl5Wells, PrintedRateLineAndLayerTable) {
    Model m;
    m.layers = {ONE_LAYER};
    m.cbc_unit = -1;
    const ModelRun r = run(m, "pg5");
    EXPECT_GE(find_block(r.listing, {"0        WL5 FLOW PERTIM   1.000000     WELL    1 RATE  -100.0000     HEAD AT "
                                     "BOTTOM   98.52482"}),
              0)
        << joined(r.listing);
    EXPECT_GE(find_block(r.listing, {"     WL5 - FLUX CONTRIBUTION OF LAYERS TO PUMPING OF WELL #    1 IN ROW    1 COLUMN"
                                     "    2",
                                     "      LAYER     FLUX          HEAD", "         1   100.0000       98.52482"}),
              0);
}

TEST(Wl5Wells, RateSplitsByTransmissivity) {
    // T 100 over T 300, every conductance in proportion, a bore at the cap.
    for (const std::string solver : {"pg4", "pg5"}) {
        SCOPED_TRACE(solver);
        Model m;
        m.layers = {{10.0, 20.0, 10.0, 100.0, 100.0}, {30.0, 10.0, 0.0, 100.0, 100.0}};
        m.fconst = 1.0e13;
        m.q = -400.0;
        const ModelRun r = run(m, solver);
        const CbbRecord* to_cell = record(r, "WL5 CELL TO WELL");
        const CbbRecord* bore = record(r, "FLOW WL5 BOT FCE");
        ASSERT_TRUE(to_cell && bore);
        ASSERT_EQ(to_cell->values.size(), 2u);
        EXPECT_NEAR(to_cell->values[0], -100.0, 1.0e-3);
        EXPECT_NEAR(to_cell->values[1], -300.0, 1.0e-3);
        EXPECT_NEAR(bore->values[0], 100.0, 1.0e-3);
        EXPECT_EQ(bore->values[1], 0.0f);
        expect_balanced(r);
    }
}

// Far heads 100 and 90, no rate: the bore carries 10 / (1/G1 + 1/Cb + 1/G2).
const Model two_layers_without_rate() {
    Model m;
    m.layers = {{10.0, 20.0, 10.0, 100.0, 100.0}, {10.0, 10.0, 0.0, 90.0, 90.0}};
    m.q = 0.0;
    return m;
}

TEST(Wl5Wells, BoreFlowBetweenTwoLayersWithoutRate) {
    const double g = 1.0 / (1.0 / 100.0 + 1.0 / node_to_cell(100.0));
    const double cb = std::min(1.0e7, 1.0e6 * PI * 1.0e-4 / 10.0);   // middles 15 and 5
    const double flow = 10.0 / (2.0 / g + 1.0 / cb);
    for (const std::string solver : {"pg4", "pg5"}) {
        SCOPED_TRACE(solver);
        const ModelRun r = run(two_layers_without_rate(), solver);
        const CbbRecord* bore = record(r, "FLOW WL5 BOT FCE");
        const CbbRecord* to_cell = record(r, "WL5 CELL TO WELL");
        ASSERT_TRUE(bore && to_cell);
        EXPECT_NEAR(bore->values.at(0), flow, 1.0e-3 * flow);
        EXPECT_NEAR(to_cell->values.at(0), -flow, 1.0e-3 * flow);
        EXPECT_NEAR(to_cell->values.at(1), flow, 1.0e-3 * flow);
        ASSERT_EQ(r.wells.size(), 1u);
        ASSERT_EQ(r.wells[0].values.size(), 2u);
        EXPECT_NEAR(r.wells[0].values[0], 100.0 - flow / g, 1.0e-3);
        EXPECT_NEAR(r.wells[0].values[1], 90.0 + flow / g, 1.0e-3);
        expect_balanced(r);
    }
}

TEST(Wl5Wells, NewtonTermsKeepTheConvergedHeads) {
    // The two-layer model as above, and again with every head inside its
    // layer (far heads 15 and 5 in layers from 20 to 10 and 10 to 0), where
    // the relative permeabilities of nodes and cells lie between 0 and 1 and
    // the Newton terms do not vanish.
    const std::string picard = "       100        50         0         0         0         0         0\n"
                               "    1.0E-7         1    1.0E-9\n";
    const std::string newton = "       100        50         1         0         0         0         0\n"
                               "    1.0E-7         1         5    1.0E-9\n";
    Model partly_saturated = two_layers_without_rate();
    partly_saturated.layers = {{10.0, 20.0, 10.0, 15.0, 15.0}, {10.0, 10.0, 0.0, 5.0, 5.0}};
    for (const Model& m : {two_layers_without_rate(), partly_saturated}) {
        SCOPED_TRACE(m.layers[0].fixed);
        const ModelRun a = run(m, "pg4", picard);
        const ModelRun b = run(m, "pg4", newton);
        ASSERT_EQ(a.wells.size(), 1u);
        ASSERT_EQ(b.wells.size(), 1u);
        for (std::size_t i = 0; i < 2; ++i) {
            EXPECT_NEAR(a.wells[0].values.at(i), b.wells[0].values.at(i), 2.0e-7 + 1.0e-5);
            EXPECT_NEAR(a.cells.at(2 * i + 1), b.cells.at(2 * i + 1), 2.0e-7 + 1.0e-5);
        }
        if (m.layers[0].fixed == 15.0) {   // the bore carries water down between partly filled nodes
            EXPECT_GT(b.wells[0].values.at(0), 10.0);
            EXPECT_LT(b.wells[0].values.at(0), 15.0);
        }
        expect_balanced(a);
        expect_balanced(b);
    }
}

TEST(Wl5Wells, BoreStorageOfOneTransientStep) {
    // One step of 0.01 from a node head of 90 under a cell column fixed at
    // 100, cell storage 0, SP STRG 10. Above the top the pseudo-soil
    // saturation is S(h) = 1 + 1e-5 (h/10 - 1), so the bore releases
    // V = -(S - S0) A b - b Ss A S (h - 90) with A = pi r^2, b = 10; the step
    // closes when the series conductance G of cell and node carries -V/DELT.
    const double area = PI * 0.01, b = 10.0, ss = 10.0, delt = 0.01;
    const double g = 1.0 / (1.0 / 100.0 + 1.0 / node_to_cell(100.0));
    auto sat = [](double h) { return 1.0 + 1.0e-5 * (h / 10.0 - 1.0); };
    auto released = [&](double h) { return -(sat(h) - sat(90.0)) * area * b - b * ss * area * sat(h) * (h - 90.0); };
    double lo = 90.0, hi = 100.0;   // bisection of g (100 - h) + V(h)/DELT = 0
    for (int i = 0; i < 200; ++i) {
        const double mid = 0.5 * (lo + hi);
        (g * (100.0 - mid) + released(mid) / delt > 0.0 ? lo : hi) = mid;
    }
    const double h = 0.5 * (lo + hi), rate = -released(h) / delt;
    for (const std::string solver : {"pg4", "pg5"}) {
        SCOPED_TRACE(solver);
        Model m;
        m.layers = {ONE_LAYER};
        m.transient = true;
        m.q = 0.0;
        m.storage = ss;
        m.inhd = 1;
        m.node_heads = {90.0};
        const ModelRun r = run(m, solver);
        ASSERT_EQ(r.wells.size(), 1u);
        EXPECT_NEAR(r.wells[0].values.at(0), h, 1.0e-4);
        const CbbRecord* storage = record(r, "     WL5 STORAGE");
        ASSERT_NE(storage, nullptr);
        EXPECT_NEAR(storage->values.at(0), -rate, 1.0e-3 * rate);   // the bore takes water in
        expect_balanced(r);
    }
}

}  // namespace wl5_wells_test
}  // namespace pelorin::test

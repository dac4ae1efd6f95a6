// Fractured wells in one-row models of two columns of cells 10 by 10:
// column 1 fixed in both layers, a well with radius 0.5 in column 2 over
// layers 1 (20 to 10) and 2 (10 to 0), its bottom at 0. Both layers are of
// type 3 with their heads above their tops, so every saturation is 1 and
// the layers act confined; the layers are not joined (leakance 0), so the
// bore is the only path between them. Solved by PCG5.
//
// By hand: K 10 and thickness 10 give the lateral conductance 100; the bore
// conductance is FCONST pi a^4 / d (at most 1e7) with d = 10 between the
// segment centres 15 and 5.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "aquifer/soil_functions.hpp"
#include "support/flow_model_run.hpp"
#include "support/listing_check.hpp"
#include "support/test_support.hpp"
#include "support/zone_budget_file.hpp"

namespace pelorin::test {
namespace fwl_wells_test {

constexpr double PI = 3.14159265358979;
constexpr double RADIUS = 0.5;

struct Layer {
    double k, top, bottom, fixed, start;
};

// One stress period: the well count (the well's row follows when above 0).
struct Period {
    int count = 1;
};

struct Model {
    std::vector<Layer> layers = {{10.0, 20.0, 10.0, 100.0, 100.0}, {10.0, 10.0, 0.0, 90.0, 90.0}};
    double fconst = 100.0 * 10.0 / (PI * 0.0625);   // bore conductance 100
    double q = -20.0;
    double storage = 0.0;       // specific storage of the bore
    bool transient = false;     // steps of 1, no cell storage
    int cbc_unit = 40;
    std::vector<Period> periods = {Period{}};
    int copies = 1;             // identical wells in the column, the rate shared
};

std::string number(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", v);
    std::string s = text;
    if (s.find_first_of(".e") == std::string::npos) s += ".0";
    return s;
}

void write_model(const std::filesystem::path& dir, const Model& m) {
    const int nper = static_cast<int>(m.periods.size());
    std::string bas = "FRACTURED WELL ROW MODEL\nWRITTEN BY THE TEST\n" +
                      fixed_fields({"2", "1", "2", std::to_string(nper), "4"}) + "\n" + fixed_fields({"1", "0"});
    for (int k = 0; k < 2; ++k) bas += "INTERNAL 1 (FREE) -1\n-1 1\n";
    bas += fixed_fields({"-999.0", "0.0"});
    for (const Layer& l : m.layers) bas += "INTERNAL 1.0 (FREE) -1\n" + number(l.fixed) + " " + number(l.start) + "\n";
    for (int p = 0; p < nper; ++p) bas += fixed_fields({"1.0", "1", "1.0"});
    write_text(dir / "m.bas", bas);

    std::string bcf = fixed_fields({m.transient ? "0" : "1", "40", "0.0", "0", "0.0", "0", "0", "0", "0", "0"});
    bcf += "4343\nCONSTANT 1.0\nCONSTANT 10.0\nCONSTANT 10.0\n";
    for (std::size_t k = 0; k < 2; ++k) {
        const Layer& l = m.layers[k];
        if (m.transient) bcf += "CONSTANT 0.0\n";
        bcf += "CONSTANT " + number(l.k) + "\nCONSTANT " + number(l.bottom) + "\n";
        if (k == 0) bcf += "CONSTANT 0.0\n";
        if (m.transient) bcf += "CONSTANT 0.0\n";
        bcf += "CONSTANT " + number(l.top) + "\n";
    }
    write_text(dir / "m.bcf", bcf);

    std::string fwl = fixed_fields({std::to_string(m.copies), std::to_string(m.cbc_unit), number(m.fconst), "0", "0", "0"});
    std::string oc = "HEAD SAVE UNIT 30\n";
    for (int p = 0; p < nper; ++p) {
        const int count = m.periods[static_cast<std::size_t>(p)].count;
        fwl += fixed_fields({std::to_string(count > 0 ? m.copies : count)});
        for (int w = 0; count > 0 && w < m.copies; ++w)
            fwl += fixed_fields({"1", "2", "1", "2", "0.0", number(RADIUS), number(m.q / m.copies), number(m.storage)});
        oc += "PERIOD " + std::to_string(p + 1) + " STEP 1\nPRINT HEAD\nSAVE HEAD\nSAVE BUDGET\nPRINT BUDGET\n";
    }
    write_text(dir / "m.fwl", fwl);
    write_text(dir / "m.oc", oc);
}

struct ModelRun {
    std::vector<std::string> listing;
    std::vector<float> cells;   // heads, layer by layer, step by step
    std::vector<CbbRecord> budget;
};

ModelRun run(const Model& m) {
    TempDir dir("fwl");
    copy_fixture("tests/models/fwl_wells", dir.path());
    write_model(dir.path(), m);
    const RunResult r = run_program(dir.path(), {"3", "pg5.nam"});
    ModelRun out;
    out.listing = trimmed_lines(dir / "m.lst");
    EXPECT_EQ(r.exit_status, 0) << r.console << joined(out.listing);
    for (const LayerArray& a : read_layer_arrays(dir / "m.hds", false))
        out.cells.insert(out.cells.end(), a.values.begin(), a.values.end());
    if (m.cbc_unit > 0) out.budget = read_cell_by_cell(dir / "m.cbb", false, true);
    return out;
}

const CbbRecord* record(const ModelRun& r, const std::string& label) {
    for (const CbbRecord& c : r.budget)
        if (c.label == label) return &c;
    return nullptr;
}

// Every budget table of the run closes within 0.01 percent.
void expect_balanced(const ModelRun& r) {
    const std::vector<BudgetTable> tables = budget_tables(r.listing);
    ASSERT_FALSE(tables.empty());
    for (const BudgetTable& t : tables) EXPECT_LE(std::fabs(t.rate_percent), 0.01) << t.kper;
}

// The term of a label in budget table n (one table per step).
BudgetTableTerm term(const ModelRun& r, std::size_t n, const std::string& label) {
    const std::vector<BudgetTable> tables = budget_tables(r.listing);
    if (n < tables.size() && tables[n].term(label) != nullptr) return *tables[n].term(label);
    ADD_FAILURE() << "no term " << label << " in budget table " << n;
    return {};
}

// The layer lines of the per-layer print of well 1: -F(k) of each layer.
std::vector<double> printed_layer_fluxes(const std::vector<std::string>& lst) {
    std::vector<double> f;
    const int at = find_block(lst, {"       LAYER     FLUX          HEAD"});
    if (at < 0) return f;
    for (std::size_t i = static_cast<std::size_t>(at) + 1; i < lst.size() && i <= static_cast<std::size_t>(at) + 2; ++i)
        f.push_back(std::stod(lst[i].substr(11, 15)));
    return f;
}

TEST(FwlWells, ResistorNetworkCarriesTheBoreFlow) {
    const double cb = 100.0;
    {
        // No rate: 10 / (1/C1 + 1/Cb + 1/C2) down the bore, none through the aquifer's face.
        Model m;
        m.q = 0.0;
        const ModelRun r = run(m);
        const double flow = 10.0 / (1.0 / 100.0 + 1.0 / cb + 1.0 / 100.0);   // 333.333
        const CbbRecord* bore = record(r, "FLOW FWL BOT FCE");
        const CbbRecord* lower = record(r, "FLOW LOWER FACE ");
        ASSERT_TRUE(bore && lower);
        ASSERT_EQ(bore->values.size(), 4u);
        EXPECT_NEAR(bore->values[1], flow, 1.0e-3);   // layer 1, column 2
        EXPECT_EQ(bore->values[3], 0.0f);
        EXPECT_EQ(lower->values.at(1), 0.0f);
        EXPECT_EQ(record(r, "     FWL STORAGE"), nullptr);   // steady: no storage record
        EXPECT_EQ(term(r, 0, "     FWL STORAGE").rate_in, 0.0);
        ASSERT_EQ(r.cells.size(), 4u);
        EXPECT_NEAR(r.cells[1], 100.0 - flow / 100.0, 1.0e-4);
        EXPECT_NEAR(r.cells[3], 90.0 + flow / 100.0, 1.0e-4);
        expect_balanced(r);
    }
    {
        // Q = -20 at layer 2: 100 (100 - h1) + Cb (h2 - h1) = 0 and
        // 100 (90 - h2) + Cb (h1 - h2) - 20 = 0 give h1 = 96.6, h2 = 93.2;
        // the bore carries 340 down, layer 2 gives 320 less to the well.
        Model m;
        m.cbc_unit = -1;
        const ModelRun r = run(m);
        ASSERT_EQ(r.cells.size(), 4u);
        EXPECT_NEAR(r.cells[1], 96.6, 1.0e-4);
        EXPECT_NEAR(r.cells[3], 93.2, 1.0e-4);
        EXPECT_EQ(term(r, 0, " FRACTURED WELLS").rate_in, 0.0);
        EXPECT_NEAR(term(r, 0, " FRACTURED WELLS").rate_out, 20.0, 1.0e-3);
        EXPECT_GE(find_block(r.listing, {" 0 FRACTURED WELLS   PERIOD       1   STEP       1   WELL       1   LAYER    2"
                                         "   ROW     1   COL    2   RATE  -20.00000"}),
                  0)
            << joined(r.listing);
        EXPECT_GE(find_block(r.listing, {std::string(35, ' ') + "FR WELL NO.     FWEL FLUX       HEAD"}), 0);
        const std::vector<double> f = printed_layer_fluxes(r.listing);
        ASSERT_EQ(f.size(), 2u) << joined(r.listing);
        EXPECT_NEAR(f[0], -340.0, 1.0e-2);
        EXPECT_NEAR(f[1], 320.0, 1.0e-2);
        EXPECT_NEAR(f[0] + f[1], -20.0, 1.0e-3);
        expect_balanced(r);
    }
}

// The network without a rate under a zone budget of layer 1 (zone 1) and
// layer 2 (zone 2): the bore is the only path between them, and its 333.333
// leaves zone 1 for zone 2 on both zone tables whether or not the wells
// save their cell-by-cell flows (unit 40 or 0).
TEST(FwlWells, BoreFlowCrossesTheZonesWithOrWithoutRecords) {
    for (int unit : {40, 0}) {
        SCOPED_TRACE(unit);
        Model m;
        m.q = 0.0;
        m.cbc_unit = unit;
        TempDir dir("fwl");
        copy_fixture("tests/models/fwl_wells", dir.path());
        write_model(dir.path(), m);
        write_text(dir / "pg5.nam", read_text(dir / "pg5.nam") + "ZNB 97 m.znb\nDATA 98 m.zbo\n");
        write_text(dir / "m.znb", fixed_fields({"0", "0", "0", "0", "0", "0", "98", "0"}) + "CONSTANT 1\nCONSTANT 2\n");
        const RunResult r = run_program(dir.path(), {"3", "pg5.nam"});
        ASSERT_EQ(r.exit_status, 0) << r.console;
        const std::vector<ZoneBudgetTable> tables = zone_budget_tables(trimmed_lines(dir / "m.zbo"));
        ASSERT_EQ(tables.size(), 2u);
        const double flow = 10.0 / (3.0 / 100.0);
        EXPECT_NEAR(tables[0].out_zones.at(2), flow, 1.0e-2);
        EXPECT_NEAR(tables[1].in_zones.at(1), flow, 1.0e-2);
        for (const ZoneBudgetTable& t : tables) EXPECT_LE(std::fabs(t.percent), 0.01) << t.name;
    }
}

TEST(FwlWells, RateSplitsByTransmissivity) {
    // Fixed heads 100, C1 = 100 and C2 = 300, a bore at the cap: both cells
    // stand at 99, the layers give 100 and 300.
    Model m;
    m.layers = {{10.0, 20.0, 10.0, 100.0, 100.0}, {30.0, 10.0, 0.0, 100.0, 100.0}};
    m.fconst = 1.0e12;
    m.q = -400.0;
    m.cbc_unit = -1;
    const ModelRun r = run(m);
    const std::vector<double> f = printed_layer_fluxes(r.listing);
    ASSERT_EQ(f.size(), 2u) << joined(r.listing);
    EXPECT_NEAR(f[0], -100.0, 1.0e-3);
    EXPECT_NEAR(f[1], -300.0, 1.0e-3);
    EXPECT_NEAR(r.cells.at(1), 99.0, 1.0e-4);
    EXPECT_NEAR(r.cells.at(3), 99.0, 1.0e-4);
    expect_balanced(r);
}

TEST(FwlWells, BoreStorageOfOneTransientStep) {
    // Each layer releases V = -(s - s_old) A e - e Ss A s (h - hold) over
    // the step of 1, with e 10 and A = pi a^2; two identical wells in
    // the column release twice that, and their record holds the sum.
    for (const int copies : {1, 2}) {
        SCOPED_TRACE(copies);
        Model m;
        m.transient = true;
        m.storage = 0.01;
        m.copies = copies;
        m.layers = {{10.0, 20.0, 10.0, 100.0, 100.0}, {10.0, 10.0, 0.0, 90.0, 100.0}};
        const ModelRun r = run(m);
        ASSERT_EQ(r.cells.size(), 4u);
        // The saturations follow the pseudo-soil curve, whose slope of 1e-5
        // above the top leaves them a little above 1.
        const double area = PI * RADIUS * RADIUS;
        auto released_by = [&](double h, double top, double bottom) {
            double S = 0.0, S_old = 0.0;
            SATFUN_PSEUDO_SOIL_SATURATION(h, S, static_cast<float>(top), static_cast<float>(bottom));
            SATFUN_PSEUDO_SOIL_SATURATION(100.0, S_old, static_cast<float>(top), static_cast<float>(bottom));
            return (-(S - S_old) * area * 10.0 - 10.0 * 0.01 * area * S * (h - 100.0)) * copies;
        };
        const double v1 = released_by(r.cells[1], 20.0, 10.0);
        const double v2 = released_by(r.cells[3], 10.0, 0.0);
        EXPECT_GT(v2, 0.01);   // the well draws the bore down: water is released
        const CbbRecord* storage = record(r, "     FWL STORAGE");
        ASSERT_TRUE(storage);
        ASSERT_EQ(storage->values.size(), 4u);
        EXPECT_NEAR(storage->values[1], v1, 1.0e-5);
        EXPECT_NEAR(storage->values[3], v2, 1.0e-5);
        EXPECT_EQ(storage->values[0], 0.0f);
        // The records come in the order storage, rates, bore flows.
        std::vector<std::string> order;
        for (const CbbRecord& c : r.budget)
            if (c.label.find("FWL") != std::string::npos || c.label == " FRACTURED WELLS") order.push_back(c.label);
        EXPECT_EQ(order, (std::vector<std::string>{"     FWL STORAGE", " FRACTURED WELLS", "FLOW FWL BOT FCE"}));
        const double released = (v1 > 0 ? v1 : 0.0) + (v2 > 0 ? v2 : 0.0);
        EXPECT_NEAR(term(r, 0, "     FWL STORAGE").rate_in, released, 1.0e-4);
        expect_balanced(r);
    }
}

TEST(FwlWells, BudgetTermsStayInPlaceWhenAPeriodHasNoWells) {
    Model m;
    m.periods = {Period{1}, Period{0}, Period{1}};
    const ModelRun r = run(m);
    const std::vector<BudgetTable> tables = budget_tables(r.listing);
    ASSERT_EQ(tables.size(), 3u) << joined(r.listing);
    std::vector<std::vector<std::string>> labels;
    for (const BudgetTable& t : tables) {
        labels.emplace_back();
        for (const BudgetTableTerm& x : t.terms) labels.back().push_back(x.label);
    }
    EXPECT_EQ(labels[1], labels[0]);
    EXPECT_EQ(labels[2], labels[0]);
    ASSERT_NE(tables[0].term(" FRACTURED WELLS"), nullptr) << ::testing::PrintToString(labels[0]);
    // The step without wells keeps the cumulative well volume of period 1.
    EXPECT_NEAR(tables[1].term(" FRACTURED WELLS")->cumulative_out, 20.0, 1.0e-3);
    EXPECT_EQ(tables[1].term(" FRACTURED WELLS")->rate_out, 0.0);
    EXPECT_NEAR(tables[2].term(" FRACTURED WELLS")->cumulative_out, 40.0, 1.0e-3);
    expect_balanced(r);
}

}  // namespace fwl_wells_test
}  // namespace pelorin::test

// One density species transported inside the flow iterations, in a model
// of each domain whose flows the flow-only passes give the transport: the
// face flows, the flows at the fixed-head nodes and the boundary flows of
// every iteration. Each model is transient, so the density species is
// transported over every step from its start-of-step concentrations.
//  - ov.*: two overland nodes of 10 by 10 over fixed cells, a point source
//    of 1 at C = 1 and a critical-depth outlet at node 1, node 2 fixed
//    lower (10.05); 20 steps of 0.2 day. Once more with recharge of 0.1
//    at C = 0.5 and evaporation of 0.1 on node 1: the recharge of the
//    overland nodes reaches the transport of every iteration too.
//  - ch.*: one reach of three rectangular segments over fixed cells, an
//    inflow of 2 at C = 1 at segment 1, segment 3 fixed; 20 steps of 20 s.
//  - fw.*: two pseudo-soil layers, one row of 21 cells of 1 m between fixed
//    heads 20 and 0 with inflow at C = 1, a fractured well over both layers
//    of column 11 injecting 0.05 at C = 0.5; 4 steps of 1 day.
//  - lk.*: two convertible layers of 3 by 3 cells of 100 m, a lake over
//    the middle cell of layer 1 at stage 105 (above that cell's bottom of
//    100) with a lakebed leakance of 0, so that it exchanges no water with
//    the aquifer; layer 2 fixed at its corner (3, 3). Recharge of 0.01 at
//    C = 0.5 to the highest active cell of every column: the lake marks its
//    cell, so the column under the lake takes none and the other eight
//    columns bring 8 x 1e4 x 0.01 x 0.5 = 400 a day, 8000 over 20 steps of
//    1 day, in either run, and the mass stored or leaving is that mass
//    again, or the transport took recharge the budget does not book.
//    Evapotranspiration from the highest active cell too (surface 110,
//    extinction depth 10, rate 0.005), taking the species with it: none
//    from the column under the lake.
// With the density of the species that of fresh water (1000) the flow does
// not depend on it, so the run must give the concentrations and the
// species budget of the same model whose species is transported once per
// step on the budget flows. With a density of 1010 at C = 1 the species
// and the volumetric budgets close.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "support/listing_check.hpp"
#include "support/program_model_run.hpp"
#include "support/transport_budget_table.hpp"

namespace pelorin::test {
namespace density_domains_test {

const char* FIXTURE = "tests/models/density_domains";
const std::string DENSITY_RECORD = "  1000.000         0         0     0.000         0         0         0     0.000\n";
const std::string DENSITY_LINE = "       1.0    1010.0       0.0\n";

// The species of `btn` as a fresh-water density species, or as an
// ordinary species (NDENS 0) transported after each step.
std::vector<FileEdit> fresh_density(const std::string& btn) { return {{btn, "1010.0", "1000.0"}}; }
std::vector<FileEdit> no_density(const std::string& btn) {
    return {{btn, "         0         0         1         0\n" + DENSITY_RECORD, "         0         0         0         0\n"},
            {btn, DENSITY_LINE, ""}};
}

// A species budget entry (true: out) with its cumulative mass and its rate.
struct HandTerm {
    const char* label;
    bool out;
    double cumulative;
    double rate;
};

struct DomainCase {
    const char* what;
    const char* name_file;
    const char* btn;
    std::vector<std::pair<const char*, bool>> terms;   // species budget entries (true: out)
    std::vector<FileEdit> edits = {};                    // of the model's files, in every run
    std::vector<HandTerm> by_hand = {};                  // species budget entries worked out by hand
};

std::string stem(const char* name_file) { return std::string(name_file).substr(0, 2); }

long lines_with(const std::vector<std::string>& lst, const std::string& text) {
    return std::count_if(lst.begin(), lst.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; });
}

TEST(DensityDomains, DensitySpeciesOnTheFlowOnlyPassesGiveThePerStepTransport) {
    const std::vector<DomainCase> cases = {
        {"overland", "ov.nam", "d1.btn",
         {{"OLF WELLS        =", false}, {"OLF SPECIAL BCS. =", true}, {"CONST HEAD BOUND.=", true},
          {"STORAGE GAIN IN WATER =", true}}},
        {"overland, recharge at C = 0.5 and evaporation on node 1",
         "ov.nam",
         "d1.btn",
         {{"OLF WELLS        =", false}, {"OLF SPECIAL BCS. =", true}, {"RECHARGE, SEEPAGE=", false},
          {"CONST HEAD BOUND.=", true}, {"STORAGE GAIN IN WATER =", true}},
         {{"ov.nam", "OLF 25 ov.olf", "OLF 25 ov.olf\nRCH 18 ov.rch"},
          {"ov.olf", "         0         0         0      9.81", "         0         1         0      9.81"},
          {"ov.olf", "         1         0         1         0\n", "         1         1         1         0\n"},
          {"ov.olf", "       1.0       1.0\n", "       1.0       1.0\nCONSTANT 1.0E-3\n"}}},
        {"channel", "ch.nam", "d1.btn",
         {{"CHF WELLS        =", false}, {"CONST HEAD BOUND.=", true}, {"STORAGE GAIN IN WATER =", true}}},
        {"fractured wells", "fw.nam", "d2.btn",
         {{"FWELL BOUNDARIES =", false}, {"CONST HEAD BOUND.=", false}, {"STORAGE GAIN IN WATER =", true}}},
        {"lake, recharge at C = 0.5 and evapotranspiration at the highest active cell",
         "lk.nam",
         "d3.btn",
         {{"RECHARGE, SEEPAGE=", false}, {"EVT BOUNDARIES   =", true}, {"CONST HEAD BOUND.=", true},
          {"STORAGE GAIN IN WATER =", true}},
         {},
         {{"RECHARGE, SEEPAGE=", false, 8000.0, 400.0}, {"TOTAL OUT =", true, 8000.0, 400.0}}},
    };
    for (const DomainCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string lst = stem(c.name_file) + ".lst", ucn = stem(c.name_file) + ".ucn";
        ProgramModelRun per_step(FIXTURE, joined_edits(no_density(c.btn), c.edits)),
            fresh(FIXTURE, joined_edits(fresh_density(c.btn), c.edits)), dense(FIXTURE, c.edits);
        for (ProgramModelRun* m : {&per_step, &fresh, &dense}) {
            const RunResult r = m->run(c.name_file);
            ASSERT_EQ(r.exit_status, 0) << r.console << joined(m->lines(lst));
        }
        const std::vector<std::string> la = per_step.lines(lst), lb = fresh.lines(lst), ld = dense.lines(lst);
        ASSERT_EQ(lines_with(la, "REFERENCE CONCENTRATIONS AND DENSITIES:"), 0);
        ASSERT_EQ(lines_with(lb, "REFERENCE CONCENTRATIONS AND DENSITIES:"), 1);

        // The concentrations of every domain in the last step.
        const std::vector<LayerRecord> a = per_step.layer_records(ucn), b = fresh.layer_records(ucn);
        ASSERT_FALSE(a.empty());
        ASSERT_EQ(b.size(), a.size());
        for (std::size_t k = 0; k < a.size(); ++k) {
            EXPECT_EQ(b[k].label, a[k].label);
            ASSERT_EQ(b[k].values.size(), a[k].values.size());
            for (std::size_t j = 0; j < a[k].values.size(); ++j)
                EXPECT_NEAR(b[k].values[j], a[k].values[j], 1e-4) << a[k].label << " node " << j + 1;
        }
        EXPECT_GT(a.back().values.at(0), 0.01f) << "the solute has reached the first node of the last record";

        // The same species budget terms, each budget closing.
        for (const auto& [label, out] : c.terms) {
            const TransportBudgetValue x = transport_budget_value(la, label, out), y = transport_budget_value(lb, label, out);
            ASSERT_TRUE(x.found && y.found) << label << joined(lb);
            EXPECT_GT(x.cumulative, 1e-3) << label;
            EXPECT_NEAR(y.cumulative, x.cumulative, 1e-3 * x.cumulative) << label;
            EXPECT_NEAR(y.rate, x.rate, 1e-3 * x.rate) << label;
        }
        for (const HandTerm& h : c.by_hand) {
            for (const std::vector<std::string>* l : {&la, &lb}) {
                const TransportBudgetValue v = transport_budget_value(*l, h.label, h.out);
                ASSERT_TRUE(v.found) << h.label;
                EXPECT_NEAR(v.cumulative, h.cumulative, 1e-4 * h.cumulative) << h.label;
                EXPECT_NEAR(v.rate, h.rate, 1e-4 * h.rate) << h.label;
            }
        }
        for (const std::vector<std::string>* l : {&la, &lb, &ld}) {
            const TransportBudgetValue percent = transport_budget_percent(*l);
            ASSERT_TRUE(percent.found);
            EXPECT_LE(std::abs(percent.cumulative), 0.01) << joined(*l);
            EXPECT_LE(std::abs(percent.rate), 0.01);
        }
        const std::vector<BudgetTable> volumes = budget_tables(ld);
        ASSERT_FALSE(volumes.empty());
        for (const BudgetTable& v : volumes) EXPECT_LE(std::abs(rate_percent_discrepancy(v)), 0.01) << v.kstp;
    }
}

// The cells around the lake are convertible and transient, so their extra
// space (porosity above the specific yield) holds a phase: the inactive one
// with IPHSFLG 1, and with any code outside 0 to 4 as well. Such a code
// gives the concentrations of code 1 byte for byte, and its listing but
// for the echo of the code; code 0 (the active phase) gives others.
TEST(DensityDomains, PhaseCodesOutsideTheirListFillTheExtraSpaceWithTheInactivePhase) {
    const std::string record3 = "         0    1.0E-8         1         5       0.5         0         0         0";
    auto with_code = [&](const char* code) {
        return std::vector<FileEdit>{{"d3.btn", record3 + "         0\n", record3 + code + "\n"}};
    };
    auto listing = [](const ProgramModelRun& run) { return without_run_duration(run.lines("lk.lst")); };
    ProgramModelRun one(FIXTURE, with_code("         1")), zero(FIXTURE);
    ASSERT_EQ(one.run("lk.nam").exit_status, 0);
    ASSERT_EQ(zero.run("lk.nam").exit_status, 0);
    EXPECT_NE(read_bytes(zero.path("lk.ucn")), read_bytes(one.path("lk.ucn")));
    const std::string echo = "        INDEX OF PHASE IN SPACE PHI-SC2 ........(IPHSFLG) = ";
    for (const char* code : {"         5", "        -1"}) {
        SCOPED_TRACE(code);
        ProgramModelRun other(FIXTURE, with_code(code));
        const RunResult r = other.run("lk.nam");
        ASSERT_EQ(r.exit_status, 0) << r.console;
        EXPECT_EQ(read_bytes(other.path("lk.ucn")), read_bytes(one.path("lk.ucn")));
        std::vector<std::string> expected = listing(one);
        const auto at = std::find(expected.begin(), expected.end(), echo + "         1");
        ASSERT_NE(at, expected.end());
        *at = echo + code;
        EXPECT_EQ(listing(other), expected);
    }
}

}  // namespace density_domains_test
}  // namespace pelorin::test

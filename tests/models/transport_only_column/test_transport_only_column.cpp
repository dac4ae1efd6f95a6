// The solute column (201 cells of 1 m between heads 20 and 0, one steady
// period of 10 steps of 1 day) run twice: c.nam solves flow and transport
// and saves the heads and the budget records of step 1; t.nam transports
// the same species on those saved flows. The two runs must give the same
// concentrations and the same species budget. l.nam and m.nam do the same
// on a row of 61 cells with list packages and a transient period.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>
#include <utility>

#include "support/listing_check.hpp"
#include "support/program_model_run.hpp"
#include "support/saved_flow_round_trip.hpp"
#include "support/transport_budget_table.hpp"

namespace pelorin::test {
namespace transport_only_column_test {

const char* FIXTURE = "tests/models/transport_only_column";

TEST(TransportOnlyColumn, SavedFlowsGiveTheConcentrationsAndBudgetOfTheCoupledRun) {
    ProgramModelRun m(FIXTURE, {{"t.bas", "       201         1         4         2",
                                 "       201         1         4         2         0         1"}});
    const RunResult coupled = m.run("c.nam");
    ASSERT_EQ(coupled.exit_status, 0) << coupled.console;
    const RunResult saved = m.run("t.nam");
    ASSERT_EQ(saved.exit_status, 0) << saved.console;

    const std::vector<LayerRecord> a = concentrations(m, "c.ucn"), b = concentrations(m, "t.ucn");
    ASSERT_EQ(a.size(), 1u);
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(b.front().kstp, 10);
    ASSERT_EQ(a.front().values.size(), 201u);
    ASSERT_EQ(b.front().values.size(), 201u);
    // The face and prescribed-head flows are the same 4-byte values and the
    // confined layer has no saturation to rebuild: bit for bit.
    EXPECT_GT(a.front().values[5], 0.1f) << "the front has moved into the column";
    for (std::size_t j = 0; j < 201; ++j) {
        EXPECT_NEAR(b.front().values[j], a.front().values[j], 1e-6 * std::abs(a.front().values[j])) << "cell " << j + 1;
        EXPECT_EQ(b.front().values[j], a.front().values[j]) << "cell " << j + 1;
    }

    const std::vector<std::string> lc = m.lines("c.lst"), lt = m.lines("t.lst");
    const std::vector<std::string> table_c = last_budget_table(lc), table_t = last_budget_table(lt);
    ASSERT_GT(table_c.size(), 5u) << joined(lc);
    EXPECT_EQ(table_t, table_c) << joined(table_t);
    const TransportBudgetValue percent = transport_budget_percent(lt);
    EXPECT_LE(std::abs(percent.cumulative), 0.01);
    EXPECT_LE(std::abs(percent.rate), 0.01);

    // One set of records read in the steady period (step 1), heads echoed
    // layer by layer; a single row and a single layer have no front or
    // lower faces, and a steady step no storage record.
    EXPECT_TRUE(has_blocks_in_order(
        lt, {{"", announced("            HEAD") + " FOR TIME STEP       1, STRESS PERIOD       1 READ UNFORMATTED ON UNIT  30",
              std::string(20, ' ') + std::string(92, '-'), "", std::string(61, ' ') + "LAYER     1"},
             {announced("   CONSTANT HEAD") + " FOR TIME STEP       1, STRESS PERIOD       1 READ UNFORMATTED ON UNIT 32"},
             {announced("FLOW RIGHT FACE ") + " FOR TIME STEP       1, STRESS PERIOD       1 READ UNFORMATTED ON UNIT 32"}}))
        << joined(lt);
    EXPECT_EQ(count_starting(lt, announced("            HEAD")), 1);
    EXPECT_EQ(count_starting(lt, announced("   CONSTANT HEAD")), 1);
    for (const char* absent : {"         STORAGE", "FLOW FRONT FACE ", "FLOW LOWER FACE "})
        EXPECT_EQ(count_starting(lt, announced(absent)), 0) << absent;
    // Every step of the steady period writes its time marker: 10 records
    // of step, period (4 bytes each) and time in the period (8 bytes).
    EXPECT_EQ(std::filesystem::file_size(m.path("t.mph")), 10u * 16u);
}

struct SavedFileCase {
    const char* what;
    std::vector<FileEdit> edits;        // of the flow run's files or of t.nam
    std::vector<std::string> listing;   // a block of t.lst
    const char* console;                // part of the console output ("" none)
};

// Saved files that do not fit the run stop it (status 1) before any
// transport of the step: no concentration is saved.
TEST(TransportOnlyColumn, SavedFilesThatDoNotFitStopBeforeTheTransport) {
    const std::vector<SavedFileCase> cases = {
        {"records of step 2 where step 1 is read",
         {{"c.oc", "PERIOD 1 STEP 1", "PERIOD 1 STEP 2"}},
         {" File c.hds: ERROR: NO. OF STRESS PERIOD OR TIME STEP DOES NOT MATCH",
          " NO. OF STRESS PERIOD IN UNFORMATTED FLOW FILE =       1",
          " NO. OF TIME STEP IN UNFORMATTED FLOW FILE     =       2"},
         ""},
        {"the head file in place of the budget file",
         {{"t.nam", "DATA(BINARY) 32 c.cbb", "DATA(BINARY) 32 h.hds"}},
         {" File h.hds: ERROR: NAME OF FLOW TERMS DOES NOT MATCH",
          " NAME OF FLOW TERMS SAVED IN UNFORMATTED FLOW FILE IS             HEAD"},
         ""},
        {"a flow run that saved no budget records", {{"c.oc", "  SAVE BUDGET\n", ""}}, {},
         "In reading the first record of the saved flow terms \"   CONSTANT HEAD\"\n File c.cbb ended before its first record"},
    };
    for (const SavedFileCase& c : cases) {
        SCOPED_TRACE(c.what);
        ProgramModelRun m(FIXTURE, c.edits);
        ASSERT_EQ(m.run("c.nam").exit_status, 0);
        std::filesystem::copy_file(m.path("c.hds"), m.path("h.hds"));
        const RunResult r = m.run("t.nam");
        EXPECT_EQ(r.exit_status, 1) << r.console;
        const std::vector<std::string> lt = m.lines("t.lst");
        if (!c.listing.empty()) EXPECT_GE(find_block(lt, c.listing), 0) << joined(lt);
        if (*c.console) EXPECT_NE(r.console.find(c.console), std::string::npos) << r.console;
        EXPECT_TRUE(concentrations(m, "t.ucn").empty());
        EXPECT_EQ(count_starting(lt, "          TRANSPORT SIMULATION:"), 0) << joined(lt);
    }
}

// A steady period of one step and a transient period of three, with a
// well, a drain returning half its water to another cell, a river, a
// head-dependent boundary and recharge, each saving its records on a unit
// of its own. The transport-only run reads four sets (the storage record in
// the transient steps only) and gives the coupled run's concentrations and
// species budget; the package terms of the budget are those of the flows
// read back.
TEST(TransportOnlyColumn, ListPackageFlowsReadBackGiveTheCoupledRun) {
    ProgramModelRun m(FIXTURE);
    const RunResult coupled = m.run("l.nam");
    ASSERT_EQ(coupled.exit_status, 0) << coupled.console;
    const RunResult saved = m.run("m.nam");
    ASSERT_EQ(saved.exit_status, 0) << saved.console;
    const std::vector<LayerRecord> a = concentrations(m, "l.ucn"), b = concentrations(m, "m.ucn");
    ASSERT_EQ(a.size(), 1u);
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(b.front().kper, 2);
    EXPECT_EQ(b.front().kstp, 3);
    EXPECT_EQ(b.front().values, a.front().values);

    const std::vector<std::string> ll = m.lines("l.lst"), lm = m.lines("m.lst");
    const std::vector<std::string> table = last_budget_table(lm);
    ASSERT_GT(table.size(), 5u) << joined(lm);
    EXPECT_EQ(table, last_budget_table(ll));
    // Cumulative masses in by hand over 5 + 3 days: the well 0.02 x 5 and
    // 0.05 x 3 at C = 0.5; the river at 0.2 x (9 - 7) with C = 0.3 (the
    // head stays below its bottom); recharge 0.0005 on 59 active cells at
    // C = 0.2; the drain hands back half of what it takes.
    EXPECT_NEAR(transport_budget_value(lm, "WELL BOUNDARIES  =", false).cumulative, 0.125, 1e-5);
    EXPECT_NEAR(transport_budget_value(lm, "RIVER BOUNDARIES =", false).cumulative, 0.96, 1e-5);
    EXPECT_NEAR(transport_budget_value(lm, "RECHARGE, SEEPAGE=", false).cumulative, 0.0472, 1e-6);
    const TransportBudgetValue drained = transport_budget_value(lm, "DRAIN BOUNDARIES =", true);
    EXPECT_GT(drained.cumulative, 0.0);
    EXPECT_NEAR(transport_budget_value(lm, "DRAIN BOUNDARIES =", false).cumulative, 0.5 * drained.cumulative,
                1e-6);

    for (const char* label : {"            HEAD", "   CONSTANT HEAD", "FLOW RIGHT FACE ", "           WELLS",
                              "          DRAINS", "        RECHARGE", "   RIVER LEAKAGE", " HEAD DEP BOUNDS"})
        EXPECT_EQ(count_starting(lm, announced(label)), 4) << label;
    EXPECT_EQ(count_starting(lm, announced("         STORAGE")), 3);
    EXPECT_TRUE(has_blocks_in_order(
        lm, {{announced("            HEAD") + " FOR TIME STEP       1, STRESS PERIOD       2 READ UNFORMATTED ON UNIT  30"},
             {announced("         STORAGE") + " FOR TIME STEP       1, STRESS PERIOD       2 READ UNFORMATTED ON UNIT 32",
              std::string(20, ' ') + std::string(92, '-'), ""},
             {announced("   CONSTANT HEAD") + " FOR TIME STEP       1, STRESS PERIOD       2 READ UNFORMATTED ON UNIT 32"},
             {"  WEL1 --- READING WELL FLUX FROM FILE ON UNIT 33", "", "", ""},
             {"  DRN1 --- READING DRAIN FLUX FROM FILE ON UNIT 34"},
             {"  RSF1 --- READING RSF FLUX FROM FILE ON UNIT 37"},
             {"  RIV1 --- READING RIVER FLUX FROM FILE ON UNIT 35"},
             {"  GHB1 --- READING GHB FLUX FROM FILE ON UNIT 36"}}))
        << joined(lm);
}

// The row of the list packages with its layer made convertible (heads below
// its top: unconfined, specific yield 0.2 against porosity 0.25). In the
// transient period the water table moves, so the transport storage terms
// take the specific yield of every cell; the transport-only run must take
// the same one as the coupled run.
TEST(TransportOnlyColumn, ConvertibleLayerStorageGivesTheCoupledRun) {
    ProgramModelRun m(FIXTURE, {{"l.bcf", "        32\n 0\n", "        32\n 3\n"},
                                {"l.bcf", "CONSTANT 1.0E-3\nCONSTANT 1.0\n",
                                 "CONSTANT 1.0E-3\nCONSTANT 0.01\nCONSTANT -90.0\nCONSTANT 0.2\nCONSTANT 25.0\n"}});
    const RunResult coupled = m.run("l.nam");
    ASSERT_EQ(coupled.exit_status, 0) << coupled.console;
    const RunResult saved = m.run("m.nam");
    ASSERT_EQ(saved.exit_status, 0) << saved.console;
    const std::vector<LayerRecord> a = concentrations(m, "l.ucn"), b = concentrations(m, "m.ucn");
    ASSERT_EQ(a.size(), 1u);
    ASSERT_EQ(b.size(), 1u);
    ASSERT_EQ(a.front().values.size(), 61u);
    ASSERT_EQ(b.front().values.size(), 61u);
    for (std::size_t j = 0; j < 61; ++j)
        EXPECT_NEAR(b.front().values[j], a.front().values[j], 1e-6 * std::abs(a.front().values[j])) << "cell " << j + 1;

    const std::vector<std::string> ll = m.lines("l.lst"), lm = m.lines("m.lst");
    EXPECT_EQ(count_starting(lm, announced("         STORAGE")), 3);
    // The species budget is the coupled run's, to the printed digits (its
    // discrepancy included, which is the coupled run's own).
    const std::vector<std::string> table = last_budget_table(lm);
    ASSERT_GT(table.size(), 5u) << joined(lm);
    EXPECT_EQ(table, last_budget_table(ll)) << joined(table);
}

// A density species (of no density effect: its reference density is that
// of fresh water) on saved flows. The flow run lags the density transport
// (ILAG 1: every species once a step, saved at the end of the period); the
// transport-only run reads the same input with ILAG 0, which in a run with
// flow iterations would carry the species inside them. Having none, it
// transports the species once a step as well and gives the flow run's
// concentrations and budget.
TEST(TransportOnlyColumn, DensitySpeciesAreTransportedOnTheSavedFlows) {
    const std::string density_record = "  1000.000         0         0     0.000         1         0         0     0.000";
    ProgramModelRun m(FIXTURE, {{"t.bas", "       201         1         4         2",
                                 "       201         1         4         2         0         1"},
                                {"c.btn", "         0         0         0         0         0\n",
                                 "         0         0         0         1         0\n" + density_record + "\n"},
                                {"c.btn", "       0.0\n", "       0.0\n       1.0    1000.0       0.0\n"}});
    const RunResult coupled = m.run("c.nam");
    ASSERT_EQ(coupled.exit_status, 0) << coupled.console;
    std::string btn = read_text(m.path("c.btn"));
    const std::size_t at = btn.find(density_record);
    ASSERT_NE(at, std::string::npos);
    btn.replace(at + 49, 1, "0");   // ILAG, the fifth field
    write_text(m.path("c.btn"), btn);
    const RunResult saved = m.run("t.nam");
    ASSERT_EQ(saved.exit_status, 0) << saved.console;

    const std::vector<LayerRecord> a = concentrations(m, "c.ucn"), b = concentrations(m, "t.ucn");
    ASSERT_EQ(a.size(), 1u);
    ASSERT_EQ(b.size(), 1u) << "the density species was not transported";
    ASSERT_EQ(b.front().values.size(), 201u);
    EXPECT_GT(a.front().values[5], 0.1f);
    for (std::size_t j = 0; j < 201; ++j) EXPECT_EQ(b.front().values[j], a.front().values[j]) << "cell " << j + 1;
    const std::vector<std::string> table = last_budget_table(m.lines("t.lst"));
    ASSERT_GT(table.size(), 5u);
    EXPECT_EQ(table, last_budget_table(m.lines("c.lst")));
}

// The well rates of the transport-only input are checked against the saved
// flows: 0.001 apart at most.
TEST(TransportOnlyColumn, WellRatesMustMatchTheSavedFlows) {
    struct WellCase {
        const char* rate;
        bool stops;
    };
    for (const WellCase& c : {WellCase{"    0.0205", false}, WellCase{"    0.0220", true}}) {
        SCOPED_TRACE(c.rate);
        ProgramModelRun m(FIXTURE, {{"m.nam", "WEL 13 l.wel", "WEL 13 x.wel"}});
        ASSERT_EQ(m.run("l.nam").exit_status, 0);
        std::string wells = read_text(m.path("l.wel"));
        wells.replace(wells.find("      0.02"), 10, c.rate);
        write_text(m.path("x.wel"), wells);
        const RunResult r = m.run("m.nam");
        EXPECT_EQ(r.exit_status, c.stops ? 1 : 0) << r.console;
        const std::vector<std::string> lm = m.lines("m.lst");
        EXPECT_EQ(find_block(lm, {" Q WELL FROM BINARY DIFFER FROM INPUT FILE", " STOPPING"}) >= 0, c.stops)
            << joined(lm);
    }
}

struct SurfaceRoundTrip {
    const char* what;
    const char* flow_run;       // flow and transport, saving step 1
    const char* transport_run;  // transport only on those files
    const char* flow_conc;
    const char* transport_conc;
    std::vector<const char*> records;   // every record label read in step 1, in order
    std::vector<std::pair<const char*, bool>> budget_terms;   // species budget entries (true: out)
    std::vector<FileEdit> edits = {};
    std::size_t saved_records = 2;   // concentration records saved in step 20: the cells and each surface domain
};

// A ponded overland node and a channel segment, each fed by a point source
// at C = 1 and drained through a critical-depth boundary over a fixed cell
// (po.nam, co.nam; 20 steady steps): every record the surface budget saves
// is read back and checked, and the transport-only run (pt.nam, ct.nam)
// gives the coupled run's concentrations and species budget. jo.nam and
// jt.nam do the same on two tributaries (inflows of 1 at C = 1 and C = 0)
// joining a main reach whose last segment is fixed: the junction flows are
// read back with the segment flows. lo.nam and lt.nam: a segment fed 1 at
// C = 1 drains through a channel-structure link into a segment fixed at 11,
// so all its water leaves by the link flows read back. bo.nam and bt.nam
// hold both surface domains: an overland node fixed at 10.05, starting at
// C = 1, spills over the bank into the segment beneath it (fed 1 at C = 0,
// drained at critical depth), so the channel takes its solute through the
// overland exchange records.
TEST(TransportOnlyColumn, SurfaceFlowsReadBackGiveTheCoupledRun) {
    const std::vector<SurfaceRoundTrip> cases = {
        {"overland",
         "po.nam",
         "pt.nam",
         "po.ucn",
         "pt.ucn",
         {"            HEAD", "        OLF HEAD", "   CONSTANT HEAD", "CONSTANT HEADOLF", "FLOW OLF TO G-W ",
          "SOURCE-SINKS OLF", "SPECIAL BOUNDARY"},
         {{"OLF WELLS        =", false}, {"OLF SPECIAL BCS. =", true}, {"STORAGE GAIN IN WATER =", true}}},
        {"overland, two columns: the boundary on the second node",
         "po.nam",
         "pt.nam",
         "po.ucn",
         "pt.ucn",
         {"            HEAD", "        OLF HEAD", "   CONSTANT HEAD", "CONSTANT HEADOLF", "FLOW RIGHT OLF N",
          "FLOW OLF TO G-W ", "SOURCE-SINKS OLF", "SPECIAL BOUNDARY"},
         {{"OLF WELLS        =", false}, {"OLF SPECIAL BCS. =", true}, {"STORAGE GAIN IN WATER =", true}},
         {{"po.bas", "         1         1         1         1         4", "         1         1         2         1         4"},
          {"pt.bas", "         1         1         1         1         4", "         1         1         2         1         4"},
          {"po.olf", "         1         1         1         0       0.0         0",
           "         1         2         1         0       0.0         0"}}},
        {"overland, recharge at C = 0.5 and evaporation",
         "po.nam",
         "pt.nam",
         "po.ucn",
         "pt.ucn",
         {"            HEAD", "        OLF HEAD", "   CONSTANT HEAD", "CONSTANT HEADOLF", "FLOW OLF TO G-W ",
          "SOURCE-SINKS OLF", "SPECIAL BOUNDARY", "   OLF  RECHARGE", " OLF EVAPORATION"},
         {{"OLF WELLS        =", false}, {"OLF SPECIAL BCS. =", true}, {"RECHARGE, SEEPAGE=", false},
          {"STORAGE GAIN IN WATER =", true}},
         {{"po.nam", "OLF 25 po.olf", "OLF 25 po.olf\nRCH 18 po.rch\nDATA(BINARY) 37 po.rcb"},
          {"pt.nam", "OLF 25 po.olf", "OLF 25 po.olf\nRCH 18 po.rch\nDATA(BINARY) 37 po.rcb"},
          {"po.olf", "         0         0         0      9.81", "         0         1         0      9.81"},
          {"po.olf", "         1         0         1         0\n", "         1         1         1         0\n"},
          {"po.olf", "       1.0       1.0\n", "       1.0       1.0\nCONSTANT 1.0E-3\n"}}},
        {"channel",
         "co.nam",
         "ct.nam",
         "co.ucn",
         "ct.ucn",
         {"            HEAD", "        CHF HEAD", "   CONSTANT HEAD", "CONSTANT HEADCHF", "FLOW SEGS OF CHF",
          "FLOW CHF TO G-W ", "SOURCE-SINKS CHF", "CHF SP. BOUNDARY"},
         {{"CHF WELLS        =", false}, {"CHF SPECIAL BCS. =", true}, {"STORAGE GAIN IN WATER =", true}}},
        {"channel, two tributaries at C = 1 and C = 0 joining a main reach",
         "jo.nam",
         "jt.nam",
         "jo.ucn",
         "jt.ucn",
         {"            HEAD", "        CHF HEAD", "   CONSTANT HEAD", "CONSTANT HEADCHF", "FLOW SEGS OF CHF",
          "FLOW CHF TO G-W ", "SOURCE-SINKS CHF"},
         {{"CHF WELLS        =", false}, {"CONST HEAD BOUND.=", true}, {"STORAGE GAIN IN WATER =", true}}},
        {"channel, a segment at C = 1 draining through a channel-structure link",
         "lo.nam",
         "lt.nam",
         "lo.ucn",
         "lt.ucn",
         {"            HEAD", "        CHF HEAD", "   CONSTANT HEAD", "FLOW RIGHT FACE ", "CONSTANT HEADCHF",
          "FLOW SEGS OF CHF", "FLOW CHF TO G-W ", "   FLOW IN LINKS", "SOURCE-SINKS CHF"},
         {{"CHF WELLS        =", false}, {"CONST HEAD BOUND.=", true}, {"STORAGE GAIN IN WATER =", true}}},
        {"overland and channel, a fixed overland node spilling into the segment beneath",
         "bo.nam",
         "bt.nam",
         "bo.ucn",
         "bt.ucn",
         {"            HEAD", "        OLF HEAD", "        CHF HEAD", "   CONSTANT HEAD", "CONSTANT HEADOLF",
          "FLOW OLF TO G-W ", "SOURCE-SINKS OLF", "SPECIAL BOUNDARY", "CONSTANT HEADCHF", "FLOW SEGS OF CHF",
          "FLOW CHF TO G-W ", "FLOW CHF TO OLF ", "SOURCE-SINKS CHF", "CHF SP. BOUNDARY"},
         {{"STORAGE LOSS IN WATER =", false}, {"CHF SPECIAL BCS. =", true}, {"STORAGE GAIN IN WATER =", true}},
         {},
         3},
    };
    for (const SurfaceRoundTrip& c : cases) {
        SCOPED_TRACE(c.what);
        ProgramModelRun m(FIXTURE, c.edits);
        const RunResult coupled = m.run(c.flow_run);
        ASSERT_EQ(coupled.exit_status, 0) << coupled.console;
        const RunResult saved = m.run(c.transport_run);
        const std::string lst = std::string(c.transport_run).substr(0, 2) + ".lst";
        const std::vector<std::string> lt = m.lines(lst);
        ASSERT_EQ(saved.exit_status, 0) << saved.console << joined(lt);
        // The concentrations of every domain, saved in step 20.
        const std::vector<LayerRecord> a = m.layer_records(c.flow_conc), b = m.layer_records(c.transport_conc);
        ASSERT_EQ(a.size(), c.saved_records);
        ASSERT_EQ(b.size(), a.size());
        // The saved heads are 4-byte values, and the volume of a surface
        // node follows its depth, a small difference of two heads: the
        // concentrations agree to the rounding of the heads, not bit for bit.
        EXPECT_GT(a.back().values.at(0), 0.1f) << a.back().label << ": the surface node has taken up solute";
        for (std::size_t r = 0; r < a.size(); ++r) {
            EXPECT_EQ(b[r].label, a[r].label);
            EXPECT_EQ(b[r].kstp, 20);
            ASSERT_EQ(b[r].values.size(), a[r].values.size());
            for (std::size_t j = 0; j < a[r].values.size(); ++j)
                EXPECT_NEAR(b[r].values[j], a[r].values[j], 1e-5 * std::abs(a[r].values[j]) + 1e-12) << a[r].label;
        }

        const std::vector<std::string> lc = m.lines(std::string(c.flow_run).substr(0, 2) + ".lst");
        for (const auto& [label, out] : c.budget_terms) {
            const TransportBudgetValue x = transport_budget_value(lc, label, out), y = transport_budget_value(lt, label, out);
            ASSERT_TRUE(x.found && y.found) << label << joined(lt);
            EXPECT_GT(x.cumulative, 0.01) << label;
            EXPECT_NEAR(y.cumulative, x.cumulative, 1e-4 * x.cumulative) << label;
            EXPECT_NEAR(y.rate, x.rate, 1e-4 * x.rate) << label;
        }
        const TransportBudgetValue percent = transport_budget_percent(lt);
        EXPECT_LE(std::abs(percent.cumulative), 0.01);
        EXPECT_LE(std::abs(percent.rate), 0.01);

        // One set of records, read in the order the flow run saved them.
        std::ptrdiff_t previous = -1;
        for (const char* label : c.records) {
            EXPECT_EQ(count_starting(lt, announced(label)), 1) << label;
            const std::string line = announced(label) + " FOR TIME STEP       1, STRESS PERIOD       1";
            const auto found = std::find_if(lt.begin(), lt.end(), [&](const std::string& l) { return l.starts_with(line); });
            ASSERT_NE(found, lt.end()) << label << joined(lt);
            EXPECT_GT(found - lt.begin(), previous) << label;
            previous = found - lt.begin();
        }
    }
}

}  // namespace transport_only_column_test
}  // namespace pelorin::test

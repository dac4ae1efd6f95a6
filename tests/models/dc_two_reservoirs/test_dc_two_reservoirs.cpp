// Two reservoirs exchanging through a bed: one ponded overland node of
// area A_s = 100 (bed 10, ponded to 12, well above its rill band, so the
// depth factor is 1) over one confined cell of storage S A_c = 0.1 x 100 =
// 10 at head 0, bed conductance C = 1e-4 x 100 = 0.01, nothing else. The
// head difference decays as exp(-C (1/A_s + 1/(S A_c)) t) = exp(-1.1e-3 t),
// 0.3329 of its start at t = 1000, while A_s h_s + S A_c h_c = 1200 stays.
// Decoupled with DELT 10 for 100 steps, sub-steps of 2.5: scheme 2 (the
// relaxed step-average flux as the cell's source) and scheme 3 (the cell
// takes the exchange at the end-of-pass surface head).
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "support/flow_model_run.hpp"
#include "support/listing_check.hpp"
#include "support/program_model_run.hpp"
#include "support/test_support.hpp"

namespace pelorin::test {
namespace dc_two_reservoirs_test {

const char* FIXTURE = "tests/models/dc_two_reservoirs";
constexpr double A_S = 100.0, STORAGE_C = 10.0, VOLUME = A_S * 12.0;

struct Outcome {
    double difference_ratio = 0.0;   // (h_s - h_c) at t = 1000 over its start
    double volume = 0.0;             // A_s h_s + S A_c h_c at t = 1000
    double worst_discrepancy = 0.0;  // largest |percent discrepancy| of the steps' rates
    std::size_t tables = 0;
    int exit_status = -1;
    bool compared = false;           // a pass-to-pass comparison was reported
};

Outcome run_case(const std::string& name_file, const std::vector<FileEdit>& edits = {}) {
    ProgramModelRun run(FIXTURE, edits);
    SharedData s;
    Outcome o;
    o.exit_status = run.run_in_process(s, name_file).exit_status;
    // The heads saved at the end (4-byte): the cell, then the overland node.
    double h_c = 0.0, h_s = 0.0;
    for (const LayerRecord& r : run.layer_records("d.hds")) {
        if (r.values.size() != 1 || r.totim < 999.0f) continue;
        (r.label == "        OLF HEAD" ? h_s : h_c) = static_cast<double>(r.values[0]);
    }
    o.difference_ratio = (h_s - h_c) / 12.0;
    o.volume = A_S * h_s + STORAGE_C * h_c;
    const std::vector<std::string> lines = run.lines("d.lst");
    for (const std::string& l : lines)
        if (l.rfind("     *** WORST OLF REL FLUX ERROR = ", 0) == 0) o.compared = true;
    const std::vector<BudgetTable> tables = budget_tables(lines);
    o.tables = tables.size();
    for (const BudgetTable& t : tables)
        o.worst_discrepancy = std::max(o.worst_discrepancy, std::fabs(rate_percent_discrepancy(t)));
    return o;
}

TEST(DcTwoReservoirs, DifferenceDecaysAsTheClosedFormAndTheVolumeStays) {
    const double closed_form = std::exp(-1.1e-3 * 1000.0);
    ASSERT_NEAR(closed_form, 0.3329, 1e-4);
    struct Case {
        const char* scheme;
        const char* name_file;
        double volume_tolerance;   // relative
        std::vector<FileEdit> edits;
    };
    // Scheme 3 takes the cell's exchange at the end-of-pass surface head,
    // while the surface integrates the exchange over its sub-steps against
    // the interpolated cell head: the two sides differ by the time
    // discretisation of the exchange (0.2 percent of a step's flow here).
    // With one pass the step's flux goes to the cell unchanged, without a comparison.
    const Case cases[] = {
        {"scheme 2", "d.nam", 1e-4, {}},
        {"scheme 3", "d3.nam", 2e-3, {}},
        {"scheme 2, one pass", "d.nam", 1e-4, {{"d.olf", "        20        20    1.0E-6", "         1        20    1.0E-6"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scheme);
        const Outcome o = run_case(c.name_file, c.edits);
        EXPECT_EQ(o.compared, c.edits.empty());
        ASSERT_EQ(o.exit_status, 0);
        EXPECT_NEAR(o.difference_ratio, closed_form, 0.01 * closed_form);
        EXPECT_NEAR(o.volume, VOLUME, c.volume_tolerance * VOLUME);
        EXPECT_EQ(o.tables, 100u);
        if (std::string(c.scheme) != "scheme 3") EXPECT_LE(o.worst_discrepancy, 0.01);
    }
}

bool has_line_starting(const std::vector<std::string>& lines, const std::string& start) {
    for (const std::string& l : lines)
        if (l.rfind(start, 0) == 0) return true;
    return false;
}

// The failures end the run through adaptive time stepping, after the
// step's budget, with exit status 2: a surface iteration limit of 1 that no
// sub-step meets (cut to a fifth until below TMIN), and passes whose fluxes
// never agree within 1e-14 (the step cut until below TMIN, each retry from
// the restored start of the step).
TEST(DcTwoReservoirs, FailuresEndTheRunAfterTheBudgetOfTheStep) {
    struct Case {
        const char* name;
        FileEdit edit;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"surface iterations",
         {"d.olf", "        20        20    1.0E-6", "        20         1    1.0E-6"},
         {" Surface water did not converge", "0          ---- FAILED TO CONVERGE FOR DELTSUB =",
          "0          ---- NEW SUB-DELT OF"}},
        {"passes", {"d.olf", "        20        20    1.0E-6    1.0E-6", "         2        20   1.0E-14   1.0E-14"},
         {" DECOUPLE ITERATION DID NOT CONV.", "0          ---- FAILED TO CONVERGE FOR DELT ="}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramModelRun run(FIXTURE, {c.edit});
        SharedData s;
        const RunResult r = run.run_in_process(s, "d.nam");
        EXPECT_EQ(r.exit_status, 2);
        // The console says why the run ends, with the step and the period.
        for (const char* stop : {"0          ****DELT IS LESS THAN TMIN -- STOPPED IN TIME STEP        1 OF STRESS PERIOD"
                                 "       1****",
                                 "           ****FAILED TO CONVERGE IN TIME STEP        1 OF STRESS PERIOD       1****"})
            EXPECT_NE(r.console.find(stop), std::string::npos) << stop << "\n" << r.console;
        const std::vector<std::string> lines = run.lines("d.lst");
        for (const std::string& l : c.lines) EXPECT_TRUE(has_line_starting(lines, l)) << l;
        EXPECT_TRUE(has_line_starting(lines, "0          ****DELT IS LESS THAN TMIN"));
        EXPECT_EQ(budget_tables(lines).size(), 1u);
    }
}

}  // namespace dc_two_reservoirs_test
}  // namespace pelorin::test

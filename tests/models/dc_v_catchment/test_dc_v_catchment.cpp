// The tilted V-catchment with a channel reach under its middle column (as
// in chf_v_catchment: two hillslopes of 800 m by 1000 m in cells of 100 m,
// cross slope 0.05, the middle column's ten rectangular segments 20 m wide
// with a zero-depth-gradient boundary on segment 10, rain 3e-6) over one
// confined layer (transmissivity 0.01, storage coefficient 0.1) that
// exchanges with both surface domains through a bed leakance of 1e-6. The
// hillslopes lose water to the aquifer, while the groundwater that gathers
// under the narrow middle column stands above the channel and feeds it.
// The run starts from the state this model reaches 6000 s after a 1 cm
// start (the surface near its equilibrium, the aquifer still filling under
// the valley) and goes on for 500 s in steps of 10, decoupled with sub-steps
// of 2 growing to 10 (scheme 2: the relaxed step-average exchange as the
// cells' source; scheme 3: the cells take the exchange at the end-of-pass
// surface heads) and, for comparison, coupled (scheme 1).
// The budget of a decoupled step books the surface flows and the exchange
// at the end-of-step heads against the storage change over the whole step,
// so its discrepancy measures how much those flows change within a step:
// small here, where the surface is close to equilibrium.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "support/flow_model_run.hpp"
#include "support/listing_check.hpp"
#include "support/program_model_run.hpp"
#include "support/test_support.hpp"

namespace pelorin::test {
namespace dc_v_catchment_test {

const char* FIXTURE = "tests/models/dc_v_catchment";

struct Outcome {
    int exit_status = -1;
    std::vector<float> cells, overland, channel;   // heads saved at t = 500 (4-byte)
    std::vector<BudgetTable> tables;
    std::vector<std::string> lines;
};

Outcome run_scheme(const char* scheme, std::vector<FileEdit> edits = {}) {
    const std::string s(scheme);
    edits.push_back({"v.olf", "1.0E-6         2", "1.0E-6         " + s});
    edits.push_back({"v.chf", "0.0         2       1.0", "0.0         " + s + "       1.0"});
    ProgramModelRun run(FIXTURE, edits);
    SharedData shared;
    Outcome o;
    o.exit_status = run.run_in_process(shared, "v.nam").exit_status;
    for (const LayerRecord& r : run.layer_records("v.hds")) {
        if (r.totim < 499.9f) continue;
        if (r.label == "            HEAD") o.cells = r.values;
        if (r.label == "        OLF HEAD") o.overland = r.values;
        if (r.label == "        CHF HEAD") o.channel = r.values;
    }
    o.lines = run.lines("v.lst");
    o.tables = budget_tables(o.lines);
    return o;
}

double largest_difference(const std::vector<float>& a, const std::vector<float>& b) {
    double d = 0.0;
    for (std::size_t i = 0; i < a.size(); ++i)
        d = std::max(d, std::fabs(static_cast<double>(a[i]) - static_cast<double>(b[i])));
    return d;
}

std::size_t count_starting(const std::vector<std::string>& lines, const std::string& start) {
    return static_cast<std::size_t>(
        std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(start, 0) == 0; }));
}

// Both decoupled schemes run the 50 steps with every step's budget closing
// within 0.1 percent and end on the coupled run's heads: the surface heads
// within 2e-5 (DC_ABS_TOL 1e-5 and the 4-byte resolution near 66 m), the
// cells within 1e-4. Every pass compares both domains' fluxes; scheme 2
// accumulates both over every sub-step, scheme 3 forms both domains'
// coefficient terms at every pass end. Scheme 2 also with the Newton terms
// of the surface rows and residual backtracking (BFACT 0.2, RESRED 0.5),
// whose residual test reports from the surface iterations (no step of
// this run is damped: the surface starts near its equilibrium).
TEST(DcVCatchment, DecoupledSchemesCloseEveryStepAndReachTheCoupledHeads) {
    const Outcome coupled = run_scheme("1");
    ASSERT_EQ(coupled.exit_status, 0);
    ASSERT_EQ(coupled.cells.size(), 170u);
    ASSERT_EQ(coupled.overland.size(), 170u);
    ASSERT_EQ(coupled.channel.size(), 10u);
    EXPECT_EQ(count_starting(coupled.lines, " DECOUPLED ITERATION # "), 0u);
    // The groundwater under the valley feeds the channel, the hillslopes feed the aquifer.
    ASSERT_FALSE(coupled.tables.empty());
    const BudgetTable& end = coupled.tables.back();
    ASSERT_NE(end.term("  FROM CHF TO GW"), nullptr);
    ASSERT_NE(end.term("  FROM OLF TO GW"), nullptr);
    EXPECT_GT(end.term("  FROM CHF TO GW")->rate_in, 0.01);
    EXPECT_GT(end.term("  FROM OLF TO GW")->rate_out, 0.1);

    struct Case {
        const char* name;
        const char* scheme;
        const char* accumulation;   // the line every converged sub-step or pass end writes per domain
        std::vector<FileEdit> edits;
    };
    const Case cases[] = {
        {"scheme 2", "2", "QTOT: NET FLUX FROM ", {}},
        {"scheme 3", "3", "LRGW: NET FLUX FROM ", {}},
        {"scheme 2, Newton and backtracking", "2", "QTOT: NET FLUX FROM ",
         {{"v.pg4", "       500       100         0         0         0",
           "       500       100         1       0.2       0.5"},
          {"v.pg4", "    1.0E-6         1       0.0", "    1.0E-6         1         5       0.0"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome o = run_scheme(c.scheme, c.edits);
        ASSERT_EQ(o.exit_status, 0);
        ASSERT_EQ(o.tables.size(), 50u);
        double worst = 0.0;
        for (const BudgetTable& t : o.tables) worst = std::max(worst, std::fabs(rate_percent_discrepancy(t)));
        EXPECT_LT(worst, 0.1);
        ASSERT_EQ(o.channel.size(), 10u);
        EXPECT_LE(largest_difference(o.overland, coupled.overland), 2e-5);
        EXPECT_LE(largest_difference(o.channel, coupled.channel), 2e-5);
        EXPECT_LE(largest_difference(o.cells, coupled.cells), 1e-4);
        const std::size_t passes = count_starting(o.lines, " DECOUPLED ITERATION # ");
        EXPECT_GE(passes, 100u);
        EXPECT_EQ(count_starting(o.lines, "     *** WORST CHF REL FLUX ERROR = "), passes);
        EXPECT_EQ(count_starting(o.lines, std::string(" OLF") + c.accumulation),
                  count_starting(o.lines, std::string(" CHF") + c.accumulation));
        EXPECT_GT(count_starting(o.lines, std::string(" CHF") + c.accumulation), 0u);
        // The surface rows' residual test reports its accepted residual
        // (the groundwater twin adds the incoming one).
        const auto surface_reports = std::count_if(o.lines.begin(), o.lines.end(), [](const std::string& l) {
            return l.rfind(" BACKTRACK COUNT=", 0) == 0 && l.find("INCOMING") == std::string::npos;
        });
        EXPECT_EQ(surface_reports > 0, !c.edits.empty());
    }
}

}  // namespace dc_v_catchment_test
}  // namespace pelorin::test

#pragma once
// Whole-model runs of surface-water fixtures in process, through the
// driver's own phases: for each stress period its period input, then for
// each time step the step start, the attempt's set-up, the per-step updates
// and the flow iterations. The budget phase and the step output are left
// out: these runs look at heads; the budget fixtures run the whole program
// (support/program_model_run.hpp) with every_step_budget below, and
// budget_with_nodal_balance adds the budget phase of a period's last step
// with the nodal flux balance on.
#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "basic/budget.hpp"
#include "driver/passes.hpp"
#include "driver/step_phases.hpp"
#include "support/flow_model_run.hpp"
#include "support/program_model_run.hpp"

namespace pelorin::test {

// Stress period kper: its input, then every time step; after_step runs
// after the flow iterations of each step (CONVERGED_FLAG and KITER tell how
// they ended). Returns false at the first step that did not converge.
inline bool run_surface_period(FlowModelRun& run, int kper, const std::function<void(FlowModelRun&)>& after_step = {}) {
    SharedData& s = run.s;
    s.KPER = kper;
    read_period_input(s, run.pk, run.state);
    for (s.KSTP = 1; s.KSTP <= s.NSTP; ++s.KSTP) {
        step_start(s, run.pk, run.state);
        attempt_set_up(s, run.pk);
        per_step_updates(s, run.pk, run.state);
        flow_iterations(s, run.pk, run.state);
        if (after_step) after_step(run);
        if (s.CONVERGED_FLAG != 1) return false;
    }
    return true;
}

// The edits of a PG4 file of these fixtures ("500 100 0 ..." then
// "<hclose> 1 0.0", HCLOSE 1.0E-8 unless given) that turn the Newton terms
// on: NR_FLAG 1, and the number of orthogonalisations (5) that the second
// record then holds.
inline std::vector<FileEdit> pg4_newton_edits(const std::string& file, const std::string& hclose = "1.0E-8") {
    return {{file, "       500       100         0", "       500       100         1"},
            {file, "    " + hclose + "         1       0.0", "    " + hclose + "         1         5       0.0"}};
}

// The heads of the overland nodes at the end of the periods of a surface
// fixture with its files edited, and the outer iterations of all its steps.
struct SurfaceRunResult {
    bool converged = false;
    std::vector<double> overland_heads;
    std::vector<double> channel_heads;
    long outer_iterations = 0;
    double hclose = 0.0;
};
inline SurfaceRunResult run_surface_fixture(const std::string& fixture, const std::string& name_file, int periods,
                                            const std::vector<FileEdit>& edits) {
    FlowModelRun run(fixture, [&](const std::filesystem::path& dir) {
        for (const FileEdit& e : edits) replace_in_file(dir / e.file, e.from, e.to);
    });
    run.start({"3", name_file});
    SurfaceRunResult r;
    r.converged = true;
    for (int kper = 1; kper <= periods && r.converged; ++kper)
        r.converged = run_surface_period(run, kper, [&](FlowModelRun& m) { r.outer_iterations += m.s.KITER; });
    const SharedData& s = run.s;
    r.hclose = s.HCLOSE;
    for (int k = 1; k <= s.OLF_NODE_COUNT; ++k)
        r.overland_heads.push_back(run.s.HNEW().get(static_cast<std::size_t>(s.SUBSURFACE_NODE_COUNT + k)));
    for (int k = 1; k <= s.MXCHN; ++k)
        r.channel_heads.push_back(
            run.s.HNEW().get(static_cast<std::size_t>(s.SUBSURFACE_NODE_COUNT + s.OLF_NODE_COUNT + k)));
    return r;
}

// A fixture run by Picard and by Newton-Raphson iterations (the Newton
// edits of its PG4 file, whose HCLOSE is `hclose`): both converge and every
// channel stage of the Newton run stands within 2 HCLOSE of the Picard one.
// Prints the outer iterations of both under `title`; returns {Picard, Newton}.
inline std::pair<SurfaceRunResult, SurfaceRunResult> expect_newton_stages_as_picard(
    const std::string& fixture, const std::string& name_file, int periods, const std::string& pg4_file,
    const std::string& hclose, const char* title) {
    const SurfaceRunResult picard = run_surface_fixture(fixture, name_file, periods, {});
    const SurfaceRunResult newton =
        run_surface_fixture(fixture, name_file, periods, pg4_newton_edits(pg4_file, hclose));
    EXPECT_TRUE(picard.converged);
    EXPECT_TRUE(newton.converged);
    EXPECT_EQ(newton.channel_heads.size(), picard.channel_heads.size());
    for (std::size_t k = 0; k < std::min(newton.channel_heads.size(), picard.channel_heads.size()); ++k)
        EXPECT_NEAR(newton.channel_heads[k], picard.channel_heads[k], 2.0 * newton.hclose) << "segment " << k + 1;
    std::printf("%s: %ld outer iterations by Picard, %ld by Newton\n", title, picard.outer_iterations,
                newton.outer_iterations);
    return {picard, newton};
}

// The last budget table of the whole program run with the Newton edits of
// its PG4 file (exit status 0 expected); empty when there is none.
inline BudgetTable newton_budget_table(const std::string& fixture, const std::string& name_file,
                                       const std::string& listing, const std::string& pg4_file,
                                       const std::string& hclose) {
    ProgramModelRun run(fixture, pg4_newton_edits(pg4_file, hclose));
    SharedData s;
    EXPECT_EQ(run.run_in_process(s, name_file).exit_status, 0);
    const std::vector<BudgetTable> tables = budget_tables(run.lines(listing));
    EXPECT_FALSE(tables.empty());
    return tables.empty() ? BudgetTable{} : tables.back();
}

// Period 1 of a surface fixture in process, then the budget phase of its
// last step with the nodal flux balance on and the flow package's face
// flows added to it: every entry by label, and the balance of every node
// (net flow, plane 1, against the sum of the magnitudes, plane 2).
struct NodalBudget {
    bool converged = false;
    std::map<std::string, BudgetEntry> terms;
    std::vector<double> net, gross;   // per global node, 1-based (element 0 unused)
};
inline NodalBudget budget_with_nodal_balance(const std::string& fixture, const std::string& name_file) {
    FlowModelRun run(fixture);
    run.start({"3", name_file});
    SharedData& s = run.s;
    NodalBudget b;
    b.converged = run_surface_period(run, 1);
    if (!b.converged) return b;
    s.NODAL_BALANCE_FLAG = 1;
    s.ALISTMB.assign(2 * static_cast<std::size_t>(s.TOTAL_NODE_COUNT), 0.0f);
    budget_phase(s, run.pk, run.state);
    for (int t = 1; t < s.BUDGET_TERM_COUNT; ++t) {
        const BudgetEntry& e = s.BUDGET_TABLE[static_cast<std::size_t>(t - 1)];
        b.terms[e.label] = e;
    }
    b.net.assign(static_cast<std::size_t>(s.TOTAL_NODE_COUNT) + 1, 0.0);
    b.gross.assign(b.net.size(), 0.0);
    for (int n = 1; n <= s.TOTAL_NODE_COUNT; ++n) {
        b.net[static_cast<std::size_t>(n)] = alistmb(s, n, 1);
        b.gross[static_cast<std::size_t>(n)] = alistmb(s, n, 2);
    }
    return b;
}

// Output-control words that print the budget table at every step of
// periods of the given step counts.
inline std::string every_step_budget(const std::vector<int>& steps_per_period) {
    std::string text;
    for (std::size_t kper = 1; kper <= steps_per_period.size(); ++kper)
        for (int kstp = 1; kstp <= steps_per_period[kper - 1]; ++kstp)
            text += "PERIOD " + std::to_string(kper) + " STEP " + std::to_string(kstp) + "\nPRINT BUDGET\n";
    return text;
}

}  // namespace pelorin::test

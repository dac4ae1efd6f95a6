// The transport step of one species in a solute column (one row of n unit
// cells between fixed heads, a prescribed inlet concentration, one species)
// beside the species mass budget of that step: the budget is one pass over
// the cells and one over each package list, so its time should stay a small
// share of the step's (the reference in the same run).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>

#include "bench_model_run.hpp"
#include "bench_scratch.hpp"
#include "bench_size.hpp"
#include "transport/tra1_budget.hpp"
#include "transport/tra1_solve.hpp"

namespace pelorin::bench {
namespace bench_transport_step {

// The column's files in `folder`.
void write_column(const std::filesystem::path& folder, int n) {
    auto put = [&](const std::string& name, const std::string& text) { std::ofstream(folder / name) << text; };
    const std::string cols = std::to_string(n), inner = std::to_string(n - 2);
    put("c.nam", "LIST 6 c.lst\nBAS 1 c.bas\nBCF 11 c.bcf\nOC 12 c.oc\nPG4 19 c.pg4\nBTN 17 c.btn\nPCN 23 c.pcn\n"
                 "HCN 24 c.hcn\n");
    put("c.bas", "SOLUTE COLUMN\nONE ROW OF UNIT CELLS\n" + fields({"1", "1", cols, "1", "4", "1"}) + "\n" +
                     fields({"1", "0"}) + "INTERNAL 1 (FREE) -1\n-1 " +
                     inner + "*1 -1\n    -999.0       0.0\nINTERNAL 1.0 (FREE) -1\n20.0 " + inner +
                     "*10.0 0.0\n     100.0       100       1.0\n");
    put("c.bcf", "         1         0\n 0\nCONSTANT 1.0\nCONSTANT 1.0\nCONSTANT 1.0\nCONSTANT 1.0\n");
    put("c.pg4", "       100        50         0         0         0         0         0\n"
                 "    1.0E-6         1         5    1.0E-9\n");
    put("c.btn", "         0         1         0         1         1         0         0         0         0         0\n"
                 "         0    1.0E-8         1         5       0.5         0         0         0         0\n"
                 "CONSTANT 0.0\nCONSTANT 1.0\nCONSTANT 1.0\nCONSTANT 0.25\n       0.0\n         0       0.0\n"
                 "         0       0.0\nCONSTANT 0.0\n");
    put("c.pcn", "         1\n         1         0         0\n         1         1         1       1.0         1         0\n");
    put("c.oc", "");
    put("c.hcn", "         0\n         2         0         0\n         1         1         1       1.0\n" +
                     fields({"1", "1", cols, "0.0"}));
}

struct Column {
    std::filesystem::path folder;
    std::unique_ptr<ModelRun> run;

    explicit Column(int n) : folder(scratch_folder("transport_" + std::to_string(n))) {
        write_column(folder, n);
        run = std::make_unique<ModelRun>(folder, "c");
        if (!run->iterate(run->s.MXITER)) throw std::runtime_error("the column's flow did not close");
        budget_phase(run->s, run->pk, run->run);
        run->s.DENSITY_PASS_FLAG = 0;
        run->s.TRANSPORT_SPECIES_RANGE = {1, 1};
        TRA1_SOLVE(run->s, run->pk);   // the first step: the matrix and the old values in place
    }
};

void BM_TransportStep(benchmark::State& state) {
    Column c(static_cast<int>(state.range(0)));
    for (auto _ : state) TRA1_SOLVE(c.run->s, c.run->pk);
    state.counters["cells"] = static_cast<double>(state.range(0));
}

void BM_SpeciesBudget(benchmark::State& state) {
    Column c(static_cast<int>(state.range(0)));
    const BudgetCall call{0, 0, 1};
    for (auto _ : state) TRA1_BUDGET(c.run->s, c.run->pk, 1, call);
    state.counters["cells"] = static_cast<double>(state.range(0));
}

BENCHMARK(BM_TransportStep)->Arg(scaled(2001, 21))->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SpeciesBudget)->Arg(scaled(2001, 21))->Unit(benchmark::kMicrosecond);

}  // namespace bench_transport_step
}  // namespace pelorin::bench

BENCHMARK_MAIN();

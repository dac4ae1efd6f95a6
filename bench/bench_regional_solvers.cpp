// The solvers of a large model end to end: the whole program run on the
// files of the regional aquifer of bench_regional_model.hpp with PG2
// (modified incomplete Cholesky), PG5 (CGSTAB) and LMG (the multigrid
// slot), all from the same input to the same head closure 1e-4:
//   BM_Regional/<transient>/<columns>/<rows>/<solver>
//     transient 1: the convertible top layer with evapotranspiration,
//     2 periods of 5 steps; 0: every layer confined, one steady step.
//     Sizes 300 x 300 x 5 (450,000 cells) and 500 x 400 x 5 (1,000,000);
//     solver 0 PG2, 1 PG5, 2 LMG.
// Every repetition runs the program in a child process of its own (fork),
// so that the figures are that run's alone: the time column is the child's
// CPU time (user and system), and the counters are
//   outer      outer iterations (calls of the solver) over the run;
//   inner      inner iterations over the run (PG5 and LMG: of every
//              library call; LMG: Krylov iterations, one V-cycle each);
//   setups     factorisations (PG2, PG5) or BoomerAMG set-ups (LMG) built;
//   peak_mb    the child's peak resident memory;
//   head_diff  the largest difference of the heads of the last step from
//              those of PG2 in the same run (0 for PG2 itself);
//   budget_pct the largest percent discrepancy of any budget table.
// After the runs a table gives each solver's CPU time over PG2's on the
// same model, measured in the same run.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "basic/shared_data.hpp"
#include "bench_regional_model.hpp"
#include "bench_scratch.hpp"
#include "bench_size.hpp"
#include "bench_summary.hpp"
#include "driver/packages.hpp"
#include "driver/passes.hpp"
#include "driver/run_state.hpp"
#include "driver/startup.hpp"
#include "solvers/setup_reuse.hpp"
#include "utilities/fortran_io.hpp"
#include "utilities/helpers.hpp"
#include "utilities/stop.hpp"

namespace pelorin::bench {
namespace {

const char* const SOLVER_NAMES[] = {"pg2", "pg5", "lmg"};

struct ChildReport {
    int status = -1;
    SolveCounts counts;
};

// The folder of one model, its files written on first use.
std::filesystem::path model_folder(const RegionalModel& m) {
    const std::string name = std::string(m.transient ? "transient_" : "steady_") + std::to_string(m.ncol) + "x" +
                             std::to_string(m.nrow);
    const std::filesystem::path folder = scratch_folder(name);
    if (!std::filesystem::exists(folder / "m.bas")) write_regional_model(m, folder);
    return folder;
}

// In the child: the run of `<solver>.nam`, the counts of its solver and the
// heads of the last step written to `<solver>.heads` (8-byte values).
ChildReport run_in_child(const std::filesystem::path& folder, int solver) {
    std::filesystem::current_path(folder);
    UTIL_SKIP_PAUSES(true);
    const std::string name = SOLVER_NAMES[solver];
    auto s = std::make_unique<SharedData>();
    auto pk = std::make_unique<Packages>();
    RunState run;
    ChildReport report;
    std::vector<double> heads;
    try {
        START_UP(*s, {"3", name + ".nam"});
        define_pass(*s, *pk, run);
        read_pass(*s, *pk, run);
        stress_period_loop(*s, *pk, run);
        heads.resize(static_cast<std::size_t>(s->NCOL) * s->NROW * s->NLAY);
        s->HNEW().copy_to(heads.data());
        end_of_run(*s, *pk, run);
        report.status = EXIT_NORMAL;
    } catch (const RunStop& stop) {
        report.status = stop.status();
    }
    fio::flush_all();
    report.counts = solver == 0 ? pk->pcg2.counts : solver == 1 ? pk->pcg5.counts : pk->samg.counts;
    std::ofstream out(folder / (name + ".heads"), std::ios::binary);
    out.write(reinterpret_cast<const char*>(heads.data()), static_cast<std::streamsize>(heads.size() * sizeof(double)));
    return report;
}

struct ChildRun {
    ChildReport report;
    double cpu_seconds = 0.0;
    double peak_mb = 0.0;
};

// Forks, runs the model in the child and waits for it.
ChildRun run_forked(const std::filesystem::path& folder, int solver) {
    int channel[2];
    ChildRun r;
    if (pipe(channel) != 0) return r;
    const pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        // The run's progress lines on the console are not wanted here.
        const int quiet = open("/dev/null", O_WRONLY);
        if (quiet >= 0) dup2(quiet, STDOUT_FILENO);
        const ChildReport report = run_in_child(folder, solver);
        [[maybe_unused]] const ssize_t written = write(channel[1], &report, sizeof report);
        close(channel[1]);
        // The library's run-time and the file layer end with the process.
        _exit(0);
    }
    close(channel[1]);
    if (child < 0) {
        close(channel[0]);
        return r;
    }
    ChildReport report;
    const ssize_t got = read(channel[0], &report, sizeof report);
    close(channel[0]);
    int wstatus = 0;
    rusage usage{};
    wait4(child, &wstatus, 0, &usage);
    if (got == static_cast<ssize_t>(sizeof report)) r.report = report;
    auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + 1.0e-6 * static_cast<double>(t.tv_usec); };
    r.cpu_seconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    r.peak_mb = static_cast<double>(usage.ru_maxrss) / 1024.0;
    return r;
}

std::vector<double> read_heads(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::vector<double> h;
    double v = 0.0;
    while (in.read(reinterpret_cast<char*>(&v), sizeof v)) h.push_back(v);
    return h;
}

double largest_difference(const std::vector<double>& a, const std::vector<double>& b) {
    if (a.size() != b.size() || a.empty()) return -1.0;
    double d = 0.0;
    for (std::size_t i = 0; i < a.size(); ++i) d = std::max(d, std::fabs(a[i] - b[i]));
    return d;
}

// The largest magnitude of the percent discrepancies on the listing.
double worst_discrepancy(const std::filesystem::path& listing) {
    std::ifstream in(listing);
    std::string line;
    double worst = 0.0;
    const std::string key = "PERCENT DISCREPANCY =";
    while (std::getline(in, line)) {
        for (std::size_t at = line.find(key); at != std::string::npos; at = line.find(key, at + 1)) {
            const double v = std::atof(line.c_str() + at + key.size());
            worst = std::max(worst, std::fabs(v));
        }
    }
    return worst;
}

void BM_Regional(benchmark::State& state) {
    RegionalModel m;
    m.transient = state.range(0) != 0;
    m.ncol = scaled(static_cast<int>(state.range(1)), 6);
    m.nrow = scaled(static_cast<int>(state.range(2)), 6);
    const int solver = static_cast<int>(state.range(3));
    const std::filesystem::path folder = model_folder(m);
    ChildRun last;
    double cpu = 1.0e300;
    for (auto _ : state) {
        last = run_forked(folder, solver);
        if (last.report.status != EXIT_NORMAL) {
            state.SkipWithError(("the run ended with status " + std::to_string(last.report.status) + "; see " +
                                 (folder / (std::string(SOLVER_NAMES[solver]) + ".lst")).string())
                                    .c_str());
            return;
        }
        cpu = std::min(cpu, last.cpu_seconds);
        state.SetIterationTime(last.cpu_seconds);
    }
    const std::string name = SOLVER_NAMES[solver];
    state.counters["outer"] = last.report.counts.solves;
    state.counters["inner"] = static_cast<double>(last.report.counts.inner_iterations);
    state.counters["setups"] = last.report.counts.setups;
    state.counters["peak_mb"] = last.peak_mb;
    state.counters["cpu_s"] = cpu;
    state.counters["budget_pct"] = worst_discrepancy(folder / (name + ".lst"));
    state.counters["head_diff"] = largest_difference(read_heads(folder / (name + ".heads")), read_heads(folder / "pg2.heads"));
}

void regional_cases(benchmark::internal::Benchmark* b) {
    for (int transient : {1, 0})
        for (auto [nc, nr] : {std::pair{300, 300}, std::pair{500, 400}})
            for (int solver : {0, 1, 2}) b->Args({transient, nc, nr, solver});
}

BENCHMARK(BM_Regional)->Apply(regional_cases)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// Each solver's CPU time over PG2's on the same model. A run's name is
// BM_Regional/<transient>/<columns>/<rows>/<solver> and what the library
// adds after it.
void print_ratios(const SummaryReporter& reporter) {
    struct Row {
        std::string model;
        int solver = 0;
        const std::map<std::string, double>* counters = nullptr;
    };
    std::vector<Row> rows;
    std::map<std::string, double> pg2_cpu;
    for (const auto& [name, counters] : reporter.counters) {
        std::vector<std::string> parts;
        std::stringstream in(name);
        for (std::string part; std::getline(in, part, '/');) parts.push_back(part);
        if (parts.size() < 5) continue;
        Row r{(parts[1] == "1" ? "transient " : "steady ") + parts[2] + " x " + parts[3] + " x 5",
              std::clamp(std::atoi(parts[4].c_str()), 0, 2), &counters};
        if (r.solver == 0) pg2_cpu[r.model] = counters.count("cpu_s") ? counters.at("cpu_s") : 0.0;
        rows.push_back(r);
    }
    std::printf("\nCPU time over PG2's on the same model, measured in this run:\n");
    std::printf("%-28s %-4s %8s %7s %7s %8s %7s %8s %10s %10s\n", "model", "", "cpu_s", "ratio", "outer", "inner",
                "setups", "peak_mb", "head_diff", "budget_pct");
    for (const Row& r : rows) {
        auto at = [&](const char* key) { return r.counters->count(key) ? r.counters->at(key) : 0.0; };
        const double reference = pg2_cpu[r.model];
        std::printf("%-28s %-4s %8.2f %7.2f %7.0f %8.0f %7.0f %8.0f %10.2e %10.3f\n", r.model.c_str(),
                    SOLVER_NAMES[r.solver], at("cpu_s"), reference > 0.0 ? at("cpu_s") / reference : 0.0, at("outer"),
                    at("inner"), at("setups"), at("peak_mb"), at("head_diff"), at("budget_pct"));
    }
}

}  // namespace
}  // namespace pelorin::bench

int main(int argc, char** argv) { return pelorin::bench::run_with_summary(argc, argv, pelorin::bench::print_ratios); }

#pragma once
// A benchmark program that prints a summary after its runs (a time ratio
// against a reference, say): the console report keeps the adjusted real time
// of every run by benchmark name, and the summary reads them.
#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace pelorin::bench {

class SummaryReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration && !r.error_occurred) {
                times[r.benchmark_name()] = r.GetAdjustedRealTime();
                for (const auto& [key, value] : r.counters) counters[r.benchmark_name()][key] = value;
            }
    }
    std::map<std::string, double> times;   // in each benchmark's own time unit
    // The time of a benchmark by name; 0 when it did not run.
    double time(const std::string& name) const {
        const auto found = times.find(name);
        return found == times.end() ? 0.0 : found->second;
    }
    std::map<std::string, std::map<std::string, double>> counters;
    // A counter of a benchmark by name; 0 when either is missing.
    double counter(const std::string& name, const std::string& key) const {
        const auto found = counters.find(name);
        if (found == counters.end()) return 0.0;
        const auto value = found->second.find(key);
        return value == found->second.end() ? 0.0 : value->second;
    }
};

// The body of main(): every benchmark, then the summary.
template <class Summary>
int run_with_summary(int argc, char** argv, Summary print_summary) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    print_summary(reporter);
    benchmark::Shutdown();
    return 0;
}

}  // namespace pelorin::bench

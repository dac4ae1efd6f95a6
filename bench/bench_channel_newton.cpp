// The dendritic channel network of bench_channel_network (1,023 reaches,
// 4,092 segments over one confined layer; bench_dendritic_network.hpp) run
// to its steady state by Picard and by Newton-Raphson iterations (NR_FLAG
// 1), both with PCG5 (red-black ordering, fill level 1, CGSTAB, HCLOSE
// 1e-6), and beside them Eigen's sparse LU on the Newton system of the
// first outer iteration.
//
// BM_ChannelSteadyPicard, BM_ChannelSteadyNewton: the outer iterations of
//   the steady step, at most 500 (counters: outer iterations, closed). A
//   step that does not close is reported as an error.
// BM_ChannelNewtonOuterIteration: one Newton outer iteration (formulation,
//   Newton terms, PCG5 solve).
// BM_EigenSparseLU_NewtonSystem: the Newton system of the first outer
//   iteration, exported in MatrixMarket form (from a PCG4 run, which leaves
//   the system as assembled) and read back, the fixed nodes removed,
//   factorised and solved by the sparse LU.
// The summary prints the outer iterations of both steady runs, the
// Newton/Picard time ratio and the sparse LU time over that of one Newton
// outer iteration.
//
// The smoke build takes a tree of four levels (15 reaches).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "basic/shared_data.hpp"
#include "bench_dendritic_network.hpp"
#include "bench_eigen_references.hpp"
#include "bench_model_run.hpp"
#include "bench_scratch.hpp"
#include "bench_size.hpp"
#include "bench_summary.hpp"

namespace pelorin::bench {
namespace {

constexpr int MAX_ITERATIONS = 500;

int levels() { return scaled(10, 4); }

const std::filesystem::path& model_folder() {
    static const std::filesystem::path dir = [] {
        const auto d = scratch_folder();
        dendritic::write_model(d, levels());
        for (const char* nr : {"0", "1"}) {
            const std::string name = std::string(nr) == "1" ? "newton" : "picard";
            std::ofstream(d / (name + ".pg5")) << fields({std::to_string(MAX_ITERATIONS), "500", nr, "0", "0", "0", "0"})
                                                << fields({"1.0E-6", "0", "5", "1", "-3", "0", "0", "0"});
            std::ofstream(d / (name + ".nam")) << "LIST 6 " << name << ".lst\nBAS 1 n.bas\nBCF 11 n.bcf\nPG5 19 " << name
                                               << ".pg5\nCHF 26 n.chf\n";
        }
        // The export run: PCG4 with the Newton terms reads the system
        // without changing it.
        std::ofstream(d / "pg4.pg4") << fields({"1", "500", "1", "0", "0", "0", "0"})
                                     << "    1.0E-6         1         5       0.0\n";
        std::ofstream(d / "pg4.nam") << "LIST 6 pg4.lst\nBAS 1 n.bas\nBCF 11 n.bcf\nPG4 19 pg4.pg4\nCHF 26 n.chf\n";
        return d;
    }();
    return dir;
}

#ifdef PELORIN_HAVE_EIGEN
const ReducedSystem& newton_system() {
    static const ReducedSystem system = ModelRun(model_folder(), "pg4").export_first_system("newton_first");
    return system;
}
#else
void newton_system() {}
#endif

void steady(benchmark::State& state, const char* name) {
    newton_system();   // exported before this run holds the file layer
    ModelRun r(model_folder(), name);
    bool closed = false;
    for (auto _ : state) closed = r.iterate(MAX_ITERATIONS);
    state.counters["outer_iterations"] = r.s.KITER;
    state.counters["closed"] = closed ? 1 : 0;
    if (!closed) state.SkipWithError("the steady step did not close");
}

void BM_ChannelSteadyPicard(benchmark::State& state) { steady(state, "picard"); }
void BM_ChannelSteadyNewton(benchmark::State& state) { steady(state, "newton"); }

void BM_ChannelNewtonOuterIteration(benchmark::State& state) {
    newton_system();
    ModelRun r(model_folder(), "newton");
    for (auto _ : state) r.iterate(1);
}

BENCHMARK(BM_ChannelSteadyPicard)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ChannelSteadyNewton)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ChannelNewtonOuterIteration)->Unit(benchmark::kMillisecond);

#ifdef PELORIN_HAVE_EIGEN
void BM_EigenSparseLU_NewtonSystem(benchmark::State& state) {
    eigen_sparse_lu(state, newton_system(), [](benchmark::State&, const std::vector<double>&) {});
}
BENCHMARK(BM_EigenSparseLU_NewtonSystem)->Unit(benchmark::kMillisecond);
#endif

}  // namespace
}  // namespace pelorin::bench

int main(int argc, char** argv) {
    return pelorin::bench::run_with_summary(argc, argv, [](const pelorin::bench::SummaryReporter& r) {
        const char* picard = "BM_ChannelSteadyPicard/iterations:1";
        const char* newton = "BM_ChannelSteadyNewton/iterations:1";
        std::printf("\nOuter iterations to the steady state: Picard %.0f, Newton %.0f\n",
                    r.counter(picard, "outer_iterations"), r.counter(newton, "outer_iterations"));
        if (r.time(picard) > 0.0 && r.time(newton) > 0.0)
            std::printf("Time Newton / Picard (steady step): %8.3f\n", r.time(newton) / r.time(picard));
        const double one = r.time("BM_ChannelNewtonOuterIteration");
        if (one > 0.0 && r.time("BM_EigenSparseLU_NewtonSystem") > 0.0)
            std::printf("Time sparse LU / one Newton outer iteration (PCG5): %8.3f\n",
                        r.time("BM_EigenSparseLU_NewtonSystem") / one);
    });
}

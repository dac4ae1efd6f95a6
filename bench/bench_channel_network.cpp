// A dendritic channel network in the global system: a binary tree of
// 2^10 - 1 = 1,023 reaches of four 100 m segments (4,092 segments), every
// reach below the outlet reach joined to the two reaches above it at a
// junction of three branches (the two upstream last segments and the
// downstream first one). Even reaches are rectangles, odd ones trapezoids
// (side slopes 1.5), widening downstream; Manning n 0.03, bed slope 0.0001.
// Each of the 512 head reaches takes 0.1 m3/s at its first segment; the last
// segment of the outlet reach is held at a fixed stage. Every segment leaks
// through its bed (leakance 1e-6 1/s) to its own cell of one confined layer
// whose first and last columns hold fixed heads below the beds. Every stage
// starts at the uniform-flow depth of its reach for the inflow above it, the
// outlet held at its own. One steady step; the model is run in-process from
// files written once to a temporary folder (define and read passes, period
// input and step set-up outside the timing), the heads put back before
// every repetition.
//
// The bed drop of a segment (0.01 m) stays below every uniform-flow depth
// (0.2 m and more), so that a segment's downstream neighbour stands above
// its bed. At a drop near the depth (slope 0.001: 0.1 m against 0.13 m in
// the head reaches) the Picard iterations of a steady step do not settle:
// once a head segment's stage falls below its bed, the upstream-weighted
// conveyance towards its neighbour is that of a dry section, 0, its inflow
// leaves through the bed alone and its stage jumps to the cell head +
// inflow / bed conductance (+333 m with 0.1 m3/s over 3e-4 m2/s), and so on
// in cycles.
//
// BM_ChannelNetworkOuterIteration: one outer iteration (the formulation of
//   the grid and channel rows and the global system solved by PCG5:
//   red-black ordering, incomplete factors of fill level 1, CGSTAB, to
//   HCLOSE 1e-6); counter: its inner iterations.
// BM_ChannelNetworkSteady: the outer iterations of the steady step, at most
//   500; counters: the outer iterations and whether they closed. A step
//   that does not close is reported as an error.
// BM_EigenBiCGSTAB_IncompleteLUT/<digits>, BM_EigenSparseLU: the system of
//   the first outer iteration, exported in MatrixMarket form and read back,
//   the fixed nodes removed, solved by BiCGSTAB with the library's default
//   IncompleteLUT to a true relative residual of 10^-digits (6, 8; factor
//   and solve; counter: its iterations), and by the sparse LU factorisation.
// The outer-iteration case and the references report the true relative
// residual they reached on the first iteration's system; the summary prints
// the time of each reference over that of one PCG5 outer iteration, and
// that of the steady step over it.
//
// The smoke build takes a tree of four levels (15 reaches).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "basic/shared_data.hpp"
#include "bench_dendritic_network.hpp"
#include "bench_eigen_references.hpp"
#include "bench_model_run.hpp"
#include "bench_scratch.hpp"
#include "bench_size.hpp"
#include "bench_summary.hpp"
#include "solvers/sparse_library/mat1.hpp"

namespace pelorin::bench {
namespace {

constexpr int MAX_ITERATIONS = 500;

// Levels of the tree: 10 (1,023 reaches), 4 in the smoke build.
int levels() { return scaled(10, 4); }

const std::filesystem::path& model_folder() {
    static const std::filesystem::path dir = [] {
        const auto d = scratch_folder();
        dendritic::write_model(d, levels());
        std::ofstream(d / "pg5.pg5") << fields({std::to_string(MAX_ITERATIONS), "500", "0", "0", "0", "0", "0"})
                                     << fields({"1.0E-6", "0", "5", "1", "-3", "0", "0", "0"});
        std::ofstream(d / "pg5.nam") << "LIST 6 pg5.lst\nBAS 1 n.bas\nBCF 11 n.bcf\nPG5 19 pg5.pg5\nCHF 26 n.chf\n";
        // The export run: PCG4 reads the system without changing it.
        std::ofstream(d / "pg4.pg4") << fields({"1", "500", "0", "0", "0", "0", "0"}) << "    1.0E-6         1       0.0\n";
        std::ofstream(d / "pg4.nam") << "LIST 6 pg4.lst\nBAS 1 n.bas\nBCF 11 n.bcf\nPG4 19 pg4.pg4\nCHF 26 n.chf\n";
        return d;
    }();
    return dir;
}

#ifdef PELORIN_HAVE_EIGEN
// The system of the first outer iteration, from the PCG4 run's global
// system after that iteration, over the active nodes.
const ReducedSystem& first_system() {
    static const ReducedSystem system = ModelRun(model_folder(), "pg4").export_first_system("first");
    return system;
}

void residual_counter(benchmark::State& state, const std::vector<double>& h) {
    state.counters["true_relative_residual"] = true_relative_residual(first_system(), h);
}
#else
void first_system() {}
void residual_counter(benchmark::State&, const std::vector<double>&) {}
#endif

// One run at a time holds the file layer: the reference system is exported
// before a benchmark's own run starts.
void BM_ChannelNetworkOuterIteration(benchmark::State& state) {
    first_system();
    ModelRun r(model_folder(), "pg5");
    for (auto _ : state) r.iterate(1);
    state.counters["iterations"] = MAT1_STATE.nitr;
    state.counters["segments"] = r.s.MXCHN;
    residual_counter(state, r.heads());
}

void BM_ChannelNetworkSteady(benchmark::State& state) {
    ModelRun r(model_folder(), "pg5");
    bool closed = false;
    for (auto _ : state) closed = r.iterate(MAX_ITERATIONS);
    state.counters["outer_iterations"] = r.s.KITER;
    state.counters["closed"] = closed ? 1 : 0;
    if (!closed) state.SkipWithError("the steady step did not close");
}

BENCHMARK(BM_ChannelNetworkOuterIteration)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChannelNetworkSteady)->Unit(benchmark::kMillisecond)->Iterations(1);

#ifdef PELORIN_HAVE_EIGEN
void BM_EigenBiCGSTAB_IncompleteLUT(benchmark::State& state) {
    eigen_bicgstab_incomplete_lut(state, first_system(), static_cast<int>(state.range(0)), residual_counter);
}

void BM_EigenSparseLU(benchmark::State& state) { eigen_sparse_lu(state, first_system(), residual_counter); }

BENCHMARK(BM_EigenBiCGSTAB_IncompleteLUT)->Arg(6)->Arg(8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EigenSparseLU)->Unit(benchmark::kMillisecond);
#endif

}  // namespace
}  // namespace pelorin::bench

int main(int argc, char** argv) {
    return pelorin::bench::run_with_summary(argc, argv, [](const pelorin::bench::SummaryReporter& r) {
        std::printf("\nTime over that of one PCG5 outer iteration (formulation included):\n");
        const double ours = r.time("BM_ChannelNetworkOuterIteration");
        for (const char* name : {"BM_ChannelNetworkSteady/iterations:1", "BM_EigenBiCGSTAB_IncompleteLUT/6",
                                 "BM_EigenBiCGSTAB_IncompleteLUT/8", "BM_EigenSparseLU"})
            if (ours > 0.0 && r.time(name) > 0.0) std::printf("  %-38s %8.3f\n", name, r.time(name) / ours);
    });
}

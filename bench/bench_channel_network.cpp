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
#include "bench_eigen_references.hpp"
#include "bench_model_run.hpp"
#include "bench_size.hpp"
#include "bench_summary.hpp"
#include "solvers/sparse_library/mat1.hpp"
#include "bench_scratch.hpp"


namespace pelorin::bench {
namespace {

constexpr int MAX_ITERATIONS = 500;
constexpr int SEGMENTS_PER_REACH = 4;
constexpr double SEGMENT_LENGTH = 100.0;
constexpr double BED_DROP = 0.01;           // per segment: slope 0.0001
constexpr double OUTLET_BED = 10.0;
constexpr double AQUIFER_HEAD = 8.0;
constexpr double HEAD_REACH_INFLOW = 0.1;   // m3/s
constexpr double MANNING_N = 0.03;

// Levels of the tree: 10 (1,023 reaches), 4 in the smoke build.
int levels() { return scaled(10, 4); }

std::string number(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", v);
    return text;
}

// Values of a free-format array record, ten to a line, each row of `row`
// values starting a line of its own (a grid layer is read row by row).
template <class T>
std::string internal_array(const std::vector<T>& values, const char* multiplier, std::size_t row = 0) {
    if (row == 0) row = values.size();
    std::ostringstream out;
    out << "INTERNAL " << multiplier << " (FREE) -1\n";
    for (std::size_t i = 0; i < values.size(); ++i) {
        const std::size_t in_row = i % row;
        out << number(static_cast<double>(values[i])) << (in_row % 10 == 9 || in_row + 1 == row ? "\n" : " ");
    }
    return out.str();
}

// The tree: reach r (1 the outlet reach) receives reaches 2r and 2r + 1;
// its segments are 4(r - 1) + 1 (upstream) .. 4r.
struct Network {
    int reaches = 0, head_reaches = 0, segments = 0;
    int side = 0, nrow = 0, ncol = 0;   // the segments over the columns 2..side+1
    explicit Network(int tree_levels) {
        reaches = (1 << tree_levels) - 1;
        head_reaches = 1 << (tree_levels - 1);
        segments = SEGMENTS_PER_REACH * reaches;
        side = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(segments))));
        nrow = side;
        ncol = side + 2;
    }
    static int level(int r) {
        int l = 0;
        while (r > 1) r /= 2, ++l;
        return l;
    }
    int first(int r) const { return SEGMENTS_PER_REACH * (r - 1) + 1; }
    int last(int r) const { return SEGMENTS_PER_REACH * r; }
    int cell(int k) const { return ((k - 1) / side) * ncol + (k - 1) % side + 2; }
    static bool rectangle(int r) { return r % 2 == 0; }
    static double width(int r) { return 2.0 + (10 - level(r)); }
    // The flow of reach r without bed losses: that of the head reaches above it.
    double flow(int r) const { return HEAD_REACH_INFLOW * (head_reaches >> level(r)); }
    // Depth of uniform flow of reach r by Manning's law (bisection).
    double normal_depth(int r) const {
        const double w = width(r), side_slope = rectangle(r) ? 0.0 : 1.5;
        const double side = 2.0 * std::sqrt(side_slope * side_slope + 1.0);
        auto discharge = [&](double d) {
            const double A = w * d + side_slope * d * d, P = rectangle(r) ? w : w + d * side;
            return A * std::pow(A / P, 2.0 / 3.0) * std::sqrt(BED_DROP / SEGMENT_LENGTH) / MANNING_N;
        };
        double lo = 0.0, hi = 10.0;
        for (int i = 0; i < 60; ++i) (discharge(0.5 * (lo + hi)) < flow(r) ? lo : hi) = 0.5 * (lo + hi);
        return 0.5 * (lo + hi);
    }
};

void write_aquifer(const std::filesystem::path& d, const Network& n) {
    std::vector<int> ibound(static_cast<std::size_t>(n.nrow * n.ncol), 1);
    for (int row = 0; row < n.nrow; ++row) ibound[row * n.ncol] = ibound[row * n.ncol + n.ncol - 1] = -1;
    std::ofstream(d / "n.bas") << "DENDRITIC CHANNEL NETWORK OVER ONE CONFINED LAYER\n"
                               << "FIXED HEADS IN THE FIRST AND LAST COLUMNS\n"
                               << fields({"1", std::to_string(n.nrow), std::to_string(n.ncol), "1", "1"}) << "\n"
                               << fields({"1", "0"}) << internal_array(ibound, "1", static_cast<std::size_t>(n.ncol))
                               << "    -999.0       0.0\n"
                               << "CONSTANT " << number(AQUIFER_HEAD) << "\n"
                               << "       1.0         1       1.0        SS         0\n";
    std::ofstream(d / "n.bcf") << fields({"0", "0"}) << " 0\nCONSTANT 1.0\nCONSTANT 100.0\nCONSTANT 100.0\n"
                               << "CONSTANT 0.1\nCONSTANT 100.0\n";
}

void write_channels(const std::filesystem::path& d, const Network& n) {
    const int junctions = n.reaches - n.head_reaches;
    std::ostringstream chf;
    chf << "BINARY TREE OF REACHES, HEAD REACHES FED, OUTLET HELD\n"
        << fields({std::to_string(n.segments), std::to_string(n.reaches), std::to_string(junctions), "3",
                   std::to_string(n.head_reaches), "0", "0", "0", "0", "0", "0", "0"})
        << fields({"0", "0", "0", "9.81", "0.0", "0", "1.0", "0", "0", "0", "0"});
    for (int r = 1; r <= n.reaches; ++r)
        chf << fields({std::to_string(r), std::to_string(n.first(r)), std::to_string(n.last(r))});
    for (int r = 1; r <= junctions; ++r)
        chf << fields({std::to_string(r), "3", std::to_string(n.last(2 * r)), std::to_string(n.last(2 * r + 1)),
                       std::to_string(n.first(r))});
    chf << fields({"0", "0", "0", "0", "0"});

    const auto size = static_cast<std::size_t>(n.segments);
    std::vector<double> type(size), slope(size), width(size), bed(size), bank(size), stage(size);
    std::vector<int> cell(size), ibound(size, 1);
    for (int r = 1; r <= n.reaches; ++r) {
        const int level = Network::level(r);
        for (int k = n.first(r); k <= n.last(r); ++k) {
            const auto i = static_cast<std::size_t>(k - 1);
            const int downstream = (n.last(r) - k) + SEGMENTS_PER_REACH * level;
            type[i] = Network::rectangle(r) ? 1.0 : 0.0;
            slope[i] = Network::rectangle(r) ? 0.0 : 1.5;
            width[i] = Network::width(r);
            bed[i] = OUTLET_BED + BED_DROP * downstream;
            bank[i] = bed[i] + 10.0;
            stage[i] = bed[i] + n.normal_depth(r);
            cell[i] = n.cell(k);
        }
    }
    ibound[static_cast<std::size_t>(n.last(1) - 1)] = -1;
    chf << internal_array(type, "1.0") << internal_array(slope, "1.0") << internal_array(slope, "1.0")
        << internal_array(width, "1.0") << internal_array(bed, "1.0") << "CONSTANT " << number(MANNING_N) << "\nCONSTANT 1.0E-6\n"
        << internal_array(bank, "1.0") << "CONSTANT 0.0\nCONSTANT 0.0\n"
        << internal_array(stage, "1.0") << "CONSTANT " << number(SEGMENT_LENGTH) << "\n"
        << internal_array(cell, "1");
    // Stress period 1: the point sources, the boundary array.
    chf << fields({std::to_string(n.head_reaches), "1", "0", "0"}) << internal_array(ibound, "1");
    for (int i = 1; i <= n.head_reaches; ++i)
        chf << fields({std::to_string(i), std::to_string(n.first(n.reaches - n.head_reaches + i)),
                       number(HEAD_REACH_INFLOW)});
    std::ofstream(d / "n.chf") << chf.str();
}

const std::filesystem::path& model_folder() {
    static const std::filesystem::path dir = [] {
        const auto d = scratch_folder();
        const Network n(levels());
        write_aquifer(d, n);
        write_channels(d, n);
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

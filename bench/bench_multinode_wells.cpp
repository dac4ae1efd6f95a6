// Multi-node fracture wells in the global system: the heterogeneous model
// of the global-solver benchmarks written as input files (100 x 100 x 10
// cells of 10 by 10, layers 10 thick with their tops below the heads, so
// that every layer is saturated, log-normal hydraulic conductivity of median
// 5 with sigma of ln K 1 and a fixed seed, vertical leakance 0.01, fixed
// heads 100 in column 1 and 90 in the last column, one steady step), with
// and without 200 wells open over all ten layers (radius 0.1, pumping 10
// each) at distinct random inner cells. The models run in-process
// (bench/bench_model_run.hpp), input and set-up outside the timing.
//
// BM_Pcg5OuterIteration/<wells>/<IACCELS>: one outer iteration (the
//   formulation of every package and PCG5 on the global system: red-black
//   ordering, fill level 1, IACCELS 0 ORTHOMIN or -3 CGSTAB, to HCLOSE
//   1e-7); counters: the library's inner iterations, the nodes and the true
//   relative residual reached on the exported system.
// BM_EigenBiCGSTAB_IncompleteLUT/<wells>/<digits>: the same system (that of
//   the first outer iteration, exported in MatrixMarket form from a PCG4 run
//   and read back, fixed cells removed) factored with the library's default
//   IncompleteLUT and solved by BiCGSTAB to a true relative residual of
//   10^-digits (4: about the residual PCG5 reaches at HCLOSE 1e-7; 6 and
//   8: tighter); counter: BiCGSTAB's iterations.
// The summary prints the time of each reference over that of PCG5 (CGSTAB)
// with and without the wells.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include "bench_model_run.hpp"
#include "bench_size.hpp"
#include "bench_summary.hpp"
#include "solvers/sparse_library/mat1.hpp"

#ifdef PELORIN_HAVE_EIGEN
#include "bench_eigen_references.hpp"
#include "bench_scratch.hpp"
#endif

namespace pelorin::bench {
namespace {

constexpr int NC = scaled(100), NR = scaled(100), NL = scaled(10);
// Distinct inner cells: the smoke build's small grid holds fewer than 200.
constexpr int WELLS = std::min(scaled(200), (NR - 2) * (NC - 2));

// A free-format array of NR x NC values, f(row, column) 1-based; integer
// arrays take an integer multiplier.
template <class F>
std::string array_text(F f, bool integer = false) {
    std::ostringstream out;
    out << (integer ? "INTERNAL 1 (FREE) -1\n" : "INTERNAL 1.0 (FREE) -1\n");
    char item[32];
    for (int i = 1; i <= NR; ++i) {
        for (int j = 1; j <= NC; ++j) {
            std::snprintf(item, sizeof item, " %.6g", static_cast<double>(f(i, j)));
            out << item;
        }
        out << "\n";
    }
    return out.str();
}

double layer_top(int k) { return 50.0 - 10.0 * (k - 1); }

const std::filesystem::path& model_folder() {
    static const std::filesystem::path dir = [] {
        const auto d = scratch_folder();
        std::mt19937_64 bits(12345);
        std::uniform_real_distribution<double> u(1e-12, 1.0);

        std::ostringstream bas;
        bas << "HETEROGENEOUS CONFINED MODEL\nWITH AND WITHOUT MULTI-NODE WELLS\n"
            << fields({std::to_string(NL), std::to_string(NR), std::to_string(NC), "1", "4"}) << "\n"
            << fields({"1", "0"});
        const auto ibound = [](int, int j) { return j == 1 || j == NC ? -1 : 1; };
        for (int k = 1; k <= NL; ++k) bas << array_text(ibound, true);
        bas << fields({"-999.0", "0.0"});
        const auto start = [](int, int j) { return j == 1 ? 100.0 : j == NC ? 90.0 : 95.0; };
        for (int k = 1; k <= NL; ++k) bas << array_text(start);
        bas << fields({"1.0", "1", "1.0"});
        std::ofstream(d / "m.bas") << bas.str();

        std::ostringstream bcf;
        bcf << fields({"1", "0", "0.0", "0", "0.0", "0", "0", "0", "0", "0"});
        for (int k = 1; k <= NL; ++k) bcf << " 3";
        bcf << "\nCONSTANT 1.0\nCONSTANT 10.0\nCONSTANT 10.0\n";
        for (int k = 1; k <= NL; ++k) {
            bcf << array_text([&](int, int) {
                const double z = std::sqrt(-2.0 * std::log(u(bits))) * std::cos(6.283185307179586 * u(bits));
                return 5.0 * std::exp(z);
            });
            bcf << "CONSTANT " << layer_top(k) - 10.0 << "\n";
            if (k < NL) bcf << "CONSTANT 0.01\n";
            bcf << "CONSTANT " << layer_top(k) << "\n";
        }
        std::ofstream(d / "m.bcf") << bcf.str();

        std::set<std::pair<int, int>> places;
        std::uniform_int_distribution<int> row(2, NR - 1), column(2, NC - 1);
        while (static_cast<int>(places.size()) < WELLS) places.insert({row(bits), column(bits)});
        std::ostringstream wl5;
        char bottom[16];
        std::snprintf(bottom, sizeof bottom, "%.1f", layer_top(NL) - 10.0);
        wl5 << fields({std::to_string(WELLS), "0", "1.0E6", "0", "0", "0", "0", "0", "0", "0"});
        for (const auto& [i, j] : places)
            wl5 << fields({"1", std::to_string(NL), std::to_string(i), std::to_string(j), bottom, "0.1", "0.0"});
        wl5 << fields({std::to_string(WELLS)});
        for (int w = 1; w <= WELLS; ++w) wl5 << fields({std::to_string(w), "1", "0.0", "2", "-10.0"});
        std::ofstream(d / "m.wl5") << wl5.str();

        for (int wells : {0, 1})
            for (int accel : {0, -3}) {
                const std::string name = "pg5_" + std::to_string(wells) + "_" + std::to_string(-accel);
                std::ofstream(d / (name + ".pg5")) << fields({"1", "1000", "0", "0", "0", "0", "0"})
                                                   << fields({"1.0E-7", "0", "5", "1", std::to_string(accel), "0",
                                                              "0", "0"});
                std::ofstream(d / (name + ".nam")) << "LIST 6 " << name << ".lst\nBAS 1 m.bas\nBCF 11 m.bcf\nPG5 19 "
                                                   << name << ".pg5\n" << (wells ? "WL5 37 m.wl5\n" : "");
            }
        // The export runs: PCG4 reads the system without changing it.
        std::ofstream(d / "pg4.pg4") << fields({"1", "1000", "0", "0", "0", "0", "0"})
                                     << "    1.0E-7         1       0.0\n";
        for (int wells : {0, 1})
            std::ofstream(d / ("pg4_" + std::to_string(wells) + ".nam"))
                << "LIST 6 pg4_" << wells << ".lst\nBAS 1 m.bas\nBCF 11 m.bcf\nPG4 19 pg4.pg4\n"
                << (wells ? "WL5 37 m.wl5\n" : "");
        return d;
    }();
    return dir;
}

#ifdef PELORIN_HAVE_EIGEN
const ReducedSystem& first_system(int wells) {
    static ReducedSystem systems[2];
    static bool made[2] = {false, false};
    if (!made[wells]) {
        systems[wells] = ModelRun(model_folder(), "pg4_" + std::to_string(wells))
                             .export_first_system("first_" + std::to_string(wells));
        made[wells] = true;
    }
    return systems[wells];
}
#endif

// One run at a time holds the file layer: the reference system is exported
// before a benchmark's own run starts.
void BM_Pcg5OuterIteration(benchmark::State& state) {
    const int wells = static_cast<int>(state.range(0));
#ifdef PELORIN_HAVE_EIGEN
    const ReducedSystem& e = first_system(wells);
#endif
    ModelRun r(model_folder(), "pg5_" + std::to_string(wells) + "_" + std::to_string(-state.range(1)));
    for (auto _ : state) r.iterate(1);
    state.counters["inner_iterations"] = MAT1_STATE.nitr;
    state.counters["nodes"] = r.s.TOTAL_NODE_COUNT;
#ifdef PELORIN_HAVE_EIGEN
    state.counters["true_relative_residual"] = true_relative_residual(e, r.heads());
#endif
}
BENCHMARK(BM_Pcg5OuterIteration)
    ->ArgsProduct({{0, 1}, {0, -3}})
    ->Unit(benchmark::kMillisecond);

#ifdef PELORIN_HAVE_EIGEN
void BM_EigenBiCGSTAB_IncompleteLUT(benchmark::State& state) {
    const ReducedSystem& e = first_system(static_cast<int>(state.range(0)));
    eigen_bicgstab_incomplete_lut(state, e, static_cast<int>(state.range(1)),
                                  [&e](benchmark::State& st, const std::vector<double>& h) {
                                      st.counters["true_relative_residual"] = true_relative_residual(e, h);
                                  });
}
BENCHMARK(BM_EigenBiCGSTAB_IncompleteLUT)->ArgsProduct({{0, 1}, {4, 6, 8}})->Unit(benchmark::kMillisecond);
#endif

}  // namespace
}  // namespace pelorin::bench

int main(int argc, char** argv) {
    return pelorin::bench::run_with_summary(argc, argv, [](const pelorin::bench::SummaryReporter& r) {
        const auto time = [&r](const std::string& name) { return r.time(name); };
        for (int wells : {0, 1}) {
            const std::string w = std::to_string(wells);
            const double ours = time("BM_Pcg5OuterIteration/" + w + "/-3");
            std::printf("\n%s wells: time over that of one PCG5 outer iteration (CGSTAB):\n", wells ? "With" : "Without");
            for (const std::string& name : {"BM_Pcg5OuterIteration/" + w + "/0",
                                            "BM_EigenBiCGSTAB_IncompleteLUT/" + w + "/4",
                                            "BM_EigenBiCGSTAB_IncompleteLUT/" + w + "/6",
                                            "BM_EigenBiCGSTAB_IncompleteLUT/" + w + "/8"})
                if (ours > 0.0 && time(name) > 0.0) std::printf("  %-40s %8.3f\n", name.c_str(), time(name) / ours);
        }
    });
}

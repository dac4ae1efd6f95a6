// Overland flow in the global system on the tilted V-catchment at 5 m cells
// (bench/bench_v_catchment.hpp). One steady step; the model is run
// in-process from files written once to a temporary folder (define and read
// passes, period input and step set-up outside the timing), the heads put
// back before every repetition.
//
// BM_OverlandOuterIteration/<IACCELS>: one outer iteration (the formulation
//   of every package and the global system solved by PCG5: red-black
//   ordering, incomplete factors of fill level 1, IACCELS -3 CGSTAB or -4
//   restarted GMRES with 5 vectors, to HCLOSE 1e-6).
// BM_OverlandStep/-3: the outer iterations of the steady step with CGSTAB,
//   at most 200; counters: the outer iterations and whether they closed.
//   (With restarted GMRES the Picard iteration of the steady period does
//   not settle on these slopes in 200 iterations, so that step is not
//   timed.)
// BM_EigenBiCGSTAB_IncompleteLUT/<digits>, BM_EigenSparseLU: the system of
//   the first outer iteration, exported in MatrixMarket form and read back,
//   the fixed and inactive nodes removed, solved by BiCGSTAB with the
//   library's default IncompleteLUT to a true relative residual of
//   10^-digits (4, 6, 8; factor and solve), and by the sparse LU
//   factorisation.
// Every case reports the true relative residual of the first iteration's
// system it reached (the PCG5 cases after their first iteration), and the
// summary prints the time of each reference over that of PCG5's solve.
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
#include "bench_v_catchment.hpp"
#include "bench_scratch.hpp"


namespace pelorin::bench {
namespace {

constexpr int MAX_ITERATIONS = 200;

const std::filesystem::path& model_folder() {
    static const std::filesystem::path dir = [] {
        const auto d = scratch_folder();
        v_catchment::write_files(d, true);
        for (int accel : {-3, -4}) {
            const std::string name = "pg5_" + std::to_string(-accel);
            std::ofstream(d / (name + ".pg5"))
                << fields({std::to_string(MAX_ITERATIONS), "500", "0", "0", "0", "0", "0"})
                << fields({"1.0E-6", "0", "5", "1", std::to_string(accel), "0", "0", "0"});
            std::ofstream(d / (name + ".nam")) << "LIST 6 " << name << ".lst\nBAS 1 v.bas\nBCF 11 v.bcf\nPG5 19 "
                                               << name << ".pg5\nRCH 18 v.rch\nOLF 25 v.olf\n";
        }
        // The export run: PCG4 reads the system without changing it.
        std::ofstream(d / "pg4.pg4") << fields({"1", "500", "0", "0", "0", "0", "0"}) << "    1.0E-6         1       0.0\n";
        std::ofstream(d / "pg4.nam") << "LIST 6 pg4.lst\nBAS 1 v.bas\nBCF 11 v.bcf\nPG4 19 pg4.pg4\nRCH 18 v.rch\n"
                                        "OLF 25 v.olf\n";
        return d;
    }();
    return dir;
}

#ifdef PELORIN_HAVE_EIGEN
// The system of the first outer iteration, from the PCG4 run's global
// system after that iteration (PCG4 leaves NR_A and NR_RHS as they were
// assembled), over the active nodes.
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
void BM_OverlandOuterIteration(benchmark::State& state) {
    first_system();
    ModelRun r(model_folder(), "pg5_" + std::to_string(-state.range(0)));
    for (auto _ : state) r.iterate(1);
    residual_counter(state, r.heads());
    state.counters["nodes"] = r.s.OLF_NODE_COUNT;
}

void BM_OverlandStep(benchmark::State& state) {
    ModelRun r(model_folder(), "pg5_" + std::to_string(-state.range(0)));
    bool closed = false;
    for (auto _ : state) closed = r.iterate(MAX_ITERATIONS);
    state.counters["outer_iterations"] = r.s.KITER;
    state.counters["closed"] = closed ? 1 : 0;
}

BENCHMARK(BM_OverlandOuterIteration)->Arg(-3)->Arg(-4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OverlandStep)->Arg(-3)->Unit(benchmark::kMillisecond)->Iterations(1);

#ifdef PELORIN_HAVE_EIGEN
void BM_EigenBiCGSTAB_IncompleteLUT(benchmark::State& state) {
    eigen_bicgstab_incomplete_lut(state, first_system(), static_cast<int>(state.range(0)), residual_counter);
}

void BM_EigenSparseLU(benchmark::State& state) { eigen_sparse_lu(state, first_system(), residual_counter); }

BENCHMARK(BM_EigenBiCGSTAB_IncompleteLUT)->Arg(4)->Arg(6)->Arg(8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EigenSparseLU)->Unit(benchmark::kMillisecond);
#endif

}  // namespace
}  // namespace pelorin::bench

int main(int argc, char** argv) {
    return pelorin::bench::run_with_summary(argc, argv, [](const pelorin::bench::SummaryReporter& r) {
        const auto time = [&r](const std::string& name) { return r.time(name); };
        std::printf("\nTime over that of one PCG5 outer iteration (CGSTAB, formulation included):\n");
        const double ours = time("BM_OverlandOuterIteration/-3");
        for (const char* name : {"BM_OverlandOuterIteration/-4", "BM_EigenBiCGSTAB_IncompleteLUT/4",
                                 "BM_EigenBiCGSTAB_IncompleteLUT/6",
                                 "BM_EigenBiCGSTAB_IncompleteLUT/8", "BM_EigenSparseLU"})
            if (ours > 0.0 && time(name) > 0.0) std::printf("  %-36s %8.3f\n", name, time(name) / ours);
    });
}

// Overland flow in the global system on the tilted V-catchment at 5 m cells:
// two hillslopes of 800 by 1000 (cross slope 0.05 towards the middle,
// Manning n 0.015) around a middle column 20 wide (n 0.15) that slopes 0.02
// towards the last row, 321 x 200 overland nodes over one layer of fixed
// cells with bed leakance 0, rain 3e-6 through the recharge package, a
// zero-depth-gradient outlet (slope 0.02) at the middle node of the last
// row, every node starting 1 cm deep. One steady step; the model is run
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

#include "basic/shared_data.hpp"
#include "bench_model_run.hpp"
#include "bench_size.hpp"
#include "bench_summary.hpp"

#ifdef PELORIN_HAVE_EIGEN
#include <Eigen/IterativeLinearSolvers>
#include <Eigen/SparseLU>
#endif

namespace pelorin::bench {
namespace {

// Columns of one hillslope, rows, and the cell sizes.
constexpr int HALF = scaled(160), NC = 2 * HALF + 1, NR = scaled(200);
constexpr double CELL = 5.0, MIDDLE_WIDTH = 20.0;
constexpr int MAX_ITERATIONS = 200;

std::string fields(const std::vector<std::string>& values) {
    std::string line;
    for (const std::string& v : values) line += std::string(10 - std::min<std::size_t>(10, v.size()), ' ') + v;
    return line + "\n";
}

// A free-format array of NR x NC values, f(row, column) 1-based.
template <class F>
std::string array_text(F f) {
    std::ostringstream out;
    out << "INTERNAL 1.0 (FREE) -1\n";
    char item[32];
    for (int i = 1; i <= NR; ++i) {
        for (int j = 1; j <= NC; ++j) {
            std::snprintf(item, sizeof item, " %.6f", f(i, j));
            out << item;
        }
        out << "\n";
    }
    return out.str();
}

// Bed elevation: 0.02 along the middle column towards the last row, 0.05
// across the hillslopes from the middle column's edge.
double bed(int i, int j) {
    const double middle = 10.0 + 0.02 * CELL * (NR - i);
    const int k = std::abs(j - (HALF + 1));
    return k == 0 ? middle : middle + 0.05 * (0.5 * MIDDLE_WIDTH + CELL * (k - 0.5));
}

const std::filesystem::path& model_folder() {
    static const std::filesystem::path dir = [] {
        const auto d = std::filesystem::temp_directory_path() / "pelorin_bench_overland";
        std::filesystem::create_directories(d);
        std::ofstream(d / "v.bas") << "V-CATCHMENT AT 5 M CELLS\nOVERLAND FLOW OVER FIXED CELLS\n"
                                   << fields({"1", std::to_string(NR), std::to_string(NC), "1", "1"}) << "\n"
                                   << fields({"1", "0"}) << "CONSTANT        -1\n"
                                   << fields({"-999.0", "0.0"}) << "CONSTANT       0.0\n"
                                   << fields({"1.0", "1", "1.0"});
        std::ostringstream delr;
        delr << "INTERNAL 1.0 (FREE) -1\n";
        for (int j = 1; j <= NC; ++j) delr << (j == HALF + 1 ? " 20.0" : " 5.0");
        std::ofstream(d / "v.bcf") << fields({"1", "0"}) << " 0\nCONSTANT 1.0\n"
                                   << delr.str() << "\nCONSTANT 5.0\nCONSTANT 100.0\n";
        std::ofstream(d / "v.rch") << fields({"1", "0", "0", "0", "0", "0"}) << fields({"0", "0", "0", "0", "0"})
                                   << "CONSTANT 3.0E-6\n";
        const auto roughness = [](int, int j) { return j == HALF + 1 ? 0.15 : 0.015; };
        std::ofstream(d / "v.olf") << "V-CATCHMENT: MANNING, ZERO-DEPTH-GRADIENT OUTLET AT THE MIDDLE OF THE LAST ROW\n"
                                   << fields({"0", "1", "0", "0", "0", "0", "9.81", "1.0E-6", "0", "0", "0", "0", "0",
                                              "0"})
                                   << array_text([](int i, int j) { return bed(i, j) + 0.011; })
                                   << array_text(bed) << array_text(roughness) << array_text(roughness)
                                   << "CONSTANT 0.0\nCONSTANT 0.001\nCONSTANT 0.0\nCONSTANT 1\n"
                                   << fields({"0", "0", "1", "0"})
                                   << fields({"1", std::to_string(HALF + 1), std::to_string(NR), "1", "0.020", "1"});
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
using SparseMatrix = Eigen::SparseMatrix<double, Eigen::RowMajor>;

void BM_EigenBiCGSTAB_IncompleteLUT(benchmark::State& state) {
    const ReducedSystem& e = first_system();
    const double target = std::pow(10.0, -static_cast<double>(state.range(0)));
    Eigen::VectorXd d;
    int iterations = 0;
    for (auto _ : state) {
        Eigen::BiCGSTAB<SparseMatrix, Eigen::IncompleteLUT<double>> solver;
        solver.setTolerance(target);  // the change starts at 0: relative to the norm of r0
        solver.setMaxIterations(100000);
        solver.compute(e.a);
        d = solver.solve(e.r0);
        iterations = static_cast<int>(solver.iterations());
    }
    state.counters["iterations"] = iterations;
    residual_counter(state, heads_of(e, d));
}

void BM_EigenSparseLU(benchmark::State& state) {
    const ReducedSystem& e = first_system();
    const Eigen::SparseMatrix<double> a = e.a;  // the LU takes column storage
    Eigen::VectorXd d;
    for (auto _ : state) {
        Eigen::SparseLU<Eigen::SparseMatrix<double>> lu;
        lu.compute(a);
        if (lu.info() != Eigen::Success) {
            state.SkipWithError("the sparse LU factorisation failed");
            return;
        }
        d = lu.solve(e.r0);
    }
    residual_counter(state, heads_of(e, d));
}

BENCHMARK(BM_EigenBiCGSTAB_IncompleteLUT)->Arg(4)->Arg(6)->Arg(8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EigenSparseLU)->Unit(benchmark::kMillisecond);
#endif

}  // namespace
}  // namespace pelorin::bench

int main(int argc, char** argv) {
    return pelorin::bench::run_with_summary(argc, argv, [](const pelorin::bench::SummaryReporter& r) {
        const auto time = [&r](const std::string& name) {
            const auto found = r.times.find(name);
            return found == r.times.end() ? 0.0 : found->second;
        };
        std::printf("\nTime over that of one PCG5 outer iteration (CGSTAB, formulation included):\n");
        const double ours = time("BM_OverlandOuterIteration/-3");
        for (const char* name : {"BM_OverlandOuterIteration/-4", "BM_EigenBiCGSTAB_IncompleteLUT/4",
                                 "BM_EigenBiCGSTAB_IncompleteLUT/6",
                                 "BM_EigenBiCGSTAB_IncompleteLUT/8", "BM_EigenSparseLU"})
            if (ours > 0.0 && time(name) > 0.0) std::printf("  %-36s %8.3f\n", name, time(name) / ours);
    });
}

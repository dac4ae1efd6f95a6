// The tilted V-catchment at 5 m cells (bench/bench_v_catchment.hpp).
// The catchment is run to its equilibrium from a wet start (2000 in 100
// growing steps, then 28000 in 700 steps) with PCG5, by Picard iterations
// and with the Newton terms of the overland rows; each benchmark runs the
// whole program in-process (no start-up pause) and reports the outer
// iterations of all steps.
//
// Beside them, one Newton system of the same model (the fifth step, its
// first iteration: grid rows, overland rows, grid and overland Newton
// terms) is exported in MatrixMarket form and solved by the PCG5 solve and,
// read back, by Eigen's SparseLU over the rows that are not held (fixed
// cells and nodes), in residual form. The summary prints the time ratio of
// the PCG5 solve to the SparseLU solve (analysis, factorisation and solve
// in both). The smoke build runs the catchment at 100 m cells (17 x 10).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "../tests/support/matrix_market.hpp"
#include "bench_exported_system.hpp"
#include "basic/bas5.hpp"
#include "basic/shared_data.hpp"
#include "bench_program_run.hpp"
#include "bench_size.hpp"
#include "bench_summary.hpp"
#include "bench_v_catchment.hpp"
#include "driver/packages.hpp"
#include "driver/passes.hpp"
#include "driver/run.hpp"
#include "driver/run_state.hpp"
#include "driver/startup.hpp"
#include "driver/step_phases.hpp"
#include "newton/global_system.hpp"
#include "newton/nr_gw_jacobian.hpp"
#include "newton/nr_olf_derivatives.hpp"
#include "overland/olf1_formulate.hpp"
#include "solvers/pcg5.hpp"
#include "utilities/fortran_io.hpp"
#include "utilities/helpers.hpp"
#include "utilities/stop.hpp"
#include "bench_scratch.hpp"

#ifdef PELORIN_HAVE_EIGEN
#include <Eigen/Sparse>
#include <Eigen/SparseLU>
#endif

namespace pelorin::bench {
namespace {

using namespace v_catchment;
constexpr int SYSTEM_STEP = 5;                    // the step whose Newton system is exported

std::string pg5_text(int nr_flag) {
    char text[200];
    std::snprintf(text, sizeof text, "%10d%10d%10d%10s%10s%10d%10d\n%10s%10d%10d%10d%10d%10d%10d%10d\n", 500, 200,
                  nr_flag, "0.0", "0.0", 0, 0, "1.0E-8", 1, 10, 1, 1, 0, 0, 0);
    return text;
}

const std::filesystem::path& model_folder() {
    static const std::filesystem::path dir = [] {
        const std::filesystem::path d = bench::scratch_folder();
        write_files(d, false);
        for (int nr_flag : {0, 1}) {
            const std::string name = nr_flag ? "newton" : "picard";
            std::ofstream(d / (name + ".pg5")) << pg5_text(nr_flag);
            std::ofstream(d / (name + ".nam")) << "LIST 6 " << name << ".lst\nBAS 1 v.bas\nBCF 11 v.bcf\nPG5 19 "
                                               << name << ".pg5\nRCH 18 v.rch\nOLF 25 v.olf\n";
        }
        return d;
    }();
    return dir;
}

// The outer iterations of every step from a listing.
long outer_iterations(const std::filesystem::path& listing) {
    std::ifstream in(listing);
    std::string line;
    long total = 0;
    while (std::getline(in, line)) {
        const auto at = line.find(" ITERATIONS FOR TIME STEP");
        if (at != std::string::npos) total += std::stol(line.substr(0, at));
    }
    return total;
}

void BM_CatchmentToEquilibrium(benchmark::State& state, const std::string& name) {
    const std::filesystem::path dir = model_folder();
    if (!run_program_case(state, dir, name)) return;
    state.counters["outer_iterations"] = static_cast<double>(outer_iterations(dir / (name + ".lst")));
}

// The Newton model in process up to the first iteration of SYSTEM_STEP,
// its system assembled as the flow iteration assembles it.
struct NewtonSystem {
    SharedData s;
    Packages pk;
    RunState run;
    std::vector<double> a, heads;   // NR_A and HNEW as assembled
    std::string matrix, rhs, start;  // the exported files
    bool ok = false;
};

NewtonSystem& newton_system() {
    static std::unique_ptr<NewtonSystem> built = [] {
        auto m = std::make_unique<NewtonSystem>();
        SharedData& s = m->s;
        const std::filesystem::path dir = model_folder();
        const std::filesystem::path previous = std::filesystem::current_path();
        std::filesystem::current_path(dir);
        UTIL_SKIP_PAUSES(true);
        try {
            NAME_RUN(s, {"3", "newton.nam"});
            BAS5_DEFINE(s);
            define_pass(s, m->pk, m->run);
            read_pass(s, m->pk, m->run);
            s.KPER = 1;
            read_period_input(s, m->pk, m->run);
            for (s.KSTP = 1; s.KSTP < SYSTEM_STEP; ++s.KSTP) {
                step_start(s, m->pk, m->run);
                attempt_set_up(s, m->pk);
                per_step_updates(s, m->pk, m->run);
                flow_iterations(s, m->pk, m->run);
            }
            step_start(s, m->pk, m->run);
            attempt_set_up(s, m->pk);
            per_step_updates(s, m->pk, m->run);
            s.KITER = 1;
            BAS5_FORMULATE(s);
            UTIL_NR_LOAD_GW_COEFFICIENTS(s, m->run.held_rows_reported);
            OLF1_FORMULATE(s, m->pk.olf1, m->pk.ifl1, m->pk.rsf4);
            UTIL_NR_GW_JACOBIAN(s, m->pk.bcf4);
            NR_OLF_DERIVATIVES(s, m->pk.olf1, m->pk.ifl1);
            s.SOLVER_ROW_FIRST = 1;
            s.SOLVER_ROW_LAST = s.TOTAL_NODE_COUNT;
            const int n = s.TOTAL_NODE_COUNT;
            m->a = s.NR_A;
            m->heads.resize(static_cast<std::size_t>(n));
            s.HNEW().copy_to(m->heads.data());
            std::vector<double> b(static_cast<std::size_t>(n));
            s.NR_RHS().copy_to(b.data());
            m->matrix = (dir / "newton_a.mtx").string();
            m->rhs = (dir / "newton_b.mtx").string();
            m->start = (dir / "newton_x0.mtx").string();
            test::write_matrix_market(m->matrix, n, s.NR_IA, s.NR_JA, s.NR_A);
            test::write_matrix_market_vector(m->rhs, b);
            test::write_matrix_market_vector(m->start, m->heads);
            m->ok = true;
        } catch (const RunStop&) {
            m->ok = false;
        }
        std::filesystem::current_path(previous);
        return m;
    }();
    return *built;
}

// The PCG5 solve of the Newton system from the assembled heads.
void BM_NewtonSystemPcg5(benchmark::State& state) {
    NewtonSystem& m = newton_system();
    if (!m.ok) {
        state.SkipWithError("the Newton system could not be built");
        return;
    }
    SharedData& s = m.s;
    double change = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        s.NR_A = m.a;
        s.HNEW().copy_from(m.heads.data());
        s.KITER = 1;
        state.ResumeTiming();
        PCG5_SOLVE(s, m.pk.pcg5);
        change = static_cast<double>(s.LAST_MAX_HEAD_CHANGE());
    }
    state.counters["largest_change"] = change;
}

#ifdef PELORIN_HAVE_EIGEN
// The rows of the active nodes in residual form A d = b - A x0, solved by
// SparseLU; the exported files are read once. Reports the largest head
// change d.
void BM_NewtonSystemEigenSparseLU(benchmark::State& state) {
    NewtonSystem& m = newton_system();
    if (!m.ok) {
        state.SkipWithError("the Newton system could not be built");
        return;
    }
    const int n = m.s.TOTAL_NODE_COUNT;
    std::vector<bool> active(static_cast<std::size_t>(n));
    const View<std::int32_t> ib = m.s.IBOUND();
    for (int k = 1; k <= n; ++k) active[static_cast<std::size_t>(k - 1)] = ib(static_cast<std::size_t>(k)) > 0;
    const ReducedSystem e = reduced_system(m.matrix, m.rhs, m.start, active);
    const Eigen::SparseMatrix<double> a = e.a;  // the LU takes column storage
    const Eigen::VectorXd& rhs = e.r0;
    double change = 0.0;
    for (auto _ : state) {
        Eigen::SparseLU<Eigen::SparseMatrix<double>> lu;
        lu.analyzePattern(a);
        lu.factorize(a);
        const Eigen::VectorXd d = lu.solve(rhs);
        if (lu.info() != Eigen::Success) {
            state.SkipWithError("SparseLU failed");
            return;
        }
        change = d.cwiseAbs().maxCoeff();
        benchmark::DoNotOptimize(d.data());
    }
    state.counters["largest_change"] = change;
}
#endif

BENCHMARK(BM_NewtonSystemPcg5)->Unit(benchmark::kMillisecond);
#ifdef PELORIN_HAVE_EIGEN
BENCHMARK(BM_NewtonSystemEigenSparseLU)->Unit(benchmark::kMillisecond);
#endif
BENCHMARK_CAPTURE(BM_CatchmentToEquilibrium, pcg5_picard, std::string("picard"))
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_CatchmentToEquilibrium, pcg5_newton, std::string("newton"))
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
}  // namespace pelorin::bench

int main(int argc, char** argv) {
    return pelorin::bench::run_with_summary(argc, argv, [](const pelorin::bench::SummaryReporter& r) {
        const auto pcg5 = r.times.find("BM_NewtonSystemPcg5");
        const auto lu = r.times.find("BM_NewtonSystemEigenSparseLU");
        if (pcg5 != r.times.end() && lu != r.times.end() && lu->second > 0.0)
            std::printf("time of the PCG5 solve / time of the Eigen SparseLU solve: %.3f\n", pcg5->second / lu->second);
    });
}

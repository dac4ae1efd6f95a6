// The tilted V-catchment at 5 m cells (321 x 200 overland nodes over one
// layer of fixed cells): two hillslopes of 800 m by 1000 m (cross slope
// 0.05 towards the middle, Manning n 0.015) around a middle column 20 m wide
// (n 0.15) sloping 0.02 towards the last row, rain 3e-6 through the recharge
// package, a zero-depth-gradient outlet at the middle node of the last row.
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
#include "basic/bas5.hpp"
#include "basic/shared_data.hpp"
#include "bench_program_run.hpp"
#include "bench_size.hpp"
#include "bench_summary.hpp"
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

#ifdef PELORIN_HAVE_EIGEN
#include <Eigen/Sparse>
#include <Eigen/SparseLU>
#endif

namespace pelorin::bench {
namespace {

constexpr int HILL = scaled(160, 8);              // hillslope columns on each side of the middle
constexpr int NC = 2 * HILL + 1, NR = scaled(200, 10);
constexpr double DX = 800.0 / HILL, DY = 1000.0 / NR;
constexpr int SYSTEM_STEP = 5;                    // the step whose Newton system is exported

std::string array_text(const std::vector<double>& v, const char* format) {
    std::ostringstream out;
    out << "INTERNAL 1.0 (FREE) -1\n";
    char item[32];
    for (int i = 0; i < NR; ++i) {
        for (int j = 0; j < NC; ++j) {
            std::snprintf(item, sizeof item, format, v[static_cast<std::size_t>(i * NC + j)]);
            out << ' ' << item;
        }
        out << "\n";
    }
    return out.str();
}

// The bed: 0.02 per metre along the middle from the last row (bed 10 at its
// centre), 0.05 per metre across a hillslope from the middle column's centre.
std::vector<double> bed() {
    std::vector<double> z(static_cast<std::size_t>(NC * NR));
    for (int i = 1; i <= NR; ++i)
        for (int j = 1; j <= NC; ++j) {
            const double along = (NR - i) * DY;
            const int off = std::abs(j - (HILL + 1));
            const double across = off == 0 ? 0.0 : (off - 1) * DX + 0.5 * DX + 10.0;
            z[static_cast<std::size_t>((i - 1) * NC + j - 1)] = 10.0 + 0.02 * along + 0.05 * across;
        }
    return z;
}

std::string pg5_text(int nr_flag) {
    char text[200];
    std::snprintf(text, sizeof text, "%10d%10d%10d%10s%10s%10d%10d\n%10s%10d%10d%10d%10d%10d%10d%10d\n", 500, 200,
                  nr_flag, "0.0", "0.0", 0, 0, "1.0E-8", 1, 10, 1, 1, 0, 0, 0);
    return text;
}

const std::filesystem::path& model_folder() {
    static const std::filesystem::path dir = [] {
        // A folder of this process alone: the smoke and the measuring builds
        // may run at the same time.
        const std::filesystem::path d = std::filesystem::temp_directory_path() /
                                        ("pelorin_bench_overland_newton_" + std::to_string(::getpid()));
        std::filesystem::create_directories(d);
        char line[200];
        std::ostringstream bas;
        bas << "V-CATCHMENT BENCHMARK\nFIXED CELLS AT HEAD 0 BENEATH\n";
        std::snprintf(line, sizeof line, "%10d%10d%10d%10d%10d\n\n%10d%10d\n", 1, NR, NC, 2, 1, 1, 0);
        bas << line << "CONSTANT        -1\n    -999.0       0.0\nCONSTANT       0.0\n"
            << "    2000.0       100      1.02        TR         0\n"
            << "   28000.0       700       1.0        TR         0\n";
        std::ofstream(d / "v.bas") << bas.str();
        std::vector<double> delr(static_cast<std::size_t>(NC), DX);
        delr[static_cast<std::size_t>(HILL)] = 20.0;
        std::ostringstream bcf;
        bcf << "         0         0\n 0\nCONSTANT 1.0\nINTERNAL 1.0 (FREE) -1\n";
        for (double w : delr) bcf << ' ' << w;
        bcf << "\nCONSTANT " << DY << "\nCONSTANT 1.0E-4\nCONSTANT 100.0\n";
        std::ofstream(d / "v.bcf") << bcf.str();
        std::ofstream(d / "v.rch") << "         1         0         0         0         0         0\n"
                                       "         0         0         0         0         0\nCONSTANT 3.0E-6\n"
                                       "         0         0         0         0         0\nCONSTANT 3.0E-6\n";
        const std::vector<double> z = bed();
        std::vector<double> start = z, roughness(z.size(), 0.015);
        for (double& h : start) h += 0.011;
        for (int i = 0; i < NR; ++i) roughness[static_cast<std::size_t>(i * NC + HILL)] = 0.15;
        std::ostringstream olf;
        olf << "V-CATCHMENT BENCHMARK: MANNING, ISCHEME 0\n"
            << "         0         1         0         0         0         0      9.81    1.0E-6"
               "         0         0         0         0         0         0\n"
            << array_text(start, "%.4f") << array_text(z, "%.4f") << array_text(roughness, "%.3f")
            << array_text(roughness, "%.3f") << "CONSTANT 0.0\nCONSTANT 0.001\nCONSTANT 0.0\nCONSTANT 1\n";
        std::snprintf(line, sizeof line, "%10d%10d%10d%10d%10s%10d\n", 1, HILL + 1, NR, 1, "0.020", 1);
        olf << "         0         0         1         0\n" << line << "         0         0        -1         0\n";
        std::ofstream(d / "v.olf") << olf.str();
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
// The rows that are not held (diagonal below 1e14 in magnitude) in residual
// form A d = b - A x0, solved by SparseLU; the exported files are read
// once. Reports the largest head change d.
void BM_NewtonSystemEigenSparseLU(benchmark::State& state) {
    NewtonSystem& m = newton_system();
    if (!m.ok) {
        state.SkipWithError("the Newton system could not be built");
        return;
    }
    const test::MatrixMarketMatrix mm = test::read_matrix_market(m.matrix);
    const std::vector<double> b = test::read_matrix_market_vector(m.rhs), x0 = test::read_matrix_market_vector(m.start);
    const int n = mm.rows;
    std::vector<bool> held(static_cast<std::size_t>(n), false);
    for (std::size_t k = 0; k < mm.value.size(); ++k)
        if (mm.row[k] == mm.column[k] && std::fabs(mm.value[k]) >= 1e14)
            held[static_cast<std::size_t>(mm.row[k] - 1)] = true;
    std::vector<int> equation(static_cast<std::size_t>(n), -1);
    int neq = 0;
    for (int i = 0; i < n; ++i)
        if (!held[static_cast<std::size_t>(i)]) equation[static_cast<std::size_t>(i)] = neq++;
    std::vector<double> r0 = b;
    std::vector<Eigen::Triplet<double>> t;
    for (std::size_t k = 0; k < mm.value.size(); ++k) {
        const int row = mm.row[k] - 1, column = mm.column[k] - 1;
        r0[static_cast<std::size_t>(row)] -= mm.value[k] * x0[static_cast<std::size_t>(column)];
        const int er = equation[static_cast<std::size_t>(row)], ec = equation[static_cast<std::size_t>(column)];
        if (er >= 0 && ec >= 0) t.emplace_back(er, ec, mm.value[k]);
    }
    Eigen::SparseMatrix<double> a(neq, neq);
    a.setFromTriplets(t.begin(), t.end());
    Eigen::VectorXd rhs(neq);
    for (int i = 0; i < n; ++i)
        if (equation[static_cast<std::size_t>(i)] >= 0)
            rhs[equation[static_cast<std::size_t>(i)]] = r0[static_cast<std::size_t>(i)];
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

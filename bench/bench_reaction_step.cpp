// Times one reaction step (RCT1_REACT) over 1000 cells with module 3 (a
// donor and five acceptors, Monod kinetics with inhibition; the pools of
// acceptors 4 and 6 empty, so the step is the integration of the rates)
// and with module 4 (substrate, acceptor, mobile and attached biomass, with
// fast attachment and detachment) and module 8 with three donors sharing
// the five acceptors (nine species, the three pools empty, so the step is
// again the integration of the rates). The
// rate constants and DELT make lsoda switch to BDF in every cell. Beside
// it, where SUNDIALS is installed, CVODE (BDF, dense direct linear solver
// with its difference Jacobian) integrates the same rate routine cell by
// cell with the same tolerances. The summary prints the time ratio and the
// largest relative difference of the results.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "bench_summary.hpp"
#include "chemistry/lsoda.hpp"
#include "chemistry/rct1.hpp"
#include "transport/tra1.hpp"
#include "utilities/fortran_io.hpp"

#ifdef PELORIN_HAVE_SUNDIALS
#include <cvode/cvode.h>
#include <nvector/nvector_serial.h>
#include <sunlinsol/sunlinsol_dense.h>
#include <sunmatrix/sunmatrix_dense.h>
#endif

namespace {

using namespace pelorin;

#ifdef PELORIN_BENCH_SMOKE
constexpr int kCells = 10;
#else
constexpr int kCells = 1000;
#endif
constexpr float kPorosity = 0.3f;
constexpr double kAtol = 1e-12, kRtol = 1e-8;

struct Module {
    const char* name;
    int kinetics, species, immobile;
    double delt;
    std::vector<double> p;
    std::vector<double> start;   // of cell 1; later cells scale the first two components
};

std::vector<double> module3_parameters() {
    std::vector<double> p(63, 0.0);
    p[2] = 1000.0;   // acceptor 2, fast
    p[3] = 1.0;      // acceptor 3
    p[5] = 0.01;     // acceptor 5, slow
    for (int a = 0; a < 5; ++a) p[static_cast<std::size_t>(22 + a)] = 0.01;
    for (int b = 0; b < 4; ++b) p[static_cast<std::size_t>(42 + b)] = 0.001;
    for (int a = 0; a < 5; ++a) p[static_cast<std::size_t>(58 + a)] = 1.0 + 0.5 * a;
    return p;
}

// Three donors: fast, middling and slow with acceptor 1, each with its own
// yields; ratios of the instantaneous blocks 1, caps far above the values.
std::vector<double> module8_parameters() {
    std::vector<double> p(13 + 61 * 3, 1.0);
    p[0] = p[1] = 1.0e30;
    for (int i = 0; i < 3; ++i) {
        double* e = p.data() + 13 + 61 * i - 1;   // e[j] is element j of donor i + 1
        for (int j = 1; j <= 40; ++j) e[j] = 0.0;
        e[1] = 1000.0 / (1 + 10 * i);   // acceptor 1
        e[2] = 1.0;                     // acceptor 2
        e[4] = 0.01;                    // acceptor 4
        for (int k = 0; k < 5; ++k) e[21 + k] = 0.01;
        for (int b = 41; b <= 56; ++b) e[b] = 0.001;
        for (int k = 0; k < 5; ++k) e[57 + k] = 1.0 + 0.5 * k + 0.25 * i;
    }
    return p;
}

const Module kModules[] = {
    {"module 3", 3, 6, 0, 100.0, module3_parameters(), {10.0, 1.0, 2.0, 0.0, 3.0, 0.0}},
    {"module 4", 4, 4, 0, 50.0,
     {100.0, 5.0, 0.0, 0.0, 0.1, 0.1, 1.0, 1.0, 0.05, 0.05, 1.0, 1.0, 0.5, 2.0, 0.01, 0.02, 0.0, 0.0, 500.0, 200.0, 1.0},
     {5.0, 8.0, 0.01, 0.005}},
    {"module 8", 8, 9, 3, 100.0, module8_parameters(), {10.0, 8.0, 6.0, 0.0, 1.0, 2.0, 0.0, 3.0, 0.0}},
};

// A reaction package read from its own input on a one-row grid.
struct Domain {
    SharedData s;
    TransportPackage t;
    ReactionPackage r;
    std::vector<double> conc;
    std::vector<float> porosity;

    explicit Domain(const Module& m) {
        const std::filesystem::path file = std::filesystem::temp_directory_path() / "pelorin_bench_reaction.rct";
        {
            std::ofstream out(file);
            char line[64];
            std::snprintf(line, sizeof line, "0\n%5d%5zu%5d%5d%5d%5d\n", m.kinetics, m.p.size(), 0, 1, 0, m.immobile);
            out << line;
            for (std::size_t i = 0; i < m.p.size(); ++i) out << ((i > 0 && i % 70 == 0) ? "\n0" : "0");
            out << "\n";
            for (double v : m.p) out << v << "\n";
            for (int k = 0; k < m.species + m.immobile; ++k) out << kAtol << " " << kRtol << "\n";
            for (int j = 0; j < m.immobile; ++j) out << "CONSTANT 0.0\n";
        }
        fio::reset_for_tests();
        s.LIST_UNIT = 0;
        s.NCOL = kCells;
        s.NROW = s.NLAY = 1;
        s.SUBSURFACE_NODE_COUNT = s.TOTAL_NODE_COUNT = kCells;
        s.NSPECI = m.species;
        s.iunit(32) = 32;
        s.IBOUND_AT = s.ws.reserve_x(kCells);
        fio::open(32, file.string(), fio::Form::Formatted, fio::Status::Old);
        fio::open(6, (std::filesystem::temp_directory_path() / "pelorin_bench_reaction.lst").string(),
                  fio::Form::Formatted, fio::Status::Replace);
        s.LIST_UNIT = 6;
        RCT1_DEFINE(s, r, t);
        s.ws.X.assign(static_cast<std::size_t>(s.ws.X_NEXT_FREE), 0.0f);
        for (int c = 1; c <= kCells; ++c) s.IBOUND()(static_cast<std::size_t>(c)) = 1;
        RCT1_READ_STATIC(s, r, t, 0);
        porosity.assign(kCells, kPorosity);
        reset(m);
    }
    void reset(const Module& m) {
        conc.assign(static_cast<std::size_t>(kCells * m.species), 0.0);
        for (int c = 0; c < kCells; ++c)
            for (int k = 0; k < m.species; ++k)
                conc[static_cast<std::size_t>(k * kCells + c)] = m.start[static_cast<std::size_t>(k)] * (k < 2 ? 1.0 + 0.001 * c : 1.0);
    }
    ReactionStepInput input(const Module& m) {
        ReactionStepInput in;
        in.conc = DoubleView(conc.data(), conc.size());
        in.conc_ld = kCells;
        in.porosity = View<float>(porosity.data(), porosity.size());
        in.DELT = m.delt;
        return in;
    }
};

struct Outcome {
    std::vector<double> result;   // (cell, species)
    double bdf_cells = 0;
};
std::map<std::string, Outcome> outcomes;

void BM_ReactionStep(benchmark::State& state) {
    const Module& m = kModules[state.range(0)];
    Domain d(m);
    double bdf = 0;
    for (auto _ : state) {
        state.PauseTiming();
        d.reset(m);
        state.ResumeTiming();
        RCT1_REACT(d.s, d.r, d.input(m));
        benchmark::DoNotOptimize(d.conc.data());
        bdf = lsoda_state().mused == 2 ? 1 : 0;   // the last cell's last step
    }
    state.counters["last_cell_bdf"] = bdf;
    outcomes[std::string("lsoda ") + m.name] = {d.conc, bdf};
}
BENCHMARK(BM_ReactionStep)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

#ifdef PELORIN_HAVE_SUNDIALS
// The cell the rate routines read: water only, no sorption, saturation 1.
ReactionCell rate_cell(const Module& m, SharedData& s) {
    ReactionCell c;
    c.s = &s;
    const auto n1 = static_cast<std::size_t>(m.species + m.immobile + 1);
    c.air.assign(n1, 0.0f);
    c.napl.assign(n1, 0.0f);
    c.napl_air.assign(n1, 0.0f);
    c.sorb_coef.assign(n1, 0.0f);
    c.sorb_exponent.assign(n1, 1.0f);
    c.conc_factor.assign(n1, 1.0f);
    c.phases.volume = 1.0;
    c.phases.porosity = kPorosity;
    c.phases.saturation = 1.0;
    c.p.assign(1, 0.0);
    c.p.insert(c.p.end(), m.p.begin(), m.p.end());
    for (std::size_t i = 1; i < c.p.size(); ++i) c.p[i] = static_cast<float>(c.p[i]);
    return c;
}

struct CvodeUser {
    ReactionCell* cell;
    int kinetics;
};

int cvode_rhs(realtype, N_Vector y, N_Vector ydot, void* user) {
    const CvodeUser& u = *static_cast<CvodeUser*>(user);
    const int n = static_cast<int>(N_VGetLength(y));
    if (u.kinetics == 3) RCT1_RATES_MODULE3(*u.cell, n, N_VGetArrayPointer(y), N_VGetArrayPointer(ydot));
    else if (u.kinetics == 8) RCT1_RATES_MODULE8(*u.cell, n, N_VGetArrayPointer(y), N_VGetArrayPointer(ydot));
    else RCT1_RATES_MODULE4(*u.cell, n, N_VGetArrayPointer(y), N_VGetArrayPointer(ydot));
    return 0;
}

void BM_Cvode(benchmark::State& state) {
    const Module& m = kModules[state.range(0)];
    SharedData s;
    ReactionCell cell = rate_cell(m, s);
    CvodeUser user{&cell, m.kinetics};
    const int n = m.species;
    SUNContext ctx;
    SUNContext_Create(nullptr, &ctx);
    N_Vector y = N_VNew_Serial(n, ctx);
    for (int k = 0; k < n; ++k) NV_Ith_S(y, k) = 0.0;
    void* mem = CVodeCreate(CV_BDF, ctx);
    CVodeInit(mem, cvode_rhs, 0.0, y);
    N_Vector abstol = N_VNew_Serial(n, ctx);
    for (int k = 0; k < n; ++k) NV_Ith_S(abstol, k) = kAtol;
    CVodeSVtolerances(mem, kRtol, abstol);
    SUNMatrix a = SUNDenseMatrix(n, n, ctx);
    SUNLinearSolver ls = SUNLinSol_Dense(y, a, ctx);
    CVodeSetLinearSolver(mem, ls, a);
    CVodeSetMaxNumSteps(mem, 1000000);
    CVodeSetUserData(mem, &user);
    std::vector<double> start(static_cast<std::size_t>(kCells * n)), result(start.size());
    for (int c = 0; c < kCells; ++c)
        for (int k = 0; k < n; ++k)
            start[static_cast<std::size_t>(k * kCells + c)] = m.start[static_cast<std::size_t>(k)] * (k < 2 ? 1.0 + 0.001 * c : 1.0);
    for (auto _ : state) {
        for (int c = 0; c < kCells; ++c) {
            for (int k = 0; k < n; ++k) NV_Ith_S(y, k) = start[static_cast<std::size_t>(k * kCells + c)];
            CVodeReInit(mem, 0.0, y);
            realtype t = 0.0;
            if (CVode(mem, m.delt, y, &t, CV_NORMAL) < 0) state.SkipWithError("CVODE did not reach DELT");
            for (int k = 0; k < n; ++k) result[static_cast<std::size_t>(k * kCells + c)] = std::max(0.0, NV_Ith_S(y, k));
        }
        benchmark::DoNotOptimize(result.data());
    }
    outcomes[std::string("CVODE ") + m.name] = {result, 1};
    CVodeFree(&mem);
    SUNLinSolFree(ls);
    SUNMatDestroy(a);
    N_VDestroy(abstol);
    N_VDestroy(y);
    SUNContext_Free(&ctx);
}
BENCHMARK(BM_Cvode)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
#endif

void print_summary(const bench::SummaryReporter& reporter) {
    std::printf("\nOne reaction step over %d cells, rtol %.0e, atol %.0e:\n", kCells, kRtol, kAtol);
    for (int k = 0; k < 3; ++k) {
        const Module& m = kModules[k];
        const std::string arg = "/" + std::to_string(k);
        const double lt = reporter.time("BM_ReactionStep" + arg);
        const auto lo = outcomes.find(std::string("lsoda ") + m.name);
        if (lt == 0.0 || lo == outcomes.end()) continue;
        std::printf("  %s lsoda: %10.2f ms (last cell ends in %s)\n", m.name, lt,
                    lo->second.bdf_cells > 0 ? "BDF" : "Adams");
        const double ct = reporter.time("BM_Cvode" + arg);
        const auto co = outcomes.find(std::string("CVODE ") + m.name);
        if (ct == 0.0 || co == outcomes.end()) {
            std::printf("           CVODE: not built (SUNDIALS not found)\n");
            continue;
        }
        double diff = 0.0;
        for (std::size_t i = 0; i < lo->second.result.size(); ++i) {
            const double a = lo->second.result[i], b = co->second.result[i];
            const double scale = std::max(std::abs(b), 1e-6);
            diff = std::max(diff, std::abs(a - b) / scale);
        }
        std::printf("           CVODE: %10.2f ms; time ratio lsoda / CVODE %.2f; largest relative difference %.2e\n",
                    ct, lt / ct, diff);
    }
}

}  // namespace

int main(int argc, char** argv) { return pelorin::bench::run_with_summary(argc, argv, print_summary); }

// Times lsoda on the three-species stiff kinetics problem, to t = 40 and to
// t = 1e11 (rtol 1e-8, atol (1e-12, 1e-16, 1e-12)), with per-component
// tolerances (itol 4) and the difference-quotient full Jacobian (jt 2), beside
// CVODE of SUNDIALS where it is installed: BDF, the dense direct linear
// solver with its difference-quotient Jacobian, the same tolerances, one
// call to tout with interpolated output (as itask 1). One benchmark
// iteration is one complete integration from t = 0 (lsoda from a fresh
// state, continued after each istate -1; CVODE re-initialised on the same
// memory).
//
// Counters: steps, rate evaluations (for CVODE including those of its
// difference Jacobian) and the largest relative error against the published
// solution. After the run a summary prints, per case, the time ratio
// lsoda / CVODE with both sets of counters.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "bench_summary.hpp"
#include "chemistry/lsoda.hpp"

#ifdef PELORIN_HAVE_SUNDIALS
#include <cvode/cvode.h>
#include <nvector/nvector_serial.h>
#include <sunlinsol/sunlinsol_dense.h>
#include <sunmatrix/sunmatrix_dense.h>
#endif

namespace {

using namespace pelorin;

constexpr int kN = 3;
constexpr double kRtol = 1e-8;
constexpr double kAtol[kN] = {1e-12, 1e-16, 1e-12};

struct Case {
    const char* name;
    double tout;
    double published[kN];
};
constexpr Case kCases[] = {
    {"t=40", 40.0, {0.7158270687, 9.185534765e-6, 0.2841637457}},
    {"t=1e11", 1e11, {2.083340150e-8, 8.333360770e-14, 0.9999999792}},
};

void kinetics(const double* y, double* ydot) {
    ydot[0] = -0.04 * y[0] + 1e4 * y[1] * y[2];
    ydot[1] = 0.04 * y[0] - 1e4 * y[1] * y[2] - 3e7 * y[1] * y[1];
    ydot[2] = 3e7 * y[1] * y[1];
}

double largest_relative_error(const double* y, const Case& c) {
    double e = 0.0;
    for (int i = 0; i < kN; ++i) e = std::max(e, std::fabs(y[i] - c.published[i]) / std::fabs(c.published[i]));
    return e;
}

struct Outcome {
    double steps = 0, rate_evaluations = 0, error = 0;
};
std::map<std::string, Outcome> outcomes;  // by benchmark name

void record(benchmark::State& state, const std::string& name, const Outcome& o) {
    state.counters["steps"] = o.steps;
    state.counters["rate_evals"] = o.rate_evaluations;
    state.counters["max_rel_err"] = o.error;
    outcomes[name] = o;
}

void BM_Lsoda(benchmark::State& state) {
    const Case& c = kCases[state.range(0)];
    const double rtol[kN] = {kRtol, kRtol, kRtol};
    std::vector<double> rwork(22 + kN * std::max(16, kN + 9));
    std::vector<int> iwork(20 + kN);
    double y[kN];
    auto rate = [](const int&, double, const double* yy, double* yd) { kinetics(yy, yd); };
    for (auto _ : state) {
        lsoda_state() = LSODA_STATE{};
        y[0] = 1.0;
        y[1] = 0.0;
        y[2] = 0.0;
        double t = 0.0;
        int istate = 1;
        do {
            if (istate == -1) istate = 2;
            lsoda(rate, kN, y, t, c.tout, 4, rtol, kAtol, 1, istate, 0, rwork.data(), static_cast<int>(rwork.size()),
                  iwork.data(), static_cast<int>(iwork.size()), {}, 2);
        } while (istate == -1);
        if (istate != 2) state.SkipWithError("lsoda did not reach tout");
        benchmark::DoNotOptimize(y);
    }
    record(state, std::string("lsoda ") + c.name,
           {double(iwork[IW_NST - 1]), double(iwork[IW_NFE - 1]), largest_relative_error(y, c)});
}
BENCHMARK(BM_Lsoda)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

#ifdef PELORIN_HAVE_SUNDIALS
int cvode_rhs(realtype, N_Vector y, N_Vector ydot, void*) {
    kinetics(N_VGetArrayPointer(y), N_VGetArrayPointer(ydot));
    return 0;
}

void BM_Cvode(benchmark::State& state) {
    const Case& c = kCases[state.range(0)];
    SUNContext ctx;
    SUNContext_Create(nullptr, &ctx);
    N_Vector y = N_VNew_Serial(kN, ctx);
    N_Vector abstol = N_VNew_Serial(kN, ctx);
    for (int i = 0; i < kN; ++i) NV_Ith_S(abstol, i) = kAtol[i];
    auto set_start = [&] {
        NV_Ith_S(y, 0) = 1.0;
        NV_Ith_S(y, 1) = 0.0;
        NV_Ith_S(y, 2) = 0.0;
    };
    set_start();
    void* mem = CVodeCreate(CV_BDF, ctx);
    CVodeInit(mem, cvode_rhs, 0.0, y);
    CVodeSVtolerances(mem, kRtol, abstol);
    SUNMatrix a = SUNDenseMatrix(kN, kN, ctx);
    SUNLinearSolver ls = SUNLinSol_Dense(y, a, ctx);
    CVodeSetLinearSolver(mem, ls, a);
    CVodeSetMaxNumSteps(mem, 1000000);
    for (auto _ : state) {
        set_start();
        CVodeReInit(mem, 0.0, y);
        realtype t = 0.0;
        if (CVode(mem, c.tout, y, &t, CV_NORMAL) < 0) state.SkipWithError("CVODE did not reach tout");
        benchmark::DoNotOptimize(t);
    }
    long nst = 0, nfe = 0, nfe_jacobian = 0;
    CVodeGetNumSteps(mem, &nst);
    CVodeGetNumRhsEvals(mem, &nfe);
    CVodeGetNumLinRhsEvals(mem, &nfe_jacobian);
    double yv[kN] = {NV_Ith_S(y, 0), NV_Ith_S(y, 1), NV_Ith_S(y, 2)};
    record(state, std::string("CVODE ") + c.name, {double(nst), double(nfe + nfe_jacobian), largest_relative_error(yv, c)});
    CVodeFree(&mem);
    SUNLinSolFree(ls);
    SUNMatDestroy(a);
    N_VDestroy(abstol);
    N_VDestroy(y);
    SUNContext_Free(&ctx);
}
BENCHMARK(BM_Cvode)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
#endif

void print_summary(const bench::SummaryReporter& reporter) {
    std::printf("\nThree-species stiff kinetics, rtol 1e-8, atol (1e-12, 1e-16, 1e-12):\n");
    for (int k = 0; k < 2; ++k) {
        const Case& c = kCases[k];
        const std::string arg = "/" + std::to_string(k);
        const auto lt = reporter.times.find("BM_Lsoda" + arg);
        const auto lo = outcomes.find(std::string("lsoda ") + c.name);
        if (lt == reporter.times.end() || lo == outcomes.end()) continue;
        std::printf("  %-7s lsoda: %10.1f us, %6.0f steps, %6.0f rate evaluations, max relative error %.2e\n", c.name,
                    lt->second, lo->second.steps, lo->second.rate_evaluations, lo->second.error);
        const auto ct = reporter.times.find("BM_Cvode" + arg);
        const auto co = outcomes.find(std::string("CVODE ") + c.name);
        if (ct == reporter.times.end() || co == outcomes.end()) {
            std::printf("          CVODE: not built (SUNDIALS not found)\n");
            continue;
        }
        std::printf("          CVODE: %10.1f us, %6.0f steps, %6.0f rate evaluations, max relative error %.2e\n",
                    ct->second, co->second.steps, co->second.rate_evaluations, co->second.error);
        std::printf("          time ratio lsoda / CVODE: %.2f\n", lt->second / ct->second);
    }
}

}  // namespace

int main(int argc, char** argv) { return pelorin::bench::run_with_summary(argc, argv, print_summary); }

// One call of the lake stage solution (LAK3_FORMULATE: the Newton iteration
// of the stage, a pass over every interface per internal iteration, then
// the final pass adding the seepage terms) on a lake covering layer 1 of a
// 100 x 100 x 2 grid (10,000 vertical interfaces of conductance 1000),
// against Boost.Math's TOMS 748 bracketing root finder solving the same
// stage equation of one transient step, with the same interface sums per
// evaluation and the same closure (1e-4 in stage). Two elevations: the lake
// near a stage of 10 and near 1000 (with 4-byte stages the spacing there is
// 1e-6 and 6e-5). The summary prints the time ratio and the iteration
// counts (internal iterations of the Newton solution, function evaluations
// of TOMS 748). Boost.Math is header-only (Debian: libboost-dev).
#include <benchmark/benchmark.h>

#ifdef PELORIN_HAVE_BOOST_MATH
#include <boost/math/tools/toms748_solve.hpp>
#endif

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "basic/bas5.hpp"
#include "basic/shared_data.hpp"
#include "bench_size.hpp"
#include "bench_summary.hpp"
#include "driver/packages.hpp"
#include "driver/passes.hpp"
#include "driver/run_state.hpp"
#include "driver/startup.hpp"
#include "utilities/fortran_io.hpp"
#include "bench_scratch.hpp"

namespace pelorin::bench {
namespace {

const int N = scaled(100, 5);

// The model files of a lake over the whole top layer, bottom at datum - 2,
// aquifer head datum - 1, start stage datum + 0.5.
void write_model(const std::filesystem::path& dir, double datum) {
    std::filesystem::create_directories(dir);
    auto write = [&](const char* name, const std::string& text) { std::ofstream(dir / name) << text; };
    auto f10 = [](double v) {
        char b[32];
        std::snprintf(b, sizeof b, "%10.4f", v);
        return std::string(b);
    };
    auto i10 = [](int v) {
        char b[32];
        std::snprintf(b, sizeof b, "%10d", v);
        return std::string(b);
    };
    // The solver is not used here, but a run that solves flow must name one.
    write("lake.nam", "LIST 6 lake.lst\nBAS 1 lake.bas\nBCF 11 lake.bcf\nSIP 19 lake.sip\nLK3 -41 lake.lk3\n");
    write("lake.sip", "        50         5\n       1.0    1.0E-6         1       0.0         1\n");
    write("lake.bas", "LAKE STAGE BENCHMARK\nLAKE OVER THE TOP LAYER\n" + i10(2) + i10(N) + i10(N) + i10(1) + i10(4) +
                          "\n\n" + i10(1) + i10(0) + "\nCONSTANT 0\nCONSTANT 1\n" + f10(-999.0) + f10(0.0) + "\nCONSTANT " +
                          f10(datum - 1.0) + "\nCONSTANT " + f10(datum - 1.0) + "\n" + f10(1.0) + i10(1) + f10(1.0) + "\n");
    write("lake.bcf", i10(0) + i10(0) + "\n 3 3\nCONSTANT 1.0\nCONSTANT 100.0\nCONSTANT 100.0\n"
                      "CONSTANT 1.0E-5\nCONSTANT 10.0\nCONSTANT " + f10(datum - 2.0) + "\nCONSTANT 0.01\nCONSTANT 1.0E-5\nCONSTANT " +
                          f10(datum + 8.0) + "\nCONSTANT 1.0E-5\nCONSTANT 10.0\nCONSTANT " + f10(datum - 50.0) +
                          "\nCONSTANT 1.0E-5\nCONSTANT " + f10(datum - 2.0) + "\n");
    write("lake.lk3", i10(1) + i10(0) + "\n" + f10(1.0) + i10(0) + f10(0.0) + "\n" + f10(datum + 0.5) + "\n" + i10(1) + i10(1) +
                          i10(0) + "\nCONSTANT 1\nCONSTANT 0\nCONSTANT 0.1\nCONSTANT 0.0\n    0\n" + f10(0.01) + f10(0.004) +
                          f10(0.0) + f10(0.0) + "\n");
}

// The lake read in this process and started at its first step.
struct LakeBench {
    SharedData s;
    Packages pk;
    RunState state;
    std::filesystem::path previous = std::filesystem::current_path();
    explicit LakeBench(double datum) {
        const auto dir = scratch_folder() /
                         ("lake-stage-" + std::to_string(static_cast<int>(datum)) + "-" + std::to_string(N));
        write_model(dir, datum);
        std::filesystem::current_path(dir);
        fio::reset_for_tests();
        NAME_RUN(s, {"3", "lake.nam"});
        BAS5_DEFINE(s);
        define_pass(s, pk, state);
        read_pass(s, pk, state);
        s.KPER = 1;
        BAS5_READ_PERIOD(s);
        LAK3_READ_PERIOD(s, pk.lak3);
        LAK3_PRINT_CONDUCTANCES(s, pk.lak3, pk.bcf4);
        s.KSTP = 1;
        BAS5_ADVANCE(s);
        LAK3_ADVANCE(s, pk.lak3);
        s.KITER = 1;
    }
    ~LakeBench() {
        fio::close_all();
        fio::reset_for_tests();
        std::filesystem::current_path(previous);
    }
    float stage() { return slice_view(s.ws, s.stream_lake.LAKE_STAGE)(1); }
};

// The stage equation of the step, f(S) = (G - sum C (S - h)) dt / A(S) -
// (S - S0) with theta 1, each evaluation a pass over the interfaces as
// the stage solution makes it.
struct StageEquation {
    LakeBench& b;
    int* evaluations;   // the solver takes the function by value
    double operator()(double stage) {
        ++*evaluations;
        Lak3Package& p = b.pk.lak3;
        Workspaces& ws = b.s.ws;
        View<float> cond = slice_view(ws, p.LAK3_INTERFACE_COND);
        DoubleView hnew = b.s.HNEW();
        double seepage = 0.0, precip = 0.0, evap = 0.0;
        const double a = 100.0 * 100.0;
        for (int e = 1; e <= p.LAK3_INTERFACE_COUNT; ++e) {
            const int n = b.s.node(p.entry(ws, 1, e), p.entry(ws, 2, e), p.entry(ws, 3, e));
            const double h = hnew.get(static_cast<std::size_t>(n));
            seepage -= cond(static_cast<std::size_t>(e)) * (stage - h);
            precip += slice_view(ws, p.LAK3_PRECIP)(1) * a;
            evap += slice_view(ws, p.LAK3_EVAP)(1) * a;
        }
        const double area = slice_view(ws, p.LAK3_AREA)(1);
        const double s0 = slice_view(ws, b.s.stream_lake.LAK3_STAGE_OLD)(1);
        return (precip - evap + seepage) * b.s.DELT / area - (stage - s0);
    }
};

void lake_stage_newton(benchmark::State& state, double datum) {
    LakeBench b(datum);
    for (auto _ : state) {
        LAK3_FORMULATE(b.s, b.pk.lak3);
        benchmark::DoNotOptimize(b.stage());
    }
    // Internal iterations of the last call: the closing listing line.
    state.counters["stage"] = b.stage();
}


#ifdef PELORIN_HAVE_BOOST_MATH
void lake_stage_toms748(benchmark::State& state, double datum) {
    LakeBench b(datum);
    const double low = datum - 2.0, high = datum + 8.0;
    double root = 0.0;
    int evaluations = 0;
    for (auto _ : state) {
        evaluations = 0;
        StageEquation f{b, &evaluations};
        std::uintmax_t iterations = 100;
        const auto r = boost::math::tools::toms748_solve(
            f, low, high, [](double a, double c) { return std::fabs(a - c) <= 1e-4; }, iterations);
        root = 0.5 * (r.first + r.second);
        benchmark::DoNotOptimize(root);
    }
    state.counters["stage"] = root;
    state.counters["evaluations"] = evaluations;
}

#endif

BENCHMARK_CAPTURE(lake_stage_newton, near_10, 10.0)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(lake_stage_newton, near_1000, 1000.0)->Unit(benchmark::kMicrosecond);
#ifdef PELORIN_HAVE_BOOST_MATH
BENCHMARK_CAPTURE(lake_stage_toms748, near_10, 10.0)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(lake_stage_toms748, near_1000, 1000.0)->Unit(benchmark::kMicrosecond);
#endif

// Internal iterations of one Newton solution: the count its closing line
// reports.
int newton_iterations(double datum) {
    LakeBench b(datum);
    LAK3_FORMULATE(b.s, b.pk.lak3);
    fio::flush_all();
    std::ifstream in("lake.lst");
    std::string line;
    int count = -1;
    while (std::getline(in, line))
        if (line.rfind(" ALL LAKES CONVERGED AFTER ", 0) == 0) count = std::stoi(line.substr(27, 3));
    return count;
}

#ifdef PELORIN_HAVE_BOOST_MATH
int toms748_evaluations(double datum) {
    LakeBench b(datum);
    int evaluations = 0;
    std::uintmax_t iterations = 100;
    boost::math::tools::toms748_solve(StageEquation{b, &evaluations}, datum - 2.0, datum + 8.0,
                                      [](double a, double c) { return std::fabs(a - c) <= 1e-4; }, iterations);
    return evaluations;
}
#else
int toms748_evaluations(double) { return 0; }
#endif

}  // namespace
}  // namespace pelorin::bench

int main(int argc, char** argv) {
    using namespace pelorin::bench;
    return run_with_summary(argc, argv, [](SummaryReporter& r) {
        for (const char* at : {"near_10", "near_1000"}) {
            const double datum = std::string(at) == "near_10" ? 10.0 : 1000.0;
            const double newton = r.times["lake_stage_newton/" + std::string(at)];
            const double toms = r.times["lake_stage_toms748/" + std::string(at)];
            std::printf("lake stage %s: LAK3_FORMULATE / TOMS 748 time ratio %.3f; Newton internal iterations %d, "
                        "TOMS 748 evaluations %d\n",
                        at, toms > 0.0 ? newton / toms : 0.0, newton_iterations(datum), toms748_evaluations(datum));
        }
    });
}

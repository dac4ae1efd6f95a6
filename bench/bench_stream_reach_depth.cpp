// Times the reach solution of the streamflow-routing package (depth and
// streambed leakage of one reach, a safeguarded Newton iteration closing on
// DLEAK) on 10,000 reaches: half wide rectangles (ICALC 1), half eight-point
// sections (ICALC 2), with cell heads above the streambed top and below its
// bottom and inflows spread over four decades (fixed seed). Next to it, on
// the rectangles, Boost's TOMS 748 bracketing root finder solves the same
// balance Qm - q(d)/2 - Q(d) = 0, with q(d) = C (d + top - max(h, bottom))
// and Q(d) = f d^(5/3), to a bracket narrower than DLEAK. Conductivities
// grow with the inflow, so that no reach loses all of its flow.
//
// The summary prints the time ratio on the rectangles and the largest
// depth difference between the two.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#include "bench_size.hpp"
#include "bench_summary.hpp"
#include "streams/sfr2/reach_depth.hpp"

#ifdef PELORIN_HAVE_BOOST_MATH
#include <boost/math/tools/toms748_solve.hpp>
#endif

namespace {

using namespace pelorin;

constexpr int REACHES = pelorin::bench::SMOKE ? 200 : 10000;
constexpr float DLEAK = 1.0e-4f;

// Section: banks from 5 down to 2, a trapezoidal channel 6 wide at the bed.
const float SECTION[16] = {0, 10, 20, 22, 28, 30, 40, 50, 5, 4, 2, 0, 0, 2, 4, 5};

struct Reaches {
    std::vector<ReachInput> rectangles, sections;
};

const Reaches& reaches() {
    static const Reaches r = [] {
        Reaches out;
        std::mt19937 gen(20261216u);
        std::uniform_real_distribution<double> exponent(-1.0, 3.0), unit(0.0, 1.0);
        for (int k = 0; k < REACHES; ++k) {
            ReachInput in;
            in.icalc = k % 2 == 0 ? 1 : 2;
            in.length = 100.0f;
            in.top = 95.0f;
            in.bottom = 94.0f;
            in.thickness = 1.0f;
            in.width = 5.0f + 10.0f * static_cast<float>(unit(gen));
            in.slope = 1.0e-4f * static_cast<float>(1.0 + 99.0 * unit(gen));
            in.roughness = 0.03f;
            in.bank_roughness = 0.05f;
            in.section = SECTION;
            in.manning = 1.486f;
            in.dleak = DLEAK;
            in.inflow = std::pow(10.0, exponent(gen));
            // Leakage of a few to some twenty percent of the inflow, so
            // that it never takes all of it.
            in.conductivity = static_cast<float>(2.0e-5 * in.inflow * (0.5 + unit(gen)));
            // Above the top (gaining) or below the bottom (losing).
            in.head = (k / 2) % 2 == 0 ? 95.5 + 2.0 * unit(gen) : 90.0 + 3.0 * unit(gen);
            in.segment = k + 1;
            in.reach = 1;
            (in.icalc == 1 ? out.rectangles : out.sections).push_back(in);
        }
        return out;
    }();
    return r;
}

std::vector<double> reach_depths(const std::vector<ReachInput>& set) {
    std::vector<double> d;
    d.reserve(set.size());
    ReachSolverState state;
    for (const ReachInput& in : set) d.push_back(solve_reach_depth(in, state).depth);
    return d;
}

void BM_ReachSolution(benchmark::State& st) {
    const std::vector<ReachInput>& set = st.range(0) == 1 ? reaches().rectangles : reaches().sections;
    for (auto _ : st) {
        ReachSolverState state;
        double sum = 0.0;
        for (const ReachInput& in : set) sum += solve_reach_depth(in, state).depth;
        benchmark::DoNotOptimize(sum);
    }
    st.counters["reaches"] = static_cast<double>(set.size());
}
BENCHMARK(BM_ReachSolution)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

#ifdef PELORIN_HAVE_BOOST_MATH
// The rectangle's balance solved by TOMS 748 on [0, hi], hi doubled from 1
// until the balance is negative.
double toms748_depth(const ReachInput& in) {
    const double f = static_cast<double>(in.manning) * in.width * std::sqrt(static_cast<double>(in.slope)) /
                     static_cast<double>(in.roughness);
    const double c = static_cast<double>(in.conductivity) * in.width * in.length / in.thickness;
    const double reference = std::max(in.head, static_cast<double>(in.bottom));
    const double qm = in.inflow;
    auto balance = [&](double d) { return qm - c * (d + in.top - reference) / 2.0 - f * std::pow(d, 5.0 / 3.0); };
    double hi = 1.0;
    while (balance(hi) > 0.0) hi *= 2.0;
    if (balance(0.0) <= 0.0) return 0.0;
    std::uintmax_t iterations = 100;
    const auto closed = [](double a, double b) { return std::fabs(b - a) < DLEAK; };
    const auto root = boost::math::tools::toms748_solve(balance, 0.0, hi, closed, iterations);
    return (root.first + root.second) / 2.0;
}

void BM_Toms748(benchmark::State& st) {
    const std::vector<ReachInput>& set = reaches().rectangles;
    for (auto _ : st) {
        double sum = 0.0;
        for (const ReachInput& in : set) sum += toms748_depth(in);
        benchmark::DoNotOptimize(sum);
    }
    st.counters["reaches"] = static_cast<double>(set.size());
}
BENCHMARK(BM_Toms748)->Unit(benchmark::kMicrosecond);
#endif

void print_summary(const pelorin::bench::SummaryReporter& r) {
    std::printf("\nReach depth and leakage, %d reaches, DLEAK %.0e:\n", REACHES, static_cast<double>(DLEAK));
    const auto rect = r.times.find("BM_ReachSolution/1");
    const auto sect = r.times.find("BM_ReachSolution/2");
    if (rect != r.times.end()) std::printf("  reach solution, rectangles: %10.1f us\n", rect->second);
    if (sect != r.times.end()) std::printf("  reach solution, sections:   %10.1f us\n", sect->second);
#ifdef PELORIN_HAVE_BOOST_MATH
    const auto toms = r.times.find("BM_Toms748");
    if (toms != r.times.end()) {
        std::printf("  TOMS 748, rectangles:       %10.1f us\n", toms->second);
        if (rect != r.times.end()) std::printf("  time ratio reach solution / TOMS 748: %.2f\n", rect->second / toms->second);
    }
    const std::vector<double> ours = reach_depths(reaches().rectangles);
    double largest = 0.0;
    for (std::size_t k = 0; k < ours.size(); ++k)
        largest = std::max(largest, std::fabs(ours[k] - toms748_depth(reaches().rectangles[k])));
    std::printf("  largest depth difference on the rectangles: %.3e\n", largest);
#else
    std::printf("  TOMS 748: not built (Boost.Math not found)\n");
#endif
}

}  // namespace

int main(int argc, char** argv) { return pelorin::bench::run_with_summary(argc, argv, print_summary); }

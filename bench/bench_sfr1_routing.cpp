// Times the reach solution of the older streamflow-routing package (depth,
// stage and streambed leakage of each reach, the iteration that
// SFR1_FORMULATE runs per reach, closing on DLEAK) over 10,000 reaches in
// one pass: half wide rectangles (ICALC 1), half eight-point sections
// (ICALC 2), cell heads above the streambed top or below its bottom,
// inflows over four decades (fixed seed). Next to it Boost's TOMS 748
// bracketing root finder solves each reach's depth equation
//   Q(d) = F - C(d) (d + top - max(h, bottom)) / 2,
// with C(d) = K l W / b (ICALC 1) or K l Pw(d) / b (ICALC 2), on the bracket
// [0, hi] (hi the flow depth of F, doubled while the balance is not
// positive) to a bracket narrower than DLEAK. The summary prints the time
// per reach of both, their ratio and the largest depth difference.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "bench_reach_geometries.hpp"
#include "bench_size.hpp"
#include "bench_summary.hpp"
#include "streams/sfr1/sfr1_formulate.hpp"
#include "streams/sfr1/sfr1_routing.hpp"

#ifdef PELORIN_HAVE_BOOST_MATH
#include <boost/math/tools/toms748_solve.hpp>
#endif

namespace {

using namespace pelorin;

constexpr int REACHES = pelorin::bench::SMOKE ? 200 : 10000;
constexpr float DLEAK = 1.0e-4f;

const std::vector<Sfr1Reach>& reaches() {
    static const std::vector<Sfr1Reach> set = pelorin::bench::reach_geometries<Sfr1Reach>(REACHES, DLEAK, 0.2);
    return set;
}

void BM_Sfr1ReachPass(benchmark::State& st) {
    const std::vector<Sfr1Reach>& set = reaches();
    for (auto _ : st) {
        double sum = 0.0;
        for (const Sfr1Reach& r : set) sum += sfr1_reach_solution(r).depth;
        benchmark::DoNotOptimize(sum);
    }
    st.counters["reaches"] = static_cast<double>(set.size());
}
BENCHMARK(BM_Sfr1ReachPass)->Unit(benchmark::kMicrosecond);

#ifdef PELORIN_HAVE_BOOST_MATH
double toms748_depth(const Sfr1Reach& r) {
    const double kl_b = static_cast<double>(r.conductivity * r.length) / r.thickness;
    const double reference = std::max(r.head, static_cast<double>(r.bottom));
    const double f = r.inflow;
    auto balance = [&](double d) {
        double q = 0.0, perimeter = r.width;
        if (r.icalc == 1) {
            q = r.kappa() * std::pow(d, 5.0 / 3.0);
        } else {
            const SectionFlow s = SFR1_XSEC_FLOW(d, r.section, r.manning, r.roughness, r.bank_roughness, r.slope);
            q = s.flow;
            perimeter = s.perimeter;
        }
        return q - (f - 0.5 * kl_b * perimeter * (d + r.top - reference));
    };
    if (balance(0.0) >= 0.0) return 0.0;
    double hi = r.icalc == 1 ? std::pow(f / r.kappa(), 0.6) : 1.0;
    while (balance(hi) <= 0.0) hi *= 2.0;
    std::uintmax_t iterations = 100;
    const auto closed = [](double a, double b) { return std::fabs(b - a) < DLEAK; };
    const auto root = boost::math::tools::toms748_solve(balance, 0.0, hi, closed, iterations);
    return (root.first + root.second) / 2.0;
}

void BM_Toms748(benchmark::State& st) {
    const std::vector<Sfr1Reach>& set = reaches();
    for (auto _ : st) {
        double sum = 0.0;
        for (const Sfr1Reach& r : set) sum += toms748_depth(r);
        benchmark::DoNotOptimize(sum);
    }
    st.counters["reaches"] = static_cast<double>(set.size());
}
BENCHMARK(BM_Toms748)->Unit(benchmark::kMicrosecond);
#endif

void print_summary(const pelorin::bench::SummaryReporter& r) {
    std::printf("\nOlder stream reach pass, %d reaches, DLEAK %.0e:\n", REACHES, static_cast<double>(DLEAK));
    const double ours = r.time("BM_Sfr1ReachPass");
    std::printf("  reach solution: %10.3f us per reach\n", ours / REACHES);
#ifdef PELORIN_HAVE_BOOST_MATH
    const double toms = r.time("BM_Toms748");
    std::printf("  TOMS 748:       %10.3f us per reach\n", toms / REACHES);
    if (ours > 0.0 && toms > 0.0) std::printf("  time ratio reach solution / TOMS 748: %.2f\n", ours / toms);
    double largest = 0.0;
    for (const Sfr1Reach& x : reaches())
        largest = std::max(largest, std::fabs(sfr1_reach_solution(x).depth - toms748_depth(x)));
    std::printf("  largest depth difference: %.3e\n", largest);
#else
    std::printf("  TOMS 748: not built (Boost.Math not found)\n");
#endif
}

}  // namespace

int main(int argc, char** argv) { return pelorin::bench::run_with_summary(argc, argv, print_summary); }

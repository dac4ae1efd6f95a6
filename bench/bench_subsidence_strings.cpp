// The delay-bed strings of one subsidence iteration: 200 x 200 cells with
// two delay systems of 20 nodes, every string assembled (SUB1_ASSEMBLE_STRING)
// and eliminated (SUB1_SOLVE_STRING), beside the same assembly solved by
// LAPACK's sgtsv (partial pivoting) where LAPACK is installed. The summary
// prints the time ratio and the largest difference of the head changes.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "aquifer/sub1.hpp"
#include "bench_size.hpp"
#include "bench_summary.hpp"

#ifdef PELORIN_HAVE_LAPACK
extern "C" void sgtsv_(const int* n, const int* nrhs, float* dl, float* d, float* du, float* b, const int* ldb,
                       int* info);
#endif

namespace pelorin::bench {
namespace bench_subsidence_strings_detail {

constexpr int NN = 20;

// The strings of two systems: heads falling from the aquifer side, a few
// nodes below their preconsolidation heads, boundary heads of each cell.
struct Strings {
    int count = 0;
    std::vector<float> head, head_old, preconsolidation, boundary;
    Sub1Package p;

    explicit Strings(int cells_per_side) {
        count = 2 * cells_per_side * cells_per_side;
        const auto n = static_cast<std::size_t>(count) * NN;
        head.resize(n);
        head_old.resize(n);
        preconsolidation.resize(n);
        boundary.resize(static_cast<std::size_t>(count));
        for (int s = 0; s < count; ++s) {
            boundary[static_cast<std::size_t>(s)] = -1.0f - 0.001f * static_cast<float>(s % 97);
            for (int i = 0; i < NN; ++i) {
                const auto k = static_cast<std::size_t>(s) * NN + static_cast<std::size_t>(i);
                head_old[k] = -0.05f * static_cast<float>(NN - i);
                head[k] = head_old[k] - 0.01f;
                preconsolidation[k] = i % 5 == 0 ? 0.0f : -2.0f;
            }
        }
        p.NN = NN;
        p.SUB_STRING_DIAGONAL.assign(NN, 0.0f);
        p.SUB_STRING_OFFDIAGONAL.assign(NN, 0.0f);
        p.SUB_STRING_RHS.assign(NN, 0.0f);
    }
    void assemble(int s) {
        const auto k = static_cast<std::size_t>(s) * NN;
        SUB1_ASSEMBLE_STRING(p, boundary[static_cast<std::size_t>(s)], 0.1f, 1e-3f / 0.05f, 1e-3f, 1e-2f, 0.05f,
                             head.data() + k, head_old.data() + k, preconsolidation.data() + k, NN);
    }
};

Strings& strings() {
    static Strings s(scaled(200));
    return s;
}

void subsidence_strings_thomas(benchmark::State& state) {
    Strings& s = strings();
    for (auto _ : state) {
        for (int i = 0; i < s.count; ++i) {
            s.assemble(i);
            SUB1_SOLVE_STRING(s.p, NN);
            benchmark::DoNotOptimize(s.p.SUB_STRING_RHS.data());
        }
    }
    state.SetItemsProcessed(state.iterations() * s.count);
}
BENCHMARK(subsidence_strings_thomas)->Unit(benchmark::kMillisecond);

#ifdef PELORIN_HAVE_LAPACK
// The assembled system handed to sgtsv: sub- and super-diagonal copied from
// the couplings (sgtsv overwrites all four arrays).
void solve_with_sgtsv(Sub1Package& p, std::vector<float>& dl, std::vector<float>& du) {
    const int n = NN, nrhs = 1, ldb = NN;
    int info = 0;
    std::copy(p.SUB_STRING_OFFDIAGONAL.begin(), p.SUB_STRING_OFFDIAGONAL.begin() + (NN - 1), dl.begin());
    std::copy(p.SUB_STRING_OFFDIAGONAL.begin(), p.SUB_STRING_OFFDIAGONAL.begin() + (NN - 1), du.begin());
    sgtsv_(&n, &nrhs, dl.data(), p.SUB_STRING_DIAGONAL.data(), du.data(), p.SUB_STRING_RHS.data(), &ldb, &info);
}

void subsidence_strings_sgtsv(benchmark::State& state) {
    Strings& s = strings();
    std::vector<float> dl(NN - 1), du(NN - 1);
    for (auto _ : state) {
        for (int i = 0; i < s.count; ++i) {
            s.assemble(i);
            solve_with_sgtsv(s.p, dl, du);
            benchmark::DoNotOptimize(s.p.SUB_STRING_RHS.data());
        }
    }
    state.SetItemsProcessed(state.iterations() * s.count);
}
BENCHMARK(subsidence_strings_sgtsv)->Unit(benchmark::kMillisecond);

// Largest difference of the head changes of the two solutions, relative to
// the largest change.
double largest_difference() {
    Strings& s = strings();
    std::vector<float> dl(NN - 1), du(NN - 1);
    double worst = 0.0, largest = 0.0;
    for (int i = 0; i < s.count; ++i) {
        s.assemble(i);
        SUB1_SOLVE_STRING(s.p, NN);
        const std::vector<float> thomas = s.p.SUB_STRING_RHS;
        s.assemble(i);
        solve_with_sgtsv(s.p, dl, du);
        for (int k = 0; k < NN; ++k) {
            const auto j = static_cast<std::size_t>(k);
            worst = std::max(worst, static_cast<double>(std::fabs(thomas[j] - s.p.SUB_STRING_RHS[j])));
            largest = std::max(largest, static_cast<double>(std::fabs(thomas[j])));
        }
    }
    return largest > 0.0 ? worst / largest : worst;
}
#endif

}  // namespace bench_subsidence_strings_detail
}  // namespace pelorin::bench

int main(int argc, char** argv) {
    using namespace pelorin::bench;
    using namespace pelorin::bench::bench_subsidence_strings_detail;
    return run_with_summary(argc, argv, [](SummaryReporter& r) {
#ifdef PELORIN_HAVE_LAPACK
        const double own = r.time("subsidence_strings_thomas");
        const double lapack = r.time("subsidence_strings_sgtsv");
        std::printf("subsidence strings (%d of %d nodes): SUB1 elimination / sgtsv time ratio %.3f; "
                    "largest relative difference of the head changes %.2e\n",
                    strings().count, NN, lapack > 0.0 ? own / lapack : 0.0, largest_difference());
#else
        std::printf("subsidence strings (%d of %d nodes): %.3f ms per pass; LAPACK not installed, no sgtsv reference\n",
                    strings().count, NN, r.time("subsidence_strings_thomas"));
#endif
    });
}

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
// A second pair times one whole formulation pass (SFR2_FORMULATE) over a
// network of 2,000 segments of 5 wide-channel reaches (200 in the smoke
// run): blocks of ten segments, each a headwater feeding a chain that
// takes the outlet of the block before as a tributary, with two
// diversions; next to it the same routing (the shared network walk) with
// every reach's depth found by TOMS 748.
//
// The summary prints the time ratios on the rectangles and on the network
// and the largest depth difference between the two on the rectangles.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#include "bench_reach_geometries.hpp"
#include "bench_size.hpp"
#include "bench_summary.hpp"
#include "basic/shared_data.hpp"
#include "streams/sfr2/reach_depth.hpp"
#include "streams/sfr2/sfr2.hpp"
#include "streams/sfr2/sfr2_network.hpp"

#ifdef PELORIN_HAVE_BOOST_MATH
#include <boost/math/tools/toms748_solve.hpp>
#endif

namespace {

using namespace pelorin;

constexpr int REACHES = pelorin::bench::SMOKE ? 200 : 10000;
constexpr float DLEAK = 1.0e-4f;

struct Reaches {
    std::vector<ReachInput> rectangles, sections;
};

const Reaches& reaches() {
    static const Reaches r = [] {
        Reaches out;
        for (const ReachInput& in : pelorin::bench::reach_geometries<ReachInput>(REACHES, DLEAK, 1.0))
            (in.icalc == 1 ? out.rectangles : out.sections).push_back(in);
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

// ---------------------------------------------------------------- a whole network

constexpr int SEGMENTS = pelorin::bench::SMOKE ? 200 : 2000;
constexpr int REACHES_PER_SEGMENT = 5;

// The network laid out directly in the workspaces: one layer of 100
// columns, one cell per reach; heads alternate above the streambed top and
// below its bottom by segment. With the unsaturated zone every water table
// lies 14 below the streambed bottom and each reach has one width cell of
// 3 trailing waves x 5 wave sets over a dry zone (θs 0.35, θr 0.10, ε 3.5,
// Ks 1e-3), in a transient step: the waves move in every pass.
struct Network {
    SharedData s;
    Sfr2Package p;

    explicit Network(bool unsaturated = false) {
        const int nss = SEGMENTS, nstrm = SEGMENTS * REACHES_PER_SEGMENT;
        s.NLAY = 1;
        s.NCOL = 100;
        s.NROW = (nstrm + 99) / 100;
        s.SUBSURFACE_NODE_COUNT = s.TOTAL_NODE_COUNT = s.NCOL * s.NROW;
        Workspaces& ws = s.ws;
        const int cells = s.SUBSURFACE_NODE_COUNT;
        s.IBOUND_AT = ws.reserve_x(cells);
        s.HNEW_AT = ws.reserve_x_double(cells);
        s.HDIAG_AT = ws.reserve_x(cells);
        s.RHS_AT = ws.reserve_x(cells);
        ws.X.assign(static_cast<std::size_t>(ws.X_NEXT_FREE + 10), 0.0f);
        StreamLakeInterface& i = s.stream_lake;
        i.NSS = nss;
        i.NSTRM = nstrm;
        reserve_slice(ws, i.SFR2_REACH_TABLE, 24 * nstrm);
        reserve_slice(ws, i.SFR2_REACH_INDEX, 5 * nstrm);
        reserve_slice(ws, i.SFR2_SEGMENT_TABLE, 26 * nss);
        reserve_slice(ws, i.SFR2_SEGMENT_INDEX, 4 * nss);
        reserve_slice(ws, i.SFR2_OUTFLOW_SEGMENT, nss);
        reserve_slice(ws, i.SFR2_DIVERSION_INDEX, 2 * nss);
        reserve_slice(ws, i.SFR2_SEGMENT_OUTFLOW, nss);
        reserve_slice(ws, i.SFR2_REACH_FLOWS, 5 * nstrm);
        reserve_slice(ws, p.SFR2_DIVERSION_FLOW, nss);
        reserve_slice(ws, p.SFR2_XSECTION, 16 * nss);
        reserve_slice(ws, p.SFR2_FLOW_TABLE, p.SFR2_TABLE_LENGTH * nss);
        reserve_slice(ws, p.SFR2_SEGMENT_DEFINITION_COUNT, nss);
        ws.RX.assign(static_cast<std::size_t>(ws.RX_NEXT_FREE + 10), 0.0f);
        ws.IR.assign(static_cast<std::size_t>(ws.IR_NEXT_FREE + 10), 0);
        ws.RZ.assign(static_cast<std::size_t>(ws.RZ_NEXT_FREE + 10), 0.0);
        p.MANNING_CONSTANT = 1.486f;
        p.DLEAK = DLEAK;
        s.KPER = s.KSTP = s.KITER = 1;
        s.ISS = 1;
        s.DELT = 1.0;
        s.LIST_UNIT = 6;

        SegmentArrays a = sfr2_segment_arrays(s, p);
        for (int seg = 1; seg <= nss; ++seg) {
            const int k = (seg - 1) % 10 + 1;   // place in its block of ten
            int kind = 7, receiver = seg + 1, source = 0;
            if (k == 1) kind = 5;
            if (k == 4) receiver = seg + 2;
            if (k == 5 || k == 10) {
                kind = 6;
                source = seg - 1;
                receiver = 0;
            }
            if (k == 9) receiver = seg + 3 <= nss ? seg + 3 : 0;   // segment 2 of the next block
            a.code(1, seg) = 1;
            a.code(3, seg) = kind;
            a.outflow(static_cast<std::size_t>(seg)) = receiver;
            a.upstream(seg) = source;
            a.iprior(seg) = 0;
            a.value(2, seg) = kind == 5 ? 50.0f : kind == 6 ? 2.0f : 0.0f;
            a.value(9, seg) = 5.0f;
            a.value(16, seg) = 0.03f;
        }
        std::mt19937 gen(20261217u);
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        const View<std::int32_t> ibound = s.IBOUND();
        const DoubleView hnew = s.HNEW();
        for (int l = 1; l <= nstrm; ++l) {
            const int seg = (l - 1) / REACHES_PER_SEGMENT + 1;
            const int node = l;
            i.reach_index(ws, 1, l) = 1;
            i.reach_index(ws, 2, l) = (node - 1) / s.NCOL + 1;
            i.reach_index(ws, 3, l) = (node - 1) % s.NCOL + 1;
            i.reach_index(ws, 4, l) = seg;
            i.reach_index(ws, 5, l) = (l - 1) % REACHES_PER_SEGMENT + 1;
            auto column = [&](int c) -> float& { return i.reach_value(ws, c, l); };
            column(1) = 100.0f;
            column(2) = 1.0e-3f * static_cast<float>(1.0 + 9.0 * unit(gen));
            column(3) = 95.0f;
            column(4) = 94.0f;
            column(5) = 5.0f;
            column(6) = 1.0e-3f;
            column(8) = 1.0f;
            ibound(static_cast<std::size_t>(node)) = 1;
            hnew.set(static_cast<std::size_t>(node), seg % 2 == 0 ? 95.5 + unit(gen) : 90.0 + 3.0 * unit(gen));
            if (unsaturated) hnew.set(static_cast<std::size_t>(node), 80.0);
        }
        if (unsaturated) add_unsaturated_zone();
    }

    void add_unsaturated_zone() {
        Workspaces& ws = s.ws;
        StreamLakeInterface& i = s.stream_lake;
        const int nstrm = i.NSTRM;
        p.SFR2_UZ_ACTIVE = 1;
        p.UZ_TRAILING_WAVES = 3;
        p.UZ_WIDTH_CELLS = 1;
        p.UZ_WAVE_SETS = 5;
        p.UZ_WAVE_SLOTS = 15;
        i.UZ_REACH_DIM = nstrm;
        s.ISS = 0;
        const int slots = nstrm * p.UZ_WAVE_SLOTS;
        reserve_slice(ws, p.SFR2_UZ_VERTICAL_K, nstrm);
        for (DoubleSlice* a : {&p.SFR2_UZ_SAT_CONTENT, &p.SFR2_UZ_RESIDUAL_CONTENT, &p.SFR2_UZ_START_CONTENT,
                               &p.SFR2_UZ_EPSILON, &p.SFR2_UZ_PREV_LEAKAGE})
            reserve_slice(ws, *a, nstrm);
        for (DoubleSlice* a : {&p.SFR2_UZ_WORK_DEPTH, &p.SFR2_UZ_WAVE_DEPTH, &p.SFR2_UZ_WORK_CONTENT,
                               &p.SFR2_UZ_WAVE_CONTENT, &p.SFR2_UZ_WORK_FLUX, &p.SFR2_UZ_WAVE_FLUX,
                               &p.SFR2_UZ_WORK_SPEED, &p.SFR2_UZ_WAVE_SPEED})
            reserve_slice(ws, *a, slots);
        for (DoubleSlice* a : {&p.SFR2_UZ_CELL_RATE_TO_WT, &p.SFR2_UZ_CELL_STORAGE, &p.SFR2_UZ_CELL_STORAGE_CHANGE,
                               &p.SFR2_UZ_CELL_WIDTH, &p.SFR2_UZ_CELL_INFILTRATION, &p.SFR2_UZ_CELL_OLD_RATE,
                               &p.SFR2_UZ_CELL_FLOW_WIDTH})
            reserve_slice(ws, *a, nstrm);
        reserve_slice(ws, p.SFR2_UZ_WAVE_COUNT, nstrm);
        for (IntSlice* a : {&p.SFR2_UZ_WORK_LEAD, &p.SFR2_UZ_WORK_TRAIL_COUNT, &p.SFR2_UZ_WAVE_LEAD,
                            &p.SFR2_UZ_WAVE_TRAIL_COUNT})
            reserve_slice(ws, *a, slots);
        ws.RX.resize(static_cast<std::size_t>(ws.RX_NEXT_FREE + 10), 0.0f);
        ws.IR.resize(static_cast<std::size_t>(ws.IR_NEXT_FREE + 10), 0);
        ws.RZ.resize(static_cast<std::size_t>(ws.RZ_NEXT_FREE + 10), 0.0);
        for (int l = 1; l <= nstrm; ++l) {
            const auto r = static_cast<std::size_t>(l);
            slice_view(ws, p.SFR2_UZ_VERTICAL_K)(r) = 1.0e-3f;
            slice_view(ws, p.SFR2_UZ_SAT_CONTENT)(r) = 0.35;
            slice_view(ws, p.SFR2_UZ_RESIDUAL_CONTENT)(r) = 0.10;
            slice_view(ws, p.SFR2_UZ_EPSILON)(r) = 3.5;
            slice_view(ws, p.SFR2_UZ_CELL_FLOW_WIDTH)(r) = 5.0;
            slice_view(ws, p.SFR2_UZ_WAVE_COUNT)(r) = 1;
            slice_view(ws, p.SFR2_UZ_WAVE_DEPTH)(r) = 14.0;
            for (int k = 1; k <= p.UZ_WAVE_SLOTS; ++k)
                slice_view(ws, p.SFR2_UZ_WAVE_CONTENT)(static_cast<std::size_t>((k - 1) * nstrm + l)) = 0.10;
            i.reach_value(ws, 24, l) = 80.0f;
        }
    }
};

Network& network() {
    static Network n;
    return n;
}
Network& unsaturated_network() {
    static Network n(true);
    return n;
}

void BM_Sfr2Formulate(benchmark::State& st) {
    Network& n = network();
    for (auto _ : st) {
        SFR2_FORMULATE(n.s, n.p);
        benchmark::DoNotOptimize(n.s.ws.RX.data());
    }
    st.counters["reaches"] = static_cast<double>(n.s.stream_lake.NSTRM);
}
BENCHMARK(BM_Sfr2Formulate)->Unit(benchmark::kMicrosecond);

// The same network above deep water tables, the waves beneath every reach
// computed in every pass.
void BM_Sfr2FormulateUnsaturated(benchmark::State& st) {
    Network& n = unsaturated_network();
    for (auto _ : st) {
        SFR2_FORMULATE(n.s, n.p);
        benchmark::DoNotOptimize(n.s.ws.RZ.data());
    }
    st.counters["reaches"] = static_cast<double>(n.s.stream_lake.NSTRM);
}
BENCHMARK(BM_Sfr2FormulateUnsaturated)->Unit(benchmark::kMicrosecond);

#ifdef PELORIN_HAVE_BOOST_MATH
// The same walk down the network with the rectangle's balance solved by
// TOMS 748 in every reach, the leakage limited to the flow.
void route_with_toms748(Network& n) {
    Sfr2Network net(n.s, n.p, Sfr2Pass::Formulate);
    const DoubleView hnew = n.s.HNEW();
    for (int l = 1; l <= n.s.stream_lake.NSTRM; ++l) {
        const double head = hnew.get(static_cast<std::size_t>(l));
        const ReachInput in = net.reach_input(l, net.reach_inflow(l), head, 1);
        const double d = toms748_depth(in);
        const double c = static_cast<double>(in.conductivity) * in.width * in.length / in.thickness;
        const double q = std::min(c * (d + in.top - std::max(in.head, static_cast<double>(in.bottom))), in.inflow);
        net.reach(7, l) = static_cast<float>(d);
        net.reach(9, l) = static_cast<float>(in.inflow - q);
        if (l == n.s.stream_lake.NSTRM) net.store_segment_outflow(net.reach_code(4, l), net.reach(9, l));
    }
}

void BM_NetworkToms748(benchmark::State& st) {
    Network& n = network();
    for (auto _ : st) {
        route_with_toms748(n);
        benchmark::DoNotOptimize(n.s.ws.RX.data());
    }
    st.counters["reaches"] = static_cast<double>(n.s.stream_lake.NSTRM);
}
BENCHMARK(BM_NetworkToms748)->Unit(benchmark::kMicrosecond);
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
    const double formulate = r.time("BM_Sfr2Formulate"), routed = r.time("BM_NetworkToms748");
    std::printf("\nOne formulation pass, %d segments of %d reaches:\n", SEGMENTS, REACHES_PER_SEGMENT);
    std::printf("  SFR2_FORMULATE:            %10.1f us\n", formulate);
    std::printf("  routing with TOMS 748:     %10.1f us\n", routed);
    if (formulate > 0.0 && routed > 0.0) std::printf("  time ratio SFR2_FORMULATE / TOMS 748 routing: %.2f\n", formulate / routed);
    const double waves = r.time("BM_Sfr2FormulateUnsaturated");
    std::printf("  SFR2_FORMULATE, waves on:  %10.1f us\n", waves);
    if (waves > 0.0 && routed > 0.0)
        std::printf("  time ratio SFR2_FORMULATE with waves / TOMS 748 routing: %.2f\n", waves / routed);
#else
    std::printf("  TOMS 748: not built (Boost.Math not found)\n");
#endif
}

}  // namespace

int main(int argc, char** argv) { return pelorin::bench::run_with_summary(argc, argv, print_summary); }

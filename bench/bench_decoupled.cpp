// One groundwater step of 10 s of the V-catchment with a channel reach over
// a confined layer (bench/bench_v_catchment.hpp, write_channel_files) at
// 20 m cells: 81 x 50 overland nodes and 50 channel segments (the smoke
// build at 100 m, 17 x 10 and 10, the grid of the decoupled whole-model
// test). The models run in-process (bench/bench_model_run.hpp: define and
// read passes, period input and step set-up outside the timing); every
// repetition starts the step again from the same heads and surface clock.
//
// BM_CoupledStep: scheme 1, the surface rows solved with the cells in one
//   system (the outer iterations of the step, with its budget and output).
// BM_DecoupledStep: scheme 2, the decoupled passes: the surface rows alone
//   through sub-steps of 2 growing to 10 against the interpolated cell
//   heads, the relaxed step-average exchange as the cells' source, until
//   two passes agree (with the step's budget and output).
// BM_CvodeSurfaceStep (where SUNDIALS is installed): CVODE (BDF, banded
//   difference-quotient Jacobian in an ordering that puts each segment
//   after its row of overland nodes) integrates the semi-discrete surface
//   equations over the step against the cell heads of the step start, held
//   fixed, to a relative tolerance of 1e-6 (absolute 1e-9) on the depths.
//   Its rates are the model's own: the surface rows formulated at the
//   current heads with the storage of a zero-length change removed, the
//   net inflow of each node divided by the storage slope of its row.
// Counters: the outer (or surface) iterations, CVODE's steps and rate
// evaluations, and the largest surface-head difference of each scheme's
// step end from CVODE's. The summary prints the times, their ratios and
// those differences.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "basic/shared_data.hpp"
#include "bench_model_run.hpp"
#include "bench_scratch.hpp"
#include "bench_size.hpp"
#include "bench_summary.hpp"
#include "bench_v_catchment.hpp"
#include "channel/chf1_formulate.hpp"
#include "driver/step_phases.hpp"
#include "overland/olf1_formulate.hpp"
#include "overland/swcpl.hpp"

#ifdef PELORIN_HAVE_SUNDIALS
#include <cvode/cvode.h>
#include <nvector/nvector_serial.h>
#include <sunlinsol/sunlinsol_band.h>
#include <sunmatrix/sunmatrix_band.h>
#endif

namespace pelorin::bench {
namespace {

const v_catchment::Grid GRID{scaled(40, 8), scaled(50, 10)};

const std::filesystem::path& model_folder() {
    static const std::filesystem::path dir = [] {
        const auto d = scratch_folder();
        std::ofstream(d / "vc.pg4") << fields({"500", "100", "0", "0", "0", "0", "0"})
                                    << "    1.0E-6         1       0.0\n";
        for (int scheme : {1, 2}) {
            v_catchment::write_channel_files(d, GRID, scheme);
            const std::string k = std::to_string(scheme);
            std::ofstream(d / ("vc" + k + ".nam"))
                << "LIST 6 vc" << k << ".lst\nBAS 1 vc.bas\nBCF 11 vc.bcf\nATO 22 vc.ato\nPG4 19 vc.pg4\n"
                << "RCH 18 vc.rch\nOLF 25 vc" << k << ".olf\nCHF 26 vc" << k << ".chf\n";
        }
        return d;
    }();
    return dir;
}

int surface_first(const SharedData& s) { return s.SUBSURFACE_NODE_COUNT + 1; }

// The overland depth terms of the conductances from the current heads, as
// after every surface iteration.
void overland_relative_conductances(SharedData& s, Packages& pk) {
    if (s.KRSILOL != 0) OLF1_REL_CONDUCTANCE_GRID(s, pk.olf1);
    else OLF1_REL_CONDUCTANCE_NODES(s, pk.olf1);
}

// The surface heads at the end of each scheme's step, for the comparison
// with CVODE's (empty until that scheme's case has run).
std::vector<double> coupled_end, decoupled_end;

// The first step of a model, repeatable: the heads of all nodes and the
// surface clock go back to those of the step start before every attempt.
class StepRun {
public:
    explicit StepRun(const std::string& name)
        : run_(model_folder(), name), start_(run_.heads()), coupling_(run_.pk.swcpl) {}
    bool step() {
        SharedData& s = run_.s;
        s.HNEW().copy_from(start_.data());
        run_.pk.swcpl = coupling_;
        overland_relative_conductances(s, run_.pk);
        s.CONVERGED_FLAG = 0;
        attempt(s, run_.pk, run_.run);
        return s.CONVERGED_FLAG == 1;
    }
    std::vector<double> surface_heads() {
        const std::vector<double> h = run_.heads();
        return {h.begin() + surface_first(run_.s) - 1, h.end()};
    }
    SharedData& s() { return run_.s; }

private:
    ModelRun run_;
    std::vector<double> start_;
    SurfaceCoupling coupling_;
};

void BM_CoupledStep(benchmark::State& state) {
    StepRun r("vc1");
    bool converged = false;
    for (auto _ : state) converged = r.step();
    if (!converged) state.SkipWithError("the coupled step did not converge");
    state.counters["outer_iterations"] = r.s().KITER;
    coupled_end = r.surface_heads();
}

void BM_DecoupledStep(benchmark::State& state) {
    StepRun r("vc2");
    bool converged = false;
    for (auto _ : state) converged = r.step();
    if (!converged) state.SkipWithError("the decoupled step did not converge");
    state.counters["passes"] = r.s().DECOUPLED_PASS_KEPT;
    decoupled_end = r.surface_heads();
}

BENCHMARK(BM_CoupledStep)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecoupledStep)->Unit(benchmark::kMillisecond);

#ifdef PELORIN_HAVE_SUNDIALS
// The semi-discrete surface equations of the decoupled model against the
// cell heads of the step start (which the model run holds in HNEW and HOLD
// alike). The unknowns are the depths of the active surface nodes above
// their beds, row by row: the overland nodes of a row, then the segment
// beneath its middle node.
class SurfaceEquations {
public:
    explicit SurfaceEquations(ModelRun& r) : r_(r) {
        SharedData& s = r.s;
        const int nc = GRID.columns(), olf = s.OLF_NODE_COUNT, first = surface_first(s);
        const std::vector<double> z = v_catchment::bed(GRID);
        const View<std::int32_t> ib = s.IBOUND();
        auto add = [&](int g, double base) {
            if (ib(static_cast<std::size_t>(g)) <= 0) return;
            node_.push_back(g);
            base_.push_back(base);
        };
        for (int i = 1; i <= GRID.rows; ++i) {
            const auto row = static_cast<std::size_t>((i - 1) * nc);
            for (int j = 1; j <= nc; ++j) add(first - 1 + (i - 1) * nc + j, z[row + static_cast<std::size_t>(j - 1)]);
            add(first - 1 + olf + i, z[row + static_cast<std::size_t>(GRID.hill)] - 0.5);
        }
        std::vector<int> position(static_cast<std::size_t>(s.TOTAL_NODE_COUNT) + 1, -1);
        for (std::size_t k = 0; k < node_.size(); ++k)
            position[static_cast<std::size_t>(node_[k])] = static_cast<int>(k);
        for (std::size_t k = 0; k < node_.size(); ++k) {
            const int g = node_[k];
            for (int p = s.NR_IA[static_cast<std::size_t>(g - 1)]; p < s.NR_IA[static_cast<std::size_t>(g)]; ++p) {
                const int q = position[static_cast<std::size_t>(s.NR_JA[static_cast<std::size_t>(p - 1)])];
                if (q >= 0) bandwidth_ = std::max(bandwidth_, std::abs(q - static_cast<int>(k)));
            }
        }
        r0_.resize(node_.size());
        r1_.resize(node_.size());
    }
    std::size_t size() const { return node_.size(); }
    int bandwidth() const { return bandwidth_; }
    double base(std::size_t k) const { return base_[k]; }
    int node(std::size_t k) const { return node_[k]; }

    // dy/dt: the net inflow of each row over the slope of its storage, both
    // from the model's formulation over a change of unit length (the storage
    // slope from the start heads lowered by PERTURBATION).
    void rates(const double* y, double* ydot) {
        SharedData& s = r_.s;
        const double delt = s.DELT;
        s.DELT = 1.0;
        for (std::size_t k = 0; k < node_.size(); ++k) {
            const auto g = static_cast<std::size_t>(node_[k]);
            s.HNEW().set(g, base_[k] + y[k]);
            s.HOLD().set(g, base_[k] + y[k]);
        }
        residuals(r0_);
        for (std::size_t k = 0; k < node_.size(); ++k)
            s.HOLD().set(static_cast<std::size_t>(node_[k]), base_[k] + y[k] - PERTURBATION);
        residuals(r1_);
        s.DELT = delt;
        for (std::size_t k = 0; k < node_.size(); ++k) ydot[k] = -r0_[k] * PERTURBATION / (r1_[k] - r0_[k]);
        ++evaluations;
    }
    long evaluations = 0;

private:
    static constexpr double PERTURBATION = 1e-6;

    // NR_RHS - NR_A h of the unknowns' rows, as a surface iteration of the
    // decoupled pass formulates them.
    void residuals(std::vector<double>& out) {
        SharedData& s = r_.s;
        Packages& pk = r_.pk;
        overland_relative_conductances(s, pk);
        SWCPL_OLF_EXCHANGE_TERMS(s, pk.olf1, pk.ifl1, pk.swcpl.clock.period_time);
        SWCPL_CHF_EXCHANGE_TERMS(s, pk.chf1, pk.ifl1, pk.swcpl.clock.period_time);
        OLF1_FORMULATE(s, pk.olf1, pk.ifl1, pk.rsf4);
        CHF1_FORMULATE(s, pk.chf1, pk.ifl1, pk.rsf4);
        SWCPL_OLF_ADD_GW_TERMS(s, pk.olf1);
        SWCPL_CHF_ADD_GW_TERMS(s, pk.chf1);
        const DoubleView h = s.HNEW(), rhs = s.NR_RHS();
        for (std::size_t k = 0; k < node_.size(); ++k) {
            const int g = node_[k];
            double sum = 0.0;
            for (int p = s.NR_IA[static_cast<std::size_t>(g - 1)]; p < s.NR_IA[static_cast<std::size_t>(g)]; ++p)
                sum += s.NR_A[static_cast<std::size_t>(p - 1)] *
                       h.get(static_cast<std::size_t>(s.NR_JA[static_cast<std::size_t>(p - 1)]));
            out[k] = rhs.get(static_cast<std::size_t>(g)) - sum;
        }
    }

    ModelRun& r_;
    std::vector<int> node_;
    std::vector<double> base_, r0_, r1_;
    int bandwidth_ = 0;
};

int cvode_rates(realtype, N_Vector y, N_Vector ydot, void* data) {
    static_cast<SurfaceEquations*>(data)->rates(N_VGetArrayPointer(y), N_VGetArrayPointer(ydot));
    return 0;
}

double largest_difference(const std::vector<double>& a, const std::vector<double>& b) {
    if (a.size() != b.size()) return -1.0;
    double d = 0.0;
    for (std::size_t i = 0; i < a.size(); ++i) d = std::max(d, std::fabs(a[i] - b[i]));
    return d;
}

void BM_CvodeSurfaceStep(benchmark::State& state) {
    ModelRun r(model_folder(), "vc2");
    SurfaceEquations eq(r);
    const auto n = static_cast<sunindextype>(eq.size());
    SUNContext ctx;
    SUNContext_Create(nullptr, &ctx);
    N_Vector y = N_VNew_Serial(n, ctx);
    auto set_start = [&] {
        for (std::size_t k = 0; k < eq.size(); ++k)
            NV_Ith_S(y, static_cast<sunindextype>(k)) =
                r.s.HNEW().get(static_cast<std::size_t>(eq.node(k))) - eq.base(k);
    };
    set_start();
    void* mem = CVodeCreate(CV_BDF, ctx);
    CVodeInit(mem, cvode_rates, 0.0, y);
    CVodeSStolerances(mem, 1e-6, 1e-9);
    CVodeSetUserData(mem, &eq);
    CVodeSetMaxNumSteps(mem, 100000);
    SUNMatrix a = SUNBandMatrix(n, eq.bandwidth(), eq.bandwidth(), ctx);
    SUNLinearSolver ls = SUNLinSol_Band(y, a, ctx);
    CVodeSetLinearSolver(mem, ls, a);
    const double delt = r.s.DELT;
    for (auto _ : state) {
        set_start();
        CVodeReInit(mem, 0.0, y);
        realtype t = 0.0;
        if (CVode(mem, delt, y, &t, CV_NORMAL) < 0) state.SkipWithError("CVODE did not reach the step end");
        benchmark::DoNotOptimize(t);
    }
    long steps = 0;
    CVodeGetNumSteps(mem, &steps);
    state.counters["steps"] = static_cast<double>(steps);
    state.counters["rate_evaluations"] = static_cast<double>(eq.evaluations) / static_cast<double>(state.iterations());
    // The surface heads in node order, beside each scheme's.
    std::vector<double> heads(static_cast<std::size_t>(r.s.TOTAL_NODE_COUNT - r.s.SUBSURFACE_NODE_COUNT));
    for (std::size_t k = 0; k < eq.size(); ++k)
        heads[static_cast<std::size_t>(eq.node(k) - surface_first(r.s))] =
            eq.base(k) + NV_Ith_S(y, static_cast<sunindextype>(k));
    state.counters["coupled_head_difference"] = largest_difference(coupled_end, heads);
    state.counters["decoupled_head_difference"] = largest_difference(decoupled_end, heads);
    CVodeFree(&mem);
    SUNLinSolFree(ls);
    SUNMatDestroy(a);
    N_VDestroy(y);
    SUNContext_Free(&ctx);
}
BENCHMARK(BM_CvodeSurfaceStep)->Unit(benchmark::kMillisecond);
#endif

}  // namespace
}  // namespace pelorin::bench

int main(int argc, char** argv) {
    return pelorin::bench::run_with_summary(argc, argv, [](const pelorin::bench::SummaryReporter& r) {
        const double coupled = r.time("BM_CoupledStep"), decoupled = r.time("BM_DecoupledStep"),
                     cvode = r.time("BM_CvodeSurfaceStep");
        std::printf("\nOne step of 10 s of the V-catchment with a channel reach (ms):\n");
        std::printf("  coupled (scheme 1)   %10.3f\n  decoupled (scheme 2) %10.3f\n", coupled, decoupled);
        if (coupled > 0.0 && decoupled > 0.0) std::printf("  decoupled / coupled  %10.3f\n", decoupled / coupled);
        if (cvode <= 0.0) {
            std::printf("  CVODE: not built (SUNDIALS not found)\n");
            return;
        }
        std::printf("  CVODE surface step   %10.3f\n", cvode);
        if (decoupled > 0.0) std::printf("  CVODE / decoupled    %10.3f\n", cvode / decoupled);
        if (coupled > 0.0) std::printf("  CVODE / coupled      %10.3f\n", cvode / coupled);
        std::printf("  largest surface-head difference from CVODE's: decoupled %.3e, coupled %.3e\n",
                    r.counter("BM_CvodeSurfaceStep", "decoupled_head_difference"),
                    r.counter("BM_CvodeSurfaceStep", "coupled_head_difference"));
    });
}

#pragma once
// A model written to a folder, run in-process the way the driver runs it:
// start-up without banner and pause, the define and read passes, the input
// of stress period 1 and the set-up of its first step, all outside the
// timing; then the outer iterations of that step, repeatable from the same
// starting heads. The system of the first outer iteration can be exported
// in MatrixMarket form for the reference solvers (from a run whose solver,
// PCG4, leaves NR_A and NR_RHS as they were assembled).
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "basic/bas5.hpp"
#include "basic/shared_data.hpp"
#include "bench_exported_system.hpp"
#include "driver/packages.hpp"
#include "driver/passes.hpp"
#include "driver/run_state.hpp"
#include "driver/startup.hpp"
#include "driver/step_phases.hpp"
#include "utilities/fortran_io.hpp"

namespace pelorin::bench {

class ModelRun {
public:
    // The run of `name`.nam in `folder` (start mode 3).
    ModelRun(const std::filesystem::path& folder, const std::string& name)
        : folder_(folder), previous_(std::filesystem::current_path()) {
        std::filesystem::current_path(folder);
        NAME_RUN(s, {"3", name + ".nam"});
        BAS5_DEFINE(s);
        define_pass(s, pk, run);
        read_pass(s, pk, run);
        s.KPER = 1;
        read_period_input(s, pk, run);
        s.KSTP = 1;
        step_start(s, pk, run);
        attempt_set_up(s, pk);
        per_step_updates(s, pk, run);
        reserved_iterations_ = s.MXITER;
        start_.resize(static_cast<std::size_t>(s.TOTAL_NODE_COUNT));
        s.HNEW().copy_to(start_.data());
    }
    ~ModelRun() {
        fio::flush_all();
        fio::reset_for_tests();
        std::filesystem::current_path(previous_);
    }
    ModelRun(const ModelRun&) = delete;
    ModelRun& operator=(const ModelRun&) = delete;

    // The outer iterations of the step from its starting heads, at most
    // `limit` of them; true when they closed. The per-iteration records of
    // the step were reserved for the MXITER of the solver input: a larger
    // limit would write past them.
    bool iterate(int limit) {
        if (limit > reserved_iterations_)
            throw std::invalid_argument("ModelRun::iterate: " + std::to_string(limit) +
                                        " iterations, the solver input reserves " +
                                        std::to_string(reserved_iterations_));
        s.HNEW().copy_from(start_.data());
        s.MXITER = limit;
        s.CONVERGED_FLAG = 0;
        flow_iterations(s, pk, run);
        return s.CONVERGED_FLAG == 1;
    }
    std::vector<double> heads() {
        std::vector<double> h(start_.size());
        s.HNEW().copy_to(h.data());
        return h;
    }

#ifdef PELORIN_HAVE_EIGEN
    // The system of the first outer iteration over the active nodes, written
    // to `stem`_a.mtx, _b.mtx and _x0.mtx in the model's folder and read back.
    ReducedSystem export_first_system(const std::string& stem) {
        iterate(1);
        const std::string at = (folder_ / stem).string();
        const int n = s.TOTAL_NODE_COUNT;
        test::write_matrix_market(at + "_a.mtx", n, s.NR_IA, s.NR_JA, s.NR_A);
        std::vector<double> b(static_cast<std::size_t>(n));
        s.NR_RHS().copy_to(b.data());
        test::write_matrix_market_vector(at + "_b.mtx", b);
        test::write_matrix_market_vector(at + "_x0.mtx", start_);
        std::vector<bool> active(static_cast<std::size_t>(n));
        const View<std::int32_t> ib = s.IBOUND();
        for (int k = 1; k <= n; ++k) active[static_cast<std::size_t>(k - 1)] = ib(static_cast<std::size_t>(k)) > 0;
        return reduced_system(at + "_a.mtx", at + "_b.mtx", at + "_x0.mtx", active);
    }
#endif

    SharedData s;
    Packages pk;
    RunState run;

private:
    std::filesystem::path folder_, previous_;
    std::vector<double> start_;
    int reserved_iterations_ = 0;
};

}  // namespace pelorin::bench

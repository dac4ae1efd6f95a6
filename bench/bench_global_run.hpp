#pragma once
// A cell model (bench_cell_model.hpp) as the solvers of the global sparse
// system take it.
#include <algorithm>
#include <string>
#include <vector>

#include "basic/shared_data.hpp"
#include "bench_cell_model.hpp"
#include "newton/global_system.hpp"
#include "utilities/fortran_io.hpp"

namespace pelorin::bench {

// The model in the shared data of a run of a global-system solver: the
// basic arrays defined from `input` (the solver file), the solver's define
// step left to the derived run, then the model placed in X, the pattern
// built, and the grid rows loaded at the starting heads.
struct GlobalSolverRun {
    SharedData s;
    const CellModel& m;

    GlobalSolverRun(const CellModel& model, const std::string& input, const std::string& input_name) : m(model) {
        bench::define_bench_run(s, m, input, input_name);
        s.ISS = 1;
        s.HPREV_AT = s.ws.reserve_x_double(m.cells());
    }
    GlobalSolverRun(const GlobalSolverRun&) = delete;
    GlobalSolverRun& operator=(const GlobalSolverRun&) = delete;
    ~GlobalSolverRun() { fio::reset_for_tests(); }

    // After the solver's define step: X sized, the model in it, the pattern.
    void place_model() {
        s.ws.X.assign(static_cast<std::size_t>(s.ws.X_NEXT_FREE) + 10, 0.0f);
        std::copy(m.ibound.begin(), m.ibound.end(), s.IBOUND().begin());
        std::copy(m.cond_row.begin(), m.cond_row.end(), s.COND_ROW().begin());
        std::copy(m.cond_col.begin(), m.cond_col.end(), s.COND_COL().begin());
        std::copy(m.cond_vert.begin(), m.cond_vert.end(), s.COND_VERT().begin());
        reset_heads();
        UTIL_NR_BUILD_STRUCTURE(s);
        s.NR_FIRST_ROW() = 1;
        s.NR_LAST_ROW() = m.cells();
    }
    void reset_heads() { s.HNEW().copy_from(m.start.data()); }
    // The flow package's terms and their grid rows at the present heads
    // (the factorisation of PCG5 rescales NR_A, so every solve needs them).
    void load() {
        std::copy(m.hdiag.begin(), m.hdiag.end(), s.HDIAG().begin());
        std::copy(m.rhs.begin(), m.rhs.end(), s.RHS().begin());
        UTIL_NR_LOAD_GW_COEFFICIENTS(s);
    }
    // The outer iterations of the steady step with `solve` after each load;
    // the number of them.
    template <class Solve>
    int iterate(Solve solve) {
        for (s.KITER = 1; s.KITER <= s.MXITER; ++s.KITER) {
            load();
            solve();
            if (s.CONVERGED_FLAG != 0) break;
        }
        return s.KITER;
    }
    std::vector<double> heads() {
        std::vector<double> h(m.cells());
        s.HNEW().copy_to(h.data());
        return h;
    }
};

}  // namespace pelorin::bench

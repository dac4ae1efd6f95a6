#pragma once
// A grid laid out in the shared data for the tests of the global system:
// HNEW, HOLD, IBOUND and the cell arrays of a model, HPREV, and NR_RHS for
// every node, with X allocated; the pattern is built on request.
#include <cstdint>
#include <vector>

#include "basic/shared_data.hpp"
#include "newton/global_system.hpp"
#include "support/solver_models.hpp"

namespace pelorin::test {

struct GlobalSystemFixture {
    SharedData s;

    // A model of ncol x nrow x nlay cells, all active, conductances 0.
    GlobalSystemFixture(int ncol, int nrow, int nlay)
        : GlobalSystemFixture(uniform_model("grid", ncol, nrow, nlay, 0.0f, 0.0)) {}
    explicit GlobalSystemFixture(const CellModel& m) {
        define_model_grid(s, m);
        const int n = m.cells();
        s.HPREV_AT = s.ws.reserve_x_double(n);
        s.NR_RHS_AT = s.ws.reserve_x_double(n);
        load_model(s, m);
    }

    void build(int ibono = 0) {
        s.IBONO = ibono;
        UTIL_NR_BUILD_STRUCTURE(s);
    }
    // The columns of row k, diagonal first.
    std::vector<int> row(int k) const {
        return {s.NR_JA.begin() + (s.NR_IA[k - 1] - 1), s.NR_JA.begin() + (s.NR_IA[k] - 1)};
    }
    // The values of row k.
    std::vector<double> values(int k) const {
        return {s.NR_A.begin() + (s.NR_IA[k - 1] - 1), s.NR_A.begin() + (s.NR_IA[k] - 1)};
    }
};

}  // namespace pelorin::test

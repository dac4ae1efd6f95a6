// The overland input fixture: a 4 x 3 overland grid over one layer (DELR 10,
// 20, 10, 40 by column, DELC 5, 10, 20 by row), Manning roughness 0.05 in
// columns 1 and 2 and 0.1 in columns 3 and 4 for flow along rows and 0.05
// for flow between rows, bed 12 less the datum adjustment 2, node 6
// inactive and node 4 fixed, ISCHEME 1, arrays by period (IVPAROL 1). The
// driver's define and read passes and the period input of both stress
// periods run in process; the time steps need the overland formulation.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "driver/passes.hpp"
#include "support/flow_model_run.hpp"
#include "support/listing_check.hpp"
#include "utilities/fortran_io.hpp"

namespace pelorin::test {
namespace {

const char* FIXTURE = "tests/models/olf_input";
constexpr double WET_START = static_cast<double>(1.001e-6f);

struct OverlandRun {
    FlowModelRun run;
    explicit OverlandRun(const std::function<void(const std::filesystem::path&)>& edit = {}) : run(FIXTURE, edit) {
        run.start({"3", "o.nam"});
    }
    void period(int kper) {
        run.s.KPER = kper;
        read_period_input(run.s, run.pk, run.state);
        fio::flush_all();
    }
    std::vector<std::string> listing() {
        fio::flush_all();
        return trimmed_lines(run.path("o.lst"));
    }
    OverlandPackage& p() { return run.pk.olf1; }
    double plane(int plane, int k) { return run.s.OLF_STATIC_PLANE(plane).get(static_cast<std::size_t>(k)); }
    double head(int k) { return run.s.HNEW().get(static_cast<std::size_t>(12 + k)); }
    double old_head(int k) { return run.s.HOLD().get(static_cast<std::size_t>(12 + k)); }
    int activity(int k) { return run.s.IBOUND()(static_cast<std::size_t>(12 + k)); }
};

TEST(OlfInput, Dump) {
    OverlandRun o;
    o.period(1);
    o.period(2);
    ADD_FAILURE() << joined(o.listing());
}

}  // namespace
}  // namespace pelorin::test

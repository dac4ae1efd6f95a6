// pelorin: three-dimensional groundwater flow, surface water and transport.
#include <memory>
#include <string>
#include <vector>

#include "basic/budget_warnings.hpp"
#include "basic/shared_data.hpp"
#include "driver/run.hpp"
#include "solvers/amg_backend.hpp"
#include "utilities/fortran_io.hpp"
#include "utilities/stop.hpp"

int main(int argc, char** argv) {
    using namespace pelorin;
    const std::vector<std::string> args(argv + 1, argv + argc);
    int status = EXIT_NORMAL;
    auto shared = std::make_unique<SharedData>();
    try {
        run_simulation(*shared, args);
    } catch (const RunStop& stop) {
        status = stop.status();
        fio::echo_stop_message();  // the reason on the console too, when it went to the listing alone
        BUDGET_MISSES_SUMMARY(*shared);  // a run that stops says too which of its budgets missed
    }
    amg_library_finish();  // the multigrid library's run-time, when a solve started it
    fio::close_all();
    return status;
}

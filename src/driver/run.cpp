// The run: the phases in their fixed order.
#include "driver/run.hpp"

#include <new>

#include "basic/bas5.hpp"
#include "driver/startup.hpp"
#include "utilities/fortran_io.hpp"
#include "utilities/stop.hpp"

namespace pelorin {

void allocate_x(SharedData& s) {
    Workspaces& ws = s.ws;
    ws.X_NEXT_FREE += 10;
    const int elements = ws.X_NEXT_FREE;
    try {
        ws.X.assign(elements > 0 ? static_cast<std::size_t>(elements) : 0, 0.0f);
    } catch (const std::bad_alloc&) {
        fio::check_write(fio::write(s.LIST_UNIT,
                                    "(1X,'ERROR - Allocating Memory'/"
                                    "'   Attempted to allocate for X Array of ',I10,' Elements'/"
                                    "'   Memory Error: ',I5)",
                                    elements, 1));
        stop_run(EXIT_INPUT_ERROR, "X allocation failed");
    }
    fio::check_write(fio::write(s.LIST_UNIT, "(1X,'!!!X ARRAY Allocated for ',I10,' Elements')", elements));
}

void run_simulation(SharedData& s, const std::vector<std::string>& args) {
    START_UP(s, args);
    // Define pass (so far the basic model only).
    BAS5_ALLOCATE(s);
    s.NONZERO_IBOUND_COUNT = 0;
    s.NONZERO_IBOUNDOL_COUNT = 0;
    BAS5_COUNT_ACTIVE_NODES(s);
    allocate_x(s);
    // Read pass (so far the basic model only).
    s.FIXED_HEAD_CELL_COUNT = 0;
    BAS5_READ_STATIC(s);
}

}  // namespace pelorin

/*
 * Stops a run whose input turns on two solver packages, after naming both on the listing and in
 * the stop message.
 */
#include "solvers/solver_choice.hpp"

#include <string>

#include "basic/slots.hpp"
#include "solvers/cell_solver_common.hpp"
#include "utilities/stop.hpp"

namespace pelorin {

namespace {

std::string keyword(int slot) {
    // Slots count from 1, the table from 0.
    std::string k = PACKAGE_NAME_TABLE[slot - 1];
    // For a name of blanks only the search gives npos, and npos + 1 wraps to 0, so the whole
    // string is erased.
    k.erase(k.find_last_not_of(' ') + 1);
    return k;
}

}  // namespace

void SOLVER_CHECK_SINGLE(SharedData& s) {
    static constexpr int SOLVER_SLOTS[] = {slots::SIP, slots::DE4, slots::SOR, slots::PG2,
                                             slots::PG4, slots::LMG, slots::PG5};
    int first = 0;
    for (int slot : SOLVER_SLOTS) {
        if (s.iunit(slot) <= 0) continue;
        if (first == 0) {
            first = slot;
            continue;
        }
        const std::string a = keyword(first), b = keyword(slot);
        solver_write(s.LIST_UNIT,
                     "(1X,'SOLVER PACKAGES ',A,' AND ',A,' ARE BOTH ON: ONLY ONE SOLVER PACKAGE "
                     "MAY BE USED IN A RUN.  STOPPING!')",
                     a, b);
        stop_run(EXIT_INPUT_ERROR, "more than one solver package: " + a + " and " + b);
    }
}

}  // namespace pelorin

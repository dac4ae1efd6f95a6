// The normal end of a run, in its fixed order.
#include "aquifer/tlk1.hpp"
#include "basic/budget_warnings.hpp"
#include "basic/slots.hpp"
#include "driver/decisions.hpp"
#include "driver/passes.hpp"
#include "streams/gage/gage.hpp"
#include "utilities/fortran_io.hpp"
#include "utilities/opener.hpp"

namespace pelorin {

void end_of_run(SharedData& s, Packages& pk, RunState& run) {
    auto on = [&s](int slot) { return s.iunit(slot) >= 1; };

    /*  1 SUB */ if (on(slots::SUB)) {
                     SUB1_SAVE_RESTART(s, pk.sub1);
                     if (on(slots::SUB)) SUB1_DEALLOCATE(s, pk.sub1);
                 }
    /*  2 TLK */ if (on(slots::TLK)) TLK1_SAVE_RESTART(s, pk.tlk1);
                 BUDGET_MISSES_SUMMARY(s);  // the budgets that missed, before the closing lines
    /*  3, 4  */ write_simulation_time(s, elapsed_seconds(run));
    /*  5     */ s.ws = Workspaces{};
    /*  6     */ UTIL_RUN_STAMP(1);
    /*  7 - 9 */ close_package_units(s);
                 GAGE_CLOSE_FILES(pk.gage);
    /* 10     */ write_end_of_simulation(s);
    /* 11     */ fio::close(s.LIST_UNIT);
}

}  // namespace pelorin

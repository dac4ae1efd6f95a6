/*
 * Brings the Newton options a solver has read into range, prints them and reserves the storage the
 * iterations will use. The order matters: validation settles the Newton and backtracking flags
 * that the echo and the reservation then read. Slice starts are kept in the shared data, and the
 * sequence of reservations decides the layout of X. A separate check stops a run whose fixed set
 * of active nodes conflicts with rewetting.
 */
#include "newton/nr_options.hpp"

#include <new>
#include <string>

#include "basic/slots.hpp"
#include "solvers/cell_solver_common.hpp"
#include "utilities/stop.hpp"

namespace pelorin {

namespace {

void validate_options(SharedData& s) {
    s.NR_PERTURBATION = 1.0e-6f;
    // NR_FLAG must be cleared before IBACKTR is derived from it below.
    if (s.iunit(slots::SIP) >= 1 || s.iunit(slots::SOR) >= 1 || s.iunit(slots::PG2) >= 1) s.NR_FLAG = 0;
    if (s.BFACT < 1.0e-6f || s.BFACT > 0.999999f) s.BFACT = 0.2f;
    // A RESRED of 0 becomes 1e15, which is above the 1e14 limit of the next line and so switches
    // backtracking off.
    if (s.RESRED < 1.0e-6f) s.RESRED = 1.0e15f;
    s.IBACKTR = (s.RESRED < 1.0e14f && s.NR_FLAG == 1) ? 1 : 0;
}

void echo_options(const SharedData& s) {
    const int list = s.LIST_UNIT;
    if (s.NR_FLAG != 0) {
        solver_write(list, "('0FLOW SOLVER USES N-R METHOD')");
        solver_write(list, "(1X,4X,'     BACKTRACKING INDEX (IBACKTR)  =',I9)", s.IBACKTR);
    }
    if (s.IBACKTR == 1) {
        solver_write(list, "(1X,4X,'     BACKTRACKING FACTOR  (BFACT)  =',E15.5)", s.BFACT);
        solver_write(list, "(1X,3X,'RESIDUAL REDUCTION FACTOR (RESRED)  =',E15.5)", s.RESRED);
    }
    solver_write(list, "(1X,42X,'INDEX FOR BOTTOM DAMPING (IDMPBOT) =',I10)", s.IDMPBOT);
}

void reserve_common_slices(SharedData& s, int rhs_elements_per_node) {
    Workspaces& ws = s.ws;
    const int mx = s.MXITER;
    if (s.iunit(slots::LMG) == 0) s.NR_RHS_AT = ws.reserve_x(rhs_elements_per_node * s.TOTAL_NODE_COUNT);
    s.ITER_MAX_HEAD_CHANGE_AT = ws.reserve_x(mx);
    s.ITER_MAX_CHANGE_CELL_AT = ws.reserve_x(3 * mx);
    if (s.OLF_NODE_COUNT >= 1) {
        s.OLF_ITER_MAX_CHANGE_AT = ws.reserve_x(mx);
        s.OLF_ITER_MAX_CHANGE_NODE_AT = ws.reserve_x(2 * mx);
        s.OLF_RECORD_LENGTH = mx;
    } else {
        // Without overland nodes the starts still get a valid position, 1, and the record length
        // of 0 marks that nothing is stored.
        s.OLF_ITER_MAX_CHANGE_AT = s.OLF_ITER_MAX_CHANGE_NODE_AT = 1;
        s.OLF_RECORD_LENGTH = 0;
    }
    // The callers reserve for the channel count raised to at least 1.
    if (s.MXCHN_DIM >= 1) {
        s.CHF_ITER_MAX_CHANGE_AT = ws.reserve_x(mx);
        s.CHF_ITER_MAX_CHANGE_NODE_AT = ws.reserve_x(mx);
        s.CHF_RECORD_LENGTH = mx;
    } else {
        s.CHF_ITER_MAX_CHANGE_AT = s.CHF_ITER_MAX_CHANGE_NODE_AT = 1;
        s.CHF_RECORD_LENGTH = 0;
    }
    if (s.WL5_WELL_COUNT > 0) {
        s.WL5_ITER_MAX_CHANGE_AT = ws.reserve_x(mx);
        s.WL5_ITER_MAX_CHANGE_NODE_AT = ws.reserve_x(2 * mx);
        s.WL5_RECORD_LENGTH = mx;
    }
    const int cells = s.NCOL * s.NROW * s.NLAY;
    // Set before the early return, so both starts are defined even when no Newton storage is
    // reserved.
    s.NR_GW_CELL_DERIVATIVE_AT = s.OLF_NODE_KR_DERIVATIVE_AT = 1;
    if (s.NR_FLAG == 0) return;
    // Two elements of X hold one double, hence twice the cell count.
    s.NR_GW_CELL_DERIVATIVE_AT = ws.reserve_x(2 * cells);
    if (s.KRSILOL == 0) {
        s.OLF_NODE_KR_DERIVATIVE_AT = ws.reserve_x(2 * s.OLF_NODE_COUNT);
        return;
    }
    try {
        // Four values per node, one for each side, with the node running fastest: for 100 nodes,
        // node 7 on side 2 is at index 106.
        s.OKROHSIL.assign(static_cast<std::size_t>(s.OLF_NODE_COUNT) * 4, 0.0);
    } catch (const std::bad_alloc&) {
        fio::write_list(0, std::string("allocating OKROHSIL failed"));
        stop_run(EXIT_INPUT_ERROR, "allocating OKROHSIL failed");
    }
}

}  // namespace

void nr_setup_with_rhs_size(SharedData& s, int rhs_elements_per_node) {
    validate_options(s);
    echo_options(s);
    reserve_common_slices(s, rhs_elements_per_node);
}

// Two elements per node give the right-hand side one double for each node.
void UTIL_NR_SETUP(SharedData& s) { nr_setup_with_rhs_size(s, 2); }

void UTIL_NR_CHECK_ACTIVE_VIEW(SharedData& s, int IWDFLG) {
    // Either setting alone is harmless; only the combination ends the run, after the message has
    // gone to the listing.
    if (s.IBONO == 0 || IWDFLG == 0) return;
    solver_write(s.LIST_UNIT,
                 "(1X,'IBONO IS SET BUT WETTING OF DRY CELLS IS ON (IWDFLG NOT 0): THE ACTIVE ',"
                 "'NODES OF THE SOLVER ARE FIXED AT THE START.  STOPPING!')");
    stop_run(EXIT_INPUT_ERROR, "IBONO with wetting of dry cells");
}

}  // namespace pelorin

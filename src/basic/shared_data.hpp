#pragma once
// The shared data of a run: the scalars and tables that every package
// reaches, the four workspaces, and the offsets of the basic model's arrays
// inside X. One object of this type lives for the whole run; package
// routines take it by reference beside their own package struct.
//
// Start values: every workspace offset word starts at 1 and every other
// scalar at 0, apart from the values written here (the run's start-up
// values). Fields keep the names the design gives them. Each subsystem adds
// its shared fields in its own section below.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "basic/workspace.hpp"

namespace pelorin {

constexpr int IUNIT_SLOTS = 60;
constexpr int NAME_FILE_UNIT = 99;

// The package keywords of the 60 unit slots (slot k is index k-1); 47 to 60 blank.
extern const std::array<const char*, IUNIT_SLOTS> PACKAGE_NAME_TABLE;

// One entry of the volumetric budget table: cumulative volumes and rates,
// each in and out, 4-byte reals, with the term's 16-character label.
struct BudgetEntry {
    float cumulative_in = 0.0f;
    float cumulative_out = 0.0f;
    float rate_in = 0.0f;
    float rate_out = 0.0f;
    std::string label;  // exactly 16 characters
};

struct SharedData {
    // ------------------------------------------------------------ workspaces
    Workspaces ws;
    int LENX_DEFAULT = 29000000;

    // ------------------------------------------------------------ run naming and units
    int START_MODE = 0;
    int NAME_FILE_MODE = 0;        // -1 when the run is named by a name file
    std::string BASE_NAME = "unset";
    int BASE_NAME_LENGTH = 0;
    int BAS_UNIT = 1;
    int LIST_UNIT = 6;
    int NAME_FILE_LIST_UNIT = 6;
    std::array<int, IUNIT_SLOTS> IUNIT{};  // slot k is IUNIT[k-1]; 0 = package off
    std::vector<int> UNITLIST;             // every unit handed to the opener (not BAS, OUT)
    std::vector<int> BINARY_UNIT_LIST;     // every unit opened unformatted

    // Slot k (1-based) of IUNIT.
    int& iunit(int k) { return IUNIT[k - 1]; }
    int iunit(int k) const { return IUNIT[k - 1]; }

    // ------------------------------------------------------------ grid, options, node counts
    std::array<std::string, 2> HEADING;
    int NLAY = 0, NROW = 0, NCOL = 0, NPER = 0, ITMUNI = 0;
    int RUN_MODE = 0, IDUAL = 0, MPH_FILE_FLAG = 0, ICHFLG = 0, INOGWS = 0;
    int IXSEC_FLAG = 0, FREE_FORMAT_FLAG = 0;
    int SFR_VERSION_SWITCH = 0, LAK_VERSION_SWITCH = 0, GAGE_VERSION_SWITCH = 0;
    int SUBSURFACE_NODE_COUNT = 0;
    int OLF_NODE_COUNT = 0;
    int MXCHN = 0;
    int WL5_WELL_COUNT = 0, WL5_NODE_COUNT = 0;
    int TOTAL_NODE_COUNT = 0;

    // ------------------------------------------------------------ time
    double TOTIM = 0.0;
    double PERTIM = 0.0;
    double DELT = 0.0;
    float PERLEN = 0.0f;
    float TSMULT = 0.0f;
    int NSTP = 0;
    int KPER = 0, KSTP = 0, KITER = 0;
    int ISS = 0;
    double NEXT_EVENT_TIME = static_cast<double>(1.0e30f);

    // ------------------------------------------------------------ iterations
    int MXITER = 0;
    int CONVERGED_FLAG = 0;
    float HCLOSE = 0.0f;
    float RCLOSE = 0.0f;
    float ITERATION_MAX_CHANGE = 1.0f;

    // ------------------------------------------------------------ solvers of the cell system
    // Acceleration or relaxation parameter of the cell-system solver that is
    // on (SIP1, SOR1 and DE45 read it into this one place).
    float ACCELERATION_PARAMETER = 0.0f;
    // Per outer (or internal) iteration of the step: the signed largest head
    // change (4-byte reals in X) and its layer, row, column (three 4-byte
    // integers each in X), reserved by the solver package that is on.
    int ITER_MAX_HEAD_CHANGE_AT = 1;
    int ITER_MAX_CHANGE_CELL_AT = 1;

    // ------------------------------------------------------------ budget
    // The volumetric budget table grows with the number of terms.
    std::vector<BudgetEntry> BUDGET_TABLE;
    int BUDGET_TERM_COUNT = 0;
    int ICBCFL = 0, IBUDFL = 0, IHDDFL = 0;
    int BUDGET_HEADER_OPTION = 0;

    // ------------------------------------------------------------ basic model arrays (offsets in X)
    int HNEW_AT = 1, HOLD_AT = 1, IBOUND_AT = 1, HPREV_AT = 1;
    int COND_ROW_AT = 1, COND_COL_AT = 1, COND_VERT_AT = 1, HDIAG_AT = 1, RHS_AT = 1;
    int DELR_AT = 1, DELC_AT = 1, IOFLG_AT = 1, BUFF_AT = 1, STRT_AT = 1;

    // Views of the basic arrays: heads and activity over all nodes of the
    // global system, cell arrays over the subsurface cells.
    DoubleView HNEW() { return ws.x_double(HNEW_AT, TOTAL_NODE_COUNT); }
    DoubleView HOLD() { return ws.x_double(HOLD_AT, TOTAL_NODE_COUNT); }
    DoubleView HPREV() { return ws.x_double(HPREV_AT, TOTAL_NODE_COUNT); }
    View<std::int32_t> IBOUND() { return ws.x_int(IBOUND_AT, TOTAL_NODE_COUNT); }
    View<float> COND_ROW() { return ws.x_real(COND_ROW_AT, SUBSURFACE_NODE_COUNT); }
    View<float> COND_COL() { return ws.x_real(COND_COL_AT, SUBSURFACE_NODE_COUNT); }
    View<float> COND_VERT() { return ws.x_real(COND_VERT_AT, SUBSURFACE_NODE_COUNT); }
    View<float> HDIAG() { return ws.x_real(HDIAG_AT, SUBSURFACE_NODE_COUNT); }
    View<float> RHS() { return ws.x_real(RHS_AT, SUBSURFACE_NODE_COUNT); }
    View<float> DELR() { return ws.x_real(DELR_AT, NCOL); }
    View<float> DELC() { return ws.x_real(DELC_AT, NROW); }
    View<float> BUFF() { return ws.x_real(BUFF_AT, SUBSURFACE_NODE_COUNT); }
    View<float> STRT() { return ws.x_real(STRT_AT, SUBSURFACE_NODE_COUNT); }

    // Node number of a cell: ((layer-1)*NROW + (row-1))*NCOL + column.
    int node(int layer, int row, int column) const {
        return ((layer - 1) * NROW + (row - 1)) * NCOL + column;
    }
};

}  // namespace pelorin

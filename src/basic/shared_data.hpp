#pragma once
// The shared data of a run: the scalars and tables that every package
// reaches, the four workspaces, and the offsets of the basic model's arrays
// inside X. One object of this type lives for the whole run; package
// routines take it by reference beside their own package struct. Its first
// part is the file layer's (utilities/file_layer_data.hpp): the words the
// opener, the array readers, the input checks and the budget records read,
// which the file layer therefore reaches without knowing the rest.
//
// Start values: the member initialisers below (and those of the file
// layer's part) ARE the start values of a run (every workspace offset word
// 1, every other scalar 0, apart from the values written here). A fresh
// SharedData is therefore ready for start-up; nothing is reset later by
// hand. Fields keep the names the design gives them. Each subsystem adds its
// shared fields in its own section below; a section is appended, existing
// fields are not moved or renamed.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "basic/slots.hpp"
#include "basic/stream_lake_interface.hpp"
#include "basic/workspace.hpp"
#include "utilities/file_layer_data.hpp"

namespace pelorin {

constexpr int IUNIT_SLOTS = 60;
constexpr int IUNIT_USED_SLOTS = 46;   // slots 47 to 60 have no keyword
constexpr int NAME_FILE_UNIT = 99;     // the name file, and every OPEN/CLOSE array file

// The package keywords of the 60 unit slots (slot k is index k-1), blank-
// padded to 4 characters; 47 to 60 blank.
extern const std::array<const char*, IUNIT_SLOTS> PACKAGE_NAME_TABLE;

// The 4-byte value 1.0E30 widened: "no further change" of a time series.
constexpr double NO_NEXT_TIME = static_cast<double>(1.0e30f);

// The domains of the zone budget beside the subsurface cells, in the order
// of SharedData::ZNB_DOMAIN_TABLE.
enum ZnbDomain : int { ZNB_OVERLAND = 0, ZNB_CHANNEL = 1, ZNB_WELLS = 2 };

// The planes of the overland static block (SharedData::OLF_STATIC_BLOCK,
// OLF_NODE_COUNT values each): bed elevation, roughness for flow between
// columns and between rows, bed conductance, rill height, obstruction height.
inline constexpr int OLF_PLANE_BED = 1, OLF_PLANE_ROUGHNESS_X = 2, OLF_PLANE_ROUGHNESS_Y = 3,
                     OLF_PLANE_BED_CONDUCTANCE = 4, OLF_PLANE_RILL = 5, OLF_PLANE_OBSTRUCTION = 6;
inline constexpr int OLF_STATIC_PLANES = 6;

// The eleven columns of the channel segment property table (SharedData::
// SEGPROP, 8-byte, segment fastest); the section types of column 1 are the
// channel package's (channel/chf1_segment_columns.hpp).
enum : int {
    CHF_SEG_SECTION_TYPE = 1,  // 0 trapezoid, 1 rectangle, 2 circular pipe, 3 tabulated section, 4 water body
    CHF_SEG_SIDE_SLOPE_1 = 2,  // type 3: the number of the tabulated section; type 4: of the water body
    CHF_SEG_SIDE_SLOPE_2 = 3,
    CHF_SEG_BOTTOM_WIDTH = 4,  // type 2: the pipe radius; type 3: the first perimeter of its section
    CHF_SEG_BED = 5,           // bed elevation less DATUM_ADJUSTMENT
    CHF_SEG_ROUGHNESS = 6,
    CHF_SEG_CONDUCTANCE = 7,   // bed leakance as read; after the static input a conductance factor
    CHF_SEG_BANK = 8,          // bank elevation less DATUM_ADJUSTMENT, raised by the bank check
    CHF_SEG_LENGTH = 9,
    CHF_SEG_RILL = 10,         // rill storage height, at least 1.0E-6
    CHF_SEG_OBSTRUCTION = 11,  // obstruction height, at least 1.0E-9
    CHF_SEG_COLUMNS = 11,
};

// One entry of the volumetric budget table: cumulative volumes and rates,
// each in and out, 4-byte reals, with the term's 16-character label.
struct BudgetEntry {
    float cumulative_in = 0.0f;
    float cumulative_out = 0.0f;
    float rate_in = 0.0f;
    float rate_out = 0.0f;
    std::string label;  // exactly 16 characters
};

// The budget tables of a run whose rates missed by more than 1 percent
// (basic/budget_warnings.hpp).
struct BudgetMisses {
    int steps = 0;                      // time steps with at least one warning
    int last_kper = 0, last_kstp = 0;   // the step of the latest warning
    double worst = 0.0;                 // the figure of the largest magnitude
    std::string worst_table;            // its table, empty before any warning
    int worst_kper = 0, worst_kstp = 0;
    bool summarised = false;            // the end of the run has said them
};

struct SharedData : FileLayerData {
    // ------------------------------------------------------------ workspaces
    Workspaces ws;

    // ------------------------------------------------------------ run naming and units
    // START_MODE, NAME_FILE_MODE, BASE_NAME, BASE_NAME_LENGTH, BAS_UNIT,
    // LIST_UNIT, NAME_FILE_LIST_UNIT, UNITLIST and BINARY_UNIT_LIST are the
    // file layer's part (FileLayerData).
    std::string NAME_FILE_PATH;    // the name file, as the run opened it (NAME_FILE_MODE -1)
    std::array<int, IUNIT_SLOTS> IUNIT{};  // slot k is IUNIT[k-1]; 0 = package off

    // Slot k (1-based) of IUNIT.
    int& iunit(int k) { return IUNIT[k - 1]; }
    int iunit(int k) const { return IUNIT[k - 1]; }

    // ------------------------------------------------------------ grid, options, node counts
    std::array<std::string, 2> HEADING;    // the two title lines, 132 characters each
    int NLAY = 0, NROW = 0, NCOL = 0, NPER = 0, ITMUNI = 0;
    int RUN_MODE = 0;              // 0 flow, 1 flow and transport, 2 transport on saved flows
    int IDUAL = 0, MPH_FILE_FLAG = 0, ICHFLG = 0, INOGWS = 0;
    int IXSEC_FLAG = 0;            // 1: one cross-section (layer arrays are NCOL x NLAY)
    int FREE_FORMAT_FLAG = 0;      // 1: package files in free format
    int SFR_VERSION_SWITCH = 0, LAK_VERSION_SWITCH = 0, GAGE_VERSION_SWITCH = 0;
    int SUBSURFACE_NODE_COUNT = 0; // NCOL x NROW x NLAY
    int OLF_NODE_COUNT = 0;        // NCOL x NROW when overland flow is on
    int WL5_WELL_COUNT = 0, WL5_NODE_COUNT = 0;
    int TOTAL_NODE_COUNT = 0;      // subsurface + overland + channel + multi-node-well nodes
    // Channel maxima (0 unless the channel package is on) and the copies of
    // MXCHN, MXJUN and MXBRN raised to at least 1, which serve for array
    // dimensions. MXCHN is the number of channel nodes (one per channel
    // segment; MXCHN_DIM is the extent LDSEG of every per-segment array); the
    // others are the most junctions, branches at a junction, point sources
    // and special boundaries. The basic model takes them from the channel
    // file before any package is defined; the channel define step sets them
    // again as it corrects them (MXBRN and MXPNTLD at least 1 when negative,
    // MXZDGC at least 0). The channel package's own reach count is NREACH below.
    int MXCHN = 0, MXJUN = 0, MXPNTLD = 0, MXBRN = 0, MXZDGC = 0;
    int MXCHN_DIM = 1, MXJUN_DIM = 1, MXBRN_DIM = 1;
    std::vector<int> LAYER_CONVERTIBLE_FLAG;  // per layer; -1 until the flow package sets 0 or 1

    // ------------------------------------------------------------ basic model options
    int IAPART = 0;                // nonzero: BUFF has its own space
    int ISTRT = 0;                 // nonzero: starting heads kept in STRT for drawdown
    float NO_FLOW_HEAD = 0.0f;     // head given to inactive cells
    float DATUM_ADJUSTMENT = 0.0f; // subtracted from starting heads, added back on output
    int NONZERO_IBOUND_COUNT = 0;  // active + fixed-head subsurface cells (define-pass pre-pass)
    int NONZERO_IBOUNDOL_COUNT = 0;
    int FIXED_HEAD_CELL_COUNT = 0; // cells with IBOUND < 0, counted in transport runs
    int IOFLG_COLUMNS = 4;         // 6 in runs with transport

    // ------------------------------------------------------------ time
    double TOTIM = 0.0;
    double PERTIM = 0.0;
    double DELT = 0.0;
    double TSMULT = 0.0;
    float PERLEN = 0.0f;
    int NSTP = 0;
    int KPER = 0, KSTP = 0, KITER = 0;
    int ISS = 0;                   // 1 steady state, 0 transient
    double NEXT_EVENT_TIME = NO_NEXT_TIME;

    // ------------------------------------------------------------ iterations
    int MXITER = 0;
    int CONVERGED_FLAG = 0;
    // The other halves of an outer iteration's verdict. LINEAR_SOLVE_CLOSED
    // is set by the solver of the iteration: 1 when its own closure test
    // passed in this solve (inner iterations within their tolerance, the
    // head-change test of SIP and SOR, the direct solve of DE4), 0 when it
    // stopped short. INNER_ITERATION_UNCONVERGED is cleared by the driver
    // before the formulation of every outer iteration and set to 1 by a
    // package whose own inner iteration (pipe Newton iterations, lake stage,
    // ...) ended unconverged in it. A step closes only in an iteration whose
    // head change passed with the solve closed and no inner iteration open.
    int LINEAR_SOLVE_CLOSED = 1;
    int INNER_ITERATION_UNCONVERGED = 0;
    float HCLOSE = 0.0f;
    float RCLOSE = 0.0f;
    float ITERATION_MAX_CHANGE = 1.0f;

    // ------------------------------------------------------------ budget
    // The volumetric budget table grows with the number of terms.
    std::vector<BudgetEntry> BUDGET_TABLE;
    int BUDGET_TERM_COUNT = 0;
    int ICBCFL = 0, IBUDFL = 0, IHDDFL = 0;
    // BUDGET_HEADER_OPTION is in the file layer's part (FileLayerData).

    // ------------------------------------------------------------ output-control settings
    // Set by the output-control reader (or adaptive time stepping), read by
    // the head, drawdown and concentration output.
    int HEAD_PRINT_FORMAT = 0, DRAWDOWN_PRINT_FORMAT = 0, CONC_PRINT_FORMAT = 0;
    int IHEDUN = 0, DRAWDOWN_SAVE_UNIT = 0, CONC_SAVE_UNIT = 0;
    std::string HEAD_SAVE_FORMAT, DRAWDOWN_SAVE_FORMAT, CONC_SAVE_FORMAT;  // 20 characters
    int HEAD_SAVE_LABEL_FLAG = 0, DRAWDOWN_SAVE_LABEL_FLAG = 0, CONC_SAVE_LABEL_FLAG = 0;
    int BUDGET_SAVE_CODE = 1;
    int OC_NEXT_PERIOD = 0, OC_NEXT_STEP = 0;

    // ------------------------------------------------------------ start values of later subsystems
    // Values that the run's start-up gives before any package is defined;
    // the subsystems that own them read and write them here.
    int NSPECI = 1;                // transported species
    int NDENS = 0;                 // species coupled to density
    int MXITERDC = 1;              // decoupled iterations per attempt
    int IDECOUP = 0;               // 1: surface domains iterated apart from the groundwater
    int ATO_SAVED_MXITER = -1;     // -1: not yet saved by adaptive time stepping
    float ATO_SAVED_HCLOSE = 1.0e20f;   // above 1e19: not yet saved
    float TRESTART = 0.0f;
    // Next change of each time series (8-byte): zonal recharge; zonal
    // evapotranspiration of the interception, segmented and plain
    // evapotranspiration packages; land use; flow-and-head boundaries.
    double RCH_SERIES_NEXT_TIME = NO_NEXT_TIME;
    double IPT_ET_SERIES_NEXT_TIME = NO_NEXT_TIME;
    double ETS_SERIES_NEXT_TIME = NO_NEXT_TIME;
    double EVT_SERIES_NEXT_TIME = NO_NEXT_TIME;
    double LUP_NEXT_TIME = NO_NEXT_TIME;
    double FHB_NEXT_TIME = NO_NEXT_TIME;

    // ------------------------------------------------------------ basic model arrays (offsets in X)
    int HNEW_AT = 1, HOLD_AT = 1, IBOUND_AT = 1, HPREV_AT = 1;
    int COND_ROW_AT = 1, COND_COL_AT = 1, COND_VERT_AT = 1, HDIAG_AT = 1, RHS_AT = 1;
    int DELR_AT = 1, DELC_AT = 1, IOFLG_AT = 1, BUFF_AT = 1, STRT_AT = 1;
    // Parts of IBOUND beyond the subsurface cells.
    int IBOUND_OLF_AT = 1, IBOUND_CHF_AT = 1;
    // Transport face flows (3 per cell, overland node and channel node);
    // FACE_FLOW_LENGTH is SUBSURFACE_NODE_COUNT in runs with transport, else
    // 0 (and the cell and overland offsets then point at BUFF).
    int FACE_FLOW_CELLS_AT = 1, FACE_FLOW_OLF_AT = 1, FACE_FLOW_CHF_AT = 1;
    int FACE_FLOW_LENGTH = 0;

    // Saturation of the flow package (8-byte, per subsurface cell), copied
    // to SATURATION_OLD at every step start while SATURATION_FLAG is 1.
    int SATURATION_FLAG = 0;
    int SATURATION_AT = 1, SATURATION_OLD_AT = 1;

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
    // DELR and DELC are NCOL x NROW arrays (cell widths along rows and columns).
    View<float> DELR() { return ws.x_real(DELR_AT, NCOL * NROW); }
    View<float> DELC() { return ws.x_real(DELC_AT, NCOL * NROW); }
    View<float> BUFF() { return ws.x_real(BUFF_AT, SUBSURFACE_NODE_COUNT); }
    View<float> STRT() { return ws.x_real(STRT_AT, SUBSURFACE_NODE_COUNT); }
    // IOFLG(row, column): NLAY + 3 rows, IOFLG_COLUMNS columns, rows fastest.
    View<std::int32_t> IOFLG() { return ws.x_int(IOFLG_AT, (NLAY + 3) * IOFLG_COLUMNS); }
    std::int32_t& ioflg(int row, int column) {
        return IOFLG()((column - 1) * (NLAY + 3) + row);
    }
    // The IOFLG rows after the layers: every surface or well domain that is
    // on takes the next row, in the order overland nodes, channel nodes,
    // multi-node wells (as output control reads them).
    int overland_output_row() const { return NLAY + 1; }
    int channel_output_row() const { return NLAY + 1 + (OLF_NODE_COUNT > 0 ? 1 : 0); }
    int well_output_row() const { return channel_output_row() + (MXCHN > 0 ? 1 : 0); }
    DoubleView SATURATION() { return ws.x_double(SATURATION_AT, SUBSURFACE_NODE_COUNT); }
    DoubleView SATURATION_OLD() { return ws.x_double(SATURATION_OLD_AT, SUBSURFACE_NODE_COUNT); }

    // ------------------------------------------------------------ aquifer flow
    // Options, layer codes and arrays of the flow package that other packages
    // read. The flow package's define step sets them; LAYER_CONVERTIBLE_FLAG
    // above (called LAYER_CONVERTIBLE by the flow package) is set there too.
    static constexpr int LAYER_SLOTS = 1000;   // room of every per-layer table
    // Layer k at index k-1: aquifer type (units digit of the input code) and
    // interblock averaging code (0, 10, 20, 30, 40, 50; 50 becomes 40 when the
    // conductances are first computed).
    std::array<int, LAYER_SLOTS> LAYCON{};
    std::array<int, LAYER_SLOTS> LAYAVG{};
    int SOIL_FUNCTION_CODE = 0;    // 0 pseudo-soil only; 1-4 water phase; 11-13 air phase
    int SOIL_TABLE_SIZE = 0;       // rows of each cell's soil table (codes 3 and 13)
    int KR_UPSTREAM_FLAG = 0;      // 1 upstream, 0 central weighting of relative permeability
    int AXISYMMETRIC_FLAG = 0;     // > 0: one row, columns are rings
    int VS_LAYER_COUNT = 0;        // layers with averaging code 40 or 50
    int FLOW_DEFINED_STEADY = 0;   // 1: the flow package was defined steady and has no storage arrays
    // Air-phase constants (soil codes above 10).
    float RHOWP = 0.0f, RHOAP = 0.0f, VISW = 0.0f, VISG = 0.0f;
    float COMPWAT = 0.0f, COMPAIR = 0.0f, ATMGP = 0.0f, GRAV = 0.0f;
    int INITW = 0;                 // 0: water-table elevation given; else 3-D ambient water head
    // Layers carrying a bottom slab (LAYCON 1, 3, 4, forced layers included),
    // a top slab (LAYCON 2, 3, 4, forced layers, and pseudo-soil layers of
    // type 1), and own soil / secondary-storage slabs in pseudo-soil runs.
    int NBOT = 0, NTOP = 0, NSOIL = 0;
    // Offsets in X. Arrays not reserved point at the next free element of
    // the time they were passed over, or share BUFF (their views then must
    // not be used). TOP, BOTTOM, HYD_COND_ROW, WETDRY and STORAGE_SECONDARY
    // hold compact layer slabs: reach a layer's slab through the slab
    // functions of the flow package (BCF4_TOP_SLAB and its siblings).
    int STORAGE_PRIMARY_AT = 1, STORAGE_SECONDARY_AT = 1, ANISOTROPY_AT = 1;
    int HYD_COND_ROW_AT = 1, WETDRY_AT = 1, BOTTOM_AT = 1, TOP_AT = 1, NODE_RADIUS_AT = 1;
    int COND_ROW_BASE_AT = 1, COND_COL_BASE_AT = 1, COND_VERT_BASE_AT = 1;
    // Options of later subsystems that the flow package reads: Newton-Raphson
    // solution of the global system, and the density effect on conductances.
    int NR_FLAG = 0;
    int KEFFECT = 0;
    // Density data of the transport input that the flow package reads
    // (RFRESH, EMUO, KEFFECT are set by the basic transport file's density
    // record; the arrays are in the transport section below).
    float RFRESH = 0.0f;           // reference freshwater density
    float EMUO = 0.0f;             // reference freshwater viscosity (KEFFECT 2)

    int cells_per_layer() const { return NCOL * NROW; }
    // Slab count of STORAGE_SECONDARY: own slabs of the pseudo-soil layers, else the top slabs.
    int secondary_slab_count() const {
        return (LAYAVG[0] == 40 || LAYAVG[0] == 50) ? NSOIL : NTOP;
    }
    View<float> STORAGE_PRIMARY() { return ws.x_real(STORAGE_PRIMARY_AT, FLOW_DEFINED_STEADY ? 0 : SUBSURFACE_NODE_COUNT); }
    View<float> STORAGE_SECONDARY() {
        return ws.x_real(STORAGE_SECONDARY_AT, FLOW_DEFINED_STEADY ? 0 : cells_per_layer() * secondary_slab_count());
    }
    View<float> ANISOTROPY() { return ws.x_real(ANISOTROPY_AT, SUBSURFACE_NODE_COUNT); }
    View<float> HYD_COND_ROW() { return ws.x_real(HYD_COND_ROW_AT, cells_per_layer() * NBOT); }
    View<float> WETDRY() { return ws.x_real(WETDRY_AT, cells_per_layer() * NBOT); }
    View<float> BOTTOM() { return ws.x_real(BOTTOM_AT, cells_per_layer() * NBOT); }
    View<float> TOP() { return ws.x_real(TOP_AT, cells_per_layer() * NTOP); }
    View<float> NODE_RADIUS() { return ws.x_real(NODE_RADIUS_AT, AXISYMMETRIC_FLAG > 0 ? NCOL : 0); }
    View<float> COND_ROW_BASE() { return ws.x_real(COND_ROW_BASE_AT, SUBSURFACE_NODE_COUNT); }
    View<float> COND_COL_BASE() { return ws.x_real(COND_COL_BASE_AT, SUBSURFACE_NODE_COUNT); }
    View<float> COND_VERT_BASE() { return ws.x_real(COND_VERT_BASE_AT, SUBSURFACE_NODE_COUNT); }

    // ------------------------------------------------------------ switches the driver's gates test
    // Set by the define, read or period steps of packages of later
    // subsystems (or by the driver where noted) and tested by the driver
    // where its fixed tables gate a call. They keep these values while their
    // packages are off.
    int IOLFCPL = 0, ICHFCPL = 0;  // overland / channel exchange modes: 0, 1 coupled; 2, 3 decoupled
    int IBACKTR = 0;               // 1: residual backtracking (set by the sparse solvers' define steps)
    int IBONO = 0;                 // nonzero: only nodes with IBOUND not 0 enter the sparse solver
    int IBT = 0;                   // backtracking verdict of the latest check: 1 heads pulled back
    // Rows of the global system that the sparse solvers treat (set by the driver).
    int SOLVER_ROW_FIRST = 0, SOLVER_ROW_LAST = 0;
    int NUMGAGE = 0;               // gages defined
    int IDOMN = 0;                 // reaction domains: 0 active, 1 immobile, 2 both
    int LURULE = 0;                // unit of the structure-rule file, 0 without rules
    int ICHRCH = 0;                // channel option: 2 hands the recharge of channel columns to the channel nodes
    int IOLDTR = 0;                // 1: rule triggers stored once per step; 0: in every iteration
    int IVPAROL = 0;               // nonzero: the overland arrays are read in every stress period
    int KRSILOL = 0;               // nonzero: overland relative conductances over the whole grid
    int RECHARGE_OPTION = 0, ET_OPTION = 0;  // 1 top layer, 2 given layer, 3 highest active cell
    int INDINS = 0, INDETR = 0;    // interception storage and complex ET of the interception package
    int ITHTLUP = 0;               // 1: land-use change times are hit exactly
    int WSS_SWITCH = 0;            // the land-use option IWSS: water supply on while >= 1
    int WSS_SYSTEM_COUNT = 0;      // water-supply systems of the water-supply input (0 until it is read)
    int FHB_EVENT_FLAG = 0;        // nonzero: flow-and-head breakpoints are event times
    // Zonal time series of recharge and of the evapotranspiration of the
    // interception, segmented and plain evapotranspiration packages: 1 or
    // more while the series is active.
    int RCH_SERIES_SWITCH = 0, IPT_ET_SERIES_SWITCH = 0, ETS_SERIES_SWITCH = 0, EVT_SERIES_SWITCH = 0;
    // Transport options (lagging, boundary switching, environmental heads,
    // moving on, immobile species of the salt chemistry).
    int ILAG = 0, ISWAB = 0, NOBOY = 0, IMOVEON = 0, NIMSPCSU = 0;
    // State of the current time step (set by the driver).
    int RESTART_READ_FLAG = 0;     // 1 in the step that read the restart
    int BUDGET_PASS_FLAG = 0;      // 1 in the budget phase; 0 when budget routines give flows only
    int DENSITY_PASS_FLAG = 0;     // 1 while density species are transported
    int TRANSPORT_FAILED_FLAG = 0; // 1: a density-call transport did not converge (the driver clears it)
    std::array<int, 2> TRANSPORT_SPECIES_RANGE{};  // first and last species of the next transport
    std::array<int, 3> TRANSPORT_STEP_FLAGS{};     // concentration print, budget print, flow-term save
    float PREVIOUS_DELT = 0.0f;    // DELT of the step just finished
    float TLK_CLOCK = 0.0f;        // elapsed time of the transient-leakage package
    int FWL_CBC_UNIT = 0;          // fractured wells' cell-by-cell unit; -1: flows printed instead
    // Fractured wells (boundaries/fwl4.hpp gives the list layout): the most
    // wells of a period, the wells of the current period, reals per row, the
    // 1-based start of the list in X, and the bore conductance constant.
    int MXFWEL = 0, FWL_WELL_COUNT = 0, FWL_ROW_LENGTH = 0, FWL_LIST_AT = 1;
    float FCONST = 0.0f;
    // Adaptive time stepping: see its own section below.
    // Decoupled surface iterations: the last pass that ran, the pass limit,
    // and their ratio (0 when the limit is 1), kept for adaptive time stepping.
    int DECOUPLED_PASS_KEPT = 0, DECOUPLED_PASS_LIMIT_KEPT = 0;
    float DECOUPLED_ITERATION_RATIO = 0.0f;

    // Node number of a cell: ((layer-1)*NROW + (row-1))*NCOL + column.
    int node(int layer, int row, int column) const {
        return ((layer - 1) * NROW + (row - 1)) * NCOL + column;
    }

    // ------------------------------------------------------------ solvers of the cell system
    // Acceleration or relaxation parameter of the cell-system solver that is on.
    float ACCELERATION_PARAMETER = 0.0f;
    // Per outer iteration of the current time step (entry KITER): the signed
    // largest head change and its layer, row and column (three integers per
    // iteration), reserved in X by the solver package that is on.
    int ITER_MAX_HEAD_CHANGE_AT = 1, ITER_MAX_CHANGE_CELL_AT = 1;
    View<float> ITER_MAX_HEAD_CHANGE() { return ws.x_real(ITER_MAX_HEAD_CHANGE_AT, MXITER); }
    View<std::int32_t> ITER_MAX_CHANGE_CELL() { return ws.x_int(ITER_MAX_CHANGE_CELL_AT, 3 * MXITER); }
    // The signed largest head change of the latest solve is ITERATION_MAX_CHANGE;
    // the solvers know it by this name.
    float& LAST_MAX_HEAD_CHANGE() { return ITERATION_MAX_CHANGE; }

    // ------------------------------------------------------------ global sparse system
    // The one compressed-row system over all TOTAL_NODE_COUNT nodes that the
    // solvers of the global system (PG4, LMG, PG5) solve, with its
    // Newton-Raphson and closure options (NR_FLAG is in the aquifer section;
    // HCLOSE, RCLOSE and MXITER in the iteration section; IBONO, IBACKTR,
    // KRSILOL and the solved rows SOLVER_ROW_FIRST, SOLVER_ROW_LAST among the
    // driver's switches). Row k reads
    //   sum over its entries p of NR_A(p) * h(NR_JA(p)) = NR_RHS(k),
    // each row holding its diagonal first. The pattern arrays are module
    // arrays of the sparse family, outside the workspaces, 1-based as views
    // (NR_IA(k) is NR_IA[k-1]).
    float BFACT = 0.0f;            // step factor of residual backtracking
    float RESRED = 0.0f;           // residual reduction factor of residual backtracking
    int IDMPBOT = 0;               // bottom damping of new heads (1 lowest bottom, 2 own bottom)
    float NR_PERTURBATION = 0.0f;  // head step of the forward-difference derivatives
    int MXFWEL5 = 0;               // multi-node wells (0 while that package is off)
    // The multi-node-well table, owned by that package (boundaries/wl5.hpp
    // gives the layouts) and read by the global system, the damping rules,
    // the output step and transport.
    int WL5_VALUES_PER_WELL = 0, WL5_NODE_TOTAL = 0;
    int WL5_HEAD_SAVE_UNIT = 0;    // > 0 own unit, 0 the head file, < 0 not saved
    std::vector<float> FWEL5;              // (WL5_VALUES_PER_WELL, MXFWEL5)
    std::vector<std::int32_t> LENDFWL5;    // (MXFWEL5): nodes of wells 1..w
    std::vector<float> QFBCF5;             // (2, NLAY, MXFWEL5), transport runs
    int NR_NNZ = 0;                // stored entries
    std::vector<std::int32_t> NR_IA;          // N+1 row starts; NR_IA(N+1) = NR_NNZ + 1
    std::vector<std::int32_t> NR_JA;          // column of every entry
    std::vector<double> NR_A;                 // value of every entry
    std::vector<double> NR_LU;                // incomplete factor with the pattern of NR_JA
    // With IBONO: compressed row of each node (0 for an empty row; entry N+1
    // the row count + 1), and the view of the non-empty rows: IA2(c) their
    // first entry, IUA2(c) their node; both NR_ACTIVE_ROW_TOTAL + 1 long.
    std::vector<std::int32_t> NR_ACTIVE_MAP, IA2, IUA2;
    int NR_ACTIVE_ROW_TOTAL = 0;   // non-empty rows of the view, counted when it is built
    int AMG_ASTIF_SIZE = 0, AMG_U_SIZE = 0;   // NR_NNZ and N for the multigrid interface
    // The rows a sparse solve covers (SOLVER_ROW_FIRST, SOLVER_ROW_LAST) by
    // the names the sparse routines give them.
    int& NR_FIRST_ROW() { return SOLVER_ROW_FIRST; }
    int& NR_LAST_ROW() { return SOLVER_ROW_LAST; }
    // Settings of the solvers of the global system that the transport
    // solution hands to the same inner solver.
    int SOLVER_PRINT_INDEX = 0;    // 0 table, summary and limit; 1 summary and limit; 2+ limit only
    int SOLVER_NORTH = 0;          // orthogonalisations; 0 conjugate gradients
    int PCG_INNER_MAXIT = 0;       // inner iterations per solve
    // Offsets in X: the right-hand side (8-byte per node), the per-iteration
    // records of the largest overland, channel and multi-node-well changes
    // (beside ITER_MAX_HEAD_CHANGE of the grid), and the Newton storage. The
    // record lengths are MXITER where reserved, else 0.
    int NR_RHS_AT = 1;
    int OLF_ITER_MAX_CHANGE_AT = 1, OLF_ITER_MAX_CHANGE_NODE_AT = 1;   // change; row, column
    int CHF_ITER_MAX_CHANGE_AT = 1, CHF_ITER_MAX_CHANGE_NODE_AT = 1;   // change; channel node
    int WL5_ITER_MAX_CHANGE_AT = 1, WL5_ITER_MAX_CHANGE_NODE_AT = 1;   // change; well, layer
    int OLF_RECORD_LENGTH = 0, CHF_RECORD_LENGTH = 0, WL5_RECORD_LENGTH = 0;
    int NR_GW_CELL_DERIVATIVE_AT = 1, OLF_NODE_KR_DERIVATIVE_AT = 1;
    std::vector<double> OKROHSIL;  // OLF_NODE_COUNT x 4 face derivatives (KRSILOL and NR_FLAG set)

    DoubleView NR_RHS() { return ws.x_double(NR_RHS_AT, TOTAL_NODE_COUNT); }
    View<float> OLF_ITER_MAX_CHANGE() { return ws.x_real(OLF_ITER_MAX_CHANGE_AT, OLF_RECORD_LENGTH); }
    View<std::int32_t> OLF_ITER_MAX_CHANGE_NODE() {
        return ws.x_int(OLF_ITER_MAX_CHANGE_NODE_AT, 2 * OLF_RECORD_LENGTH);
    }
    View<float> CHF_ITER_MAX_CHANGE() { return ws.x_real(CHF_ITER_MAX_CHANGE_AT, CHF_RECORD_LENGTH); }
    View<std::int32_t> CHF_ITER_MAX_CHANGE_NODE() {
        return ws.x_int(CHF_ITER_MAX_CHANGE_NODE_AT, CHF_RECORD_LENGTH);
    }
    View<float> WL5_ITER_MAX_CHANGE() { return ws.x_real(WL5_ITER_MAX_CHANGE_AT, WL5_RECORD_LENGTH); }
    View<std::int32_t> WL5_ITER_MAX_CHANGE_NODE() {
        return ws.x_int(WL5_ITER_MAX_CHANGE_NODE_AT, 2 * WL5_RECORD_LENGTH);
    }
    DoubleView NR_GW_CELL_DERIVATIVE() {
        return ws.x_double(NR_GW_CELL_DERIVATIVE_AT, NR_FLAG != 0 ? SUBSURFACE_NODE_COUNT : 0);
    }

    // ------------------------------------------------------------ residual backtracking, damping of new heads
    // Backtracking (IBACKTR 1): offsets in X of the last accepted iterate and
    // of the step of the last solve (8-byte, TOTAL_NODE_COUNT values each,
    // reserved while IBACKTR is 1), the step factor, and what the check keeps
    // from one call to the next. IBT (the verdict) is among the driver's switches.
    int HPREV_OFFSET = 1, STEP_VECTOR_OFFSET = 1;
    float BTDAMP = 1.0f;
    double BT_REFERENCE_RESIDUAL = 0.0;   // residual of the last accepted iterate
    double BT_INCOMING_RESIDUAL = 0.0;    // residual of the first test of the outer iteration
    int BT_COUNT = 0;                     // shortenings in the outer iteration
    // Per node, 1 where IBOUND was not 0 when the step of the last solve was
    // recorded: a node that dried or wetted since keeps the head that the
    // formulation gave it when the step is shortened.
    std::vector<std::uint8_t> BT_STEP_ACTIVE;
    DoubleView BT_ACCEPTED_HEADS() { return ws.x_double(HPREV_OFFSET, IBACKTR == 1 ? TOTAL_NODE_COUNT : 0); }
    DoubleView BT_STEP() { return ws.x_double(STEP_VECTOR_OFFSET, IBACKTR == 1 ? TOTAL_NODE_COUNT : 0); }
    // Relaxation of the heads after a solve: the largest change and the
    // factor of the previous relaxed iteration (restarted at KITER 1).
    double RELAX_PREV_CHANGE = 0.0, RELAX_PREV_FACTOR = 0.0;

    // ------------------------------------------------------------ output control, step output, budget bookkeeping
    // Output control's state between steps beside the settings above.
    int OC_LAYER_CODE = 0;                        // layer code of the last numeric step record
    // Concentration print, transport budget print, transport flow-term save.
    std::array<int, 3> TRANSPORT_OUTPUT_FLAGS{};
    // The time-marker file (BASE_NAME followed by ".mph"): the program's own
    // raw binary file on an internal unit key (fio::new_internal_unit), opened
    // by the driver when MPH_FILE_FLAG is 1 or more; 0 while it is not open.
    int MPH_UNIT = 0;

    // Nodal flux balance (see basic/budget.hpp for who adds what):
    // ALISTMB(node, plane), 4-byte reals, node fastest, plane 1 the net inflow
    // of the step, plane 2 the sum of the magnitudes. Empty until the package
    // that asks for the balance sizes it to 2 x TOTAL_NODE_COUNT values.
    int NODAL_BALANCE_FLAG = 0;
    std::vector<float> ALISTMB;

    // Zone budget accumulators (see basic/budget.hpp), empty until the zone
    // budget sizes them. ZONE_NUMBERS: zone of every global node (0: none).
    // ZONE_FLOWS(direction, term, zone): 1 in, 2 out, terms 1.., zones
    // 1..ZONE_COUNT, stored direction fastest, then zone, then term, so that
    // the term range grows with the budget table by appending; reach it
    // through zone_flow() of basic/budget.hpp. ZONE_PAIR_FLOWS and its
    // directional parts (right faces, front faces, vertical connections):
    // (direction, 0..ZONE_COUNT, 0..ZONE_COUNT), direction fastest.
    int ZONE_BUDGET_FLAG = 0;
    int ZONE_COUNT = 0;
    int ZONE_CH_TO_CH_FLAG = 0;                   // > 0: flows between fixed-head nodes count
    std::vector<std::int32_t> ZONE_NUMBERS;
    std::vector<double> ZONE_FLOWS;
    std::vector<double> ZONE_PAIR_FLOWS, ZONE_PAIR_FLOWS_H2, ZONE_PAIR_FLOWS_H1, ZONE_PAIR_FLOWS_VERT;
    // Where the zones of the overland, channel and multi-node-well nodes come
    // from (entries in ZnbDomain order), set by the zone budget's define
    // step: the IUNIT slot of the domain's package and the zone source, 0 no
    // zones (every node of the domain in zone 0), 1 read from the zone file,
    // 2 taken from the subsurface zones. An exchange between a surface
    // domain and the subsurface enters the zone pair flows only while that
    // domain's source is 1.
    struct ZoneDomain {
        int slot;
        int source;
    };
    std::array<ZoneDomain, 3> ZNB_DOMAIN_TABLE{{{slots::OLF, 0}, {slots::CHF, 0}, {slots::WL5, 0}}};

    // ------------------------------------------------------------ overland flow and the decoupled surface iteration
    // The overland static block in X, reserved by the overland define step
    // (OLF1_ALLOCATE): six planes of OLF_NODE_COUNT 8-byte values, in the
    // order of OLF_PLANE_* (above): bed
    // elevation less DATUM_ADJUSTMENT, roughness for flow between columns,
    // roughness between rows, bed conductance (leakance times node area),
    // rill storage height, obstruction height. The channel, land-use,
    // transport, Newton and output code read it here.
    int OLF_STATIC_BLOCK_AT = 1;
    // Plane p (1..6) of the block; empty while overland flow is off.
    DoubleView OLF_STATIC_PLANE(int plane) {
        const auto n = static_cast<std::size_t>(OLF_NODE_COUNT);
        return ws.x_double(OLF_STATIC_BLOCK_AT + 2 * (plane - 1) * OLF_NODE_COUNT, n);
    }
    // The whole block, plane p's value of node k at (p - 1) OLF_NODE_COUNT + k.
    DoubleView OLF_STATIC_BLOCK() {
        return ws.x_double(OLF_STATIC_BLOCK_AT, 6 * static_cast<std::size_t>(OLF_NODE_COUNT));
    }
    // Constant-head counts of transport runs (0 in flow-only runs): overland
    // nodes with IBOUNDOL below 0, channel nodes with a negative boundary
    // value, and the sum over all domains with the subsurface count
    // FIXED_HEAD_CELL_COUNT.
    int OLF_CONSTANT_HEAD_COUNT = 0, NCHD_CHF = 0, NCHD_TOTAL = 0;
    // Controls of the decoupled surface-water iteration (MXITERDC is among
    // the start values above), set by the period input of the overland and
    // of the channel package (overland/decoupled_controls.hpp): surface iterations per
    // sub-step, the absolute and relative tolerances of the exchange-flux
    // comparison, the current (first: initial) sub-step length, its limits,
    // its growth factor and divisor, and the most sub-steps of a pass.
    int MXITERSW = 0;
    float DC_ABS_TOL = 0.0f, DC_REL_TOL = 0.0f;
    float DELTSUB = 0.0f, DELTSUB_MAX = 0.0f, DELTSUB_MIN = 0.0f;
    float DELTSUB_GROWTH = 0.0f, DELTSUB_DIVISOR = 0.0f;
    int NSUBDC = 1;

    // ------------------------------------------------------------ channel network
    // The arrays of the channel package (channel/chf1.hpp) that other
    // subsystems read, reserved in X by the channel define step (offsets 1
    // and views empty while the package is off), and the link table:
    //   SEGPROP         8-byte (MXCHN_DIM, 11), segment fastest: the eleven
    //                   properties of each segment, columns CHF_SEG_*
    //                   (above; other pieces call it CHF_SEGMENT_ARRAYS)
    //   REACH_ENDS      integer (2, NREACH): global node of the first and of
    //                   the last segment of each reach
    //   JUNCTION_LIST   integer (0:MXBRN, MXJUN_DIM): per junction its branch
    //                   count, then the signed global nodes of its branches
    //   GW_CONNECT      integer (MXCHN_DIM): subsurface cell beneath each segment
    //   CHF_OUT_BUFFER  4-byte (MXCHN_DIM): the assembly vector of every
    //                   channel output record
    //   ILINKS          (NLINKS, 3), link fastest, outside X: the two linked
    //                   global nodes and the structure that governs the link
    int NREACH = 0;                // reaches of the network (other pieces: CHF_REACH_COUNT)
    int NLINKS = 0;                // direct flow links
    int CHF_SEGPROP_AT = 1, CHF_REACH_ENDS_AT = 1, CHF_JUNCTION_LIST_AT = 1, CHF_GW_CONNECT_AT = 1;
    int CHF_OUT_BUFFER_AT = 1;
    std::vector<std::int32_t> ILINKS;
    int CHF_ARRAYS_RESERVED = 0;   // 1 once the channel define step has laid them out
    std::size_t chf_rows() const { return CHF_ARRAYS_RESERVED ? static_cast<std::size_t>(MXCHN_DIM) : 0; }
    DoubleView SEGPROP() { return ws.x_double(CHF_SEGPROP_AT, 11 * chf_rows()); }
    // Column c (1..11) of SEGPROP over its MXCHN_DIM rows.
    DoubleView SEGPROP_COLUMN(int column) {
        return ws.x_double(CHF_SEGPROP_AT + 2 * (column - 1) * static_cast<int>(chf_rows()), chf_rows());
    }
    View<std::int32_t> REACH_ENDS() {
        return ws.x_int(CHF_REACH_ENDS_AT, CHF_ARRAYS_RESERVED ? 2 * static_cast<std::size_t>(NREACH) : 0);
    }
    View<std::int32_t> JUNCTION_LIST() {
        return ws.x_int(CHF_JUNCTION_LIST_AT,
                        CHF_ARRAYS_RESERVED ? static_cast<std::size_t>(MXBRN + 1) * static_cast<std::size_t>(MXJUN_DIM) : 0);
    }
    View<std::int32_t> GW_CONNECT() { return ws.x_int(CHF_GW_CONNECT_AT, chf_rows()); }
    View<float> CHF_OUT_BUFFER() { return ws.x_real(CHF_OUT_BUFFER_AT, chf_rows()); }
    // Node, or structure, of link l (1-based) in column c (1..3).
    std::int32_t& ilinks(int l, int c) { return ILINKS[static_cast<std::size_t>((c - 1) * NLINKS + l - 1)]; }
    // The channel part of IBOUND, one value per segment.
    View<std::int32_t> IBOUND_CHF() { return ws.x_int(IBOUND_CHF_AT, static_cast<std::size_t>(MXCHN)); }

    // ------------------------------------------------------------ adaptive time stepping
    // Step control of the current stress period, its print times and output
    // flags (slot ATO "ATO"), and the restart option of the file's header.
    // TRESTART, ATO_SAVED_MXITER and ATO_SAVED_HCLOSE are among the start
    // values above.
    static constexpr int PRINT_TIME_LIMIT = 10000;   // room of PRINT_TIMES, period length included
    // In X: the period's flag record (IHDDFL, IBUDFL, ICBCFL as read, 3
    // integers) and the print times (8-byte, measured from the period start).
    int ATO_FLAG_RECORD_AT = 1, PRINT_TIMES_AT = 1;
    View<std::int32_t> ATO_FLAG_RECORD() { return ws.x_int(ATO_FLAG_RECORD_AT, 3); }
    DoubleView PRINT_TIMES() { return ws.x_double(PRINT_TIMES_AT, PRINT_TIME_LIMIT); }
    double TMIN = 0.0;                 // minimum step length (0 without adaptive time stepping)
    float TMAX = 0.0f;                 // maximum step length
    float ATO_TSMULT = 0.0f;           // growth factor
    float TSDIV = 0.0f;                // divider
    int NPRTS = 0;                     // print times of the period, its length included
    int NPSTP = 0;                     // printing frequency in steps
    int NEXT_PRINT_TIME_INDEX = 0;     // next print time to reach
    int PRINT_STEP_FLAG = 0;           // step under way is an output step: 1, or 2 (steady head output)
    double DELTNEW = 0.0;              // proposed next step length, or the cut length
    int IATOEND = 0;                   // 1: the step under way ends the period
    int IATOSTOP = 0;                  // 1: the run stops after this step
    // Set at an output step (1, or 2); the transport and subsidence output
    // act on 1 and set their copy back to 0.
    std::array<int, 2> ATO_OUTPUT_STEP{};
    int ATO_ITERATION_COUNT = 0, ATO_ITERATION_LIMIT = 0;  // handed over by the driver
    int ATO_LAYER_CODE = 0;            // layer code of the last numeric period record
    std::array<int, 3> ATO_TRANSPORT_FLAGS{};  // the period's transport output flags
    int IATOPCG = 0;                   // 1: MXITER and HCLOSE are read for every period
    float RESTART_DELT = 0.0f;         // length of the first step after the restart
    int RESTART_HEAD_UNIT = 0;         // heads to restart from (0: none)
    int RESTART_CONC_UNIT = 0;         // concentrations to restart from (0: none)
    int WL5_RESTART_UNIT = 0;          // multi-node-well restart heads (set by that package)
    int NODAL_BALANCE_UNIT = 0;        // nodal flux-balance file (0: none)

    // ------------------------------------------------------------ salt chemistry
    // Set by the salt-chemistry input (slot SLC). SLC_ACTIVE 1: salt chemistry
    // is on, and hphi3 (NCOL x NROW x NLAY, node order) multiplies the
    // transpiration of every cell in the complex evapotranspiration of the
    // interception package. Empty and 0 when the name file has no salt-
    // chemistry entry.
    int SLC_ACTIVE = 0;
    std::vector<float> hphi3;

    // ------------------------------------------------------------ transport arrays other subsystems read
    // Laid out in X by the transport define step (transport/tra1.hpp, which
    // holds every other transport array and option); the offsets stay 1 and
    // the views empty while a run has no transport. NSPECI and NDENS are
    // among the start values above.
    //   CONC                 8-byte (TOTAL_NODE_COUNT, NSPECI): species s at
    //                        global node n is value (s-1)*TOTAL_NODE_COUNT + n
    //   TRANSPORT_TOP/BOTTOM 4-byte per subsurface cell: the transport input's
    //                        elevations, or the flow package's TOP and BOTTOM
    //                        when every layer is pseudo-soil
    //   DENSITY_SPECIES_REF  4-byte (3, NDENS): reference concentration,
    //                        density and viscosity of density species s at
    //                        3*(s-1) + 1, 2, 3
    int TRANSPORT_ARRAYS_RESERVED = 0;   // 1 once the transport define step has laid them out
    int CONC_AT = 1;
    int TRANSPORT_TOP_AT = 1, TRANSPORT_BOTTOM_AT = 1;
    int DENSITY_SPECIES_REF_AT = 1;
    DoubleView CONC() {
        return ws.x_double(CONC_AT, TRANSPORT_ARRAYS_RESERVED ? static_cast<std::size_t>(TOTAL_NODE_COUNT) * NSPECI : 0);
    }
    // Concentration of species s (1-based) at global node n.
    double conc(int n, int species) { return CONC()(static_cast<std::size_t>(species - 1) * TOTAL_NODE_COUNT + n); }
    View<float> TRANSPORT_TOP() { return ws.x_real(TRANSPORT_TOP_AT, TRANSPORT_ARRAYS_RESERVED ? SUBSURFACE_NODE_COUNT : 0); }
    View<float> TRANSPORT_BOTTOM() {
        return ws.x_real(TRANSPORT_BOTTOM_AT, TRANSPORT_ARRAYS_RESERVED ? SUBSURFACE_NODE_COUNT : 0);
    }
    // HCN_FLOW: 4-byte (TOTAL_NODE_COUNT), the rate of every prescribed-head
    // node by global node number, positive out of the node into the model;
    // written by the constant-head budgets, read by the transport terms.
    // Placed by the prescribed-head concentration set-up (HCN_FLOW_AT 0
    // until then, and the view empty).
    int HCN_FLOW_AT = 0;
    View<float> HCN_FLOW() { return HCN_FLOW_AT > 0 ? ws.x_real(HCN_FLOW_AT, TOTAL_NODE_COUNT) : View<float>(); }
    View<float> DENSITY_SPECIES_REF() {
        return ws.x_real(DENSITY_SPECIES_REF_AT, TRANSPORT_ARRAYS_RESERVED ? 3 * static_cast<std::size_t>(NDENS) : 0);
    }

    // ------------------------------------------------------------ observation points
    // Maxima, counts in force and arrays of the observation package
    // (observations/obs1.hpp), reserved in X by its define step. Points are
    // packed by kind: subsurface, overland, channel, multi-node well.
    //   OBS_POINTS       4-byte (2, MXOBSW): identifier, global node (integers held as reals)
    //   OBS_FLUXES       4-byte (MXOBSW, 3): three flows per point, filled by the
    //                    overland and channel budgets
    //   OBS_ENV_HEADS    4-byte (MXOBSW), NOBOY not 0: environmental head per point
    //   OBS_LINKS        integer (2, MXVLNK): identifier, link number
    //   OBS_LINK_FLUXES  4-byte (MXVLNK, 3): flow in the link, link to groundwater, link to overland
    //   OBS_WSS_POINTS   4-byte (2, MXOBSWSS): identifier, water-supply system
    //   OBS_WSS_FLUXES   4-byte (MXOBSWSS): flow of the observed system
    int MXOBSW = 0, MXVLNK = 0, MXOBSWSS = 0;
    int NOBSGW = 0, NOBSOLF = 0, NOBSCHF = 0, NOBSLK = 0, NOBSFWL5 = 0, NOBSWSS = 0, NOBSW = 0;
    int OBS_ARRAYS_RESERVED = 0;   // 1 once the define step has laid them out
    int OBS_ENV_HEADS_RESERVED = 0, OBS_WSS_RESERVED = 0;
    int OBS_POINTS_AT = 1, OBS_FLUXES_AT = 1, OBS_ENV_HEADS_AT = 1, OBS_LINKS_AT = 1, OBS_LINK_FLUXES_AT = 1;
    int OBS_WSS_POINTS_AT = 1, OBS_WSS_FLUXES_AT = 1;
    std::size_t obs_points_room() const { return OBS_ARRAYS_RESERVED ? static_cast<std::size_t>(MXOBSW) : 0; }
    std::size_t obs_links_room() const { return OBS_ARRAYS_RESERVED ? static_cast<std::size_t>(MXVLNK) : 0; }
    std::size_t obs_wss_room() const { return OBS_WSS_RESERVED ? static_cast<std::size_t>(MXOBSWSS) : 0; }
    View<float> OBS_POINTS() { return ws.x_real(OBS_POINTS_AT, 2 * obs_points_room()); }
    View<float> OBS_FLUXES() { return ws.x_real(OBS_FLUXES_AT, 3 * obs_points_room()); }
    View<float> OBS_ENV_HEADS() { return ws.x_real(OBS_ENV_HEADS_AT, OBS_ENV_HEADS_RESERVED ? obs_points_room() : 0); }
    View<std::int32_t> OBS_LINKS() { return ws.x_int(OBS_LINKS_AT, 2 * obs_links_room()); }
    View<float> OBS_LINK_FLUXES() { return ws.x_real(OBS_LINK_FLUXES_AT, 3 * obs_links_room()); }
    View<float> OBS_WSS_POINTS() { return ws.x_real(OBS_WSS_POINTS_AT, 2 * obs_wss_room()); }
    View<float> OBS_WSS_FLUXES() { return ws.x_real(OBS_WSS_FLUXES_AT, obs_wss_room()); }
    // Flow `plane` (1..3) of the point at position k (1..MXOBSW), of link observation j.
    float& obs_flux(int k, int plane) { return OBS_FLUXES()(static_cast<std::size_t>(plane - 1) * obs_points_room() + k); }
    float& obs_link_flux(int j, int plane) {
        return OBS_LINK_FLUXES()(static_cast<std::size_t>(plane - 1) * obs_links_room() + j);
    }

    // ------------------------------------------------------------ streams, lakes and gages
    // The counts and arrays that the stream packages, the lakes of version 3
    // and the gages exchange (NUMGAGE above is the gages' count).
    StreamLakeInterface stream_lake;

    // ------------------------------------------------------------ budgets that miss
    // Kept by BUDGET_WARN_IF_MISSES, read by the end of the run.
    BudgetMisses BUDGET_MISSES;
};

}  // namespace pelorin

#pragma once
// The data of the conduit flow process: every item that the conduit routines
// share, under the names they all use. One ConduitData lives in the driver's
// package structs for the whole run (no item is global, so tests may build
// several). CFP1AR creates the items in the read pass; nothing is released or
// created again before the run ends.
//
// Modes: CFP_MODE 1 is pipes, 2 is conduit layers, any other value both.
// The pipe arrays (network, node geometry, tubes, node heads and the
// Newton-Raphson system, exchange and recharge, per-node budgets) exist only
// while the mode has pipes; the conduit-layer arrays only while it has
// layers; the output-control items only with pipes and a positive output-
// control unit; KIN_VISC only with pipes. A routine touches an item only in
// the modes in which it exists: an array that was not created holds nothing.
//
// Units: L and T are the model's length and time units (LENUNIT, ITMUNI);
// heads and elevations are in L, flows in L^3/T. Row i of every per-node array
// is node i (the i-th node line of the input file), entry t of every per-tube
// array is tube t (the t-th tube line).
#include <array>
#include <cassert>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "basic/shared_data.hpp"
#include "boundaries/list_package.hpp"

namespace pelorin {

// A 1-based array of one, two or three extents, the first index running
// fastest. It holds nothing until it is created; creation zeroes every value.
template <class T>
class ConduitArray {
public:
    // Creates the array; an extent of 0 or less is 0. An allocation that
    // fails writes "allocating <name> failed" on the listing and stops the run.
    void create(SharedData& s, std::string_view name, int n1, int n2 = 1, int n3 = 1) {
        extents_ = {n1 > 0 ? n1 : 0, n2 > 0 ? n2 : 0, n3 > 0 ? n3 : 0};
        const std::size_t n = static_cast<std::size_t>(extents_[0]) * static_cast<std::size_t>(extents_[1]) *
                              static_cast<std::size_t>(extents_[2]);
        allocate_package_array(s, values_, n, name, {});
        created_ = true;
    }
    bool created() const { return created_; }
    int extent(int dimension) const { return extents_[static_cast<std::size_t>(dimension - 1)]; }
    std::size_t size() const { return values_.size(); }
    std::span<T> values() { return values_; }
    std::span<const T> values() const { return values_; }

    T& operator()(int i, int j = 1, int k = 1) { return values_[index(i, j, k)]; }
    const T& operator()(int i, int j = 1, int k = 1) const { return values_[index(i, j, k)]; }

private:
    std::size_t index(int i, int j, int k) const {
        assert(i >= 1 && i <= extents_[0] && j >= 1 && j <= extents_[1] && k >= 1 && k <= extents_[2]);
        const auto n1 = static_cast<std::size_t>(extents_[0]);
        const auto n2 = static_cast<std::size_t>(extents_[1]);
        return static_cast<std::size_t>(i - 1) +
               n1 * (static_cast<std::size_t>(j - 1) + n2 * static_cast<std::size_t>(k - 1));
    }

    std::vector<T> values_;
    std::array<int, 3> extents_{0, 0, 0};
    bool created_ = false;
};

// The node and tube selection of the time-series files, read from the
// conduit output control file.
struct ConduitOutputControl {
    int NNODES = 0;   // node numbers that follow in the file
    int TSNO = 0;     // the node number last read
    int NOTSNO = 0;   // time steps between two writes of the node series
    int NTUBES = 0;
    int TSTU = 0;
    int NOTSTU = 0;
    // Per node (MXNODE) and per tube (MXTUBE): 0 no series, 1 chosen, -1 file opened.
    ConduitArray<std::int32_t> NODE_TS_FLAG;
    ConduitArray<std::int32_t> TUBE_TS_FLAG;
};

// Columns of NBR.
constexpr int NBR_COLUMNS = 16;
constexpr int NBR_CELL = 2;        // 2, 3, 4: column, row, layer of the node's cell
constexpr int NBR_NEIGHBOUR = 5;   // 5 to 10: the neighbour node of each of the six slots
constexpr int NBR_TUBE = 11;       // 11 to 16: the tube of each slot (0: empty slot)
constexpr int TUBE_SLOTS = 6;

struct ConduitData {
    // ---------------------------------------------------------------- mode and counts
    int CFP_MODE = 0;
    int MXNODE = 0;
    int MXTUBE = 0;
    int CFP_NLAY = 0;       // layers stated in the input file; equal to NLAY
    int CFP_NR_ORDER = 0;   // order of the Newton-Raphson system, MXNODE
    int NPFL = 0;           // conduit layers

    bool has_pipes() const { return CFP_MODE != 2; }
    bool has_layers() const { return CFP_MODE != 1; }

    // ---------------------------------------------------------------- network topology
    // NBR(node, 16) as read: 1 the node number given, 2-4 column, row, layer,
    // 5-10 the neighbour in each slot, 11-16 the tube of each slot.
    ConduitArray<std::int32_t> NBR;
    // TUBE_NODES(tube, 3): 1 the tube once found in NBR, 2 and 3 its end nodes.
    ConduitArray<std::int32_t> TUBE_NODES;
    // CELL_NODE(NCOL, NROW, NLAY): the node in the cell (the higher-numbered
    // of two sharing a cell), 0 for none.
    ConduitArray<std::int32_t> CELL_NODE;
    // Where the pipe block's records stand in the conduit input file, as
    // input_place() names them ("File m.cfp, line 10"): per node (element
    // i - 1) its record of the node table and the record that gives its
    // elevation, per tube its record of the tube data. The checks made once
    // the network is read name the record that holds the fault. Empty for a
    // network that was not read from a file.
    std::vector<std::string> node_places, elevation_places, tube_places;

    // ---------------------------------------------------------------- node geometry and input
    ConduitArray<double> GEOHIGHT;     // node elevation, the centre line of its tubes (L)
    // What the listing adds to GEOHIGHT to show the elevations as given: the
    // datum adjustment, taken off elevations given node by node; 0 for nodes
    // placed in their cells.
    double GEOHIGHT_SHOWN_DATUM = 0.0;
    ConduitArray<double> NODE_XYZ;     // (node, 4): index as a real, x, y, z
    ConduitArray<double> NODE_TOP;
    ConduitArray<double> NODE_BOT;
    ConduitArray<double> FIXED_HEAD;   // -1 (within 1e-30): head computed; else the fixed head
    ConduitArray<double> EXCH_COEF;    // exchange coefficient with the node's cell, as read

    // ---------------------------------------------------------------- tube data
    // TUBE_DATA(tube, 6): number as read, diameter, tortuosity (then the
    // length), roughness height (then the absolute roughness), lower and
    // upper critical Reynolds number.
    ConduitArray<double> TUBE_DATA;
    ConduitArray<double> TORTUOSITY;    // column 3 of TUBE_DATA as read
    ConduitArray<double> ROUGH_INPUT;   // column 4 of TUBE_DATA as read
    ConduitArray<double> TUBE_FLOW;     // (tube, 2): 1 flow from the first to the second end node
    ConduitArray<double> TUBE_RE;
    ConduitArray<std::int32_t> TUBE_REGIME;   // 0 laminar, 1 turbulent

    // ---------------------------------------------------------------- node heads and Newton-Raphson
    ConduitArray<double> HCON;
    ConduitArray<double> HCON_ITER;
    ConduitArray<double> HCON_OLD;
    ConduitArray<double> HCON_CONVERGED;
    ConduitArray<double> CFP_NR_MATRIX;     // (CFP_NR_ORDER, CFP_NR_ORDER)
    ConduitArray<double> PIVOT_RECORD;      // (CFP_NR_ORDER)
    double LU_PARITY = 0.0;                 // of the last laminar factorisation; nothing reads it
    ConduitArray<double> CFP_NR_RESIDUAL;
    double CFP_NR_CRITERION = 0.0;   // on the largest node head change (L)
    int CFP_NR_MAX_ITER = 0;
    double CFP_NR_RELAX = 0.0;
    int CFP_NR_PRINT_FLAG = 0;       // 1: the iteration table is written
    int CFP_NR_ITERATIONS = 0;
    int CFP_NR_CONVERGED = 0;
    int TURB_TUBE_COUNT = 0;
    // Per node (element i - 1), for the solve in progress: the head at which
    // a node of a part of the network with no connection to a head stands
    // (empty, at its lowest tube bottom); NaN for a node whose head is
    // solved. Empty while no part has been held.
    std::vector<double> held_heads;
    // What the cell equations of the aquifer solution last took: whether the
    // latest iteration call (pass 1) coupled, and the node heads it coupled
    // with. The budget books the exchange of these heads when the final
    // solve of the step does not converge, and none when the latest
    // iteration call did not couple either.
    bool iteration_coupled = false;
    std::vector<double> coupled_heads;
    bool exchange_in_solution = true;   // false: the step's budget books no exchange

    // ---------------------------------------------------------------- water properties and units
    double WATER_TEMP = 0.0;             // pipes, degrees Celsius
    std::optional<double> KIN_VISC;      // pipes, L^2/T
    double GRAV = 0.0;                   // L/T^2
    double WATER_TEMP_CL = 0.0;          // conduit layers, degrees Celsius
    double DENSITY_CL = 0.0;             // kg per cubed length unit (printed only)
    double KIN_VISC_CL = 0.0;            // L^2/T

    // ---------------------------------------------------------------- exchange and recharge
    int SA_EXCH_FLAG = 0;                // 0: surface-area dependent exchange off
    ConduitArray<double> EXCH_COND;
    ConduitArray<double> EXCH_WORK;
    int CRCH_REUSE = 0;
    ConduitArray<double> RCH_FRACTION;
    ConduitArray<double> RCH_FRACTION_OLD;
    ConduitArray<double> QDIR;
    // Per node, the cell's recharge value just before the last routing took
    // the node's share and just after: the routing gives back exactly what
    // it took while the cell still holds what it left.
    std::vector<float> routed_before, routed_left;

    // ---------------------------------------------------------------- budgets and per-node results
    ConduitArray<double> NODE_EXCH_Q;
    ConduitArray<double> QMAT;
    ConduitArray<double> NODE_STOR_SUM;
    ConduitArray<double> NSTOR;
    ConduitArray<double> QTUB;           // (node, 6)
    ConduitArray<double> QFIX;
    ConduitArray<double> NODE_IN;
    ConduitArray<double> NODE_OUT;
    ConduitArray<double> NODE_TUBE_IN;
    ConduitArray<double> NODE_TUBE_OUT;
    // Pipe budget: rates of the step and volumes since the start of the run.
    double PB_CH_IN_RATE = 0.0, PB_CH_OUT_RATE = 0.0, PB_RCH_RATE = 0.0;
    double PB_EXCH_IN_RATE = 0.0, PB_EXCH_OUT_RATE = 0.0;
    double PB_STOR_RATE_SUM = 0.0, PB_STOR_IN_RATE = 0.0, PB_STOR_OUT_RATE = 0.0;
    double PB_TOTAL_IN_RATE = 0.0, PB_TOTAL_OUT_RATE = 0.0, PB_IN_MINUS_OUT_RATE = 0.0, PB_SUM_RATE = 0.0;
    double PB_CH_IN_CUM = 0.0, PB_CH_OUT_CUM = 0.0, PB_RCH_CUM = 0.0;
    double PB_EXCH_IN_CUM = 0.0, PB_EXCH_OUT_CUM = 0.0;
    double PB_STOR_CUM = 0.0, PB_STOR_IN_CUM = 0.0, PB_STOR_OUT_CUM = 0.0;
    double PB_IN_MINUS_OUT_CUM = 0.0, PB_SUM_CUM = 0.0;
    // (global cell number, node) of every node placed in a cell, sorted, built
    // at the first constant-head term; and the flows of one cell's nodes.
    std::vector<std::pair<int, int>> nodes_by_cell;
    std::vector<double> cell_pipe_flows;

    // ---------------------------------------------------------------- output control and time series
    std::optional<ConduitOutputControl> output_control;
    int TS_NODE_STEP = 0;   // steps since the last write of the node series
    int TS_TUBE_STEP = 0;

    // ---------------------------------------------------------------- conduit layers
    ConduitArray<std::int32_t> CL_LAYER;     // (NPFL): model layer of each conduit layer
    ConduitArray<double> CL_VOID_DIA;        // (NPFL): mean void diameter (L)
    ConduitArray<double> CL_LCRITREY;
    ConduitArray<double> CL_TCRITREY;
    // Over the grid (NCOL, NROW, NLAY): the laminar conductances saved on the
    // run's first outer iteration, the conductance of each face's latest
    // switch to turbulent flow (the laminar one until then), the faces to the
    // next column and row that are turbulent now (a state kept from call to
    // call), and the map codes.
    ConduitArray<double> CL_COND_ROW_LAM;
    ConduitArray<double> CL_COND_COL_LAM;
    ConduitArray<double> CL_COND_ROW_CUR;
    ConduitArray<double> CL_COND_COL_CUR;
    ConduitArray<std::int32_t> CL_TURB_ROW;
    ConduitArray<std::int32_t> CL_TURB_COL;
    ConduitArray<std::int32_t> CL_TURB_CODE;
    bool laminar_saved = false;   // the laminar conductances have been taken
    bool map_open = false;        // "turblam.txt" is open on its unit
};

// Element `number` (1-based) of a list of record places; empty past its end.
inline std::string listed_place(const std::vector<std::string>& places, int number) {
    if (number < 1 || static_cast<std::size_t>(number) > places.size()) return {};
    return places[static_cast<std::size_t>(number - 1)];
}

// True when the node's head is fixed: its FIXED_HEAD is not -1 (within
// 1e-30). Every other node has its head computed.
inline bool is_fixed_head_node(const ConduitData& c, int node) {
    return !(std::abs(c.FIXED_HEAD(node) + 1.0) < 1e-30);
}

// The fixed head of a node in the datum of the aquifer heads. FIXED_HEAD
// keeps the value as read (in the datum of the input, where -1 marks a
// computed head), so the datum adjustment is taken off where it is used.
inline double fixed_head(const SharedData& s, const ConduitData& c, int node) {
    return c.FIXED_HEAD(node) - static_cast<double>(s.DATUM_ADJUSTMENT);
}

// The head at which the pipe solve holds node i: its fixed head, or the
// level of an empty part of the network that has no connection to a head
// in the solve in progress (held_heads); nothing for a node whose head is
// solved.
inline std::optional<double> held_node_head(const SharedData& s, const ConduitData& c, int i) {
    if (is_fixed_head_node(c, i)) return fixed_head(s, c, i);
    const auto k = static_cast<std::size_t>(i - 1);
    if (k < c.held_heads.size() && !std::isnan(c.held_heads[k])) return c.held_heads[k];
    return std::nullopt;
}

// The exchange flow of node i with its cell, positive from the node into
// the cell, for the node head hn and the cell head hc: EXCH_COND times the
// difference of the two heads, each taken no lower than the conduit bottom
// at the node (NODE_BOT). A conduit above the water table leaks by the depth
// of its own water, however far below the water table lies; an empty
// conduit drains a cell whose head is above its bottom; both below the
// bottom exchange nothing. The pipe solve, the cell equations and the
// budgets all take this one law.
inline double node_exchange(const ConduitData& c, int i, double hn, double hc) {
    const double bot = c.NODE_BOT(i);
    // Written so that a head that is not a number stays one.
    return ((hn < bot ? bot : hn) - (hc < bot ? bot : hc)) * c.EXCH_COND(i);
}

// The head a report or series file shows for node n, in the datum of the
// input: HCON, never below the pipe bottom, with the datum adjustment.
inline double shown_head(const SharedData& s, const ConduitData& c, int n) {
    const double head = c.NODE_BOT(n) >= c.HCON(n) ? c.NODE_BOT(n) : c.HCON(n);
    return head + static_cast<double>(s.DATUM_ADJUSTMENT);
}

// The elevation of node n as the listing shows it: as given.
inline double shown_elevation(const ConduitData& c, int n) { return c.GEOHIGHT(n) + c.GEOHIGHT_SHOWN_DATUM; }

// Creates the pipe arrays with their extents (MXNODE, MXTUBE and the grid
// must be set), all zero, and sets CFP_NR_ORDER to MXNODE.
void create_pipe_arrays(SharedData& s, ConduitData& c);
// Creates the seven conduit-layer arrays over the whole grid, all zero.
void create_layer_grid_arrays(SharedData& s, ConduitData& c);

}  // namespace pelorin

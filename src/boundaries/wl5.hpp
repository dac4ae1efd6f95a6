#pragma once
// Multi-node fracture wells: wells open over a range of layers at one row
// and column, each screened layer a node of its own in the global sparse
// system. Successive nodes of a well are joined by a laminar pipe law, each
// node exchanges water with the cell of its layer through a radial
// conductance with a skin factor, the bore stores water as it fills, and one
// node takes the well's rate. The package works only with the solvers of the
// global system.
//
// The well table and the tables that other subsystems read (FWEL5,
// LENDFWL5, QFBCF5, the node count and the head save unit) are module arrays
// of the shared data, so that the global system, the damping rules, the
// zone budget, the output step and transport reach them through the
// accessors below; the rest of the package's state is here.
//
// Well w has one node per layer LSTART..LEND; its node of layer k is global
// node SUBSURFACE_NODE_COUNT + OLF_NODE_COUNT + MXCHN + LENDFWL5(w) - (LEND - k).
// FWEL5 value v of well w is FWEL5[(w - 1) * WL5_VALUES_PER_WELL + v - 1]:
// 1 LSTART, 2 LEND, 3 row, 4 column, 5 bottom elevation, 6 radius, 7 rate Q,
// 8 specific storage of the bore water, 9 the applied rate of the step
// (transport runs), 10.. the injected concentrations.
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "basic/shared_data.hpp"
#include "utilities/input_checks.hpp"

namespace pelorin {

// The items whose values have a physical domain: the bore flow constant and
// a bore's storage are not negative; its radius is above 0 (the node-to-cell
// conductance takes its logarithm).
namespace wl5_items {
inline constexpr InputItem FCONST5{"FCONST5", not_negative()};
inline constexpr InputItem RADIUS{"RADIUS", positive()};
inline constexpr InputItem SP_STRG{"SP STRG", not_negative()};
inline constexpr InputItem ALL[] = {FCONST5, RADIUS, SP_STRG};
}  // namespace wl5_items

struct MultiNodeWells;

struct MultiNodeWellPackage {
    int unit = 0;                   // package file (slot WL5)
    int WL5_CBC_UNIT = 0;           // > 0 save, 0 none, -1 print with layer tables, < -1 print
    double FCONST5 = 0.0;           // bore flow constant, 1/(L T)
    int WL5_MASS_FLUX_UNIT = 0;
    int WL5_INITIAL_HEAD_UNIT = 0;  // > 0 until the initial-head file has been read
    int IFREWL5 = 0;                // rest of the file in free form
    int MUTWL5 = 0;                 // no echo of the period input
    int IBOTFIX = 0;                // keep a well bottom below the bottom of LEND
    // The place of each well's line in the table ("File m.wl5, line 2"), where
    // its bottom is refused when the first period finds it above its layer.
    std::vector<std::string> table_places;
    // (2, NLAY, MXFWEL5): 1 the bore conductance to the node below, 2 the
    // node-to-cell conductance (the skin factor while a record is read).
    std::vector<float> FW5CV;
    // The flows of the last WL5_CELL_EXCHANGE_FLOWS call.
    std::vector<double> cell_exchange_flows;
    // Stands in for the allocator in tests of the failure path (empty in a run).
    std::function<bool(std::string_view)> allocation_fails;

    float& cv(int i, int k, int w, int nlay) {
        return FW5CV[static_cast<std::size_t>(((w - 1) * nlay + (k - 1)) * 2 + (i - 1))];
    }
};

// Define pass: banner, options, units, the well table and its checks.
void WL5_ALLOCATE(SharedData& s, MultiNodeWellPackage& p);
// Start of every stress period: which wells are on, rates, skin factors,
// initial heads and concentrations; in period 1 the bottom checks.
void WL5_READ_PERIOD(SharedData& s, MultiNodeWellPackage& p);
// Every flow iteration after the grid rows are loaded: the rows of the well
// nodes and their couplings into the rows of their cells.
void WL5_FORMULATE(SharedData& s, MultiNodeWellPackage& p, float DRY_CELL_HEAD);
// Newton terms of the upstream relative permeabilities (NR_FLAG set).
void WL5_FORMULATE_WELLBORE_JACOBIAN(SharedData& s, MultiNodeWellPackage& p);
// End of a converged step: the storage and rate terms, then the flows.
void WL5_BUDGET(SharedData& s, MultiNodeWellPackage& p);
// Bore and node-to-cell flows: nodal balance, zone pairs, transport, the
// per-layer tables and (when `save`) the two flow records.
void WL5_PRINT_LAYER_FLUXES(SharedData& s, MultiNodeWellPackage& p, bool save);

// The flows from grid cell `cell` into each node of a well that is on
// placed in it (the node-to-cell flows of the budget, sign reversed): the
// constant-head term of a fixed-head cell books them.
std::span<const double> WL5_CELL_EXCHANGE_FLOWS(SharedData& s, MultiNodeWellPackage& p, int cell);

// ---------------------------------------------------------------- accessors (shared data only)

// Reports the pairs and diagonals of the well nodes through
// UTIL_NR_ADD_CONNECTION, the same in the counting (pass < 0) and the
// filling pass.
void WL5_MATRIX_CONNECTIONS(SharedData& s, int pass);
// First and last layer of well w (1..MXFWEL5): values 1 and 2 of its row of
// the well table.
void WL5_WELL_LAYER_RANGE(const SharedData& s, int w, int& first_layer, int& last_layer);
// Where multi-node well w stands: its first and last layer, row, column and
// bottom elevation (less DATUM_ADJUSTMENT once period 1 has been read).
struct Wl5WellPlace {
    int first_layer = 0, last_layer = 0, row = 0, column = 0;
    float bottom = 0.0f;
};
// The places of wells 1..MXFWEL5; empty while the run has no multi-node wells.
std::vector<Wl5WellPlace> WL5_WELL_PLACES(const SharedData& s);
// The tables transport reads, as views on the shared data.
MultiNodeWells WL5_TRANSPORT_WELLS(const SharedData& s);
// The well-node heads under the output-control flags of the IOFLG row after
// the layer, overland and channel rows: printed as a (NLAY, MXFWEL5) table,
// saved as one record of WL5_NODE_TOTAL values. `printed` := 1 when printed.
void WL5_SAVE_HEADS(SharedData& s, int& printed);
// Table of the largest well-node change of iterations 1..n with its well and
// layer, on the listing unit.
void WL5_PRINT_MAX_HEAD_CHANGE(SharedData& s, int n);

}  // namespace pelorin

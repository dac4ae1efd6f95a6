#pragma once
// Conduit flow process, version 1: karst conduits as a network of pipe nodes
// joined by tubes inside the grid (mode 1), as conduit layers whose face
// conductances turn turbulent (mode 2), or both (any other mode). This header
// holds the read pass: the conduit input file, its water properties and the
// conduit output control; the network step that closes the pipe read is in
// cfp1_network.hpp. The later steps of the life cycle are in
// cfp1_coupling.hpp, cfp1_layers.hpp and cfp1_budget.hpp.
#include <optional>
#include <string_view>

#include "basic/shared_data.hpp"
#include "conduits/cfp1_data.hpp"
#include "utilities/input_checks.hpp"

namespace pelorin {

// The conduit items with a physical domain, of the conduit input file and of
// the conduit recharge file. The water temperatures are not among them: a
// temperature outside 0 to 100 degrees stops the run with the viscosity
// law's own message.
namespace cfp1_items {
inline constexpr InputItem NODE_COUNT{"MXNODE", not_negative()};
inline constexpr InputItem TUBE_COUNT{"MXTUBE", not_negative()};
// The pipes' length unit (feet, metres, centimetres); 0, undefined, stops the
// run with its own message first. The conduit layers take any value (their
// viscosity stays in m^2/s for one they do not know).
inline constexpr InputItem LENGTH_UNIT{"LENUNIT", one_of({1, 2, 3})};
inline constexpr InputItem ELEVATION{"NODE ELEVATION", any_finite()};
inline constexpr InputItem NR_CRITERION{"NEWTON-RAPHSON CRITERION", positive()};
// 0 iterations would leave the node heads unsolved.
inline constexpr InputItem NR_ITERATIONS{"NEWTON-RAPHSON ITERATION LIMIT", at_least(1)};
inline constexpr InputItem NR_RELAXATION{"NEWTON-RAPHSON RELAXATION", relaxation()};
inline constexpr InputItem TUBE_NUMBER{"TUBE NUMBER", any_finite()};
inline constexpr InputItem DIAMETER{"DIAMETER", positive()};
inline constexpr InputItem TORTUOSITY{"TORTUOSITY", positive()};
// The roughness height over the diameter, whichever way the tube gives it (a
// height, or a negative number that is the ratio itself). From 3.71 on, the
// turbulent law's logarithm is positive for every head difference: the flow
// would point against the head difference.
inline constexpr InputItem RELATIVE_ROUGHNESS{"RELATIVE ROUGHNESS", {.low = 0.0, .high = 3.71, .high_open = true}};
// A critical Reynolds number of 0 keeps a tube turbulent (lower) or makes it
// turbulent at any flow (upper); a Reynolds number is never negative.
inline constexpr InputItem TUBE_LOWER_REYNOLDS{"LOWER CRITICAL REYNOLDS NUMBER", not_negative()};
inline constexpr InputItem TUBE_UPPER_REYNOLDS{"UPPER CRITICAL REYNOLDS NUMBER", not_negative()};
inline constexpr InputItem FIXED_HEAD{"FIXED HEAD", any_finite()};
// 0 closes the node's exchange with its cell.
inline constexpr InputItem EXCHANGE_COEFFICIENT{"EXCHANGE COEFFICIENT", not_negative()};
inline constexpr InputItem LAYER_COUNT{"NPFL", not_negative()};
inline constexpr InputItem VOID_DIAMETER{"MEAN VOID DIAMETER", positive()};
inline constexpr InputItem LAYER_LOWER_REYNOLDS{"LOWER CRITICAL REYNOLDS NUMBER OF A CONDUIT LAYER", positive()};
inline constexpr InputItem LAYER_UPPER_REYNOLDS{"UPPER CRITICAL REYNOLDS NUMBER OF A CONDUIT LAYER", positive()};
// The conduit recharge file: the share of its cell's recharge a node takes.
inline constexpr InputItem RECHARGE_FRACTION{"CONDUIT RECHARGE FRACTION", fraction()};
inline constexpr InputItem ALL[] = {NODE_COUNT,          TUBE_COUNT,           LENGTH_UNIT,         ELEVATION,
                                    NR_CRITERION,        NR_ITERATIONS,        NR_RELAXATION,       TUBE_NUMBER,
                                    DIAMETER,            TORTUOSITY,           RELATIVE_ROUGHNESS,  TUBE_LOWER_REYNOLDS,
                                    TUBE_UPPER_REYNOLDS, FIXED_HEAD,           EXCHANGE_COEFFICIENT, LAYER_COUNT,
                                    VOID_DIAMETER,       LAYER_LOWER_REYNOLDS, LAYER_UPPER_REYNOLDS, RECHARGE_FRACTION};
}  // namespace cfp1_items

// The closing step of the pipe-mode read: the network check and geometry.
using ConduitNetworkStep = void (*)(SharedData& s, ConduitData& c);

// Read pass, slot CFP: opens the conduit input file unless its unit is
// connected, creates the conduit data of the file's mode, reads the pipe
// block and the conduit-layer block, derives the water properties and the
// gravitational acceleration, reads the output control file (pipes and a
// positive COC_UNIT) and ends the pipe read with `network`. Returns the
// output-control unit, the recharge unit and the model length unit read from
// the file; the driver keeps them for the later conduit steps. Bad input
// stops the run with its message (exit status 1), which names the file and
// the line of the record; a value outside its item's domain (cfp1_items) is
// refused where it is read. Numbering errors of node and tube records are
// reported and reading goes on.
void CFP1AR(SharedData& s, ConduitData& c, int& COC_UNIT, int& CRCH_UNIT, int& LENUNIT,
            ConduitNetworkStep network);

// The conduit output control file on COC_UNIT (opened unless connected):
// the nodes and tubes chosen for time series and the two output intervals.
// Creates the output-control items of c (MXNODE and MXTUBE must be set).
// A node or tube number outside 1..MXNODE or 1..MXTUBE, or above 9999,
// stops the run.
void CFP1_READ_OUTPUT_CONTROL(SharedData& s, ConduitData& c, int COC_UNIT);

// Finds the next value line of `unit` (blank lines and lines with "#" in
// column 1 are passed over) and reads its first item, cut to five
// characters, as an integer; lists the 8-character name and the value. A
// line that cannot be read (end of file included) or an item that is no
// integer gives the two-line read-error report on the listing, and the value
// keeps what it held.
void CFP1_READ_CHECKED_VALUE(int& value, int unit, int list_unit, std::string_view name);

// Top and bottom elevation of a cell inside the grid, as the flow package
// keeps them (datum adjustment applied). False, with nothing set, when the
// layer keeps no top or no bottom slab (types 0, 1 and 2, pseudo-soil
// layers aside).
bool conduit_cell_top_bottom(SharedData& s, int column, int row, int layer, float& top, float& bottom);
// The same one at a time: nothing where the layer keeps no such slab.
std::optional<float> conduit_cell_top(SharedData& s, int column, int row, int layer);
std::optional<float> conduit_cell_bottom(SharedData& s, int column, int row, int layer);

}  // namespace pelorin

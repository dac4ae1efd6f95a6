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

namespace pelorin {

// The closing step of the pipe-mode read: the network check and geometry.
using ConduitNetworkStep = void (*)(SharedData& s, ConduitData& c);

// Read pass, IUNIT slot 45: opens the conduit input file unless its unit is
// connected, creates the conduit data of the file's mode, reads the pipe
// block and the conduit-layer block, derives the water properties and the
// gravitational acceleration, reads the output control file (pipes and a
// positive COC_UNIT) and ends the pipe read with `network`. Returns the
// output-control unit, the recharge unit and the model length unit read from
// the file; the driver keeps them for the later conduit steps. Bad input
// stops the run with its message (exit status 1); numbering errors of node
// and tube records are reported and reading goes on.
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

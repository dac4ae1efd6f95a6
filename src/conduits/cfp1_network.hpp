#pragma once
// The network processing that closes the pipe-mode read of the conduit flow
// process: the node table is checked for consistency, then the tube end
// nodes, the node coordinates with the conduit top and bottom at each node,
// the tube lengths and the absolute wall roughness are derived. It runs once
// per run, after the node and tube data, the fixed heads, the exchange
// coefficients and the output control have been read.
//
// Node n is row n of NBR throughout (the check refuses a table whose rows
// are not in node order). Coordinates, lengths and elevations are in the
// model's length unit.
#include <string>
#include <vector>

#include "basic/shared_data.hpp"
#include "conduits/cfp1_data.hpp"

namespace pelorin {

// The whole processing, in this order: the check, DETERM_TUB, GEOCALC,
// LENGTH_CAL, ROUGH_CAL. Stops the run on the errors of the check and of
// GEOCALC. The network step that CFP1AR ends with in pipe mode.
void CFP1_PROCESS_NETWORK(SharedData& s, ConduitData& c);

// Tests NBR against itself, the node and tube counts and the grid's boundary
// codes, reporting each finding on the listing (disagreeing tubes of two
// neighbours on the console) and closing with an error and a warning
// summary. Each error names the record of the conduit input file that holds
// it (the places kept in ConduitData), before its text. A neighbour above
// MXNODE or a tube above MXTUBE stops the run at once, after its one
// message. Any other error (node numbering, an entry out of range, a tube
// not listed exactly twice, a node record without a tube, a tube no
// neighbour shares, neighbours naming different tubes, the two derivations
// of a tube's ends disagreeing) stops the run after the summary.
// Warnings (a node in an inactive cell, a fixed-head node in a cell whose
// code is 1 or 0) and notices let the run go on. Changes no conduit data.
void CFP1_CHECK_NETWORK(SharedData& s, const ConduitData& c);

// The refusal text of index d (0 column, 1 row, 2 layer) of node i's cell
// when it lies outside the grid ("COLUMN 4 OF NODE 3 IS OUTSIDE 1 TO NCOL
// (3)"); empty when it lies inside.
std::string conduit_cell_index_problem(const SharedData& s, const ConduitData& c, int node, int d);

// TUBE_NODES: per tube t, column 1 = t once found, column 2 = the lowest
// node whose line lists t, column 3 = the neighbour that node lists in the
// same slot. The flow of a tube is positive from column 2 to column 3.
// Clears TUBE_FLOW. A count of recorded tubes other than MXTUBE is reported
// on the console and the run goes on.
void DETERM_TUB(SharedData& s, ConduitData& c);

// NODE_XYZ (node number, x and y of the centre of the node's cell measured
// from the outer edges of column 1 and row 1, z = GEOHIGHT) with its table
// on the listing; node elevations against their cells (below the bottom:
// reported, all nodes go on, then one stop; above the top: an immediate
// stop); then NODE_TOP and NODE_BOT, the node elevation plus and minus half
// the mean diameter of the node's tubes. A bound that the node's layer type
// keeps no elevation for is not tested. Needs a checked network.
void GEOCALC(SharedData& s, ConduitData& c);

// Tube lengths into TUBE_DATA column 3: the distance of the end nodes rebuilt
// from the cell widths (end cells half, cells between whole) and their
// elevations, times the tortuosity. A length below 1e-30 is reported and
// kept. Needs TUBE_NODES and NODE_XYZ.
void LENGTH_CAL(SharedData& s, ConduitData& c);

// Absolute roughness into TUBE_DATA column 4: a negative roughness as read is
// relative to the diameter and becomes |r| * d; zero or positive stays.
void ROUGH_CAL(SharedData& s, ConduitData& c);

// The connected parts of the network: element i - 1 is the part of node i,
// numbered from 1 in the order of each part's lowest node. Two nodes share
// a part when a slot of one names the other with a tube. Reads NBR only.
std::vector<int> CFP1_NETWORK_PARTS(const ConduitData& c, int& part_count);

// The nodes of a list as a message names them: "NODE 4", "NODES 1 AND 2",
// "NODES 1, 2 AND 5"; past 20 nodes the first 20 and how many more.
std::string conduit_node_list(const std::vector<int>& nodes);

}  // namespace pelorin

#pragma once
// Environmental heads of density-dependent runs: the freshwater heads of
// the flow equations corrected for the density excess of the water above
// each point, for every subsurface cell, overland node and channel node;
// printed and saved (label "ENVIRONMENTAL HD") with the concentration
// output, and handed to the subsurface observation points.
//
// Density factor of density species s: f(s) = ((rho(s) - RFRESH) / RFRESH)
// / c(s) in 4-byte arithmetic; the excess at a node is the sum of f(s) C(s)
// formed in 8 bytes. NOBOY 2 adds to each cell the excess over its own half
// thickness; any other NOBOY subtracts the excess integrated down the column
// from the top of layer 1 to the cell's centre (inactive cells add nothing
// for their own thickness). Surface nodes subtract the excess over their
// water depth above the bed; inactive surface nodes show CNOFLO.
#include "basic/shared_data.hpp"
#include "transport/tra1.hpp"

namespace pelorin {

// BUFF, the channel output buffer and OBS_ENV_HEADS are written. With
// conc_output_flag 0 only the two listing frames and the observation values
// are written. A failed write of the frame or a save notice stops the run
// with the console message of a failed output write.
void ENVHEAD_OUTPUT(SharedData& s, const TransportPackage& tra1, int conc_output_flag);

}  // namespace pelorin

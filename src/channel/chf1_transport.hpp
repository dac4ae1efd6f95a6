#pragma once
// The channel nodes in solute transport: the channel network as the
// transport assembly reads it, the channel part of the species mass budget
// (the segments, and the two structure sides that channel-structure links
// place on their end nodes), the mass fluxes of the channel point sources
// and special boundaries with their list lines and records, and the terms
// those two lists add to the transport equations.
//
// The point sources use column 2 of PNT_VALUES, the flow the channel
// budget applied at an active segment; the special boundaries the flows the
// channel budget kept for transport (BC_TRANSPORT, outflow negative).
#include <array>
#include <vector>

#include "basic/shared_data.hpp"
#include "channel/chf1.hpp"
#include "transport/tra1.hpp"
#include "transport/tra1_networks.hpp"

namespace pelorin {

// The views and geometry callables of the channel network for transport,
// over the package's tables (valid while the package's tables stand).
ChannelNetwork CHF1_TRANSPORT_NETWORK(SharedData& s, ChannelPackage& p);

// The segments' part of the species mass budget (A) and that of the
// structure sides at the ends of channel-structure links (B; each end with
// the row of its own side in STRCHNL, as the equations take it): volumes
// from CHF1_SEGMENT_VOLUME at max(stage, datum + depth_floor), the
// smoothing height the rill storage plus the obstruction height (the rill
// height alone with IOBKRCH 2). Rates, accumulators and node buffers as
// OLF1_MASS_BUDGET (overland/olf1_transport.hpp); B keeps no node values.
std::array<double, 8> CHF1_TRANSPORT_BUDGET_A(SharedData& s, ChannelPackage& p, const TransportPackage& t,
                                              int species, float depth_floor, int old_saturation_flag,
                                              std::array<std::vector<float>, 8>* node_buffers);
std::array<double, 8> CHF1_TRANSPORT_BUDGET_B(SharedData& s, ChannelPackage& p, const TransportPackage& t,
                                              int species, float depth_floor, int old_saturation_flag);
// The mass fluxes of the point sources and special boundaries, as
// OLF1_WELL_MASS_FLUX, with records of MXSEG values by segment and list
// lines that carry the source or boundary number.
std::array<double, 2> CHF1_PRINT_SOURCES(SharedData& s, ChannelPackage& p, const TransportPackage& t,
                                         const std::vector<float>& marker, int species, int cbc_flag);
std::array<double, 2> CHF1_PRINT_SPECIAL_BOUNDARIES(SharedData& s, ChannelPackage& p, const TransportPackage& t,
                                                    const std::vector<float>& marker, int species, int cbc_flag);

// The point sources (flow of column 2 at the concentration of column
// species + 2) and the special boundaries (their flow, concentration 0)
// of active channel nodes into the transport equations.
void CHF1_TRANSPORT_SOURCES(SharedData& s, ChannelPackage& p, int species);
void CHF1_TRANSPORT_BOUNDARIES(SharedData& s, ChannelPackage& p, int species);

}  // namespace pelorin

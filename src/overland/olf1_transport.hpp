#pragma once
// The overland nodes in solute transport: their part of the species mass
// budget (storage in the water and on the soil, decay, gains from parent
// species), the mass fluxes of the overland point sources and special
// boundaries with their list lines and records, and the terms those two
// lists add to the transport equations.
//
// The point sources use column 2 of their rate table, the flow the overland
// budget applied at an active node; the special boundaries the flows the
// overland budget kept for transport (OLF_SBC_FLOW, outflow negative).
#include <array>
#include <vector>

#include "basic/shared_data.hpp"
#include "overland/olf1.hpp"
#include "transport/tra1.hpp"

namespace pelorin {

// The overland part of the species mass budget over the overland nodes
// with IBOUND not 0: volumes from the smoothed depth (rill storage plus
// obstruction height as band, the rill height alone with IOBKROL 2), at
// least depth_floor; the old volume that of now when old_saturation_flag
// is 0. Adds the rates times DELT to the species' accumulators and returns
// them in the order water storage loss, water storage gain, soil storage
// loss, soil storage gain, decay in water, decay on soil, gain in water
// from parents, gain on soil from parents. With node_buffers the node
// values go to buffers 1..6 at the overland nodes.
std::array<double, 8> OLF1_MASS_BUDGET(SharedData& s, const OverlandPackage& p, const TransportPackage& t,
                                       int species, float depth_floor, int old_saturation_flag,
                                       std::array<std::vector<float>, 8>* node_buffers);
// The mass fluxes of the point sources (withdrawal at the node's
// concentration, injection at the source's) and of the special boundaries
// (at the node's concentration), at active nodes that no prescribed
// concentration holds (marker, one value per global node). With cbc_flag
// on: list lines with a negative transport unit, one (NCOL, NROW, 1)
// record with a positive one. Returns {rate in, rate out}.
std::array<double, 2> OLF1_WELL_MASS_FLUX(SharedData& s, OverlandPackage& p, const TransportPackage& t,
                                          const std::vector<float>& marker, int species, int cbc_flag);
std::array<double, 2> OLF1_SPECIAL_BOUNDARY_MASS_FLUX(SharedData& s, OverlandPackage& p, const TransportPackage& t,
                                                      const std::vector<float>& marker, int species, int cbc_flag);

// The point sources (flow of column 2 at the concentration of column
// species + 2) and the special boundaries (their flow, concentration 0)
// of active overland nodes into the transport equations.
void OLF1_WELL_MASS_SOURCES(SharedData& s, OverlandPackage& p, int species);
void OLF1_MASS_SOURCES(SharedData& s, OverlandPackage& p, int species);

}  // namespace pelorin

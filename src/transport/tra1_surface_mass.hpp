#pragma once
// The mass-budget pieces that the overland and channel nodes share: the
// storage, sorbed storage, decay and parent terms of one surface node
// holding the volumes Vn now and Vo at the start of the step, and the mass
// flux of a list of point sources or boundaries on surface nodes with its
// list lines and its cell-by-cell record. The terms mirror those the
// transport matrix forms for a surface node (tra1_storage.cpp,
// tra1_decay.cpp), so that a solved step balances.
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "basic/shared_data.hpp"
#include "transport/tra1.hpp"

namespace pelorin {

// The eight step rates of a surface store, in the order of the returned
// arrays: water storage loss, water storage gain, soil storage loss, soil
// storage gain, decay in water, decay on soil, gain in water from parents,
// gain on soil from parents.
using SurfaceMassRates = std::array<double, 8>;

// Adds the terms of surface node n (global number) for `species` to r.
// With node_buffers, the
// node's storage, sorbed storage, decay, sorbed decay, parent gain and
// sorbed parent gain also go to buffers 1..6 at position n.
void tra1_surface_node_mass(SharedData& s, const TransportPackage& t, int species, int n, double Vn, double Vo,
                            SurfaceMassRates& r, std::array<std::vector<float>, 8>* node_buffers);

// Adds the rates times DELT to the species' accumulators of the eight terms.
void tra1_book_surface_mass(SharedData& s, const TransportPackage& t, int species, const SurfaceMassRates& r);

// One entry of a surface flux list: its global node (0: not counted), the
// mass rate M, the position of its record value (1-based) and the list
// line of the entry.
struct SurfaceFluxEntry {
    int node = 0;
    double rate = 0.0;
    int record_at = 0;
};

// The mass flux of `count` entries: entry(i) gives the entry; entries at
// nodes with IBOUND below 1 or held at a prescribed concentration (marker
// above 0.5) are left out. With cbc_flag on, a negative transport unit
// lists each counted entry through list_line(i, M); a positive one adds M
// to a record of record_length values written under `label` with the shape
// (ncol, nrow, 1). Returns {rate in, rate out}.
std::array<double, 2> tra1_surface_flux(SharedData& s, const TransportPackage& t, const std::vector<float>& marker,
                                        int cbc_flag, const std::string& label, int count, int ncol, int nrow,
                                        const std::function<SurfaceFluxEntry(int)>& entry,
                                        const std::function<void(int, double)>& list_line);

}  // namespace pelorin

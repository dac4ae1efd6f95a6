#pragma once
// The walk over the water-supply systems and their extraction points that
// the flow terms, the flow budget and the solute terms share, and the place
// of a global node (its domain, and the floor and band that scale the rate
// a point draws there).
//
// Positions. IWELWSS holds the point nodes system after system; QWSS (and
// QWSSFIN, aligned with it) holds per system its NEN points, then one entry
// for its imported water. The walk keeps one running position in each;
// a point at an inactive node still uses its positions.
#include <cstdint>
#include <string_view>

#include "basic/shared_data.hpp"
#include "landuse/wss.hpp"

namespace pelorin {

enum class WssDomain { Cell, Overland, Channel, Well };

// Where a global node lies. layer, row, column: a cell's own; an overland
// node layer NLAY + 1 with its row and column; a channel node its number in
// `column` (layer and row 0); a node of a multi-node well the well's last
// layer LEND and the well's row and column. `index` is the node within its
// domain: the cell number, the overland node, the channel node, the well.
// Floor and band of the rate scaling (4-byte): a cell its bottom and 1 % of
// its thickness; overland and channel nodes the bed (rounded to 4 bytes)
// and 0.1; every node of a multi-node well the well bottom and 1 % of the
// height from it to the top of the cell of the well's last layer.
// `unlimited`: a cell of a layer that keeps no top or no bottom (it never
// dries), where the full rate is always drawn.
struct WssNodePlace {
    WssDomain domain = WssDomain::Cell;
    int layer = 0, row = 0, column = 0;
    int index = 0;
    float floor = 0.0f;
    float band = 0.0f;
    bool unlimited = false;
};

// The place of global node n (1..TOTAL_NODE_COUNT).
WssNodePlace wss_node_place(SharedData& s, int n);

// The rate a point requesting Q draws at head h: UTIL_DEPTH_CONVEYANCE_FACTOR
// over the place's floor and band. With a band of 0 (or an unlimited place)
// the full rate above the floor (always, when unlimited) and 0 otherwise.
double wss_drawn_rate(const WssNodePlace& place, double h, float Q);

// The drawn rate and its forward difference quotient over dh = 0.001 b
// (4-byte), rounded to 4 bytes; 0 where the band is 0 or the place unlimited.
struct WssDraw {
    double rate = 0.0;
    float derivative = 0.0f;
};
WssDraw wss_drawn_rate_and_derivative(const WssNodePlace& place, double h, float Q);

// One extraction point on the walk. Positions are 1-based.
struct WssPointVisit {
    int system = 0;          // 1..NWSS
    int point = 0;           // 1..NEN(system)
    int well_position = 0;   // in IWELWSS
    int rate_position = 0;   // in QWSS / QWSSFIN
    int node = 0;            // global node
    float requested = 0.0f;  // QWSS at rate_position
    bool active = false;     // IBOUND(node) not 0
};

// The imported-water entry after the points of a system.
struct WssImportVisit {
    int system = 0;
    int rate_position = 0;   // in QWSS / QWSSFIN
    float rate = 0.0f;       // QWSS at rate_position
};

// Writes the node to the console and refuses it with "ERROR: IWELWSSOUT >
// NTOT" at `place`, the record that gave the node.
[[noreturn]] void wss_stop_node_above_total(const SharedData& s, std::string_view place, int node);

// Walks systems 1..NWSS in order: `on_point(const WssPointVisit&)` for every
// extraction point (inactive ones included, none when NEN(w) <= 0), then
// `on_import(const WssImportVisit&)` (also for a system without points).
// A node above TOTAL_NODE_COUNT stops the run (node numbers below 1 are
// refused when the input is read).
template <class OnPoint, class OnImport>
void wss_walk_systems(SharedData& s, const WaterSupplyPackage& p, OnPoint&& on_point, OnImport&& on_import) {
    const View<std::int32_t> ibound = s.IBOUND();
    int well_position = 0, rate_position = 0;
    for (int w = 1; w <= p.NWSS; ++w) {
        const int points = p.NEN[static_cast<std::size_t>(w - 1)];
        for (int e = 1; e <= points; ++e) {
            ++well_position;
            ++rate_position;
            WssPointVisit v;
            v.system = w;
            v.point = e;
            v.well_position = well_position;
            v.rate_position = rate_position;
            v.node = p.IWELWSS[static_cast<std::size_t>(well_position - 1)];
            v.requested = p.QWSS[static_cast<std::size_t>(rate_position - 1)];
            if (v.node > s.TOTAL_NODE_COUNT) wss_stop_node_above_total(s, p.point_place(well_position), v.node);
            v.active = ibound(static_cast<std::size_t>(v.node)) != 0;
            on_point(static_cast<const WssPointVisit&>(v));
        }
        ++rate_position;
        WssImportVisit imp;
        imp.system = w;
        imp.rate_position = rate_position;
        imp.rate = p.QWSS[static_cast<std::size_t>(rate_position - 1)];
        on_import(static_cast<const WssImportVisit&>(imp));
    }
}

}  // namespace pelorin

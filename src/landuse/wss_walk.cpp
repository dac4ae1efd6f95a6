// The shared walk over the water-supply systems and the place of a node.
#include "landuse/wss_walk.hpp"

#include <cmath>
#include <cstdint>
#include <string>

#include "boundaries/wl5.hpp"
#include "channel/chf1_segment_columns.hpp"
#include "newton/nr_gw_jacobian.hpp"
#include "overland/olf1_depth_functions.hpp"
#include "utilities/fortran_io.hpp"
#include "utilities/input_checks.hpp"
#include "utilities/stop.hpp"

namespace pelorin {
namespace wss_walk {

// Being 4-byte, these constants keep the band and the difference step in 4-byte arithmetic. A cell
// 20 thick gets a band of 0.2, and from that a step of 0.0002.
constexpr float CELL_BAND_FRACTION = 0.01f;
constexpr float SURFACE_BAND = 0.1f;
constexpr float DIFFERENCE_FRACTION = 0.001f;

// The place of a node of multi-node well k (1-based over all well nodes).
void well_place(SharedData& s, int k, WssNodePlace& place) {
    // Well nodes are numbered well after well, so the first well whose running layer count reaches
    // k owns the node. With wells of 3 and 2 layers, k = 4 passes the first (3 < 4) and stops at
    // the second (5 >= 4).
    const std::vector<Wl5WellPlace> wells = WL5_WELL_PLACES(s);
    int reached = 0;
    for (std::size_t w = 0; w < wells.size(); ++w) {
        const Wl5WellPlace& well = wells[w];
        reached += well.last_layer - well.first_layer + 1;
        if (reached < k) continue;
        place.index = static_cast<int>(w) + 1;
        place.layer = well.last_layer;
        place.row = well.row;
        place.column = well.column;
        place.floor = well.bottom;
        float top = 0.0f, bottom = 0.0f;
        // Number within one layer, since the layer is passed separately.
        const int cell = (well.row - 1) * s.NCOL + well.column;
        if (!nr_cell_elevations(s, well.last_layer, cell, top, bottom)) {
            place.unlimited = true;
            return;
        }
        place.band = CELL_BAND_FRACTION * std::abs(top - well.bottom);
        return;
    }
    // Not reached for a node inside TOTAL_NODE_COUNT; no floor to apply.
    place.unlimited = true;
}

}  // namespace wss_walk

using namespace wss_walk;

WssNodePlace wss_node_place(SharedData& s, int n) {
    WssNodePlace place;
    // Last global node of each domain, in the order grid, overland, channel, wells. The tests
    // below rely on these rising bounds.
    const int cells = s.SUBSURFACE_NODE_COUNT;
    const int surface = cells + s.OLF_NODE_COUNT;
    const int channels = surface + s.MXCHN;
    if (n <= cells) {
        place.domain = WssDomain::Cell;
        place.index = n;
        // With NCOL = 4 and NROW = 3, node 18 gives nrc = 12, layer 2, c = 6, row 2 and column 2.
        const int nrc = s.NCOL * s.NROW;
        place.layer = (n - 1) / nrc + 1;
        const int c = n - (place.layer - 1) * nrc;
        place.row = (c - 1) / s.NCOL + 1;
        place.column = c - (place.row - 1) * s.NCOL;
        float top = 0.0f, bottom = 0.0f;
        if (!nr_cell_elevations(s, place.layer, c, top, bottom)) {
            place.unlimited = true;
            return place;
        }
        place.floor = bottom;
        place.band = CELL_BAND_FRACTION * std::abs(top - bottom);
    } else if (n <= surface) {
        place.domain = WssDomain::Overland;
        const int k = n - cells;
        place.index = k;
        place.layer = s.NLAY + 1;
        place.row = (k - 1) / s.NCOL + 1;
        place.column = k - (place.row - 1) * s.NCOL;
        place.floor = static_cast<float>(s.OLF_STATIC_PLANE(1)(static_cast<std::size_t>(k)));
        place.band = SURFACE_BAND;
    } else if (n <= channels) {
        place.domain = WssDomain::Channel;
        const int k = n - surface;
        place.index = k;
        place.column = k;
        const std::size_t rows = s.chf_rows();
        // SEGPROP is addressed property after property, so the bed values start after CHF_SEG_BED
        // - 1 full blocks of `rows` entries.
        place.floor = static_cast<float>(
            s.SEGPROP()(static_cast<std::size_t>(CHF_SEG_BED - 1) * rows + static_cast<std::size_t>(k)));
        place.band = SURFACE_BAND;
    } else {
        place.domain = WssDomain::Well;
        well_place(s, n - channels, place);
    }
    return place;
}

double wss_drawn_rate(const WssNodePlace& place, double h, float Q) {
    // Must come before the band test: an unlimited cell keeps floor and band at 0 and would
    // otherwise stop drawing at heads of 0 or below.
    if (place.unlimited) return static_cast<double>(Q);
    if (place.band == 0.0f) return h > static_cast<double>(place.floor) ? static_cast<double>(Q) : 0.0;
    double q = 0.0;
    UTIL_DEPTH_CONVEYANCE_FACTOR(place.floor, h, q, place.band, Q);
    return q;
}

WssDraw wss_drawn_rate_and_derivative(const WssNodePlace& place, double h, float Q) {
    WssDraw d;
    d.rate = wss_drawn_rate(place, h, Q);
    // Leaves before the quotient, where a zero band would mean dividing by 0.
    if (place.unlimited || place.band == 0.0f) return d;
    const float dh = DIFFERENCE_FRACTION * place.band;
    // The step is added in double precision: at a head of 5000, a step of 0.0001 would vanish in 4
    // bytes and the derivative would become 0.
    const double q2 = wss_drawn_rate(place, h + static_cast<double>(dh), Q);
    d.derivative = static_cast<float>((q2 - d.rate) / static_cast<double>(dh));
    return d;
}

void wss_stop_node_above_total(const SharedData& s, std::string_view place, int node) {
    // Written first because the refusal does not return and its message lacks the node number.
    fio::write_list(0, static_cast<std::int32_t>(node));
    refuse_input(s, place, "ERROR: IWELWSSOUT > NTOT");
}

}  // namespace pelorin

#pragma once
// Walks over the cells of the subsidence package's systems, shared by its
// source files.
#include <cstddef>

#include "aquifer/interbed_kernels.hpp"
#include "aquifer/sub1.hpp"

namespace pelorin::sub1_cells {

// The area of cell c (1-based in its layer): DELR x DELC; in axisymmetric
// runs the ring's circumference of the column stands for DELC, which there
// is working storage.
inline float cell_area(SharedData& s, int c) {
    const float delr = s.DELR()(static_cast<std::size_t>(c));
    if (s.AXISYMMETRIC_FLAG > 0)
        return delr * interbed_ring_circumference(s.NODE_RADIUS()(static_cast<std::size_t>((c - 1) % s.NCOL + 1)));
    return delr * s.DELC()(static_cast<std::size_t>(c));
}

// Calls f(k, c, n) for every cell c of every no-delay system k whose aquifer
// node n is active.
template <class F>
void for_each_active_no_delay_cell(SharedData& s, const Sub1Package& p, F&& f) {
    const View<std::int32_t> ibound = s.IBOUND();
    for (int k = 1; k <= p.SUB_ND_SYSTEM_COUNT; ++k) {
        const int layer = p.SUB_ND_LAYER[static_cast<std::size_t>(k - 1)];
        for (int c = 1; c <= p.nrc; ++c) {
            const auto n = static_cast<std::size_t>((layer - 1) * p.nrc + c);
            if (ibound(n) > 0) f(k, c, n);
        }
    }
}

// Calls f(k, c, n, first) for every cell that owns a string, in node order:
// system k, cell c of its layer, aquifer node n (active or not), index of the
// string's first node (0-based).
template <class F>
void for_each_string(const Sub1Package& p, F&& f) {
    std::size_t node = 0;
    for (int k = 1; k <= p.SUB_DELAY_SYSTEM_COUNT; ++k) {
        const int layer = p.SUB_DELAY_LAYER[static_cast<std::size_t>(k - 1)];
        for (int c = 1; c <= p.nrc; ++c) {
            if (p.RNB[p.at(k, c)] < 1.0f) continue;
            f(k, c, static_cast<std::size_t>((layer - 1) * p.nrc + c), node);
            node += static_cast<std::size_t>(p.NN);
        }
    }
}

}  // namespace pelorin::sub1_cells

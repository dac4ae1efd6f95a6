// Layer codes of the flow package: pseudo-soil and forced layers, and the
// slab of a layer in the compact slab arrays. Every subsystem that reaches
// TOP, BOTTOM, HYD_COND_ROW, WETDRY, STORAGE_SECONDARY or the soil arrays
// goes through these functions, so the slab numbering lives in one place.
// They answer for the flow package that is on: with the general
// finite-difference package, BOTTOM belongs to codes 1 and 3 and TOP (with
// STORAGE_SECONDARY) to codes 2 and 3, and no other code has a slab.
#include "aquifer/bcf4.hpp"
#include "aquifer/gfd1.hpp"

namespace pelorin {
namespace {

bool carries_bottom(const SharedData& s, int k) {
    const int t = s.LAYCON[k - 1];
    if (gfd1_is_flow_package(s)) return t == 1 || t == 3;
    return t == 1 || t == 3 || t == 4 || bcf4_is_forced_layer(s, k);
}

bool carries_top(const SharedData& s, int k) {
    const int t = s.LAYCON[k - 1];
    if (gfd1_is_flow_package(s)) return t == 2 || t == 3;
    return t == 2 || t == 3 || t == 4 || bcf4_is_forced_layer(s, k) || (bcf4_is_pseudo_soil(s, k) && t == 1);
}

// Pseudo-soil layers with slabs of their own (not forced).
bool carries_own_secondary(const SharedData& s, int k) {
    return bcf4_is_pseudo_soil(s, k) && !bcf4_is_forced_layer(s, k);
}

template <class Pred>
int count_through(const SharedData& s, int layer, Pred carries) {
    if (layer < 1 || layer > s.NLAY || !carries(s, layer)) return -1;
    int n = 0;
    for (int k = 1; k <= layer; ++k) {
        if (carries(s, k)) ++n;
    }
    return n;
}

}  // namespace

bool bcf4_is_pseudo_soil(const SharedData& s, int layer) {
    const int a = s.LAYAVG[layer - 1];
    return a == 40 || a == 50;
}

bool bcf4_is_forced_layer(const SharedData& s, int layer) {
    return bcf4_is_pseudo_soil(s, layer) && s.LAYCON[layer - 1] == 0;
}

int BCF4_BOTTOM_SLAB(const SharedData& s, int layer) { return count_through(s, layer, carries_bottom); }

int BCF4_TOP_SLAB(const SharedData& s, int layer) { return count_through(s, layer, carries_top); }

int BCF4_SECONDARY_SLAB(const SharedData& s, int layer) {
    if (layer >= 1 && layer <= s.NLAY && !gfd1_is_flow_package(s) && bcf4_is_pseudo_soil(s, layer)) {
        return count_through(s, layer, carries_own_secondary);
    }
    return BCF4_TOP_SLAB(s, layer);
}

}  // namespace pelorin

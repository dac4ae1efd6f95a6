#pragma once
// The depth factors of the surface domains, used wherever a surface node
// exchanges water (with the aquifer, with its neighbours, with a channel, a
// well or a water-supply system) or loses it to evaporation: a rate is
// scaled by how much water stands above the bed relative to a depth scale
// (the height of the depressions that store it, or of a band of its own).
// Beside them, the evaporation sink of ponded overland water (the floor
// that keeps surface heads at or above their beds is olf1_head_floor.hpp).
//
// Both factors are f(s) = s^(2 (1 - s)) of a relative depth s: 0 for s at
// or below 0, 1 for s at or above 1, continuous, with slope 0 at s = 1.
// Every surface routine of the system takes them from here: the fraction
// below, the factor of a rate (UTIL_DEPTH_CONVEYANCE_FACTOR) from the
// overland depth functions.
#include <span>

#include "basic/shared_data.hpp"
#include "overland/olf1_depth_functions.hpp"  // UTIL_DEPTH_CONVEYANCE_FACTOR, the factor of a rate

namespace pelorin {

// f of s = (h - z) / (2 d), all 8-byte: 1 for s > 1, s^(2 (1 - s)) for
// 0 < s <= 1, 0 otherwise. Callers pass half their depth scale as d (half
// the rill height of a node or segment), so s is the depth over that scale.
void SWCPL_DEPTH_FRACTION(double h, double& f, double z, double d);

// The evaporation of ponded water on the overland rows of the global
// system, linearised about HNEW: at every overland node n with IBOUNDOL
// above 0 and a row in the pattern, the rate q = E(n) F(g) (1 - A(n)) in
// 4-byte arithmetic (g = SUBSURFACE_NODE_COUNT + n; E and A per overland
// node, F per global node, as the interception package keeps them) is
// scaled by UTIL_DEPTH_CONVEYANCE_FACTOR over the depth scale 0.01 above
// the bed; its slope b is the difference over 1e-5, rounded to 4 bytes;
// NR_A(g, g) -= b and NR_RHS(g) += e - b h. Fixed-head and inactive nodes
// take nothing: their rows carry no flow terms.
void SWCPL_OLF_EVAP_TERMS(SharedData& s, std::span<const float> E, std::span<const float> F,
                          std::span<const float> A);

}  // namespace pelorin

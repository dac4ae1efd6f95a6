#pragma once
// The surface-water kernels shared by overland flow, channel flow, ponded
// storage of the recharge package, land use, interception, transport and the
// Newton derivative terms: the friction coefficient and depth exponent of a
// roughness law, the smoothed water depth above a datum with its slope, the
// depth factor of a surface node, and the relative conductance of one
// overland node at a given head.
//
// Roughness law codes: 0 Manning, 1 Chezy, 2 Darcy-Weisbach with a given
// friction factor, 3 Darcy-Weisbach with the friction factor applied by the
// caller.
//
// The functions keep no state, except that the friction coefficient of an
// unknown law code is the result of the previous call.
#include "basic/workspace.hpp"

namespace pelorin {

inline constexpr int OLF_LAW_MANNING = 0, OLF_LAW_CHEZY = 1, OLF_LAW_DARCY_WEISBACH = 2,
                     OLF_LAW_DARCY_WEISBACH_COMPUTED = 3;

// Friction coefficient of roughness n under the law, in 4-byte arithmetic:
// Manning 1/n, Chezy n, Darcy-Weisbach sqrt(8 g / n), Darcy-Weisbach with
// the factor computed sqrt(8 g); another code returns the previous result
// (0 before the first call).
double OLF1_FRICTION_COEFF(float n, float g, int law);

// Depth exponent of the law: 2/3 as a 4-byte constant (0.6666666865348816)
// for Manning, 0.5 for the other three laws, 0 for an unknown code.
double OLF1_DEPTH_EXPONENT(int law);

// Smoothed depth d of head h above datum z, with a = h - z: a above 0; a
// parabola that joins it with slope 1 at a = 0 and slope r at a = -c; below
// -c the line of slope r through d(-c) = -(1 + r) c / 2.
void UTIL_SMOOTHED_DEPTH(double h, double z, double r, double& d, double c);
// The slope r of the smoothed depth below its band wherever a surface depth
// is smoothed with the nearly flat tail (the 4-byte 1e-11).
constexpr double SMOOTHED_DEPTH_FLAT_SLOPE = static_cast<double>(1.0e-11f);
// Its slope dd/dh: 1 above the datum, 1 + (1 - r) a / c in the band, r below.
void UTIL_SMOOTHED_DEPTH_DERIVATIVE(double h, double z, double r, double& dd, double c);

// Depth factor of a surface node: with s = (h - z) / b in 8-byte
// arithmetic, 0 for s <= 0, q s^(2 (1 - s)) for 0 < s < 1, q for s >= 1 (0 at
// the floor z, the full value q once the water stands the band height b above
// it). A band of 0 is not guarded.
void UTIL_DEPTH_CONVEYANCE_FACTOR(float z, double h, double& factor, float b, float q);

// Relative conductance K of overland node A (1-based) at head h: the depth
// a above the base b = bed + rill height of A (of B instead, with B's
// obstruction height, when krsilol is 1 and B's base is the higher),
// K = a^e a with the law's depth exponent e for a > 0, else 0. With
// iobkrol > 0 K is scaled by the obstructed fraction F of s = a / o: 1 above
// 1, s^(2 (1 - s)) in (0, 1], 0 otherwise. static_block holds the overland
// static planes (8-byte) of plane_size values each; `ignored` is not used.
void OLF1_NODE_REL_CONDUCTANCE(int node_a, int node_b, DoubleView static_block, int plane_size, double h,
                               double ignored, double& K, int law, int krsilol, int iobkrol);

}  // namespace pelorin

/*
 * Turns a head and a bed level into the depth terms of surface-water flow. The law code selects
 * both the friction coefficient and the exponent put on the depth, so the two switches must cover
 * the same codes. The smoothed depth and its derivative split h - z at the same points and must
 * change together.
 */
#include "overland/olf1_depth_functions.hpp"

#include <cmath>
#include <cstddef>

#include "overland/surface_depth_factors.hpp"

namespace pelorin {
namespace {

// The result of the latest call of OLF1_FRICTION_COEFF, returned for an
// unknown law code.
float last_friction_coefficient = 0.0f;

// Planes and nodes both count from 1: with 100 values in a plane, node 7 of plane 2 is value 107.
double plane_value(DoubleView block, int plane, int plane_size, int node) {
    return block.get(static_cast<std::size_t>(plane - 1) * static_cast<std::size_t>(plane_size) +
                     static_cast<std::size_t>(node));
}

}  // namespace

double OLF1_FRICTION_COEFF(float n, float g, int law) {
    switch (law) {
        case OLF_LAW_MANNING: last_friction_coefficient = 1.0f / n; break;
        case OLF_LAW_CHEZY: last_friction_coefficient = n; break;
        case OLF_LAW_DARCY_WEISBACH: last_friction_coefficient = std::sqrt(8.0f * g / n); break;
        case OLF_LAW_DARCY_WEISBACH_COMPUTED: last_friction_coefficient = std::sqrt(8.0f * g); break;
        default: break;
    }
    return static_cast<double>(last_friction_coefficient);
}

double OLF1_DEPTH_EXPONENT(int law) {
    switch (law) {
        case OLF_LAW_MANNING: return static_cast<double>(2.0f / 3.0f);
        case OLF_LAW_CHEZY:
        case OLF_LAW_DARCY_WEISBACH:
        case OLF_LAW_DARCY_WEISBACH_COMPUTED: return 0.5;
        default: return 0.0;
    }
}

void UTIL_SMOOTHED_DEPTH(double h, double z, double r, double& d, double c) {
    const double a = h - z;
    // With r = 0 and c = 0.1, a = -0.05 gives d = -0.05 + 5 * 0.0025 = -0.0375, so d is negative
    // below the datum. A band c of 0 never reaches the division, because a > -c fails once a > 0
    // has failed.
    if (a > 0.0)
        d = a;
    else if (a > -c)
        d = a + ((1.0 - r) * 0.5 / c) * a * a;
    else
        d = r * a + (r * c - (1.0 + r) * 0.5 * c);
}

void UTIL_SMOOTHED_DEPTH_DERIVATIVE(double h, double z, double r, double& dd, double c) {
    const double a = h - z;
    if (a > 0.0)
        dd = 1.0;
    else if (a > -c)
        dd = (1.0 - r) * 0.5 / c * 2.0 * a + 1.0;
    else
        dd = r;
}

void UTIL_DEPTH_CONVEYANCE_FACTOR(float z, double h, double& factor, float b, float q) {
    const double s = (h - static_cast<double>(z)) / static_cast<double>(b);
    // At s = 0.25 the power is 0.25^1.5 = 0.125; the exponent falls to 0 at s = 1, so the factor
    // meets q without a jump.
    if (s <= 0.0)
        factor = 0.0;
    else if (s < 1.0)
        factor = static_cast<double>(q) * std::pow(s, 2.0 * (1.0 - s));
    else
        factor = static_cast<double>(q);
}

void OLF1_NODE_REL_CONDUCTANCE(int node_a, int node_b, DoubleView static_block, int plane_size, double h,
                               double /*ignored*/, double& K, int law, int krsilol, int iobkrol) {
    double base = plane_value(static_block, OLF_PLANE_BED, plane_size, node_a) +
                  plane_value(static_block, OLF_PLANE_RILL, plane_size, node_a);
    double obstruction = plane_value(static_block, OLF_PLANE_OBSTRUCTION, plane_size, node_a);
    if (krsilol == 1) {
        const double base_b = plane_value(static_block, OLF_PLANE_BED, plane_size, node_b) +
                              plane_value(static_block, OLF_PLANE_RILL, plane_size, node_b);
        // Base and obstruction height switch together, so both belong to the same node; a tie
        // keeps A.
        if (base_b > base) {
            base = base_b;
            obstruction = plane_value(static_block, OLF_PLANE_OBSTRUCTION, plane_size, node_b);
        }
    }
    const double a = h - base;
    // The test keeps a negative depth out of the fractional power. Chezy with a = 0.25 gives 0.5 *
    // 0.25 = 0.125.
    K = a > 0.0 ? std::pow(a, OLF1_DEPTH_EXPONENT(law)) * a : 0.0;
    if (iobkrol <= 0) return;
    // The obstructed fraction of s = a / o is the surface depth fraction.
    double fraction = 0.0;
    SWCPL_DEPTH_FRACTION(a, fraction, 0.0, 0.5 * obstruction);
    K *= fraction;
}

}  // namespace pelorin

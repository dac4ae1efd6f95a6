/*
 * Turns the water depth over a bed into a factor from 0 to 1, and adds the evaporation of ponded
 * water to the overland rows of the global system. The evaporation step reads the row pointers, so
 * the pattern must exist first. It adds to NR_A and NR_RHS rather than setting them, so running it
 * twice in one assembly would count the sink twice.
 */
#include "overland/surface_depth_factors.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "newton/global_system.hpp"
#include "overland/olf1_depth_functions.hpp"

namespace pelorin {

namespace {

constexpr float EVAPORATION_SCALE = 0.01f;   // depth over which ponded water evaporates fully
constexpr float EVAPORATION_STEP = 1.0e-5f;  // head step of the evaporation slope

double depth_factor(double s) {
    if (s <= 0.0) return 0.0;
    if (s >= 1.0) return 1.0;
    // The exponent falls from 2 to 0 as s rises: s = 0.25 gives 0.25^1.5 = 0.125, and s = 0.5
    // gives 0.5.
    return std::pow(s, 2.0 * (1.0 - s));
}

}  // namespace

void SWCPL_DEPTH_FRACTION(double h, double& f, double z, double d) {
    const double s = (h - z) / (2.0 * d);
    f = s > 1.0 ? 1.0 : depth_factor(s);
}

void SWCPL_OLF_EVAP_TERMS(SharedData& s, std::span<const float> E, std::span<const float> F,
                          std::span<const float> A) {
    const int ng = s.SUBSURFACE_NODE_COUNT, n = s.OLF_NODE_COUNT;
    const View<std::int32_t> ibound = s.IBOUND();
    const DoubleView bed = s.OLF_STATIC_PLANE(OLF_PLANE_BED), h = s.HNEW(), rhs = s.NR_RHS();
    const View<const std::int32_t> ia = one_based(std::as_const(s.NR_IA));
    const View<double> a = one_based(s.NR_A);
    for (int k = 1; k <= n; ++k) {
        const int g = ng + k;
        // An empty row has no entry of its own, so writing at ia(g) would change the row after it.
        if (ibound(static_cast<std::size_t>(g)) <= 0 || ia(g + 1) == ia(g)) continue;
        const auto node = static_cast<std::size_t>(k - 1);
        const float q = E[node] * F[static_cast<std::size_t>(g - 1)] * (1.0f - A[node]);
        const float z = static_cast<float>(bed.get(static_cast<std::size_t>(k)));
        const double head = h.get(static_cast<std::size_t>(g));
        double e1 = 0.0, e2 = 0.0;
        UTIL_DEPTH_CONVEYANCE_FACTOR(z, head, e1, EVAPORATION_SCALE, q);
        UTIL_DEPTH_CONVEYANCE_FACTOR(z, head + static_cast<double>(EVAPORATION_STEP), e2, EVAPORATION_SCALE, q);
        const double b = static_cast<float>((e2 - e1) / static_cast<double>(EVAPORATION_STEP));
        // The diagonal is the first entry of its row. At h = head the two b terms cancel and leave
        // e1: with e1 = 0.002, b = 0.4 and head = 10, the right side gains -3.998.
        a(ia(g)) -= b;
        rhs(static_cast<std::size_t>(g)) += e1 - b * head;
    }
}

}  // namespace pelorin

// The exchange coefficients of the node cells, fixed for a time step.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "conduits/cfp1_coupling.hpp"
#include "conduits/cfp1_hydraulics.hpp"
#include "conduits/cfp1_lines.hpp"

namespace pelorin {
namespace {

using conduit_constants::PI;
using conduit_constants::TWO_PI;

// Half the distance to the neighbour m along the tube's main direction; a
// tube with a vertical part counts with the whole height difference.
double half_distance(const ConduitData& c, int j, int m) {
    constexpr double eps = 1e-30;
    const double dx = std::abs(c.NODE_XYZ(j, 2) - c.NODE_XYZ(m, 2));
    const double dy = std::abs(c.NODE_XYZ(j, 3) - c.NODE_XYZ(m, 3));
    const double dz = std::abs(c.NODE_XYZ(j, 4) - c.NODE_XYZ(m, 4));
    if (dz < eps) {
        if (dx < eps && dy > 0.0) return dy / 2.0;
        if (dx > 0.0 && dy < eps) return dx / 2.0;
        return std::sqrt(dx * dx + dy * dy) / 2.0;
    }
    if (dx < eps && dy > 0.0) return std::sqrt(dy * dy + dz * dz) / 2.0;
    if (dx > 0.0 && dy < eps) return std::sqrt(dx * dx + dz * dz) / 2.0;
    return dz;
}

// The water-filled share of a tube of diameter D (centre line z, bottom
// bot) filled to the level w, over half its wall area, for the length L.
// The closed form stands where L is 0, where the quotient would be 0/0.
double segment_fraction(double w, double D, double z, double bot, double L) {
    const double r = D / 2.0;
    const double half_width = std::sqrt(r * r - (w - bot - r) * (w - bot - r));
    const double a = std::asin(std::min(1.0, 2.0 * half_width / D));
    const double theta = w < z ? 2.0 * a : TWO_PI - 2.0 * a;
    if (L == 0.0) return (theta - std::sin(theta)) * D / (8.0 * PI);
    return ((theta - std::sin(theta)) * 0.125 * D * D * 0.5 * L) / (D * PI * 0.5 * L);
}

}  // namespace

void CFP1_EXCHANGE_COEFFICIENTS(SharedData& s, ConduitData& c) {
    // No pipe solve has given node heads before the run's first step: its
    // every attempt takes the heads the run starts with, so that a conduit
    // above the water table holds the water of its fixed heads.
    const bool first_step = s.KPER == 1 && s.KSTP == 1;
    const std::vector<double> start = first_step ? CFP1_START_HEADS(s, c) : std::vector<double>{};
    for (int j = 1; j <= c.MXNODE; ++j) {
        c.EXCH_WORK(j) = first_step ? start[static_cast<std::size_t>(j - 1)] : c.HCON_ITER(j);
        c.EXCH_COND(j) = 0.0;
    }
    const DoubleView hnew = s.HNEW();
    const bool surface_area = c.SA_EXCH_FLAG != 0;
    double F = 0.0;   // without surface-area dependence carried from node to node
    for (int j = 1; j <= c.MXNODE; ++j) {
        conduit_lines::list_text(s, surface_area ? "SURFACE-AREA DEPENDENT EXCHANGE IS ACTIVE"
                                                 : "SURFACE-AREA DEPENDENT EXCHANGE IS NOT ACTIVE");
        const auto cell = static_cast<std::size_t>(
            s.node(c.NBR(j, NBR_CELL + 2), c.NBR(j, NBR_CELL + 1), c.NBR(j, NBR_CELL)));
        const double hc = hnew.get(cell);
        const double hn = c.EXCH_WORK(j);
        const double z = c.GEOHIGHT(j);
        double W = 0.0;
        if (!surface_area) {
            W = 1.0;
            for (int slot = 0; slot < TUBE_SLOTS; ++slot) {
                const int t = c.NBR(j, NBR_TUBE + slot);
                if (t == 0) continue;
                const double bot = z - c.TUBE_DATA(t, 2) / 2.0;
                c.NODE_BOT(j) = bot;
                if (bot >= hn && bot >= hc) {
                    F = 0.0;
                    W = 0.0;
                } else {
                    F = 1.0;
                }
            }
        } else {
            F = 0.0;
            for (int slot = 0; slot < TUBE_SLOTS; ++slot) {
                const int t = c.NBR(j, NBR_TUBE + slot);
                if (t == 0) continue;
                const int m = c.NBR(j, NBR_NEIGHBOUR + slot);
                const double D = c.TUBE_DATA(t, 2);
                const double top = z + D / 2.0, bot = z - D / 2.0;
                c.NODE_TOP(j) = top;
                c.NODE_BOT(j) = bot;
                const double H = half_distance(c, j, m);
                const double S = PI * H * c.TORTUOSITY(t);
                const double L = H * c.TORTUOSITY(t);
                // The level up to which the tube is wet (top: full), or none.
                double level = bot;
                if (hc >= top) {
                    level = top;
                } else if (hc > bot && hc < top) {
                    if (hn >= top) level = top;
                    else if (hn > bot) level = hn >= hc ? hn : hc;
                } else if (hc < bot) {
                    if (hn >= top) level = top;
                    else if (hn > bot) level = hn;
                }
                if (!(level > bot)) continue;   // dry, or the cell head at the bottom
                W += S;
                F = level >= top ? 1.0 : segment_fraction(level, D, z, bot, L);
            }
        }
        c.EXCH_COND(j) = W * F * c.EXCH_COEF(j);
    }
}

void CFP1_ADVANCE_EXCHANGE(SharedData& s, ConduitData& c, int CRCH_UNIT, View<float> RCH_FLUX, int RCH_REUSE_FLAG,
                           std::vector<std::uint8_t>& written) {
    if (!c.has_pipes()) return;
    ++c.TS_NODE_STEP;
    ++c.TS_TUBE_STEP;
    if (CRCH_UNIT > 0) CFP1_ROUTE_RECHARGE(s, c, RCH_FLUX, RCH_REUSE_FLAG, written);
    CFP1_EXCHANGE_COEFFICIENTS(s, c);
}

}  // namespace pelorin

// The older streams in the flow equations: one pass over the reaches in
// network order gives every reach its inflow, its depth, stage and
// streambed leakage against the head of its cell, and adds the leakage to
// the cell's equation.
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "boundaries/list_package.hpp"
#include "streams/sfr1/sfr1_formulate.hpp"
#include "streams/sfr1/sfr1_routing.hpp"

namespace pelorin {

namespace sfr1_formulate_detail {

constexpr int MAX_PASSES = 100;
constexpr int SECANT_PASSES = 100;   // passes of a secant search that closes at the latest

struct Relation {
    double flow = 0.0, width = 0.0, perimeter = 0.0;
};
struct Depth {
    double depth = 0.0, width = 0.0, perimeter = 0.0;
    bool closed = true;   // false when the secant search ended without closure
};

}  // namespace sfr1_formulate_detail

using namespace sfr1_formulate_detail;

// Flow is kappa times depth to the 5/3, the wide-channel form of Manning's equation. With manning
// 1, width 10, slope 0.0001 and roughness 0.02, kappa is about 10 * 0.01 / 0.02 = 5. The products
// are formed in 8 bytes and only the result is rounded.
double Sfr1Reach::kappa() const {
    return static_cast<float>(static_cast<double>(manning) * width * std::sqrt(static_cast<double>(slope)) /
                              roughness);
}

// Flow, top width and wetted perimeter at depth d.
static Relation relation_at(const Sfr1Reach& r, double d) {
    // An ICALC without a case below keeps the zero flow, width and perimeter.
    Relation x;
    switch (r.icalc) {
        case 1:
            // The guard keeps a negative depth out of pow, which returns NaN for a negative base
            // with a fractional exponent. With kappa 5, a depth of 8 gives 5 * 32 = 160.
            x.flow = d > 0.0 ? r.kappa() * std::pow(d, 5.0 / 3.0) : 0.0;
            x.width = x.perimeter = r.width;
            break;
        case 2: {
            const SectionFlow f = SFR1_XSEC_FLOW(d, r.section, r.manning, r.roughness, r.bank_roughness, r.slope);
            x = {f.flow, f.width, f.perimeter};
            break;
        }
        case 3:
            // Inverts depth = cdpth * Q^fdpth. With both coefficients 0.5, a depth of 2 gives (2 /
            // 0.5)^2 = 16, and depth_for turns 16 back into 2.
            x.flow = std::pow(d / r.cdpth, 1.0 / r.fdpth);
            if (x.flow < 0.0) {
                // A negative flow must not reach the fractional power of the width relation. The
                // perimeter of 1 keeps a leakage term alive where there is no width.
                x.width = 0.0, x.perimeter = 1.0;
            } else {
                x.width = x.perimeter = r.awdth * std::pow(x.flow, static_cast<double>(r.bwdth));
            }
            break;
        case 4: {
            const TableValue t = SFR1_TABLE_FLOW_FROM_DEPTH(d, r.table, r.table_points);
            x = {t.value, t.width, t.width};
            break;
        }
        default:
            break;
    }
    return x;
}

// Depth, width and perimeter for a flow q; `first` gives a negative flow
// width 1 (the first depth of a reach), else width 0, both perimeter 1.
static Depth depth_for(const Sfr1Reach& r, double q, bool first = false) {
    // A flow of exactly 0 goes on to the channel relation only when first is set; otherwise the
    // reach is dry at once. The perimeter of 1 keeps the conductance from vanishing, so a dry
    // reach can still gain from the aquifer.
    if (q < 0.0 || (!first && q <= 0.0)) return {0.0, first ? 1.0 : 0.0, 1.0};
    Depth x;
    switch (r.icalc) {
        case 1:
            // 0.6 is the inverse of the 5/3 exponent in relation_at: with kappa 5, a flow of 160
            // gives 32^0.6 = 8.
            x.depth = q > 0.0 ? std::pow(q / r.kappa(), 0.6) : 0.0;
            x.width = x.perimeter = r.width;
            break;
        case 2: {
            int passes = 0;
            const SectionDepth d = SFR1_SECANT_DEPTH(q, r.section, r.slope, r.manning, r.segment, r.reach,
                                                     r.roughness, r.bank_roughness, r.list_unit, passes);
            // A pass count above the limit is the sign that the secant search gave up; its last
            // depth is still used, but marked open.
            x = {d.depth, d.width, d.perimeter, passes <= SECANT_PASSES};
            break;
        }
        case 3:
            x.depth = r.cdpth * std::pow(q, static_cast<double>(r.fdpth));
            x.width = x.perimeter = r.awdth * std::pow(q, static_cast<double>(r.bwdth));
            break;
        case 4: {
            const TableValue t = SFR1_TABLE_DEPTH_WIDTH(q, r.table, r.table_points);
            x = {t.value, t.width, t.width};
            break;
        }
        default:
            break;
    }
    return x;
}

// Width a dry section, power law or table takes when it is not iterated.
static double dry_width(const Sfr1Reach& r) {
    if (r.icalc == 2) return static_cast<double>(r.section[5]) - r.section[2];
    if (r.icalc == 3) return 10.0;
    const int n = r.table_points;
    return (static_cast<double>(r.table[2 * n]) + r.table[3 * n - 1]) / 2.0;
}

namespace sfr1_formulate_detail {

// The depth iteration of one reach (ICALC 1 to 4), from the first depth d0
// and (ICALC 2 to 4) the base mid-reach flow and available flow before the
// surface terms of the width.
struct DepthIteration {
    const Sfr1Reach& r;
    Sfr1ReachResult& x;
    double h, hm;              // head and max(head, bed bottom)
    double c;                  // conductance (ICALC 1) or K * l / b (ICALC 2 to 4)
    double f_base, a_base;     // ICALC 2 to 4: Q_in + R / 2, max(Q_in + R, 0)
    double pe;                 // P - E (per unit width for ICALC 2 to 4)
    double e;                  // 0.999 DLEAK in 4 bytes

    bool wide() const { return r.icalc == 1; }
    // The depth for a flow; a secant search without closure leaves the
    // reach open.
    double depth_at(double q) const {
        // x is a reference, so even this const method can mark the result open. The mark is not
        // taken back if later passes close.
        const Depth d = depth_for(r, q);
        if (!d.closed) x.closed = false;
        return d.depth;
    }
    // Without a top width, net precipitation falls on a unit width, while net evapotranspiration
    // takes nothing.
    double gain(double w) const { return w > 0.0 ? pe * w : std::max(pe, 0.0); }
    // Positive when the stream loses water, negative when it gains. The reference level hm does
    // not drop below the bed bottom, so a deeper water table does not raise the loss.
    double leak(double d, double perimeter) const { return c * perimeter * (d + r.top - hm); }

    // Searches for the depth d at which the channel carries the mid-reach flow left after half the
    // leakage. Newton steps do the work, and a bracket d_lo to d_hi takes over by bisection when a
    // step is unusable. ICALC 1 needs x.midpoint and x.available set beforehand; ICALC 2 to 4 need
    // f_base, a_base and x.perimeter. Both need a positive closure.
    void run(double d0) {
        const double top = r.top;
        // First guess for the top of the bracket. With top 10 and d0 2, a head of 9 gives 0.9 * 2
        // = 1.8 and a head of 11 gives about 1.1 * (2 + 1) = 3.3. Without a first depth it is 1,
        // or just under the head's height above the bed top.
        double d_hi = d0 > 0.0 ? (h < top ? 0.9 * d0 : static_cast<double>(1.1f) * (d0 + h - top))
                               : (h < top ? 1.0 : 0.99 * (h - top));
        double d_lo = 0.0;
        // For ICALC 1 the conductance already contains the width, so the perimeter factor is 1.
        const double perimeter0 = wide() ? 1.0 : x.perimeter;
        const double c0 = wide() ? c : c * perimeter0;
        const double leak0 = h > top ? c0 * (top - h) : 0.0;
        const double base = wide() ? x.midpoint : f_base;
        const double d1 = depth_at(base - 0.5 * leak0);
        // A residual is the trial depth minus the depth its flow would need. At d = 0 that is -d1,
        // which gives the lower end of the bracket its sign.
        double r_lo = d1 > 0.0 ? -d1 : 0.0;
        double fh = 0.0;
        if (wide()) {
            const double lh = d_hi > 0.0 ? c * (d_hi + top - hm) : leak0;
            fh = x.midpoint - 0.5 * std::min(x.available, lh);
        } else {
            const Relation at = relation_at(r, d_hi);
            double gh = 0.0, lh = 0.0;
            if (at.width > 0.0) {
                gh = pe * at.width;
                lh = leak(d_hi, at.perimeter);
            } else {
                gh = std::max(pe, 0.0);
                lh = h > top ? c * (top - h) : 0.0;
            }
            const double ah = a_base + gh;
            // When the leakage at d_hi would take the whole supply ah, half of it remains at
            // mid-reach. Otherwise the test flow ignores the leakage, which can only push the
            // bracket higher for a losing reach.
            fh = lh >= ah ? 0.5 * ah : f_base;
        }
        const double dh = depth_at(fh);
        // If the flow at d_hi needs a greater depth, the solution lies above the bracket, so its
        // top is raised to that depth.
        if (dh > d_hi) d_hi = dh;

        // s is the last change of depth and p the same value used to judge the growth of steps.
        // The 1.0e6 lets a first step of ordinary size pass that test.
        double d = 0.5 * d_hi, s = e, p = 1.0e6, measure = 1.0e6, previous_measure = 1.0e6;
        int sign_changes = 0, growth = 0;
        double previous_leakage = 0.0, leakage = 0.0;
        Relation cur = wide() ? Relation{0.0, r.width, r.width} : relation_at(r, d);
        for (int k = 1;; ++k) {
            bool bisected = false;
            double residual = 0.0, step = 0.0, leak1 = 0.0;
            // The second evaluation point for the slope lies about two closures above d: 0.0002
            // for a DLEAK of 0.0001.
            const double d2 = d + 2.0 * e;
            bool evaluated = false;   // the pass ended in a leakage-limited bisection
            std::optional<double> newton;   // the Newton step, none when its slope cannot be formed
            if (wide()) {
                // The leakage is taken at d + s, so it looks ahead by the change the last pass
                // made, or by e on the first pass.
                leak1 = c * (s + d + top - hm);
                const double leak2 = c * (s + d2 + top - hm);
                // The reach would lose all it has, so the depth must be smaller: d becomes the top
                // of the bracket and the search halves towards d_lo.
                if (leak1 >= x.available) {
                    bisected = evaluated = true;
                    d_hi = d;
                    d = 0.5 * (d + d_lo);
                    leakage = c * (d + top - hm);
                    // Half of this leakage would turn the mid-reach flow negative, so the whole
                    // supply is used instead. With inflow 4 and no other terms, midpoint and
                    // available are both 4 and 4 - 2 = 2 remains at mid-reach.
                    if (0.5 * leakage > x.midpoint) leakage = x.available;
                    residual = d - depth_at(x.midpoint - 0.5 * leakage);
                } else {
                    // f is the flow the water budget gives minus the flow the channel carries at
                    // that depth, so it is 0 at the solution.
                    const double f1 = x.midpoint - 0.5 * leak1 - relation_at(r, d).flow;
                    const double f2 = x.midpoint - 0.5 * leak2 - relation_at(r, d2).flow;
                    newton = newton_step(f1, f2, d, d2);
                }
            } else {
                const Relation q1 = relation_at(r, d), q2 = relation_at(r, d2);
                double w_slope1 = 0.0, p_slope1 = 0.0, w_slope2 = 0.0, p_slope2 = 0.0;
                slopes(d, w_slope1, p_slope1);
                slopes(d2, w_slope2, p_slope2);
                // Width and perimeter are carried forward by s along their slopes, to match the
                // depth d + s used for the leakage.
                const double pw1 = q1.perimeter + p_slope1 * s, w1 = q1.width + w_slope1 * s;
                const double pw2 = q2.perimeter + p_slope2 * s, w2 = q2.width + w_slope2 * s;
                const double g1 = pe * w1, g2 = pe * w2;
                leak1 = c * pw1 * (s + d + top - hm);
                const double leak2 = c * pw2 * (s + d2 + top - hm);
                const double g1_used = q1.width > 0.0 ? g1 : std::max(pe, 0.0);
                const double a1 = a_base + g1_used;
                // The leakage exceeds the supply, so no Newton step is tried. The depth goes to
                // the middle of the bracket and the leakage is capped at the supply.
                if (leak1 > a1) {
                    bisected = evaluated = true;
                    d = 0.5 * (d_lo + d_hi);
                    cur = relation_at(r, d);
                    leakage = std::min(leak(d, cur.perimeter), a1);
                    residual = d - depth_at(f_base + 0.5 * g1_used - 0.5 * leakage);
                } else {
                    const double f1 = f_base + 0.5 * g1 - 0.5 * leak1 - q1.flow;
                    const double f2 = f_base + 0.5 * g2 - 0.5 * leak2 - q2.flow;
                    // A zero trial depth is accepted as a dry reach without leakage. x.passes
                    // stays 0, and the available and mid-reach flows stay as they were on entry.
                    if (d == 0.0) {
                        x.depth = 0.0, x.leakage = 0.0, x.width = 0.0, x.perimeter = 1.0, x.flows_width = 0.0;
                        return;
                    }
                    newton = newton_step(f1, f2, d, d2);
                }
            }
            if (!evaluated) {
                if (newton) {
                    step = *newton;
                    d += step;
                    // A step that leaves the bracket is refused only if it is also larger than the
                    // last one or makes the depth negative. On the first pass, with a bracket of 0
                    // to 3, a step of 2.5 from 1.5 to 4.0 is therefore kept.
                    if ((d >= d_hi || d <= d_lo) && (std::fabs(step) > std::fabs(p) || d < 0.0)) {
                        d = 0.5 * (d_lo + d_hi);
                        bisected = true;
                    }
                } else {
                    // Without a slope the pass halves the bracket.
                    d = 0.5 * (d_lo + d_hi);
                    bisected = true;
                }
                // Only consecutive sign flips of the leakage count here; one pass without a flip
                // resets them. growth is never reset, so once it exceeds 12, each later pass that
                // gets here bisects.
                sign_changes = leak1 * previous_leakage < 0.0 ? sign_changes + 1 : 0;
                if (step * p < 0.0 || std::fabs(step) > std::fabs(p)) ++growth;
                if (sign_changes > 7 || growth > 12) {
                    d = 0.5 * (d_lo + d_hi);
                    bisected = true;
                }
                double flow_depth = 0.0;
                if (wide()) {
                    leakage = c * (d + top - hm);
                    if (leakage >= x.available) {
                        leakage = x.available;
                        // A bracket shrunk to a point cannot move d any more, so the depth comes
                        // straight from the flow left after the full supply is lost.
                        if (d_lo == d_hi) d = depth_at(x.midpoint - 0.5 * x.available);
                    }
                    flow_depth = depth_at(x.midpoint - 0.5 * leakage);
                } else {
                    cur = relation_at(r, d);
                    double g = gain(cur.width);
                    leakage = leak(d, cur.perimeter);
                    bool here = false;
                    // The new depth loses more than the supply, so it is replaced by the middle of
                    // the bracket. Whatever excess remains there is cut off once the mid-reach
                    // flow has been formed.
                    if (leakage > a_base + g) {
                        d = 0.5 * (d_lo + d_hi);
                        bisected = here = true;
                        cur = relation_at(r, d);
                        g = gain(cur.width);
                        leakage = leak(d, cur.perimeter);
                    }
                    const double fd = f_base + 0.5 * g - 0.5 * leakage;
                    if (here) leakage = std::min(leakage, a_base + g);
                    flow_depth = depth_at(fd);
                }
                residual = d - flow_depth;
            }
            if (bisected) {
                // Opposite signs put the solution between d_lo and d. With r_lo -0.8, a residual
                // of 0.3 at 1.5 makes 1.5 the new top. A zero product moves the lower end instead.
                // Newton passes leave the bracket alone.
                if (residual * r_lo < 0.0) {
                    d_hi = d;
                } else {
                    d_lo = d;
                    r_lo = residual;
                }
                // A bisected pass closes on either a small residual or a narrow bracket. The
                // residual then stands in for the step, both in the next look-ahead and in the
                // growth test.
                measure = std::min(std::fabs(residual), std::fabs(d_hi - d_lo));
                s = p = residual;
            } else {
                measure = std::fabs(step);
                s = p = step;
            }
            // After a Newton pass this keeps the leakage evaluated before the step, so the next
            // sign comparison is between like values.
            previous_leakage = bisected ? leakage : leak1;
            x.flows_width = wide() ? r.width : cur.width;
            const bool converged = measure < r.dleak;
            if (converged || k >= MAX_PASSES) {
                if (!converged) x.closed = false;
                if (k >= MAX_PASSES)
                    fio::check_write(fio::write(r.list_unit,
                                                "(//5X,'*** WARNING *** SFR FAILED TO ','CONVERGE FOR SEGMENT ',I6,"
                                                "' REACH NO. ',I6,' KESTRAN ITERATION IS ',I6,' LAST ITERATION ',"
                                                "G20.10,' PREVIOUS ITERATION ',G20.10)",
                                                r.segment, r.reach, r.kiter, measure, previous_measure));
                x.depth = d;
                x.leakage = leakage;
                if (!wide()) {
                    x.width = cur.width;
                    x.perimeter = cur.perimeter;
                    // The precipitation and evapotranspiration terms are redone with the final
                    // width. Unlike a_base, this supply is not held at 0 and can be negative,
                    // which SFR1_FORMULATE handles. For ICALC 1 the entry values stay, so that
                    // midpoint does not include the leakage.
                    x.available = r.inflow + r.runoff + pe * cur.width;
                    x.midpoint = r.inflow + 0.5 * (r.runoff + pe * cur.width - leakage);
                }
                x.passes = k;
                return;
            }
            previous_measure = measure;
        }
    }

    // The Newton step from the residuals f1 at d and f2 at d2, or none when
    // the slope cannot be formed: the perturbation is lost in the 8-byte
    // resolution (d2 equal to d, or the two residuals one number), or the
    // slope is not a finite number.
    std::optional<double> newton_step(double f1, double f2, double d, double d2) const {
        // Equal depths would divide by zero, and equal residuals would give a zero slope that
        // could pass for closure. The caller bisects instead.
        if (d2 == d || f1 == f2) return std::nullopt;
        double sigma = (f1 - f2) / (d - d2);
        if (!std::isfinite(sigma)) return std::nullopt;
        // A slope no steeper than dleak counts as flat and gives a step of 0, which closes the
        // iteration unless that pass is bisected. For a normal slope, f1 0.4 at 1.0 and f2 0.3998
        // at 1.0002 give sigma -1 and a step of 0.4.
        if (std::fabs(sigma) <= r.dleak) sigma = 0.0;
        return sigma == 0.0 ? 0.0 : -f1 / sigma;
    }

    // Divided differences of width and perimeter around depth d. A closure
    // so small that both depths around d round to d itself (below the
    // 8-byte resolution) leaves no interval: the depths one unit of that
    // resolution apart from d take its place.
    void slopes(double d, double& w_slope, double& p_slope) const {
        // Here e is a relative offset, unlike the absolute one used for d2. At d = 0 both ends
        // would be 0, so the interval becomes 0 to e.
        double lo = d * (1.0 - e), hi = d * (1.0 + e);
        if (!(lo > 0.0)) lo = d;
        if (!(hi > 0.0)) hi = e;
        if (hi == lo) {
            constexpr double resolution = std::numeric_limits<double>::epsilon();
            lo = d * (1.0 - resolution);
            hi = d * (1.0 + resolution);
        }
        const Relation a = relation_at(r, lo), b = relation_at(r, hi);
        w_slope = (b.width - a.width) / (hi - lo);
        p_slope = (b.perimeter - a.perimeter) / (hi - lo);
    }
};

}  // namespace sfr1_formulate_detail

// ICALC 0 keeps the given depth, ICALC 1 computes it for a wide channel, and ICALC 2 to 4 also
// compute width and perimeter. Those with a computed depth iterate only where there is exchange
// with the cell and either water in the reach or a head above the bed top. r.thickness must not be
// 0, since it divides the conductance.
Sfr1ReachResult sfr1_reach_solution(const Sfr1Reach& r) {
    Sfr1ReachResult x;
    const double top = r.top;
    const bool exchange = r.exchange;
    const double kl = exchange ? static_cast<double>(r.conductivity * r.length) : 0.0;
    // Without exchange the head is set to the stage at the old depth. Together with a zero kl this
    // removes the leakage from the equations.
    const double h = exchange ? r.head : top + std::max(static_cast<double>(r.depth), 0.0);
    // Below the bed bottom the head no longer matters: with stage 10, bottom 8 and head 5, the
    // driving difference is 2, not 5.
    const double hm = std::max(h, static_cast<double>(r.bottom));
    const double e = static_cast<float>(0.999f * r.dleak);
    double d = std::max(static_cast<double>(r.depth), 0.0);
    x.stage = top + d;
    const double qin = r.inflow, rr = r.runoff, pe = static_cast<double>(r.precipitation) - r.et;

    // Leakage straight from the stage, without iteration.
    auto direct = [&](double c) {
        // x.available has to be set before this is called, because it decides whether the reach
        // holds water. A dry reach is put at its bed top and can only gain: c 5, top 10 and head
        // 12 give a leakage of -10.
        x.conductance = c;
        if (!exchange) {
            x.leakage = 0.0;
        } else if (x.available > 0.0) {
            x.leakage = c * (x.stage - hm);
        } else {
            x.stage = top;
            x.leakage = h < top ? 0.0 : c * (top - h);
        }
    };
    // Available and mid-reach flows of an ICALC 0 or 1 reach not iterated.
    auto unclipped = [&]() {
        // These replace the values held at 0 above and may turn negative. If inflow and runoff
        // bring nothing, only a positive surface term counts: pe 3 gives available 3 and midpoint
        // 1.5.
        x.midpoint = qin + 0.5 * (rr + pe);
        x.available = qin + rr + pe;
        if (qin + rr <= 0.0) {
            if (pe > 0.0) {
                x.available = pe;
                x.midpoint = 0.5 * pe;
            } else {
                x.available = 0.0;
            }
        }
    };

    if (r.icalc <= 1) {
        x.available = std::max(qin + rr + pe, 0.0);
        x.midpoint = std::max(qin + 0.5 * (rr + pe), 0.0);
        x.width = x.flows_width = r.width;
        x.perimeter = r.width;
    } else {
        // The surface terms are left out for now because they are per unit width and the width is
        // not yet known.
        x.available = std::max(qin + rr, 0.0);
        x.midpoint = qin + 0.5 * rr;
    }

    if (r.icalc == 0) {
        x.depth = d;
        unclipped();
        direct(kl * r.width / r.thickness);
        return x;
    }
    if (r.icalc == 1) {
        const double d0 = depth_for(r, x.midpoint).depth;
        x.stage = d0 > 0.0 ? top + d0 : top;
        const double c = kl * r.width / r.thickness;
        x.conductance = c;
        if (exchange && d0 > 0.0 && !(h <= top && x.available <= 0.0)) {
            // The two zeros stand for f_base and a_base, which the ICALC 1 path does not read.
            DepthIteration it{r, x, h, hm, c, 0.0, 0.0, pe, e};
            it.run(d0);
            x.stage = top + x.depth;
            return x;
        }
        // The order matters: the flows give the depth, and the available flow decides how the
        // leakage is taken.
        unclipped();
        x.depth = depth_for(r, x.midpoint).depth;
        direct(c);
        return x;
    }

    // Section, power law, table.
    const double klb = kl / r.thickness;
    const double f_base = qin + 0.5 * rr, a_base = std::max(qin + rr, 0.0);
    Depth first{0.0, 0.0, 1.0};
    bool iterate = true;
    if (x.midpoint <= 0.0) {
        x.midpoint = 0.0;
        // With no flow of its own, the reach gets a first depth from what the aquifer would
        // deliver through a unit perimeter. Without exchange there is no such source and the reach
        // is treated as dry.
        if (!exchange) iterate = false;
        else first = depth_for(r, h > top ? klb * (h - top) : 0.0, true);
    } else {
        first = depth_for(r, x.midpoint, true);
    }
    if (!first.closed) x.closed = false;
    x.width = first.width;
    x.perimeter = first.perimeter;
    x.conductance = klb * first.perimeter;
    x.available += pe * first.width;
    if (!iterate || (h <= top && x.available <= 0.0)) {
        x.depth = 0.0;
        // A dry reach still needs a surface to catch precipitation. Its gain is pe times this
        // width, floored at 0, and the same width sets the conductance.
        const double w = dry_width(r);
        x.width = x.flows_width = w;
        x.available = std::max(pe * w, 0.0);
        x.midpoint = 0.5 * x.available;
        direct(klb * w);
        return x;
    }
    DepthIteration it{r, x, h, hm, klb, f_base, a_base, pe, e};
    it.run(first.depth);
    x.stage = top + x.depth;
    // The conductance is rebuilt from the final perimeter, so that conductance, stage and leakage
    // agree when they enter the cell's equation.
    x.conductance = klb * x.perimeter;
    return x;
}

}  // namespace pelorin

namespace pelorin {

// Reaches have to be taken in increasing order: each inflow comes from outflows stored earlier in
// the same loop. The links to the lakes are cleared first, so that none keeps a value from the
// last iteration.
void SFR1_FORMULATE(SharedData& s, Sfr1Package& p) {
    StreamLakeInterface& i = s.stream_lake;
    if (i.NSTRM < 1) return;
    Sfr1Network net(s, p, Sfr1Pass::Formulate);
    net.clear_lake_links();
    const View<float> hdiag = s.HDIAG();
    const View<float> rhs = s.RHS();
    const View<std::int32_t> ibound = s.IBOUND();
    const DoubleView hnew = s.HNEW();

    for (int l = 1; l <= i.NSTRM; ++l) {
        const double qin = net.reach_inflow(l);
        const int seg = net.reach_code(4, l);
        int layer = 0;
        const auto n = static_cast<std::size_t>(net.reach_node(l, layer));
        Sfr1Reach r;
        r.length = net.reach(1, l);
        r.slope = net.reach(2, l);
        r.top = net.reach(3, l);
        r.bottom = net.reach(4, l);
        r.width = net.reach(5, l);
        r.conductivity = net.reach(6, l);
        // For ICALC above 0 this is the depth stored by the last iteration; for ICALC 0 it is the
        // given depth, which is not overwritten below.
        r.depth = net.reach(7, l);
        r.thickness = net.reach(8, l);
        r.runoff = net.reach(12, l);
        r.et = net.reach(13, l);
        r.precipitation = net.reach(14, l);
        r.icalc = net.a.code(1, seg);
        r.roughness = net.a.value(16, seg);
        r.bank_roughness = net.a.value(17, seg);
        r.cdpth = net.a.value(9, seg);
        r.fdpth = net.a.value(10, seg);
        r.awdth = net.a.value(14, seg);
        r.bwdth = net.a.value(15, seg);
        // The section and rating table are passed as pointers into the segment arrays, not copied,
        // so those arrays must stay in place until the solution returns.
        r.section = &net.a.section(1, seg);
        r.table = &net.a.rating(1, seg);
        r.table_points = net.a.code(2, seg);
        r.manning = p.SFR1_MANNING_CONSTANT;
        r.dleak = p.DLEAK;
        r.inflow = qin;
        r.head = hnew.get(n);
        r.exchange = ibound(n) >= 1;
        r.segment = seg;
        r.reach = net.reach_code(5, l);
        r.kiter = s.KITER;
        r.list_unit = s.LIST_UNIT;
        Sfr1ReachResult x = sfr1_reach_solution(r);
        // The flag is only raised here, so one open reach marks the whole iteration.
        if (!x.closed) s.INNER_ITERATION_UNCONVERGED = 1;

        // A reach cannot lose more than it carries. One that carries
        // nothing (evapotranspiration above its supply) loses nothing and
        // keeps only a gain from the aquifer, as the budget counts it: a
        // negative available flow must not draw water out of the cell.
        double out = x.available - x.leakage;
        // With available 2 and leakage 5, out is -3: the outflow becomes 0, the leakage 2 and the
        // mid-reach flow 1. With available -1 and leakage -0.5, the gain of 0.5 is kept.
        if (out < 0.0) {
            out = 0.0;
            x.leakage = x.available > 0.0 ? x.available : std::min(x.leakage, 0.0);
            x.midpoint = 0.5 * x.available;
            x.depth = 0.0;
        }
        // reach_inflow records a segment's outflow to a lake when the next segment starts. Nothing
        // follows the last reach, so its outflow is recorded here.
        if (net.lakes_on && l == i.NSTRM) net.to_lake(static_cast<std::size_t>(i.NSS)) = static_cast<float>(out);
        // The next reach, or the start of the next segment, reads its inflow from this row, so it
        // must be stored before the loop moves on.
        net.reach(9, l) = static_cast<float>(out);
        net.reach(10, l) = static_cast<float>(qin);
        net.reach(11, l) = static_cast<float>(x.leakage);
        net.reach(15, l) = static_cast<float>(x.stage);
        net.reach(16, l) = static_cast<float>(x.conductance);
        if (r.icalc > 0) net.reach(7, l) = static_cast<float>(x.depth);
        if (r.icalc > 1) net.reach(5, l) = static_cast<float>(x.width);
        net.flows(1, l) = static_cast<float>(x.midpoint);
        net.flows(2, l) = static_cast<float>(x.available);
        net.flows(3, l) = static_cast<float>(x.leakage);
        net.flows(4, l) = static_cast<float>(x.flows_width);
        net.flows(5, l) = static_cast<float>(qin);

        // A reach over a cell that does not exchange adds nothing to it.
        if (!r.exchange || !(std::fabs(x.leakage) > 0.0)) continue;
        const double h = r.head;
        // While the head is above the bed bottom and water is left over, the leakage follows the
        // head and is split into a constant and a diagonal part. With conductance 5, stage 11 and
        // head 10, rhs drops by 55 and hdiag by 5, which together express a leakage of 55 - 50 =
        // 5. Otherwise the leakage is a fixed amount and goes into rhs alone.
        if (h > r.bottom && x.available > x.leakage) {
            rhs(n) = static_cast<float>(static_cast<double>(rhs(n)) - x.conductance * x.stage);
            hdiag(n) = static_cast<float>(static_cast<double>(hdiag(n)) - x.conductance);
        } else {
            rhs(n) = static_cast<float>(static_cast<double>(rhs(n)) - x.leakage);
        }
    }
}

}  // namespace pelorin

// Lakes of version 3, 2006 form: the stage of every lake solved by Newton
// iteration from its water balance, then the seepage terms of every
// lake-aquifer interface in HDIAG and RHS.
//
// Working precision: the stored arrays are 4-byte reals, but the Newton
// function values, the perturbed stage and the seepage sums of a pass are
// 8-byte working values. A perturbation of 1e-6 added to a 4-byte stage is
// lost above a stage of about 8 (the spacing of 4-byte reals near 100 is
// 7.6e-6), so the derivative would come out at noise level.
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "basic/slots.hpp"
#include "boundaries/list_package.hpp"
#include "lakes/lak3/lak3_work.hpp"

namespace pelorin {
namespace {

constexpr double DELTA = 1e-6;   // stage perturbation of the Newton derivative

struct Formulation : lak3::LakeWork {
    double theta = 1.0;
    bool streams = false;
    std::vector<double> seepage, seepage_perturbed;   // 8-byte sums of the pass
    // Lakes over beds at several levels in a transient step (1-based): the
    // stage solves the step's balance on the lake's stage-volume relation,
    // with the precipitation less the evaporation on each bed for the part
    // of the step the moving stage stands above it (`surface`, and
    // `surface_perturbed` at the raised stage), and the stage kept within
    // the bracket of the iterates that showed the root above (`low`) and
    // below (`high`).
    std::vector<char> on_beds{};
    std::vector<double> surface{}, surface_perturbed{}, low{}, high{};

    bool dry(int l) { return at(i.LAKE_STAGE, l) - at(p.LAK3_BOTTOM, l) < lak3::DRY_DEPTH; }

    void find_lakes_on_beds() {
        const auto size = static_cast<std::size_t>(n) + 1;
        on_beds.assign(size, 0);
        surface.assign(size, 0.0);
        surface_perturbed.assign(size, 0.0);
        low.assign(size, -std::numeric_limits<double>::infinity());
        high.assign(size, std::numeric_limits<double>::infinity());
        if (s.ISS != 0) return;
        for (int l = 1; l <= n; ++l) on_beds[static_cast<std::size_t>(l)] = tiered(l) ? 1 : 0;
    }
    float runoff(int l) {
        const float r = at(p.LAK3_RUNOFF, l);
        return r >= 0.0f ? r : -r * at(p.LAK3_PRECIP, l) * at(p.LAK3_AREA, l);
    }

    void reset() {
        for (int l = 1; l <= n; ++l) {
            at(p.LAK3_CONVERGED, l) = 0;
            at(p.LAK3_BOUND_VIOLATIONS, l) = 0;
            at(p.LAK3_STREAM_INFLOW, l) = 0.0f;
            at(p.LAK3_STREAM_OUTFLOW_DERIV, l) = 0.0f;
            at(p.LAK3_REMAINING_DEPTH, l) = 0.0f;
            at(p.LAK3_STREAM_OUTFLOW, l) = 0.0f;
            if (s.KITER == 1) at(p.LAK3_STAGE_ITERATE, l) = at(i.LAKE_STAGE, l) = at(i.LAK3_STAGE_OLD, l);
        }
    }

    void stream_inflow() {
        if (!streams || p.LAK3_MAX_INFLOW_SEGMENTS < 1) return;
        View<float> flow = slice_view(ws, i.SFR2_LAKE_SEGMENT_OUTFLOW);
        for (int l = 1; l <= n; ++l) {
            for (int k = 1; k <= p.LAK3_MAX_INFLOW_SEGMENTS; ++k) {
                const int seg = at(p.LAK3_INFLOW_SEGMENTS, (k - 1) * n + l);
                if (seg > 0) at(p.LAK3_STREAM_INFLOW, l) += flow(static_cast<std::size_t>(seg));
            }
        }
    }

    void available_inflow() {
        for (int l = 1; l <= n; ++l) at(p.LAK3_INFLOW_AVAILABLE, l) = inflow_available(l, runoff(l));
    }

    // Step 5a and 5b: the sums cleared and the limits of dry lakes.
    void start_pass() {
        std::fill(seepage.begin(), seepage.end(), 0.0);
        std::fill(seepage_perturbed.begin(), seepage_perturbed.end(), 0.0);
        std::fill(surface.begin(), surface.end(), 0.0);
        std::fill(surface_perturbed.begin(), surface_perturbed.end(), 0.0);
        for (int l = 1; l <= n; ++l) {
            for (RealSlice* a : {&p.LAK3_SUM_COND, &p.LAK3_SUM_COND_HEAD, &p.LAK3_SUM_EVAP, &p.LAK3_SUM_PRECIP,
                                 &p.LAK3_SUM_SEEPAGE, &p.LAK3_SUM_SEEPAGE_PERTURBED, &p.LAK3_WET_AREA})
                at(*a, l) = 0.0f;
            const float a1 = lowest_area(l);
            const float r = limit_inflow(l, at(p.LAK3_INFLOW_AVAILABLE, l), dry(l));
            at(p.LAK3_INFLOW_REMAINING, l) = r;
            at(p.LAK3_REMAINING_DEPTH, l) = r > 0.0f && a1 > 0.0f ? r / a1 : 0.0f;
        }
    }

    // Step 5c: one pass over the interfaces; the final pass adds the
    // matrix terms.
    void interface_pass(bool final_pass) {
        DoubleView hnew = s.HNEW();
        View<float> hdiag = s.HDIAG(), rhs = s.RHS();
        View<float> cond = slice_view(ws, p.LAK3_INTERFACE_COND);
        for (int e = 1; e <= p.LAK3_INTERFACE_COUNT; ++e) {
            const int l = lake(e);
            if (!final_pass && at(p.LAK3_CONVERGED, l) == 1) continue;
            const int k = layer(e), j = row(e), c = column(e);
            const double a = cell_area(c, j);
            const double cc = cond(static_cast<std::size_t>(e));
            const double b = lakebed(e);
            const double s0 = at(i.LAK3_STAGE_OLD, l), st = at(i.LAKE_STAGE, l);
            const double sw = (1.0 - theta) * s0 + theta * st;
            const bool lake_dry = dry(l);
            const bool deep = at(i.LAKE_STAGE, l) - at(p.LAK3_BOTTOM, l) > lak3::DRY_DEPTH;
            const bool beds = on_beds[static_cast<std::size_t>(l)] != 0;
            const double swp = sw + theta * DELTA;
            double q = 0.0, qp = 0.0;
            if (kind(e) == 0) {
                int target = s.node(k, j, c);
                double h = hnew.get(static_cast<std::size_t>(target));
                if (cc != 0.0) {
                    if (ibound(c, j, k) <= 0) {
                        target = s.node(seepage_layer_below(e, c, j, k), j, c);
                        h = b;
                    }
                    if (b >= st && b >= h) {
                        if (lake_dry) {
                            // What a dry lake has left drains through the
                            // beds under its lowest area, where it stands.
                            if (under_lowest_area(e)) {
                                q = at(p.LAK3_REMAINING_DEPTH, l) * a;
                                at(p.LAK3_INFLOW_REMAINING, l) -= static_cast<float>(q);
                            }
                        } else {
                            if (k > 1) ibound(c, j, k - 1) = 0;
                            // A bed the stage falls below in the step still
                            // gives the water that stood on it.
                            if (beds) {
                                q = cc * std::max(0.0, sw - b);
                                qp = cc * std::max(0.0, swp - b);
                            }
                        }
                    } else {
                        const double hs = std::max(h, b);
                        q = cc * (theta * (st - hs) + (1.0 - theta) * (s0 - hs));
                        qp = cc * (theta * (st + DELTA - hs) + (1.0 - theta) * (s0 - hs));
                        // Over a bed above the head, the bed gives what
                        // stands on it and takes nothing from below.
                        if (beds && hs == b) {
                            q = std::max(0.0, q);
                            qp = std::max(0.0, qp);
                        }
                        if (lake_dry && q < 0.0) at(p.LAK3_INFLOW_REMAINING, l) -= static_cast<float>(q);
                        at(p.LAK3_SUM_COND, l) += static_cast<float>(cc);
                        at(p.LAK3_SUM_COND_HEAD, l) += static_cast<float>(cc * hs);
                    }
                    if (final_pass && !(b >= sw && std::fabs(q) < 1e-7)) {
                        const auto t = static_cast<std::size_t>(target);
                        const auto own = static_cast<std::size_t>(s.node(k, j, c));
                        // A head above the bed exchanges with the lake, wet
                        // or dry, at the lake's weighted stage, implicitly
                        // in the head: taken at the head of the previous
                        // iteration, the exchange of a dry lake with a cell
                        // that holds it less firmly than its bed overshoots
                        // the head across the bed and back without end.
                        if (b >= h) {
                            rhs(t) -= static_cast<float>(q);
                        } else {
                            rhs(own) -= static_cast<float>(cc * sw);
                            hdiag(own) -= static_cast<float>(cc);
                        }
                    }
                }
                if (beds) {
                    const double wet = b <= h ? 1.0 : lak3::wet_fraction(s0, st, b);
                    const double wet_raised = b <= h ? 1.0 : lak3::wet_fraction(s0, st + DELTA, b);
                    const double net = static_cast<double>(at(p.LAK3_PRECIP, l)) - at(p.LAK3_EVAP, l);
                    at(p.LAK3_SUM_EVAP, l) += static_cast<float>(at(p.LAK3_EVAP, l) * a * wet);
                    at(p.LAK3_SUM_PRECIP, l) += static_cast<float>(at(p.LAK3_PRECIP, l) * a * wet);
                    surface[static_cast<std::size_t>(l)] += net * a * wet;
                    surface_perturbed[static_cast<std::size_t>(l)] += net * a * wet_raised;
                } else if (!(b > sw && b > h)) {
                    at(p.LAK3_SUM_EVAP, l) += at(p.LAK3_EVAP, l) * static_cast<float>(a);
                    at(p.LAK3_SUM_PRECIP, l) += at(p.LAK3_PRECIP, l) * static_cast<float>(a);
                }
            } else {
                if (ibound(c, j, k) <= 0) continue;
                if (cc != 0.0) {
                    const auto own = static_cast<std::size_t>(s.node(k, j, c));
                    const double h = hnew.get(own);
                    const double cell_bottom = bottom(c, j, k);
                    if (!(cell_bottom >= sw && b >= h)) {
                        const double thick = std::max(0.0, std::min(h, static_cast<double>(top(c, j, k))) - cell_bottom);
                        const double cb = cc * thick;
                        q = cb * (theta * (st - h) + (1.0 - theta) * (s0 - h));
                        qp = cb * (theta * (st + DELTA - h) + (1.0 - theta) * (s0 - h));
                        if (lake_dry && q < 0.0) at(p.LAK3_INFLOW_REMAINING, l) -= static_cast<float>(q);
                        at(p.LAK3_SUM_COND, l) += static_cast<float>(cb);
                        at(p.LAK3_SUM_COND_HEAD, l) += static_cast<float>(cb * h);
                        // The cell's equation takes what the lake's balance
                        // books, also from a side whose bottom the weighted
                        // stage does not reach (a head above the side's top
                        // seeps into the lake there, wet or dry).
                        if (final_pass && thick > 0.0) {
                            if (deep) {
                                rhs(own) -= static_cast<float>(cb * sw);
                                hdiag(own) -= static_cast<float>(cb);
                            } else {
                                rhs(own) -= static_cast<float>(q);
                            }
                        }
                    }
                }
            }
            seepage[static_cast<std::size_t>(l)] -= q;
            seepage_perturbed[static_cast<std::size_t>(l)] -= qp;
            at(p.LAK3_WET_AREA, l) = area_at(at(p.LAK3_STAGE_ITERATE, l), l);
        }
        for (int l = 1; l <= n; ++l) {
            at(p.LAK3_SUM_SEEPAGE, l) = static_cast<float>(seepage[static_cast<std::size_t>(l)]);
            at(p.LAK3_SUM_SEEPAGE_PERTURBED, l) = static_cast<float>(seepage_perturbed[static_cast<std::size_t>(l)]);
        }
    }

    // Outflow of lake l into its lake-fed segments at stage si, with the
    // derivative; the segment flows of the stream package are set.
    void stream_outflow(int l, float si) {
        if (!streams) return;
        View<double> stages = slice_view(ws, i.LAKE_OUTFLOW_STAGE), rates = slice_view(ws, i.LAKE_OUTFLOW_RATE),
                     slopes = slice_view(ws, i.LAKE_OUTFLOW_DERIVATIVE);
        View<float> specified = slice_view(ws, i.SFR2_LAKE_WITHDRAWAL), to_stream = slice_view(ws, i.SFR2_LAKE_OUTFLOW);
        for (int k = 1; k <= p.LAK3_MAX_OUTFLOW_SEGMENTS; ++k) {
            const int seg = at(p.LAK3_OUTFLOW_SEGMENTS, (k - 1) * n + l);
            if (seg <= 0) continue;
            const int base = (seg - 1) * LAKE_OUTFLOW_TABLE_POINTS;
            auto stage_of = [&](int point) { return stages(static_cast<std::size_t>(base + point)); };
            const float bottom_l = at(p.LAK3_BOTTOM, l);
            if (static_cast<double>(bottom_l) > stage_of(1)) {
                write_listing(s,
                              "(1X,' BOTTOM ELEVATION OF LAKE ',I5,' IS ',F10.2,' AND IS ABOVE OUTLET ELEVATION OF ',"
                              "F10.2,' FOR STREAM SEGMENT ',I5,/1X,' THIS WILL CAUSE PROBLEMS IN COMPUTING LAKE',"
                              "' STAGE USING THE NEWTON METHOD. ',/1X,' ELEVATION OF STREAM OUTLET MUST BE GREATER',"
                              "' THAN OR EQUAL TO THE LOWEST ELEVATION OF THE',' LAKE.',/1X,'*****PROGRAM STOPPING',/)",
                              l, bottom_l, stage_of(1), seg);
                stop_run(EXIT_INPUT_ERROR, "lake outlet below the lake bottom");
            }
            const float given = specified(static_cast<std::size_t>(seg));
            float q = 0.0f;
            if (given > 0.0f) {
                to_stream(static_cast<std::size_t>(seg)) = 0.0f;
            } else {
                const auto slope = lookup<double>(stage_of, [&](int point) { return slopes(static_cast<std::size_t>(base + point)); },
                                                  LAKE_OUTFLOW_TABLE_POINTS, si, true);
                q = static_cast<float>(lookup<double>(stage_of, [&](int point) { return rates(static_cast<std::size_t>(base + point)); },
                                                      LAKE_OUTFLOW_TABLE_POINTS, si, true));
                at(p.LAK3_STREAM_OUTFLOW_DERIV, l) += static_cast<float>(slope);
                to_stream(static_cast<std::size_t>(seg)) = q;
            }
            at(p.LAK3_STREAM_OUTFLOW, l) = std::max(0.0f, at(p.LAK3_STREAM_OUTFLOW, l) + q + given);
        }
    }

    // The next stage of lake l over beds at several levels (transient): one
    // Newton step from si on the water the step leaves in the lake less
    // what its stage-volume relation holds at si over the start volume V0,
    //   w(x) = (G - O + seepage) DELT - (V(x) - V0),
    // in which the precipitation and evaporation of G fall on each bed for
    // the part of the step the stage stands above it; for a dry lake w is
    // the inflow it has left. `g` is G as the interface sums give it. The
    // iterate stays within the bracket the earlier iterates of the call
    // found, halving it where the Newton step would leave it.
    double next_stage_on_beds(int l, float si, double g, double o, double d, bool lake_dry) {
        const auto at_l = static_cast<std::size_t>(l);
        const double dt = s.DELT, sd = static_cast<double>(si) + DELTA;
        const double rest = g - (static_cast<double>(at(p.LAK3_SUM_PRECIP, l)) - at(p.LAK3_SUM_EVAP, l));
        // The volume the step starts from is the one the previous step
        // ended with (a 4-byte stage holds it only to about its area times
        // the stage's last digit).
        const double v0 = at(i.LAK3_VOLUME, l);
        const double w = lake_dry ? static_cast<double>(at(p.LAK3_INFLOW_REMAINING, l)) * dt
                                  : (surface[at_l] + rest - o + seepage[at_l]) * dt - (volume_at(l, si) - v0);
        const double gd = lake_dry ? g : surface_perturbed[at_l] + rest;
        const double wd = (gd - (o + DELTA * d) + seepage_perturbed[at_l]) * dt - (volume_at(l, sd) - v0);
        if (w > 0.0) low[at_l] = std::max(low[at_l], static_cast<double>(si));
        if (w < 0.0) high[at_l] = std::min(high[at_l], static_cast<double>(si));
        double next = wd != w ? si - w * DELTA / (wd - w) : static_cast<double>(si);
        const bool bracketed = std::isfinite(low[at_l]) && std::isfinite(high[at_l]);
        if (bracketed && !(next > low[at_l] && next < high[at_l])) next = 0.5 * (low[at_l] + high[at_l]);
        return next;
    }

    // Step 6 for one lake.
    void newton_update(int l) {
        const float a1 = lowest_area(l);
        at(p.LAK3_STREAM_OUTFLOW, l) = 0.0f;
        at(p.LAK3_STREAM_OUTFLOW_DERIV, l) = 0.0f;
        const bool lake_dry = dry(l);
        if (lake_dry) {
            // The evaporation e was taken from the inflow before the pass;
            // what the pass adds takes the rest of the lake's evaporation
            // from what is left, as far as it goes.
            const float e = at(p.LAK3_EVAP_ACTUAL, l) * a1, sum = at(p.LAK3_SUM_EVAP, l);
            float& remaining = at(p.LAK3_INFLOW_REMAINING, l);
            if (sum > e) {
                if (remaining > sum - e) {
                    at(p.LAK3_EVAP_ACTUAL, l) = sum;
                    remaining -= sum - e;
                } else {
                    at(p.LAK3_EVAP_ACTUAL, l) = e + remaining;
                    remaining = 0.0f;
                }
            } else {
                at(p.LAK3_EVAP_ACTUAL, l) = e;
            }
            at(p.LAK3_SUM_EVAP, l) = at(p.LAK3_EVAP_ACTUAL, l);
            at(p.LAK3_SUM_PRECIP, l) = at(p.LAK3_PRECIP, l) * a1;
        }
        at(p.LAK3_STAGE_ITERATE, l) = at(i.LAKE_STAGE, l);
        const float si = at(i.LAKE_STAGE, l);
        stream_outflow(l, si);
        const double dt = s.DELT, s0 = at(i.LAK3_STAGE_OLD, l);
        const double g = static_cast<double>(at(p.LAK3_SUM_PRECIP, l)) - at(p.LAK3_SUM_EVAP, l) + runoff(l) -
                         at(p.LAK3_WITHDRAW, l) + at(p.LAK3_STREAM_INFLOW, l);
        const double o = at(p.LAK3_STREAM_OUTFLOW, l), d = at(p.LAK3_STREAM_OUTFLOW_DERIV, l);
        const bool steady = s.ISS != 0;
        const double sd = static_cast<double>(si) + DELTA;
        double next = 0.0;
        if (on_beds[static_cast<std::size_t>(l)] != 0) {
            next = next_stage_on_beds(l, si, g, o, d, lake_dry);
        } else {
            const double area_i = area_at(si, l), area_d = area_at(static_cast<float>(sd), l);
            double f = 0.0;
            if (lake_dry) {
                f = at(p.LAK3_INFLOW_REMAINING, l) * dt / a1;
            } else {
                f = (g - o + seepage[static_cast<std::size_t>(l)]) * dt / area_i;
                if (!steady) f -= si - s0;
            }
            double fd = (g - (o + DELTA * d) + seepage_perturbed[static_cast<std::size_t>(l)]) * dt / area_d;
            if (!steady) fd -= sd - s0;
            const double slope = (fd - f) / DELTA;
            next = std::fabs(fd - f) > 0.0 ? si - f / slope : si - f;
        }
        if (!steady && o + DELTA * d < 0.0) at(p.LAK3_STREAM_OUTFLOW, l) = 0.0f;
        float& stage = at(i.LAKE_STAGE, l);
        stage = std::max(at(p.LAK3_BOTTOM, l), static_cast<float>(next));
        if (s.ISS != 0 && (stage > at(p.LAK3_SS_MAX, l) || stage < at(p.LAK3_SS_MIN, l))) {
            write_listing(s, "(/1X,'ERROR -- COMPUTED STAGE EXCEEDS SPECIFIED ','MAXIMUM OR MINIMUM ',F10.2)", stage);
            if (++at(p.LAK3_BOUND_VIOLATIONS, l) >= 10)
                stop_stage_outside_bounds(l, "(1X,'LAKE',I3,3X,'STAGE REPEATEDLY EXCEEDS ITS BOUNDS','--STOPPING EXECUTION')");
            stage = 0.5f * (at(p.LAK3_SS_MIN, l) + at(p.LAK3_SS_MAX, l));
        }
        if (std::fabs(stage - si) <= p.SSCNCR) at(p.LAK3_CONVERGED, l) = 1;
    }

    bool open_lakes_remain() {
        for (int l = 1; l <= n; ++l)
            if (at(p.LAK3_CONVERGED, l) == 0 && at(p.LAK3_WET_AREA, l) > 0.0f) return true;
        return false;
    }
};

}  // namespace

void LAK3_FORMULATE(SharedData& s, Lak3Package& p) {
    if (p.LAK3_INTERFACE_COUNT < 1) return;
    const double theta = s.ISS == 1 ? 1.0 : static_cast<double>(s.stream_lake.THETA);
    Formulation f{{s, p}, theta, s.iunit(slots::SFR) >= 1, {}, {}};
    f.seepage.assign(static_cast<std::size_t>(f.n) + 1, 0.0);
    f.seepage_perturbed.assign(static_cast<std::size_t>(f.n) + 1, 0.0);
    f.find_lakes_on_beds();
    f.reset();
    f.stream_inflow();
    f.available_inflow();
    bool converged = false;
    for (int iteration = 1; iteration <= p.NSSITR; ++iteration) {
        f.start_pass();
        f.interface_pass(false);
        for (int l = 1; l <= f.n; ++l) {
            if (f.at(p.LAK3_WET_AREA, l) <= 0.0f || f.at(p.LAK3_CONVERGED, l) == 1) continue;
            f.newton_update(l);
        }
        if (!f.open_lakes_remain()) {
            write_listing(s, "(1X,'ALL LAKES CONVERGED AFTER ',I3,2X,'ITERATIONS')", iteration);
            converged = true;
            break;
        }
    }
    if (!converged) {
        for (int l = 1; l <= f.n; ++l) {
            if (f.at(p.LAK3_CONVERGED, l) != 0) continue;
            write_listing(s,
                          "(1X,'ITERATION ',I4,2X,'LAKE ',I4,2X,'NEW STAGE ',1PE14.8,"
                          "'  DID NOT CONVERGE-- PREVIOUS INTERNAL ITERATION STAGE  ',1X,E14.8)",
                          s.KITER, l, f.at(s.stream_lake.LAKE_STAGE, l), f.at(p.LAK3_STAGE_ITERATE, l));
        }
        // A stage still moving keeps the flow iteration open: the next one
        // goes on from where this one left the stages. Without internal
        // iterations (NSSITR below 1) the stages stay at the start of the
        // step and the end of the step balances each lake; nothing is open.
        if (p.NSSITR >= 1) s.INNER_ITERATION_UNCONVERGED = 1;
    }
    f.start_pass();
    f.interface_pass(true);
}

}  // namespace pelorin

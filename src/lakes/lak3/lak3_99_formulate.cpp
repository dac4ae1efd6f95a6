// Lakes of version 3, 1999 form: every flow iteration, after the older
// stream routing of the same iteration. A transient period makes one pass
// over the interfaces that adds the seepage terms to HDIAG and RHS with the
// stage the previous iteration left, then moves each lake's stage by its
// THETA-weighted balance. A steady period first iterates the stages to a
// steady balance within their bounds (each iterate becomes the stage the
// step starts from), then makes the pass that adds the seepage terms.
#include <algorithm>
#include <cmath>
#include <vector>

#include "boundaries/list_package.hpp"
#include "lakes/lak3/lak3_work.hpp"
#include "streams/sfr1/sfr1.hpp"

namespace pelorin {
namespace lak3_99_formulate_detail {

struct Update99 : lak3::LakeWork {
    double theta = 0.0;
    std::vector<double> seepage{};   // 8-byte sums of an iterating pass

    float& stage(int l) { return at(i.LAKE_STAGE, l); }
    float runoff(int l) {
        const float r = at(p.LAK3_RUNOFF, l);
        return r >= 0.0f ? r : -r * at(p.LAK3_PRECIP, l) * at(p.LAK3_AREA, l);
    }
    // The lake cell over vertical interface e: the cell above, or the entry's
    // own cell where it names the lake cell itself (one layer, or a lake
    // reaching through the bottom layer).
    int lake_cell_layer(int e) { return layer(e) == 1 || through_bottom(e) ? layer(e) : layer(e) - 1; }

    void reset(Sfr1Package& sfr1) {
        for (int l = 1; l <= n; ++l) {
            at(p.LAK3_CONVERGED, l) = 0;
            at(p.LAK3_BOUND_VIOLATIONS, l) = 0;
            at(p.LAK3_STREAM_INFLOW, l) = 0.0f;
            at(p.LAK3_STREAM_OUTFLOW_DERIV, l) = 0.0f;
            at(p.LAK3_STREAM_OUTFLOW, l) = 0.0f;
        }
        // The segment counts are 0 while no stream package is on.
        View<float> to_lake = slice_view(ws, i.SFR2_LAKE_SEGMENT_OUTFLOW), from_lake = slice_view(ws, i.SFR2_LAKE_OUTFLOW),
                    slope = slice_view(ws, sfr1.SFR1_LAKE_OUTFLOW_SLOPE);
        for (int l = 1; l <= n; ++l) {
            for (int k = 1; k <= p.LAK3_MAX_INFLOW_SEGMENTS; ++k) {
                const int seg = at(p.LAK3_INFLOW_SEGMENTS, (k - 1) * n + l);
                if (seg > 0) at(p.LAK3_STREAM_INFLOW, l) += to_lake(static_cast<std::size_t>(seg));
            }
            for (int k = 1; k <= p.LAK3_MAX_OUTFLOW_SEGMENTS; ++k) {
                const int seg = at(p.LAK3_OUTFLOW_SEGMENTS, (k - 1) * n + l);
                if (seg <= 0) continue;
                at(p.LAK3_STREAM_OUTFLOW, l) += from_lake(static_cast<std::size_t>(seg));
                if (s.ISS != 0) at(p.LAK3_STREAM_OUTFLOW_DERIV, l) += slope(static_cast<std::size_t>(seg));
            }
        }
    }

    void start_pass() {
        std::fill(seepage.begin(), seepage.end(), 0.0);
        for (int l = 1; l <= n; ++l) {
            for (RealSlice* a : {&p.LAK3_SUM_COND, &p.LAK3_SUM_COND_HEAD, &p.LAK3_SUM_EVAP, &p.LAK3_SUM_PRECIP,
                                 &p.LAK3_SUM_SEEPAGE, &p.LAK3_WET_AREA})
                at(*a, l) = 0.0f;
        }
    }

    // One pass over the interfaces; the final pass adds the cell terms, an
    // iterating pass sums the seepage of the lakes not yet converged.
    void interface_pass(bool final_pass) {
        DoubleView hnew = s.HNEW();
        View<float> hdiag = s.HDIAG(), rhs = s.RHS();
        View<float> cond = slice_view(ws, p.LAK3_INTERFACE_COND);
        for (int e = 1; e <= p.LAK3_INTERFACE_COUNT; ++e) {
            const int l = lake(e);
            if (!final_pass && at(p.LAK3_CONVERGED, l) == 1) continue;
            const int k = layer(e), j = row(e), c = column(e);
            const auto own = static_cast<std::size_t>(s.node(k, j, c));
            const double cc = cond(static_cast<std::size_t>(e));
            const double b = lakebed(e);
            const double s0 = at(i.LAK3_STAGE_OLD, l), st = stage(l);
            const double sw = (1.0 - theta) * s0 + theta * st;
            double q = 0.0;
            if (kind(e) == 0) {
                if (cc != 0.0) {
                    auto target = own;
                    double h = hnew.get(own);
                    if (ibound(c, j, k) <= 0) {
                        target = static_cast<std::size_t>(s.node(seepage_layer_below(e, c, j, k), j, c));
                        h = b;
                    }
                    if (sw <= b) {
                        ibound(c, j, lake_cell_layer(e)) = 0;
                    } else {
                        const double hs = std::max(h, b);
                        q = cc * (theta * (st - hs) + (1.0 - theta) * (s0 - hs));
                        at(p.LAK3_SUM_COND, l) += static_cast<float>(cc);
                        at(p.LAK3_SUM_COND_HEAD, l) += static_cast<float>(cc * hs);
                        if (final_pass) {
                            if (b >= h) {
                                rhs(target) -= static_cast<float>(q);
                            } else {
                                rhs(own) -= static_cast<float>(cc * sw);
                                hdiag(own) -= static_cast<float>(cc);
                            }
                        }
                    }
                }
                if (b < sw) {
                    const auto a = cell_area(c, j);
                    at(p.LAK3_SUM_EVAP, l) += at(p.LAK3_EVAP, l) * a;
                    at(p.LAK3_SUM_PRECIP, l) += at(p.LAK3_PRECIP, l) * a;
                    at(p.LAK3_WET_AREA, l) += a;
                }
            } else {
                if (ibound(c, j, k) <= 0) continue;
                const double cell_bottom = bottom(c, j, k);
                if (cc != 0.0 && cell_bottom < sw) {
                    const double h = hnew.get(own);
                    const double thick = std::max(0.0, std::min(h, static_cast<double>(top(c, j, k))) - cell_bottom);
                    const double cb = cc * thick;
                    q = cb * (theta * (st - h) + (1.0 - theta) * (s0 - h));
                    at(p.LAK3_SUM_COND, l) += static_cast<float>(cb);
                    at(p.LAK3_SUM_COND_HEAD, l) += static_cast<float>(cb * h);
                    if (final_pass && thick > 0.0) {
                        rhs(own) -= static_cast<float>(cb * sw);
                        hdiag(own) -= static_cast<float>(cb);
                    }
                }
            }
            if (!final_pass) seepage[static_cast<std::size_t>(l)] -= q;
        }
        if (final_pass) return;
        for (int l = 1; l <= n; ++l) at(p.LAK3_SUM_SEEPAGE, l) = static_cast<float>(seepage[static_cast<std::size_t>(l)]);
    }

    // G: precipitation, evaporation, runoff, withdrawal and stream inflow.
    double surface_gain(int l) {
        return static_cast<double>(at(p.LAK3_SUM_PRECIP, l)) - at(p.LAK3_SUM_EVAP, l) + runoff(l) -
               at(p.LAK3_WITHDRAW, l) + at(p.LAK3_STREAM_INFLOW, l);
    }

    // The transient balance area (S - S0) / DELT = G - O + sum C (h* - Sw)
    // solved for S. A lake on beds at more than one level takes for its area
    // the change of its volume from S0 to the stage of the previous
    // iteration over the change of stage, so that the stage it settles at
    // holds the volume its balance gives.
    void transient_update(int l) {
        const double s0 = at(i.LAK3_STAGE_OLD, l), sc = at(p.LAK3_SUM_COND, l), sch = at(p.LAK3_SUM_COND_HEAD, l);
        double area = at(p.LAK3_WET_AREA, l);
        const double previous = stage(l);
        if (tiered(l) && previous != s0) area = (volume_at(l, previous) - volume_at(l, s0)) / (previous - s0);
        const double f = s.DELT / area;
        const double o = at(p.LAK3_STREAM_OUTFLOW, l);
        stage(l) = static_cast<float>((s0 + (surface_gain(l) - o - (1.0 - theta) * s0 * sc + sch) * f) /
                                      (1.0 + f * theta * sc));
    }

    // How the steady balance of lake l changes with its stage; 0 when it
    // does not depend on it.
    double balance_slope(int l) {
        return static_cast<double>(at(p.LAK3_STREAM_OUTFLOW_DERIV, l)) + at(p.LAK3_SUM_COND, l);
    }
    // One steady iterate of lake l. A lake whose balance does not depend on
    // its stage (no conductance, no outflow) has no iterate: it keeps its
    // stage and stays unconverged.
    void steady_update(int l) {
        const double denominator = balance_slope(l);
        if (denominator == 0.0) return;
        const float s0 = at(i.LAK3_STAGE_OLD, l);
        const double gain = surface_gain(l) - at(p.LAK3_STREAM_OUTFLOW, l) + at(p.LAK3_SUM_SEEPAGE, l);
        auto sn = static_cast<float>(s0 + gain / denominator);
        if (sn > at(p.LAK3_SS_MAX, l) || sn < at(p.LAK3_SS_MIN, l)) {
            write_listing(s, "(/1X,'ERROR -- COMPUTED STEADY-STATE STAGE EXCEEDS SPECIFIED MAXIMUM OR MINIMUM ',F10.2)", sn);
            if (++at(p.LAK3_BOUND_VIOLATIONS, l) >= 10)
                stop_stage_outside_bounds(l, "(1X,'LAKE',I3,3X,'STAGE REPEATEDLY EXCEEDS ITS BOUNDS -- STOPPING EXECUTION')");
            sn = 0.5f * (at(p.LAK3_SS_MIN, l) + at(p.LAK3_SS_MAX, l));
        }
        at(i.LAK3_STAGE_OLD, l) = sn;
        stage(l) = sn;
        if (std::fabs(sn - s0) <= p.SSCNCR) at(p.LAK3_CONVERGED, l) = 1;
    }

    bool open_lakes_remain() {
        for (int l = 1; l <= n; ++l)
            if (at(p.LAK3_CONVERGED, l) == 0 && at(p.LAK3_WET_AREA, l) > 0.0f) return true;
        return false;
    }

    void steady_iteration() {
        for (int pass = 1; pass <= p.NSSITR; ++pass) {
            start_pass();
            interface_pass(false);
            for (int l = 1; l <= n; ++l)
                if (at(p.LAK3_WET_AREA, l) > 0.0f && at(p.LAK3_CONVERGED, l) == 0) steady_update(l);
            if (!open_lakes_remain()) {
                write_listing(s, "(1X,'ALL LAKES CONVERGED TO STEADY-STATE AFTER ',I3,2X,'ITERATIONS')", pass);
                std::vector<float> stages;
                for (int l = 1; l <= n; ++l) stages.push_back(stage(l));
                write_listing(s, "(1X,'LAKE STAGES = ',10F11.3)", std::span<const float>(stages));
                return;
            }
        }
        for (int l = 1; l <= n; ++l) {
            if (at(p.LAK3_CONVERGED, l) != 0) continue;
            write_listing(s, "(1X,'ITERATION ',I3,2X,'LAKE ',I3,2X,'STAGE ',F10.4,2X,'DID NOT CONVERGE TO STEADY-STATE')",
                          s.KITER, l, at(i.LAK3_STAGE_OLD, l));
            // A stage still moving keeps the flow iteration open (the next
            // one goes on from it). A lake whose balance does not depend on
            // its stage has no iterate: its stage stays, and nothing of the
            // flow solution waits for it.
            if (p.NSSITR >= 1 && at(p.LAK3_WET_AREA, l) > 0.0f && balance_slope(l) != 0.0) s.INNER_ITERATION_UNCONVERGED = 1;
        }
    }
};

}  // namespace lak3_99_formulate_detail

void LAK3_99_FORMULATE(SharedData& s, Lak3Package& p, Sfr1Package& sfr1) {
    if (p.LAK3_INTERFACE_COUNT < 1) return;
    lak3_99_formulate_detail::Update99 u{{s, p}};
    u.theta = s.stream_lake.THETA;
    u.seepage.assign(static_cast<std::size_t>(u.n) + 1, 0.0);
    u.reset(sfr1);
    if (s.ISS != 0) u.steady_iteration();
    u.start_pass();
    u.interface_pass(true);
    if (s.ISS != 0) return;
    for (int l = 1; l <= u.n; ++l) {
        if (u.at(p.LAK3_WET_AREA, l) <= 0.0f) continue;
        // The pass above gave the aquifer the stage of the previous
        // iteration; while the update moves it, the step stays open.
        const float used = u.stage(l);
        u.transient_update(l);
        if (lak3::stage_moved(used, u.stage(l), s.HCLOSE)) s.INNER_ITERATION_UNCONVERGED = 1;
    }
}

}  // namespace pelorin

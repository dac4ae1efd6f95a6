// Lakes of version 3, 2006 form: the end of a time step. The seepage of
// every interface with the step's heads, dry-lake routing, the end-of-step
// stage of each lake, connected lakes, the dry lake-bottom report, the lake
// budget tables and cumulative volumes, the cell-by-cell records, the
// "   LAKE  SEEPAGE" budget entry and the stages into HNEW at lake cells.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "lakes/lak3/lak3_balance.hpp"
#include "streams/gage/gage.hpp"

namespace pelorin {
namespace lak3_budget_detail {

using namespace lak3;

struct Balance2006 : Balance {
    // Per lake (1-based): the volume at the start of the step (the end of
    // the previous one), and the precipitation and evaporation volumes the
    // interface pass summed over the lake's cells.
    std::vector<float> start_volume{}, pass_precip{}, pass_evap{};

    // A lake over beds at several levels in a transient step: its seepage,
    // precipitation and evaporation are those of the stage solution, and
    // its end-of-step stage is the one its stage-volume relation gives the
    // volume the step leaves.
    bool on_beds(int l) { return s.ISS == 0 && tiered(l); }

    void inflows_and_dry_routing() {
        if (p.LAK3_MAX_INFLOW_SEGMENTS > 0) {
            View<float> flow = slice_view(ws, i.SFR2_LAKE_SEGMENT_OUTFLOW);
            for (int l = 1; l <= n; ++l) {
                for (int k = 1; k <= p.LAK3_MAX_INFLOW_SEGMENTS; ++k) {
                    const int seg = at(p.LAK3_INFLOW_SEGMENTS, (k - 1) * n + l);
                    if (seg > 0) at(p.LAK3_STREAM_INFLOW, l) += flow(static_cast<std::size_t>(seg));
                }
            }
        }
        runoff.assign(static_cast<std::size_t>(n) + 1, 0.0f);
        start_volume.assign(static_cast<std::size_t>(n) + 1, 0.0f);
        for (int l = 1; l <= n; ++l) {
            const float r = at(p.LAK3_RUNOFF, l);
            runoff[static_cast<std::size_t>(l)] = r >= 0.0f ? r : -r * at(p.LAK3_PRECIP, l) * at(p.LAK3_AREA, l);
            const float a1 = lowest_area(l);
            float v = inflow_available(l, runoff[static_cast<std::size_t>(l)]);
            for (RealSlice* a : {&p.LAK3_SUM_COND, &p.LAK3_SUM_COND_HEAD, &p.LAK3_SUM_EVAP, &p.LAK3_SUM_PRECIP,
                                 &p.LAK3_SUM_SEEPAGE, &p.LAK3_WET_AREA, &p.LAK3_GW_INFLOW, &p.LAK3_GW_OUTFLOW})
                at(*a, l) = 0.0f;
            start_volume[static_cast<std::size_t>(l)] = at(i.LAK3_VOLUME, l);
            at(i.LAK3_VOLUME, l) = 0.0f;
            // The wet/dry test here has no margin: a lake less than 1e-7
            // above its bottom counts as wet.
            v = limit_inflow(l, v, stage(l) <= at(p.LAK3_BOTTOM, l));
            at(p.LAK3_INFLOW_AVAILABLE, l) = v;
            at(p.LAK3_REMAINING_DEPTH, l) = v > 0.0f && a1 > 0.0f ? v / a1 : 0.0f;
        }
    }

    void interface_pass() {
        DoubleView hnew = s.HNEW();
        View<float> cond = slice_view(ws, p.LAK3_INTERFACE_COND);
        if (cell_lines) write_listing(s, "(//)");
        for (int e = 1; e <= p.LAK3_INTERFACE_COUNT; ++e) {
            const int l = lake(e), k = layer(e), j = row(e), c = column(e);
            const double a = cell_area(c, j), cc = cond(static_cast<std::size_t>(e)), b = lakebed(e);
            const double s0 = at(i.LAK3_STAGE_OLD, l), st = stage(l);
            const double sw = (1.0 - theta) * s0 + theta * st;
            int target = s.node(k, j, c);
            double h = hnew.get(static_cast<std::size_t>(target));
            const bool lake_dry = dry(l);
            const bool beds = on_beds(l);
            double q = 0.0;
            if (kind(e) == 0) {
                if (cc != 0.0) {
                    if (ibound(c, j, k) <= 0) {
                        target = s.node(active_below(c, j, k), j, c);
                        h = b;
                    }
                    if (b >= st && b >= h) {
                        if (lake_dry) {
                            if (under_lowest_area(e)) {
                                q = at(p.LAK3_REMAINING_DEPTH, l) * a;
                                at(p.LAK3_INFLOW_AVAILABLE, l) -= static_cast<float>(q);
                            }
                        } else if (beds) {
                            q = cc * std::max(0.0, sw - b);
                        }
                    } else {
                        const double hs = std::max(h, b);
                        q = theta * cc * (st - hs) + (1.0 - theta) * cc * (s0 - hs);
                        if (beds && hs == b) q = std::max(0.0, q);
                        if (lake_dry && q < 0.0) at(p.LAK3_INFLOW_AVAILABLE, l) -= static_cast<float>(q);
                        at(p.LAK3_SUM_COND, l) += static_cast<float>(cc);
                        at(p.LAK3_SUM_COND_HEAD, l) += static_cast<float>(cc * hs);
                    }
                }
                if (beds) {
                    const double wet = b <= h ? 1.0 : wet_fraction(s0, st, b);
                    at(p.LAK3_SUM_EVAP, l) += static_cast<float>(at(p.LAK3_EVAP, l) * a * s.DELT * wet);
                    at(p.LAK3_SUM_PRECIP, l) += static_cast<float>(at(p.LAK3_PRECIP, l) * a * s.DELT * wet);
                } else if (!(b > sw && b > h)) {
                    at(p.LAK3_SUM_EVAP, l) += static_cast<float>(at(p.LAK3_EVAP, l) * a * s.DELT);
                    at(p.LAK3_SUM_PRECIP, l) += static_cast<float>(at(p.LAK3_PRECIP, l) * a * s.DELT);
                }
            } else {
                if (ibound(c, j, k) <= 0) {
                    compact_entry(e, c, j, target, 0.0);
                    continue;
                }
                if (cc != 0.0) {
                    const double cell_bottom = bottom(c, j, k);
                    if (!(cell_bottom >= sw && b >= h)) {
                        const double thick = std::max(0.0, std::min(h, static_cast<double>(top(c, j, k))) - cell_bottom);
                        const double cb = cc * thick;
                        q = theta * cb * (st - h) + (1.0 - theta) * cb * (s0 - h);
                        // Water seeping into a dry lake is available to it,
                        // as through its bed.
                        if (lake_dry && q < 0.0) at(p.LAK3_INFLOW_AVAILABLE, l) -= static_cast<float>(q);
                        at(p.LAK3_SUM_COND, l) += static_cast<float>(cb);
                        at(p.LAK3_SUM_COND_HEAD, l) += static_cast<float>(cb * h);
                    }
                }
            }
            at(p.LAK3_SUM_SEEPAGE, l) -= static_cast<float>(q);
            if (kind(e) == 0 && sw > b) {
                at(p.LAK3_WET_AREA, l) += static_cast<float>(a);
                at(i.LAK3_VOLUME, l) += static_cast<float>((sw - b) * a);
            }
            if (lake_dry) {
                at(i.LAK3_VOLUME, l) = 0.0f;
                at(p.LAK3_WET_AREA, l) = lowest_area(l);
            }
            output_step(e, l, k, j, c, target, q);
        }
    }


    void dry_lakes_after_pass() {
        pass_precip.assign(static_cast<std::size_t>(n) + 1, 0.0f);
        pass_evap.assign(static_cast<std::size_t>(n) + 1, 0.0f);
        for (int l = 1; l <= n; ++l) {
            pass_precip[static_cast<std::size_t>(l)] = at(p.LAK3_SUM_PRECIP, l);
            pass_evap[static_cast<std::size_t>(l)] = at(p.LAK3_SUM_EVAP, l);
        }
        for (int l = 1; l <= n; ++l) at(p.LAK3_EVAP_ACTUAL, l) *= lowest_area(l);
        for (int l = 1; l <= n; ++l) {
            const float a1 = lowest_area(l);
            if (!dry(l) || a1 <= 0.0f) continue;
            const auto e = static_cast<float>(at(p.LAK3_SUM_EVAP, l) / s.DELT);
            float& v = at(p.LAK3_INFLOW_AVAILABLE, l);
            // The evaporation already taken left v; the rest of the lake's
            // evaporation takes from v as far as it goes.
            if (e > at(p.LAK3_EVAP_ACTUAL, l)) {
                const float rest = e - at(p.LAK3_EVAP_ACTUAL, l);
                if (v > rest) {
                    at(p.LAK3_EVAP_ACTUAL, l) = e;
                    v -= rest;
                } else {
                    at(p.LAK3_EVAP_ACTUAL, l) += v;
                    v = 0.0f;
                }
            }
            at(p.LAK3_SUM_EVAP, l) = static_cast<float>(at(p.LAK3_EVAP_ACTUAL, l) * s.DELT);
            at(p.LAK3_SUM_PRECIP, l) = static_cast<float>(at(p.LAK3_PRECIP, l) * a1 * s.DELT);
            stage(l) = static_cast<float>(at(p.LAK3_BOTTOM, l) + v * s.DELT / a1);
            at(p.LAK3_WET_AREA, l) = a1;
        }
    }

    // A dry lake over an aquifer whose head stands at or above the lake's
    // bottom (or with surface inflow) is set back to its bottom.
    void examine_dry_lake(int l) {
        if (s.NLAY == 1) return;
        DoubleView hnew = s.HNEW();
        double area_sum = 0.0, head_sum = 0.0;
        for (int e = 1; e <= p.LAK3_INTERFACE_COUNT; ++e) {
            if (lake(e) != l || kind(e) != 0) continue;
            const int k = layer(e), j = row(e), c = column(e);
            if (k == s.NLAY && ibound(c, j, k) == 0) return;
            if (k == 1 || bottom(c, j, k - 1) > at(p.LAK3_BOTTOM, l)) continue;
            const double a = cell_area(c, j);
            const double h = ibound(c, j, k) > 0 ? hnew.get(static_cast<std::size_t>(s.node(k, j, c)))
                                                 : static_cast<double>(bottom(c, j, k));
            area_sum += a;
            head_sum += a * h;
        }
        if (area_sum <= 0.0) return;
        bool reset = false;
        if (at(p.LAK3_BOTTOM, l) <= head_sum / area_sum) {
            write_listing(s, "(/1X,'AQUIFER HEAD UNDERNEATH BOTTOM OF LAKE IS HIGHER ','THAN LAKE BOTTOM ELEVATION')");
            reset = true;
        } else {
            float inflow = at(p.LAK3_STREAM_INFLOW, l);
            const auto w = static_cast<float>(at(p.LAK3_WITHDRAW_ACTUAL, l) * s.DELT);
            if (w < 0.0f) inflow -= w;
            reset = inflow > 0.0f;
        }
        if (!reset) return;
        stage(l) = at(p.LAK3_BOTTOM, l);
        at(p.LAK3_WET_AREA, l) = static_cast<float>(area_sum);
        at(i.LAK3_VOLUME, l) = 0.0f;
    }

    void record_stage_change(int l) {
        at(p.LAK3_STAGE_CHANGE_STEP, l) = stage(l) - at(i.LAK3_STAGE_OLD, l);
        at(p.LAK3_STAGE_CHANGE_TOTAL, l) = stage(l) - at(i.LAK3_STAGE_INITIAL, l);
    }

    // A lake that held water at the start of the step and ends it with
    // none: what left it is booked, so that its table balances. The water
    // it had is its start volume and what it gained in the step (the
    // precipitation on its cells, runoff, stream inflow, seepage from the
    // aquifer, an augmentation); the stream outflow and the seepage to the
    // aquifer take theirs as the flow solution gave them, then the
    // withdrawal and last the evaporation take what remains, each not more
    // than its full rate. The stage goes to the bottom.
    void empty_lake(int l) {
        const double dt = s.DELT;
        const auto at_l = static_cast<std::size_t>(l);
        double water = static_cast<double>(start_volume[at_l]) + pass_precip[at_l] + runoff[at_l] * dt +
                       (static_cast<double>(at(p.LAK3_STREAM_INFLOW, l)) - at(p.LAK3_STREAM_OUTFLOW, l)) * dt +
                       (static_cast<double>(at(p.LAK3_GW_INFLOW, l)) - at(p.LAK3_GW_OUTFLOW, l)) * dt;
        const double w = at(p.LAK3_WITHDRAW, l);
        if (w <= 0.0) {
            at(p.LAK3_WITHDRAW_ACTUAL, l) = static_cast<float>(w);
            water -= w * dt;
        } else {
            const double taken = std::min(w * dt, std::max(water, 0.0));
            at(p.LAK3_WITHDRAW_ACTUAL, l) = static_cast<float>(taken / dt);
            water -= taken;
        }
        const double evaporated = std::clamp(water, 0.0, static_cast<double>(pass_evap[at_l]));
        at(p.LAK3_SUM_PRECIP, l) = pass_precip[at_l];
        at(p.LAK3_SUM_EVAP, l) = static_cast<float>(evaporated);
        at(p.LAK3_EVAP_ACTUAL, l) = static_cast<float>(evaporated / dt);
        stage(l) = at(p.LAK3_BOTTOM, l);
        at(i.LAK3_VOLUME, l) = 0.0f;
        write_listing(s, "(1X,'..........LAKE',I3,' HAS JUST GONE DRY..........')", l);
        record_stage_change(l);
    }

    void end_of_step_stages() {
        const double th = s.stream_lake.THETA, dt = s.DELT;
        for (int l = 1; l <= n; ++l) {
            const float sl = stage(l), d = sl - at(p.LAK3_BOTTOM, l);
            const double s0 = at(i.LAK3_STAGE_OLD, l);
            const bool wet_at_start = !(at(i.LAK3_STAGE_OLD, l) - at(p.LAK3_BOTTOM, l) < lak3::DRY_DEPTH);
            if (d < lak3::DRY_DEPTH) {
                if (wet_at_start) {
                    empty_lake(l);
                    continue;
                }
                write_listing(s, "(1X,'..........LAKE',I3,' IS DRY..........')", l);
                examine_dry_lake(l);
                record_stage_change(l);
                continue;
            }
            if (d > lak3::DRY_DEPTH && on_beds(l)) {
                const double left = static_cast<double>(start_volume[static_cast<std::size_t>(l)]) + at(p.LAK3_SUM_PRECIP, l) -
                                    at(p.LAK3_SUM_EVAP, l) +
                                    (runoff[static_cast<std::size_t>(l)] - static_cast<double>(at(p.LAK3_WITHDRAW_ACTUAL, l)) +
                                     at(p.LAK3_STREAM_INFLOW, l) - at(p.LAK3_STREAM_OUTFLOW, l) + at(p.LAK3_GW_INFLOW, l) -
                                     at(p.LAK3_GW_OUTFLOW, l)) *
                                        dt;
                stage(l) = stage_of_volume(l, left);
                at(i.LAK3_VOLUME, l) = static_cast<float>(std::max(0.0, left));
            } else if (d > lak3::DRY_DEPTH) {
                const double a = at(p.LAK3_WET_AREA, l), sc = at(p.LAK3_SUM_COND, l), sch = at(p.LAK3_SUM_COND_HEAD, l);
                const double w = static_cast<double>(at(p.LAK3_WITHDRAW_ACTUAL, l)) * dt;
                const double r = runoff[static_cast<std::size_t>(l)];
                const double denominator = th * dt * sc + a;
                // A lake with neither area nor conductance keeps its stage.
                if (denominator > 0.0) {
                    const double s1 =
                        (s0 * a + (static_cast<double>(at(p.LAK3_SUM_PRECIP, l)) - at(p.LAK3_SUM_EVAP, l) - w + r * dt) +
                         at(p.LAK3_STREAM_INFLOW, l) * dt - at(p.LAK3_STREAM_OUTFLOW, l) * dt - (1.0 - th) * dt * sc * s0 +
                         dt * sch) /
                        denominator;
                    stage(l) = static_cast<float>(s1);
                    if (s0 - at(p.LAK3_BOTTOM, l) < lak3::DRY_DEPTH) {
                        at(i.LAK3_VOLUME, l) = static_cast<float>((s1 - at(p.LAK3_BOTTOM, l)) * a);
                    } else {
                        at(i.LAK3_VOLUME, l) += static_cast<float>((s1 - ((1.0 - th) * s0 + th * s1)) * a);
                    }
                }
            } else {
                at(i.LAK3_VOLUME, l) = 0.0f;
            }
            if (at(i.LAK3_VOLUME, l) <= 0.0f) {
                if (wet_at_start) {
                    empty_lake(l);
                    continue;
                }
                write_listing(s, "(1X,'..........LAKE',I3,' HAS JUST GONE DRY..........')", l);
            }
            record_stage_change(l);
        }
    }

    void stages_not_below_bottom() {
        for (int l = 1; l <= n; ++l) {
            if (at(p.LAK3_BOTTOM, l) < stage(l)) continue;
            stage(l) = at(p.LAK3_BOTTOM, l);
            at(i.LAK3_VOLUME, l) = 0.0f;
        }
    }
};

}  // namespace lak3_budget_detail

void LAK3_BUDGET(SharedData& s, Lak3Package& p) {
    lak3_budget_detail::Balance2006 b{{{s, p}}};
    if (!b.begin(s.ISS == 1 ? 1.0 : static_cast<double>(s.stream_lake.THETA))) return;
    b.inflows_and_dry_routing();
    b.interface_pass();
    b.dry_lakes_after_pass();
    b.stages_of_step([&] { b.end_of_step_stages(); });
    b.dry_sections();
    b.stages_not_below_bottom();
    b.finish(GAGE_WRITE_LAKE);
}

}  // namespace pelorin

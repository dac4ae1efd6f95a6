// Lakes of version 3, 1999 form: the end of a time step. The seepage of
// every interface with the step's heads, each lake's balance and new stage
// in transient periods (with drying and rewetting), connected lakes, then
// the reports the 2006 form writes, in this form's layouts: the dry
// lake-bottom report, the gage records, the lake tables, the cell-by-cell
// records, the "   LAKE  SEEPAGE" budget entry and the stages into HNEW.
#include <algorithm>
#include <cmath>
#include <vector>

#include "aquifer/bcf4_layers.hpp"
#include "lakes/lak3/lak3_balance.hpp"
#include "streams/gage/gage.hpp"

namespace pelorin {
namespace lak3_99_budget_detail {

using namespace lak3;

constexpr float REWET_DEPTH = 0.05f;   // a dry lake that rewets starts this deep over its bottom

struct Balance1999 : Balance {
    float weighted(int l) {
        const auto th = static_cast<float>(theta);
        return (1.0f - th) * at(i.LAK3_STAGE_OLD, l) + th * stage(l);
    }

    // Stream volumes of the step and the sums cleared.
    void start_sums() {
        View<float> to_lake = slice_view(ws, i.SFR2_LAKE_SEGMENT_OUTFLOW), from_lake = slice_view(ws, i.SFR2_LAKE_OUTFLOW);
        runoff.assign(static_cast<std::size_t>(n) + 1, 0.0f);
        for (int l = 1; l <= n; ++l) {
            at(p.LAK3_STREAM_OUTFLOW, l) = 0.0f;
            for (int k = 1; k <= p.LAK3_MAX_INFLOW_SEGMENTS; ++k) {
                const int seg = at(p.LAK3_INFLOW_SEGMENTS, (k - 1) * n + l);
                if (seg > 0) at(p.LAK3_STREAM_INFLOW, l) += static_cast<float>(to_lake(static_cast<std::size_t>(seg)) * s.DELT);
            }
            for (int k = 1; k <= p.LAK3_MAX_OUTFLOW_SEGMENTS; ++k) {
                const int seg = at(p.LAK3_OUTFLOW_SEGMENTS, (k - 1) * n + l);
                if (seg > 0)
                    at(p.LAK3_STREAM_OUTFLOW, l) += static_cast<float>(from_lake(static_cast<std::size_t>(seg)) * s.DELT);
            }
            for (RealSlice* a : {&p.LAK3_SUM_COND, &p.LAK3_SUM_COND_HEAD, &p.LAK3_SUM_EVAP, &p.LAK3_SUM_PRECIP,
                                 &p.LAK3_SUM_SEEPAGE, &i.LAK3_VOLUME, &p.LAK3_WET_AREA, &p.LAK3_GW_INFLOW,
                                 &p.LAK3_GW_OUTFLOW})
                at(*a, l) = 0.0f;
            const float r = at(p.LAK3_RUNOFF, l);
            runoff[static_cast<std::size_t>(l)] = r >= 0.0f ? r : -r * at(p.LAK3_PRECIP, l) * at(p.LAK3_AREA, l);
        }
    }

    void interface_pass() {
        DoubleView hnew = s.HNEW();
        View<float> cond = slice_view(ws, p.LAK3_INTERFACE_COND);
        if (cell_lines) write_listing(s, "(//)");
        for (int e = 1; e <= p.LAK3_INTERFACE_COUNT; ++e) {
            const int l = lake(e), k = layer(e), j = row(e), c = column(e);
            const float cc = cond(static_cast<std::size_t>(e)), b = lakebed(e), sw = weighted(l);
            const double s0 = at(i.LAK3_STAGE_OLD, l), st = stage(l);
            int target = s.node(k, j, c);
            double q = 0.0;
            if (kind(e) == 0) {
                bool wets = true;
                if (cc != 0.0f) {
                    double h = hnew.get(static_cast<std::size_t>(target));
                    // The aquifer below an inactive cell takes the seepage,
                    // where the formulation put it, with the head at the
                    // lakebed (check_aquifer_under_lakes found one).
                    if (ibound(c, j, k) <= 0) {
                        target = s.node(active_below(c, j, k), j, c);
                        h = b;
                    }
                    if (b >= sw) {
                        wets = false;
                    } else {
                        const double hs = std::max(h, static_cast<double>(b));
                        q = theta * cc * (st - hs) + (1.0 - theta) * cc * (s0 - hs);
                        at(p.LAK3_SUM_COND, l) += cc;
                        at(p.LAK3_SUM_COND_HEAD, l) += static_cast<float>(cc * hs);
                    }
                }
                if (wets && b < sw) {
                    const float a = cell_area(c, j);
                    at(p.LAK3_SUM_EVAP, l) += static_cast<float>(at(p.LAK3_EVAP, l) * a * s.DELT);
                    at(p.LAK3_SUM_PRECIP, l) += static_cast<float>(at(p.LAK3_PRECIP, l) * a * s.DELT);
                    at(p.LAK3_WET_AREA, l) += a;
                    at(i.LAK3_VOLUME, l) += (sw - b) * a;
                }
            } else if (ibound(c, j, k) <= 0) {
                compact_entry(e, c, j, target, 0.0);
                continue;
            } else if (cc != 0.0f && bottom(c, j, k) < sw) {
                const double h = hnew.get(static_cast<std::size_t>(target));
                float d = std::min(static_cast<float>(h), top(c, j, k)) - bottom(c, j, k);
                if (d <= 0.0f) d = 0.0f;
                const float cb = cc * d;
                q = theta * cb * (st - h) + (1.0 - theta) * cb * (s0 - h);
                at(p.LAK3_SUM_COND, l) += cb;
                at(p.LAK3_SUM_COND_HEAD, l) += static_cast<float>(cb * h);
            }
            output_step(e, l, k, j, c, target, q);
        }
    }

    // Mean head under dry lake l, weighted by the cells' plan areas, over
    // its vertical interfaces below layer 1 whose lakebed is not above the
    // lake's bottom. The head of a cell is that of the first active cell of
    // a layer with a conductivity (its saturated thickness follows the head)
    // from the cell's own layer down; else the bottom of the last such layer
    // met in that search, or where none was met the cell's own bottom (every
    // layer of an interface keeps one). Nothing is carried from one search
    // to the next. False
    // when an interface in the bottom layer lies over an inactive cell or no
    // cell counts (the lake is not tested in this step).
    bool mean_head_under(int l, float& mean, float& area_sum) {
        DoubleView hnew = s.HNEW();
        float heads = 0.0f;
        area_sum = 0.0f;
        for (int e = 1; e <= p.LAK3_INTERFACE_COUNT; ++e) {
            if (lake(e) != l || kind(e) != 0) continue;
            const int k = layer(e), j = row(e), c = column(e);
            if (k == s.NLAY && ibound(c, j, k) == 0) return false;
            if (k == 1 || bottom(c, j, k - 1) > at(p.LAK3_BOTTOM, l)) continue;
            int flagged = 0;
            bool found = false;
            float head = 0.0f;
            for (int m = k; m <= s.NLAY && !found; ++m) {
                if (BCF4_LAYER_HAS_COND(s, m) == 0) continue;
                flagged = m;
                if (ibound(c, j, m) > 0) {
                    head = static_cast<float>(hnew.get(static_cast<std::size_t>(s.node(m, j, c))));
                    found = true;
                }
            }
            if (!found) head = bottom(c, j, flagged > 0 ? flagged : k);
            const float a = cell_area(c, j);
            heads += head * a;
            area_sum += a;
        }
        if (area_sum <= 0.0f) return false;
        mean = heads / area_sum;
        return true;
    }

    // What lake l held when the step began.
    double held(int l) { return step_start_volume[static_cast<std::size_t>(l)]; }
    // What the step's table books for lake l, W the withdrawal of the step.
    double booked(int l, float w) {
        const double dt = s.DELT;
        return static_cast<double>(at(p.LAK3_SUM_PRECIP, l)) - at(p.LAK3_SUM_EVAP, l) - w +
               static_cast<float>(runoff[static_cast<std::size_t>(l)] * dt) + at(p.LAK3_STREAM_INFLOW, l) -
               at(p.LAK3_STREAM_OUTFLOW, l) + static_cast<float>(at(p.LAK3_GW_INFLOW, l) * dt) -
               static_cast<float>(at(p.LAK3_GW_OUTFLOW, l) * dt);
    }
    // The stage at which lake l holds v: below its bottom over its lowest
    // beds when v is negative (it has booked more than it held); an empty
    // lake at its bottom, or where it stood below it.
    float stage_holding(int l, double v) {
        if (v > 0.0) return stage_of_volume(l, v);
        const double lowest = beds(l).front().elevation;
        if (v == 0.0) return static_cast<float>(std::min(static_cast<double>(at(i.LAK3_STAGE_OLD, l)), lowest));
        return static_cast<float>(lowest + v / area_below(l, std::nextafter(lowest, lowest + 1.0)));
    }
    // The end of the step of lake l: it holds what it held plus what the
    // step booked, at the stage of that volume.
    void hold(int l, double v) {
        stage(l) = stage_holding(l, v);
        at(i.LAK3_VOLUME, l) = static_cast<float>(v);
        at(p.LAK3_STAGE_CHANGE_STEP, l) = stage(l) - at(i.LAK3_STAGE_OLD, l);
        at(p.LAK3_STAGE_CHANGE_TOTAL, l) = stage(l) - at(i.LAK3_STAGE_INITIAL, l);
    }

    // A lake with no bed of its own below its weighted stage. One that held
    // water when the step began emptied within it: it evaporates from the
    // area it had then, as far as what it held and took in goes, and keeps
    // what is left. Otherwise it is dry, holding what the step booked, and
    // may rewet: it starts the next step at least 0.05 over its bottom,
    // with the water it holds.
    void dry_lake(int l, float w) {
        double v = held(l) + booked(l, w);
        const bool has_beds = !beds(l).empty();
        if (has_beds && held(l) > 0.0) {
            const double demand = at(p.LAK3_EVAP, l) * area_below(l, at(i.LAK3_STAGE_OLD, l)) * s.DELT;
            const auto evaporated = static_cast<float>(std::clamp(v, 0.0, std::max(demand, 0.0)));
            at(p.LAK3_SUM_EVAP, l) += evaporated;
            v -= evaporated;
            if (v > 0.0) {
                hold(l, v);
                return;
            }
        }
        if (has_beds) hold(l, v);
        write_listing(s, "(1X,'..........LAKE',I3,' IS DRY..........')", l);
        if (s.NLAY == 1) return;
        float mean = 0.0f, area = 0.0f;
        if (!mean_head_under(l, mean, area)) return;
        const float bottom_l = at(p.LAK3_BOTTOM, l);
        if (mean >= bottom_l) {
            write_listing(s, "(/1X,'AQUIFER HEAD UNDERNEATH BOTTOM OF LAKE IS HIGHER THANLAKE BOTTOM ELEVATION')");
        } else {
            // Augmentation counts as surface inflow; a withdrawal does not
            // reduce it, and precipitation and runoff do not count.
            const float inflow = w < 0.0f ? at(p.LAK3_STREAM_INFLOW, l) - w : at(p.LAK3_STREAM_INFLOW, l);
            if (inflow <= 0.0f) return;
            write_listing(s, "(/1X,'THERE ARE NON-ZERO SURFACE-WATER INFLUXES INTO THE DRY LAKE')");
        }
        stage(l) = std::max(stage(l), bottom_l + REWET_DEPTH);
        at(p.LAK3_WET_AREA, l) = area;
        write_listing(s, "(/1X,'LAKE',I3,' HAS REWET.  SET STAGE OF LAKE TO',F10.2,2X,'FT',/)", l, stage(l));
    }

    void wet_lake(int l, float w) {
        const double v = held(l) + booked(l, w);
        hold(l, v);
        if (v <= 0.0) write_listing(s, "(1X,'..........LAKE',I3,' HAS JUST GONE DRY..........')", l);
    }

    void end_of_step_stages() {
        for (int l = 1; l <= n; ++l) {
            const auto w = static_cast<float>(at(p.LAK3_WITHDRAW, l) * s.DELT);
            if (at(i.LAK3_VOLUME, l) <= 0.0f) dry_lake(l, w);
            else wet_lake(l, w);
        }
    }
};

}  // namespace lak3_99_budget_detail

void LAK3_99_BUDGET(SharedData& s, Lak3Package& p) {
    lak3_99_budget_detail::Balance1999 b{{{s, p}}};
    b.older = true;
    // THETA as read, in steady periods too.
    if (!b.begin(s.stream_lake.THETA)) return;
    b.start_sums();
    b.interface_pass();
    b.stages_of_step([&] { b.end_of_step_stages(); });
    // No stage is raised to the lake bottom in this form: a stage the
    // balance left below it is what the records show.
    b.dry_sections();
    b.finish(GAGE_A_WRITE_LAKE);
}

}  // namespace pelorin

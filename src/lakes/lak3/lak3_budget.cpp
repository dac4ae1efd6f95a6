// Lakes of version 3, 2006 form: the end of a time step. The seepage of
// every interface with the step's heads, dry-lake routing, the end-of-step
// stage of each lake, connected lakes, the dry lake-bottom report, the lake
// budget tables and cumulative volumes, the cell-by-cell records, the
// "   LAKE  SEEPAGE" budget entry and the stages into HNEW at lake cells.
#include <algorithm>
#include <cmath>
#include <span>
#include <string>
#include <vector>

#include "basic/budget.hpp"
#include "boundaries/list_package.hpp"
#include "lakes/lak3/lak3_work.hpp"
#include "streams/gage/gage.hpp"
#include "utilities/budget_records.hpp"

namespace pelorin {
namespace {

constexpr const char* LABEL = "   LAKE  SEEPAGE";
constexpr int GAGE_SLOT = 40;
enum Cumulative { PRECIP, EVAP, RUNOFF, GW_IN, GW_OUT, STREAM_IN, STREAM_OUT, WITHDRAW, CONNECTION };

struct Balance : lak3::LakeWork {
    int ibd = 0;            // 1 full array, 2 compact list, else nothing saved
    bool print = false;     // lake tables of the step
    bool cell_lines = false;   // per-interface listing lines
    double theta = 1.0;
    double rate_in = 0.0, rate_out = 0.0;
    std::vector<float> runoff;   // R of each lake (1-based)

    float& stage(int l) { return at(i.LAKE_STAGE, l); }
    bool dry(int l) { return stage(l) - at(p.LAK3_BOTTOM, l) < lak3::DRY_DEPTH; }
    float& cumulative(Cumulative which, int l) { return at(p.LAK3_CUMULATIVE[which], l); }

    // The first active cell at or below layer k of the column, 0 when none.
    int active_below(int c, int j, int k) {
        for (int m = k; m <= s.NLAY; ++m)
            if (ibound(c, j, m) > 0) return m;
        return 0;
    }

    // A vertical interface with no active aquifer cell beneath stops the
    // run; tested before anything of the step is written, so that no
    // record is left without its entries.
    void check_aquifer_under_lakes() {
        View<float> cond = slice_view(ws, p.LAK3_INTERFACE_COND);
        for (int e = 1; e <= p.LAK3_INTERFACE_COUNT; ++e) {
            if (kind(e) != 0 || cond(static_cast<std::size_t>(e)) == 0.0f) continue;
            const int k = layer(e), j = row(e), c = column(e);
            if (ibound(c, j, k) > 0 || active_below(c, j, k) > 0) continue;
            write_listing(s, "(1X,'ERROR - NO AQUIFER UNDER LAKE CELL ',4I5)", e, c, j, k);
            stop_run(EXIT_INPUT_ERROR, "");
        }
    }

    void start() {
        for (int& v : std::span<std::int32_t>(slice_view(ws, p.LAK3_CELL_WORK).data(), slice_view(ws, p.LAK3_CELL_WORK).size()))
            v = 0;
        if (p.LAK3_INTERFACE_COUNT == 0) return;
        for (float& v : s.BUFF()) v = 0.0f;
        for (int l = 1; l <= n; ++l) {
            at(p.LAK3_CONNECTION_FLOW, l) = 0.0f;
            at(p.LAK3_STREAM_INFLOW, l) = 0.0f;
            at(p.LAK3_REMAINING_DEPTH, l) = 0.0f;
            if (s.NUMGAGE > 0 && p.LAK3_VOLUME_PREVIOUS.length > 0) at(p.LAK3_VOLUME_PREVIOUS, l) = at(i.LAK3_VOLUME, l);
        }
    }

    void compact_header() {
        if (ibd != 2) return;
        const int aux = p.LAK3_AUX_SAVE_FLAG != 0 ? 1 : 0;
        const std::vector<std::string> names = {"IFACE           "};
        UBDSV4(s.KSTP, s.KPER, LABEL, aux, std::span<const std::string>(names.data(), static_cast<std::size_t>(aux)),
               p.LAK3_CBC_UNIT, s.NCOL, s.NROW, s.NLAY, p.LAK3_INTERFACE_COUNT, s.LIST_UNIT, s.DELT, s.PERTIM,
               s.TOTIM);
    }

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
        for (int l = 1; l <= n; ++l) {
            const float r = at(p.LAK3_RUNOFF, l);
            runoff[static_cast<std::size_t>(l)] = r >= 0.0f ? r : -r * at(p.LAK3_PRECIP, l) * at(p.LAK3_AREA, l);
            const float a1 = lowest_area(l);
            float v = at(p.LAK3_PRECIP, l) * a1 + at(p.LAK3_STREAM_INFLOW, l) + runoff[static_cast<std::size_t>(l)];
            if (at(p.LAK3_WITHDRAW, l) <= 0.0f) v -= at(p.LAK3_WITHDRAW, l);
            for (RealSlice* a : {&p.LAK3_SUM_COND, &p.LAK3_SUM_COND_HEAD, &p.LAK3_SUM_EVAP, &p.LAK3_SUM_PRECIP,
                                 &p.LAK3_SUM_SEEPAGE, &p.LAK3_WET_AREA, &p.LAK3_GW_INFLOW, &p.LAK3_GW_OUTFLOW})
                at(*a, l) = 0.0f;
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
        View<float> cond = slice_view(ws, p.LAK3_INTERFACE_COND), buff = s.BUFF();
        if (cell_lines) write_listing(s, "(//)");
        const std::vector<float> no_aux(1, 0.0f);
        for (int e = 1; e <= p.LAK3_INTERFACE_COUNT; ++e) {
            const int l = lake(e), k = layer(e), j = row(e), c = column(e);
            const double a = cell_area(c, j), cc = cond(static_cast<std::size_t>(e)), b = lakebed(e);
            const double s0 = at(i.LAK3_STAGE_OLD, l), st = stage(l);
            const double sw = (1.0 - theta) * s0 + theta * st;
            int target = s.node(k, j, c);
            double h = hnew.get(static_cast<std::size_t>(target));
            const bool lake_dry = dry(l);
            double q = 0.0;
            const std::vector<float> aux(1, static_cast<float>(p.entry(ws, 5, e)));
            auto compact_entry = [&](double value) {
                if (ibd != 2) return;
                const int tk = (target - 1) / (s.NCOL * s.NROW) + 1;
                UTIL_BUDGET_LIST_ENTRY_AUX(p.LAK3_CBC_UNIT, s.NCOL, s.NROW, c, j, tk, static_cast<float>(value),
                                           std::span<const float>(aux), p.LAK3_AUX_SAVE_FLAG != 0 ? 1 : 0, 1);
            };
            if (kind(e) == 0) {
                if (cc != 0.0) {
                    if (ibound(c, j, k) <= 0) {
                        target = s.node(active_below(c, j, k), j, c);
                        h = b;
                    }
                    if (b >= st && b >= h) {
                        if (lake_dry) {
                            q = at(p.LAK3_REMAINING_DEPTH, l) * a;
                            at(p.LAK3_INFLOW_AVAILABLE, l) -= static_cast<float>(q);
                        }
                    } else {
                        const double hs = std::max(h, b);
                        q = theta * cc * (st - hs) + (1.0 - theta) * cc * (s0 - hs);
                        if (lake_dry && q < 0.0) at(p.LAK3_INFLOW_AVAILABLE, l) -= static_cast<float>(q);
                        at(p.LAK3_SUM_COND, l) += static_cast<float>(cc);
                        at(p.LAK3_SUM_COND_HEAD, l) += static_cast<float>(cc * hs);
                    }
                }
                if (!(b > sw && b > h)) {
                    at(p.LAK3_SUM_EVAP, l) += static_cast<float>(at(p.LAK3_EVAP, l) * a * s.DELT);
                    at(p.LAK3_SUM_PRECIP, l) += static_cast<float>(at(p.LAK3_PRECIP, l) * a * s.DELT);
                }
            } else {
                if (ibound(c, j, k) <= 0) {
                    compact_entry(0.0);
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
            if (cell_lines) {
                write_listing(s, "(1X,A16,'   PERIOD',I3,'   STEP',I3,'   NODE',I4,'   LAYER',I3,'   ROW',I4,'   COL',I4,"
                                 "'   RATE',G15.7)",
                              std::string(LABEL), s.KPER, s.KSTP, e, k, j, c, q);
            }
            buff(static_cast<std::size_t>(target)) += static_cast<float>(q);
            BUDGET_ADD_NODE_FLOW(s, target, q);
            if (q < 0.0) {
                at(p.LAK3_GW_INFLOW, l) -= static_cast<float>(q);
                rate_out -= q;
            } else if (q > 0.0) {
                at(p.LAK3_GW_OUTFLOW, l) += static_cast<float>(q);
                rate_in += q;
            }
            compact_entry(q);
        }
    }

    void dry_lakes_after_pass() {
        for (int l = 1; l <= n; ++l) at(p.LAK3_EVAP_ACTUAL, l) *= lowest_area(l);
        for (int l = 1; l <= n; ++l) {
            const float a1 = lowest_area(l);
            if (!dry(l) || a1 <= 0.0f) continue;
            const auto e = static_cast<float>(at(p.LAK3_SUM_EVAP, l) / s.DELT);
            float& v = at(p.LAK3_INFLOW_AVAILABLE, l);
            if (e > at(p.LAK3_EVAP_ACTUAL, l)) {
                if (v > e) {
                    at(p.LAK3_EVAP_ACTUAL, l) = e;
                    v -= e;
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

    void end_of_step_stages() {
        const double th = s.stream_lake.THETA, dt = s.DELT;
        for (int l = 1; l <= n; ++l) {
            const float sl = stage(l), d = sl - at(p.LAK3_BOTTOM, l);
            if (d < lak3::DRY_DEPTH) {
                write_listing(s, "(1X,'..........LAKE',I3,' IS DRY..........')", l);
                examine_dry_lake(l);
                continue;
            }
            const double s0 = at(i.LAK3_STAGE_OLD, l);
            if (d > lak3::DRY_DEPTH) {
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
            if (at(i.LAK3_VOLUME, l) <= 0.0f)
                write_listing(s, "(1X,'..........LAKE',I3,' HAS JUST GONE DRY..........')", l);
            at(p.LAK3_STAGE_CHANGE_STEP, l) = stage(l) - at(i.LAK3_STAGE_OLD, l);
            at(p.LAK3_STAGE_CHANGE_TOTAL, l) = stage(l) - at(i.LAK3_STAGE_INITIAL, l);
        }
    }

    void dry_sections() {
        View<std::int32_t> work = slice_view(ws, p.LAK3_CELL_WORK);
        std::vector<int> cells;
        for (int e = 1; e <= p.LAK3_INTERFACE_COUNT; ++e) {
            if (kind(e) != 0) continue;
            const int k = layer(e), j = row(e), c = column(e);
            const int ib = ibound(c, j, k);
            // No elevation to test: an aquifer cell of fixed head, or an
            // active cell in layer 1 (no lake cell above it).
            if (ib < 0 || (ib > 0 && k == 1)) continue;
            const float elevation = ib > 0 ? bottom(c, j, k - 1) : bottom(c, j, k);
            if (elevation < stage(lake(e))) continue;
            cells.push_back(e);
            if (cells.size() <= work.size()) work(cells.size()) = e;
        }
        if (!print) return;
        const int count = static_cast<int>(cells.size());
        if (count == 0) {
            write_listing(s, "(//1X,I5,2X,'LAKE CELLS ARE DRY.')", count);
            return;
        }
        write_listing(s, "(/5X,'SECTIONS OF THE LAKE BOTTOM HAVE BECOME DRY.  THE DRYSECTIONS',/5X,"
                         "'LIE ABOVE THE FOLLOWING',I3,' AQUIFER CELLS (LAYER,ROW,COLUMN):')",
                      count);
        std::vector<std::int32_t> triples;
        for (int e : cells) {
            triples.push_back(layer(e));
            triples.push_back(row(e));
            triples.push_back(column(e));
        }
        write_listing(s, "(5X,5('(',I3,',',I3,',',I3,')',2X))", std::span<const std::int32_t>(triples));
    }

    void stages_not_below_bottom() {
        for (int l = 1; l <= n; ++l) {
            if (at(p.LAK3_BOTTOM, l) < stage(l)) continue;
            stage(l) = at(p.LAK3_BOTTOM, l);
            at(i.LAK3_VOLUME, l) = 0.0f;
        }
    }

    void tables() {
        const double dt = s.DELT;
        if (print) {
            write_listing(s, "(/1X,'PERIOD ',I5,5X,'TIME STEP ',I5,5X,'TIME STEP LENGTH ',1PE11.4,/1X,'PERIOD TIME ',"
                             "E11.4,5X,'TOTAL SIMULATION TIME ',E11.4)",
                          s.KPER, s.KSTP, s.DELT, s.PERTIM, s.TOTIM);
            write_listing(s, "(//17X,'HYDROLOGIC BUDGET SUMMARIES FOR SIMULATED LAKES',/5X,"
                             "'(ALL FLUID FLUXES ARE VOLUMES ADDED TO THE LAKE DURING',' PRESENT TIME STEP)',/5X,"
                             "'------------------------------------------------------','-------------------')");
            write_listing(s, "(1X,'LAKE',5X,'STAGE',5X,'PRECIP',7X,'EVAP',7X,'RUNOFF')");
        }
        for (int l = 1; l <= n; ++l) {
            const auto r = static_cast<float>(runoff[static_cast<std::size_t>(l)] * dt);
            cumulative(PRECIP, l) += at(p.LAK3_SUM_PRECIP, l);
            cumulative(EVAP, l) += at(p.LAK3_SUM_EVAP, l);
            cumulative(RUNOFF, l) += r;
            if (print)
                write_listing(s, "(1X,I3,1X,F10.4,1P,3E12.4)", l, stage(l), at(p.LAK3_SUM_PRECIP, l), at(p.LAK3_SUM_EVAP, l), r);
        }
        const char* exchange_head = "(/12X,'GROUND WATER',12X,'SURFACE WATER',/1X,'LAKE',4X,'INFLOW',5X,'OUTFLOW',6X,"
                                    "'INFLOW',5X,'OUTFLOW')";
        if (print) write_listing(s, exchange_head);
        for (int l = 1; l <= n; ++l) {
            const auto gi = static_cast<float>(at(p.LAK3_GW_INFLOW, l) * dt), go = static_cast<float>(at(p.LAK3_GW_OUTFLOW, l) * dt);
            const auto si = static_cast<float>(at(p.LAK3_STREAM_INFLOW, l) * dt),
                       so = static_cast<float>(at(p.LAK3_STREAM_OUTFLOW, l) * dt);
            cumulative(GW_IN, l) += gi;
            cumulative(GW_OUT, l) += go;
            cumulative(STREAM_IN, l) += si;
            cumulative(STREAM_OUT, l) += so;
            if (print) write_listing(s, "(1X,I3,1P,4E12.4)", l, gi, go, si, so);
        }
        if (print) {
            write_listing(s, "(/9X,'WATER',4X,'CONNECTED LAKE',3X,'UPDATED',5X,'TIME-STEP',10X,'STAGE CHANGE',/1X,'LAKE',"
                             "5X,'USE',9X,'INFLUX',8X,'VOLUME',4X,'SURFACE AREA',3X,'TIME STEP',2X,'CUMULATIVE')");
        }
        for (int l = 1; l <= n; ++l) {
            const auto w = static_cast<float>(at(p.LAK3_WITHDRAW_ACTUAL, l) * dt);
            cumulative(WITHDRAW, l) += w;
            cumulative(CONNECTION, l) += at(p.LAK3_CONNECTION_FLOW, l);
            if (print) {
                write_listing(s, "(1X,I3,1P,3E13.4,1X,2E13.4,E12.4)", l, w, at(p.LAK3_CONNECTION_FLOW, l), at(i.LAK3_VOLUME, l),
                              at(p.LAK3_WET_AREA, l), at(p.LAK3_STAGE_CHANGE_STEP, l), at(p.LAK3_STAGE_CHANGE_TOTAL, l));
            }
        }
        if (!print) return;
        write_listing(s, "(1X,80('-'),/)");
        write_listing(s, "(//12X,'CUMULATIVE HYDROLOGIC BUDGET SUMMARIES FOR SIMULATED LAKES',/5X,"
                         "'(ALL FLUID FLUXES ARE SUMS OF VOLUMES ADDED TO THE',' LAKE SINCE INITIAL TIME)',/5X,"
                         "'------------------------------------------------------','---------------------')");
        write_listing(s, "(1X,'LAKE',7X,'PRECIP',7X,'EVAP',7X,'RUNOFF')");
        for (int l = 1; l <= n; ++l)
            write_listing(s, "(1X,I3,3X,1P,3E12.4)", l, cumulative(PRECIP, l), cumulative(EVAP, l), cumulative(RUNOFF, l));
        write_listing(s, exchange_head);
        for (int l = 1; l <= n; ++l) {
            write_listing(s, "(1X,I3,1P,4E12.4)", l, cumulative(GW_IN, l), cumulative(GW_OUT, l), cumulative(STREAM_IN, l),
                          cumulative(STREAM_OUT, l));
        }
        write_listing(s, "(/9X,'WATER',4X,'CONNECTED LAKE',/1X,'LAKE',5X,'USE',9X,'INFLUX')");
        for (int l = 1; l <= n; ++l) write_listing(s, "(1X,I3,1P,2E13.4)", l, cumulative(WITHDRAW, l), cumulative(CONNECTION, l));
        write_listing(s, "(1X,80('-'),/)");
        const int sets = p.LAK3_CONNECTED_SET_COUNT;
        if (sets < 1) return;
        if (sets == 1) write_listing(s, "(/1X,I3,' CONNECTED LAKE SET',/)", sets);
        else write_listing(s, "(/1X,I3,' CONNECTED LAKE SETS',/)", sets);
        for (int set = 1; set <= sets; ++set) {
            const int m = at(p.LAK3_CONNECTION_WORK_LIST, set);
            std::vector<std::int32_t> lakes;
            for (int k = 1; k <= m; ++k) lakes.push_back(at(p.LAK3_CONNECTION_WORK_MATRIX, (set - 1) * n + k));
            write_listing(s, "(1X,I3,' LAKES:  ',25I3)", m, std::span<const std::int32_t>(lakes));
        }
    }

    void closing() {
        if (ibd == 1) {
            UBUDSV(s, s.KSTP, s.KPER, LABEL, p.LAK3_CBC_UNIT, std::span<const float>(s.BUFF().data(), s.BUFF().size()),
                   s.NCOL, s.NROW, s.NLAY, s.LIST_UNIT, s.PERTIM, s.TOTIM);
        }
        BUDGET_ADD_TERM(s, LABEL, rate_in, rate_out);
    }

    // The lake cells show the lake stage where it stands above their
    // bottom, else the no-flow head.
    void stages_into_heads() {
        DoubleView hnew = s.HNEW();
        for (int e = 1; e <= p.LAK3_INTERFACE_COUNT; ++e) {
            if (kind(e) != 0) continue;
            const int k = layer(e), j = row(e), c = column(e);
            const double sl = stage(lake(e));
            const int ib = ibound(c, j, k);
            int above = 0;
            if (ib > 0 && k > 1) {
                if (sl > bottom(c, j, k - 1)) hnew.set(static_cast<std::size_t>(s.node(k - 1, j, c)), sl);
                above = k - 2;
            } else if (ib == 0) {
                if (sl > bottom(c, j, k)) hnew.set(static_cast<std::size_t>(s.node(k, j, c)), sl);
                above = k - 1;
            }
            for (int m = 1; m <= above; ++m) {
                hnew.set(static_cast<std::size_t>(s.node(m, j, c)),
                         sl > bottom(c, j, m) ? sl : static_cast<double>(s.NO_FLOW_HEAD));
            }
        }
    }
};

}  // namespace

void LAK3_BUDGET(SharedData& s, Lak3Package& p) {
    Balance b{{s, p}};
    b.ibd = p.LAK3_CBC_UNIT > 0 ? s.ICBCFL : 0;
    b.print = p.LAK3_PRINT_FLAG < 1 && s.ICBCFL > 0;
    b.cell_lines = p.LAK3_CBC_UNIT < 0 && s.ICBCFL != 0;
    b.theta = s.ISS == 1 ? 1.0 : static_cast<double>(s.stream_lake.THETA);
    p.LAK3_CONNECTED_SET_COUNT = 0;
    b.check_aquifer_under_lakes();
    b.start();
    b.compact_header();
    if (p.LAK3_INTERFACE_COUNT == 0) {
        BUDGET_ADD_TERM(s, LABEL, 0.0, 0.0);
        return;
    }
    b.inflows_and_dry_routing();
    b.interface_pass();
    b.dry_lakes_after_pass();
    if (s.ISS < 1) {
        b.end_of_step_stages();
        if (p.LAK3_SYSTEM_COUNT >= 1) LAK3_LEVEL_CONNECTED_LAKES(s, p, b.print);
    } else {
        for (int l = 1; l <= b.n; ++l) {
            b.at(p.LAK3_STAGE_CHANGE_STEP, l) = b.stage(l) - b.at(s.stream_lake.LAK3_STAGE_OLD, l);
            b.at(p.LAK3_STAGE_CHANGE_TOTAL, l) = b.stage(l) - b.at(s.stream_lake.LAK3_STAGE_INITIAL, l);
        }
    }
    b.dry_sections();
    b.stages_not_below_bottom();
    if (s.iunit(GAGE_SLOT) >= 1) GAGE_WRITE_LAKE(s, p, b.runoff);
    b.tables();
    b.closing();
    b.stages_into_heads();
}

}  // namespace pelorin

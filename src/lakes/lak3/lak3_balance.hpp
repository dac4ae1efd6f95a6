#pragma once
// What the end-of-step routines of both lake forms share: the start of the
// call, the booking of one interface's seepage (BUFF, the nodal balance,
// the lake's ground-water terms, the listing line and the compact entry),
// the dry lake-bottom report, the lake budget tables and cumulative
// volumes, the budget entry and the stages into HNEW at lake cells. The
// `older` switch selects the 1999 form's layouts and terms: the stage in
// F8.2 under a narrower head, the stream volumes as held (already volumes
// of the step), the specified withdrawal as water use, and the wider
// fields of the per-interface listing line.
#include <algorithm>
#include <cmath>
#include <span>
#include <string>
#include <vector>

#include "basic/budget.hpp"
#include "basic/slots.hpp"
#include "boundaries/list_package.hpp"
#include "lakes/lak3/lak3_work.hpp"
#include "utilities/budget_records.hpp"

namespace pelorin::lak3 {

constexpr const char* LABEL = "   LAKE  SEEPAGE";
enum Cumulative { PRECIP, EVAP, RUNOFF, GW_IN, GW_OUT, STREAM_IN, STREAM_OUT, WITHDRAW, CONNECTION };

struct Balance : LakeWork {
    bool older = false;     // the 1999 form's layouts and terms
    int ibd = 0;            // 1 full array, 2 compact list, else nothing saved
    bool print = false;     // lake tables of the step
    bool cell_lines = false;   // per-interface listing lines
    double theta = 1.0;
    double rate_in = 0.0, rate_out = 0.0;
    std::vector<float> runoff{};   // R of each lake (1-based)
    std::vector<float> step_start_volume{};   // each lake's volume at the start of the step (1-based)

    float& stage(int l) { return at(i.LAKE_STAGE, l); }
    bool dry(int l) { return stage(l) - at(p.LAK3_BOTTOM, l) < DRY_DEPTH; }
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
        step_start_volume.assign(static_cast<std::size_t>(n) + 1, 0.0f);
        for (int l = 1; l <= n; ++l) {
            step_start_volume[static_cast<std::size_t>(l)] = at(i.LAK3_VOLUME, l);
            at(p.LAK3_CONNECTION_FLOW, l) = 0.0f;
            at(p.LAK3_STREAM_INFLOW, l) = 0.0f;
            // The 1999 form keeps no remaining depth of a dry lake.
            if (!older) at(p.LAK3_REMAINING_DEPTH, l) = 0.0f;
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

    // The choices of the step (cell-by-cell form, tables, listing lines,
    // the weight of the stage), the aquifer check, the start of the call
    // and the compact header. False when the lake has no interface: the
    // budget entry with zero rates is then all the step writes.
    bool begin(double weight) {
        ibd = p.LAK3_CBC_UNIT > 0 ? s.ICBCFL : 0;
        print = p.LAK3_PRINT_FLAG < 1 && s.ICBCFL > 0;
        cell_lines = p.LAK3_CBC_UNIT < 0 && s.ICBCFL != 0;
        theta = weight;
        p.LAK3_CONNECTED_SET_COUNT = 0;
        check_aquifer_under_lakes();
        start();
        compact_header();
        if (p.LAK3_INTERFACE_COUNT != 0) return true;
        BUDGET_ADD_TERM(s, LABEL, 0.0, 0.0);
        return false;
    }
    // Transient periods: the end-of-step stages by `end_of_step`, then the
    // connected lakes. Steady periods change no stage; the changes are
    // those of the formulation.
    template <class EndOfStep>
    void stages_of_step(EndOfStep end_of_step) {
        if (s.ISS < 1) {
            end_of_step();
            if (p.LAK3_SYSTEM_COUNT >= 1) LAK3_LEVEL_CONNECTED_LAKES(s, p, print);
            return;
        }
        for (int l = 1; l <= n; ++l) {
            at(p.LAK3_STAGE_CHANGE_STEP, l) = stage(l) - at(i.LAK3_STAGE_OLD, l);
            at(p.LAK3_STAGE_CHANGE_TOTAL, l) = stage(l) - at(i.LAK3_STAGE_INITIAL, l);
        }
    }
    // After the stages: the gage records by `gage` (when the gages are
    // on), the tables, the records and budget entry, the stages into HNEW.
    template <class GageWriter>
    void finish(GageWriter gage) {
        if (s.iunit(slots::GAG) >= 1) gage(s, p, runoff);
        tables();
        check_balances();
        closing();
        stages_into_heads();
    }

    // The seepage q of interface e (cell k, j, c of lake l) booked at cell
    // `target`: BUFF, the nodal balance, the lake's ground-water terms and
    // the step's rates, the listing line and the compact entry.
    void output_step(int e, int l, int k, int j, int c, int target, double q) {
        if (cell_lines) {
            if (older)
                write_listing(s, "(1X,A16,'   PERIOD',I8,'   STEP',I8,'   NODE',I8,'   LAYER',I5,'   ROW',I5,'   COL',I5,"
                                 "'   RATE',G15.7)",
                              std::string(LABEL), s.KPER, s.KSTP, e, k, j, c, q);
            else
                write_listing(s, "(1X,A16,'   PERIOD',I3,'   STEP',I3,'   NODE',I4,'   LAYER',I3,'   ROW',I4,'   COL',I4,"
                                 "'   RATE',G15.7)",
                              std::string(LABEL), s.KPER, s.KSTP, e, k, j, c, q);
        }
        s.BUFF()(static_cast<std::size_t>(target)) += static_cast<float>(q);
        BUDGET_ADD_NODE_FLOW(s, target, q);
        if (q < 0.0) {
            at(p.LAK3_GW_INFLOW, l) -= static_cast<float>(q);
            rate_out -= q;
        } else if (q > 0.0) {
            at(p.LAK3_GW_OUTFLOW, l) += static_cast<float>(q);
            rate_in += q;
        }
        compact_entry(e, c, j, target, q);
    }
    // The compact cell-by-cell entry of interface e (IBD 2), at the layer
    // of `target`, with the interface type as auxiliary value.
    void compact_entry(int e, int c, int j, int target, double value) {
        if (ibd != 2) return;
        const std::vector<float> aux(1, static_cast<float>(p.entry(ws, 5, e)));
        const int tk = (target - 1) / (s.NCOL * s.NROW) + 1;
        UTIL_BUDGET_LIST_ENTRY_AUX(p.LAK3_CBC_UNIT, s.NCOL, s.NROW, c, j, tk, static_cast<float>(value),
                                   std::span<const float>(aux), p.LAK3_AUX_SAVE_FLAG != 0 ? 1 : 0, 1);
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


    void tables() {
        const double dt = s.DELT;
        if (print) {
            write_listing(s, "(/1X,'PERIOD ',I5,5X,'TIME STEP ',I5,5X,'TIME STEP LENGTH ',1PE11.4,/1X,'PERIOD TIME ',"
                             "E11.4,5X,'TOTAL SIMULATION TIME ',E11.4)",
                          s.KPER, s.KSTP, s.DELT, s.PERTIM, s.TOTIM);
            write_listing(s, "(//17X,'HYDROLOGIC BUDGET SUMMARIES FOR SIMULATED LAKES',/5X,"
                             "'(ALL FLUID FLUXES ARE VOLUMES ADDED TO THE LAKE DURING',' PRESENT TIME STEP)',/5X,"
                             "'------------------------------------------------------','-------------------')");
            if (older) write_listing(s, "(1X,'LAKE',3X,'STAGE',5X,'PRECIP',7X,'EVAP',7X,'RUNOFF')");
            else write_listing(s, "(1X,'LAKE',5X,'STAGE',5X,'PRECIP',7X,'EVAP',7X,'RUNOFF')");
        }
        for (int l = 1; l <= n; ++l) {
            const auto r = static_cast<float>(runoff[static_cast<std::size_t>(l)] * dt);
            cumulative(PRECIP, l) += at(p.LAK3_SUM_PRECIP, l);
            cumulative(EVAP, l) += at(p.LAK3_SUM_EVAP, l);
            cumulative(RUNOFF, l) += r;
            if (print)
                write_listing(s, older ? "(1X,I3,1X,F8.2,1P,3E12.4)" : "(1X,I3,1X,F10.4,1P,3E12.4)", l, stage(l),
                              at(p.LAK3_SUM_PRECIP, l), at(p.LAK3_SUM_EVAP, l), r);
        }
        const char* exchange_head = "(/12X,'GROUND WATER',12X,'SURFACE WATER',/1X,'LAKE',4X,'INFLOW',5X,'OUTFLOW',6X,"
                                    "'INFLOW',5X,'OUTFLOW')";
        if (print) write_listing(s, exchange_head);
        for (int l = 1; l <= n; ++l) {
            const auto gi = static_cast<float>(at(p.LAK3_GW_INFLOW, l) * dt), go = static_cast<float>(at(p.LAK3_GW_OUTFLOW, l) * dt);
            // The older form holds the stream terms as volumes of the step.
            const double sdt = older ? 1.0 : dt;
            const auto si = static_cast<float>(at(p.LAK3_STREAM_INFLOW, l) * sdt),
                       so = static_cast<float>(at(p.LAK3_STREAM_OUTFLOW, l) * sdt);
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
            const auto w = static_cast<float>(at(older ? p.LAK3_WITHDRAW : p.LAK3_WITHDRAW_ACTUAL, l) * dt);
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

    // Each lake's balance of the step, with the volumes its table books and
    // the change of its volume, is checked whether or not the tables are
    // printed. A steady period stores nothing: there the change of the
    // volume from the stage the lake started at is no term of its balance.
    void check_balances() {
        const double dt = s.DELT, stream_dt = older ? 1.0 : dt;
        for (int l = 1; l <= n; ++l) {
            BalanceRates rates;
            rates.add_in(at(p.LAK3_SUM_PRECIP, l)).add_out(at(p.LAK3_SUM_EVAP, l));
            rates.add_in(runoff[static_cast<std::size_t>(l)] * dt);
            rates.add_in(at(p.LAK3_GW_INFLOW, l) * dt).add_out(at(p.LAK3_GW_OUTFLOW, l) * dt);
            rates.add_in(at(p.LAK3_STREAM_INFLOW, l) * stream_dt).add_out(at(p.LAK3_STREAM_OUTFLOW, l) * stream_dt);
            rates.add_out(at(older ? p.LAK3_WITHDRAW : p.LAK3_WITHDRAW_ACTUAL, l) * dt);
            rates.add_net(at(p.LAK3_CONNECTION_FLOW, l));
            if (s.ISS == 0)
                rates.add_net(static_cast<double>(step_start_volume[static_cast<std::size_t>(l)]) - at(i.LAK3_VOLUME, l));
            BUDGET_WARN_IF_MISSES(s, "BUDGET OF LAKE " + std::to_string(l), rates);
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
    // bottom, else the no-flow head: the lowest lake cell of a column too,
    // so that a lake gone dry leaves no stage of an earlier step there.
    void stages_into_heads() {
        DoubleView hnew = s.HNEW();
        for (int e = 1; e <= p.LAK3_INTERFACE_COUNT; ++e) {
            if (kind(e) != 0) continue;
            const int k = layer(e), j = row(e), c = column(e);
            const double sl = stage(lake(e));
            const int ib = ibound(c, j, k);
            int lowest = 0;
            if (ib > 0 && k > 1) lowest = k - 1;
            else if (ib == 0) lowest = k;
            // In a grid of one layer an active entry has no lake cell above.
            if (lowest == 0) continue;
            for (int m = 1; m <= lowest; ++m) {
                hnew.set(static_cast<std::size_t>(s.node(m, j, c)),
                         sl > bottom(c, j, m) ? sl : static_cast<double>(s.NO_FLOW_HEAD));
            }
        }
    }
};

}  // namespace pelorin::lak3

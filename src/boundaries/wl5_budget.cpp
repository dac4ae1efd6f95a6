// Multi-node fracture wells: budget terms, flows, records and the head output.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "aquifer/soil_functions.hpp"
#include "basic/budget.hpp"
#include "boundaries/list_package.hpp"
#include "boundaries/wl5.hpp"
#include "boundaries/wl5_detail.hpp"
#include "overland/olf1_depth_functions.hpp"
#include "utilities/budget_records.hpp"
#include "utilities/fortran_io.hpp"
#include "utilities/printers.hpp"

namespace pelorin {

using wl5::Well;

namespace {

// Each label is padded to exactly 16 characters, so a replacement text has to keep that width.
constexpr const char* STORAGE_LABEL = "     WL5 STORAGE";
constexpr const char* FLOW_LABEL = "        WL5 FLOW";
constexpr const char* BORE_LABEL = "FLOW WL5 BOT FCE";
constexpr const char* CELL_LABEL = "WL5 CELL TO WELL";
constexpr const char* HEAD_LABEL = "       FWL5 HEAD";

// The IBOUND entry of the well's first node stands for the whole well. A negative entry counts as
// on, so a well whose first node is held still goes through the budget.
bool is_on(SharedData& s, int w, const Well& x) {
    return s.IBOUND()(static_cast<std::size_t>(wl5::node(s, w, x.first, x))) != 0;
}

// A node held at a prescribed head (negative IBOUND).
bool held(SharedData& s, int n) { return s.IBOUND()(static_cast<std::size_t>(n)) < 0; }

// Element (k, w) of a (NLAY, MXFWEL5) table.
std::size_t table_at(const SharedData& s, int k, int w) {
    // Layers vary fastest and both arguments count from 1. With NLAY = 3, layer 2 of well 2 lands
    // at (2 - 1) * 3 + 1 = 4.
    return static_cast<std::size_t>((w - 1) * s.NLAY + (k - 1));
}

bool saves(const SharedData& s, const MultiNodeWellPackage& p) { return s.ICBCFL != 0 && p.WL5_CBC_UNIT > 0; }

void save_table(SharedData& s, const MultiNodeWellPackage& p, const char* label, const std::vector<float>& buffer) {
    UBUDSV(s, s.KSTP, s.KPER, label, p.WL5_CBC_UNIT, buffer, s.NLAY, s.MXFWEL5, 1, s.LIST_UNIT, s.PERTIM, s.TOTIM);
}

// Clamping NLAY at 0 keeps a negative count from turning into a huge size when it is cast to
// size_t.
std::vector<float> scratch(SharedData& s, MultiNodeWellPackage& p, const char* name) {
    std::vector<float> v;
    allocate_package_array(s, v, static_cast<std::size_t>(std::max(s.NLAY, 0)) * static_cast<std::size_t>(s.MXFWEL5),
                           name, p.allocation_fails);
    return v;
}

// Serves the stored volume in storage_term; the flows between nodes use kr instead.
double saturation(double h, float top, float bottom) {
    double v = 0.0;
    SATFUN_PSEUDO_SOIL_SATURATION(h, v, top, bottom);
    return v;
}
double kr(double h, float top, float bottom) {
    double v = 0.0;
    SATFUN_PSEUDO_SOIL_SAT_CLAMPED(h, v, top, bottom, 0);
    return v;
}

// The flow from end i to end j of a connection of conductance c: upstream
// weighting as in the formulation, without the steady floor.
double link_flow(const wl5::Link& l, float c) {
    // The end with the higher head supplies the relative permeability. Equal heads pick end j,
    // which is harmless because the head difference is then zero. With hi = 10, hj = 8, c = 2 and
    // kr 0.5 at end i, the flow is 0.5 * 2 * 2 = 2, positive from i to j.
    const double u = l.hj >= l.hi ? 1.0 : 0.0;
    return ((1.0 - u) * kr(l.hi, l.ti, l.bi) + u * kr(l.hj, l.tj, l.bj)) * static_cast<double>(c) * (l.hi - l.hj);
}

// The flow that held node k of well w gives to the bore nodes beside it and
// to its cell: what the prescribed head supplies (positive) or takes.
double held_node_flow(SharedData& s, MultiNodeWellPackage& p, int w, int k, const Well& x) {
    double q = 0.0;
    // The link of layer k - 1 points down into this node, so its flow is subtracted, while the
    // links to the node below and to the cell point away and are added. If 3 arrives from above, 5
    // leaves downward and 2 goes to the cell, the held head supplies -3 + 5 + 2 = 4.
    if (k > x.first) q -= link_flow(wl5::bore_link(s, w, k - 1, x), p.cv(1, k - 1, w, s.NLAY));
    if (k < x.last) q += link_flow(wl5::bore_link(s, w, k, x), p.cv(1, k, w, s.NLAY));
    if (wl5::cell_active(s, k, x)) q += link_flow(wl5::cell_link(s, w, k, x), p.cv(2, k, w, s.NLAY));
    return q;
}

// Water released by the bores in the step: per node into the buffer, the
// nodal balance and the zones; the volumes in and out for the term.
void storage_term(SharedData& s, MultiNodeWellPackage& p, std::vector<float>& buffer) {
    double in = 0.0, out = 0.0;
    // In steady state, or with a soil function code above 10, neither the loop nor the record
    // runs, but the term below is still booked, with zero volumes.
    if (s.ISS == 0 && s.SOIL_FUNCTION_CODE <= 10) {
        const DoubleView h = s.HNEW(), hold = s.HOLD();
        for (int w = 1; w <= s.MXFWEL5; ++w) {
            const Well x = wl5::well(s, w);
            if (!is_on(s, w, x)) continue;
            const double area = wl5::PI * static_cast<double>(x.radius * x.radius);
            for (int k = x.first; k <= x.last; ++k) {
                const int n = wl5::node(s, w, k, x);
                // A held node's equation is its head: its flow is booked whole
                // with the rates.
                if (held(s, n)) continue;
                float top = 0.0f, bottom = 0.0f;
                wl5::bore_interval(s, x, k, top, bottom);
                const double hn = h.get(static_cast<std::size_t>(n)), ho = hold.get(static_cast<std::size_t>(n));
                const double S = saturation(hn, top, bottom), S_old = saturation(ho, top, bottom);
                const double b = std::fabs(static_cast<double>(top) - static_cast<double>(bottom));
                // The first part is the change in filled bore volume, the second the elastic
                // storage of the filled part; a falling head makes both positive, meaning release.
                // With area 0.5, b = 10, storage 0.01, saturation falling from 0.8 to 0.6 and head
                // falling by 2, v = 1 + 0.06 = 1.06.
                const double v = -(S - S_old) * area * b - b * static_cast<double>(x.storage) * area * S * (hn - ho);
                const double rate = v / s.DELT;
                buffer[table_at(s, k, w)] = static_cast<float>(rate);
                // Released water enters the node's balance, like the storage of a cell.
                BUDGET_ADD_NODE_FLOW(s, n, rate);
                if (v > 0.0) in += v;
                else out -= v;
            }
        }
        if (saves(s, p)) save_table(s, p, STORAGE_LABEL, buffer);
    }
    // Here in and out are volumes of the step, so the rates are derived by dividing by DELT.
    // rate_term accumulates rates directly and therefore books through a different call.
    BUDGET_ADD_TERM_VOLUMES(s, STORAGE_LABEL, static_cast<float>(in / s.DELT), static_cast<float>(out / s.DELT),
                            in, out);
}

// The rate a well applies at the head of its rate node (the cut-off of a
// pumping well near its bottom), and the head or saturation printed with it.
double applied_rate(SharedData& s, const Well& x, int n, double& shown) {
    // Only withdrawal is cut back; a zero or positive rate is returned unchanged, with the node
    // head as the shown value.
    const double h = s.HNEW().get(static_cast<std::size_t>(n));
    shown = h;
    if (x.rate >= 0.0f) return x.rate;
    double q = 0.0;
    if (s.SOIL_FUNCTION_CODE > 10) {
        // Dividing by 0.001 stretches saturations from 0 to 0.001 over a band from 0 to 1, which
        // is why the call passes base 0 and width 1. A saturation of 0.0005 becomes 0.5, halfway
        // up the band. The cell read is that of the first layer, where rate_term also places the
        // rate in this case.
        const double sigma =
            s.SATURATION().get(static_cast<std::size_t>(wl5::cell(s, x.first, x.row, x.column))) /
            static_cast<double>(0.001f);
        shown = sigma;
        UTIL_DEPTH_CONVEYANCE_FACTOR(0.0f, sigma, q, 1.0f, x.rate);
    } else {
        // The cut-off band is one hundredth of the distance from the top of the last layer to the
        // well bottom: a top of 50 and a bottom of 30 give 0.2.
        const float band = 0.01f * std::fabs(wl5::top_of(s, x.last, x.row, x.column) - x.bottom);
        UTIL_DEPTH_CONVEYANCE_FACTOR(x.bottom, h, q, band, x.rate);
    }
    return q;
}

// The wells' rates as applied and the flows of held nodes: a held node takes
// no rate, and what its head supplies enters the term at its layer.
void rate_term(SharedData& s, MultiNodeWellPackage& p, std::vector<float>& buffer) {
    // The buffer still holds the storage rates, and book adds to its entries, so without this
    // reset the flow record would contain both terms.
    std::fill(buffer.begin(), buffer.end(), 0.0f);
    // Every well is reset, including those that are off and skipped below, so none carries the
    // applied rate of an earlier step.
    if (s.RUN_MODE == 1)
        for (int w = 1; w <= s.MXFWEL5; ++w) wl5::value(s, w, wl5::VALUE_APPLIED_RATE) = 0.0f;
    // Outside RUN_MODE 1 the view stays empty, and the size test in the loop then skips the write.
    const View<float> prescribed_head_flows = s.RUN_MODE == 1 ? s.HCN_FLOW() : View<float>();
    double in = 0.0, out = 0.0;
    // Keeps record, nodal balance and totals in step for one flow. Positive q is water entering
    // the system; q = -4 adds 4 to out, so both totals stay non-negative.
    auto book = [&](int n, int layer, int w, double q) {
        buffer[table_at(s, layer, w)] += static_cast<float>(q);
        BUDGET_ADD_NODE_FLOW(s, n, q);
        if (q > 0.0) in += q;
        else out -= q;
    };
    for (int w = 1; w <= s.MXFWEL5; ++w) {
        const Well x = wl5::well(s, w);
        if (!is_on(s, w, x)) continue;
        // The rate acts on the first node for soil function codes above 10 and on the last node
        // otherwise, matching the branch that applied_rate takes.
        const int layer = s.SOIL_FUNCTION_CODE > 10 ? x.first : x.last;
        const int n = wl5::node(s, w, layer, x);
        if (!held(s, n)) {
            double shown = 0.0;
            const double q = applied_rate(s, x, n, shown);
            // Any negative unit prints this line, whereas the per-layer tables appear only for
            // exactly -1.
            if (p.WL5_CBC_UNIT < 0 && s.ICBCFL != 0)
                write_listing(s, "(/'0','        WL5 FLOW',' PERTIM',G15.7,' WELL',I5,' RATE',G15.7,' HEAD AT BOTTOM',"
                                 "G15.7)",
                              s.PERTIM, w, static_cast<float>(q), shown);
            book(n, layer, w, q);
            if (s.RUN_MODE == 1) wl5::value(s, w, wl5::VALUE_APPLIED_RATE) += static_cast<float>(q);
        }
        // All nodes are scanned, because a well whose rate node is free can still have held nodes
        // in other layers.
        for (int k = x.first; k <= x.last; ++k) {
            const int g = wl5::node(s, w, k, x);
            if (!held(s, g)) continue;
            const double q = held_node_flow(s, p, w, k, x);
            book(g, k, w, q);
            if (prescribed_head_flows.size() != 0) prescribed_head_flows(static_cast<std::size_t>(g)) = static_cast<float>(q);
        }
    }
    if (saves(s, p)) save_table(s, p, FLOW_LABEL, buffer);
    BUDGET_ADD_TERM(s, FLOW_LABEL, in, out);
}

int well_zone_source(const SharedData& s) { return s.ZNB_DOMAIN_TABLE[ZNB_WELLS].source; }

}  // namespace

// The order matters: storage_term writes its record before rate_term clears the shared buffer. The
// link flows come last and use buffers of their own.
void WL5_BUDGET(SharedData& s, MultiNodeWellPackage& p) {
    std::vector<float> buffer = scratch(s, p, "BUFF");
    storage_term(s, p, buffer);
    rate_term(s, p, buffer);
    WL5_PRINT_LAYER_FLUXES(s, p, saves(s, p));
}

void WL5_PRINT_LAYER_FLUXES(SharedData& s, MultiNodeWellPackage& p, bool save) {
    // The loops below write only wells that are on and layers with an active cell, so clearing
    // first keeps flows of an earlier step out of the remaining entries.
    if (s.RUN_MODE == 1) std::fill(s.QFBCF5.begin(), s.QFBCF5.end(), 0.0f);
    std::vector<float> bore = scratch(s, p, "BUFF"), to_cell = scratch(s, p, "BUFF2");
    const View<std::int32_t> ib = s.IBOUND();
    // Source 0 matches neither test below and so switches off the zone pairs when no zone budget
    // is wanted.
    const int source = s.ZONE_BUDGET_FLAG > 0 ? well_zone_source(s) : 0;
    const bool tables = p.WL5_CBC_UNIT == -1 && s.ICBCFL != 0;
    for (int w = 1; w <= s.MXFWEL5; ++w) {
        const Well x = wl5::well(s, w);
        if (!is_on(s, w, x)) continue;
        // The last node has no node below it, so a well in a single layer has no bore flow.
        for (int k = x.first; k < x.last; ++k) {
            const wl5::Link l = wl5::bore_link(s, w, k, x);
            const double q = link_flow(l, p.cv(1, k, w, s.NLAY));
            bore[table_at(s, k, w)] = static_cast<float>(q);
            BUDGET_ADD_NODAL_EXCHANGE(s, l.i, l.j, q);
            // Bore pairs are reported for sources 1 and 2, the node-to-cell pairs further down for
            // source 1 only. A pair with an inactive end is left out of the zones, though its
            // nodal exchange is already booked.
            if ((source == 1 || source == 2) && ib(static_cast<std::size_t>(l.i)) != 0 &&
                ib(static_cast<std::size_t>(l.j)) != 0)
                BUDGET_ADD_ZONE_PAIR_FLOW(s, l.i, l.j, static_cast<float>(q), ZoneFace::Vertical);
            // Each node owns two neighbouring entries, bore flow first and cell flow second. With
            // NLAY = 3, layer 2 of well 1 uses entries 2 and 3.
            if (s.RUN_MODE == 1) s.QFBCF5[2 * table_at(s, k, w)] = static_cast<float>(q);
        }
        if (tables)
            write_listing(s, "(5X,'WL5 - FLUX CONTRIBUTION OF LAYERS TO PUMPING OF',1X,'WELL #',I5,' IN ROW',I5,"
                             "' COLUMN',I5/6X,'LAYER',5X,'FLUX',10X,'HEAD')",
                          w, x.row, x.column);
        for (int k = x.first; k <= x.last; ++k) {
            if (!wl5::cell_active(s, k, x)) continue;
            const wl5::Link l = wl5::cell_link(s, w, k, x);
            const double q = link_flow(l, p.cv(2, k, w, s.NLAY));
            to_cell[table_at(s, k, w)] = static_cast<float>(q);
            BUDGET_ADD_NODAL_EXCHANGE(s, l.i, l.j, q);
            if (source == 1 && ib(static_cast<std::size_t>(l.i)) != 0)
                BUDGET_ADD_ZONE_PAIR_FLOW(s, l.i, l.j, static_cast<float>(q), ZoneFace::None);
            if (s.RUN_MODE == 1) s.QFBCF5[2 * table_at(s, k, w) + 1] = static_cast<float>(q);
            // The sign is turned so that a positive flux is what the layer gives to the well: q =
            // -3 from node to cell prints as 3. The head is that of the well node, with the datum
            // put back.
            if (tables)
                write_listing(s, "(I10,2G15.7)", k, static_cast<float>(-q),
                              static_cast<float>(l.hi + static_cast<double>(s.DATUM_ADJUSTMENT)));
        }
    }
    // The balances, zones and transport flows are complete by now; `save` governs only the two
    // records.
    if (!save) return;
    save_table(s, p, BORE_LABEL, bore);
    save_table(s, p, CELL_LABEL, to_cell);
}

// The returned span looks into p.cell_exchange_flows, which the next call clears and refills, so a
// caller must finish with it before asking for another cell. It is empty when no active well node
// lies in the cell, and holds one value per node when several wells share it.
std::span<const double> WL5_CELL_EXCHANGE_FLOWS(SharedData& s, MultiNodeWellPackage& p, int cell) {
    p.cell_exchange_flows.clear();
    for (int w = 1; w <= s.MXFWEL5; ++w) {
        const Well x = wl5::well(s, w);
        if (!is_on(s, w, x)) continue;
        for (int k = x.first; k <= x.last; ++k)
            if (wl5::cell(s, k, x.row, x.column) == cell && wl5::cell_active(s, k, x))
                p.cell_exchange_flows.push_back(-link_flow(wl5::cell_link(s, w, k, x), p.cv(2, k, w, s.NLAY)));
    }
    return p.cell_exchange_flows;
}

void WL5_SAVE_HEADS(SharedData& s, int& printed) {
    constexpr int HEAD_PRINT = 1, HEAD_SAVE = 3;
    // A cross-section run reads its flags from row 1 instead of the wells' own row.
    const int row = s.IXSEC_FLAG != 0 ? 1 : s.well_output_row();
    const bool print = s.ioflg(row, HEAD_PRINT) != 0;
    // A negative well save unit turns saving off, and 0 falls back to IHEDUN further down. IHEDUN
    // must be positive even when the wells have their own unit.
    const bool save = s.IHEDUN > 0 && s.WL5_HEAD_SAVE_UNIT >= 0 && s.ioflg(row, HEAD_SAVE) != 0;
    if (!print && !save) return;
    const DoubleView h = s.HNEW();
    const auto datum = static_cast<double>(s.DATUM_ADJUSTMENT);
    // The table covers all layers of each well and starts at zero, so layers outside a well's
    // range print as 0. `heads` is packed without such gaps: wells in layers 1..3 and 2..3 with
    // NLAY = 4 give 8 table entries but 5 heads. WL5_NODE_TOTAL must therefore equal the summed
    // layer counts of the wells, on or off.
    std::vector<float> table(static_cast<std::size_t>(std::max(s.NLAY, 0)) * static_cast<std::size_t>(s.MXFWEL5));
    std::vector<float> heads(static_cast<std::size_t>(s.WL5_NODE_TOTAL));
    std::size_t i = 0;
    for (int w = 1; w <= s.MXFWEL5; ++w) {
        const Well x = wl5::well(s, w);
        for (int k = x.first; k <= x.last; ++k) {
            const auto v = static_cast<float>(h.get(static_cast<std::size_t>(wl5::node(s, w, k, x))) + datum);
            table[table_at(s, k, w)] = v;
            heads[i++] = v;
        }
    }
    if (print) {
        // The sign of the format code selects the layout, strips for negative and wrapped for the
        // rest; the printer receives its magnitude.
        if (s.HEAD_PRINT_FORMAT < 0)
            UTIL_PRINT_LAYER_STRIPS(table, HEAD_LABEL, s.KSTP, s.KPER, s.NLAY, s.MXFWEL5, 1, -s.HEAD_PRINT_FORMAT,
                                    s.LIST_UNIT);
        else
            UTIL_PRINT_LAYER_WRAP(table, HEAD_LABEL, s.KSTP, s.KPER, s.NLAY, s.MXFWEL5, 1, s.HEAD_PRINT_FORMAT,
                                  s.LIST_UNIT);
        // Set only when a table was printed and never reset here, so the caller has to initialise
        // it.
        printed = 1;
    }
    if (!save) return;
    const int unit = s.WL5_HEAD_SAVE_UNIT > 0 ? s.WL5_HEAD_SAVE_UNIT : s.IHEDUN;
    write_listing(s, "(1X/1X,'HEAD WILL BE SAVED ON UNIT',I4,' AT END OF TIME STEP',I10,', STRESS PERIOD',I8)", unit,
                  s.KSTP, s.KPER);
    save_layer_array(heads, HEAD_LABEL, s.KSTP, s.KPER, s.PERTIM, s.TOTIM, s.WL5_NODE_TOTAL, 1, 1, unit,
                     s.HEAD_SAVE_FORMAT, s.HEAD_SAVE_LABEL_FLAG);
}

void WL5_PRINT_MAX_HEAD_CHANGE(SharedData& s, int n) {
    const View<float> change = s.WL5_ITER_MAX_CHANGE();
    const View<std::int32_t> where = s.WL5_ITER_MAX_CHANGE_NODE();
    write_listing(s, "(/1X,'MAXIMUM HEAD CHANGE IN FWL5 FOR EACH ITERATION:'/1X/1X,5('   HEAD CHANGE')/1X,"
                     "5(' WELL,  LAYER ')/1X,70('-'))");
    // Iterations go out in blocks of five to match the heading: n = 7 gives a block of 5 and one
    // of 2. With n = 0 only the heading appears.
    for (int first = 1; first <= n; first += 5) {
        const int count = std::min(5, n - first + 1);
        std::vector<float> values;
        std::vector<std::int32_t> places;
        for (int it = first; it < first + count; ++it) {
            values.push_back(change(static_cast<std::size_t>(it)));
            // Well and layer are stored as successive pairs counted from 1, so iteration 3 reads
            // elements 5 and 6.
            places.push_back(where(static_cast<std::size_t>(2 * it - 1)));
            places.push_back(where(static_cast<std::size_t>(2 * it)));
        }
        // The repeat count follows the block size, so a short last block gets a format with just
        // as many fields as it has values.
        const std::string n_fields = std::to_string(count);
        write_listing(s, "(1X," + n_fields + "G14.4)", std::span<const float>(values));
        write_listing(s, "(1X," + n_fields + "(' (',I6,',',I3,')'))", std::span<const std::int32_t>(places));
    }
}

}  // namespace pelorin

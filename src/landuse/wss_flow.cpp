// Water-supply flow: the global-system terms and the budget of the step.
#include "landuse/wss_flow.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "basic/budget.hpp"
#include "basic/budget_warnings.hpp"
#include "boundaries/list_package.hpp"
#include "boundaries/wl5.hpp"
#include "landuse/lup1_io.hpp"
#include "landuse/wss_walk.hpp"
#include "newton/global_system.hpp"
#include "utilities/budget_records.hpp"

namespace pelorin {
namespace wss_flow {

// Couples water-supply systems to the flow solution and reports what they moved. WSS_FORMULATE
// walks the extraction points and imports to gather the supply of each system, splits it into
// outdoor and indoor parts, and puts extraction, land application and reapplication into the
// equations. WSS_BUDGET recomputes the extraction at the current heads but takes QLUC, QINSIDE and
// QINDF as the last WSS_FORMULATE left them, so it must run after it. Both go through land_shares
// and reapplied, which keeps the budgeted water equal to the water in the equations. The budget
// collects flows per domain in WorkArrays, which serve first for extraction and then, once
// cleared, for the water returned.
std::size_t at(int i) { return static_cast<std::size_t>(i); }

// The outdoor and indoor split of every system's water (QLUC, QINSIDE,
// QINDF, cleared first).
void split_supply(WaterSupplyPackage& p, std::vector<float>& supply) {
    std::fill(p.QLUC.begin(), p.QLUC.end(), 0.0f);
    std::fill(p.QINSIDE.begin(), p.QINSIDE.end(), 0.0f);
    std::fill(p.QINDF.begin(), p.QINDF.end(), 0.0f);
    // The loss comes off first and the duty fractions then apply to what is left. With 80 of
    // water, FRACLOSWSS 0.25, DUTYFRACI 0.5 and DUTYFRAC 0.5 for a single type: QINSIDE is 20, 60
    // remain, QINDF is 30 and QLUC is 30.
    for (int w = 1; w <= p.NWSS; ++w) {
        // A reference, so taking off the loss below also changes the caller's supply array.
        float& water = supply[at(w - 1)];
        if (p.ILOSWSSF > 0) {
            p.QINSIDE[at(w - 1)] = p.FRACLOSWSS[at(w - 1)] * water;
            water -= p.QINSIDE[at(w - 1)];
        }
        // Without land-use types the system keeps its loss in QINSIDE, while QINDF stays at the 0
        // set above.
        if (p.NTLUC < 1) continue;
        const std::size_t first = at(w - 1) * at(p.NTLUC);
        if (p.ILOSWSSD > 0) {
            float indoor = 0.0f;
            for (int u = 0; u < p.NTLUC; ++u) indoor += p.DUTYFRACI[first + at(u)] * water;
            p.QINDF[at(w - 1)] = indoor;
        }
        // Uses the same water as the indoor sum, which is not subtracted in between: DUTYFRAC and
        // DUTYFRACI are both fractions of the supply after the loss. Types run fastest within a
        // system, the order land_shares reads.
        for (int u = 0; u < p.NTLUC; ++u) p.QLUC[first + at(u)] = p.DUTYFRAC[first + at(u)] * water;
    }
}

// The land application of each column and row (1-based c, i), per zone
// array: calls on_share(k, x) for every served zone array k and land-use
// type, x the 4-byte share QLUC x FTOTLUC.
template <class OnShare>
void land_shares(const SharedData& s, const WaterSupplyPackage& p, int c, int i, OnShare&& on_share) {
    const std::size_t nrc = at(s.NCOL) * at(s.NROW);
    // Zero-based position in a row-major plane of nrc cells; INDXWSS and FTOTLUC are stacks of
    // such planes.
    const std::size_t cell = at(i - 1) * at(s.NCOL) + at(c - 1);
    for (int k = 1; k <= p.NINDXWSS; ++k) {
        const int w = p.INDXWSS[at(k - 1) * nrc + cell];
        // Zero or a negative entry means that this zone array assigns no system to the cell. A
        // cell may be served through several zone arrays, so the search goes on.
        if (w <= 0) continue;
        for (int u = 1; u <= p.NTLUC; ++u) {
            // FTOTLUC has one plane per zone array and type, types running fastest: with NTLUC 3,
            // k 2 and u 1 the plane offset is (1 x 3 + 0) x nrc. The product stays in 4 bytes so
            // that the equations and the budget see the same share.
            const float x = p.QLUC[at(w - 1) * at(p.NTLUC) + at(u - 1)] *
                            p.FTOTLUC[(at(k - 1) * at(p.NTLUC) + at(u - 1)) * nrc + cell];
            on_share(k, x);
        }
    }
}

// The indoor water system w reapplies at reapplication node r (1-based):
// the two factors, as fractions of QINSIDE and QINDF unless they are rates.
float reapplied(const WaterSupplyPackage& p, int r, int w, float& indoor_fraction, float& duty_fraction) {
    // Nodes run fastest within a system, the same layout as QREAPPLY.
    const std::size_t j = at(w - 1) * at(p.NREAPPLY) + at(r - 1);
    float a = p.FREAPPLYF[j], d = p.FREAPPLYDF[j];
    // With flag 0 the factors are fractions: 0.5 with a QINSIDE of 20 gives 10. With another value
    // they are already rates and the split of the supply does not affect them.
    if (p.WSS_REAPPLY_RATES_FLAG == 0) {
        a *= p.QINSIDE[at(w - 1)];
        d *= p.QINDF[at(w - 1)];
    }
    indoor_fraction = a;
    duty_fraction = d;
    return a + d;
}

}  // namespace wss_flow

using namespace wss_flow;

// Signs follow the right-hand side: water leaving a node is added to rhs, water entering it is
// subtracted. The order matters, since the walk must have completed the supply before split_supply
// runs, and the land and reapplication terms read what split_supply stores.
void WSS_FORMULATE(SharedData& s, WaterSupplyPackage& p) {
    const GlobalRows rows(s);
    const DoubleView rhs = s.NR_RHS();
    const DoubleView head = s.HNEW();
    const View<std::int32_t> ibound = s.IBOUND();
    // Starts from zero in every call, so supply does not build up over the iterations. The max
    // keeps a negative count from turning into a huge unsigned size.
    std::vector<float> supply(at(std::max(p.NWSS, 0)), 0.0f);

    wss_walk_systems(
        s, p,
        [&](const WssPointVisit& v) {
            // An inactive point adds nothing to the equations and nothing to the supply, not even
            // its requested rate.
            if (!v.active) return;
            const WssNodePlace place = wss_node_place(s, v.node);
            const double h = head(at(v.node));
            const WssDraw d = wss_drawn_rate_and_derivative(place, h, v.requested);
            // Passed as a flow into the node, hence the minus on a drawn rate.
            UTIL_NR_REFUSE_HELD_ROW_SOURCE(s, v.node, -d.rate);
            // Linearizes the draw around the current head. With rate 10, derivative 2 and head 3,
            // the diagonal gets -2 and rhs gets 10 - 2 x 3 = 4; at head 3 the two together give
            // back 4 + 6 = 10, the drawn rate. A node without a row here skips the diagonal part.
            if (rows.has_row(v.node)) rows.diagonal(v.node) -= static_cast<double>(d.derivative);
            rhs(at(v.node)) += static_cast<double>(static_cast<float>(d.rate - static_cast<double>(d.derivative) * h));
            // IMPWSS chooses what the system hands on: with 0 the requested rate, even where the
            // node yields less, with 1 the rate really drawn. Other values leave the points out,
            // and the supply is then the imported water alone.
            if (p.IMPWSS == 0)
                supply[at(v.system - 1)] += v.requested;
            else if (p.IMPWSS == 1)
                supply[at(v.system - 1)] += static_cast<float>(d.rate);
        },
        [&](const WssImportVisit& v) { supply[at(v.system - 1)] += v.rate; });

    split_supply(p, supply);

    if (s.OLF_NODE_COUNT > 0 && p.NTLUC >= 1) {
        for (int i = 1; i <= s.NROW; ++i)
            for (int c = 1; c <= s.NCOL; ++c) {
                // Overland nodes follow the subsurface nodes in row-major order: with 100
                // subsurface nodes and 10 columns, row 2, column 3 is node 100 + 10 + 3 = 113.
                const int m = s.SUBSURFACE_NODE_COUNT + (i - 1) * s.NCOL + c;
                // The share of an inactive node is not applied and not passed on to other cells.
                // WSS_BUDGET skips the same nodes, which keeps both in step.
                if (ibound(at(m)) == 0) continue;
                // Summed over zone arrays and types in double, so rhs is changed once per node.
                double applied = 0.0;
                land_shares(s, p, c, i, [&](int, float x) { applied += static_cast<double>(x); });
                rhs(at(m)) -= applied;
            }
    }

    if (p.NREAPPLY >= 1) {
        for (int w = 1; w <= p.NWSS; ++w)
            for (int r = 1; r <= p.NREAPPLY; ++r) {
                // The systems share one list of reapplication nodes; what differs per system is
                // the factors.
                const int n = p.NDREAPPLY[at(r - 1)];
                if (ibound(at(n)) == 0) continue;
                float a = 0.0f, d = 0.0f;
                reapplied(p, r, w, a, d);
                rhs(at(n)) -= static_cast<double>(a);
                rhs(at(n)) -= static_cast<double>(d);
            }
    }
}

}  // namespace pelorin

namespace pelorin {
namespace wss_flow {

// Sixteen characters with the leading blanks, the same width as the record labels in WSS_BUDGET.
constexpr std::string_view WSS_LABEL = "        WSS FLUX";

// The work arrays of one budget call, each holding flows into the model at
// a node (extraction negative): cells, overland nodes, channel nodes, and
// the multi-node wells by (layer, well).
struct WorkArrays {
    // An empty overland, channels or wells array means that the model lacks that domain, and later
    // steps test for this. In wells the layers run fastest, NLAY values per well.
    std::vector<float> cells, overland, channels, wells;
    std::vector<Wl5WellPlace> well_places;
    std::vector<int> well_last_node;  // global node of each well's last layer

    // Leaves wells alone: once the extraction is recorded, the remaining budget steps do not read
    // that array.
    void clear_nodes() {
        std::fill(cells.begin(), cells.end(), 0.0f);
        std::fill(overland.begin(), overland.end(), 0.0f);
        std::fill(channels.begin(), channels.end(), 0.0f);
    }
};

WorkArrays create_work_arrays(SharedData& s, const WaterSupplyPackage& p) {
    WorkArrays a;
    allocate_package_array(s, a.cells, at(s.NCOL) * at(s.NROW) * at(s.NLAY), "BUFF", p.allocation_fails);
    if (s.MXFWEL5 > 0) allocate_package_array(s, a.wells, at(s.NLAY) * at(s.MXFWEL5), "BUFF5", p.allocation_fails);
    if (s.OLF_NODE_COUNT > 0) allocate_package_array(s, a.overland, at(s.OLF_NODE_COUNT), "BUFFOL", p.allocation_fails);
    if (s.MXCHN > 0) allocate_package_array(s, a.channels, at(s.MXCHN), "BUFF1D", p.allocation_fails);
    if (s.MXFWEL5 > 0) {
        a.well_places = WL5_WELL_PLACES(s);
        // Well nodes are numbered after subsurface, overland and channel nodes, one per layer a
        // well spans. If 500 nodes come before, a first well in layers 2 to 4 ends at node 503 and
        // a second in layer 1 alone at 504.
        int nodes = s.SUBSURFACE_NODE_COUNT + s.OLF_NODE_COUNT + s.MXCHN;
        for (const Wl5WellPlace& w : a.well_places) {
            nodes += w.last_layer - w.first_layer + 1;
            a.well_last_node.push_back(nodes);
        }
    }
    return a;
}

// Adds x to the work array of the node's domain (wells: at the well's last
// layer, whatever the node's own). False for a node with no work array.
bool add_to_domain(WorkArrays& a, const SharedData& s, const WssNodePlace& place, double x) {
    // The bound test covers two cases: a domain whose array was not allocated, and an index of 0,
    // which minus 1 wraps to a huge unsigned value. The sum is formed in double and rounded once
    // when stored.
    auto add = [x](std::vector<float>& v, std::size_t i) {
        if (i >= v.size()) return false;
        v[i] = static_cast<float>(static_cast<double>(v[i]) + x);
        return true;
    };
    switch (place.domain) {
        case WssDomain::Cell: return add(a.cells, at(place.index - 1));
        case WssDomain::Overland: return add(a.overland, at(place.index - 1));
        case WssDomain::Channel: return add(a.channels, at(place.index - 1));
        case WssDomain::Well: return add(a.wells, at(place.index - 1) * at(s.NLAY) + at(place.layer - 1));
    }
    return false;
}

// The values of the chosen work arrays into the nodal balance and the zones
// of the term about to be filed.
void add_node_flows(SharedData& s, const WorkArrays& a, bool cells, bool channels, bool wells) {
    // first_node is the number of nodes that precede the domain, so element i belongs to node
    // first_node + i + 1. Zero entries are skipped.
    auto each = [&s](const std::vector<float>& v, int first_node) {
        for (std::size_t i = 0; i < v.size(); ++i)
            if (v[i] != 0.0f) BUDGET_ADD_NODE_FLOW(s, first_node + static_cast<int>(i) + 1, v[i]);
    };
    if (cells) each(a.cells, 0);
    each(a.overland, s.SUBSURFACE_NODE_COUNT);
    if (channels) each(a.channels, s.SUBSURFACE_NODE_COUNT + s.OLF_NODE_COUNT);
    if (!wells) return;
    // Takes one value per well, from the slot of its last layer where the well's flows were
    // gathered, and books it at the matching global node.
    for (std::size_t w = 0; w < a.well_places.size(); ++w) {
        const float v = a.wells[w * at(s.NLAY) + at(a.well_places[w].last_layer - 1)];
        if (v != 0.0f) BUDGET_ADD_NODE_FLOW(s, a.well_last_node[w], v);
    }
}

// A switch is turned on only when records are wanted this step, the unit is positive and the
// domain has an array.
struct SaveSwitches {
    bool groundwater = false, overland = false, channel = false, wells = false;
};

// Wells also go through here, with layers passed as columns and wells as rows, and overland values
// as a grid of one layer.
void save_grid(SharedData& s, std::string_view label, int unit, const std::vector<float>& values, int ncol, int nrow,
               int nlay) {
    UBUDSV(s, s.KSTP, s.KPER, label, unit, values, ncol, nrow, nlay, s.LIST_UNIT, s.PERTIM, s.TOTIM);
}

void save_channels(SharedData& s, std::string_view label, int unit, const std::vector<float>& values) {
    UTIL_SAVE_1D_BUDGET(s, s.KSTP, s.KPER, label, unit, values, s.MXCHN, s.LIST_UNIT, s.PERTIM, s.TOTIM);
}

// The system totals of the step on the listing.
void print_rate_table(const SharedData& s, double from_model, double imported, double to_model, double to_sinks) {
    lup1::put_line(s, "");
    lup1::put(s, "(5X,'WSS FLOW RATES FOR TIME STEP',I7,' IN STRESS PERIOD',I7)", s.KSTP, s.KPER);
    lup1::put_line(s, std::string(5, ' ') + std::string(59, '-'));
    const std::pair<const char*, double> lines[] = {
        {"TOTAL INTO WSS FROM MODEL            =", from_model},
        {"TOTAL INTO WSS FROM EXTERNAL SOURCES =", imported},
        {"TOTAL OUT OF WSS TO MODEL            =", to_model},
        {"TOTAL OUT OF WSS TO EXTERNAL SINKS   =", to_sinks},
        {"DIFFERENCE (TOTAL IN - TOTAL OUT)    =", from_model + imported - to_model - to_sinks},
    };
    for (const auto& [text, value] : lines) lup1::put(s, "(5X,A38,1PE17.4)", std::string(text), value);
}

}  // namespace wss_flow

// The extraction must be booked and saved before the node arrays are cleared for the returned
// water, and all node flows must be added before the term itself is filed at the end.
void WSS_BUDGET(SharedData& s, WaterSupplyPackage& p, const WssBudgetUnits& units, int listing) {
    WorkArrays a = create_work_arrays(s, p);
    // The transport arrays filled below are what the solute terms of the systems read later.
    const bool transport = s.RUN_MODE == 1 && !p.QWSSFIN.empty();
    // The sums and transport arrays are built up with += or -= further down, so values of the
    // previous step must go first.
    if (p.NREAPPLY != 0) std::fill(p.QSUMINWSS.begin(), p.QSUMINWSS.end(), 0.0f);
    if (transport) {
        std::fill(p.QWSSFIN.begin(), p.QWSSFIN.end(), 0.0f);
        std::fill(p.QLUCNOD.begin(), p.QLUCNOD.end(), 0.0f);
        std::fill(p.QREAPPLY.begin(), p.QREAPPLY.end(), 0.0f);
    }
    const View<float> observed = s.OBS_WSS_FLUXES();
    const View<float> observation_points = s.OBS_WSS_POINTS();
    // Limits the lookup to flux slots that exist, so a match can be used as an index without
    // another test.
    const int observations = std::min(s.NOBSWSS, static_cast<int>(observed.size()));
    if (s.NOBSWSS > 0 && s.MXOBSWSS > 0) std::fill(observed.begin(), observed.end(), 0.0f);

    SaveSwitches save;
    if (s.ICBCFL != 0 && p.ICBWSS > 0) {
        save.groundwater = units.groundwater > 0;
        save.overland = units.overland > 0 && !a.overland.empty();
        save.channel = units.channel > 0 && !a.channels.empty();
        save.wells = units.wells > 0 && !a.wells.empty();
    }
    // Placed after the clearing, so a step without systems leaves zeros in those arrays; no term
    // is filed and no table printed.
    if (p.NWSS == 0) return;

    // Extraction at the end-of-step heads.
    const bool list_points = p.ICBWSS < 0 && s.ICBCFL != 0 && listing == 1;
    const DoubleView head = s.HNEW();
    float extraction = 0.0f;
    double imported = 0.0;
    int observation = 0;
    int current_system = 0;
    // Observation points are stored in pairs with the system number second, at position 2i. The
    // first match wins, and 0 means that the system is not observed.
    auto observation_of = [&](int w) {
        for (int i = 1; i <= observations; ++i)
            if (observation_points(at(2 * i)) == static_cast<float>(w)) return i;
        return 0;
    };
    wss_walk_systems(
        s, p,
        [&](const WssPointVisit& v) {
            // Looks up the observation when the system changes, not at each point. It stands
            // before the activity test so that an inactive first point still switches the system.
            if (v.system != current_system) {
                current_system = v.system;
                observation = observation_of(v.system);
            }
            if (!v.active) return;
            const WssNodePlace place = wss_node_place(s, v.node);
            const double q = wss_drawn_rate(place, head(at(v.node)), v.requested);
            extraction = static_cast<float>(static_cast<double>(extraction) + q);
            add_to_domain(a, s, place, -q);
            if (list_points)
                lup1::put(s, "('0',A,'   PERIOD',I8,'   STEP',I8,'   LAYER',I5,'   ROW ',I5,'   COL',I5,'   RATE',G15.7)",
                          std::string(WSS_LABEL), s.KPER, s.KSTP, place.layer, place.row, place.column, q);
            if (transport) {
                // Stored as a flow into the model: a draw of 5 gives -5. Imports below are
                // subtracted too, so both kinds of intake carry the same sign when the solute code
                // mixes them.
                float& fin = p.QWSSFIN[at(v.rate_position - 1)];
                fin = static_cast<float>(static_cast<double>(fin) - q);
            }
            // Counts positive, drawn plus imported water, the system's whole intake.
            if (observation > 0) observed(at(observation)) = static_cast<float>(observed(at(observation)) + q);
        },
        [&](const WssImportVisit& v) {
            if (v.system != current_system) {
                current_system = v.system;
                observation = observation_of(v.system);
            }
            imported += static_cast<double>(v.rate);
            if (transport) p.QWSSFIN[at(v.rate_position - 1)] -= v.rate;
            if (observation > 0) observed(at(observation)) += v.rate;
        });

    add_node_flows(s, a, true, true, true);
    if (save.groundwater) save_grid(s, " WSS GW PUMING  ", units.groundwater, a.cells, s.NCOL, s.NROW, s.NLAY);
    if (save.overland) save_grid(s, " WSS OLF PUMPING", units.overland, a.overland, s.NCOL, s.NROW, 1);
    if (save.channel) save_channels(s, " WSS CHF PUMPING", units.channel, a.channels);
    if (save.wells) save_grid(s, "WSS FWL5 PUMPING", units.wells, a.wells, s.NLAY, s.MXFWEL5, 1);
    // Without this the reapplication records would still contain the pumping, and its node flows
    // would be added a second time.
    a.clear_nodes();

    // Land application, as the last flow iteration put it into the system.
    const View<std::int32_t> ibound = s.IBOUND();
    const std::size_t nrc = at(s.NCOL) * at(s.NROW);
    float land = 0.0f;
    if (!a.overland.empty()) {
        for (int i = 1; i <= s.NROW; ++i)
            for (int c = 1; c <= s.NCOL; ++c) {
                const int m = s.SUBSURFACE_NODE_COUNT + (i - 1) * s.NCOL + c;
                if (ibound(at(m)) == 0) continue;
                const std::size_t cell = at(i - 1) * at(s.NCOL) + at(c - 1);
                land_shares(s, p, c, i, [&](int k, float x) {
                    land += x;
                    a.overland[cell] += x;
                    // Sums the land-use types into one value per zone array and cell. The solute
                    // terms use it when no mass is added to outdoor water, as the types then share
                    // one concentration.
                    if (transport) p.QLUCNOD[at(k - 1) * nrc + cell] += x;
                });
            }
    }

    // Indoor reapplication. A multi-node-well node has no work array: its
    // share enters the nodal balance and the zones directly.
    float reapplication = 0.0f;
    std::vector<std::pair<int, float>> well_reapplication;
    if (p.NREAPPLY != 0) {
        for (int w = 1; w <= p.NWSS; ++w)
            for (int r = 1; r <= p.NREAPPLY; ++r) {
                const int n = p.NDREAPPLY[at(r - 1)];
                if (ibound(at(n)) == 0) continue;
                float ia = 0.0f, id = 0.0f;
                const float x = reapplied(p, r, w, ia, id);
                reapplication += x;
                // Active nodes alone count here, so this is the water that really returns to the
                // model.
                p.QSUMINWSS[at(w - 1)] += x;
                if (transport) p.QREAPPLY[at(w - 1) * at(p.NREAPPLY) + at(r - 1)] += x;
                const WssNodePlace place = wss_node_place(s, n);
                if (place.domain == WssDomain::Well)
                    well_reapplication.emplace_back(n, x);
                else
                    add_to_domain(a, s, place, x);
            }
    }
    const bool reapplying = p.NREAPPLY != 0;
    // The wells must stay off: clear_nodes kept their extraction, which would be booked twice.
    // Cells and channels are still zero when nothing is reapplied, so they are left out then.
    add_node_flows(s, a, reapplying, reapplying, false);
    for (const auto& [n, x] : well_reapplication) BUDGET_ADD_NODE_FLOW(s, n, x);
    if (save.groundwater && reapplying)
        save_grid(s, " WSS GW  REAPP  ", units.groundwater, a.cells, s.NCOL, s.NROW, s.NLAY);
    // Written without reapplication as well, because the overland array also holds the land
    // application.
    if (save.overland) save_grid(s, " WSS OLF REAPP  ", units.overland, a.overland, s.NCOL, s.NROW, 1);
    if (save.channel && reapplying) save_channels(s, " WSS CHF REAPP  ", units.channel, a.channels);

    const float to_model = land + reapplication;
    // Seen from the model: returned water is the inflow and extraction the outflow. The table
    // below takes the view of the systems, where the two swap sides.
    BUDGET_ADD_TERM(s, WSS_LABEL, to_model, extraction);

    double indoor = 0.0;
    for (int w = 1; w <= p.NWSS; ++w)
        indoor += static_cast<double>(p.QINSIDE[at(w - 1)]) + static_cast<double>(p.QINDF[at(w - 1)]);
    // Indoor water that does not come back leaves through the sinks: QINSIDE 20 and QINDF 30 with
    // 15 reapplied give 35.
    const double to_sinks = indoor - static_cast<double>(reapplication);
    // A difference can remain when IMPWSS is 0, as the returned water is then split from the
    // requested rates while the intake counts the drawn ones.
    print_rate_table(s, extraction, imported, to_model, to_sinks);
    BUDGET_WARN_IF_MISSES(s, "WSS FLOW BUDGET",
                          BalanceRates{}.add_in(extraction).add_in(imported).add_out(to_model).add_out(to_sinks));
}

}  // namespace pelorin

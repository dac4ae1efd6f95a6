#pragma once
// Flow-and-head boundaries: flows and heads given as time series at listed
// nodes of the global node order, at one set of times shared by the whole
// package. At every time step each flow entry takes its average rate over
// the step, each head entry holds its node (a fixed-head node) at the head
// of the step's end, and the auxiliary values are taken at a weighted point
// of the step. Flows enter RHS at subsurface cells and the right-hand side
// of the global system at overland, channel and multi-node-well nodes; the
// budget adds one term, "       FHB FLOWS".
//
// All input is read once: the options in the define pass, the times and the
// entries with their series in the read pass. The package has no stress-
// period input. Multi-node-well entries take their nodes from the well
// table, which the multi-node-well package reads in the define pass.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "basic/shared_data.hpp"
#include "utilities/input_checks.hpp"

namespace pelorin {

// The items whose values have a physical domain: the weight of an
// auxiliary variable is a fraction.
namespace fhb1_items {
inline constexpr InputItem WEIGHTING_FACTOR{"WEIGHTING FACTOR", fraction()};
inline constexpr InputItem ALL[] = {WEIGHTING_FACTOR};
}  // namespace fhb1_items

constexpr int FHB_MAX_AUX = 5;

// The package state. Entries are numbered in the fixed domain order
// (subsurface, overland, channel, multi-node well), each domain in input
// order. Arrays in X (layouts read by transport):
//   FHB_TIMES            8-byte (T)
//   FHB_FLOW_ENTRIES     integer (2, F): global node; 0
//   FHB_FLOW_TABLE       4-byte (T (1 + AF), F): rates at the T times, then
//                        auxiliary series j in rows j T + 1 .. j T + T
//   FHB_FLOW_CURRENT     4-byte (AF + 2, F): current rate; flow of the last
//                        budget; current auxiliary values
//   FHB_HEAD_ENTRIES     integer (2, H)
//   FHB_HEAD_TABLE       4-byte (T (1 + AH), H): heads less DATUM_ADJUSTMENT,
//                        then the auxiliary series (also less the datum)
//   FHB_HEAD_AUX_CURRENT 4-byte (AH, H)
// ITHTFHB is kept in SharedData::FHB_EVENT_FLAG and the next time in
// SharedData::FHB_NEXT_TIME.
struct FlowHeadPackage {
    int unit = 0;   // package file

    // The first record.
    int FHB_TIME_COUNT = 0;
    int FHB_GW_FLOW_COUNT = 0, FHB_GW_HEAD_COUNT = 0;
    int FHB_STEADY_OPTION = 0;
    int FHB_CBC_UNIT = 0;
    int FHB_FLOW_AUX_COUNT = 0, FHB_HEAD_AUX_COUNT = 0;
    int FHB_OLF_FLOW_COUNT = 0, FHB_OLF_HEAD_COUNT = 0;
    int FHB_CHF_FLOW_COUNT = 0, FHB_CHF_HEAD_COUNT = 0;
    int FHB_MASS_FLUX_UNIT = 0;
    int FHB_FWL5_FLOW_COUNT = 0, FHB_FWL5_HEAD_COUNT = 0;
    int FHB_LAST_FIELD = 0;   // read and kept, no use
    // Where the first record stands ("File m.fhb, line 1"): its counts are
    // refused there.
    std::string first_record_place;

    // Totals over the domains (set by the read pass).
    int FHB_FLOW_COUNT = 0, FHB_HEAD_COUNT = 0;

    std::array<std::string, FHB_MAX_AUX> FHB_FLOW_AUX_NAMES, FHB_HEAD_AUX_NAMES;
    std::array<float, FHB_MAX_AUX> FHB_FLOW_AUX_WEIGHTS{}, FHB_HEAD_AUX_WEIGHTS{};

    // The control record of the block being read.
    int FHB_READ_UNIT = 0;
    float FHB_MULTIPLIER = 1.0f;
    int FHB_PRINT_FLAG = 0;

    // 1-based starts in X and the row counts of the tables.
    int FHB_TIMES_AT = 1, FHB_FLOW_ENTRIES_AT = 1, FHB_FLOW_TABLE_AT = 1, FHB_FLOW_CURRENT_AT = 1;
    int FHB_HEAD_ENTRIES_AT = 1, FHB_HEAD_TABLE_AT = 1, FHB_HEAD_AUX_CURRENT_AT = 1;
    int FLOW_TABLE_ROWS = 0, FLOW_CURRENT_ROWS = 2, HEAD_TABLE_ROWS = 0;

    // Transport runs: concentrations (T, NSPECI, F) and (T, NSPECI, H), and
    // CBDFV (F), all zeroed; the element (1, 1, j) of HBCONC is -1.0E10 for
    // a head entry j with a negative IAUX.
    std::vector<float> FBCONC, HBCONC, CBDFV;
    // Stands in for the allocator in tests of the failure path.
    std::function<bool(std::string_view array_name)> allocation_fails;

    // Flows of the budget at the nodes after the subsurface cells, in the
    // global order (BUFF holds the subsurface cells only).
    std::vector<float> surface_flows;

    // Dashes of the rule printed last (the auxiliary headings repeat it).
    int last_rule = 0;

    // The well number of every multi-node-well head entry, 0 for the
    // entries of the other domains.
    std::vector<int> head_well_numbers;

    int flow_count_from_record() const {
        return FHB_GW_FLOW_COUNT + FHB_OLF_FLOW_COUNT + FHB_CHF_FLOW_COUNT + FHB_FWL5_FLOW_COUNT;
    }
    int head_count_from_record() const {
        return FHB_GW_HEAD_COUNT + FHB_OLF_HEAD_COUNT + FHB_CHF_HEAD_COUNT + FHB_FWL5_HEAD_COUNT;
    }

    DoubleView FHB_TIMES(SharedData& s) const {
        return s.ws.x_double(FHB_TIMES_AT, static_cast<std::size_t>(FHB_TIME_COUNT));
    }
    View<std::int32_t> FHB_FLOW_ENTRIES(SharedData& s) const {
        return s.ws.x_int(FHB_FLOW_ENTRIES_AT, 2 * static_cast<std::size_t>(flow_count_from_record()));
    }
    View<float> FHB_FLOW_TABLE(SharedData& s) const {
        return s.ws.x_real(FHB_FLOW_TABLE_AT,
                           static_cast<std::size_t>(FLOW_TABLE_ROWS) * static_cast<std::size_t>(flow_count_from_record()));
    }
    View<float> FHB_FLOW_CURRENT(SharedData& s) const {
        return s.ws.x_real(FHB_FLOW_CURRENT_AT, static_cast<std::size_t>(FLOW_CURRENT_ROWS) *
                                                    static_cast<std::size_t>(flow_count_from_record()));
    }
    View<std::int32_t> FHB_HEAD_ENTRIES(SharedData& s) const {
        return s.ws.x_int(FHB_HEAD_ENTRIES_AT, 2 * static_cast<std::size_t>(head_count_from_record()));
    }
    View<float> FHB_HEAD_TABLE(SharedData& s) const {
        return s.ws.x_real(FHB_HEAD_TABLE_AT,
                           static_cast<std::size_t>(HEAD_TABLE_ROWS) * static_cast<std::size_t>(head_count_from_record()));
    }
    View<float> FHB_HEAD_AUX_CURRENT(SharedData& s) const {
        return s.ws.x_real(FHB_HEAD_AUX_CURRENT_AT, static_cast<std::size_t>(FHB_HEAD_AUX_COUNT) *
                                                        static_cast<std::size_t>(head_count_from_record()));
    }
    // Global node of flow entry i and of head entry i (1-based).
    int flow_node(SharedData& s, int i) const { return FHB_FLOW_ENTRIES(s)(2 * static_cast<std::size_t>(i) - 1); }
    int head_node(SharedData& s, int i) const { return FHB_HEAD_ENTRIES(s)(2 * static_cast<std::size_t>(i) - 1); }
    // Row r of flow entry i in FHB_FLOW_CURRENT (1 rate, 2 last budget flow, j + 2 auxiliary j).
    float& flow_current(SharedData& s, int r, int i) const {
        return FHB_FLOW_CURRENT(s)(static_cast<std::size_t>(FLOW_CURRENT_ROWS) * static_cast<std::size_t>(i - 1) +
                                   static_cast<std::size_t>(r));
    }
};

// Define pass, slot FHB: banner, first record, options and auxiliary
// names and weights, the arrays reserved in X (and, in transport runs, the
// concentration arrays). A first record without entries cancels the
// package (slot FHB := 0). Negative counts, entries of a domain that is off,
// and entries off the grid with a solver of the grid cells alone stop the
// run.
void FHB1_ALLOCATE(SharedData& s, FlowHeadPackage& p);
// Read pass: the times, the flow entries with their series and auxiliary
// series, the head entries likewise; head entries at active nodes make
// them fixed-head nodes, at inactive nodes they are reported and kept;
// multi-node-well head entries wait for the well input of each period
// (FHB1_SET_HEAD_CELLS). A well number above MXFWEL5 or a head layer
// outside the well's layers writes its error line, waits for the Enter key
// and stops the run.
void FHB1_READ_STATIC(SharedData& s, FlowHeadPackage& p);
// Start of every stress period: every head entry's node with IBOUND not 0
// becomes (stays) a fixed-head node, after the period inputs that rewrite
// IBOUND. A multi-node-well head entry whose node the well input of the
// period left off is reported as ignored for the period.
void FHB1_SET_HEAD_CELLS(SharedData& s, FlowHeadPackage& p);
// Set-up of every time-step attempt (TOTIM the step's end): the current
// rates (averages over the step), the heads of the head entries in HNEW
// and HOLD, the auxiliary values at their weighted points, and
// FHB_NEXT_TIME when the package has flow entries.
void FHB1_ADVANCE(SharedData& s, FlowHeadPackage& p);
// Every flow iteration: RHS -= rate at active subsurface nodes.
void FHB1_FORMULATE(SharedData& s, FlowHeadPackage& p);
// Every flow iteration of the global system: NR_RHS -= rate at the active
// nodes of the other domains.
void FHB1_FORMULATE_SURFACE(SharedData& s, FlowHeadPackage& p);
// Budget phase: the flows of the step, printed or saved, the nodal balance
// and zone flows, and the budget term "       FHB FLOWS".
void FHB1_BUDGET(SharedData& s, FlowHeadPackage& p);

// Factor of a time within an interval [t_a, t_b]: 0 in step mode, else
// (t - t_a) / (t_b - t_a); an interval of zero length takes its later value
// (factor 1).
double fhb_interval_factor(double t, double t_a, double t_b, bool step_mode);

}  // namespace pelorin

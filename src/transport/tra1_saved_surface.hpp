#pragma once
// Transport on saved flows, surface domains: the overland and channel heads
// and budget records an earlier flow run saved, read back in the order and
// under the conditions in which the overland and channel budgets write them,
// into the arrays the surface transport terms take.
#include <span>

#include "basic/shared_data.hpp"

namespace pelorin {

struct Packages;

// The overland heads ("        OLF HEAD", echoed) and the channel heads
// ("        CHF HEAD", not echoed) of IHEDUN into HNEW.
void read_saved_surface_heads(SharedData& s, std::span<float> buff, char echo);

// Every record of the overland cell-by-cell unit of one step: storage
// (transient steps, dropped), prescribed heads, the right and front faces,
// the exchange with the groundwater, the point sources, the special
// boundaries, the recharge and the evaporation.
void read_saved_overland_terms(SharedData& s, Packages& pk, std::span<float> buff, char echo);

// Every record of the channel cell-by-cell unit of one step: storage
// (transient steps, dropped), prescribed heads, the segment flows and the
// junction flows, the exchange with the groundwater and with the overland
// nodes, the links and their sides, the point sources, the special
// boundaries and the recharge.
void read_saved_channel_terms(SharedData& s, Packages& pk);

// The junction flows in the form the channel budget saves them: with
// header_option 0 a header (step, period, times, label, junctions), the
// link dimension and one record per junction; otherwise one 1-D budget
// record of all values. Another label stops the run.
void read_saved_junction_flows(int unit, int list_unit, int header_option, int junctions, int junction_dim,
                               int links, std::span<float> flows);

// Hands the total of each node to the list entries at that node: where
// several entries share a node, in proportion to their input rates when
// these do not cancel, else all to the first. `node_of(e)` is 0 for an entry
// that takes nothing.
template <class NodeOf, class RateOf, class Store>
void share_node_totals(int count, std::span<const float> totals, NodeOf node_of, RateOf rate_of, Store store) {
    for (int e = 1; e <= count; ++e) {
        const int node = node_of(e);
        if (node <= 0) {
            store(e, 0.0f);
            continue;
        }
        double sum = 0.0;
        int first = 0;
        for (int o = 1; o <= count; ++o)
            if (node_of(o) == node) {
                sum += rate_of(o);
                if (first == 0) first = o;
            }
        const float total = totals[static_cast<std::size_t>(node - 1)];
        if (sum != 0.0) store(e, static_cast<float>(static_cast<double>(total) * rate_of(e) / sum));
        else store(e, e == first ? total : 0.0f);
    }
}

}  // namespace pelorin

#pragma once
// Iteration and time-step reports: the console summary written after every
// flow or transport iteration, and the listing tables of the largest
// overland and channel head change of every iteration of a step.
#include <cstdint>
#include <span>

namespace pelorin {

// The per-iteration largest changes of each domain, entry i-1 for iteration
// i, with their locations: 3 integers per iteration for the cells (layer,
// row, column), 2 for the overland nodes (row, column), 1 for the channel
// nodes (segment) and 2 for the multi-node-well nodes (row, column). The
// arrays of a domain that is off may be empty.
struct IterationChanges {
    std::span<const float> cell;
    std::span<const std::int32_t> cell_location;
    std::span<const float> olf;
    std::span<const std::int32_t> olf_location;
    std::span<const float> chf;
    std::span<const std::int32_t> chf_location;
    std::span<const float> wl5;
    std::span<const std::int32_t> wl5_location;
};

// Counters shown only in transport mode.
struct TransportIterationInfo {
    int outer_iteration = 0;
    int outer_limit = 0;
    int species = 0;
    int species_count = 0;
};

constexpr int STEP_SUMMARY_FLOW = 0;
constexpr int STEP_SUMMARY_TRANSPORT = 1;

// Console report of iteration `iteration` (1-based): an empty line, the
// heading of the period and the step (mode 0 flow, 1 transport; any other
// mode writes the empty line only), then the table of the domain whose change
// is largest in absolute value, ties going to the first of cells, overland,
// channels, wells. A domain counts as on when OLF_NODE_COUNT, MXCHN or the
// multi-node-well unit is above 0; a domain that is off counts as a change of
// 0. Writes nothing on the listing; write failures are not reported.
void UTIL_PRINT_STEP_SUMMARY(int KPER, float PERLEN, int iteration_limit, int KSTP, double DELT,
                             double PERTIM, double TOTIM, int iteration,
                             const IterationChanges& changes, int wl5_unit, int OLF_NODE_COUNT,
                             int MXCHN, int mode, const TransportIterationInfo& transport = {});

// Listing tables of the largest overland head change (with its row and
// column) and the largest channel head change (with its segment) of
// iterations 1..n, five to a line; the overland table only when
// OLF_NODE_COUNT is above 0, the channel table only when MXCHN is above 0.
// MXITER is not used. A failed write writes "Error: in writing the output
// file" on the console and stops the run.
void UTIL_PRINT_SURFACE_HEAD_CHANGE(std::span<const float> olf_change,
                                    std::span<const std::int32_t> olf_node,
                                    std::span<const float> chf_change,
                                    std::span<const std::int32_t> chf_node, int n, int MXITER,
                                    int unit, int MXCHN, int OLF_NODE_COUNT);

}  // namespace pelorin

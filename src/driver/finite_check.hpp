#pragma once
// The one check that a run never goes on, or ends as a success, with a value
// that is not a finite number. The driver calls it after the solution of a
// step's attempt, after the budget phase and after the per-step transport,
// and the pipe solver checks its node system before each factorisation; a
// value that is NaN or infinite stops the run as a failed step.
#include <optional>
#include <span>
#include <string>

#include "basic/shared_data.hpp"
#include "conduits/cfp1_data.hpp"
#include "lakes/lak2/lak2.hpp"
#include "streams/str1/str1.hpp"

namespace pelorin {

// The first value found that is not a finite number: what it is, where it
// is and the value itself.
struct NonFiniteValue {
    // For example "GROUNDWATER HEAD", "CONDUIT FLOW" or, for a budget entry,
    // "BUDGET ENTRY WELLS RATE OUT".
    std::string domain;
    // For example "LAYER 1, ROW 2, COLUMN 3", "TUBE 4", "SEGMENT 2, REACH 1"
    // or "LAKE 2";
    // empty for a budget entry.
    std::string node;
    double value = 0.0;
};

// Scans, in this order: the heads of the grid cells, the overland and
// channel stages and the multi-node-well heads (HNEW); with pipes, the
// conduit node heads, the tube flows and the tube Reynolds numbers; with a
// stream package, reach by reach in routing order, the inflow, depth (the
// streamflow-routing packages), stage, leakage and outflow of each reach;
// with a lake package, the stage of every lake, then (lakes of version 3)
// its volume; in runs with transport, the concentrations of every species at every
// node; the entries of the volumetric budget table and the rates and
// volumes of the pipe budget. Arrays that the run does not hold are passed
// over.
std::optional<NonFiniteValue> find_non_finite(SharedData& s, const ConduitData& conduits,
                                              const Str1Package& reach_list_streams, const Lak2Package& lakes_v2);

// The stop line of a value that is not finite: the domain, the value, the
// node (when there is one), the time step and the stress period.
std::string non_finite_message(const SharedData& s, const NonFiniteValue& v);

// Stops the run with exit status 2 on the value `v`: its line, after a
// blank line, goes to the listing and to the console.
[[noreturn]] void stop_not_finite(SharedData& s, const NonFiniteValue& v);

// Stops the run with exit status 2 when find_non_finite finds a value.
void stop_if_not_finite(SharedData& s, const ConduitData& conduits, const Str1Package& reach_list_streams,
                        const Lak2Package& lakes_v2);

// Before the pipe node system of an iteration is factored: when its matrix
// `a` (order n, leading dimension n, a row per node) holds a value that is
// not finite, the run stops as a failed step. The line names the first
// conduit node head (of the n the system is built at) that is not finite,
// the cause of such a matrix; with every head finite, the node whose
// equation holds the value. A finite matrix passes, singular or not.
void stop_if_pipe_system_not_finite(SharedData& s, const ConduitData& conduits, std::span<const double> a, int n);

}  // namespace pelorin

#pragma once
// Subsidence, version 1: water released from and taken into compressible
// fine-grained interbeds inside the aquifer layers, and the compaction and
// land subsidence it causes. Two kinds of interbed systems, each in one
// model layer:
//   - no-delay systems follow the aquifer head at once, elastic at or above
//     their preconsolidation head and virgin below it (the arithmetic of
//     interbed_kernels.hpp, shared with the interbed-storage package);
//   - delay systems drain slowly: every cell with RNB of 1 or more carries a
//     string of NN nodes over half of one representative bed (node 1 half a
//     spacing from the aquifer, node NN on the bed's centre plane) whose
//     heads follow the aquifer head by one-dimensional diffusion.
//
// Unlike the other packages, all data live in this struct, not in the
// workspaces. Per-system arrays hold NRC = NCOL x NROW values per system,
// column fastest; system k (1-based) starts at (k - 1) NRC. String nodes are
// numbered by delay system, row, column over the cells whose RNB is 1 or
// more, NN consecutive nodes per cell, node 1 first; inactive cells keep
// their nodes.
//
// The restart file of the delay beds (a data file of the name file, framed
// as it was opened): the node count (one 4-byte integer), the string heads,
// the string preconsolidation heads (4-byte reals in node order).
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "basic/shared_data.hpp"
#include "basic/step_state.hpp"
#include "utilities/input_checks.hpp"

namespace pelorin {

// The items of the package file with a physical domain, checked where they
// are read; arrays are named by their listing headings. A relaxation of 0
// means 1; the string solution diverges outside (0, 2]. The zone properties
// are divisors and pivots of the bed strings; a bed thickness is checked
// where RNB is 1 or more, the only cells with a string.
namespace sub1_items {
inline constexpr InputItem SUB_ZONE_COUNT{"SUB_ZONE_COUNT", at_least(1)};
inline constexpr InputItem NN{"NN", at_least(2)};
inline constexpr InputItem SUB_DELAY_RELAXATION{"SUB_DELAY_RELAXATION", between(0.0, 2.0)};
inline constexpr InputItem BEDS{"NUMBER OF BEDS IN SYSTEM", any_finite()};
inline constexpr InputItem PRECONSOLIDATION_HEAD{"PRECONSOLIDATION HEAD", any_finite()};
inline constexpr InputItem ELASTIC_STORAGE{"ELASTIC INTERBED STORAGE", not_negative()};
inline constexpr InputItem VIRGIN_STORAGE{"VIRGIN INTERBED STORAGE", not_negative()};
inline constexpr InputItem STARTING_COMPACTION{"STARTING COMPACTION", any_finite()};
inline constexpr InputItem ZONE_CONDUCTIVITY{"HYDRAULIC CONDUCTIVITY", positive()};
inline constexpr InputItem ZONE_ELASTIC_STORAGE{"ELASTIC SPECIFIC STORAGE", positive()};
inline constexpr InputItem ZONE_INELASTIC_STORAGE{"INELASTIC SPECIFIC STORAGE", positive()};
inline constexpr InputItem DELAY_STARTING_HEAD{"DELAY STARTING HEAD", any_finite()};
inline constexpr InputItem DELAY_PRECONSOLIDATION_HEAD{"DELAY PRECOLSOL. HEAD", any_finite()};
inline constexpr InputItem DELAY_COMPACTION{"DELAY INITIAL COMPACTION", any_finite()};
inline constexpr InputItem DELAY_THICKNESS{"DELAY INTERBED THICKNESS", positive()};
inline constexpr InputItem ALL[] = {SUB_ZONE_COUNT,       NN,
                                    SUB_DELAY_RELAXATION, BEDS,
                                    PRECONSOLIDATION_HEAD, ELASTIC_STORAGE,
                                    VIRGIN_STORAGE,       STARTING_COMPACTION,
                                    ZONE_CONDUCTIVITY,    ZONE_ELASTIC_STORAGE,
                                    ZONE_INELASTIC_STORAGE, DELAY_STARTING_HEAD,
                                    DELAY_PRECONSOLIDATION_HEAD, DELAY_COMPACTION,
                                    DELAY_THICKNESS};
}  // namespace sub1_items

struct Sip1Package;

struct Sub1Package {
    int unit = 0;   // package file (slot SUB)

    // First record, in record order.
    int SUB_CBC_UNIT = 0;
    int SUB_OC_RECORD_COUNT = 0;      // NPER under adaptive time stepping
    int SUB_ND_SYSTEM_COUNT = 0;
    int SUB_DELAY_SYSTEM_COUNT = 0;
    int SUB_ZONE_COUNT = 0;
    int NN = 0;
    float SUB_HEAD_ACCELERATION = 0.0f;
    float SUB_DELAY_RELAXATION = 1.0f;  // 0 in the input means 1
    int SUB_MIN_STRING_ITERATIONS = 0;
    int SUB_RESTART_SAVE_UNIT = 0;
    int SUB_RESTART_READ_UNIT = 0;

    int nrc = 0;                      // cells of one layer
    int SUB_DELAY_NODE_COUNT = 0;
    bool adaptive = false;            // adaptive time stepping on: one output slot per period

    // No-delay systems.
    std::vector<int> SUB_ND_LAYER;
    std::vector<float> SUB_ND_PRECONSOLIDATION_HEAD;
    std::vector<float> SUB_ND_ELASTIC_STORAGE;   // times the cell area after input
    std::vector<float> SUB_ND_VIRGIN_STORAGE;    // times the cell area after input
    std::vector<float> SUB_ND_COMPACTION;
    std::vector<int> SUB_ND_LAYER_SYSTEMS;       // scratch of the critical-head output
    // The storage range of the latest iteration of the step and its changes
    // (see interbed_iteration_range).
    std::vector<char> SUB_ND_ITERATION_RANGE;

    // Delay systems.
    std::vector<int> SUB_DELAY_LAYER;
    std::vector<float> RNB;
    std::vector<float> DZ;                       // node spacing after input
    std::vector<float> SUB_DELAY_COMPACTION;
    std::vector<std::int32_t> SUB_DELAY_ZONE;
    std::vector<float> SUB_ZONE_PROPERTIES;      // per zone: K, elastic Ss, inelastic Ss
    std::vector<float> SUB_DELAY_HEAD;
    std::vector<float> SUB_DELAY_HEAD_OLD;
    std::vector<float> SUB_DELAY_PRECONSOLIDATION_HEAD;
    // Per system: cumulative storage change, cumulative boundary flow (both
    // volumes), storage change rate and boundary flow rate of the last step.
    std::vector<std::array<float, 4>> SUB_DELAY_BUDGET;
    std::vector<float> SUB_STRING_DIAGONAL, SUB_STRING_OFFDIAGONAL, SUB_STRING_RHS;
    std::vector<float> SUB_STRING_TRIAL;         // heads of a string whose solution is settled again
    // Per string node, the storage range of its latest solution in the
    // step and its changes (see interbed_iteration_range).
    std::vector<char> SUB_DELAY_ITERATION_RANGE;
    // Per string node, the sign of its last move in the step (0 before its
    // first).
    std::vector<signed char> SUB_DELAY_LAST_MOVE;
    // Per system and cell, 1 once the string's settling has been reported
    // as unfinished in the step.
    std::vector<char> SUB_DELAY_UNSETTLED_REPORTED;
    bool SUB_HEAD_CHANGE_READY = false;

    // Output control.
    std::vector<std::string> SUB_OC_RECORDS;     // the records read, 200 characters each
    std::vector<std::string> oc_record_places;   // the file and line of each, for its refusals
    // 13 flags per time-step slot; the table grows by period, so any number
    // of steps has its slots.
    std::vector<std::array<bool, 13>> SUB_OC_FLAGS;
    std::vector<int> SUB_STEP_OFFSET;            // per period
    std::array<int, 6> SUB_PRINT_FORMAT{};
    std::array<int, 6> SUB_SAVE_UNIT{};
    std::vector<char> SUB_LAYER_FLAG;
    bool first_period_steady = false;

    // Index of cell c (1-based) of system k (1-based) in a per-system array.
    std::size_t at(int k, int c) const {
        return static_cast<std::size_t>(k - 1) * static_cast<std::size_t>(nrc) + static_cast<std::size_t>(c - 1);
    }
    // Flag f (1-based) of a slot; false for a slot no period has set.
    bool flag(int slot, int f) const {
        if (slot < 1 || slot > static_cast<int>(SUB_OC_FLAGS.size())) return false;
        return SUB_OC_FLAGS[static_cast<std::size_t>(slot - 1)][static_cast<std::size_t>(f - 1)];
    }
};

// Define pass: banner, package file, first record, layers of the systems,
// the RNB arrays and the node count; allocates every array. Stops on
// inconsistent counts, layers out of range and restart units not opened.
void SUB1_DEFINE(SharedData& s, Sub1Package& p);
// Read pass: the restart records (when a read unit is given), the no-delay
// arrays, the zone table, the delay arrays and the output-control records.
void SUB1_READ_STATIC(SharedData& s, Sub1Package& p);
// Start of a period: refuses a steady period after the first, fills the
// output flags of the period's slots and, after a steady first period,
// hands the steady heads to the interbeds.
void SUB1_READ_PERIOD(SharedData& s, Sub1Package& p, int iss_copy, int nstp_copy);
// Every flow iteration: the no-delay terms (implicit) and the release of the
// delay strings (explicit, each string solved against the aquifer head).
void SUB1_FORMULATE(SharedData& s, Sub1Package& p, const Sip1Package& sip);
// The package's part of the step state (basic/step_state.hpp): the heads of
// the delay strings, which the iterations solve from those of the step
// start, and the head changes of the last solver iteration that the first
// iteration of a step takes (SIP on).
void sub1_step_state(SharedData& s, Sub1Package& p, const Sip1Package& sip, StepState& state);
// The tridiagonal system of one string (NN values each from the pointers)
// into the work arrays: residual right-hand sides, so the solution is the
// head change. A node's storage is virgin where bit 0 of its `range` is
// set; without ranges, where its head lies below its preconsolidation head.
void SUB1_ASSEMBLE_STRING(Sub1Package& p, float boundary_head, float r, float conductance, float sse, float ssv,
                          float dz, const float* head, const float* head_old, const float* preconsolidation,
                          int nn, const char* range = nullptr);
// Thomas elimination of the work arrays in place; the head changes are left
// in SUB_STRING_RHS.
void SUB1_SOLVE_STRING(Sub1Package& p, int nn);
// Budget phase: the two budget terms and records, compaction, the delay
// systems' own budget, then the preconsolidation and string heads move on.
void SUB1_BUDGET(SharedData& s, Sub1Package& p);
// Output phase: subsidence, compaction, displacement, critical heads and the
// budget table of the delay systems, as the step's flags ask.
void SUB1_OUTPUT(SharedData& s, Sub1Package& p);
// End of the run: the restart records of the delay beds.
void SUB1_SAVE_RESTART(SharedData& s, Sub1Package& p);
void SUB1_DEALLOCATE(SharedData& s, Sub1Package& p);

}  // namespace pelorin

#pragma once
// Interbed storage, version 1: compressible fine-grained interbeds inside
// chosen model layers that drain at once with the aquifer head. Above the
// preconsolidation head they store and release water elastically; below it
// they compact inelastically with the virgin storage, and the
// preconsolidation head follows the lowest head reached. Compaction
// accumulates over the run; its sum over the interbed layers of a row and
// column is the land subsidence there.
//
// Four arrays of L x NRC 4-byte reals in X (L interbed layers, NRC = NCOL x
// NROW), one slab per interbed layer in layer order: preconsolidation head,
// elastic storage, virgin storage (both multiplied by the cell area after
// input), compaction. The package works in transient runs only; a steady
// definition cancels it, and a later steady period adds nothing and changes
// nothing of its state.
#include <array>
#include <vector>

#include "basic/shared_data.hpp"
#include "utilities/input_checks.hpp"

namespace pelorin {

// The four arrays of an interbed layer and the values they accept, named as
// their listing headings: the storage coefficients are never negative.
namespace ibs1_items {
inline constexpr InputItem PRECONSOLIDATION_HEAD{"PRECONSOLIDATION HEAD", any_finite()};
inline constexpr InputItem ELASTIC_STORAGE{"ELASTIC INTERBED STORAGE", not_negative()};
inline constexpr InputItem VIRGIN_STORAGE{"VIRGIN INTERBED STORAGE", not_negative()};
inline constexpr InputItem STARTING_COMPACTION{"STARTING COMPACTION", any_finite()};
inline constexpr InputItem ALL[] = {PRECONSOLIDATION_HEAD, ELASTIC_STORAGE, VIRGIN_STORAGE, STARTING_COMPACTION};
}  // namespace ibs1_items

struct IbsPackage {
    int unit = 0;   // package file (slot IBS)

    int IBS_CBC_UNIT = 0;              // above 0: cell-by-cell records saved here
    int IBS_OUTPUT_CONTROL_FLAG = 0;   // 1 or more: options record and per-step flag records are read
    std::vector<int> IBS_LAYER_FLAG;   // per layer; above 0 an interbed layer
    std::vector<int> interbed_layers;  // the model layers of the slabs, top down

    // Output options (0 unless the options record was read).
    int IBS_SUBSIDENCE_PRINT_CODE = 0, IBS_COMPACTION_PRINT_CODE = 0, IBS_CRITICAL_HEAD_PRINT_CODE = 0;
    int IBS_SUBSIDENCE_UNIT = 0, IBS_COMPACTION_UNIT = 0, IBS_CRITICAL_HEAD_UNIT = 0;

    // The step's output flags in the order of their record: ISUBPR, ICOMPR,
    // IHCPR, ISUBSV, ICOMSV, IHCSV; and the copy of the period's record kept
    // under adaptive time stepping.
    std::array<int, 6> flags{};
    std::array<int, 6> IBS_SAVED_FLAGS{};

    // Start offsets in X of the four arrays.
    int IBS_PRECONSOLIDATION_HEAD_AT = 1;
    int IBS_ELASTIC_STORAGE_AT = 1;
    int IBS_VIRGIN_STORAGE_AT = 1;
    int IBS_COMPACTION_AT = 1;

    // Per cell of every slab: the storage range of the latest iteration of
    // the step and its changes (see interbed_iteration_range).
    std::vector<char> IBS_ITERATION_RANGE;

    int slab_count() const { return static_cast<int>(interbed_layers.size()); }
    char& range_of(int slab, int in_layer, int nrc) {
        return IBS_ITERATION_RANGE[static_cast<std::size_t>(slab - 1) * static_cast<std::size_t>(nrc) +
                                   static_cast<std::size_t>(in_layer - 1)];
    }
    // One whole array (L x NRC values) at its offset.
    View<float> array(SharedData& s, int at) const;
    // Slab `slab` (1-based) of an array: NRC values, column fastest.
    View<float> slab(SharedData& s, int at, int slab) const;
};

// Define pass: banner, package file, cancellation in steady runs, first
// record, layer flags, reservation of the four arrays.
void IBS1_ALLOCATE(SharedData& s, IbsPackage& p);
// Read pass, after the flow package's static input: the four arrays of
// every interbed layer, preconsolidation heads lowered to the starting
// heads, storages turned into volumes per unit head, and the output options.
void IBS1_READ_STATIC(SharedData& s, IbsPackage& p);
// Every flow iteration: the interbed storage terms of the active cells.
void IBS1_FORMULATE(SharedData& s, IbsPackage& p);
// Budget phase, after the flow package's budget: the "INTERBED STORAGE"
// entry, its record, the nodal and zone flows, then the compaction and the
// preconsolidation heads of the converged step.
void IBS1_BUDGET(SharedData& s, IbsPackage& p);
// Output phase: the step's flags (defaults, flag records, adaptive time
// stepping), then the printed and saved subsidence, compaction and critical
// heads.
void IBS1_OUTPUT(SharedData& s, IbsPackage& p);

}  // namespace pelorin

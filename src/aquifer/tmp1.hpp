#pragma once
// Time-varying material properties, version 1: horizontal and vertical
// hydraulic conductivity, leakance and the primary and secondary storage
// coefficients of listed cells, scaled by factors interpolated in time. At
// every step the flow package's properties are rebuilt from the values it
// read at the start of the run, the listed cells are scaled, and the
// conductances and storage terms are recomputed (the barriers applied
// again); the water that the step's change of the storage coefficients
// takes up or gives off enters the cell equations and the storage budget.
//
// The package works beside the block-centred flow package in transient
// runs whose layers all have the codes 43 or 44, where every layer array of
// the flow package has one slab per layer.
//
// The times, the cells and the five factor tables live in X (8-byte times
// and factors, the factor series of a cell contiguous); the storage
// coefficients of the step start are kept on the heap.
#include <cstdint>
#include <vector>

#include "basic/shared_data.hpp"
#include "utilities/input_checks.hpp"

namespace pelorin {

// The factor series of a listed cell and the values they accept: a factor
// multiplies a property that is never negative. A factor of 0 (refused
// while the horizontal conductivity varies) switches the property off.
namespace tmp1_items {
inline constexpr InputItem HYD_COND_FACTOR{"HYD. COND. FACTOR", not_negative()};
inline constexpr InputItem VERTICAL_K_FACTOR{"VERTICAL K FACTOR", not_negative()};
inline constexpr InputItem LEAKANCE_FACTOR{"LEAKANCE FACTOR", not_negative()};
inline constexpr InputItem STORAGE_PRIMARY_FACTOR{"PRIMARY STORAGE FACTOR", not_negative()};
inline constexpr InputItem STORAGE_SECONDARY_FACTOR{"SECONDARY STORAGE FACTOR", not_negative()};
inline constexpr InputItem ALL[] = {HYD_COND_FACTOR, VERTICAL_K_FACTOR, LEAKANCE_FACTOR, STORAGE_PRIMARY_FACTOR,
                                    STORAGE_SECONDARY_FACTOR};
}  // namespace tmp1_items

struct Bcf4Package;
struct HfbPackage;

struct TmpPackage {
    int unit = 0;   // package file (slot TMP)

    int TMP1_TIME_COUNT = 0;
    int TMP1_PRINT_FLAG = 0;
    int TMP1_CELL_COUNT = 0;
    // Property switches, each on when above 0.
    int TMP1_HYD_COND_FLAG = 0, TMP1_VERTICAL_K_FLAG = 0, TMP1_LEAKANCE_FLAG = 0;
    int TMP1_STORAGE_PRIMARY_FLAG = 0, TMP1_STORAGE_SECONDARY_FLAG = 0;
    int TMP1_INTERVAL = 1;   // lower index of the interval found last

    // Offsets in X.
    int TMP1_TIMES_AT = 1;
    int TMP1_CELL_ROW_AT = 1, TMP1_CELL_COL_AT = 1, TMP1_CELL_LAYER_AT = 1;
    int TMP1_HYD_COND_FACTORS_AT = 1, TMP1_VERTICAL_K_FACTORS_AT = 1, TMP1_LEAKANCE_FACTORS_AT = 1;
    int TMP1_STORAGE_PRIMARY_FACTORS_AT = 1, TMP1_STORAGE_SECONDARY_FACTORS_AT = 1;

    // Run state.
    bool TMP1_ACTIVE = false;
    bool TMP1_STORAGE_PRIMARY_ACTIVE = false, TMP1_STORAGE_SECONDARY_ACTIVE = false;
    std::vector<float> TMP1_OLD_STORAGE_PRIMARY, TMP1_OLD_STORAGE_SECONDARY;   // per cell, when varying
    int saved_period = 0, saved_step = 0;   // step whose start coefficients are kept
    bool fail_allocation = false;           // test hook: the saved arrays cannot be had

    DoubleView TMP1_TIMES(SharedData& s) const;
    View<std::int32_t> TMP1_CELL_ROW(SharedData& s) const;
    View<std::int32_t> TMP1_CELL_COL(SharedData& s) const;
    View<std::int32_t> TMP1_CELL_LAYER(SharedData& s) const;
    // One factor table: TMP1_TIME_COUNT * TMP1_CELL_COUNT values, time fastest.
    DoubleView factors(SharedData& s, int at) const;
};

// Define pass, after the flow package: banner, package file, the checks of
// the flow package and its layer codes, the counts and switches, and the
// reservation. No cells cancel the package (slot TMP becomes 0).
void TMP1_ALLOCATE(SharedData& s, TmpPackage& p, const Bcf4Package& bcf);
// Read pass: the times (starting at 0, never decreasing), the cells and
// their factor series (none negative), with the optional listing.
void TMP1_READ_STATIC(SharedData& s, TmpPackage& p);
// End of the read pass: the package joins the storage budget and keeps the
// storage coefficients of the cells.
void TMP1_PREPARE_BUFFERS(SharedData& s, TmpPackage& p, Bcf4Package& bcf);
// Every attempt of a time step: keeps the storage coefficients the last
// accepted step ended with; a repeated attempt of the same step keeps those.
void TMP1_SAVE_STORAGE(SharedData& s, TmpPackage& p);
// Right after: factors at TOTIM, properties rebuilt and scaled, the flow
// package's conductances and storage terms recomputed, barriers applied.
void TMP1_ADVANCE(SharedData& s, TmpPackage& p, Bcf4Package& bcf, HfbPackage& hfb);
// Every flow iteration, after the flow package: (b x ds) / DELT into RHS of
// every active cell, b the saturated thickness at the step start and ds the
// step's change of the storage terms.
void TMP1_FORMULATE_STORAGE_CHANGE(SharedData& s, TmpPackage& p);
// Called by the flow package's budget for an active variably saturated cell
// n: removes from the step's released volume v exactly the water that the
// iteration term took into storage.
void TMP1_BUDGET_STORAGE_CHANGE(SharedData& s, const TmpPackage& p, int n, double& v);

}  // namespace pelorin

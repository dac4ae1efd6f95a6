#pragma once
// General finite-difference flow, version 1: the cell equations of the
// subsurface grid from interblock conductances and storage capacities given
// directly, the alternative to the block-centred flow package.
//
// Layer codes (LAYCON): 0 fixed conductances; 1 (layer 1 only) conductances
// per unit of saturated thickness times the mean thickness above BOTTOM;
// 2 fixed conductances with a TOP, below which the secondary capacity holds
// and the flow from the layer above is driven by the top; 3 both. Any other
// code is refused.
//
// Where the arrays live. STORAGE_PRIMARY (every layer, transient runs only),
// STORAGE_SECONDARY and TOP (one slab per layer of code 2 or 3), BOTTOM (one
// slab per layer of code 1 or 3) are the shared flow arrays of SharedData,
// with NTOP and NBOT counting their slabs; BCF4_TOP_SLAB, BCF4_BOTTOM_SLAB and
// BCF4_SECONDARY_SLAB give a layer's slab while this package is on. The two
// per-thickness arrays, one slab per layer of code 1 or 3, are this
// package's own. Capacities are volumes per unit change of head.
//
// A convertible cell whose saturated thickness reaches 0 goes dry for good
// (IBOUND 0, HNEW 1.0E30), constant-head cells too.
#include "basic/shared_data.hpp"
#include "basic/slots.hpp"
#include "utilities/input_checks.hpp"

namespace pelorin {

// The items of the package file and the values they accept, checked where
// they are read; arrays are named by their listing headings. A conductance
// or capacity of 0 means none.
namespace gfd1_items {
inline constexpr InputItem DELR{"DELR", positive()};
inline constexpr InputItem DELC{"DELC", positive()};
inline constexpr InputItem STORAGE_PRIMARY{"PRIMARY STORAGE CAPACITY", not_negative()};
inline constexpr InputItem COND_ROW_PER_THICKNESS{"COND/THICK ALONG ROWS", not_negative()};
inline constexpr InputItem COND_COL_PER_THICKNESS{"COND/THICK ALONG COLS", not_negative()};
inline constexpr InputItem BOTTOM{"BOTTOM", any_finite()};
inline constexpr InputItem COND_ROW{"CONDUCTANCE ALONG ROWS", not_negative()};
inline constexpr InputItem COND_COL{"CONDUCTANCE ALONG COLS", not_negative()};
inline constexpr InputItem COND_VERT{"VERTICAL CONDUCTANCE", not_negative()};
inline constexpr InputItem STORAGE_SECONDARY{"SEC. STORAGE CAPACITY", not_negative()};
inline constexpr InputItem TOP{"TOP", any_finite()};
inline constexpr InputItem ALL[] = {DELR,     DELC,     STORAGE_PRIMARY, COND_ROW_PER_THICKNESS,
                                    COND_COL_PER_THICKNESS, BOTTOM, COND_ROW, COND_COL, COND_VERT,
                                    STORAGE_SECONDARY, TOP};
}  // namespace gfd1_items

struct GfdPackage {
    int unit = 0;                        // package file (slot GFD)
    int GFD1_BUDGET_UNIT = 0;            // > 0 records; < 0 constant-head flows listed; 0 neither
    int COND_ROW_PER_THICKNESS_AT = 1;   // NBOT slabs of X
    int COND_COL_PER_THICKNESS_AT = 1;   // NBOT slabs of X
    int elements_reserved = 0;           // X elements this package reserved

    View<float> COND_ROW_PER_THICKNESS(SharedData& s) const;
    View<float> COND_COL_PER_THICKNESS(SharedData& s) const;
};

// True when the general finite-difference package is the flow package of the run.
inline bool gfd1_is_flow_package(const SharedData& s) { return s.iunit(slots::GFD) >= 1; }

// Define pass, right after the block-centred package's place: banner, first
// record (ISS, budget unit), layer codes and their table, the slab counts
// and the reservation of the six arrays. Sets ISS and FLOW_DEFINED_STEADY.
// Stops on more than 1000 layers, a code other than 0 to 3, code 1 below
// layer 1, and a run with transport (this package hands transport no flows).
void GFD1_ALLOCATE(SharedData& s, GfdPackage& p);
// Read pass, right after the basic model's static input: cell widths, the
// per-layer arrays, then GFD1_ELIMINATE_NODES. curvilinear_grid_flag
// nonzero reads DELR and DELC as layer arrays. Stops when the Newton option
// of the global system is on (its terms need the block-centred arrays).
void GFD1_READ_STATIC(SharedData& s, GfdPackage& p, int curvilinear_grid_flag = 0);
// Cuts the conductances around inactive cells and eliminates every cell
// whose conductances to its neighbours inside the grid are all 0.
void GFD1_ELIMINATE_NODES(SharedData& s, GfdPackage& p);

// Every flow iteration: conductances of the convertible layers, storage
// terms of a transient step, and the correction of the vertical flow into
// cells of code 2 or 3 below their top.
void GFD1_FORMULATE(SharedData& s, GfdPackage& p);
// The thickness and conductance sweeps of layer k (code 1 or 3), with its
// BOTTOM slab and its TOP slab (-1 when it has none).
void GFD1_CONVERTIBLE_LAYER(SharedData& s, GfdPackage& p, int k, int bottom_slab, int top_slab);

// Budget phase: "         STORAGE" and "   CONSTANT HEAD" entries, the
// constant-head listing, and with cell-by-cell saving on the full records.
void GFD1_BUDGET(SharedData& s, GfdPackage& p);
// The constant-head flows, their listing or record, and their budget entry.
void GFD1_CONSTANT_HEAD_FLOWS(SharedData& s, GfdPackage& p, bool save);
// The face-flow records (right, front, lower).
void GFD1_FACE_FLOWS(SharedData& s, GfdPackage& p);

}  // namespace pelorin

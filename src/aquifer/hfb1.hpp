#pragma once
// Horizontal flow barriers, version 1: thin walls of low permeability
// between two horizontally adjacent cells of one layer. A barrier adds no
// term to the cell equations; it lowers the conductance of the face it sits
// on by putting a barrier conductance Cb = T * W in series with it, and an
// overland barrier closes one face of the overland grid.
//
// Layers whose face conductances are computed once (confined layers, and
// the base conductances of the variably saturated layers) get their
// barriers when the list is read and again after every rebuild of the
// conductances; convertible layers whose conductances follow the heads get
// them at every flow iteration, scaled by the saturated thickness.
//
// The subsurface list (5 reals per barrier: IROW1, ICOL1, IROW2, ICOL2 as
// whole numbers, then the characteristic) and the overland list (4 per
// barrier) live in X. The barriers of layer 1 come first, then those of
// layer 2 and so on; HFB1_LAYER_COUNT says how many each layer has.
//
// Cell tops and bottoms are found through the slab functions of the flow
// package that is on (block-centred or general finite-difference; the
// latter's layers all have averaging code 0).
#include <string>
#include <vector>

#include "basic/shared_data.hpp"
#include "utilities/input_checks.hpp"

namespace pelorin {

// The barrier characteristic and the values it accepts, named as the
// listing heads it: per unit width a transmissivity in layers of type 0, 2
// and 4, a hydraulic conductivity in layers of type 1 and 3. A
// characteristic of 0 closes the face.
namespace hfb1_items {
inline constexpr InputItem TRANSMISSIVITY_PER_WIDTH{"TRANSMIS./WIDTH", not_negative()};
inline constexpr InputItem HYD_COND_PER_WIDTH{"HYD. COND./WIDTH", not_negative()};
inline constexpr InputItem ALL[] = {TRANSMISSIVITY_PER_WIDTH, HYD_COND_PER_WIDTH};
}  // namespace hfb1_items

struct HfbPackage {
    int unit = 0;                    // package file (slot HFB)
    int NHFB = 0;                    // subsurface barrier slots reserved
    int NHFBOL = 0;                  // overland barriers
    int HFB1_BARRIERS_AT = 1;        // 5 * NHFB elements of X
    int HFB1_OLF_BARRIERS_AT = 1;    // 4 * NHFBOL elements of X
    std::vector<int> HFB1_LAYER_COUNT;   // barriers read per layer (a negative count kept as 0)
    // The file and line of every barrier record, in list order, which the
    // refusals of a location name once the whole list has been read.
    std::vector<std::string> barrier_places;
    std::vector<std::string> overland_places;

    View<float> HFB1_BARRIERS(SharedData& s) const;
    View<float> HFB1_OLF_BARRIERS(SharedData& s) const;
};

// Define pass: banner, package file, the two counts, the reservation of
// both lists. Negative counts, and overland barriers in a run without
// overland flow, stop the run.
void HFB1_ALLOCATE(SharedData& s, HfbPackage& p);
// Read pass, after the flow package's static input: the barriers of every
// layer and the overland barriers, listed as read, then HFB1_APPLY_BARRIERS.
// More barriers than NHFB, rows or columns outside the grid and a negative
// characteristic stop the run.
void HFB1_READ_STATIC(SharedData& s, HfbPackage& p);
// Puts every barrier's cells in order (smaller row and column first), checks
// that the two cells are neighbours in one row or one column, and applies
// the barriers of the layers whose conductances are not recomputed at each
// iteration. Every location error is listed, each after the file and the
// line of its barrier's record; then the run stops.
void HFB1_APPLY_BARRIERS(SharedData& s, HfbPackage& p);
// Every flow iteration, after the flow package's formulation and before the
// overland formulation: the barriers of the convertible layers on the
// conductances just recomputed from the heads, and the faces of the overland
// barriers closed in the overland package's static face factors
// (OLF_FRICTION_X toward the next column, OLF_FRICTION_Y toward the next
// row). The overland package recomputes those factors at its period input,
// so they are closed again at every iteration. A run without overland flow
// has no overland barriers and passes empty views.
void HFB1_FORMULATE(SharedData& s, HfbPackage& p, DoubleView olf_friction_x, DoubleView olf_friction_y);

// The overland part of the formulation: every overland barrier closes the
// face right of the lower column (pair in one row) in face_x, or below the
// lower row (pair in one column) in face_y, one 8-byte value per overland
// node; a pair in two rows and two columns closes nothing. A pair naming one
// node twice is refused, naming the file and the line of its record:
// " File m.hfb, line 9: WRONG ENTRY IN HFB PACKAGE".
void hfb1_close_overland_faces(SharedData& s, HfbPackage& p, DoubleView face_x, DoubleView face_y);

}  // namespace pelorin

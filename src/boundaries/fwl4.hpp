#pragma once
// Fractured wells: open bores from layer LSTART down to layer LEND of one
// grid column. A bore joins its layers as an extra vertical conductance
// (added to COND_VERT of the upper cell in every formulation and taken out
// again before the next one and before the end-of-step budgets), stores
// water in its own volume, and takes or delivers the well's rate in one
// cell, an extraction fading out as the head nears the bore bottom.
//
// Row i of FWL4_LIST (4-byte reals in X, 1-based columns): 1 LSTART, 2 LEND,
// 3 row, 4 column, 5 bore bottom less DATUM_ADJUSTMENT, 6 radius, 7 rate Q
// (> 0 into the aquifer), 8 specific storage of the bore; in transport runs
// 9 the well's flow of the last budget pass and 10 .. 9 + NSPECI the
// injected concentrations; then the auxiliary values and, with CBCALLOCATE,
// one unused column.
//
// The per-well, per-layer arrays (NLAY x MXFWEL, layer fastest) follow the
// list in X: the bore conductances, the saved COND_VERT, the layer fluxes
// (cell-by-cell unit -1 only) and the bottom-face flows (transport runs).
// The counts that other subsystems read (MXFWEL, the well count, the row
// length, the list offset, FCONST) are shared data, so that the Newton terms
// and transport reach the list through the accessors below.
#include <array>
#include <functional>
#include <string>
#include <string_view>

#include "basic/shared_data.hpp"
#include "basic/step_state.hpp"
#include "utilities/input_checks.hpp"

namespace pelorin {

// The items whose values have a physical domain: the bore conductance
// constant and a bore's storage are not negative, its radius is above 0.
namespace fwl4_items {
inline constexpr InputItem FCONST{"FCONST", not_negative()};
inline constexpr InputItem RADIUS{"RADIUS", positive()};
inline constexpr InputItem SP_STRG{"SP STRG", not_negative()};
inline constexpr InputItem ALL[] = {FCONST, RADIUS, SP_STRG};
}  // namespace fwl4_items

struct FracturedWellPackage {
    int unit = 0;                   // package file (slot FWL)
    int FWL4_MASS_FLUX_UNIT = 0;    // transport runs: > 0 save, < 0 print
    int PACKAGE_FREE_FLAG = 0;      // period input in free words
    int NO_PRINT_FLAG = 0;          // period input not echoed
    int CBC_ALLOCATE_FLAG = 0;
    int AUX_COUNT = 0;
    std::array<std::string, 5> AUX_NAMES;   // 16 characters each
    // 1-based X offsets of the per-well, per-layer arrays.
    int BORE_CONDUCTANCE_AT = 1, SAVED_COND_VERT_AT = 1, LAYER_FLUX_AT = 1, BOTTOM_FACE_FLOW_AT = 1;
    bool layer_flux_reserved = false, bottom_face_reserved = false;
    // True from a formulation that added bores to COND_VERT until the
    // restore that takes them out again.
    bool bores_in_place = false;

    // Element (k, i): layer k of well i.
    float& bore_conductance(SharedData& s, int k, int i) const { return at(s, BORE_CONDUCTANCE_AT, k, i); }
    float& saved_cond_vert(SharedData& s, int k, int i) const { return at(s, SAVED_COND_VERT_AT, k, i); }
    float& layer_flux(SharedData& s, int k, int i) const { return at(s, LAYER_FLUX_AT, k, i); }
    float& bottom_face_flow(SharedData& s, int k, int i) const { return at(s, BOTTOM_FACE_FLOW_AT, k, i); }

private:
    static float& at(SharedData& s, int start, int k, int i) {
        return s.ws.x_real(start + (i - 1) * s.NLAY + (k - 1), 1)(1);
    }
};

// Define pass, slot FWL: banner, first record and options, units, the
// list and the per-layer arrays reserved in X.
void FWL4_ALLOCATE(SharedData& s, FracturedWellPackage& p);
// Start of every stress period: the count (negative: the wells are kept)
// and the rows, echoed and checked.
void FWL4_READ_PERIOD(SharedData& s, FracturedWellPackage& p);
// Takes the bores out of COND_VERT again: every flow iteration before the
// aquifer formulation, and after convergence before the budgets. Writes
// back the values the last formulation found, and only while its bores are
// in place, so a rebuild of COND_VERT in between is never undone.
void FWL4_SPREAD_TO_GRID(SharedData& s, FracturedWellPackage& p);
// The package's part of the step state (basic/step_state.hpp): whether the
// bores stand in COND_VERT. A step starts with them out, so a repeat that
// takes COND_VERT back to the step start takes them out too, and its first
// iteration writes back no value of the failed attempt.
void fwl4_step_state(FracturedWellPackage& p, StepState& state);
// Every flow iteration after the aquifer formulation: bore conductances into
// COND_VERT, buoyancy, bore storage and the well rates.
void FWL4_FORMULATE(SharedData& s, FracturedWellPackage& p);
// End of a converged step: the "     FWL STORAGE" and " FRACTURED WELLS"
// entries (both in every step while the package is on), their records or
// the printed rates, then the flows down the bores.
void FWL4_BUDGET(SharedData& s, FracturedWellPackage& p);
// The well rates alone: the flow-only passes of density-coupled runs
// (BUDGET_PASS_FLAG 0: no entry, no record, no print) and the budget phase.
void FWL4_BUDGET_FLOWS(SharedData& s, FracturedWellPackage& p);
// Flows down the bores between consecutive layers: BUFF, the nodal balance,
// the zone pair flows, the transport table, and the "FLOW FWL BOT FCE"
// record when `save` and `output` are both set.
void FWL4_BUDGET_BOTTOM_FACE(SharedData& s, FracturedWellPackage& p, bool save, bool output);
// Cell-by-cell unit -1 and a print step: per well its rate, head and the
// contribution of each of its layers.
void FWL4_PRINT_LAYER_FLUXES(SharedData& s, FracturedWellPackage& p);

// The fractured-well list as transport and the Newton terms read it:
// FWL4_WELL_COUNT rows of FWL4_ROW_LENGTH reals (layout above).
View<float> FWL4_LIST(SharedData& s);
int FWL4_WELL_COUNT(const SharedData& s);
int FWL4_ROW_LENGTH(const SharedData& s);

}  // namespace pelorin

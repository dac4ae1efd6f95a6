#pragma once
// Transient leakage, version 1: confining units between two model layers
// that have no cells of their own. Each unit lies below a named layer and
// above the next; over every cell it has a vertical conductivity K', a
// thickness b' and a specific storage Ss'. The flow at the unit's top and
// base is the steady leakage of a bed of conductance C = (K'/b') x area plus
// a transient part that remembers the past heads on both sides: a sum of
// decaying exponentials in the unit's dimensionless time t K' / (b'^2 Ss'),
// one running value per cell, face and term (the M1 series for a face's own
// head, a two-term cross series for the head on the far side). A step thus
// costs the same work whatever the length of the history.
//
// Fourteen arrays of 4-byte reals in X, in this order (n unit cells = NCOL x
// NROW x TLK_UNIT_COUNT, M = TLK_TERM_COUNT): bed conductance, time factor
// (1 / diffusion time), cross and self coefficients h and g, top and base
// history terms l and mb (n each), the M1 coefficients and exponents and the
// cross ones (M, 2, M, 2), then the four history states: top M1 (n x M), top
// cross (2n), base M1 (n x M), base cross (2n). The states of one cell stand
// side by side; together the four are the body of the restart record.
//
// The package works in transient flow-only runs; a steady definition or a
// transport run cancels it. In a later steady period every unit acts as a
// steady bed and its history rests. Each attempt of a step starts from the
// history of the last accepted (budgeted) step, so a cut step or a repeated
// pass leaves nothing of its rejected attempts behind.
#include <vector>

#include "basic/shared_data.hpp"

namespace pelorin {

struct TlkPackage {
    int unit = 0;   // package file (slot TLK)

    int TLK_UNIT_COUNT = 0;
    int TLK_CBC_UNIT = 0;            // above 0: the three records are saved here
    int TLK_TERM_COUNT = 3;          // terms of the M1 series, 2 to 5
    int TLK_RESTART_SAVE_UNIT = 0;   // above 0: restart record written at the end of the run
    int TLK_RESTART_READ_UNIT = 0;   // above 0: restart record read in the read pass
    float TLK_PREVIOUS_DELT = 0.0f;  // the step length the history update last used
    // The history clock itself is SharedData::TLK_CLOCK (the driver sets it
    // after a restart of adaptive time stepping).

    std::vector<int> TLK_LAYER_ABOVE;        // per unit, the layer directly above it
    std::vector<int> TLK_CONVERTIBLE_LAYER;  // per layer, 1: the head below a unit is raised to its top

    // Start offsets in X.
    int TLK_BED_CONDUCTANCE_AT = 1, TLK_TIME_FACTOR_AT = 1, TLK_CROSS_COEF_AT = 1, TLK_SELF_COEF_AT = 1;
    int TLK_TOP_HISTORY_AT = 1, TLK_BASE_HISTORY_AT = 1;
    int TLK_SERIES_A_AT = 1, TLK_CROSS_A_AT = 1, TLK_SERIES_B_AT = 1, TLK_CROSS_B_AT = 1;
    int TLK_TOP_SERIES_AT = 1, TLK_TOP_CROSS_AT = 1, TLK_BASE_SERIES_AT = 1, TLK_BASE_CROSS_AT = 1;

    // The history of the last accepted step: clock, step length and the four
    // states (in their X order). Every advance starts from it.
    float accepted_clock = 0.0f;
    float accepted_previous_delt = 0.0f;
    std::vector<float> accepted_states;

    int cell_count(const SharedData& s) const { return s.cells_per_layer() * TLK_UNIT_COUNT; }
    // Values of the four history states, back to back.
    int state_count(const SharedData& s) const { return 2 * cell_count(s) * (TLK_TERM_COUNT + 2); }
    // A per-cell array (n values) at its offset.
    View<float> cells(SharedData& s, int at) const;
    // The four states as one block.
    View<float> states(SharedData& s) const;
};

// Define pass, after the flow package's define: banner, cancellation in
// steady or transport runs, first record, units and their files, the layers
// above the units, the convertible marks, the reservation.
void TLK1_ALLOCATE(SharedData& s, TlkPackage& p);
// Read pass, after the flow package's static input: the three arrays of each
// unit, the restart record (or a history at rest), the bed conductances and
// time factors, the series coefficients.
void TLK1_READ_STATIC(SharedData& s, TlkPackage& p);
// End of the run: the restart record, when a save unit is given.
void TLK1_SAVE_RESTART(SharedData& s, TlkPackage& p);
// Set-up of every attempt of a time step, with HNEW at the heads of the
// step start: the history update and the coefficients g, h, l, mb of the
// step; COND_VERT across the units takes the step's h.
void TLK1_ADVANCE(SharedData& s, TlkPackage& p);
// Every flow iteration, after the flow package and the barriers: the unit
// terms of the cells above and below each unit.
void TLK1_FORMULATE(SharedData& s, TlkPackage& p);
// Budget phase, before the flow package's budget: the "    C.B. STORAGE" and
// "    C.H. LEAKAGE" entries, the three records, COND_VERT across the units
// to 0; the step's history becomes the accepted one.
void TLK1_BUDGET(SharedData& s, TlkPackage& p);

// 1 - exp(-x) for x >= 0: a four-term polynomial up to 0.1, the exponential above.
float tlk1_one_minus_exp(float x);

}  // namespace pelorin

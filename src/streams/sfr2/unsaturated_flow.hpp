#pragma once
// Unsaturated flow beneath stream reaches: the seepage of a reach above the
// water table travels down to it as kinematic waves of water content, one
// profile per unsaturated cell across the stream's width, with the
// Brooks-Corey relations between water content and flux.
//
// Every cell of a reach owns UZ_WAVE_SLOTS / Z consecutive wave slots; wave
// 1 is the bottom of the profile (its depth the unsaturated thickness),
// waves 2..n are wetting fronts from the deepest to the shallowest. The
// wave arrays keep the reach index fastest: slot k of reach L is element
// (k - 1) * UZ_REACH_DIM + L. The stored copy (WAVE arrays) holds the
// profile at the end of the last completed step and is advanced only by
// the budget; the working copy (WORK arrays) is the formulation's scratch.
#include <cstdint>
#include <vector>

#include "basic/budget_warnings.hpp"
#include "basic/shared_data.hpp"
#include "streams/sfr2/reach_depth.hpp"
#include "streams/sfr2/sfr2.hpp"

namespace pelorin {

// Unsaturated properties of one reach.
struct UzSoil {
    double residual = 0.0, saturated = 0.0, epsilon = 0.0;   // θr, θs, ε
    float vertical_k = 0.0f;                                  // Ks
    double relative_saturation(double theta) const { return (theta - residual) / (saturated - residual); }
    double flux(double theta) const;                          // Ks Se^ε (0 for Se <= 0)
    double content(double q) const;                           // θr + (θs - θr) (q/Ks)^(1/ε)
    double characteristic_speed(double theta) const;          // Ks ε/(θs - θr) Se^(ε-1)
};

// One copy (stored or working) of the six wave fields of one reach, by
// absolute slot number (1-based).
struct UzWaveArrays {
    View<double> depth, content, flux, speed;
    View<std::int32_t> lead, trail;
    int reach = 1, reach_dim = 1;
    std::size_t at(int slot) const {
        return static_cast<std::size_t>(slot - 1) * static_cast<std::size_t>(reach_dim) +
               static_cast<std::size_t>(reach);
    }
};

// Every unsaturated-zone array of one reach, with the counts of the package.
struct UzReach {
    int reach = 1, reach_dim = 1;
    int cells = 1;            // UZ_WIDTH_CELLS
    int slots = 1;            // UZ_WAVE_SLOTS
    int trailing = 1;         // UZ_TRAILING_WAVES
    int sets = 1;             // UZ_WAVE_SETS
    UzSoil soil;
    UzWaveArrays stored, working;
    View<std::int32_t> wave_count;
    View<double> flow_width, cell_width, infiltration, old_rate, rate_to_wt, storage, storage_change;

    int slots_per_cell() const { return slots / cells; }
    int capacity() const { return trailing * sets; }
    int first_slot(int cell) const { return 1 + (cell - 1) * slots_per_cell(); }
    // Element of width cell j (1-based) in the per-cell arrays.
    std::size_t cell(int j) const {
        return static_cast<std::size_t>(j - 1) * static_cast<std::size_t>(reach_dim) +
               static_cast<std::size_t>(reach);
    }
    // The cell holds water: its stored bottom content above θr, or more than one wave.
    bool holds_water(int j) const {
        return stored.content(stored.at(first_slot(j))) > soil.residual || wave_count(cell(j)) > 1;
    }
};

UzReach uz_reach(SharedData& s, Sfr2Package& p, int reach);

// The zone beneath a reach as its streambed leakage sees it: Ks over the
// unsaturated area, the previous leakage, the tolerance max(5e-8,
// 1e-12/DELT) and the wave counts against the room left in the cells.
ReachUnsaturatedZone uz_leakage_zone(UzReach& r, double area, double previous_leakage, double delt);

// Spreads the seepage qs of a reach over its unsaturated cells as
// infiltration rates (and refreshes their volume widths); returns the
// number of wetted cells, left unchanged when there is nothing to spread.
int SFR2_UZ_INFILTRATION_SPLIT(UzReach& r, double qs, double qa, int icalc, float kb, double depth, double thickness,
                               float length, float psi, int wetted);

// The state of one cell's step, shared by the step and the routing.
struct UzStep {
    float dt = 0.0f;           // DELT as a 4-byte real
    int n = 1;                 // waves of the cell
    int first = 1;             // its first slot
    double D = 0.0, D0 = 0.0;  // unsaturated thickness now and at the start of the step
    double qin = 0.0, qo = 0.0;
    double V = 0.0;            // volume per unit area across the water table
    double t = 0.0, tol = 0.0;
    int trailing_flag = 0, early_exit = 0;
    double theta_b = 0.0, q_b = 0.0;   // bottom wave as the merges see it
};

// One cell's step on the given copy of the waves (both forms of the flow
// computation): the response to a moving water table, a new surface wave
// or trailing set for a changed rate, the routing, and the release of the
// water below a risen water table. Returns V. `meet` and `mark` are the
// routing's scratch arrays (at least UZ_WAVE_SLOTS entries).
double uz_cell_step(const UzReach& r, UzWaveArrays& w, UzStep& c, std::vector<double>& meet,
                    std::vector<std::int32_t>& mark);

// The trailing waves of a falling infiltration rate, into the slot the
// caller reserved (c.n counts it) and after.
void TRAILWAVE(const UzReach& r, UzWaveArrays& w, UzStep& c);

// Moves the cell's waves through the rest of the step.
void SFR2_UZ_ROUTE_WAVES(const UzReach& r, UzWaveArrays& w, UzStep& c, std::vector<double>& meet,
                         std::vector<std::int32_t>& mark);

// The formulation form for one cell: the per-cell step on the working copy.
double SFR2_UZFLOW_FORMULATE(const UzReach& r, UzStep& c, Sfr2Package& p);

// The budget form for a reach after the step has converged: advances the
// stored waves of its computed cells and sets the volume each sent to the
// water table. h is the head now, h0 the head at which the stored profile
// was last advanced; zb the streambed bottom and length the reach length.
void SFR2_UZFLOW_BUDGET(UzReach& r, Sfr2Package& p, double delt, double h, double h0, double zb, float length,
                        int icalc);

// The start state of the unsaturated zone beneath every reach (first
// period, and a transient period right after a steady one).
void SFR2_UZ_START_STATE(SharedData& s, Sfr2Package& p);

// Band depths and widths of an eight-point section cut into `cells` equal
// depth bands: band k's width is the wetted perimeter it adds.
struct BandTable {
    std::vector<float> depth, width;
};
BandTable SFR2_XSEC_WETTED_PERIMETER_TABLE(const float* section16, int segment, int cells);

// What the unsaturated budget of one reach hands back to the stream budget.
struct UzReachBudget {
    double recharge = 0.0;        // V, volume to the water table in the step
    double storage_change = 0.0;  // ΔS of the step
    double storage = 0.0;         // storage of the reach
    double cell_flow = 0.0;       // rate credited to the aquifer cell
};

// The unsaturated-zone budget of one reach in a transient step; adds the
// credit to `buff_cell` and the rate sums and updates SFR2_UZ_BUDGET.
UzReachBudget SFR2_UZ_BUDGET_REACHES(SharedData& s, Sfr2Package& p, int reach, double h, double h0, double f,
                                     double zb, float length, int icalc, float& buff_cell, double& rate_in,
                                     double& rate_out, int leakage_mode);

// The unsaturated-zone volumetric budget table on the listing file.
void SFR2_UZ_BUDGET_TABLE_PRINT(int kstp, int kper, const float* budget, int list_unit);
// The step's rates of that table as the budget warning judges them: the
// stream loss in, the recharge to ground water out, and the change in
// storage on the side its sign gives (a gain of storage goes out).
BalanceRates SFR2_UZ_BUDGET_RATES(const float* budget);

}  // namespace pelorin

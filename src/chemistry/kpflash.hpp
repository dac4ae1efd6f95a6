#pragma once
// Equilibrium flash of up to six NAPL-forming components among water (phase
// 1), gas (phase 2) and NAPL (phase 3) at one cell, with sorption on the
// solid. The water and gas saturations, the pressures and the water and gas
// densities stay fixed; the solver finds the NAPL saturation Sn and the NAPL
// mass fractions xn,i so that every component keeps the total mass it had on
// entry. Water and gas fractions follow from xn,i through the partition
// ratios, the NAPL density from the composition.
//
// Damped Newton on N = n + 1 unknowns (Sn, xn,1..xn,n) with a forward-
// difference Jacobian and an elimination without pivoting. Two equation sets:
// NAPL absent (Sn = 0 and the n mass balances) and NAPL present (the n mass
// balances and sum of xn,i = 1). Every solve starts on the absent set.
//
// All storage is fixed-size (7 unknowns, 49 entries); nothing is allocated
// per cell. One solve at a time.
#include <span>

#include "basic/workspace.hpp"

namespace pelorin {

constexpr int FLASH_MAX_COMPONENTS = 6;
constexpr int FLASH_MAX_UNKNOWNS = FLASH_MAX_COMPONENTS + 1;
constexpr int FLASH_MAX_ENTRIES = FLASH_MAX_UNKNOWNS * FLASH_MAX_UNKNOWNS;

// The state exchanged with the solver. Index 0 water, 1 gas, 2 NAPL.
struct FLASH_STATE {
    double density[3] = {};
    double pressure[3] = {};
    double saturation[3] = {};
    double fraction[FLASH_MAX_COMPONENTS][3] = {};  // per component: xw, xg, xn
};

// The Jacobian pattern, owned by the transport driver, which clears BUILT at
// every transport step; the first flash after that builds it. 1-based
// positions, as the elimination walks them.
struct FLASH_STRUCTURE {
    int BUILT = 0;
    int ROW_START[FLASH_MAX_UNKNOWNS + 1] = {};
    int COLUMN[FLASH_MAX_ENTRIES] = {};
    int DIAGONAL[FLASH_MAX_UNKNOWNS] = {};
    int ORDER[FLASH_MAX_UNKNOWNS] = {};
    int INVERSE_ORDER[FLASH_MAX_UNKNOWNS] = {};
};

// Iteration controls. Pairs are indexed by the kind of unknown: 0 the
// saturation, 1 a mass fraction.
struct FlashControls {
    int NITFLASH = 1;
    double increment[2] = {5e-6, 5e-6};   // forward-difference step
    double max_change[2] = {0.2, 0.2};    // FLASHVCH
    double tolerance[2] = {1e-10, 1e-10}; // FLASHTOL
    double min_relaxation = 0.2;          // FLASH_RELFAC
};

// The components and the cell's constants. `sorption` (e) is rewritten by
// every evaluation under Freundlich sorption (LINR 2 and above).
struct FlashMixture {
    int n = 0;                                          // components
    double pure_density[FLASH_MAX_COMPONENTS] = {};     // rho*_i
    float KNW[FLASH_MAX_COMPONENTS] = {};
    float KNG[FLASH_MAX_COMPONENTS] = {};
    double exponent[FLASH_MAX_COMPONENTS] = {};         // Freundlich n_i
    double sorption[FLASH_MAX_COMPONENTS] = {};         // e_i
    double porosity = 0.0;
    double sorption_multiplier = 1.0;                   // h
    double RHOWP = 1000.0;
    double P0 = 0.0;                                    // ATMGP, reference pressure
    double compressibility[3] = {};                     // water, gas, NAPL; kept, not used
    int LINR = 0;
    int IDENSAV = 0;                                    // 0 mass-fraction average, else specific volumes
    // Freundlich coefficients Kd of the component at `cell` (1-based):
    // KD(cell + (i-1) * stride). Read only with LINR 2 and above.
    View<float> KD;
    int stride = 0;
    int cell = 0;
};

// What the solver reports besides the updated state.
struct FlashResults {
    double gas_ratio[FLASH_MAX_COMPONENTS] = {};         // o_i of the last evaluation
    double solubility_ratio[FLASH_MAX_COMPONENTS] = {};  // t_i of the last evaluation
    double entry_total[FLASH_MAX_COMPONENTS] = {};       // M_i
    double exit_total[FLASH_MAX_COMPONENTS] = {};
    int iterations = 0;
    bool converged = false;
    // False when the elimination met a zero or non-finite pivot, or the
    // iterate became non-finite: the caller's state is then left as it came.
    bool finite = true;
};

// Solves the flash for `state` in place. More than six components stop the
// run with the two-line message on unit 6 (when the pattern is built); no
// convergence within NITFLASH iterations, and a broken elimination, write the
// one-line non-convergence message with the cell number on unit 6 and go on.
void KPFLASH(FLASH_STATE& state, const FlashControls& controls, FlashMixture& mix, FlashResults& results,
             FLASH_STRUCTURE& structure);

// Dependent quantities of a state from its NAPL fractions: rho_n (clamped to
// the range of the pure densities), rho_w = RHOWP, the water and gas
// fractions, the ratios t_i and o_i and the two partition ratios; e_i under
// Freundlich sorption. rho_g keeps its value.
void KPFLASH_MIXTURE_PROPERTIES(FLASH_STATE& state, FlashMixture& mix, int density_rule,
                                double* water_ratio, double* gas_partition, double* t, double* o);

// Jacobian values (row-major over the full pattern) and residual of the
// equation set `napl_absent` at `state`; the state is restored after every
// perturbation (its ratios and sorption coefficients are not).
void KPFLASH_ASSEMBLE_SYSTEM(FLASH_STATE& state, FlashMixture& mix, const FlashControls& controls,
                             const FLASH_STRUCTURE& structure, bool napl_absent, const double* entry_total,
                             double* jacobian, double* residual);

// Solves A d = R in place over the pattern, without pivoting. False when a
// pivot is zero or not finite, or the result is not finite.
bool kpflash_eliminate(const FLASH_STRUCTURE& structure, int unknowns, const double* jacobian,
                       const double* residual, double* step);

}  // namespace pelorin

#pragma once
// Kinetic reactions of the transported species (slot RCT): one of nine
// reaction modules applied cell by cell inside every outer transport
// iteration. Modules 1 and 2 are instantaneous reactions in closed form;
// modules 3 to 9 are rate equations integrated over the transport step with
// lsoda; modules 8 and 9 (several donors sharing five acceptors) exchange
// mass with three immobile pools in instantaneous steps around it.
//
// Each reacting domain (the mobile one and, in dual-domain runs, the
// immobile one) has its own options and arrays, reserved in X. Components
// of a domain: the NSPECI transported species, then its NIMSPCS immobile
// species. Cell arrays hold one column of cells per component or parameter.
#include <span>
#include <vector>

#include "basic/shared_data.hpp"
#include "basic/workspace.hpp"
#include "chemistry/lsoda.hpp"
#include "chemistry/rct1_capacity.hpp"
#include "utilities/input_checks.hpp"

namespace pelorin {

struct TransportPackage;
struct Packages;

// Options and arrays of one reacting domain (RCT1_DOMAIN_SET).
// The tolerances of the reaction input: those of the ODE integrator cannot
// be negative, and an outer-iteration tolerance is a closure, above 0.
// (The options, counts and flags have their own checks, with the layout.)
namespace rct1_items {
inline constexpr InputItem ABSOLUTE_TOL{"ABSOLUTE TOL", not_negative()};
inline constexpr InputItem RELATIVE_TOL{"RELATIVE TOL", not_negative()};
inline constexpr InputItem OUTER_TOL{"OUTER ITERATION CONCENTRATION TOLERANCE", positive()};
inline constexpr InputItem ALL[] = {ABSOLUTE_TOL, RELATIVE_TOL, OUTER_TOL};
}  // namespace rct1_items

struct ReactionDomainSet {
    int KINETICS = 0;          // module 1 to 9; 0 when the domain does not react
    int NRXNC = 0;             // uniform reaction parameters
    int NRXNV = 0;             // reaction parameters given per cell
    int MXOUTITR = 0;          // outer transport iterations the reactions want (merged)
    int NNOTCVR = 0;           // retries of non-convergent steps they want
    int NIMSPCS = 0;           // immobile species
    int RCT1_COMPONENT_COUNT = 0;   // NSPECI + NIMSPCS
    int cell_count = 0;        // SUBSURFACE_NODE_COUNT
    int varying_columns = 0;   // columns of RCT1_VARYING_PARAMS (0: the single value)
    int flag_slots = 100;      // 2000 in the mobile set of modules 8 and 9
    int outer_components = 1;  // tolerances of the outer test: components, or 1 with MXOUTIT < 3
    int history_iterations = 0;   // MXOUTIT when it is 3 or more, else 0

    // 1-based starts in X, in reservation order.
    int UNIFORM_PARAMS_AT = 1, VARYING_PARAMS_AT = 1, REACTION_CHANGE_AT = 1;
    int IMMOBILE_CONC_AT = 1, IMMOBILE_CONC_START_AT = 1, PARAM_FLAGS_AT = 1;
    int ATOL_AT = 1, RTOL_AT = 1, OUTER_TOL_AT = 1, OUTER_HISTORY_AT = 1, OUTER_HISTORY3_AT = 1;
    int OUTER_PREVIOUS_AT = 1;
    int PRODUCTION_AT = 1, DECAY_AT = 1, IMMOBILE_STORAGE_LOSS_AT = 1, IMMOBILE_STORAGE_GAIN_AT = 1;
    bool reserved = false;

    View<float> RCT1_UNIFORM_PARAMS(SharedData& s) const;
    View<float> RCT1_VARYING_PARAMS(SharedData& s) const;   // (cell, column)
    View<std::int32_t> RCT1_PARAM_FLAGS(SharedData& s) const;
    View<float> RCT1_ATOL(SharedData& s) const;
    View<float> RCT1_RTOL(SharedData& s) const;
    View<float> RCT1_OUTER_TOL(SharedData& s) const;
    DoubleView RCT1_REACTION_CHANGE(SharedData& s) const;    // (cell, component)
    DoubleView RCT1_IMMOBILE_CONC(SharedData& s) const;      // (cell, immobile species)
    DoubleView RCT1_IMMOBILE_CONC_START(SharedData& s) const;
    // The outer-iteration test of the transport driver: the largest change
    // of each iteration, MXOUTIT entries per component, and its layer, row
    // and column, 3 x MXOUTIT per component; the previous iterate, one
    // column of cells per component.
    View<float> RCT1_OUTER_HISTORY(SharedData& s) const;
    View<std::int32_t> RCT1_OUTER_HISTORY3(SharedData& s) const;
    DoubleView RCT1_OUTER_PREVIOUS(SharedData& s) const;
    // The four budget accumulators, cumulative masses: production and decay
    // by reaction per component, then the storage loss and gain of each
    // immobile species.
    DoubleView RCT1_PRODUCTION(SharedData& s) const;
    DoubleView RCT1_DECAY(SharedData& s) const;
    DoubleView RCT1_IMMOBILE_STORAGE_LOSS(SharedData& s) const;
    DoubleView RCT1_IMMOBILE_STORAGE_GAIN(SharedData& s) const;
    int parameter_count() const { return NRXNC + NRXNV; }
    // Modules 2 and 3 keep two per-cell pools in columns 1 and 2 of
    // RCT1_VARYING_PARAMS; their values at the start of the step, kept and
    // put back by the transport driver as the immobile species are.
    std::vector<float> pools_start;
    bool has_pools() const { return (KINETICS == 2 || KINETICS == 3) && varying_columns >= 2; }
};

struct ReactionPackage {
    int unit = 0;
    int IDOMN = 0;                 // 0 mobile domain, 1 immobile domain, 2 both
    ReactionDomainSet mobile, immobile;
    int elements_reserved = 0;     // X elements of both sets
    ReactionDomainSet& set(int domain) { return domain == 0 ? mobile : immobile; }
};

// Define pass: banner, file, domain index and option records, the checks of
// the counts, the merge of the outer-iteration and retry counts into the
// transport options, and the reservation of both sets in X.
void RCT1_DEFINE(SharedData& s, ReactionPackage& r, TransportPackage& t);
// Read pass of one domain (0 mobile, 1 immobile): parameter flags and
// values, ODE tolerances, outer tolerances, immobile initial concentrations.
void RCT1_READ_STATIC(SharedData& s, ReactionPackage& r, const TransportPackage& t, int domain);

// One prescribed concentration: species, global node, value.
struct ReactionPrescribedConc {
    int species = 0;
    int node = 0;
    float conc = 0.0f;
};

// What the transport driver hands the reaction step of one domain.
struct ReactionStepInput {
    int domain = 0;                 // 0 mobile, 1 immobile
    DoubleView conc;                // (conc_ld, NSPECI) concentrations of the domain, updated
    std::size_t conc_ld = 0;
    View<float> porosity;           // (cells) the domain's porosity
    View<float> sorption;           // (sorption_ld, NSPECI) bulk density x Kd; read with LINR >= 1
    std::size_t sorption_ld = 0;
    View<float> exponent;           // (exponent_ld, NSPECI) Freundlich exponent; read with LINR >= 2
    std::size_t exponent_ld = 0;
    View<float> air_water, napl_water, napl_air;   // per species; read with IEQPART or air active
    DoubleView saturation, saturation_old, napl_sat, napl_sat_old;   // (cells)
    int LINR = 0, SOIL_FUNCTION_CODE = 0, IEQPART = 0;
    float SATURATION_FLOOR = 0.00101f;
    int saturation_changed = 1;     // 0: the old saturation is taken equal to the new one
    double DELT = 0.0;
    int outer_iteration = 1;        // 1 for the first
    std::vector<ReactionPrescribedConc> prescribed;
};

// The input of the reaction step of one domain from the transport arrays of
// a run (mobile: the transported concentrations and mobile media arrays;
// immobile: the immobile-domain concentrations, porosity and sorption).
ReactionStepInput rct1_step_input(SharedData& s, Packages& pk, int domain, int outer_iteration);

// The reaction step of one domain over every cell with IBOUND not 0: clamp,
// react, write the results and the reaction change, then impose the
// prescribed concentrations again.
void RCT1_REACT(SharedData& s, ReactionPackage& r, const ReactionStepInput& in);
// The same in a run: domain 0 mobile, 1 immobile, in outer iteration
// `outer_iteration` (1 for the first), on the run's transport arrays.
void RCT1_REACT(SharedData& s, Packages& pk, int domain, int outer_iteration);

// Integrates y' = f(y) of one cell over [0, end_time] with the package's
// fixed lsoda configuration (per-equation tolerances, full Jacobian by
// differences), continuing up to ten times when the step budget runs out.
// A failed integration writes its diagnosis to the console and stops the
// run with status 1.
struct ReactionIntegrator {
    std::vector<double> rtol, atol;    // one per equation
    std::vector<double> rwork;         // (max(16, N + 9)) N + 22
    std::vector<int> iwork;            // N + 20
    void size_for(int components);
};
void RCT1_INTEGRATE(ReactionIntegrator& w, int n, double end_time, double* y, LsodaRate rate);

// -------------------------------------------------------------- one cell's state, shared with the rate routines
// SORPTION_COMMON of the reaction step: the cell's phase state and the
// per-component partition and sorption data.
struct ReactionCell {
    SorptionCommon phases;          // saturations, porosity, codes; per-species fields loaded by capacity()
    std::vector<float> air, napl, napl_air, sorb_coef, sorb_exponent, conc_factor;   // per component
    std::vector<double> p;          // gathered parameters p(1..P), 1-based (p[0] unused)
    SharedData* s = nullptr;

    // R(k) at concentration c (per unit bulk volume).
    double capacity(int k, double c);
    // The sorbed amount per unit concentration of component k at c (4-byte).
    float isotherm(int k, double c) const;
    // From a total amount T and a capacity R finds c with c R(c) = T; R
    // becomes the capacity at the result.
    double dissolved(double T, double& R, int k);
    float Vw() const;
    float Va() const;
    float Vn() const;
};

// The rate routines of modules 3 to 9; y and ydot are 0-based arrays of n.
void RCT1_RATES_MODULE3(ReactionCell& c, int n, const double* y, double* ydot);
void RCT1_RATES_MODULE4(ReactionCell& c, int n, const double* y, double* ydot);
void RCT1_RATES_MODULE5(ReactionCell& c, int n, const double* y, double* ydot);
void RCT1_RATES_MODULE6(ReactionCell& c, int n, const double* y, double* ydot);
void RCT1_RATES_MODULE7(ReactionCell& c, int n, const double* y, double* ydot);
// Several donors: n = NSPECI equations (module 8), or NSPECI + d with the
// NAPL amounts of the d donors (module 9).
void RCT1_RATES_MODULE8(ReactionCell& c, int n, const double* y, double* ydot);
void RCT1_RATES_MODULE9(ReactionCell& c, int n, const double* y, double* ydot);

// Parameters a module reads: 1, 7, 63, 21, 19, 48 for modules 1 to 6, 20 for
// module 7; 13 + 61 d for module 8 and 13 + 65 d for module 9, with
// d = NSPECI - 6 donors.
int rct1_module_parameter_count(int kinetics, int nspeci);

}  // namespace pelorin

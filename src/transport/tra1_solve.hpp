#pragma once
// The transport step: TRA1_SOLVE advances the concentrations of the species
// of TRANSPORT_SPECIES_RANGE over one flow time step DELT. Per species it
// chooses the time weight, builds or reuses the advection-dispersion matrix,
// adds the storage, decay and boundary terms, solves with the global solver
// that is on (PCG4, the multigrid entry or PCG5), iterates on the inner
// changes, halves the step when the inner iterations fail and splits it
// when the explicit share of the dispersion asks for it; then the species'
// outputs and budget, and at the end of the step the time summary.
//
// The driver's state lives in one struct, TransportDriver (a member of the
// driver's package set, kept between calls); the loop of one call is a set
// of named steps (TransportStep) so that the step rules can be driven one
// at a time.
//
// With an outer-iteration process (reactions, NAPL partitioning, salt
// chemistry) every outer iteration ends with that work, the outer tests and
// their report (tra1_outer.hpp); an unconverged step is halved and repeated,
// and completed in sub-steps. Without one the outer loop only repeats the
// species up to MXOUTIT.
#include <array>
#include <cstdint>
#include <vector>

#include "basic/shared_data.hpp"
#include "newton/global_system.hpp"
#include "transport/tra1.hpp"
#include "transport/tra1_budget.hpp"
#include "transport/tra1_matrix.hpp"
#include "transport/tra1_outer.hpp"

namespace pelorin {

struct Packages;

// Where the loop of one call continues.
enum class TransportStep {
    OuterLoopTop,    // OUTER_ITERATION := 1, the species range from its first species
    OuterIteration,  // the species loop of one outer iteration
    SpeciesStart,    // listing line, flags, sub-step count
    TimeWeight,      // re-entry after a step halving and between sub-steps
    BuildDecision,   // re-entry of every inner iteration
    SpeciesSolved,   // inner loop done (converged or taken as converged)
    SpeciesDone,     // the species' step is complete
    AfterSpecies,    // the work after the species loop of an outer iteration
    StepEnd,         // the end of the transport step
    Return,
};

struct TransportDriver {
    TransportMatrixState matrix;   // TIME_WEIGHT, SPECIES_MATRIX_WEIGHT, limits, SPECIES_FIRST_PASS ...
    TransportNetworks nets;        // channel, well and fractured-well views (empty without them)

    int OUTER_ITERATION = 0, OUTER_CONVERGED = 1;
    int INNER_ITERATION = 0, INNER_CONVERGED = 1;
    int SUBSTEP_COUNT = 0;
    float TARGET_DELT = 0.0f;
    float SUBSTEP_ELAPSED = 0.0f;
    int STEP_REPEATED = 0;
    int OUTER_CUT_COUNT = 0;
    float OUTER_TARGET_DELT = 0.0f;
    float OUTER_SUBSTEP_ELAPSED = 0.0f;
    TransportOuterState outer;     // flash, previous iterates and records of the outer iterations
    std::array<int, 3> TRANSPORT_STEP_OUTPUT_FLAGS{};   // print, flow term, budget
    bool solve_done = false;
    int first_iteration_flag = 1;  // 0 in later steps of a steady period
    int build = 0;                 // build flag of the current inner iteration
    int species = 0;               // the species under way
    // Damping of the inner iterations.
    float LARGEST_CHANGE = 0.0f;
    float DAMPING_FACTOR = 1.0f;
    double previous_change = 0.0, previous_factor = 1.0;
    // The previous inner iterate when CONC_PREV_ITER has no storage of its
    // own (the layout reserves it for nonlinear sorption, the flux limiter
    // and cross dispersion only).
    std::vector<double> own_previous_iterate;
    // The first active node whose concentration the last solve left
    // non-finite, 0 when none.
    int non_finite_node = 0;
};

// The time weight of a species step with Courant number `courant`
// (COURANT_RATE x DELT): THETRD when it is at least 1e-6; else, for
// |IACLVL| > 1 and a Courant number above 1e-10, max(0.5, 1 - 0.5/Cr);
// else 0.5.
float tra1_time_weight(float THETRD, int IACLVL, double courant);

// Sub-steps of the explicit dispersion limit: int(DELT / limit + 1).
int tra1_dispersion_substeps(double delt, double limit);

// Whether the PCG4 path forms the ILU factors again before its solve. A
// steady period of one species without nonlinear sorption keeps them while
// DELT equals the previous step's; the first step always factorises, and
// so does a first inner iteration whose time weight differs from the one
// the species' matrix was built with.
bool tra1_pcg4_refactor(const SharedData& s, const TransportPackage& p, TransportDriver& d);

// The row guards before a solve: diagonals below 1e-20 in magnitude become
// 1e15 with right-hand side 1e-15; in a density call a row whose
// off-diagonals sum (in single precision) to more than 1.1 times its
// diagonal is frozen at its current concentration.
void tra1_guard_rows(SharedData& s, int density_call, int species);

// The three step output flags (print, flow term, budget) from the
// transport output flags, ATO_OUTPUT_STEP and IATOEND.
std::array<int, 3> tra1_step_output_flags(const SharedData& s);

// ---------------------------------------------------------------- entries

// Transports the species of TRANSPORT_SPECIES_RANGE over DELT.
void TRA1_SOLVE(SharedData& s, Packages& pk);
// One named step of the loop; returns the next. TRA1_SOLVE runs these from
// its entry until Return.
TransportStep tra1_run_step(SharedData& s, Packages& pk, TransportStep step);

// The two halves of one inner iteration after the matrix of the species
// is in NR_A (built, or restored and rescaled): the right-hand side,
// storage, decay and boundary terms with the row guards; then the solve of
// that system by the global solver that is on, into the species' column
// of CONC.
void tra1_species_terms(SharedData& s, Packages& pk, TransportDriver& d);
void tra1_solve_species(SharedData& s, Packages& pk, TransportDriver& d);

// The iteration report of a species: the grid records five per line, then
// the overland, channel and multi-node-well blocks where those domains
// exist. A failed write stops the run.
void TRA1_PRINT_CHANGES(SharedData& s, const ChangeRecords& records, int iterations, int species, int unit);
// The driver's form: the density iteration records of `species` over the
// KITER flow iterations of the step.
void TRA1_PRINT_CHANGES(SharedData& s, TransportPackage& p, int species);

// The inner-iteration change records of the transport package.
ChangeRecords tra1_inner_change_records(SharedData& s, const TransportPackage& p);
// The density iteration records of `species` (MXITER entries each, species k
// from entry (k-1)*MXITER + 1): the grid, and the overland and channel
// records where those are reserved. No multi-node-well records.
ChangeRecords tra1_density_change_records(SharedData& s, const TransportPackage& p, int species);

// True when the density species are transported inside the outer flow
// iterations (NDENS at least 1, ILAG 0, flow solved in the run) rather than
// once a step with the other species. A transport-only run (RUN_MODE 2) has
// no flow iterations: it transports every species once a step.
bool tra1_density_in_flow_iterations(const SharedData& s);
// True when the current step transports the density species inside its
// flow iterations: tra1_density_in_flow_iterations, in a step that solves
// the flow (a transient one, or the first of a steady period). The later
// steps of a steady period solve no flow: they transport the density
// species once, with the other species, as an ordinary species is
// transported in every step.
bool tra1_density_in_step_flow_iterations(const SharedData& s);

// The species' concentrations, and with dual domains its immobile-domain
// ones, copied into the start-of-step arrays (into_old) or back from them.
void tra1_copy_species(SharedData& s, TransportPackage& p, int species, bool into_old);

// The dual-domain update at the end of the outer iterations, for the
// per-step transport and for the density species after the flow
// iterations alike. When the immobile domain reacts, its concentrations
// already hold the last solve's update and the reactions after it:
// updating them again from the mobile ones would throw the reactions away
// while the budget books them.
void immobile_update_after_outer_loop(SharedData& s, Packages& pk, int species);

// DENSITY-coupled output flags (TRANSPORT_STEP_FLAGS) from the output
// control requests of the step.
void TRA1_OUTPUT_FLAGS(SharedData& s);

// The flags of the species budget at the driver's points of call: the
// step's budget print and cell-by-cell flags, and SPECIES_FIRST_PASS as the
// old-saturation flag.
BudgetCall tra1_budget_call(const TransportDriver& d);

}  // namespace pelorin

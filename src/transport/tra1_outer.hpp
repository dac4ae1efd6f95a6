#pragma once
// The outer transport iterations of a step that couples the species: the
// NAPL flash of every cell (once at the start of the run and after each
// outer iteration), the copies of the previous outer iterate, the outer
// convergence tests with their listing report, and the state that an outer
// step cut restores and an outer sub-step carries on. The control flow
// (when to test, cut, sub-step) is the transport step driver's
// (tra1_solve.cpp).
#include <vector>

#include "basic/shared_data.hpp"
#include "chemistry/kpflash.hpp"

namespace pelorin {

struct Packages;
struct FlashNodeArrays;

// The reaction step of one domain (0 mobile, 1 immobile) in outer iteration
// `outer_iteration`, and the flash of one cell, as the outer iterations call
// them. By default they are RCT1_REACT and KPFLASH_NODE; replace them to run
// another chemistry (as slc_chemistry_step() does for the salt chemistry).
using OuterReactionStep = void (*)(SharedData& s, Packages& pk, int domain, int outer_iteration);
using OuterFlashNode = void (*)(FlashNodeArrays& a, int cell, double saturation, float water_table, int mode,
                                FLASH_STRUCTURE& structure);
OuterReactionStep& tra1_reaction_step();
OuterFlashNode& tra1_flash_node();

// State of the outer iterations kept between calls of the transport step.
struct TransportOuterState {
    int FLASH_MODE = 0;            // mode word of the flash: 1 at the start of the run, 0 after an outer iteration
    bool start_flash_done = false; // the start-of-run flash runs once per run
    FLASH_STRUCTURE flash_structure;   // pattern of the flash system, built once per transport step
    // NAPL_SAT before the flash of the current outer iteration (the NAPL
    // test's previous iterate).
    std::vector<double> napl_previous;
    // Records of the largest change on the surface and well nodes of the
    // node-wide tests (the tables themselves keep the grid cells only).
    std::vector<float> surface_change;
    std::vector<std::int32_t> surface_location;
};

// True when an outer-iteration process couples the species: kinetics of
// either domain, NAPL partitioning or salt chemistry.
bool tra1_outer_process_active(const SharedData& s, const Packages& pk);
// True when an inner failure is taken as the failure of the whole step:
// reactions of either domain (module above 0), NAPL partitioning or salt
// chemistry.
bool tra1_inner_failure_cuts_step(const SharedData& s, const Packages& pk);

// The start-of-run flash: at the first call of the run (first step of the
// first period) with NAPL partitioning and IINIT not 0, every cell is
// flashed with mode 1; with IINIT 2 the mass moved between the phases is
// booked into the species' storage accumulators and reported per species.
// Later calls do nothing. True when this call flashed.
bool TRA1_START_FLASH(SharedData& s, Packages& pk);

// The flash of every cell after an outer iteration (mode 0), with NSPECI
// species for KINETICS below 8, NSPECI - 6 for 8 and none above 8. The
// NAPL saturation before it is kept as the NAPL test's previous iterate.
void TRA1_OUTER_FLASH(SharedData& s, Packages& pk);

// The previous outer iterate of the concentration tests, kept at the start
// of an outer iteration (MXOUTIT > 2, not the last iteration).
void TRA1_KEEP_OUTER_ITERATE(SharedData& s, Packages& pk);

// The outer convergence tests of iteration OUTER_ITERATION (MXOUTIT > 2):
// NAPL, salt chemistry, mobile reactions, immobile-domain reactions, in this
// order; sets OUTER_CONVERGED. Then the report when the tests converged or
// the iteration is the last. A failed listing write stops the run.
void TRA1_OUTER_TESTS(SharedData& s, Packages& pk);

// After an outer step cut: the NAPL saturation, the reaction-only species of
// both domains and the salt-chemistry species back to their start-of-step
// values (the species columns are restored by the driver).
void TRA1_RESTORE_OUTER_STATE(SharedData& s, Packages& pk);
// After a completed outer sub-step: the same values become the start of
// the next sub-step.
void TRA1_KEEP_OUTER_STATE(SharedData& s, Packages& pk);
// Before the reactions of a later outer iteration: the reaction-only species
// of both domains back to their start-of-step values and their reaction
// change of the step back to none (cells with IBOUND 0 keep both). The transported
// species start every outer iteration from the start of the step, so the
// species that only react must as well: the reactions then act once per
// step (the last iteration's), whatever the number of outer iterations,
// and the outer test compares iterates of the same step.
void tra1_reaction_species_to_step_start(SharedData& s, Packages& pk);

}  // namespace pelorin

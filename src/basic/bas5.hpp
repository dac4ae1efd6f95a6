#pragma once
// Basic model: the name file and the unit table, the grid and run options,
// the basic arrays (heads, boundary array, cell equations) with their static
// input, and the simulation clock of stress periods and time steps.
//
// Every routine works on the shared data alone; its state lives there
// (units, grid, options, clock, the offsets of the basic arrays in X).
#include <span>
#include <string>
#include <string_view>

#include "basic/shared_data.hpp"
#include "basic/step_state.hpp"
#include "utilities/input_checks.hpp"

namespace pelorin {

// The items of the basic-package file with a physical domain, checked where
// they are read: the grid dimensions, the option codes of the grid and run
// record (whose unlisted values would run as something else than written)
// and the items of the stress-period record.
namespace bas5_items {
inline constexpr InputItem NLAY{"NLAY", at_least(1)};
inline constexpr InputItem NROW{"NROW", at_least(1)};
inline constexpr InputItem NCOL{"NCOL", at_least(1)};
inline constexpr InputItem IDUAL{"IDUAL", one_of({0, 1, 2, 3})};
inline constexpr InputItem PERLEN{"PERLEN", positive()};
inline constexpr InputItem NSTP{"NSTP", at_least(1)};
inline constexpr InputItem TSMULT{"TSMULT", positive()};
inline constexpr InputItem ALL[] = {NLAY, NROW, NCOL, IDUAL, PERLEN, NSTP, TSMULT};
}  // namespace bas5_items

// Name file (when the run has one), listing header, the first four records
// of the basic-package file, run options, slot rules, unit echo, workspace
// counters and node counts (with the pre-reads of the channel and
// multi-node-well files). The first package routine of a run.
void BAS5_DEFINE(SharedData& s);

// The refusal of a run that lacks a package of `kind` ("SOLVER PACKAGE")
// which any of the slots `slots` would give: where the run takes its
// package units from, and what to add there. With a name file, " NAME FILE
// m.nam NAMES NO SOLVER PACKAGE: ADD A LINE FOR ONE OF PG4, LMG OR PG5
// (ITS TYPE, A UNIT AND ITS FILE)"; without one, " THE OPTION LINE OF THE
// BASIC FILE m.bas GIVES NO SOLVER PACKAGE A UNIT: GIVE ONE OF SLOTS 13
// (PG4), 34 (LMG) OR 35 (PG5) A UNIT OF 1 OR MORE". The caller ends the
// line.
std::string missing_package_line(const SharedData& s, std::string_view kind, std::span<const int> slots);

// Reserves the basic arrays in X and reads record 5 (IAPART, ISTRT).
void BAS5_ALLOCATE(SharedData& s);

// Define-pass pre-pass: counts the nonzero entries of the boundary array
// (and of the overland activity array when overland flow is on) and puts
// every file it read back where it was. Adds to NONZERO_IBOUND_COUNT and
// NONZERO_IBOUNDOL_COUNT; writes nothing to the listing.
void BAS5_COUNT_ACTIVE_NODES(SharedData& s);

// Read pass: boundary array, no-flow head, datum adjustment and starting
// heads into IBOUND, HNEW, HOLD and STRT; clears the budget table; then the
// static input of output control (or adaptive time stepping).
void BAS5_READ_STATIC(SharedData& s);

// Start of stress period KPER: reads the period record, sets ISS, DELT of
// the first step and PERTIM := 0, and prints the period header.
void BAS5_READ_PERIOD(SharedData& s);
// Made by BAS5_READ_PERIOD once it has set ISS for the new period: a
// transient period after the flow package (block-centred or general
// finite-difference) was defined steady, and so has no storage arrays
// (FLOW_DEFINED_STEADY), stops the run, at `place` (the period record that
// made the period transient) when given.
void refuse_transient_period_without_storage(const SharedData& s, std::string_view place = {});

// The length of the period's NSTP steps from the current first step length:
// DELT (1 - TSMULT^NSTP) / (1 - TSMULT), or NSTP DELT when TSMULT is exactly
// 1, in 8-byte arithmetic with the power formed as BAS5_READ_PERIOD forms it.
// The packages whose heads or stages move over the period measure the
// period by it when adaptive time stepping is off.
double period_length_of_steps(const SharedData& s);

// Arrays of other packages that the step start copies; empty spans (and a
// flag of 0) when those packages are off.
struct StepStartCopies {
    int interception_storage_flag = 0;         // the interception package's storage flag
    std::span<float> interception_storage;     // start of step := ...
    std::span<const float> interception_storage_new;  // ... end of the previous step
    std::span<double> structure_state_start;   // first column of STRKR := ...
    std::span<const double> structure_state_end;      // ... its second column
};

// Start of time step KSTP: DELT (times TSMULT after the first step), TOTIM,
// PERTIM, and HOLD := HNEW with the other start-of-step copies.
void BAS5_ADVANCE(SharedData& s, const StepStartCopies& copies = {});

// Start of every flow iteration: HDIAG and RHS := 0 over the subsurface cells.
void BAS5_FORMULATE(SharedData& s);

// The shared arrays of the step state (basic/step_state.hpp): HNEW, IBOUND
// (the cells that dry and wet) and the interblock conductances, which the
// flow packages form again from the saturated thickness and cut off at
// dry cells.
void bas5_step_state(SharedData& s, StepState& state);

// ---------------------------------------------------------------- helpers shared with the driver

// Used length of a base name taken from a file name: the name without the
// extension of its last path component ('/' and '\' separate directories),
// or up to its last non-blank character when that component has no '.';
// the part after the last separator keeps at most 50 characters. A result
// below 1 means the name gives no base (the caller decides whether that is
// an error).
int base_name_length(const std::string& name);

// The line "BAS5 -- BASIC MODEL PACKAGE, VERSION 5, 1/1/95 INPUT READ FROM
// UNIT n" after a blank line, as the basic model prints it at its phases.
void write_bas5_banner(const SharedData& s);

}  // namespace pelorin

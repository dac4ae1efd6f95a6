#pragma once
// The driver's own steps between the package calls of its fixed tables: the
// time-marker file, the decoupling decision, the workspaces, the solver rows
// of the global system, the INOGWS rule, the lake-stream links, the console
// header and the end-of-run lines. Each is one row (or one rule) of a table
// of the run; the tables themselves are in the pass files of this folder.
#include <string>
#include <vector>

#include "basic/shared_data.hpp"
#include "driver/run_state.hpp"

namespace pelorin {
struct Packages;
}

namespace pelorin {

struct Lak3Package;

// Define pass, row 4: with MPH_FILE_FLAG 1 or more, creates BASE_NAME (its
// first BASE_NAME_LENGTH characters) + ".mph" as a raw binary file on an
// internal unit, MPH_UNIT; otherwise MPH_FILE_FLAG := 0. A file that cannot
// be created stops the run with the opener's message.
void open_time_marker_file(SharedData& s);

// Define pass, row 9: IDECOUP from the exchange modes IOLFCPL and ICHFCPL
// (2 or more: decoupled), NSUBDC := 1; both modes made equal in a decoupled
// run; "ISCHEMEC .NE. ISCHEME, STOPPING" and a stop when the overland and
// channel packages are both on with different decoupled modes.
void decide_decoupling(SharedData& s);

// Start of the define pass: a run that solves flow (one stress period or
// more, and not transport on saved flows) but names no solver package (SIP,
// DE4, SOR, PG2, PG4, LMG, PG5) stops, and so does one whose subsurface
// takes part without a flow package (BCF or GFD): no iteration could solve
// its equations, and without conductances the cell equations have none. The
// subsurface is left out only by INOGWS 1 with PG4 and neither LMG nor PG5
// (which clear INOGWS). One line on the listing says which is missing.
void check_solver_and_flow_packages(SharedData& s);

// End of the define pass: overland flow (slot OLF) or channel flow (slot CHF,
// when the channel package has not switched itself off) without a solver of
// the global system (PG4, LMG or PG5) stops the run: a
// cell-system solver never formulates the surface nodes. The message names
// the package (the overland package when both are on) and the three solvers.
void check_surface_solver(SharedData& s);

// End of the read pass: density species transported inside the flow
// iterations (NDENS at least 1, ILAG 0) beside species that are not (NDENS
// below NSPECI), with a process that couples the species (kinetic
// reactions of either domain, NAPL partitioning or salt chemistry), stops
// the run: every density call would react, flash or equilibrate the other
// species once more, and the per-step transport would do it again to the
// density species. The message names the process and the two ways out.
void check_density_coupling(SharedData& s, const Packages& pk);

// End of the read pass: a transport run (RUN_MODE not 0) with the pipes of
// the conduit flow process (slot CFP, CFP_MODE 1 or 3) stops the run, with
// one line on the listing and the console: the water the pipes exchange
// with their cells carries no solute in the transport, which would see the
// cells gain or lose water it does not account for. Conduit layers alone
// (CFP_MODE 2) only change conductances and go on.
void check_conduit_transport(SharedData& s, const Packages& pk);

// After the define pass: starts the elapsed-time clock, then allocates X
// (X_NEXT_FREE + 10 elements, all 0) and RX, RZ, IR (each its counter + 10,
// at least 1, not cleared), with their listing lines; an allocation failure
// writes its three-line message and stops the run.
void allocate_workspaces(SharedData& s, RunState& run);

// The three listing lines of a failed workspace allocation: " ERROR -
// Allocating Memory", "   Attempted to allocate for <what> " + count (I10) +
// " Elements", "   Memory Error: " + code (I5).
void write_allocation_failure(int unit, const std::string& what, int count, int code);

// The memory report of the global system, once per run after its first
// solve (the solver library has sized its arrays by then): the kilobytes of
// the global system's arrays and of the solver's own arrays, and the total
// with the four workspaces. The multigrid library's internal memory is its
// own and not counted.
void report_global_system_memory(SharedData& s, const Packages& pk);

// Read pass, row 15: SOLVER_ROW_FIRST 1 (SUBSURFACE_NODE_COUNT + 1 when INOGWS
// is 1); SOLVER_ROW_LAST TOTAL_NODE_COUNT (SUBSURFACE_NODE_COUNT when IDECOUP is 1).
void set_solver_rows(SharedData& s);

// Read pass, row 19: the multigrid interface (slot LMG) and PCG5 (slot PG5)
// solve the subsurface as well, so INOGWS := 0, with a listing line for each
// of them that finds it set (the LMG line first).
void apply_inogws_rule(SharedData& s);

// Period input, row 30 (slots LK3 and SFR on): the lake-stream links of the
// matching routine set; lake and stream packages of different versions
// write "*** USE NEW/OLD LAK AND SFR PACKAGE CONSISTENTLY" and stop the run.
void link_lakes_and_streams(SharedData& s, Lak3Package& lak3);

// Period input, row 33 (salt chemistry, stress period 1): the concentrations
// and mass budgets of every species and of every immobile species, whatever
// output control asks for, under their two headings.
void write_salt_chemistry_output(SharedData& s, Packages& pk);

// Console header before the first step of stress period 1.
void write_console_header(const SharedData& s);

// End of run: the elapsed seconds as a 4-byte real.
float elapsed_seconds(const RunState& run);
// End of run: the elapsed-time lines on the listing, then on the console.
void write_simulation_time(const SharedData& s, float seconds);
// End of run: closes BAS_UNIT, the units of the IUNIT slots and of
// BINARY_UNIT_LIST (each at its absolute value; a unit not connected is passed over).
void close_package_units(SharedData& s);
// End of run: the closing line on the console, then on the listing.
void write_end_of_simulation(const SharedData& s);

}  // namespace pelorin

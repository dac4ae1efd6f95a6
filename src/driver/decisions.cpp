// The driver's own steps between the package calls (see decisions.hpp).
#include "driver/decisions.hpp"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <new>

#include "basic/bas5.hpp"
#include "basic/bas5_io.hpp"
#include "basic/slots.hpp"
#include "driver/packages.hpp"
#include "lakes/lak3/lak3.hpp"
#include "transport/tra1_budget.hpp"
#include "transport/tra1_mass.hpp"
#include "transport/tra1_output.hpp"
#include "transport/tra1_solve.hpp"
#include "utilities/fortran_io.hpp"
#include "utilities/opener.hpp"
#include "utilities/stop.hpp"

namespace pelorin {

using bas5_io::put;

namespace {

// The error code the allocation failure message shows: the run could not
// obtain the memory.
constexpr int ALLOCATION_ERROR_CODE = 1;

// A listing line in list form (one leading blank).
void list_line(int unit, const std::string& text) { fio::check_write(fio::write_list(unit, text)); }

// Keeps a workspace from being empty and stops a negative counter from turning into a huge
// unsigned size in the resize calls.
int at_least_one(int n) { return n > 0 ? n : 1; }

}  // namespace

// A flag below 1 is normalised to exactly 0 and no file or unit is made. Otherwise the file takes
// the run's base name with the ending .mph and is opened as a stream, replacing an existing one.
void open_time_marker_file(SharedData& s) {
    if (s.MPH_FILE_FLAG < 1) {
        s.MPH_FILE_FLAG = 0;
        return;
    }
    // The stored length is held within the string, so a negative or too large value cannot make
    // substr throw or take the wrong part.
    const int n = std::clamp(s.BASE_NAME_LENGTH, 0, static_cast<int>(s.BASE_NAME.size()));
    const std::string name = s.BASE_NAME.substr(0, static_cast<std::size_t>(n)) + ".mph";
    s.MPH_UNIT = fio::new_internal_unit();
    if (!fio::open(s.MPH_UNIT, native_file_name(name), fio::Form::Stream, fio::Status::Replace)) {
        // MPH_UNIT is cleared before the failure is reported, so it does not keep the number of a
        // unit that has no file.
        s.MPH_UNIT = 0;
        stop_on_open_failure(name, 101, false);
    }
}

// A mode of 2 or more in either surface-water package asks for the decoupled iteration. The
// defaults for the coupled case are set first, so the early return leaves IDECOUP 0 and NSUBDC 1.
// set_solver_rows reads IDECOUP and must come after this.
void decide_decoupling(SharedData& s) {
    s.IDECOUP = 0;
    s.NSUBDC = 1;
    if (s.IOLFCPL < 2 && s.ICHFCPL < 2) return;
    s.IDECOUP = 1;
    // Modes are compared only when both packages are in use; the mode of an absent package says
    // nothing. With both present, 2 against 1 stops the run, as does 2 against 3.
    if (s.iunit(slots::OLF) >= 1 && s.iunit(slots::CHF) >= 1 && s.IOLFCPL != s.ICHFCPL) {
        list_line(s.LIST_UNIT, "ISCHEMEC .NE. ISCHEME, STOPPING");
        stop_run(EXIT_INPUT_ERROR, "overland and channel exchange modes differ");
    }
    // The sub-steps take their growth, divisor and minimum length from
    // adaptive time stepping: without it they have none.
    if (s.iunit(slots::ATO) < 1) {
        // Names the input item that asked for decoupling. When both modes are 2 or more, the
        // overland one is named.
        const bool overland = s.IOLFCPL >= 2;
        list_line(s.LIST_UNIT, std::string(overland ? "ISCHEME" : "ISCHEMEC") + " = " +
                                   std::to_string(overland ? s.IOLFCPL : s.ICHFCPL) +
                                   ": THE DECOUPLED SURFACE-WATER ITERATION NEEDS THE ADAPTIVE TIME-STEPPING "
                                   "PACKAGE (ATO), WHICH SIZES ITS SUB-STEPS. STOPPING");
        stop_run(EXIT_INPUT_ERROR, "decoupled surface-water iteration without adaptive time stepping");
    }
    // With both packages present the modes are already equal here, so these two lines only matter
    // when one is absent: IOLFCPL 2 and ICHFCPL 0 become 2 and 2. Later tests can then read either
    // mode. At most one of the two lines changes anything.
    if (s.IOLFCPL >= 2 && s.ICHFCPL <= 1) s.ICHFCPL = s.IOLFCPL;
    if (s.ICHFCPL >= 2 && s.IOLFCPL <= 1) s.IOLFCPL = s.ICHFCPL;
}

void check_solver_and_flow_packages(SharedData& s) {
    // Only a run that solves flow in a stress period needs them: a run of
    // no period ends after its input, and transport on saved flows
    // (RUN_MODE 2) solves no flow.
    if (s.NPER < 1 || s.RUN_MODE == 2) return;
    static constexpr int SOLVER_SLOTS[] = {9, 10, 11, 15, 13, 34, 35};
    fio::end_of_message();  // the unit echo before it is no part of a refusal
    // One slot with a unit of 1 or more is enough, and several solvers at once are not refused
    // here. The same slot list goes into the message, so the test and the text cannot drift apart.
    if (std::none_of(std::begin(SOLVER_SLOTS), std::end(SOLVER_SLOTS), [&](int k) { return s.iunit(k) >= 1; })) {
        list_line(s.LIST_UNIT, missing_package_line(s, "SOLVER PACKAGE", SOLVER_SLOTS) + ".  STOPPING!");
        stop_run(EXIT_INPUT_ERROR, "no solver package");
    }
    // Only PG4 leaves the subsurface out when INOGWS is set: the multigrid interface and PCG5 clear
    // INOGWS (apply_inogws_rule, later in the pass), and a cell-by-cell solver always solves the subsurface.
    const bool subsurface = s.INOGWS == 0 || s.iunit(slots::PG4) < 1 || s.iunit(slots::LMG) >= 1 || s.iunit(slots::PG5) >= 1;
    // With INOGWS 1 and PG4 as the only global solver, subsurface is false and no flow package is
    // demanded. Adding PG5 to the same input makes it true, because INOGWS will be cleared later,
    // and BCF or GFD is then required.
    if (subsurface && s.iunit(slots::BCF) < 1 && s.iunit(slots::GFD) < 1) {
        static constexpr int FLOW_SLOTS[] = {1, 29};
        list_line(s.LIST_UNIT, missing_package_line(s, "FLOW PACKAGE", FLOW_SLOTS) +
                                   ", OR LEAVE THE SUBSURFACE OUT WITH INOGWS = 1 IN THE GRID RECORD OF THE BASIC "
                                   "FILE AND THE PG4 SOLVER.  STOPPING!");
        stop_run(EXIT_INPUT_ERROR, "no flow package");
    }
}

// Any one of the three global solvers satisfies both surface packages, so it is tested first.
// Without one, a run that has both overland and channel flow is refused with the overland message.
void check_surface_solver(SharedData& s) {
    if (s.iunit(slots::PG4) >= 1 || s.iunit(slots::LMG) >= 1 || s.iunit(slots::PG5) >= 1) return;
    if (s.iunit(slots::OLF) >= 1) {
        list_line(s.LIST_UNIT, "OLF1 -- OVERLAND FLOW PACKAGE NEEDS ONE OF THE SOLVERS OF THE GLOBAL SYSTEM: "
                               "PG4, LMG OR PG5. STOPPING");
        stop_run(EXIT_INPUT_ERROR, "overland flow without a global-system solver");
    }
    if (s.iunit(slots::CHF) >= 1) {
        list_line(s.LIST_UNIT, "CHF1 -- CHANNEL FLOW PACKAGE NEEDS ONE OF THE SOLVERS OF THE GLOBAL SYSTEM: "
                               "PG4, LMG OR PG5. STOPPING");
        stop_run(EXIT_INPUT_ERROR, "channel flow without a global-system solver");
    }
}

void check_density_coupling(SharedData& s, const Packages& pk) {
    // The conflict exists only when some species are left outside the flow iterations. With NDENS
    // equal to NSPECI they are all transported together, and a coupling between them does no harm.
    if (s.RUN_MODE == 0 || !tra1_density_in_flow_iterations(s) || s.NDENS >= s.NSPECI) return;
    const char* process = nullptr;
    // The first match gives the name in the message: kinetics in either the mobile or the immobile
    // reactions, then partitioning, then salt chemistry. A run with several of them is told of one
    // at a time.
    if (pk.rct1.mobile.KINETICS != 0 || pk.rct1.immobile.KINETICS != 0) process = "KINETIC REACTION PACKAGE";
    else if (pk.tra1.IEQPART == 2) process = "NAPL PARTITIONING (IEQPART = 2)";
    else if (s.SLC_ACTIVE != 0) process = "SALT-CHEMISTRY PACKAGE";
    if (process == nullptr) return;
    list_line(s.LIST_UNIT, "TRA1 -- ONLY " + std::to_string(s.NDENS) + " OF THE " + std::to_string(s.NSPECI) +
                               " SPECIES ARE DENSITY SPECIES TRANSPORTED INSIDE THE FLOW ITERATIONS (ILAG = 0), "
                               "BUT THE " + process + " COUPLES THEM TO THE OTHERS: MAKE EVERY SPECIES A DENSITY "
                               "SPECIES (NDENS = NSPECI) OR LAG THE DENSITY TRANSPORT (ILAG = 1). STOPPING");
    stop_run(EXIT_INPUT_ERROR, "density species inside the flow iterations with species coupled to them");
}

void check_conduit_transport(SharedData& s, const Packages& pk) {
    // Three conditions must meet before the run is refused: a transport run, an active conduit
    // process and a pipe network. Pipes in a flow-only run pass, and so do conduit layers alone
    // with transport.
    if (s.RUN_MODE == 0 || s.iunit(slots::CFP) < 1 || !pk.cfp1.has_pipes()) return;
    const std::string text = "CFP -- THE CONDUIT FLOW PROCESS WITH PIPES (CFP_MODE = " +
                             std::to_string(pk.cfp1.CFP_MODE) +
                             ") CANNOT RUN WITH TRANSPORT: THE SOLUTE CARRIED BY THE WATER THE PIPES EXCHANGE WITH "
                             "THE CELLS IS NOT SIMULATED. USE CONDUIT LAYERS ONLY (CFP_MODE = 2) OR A FLOW-ONLY RUN. "
                             "STOPPING";
    list_line(s.LIST_UNIT, text);
    stop_run(EXIT_INPUT_ERROR, "transport with a pipe network");
}

// The count has a field of ten digits, just enough for 2147483647, the largest count that is
// passed in.
void write_allocation_failure(int unit, const std::string& what, int count, int code) {
    put(unit, "(1X,'ERROR - Allocating Memory'/'   Attempted to allocate for ',A,' ',I10,' Elements'/"
              "'   Memory Error: ',I5)",
        what, count, code);
}

// Turns the sizes reserved so far into real storage. Every package must have made its reservations
// before this call, because the final counters are read here. The clock behind elapsed_seconds
// also starts here, so input handled earlier is not part of the reported time.
void allocate_workspaces(SharedData& s, RunState& run) {
    run.clock_start = std::chrono::steady_clock::now();
    Workspaces& ws = s.ws;
    // The ten spare elements of every workspace are reserved like any other.
    ws.reserve_x(10);
    ws.reserve_rx(10);
    ws.reserve_rz(10);
    ws.reserve_ir(10);
    // This must be tested before the counters are read as sizes: once a reservation has
    // overflowed, they no longer describe what was asked for. INT32_MAX stands in the message in
    // place of the true count.
    if (ws.OVERFLOWED != nullptr) {
        // The dimensions ask for more elements than a 4-byte counter holds.
        const std::string name(ws.OVERFLOWED);
        write_allocation_failure(s.LIST_UNIT, name == "X" ? "X Array of" : "RX AND IR", INT32_MAX,
                                 ALLOCATION_ERROR_CODE);
        stop_run(EXIT_INPUT_ERROR, name + " workspace needs more than 2147483647 elements");
    }
    const int nx = ws.X_NEXT_FREE;
    try {
        // X is filled with zeros, and a counter of 0 or less leaves it empty; the other three
        // workspaces keep at least one element.
        ws.X.assign(nx > 0 ? static_cast<std::size_t>(nx) : 0, 0.0f);
    } catch (const std::bad_alloc&) {
        write_allocation_failure(s.LIST_UNIT, "X Array of", nx, ALLOCATION_ERROR_CODE);
        stop_run(EXIT_INPUT_ERROR, "X allocation failed");
    }
    put(s.LIST_UNIT, "('!!!X ARRAY Allocated for ',I10,' Elements')", nx);

    const int nrx = at_least_one(ws.RX_NEXT_FREE);
    const int nrz = at_least_one(ws.RZ_NEXT_FREE);
    const int nir = at_least_one(ws.IR_NEXT_FREE);
    // The three share one handler, so a failure of RZ is also reported under the heading RX AND
    // IR.
    try {
        ws.RX.resize(static_cast<std::size_t>(nrx));
        ws.RZ.resize(static_cast<std::size_t>(nrz));
        ws.IR.resize(static_cast<std::size_t>(nir));
    } catch (const std::bad_alloc&) {
        write_allocation_failure(s.LIST_UNIT, "RX AND IR", nrx + nir, ALLOCATION_ERROR_CODE);
        stop_run(EXIT_INPUT_ERROR, "RX, RZ, IR allocation failed");
    }
    put(s.LIST_UNIT, "('!!!RX AND IR ARRAYS Allocated for ',I10,' Elements')", nrx + nir);
}

namespace {

template <class T>
std::int64_t bytes(const std::vector<T>& v) {
    // Capacity is counted rather than size, since it is the memory the vector really holds.
    return static_cast<std::int64_t>(v.capacity() * sizeof(T));
}

// Rounds up, so 1 byte and 1024 bytes both give 1 KB and 1025 bytes give 2. The result is capped
// at the largest 4-byte integer before the narrowing cast.
int kilobytes(std::int64_t b) {
    return static_cast<int>(std::min<std::int64_t>((b + 1023) / 1024, INT32_MAX));
}

}  // namespace

// The sizes are read from the vectors as they stand, so a call before they are allocated would
// report too little. Sums stay in 64-bit bytes until the end, and each total is rounded once; the
// second figure includes the first.
void report_global_system_memory(SharedData& s, const Packages& pk) {
    const std::int64_t system = bytes(s.NR_IA) + bytes(s.NR_JA) + bytes(s.NR_A) + bytes(s.NR_LU) +
                                bytes(s.NR_ACTIVE_MAP) + bytes(s.IA2) + bytes(s.IUA2) + bytes(s.OKROHSIL);
    const std::int64_t solver = bytes(pk.samg.AMG_JA_OWN);
    const Workspaces& ws = s.ws;
    const std::int64_t workspaces = bytes(ws.X) + bytes(ws.RX) + bytes(ws.IR) + bytes(ws.RZ);
    put(s.LIST_UNIT, "('!!!GLOBAL SYSTEM AND SOLVER ARRAYS Allocated for ',I10,' KB; with the workspaces ',I10,' KB')",
        kilobytes(system + solver), kilobytes(system + solver + workspaces));
}

// Sets the range of rows, counted from 1 with the subsurface nodes first, that the solver works
// on. With 1000 subsurface nodes of 1200 in total it is 1 to 1200 by default, 1001 to 1200 with
// INOGWS 1, and 1 to 1000 with IDECOUP 1. Call it after apply_inogws_rule and decide_decoupling
// have settled those two flags.
void set_solver_rows(SharedData& s) {
    s.SOLVER_ROW_FIRST = s.INOGWS == 1 ? s.SUBSURFACE_NODE_COUNT + 1 : 1;
    s.SOLVER_ROW_LAST = s.IDECOUP == 1 ? s.SUBSURFACE_NODE_COUNT : s.TOTAL_NODE_COUNT;
}

// LMG and PG5 solve the subsurface in any case, so INOGWS is cleared for them, with a listing line
// only if it was set. When both are in use, both lines appear. Without either, INOGWS keeps its
// input value.
void apply_inogws_rule(SharedData& s) {
    if (s.iunit(slots::LMG) >= 1) {
        if (s.INOGWS >= 1) list_line(s.LIST_UNIT, "INOGWS FLAG TURNED OFF: LMG SOLVER IS USED");
        if (s.iunit(slots::PG5) >= 1 && s.INOGWS >= 1)
            list_line(s.LIST_UNIT, "INOGWS FLAG TURNED OFF: PCG5 SOLVER IS USED");
        s.INOGWS = 0;
    } else if (s.iunit(slots::PG5) >= 1) {
        if (s.INOGWS >= 1) list_line(s.LIST_UNIT, "INOGWS FLAG TURNED OFF: PCG5 SOLVER IS USED");
        s.INOGWS = 0;
    }
}

// The two switches must agree on 1 or on 0, since each linking routine serves one pairing of lake
// and stream versions. Any other combination stops the run before anything is linked.
void link_lakes_and_streams(SharedData& s, Lak3Package& lak3) {
    if (s.LAK_VERSION_SWITCH == 1 && s.SFR_VERSION_SWITCH == 1) {
        GWF1LAK3SFR2RPS(s, lak3);
    } else if (s.LAK_VERSION_SWITCH == 0 && s.SFR_VERSION_SWITCH == 0) {
        GWF1LAK3SFR1RPS(s, lak3);
    } else {
        list_line(s.LIST_UNIT, "*** USE NEW/OLD LAK AND SFR PACKAGE CONSISTENTLY");
        stop_run(EXIT_INPUT_ERROR, "lake and stream package versions differ");
    }
}

void write_salt_chemistry_output(SharedData& s, Packages& pk) {
    // The name of the salt-chemistry computation that ends both headings.
    const std::string computation = "SALTCH";
    // Output and budget are forced on for this initial state. The flags live in the shared data
    // and stay 1 after the return; the third one is passed on as it was found.
    s.TRANSPORT_STEP_FLAGS[0] = 1;
    s.TRANSPORT_STEP_FLAGS[1] = 1;
    const std::string species = "CONCENTRATION OF SPECIES AFTER " + computation;
    // The underline is built from the heading's own length, 37 dashes here, so it still fits if
    // the text changes.
    put(s.LIST_UNIT, "(10X,A,/,10X,A)", species, std::string(species.size(), '-'));
    for (int k = 1; k <= s.NSPECI; ++k) {
        TRA1_OUTPUT(s, pk.tra1, k, s.TRANSPORT_STEP_FLAGS[0]);
        // The budget of the initial state: no step has run, so its rates
        // (decay, boundary fluxes) are shown but not booked.
        TRA1_BUDGET(s, pk, k, {s.TRANSPORT_STEP_FLAGS[1], s.TRANSPORT_STEP_FLAGS[2], 0, false});
    }
    const std::string immobile = "IMMOBILE SPECIES CONCENTRATION AFTER " + computation;
    put(s.LIST_UNIT, "(10X,A,/,10X,A)", immobile, std::string(immobile.size(), '-'));
    for (int k = 1; k <= s.NIMSPCSU; ++k) {
        TRA1_OUTPUT_IMMOBILE(s, DoubleView(pk.slc.BIOSU.data(), pk.slc.BIOSU.size()), s.SUBSURFACE_NODE_COUNT, k,
                             s.TRANSPORT_STEP_FLAGS[0]);
        // The literal 1 has the role that the second step flag has for the mobile species: the
        // budget is printed regardless.
        TRA1_BUDGET_IMMOBILE(s, pk, k,
                             {ImmobileProcess::SaltChemistry, 1, s.TRANSPORT_STEP_FLAGS[2], s.TRANSPORT_TOP(),
                              s.TRANSPORT_BOTTOM()});
    }
}

void write_console_header(const SharedData& s) {
    put(0, "(/)");
    put(0, "(A,I6,A,1PE12.6)", std::string("STRESS PERIOD = "), s.KPER, std::string("           TIME LENGTH = "),
        s.PERLEN);
    put(0, "()");
    fio::check_write(fio::write_list(0, std::string("MAXIMUM NUMBER OF FLOW ITERATIONS = "), s.MXITER));
    put(0, "()");
    list_line(0, "TIME STEP     TIME STEP      STRESS PERIOD");
    fio::check_write(
        fio::write_list(0, std::string(" NUMBER          SIZE            TIME          "), std::string("TOTAL TIME")));
    // The scale factor 1P puts one digit before the point: 86400 prints as 8.640000E+04, which
    // fills all twelve places.
    put(0, "(I7,7X,1PE12.6,5X,1PE12.6,4X,1PE12.6)", s.KSTP, s.DELT, s.PERTIM, s.TOTIM);
}

// A steady clock is used so that a change of the system time during the run cannot distort the
// result. It has meaning only after allocate_workspaces has set clock_start.
float elapsed_seconds(const RunState& run) {
    const std::chrono::duration<double> d = std::chrono::steady_clock::now() - run.clock_start;
    return static_cast<float>(d.count());
}

// The F12.6 field has room for up to 99999.999999 seconds, a little under 28 hours.
void write_simulation_time(const SharedData& s, float seconds) {
    const char* format = "(//10X,'******* SIMULATION TIME = ',F12.6,'SECS *******'/)";
    put(s.LIST_UNIT, format, seconds);
    put(0, format, seconds);
}

// Entries of the unit table may be negative, with the sign as a mark beside the unit number, so
// the magnitude is what gets closed. A 0 means the package has no unit and is passed over.
void close_package_units(SharedData& s) {
    fio::close(s.BAS_UNIT);
    for (int unit : s.IUNIT) {
        if (unit != 0) fio::close(std::abs(unit));
    }
    for (int unit : s.BINARY_UNIT_LIST) fio::close(std::abs(unit));
}

void write_end_of_simulation(const SharedData& s) {
    const char* format = "(/20X,'********** END OF SIMULATION **********')";
    put(0, format);
    put(s.LIST_UNIT, format);
}

}  // namespace pelorin

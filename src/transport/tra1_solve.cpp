// The transport step driver (see tra1_solve.hpp).
#include "transport/tra1_solve.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "basic/budget.hpp"
#include "basic/reports.hpp"
#include "basic/slots.hpp"
#include "boundaries/wl5.hpp"
#include "channel/chf1_transport.hpp"
#include "driver/packages.hpp"
#include "newton/nr_damping.hpp"
#include "observations/envhead.hpp"
#include "solvers/orthomin.hpp"
#include "solvers/samg.hpp"
#include "solvers/sparse_library/mat1.hpp"
#include "transport/tra1_assembly.hpp"
#include "transport/tra1_mass.hpp"
#include "transport/tra1_output.hpp"
#include "transport/tra1_sources.hpp"
#include "utilities/fortran_io.hpp"
#include "utilities/opener.hpp"
#include "utilities/stop.hpp"

namespace pelorin {

// Runs one transport call as a state machine: TRA1_SOLVE calls call_start, then hands each step a
// handler returns to tra1_run_step until that step is Return. Three loops nest inside it: outer
// iterations over the species range, sub-steps of one species, and inner iterations that form and
// solve its system. The handlers share the counters, flags and target lengths in TransportDriver,
// and DELT, CONC and the matrix in SharedData. A failure that is cut halves DELT, puts the start
// values back and re-enters an earlier step; the target length kept at the first cut later
// restores DELT.
void immobile_update_after_outer_loop(SharedData& s, Packages& pk, int species) {
    if (s.IDUAL != 0 && pk.rct1.immobile.KINETICS == 0) TRA1_IMMOBILE_UPDATE(s, pk.tra1, species);
}

namespace tra1_solve_detail {

template <class... A>
void list(int unit, std::string_view format, const A&... items) {
    fio::check_write(fio::write(unit, format, items...));
}
template <class... A>
void list_free(int unit, const A&... items) {
    fio::check_write(fio::write_list(unit, items...));
}

// A slot counts as in use from 1 up; zero and negative values read as off.
bool on(const SharedData& s, int slot) { return s.iunit(slot) >= 1; }

// Column `species` of CONC as a view of its own.
DoubleView species_column(SharedData& s, int species) {
    const int n = s.TOTAL_NODE_COUNT;
    // Offsets into X count single-precision words, so a double takes two of them. With 1000 nodes,
    // species 3 starts 2 * 1000 * 2 = 4000 words after CONC_AT.
    return s.ws.x_double(s.CONC_AT + 2 * n * (species - 1), static_cast<std::size_t>(n));
}

// Gives the workspace array when it has room for every node, and otherwise a vector owned by the
// driver. That second view points into the vector, so it holds only until the vector is next
// reallocated.
DoubleView previous_iterate(SharedData& s, TransportPackage& p, TransportDriver& d) {
    DoubleView v = p.CONC_PREV_ITER(s);
    if (v.size() >= static_cast<std::size_t>(s.TOTAL_NODE_COUNT)) return v;
    d.own_previous_iterate.resize(static_cast<std::size_t>(s.TOTAL_NODE_COUNT));
    return {d.own_previous_iterate.data(), d.own_previous_iterate.size()};
}


// The species' concentrations (and with dual domains its immobile-domain
// ones) copied between the current and the start-of-step arrays: into the
// old ones at the start of a step and at the end of a sub-step, back from
// them after a step halving.
void copy_species(SharedData& s, TransportPackage& p, int species, bool into_old) {
    // The base is the number of entries before the species' block, and the views count from 1:
    // species 2 with 100 nodes per species copies entries 101 to 200.
    auto copy = [into_old](const DoubleView& now, const DoubleView& old, std::size_t base, int count) {
        for (int n = 1; n <= count; ++n) {
            if (into_old) old(base + n) = now.get(base + n);
            else now(base + n) = old.get(base + n);
        }
    };
    copy(s.CONC(), p.CONC_OLD(s), static_cast<std::size_t>(species - 1) * s.TOTAL_NODE_COUNT, s.TOTAL_NODE_COUNT);
    // The immobile arrays hold subsurface nodes only, so their blocks are spaced by
    // SUBSURFACE_NODE_COUNT and not by the total node count used for CONC.
    if (s.IDUAL != 0)
        copy(p.CONC_IMMOBILE(s), p.CONC_IMMOBILE_OLD(s), static_cast<std::size_t>(species - 1) * s.SUBSURFACE_NODE_COUNT,
             s.SUBSURFACE_NODE_COUNT);
}

// Copies as many entries as both arrays have. The two views may be one and the same storage, in
// which case there is nothing to do.
void copy_porosity(View<float> from, View<float> to) {
    if (from.data() == to.data()) return;
    const std::size_t n = std::min(from.size(), to.size());
    std::copy_n(from.data(), n, to.data());
}

// ---------------------------------------------------------------- solve paths

void solve_pcg4(SharedData& s, Packages& pk, TransportDriver& d) {
    TransportPackage& p = pk.tra1;
    const int n = s.TOTAL_NODE_COUNT;
    const View<std::int32_t> ib = s.IBOUND();
    const View<const std::int32_t> act(ib.data(), ib.size());
    const View<const std::int32_t> ia = one_based(std::as_const(s.NR_IA));
    const View<const std::int32_t> ja = one_based(std::as_const(s.NR_JA));
    // When the factorisation is skipped, NR_LU still holds the factors of an earlier solve, while
    // the iteration below gets the present NR_A in either case.
    if (tra1_pcg4_refactor(s, p, d))
        UTIL_NR_ILU_FACTOR(one_based(std::as_const(s.NR_A)), one_based(s.NR_LU), ja, ia, s.NR_NNZ, act, 1, n);
    // The linear solve gets limits far below the closure limit of the inner iterations, so that
    // its own error does not blur their test: a CCLOSE of 0.01 gives 1e-8 relative and 1e-5
    // absolute.
    const float relc = 1.0e-6f * p.CCLOSE, absc = 1.0e-3f * p.CCLOSE;
    // This solver takes the whole CONC array together with the species number; the other two work
    // on the species' column alone.
    PCG4_ORTHOMIN(one_based(std::as_const(s.NR_A)), s.CONC(), s.NR_RHS(), one_based(std::as_const(s.NR_LU)),
                  pk.pcg4.work(s), s.SOLVER_NORTH, n, s.PCG_INNER_MAXIT, relc, absc, ja, ia, s.LIST_UNIT,
                  s.SOLVER_PRINT_INDEX, d.species, act, 1, n);
}

// Solves in place into the species' column of CONC. It changes NR_A on the way, first in sign and
// then to zero, so the coefficients do not outlive the call and the next system has to be formed
// or restored before another solve.
void solve_multigrid(SharedData& s, Packages& pk, TransportDriver& d) {
    const int n = s.TOTAL_NODE_COUNT;
    std::vector<double>& a = s.NR_A;
    const DoubleView rhs = s.NR_RHS();
    for (int i = 1; i <= n; ++i) {
        const int first = s.NR_IA[i - 1], last = s.NR_IA[i] - 1;
        // The first entry of a row is its diagonal. Rows with a negative one are turned round
        // together with their right-hand side, which leaves the solution alone: -4x + y = -8
        // becomes 4x - y = 8. Empty rows are passed over.
        if (last < first || a[first - 1] >= 0.0) continue;
        for (int k = first; k <= last; ++k) a[k - 1] = -a[k - 1];
        rhs(i) = -rhs.get(i);
    }
    std::vector<std::int32_t> ia(s.NR_IA.begin(), s.NR_IA.end()), ja(s.NR_JA.begin(), s.NR_JA.end());
    const int unit = UTIL_FIND_FREE_UNIT(1, 1000);
    // The solve does not depend on this file: without a free unit, or when the open fails, it goes
    // on and only the close is left out.
    const bool opened = unit > 0 && fio::open(unit, "lmg_err.p", fio::Form::Formatted, fio::Status::Unknown);
    int ierr = 0;
    const DoubleView u = species_column(s, d.species);
    SAMG_LIBRARY_ENTRY_B(one_based(std::as_const(a)), one_based(std::as_const(ia)), one_based(std::as_const(ja)),
                         u, rhs, n, pk.samg.AMG_MAX_CYCLES, pk.samg.EPS, ierr);
    std::fill(a.begin(), a.begin() + s.NR_NNZ, 0.0);
    pk.samg.IERR = ierr;
    // Only positive codes end the run. Zero and negative ones return normally, and the code stays
    // readable in the package's IERR.
    if (ierr > 0) {
        const int lst = s.LIST_UNIT;
        list(lst, "(/,1X,'AMG SOLVER ERROR --> IERR= ',I3)", ierr);
        list(lst, "(/,1X,'SOLVE UNSUCCESSFUL.  CHECK VALUE OF IERR')");
        // The codes are grouped by the storage that has to grow. A positive code outside these
        // groups gets the two general messages only.
        if (ierr == 1 || ierr == 3) {
            list(lst, "(/,1X,'STORAGE TO SMALL FOR [A] OR [JA]')");
            list(lst, "(/,1X,'INCREASE SIZE OF [STOR1] IN LMG INPUT FILE')");
        } else if (ierr == 2 || ierr == 4 || ierr == 5) {
            list(lst, "(/,1X,'STORAGE TO SMALL FOR [IA], [U], OR [F]')");
            list(lst, "(/,1X,'INCREASE SIZE OF [STOR2] IN LMG INPUT FILE')");
        } else if (ierr == 6) {
            list(lst, "(/,1X,'STORAGE TO SMALL FOR [IG]')");
            list(lst, "(/,1X,'INCREASE SIZE OF [STOR3] IN LMG INPUT FILE')");
        }
        if (opened) fio::close(unit, true);
        stop_run(EXIT_INPUT_ERROR, "transport multigrid solve failed");
    }
    if (opened) fio::close(unit, true);
}

// Gathers the unknowns and right-hand side into x and b, factorises, iterates and scatters x back.
// With IBONO set it works on a reduced set of rows, and the shared column indices are renumbered
// for the time of the solve; otherwise rows and nodes are the same.
void solve_pcg5(SharedData& s, Packages& pk, TransportDriver& d) {
    Pcg5Package& p5 = pk.pcg5;
    const int lst = s.LIST_UNIT, n = s.TOTAL_NODE_COUNT;
    const bool view = s.IBONO != 0;
    // A count of zero or less means that no reduced count was set, and every node is an equation.
    const int neq = p5.equations > 0 ? p5.equations : n;
    const int* ia = view ? s.IA2.data() : s.NR_IA.data();
    // IUA2 leads from a reduced row to its node, and NR_ACTIVE_MAP from the node to its row. If
    // nodes 1, 3 and 4 are the active ones, row 2 is node 3, and a column index 3 becomes 2 for
    // the solve and 3 again after it.
    auto node_of = [&](int r) { return view ? s.IUA2[r - 1] : r; };
    const DoubleView c = species_column(s, d.species), rhs = s.NR_RHS();
    std::vector<double> x(static_cast<std::size_t>(neq)), b(static_cast<std::size_t>(neq));
    for (int r = 1; r <= neq; ++r) {
        x[r - 1] = c.get(node_of(r));
        b[r - 1] = rhs.get(node_of(r));
    }
    // This rewrites NR_JA itself, not a copy. Assembly and the other users of the matrix expect
    // node numbers there, so each way out of this function has to go through columns_back.
    if (view)
        for (std::int32_t& col : s.NR_JA) col = s.NR_ACTIVE_MAP[col - 1];
    auto columns_back = [&] {
        if (view)
            for (std::int32_t& col : s.NR_JA) col = s.IUA2[col - 1];
    };
    int* iwork = s.ws.x_int(p5.PCG5_IWORK_AT, static_cast<std::size_t>(p5.PCG5_LIWORK)).data();
    // The flow solves' real workspace and change bounds in X serve here too:
    // each solve factorises and fills its bounds anew.
    const DoubleView rwork = p5.PCG5_RWORK(s), toler = p5.PCG5_TOL(s);
    int ierr = 0;
    mat1f(neq, ia, s.NR_JA.data(), s.NR_NNZ, iwork, p5.PCG5_LIWORK, s.NR_A.data(), rwork, p5.PCG5_LRWORK, 0, ierr);
    // A failed factorisation leaves nothing to iterate with, so the run stops, after the column
    // indices have been put back.
    if (ierr > 0) {
        columns_back();
        list_free(lst, std::string("MAT1F error code ="), ierr);
        stop_run(EXIT_INPUT_ERROR, "transport PCG5 factorisation failed");
    }
    if (s.KPER == 1 && s.KSTP == 1 && d.INNER_ITERATION == 1)
        list_free(lst, std::string("real workspace requirement: "), MAT1_STATE.lrwreq);
    // Each equation may still change by a tenth of the closure limit: 0.001 for a CCLOSE of 0.01.
    for (int r = 1; r <= neq; ++r) toler(r) = 0.1 * static_cast<double>(pk.tra1.CCLOSE);
    int nupd = 20;
    mat1s(neq, ia, s.NR_JA.data(), s.NR_NNZ, iwork, p5.PCG5_LIWORK, s.NR_A.data(), rwork, p5.PCG5_LRWORK, x.data(),
          b.data(), -1, 1.0e-4, toler, p5.PCG5_INNER_MAXIT, ierr, 0.05, nupd);
    // The outcome is only reported here. The last x is stored whatever the code, and
    // inner_iteration judges the concentrations by its own tests.
    if (ierr == 0)
        list_free(lst, std::string("Convergence in "), MAT1_STATE.nitr, std::string(" iterations"));
    else if (ierr == 1)
        list_free(lst, std::string("MAT1S did not converge"));
    else
        list_free(lst, std::string("MAT1S error code ="), ierr);
    columns_back();
    // Nodes outside the reduced set are not written and keep the concentration they had.
    for (int r = 1; r <= neq; ++r) c(node_of(r)) = x[r - 1];
}

// The first active node whose concentration is not finite, 0 when none.
int first_non_finite(SharedData& s, int species) {
    const View<std::int32_t> ib = s.IBOUND();
    const DoubleView c = species_column(s, species);
    // Inactive nodes are passed over because their values take no part in the solution. A NaN
    // compares false with any limit, so closure tests alone could not be relied on to notice it.
    for (int n = 1; n <= s.TOTAL_NODE_COUNT; ++n)
        if (ib(n) != 0 && !std::isfinite(c.get(n))) return n;
    return 0;
}

// ---------------------------------------------------------------- the steps

TransportStep species_start(SharedData& s, TransportPackage& p, TransportDriver& d) {
    list(s.LIST_UNIT, "(/,10X,'TRANSPORT SIMULATION:      SPECIES # ',I3)", d.species);
    d.INNER_CONVERGED = 1;
    // The flag is 1 while the step is still measured from its original start. It is 0 when an
    // outer sub-step has already been completed, and tra1_budget_call hands it on as the
    // old-saturation flag.
    d.matrix.SPECIES_FIRST_PASS = d.STEP_REPEATED != 0 ? 0 : 1;
    d.SUBSTEP_COUNT = 0;
    if (s.ISS == 1) d.matrix.SPECIES_FIRST_PASS = 0;
    // Sub-steps of the species before may have moved POROSITY_OLD forward. NAPL_WORK holds the
    // copy call_start made at the start of the step, so this species begins from the same porosity
    // as the first one did.
    if (p.MXOUTIT == 1 && d.species > 1 && p.MXITERC >= 3 && s.ISS != 1)
        copy_porosity(p.NAPL_WORK(s), p.POROSITY_OLD(s));
    return TransportStep::TimeWeight;
}

// Entered anew for each length of DELT, at the start of a species and after a cut or a finished
// sub-step, because the weight depends on the Courant number and the inner count has to restart at
// 1.
TransportStep time_weight(SharedData& s, Packages& pk, TransportDriver& d) {
    TransportPackage& p = pk.tra1;
    // COURANT_RATE is per unit of time, so it survives a change of step length: a rate of 0.4
    // gives a Courant number of 2 for a DELT of 5 and 1 after a halving.
    d.matrix.TIME_WEIGHT = tra1_time_weight(p.THETRD, p.IACLVL, d.matrix.COURANT_RATE.overall * s.DELT);
    // In the first step there is no earlier matrix whose weight could be compared, so the stored
    // weight is set equal to the present one.
    if (s.KSTP == 1 && d.OUTER_ITERATION == 1 && d.STEP_REPEATED == 0)
        d.matrix.matrix_weight(d.species) = d.matrix.TIME_WEIGHT;
    if (on(s, slots::FHB)) TRA1_FHB_STEP_AVERAGES(s, pk.fhb1, pk.hcn1, d.species);
    // With a limit below 1 nothing is solved. The failure branches of species_solved ask for a
    // limit of at least 1, so the species passes through them.
    if (d.matrix.INNER_ITERATION_LIMIT < 1) return TransportStep::SpeciesSolved;
    d.INNER_ITERATION = 1;
    d.first_iteration_flag = (s.ISS == 1 && s.KSTP > 1) ? 0 : 1;
    d.non_finite_node = 0;
    return TransportStep::BuildDecision;
}

// The matrix in hand, the sub-steps, the explicit share and every term of
// one inner iteration.
void form_system(SharedData& s, Packages& pk, TransportDriver& d) {
    TransportPackage& p = pk.tra1;
    const int species = d.species;
    // IACLVL of 2 or more asks for a new matrix in each inner iteration. Below that, it is asked
    // for only in the first outer iteration of a step not yet repeated, and not in later steps
    // when ISS is 1.
    d.build = p.IACLVL >= 2 ? 1 : ((d.OUTER_ITERATION <= 1 && d.STEP_REPEATED == 0) ? d.first_iteration_flag : 0);
    // Any one of three reasons is enough: the first inner iteration of a density call, NOMATRIX 1,
    // or the build flag.
    const bool assemble = (s.DENSITY_PASS_FLAG > 0 && d.INNER_ITERATION == 1) || p.NOMATRIX == 1 || d.build == 1;
    if (assemble) {
        TRA1_ASSEMBLE(s, p, d.matrix, species, d.nets);
    } else {
        TRA1_RESTORE_MATRIX(s, p, d.matrix, species);
        // The saved matrix is brought back in each inner iteration, but the rescaling belongs to
        // the first one after time_weight, where the step length or weight may have changed.
        if (d.INNER_ITERATION == 1) TRA1_RESCALE_MATRIX(s, p, d.matrix, species);
    }
    // The limit matters only when the matrix in hand is weighted more than half to the old time
    // level; from 0.5 up the step keeps its length.
    if (d.matrix.weight_in_hand < 0.5f && s.DELT > d.matrix.DISPERSION_DT_LIMIT) {
        const int m = tra1_dispersion_substeps(s.DELT, d.matrix.DISPERSION_DT_LIMIT);
        // The first subdivision records the full length before DELT is shortened. One that follows
        // inside a sub-step multiplies the count and leaves target and elapsed time alone, since
        // both still refer to the whole step.
        if (d.SUBSTEP_COUNT == 0) {
            d.SUBSTEP_COUNT = m;
            d.TARGET_DELT = static_cast<float>(s.DELT);
            d.SUBSTEP_ELAPSED = 0.0f;
        } else {
            d.SUBSTEP_COUNT *= m;
        }
        list(s.LIST_UNIT, "(/,10X,'*** DISP. CONDITION VIOLATED. TARGET TIME-STEP',1X,'IS SUBDIVIDED INTO ',I10,"
                          "' SUB-STEPS')",
             d.SUBSTEP_COUNT);
        s.DELT = s.DELT / m;
    }
    // The right-hand side and storage are formed last, so they see the shortened DELT.
    tra1_species_terms(s, pk, d);
}

// Change, console summary, damping and convergence of inner iteration i.
void measure_change(SharedData& s, TransportPackage& p, TransportDriver& d, DoubleView previous) {
    const ChangeRecords records = tra1_inner_change_records(s, p);
    // KITER counts the flow iterations. It is lent to the inner count while the shared Newton
    // routines run, and put back at the end so that the flow solution does not see the change.
    const int kiter = s.KITER;
    s.KITER = d.INNER_ITERATION;
    int flag = 0;
    // The change is measured before damping, as a strongly damped update could otherwise pass for
    // a converged one. The flag comes back as 1 for converged and 2 for a diverged change.
    UTIL_NR_MAX_HEAD_CHANGE(s, s.CONC(), previous, records, p.CCLOSE, flag, d.species);
    d.INNER_CONVERGED = flag;
    const int i = d.INNER_ITERATION;
    UTIL_PRINT_STEP_SUMMARY(s.KPER, s.PERLEN, d.matrix.INNER_ITERATION_LIMIT, s.KSTP, s.DELT, s.PERTIM, s.TOTIM, i,
                            iteration_changes(records), s.iunit(slots::WL5), s.OLF_NODE_COUNT, s.MXCHN, STEP_SUMMARY_TRANSPORT,
                            {d.OUTER_ITERATION, p.MXOUTIT, d.species, s.NSPECI});
    const auto entry = static_cast<std::size_t>(i);
    float largest = records.grid.size() >= entry ? records.grid(entry) : 0.0f;
    // The comparison is by magnitude but the signed value is kept: 0.2 in the grid and -0.5 in the
    // channels give -0.5. A domain that is absent, or whose record is too short for this
    // iteration, does not count.
    auto consider = [&largest, entry](const View<float>& v, bool present) {
        if (present && v.size() >= entry && std::abs(v(entry)) > std::abs(largest)) largest = v(entry);
    };
    consider(records.olf, s.OLF_NODE_COUNT > 0);
    consider(records.chf, s.MXCHN > 0);
    consider(records.wl5, s.MXFWEL5 > 0);
    // Keeps the change handed to the damping away from zero.
    if (std::abs(largest) < 1.0e-20f) largest = 1.0e-20f;
    d.LARGEST_CHANGE = largest;
    DampingRules rules;
    rules.first_row = 1;
    rules.last_row = s.TOTAL_NODE_COUNT;
    // Damps the new concentrations against the previous iterate over all nodes. The change and
    // factor of the iteration before are held in the driver and carry over from call to call.
    d.DAMPING_FACTOR = UTIL_NR_DAMP_NEW_HEADS(s, s.CONC(), previous, d.species, largest,
                                              {d.previous_change, d.previous_factor}, rules, DampingTables{});
    s.KITER = kiter;
}

// One pass of form, solve and check. An inner limit of 3 or more tests the change and may end
// early; a limit of 2 makes two plain passes, and 1 a single solve. BuildDecision asks for another
// pass, SpeciesSolved ends them with the verdict in INNER_CONVERGED.
TransportStep inner_iteration(SharedData& s, Packages& pk, TransportDriver& d) {
    TransportPackage& p = pk.tra1;
    const int species = d.species, limit = d.matrix.INNER_ITERATION_LIMIT;
    form_system(s, pk, d);
    const DoubleView previous = previous_iterate(s, p, d);
    // The copy has to be taken before the solve, which overwrites the species' column. A single
    // pass has nothing to compare and does without it.
    if (limit >= 2) {
        const DoubleView c = species_column(s, species);
        for (int n = 1; n <= s.TOTAL_NODE_COUNT; ++n) previous(n) = c.get(n);
    }
    tra1_solve_species(s, pk, d);
    d.solve_done = true;
    list(0, "(/)");
    list(0, "(A,I6,A,1P,E12.6)", std::string(" STRESS PERIOD = "), s.KPER, std::string("           TIME LENGTH = "),
         s.PERLEN);
    list(0, "(2(A,I3))", std::string("TRANSPORT OUTER ITERATION ="), d.OUTER_ITERATION,
         std::string(" OUT OF A MAXIMUM OF"), p.MXOUTIT);
    list(0, "(2(A,I3))", std::string("SPECIES ="), species, std::string(" OUT OF A MAXIMUM OF"), s.NSPECI);
    if (s.IDUAL != 0) TRA1_IMMOBILE_UPDATE(s, p, species);

    // A solve that left a non-finite value at an active node never counts
    // as converged, whatever the inner limit.
    d.non_finite_node = first_non_finite(s, species);
    if (d.non_finite_node != 0) {
        d.INNER_CONVERGED = 0;
        return TransportStep::SpeciesSolved;
    }
    if (limit >= 3) {
        measure_change(s, p, d, previous);
        if (d.INNER_CONVERGED != 0 || d.INNER_ITERATION == limit)
            TRA1_PRINT_CHANGES(s, tra1_inner_change_records(s, p), d.INNER_ITERATION, species, s.LIST_UNIT);
        // A flag of 2 does not end the loop here: a diverged iteration may still recover in the
        // passes that are left.
        if (d.INNER_CONVERGED == 1) return TransportStep::SpeciesSolved;
        // A change above 1e15 left by the last iteration is a diverged
        // solution, not a converged one.
        if (d.INNER_ITERATION == limit) {
            if (d.INNER_CONVERGED == 2) d.INNER_CONVERGED = 0;
            return TransportStep::SpeciesSolved;
        }
        d.INNER_ITERATION += 1;
        return TransportStep::BuildDecision;
    }
    // Limits of 1 and 2 have no closure test. The passes are counted off and the result is taken
    // as converged, apart from the non-finite check above.
    if (d.INNER_ITERATION < limit) {
        d.INNER_ITERATION += 1;
        return TransportStep::BuildDecision;
    }
    d.INNER_CONVERGED = 1;
    return TransportStep::SpeciesSolved;
}

void stop_at_substep_limit(SharedData& s, int species, double delt, int count) {
    list(s.LIST_UNIT, "()");
    list(s.LIST_UNIT,
         "(10X,'*** EXCEEDED LIMIT ON SUB-STEPS FOR',1X,'TIME STEP ',I8,' FOR SPECIES',I8,/,"
         "10X,'PREVIOUS TIME-STEP SIZE WAS ',G14.5,' INCREASE NNOTCV',1X,'TO ',I5,' ***')",
         s.KSTP, species, delt, count);
    stop_run(EXIT_NOT_CONVERGED, "transport sub-step limit exceeded");
}

// The start of outer iteration OUTER_ITERATION: the flag, the previous
// iterate of the tests, the first species of the range.
TransportStep outer_iteration_start(SharedData& s, Packages& pk, TransportDriver& d) {
    // Each outer iteration starts as converged, and a failing species or test takes that back.
    d.OUTER_CONVERGED = 1;
    d.species = s.TRANSPORT_SPECIES_RANGE[0];
    if (tra1_outer_process_active(s, pk)) TRA1_KEEP_OUTER_ITERATE(s, pk);
    return TransportStep::OuterIteration;
}

// Also the way back in after an outer cut or a finished outer sub-step. The iteration count starts
// again, while the cut count, the target length and STEP_REPEATED stay.
TransportStep outer_loop_top(SharedData& s, Packages& pk, TransportDriver& d) {
    d.OUTER_ITERATION = 1;
    return outer_iteration_start(s, pk, d);
}

// The outer iterations did not converge in a per-step call: halve the step
// and repeat it from its start, or end the step once the cuts pass NNOTCV.
TransportStep outer_cut(SharedData& s, Packages& pk, TransportDriver& d) {
    TransportPackage& p = pk.tra1;
    d.OUTER_CUT_COUNT += 1;
    // Only at the first cut does DELT still have its full length, so the target is taken here. The
    // count is not reset by a sub-step that succeeds, so NNOTCV limits the cuts of the whole call.
    if (d.OUTER_CUT_COUNT == 1) {
        d.OUTER_TARGET_DELT = static_cast<float>(s.DELT);
        d.OUTER_SUBSTEP_ELAPSED = 0.0f;
    }
    // DELT and the concentrations stay as they are. step_end writes its output from them and then
    // stops the run on the same count.
    if (d.OUTER_CUT_COUNT > p.NNOTCV) return TransportStep::StepEnd;
    s.DELT = 0.5 * s.DELT;
    list(s.LIST_UNIT, "(5X,'*** OUTER TRANSPORT ITERATIONS NOT CONVERGING,',1X,'REDUCING TIME STEP SIZE TO',G12.4,"
                      "' ***')",
         s.DELT);
    // Both domains of each species go back to the start values, and so does the rest of the outer
    // state; otherwise the shorter step would start from the iterate that failed.
    for (int k = s.TRANSPORT_SPECIES_RANGE[0]; k <= s.TRANSPORT_SPECIES_RANGE[1]; ++k) copy_species(s, p, k, false);
    TRA1_RESTORE_OUTER_STATE(s, pk);
    return outer_loop_top(s, pk, d);
}

// A converged outer loop after a cut: the sub-step is booked and becomes
// the start of the next one, until the sub-steps cover the step.
TransportStep outer_substep(SharedData& s, Packages& pk, TransportDriver& d) {
    TransportPackage& p = pk.tra1;
    if (d.OUTER_CUT_COUNT == 0) return TransportStep::StepEnd;
    d.OUTER_SUBSTEP_ELAPSED += static_cast<float>(s.DELT);
    // With a target of 8 and one cut, the first sub-step of 4 leaves 4 to go and starts another;
    // the second leaves 0 and ends the step. DELT does not grow again between them. The small
    // margin absorbs rounding in the sums.
    if (d.OUTER_TARGET_DELT - d.OUTER_SUBSTEP_ELAPSED <= 1.0e-10f) return TransportStep::StepEnd;
    for (int k = s.TRANSPORT_SPECIES_RANGE[0]; k <= s.TRANSPORT_SPECIES_RANGE[1]; ++k) {
        immobile_update_after_outer_loop(s, pk, k);
        // The budget measures storage against the old values, so it has to run before copy_species
        // replaces them with the new ones.
        TRA1_BUDGET(s, pk, k, tra1_budget_call(d));
        BAS5_PRINT_TIME_SUMMARY(s.KSTP, s.KPER, s.DELT, s.PERTIM, s.TOTIM, s.ITMUNI, s.LIST_UNIT);
        copy_species(s, p, k, true);
    }
    // The reaction-only species book their sub-step too, before their
    // values become the start of the next one (the step end books only the
    // last sub-step).
    const ReactionDomainSet& mobile = pk.rct1.mobile;
    if (mobile.KINETICS != 0)
        for (int j = 1; j <= mobile.NIMSPCS; ++j)
            TRA1_BUDGET_IMMOBILE(s, pk, j,
                                 {ImmobileProcess::Reactions, d.TRANSPORT_STEP_OUTPUT_FLAGS[2],
                                  d.TRANSPORT_STEP_OUTPUT_FLAGS[1], s.TRANSPORT_TOP(), s.TRANSPORT_BOTTOM()});
    // Moves the restore point: a later cut goes back to the end of this sub-step and not to the
    // start of the step.
    TRA1_KEEP_OUTER_STATE(s, pk);
    if (s.ISS == 0 && d.OUTER_CUT_COUNT == 1) copy_porosity(p.POROSITY(s), p.POROSITY_OLD(s));
    // From here on species_start clears the first-pass flag, and form_system no longer builds a
    // matrix merely because the outer iteration is the first.
    d.STEP_REPEATED = 1;
    return outer_loop_top(s, pk, d);
}

// The outer loop has ended (OUTER_CONVERGED 1: converged).
TransportStep outer_loop_end(SharedData& s, Packages& pk, TransportDriver& d) {
    if (d.OUTER_CONVERGED != 1) {
        // A density call does not cut the step itself. It either accepts the iterate, with IMOVEON
        // 1, or raises TRANSPORT_FAILED_FLAG and leaves the answer to its caller. Only the
        // per-step call goes on to outer_cut.
        if (s.DENSITY_PASS_FLAG > 0) {
            if (s.IMOVEON != 1) {
                s.TRANSPORT_FAILED_FLAG = 1;
                return TransportStep::Return;
            }
            list_free(s.LIST_UNIT, std::string("TRANSPORT OUTER ITERATIONS NOT CONVERGED, MOVING ON"));
            d.OUTER_CONVERGED = 1;
        } else {
            return outer_cut(s, pk, d);
        }
    }
    return outer_substep(s, pk, d);
}

// Inner iterations ended: converged, moved on, or a failure that halves
// the step.
TransportStep species_solved(SharedData& s, Packages& pk, TransportDriver& d) {
    TransportPackage& p = pk.tra1;
    if (d.INNER_CONVERGED == 0 && d.matrix.INNER_ITERATION_LIMIT >= 1 && tra1_inner_failure_cuts_step(s, pk)) {
        // The species are coupled: the whole step fails with the species,
        // at its full length (not that of a dispersion sub-step).
        if (d.SUBSTEP_COUNT != 0) s.DELT = static_cast<double>(d.TARGET_DELT);
        // Cleared because an outer cut now takes over: the sub-steps of this species belong to the
        // attempt that is given up.
        d.SUBSTEP_COUNT = 0;
        d.OUTER_CONVERGED = 0;
        return outer_loop_end(s, pk, d);
    }
    // From here the failure concerns this species alone, and in a per-step call only its own step
    // is cut and repeated.
    if (d.INNER_CONVERGED == 0 && d.matrix.INNER_ITERATION_LIMIT >= 1) {
        if (s.DENSITY_PASS_FLAG > 0) {
            if (s.IMOVEON == 1) {
                list_free(s.LIST_UNIT, std::string("TRANSPORT INNER ITERATIONS NOT CONVERGED, MOVING ON"));
            } else {
                s.TRANSPORT_FAILED_FLAG = 1;
                return TransportStep::Return;
            }
        } else {
            d.SUBSTEP_COUNT += 1;
            // The count may already be above 1 from a dispersion subdivision. The target then
            // stands for the full length and must not be replaced by a sub-step's.
            if (d.SUBSTEP_COUNT == 1) {
                d.TARGET_DELT = static_cast<float>(s.DELT);
                d.SUBSTEP_ELAPSED = 0.0f;
            }
            // Past the limit the species is not solved again. species_done writes what it is due
            // to write and then stops the run on the same count.
            if (d.SUBSTEP_COUNT > p.NNOTCV) {
                if (d.non_finite_node != 0) {
                    int k = 0, i = 0, j = 0;
                    const int n = d.non_finite_node;
                    if (n <= s.SUBSURFACE_NODE_COUNT) {
                        // Nodes run along columns, then rows, then layers. With 10 columns and 5
                        // rows, node 67 is layer 66 / 50 + 1 = 2, row 16 / 10 + 1 = 2 and column 6
                        // + 1 = 7. A node outside the subsurface grid is printed with zeros.
                        const int per_layer = s.NCOL * s.NROW;
                        k = (n - 1) / per_layer + 1;
                        i = ((n - 1) % per_layer) / s.NCOL + 1;
                        j = (n - 1) % s.NCOL + 1;
                    }
                    list(s.LIST_UNIT,
                         "(/,10X,'*** CONCENTRATION NOT FINITE AT NODE',I10,' (LAYER',I5,', ROW',I5,', COLUMN',I5,"
                         "') FOR SPECIES',I5,' ***')",
                         n, k, i, j, d.species);
                }
                return TransportStep::SpeciesDone;
            }
            s.DELT = 0.5 * s.DELT;
            list(s.LIST_UNIT, "(5X,'*** TRANSPORT SOLUTION NOT CONVERGING, REDUCING',1X,'TIME STEP SIZE TO',G12.4,"
                              "' ***')",
                 s.DELT);
            copy_species(s, p, d.species, false);
            // Back to the time weight and not straight to the solve, since the halved DELT also
            // halves the Courant number.
            return TransportStep::TimeWeight;
        }
    }
    // Records the weight of the solve just accepted; tra1_pcg4_refactor compares the next one with
    // it.
    d.matrix.matrix_weight(d.species) = d.matrix.TIME_WEIGHT;
    if (d.SUBSTEP_COUNT > 0) {
        d.SUBSTEP_ELAPSED += static_cast<float>(s.DELT);
        // A step of 10 in four sub-steps of 2.5 comes back here with 2.5, 5 and 7.5 elapsed and
        // goes on each time. At 10 nothing is left, and the last sub-step is booked by
        // species_done.
        if (d.TARGET_DELT - d.SUBSTEP_ELAPSED > 1.0e-10f) {
            if (s.IDUAL != 0) TRA1_IMMOBILE_UPDATE(s, p, d.species);
            TRA1_BUDGET(s, pk, d.species, tra1_budget_call(d));
            // Comes after the budget, which still needs the old values, and makes this result the
            // start of the next sub-step.
            copy_species(s, p, d.species, true);
            if (s.ISS == 0 && d.SUBSTEP_COUNT == 1) {
                d.matrix.SPECIES_FIRST_PASS = 0;
                copy_porosity(p.POROSITY(s), p.POROSITY_OLD(s));
            }
            return TransportStep::TimeWeight;
        }
    }
    return TransportStep::SpeciesDone;
}

// Environmental heads follow the output of the last density species, once a
// step. With the density species inside the flow iterations of the step the
// driver's output phase writes them, so the transport pass does not.
bool envhead_due(const SharedData& s, int species) {
    return s.NDENS != 0 && s.NOBOY != 0 && !tra1_density_in_step_flow_iterations(s) && species == s.NDENS;
}

TransportStep species_done(SharedData& s, Packages& pk, TransportDriver& d) {
    TransportPackage& p = pk.tra1;
    // Coupled species are not final until the outer loop ends, so step_end writes and books them.
    // A density call writes and books nothing here.
    if (!tra1_outer_process_active(s, pk) && s.DENSITY_PASS_FLAG == 0) {
        if (s.IDUAL != 0) TRA1_IMMOBILE_UPDATE(s, p, d.species);
        TRA1_OUTPUT(s, p, d.species, d.TRANSPORT_STEP_OUTPUT_FLAGS[0]);
        if (envhead_due(s, d.species)) ENVHEAD_OUTPUT(s, p, d.TRANSPORT_STEP_OUTPUT_FLAGS[0]);
        TRA1_BUDGET(s, pk, d.species, tra1_budget_call(d));
    }
    // Has to come before DELT is restored, so that the message gives the length the last attempt
    // used.
    if (d.SUBSTEP_COUNT > p.NNOTCV) stop_at_substep_limit(s, d.species, s.DELT, d.SUBSTEP_COUNT);
    // The next species covers the same step from its start, so it needs the full length again.
    if (d.SUBSTEP_COUNT != 0) s.DELT = static_cast<double>(d.TARGET_DELT);
    d.species += 1;
    return TransportStep::OuterIteration;
}

// The salt-chemistry step of one outer iteration, then the change of every
// immobile amount since the start of the step into DCONC3, where the
// immobile-species budget finds it.
void salt_chemistry_step(SharedData& s, TransportPackage& p, SaltChemistryPackage& c, const TransportDriver& d) {
    SLC_CHEMISTRY_HOOK(d.OUTER_ITERATION, static_cast<float>(s.TOTIM), static_cast<float>(s.DELT), s.NCOL, s.NROW,
                       s.NLAY, s.TOTAL_NODE_COUNT, s.NSPECI, c.NT, p.CONC_OLD(s), s.CONC(), c.BOLDU, c.BIOSU,
                       p.POROSITY(s), s.SATURATION(), c.DCONC3, c.ChPar3, c.TCent3, c.CO23, s.hphi3, c.hphi50, c.p,
                       c.courant_limit, c.time_factor, c.pitzer_threshold, c.KodPr, c.lRate, c.lSilic, c.lKRed);
    const std::size_t cells = static_cast<std::size_t>(s.SUBSURFACE_NODE_COUNT);
    for (int j = 1; j <= c.NIMSPCSU; ++j) {
        const std::size_t from = (static_cast<std::size_t>(j) - 1) * cells;
        // The immobile salt species follow the NSPECI others in DCONC3. With NSPECI 3 and 100
        // cells, species 2 is read from offset 100 and written at offset 400.
        const std::size_t to = (static_cast<std::size_t>(s.NSPECI + j) - 1) * cells;
        for (std::size_t k = 0; k < cells; ++k) c.DCONC3[to + k] = c.BIOSU[from + k] - c.BOLDU[from + k];
    }
}

// The work after the species loop of an outer iteration: the reactions of
// both domains, the salt chemistry, the NAPL flash, the tests and their
// report; then the next iteration or the end of the loop.
TransportStep after_species(SharedData& s, Packages& pk, TransportDriver& d) {
    TransportPackage& p = pk.tra1;
    const int M = p.MXOUTIT;
    // A per-step call whose species were all transported inside the flow
    // iterations (density species with ILAG 0) has nothing to couple: their
    // reactions, salt step and flash ran in those calls, and another round
    // would react them twice.
    const bool none_to_couple = s.TRANSPORT_SPECIES_RANGE[0] > s.TRANSPORT_SPECIES_RANGE[1];
    // Without coupling the outer iterations are simply counted off up to MXOUTIT. The way out goes
    // directly to the step end, past the tests and the outer cut.
    if (!tra1_outer_process_active(s, pk) || none_to_couple) {
        if (d.OUTER_ITERATION < M) {
            d.OUTER_ITERATION += 1;
            return outer_iteration_start(s, pk, d);
        }
        d.OUTER_CONVERGED = 1;
        return TransportStep::StepEnd;
    }
    // Each outer iteration reacts over the same step. Without going back to the start values, the
    // second one would add its reaction to that of the first.
    if (d.OUTER_ITERATION > 1) tra1_reaction_species_to_step_start(s, pk);
    if (pk.rct1.mobile.KINETICS > 0) tra1_reaction_step()(s, pk, 0, d.OUTER_ITERATION);
    if (pk.rct1.immobile.KINETICS != 0) tra1_reaction_step()(s, pk, 1, d.OUTER_ITERATION);
    if (s.SLC_ACTIVE > 0) salt_chemistry_step(s, p, pk.slc, d);
    if (p.IEQPART == 2) TRA1_OUTER_FLASH(s, pk);
    // The tests come after the reactions, salt step and flash, so that they see the changes from
    // all of them. With MXOUTIT of 2 or less there is no test; OUTER_CONVERGED stays 1 and the
    // loop ends as converged.
    if (M > 2) TRA1_OUTER_TESTS(s, pk);
    if (M <= 2) {
        if (d.OUTER_ITERATION < M) {
            d.OUTER_ITERATION += 1;
            return outer_iteration_start(s, pk, d);
        }
    } else if (d.OUTER_CONVERGED != 1 && d.OUTER_ITERATION < M) {
        d.OUTER_ITERATION += 1;
        return outer_iteration_start(s, pk, d);
    }
    // A test that still diverges (2) after the last iteration is no
    // convergence.
    if (d.OUTER_CONVERGED == 2) d.OUTER_CONVERGED = 0;
    return outer_loop_end(s, pk, d);
}

void stop_at_outer_cut_limit(SharedData& s, double delt, int count) {
    list(s.LIST_UNIT, "()");
    list(s.LIST_UNIT,
         "(10X,'*** EXCEEDED LIMIT ON SUB-STEPS FOR',1X,'TIME STEP ',I8,'FOR OUTER ITERATION NON-CONVERGENCE ***',/,"
         "10X,'PREVIOUS TIME-STEP SIZE WAS ',G14.5,' INCREASE NNOTCV',1X,'TO ',I5,' ***')",
         s.KSTP, delt, count);
    stop_run(EXIT_NOT_CONVERGED, "outer transport sub-step limit exceeded");
}

// Closes the step: output and budgets of coupled species, then the check on the outer cuts, then
// DELT at full length and the time summary. Uncoupled species were already written and booked by
// species_done.
TransportStep step_end(SharedData& s, Packages& pk, TransportDriver& d) {
    TransportPackage& p = pk.tra1;
    // A per-step call with no species left after the density calls reports
    // the NAPL saturation and the reaction-only species as those calls left
    // them.
    if (tra1_outer_process_active(s, pk)) {
        // Density calls may be repeated within a step, so a coupled one leaves without writing or
        // booking anything.
        if (s.DENSITY_PASS_FLAG != 0) return TransportStep::Return;
        const int print = d.TRANSPORT_STEP_OUTPUT_FLAGS[0];
        if (p.IEQPART == 2 && print != 0) {
            list(s.LIST_UNIT, "()");
            list(s.LIST_UNIT, "(10X,'NAPL SATURATION OUTPUT ',/,10X,'-----------------------')");
            list(s.LIST_UNIT, "(1X)");
            TRA1_SAVE_NAPL(s, p.NAPL_SAT(s));
        }
        for (int k = s.TRANSPORT_SPECIES_RANGE[0]; k <= s.TRANSPORT_SPECIES_RANGE[1]; ++k) {
            immobile_update_after_outer_loop(s, pk, k);
            TRA1_OUTPUT(s, p, k, print);
            if (envhead_due(s, k)) ENVHEAD_OUTPUT(s, p, print);
            // After an outer cut DELT is still the sub-step's length here, so this books the last
            // sub-step; outer_substep has booked those before it.
            TRA1_BUDGET(s, pk, k, tra1_budget_call(d));
        }
        const int cells = s.SUBSURFACE_NODE_COUNT;
        if (s.SLC_ACTIVE != 0)
            for (int j = 1; j <= pk.slc.NIMSPCSU; ++j)
                TRA1_OUTPUT_IMMOBILE(s, DoubleView(pk.slc.BIOSU.data(), pk.slc.BIOSU.size()), cells, j, print);
        const ReactionDomainSet& mobile = pk.rct1.mobile;
        if (mobile.KINETICS != 0)
            for (int j = 1; j <= mobile.NIMSPCS; ++j) {
                TRA1_OUTPUT_IMMOBILE(s, mobile.RCT1_IMMOBILE_CONC(s), cells, j, print);
                TRA1_BUDGET_IMMOBILE(s, pk, j,
                                     {ImmobileProcess::Reactions, d.TRANSPORT_STEP_OUTPUT_FLAGS[2],
                                      d.TRANSPORT_STEP_OUTPUT_FLAGS[1], s.TRANSPORT_TOP(), s.TRANSPORT_BOTTOM()});
            }
        const ReactionDomainSet& immobile = pk.rct1.immobile;
        // These species are written only, whereas those of the mobile domain above also get a
        // budget.
        if (immobile.KINETICS != 0)
            for (int j = 1; j <= immobile.NIMSPCS; ++j)
                TRA1_OUTPUT_IMMOBILE(s, immobile.RCT1_IMMOBILE_CONC(s), cells, j, print);
    }
    // Stands after the output so that the last state is written before the run ends, and before
    // the restore so that the message gives the cut length.
    if (d.OUTER_CUT_COUNT > p.NNOTCV) stop_at_outer_cut_limit(s, s.DELT, d.OUTER_CUT_COUNT);
    if (d.OUTER_CUT_COUNT != 0) s.DELT = static_cast<double>(d.OUTER_TARGET_DELT);
    if (s.DENSITY_PASS_FLAG == 0) {
        BAS5_PRINT_TIME_SUMMARY(s.KSTP, s.KPER, s.DELT, s.PERTIM, s.TOTIM, s.ITMUNI, s.LIST_UNIT);
        list(s.LIST_UNIT, "(110('-'))");
        list(s.LIST_UNIT, "(1X)");
    }
    return TransportStep::Return;
}

// Steps 1 to 8 of a call: the mass messages, the start-of-step copies, the
// Courant number, the output flags, the inner limit and the old values.
void call_start(SharedData& s, Packages& pk, TransportDriver& d) {
    TransportPackage& p = pk.tra1;
    // Lets a single species reuse its saved matrix in place of assembling it each time. It is left
    // alone for the multigrid and PCG5 solvers; the multigrid path, for one, wipes NR_A after its
    // solve.
    if (s.KPER == 1 && s.KSTP == 1 && s.NSPECI < 2 && !on(s, slots::LMG) && !on(s, slots::PG5)) p.NOMATRIX = 0;
    d.outer.flash_structure.BUILT = 0;
    const bool flashed = TRA1_START_FLASH(s, pk);
    if (s.MXFWEL5 > 0) d.nets.wells = WL5_TRANSPORT_WELLS(s);
    d.nets.IOBKROL = s.OLF_NODE_COUNT > 0 ? pk.olf1.IOBKROL : 0;
    if (s.MXCHN > 0) d.nets.chf = CHF1_TRANSPORT_NETWORK(s, pk.chf1);
    if (s.ISS != 0 && s.NPER > 1) {
        TRA1_SPECIES_MASS(s, p, 1);
        TRA1_PRINT_MASS_CHANGE(s, p);
    } else if (s.ISS == 0 && s.KSTP == 1) {
        TRA1_SPECIES_MASS(s, p, 1);
        TRA1_PRINT_START_MASS(s, p);
    }
    // With ISS 1 the steps after the first keep the Courant rate found in the first; time_weight
    // multiplies it by the DELT of the day.
    if (!(s.ISS == 1 && s.KSTP > 1)) {
        if (s.ISS == 0) {
            copy_porosity(p.POROSITY(s), p.POROSITY_OLD(s));
            // Must follow the copy above, since it takes the start porosity from POROSITY_OLD.
            // species_start reads this second copy back for later species. The condition covers
            // the settings under which sub-steps can overwrite the first.
            if (p.MXITERC > 2 || p.MXOUTIT > 2) copy_porosity(p.POROSITY_OLD(s), p.NAPL_WORK(s));
        }
        d.matrix.COURANT_RATE = TRA1_COURANT_NUMBERS(s, p, d.nets.chf);
    }
    if (s.DENSITY_PASS_FLAG == 0) d.TRANSPORT_STEP_OUTPUT_FLAGS = tra1_step_output_flags(s);
    // Repeated passes are allowed only when one of these three options asks for them; otherwise
    // MXITERC is disregarded and each species gets one solve.
    d.matrix.INNER_ITERATION_LIMIT = (p.LINR > 1 || p.IACLVL != 0 || p.ICROSS != 0) ? p.MXITERC : 1;
    // Density calls are left out: they redo the same step, and a copy here would make the result
    // of one call the start of the next.
    if (s.DENSITY_PASS_FLAG == 0) {
        for (int k = s.TRANSPORT_SPECIES_RANGE[0]; k <= s.TRANSPORT_SPECIES_RANGE[1]; ++k)
            copy_species(s, p, k, true);
    }
    // The NAPL saturation, the reaction-only species of both domains and the
    // immobile salt species start the step from their values now: the
    // storage of their budgets and the restore of an outer cut measure from
    // here. With the density species inside the flow iterations every
    // density call redoes the step from its start, so these go back to the
    // start of the step, which the step start keeps (or, in the call that
    // ran the start-of-run flash, the flashed state, which becomes the start
    // of the density species as well); the per-step call after them leaves
    // them as the last density call made them.
    if (!tra1_density_in_step_flow_iterations(s)) {
        TRA1_KEEP_OUTER_STATE(s, pk);
    } else if (s.DENSITY_PASS_FLAG != 0) {
        if (flashed) {
            for (int k = 1; k <= s.NDENS; ++k) copy_species(s, p, k, true);
            TRA1_KEEP_OUTER_STATE(s, pk);
        } else {
            TRA1_RESTORE_OUTER_STATE(s, pk);
        }
    }
    d.STEP_REPEATED = 0;
    d.OUTER_CUT_COUNT = 0;
}

}  // namespace tra1_solve_detail

// The matrix must already be in hand. The right-hand side is prepared first, storage and
// boundaries follow, and the guard runs last because it judges the finished rows.
void tra1_species_terms(SharedData& s, Packages& pk, TransportDriver& d) {
    using namespace tra1_solve_detail;
    TransportPackage& p = pk.tra1;
    const int species = d.species;
    TRA1_PREPARE_RHS(s, p, d.matrix, species, d.nets);
    TRA1_STORAGE_TERMS(s, p, d.matrix, species, d.nets);
    TRA1_FORMULATE_BOUNDARIES(s,
                              TransportBoundaryPackages{pk.tra1, pk.pcn1, pk.hcn1, pk.wel1, pk.fhb1, pk.drn1, pk.rsf4,
                                                        pk.evt1, pk.et2, pk.ipt1, pk.riv1, pk.ghb1, pk.res1,
                                                        &pk.olf1, &pk.chf1, &pk.lup1.wss},
                              species);
    tra1_guard_rows(s, s.DENSITY_PASS_FLAG, species);
}

// The first solver in use wins, in the order PG4, LMG, PG5. With none in use CONC stays as it was.
void tra1_solve_species(SharedData& s, Packages& pk, TransportDriver& d) {
    using namespace tra1_solve_detail;
    if (on(s, slots::PG4))
        solve_pcg4(s, pk, d);
    else if (on(s, slots::LMG))
        solve_multigrid(s, pk, d);
    else if (on(s, slots::PG5))
        solve_pcg5(s, pk, d);
}

using namespace tra1_solve_detail;

// A given THETRD wins. Otherwise the weight grows with the Courant number once IACLVL is beyond 1
// in magnitude: 2 gives 1 - 0.25 = 0.75, while 0.8 would give 0.375 and is raised to 0.5. The
// lower bound on the Courant number keeps the division away from zero.
float tra1_time_weight(float THETRD, int IACLVL, double courant) {
    if (THETRD >= 1.0e-6f) return THETRD;
    if (std::abs(IACLVL) > 1 && courant > 1.0e-10) return static_cast<float>(std::max(0.5, 1.0 - 0.5 / courant));
    return 0.5f;
}

// Tells whether the stored factors must be renewed; the answer is yes unless a rule below allows
// reuse. Later rules override earlier ones, so the order of the tests matters.
bool tra1_pcg4_refactor(const SharedData& s, const TransportPackage& p, TransportDriver& d) {
    bool f = true;
    if (p.LINR < 2 && s.NSPECI == 1 && s.ISS == 1) {
        // A single species with ISS 1 and LINR below 2 may keep its factors as long as the step
        // length has not changed.
        f = std::abs(s.DELT - static_cast<double>(s.PREVIOUS_DELT)) >= 1.0e-10;
        if (d.INNER_CONVERGED == 1 && d.SUBSTEP_COUNT > 0) f = f && d.matrix.TIME_WEIGHT <= 0.49f;
    }
    if (p.IACLVL < 2 && d.INNER_ITERATION > 1) {
        if (p.LINR < 2) f = false;
        // The first step of a period renews them in either branch, whatever the rules before it
        // found.
        if (s.KSTP == 1) f = true;
    } else {
        if (s.KSTP == 1) f = true;
        // A change of time weight alters the matrix even when DELT is the same, for example from
        // 0.5 to 0.75. Only the first inner iteration checks, as the weight stays fixed within the
        // loop.
        if (d.INNER_ITERATION == 1 &&
            std::abs(d.matrix.TIME_WEIGHT - d.matrix.matrix_weight(d.species)) > 1.0e-6f)
            f = true;
    }
    return f;
}

// The conversion drops the fraction, so 10 over a limit of 3 gives 4 sub-steps of 2.5. An exact
// multiple also gets one more, 9 over 3 giving 4, which keeps each sub-step below the limit. The
// limit must be above zero.
int tra1_dispersion_substeps(double delt, double limit) { return static_cast<int>(delt / limit + 1.0); }

void tra1_guard_rows(SharedData& s, int density_call, int species) {
    const int n = s.TOTAL_NODE_COUNT;
    std::vector<double>& a = s.NR_A;
    const DoubleView rhs = s.NR_RHS();
    const DoubleView c = species_column(s, species);
    for (int i = 1; i <= n; ++i) {
        const int first = s.NR_IA[i - 1], last = s.NR_IA[i] - 1;
        if (last < first) continue;
        double& diag = a[first - 1];
        // A row without a usable diagonal would break the factorisation. The huge diagonal
        // outweighs the rest of the row, and the tiny right-hand side brings the concentration
        // practically to zero.
        if (std::abs(diag) < static_cast<double>(1.0e-20f)) {
            diag = static_cast<double>(1.0e15f);
            rhs(i) = static_cast<double>(1.0e-15f);
        }
        if (density_call > 0) {
            float sum = 0.0f;
            for (int k = first + 1; k <= last; ++k) sum += static_cast<float>(a[k - 1]);
            // The sum is signed, so entries of opposite sign cancel. Entries 0.7 and 0.6 against a
            // diagonal of -1 give 1.3, above 1.1. The row is then replaced by 1e15 * x = 1e15 * c,
            // which holds the node at its present concentration.
            if (std::abs(sum) > 1.1 * std::abs(diag)) {
                diag = static_cast<double>(1.0e15f);
                rhs(i) = static_cast<double>(1.0e15f) * c.get(i);
            }
        }
    }
}

std::array<int, 3> tra1_step_output_flags(const SharedData& s) {
    // The settings are stored as print, budget, flow term, but the result is ordered print, flow
    // term, budget. Callers index the result by that second order.
    const int P = s.TRANSPORT_OUTPUT_FLAGS[0], B = s.TRANSPORT_OUTPUT_FLAGS[1], F = s.TRANSPORT_OUTPUT_FLAGS[2];
    // print, flow term, budget
    if (s.iunit(slots::ATO) <= 0) return {P, F, B};
    std::array<int, 3> f{0, 0, 0};
    // With ATO in use the flags stay 0 except in steps marked for output, and IATOEND 1 forces the
    // budget in such a step.
    if (s.ATO_OUTPUT_STEP[0] == 1) {
        f[0] = P;
        f[1] = F;
        f[2] = s.IATOEND == 1 ? 1 : B;
    }
    // A negative budget setting is an interval: -5 asks for a budget in steps 5, 10 and so on,
    // even in a step not marked for output.
    if (B < 0 && s.KSTP % (-B) == 0) f[2] = 1;
    return f;
}

// Builds views into the workspace, so what is written through them stays for the next call. Each
// change comes with its location: three integers for a grid cell, two for OLF and WL5, one for
// CHF. With an MXITERC of 20 the grid has 20 changes and 60 location entries. A record of length
// zero gives an empty view without touching the workspace.
ChangeRecords tra1_inner_change_records(SharedData& s, const TransportPackage& p) {
    const auto m = static_cast<std::size_t>(std::max(p.MXITERC, 0));
    auto real = [&s](int at, std::size_t n) { return n > 0 ? s.ws.x_real(at, n) : View<float>(); };
    auto ints = [&s](int at, std::size_t n) { return n > 0 ? s.ws.x_int(at, n) : View<std::int32_t>(); };
    const auto olf = static_cast<std::size_t>(p.ITER_RECORDS_OLF), chf = static_cast<std::size_t>(p.ITER_RECORDS_CHF),
               wl5 = static_cast<std::size_t>(p.ITER_RECORDS_WL5);
    return {real(p.ITER_MAX_CHANGE_AT, m),          ints(p.ITER_MAX_CHANGE_LOC_AT, 3 * m),
            real(p.ITER_MAX_CHANGE_OLF_AT, olf),    ints(p.ITER_MAX_CHANGE_OLF_LOC_AT, 2 * olf),
            real(p.ITER_MAX_CHANGE_CHF_AT, chf),    ints(p.ITER_MAX_CHANGE_CHF_LOC_AT, chf),
            real(p.ITER_MAX_CHANGE_WL5_AT, wl5),    ints(p.ITER_MAX_CHANGE_WL5_LOC_AT, 2 * wl5)};
}

// Runs the handler of one step and returns the step to run next. OuterIteration only chooses:
// another species while the range lasts, then the work after the species. An empty range goes
// straight to that work.
TransportStep tra1_run_step(SharedData& s, Packages& pk, TransportStep step) {
    TransportDriver& d = pk.tra1_driver;
    TransportPackage& p = pk.tra1;
    switch (step) {
        case TransportStep::OuterLoopTop: return outer_loop_top(s, pk, d);
        case TransportStep::OuterIteration:
            return d.species <= s.TRANSPORT_SPECIES_RANGE[1] ? TransportStep::SpeciesStart : TransportStep::AfterSpecies;
        case TransportStep::SpeciesStart: return species_start(s, p, d);
        case TransportStep::TimeWeight: return time_weight(s, pk, d);
        case TransportStep::BuildDecision: return inner_iteration(s, pk, d);
        case TransportStep::SpeciesSolved: return species_solved(s, pk, d);
        case TransportStep::SpeciesDone: return species_done(s, pk, d);
        case TransportStep::AfterSpecies: return after_species(s, pk, d);
        case TransportStep::StepEnd: return step_end(s, pk, d);
        case TransportStep::Return: break;
    }
    return TransportStep::Return;
}

void TRA1_SOLVE(SharedData& s, Packages& pk) {
    TransportDriver& d = pk.tra1_driver;
    const int first_row = s.SOLVER_ROW_FIRST, last_row = s.SOLVER_ROW_LAST;
    // Transport solves over all nodes, so the row range is widened for the call and the caller's
    // range is put back at the end.
    s.SOLVER_ROW_FIRST = 1;
    s.SOLVER_ROW_LAST = s.TOTAL_NODE_COUNT;
    call_start(s, pk, d);
    TransportStep step = TransportStep::OuterLoopTop;
    while (step != TransportStep::Return) step = tra1_run_step(s, pk, step);
    s.SOLVER_ROW_FIRST = first_row;
    s.SOLVER_ROW_LAST = last_row;
}

// Prints the changes of the first iterations, the grid first and then each other domain that has a
// record. The lengths are clipped to the records, so a count larger than a record is harmless.
void TRA1_PRINT_CHANGES(SharedData& s, const ChangeRecords& r, int iterations, int species, int unit) {
    if (iterations < 1) return;
    const auto n = static_cast<std::size_t>(iterations);
    auto head = [n](const View<float>& v) {
        return std::span<const float>(v.data(), std::min(n, v.size()));
    };
    auto locs = [n](const View<std::int32_t>& v, std::size_t per) {
        return std::span<const std::int32_t>(v.data(), std::min(per * n, v.size()));
    };
    list(unit, "('0')");
    list(unit, "(1X,I5,' ITERATIONS FOR TIME STEP ',I8,' IN STRESS PERIOD',I8)", iterations, s.KSTP, s.KPER);
    list(unit,
         "('0','COMPONENT SPECIES NUMBER:',I3,'   MAXIMUM CONC CHANGE FOR EACH ITERATION:',/,'0',"
         "5('CONC CHANGE,LAYER,ROW,COL,'),/,1X,132('-'))",
         species);
    std::vector<fio::OutItem> items;
    const auto grid = head(r.grid);
    const auto cells = locs(r.grid_cell, 3);
    for (std::size_t i = 0; i < grid.size(); ++i) {
        // The items point into the record's own storage, so that has to stay in place until
        // write_items has run. A change without its full location is listed without one.
        items.push_back({fio::OutItem::Real4, &grid[i], 1});
        if (3 * i + 2 < cells.size()) items.push_back({fio::OutItem::Int, &cells[3 * i], 3});
    }
    if (!items.empty()) fio::check_write(fio::write_items(unit, "((1X,5(G12.4,' (',I3,',',I3,',',I3,')')))", items));
    list(unit, "('0')");
    struct Block {
        const View<float>& change;
        const View<std::int32_t>& where;
        std::size_t per;
        const char* title;
        const char* heads;
        const char* location;
    };
    const Block blocks[] = {
        {r.olf, r.olf_node, 2, "MAXIMUM CONC CHANGE IN OLF FOR EACH ITERATION:", "  ROW,   COL  ",
         "(1X,5(:,' (',3X,',',I3,',',I3,')'))"},
        {r.chf, r.chf_node, 1, "MAXIMUM CONC CHANGE IN CHF FOR EACH ITERATION:", " SEGMENT NO.  ",
         "(1X,5(:,' (',1X,',',I7,',',1X,')'))"},
        {r.wl5, r.wl5_node, 2, "MAXIMUM CONC CHANGE IN FWL5 FOR EACH ITERATION:", " WELL,  LAYER ",
         "(1X,5(:,' (',I6,',',I3,')'))"},
    };
    for (const Block& b : blocks) {
        if (b.change.size() == 0) continue;
        list(unit,
             std::string("(/,'0','COMPONENT SPECIES NUMBER:',I3,1X,'") + b.title +
                 "',/,1X,/,1X,5('   CONC CHANGE'),/,1X,5('" + b.heads + "'),/,1X,70('-'))",
             species);
        const auto change = head(b.change);
        const auto where = locs(b.where, b.per);
        // Twelve iterations come out as rows of 5, 5 and 2. With two location entries per change,
        // the second row starts at entry 10 of the locations.
        for (std::size_t i = 0; i < change.size(); i += 5) {
            const std::size_t m = std::min<std::size_t>(5, change.size() - i);
            list(unit, "(1X,5G14.4)", change.subspan(i, m));
            // The start is clipped to the length as well as the count, so a location record
            // shorter than its changes gives a short or empty row and not a read past the end.
            const std::size_t first = i * b.per, count = std::min(m * b.per, where.size() - std::min(first, where.size()));
            list(unit, b.location, where.subspan(std::min(first, where.size()), count));
        }
    }
}

// Cuts one species' part out of the density records, which lie one after the other in blocks of
// MXITER entries. With an MXITER of 50, species 2 starts at entry 50 of the changes and entry 150
// of the grid locations. A species starting past the record gets empty views, and WL5 has none
// here.
ChangeRecords tra1_density_change_records(SharedData& s, const TransportPackage& p, int species) {
    const auto length = static_cast<std::size_t>(std::max(p.DENS_RECORD_LENGTH, 0));
    // Without a positive MXITER the whole record is taken as one block, so only species 1 finds
    // anything in it.
    const auto per_species = s.MXITER > 0 ? static_cast<std::size_t>(s.MXITER) : length;
    const std::size_t first = static_cast<std::size_t>(species - 1) * per_species;
    if (length == 0 || first >= length) return {};
    auto real = [&s](int at, std::size_t offset, std::size_t n) {
        return n > 0 ? s.ws.x_real(at + static_cast<int>(offset), n) : View<float>();
    };
    auto ints = [&s](int at, std::size_t offset, std::size_t n) {
        return n > 0 ? s.ws.x_int(at + static_cast<int>(offset), n) : View<std::int32_t>();
    };
    const std::size_t olf = p.DENS_RECORDS_OLF > 0 ? per_species : 0, chf = p.DENS_RECORDS_CHF > 0 ? per_species : 0;
    return {real(p.DENS_MAX_CHANGE_AT, first, per_species),
            ints(p.DENS_MAX_CHANGE_LOC_AT, 3 * first, 3 * per_species),
            real(p.DENS_MAX_CHANGE_OLF_AT, first, olf),
            ints(p.DENS_MAX_CHANGE_OLF_LOC_AT, 2 * first, 2 * olf),
            real(p.DENS_MAX_CHANGE_CHF_AT, first, chf),
            ints(p.DENS_MAX_CHANGE_CHF_LOC_AT, first, chf),
            {},
            {}};
}

// The form for density species: it prints as many entries as there have been flow iterations, up
// to the length of the species' block, and nothing when there is no record.
void TRA1_PRINT_CHANGES(SharedData& s, TransportPackage& p, int species) {
    const ChangeRecords r = tra1_density_change_records(s, p, species);
    if (r.grid.size() == 0) return;
    TRA1_PRINT_CHANGES(s, r, std::min(s.KITER, static_cast<int>(r.grid.size())), species, s.LIST_UNIT);
}

bool tra1_density_in_flow_iterations(const SharedData& s) {
    return s.NDENS >= 1 && s.ILAG == 0 && s.RUN_MODE != 2;
}

// Narrows the test above to the present step: with ISS not 0, only the first step of a period
// qualifies. call_start relies on this to choose between keeping the outer state and restoring it.
bool tra1_density_in_step_flow_iterations(const SharedData& s) {
    return tra1_density_in_flow_iterations(s) && (s.ISS == 0 || s.KSTP == 1);
}

void tra1_copy_species(SharedData& s, TransportPackage& p, int species, bool into_old) {
    copy_species(s, p, species, into_old);
}

void TRA1_OUTPUT_FLAGS(SharedData& s) {
    const std::array<int, 3> f = tra1_step_output_flags(s);
    // TRANSPORT_STEP_FLAGS: concentration print, budget, flow term.
    s.TRANSPORT_STEP_FLAGS = {f[0], f[2], f[1]};
}

// Takes the flags kept in the driver, where index 2 is the budget and index 1 the flow term. Only
// calls outside the density passes renew them, so a density pass sees those of an earlier call.
BudgetCall tra1_budget_call(const TransportDriver& d) {
    BudgetCall c;
    c.print_flag = d.TRANSPORT_STEP_OUTPUT_FLAGS[2];
    c.cbc_flag = d.TRANSPORT_STEP_OUTPUT_FLAGS[1];
    c.old_saturation_flag = d.matrix.SPECIES_FIRST_PASS;
    return c;
}

}  // namespace pelorin

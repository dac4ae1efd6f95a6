// The groundwater part of a pass: the per-step updates, then the outer flow
// iterations, each with the formulation order and the solution.
#include <algorithm>
#include <span>

#include "aquifer/tlk1.hpp"
#include "aquifer/bcf4.hpp"
#include "basic/bas5.hpp"
#include "basic/reports.hpp"
#include "basic/slots.hpp"
#include "boundaries/rate_array.hpp"
#include "channel/chf1_formulate.hpp"
#include "conduits/cfp1_coupling.hpp"
#include "conduits/cfp1_layers.hpp"
#include "driver/decisions.hpp"
#include "driver/density_transport.hpp"
#include "driver/step_phases.hpp"
#include "lakes/lak3/lak3.hpp"
#include "landuse/ipt1.hpp"
#include "landuse/wss_flow.hpp"
#include "newton/global_system.hpp"
#include "newton/nr_backtracking.hpp"
#include "newton/nr_chf_derivatives.hpp"
#include "newton/nr_damping.hpp"
#include "newton/nr_gw_jacobian.hpp"
#include "newton/nr_olf_derivatives.hpp"
#include "overland/olf1_formulate.hpp"
#include "overland/swcpl.hpp"
#include "solvers/cell_solver_common.hpp"
#include "streams/sfr2/sfr2.hpp"
#include "streams/sfr1/sfr1_routing.hpp"
#include "streams/str1/str1.hpp"

namespace pelorin {

namespace {

bool on(const SharedData& s, int slot) { return s.iunit(slot) >= 1; }

// How the solution of an outer iteration ends: solved; the formulation must
// be repeated first (backtracking pulled the heads back); or the iterations
// end as not converged (backtracking found a residual that is not finite).
enum class Solution { Solved, FormulateAgain, Diverged };

void overland_relative_conductances(SharedData& s, Packages& pk) {
    if (s.KRSILOL != 0) OLF1_REL_CONDUCTANCE_GRID(s, pk.olf1);
    else OLF1_REL_CONDUCTANCE_NODES(s, pk.olf1);
}

// The terms of every package that is on, added to HDIAG and RHS.
void formulate(SharedData& s, Packages& pk) {
    auto slot = [&s](int k) { return on(s, k); };
    const bool interception_rates = s.INDINS != 0;

    /*  1 FWL */ if (slot(slots::FWL)) FWL4_SPREAD_TO_GRID(s, pk.fwl4);
    /*  2 BCF */ if (slot(slots::BCF)) BCF4_FORMULATE(s, pk.bcf4);
    /*  3 TMP */ if (slot(slots::TMP)) TMP1_FORMULATE_STORAGE_CHANGE(s, pk.tmp1);
    /*  4 GFD */ if (slot(slots::GFD)) GFD1_FORMULATE(s, pk.gfd1);
    /*  5 HFB */ if (slot(slots::HFB)) {
                     // Overland barriers close faces of the overland grid (only
                     // with overland flow on, which the barrier input checks).
                     DoubleView face_x, face_y;
                     if (slot(slots::OLF)) {
                         face_x = pk.olf1.OLF_FRICTION_X(s);
                         face_y = pk.olf1.OLF_FRICTION_Y(s);
                     }
                     HFB1_FORMULATE(s, pk.hfb1, face_x, face_y);
                 }
    /*  6 TLK */ if (slot(slots::TLK)) TLK1_FORMULATE(s, pk.tlk1);
    /*  7 WEL */ if (slot(slots::WEL)) WEL1_FORMULATE(s, pk.wel1);
    /*  8 DRN */ if (slot(slots::DRN)) {
                     if (pk.drn1.DRN2_ACTIVE != 0) DRN2_FORMULATE(s, pk.drn1);
                     else DRN1_FORMULATE(s, pk.drn1);
                 }
    /*  9 RCH */ const bool mark_for_recharge = slot(slots::RCH) && s.RECHARGE_OPTION == 3 && slot(slots::LK3);
                 if (mark_for_recharge) LAK3_FLAG_LAKE_CELLS(s, pk.lak3, 0);
    /* 10 RCH */ if (slot(slots::RCH)) RSF4_FORMULATE(s, pk.rsf4);
    /* 11 RCH */ if (mark_for_recharge) LAK3_FLAG_LAKE_CELLS(s, pk.lak3, 1);
    /* 12 EVT */ const bool mark_for_et = slot(slots::EVT) && s.ET_OPTION == 3 && slot(slots::LK3);
                 if (mark_for_et) LAK3_FLAG_LAKE_CELLS(s, pk.lak3, 0);
    /* 13 EVT */ if (slot(slots::EVT)) EVT1_FORMULATE(s, pk.evt1, rate_array(s, pk, interception_rates ? RateArray::IPT_ET_RATE : RateArray::EVT_RATE));
    /* 14 EVT */ if (mark_for_et) LAK3_FLAG_LAKE_CELLS(s, pk.lak3, 1);
    /* 15 ET2 */ if (slot(slots::ET2))
                     ET2_FORMULATE(s, pk.et2, rate_array(s, pk, interception_rates ? RateArray::IPT_ET_RATE : RateArray::ETS_RATE));
    /* 16 RIV */ if (slot(slots::RIV)) RIV1_FORMULATE(s, pk.riv1);
    /* 17 GHB */ if (slot(slots::GHB)) GHB1_FORMULATE(s, pk.ghb1);
    /* 18 LAK */ if (slot(slots::LAK)) LAK2_FORMULATE(s, pk.lak2, pk.str1);
    /* 19 STR */ if (slot(slots::STR)) STR1_FORMULATE(s, pk.str1);
    /* 20 IBS */ if (slot(slots::IBS)) IBS1_FORMULATE(s, pk.ibs1);
    /* 21 SUB */ if (slot(slots::SUB)) SUB1_FORMULATE(s, pk.sub1, pk.sip1);
    /* 22 SFR */ if (slot(slots::SFR)) {
                     if (s.SFR_VERSION_SWITCH == 1) SFR2_FORMULATE(s, pk.sfr2);
                     else SFR1_FORMULATE(s, pk.sfr1);
                 }
    /* 23 LK3 */ if (slot(slots::LK3)) {
                     if (s.LAK_VERSION_SWITCH == 1) LAK3_FORMULATE(s, pk.lak3);
                     else LAK3_99_FORMULATE(s, pk.lak3, pk.sfr1);
                 }
    /* 24 FWL */ if (slot(slots::FWL)) FWL4_FORMULATE(s, pk.fwl4);
    /* 25 RES */ if (slot(slots::RES)) RES1_FORMULATE(s, pk.res1);
    /* 26 FHB */ if (slot(slots::FHB)) FHB1_FORMULATE(s, pk.fhb1);
    /* 27 CFP */ if (slot(slots::CFP)) CFP1_FORMULATE_LAYERS(s, pk.cfp1);
    /* 28 CFP */ if (slot(slots::CFP)) CFP1_SOLVE_AND_COUPLE(s, pk.cfp1, 1);
}

// The global system from the cell equations and the node-based packages,
// backtracking and the Newton-Raphson terms, solved by the sparse solver.
Solution solve_global_system(SharedData& s, Packages& pk, RunState& run) {
    auto slot = [&s](int k) { return on(s, k); };

    /*  1 */ if (s.IBONO != 0) UTIL_NR_LOAD_GW_COEFFICIENTS_ACTIVE(s, run.held_rows_reported);
             else UTIL_NR_LOAD_GW_COEFFICIENTS(s, run.held_rows_reported);
    /*  2 */ if (slot(slots::WL5)) WL5_FORMULATE(s, pk.wl5, pk.bcf4.DRY_CELL_HEAD);
    /*  3 */ if (s.IDECOUP == 1) {
                 if (slot(slots::OLF)) SWCPL_OLF_LAGGED_FLUX_TO_GW(s, pk.olf1, pk.ifl1);
                 if (slot(slots::CHF)) SWCPL_CHF_LAGGED_FLUX_TO_GW(s, pk.chf1, pk.ifl1);
             } else {
                 if (slot(slots::OLF)) OLF1_FORMULATE(s, pk.olf1, pk.ifl1, pk.rsf4);
                 if (slot(slots::CHF)) CHF1_FORMULATE(s, pk.chf1, pk.ifl1, pk.rsf4);
             }
    /*  4 */ // Decoupled runs take the surface boundary flows in the surface
             // iterations, which solve those rows.
             if (slot(slots::FHB) && s.IDECOUP == 0) FHB1_FORMULATE_SURFACE(s, pk.fhb1);
    /*  5 */ if (s.INDETR >= 1) IPT1_FORMULATE(s, pk.ipt1, pk.bcf4.soil_arrays(s), pk.bcf4.air_phase(s));
    /*  6 */ if (slot(slots::LUP) && s.WSS_SWITCH >= 1) WSS_FORMULATE(s, pk.lup1.wss);
    /*  7 */ if (s.IBACKTR == 1) {
                 UTIL_NR_BACKTRACK_CHECK(s);
                 if (s.IBT == BT_SHORTENED) {
                     if (s.VS_LAYER_COUNT >= 1) BCF4_UPDATE_SATURATION(s, pk.bcf4, CellElevations::Flow);
                     if (slot(slots::OLF) && s.IDECOUP == 0) overland_relative_conductances(s, pk);
                     return Solution::FormulateAgain;
                 }
                 if (s.IBT == BT_DIVERGED) return Solution::Diverged;
             }
    /*  8 */ if (s.NR_FLAG != 0) {
                 UTIL_NR_GW_JACOBIAN(s, pk.bcf4);
                 if (slot(slots::WL5)) WL5_FORMULATE_WELLBORE_JACOBIAN(s, pk.wl5);
                 if (s.IDECOUP == 0) {
                     if (slot(slots::OLF)) NR_OLF_DERIVATIVES(s, pk.olf1, pk.ifl1);
                     if (slot(slots::CHF)) NR_CHF_DERIVATIVES(s, pk.chf1, pk.ifl1);
                 }
             }
    /*  9 */ s.SOLVER_ROW_FIRST = s.INOGWS == 1 ? s.SUBSURFACE_NODE_COUNT + 1 : 1;
             s.SOLVER_ROW_LAST = s.IDECOUP == 1 ? s.SUBSURFACE_NODE_COUNT : s.TOTAL_NODE_COUNT;
    /* 10 */ if (slot(slots::PG4)) PCG4_SOLVE(s, pk.pcg4);
             if (slot(slots::LMG)) SAMG_SOLVE(s, pk.samg);
             if (slot(slots::PG5)) PCG5_SOLVE(s, pk.pcg5);
             if (!run.global_memory_reported) {
                 report_global_system_memory(s, pk);
                 run.global_memory_reported = true;
             }
    return Solution::Solved;
}

}  // namespace

void report_iteration(SharedData& s) {
    // Every domain's history: the report shows the one whose change is largest.
    UTIL_PRINT_STEP_SUMMARY(s.KPER, s.PERLEN, s.MXITER, s.KSTP, s.DELT, s.PERTIM, s.TOTIM, s.KITER,
                            iteration_changes(head_change_records(s)),
                            s.iunit(slots::WL5), s.OLF_NODE_COUNT, s.MXCHN, STEP_SUMMARY_FLOW);
}

namespace {

// The solution of one outer iteration.
Solution solve(SharedData& s, Packages& pk, RunState& run) {
    auto slot = [&s](int k) { return on(s, k); };

    /* 1 */ if (!slot(slots::PG2)) {
                s.SOLVER_ROW_FIRST = 1;
                s.SOLVER_ROW_LAST = s.IDECOUP == 1 ? s.SUBSURFACE_NODE_COUNT : s.TOTAL_NODE_COUNT;
                if (s.VS_LAYER_COUNT >= 1)
                    UTIL_COPY_2D_DOUBLE(s.HNEW(), s.HPREV(), s.TOTAL_NODE_COUNT, s.SOLVER_ROW_FIRST,
                                        s.SOLVER_ROW_LAST, 1, 1);
            }
    /* 2 */ if (slot(slots::SIP)) SIP1_SOLVE(s, pk.sip1);
            if (slot(slots::DE4)) DE45_SOLVE(s, pk.de45);
            if (slot(slots::SOR)) SOR1_SOLVE(s, pk.sor1);
            if (slot(slots::PG2)) PCG2_SOLVE(s, pk.pcg2);
    /* 3 */ const bool cell_solver_reports_itself = slot(slots::SIP) || slot(slots::SOR) || slot(slots::PG2);
            if (!cell_solver_reports_itself) {
    /* 4 */     if (slot(slots::PG4) || slot(slots::LMG) || slot(slots::PG5)) {
                    const Solution global = solve_global_system(s, pk, run);
                    if (global != Solution::Solved) return global;
                }
    /* 5 */     report_iteration(s);
            }
    /* 6 */ if (!slot(slots::PG2) && s.VS_LAYER_COUNT >= 1) UTIL_NR_DAMP_NEW_HEADS(s, s.ISS == 0);
    /* 7 */ if (s.IBACKTR == 1) UTIL_NR_BACKTRACK_STEP(s);
    /* 8 */ if (s.SATURATION_FLAG == 1) {
                BCF4_UPDATE_SATURATION(s, pk.bcf4,
                                       s.RUN_MODE == 1 ? CellElevations::Transport : CellElevations::Flow);
                BCF4_SATURATION_CONVERGENCE(s, pk.bcf4);
                if (slot(slots::OLF) && s.IDECOUP == 0) overland_relative_conductances(s, pk);
            }
    return Solution::Solved;
}

}  // namespace

void per_step_updates(SharedData& s, Packages& pk, RunState&) {
    auto slot = [&s](int k) { return on(s, k); };

    /*  1     */ if (s.RESTART_READ_FLAG == 1) s.TLK_CLOCK = static_cast<float>(s.TOTIM - s.DELT);
    /*  2 TLK */ if (slot(slots::TLK)) TLK1_ADVANCE(s, pk.tlk1);
    /*  3 CHD */ if (slot(slots::CHD)) CHD1_ADVANCE(s, pk.chd1);
    /*  4 LAK */ if (slot(slots::LAK)) LAK2_LINK_STREAMS(s, pk.lak2, pk.str1);
    /*  5 BCF */ if (slot(slots::BCF)) BCF4_RESET_DRY_HEADS(s, pk.bcf4);
    /*  6 RES */ if (slot(slots::RES)) RES1_ADVANCE(s, pk.res1);
    /*  7 FHB */ if (slot(slots::FHB)) {
                     FHB1_ADVANCE(s, pk.fhb1);
                     if (s.FHB_EVENT_FLAG != 0) s.NEXT_EVENT_TIME = std::min(s.FHB_NEXT_TIME, s.NEXT_EVENT_TIME);
                 }
    /*  8 LK3 */ if (slot(slots::LK3)) LAK3_ADVANCE(s, pk.lak3);
    /*  9 CFP */ if (slot(slots::CFP)) {
                     // The recharge package's array, whose conduit share the routing takes.
                     const View<float> recharge = slot(slots::RCH) ? pk.rsf4.RECH(s) : View<float>{};
                     CFP1_ADVANCE_EXCHANGE(s, pk.cfp1, pk.CRCH_UNIT, recharge, pk.rsf4.RECHARGE_READ_FLAG,
                                           pk.rsf4.RECH_WRITTEN);
                 }
    /* 10 TMP */ if (slot(slots::TMP)) {
                     TMP1_SAVE_STORAGE(s, pk.tmp1);
                     if (slot(slots::TMP)) TMP1_ADVANCE(s, pk.tmp1, pk.bcf4, pk.hfb1);
                 }
    /* 11     */ if (s.IBACKTR == 1) UTIL_NR_BACKTRACK_INIT(s);
}

void flow_iterations(SharedData& s, Packages& pk, RunState& run) {
    const int limit = s.MXITER;
    s.KITER = 1;
    run.held_rows_reported.clear();  // a new step reports its held rows afresh
    if (limit < 1) {
        s.KITER = s.MXITER;
        if (s.CONVERGED_FLAG == 2) s.CONVERGED_FLAG = 0;
        return;
    }
    for (;;) {
        // A backtracking step that pulled the heads back repeats the
        // formulation with the same KITER; a residual that is not finite
        // ends the iterations as not converged.
        Solution solution = Solution::FormulateAgain;
        s.INNER_ITERATION_UNCONVERGED = 0;
        while (solution == Solution::FormulateAgain) {
            if (s.LURULE >= 1 && s.IOLDTR == 0) RUL1_STORE_TRIGGER_HISTORY(pk.chf1.rules, s.TOTIM, s.KSTP, s.HNEW());
            BAS5_FORMULATE(s);
            if (s.INOGWS != 1) formulate(s, pk);
            solution = solve(s, pk, run);
        }
        if (solution == Solution::Diverged) {
            s.CONVERGED_FLAG = 0;
            return;
        }
        // A passed head-change test closes the step only when the solve of
        // the iteration met its own closure and no package's inner
        // iteration ended open.
        keep_open_unless_solved(s);
        if (s.NDENS >= 1 && s.ILAG == 0 && density_transport_iteration(s, pk, run)) return;

        // Convergence test. A single iteration counts as converged when the
        // solver's own closure test passed in it (inner iterations within
        // their tolerance, the head change of a solver without one, the
        // direct solve), no inner iteration of a package ended open and no
        // change diverged (2).
        if (s.MXITER == 1) {
            s.CONVERGED_FLAG = s.CONVERGED_FLAG != 2 && outer_iteration_solved(s) ? 1 : 0;
            return;
        }
        if (s.CONVERGED_FLAG != 0) {
            if (s.CONVERGED_FLAG == 2) s.CONVERGED_FLAG = 0;
            return;
        }
        if (++s.KITER > limit) {
            s.KITER = s.MXITER;
            return;
        }
    }
}

}  // namespace pelorin

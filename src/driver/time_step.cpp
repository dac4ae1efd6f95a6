// One time step: its start, the attempts, the output decision, the budget
// order, the step output, the per-step transport and the end of the step.
#include <algorithm>
#include <functional>

#include "aquifer/tlk1.hpp"
#include "aquifer/bcf4.hpp"
#include "basic/ato4.hpp"
#include "basic/bas5.hpp"
#include "basic/bas5_io.hpp"
#include "basic/bas5_output.hpp"
#include "basic/budget.hpp"
#include "basic/budget_warnings.hpp"
#include "basic/oc.hpp"
#include "basic/slots.hpp"
#include "boundaries/rate_array.hpp"
#include "boundaries/zone_series.hpp"
#include "channel/chf1_budget.hpp"
#include "conduits/cfp1_coupling.hpp"
#include "conduits/cfp1_budget.hpp"
#include "driver/decoupled_pass.hpp"
#include "driver/density_transport.hpp"
#include "driver/finite_check.hpp"
#include "driver/flow_output.hpp"
#include "driver/transport_only.hpp"
#include "driver/passes.hpp"
#include "driver/step_phases.hpp"
#include "lakes/lak3/lak3.hpp"
#include "landuse/ipt1.hpp"
#include "landuse/wss_flow.hpp"
#include "newton/global_system.hpp"
#include "observations/envhead.hpp"
#include "observations/znb1.hpp"
#include "overland/olf1_budget.hpp"
#include "overland/olf1_head_floor.hpp"
#include "overland/swcpl.hpp"
#include "overland/surface_depth_factors.hpp"
#include "streams/sfr2/sfr2.hpp"
#include "streams/sfr1/sfr1_routing.hpp"
#include "streams/str1/str1.hpp"
#include "transport/tra1_assembly.hpp"
#include "transport/tra1_mass.hpp"
#include "transport/tra1_output.hpp"
#include "transport/tra1_solve.hpp"
#include "utilities/helpers.hpp"
#include "utilities/stop.hpp"

namespace pelorin {

using bas5_io::put;

namespace {

bool on(const SharedData& s, int slot) { return s.iunit(slot) >= 1; }

// The transport arrays a restart fills (empty views in a run without transport).
RestartTargets restart_targets(SharedData& s, const TransportPackage& t) {
    if (s.RUN_MODE == 0) return {};
    return {s.CONC(), t.CONC_IMMOBILE(s), t.NAPL_SAT(s), t.NAPL_SAT_OLD(s)};
}

// How the passes of an attempt end.
enum class AttemptEnd {
    Accepted,          // the output decision follows
    Failed,            // transient, adaptive time stepping, not converged: cut and retry
    BelowMinimumStep,  // the stop message is written: the budget phase follows
};

AttemptEnd attempt_passes(SharedData& s, Packages& pk, RunState& run) {
    const int passes = s.MXITERDC;
    for (run.ITERDC = 1; run.ITERDC <= passes; ++run.ITERDC) {
        bool solve_groundwater = true;
        if (s.IDECOUP == 1) {
            switch (decoupled_pass(s, pk, run)) {
                case DecoupledOutcome::SolveGroundwater: break;
                case DecoupledOutcome::FluxesConverged: return AttemptEnd::Accepted;
                case DecoupledOutcome::PassesExhausted: solve_groundwater = false; break;
                case DecoupledOutcome::BelowMinimumStep: return AttemptEnd::BelowMinimumStep;
            }
        }
        if (solve_groundwater) {
            per_step_updates(s, pk, run);
            flow_iterations(s, pk, run);
        }
        // End of the pass.
        if (on(s, slots::CFP)) CFP1_SOLVE_AND_COUPLE(s, pk.cfp1, 2);
        if (s.ISS == 0 && on(s, slots::ATO) && s.CONVERGED_FLAG == 0) return AttemptEnd::Failed;
    }
    return AttemptEnd::Accepted;
}

// The rate array that land use and interception take as potential evapotranspiration.
RateArray potential_et_array(const SharedData& s) {
    if (on(s, slots::ET2)) return RateArray::ETS_RATE;
    if (on(s, slots::EVT)) return RateArray::EVT_RATE;
    return RateArray::IPT_PET;
}

// The arrays of the other packages that the land-use update rewrites.
LandUseTargets land_use_targets(SharedData& s, Packages& pk, RateArray potential_et) {
    LandUseTargets t;
    if (on(s, slots::OLF)) t.overland = &pk.olf1;
    if (on(s, slots::IPT)) t.interception = &pk.ipt1;
    t.pet_in_use = rate_array(s, pk, potential_et);
    if (on(s, slots::EVT) && pk.evt1.ICCEVT != 0) {
        t.ICCEVT = pk.evt1.ICCEVT;
        t.CROPCEVT = pk.evt1.CROPCEVT(s);
    }
    if (on(s, slots::ET2) && pk.et2.ICCET2 != 0) {
        t.ICCET2 = pk.et2.ICCET2;
        t.CROPCET2 = pk.et2.CROPCET2(s);
    }
    return t;
}

// The users of the zonal series: where each writes its rates. With
// interception storage the recharge series feeds the canopy: its rates go
// to the precipitation, and the throughfall becomes the recharge.
ZoneSeriesUser recharge_series_user(SharedData& s, Packages& pk) {
    RechargePackage& p = pk.rsf4;
    ZoneSeriesUser u;
    u.slot = slots::RCH;
    u.next_time = &s.RCH_SERIES_NEXT_TIME;
    u.zone_count = p.RECHARGE_ZONE_COUNT;
    const bool feeds_canopy = on(s, slots::IPT) && s.INDINS == 1;
    u.target = feeds_canopy ? pk.ipt1.IPT_PRECIPITATION(s) : p.RECH(s);
    if (!feeds_canopy) u.written = &p.RECH_WRITTEN;
    u.zone_index = p.RECHARGE_ZONE_INDEX(s);
    u.zone_rates = p.ZNRCH(s);
    u.base = p.RECHARGE_BASE(s);
    return u;
}

ZoneSeriesUser et_series_user(SharedData& s, Packages& pk, int slot) {
    ZoneSeriesUser u;
    u.slot = slot;
    if (slot == slots::ET2) {
        EtSegmentsPackage& p = pk.et2;
        u.next_time = &s.ETS_SERIES_NEXT_TIME;
        u.zone_count = p.ET2_ZONE_COUNT;
        u.target = p.ETSR(s);
        u.zone_index = p.ET2_ZONE_INDEX(s);
        u.zone_rates = p.ZNETS(s);
        u.crop = p.CROPCET2(s);
        u.crop_flag = p.ICCET2;
    } else if (slot == slots::EVT) {
        EvapotranspirationPackage& p = pk.evt1;
        u.next_time = &s.EVT_SERIES_NEXT_TIME;
        u.zone_count = p.EVT_ZONE_COUNT;
        u.target = p.EVTR(s);
        u.zone_index = p.EVT_ZONE_INDEX(s);
        u.zone_rates = p.ZNETS(s);
        u.crop = p.CROPCEVT(s);
        u.crop_flag = p.ICCEVT;
    } else {
        // The interception package's crop coefficients exist with complex ET only.
        InterceptionPackage& p = pk.ipt1;
        u.next_time = &s.IPT_ET_SERIES_NEXT_TIME;
        u.zone_count = p.IPT_ET_ZONE_COUNT;
        u.target = p.IPT_PET(s);
        u.zone_index = p.IPT_ET_ZONE_INDEX(s);
        u.zone_rates = p.IPT_ZONE_ET_RATES(s);
        u.crop = p.IPT_CROP_COEFFICIENT(s);
        u.crop_flag = p.INDETR >= 1 ? 1 : 0;
    }
    return u;
}

// The arrays of other packages that the step start copies: the canopy
// storage of the step start from the storage at the end of the last step,
// and the structure states of the step start from the states last applied.
StepStartCopies step_start_copies(SharedData& s, Packages& pk) {
    StepStartCopies copies;
    std::vector<double>& states = pk.chf1.STRKR;
    if (!states.empty()) {
        const std::size_t n = states.size() / 2;
        copies.structure_state_start = {states.data(), n};
        copies.structure_state_end = {states.data() + n, n};
    }
    if (s.INDINS > 0) {
        const View<float> start = pk.ipt1.IPT_STORAGE_OLD(s), end = pk.ipt1.IPT_STORAGE(s);
        copies.interception_storage_flag = s.INDINS;
        copies.interception_storage = {start.data(), start.size()};
        copies.interception_storage_new = {end.data(), end.size()};
    }
    return copies;
}

// The zonal evapotranspiration series of one user, and its next change time.
struct EtSeries {
    int SharedData::*series_switch;
    int slot;
    double SharedData::*next_time;
};

}  // namespace

void set_ato_iteration_effort(SharedData& s) {
    s.ATO_ITERATION_COUNT = s.KITER;
    s.ATO_ITERATION_LIMIT = s.MXITER;
    if (s.IDECOUP != 1) return;
    const float share = static_cast<float>(s.KITER) / static_cast<float>(s.MXITER);
    if (share < s.DECOUPLED_ITERATION_RATIO) {
        s.ATO_ITERATION_COUNT = s.DECOUPLED_PASS_KEPT;
        s.ATO_ITERATION_LIMIT = s.DECOUPLED_PASS_LIMIT_KEPT;
    }
}

void step_start(SharedData& s, Packages& pk, RunState& run) {
    /* 1 */ s.RESTART_READ_FLAG = 0;
    /* 2 */ if (s.TRESTART > 1e-10f && static_cast<double>(s.TRESTART) >= s.TOTIM) {
                ATO4_READ_RESTART(s, restart_targets(s, pk.tra1));
                if (s.VS_LAYER_COUNT >= 1) BCF4_UPDATE_SATURATION(s, pk.bcf4, CellElevations::Flow);
                s.RESTART_READ_FLAG = 1;
            }
    /* 3 */ if (s.ISS != 1 || s.KSTP == 1) clear_global_matrix(s);
    /* 4 */ OLF1_HEAD_FLOOR(s);
    /* 5 */ BAS5_ADVANCE(s, step_start_copies(s, pk));
    /* 6 */ if (s.NDENS >= 1) density_step_start(s, pk, run);
    /* 7 */ if (s.LURULE > 0 && s.IOLDTR == 1) RUL1_STORE_TRIGGER_HISTORY(pk.chf1.rules, s.TOTIM, s.KSTP, s.HNEW());
}

void step_without_flow_solution(SharedData& s, Packages& pk, RunState& run) {
    /* 1 */ if (!on(s, slots::ATO)) {
                OC_READ_STEP(s);
            } else {
                set_ato_iteration_effort(s);
                ATO4_NEXT_DELT(s);
            }
            // The flow of the period's solved step stands over this step
            // too: its volumes add to the cumulative budget. A later step of
            // a steady period that asks for head or budget output gets those
            // of the period's solved step.
            if (s.RUN_MODE != 2) {
                BUDGET_CARRY_RATES(s);
                BAS5_OUTPUT_WITHOUT_SOLUTION(s);
            }
    /* 2 */ if (s.NDENS >= 1 && s.ILAG == 0) TRA1_OUTPUT_FLAGS(s);
    /* 3 */ if (s.RUN_MODE == 2) read_saved_flows(s, pk, run);
            per_step_transport(s, pk, run);
}

void attempt_set_up(SharedData& s, Packages& pk) {
    if (s.IDECOUP != 0) {
        SWCPL_ZERO(s, pk.olf1, pk.chf1, SW_GW_FLUX_PREV);
        return;
    }
    boundary_data_set_up(s, pk, s.TOTIM, s.DELT);
}

void boundary_data_set_up(SharedData& s, Packages& pk, double series_time, double series_length) {
    /* 1 */ const RateArray potential_et = potential_et_array(s);
    /* 2 */ if (s.RCH_SERIES_SWITCH >= 1)
                RSF4_READ_ZONE_SERIES(s, pk.recharge_series, recharge_series_user(s, pk), series_time, series_length);
    /* 3 */ s.NEXT_EVENT_TIME = s.RCH_SERIES_NEXT_TIME;
    /* 4 */ const EtSeries et_series[] = {
                {&SharedData::IPT_ET_SERIES_SWITCH, slots::IPT, &SharedData::IPT_ET_SERIES_NEXT_TIME},
                {&SharedData::ETS_SERIES_SWITCH, slots::ET2, &SharedData::ETS_SERIES_NEXT_TIME},
                {&SharedData::EVT_SERIES_SWITCH, slots::EVT, &SharedData::EVT_SERIES_NEXT_TIME},
            };
            for (const EtSeries& e : et_series) {
                if (s.*e.series_switch < 1) continue;
                ETZ_READ_ZONE_SERIES(s, pk.et_series, et_series_user(s, pk, e.slot));
                if (s.*e.series_switch >= 1) s.NEXT_EVENT_TIME = std::min(s.NEXT_EVENT_TIME, s.*e.next_time);
            }
    /* 5 */ if (on(s, slots::LUP)) {
                LUP1_ADVANCE(s, pk.lup1, land_use_targets(s, pk, potential_et));
                if (on(s, slots::LUP) && s.ITHTLUP == 1) s.NEXT_EVENT_TIME = std::min(s.NEXT_EVENT_TIME, s.LUP_NEXT_TIME);
            }
    /* 6 */ if (on(s, slots::IPT))
                IPT1_INTERCEPTION_STEP(s, pk.ipt1, rate_array(s, pk, potential_et), pk.rsf4, series_length);
}

void attempt(SharedData& s, Packages& pk, RunState& run) {
    bool below_minimum_step = false;
    // A failed attempt is repeated from the state this one starts from.
    if (s.ISS == 0 && on(s, slots::ATO)) run.step_start.save(step_state(s, pk));
    for (;;) {
        attempt_set_up(s, pk);
        const AttemptEnd end = attempt_passes(s, pk, run);
        if (end == AttemptEnd::Accepted) break;
        if (end == AttemptEnd::Failed && retry_failed_step(s, pk, run)) continue;
        below_minimum_step = true;
        break;
    }
    // Heads, stages, conduit, stream and lake values and concentrations of the
    // solution, and then the budget entries, are finite numbers before
    // anything is written.
    stop_if_not_finite(s, pk.cfp1, pk.str1, pk.lak2);
    if (!below_minimum_step) output_decision(s, pk, run);
    budget_phase(s, pk, run);
    stop_if_not_finite(s, pk.cfp1, pk.str1, pk.lak2);
    // Every term is in and finite: the rates of the volumetric budget are
    // checked in every step, whether or not its table is printed.
    BUDGET_WARN_IF_MISSES(s, "VOLUMETRIC BUDGET", BUDGET_RATES(s));
    step_output(s, pk, run);
}

void print_head_change_table(SharedData& s) {
    View<float> change = s.ITER_MAX_HEAD_CHANGE();
    View<std::int32_t> cell = s.ITER_MAX_CHANGE_CELL();
    UTIL_PRINT_MAX_HEAD_CHANGES({change.data(), change.size()}, {cell.data(), cell.size()}, s.KITER, s.LIST_UNIT);
}

void stop_below_minimum_step(SharedData& s) {
    ATO4_STOP_BELOW_TMIN(s);
    put(0, BELOW_TMIN_NOTE, s.KSTP, s.KPER);
    if (s.NDENS >= 1 && s.ILAG == 0) {
        s.ATO_OUTPUT_STEP = {1, 1};
        TRA1_OUTPUT_FLAGS(s);
    }
}

void with_lake_cells_marked(SharedData& s, Packages& pk, int option, const std::function<void()>& budget) {
    const bool mark = on(s, slots::LK3) && option == 3;
    if (mark) LAK3_FLAG_LAKE_CELLS(s, pk.lak3, 0);
    budget();
    if (mark) LAK3_FLAG_LAKE_CELLS(s, pk.lak3, 1);
}

void link_aquifer_budget_flows(SharedData& s, Packages& pk) {
    if ((s.OLF_NODE_COUNT >= 1 || on(s, slots::CHF)) && !pk.bcf4.surface_link_flow)
        pk.bcf4.surface_link_flow = [&s, &pk](int cell) {
            double q = chf1_link_flow_into_cell(s, pk.chf1, pk.ifl1, cell);
            if (s.OLF_NODE_COUNT >= 1) q += olf1_link_flow_into_cell(s, pk.olf1, pk.ifl1, cell);
            return q;
        };
    if (on(s, slots::CFP) && pk.cfp1.has_pipes() && !pk.bcf4.pipe_exchange_flows)
        pk.bcf4.pipe_exchange_flows = [&s, &pk](int cell) { return CFP1_CELL_PIPE_FLOWS(s, pk.cfp1, cell); };
    if (on(s, slots::WL5) && !pk.bcf4.well_exchange_flows)
        pk.bcf4.well_exchange_flows = [&s, &pk](int cell) { return WL5_CELL_EXCHANGE_FLOWS(s, pk.wl5, cell); };
}

void link_overland_budget_flows(SharedData& s, Packages& pk) {
    if (on(s, slots::CHF) && !pk.olf1.channel_weir_flows)
        pk.olf1.channel_weir_flows = [&s, &pk](int node, const std::function<void(double, bool)>& flow) {
            chf1_weir_flows_of_overland_node(s, pk.chf1, node, flow);
        };
}

void output_decision(SharedData& s, Packages&, RunState&) {
    /* 1 */ if (!on(s, slots::ATO)) OC_READ_STEP(s);
    /* 2 */ if (on(s, slots::ATO)) {
                set_ato_iteration_effort(s);
                ATO4_NEXT_DELT(s);
            }
    /* 3 */ if (s.NDENS >= 1 && s.ILAG == 0) TRA1_OUTPUT_FLAGS(s);
    /* 4 */ if (on(s, slots::ATO) && s.IATOSTOP == 1) stop_below_minimum_step(s);
}

void budget_phase(SharedData& s, Packages& pk, RunState& run) {
    auto slot = [&s](int k) { return on(s, k); };
    const bool interception_rates = s.INDINS != 0;

    /* 5, 7 */ BUDGET_BEGIN_PHASE(s);
    /* 6    */ if (slot(slots::FWL)) {
                   FWL4_SPREAD_TO_GRID(s, pk.fwl4);
                   if (s.FWL_CBC_UNIT == -1 && s.ICBCFL != 0) FWL4_PRINT_LAYER_FLUXES(s, pk.fwl4);
               }
    /* 7    */ s.BUDGET_PASS_FLAG = 1;

    /*  1 ZNB */ if (slot(slots::ZNB)) ZNB1_RESET_ACCUMULATORS(s);
    /*  2 TLK */ if (slot(slots::TLK)) TLK1_BUDGET(s, pk.tlk1);
    /*  3     */ if (s.NDENS >= 1) print_head_change_table(s);
    /*  4 BCF */ if (s.INOGWS == 0 && slot(slots::BCF)) {
                     link_aquifer_budget_flows(s, pk);
                     BCF4_BUDGET(s, pk.bcf4);
                 }
    /*  5     */ // The surface heads and the canopy storage of the step start, so that
                 // the surface and interception budgets measure their storage change
                 // over the whole step and not over its last sub-step.
                 if (s.IDECOUP == 1) restore_surface_step_start(s, pk, run);
    /*  6 CHF */ if (slot(slots::CHF)) {
                     if (!pk.rsf4.channel_share)
                         pk.rsf4.channel_share = [&s, &pk](int caller, View<float> flux, int mode, double& in,
                                                           double& out) {
                             CHF1_RECHARGE_TO_CHANNELS(s, pk.chf1, pk.rsf4,
                                                       caller == RechargePackage::OVERLAND_BUDGET_CALLER
                                                           ? ChannelRechargeCaller::Overland
                                                           : ChannelRechargeCaller::Recharge,
                                                       flux, mode, in, out);
                         };
                     CHF1_BUDGET(s, pk.chf1, pk.ifl1, pk.rsf4);
                 }
    /*  7 GFD */ if (slot(slots::GFD)) GFD1_BUDGET(s, pk.gfd1);
    /*  8 FWL */ if (slot(slots::FWL)) FWL4_BUDGET(s, pk.fwl4);
    /*  9 WL5 */ if (slot(slots::WL5)) WL5_BUDGET(s, pk.wl5);
    /* 10 WEL */ if (slot(slots::WEL)) WEL1_BUDGET(s, pk.wel1);
    /* 11 DRN */ if (slot(slots::DRN)) {
                     if (pk.drn1.DRN2_ACTIVE != 0) DRN2_BUDGET(s, pk.drn1, 1);
                     else DRN1_BUDGET(s, pk.drn1, 1);
                 }
    /* 12 RCH */ if (slot(slots::RCH)) with_lake_cells_marked(s, pk, s.RECHARGE_OPTION, [&] { RSF4_BUDGET(s, pk.rsf4, 1); });
    /* 13 RES */ if (slot(slots::RES)) RES1_BUDGET(s, pk.res1);
    /* 14 EVT */ if (slot(slots::EVT))
                     with_lake_cells_marked(s, pk, s.ET_OPTION, [&] {
                         EVT1_BUDGET(s, pk.evt1, rate_array(s, pk, interception_rates ? RateArray::IPT_ET_RATE : RateArray::EVT_RATE));
                     });
    /* 15 ET2 */ if (slot(slots::ET2))
                     ET2_BUDGET(s, pk.et2, rate_array(s, pk, interception_rates ? RateArray::IPT_ET_RATE : RateArray::ETS_RATE));
    /* 16 RIV */ if (slot(slots::RIV)) RIV1_BUDGET(s, pk.riv1, 1);
    /* 17 GHB */ if (slot(slots::GHB)) GHB1_BUDGET(s, pk.ghb1, 1);
    /* 18 STR */ if (slot(slots::STR)) STR1_BUDGET(s, pk.str1);
    /* 19 LAK */ if (slot(slots::LAK)) LAK2_BUDGET(s, pk.lak2, pk.str1);
    /* 20 IBS */ if (slot(slots::IBS)) IBS1_BUDGET(s, pk.ibs1);
    /* 21 SUB */ if (slot(slots::SUB)) SUB1_BUDGET(s, pk.sub1);
    /* 22 SFR */ if (slot(slots::SFR)) {
                     if (s.SFR_VERSION_SWITCH == 1) SFR2BD(s, pk.sfr2, pk.gage);
                     else if (s.SFR_VERSION_SWITCH == 0) SFR1BD(s, pk.sfr1, pk.gage);
                 }
    /* 23 LK3 */ if (slot(slots::LK3)) {
                     if (s.LAK_VERSION_SWITCH == 1) LAK3_BUDGET(s, pk.lak3);
                     else if (s.LAK_VERSION_SWITCH == 0) LAK3_99_BUDGET(s, pk.lak3);
                 }
    /* 24 FHB */ if (slot(slots::FHB)) FHB1_BUDGET(s, pk.fhb1);
    /* 25 OLF */ if (s.OLF_NODE_COUNT >= 1) {
                     link_overland_budget_flows(s, pk);
                     OLF1_BUDGET(s, pk.olf1, pk.ifl1, pk.rsf4);
                 }
    /* 26 IPT */ if (s.INDINS >= 1)
                     IPT1_BUDGET_INTERCEPTION(s, pk.ipt1, rate_array(s, pk, potential_et_array(s)), pk.rsf4);
    /* 27 AET */ if (s.INDETR >= 1) AET1BD(s, pk.ipt1);
    /* 28 WSS */ if (slot(slots::LUP) && s.WSS_SWITCH >= 1)
                     WSS_BUDGET(s, pk.lup1.wss, {pk.bcf4.IBCFCB, pk.olf1.ICHCOL, pk.chf1.ICHCB, pk.wl5.WL5_CBC_UNIT}, 1);
    /* 29 CFP */ if (slot(slots::CFP)) CFP1_BUDGET(s, pk.cfp1, pk.COC_UNIT, pk.LENUNIT);
}

void step_output(SharedData& s, Packages& pk, RunState&) {
    /* 1 */ BAS5_OUTPUT(s);
    /* 2 */ if (on(s, slots::IBS)) IBS1_OUTPUT(s, pk.ibs1);
            if (on(s, slots::SUB)) SUB1_OUTPUT(s, pk.sub1);
    /* 3 */ if (s.NDENS >= 1 && s.ILAG == 0) density_species_output(s, pk);
    /* 4 */ if (s.CONVERGED_FLAG == 0) {
                put(0, FAILED_TO_CONVERGE_NOTE, s.KSTP, s.KPER);
                stop_run(EXIT_NOT_CONVERGED, "time step not converged");
            }
}

void density_species_output(SharedData& s, Packages& pk) {
    for (int k = 1; k <= s.NDENS; ++k) {
        immobile_update_after_outer_loop(s, pk, k);
        TRA1_PRINT_CHANGES(s, pk.tra1, k);
        TRA1_OUTPUT(s, pk.tra1, k, s.TRANSPORT_STEP_FLAGS[0]);
        s.DENSITY_PASS_FLAG = 1;
        TRA1_BUDGET(s, pk, k, {s.TRANSPORT_STEP_FLAGS[1], s.TRANSPORT_STEP_FLAGS[2], 1});
        if (s.CONVERGED_FLAG == 0) BAS5_PRINT_TIME_SUMMARY(s);
    }
    if (s.NOBOY != 0) ENVHEAD_OUTPUT(s, pk.tra1, s.TRANSPORT_STEP_FLAGS[0]);
}

void per_step_transport(SharedData& s, Packages& pk, RunState& run) {
    if (s.RUN_MODE == 0) return;
    /* 7 */ s.DENSITY_PASS_FLAG = 0;
            // A step without flow iterations (every step of a transport-only
            // run, the later steps of a steady period) transports the
            // density species here with the others.
            restore_transport_iteration_options(s, pk, run);
            if (!tra1_density_in_step_flow_iterations(s)) s.TRANSPORT_SPECIES_RANGE = {1, s.NSPECI};
            else s.TRANSPORT_SPECIES_RANGE = {s.NDENS + 1, s.NSPECI};
    /* 8 */ transport_solve(s, pk);
            stop_if_not_finite(s, pk.cfp1, pk.str1, pk.lak2);
}

void transport_solve(SharedData& s, Packages& pk) {
    try {
        TRA1_SOLVE(s, pk);
    } catch (const RunStop& stop) {
        // The transport's own message is on the listing; the console learns
        // which step it could not bring to convergence.
        if (stop.status() == EXIT_NOT_CONVERGED)
            put(0, "(/1X,10X,'****TRANSPORT FAILED TO CONVERGE IN TIME STEP ',I8,' OF STRESS PERIOD',I8,'****')",
                s.KSTP, s.KPER);
        throw;
    }
}

bool end_of_step(SharedData& s, Packages& pk, RunState& run) {
    /* 1 */ s.PREVIOUS_DELT = static_cast<float>(s.DELT);
    /* 2 */ if (on(s, slots::OBS)) OBS1_OUTPUT(s, pk.obs1, obs1_concentrations(s, pk.tra1, pk.rct1, pk.lup1.wss.COUTWSS));
    /* 3 */ if (on(s, slots::ZNB)) ZNB1_OUTPUT(s, pk.znb1);
    /* 4 */ if (on(s, slots::ATO)) {
                if (s.IATOEND == 1) return true;
                if (s.IATOSTOP == 1) stop_run(EXIT_NOT_CONVERGED, "time step below the minimum length");
            }
    /* 5 */ ++s.KSTP;
            return s.KSTP > run.step_count;
}

bool time_step(SharedData& s, Packages& pk, RunState& run) {
    step_start(s, pk, run);
    const bool solves_flow = s.RUN_MODE != 2 && (s.ISS == 0 || s.KSTP == 1);
    if (solves_flow) {
        if (s.ISS == 1) BAS5_WRITE_TIME_MARKER(s);
        attempt(s, pk, run);
        if (s.RUN_MODE == 1) per_step_transport(s, pk, run);
    } else {
        step_without_flow_solution(s, pk, run);
    }
    return end_of_step(s, pk, run);
}

}  // namespace pelorin

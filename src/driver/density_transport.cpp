// The density species inside the outer flow iterations (see
// density_transport.hpp).
#include "driver/density_transport.hpp"

#include <cmath>
#include <span>
#include <string>

#include "aquifer/bcf4.hpp"
#include "boundaries/rate_array.hpp"
#include "boundaries/drn1.hpp"
#include "boundaries/et2.hpp"
#include "boundaries/evt1.hpp"
#include "boundaries/fwl4.hpp"
#include "boundaries/ghb1.hpp"
#include "boundaries/riv1.hpp"
#include "boundaries/rsf4.hpp"
#include "channel/chf1_budget.hpp"
#include "driver/step_phases.hpp"
#include "newton/nr_damping.hpp"
#include "overland/olf1_budget.hpp"
#include "transport/tra1_outer.hpp"
#include "transport/tra1_solve.hpp"
#include "utilities/fortran_io.hpp"
#include "utilities/helpers.hpp"

namespace pelorin {

namespace density_transport_detail {

bool slot_on(const SharedData& s, int slot) { return s.iunit(slot) >= 1; }

void list_line(int unit, const std::string& text) { fio::check_write(fio::write_list(unit, text)); }

// The flows at the prescribed-head nodes of the three domains into
// HCN_FLOW (BUDGET_PASS_FLAG 0).
void constant_head_flows(SharedData& s, Packages& pk) {
    link_aquifer_budget_flows(s, pk);
    BCF4_BUDGET_CONSTANT_HEAD(s, pk.bcf4);
    if (slot_on(s, 25)) {
        int mode = OLF_NO_RECORD;
        link_overland_budget_flows(s, pk);
        OLF1_CONSTANT_HEAD_BUDGET(s, pk.olf1, pk.ifl1, mode, 0);
    }
    if (slot_on(s, 26)) {
        int save = 0;
        CHF1_BUDGET_CONSTANT_HEAD(s, pk.chf1, pk.ifl1, save, CHF_TRANSPORT_FLOW_PASS);
    }
}

// HEAD_INFLOW_FLAG := 1 where the prescribed-head flow is 0 or inflow.
void set_inflow_flags(SharedData& s, Packages& pk) {
    const View<float> flows = s.HCN_FLOW();
    const View<std::int32_t> flags = pk.tra1.HEAD_INFLOW_FLAG(s);
    const auto n = std::min({flows.size(), flags.size(), static_cast<std::size_t>(s.TOTAL_NODE_COUNT)});
    if (n == 0) return;
    UTIL_SIGN_TO_FLAG(std::span<const float>(flows.data(), n), std::span<std::int32_t>(flags.data(), n),
                      static_cast<int>(n));
}

// Column k of DENSITY_CONC_ITER as a view of its own.
DoubleView previous_column(SharedData& s, TransportPackage& p, int k) {
    const int n = s.TOTAL_NODE_COUNT;
    return s.ws.x_double(p.DENSITY_CONC_ITER_AT + 2 * n * (k - 1), static_cast<std::size_t>(n));
}

// The records of species k, with scratch records for the multi-node-well
// nodes, which the scan covers but the density records do not keep.
ChangeRecords species_records(SharedData& s, TransportPackage& p, RunState& run, int k) {
    ChangeRecords r = tra1_density_change_records(s, p, k);
    if (s.MXFWEL5 > 0) {
        const auto m = static_cast<std::size_t>(std::max(s.MXITER, 1));
        run.density_well_change.assign(m, 0.0f);
        run.density_well_node.assign(2 * m, 0);
        r.wl5 = {run.density_well_change.data(), m};
        r.wl5_node = {run.density_well_node.data(), 2 * m};
    }
    return r;
}

}  // namespace density_transport_detail

using namespace density_transport_detail;

bool density_inflow_flags_due(int ISWAB, int KITER) { return ISWAB < 2 && !(ISWAB == -1 && KITER > 1); }

void density_transport_flows(SharedData& s, Packages& pk, bool inflow_flags) {
    /* 1 */ s.BUDGET_PASS_FLAG = 0;
            // The bores of the fractured wells leave COND_VERT first, as
            // before the budgets: their flows reach the transport through
            // the wells' own bottom-face flows below, not a second time
            // through the lower faces of the cells.
            if (slot_on(s, 21)) FWL4_SPREAD_TO_GRID(s, pk.fwl4);
            BCF4_BUDGET_FACE_FLOWS(s, pk.bcf4);
    /* 2 */ // The point sources and special boundaries of the surface nodes
            // hand the transport their flows in the budget pass only; here
            // they are taken at the heads of the iteration as well, or the
            // density species would see none in the first step and those of
            // the step before afterwards. The overland ones come at the end
            // (step 6), with the overland recharge.
            if (slot_on(s, 25)) OLF1_FLOW_BUDGET(s, pk.olf1, pk.ifl1, OLF_NO_RECORD, 0);
            if (slot_on(s, 26)) {
                CHF1_CELL_BY_CELL_FLOWS(s, pk.chf1, pk.ifl1, 0, CHF_TRANSPORT_FLOW_PASS);
                CHF1_TRANSPORT_BOUNDARY_FLOWS(s, pk.chf1);
            }
    /* 3 */ s.BUDGET_PASS_FLAG = 0;
            constant_head_flows(s, pk);
    /* 4 */ if (inflow_flags) set_inflow_flags(s, pk);
    /* 5 */ const bool interception_rates = s.INDINS != 0;
            if (slot_on(s, 7)) GHB1_BUDGET(s, pk.ghb1, 0);
            if (slot_on(s, 3)) {
                if (pk.drn1.DRN2_ACTIVE != 0) DRN2_BUDGET(s, pk.drn1, 0);
                else DRN1_BUDGET(s, pk.drn1, 0);
            }
            if (slot_on(s, 8)) with_lake_cells_marked(s, pk, s.RECHARGE_OPTION, [&] { RSF4_BUDGET(s, pk.rsf4, 0); });
            if (slot_on(s, 5))
                with_lake_cells_marked(s, pk, s.ET_OPTION, [&] {
                    EVT1_BUDGET(s, pk.evt1,
                                rate_array(s, pk, interception_rates ? RateArray::IPT_ET_RATE : RateArray::EVT_RATE), 0);
                });
            if (slot_on(s, 41))
                ET2_BUDGET(s, pk.et2,
                           rate_array(s, pk, interception_rates ? RateArray::IPT_ET_RATE : RateArray::ETS_RATE), 0);
            if (slot_on(s, 4)) RIV1_BUDGET(s, pk.riv1, 0);
            if (slot_on(s, 21)) {
                FWL4_BUDGET_FLOWS(s, pk.fwl4);
                FWL4_BUDGET_BOTTOM_FACE(s, pk.fwl4, false, false);
            }
    /* 6 */ // The recharge pass above clears the recharge of every column,
            // those of the overland nodes too, which the overland package
            // fills: after it, as in the budget pass.
            if (slot_on(s, 25)) OLF1_TRANSPORT_BOUNDARY_FLOWS(s, pk.olf1, pk.rsf4);
}

float density_largest_change(const ChangeRecords& r, int kiter, bool overland, bool channel) {
    const auto entry = static_cast<std::size_t>(kiter);
    float largest = r.grid.size() >= entry ? r.grid(entry) : 0.0f;
    auto consider = [&largest, entry](const View<float>& v, bool present) {
        if (present && v.size() >= entry && std::abs(v(entry)) > std::abs(largest)) largest = v(entry);
    };
    consider(r.olf, overland);
    consider(r.chf, channel);
    if (std::abs(largest) < 1.0e-20f) largest = 1.0e-20f;
    return largest;
}

bool density_iteration_ends(SharedData& s, bool concentrations_converged) {
    /* 5 */ if (!concentrations_converged) s.CONVERGED_FLAG = 0;
    /* 6 */ if (s.IMOVEON == 1) {
                // Below the last iteration, and at the last one with the flow
                // and the concentrations converged, the outer convergence test
                // decides.
                if (s.KITER < s.MXITER || s.CONVERGED_FLAG != 0) return false;
                list_line(s.LIST_UNIT, "DENSITY/FLOW ITERATIONS NOT CONVERGED, MOVING ON");
                s.CONVERGED_FLAG = 1;
                return true;
            }
    /* 7 */ if (s.TRANSPORT_FAILED_FLAG == 1) {
                list_line(s.LIST_UNIT, "Density iter, or transport not converging");
                s.CONVERGED_FLAG = 0;
                s.TRANSPORT_FAILED_FLAG = 0;
                return true;
            }
    /* 8 */ return false;
}

void density_step_start(SharedData& s, Packages& pk, RunState&) {
    // The start of the step is the state the density calls transport from
    // (the transport copies it only in its per-step calls), and the state a
    // failed step goes back to. The immobile domains advance with it, and
    // so do the NAPL saturation, the reaction-only species and the salt
    // species, which every density call takes back to the start.
    /* 1 */ for (int k = 1; k <= s.NDENS; ++k) tra1_copy_species(s, pk.tra1, k, true);
            TRA1_KEEP_OUTER_STATE(s, pk);
    /* 2 */ if (s.ISWAB == 2) {
                s.BUDGET_PASS_FLAG = 0;
                constant_head_flows(s, pk);
                set_inflow_flags(s, pk);
            }
}

bool density_transport_iteration(SharedData& s, Packages& pk, RunState& run) {
    TransportPackage& p = pk.tra1;
    const int n = s.TOTAL_NODE_COUNT;
    /* 1 */ density_transport_flows(s, pk, density_inflow_flags_due(s.ISWAB, s.KITER));
    // The scan of every domain needs the whole row range; the flow solve
    // gets its own back afterwards.
    const int first_row = s.SOLVER_ROW_FIRST, last_row = s.SOLVER_ROW_LAST;
    /* 2 */ s.SOLVER_ROW_FIRST = 1;
            s.SOLVER_ROW_LAST = n;
            UTIL_COPY_2D_DOUBLE(s.CONC(), p.DENSITY_CONC_ITER(s), n, 1, n, 1, s.NDENS);
    /* 3 */ s.DENSITY_PASS_FLAG = 1;
            run.density_saved_IEQPART = p.IEQPART;
            run.density_saved_MXOUTIT = p.MXOUTIT;
            run.density_options_saved = true;
            s.TRANSPORT_SPECIES_RANGE = {1, s.NDENS};
            transport_solve(s, pk);
            s.SOLVER_ROW_FIRST = 1;
            s.SOLVER_ROW_LAST = n;
    // The concentrations have converged only when every density species
    // passes its check; a diverging change (2) does not pass.
    /* 4 */ bool converged = true;
            for (int k = 1; k <= s.NDENS; ++k) {
                const ChangeRecords records = species_records(s, p, run, k);
                const DoubleView previous = previous_column(s, p, k);
                int flag = 0;
                UTIL_NR_MAX_HEAD_CHANGE(s, s.CONC(), previous, records, p.DENSITY_CONC_CLOSE, flag, k);
                converged = converged && flag == 1;
                s.ITERATION_MAX_CHANGE =
                    density_largest_change(records, s.KITER, s.OLF_NODE_COUNT >= 1, s.MXCHN >= 1);
                DampingRules rules;
                rules.first_row = 1;
                rules.last_row = n;
                UTIL_NR_DAMP_NEW_HEADS(s, s.CONC(), previous, k, s.ITERATION_MAX_CHANGE,
                                       {run.density_relax_change, run.density_relax_factor}, rules, DampingTables{});
            }
            s.SOLVER_ROW_FIRST = first_row;
            s.SOLVER_ROW_LAST = last_row;
    /* 5-8 */ return density_iteration_ends(s, converged);
}

void restore_transport_iteration_options(SharedData&, Packages& pk, RunState& run) {
    if (!run.density_options_saved) return;
    pk.tra1.IEQPART = run.density_saved_IEQPART;
    pk.tra1.MXOUTIT = run.density_saved_MXOUTIT;
}

void restore_density_step_start(SharedData& s, Packages& pk, RunState&) {
    for (int k = 1; k <= s.NDENS; ++k) tra1_copy_species(s, pk.tra1, k, false);
    TRA1_RESTORE_OUTER_STATE(s, pk);
}

}  // namespace pelorin

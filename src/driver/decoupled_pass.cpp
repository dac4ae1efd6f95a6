// One pass of the decoupled surface-water iteration: the sub-steps of the
// surface nodes over the groundwater step, each solved on the surface rows
// alone, then the exchange flux of the pass, its comparison with the
// previous pass, its relaxation, and what the groundwater part receives.
#include "driver/decoupled_pass.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "basic/bas5.hpp"
#include "basic/slots.hpp"
#include "boundaries/fhb1.hpp"
#include "channel/chf1_formulate.hpp"
#include "channel/rul1.hpp"
#include "driver/step_phases.hpp"
#include "newton/global_system.hpp"
#include "newton/nr_backtrack_surface.hpp"
#include "newton/nr_backtracking.hpp"
#include "newton/nr_chf_derivatives.hpp"
#include "newton/nr_damping.hpp"
#include "newton/nr_olf_derivatives.hpp"
#include "overland/olf1_formulate.hpp"
#include "overland/surface_depth_factors.hpp"
#include "overland/swcpl.hpp"
#include "utilities/fortran_io.hpp"

namespace pelorin {

namespace decoupled_pass_steps {

bool on(const SharedData& s, int slot) { return s.iunit(slot) >= 1; }

// A list-directed line on the console, then on the listing.
template <class... A>
void console_and_listing(const SharedData& s, const A&... items) {
    fio::check_write(fio::write_list(0, items...));
    fio::check_write(fio::write_list(s.LIST_UNIT, items...));
}

void overland_relative_conductances(SharedData& s, Packages& pk) {
    if (s.KRSILOL != 0) OLF1_REL_CONDUCTANCE_GRID(s, pk.olf1);
    else OLF1_REL_CONDUCTANCE_NODES(s, pk.olf1);
}

// The surface sub-steps have reached the end of the groundwater step: the
// clock ends within TMIN of TOTIM, or within the 4-byte resolution of TOTIM
// (the clock is a 4-byte sum and cannot come closer).
bool at_step_end(const SharedData& s, const SubstepClock& clock) {
    const double remainder = std::fabs(s.TOTIM - static_cast<double>(clock.total_time));
    const float end = static_cast<float>(s.TOTIM);
    const double resolution =
        static_cast<double>(std::nextafter(end, std::numeric_limits<float>::max())) - static_cast<double>(end);
    return remainder < static_cast<double>(s.TMIN) || remainder <= resolution;
}

// The structure states applied last go back to those of the step start.
void restore_structure_states(ChannelPackage& p) {
    std::vector<double>& states = p.STRKR;
    const std::size_t n = states.size() / 2;
    std::copy_n(states.begin(), n, states.begin() + static_cast<std::ptrdiff_t>(n));
}

std::span<float> span_of(View<float> v) { return {v.data(), v.size()}; }

// The surface rows solved by the sparse solver of the run.
void solve_surface_rows(SharedData& s, Packages& pk) {
    s.SOLVER_ROW_FIRST = s.SUBSURFACE_NODE_COUNT + 1;
    s.SOLVER_ROW_LAST = s.TOTAL_NODE_COUNT;
    if (s.VS_LAYER_COUNT > 0)
        UTIL_COPY_2D_DOUBLE(s.HNEW(), s.HPREV(), s.TOTAL_NODE_COUNT, s.SOLVER_ROW_FIRST, s.SOLVER_ROW_LAST, 1, 1);
    if (on(s, slots::PG4)) PCG4_SOLVE(s, pk.pcg4);
    if (on(s, slots::LMG)) SAMG_SOLVE(s, pk.samg);
    if (on(s, slots::PG5)) PCG5_SOLVE(s, pk.pcg5);
}

// The surface rows are formulated over the sub-step: their storage terms
// span DELTSUB, not the groundwater step, while this is in scope.
class SubstepLength {
public:
    explicit SubstepLength(SharedData& s) : s_(s), delt_(s.DELT) { s.DELT = static_cast<double>(s.DELTSUB); }
    ~SubstepLength() { s_.DELT = delt_; }
    SubstepLength(const SubstepLength&) = delete;
    SubstepLength& operator=(const SubstepLength&) = delete;

private:
    SharedData& s_;
    double delt_;
};

// The surface rows of one iteration; false when backtracking pulled the
// heads back and the iteration is to be formulated again.
bool formulate_and_solve(SharedData& s, Packages& pk) {
    const bool overland = on(s, slots::OLF), channel = on(s, slots::CHF);
    /*  3 */ if (s.LURULE > 0 && s.IOLDTR == 0)
                 RUL1_STORE_TRIGGER_HISTORY(pk.chf1.rules, s.TOTIM, s.KSTP, s.HNEW());
    /*  4 */ if (overland) SWCPL_OLF_EXCHANGE_TERMS(s, pk.olf1, pk.ifl1, pk.swcpl.clock.period_time);
             if (channel) SWCPL_CHF_EXCHANGE_TERMS(s, pk.chf1, pk.ifl1, pk.swcpl.clock.period_time);
    /*  5 */ if (!(on(s, slots::PG4) || on(s, slots::LMG) || on(s, slots::PG5))) return true;
             const SubstepLength over_the_substep(s);
    /*  6 */ if (overland) {
                 OLF1_FORMULATE(s, pk.olf1, pk.ifl1, pk.rsf4);
                 if (s.INDETR > 0) {
                     InterceptionPackage& ipt = pk.ipt1;
                     const View<float> E = ipt.IPT_PET_BELOW_CANOPY(s), F = ipt.IPT_SOIL_EVAP_DISTRIBUTION(s),
                                       A = ipt.IPT_TRANSPIRATION_FRACTION(s);
                     SWCPL_OLF_EVAP_TERMS(s, {E.data(), E.size()}, {F.data(), F.size()}, {A.data(), A.size()});
                 }
             }
             if (channel) CHF1_FORMULATE(s, pk.chf1, pk.ifl1, pk.rsf4);
             // The surface boundary flows act on the rows solved here.
             if (on(s, slots::FHB)) FHB1_FORMULATE_SURFACE(s, pk.fhb1);
    /*  7 */ if (overland) SWCPL_OLF_ADD_GW_TERMS(s, pk.olf1);
             if (channel) SWCPL_CHF_ADD_GW_TERMS(s, pk.chf1);
    /*  8 */ if (s.IBACKTR == 1) {
                 UTIL_NR_BACKTRACK_CHECK_SURFACE(s);
                 if (s.IBT == BT_SHORTENED) {
                     if (overland) overland_relative_conductances(s, pk);
                     return false;
                 }
             }
    /*  9 */ if (s.NR_FLAG != 0) {
                 if (overland) NR_OLF_DERIVATIVES(s, pk.olf1, pk.ifl1);
                 if (channel) NR_CHF_DERIVATIVES(s, pk.chf1, pk.ifl1);
             }
    /* 10, 11 */ solve_surface_rows(s, pk);
    return true;
}

// The boundary data of a sub-step (the recharge series at the end of the
// sub-step over DELTSUB), then its surface iterations; on failure the cut,
// until the sub-step converges or cannot be cut further.
bool run_substep(SharedData& s, Packages& pk) {
    SurfaceCoupling& c = pk.swcpl;
    for (;;) {
        boundary_data_set_up(s, pk, static_cast<double>(c.clock.total_time), static_cast<double>(s.DELTSUB));
        if (surface_iterations(s, pk)) return true;
        fio::check_write(fio::write_list(s.LIST_UNIT, "Surface water did not converge"));
        s.CONVERGED_FLAG = 0;
        const bool storage = s.INDINS > 0;
        SWCPL_SUBSTEP_CUT(s, c, storage ? span_of(pk.ipt1.IPT_STORAGE(s)) : std::span<float>{},
                          storage ? span_of(pk.ipt1.IPT_STORAGE_OLD(s)) : std::span<float>{});
        if (s.IATOSTOP == 1) return false;
        if (s.LURULE > 0) restore_structure_states(pk.chf1);
    }
}

}  // namespace decoupled_pass_steps

using namespace decoupled_pass_steps;

bool surface_iterations(SharedData& s, Packages& pk) {
    /* 1 */ const int limit = s.MXITERSW;
    if (limit < 1) return true;
    for (s.KITER = 1;; ++s.KITER) {
        /* 2 */ pk.swcpl.SW_ITER_COUNT = s.KITER;
        // An inner iteration left open by an earlier formulation says
        // nothing of this one.
        s.INNER_ITERATION_UNCONVERGED = 0;
        while (!formulate_and_solve(s, pk)) {
        }
        /* 12 */ report_iteration(s);
        /* 13 */ if (!on(s, slots::PG2) && s.VS_LAYER_COUNT > 0) UTIL_NR_DAMP_NEW_HEADS(s, s.ISS == 0);
        /* 14 */ if (s.IBACKTR == 1) UTIL_NR_BACKTRACK_STEP_SURFACE(s);
        /* 15 */ if (on(s, slots::OLF)) overland_relative_conductances(s, pk);
        /* 16 */ if (s.CONVERGED_FLAG == 1) return true;
        if (s.KITER >= limit || s.CONVERGED_FLAG == 2) return false;
    }
}

DecoupledOutcome decoupled_pass(SharedData& s, Packages& pk, RunState& run) {
    SurfaceCoupling& c = pk.swcpl;
    const int pass = run.ITERDC;
    const bool overland = on(s, slots::OLF), channel = on(s, slots::CHF);
    const bool scheme2 = s.IOLFCPL == 2 || s.ICHFCPL == 2, scheme3 = s.IOLFCPL == 3 || s.ICHFCPL == 3;

    // Pass start.
    console_and_listing(s, "DECOUPLED ITERATION # ", pass, " OUT OF A MAXIMUM OF ", s.MXITERDC);
    SWCPL_ZERO(s, pk.olf1, pk.chf1, SW_GW_FLUX);
    const int substeps = s.NSUBDC;
    for (c.ISUBDC = 1; c.ISUBDC <= substeps; ++c.ISUBDC) {
        /* 1 */ console_and_listing(s, "DECOUPLED SUB-TIME LOOP # ", c.ISUBDC);
        /* 2 */ SWCPL_COPY_TAIL(s);
        /* 3 */ if (s.INDINS > 0) {
                    const View<float> start = pk.ipt1.IPT_STORAGE_OLD(s), now = pk.ipt1.IPT_STORAGE(s);
                    std::copy_n(now.begin(), std::min(now.size(), start.size()), start.begin());
                }
        /* 4 */ if (c.ISUBDC == 1) {
                    const SurfaceCopy direction = pass == 1 ? SurfaceCopy::Save : SurfaceCopy::Restore;
                    SWCPL_COPY_REAL(s, c, direction);
                    if (s.INDINS > 0) swcpl_copy_interception(s, c, pk.ipt1.IPT_STORAGE_OLD(s), direction);
                }
        /* 5 */ if (s.IBACKTR == 1) UTIL_NR_BACKTRACK_INIT(s);
        /* 6 */ SWCPL_SUBSTEP_SIZE(s, c, pass);
        /* 7, 8, 10 */ if (!run_substep(s, pk)) {
                           stop_below_minimum_step(s);
                           return DecoupledOutcome::BelowMinimumStep;
                       }
        /* 9 */ if (overland && s.IOLFCPL == 2) OLFQTOT(s, pk.olf1, pk.ifl1);
                if (channel && s.ICHFCPL == 2) CHFQTOT(s, pk.chf1, pk.ifl1);
                if (c.ISUBDC < substeps) SWCPL_COPY_TAIL(s);
                if (at_step_end(s, c.clock)) break;
    }

    // After the sub-steps.
    /* 1 */ if (scheme2) {
                SWCPL_SCALE_FLUX(s, pk.olf1, pk.chf1);
            } else if (scheme3) {
                if (overland) OLFLRGW(s, pk.olf1, pk.ifl1);
                if (channel) CHFLRGW(s, pk.chf1, pk.ifl1);
            }
    /* 2 */ if (s.MXITERDC > 1) SWCPL_FLUX_ERROR(s, c, pk.olf1, pk.chf1);
    /* 3 */ if (pass == 1 || s.MXITERDC == 1) c.DECOUPLED_CONVERGED = 0;
    /* 4 */ s.DECOUPLED_PASS_KEPT = pass;
            s.DECOUPLED_PASS_LIMIT_KEPT = s.MXITERDC;
            s.DECOUPLED_ITERATION_RATIO =
                s.MXITERDC == 1 ? 0.0f : static_cast<float>(pass) / static_cast<float>(s.MXITERDC);
    /* 5 */ if (c.DECOUPLED_CONVERGED == 1) return DecoupledOutcome::FluxesConverged;
    /* 6 */ if (s.MXITERDC > 1 && pass == s.MXITERDC) {
                fio::check_write(fio::write_list(s.LIST_UNIT, "DECOUPLE ITERATION DID NOT CONV."));
                s.CONVERGED_FLAG = 0;
                c.DECOUPLED_CONVERGED = 0;
                return DecoupledOutcome::PassesExhausted;
            }
    /* 7 */ if (scheme2) SWCPL_RELAX(s, c, pk.olf1, pk.chf1, pass);
            SWCPL_UPDATE_FLUX(s, pk.olf1, pk.chf1);
    return DecoupledOutcome::SolveGroundwater;
}

void restore_surface_step_start(SharedData& s, Packages& pk, RunState&) {
    SWCPL_COPY_REAL(s, pk.swcpl, SurfaceCopy::Restore);
    if (s.INDINS > 0) swcpl_copy_interception(s, pk.swcpl, pk.ipt1.IPT_STORAGE_OLD(s), SurfaceCopy::Restore);
}

}  // namespace pelorin

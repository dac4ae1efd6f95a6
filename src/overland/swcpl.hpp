#pragma once
// The decoupled surface-water iteration (ISCHEME / ISCHEMEC 2 or 3): the
// overland and channel nodes are advanced alone through sub-steps of length
// DELTSUB over the groundwater step against a groundwater head interpolated
// in time; the exchange flux with the aquifer is gathered over the
// sub-steps, compared with that of the previous pass, relaxed (scheme 2)
// and handed to the groundwater rows as a lagged source (scheme 2) or as
// exchange-coefficient terms at the end-of-pass surface heads (scheme 3).
//
// The driver (driver/decoupled_pass.cpp) calls these routines in the order
// of a pass; each relies on the state the earlier ones left.
//
// Exchange arrays (8-byte, one value per overland node / channel segment):
// the overland ones at OverlandPackage::OLF_EXCHANGE_ARRAYS_AT, the channel
// ones at ChannelPackage::CHF_EXCHANGE_ARRAYS_AT, both in the order of
// SwExchange below. Fluxes are positive from the groundwater into the
// surface node.
#include <span>

#include "basic/ato4.hpp"
#include "basic/shared_data.hpp"
#include "channel/chf1.hpp"
#include "landuse/ipt1.hpp"
#include "overland/ifl1.hpp"
#include "overland/olf1.hpp"

namespace pelorin {

// The five exchange arrays of each domain, in the order of their reservation.
enum SwExchange : int {
    SW_GW_FLUX = 1,       // pass accumulation (volume), then the step-average / end-of-pass flux
    SW_GW_FLUX_PREV = 2,  // SW_GW_FLUX of the previous pass
    SW_GW_FLUX_SUB = 3,   // scheme 2: flux of the current surface iteration; scheme 3: the coefficient W
    SW_GW_COEF = 4,       // coefficient term: -W plus derivative terms (a diagonal)
    SW_GW_RHS = 5,        // right-hand-side term: -W h plus density and derivative terms
};

// The relaxation state of one domain: the last worst error e', the last
// factor w', the current factor w (overland: and 1 - w).
struct FluxRelaxation {
    float last_error = 0.0f;
    float last_factor = 0.0f;
    float factor = 0.0f;
    float complement = 0.0f;
};

// What the coupling keeps of its own from the define pass to the end of the run.
struct SurfaceCoupling {
    // In X: the 8-byte copy of the start-of-step HOLD of the surface nodes
    // (SURFACE_HOLD_SAVE, two elements per value) and, with interception
    // storage, the 4-byte copy of the canopy storage (INTERCEPTION_SAVE).
    int SURFACE_HOLD_SAVE_AT = 1;
    int INTERCEPTION_SAVE_AT = 1;
    int surface_values = 0;        // values of the head copy reserved
    int interception_values = 0;   // values of the storage copy reserved (0 without INDINS)

    // The surface clock: period_time SUB_PERIOD_TIME, total_time
    // SUB_TOTAL_TIME (both at the end of the current sub-step), factor the
    // last sub-step factor, kept_length DELTSUB_FIRST (the first sub-step of
    // the step, which a retry restarts from); delt mirrors DELTSUB while a
    // retry runs.
    SubstepClock clock;
    // DELTSUB, SUB_PERIOD_TIME and SUB_TOTAL_TIME after the first sub-step of
    // pass 1, replayed by the first sub-step of every later pass.
    float first_delt = 0.0f, first_period_time = 0.0f, first_total_time = 0.0f;

    int ISUBDC = 0;                // current sub-step of the pass, from 1
    int SW_ITER_COUNT = 0;         // surface iteration reached in the last sub-step
    int DECOUPLED_CONVERGED = 0;   // 1: two passes agreed

    // The comparison's worst signed changes (previous - new) and their nodes.
    float worst_olf_change = 0.0f, worst_chf_change = 0.0f;
    int worst_olf_node = 0, worst_chf_node = 0;
    FluxRelaxation olf_relaxation, chf_relaxation;

    DoubleView SURFACE_HOLD_SAVE(SharedData& s) const {
        return s.ws.x_double(SURFACE_HOLD_SAVE_AT, static_cast<std::size_t>(surface_values));
    }
    View<float> INTERCEPTION_SAVE(SharedData& s) const {
        return s.ws.x_real(INTERCEPTION_SAVE_AT, static_cast<std::size_t>(interception_values));
    }
};

// The exchange array k (SwExchange) of each domain; empty while its scheme
// is not 2 or 3.
DoubleView olf_exchange(SharedData& s, const OverlandPackage& p, int k);
DoubleView chf_exchange(SharedData& s, const ChannelPackage& p, int k);

// ---------------------------------------------------------------- define pass

// Reserves SURFACE_HOLD_SAVE (NROW NCOL + LDSEG 8-byte values) and, when
// INDINS > 0, INTERCEPTION_SAVE (NROW NCOL 4-byte values), and prints the
// elements used.
void SWCPL_ALLOCATE(SharedData& s, SurfaceCoupling& c);

// ---------------------------------------------------------------- state copies

// Exchange array k (SW_GW_FLUX or SW_GW_FLUX_PREV) of each domain that is on := 0.
void SWCPL_ZERO(SharedData& s, OverlandPackage& olf, ChannelPackage& chf, int k);

// HOLD := HNEW over the surface rows SUBSURFACE_NODE_COUNT + 1 .. TOTAL_NODE_COUNT.
void SWCPL_COPY_TAIL(SharedData& s);

enum class SurfaceCopy { Save, Restore };
// Save: SURFACE_HOLD_SAVE := HOLD of the overland and channel nodes (and,
// given a storage, INTERCEPTION_SAVE := that storage); Restore: the reverse.
// Values are copied in the precision of the saved array.
void SWCPL_COPY_REAL(SharedData& s, SurfaceCoupling& c, SurfaceCopy direction);
void swcpl_copy_interception(SharedData& s, SurfaceCoupling& c, View<float> storage, SurfaceCopy direction);

// ---------------------------------------------------------------- the sub-step clock

// DELTSUB and the surface clock for the next sub-step (growth from the
// iterations of the last one, the cap DELTSUB_MAX, landing on TOTIM or on
// NEXT_EVENT_TIME, the replay of pass 1's first sub-step in later passes),
// and the line "DELT ... PERIOD TIME ... TOTAL TIME" on console and listing.
void SWCPL_SUBSTEP_SIZE(SharedData& s, SurfaceCoupling& c, int ITERDC);

// After a failed sub-step: the report and the time summary of the sub-step;
// either IATOSTOP := 1 and DELTNEW := DELTSUB / 5 when that is below
// DELTSUB_MIN, or DELTSUB := DELTSUB / 5 with the clock moved to match, the
// surface part of HNEW back to HOLD and the current canopy storage back to
// the start-of-sub-step storage (both spans empty without INDINS).
void SWCPL_SUBSTEP_CUT(SharedData& s, SurfaceCoupling& c, std::span<float> interception_now,
                       std::span<const float> interception_start);

// ---------------------------------------------------------------- exchange terms

// Every surface iteration: NR_RHS := 0 (overland routine only), then per
// node taking part the coefficient, right-hand-side term and sub-step flux
// against the groundwater head interpolated to the end of the sub-step.
// SUB_PERIOD_TIME is the period time at the end of the sub-step.
void SWCPL_OLF_EXCHANGE_TERMS(SharedData& s, OverlandPackage& p, InfiltrationPackage& ifl, float SUB_PERIOD_TIME);
void SWCPL_CHF_EXCHANGE_TERMS(SharedData& s, ChannelPackage& p, InfiltrationPackage& ifl, float SUB_PERIOD_TIME);
// The terms into the surface rows (active nodes only).
void SWCPL_OLF_ADD_GW_TERMS(SharedData& s, OverlandPackage& p);
void SWCPL_CHF_ADD_GW_TERMS(SharedData& s, ChannelPackage& p);
// Scheme 2, each converged sub-step: SW_GW_FLUX += DELTSUB x the sub-step flux,
// and the net flux to the groundwater on the listing.
void OLFQTOT(SharedData& s, OverlandPackage& p, InfiltrationPackage& ifl);
void CHFQTOT(SharedData& s, ChannelPackage& p, InfiltrationPackage& ifl);
// Scheme 2, after the sub-steps: SW_GW_FLUX /= DELT.
void SWCPL_SCALE_FLUX(SharedData& s, OverlandPackage& olf, ChannelPackage& chf);
// Scheme 3, after the sub-steps: the coefficient terms of the groundwater
// rows at the end-of-pass surface heads and the end-of-pass flux.
void OLFLRGW(SharedData& s, OverlandPackage& p, InfiltrationPackage& ifl);
void CHFLRGW(SharedData& s, ChannelPackage& p, InfiltrationPackage& ifl);
// Every groundwater iteration of a decoupled run: the pass's exchange into
// the rows of the connected cells.
void SWCPL_OLF_LAGGED_FLUX_TO_GW(SharedData& s, OverlandPackage& p, InfiltrationPackage& ifl);
void SWCPL_CHF_LAGGED_FLUX_TO_GW(SharedData& s, ChannelPackage& p, InfiltrationPackage& ifl);

// ---------------------------------------------------------------- comparison and relaxation

// DECOUPLED_CONVERGED from the change of the fluxes since the previous pass;
// the worst signed changes for the relaxation; the report lines.
void SWCPL_FLUX_ERROR(SharedData& s, SurfaceCoupling& c, OverlandPackage& olf, ChannelPackage& chf);
// The relaxation factor of each domain from the ratio of successive worst
// changes: 1 for sigma >= 0, (3 + sigma) / (3 - sigma) for -1 <= sigma < 0,
// 0.5 / |sigma| below; pass 1 only records.
float swcpl_relaxation_factor(float sigma);
void SWCPL_RELAX(SharedData& s, SurfaceCoupling& c, OverlandPackage& olf, ChannelPackage& chf, int ITERDC);
// SW_GW_FLUX_PREV := SW_GW_FLUX.
void SWCPL_UPDATE_FLUX(SharedData& s, OverlandPackage& olf, ChannelPackage& chf);

}  // namespace pelorin

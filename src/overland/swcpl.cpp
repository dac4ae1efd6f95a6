// The state routines of the decoupled surface-water iteration: workspace,
// zeroing and copies, the sub-step clock and its cut, the pass-to-pass
// comparison and the relaxation of the exchange fluxes.
#include "overland/swcpl.hpp"

#include <algorithm>
#include <cmath>

#include "basic/bas5_io.hpp"
#include "basic/budget.hpp"
#include "basic/slots.hpp"

namespace pelorin {

using bas5_io::put;

namespace swcpl_state {

constexpr float TINY_FLUX = 1.0e-20f;   // fluxes at or below this count as 0 in the comparison
constexpr float CUT_DIVISOR = 5.0f;     // a failed sub-step is repeated with a fifth of its length

std::size_t at(int k) { return static_cast<std::size_t>(k); }

bool overland_on(const SharedData& s) { return s.iunit(slots::OLF) >= 1; }
bool channel_on(const SharedData& s) { return s.iunit(slots::CHF) >= 1; }

// The surface values the head copy spans: the overland and channel nodes
// (never the multi-node-well nodes after them).
int surface_copy_count(const SharedData& s, const SurfaceCoupling& c) {
    const int tail = s.TOTAL_NODE_COUNT - s.SUBSURFACE_NODE_COUNT;
    return std::clamp(std::min(s.OLF_NODE_COUNT + s.MXCHN, tail), 0, c.surface_values);
}

void zero(DoubleView v) {
    for (std::size_t i = 1; i <= v.size(); ++i) v.set(i, 0.0);
}

// The worst change and largest relative change of one domain.
struct Change {
    float worst_abs = 0.0f;  // a: largest |previous - new|
    float worst = 0.0f;      // e: its signed value
    int node = 0;
};

}  // namespace swcpl_state

using namespace swcpl_state;

DoubleView olf_exchange(SharedData& s, const OverlandPackage& p, int k) {
    const bool on = s.IOLFCPL == 2 || s.IOLFCPL == 3;
    const auto n = static_cast<int>(OverlandPackage::nodes(s));
    return s.ws.x_double(p.OLF_EXCHANGE_ARRAYS_AT + 2 * (k - 1) * n, on ? static_cast<std::size_t>(n) : 0);
}

DoubleView chf_exchange(SharedData& s, const ChannelPackage& p, int k) { return p.CHF_EXCHANGE(s, k); }

void SWCPL_ALLOCATE(SharedData& s, SurfaceCoupling& c) {
    Workspaces& ws = s.ws;
    const int start = ws.X_NEXT_FREE;
    const int ldseg = std::max(s.MXCHN, 1);
    c.surface_values = s.NROW * s.NCOL + ldseg;
    c.SURFACE_HOLD_SAVE_AT = ws.reserve_x_double(c.surface_values);
    c.interception_values = s.INDINS > 0 ? s.NROW * s.NCOL : 0;
    c.INTERCEPTION_SAVE_AT = ws.reserve_x(c.interception_values);
    put(s.LIST_UNIT, "(1X,I10,' ELEMENTS IN X ARRAY ARE USED FOR DECOUPLED ITERATIONS')", ws.X_NEXT_FREE - start);
}

void SWCPL_ZERO(SharedData& s, OverlandPackage& olf, ChannelPackage& chf, int k) {
    if (overland_on(s)) zero(olf_exchange(s, olf, k));
    if (channel_on(s)) zero(chf_exchange(s, chf, k));
}

void SWCPL_COPY_TAIL(SharedData& s) {
    DoubleView h = s.HNEW(), hold = s.HOLD();
    for (int i = s.SUBSURFACE_NODE_COUNT + 1; i <= s.TOTAL_NODE_COUNT; ++i) hold.set(at(i), h.get(at(i)));
}

void SWCPL_COPY_REAL(SharedData& s, SurfaceCoupling& c, SurfaceCopy direction) {
    DoubleView hold = s.HOLD(), save = c.SURFACE_HOLD_SAVE(s);
    const int n = surface_copy_count(s, c), ng = s.SUBSURFACE_NODE_COUNT;
    for (int i = 1; i <= n; ++i) {
        if (direction == SurfaceCopy::Save) save.set(at(i), hold.get(at(ng + i)));
        else hold.set(at(ng + i), save.get(at(i)));
    }
}

void swcpl_copy_interception(SharedData& s, SurfaceCoupling& c, View<float> storage, SurfaceCopy direction) {
    View<float> save = c.INTERCEPTION_SAVE(s);
    const std::size_t n = std::min(save.size(), storage.size());
    for (std::size_t i = 1; i <= n; ++i) {
        if (direction == SurfaceCopy::Save) save(i) = storage(i);
        else storage(i) = save(i);
    }
}

void SWCPL_SUBSTEP_SIZE(SharedData& s, SurfaceCoupling& c, int ITERDC) {
    SubstepClock& clock = c.clock;
    float& d = s.DELTSUB;
    float u = 0.0f, t = 0.0f;
    if (s.KSTP == 1 && c.ISUBDC == 1) {
        // The first sub-step of a period starts the period clock again.
        d = std::min(d, static_cast<float>(s.DELT));
        u = 0.0f + d;
        t = clock.total_time + d;
    } else {
        const float n = static_cast<float>(c.SW_ITER_COUNT), m = static_cast<float>(s.MXITERSW);
        float f = 1.0f;
        if (n < 0.35f * m) f = s.DELTSUB_GROWTH;
        else if (n > 0.65f * m) f = 1.0f / s.DELTSUB_DIVISOR;
        if (s.ISS != 0) f = s.DELTSUB_GROWTH;
        f = std::min(f, s.DELTSUB_MAX / d);
        float g = f * d;
        // Landing on the end of the step or on the next change of series data.
        const double e = static_cast<double>(clock.total_time + g);
        const double to_end = s.TOTIM - e, to_event = s.NEXT_EVENT_TIME - e;
        const double minimum = static_cast<double>(s.DELTSUB_MIN);
        const double remainder = to_end - minimum > to_event ? to_event : to_end;
        if (remainder <= minimum) {
            const double target = to_event >= to_end - minimum ? s.TOTIM : s.NEXT_EVENT_TIME;
            f = static_cast<float>((target - static_cast<double>(clock.total_time)) / static_cast<double>(d));
            g = f * d;
        }
        clock.factor = f;
        s.DELTNEW = static_cast<double>(g);
        d = d * f;
        u = clock.period_time + d;
        t = clock.total_time + d;
    }
    if (ITERDC <= 1) {
        clock.total_time = t;
        clock.period_time = u;
        if (c.ISUBDC == 1) {
            c.first_delt = d;
            c.first_period_time = u;
            c.first_total_time = t;
            clock.kept_length = d;
        }
    } else if (c.ISUBDC == 1) {
        // Every later pass covers the sub-steps of pass 1 from the same start.
        d = c.first_delt;
        clock.period_time = c.first_period_time;
        clock.total_time = c.first_total_time;
        clock.kept_length = c.first_delt;
    } else {
        clock.total_time = t;
        clock.period_time = u;
    }
    constexpr const char* LINE = "('DELT ',G15.7,' PERIOD TIME ',G15.7,' TOTAL TIME ',G15.7)";
    put(0, LINE, d, clock.period_time, clock.total_time);
    put(s.LIST_UNIT, LINE, d, clock.period_time, clock.total_time);
}

void SWCPL_SUBSTEP_CUT(SharedData& s, SurfaceCoupling& c, std::span<float> interception_now,
                       std::span<const float> interception_start) {
    SubstepClock& clock = c.clock;
    const int lst = s.LIST_UNIT;
    put(lst, "('0',10X,'---- FAILED TO CONVERGE FOR DELTSUB =',G12.4,' IN SUB-TIME STEP ',I8,"
             "' OF BIG TIME STEP',I8,'----')",
        s.DELTSUB, c.ISUBDC, s.KSTP);
    // The summary names the stress period of the step that holds the sub-step.
    BAS5_PRINT_TIME_SUMMARY(c.ISUBDC, s.KPER, static_cast<double>(s.DELTSUB), static_cast<double>(clock.period_time),
                            static_cast<double>(clock.total_time), s.ITMUNI, lst);
    const float cut = s.DELTSUB / CUT_DIVISOR;
    if (s.DELTSUB_MIN > cut) {
        s.IATOSTOP = 1;
        s.DELTNEW = static_cast<double>(cut);
        return;
    }
    const float old = s.DELTSUB;
    s.DELTSUB = cut;
    clock.total_time = clock.total_time - old + cut;
    clock.period_time = clock.period_time - old + cut;
    put(lst, "('0',10X,'---- NEW SUB-DELT OF',G12.4,' WILL BE USED IN',1X,'SUB-TIME STEP ',I8,"
             "' OF BIG TIME STEP',I8,'----')",
        cut, c.ISUBDC, s.KSTP);
    put(lst, "(/,'0')");
    DoubleView h = s.HNEW(), hold = s.HOLD();
    for (int i = s.SUBSURFACE_NODE_COUNT + 1; i <= s.TOTAL_NODE_COUNT; ++i) h.set(at(i), hold.get(at(i)));
    std::copy_n(interception_start.begin(), std::min(interception_now.size(), interception_start.size()),
                interception_now.begin());
}

// ---------------------------------------------------------------- comparison and relaxation

namespace swcpl_state {

// One domain's share of the comparison: the worst change and the relative
// error, continued from `relative`. `absolute_enters` adds |delta| where
// only the new flux is not 0 (the channel rule).
Change compare(DoubleView now, DoubleView previous, float& relative, bool absolute_enters) {
    Change c;
    for (std::size_t i = 1; i <= now.size(); ++i) {
        const float p = static_cast<float>(previous.get(i)), q = static_cast<float>(now.get(i));
        const float delta = p - q;
        if (std::fabs(delta) > c.worst_abs) {
            c.worst_abs = std::fabs(delta);
            c.worst = delta;
            c.node = static_cast<int>(i);
        }
        if (std::fabs(p) > TINY_FLUX) {
            relative = std::max(relative, std::fabs(delta / p));
        } else if (std::fabs(q) > TINY_FLUX) {
            relative = std::max(relative, std::fabs(delta / q));
            if (absolute_enters) relative = std::max(relative, std::fabs(delta));
        }
    }
    return c;
}

// The new fluxes of one domain relaxed towards the previous ones at the
// nodes whose IBOUND is not 0.
void relax_domain(SharedData& s, DoubleView now, DoubleView previous, int first_node, float w) {
    const View<std::int32_t> ibound = s.IBOUND();
    for (std::size_t i = 1; i <= now.size(); ++i) {
        if (ibound(at(first_node) + i) == 0) continue;
        now.set(i, static_cast<double>(1.0f - w) * previous.get(i) + static_cast<double>(w) * now.get(i));
    }
}

// The factor of a later pass from the worst change e against the last one
// e' and its factor w'. A last change or factor of 0 (the previous passes
// agreed exactly, or no flux at all) has no ratio: the change is taken in full.
float later_factor(float e, const FluxRelaxation& r) {
    const float denominator = r.last_error * r.last_factor;
    if (denominator == 0.0f) return 1.0f;
    return swcpl_relaxation_factor(e / denominator);
}

}  // namespace swcpl_state

void SWCPL_FLUX_ERROR(SharedData& s, SurfaceCoupling& c, OverlandPackage& olf, ChannelPackage& chf) {
    c.DECOUPLED_CONVERGED = 0;
    float relative = 0.0f;
    const bool print = s.SOLVER_PRINT_INDEX < 2;
    constexpr const char* LINE = "(5X,A,G15.6,'ABS. FLUX ','ERROR = ',G15.6,'AT NODE',I10)";
    Change o, h;
    if (overland_on(s)) {
        o = compare(olf_exchange(s, olf, SW_GW_FLUX), olf_exchange(s, olf, SW_GW_FLUX_PREV), relative, false);
        if (relative < TINY_FLUX) relative = 2.0f * s.DC_REL_TOL;
        if (print) put(s.LIST_UNIT, LINE, std::string("*** WORST OLF REL FLUX ERROR = "), relative, o.worst, o.node);
    }
    if (channel_on(s)) {
        h = compare(chf_exchange(s, chf, SW_GW_FLUX), chf_exchange(s, chf, SW_GW_FLUX_PREV), relative, true);
        if (relative < TINY_FLUX) relative = 2.0f * s.DC_REL_TOL;
        if (print) put(s.LIST_UNIT, LINE, std::string("*** WORST CHF REL FLUX ERROR = "), relative, h.worst, h.node);
    }
    c.worst_olf_change = o.worst;
    c.worst_chf_change = h.worst;
    c.worst_olf_node = o.node;
    c.worst_chf_node = h.node;
    if ((s.DC_ABS_TOL > h.worst_abs && s.DC_ABS_TOL > o.worst_abs) || s.DC_REL_TOL > relative)
        c.DECOUPLED_CONVERGED = 1;
}

float swcpl_relaxation_factor(float sigma) {
    if (sigma < -1.0f) return 0.5f / std::fabs(sigma);
    return (sigma + 3.0f) / (3.0f + std::fabs(sigma));
}

void SWCPL_RELAX(SharedData& s, SurfaceCoupling& c, OverlandPackage& olf, ChannelPackage& chf, int ITERDC) {
    const bool print = s.SOLVER_PRINT_INDEX < 2;
    constexpr const char* LINE = "(5X,A,G15.6,'FOR ','ITERDC =',I5,A,G15.6)";
    const int overland_nodes = overland_on(s) ? s.NROW * s.NCOL : 0;
    if (overland_nodes > 0) {
        FluxRelaxation& r = c.olf_relaxation;
        const float e = c.worst_olf_change;
        if (ITERDC <= 1) {
            r.last_error = e;
            r.last_factor = 1.0f;
            r.factor = 1.0f;
        } else {
            const float w = later_factor(e, r);
            r.factor = r.last_factor = w;
            r.last_error = e;
            r.complement = 1.0f - w;
            relax_domain(s, olf_exchange(s, olf, SW_GW_FLUX), olf_exchange(s, olf, SW_GW_FLUX_PREV),
                         s.SUBSURFACE_NODE_COUNT, w);
            if (print)
                put(s.LIST_UNIT, LINE, std::string("*** RELAXATION FACTOR ON OLF FLUX = "), w, ITERDC,
                    std::string("WORST OLF FLUX ERROR = "), e);
        }
    }
    if (channel_on(s) && s.MXCHN > 0) {
        FluxRelaxation& r = c.chf_relaxation;
        const float e = c.worst_chf_change;
        if (ITERDC <= 1) {
            r.last_error = e;
            r.last_factor = 1.0f;
        } else {
            const float w = later_factor(e, r);
            r.factor = r.last_factor = w;
            r.last_error = e;
            relax_domain(s, chf_exchange(s, chf, SW_GW_FLUX), chf_exchange(s, chf, SW_GW_FLUX_PREV),
                         s.SUBSURFACE_NODE_COUNT + overland_nodes, w);
            if (print)
                put(s.LIST_UNIT, LINE, std::string("*** RELAXATION FACTOR ON CHF FLUX = "), w, ITERDC,
                    std::string("WORST CHF FLUX ERROR = "), e);
        }
    }
}

void SWCPL_UPDATE_FLUX(SharedData& s, OverlandPackage& olf, ChannelPackage& chf) {
    auto copy = [](DoubleView from, DoubleView to) {
        for (std::size_t i = 1; i <= std::min(from.size(), to.size()); ++i) to.set(i, from.get(i));
    };
    if (overland_on(s)) copy(olf_exchange(s, olf, SW_GW_FLUX), olf_exchange(s, olf, SW_GW_FLUX_PREV));
    if (channel_on(s)) copy(chf_exchange(s, chf, SW_GW_FLUX), chf_exchange(s, chf, SW_GW_FLUX_PREV));
}

}  // namespace pelorin

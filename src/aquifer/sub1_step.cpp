// Subsidence: the iteration terms, the bed strings and the budget of a step
// (see sub1.hpp).
#include <algorithm>
#include <cmath>
#include <span>
#include <string_view>

#include "aquifer/interbed_kernels.hpp"
#include "aquifer/sub1.hpp"
#include "aquifer/sub1_cells.hpp"
#include "basic/budget.hpp"
#include "basic/slots.hpp"
#include "boundaries/list_package.hpp"
#include "solvers/sip1.hpp"
#include "utilities/budget_records.hpp"

namespace pelorin {
namespace sub1_step_detail {

using sub1_cells::cell_area;
using sub1_cells::for_each_active_no_delay_cell;
using sub1_cells::for_each_string;

constexpr std::string_view ND_LABEL = "INST. IB STORAGE";
constexpr std::string_view DELAY_LABEL = "DELAY IB STORAGE";

// The thickness change of all beds of a cell whose string holds `head`
// against the step start: each node's release in its storage range (bit 0
// of `range` set: virgin), sse (ho - h) + (ss - sse) (hc - h) from head
// differences, times the spacing, the bed count and 2 (both halves of a
// bed); the centre node counts half. 4-byte arithmetic.
float string_release(const float* head, const float* head_old, const float* hc, const char* range, int nn, float sse,
                     float ssv, float dz, float rnb) {
    float q = 0.0f;
    for (int i = 0; i < nn; ++i) {
        const float ss = (range[i] & 1) != 0 ? ssv : sse;
        float term = (sse * (head_old[i] - head[i]) + (ss - sse) * (hc[i] - head[i])) * dz * rnb * 2.0f;
        if (i == nn - 1) term *= 0.5f;
        q += term;
    }
    return q;
}

struct Zone {
    float k, sse, ssv;
};

Zone zone_of(const Sub1Package& p, int k, int c) {
    const auto z = static_cast<std::size_t>(p.SUB_DELAY_ZONE[p.at(k, c)] - 1);
    return {p.SUB_ZONE_PROPERTIES[z * 3u], p.SUB_ZONE_PROPERTIES[z * 3u + 1u], p.SUB_ZONE_PROPERTIES[z * 3u + 2u]};
}

void formulate_no_delay(SharedData& s, Sub1Package& p, float r) {
    View<float> hdiag = s.HDIAG();
    View<float> rhs = s.RHS();
    DoubleView hnew = s.HNEW();
    DoubleView hold = s.HOLD();
    for_each_active_no_delay_cell(s, p, [&](int k, int c, std::size_t n) {
        const std::size_t i = p.at(k, c);
        const float hc = p.SUB_ND_PRECONSOLIDATION_HEAD[i];
        const bool virgin = interbed_iteration_range(hnew(n), hc, s.KITER, p.SUB_ND_ITERATION_RANGE[i]);
        interbed_formulate_cell(hdiag(n), rhs(n), hold(n), hc, p.SUB_ND_ELASTIC_STORAGE[i], p.SUB_ND_VIRGIN_STORAGE[i],
                                r, virgin);
    });
}

// The storage range of every node of a string at its heads `head`, as the
// no-delay cells take theirs from one iteration to the next: a node whose
// head sits at its preconsolidation head within the rounding of the string
// equations keeps its range once it has changed range and changed back in
// the step. That rounding follows the size of the heads and of the step's
// change of the string (the equations hold head differences): far inside
// a bed that a step barely reaches, heads some 1e-30 from hc would
// otherwise flip at every solution. The state of a node was set from its
// head at the step's first flow iteration (start_ranges). True when some
// node changed range.
bool update_ranges(const float* head, const float* head_old, const float* hc, char* range, int nn) {
    double change = 0.0;
    for (int i = 0; i < nn; ++i) change = std::max(change, std::fabs(static_cast<double>(head[i] - head_old[i])));
    bool changed = false;
    for (int i = 0; i < nn; ++i) {
        const bool virgin = (range[i] & 1) != 0;
        const double band = std::max(std::fabs(static_cast<double>(hc[i])), change) * INTERBED_RANGE_BAND;
        changed = interbed_iteration_range_within(head[i], hc[i], 2, range[i], band) != virgin || changed;
    }
    return changed;
}

void start_ranges(const float* head, const float* hc, char* range, int nn) {
    for (int i = 0; i < nn; ++i) interbed_iteration_range(head[i], hc[i], 1, range[i]);
}

// Moves the string heads by `change` (times the relaxation). The heads are
// 4-byte values: a solution that lies between two of them is rounded to
// either, and the release of the next solution, against an aquifer head
// that answered the first, can round it back, so that the step cycles by
// a unit in the last place of a head and never closes. A node that turns
// back within the step by no more than a few such units
// (STRING_TURN_BAND |h|) keeps its head. `moves` holds the sign of each
// node's last move in the step (0 before its first).
constexpr float STRING_TURN_BAND = 0x1p-21f;

void move_string(float* head, const float* change, float relaxation, signed char* moves, int nn) {
    for (int i = 0; i < nn; ++i) {
        const float x = relaxation * change[i];
        if (x == 0.0f) continue;
        const signed char direction = x > 0.0f ? 1 : -1;
        if (moves[i] == -direction && std::fabs(x) <= std::fabs(head[i]) * STRING_TURN_BAND) continue;
        const float before = head[i];
        head[i] += x;
        if (head[i] != before) moves[i] = direction;
    }
}

struct StringPlace {
    int system, cell;
};

void report_unsettled(const SharedData& s, Sub1Package& p, StringPlace at, int solutions) {
    char& reported = p.SUB_DELAY_UNSETTLED_REPORTED[p.at(at.system, at.cell)];
    if (reported != 0) return;
    reported = 1;
    const int layer = p.SUB_DELAY_LAYER[static_cast<std::size_t>(at.system - 1)];
    const int row = (at.cell - 1) / s.NCOL + 1, column = (at.cell - 1) % s.NCOL + 1;
    write_listing(s,
                  "(1X,'DELAY INTERBEDS OF SYSTEM',I4,' AT LAYER',I4,', ROW',I5,', COLUMN',I5,':',"
                  "' STRING NODES STILL CHANGE STORAGE RANGE AFTER',I3,' SOLUTIONS',/,1X,'IN FLOW ITERATION',I5,"
                  "' OF TIME STEP',I5,' OF STRESS PERIOD',I5,'; THE LAST SOLUTION STANDS')",
                  at.system, layer, row, column, solutions, s.KITER, s.KSTP, s.KPER);
}

// Solves the string against the boundary head hb, leaving the head changes
// from `head` in SUB_STRING_RHS. The storage of a node depends on its
// range, so a solution that carries a node into the other range is solved
// again with the storage of its own heads until no node changes range (at
// most SETTLE_LIMIT solutions; a string still changing then is named on
// the listing, once in a step). Each solution thus settles its own storage
// choice: a bed that starts a step at its preconsolidation head
// consolidates with its virgin storage from the first solution on, however
// many flow iterations the step takes. When no node changes range the
// result is that of the single solution. False when a node still changed
// range after the last solution (the result is that solution's).
bool solve_string_settled(const SharedData& s, Sub1Package& p, StringPlace at, float hb, float r, float g, float sse,
                          float ssv, float dz, const float* head, const float* head_old, const float* hc, char* range,
                          int nn) {
    constexpr int SETTLE_LIMIT = 10;
    float* change = p.SUB_STRING_RHS.data();
    update_ranges(head, head_old, hc, range, nn);
    SUB1_ASSEMBLE_STRING(p, hb, r, g, sse, ssv, dz, head, head_old, hc, nn, range);
    SUB1_SOLVE_STRING(p, nn);
    float* trial = p.SUB_STRING_TRIAL.data();
    for (int i = 0; i < nn; ++i) trial[i] = head[i] + change[i];
    int solutions = 1;
    bool settled = true;
    while (update_ranges(trial, head_old, hc, range, nn)) {
        if (solutions == SETTLE_LIMIT) {
            report_unsettled(s, p, at, solutions);
            settled = false;
            break;
        }
        SUB1_ASSEMBLE_STRING(p, hb, r, g, sse, ssv, dz, trial, head_old, hc, nn, range);
        SUB1_SOLVE_STRING(p, nn);
        for (int i = 0; i < nn; ++i) trial[i] += change[i];
        ++solutions;
    }
    for (int i = 0; i < nn; ++i) change[i] = trial[i] - head[i];
    return settled;
}

// The head changes of the strongly implicit solver's last iteration (empty
// when that solver is off).
View<float> sip_head_changes(SharedData& s, const Sip1Package& sip) {
    if (s.iunit(slots::SIP) < 1) return {};
    return s.ws.x_real(sip.SIP_CHANGE_AT, static_cast<std::size_t>(s.SUBSURFACE_NODE_COUNT));
}

void formulate_delay(SharedData& s, Sub1Package& p, const Sip1Package& sip, float r) {
    const View<std::int32_t> ibound = s.IBOUND();
    View<float> rhs = s.RHS();
    DoubleView hnew = s.HNEW();
    const bool sip_on = s.iunit(slots::SIP) >= 1;
    const View<float> change = sip_head_changes(s, sip);
    const int nn = p.NN;
    for_each_string(p, [&](int k, int c, std::size_t n, std::size_t first) {
        if (ibound(n) <= 0) return;
        float d = 0.0f;
        if (sip_on && p.SUB_HEAD_CHANGE_READY)
            d = change(n);
        else
            p.SUB_HEAD_CHANGE_READY = true;
        const Zone z = zone_of(p, k, c);
        const float dz = p.DZ[p.at(k, c)];
        float* h = p.SUB_DELAY_HEAD.data() + first;
        const float* ho = p.SUB_DELAY_HEAD_OLD.data() + first;
        const float* hc = p.SUB_DELAY_PRECONSOLIDATION_HEAD.data() + first;
        char* range = p.SUB_DELAY_ITERATION_RANGE.data() + first;
        signed char* moves = p.SUB_DELAY_LAST_MOVE.data() + first;
        if (s.KITER <= 1) {
            start_ranges(h, hc, range, nn);
            std::fill(moves, moves + nn, static_cast<signed char>(0));
            p.SUB_DELAY_UNSETTLED_REPORTED[p.at(k, c)] = 0;
        }
        const bool solve = !sip_on || s.KITER <= p.SUB_MIN_STRING_ITERATIONS || !(std::fabs(d) < s.HCLOSE);
        if (solve) {
            const float hb = static_cast<float>(hnew(n) + static_cast<double>(p.SUB_HEAD_ACCELERATION * d));
            if (!solve_string_settled(s, p, {k, c}, hb, r, z.k / dz, z.sse, z.ssv, dz, h, ho, hc, range, nn))
                s.INNER_ITERATION_UNCONVERGED = 1;
            move_string(h, p.SUB_STRING_RHS.data(), p.SUB_DELAY_RELAXATION, moves, nn);
        }
        const float q = string_release(h, ho, hc, range, nn, z.sse, z.ssv, dz, p.RNB[p.at(k, c)]);
        rhs(n) = rhs(n) - q * cell_area(s, c) * r;
    });
}

// Rounds an 8-byte head to the 4-byte precision of the package arrays.
double as_float(double h) { return static_cast<double>(static_cast<float>(h)); }

void budget_no_delay(SharedData& s, Sub1Package& p, bool save, float r) {
    View<float> buff = s.BUFF();
    if (save)
        for (float& v : buff) v = 0.0f;
    DoubleView hnew = s.HNEW();
    DoubleView hold = s.HOLD();
    double in = 0.0, out = 0.0;
    if (s.ISS != 1) {
        for_each_active_no_delay_cell(s, p, [&](int k, int c, std::size_t n) {
            const std::size_t i = p.at(k, c);
            const double j = interbed_released_volume(as_float(hnew(n)), as_float(hold(n)),
                                                      p.SUB_ND_PRECONSOLIDATION_HEAD[i], p.SUB_ND_ELASTIC_STORAGE[i],
                                                      p.SUB_ND_VIRGIN_STORAGE[i]);
            p.SUB_ND_COMPACTION[i] = static_cast<float>(static_cast<double>(p.SUB_ND_COMPACTION[i]) + j / cell_area(s, c));
            if (save) buff(n) = static_cast<float>(static_cast<double>(buff(n)) + j * static_cast<double>(r));
            if (j > 0.0)
                in += j;
            else
                out -= j;
        });
    }
    if (save)
        UBUDSV(s, s.KSTP, s.KPER, ND_LABEL, p.SUB_CBC_UNIT, {buff.data(), buff.size()}, s.NCOL, s.NROW, s.NLAY,
               s.LIST_UNIT, s.PERTIM, s.TOTIM);
    BUDGET_ADD_TERM_VOLUMES(s, ND_LABEL, static_cast<float>(in * static_cast<double>(r)),
                            static_cast<float>(out * static_cast<double>(r)), in, out);
    for_each_active_no_delay_cell(s, p, [&](int k, int c, std::size_t n) {
        float& hc = p.SUB_ND_PRECONSOLIDATION_HEAD[p.at(k, c)];
        hc = interbed_preconsolidation_after(as_float(hnew(n)), hc);
    });
}

void budget_delay(SharedData& s, Sub1Package& p, bool save, float r) {
    View<float> buff = s.BUFF();
    if (save)
        for (float& v : buff) v = 0.0f;
    const View<std::int32_t> ibound = s.IBOUND();
    double rate_in = 0.0, rate_out = 0.0;
    if (s.ISS != 1) {
        std::vector<float> volume(static_cast<std::size_t>(p.SUB_DELAY_SYSTEM_COUNT), 0.0f);
        std::vector<float> flow(static_cast<std::size_t>(p.SUB_DELAY_SYSTEM_COUNT), 0.0f);
        for_each_string(p, [&](int k, int c, std::size_t n, std::size_t first) {
            if (ibound(n) <= 0) return;
            const Zone z = zone_of(p, k, c);
            // The ranges of the step's last flow iteration, in which the
            // string took its heads.
            const float q = string_release(p.SUB_DELAY_HEAD.data() + first, p.SUB_DELAY_HEAD_OLD.data() + first,
                                           p.SUB_DELAY_PRECONSOLIDATION_HEAD.data() + first,
                                           p.SUB_DELAY_ITERATION_RANGE.data() + first, p.NN, z.sse, z.ssv,
                                           p.DZ[p.at(k, c)], p.RNB[p.at(k, c)]);
            p.SUB_DELAY_COMPACTION[p.at(k, c)] += q;
            const float v = q * cell_area(s, c);
            const float rate = v * r;
            volume[static_cast<std::size_t>(k - 1)] += v;
            flow[static_cast<std::size_t>(k - 1)] -= rate;
            if (save) buff(n) += rate;
            if (rate > 0.0f)
                rate_in += rate;
            else
                rate_out -= rate;
        });
        for (int k = 1; k <= p.SUB_DELAY_SYSTEM_COUNT; ++k) {
            std::array<float, 4>& b = p.SUB_DELAY_BUDGET[static_cast<std::size_t>(k - 1)];
            const float v = volume[static_cast<std::size_t>(k - 1)];
            const float f = flow[static_cast<std::size_t>(k - 1)];
            b[0] += v;
            b[1] = static_cast<float>(static_cast<double>(b[1]) + static_cast<double>(f) * s.DELT);
            b[2] = v * r;
            b[3] = f;
        }
    }
    if (save)
        UBUDSV(s, s.KSTP, s.KPER, DELAY_LABEL, p.SUB_CBC_UNIT, {buff.data(), buff.size()}, s.NCOL, s.NROW, s.NLAY,
               s.LIST_UNIT, s.PERTIM, s.TOTIM);
    BUDGET_ADD_TERM(s, DELAY_LABEL, rate_in, rate_out);
    for (std::size_t i = 0; i < p.SUB_DELAY_HEAD.size(); ++i) {
        p.SUB_DELAY_HEAD_OLD[i] = p.SUB_DELAY_HEAD[i];
        p.SUB_DELAY_PRECONSOLIDATION_HEAD[i] = std::min(p.SUB_DELAY_PRECONSOLIDATION_HEAD[i], p.SUB_DELAY_HEAD[i]);
    }
}

}  // namespace sub1_step_detail

using namespace sub1_step_detail;

void SUB1_ASSEMBLE_STRING(Sub1Package& p, float boundary_head, float r, float conductance, float sse, float ssv,
                          float dz, const float* head, const float* head_old, const float* preconsolidation,
                          int nn, const char* range) {
    const float g = conductance;
    const float e = dz * r;
    float* diag = p.SUB_STRING_DIAGONAL.data();
    float* off = p.SUB_STRING_OFFDIAGONAL.data();
    float* rhs = p.SUB_STRING_RHS.data();
    // The residual of each node from head differences: the storage change
    // sse (h - ho) + (ss - sse) (h - hc) and the flows g (h' - h) to the
    // neighbours. Differences of nearby heads are exact in 4-byte
    // arithmetic, so the residual carries the rounding of its own terms
    // only, not that of terms of the size of the heads or of hc (which,
    // far from 0, would bury the storage change of a step).
    for (int i = 0; i < nn; ++i) {
        const float h = head[i];
        const float hc = preconsolidation[i];
        const bool virgin = range != nullptr ? (range[i] & 1) != 0 : h < hc;
        const float ss = virgin ? ssv : sse;
        const float stored = (sse * (h - head_old[i]) + (ss - sse) * (h - hc)) * e;
        off[i] = g;
        if (i == 0) {
            diag[i] = -3.0f * g - ss * e;
            rhs[i] = stored - (2.0f * g * (boundary_head - h) + g * (head[1] - h));
        } else if (i < nn - 1) {
            diag[i] = -2.0f * g - ss * e;
            rhs[i] = stored - (g * (head[i - 1] - h) + g * (head[i + 1] - h));
        } else {
            diag[i] = -g - ss * e / 2.0f;
            rhs[i] = stored / 2.0f - g * (head[i - 1] - h);
        }
    }
}

void SUB1_SOLVE_STRING(Sub1Package& p, int nn) {
    float* diag = p.SUB_STRING_DIAGONAL.data();
    float* off = p.SUB_STRING_OFFDIAGONAL.data();
    float* rhs = p.SUB_STRING_RHS.data();
    for (int i = 0; i < nn - 1; ++i) {
        const float g = off[i];
        const float inverse = 1.0f / diag[i];
        const float c = g * inverse;
        off[i] = c;
        diag[i + 1] -= g * c;
        rhs[i + 1] -= c * rhs[i];
        rhs[i] *= inverse;
    }
    rhs[nn - 1] = rhs[nn - 1] / diag[nn - 1];
    for (int i = nn - 2; i >= 0; --i) rhs[i] -= off[i] * rhs[i + 1];
}

void SUB1_FORMULATE(SharedData& s, Sub1Package& p, const Sip1Package& sip) {
    if (s.ISS == 1) return;
    const float r = interbed_reciprocal_step(s.DELT);
    if (p.SUB_ND_SYSTEM_COUNT > 0) formulate_no_delay(s, p, r);
    if (p.SUB_DELAY_SYSTEM_COUNT > 0) formulate_delay(s, p, sip, r);
}

void sub1_step_state(SharedData& s, Sub1Package& p, const Sip1Package& sip, StepState& state) {
    if (p.SUB_DELAY_SYSTEM_COUNT <= 0) return;
    state.add(p.SUB_DELAY_HEAD);
    state.add_value(p.SUB_HEAD_CHANGE_READY);
    state.add(sip_head_changes(s, sip));
}

void SUB1_BUDGET(SharedData& s, Sub1Package& p) {
    const bool save = s.ICBCFL != 0 && p.SUB_CBC_UNIT > 0;
    const float r = interbed_reciprocal_step(s.DELT);
    if (p.SUB_ND_SYSTEM_COUNT > 0) budget_no_delay(s, p, save, r);
    if (p.SUB_DELAY_SYSTEM_COUNT > 0) budget_delay(s, p, save, r);
}

}  // namespace pelorin

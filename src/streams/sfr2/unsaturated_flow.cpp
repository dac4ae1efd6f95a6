// Kinematic-wave flow through the unsaturated zone beneath stream reaches:
// the split of a reach's seepage over its cells, one cell's step with its
// leading and trailing waves, and the routing of the waves event by event.
#include "streams/sfr2/unsaturated_flow.hpp"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <string_view>

#include "utilities/fortran_io.hpp"
#include "utilities/stop.hpp"

namespace pelorin {

namespace uz_flow_detail {

// 4-byte thresholds as the wave arithmetic compares them.
constexpr double TINY = static_cast<double>(1.0e-30f);
// Stands for "no meeting" in the routing. It is far longer than a real step, so a wave given this
// time is never picked as the next event.
constexpr double HUGE_TIME = static_cast<double>(1.0e30f);
constexpr double END_OF_STEP = static_cast<double>(1.0e-7f);
// Below this difference in content a new front is not stored, because its speed would be a flux
// difference divided by nearly zero.
constexpr double SAME_CONTENT = 1.0e-12;
// A fall in content no larger than this makes a single wave in TRAILWAVE instead of a whole
// trailing set.
constexpr double TRAIL_DROP = static_cast<double>(1.0e-9f);

// Wave k (1-based within the cell) of a cell whose first slot is `first`.
struct Cell {
    // Held by reference, so the const helpers below still write into the arrays the caller passed
    // in. With first = 11, wave 3 is slot 13.
    UzWaveArrays& w;
    int first;
    int capacity;
    std::size_t at(int k) const { return w.at(first + k - 1); }
    double& d(int k) const { return w.depth(at(k)); }
    double& th(int k) const { return w.content(at(k)); }
    double& q(int k) const { return w.flux(at(k)); }
    double& u(int k) const { return w.speed(at(k)); }
    std::int32_t& lead(int k) const { return w.lead(at(k)); }
    std::int32_t& trail(int k) const { return w.trail(at(k)); }
    // A trailing count above the cell's capacity reads as 0.
    int trail_at(int k) const { return k >= 1 && k <= capacity ? trail(k) : 0; }
    // Moves all six values of a wave together. Code that shifts a run of waves must choose its
    // direction so that a source is read before it is overwritten.
    void copy(int from, int to) const {
        d(to) = d(from);
        th(to) = th(from);
        q(to) = q(from);
        u(to) = u(from);
        lead(to) = lead(from);
        trail(to) = trail(from);
    }
};

[[noreturn]] void stop_too_many_waves(std::string_view first, int reach, int count, std::string_view second) {
    fio::check_write(fio::write_list(0, first, reach, count, second));
    stop_run(EXIT_INPUT_ERROR, "too many waves");
}

// Speed of a front between contents a and b by the 4-byte relative fluxes;
// the characteristic speed of b when the two contents meet.
double front_speed_4byte(const UzSoil& soil, double theta_a, double theta_b) {
    auto relative_flux = [&](double theta) {
        const double se = soil.relative_saturation(theta);
        return se > 0.0 ? static_cast<float>(std::pow(se, soil.epsilon)) : 0.0f;
    };
    // Both fluxes are rounded to 4 bytes before they are subtracted, so two nearly equal contents
    // can give a difference of exactly zero, and then a speed of zero.
    const float pa = relative_flux(theta_a), pb = relative_flux(theta_b);
    if (std::fabs(theta_b - theta_a) < TINY)
        return static_cast<double>(soil.vertical_k) * soil.epsilon / (soil.saturated - soil.residual) *
               std::pow(static_cast<double>(pb), soil.epsilon - 1.0);
    const float difference = soil.vertical_k * pa - soil.vertical_k * pb;
    return static_cast<double>(difference) / (theta_a - theta_b);
}

// Characteristic speed with the relative saturation rounded to 4 bytes.
double characteristic_speed_4byte(const UzSoil& soil, double theta) {
    float g = static_cast<float>(soil.relative_saturation(theta));
    // The negated test also catches NaN, so the power below gets zero or a positive number.
    if (!(g > 0.0f)) g = 0.0f;
    return static_cast<double>(soil.vertical_k) * soil.epsilon / (soil.saturated - soil.residual) *
           std::pow(static_cast<double>(g), soil.epsilon - 1.0);
}

// The depth of a follower of a trailing set as a fraction of its lead's:
// the set leaves the surface together with its lead, which moves at the
// characteristic speed of its content, and each follower, the step from
// the content above it to its own, moves at the front speed of that step.
// The water the set lets go is then what the flux drop at its steps sends
// on, so the zone's storage falls by the flux the zone sends down less
// what enters it (a follower placed at the characteristic speed of the
// mean content of its step keeps some percent too much).
double follower_depth_fraction(const UzSoil& soil, double theta_above, double theta, double theta_lead) {
    // A lead that does not move gives no ratio to scale by. Returning 0 leaves its followers at
    // the surface and avoids a division by zero.
    const double lead = soil.characteristic_speed(theta_lead);
    if (!(lead > 0.0)) return 0.0;
    const double step = theta_above - theta;
    // The front speed is the flux step over the content step. When the two contents coincide, that
    // quotient is replaced by its limit, the characteristic speed.
    const double speed = std::fabs(step) > TINY ? (soil.flux(theta_above) - soil.flux(theta)) / step
                                                : soil.characteristic_speed(theta);
    return std::max(speed, 0.0) / lead;
}

// Advances every wave by tau; followers of a trailing set keep their
// proportion to their lead.
void advance(const UzSoil& soil, const Cell& c, int n, double tau) {
    // Wave 1 is the bottom wave and stays put, so the walk starts at 2. The count of a set is
    // stored on its first follower, with the lead one slot below. Going upward therefore moves the
    // lead before its followers are placed from its new depth. With a count of 3 on wave 3, wave 2
    // moves by its speed, waves 3 to 5 are placed from it, and the walk goes on at 6.
    int k = 2;
    while (k <= n) {
        const int m = c.trail_at(k);
        if (m > 0) {
            const int last = std::min(k + m - 1, c.capacity);
            for (int l = k; l <= last; ++l)
                c.d(l) = c.d(k - 1) * follower_depth_fraction(soil, c.th(l - 1), c.th(l), c.th(k - 1));
            k += m;
        } else {
            c.d(k) += tau * c.u(k);
            k += 1;
        }
    }
}

// Wave ad overtook wave ad - 1: the set that owned ad - 1 loses it when it
// was the set's last follower.
void lose_follower(const Cell& c, int ad) {
    // Searches downward for the nearest stored count. A count at p covers waves p to p + count -
    // 1, so its last follower is ad - 1 exactly when count equals ad - p. For ad = 7 and a count
    // of 3 on wave 4, the set is 4 to 6, and the count falls to 2.
    for (int p = ad - 1; p >= 1; --p) {
        const int count = c.trail(p);
        if (count > 0) {
            if (count == ad - p) c.trail(p) = count - 1;
            return;
        }
    }
}

// The first positive count below `ad` and whether wave ad - 1 was its last
// follower; the count drops then.
bool lose_follower_found(const Cell& c, int ad) {
    for (int p = ad - 1; p >= 1; --p) {
        const int count = c.trail(p);
        if (count > 0) {
            if (count != ad - p) return false;
            c.trail(p) = count - 1;
            return true;
        }
    }
    return false;
}

// Closes the gap by copying upward neighbours down in ascending order. Slot n keeps its old
// values, so the caller must lower the wave count itself.
void remove_wave(const Cell& c, int gone, int n) {
    for (int k = gone + 1; k <= n; ++k) c.copy(k, k - 1);
}

// Wave 2 reaches the water table: it becomes the bottom wave.
void absorb(const UzSoil& soil, const Cell& c, UzStep& s, int n, double time) {
    // All waves move to the moment of arrival first, so that the set behind wave 2 is placed from
    // its lead before that lead leaves slot 2.
    advance(soil, c, n, time);
    s.theta_b = c.th(2);
    s.q_b = c.q(2);
    // Read before the shift. Afterwards the first follower sits in slot 2 and the old count has
    // moved with it.
    const int m = c.trail_at(3);
    remove_wave(c, 1, n);
    if (m == 1) {
        c.trail(2) = 0;
        c.lead(2) = 1;
        c.u(2) = characteristic_speed_4byte(soil, c.th(2));
    } else if (m > 1) {
        // The set has lost its lead, so its followers can no longer be placed as fractions of one.
        // They become independent waves, each with the front speed of its own step in content;
        // after the shift they occupy slots 2 to m + 1.
        for (int k = 2; k <= m + 1 && k <= c.capacity; ++k) {
            c.trail(k) = 0;
            c.lead(k) = 1;
            c.u(k) = front_speed_4byte(soil, c.th(k - 1), c.th(k));
        }
    }
    // The new bottom wave must not move or count as a lead; its content and flux now describe the
    // water at the table.
    c.u(1) = 0.0;
    c.lead(1) = 0;
}

// Marked waves meet the wave below them; returns the waves removed.
int overtake(const UzSoil& soil, const Cell& c, UzStep& s, int n, double time, const std::vector<std::int32_t>& mark) {
    // Brings the waves to the meeting time before any is merged, since the speeds changed below
    // hold only from that moment on.
    advance(soil, c, n, time);
    const int start_count = n;
    int removed = 0;
    int ad = 3;
    while (ad <= start_count) {
        // The marks were set by slot before any removal, while the waves above a removed one have
        // moved down. With one wave gone, start slot 6 is now slot 5.
        const int w = ad - removed;   // where the wave of start slot `ad` now is
        if (mark[static_cast<std::size_t>(ad)] == 1) {
            // Wave w swallows wave w - 1, so the new front lies between w and w - 2. For w = 3
            // that lower wave is the bottom one, whose values are taken from the step record.
            double theta_below = w == 3 ? s.theta_b : c.th(w - 2);
            double q_below = w == 3 ? s.q_b : c.q(w - 2);
            double dtheta = c.th(w) - theta_below;
            const float dtheta4 = std::fabs(static_cast<float>(dtheta));
            // Nearly equal contents are pushed 1.0e-9 apart to keep the quotient for the speed
            // finite. The fluxes get the same treatment with 1.0e-15, so if both apply the speed
            // is about 1.0e-15 / 1.0e-9 = 1.0e-6.
            if (w == 3 ? dtheta4 <= 1.0e-9f : dtheta4 < 1.0e-9f) {
                c.th(w) = theta_below - 1.0e-9;
                dtheta = c.th(w) - theta_below;
            }
            double dq = c.q(w) - q_below;
            const float dq4 = std::fabs(static_cast<float>(dq));
            if (w == 3 ? dq4 <= 1.0e-15f : dq4 < 1.0e-15f) {
                c.q(w) = q_below - 1.0e-15;
                dq = c.q(w) - q_below;
            }
            int skip = 0;
            if (c.lead(w) != 1) {
                lose_follower(c, w);
                // The flux jump over the content jump is the speed at which a sharp front
                // conserves water.
                c.u(w) = dq / dtheta;
            } else if (c.trail_at(w + 1) < 1) {
                if (w + 1 <= c.capacity) c.trail(w + 1) = 0;
                c.u(w) = dq / dtheta;
                // When the swallowed wave ended a trailing set and this wave is no wetter than the
                // one now below it, drying goes on and it stays a lead. Otherwise the merge makes
                // it a sharp front.
                if (lose_follower_found(c, w) && c.th(w) <= c.th(w - 2)) {
                    c.lead(w) = 1;
                    c.u(w) = characteristic_speed_4byte(soil, c.th(w));
                } else {
                    c.lead(w) = 0;
                }
            } else {
                const int m = c.trail_at(w + 1);
                if (std::fabs(c.u(w - 1)) > TINY) {
                    // The lead is about to change its content relation to the waves below, so its
                    // followers are released as independent waves with their own front speeds.
                    for (int k = w + 1; k <= w + m && k <= c.capacity; ++k) {
                        c.lead(k) = 1;
                        c.trail(k) = 0;
                        c.u(k) = front_speed_4byte(soil, c.th(k - 1), c.th(k));
                    }
                    // A lower flux than below means the merged wave still dries the profile and
                    // keeps its lead mark; otherwise it becomes a wetting front with the jump
                    // speed.
                    if (dq < 0.0) {
                        c.lead(w) = 1;
                        c.u(w) = characteristic_speed_4byte(soil, c.th(w));
                    } else {
                        c.lead(w) = 0;
                        c.u(w) = dq / dtheta;
                    }
                }
                lose_follower(c, w);
                skip = c.trail_at(w + 2) + 2;
            }
            // Drops the swallowed wave. Wave w slides into its slot with the values just set.
            remove_wave(c, w - 1, n - removed);
            ++removed;
            ad += skip;
        } else {
            // An unmarked set is stepped over as a whole: a count of 4 on start slot 5 leads on to
            // slot 9.
            const int count = c.trail_at(w);
            if (count > 0) ad += count - 1;
        }
        ad += 1;
    }
    return removed;
}

}  // namespace uz_flow_detail

// ---------------------------------------------------------------- relations

double UzSoil::flux(double theta) const {
    // Flux is a power law of the relative saturation: with a conductivity of 2, an exponent of 3
    // and half saturation it is 2 * 0.125 = 0.25.
    const double se = relative_saturation(theta);
    return se > 0.0 ? static_cast<double>(vertical_k) * std::pow(se, epsilon) : 0.0;
}

// Inverts flux(): 0.25 / 2 = 0.125, whose cube root gives back half saturation. There is no upper
// cap, so a flux above the vertical conductivity returns a content above saturation.
double UzSoil::content(double q) const {
    if (!(q > 0.0)) return residual;
    return residual + (saturated - residual) * std::pow(q / static_cast<double>(vertical_k), 1.0 / epsilon);
}

double UzSoil::characteristic_speed(double theta) const {
    double se = relative_saturation(theta);
    if (se < 1.0e-10) se = 0.0;
    return static_cast<double>(vertical_k) * epsilon / (saturated - residual) * std::pow(se, epsilon - 1.0);
}

UzReach uz_reach(SharedData& s, Sfr2Package& p, int reach) {
    Workspaces& ws = s.ws;
    UzReach r;
    r.reach = reach;
    r.reach_dim = s.stream_lake.UZ_REACH_DIM;
    r.cells = p.UZ_WIDTH_CELLS;
    r.slots = p.UZ_WAVE_SLOTS;
    r.trailing = p.UZ_TRAILING_WAVES;
    r.sets = p.UZ_WAVE_SETS;
    const auto l = static_cast<std::size_t>(reach);
    r.soil.residual = slice_view(ws, p.SFR2_UZ_RESIDUAL_CONTENT)(l);
    r.soil.saturated = slice_view(ws, p.SFR2_UZ_SAT_CONTENT)(l);
    r.soil.epsilon = slice_view(ws, p.SFR2_UZ_EPSILON)(l);
    r.soil.vertical_k = slice_view(ws, p.SFR2_UZ_VERTICAL_K)(l);
    // The budget step advances these stored waves and keeps the result, whereas the formulation
    // step runs on the working set gathered next.
    r.stored = {slice_view(ws, p.SFR2_UZ_WAVE_DEPTH), slice_view(ws, p.SFR2_UZ_WAVE_CONTENT),
                slice_view(ws, p.SFR2_UZ_WAVE_FLUX),  slice_view(ws, p.SFR2_UZ_WAVE_SPEED),
                slice_view(ws, p.SFR2_UZ_WAVE_LEAD),  slice_view(ws, p.SFR2_UZ_WAVE_TRAIL_COUNT),
                reach,                                r.reach_dim};
    r.working = {slice_view(ws, p.SFR2_UZ_WORK_DEPTH), slice_view(ws, p.SFR2_UZ_WORK_CONTENT),
                 slice_view(ws, p.SFR2_UZ_WORK_FLUX),  slice_view(ws, p.SFR2_UZ_WORK_SPEED),
                 slice_view(ws, p.SFR2_UZ_WORK_LEAD),  slice_view(ws, p.SFR2_UZ_WORK_TRAIL_COUNT),
                 reach,                                r.reach_dim};
    r.wave_count = slice_view(ws, p.SFR2_UZ_WAVE_COUNT);
    r.flow_width = slice_view(ws, p.SFR2_UZ_CELL_FLOW_WIDTH);
    r.cell_width = slice_view(ws, p.SFR2_UZ_CELL_WIDTH);
    r.infiltration = slice_view(ws, p.SFR2_UZ_CELL_INFILTRATION);
    r.old_rate = slice_view(ws, p.SFR2_UZ_CELL_OLD_RATE);
    r.rate_to_wt = slice_view(ws, p.SFR2_UZ_CELL_RATE_TO_WT);
    r.storage = slice_view(ws, p.SFR2_UZ_CELL_STORAGE);
    r.storage_change = slice_view(ws, p.SFR2_UZ_CELL_STORAGE_CHANGE);
    return r;
}

ReachUnsaturatedZone uz_leakage_zone(UzReach& r, double area, double previous_leakage, double delt) {
    ReachUnsaturatedZone uz;
    uz.vertical_k = r.soil.vertical_k;
    uz.area = area;
    uz.previous_leakage = previous_leakage;
    // The second term takes over for steps shorter than 2.0e-5, where 1.0e-12 / delt exceeds
    // 5.0e-8.
    uz.tolerance = std::max(5.0e-8, 1.0e-12 / delt);
    // Points at the count of cell 1 inside the array, with the reach dimension as the stride to
    // the next cell, so the array must outlive the returned record.
    uz.wave_counts = &r.wave_count(r.cell(1));
    uz.wave_count_stride = r.reach_dim;
    uz.cells = r.cells;
    uz.wave_capacity = r.capacity();
    uz.trailing_waves = r.trailing;
    return uz;
}

// ---------------------------------------------------------------- infiltration split

int SFR2_UZ_INFILTRATION_SPLIT(UzReach& r, double qs, double qa, int icalc, float kb, double depth, double thickness,
                               float length, float psi, int wetted) {
    const double ks = r.soil.vertical_k;
    const double l = length;
    // With nothing to infiltrate, the rates are cleared but the caller's wetted count is handed
    // back unchanged. Cell 1 still needs its width if it holds water, because the budget
    // multiplies by it.
    if (qs <= 0.0 || qa <= 0.0) {
        if (r.holds_water(1)) r.cell_width(r.cell(1)) = r.flow_width(r.cell(1));
        for (int j = 1; j <= r.cells; ++j) r.infiltration(r.cell(j)) = 0.0;
        return wetted;
    }
    const double w1 = r.flow_width(r.cell(1));
    if (icalc == 1) {
        r.cell_width(r.cell(1)) = w1;
        // The capacity never exceeds Ks: the leakage into the zone is capped
        // at Ks times the area, and the zone takes no more than that.
        double rate = kb < r.soil.vertical_k ? static_cast<double>(kb) * (depth / thickness + 1.0) : ks;
        rate = std::min(rate, ks);
        // Takes the full rate if the available flow covers it, else spreads that flow over the
        // bed. With width 10, length 100 and rate 0.002 the capacity is 2; an available 1.5 gives
        // 0.0015.
        r.infiltration(r.cell(1)) = rate * w1 * l <= qa ? rate : qa / (w1 * l);
        return 1;
    }
    // Eight-point section: the capacity with the suction of the top wave of
    // cell 1, filled cell by cell.
    const int n1 = r.wave_count(r.cell(1));
    // The last wave of a cell is the newest and lies nearest the surface, so its content sets the
    // suction. The cell must have at least one wave.
    const double theta_n = r.stored.content(r.stored.at(r.first_slot(1) + n1 - 1));
    const double span = r.soil.saturated - r.soil.residual;
    const double x = theta_n > r.soil.residual ? (theta_n - r.soil.residual) / span
                                                : ((r.soil.residual + 0.01) - r.soil.residual) / span;
    // The exponent is negative, so a drier top wave gives a larger factor. A content at or below
    // residual is replaced by residual + 0.01 above, which keeps the power finite.
    const double fan = std::pow(x, -1.0 / r.soil.epsilon);
    const float suction = static_cast<float>(static_cast<double>(psi) * fan);
    double rate = static_cast<double>(kb) * ((depth - static_cast<double>(suction)) / thickness + 1.0);
    if (rate > ks) rate = ks;
    r.cell_width(r.cell(1)) = w1;
    wetted = 1;
    const double c1 = static_cast<float>(rate * w1 * l);
    double rest = 0.0;
    if (qs <= c1) {
        r.infiltration(r.cell(1)) = qs / (w1 * l);
    } else {
        r.infiltration(r.cell(1)) = rate;
        // What cell 1 cannot take passes to the next cells in order. With capacities 2 and 3 and a
        // seepage of 4, cell 1 runs at the full rate and cell 2 takes the other 2.
        rest = qs - c1;
    }
    for (int j = 2; j <= r.cells; ++j) {
        const double wj = r.flow_width(r.cell(j));
        // Tested before this cell takes its share, so the cell that uses up the remainder counts
        // as wetted too. A cell still draining older water also raises the count.
        if (r.holds_water(j) || rest > 0.0) {
            r.cell_width(r.cell(j)) = wj;
            wetted = j;
        }
        if (rest > 0.0) {
            const double cj = static_cast<float>(rate * wj * l);
            if (rest <= cj) {
                r.infiltration(r.cell(j)) = rest / (wj * l);
                rest = 0.0;
            } else {
                r.infiltration(r.cell(j)) = rate;
                rest -= cj;
            }
        }
    }
    // With the capacity at most Ks and the leakage at most Ks times the
    // area, what is left is only the 4-byte rounding of the capacities.
    assert(!(rest > 1.0e-4 * std::max(qs, 1.0)));
    return wetted;
}

// ---------------------------------------------------------------- one cell's step

void TRAILWAVE(const UzReach& r, UzWaveArrays& w, UzStep& c) {
    using namespace uz_flow_detail;
    const UzSoil& soil = r.soil;
    const Cell cell{w, c.first, r.capacity()};
    c.theta_b = cell.th(1);
    c.q_b = cell.q(1);
    // A negative rate would make the power below NaN, so it is set to zero in the step record
    // itself.
    if (c.qin <= 0.0) c.qin = 0.0;
    // The caller has already raised the count, so slot n is empty and n - 1 is the old top wave; n
    // must be at least 2.
    const int n = c.n;
    const double theta_new =
        soil.residual + (soil.saturated - soil.residual) *
                            std::pow(c.qin / static_cast<double>(soil.vertical_k), 1.0 / soil.epsilon);
    const double drop = cell.th(n - 1) - theta_new;
    // Too small a fall for a set: one lead with the old top content is placed at the surface and
    // the count stays as the caller left it.
    if (drop <= TRAIL_DROP) {
        cell.th(n) = cell.th(n - 1);
        cell.lead(n) = 1;
        cell.d(n) = 0.0;
        cell.u(n) = soil.characteristic_speed(cell.th(n));
        cell.q(n) = soil.flux(cell.th(n));
        return;
    }
    float st = 0.0f;
    // Sums 1 to the number of trailing waves, to weight the steps in content. With 10 waves the
    // sum is 55; steps 2 to 10 add up to 54, so dividing by 54 shares out exactly the whole drop,
    // after the lead's own tiny step of 1.0e-8.
    for (int i = 1; i <= r.trailing; ++i) st += static_cast<float>(i);
    const double floor = soil.residual + 1.0e-6;
    for (int i = 1; i <= r.trailing; ++i) {
        const int k = n + i - 1;
        if (k > r.capacity())
            stop_too_many_waves("TOO MANY WAVES IN UNSAT CELL", r.reach, c.n, "   PROGRAM TERMINATED IN TRAILWAVE SFR2");
        cell.lead(k) = 0;
        cell.trail(k) = 0;
        double theta = i == 1 ? cell.th(k - 1) - 1.0e-8
                              : cell.th(k - 1) - static_cast<double>(i) * drop / static_cast<double>(st - 1.0f);
        // Keeps the content just above residual, so the wave still carries a small flux and has a
        // speed.
        if (!(theta > floor)) theta = floor;
        cell.th(k) = theta;
        cell.q(k) = soil.flux(theta);
        cell.d(k) = 0.0;
        // Followers get no speed of their own, since advance() places them as fractions of the
        // lead's depth.
        cell.u(k) = i == 1 ? soil.characteristic_speed(theta) : 0.0;
    }
    cell.lead(n) = 1;
    // The count goes on the first follower, not on the lead, and leaves the lead out. With n = 4
    // and 10 trailing waves, slot 5 holds 9 and the count of waves becomes 13.
    if (n + 1 <= r.capacity()) cell.trail(n + 1) = r.trailing - 1;
    c.n = n + r.trailing - 1;
}

void SFR2_UZ_ROUTE_WAVES(const UzReach& r, UzWaveArrays& w, UzStep& c, std::vector<double>& meet,
                         std::vector<std::int32_t>& mark) {
    using namespace uz_flow_detail;
    const UzSoil& soil = r.soil;
    const Cell cell{w, c.first, r.capacity()};
    const double dt = c.dt;
    // The scratch arrays are indexed from 1, hence the extra entry. They are sized together and
    // reused between calls.
    if (meet.size() < static_cast<std::size_t>(r.slots) + 1) {
        meet.assign(static_cast<std::size_t>(r.slots) + 1, 0.0);
        mark.assign(static_cast<std::size_t>(r.slots) + 1, 0);
    }

    // A rise in infiltration starts a wetting front at the surface, in the slot the caller has
    // already counted. After a fall TRAILWAVE has filled the slots, and the flag keeps this block
    // from overwriting them.
    if (c.trailing_flag == 0 && c.qin - c.qo > c.tol) {
        const int n = c.n;
        const double q = c.qin <= 0.0 ? 0.0 : c.qin;
        const double theta = soil.content(q);
        const double dtheta = theta - cell.th(n - 1);
        cell.q(n) = q;
        cell.th(n) = theta;
        if (std::fabs(dtheta) > SAME_CONTENT) {
            cell.d(n) = 0.0;
            cell.lead(n) = 0;
            cell.trail(n) = 0;
            cell.u(n) = (q - cell.q(n - 1)) / dtheta;
        } else {
            cell.u(n) = 0.0;
            // The new wave would equal the one below it, so the slot is given back.
            c.n = n - 1;
        }
    }
    // Flux reaching the water table, which holds until another wave arrives there.
    double qwt = cell.q(1);
    if (c.n == 0) c.early_exit = 1;

    // Each pass finds the earliest event left in the step, moves the waves to it and merges or
    // absorbs, then starts again because the speeds have changed.
    while (c.early_exit != 1) {
        const int n = c.n;
        for (int k = 1; k <= n; ++k) {
            meet[static_cast<std::size_t>(k)] = 0.0;
            mark[static_cast<std::size_t>(k)] = 0;
        }
        auto mt = [&](int k) -> double& { return meet[static_cast<std::size_t>(k)]; };
        if (n >= 2) {
            int j = 2;
            while (j <= n) {
                int i = j;
                if (cell.lead(j) == 1 && cell.trail_at(j + 1) > 0) {
                    for (;;) {
                        const int m = cell.trail_at(j + 1);
                        if (m < 1) {
                            i = j;
                            break;
                        }
                        const double du = cell.u(j - 1) - cell.u(j);
                        // Gap over speed difference: at depths 4 and 10 with speeds 3 and 1 the
                        // upper wave arrives after (4 - 10) / (1 - 3) = 3. Wave 2 is left out,
                        // since its arrival at the bottom is timed separately.
                        mt(j) = j > 2 && std::fabs(du) > TINY ? (cell.d(j) - cell.d(j - 1)) / du : HUGE_TIME;
                        if (j + m < n) {
                            // The wave behind the set reaches the set's last follower.
                            i = j + m + 1;
                            const double a = follower_depth_fraction(soil, cell.th(i - 2), cell.th(i - 1), cell.th(j));
                            // The last follower has depth and speed a times those of its lead.
                            // With a = 0.5, a lead at 10 with speed 2 and the next wave at 2 with
                            // speed 3, they meet after (2 - 5) / (1 - 3) = 1.5.
                            mt(i) = (cell.d(i) - a * cell.d(j)) / (a * cell.u(j) - cell.u(i));
                        } else {
                            i = j + 1;
                        }
                        // If the next wave is itself a lead, the search goes on from it, so sets
                        // lying directly above one another are handled in one chain.
                        if (i > n || cell.lead(i) == 0) break;
                        j = i;
                    }
                } else {
                    const double du = cell.u(j - 1) - cell.u(j);
                    mt(j) = std::fabs(du) > TINY ? (cell.d(j) - cell.d(j - 1)) / du : HUGE_TIME;
                    i = j;
                }
                j = i + 1;
            }
        }
        for (int k = 2; k <= n; ++k)
            if (mt(k) <= 0.0) mt(k) = HUGE_TIME;
        double to_table = HUGE_TIME;
        if (n >= 2 && cell.u(2) > TINY) {
            to_table = (cell.d(1) - cell.d(2)) / cell.u(2);
            // Wave 2 already lies below the bottom depth, so it is absorbed almost at once rather
            // than at a negative time.
            if (to_table < 0.0) to_table = 1.0e-12;
        }
        double z = dt - c.t;
        if (n >= 3) {
            // Keeps the marks of the earliest meeting only: an earlier time clears later ones
            // above it, and ties stay marked. With 5 left and times 3: 2, 4: 3, 5: 2, waves 5 and
            // 3 end up marked.
            for (int k = n; k >= 3; --k) {
                if (mt(k) <= z) {
                    mark[static_cast<std::size_t>(k)] = 1;
                    z = mt(k);
                    for (int a = k + 1; a <= n; ++a)
                        if (std::fabs(mt(a) - mt(k)) > TINY) mark[static_cast<std::size_t>(a)] = 0;
                }
            }
        }
        double t_next = 0.0;
        int removed = 0;
        bool absorbed = false;
        // Arrival at the water table goes first only when it is strictly earlier than the next
        // meeting.
        if (to_table < z && c.t + to_table <= dt) {
            t_next = c.t + to_table;
            absorb(soil, cell, c, n, to_table);
            removed = 1;
            absorbed = true;
        } else if (n > 2 && (z < END_OF_STEP || c.t + z < dt)) {
            t_next = c.t + z;
            removed = overtake(soil, cell, c, n, z, mark);
        } else if (n < 2) {
            t_next = dt;
        } else {
            advance(soil, cell, n, dt - c.t);
            t_next = dt;
        }
        // Uses the flux that held up to the event, so it must precede the switch to the new bottom
        // flux. A flux of 0.1 up to time 2, then 0.3 up to 5, gives 0.2 + 0.9 = 1.1.
        c.V += (t_next - c.t) * qwt;
        if (absorbed) qwt = cell.q(1);
        c.t = t_next;
        c.n = n - removed;
        // With just the bottom wave left the flux is constant, and uz_cell_step adds the rest of
        // the step.
        if (c.n == 1) c.early_exit = 1;
        if (!(static_cast<float>(dt - c.t) > 1.0e-7f)) break;
    }
}

double uz_cell_step(const UzReach& r, UzWaveArrays& w, UzStep& c, std::vector<double>& meet,
                    std::vector<std::int32_t>& mark) {
    using namespace uz_flow_detail;
    const UzSoil& soil = r.soil;
    const Cell cell{w, c.first, r.capacity()};
    const int capacity = r.capacity();
    c.t = 0.0;
    c.trailing_flag = 0;
    c.tol = std::max(1.0e-9, 1.0e-12 / static_cast<double>(c.dt));
    // The flux of the top wave is the infiltration already in the profile, against which the new
    // rate is compared.
    c.qo = cell.q(c.n);
    c.V = 0.0;

    const double change = c.D - c.D0;
    if (change > c.tol) {
        // A bottom wave that is already dry only needs to reach deeper. Otherwise a dry wave is
        // put under the others, and the old bottom wave becomes a front that moves down into it.
        if (cell.th(1) <= soil.residual) {
            cell.d(1) = c.D;
        } else {
            if (c.n >= capacity)
                stop_too_many_waves("TOO MANY WAVES IN STREAM CELL", r.reach, c.n + 1,
                                    "   PROGRAM TERMINATED IN UZFLOW-1");
            // Runs from the top down, so that no wave is overwritten before it has been copied.
            for (int k = c.n; k >= 1; --k) cell.copy(k, k + 1);
            cell.u(2) = cell.th(2) > soil.residual ? cell.q(2) / (cell.th(2) - soil.residual) : 0.0;
            cell.th(1) = soil.residual;
            cell.d(1) = c.D;
            cell.q(1) = 0.0;
            cell.u(1) = 0.0;
            cell.lead(1) = 0;
            c.n += 1;
        }
    }
    // Read after the possible insertion, so that a merge near the bottom sees the new dry wave.
    c.theta_b = cell.th(1);
    c.q_b = cell.q(1);

    const double dq = c.qin - c.qo;
    if (dq > c.tol || dq < -c.tol) {
        c.early_exit = 0;
        c.V = 0.0;
        if (c.n + 1 > capacity)
            stop_too_many_waves("TOO MANY WAVES IN STREAM CELL", r.reach, c.n + 1, "   PROGRAM TERMINATED IN UZFLOW-2");
        // The slot is counted first, because both TRAILWAVE and the routing write the new wave
        // into slot n.
        c.n += 1;
        if (dq < -c.tol) {
            TRAILWAVE(r, w, c);
            c.trailing_flag = 1;
        }
        SFR2_UZ_ROUTE_WAVES(r, w, c, meet, mark);
    } else if (c.n == 1) {
        c.V = static_cast<double>(c.dt) * cell.q(1);
        c.early_exit = 0;
    } else {
        c.early_exit = 0;
        c.V = 0.0;
        // The infiltration is unchanged, so no wave is added, but those already in the zone still
        // move.
        SFR2_UZ_ROUTE_WAVES(r, w, c, meet, mark);
    }
    if (c.early_exit == 1) {
        c.V += (static_cast<double>(c.dt) - c.t) * cell.q(1);
        c.t = 0.0;
        c.early_exit = 0;
    }

    if (change < -c.tol) {
        // The water table rose into the zone: the water between it and the
        // old thickness goes to the aquifer now; the waves stay.
        int top = 1;
        for (int k = 2; k <= c.n; ++k)
            if (cell.d(k) >= c.D) top = k;
        // Adds up the drained layers. With depths 10, 8 and 3, a new thickness of 6 and contents
        // 0.05 and 0.1 above residual, the highest wave at or below the table is 2, and the volume
        // is 2 * 0.05 + 2 * 0.1 = 0.3.
        for (int k = 1; k <= top - 1; ++k) c.V += (cell.d(k) - cell.d(k + 1)) * (cell.th(k) - soil.residual);
        c.V += (cell.d(top) - c.D) * (cell.th(top) - soil.residual);
    }
    return c.V;
}

// Runs the step on the working arrays, so a trial rate does not advance the stored waves. The new
// wave count is left in the step record and not written to the reach.
double SFR2_UZFLOW_FORMULATE(const UzReach& r, UzStep& c, Sfr2Package& p) {
    UzWaveArrays w = r.working;
    return uz_cell_step(r, w, c, p.SFR2_UZ_MEET_TIME, p.SFR2_UZ_EVENT_MARK);
}

void SFR2_UZFLOW_BUDGET(UzReach& r, Sfr2Package& p, double delt, double h, double h0, double zb, float length,
                        int icalc) {
    const float dt = static_cast<float>(delt);
    const int cells = icalc == 2 ? r.cells : 1;
    for (int j = 1; j <= cells; ++j) {
        const std::size_t e = r.cell(j);
        const int o = r.first_slot(j);
        // A cell with no seepage now must still be stepped while it holds water, or its waves
        // would stand still.
        const bool computed = j <= p.SFR2_UZ_WETTED_CELLS || r.holds_water(j);
        if (computed) {
            UzStep c;
            c.dt = dt;
            c.n = r.wave_count(e);
            c.first = o;
            const double d1 = r.stored.depth(r.stored.at(o));
            // No thickness is stored yet, so the zone starts from zero and takes its new thickness
            // from zb - h.
            if (std::fabs(d1) <= 1.0e-20) {
                c.D0 = 0.0;
                c.D = std::max(0.0, zb - h);
            } else {
                c.D0 = std::max(0.0, d1);
                // The old thickness on top of h0 gives the fixed upper level, from which h is
                // taken: 90 + 10 - 92 = 8, a zone thinned by 2.
                c.D = std::max(0.0, h0 + d1 - h);
            }
            c.qin = r.infiltration(e);
            const double v = uz_cell_step(r, r.stored, c, p.SFR2_UZ_MEET_TIME, p.SFR2_UZ_EVENT_MARK);
            // The count must be saved along with the waves just moved, or the next step would read
            // the wrong slots.
            r.wave_count(e) = c.n;
            // The step returns a volume per unit of area, so it is multiplied by cell width and
            // reach length here.
            r.rate_to_wt(e) = std::max(0.0, v * r.cell_width(e) * static_cast<double>(length));
        } else {
            r.rate_to_wt(e) = 0.0;
            // An idle cell takes over the depth in slot 1, so that it starts with a current
            // thickness when it is first wetted.
            r.stored.depth(r.stored.at(o)) = r.stored.depth(r.stored.at(1));
        }
        r.old_rate(e) = r.infiltration(e);
    }
}

}  // namespace pelorin

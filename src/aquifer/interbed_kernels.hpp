#pragma once
// The cell arithmetic of interbeds that follow the aquifer head at once
// (no delay): the storage terms of one cell equation, the volume the
// interbeds release over a step, and the ring circumference of axisymmetric
// runs. Shared by the interbed-storage package and the no-delay interbed
// systems of the subsidence package, so that both give the same numbers.
//
// For a cell: hc the preconsolidation head, se and sv the elastic and virgin
// storage as volumes per unit change of head (coefficient times cell area),
// h the head (current iterate or converged), ho the head at the step start.
// Below hc the interbeds are in their virgin range: water comes from elastic
// release down to hc and virgin release below it.

#include <cmath>

namespace pelorin {

// 2 pi as a 4-byte real: the circumference of a ring is 2 pi r.
inline constexpr float INTERBED_TWO_PI = 6.2831855f;

inline float interbed_ring_circumference(float radius) { return INTERBED_TWO_PI * radius; }

// 1 / DELT formed in 8 bytes and held as a 4-byte real.
inline float interbed_reciprocal_step(double delt) { return static_cast<float>(1.0 / delt); }

// A head lies in the virgin range when it is below hc in the 4-byte
// precision hc is kept in: a head that rounds to hc is at hc, where the
// interbeds are elastic (hc cannot follow a head below it by less than
// that rounding, so the 8-byte comparison would release water at such a
// cell in every step while its head stays put).
inline bool interbed_below_preconsolidation(double h, float hc) { return static_cast<float>(h) < hc; }

// Heads within this fraction of |hc| from hc lie within the 4-byte
// resolution of the cell equation: its right-hand side carries hc times the
// storages, so its rounding alone moves the solved head by some units in
// the last place of hc. The flow is continuous across hc, and either range
// gives the same flow there to that resolution.
inline constexpr double INTERBED_RANGE_BAND = 0x1p-19;

// The storage range of a cell's interbeds at the iteration `kiter` of a
// step: virgin below hc, elastic at or above it. `state` carries, from one
// iteration of the step to the next, the range taken (bit 0, 1 virgin) and
// how often it changed (the bits above, counted up to 2). A cell whose
// head sits at hc within the rounding of its equation would otherwise flip
// between the ranges at every iteration, and the step could not close at a
// head closure below that rounding: once a cell has changed range and
// changed back within a step, it keeps its range while its head lies
// within the band of hc (|h - hc| at most `band`). Every other cell takes
// the range of its head.
inline bool interbed_iteration_range_within(double h, float hc, int kiter, char& state, double band) {
    const bool below = interbed_below_preconsolidation(h, hc);
    if (kiter <= 1) {
        state = below ? 1 : 0;
        return below;
    }
    const bool virgin = (state & 1) != 0;
    if (below == virgin) return virgin;
    const int changes = state >> 1;
    const double off = std::fabs(h - static_cast<double>(hc));
    if (changes >= 2 && off <= band) return virgin;
    state = static_cast<char>((below ? 1 : 0) | ((changes < 2 ? changes + 1 : 2) << 1));
    return below;
}

// The band of a no-delay cell: INTERBED_RANGE_BAND |hc|.
inline bool interbed_iteration_range(double h, float hc, int kiter, char& state) {
    return interbed_iteration_range_within(h, hc, kiter, state, std::fabs(static_cast<double>(hc)) * INTERBED_RANGE_BAND);
}

// Adds the interbed terms of one cell to its equation (flow into the cell =
// hdiag * h - rhs): with e = se r and t = sv r in the virgin range (else e),
// rhs loses hc (t - e) and e ho, hdiag loses t.
inline void interbed_formulate_cell(float& hdiag, float& rhs, double ho, float hc, float se, float sv, float r,
                                    bool virgin) {
    const float e = se * r;
    const float t = virgin ? sv * r : e;
    rhs = rhs - hc * (t - e);
    rhs = static_cast<float>(static_cast<double>(rhs) - static_cast<double>(e) * ho);
    hdiag = hdiag - t;
}

// The volume released by the interbeds of one cell over the step ending at
// h (negative when they took water up): hc (S - se) + se ho - S h with S the
// storage of the range h lies in, in 8-byte arithmetic.
inline double interbed_released_volume(double h, double ho, float hc, float se, float sv) {
    const double storage = interbed_below_preconsolidation(h, hc) ? static_cast<double>(sv) : static_cast<double>(se);
    return static_cast<double>(hc) * (storage - static_cast<double>(se)) + static_cast<double>(se) * ho -
           storage * h;
}

// The preconsolidation head after a converged step: it follows the head down
// and never moves up.
inline float interbed_preconsolidation_after(double h, float hc) {
    return h < static_cast<double>(hc) ? static_cast<float>(h) : hc;
}

}  // namespace pelorin

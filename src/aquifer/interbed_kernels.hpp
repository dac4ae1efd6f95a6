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

namespace pelorin {

// 2 pi as a 4-byte real: the circumference of a ring is 2 pi r.
inline constexpr float INTERBED_TWO_PI = 6.2831855f;

inline float interbed_ring_circumference(float radius) { return INTERBED_TWO_PI * radius; }

// 1 / DELT formed in 8 bytes and held as a 4-byte real.
inline float interbed_reciprocal_step(double delt) { return static_cast<float>(1.0 / delt); }

// Adds the interbed terms of one cell to its equation (flow into the cell =
// hdiag * h - rhs): with e = se r and t = sv r below hc (else e), rhs loses
// hc (t - e) and e ho, hdiag loses t.
inline void interbed_formulate_cell(float& hdiag, float& rhs, double h, double ho, float hc, float se, float sv,
                                    float r) {
    const float e = se * r;
    const float t = h < static_cast<double>(hc) ? sv * r : e;
    rhs = rhs - hc * (t - e);
    rhs = static_cast<float>(static_cast<double>(rhs) - static_cast<double>(e) * ho);
    hdiag = hdiag - t;
}

// The volume released by the interbeds of one cell over the step ending at
// h (negative when they took water up): hc (S - se) + se ho - S h with S the
// storage of the range h lies in, in 8-byte arithmetic.
inline double interbed_released_volume(double h, double ho, float hc, float se, float sv) {
    const double storage = h < static_cast<double>(hc) ? static_cast<double>(sv) : static_cast<double>(se);
    return static_cast<double>(hc) * (storage - static_cast<double>(se)) + static_cast<double>(se) * ho -
           storage * h;
}

// The preconsolidation head after a converged step: it follows the head down
// and never moves up.
inline float interbed_preconsolidation_after(double h, float hc) {
    return h < static_cast<double>(hc) ? static_cast<float>(h) : hc;
}

}  // namespace pelorin

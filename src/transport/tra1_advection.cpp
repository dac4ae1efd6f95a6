// Advective terms of one connection: midstream, upstream and flux-limited
// face values, the Peclet weight and the van Leer limiter.
#include <algorithm>
#include <cmath>

#include "transport/tra1_assembly.hpp"
#include "transport/tra1_terms.hpp"

namespace pelorin {

float TRA1_PECLET_WEIGHT(float ln, float lm, float a1, float a2) {
    const float a = (a1 + a2) / 2.0f;
    const float Pe = ((ln + lm) / 2.0f) / std::max(1.0e-9f, a);
    return Pe > 1.0f ? 1.0f - 1.0f / Pe : 0.0f;
}

double TRA1_TVD_LIMITER(SharedData& s, int U, int D, int UU, double VU, double VD, double VUU, int species) {
    if (UU == 0) return 0.0;
    const double CU = s.conc(U, species), CD = s.conc(D, species), CUU = s.conc(UU, species);
    const double r = std::abs(CD - CU) > 1.0e-10 ? (CU - CUU) / (CD - CU) : 0.0;
    if (r <= 0.0) return 0.0;
    const double denominator = (VD + VU) * r + (VUU + VU);
    if (denominator <= 1.0e-15) return 0.0;
    return std::min(2.0, 4.0 * r * VU / denominator);
}

void TRA1_ADVECTION_PAIR(SharedData& s, const TransportPackage& p, const AdvectionConnection& c, int species) {
    const tra1_terms::TransportSystem sys(s);
    const int n = c.n, m = c.m;
    // Row n takes its part only when it holds m, row m only when it holds n.
    const int pnm = sys.position(n, m), pmn = sys.position(m, n);
    const int dn = pnm > 0 ? sys.diagonal(n) : 0, dm = pmn > 0 ? sys.diagonal(m) : 0;
    const double Q = c.Q;
    if (p.IACLVL >= -1 && p.IACLVL <= 1) {
        // Face value o C(n) + (1 - o) C(m), interpolated by distance; two
        // lengths of 0 share it equally.
        const float sum = c.ln + c.lm;
        const double o = sum > 0.0f ? c.lm / sum : 0.5;
        const double t = 1.0 - static_cast<double>(c.weight);
        sys.add(dn, -o * t * Q);
        sys.add(pnm, -(1.0 - o) * t * Q);
        sys.add(dm, (1.0 - o) * t * Q);
        sys.add(pmn, o * t * Q);
    }
    const double g = c.weight * c.Q;   // 4-byte product
    if (c.Q > 0.0f) {
        sys.add(dn, -g);
        sys.add(pmn, g);
    } else {
        sys.add(pnm, -g);
        sys.add(dm, g);
    }
    if (p.IACLVL < 2) return;
    const int U = c.Q > 0.0f ? n : m, D = c.Q > 0.0f ? m : n;
    const double h = TRA1_TVD_LIMITER(s, U, D, c.UU, c.VU, c.VD, c.VUU, species) * Q / 2.0;
    if (c.Q > 0.0f) {
        sys.add(dn, h);
        sys.add(pnm, -h);
        sys.add(pmn, -h);
        sys.add(dm, h);
    } else {
        sys.add(pnm, h);
        sys.add(dn, -h);
        sys.add(dm, -h);
        sys.add(pmn, h);
    }
}

}  // namespace pelorin

// Rate routines of the kinetic modules 3 to 7: y' = f(y) of one cell. Each
// reaction proceeds in up to four phases (water, sorbed, air, NAPL) with
// rates of its own; mass rates become rates of the active-phase
// concentration through the component's capacity.
#include <algorithm>

#include "chemistry/rct1.hpp"

namespace pelorin {

namespace rct1_rates_detail {

// 1-based access to the 0-based state and derivative arrays.
struct State {
    const double* y;
    double* ydot;
    double operator()(int k) const { return y[k - 1]; }
    double& d(int k) const { return ydot[k - 1]; }
};

float M(double a, double Ks) { return RCT1_MONOD_RATIO(a, Ks); }
float I(double Ki, double a) { return RCT1_MONOD_RATIO(Ki, a); }

void clear(int n, double* ydot) { std::fill(ydot, ydot + n, 0.0); }

}  // namespace rct1_rates_detail

using namespace rct1_rates_detail;

float ReactionCell::Vw() const { return static_cast<float>(phases.porosity * phases.saturation); }
float ReactionCell::Va() const { return static_cast<float>(phases.porosity * phases.inactive_saturation); }
float ReactionCell::Vn() const { return static_cast<float>(phases.porosity * phases.napl_saturation); }

void RCT1_RATES_MODULE3(ReactionCell& c, int n, const double* y, double* ydot) {
    clear(n, ydot);
    const State Y{y, ydot};
    const std::vector<double>& p = c.p;
    const double V[4] = {c.Vw(), 1.0, c.Va(), c.Vn()};
    // Phase amount of component x in phase f: water, sorbed, air, NAPL.
    double A[4][7] = {};
    for (int x = 1; x <= 6; ++x) {
        A[0][x] = Y(x);
        A[1][x] = static_cast<double>(c.isotherm(x, Y(x))) * Y(x);
        A[2][x] = static_cast<double>(c.air[static_cast<std::size_t>(x)]) * Y(x);
        A[3][x] = static_cast<double>(c.napl[static_cast<std::size_t>(x)]) * Y(x);
    }
    double rho[7] = {};
    for (int a = 2; a <= 6; ++a)
        for (int f = 0; f < 4; ++f) {
            double r = p[static_cast<std::size_t>(3 + 5 * f + a - 2)] * A[f][1] *
                       M(A[f][a], p[static_cast<std::size_t>(23 + 5 * f + a - 2)]) * V[f];
            for (int b = 2; b < a; ++b) r *= I(p[static_cast<std::size_t>(43 + 4 * f + b - 2)], A[f][b]);
            rho[a] -= r;
        }
    const float Vw = c.Vw();
    Y.d(1) = (rho[2] + rho[3] + rho[4] + rho[5] + rho[6]) / c.capacity(1, Y(1));
    Y.d(2) = rho[2] * p[59] / static_cast<float>(c.capacity(2, Y(2)));
    Y.d(3) = rho[3] * p[60] / static_cast<float>(c.capacity(3, Y(3)));
    Y.d(5) = rho[5] * p[62] / static_cast<float>(c.capacity(5, Y(5)));
    // Components 4 and 6 hold the pools during the integration: no capacity
    // beyond the water content.
    Y.d(4) = rho[4] * p[61] / Vw;
    Y.d(6) = rho[6] * p[63] / Vw;
}

namespace rct1_rates_detail {

// Modules 4 and 7: substrate, electron acceptor, mobile and attached
// biomass. Module 7 has no solid factor on the attached biomass.
void biomass(ReactionCell& c, int n, const double* y, double* ydot, bool solid_factor) {
    clear(n, ydot);
    const State Y{y, ydot};
    const std::vector<double>& p = c.p;
    const double Vw = c.Vw(), Va = c.Va(), Vn = c.Vn();
    const double H1 = c.air[1], H2 = c.air[2], H3 = c.air[3];
    const double N1 = c.napl[1], N2 = c.napl[2], N3 = c.napl[3];
    const double S1 = static_cast<double>(c.isotherm(1, Y(1))) * Y(1);
    const double S2 = static_cast<double>(c.isotherm(2, Y(2))) * Y(2);
    const double gw = p[1] * Y(3) * M(Y(1), p[5]) * M(Y(2), p[9]) * Vw;
    double gs = p[2] * Y(4) * M(S1, p[6]) * M(S2, p[10]);
    if (solid_factor) gs *= p[21];
    const double ga = H3 * p[3] * Y(3) * M(H1 * Y(1), p[7]) * M(H2 * Y(2), p[11]) * Va;
    const double gn = N3 * p[4] * Y(3) * M(N1 * Y(1), p[8]) * M(N2 * Y(2), p[12]) * Vn;
    const double rho = -(gw + gs + ga + gn);
    const double R1 = c.capacity(1, Y(1)), R2 = c.capacity(2, Y(2)), R3 = c.capacity(3, Y(3));
    Y.d(1) = rho / R1;
    const double mobile = (gw + ga + gn) * p[13] - p[19] * Y(3) * Vw - p[15] * Y(3) * Vw - H3 * p[17] * Y(3) * Va -
                          p[18] * N3 * Y(3) * Vn;
    if (solid_factor) {
        const double s = static_cast<float>(p[21]);
        Y.d(2) = p[14] * rho / R2;
        Y.d(3) = (mobile + p[20] * Y(4) * p[21]) / R3;
        Y.d(4) = (gs * p[13] + p[19] * Y(3) * Vw - p[20] * Y(4) * s - p[16] * Y(4) * s) / s;
    } else {
        Y.d(2) = p[14] * rho / static_cast<float>(R2);
        Y.d(3) = (mobile + p[20] * Y(4)) / static_cast<float>(R3);
        Y.d(4) = gs * p[13] + p[19] * Y(3) * Vw - p[20] * Y(4) - p[16] * Y(4);
    }
}

}  // namespace rct1_rates_detail

void RCT1_RATES_MODULE4(ReactionCell& c, int n, const double* y, double* ydot) { biomass(c, n, y, ydot, true); }
void RCT1_RATES_MODULE7(ReactionCell& c, int n, const double* y, double* ydot) { biomass(c, n, y, ydot, false); }

void RCT1_RATES_MODULE5(ReactionCell& c, int n, const double* y, double* ydot) {
    clear(n, ydot);
    const State Y{y, ydot};
    const std::vector<double>& p = c.p;
    const double Vw = c.Vw(), Va = c.Va(), Vn = c.Vn();
    double D[5] = {};
    for (int i = 1; i <= 4; ++i) {
        const auto k = static_cast<std::size_t>(i);
        D[i] = Y(i) * (p[k] * Vw + static_cast<double>(c.isotherm(i, Y(i))) * p[4 + k] +
                       static_cast<double>(c.air[k]) * p[8 + k] * Va + static_cast<double>(c.napl[k]) * p[12 + k] * Vn);
    }
    Y.d(1) = -D[1] / c.capacity(1, Y(1));
    Y.d(2) = (-D[2] + p[17] * D[1]) / c.capacity(2, Y(2));
    Y.d(3) = (-D[3] + p[18] * D[2]) / c.capacity(3, Y(3));
    Y.d(4) = (-D[4] + p[19] * D[3]) / c.capacity(4, Y(4));
}

void RCT1_RATES_MODULE6(ReactionCell& c, int n, const double* y, double* ydot) {
    clear(n, ydot);
    const State Y{y, ydot};
    const std::vector<double>& p = c.p;
    const double Vw = c.Vw(), Va = c.Va(), Vn = c.Vn();
    double C[6] = {}, T[6] = {}, G[6] = {};
    for (int i = 1; i <= 5; ++i) {
        const auto k = static_cast<std::size_t>(i);
        const double K = c.isotherm(i, Y(i)), H = c.air[k], N = c.napl[k];
        C[i] = Y(i) * (p[k] * Vw + p[5 + k] * K + p[10 + k] * H * Va + p[15 + k] * N * Vn);
        T[i] = Y(i) * ((p[k] + p[20 + k]) * Vw + (p[5 + k] + p[25 + k]) * K + (p[10 + k] + p[30 + k]) * H * Va +
                       (p[15 + k] + p[35 + k]) * N * Vn);
        if (i <= 4) {
            const double r = 5 - i;   // release counts 4, 3, 2, 1
            G[i] = Y(i) * ((r * p[20 + k] + p[k]) * Vw + (r * p[25 + k] + p[5 + k]) * K +
                           (r * p[30 + k] + p[10 + k]) * H * Va + (r * p[35 + k] + p[15 + k]) * N * Vn);
        }
    }
    Y.d(1) = -T[1] / c.capacity(1, Y(1));
    for (int k = 2; k <= 5; ++k)
        Y.d(k) = (-T[k] + p[static_cast<std::size_t>(39 + k)] * C[k - 1]) / c.capacity(k, Y(k));
    Y.d(6) = (p[45] * G[1] + p[46] * G[2] + p[47] * G[3] + p[48] * G[4]) / c.capacity(6, Y(6));
}

}  // namespace pelorin

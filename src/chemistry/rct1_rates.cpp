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

namespace pelorin {

namespace rct1_rates_detail {

// Several donors 1 .. d share the acceptors A1 .. A5 (components d + 2 ..
// d + 6); donor i's block of L parameters starts after the 13 common ones.
struct Donors {
    ReactionCell& c;
    const State& Y;
    int d, L;
    double V[4];
    double e(int i, int j) const { return c.p[static_cast<std::size_t>(13 + L * (i - 1) + j)]; }
    // Phase amount of component x in phase f: water, sorbed, air, NAPL.
    double amount(int f, int x) const {
        const auto k = static_cast<std::size_t>(x);
        switch (f) {
            case 0: return Y(x);
            case 1: return static_cast<double>(c.isotherm(x, Y(x))) * Y(x);
            case 2: return static_cast<double>(c.air[k]) * Y(x);
            default: return static_cast<double>(c.napl[k]) * Y(x);
        }
    }
    int acceptor(int k) const { return d + 1 + k; }
    // The rate of donor i with acceptor k in phase f, with the rate, the
    // half-saturation and the inhibition elements given; `inhibitors` the
    // earlier acceptors that hold it back in that phase.
    double term(int i, int k, int f, int rate, int half, const int* inhibitors, const int* constants, int count) const {
        double r = e(i, rate) * amount(f, i) * M(amount(f, acceptor(k)), e(i, half)) * V[f];
        for (int b = 0; b < count; ++b) r *= I(e(i, constants[b]), amount(f, acceptor(inhibitors[b])));
        return r;
    }
};

// The product and the five acceptors of d donors: `product` the donors'
// acceptor-4 use, `use[k]` their use of acceptor k, each by its own yield.
void shared_acceptors(ReactionCell& c, const State& Y, int d, double product, const double* use) {
    const float Vw = c.Vw();
    Y.d(d + 1) = c.p[10] * product / c.capacity(d + 1, Y(d + 1));
    Y.d(d + 2) = use[1] / c.capacity(d + 2, Y(d + 2));
    Y.d(d + 3) = use[2] / c.capacity(d + 3, Y(d + 3));
    Y.d(d + 5) = use[4] / c.capacity(d + 5, Y(d + 5));
    // A3 and A5 hold the pools during the integration: no capacity beyond
    // the water content.
    Y.d(d + 4) = use[3] / Vw;
    Y.d(d + 6) = use[5] / Vw;
}

}  // namespace rct1_rates_detail

void RCT1_RATES_MODULE8(ReactionCell& c, int n, const double* y, double* ydot) {
    clear(n, ydot);
    if (n < 7) return;
    const State Y{y, ydot};
    const Donors D{c, Y, n - 6, 61, {c.Vw(), 1.0, c.Va(), c.Vn()}};
    const int d = D.d;
    double product = 0.0, use[6] = {};
    for (int i = 1; i <= d; ++i) {
        double rho[6] = {};
        for (int k = 1; k <= 5; ++k) {
            float acceptor1 = 0.0f;   // acceptor 1's phase terms are summed in 4 bytes
            for (int f = 0; f < 4; ++f) {
                int inhibitors[4], constants[4];
                for (int b = 1; b < k; ++b) {
                    inhibitors[b - 1] = b;
                    constants[b - 1] = 41 + 4 * f + b - 1;
                }
                const double r = D.term(i, k, f, 1 + 5 * f + k - 1, 21 + 5 * f + k - 1, inhibitors, constants, k - 1);
                if (k == 1) acceptor1 -= static_cast<float>(r);
                else rho[k] -= r;
            }
            if (k == 1) rho[1] = acceptor1;
        }
        Y.d(i) = (rho[1] + rho[2] + rho[3] + rho[4] + rho[5]) / c.capacity(i, Y(i));
        product += -rho[4] * D.e(i, 60);
        for (int k = 1; k <= 5; ++k) use[k] += rho[k] * D.e(i, 56 + k);
    }
    shared_acceptors(c, Y, d, product, use);
}

void RCT1_RATES_MODULE9(ReactionCell& c, int n, const double* y, double* ydot) {
    clear(n, ydot);
    const int d = (n - 6) / 2;
    if (d <= 0) return;
    const State Y{y, ydot};
    const Donors D{c, Y, d, 65, {c.Vw(), 1.0, c.Va(), c.Vn()}};
    const bool napl = c.Vn() > 1.0e-4f;
    // Acceptors 1, 2 and 4 react in all four phases, their elements in the
    // first three places of each phase; acceptors 3 and 5 only in water.
    constexpr int PLACE[6] = {0, 0, 1, -1, 2, -1};
    double product = 0.0, use[6] = {};
    for (int i = 1; i <= d; ++i) {
        double sigma[6] = {}, nu[6] = {};
        for (int k = 1; k <= 5; ++k) {
            for (int f = 0; f < 4; ++f) {
                if (f > 0 && PLACE[k] < 0) continue;
                int inhibitors[4], constants[4], count = 0;
                for (int b = 1; b < k; ++b) {
                    if (f > 0 && PLACE[b] < 0) continue;   // only acceptors of the phase inhibit
                    inhibitors[count] = b;
                    constants[count++] = 41 + 4 * f + b - 1;
                }
                const int rate = f == 0 ? k : 1 + 5 * f + PLACE[k];
                const double r = D.term(i, k, f, rate, 21 + 5 * f + k - 1, inhibitors, constants, count);
                (f == 3 ? nu[k] : sigma[k]) -= r;
            }
        }
        // The dissolved donor loses what reacts in water, sorbed and air;
        // its NAPL amount what reacts in the NAPL.
        Y.d(i) = (sigma[1] + sigma[2] + sigma[3] + sigma[4] + sigma[5]) / c.capacity(i, Y(i));
        if (napl) Y.d(d + 6 + i) = (nu[1] + nu[2] + nu[4]) / c.Vn();
        else nu[1] = nu[2] = nu[4] = 0.0;
        product += -sigma[4] * D.e(i, 60);
        for (int k = 1; k <= 5; ++k) use[k] += (sigma[k] + nu[k]) * D.e(i, 56 + k);
    }
    shared_acceptors(c, Y, d, product, use);
}

}  // namespace pelorin

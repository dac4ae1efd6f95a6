// The reaction step over the cells of one domain, the closed-form modules 1
// and 2, the pools of modules 3, 8 and 9, the NAPL dissolution of module 9
// and the integration of one cell's rates.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>

#include "chemistry/rct1.hpp"
#include "driver/packages.hpp"
#include "utilities/fortran_io.hpp"
#include "utilities/stop.hpp"

namespace pelorin {

// -------------------------------------------------------------- one cell
double ReactionCell::capacity(int k, double c) {
    const auto i = static_cast<std::size_t>(k);
    phases.kgw = air[i];
    phases.knw = napl[i];
    phases.kng = napl_air[i];
    phases.conversion = conc_factor[i];
    phases.sorption = sorb_coef[i];
    phases.exponent = sorb_exponent[i];
    return RCT1_RETARDATION(*s, phases, c, k);
}

float ReactionCell::isotherm(int k, double c) const {
    const auto i = static_cast<std::size_t>(k);
    return RCT1_ISOTHERM(sorb_coef[i], c, sorb_exponent[i], conc_factor[i], phases.LINR);
}

double ReactionCell::dissolved(double T, double& R, int k) {
    capacity(k, 0.0);   // loads component k's data into the scratch
    return RCT1_DISSOLVED_FROM_TOTAL(*s, phases, T, R, k);
}

// -------------------------------------------------------------- integration
void ReactionIntegrator::size_for(int components) {
    const auto n = static_cast<std::size_t>(std::max(components, 1));
    rtol.assign(n, 0.0);
    atol.assign(n, 0.0);
    rwork.assign(std::max<std::size_t>(16, n + 9) * n + 22, 0.0);
    iwork.assign(n + 20, 0);
}

namespace rct1_react_detail {

void console(const char* text) { fio::check_write(fio::write_list(0, std::string(text))); }

// The diagnosis of a failed integration and the stop (with no stop text).
[[noreturn]] void integration_failed(int istate) {
    console("Reaction solver failed....");
    switch (istate) {
        case -1:
            console("Excessive amount of work done while solving rxn eqn");
            console("Try reducing the time steps");
            break;
        case -2:
            console("Too much accuracy is requested");
            console("Reset appropriate tolerence levels");
            break;
        case -3: console("Illegal input detected"); break;
        case -4:
            console("Problem may have a singularity");
            console("Chk input values and rxn eqns");
            break;
        case -5:
            console("Unable to converge");
            console("Rxn eqns may not be differentiable");
            break;
        case -6:
            console("Too small or zero atol value");
            console("Increase atol values");
            break;
        default: break;
    }
    console("Run tracer simulations to check the transport");
    console("Check the values of rxn kinetic constants");
    stop_run(EXIT_INPUT_ERROR, "reaction integration failed, istate " + std::to_string(istate));
}

}  // namespace rct1_react_detail

using namespace rct1_react_detail;

void RCT1_INTEGRATE(ReactionIntegrator& w, int n, double end_time, double* y, LsodaRate rate) {
    if (static_cast<int>(w.rtol.size()) < n) w.size_for(n);
    const int lrw = std::max(16, n + 9) * n + 22, liw = n + 20;
    double t = 0.0;
    int istate = 1;
    auto call = [&] {
        lsoda(rate, n, y, t, end_time, 4, w.rtol.data(), w.atol.data(), 1, istate, 0, w.rwork.data(), lrw,
              w.iwork.data(), liw, {}, 2);
    };
    call();
    for (int continuation = 1; istate == -1 && continuation <= 10; ++continuation) {
        istate = 2;
        call();
    }
    if (istate < 0) integration_failed(istate);
}

// -------------------------------------------------------------- the step
namespace rct1_react_detail {

std::size_t at(int i) { return static_cast<std::size_t>(i); }

// The working state of one call: the cell, the vectors, the integrator.
struct Step {
    SharedData& s;
    ReactionDomainSet& d;
    const ReactionStepInput& in;
    ReactionCell cell;
    ReactionIntegrator integrator;
    std::vector<double> C, out;   // RCT1_CELL_CONC, RCT1_CELL_RESULT (1-based)
    int N, NS, P, cells;

    Step(SharedData& s_, ReactionDomainSet& d_, const ReactionStepInput& in_)
        : s(s_), d(d_), in(in_), N(d_.RCT1_COMPONENT_COUNT), NS(s_.NSPECI), cells(d_.cell_count) {
        P = d.KINETICS >= 7 ? d.parameter_count() : rct1_module_parameter_count(d.KINETICS, NS);
        const auto n1 = at(N + 1);
        C.assign(n1, 0.0);
        out.assign(n1, 0.0);
        cell.s = &s;
        cell.p.assign(at(P + 1), 0.0);
        for (std::vector<float>* v : {&cell.air, &cell.napl, &cell.napl_air, &cell.sorb_coef})
            v->assign(n1, 0.0f);
        cell.sorb_exponent.assign(n1, 1.0f);
        cell.conc_factor.assign(n1, 1.0f);
        SorptionCommon& ph = cell.phases;
        ph.volume = 1.0;
        ph.phase_code = in.domain == 1 ? 0 : in.SOIL_FUNCTION_CODE;
        ph.IEQPART = in.domain == 1 ? 0 : in.IEQPART;
        ph.LINR = in.LINR;
        for (int k = 1; k <= NS; ++k) {
            if (ph.IEQPART < 1 && ph.phase_code < 11) continue;
            const float H = in.air_water.size() >= at(k) ? in.air_water(at(k)) : 0.0f;
            cell.air[at(k)] = H;
            if (ph.IEQPART == 2) {
                cell.napl[at(k)] = in.napl_water.size() >= at(k) ? in.napl_water(at(k)) : 0.0f;
                cell.napl_air[at(k)] = in.napl_air.size() >= at(k) ? in.napl_air(at(k)) : 0.0f;
            }
            cell.conc_factor[at(k)] = ph.phase_code < 11 ? 1.0f : 1.0f / H;
        }
        if (d.KINETICS > 2) {
            integrator.size_for(N);
            const View<float> rtol = d.RCT1_RTOL(s), atol = d.RCT1_ATOL(s);
            for (int k = 1; k <= N; ++k) {
                integrator.rtol[at(k - 1)] = rtol(at(k));
                integrator.atol[at(k - 1)] = atol(at(k));
            }
        }
    }

    std::size_t conc_at(int c, int k) const { return at(k - 1) * in.conc_ld + at(c); }
    std::size_t cell_at(int c, int k) const { return at(k - 1) * at(cells) + at(c); }

    void clamp(int c) {
        for (int k = 1; k <= NS; ++k) {
            const double v = std::max(0.0, in.conc.get(conc_at(c, k)));
            in.conc(conc_at(c, k)) = v;
            C[at(k)] = v;
        }
        const DoubleView imm = d.RCT1_IMMOBILE_CONC(s);
        for (int j = 1; j <= d.NIMSPCS; ++j) {
            const double v = std::max(0.0, imm.get(cell_at(c, j)));
            imm(cell_at(c, j)) = v;
            C[at(NS + j)] = v;
        }
    }

    void gather(int c) {
        const View<std::int32_t> flags = d.RCT1_PARAM_FLAGS(s);
        const View<float> uniform = d.RCT1_UNIFORM_PARAMS(s), varying = d.RCT1_VARYING_PARAMS(s);
        std::size_t u = 0, v = 0;
        for (int i = 1; i <= P; ++i) {
            if (flags(at(i)) == 0) cell.p[at(i)] = uniform(++u);
            else cell.p[at(i)] = varying((v++) * at(cells) + at(c));
        }
    }

    void phases(int c) {
        SorptionCommon& ph = cell.phases;
        const double floor = in.SATURATION_FLOOR;
        auto sat = [&](const DoubleView& v) {
            return (in.domain == 1 || v.size() < at(c)) ? 1.0 : v.get(at(c));
        };
        ph.porosity = in.porosity(at(c));
        ph.saturation = std::max(floor, sat(in.saturation));
        ph.saturation_old = in.saturation_changed == 0 ? ph.saturation : std::max(floor, sat(in.saturation_old));
        ph.inactive_saturation = ph.IEQPART > 0 ? 1.0 - ph.saturation : 0.0;
        ph.inactive_saturation_old = ph.IEQPART > 0 ? 1.0 - ph.saturation_old : 0.0;
        const bool napl = ph.IEQPART == 2 && in.napl_sat.size() >= at(c);
        ph.napl_saturation = napl ? in.napl_sat.get(at(c)) : 0.0;
        ph.napl_saturation_old = napl && in.napl_sat_old.size() >= at(c) ? in.napl_sat_old.get(at(c)) : 0.0;
        for (int k = 1; k <= NS; ++k) {
            cell.sorb_coef[at(k)] = in.LINR == 0 ? 0.0f : in.sorption(at(k - 1) * in.sorption_ld + at(c));
            cell.sorb_exponent[at(k)] = in.LINR >= 2 ? in.exponent(at(k - 1) * in.exponent_ld + at(c)) : 1.0f;
        }
    }

    void pools_back(int c, double pool1, double pool2) {
        const View<float> varying = d.RCT1_VARYING_PARAMS(s);
        varying(at(c)) = static_cast<float>(pool1);
        varying(at(cells) + at(c)) = static_cast<float>(pool2);
    }

    // Module 1: components 1 and 2 react at once, p(1) of 2 per unit of 1.
    void module1() {
        const double p1 = cell.p[1];
        double R2 = cell.capacity(2, C[2]);
        const double M2 = R2 * C[2];
        double R1 = cell.capacity(1, C[1]);
        const double M1 = R1 * C[1];
        const double D = M2 / p1;
        if (M1 < D) {
            out[1] = 0.0;
            out[2] = cell.dissolved((D - M1) * p1, R2, 2);
        } else {
            out[2] = 0.0;
            out[1] = cell.dissolved(M1 - D, R1, 1);
        }
    }

    // Module 2: the donor meets acceptors 2 to 6 strictly in turn; acceptors
    // 4 and 6 are held in the pools p(1) and p(2).
    void module2(int c) {
        std::vector<double>& p = cell.p;
        double R1 = cell.capacity(1, C[1]);
        double M1 = R1 * C[1];
        bool exhausted = false;
        for (int k = 2; k <= 6 && !exhausted; ++k) {
            const bool pooled = k == 4 || k == 6;
            double& pool = k == 4 ? p[1] : p[2];
            double Rk = 0.0, Mk = 0.0, Mp = 0.0;
            if (pooled) {
                Rk = cell.capacity(k, pool);
                Mk = pool * Rk;
                Mp = Mk;
            } else {
                Rk = cell.capacity(k, C[at(k)]);
                Mk = Rk * C[at(k)];
            }
            const double ratio = p[at(k + 1)];
            const double D = Mk / ratio;
            if (M1 < D) {
                out[1] = 0.0;
                const double remainder = (D - M1) * ratio;
                if (pooled) {
                    pool = cell.dissolved(remainder, Rk, k);
                    const double used = Mp - remainder;
                    double R = cell.capacity(k, C[at(k)]);
                    out[at(k)] = cell.dissolved(used + R * C[at(k)], R, k);
                } else {
                    out[at(k)] = cell.dissolved(remainder, Rk, k);
                }
                exhausted = true;
            } else {
                M1 -= D;
                out[at(k)] = 0.0;
                if (pooled) {
                    out[at(k)] = C[at(k)] + pool;
                    pool = 0.0;
                }
            }
        }
        if (!exhausted) out[1] = cell.dissolved(M1, R1, 1);
        pools_back(c, p[1], p[2]);
    }

    // Integrates the first n components of the cell over the step.
    void integrate(int n) {
        ReactionCell& rc = cell;
        auto rate = [&rc, this](const int& count, double, const double* y, double* ydot) {
            switch (d.KINETICS) {
                case 3: RCT1_RATES_MODULE3(rc, count, y, ydot); break;
                case 4: RCT1_RATES_MODULE4(rc, count, y, ydot); break;
                case 5: RCT1_RATES_MODULE5(rc, count, y, ydot); break;
                case 6: RCT1_RATES_MODULE6(rc, count, y, ydot); break;
                case 8: RCT1_RATES_MODULE8(rc, count, y, ydot); break;
                case 9: RCT1_RATES_MODULE9(rc, count, y, ydot); break;
                default: RCT1_RATES_MODULE7(rc, count, y, ydot); break;
            }
        };
        RCT1_INTEGRATE(integrator, n, in.DELT, C.data() + 1, rate);
    }

    // Module 3: the pools stand in for components 4 and 6 during the
    // integration; what the pools lost is then released into components 4
    // and 6 as dissolved products.
    void module3(int c) {
        const double p1 = cell.p[1], p2 = cell.p[2];
        const double a4 = std::max(0.0, C[4]), a6 = std::max(0.0, C[6]);
        C[4] = std::max(0.0, p1);
        C[6] = std::max(0.0, p2);
        integrate(N);
        pools_back(c, C[4], C[6]);
        const SorptionCommon& ph = cell.phases;
        const double water = ph.porosity * ph.saturation * ph.volume;
        const double U4 = (p1 - C[4]) * water, U6 = (p2 - C[6]) * water;
        double R4 = cell.capacity(4, a4);
        C[4] = cell.dissolved(R4 * a4 + U4, R4, 4);
        double R6 = cell.capacity(6, a6);
        C[6] = cell.dissolved(R6 * a6 + U6, R6, 6);
    }

    // ---------------------------------------------------------- several donors
    // Components of modules 8 and 9 (m = NSPECI): donors 1 .. m - 6, the
    // product of acceptor 4 at m - 5, acceptors A1 .. A5 at m - 4 .. m (A3
    // and A5 the dissolved products of the pools Q1 and Q2), in module 9 the
    // donors' NAPL amounts at m + 1 .. 2m - 6, and the pools Q1, Q2, Q3 as
    // the last three components. p(1) .. p(3) hold the pools during the step.

    // The amount of component k at its concentration, with its capacity.
    double amount(int k, double& R) {
        R = cell.capacity(k, C[at(k)]);
        return R * C[at(k)];
    }

    // Acceptors A1 and A2 react at once with the dissolved A3 and with the
    // pool Q3: A1 with A3 (ratio p(4), the A3 used goes to the pool Q1), A2
    // with what is left of A3 (p(5)), A1 with Q3 (p(6)), A2 with what is left
    // of Q3 (p(7)); A4 gains the A1 and A2 used on Q3 over p(8) and p(9).
    void equilibrium_first() {
        std::vector<double>& p = cell.p;
        const int a = NS - 4, b = NS - 3, c = NS - 2, e = NS - 1;
        double Ra = 0.0, Rb = 0.0, Rc = 0.0, Re = 0.0;
        double Ma = amount(a, Ra), Mb = amount(b, Rb), Mc = amount(c, Rc), Me = amount(e, Re);
        double R1 = cell.capacity(c, p[1]), R3 = cell.capacity(c, p[3]);
        double M1 = p[1] * R1, M3 = p[3] * R3;
        double used = 0.0;
        if (Ma < Mc * p[4]) {
            used = Ma / p[4];
            Ma = 0.0;
            Mc -= used;
        } else {
            Ma -= Mc * p[4];
            used = Mc;
            Mc = 0.0;
        }
        M1 += used;
        if (Mb < Mc * p[5]) {
            Mc -= Mb / p[5];
            Mb = 0.0;
        } else {
            Mb -= Mc * p[5];
            Mc = 0.0;
        }
        double used_a = 0.0, used_b = 0.0;
        if (Ma < M3 * p[6]) {
            M3 -= Ma / p[6];
            used_a = Ma;
            Ma = 0.0;
        } else {
            used_a = M3 * p[6];
            Ma -= used_a;
            M3 = 0.0;
        }
        if (Mb < M3 * p[7]) {
            M3 -= Mb / p[7];
            used_b = Mb;
            Mb = 0.0;
        } else {
            used_b = M3 * p[7];
            Mb -= used_b;
            M3 = 0.0;
        }
        Me += used_a / p[8] + used_b / p[9];
        C[at(a)] = cell.dissolved(Ma, Ra, a);
        C[at(b)] = cell.dissolved(Mb, Rb, b);
        C[at(c)] = cell.dissolved(Mc, Rc, c);
        C[at(e)] = cell.dissolved(Me, Re, e);
        p[1] = cell.dissolved(M1, R1, c);
        p[3] = cell.dissolved(M3, R3, c);
    }

    // The product of acceptor 4 (g = m - 5) meets the product A3 (h = m - 2)
    // at once (ratio p(11)); the pool Q3 gains p(12) of the g used, or p(13)
    // of the h used when h runs out.
    void equilibrium_second() {
        std::vector<double>& p = cell.p;
        const int g = NS - 5, h = NS - 2;
        double Rg = 0.0, Rh = 0.0;
        double Mg = amount(g, Rg), Mh = amount(h, Rh);
        double R3 = cell.capacity(h, p[3]);
        double P = 0.0;
        if (Mg < Mh * p[11]) {
            Mh -= Mg / p[11];
            P = Mg * p[12];
            Mg = 0.0;
        } else {
            Mg -= Mh * p[11];
            P = Mh * p[13];
            Mh = 0.0;
        }
        C[at(g)] = cell.dissolved(Mg, Rg, g);
        C[at(h)] = cell.dissolved(Mh, Rh, h);
        p[3] = cell.dissolved(p[3] * R3 + P, R3, h);
    }

    // The pools Q1 and Q2 stand in for A3 and A5 during the integration;
    // returns the dissolved A3 and A5 it put aside.
    std::pair<double, double> pools_in() {
        const double a3 = std::max(0.0, C[at(NS - 2)]), a5 = std::max(0.0, C[at(NS)]);
        C[at(NS - 2)] = std::max(0.0, cell.p[1]);
        C[at(NS)] = std::max(0.0, cell.p[2]);
        return {a3, a5};
    }

    // What the pools lost in the integration becomes dissolved A3 and A5.
    // The pools keep what is left: p(1) and p(2) take their integrated
    // values, so the amount released is also taken from them.
    void pools_out(std::pair<double, double> put_aside) {
        const SorptionCommon& ph = cell.phases;
        const double water = ph.porosity * ph.saturation * ph.volume;
        const double q1 = C[at(NS - 2)], q2 = C[at(NS)];
        const double U3 = (cell.p[1] - q1) * water, U5 = (cell.p[2] - q2) * water;
        double R3 = cell.capacity(NS - 2, put_aside.first);
        C[at(NS - 2)] = cell.dissolved(R3 * put_aside.first + U3, R3, NS - 2);
        double R5 = cell.capacity(NS, put_aside.second);
        C[at(NS)] = cell.dissolved(R5 * put_aside.second + U5, R5, NS);
        cell.p[1] = q1;
        cell.p[2] = q2;
    }

    void pools_from_components() {
        for (int j = 1; j <= 3; ++j) cell.p[at(j)] = C[at(N - 3 + j)];
    }
    void pools_to_components() {
        for (int j = 1; j <= 3; ++j) C[at(N - 3 + j)] = cell.p[at(j)];
    }

    // Module 8: dissolved donors only; the per-cell input values of
    // parameters 1 and 2 cap the products A3 and A5.
    void module8(double cap1, double cap2) {
        for (int j = 1; j <= 3; ++j) cell.p[at(j)] = std::max(0.0, C[at(N - 3 + j)]);
        equilibrium_first();
        const std::pair<double, double> put_aside = pools_in();
        integrate(NS);
        pools_out(put_aside);
        C[at(NS - 2)] = std::min(C[at(NS - 2)], cap1);
        C[at(NS)] = std::min(C[at(NS)], cap2);
        equilibrium_second();
        pools_to_components();
    }

    // Module 9: before the integration each donor dissolves from its NAPL
    // amount toward its equilibrium concentration; the integration covers
    // the transported species and the NAPL amounts, not the pools.
    void module9() {
        pools_from_components();
        equilibrium_first();
        const std::pair<double, double> put_aside = pools_in();
        napl_dissolution();
        integrate(N - 3);
        pools_out(put_aside);
        equilibrium_second();
        pools_to_components();
    }

    // Element j of donor i's parameter block of module 9.
    double element9(int i, int j) const { return cell.p[at(13 + 65 * (i - 1) + j)]; }

    void napl_dissolution() {
        const int donors = NS - 6;
        auto n = [this](int i) -> double& { return C[at(NS + i)]; };
        // Fractions of the donors in the NAPL. With one donor the sum is the
        // NAPL amount itself, without the molecular weight, so x(1) = 1 / w(1)
        // and the equilibrium concentration is e62 e65: the solubility input
        // of single-donor models is given in that form. With two or more the
        // fractions are mole fractions.
        double S = 0.0;
        if (donors >= 2) {
            for (int i = 1; i <= donors; ++i) {
                n(i) = std::max(0.0, n(i));
                S += n(i) / element9(i, 64);
            }
        } else {
            S = n(1);
        }
        std::vector<double> x(at(donors + 1), 0.0);
        if (S > 1.0e-6)
            for (int i = 1; i <= donors; ++i) x[at(i)] = n(i) / S / element9(i, 64);
        const SorptionCommon& ph = cell.phases;
        const double napl = static_cast<float>(std::max(static_cast<double>(1.0e-4f), ph.porosity * ph.napl_saturation));
        for (int i = 1; i <= donors; ++i) {
            double Ri = cell.capacity(i, C[at(i)]);
            const double E = static_cast<float>(element9(i, 62) * x[at(i)] * element9(i, 64) * element9(i, 65));
            const double r = C[at(i)] < E ? static_cast<double>(static_cast<float>((E - C[at(i)]) * element9(i, 63))) : 0.0;
            double dissolved = r * in.DELT;
            // What dissolves leaves the NAPL; an amount it would exhaust
            // dissolves whole.
            if (n(i) - dissolved / napl <= static_cast<double>(1.0e-12f)) {
                dissolved = n(i) * napl;
                n(i) = static_cast<double>(1.0e-12f);
            } else {
                n(i) -= dissolved / napl;
            }
            C[at(i)] += dissolved / Ri;
        }
    }

    void run_module(int c) {
        if (d.KINETICS == 1 || d.KINETICS == 2) {
            // Components the module does not define keep their values.
            std::copy(C.begin(), C.end(), out.begin());
            if (d.KINETICS == 1) module1();
            else module2(c);
            return;
        }
        if (d.KINETICS == 3) module3(c);
        else if (d.KINETICS == 8) module8(cell.p[1], cell.p[2]);
        else if (d.KINETICS == 9) module9();
        else integrate(N);
        for (int k = 1; k <= N; ++k) out[at(k)] = std::max(0.0, C[at(k)]);
    }

    void store(int c) {
        const DoubleView change = d.RCT1_REACTION_CHANGE(s), imm = d.RCT1_IMMOBILE_CONC(s);
        for (int k = 1; k <= NS; ++k) {
            change(cell_at(c, k)) = out[at(k)] - in.conc.get(conc_at(c, k));
            in.conc(conc_at(c, k)) = out[at(k)];
        }
        for (int j = 1; j <= d.NIMSPCS; ++j) {
            const double diff = out[at(NS + j)] - imm.get(cell_at(c, j));
            const std::size_t m = cell_at(c, NS + j);
            change(m) = in.outer_iteration <= 1 ? diff : change.get(m) + diff;
            imm(cell_at(c, j)) = out[at(NS + j)];
        }
    }

    void run() {
        const View<std::int32_t> ibound = s.IBOUND();
        for (int c = 1; c <= cells; ++c) {
            if (ibound(at(c)) == 0) continue;
            clamp(c);
            gather(c);
            phases(c);
            run_module(c);
            store(c);
        }
        for (const ReactionPrescribedConc& e : in.prescribed) {
            if (e.species < 1 || e.species > NS || e.node < 1 || at(e.node) > in.conc_ld) continue;
            in.conc(conc_at(e.node, e.species)) = static_cast<double>(e.conc);
        }
    }
};

}  // namespace rct1_react_detail

void RCT1_REACT(SharedData& s, ReactionPackage& r, const ReactionStepInput& in) {
    ReactionDomainSet& d = r.set(in.domain);
    if (d.KINETICS < 1 || d.KINETICS > 9) return;
    Step step(s, d, in);
    step.run();
}

void RCT1_REACT(SharedData& s, Packages& pk, int domain, int outer_iteration) {
    RCT1_REACT(s, pk.rct1, rct1_step_input(s, pk, domain, outer_iteration));
}

ReactionStepInput rct1_step_input(SharedData& s, Packages& pk, int domain, int outer_iteration) {
    TransportPackage& t = pk.tra1;
    ReactionStepInput in;
    in.domain = domain;
    in.LINR = t.LINR;
    in.SOIL_FUNCTION_CODE = s.SOIL_FUNCTION_CODE;
    in.IEQPART = t.IEQPART;
    in.SATURATION_FLOOR = pk.tra1_budget.SATURATION_FLOOR;
    in.saturation_changed = s.ISS == 0 ? 1 : 0;
    in.DELT = s.DELT;
    in.outer_iteration = outer_iteration;
    in.saturation = s.SATURATION_FLAG == 1 ? s.SATURATION() : DoubleView();
    in.saturation_old = s.SATURATION_FLAG == 1 ? s.SATURATION_OLD() : DoubleView();
    const bool air = t.IEQPART >= 1 || s.SOIL_FUNCTION_CODE > 10;
    if (air) in.air_water = t.KGW(s);
    if (t.IEQPART == 2) {
        in.napl_water = t.KNW(s);
        in.napl_air = t.KNG(s);
        in.napl_sat = t.NAPL_SAT(s);
        in.napl_sat_old = t.NAPL_SAT_OLD(s);
    }
    if (domain == 0) {
        in.conc = s.CONC();
        in.conc_ld = at(s.TOTAL_NODE_COUNT);
        in.porosity = t.POROSITY(s);
        if (t.LINR >= 1) in.sorption = t.SORPTION_FACTOR(s);
        in.sorption_ld = at(s.TOTAL_NODE_COUNT);
        if (t.LINR >= 2) in.exponent = t.FREUNDLICH_EXP(s);
        in.exponent_ld = at(s.TOTAL_NODE_COUNT);
    } else {
        in.conc = t.CONC_IMMOBILE(s);
        in.conc_ld = at(s.SUBSURFACE_NODE_COUNT);
        in.porosity = t.POROSITY_IMMOBILE(s);
        if (t.LINR >= 1) in.sorption = t.SORPTION_FACTOR_IMMOBILE(s);
        in.sorption_ld = at(t.SORPTION_FACTOR_IMMOBILE_LD);
        if (t.LINR >= 2) in.exponent = t.FREUNDLICH_EXP_IMMOBILE(s);
        in.exponent_ld = at(t.FREUNDLICH_EXP_IMMOBILE_LD);
    }
    const PrescribedConcPackage& pcn = pk.pcn1;
    if (pcn.NPCONC > 0) {
        const View<float> list = pcn.PCN_LIST(s);
        const View<std::int32_t> code = pcn.PCN_SPECIES_CODE(s);
        for (int e = 1; e <= std::min(pcn.NPCONC, pcn.MXPCONC); ++e)
            in.prescribed.push_back({std::abs(code(at(e))), static_cast<int>(list(at(2 * e - 1))),
                                     list(at(2 * e))});
    }
    return in;
}

}  // namespace pelorin

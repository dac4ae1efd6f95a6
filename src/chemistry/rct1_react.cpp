// The reaction step over the cells of one domain, the closed-form modules 1
// and 2, the pools of module 3 and the integration of one cell's rates.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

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
        P = d.KINETICS == 7 ? d.parameter_count() : rct1_module_parameter_count(d.KINETICS);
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

    void integrate() {
        ReactionCell& rc = cell;
        auto rate = [&rc, this](const int& n, double, const double* y, double* ydot) {
            switch (d.KINETICS) {
                case 3: RCT1_RATES_MODULE3(rc, n, y, ydot); break;
                case 4: RCT1_RATES_MODULE4(rc, n, y, ydot); break;
                case 5: RCT1_RATES_MODULE5(rc, n, y, ydot); break;
                case 6: RCT1_RATES_MODULE6(rc, n, y, ydot); break;
                default: RCT1_RATES_MODULE7(rc, n, y, ydot); break;
            }
        };
        RCT1_INTEGRATE(integrator, N, in.DELT, C.data() + 1, rate);
    }

    // Module 3: the pools stand in for components 4 and 6 during the
    // integration; what the pools lost is then released into components 4
    // and 6 as dissolved products.
    void module3(int c) {
        const double p1 = cell.p[1], p2 = cell.p[2];
        const double a4 = std::max(0.0, C[4]), a6 = std::max(0.0, C[6]);
        C[4] = std::max(0.0, p1);
        C[6] = std::max(0.0, p2);
        integrate();
        pools_back(c, C[4], C[6]);
        const SorptionCommon& ph = cell.phases;
        const double water = ph.porosity * ph.saturation * ph.volume;
        const double U4 = (p1 - C[4]) * water, U6 = (p2 - C[6]) * water;
        double R4 = cell.capacity(4, a4);
        C[4] = cell.dissolved(R4 * a4 + U4, R4, 4);
        double R6 = cell.capacity(6, a6);
        C[6] = cell.dissolved(R6 * a6 + U6, R6, 6);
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
        else integrate();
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
    if (d.KINETICS < 1 || d.KINETICS > 7) return;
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

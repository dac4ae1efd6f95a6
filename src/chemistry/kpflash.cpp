// The flash Newton solver: pattern, property evaluation, Jacobian by forward
// differences, elimination without pivoting and the damped iteration.
#include "chemistry/kpflash.hpp"

#include <algorithm>
#include <cmath>

#include "utilities/fortran_io.hpp"
#include "utilities/stop.hpp"

namespace pelorin {

namespace kpflash_detail {

// The working values the iteration keeps; rewritten by every call.
struct FlashWork {
    // The trial state. KPFLASH copies the caller's state in and copies it back only after a finite
    // end, so a broken solve leaves the caller's values alone.
    FLASH_STATE state;
    // The two partition ratios of the latest evaluation. The Jacobian assembly overwrites them
    // with perturbed values; the evaluation after the Newton update refreshes them.
    double water_ratio[FLASH_MAX_COMPONENTS] = {};
    double gas_partition[FLASH_MAX_COMPONENTS] = {};
    double jacobian[FLASH_MAX_ENTRIES] = {};
    double residual[FLASH_MAX_UNKNOWNS] = {};
    double step[FLASH_MAX_UNKNOWNS] = {};
};

// One static instance serves all solves, so two must not overlap. KPFLASH_ASSEMBLE_SYSTEM reaches
// it too and overwrites its ratios and step.
FlashWork& flash_work() {
    static FlashWork w;
    return w;
}

// Writes a full row-major pattern with 1-based positions. Two unknowns give ROW_START 1, 3, 5,
// COLUMN 1, 2, 1, 2 and DIAGONAL 1, 4. Both orders are the identity, so the elimination takes the
// rows as they stand.
void build_structure(FLASH_STRUCTURE& st, int unknowns) {
    // Tested before anything is written, since the arrays have room for 7 rows: six components
    // make 7 unknowns and pass, seven make 8 and do not.
    if (unknowns > FLASH_MAX_UNKNOWNS) {
        fio::write_list(6, "error: number of contaminant species cannot");
        fio::write_list(6, "       exceed ", FLASH_MAX_COMPONENTS, " in flash");
        stop_run(EXIT_INPUT_ERROR, "flash: more than six components");
    }
    int at = 1;
    for (int r = 1; r <= unknowns; ++r) {
        st.ROW_START[r - 1] = at;
        for (int c = 1; c <= unknowns; ++c) {
            if (c == r) st.DIAGONAL[r - 1] = at;
            st.COLUMN[at - 1] = c;
            ++at;
        }
        st.ORDER[r - 1] = r;
        st.INVERSE_ORDER[r - 1] = r;
    }
    // One past the last entry closes the last row's range. It also records the size: KPFLASH
    // compares it with N * N + 1 to notice a pattern built for another count.
    st.ROW_START[unknowns] = at;
    st.BUILT = 1;
}

// Sums porosity * saturation * density * fraction over the three phases and adds the sorbed part,
// which is the coefficient times the water concentration, without the porosity.
double component_mass(const FLASH_STATE& s, const FlashMixture& m, int i) {
    const double* x = s.fraction[i];
    return m.porosity * (s.saturation[0] * s.density[0] * x[0] + s.saturation[1] * s.density[1] * x[1] +
                         s.saturation[2] * s.density[2] * x[2]) +
           m.sorption_multiplier * m.sorption[i] * s.density[0] * x[0];
}

// Sum of the terms g of one row; the residual of the row is its negative.
double row_sum(const FLASH_STATE& s, const FlashMixture& m, bool napl_absent, int row, const double* total) {
    // Row layout: on the absent set row 1 is Sn and rows 2..n+1 are the mass balances; on the
    // present set rows 1..n are the balances and row n+1 is the fraction sum minus 1.
    const int n = m.n;
    if (napl_absent && row == 1) return s.saturation[2];
    if (!napl_absent && row == n + 1) {
        double sum = -1.0;
        for (int i = 0; i < n; ++i) sum += s.fraction[i][2];
        return sum;
    }
    const int j = napl_absent ? row - 2 : row - 1;
    // A relative balance, so that components of very different mass weigh alike: a mass of 1.02
    // times the entry total gives 0.02. The 1e-300 keeps a zero total from being a divisor.
    return -1.0 + component_mass(s, m, j) / (total[j] + 1e-300);
}

// Column 1 is Sn, column i + 1 the NAPL fraction of component i. The water and gas fractions and
// the NAPL density depend on these, so a write through this reference needs
// KPFLASH_MIXTURE_PROPERTIES afterwards.
double& unknown(FLASH_STATE& s, int column) {
    return column == 1 ? s.saturation[2] : s.fraction[column - 2][2];
}

// The pressures are not tested because the solver does not change them.
bool all_finite(const FLASH_STATE& s, int n) {
    for (int p = 0; p < 3; ++p)
        if (!std::isfinite(s.density[p]) || !std::isfinite(s.saturation[p])) return false;
    for (int i = 0; i < n; ++i)
        for (int p = 0; p < 3; ++p)
            if (!std::isfinite(s.fraction[i][p])) return false;
    return true;
}

// The equation set the state calls for: NAPL forms when the single
// component's water fraction passes its solubility ratio, or when the NAPL
// fractions of several sum past 1; it vanishes when Sn turns negative.
bool equations_for_napl_absent(const FLASH_STATE& s, int n, double t1, bool napl_absent) {
    // The set in use decides which test applies, so Sn is not looked at while NAPL is absent. For
    // one component xw = t1 * xn, which makes the test the same as xn above 1. The negated form
    // keeps the absent set when a value is NaN.
    if (napl_absent) {
        if (n == 1) return !(s.fraction[0][0] > t1);
        double sum = 0.0;
        for (int i = 0; i < n; ++i) sum += s.fraction[i][2];
        return !(sum > 1.0);
    }
    return s.saturation[2] < 0.0;
}

void report_not_converged(int cell) {
    fio::write(6, "(/A,1X,A,I10)", "KPFLASH error: newton iteration did not converge", "at node ", cell);
}

}  // namespace kpflash_detail

using namespace kpflash_detail;

// The order matters: the NAPL density enters the ratios, the ratios give the water and gas
// fractions, and the Freundlich coefficient needs the new water fraction.
void KPFLASH_MIXTURE_PROPERTIES(FLASH_STATE& s, FlashMixture& m, int density_rule, double* water_ratio,
                                double* gas_partition, double* t, double* o) {
    const int n = m.n;
    // Bounds for the mixture density. An iterate's fractions need not sum to 1: 0.9 and 0.9 of
    // densities 800 and 1200 average to 1800, which is cut to 1200.
    double rho_max = m.pure_density[0], rho_min = m.pure_density[0];
    for (int i = 1; i < n; ++i) {
        rho_max = std::max(rho_max, m.pure_density[i]);
        rho_min = std::min(rho_min, m.pure_density[i]);
    }
    double rho_mix = m.pure_density[0];
    if (n >= 2) {
        double sum = 0.0;
        for (int i = 0; i < n; ++i) {
            // The bounds apply to the density alone; the state keeps its raw fraction. The tiny
            // lower bound keeps the sum above zero for the reciprocal below.
            const double x = std::clamp(s.fraction[i][2], 1e-300, 1.0);
            // Equal parts of densities 800 and 1200 give 1000 under rule 0 and 960 when specific
            // volumes are added.
            sum += density_rule == 0 ? x * m.pure_density[i] : x / m.pure_density[i];
        }
        rho_mix = density_rule == 0 ? sum : 1.0 / sum;
    }
    s.density[2] = std::max(rho_min, std::min(rho_max, rho_mix));
    s.density[0] = m.RHOWP;
    const double rho_w = s.density[0], rho_g = s.density[1], pg = s.pressure[1];
    for (int i = 0; i < n; ++i) {
        // The water concentration is the NAPL concentration divided by KNW. With both densities
        // 1000 and KNW 500 the water fraction is 0.002 of the NAPL fraction.
        t[i] = s.density[2] / m.KNW[i] / rho_w;
        o[i] = (s.density[2] / m.KNG[i] / rho_g) * pg / m.P0;
        water_ratio[i] = t[i];
        // The pressure factor in o cancels here, leaving rho_n / (KNG * rho_g).
        gas_partition[i] = o[i] * m.P0 / (pg + 1e-300);
        s.fraction[i][0] = water_ratio[i] * s.fraction[i][2];
        s.fraction[i][1] = gas_partition[i] * s.fraction[i][2];
        // Kd * c^(exponent - 1), so that coefficient times water concentration c gives Kd *
        // c^exponent. With LINR 1 or 0 the caller's coefficient stays.
        if (m.LINR > 1)
            m.sorption[i] = m.KD(m.cell + i * m.stride) * std::pow(s.fraction[i][0] * rho_w, m.exponent[i] - 1.0);
    }
}

// Works entry by entry: one unknown is raised by its increment, the dependent properties are
// evaluated again and the change of the row is divided by the increment. Six components take 49
// evaluations.
void KPFLASH_ASSEMBLE_SYSTEM(FLASH_STATE& s, FlashMixture& m, const FlashControls& c, const FLASH_STRUCTURE& st,
                             bool napl_absent, const double* total, double* jacobian, double* residual) {
    FlashWork& w = flash_work();
    const int unknowns = m.n + 1;
    // Cleared at full fixed size, so both arrays need their maximum length even when fewer
    // components are flashed.
    std::fill(jacobian, jacobian + FLASH_MAX_ENTRIES, 0.0);
    std::fill(residual, residual + FLASH_MAX_UNKNOWNS, 0.0);
    std::fill(std::begin(w.step), std::end(w.step), 0.0);
    // Local copies take the perturbed t and o, so the solubility ratio that KPFLASH uses to choose
    // the equation set is not disturbed.
    double t[FLASH_MAX_COMPONENTS], o[FLASH_MAX_COMPONENTS];
    for (int row = 1; row <= unknowns; ++row) {
        const double current = row_sum(s, m, napl_absent, row, total);
        residual[row - 1] = -current;
        for (int at = st.ROW_START[row - 1]; at < st.ROW_START[row]; ++at) {
            const int col = st.COLUMN[at - 1];
            // One changed NAPL fraction moves the NAPL density and with it the fractions of the
            // other components, so more than the single unknown has to be put back.
            const FLASH_STATE saved = s;
            const double delta = c.increment[col == 1 ? 0 : 1];
            unknown(s, col) += delta;
            KPFLASH_MIXTURE_PROPERTIES(s, m, m.IDENSAV, w.water_ratio, w.gas_partition, t, o);
            jacobian[at - 1] = (row_sum(s, m, napl_absent, row, total) - current) / delta;
            // Phase values and fractions go back; the ratios and sorption
            // coefficients keep the perturbed evaluation until the next one.
            for (int p = 0; p < 3; ++p) {
                s.saturation[p] = saved.saturation[p];
                s.density[p] = saved.density[p];
            }
            std::copy(&saved.fraction[0][0], &saved.fraction[0][0] + 3 * FLASH_MAX_COMPONENTS, &s.fraction[0][0]);
        }
    }
}

// Row-wise LU with a unit lower factor, then forward and back substitution; a and r stay
// unchanged. For rows (2, 1) and (4, 5) with r = (3, 9) the multiplier is 2, the second pivot 3, y
// = (3, 3) and the solution (1, 1).
bool kpflash_eliminate(const FLASH_STRUCTURE& st, int unknowns, const double* a, const double* r, double* d) {
    double lu[FLASH_MAX_ENTRIES];
    double work[FLASH_MAX_UNKNOWNS + 1] = {};
    bool marked[FLASH_MAX_UNKNOWNS + 1] = {};
    for (int i = 1; i <= unknowns; ++i) {
        const int row = st.ORDER[i - 1];
        for (int at = st.ROW_START[row - 1]; at < st.ROW_START[row]; ++at) {
            // The row is spread into a work array indexed by column; the marks limit the updates
            // below to columns of this row's pattern.
            work[st.COLUMN[at - 1]] = a[at - 1];
            marked[st.COLUMN[at - 1]] = true;
        }
        for (int at = st.ROW_START[row - 1]; at < st.DIAGONAL[row - 1]; ++at) {
            const int c = st.COLUMN[at - 1];
            const double pivot = lu[st.DIAGONAL[c - 1] - 1];
            if (pivot == 0.0 || !std::isfinite(pivot)) return false;
            work[c] /= pivot;
            for (int e = st.DIAGONAL[c - 1] + 1; e < st.ROW_START[c]; ++e)
                if (marked[st.COLUMN[e - 1]]) work[st.COLUMN[e - 1]] -= lu[e - 1] * work[c];
        }
        for (int at = st.ROW_START[row - 1]; at < st.ROW_START[row]; ++at) {
            lu[at - 1] = work[st.COLUMN[at - 1]];
            // Only the columns this row touched are cleared, which leaves the work array empty for
            // the next row.
            work[st.COLUMN[at - 1]] = 0.0;
            marked[st.COLUMN[at - 1]] = false;
        }
    }
    double y[FLASH_MAX_UNKNOWNS];
    for (int i = 1; i <= unknowns; ++i) {
        const int row = st.ORDER[i - 1];
        double v = r[row - 1];
        for (int at = st.ROW_START[row - 1]; at < st.DIAGONAL[row - 1]; ++at) v -= lu[at - 1] * y[st.COLUMN[at - 1] - 1];
        y[row - 1] = v;
    }
    for (int i = unknowns; i >= 1; --i) {
        const int row = st.ORDER[i - 1];
        double v = y[row - 1];
        for (int at = st.DIAGONAL[row - 1] + 1; at < st.ROW_START[row]; ++at) v -= lu[at - 1] * y[st.COLUMN[at - 1] - 1];
        // The last row's pivot divides nothing during the elimination, so it is first tested here.
        const double pivot = lu[st.DIAGONAL[row - 1] - 1];
        if (pivot == 0.0 || !std::isfinite(pivot)) return false;
        y[row - 1] = v / pivot;
    }
    for (int i = 1; i <= unknowns; ++i) {
        d[st.INVERSE_ORDER[i - 1] - 1] = y[i - 1];
        if (!std::isfinite(d[st.INVERSE_ORDER[i - 1] - 1])) return false;
    }
    return true;
}

void KPFLASH(FLASH_STATE& state, const FlashControls& c, FlashMixture& m, FlashResults& res, FLASH_STRUCTURE& st) {
    const int n = m.n;
    const int unknowns = n + 1;
    // The count is checked whenever the pattern is built; a pattern built for
    // another count is built again rather than walked out of its range.
    if (st.BUILT == 0 || unknowns > FLASH_MAX_UNKNOWNS || st.ROW_START[unknowns] != unknowns * unknowns + 1)
        build_structure(st, unknowns);
    res = FlashResults{};
    // Taken from the state as passed, before the first evaluation rewrites the water and gas
    // fractions and the NAPL density: these totals are the mass the balances must keep.
    for (int i = 0; i < n; ++i) res.entry_total[i] = component_mass(state, m, i);

    FlashWork& w = flash_work();
    w.state = state;
    // Kept because the evaluations overwrite m.sorption under Freundlich sorption; a broken solve
    // puts it back.
    const FlashMixture entry_mix = m;
    KPFLASH_MIXTURE_PROPERTIES(w.state, m, m.IDENSAV, w.water_ratio, w.gas_partition, res.solubility_ratio,
                               res.gas_ratio);
    bool napl_absent = true;
    int unconverged = 0;
    for (int u = 1; u <= c.NITFLASH; ++u) {
        napl_absent = equations_for_napl_absent(w.state, n, res.solubility_ratio[0], napl_absent);
        // Overrides the choice once, so that the first step is taken on the absent set whatever
        // the entry state holds.
        if (u == 1) napl_absent = true;
        KPFLASH_ASSEMBLE_SYSTEM(w.state, m, c, st, napl_absent, res.entry_total, w.jacobian, w.residual);
        if (!kpflash_eliminate(st, unknowns, w.jacobian, w.residual, w.step)) {
            res.finite = false;
            break;
        }
        unconverged = 0;
        // One factor scales the whole step and so keeps its direction. A step of 0.5 with a
        // largest change of 0.2 gives q = 0.4. Convergence is judged on the undamped step.
        double q = 1.0;
        for (int k = 1; k <= unknowns; ++k) {
            const int type = k == 1 ? 0 : 1;
            if (std::fabs(w.step[k - 1]) > c.tolerance[type]) ++unconverged;
            q = std::min(q, std::fabs(c.max_change[type] / (w.step[k - 1] + 1e-300)));
        }
        // The floor wins over the largest change: with both at 0.2, a step of 2 gives q = 0.1 but
        // lambda 0.2, and the unknown moves by 0.4.
        const double lambda = std::max(c.min_relaxation, std::min(q, 1.0));
        for (int k = 1; k <= unknowns; ++k) unknown(w.state, k) += lambda * w.step[k - 1];
        // Brings the dependent values in line with the new unknowns and replaces the ratios and
        // sorption coefficients left by the perturbed evaluations.
        KPFLASH_MIXTURE_PROPERTIES(w.state, m, m.IDENSAV, w.water_ratio, w.gas_partition, res.solubility_ratio,
                                   res.gas_ratio);
        res.iterations = u;
        if (!all_finite(w.state, n)) {
            res.finite = false;
            break;
        }
        // A converged iterate that calls for the other equation set is not
        // the answer: a supersaturated cell without NAPL would otherwise
        // stop on the absent equations with nothing moved.
        if (unconverged == 0 && equations_for_napl_absent(w.state, n, res.solubility_ratio[0], napl_absent) !=
                                    napl_absent)
            unconverged = 1;
        if (unconverged == 0) break;
    }
    if (!res.finite) {
        // A broken elimination would spread non-finite values through the
        // transport: the cell keeps its entry state and is reported.
        m = entry_mix;
        for (int i = 0; i < n; ++i) res.exit_total[i] = res.entry_total[i];
        report_not_converged(m.cell);
        return;
    }
    res.converged = unconverged == 0;
    if (!res.converged) report_not_converged(m.cell);
    // An iterate that ran out of iterations but stayed finite is also measured and handed back;
    // the caller can tell it by `converged`.
    for (int i = 0; i < n; ++i) res.exit_total[i] = component_mass(w.state, m, i);
    state = w.state;
}

}  // namespace pelorin

/*
 * Solves for head changes by an approximate LU factorisation of the seven-point equations, one
 * sweep per outer iteration. SIP1_ALLOCATE must run first, since it reserves the stretches of X
 * that the other two entry points reach through the starts in the package; SIP1_READ_STATIC then
 * fills the closure settings and, for a given seed, the parameters. In SIP1_SOLVE,
 * factor_and_forward leaves the upper factors and an intermediate vector in X, and back_substitute
 * turns that vector in place into head changes and adds them to HNEW. Both passes must be given
 * the same direction flag.
 */
#include "solvers/sip1.hpp"
#include "basic/slots.hpp"
#include "solvers/solver_items.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>

#include "solvers/cell_solver_common.hpp"
#include "utilities/helpers.hpp"
#include "utilities/opener.hpp"

namespace pelorin {

namespace {

void write_banner(int list, int unit) {
    solver_blank_line(list);
    solver_write(list,
                 "(1X,'SIP1 -- STRONGLY IMPLICIT PROCEDURE SOLUTION ',', PACKAGE VERSION 1, "
                 "9/1/87',' INPUT READ FROM UNIT',I3)",
                 unit);
}

// The view lies on X itself, so what parameters_from_seed writes through it is what SIP1_SOLVE
// reads in later iterations.
View<float> parameters(SharedData& s, const Sip1Package& p) {
    return s.ws.x_real(p.SIP_PARAMETERS_AT, p.SIP_PARAMETER_COUNT);
}

// Parameter i (1..n) of seed s is 1 - s^((i-1)/(n-1)), all in 4-byte
// arithmetic: the first is 0, the last 1 - s. n is at least 2.
void parameters_from_seed(float seed, View<float> w) {
    const int n = static_cast<int>(w.size());
    for (int i = 1; i <= n; ++i) {
        // With 5 parameters and seed 0.0001 the exponents are 0, 0.25, 0.5, 0.75 and 1, which
        // gives 0, 0.9, 0.99, 0.999 and 0.9999. A single parameter would make this 0/0, hence the
        // minimum of 2 in SIP1_ALLOCATE.
        const float exponent = static_cast<float>(i - 1) / static_cast<float>(n - 1);
        w(i) = 1.0f - std::pow(seed, exponent);
    }
}

void write_parameters(int list, View<float> w) {
    solver_write(list, "(10X,6E15.7)", std::span<const float>(w.data(), w.size()));
}

// The smaller and the larger member of a conductance pair; a smaller member
// of exactly 0 takes the larger one's value.
void order_pair(float a, float b, float& small, float& large) {
    small = std::min(a, b);
    large = std::max(a, b);
    // A side without conductance, such as the grid edge, thus does not count as the smaller
    // member. When both sides are 0 both results stay 0, and the caller tests for that before
    // dividing.
    if (small == 0.0f) small = large;
}

// Seeds from the conductances of every active cell; the parameters are
// formed from their average. A grid without active cells gives the average
// seed 1.0 (parameters 0), as nothing is solved there.
void parameters_from_model(SharedData& s, Sip1Package& p) {
    const int nc = s.NCOL, nr = s.NROW, nl = s.NLAY, npl = nc * nr;
    const float* cr = s.COND_ROW().data();
    const float* cc = s.COND_COL().data();
    const float* cv = s.COND_VERT().data();
    const std::int32_t* ib = s.IBOUND().data();
    const float pi2 = 9.869604f;
    const float fc = static_cast<float>(nc), fr = static_cast<float>(nr), fl = static_cast<float>(nl);
    float minimum = 1.0f;
    double sum = 0.0;
    int count = 0;
    for (int k = 0; k < nl; ++k)
        for (int i = 0; i < nr; ++i)
            for (int j = 0; j < nc; ++j) {
                // Cells are numbered from 0 with columns fastest, then rows, then layers: with 10
                // columns and 5 rows, k=1, i=2, j=3 gives (1*5+2)*10+3 = 73.
                const int n = (k * nr + i) * nc + j;
                if (ib[n] <= 0) continue;
                float dx, dxm, dy, dym, dz, dzm;
                // The conductance between two neighbours is stored at the lower-numbered one, so
                // the left face is read at n-1 and the right face at n. Faces on the grid edge are
                // passed as 0 and not read, which keeps the index in range.
                order_pair(j > 0 ? cr[n - 1] : 0.0f, j < nc - 1 ? cr[n] : 0.0f, dx, dxm);
                order_pair(i > 0 ? cc[n - nc] : 0.0f, i < nr - 1 ? cc[n] : 0.0f, dy, dym);
                order_pair(k > 0 ? cv[n - npl] : 0.0f, k < nl - 1 ? cv[n] : 0.0f, dz, dzm);
                // The smaller conductance of this direction is set against the larger ones of the
                // other two. With 10 columns and all conductances equal, sx is 9.869604/200/3,
                // about 0.0164. A direction without any conductance gives 1, so it cannot lower
                // the minimum taken below.
                const float sx = dx != 0.0f ? (pi2 / (2.0f * fc * fc)) / (1.0f + (dym + dzm) / dx) : 1.0f;
                const float sy = dy != 0.0f ? (pi2 / (2.0f * fr * fr)) / (1.0f + (dzm + dxm) / dy) : 1.0f;
                const float sz = dz != 0.0f ? (pi2 / (2.0f * fl * fl)) / (1.0f + (dxm + dym) / dz) : 1.0f;
                const float seed = std::min({sx, sy, sz});
                minimum = std::min(minimum, seed);
                sum += seed;
                ++count;
            }
    // The sum is kept in 8 bytes and rounded to 4 only here, so that adding many small seeds loses
    // little.
    const float average = count > 0 ? static_cast<float>(sum) / static_cast<float>(count) : 1.0f;
    const int list = s.LIST_UNIT;
    solver_write(list, "('0AVERAGE SEED =',F11.8)", average);
    solver_write(list, "(1X,'MINIMUM SEED =',F11.8)", minimum);
    View<float> w = parameters(s, p);
    parameters_from_seed(average, w);
    solver_write(list, "('0')");
    solver_write(list, "(I5,' ITERATION PARAMETERS CALCULATED FROM',' AVERAGE SEED:')",
                 p.SIP_PARAMETER_COUNT);
    solver_empty_line(list);
    write_parameters(list, w);
}

// The arrays of one solve, 0-based by cell.
struct SipArrays {
    int nc, nr, nl, npl;
    const float *cr, *cc, *cv, *hdiag, *rhs;
    const std::int32_t* ib;
    float *uc, *ur, *ul, *v;
    DoubleView h;

    // Takes a 0-based cell number, while HNEW counts from 1. A number of -1 stands for a neighbour
    // beyond the grid and yields 0, so callers need no test of their own.
    double head(int n) const { return n >= 0 ? h.get(static_cast<std::size_t>(n) + 1) : 0.0; }
};

inline double work(const float* a, int n) { return n >= 0 ? static_cast<double>(a[n]) : 0.0; }

// Factorisation and forward substitution in one pass over the cells in sweep
// order (forward: layers and rows ascending; backward: both descending;
// columns always ascending). A neighbour beyond the grid counts as 0.
void factor_and_forward(const SipArrays& A, bool forward, double w, double a, int list) {
    const int nc = A.nc, nr = A.nr, nl = A.nl, npl = A.npl;
    for (int kk = 0; kk < nl; ++kk) {
        // kk counts the steps of the sweep and k is the layer visited; on a backward sweep over 3
        // layers k runs 2, 1, 0. Rows follow the same scheme.
        const int k = forward ? kk : nl - 1 - kk;
        for (int ii = 0; ii < nr; ++ii) {
            const int i = forward ? ii : nr - 1 - ii;
            for (int j = 0; j < nc; ++j) {
                const int n = (k * nr + i) * nc + j;
                if (A.ib[n] <= 0) continue;
                const int pc = j > 0 ? n - 1 : -1;
                const int nx = j < nc - 1 ? n + 1 : -1;
                const int row_lo = i > 0 ? n - nc : -1, row_hi = i < nr - 1 ? n + nc : -1;
                const int lay_lo = k > 0 ? n - npl : -1, lay_hi = k < nl - 1 ? n + npl : -1;
                // From here on "previous" and "next" refer to the sweep, not to the grid: pr and
                // pl have been visited already, nrw and nly come later. Columns need no exchange
                // because j ascends in both directions.
                const int pr = forward ? row_lo : row_hi, nrw = forward ? row_hi : row_lo;
                const int pl = forward ? lay_lo : lay_hi, nly = forward ? lay_hi : lay_lo;

                // A pair's conductance is held by its lower-numbered cell.
                const double c_pc = pc >= 0 ? A.cr[pc] : 0.0;
                const double c_nc = nx >= 0 ? A.cr[n] : 0.0;
                const double c_row_lo = row_lo >= 0 ? A.cc[row_lo] : 0.0;
                const double c_row_hi = row_hi >= 0 ? A.cc[n] : 0.0;
                const double c_lay_lo = lay_lo >= 0 ? A.cv[lay_lo] : 0.0;
                const double c_lay_hi = lay_hi >= 0 ? A.cv[n] : 0.0;
                // The conductances are exchanged together with the neighbour numbers; each must
                // stay paired with its own neighbour or the residual would mix faces.
                const double c_pr = forward ? c_row_lo : c_row_hi, c_nr = forward ? c_row_hi : c_row_lo;
                const double c_pl = forward ? c_lay_lo : c_lay_hi, c_nl = forward ? c_lay_hi : c_lay_lo;

                // These factors were stored earlier in the same pass. At an inactive neighbour
                // they are still the zeros set by SIP1_SOLVE, so it adds nothing to the
                // elimination.
                const double uc_pl = work(A.uc, pl), ur_pl = work(A.ur, pl), ul_pl = work(A.ul, pl);
                const double uc_pr = work(A.uc, pr), ur_pr = work(A.ur, pr), ul_pr = work(A.ul, pr);
                const double uc_pc = work(A.uc, pc), ur_pc = work(A.ur, pc), ul_pc = work(A.ul, pc);

                // With w = 0 the divisor is 1 and the lower factor is the plain conductance. A
                // larger w reduces it, to allow for the extra couplings that the product of the
                // factors brings in.
                const double l_pl = c_pl / (1.0 + w * (uc_pl + ur_pl));
                const double l_pr = c_pr / (1.0 + w * (uc_pr + ul_pr));
                const double l_pc = c_pc / (1.0 + w * (ur_pc + ul_pc));
                const double e = -(c_pl + c_pr) - c_pc - c_nc - c_nr - c_nl;
                const double hdiag = A.hdiag[n];
                // For two cells in a row with conductance 2, HDIAG -1 and w = 0, the first pivot
                // is -1-2 = -3 and its uc is -2/3. The second is -3 - 2*(-2/3) = -5/3, the same as
                // exact elimination gives.
                const double pivot = hdiag + e +
                                     w * (l_pl * (uc_pl + ur_pl) + l_pr * (uc_pr + ul_pr) +
                                          l_pc * (ur_pc + ul_pc)) -
                                     l_pl * ul_pl - l_pr * ur_pr - l_pc * uc_pc;
                if (pivot == 0.0) stop_on_zero_pivot(list, "SIP", k + 1, i + 1, j + 1);

                const double hn = A.head(n);
                // This product is formed in 4-byte arithmetic, unlike the other terms of the
                // residual; widening it would change the results in the last digits.
                const float hdiag_h = A.hdiag[n] * static_cast<float>(hn);
                // The residual is the right-hand side less the matrix applied to the present
                // heads. HNEW is not touched until back_substitute, so all cells of the pass see
                // the heads of the previous iteration.
                const double r = A.rhs[n] - c_pl * A.head(pl) - c_pr * A.head(pr) -
                                 c_pc * A.head(pc) - e * hn - hdiag_h - c_nc * A.head(nx) -
                                 c_nr * A.head(nrw) - c_nl * A.head(nly);

                A.uc[n] = static_cast<float>((c_nc - w * (l_pl * uc_pl + l_pr * uc_pr)) / pivot);
                A.ur[n] = static_cast<float>((c_nr - w * (l_pl * ur_pl + l_pc * ur_pc)) / pivot);
                A.ul[n] = static_cast<float>((c_nl - w * (l_pc * ul_pc + l_pr * ul_pr)) / pivot);
                // The acceleration parameter scales the residual only, not the factors. Solving
                // for the change rather than the head means that a zero residual everywhere leaves
                // the heads as they are.
                A.v[n] = static_cast<float>(
                    (a * r - l_pl * work(A.v, pl) - l_pr * work(A.v, pr) - l_pc * work(A.v, pc)) / pivot);
            }
        }
    }
}

inline float change_of(const float* d, int n) { return n >= 0 ? d[n] : 0.0f; }

// Back substitution in exactly the reverse order of the forward pass; the
// changes go into SIP_CHANGE and are added to HNEW.
LargestChange back_substitute(const SipArrays& A, bool forward) {
    const int nc = A.nc, nr = A.nr, nl = A.nl, npl = A.npl;
    LargestChange largest;
    for (int kk = nl - 1; kk >= 0; --kk) {
        const int k = forward ? kk : nl - 1 - kk;
        for (int ii = nr - 1; ii >= 0; --ii) {
            const int i = forward ? ii : nr - 1 - ii;
            for (int j = nc - 1; j >= 0; --j) {
                const int n = (k * nr + i) * nc + j;
                if (A.ib[n] <= 0) continue;
                // The three neighbours used here come later in the forward order, so this reversed
                // pass has already replaced their entries in v by final changes. Inactive ones
                // still hold 0.
                const int nx = j < nc - 1 ? n + 1 : -1;
                const int nrw = forward ? (i < nr - 1 ? n + nc : -1) : (i > 0 ? n - nc : -1);
                const int nly = forward ? (k < nl - 1 ? n + npl : -1) : (k > 0 ? n - npl : -1);
                const float p_c = A.uc[n] * change_of(A.v, nx);
                const float p_r = A.ur[n] * change_of(A.v, nrw);
                const float p_l = A.ul[n] * change_of(A.v, nly);
                const double d = static_cast<double>(A.v[n]) - p_c - p_r - p_l;
                const float df = static_cast<float>(d);
                A.v[n] = df;
                // The change is rounded to 4 bytes first, so the amount added to the 8-byte head
                // equals the one kept in v and offered to the largest-change record.
                A.h(static_cast<std::size_t>(n) + 1) += df;
                largest.consider(df, k + 1, i + 1, j + 1);
            }
        }
    }
    return largest;
}

}  // namespace

void SIP1_ALLOCATE(SharedData& s, Sip1Package& p) {
    p.unit = s.iunit(slots::SIP);
    const int list = s.LIST_UNIT;
    write_banner(list, p.unit);
    // A unit that is already connected is read on from where it stands.
    if (!fio::is_connected(p.unit))
        UTIL_OPEN_FILE(s, "INPUT FOR STRONGLY IMPLICIT (SIP) PACKAGE    ", "SIP", 1, 1, p.unit);

    std::int32_t mxiter = 0, count = 0;
    solver_read_record(p.unit, s.FREE_FORMAT_FLAG, "(2I10)", mxiter, count);
    s.MXITER = mxiter;
    p.SIP_PARAMETER_COUNT = count;
    solver_write(list, "(1X,'MAXIMUM OF',I8,' ITERATIONS ALLOWED FOR CLOSURE')", mxiter);
    solver_write(list, "(1X,I5,' ITERATION PARAMETERS')", count);
    // The parameter cycle needs a first (0) and a last parameter, and every
    // iteration needs its entry in the change records.
    if (mxiter < 1) stop_below_minimum(s, p.unit, "SIP1", "MAXIMUM ITERATIONS (MXITER)", mxiter, 1);
    if (count < 2) stop_below_minimum(s, p.unit, "SIP1", "NUMBER OF ITERATION PARAMETERS", count, 2);

    const int nodes = s.NCOL * s.NROW * s.NLAY;
    // Remembered so that the count printed after the reservations covers this package's share of X
    // alone.
    const int first = s.ws.X_NEXT_FREE;
    p.SIP_UPPER_COLUMN_AT = s.ws.reserve_x(nodes);
    p.SIP_UPPER_ROW_AT = s.ws.reserve_x(nodes);
    p.SIP_UPPER_LAYER_AT = s.ws.reserve_x(nodes);
    p.SIP_CHANGE_AT = s.ws.reserve_x(nodes);
    // One largest change is kept per outer iteration, and three integers per iteration for the
    // cell where it occurred.
    s.ITER_MAX_HEAD_CHANGE_AT = s.ws.reserve_x(mxiter);
    s.ITER_MAX_CHANGE_CELL_AT = s.ws.reserve_x(3 * mxiter);
    p.SIP_PARAMETERS_AT = s.ws.reserve_x(count);
    solver_write(list, "(1X,I8,' ELEMENTS IN X ARRAY ARE USED BY SIP')", s.ws.X_NEXT_FREE - first);
    solver_write(list, "(1X,I10,' ELEMENTS OF X ARRAY USED')", s.ws.X_NEXT_FREE - 1);
}

void SIP1_READ_STATIC(SharedData& s, Sip1Package& p) {
    const int list = s.LIST_UNIT;
    write_banner(list, p.unit);
    float accel = 0.0f, hclose = 0.0f, seed = 0.0f;
    std::int32_t source = 0, interval = 0;
    solver_read_record(p.unit, s.FREE_FORMAT_FLAG, "(F10.0,F10.0,I10,F10.0,I10)", accel, hclose,
                       source, seed, interval);
    // An acceleration of 0 would cancel the residual in the forward pass and no head would move,
    // so 0 is read as 1.
    if (accel == 0.0f) accel = 1.0f;
    check_input_value(s, p.unit, solver_items::HCLOSE, static_cast<double>(hclose));
    // The seed is checked only when it will be used; with any other source its value is ignored.
    if (source == 0) check_input_value(s, p.unit, solver_items::WSEED, static_cast<double>(seed));
    s.ACCELERATION_PARAMETER = accel;
    s.HCLOSE = hclose;
    p.SIP_PARAMETER_SOURCE = source;
    p.WSEED = seed;

    solver_blank_line(list);
    solver_blank_line(list);
    solver_empty_line(list);
    solver_empty_line(list);
    solver_write(list, "(57X,'SOLUTION BY THE STRONGLY IMPLICIT PROCEDURE')");
    solver_write(list, "(57X,43('-'))");
    solver_blank_line(list);
    solver_write(list, "(48X,'MAXIMUM ITERATIONS ALLOWED FOR CLOSURE =',I9)", s.MXITER);
    solver_write(list, "(64X,'ACCELERATION PARAMETER =',G15.5)", accel);
    solver_write(list, "(53X,'HEAD CHANGE CRITERION FOR CLOSURE =',E15.5)", hclose);
    // An interval below 1 becomes 999, which in effect leaves the table to the other conditions of
    // change_table_due.
    if (interval < 1) interval = 999;
    p.SIP_PRINT_INTERVAL = interval;
    solver_write(list, "(53X,'SIP HEAD CHANGE PRINTOUT INTERVAL =',I9)", interval);

    if (source != 0) {
        solver_blank_line(list);
        solver_write(list, "(53X,'CALCULATE ITERATION PARAMETERS FROM MODEL',' CALCULATED WSEED')");
        // The parameters remain unset at this point; SIP1_SOLVE fills them from the conductances
        // before their first use.
        return;
    }
    View<float> w = parameters(s, p);
    parameters_from_seed(seed, w);
    solver_blank_line(list);
    solver_blank_line(list);
    solver_write(list, "(I5,' ITERATION PARAMETERS CALCULATED FROM',' SPECIFIED WSEED =',F11.8,' :')",
                 p.SIP_PARAMETER_COUNT, seed);
    solver_empty_line(list);
    write_parameters(list, w);
}

void SIP1_SOLVE(SharedData& s, Sip1Package& p) {
    if (p.SIP_PARAMETER_SOURCE != 0) parameters_from_model(s, p);
    // Clearing the source makes the model seeds a one-time calculation: later iterations and time
    // steps reuse the same parameters.
    p.SIP_PARAMETER_SOURCE = 0;

    const int nodes = s.NCOL * s.NROW * s.NLAY;
    // The parameters are taken in a cycle: with 5 of them, iterations 1 to 5 use entries 1 to 5
    // and iteration 6 starts again at entry 1.
    const int r = (s.KITER - 1) % p.SIP_PARAMETER_COUNT;
    const double w = parameters(s, p)(r + 1);
    const double a = s.ACCELERATION_PARAMETER;
    const bool forward = s.KITER % 2 == 1;

    SipArrays A{s.NCOL, s.NROW, s.NLAY, s.NCOL * s.NROW,
                s.COND_ROW().data(), s.COND_COL().data(), s.COND_VERT().data(),
                s.HDIAG().data(), s.RHS().data(), s.IBOUND().data(),
                s.ws.x_real(p.SIP_UPPER_COLUMN_AT, nodes).data(),
                s.ws.x_real(p.SIP_UPPER_ROW_AT, nodes).data(),
                s.ws.x_real(p.SIP_UPPER_LAYER_AT, nodes).data(),
                s.ws.x_real(p.SIP_CHANGE_AT, nodes).data(), s.HNEW()};
    // Both passes skip inactive cells without writing to them, yet read their entries as
    // neighbours. Without this clearing the initial content of X could enter the factors and
    // changes there.
    std::fill_n(A.uc, nodes, 0.0f);
    std::fill_n(A.ur, nodes, 0.0f);
    std::fill_n(A.ul, nodes, 0.0f);
    std::fill_n(A.v, nodes, 0.0f);

    factor_and_forward(A, forward, w, a, s.LIST_UNIT);
    record_largest_change(s, back_substitute(A, forward));

    if (!step_report_due(s)) return;
    write_iteration_line(s, " ITERATIONS FOR TIME STEP ");
    if (change_table_due(s, p.SIP_PRINT_INTERVAL)) {
        auto changes = s.ITER_MAX_HEAD_CHANGE();
        auto cells = s.ITER_MAX_CHANGE_CELL();
        UTIL_PRINT_MAX_HEAD_CHANGES(std::span<const float>(changes.data(), changes.size()),
                                    std::span<const std::int32_t>(cells.data(), cells.size()),
                                    s.KITER, s.LIST_UNIT);
    }
}

}  // namespace pelorin

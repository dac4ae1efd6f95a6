#include "solvers/orthomin.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string_view>
#include <utility>
#include <vector>

#include "newton/global_system.hpp"
#include "utilities/fortran_io.hpp"

namespace pelorin {

namespace {

OrthominKept kept;

template <class... A>
void write_checked(int unit, std::string_view format, const A&... items) {
    fio::check_write(fio::write(unit, format, items...));
}
void write_empty(int unit) { fio::check_write(fio::write_line(unit, "")); }

// The active rows of the block F..L as runs of consecutive rows: every
// inner product, norm and update runs over them in ascending order, with
// no activity test inside a run.
class ActiveRows {
public:
    ActiveRows(View<const std::int32_t> act, int first, int last) : runs_(nr_active_runs(act, first, last)) {}
    template <class Fn>
    void each(Fn fn) const {
        for (const auto& [first, last] : runs_)
            for (int i = first; i <= last; ++i) fn(i);
    }

private:
    std::vector<std::pair<int, int>> runs_;
};

double dot(const ActiveRows& rows, DoubleView u, DoubleView v) {
    double sum = 0.0;
    rows.each([&](int i) { sum += u.get(i) * v.get(i); });
    return sum;
}

// Column j (1-based) of an N-row array held as one view.
struct Column {
    DoubleView values;
    std::size_t base;
    DoubleRef operator()(int i) const { return values(base + static_cast<std::size_t>(i)); }
};

// Row i of A times v (a column of an N-row array).
double row_product(View<const double> A, View<const std::int32_t> JA, View<const std::int32_t> IA,
                   int i, const Column& v) {
    double sum = 0.0;
    for (int k = IA(i); k < IA(i + 1); ++k) sum += A(k) * static_cast<double>(v(JA(k)));
    return sum;
}

// True when no active row's residual, divided by its diagonal (the change
// a diagonal step would make), exceeds the absolute closure.
bool residual_settled(const ActiveRows& rows, View<const double> A, View<const std::int32_t> IA, DoubleView R,
                      double absc) {
    bool settled = true;
    rows.each([&](int i) { settled = settled && std::fabs(R.get(i) / A(IA(i))) <= absc; });
    return settled;
}

void write_heading(int unit) {
    write_empty(unit);
    write_empty(unit);
    write_checked(unit, "(10X,70('-'))");
    write_checked(unit, "(10X,'ITERATION',2X,'REL. ERROR',4X,'ABS. ERROR',5X,'OMEGA',5X,'ADCMAX')");
    write_checked(unit, "(10X,'---------',2X,'----------',4X,'----------',5X,'-----',5X,'------')");
}

void write_limit_message(int unit) {
    write_empty(unit);
    write_empty(unit);
    write_checked(unit, "(5X,'ORTHOMIN ITERATIONS MAXED OUT. ASSUME CONVERGENCE.')");
    write_checked(unit, "(8X,'XRATIO = ',E12.4,'DXNORM = ',E12.4,'RATIO = ',E12.4,'ADCMAX = ',E12.4)",
                  kept.XRATIO, kept.DXNORM, kept.RATIO, kept.ADCMAX);
}

void write_summary(int unit, int count) {
    write_empty(unit);
    write_checked(unit, "(10X,'CONJUGATE GRADIENT ITERATIONS SUMMARY:')");
    write_checked(unit, "(15X,'ITERATION COUNT     =',5X,I10)", count);
    write_checked(unit, "(15X,'RELATIVE CLOSURE    =',G15.6)", kept.XRATIO);
    write_checked(unit, "(15X,'ABSOLUTE CLOSURE    =',G15.6)", kept.ADCMAX);
    write_checked(unit, "(15X,'ACCELERATION FACTOR =',G15.6)", kept.OMEGA);
}

}  // namespace

const OrthominKept& orthomin_kept_values() { return kept; }
void orthomin_reset_kept_values() { kept = OrthominKept{}; }

bool PCG4_ORTHOMIN(View<const double> A, DoubleView X, DoubleView B, View<const double> LU,
                   const OrthominWork& work, int NORTH, int N, int MAXIT, float RELC, float ABSC,
                   View<const std::int32_t> JA, View<const std::int32_t> IA, int list_unit,
                   int print_index, int c, View<const std::int32_t> ACT, int F, int L) {
    const ActiveRows rows(ACT, F, L);
    const NrIluSweeps preconditioner(LU, IA, JA, ACT, F, L);
    const DoubleView P = work.P, Q = work.Q, W = work.W, R = work.R;
    const Column x{X, static_cast<std::size_t>(c - 1) * static_cast<std::size_t>(N)};
    const Column p_col{P, 0};
    auto slot = [&](DoubleView v, int j) { return Column{v, static_cast<std::size_t>(j - 1) * N}; };
    const double relc = RELC, absc = ABSC;
    const double tiny = static_cast<double>(1.0e-20f);

    // The preconditioned residual outside the block counts as 0 in the
    // products, so the rows outside are held where they are; the triangular
    // solve leaves it 0 at the rows of the block that are not active.
    for (int i = 1; i <= N; ++i)
        if (i < F || i > L) {
            P(i) = 0.0;
            W(i) = 0.0;
        }
    for (int i = F; i <= L; ++i) R(i) = 0.0;
    rows.each([&](int i) { R(i) = B.get(i) - row_product(A, JA, IA, i, x); });
    const double rho0 = std::sqrt(dot(rows, R, R));
    // Within the absolute closure at the start, the start is the solution
    // already and the relative tests have nothing left to reduce.
    const bool start_settled = residual_settled(rows, A, IA, R, absc);
    int m = 0;  // stored directions; the history never survives a call
    double s0 = 0.0;
    std::vector<double> betas(static_cast<std::size_t>(NORTH > 0 ? NORTH : 0));
    if (print_index <= 0) write_heading(list_unit);

    int reached = 0;
    bool converged = false, broke_down = false;
    for (int it = 1; it <= MAXIT; ++it) {
        reached = it;
        // P := M^-1 R; Q := A P (and W, for the orthogonalisations against
        // the stored products); R.P for conjugate gradients.
        preconditioner.solve(R, P);
        double s1 = 0.0;
        if (NORTH == 0)
            rows.each([&](int i) {
                Q(i) = row_product(A, JA, IA, i, p_col);
                s1 += R.get(i) * P.get(i);
            });
        else
            rows.each([&](int i) {
                const double w = row_product(A, JA, IA, i, p_col);
                W(i) = w;
                Q(i) = w;
            });

        // The new direction and its product go straight into the slot that
        // keeps them (ps, qs).
        double u = 0.0, omega = 0.0;
        const int next = m + 1 > NORTH ? 1 : m + 1;
        const Column ps = slot(work.PS, next), qs = slot(work.QS, next);
        if (NORTH == 0) {
            double beta = 0.0;
            if (m == 0) {
                s0 = s1;
            } else {
                beta = s1 / s0;
                s0 = s1;
            }
            const Column ps1 = slot(work.PS, 1), qs1 = slot(work.QS, 1);
            double t = 0.0;
            rows.each([&](int i) {
                double p = P.get(i), q = Q.get(i);
                if (m != 0) {
                    p = p + beta * static_cast<double>(ps1(i));
                    q = q + beta * static_cast<double>(qs1(i));
                }
                t += p * q;
                ps(i) = p;
                qs(i) = q;
            });
            if (std::fabs(s0) < tiny) {
                broke_down = true;
                break;
            }
            omega = s0 / t;
        } else {
            // Classical Gram-Schmidt: every beta from W = A M^-1 R as it stood.
            std::fill(betas.begin(), betas.end(), 0.0);
            rows.each([&](int i) {
                const double w = W.get(i);
                for (int j = 1; j <= m; ++j) betas[j - 1] += static_cast<double>(slot(work.QS, j)(i)) * w;
            });
            for (int j = 1; j <= m; ++j) betas[j - 1] = -betas[j - 1] / work.QQ.get(j);
            double t = 0.0;
            rows.each([&](int i) {
                double p = P.get(i), q = Q.get(i);
                for (int j = 1; j <= m; ++j) {
                    p = p + betas[j - 1] * static_cast<double>(slot(work.PS, j)(i));
                    q = q + betas[j - 1] * static_cast<double>(slot(work.QS, j)(i));
                }
                u += q * q;
                t += R.get(i) * q;
                ps(i) = p;
                qs(i) = q;
            });
            if (std::fabs(u) < tiny) {
                broke_down = true;
                break;
            }
            omega = t / u;
        }
        m = next;
        if (NORTH >= 1) work.QQ(m) = u;

        // x := x + omega ps, R := R - omega qs, with the largest change and
        // the norms of the closure test.
        double adcmax = 0.0, xx = 0.0, pp = 0.0, rr = 0.0;
        rows.each([&](int i) {
            const double p = ps(i);
            const double delta = omega * p;
            const double xi = static_cast<double>(x(i)) + delta;
            x(i) = xi;
            const double ri = R.get(i) - omega * static_cast<double>(qs(i));
            R(i) = ri;
            if (std::fabs(delta) > adcmax) adcmax = std::fabs(delta);
            xx += xi * xi;
            pp += p * p;
            rr += ri * ri;
        });
        kept.OMEGA = omega;
        kept.ADCMAX = adcmax;
        kept.DXNORM = std::fabs(omega) * std::sqrt(pp);
        kept.XRATIO = kept.DXNORM / std::sqrt(xx);
        kept.RATIO = std::sqrt(rr) / rho0;
        converged = kept.XRATIO <= relc && kept.RATIO <= absc && kept.ADCMAX <= absc;
        if (print_index <= 0)
            write_checked(list_unit, "(9X,I9,2X,1PG12.5,2X,G12.5,2X,G12.5,G12.5)", it, kept.XRATIO,
                          kept.RATIO, kept.OMEGA, kept.ADCMAX);
        if (converged) break;
    }

    if (!converged && !broke_down) {
        write_limit_message(0);
        write_limit_message(list_unit);
    }
    if (print_index <= 1) write_summary(list_unit, reached);
    // A breakdown at a vanished residual, or a limit reached with the
    // residual within the absolute closure, leaves the block solved too. So
    // does a breakdown at a residual below the floor of the breakdown test:
    // with an exact factor the first product is the residual itself, so a
    // residual whose squares sum below that floor is as small as this
    // arithmetic can make it (a cell of tiny storage whose inflow and
    // outflow agree to 4-byte rounding has a diagonal so small that the
    // rounding, over it, exceeds the absolute closure).
    return converged || start_settled || residual_settled(rows, A, IA, R, absc) ||
           (broke_down && dot(rows, R, R) < tiny);
}

}  // namespace pelorin

#include "solvers/orthomin.hpp"

#include <cmath>
#include <cstddef>
#include <string_view>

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

// The block of rows F..L with its activity; every inner product and norm
// runs over its active rows, in ascending order.
struct Block {
    View<const std::int32_t> act;
    int first, last;
    bool active(int i) const { return act(i) != 0; }
};

double dot(const Block& b, DoubleView u, DoubleView v) {
    double sum = 0.0;
    for (int i = b.first; i <= b.last; ++i)
        if (b.active(i)) sum += u.get(i) * v.get(i);
    return sum;
}

// Column j (1-based) of an N-row array held as one view.
struct Column {
    DoubleView values;
    std::size_t base;
    DoubleRef operator()(int i) const { return values(base + static_cast<std::size_t>(i)); }
};

// u := u + beta * column on the active rows.
void add_scaled(const Block& b, DoubleView u, double beta, const Column& v) {
    for (int i = b.first; i <= b.last; ++i)
        if (b.active(i)) u(i) = u.get(i) + beta * static_cast<double>(v(i));
}

// Row i of A times v (a column of an N-row array).
double row_product(View<const double> A, View<const std::int32_t> JA, View<const std::int32_t> IA,
                   int i, const Column& v) {
    double sum = 0.0;
    for (int k = IA(i); k < IA(i + 1); ++k) sum += A(k) * static_cast<double>(v(JA(k)));
    return sum;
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

void PCG4_ORTHOMIN(View<const double> A, DoubleView X, DoubleView B, View<const double> LU,
                   const OrthominWork& work, int NORTH, int N, int MAXIT, float RELC, float ABSC,
                   View<const std::int32_t> JA, View<const std::int32_t> IA, int list_unit,
                   int print_index, int c, View<const std::int32_t> ACT, int F, int L) {
    const Block block{ACT, F, L};
    const DoubleView P = work.P, Q = work.Q, W = work.W, R = work.R;
    const Column x{X, static_cast<std::size_t>(c - 1) * static_cast<std::size_t>(N)};
    const Column p_col{P, 0}, w_col{W, 0};
    auto slot = [&](DoubleView v, int j) { return Column{v, static_cast<std::size_t>(j - 1) * N}; };
    const double relc = RELC, absc = ABSC;
    const double tiny = static_cast<double>(1.0e-20f);

    // The scratch vectors outside the block count as 0 in the products and
    // in the triangular solves, so the rows outside are held where they are.
    for (int i = 1; i <= N; ++i)
        if (i < F || i > L) {
            P(i) = 0.0;
            W(i) = 0.0;
        }
    for (int i = F; i <= L; ++i) R(i) = block.active(i) ? B.get(i) - row_product(A, JA, IA, i, x) : 0.0;
    const double rho0 = std::sqrt(dot(block, R, R));
    int m = 0;  // stored directions; the history never survives a call
    double s0 = 0.0;
    if (print_index <= 0) write_heading(list_unit);

    int reached = 0;
    bool converged = false, broke_down = false;
    for (int it = 1; it <= MAXIT; ++it) {
        reached = it;
        for (int i = F; i <= L; ++i) W(i) = R.get(i);
        UTIL_NR_ILU_SOLVE(LU, W, IA, JA, ACT, F, L);
        for (int i = F; i <= L; ++i) P(i) = W.get(i);
        for (int i = F; i <= L; ++i)
            if (block.active(i)) W(i) = row_product(A, JA, IA, i, p_col);
        for (int i = F; i <= L; ++i) Q(i) = W.get(i);

        double u = 0.0, omega = 0.0;
        if (NORTH == 0) {
            const double s1 = dot(block, R, P);
            if (m == 0) {
                s0 = s1;
            } else {
                const double beta = s1 / s0;
                s0 = s1;
                add_scaled(block, P, beta, slot(work.PS, 1));
                add_scaled(block, Q, beta, slot(work.QS, 1));
            }
            const double t = dot(block, P, Q);
            if (std::fabs(s0) < tiny) {
                broke_down = true;
                break;
            }
            omega = s0 / t;
        } else {
            // Classical Gram-Schmidt: every beta from W = A M^-1 R as it stood.
            for (int j = 1; j <= m; ++j) {
                const Column qs = slot(work.QS, j);
                double qw = 0.0;
                for (int i = F; i <= L; ++i)
                    if (block.active(i)) qw += static_cast<double>(qs(i)) * w_col(i);
                const double beta = -qw / work.QQ.get(j);
                add_scaled(block, P, beta, slot(work.PS, j));
                add_scaled(block, Q, beta, qs);
            }
            u = dot(block, Q, Q);
            const double t = dot(block, R, Q);
            if (std::fabs(u) < tiny) {
                broke_down = true;
                break;
            }
            omega = t / u;
        }

        m = m + 1 > NORTH ? 1 : m + 1;
        const Column ps = slot(work.PS, m), qs = slot(work.QS, m);
        for (int i = F; i <= L; ++i)
            if (block.active(i)) {
                ps(i) = P.get(i);
                qs(i) = Q.get(i);
            }
        if (NORTH >= 1) work.QQ(m) = u;

        double adcmax = 0.0;
        for (int i = F; i <= L; ++i) {
            if (!block.active(i)) continue;
            const double delta = omega * P.get(i);
            x(i) = static_cast<double>(x(i)) + delta;
            R(i) = R.get(i) - omega * Q.get(i);
            adcmax = std::fmax(adcmax, std::fabs(delta));
        }
        double xx = 0.0;
        for (int i = F; i <= L; ++i)
            if (block.active(i)) xx += static_cast<double>(x(i)) * static_cast<double>(x(i));
        kept.OMEGA = omega;
        kept.ADCMAX = adcmax;
        kept.DXNORM = std::fabs(omega) * std::sqrt(dot(block, P, P));
        kept.XRATIO = kept.DXNORM / std::sqrt(xx);
        kept.RATIO = std::sqrt(dot(block, R, R)) / rho0;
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
}

}  // namespace pelorin

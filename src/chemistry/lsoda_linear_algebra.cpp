// The integrator's iteration matrix: the Jacobian (from the caller or by
// differences, full or banded), P = I - h*l_0*J, its LU factors and the
// solve, with the dense and banded elimination kernels.
#include "chemistry/lsoda_linear_algebra.hpp"

#include <algorithm>
#include <cmath>

#include "chemistry/lsoda.hpp"

namespace pelorin {

int LSODA_INDEX_OF_MAX(int n, const double* x, int incx) {
    if (n < 1) return 0;
    int imax = 1;
    double xmax = std::fabs(x[0]);
    for (int i = 2; i <= n; ++i) {
        const double v = std::fabs(x[(i - 1) * incx]);
        if (v > xmax) {
            imax = i;
            xmax = v;
        }
    }
    return imax;
}

void LSODA_SCALE(int n, double a, double* x, int incx) {
    for (int i = 0; i < n; ++i) x[i * incx] *= a;
}

void LSODA_SCALED_ADD(int n, double a, const double* x, int incx, double* y, int incy) {
    if (n < 1 || a == 0.0) return;
    for (int i = 0; i < n; ++i) y[i * incy] += a * x[i * incx];
}

// Worked case: rows (2, 1) and (4, 6). Step 1 picks row 2, so ipvt[0] = 2, the pivot is 4 and the
// stored multiplier is -2/4 = -0.5. In column 2 the exchange gives (6, 1), and adding 6 * -0.5 to
// the 1 leaves -2. U is then 4, 6, -2.
void LSODA_LU_FACTOR(double* a, int lda, int n, int* ipvt, int& info) {
    auto at = [&](int i, int j) -> double& { return a[(i - 1) + (j - 1) * lda]; };
    info = 0;
    for (int k = 1; k <= n - 1; ++k) {
        // The search counts from the diagonal entry it is given, so k - 1 turns its result into a
        // row of the whole matrix.
        const int l = LSODA_INDEX_OF_MAX(n - k + 1, &at(k, k), 1) + k - 1;
        ipvt[k - 1] = l;
        if (at(l, k) == 0.0) {
            info = k;
            // The largest candidate is zero, so there is nothing below the diagonal to eliminate,
            // and going on would divide by zero in the scaling.
            continue;
        }
        if (l != k) std::swap(at(l, k), at(k, k));
        LSODA_SCALE(n - k, -1.0 / at(k, k), &at(k + 1, k), 1);
        for (int j = k + 1; j <= n; ++j) {
            // Rows are exchanged in columns k to n and not in the multipliers already stored to
            // the left. The solve must therefore apply exchange k just before multiplier column k,
            // in the same order.
            const double t = at(l, j);
            if (l != k) {
                at(l, j) = at(k, j);
                at(k, j) = t;
            }
            LSODA_SCALED_ADD(n - k, t, &at(k + 1, k), 1, &at(k + 1, j), 1);
        }
    }
    // The last column has no elimination step, so its pivot entry and zero test are handled here;
    // this also covers n = 1.
    ipvt[n - 1] = n;
    if (at(n, n) == 0.0) info = n;
}

// Needs factors with info = 0, since the diagonal is divided by untested. With the factors of rows
// (2, 1) and (4, 6) and b = (3, 10): the exchange gives (10, 3), the multiplier -0.5 gives (10,
// -2), then back substitution gives x2 = -2/-2 = 1 and x1 = (10 - 6)/4 = 1.
void LSODA_LU_SOLVE(const double* a, int lda, int n, const int* ipvt, double* b) {
    auto at = [&](int i, int j) { return a[(i - 1) + (j - 1) * lda]; };
    for (int k = 1; k <= n - 1; ++k) {
        const int l = ipvt[k - 1];
        const double t = b[l - 1];
        if (l != k) {
            b[l - 1] = b[k - 1];
            b[k - 1] = t;
        }
        LSODA_SCALED_ADD(n - k, t, &a[k + (k - 1) * lda], 1, &b[k], 1);
    }
    for (int k = n; k >= 1; --k) {
        b[k - 1] /= at(k, k);
        LSODA_SCALED_ADD(k - 1, -b[k - 1], &a[(k - 1) * lda], 1, b, 1);
    }
}

void LSODA_BAND_LU_FACTOR(double* abd, int lda, int n, int ml, int mu, int* ipvt, int& info) {
    auto at = [&](int i, int j) -> double& { return abd[(i - 1) + (j - 1) * lda]; };
    const int m = ml + mu + 1;
    info = 0;
    // Clear the fill-in rows of the first columns that row interchanges reach.
    const int j0 = mu + 2;
    // Columns up to j1 are cleared before elimination starts; the main loop then clears one
    // further column per step, ahead of the exchanges that may fill it.
    const int j1 = std::min(n, m) - 1;
    for (int jz = j0; jz <= j1; ++jz)
        for (int i = m + 1 - jz; i <= ml; ++i) at(i, jz) = 0.0;
    int jz = j1;
    int ju = 0;  // furthest column reached by the pivots so far plus mu
    for (int k = 1; k <= n - 1; ++k) {
        ++jz;
        if (jz <= n && ml >= 1)
            for (int i = 1; i <= ml; ++i) at(i, jz) = 0.0;
        const int lm = std::min(ml, n - k);
        int l = LSODA_INDEX_OF_MAX(lm + 1, &at(m, k), 1) + m - 1;
        // l is a row of the band array; l + k - m is the matrix row, which is what the solve
        // expects in ipvt.
        ipvt[k - 1] = l + k - m;
        if (at(l, k) == 0.0) {
            info = k;
            continue;
        }
        if (l != m) std::swap(at(l, k), at(m, k));
        LSODA_SCALE(lm, -1.0 / at(m, k), &at(m + 1, k), 1);
        // An exchange brings up a row reaching mu columns past its own diagonal, so the update
        // must extend that far. With ml = mu = 1 and row 2 chosen at k = 1, ju becomes 3, one
        // column beyond the original band. It never shrinks, because earlier exchanges may have
        // filled those columns.
        ju = std::min(std::max(ju, mu + ipvt[k - 1]), n);
        int mm = m;
        for (int j = k + 1; j <= ju; ++j) {
            // One column to the right, the same matrix row lies one band row higher, so both row
            // numbers move up together.
            --l;
            --mm;
            const double t = at(l, j);
            if (l != mm) {
                at(l, j) = at(mm, j);
                at(mm, j) = t;
            }
            LSODA_SCALED_ADD(lm, t, &at(m + 1, k), 1, &at(mm + 1, j), 1);
        }
    }
    ipvt[n - 1] = n;
    if (at(m, n) == 0.0) info = n;
}

void LSODA_BAND_LU_SOLVE(const double* abd, int lda, int n, int ml, int mu, const int* ipvt, double* b) {
    auto ptr = [&](int i, int j) { return &abd[(i - 1) + (j - 1) * lda]; };
    const int m = mu + ml + 1;
    // With ml = 0 there are no multipliers and no exchanges, so only back substitution remains.
    if (ml != 0) {
        for (int k = 1; k <= n - 1; ++k) {
            const int lm = std::min(ml, n - k);
            const int l = ipvt[k - 1];
            const double t = b[l - 1];
            if (l != k) {
                b[l - 1] = b[k - 1];
                b[k - 1] = t;
            }
            LSODA_SCALED_ADD(lm, t, ptr(m + 1, k), 1, &b[k], 1);
        }
    }
    for (int k = n; k >= 1; --k) {
        b[k - 1] /= *ptr(m, k);
        // U may have up to ml + mu entries above the diagonal because of fill-in. With ml = mu = 1
        // and k = 5: m = 3, lm = 2, la = 1 and lb = 3, so band rows 1 and 2 update b at matrix
        // rows 3 and 4.
        const int lm = std::min(k, m) - 1;
        const int la = m - lm;
        const int lb = k - lm;
        LSODA_SCALED_ADD(lm, -b[k - 1], ptr(la, k), 1, &b[lb - 1], 1);
    }
}

double LSODA_MATRIX_NORM(int n, const double* a, const double* w) {
    double an = 0.0;
    for (int i = 0; i < n; ++i) {
        double sum = 0.0;
        for (int j = 0; j < n; ++j) sum += std::fabs(a[i + j * n]) / w[j];
        an = std::max(an, sum * w[i]);
    }
    return an;
}

double LSODA_BAND_MATRIX_NORM(int n, const double* a, int lda, int ml, int mu, const double* w) {
    double an = 0.0;
    for (int i = 1; i <= n; ++i) {
        double sum = 0.0;
        const int j1 = std::max(i - ml, 1);
        const int j2 = std::min(i + mu, n);
        for (int j = j1; j <= j2; ++j) sum += std::fabs(a[(i - j + mu) + (j - 1) * lda]) / w[j - 1];
        an = std::max(an, sum * w[i - 1]);
    }
    return an;
}

namespace {

// Increment of component j for a difference column: relative sqrt(u), at
// least r0 times the error weight (w is its reciprocal).
double difference_increment(double srur, double yj, double r0, double wj) {
    // The second term keeps the increment above zero when yj is 0; the callers divide by it.
    return std::max(srur * std::fabs(yj), r0 / wj);
}

double difference_floor(const LSODA_STATE& s, const double* savf, const double* ewt) {
    const double fac = LSODA_WEIGHTED_MAX_NORM(s.n, savf, ewt);
    const double r0 = 1000.0 * std::fabs(s.h) * s.uround * s.n * fac;
    // A zero h or a zero derivative vector would make the floor vanish; 1.0 makes the least
    // increment one full error weight.
    return r0 == 0.0 ? 1.0 : r0;
}

// savf must hold the rates at the unperturbed y; the corrector evaluates them just before. ftem is
// scratch: the corrector passes acor here and clears it afterwards.
void full_difference_jacobian(LSODA_STATE& s, double* y, const double* ewt, double* ftem, const double* savf,
                              double* pd, double hl0, double srur, LsodaRate f) {
    const int n = s.n;
    const double r0 = difference_floor(s, savf, ewt);
    for (int j = 0; j < n; ++j) {
        const double yj = y[j];
        const double r = difference_increment(srur, yj, r0, ewt[j]);
        y[j] += r;
        // Folding -hl0 into the divisor stores -h*l_0*J directly, so no scaling pass follows as it
        // does for a caller's Jacobian.
        const double fac = -hl0 / r;
        f(s.n, s.tcur, y, ftem);
        double* col = pd + static_cast<long>(j) * n;
        for (int i = 0; i < n; ++i) col[i] = (ftem[i] - savf[i]) * fac;
        // Putting back the saved value restores y exactly, where subtracting r could leave a
        // rounding error.
        y[j] = yj;
    }
    s.nfe += n;
}

// Columns j, j + b, j + 2b, ... share one rate call: with half-bandwidths ml
// and mu their rows do not overlap.
void band_difference_jacobian(LSODA_STATE& s, double* y, const double* yh, const double* ewt, double* ftem,
                              const double* savf, double* abd, int meband, double hl0, double srur,
                              LsodaRate f) {
    const int n = s.n, ml = s.ml, mu = s.mu;
    const int mband = ml + mu + 1;
    const int mba = std::min(mband, n);
    const double r0 = difference_floor(s, savf, ewt);
    // With ml = mu = 1 and n = 10, mband is 3: the first call perturbs columns 1, 4, 7 and 10, and
    // three calls replace ten.
    for (int j = 1; j <= mba; ++j) {
        for (int i = j; i <= n; i += mband) y[i - 1] += difference_increment(srur, yh[i - 1], r0, ewt[i - 1]);
        f(s.n, s.tcur, y, ftem);
        for (int jj = j; jj <= n; jj += mband) {
            // y must equal the first column of yh on entry. Restoring from it before recomputing
            // the increment gives the same r that was added above.
            y[jj - 1] = yh[jj - 1];
            const double r = difference_increment(srur, y[jj - 1], r0, ewt[jj - 1]);
            const double fac = -hl0 / r;
            const int i1 = std::max(jj - mu, 1);
            const int i2 = std::min(jj + ml, n);
            for (int i = i1; i <= i2; ++i)
                abd[(i - jj + mband - 1) + (jj - 1) * meband] = (ftem[i - 1] - savf[i - 1]) * fac;
        }
    }
    s.nfe += mba;
}

}  // namespace

void LSODA_PREPARE_JACOBIAN(LSODA_STATE& s, double* y, const double* yh, int /*nyh*/, const double* ewt,
                            double* ftem, const double* savf, double* wm, int* ipvt, LsodaRate f,
                            LsodaJacobian jac) {
    const int n = s.n;
    ++s.nje;
    // Marks the matrix as fresh: if the iteration still fails, the corrector gives up on this h
    // instead of forming the matrix again.
    s.jcur = 1;
    s.ier = 0;
    const double hl0 = s.h * s.el[0];
    const double srur = wm[0];
    double* p = wm + 2;
    int info = 0;
    if (s.miter == 1 || s.miter == 2) {
        const long size = static_cast<long>(n) * n;
        if (s.miter == 2) {
            full_difference_jacobian(s, y, ewt, ftem, savf, p, hl0, srur, f);
        } else {
            // Clearing first lets jac set just the nonzero elements.
            std::fill(p, p + size, 0.0);
            jac(s.n, s.tcur, y, 0, 0, p, n);
            for (long i = 0; i < size; ++i) p[i] *= -hl0;
        }
        // Must precede the identity: p is still -h*l_0*J here, so dividing by |h*l_0| gives the
        // norm of J itself. The method switch uses it to bound the Adams step.
        s.pdnorm = LSODA_MATRIX_NORM(n, p, ewt) / std::fabs(hl0);
        for (int i = 0; i < n; ++i) p[i + static_cast<long>(i) * n] += 1.0;
        LSODA_LU_FACTOR(p, n, n, ipvt, info);
    } else {
        const int ml = s.ml, mu = s.mu;
        const int meband = 2 * ml + mu + 1;
        const long size = static_cast<long>(meband) * n;
        if (s.miter == 5) {
            band_difference_jacobian(s, y, yh, ewt, ftem, savf, p, meband, hl0, srur, f);
        } else {
            std::fill(p, p + size, 0.0);
            // Skipping ml rows leaves room for fill-in and puts the diagonal at row mu + 1 as jac
            // sees it; the norm below takes the same shifted pointer.
            jac(s.n, s.tcur, y, ml, mu, p + ml, meband);
            for (long i = 0; i < size; ++i) p[i] *= -hl0;
        }
        s.pdnorm = LSODA_BAND_MATRIX_NORM(n, p + ml, meband, ml, mu, ewt) / std::fabs(hl0);
        const int mdiag = ml + mu;  // 0-based row of the diagonal
        for (int j = 0; j < n; ++j) p[mdiag + static_cast<long>(j) * meband] += 1.0;
        LSODA_BAND_LU_FACTOR(p, meband, n, ml, mu, ipvt, info);
    }
    // A singular matrix makes the corrector report failure, which undoes the prediction and
    // retries with a smaller h if the limits allow.
    if (info != 0) s.ier = 1;
}

// x enters as the residual and leaves as the correction. miter, ml, mu and n must be unchanged
// since the factorisation, as they select the layout read from wm + 2.
void LSODA_CORRECTOR_SOLVE(LSODA_STATE& s, const double* wm, const int* ipvt, double* x) {
    s.iersl = 0;
    if (s.miter == 1 || s.miter == 2)
        LSODA_LU_SOLVE(wm + 2, s.n, s.n, ipvt, x);
    else
        LSODA_BAND_LU_SOLVE(wm + 2, 2 * s.ml + s.mu + 1, s.n, s.ml, s.mu, ipvt, x);
}

}  // namespace pelorin

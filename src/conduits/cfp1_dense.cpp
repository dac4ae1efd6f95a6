// The dense solver of the pipe node system and its vector routines. The
// order of every sum and the choice of every pivot are fixed, so that a
// system gives the same bits on every run.
#include <cmath>
#include <cstddef>
#include <limits>
#include <utility>
#include <vector>

#include "boundaries/list_package.hpp"
#include "conduits/cfp1_hydraulics.hpp"
#include "conduits/cfp1_lines.hpp"
#include "utilities/stop.hpp"

namespace pelorin {
namespace {

// Element (i, j), both from 1, of a column-major matrix of leading dimension lda.
template <class T>
T& at(std::span<T> a, int lda, int i, int j) {
    return a[static_cast<std::size_t>(i - 1) + static_cast<std::size_t>(lda) * static_cast<std::size_t>(j - 1)];
}
template <class T>
T& el(std::span<T> v, int i) {
    return v[static_cast<std::size_t>(i - 1)];
}

}  // namespace

void CFP1_LU_DECOMPOSE(SharedData& s, std::span<double> a, int n, int lda, std::span<double> pivot,
                       double& parity) {
    parity = 1.0;
    std::vector<double> scale;
    allocate_package_array(s, scale, static_cast<std::size_t>(lda > 0 ? lda : 0), "LU scale vector", {});
    const std::span<double> sc(scale);

    for (int i = 1; i <= n; ++i) {
        double big = 0.0;
        for (int j = 1; j <= n; ++j) {
            const double t = std::fabs(at(a, lda, i, j));
            if (t > big) big = t;
        }
        if (big == 0.0) {
            conduit_lines::console_free("Singular Matrix", i);
            stop_run(EXIT_INPUT_ERROR, "singular pipe matrix");
        }
        el(sc, i) = 1.0 / big;
    }

    for (int j = 1; j <= n; ++j) {
        // Column j: every element a(i,j) loses a(i,k) a(k,j) for k = 1 to
        // min(i, j) - 1, one term at a time in increasing k. The terms are
        // taken k by k down the column, where the storage is contiguous; each
        // a(k,j) is final when its turn comes.
        for (int k = 1; k <= j - 1; ++k) {
            const double akj = at(a, lda, k, j);
            for (int i = k + 1; i <= n; ++i) at(a, lda, i, j) -= at(a, lda, i, k) * akj;
        }
        double big = 0.0;
        int row = j;   // kept where every candidate is not a number
        for (int i = j; i <= n; ++i) {
            const double sum = at(a, lda, i, j);
            const double t = el(sc, i) * std::fabs(sum);
            if (t >= big) {
                big = t;
                row = i;
            }
        }
        if (row != j) {
            for (int k = 1; k <= n; ++k) std::swap(at(a, lda, row, k), at(a, lda, j, k));
            parity = -parity;
            el(sc, row) = el(sc, j);
        }
        el(pivot, j) = static_cast<double>(row);
        if (at(a, lda, j, j) == 0.0) at(a, lda, j, j) = 1e-30;
        if (j < n) {
            const double inverse = 1.0 / at(a, lda, j, j);
            for (int i = j + 1; i <= n; ++i) at(a, lda, i, j) *= inverse;
        }
    }
}

void CFP1_LU_BACKSUBSTITUTE(std::span<const double> a, int n, int lda, std::span<const double> pivot,
                            std::span<double> b) {
    int first = 0;
    for (int i = 1; i <= n; ++i) {
        const int p = static_cast<int>(el(pivot, i));
        double sum = el(b, p);
        el(b, p) = el(b, i);
        if (first != 0) {
            for (int j = first; j <= i - 1; ++j) sum -= at(a, lda, i, j) * el(b, j);
        } else if (sum != 0.0) {
            first = i;
        }
        el(b, i) = sum;
    }
    for (int i = n; i >= 1; --i) {
        double sum = el(b, i);
        for (int j = i + 1; j <= n; ++j) sum -= at(a, lda, i, j) * el(b, j);
        el(b, i) = sum / at(a, lda, i, i);
    }
}

void CFP1_COPY_VECTOR(std::span<const double> x, std::span<double> y, int n) {
    for (int i = 1; i <= n; ++i) el(y, i) = el(x, i);
}

void CFP1_FILL_VECTOR(std::span<double> x, int n, double value) {
    for (int i = 1; i <= n; ++i) el(x, i) = value;
}

void CFP1_SCALE_VECTOR(std::span<double> x, int n, double factor) {
    for (int i = 1; i <= n; ++i) el(x, i) *= factor;
}

double CFP1_MAX_ABS_DIFFERENCE(std::span<const double> x, std::span<const double> y, int n) {
    double largest = 0.0;
    for (int i = 1; i <= n; ++i) {
        const double d = std::fabs(el(x, i) - el(y, i));
        if (std::isnan(d)) return std::numeric_limits<double>::quiet_NaN();
        if (d > largest) largest = d;
    }
    return largest;
}

double CFP1_INTEGER_NORM(std::span<const std::int32_t> x, int n, double& result) {
    double sum = 0.0;
    for (int i = 1; i <= n; ++i) {
        const double v = static_cast<double>(el(x, i));
        sum += v * v;
    }
    result = std::sqrt(sum);
    return result;
}

}  // namespace pelorin

#pragma once
// Textbook forms of three Krylov accelerations, right-preconditioned, for
// S d = c from d = 0: restarted GMRES(m) (modified Gram-Schmidt, Givens
// rotations), restarted ORTHOMIN (generalised conjugate residuals, the
// directions dropped every `m` iterations) and CGS (shadow residual c).
// `product(v, w)` sets w = S v, `precondition(r, z)` z = M^-1 r; every
// vector has the length of c. Each runs `iterations` iterations (fewer on
// an exact zero) and returns d; the caller measures ||c - S d|| itself.
#include <cmath>
#include <vector>

namespace pelorin::bench {

using Vector = std::vector<double>;

inline double dot(const Vector& a, const Vector& b) {
    double s = 0.0;
    for (std::size_t i = 0; i < a.size(); ++i) s += a[i] * b[i];
    return s;
}

template <class Product, class Precondition>
Vector textbook_gmres(Product product, Precondition precondition, const Vector& c, int m, int iterations) {
    const std::size_t K = c.size();
    Vector d(K, 0.0), r = c, w(K), z(K);
    int done = 0;
    while (done < iterations) {
        // r = c - S d at the start of every cycle
        product(d, w);
        for (std::size_t i = 0; i < K; ++i) r[i] = c[i] - w[i];
        const double beta = std::sqrt(dot(r, r));
        if (beta == 0.0) break;
        std::vector<Vector> v(1, Vector(K));
        for (std::size_t i = 0; i < K; ++i) v[0][i] = r[i] / beta;
        std::vector<std::vector<double>> h;  // columns of the Hessenberg matrix
        std::vector<double> cs, sn, g(1, beta);
        int n = 0;
        for (; n < m && done < iterations; ++n, ++done) {
            precondition(v[n], z);
            product(z, w);
            std::vector<double> col(n + 2, 0.0);
            for (int j = 0; j <= n; ++j) {
                col[j] = dot(w, v[j]);
                for (std::size_t i = 0; i < K; ++i) w[i] -= col[j] * v[j][i];
            }
            col[n + 1] = std::sqrt(dot(w, w));
            v.emplace_back(K);
            if (col[n + 1] != 0.0)
                for (std::size_t i = 0; i < K; ++i) v[n + 1][i] = w[i] / col[n + 1];
            for (int j = 0; j < n; ++j) {
                const double t = cs[j] * col[j] + sn[j] * col[j + 1];
                col[j + 1] = -sn[j] * col[j] + cs[j] * col[j + 1];
                col[j] = t;
            }
            const double rho = std::hypot(col[n], col[n + 1]);
            cs.push_back(col[n] / rho);
            sn.push_back(col[n + 1] / rho);
            col[n] = rho;
            col[n + 1] = 0.0;
            g.push_back(-sn[n] * g[n]);
            g[n] = cs[n] * g[n];
            h.push_back(col);
            if (std::fabs(g[n + 1]) == 0.0) {
                ++n;
                ++done;
                break;
            }
        }
        // y from R y = g, then d += M^-1 V y
        std::vector<double> y(n, 0.0);
        for (int j = n - 1; j >= 0; --j) {
            double s = g[j];
            for (int k = j + 1; k < n; ++k) s -= h[k][j] * y[k];
            y[j] = s / h[j][j];
        }
        Vector u(K, 0.0);
        for (int j = 0; j < n; ++j)
            for (std::size_t i = 0; i < K; ++i) u[i] += y[j] * v[j][i];
        precondition(u, z);
        for (std::size_t i = 0; i < K; ++i) d[i] += z[i];
        if (n == 0) break;
    }
    return d;
}

template <class Product, class Precondition>
Vector textbook_orthomin(Product product, Precondition precondition, const Vector& c, int m, int iterations) {
    const std::size_t K = c.size();
    Vector d(K, 0.0), r = c, z(K), w(K);
    std::vector<Vector> p, q;  // directions and their products
    std::vector<double> qq;
    for (int it = 0; it < iterations; ++it) {
        if (static_cast<int>(p.size()) == m) p.clear(), q.clear(), qq.clear();
        precondition(r, z);
        product(z, w);
        for (std::size_t j = 0; j < p.size(); ++j) {
            const double b = dot(w, q[j]) / qq[j];
            for (std::size_t i = 0; i < K; ++i) {
                z[i] -= b * p[j][i];
                w[i] -= b * q[j][i];
            }
        }
        const double ww = dot(w, w);
        if (ww == 0.0) break;
        const double a = dot(r, w) / ww;
        for (std::size_t i = 0; i < K; ++i) {
            d[i] += a * z[i];
            r[i] -= a * w[i];
        }
        p.push_back(z);
        q.push_back(w);
        qq.push_back(ww);
    }
    return d;
}

template <class Product, class Precondition>
Vector textbook_cgs(Product product, Precondition precondition, const Vector& c, int iterations) {
    const std::size_t K = c.size();
    Vector d(K, 0.0), r = c, shadow = c, u(K), p(K), q(K, 0.0), ph(K), vh(K), uh(K), qh(K);
    double rho_old = 1.0;
    for (int it = 0; it < iterations; ++it) {
        const double rho = dot(shadow, r);
        if (rho == 0.0) break;
        if (it == 0) {
            u = r;
            p = u;
        } else {
            const double beta = rho / rho_old;
            for (std::size_t i = 0; i < K; ++i) {
                u[i] = r[i] + beta * q[i];
                p[i] = u[i] + beta * (q[i] + beta * p[i]);
            }
        }
        precondition(p, ph);
        product(ph, vh);
        const double alpha = rho / dot(shadow, vh);
        for (std::size_t i = 0; i < K; ++i) {
            q[i] = u[i] - alpha * vh[i];
            uh[i] = u[i] + q[i];
        }
        precondition(uh, ph);
        product(ph, qh);
        for (std::size_t i = 0; i < K; ++i) {
            d[i] += alpha * ph[i];
            r[i] -= alpha * qh[i];
        }
        rho_old = rho;
    }
    return d;
}

}  // namespace pelorin::bench

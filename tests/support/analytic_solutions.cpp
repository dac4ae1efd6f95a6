#include "support/analytic_solutions.hpp"

#include <cmath>

namespace pelorin::test {

// For u <= 1 the series -gamma - ln u + sum (-1)^(k+1) u^k / (k k!); above 1
// the continued fraction e^-u / (u + 1 - 1/(u + 3 - 4/(u + 5 - ...))),
// evaluated by Lentz's method.
double well_function(double u) {
    if (u <= 1.0) {
        double sum = -0.57721566490153286 - std::log(u);
        double term = 1.0;
        for (int k = 1; k <= 40; ++k) {
            term *= -u / k;   // (-u)^k / k!
            sum -= term / k;
        }
        return sum;
    }
    double b = u + 1.0, c = 1.0e300, d = 1.0 / b, h = d;
    for (int i = 1; i <= 200; ++i) {
        const double a = -static_cast<double>(i) * i;
        b += 2.0;
        d = 1.0 / (a * d + b);
        c = b + a / c;
        const double step = c * d;
        h *= step;
        if (std::fabs(step - 1.0) < 1e-15) break;
    }
    return h * std::exp(-u);
}

std::vector<double> series_heads(double h1, double h_end, const std::vector<double>& c, double& q) {
    double resistance = 0.0;
    for (double cj : c) resistance += 1.0 / cj;
    q = (h1 - h_end) / resistance;
    std::vector<double> h{h1};
    for (double cj : c) h.push_back(h.back() - q / cj);
    return h;
}

namespace analytic_solutions_detail {

// exp(a) * erfc(b) without overflow of exp(a) or underflow of erfc(b).
double exp_erfc(double a, double b) {
    if (b < 5.0) return std::exp(a) * std::erfc(b);
    // erfc(b) = exp(-b^2) / (b sqrt(pi)) (1 - 1/(2b^2) + 3/(4b^4) - 15/(8b^6)) for large b.
    const double b2 = b * b;
    const double series = 1.0 - 1.0 / (2.0 * b2) + 3.0 / (4.0 * b2 * b2) - 15.0 / (8.0 * b2 * b2 * b2);
    return std::exp(a - b2) * series / (b * std::sqrt(3.14159265358979323846));
}

}  // namespace analytic_solutions_detail

double ogata_banks(double x, double v, double D, double t) {
    const double w = 2.0 * std::sqrt(D * t);
    return 0.5 * (std::erfc((x - v * t) / w) + analytic_solutions_detail::exp_erfc(v * x / D, (x + v * t) / w));
}

}  // namespace pelorin::test

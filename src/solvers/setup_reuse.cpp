/*
 * Keeps the record by which a solver decides whether its last set-up still fits. The caller asks
 * setup_serves before a solve, reports a build to setup_built and the outcome to setup_solved,
 * which can only raise redo; setup_built clears it.
 */
#include "solvers/setup_reuse.hpp"

#include <cmath>

namespace pelorin {

namespace {

// Root mean square over the rows of (d - d0) / d0; a row whose diagonal was
// 0 at the set-up counts 1 when it is no longer 0.
double diagonal_change(std::span<const double> before, std::span<const double> now) {
    double sum = 0.0;
    for (std::size_t i = 0; i < now.size(); ++i) {
        const double d0 = before[i], d = now[i];
        const double relative = d0 != 0.0 ? (d - d0) / d0 : (d != 0.0 ? 1.0 : 0.0);
        sum += relative * relative;
    }
    return now.empty() ? 0.0 : std::sqrt(sum / static_cast<double>(now.size()));
}

}  // namespace

bool setup_serves(const SetupReuse& r, std::span<const double> diagonal, bool same_structure) {
    // The length test must precede diagonal_change, which indexes both diagonals by the length of
    // the present one.
    if (r.redo || !same_structure || diagonal.size() != r.diagonal.size()) return false;
    const double change = diagonal_change(r.diagonal, diagonal);
    return std::isfinite(change) && change <= DIAGONAL_CHANGE_LIMIT;
}

void setup_built(SetupReuse& r, std::span<const double> diagonal) {
    r.diagonal.assign(diagonal.begin(), diagonal.end());
    r.first_iterations = -1;
    r.redo = false;
    ++r.setups;
}

void setup_solved(SetupReuse& r, int iterations, bool converged) {
    if (!converged) {
        r.redo = true;
        return;
    }
    if (r.first_iterations < 0) {
        r.first_iterations = iterations;
        return;
    }
    // With 10 iterations on the first solve the limit is 17: 17 keeps the set-up, 18 sets redo.
    const double limit = ITERATION_GROWTH_FACTOR * r.first_iterations + ITERATION_GROWTH_SLACK;
    if (iterations > limit) r.redo = true;
}

void setup_discard(SetupReuse& r) { r.redo = true; }

}  // namespace pelorin

#pragma once
// When a solver of the global system may keep the set-up it built for an
// earlier matrix (the incomplete factors of PG5, the multigrid hierarchy of
// LMG) instead of building it anew. Building it is the costly part of a
// solve; the matrix of one outer iteration is often that of the previous
// one, or close to it.
//
// The rule. A solve builds its set-up anew when
//   1. there is none yet, or the structure of the system changed since it
//      was built: the rows that take part or their couplings (cells that
//      dried or wetted, rows held or freed);
//   2. the diagonal moved: the root mean square over the rows of the
//      relative change of each diagonal entry since the set-up exceeds
//      DIAGONAL_CHANGE_LIMIT (a new period's stresses, a new time-step
//      length, saturated thicknesses that changed much);
//   3. the previous solve on the set-up did not reach its tolerance, or took
//      more than ITERATION_GROWTH_FACTOR times the inner iterations of the
//      first solve on it plus ITERATION_GROWTH_SLACK.
// Otherwise the set-up serves: the solve works on the present matrix (its
// products and its test) and only its preconditioner is that of the earlier
// one, which changes how many inner iterations the solve takes, not the
// tolerance it reaches. While the matrix does not change at all (a linear
// model), the set-up kept is the one a new build would give.
#include <span>
#include <vector>

namespace pelorin {

inline constexpr double DIAGONAL_CHANGE_LIMIT = 0.1;
inline constexpr double ITERATION_GROWTH_FACTOR = 1.5;
inline constexpr int ITERATION_GROWTH_SLACK = 2;

struct SetupReuse {
    std::vector<double> diagonal;   // diagonal of each row when the set-up was built
    int first_iterations = -1;      // inner iterations of the first solve on it; -1 before that solve
    bool redo = true;               // the next solve must build a new set-up (rule 3, or none yet)
    int setups = 0;                 // set-ups built in the run
};

// What a solver package did over the run, for the end-to-end benchmark:
// solves (outer iterations), inner iterations and set-ups built.
struct SolveCounts {
    int solves = 0;
    long long inner_iterations = 0;
    int setups = 0;
};

// True when the set-up built earlier may serve the solve of the present
// matrix, whose diagonal entries are `diagonal` (one per row, in the order
// of the set-up) and whose structure is that of the set-up when
// `same_structure`.
bool setup_serves(const SetupReuse& r, std::span<const double> diagonal, bool same_structure);
// A set-up was built for the matrix whose diagonal entries are `diagonal`.
void setup_built(SetupReuse& r, std::span<const double> diagonal);
// A solve on the present set-up took `iterations` inner iterations and
// reached its tolerance or not.
void setup_solved(SetupReuse& r, int iterations, bool converged);
// The next solve builds a new set-up (a caller whose set-up was overwritten).
void setup_discard(SetupReuse& r);

}  // namespace pelorin

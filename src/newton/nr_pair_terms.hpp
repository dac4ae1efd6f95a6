#pragma once
// The one way the Newton terms of the surface domains enter a connection
// between two rows g1 and g2 of the global system. The lagged rows carry
// the connection's value V (a conductance: +V off the diagonals and -V on
// them; an explicit flow: on the right-hand sides); U and S are the
// derivatives that replace it in row g1, with respect to the heads of g2
// and of g1, and R the right-hand-side correction. Row g1 takes
//   A(g1, g2) += U - V, A(g1, g1) += V + S, RHS(g1) += R
// and row g2 the mirror image
//   A(g2, g1) += -V - S, A(g2, g2) += V - U, RHS(g2) -= R,
// each only when its node is active (above 0) and its new diagonal stays
// above the guard in magnitude (a row that would lose its diagonal keeps
// its lagged entries).
#include <cmath>

#include "newton/global_system.hpp"

namespace pelorin {

struct PairTerms {
    double V = 0.0, U = 0.0, S = 0.0, R = 0.0;
};

inline constexpr double NR_PAIR_DIAGONAL_GUARD = static_cast<double>(1.0e-6f);   // 9.999999974752427e-07

// p12 and p21 the positions of entries (g1, g2) and (g2, g1), both found.
inline void NR_ADD_PAIR_TERMS(const GlobalRows& rows, DoubleView rhs, int g1, int g2, int p12, int p21,
                              bool row1_active, bool row2_active, const PairTerms& t) {
    if (row1_active && std::fabs(rows.diagonal(g1) + t.V + t.S) > NR_PAIR_DIAGONAL_GUARD) {
        rows.A(static_cast<std::size_t>(p12)) += t.U - t.V;
        rows.diagonal(g1) += t.V + t.S;
        rhs(static_cast<std::size_t>(g1)) += t.R;
    }
    if (row2_active && std::fabs(rows.diagonal(g2) + t.V - t.U) > NR_PAIR_DIAGONAL_GUARD) {
        rows.A(static_cast<std::size_t>(p21)) += -t.V - t.S;
        rows.diagonal(g2) += t.V - t.U;
        rhs(static_cast<std::size_t>(g2)) -= t.R;
    }
}

}  // namespace pelorin

/*
 * Walks the overland grid and hands each connection to UTIL_NR_ADD_CONNECTION with the caller's
 * pass value. Overland node k is global row ng + k, behind the subsurface cells. The loops choose
 * connections from the grid size, IBONO and IBOUND, so these must stay the same between the
 * counting and the filling pass, or the two would disagree.
 */
#include "overland/olf1_matrix_pattern.hpp"

#include "newton/global_system.hpp"

namespace pelorin {

void OLF1_MATRIX_PATTERN(SharedData& s, int pass) {
    const View<std::int32_t> ia = one_based(s.NR_IA), ja = one_based(s.NR_JA);
    const View<std::int32_t> ibound = s.IBOUND();
    const int ng = s.SUBSURFACE_NODE_COUNT, ncol = s.NCOL, nrow = s.NROW, per_layer = ncol * nrow;
    const bool only_active = s.IBONO != 0;
    auto in = [&](int k) { return !only_active || ibound(static_cast<std::size_t>(ng + k)) != 0; };
    auto pair = [&](int a, int b) {
        UTIL_NR_ADD_CONNECTION(a, b, ia, ja, pass);
        UTIL_NR_ADD_CONNECTION(b, a, ia, ja, pass);
    };
    for (int r = 1; r <= nrow; ++r)
        for (int c = 1; c < ncol; ++c) {
            // Stopping c before ncol keeps the last node of a row from pairing with the first of
            // the next: with ncol 4, r = 2 and c = 3 pair nodes 7 and 8.
            const int k = (r - 1) * ncol + c;
            if (in(k) && in(k + 1)) pair(ng + k, ng + k + 1);
        }
    for (int r = 1; r < nrow; ++r)
        for (int c = 1; c <= ncol; ++c) {
            const int k = (r - 1) * ncol + c;
            if (in(k) && in(k + ncol)) pair(ng + k, ng + k + ncol);
        }
    // Every cell of the column, from layer 1 down: the uppermost cell that is
    // not inactive changes as cells dry and rewet, and the link follows it.
    for (int k = 1; k <= per_layer; ++k)
        for (int layer = 1; layer <= s.NLAY; ++layer) {
            const int cell = (layer - 1) * per_layer + k;
            if (!only_active || (in(k) && ibound(static_cast<std::size_t>(cell)) != 0)) pair(ng + k, cell);
        }
    for (int k = 1; k <= per_layer; ++k)
        if (in(k)) UTIL_NR_ADD_CONNECTION(ng + k, ng + k, ia, ja, pass);
}

}  // namespace pelorin

// The pipe network solved against the aquifer heads in every outer
// iteration, and its exchange added to the equations of the node cells.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "conduits/cfp1_coupling.hpp"
#include "conduits/cfp1_hydraulics.hpp"
#include "conduits/cfp1_lines.hpp"
#include "conduits/cfp1_network.hpp"
#include "conduits/cfp1_newton.hpp"
#include "driver/finite_check.hpp"
#include "utilities/stop.hpp"

namespace pelorin {
namespace {

std::size_t cell_of(const SharedData& s, const ConduitData& c, int i) {
    return static_cast<std::size_t>(s.node(c.NBR(i, NBR_CELL + 2), c.NBR(i, NBR_CELL + 1), c.NBR(i, NBR_CELL)));
}

// The lowest tube bottom at node i: below it no tube of the node holds water.
double lowest_tube_bottom(const ConduitData& c, int i) {
    double lowest = std::numeric_limits<double>::infinity();
    for (int slot = 0; slot < TUBE_SLOTS; ++slot) {
        const int t = c.NBR(i, NBR_TUBE + slot);
        if (t != 0) lowest = std::min(lowest, c.GEOHIGHT(i) - c.TUBE_DATA(t, 2) / 2.0);
    }
    return std::isfinite(lowest) ? lowest : c.GEOHIGHT(i);
}

// A part of the network without a fixed-head node whose every exchange is
// closed for the solve (EXCH_COND 0, or its cell inactive) has no
// connection to a head: its node equations fix no level. Without recharge
// it holds no water: its nodes stand at their lowest tube bottoms, where no
// tube of the part carries any flow and no node exchanges. With recharge its
// equations have no solution, and the run stops as a failed step naming
// the part's nodes.
void hold_parts_without_head(SharedData& s, ConduitData& c) {
    int parts = 0;
    const std::vector<int> part = CFP1_NETWORK_PARTS(c, parts);
    const View<std::int32_t> ibound = s.IBOUND();
    std::vector<std::uint8_t> connected(static_cast<std::size_t>(parts) + 1, 0);
    for (int i = 1; i <= c.MXNODE; ++i) {
        const bool open = c.EXCH_COND(i) != 0.0 && ibound(cell_of(s, c, i)) != 0;
        if (is_fixed_head_node(c, i) || open) connected[static_cast<std::size_t>(part[static_cast<std::size_t>(i - 1)])] = 1;
    }
    c.held_heads.assign(static_cast<std::size_t>(std::max(c.MXNODE, 0)), std::numeric_limits<double>::quiet_NaN());
    for (int p = 1; p <= parts; ++p) {
        if (connected[static_cast<std::size_t>(p)] != 0) continue;
        std::vector<int> nodes;
        bool recharged = false;
        for (int i = 1; i <= c.MXNODE; ++i) {
            if (part[static_cast<std::size_t>(i - 1)] != p) continue;
            nodes.push_back(i);
            recharged = recharged || c.QDIR(i) != 0.0;
            c.held_heads[static_cast<std::size_t>(i - 1)] = lowest_tube_bottom(c, i);
        }
        if (!recharged) continue;
        const std::string message =
            " THE PIPE NETWORK PART OF " + conduit_node_list(nodes) +
            " TAKES CONDUIT RECHARGE BUT HAS NO FIXED HEAD, AND ALL ITS EXCHANGES WITH THE AQUIFER ARE CLOSED IN TIME "
            "STEP " + std::to_string(s.KSTP) + " OF STRESS PERIOD " + std::to_string(s.KPER) +
            ": ITS NODE HEADS HAVE NO SOLUTION";
        conduit_lines::list_text(s, "");
        conduit_lines::list_text(s, message);
        if (fio::is_connected(s.LIST_UNIT)) conduit_lines::console_text(message);
        stop_run(EXIT_NOT_CONVERGED, "pipe network part without a connection to a head");
    }
}

}  // namespace

std::vector<double> CFP1_START_HEADS(SharedData& s, const ConduitData& c) {
    const int n = c.MXNODE;
    int parts = 0;
    const std::vector<int> part = CFP1_NETWORK_PARTS(c, parts);
    std::vector<std::uint8_t> has_fixed_head(static_cast<std::size_t>(parts) + 1, 0);
    for (int i = 1; i <= n; ++i)
        if (is_fixed_head_node(c, i)) has_fixed_head[static_cast<std::size_t>(part[static_cast<std::size_t>(i - 1)])] = 1;
    const auto order = static_cast<std::size_t>(std::max(n, 0));
    std::vector<double> a(order * order, 0.0), heads(order, 0.0), pivot(order, 0.0);
    auto at = [&a, order](int i, int j) -> double& {
        return a[static_cast<std::size_t>(i - 1) + order * static_cast<std::size_t>(j - 1)];
    };
    for (int i = 1; i <= n; ++i) {
        double& head = heads[static_cast<std::size_t>(i - 1)];
        if (is_fixed_head_node(c, i)) {
            at(i, i) = 1.0;
            head = fixed_head(s, c, i);
            continue;
        }
        if (has_fixed_head[static_cast<std::size_t>(part[static_cast<std::size_t>(i - 1)])] != 0) {
            for (int slot = 0; slot < TUBE_SLOTS; ++slot) {
                const int j = c.NBR(i, NBR_NEIGHBOUR + slot);
                if (j == 0) continue;
                const int t = c.NBR(i, NBR_TUBE + slot);
                const double K =
                    CFP1_LAMINAR_DERIVATIVE(c.TUBE_DATA(t, 2), c.TUBE_DATA(t, 3), c.KIN_VISC.value(), c.GRAV);
                at(i, j) -= K;
                at(i, i) += K;
            }
        }
        if (at(i, i) == 0.0) {
            for (int j = 1; j <= n; ++j) at(i, j) = 0.0;
            at(i, i) = 1.0;
            head = lowest_tube_bottom(c, i);
        }
    }
    if (n < 1) return heads;
    double parity = 1.0;
    CFP1_LU_DECOMPOSE(s, a, n, n, pivot, parity);
    CFP1_LU_BACKSUBSTITUTE(a, n, n, pivot, heads);
    return heads;
}

void CFP1_LAMINAR_SYSTEM(SharedData& s, ConduitData& c) {
    const int n = c.CFP_NR_ORDER;
    for (int i = 1; i <= n; ++i) {
        for (int j = 1; j <= n; ++j) c.CFP_NR_MATRIX(i, j) = 0.0;
        c.HCON(i) = c.NODE_TOP(i);
    }
    const View<std::int32_t> ibound = s.IBOUND();
    for (int i = 1; i <= n; ++i) {
        if (const std::optional<double> held = held_node_head(s, c, i)) {
            c.CFP_NR_MATRIX(i, i) = 1.0;
            c.HCON(i) = *held;
            continue;
        }
        for (int slot = 0; slot < TUBE_SLOTS; ++slot) {
            const int j = c.NBR(i, NBR_NEIGHBOUR + slot);
            if (j == 0) continue;
            const int t = c.NBR(i, NBR_TUBE + slot);
            const double K = CFP1_LAMINAR_DERIVATIVE(c.TUBE_DATA(t, 2), c.TUBE_DATA(t, 3), c.KIN_VISC.value(), c.GRAV);
            c.CFP_NR_MATRIX(i, j) -= K;
            c.CFP_NR_MATRIX(i, i) -= c.CFP_NR_MATRIX(i, j);
        }
        // The exchange of a node in a fixed-head cell belongs to the network's
        // balance too; only an inactive cell has none.
        if (ibound(cell_of(s, c, i)) != 0) c.CFP_NR_MATRIX(i, i) += c.EXCH_COND(i);
    }
}

void CFP1_ADD_EXCHANGE(SharedData& s, const ConduitData& c) {
    const View<std::int32_t> ibound = s.IBOUND();
    const View<float> hdiag = s.HDIAG(), rhs = s.RHS();
    for (int i = 1; i <= c.CFP_NR_ORDER; ++i) {
        if (c.NBR(i, NBR_CELL + 1) == 0 || c.NBR(i, NBR_CELL) == 0) continue;
        const std::size_t cell = cell_of(s, c, i);
        if (ibound(cell) <= 0) continue;
        // Implicit in the cell head while it lies above the conduit bottom;
        // below it the exchange no longer depends on the cell head.
        const double bot = c.NODE_BOT(i);
        const double hn = c.HCON_ITER(i) < bot ? bot : c.HCON_ITER(i);
        if (!(s.HNEW().get(cell) <= bot)) {
            hdiag(cell) = static_cast<float>(static_cast<double>(hdiag(cell)) - c.EXCH_COND(i));
            rhs(cell) = static_cast<float>(static_cast<double>(rhs(cell)) - c.EXCH_COND(i) * hn);
        } else {
            rhs(cell) = static_cast<float>(static_cast<double>(rhs(cell)) - c.EXCH_COND(i) * (hn - bot));
        }
    }
}

void CFP1_SOLVE_AND_COUPLE(SharedData& s, ConduitData& c, int pass) {
    if (!c.has_pipes()) return;
    const int n = c.CFP_NR_ORDER;
    hold_parts_without_head(s, c);
    double norm = 0.0;
    CFP1_INTEGER_NORM(c.TUBE_REGIME.values(), c.MXTUBE, norm);
    if (std::abs(norm) < 1e-30) {
        conduit_lines::list_text(s, " LAMINAR PRECALCULATION");
        CFP1_LAMINAR_SYSTEM(s, c);
        stop_if_pipe_system_not_finite(s, c, c.CFP_NR_MATRIX.values(), n);
        CFP1_LU_DECOMPOSE(s, c.CFP_NR_MATRIX.values(), n, n, c.PIVOT_RECORD.values(), c.LU_PARITY);
        CFP1_LU_BACKSUBSTITUTE(c.CFP_NR_MATRIX.values(), n, n, c.PIVOT_RECORD.values(), c.HCON.values());
    } else {
        CFP1_COPY_VECTOR(c.HCON_CONVERGED.values(), c.HCON.values(), n);
        for (int i = 1; i <= n; ++i) {
            const double held = c.held_heads[static_cast<std::size_t>(i - 1)];
            if (!std::isnan(held)) c.HCON(i) = held;
        }
    }
    turb_re2(s, c);
    CFP1_NEWTON_RAPHSON(s, c, s.KITER);
    const bool converged = c.CFP_NR_CONVERGED == 1;
    if (converged) {
        CFP1_ADD_EXCHANGE(s, c);
        CFP1_COPY_VECTOR(c.HCON_ITER.values(), c.HCON_CONVERGED.values(), n);
    }
    if (s.KPER == 1 && s.KSTP == 1) CFP1_COPY_VECTOR(c.HCON.values(), c.HCON_OLD.values(), c.MXNODE);
    if (pass == 1) {
        // The cell equations of this iteration lack the exchange: the outer
        // iteration cannot close.
        if (!converged) s.INNER_ITERATION_UNCONVERGED = 1;
        c.iteration_coupled = converged;
        if (converged) c.coupled_heads.assign(c.HCON_ITER.values().begin(), c.HCON_ITER.values().end());
        return;
    }
    // The budget books the exchange the aquifer solution took: that of the
    // final solve when it converged, else that of the latest coupling, or
    // none when the latest iteration did not couple.
    c.exchange_in_solution = converged || c.iteration_coupled;
    if (!converged && c.iteration_coupled) {
        for (int i = 1; i <= n; ++i) c.HCON_ITER(i) = c.coupled_heads[static_cast<std::size_t>(i - 1)];
    }
    if (!converged) {
        conduit_lines::list_text(s, "");
        conduit_lines::list_free(s, std::string_view("!WARNING. NO CONVERGENCE IN CONDUIT IN STEP"), s.KSTP,
                                 std::string_view(", PERIOD"), s.KPER);
    }
}

}  // namespace pelorin

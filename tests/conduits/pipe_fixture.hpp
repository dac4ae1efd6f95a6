#pragma once
// Small pipe networks in-process for the hydraulics: a one-row grid with its
// aquifer heads and boundary codes, and the conduit data of a chain of nodes
// (node i in column i, tube i joining node i to node i + 1) with water at
// 20 degrees Celsius in metres and seconds.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "conduits/cfp1_data.hpp"
#include "support/conduit_networks.hpp"
#include "support/listing_check.hpp"
#include "utilities/utilities_fixture.hpp"

namespace pelorin::test {

inline constexpr double PIPE_NU = 1.0038027e-6;   // m^2/s at 20 degrees Celsius
inline constexpr double PIPE_G = 9.80665;          // m/s^2

struct PipeTube {
    double D = 0.2, L = 100.0, k = 0.001;
    double lcritrey = 2000.0, tcritrey = 4000.0;
};

class PipeTest : public UtilitiesTest {
protected:
    // A chain of as many nodes as heads (the starting HCON), all computed and
    // at `elevation`, in active cells of aquifer head 0 with no exchange.
    void set_chain(const std::vector<double>& heads, const std::vector<PipeTube>& tubes, double elevation = 5.0) {
        const int n = static_cast<int>(heads.size());
        s_.NLAY = 1;
        s_.NROW = 1;
        s_.NCOL = n;
        s_.SUBSURFACE_NODE_COUNT = s_.TOTAL_NODE_COUNT = n;
        s_.ws = Workspaces{};
        s_.HNEW_AT = s_.ws.reserve_x_double(n);
        s_.IBOUND_AT = s_.ws.reserve_x(n);
        s_.ws.X.assign(static_cast<std::size_t>(s_.ws.X_NEXT_FREE), 0.0f);
        for (int i = 1; i <= n; ++i) s_.IBOUND()(static_cast<std::size_t>(i)) = 1;

        c = ConduitData{};
        c.CFP_MODE = 1;
        c.MXNODE = n;
        c.MXTUBE = static_cast<int>(tubes.size());
        create_pipe_arrays(s_, c);
        c.KIN_VISC = PIPE_NU;
        c.GRAV = PIPE_G;
        c.CFP_NR_CRITERION = 1e-8;
        c.CFP_NR_MAX_ITER = 100;
        c.CFP_NR_RELAX = 1.0;
        c.CFP_NR_PRINT_FLAG = 1;
        for (int i = 1; i <= n; ++i) {
            c.NBR(i, 1) = i;
            c.NBR(i, 2) = i;
            c.NBR(i, 3) = 1;
            c.NBR(i, 4) = 1;
            c.HCON(i) = heads[static_cast<std::size_t>(i - 1)];
            c.GEOHIGHT(i) = elevation;
            c.FIXED_HEAD(i) = -1.0;
        }
        for (int t = 1; t <= c.MXTUBE; ++t) {
            add_slot(t, t + 1, t);
            add_slot(t + 1, t, t);
            c.TUBE_NODES(t, 1) = t;
            c.TUBE_NODES(t, 2) = t;
            c.TUBE_NODES(t, 3) = t + 1;
            const PipeTube& u = tubes[static_cast<std::size_t>(t - 1)];
            const double row[6] = {double(t), u.D, u.L, u.k, u.lcritrey, u.tcritrey};
            for (int j = 1; j <= 6; ++j) c.TUBE_DATA(t, j) = row[j - 1];
        }
    }
    // The next free slot of node i: neighbour m through tube t.
    void add_slot(int i, int m, int t) {
        for (int slot = 0; slot < TUBE_SLOTS; ++slot)
            if (c.NBR(i, NBR_NEIGHBOUR + slot) == 0) {
                c.NBR(i, NBR_NEIGHBOUR + slot) = m;
                c.NBR(i, NBR_TUBE + slot) = t;
                return;
            }
        FAIL() << "node " << i << " has no free slot";
    }
    void set_cell(int column, int ibound, double head) {
        s_.IBOUND()(static_cast<std::size_t>(column)) = ibound;
        s_.HNEW()(static_cast<std::size_t>(column)) = head;
    }
    std::vector<std::string> trimmed_listing() {
        std::vector<std::string> lines;
        for (const std::string& line : listing()) lines.push_back(rtrim(line));
        return lines;
    }

    ConduitData c;
};

// Hagen-Poiseuille conductance, written out here.
inline double laminar_conductance(double D, double L) {
    return 3.141592654 * PIPE_G * D * D * D * D / (128.0 * PIPE_NU * L);
}

// Turbulent flow of a full tube by fixed-point iteration of the
// Colebrook-White equation with Darcy-Weisbach head loss (dh > 0): a method
// apart from the closed form of the program.
inline double colebrook_flow(double D, double k, double L, double dh) {
    double f = 0.02;
    for (int it = 0; it < 200; ++it) {
        const double v = std::sqrt(2.0 * PIPE_G * D * dh / (f * L));
        const double Re = v * D / PIPE_NU;
        const double inv = -2.0 * std::log10(k / (3.71 * D) + 2.51 / (Re * std::sqrt(f)));
        f = 1.0 / (inv * inv);
    }
    return std::sqrt(2.0 * PIPE_G * D * dh / (f * L)) * 3.141592654 * D * D / 4.0;
}

}  // namespace pelorin::test

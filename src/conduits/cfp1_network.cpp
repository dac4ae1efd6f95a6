// The network processing of the pipe-mode read: the check, then the tube
// ends, the node coordinates and conduit elevations, the tube lengths and
// the wall roughness.
#include "conduits/cfp1_network.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "boundaries/list_package.hpp"
#include "conduits/cfp1.hpp"
#include "conduits/cfp1_lines.hpp"
#include "utilities/input_checks.hpp"
#include "utilities/stop.hpp"

namespace pelorin {
namespace {

using conduit_lines::console_text;
using conduit_lines::list_free;
using conduit_lines::list_text;

float delr(SharedData& s, int column, int row) {
    return s.DELR()(static_cast<std::size_t>((row - 1) * s.NCOL + column));
}
float delc(SharedData& s, int column, int row) {
    return s.DELC()(static_cast<std::size_t>((row - 1) * s.NCOL + column));
}

// The top and bottom of the first cell of every layer; "NONE" for an
// elevation the layer's type does not keep.
void list_layer_elevations(SharedData& s) {
    static const std::string NONE = "NONE";
    static const std::string GAP = "    ";
    list_text(s, "TOP-ARRAY / BOT-ARRAY:");
    for (int k = 1; k <= s.NLAY; ++k) {
        const std::optional<float> top = conduit_cell_top(s, 1, 1, k);
        const std::optional<float> bottom = conduit_cell_bottom(s, 1, 1, k);
        if (top && bottom)
            list_free(s, *top, GAP, *bottom);
        else if (top)
            list_free(s, *top, GAP, NONE);
        else if (bottom)
            list_free(s, NONE, GAP, *bottom);
        else
            list_free(s, NONE, GAP, NONE);
    }
}

// Distance from the outer edge of column 1 to the centre of the column along
// a row (or of row 1 to the centre of the row along a column): the first
// cell counts half, each further step the mean of the two widths. The
// widths and their means are 4-byte values, the sum is 8-byte.
template <class Width>
double distance_to_centre(int cells, Width width) {
    if (cells < 1) return 0.0;
    double d = width(1) / 2.0f;
    for (int j = 1; j <= cells - 1; ++j) d += (width(j) + width(j + 1)) / 2.0f;
    return d;
}

// Node n's elevation against its cell, each finding at the record that
// gives the elevation: below the bottom is counted and reported on the
// console; above the top stops the run at once.
void check_node_elevation(SharedData& s, const ConduitData& c, int n, int col, int row, int lay, double z,
                          int& errors) {
    const std::optional<float> bottom = conduit_cell_bottom(s, col, row, lay);
    const std::optional<float> top = conduit_cell_top(s, col, row, lay);
    const std::string place = listed_place(c.elevation_places, n);
    if (bottom && z < *bottom) {
        ++errors;
        console_text(refusal_line(place, refusal_layout("('!!ERROR. GEOMETRIC HIGHT OF CONDUIT NODE',I5,' OF',G13.6,"
                                                        "' BELOW BOTTOM OF KESTRAN LAYER AT',G13.6)",
                                                        n, z, *bottom)));
    }
    if (top && z > *top) {
        conduit_lines::refuse_on_console(
            s, place,
            "error, geohight of node " + std::to_string(n) +
                " is greater than the elevation of the top of the surrounding model cell " + std::to_string(col) +
                " " + std::to_string(row) + " " + std::to_string(lay));
    }
}

// The node elevation plus and minus half the mean diameter of its tubes; a
// tube listed in two slots counts twice.
void set_conduit_top_and_bottom(ConduitData& c) {
    for (int n = 1; n <= c.MXNODE; ++n) {
        const double z = c.GEOHIGHT(n);
        double top_sum = 0.0, bottom_sum = 0.0;
        int count = 0;
        for (int k = 1; k <= TUBE_SLOTS; ++k) {
            const int t = c.NBR(n, NBR_TUBE + k - 1);
            if (t == 0) continue;
            const double d = c.TUBE_DATA(t, 2);
            top_sum += z + d / 2.0;
            bottom_sum += z - d / 2.0;
            ++count;
        }
        c.NODE_TOP(n) = top_sum / count;
        c.NODE_BOT(n) = bottom_sum / count;
    }
}

}  // namespace

void CFP1_PROCESS_NETWORK(SharedData& s, ConduitData& c) {
    list_text(s, "PROCESSING AND CHECKING CONDUIT-NETWORK");
    CFP1_CHECK_NETWORK(s, c);
    DETERM_TUB(s, c);
    GEOCALC(s, c);
    LENGTH_CAL(s, c);
    ROUGH_CAL(s, c);
}

void DETERM_TUB(SharedData& s, ConduitData& c) {
    list_text(s, "BEGINNING CFPM1 SUBROUTINE DETERM_TUB");
    for (int t = 1; t <= c.MXTUBE; ++t) {
        c.TUBE_FLOW(t, 1) = c.TUBE_FLOW(t, 2) = 0.0;
        c.TUBE_NODES(t, 1) = c.TUBE_NODES(t, 2) = c.TUBE_NODES(t, 3) = 0;
    }
    int recorded = 0;
    for (int n = 1; n <= c.MXNODE; ++n) {
        for (int k = 1; k <= TUBE_SLOTS; ++k) {
            const int t = c.NBR(n, NBR_TUBE + k - 1);
            if (t == 0 || c.TUBE_NODES(t, 1) != 0) continue;
            c.TUBE_NODES(t, 1) = t;
            c.TUBE_NODES(t, 2) = n;
            c.TUBE_NODES(t, 3) = c.NBR(n, NBR_NEIGHBOUR + k - 1);
            ++recorded;
        }
    }
    if (recorded != c.MXTUBE) console_text("    Mistake by tube determination!");
}

void GEOCALC(SharedData& s, ConduitData& c) {
    list_text(s, "BEGINNING CFPM1 SUBROUTINE GEOCALC THAT CALCULATES XYZ COORDINATES OF NODES");
    list_layer_elevations(s);
    list_text(s, " NODE   COLUMN    ROW    LAY      X         Y            Z      ");
    int errors = 0;
    for (int n = 1; n <= c.MXNODE; ++n) {
        const int col = c.NBR(n, 2), row = c.NBR(n, 3), lay = c.NBR(n, 4);
        const double z = c.GEOHIGHT(n);
        const double x = distance_to_centre(col, [&](int j) { return delr(s, j, row); });
        const double y = distance_to_centre(row, [&](int i) { return delc(s, col, i); });
        c.NODE_XYZ(n, 1) = n;
        c.NODE_XYZ(n, 2) = x;
        c.NODE_XYZ(n, 3) = y;
        c.NODE_XYZ(n, 4) = z;
        write_listing(s, "(4I7,4X,3G12.6)", n, col, row, lay, x, y, shown_elevation(c, n));
        check_node_elevation(s, c, n, col, row, lay, z, errors);
    }
    if (errors > 0) {
        list_text(s, " ERRORS IN CONDUIT INPUT FILE. PROGRAM STOPS");
        stop_run(EXIT_INPUT_ERROR, "conduit nodes below the bottom of their cells");
    }
    set_conduit_top_and_bottom(c);
}

void LENGTH_CAL(SharedData& s, ConduitData& c) {
    list_text(s, "");
    list_text(s, "BEGINNING CFPM1 LENGTH_CAL SUBROUTINE");
    for (int t = 1; t <= c.MXTUBE; ++t) {
        const int b = c.TUBE_NODES(t, 2), e = c.TUBE_NODES(t, 3);
        const int cb = c.NBR(b, 2), ce = c.NBR(e, 2);
        const int rb = c.NBR(b, 3), re = c.NBR(e, 3);
        // The end cells count half, each with its width in its own node's
        // row (column); the cells between count whole, with the mean of
        // their widths in the two rows (columns).
        double dx = 0.0;
        if (cb != ce) {
            dx = (delr(s, cb, rb) + delr(s, ce, re)) / 2.0f;
            for (int j = std::min(cb, ce) + 1; j < std::max(cb, ce); ++j) dx += (delr(s, j, rb) + delr(s, j, re)) / 2.0f;
        }
        double dy = 0.0;
        if (rb != re) {
            dy = (delc(s, cb, rb) + delc(s, ce, re)) / 2.0f;
            for (int i = std::min(rb, re) + 1; i < std::max(rb, re); ++i) dy += (delc(s, cb, i) + delc(s, ce, i)) / 2.0f;
        }
        const double dz = std::abs(c.NODE_XYZ(e, 4) - c.NODE_XYZ(b, 4));
        c.TUBE_DATA(t, 3) = std::sqrt(dx * dx + dy * dy + dz * dz) * c.TORTUOSITY(t);
        if (c.TUBE_DATA(t, 3) < 1e-30) list_free(s, "WARNING!! TUBE ", t, " HAS LENGTH ZERO !!");
    }
}

std::vector<int> CFP1_NETWORK_PARTS(const ConduitData& c, int& part_count) {
    const auto n = static_cast<std::size_t>(std::max(c.MXNODE, 0));
    // Union of the two ends of every tube slot, each set named by a root.
    std::vector<std::size_t> root(n);
    for (std::size_t i = 0; i < n; ++i) root[i] = i;
    const auto find = [&root](std::size_t i) {
        while (root[i] != i) i = root[i] = root[root[i]];
        return i;
    };
    for (int i = 1; i <= c.MXNODE; ++i) {
        for (int k = 0; k < TUBE_SLOTS; ++k) {
            const int m = c.NBR(i, NBR_NEIGHBOUR + k);
            if (m < 1 || m > c.MXNODE || c.NBR(i, NBR_TUBE + k) == 0) continue;
            const std::size_t a = find(static_cast<std::size_t>(i - 1)), b = find(static_cast<std::size_t>(m - 1));
            root[std::max(a, b)] = std::min(a, b);
        }
    }
    std::vector<int> part(n, 0);
    part_count = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t r = find(i);
        part[i] = r == i ? ++part_count : part[r];
    }
    return part;
}

std::string conduit_node_list(const std::vector<int>& nodes) {
    constexpr std::size_t SHOWN = 20;
    if (nodes.size() == 1) return "NODE " + std::to_string(nodes[0]);
    std::string text = "NODES";
    const std::size_t shown = std::min(nodes.size(), SHOWN);
    for (std::size_t k = 0; k < shown; ++k) {
        const bool last = k + 1 == shown && shown == nodes.size();
        text += k == 0 ? " " : last ? " AND " : ", ";
        text += std::to_string(nodes[k]);
    }
    if (shown < nodes.size()) text += " AND " + std::to_string(nodes.size() - shown) + " MORE";
    return text;
}

void ROUGH_CAL(SharedData& s, ConduitData& c) {
    list_text(s, "BEGINNING CFPM1 ROUGH_CAL SUBROUTINE");
    for (int t = 1; t <= c.MXTUBE; ++t)
        if (c.ROUGH_INPUT(t) < 0.0) c.TUBE_DATA(t, 4) = std::abs(c.ROUGH_INPUT(t)) * c.TUBE_DATA(t, 2);
}

}  // namespace pelorin

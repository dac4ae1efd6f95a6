// The Newton terms of the overland rows, against an independent Jacobian:
// the central difference of the residual r(h) = NR_A(h) h - NR_RHS(h) that
// the overland formulation builds at perturbed heads, and against values by
// hand at the edges (activity, grid shape, schemes, the link).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "basic/slots.hpp"
#include "newton/nr_olf_derivatives.hpp"
#include "overland/overland_rows_fixture.hpp"

namespace pelorin::test {
namespace test_nr_olf_derivatives_test {

constexpr double TIE = 1.0000000200408773e20;

class NrOlfDerivatives : public OverlandRowsTest {
public:
    // The overland define step, then room for the per-node derivative in X
    // (KRSILOL 0) or the per-side array (otherwise).
    void define_newton(std::vector<std::pair<int, std::string>> options, int ncol, int nrow, int nlay = 1) {
        define(std::move(options), ncol, nrow, nlay, 3 * ncol * nrow);
        s_.NR_FLAG = 1;
        s_.OLF_NODE_KR_DERIVATIVE_AT = extra_at;
        if (s_.KRSILOL != 0) s_.OKROHSIL.assign(static_cast<std::size_t>(4 * n), 0.0);
    }
    // The rows of the formulation at the present heads (grid rows empty).
    void formulate_all() {
        std::fill(s_.NR_A.begin(), s_.NR_A.end(), 0.0);
        for (int i = 1; i <= s_.TOTAL_NODE_COUNT; ++i) s_.NR_RHS()(static_cast<std::size_t>(i)) = 0.0;
        OLF1_FORMULATE(s_, p, infiltration, recharge);
    }
    void newton() { NR_OLF_DERIVATIVES(s_, p, infiltration); }
    std::vector<double> residuals() {
        std::vector<double> r;
        for (int i = 1; i <= s_.TOTAL_NODE_COUNT; ++i) r.push_back(residual(i));
        return r;
    }
    // Entries (position, column) of row i.
    std::vector<std::pair<int, int>> row(int i) const {
        std::vector<std::pair<int, int>> e;
        for (int q = s_.NR_IA[static_cast<std::size_t>(i - 1)]; q < s_.NR_IA[static_cast<std::size_t>(i)]; ++q)
            e.emplace_back(q, s_.NR_JA[static_cast<std::size_t>(q - 1)]);
        return e;
    }
    std::vector<double> matrix() const { return s_.NR_A; }
    std::vector<double> right_hand_sides() {
        std::vector<double> b;
        for (int i = 1; i <= s_.TOTAL_NODE_COUNT; ++i) b.push_back(rhs(i));
        return b;
    }
    // The overland list of analytic infiltration with every node listed
    // (its map in the room after the derivative), slot 27 on.
    void list_every_node_for_infiltration() {
        s_.iunit(slots::PRL) = 1;
        infiltration.overland.map_size = n;
        infiltration.overland.MAP_AT = extra_at + 2 * n;
        for (auto& e : infiltration.overland.MAP(s_)) e = 1;
    }
    // Every entry and right-hand side 0 (the rows then hold the Newton terms alone).
    void clear_system() {
        std::fill(s_.NR_A.begin(), s_.NR_A.end(), 0.0);
        for (int i = 1; i <= s_.TOTAL_NODE_COUNT; ++i) s_.NR_RHS()(static_cast<std::size_t>(i)) = 0.0;
    }
};

// The depth fraction f(s) = s^(2 (1 - s)) and its slope df/ds for 0 < s < 1.
double fraction(double s) { return std::pow(s, 2.0 * (1.0 - s)); }
double fraction_slope(double s) { return fraction(s) * (2.0 * (1.0 - s) / s - 2.0 * std::log(s)); }
// Manning's relative conductance a^(5/3) (4-byte 2/3) and its slope.
constexpr double E = 0.6666666865348816;
double kr(double a) { return std::pow(a, E) * a; }
double kr_slope(double a) { return (1.0 + E) * std::pow(a, E); }

// A 3 x 3 grid over one layer of active cells, the bed falling by 0.05 per
// node along one direction (rill 0.02, bed conductance 0.01): depths 0.1,
// 0.06 and 0.012 along it, so the last line of nodes stands in the band of
// the depth fraction below its land surface (no conductance of its own) and
// takes the flow of the line above. Across the slope every head is the same,
// so the transverse slopes of the gradient factors are 0 and the face flows
// depend on the heads of their own two nodes only (the faces across the
// slope carry no flow and sit at their upstream switch: their entries
// between the two nodes are left out of the comparison). The cells lie far below
// the surface except under the last line, where one stands above its node
// within the band (the link then follows the cell's head). One node is
// fixed and one inactive. Manning (and the laminar law with its stored
// discharges), ISCHEME 1, IMPGOL 1: every switch (depth, band, upstream) is
// at least 0.004 away.
TEST_F(NrOlfDerivatives, OverlandRowsAreTheCentralDifferenceJacobianAndKeepTheirResidual) {
    struct Case {
        const char* name;
        bool along_x;
        const char* krsilol;
        const char* law;
    };
    for (const Case c : {Case{"slope along x, KRSILOL 0", true, "0", "0"}, Case{"slope along x, KRSILOL 1", true, "1", "0"},
                         Case{"slope along y, KRSILOL 0", false, "0", "0"}, Case{"slope along y, KRSILOL 1", false, "1", "0"},
                         Case{"laminar Darcy-Weisbach from the stored discharges", true, "0", "3"}}) {
        SCOPED_TRACE(c.name);
        define_newton({{6, c.law}, {9, "1"}, {11, "1"}, {13, c.krsilol}}, 3, 3);
        s_.KITER = 2;   // the friction factors of the stored discharges, as in every later iteration
        // Overland node at position `along` down the slope and `across` it.
        auto node = [&](int along, int across) { return c.along_x ? (across - 1) * 3 + along : (along - 1) * 3 + across; };
        const double depth[3] = {0.1, 0.06, 0.012};
        for (int along = 1; along <= 3; ++along)
            for (int across = 1; across <= 3; ++across) {
                const int k = node(along, across);
                plane(OLF_PLANE_BED, k) = 1.0 - 0.05 * (along - 1);
                plane(OLF_PLANE_RILL, k) = 0.02;
                plane(OLF_PLANE_BED_CONDUCTANCE, k) = 0.01;
                head(g(k)) = plane(OLF_PLANE_BED, k) + depth[along - 1];
                head(k) = 0.5;
            }
        head(node(3, 2)) = plane(OLF_PLANE_BED, node(3, 2)) + 0.016;
        activity(node(2, 1)) = -1;
        activity(node(1, 3)) = 0;
        build();

        formulate_all();
        const std::vector<double> before = residuals();
        newton();
        const std::vector<double> after = residuals();
        const std::vector<double> jacobian = matrix();
        for (int i = 1; i <= s_.TOTAL_NODE_COUNT; ++i)
            EXPECT_NEAR(after[i - 1], before[i - 1], 1e-12 * (1.0 + std::fabs(before[i - 1]))) << "row " << i;

        // Rows with equations of their own: active overland nodes and cells.
        std::vector<int> rows;
        for (int i = 1; i <= s_.TOTAL_NODE_COUNT; ++i)
            if (i <= s_.SUBSURFACE_NODE_COUNT || activity(i - s_.SUBSURFACE_NODE_COUNT) > 0) rows.push_back(i);
        const double step = 1e-4;
        int compared = 0;
        for (int j = 1; j <= s_.TOTAL_NODE_COUNT; ++j) {
            const double kept = head(j);
            head(j) = kept + step;
            formulate_all();
            const std::vector<double> up = residuals();
            head(j) = kept - step;
            formulate_all();
            const std::vector<double> down = residuals();
            head(j) = kept;
            for (const int i : rows)
                for (const auto& [q, column] : row(i)) {
                    // Across the slope two nodes stand at the same head: the
                    // upstream choice switches there, and a central
                    // difference of the face flow there is no derivative.
                    const bool both_overland = i > s_.SUBSURFACE_NODE_COUNT && j > s_.SUBSURFACE_NODE_COUNT;
                    if (column != j || (i != j && both_overland && std::fabs(head(i) - head(j)) < 2.0 * step)) continue;
                    const double expected = (up[i - 1] - down[i - 1]) / (2.0 * step);
                    const double got = jacobian[static_cast<std::size_t>(q - 1)];
                    EXPECT_NEAR(got, expected, 1e-3 * std::fabs(expected) + 1e-12) << "row " << i << " column " << j;
                    ++compared;
                }
        }
        EXPECT_GT(compared, 40);
    }
}

// Two nodes in a row, bed 0, rill 0.001, static face factor 20 (Manning
// 0.05 on cells of 10): node 1 0.1 above its land surface, node 2 lower.
// One row: the gradient factor is 1 / sqrt(|dh| / 10); node 1 is upstream.
TEST_F(NrOlfDerivatives, FaceTermsAtTheEdges) {
    struct Case {
        const char* name;
        std::vector<std::pair<int, std::string>> options;
        int first, second;   // IBOUNDOL of the two nodes
        double h2;           // head of node 2
    };
    const double L = 0.001, h1 = L + 0.1;
    const Case cases[] = {
        {"an inactive node: no terms in either row", {{9, "1"}}, 1, 0, L + 0.05},
        {"node 1 fixed: its row stays, node 2's row takes the slope by the fixed head", {{9, "1"}}, -1, 1, L + 0.05},
        {"ISCHEME 0, node 2 far below its land surface: slope 1e-11, then the empty-row tie", {}, 1, 1, L - 1.0},
        {"ISCHEME 1, the same: the row keeps the lagged terms (diagonal would fall to 0)", {{9, "1"}}, 1, 1, L - 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        define_newton(c.options, 2, 1);
        activity(1) = c.first;
        activity(2) = c.second;
        build();
        head(g(1)) = h1;
        head(g(2)) = c.h2;
        formulate_all();
        const std::vector<double> A0 = matrix(), b0 = right_hand_sides();
        const double T = a(g(1), g(2));   // the lagged conductance of the face
        newton();
        const std::vector<double> b1 = right_hand_sides();
        auto row_unchanged = [&](int i) {
            for (const auto& [q, column] : row(i))
                EXPECT_EQ(s_.NR_A[static_cast<std::size_t>(q - 1)], A0[static_cast<std::size_t>(q - 1)])
                    << "row " << i << " column " << column;
            EXPECT_EQ(b1[static_cast<std::size_t>(i - 1)], b0[static_cast<std::size_t>(i - 1)]) << "row " << i;
        };
        if (c.second == 0) {
            EXPECT_EQ(matrix(), A0);
            EXPECT_EQ(b1, b0);
            continue;
        }
        const double a1 = h1 - L, dh = h1 - c.h2;
        // By hand: T = k1 G C, k1' = the relative conductance's slope at a1.
        EXPECT_NEAR(T, kr(a1) * 20.0 / std::sqrt(std::fabs(std::max(c.h2, L) - h1) / 10.0), 1e-12 * T);
        if (c.first < 0) {
            row_unchanged(g(1));
            // Q = T (h2 - h1) into node 1 with T = k1(h1) G C: S = dQ/dh1 =
            // -C (h1 - h2) k1' G - T; row 2 takes -S by h1, keeps -T on
            // its diagonal (f = 0, IMPGOL 0) and stays at its residual.
            const double S = -T / kr(a1) * dh * kr_slope(a1) - T;
            EXPECT_NEAR(a(g(2), g(1)), -S, 1e-5 * std::fabs(S));
            EXPECT_NEAR(a(g(2), g(2)), -T, 1e-12 * T);
            continue;
        }
        if (c.options.empty()) {
            // Node 2's effective head rises with slope 1e-11 only: that is
            // all row 1 keeps by h2. Row 2's Newton diagonal would be
            // -1e-11 T, inside the guard of 1e-6: it keeps its lagged terms.
            const double slope = 1e-11;
            EXPECT_NEAR(a(g(1), g(2)), slope * T, 1e-4 * slope * T);
            row_unchanged(g(2));
        } else {
            // ISCHEME 1: the head is the effective head, U = T: row 1 keeps
            // T by h2 and takes S by h1; row 2 takes -S by h1 and keeps -T.
            const double S = -T / kr(a1) * dh * kr_slope(a1) - T;
            EXPECT_NEAR(a(g(1), g(1)), S, 1e-5 * std::fabs(S));
            EXPECT_NEAR(a(g(1), g(2)), T, 1e-12 * T);
            EXPECT_NEAR(a(g(2), g(1)), -S, 1e-5 * std::fabs(S));
            EXPECT_NEAR(a(g(2), g(2)), -T, 1e-12 * T);
        }
    }
}

// Rows without a diagonal (here: cleared by hand, no faces) are tied at
// their heads whatever the node's activity: by 1e20 with ISCHEME 0, else by 1.
TEST_F(NrOlfDerivatives, EmptyRowsAreTiedAtTheirHeads) {
    struct Case {
        const char* name;
        const char* ischeme;
        int activity;
        double tie;
    };
    for (const Case c : {Case{"ISCHEME 0", "0", 1, TIE}, Case{"ISCHEME 1", "1", 1, 1.0},
                         Case{"ISCHEME 2 (decoupled)", "2", 1, 1.0}, Case{"an inactive node, ISCHEME 0", "0", 0, TIE}}) {
        SCOPED_TRACE(c.name);
        define_newton({{9, c.ischeme}}, 1, 1);
        activity(1) = c.activity;
        build();
        head(g(1)) = 3.25;
        clear_system();
        newton();
        EXPECT_EQ(a(g(1), g(1)), -c.tie);
        EXPECT_EQ(rhs(g(1)), -c.tie * 3.25);
    }
}

// With KRSILOL set the derivative of each side with a neighbour is written;
// a side at the grid's edge keeps what it held. A grid of one row has no
// faces between rows, one of one column none within rows.
TEST_F(NrOlfDerivatives, SideDerivativesOnlyTowardsNeighbours) {
    struct Case {
        const char* name;
        int ncol, nrow;
    };
    for (const Case c : {Case{"one row of three", 3, 1}, Case{"one column of three", 1, 3}}) {
        SCOPED_TRACE(c.name);
        define_newton({{9, "1"}, {13, "2"}}, c.ncol, c.nrow);
        build();
        depths({0.3, 0.2, 0.1});
        formulate_all();
        std::fill(s_.OKROHSIL.begin(), s_.OKROHSIL.end(), 7.0);
        newton();
        for (int k = 1; k <= 3; ++k)
            for (int side = 1; side <= 4; ++side) {
                const bool x_side = side <= 2;
                const bool along_line = x_side == (c.nrow == 1);
                const bool at_edge = (side % 2 == 1) ? k == 3 : k == 1;
                const double got = s_.OKROHSIL[static_cast<std::size_t>((side - 1) * 3 + k - 1)];
                SCOPED_TRACE("node " + std::to_string(k) + " side " + std::to_string(side));
                if (!along_line || at_edge) {
                    EXPECT_EQ(got, 7.0);
                } else {
                    const double depth = 0.3 - 0.1 * (k - 1) - 0.001;
                    EXPECT_NEAR(got, kr_slope(depth), 1e-5 * kr_slope(depth));
                }
            }
    }
}

// The link of one node over bed 10 (rill 0.2, bed conductance 0.5) to its
// cell, the system cleared before the Newton terms so that the rows hold
// them alone. With the higher head H in the band, F(H) = f((H - 10) / 0.2)
// (half the rill height as d), Q = (hg - hs) 0.5 w into the node; the
// derivative F' Q goes by the higher head's node: the overland row takes
// +F' Q, the cell row -F' Q.
TEST_F(NrOlfDerivatives, LinkTermsByTheHigherHead) {
    struct Case {
        const char* name;
        std::vector<std::pair<int, std::string>> options;
        double hs, hg;
        int node_activity, cell_activity;
        bool listed;     // the node in the analytic-infiltration list (slot 27 on)
        bool expected;   // a derivative term is expected
    };
    const Case cases[] = {
        {"the node higher, in the band", {{9, "1"}}, 10.12, 9.0, 1, 1, false, true},
        {"the cell higher, in the band", {{9, "1"}}, 10.02, 10.15, 1, 1, false, true},
        {"IOLWADI 1: scaled by the wetted fraction", {{9, "1"}, {14, "1"}}, 10.12, 9.0, 1, 1, false, true},
        {"equal heads: no flow, no term", {{9, "1"}}, 10.1, 10.1, 1, 1, false, false},
        {"the node fixed: only the cell row", {{9, "1"}}, 10.12, 9.0, -1, 1, false, true},
        {"the cell fixed: only the overland row", {{9, "1"}}, 10.12, 9.0, 1, -1, false, true},
        {"the node inactive: nothing", {{9, "1"}}, 10.12, 9.0, 0, 1, false, false},
        {"listed for analytic infiltration: nothing", {{9, "1"}}, 10.12, 9.0, 1, 1, true, false},
        {"ISCHEME 0: nothing", {}, 10.12, 9.0, 1, 1, false, false},
        {"ISCHEME 2: nothing", {{9, "2"}}, 10.12, 9.0, 1, 1, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        define_newton(c.options, 1, 1);
        plane(OLF_PLANE_BED, 1) = 10.0;
        plane(OLF_PLANE_RILL, 1) = 0.2;
        plane(OLF_PLANE_BED_CONDUCTANCE, 1) = 0.5;
        build();
        activity(1) = c.node_activity;
        cell_activity(1) = c.cell_activity;
        if (c.listed) list_every_node_for_infiltration();
        head(g(1)) = c.hs;
        head(1) = c.hg;
        clear_system();
        newton();
        const bool node_higher = c.hs >= c.hg;
        const double H = node_higher ? c.hs : c.hg;
        const double w = c.options.size() > 1 ? (c.hs - 10.0) / (c.hs - c.hg) : 1.0;
        const double FQ = c.expected ? fraction_slope((H - 10.0) / 0.2) / 0.2 * (c.hg - c.hs) * 0.5 * w : 0.0;
        const double tol = 1e-5 * std::fabs(FQ) + 1e-15;
        const bool node_row = c.node_activity > 0, cell_row = c.cell_activity > 0;
        const double Fs = node_higher ? FQ : 0.0, Fg = node_higher ? 0.0 : FQ;
        // The overland row: empty rows are tied by 1 (by 1e20 with ISCHEME 0).
        const double tie = c.options.empty() ? TIE : 1.0;
        const bool tied = !(node_row && Fs != 0.0);
        EXPECT_NEAR(a(g(1), g(1)), tied ? -tie : Fs, tol);
        EXPECT_NEAR(a(g(1), 1), node_row ? Fg : 0.0, tol);
        const double b = (node_row ? Fg * c.hg + Fs * c.hs : 0.0) - (tied ? tie * c.hs : 0.0);
        EXPECT_NEAR(rhs(g(1)), b, 1e-5 * std::fabs(FQ) * c.hs + 1e-12 * std::fabs(b));
        EXPECT_NEAR(a(1, g(1)), cell_row ? -Fs : 0.0, tol);
        EXPECT_NEAR(a(1, 1), cell_row ? -Fg : 0.0, tol);
        EXPECT_NEAR(rhs(1), cell_row ? -(Fs * c.hs + Fg * c.hg) : 0.0, 1e-5 * std::fabs(FQ) * c.hs + 1e-15);
    }
}

// With IBONO the pattern holds the link pairs of the cells active when it
// was built. A cell above them that becomes active later is the uppermost
// one, but its pair is missing: both rows go without the term and nothing
// is written elsewhere.
TEST_F(NrOlfDerivatives, LinkWhosePairThePatternLacksTakesNoTerm) {
    define_newton({{9, "1"}}, 1, 1, 2);
    plane(OLF_PLANE_BED, 1) = 10.0;
    plane(OLF_PLANE_RILL, 1) = 0.2;
    plane(OLF_PLANE_BED_CONDUCTANCE, 1) = 0.5;
    cell_activity(1) = 0;
    build(1);
    ASSERT_FALSE(has_entry(g(1), 1));
    ASSERT_TRUE(has_entry(g(1), 2));
    cell_activity(1) = 1;
    head(g(1)) = 10.12;
    head(1) = head(2) = 9.0;
    clear_system();
    newton();
    for (const auto& [q, column] : row(g(1)))
        if (column != g(1)) EXPECT_EQ(s_.NR_A[static_cast<std::size_t>(q - 1)], 0.0) << column;
    EXPECT_EQ(a(g(1), g(1)), -1.0);   // still empty: tied
    for (const int cell : {1, 2}) {
        for (const auto& [q, column] : row(cell)) EXPECT_EQ(s_.NR_A[static_cast<std::size_t>(q - 1)], 0.0);
        EXPECT_EQ(rhs(cell), 0.0);
    }
}

}  // namespace test_nr_olf_derivatives_test
}  // namespace pelorin::test

#pragma once
// The overland rows of the global system at routine level: NCOL x NROW
// overland nodes over NLAY layers of cells, every plane, head and activity
// set by the test, the pattern built as the read pass builds it. Defaults:
// DELR = DELC = 10, bed 0, Manning n 0.05 in both directions, bed
// conductance 0, rill height 0.001, obstruction height 1e-9, every node and
// cell active, a steady period, DELT 1, KITER 1, NR_PERTURBATION 1e-6.
#include <string>
#include <utility>
#include <vector>

#include "basic/slots.hpp"
#include "boundaries/rsf4.hpp"
#include "newton/global_system.hpp"
#include "overland/ifl1.hpp"
#include "overland/olf1.hpp"
#include "overland/olf1_depth_functions.hpp"
#include "overland/olf1_formulate.hpp"
#include "overland_fixture.hpp"

namespace pelorin::test {

class OverlandRowsTest : public UtilitiesTest {
public:
    // The option record's fields as overrides of: one source, one boundary,
    // no units, no evaporation, Manning, g 9.81, viscosity 1e-6, ISCHEME 0,
    // IVPAROL 0, IMPGOL 0, IOBKROL 0, KRSILOL 0, IOLWADI 0.
    void define(std::vector<std::pair<int, std::string>> overrides, int ncol, int nrow, int nlay = 1,
                int extra_x = 0) {
        std::vector<std::string> f = {"1", "1", "0", "0", "0", "0", "9.81", "1.0E-6", "0", "0", "0", "0", "0", "0"};
        for (const auto& [i, v] : overrides) f[static_cast<std::size_t>(i - 1)] = v;
        s_ = SharedData{};
        p = OverlandPackage{};
        s_.NCOL = ncol;
        s_.NROW = nrow;
        s_.NLAY = nlay;
        n = ncol * nrow;
        s_.SUBSURFACE_NODE_COUNT = n * nlay;
        s_.OLF_NODE_COUNT = n;
        s_.TOTAL_NODE_COUNT = n * nlay + n;
        s_.MXITER = 40;
        const int total = s_.TOTAL_NODE_COUNT;
        s_.HNEW_AT = s_.ws.reserve_x_double(total);
        s_.HOLD_AT = s_.ws.reserve_x_double(total);
        s_.IBOUND_AT = s_.ws.reserve_x(total);
        s_.IBOUND_OLF_AT = s_.IBOUND_AT + s_.SUBSURFACE_NODE_COUNT;
        s_.DELR_AT = s_.ws.reserve_x(n);
        s_.DELC_AT = s_.ws.reserve_x(n);
        s_.NR_RHS_AT = s_.ws.reserve_x_double(total);
        s_.BUFF_AT = s_.ws.reserve_x(s_.SUBSURFACE_NODE_COUNT);
        extra_at = s_.ws.reserve_x(extra_x);
        input_on(OLF_UNIT, "model.olf", "OVERLAND ROWS TEST\n" + option_record(f));
        s_.iunit(slots::OLF) = OLF_UNIT;
        OLF1_ALLOCATE(s_, p);
        s_.ws.X.assign(static_cast<std::size_t>(s_.ws.X_NEXT_FREE) + 10, 0.0f);
        for (auto& v : s_.DELR()) v = 10.0f;
        for (auto& v : s_.DELC()) v = 10.0f;
        for (auto& b : s_.IBOUND()) b = 1;
        for (int k = 1; k <= n; ++k) {
            plane(OLF_PLANE_ROUGHNESS_X, k) = 0.05;
            plane(OLF_PLANE_ROUGHNESS_Y, k) = 0.05;
            plane(OLF_PLANE_RILL, k) = 0.001;
            plane(OLF_PLANE_OBSTRUCTION, k) = static_cast<double>(1e-9f);
        }
        p.OLF_DW_MIN_DISCHARGE = 1.0e-10f;
        for (float& q : p.OLF_DW_FACTOR(s_)) q = p.OLF_DW_MIN_DISCHARGE;
        s_.ISS = 1;
        s_.DELT = 1.0;
        s_.KITER = 1;
        s_.NR_PERTURBATION = 1.0e-6f;
    }
    // The face factors and the pattern, from the activity set by the test.
    void build(int ibono = 0) {
        OLF1_FRICTION_COEFFS(s_, p);
        s_.IBONO = ibono;
        UTIL_NR_BUILD_STRUCTURE(s_);
    }
    // One formulation after a load of the grid rows (conductances 0).
    void formulate() {
        std::fill(s_.NR_A.begin(), s_.NR_A.end(), 0.0);
        OLF1_FORMULATE(s_, p, infiltration, recharge);
    }

    DoubleRef plane(int pl, int k) { return s_.OLF_STATIC_PLANE(pl)(static_cast<std::size_t>(k)); }
    std::int32_t& activity(int k) { return s_.IBOUND()(static_cast<std::size_t>(s_.SUBSURFACE_NODE_COUNT + k)); }
    std::int32_t& cell_activity(int c) { return s_.IBOUND()(static_cast<std::size_t>(c)); }
    // Global node of overland node k.
    int g(int k) const { return s_.SUBSURFACE_NODE_COUNT + k; }
    DoubleRef head(int node) { return s_.HNEW()(static_cast<std::size_t>(node)); }
    DoubleRef old_head(int node) { return s_.HOLD()(static_cast<std::size_t>(node)); }
    // Every head of the overland nodes := bed + depth.
    void depths(const std::vector<double>& d) {
        for (int k = 1; k <= n; ++k)
            head(g(k)) = plane(OLF_PLANE_BED, k) + d[static_cast<std::size_t>(k - 1)];
    }
    // NR_A(i, j), 0 when the pattern holds no such entry.
    double a(int i, int j) const {
        int q = 0;
        UTIL_NR_FIND_ENTRY(i, j, one_based(s_.NR_JA), one_based(s_.NR_IA), q);
        return q == 0 ? 0.0 : s_.NR_A[static_cast<std::size_t>(q - 1)];
    }
    bool has_entry(int i, int j) const {
        int q = 0;
        UTIL_NR_FIND_ENTRY(i, j, one_based(s_.NR_JA), one_based(s_.NR_IA), q);
        return q != 0;
    }
    double rhs(int i) { return s_.NR_RHS().get(static_cast<std::size_t>(i)); }
    // The flow into node i of its row's terms at the present heads:
    // sum_j NR_A(i, j) h(j) - NR_RHS(i) with the diagonal's share included.
    double residual(int i) {
        double r = -rhs(i);
        for (int q = s_.NR_IA[static_cast<std::size_t>(i - 1)]; q < s_.NR_IA[static_cast<std::size_t>(i)]; ++q)
            r += s_.NR_A[static_cast<std::size_t>(q - 1)] * head(s_.NR_JA[static_cast<std::size_t>(q - 1)]);
        return r;
    }

    int n = 0;
    int extra_at = 1;   // start of the room reserved for the test's own arrays in X
    OverlandPackage p;
    InfiltrationPackage infiltration;   // off unless a test turns slot 27 on
    RechargePackage recharge;           // off unless a test turns slot 8 on
};

}  // namespace pelorin::test

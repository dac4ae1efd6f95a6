// The Newton terms of the grid. Tables of the cell derivatives, the face
// terms and the bore terms worked out by hand; and the check against an
// independent derivative: the flow package recomputes its face
// conductances at heads moved up and down by a small step, and the central
// difference of the face flows must give the Newton additions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "aquifer/bcf4.hpp"
#include "basic/bas5.hpp"
#include "newton/global_system.hpp"
#include "newton/nr_gw_jacobian.hpp"
#include "newton_models.hpp"
#include "support/flow_model_run.hpp"

namespace pelorin::test {
namespace {

constexpr double TEN_TO_MINUS_10 = 1.000000013351432e-10;   // the 4-byte 1e-10, widened

// A model run through the define and read passes, heads set.
struct Started {
    FlowModelRun m;
    explicit Started(const NewtonModel& model)
        : m("tests/models/frame", [&](const std::filesystem::path& dir) { model.write(dir); }) {
        m.start({"3", "n.nam"});
    }
    SharedData& s() { return m.s; }
};

// ---------------------------------------------------------------- cell derivatives

TEST(GroundwaterNewtonTerms, CellDerivativesOfConvertibleLayers) {
    // Layer 1 of type 1 (bottom 20), layer 2 of type 3 (top 10, bottom 0),
    // layer 3 confined; five columns.
    NewtonModel model;
    model.ncol = 5;
    model.nlay = 3;
    model.ibound = {1, 1, 1, 1, 0, 1, 1, 1, 1, 0, 1, 1, 1, 1, 1};
    model.heads = {30, 25, 21, 20.5, 0, 15, 10, 5, 1e-3, 0, 1, 1, 1, 1, 1};
    model.bcf = fields({"1", "0", "0.0", "0", "0.0", "0", "0", "0", "0", "1"}) + "310300\n" + constant(1.0) +
                constant(1.0) + constant(1.0) +
                /* layer 1 */ constant(2.0) + constant(20.0) + constant(0.1) +
                /* layer 2 */ constant(2.0) + constant(0.0) + constant(0.1) + constant(10.0) +
                /* layer 3 */ constant(50.0);
    Started run(model);
    SharedData& s = run.s();
    DoubleView h = s.HNEW(), d = s.NR_GW_CELL_DERIVATIVE();
    // Heads at and below the bottoms, and sentinels the routine must leave.
    h(9) = 0.0;
    h(10) = -1.0;
    s.IBOUND()(10) = 1;
    for (int n = 11; n <= 15; ++n) d(n) = 7.0;
    d(5) = 7.0;
    NR_GW_CELL_DERIVATIVES(s, run.m.p);
    const double tenth = static_cast<double>(1.0f / 10.0f);
    const double type1 = static_cast<double>(1.0f / (1.0e10f - 20.0f));
    const std::vector<double> expected = {type1, type1, type1, type1, 0.0,   // type 1: top taken as 1e10
                                          tenth, tenth, tenth, TEN_TO_MINUS_10, TEN_TO_MINUS_10,
                                          7.0, 7.0, 7.0, 7.0, 7.0};           // confined: untouched
    // Cell 6 lies above its top: no upper limit applies.
    for (int n = 1; n <= 15; ++n) EXPECT_EQ(d(n), expected[static_cast<std::size_t>(n - 1)]) << "cell " << n;
}

// ---------------------------------------------------------------- face terms

// A grid of two cells (a row, or a column of two layers) laid out by hand:
// full-saturation conductance 2 between them, derivatives 0.1 and 0.2.
struct TwoCells {
    SharedData s;
    explicit TwoCells(bool vertical) {
        s.NCOL = vertical ? 1 : 2;
        s.NROW = 1;
        s.NLAY = vertical ? 2 : 1;
        s.SUBSURFACE_NODE_COUNT = s.TOTAL_NODE_COUNT = 2;
        s.LAYCON[0] = s.LAYCON[1] = 3;
        s.NR_FLAG = 1;
        Workspaces& ws = s.ws;
        s.HNEW_AT = ws.reserve_x_double(2);
        s.IBOUND_AT = ws.reserve_x(2);
        s.NR_RHS_AT = ws.reserve_x_double(2);
        s.NR_GW_CELL_DERIVATIVE_AT = ws.reserve_x_double(2);
        s.COND_ROW_BASE_AT = ws.reserve_x(2);
        s.COND_COL_BASE_AT = ws.reserve_x(2);
        s.COND_VERT_BASE_AT = ws.reserve_x(2);
        ws.X.assign(static_cast<std::size_t>(ws.X_NEXT_FREE + 10), 0.0f);
        s.IBOUND()(1) = s.IBOUND()(2) = 1;
        (vertical ? s.COND_VERT_BASE() : s.COND_ROW_BASE())(1) = 2.0f;
        s.NR_GW_CELL_DERIVATIVE()(1) = 0.1;
        s.NR_GW_CELL_DERIVATIVE()(2) = 0.2;
        s.NR_IA = {1, 3, 5};
        s.NR_JA = {1, 2, 2, 1};
        s.NR_A.assign(4, 0.0);
        s.NR_NNZ = 4;
    }
    // NR_A as [A11, A12, A22, A21] and NR_RHS.
    std::vector<double> result() {
        return {s.NR_A[0], s.NR_A[1], s.NR_A[2], s.NR_A[3], s.NR_RHS()(1), s.NR_RHS()(2)};
    }
};

TEST(GroundwaterNewtonTerms, FaceTermsOfTwoCells) {
    struct Case {
        const char* name;
        bool vertical;
        int upstream, soil_code, ibound2, laycon, laycon2;
        double h1, h2;
        std::vector<double> expected;   // A11, A12, A22, A21, b1, b2
    };
    // Q = 2 (h2 - h1) = 4 with heads 10, 12.
    const Case cases[] = {
        {"central weighting shares the terms", false, 0, 0, 1, 3, 3, 10, 12, {0.2, 0.4, -0.4, -0.2, 6.8, -6.8}},
        {"upstream weighting takes the higher cell", false, 1, 0, 1, 3, 3, 10, 12, {0.0, 0.8, -0.8, 0.0, 9.6, -9.6}},
        {"upstream with the first cell higher", false, 1, 0, 1, 3, 3, 12, 10, {-0.4, 0.0, 0.0, 0.4, -4.8, 4.8}},
        {"upstream with equal heads adds nothing", false, 1, 0, 1, 3, 3, 10, 10, {0, 0, 0, 0, 0, 0}},
        {"a fixed neighbour adds nothing to its own term and keeps its row", false, 0, 0, -1, 3, 3, 10, 12,
         {0.2, 0.0, 0.0, 0.0, 2.0, 0.0}},
        {"an inactive neighbour: no face", false, 0, 0, 0, 3, 3, 10, 12, {0, 0, 0, 0, 0, 0}},
        {"a layer of type 2 takes no terms", false, 0, 0, 1, 2, 3, 10, 12, {0, 0, 0, 0, 0, 0}},
        {"a layer of type 4 takes face terms", false, 0, 0, 1, 4, 3, 10, 12, {0.2, 0.4, -0.4, -0.2, 6.8, -6.8}},
        {"vertical face with soil functions", true, 0, 1, 1, 3, 3, 10, 12, {0.2, 0.4, -0.4, -0.2, 6.8, -6.8}},
        {"vertical face to a fixed cell: its term without activity test", true, 0, 1, -1, 3, 3, 10, 12,
         {0.2, 0.4, 0.0, 0.0, 6.8, 0.0}},
        {"no vertical terms with the pseudo-soil curve", true, 0, 0, 1, 3, 3, 10, 12, {0, 0, 0, 0, 0, 0}},
        {"no vertical terms below a layer of type 4", true, 0, 1, 1, 4, 3, 10, 12, {0, 0, 0, 0, 0, 0}},
        {"above a layer of type 4 only the upper cell's term", true, 0, 1, 1, 3, 4, 10, 12,
         {0.2, 0.0, 0.0, -0.2, 2.0, -2.0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TwoCells t(c.vertical);
        t.s.KR_UPSTREAM_FLAG = c.upstream;
        t.s.SOIL_FUNCTION_CODE = c.soil_code;
        t.s.IBOUND()(2) = c.ibound2;
        t.s.LAYCON[0] = c.laycon;
        t.s.LAYCON[1] = c.laycon2;
        t.s.HNEW()(1) = c.h1;
        t.s.HNEW()(2) = c.h2;
        NR_GW_NEIGHBOUR_TERMS(t.s);
        const std::vector<double> r = t.result();
        for (std::size_t i = 0; i < r.size(); ++i) EXPECT_NEAR(r[i], c.expected[i], 1e-12) << "item " << i;
    }
}

TEST(GroundwaterNewtonTerms, WellBoreTermsBetweenLayers) {
    // Two layers of type 3: layer 1 from 10 to 20, layer 2 from 0 to 10;
    // the well ends at 2 in layer 2, so the mid-cells lie 9 apart.
    struct Case {
        const char* name;
        float radius;
        double h1, h2;
        double C;
    };
    const double pi = 3.1415927410125732;
    const Case cases[] = {
        {"a huge radius gives the bound 1e7", 100.0f, 15.0, 5.0, 1.0e7},
        {"a small radius: FCONST pi r^4 / 9", 0.5f, 15.0, 5.0,
         static_cast<double>(2.0f * 0.25f) * pi * 0.25 / 9.0},
        {"the lower cell upstream", 0.5f, 4.0, 6.0, static_cast<double>(2.0f * 0.25f) * pi * 0.25 / 9.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TwoCells t(true);
        t.s.NTOP = t.s.NBOT = 2;
        t.s.TOP_AT = t.s.ws.reserve_x(2);
        t.s.BOTTOM_AT = t.s.ws.reserve_x(2);
        t.s.ws.X.resize(static_cast<std::size_t>(t.s.ws.X_NEXT_FREE + 10), 0.0f);
        t.s.TOP()(1) = 20.0f;
        t.s.TOP()(2) = 10.0f;
        t.s.BOTTOM()(1) = 10.0f;
        t.s.BOTTOM()(2) = 0.0f;
        t.s.HNEW()(1) = c.h1;
        t.s.HNEW()(2) = c.h2;
        const FracturedWellBore well{1, 2, 1, 1, 2.0f, c.radius};
        NR_FWL_WELLBORE_TERMS(t.s, std::span<const FracturedWellBore>(&well, 1), 2.0f);
        // The slope of the pseudo-soil curve in its straight part, over the
        // thickness: 1.002024088673604/10 in the upper cell, /8 in the lower.
        const double Q = c.C * (c.h2 - c.h1);
        const bool upper_upstream = c.h1 > c.h2;
        const double G = upper_upstream ? Q * 1.002024088673604 / 10.0 : 0.0;
        const double E = upper_upstream ? 0.0 : Q * 1.002024088673604 / 8.0;
        const double P = E * c.h2 + G * c.h1;
        const std::vector<double> expected = {G, E, -E, -G, P, -P};
        const std::vector<double> r = t.result();
        for (std::size_t i = 0; i < r.size(); ++i)
            EXPECT_NEAR(r[i], expected[i], 1e-6 * std::fabs(Q) + 1e-12) << "item " << i;
    }
}

// ---------------------------------------------------------------- against the flow package

enum class Face { Row, Column, Vertical };
struct FaceOf {
    int n, m;
    Face kind;
};

// The faces of the grid between cells that are both not inactive.
std::vector<FaceOf> faces_of(SharedData& s) {
    std::vector<FaceOf> faces;
    const View<std::int32_t> ib = s.IBOUND();
    const int nc = s.NCOL, nrc = nc * s.NROW;
    for (int k = 1; k <= s.NLAY; ++k)
        for (int i = 1; i <= s.NROW; ++i)
            for (int j = 1; j <= nc; ++j) {
                const int n = s.node(k, i, j);
                if (ib(n) == 0) continue;
                if (j < nc && ib(n + 1) != 0) faces.push_back({n, n + 1, Face::Row});
                if (i < s.NROW && ib(n + nc) != 0) faces.push_back({n, n + nc, Face::Column});
                if (k < s.NLAY && ib(n + nrc) != 0) faces.push_back({n, n + nrc, Face::Vertical});
            }
    return faces;
}

// The flow package's formulation at the present heads (the saturations
// first updated from them), and its face conductances.
std::vector<double> face_conductances(FlowModelRun& m, const std::vector<FaceOf>& faces) {
    SharedData& s = m.s;
    if (s.SATURATION_FLAG == 1) BCF4_UPDATE_SATURATION(s, m.p, CellElevations::Flow);
    BAS5_FORMULATE(s);
    BCF4_FORMULATE(s, m.p);
    std::vector<double> c;
    for (const FaceOf& f : faces) {
        const View<float> array = f.kind == Face::Row ? s.COND_ROW() : f.kind == Face::Column ? s.COND_COL() : s.COND_VERT();
        c.push_back(array(f.n));
    }
    return c;
}

struct JacobianCheck {
    int compared = 0;        // entries with a nonzero expected addition
    double worst = 0.0;      // largest |addition - expected| / scale among them
};

// The Newton additions at the model's heads against the central difference
// (step eps) of the face flows; and the Newton-update identity.
JacobianCheck check_against_flow_package(const NewtonModel& model, double eps) {
    Started run(model);
    FlowModelRun& m = run.m;
    SharedData& s = m.s;
    const std::vector<FaceOf> faces = faces_of(s);
    const View<std::int32_t> ib = s.IBOUND();
    DoubleView h = s.HNEW();

    // The Newton additions.
    face_conductances(m, faces);
    UTIL_NR_LOAD_GW_COEFFICIENTS(s);
    const std::vector<double> A0 = s.NR_A;
    std::vector<double> b0;
    for (int k = 1; k <= s.TOTAL_NODE_COUNT; ++k) b0.push_back(s.NR_RHS()(k));
    UTIL_NR_GW_JACOBIAN(s, m.p);

    // The derivative of every face conductance by the head of each of its cells.
    std::map<std::pair<int, int>, double> dC;   // (face index, cell) -> dC/dh
    double largest_C = 0.0;
    for (double c : face_conductances(m, faces)) largest_C = std::max(largest_C, std::fabs(c));
    for (int x = 1; x <= s.SUBSURFACE_NODE_COUNT; ++x) {
        if (ib(x) == 0) continue;
        const double hx = h(x);
        h(x) = hx + eps;
        const std::vector<double> up = face_conductances(m, faces);
        h(x) = hx - eps;
        const std::vector<double> down = face_conductances(m, faces);
        h(x) = hx;
        for (std::size_t f = 0; f < faces.size(); ++f)
            if (faces[f].n == x || faces[f].m == x) dC[{static_cast<int>(f), x}] = (up[f] - down[f]) / (2.0 * eps);
    }
    face_conductances(m, faces);   // back to the saturations of the model's heads

    // Expected additions: row n of face (n, m) gets dC/dh_m (h_m - h_n) at
    // (n, m) and dC/dh_n (h_m - h_n) on its diagonal; a horizontal face
    // gives nothing for a cell that is not active. A diagonal sums the terms
    // of the cell's faces, which may nearly cancel: its accuracy is judged
    // against the sum of their magnitudes (`scale`).
    std::map<std::pair<int, int>, double> expected, scale;
    for (std::size_t f = 0; f < faces.size(); ++f) {
        const FaceOf& face = faces[f];
        const bool tests = face.kind != Face::Vertical;
        auto term = [&](int row, int other) {
            if (ib(row) < 1) return;
            const double dh = h(other) - h(row);
            const double off = dC[{static_cast<int>(f), other}] * dh, on = dC[{static_cast<int>(f), row}] * dh;
            if (!tests || ib(other) >= 1) {
                expected[{row, other}] += off;
                scale[{row, other}] += std::fabs(off);
            }
            expected[{row, row}] += on;
            scale[{row, row}] += std::fabs(on);
        };
        term(face.n, face.m);
        term(face.m, face.n);
    }

    JacobianCheck check;
    const double floor = 1e-7 * largest_C;
    for (int r = 1; r <= s.TOTAL_NODE_COUNT; ++r) {
        double identity = 0.0, identity_scale = 0.0;
        for (int p = s.NR_IA[r - 1]; p < s.NR_IA[r]; ++p) {
            const int c = s.NR_JA[p - 1];
            const double added = s.NR_A[p - 1] - A0[p - 1];
            identity += added * h(c);
            identity_scale += std::fabs(added * h(c));
            const auto at = expected.find({r, c});
            const double e = at == expected.end() ? 0.0 : at->second;
            const double size = at == expected.end() ? 0.0 : scale[{r, c}];
            EXPECT_LE(std::fabs(added - e), 1e-3 * size + floor)
                << "row " << r << " column " << c << " added " << added << " expected " << e;
            if (size > floor) {
                ++check.compared;
                check.worst = std::max(check.worst, std::fabs(added - e) / size);
            }
        }
        EXPECT_NEAR(s.NR_RHS()(r) - b0[r - 1], identity, 1e-12 * identity_scale + 1e-300) << "right-hand side of row " << r;
    }
    return check;
}

// A 4 x 3 convertible layer (code 33: unconfined mean, type 3) of uniform
// full thickness 20 on a sloping bottom, heterogeneous K and widths, a fixed
// column, an inactive cell, central weighting; heads within the cells.
NewtonModel convertible_model() {
    NewtonModel model;
    model.ncol = 4;
    model.nrow = 3;
    model.ibound = {-1, 1, 1, 1, -1, 1, 0, 1, -1, 1, 1, 1};
    std::vector<double> bottom, top, k;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 4; ++j) {
            bottom.push_back(0.5 * j + 0.2 * i);
            k.push_back(1.0 + 0.7 * ((3 * i + 5 * j) % 4));
        }
    for (double b : bottom) top.push_back(b + 20.0);
    model.heads = {14.0, 12.5, 9.75, 7.0, 13.0, 11.0, 0.0, 6.5, 12.0, 10.25, 8.5, 6.0};
    model.bcf = fields({"1", "0", "0.0", "0", "0.0", "0", "0", "0", "0", "1"}) + "33\n" + constant(1.0) +
                internal_array(std::vector<double>{90, 110, 100, 120}) + internal_array(std::vector<double>{80, 100, 125}) +
                internal_array(k, 4) + internal_array(bottom, 4) + internal_array(top, 4);
    return model;
}

// 3 x 2 x 2 variably-saturated grid (code 43 in both layers, or 44 in the
// lower one), van Genuchten soil functions (option 1) or the pseudo-soil
// curve (option 0); layer 1 from 5 to 10, layer 2 from 0 to 5, both partly
// saturated, a fixed cell in layer 1.
NewtonModel variably_saturated_model(int soil_option, int kr_central, const std::string& codes = "4343") {
    NewtonModel model;
    model.ncol = 3;
    model.nrow = 2;
    model.nlay = 2;
    model.ibound = {-1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    model.heads = {9.5, 9.1, 8.6, 9.3, 8.8, 8.4, 2.3, 1.9, 1.2, 2.1, 1.6, 0.9};
    std::string layer[2];
    for (int k = 0; k < 2; ++k) {
        const double b = 5.0 * (1 - k);
        layer[k] = internal_array(std::vector<double>{1.0, 2.5, 1.5, 3.0, 0.8, 2.0}, 3) + constant(b);
        if (k == 0) layer[k] += constant(0.02);   // leakance between the layers
        layer[k] += constant(b + 5.0);
        if (soil_option != 0 && codes[static_cast<std::size_t>(2 * k + 1)] == '3')
            layer[k] += constant(0.8) + constant(2.2) + constant(0.1);
    }
    model.bcf = fields({"1", "0", "0.0", "0", "0.0", "0", "0", "0", std::to_string(soil_option),
                        std::to_string(kr_central)}) +
                codes + "\n" + constant(1.0) + constant(2.0) + constant(3.0) + layer[0] + layer[1];
    return model;
}

TEST(GroundwaterNewtonTerms, AdditionsAreTheDerivativesOfTheFaceFlows) {
    struct Case {
        const char* name;
        NewtonModel model;
        double eps;
        int at_least_compared;
    };
    // The face conductances are held as 4-byte reals: with a step of 1e-4
    // their central difference carries a rounding error of up to 1e-2 of
    // the derivative where a face's other cell dominates its conductance.
    // The steps below keep it near 1e-4: 1e-2 for the unconfined mean,
    // whose conductance is linear in the heads, 4e-3 for the soil
    // functions, whose truncation error is then of order 1e-6.
    const Case cases[] = {
        {"convertible layer, central weighting", convertible_model(), 1e-2, 20},
        {"van Genuchten over a pseudo-soil layer of type 4", variably_saturated_model(1, 1, "4344"), 4e-3, 30},
        {"van Genuchten, upstream weighting", variably_saturated_model(1, 0), 4e-3, 20},
        {"van Genuchten, central weighting", variably_saturated_model(1, 1), 4e-3, 30},
        {"pseudo-soil curve, upstream weighting", variably_saturated_model(0, 0), 4e-3, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const JacobianCheck check = check_against_flow_package(c.model, c.eps);
        EXPECT_GE(check.compared, c.at_least_compared);
        EXPECT_LE(check.worst, 1e-3);
    }
}

}  // namespace
}  // namespace pelorin::test

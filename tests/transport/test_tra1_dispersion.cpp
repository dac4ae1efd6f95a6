// Grid dispersion: face coefficients by hand, the pattern rule, and the
// explicit cross-derivative fluxes on a linear concentration field.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "assembly_fixture.hpp"
#include "transport/tra1_assembly.hpp"

namespace pelorin::test {
namespace {

// The face coefficient as it enters the matrix: rounded to 4 bytes.
double entered(double c) { return static_cast<double>(static_cast<float>(c)); }

TEST(GridDispersion, FaceCoefficientsOfTwoCellsByHand) {
    struct Case {
        const char* name;
        int ncol, nrow, nlay;
        std::function<void(AssemblyModel&)> set;
        int m;             // the neighbour of cell 1 that the face joins (0: no face)
        double expected;   // the face coefficient before rounding
        char direction;    // which of last_dispersion the face writes
        double D;          // its dispersion coefficient
    };
    // Common to every case: porosities 0.25 (w = 0.25), Da = 0.5 (w De =
    // 0.125 when both cells are wet), DELC 3, thickness 2.
    const double sqrt5 = std::sqrt(5.0);
    const Case cases[] = {
        // vx = 12/(3*2) = 2, |v| = 2; mean aL |v| = (1 + 3)/2 * 2 = 4; D = 4.125;
        // coefficient D DELC b / ((DELR1 + DELR2)/2) = 4.125 * 3 * 2 / 3.
        {"pure x-flow", 2, 1, 1,
         [](AssemblyModel& m) {
             m.q(0, 1) = 12.0f;
             m.p.DISP_LONG(m.s)(1) = 1.0f;
             m.p.DISP_LONG(m.s)(2) = 3.0f;
         },
         2, 8.25, 'x', 4.125},
        // The vertical flow of a single layer is no velocity: the same face.
        {"one layer has no vertical velocity", 2, 1, 1,
         [](AssemblyModel& m) {
             m.q(0, 1) = 12.0f;
             m.q(2, 1) = 30.0f;
             m.p.DISP_LONG(m.s)(1) = 1.0f;
             m.p.DISP_LONG(m.s)(2) = 3.0f;
         },
         2, 8.25, 'x', 4.125},
        // |v| taken as 1: diffusion only, 0.125 * 3 * 2 / 3.
        {"zero flow", 2, 1, 1, [](AssemblyModel&) {}, 2, 0.25, 'x', 0.125},
        // Both saturations at the 1e-20 floor: Sf = 1e-20 and the inactive
        // phase carries the diffusion, 0.25 (1 - Sf)^(10/3) Di Kp = 0.25 * 0.2 * 2.
        {"two dry cells, air-water partitioning", 2, 1, 1,
         [](AssemblyModel& m) {
             m.s.SATURATION()(1) = 0.0;
             m.s.SATURATION()(2) = -1.0;
             m.p.IEQPART = 1;
         },
         2, 0.1 * 3.0 * 2.0 / 3.0, 'x', 0.1},
        {"inactive neighbour", 2, 1, 1,
         [](AssemblyModel& m) {
             m.q(0, 1) = 12.0f;
             m.ibound(2) = 0;
         },
         0, 0.0, 'x', -1.0},
        // y-face of a 2 x 2 grid: vx = (Qx(1)/(DELC P) + Qx(3)/(DELC P))/2 =
        // (6/6 + 6/6)/2 = 1, vy = 12/(DELR 3 * 2) = 2, |v| = sqrt 5; the y-face
        // mechanical part is (aT vx^2 + aL vy^2)/|v| = (0.5 + 4)/sqrt 5.
        {"y-face", 2, 2, 1,
         [](AssemblyModel& m) {
             for (int a = 1; a <= 4; ++a) m.s.DELR()(a) = 3.0f;
             m.ibound(2) = 0;   // no x-face
             m.q(0, 1) = m.q(0, 3) = 6.0f;
             m.q(1, 1) = 12.0f;
             m.dispersivities(1.0f, 0.5f, 0.0f, 0.0f);
         },
         3, (4.5 / sqrt5 + 0.125) * 3.0 * 2.0 / 3.0, 'y', 4.5 / sqrt5 + 0.125},
        // z-face of a 2 x 1 x 2 grid: vx = (12/(3*2) + 12/(3*2))/2 = 2, vz =
        // 6/(2*3) = 1, |v| = sqrt 5; (aV vx^2 + aV vy^2 + aLV vz^2)/|v| =
        // (0.5 * 4 + 3 * 1)/sqrt 5 = sqrt 5 (aL and aT do not enter);
        // coefficient D DELR DELC / dz, dz = (4 - 0)/2.
        {"z-face", 2, 1, 2,
         [](AssemblyModel& m) {
             m.delr(1) = m.delr(2) = 2.0f;
             m.ibound(2) = 0;   // no x-face
             m.q(0, 1) = m.q(0, 3) = 12.0f;
             m.q(2, 1) = 6.0f;
             m.dispersivities(100.0f, 50.0f, 0.5f, 3.0f);
             m.top(1) = m.top(2) = 4.0f;
             m.bottom(1) = m.bottom(2) = m.top(3) = m.top(4) = 2.0f;
             m.bottom(3) = m.bottom(4) = 0.0f;
         },
         3, (sqrt5 + 0.125) * 2.0 * 3.0 / 2.0, 'z', sqrt5 + 0.125},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AssemblyModel m(c.ncol, c.nrow, c.nlay);
        m.layout();
        for (int i = 1; i <= c.nrow; ++i)
            for (int j = 1; j <= c.ncol; ++j) {
                m.delr(j, i) = static_cast<float>(2 * j);
                m.delc(j, i) = 3.0f;
            }
        for (int n = 1; n <= m.s.SUBSURFACE_NODE_COUNT; ++n) {
            m.top(n) = 2.0f;
            m.bottom(n) = 0.0f;
            m.p.POROSITY(m.s)(n) = 0.25f;
        }
        c.set(m);
        m.build_pattern();
        m.p.last_dispersion = {-1.0, -1.0, -1.0};
        const SpeciesDiffusion d{0.5, 0.2, 2.0};
        const double S1 = std::min(1.0, std::max(1.0e-20, m.s.SATURATION().get(1)));
        TRA1_DISPERSION_3D(m.s, m.p, 1, m.top(1) - m.bottom(1), S1, d);
        const int N = m.s.SUBSURFACE_NODE_COUNT;
        for (int r = 1; r <= N; ++r)
            for (int col = 1; col <= N; ++col) {
                double expected = 0.0;
                if (c.m != 0 && (r == 1 || r == c.m) && (col == 1 || col == c.m))
                    expected = (r == col ? -1.0 : 1.0) * entered(c.expected);
                EXPECT_EQ(m.a(r, col), expected) << "A(" << r << "," << col << ")";
            }
        const double got = c.direction == 'x' ? m.p.last_dispersion.x
                           : c.direction == 'y' ? m.p.last_dispersion.y
                                                : m.p.last_dispersion.z;
        EXPECT_NEAR(got, c.D, 1e-12 * std::abs(c.D));
        // A direction without a face keeps its last value.
        if (c.direction != 'y') {
            EXPECT_EQ(m.p.last_dispersion.y, -1.0);
        }
        if (c.direction != 'z') {
            EXPECT_EQ(m.p.last_dispersion.z, -1.0);
        }
    }
}

TEST(GridDispersion, APairMissingFromThePatternSkipsThatRowOnly) {
    for (const bool drop_first_row : {true, false}) {
        SCOPED_TRACE(drop_first_row ? "row 1 lacks column 2" : "row 2 lacks column 1");
        AssemblyModel m(2, 1, 1);
        m.layout();
        m.build_pattern();
        if (drop_first_row) m.remove_entry(1, 2);
        else m.remove_entry(2, 1);
        const std::vector<double> before = m.s.NR_A;
        // Diffusion only: 1 * 1 * 1 / 1.
        TRA1_DISPERSION_3D(m.s, m.p, 1, 1.0f, 1.0, SpeciesDiffusion{1.0});
        const int kept = drop_first_row ? 2 : 1, dropped = drop_first_row ? 1 : 2;
        EXPECT_EQ(m.a(kept, dropped), 1.0);
        EXPECT_EQ(m.a(kept, kept), -1.0);
        EXPECT_EQ(m.a(dropped, dropped), 0.0);
        // Nothing else of the matrix moved, position 0 included.
        double moved = 0.0;
        for (std::size_t at = 0; at < before.size(); ++at) moved += std::abs(m.s.NR_A[at] - before[at]);
        EXPECT_EQ(moved, 2.0);
    }
}

// A 3 x 3 x 3 grid with uniform widths (DELR 2, DELC 3, thickness 4),
// uniform flows in every face (Qx 24, Qy 8, Qz 12: vx 2, vy 1, vz 2, |v| 3)
// and dispersivities aL 2, aT 0.5, aV 0.25, aLV 1.5. The concentration
// theta CONC + (1 - theta) CONC_OLD is 10 + x + 2 y + 3 z (x, y, z the cell
// centres along columns, rows and layers). Each cross flux is then its
// coefficient times the known gradient:
//   xy: Dxy = (2 - 0.5) vx vy/|v| = 1,     F = Dxy b DELC 2 = 24
//   xz: Dxz = (3.5/2 - 0.25) vx vz/|v| = 2, F = Dxz DELC b 3 = 72
//   yx: Dyx = 1,   F = Dyx b DELR 1 = 8;   yz: Dyz = 1, F = DELR b 3 = 24
//   zx: Dzx = 2,   F = Dzx DELC DELR 1 = 12; zy: Dzy = 1, F = DELC DELR 2 = 12
class CrossDispersionField : public ::testing::Test {
protected:
    AssemblyModel m{3, 3, 3};

    void SetUp() override {
        m.layout();
        m.dispersivities(2.0f, 0.5f, 0.25f, 1.5f);
        for (int a = 1; a <= 9; ++a) {
            m.s.DELR()(a) = 2.0f;
            m.s.DELC()(a) = 3.0f;
        }
        for (int k = 1; k <= 3; ++k)
            for (int i = 1; i <= 3; ++i)
                for (int j = 1; j <= 3; ++j) {
                    const int n = m.s.node(k, i, j);
                    m.top(n) = static_cast<float>(-4 * (k - 1));
                    m.bottom(n) = static_cast<float>(-4 * k);
                    m.q(0, n) = 24.0f;
                    m.q(1, n) = 8.0f;
                    m.q(2, n) = 12.0f;
                    const double f = 10.0 + (j - 0.5) * 2.0 + 2.0 * (i - 0.5) * 3.0 + 3.0 * (k - 0.5) * 4.0;
                    // theta 0.25: 0.25 * 2 f + 0.75 * (2/3) f = f.
                    m.set_conc(n, 2.0 * f);
                    m.set_conc_old(n, 2.0 * f / 3.0);
                }
        m.build_pattern();
    }
};

TEST_F(CrossDispersionField, EachTermIsItsFluxWithTheKnownGradient) {
    TRA1_CROSS_DISPERSION(m.s, m.p, 1, 0.25f);
    struct Expected {
        int k, i, j;
        double rhs;
    };
    const Expected cells[] = {
        {1, 2, 2, -24.0 - 8.0},   // its x-face (xy) and y-face (yx)
        {1, 2, 3, 24.0},          // receives the xy flux of (1,2,2)
        {1, 3, 2, 8.0},           // receives the yx flux of (1,2,2)
        {2, 2, 2, -(24.0 + 72.0 + 8.0 + 24.0 + 12.0 + 12.0)},
        // Corners and edges of the first layer take part in no term.
        {1, 1, 1, 0.0},
        {1, 1, 3, 0.0},
        {1, 3, 3, 0.0},
        {1, 2, 1, 0.0},
    };
    for (const Expected& e : cells)
        EXPECT_NEAR(m.rhs(m.s.node(e.k, e.i, e.j)), e.rhs, 1e-9) << e.k << " " << e.i << " " << e.j;
    double total = 0.0;
    for (int n = 1; n <= 27; ++n) total += m.rhs(n);
    EXPECT_NEAR(total, 0.0, 1e-9);
    // The matrix is not touched.
    for (double v : m.s.NR_A) EXPECT_EQ(v, 0.0);
}

TEST_F(CrossDispersionField, AnInactiveCellOfTheFourNamedRemovesTheTerm) {
    // (1,1,3) is n - NCOL + 1 of the xy term of (1,2,2); the yx term of that
    // cell does not name it and stays.
    m.ibound(m.s.node(1, 1, 3)) = 0;
    TRA1_CROSS_DISPERSION(m.s, m.p, 1, 0.25f);
    EXPECT_NEAR(m.rhs(m.s.node(1, 2, 2)), -8.0, 1e-9);
    EXPECT_NEAR(m.rhs(m.s.node(1, 2, 3)), 0.0, 1e-9);
    EXPECT_NEAR(m.rhs(m.s.node(1, 3, 2)), 8.0, 1e-9);
}

}  // namespace
}  // namespace pelorin::test

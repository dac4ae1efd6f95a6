// The solution phase of the mat1 library and its four accelerations:
// solutions checked against dense elimination, the checks and messages of
// mat1s, the iteration report, and the ends of a solve on an exact start, a
// breakdown and values that are not numbers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>

#include "solvers/sparse_library/mat1.hpp"
#include "solvers/sparse_library/mat1_test_support.hpp"
#include "support/dense_reference.hpp"
#include "utilities/fortran_io.hpp"
#include "utilities/stop.hpp"

namespace pelorin {
namespace solution_accelerations_test {

using namespace mat1_test;
using Lines = std::vector<std::string>;

using Mat1Solution = Mat1Test;

// ------------------------------------------------------------ test matrices

// Convection-diffusion by central differences with cell Peclet numbers pe_x
// and pe_y: the upstream neighbour couples by -(1 + pe/2), the downstream one
// by -(1 - pe/2); with pe above 2 the matrix is neither symmetric nor an
// M-matrix.
Matrix convection_diffusion(int nx, int ny, double pe_x, double pe_y) {
    std::vector<std::vector<Entry>> rows(nx * ny);
    auto id = [nx](int x, int y) { return (y - 1) * nx + x; };
    for (int y = 1; y <= ny; ++y) {
        for (int x = 1; x <= nx; ++x) {
            auto& row = rows[id(x, y) - 1];
            row.push_back({id(x, y), 4.0});
            if (y > 1) row.push_back({id(x, y - 1), -(1.0 + 0.5 * pe_y)});
            if (x > 1) row.push_back({id(x - 1, y), -(1.0 + 0.5 * pe_x)});
            if (x < nx) row.push_back({id(x + 1, y), -(1.0 - 0.5 * pe_x)});
            if (y < ny) row.push_back({id(x, y + 1), -(1.0 - 0.5 * pe_y)});
        }
    }
    return from_rows(rows);
}

// Five-point Laplacian on nx by ny cells with fixed values outside: 4 on the
// diagonal (stored first), -1 to each neighbour.
Matrix poisson(int nx, int ny) { return convection_diffusion(nx, ny, 0.0, 0.0); }

// A random strictly diagonally dominant matrix with a pattern that is not
// symmetric: every row holds 2 to 6 other columns with values in (-1, 1).
Matrix random_dominant(int n, unsigned seed) {
    unsigned state = seed;
    auto next = [&state]() {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    };
    std::vector<std::vector<Entry>> rows(n);
    for (int i = 1; i <= n; ++i) {
        auto& row = rows[i - 1];
        row.push_back({i, 0.0});
        int count = 2 + static_cast<int>(next() % 5);
        double sum = 0.0;
        while (static_cast<int>(row.size()) <= count) {
            int c = 1 + static_cast<int>(next() % n);
            bool present = false;
            for (const Entry& e : row) present = present || e.column == c;
            if (present) continue;
            double value = (static_cast<double>(next() % 20001) - 10000.0) / 10000.0;
            row.push_back({c, value});
            sum += std::fabs(value);
        }
        row[0].value = sum + 0.5;
    }
    return from_rows(rows);
}

std::vector<double> smooth_rhs(int n) {
    std::vector<double> b(n);
    for (int i = 1; i <= n; ++i) b[i - 1] = 1.0 + 0.5 * std::sin(0.37 * i);
    return b;
}

std::vector<double> dense_solution(const Matrix& m, const std::vector<double>& b) {
    return test::solve_csr_system(m.neq, m.ia, m.ja, m.a, b);
}

// A * x in the caller's (unscaled) values.
std::vector<double> times(const Matrix& m, const std::vector<double>& x) {
    std::vector<double> y(m.neq, 0.0);
    for (int i = 1; i <= m.neq; ++i) {
        for (int p = m.ia[i - 1]; p < m.ia[i]; ++p) y[i - 1] += m.a[p - 1] * x[m.ja[p - 1] - 1];
    }
    return y;
}

// The diagonal of row i (the first entry in column i).
double diagonal(const Matrix& m, int i) {
    for (int p = m.ia[i - 1]; p < m.ia[i]; ++p) {
        if (m.ja[p - 1] == i) return m.a[p - 1];
    }
    return 0.0;
}

double max_difference(const std::vector<double>& x, const std::vector<double>& y) {
    double d = 0.0;
    for (size_t i = 0; i < x.size(); ++i) d = std::max(d, std::fabs(x[i] - y[i]));
    return d;
}

bool all_finite(const std::vector<double>& x) {
    for (double v : x) {
        if (!std::isfinite(v)) return false;
    }
    return true;
}

// ---------------------------------------------------------- calling mat1s

struct Settings {
    int natord = 1;
    int level = 0;
    int isym = 0;
    int iaccel = 1;
    int north = 5;
    int iscale = 1;
    int msglvl = 0;
};

// The analysis and factorisation of one matrix under the settings, with
// generous workspaces, after a fresh mat1i. Their warnings are not written
// (msglvl -1); msglvl takes its value for the solve afterwards.
struct Prepared {
    Matrix m;
    Analysis an;
    Factors f;
};

Prepared prepare(const Matrix& m, const Settings& s) {
    mat1i();
    MAT1_STATE.natord = s.natord;
    MAT1_STATE.iaccel = s.iaccel;
    MAT1_STATE.north = s.north;
    MAT1_STATE.iscale = s.iscale;
    MAT1_STATE.msglvl = -1;
    Prepared p{m, analyse(m, s.level), {}};
    EXPECT_EQ(p.an.ierr, 0);
    p.f = factorise(m, p.an, s.isym);
    EXPECT_EQ(p.f.ierr, 0);
    MAT1_STATE.msglvl = s.msglvl;
    return p;
}

struct Call {
    std::vector<double> b;
    std::vector<double> x;      // start values; the solution after the call
    std::vector<double> toler;  // empty: 0 everywhere
    int istart = 1;
    double prec = 1e-10;
    int itmax = 1000;
    double stagtol = 0.05;
    int nupd = 20;
    int lrwork = 0;             // 0: the whole rwork
    int liwork = 0;             // 0: the whole iwork
    int neq = 0;                // 0: the matrix's
    int ierr = -99;
};

void solve(Prepared& p, Call& c) {
    const int n = p.m.neq;
    if (c.x.empty()) c.x.assign(n, 0.0);
    if (c.toler.empty()) c.toler.assign(n, 0.0);
    mat1s(c.neq > 0 ? c.neq : n, p.m.ia.data(), p.m.ja.data(), p.m.nja(), p.an.iwork.data(),
          c.liwork > 0 ? c.liwork : p.an.liwork(), p.f.a.data(), p.f.rwork.data(),
          c.lrwork > 0 ? c.lrwork : static_cast<int>(p.f.rwork.size()), c.x.data(), c.b.data(), c.istart,
          c.prec, c.toler.data(), c.itmax, c.ierr, c.stagtol, c.nupd);
}

// 2-norm of the residual of x in the equations scaled by their diagonals,
// at the given equations (all when empty).
double scaled_residual_norm(const Matrix& m, const std::vector<double>& b, const std::vector<double>& x,
                            const std::vector<int>& equations = {}) {
    std::vector<double> ax = times(m, x);
    double sum = 0.0;
    for (int i = 1; i <= m.neq; ++i) {
        bool counted = equations.empty();
        for (int e : equations) counted = counted || e == i;
        if (!counted) continue;
        double r = (b[i - 1] - ax[i - 1]) / diagonal(m, i);
        sum += r * r;
    }
    return std::sqrt(sum);
}

std::string name_of(int iaccel, int isym) {
    static const char* const names[] = {"CG", "ORTHOMIN", "CGS", "CGSTAB", "GMRES"};
    std::string s = names[iaccel];
    if (isym && iaccel != 0) s += " (isym)";
    return s;
}

// ------------------------------------------------------------ the library table

TEST_F(Mat1Solution, EveryAccelerationSolvesTheTestMatricesToTheDenseSolution) {
    struct Problem {
        const char* name;
        Matrix m;
        std::vector<std::pair<int, int>> methods;  // iaccel, isym
    };
    const std::vector<std::pair<int, int>> general = {{1, 0}, {2, 0}, {3, 0}, {4, 0}};
    std::vector<std::pair<int, int>> symmetric = general;
    symmetric.insert(symmetric.end(), {{0, 1}, {1, 1}, {3, 1}, {4, 1}});
    Problem problems[] = {
        {"Poisson 20x20", poisson(20, 20), symmetric},
        {"convection-diffusion 20x20, Peclet 5", convection_diffusion(20, 20, 5.0, 2.5), general},
        {"random dominant 150", random_dominant(150, 12345u), general},
    };
    std::string table = "\n  matrix                                natord level  method          nitr\n";
    for (Problem& pr : problems) {
        const std::vector<double> b = smooth_rhs(pr.m.neq);
        const std::vector<double> reference = dense_solution(pr.m, b);
        for (auto [iaccel, isym] : pr.methods) {
            for (int natord : {0, 1}) {
                for (int level : {0, 1, 2}) {
                    const std::string label = std::string(pr.name) + ", " + name_of(iaccel, isym) + ", natord " +
                                              std::to_string(natord) + ", level " + std::to_string(level);
                    SCOPED_TRACE(label);
                    ListingCapture out;
                    Prepared p = prepare(pr.m, {natord, level, isym, iaccel, 5, 1, 0});
                    Call c;
                    c.b = b;
                    solve(p, c);
                    EXPECT_EQ(c.ierr, 0);
                    EXPECT_LE(max_difference(c.x, reference), 1e-6);
                    EXPECT_LT(MAT1_STATE.rms, 1e-10 * MAT1_STATE.rms0);
                    EXPECT_EQ(MAT1_STATE.istage, 4);
                    EXPECT_EQ(out.lines(), Lines{});
                    char line[160];
                    std::snprintf(line, sizeof line, "  %-38s %4d %5d  %-15s %5d\n", pr.name, natord, level,
                                  name_of(iaccel, isym).c_str(), MAT1_STATE.nitr);
                    table += line;
                }
            }
        }
    }
    std::printf("%s", table.c_str());
}

// ------------------------------------------------------- checks of the call

// The caller's 8-byte arrays may lie in a 4-byte workspace at a 4-byte
// boundary that is not an 8-byte one, as PCG5's lie in X: the factorisation
// and a few iterations of every acceleration leave there the bits they
// leave on plain arrays of doubles.
TEST_F(Mat1Solution, ArraysInAFourByteWorkspaceGiveTheBitsOfPlainArrays) {
    const Matrix m = convection_diffusion(12, 12, 5.0, 2.5);
    const int n = m.neq;
    const std::vector<double> b = smooth_rhs(n);
    for (int iaccel : {1, 2, 3, 4}) {
        SCOPED_TRACE(name_of(iaccel, 0));
        Prepared p = prepare(m, {0, 1, 0, iaccel, 5, 1, 0});
        Call plain;
        plain.b = b;
        plain.itmax = 6;
        solve(p, plain);
        const int plain_nitr = MAT1_STATE.nitr;
        const double plain_rms = MAT1_STATE.rms;

        const int lrwork = static_cast<int>(p.f.rwork.size());
        Workspaces ws;
        ws.reserve_x(1);  // every array below then starts 4 bytes past an 8-byte boundary
        const int rwork_at = ws.reserve_x_double(lrwork), x_at = ws.reserve_x_double(n);
        const int b_at = ws.reserve_x_double(n), toler_at = ws.reserve_x_double(n);
        ws.X.assign(static_cast<std::size_t>(ws.X_NEXT_FREE), 0.0f);
        const DoubleView rwork = ws.x_double(rwork_at, lrwork), x = ws.x_double(x_at, n);
        const DoubleView rhs = ws.x_double(b_at, n), toler = ws.x_double(toler_at, n);
        ASSERT_EQ(reinterpret_cast<std::uintptr_t>(x.bytes()) % 8, 4u);
        rhs.copy_from(b.data());
        std::vector<double> a = m.a;
        int ierr = -99, nupd = 20;
        mat1f(n, m.ia.data(), m.ja.data(), m.nja(), p.an.iwork.data(), p.an.liwork(), a.data(), rwork, lrwork, 0,
              ierr);
        ASSERT_EQ(ierr, 0);
        mat1s(n, m.ia.data(), m.ja.data(), m.nja(), p.an.iwork.data(), p.an.liwork(), a.data(), rwork, lrwork, x,
              rhs, 1, plain.prec, toler, plain.itmax, ierr, plain.stagtol, nupd);
        EXPECT_EQ(ierr, plain.ierr);
        EXPECT_EQ(MAT1_STATE.nitr, plain_nitr);
        EXPECT_EQ(MAT1_STATE.rms, plain_rms);
        for (int i = 1; i <= n; ++i) EXPECT_EQ(x.get(i), plain.x[i - 1]) << "x(" << i << ")";
    }
}

TEST_F(Mat1Solution, InvalidArgumentsAreReportedWithTheirTexts) {
    Matrix m = tridiagonal(6, 4.0, -1.0, -1.0);
    struct Case {
        const char* name;
        void (*change)(Call&);
        Lines lines;
    };
    Case cases[] = {
        {"toler(5) = -1", [](Call& c) { c.toler = {0, 0, 0, 0, -1.0, -2.0}; },
         message("**error** in mat1s: illegal value for toler", {"toler(       5)= -1.0000D+00        (must be positive)"})},
        {"toler not a number", [](Call& c) { c.toler = {0, 0, std::numeric_limits<double>::quiet_NaN(), 0, 0, 0}; },
         message("**error** in mat1s: illegal value for toler", {"toler(       3)=         NaN        (must be positive)"})},
        {"prec 2", [](Call& c) { c.prec = 2.0; },
         message("**error** in mat1s: illegal value for precision", {"prec=  2.0000D+00        (must be between 0. and 1.)"})},
        {"prec -0.5", [](Call& c) { c.prec = -0.5; },
         message("**error** in mat1s: illegal value for precision", {"prec= -5.0000D-01        (must be between 0. and 1.)"})},
        {"itmax 0", [](Call& c) { c.itmax = 0; },
         message("**error** in mat1s: illegal maximum iterations", {"itmax =        0        (must be positive)"})},
        {"neq changed", [](Call& c) { c.neq = 5; },
         message("**error** in mat1s: changed number of equations", {"neq =        5        was (in mat1f)       6"})},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Prepared p = prepare(m, {});
        Call c;
        c.b.assign(6, 1.0);
        c.x.assign(6, 0.5);
        k.change(c);
        ListingCapture out;
        solve(p, c);
        EXPECT_EQ(c.ierr, 8);
        EXPECT_EQ(MAT1_STATE.istage, 3);
        EXPECT_EQ(c.x, std::vector<double>(6, 0.5));  // untouched
        EXPECT_EQ(out.lines(), k.lines);
    }
}

TEST_F(Mat1Solution, CallingOrderAndWarmStarts) {
    Matrix m = grid(4, 4, false);
    const std::vector<double> b = smooth_rhs(16);
    const Lines refused = message("**error** in mat1s: cannot call this routine yet",
                                  {"either mat1a / mat1f has not yet been called, or an error was detected"});
    {
        // After the analysis only, with an invalid unit: the message goes to
        // unit 99.
        mat1i();
        Analysis an = analyse(m, 1);
        MAT1_STATE.idtail = 150;
        Prepared p{m, an, {std::vector<double>(m.a), std::vector<double>(2000, 0.0), 0}};
        ListingCapture unit99(99);
        Call c;
        c.b = b;
        solve(p, c);
        EXPECT_EQ(c.ierr, 8);
        EXPECT_EQ(unit99.lines(), refused);
    }
    Prepared p = prepare(m, {});
    {
        ListingCapture out;
        Call c;
        c.b = b;
        c.istart = 0;
        solve(p, c);
        EXPECT_EQ(c.ierr, 8);
        EXPECT_EQ(out.lines(), message("**error** in mat1s: cannot make warm start",
                                       {"mat1s must first have completed successfully"}));
    }
    Call first;
    first.b = b;
    first.nupd = 0;
    solve(p, first);
    ASSERT_EQ(first.ierr, 0);
    EXPECT_EQ(first.nupd, 9999);
    EXPECT_EQ(MAT1_STATE.istage, 4);
    {
        // A warm start with itmax 0 is refused and leaves the stage at 4.
        ListingCapture out;
        Call c = first;
        c.istart = 0;
        c.itmax = 0;
        solve(p, c);
        EXPECT_EQ(c.ierr, 8);
        EXPECT_EQ(MAT1_STATE.istage, 4);
        EXPECT_EQ(out.lines(), message("**error** in mat1s: illegal maximum iterations",
                                       {"itmax =        0        (must be positive)"}));
    }
    // A new factorisation forbids the warm start again.
    p.f = factorise(m, p.an, 0);
    ASSERT_EQ(p.f.ierr, 0);
    ListingCapture out;
    Call c = first;
    c.istart = 0;
    solve(p, c);
    EXPECT_EQ(c.ierr, 8);
}

TEST_F(Mat1Solution, WarmStartContinuesTheSolve) {
    // ORTHOMIN, CGS and GMRES keep their whole state between calls, so a
    // solve split in two takes the same iterations to the same result.
    // CGSTAB starts its recurrence afresh at every call and converges too.
    Matrix m = convection_diffusion(12, 12, 5.0, 2.5);
    const std::vector<double> b = smooth_rhs(144);
    for (int iaccel : {1, 2, 3, 4}) {
        for (int msglvl : {0, 1}) {
            SCOPED_TRACE(name_of(iaccel, 0) + " msglvl " + std::to_string(msglvl));
            ListingCapture out;
            Prepared p = prepare(m, {1, 0, 0, iaccel, 4, 1, msglvl});
            Call whole;
            whole.b = b;
            solve(p, whole);
            ASSERT_EQ(whole.ierr, 0);
            const int total = MAT1_STATE.nitr;
            ASSERT_GT(total, 4);

            p.f = factorise(m, p.an, 0);
            Call part;
            part.b = b;
            part.itmax = 3;
            solve(p, part);
            ASSERT_EQ(part.ierr, 1);
            EXPECT_EQ(MAT1_STATE.istage, 4);
            part.istart = 0;
            part.itmax = 1000;
            solve(p, part);
            EXPECT_EQ(part.ierr, 0);
            if (iaccel == 3) {
                EXPECT_LE(max_difference(part.x, whole.x), 1e-8);
            } else {
                EXPECT_EQ(MAT1_STATE.nitr, total);
                EXPECT_LE(max_difference(part.x, whole.x), 1e-13);
            }
        }
    }
}

// ------------------------------------------------------------ workspace

TEST_F(Mat1Solution, OrthogonalVectorsAreFittedIntoTheRealWorkspace) {
    // Five equations in natural order at level 0: K = 5, nfill = nfilu = 4,
    // so the vectors of the solve start after m - 1 = 5 + 4 + 4 + 4*5 = 33
    // places. ORTHOMIN needs (2K+1)(t+1) more, GMRES 2K + K(t+1) + 3t + 3 +
    // 2(t+1)^2; the room f after m - 1 (less 2K for GMRES) gives u =
    // f/(2K+1) - 1, or f/(K+5+2 north) - 1 for GMRES.
    Matrix m = tridiagonal(5, 4.0, -1.0, -1.0);
    struct Case {
        const char* name;
        int iaccel, north, lrwork, code, northt, lrwreq;
        Lines lines;
    };
    auto free_line = [](int u, int f) {
        return " free storage for" + iw(u, 5) + " orthogonal vectors =      " + iw(f) ;
    };
    auto used_line = [](int t, int e) {
        return " storage used for" + iw(t, 3) + " orthogonal vectors =        " + iw(e);
    };
    Case cases[] = {
        {"ORTHOMIN reduced to the room", 1, 5, 77, 0, 3, 77,
         {free_line(3, 44), "", " **warning** in mat1a: reducing north from    5 to    3 to save storage",
          used_line(3, 44)}},
        {"ORTHOMIN with too few requested", 1, 1, 200, 0, 2, 66,
         {free_line(14, 167), "", "", " **warning** too few orthogonal directions", "  north =     1 increased to 2",
          used_line(2, 33)}},
        {"room for one vector: two, then too little", 1, 5, 55, 5, 2, 66,
         {free_line(1, 22), used_line(2, 33), "", "", " **insufficient real workspace in mat1s**",
          "  required at least:      66       available      55"}},
        {"GMRES at its need exactly", 4, 3, 107, 0, 3, 107, {free_line(3, 64), used_line(3, 64)}},
        {"GMRES one place short", 4, 3, 106, 0, 2, 85,
         {free_line(2, 63), "", " **warning** in mat1a: reducing north from    3 to    2 to save storage",
          used_line(2, 42)}},
        {"GMRES without room", 4, 3, 60, 5, 2, 85,
         {free_line(0, 17), used_line(2, 42), "", "", " **insufficient real workspace in mat1s**",
          "  required at least:      85       available      60"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Prepared p = prepare(m, {1, 0, 0, k.iaccel, k.north, 1, 1});
        ASSERT_EQ(MAT1_STATE.nfill, 4);
        ASSERT_EQ(MAT1_STATE.nfilu, 4);
        ListingCapture out;
        Call c;
        c.b.assign(5, 1.0);
        c.lrwork = k.lrwork;
        solve(p, c);
        EXPECT_EQ(c.ierr, k.code);
        EXPECT_EQ(MAT1_STATE.northt, k.northt);
        Lines lines = out.lines();
        lines.resize(std::min(lines.size(), k.lines.size()));
        EXPECT_EQ(lines, k.lines);
        EXPECT_EQ(MAT1_STATE.lrwreq, k.lrwreq);
    }
}

TEST_F(Mat1Solution, TooSmallIntegerWorkspace) {
    Matrix m = tridiagonal(5, 4.0, -1.0, -1.0);
    Prepared p = prepare(m, {});
    const int need = MAT1_STATE.ipdu + MAT1_STATE.nfilu - 1;
    ListingCapture out;
    Call c;
    c.b.assign(5, 1.0);
    c.liwork = need - 1;
    solve(p, c);
    EXPECT_EQ(c.ierr, 4);
    EXPECT_EQ(out.lines(), message("**insufficient integer workspace in mat1s**",
                                   {"required at least:" + iw(need) + "       available" + iw(need - 1)}));
}

TEST_F(Mat1Solution, RowWithoutEntriesEndsTheSolve) {
    // A pattern changed after the factorisation: row 3 loses its entries. A
    // new solve meets it in the residual of the start, a warm start in the
    // product with S.
    Matrix m = tridiagonal(5, 4.0, -1.0, -1.0);
    Prepared p = prepare(m, {});
    Call good;
    good.b.assign(5, 1.0);
    solve(p, good);
    ASSERT_EQ(good.ierr, 0);
    p.m.ia[3] = p.m.ia[2];
    const std::string pointers = iw(p.m.ia[2], 16) + iw(p.m.ia[3], 16);
    struct Case {
        int istart;
        Lines lines;
    };
    Case cases[] = {
        {1, message("**error** in mat1s(sl): error in ia array", {"at row i=       3      ia(i),ia(i+1)=" + pointers})},
        {0, message("**error** in mat1s(mv): error in ia array", {"at row i=       3ia(i),ia(i+1)=" + pointers})},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.istart);
        ListingCapture out;
        Call c = good;
        c.istart = k.istart;
        solve(p, c);
        EXPECT_EQ(c.ierr, 6);
        EXPECT_EQ(MAT1_STATE.istage, 4);
        EXPECT_EQ(out.lines(), k.lines);
    }
}

TEST_F(Mat1Solution, InvalidAccelerationMetByTheSolveBecomesOrthomin) {
    Matrix m = grid(4, 4, false);
    Prepared p = prepare(m, {});
    MAT1_STATE.iaccel = 7;
    std::vector<double> x0(16, 0.5);
    {
        ListingCapture out;
        Call c;
        c.b = smooth_rhs(16);
        c.x = x0;
        solve(p, c);
        EXPECT_EQ(c.ierr, 8);
        EXPECT_EQ(c.x, x0);
        EXPECT_EQ(MAT1_STATE.iaccel, 1);
        EXPECT_EQ(out.lines(), message("**error** in mat1sl: invalid value for iaccel  ORTHOMIN used "));
    }
    Call c;
    c.b = smooth_rhs(16);
    solve(p, c);
    EXPECT_EQ(c.ierr, 0);
    EXPECT_LE(max_difference(c.x, dense_solution(m, c.b)), 1e-8);
}

// ------------------------------------------------------------ convergence tests

TEST_F(Mat1Solution, FailureToConvergeWithinItmax) {
    // Natural ordering at level 0 factorises a tridiagonal matrix exactly, so
    // the first ORTHOMIN step lands on the solution; its change still fails
    // toler 0 and prec 0 disables the residual test.
    Matrix m = tridiagonal(6, 4.0, -1.5, -0.5);
    std::vector<double> b = smooth_rhs(6);
    for (int msglvl : {0, 1}) {
        SCOPED_TRACE(msglvl);
        Prepared p = prepare(m, {1, 0, 0, 1, 2, 1, msglvl});
        ListingCapture out;
        Call c;
        c.b = b;
        c.prec = 0.0;
        c.itmax = 1;
        solve(p, c);
        EXPECT_EQ(c.ierr, 1);
        EXPECT_EQ(MAT1_STATE.istage, 4);
        EXPECT_EQ(MAT1_STATE.nitr, 1);
        EXPECT_LE(max_difference(c.x, dense_solution(m, b)), 1e-13);
        Lines lines = out.lines();
        if (msglvl == 0) {
            EXPECT_EQ(lines, Lines{" *** iterative routine failed to converge ***"});
        } else {
            ASSERT_GE(lines.size(), 2u);
            EXPECT_EQ(lines[lines.size() - 2], " *** iterative routine failed to converge ***");
            EXPECT_EQ(lines.back(), "");
        }
    }
}

TEST_F(Mat1Solution, ChangeTestEndsTheSolveOnTheIterationsThatAllowIt) {
    // With every change allowed (toler huge) and the residual test off, the
    // first iteration converges, except in GMRES, which judges changes only
    // at the iterates it forms: every nupd-th iteration and at the end of a
    // cycle. A stagnation bound above every relative change keeps GMRES
    // going to itmax.
    Matrix m = grid(6, 6, false);
    struct Case {
        int iaccel, north, nupd;
        double stagtol;
        int code, nitr;
    };
    Case cases[] = {
        {1, 2, 20, 0.0, 0, 1}, {2, 2, 20, 0.0, 0, 1}, {3, 2, 20, 0.0, 0, 1},
        {4, 4, 20, 0.0, 0, 4}, {4, 10, 3, 0.0, 0, 3}, {4, 4, 20, 1e30, 1, 7},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(name_of(k.iaccel, 0) + " north " + std::to_string(k.north) + " nupd " + std::to_string(k.nupd));
        Prepared p = prepare(m, {1, 0, 0, k.iaccel, k.north, 1, -1});
        Call c;
        c.b = smooth_rhs(36);
        c.toler.assign(36, 1e30);
        c.prec = 0.0;
        c.itmax = 7;
        c.nupd = k.nupd;
        c.stagtol = k.stagtol;
        solve(p, c);
        EXPECT_EQ(c.ierr, k.code);
        EXPECT_EQ(MAT1_STATE.nitr, k.nitr);
        EXPECT_TRUE(all_finite(c.x));
    }
}

// ---------------------------------------------------------- the report

TEST_F(Mat1Solution, GmresReportShowsTheTrueResidualAtEveryRestart) {
    // t = 2: every second iteration ends a cycle; the unknowns are updated
    // and the residual recomputed from them, so the rms reported there is
    // the true residual of x. In between it is the least-squares estimate and
    // x does not move.
    Matrix m = grid(5, 5, false);
    const std::vector<double> b = smooth_rhs(25);
    std::vector<std::vector<double>> x_at(5);
    std::vector<double> rms_at(5);
    for (int itmax = 1; itmax <= 4; ++itmax) {
        SCOPED_TRACE(itmax);
        Prepared p = prepare(m, {1, 0, 0, 4, 2, 1, 1});
        ListingCapture out;
        Call c;
        c.b = b;
        c.prec = 0.0;
        c.stagtol = 0.0;
        c.itmax = itmax;
        solve(p, c);
        EXPECT_EQ(c.ierr, 1);
        EXPECT_EQ(MAT1_STATE.northt, 2);
        x_at[itmax] = c.x;
        rms_at[itmax] = MAT1_STATE.rms;
        Lines lines = out.lines();
        // Statistics, an empty line, the title, the heading, the start line,
        // itmax lines, the failure line and an empty line.
        ASSERT_EQ(lines.size(), 2u + 3u + 1u + itmax + 2u);
        EXPECT_EQ(lines[2], "");
        EXPECT_EQ(lines[3], "  Iterations");
        EXPECT_EQ(lines[4], "    nitr         ohm            rms            rrms");
        const double rms0 = scaled_residual_norm(m, b, std::vector<double>(25, 0.0));
        EXPECT_EQ(lines[5], fio::format("(3X,I5,2X,1P,3D15.5)", 0, 0.0, rms0, 1.0));
        std::string last = lines[5 + itmax];
        EXPECT_EQ(last.substr(0, 8), "   " + iw(itmax, 5));
        for (char& ch : last) {
            if (ch == 'D') ch = 'E';
        }
        EXPECT_NEAR(std::stod(last.substr(25, 15)), MAT1_STATE.rms, 1e-5 * MAT1_STATE.rms);
        EXPECT_NEAR(std::stod(last.substr(40, 15)), MAT1_STATE.rms / rms0, 1e-5);
    }
    for (int itmax : {2, 4}) {
        SCOPED_TRACE(itmax);
        double true_rms = scaled_residual_norm(m, b, x_at[itmax]);
        EXPECT_NEAR(rms_at[itmax], true_rms, 1e-9 * true_rms);
    }
    // Inside a cycle x keeps the iterate of the last restart (at the start:
    // x itself), while the estimate goes on falling.
    EXPECT_EQ(x_at[1], std::vector<double>(25, 0.0));
    EXPECT_EQ(x_at[3], x_at[2]);
    EXPECT_LT(rms_at[3], scaled_residual_norm(m, b, x_at[3]));
    EXPECT_LT(rms_at[4], rms_at[2]);
}

// ---------------------------------------- exact starts, breakdowns, NaN

const std::vector<std::pair<int, int>> kEveryAcceleration = {{0, 1}, {1, 0}, {2, 0}, {3, 0}, {4, 0}};

TEST_F(Mat1Solution, ExactStartConvergesAfterOneIterationWithNoChange) {
    // Integer heads on the Poisson matrix with its diagonal of 4: scaling by
    // 1/4 (1/2 on both sides when symmetric) is exact, so the residual of the
    // start is exactly zero.
    Matrix m = poisson(6, 5);
    std::vector<double> x0(m.neq);
    for (int i = 1; i <= m.neq; ++i) x0[i - 1] = (i * 7) % 11 - 5;
    const std::vector<double> b = times(m, x0);
    for (auto [iaccel, isym] : kEveryAcceleration) {
        for (int natord : {0, 1}) {
            SCOPED_TRACE(name_of(iaccel, isym) + " natord " + std::to_string(natord));
            ListingCapture out;
            Prepared p = prepare(m, {natord, 1, isym, iaccel, 4, 1, 0});
            Call c;
            c.b = b;
            c.x = x0;
            solve(p, c);
            EXPECT_EQ(c.ierr, 0);
            EXPECT_EQ(MAT1_STATE.nitr, 1);
            EXPECT_EQ(MAT1_STATE.rms0, 0.0);
            EXPECT_EQ(c.x, x0);
            EXPECT_EQ(out.lines(), Lines{});
        }
    }
}

TEST_F(Mat1Solution, SolutionReachedInOneStepEndsWithoutDivisionByZero) {
    // A diagonal of 4 rescales to the identity and its factors are exact, so
    // the first step of every acceleration lands on the solution and leaves
    // a residual of exactly zero (GMRES: a second basis vector of norm 0).
    // With the residual test off, the second iteration finds the zero
    // residual and ends the solve.
    Matrix m = from_rows({{{1, 4.0}}, {{2, 4.0}}, {{3, 4.0}}});
    for (auto [iaccel, isym] : kEveryAcceleration) {
        SCOPED_TRACE(name_of(iaccel, isym));
        ListingCapture out;
        Prepared p = prepare(m, {1, 0, isym, iaccel, 2, 1, 0});
        Call c;
        c.b = {4.0, 0.0, 0.0};
        c.prec = 0.0;
        solve(p, c);
        EXPECT_EQ(c.ierr, 0);
        EXPECT_EQ(MAT1_STATE.nitr, 2);
        EXPECT_EQ(c.x, (std::vector<double>{1.0, 0.0, 0.0}));
        EXPECT_EQ(MAT1_STATE.rms, 0.0);
        EXPECT_EQ(out.lines(), Lines{});
    }
}

TEST_F(Mat1Solution, GmresEndsItsCycleWhenTheKrylovSpaceIsComplete) {
    // Four equations and room for five basis vectors: the fifth cannot be
    // independent. The iterate of the full space is the solution.
    Matrix m = from_rows({{{1, 5.0}, {2, -1.0}, {4, -2.0}},
                          {{2, 6.0}, {3, -1.5}, {1, 0.7}},
                          {{3, 4.0}, {2, -0.5}, {4, -1.0}},
                          {{4, 7.0}, {1, -1.0}, {3, -2.5}}});
    const std::vector<double> b = {1.0, -2.0, 0.5, 3.0};
    for (double prec : {1e-10, 0.0}) {
        SCOPED_TRACE(prec);
        ListingCapture out;
        Prepared p = prepare(m, {1, 0, 0, 4, 5, 1, 0});
        ASSERT_EQ(MAT1_STATE.nblack, 4);
        Call c;
        c.b = b;
        c.prec = prec;
        c.toler.assign(4, 1e-12);
        c.itmax = 30;
        solve(p, c);
        EXPECT_EQ(MAT1_STATE.northt, 5);
        EXPECT_EQ(c.ierr, 0);
        EXPECT_LE(MAT1_STATE.nitr, 8);
        EXPECT_LE(max_difference(c.x, dense_solution(m, b)), 1e-12);
        EXPECT_EQ(out.lines(), Lines{});
    }
}

TEST_F(Mat1Solution, CgsOnASymmetricFactorisationIsRefused) {
    Matrix m = poisson(3, 3);
    std::vector<double> x0(9);
    for (int i = 0; i < 9; ++i) x0[i] = 0.25 * i;
    Prepared p = prepare(m, {1, 0, 1, 2, 2, 1, 0});
    ListingCapture out;
    Call c;
    c.b = smooth_rhs(9);
    c.x = x0;
    solve(p, c);
    EXPECT_EQ(c.ierr, 20);
    EXPECT_EQ(MAT1_STATE.nitr, 1);
    EXPECT_EQ(MAT1_STATE.istage, 3);
    for (int i = 0; i < 9; ++i) EXPECT_DOUBLE_EQ(c.x[i], x0[i]) << i;
    EXPECT_EQ(out.lines(), message("**warning** in mat1s(cg): CGS applied to symmetric matrix"));
}

TEST_F(Mat1Solution, VanishingInnerProductIsABreakdownThatKeepsThePreviousIterate) {
    // S = [1 1 0; 0 1 0; 2 0 1] at level 0 drops the fill -2 at (3,2), so
    // M^-1 b = (-1, 1, 1) for b = (0, 1, 1) and S M^-1 b = (0, 1, -1) is
    // orthogonal to b: the first sigma of CGS and CGSTAB is exactly 0.
    Matrix m = from_rows({{{1, 1.0}, {2, 1.0}}, {{2, 1.0}}, {{3, 1.0}, {1, 2.0}}});
    struct Case {
        int iaccel;
        std::string heading;
    };
    Case cases[] = {
        {2, "**error** in mat1s(cg):  breakdown: zero inner product. rhon,sigma  2.0D+00  0.0D+00"},
        {3, "**error** in mat1s(g2):  breakdown: zero inner product. rho,sigma  2.0D+00  0.0D+00"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.iaccel);
        Prepared p = prepare(m, {1, 0, 0, k.iaccel, 2, 0, 0});
        ListingCapture out;
        Call c;
        c.b = {0.0, 1.0, 1.0};
        solve(p, c);
        EXPECT_EQ(c.ierr, 20);
        EXPECT_EQ(MAT1_STATE.nitr, 1);
        EXPECT_EQ(c.x, (std::vector<double>{0.0, 0.0, 0.0}));
        EXPECT_EQ(out.lines(), message(k.heading));
    }
    // GMRES minimises the residual instead and solves the system.
    Prepared p = prepare(m, {1, 0, 0, 4, 2, 0, 0});
    Call c;
    c.b = {0.0, 1.0, 1.0};
    solve(p, c);
    EXPECT_EQ(c.ierr, 0);
    EXPECT_LE(max_difference(c.x, {-1.0, 1.0, 3.0}), 1e-9);
}

TEST_F(Mat1Solution, ConjugateGradientsOnAnIndefiniteMatrixBreakDown) {
    // S = [1 a; a 1] with a = 5/4 is symmetric but indefinite; the negative
    // pivot is replaced by 1, so M = [1 a; a 1+a^2]. For b = M (2, -1) the
    // first direction is q = (2, -1), and q.S.q = 0.
    const double a = 1.25;
    Matrix m = from_rows({{{1, 1.0}, {2, a}}, {{2, 1.0}, {1, a}}});
    Prepared p = prepare(m, {1, 0, 1, 0, 0, 0, 0});
    ListingCapture out;
    Call c;
    c.b = {2.0 - a, 2.0 * a - 1.0 - a * a};
    solve(p, c);
    EXPECT_EQ(c.ierr, 20);
    EXPECT_EQ(c.x, (std::vector<double>{0.0, 0.0}));
    EXPECT_EQ(out.lines(), message("**error** in mat1s(ac):  breakdown: zero inner product. rvk,qAq  1.6D+00  0.0D+00"));
}

TEST_F(Mat1Solution, ValuesThatAreNotNumbersNeverConverge) {
    Matrix m = grid(4, 4, true);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (auto [iaccel, isym] : kEveryAcceleration) {
        for (int which : {0, 1}) {
            SCOPED_TRACE(name_of(iaccel, isym) + (which == 0 ? ", NaN in b" : ", infinite start"));
            Prepared p = prepare(m, {0, 1, isym, iaccel, 4, 1, 0});
            ListingCapture out;
            Call c;
            c.b = smooth_rhs(16);
            c.x.assign(16, 0.0);
            if (which == 0) c.b[6] = nan;
            else c.x[9] = inf;
            c.toler.assign(16, 1e-3);
            solve(p, c);
            EXPECT_EQ(c.ierr, 20);
            EXPECT_EQ(MAT1_STATE.nitr, 1);
            EXPECT_NE(MAT1_STATE.istage, 4);
            Lines lines = out.lines();
            ASSERT_GE(lines.size(), 3u);
            // An infinite residual can also meet a breakdown test first.
            if (which == 0) {
                EXPECT_EQ(lines[2], " **error** in mat1s(sl): non-finite values in iteration");
            }
        }
    }
}

TEST_F(Mat1Solution, SingularHessenbergColumnStopsTheRun) {
    // S = [1 1; 1 1] is singular; its zero pivot is replaced by 1, and for
    // b = (0, -1) the first basis vector is mapped to 0 by S M^-1.
    Matrix m = from_rows({{{1, 1.0}, {2, 1.0}}, {{2, 1.0}, {1, 1.0}}});
    Prepared p = prepare(m, {1, 0, 0, 4, 2, 0, -1});
    ListingCapture out;
    Call c;
    c.b = {0.0, -1.0};
    int status = -1;
    try {
        solve(p, c);
    } catch (const RunStop& stop) {
        status = stop.status();
    }
    // The run ends as one whose step did not converge (status 2), after
    // the one line.
    EXPECT_EQ(status, EXIT_NOT_CONVERGED);
    EXPECT_EQ(out.lines(), Lines{"error in dheqr "});
}

TEST_F(Mat1Solution, SymmetricFactorisationKeepsEnoughVectorsForGmresAndOrthomin) {
    // With the symmetric factorisation ORTHOMIN and GMRES keep the north of
    // mat1f; a north of 0 or below still leaves GMRES a cycle of one and
    // ORTHOMIN its one direction.
    Matrix m = poisson(5, 5);
    const std::vector<double> b = smooth_rhs(25);
    for (int iaccel : {1, 4}) {
        for (int north : {0, -3}) {
            SCOPED_TRACE(name_of(iaccel, 1) + " north " + std::to_string(north));
            Prepared p = prepare(m, {0, 1, 1, iaccel, north, 1, 0});
            Call c;
            c.b = b;
            solve(p, c);
            EXPECT_EQ(c.ierr, 0);
            EXPECT_EQ(MAT1_STATE.northt, iaccel == 4 ? 1 : 0);
            EXPECT_LE(max_difference(c.x, dense_solution(m, b)), 1e-8);
        }
    }
}

TEST_F(Mat1Solution, TraceOutputCoversEveryAcceleration) {
    // The traces write every vector of an iteration; a run at itrace 2 must
    // stay inside its arrays and end as the untraced run does.
    Matrix m = grid(3, 3, true);
    const std::vector<double> b = smooth_rhs(9);
    for (auto [iaccel, isym] : kEveryAcceleration) {
        SCOPED_TRACE(name_of(iaccel, isym));
        Prepared plain = prepare(m, {0, 1, isym, iaccel, 2, 1, 0});
        Call reference;
        reference.b = b;
        solve(plain, reference);
        ASSERT_EQ(reference.ierr, 0);
        const int nitr = MAT1_STATE.nitr;

        Prepared p = prepare(m, {0, 1, isym, iaccel, 2, 1, 0});
        MAT1_STATE.itrace = 2;
        ListingCapture out;
        Call c;
        c.b = b;
        solve(p, c);
        EXPECT_EQ(c.ierr, 0);
        EXPECT_EQ(MAT1_STATE.nitr, nitr);
        EXPECT_EQ(c.x, reference.x);
        Lines lines = out.lines();
        EXPECT_NE(std::find(lines.begin(), lines.end(), " mat1s - solution phase"), lines.end());
        EXPECT_NE(std::find(lines.begin(), lines.end(), " mat1lu - solve preconditioning"), lines.end());
    }
}

}  // namespace solution_accelerations_test
}  // namespace pelorin

#include "solvers/pcg2.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "basic/slots.hpp"
#include "solvers/cell_solver_common.hpp"
#include "solvers/cell_solver_input.hpp"
#include "utilities/fortran_io.hpp"
#include "utilities/stop.hpp"

namespace pelorin {

namespace {

void write_banner(SharedData& s, const Pcg2Package& p) {
    write_listing_line(s.LIST_UNIT, "");
    solver_write(
        s.LIST_UNIT,
        "(1X,'PCG2 -- CONJUGATE GRADIENT SOLUTION PACKAGE',', VERSION 2, 5/1/88',' INPUT READ FROM UNIT',I3)",
        p.unit);
}

// The 8-byte heads of the cells, which may start at any 4-byte element of X.
class Heads {
public:
    explicit Heads(SharedData& s) : at_(reinterpret_cast<std::byte*>(s.ws.X.data() + (s.HNEW_AT - 1))) {}
    double operator[](int n) const {
        double v;
        std::memcpy(&v, at_ + static_cast<std::size_t>(n) * sizeof v, sizeof v);
        return v;
    }
    void set(int n, double v) const {
        std::memcpy(at_ + static_cast<std::size_t>(n) * sizeof v, &v, sizeof v);
    }

private:
    std::byte* at_;
};

// The cell arrays and work vectors of one call, 0-based by cell.
struct Arrays {
    int nc, nr, nl, R, N;
    const std::int32_t* ib;
    float* cr;
    float* cc;
    float* cv;
    float* hd;
    float* r;  // RHS, the residual during a call
    float* w;
    float* z;
    float* pd;
    float* f;  // nullptr for type 2
    Heads h;
};

Arrays arrays_of(SharedData& s, const Pcg2Package& p) {
    const int nc = s.NCOL, nr = s.NROW, nl = s.NLAY, R = nc * nr, N = R * nl;
    auto x = [&](int at) { return s.ws.x_real(at, N).data(); };
    return {nc,
            nr,
            nl,
            R,
            N,
            s.IBOUND().data(),
            s.COND_ROW().data(),
            s.COND_COL().data(),
            s.COND_VERT().data(),
            s.HDIAG().data(),
            s.RHS().data(),
            x(p.PCG2_WORK_VECTOR_AT),
            x(p.PCG2_PRECONDITIONED_RESIDUAL_AT),
            x(p.PCG2_SEARCH_DIRECTION_AT),
            p.PCG2_PRECONDITIONER == 2 ? nullptr : x(p.PCG2_FACTOR_DIAGONAL_AT),
            Heads(s)};
}

// Every face of an inactive cell gets conductance 0 (its bottom face only
// above the last layer), and its HDIAG and RHS become 0. Done before any
// residual is formed, so that no equation sees a flow to an inactive cell.
void clear_inactive_cells(const Arrays& a) {
    int n = 0;
    for (int k = 0; k < a.nl; ++k)
        for (int i = 0; i < a.nr; ++i)
            for (int j = 0; j < a.nc; ++j, ++n) {
                if (a.ib[n] != 0) continue;
                a.cr[n] = 0.0f;
                a.cc[n] = 0.0f;
                if (k < a.nl - 1) a.cv[n] = 0.0f;
                if (j > 0) a.cr[n - 1] = 0.0f;
                if (i > 0) a.cc[n - a.nc] = 0.0f;
                if (k > 0) a.cv[n - a.R] = 0.0f;
                a.hd[n] = 0.0f;
                a.r[n] = 0.0f;
            }
}

// Residual of the current heads into RHS (0 at fixed cells); the faces past
// the last row and column cleared; with scaling, HDIAG := full diagonal.
void form_residual(const Arrays& a, bool scaling) {
    int n = 0;
    for (int k = 0; k < a.nl; ++k)
        for (int i = 0; i < a.nr; ++i)
            for (int j = 0; j < a.nc; ++j, ++n) {
                if (a.ib[n] == 0) continue;
                const double h = a.h[n];
                const float cu = k > 0 ? a.cv[n - a.R] : 0.0f;
                const float cn = i > 0 ? a.cc[n - a.nc] : 0.0f;
                const float cw = j > 0 ? a.cr[n - 1] : 0.0f;
                const float ce = j < a.nc - 1 ? a.cr[n] : 0.0f;
                const float cs = i < a.nr - 1 ? a.cc[n] : 0.0f;
                const float cd = k < a.nl - 1 ? a.cv[n] : 0.0f;
                double res = a.r[n];
                if (k > 0) res -= cu * (a.h[n - a.R] - h);
                if (i > 0) res -= cn * (a.h[n - a.nc] - h);
                if (j > 0) res -= cw * (a.h[n - 1] - h);
                res -= a.hd[n] * h;
                if (j < a.nc - 1) res -= ce * (a.h[n + 1] - h);
                if (i < a.nr - 1) res -= cs * (a.h[n + a.nc] - h);
                if (k < a.nl - 1) res -= cd * (a.h[n + a.R] - h);
                if (i == a.nr - 1) a.cc[n] = 0.0f;
                if (j == a.nc - 1) a.cr[n] = 0.0f;
                if (scaling)
                    a.hd[n] =
                        static_cast<float>(-(static_cast<double>(cu) + cn) - cw - ce - cs - cd + a.hd[n]);
                a.r[n] = a.ib[n] > 0 ? static_cast<float>(res) : 0.0f;
            }
}

// Diagonal scale of a cell: the square root of minus its full diagonal. A
// fixed cell without any conductance and storage (full diagonal 0) keeps the
// scale 1, so that its head comes back unchanged.
float scale_of(const Arrays& a, int n) { return a.hd[n] < 0.0f ? std::sqrt(-a.hd[n]) : 1.0f; }

// The full diagonal of an active cell must be negative for the scaling; a
// cell without storage and conductance stops the run.
void check_scalable(SharedData& s, const Arrays& a) {
    int n = 0;
    for (int k = 1; k <= a.nl; ++k)
        for (int i = 1; i <= a.nr; ++i)
            for (int j = 1; j <= a.nc; ++j, ++n) {
                if (a.ib[n] <= 0 || a.hd[n] < 0.0f) continue;
                write_listing_line(s.LIST_UNIT, "");
                write_listing_line(s.LIST_UNIT, "");
                solver_write(
                    s.LIST_UNIT,
                    "('  DIAGONAL OF THE EQUATION NOT NEGATIVE AT LAYER',I5,', ROW',I5,', COLUMN',I5,"
                    "' -- EXECUTION TERMINATED (CELL WITHOUT STORAGE OR CONDUCTANCE)')",
                    k, i, j);
                stop_run(EXIT_INPUT_ERROR, "PCG2 scaling");
            }
}

// Scales (|forward|) or unscales the matrix, heads and residual by the
// diagonal, so that the scaled matrix has -1 on its diagonal.
void apply_scaling(const Arrays& a, bool forward) {
    for (int n = 0; n < a.N; ++n) {
        if (a.ib[n] == 0) continue;
        const float d = scale_of(a, n);
        auto rescale = [&](float& c, int m) {
            if (m >= a.N || !(c > 0.0f)) return;
            const float sd = scale_of(a, m) * d;
            c = forward ? c / sd : c * sd;
        };
        rescale(a.cc[n], n + a.nc);
        rescale(a.cr[n], n + 1);
        rescale(a.cv[n], n + a.R);
        if (forward) {
            a.h.set(n, a.h[n] * d);
            a.r[n] = a.r[n] / d;
        } else {
            a.h.set(n, a.h[n] / d);
        }
    }
}

// B of the polynomial: the largest absolute row sum of the scaled matrix.
float polynomial_bound(const Arrays& a) {
    float big = 0.0f;
    int n = 0;
    for (int k = 0; k < a.nl; ++k)
        for (int i = 0; i < a.nr; ++i)
            for (int j = 0; j < a.nc; ++j, ++n) {
                if (a.ib[n] <= 0) continue;
                double sum = 0.0;
                if (k > 0) sum += std::fabs(a.cv[n - a.R]);
                if (i > 0) sum += std::fabs(a.cc[n - a.nc]);
                if (j > 0) sum += std::fabs(a.cr[n - 1]);
                sum += 1.0;
                if (j < a.nc - 1) sum += std::fabs(a.cr[n]);
                if (i < a.nr - 1) sum += std::fabs(a.cc[n]);
                if (k < a.nl - 1) sum += std::fabs(a.cv[n]);
                big = std::max(big, static_cast<float>(sum));
            }
    return big;
}

[[noreturn]] void stop_on_factor_sign(SharedData& s) {
    write_listing_line(s.LIST_UNIT, "");
    write_listing_line(s.LIST_UNIT, "");
    write_listing_line(
        s.LIST_UNIT,
        "  CHOLESKY DIAGONAL LESS THAN ZERO -- EXECUTION TERMINATED (MATRIX NOT DIAGONALLY DOMINANT)");
    stop_run(EXIT_INPUT_ERROR, "PCG2 factor sign");
}

// The factor diagonal of every active cell, in cell order: the diagonal
// of its equation less, for each neighbour before it (west, north, up)
// with a factor diagonal not 0, the square of their conductance over that
// neighbour's factor diagonal and, for the modified factor, omega times the
// modification terms. A diagonal of the other sign than the first stops
// the run. Products and quotients in 4 bytes, sums in 8.
void factorise(SharedData& s, const Arrays& a, bool modified, float omega) {
    float* f = a.f;
    float sign_reference = 0.0f;
    int n = 0;
    for (int k = 0; k < a.nl; ++k)
        for (int i = 0; i < a.nr; ++i)
            for (int j = 0; j < a.nc; ++j, ++n) {
                if (a.ib[n] <= 0) continue;
                const bool west = j > 0 && f[n - 1] != 0.0f;
                const bool north = i > 0 && f[n - a.nc] != 0.0f;
                const bool up = k > 0 && f[n - a.R] != 0.0f;
                double diag = a.hd[n];
                if (k > 0) diag -= a.cv[n - a.R];
                if (i > 0) diag -= a.cc[n - a.nc];
                if (j > 0) diag -= a.cr[n - 1];
                if (j < a.nc - 1) diag -= a.cr[n];
                if (i < a.nr - 1) diag -= a.cc[n];
                if (k < a.nl - 1) diag -= a.cv[n];
                double modification = 0.0;
                const bool bottom = k == a.nl - 1;
                if (west) {
                    const float c = a.cr[n - 1];
                    diag -= c * c / f[n - 1];
                    if (modified)
                        modification += (a.cc[n - 1] + (bottom ? 0.0f : a.cv[n - 1])) * (c / f[n - 1]);
                }
                if (north) {
                    const float c = a.cc[n - a.nc];
                    diag -= c * c / f[n - a.nc];
                    if (modified)
                        modification +=
                            (a.cr[n - a.nc] + (bottom ? 0.0f : a.cv[n - a.nc])) * (c / f[n - a.nc]);
                }
                if (up) {
                    const float c = a.cv[n - a.R];
                    diag -= c * c / f[n - a.R];
                    if (modified) modification += (a.cr[n - a.R] + a.cc[n - a.R]) * (c / f[n - a.R]);
                }
                diag -= omega * modification;
                f[n] = static_cast<float>(diag);
                if (sign_reference == 0.0f)
                    sign_reference = f[n];
                else if (f[n] * sign_reference < 0.0f)
                    stop_on_factor_sign(s);
            }
}

// Four 4-byte lanes for the loops of the sweeps that carry no recurrence;
// each lane rounds as the scalar operation does.
using Float4 = float __attribute__((vector_size(16)));
using Mask4 = std::int32_t __attribute__((vector_size(16)));

// `lanes` (1 to 4) values from p; the lanes past them 0.
Float4 load4(const float* p, int lanes) {
    Float4 v{};
    if (lanes == 4)
        std::memcpy(&v, p, sizeof v);
    else
        std::memcpy(&v, p, sizeof(float) * static_cast<std::size_t>(lanes));
    return v;
}
void store4(float* p, Float4 v, int lanes) {
    if (lanes == 4)
        std::memcpy(p, &v, sizeof v);
    else
        std::memcpy(p, &v, sizeof(float) * static_cast<std::size_t>(lanes));
}

// out[j] := c[j] * v[j] / d[j] in 4 bytes where d[j] is not 0, else 0 (the
// term is left out), for j < count.
void quotients(const float* c, const float* v, const float* d, int count, float* out) {
    const Float4 one = {1.0f, 1.0f, 1.0f, 1.0f};
    for (int j = 0; j < count; j += 4) {
        const int lanes = std::min(4, count - j);
        const Float4 dj = load4(d + j, lanes);
        const Mask4 taken = dj != Float4{};
        const Float4 q = load4(c + j, lanes) * load4(v + j, lanes) / (taken ? dj : one);
        store4(out + j, taken ? q : Float4{}, lanes);
    }
}

// The terms of the backward sweep that need no cell of its own row: own[j]
// := w[j] / f[j], south[j] := cs[j] * zs[j] / f[j] and down[j] := cd[j] *
// zd[j] / f[j] (0 without cs, cd) in 4 bytes where |f[j]| > 1e-15, else 0,
// for j < count.
void backward_terms(const float* w, const float* f, const float* cs, const float* zs, const float* cd,
                    const float* zd, int count, float* own, float* south, float* down) {
    const Float4 one = {1.0f, 1.0f, 1.0f, 1.0f};
    const Float4 tiny = {1.0e-15f, 1.0e-15f, 1.0e-15f, 1.0e-15f};
    for (int j = 0; j < count; j += 4) {
        const int lanes = std::min(4, count - j);
        const Float4 fj = load4(f + j, lanes);
        const Mask4 taken = (fj > tiny) | (fj < -tiny);
        const Float4 d = taken ? fj : one;
        store4(own + j, taken ? load4(w + j, lanes) / d : Float4{}, lanes);
        store4(south + j, cs ? (taken ? load4(cs + j, lanes) * load4(zs + j, lanes) / d : Float4{}) : Float4{},
               lanes);
        store4(down + j, cd ? (taken ? load4(cd + j, lanes) * load4(zd + j, lanes) / d : Float4{}) : Float4{},
               lanes);
    }
}

// Asks for the cache lines of `count` values from p; the sweeps ask for the
// rows of the next front while they work on one, since the rows of a front
// lie in different layers, too far apart for the processor to foresee.
template <class T>
void prefetch(const T* p, int count) {
    for (int j = 0; j < count; j += static_cast<int>(64 / sizeof(T))) __builtin_prefetch(p + j);
}

// The sweeps run over fronts: front d holds row d - k of every layer k that
// has it. A cell needs only its west neighbour in its own row and cells of
// the fronts before (forward) or after (backward) its own: the north and up
// (south and down) neighbours. So the terms from those are formed for a
// whole front four cells at a time, and the recurrences along the rows of a
// front, independent of each other, run side by side. Each cell sums the
// same terms in the same order as a sweep in cell order.
struct Front {
    int first_layer, rows;
    int first_cell;  // column 0 of the row of the first layer
};

Front front_of(const Arrays& a, int d) {
    const int k0 = std::max(0, d - (a.nr - 1)), k1 = std::min(a.nl - 1, d);
    return {k0, k1 - k0 + 1, k0 * a.R + (d - k0) * a.nc};
}

int front_count(const Arrays& a) { return a.nl + a.nr - 1; }
// Cells from one row of a front to the next (one layer down, one row back).
int front_step(const Arrays& a) { return a.R - a.nc; }

// cell(n, t) at column j of every row of the front, two rows at a time (the
// recurrences of the rows side by side); t points at the cell's terms in
// scratch, `stride` values from one row's to the next.
template <class Cell>
void along_front(const Front& fr, int j, int step, const float* scratch, int stride, Cell cell) {
    const float* terms = scratch + j;
    int m = 0, n = fr.first_cell + j;
    for (; m + 1 < fr.rows; m += 2, n += 2 * step, terms += 2 * stride) {
        cell(n, terms);
        cell(n + step, terms + stride);
    }
    if (m < fr.rows) cell(n, terms);
}

// Forward sweep of z := M^-1 r: w := L^-1 r. An active cell takes r less,
// for each neighbour before it whose factor diagonal is not 0, the
// conductance times that neighbour's w over its factor diagonal (west,
// north, up). A cell that is not active has factor diagonal 0, so no cell
// reads its w: the sweep forms it like any other (the product with the
// direction sets it to 0). `scratch` holds two values per cell of a front.
void forward_sweep(const Arrays& a, float* scratch) {
    const int nc = a.nc, step = front_step(a);
    const float* r = a.r;
    const float* cr = a.cr;
    const float* f = a.f;
    float* w = a.w;
    for (int d = 0; d < front_count(a); ++d) {
        const Front fr = front_of(a, d);
        for (int m = 0; m < fr.rows; ++m) {
            const int k = fr.first_layer + m, i = d - k, n = fr.first_cell + m * step;
            float* north = scratch + 2 * m * nc;
            float* up = north + nc;
            if (i + 1 < a.nr) {
                // This row's place in the next front: the row after.
                prefetch(r + n + nc, nc);
                prefetch(cr + n + nc, nc);
                prefetch(f + n + nc, nc);
                prefetch(a.cc + n, nc);
                prefetch(a.cv + n, nc);
            }
            if (i > 0)
                quotients(a.cc + n - nc, w + n - nc, f + n - nc, nc, north);
            else
                std::fill(north, north + nc, 0.0f);
            if (k > 0)
                quotients(a.cv + n - a.R, w + n - a.R, f + n - a.R, nc, up);
            else
                std::fill(up, up + nc, 0.0f);
        }
        for (int j = 0; j < nc; ++j)
            along_front(fr, j, step, scratch, 2 * nc, [&](int n, const float* t) {
                double acc = r[n];
                if (j > 0 && f[n - 1] != 0.0f) acc -= cr[n - 1] * w[n - 1] / f[n - 1];
                acc -= t[0];
                acc -= t[nc];
                w[n] = static_cast<float>(acc);
            });
    }
}

// Backward sweep: z := U^-1 w. A cell whose factor diagonal is 1e-15 or
// less in magnitude (every cell that is not active among them) takes no
// part (z = 0); any other takes w over its factor diagonal less, for each
// neighbour after it, the conductance times that neighbour's z over the
// cell's factor diagonal (east, south, down). `scratch` holds three values
// per cell of a front.
void backward_sweep(const Arrays& a, float* scratch) {
    const int nc = a.nc, step = front_step(a);
    const float* cr = a.cr;
    const float* f = a.f;
    float* z = a.z;
    for (int d = front_count(a) - 1; d >= 0; --d) {
        const Front fr = front_of(a, d);
        for (int m = 0; m < fr.rows; ++m) {
            const int k = fr.first_layer + m, i = d - k, n = fr.first_cell + m * step;
            float* own = scratch + 3 * m * nc;
            float* south = own + nc;
            float* down = south + nc;
            if (i > 0) {
                // This row's place in the next front: the row before.
                prefetch(a.w + n - nc, nc);
                prefetch(f + n - nc, nc);
                prefetch(cr + n - nc, nc);
                prefetch(a.cc + n - nc, nc);
                prefetch(a.cv + n - nc, nc);
            }
            const bool south_row = i < a.nr - 1, down_layer = k < a.nl - 1;
            backward_terms(a.w + n, f + n, south_row ? a.cc + n : nullptr, south_row ? z + n + nc : nullptr,
                           down_layer ? a.cv + n : nullptr, down_layer ? z + n + a.R : nullptr, nc, own, south,
                           down);
        }
        for (int j = nc - 1; j >= 0; --j)
            along_front(fr, j, step, scratch, 3 * nc, [&](int n, const float* t) {
                const float fn = f[n];
                if (!(std::fabs(fn) > 1.0e-15f)) {
                    z[n] = 0.0f;
                    return;
                }
                double acc = t[0];
                if (j < nc - 1) acc -= cr[n] * z[n + 1] / fn;
                acc -= t[nc];
                acc -= t[2 * nc];
                z[n] = static_cast<float>(acc);
            });
    }
}

// Values per cell of a front that the sweeps keep.
std::size_t sweep_scratch_size(const Arrays& a) {
    return 3 * static_cast<std::size_t>(std::min(a.nl, a.nr)) * static_cast<std::size_t>(a.nc);
}

// Two 8-byte lanes for the product with the direction.
using Double2 = double __attribute__((vector_size(16)));

// One 4-byte value, or two from p, widened to 8 bytes.
template <class V>
V widen(const float* p);
template <>
double widen<double>(const float* p) {
    return *p;
}
template <>
Double2 widen<Double2>(const float* p) {
#if defined(__SSE2__)
    return reinterpret_cast<Double2>(
        _mm_cvtps_pd(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)))));
#else
    return Double2{p[0], p[1]};
#endif
}

// Which neighbours the cells of a row have above, before, after and below.
struct RowSides {
    bool up, north, south, down;
};

// The flux c (p_b - p_a) through the east or the south face of a cell is
// formed once, at that cell; the cell after the face takes it negated,
// which is exactly its own term c (p_a - p_b). Under scaling the terms are
// c p_b, which the two cells do not share. `south` holds the south fluxes
// of the row before (read as north terms) and takes those of this row;
// `east` the east flux of the cell before.
struct SharedFaces {
    double* south;
    double east = 0.0;
};

// One flux (V = double) or two at p.
template <class V>
V load_flux(const double* p) {
    V v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
template <class V>
void store_flux(double* p, V v) {
    std::memcpy(p, &v, sizeof v);
}
// The east fluxes of the cells before those of `fe`, and the last of `fe`.
double before(double east, double) { return east; }
Double2 before(double east, Double2 fe) { return Double2{east, fe[0]}; }
double last(double fe) { return fe; }
double last(Double2 fe) { return fe[1]; }

// (A p) at cell n of column j (and n + 1 for two lanes), the terms in the
// order of the equation: for each neighbour, its conductance times the
// difference of its p and the cell's (times its p alone under scaling),
// and the diagonal.
template <class V>
V product_at(const Arrays& a, int n, int j, const RowSides& row, bool west, bool east, bool scaling,
             SharedFaces& faces) {
    const V p = widen<V>(a.pd + n);
    const V e = scaling ? V{} : p;
    const V fe = east ? widen<V>(a.cr + n) * (widen<V>(a.pd + n + 1) - e) : V{};
    const V fs = row.south ? widen<V>(a.cc + n) * (widen<V>(a.pd + n + a.nc) - e) : V{};
    V q{};
    if (row.up) q += widen<V>(a.cv + n - a.R) * (widen<V>(a.pd + n - a.R) - e);
    if (row.north)
        q += scaling ? widen<V>(a.cc + n - a.nc) * widen<V>(a.pd + n - a.nc) : -load_flux<V>(faces.south + j);
    if (west) q += scaling ? widen<V>(a.cr + n - 1) * widen<V>(a.pd + n - 1) : -before(faces.east, fe);
    q += scaling ? -p : widen<V>(a.hd + n) * p;
    q += fe;
    q += fs;
    if (row.down) q += widen<V>(a.cv + n) * (widen<V>(a.pd + n + a.R) - e);
    store_flux(faces.south + j, fs);
    faces.east = last(fe);
    return q;
}

// pd := z + beta pd (pd := z at the first inner iteration) over layer k.
void new_direction(const Arrays& a, int k, bool first, double beta) {
    const int begin = k * a.R, end = begin + a.R;
    if (first)
        std::copy(a.z + begin, a.z + end, a.pd + begin);
    else
        for (int n = begin; n < end; ++n) a.pd[n] = static_cast<float>(a.z[n] + beta * a.pd[n]);
}

// The new direction pd and q := A pd into the work vector (0 at every cell
// that is not active); returns pd.q over the active cells, summed in cell
// order. The direction of a layer is formed just before the product of the
// layer above, the first that needs it. The cells inside a row are taken
// two at a time; `south` holds a flux per column.
double product_with_direction(const Arrays& arrays, bool scaling, bool first, double beta, double* south) {
    const Arrays a = arrays;  // a copy of its own, which no store into the arrays can change
    double u = 0.0;
    auto keep = [&](int n, double q) {
        if (a.ib[n] <= 0) {
            a.w[n] = 0.0f;
            return;
        }
        a.w[n] = static_cast<float>(q);
        u += static_cast<double>(a.pd[n]) * a.w[n];
    };
    new_direction(a, 0, first, beta);
    for (int k = 0; k < a.nl; ++k) {
        if (k + 1 < a.nl) new_direction(a, k + 1, first, beta);
        for (int i = 0; i < a.nr; ++i) {
            const RowSides row{k > 0, i > 0, i < a.nr - 1, k < a.nl - 1};
            const int start = (k * a.nr + i) * a.nc;
            SharedFaces faces{south};
            for (int j = 0; j < a.nc;) {
                const int n = start + j;
                if (j > 0 && j + 2 < a.nc) {
                    const Double2 q = product_at<Double2>(a, n, j, row, true, true, scaling, faces);
                    keep(n, q[0]);
                    keep(n + 1, q[1]);
                    j += 2;
                } else {
                    keep(n, product_at<double>(a, n, j, row, j > 0, j < a.nc - 1, scaling, faces));
                    ++j;
                }
            }
        }
    }
    return u;
}

// The largest change and residual of one inner iteration. A value that is
// not finite is kept, at the first cell that has one.
struct Largest {
    float value = 0.0f;
    int cell = -1;  // 0-based, -1 when nothing beat 0
    bool finite = true;
    float bound = 0.0f;  // |value|, infinity once a value is not finite: an offer at or below it changes nothing
    void offer(float v, int n) {
        if (std::fabs(v) <= bound) return;
        if (!std::isfinite(v)) {
            if (finite) value = v, cell = n, finite = false, bound = INFINITY;
        } else if (finite) {
            value = v;
            cell = n;
            bound = std::fabs(v);
        }
    }
};

// z.r summed in cell order; z and r are 0 at every cell that is not
// active, so their products add nothing.
double z_dot_r(const Arrays a) {
    double sum = 0.0;
    for (int n = 0; n < a.N; ++n) sum += static_cast<double>(a.z[n]) * a.r[n];
    return sum;
}

// h := h + alpha pd and r := r - alpha q over the active cells, offering
// each change to W and each new residual to X in cell order. (The arrays
// by value: a copy of their places that no store into them can change.)
void update_heads_and_residual(const Arrays a, double alpha, Largest& W, Largest& X) {
    for (int n = 0; n < a.N; ++n) {
        if (a.ib[n] <= 0) continue;
        const double delta = alpha * a.pd[n];
        W.offer(static_cast<float>(delta), n);
        a.h.set(n, a.h[n] + delta);
        a.r[n] = static_cast<float>(a.r[n] - alpha * a.w[n]);
        X.offer(a.r[n], n);
    }
}

void keep_cell(const Arrays& a, const Largest& l, std::array<int, 3>& cell) {
    if (l.cell < 0) return;
    cell = {l.cell / a.R + 1, (l.cell / a.nc) % a.nr + 1, l.cell % a.nc + 1};
}

int node_of(const Arrays& a, const std::array<int, 3>& cell) {
    if (cell[0] < 1) return -1;
    return ((cell[0] - 1) * a.nr + (cell[1] - 1)) * a.nc + (cell[2] - 1);
}

void write_table(SharedData& s, std::string_view title, std::string_view column_head, const float* values,
                 const std::int32_t* cells, int count) {
    write_listing_line(s.LIST_UNIT, std::string("0") + std::string(title));
    std::string heads = "0";
    for (int c = 0; c < 4; ++c) heads += column_head;
    write_listing_line(s.LIST_UNIT, heads);
    write_listing_line(s.LIST_UNIT, " " + std::string(120, '-'));
    // Four entries to a line; a shorter last line ends after its last entry.
    for (int first = 0; first < count; first += 4) {
        const int last = std::min(count, first + 4);
        std::vector<fio::OutItem> items;
        for (int t = first; t < last; ++t) {
            items.push_back({fio::OutItem::Real4, values + t, 1});
            items.push_back({fio::OutItem::Int, cells + 3 * t, 3});
        }
        const std::string format =
            "(1X," + std::to_string(last - first) + "(4X,G12.4,' (',I3,',',I3,',',I3,')'))";
        fio::check_write(fio::write_items(s.LIST_UNIT, format, items));
    }
    write_listing_line(s.LIST_UNIT, "0");
}

void write_report(SharedData& s, Pcg2Package& p) {
    if (p.PCG2_PRINT_LIMIT < 2) {
        if (s.KSTP == 1) write_listing_line(s.LIST_UNIT, "0");
        solver_write(s.LIST_UNIT, "(1X,I5,' CALLS TO PCG ROUTINE FOR TIME STEP',I10,' IN STRESS PERIOD',I8)",
                     s.KITER, s.KSTP, s.KPER);
        solver_write(s.LIST_UNIT, "(1X,I10,' TOTAL ITERATIONS')", p.PCG2_ITERATION_COUNT);
        if (p.PCG2_PRINT_LIMIT != 1 && change_table_due(s, p.PCG2_PRINT_INTERVAL)) {
            const int M = s.MXITER * p.PCG2_INNER_ITERATIONS;
            const int c = p.PCG2_ITERATION_COUNT;
            if (p.PCG2_PRECONDITIONER == 2)
                solver_write(s.LIST_UNIT, "('0B OF THE POLYNOMIAL PRECONDITIONING METHOD: ',E12.4)",
                             p.polynomial_bound);
            write_table(s, "MAXIMUM HEAD CHANGE FOR EACH ITERATION:", "    HEAD CHANGE  LAYER,ROW,COL",
                        s.ws.x_real(p.PCG2_MAX_HEAD_CHANGE_AT, M).data(),
                        s.ws.x_int(p.PCG2_MAX_HEAD_CHANGE_CELL_AT, 3 * M).data(), c);
            write_table(s, "MAXIMUM RESIDUAL FOR EACH ITERATION:", "     RESIDUAL    LAYER,ROW,COL",
                        s.ws.x_real(p.PCG2_MAX_RESIDUAL_AT, M).data(),
                        s.ws.x_int(p.PCG2_MAX_RESIDUAL_CELL_AT, 3 * M).data(), c);
        }
    }
    p.PCG2_ITERATION_COUNT = 0;
}

}  // namespace

void PCG2_MATVEC(SharedData& s, const float* y, const float* v, float* out, float c, int scaled) {
    const int nc = s.NCOL, nr = s.NROW, nl = s.NLAY, R = nc * nr;
    const std::int32_t* ib = s.IBOUND().data();
    const float* cr = s.COND_ROW().data();
    const float* cc = s.COND_COL().data();
    const float* cv = s.COND_VERT().data();
    const float* hd = s.HDIAG().data();
    int n = 0;
    for (int k = 0; k < nl; ++k)
        for (int i = 0; i < nr; ++i)
            for (int j = 0; j < nc; ++j, ++n) {
                if (ib[n] <= 0) {
                    out[n] = 0.0f;
                    continue;
                }
                double sum = static_cast<double>(c) * y[n];
                if (k > 0 && ib[n - R] >= 0) sum += static_cast<double>(cv[n - R]) * v[n - R];
                if (i > 0 && ib[n - nc] >= 0) sum += static_cast<double>(cc[n - nc]) * v[n - nc];
                if (j > 0 && ib[n - 1] >= 0) sum += static_cast<double>(cr[n - 1]) * v[n - 1];
                sum += scaled == 1 ? -static_cast<double>(v[n]) : static_cast<double>(hd[n]) * v[n];
                if (j < nc - 1 && ib[n + 1] >= 0) sum += static_cast<double>(cr[n]) * v[n + 1];
                if (i < nr - 1 && ib[n + nc] >= 0) sum += static_cast<double>(cc[n]) * v[n + nc];
                if (k < nl - 1 && ib[n + R] >= 0) sum += static_cast<double>(cv[n]) * v[n + R];
                out[n] = static_cast<float>(sum);
            }
}

void PCG2_ALLOCATE(SharedData& s, Pcg2Package& p) {
    p.unit = s.iunit(slots::PG2);
    write_banner(s, p);
    open_solver_file(s, "PRECOND. CONJUGATE GRAD. (PCG2) PACKAGE INPUT", "PG2", p.unit);
    read_solver_record(s, p.unit, s.FREE_FORMAT_FLAG != 0, "(3I10)",
                       {integer_field(s.MXITER), integer_field(p.PCG2_INNER_ITERATIONS),
                        integer_field(p.PCG2_PRECONDITIONER)});
    solver_write(s.LIST_UNIT, "(1X,'MAXIMUM OF',I4,' CALLS OF SOLUTION ROUTINE')", s.MXITER);
    solver_write(s.LIST_UNIT, "(1X,'MAXIMUM OF',I4,' INTERNAL ITERATIONS PER ','CALL TO SOLUTION ROUTINE')",
                 p.PCG2_INNER_ITERATIONS);
    solver_write(s.LIST_UNIT, "(1X,'MATRIX PRECONDITIONING TYPE :',I5)", p.PCG2_PRECONDITIONER);
    // A type other than 1 and 2 runs the factor of type 1 without its
    // modification terms; the run says so, on the listing and the console.
    if (p.PCG2_PRECONDITIONER != 1 && p.PCG2_PRECONDITIONER != 2) {
        const std::string notice =
            fio::format("(1X,'PCG2: PRECONDITIONING TYPE',I5,' IS NEITHER 1 NOR 2; THE PLAIN INCOMPLETE CHOLESKY',"
                        "' FACTOR IS USED')",
                        p.PCG2_PRECONDITIONER);
        write_listing_line(s.LIST_UNIT, notice);
        write_listing_line(0, notice);
    }
    // Every call makes at least one inner iteration and records it in the
    // tables of MXITER x inner iterations: both limits must be at least 1.
    if (s.MXITER < 1) stop_below_minimum(s, p.unit, "PCG2", "MAXIMUM CALLS (MXITER)", s.MXITER, 1);
    if (p.PCG2_INNER_ITERATIONS < 1)
        stop_below_minimum(s, p.unit, "PCG2", "INNER ITERATIONS PER CALL", p.PCG2_INNER_ITERATIONS, 1);

    const int N = s.NCOL * s.NROW * s.NLAY;
    const int M = s.MXITER * p.PCG2_INNER_ITERATIONS;
    const int E = s.ws.X_NEXT_FREE;
    p.PCG2_WORK_VECTOR_AT = E;
    p.PCG2_PRECONDITIONED_RESIDUAL_AT = E + N;
    p.PCG2_SEARCH_DIRECTION_AT = E + 2 * N;
    p.PCG2_FACTOR_DIAGONAL_AT = E + 3 * N;
    const int F = p.PCG2_PRECONDITIONER == 2 ? E + 3 * N : E + 4 * N;
    p.PCG2_MAX_HEAD_CHANGE_AT = F;
    p.PCG2_MAX_HEAD_CHANGE_CELL_AT = F + M;
    p.PCG2_MAX_RESIDUAL_AT = F + 4 * M;
    p.PCG2_MAX_RESIDUAL_CELL_AT = F + 5 * M;
    s.ws.reserve_x(F + 8 * M - E);
    s.ITER_MAX_HEAD_CHANGE_AT = F;
    s.ITER_MAX_CHANGE_CELL_AT = F + M;
    solver_write(s.LIST_UNIT, "(1X,I7,' ELEMENTS IN X ARRAY ARE USED BY PCG')", F + 8 * M - E);
    solver_write(s.LIST_UNIT, "(1X,I10,' ELEMENTS OF X ARRAY USED')", F + 8 * M - 1);
}

void PCG2_READ_STATIC(SharedData& s, Pcg2Package& p) {
    write_banner(s, p);
    read_solver_record(s, p.unit, s.FREE_FORMAT_FLAG != 0, "(3F10.0,3I10)",
                       {real_field(s.HCLOSE), real_field(s.RCLOSE), real_field(p.PCG2_RELAXATION),
                        integer_field(p.PCG2_POLYNOMIAL_BOUND_OPTION), integer_field(p.PCG2_PRINT_INTERVAL),
                        integer_field(p.PCG2_PRINT_LIMIT)});
    check_input_value(s, p.unit, solver_items::HCLOSE, static_cast<double>(s.HCLOSE));
    check_input_value(s, p.unit, pcg2_items::RCLOSE, static_cast<double>(s.RCLOSE));
    if (p.PCG2_PRECONDITIONER == 1)
        check_input_value(s, p.unit, pcg2_items::RELAXATION, static_cast<double>(p.PCG2_RELAXATION));
    const int u = s.LIST_UNIT;
    write_listing_line(u, "0");
    write_listing_line(u, "");
    write_listing_line(u, "");
    write_listing_line(u, std::string(57, ' ') + "SOLUTION BY THE CONJUGATE-GRADIENT METHOD");
    write_listing_line(u, std::string(57, ' ') + std::string(43, '-'));
    solver_write(u, "('0',38X,'MAXIMUM NUMBER OF CALLS TO PCG ROUTINE =',I9)", s.MXITER);
    solver_write(u, "(43X,'MAXIMUM ITERATIONS PER CALL TO PCG =',I9)", p.PCG2_INNER_ITERATIONS);
    solver_write(u, "(50X,'MATRIX PRECONDITIONING TYPE =',I9)", p.PCG2_PRECONDITIONER);
    if (p.PCG2_PRECONDITIONER == 2) write_listing_line(u, std::string(59, ' ') + "THE MATRIX WILL BE SCALED");
    solver_write(u, "(27X,'RELAXATION FACTOR (ONLY USED WITH',' PRECOND. TYPE 1) =',E15.5)",
                 p.PCG2_RELAXATION);
    solver_write(u, "(20X,'PARAMETER OF POLYMOMIAL PRECOND.',' = 2 (2) OR IS CALCULATED :',I9)",
                 p.PCG2_POLYNOMIAL_BOUND_OPTION);
    solver_write(u, "(44X,'HEAD CHANGE CRITERION FOR CLOSURE =',E15.5)", s.HCLOSE);
    solver_write(u, "(40X,'RESIDUAL CHANGE CRITERION FOR CLOSURE =',E15.5)", s.RCLOSE);
    if (p.PCG2_PRINT_INTERVAL <= 0) p.PCG2_PRINT_INTERVAL = 999;
    solver_write(u, "(31X,'PCG HEAD AND RESIDUAL CHANGE PRINTOUT INTERVAL =',I9)", p.PCG2_PRINT_INTERVAL);
    solver_write(u, "(24X,'PRINTING FROM SOLVER IS LIMITED(1) OR ','SUPPRESSED (>1) =',I9)",
                 p.PCG2_PRINT_LIMIT);
    p.PCG2_ITERATION_COUNT = 0;
}

void PCG2_SOLVE(SharedData& s, Pcg2Package& p) {
    const Arrays a = arrays_of(s, p);
    const int type = p.PCG2_PRECONDITIONER;
    const bool scaling = type == 2;
    const int M = s.MXITER * p.PCG2_INNER_ITERATIONS;

    std::fill(a.w, a.w + a.N, 0.0f);
    std::fill(a.z, a.z + a.N, 0.0f);
    std::fill(a.pd, a.pd + a.N, 0.0f);
    if (a.f) std::fill(a.f, a.f + a.N, 0.0f);

    clear_inactive_cells(a);
    form_residual(a, scaling);
    float c1 = 0.0f, c2 = 0.0f, c3 = 0.0f;
    if (scaling) {
        check_scalable(s, a);
        apply_scaling(a, true);
        const float B = p.PCG2_POLYNOMIAL_BOUND_OPTION == 2 ? 2.0f : polynomial_bound(a);
        p.polynomial_bound = B;
        c1 = 2.25f * B;
        c2 = 1.6875f * B * B;
        c3 = 0.46875f * B * B * B;
    }

    s.CONVERGED_FLAG = 0;
    if (s.KITER == 1) p.PCG2_ITERATION_COUNT = 0;
    bool inner_closed = false;
    std::vector<float> scratch(scaling ? 0 : sweep_scratch_size(a));
    std::vector<double> south(static_cast<std::size_t>(a.nc));
    double s_prev = 0.0;
    auto change = s.ws.x_real(p.PCG2_MAX_HEAD_CHANGE_AT, M);
    auto change_cell = s.ws.x_int(p.PCG2_MAX_HEAD_CHANGE_CELL_AT, 3 * M);
    auto residual = s.ws.x_real(p.PCG2_MAX_RESIDUAL_AT, M);
    auto residual_cell = s.ws.x_int(p.PCG2_MAX_RESIDUAL_CELL_AT, 3 * M);

    int t = 1;
    for (;; ++t) {
        const int c = ++p.PCG2_ITERATION_COUNT;
        if (scaling) {
            PCG2_MATVEC(s, a.r, a.r, a.z, c1, 1);
            PCG2_MATVEC(s, a.r, a.z, a.w, c2, 1);
            PCG2_MATVEC(s, a.r, a.w, a.z, c3, 1);
        } else {
            if (t == 1) factorise(s, a, type == 1, p.PCG2_RELAXATION);
            forward_sweep(a, scratch.data());
            backward_sweep(a, scratch.data());
        }

        const double sz = z_dot_r(a);
        const double u = product_with_direction(a, scaling, t == 1, t == 1 ? 0.0 : sz / s_prev, south.data());

        // A zero residual (the heads solve the equations already) or a zero
        // curvature leaves nothing to do: no change, and the loop ends.
        const bool stalled = sz == 0.0 || u == 0.0;
        const double alpha = stalled ? 0.0 : sz / u;
        Largest W, X;
        update_heads_and_residual(a, alpha, W, X);
        keep_cell(a, W, p.change_cell);
        keep_cell(a, X, p.residual_cell);
        float w_value = W.value, x_value = X.value;
        if (scaling) {
            if (const int n = node_of(a, p.residual_cell); n >= 0) x_value = x_value * scale_of(a, n);
            if (const int n = node_of(a, p.change_cell); n >= 0) w_value = w_value / scale_of(a, n);
        }

        const bool diverged = !W.finite || !X.finite;
        if (diverged) {
            s.CONVERGED_FLAG = 2;
        } else if (std::fabs(w_value) <= s.HCLOSE && std::fabs(x_value) <= s.RCLOSE) {
            if (s.MXITER == 1 || t == 1) s.CONVERGED_FLAG = 1;
            inner_closed = true;
        }
        if (c <= M) {
            change(c) = w_value;
            residual(c) = x_value;
            for (int d = 0; d < 3; ++d) {
                change_cell(3 * c - 2 + d) = p.change_cell[d];
                residual_cell(3 * c - 2 + d) = p.residual_cell[d];
            }
        }

        const bool last = t >= p.PCG2_INNER_ITERATIONS || stalled || diverged;
        if (s.MXITER == 1 ? (s.CONVERGED_FLAG == 1 || last) : (inner_closed || last)) break;
        s_prev = sz;
    }

    if (scaling) apply_scaling(a, false);
    ++p.counts.solves;
    p.counts.inner_iterations += t;
    if (!scaling) ++p.counts.setups;
    s.LINEAR_SOLVE_CLOSED = inner_closed ? 1 : 0;
    keep_open_unless_solved(s);
    if (s.CONVERGED_FLAG != 0 || s.KITER == s.MXITER) write_report(s, p);
}

}  // namespace pelorin

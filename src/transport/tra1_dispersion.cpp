// Dispersion between subsurface cells: the implicit face couplings and the
// explicit cross-derivative fluxes.
#include <cmath>

#include "transport/tra1_assembly.hpp"
#include "transport/tra1_terms.hpp"

namespace pelorin {

using tra1_terms::FaceFlows;
using tra1_terms::NodeGeometry;
using tra1_terms::TransportSystem;

namespace {

// The tortuosity exponent 10/3 as its 4-byte value.
constexpr double TORTUOSITY_EXPONENT = static_cast<double>(10.0f / 3.0f);

// The floor keeps the sum of two saturations above zero for the harmonic mean in face_dispersion.
double clipped_saturation(double S) { return std::min(1.0, std::max(1.0e-20, S)); }

// What the face terms of one cell need: its place, its thickness, the face
// thicknesses towards the next column and row, and its own face velocities.
struct CellFaces {
    int n = 0, k = 0, i = 0, j = 0;
    float b = 0.0f;     // thickness
    float P = 0.0f;     // mean thickness with the next column (b when that cell is absent)
    float Py = 0.0f;    // mean thickness with the next row
    // Flow per unit face area, not divided by porosity; face_dispersion relies on this.
    double vxn = 0.0, vyn = 0.0, vzn = 0.0;
};

// Gives the full velocity vector at a forward face. The component normal to the face comes from
// CellFaces; the two others are means over the nearby faces on both sides, up to four. The methods
// for a face may be called only when the neighbour across it exists, since they read its sizes and
// flows without a test.
class GridFaces {
public:
    GridFaces(SharedData& s) : g(s), q(tra1_terms::face_flows(s)) {}

    NodeGeometry g;
    FaceFlows q;

    // Mean of the thicknesses of n and x when x is active, else that of n.
    float face_thickness(int n, int x) const { return g.active(x) ? (g.thickness(n) + g.thickness(x)) / 2.0f : g.thickness(n); }

    CellFaces cell(int n) const {
        CellFaces c;
        c.n = n;
        g.layer_row_column(n, c.k, c.i, c.j);
        c.b = g.thickness(n);
        c.P = c.j < g.ncol ? face_thickness(n, n + 1) : c.b;
        c.Py = c.i < g.nrow ? face_thickness(n, n + g.ncol) : c.b;
        c.vxn = q.qx(n) / (static_cast<double>(g.delc(c.j, c.i)) * c.P);
        c.vyn = q.qy(n) / (static_cast<double>(g.delr(c.j, c.i)) * c.Py);
        // A single layer has no face below it, so the vertical velocity is set to zero.
        c.vzn = g.nlay == 1 ? 0.0 : q.qz(n) / (static_cast<double>(g.delr(c.j, c.i)) * g.delc(c.j, c.i));
        return c;
    }

    // Velocity components at the x-face of c (towards n+1) across rows and layers.
    double x_face_vy(const CellFaces& c) const {
        const int n = c.n, nc = g.ncol;
        // The two forward y-faces, of n and n + 1, always count; those towards the previous row
        // join below when there is one.
        double sum = q.qy(n) / (static_cast<double>(g.delr(c.j, c.i)) * c.Py) +
                     q.qy(n + 1) / (static_cast<double>(g.delr(c.j + 1, c.i)) * c.Py);
        int count = 2;
        if (c.i > 1) {
            sum += q.qy(n - nc) / (static_cast<double>(g.delr(c.j, c.i)) * face_thickness(n, n - nc)) +
                   q.qy(n - nc + 1) / (static_cast<double>(g.delr(c.j + 1, c.i)) * face_thickness(n, n - nc + 1));
            // The divisor grows by the flags of the cells behind, so a face that is not flagged
            // does not dilute the mean. In the first row it stays at 2.
            count += g.flag(n - nc) + g.flag(n - nc + 1);
        }
        return sum / count;
    }
    // Vertical velocities divide by the plan area, so no thickness is needed, but the two columns
    // have areas of their own.
    double x_face_vz(const CellFaces& c) const {
        const int n = c.n, L = g.per_layer;
        const double area_n = static_cast<double>(g.delr(c.j, c.i)) * g.delc(c.j, c.i);
        const double area_m = static_cast<double>(g.delr(c.j + 1, c.i)) * g.delc(c.j, c.i);
        double sum = c.vzn + q.qz(n + 1) / area_m;
        int count = 2;
        if (c.k > 1) {
            sum += q.qz(n - L) / area_n + q.qz(n - L + 1) / area_m;
            count += g.flag(n - L) + g.flag(n - L + 1);
        }
        return sum / count;
    }
    // At the y-face of c (towards n+NCOL) across columns and layers.
    double y_face_vx(const CellFaces& c) const {
        const int n = c.n, nc = g.ncol;
        double sum = c.vxn + q.qx(n + nc) / (static_cast<double>(g.delc(c.j, c.i + 1)) * c.P);
        int count = 2;
        if (c.j > 1) {
            sum += q.qx(n - 1) / (static_cast<double>(g.delc(c.j, c.i)) * face_thickness(n, n - 1)) +
                   q.qx(n + nc - 1) / (static_cast<double>(g.delc(c.j, c.i + 1)) * face_thickness(n, n + nc - 1));
            count += g.flag(n - 1) + g.flag(n + nc - 1);
        }
        return sum / count;
    }
    double y_face_vz(const CellFaces& c) const {
        const int n = c.n, nc = g.ncol, L = g.per_layer;
        const double area_n = static_cast<double>(g.delr(c.j, c.i)) * g.delc(c.j, c.i);
        const double area_m = static_cast<double>(g.delr(c.j, c.i)) * g.delc(c.j, c.i + 1);
        double sum = c.vzn + q.qz(n + nc) / area_m;
        int count = 2;
        if (c.k > 1) {
            sum += q.qz(n - L) / area_n + q.qz(n + nc - L) / area_m;
            count += g.flag(n - L) + g.flag(n + nc - L);
        }
        return sum / count;
    }
    // At the z-face of c (towards n+L) across columns and rows.
    double z_face_vx(const CellFaces& c) const {
        const int n = c.n, L = g.per_layer;
        const float bz = g.thickness(n + L);
        const double delc = g.delc(c.j, c.i);
        double sum = c.vxn + q.qx(n + L) / (delc * bz);
        int count = 2;
        if (c.j > 1) {
            sum += q.qx(n - 1) / (delc * c.b) + q.qx(n + L - 1) / (delc * bz);
            count += g.flag(n - 1) + g.flag(n + L - 1);
        }
        return sum / count;
    }
    double z_face_vy(const CellFaces& c) const {
        const int n = c.n, nc = g.ncol, L = g.per_layer;
        const float bz = g.thickness(n + L);
        const double delr = g.delr(c.j, c.i);
        double sum = c.vyn + q.qy(n + L) / (delr * bz);
        int count = 2;
        if (c.i > 1) {
            sum += q.qy(n - nc) / (delr * c.b) + q.qy(n + L - nc) / (delr * bz);
            count += g.flag(n - nc) + g.flag(n + L - nc);
        }
        return sum / count;
    }
};

// |v| with `floor_at`: below it the value 1 is used (the mechanical part
// then vanishes with the velocities).
double speed(double vx, double vy, double vz, double floor_at) {
    const double v = std::sqrt(vx * vx + vy * vy + vz * vz);
    // With all components near 1e-12 and a floor of 1e-10 the divisor is 1, and the mechanical
    // terms, being products of two velocities, fall to about 1e-24 times the dispersivity instead
    // of becoming 0 / 0.
    return v < floor_at ? 1.0 : v;
}

// The face dispersion coefficient D between n and m, given the mechanical
// dispersion of each of the two cells.
double face_dispersion(SharedData& s, TransportPackage& p, int n, int m, double Sn, double mech_n, double mech_m,
                       const SpeciesDiffusion& d) {
    const double Sm = clipped_saturation(s.SATURATION().get(m));
    // The harmonic mean lets the drier cell govern: saturations 1 and 0.25 give 0.5 / 1.25 = 0.4,
    // not 0.625, and a nearly dry cell all but closes the face to diffusion in water.
    const double Sf = Sn + Sm > 1.0e-20 ? 2.0 * Sn * Sm / (Sn + Sm) : 0.0;
    double De = std::pow(Sf, TORTUOSITY_EXPONENT) * d.Da;
    // This phase diffuses through what the water leaves, 1 - Sf, so its term grows as the face
    // dries.
    if (p.IEQPART > 0) De += std::pow(1.0 - Sf, TORTUOSITY_EXPONENT) * d.Di * d.Kp;
    if (p.IEQPART == 2) {
        DoubleView napl = p.NAPL_SAT(s);
        const double mean = std::max(1.0e-20, (napl.get(n) + napl.get(m)) / 2.0);
        De += std::pow(mean, TORTUOSITY_EXPONENT) * d.Dn * d.Kn;
    }
    View<float> por = p.POROSITY(s);
    float w = 0.0f;
    if (s.IDUAL < 1) {
        w = (por(n) + por(m)) / 2.0f;
    } else {
        View<float> f = p.MOBILE_FRACTION(s);
        // In dual-domain runs only the mobile part of the pores carries diffusion across the face.
        w = (f(n) * por(n) + f(m) * por(m)) / 2.0f;
    }
    // The weight w applies to diffusion alone, because the mechanical part is built from flows per
    // unit face area, which already include the porosity.
    return (mech_n + mech_m) / 2.0 + w * De;
}

}  // namespace

// Returns a conductance, D times the face area over the distance between cell centres: D = 0.5,
// delc 10, b 4 and column widths 10 and 30 give 0.5 * 40 / 20 = 1. m must be n + 1, as the
// distance uses column j + 1, and v.speed must not be zero.
double TRA1_DISPERSION_DIR1(SharedData& s, TransportPackage& p, int n, int m, const FaceVelocity& v, double S,
                            float b, const SpeciesDiffusion& d) {
    View<float> aL = p.DISP_LONG(s), aT = p.DISP_TRANS(s), aV = p.DISP_VTRANS(s);
    auto mech = [&](int x) { return (aL(x) * v.vx * v.vx + aT(x) * v.vy * v.vy + aV(x) * v.vz * v.vz) / v.speed; };
    const double D = face_dispersion(s, p, n, m, S, mech(n), mech(m), d);
    // D itself is left in the package as a side effect, and the next call for this direction
    // overwrites it; this is why p is not const.
    p.last_dispersion.x = D;
    const NodeGeometry g(s);
    int k = 0, i = 0, j = 0;
    g.layer_row_column(n, k, i, j);
    return D * g.delc(j, i) * b / ((g.delr(j, i) + g.delr(j + 1, i)) / 2.0);
}

// Longitudinal dispersivity now goes with vy and the transverse one with vx. m must be the cell in
// the next row, whose width enters the distance.
double TRA1_DISPERSION_DIR2(SharedData& s, TransportPackage& p, int n, int m, const FaceVelocity& v, double S,
                            float b, const SpeciesDiffusion& d) {
    View<float> aL = p.DISP_LONG(s), aT = p.DISP_TRANS(s), aV = p.DISP_VTRANS(s);
    auto mech = [&](int x) { return (aT(x) * v.vx * v.vx + aL(x) * v.vy * v.vy + aV(x) * v.vz * v.vz) / v.speed; };
    const double D = face_dispersion(s, p, n, m, S, mech(n), mech(m), d);
    p.last_dispersion.y = D;
    const NodeGeometry g(s);
    int k = 0, i = 0, j = 0;
    g.layer_row_column(n, k, i, j);
    return D * g.delr(j, i) * b / ((g.delc(j, i) + g.delc(j, i + 1)) / 2.0);
}

// dz is the distance between the two cell centres and must not be zero; the caller supplies it.
double TRA1_DISPERSION_DIR3(SharedData& s, TransportPackage& p, int n, int m, const FaceVelocity& v, double S,
                            float dz, const SpeciesDiffusion& d) {
    // The transverse horizontal dispersivity does not enter the z-face.
    View<float> aV = p.DISP_VTRANS(s), aLV = p.DISP_VLONG(s);
    auto mech = [&](int x) { return (aV(x) * v.vx * v.vx + aV(x) * v.vy * v.vy + aLV(x) * v.vz * v.vz) / v.speed; };
    const double D = face_dispersion(s, p, n, m, S, mech(n), mech(m), d);
    p.last_dispersion.z = D;
    const NodeGeometry g(s);
    int k = 0, i = 0, j = 0;
    g.layer_row_column(n, k, i, j);
    return D * g.delr(j, i) * g.delc(j, i) / dz;
}

// Couples n to its active neighbours in the next column, row and layer. Backward faces are left to
// the calls for those neighbours, so a face is not entered twice. S must be clipped beforehand,
// since it goes to face_dispersion as it is.
void TRA1_DISPERSION_3D(SharedData& s, TransportPackage& p, int n, float b, double S, const SpeciesDiffusion& d) {
    const GridFaces f(s);
    const NodeGeometry& g = f.g;
    const TransportSystem sys(s);
    CellFaces c = f.cell(n);
    // Replaced only after f.cell(n), so the forward velocities and face thicknesses keep the
    // geometric thickness; from here on b enters just the z-face averages.
    c.b = b;
    // Each coefficient enters at its 4-byte value.
    auto enter = [&sys](int a, int m, double coefficient) {
        sys.couple(a, m, static_cast<double>(static_cast<float>(coefficient)));
    };
    if (c.j < g.ncol && g.active(n + 1)) {
        FaceVelocity v{c.vxn, f.x_face_vy(c), f.x_face_vz(c)};
        v.speed = speed(v.vx, v.vy, v.vz, 1.0e-10);
        enter(n, n + 1, TRA1_DISPERSION_DIR1(s, p, n, n + 1, v, S, b, d));
    }
    if (c.i < g.nrow && g.active(n + g.ncol)) {
        FaceVelocity v{f.y_face_vx(c), c.vyn, f.y_face_vz(c)};
        v.speed = speed(v.vx, v.vy, v.vz, 1.0e-10);
        enter(n, n + g.ncol, TRA1_DISPERSION_DIR2(s, p, n, n + g.ncol, v, S, b, d));
    }
    const int L = g.per_layer;
    if (c.k < g.nlay && g.active(n + L)) {
        FaceVelocity v{f.z_face_vx(c), f.z_face_vy(c), c.vzn};
        v.speed = speed(v.vx, v.vy, v.vz, 1.0e-10);
        // Half the height of both cells together, which is the distance between centres when they
        // touch: thicknesses 4 and 6 give 10 / 2 = 5, that is 2 + 3.
        const float dz = (g.top(n) - g.bottom(n + L)) / 2.0f;
        enter(n, n + L, TRA1_DISPERSION_DIR3(s, p, n, n + L, v, S, dz, d));
    }
}

// ---------------------------------------------------------------- cross-derivative terms

namespace {

// The cross-dispersion fluxes of one cell's forward faces.
class CrossTerms {
public:
    CrossTerms(SharedData& s, TransportPackage& p, int species, float theta)
        : f(s), g(f.g), sys(s), conc(s.CONC()), conc_old(p.CONC_OLD(s)), aL(p.DISP_LONG(s)), aT(p.DISP_TRANS(s)),
          aV(p.DISP_VTRANS(s)), aLV(p.DISP_VLONG(s)), offset(static_cast<std::size_t>(species - 1) * s.TOTAL_NODE_COUNT),
          theta(theta) {}

    // Visits forward faces only, as flux() already books both sides. Faces leaving the first
    // column, row or layer in their own direction get no cross flux: y-faces are stopped here, the
    // others by the tests on j and k in x_face and z_face.
    void cell(int n) {
        const CellFaces c = f.cell(n);
        const int nc = g.ncol, L = g.per_layer;
        if (c.j < nc && g.active(n + 1)) x_face(c);
        if (c.i < g.nrow && g.active(n + nc) && c.i > 1) y_face(c);
        if (c.k < g.nlay && g.active(n + L)) z_face(c);
    }

private:
    GridFaces f;
    // Refers into f, so f must stay declared before it. A copied CrossTerms would still point at
    // the geometry of its source.
    const NodeGeometry& g;
    TransportSystem sys;
    DoubleView conc, conc_old;
    View<float> aL, aT, aV, aLV;
    std::size_t offset;
    float theta;

    // theta = 1 takes the current concentration, 0 the old one. Either way the values are known,
    // so the cross terms change only the right-hand side and not the matrix.
    double ct(int x) const { return theta * conc.get(offset + x) + (1.0 - theta) * conc_old.get(offset + x); }
    bool all_active(int a, int b, int c, int d) const {
        return g.active(a) && g.active(b) && g.active(c) && g.active(d);
    }
    // Horizontal-vertical coefficient of the face between n and m.
    double mixed_vertical(int n, int m) const { return (aL(n) + aL(m) + aLV(n) + aLV(m)) / 4.0 - (aV(n) + aV(m)) / 2.0; }
    double mixed_horizontal(int n, int m) const { return (aL(n) + aL(m)) / 2.0 - (aT(n) + aT(m)) / 2.0; }
    // F flows into n out of m.
    void flux(int n, int m, double F) const {
        // Equal and opposite entries keep mass: what n gains, m loses. A gain is negative on the
        // right-hand side, the same sign as for the chain sources.
        sys.add_rhs(n, -F);
        sys.add_rhs(m, F);
    }

    void x_face(const CellFaces& c) {
        const int n = c.n, nc = g.ncol, L = g.per_layer, i = c.i, j = c.j, k = c.k;
        const double vy = f.x_face_vy(c), vz = f.x_face_vz(c);
        const double v = speed(c.vxn, vy, vz, 1.0e-20);
        // Interpolates to the face, and the nearer centre weighs more: widths 10 and 30 put the
        // face 5 from n and 15 from n + 1, so n gets w = 30 / 40 = 0.75.
        const double w = g.delr(j + 1, i) / (static_cast<double>(g.delr(j, i)) + g.delr(j + 1, i));
        auto cf = [&](int x) { return w * ct(x) + (1.0 - w) * ct(x + 1); };
        // The index tests must precede all_active, which would otherwise look up nodes outside the
        // grid or in another row. All four cells are needed, because the gradient spans both sides
        // of the face.
        if (j > 1 && i > 1 && i < g.nrow && all_active(n + nc, n + nc + 1, n - nc, n - nc + 1)) {
            const double D = mixed_horizontal(n, n + 1) * c.vxn * vy / v;
            // From the centre of the previous row to that of the next: three rows of width 10 give
            // 5 + 10 + 5 = 20.
            const double dist = g.delc(j, i + 1) / 2.0 + g.delc(j, i) + g.delc(j, i - 1) / 2.0;
            flux(n, n + 1, D * c.b * g.delc(j, i) * (cf(n + nc) - cf(n - nc)) / dist);
        }
        // Vertical gradient along the same face, taken between the layers before and after; the
        // first and last layers lack one side and are left out.
        if (j > 1 && k > 1 && k < g.nlay && all_active(n + L, n + L + 1, n - L, n - L + 1)) {
            const double D = mixed_vertical(n, n + 1) * c.vxn * vz / v;
            const double dist = g.thickness(n + L) / 2.0 + c.b + g.thickness(n - L) / 2.0;
            flux(n, n + 1, D * g.delc(j, i) * c.b * (cf(n + L) - cf(n - L)) / dist);
        }
    }

    // The x_face scheme turned by a quarter: interpolation runs across rows, and the gradients
    // follow columns and layers. The condition i > 1 is met by the caller.
    void y_face(const CellFaces& c) {
        const int n = c.n, nc = g.ncol, L = g.per_layer, i = c.i, j = c.j, k = c.k;
        const double vx = f.y_face_vx(c), vz = f.y_face_vz(c);
        const double v = speed(vx, c.vyn, vz, 1.0e-10);
        const double w = g.delc(j, i + 1) / (static_cast<double>(g.delc(j, i)) + g.delc(j, i + 1));
        auto cf = [&](int x) { return w * ct(x) + (1.0 - w) * ct(x + nc); };
        if (j > 1 && j < nc && all_active(n + 1, n + nc + 1, n - 1, n + nc - 1)) {
            const double D = mixed_horizontal(n, n + nc) * vx * c.vyn / v;
            const double dist = g.delr(j + 1, i) / 2.0 + g.delr(j, i) + g.delr(j - 1, i) / 2.0;
            flux(n, n + nc, D * c.b * g.delr(j, i) * (cf(n + 1) - cf(n - 1)) / dist);
        }
        if (k > 1 && k < g.nlay && all_active(n + L, n + L + nc, n - L, n - L + nc)) {
            const double D = mixed_vertical(n, n + nc) * c.vyn * vz / v;
            const double dist = g.thickness(n + L) / 2.0 + c.b + g.thickness(n - L) / 2.0;
            flux(n, n + nc, D * g.delr(j, i) * c.b * (cf(n + L) - cf(n - L)) / dist);
        }
    }

    // Both gradients are horizontal here, so both use the horizontal-vertical coefficient, and the
    // plan area serves for each.
    void z_face(const CellFaces& c) {
        const int n = c.n, nc = g.ncol, L = g.per_layer, i = c.i, j = c.j, k = c.k;
        const double vx = f.z_face_vx(c), vy = f.z_face_vy(c);
        const double v = speed(vx, vy, c.vzn, 1.0e-10);
        const float bz = g.thickness(n + L);
        // Thickness takes the role of the cell width: the thinner cell has its centre nearer the
        // face and gets the larger weight.
        const double w = bz / (static_cast<double>(c.b) + bz);
        auto cf = [&](int x) { return w * ct(x) + (1.0 - w) * ct(x + L); };
        const double area = static_cast<double>(g.delc(j, i)) * g.delr(j, i);
        if (j > 1 && j < nc && k > 1 && all_active(n + 1, n + L + 1, n - 1, n + L - 1)) {
            const double D = mixed_vertical(n, n + L) * vx * c.vzn / v;
            const double dist = g.delr(j + 1, i) / 2.0 + g.delr(j, i) + g.delr(j - 1, i) / 2.0;
            flux(n, n + L, D * area * (cf(n + 1) - cf(n - 1)) / dist);
        }
        if (i > 1 && i < g.nrow && k > 1 && all_active(n + L + nc, n + nc, n - nc, n + L - nc)) {
            const double D = mixed_vertical(n, n + L) * vy * c.vzn / v;
            const double dist = g.delc(j, i + 1) / 2.0 + g.delc(j, i) + g.delc(j, i - 1) / 2.0;
            flux(n, n + L, D * area * (cf(n + nc) - cf(n - nc)) / dist);
        }
    }
};

}  // namespace

// Adds the cross fluxes of one species to the right-hand side. Both the current and the old
// concentrations must be in place before the call.
void TRA1_CROSS_DISPERSION(SharedData& s, TransportPackage& p, int species, float theta) {
    const NodeGeometry g(s);
    CrossTerms terms(s, p, species, theta);
    View<float> radius = s.NODE_RADIUS();
    for (int n = 1; n <= s.SUBSURFACE_NODE_COUNT; ++n) {
        if (!g.active(n)) continue;
        if (s.AXISYMMETRIC_FLAG > 0) {
            int k = 0, i = 0, j = 0;
            g.layer_row_column(n, k, i, j);
            // Row width as the circumference at the column's radius plus half its width: radius 5
            // and delr 2 give 2 pi * 6. It has to be set before terms.cell(n), which divides flows
            // by it.
            g.delc_at(j, i) = tra1_terms::TWO_PI * (radius(j) + g.delr(j, i) / 2.0f);
        }
        terms.cell(n);
    }
}

}  // namespace pelorin

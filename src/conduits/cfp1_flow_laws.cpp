// The flow laws of a tube and the regime decision of every tube of the
// pipe network.
#include <cmath>
#include <string_view>

#include "boundaries/list_package.hpp"
#include "conduits/cfp1_hydraulics.hpp"
#include "conduits/cfp1_lines.hpp"

namespace pelorin {
namespace {

using namespace conduit_constants;

double fourth_power(double d) { return d * d * d * d; }

// A negative roughness is relative to the diameter the law is given.
double absolute_roughness(double k, double D) { return k >= 0.0 ? k : -k * D; }

// The closed-form turbulent flow from S, the flow area times the square root
// of 2 g D dh / L; writes the wrong-sign warning when the logarithm is
// positive.
double turbulent_from(double ha, double hb, double S, double D, double L, double k_abs, double nu) {
    // The first term falls as S grows; the second is the wall roughness relative to the diameter.
    // S must not be 0, so the callers return early for equal heads.
    const double X = PI_2_51 * nu * D / (4.0 * S) + k_abs / (3.71 * D);
    const double sign = ha >= hb ? 1.0 : -1.0;
    const double log_x = std::log10(X);
    // For X below 1 the logarithm is negative and the flow runs towards the lower head: X = 0.01
    // with ha above hb gives 4 S. Above 1 the direction flips, and the value is still returned
    // after the warning.
    const double Q = sign * (-2.0) * S * log_x;
    if (log_x > 0.0) {
        conduit_lines::console_text(" WARNING! TURBULENT FLOW HAS WRONG SIGN");
        conduit_lines::console_layout("('diam: ',G16.8,' length: ',G16.8,' k: ',G16.8)", D, L, k_abs);
    }
    return Q;
}

}  // namespace

double CFP1_LAMINAR_FLOW(double ha, double hb, double D, double L, double nu, double g) {
    return PI * g * fourth_power(D) * (ha - hb) / (128.0 * nu * L);
}

// The slope with respect to ha; for hb it is the negative. The heads are not needed because the
// laminar law is linear in their difference.
double CFP1_LAMINAR_DERIVATIVE(double D, double L, double nu, double g) {
    return PI * g * fourth_power(D) / (128.0 * nu * L);
}

// With A = PI D^2 / 4 this equals CFP1_LAMINAR_FLOW; the separate area lets a partly filled
// section be passed with its hydraulic diameter.
double CFP1_LAMINAR_FLOW_AREA(double ha, double hb, double D, double L, double nu, double g, double A) {
    return D * D * g * (ha - hb) * A / (32.0 * nu * L);
}

double CFP1_TURBULENT_FLOW(double ha, double hb, double D, double L, double k, double nu, double g) {
    const double dh = std::fabs(ha - hb);
    if (dh == 0.0) return 0.0;
    // The full circular area PI D^2 / 4 times sqrt(2 g D dh / L), gathered under one root; hence D
    // to the fifth power and the divisor 8 L.
    const double S = std::sqrt(dh * g * fourth_power(D) * D * PI_SQUARED / (8.0 * L));
    return turbulent_from(ha, hb, S, D, L, absolute_roughness(k, D), nu);
}

double CFP1_TURBULENT_FLOW_AREA(double ha, double hb, double D, double L, double k, double nu, double g, double A) {
    const double dh = std::fabs(ha - hb);
    if (dh == 0.0) return 0.0;
    const double S = A * std::sqrt(2.0 * g * D * dh / L);
    return turbulent_from(ha, hb, S, D, L, absolute_roughness(k, D), nu);
}

double CFP1_TURBULENT_DERIVATIVE(double ha, double hb, double D, double L, double k, double nu, double g) {
    const double dh = std::fabs(ha - hb);
    if (dh == 0.0) return 0.0;
    // F dh is the square of S in CFP1_TURBULENT_FLOW, so a change to that law has to be repeated
    // here.
    const double F = g * PI * PI * fourth_power(D) * D / (8.0 * L);
    const double G = 2.51 * PI * D * nu * 0.25;
    const double X = G / std::sqrt(F * dh) + absolute_roughness(k, D) / (3.71 * D);
    // Product rule on Q = -2 sqrt(F dh) log10(X): the first term comes from X changing with dh,
    // the second from the root. Reversing the heads only flips the sign of Q, so this is the slope
    // with respect to ha in both directions.
    return G / dh * LOG10_E / X - std::sqrt(F / dh) * std::log10(X);
}

// ---------------------------------------------------------------- regimes

namespace {

// turb_re2 fills this by position, so the field order must match its initialiser.
struct TubeState {
    int tube;
    double ha, hb;          // heads of the first and second end node
    double D, L, k;
    double lower, upper;    // critical Reynolds numbers
    double nu, g;
};

void store(ConduitData& c, int t, double Re, double Q) {
    c.TUBE_RE(t) = Re;
    c.TUBE_FLOW(t, 1) = Q;
}

// Regimes are 0 or 1, so their sum is the number of turbulent tubes; a full recount spares each
// switch its own bookkeeping.
void recount(ConduitData& c) {
    c.TURB_TUBE_COUNT = 0;
    for (int t = 1; t <= c.MXTUBE; ++t) c.TURB_TUBE_COUNT += c.TUBE_REGIME(t);
}

// The wetted section of a tube whose mean head w lies between its mean
// bottom and top: flow and regime through the hydraulic diameter and the
// flow area. The area is formed with the hydraulic diameter.
void partly_filled(SharedData& s, ConduitData& c, const TubeState& u, double w, double bottom, double axis) {
    conduit_lines::list_free(s, u.tube, " ", "tube in turb_re2 corrected for partially saturated conditions");
    const double r = 0.5 * u.D;
    // The water level relative to the centre line. The caller's test bottom < w < top keeps its
    // size below r, so the root in the next step stays real.
    const double e = w - bottom - r;
    // asin cannot tell a level from its mirror image about the axis. With D = 2, levels 0.5 and
    // 1.5 above the bottom both give 2 PI / 3; the second lies above the axis and becomes 4 PI /
    // 3.
    double theta = 2.0 * std::asin(2.0 * std::sqrt(r * r - e * e) / u.D);
    if (w >= axis) theta = TWO_PI - theta;
    // Four times the wetted area over the wetted perimeter; a half-full tube (theta = PI) gets D
    // itself.
    const double Dh = u.D - u.D * std::sin(theta) / theta;
    const double A = (theta - std::sin(theta)) * 0.125 * Dh * Dh;
    const int t = u.tube;
    // The regime left by the previous evaluation picks the law and holds between the critical
    // numbers: with limits 2000 and 4000, a Reynolds number of 3000 switches neither way.
    if (c.TUBE_REGIME(t) != 0) {
        double Q = CFP1_TURBULENT_FLOW_AREA(u.ha, u.hb, Dh, u.L, u.k, u.nu, u.g, A);
        double Re = std::fabs(4.0 * Q / (PI * Dh * u.nu));
        store(c, t, Re, Q);
        if (Re <= u.lower) {
            Q = CFP1_LAMINAR_FLOW_AREA(u.ha, u.hb, Dh, u.L, u.nu, u.g, A);
            Re = std::fabs(4.0 * Q / (PI * Dh * u.nu));
            store(c, t, Re, Q);
            c.TUBE_REGIME(t) = 0;
            write_listing(s, "('tube',I4,' turbrey<=lcritrey lam_Re:',G12.4,' turb_Re:',G12.4)", t, Re, u.lower);
        }
    } else {
        double Q = CFP1_LAMINAR_FLOW_AREA(u.ha, u.hb, Dh, u.L, u.nu, u.g, A);
        const double Re = std::fabs(4.0 * Q / (PI * Dh * u.nu));
        store(c, t, Re, Q);
        if (Re >= u.upper) {
            Q = CFP1_TURBULENT_FLOW_AREA(u.ha, u.hb, Dh, u.L, u.k, u.nu, u.g, A);
            store(c, t, std::fabs(4.0 * Q / (PI * Dh * u.nu)), Q);
            c.TUBE_REGIME(t) = 1;
            write_listing(s, "('tube',I4,' lamrey=>tcritrey. lam_Re:',G12.4,' tcritrey',G12.4)", t, Re, u.upper);
        }
    }
    recount(c);
}

void dry(SharedData& s, ConduitData& c, const TubeState& u) {
    const int t = u.tube;
    conduit_lines::list_free(s, t, " ", "tube in turb_re2 set dry ");
    store(c, t, 0.0, 0.0);
    // A dry tube has Reynolds number 0, so this is the usual return to laminar, Re <= lower, with
    // Re = 0; a negative lower limit would keep the tube marked turbulent.
    if (c.TUBE_REGIME(t) != 0 && u.lower >= 0.0) {
        c.TUBE_REGIME(t) = 0;
        write_listing(s, "('tube',I4,' is dry')", t);
    }
    recount(c);
}

// A tube evaluated full, with its own diameter; one switch at most.
void full(SharedData& s, ConduitData& c, const TubeState& u) {
    const int t = u.tube;
    if (c.TUBE_REGIME(t) == 0) {
        double Q = CFP1_LAMINAR_FLOW(u.ha, u.hb, u.D, u.L, u.nu, u.g);
        const double Re = std::fabs(4.0 * Q / (u.D * PI * u.nu));
        store(c, t, Re, Q);
        // The turbulent result is not tested against the lower limit here, so a tube may switch
        // back at its next evaluation.
        if (Re >= u.upper) {
            Q = CFP1_TURBULENT_FLOW(u.ha, u.hb, u.D, u.L, u.k, u.nu, u.g);
            store(c, t, std::fabs(4.0 * Q / (u.D * PI * u.nu)), Q);
            c.TUBE_REGIME(t) = 1;
            write_listing(s, "('tube',I4,' lam_re>=tcritrey lam_Re:',G12.4,' tcritrey',G12.4)", t, Re, u.upper);
        }
    } else {
        double Q = CFP1_TURBULENT_FLOW(u.ha, u.hb, u.D, u.L, u.k, u.nu, u.g);
        double Re = std::fabs(4.0 * Q / (u.D * PI * u.nu));
        store(c, t, Re, Q);
        if (Re <= u.lower) {
            Q = CFP1_LAMINAR_FLOW(u.ha, u.hb, u.D, u.L, u.nu, u.g);
            Re = std::fabs(4.0 * Q / (u.D * PI * u.nu));
            store(c, t, Re, Q);
            c.TUBE_REGIME(t) = 0;
            write_listing(s, "('tube',I4,' turbrey<=lcritrey:',G12.4,' turb_Re:',G12.4)", t, Re, u.lower);
        }
    }
    recount(c);
}

}  // namespace

void turb_re2(SharedData& s, ConduitData& c) {
    const double nu = c.KIN_VISC.value();
    for (int t = 1; t <= c.MXTUBE; ++t) {
        const int n1 = c.TUBE_NODES(t, 2);
        const int n2 = c.TUBE_NODES(t, 3);
        // Column 3 must already hold the length instead of the tortuosity, because the flow laws
        // divide by it.
        const TubeState u{t,
                          c.HCON(n1),
                          c.HCON(n2),
                          c.TUBE_DATA(t, 2),
                          c.TUBE_DATA(t, 3),
                          c.TUBE_DATA(t, 4),
                          c.TUBE_DATA(t, 5),
                          c.TUBE_DATA(t, 6),
                          nu,
                          c.GRAV};
        // The tube is judged as a whole by averages of its two ends. With node elevations 10 and
        // 12 and D = 2 the mean bottom is 10; heads 11 and 8.5 average 9.75, so the tube is dry
        // although the first head stands above its own centre line.
        const double w = (u.ha + u.hb) * 0.5;
        const double r = 0.5 * u.D;
        const double z1 = c.GEOHIGHT(n1);
        const double z2 = c.GEOHIGHT(n2);
        const double top = ((z1 + r) + (z2 + r)) * 0.5;
        const double bottom = ((z1 - r) + (z2 - r)) * 0.5;
        const double axis = (z1 + z2) * 0.5;

        if (top > w && w > bottom) partly_filled(s, c, u, w, bottom, axis);
        if (w <= bottom)
            dry(s, c, u);
        else
            full(s, c, u);
    }
}

}  // namespace pelorin

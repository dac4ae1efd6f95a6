// Species mass messages (see tra1_mass.hpp).
#include "transport/tra1_mass.hpp"

#include <algorithm>
#include <cmath>

#include "transport/tra1_matrix.hpp"
#include "utilities/fortran_io.hpp"

namespace pelorin {

// Sums the mass of each species in the subsurface grid and prints it on the listing at
// stress-period boundaries. TRA1_SPECIES_MASS walks the cells species by species and stores one
// total in the slot its caller names; the two print routines compute no mass and read what was
// stored. They share one workspace record, two values per species side by side, reached through
// tra1_species_mass_record. A total must therefore be in its slot before the message that shows
// it.
DoubleView tra1_species_mass_record(SharedData& s, const TransportPackage& p) {
    // A negative species count is raised to 0 before the cast, which would otherwise turn it into
    // a huge unsigned length.
    return s.ws.x_double(p.SPECIES_MASS_RECORD_AT, static_cast<std::size_t>(2 * std::max(s.NSPECI, 0)));
}

void TRA1_SPECIES_MASS(SharedData& s, TransportPackage& p, int slot) {
    const int ns = s.NSPECI;
    if (ns < 1) return;
    const DoubleView record = tra1_species_mass_record(s, p);
    const int N = s.TOTAL_NODE_COUNT, NODES = s.SUBSURFACE_NODE_COUNT, ncol = s.NCOL, nrow = s.NROW;
    const View<std::int32_t> ib = s.IBOUND();
    const View<float> top = s.TRANSPORT_TOP(), bottom = s.TRANSPORT_BOTTOM(), delr = s.DELR(), delc = s.DELC();
    const View<float> radius = s.NODE_RADIUS();
    const DoubleView sat = s.SATURATION();
    const View<float> phi = p.POROSITY(s), kgw = p.KGW(s), knw = p.KNW(s), kng = p.KNG(s);
    const View<float> sorption = p.SORPTION_FACTOR(s), freundlich = p.FREUNDLICH_EXP(s);
    const View<float> fraction = p.MOBILE_FRACTION(s), phi_im = p.POROSITY_IMMOBILE(s);
    const View<float> sorption_im = p.SORPTION_FACTOR_IMMOBILE(s), freundlich_im = p.FREUNDLICH_EXP_IMMOBILE(s);
    const DoubleView conc = s.CONC(), conc_im = p.CONC_IMMOBILE(s), napl = p.NAPL_SAT(s);
    const bool air_code = s.SOIL_FUNCTION_CODE > 10;
    for (int i = 1; i <= ns; ++i) {
        // The two slots of a species are neighbours: species 2 with slot 1 gives position 3, with
        // slot 2 position 4.
        const std::size_t at = static_cast<std::size_t>(2 * (i - 1) + slot);
        // Ts, Ti and Tk are declared outside the cell loops, but the options that guard them stay
        // fixed during the pass, so each is either set afresh in every active cell or stays 0.
        double total = 0.0, Ts = 0.0, Ti = 0.0, Tk = 0.0;
        for (int k = 1; k <= s.NLAY; ++k) {
            const int slice = TRA1_DRAINABLE_SLICE(s, k);
            for (int r = 1; r <= nrow; ++r) {
                for (int c = 1; c <= ncol; ++c) {
                    const int n = ((k - 1) * nrow + (r - 1)) * ncol + c;
                    if (ib(n) == 0) continue;
                    const int a2 = (r - 1) * ncol + c;
                    const double b = static_cast<double>(top(n)) - bottom(n);
                    float w = delc(a2);
                    if (s.AXISYMMETRIC_FLAG >= 1 && radius.size() >= static_cast<std::size_t>(c)) {
                        // In a radial grid the row width becomes the circumference at the radius
                        // of the column. It is written through the view into the shared DELC
                        // array, so later readers of that array get it too.
                        w = 6.2831855f * radius(c);
                        delc(a2) = w;
                    }
                    const float area = w * delr(a2);
                    const double U = b * area;
                    const double f = s.IDUAL != 0 ? static_cast<double>(fraction(n)) : 1.0;
                    const double Um = U * f;
                    // A value below -1 marks an SDEL1 entry not yet filled. It takes the current
                    // saturation, unclipped, and keeps it for later calls.
                    if (p.IPHSFLG == 3 && p.SDEL1[static_cast<std::size_t>(n) - 1] < -1.0)
                        p.SDEL1[static_cast<std::size_t>(n) - 1] = sat.get(n);
                    const double S = std::clamp(sat.get(n), 0.0, 1.0);
                    // Share of the extra pore space, porosity less drainable porosity, that holds
                    // the active phase. An IPHSFLG other than 0, 2, 3 or 4 leaves it at 0.
                    double a = 0.0;
                    if (p.IPHSFLG == 0) a = 1.0;
                    else if (p.IPHSFLG == 2) a = S;
                    else if (p.IPHSFLG == 3 || p.IPHSFLG == 4) a = p.SDEL1[static_cast<std::size_t>(n) - 1];
                    const double nphi = phi(n);
                    const double e = TRA1_DRAINABLE_POROSITY(s, slice, r, c, phi(n), area);
                    const double C = conc.get(static_cast<std::size_t>(i - 1) * N + n);
                    // With porosity 0.3, drainable porosity 0.2, S 0.5 and a 1, the content is 0.5
                    // * 0.2 + 1 * 0.1 = 0.2. Where the drainable porosity equals the porosity, the
                    // second part vanishes.
                    const double Tw = C * Um * (S * e + a * (nphi - e));
                    double Ta = 0.0, Tn = 0.0;
                    if (p.IEQPART >= 1) {
                        // The complement of the content above: the same numbers give 0.1, and the
                        // two add up to the porosity 0.3.
                        Ta = C * Um * (e * (1.0 - S) + (1.0 - a) * (nphi - e));
                        Ta = air_code ? Ta / kgw(i) : Ta * kgw(i);
                    }
                    if (p.IEQPART == 2) Tn = C * Um * nphi * napl.get(n) * (air_code ? kng(i) : knw(i));
                    if (p.LINR != 0) {
                        double K = sorption(static_cast<std::size_t>(i - 1) * N + n);
                        if (p.IUNCAD == 1) K *= S;
                        const double cc = air_code ? C / kgw(i) : C;
                        // Linear sorption below LINR 2, a power law from 2 on. K 2, cc 4, exponent
                        // 0.5 and Um 10 give 40. A concentration of zero or less counts as no
                        // sorbed mass, which keeps it out of the power.
                        if (p.LINR < 2)
                            Ts = K * cc * Um;
                        else
                            Ts = C > 0.0 ? K * std::pow(cc, freundlich(static_cast<std::size_t>(i - 1) * N + n)) * Um
                                         : 0.0;
                    }
                    if (s.IDUAL != 0) {
                        const double Ui = U * (1.0 - f);
                        // The immobile arrays have their own strides per species: the subsurface
                        // node count here, the _LD values below, not the total node count used for
                        // the mobile domain.
                        const double Ci = conc_im.get(static_cast<std::size_t>(i - 1) * NODES + n);
                        Ti = phi_im(n) * Ci * Ui;
                        if (s.IDUAL >= 2 && p.LINR != 0) {
                            double ci = s.SOIL_FUNCTION_CODE >= 11 ? Ci / kgw(i) : Ci;
                            if (p.LINR >= 2)
                                ci = Ci > 0.0 ? std::pow(ci, freundlich_im(static_cast<std::size_t>(i - 1) *
                                                                                p.FREUNDLICH_EXP_IMMOBILE_LD + n))
                                              : 0.0;
                            Tk = sorption_im(static_cast<std::size_t>(i - 1) * p.SORPTION_FACTOR_IMMOBILE_LD + n) *
                                 Ui * ci;
                        }
                    }
                    total += Tw + Ta + Tn + Ts + Ti + Tk;
                }
            }
        }
        // Replaces the slot instead of adding to it, so the pass can be repeated without counting
        // mass twice.
        record(at) = total;
    }
}

void TRA1_PRINT_START_MASS(SharedData& s, TransportPackage& p) {
    const DoubleView record = tra1_species_mass_record(s, p);
    for (int i = 1; i <= s.NSPECI; ++i)
        fio::check_write(fio::write(s.LIST_UNIT,
                                    "(/,5X,'## MASS FOR SPECIES ',I2,' IS ',E14.6,' MASS UNITS AT THE BEGINING OF "
                                    "STRESS PERIOD ',I7,' ##')",
                                    i, record.get(static_cast<std::size_t>(2 * i - 1)), s.KPER));
}

void TRA1_PRINT_MASS_CHANGE(SharedData& s, TransportPackage& p) {
    // Past this test KPER is not 1, so the KPER - 1 in the message names the period before this
    // one.
    if (s.KSTP != 1 || s.KPER == 1) return;
    const DoubleView record = tra1_species_mass_record(s, p);
    for (int i = 1; i <= s.NSPECI; ++i) {
        const double now = record.get(static_cast<std::size_t>(2 * i - 1)), last = record.get(static_cast<std::size_t>(2 * i));
        fio::check_write(fio::write(s.LIST_UNIT,
                                    "(' NEW STRESS PERIOD STARTED.',/,' SPECIES ',I2,/,' MASS: TIME STEP:',I5,"
                                    "' OF PERIOD:',I5,' IS ',E14.6,/,'       LAST TIME STEP OF PERIOD: ',I5,' WAS',"
                                    "E14.6,/,'                                DIFFERENCE:',E14.6)",
                                    i, s.KSTP, s.KPER, now, s.KPER - 1, last, now - last));
    }
}

}  // namespace pelorin

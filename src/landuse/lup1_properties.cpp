// Land-use change: the fraction-weighted means written into the surface
// properties of the overland-flow, channel, interception and
// evapotranspiration packages.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "channel/chf1_input.hpp"
#include "channel/chf1_segment_columns.hpp"
#include "landuse/ipt1.hpp"
#include "landuse/lup1.hpp"
#include "landuse/lup1_io.hpp"
#include "overland/olf1.hpp"
#include "overland/olf1_depth_functions.hpp"
#include "utilities/printers.hpp"

namespace pelorin {
namespace lup1 {

// The smallest argument handed to log10 in the means below, and the bound under which a mean
// height counts as nothing when it is stored.
constexpr double VALUE_FLOOR = 1.0e-15;
// What a height mean below VALUE_FLOOR is replaced by. These are not minimums: a rill mean of 0 is
// stored as 1.0e-6, while a mean of 1.0e-10 lies above VALUE_FLOOR and is stored unchanged.
constexpr double RILL_FLOOR = 1.0e-6, OBSTRUCTION_FLOOR = 1.0e-9;

// The work of one update: the mean of every column and its 4-byte copy.
struct UpdateWork {
    SharedData& s;
    LandUsePackage& p;
    const LandUseTargets& t;
    // One run of NCOL*NROW cells per land-use type: the share of type k in cell c, both counted
    // from 0, is at k*n + c.
    std::span<const float> fractions;
    bool print;
    // Overwritten by the next mean, so a caller must copy it out before averaging another column.
    std::vector<double> DUMMY;
    std::vector<float> DUMMYS;
};

std::size_t columns(const SharedData& s) { return static_cast<std::size_t>(s.NCOL * s.NROW); }

// The averaging code of table column c: the root-zone columns (the last
// NLAY) take the root-zone property's code.
int averaging_code(const LandUsePackage& p, int column) {
    // Relies on IAVG having one entry per updated property with the root-zone property last. With
    // properties 1, 4 and 9 updated and four layers, the table has columns 1 to 6, and columns 3
    // to 6 all take the third code.
    const auto updated = static_cast<int>(p.IAVG.size());
    return p.IAVG[static_cast<std::size_t>(std::min(column, updated) - 1)];
}

void average(UpdateWork& w, int column) {
    // With a nonzero code this also raises tiny entries of the table column to VALUE_FLOOR, so the
    // stored table itself may change.
    LUP1_AVERAGE_PROPERTY(w.DUMMY, w.fractions, w.p.table_column(column), w.p.NTLUC,
                          static_cast<int>(columns(w.s)), averaging_code(w.p, column));
}

void print_values(UpdateWork& w, std::span<const float> values, int property, int layer) {
    if (!w.print) return;
    std::string title = LUCNAME[property - 1];
    title.resize(50, ' ');
    UTIL_PRINT_LAYER_WRAP(values, title, w.s.KSTP, w.s.KPER, w.s.NCOL, w.s.NROW, layer, w.p.IPRNLU, w.s.LIST_UNIT);
}

void print_plane(UpdateWork& w, DoubleView plane, int property) {
    if (!w.print) return;
    // The printer takes 4-byte values, so the plane is narrowed into DUMMYS; the plane itself
    // keeps its full precision.
    for (std::size_t k = 1; k <= columns(w.s); ++k) w.DUMMYS[k - 1] = static_cast<float>(plane.get(k));
    print_values(w, w.DUMMYS, property, 1);
}

void store_floored(DoubleView plane, const std::vector<double>& mean, double floor) {
    for (std::size_t k = 1; k <= mean.size(); ++k) plane(k) = mean[k - 1] < VALUE_FLOOR ? floor : mean[k - 1];
}

// The water stored on the overland nodes, over the band of the rill and
// obstruction heights.
double surface_storage(SharedData& s, const OverlandPackage& olf) { return olf1_stored_surface_water(s, olf, false); }

// Every channel bank below the new floors rises to the larger of the
// channel floor (bed + rill) and the floor of the overland node above.
void check_banks(SharedData& s, const OverlandPackage& olf) {
    if (s.MXCHN < 1 || s.CHF_ARRAYS_RESERVED == 0) return;
    const View<std::int32_t> connect = s.GW_CONNECT();
    const DoubleView bed = s.SEGPROP_COLUMN(CHF_SEG_BED), rill = s.SEGPROP_COLUMN(CHF_SEG_RILL);
    DoubleView bank = s.SEGPROP_COLUMN(CHF_SEG_BANK);
    const DoubleView olf_bed = olf.OLF_BED_ELEVATION(s), olf_rill = olf.OLF_RILL_HEIGHT(s);
    for (int n = 1; n <= s.MXCHN; ++n) {
        const auto seg = static_cast<std::size_t>(n);
        const int cell = connect(seg);
        // A segment without a positive cell number has no overland node to compare with, so its
        // bank is left alone.
        if (cell < 1) continue;
        const int j = chf1::overland_node_above(s, cell);
        const auto node = static_cast<std::size_t>(j);
        const double channel_floor = bed.get(seg) + rill.get(seg);
        const double overland_floor = olf_bed.get(node) + olf_rill.get(node);
        const double old_bank = bank.get(seg);
        // Banks are raised here and not lowered: one that already clears both floors keeps its
        // value even when the new rill heights are smaller.
        if (old_bank >= channel_floor && old_bank >= overland_floor) continue;
        const double new_bank = std::max(channel_floor, overland_floor);
        bank(seg) = new_bank;
        // The warning is kept for a bank below a bed itself; a rise caused by rill height alone is
        // silent. With a channel floor of 10 + 0.2 and an overland floor of 9 + 0.5, a bank of
        // 10.1 goes to 10.2 without a line, while one of 9.8 goes to 10.2 with the warning. The
        // datum adjustment is added for the listing and not to the stored bank.
        if (old_bank < bed.get(seg) || old_bank < olf_bed.get(node))
            put(s, "(5X,'***WARNING, BANK ELEVATION BELOW BOTTOM, CHANGED FROM',G15.6,' TO',G15.6,"
                   "' CHANNEL SEGMENT NO =',I10,' OLF NODE =',I10)",
                old_bank + static_cast<double>(s.DATUM_ADJUSTMENT), new_bank + static_cast<double>(s.DATUM_ADJUSTMENT),
                n, j);
    }
}

void update_transpiration_fraction(UpdateWork& w) {
    if (w.s.INDETR <= 0) return;
    InterceptionPackage& ipt = *w.t.interception;
    const View<float> lai = ipt.IPT_LAI(w.s), c1 = ipt.IPT_C1(w.s), c2 = ipt.IPT_C2(w.s);
    const View<float> fraction = ipt.IPT_TRANSPIRATION_FRACTION(w.s);
    // Capped at 1 but given no lower bound: C1 = 0.5, LAI = 2 and C2 = 0.1 give 1.1, stored as 1.
    // The LAI must already be the new one, which is why update_lai calls this last.
    for (std::size_t k = 1; k <= fraction.size(); ++k) fraction(k) = std::min(1.0f, c1(k) * lai(k) + c2(k));
}

void update_lai(UpdateWork& w, int column) {
    average(w, column);
    const View<float> lai = w.t.interception->IPT_LAI(w.s);
    for (std::size_t k = 1; k <= lai.size(); ++k) lai(k) = static_cast<float>(w.DUMMY[k - 1]);
    print_values(w, {lai.data(), lai.size()}, 7, 1);
    update_transpiration_fraction(w);
}

// The crop coefficient in force is a factor of the potential
// evapotranspiration in use: the old one is divided out and the new one
// multiplied in.
void exchange_crop_coefficients(UpdateWork& w, int column) {
    LandUsePackage& p = w.p;
    const View<float> pet = w.t.pet_in_use;
    // CROPCOLD must be the coefficient now contained in the rates. The small term keeps a
    // coefficient of 0 from dividing by zero, and because line for line the same term is used when
    // multiplying, the base rate survives: a base of 4 under a coefficient of 0 is held as 4.0e-15
    // and comes back as 4.
    for (std::size_t k = 1; k <= pet.size(); ++k) pet(k) = pet(k) / (p.CROPCOLD[k - 1] + 1.0e-15f);
    average(w, column);
    for (std::size_t k = 0; k < p.CROPCLUC.size(); ++k) p.CROPCLUC[k] = static_cast<float>(w.DUMMY[k]);
    print_values(w, p.CROPCLUC, 8, 1);
    // Kept for the next exchange, which has to divide out exactly what is multiplied in below. A
    // rate of 6 under an old 0.8 becomes 7.5 and, under a new 0.5, 3.75.
    p.CROPCOLD = p.CROPCLUC;
    for (std::size_t k = 1; k <= pet.size(); ++k) pet(k) = (p.CROPCLUC[k - 1] + 1.0e-15f) * pet(k);
    // Stays empty when none of the three holders applies, and the copy below then moves nothing.
    // The interception package comes first, then CROPCEVT, then CROPCET2; one holder at most is
    // updated.
    View<float> in_force;
    if (w.s.INDETR != 0 && w.t.interception != nullptr)
        in_force = w.t.interception->IPT_CROP_COEFFICIENT(w.s);
    else if (w.t.ICCEVT != 0)
        in_force = w.t.CROPCEVT;
    else if (w.t.ICCET2 != 0)
        in_force = w.t.CROPCET2;
    std::copy_n(p.CROPCOLD.begin(), std::min(in_force.size(), p.CROPCOLD.size()), in_force.begin());
}

void times_area(SharedData& s, DoubleView plane) {
    const View<float> delr = s.DELR(), delc = s.DELC();
    // DELR and DELC are indexed by cell here, not by column and row. A leakance of 0.002 in a cell
    // of 10 by 20 becomes 0.4.
    for (std::size_t k = 1; k <= plane.size(); ++k)
        plane(k) = static_cast<double>(delc(k)) * plane.get(k) * static_cast<double>(delr(k));
}

// Walks the property codes in ascending order, which is also the order of the table columns, and
// writes the mean of each updated property to its owner. Codes 1, 2, 4 and 5 need the overland
// package and codes 6, 7 and 9 the interception package. Values that depend on several planes, the
// friction coefficients and the stored water, are worked out after the loop.
void full_update(UpdateWork& w) {
    SharedData& s = w.s;
    LandUsePackage& p = w.p;
    auto code = [&](int k) { return p.ILUCP[static_cast<std::size_t>(k - 1)]; };
    OverlandPackage* olf = w.t.overland;
    const bool heights = code(4) != 0 || code(5) != 0;
    // Has to be taken before the loop replaces the heights, or the change in storage reported at
    // the end would lose its starting point.
    const double before = heights ? surface_storage(s, *olf) : 0.0;
    int column = 0;
    for (int k = 1; k <= LUP_PROPERTY_COUNT; ++k) {
        if (code(k) == 0) continue;
        // Skipped properties have no table column, and property 9 advances the counter itself,
        // once per layer. With codes 1, 4 and 9 set and two layers, property 1 uses column 1,
        // property 4 column 2, and the layers columns 3 and 4.
        if (k <= 8) ++column;
        switch (k) {
            case 1:
            case 2: {
                average(w, column);
                DoubleView plane = s.OLF_STATIC_PLANE(k == 1 ? OLF_PLANE_ROUGHNESS_X : OLF_PLANE_ROUGHNESS_Y);
                for (std::size_t c = 1; c <= plane.size(); ++c) plane(c) = w.DUMMY[c - 1];
                print_plane(w, plane, k);
                break;
            }
            case 3: {
                DoubleView plane = s.OLF_STATIC_PLANE(OLF_PLANE_BED_CONDUCTANCE);
                // Each type's leakance must be combined with the cell's OLFLEAK before averaging,
                // so the plain mean cannot serve here.
                LUP1_LEAKANCE_MEAN(s, w.DUMMY, w.fractions, p.table_column(column), p.NTLUC,
                                   averaging_code(p, column), p.OLFLEAK);
                for (std::size_t c = 1; c <= plane.size(); ++c) plane(c) = w.DUMMY[c - 1];
                // Printed before the area is multiplied in, so the listing shows the value per
                // unit area while the plane ends up holding the conductance.
                print_plane(w, plane, k);
                times_area(s, plane);
                break;
            }
            case 4: {
                average(w, column);
                DoubleView plane = s.OLF_STATIC_PLANE(OLF_PLANE_RILL);
                store_floored(plane, w.DUMMY, RILL_FLOOR);
                // Follows the store because the bank floors are built from the new rill heights.
                check_banks(s, *olf);
                print_plane(w, plane, k);
                break;
            }
            case 5: {
                average(w, column);
                DoubleView plane = s.OLF_STATIC_PLANE(OLF_PLANE_OBSTRUCTION);
                store_floored(plane, w.DUMMY, OBSTRUCTION_FLOOR);
                print_plane(w, plane, k);
                break;
            }
            case 6: {
                average(w, column);
                const View<float> canopy = w.t.interception->IPT_CANOPY_PARAMETER(s);
                for (std::size_t c = 1; c <= canopy.size(); ++c) canopy(c) = static_cast<float>(w.DUMMY[c - 1]);
                print_values(w, {canopy.data(), canopy.size()}, 6, 1);
                const View<float> delr = s.DELR(), delc = s.DELC();
                // The package keeps the canopy parameter times the cell area; the listing above
                // shows it before that factor.
                for (std::size_t c = 1; c <= canopy.size(); ++c) canopy(c) = delc(c) * delr(c) * canopy(c);
                break;
            }
            case 7:
                update_lai(w, column);
                if (code(7) >= 2) put(s, "('** CYCLIC LAI UPDATED **',I3)", p.ICYLUP);
                break;
            case 8:
                exchange_crop_coefficients(w, column);
                if (code(8) >= 2) put(s, "('** CYCLIC CROPC UPDATED **',I3)", p.ICYLUP);
                break;
            case 9: {
                const View<float> roots = w.t.interception->IPT_ROOT_DISTRIBUTION(s);
                const std::size_t n = columns(s);
                for (int layer = 1; layer <= s.NLAY; ++layer) {
                    ++column;
                    average(w, column);
                    // Layers lie one after another in the root array, n cells each, so layer 3
                    // starts at 2*n.
                    float* plane = roots.data() + static_cast<std::size_t>(layer - 1) * n;
                    for (std::size_t c = 0; c < n; ++c) plane[c] = static_cast<float>(w.DUMMY[c]);
                    print_values(w, {plane, n}, 9, layer);
                }
                break;
            }
            default: break;
        }
    }
    // Done once, after both roughness planes hold their new values.
    if (code(1) != 0 || code(2) != 0) OLF1_FRICTION_COEFFS(s, *olf);
    if (heights)
        put(s, "(10X,'*** CHANGING RILL AND EXCLUSION STORAGE HEIGHTS HAS',1X,'CHANGED NET VOLUME IN STORAGE BY',"
               "G15.6,' IN LUP***')",
            surface_storage(s, *olf) - before);
    // Printed as three groups of four characters. The tag needs at least 8 characters, since
    // substr throws when its start lies past the end.
    const std::string& tag = p.LUP_UPDATE_TAG;
    put_line(s, "** ALL LAND USE PARAMATERS UPDATED **" + tag.substr(0, 4) + "," + tag.substr(4, 4) + "," +
                    tag.substr(8, 4));
}

// Repeats just the two properties that can cycle, those whose code is 2 or more, from the table
// columns noted in ILAICOL and ICROPCOL. Planes are not printed, whatever the print option says;
// the listing gets one line per property.
void cyclic_update(UpdateWork& w) {
    LandUsePackage& p = w.p;
    w.print = false;
    if (p.ILUCP[6] >= 2) {
        update_lai(w, p.ILAICOL);
        put(w.s, "('** CYCLIC LAI UPDATED **',I3)", p.ICYLUP);
    }
    if (p.ILUCP[7] >= 2) {
        exchange_crop_coefficients(w, p.ICROPCOL);
        put(w.s, "('** CYCLIC CROPC UPDATED **',I3)", p.ICYLUP);
    }
}

}  // namespace lup1

using namespace lup1;

// Code 0 gives the arithmetic mean, any other code the geometric one through logarithms: halves of
// 1 and 100 give 50.5 or 10. The fractions are used as given and not scaled to a sum of 1, so a
// cell with no shares at all gets 0 from the first form and 10^0 = 1 from the second.
void LUP1_AVERAGE_PROPERTY(std::span<double> mean, std::span<const float> fractions, std::span<double> values,
                           int ntluc, int columns, int code) {
    const auto n = static_cast<std::size_t>(columns);
    for (std::size_t c = 0; c < n; ++c) {
        double m = 0.0;
        for (int k = 0; k < ntluc; ++k) {
            const auto type = static_cast<std::size_t>(k);
            const double f = fractions[type * n + c];
            if (code == 0) {
                m += f * values[type];
            } else {
                // Written back to the table, not just used here. Even a type with a share of 0
                // needs a finite logarithm, as 0 times minus infinity would spoil the whole sum.
                if (values[type] <= VALUE_FLOOR) values[type] = VALUE_FLOOR;
                m += f * std::log10(values[type]);
            }
        }
        mean[c] = code == 0 ? m : std::pow(10.0, m);
    }
}

void LUP1_LEAKANCE_MEAN(const SharedData& s, std::span<double> mean, std::span<const float> fractions,
                        std::span<const double> values, int ntluc, int code, std::span<const double> olfleak) {
    SharedData& shared = const_cast<SharedData&>(s);
    const View<float> delr = shared.DELR(), delc = shared.DELC();
    const std::size_t n = mean.size();
    std::vector<double> LEAKMEAN(static_cast<std::size_t>(ntluc));
    for (std::size_t c = 0; c < n; ++c) {
        // OLFLEAK includes the cell area, while the table values are per unit area; dividing
        // brings both to the same footing.
        const double w = olfleak[c] / static_cast<double>(delc(c + 1) * delr(c + 1));
        for (std::size_t k = 0; k < LEAKMEAN.size(); ++k) {
            const double v = values[k];
            if (v <= 0.0) {
                // A table value of 0 or below adds no resistance of its own: the type keeps the
                // cell's leakance.
                LEAKMEAN[k] = w;
            } else {
                if (v + w <= 0.0) stop_listed(s, {"ERROR IN OLF LEAKANCE CALCULATION"});
                // Two leakances in series. OLFLEAK 8 over an area of 100 gives w = 0.08; with v =
                // 0.02 the result is 0.0016 / 0.10 = 0.016, below either of them.
                LEAKMEAN[k] = v * w / (v + w);
            }
        }
        double m = 0.0;
        for (std::size_t k = 0; k < LEAKMEAN.size(); ++k) {
            const double f = fractions[k * n + c];
            // A combined leakance of 0 (a bed that leaks nothing) has no
            // logarithm: it is floored as the table values are.
            m += code == 0 ? f * LEAKMEAN[k] : f * std::log10(std::max(LEAKMEAN[k], VALUE_FLOOR));
        }
        mean[c] = code == 0 ? m : std::pow(10.0, m);
    }
}

// Entry to the updates: level 1 rewrites every property with a nonzero code, level 2 just the
// cyclic ones, and another level changes nothing. Planes are printed when the land-use record was
// read for this call and IPRNLU is not 0. The work arrays last for this one call.
void LUP1_UPDATE_PROPERTIES(SharedData& s, LandUsePackage& p, const LandUseTargets& t, int level,
                            std::span<const float> fractions, bool record_read) {
    const std::size_t n = columns(s);
    UpdateWork w{s, p, t, fractions, record_read && p.IPRNLU != 0, std::vector<double>(n), std::vector<float>(n)};
    if (level == 1)
        full_update(w);
    else if (level == 2)
        cyclic_update(w);
}

}  // namespace pelorin

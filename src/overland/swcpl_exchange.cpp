// The surface-groundwater exchange of the decoupled iteration: the terms of
// the surface rows in every surface iteration, the accumulation of the
// sub-step fluxes, the end-of-pass terms of scheme 3 and what the
// groundwater rows receive.
//
// W is the exchange coefficient of a node: the depth fraction of the
// upstream head over the rill height times the bed conductance (overland)
// or the section property at that head (channel). A flux W (h_g - h_s) is
// positive from the aquifer into the surface node.
#include <algorithm>
#include <cmath>

#include "basic/bas5_io.hpp"
#include "basic/slots.hpp"
#include "channel/chf1_flow_laws.hpp"
#include "channel/chf1_geometry.hpp"
#include "channel/chf1_segment_columns.hpp"
#include "newton/global_system.hpp"
#include "overland/olf1_depth_functions.hpp"
#include "overland/olf1_face_factors.hpp"
#include "overland/olf1_formulate.hpp"
#include "overland/surface_depth_factors.hpp"
#include "overland/swcpl.hpp"
#include "utilities/fortran_io.hpp"

namespace pelorin {

namespace swcpl_exchange {

constexpr double MIN_DEPTH = 1.0e-10;       // water column of the density mixture
constexpr double MIN_SATURATION = static_cast<double>(1.0e-20f);
constexpr double BAND_BELOW = 0.01;         // the derivative is formed from this far below the bed

std::size_t at(int k) { return static_cast<std::size_t>(k); }

// The cell that overland node k exchanges with, 0 when it takes no part:
// inactive, handled by the analytic infiltration, or no active cell beneath.
int olf_cell(SharedData& s, InfiltrationPackage& ifl, int k) {
    if (s.IBOUND()(at(s.SUBSURFACE_NODE_COUNT + k)) == 0) return 0;
    if (s.iunit(slots::PRL) >= 1 && ifl.overland.MAP(s)(at(k)) != 0) return 0;
    return olf1_uppermost_cell(s, k);
}

// The same for channel segment m: its cell, when segment and cell are not
// inactive and the infiltration package does not handle the segment.
int chf_cell(SharedData& s, InfiltrationPackage& ifl, int m) {
    const int cell = s.GW_CONNECT()(at(m));
    if (cell < 1 || cell > s.SUBSURFACE_NODE_COUNT) return 0;
    if (s.IBOUND_CHF()(at(m)) == 0 || s.IBOUND()(at(cell)) == 0) return 0;
    if (s.iunit(slots::PRL) >= 1 && ifl.channel.MAP(s)(at(m)) != 0) return 0;
    return cell;
}

double depth_fraction(double h, double z, double r) {
    double f = 0.0;
    SWCPL_DEPTH_FRACTION(h, f, z, 0.5 * r);
    return f;
}

// The density terms of a connection of coefficient W between surface node
// g (water column `depth`) and cell c: W scaled for the mixture (KEFFECT on,
// unless W carries the scaling already) and the buoyancy transfer B from the
// surface into the cell.
double density_terms(SharedData& s, int g, int c, double depth, double z, double& W, bool scale = true) {
    if (s.NDENS <= 0) return 0.0;
    const double saturation = s.SATURATION().size() > 0 ? s.SATURATION().get(at(c)) : 1.0;
    const double top = static_cast<double>(s.TRANSPORT_TOP()(at(c)));
    const double bottom = static_cast<double>(s.TRANSPORT_BOTTOM()(at(c)));
    const double d = std::max(MIN_DEPTH, depth);
    const double m = std::max(MIN_SATURATION, saturation) * (top - bottom);
    if (scale && s.KEFFECT > 0) OLF1_DENSITY_FACTOR(s, g, c, d, m, 1.0, 1.0, W);
    return olf1_buoyancy_transfer(s, g, c, d, m, W, z - 0.5 * (top + bottom));
}

// The groundwater head of cell c at the end of the sub-step, between the
// start of the step (HOLD) and the latest groundwater solution (HNEW).
double interpolated_head(SharedData& s, int c, float sub_period_time) {
    const double h = s.HNEW().get(at(c)), h0 = s.HOLD().get(at(c));
    return h + (h0 - h) * (s.PERTIM - static_cast<double>(sub_period_time)) / s.DELT;
}

// What one node's exchange gives the surface row.
struct NodeTerms {
    double coef = 0.0, rhs = 0.0, sub = 0.0;
};

// The surface-row terms of a node of head hs over a cell of head hg, with
// the coefficient law W(h) and the band [z - 0.01, z + r] of its derivative.
template <class Law>
NodeTerms surface_terms(SharedData& s, int scheme, double hs, double hg, double z, double r, bool active, double B,
                        double W, Law&& law) {
    NodeTerms t;
    const double hu = std::max(hg, hs);
    t.coef = -W;
    // The buoyancy transfer leaves the surface node: it adds to its right-hand side.
    t.rhs = -W * hg + B;
    t.sub = scheme == 2 ? W * (hg - hs) - B : W;
    const bool surface_upstream = hg <= hs;
    if (surface_upstream && hu > z - BAND_BELOW && hu < z + r && active) {
        const double eps = static_cast<double>(s.NR_PERTURBATION);
        const double d = (law(hu + eps) - law(hu)) / eps * (hg - hs);
        t.coef += d;
        t.rhs += d * hs;
    }
    return t;
}

// The end-of-pass (scheme 3) terms of a cell row: the coefficient W of the
// last surface iteration at the end-of-pass surface head hs, and the
// derivative of W for a cell upstream within the band. Returns the flux
// into the surface node.
template <class Law>
double cell_terms(SharedData& s, double W, double hs, double hg, double z, double r, bool active, double B,
                  double& coef, double& rhs, Law&& law) {
    coef = -W;
    rhs = -W * hs - B;
    const double q = W * (hg - hs) - B;
    if (hg > hs && hg > z - BAND_BELOW && hg < z + r && active) {
        // The outflow W(h_g) (h_g - h_s) of the cell linearised in h_g: its
        // slope beyond W is W' (h_g - h_s), taken off the diagonal.
        const double eps = static_cast<double>(s.NR_PERTURBATION);
        const double d = (law(hg + eps) - W) / eps * (hg - hs);
        coef -= d;
        rhs -= d * hg;
    }
    return q;
}

void add_row_terms(SharedData& s, const GlobalRows& rows, int g, double coef, double rhs) {
    if (!rows.has_row(g)) return;
    rows.diagonal(g) += coef;
    s.NR_RHS()(at(g)) += rhs;
}

}  // namespace swcpl_exchange

using namespace swcpl_exchange;

void SWCPL_OLF_EXCHANGE_TERMS(SharedData& s, OverlandPackage& p, InfiltrationPackage& ifl, float SUB_PERIOD_TIME) {
    DoubleView rhs_all = s.NR_RHS();
    for (std::size_t i = 1; i <= rhs_all.size(); ++i) rhs_all.set(i, 0.0);
    DoubleView coef = olf_exchange(s, p, SW_GW_COEF), rhs = olf_exchange(s, p, SW_GW_RHS),
               sub = olf_exchange(s, p, SW_GW_FLUX_SUB);
    const DoubleView bed = p.OLF_BED_ELEVATION(s), conductance = p.OLF_BED_LEAKANCE(s), rill = p.OLF_RILL_HEIGHT(s);
    const View<std::int32_t> ibound = s.IBOUND();
    const DoubleView h = s.HNEW();
    for (int k = 1; k <= static_cast<int>(coef.size()); ++k) {
        coef.set(at(k), 0.0);
        rhs.set(at(k), 0.0);
        const int c = olf_cell(s, ifl, k);
        if (c == 0) continue;
        const int g = s.SUBSURFACE_NODE_COUNT + k;
        const double hg = interpolated_head(s, c, SUB_PERIOD_TIME), hs = h.get(at(g));
        const double z = bed.get(at(k)), r = rill.get(at(k)), C = conductance.get(at(k));
        auto law = [&](double head) { return depth_fraction(head, z, r) * C; };
        double W = law(std::max(hg, hs));
        const double B = density_terms(s, g, c, hs - z, z, W);
        const NodeTerms t = surface_terms(s, s.IOLFCPL, hs, hg, z, r, ibound(at(g)) > 0, B, W, law);
        coef.set(at(k), t.coef);
        rhs.set(at(k), t.rhs);
        sub.set(at(k), t.sub);
    }
}

void SWCPL_CHF_EXCHANGE_TERMS(SharedData& s, ChannelPackage& p, InfiltrationPackage& ifl, float SUB_PERIOD_TIME) {
    DoubleView coef = chf_exchange(s, p, SW_GW_COEF), rhs = chf_exchange(s, p, SW_GW_RHS),
               sub = chf_exchange(s, p, SW_GW_FLUX_SUB);
    for (std::size_t m = 1; m <= coef.size(); ++m) {
        coef.set(m, 0.0);
        rhs.set(m, 0.0);
    }
    const ChannelTables tables(s, p);
    const View<std::int32_t> ibound = s.IBOUND();
    const DoubleView h = s.HNEW();
    const int first = s.SUBSURFACE_NODE_COUNT + s.OLF_NODE_COUNT;
    for (int m = 1; m <= s.MXCHN; ++m) {
        const int c = chf_cell(s, ifl, m);
        if (c == 0) continue;
        const int g = first + m;
        const ChannelRow row = segment_row(s, m);
        const double hg = interpolated_head(s, c, SUB_PERIOD_TIME), hs = h.get(at(g));
        const double z = row(CHF_SEG_BED), r = row(CHF_SEG_RILL);
        auto law = [&](double head) { return chf1_exchange_conductance(s, row, tables, head); };
        double W = law(std::max(hg, hs));
        const double B = density_terms(s, g, c, hs - z, z, W);
        const NodeTerms t = surface_terms(s, s.ICHFCPL, hs, hg, z, r, ibound(at(g)) > 0, B, W, law);
        coef.set(at(m), t.coef);
        rhs.set(at(m), t.rhs);
        sub.set(at(m), t.sub);
    }
}

void SWCPL_OLF_ADD_GW_TERMS(SharedData& s, OverlandPackage& p) {
    const GlobalRows rows(s);
    const DoubleView coef = olf_exchange(s, p, SW_GW_COEF), rhs = olf_exchange(s, p, SW_GW_RHS);
    const View<std::int32_t> ibound = s.IBOUND();
    for (int k = 1; k <= static_cast<int>(coef.size()); ++k) {
        const int g = s.SUBSURFACE_NODE_COUNT + k;
        if (ibound(at(g)) > 0) add_row_terms(s, rows, g, coef.get(at(k)), rhs.get(at(k)));
    }
}

void SWCPL_CHF_ADD_GW_TERMS(SharedData& s, ChannelPackage& p) {
    const GlobalRows rows(s);
    const DoubleView coef = chf_exchange(s, p, SW_GW_COEF), rhs = chf_exchange(s, p, SW_GW_RHS);
    const View<std::int32_t> ibound = s.IBOUND();
    const int first = s.SUBSURFACE_NODE_COUNT + s.OLF_NODE_COUNT;
    for (int m = 1; m <= std::min(static_cast<int>(coef.size()), s.MXCHN); ++m) {
        // A fixed segment's row is pinned: it takes no exchange terms.
        if (ibound(at(first + m)) > 0) add_row_terms(s, rows, first + m, coef.get(at(m)), rhs.get(at(m)));
    }
}

void OLFQTOT(SharedData& s, OverlandPackage& p, InfiltrationPackage& ifl) {
    DoubleView flux = olf_exchange(s, p, SW_GW_FLUX);
    const DoubleView sub = olf_exchange(s, p, SW_GW_FLUX_SUB);
    float net = 0.0f;
    for (int k = 1; k <= static_cast<int>(flux.size()); ++k) {
        if (olf_cell(s, ifl, k) == 0) continue;
        flux.set(at(k), flux.get(at(k)) + static_cast<double>(s.DELTSUB) * sub.get(at(k)));
        net -= static_cast<float>(sub.get(at(k)));
    }
    fio::check_write(fio::write_list(s.LIST_UNIT, "OLFQTOT: NET FLUX FROM OLF TO GW IS:", net));
}

void CHFQTOT(SharedData& s, ChannelPackage& p, InfiltrationPackage& ifl) {
    DoubleView flux = chf_exchange(s, p, SW_GW_FLUX);
    const DoubleView sub = chf_exchange(s, p, SW_GW_FLUX_SUB);
    double net = 0.0;
    for (int m = 1; m <= std::min(static_cast<int>(flux.size()), s.MXCHN); ++m) {
        if (chf_cell(s, ifl, m) == 0) continue;
        flux.set(at(m), flux.get(at(m)) + static_cast<double>(s.DELTSUB) * sub.get(at(m)));
        net -= sub.get(at(m));
    }
    fio::check_write(fio::write_list(s.LIST_UNIT, "CHFQTOT: NET FLUX FROM CHF TO GW IS:", net));
}

void SWCPL_SCALE_FLUX(SharedData& s, OverlandPackage& olf, ChannelPackage& chf) {
    auto scale = [&s](DoubleView v) {
        for (std::size_t i = 1; i <= v.size(); ++i) v.set(i, v.get(i) / s.DELT);
    };
    if (s.iunit(slots::OLF) >= 1) scale(olf_exchange(s, olf, SW_GW_FLUX));
    if (s.iunit(slots::CHF) >= 1) scale(chf_exchange(s, chf, SW_GW_FLUX));
}

void OLFLRGW(SharedData& s, OverlandPackage& p, InfiltrationPackage& ifl) {
    DoubleView coef = olf_exchange(s, p, SW_GW_COEF), rhs = olf_exchange(s, p, SW_GW_RHS),
               flux = olf_exchange(s, p, SW_GW_FLUX);
    const DoubleView sub = olf_exchange(s, p, SW_GW_FLUX_SUB);
    const DoubleView bed = p.OLF_BED_ELEVATION(s), conductance = p.OLF_BED_LEAKANCE(s), rill = p.OLF_RILL_HEIGHT(s);
    const View<std::int32_t> ibound = s.IBOUND();
    const DoubleView h = s.HNEW();
    double net = 0.0;
    for (int k = 1; k <= static_cast<int>(coef.size()); ++k) {
        const int c = olf_cell(s, ifl, k);
        if (c == 0) {
            coef.set(at(k), 0.0);
            rhs.set(at(k), 0.0);
            continue;
        }
        const int g = s.SUBSURFACE_NODE_COUNT + k;
        const double hs = h.get(at(g)), hg = h.get(at(c));
        const double z = bed.get(at(k)), r = rill.get(at(k)), C = conductance.get(at(k));
        double W = sub.get(at(k));
        const double B = density_terms(s, g, c, hs - z, z, W, false);
        double a = 0.0, b = 0.0;
        const double q = cell_terms(s, W, hs, hg, z, r, ibound(at(g)) >= 1, B, a, b,
                                    [&](double head) { return depth_fraction(head, z, r) * C; });
        coef.set(at(k), a);
        rhs.set(at(k), b);
        flux.set(at(k), q);
        net -= q;
    }
    fio::check_write(fio::write_list(s.LIST_UNIT, "OLFLRGW: NET FLUX FROM OLF TO GW IS:", net));
}

void CHFLRGW(SharedData& s, ChannelPackage& p, InfiltrationPackage& ifl) {
    DoubleView coef = chf_exchange(s, p, SW_GW_COEF), rhs = chf_exchange(s, p, SW_GW_RHS),
               flux = chf_exchange(s, p, SW_GW_FLUX);
    const DoubleView sub = chf_exchange(s, p, SW_GW_FLUX_SUB);
    const ChannelTables tables(s, p);
    const View<std::int32_t> ibound = s.IBOUND();
    const DoubleView h = s.HNEW();
    const int first = s.SUBSURFACE_NODE_COUNT + s.OLF_NODE_COUNT;
    double net = 0.0;
    for (int m = 1; m <= std::min(static_cast<int>(coef.size()), s.MXCHN); ++m) {
        const int c = chf_cell(s, ifl, m);
        if (c == 0) {
            coef.set(at(m), 0.0);
            rhs.set(at(m), 0.0);
            continue;
        }
        const int g = first + m;
        const ChannelRow row = segment_row(s, m);
        const double hs = h.get(at(g)), hg = h.get(at(c));
        const double z = row(CHF_SEG_BED), r = row(CHF_SEG_RILL);
        double W = sub.get(at(m));
        const double B = density_terms(s, g, c, hs - z, z, W, false);
        double a = 0.0, b = 0.0;
        const double q = cell_terms(s, W, hs, hg, z, r, ibound(at(g)) >= 1, B, a, b,
                                    [&](double head) { return chf1_exchange_conductance(s, row, tables, head); });
        coef.set(at(m), a);
        rhs.set(at(m), b);
        flux.set(at(m), q);
        net -= q;
    }
    fio::check_write(fio::write_list(s.LIST_UNIT, "CHFLRGW: NET FLUX FROM CHF TO GW IS:", net));
}

namespace swcpl_exchange {

// The pass's exchange into the row of cell c: scheme 2 the relaxed
// step-average flux into the surface as a sink of the cell, scheme 3 the
// coefficient terms.
void lagged_into_cell(SharedData& s, const GlobalRows& rows, int scheme, int c, double flux, double coef, double rhs) {
    if (!rows.has_row(c)) return;
    if (scheme == 2) {
        s.NR_RHS()(at(c)) += flux;
        s.RHS()(at(c)) += static_cast<float>(flux);
    } else {
        rows.diagonal(c) += coef;
        s.NR_RHS()(at(c)) += rhs;
    }
}

}  // namespace swcpl_exchange

void SWCPL_OLF_LAGGED_FLUX_TO_GW(SharedData& s, OverlandPackage& p, InfiltrationPackage& ifl) {
    const GlobalRows rows(s);
    const DoubleView flux = olf_exchange(s, p, SW_GW_FLUX), coef = olf_exchange(s, p, SW_GW_COEF),
                     rhs = olf_exchange(s, p, SW_GW_RHS);
    for (int k = 1; k <= static_cast<int>(flux.size()); ++k) {
        const int c = olf_cell(s, ifl, k);
        if (c != 0) lagged_into_cell(s, rows, s.IOLFCPL, c, flux.get(at(k)), coef.get(at(k)), rhs.get(at(k)));
    }
}

void SWCPL_CHF_LAGGED_FLUX_TO_GW(SharedData& s, ChannelPackage& p, InfiltrationPackage& ifl) {
    const GlobalRows rows(s);
    const DoubleView flux = chf_exchange(s, p, SW_GW_FLUX), coef = chf_exchange(s, p, SW_GW_COEF),
                     rhs = chf_exchange(s, p, SW_GW_RHS);
    for (int m = 1; m <= std::min(static_cast<int>(flux.size()), s.MXCHN); ++m) {
        const int c = chf_cell(s, ifl, m);
        if (c != 0) lagged_into_cell(s, rows, s.ICHFCPL, c, flux.get(at(m)), coef.get(at(m)), rhs.get(at(m)));
    }
}

}  // namespace pelorin

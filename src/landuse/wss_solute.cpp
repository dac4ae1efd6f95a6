// Solute of the water-supply systems: transport terms and mass budget
// (wss_solute.hpp).
#include "landuse/wss_solute.hpp"

#include <algorithm>
#include <cstddef>
#include <new>
#include <span>
#include <string>

#include "landuse/lup1_io.hpp"
#include "landuse/wss_walk.hpp"
#include "transport/tra1_sources.hpp"
#include "utilities/budget_records.hpp"

namespace pelorin {
namespace wss_solute {

// Carries solute through the water-supply systems, one species per call. transport_terms removes
// mass at the extraction points, mixes it with imported water into one concentration per system,
// stores that in COUTWSS and applies it to the outdoor and indoor water. mass_budget then totals
// the same flows from COUTWSS, so it has to follow transport_terms for that species. Both take
// their rates from the arrays the flow budget fills (QWSSFIN, QLUCNOD, QREAPPLY, QSUMINWSS) and
// share each_outdoor_term and each_indoor_term, so that the terms and the budget cover the same
// water.
std::size_t at(int i) { return static_cast<std::size_t>(i); }

// Returns the concentration after the addition and the mass rate added. For C0 10 and Q 2: code 1
// with a 5 raises the concentration to 15 and adds 10; code 2 with a 6 adds that mass and gives
// (20 + 6) / 2 = 13; code 3 with a 4 replaces the concentration and adds (4 - 10) x 2 = -12.
AppliedSolute added_to_water(int code, double C0, float a, float Q) {
    const double q = Q;
    switch (code) {
    case 1: {
        const double y = C0 + a;
        // A removal cannot take more than is there: with C0 10, a -12 and Q 2 the concentration
        // stops at 0 and the mass is -20, not -24.
        if (y < 0.0) return {0.0, -C0 * q};
        return {y, static_cast<double>(a) * q};
    }
    case 2: {
        if (Q == 0.0f) return {C0, 0.0};   // no water: nothing carried, nothing added
        const double x = (C0 * q + a) / q;
        if (x < 0.0) return {0.0, -C0 * q};
        return {x, static_cast<double>(a)};
    }
    case 3: {
        // A negative value means that the water keeps C0, and the added mass is then 0.
        const double C = a >= 0.0f ? static_cast<double>(a) : C0;
        return {C, (C - C0) * q};
    }
    default:
        return {C0, 0.0};
    }
}

// Same codes as added_to_water, but option 3 also limits the result to cap, and the added mass
// then follows from the limited concentration. With code 1, C0 10, a 5, cap 12 and Q 2 the result
// is 12 and the mass 4 instead of 10.
AppliedSolute added_at_node(int option, int code, double C0, float a, float cap, float Q) {
    const double q = Q, X = cap;
    const bool capping = option == 3;
    switch (code) {
    case 1:
    case 2: {
        if (code == 2 && Q == 0.0f) return {C0, 0.0};   // no water: nothing carried, nothing added
        const double y = code == 1 ? C0 + a : (C0 * q + a) / q;
        // The cap also bites when nothing is added: water that arrives above it is lowered to it,
        // and the mass becomes negative.
        const bool capped = capping && y > X;
        const double z = capped ? X : y;
        // Tested after the cap, so the result stays at or above 0 whichever of the two values was
        // taken.
        if (z < 0.0) return {0.0, -C0 * q};
        if (capped) return {z, (X - C0) * q};
        return {z, code == 1 ? static_cast<double>(a) * q : static_cast<double>(a)};
    }
    case 3: {
        double C = a >= 0.0f ? static_cast<double>(a) : C0;
        // Applies to a kept C0 as well: C0 10, a -1 and cap 8 give 8 and a mass of -2 x Q.
        if (capping) C = std::min(C, X);
        return {C, (C - C0) * q};
    }
    default:
        return {C0, 0.0};
    }
}

// Node n refused at `read_at`, the record that gave it.
[[noreturn]] void refuse_node(const SharedData& s, std::string_view read_at, int n) {
    lup1::refuse_listed(s, read_at,
                        {fio::format("('WSS ERROR: SOLUTE TERMS, NODE =',I10,' IS NOT A NODE OF THE MODEL')",
                                     static_cast<std::int32_t>(n))});
}

// A node outside the model stops the run rather than reaching past the
// node arrays.
void check_node(const SharedData& s, std::string_view read_at, int n) {
    if (n < 1 || n > s.TOTAL_NODE_COUNT) refuse_node(s, read_at, n);
}

// The place of node n; a well node that no well holds stops the run too.
WssNodePlace place_of(SharedData& s, std::string_view read_at, int n) {
    // The number is checked first, before wss_node_place has to work with it.
    check_node(s, read_at, n);
    const WssNodePlace place = wss_node_place(s, n);
    // The well and layer numbers become an index into BUFF5, so both must be in range before a
    // caller uses them.
    if (place.domain == WssDomain::Well && (place.index < 1 || place.layer < 1 || place.layer > s.NLAY))
        refuse_node(s, read_at, n);
    return place;
}

// Zeroed buffer of n values, created on first use; a failed creation stops
// the run with `message`.
void prepare(const SharedData& s, const WaterSupplyPackage& p, std::vector<float>& buffer, int n, const char* name,
             const char* message) {
    const std::size_t size = at(std::max(n, 0));
    // Memory is kept between calls while the size stays the same; a different size makes it anew.
    if (buffer.size() != size) {
        try {
            // The hook can make a chosen buffer fail by name. Throwing bad_alloc sends that case
            // down the same path as a real shortage.
            if (p.allocation_fails && p.allocation_fails(name)) throw std::bad_alloc();
            buffer.assign(size, 0.0f);
        } catch (const std::bad_alloc&) {
            lup1::stop_listed(s, {message});
        }
    }
    // Needed on reuse, when the buffer still holds the masses of the previous call.
    std::fill(buffer.begin(), buffer.end(), 0.0f);
}

// Every outdoor term of the species on the overland nodes of the served
// cells: on_term(cell, node, Q, applied) per zone array (and land-use type
// when solute is added). Nothing without overland nodes.
template <class OnTerm>
void each_outdoor_term(SharedData& s, const WaterSupplyPackage& p, const double* coutwss, int species,
                       OnTerm&& on_term) {
    if (s.OLF_NODE_COUNT <= 0) return;
    const View<std::int32_t> ibound = s.IBOUND();
    const int W = p.NWSS, cells = s.NCOL * s.NROW;
    for (int i = 1; i <= s.NROW; ++i)
        for (int c = 1; c <= s.NCOL; ++c) {
            const int cell = (i - 1) * s.NCOL + c;
            const int n = s.SUBSURFACE_NODE_COUNT + cell;
            // The flow terms skip the same nodes, so no mass is applied where no water was.
            if (ibound(at(n)) == 0) continue;
            for (int k = 1; k <= p.NINDXWSS; ++k) {
                const int w = p.INDXWSS[at((k - 1) * cells + cell - 1)];
                if (w <= 0) continue;
                const double C0 = coutwss[w - 1];
                // With no solute added, the types of a zone array share C0, so their summed flow
                // is enough and one term replaces NTLUC of them.
                if (p.LADDMOUT == 0) {
                    on_term(cell, n, p.QLUCNOD[at((k - 1) * cells + cell - 1)], AppliedSolute{C0, 0.0});
                    continue;
                }
                for (int u = 1; u <= p.NTLUC; ++u) {
                    // The added solute differs by type, so the flow is split by type again with
                    // the product the flow terms use.
                    const float Q = p.QLUC[at((w - 1) * p.NTLUC + u - 1)] *
                                    p.FTOTLUC[at(((k - 1) * p.NTLUC + u - 1) * cells + cell - 1)];
                    // Species run slowest and types fastest: with 2 systems and 3 types, the first
                    // entry of species 2 is at (1 x 2 + 0) x 3 + 0 = 6. The code that interprets
                    // the value is given per system, not per type.
                    const float a = p.CADDMO[at(((species - 1) * W + w - 1) * p.NTLUC + u - 1)];
                    on_term(cell, n, Q, added_to_water(p.IADDMOUT[at(w - 1)], C0, a, Q));
                }
            }
        }
}

// Every indoor reapplication term of the species, systems outer, nodes
// inner: on_system(added) once per system (the mass added to its whole
// reapplied water, option 1), on_term(node, Q, applied) per node. The nodes
// are not tested for activity: an inactive node receives no water.
template <class OnSystem, class OnTerm>
void each_indoor_term(const SharedData& s, const WaterSupplyPackage& p, const double* coutwss, int species,
                      OnSystem&& on_system, OnTerm&& on_term) {
    const int W = p.NWSS, J = p.NREAPPLY;
    if (J <= 0) return;
    for (int w = 1; w <= W; ++w) {
        const double C0 = coutwss[w - 1];
        // Code 0 leaves the water unchanged, whatever IADDMIN holds.
        const int code = p.LADDMIN != 0 ? p.IADDMIN[at(w - 1)] : 0;
        AppliedSolute system{C0, 0.0};
        // Option 1 treats the reapplied water of the system as one batch. With code 2, C0 10, a 6
        // and QSUMINWSS 3 the concentration is 12; nodes taking 1 and 2 of water receive 12 and
        // 24, which is the original 30 plus the added 6.
        if (p.LADDMIN == 1)
            system = added_to_water(code, C0, p.CADDMI[at((species - 1) * W + w - 1)], p.QSUMINWSS[at(w - 1)]);
        on_system(system.added);
        for (int r = 1; r <= J; ++r) {
            const int n = p.NDREAPPLY[at(r - 1)];
            // Checked for each system and node pair before the callback uses the number.
            check_node(s, p.reapply_place, n);
            const float Q = p.QREAPPLY[at((w - 1) * J + r - 1)];
            // The added mass is 0 here because on_system has already reported it for option 1;
            // giving it again per node would count it twice.
            AppliedSolute applied{system.conc, 0.0};
            if (p.LADDMIN == 2 || p.LADDMIN == 3) {
                // Systems run fastest in this layout, unlike QREAPPLY above where nodes do.
                const std::size_t e = at(((species - 1) * J + r - 1) * W + w - 1);
                const float cap = p.LADDMIN == 3 ? p.CNOTEXCD[e] : 0.0f;
                // Options 2 and 3 start from the mixed concentration C0, and each node gets its
                // own addition.
                applied = added_at_node(p.LADDMIN, code, C0, p.CADDMN[e], cap, Q);
            }
            on_term(n, Q, applied);
        }
    }
}

void transport_terms(SharedData& s, WaterSupplyPackage& p, const TransportPackage& t, int species) {
    const int W = p.NWSS, N = s.TOTAL_NODE_COUNT;
    // With IMPWSSC 0 the intake uses the old concentrations, otherwise the current ones.
    const DoubleView conc = p.IMPWSSC == 0 ? t.CONC_OLD(s) : s.CONC();
    const std::size_t column_of_species = at(species - 1) * at(N);
    double* coutwss = p.COUTWSS.data() + at(species - 1) * at(W);
    // A system without intake keeps this 0 as its concentration.
    std::fill(coutwss, coutwss + W, 0.0);

    // Extraction at the nodes' concentrations, and the mixing of each
    // system's intake with its imported water.
    float A = 0.0f, B = 0.0f;
    // A and B gather the mass and water of one system until its import visit closes the mix and
    // resets them. This relies on the walk giving a system's points before its import visit.
    wss_walk_systems(
        s, p,
        [&](const WssPointVisit& v) {
            if (!v.active) return;
            const float Q = p.QWSSFIN[at(v.rate_position - 1)];
            const double C = conc.get(column_of_species + at(v.node));
            // Water leaves the node at the node's own concentration; the rate is already negative
            // for extraction.
            TRA1_FORMULATE_NODE_TERM(s, v.node, Q, static_cast<float>(C));
            A = static_cast<float>(A + static_cast<double>(Q) * C);
            B += Q;
        },
        [&](const WssImportVisit& v) {
            const float Qi = p.QWSSFIN[at(v.rate_position - 1)];
            const float Ci = p.CWSS[at((species - 1) * W + v.system - 1)];
            const float intake = B + Qi;
            // Rates of points and imports are both negative, so the signs cancel: -6 at 10 and -4
            // at 5 give (-60 - 20) / (-10) = 8. The test avoids dividing by zero for a system that
            // took in nothing.
            if (intake != 0.0f) coutwss[v.system - 1] = (A + Qi * Ci) / intake;
            A = B = 0.0f;
        });

    // Outdoor water on the served cells, indoor water at the reapplication nodes.
    auto term = [&s](int n, float Q, const AppliedSolute& r) {
        TRA1_FORMULATE_NODE_TERM(s, n, Q, static_cast<float>(r.conc));
    };
    // Comes after the walk because it needs the finished concentrations of the systems.
    each_outdoor_term(s, p, coutwss, species, [&](int, int n, float Q, const AppliedSolute& r) { term(n, Q, r); });
    // The callback per system is empty, since the added mass matters to the totals of mass_budget
    // and is already part of each term's concentration here.
    each_indoor_term(s, p, coutwss, species, [](double) {}, term);
}

// The buffers are used twice, first for extraction and then for returned water, so each set of
// records must be written before the buffers are cleared. The totals are seen from the systems:
// intake counts positive although the stored rates are negative.
std::array<double, 2> mass_budget(SharedData& s, WaterSupplyPackage& p, WaterSupplyMassBuffers& b,
                                  const WaterSupplyMassUnits& units, int species, int cbc_flag) {
    const int W = p.NWSS, N = s.TOTAL_NODE_COUNT, J = p.NREAPPLY;
    const int cells = s.NCOL * s.NROW;
    const bool wells = s.MXFWEL5 > 0, overland = s.OLF_NODE_COUNT > 0, channel = s.MXCHN > 0;
    prepare(s, p, b.BUFF, cells * s.NLAY, "BUFF", " allocating BUFF failed");
    if (wells) prepare(s, p, b.BUFF5, s.NLAY * s.MXFWEL5, "BUFF5", " allocating BUFF5 failed");
    if (overland) prepare(s, p, b.BUFFOL, cells, "BUFFOL", " allocating BUFFOL failed - WSS2");
    if (channel) prepare(s, p, b.BUFF1D, s.MXCHN, "BUFF1D", " allocating BUFF1D failed");

    const bool saving = cbc_flag != 0 && p.ICCWSS > 0;
    // Each switch also asks for its domain, so a buffer that was not prepared in this call is not
    // saved.
    const bool save_gw = saving && units.transport > 0, save_ol = saving && overland && units.overland > 0;
    const bool save_ch = saving && channel && units.channel > 0, save_wl = saving && wells && units.wells > 0;
    auto record = [&](bool on, const char* label, int unit, const std::vector<float>& buffer, int ncol, int nrow,
                      int nlay) {
        if (on)
            UBUDSV(s, s.KSTP, s.KPER, label, unit, std::span<const float>(buffer), ncol, nrow, nlay, s.LIST_UNIT,
                   s.PERTIM, s.TOTIM);
    };
    auto channel_record = [&](bool on, const char* label) {
        if (on)
            UTIL_SAVE_1D_BUDGET(s, s.KSTP, s.KPER, label, units.channel, std::span<const float>(b.BUFF1D), s.MXCHN,
                                s.LIST_UNIT, s.PERTIM, s.TOTIM);
    };

    // The extracted mass uses the current concentrations, while the returned mass uses COUTWSS as
    // transport_terms mixed it. With IMPWSSC 0 that mix came from the old ones, which can show up
    // in the printed difference.
    const DoubleView conc = s.CONC();
    const std::size_t column_of_species = at(species - 1) * at(N);
    const double* coutwss = p.COUTWSS.data() + at(species - 1) * at(W);
    double into_systems = 0.0, out_of_systems = 0.0, sources = 0.0, sinks = 0.0;
    float added_outdoor = 0.0f;
    double added_indoor = 0.0;

    // Extraction, each mass at the buffer of its node's domain (a well's
    // at its last layer).
    wss_walk_systems(
        s, p,
        [&](const WssPointVisit& v) {
            // Resolved before the activity test, so a node number out of range stops the run even
            // at an inactive point.
            const WssNodePlace place = place_of(s, p.point_place(v.well_position), v.node);
            if (!v.active) return;
            const double m = static_cast<double>(p.QWSSFIN[at(v.rate_position - 1)]) *
                             conc.get(column_of_species + at(v.node));
            // The rate is negative, so subtracting the mass makes the intake positive: -5 at 2
            // adds 10.
            into_systems -= m;
            switch (place.domain) {
            case WssDomain::Cell: b.BUFF[at(place.index - 1)] += static_cast<float>(m); break;
            case WssDomain::Overland: b.BUFFOL[at(place.index - 1)] += static_cast<float>(m); break;
            case WssDomain::Channel: b.BUFF1D[at(place.index - 1)] += static_cast<float>(m); break;
            case WssDomain::Well:
                b.BUFF5[at((place.index - 1) * s.NLAY + place.layer - 1)] += static_cast<float>(m);
                break;
            }
        },
        [&](const WssImportVisit& v) {
            // The minus turns the stored negative import rate into a positive source.
            sources += -p.QWSSFIN[at(v.rate_position - 1)] * p.CWSS[at((species - 1) * W + v.system - 1)];
        });
    record(save_gw, " WSS GW PUMING  ", units.transport, b.BUFF, s.NCOL, s.NROW, s.NLAY);
    record(save_ol, " WSS OLF PUMPING", units.overland, b.BUFFOL, s.NCOL, s.NROW, 1);
    channel_record(save_ch, " WSS CHF PUMPING");
    record(save_wl, "WSS FWL5 PUMPING", units.wells, b.BUFF5, s.NLAY, s.MXFWEL5, 1);

    // Outdoor application on the served cells.
    std::fill(b.BUFFOL.begin(), b.BUFFOL.end(), 0.0f);
    each_outdoor_term(s, p, coutwss, species, [&](int cell, int, float Q, const AppliedSolute& r) {
        added_outdoor = static_cast<float>(added_outdoor + r.added);
        const double m = static_cast<double>(Q) * r.conc;
        out_of_systems += m;
        b.BUFFOL[at(cell - 1)] += static_cast<float>(m);
    });

    // Indoor reapplication; the overland buffer keeps the outdoor masses.
    if (J > 0) {
        std::fill(b.BUFF.begin(), b.BUFF.end(), 0.0f);
        std::fill(b.BUFF1D.begin(), b.BUFF1D.end(), 0.0f);
    }
    each_indoor_term(
        s, p, coutwss, species, [&](double added) { added_indoor += added; },
        [&](int n, float Q, const AppliedSolute& r) {
            // The per-node part for options 2 and 3; option 1 arrives through the callback per
            // system, and the other of the two is 0 each time.
            added_indoor += r.added;
            const double m = static_cast<double>(Q) * r.conc;
            out_of_systems += m;
            const WssNodePlace place = place_of(s, p.reapply_place, n);
            switch (place.domain) {
            case WssDomain::Cell: b.BUFF[at(place.index - 1)] += static_cast<float>(m); break;
            case WssDomain::Overland: b.BUFFOL[at(place.index - 1)] += static_cast<float>(m); break;
            case WssDomain::Channel: b.BUFF1D[at(place.index - 1)] += static_cast<float>(m); break;
            // The mass is already in out_of_systems, so the totals stay complete.
            case WssDomain::Well: break;   // enters the rate, not a record
            }
        });
    if (J > 0) record(save_gw, " WSS GW  REAPP  ", units.transport, b.BUFF, s.NCOL, s.NROW, s.NLAY);
    record(save_ol, " WSS OLF REAPP  ", units.overland, b.BUFFOL, s.NCOL, s.NROW, 1);
    if (J > 0) channel_record(save_ch, " WSS CHF REAPP  ");

    // External sinks: the indoor water not reapplied.
    for (int w = 1; w <= W; ++w) {
        const double C0 = coutwss[w - 1];
        // Sinks leave at the mixed concentration before any solute is added: 50 of indoor water
        // with 15 reapplied at C0 2 gives 100 - 30 = 70. Mass added to the reapplied water appears
        // both in added and in out_of_systems, so it cancels in the difference.
        sinks += (p.QINSIDE[at(w - 1)] + p.QINDF[at(w - 1)]) * C0;
        if (J > 0) sinks -= p.QSUMINWSS[at(w - 1)] * C0;
    }

    const double added = added_indoor + added_outdoor;
    lup1::put_line(s, "");
    lup1::put(s, "(5X,'WSS MASS FLUX FOR TIME STEP',I7,' IN STRESS PERIOD',I7)", s.KSTP, s.KPER);
    lup1::put(s, "(5X,59('-'))");
    const char* const value = "(5X,A,1PE17.4)";
    lup1::put(s, value, "TOTAL INTO WSS FROM MODEL                   =", into_systems);
    lup1::put(s, value, "TOTAL INTO WSS FROM EXTERNAL WATER SOURCES  =", sources);
    lup1::put(s, value, "TOTAL INTO WSS FROM WSS PROCESS ADDING MASS =", added);
    lup1::put(s, value, "TOTAL OUT OF WSS TO MODEL                   =", out_of_systems);
    lup1::put(s, value, "TOTAL OUT OF WSS TO EXTERNAL SINKS          =", sinks);
    lup1::put(s, value, "DIFFERENCE (TOTAL IN - TOTAL OUT)           =",
              into_systems + sources + added - out_of_systems - sinks);
    b.table = BalanceRates{}.add_in(into_systems).add_in(sources).add_in(added).add_out(out_of_systems).add_out(sinks);
    // Ordered from the model's side: mass it gains first, mass it loses second.
    return {out_of_systems, into_systems};
}

}  // namespace wss_solute

void WSS_TRANSPORT_TERMS(SharedData& s, WaterSupplyPackage& p, const TransportPackage& t, int species) {
    wss_solute::transport_terms(s, p, t, species);
}

std::array<double, 2> WSS_MASS_BUDGET(SharedData& s, WaterSupplyPackage& p, WaterSupplyMassBuffers& buffers,
                                      const WaterSupplyMassUnits& units, int species, int cbc_flag) {
    return wss_solute::mass_budget(s, p, buffers, units, species, cbc_flag);
}

}  // namespace pelorin

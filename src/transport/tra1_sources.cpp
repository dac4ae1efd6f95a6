// Solute sources and sinks of the boundary packages (tra1_sources.hpp).
#include "transport/tra1_sources.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "basic/slots.hpp"
#include "boundaries/rate_array.hpp"
#include "boundaries/fwl4.hpp"
#include "channel/chf1_transport.hpp"
#include "landuse/wss_solute.hpp"
#include "overland/olf1_transport.hpp"
#include "transport/tra1_assembly.hpp"
#include "transport/tra1_terms.hpp"

namespace pelorin {

using tra1_sources::areal_layer;
using tra1_sources::highest_active_cell;

namespace {

// Solving a row with diagonal -1e20 and right-hand side -c times 1e20 gives c to within rounding,
// so the row's off-diagonals can stay in place: their share is negligible beside this weight.
constexpr float FIXED = 1.0e20f;   // diagonal weight of a fixed concentration

// The program counts nodes, species and entries from 1. Views take such an index as it is, while
// plain vectors need it reduced by one first, hence at(n) beside at(n - 1). A negative argument
// would wrap to a huge index.
std::size_t at(int i) { return static_cast<std::size_t>(i); }

// The diagonal is stored first in each row, so the row start doubles as its position. The result
// counts from 1, so users of NR_A subtract one.
int diagonal_position(const SharedData& s, int n) { return s.NR_IA[at(n - 1)]; }

// The inflow/outflow rule at an active node (IBOUND > 0).
void active_node_term(SharedData& s, int n, float q, float c) {
    // The test has to sit here because TRA1_FORMULATE_NODE_TERM does not look at IBOUND itself.
    if (s.IBOUND()(at(n)) > 0) TRA1_FORMULATE_NODE_TERM(s, n, q, c);
}

// Outflow only (a sink whose inflow carries nothing in): Q <= 0 to the diagonal.
void sink_term(SharedData& s, int n, float q) {
    // A positive rate is dropped; zero or negative rates reach the diagonal, so the concentration
    // passed is not used.
    if (q <= 0.0f) TRA1_FORMULATE_NODE_TERM(s, n, q, 0.0f);
}

// A list package whose rows hold the flow in column `flow_column` and the
// species' inflow concentration in `conc_column` + species - 1.
void list_term(SharedData& s, const ListPackage& p, int flow_column, int conc_column, int species) {
    // Species 1 reads conc_column itself, species 3 the column two further on. Entries marked
    // inactive add nothing.
    for_each_entry(s, p, [&](const ListEntry& e) {
        if (!e.active) return;
        TRA1_FORMULATE_NODE_TERM(s, static_cast<int>(e.node), e.row(at(flow_column)),
                                 e.row(at(conc_column + species - 1)));
    });
}

// An ET package's removal: column by column, at the layer of its option,
// Q = flow times the species' fraction while the removal switch is on.
void et_term(SharedData& s, int option, const View<std::int32_t>& layers, const View<float>& flow, int removal,
             const View<float>& fraction, int species) {
    if (removal == 0) return;   // no solute leaves with the water
    const View<std::int32_t> ibound = s.IBOUND();
    const int per_layer = s.NCOL * s.NROW;
    const float f = fraction(at(species));
    for (int c = 1; c <= per_layer; ++c) {
        // A layer of 0 means the listed layer lies outside the grid. Option 3 can still hand back
        // layer 1 of a wholly inactive column, which the IBOUND test below then skips.
        const int k = areal_layer(s, option, layers, c);
        if (k == 0) continue;
        const int n = (k - 1) * per_layer + c;
        if (ibound(at(n)) <= 0) continue;
        sink_term(s, n, flow(at(c)) * f);
    }
}

// Ponded water above receiving cell n of column (i, j): storage and decay
// of the pond, implicit, with the start-of-step storage on the right-hand
// side and the chain production of the species' parents.
void ponded_water_term(SharedData& s, const TransportPackage& t, RechargePackage& p, int n, int i, int j,
                       int species) {
    const int c = (i - 1) * s.NCOL + j;
    const float T = s.TRANSPORT_TOP()(at(n));
    const float P = p.PNDEL(s)(at(c));
    const double h = s.HNEW().get(at(n)), h0 = s.HOLD().get(at(n));
    const float margin = T + 1.0e-5f;
    // The head must stand more than 1e-5 above the cell top and the pond level must lie above that
    // margin too. This also keeps D above zero for the divisions below, and the negated form makes
    // a NaN head return.
    if (!(h > static_cast<double>(margin) && margin < P)) return;
    float A = s.DELC()(at(c));
    if (s.AXISYMMETRIC_FLAG >= 1) {
        // In an axisymmetric grid the width is the circumference at the node radius. It is written
        // back to DELC, so other readers of that array see the new value from here on.
        A = s.NODE_RADIUS()(at(j)) * tra1_terms::TWO_PI;
        s.DELC()(at(c)) = A;
    }
    const float D = std::fabs(P - T);
    const float V = A * s.DELR()(at(c)) * D;
    // The ratio is not capped at 1: 0.3 of water over a depth D of 0.2 gives 1.5. Multiplied by V
    // it restores the actual volume, area times (h - T). A start-of-step head below the top counts
    // as an empty pond.
    const double f = std::max(0.0, (h - T) / D), f0 = std::max(0.0, (h0 - T) / D);
    // The pond decays at the rate of its own cell.
    const double lambda = TRA1_CELL_DECAY_RATES(s, t, n, species).la;
    const double k = V * f * lambda;
    const int diag = diagonal_position(s, n);
    // Matrix and right-hand side carry the balance with negative sign, so storage and decay are
    // subtracted. With f * V = 10, DELT = 2, no decay and an unchanged head, the diagonal drops by
    // 5 and the right-hand side by 5 times the old concentration.
    s.NR_A[at(diag - 1)] -= f * V / s.DELT + k;
    const DoubleView rhs = s.NR_RHS();
    const DoubleView old = t.CONC_OLD(s);
    const std::size_t N = at(s.TOTAL_NODE_COUNT);
    rhs(at(n)) = rhs.get(at(n)) - f0 * V / s.DELT * old.get(at(species - 1) * N + at(n));
    if (t.ICHAIN == 0 || species <= 1) return;
    if (t.ICHAIN == 2) {
        const int parents = t.PARENT_COUNT(s)(at(species));
        for (int q = 1; q <= parents; ++q) {
            const std::size_t e = at((q - 1) * s.NSPECI + species);
            const int parent = t.PARENT_INDEX(s)(e);
            rhs(at(n)) = rhs.get(at(n)) - s.conc(n, parent) * k * t.PARENT_FRACTION(s)(e);
        }
    } else {
        rhs(at(n)) = rhs.get(at(n)) - k * s.conc(n, species - 1);
    }
}

// Full rows of entry i: the store beyond the seventh position, sized from
// the longest row of the pattern.
void size_extra_rows(const SharedData& s, PrescribedConcPackage& p) {
    // NR_IA holds one entry more than there are nodes, so the difference of neighbouring entries
    // is a row's length. A longest row of 10 gives an extra width of 3; rows of 7 or fewer need no
    // extra store.
    int longest = 0;
    for (int n = 1; n <= s.TOTAL_NODE_COUNT; ++n) longest = std::max(longest, s.NR_IA[at(n)] - s.NR_IA[at(n - 1)]);
    p.PCN_EXTRA_WIDTH = std::max(0, longest - 7);
    p.PCN_EXTRA_ROWS.assign(at(p.PCN_EXTRA_WIDTH) * at(p.MXPCONC) * at(p.PCN_SPECIES_SLOTS), 0.0);
    p.PCN_EXTRA_SIZED = true;
}

// Zero-based index with the entry running fastest, then the position past the seventh, then the
// species. With width 3 and MXPCONC 10, entry 2, position 1, species 2 gives (3 + 0) * 10 + 1 =
// 31.
std::size_t extra_at(const PrescribedConcPackage& p, int i, int c, int b) {
    return at(((b - 1) * p.PCN_EXTRA_WIDTH + (c - 1)) * p.MXPCONC + i - 1);
}

}  // namespace

namespace tra1_sources {

// Returns a layer number: the top layer for option 1, the listed layer for option 2 (0 when
// outside the grid), else the uppermost layer whose IBOUND is not zero. A negative IBOUND counts
// here, and a column of zeros falls back to layer 1, so callers test IBOUND themselves.
int areal_layer(SharedData& s, int option, const View<std::int32_t>& layers, int c) {
    if (option == 1) return 1;
    if (option == 2) {
        const int k = layers(at(c));
        return k >= 1 && k <= s.NLAY ? k : 0;
    }
    const View<std::int32_t> ibound = s.IBOUND();
    const int per_layer = s.NCOL * s.NROW;
    for (int k = 1; k <= s.NLAY; ++k)
        if (ibound(at((k - 1) * per_layer + c)) != 0) return k;
    return 1;
}

// Returns a node number, not a layer. A negative IBOUND met on the way down ends the search with
// 0: the values 0, 1 from the top give the cell in layer 2, but 0, -1, 1 give none.
int highest_active_cell(SharedData& s, int c) {
    const View<std::int32_t> ibound = s.IBOUND();
    const int per_layer = s.NCOL * s.NROW;
    for (int k = 1; k <= s.NLAY; ++k) {
        const int n = (k - 1) * per_layer + c;
        if (ibound(at(n)) < 0) return 0;
        if (ibound(at(n)) > 0) return n;
    }
    return 0;
}

// Returns the node below areal cell c that exchanges water with its reservoir, or 0 when the cell
// has no valid reservoir number or no active receiving cell. Options 1 and 2 look at one layer
// only; other options search downward.
int reservoir_cell(SharedData& s, ReservoirPackage& p, int c) {
    const View<std::int32_t> ibound = s.IBOUND(), location = p.RES_CELL_ID(s);
    const int m = location(at(c));
    if (m < 1 || m > p.RES_COUNT) return 0;
    if (p.RES_LAYER_OPTION == 1 || p.RES_LAYER_OPTION == 2) {
        const int k = areal_layer(s, p.RES_LAYER_OPTION, p.RES_CELL_LAYER(s), c);
        if (k == 0) return 0;
        const int n = (k - 1) * s.NCOL * s.NROW + c;
        return ibound(at(n)) < 1 ? 0 : n;
    }
    return highest_active_cell(s, c);
}

// Each reservoir and species has a pair of values, for the start and the end of the stress period,
// interpolated linearly. With 3 reservoirs, reservoir 2 and species 2 begin at entry 2 + 6 + 1 =
// 9; values 10 and 30 give 15 after a quarter of the period.
float reservoir_conc(SharedData& s, ReservoirPackage& p, int m, int species) {
    const View<float> conc = p.RES_CONC(s);
    // Fraction of the stress period elapsed; a period of no length takes its start value.
    const float elapsed = s.PERLEN > 0.0f ? static_cast<float>(s.PERTIM / static_cast<double>(s.PERLEN)) : 0.0f;
    const std::size_t c1 = at(2 * (m - 1) + 2 * p.RES_COUNT * (species - 1) + 1);
    return conc(c1) + (conc(c1 + 1) - conc(c1)) * elapsed;
}

}  // namespace tra1_sources

// The common rule for a flow q at node n, with p the 1-based position of its diagonal. Inflow
// carries c and goes to the right-hand side; outflow leaves at the unknown concentration and goes
// to the diagonal. So q = 3 with c = 5 lowers the right-hand side by 15, and q = -2 lowers the
// diagonal by 2.
void TRA1_FORMULATE_NODE_TERM(SharedData& s, int n, float q, float c, int mode, int p) {
    const DoubleView rhs = s.NR_RHS();
    double& diag = s.NR_A[at(p - 1)];
    if (q > 0.0f) {
        if (mode == 1) {
            // Mode 1 overwrites both values instead of adding, so an inflow fixes the node at c
            // whatever terms were entered before.
            diag = -FIXED;
            rhs(at(n)) = -static_cast<double>(c * FIXED);
        } else {
            rhs(at(n)) = rhs.get(at(n)) - static_cast<double>(q * c);
        }
    } else if (mode == 2) {
        // In mode 2 an outflow q is itself the amount removed, so it does not multiply the unknown
        // concentration and c is ignored.
        rhs(at(n)) = rhs.get(at(n)) - static_cast<double>(q);
    } else {
        diag += static_cast<double>(q);
    }
}

void TRA1_FORMULATE_NODE_TERM(SharedData& s, int n, float q, float c, int mode) {
    TRA1_FORMULATE_NODE_TERM(s, n, q, c, mode, diagonal_position(s, n));
}

// Fixes the concentration at the prescribed nodes of this species. The original row is saved
// before it is overwritten, and pcn_saved_value and pcn_saved_rhs read it back.
void TRA1_FORMULATE_PCN(SharedData& s, const TransportPackage& t, PrescribedConcPackage& p, int species) {
    const View<std::int32_t> ibound = s.IBOUND();
    const View<std::int32_t> codes = p.PCN_SPECIES_CODE(s);
    const View<std::int32_t> inflow = t.HEAD_INFLOW_FLAG(s);
    const DoubleView saved = p.PCN_SAVED_ROWS(s);
    const DoubleView rhs = s.NR_RHS();
    if (p.full_rows() && !p.PCN_EXTRA_SIZED) size_extra_rows(s, p);
    for (int i = 1; i <= p.NPCONC; ++i) {
        const int code = codes(at(i));
        if (std::abs(code) != species) continue;
        const int n = p.node(s, i);
        // A negative code makes the entry conditional: with ISWAB set it applies only where the
        // inflow flag is at least 1. Positive codes apply regardless.
        if (code <= 0 && s.ISWAB != 0 && (inflow.size() == 0 || inflow(at(n)) < 1)) continue;
        if (ibound(at(n)) == 0) continue;
        const int first = s.NR_IA[at(n - 1)], length = s.NR_IA[at(n)] - first;
        if (p.full_rows()) {
            for (int c = 1; c <= length; ++c) {
                // Position 1 is the diagonal and first counts from 1, hence the offset of two.
                // Positions 1 to 7 go to the fixed store, later ones to the extra rows, and slot 8
                // is kept for the right-hand side.
                const double v = s.NR_A[at(first + c - 2)];
                if (c <= 7) saved(p.saved_at(i, c, species)) = v;
                else p.PCN_EXTRA_ROWS[extra_at(p, i, c - 7, species)] = v;
            }
            saved(p.saved_at(i, 8, species)) = rhs.get(at(n));
        } else {
            // An entry matches just one species, through the size of its code, so without full
            // rows one block is enough: slot 1 for the diagonal and slot 2 for the right-hand
            // side.
            saved(p.saved_at(i, 1, 1)) = s.NR_A[at(first - 1)];
            saved(p.saved_at(i, 2, 1)) = rhs.get(at(n));
        }
        s.NR_A[at(first - 1)] = -FIXED;
        rhs(at(n)) = -static_cast<double>(p.conc(s, i) * FIXED);
    }
}

// Without full rows only position 1 returns a matrix value, since slot 2 holds the right-hand side
// and no off-diagonals were saved.
double pcn_saved_value(SharedData& s, const PrescribedConcPackage& p, int entry, int position, int species) {
    const int b = p.full_rows() ? species : 1;
    if (position <= 7) return p.PCN_SAVED_ROWS(s).get(p.saved_at(entry, position, b));
    return p.PCN_EXTRA_ROWS[extra_at(p, entry, position - 7, b)];
}

double pcn_saved_rhs(SharedData& s, const PrescribedConcPackage& p, int entry, int species) {
    return p.PCN_SAVED_ROWS(s).get(p.full_rows() ? p.saved_at(entry, 8, species) : p.saved_at(entry, 2, 1));
}

void TRA1_FORMULATE_WEL(SharedData& s, WellPackage& p, int species) { list_term(s, p, 4, p.conc_column, species); }

// Reads the flows and the CBDFV concentrations that TRA1_FHB_STEP_AVERAGES leaves behind. CBDFV
// has no species index, so that routine must have run for the same species first.
void TRA1_FORMULATE_FHB(SharedData& s, FlowHeadPackage& p) {
    for (int e = 1; e <= p.FHB_FLOW_COUNT; ++e)
        active_node_term(s, p.flow_node(s, e), p.flow_current(s, 1, e), p.CBDFV[at(e - 1)]);
}

void TRA1_FORMULATE_DRN(SharedData& s, DrainPackage& p) {
    const DoubleView hnew = s.HNEW();
    for_each_entry(s, p, [&](const ListEntry& e) {
        // The head is rounded to single precision before it is compared with the drain elevation
        // in column 4. Concentration 0 means a drain brings no solute in.
        if (!e.active || !(static_cast<float>(hnew.get(e.node)) > e.row(4))) return;
        TRA1_FORMULATE_NODE_TERM(s, static_cast<int>(e.node), e.row(at(p.flow_column)), 0.0f);
    });
}

void TRA1_FORMULATE_DRN2(SharedData& s, DrainPackage& p, int species) {
    const DoubleView hnew = s.HNEW();
    const View<std::int32_t> ibound = s.IBOUND();
    for_each_entry(s, p, [&](const ListEntry& e) {
        if (!e.active || !(static_cast<float>(hnew.get(e.node)) > e.row(4))) return;
        const int n = static_cast<int>(e.node);
        const float q = e.row(at(p.flow_column));
        TRA1_FORMULATE_NODE_TERM(s, n, q, 0.0f);
        if (p.DRN2_ACTIVE == 0) return;
        // Return-flow values 2 to 4 are layer, row and column of the receiving cell, and layer 0
        // means no return.
        const int k = static_cast<int>(p.drainrt(2, e.entry));
        if (k == 0) return;
        const int r = s.node(k, static_cast<int>(p.drainrt(3, e.entry)), static_cast<int>(p.drainrt(4, e.entry)));
        if (ibound(at(r)) <= 0) return;
        // A drain flow of -4 with a return share of 0.25 gives an inflow of 1. It carries the
        // drain cell's present concentration as a known value, so the two cells need no matrix
        // link.
        const float returned = -q * p.drainrt(5, e.entry);
        TRA1_FORMULATE_NODE_TERM(s, r, returned, static_cast<float>(s.conc(n, species)));
    });
}

void TRA1_FORMULATE_RCH(SharedData& s, const TransportPackage& t, RechargePackage& p, int species) {
    const View<std::int32_t> ibound = s.IBOUND();
    const View<float> flow = p.RECHARGE_MASS_FLUX(s), conc = p.RECHARGE_CONC(s);
    const int per_layer = s.NCOL * s.NROW;
    for (int i = 1; i <= s.NROW; ++i) {
        for (int j = 1; j <= s.NCOL; ++j) {
            const int c = (i - 1) * s.NCOL + j;
            int n = 0;
            const int surface = s.SUBSURFACE_NODE_COUNT + c;
            // An overland node with nonzero IBOUND takes the recharge ahead of the grid. If its
            // IBOUND is negative the column is skipped below; the recharge does not pass down to a
            // grid cell.
            if (s.OLF_NODE_COUNT > 0 && ibound(at(surface)) != 0) n = surface;
            else if (p.RECHARGE_OPTION == 3) n = highest_active_cell(s, c);
            else {
                const int k = areal_layer(s, p.RECHARGE_OPTION, p.IRCH(s), c);
                n = k == 0 ? 0 : (k - 1) * per_layer + c;
            }
            if (n == 0 || ibound(at(n)) <= 0) continue;
            TRA1_FORMULATE_NODE_TERM(s, n, flow(at(c)), conc(at((species - 1) * per_layer + c)));
            // Pond storage applies to grid cells only; where an overland node received the
            // recharge it is left out.
            if (p.PONDED_STORAGE_FLAG == 1 && n <= s.SUBSURFACE_NODE_COUNT)
                ponded_water_term(s, t, p, n, i, j, species);
        }
    }
    // The package's list entries count only when they take water out, with the flow in column 5.
    for_each_entry(s, p, [&](const ListEntry& e) {
        if (e.active) sink_term(s, static_cast<int>(e.node), e.row(5));
    });
}

void TRA1_FORMULATE_EVT(SharedData& s, EvapotranspirationPackage& p, int species) {
    et_term(s, p.EVT_OPTION, p.IEVT(s), p.EVT_MASS_FLUX(s), p.IFRACET, p.EVT_SPECIES_FRACTION(s), species);
}

void TRA1_FORMULATE_ETS(SharedData& s, EtSegmentsPackage& p, int species) {
    et_term(s, p.ET2_OPTION, p.IETS(s), p.ET2_MASS_FLUX(s), p.IFRACETS, p.ET2_SPECIES_FRACTION(s), species);
}

void TRA1_FORMULATE_IPT(SharedData& s, const TransportPackage& t, InterceptionPackage& p, int species) {
    if (p.IFRACIPT == 0 || p.ETFRAC2.empty()) return;   // no solute leaves with the water
    const View<std::int32_t> ibound = s.IBOUND();
    const int per_layer = s.NCOL * s.NROW;
    const float f = p.ETFRAC2[at(species - 1)];
    // Limited both by the layer count that TRA1_FORMULATE_BOUNDARIES sets and by the whole layers
    // QIPT holds: 300 values over 100 cells give 3 layers even when the count is 4. The inner
    // maximum avoids a division by zero.
    const int layers = std::min<int>(t.IPT_LAYER_COUNT, static_cast<int>(p.QIPT.size()) / std::max(1, per_layer));
    for (int k = 1; k <= layers; ++k) {
        for (int c = 1; c <= per_layer; ++c) {
            const int n = (k - 1) * per_layer + c;   // layer NLAY + 1: the overland node
            if (ibound(at(n)) <= 0) continue;
            sink_term(s, n, p.QIPT[at(n - 1)] * f);
        }
    }
}

void TRA1_FORMULATE_RIV(SharedData& s, RiverPackage& p, int species) {
    list_term(s, p, p.flow_column, p.conc_column, species);
}

void TRA1_FORMULATE_GHB(SharedData& s, GhbPackage& p, int species) {
    list_term(s, p, p.flow_column, p.conc_column, species);
}

// In each well row, values 2 to 4 locate the cell by layer, row and column, value 9 is the flow,
// and the species' inflow concentrations follow from value 10.
void TRA1_FORMULATE_FWL4(SharedData& s, int species) {
    const View<float> rows = FWL4_LIST(s);
    const int length = FWL4_ROW_LENGTH(s);
    for (int w = 1; w <= FWL4_WELL_COUNT(s); ++w) {
        auto value = [&](int v) { return rows(at((w - 1) * length + v)); };
        const int n = s.node(static_cast<int>(value(2)), static_cast<int>(value(3)), static_cast<int>(value(4)));
        active_node_term(s, n, value(9), value(9 + species));
    }
}

// Well nodes are numbered after the grid, overland and channel nodes. LENDFWL5 gives each well's
// last node; going back by value 2 minus value 1 reaches its first, so values 4 and 7 move n back
// by 3.
void TRA1_FORMULATE_WL5(SharedData& s, int species) {
    const int before = s.SUBSURFACE_NODE_COUNT + s.OLF_NODE_COUNT + s.MXCHN;
    for (int w = 1; w <= s.MXFWEL5; ++w) {
        auto value = [&](int v) { return s.FWEL5[at((w - 1) * s.WL5_VALUES_PER_WELL + v - 1)]; };
        int n = before + s.LENDFWL5[at(w - 1)];
        // With air the active phase the well acts at its first node.
        if (s.SOIL_FUNCTION_CODE > 10) n -= static_cast<int>(value(2)) - static_cast<int>(value(1));
        active_node_term(s, n, value(9), value(9 + species));
    }
}

// The flow is indexed by node, not by list entry. There is no IBOUND test, so the list alone
// decides which nodes take part.
void TRA1_FORMULATE_CHD(SharedData& s, HeadConcPackage& p, int species) {
    const View<std::int32_t> nodes = p.HCN_NODE_LIST(s);
    const View<float> flow = p.HCN_FLOW(s);
    for (int e = 1; e <= p.HCN_COUNT; ++e) {
        const int n = nodes(at(e));
        TRA1_FORMULATE_NODE_TERM(s, n, flow(at(n)), p.inflow_conc(s, n, species));
    }
}

// Location, flow and concentration follow the areal cell c, while the term goes to the node that
// reservoir_cell picks.
void TRA1_FORMULATE_RES(SharedData& s, ReservoirPackage& p, int species) {
    const View<std::int32_t> location = p.RES_CELL_ID(s);
    const View<float> flow = p.RES_FLOW(s);
    for (int c = 1; c <= s.NCOL * s.NROW; ++c) {
        const int n = tra1_sources::reservoir_cell(s, p, c);
        if (n == 0) continue;
        TRA1_FORMULATE_NODE_TERM(s, n, flow(at(c)), tra1_sources::reservoir_conc(s, p, location(at(c)), species));
    }
}

void TRA1_FORMULATE_BOUNDARIES(SharedData& s, const TransportBoundaryPackages& b, int species) {
    auto on = [&s](int slot) { return s.iunit(slot) >= 1; };
    // This must precede the interception call below, which reads the count. The extra layer stands
    // for the overland nodes.
    b.tra1.IPT_LAYER_COUNT = s.OLF_NODE_COUNT > 0 ? s.NLAY + 1 : s.NLAY;
    // Prescribed concentrations come first, so the rows they save hold none of the boundary terms
    // added below. Later ordinary terms on a fixed row vanish beside the 1e20 weight.
    if (on(slots::PCN)) TRA1_FORMULATE_PCN(s, b.tra1, b.pcn1, species);
    if (on(slots::WEL)) TRA1_FORMULATE_WEL(s, b.wel1, species);
    if (on(slots::FHB)) TRA1_FORMULATE_FHB(s, b.fhb1);
    if (on(slots::DRN)) {
        if (b.drn1.DRN2_ACTIVE != 0) TRA1_FORMULATE_DRN2(s, b.drn1, species);
        else TRA1_FORMULATE_DRN(s, b.drn1);
    }
    if (on(slots::RCH)) TRA1_FORMULATE_RCH(s, b.tra1, b.rsf4, species);
    if (on(slots::EVT)) TRA1_FORMULATE_EVT(s, b.evt1, species);
    if (on(slots::ET2)) TRA1_FORMULATE_ETS(s, b.et2, species);
    if (on(slots::IPT)) TRA1_FORMULATE_IPT(s, b.tra1, b.ipt1, species);
    if (on(slots::RIV)) TRA1_FORMULATE_RIV(s, b.riv1, species);
    if (on(slots::GHB)) TRA1_FORMULATE_GHB(s, b.ghb1, species);
    if (on(slots::FWL)) TRA1_FORMULATE_FWL4(s, species);
    if (on(slots::WL5)) TRA1_FORMULATE_WL5(s, species);
    if (b.hcn1.HCN_COUNT > 0) TRA1_FORMULATE_CHD(s, b.hcn1, species);
    if (on(slots::RES)) TRA1_FORMULATE_RES(s, b.res1, species);
    if (s.OLF_NODE_COUNT > 0 && b.olf1 != nullptr) {
        OLF1_WELL_MASS_SOURCES(s, *b.olf1, species);
        OLF1_MASS_SOURCES(s, *b.olf1, species);
    }
    if (s.MXCHN > 0 && b.chf1 != nullptr) {
        CHF1_TRANSPORT_SOURCES(s, *b.chf1, species);
        CHF1_TRANSPORT_BOUNDARIES(s, *b.chf1, species);
    }
    if (on(slots::LUP) && s.WSS_SWITCH >= 1 && b.wss != nullptr) WSS_TRANSPORT_TERMS(s, *b.wss, b.tra1, species);
}

// Prepares one species' values for the step: the mean flow and flow-weighted concentration of each
// flow entry, and the inflow concentration at listed head nodes. CBDFV is overwritten for each
// species, so it must be used before the next species is prepared.
void TRA1_FHB_STEP_AVERAGES(SharedData& s, FlowHeadPackage& p, HeadConcPackage& hcn, int species) {
    const int nt = p.FHB_TIME_COUNT, ns = s.NSPECI;
    const DoubleView times = p.FHB_TIMES(s);
    const View<float> table = p.FHB_FLOW_TABLE(s);
    auto T = [&](int k) { return times.get(at(k)); };
    auto Q = [&](int k, int e) { return table(at((e - 1) * p.FLOW_TABLE_ROWS + k)); };
    // Time runs fastest, then species, then entry. With 4 times and 2 species, time 3 of species 2
    // at entry 2 is at 8 + 4 + 2 = 14, counted from zero.
    auto FC = [&](int k, int e) { return p.FBCONC[at((e - 1) * nt * ns + (species - 1) * nt + k - 1)]; };
    auto HC = [&](int k, int sp, int h) { return p.HBCONC[at((h - 1) * nt * ns + (sp - 1) * nt + k - 1)]; };
    // The prescribed-head node list holds node n.
    const View<std::int32_t> nodes = hcn.HCN_NODE_LIST(s);
    auto listed = [&](int n) {
        for (int e = 1; e <= hcn.HCN_COUNT; ++e)
            if (nodes(at(e)) == n) return true;
        return false;
    };
    auto head_entries = [&](auto&& value) {
        for (int h = 1; h <= p.FHB_HEAD_COUNT; ++h) {
            // The first value of species 1 decides for the whole head entry: at -1e9 or below the
            // node is left as it is, whichever species is being prepared.
            if (!(HC(1, 1, h) > -1.0e9f)) continue;
            const int n = p.head_node(s, h);
            if (listed(n)) hcn.inflow_conc(s, n, species) = value(h);
        }
    };
    // The first table value is used as it stands and flow_current is not touched. Returning here
    // also ensures at least two times below, where each interval needs a predecessor.
    if ((s.ISS != 0 && p.FHB_STEADY_OPTION == 0) || nt == 1) {
        for (int e = 1; e <= p.FHB_FLOW_COUNT; ++e) p.CBDFV[at(e - 1)] = FC(1, e);
        head_entries([&](int h) { return HC(1, species, h); });
        return;
    }
    const double t = s.TOTIM, t0 = s.TOTIM - s.DELT;
    const bool step = s.FHB_EVENT_FLAG == 2;
    int a = nt;
    // a is the end of the table interval holding the step's start and b, found next, that of its
    // end. Starting at 2 keeps a - 1 a valid index.
    for (int k = 2; k <= nt; ++k)
        if (t0 <= T(k)) {
            a = k;
            break;
        }
    int b = nt;
    for (int k = a; k <= nt; ++k)
        if (t <= T(k)) {
            b = k;
            break;
        }
    // Share of the way from time k - 1 to time k. In step mode it is 0, which makes each
    // interpolation below return the earlier value.
    auto weight = [&](double x, int k) { return step ? 0.0 : (x - T(k - 1)) / (T(k) - T(k - 1)); };
    const double w0 = weight(t0, a), w1 = weight(t, b);
    for (int e = 1; e <= p.FHB_FLOW_COUNT; ++e) {
        // Mass flow is formed at the table times and interpolated as such, so the concentration
        // found below is weighted by flow and not a plain time average.
        auto M = [&](int k) { return static_cast<double>(FC(k, e) * Q(k, e)); };
        auto q = [&](int k) { return static_cast<double>(Q(k, e)); };
        const double q0 = q(a - 1) + (q(a) - q(a - 1)) * w0, q1 = q(b - 1) + (q(b) - q(b - 1)) * w1;
        const double m0 = M(a - 1) + (M(a) - M(a - 1)) * w0, m1 = M(b - 1) + (M(b) - M(b - 1)) * w1;
        float mean = 0.0f;
        float cbdfv = 0.0f;
        // The step lies within one interval, so the mean of its two ends is exact. With flows 2
        // and 4 and mass flows 20 and 60 the mean flow is 3 and the concentration 80 / 6 = 13.33.
        // The 1e-20 avoids 0 / 0 when there is no flow.
        if (a == b) {
            mean = static_cast<float>((q0 + q1) * 0.5);
            cbdfv = static_cast<float>((m0 + m1) / (q0 + q1 + static_cast<double>(1.0e-20f)));
        } else {
            // Pieces t0, T(a), ..., T(b-1), t: trapezoids, or the earlier value in step mode.
            double iq = 0.0, im = 0.0;
            auto piece = [&](double x0, double x1, double v0, double v1, double u0, double u1) {
                const double dt = x1 - x0;
                iq += step ? v0 * dt : 0.5 * (v0 + v1) * dt;
                im += step ? u0 * dt : 0.5 * (u0 + u1) * dt;
            };
            piece(t0, T(a), q0, q(a), m0, M(a));
            // Covers the whole intervals between the first and last pieces. With a = 2 and b = 4
            // it runs once, from T(2) to T(3); with b = a + 1 it does not run.
            for (int k = a; k <= b - 2; ++k) piece(T(k), T(k + 1), q(k), q(k + 1), M(k), M(k + 1));
            piece(T(b - 1), t, q(b - 1), q1, M(b - 1), m1);
            // Dividing by DELT turns the integrals into step means. The mean flow replaces the
            // current flow, so its product with CBDFV is the mean mass flow that the source term
            // needs.
            mean = static_cast<float>(iq / s.DELT);
            cbdfv = static_cast<float>((im / s.DELT) / (static_cast<double>(mean) + static_cast<double>(1.0e-20f)));
        }
        p.flow_current(s, 1, e) = mean;
        p.CBDFV[at(e - 1)] = cbdfv;
    }
    // Concentrations at head nodes are taken at the end of the step, not averaged over it, so only
    // the interval holding t is needed.
    int bh = nt;
    for (int k = 2; k <= nt; ++k)
        if (t <= T(k)) {
            bh = k;
            break;
        }
    const double wh = weight(t, bh);
    head_entries([&](int h) {
        return static_cast<float>(HC(bh - 1, species, h) + (HC(bh, species, h) - HC(bh - 1, species, h)) * wh);
    });
}

}  // namespace pelorin

// Mass fluxes of the boundary packages at the end of a transport step
// (tra1_budget.hpp). The node selections, flows and inflow concentrations
// are those of the source terms (tra1_sources.cpp), evaluated with the
// solved concentrations: outflow (Q < 0) carries the node's concentration,
// widened to 8 bytes; inflow the package's concentration, Q C formed in 4
// bytes. A node that a prescribed concentration holds is counted once, by
// the prescribed-concentration flux (PCN_MARKER).
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "basic/slots.hpp"
#include "boundaries/rate_array.hpp"
#include "channel/chf1_transport.hpp"
#include "driver/packages.hpp"
#include "landuse/wss_solute.hpp"
#include "overland/olf1_transport.hpp"
#include "transport/tra1_assembly.hpp"
#include "transport/tra1_budget.hpp"
#include "transport/tra1_budget_packages.hpp"
#include "transport/tra1_io.hpp"
#include "transport/tra1_mass_terms.hpp"
#include "transport/tra1_sources.hpp"
#include "transport/tra1_terms.hpp"
#include "utilities/budget_records.hpp"

namespace pelorin {

namespace tra1_budget_boundaries_detail {

// Index cast without a range check: a negative value would wrap to a huge index. Lookups that can
// return node 0 for no cell are therefore tested before the node is used.
std::size_t at(int i) { return static_cast<std::size_t>(i); }

// The rate of one entry: outflow at the node's concentration, inflow at
// the given one.
double entry_rate(float q, double node_conc, float inflow_conc) {
    // Signed rate, negative out of the flow system. With q = -2 and a node concentration of 5 the
    // result is -10, which TermRates::add books as 10 out; with q = 2 and an inflow concentration
    // of 3 it is 6, booked as in.
    if (q < 0.0f) return static_cast<double>(q) * node_conc;
    // The product is rounded to 4 bytes before it is widened. Widening q first would change the
    // last digits and no longer follow the rule stated at the head of the file.
    return static_cast<double>(q * inflow_conc);
}

// Saving and printing of one package call.
struct Output {
    bool save = false;    // a record on the package's unit
    bool print = false;   // list lines on the listing
};

// The sign of the unit selects the output: positive saves a record, negative lists each entry, and
// 0 gives neither. Nothing is written when cbc_flag is 0, but the callers still sum the rates, so
// the budget does not depend on the output options.
Output output_of(int unit, int cbc_flag) {
    Output o;
    o.save = cbc_flag != 0 && unit > 0;
    o.print = cbc_flag != 0 && unit < 0;
    return o;
}

// True when TRA1_BUDGET_PCN has put node n into the prescribed-concentration flux during this
// dispatcher call. Marks are 0 or 1, so 0.5 separates them without an exact comparison of reals. n
// is one-based and must be a valid node.
bool marked(const TransportBudget& b, int n) { return b.PCN_MARKER[at(n - 1)] > 0.5f; }

// BUFF is one array shared by the packages, so each saving package clears it before its first
// entry. Without that, the rates of the previous package would show up in this record.
void clear_buff(SharedData& s) {
    const View<float> buff = s.BUFF();
    for (std::size_t n = 1; n <= buff.size(); ++n) buff(n) = 0.0f;
}

// Adds R to BUFF at a subsurface node (the records hold the grid only).
void add_to_buff(SharedData& s, int n, double r) {
    // Overland, channel and well nodes are numbered above the grid and BUFF cannot hold them.
    // Their rates are dropped from the record here but still count in the caller's sums.
    if (n < 1 || n > s.SUBSURFACE_NODE_COUNT) return;
    const View<float> buff = s.BUFF();
    buff(at(n)) = buff(at(n)) + static_cast<float>(r);
}

// Overwrites instead of adding, for loops that reach a cell once. Where several entries can share
// a cell, add_to_buff is needed, or only the last rate would remain in the record.
void set_buff(SharedData& s, int n, double r) {
    if (n < 1 || n > s.SUBSURFACE_NODE_COUNT) return;
    s.BUFF()(at(n)) = static_cast<float>(r);
}

// Writes the whole of BUFF as it stands, so the caller must have cleared and filled it for this
// package. The label is the 16-character name of the record, padded with blanks on the left.
void write_buff(SharedData& s, const char* label, int unit) {
    const View<float> buff = s.BUFF();
    UBUDSV(s, s.KSTP, s.KPER, label, unit, std::span<const float>(&buff(1), buff.size()), s.NCOL, s.NROW, s.NLAY,
           s.LIST_UNIT, s.PERTIM, s.TOTIM);
}

// The cumulative in and out of a base-block term: entry s grows by DELT
// times the rates, also when they are 0.
void accumulate(SharedData& s, TransportPackage& t, int in_term, int species, const TermRates& r) {
    // The out term of a package directly follows its in term, so one term number addresses the
    // pair. A package's terms must stay adjacent in this order, or the outflow would be booked
    // under another term.
    const DoubleView in = t.species_mass_term(s, t.SPECIES_MASS_TERMS_AT, in_term);
    const DoubleView out = t.species_mass_term(s, t.SPECIES_MASS_TERMS_AT, in_term + 1);
    in(at(species)) = in.get(at(species)) + s.DELT * r.in;
    out(at(species)) = out.get(at(species)) + s.DELT * r.out;
}

// The same booking as accumulate, but in the block that starts at SPECIES_MASS_LAST_TERMS_AT. The
// overland and channel terms are numbered within that block, so passing one of them to accumulate
// would change an unrelated mass.
void accumulate_last(SharedData& s, TransportPackage& t, int in_term, int species, const TermRates& r) {
    const DoubleView in = t.species_mass_term(s, t.SPECIES_MASS_LAST_TERMS_AT, in_term);
    const DoubleView out = t.species_mass_term(s, t.SPECIES_MASS_LAST_TERMS_AT, in_term + 1);
    in(at(species)) = in.get(at(species)) + s.DELT * r.in;
    out(at(species)) = out.get(at(species)) + s.DELT * r.out;
}

// The list line of an entry given by layer, row and column.
void cell_line(SharedData& s, const char* label, const char* entry_word, const char* row_word, int entry, int k,
               int i, int j, double r, const char* rate_word = "   RATE") {
    // The words are spliced into the format between its quotes and print as literals, so they must
    // not contain an apostrophe. Their leading blanks set the column spacing. The label is an
    // argument printed by A16.
    tra1_io::list(s,
                  std::string("('0',A16,'   PERIOD',I8,'   STEP',I8,'") + entry_word + "',I8,'   LAYER',I5,'" +
                      row_word + "',I5,'   COL',I5,'" + rate_word + "',G15.7)",
                  std::string(label), s.KPER, s.KSTP, entry, k, i, j, r);
}

// The list line of an entry given by its global node.
void node_line(SharedData& s, const char* label, const char* entry_word, const char* node_word, int entry, int n,
               double r) {
    tra1_io::list(s,
                  std::string("('0',A16,'   PERIOD',I8,'   STEP',I8,'") + entry_word + "',I8,'" + node_word +
                      "',I8,'   RATE',G15.7)",
                  std::string(label), s.KPER, s.KSTP, entry, n, r);
}

// A list package: flow in column flow_column, the species' inflow
// concentration in conc_column + species - 1.
TermRates list_budget(SharedData& s, TransportBudget& b, const ListPackage& p, int flow_column, int conc_column,
                      int species, int cbc_flag, const char* label, const char* entry_word, const char* row_word) {
    // Shared by the wells, rivers and general-head boundaries, which differ only in their columns
    // and words. A package without entries returns zero rates before any output, so it writes no
    // record at all for the step.
    TermRates r;
    if (p.count < 1) return r;
    const Output o = output_of(p.mass_flux_unit, cbc_flag);
    if (o.save) clear_buff(s);
    for_each_entry(s, p, [&](const ListEntry& e) {
        const int n = static_cast<int>(e.node);
        // Skips entries in inactive cells, and those at nodes where the prescribed concentration
        // already accounts for the whole exchange. Counting a marked node here too would put its
        // mass in the budget twice.
        if (!e.active || marked(b, n)) return;
        // The species' inflow concentrations lie side by side in the row. With conc_column 6,
        // species 1 reads column 6 and species 3 reads column 8.
        const double R = entry_rate(e.row(at(flow_column)), s.conc(n, species), e.row(at(conc_column + species - 1)));
        if (o.print) cell_line(s, label, entry_word, row_word, e.entry, e.cell.layer, e.cell.row, e.cell.column, R);
        if (o.save) add_to_buff(s, n, R);
        // In and out are summed entry by entry, so opposite flows at one cell do not cancel: rates
        // of 6 and -10 give in 6 and out 10, while the record at that cell holds the net -4.
        r.add(R);
    });
    if (o.save) write_buff(s, label, p.mass_flux_unit);
    return r;
}

}  // namespace tra1_budget_boundaries_detail

using namespace tra1_budget_boundaries_detail;

// Finds the mass rate that holds a prescribed concentration as the residual of the node's saved
// equation, and marks the node so that the later packages leave it out. It must therefore run
// before them, with the solved concentrations in place.
TermRates TRA1_BUDGET_PCN(SharedData& s, TransportBudget& b, const TransportPackage& t, PrescribedConcPackage& p,
                          int species, int cbc_flag) {
    TermRates r;
    const Output o = output_of(p.PCN_CBC_UNIT, cbc_flag);
    if (o.save) clear_buff(s);
    const View<std::int32_t> ibound = s.IBOUND(), codes = p.PCN_SPECIES_CODE(s);
    const View<std::int32_t> inflow = t.HEAD_INFLOW_FLAG(s);
    const DoubleView rhs = s.NR_RHS();
    for (int i = 1; i <= p.NPCONC; ++i) {
        const int code = codes(at(i));
        // An entry serves one species, given by the absolute value of its code; the sign only
        // decides whether the condition depends on the flow direction.
        if (std::abs(code) != species) continue;
        const int n = p.node(s, i);
        if (ibound(at(n)) == 0) continue;
        // A positive code always takes part. A negative one does so when ISWAB is 0 or the node is
        // flagged for head inflow. The size test comes first because the flag array may be shorter
        // than the node number.
        const bool takes_part = code > 0 || s.ISWAB == 0 || (inflow.size() >= at(n) && inflow(at(n)) >= 1);
        // An entry that does not take part keeps a rate of 0 and leaves its node unmarked, so the
        // other packages count their fluxes there as at any free node.
        double R = 0.0;
        if (takes_part) {
            // The node's equation as assembled, back into the system.
            const int first = s.NR_IA[at(n - 1)], length = s.NR_IA[at(n)] - first;
            // The saved values go back over the row in NR_A, so the matrix is changed by this
            // call. With full_rows the whole row was kept; otherwise only its first entry has to
            // be restored. The offset is first + c - 2 because both first and c count from 1 while
            // NR_A counts from 0.
            if (p.full_rows()) {
                for (int c = 1; c <= length; ++c) s.NR_A[at(first + c - 2)] = pcn_saved_value(s, p, i, c, species);
            } else {
                s.NR_A[at(first - 1)] = pcn_saved_value(s, p, i, 1, species);
            }
            rhs(at(n)) = pcn_saved_rhs(s, p, i, species);
            // The residual is the right side minus the row times the solved concentrations. With a
            // right side of -12 and a row sum of -20 the rate is 8, booked as inflow; a row sum of
            // -5 would give -7, booked as outflow. Restoring must come first, or the residual
            // would use the row as it stood after the condition was imposed.
            R = rhs.get(at(n));
            for (int c = 0; c < length; ++c) {
                const int m = first + c;
                R -= s.NR_A[at(m - 1)] * s.conc(s.NR_JA[at(m - 1)], species);
            }
            // Marked only after the entry has taken part. The mark covers all flows at the node,
            // because the residual of the complete equation already contains them.
            b.PCN_MARKER[at(n - 1)] = 1.0f;
        }
        if (o.print) node_line(s, "   CONSTANT CONC", "   BOUNDARY", " NODE", i, n, R);
        if (o.save) set_buff(s, n, R);
        r.add(R);
    }
    if (o.save) write_buff(s, "   CONSTANT CONC", p.PCN_CBC_UNIT);
    return r;
}

// The well rate stands in column 4 of the list, fixed here, while the column of the first inflow
// concentration comes from the package.
TermRates TRA1_BUDGET_WEL(SharedData& s, TransportBudget& b, WellPackage& p, int species, int cbc_flag) {
    return list_budget(s, b, p, 4, p.conc_column, species, cbc_flag, "           WELLS", "   WELL", "   ROW ");
}

TermRates TRA1_BUDGET_FHB(SharedData& s, TransportBudget& b, FlowHeadPackage& p, int species, int cbc_flag) {
    TermRates r;
    if (p.FHB_FLOW_COUNT < 1) return r;
    const Output o = output_of(p.FHB_MASS_FLUX_UNIT, cbc_flag);
    if (o.save) clear_buff(s);
    const View<std::int32_t> ibound = s.IBOUND();
    for (int e = 1; e <= p.FHB_FLOW_COUNT; ++e) {
        const int n = p.flow_node(s, e);
        // Fixed-head nodes (negative IBOUND) are left out together with inactive ones. The
        // specified flows thus count only at nodes where the head was solved for.
        if (ibound(at(n)) < 1 || marked(b, n)) continue;
        const double R = entry_rate(p.flow_current(s, 1, e), s.conc(n, species), p.CBDFV[at(e - 1)]);
        if (o.print) node_line(s, "       FHB WELLS", "   WELL", "   NODE", e, n, R);
        if (o.save) add_to_buff(s, n, R);
        r.add(R);
    }
    if (o.save) write_buff(s, "       FHB WELLS", p.FHB_MASS_FLUX_UNIT);
    return r;
}

// Drains take only while the head (rounded to 4 bytes) is above their
// elevation. Like the matrix, a drain gives no mass in: a positive drain
// flow counts nothing.
TermRates TRA1_BUDGET_DRN(SharedData& s, TransportBudget& b, DrainPackage& p, int species, int cbc_flag) {
    TermRates r;
    if (p.count < 1) return r;
    const Output o = output_of(p.DRAIN_MASS_FLUX_UNIT(), cbc_flag);
    if (o.save) clear_buff(s);
    const DoubleView hnew = s.HNEW();
    for_each_entry(s, p, [&](const ListEntry& e) {
        const int n = static_cast<int>(e.node);
        // The head is rounded to 4 bytes before the comparison because the elevation is a 4-byte
        // value. Comparing at full precision could switch a drain on for a difference lost in
        // rounding. A head equal to the elevation leaves the drain off.
        if (!e.active || marked(b, n) || !(static_cast<float>(hnew.get(e.node)) > e.row(4))) return;
        const float q = e.row(at(p.flow_column));
        // A flow that is not negative gives 0 rather than an inflow. The entry is still listed,
        // with rate 0.
        const double R = q < 0.0f ? static_cast<double>(q) * s.conc(n, species) : 0.0;
        if (o.print) cell_line(s, "          DRAINS", "   DRAIN", "   ROW", e.entry, e.cell.layer, e.cell.row,
                               e.cell.column, R);
        if (o.save) add_to_buff(s, n, R);
        r.add(R);
    });
    if (o.save) write_buff(s, "          DRAINS", p.DRAIN_MASS_FLUX_UNIT());
    return r;
}

// Drains with return: every drain rate counts as out; the returned share
// enters an active, unmarked return cell at the drain cell's concentration
// and is booked in DRAIN_RETURN_RATE. The record holds at each drain cell
// its net removal.
TermRates TRA1_BUDGET_DRN2(SharedData& s, TransportBudget& b, DrainPackage& p, int species, int cbc_flag) {
    TermRates r;
    // Reset before the early return, since the dispatcher adds this rate to CDRNGAN after the
    // call. Otherwise a step without drains would book the return of the previous call again.
    b.DRAIN_RETURN_RATE = 0.0;
    if (p.count < 1) return r;
    const Output o = output_of(p.DRAIN_MASS_FLUX_UNIT(), cbc_flag);
    if (o.save) clear_buff(s);
    const DoubleView hnew = s.HNEW();
    const View<std::int32_t> ibound = s.IBOUND();
    for_each_entry(s, p, [&](const ListEntry& e) {
        const int n = static_cast<int>(e.node);
        if (!e.active || marked(b, n) || !(static_cast<float>(hnew.get(e.node)) > e.row(4))) return;
        const float q = e.row(at(p.flow_column));
        const double R = q < 0.0f ? static_cast<double>(q) * s.conc(n, species) : 0.0;
        // R is 0 or negative here, so subtracting it adds to out. The in rate of this term stays
        // 0, and the returned mass is kept apart in DRAIN_RETURN_RATE.
        r.out -= R;
        if (o.print) cell_line(s, "          DRAINS", "   DRAIN", "   ROW", e.entry, e.cell.layer, e.cell.row,
                               e.cell.column, R);
        if (o.save) add_to_buff(s, n, R);
        if (p.DRN2_ACTIVE == 0) return;
        const int k = static_cast<int>(p.drainrt(2, e.entry));
        // Layer 0 in the return data means that the drain has no return cell. The test must
        // precede the node lookup, which needs a valid layer.
        if (k == 0) return;
        const int rr = s.node(k, static_cast<int>(p.drainrt(3, e.entry)), static_cast<int>(p.drainrt(4, e.entry)));
        // The return is booked only if the receiving cell can take it up as a free node. At a
        // marked cell the prescribed-concentration residual already contains this inflow.
        if (ibound(at(rr)) <= 0 || marked(b, rr)) return;
        // drainrt(5) is the share of the drain flow that returns. With q = -10, a share of 0.4 and
        // a concentration of 3, the drain takes 30 out and 12 is returned.
        const float returned = -q * p.drainrt(5, e.entry);
        const double R_ret = static_cast<double>(static_cast<float>(returned * s.conc(n, species)));
        b.DRAIN_RETURN_RATE += R_ret;
        if (o.print) cell_line(s, "          DRAINS", "   DRAIN", "   ROW", e.entry, e.cell.layer, e.cell.row,
                               e.cell.column, R_ret, "   RATE-RT");
        // Added at the drain cell n, not at the return cell rr. With a drain rate of -30 and a
        // return of 12, the record shows -18 at n.
        if (o.save) add_to_buff(s, n, R_ret);
    });
    if (o.save) write_buff(s, "          DRAINS", p.DRAIN_MASS_FLUX_UNIT());
    return r;
}

// Sums the recharge over the areal cells, then the seepage-face outflows, which share the same
// term and record, and finally hands the ponded water to TRA1_BUDGET_PONDED. The cell choice has
// to match that of the source terms, or the fluxes would be taken at other nodes than those
// loaded.
TermRates TRA1_BUDGET_RCH(SharedData& s, TransportBudget& b, const TransportPackage& t, RechargePackage& p,
                          int species, int cbc_flag) {
    TermRates r;
    const Output o = output_of(p.RECHARGE_MASS_FLUX_UNIT, cbc_flag);
    if (o.save) clear_buff(s);
    const View<std::int32_t> ibound = s.IBOUND();
    const View<float> flow = p.RECHARGE_MASS_FLUX(s), conc = p.RECHARGE_CONC(s);
    const int per_layer = s.NCOL * s.NROW;
    for (int c = 1; c <= per_layer; ++c) {
        int n = 0, k = 1;
        const int surface = s.SUBSURFACE_NODE_COUNT + c;
        // An overland node that is not inactive receives the recharge in place of the grid. If its
        // IBOUND is negative, the later test drops the column altogether; it does not fall back to
        // the cell below.
        if (s.OLF_NODE_COUNT > 0 && ibound(at(surface)) != 0) {
            n = surface;
        } else if (p.RECHARGE_OPTION == 3) {
            n = tra1_sources::highest_active_cell(s, c);
        } else {
            k = tra1_sources::areal_layer(s, p.RECHARGE_OPTION, p.IRCH(s), c);
            // Layer 0 stands for a column without a cell to act on and is carried on as node 0.
            // With 100 cells per layer, layer 3 and c = 7 give node 207.
            n = k == 0 ? 0 : (k - 1) * per_layer + c;
        }
        if (n == 0 || ibound(at(n)) < 1 || marked(b, n)) continue;
        // The recharge concentrations are stored one areal sheet per species: with 100 cells per
        // layer, species 2 at c = 7 is element 107.
        const double R = entry_rate(flow(at(c)), s.conc(n, species), conc(at((species - 1) * per_layer + c)));
        // Option 1 files the rate in layer 1; the others in the layer of the cell used.
        if (o.save && n <= s.SUBSURFACE_NODE_COUNT) set_buff(s, p.RECHARGE_OPTION == 1 ? c : n, R);
        r.add(R);
    }
    const View<float> seepage = p.SEEPAGE_FACE_LIST(s);
    const int width = p.SEEPAGE_ROW_WIDTH();
    // The rows hold layer, row and column in values 1 to 3 and the flow in value 5. The rates are
    // added to BUFF rather than set, since a seepage cell may already carry recharge.
    for (int e = 1; e <= p.INSEEP(); ++e) {
        auto value = [&](int v) { return seepage(at((e - 1) * width + v)); };
        const int n = s.node(static_cast<int>(value(1)), static_cast<int>(value(2)), static_cast<int>(value(3)));
        if (ibound(at(n)) < 1 || marked(b, n)) continue;
        const float q = value(5);
        // Seepage faces only remove water, at the concentration of their cell; a flow that is not
        // negative counts as 0.
        const double R = q < 0.0f ? static_cast<double>(q) * s.conc(n, species) : 0.0;
        if (o.save) add_to_buff(s, n, R);
        r.add(R);
    }
    if (o.save) write_buff(s, "        RECHARGE", p.RECHARGE_MASS_FLUX_UNIT);
    // Called after the record is written, because the ponded terms use their own buffers and write
    // separate records to the same unit.
    if (p.PONDED_STORAGE_FLAG == 1) TRA1_BUDGET_PONDED(s, b, t, p, species, o.save);
    return r;
}

// Storage change, decay and production from parents in the water that stands above the recharge
// cells. The rates are left in b.step, from where the dispatcher books them. The markers must be
// set already, and the start-of-step heads and concentrations must still be in HOLD and CONC_OLD.
void TRA1_BUDGET_PONDED(SharedData& s, TransportBudget& b, const TransportPackage& t, RechargePackage& p,
                        int species, bool save) {
    SpeciesStepRates& st = b.step;
    // Cleared on entry because the loop adds to them column by column; the rates of the last
    // species or step would otherwise be carried on.
    st.ponded_storage_gain = st.ponded_storage_loss = st.ponded_decay = st.ponded_generation = 0.0;
    const int Ns = s.SUBSURFACE_NODE_COUNT, per_layer = s.NCOL * s.NROW;
    std::vector<float> storage, decay, generation;
    if (save) {
        storage.assign(at(Ns), 0.0f);
        decay.assign(at(Ns), 0.0f);
        generation.assign(at(Ns), 0.0f);
    }
    const View<std::int32_t> ibound = s.IBOUND();
    const DoubleView hnew = s.HNEW(), hold = s.HOLD(), old = t.CONC_OLD(s);
    const bool chain = t.ICHAIN != 0 && species > 1;
    for (int i = 1; i <= s.NROW; ++i) {
        for (int j = 1; j <= s.NCOL; ++j) {
            const int c = (i - 1) * s.NCOL + j;
            // Where an overland node is in use, TRA1_BUDGET_RCH sends the recharge to that node,
            // and no pond is counted on the cell below it.
            if (s.OLF_NODE_COUNT > 0 && ibound(at(Ns + c)) != 0) continue;
            int n = 0;
            if (p.RECHARGE_OPTION == 3) {
                // Down from layer 1 to the first active cell; a fixed-head or a marked cell ends the walk.
                for (int k = 1; k <= s.NLAY; ++k) {
                    const int m = (k - 1) * per_layer + c;
                    if (ibound(at(m)) < 0 || marked(b, m)) break;
                    if (ibound(at(m)) > 0) {
                        n = m;
                        break;
                    }
                }
            } else {
                const int k = tra1_sources::areal_layer(s, p.RECHARGE_OPTION, p.IRCH(s), c);
                n = k == 0 ? 0 : (k - 1) * per_layer + c;
            }
            if (n == 0 || ibound(at(n)) < 1 || marked(b, n)) continue;
            const float T = s.TRANSPORT_TOP()(at(n)), P = p.PNDEL(s)(at(c));
            const float margin = T + 1.0e-5f;
            const double h = hnew.get(at(n)), h0 = hold.get(at(n));
            // The pond counts when the head stands above the cell top by more than a small margin
            // and the ponding elevation is above that margin too. The second condition also keeps
            // P - T positive, which the divisions by D below rely on. Since only the current head
            // is tested, a pond that dried out during the step is passed over.
            if (!(h > static_cast<double>(margin) && margin < P)) continue;
            float A = s.DELC()(at(c));
            if (s.AXISYMMETRIC_FLAG >= 1) {
                // In axisymmetric runs the width across the row is the circumference at the node
                // radius, so that times DELR it gives the area of the ring. The value also
                // replaces DELC at c, which later readers of DELC will see.
                A = s.NODE_RADIUS()(at(j)) * tra1_terms::TWO_PI;
                s.DELC()(at(c)) = A;
            }
            const float D = P - T;
            const double V = A * s.DELR()(at(c)) * D;
            // Filled fractions of the ponding depth now and at the start of the step, held at 0
            // when the head is below the top. With T = 10, P = 10.5, h = 10.2 and h0 = 10.1 they
            // are 0.4 and 0.2.
            const double f = std::max(0.0, (h - T) / D), f0 = std::max(0.0, (h0 - T) / D);
            const double C = s.conc(n, species);
            // Change of stored mass per time, positive for a gain. With V = 50, DELT = 2, C = 3,
            // an old concentration of 4 and the fractions 0.4 and 0.2, it is 25 (1.2 - 0.8) = 10.
            // DELT must not be 0.
            const double G = V / s.DELT * (C * f - f0 * old.get(at(species - 1) * at(s.TOTAL_NODE_COUNT) + at(n)));
            if (G > 0.0) st.ponded_storage_gain += G;
            else st.ponded_storage_loss -= G;
            // The pond decays at the rate of its own cell, as in the matrix.
            const double lambda = TRA1_CELL_DECAY_RATES(s, t, n, species).la;
            // Decay acts on the present mass only, C f V. For C = 3, f = 0.4, V = 50 and a rate of
            // 0.01 this is 0.6 per unit time.
            const double Dk = C * f * lambda * V;
            st.ponded_decay += Dk;
            double gen = 0.0;
            if (chain) {
                if (t.ICHAIN == 2) {
                    const int parents = t.PARENT_COUNT(s)(at(species));
                    // With ICHAIN 2 a species may have several parents. Its q-th parent and the
                    // fraction passed on are found at (q - 1) NSPECI + species: with 4 species,
                    // the second parent of species 3 is element 7. Other nonzero values of ICHAIN
                    // take the preceding species as the only parent.
                    for (int q = 1; q <= parents; ++q) {
                        const std::size_t e = at((q - 1) * s.NSPECI + species);
                        gen += s.conc(n, t.PARENT_INDEX(s)(e)) * f * lambda * V * t.PARENT_FRACTION(s)(e);
                    }
                } else {
                    gen = s.conc(n, species - 1) * f * lambda * V;
                }
                st.ponded_generation += gen;
            }
            if (save) {
                storage[at(n - 1)] = static_cast<float>(G);
                decay[at(n - 1)] = static_cast<float>(Dk);
                generation[at(n - 1)] += static_cast<float>(gen);
            }
        }
    }
    if (save) {
        auto write = [&](const char* label, const std::vector<float>& v) {
            UBUDSV(s, s.KSTP, s.KPER, label, p.RECHARGE_MASS_FLUX_UNIT, v, s.NCOL, s.NROW, s.NLAY, s.LIST_UNIT,
                   s.PERTIM, s.TOTIM);
        };
        write("  PONDED STORAGE", storage);
        write("    PONDED DECAY", decay);
        // The production record exists only for species that have a parent in a chain, so a reader
        // of the unit cannot expect three ponded records for species 1.
        if (chain) write(" PONDED GENERAT.", generation);
    }
}

// Evapotranspiration (selector 0) and its segmented form (selector 1):
// removal only, while the package's removal switch is on.
double TRA1_BUDGET_EVT(SharedData& s, TransportBudget& b, int option, const View<std::int32_t>& layers,
                       const View<float>& flow, int removal, const View<float>& fraction, int unit, int selector,
                       int species, int cbc_flag) {
    // The two forms share this code and differ in their record label; the arrays, options and
    // units are passed in by the dispatcher.
    const char* label = selector == 0 ? "              ET" : "             ET2";
    const bool save = unit > 0 && cbc_flag != 0;
    if (save) clear_buff(s);
    double out = 0.0;
    const View<std::int32_t> ibound = s.IBOUND();
    const int per_layer = s.NCOL * s.NROW;
    for (int c = 1; c <= per_layer; ++c) {
        const int k = tra1_sources::areal_layer(s, option, layers, c);
        if (k == 0) continue;
        const int n = (k - 1) * per_layer + c;
        if (ibound(at(n)) <= 0 || marked(b, n)) continue;
        // With the removal switch at 0 the rate stays 0: the water leaves and the solute stays
        // behind. The loop still runs so that the record is written with zeros.
        double R = 0.0;
        if (removal != 0) {
            // The species' fraction scales the water flow, so 0 leaves all solute in the cell and
            // 1 removes it with the water at the cell concentration. A positive product is not
            // taken as an inflow.
            const float q = flow(at(c)) * fraction(at(species));
            if (q <= 0.0f) R = static_cast<double>(q) * s.conc(n, species);
        }
        out -= R;
        if (save) set_buff(s, n, R);
    }
    if (save) write_buff(s, label, unit);
    return out;
}

// Like TRA1_BUDGET_EVT, but over every layer instead of one cell per column. With overland flow
// there is one more sheet, and its rates go to a separate buffer because BUFF ends with the grid.
double TRA1_BUDGET_IPT(SharedData& s, TransportBudget& b, const TransportPackage& t, InterceptionPackage& p,
                       int species, int cbc_flag) {
    const bool save = p.IPT_MASS_CBC_UNIT > 0 && cbc_flag != 0;
    const int per_layer = s.NCOL * s.NROW;
    std::vector<float> buffolf;
    if (save) {
        // The extra buffer is needed only when a record is saved and the overland sheet is
        // present. A failed allocation ends the run with a message instead of writing an
        // incomplete record.
        if (t.IPT_LAYER_COUNT > s.NLAY) {
            if (b.fail_buffolf_allocation) {
                fio::write_line(0, "allocating BUFFOLF failed");
                stop_run(EXIT_INPUT_ERROR, "allocating BUFFOLF failed");
            }
            buffolf.assign(at(per_layer), 0.0f);
        }
        clear_buff(s);
    }
    double out = 0.0;
    const View<std::int32_t> ibound = s.IBOUND();
    // An empty fraction array turns the removal off, which also guards the indexing on the next
    // line.
    const bool removal = p.IFRACIPT != 0 && !p.ETFRAC2.empty();
    const float f = removal ? p.ETFRAC2[at(species - 1)] : 0.0f;
    // Limited to the full sheets that QIPT really holds: with 100 cells per layer and 250 values,
    // two sheets are read. The divisor is kept at 1 or more.
    const int layers = std::min<int>(t.IPT_LAYER_COUNT, static_cast<int>(p.QIPT.size()) / std::max(1, per_layer));
    for (int k = 1; k <= layers; ++k) {
        for (int c = 1; c <= per_layer; ++c) {
            const int n = (k - 1) * per_layer + c;   // layer NLAY + 1: the overland node
            if (ibound(at(n)) <= 0 || marked(b, n)) continue;
            double R = 0.0;
            if (removal) {
                const float q = p.QIPT[at(n - 1)] * f;
                if (q <= 0.0f) R = static_cast<double>(q) * s.conc(n, species);
            }
            out -= R;
            if (!save) continue;
            if (k <= s.NLAY) set_buff(s, n, R);
            else buffolf[at(c - 1)] = static_cast<float>(R);
        }
    }
    if (save) {
        write_buff(s, "             IPT", p.IPT_MASS_CBC_UNIT);
        // The overland sheet follows as a second record of one layer on the same unit, after the
        // grid record.
        if (t.IPT_LAYER_COUNT != s.NLAY)
            UBUDSV(s, s.KSTP, s.KPER, "         OLF IPT", p.IPT_MASS_CBC_UNIT, buffolf, s.NCOL, s.NROW, 1,
                   s.LIST_UNIT, s.PERTIM, s.TOTIM);
    }
    return out;
}

TermRates TRA1_BUDGET_RIV(SharedData& s, TransportBudget& b, RiverPackage& p, int species, int cbc_flag) {
    return list_budget(s, b, p, p.flow_column, p.conc_column, species, cbc_flag, "   RIVER LEAKAGE", "   REACH",
                       "   ROW");
}

TermRates TRA1_BUDGET_GHB(SharedData& s, TransportBudget& b, GhbPackage& p, int species, int cbc_flag) {
    return list_budget(s, b, p, p.flow_column, p.conc_column, species, cbc_flag, " HEAD DEP BOUNDS", "   BOUNDARY",
                       "   ROW");
}

// Fractured wells, on the mass-flux unit their package reads.
TermRates TRA1_BUDGET_FWL4(SharedData& s, TransportBudget& b, int species, int unit, int cbc_flag) {
    TermRates r;
    const int wells = FWL4_WELL_COUNT(s);
    // Without wells the function returns before asking for the list, and no record is written.
    if (wells < 1) return r;
    const Output o = output_of(unit, cbc_flag);
    if (o.save) clear_buff(s);
    const View<float> rows = FWL4_LIST(s);
    const int length = FWL4_ROW_LENGTH(s);
    const View<std::int32_t> ibound = s.IBOUND();
    for (int w = 1; w <= wells; ++w) {
        auto value = [&](int v) { return rows(at((w - 1) * length + v)); };
        const int k = static_cast<int>(value(2)), i = static_cast<int>(value(3)), j = static_cast<int>(value(4));
        const int n = s.node(k, i, j);
        if (ibound(at(n)) < 1 || marked(b, n)) continue;
        // Value 9 of the row is the flow and the species' concentrations follow it, so species 1
        // reads value 10 and species 2 reads value 11.
        const double R = entry_rate(value(9), s.conc(n, species), value(9 + species));
        if (o.print) cell_line(s, "           FWELS", "   WELL", "   ROW ", w, k, i, j, R);
        if (o.save) add_to_buff(s, n, R);
        r.add(R);
    }
    if (o.save) write_buff(s, "           FWELS", unit);
    return r;
}

TermRates TRA1_BUDGET_WL5(SharedData& s, TransportBudget& b, int species, int unit, int cbc_flag) {
    TermRates r;
    if (s.MXFWEL5 < 1) return r;
    // Allocated once, at the first call with wells, whether or not this call saves. The size is
    // fixed from then on, so NLAY and MXFWEL5 must not grow during the run.
    if (!b.wl5_buffer_allocated) {
        if (b.fail_wl5_buffer_allocation) {
            fio::write_line(0, "allocating BUFF failed");
            stop_run(EXIT_INPUT_ERROR, "allocating BUFF failed");
        }
        b.WL5_BUFFER.assign(at(s.NLAY) * at(s.MXFWEL5), 0.0f);
        b.wl5_buffer_allocated = true;
    }
    const Output o = output_of(unit, cbc_flag);
    if (o.save) std::fill(b.WL5_BUFFER.begin(), b.WL5_BUFFER.end(), 0.0f);
    const View<std::int32_t> ibound = s.IBOUND();
    // The well nodes come after the grid, overland and channel nodes; LENDFWL5 counts within the
    // well nodes and gives the last node of each well.
    const int before = s.SUBSURFACE_NODE_COUNT + s.OLF_NODE_COUNT + s.MXCHN;
    const bool air = s.SOIL_FUNCTION_CODE > 10;
    for (int w = 1; w <= s.MXFWEL5; ++w) {
        auto value = [&](int v) { return s.FWEL5[at((w - 1) * s.WL5_VALUES_PER_WELL + v - 1)]; };
        const int first = static_cast<int>(value(1)), last = static_cast<int>(value(2));
        int n = before + s.LENDFWL5[at(w - 1)];
        int layer = last;
        // With air the active phase the well acts at, and is reported under, its first node.
        if (air) {
            // Steps back from the last node of the well to its first. For a well over layers 2 to
            // 5 whose last node is 208, this gives node 205, reported under layer 2.
            n -= last - first;
            layer = first;
        }
        if (ibound(at(n)) < 1 || marked(b, n)) continue;
        const double R = entry_rate(value(9), s.conc(n, species), value(9 + species));
        if (o.print)
            cell_line(s, "            FWL5", "   WELL", "   ROW ", w, layer, static_cast<int>(value(3)),
                      static_cast<int>(value(4)), R);
        // Rates go to the cell-like position of layer and well: with 5 layers, layer 2 of well 3
        // is element 11. The layer is checked here because it comes from the input row and indexes
        // the buffer directly.
        if (o.save && layer >= 1 && layer <= s.NLAY) {
            float& v = b.WL5_BUFFER[at((w - 1) * s.NLAY + layer - 1)];
            v += static_cast<float>(R);
        }
        r.add(R);
    }
    if (o.save)
        UBUDSV(s, s.KSTP, s.KPER, "            FWL5", unit, b.WL5_BUFFER, s.NLAY, s.MXFWEL5, 1, s.LIST_UNIT,
               s.PERTIM, s.TOTIM);
    return r;
}

// The flow is read by node, not by entry. IBOUND is not tested, since fixed-head nodes carry
// negative values and a test like that of the other packages would drop them.
TermRates TRA1_BUDGET_CHD(SharedData& s, TransportBudget& b, HeadConcPackage& p, int species, int cbc_flag) {
    TermRates r;
    const Output o = output_of(p.HCN_CBC_UNIT, cbc_flag);
    if (o.save) clear_buff(s);
    const View<std::int32_t> nodes = p.HCN_NODE_LIST(s);
    const View<float> flow = p.HCN_FLOW(s);
    for (int e = 1; e <= p.HCN_COUNT; ++e) {
        const int n = nodes(at(e));
        if (marked(b, n)) continue;
        const double R = entry_rate(flow(at(n)), s.conc(n, species), p.inflow_conc(s, n, species));
        if (o.print) node_line(s, "   CONSTANT HEAD", "   BOUNDARY", " NODE", e, n, R);
        if (o.save) add_to_buff(s, n, R);
        r.add(R);
    }
    if (o.save) write_buff(s, "   CONSTANT HEAD", p.HCN_CBC_UNIT);
    return r;
}

// Saves a record but has no listing, so a negative unit gives no output here. The cell and inflow
// concentration come from the same helpers as the source terms.
TermRates TRA1_BUDGET_RES(SharedData& s, TransportBudget& b, ReservoirPackage& p, int species, int cbc_flag) {
    TermRates r;
    const bool save = p.RES_MASS_UNIT > 0 && cbc_flag != 0;
    if (save) clear_buff(s);
    const View<std::int32_t> location = p.RES_CELL_ID(s);
    const View<float> flow = p.RES_FLOW(s);
    for (int c = 1; c <= s.NCOL * s.NROW; ++c) {
        const int n = tra1_sources::reservoir_cell(s, p, c);
        if (n == 0 || marked(b, n)) continue;
        const float C = tra1_sources::reservoir_conc(s, p, location(at(c)), species);
        const double R = entry_rate(flow(at(c)), s.conc(n, species), C);
        // The record is filed by areal position c even if the reservoir acts on a deeper cell n;
        // the concentration in the rate is still that of n.
        if (save) set_buff(s, c, R);   // one layer: the layer-1 positions
        r.add(R);
    }
    if (save) write_buff(s, "  RESERVOIR FLUX", p.RES_MASS_UNIT);
    return r;
}

// Runs the packages for one species and books their rates. The prescribed concentrations come
// first because they set the markers that the others read; moving them down would count their
// nodes twice. Calling this twice for one step books the mass twice.
void TRA1_BUDGET_BOUNDARIES(SharedData& s, Packages& pk, int species, int cbc_flag) {
    namespace mt = mass_terms;
    TransportBudget& b = pk.tra1_budget;
    TransportPackage& t = pk.tra1;
    auto on = [&s](int slot) { return s.iunit(slot) >= 1; };
    auto book = [&](PackageTerm term, int in_term, const TermRates& r) {
        b.rates(term) = r;
        accumulate(s, t, in_term, species, r);
    };
    // Packages that are off are not visited below, so their rates have to be cleared here to show
    // as 0 in the table.
    for (TermRates& r : b.package) r = TermRates{};
    t.IPT_LAYER_COUNT = s.OLF_NODE_COUNT > 0 ? s.NLAY + 1 : s.NLAY;
    // Rebuilt for each call, since a node may be held for one species and free for the next. The
    // size covers all nodes, including overland, channel and well nodes that the packages look up.
    b.PCN_MARKER.assign(at(s.TOTAL_NODE_COUNT), 0.0f);
    const std::size_t sp = at(species - 1);
    if (on(slots::PCN)) book(PackageTerm::PCN, mt::PCN_IN, TRA1_BUDGET_PCN(s, b, t, pk.pcn1, species, cbc_flag));
    if (on(slots::WEL)) book(PackageTerm::WEL, mt::WEL_IN, TRA1_BUDGET_WEL(s, b, pk.wel1, species, cbc_flag));
    if (on(slots::FHB)) book(PackageTerm::FHB, mt::FHB_IN, TRA1_BUDGET_FHB(s, b, pk.fhb1, species, cbc_flag));
    if (on(slots::DRN)) {
        if (pk.drn1.DRN2_ACTIVE != 0) {
            book(PackageTerm::DRN, mt::DRN_IN, TRA1_BUDGET_DRN2(s, b, pk.drn1, species, cbc_flag));
            // The return is kept outside the drain term, whose in stays 0. CDRNGAN must already be
            // sized for the species, as nothing here allocates it.
            b.CDRNGAN[sp] += s.DELT * b.DRAIN_RETURN_RATE;
        } else {
            book(PackageTerm::DRN, mt::DRN_IN, TRA1_BUDGET_DRN(s, b, pk.drn1, species, cbc_flag));
        }
    }
    if (on(slots::RCH)) {
        book(PackageTerm::RCH, mt::RCH_IN, TRA1_BUDGET_RCH(s, b, t, pk.rsf4, species, cbc_flag));
        if (pk.rsf4.PONDED_STORAGE_FLAG == 1) {
            // The rates were left in b.step by TRA1_BUDGET_RCH through TRA1_BUDGET_PONDED, so this
            // has to follow the recharge call. With the flag off they are not refreshed and must
            // not be booked.
            const SpeciesStepRates& st = b.step;
            auto grow = [&](int term, double rate) {
                const DoubleView v = t.species_mass_term(s, t.SPECIES_MASS_TERMS_AT, term);
                v(at(species)) = v.get(at(species)) + s.DELT * rate;
            };
            grow(mt::PONDED_STORAGE_LOSS, st.ponded_storage_loss);
            grow(mt::PONDED_STORAGE_GAIN, st.ponded_storage_gain);
            grow(mt::PONDED_DECAY, st.ponded_decay);
            grow(mt::PONDED_GENERATION, st.ponded_generation);
        }
    }
    if (on(slots::EVT)) {
        EvapotranspirationPackage& e = pk.evt1;
        // The function returns only an outflow, so in stays 0 and book leaves the cumulative
        // inflow as it was.
        TermRates r;
        r.out = TRA1_BUDGET_EVT(s, b, e.EVT_OPTION, e.IEVT(s), e.EVT_MASS_FLUX(s), e.IFRACET,
                                e.EVT_SPECIES_FRACTION(s), e.EVT_MASS_FLUX_UNIT, 0, species, cbc_flag);
        book(PackageTerm::EVT, mt::EVT_IN, r);
    }
    if (on(slots::ET2)) {
        EtSegmentsPackage& e = pk.et2;
        TermRates r;
        r.out = TRA1_BUDGET_EVT(s, b, e.ET2_OPTION, e.IETS(s), e.ET2_MASS_FLUX(s), e.IFRACETS,
                                e.ET2_SPECIES_FRACTION(s), e.ET2_MASS_FLUX_UNIT, 1, species, cbc_flag);
        book(PackageTerm::ETS, mt::ETS_IN, r);
    }
    if (on(slots::IPT)) {
        TermRates r;
        r.out = TRA1_BUDGET_IPT(s, b, t, pk.ipt1, species, cbc_flag);
        b.rates(PackageTerm::IPT) = r;
        // Interception has no pair among the species mass terms; its loss is gathered in CIPTLOS,
        // which is why book is not used.
        b.CIPTLOS[sp] += r.out * s.DELT;
    }
    if (on(slots::RIV)) book(PackageTerm::RIV, mt::RIV_IN, TRA1_BUDGET_RIV(s, b, pk.riv1, species, cbc_flag));
    if (on(slots::GHB)) book(PackageTerm::GHB, mt::GHB_IN, TRA1_BUDGET_GHB(s, b, pk.ghb1, species, cbc_flag));
    if (on(slots::FWL)) book(PackageTerm::FWL, mt::FWL_IN, TRA1_BUDGET_FWL4(s, b, species, pk.fwl4.FWL4_MASS_FLUX_UNIT, cbc_flag));
    if (on(slots::WL5))
        book(PackageTerm::WL5, mt::WL5_IN, TRA1_BUDGET_WL5(s, b, species, pk.wl5.WL5_MASS_FLUX_UNIT, cbc_flag));
    // Switched by the number of prescribed heads rather than by a unit slot, as they are not a
    // package with an IUNIT entry here.
    if (pk.hcn1.HCN_COUNT > 0) book(PackageTerm::CHD, mt::CHD_IN, TRA1_BUDGET_CHD(s, b, pk.hcn1, species, cbc_flag));
    if (on(slots::RES)) book(PackageTerm::RES, mt::RES_IN, TRA1_BUDGET_RES(s, b, pk.res1, species, cbc_flag));
    // The surface and water-supply fluxes: their subsystems return the rates
    // of the step; the cumulative masses are kept here.
    auto surface = [&](PackageTerm term, int in_term, const std::array<double, 2>& rates) {
        const TermRates r{rates[0], rates[1]};
        b.rates(term) = r;
        accumulate_last(s, t, in_term, species, r);
    };
    // The markers are passed on so that the overland and channel functions can respect nodes
    // already counted by the prescribed concentrations. These calls must therefore stay below the
    // PCN call.
    if (s.OLF_NODE_COUNT > 0) {
        surface(PackageTerm::OLF_WELLS, mt::OLF_WELLS_IN,
                OLF1_WELL_MASS_FLUX(s, pk.olf1, t, b.PCN_MARKER, species, cbc_flag));
        if (pk.olf1.OLF_SBC_COUNT > 0)
            surface(PackageTerm::OLF_SPECIAL, mt::OLF_SPECIAL_IN,
                    OLF1_SPECIAL_BOUNDARY_MASS_FLUX(s, pk.olf1, t, b.PCN_MARKER, species, cbc_flag));
    }
    if (s.MXCHN > 0) {
        surface(PackageTerm::CHF_WELLS, mt::CHF_WELLS_IN,
                CHF1_PRINT_SOURCES(s, pk.chf1, t, b.PCN_MARKER, species, cbc_flag));
        if (pk.chf1.NZDGC > 0)
            surface(PackageTerm::CHF_SPECIAL, mt::CHF_SPECIAL_IN,
                    CHF1_PRINT_SPECIAL_BOUNDARIES(s, pk.chf1, t, b.PCN_MARKER, species, cbc_flag));
    }
    if (on(slots::LUP) && s.WSS_SWITCH >= 1) {
        const WaterSupplyMassUnits units{pk.tra1.TRANSPORT_CBC_UNIT, pk.olf1.OLF_SOLUTE_CBC_UNIT, pk.chf1.ICHCBT,
                                         pk.wl5.WL5_MASS_FLUX_UNIT};
        // The water-supply masses are kept in WSS_IN and WSS_OUT, one value per species, instead
        // of the term blocks. The four units let the function file its records with the domain
        // concerned.
        const std::array<double, 2> rates = WSS_MASS_BUDGET(s, pk.lup1.wss, pk.wss_mass, units, species, cbc_flag);
        b.rates(PackageTerm::WSS) = TermRates{rates[0], rates[1]};
        b.WSS_IN[sp] += s.DELT * rates[0];
        b.WSS_OUT[sp] += s.DELT * rates[1];
    }
}

}  // namespace pelorin

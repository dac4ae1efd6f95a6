/*
 * Drains take water from a cell while its head is above the drain elevation, and version 2 can put
 * a fraction of it into a return cell. Both versions share one set of functions: the entry points
 * at the end choose the ListPackageKind table and a with_return flag. DRN1_ALLOCATE sets the sizes
 * that DRN2_ALLOCATE_RETURN needs, and DRN2_READ_PERIOD then fills DRAINRT. The formulate step
 * adds the drains to HDIAG and RHS, and the budget step works out the flows again from HNEW.
 */
#include "boundaries/drn1.hpp"

#include "basic/slots.hpp"

#include <algorithm>
#include <cassert>

namespace pelorin {
namespace {

// Describes the package to the shared list routines. The two own values are the elevation and the
// conductance, which the functions below read as e.row(4) and e.row(5), after layer, row and
// column.
const ListPackageKind DRAIN_KIND = {
    .id = "DRN1",
    .entry_name = "DRAIN",
    .maximum_name = "MXDRN",
    .slot = slots::DRN,
    .banner = "(1X,/1X,'DRN1 -- DRAIN PACKAGE, VERSION 1, 9/1/87',' INPUT READ FROM UNIT',I3)",
    .prompt = "INPUT FILE NAME FOR DRAIN (DRN) PACKAGE",
    .type = "DRN",
    .first_record_items = 6,
    .maximum_line = "(1X,'MAXIMUM OF',I5,' DRAINS')",
    .cbc_printed_line = "(1X,'CELL-BY-CELL FLOWS WILL BE PRINTED WHEN ICBCFL NOT 0')",
    .cbc_read_prompt = "BINARY FILE NAME TO READ DRN C-B-C FLO TERMS?",
    .cbc_save_prompt = "BINARY FILE NAME TO SAVE DRN C-B-C FLO TERMS?",
    .cbc_type = "CBD",
    .flux_prompt = "BINARY FILE TO SAVE \"DRN\" C-B-C MASS FLUXES ?",
    .flux_type = "TBD",
    .free_format_line = "(' REST OF THE DRN FILE WILL',' BE READ IN FREE FORMAT')",
    .no_print_line = "(' PRINTING FROM THE DRN FILE',' WILL BE SUPPRESSED')",
    .aux_line = "(1X,'AUXILIARY DRAIN PARAMETER: ',A)",
    .options_before_file_lines = true,
    .elements_line = "(1X,I8,' ELEMENTS IN X ARRAY ARE USED FOR DRAINS')",
    .reuse_line = "(1X,/1X,'REUSING DRAINS FROM LAST STRESS PERIOD')",
    .too_many_line = "(1X,/1X,'NDRAIN(',I8,') IS GREATER THAN MXDRN(',I8,')')",
    .count_line = "(1X,/1X,/,/,1X,I5,' DRAINS')",
    .title = "LAYER   ROW   COL   ELEVATION   CONDUCTANCE   DRAIN NO.",
    .dashes = 55,
    .own_values = 2,
    .datum_adjusted = {true, false, false},
    .own_items = {nullptr, &drn1_items::CONDUCTANCE, nullptr},
    .return_fraction_item = &drn1_items::PCT_RETURN,
    .transport_flow_column = true,
    .cbc_in_flow_column = true,
    .echo_format = "(1X,I8,I7,I6,G13.4,G14.4,I8,5(2X,G16.5))",
    .label = "          DRAINS",
    .flow_line = "(1X,'DRAIN',I8,'   LAYER',I5,'   ROW',I5,'   COL',I5,'   RATE',1P,G15.6)",
};

// Version 2: the same package with a return cell and fraction per drain.
const ListPackageKind DRAIN_RETURN_KIND = [] {
    // Starts as a copy, so a change to DRAIN_KIND reaches both versions unless it is overridden
    // here. DRAIN_KIND must stay defined above, because objects in one source file are initialised
    // in order of definition.
    ListPackageKind k = DRAIN_KIND;
    k.id = "DRN2";
    k.period_banner = "(1X,/1X,'DRN2 -- DRAIN PACKAGE, VERSION 2, 11/30/2011',' INPUT READ FROM UNIT',I3)";
    k.title =
        "LAYER   ROW   COL   ELEVATION   CONDUCTANCE   LAYERRT ROWRT COLRT  PCT RETURN   DRAIN NO.";
    k.dashes = 85;
    k.return_cell = true;
    k.echo_format = "(1X,I8,I7,I6,G13.4,G14.4,1X,I8,I7,I6,G13.4,I8,5(2X,G16.5))";
    k.flow_line =
        "(1X,'DRAIN',I8,'   LAYER',I5,'   ROW',I5,'   COL',I5,'   RATE',1P,G15.6,"
        "' LAYERRT',I5,' ROWRT',I5,' COLRT',I5,'   RATEIN',1P,G15.6)";
    return k;
}();

// The return cell of drain i; layer 0 when the drain returns nothing.
ListCell return_cell_of(DrainPackage& p, int i) {
    // Values 2 to 4 of the drain's DRAINRT row, whole numbers stored as reals; DRN2_READ_PERIOD
    // writes them in the same order.
    return {static_cast<int>(p.drainrt(2, i)), static_cast<int>(p.drainrt(3, i)), static_cast<int>(p.drainrt(4, i))};
}

void formulate(SharedData& s, DrainPackage& p, bool with_return) {
    const View<float> hdiag = s.HDIAG();
    const View<float> rhs = s.RHS();
    const View<std::int32_t> ibound = s.IBOUND();
    const DoubleView hnew = s.HNEW();
    for_each_entry(s, p, [&](const ListEntry& e) {
        if (!e.active) return;
        // The head is rounded to 4 bytes before it is compared, whereas drain_flow works with the
        // 8-byte head.
        const auto h = static_cast<float>(hnew.get(e.node));
        const float el = e.row(4);
        if (!(h > el)) return;   // a head at the elevation drains nothing
        const float cond = e.row(5);
        // Together these two lines stand for the flow C (EL - h). With EL = 10, C = 2 and h = 13,
        // HDIAG loses 2 and RHS loses 20, and -2 * 13 + 20 gives -6, a flow out of the cell.
        hdiag(e.node) -= cond;
        rhs(e.node) -= cond * el;
        if (!with_return || p.DRN2_ACTIVE == 0) return;
        const ListCell r = return_cell_of(p, e.entry);
        // Tested before the node number is formed, since layer 0 stands for no return cell.
        if (r.layer == 0) return;
        const auto m = static_cast<std::size_t>(s.node(r.layer, r.row, r.column));
        // Only a return cell with IBOUND above 0 receives water; budget makes the same test, so
        // the two agree on where water is returned.
        if (ibound(m) <= 0) return;
        // Nothing enters HDIAG of the return cell: the returned water is a
        // known source of the iteration.
        const double returned = static_cast<double>(p.drainrt(5, e.entry)) * static_cast<double>(cond) *
                                static_cast<double>(h - el);
        rhs(m) = static_cast<float>(static_cast<double>(rhs(m)) - returned);
    });
}

// The drain's flow at head h: C EL - C h while h is above EL, else 0 (so
// never positive); C EL is a 4-byte product, the rest 8-byte.
double drain_flow(const ListEntry& e, double h) {
    const float el = e.row(4);
    const float cond = e.row(5);
    return h > el ? static_cast<double>(cond * el) - static_cast<double>(cond) * h : 0.0;
}

// Compact list entries of the call: one per drain, and with return flow one
// more for every drain that has a return cell.
int list_entries(DrainPackage& p, bool with_return) {
    // Must equal the number of list_entry calls made in budget, because the header is written
    // first. Inactive drains and return cells that receive nothing therefore count too.
    int entries = p.count;
    if (with_return)
        for (int i = 1; i <= p.count; ++i)
            if (return_cell_of(p, i).layer != 0) ++entries;
    return entries;
}

void budget(SharedData& s, DrainPackage& p, const ListPackageKind& kind, int output_flag, bool with_return) {
    if (with_return && s.RUN_MODE == 1)
        for (int i = 1; i <= p.count; ++i) p.drainrt(6, i) = 0.0f;
    ListBudgetPass pass(s, p, kind, output_flag);
    pass.list_header(list_entries(p, with_return));
    float returned_in = 0.0f;   // summed in 4 bytes
    if (p.count > 0) {
        // The buffer is cleared before the loop, as the flows of this call are gathered during it.
        if (p.cbc_unit > 0 && s.ICBCFL != 0) pass.clear_buffer();
        const View<std::int32_t> ibound = s.IBOUND();
        const DoubleView hnew = s.HNEW();
        for_each_entry(s, p, [&](const ListEntry& e) {
            const double q = e.active ? drain_flow(e, hnew.get(e.node)) : 0.0;
            // Without return flow row_flow handles the whole entry, and nothing below this branch
            // applies.
            if (!with_return) {
                pass.row_flow(e, q);
                return;
            }
            const ListCell r = return_cell_of(p, e.entry);
            const bool has_return = r.layer != 0;
            float returned = 0.0f;
            if (e.active) {
                if (has_return && ibound(static_cast<std::size_t>(s.node(r.layer, r.row, r.column))) > 0) {
                    // q is 0 or negative, so the minus sign makes the returned rate positive for a
                    // positive fraction: q = -6 and 0.5 give 3.
                    returned = static_cast<float>(static_cast<double>(p.drainrt(5, e.entry)) * -q);
                    returned_in += returned;
                }
                pass.print_flow(e.entry, e.cell, q, &r, returned);
                pass.cell_flow(e.cell, q);
                // The returned water enters the return cell's balance and zone.
                if (has_return) pass.cell_flow(r, returned, false);
            }
            // Reached for inactive drains as well, with a flow of 0, to keep to the number of
            // entries announced in the header.
            pass.list_entry(e.cell, static_cast<float>(q));
            if (has_return) pass.list_entry(r, returned);
            pass.store_flow(e.row, q);
        });
    }
    // Set before finish, so that the returned water is there as the inflow when the budget is
    // closed.
    if (with_return) pass.rate_in = returned_in;
    pass.finish(p.count > 0);
}

}  // namespace

void DRN1_ALLOCATE(SharedData& s, DrainPackage& p) {
    define_list_package(s, p, DRAIN_KIND);
    // Read after define_list_package, which fills the extra items of the first record; `at` throws
    // if there are none.
    p.DRN2_ACTIVE = p.first_record_extra.at(0);
}

void DRN2_ALLOCATE_RETURN(SharedData& s, DrainPackage& p) {
    // The array is allocated on the first call only; later calls just set it to zero. Its size
    // comes from row_length and maximum, so DRN1_ALLOCATE has to run first, and a negative value
    // counts as 0.
    if (!p.drainrt_allocated) {
        const std::size_t n = static_cast<std::size_t>(std::max(p.row_length, 0)) *
                              static_cast<std::size_t>(std::max(p.maximum, 0));
        allocate_package_array(s, p.DRAINRT, n, "DRAINRT", p.allocation_fails);
        p.drainrt_allocated = true;
    }
    std::fill(p.DRAINRT.begin(), p.DRAINRT.end(), 0.0f);
}

void DRN2_ALLOCATE_CONC(SharedData& s, DrainPackage& p) {
    // Follows the same pattern, with one 0.0 for each of the NSPECI species.
    if (!p.cdrngan_allocated) {
        allocate_package_array(s, p.CDRNGAN, static_cast<std::size_t>(std::max(s.NSPECI, 0)), "CDRNGAN",
                               p.allocation_fails);
        p.cdrngan_allocated = true;
    }
    std::fill(p.CDRNGAN.begin(), p.CDRNGAN.end(), 0.0);
}

void DRN1_READ_PERIOD(SharedData& s, DrainPackage& p) { read_list_period(s, p, DRAIN_KIND); }

void DRN2_READ_PERIOD(SharedData& s, DrainPackage& p) {
    // DRN2_ALLOCATE_RETURN must have run before this. The test disappears in builds with NDEBUG.
    assert(p.DRAINRT.size() >= static_cast<std::size_t>(p.maximum) * static_cast<std::size_t>(p.row_length));
    // Called with each drain number i and its input row: k = 0, 1, 2 puts the return layer, row
    // and column into values 2, 3 and 4, and the fraction goes into value 5.
    read_list_period(s, p, DRAIN_RETURN_KIND, [&p](int i, const ListRowInput& in) {
        for (int k = 0; k < 3; ++k) p.drainrt(2 + k, i) = static_cast<float>(in.return_cell[static_cast<std::size_t>(k)]);
        p.drainrt(5, i) = in.return_fraction;
    });
}

void DRN1_FORMULATE(SharedData& s, DrainPackage& p) { formulate(s, p, false); }
// Even on this path formulate adds no return flow while DRN2_ACTIVE is 0.
void DRN2_FORMULATE(SharedData& s, DrainPackage& p) { formulate(s, p, true); }

void DRN1_BUDGET(SharedData& s, DrainPackage& p, int output_flag) { budget(s, p, DRAIN_KIND, output_flag, false); }
void DRN2_BUDGET(SharedData& s, DrainPackage& p, int output_flag) {
    budget(s, p, DRAIN_RETURN_KIND, output_flag, true);
}

}  // namespace pelorin

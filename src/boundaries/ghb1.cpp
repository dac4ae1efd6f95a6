/*
 * Computes the flow between listed cells and an outside head through a conductance, both as terms
 * of the cell equations and as a budget. Reading, checking and storing the rows is left to the
 * shared list code, steered by one constant description. Allocation must come first, then the
 * period's rows; formulation and budget walk the same stored rows and use the same two columns, so
 * the budget repeats the flow that the equations solved for, now with the new heads.
 */
#include "boundaries/ghb1.hpp"

#include "basic/slots.hpp"

namespace pelorin {
namespace {

// The entries of datum_adjusted and own_items follow the order of the row's own values: the first,
// Hb, is shifted with the datum like the heads and has no domain check, the second, the
// conductance, is checked but not shifted. With two own values they land in columns 4 and 5, which
// the functions below read by number.
const ListPackageKind GHB_KIND = {
    .id = "GHB1",
    .entry_name = "BOUNDARY",
    .maximum_name = "MXBND",
    .slot = slots::GHB,
    .banner = "(1X,/1X,'GHB1 -- GHB PACKAGE, VERSION 1, 9/1/87',' INPUT READ FROM UNIT',I3)",
    .prompt = "GENERAL-HEAD BOUNDARY (GHB) PACKAGE INPUT",
    .type = "GHB",
    .maximum_line = "(1X,'MAXIMUM OF',I5,' HEAD-DEPENDENT BOUNDARY NODES')",
    .cbc_recorded_line = "(1X,'CELL-BY-CELL FLOW WILL BE RECORDED ON UNIT',I3)",
    .cbc_printed_line = "(1X,'CELL-BY-CELL FLOW WILL BE PRINTED WHEN ICBCFL NOT 0')",
    .cbc_read_prompt = "BINARY FILE NAME TO READ GHB C-B-C FLO TERMS?",
    .cbc_save_prompt = "BINARY FILE NAME TO SAVE GHB C-B-C FLO TERMS?",
    .cbc_type = "CBG",
    .flux_recorded_line = "(1X,'CELL-BY-CELL FLUX WILL BE RECORDED ON UNIT',I3)",
    .flux_printed_line = "(1X,'CELL-BY-CELL FLUX WILL BE PRINTED WHEN ICCCFL NOT 0')",
    .flux_prompt = "BINARY FILE TO SAVE \"GHB\" C-B-C MASS FLUXES ?",
    .flux_type = "TBG",
    .free_format_line = "(' REST OF THE GHB FILE WILL',' BE READ IN FREE FORMAT')",
    .no_print_line = "(' PRINTING FROM THE GHB FILE',' WILL BE SUPPRESSED')",
    .aux_line = "(1X,'AUXILIARY BOUNDARY PARAMETER: ',A)",
    .elements_line = "(1X,I8,' ELEMENTS IN X ARRAY ARE USED FOR HEAD','-DEPENDENT BOUNDARIES')",
    .reuse_line = "(1X,/1X,'REUSING HEAD-DEPENDENT BOUNDS FROM LAST STRESS',' PERIOD')",
    .too_many_line = "(1X,/1X,'NBOUND(',I8,') IS GREATER THAN MXBND(',I8,')')",
    .count_line = "(1X,/1X,/,/,1X,I5,' HEAD-DEPENDENT BOUNDARY NODES')",
    .title = "LAYER   ROW   COL   ELEVATION   CONDUCTANCE   BOUND NO.",
    .title_transport = "LAYER   ROW   COL   ELEVATION   CONDUCTANCE   BOUND NO. COMPONENT CONCS",
    .dashes = 55,
    .dashes_transport = 62,
    .own_values = 2,
    .datum_adjusted = {true, false, false},
    .own_items = {nullptr, &ghb1_items::CONDUCTANCE, nullptr},
    .transport_flow_column = true,
    .species_columns = true,
    .echo_format = "(1X,I5,I7,I6,G13.4,G14.4,I8,5(2X,G16.5))",
    .echo_format_transport_aux = "(1X,I5,I7,I6,G13.4,G14.4,I8,10(2X,G16.5))",
    .label = " HEAD DEP BOUNDS",
    .flow_line = "(1X,'BOUNDARY',I8,'   LAYER',I5,'   ROW',I5,'   COL',I5,'   RATE',1P,G15.6)",
};

}  // namespace

void GHB1_ALLOCATE(SharedData& s, GhbPackage& p) { define_list_package(s, p, GHB_KIND); }

void GHB1_READ_PERIOD(SharedData& s, GhbPackage& p) { read_list_period(s, p, GHB_KIND); }

// With Hb = 10 and C = 2 the diagonal drops by 2 and the right side by 20; at h = 9 the row then
// yields -18 + 20 = 2, the inflow. Entries that share a cell simply add up.
void GHB1_FORMULATE(SharedData& s, GhbPackage& p) {
    const View<float> hdiag = s.HDIAG();
    const View<float> rhs = s.RHS();
    for_each_entry(s, p, [&](const ListEntry& e) {
        if (!e.active) return;
        const float hb = e.row(4);
        const float cond = e.row(5);
        hdiag(e.node) -= cond;
        rhs(e.node) -= cond * hb;
    });
}

// An inactive entry still passes through row_flow with a zero flow, so the number of list records
// agrees with the count in the header. Without entries no cell-by-cell record is written, yet
// finish still runs and can add a zero budget term.
void GHB1_BUDGET(SharedData& s, GhbPackage& p, int output_flag) {
    ListBudgetPass pass(s, p, GHB_KIND, output_flag);
    if (p.count > 0) {
        pass.clear_buffer();
        pass.list_header(p.count);
        const DoubleView hnew = s.HNEW();
        for_each_entry(s, p, [&](const ListEntry& e) {
            double q = 0.0;
            if (e.active) {
                const float hb = e.row(4);
                const float cond = e.row(5);
                // Hb C is a product of two 4-byte values; the head term is 8-byte.
                q = static_cast<double>(hb * cond) - static_cast<double>(cond) * hnew.get(e.node);
            }
            pass.row_flow(e, q);
        });
    }
    pass.finish(p.count > 0);
}

}  // namespace pelorin

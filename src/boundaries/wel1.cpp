/*
 * Supplies wells with fixed rates to the flow equation by describing them to the shared
 * list-package routines. One constant descriptor carries the message texts, unit types and row
 * layout; define and period input hand it on with the package state and add nothing of their own.
 * Formulation and budget walk the same list and take the fourth value of each row as the rate,
 * counting it only where the cell is active, so the budget books the flows that were formulated.
 */
#include "boundaries/wel1.hpp"

#include "basic/slots.hpp"

namespace pelorin {
namespace {

const ListPackageKind WELL_KIND = {
    .id = "WEL1",
    .entry_name = "WELL",
    .maximum_name = "MXWELL",
    .slot = slots::WEL,
    .banner = "(1X,/1X,'WEL1 -- WELL PACKAGE, VERSION 5, 9/1/93',' INPUT READ FROM',I3)",
    .prompt = "INPUT FILE NAME FOR WELL (WEL) PACKAGE",
    .type = "WEL",
    .maximum_line = "(1X,'MAXIMUM OF',I5,' WELLS')",
    .cbc_recorded_line_when_reading = false,
    .cbc_printed_line = "(1X,'CELL-BY-CELL FLOWS WILL BE PRINTED WHEN ICBCFL NOT 0')",
    .cbc_read_prompt = "BINARY FILE NAME TO READ WEL C-B-C FLO TERMS?",
    .cbc_save_prompt = "BINARY FILE NAME TO SAVE WEL C-B-C FLO TERMS?",
    .cbc_type = "CBW",
    .flux_prompt = "BINARY FILE TO SAVE \"WEL\" C-B-C MASS FLUXES ?",
    .flux_type = "TBW",
    .free_format_line = "(' REST OF THE WELL FILE WILL',' BE READ IN FREE FORMAT')",
    .no_print_line = "(' PRINTING FROM THE WELL FILE',' WILL BE SUPPRESSED')",
    .aux_line = "(1X,'AUXILIARY WELL PARAMETER: ',A)",
    .elements_line = "(1X,I8,' ELEMENTS IN X ARRAY ARE USED FOR WELLS')",
    .reuse_line = "(1X,/1X,'REUSING WELLS FROM LAST STRESS PERIOD')",
    .too_many_line = "(1X,/1X,'NWELLS(',I8,') IS GREATER THAN MXWELL(',I8,')')",
    .count_line = "(1X,/1X,10X,I8,' WELLS')",
    .title = "LAYER   ROW   COL   STRESS RATE   WELL NO.",
    .title_transport = "LAYER   ROW   COL   STRESS RATE   WELL NO. COMPONENT CONCS",
    .dashes = 42,
    .dashes_transport = 61,
    .own_values = 1,
    .species_columns = true,
    .echo_format = "(1X,I5,I7,I6,G15.5,I7,200(2X,G12.4))",
    .label = "           WELLS",
    .flow_line = "(1X,'WELL',I8,'   LAYER',I5,'   ROW',I5,'   COL',I5,'   RATE',1P,G15.6)",
};

}  // namespace

void WEL1_ALLOCATE(SharedData& s, WellPackage& p) { define_list_package(s, p, WELL_KIND); }

void WEL1_READ_PERIOD(SharedData& s, WellPackage& p) { read_list_period(s, p, WELL_KIND); }

void WEL1_FORMULATE(SharedData& s, WellPackage& p) {
    const View<float> rhs = s.RHS();
    for_each_entry(s, p, [&](const ListEntry& e) {
        // The rate does not depend on the head, so only the right-hand side changes: a rate of 5
        // lowers it by 5.
        if (e.active) rhs(e.node) -= e.row(4);
    });
}

void WEL1_BUDGET(SharedData& s, WellPackage& p) {
    ListBudgetPass pass(s, p, WELL_KIND);
    if (p.count > 0) {
        pass.clear_buffer();
        pass.list_header(p.count);
        // Wells in inactive cells still go through the pass, with a flow of zero.
        for_each_entry(s, p, [&](const ListEntry& e) { pass.row_flow(e, e.active ? e.row(4) : 0.0f); });
    }
    pass.finish(p.count > 0);
}

}  // namespace pelorin

#include "boundaries/wel1.hpp"

namespace pelorin {
namespace {

const ListPackageKind WELL_KIND = {
    .id = "WEL1",
    .entry_name = "WELL",
    .maximum_name = "MXWELL",
    .count_name = "NWELLS",
    .slot = 2,
    .banner = "(1X,/1X,'WEL1 -- WELL PACKAGE, VERSION 5, 9/1/93',' INPUT READ FROM',I3)",
    .prompt = "INPUT FILE NAME FOR WELL (WEL) PACKAGE",
    .type = "WEL",
    .first_record_items = 5,
    .maximum_line = "(1X,'MAXIMUM OF',I5,' WELLS')",
    .cbc_recorded_line = "(1X,'CELL-BY-CELL FLOWS WILL BE RECORDED ON UNIT',I3)",
    .cbc_recorded_line_when_reading = false,
    .cbc_printed_line = "(1X,'CELL-BY-CELL FLOWS WILL BE PRINTED WHEN ICBCFL NOT 0')",
    .cbc_read_prompt = "BINARY FILE NAME TO READ WEL C-B-C FLO TERMS?",
    .cbc_save_prompt = "BINARY FILE NAME TO SAVE WEL C-B-C FLO TERMS?",
    .cbc_type = "CBW",
    .flux_recorded_line = "(1X,'CELL-BY-CELL FLUXES WILL BE RECORDED ON UNIT',I3)",
    .flux_printed_line = "(1X,'CELL-BY-CELL FLUXES WILL BE PRINTED WHEN ICCCFL NOT 0')",
    .flux_prompt = "BINARY FILE TO SAVE \"WEL\" C-B-C MASS FLUXES ?",
    .flux_type = "TBW",
    .free_format_line = "(' REST OF THE WELL FILE WILL',' BE READ IN FREE FORMAT')",
    .no_print_line = "(' PRINTING FROM THE WELL FILE',' WILL BE SUPPRESSED')",
    .aux_line = "(1X,'AUXILIARY WELL PARAMETER: ',A)",
    .options_before_file_lines = false,
    .elements_line = "(1X,I8,' ELEMENTS IN X ARRAY ARE USED FOR WELLS')",
    .total_line = "(1X,I10,' ELEMENTS OF X ARRAY USED')",
    .period_banner = "(1X,/1X,'WEL1 -- WELL PACKAGE, VERSION 5, 9/1/93',' INPUT READ FROM',I3)",
    .reuse_line = "(1X,/1X,'REUSING WELLS FROM LAST STRESS PERIOD')",
    .too_many_line = "(1X,/1X,'NWELLS(',I8,') IS GREATER THAN MXWELL(',I8,')')",
    .count_line = "(1X,/1X,10X,I8,' WELLS')",
    .title = "LAYER   ROW   COL   STRESS RATE   WELL NO.",
    .title_transport = "LAYER   ROW   COL   STRESS RATE   WELL NO. COMPONENT CONCS",
    .dashes = 42,
    .dashes_transport = 61,
    .own_values = 1,
    .datum_adjusted = {false, false, false},
    .transport_flow_column = false,
    .species_columns = true,
    .cbc_in_flow_column = false,
    .return_cell = false,
    .echo_format = "(1X,I5,I7,I6,G15.5,I7,200(2X,G12.4))",
    .echo_format_transport_aux = "(1X,I5,I7,I6,G15.5,I7,200(2X,G12.4))",
    .label = "           WELLS",
    .flow_line = "(1X,'WELL',I8,'   LAYER',I5,'   ROW',I5,'   COL',I5,'   RATE',1P,G15.6)",
};

}  // namespace

void WEL1_ALLOCATE(SharedData& s, WellPackage& p) { define_list_package(s, p, WELL_KIND); }

void WEL1_READ_PERIOD(SharedData& s, WellPackage& p) { read_list_period(s, p, WELL_KIND); }

void WEL1_FORMULATE(SharedData& s, WellPackage& p) {
    const View<float> rhs = s.RHS();
    const View<std::int32_t> ibound = s.IBOUND();
    for (int i = 1; i <= p.count; ++i) {
        const View<float> row = p.row(s, i);
        const ListCell c = list_cell(row);
        const auto n = static_cast<std::size_t>(s.node(c.layer, c.row, c.column));
        if (ibound(n) > 0) rhs(n) -= row(4);
    }
}

void WEL1_BUDGET(SharedData& s, WellPackage& p) {
    ListBudgetPass pass(s, p, WELL_KIND);
    if (p.count > 0) {
        pass.clear_buffer();
        pass.list_header(p.count);
        const View<std::int32_t> ibound = s.IBOUND();
        for (int i = 1; i <= p.count; ++i) {
            const View<float> row = p.row(s, i);
            const ListCell c = list_cell(row);
            float q = 0.0f;
            if (ibound(static_cast<std::size_t>(s.node(c.layer, c.row, c.column))) > 0) {
                q = row(4);
                pass.print_flow(i, c, q);
                pass.cell_flow(c, q);
            }
            pass.list_entry(c, q);
            pass.store_flow(row, q);
        }
    }
    pass.finish(p.count > 0);
}

}  // namespace pelorin

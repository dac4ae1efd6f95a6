/*
 * River reaches are handled as one kind of list package: the shared list engine defines, reads and
 * echoes the rows, and the code here supplies the flow law between river and cell. RIVER_KIND
 * carries the texts and row rules that define, period input and budget hand to the engine. The
 * formulation turns each active row into matrix terms, and the budget works out the same flow
 * again from the solved heads. Both take stage, conductance and bottom from row columns 4, 5 and
 * 6.
 */
#include "boundaries/riv1.hpp"

#include "basic/slots.hpp"

namespace pelorin {
namespace {

// The three own values are stage, conductance and bottom. Only the first and last are elevations,
// so only they are datum adjusted, and only the conductance has a domain check.
const ListPackageKind RIVER_KIND = {
    .id = "RIV1",
    .entry_name = "REACH",
    .maximum_name = "MXRIVR",
    .slot = slots::RIV,
    .banner = "(1X,/1X,'RIV1 -- RIVER PACKAGE, VERSION 1, 9/1/87',' INPUT READ FROM UNIT',I3)",
    .prompt = "INPUT FILE NAME FOR RIVER (RIV) PACKAGE",
    .type = "RIV",
    .maximum_line = "(1X,'MAXIMUM OF',I5,' RIVER NODES')",
    .cbc_printed_line = "(1X,'CELL-BY-CELL FLOWS WILL BE PRINTED')",
    .cbc_save_prompt = "BINARY FILE NAME TO SAVE RIV C-B-C FLO TERMS?",
    .cbc_type = "CRV",
    .flux_printed_line = "(1X,'CELL-BY-CELL FLUXES WILL BE PRINTED')",
    .flux_prompt = "BINARY FILE TO SAVE \"RIV\" C-B-C MASS FLUXES ?",
    .flux_type = "TRV",
    .free_format_line = "(' REST OF THE RIV FILE WILL',' BE READ IN FREE FORMAT')",
    .no_print_line = "(' PRINTING FROM THE RIV FILE',' WILL BE SUPPRESSED')",
    .aux_line = "(1X,'AUXILIARY RIVER PARAMETER: ',A)",
    .elements_line = "(1X,I8,' ELEMENTS IN X ARRAY ARE USED FOR RIVERS')",
    .total_line = "(1X,I8,' ELEMENTS OF X ARRAY USED')",
    .reuse_line = "(1X,/1X,'REUSING RIVER REACHES FROM LAST STRESS PERIOD')",
    .too_many_line = "(1X,/1X,'NRIVER(',I8,') IS GREATER THAN MXRIVR(',I8,')')",
    .count_line = "(1X,/1X,/,/,1X,I5,' RIVER REACHES')",
    .title = "LAYER   ROW   COL     STAGE   CONDUCTANCE   BOT. ELEV.  REACH NO.",
    .title_transport = "LAYER   ROW   COL     STAGE   CONDUCTANCE   BOT. ELEV.  REACH NO. COMPONENT CONCS",
    .dashes = 65,
    .dashes_transport = 81,
    .own_values = 3,
    .datum_adjusted = {true, false, true},
    .own_items = {nullptr, &riv1_items::CONDUCTANCE, nullptr},
    .transport_flow_column = true,
    .species_columns = true,
    .echo_format = "(1X,I8,I7,I6,G13.4,G12.4,G12.4,I8,200(2X,G16.5))",
    .echo_format_transport_aux = "(1X,I8,I7,I6,G13.4,G12.4,G12.4,I8,205(2X,G16.5))",
    .label = "   RIVER LEAKAGE",
    .flow_line = "(1X,'REACH',I8,'   LAYER',I5,'   ROW',I5,'   COL',I5,'   RATE',1P,G15.6)",
};

}  // namespace

void RIV1_ALLOCATE(SharedData& s, RiverPackage& p) { define_list_package(s, p, RIVER_KIND); }

void RIV1_READ_PERIOD(SharedData& s, RiverPackage& p) { read_list_period(s, p, RIVER_KIND); }

void RIV1_FORMULATE(SharedData& s, RiverPackage& p) {
    const View<float> hdiag = s.HDIAG();
    const View<float> rhs = s.RHS();
    const DoubleView hnew = s.HNEW();
    for_each_entry(s, p, [&](const ListEntry& e) {
        if (!e.active) return;
        const float stage = e.row(4);
        const float cond = e.row(5);
        const float bottom = e.row(6);
        // The unknown part -C h goes to the diagonal and the known part C HRIV moves to the right
        // side with its sign turned. With stage 10, bottom 8 and C 2, a head of 9 gives HDIAG -2
        // and RHS -20, a flow of 2. A head of 7 gives only RHS -4. At head 8 both branches mean a
        // flow of 4, so the switch causes no jump.
        if (static_cast<float>(hnew.get(e.node)) > bottom) {
            hdiag(e.node) -= cond;
            rhs(e.node) -= cond * stage;
        } else {
            rhs(e.node) -= cond * (stage - bottom);
        }
    });
}

void RIV1_BUDGET(SharedData& s, RiverPackage& p, int output_flag) {
    ListBudgetPass pass(s, p, RIVER_KIND, output_flag);
    // Written before the count is looked at: a period without reaches still
    // gives a compact record of 0 entries.
    pass.list_header(p.count);
    if (p.count > 0) {
        pass.clear_buffer();
        const DoubleView hnew = s.HNEW();
        for_each_entry(s, p, [&](const ListEntry& e) {
            double q = 0.0;
            if (e.active) {
                const float stage = e.row(4);
                const float cond = e.row(5);
                const float bottom = e.row(6);
                // The head is compared in 8 bytes here, in 4 bytes in the
                // formulation; products of two 4-byte values stay 4-byte.
                const double h = hnew.get(e.node);
                if (h > bottom)
                    q = static_cast<double>(stage * cond) - static_cast<double>(cond) * h;
                else
                    q = static_cast<double>(stage * cond - cond * bottom);
            }
            // Inactive reaches come here too, with q still 0.
            pass.row_flow(e, q);
        });
    }
    pass.finish(p.count > 0);
}

}  // namespace pelorin

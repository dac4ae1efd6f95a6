/*
 * Writes a step's flow output, with the multi-node-well heads placed between heads and drawdowns;
 * one printed count passes through these writers and finally tells close_step_output whether
 * anything was printed.
 */
#include "driver/flow_output.hpp"

#include "basic/bas5_output.hpp"
#include "basic/slots.hpp"
#include "boundaries/wl5.hpp"
#include "observations/nfb.hpp"

namespace pelorin {

void BAS5_OUTPUT(SharedData& s) {
    int printed = 0;
    write_failed_to_converge_note(s);
    if (s.IHDDFL != 0) {
        output_step_heads(s, printed);
        if (s.iunit(slots::WL5) >= 1) WL5_SAVE_HEADS(s, printed);
        output_step_drawdowns(s, printed);
        if (s.NODAL_BALANCE_FLAG != 0) NFB_SAVE(s);
    }
    close_step_output(s, printed);
}

void BAS5_OUTPUT_WITHOUT_SOLUTION(SharedData& s) {
    if (s.ISS == 0 || s.RUN_MODE == 2) return;
    if (s.IHDDFL == 0 && s.IBUDFL == 0) return;
    BAS5_OUTPUT(s);
}

}  // namespace pelorin

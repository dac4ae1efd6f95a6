// The saturation convergence test writes its summaries, so it lives apart
// from the update, which never prints.
#include "aquifer/bcf4_saturation.hpp"
#include "basic/reports.hpp"
#include "utilities/fortran_io.hpp"
#include "utilities/helpers.hpp"

namespace pelorin {

// Leaves the whole decision to saturation_convergence_reached and adds only the effects of a yes,
// so a refused test changes no argument and prints nothing.
void BCF4_SATURATION_CONVERGENCE(std::span<const float> gw_change, std::span<const std::int32_t> gw_location,
                                 int KITER, int MXITER, int LIST_UNIT, int& CONVERGED_FLAG,
                                 double MAX_SATURATION_CHANGE, std::span<const float> olf_change,
                                 std::span<const std::int32_t> olf_node, std::span<const float> chf_change,
                                 std::span<const std::int32_t> chf_node, int MXCHN, int OLF_NODE_COUNT,
                                 float HCLOSE) {
    if (!saturation_convergence_reached(KITER, CONVERGED_FLAG, MAX_SATURATION_CHANGE, gw_change, olf_change,
                                        chf_change, MXCHN, OLF_NODE_COUNT, HCLOSE)) {
        return;
    }
    // CONVERGED_FLAG is the caller's own variable. Once it is 1 the test above refuses, so a
    // second call in the same pass does not repeat the reports.
    CONVERGED_FLAG = 1;
    UTIL_PRINT_MAX_HEAD_CHANGES(gw_change, gw_location, KITER, LIST_UNIT);
    // Called even when a surface domain has no nodes; the two node counts go along to tell the
    // printer which domains exist.
    UTIL_PRINT_SURFACE_HEAD_CHANGE(olf_change, olf_node, chf_change, chf_node, KITER, MXITER, LIST_UNIT, MXCHN,
                                   OLF_NODE_COUNT);
    fio::write_list(0, MAX_SATURATION_CHANGE, "SATURATION CAUSED CONVERGENCE");
}

}  // namespace pelorin

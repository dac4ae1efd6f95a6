#pragma once
// The nodal flux balance: at every head-output step the net flow into each
// node of the global system (plane 1 of ALISTMB, the absolute error) and its
// ratio to the sum of the flow magnitudes through the node (the relative
// error, in percent) go to the nodal flux-balance file, domain by domain.
// The file and ALISTMB are set up by the adaptive time-step input; every
// budget routine fills ALISTMB through the helpers of basic/budget.hpp.
#include <functional>
#include <string_view>

#include "basic/shared_data.hpp"

namespace pelorin {

// Called by the basic model's output when IHDDFL and NODAL_BALANCE_FLAG are
// not 0. On NODAL_BALANCE_UNIT, as layer-array record pairs: one
// "       ABS ERROR" record per layer (NCOL x NROW, layers 1..NLAY), then
// "   OLF ABS ERROR" (NCOL x NROW, layer 1) with overland nodes,
// "   CHF ABS ERROR" (MXCHN x 1) with channel nodes and "  FWL5 ABS ERROR"
// (WL5_NODE_COUNT x 1) while slot WL5 is on; then the same records of the
// relative errors 100 ALISTMB(n,1) / max(1e-10, ALISTMB(n,2)) under the
// "REL ERROR" labels. The subsurface and overland records pass through
// BUFF. `allocation_fails` stands in for the allocator of the well-node
// scratch in tests of the failure path; it is empty in a run.
void NFB_SAVE(SharedData& s, const std::function<bool(std::string_view)>& allocation_fails = {});

}  // namespace pelorin

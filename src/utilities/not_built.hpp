#pragma once
// Entry points of packages whose subsystem is not part of this build.
//
// A package that the name file switches on but that this build cannot
// simulate stops the run at its define step, before anything is read of its
// input, so a build never runs a model it cannot simulate. Its later entry
// points cannot be reached once the define step has stopped; should one be
// reached all the same (a package whose define and read steps are built but
// whose later steps are not), it stops the run in the same way.
#include <string_view>

#include "basic/shared_data.hpp"

namespace pelorin {

// Writes " <what> IS NOT AVAILABLE IN THIS BUILD" on the listing and stops the
// run with the input-error status. `what` names the package ("LAK2 -- LAKE
// PACKAGE") or the entry point ("LAK2_FORMULATE").
[[noreturn]] void stop_not_available(const SharedData& s, std::string_view what);

}  // namespace pelorin

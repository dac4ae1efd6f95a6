// A transient stress period needs the storage arrays, which a flow package
// defined steady-state never reserved: such a period stops the run.
#include "aquifer/bcf4.hpp"

#include <string>

#include "basic/slots.hpp"
#include "utilities/fortran_io.hpp"
#include "utilities/input_checks.hpp"

namespace pelorin {

void BCF4_CHECK_PERIOD_TRANSIENT(const SharedData& s, std::string_view place) {
    if (s.ISS != 0 || s.FLOW_DEFINED_STEADY == 0) return;
    // The flow package that is on: block-centred, or general finite-difference.
    const std::string name = s.iunit(slots::GFD) >= 1 ? "GFD" : "BCF";
    refuse_input_layout(s.LIST_UNIT, place,
                        "(1X,/1X,'TRANSIENT STRESS PERIOD',I6,' IS NOT ALLOWED: THE ',A,' PACKAGE WAS DEFINED',"
                        "' STEADY-STATE (ISS NONZERO)',/1X,'AND HAS NO STORAGE ARRAYS.  SET ISS TO 0 IN',"
                        "' THE ',A,' PACKAGE.  STOPPING!')",
                        s.KPER, name, name);
}

}  // namespace pelorin

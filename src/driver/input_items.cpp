#include "driver/input_items.hpp"

#include <vector>

#include "channel/chf1.hpp"
#include "chemistry/rct1.hpp"
#include "chemistry/slc.hpp"
#include "landuse/ipt1.hpp"
#include "landuse/lup1.hpp"
#include "solvers/pcg2.hpp"
#include "solvers/solver_items.hpp"
#include "streams/reach_list_checks.hpp"
#include "streams/str1/str1.hpp"
#include "transport/tra1.hpp"

namespace pelorin {

std::span<const PackageInputItems> ALL_INPUT_ITEMS() {
    // One row per package whose reader checks its items, in the order of
    // the packages' slots: the file type and the package's own table
    // (`<package>_items::ALL` in the package's header).
    static const std::vector<PackageInputItems> tables = {
        {"SIP", sip1_items::ALL},
        {"DE4", de45_items::ALL},
        {"SOR", sor1_items::ALL},
        {"STR", str1_items::ALL},
        {"PG2", pcg2_items::ALL},
        {"BTN", tra1_items::ALL},
        {"CHF", chf1_items::ALL},
        {"IPT", ipt1_items::ALL},
        {"RCT", rct1_items::ALL},
        {"SLC", slc_items::ALL},
        {"LMG", samg_items::ALL},
        {"SFR", sfr_items::ALL},
        {"LUP", lup1_items::ALL},
    };
    return tables;
}

}  // namespace pelorin

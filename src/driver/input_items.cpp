#include "driver/input_items.hpp"

#include <vector>

#include "boundaries/drn1.hpp"
#include "boundaries/et2.hpp"
#include "boundaries/evt1.hpp"
#include "boundaries/fhb1.hpp"
#include "boundaries/fwl4.hpp"
#include "boundaries/ghb1.hpp"
#include "boundaries/res1.hpp"
#include "boundaries/riv1.hpp"
#include "boundaries/rsf4.hpp"
#include "boundaries/wl5.hpp"
#include "overland/ifl1.hpp"
#include "overland/olf1.hpp"

namespace pelorin {

std::span<const PackageInputItems> ALL_INPUT_ITEMS() {
    // One row per package whose reader checks its items, in the order of
    // the packages' slots: the file type and the package's own table
    // (`<package>_items::ALL` in the package's header).
    static const std::vector<PackageInputItems> tables = {
        // Boundary and well packages, overland flow and infiltration (WEL
        // and CHD have no item with a bound).
        {"DRN", drn1_items::ALL},
        {"RIV", riv1_items::ALL},
        {"EVT", evt1_items::ALL},
        {"GHB", ghb1_items::ALL},
        {"RCH", rsf4_items::ALL},
        {"FWL", fwl4_items::ALL},
        {"OLF", olf1_items::ALL},
        {"PRL", ifl1_items::ALL},
        {"FHB", fhb1_items::ALL},
        {"RES", res1_items::ALL},
        {"WL5", wl5_items::ALL},
        {"ET2", et2_items::ALL},
    };
    return tables;
}

}  // namespace pelorin

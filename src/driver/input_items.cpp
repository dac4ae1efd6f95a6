#include "driver/input_items.hpp"

#include <vector>

#include "aquifer/bcf4.hpp"
#include "aquifer/gfd1.hpp"
#include "aquifer/hfb1.hpp"
#include "aquifer/ibs1.hpp"
#include "aquifer/sub1.hpp"
#include "aquifer/tmp1.hpp"
#include "basic/bas5.hpp"

namespace pelorin {

std::span<const PackageInputItems> ALL_INPUT_ITEMS() {
    // One row per package whose reader checks its items, in the order of
    // the packages' slots: the file type and the package's own table
    // (`<package>_items::ALL` in the package's header).
    static const std::vector<PackageInputItems> tables = {
        // The basic file and the subsurface flow packages.
        {"BAS", bas5_items::ALL},
        {"BCF", bcf4_items::ALL},
        {"HFB", hfb1_items::ALL},
        {"IBS", ibs1_items::ALL},
        {"GFD", gfd1_items::ALL},
        {"SUB", sub1_items::ALL},
        {"TMP", tmp1_items::ALL},
    };
    return tables;
}

}  // namespace pelorin

#include "driver/input_items.hpp"

#include <vector>

namespace pelorin {

std::span<const PackageInputItems> ALL_INPUT_ITEMS() {
    // One row per package whose reader checks its items, in the order of
    // the packages' slots: the file type and the package's own table
    // (`<package>_items::ALL` in the package's header).
    static const std::vector<PackageInputItems> tables = {
    };
    return tables;
}

}  // namespace pelorin

#include "driver/input_items.hpp"

#include <array>

namespace pelorin {

namespace {

// One row per package whose reader checks its items: the file type and the
// package's table (`<package>_items::ALL` in the package's header).
constexpr std::array<PackageInputItems, 0> TABLES{};

}  // namespace

std::span<const PackageInputItems> ALL_INPUT_ITEMS() { return TABLES; }

}  // namespace pelorin

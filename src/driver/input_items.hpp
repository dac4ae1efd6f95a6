#pragma once
// Every package's table of input items with a physical domain, under the
// file type of its name-file entry: the list the readers check their values
// against (each package keeps its own table in its header) gathered in one
// place, so that the input guide's ranges can be checked against it.
#include <span>
#include <string_view>

#include "utilities/input_checks.hpp"

namespace pelorin {

struct PackageInputItems {
    std::string_view file_type;          // as in the name file: "BCF", "PG2", ...
    std::span<const InputItem> items;    // the package's own table
};

// The tables in the order of the packages' slots.
std::span<const PackageInputItems> ALL_INPUT_ITEMS();

}  // namespace pelorin

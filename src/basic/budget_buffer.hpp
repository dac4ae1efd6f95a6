#pragma once
// The work buffer of a package's full-grid cell-by-cell records: BUFF over
// the grid cleared, and saved by UBUDSV with the step's numbers and times.
#include <string_view>

#include "basic/shared_data.hpp"

namespace pelorin {

void clear_budget_buffer(SharedData& s);
void save_budget_buffer(SharedData& s, std::string_view label, int unit);

}  // namespace pelorin

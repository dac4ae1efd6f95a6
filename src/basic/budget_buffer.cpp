/*
 * Zeroes the shared work buffer and writes it out as one full-grid record; clearing it before a
 * term is filled makes the untouched cells save as 0.
 */
#include "basic/budget_buffer.hpp"

#include <algorithm>
#include <span>

#include "utilities/budget_records.hpp"

namespace pelorin {

void clear_budget_buffer(SharedData& s) {
    const View<float> buff = s.BUFF();
    std::fill(buff.begin(), buff.end(), 0.0f);
}

void save_budget_buffer(SharedData& s, std::string_view label, int unit) {
    const View<float> buff = s.BUFF();
    UBUDSV(s, s.KSTP, s.KPER, label, unit, std::span<const float>(buff.data(), buff.size()), s.NCOL, s.NROW, s.NLAY,
           s.LIST_UNIT, s.PERTIM, s.TOTIM);
}

}  // namespace pelorin

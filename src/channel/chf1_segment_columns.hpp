#pragma once
// The section types of the segment property table SEGPROP, whose eleven
// columns CHF_SEG_* are given beside the table in the shared data
// (basic/shared_data.hpp). The two sides of each channel structure
// (ChannelPackage::STRCHNL) use the same columns.
#include "basic/shared_data.hpp"

namespace pelorin {

// Section types, column 1 truncated to an integer.
enum : int {
    CHF_SECTION_TRAPEZOID = 0,
    CHF_SECTION_RECTANGLE = 1,
    CHF_SECTION_PIPE = 2,
    CHF_SECTION_TABULATED = 3,
    CHF_SECTION_WATER_BODY = 4,
};

}  // namespace pelorin

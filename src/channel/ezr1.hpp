#pragma once
// The keyword rule translator: structure definitions (a name for the
// structure on a reach and cross-section), work-shift lines and keyword
// rules of the keyword file (unit LUEASY) become the numeric rule file
// (unit LURULE) that RUL1_READ_STATIC reads. A keyword file without a
// readable first line leaves the numeric file as it is.
#include "basic/shared_data.hpp"

namespace pelorin {

struct ChannelPackage;

// Translates the whole keyword file. The numeric file is written only when
// the whole translation succeeds, and is left rewound at its start.
void EZR1_TRANSLATE(SharedData& s, ChannelPackage& p);

}  // namespace pelorin

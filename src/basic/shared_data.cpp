/*
 * Defines the table of package names that belongs to the IUNIT slots.
 */
#include "basic/shared_data.hpp"

namespace pelorin {

// Order matters, since position stands for the slot: "OC  " sits at index 11. Names are padded to
// four characters, and blank entries fill the remaining places.
const std::array<const char*, IUNIT_SLOTS> PACKAGE_NAME_TABLE = {
    "BCF ", "WEL ", "DRN ", "RIV ", "EVT ", "TLK ", "GHB ", "RCH ", "SIP ", "DE4 ",
    "SOR ", "OC  ", "PG4 ", "STR ", "PG2 ", "HFB ", "BTN ", "LAK ", "IBS ", "CHD ",
    "FWL ", "ATO ", "PCN ", "HCN ", "OLF ", "CHF ", "PRL ", "OBS ", "GFD ", "FHB ",
    "IPT ", "RCT ", "SLC ", "LMG ", "PG5 ", "RES ", "WL5 ", "SFR ", "LK3 ", "GAG ",
    "ET2 ", "LUP ", "SUB ", "ZNB ", "CFP ", "TMP ", "    ", "    ", "    ", "    ",
    "    ", "    ", "    ", "    ", "    ", "    ", "    ", "    ", "    ", "    ",
};

}  // namespace pelorin

/*
 * Gathers the input-item tables that the packages keep in their own headers into one list, pairing
 * each with its file type. The list is built once, on the first call, and later calls return a
 * view of the same rows. It holds only views, so the items themselves stay with their packages and
 * a changed bound shows up here without an edit.
 */
#include "driver/input_items.hpp"

#include <vector>

#include "aquifer/bcf4.hpp"
#include "aquifer/gfd1.hpp"
#include "aquifer/hfb1.hpp"
#include "aquifer/ibs1.hpp"
#include "aquifer/sub1.hpp"
#include "aquifer/tmp1.hpp"
#include "basic/bas5.hpp"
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
#include "channel/chf1.hpp"
#include "chemistry/rct1.hpp"
#include "chemistry/slc.hpp"
#include "conduits/cfp1.hpp"
#include "landuse/ipt1.hpp"
#include "lakes/lak2/lak2.hpp"
#include "lakes/lak3/lak3.hpp"
#include "landuse/lup1.hpp"
#include "overland/ifl1.hpp"
#include "overland/olf1.hpp"
#include "solvers/pcg2.hpp"
#include "solvers/solver_items.hpp"
#include "streams/sfr_items.hpp"
#include "streams/str1/str1.hpp"
#include "transport/tra1.hpp"

namespace pelorin {

// A package whose table has no row here is absent from the list, so a new table needs both its
// header above and a row at its slot's place. The file type need not resemble the namespace: the
// BTN row takes its items from tra1_items, and PRL from ifl1_items.
std::span<const PackageInputItems> ALL_INPUT_ITEMS() {
    // One row per package whose reader checks its items, in the order of
    // the packages' slots: the file type and the package's own table
    // (`<package>_items::ALL` in the package's header).
    static const std::vector<PackageInputItems> tables = {
        // WEL and CHD have no item with a bound.
        {"BAS", bas5_items::ALL},
        {"BCF", bcf4_items::ALL},
        {"DRN", drn1_items::ALL},
        {"RIV", riv1_items::ALL},
        {"EVT", evt1_items::ALL},
        {"GHB", ghb1_items::ALL},
        {"RCH", rsf4_items::ALL},
        {"SIP", sip1_items::ALL},
        {"DE4", de45_items::ALL},
        {"SOR", sor1_items::ALL},
        {"STR", str1_items::ALL},
        {"PG2", pcg2_items::ALL},
        {"HFB", hfb1_items::ALL},
        {"BTN", tra1_items::ALL},
        {"LAK", lak2_items::ALL},
        {"IBS", ibs1_items::ALL},
        {"FWL", fwl4_items::ALL},
        {"OLF", olf1_items::ALL},
        {"CHF", chf1_items::ALL},
        {"PRL", ifl1_items::ALL},
        {"GFD", gfd1_items::ALL},
        {"FHB", fhb1_items::ALL},
        {"IPT", ipt1_items::ALL},
        {"RCT", rct1_items::ALL},
        {"SLC", slc_items::ALL},
        {"LMG", samg_items::ALL},
        {"RES", res1_items::ALL},
        {"WL5", wl5_items::ALL},
        {"SFR", sfr_items::ALL},
        {"LK3", lak3_items::ALL},
        {"ET2", et2_items::ALL},
        {"LUP", lup1_items::ALL},
        {"SUB", sub1_items::ALL},
        {"CFP", cfp1_items::ALL},
        {"TMP", tmp1_items::ALL},
    };
    // The span points into the vector, so the vector has to be static: a local one would be
    // destroyed on return and leave the caller with a dangling view.
    return tables;
}

}  // namespace pelorin

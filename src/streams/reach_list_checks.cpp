/*
 * Tests the order of a reach list record by record, then reports reaches whose cells are
 * fixed-head or inactive. The numbering check is called once per record, in list order, with one
 * ReachNumbering carried from call to call. The cell check runs over the finished list and the
 * IBOUND array and writes its findings to the listing, leaving the reaches as they are.
 */
#include "streams/reach_list_checks.hpp"

#include <string>

#include "boundaries/list_package.hpp"

namespace pelorin {

// After segment 1 reach 3 the counter holds 1 and 3. A record 2, 1 moves it to 2 and 0 and passes,
// as 1 is 0 + 1. A record 3, 1 also moves it to 2 only and is refused, and so is a return from
// segment 2 to segment 1.
void check_reach_numbering(const SharedData& s, ReachNumbering& n, int segment, int reach, std::string_view place) {
    if (segment < 1 || segment > s.stream_lake.NSS)
        refuse_layout(s, place, "(A)", std::string(" SEGMENT MUST BE GREATER THAN 0 AND LESS THAN NSS"));
    if (segment != n.segment) {
        n.segment += 1;
        n.reach = 0;
        if (segment != n.segment)
            refuse_layout(s, place, "(A)", std::string(" SEGMENTS MUST BE IN ORDER FROM 1 THROUGH NSS"));
    }
    if (reach != n.reach + 1)
        refuse_layout(s, place, "(A,/A)", std::string(" EACH SEGMENT MUST START WITH REACH 1, AND"),
                      std::string(" REACHES MUST BE NUMBERED CONSECUTIVELY"));
    n.reach = reach;
}

void warn_reach_cells(SharedData& s, ReachArrays& r, ReachWarningLayout layout) {
    const bool older = layout == ReachWarningLayout::older;
    // The older layout ends the fixed-head and count warnings with an
    // empty line and indents the IBOUND line of the first inactive cell.
    const std::string end = older ? ",/" : "";
    const std::string indent = older ? "1X," : "";
    const View<std::int32_t> ibound = s.IBOUND();
    int inactive = 0;
    for (int l = 1; l <= r.count; ++l) {
        const int layer = r.cell(1, l), row = r.cell(2, l), column = r.cell(3, l);
        // A negative IBOUND means fixed head and 0 inactive; a positive value draws no message.
        const int value = ibound(static_cast<std::size_t>(s.node(layer, row, column)));
        const int segment = r.cell(4, l), reach = r.cell(5, l);
        if (value < 0) {
            write_listing(s,
                          "(/1X,'*** WARNING *** STREAM SEGMENT ',I4,' REACH NO. ',I4,' IS CONNECTED TO A CONSTANT "
                          "HEAD CELL.',/1X,'IBOUND ARRAY VALUE IS ',I4,' AT LAYER ',I4,'; ROW ',I4,'; COLUMN ',I4,'.',"
                          "/1X,'NO STREAM LEAKAGE WILL BE ALLOWED-- SUGGEST REMOVING STREAM REACH FROM CELL OR "
                          "CHANGE CELL TO VARIABLE HEAD.'" + end + ")",
                          segment, reach, value, layer, row, column);
        } else if (value == 0) {
            // Counts each inactive reach but prints the cell of the first only; the total picks
            // the wording after the loop.
            if (++inactive == 1) {
                write_listing(s,
                              "(/1X,'*** WARNING *** FIRST OCCURRENCE WHERE A STREAM REACH IS ASSIGNED TO AN "
                              "INACTIVE CELL IS SEGMENT ',I4,' REACH NO.',I4,/" + indent + "' IBOUND ARRAY VALUE IS ',I4,"
                              "' AT LAYER ',I4,'; ROW ',I4,'; COLUMN ',I4,'.')",
                              segment, reach, value, layer, row, column);
            }
        }
    }
    // With no inactive reach neither closing message is written.
    if (inactive == 1) {
        write_listing(s, "(/1X,'*** WARNING *** ONLY 1 STREAM REACH WAS ASSIGNED TO A CELL WHERE THE IBOUND ARRAY "
                         "WAS ZERO.',/1X,'PROGRAM SEARCHES FOR UPPERMOST ACTIVE CELL IN VERTICAL COLUMN,IF ALL CELLS "
                         "ARE INACTIVE, STREAM LEAKAGE WILL NOT BE ALLOWED. '" + end + ")");
    } else if (inactive > 1) {
        write_listing(s, "(/1X,'*** WARNING *** A TOTAL OF ',I5,'STREAM REACHES WERE ASSIGNED TO CELLS WHERE THE "
                         "IBOUND ARRAY WAS ZERO.',/1X,'PROGRAM SEARCHES FOR UPPERMOST ACTIVE CELL IN VERTICAL COLUMN "
                         "FOR ALL OCCURRENCES.',/1X,'IF ALL CELLS IN A VERTICAL COLUMN ARE INACTIVE, STREAM LEAKAGE "
                         "WILL NOT BE ALLOWED FOR ASSOCIATED STREAM REACH. '" + end + ")",
                      inactive);
    }
}

}  // namespace pelorin

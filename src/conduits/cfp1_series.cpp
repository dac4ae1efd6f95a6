// The node and tube time-series files "NODEnnnn.OUT" and "TUBEnnnn.OUT"
// (see cfp1_budget.hpp). The k-th chosen node writes on unit 200 + k, the
// k-th chosen tube on 200 + (chosen nodes) + k; each file opens in the step
// of its first record and stays open until the run ends.
#include <cmath>
#include <cstdio>
#include <string>

#include "conduits/cfp1_budget.hpp"
#include "conduits/cfp1_lines.hpp"
#include "utilities/fortran_io.hpp"
#include "utilities/opener.hpp"

namespace pelorin {
namespace cfp1_series_detail {

constexpr int FIRST_SERIES_UNIT = 200;

constexpr const char* NODE_HEADER =
    "('   TOTIM (T)       HCON',10X,'QDIR',10X,'QMAT',9X,'QTUB1',9X,'QTUB2',9X,'QTUB3',9X,'QTUB4',9X,'QTUB5',9X,"
    "'QTUB6',9X,'NSTOR',10X,'QFIX')";
constexpr const char* TUBE_HEADER = "('   TOTIM (T)     FLOWRATE     DIAM.         RE')";

std::string series_name(const char* kind, int number) {
    return std::string(kind) + fio::format("(I4.4)", static_cast<std::int32_t>(number)) + ".OUT";
}

// Opens a series file on its unit, which is entered in the unit table first
// (a unit in use stops the run). False when the file cannot be opened: the
// listing says so.
bool open_series(SharedData& s, int unit, const std::string& name, const char* header) {
    UTIL_GUARD_UNIT(s, name, unit);
    if (!fio::open(unit, name, fio::Form::Formatted, fio::Status::Replace)) {
        conduit_lines::list_free(s, "ERROR WHILE OPENING UNIT", static_cast<std::int32_t>(unit), " (TS1OUT)!");
        return false;
    }
    conduit_lines::list_text(s, "TIME SERIES OUTPUT IN FILE " + name);
    fio::check_write(fio::write(unit, header));
    return true;
}

}  // namespace cfp1_series_detail

void TS1OUT(SharedData& s, ConduitData& c) {
    using namespace cfp1_series_detail;
    if (!c.output_control) return;
    ConduitOutputControl& oc = *c.output_control;
    int chosen_nodes = 0;
    for (int n = 1; n <= c.MXNODE; ++n) chosen_nodes += oc.NODE_TS_FLAG(n) != 0 ? 1 : 0;

    if (c.TS_NODE_STEP == oc.NOTSNO) {
        c.TS_NODE_STEP = 0;
        int k = 0;
        for (int n = 1; n <= c.MXNODE; ++n) {
            if (oc.NODE_TS_FLAG(n) == 0) continue;
            const int unit = FIRST_SERIES_UNIT + ++k;
            if (oc.NODE_TS_FLAG(n) > 0) {
                oc.NODE_TS_FLAG(n) = -1;
                if (!open_series(s, unit, series_name("NODE", n), NODE_HEADER)) return;
            }
            // The records of a file that could not be opened are dropped.
            if (!fio::is_connected(unit)) continue;
            fio::check_write(fio::write(unit, "(F14.0,F14.8,10G14.6)", s.TOTIM, shown_head(s, c, n), c.QDIR(n),
                                        0.0 - c.QMAT(n), c.QTUB(n, 1), c.QTUB(n, 2), c.QTUB(n, 3), c.QTUB(n, 4),
                                        c.QTUB(n, 5), c.QTUB(n, 6), c.NSTOR(n), c.QFIX(n)));
        }
    }
    if (c.TS_TUBE_STEP == oc.NOTSTU) {
        c.TS_TUBE_STEP = 0;
        int k = 0;
        for (int t = 1; t <= c.MXTUBE; ++t) {
            if (oc.TUBE_TS_FLAG(t) == 0) continue;
            const int unit = FIRST_SERIES_UNIT + chosen_nodes + ++k;
            if (oc.TUBE_TS_FLAG(t) > 0) {
                oc.TUBE_TS_FLAG(t) = -1;
                if (!open_series(s, unit, series_name("TUBE", t), TUBE_HEADER)) return;
            }
            if (!fio::is_connected(unit)) continue;
            fio::check_write(fio::write(unit, "(F14.0,1X,3G13.5)", s.TOTIM, std::fabs(c.TUBE_FLOW(t, 1)),
                                        c.TUBE_DATA(t, 2), c.TUBE_RE(t)));
        }
    }
}

}  // namespace pelorin

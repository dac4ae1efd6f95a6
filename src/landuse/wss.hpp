#pragma once
// Water-supply systems: each system draws water from a set of extraction
// points (nodes of the global order) and from imported water, loses part
// of it to indoor use (lost, or reapplied at listed nodes as fractions or
// volumetric rates) and spreads the outdoor part over the cells it serves,
// shared among their land-use types by duty factor times land-use area. In
// transport runs the water carries solute. The input follows the land-use
// records (or stands in a file of its own) and is read once; at the start
// of every attempt the land-use advance brings the duty factors, the table
// values and, when a duty factor changed, the served areas up to date.
//
// Arrays are first index fastest, all indices 1-based in the accessors.
// w is a system, u a land-use type, k a species, j a reapplication node.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "basic/shared_data.hpp"

namespace pelorin {

struct WaterSupplyPackage {
    // Option record, normalised.
    int NWSS = 0;
    int NINDXWSS = 0;
    int NWSSTIM = 0;
    int NCYWSS = 0;
    int IMPWSS = 0, IMPWSSC = 0;
    int ILOSWSSD = 0, ILOSWSSF = 0, NLOSWSSTIM = 0;
    int ICBWSS = 0, ITHTWSS = 0, ICCWSS = 0;
    int LADDMOUT = 0;
    int NREAPPLY = 0, NREAPPLYTIM = 0;
    int LADDMIN = 0;
    int WSS_CYCLE_BY_PERIOD_FLAG = 0;   // 1: cycle entries are stress periods
    int WSS_REAPPLY_RATES_FLAG = 0;     // 1: reapplication tables hold volumetric rates

    // Counts taken from elsewhere, and derived.
    int NTLUC = 0;
    int species = 0;                    // NSPECI of a transport run, 0 in a flow run
    int NENTOT = 0;

    std::vector<std::int32_t> NEN;            // NWSS
    std::vector<std::int32_t> INDXWSS;        // NCOL x NROW x NINDXWSS
    std::vector<double> TWSS;                 // NWSSTIM
    std::vector<double> CYCTIMWSS;            // NCYWSS (cycle by time)
    std::vector<std::int32_t> ICYCTIMWSS;     // NCYWSS (cycle by period)
    std::vector<float> DUTYFACT;              // NCYWSS x NTLUC x NWSS
    std::vector<float> DUTYFAC, DUTYFRAC, AREATOT;   // NTLUC x NWSS
    std::vector<float> FTOTLUC;               // NCOL x NROW x NTLUC x NINDXWSS
    std::vector<float> DUTYFACIT;             // NCYWSS x NTLUC x NWSS (ILOSWSSD > 0)
    std::vector<float> DUTYFACI, DUTYFRACI;   // NTLUC x NWSS (ILOSWSSD > 0)
    std::vector<double> TIMLOSWSS;            // NLOSWSSTIM
    std::vector<float> FRACLOSWSST;           // NLOSWSSTIM x NWSS (ILOSWSSF > 0)
    std::vector<float> FRACLOSWSS;            // NWSS (ILOSWSSF > 0)
    std::vector<std::int32_t> IADDMOUT;       // NWSS
    std::vector<float> QLUC;                  // NTLUC x NWSS
    std::vector<float> QINSIDE, QINDF;        // NWSS
    std::vector<float> CADDMOT;               // NLOSWSSTIM x NTLUC x NWSS x NSPECI
    std::vector<float> CADDMO;                // NTLUC x NWSS x NSPECI
    std::vector<std::int32_t> NDREAPPLY;      // NREAPPLY
    std::vector<double> TREAPPLY;             // NREAPPLYTIM
    std::vector<float> FREAPPLYFT, FREAPPLYDFT;   // NREAPPLYTIM x NREAPPLY x NWSS
    std::vector<float> FREAPPLYF, FREAPPLYDF;     // NREAPPLY x NWSS
    std::vector<float> QREAPPLY;              // NREAPPLY x NWSS (transport)
    std::vector<float> QSUMINWSS;             // NWSS
    std::vector<std::int32_t> IADDMIN;        // NWSS
    std::vector<float> CADDMIT;               // NREAPPLYTIM x NWSS x NSPECI (LADDMIN 1)
    std::vector<float> CADDMI;                // NWSS x NSPECI
    std::vector<float> CADDMNT;               // NREAPPLYTIM x NWSS x NREAPPLY x NSPECI (LADDMIN 2, 3)
    std::vector<float> CADDMN;                // NWSS x NREAPPLY x NSPECI
    std::vector<float> CNOTEXCDT;             // NREAPPLYTIM x NWSS x NREAPPLY x NSPECI (LADDMIN 3)
    std::vector<float> CNOTEXCD;              // NWSS x NREAPPLY x NSPECI
    std::vector<std::int32_t> IWELWSS;        // NENTOT
    std::vector<float> QWSST;                 // NWSSTIM x (NWSS + NENTOT)
    std::vector<float> QWSS;                  // NWSS + NENTOT
    std::vector<float> CWSST;                 // NWSSTIM x NWSS x NSPECI (transport)
    std::vector<float> CWSS;                  // NWSS x NSPECI
    std::vector<float> QWSSFIN;               // NENTOT + NWSS (transport)
    std::vector<float> QLUCNOD;               // NCOL x NROW x NINDXWSS (transport)
    std::vector<double> COUTWSS;              // NWSS x NSPECI (transport)

    // Where the records that later checks refuse were read ("File m.lup,
    // line 7"; empty for arrays laid out without a file): the control record
    // of each zone array, the record of each extraction node (NENTOT) and
    // the reapplication node record.
    std::vector<std::string> zone_places;
    std::vector<std::string> point_places;
    std::string reapply_place;

    int WSS_CYCLE_INDEX = 0;        // cycle entry in force, 0 before the first update
    int WSS_DUTY_CHANGED_FLAG = 0;  // a duty factor in force changed in the latest update

    // Stands in for the allocator in tests of the failure path (empty in a run).
    std::function<bool(std::string_view)> allocation_fails;

    // First QWSST column of system w (1-based): its NEN(w) extraction
    // points, then its imported water.
    int first_column(int w) const;
    // The place of zone array z (1-based) and of the extraction node at
    // IWELWSS position k (1-based); empty when it was not read from a file.
    std::string_view zone_place(int z) const;
    std::string_view point_place(int k) const;
};

// Read pass, from LUP1_READ_STATIC: every record of the water-supply input
// on `unit`, echoed on the listing; creates every array. NTLUC of the
// land-use package; WSS_SYSTEM_COUNT := NWSS.
void WSS_READ_STATIC(SharedData& s, WaterSupplyPackage& p, int unit, int NTLUC);

// Start of every attempt (TOTIM the end of the step): the cycle entry, the
// outdoor and indoor duty factors of that entry (WSS_DUTY_CHANGED_FLAG 1
// when one changed), the step means of every time table and their next
// change times in entries 3, 5, 6 and 7 of `next_times`.
void WSS_UPDATE_DUTY(SharedData& s, WaterSupplyPackage& p, std::array<double, 10>& next_times);

// The served areas AREATOT, the cell shares FTOTLUC and the duty fractions
// from the land-use fractions in force (NCOL x NROW x NTLUC). Stops at a
// zone entry above NWSS.
void WSS_CHECK_ZONES(SharedData& s, WaterSupplyPackage& p, std::span<const float> fractions);

}  // namespace pelorin

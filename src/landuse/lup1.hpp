#pragma once
// Land-use change: every surface column is a mixture of up to NTLUC land-use
// types whose fractions change in time. Each type carries values of up to
// nine surface properties of the overland-flow and interception packages;
// at the start of every attempt of a time step the package brings the
// fractions to the end of the step (from a window of three fraction
// records, with no, linear or step-wise interpolation) and writes the
// fraction-weighted means into the arrays of those packages: overland
// roughness, bed leakance, rill and obstruction heights (with the friction
// coefficients recomputed, the channel banks kept above the raised floors
// and the change of stored surface water reported), the canopy storage
// parameter, the leaf area index, the crop coefficient (exchanged inside
// the potential evapotranspiration in use) and the root distribution.
//
// Column arrays are NCOL x NROW, column fastest; per-type arrays add the
// land-use type as the next index.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "basic/shared_data.hpp"
#include "landuse/wss.hpp"
#include "utilities/input_checks.hpp"

namespace pelorin {

struct OverlandPackage;
struct InterceptionPackage;

inline constexpr int LUP_PROPERTY_COUNT = 9;

// The items of the land-use input that have a physical domain. Fraction
// records are headed by a time (ILUPCHNG 0) or a stress period (1). The update
// codes are 0 or 1, and for the leaf area index and the crop coefficient
// also 2 and 3 (cyclic by time or by period); the values of the property
// table and of the cyclic tables are those of the properties they replace:
// roughness, leakance, storage heights, canopy storage, leaf area index and
// crop coefficient cannot be negative, and the root distribution is a share,
// as is each fraction of a land-use type in a column.
namespace lup1_items {
inline constexpr InputItem NTLUC{"NTLUC", at_least(1)};
inline constexpr InputItem ILUPCHNG{"ILUPCHNG", one_of({0, 1})};
inline constexpr InputItem ILUCP{"ILUCP", one_of({0, 1})};
inline constexpr InputItem ILUCP_CYCLIC{"ILUCP(7) AND ILUCP(8)", one_of({0, 1, 2, 3})};
inline constexpr InputItem NCYLUP{"NCYLUP", at_least(1)};
inline constexpr InputItem FRACTION{"FRACTION OF LAND-USE", fraction()};
inline constexpr InputItem PROPERTY[LUP_PROPERTY_COUNT] = {
    {"X-FRICTION COEFFICIENT (OLF)", not_negative()},   {"Y-FRICTION COEFFICIENT (OLF)", not_negative()},
    {"BOTTOM LEAKANCE (OLF)", not_negative()},          {"RILL STORAGE HEIGHT (OLF)", not_negative()},
    {"OBSTRUCTION STORAGE HEIGHT (OLF)", not_negative()}, {"CANOPY STORAGE PARAMETER (IPT)", not_negative()},
    {"LEAF AREA INDEX (IPT)", not_negative()},          {"CROP COEFFICIENT (IPT)", not_negative()},
    {"ROOT ZONE DIST. FUNC. (IPT)", fraction()},
};
inline constexpr InputItem ALL[] = {NTLUC,       ILUPCHNG,    ILUCP,       ILUCP_CYCLIC, NCYLUP,      FRACTION, PROPERTY[0],
                                    PROPERTY[1], PROPERTY[2], PROPERTY[3],  PROPERTY[4], PROPERTY[5],
                                    PROPERTY[6], PROPERTY[7], PROPERTY[8]};
}  // namespace lup1_items
inline constexpr int LUP_SLOT_CURRENT = 1, LUP_SLOT_NEXT = 2, LUP_SLOT_PREVIOUS = 3;

// The header of one fraction record: its time (in period mode the period
// as a real), its period (period mode), interpolation code and step count,
// and the file and line it was read from (for the checks of its codes made
// when its interval comes into use).
struct LandUseRecordHeader {
    double time = 0.0;
    int period = 0;
    int INTP = 0;
    int NSTP = 0;
    std::string place;
};

struct LandUsePackage {
    int unit = 0;

    // Option record and counts.
    int NTLUC = 0;
    int IPRNLU = 0;
    int IWSS = 0;
    int ITHTLUP = 0;
    int ILUPCHNG = 0;              // 0 records headed by a time, 1 by a stress period
    int NPROPLU = LUP_PROPERTY_COUNT;
    int NLUCP = 0;                 // columns of VALLUI (the root zone takes NLAY of them)
    int ILAICOL = 0, ICROPCOL = 0; // VALLUI columns of the leaf area index and the crop coefficient
    int NCYLUP = 0;
    int LUPSTATE = -1;             // -1 nothing read, 1 first step, 2 restart step, 0 normal steps

    std::array<int, LUP_PROPERTY_COUNT> ILUCP{};   // update code of each property
    std::string codes_place;                       // file and line of the property-code record
    std::vector<int> IAVG;                         // averaging code of each updated property

    std::vector<double> VALLUI;    // NTLUC x NLUCP, type fastest
    std::vector<float> FRACLUI;    // NCOL x NROW x NTLUC x 3 slots
    std::vector<double> OLFLEAK;   // overland bed conductance as read (ILUCP(3) > 0)
    std::vector<float> CROPCLUC;   // crop coefficient of the land-use mean (ILUCP(8) >= 1)
    std::vector<float> CROPCOLD;   // crop coefficient in force before the update
    std::vector<double> CYCTIM;    // cycle times (cycle by time)
    std::vector<std::int32_t> ICYCTIM;   // cycle stress periods (cycle by period)
    std::vector<double> VALLAI;    // NTLUC x NCYLUP
    std::vector<double> CCVAL;     // NTLUC x NCYLUP

    // The three record slots (LUP_SLOT_*), and the header of the latest
    // record read, whose INTP, NSTP and place every call overwrites with
    // those of the interval in use.
    std::array<LandUseRecordHeader, 3> slot{};
    LandUseRecordHeader scratch;
    std::array<double, 10> LUP_NEXT_TIMES{};
    int ICYLUP = 0;
    double TSTEPLUP = 0.0;
    int KSTEPLUP = 0;
    std::string LUP_UPDATE_TAG = std::string(12, ' ');
    // The restart read has run: a repeated attempt of the restart step
    // keeps the window it built instead of reading forward again.
    bool restart_read_done = false;
    // Work of one call: the fractions of a record being read, then the
    // fractions in force (NCOL x NROW x NTLUC); rebuilt at every call.
    std::vector<float> FLUCND;

    // The water-supply systems (IWSS not 0), read behind the land-use
    // records and brought up to date by the advance.
    WaterSupplyPackage wss;

    // Fractions of slot `slot_number` (1..3): NCOL x NROW x NTLUC.
    std::span<float> fractions(int slot_number);
    std::span<const float> fractions(int slot_number) const;
    // Column `column` (1..NLUCP) of VALLUI: NTLUC values.
    std::span<double> table_column(int column);
};

// The arrays of other packages that the property update rewrites. A member
// whose package is off stays empty (null for the package structs).
struct LandUseTargets {
    OverlandPackage* overland = nullptr;
    InterceptionPackage* interception = nullptr;
    View<float> pet_in_use;        // ETSR, EVTR or IPT_PET
    View<float> CROPCEVT, CROPCET2;
    int ICCEVT = 0, ICCET2 = 0;
};

// Define pass, slot LUP: banner; with the overland-flow and
// interception packages both off the package turns itself off (slot LUP
// := 0) and reads nothing. Otherwise the option, property-code and
// averaging-code records, their echo, the checks of the codes against the
// owning packages, and the arrays. Sets WSS_SWITCH := IWSS and ITHTLUP.
void LUP1_ALLOCATE(SharedData& s, LandUsePackage& p, int ICCEVT, int ICCET2);

// Read pass: the property table and its printout, the overland bed
// conductance as read, the cyclic leaf-area-index and crop-coefficient
// tables, then the water-supply input when IWSS is not 0.
void LUP1_READ_STATIC(SharedData& s, LandUsePackage& p);

// Start of every attempt of a time step (TOTIM already the end of the
// step): the record window, the cyclic entries, the fractions in force and
// the property update; with IWSS not 0 the water-supply duty update and,
// when a duty factor changed, the served areas from the fractions in
// force; slot LUP := 0 after a record applied once; with
// ITHTLUP 1, LUP_NEXT_TIME := the next change time.
void LUP1_ADVANCE(SharedData& s, LandUsePackage& p, const LandUseTargets& t);

// Warns about the columns whose fractions (NCOL x NROW x NTLUC) do not sum
// to 1 within 0.001: activity holds one value per column, 0 where the
// column is not checked. The fractions are not changed.
void LUP1_CHECK_FRACTIONS(const SharedData& s, std::span<const float> fractions, int ntluc,
                          std::span<const std::int32_t> activity, const LandUseRecordHeader& record,
                          int ILUPCHNG);

// The fraction-weighted mean of one table column in every column of the
// grid: code 0 arithmetic, other codes of the base-10 logarithms (table
// values of 1e-15 or less are raised to 1e-15 in the table itself).
void LUP1_AVERAGE_PROPERTY(std::span<double> mean, std::span<const float> fractions, std::span<double> values,
                           int ntluc, int columns, int code);

// The bed-leakance mean: each type's leakance v in series with the bed
// leakance per unit area as read w = OLFLEAK / (DELC DELR), w alone where
// v <= 0; arithmetic mean (code 0) or logarithmic mean with each combined
// leakance floored at 1e-15. Stops when v + w <= 0 for a positive v.
void LUP1_LEAKANCE_MEAN(const SharedData& s, std::span<double> mean, std::span<const float> fractions,
                        std::span<const double> values, int ntluc, int code, std::span<const double> olfleak);

// The full update (level 1) or the cyclic update (level 2) of the surface
// properties from the fractions in force; record_read: a fraction record
// was read in this call (the arrays are printed only then).
void LUP1_UPDATE_PROPERTIES(SharedData& s, LandUsePackage& p, const LandUseTargets& t, int level,
                            std::span<const float> fractions, bool record_read);

}  // namespace pelorin

// Water-supply systems: the duty factors in force, the step means of the
// time tables and the served areas with their duty fractions.
#include <algorithm>
#include <cmath>
#include <string>

#include "landuse/lup1_io.hpp"
#include "landuse/wss.hpp"
#include "utilities/helpers.hpp"

namespace pelorin {
namespace wss_duty {

// Picks the duty factors that apply at the current time or stress period, averages the time tables
// over the step, and turns land-use fractions into served areas and normalised duty fractions.
// WSS_UPDATE_DUTY finds a cycle entry, copies that entry's factors into the package and refreshes
// the table means. WSS_CHECK_ZONES multiplies those factors by the areas it sums, so it needs them
// in force before it runs. Results pass between the two through the package, while change times
// leave through next_times at the zero-based slots below.
constexpr std::size_t SLOT_CYCLE = 2, SLOT_DUTY_FRACTIONS = 4, SLOT_FLOWS = 5, SLOT_REAPPLY = 6;

// The index must be at least 1: 0 would wrap to a huge unsigned value, which is why callers test w
// >= 1 first.
std::size_t at(int i) { return static_cast<std::size_t>(i - 1); }

// The cycle entry of the time TOTIM, and with ITHTWSS 1 the next end of an
// entry; the previous entry when none qualifies (entry 1 before any).
int entry_by_time(const SharedData& s, const WaterSupplyPackage& p, std::array<double, 10>& next_times) {
    const std::vector<double>& end = p.CYCTIMWSS;
    const int last = p.NCYWSS;
    // The last entry's end doubles as the cycle length, so the table needs at least one entry and
    // a last end above zero.
    const double length = end[at(last)];
    const double cycles = std::trunc(s.TOTIM / length);   // whole cycles done
    // Time within the current cycle. With ends 10 and 30 and TOTIM 45, one whole cycle is done, r
    // is 15 and entry 2 applies.
    const double r = s.TOTIM - cycles * length;
    int e = p.WSS_CYCLE_INDEX > 0 ? p.WSS_CYCLE_INDEX : 1;
    if (r <= end[0]) {
        e = 1;
    } else {
        // Each interval excludes its start and includes its end, so a time equal to an end belongs
        // to the entry that closes there.
        for (int i = 2; i <= last; ++i)
            if (end[at(i - 1)] < r && r <= end[at(i)]) {
                e = i;
                break;
            }
    }
    // With any other ITHTWSS the cycle slot of next_times is left as it was.
    if (p.ITHTWSS == 1) {
        // End of the chosen entry in simulation time. If it is not at least TMIN ahead it counts
        // as reached, and the following end is taken, wrapping into the next cycle after the last
        // entry. With ends 10 and 30 and TOTIM 40, t is 40, so the next change is at 60.
        const double t = end[at(e)] + cycles * length;
        double next = 0.0;
        if (s.TOTIM - t <= -s.TMIN)
            next = t;
        else if (e < last)
            next = end[at(e + 1)] + cycles * length;
        else
            next = (cycles + 1.0) * length + end[0];
        next_times[SLOT_CYCLE] = next;
    }
    return e;
}

// The cycle entry of stress period KPER.
int entry_by_period(const SharedData& s, const WaterSupplyPackage& p) {
    const std::vector<std::int32_t>& end = p.ICYCTIMWSS;
    const int length = end[at(p.NCYWSS)];
    // Folds KPER into 1..length; subtracting 1 before dividing keeps the last period of a cycle in
    // that cycle. With length 12, period 12 stays 12 and period 15 becomes 3.
    const int place = s.KPER - ((s.KPER - 1) / length) * length;
    if (place <= end[0]) return 1;
    for (int i = 2; i <= p.NCYWSS; ++i)
        if (end[at(i - 1)] < place && place <= end[at(i)]) return i;
    return p.WSS_CYCLE_INDEX > 0 ? p.WSS_CYCLE_INDEX : 1;
}

// Factors in force := the entry's factors of the cycle table; true when one
// changed (a value that is not a number counts as changed).
bool take_entry(const WaterSupplyPackage& p, const std::vector<float>& table, std::vector<float>& in_force, int e) {
    bool changed = false;
    const auto n = static_cast<std::size_t>(p.NCYWSS);
    // The loop runs on after the first difference because it also does the copying. Column c holds
    // one land-use type of one system, with the cycle entries contiguous inside it.
    for (std::size_t c = 0; c < in_force.size(); ++c) {
        const float v = table[c * n + at(e)];
        if (!(in_force[c] == v)) {
            in_force[c] = v;
            changed = true;
        }
    }
    return changed;
}

// Step means of `columns` columns of a table of `times`, starting at
// column `first` (0-based) of both the table and the result.
void mean_over_step(const SharedData& s, const std::vector<double>& times, const std::vector<float>& table,
                    std::vector<float>& result, std::size_t first, std::size_t columns, int mode, double& next) {
    // Times vary fastest in the table, so result column `first` starts at table element first * n.
    const std::size_t n = times.size();
    UTIL_TIME_TABLE_INTERPOLATE(s.ISS, DoubleView(const_cast<double*>(times.data()), n),
                                std::span<const float>(table).subspan(first * n, columns * n),
                                std::span<float>(result).subspan(first, columns), static_cast<int>(n),
                                static_cast<int>(columns), s.TOTIM, s.TMIN, s.DELT, mode, next);
}

void update_tables(const SharedData& s, WaterSupplyPackage& p, std::array<double, 10>& next_times) {
    const auto W = static_cast<std::size_t>(p.NWSS), U = static_cast<std::size_t>(p.NTLUC),
               J = static_cast<std::size_t>(p.NREAPPLY), K = static_cast<std::size_t>(p.species);
    // The indoor-loss fractions and CADDMO share a slot because both are tabulated at TIMLOSWSS.
    if (p.ILOSWSSF > 0)
        mean_over_step(s, p.TIMLOSWSS, p.FRACLOSWSST, p.FRACLOSWSS, 0, W, 2, next_times[SLOT_DUTY_FRACTIONS]);
    // K is 0 in a flow run, which skips the solute tables. Here c runs over system and species
    // together, each step covering the U land-use types.
    if (K > 0 && p.LADDMOUT != 0)
        for (std::size_t c = 0; c < K * W; ++c)
            mean_over_step(s, p.TIMLOSWSS, p.CADDMOT, p.CADDMO, c * U, U, 2, next_times[SLOT_DUTY_FRACTIONS]);
    if (J > 0)
        for (std::size_t w = 0; w < W; ++w) {
            mean_over_step(s, p.TREAPPLY, p.FREAPPLYFT, p.FREAPPLYF, w * J, J, 2, next_times[SLOT_REAPPLY]);
            mean_over_step(s, p.TREAPPLY, p.FREAPPLYDFT, p.FREAPPLYDF, w * J, J, 2, next_times[SLOT_REAPPLY]);
        }
    if (J > 0 && K > 0 && p.LADDMIN != 0)
        for (std::size_t k = 0; k < K; ++k) {
            if (p.LADDMIN == 1) mean_over_step(s, p.TREAPPLY, p.CADDMIT, p.CADDMI, k * W, W, 2, next_times[SLOT_REAPPLY]);
            // Columns run over systems, then nodes, then species. With W = 3 and J = 2, the second
            // node of the second species starts at column (1 * 2 + 1) * 3 = 9.
            if (p.LADDMIN == 2 || p.LADDMIN == 3)
                for (std::size_t j = 0; j < J; ++j)
                    mean_over_step(s, p.TREAPPLY, p.CADDMNT, p.CADDMN, (k * J + j) * W, W, 2, next_times[SLOT_REAPPLY]);
            if (p.LADDMIN == 3)
                for (std::size_t j = 0; j < J; ++j)
                    mean_over_step(s, p.TREAPPLY, p.CNOTEXCDT, p.CNOTEXCD, (k * J + j) * W, W, 2,
                                   next_times[SLOT_REAPPLY]);
        }
    // One call covers extraction points and imported water alike, as QWSS holds both. Flows and
    // their concentrations take the averaging mode from ITHTWSS, whereas the tables above use mode
    // 2.
    mean_over_step(s, p.TWSS, p.QWSST, p.QWSS, 0, p.QWSS.size(), p.ITHTWSS, next_times[SLOT_FLOWS]);
    for (std::size_t k = 0; k < K; ++k)
        mean_over_step(s, p.TWSS, p.CWSST, p.CWSS, k * W, W, p.ITHTWSS, next_times[SLOT_FLOWS]);
}

// A served cell with a share of a system's outdoor water over an inactive
// overland node: the land application skips the node, so the share would
// leave the system's accounts in every step without reaching the model or
// a sink. Refused at the control record of the zone array.
[[noreturn]] void refuse_inactive_served_node(const SharedData& s, const WaterSupplyPackage& p, int z, int w,
                                              std::size_t cell) {
    const auto ncol = static_cast<std::size_t>(s.NCOL);
    // Cells are numbered along the columns of a row first: with 10 columns, cell 23 is row 3,
    // column 4.
    const int row = static_cast<int>(cell / ncol) + 1, column = static_cast<int>(cell % ncol) + 1;
    lup1::refuse_listed(s, p.zone_place(z),
                        {fio::format("('WSS ZONE ARRAY',I3,' SERVES SYSTEM',I4,' AT ROW',I5,', COLUMN',I5,"
                                     "', WHOSE OVERLAND NODE IS INACTIVE: ITS SHARE OF THE OUTDOOR WATER WOULD BE',"
                                     "' LOST. GIVE THE CELL ZONE 0 OR MAKE ITS OVERLAND NODE ACTIVE')",
                                     z, w, row, column)});
}

}  // namespace wss_duty

using namespace wss_duty;

void WSS_UPDATE_DUTY(SharedData& s, WaterSupplyPackage& p, std::array<double, 10>& next_times) {
    p.WSS_DUTY_CHANGED_FLAG = 0;
    const int e = p.WSS_CYCLE_BY_PERIOD_FLAG == 1 ? entry_by_period(s, p) : entry_by_time(s, p, next_times);
    bool changed = take_entry(p, p.DUTYFACT, p.DUTYFAC, e);
    // The call must stay on the left of the assignment's condition, independent of `changed`, so
    // the indoor factors are copied even when the outdoor ones already differed.
    if (p.ILOSWSSD > 0 && take_entry(p, p.DUTYFACIT, p.DUTYFACI, e)) changed = true;
    if (changed) {
        p.WSS_DUTY_CHANGED_FLAG = 1;
        lup1::put(s, "('** DUTY FACTORS UPDATED**',I3)", e);
    }
    update_tables(s, p, next_times);
    // Stored last, since the entry searches read the previous index as their fallback.
    p.WSS_CYCLE_INDEX = e;
}

void WSS_CHECK_ZONES(SharedData& s, WaterSupplyPackage& p, std::span<const float> fractions) {
    const auto cells = static_cast<std::size_t>(s.NCOL) * static_cast<std::size_t>(s.NROW);
    const auto U = static_cast<std::size_t>(p.NTLUC);
    const View<float> delr = s.DELR(), delc = s.DELC();
    std::fill(p.AREATOT.begin(), p.AREATOT.end(), 0.0f);
    auto system = [&](std::size_t c, int z) { return p.INDXWSS[at(z) * cells + c]; };
    const View<std::int32_t> ibound = s.IBOUND();
    for (std::size_t u = 0; u < U; ++u) {
        // DELR and DELC are indexed by cell here, not by column or row number.
        auto area = [&](std::size_t c) { return fractions[u * cells + c] * delr(c + 1) * delc(c + 1); };
        for (std::size_t c = 0; c < cells; ++c)
            for (int z = 1; z <= p.NINDXWSS; ++z) {
                const int w = system(c, z);
                if (w > p.NWSS) lup1::refuse_listed(s, p.zone_place(z), {"INDXWSS > NWSS"});
                // Overland nodes follow the subsurface nodes in IBOUND, hence the offset. A cell
                // without area of this land-use type passes, as it would receive no share.
                if (w >= 1 && area(c) > 0.0f && ibound(static_cast<std::size_t>(s.SUBSURFACE_NODE_COUNT) + c + 1) == 0)
                    refuse_inactive_served_node(s, p, z, w, c);
                if (w >= 1) p.AREATOT[at(w) * U + u] += area(c);
            }
        // A second pass is needed because a share can only be formed once the total over all cells
        // and zone arrays is complete. A system listed for one cell in two zone arrays counts that
        // area twice in the total, so its shares still add up to 1.
        for (std::size_t c = 0; c < cells; ++c)
            for (int z = 1; z <= p.NINDXWSS; ++z) {
                const int w = system(c, z);
                const float total = w >= 1 ? p.AREATOT[at(w) * U + u] : 0.0f;
                if (total > 0.0f) p.FTOTLUC[(at(z) * U + u) * cells + c] = area(c) / total;
            }
    }
    std::fill(p.DUTYFRAC.begin(), p.DUTYFRAC.end(), 0.0f);
    const bool indoor = p.ILOSWSSD > 0;
    for (std::size_t w = 0; w < static_cast<std::size_t>(p.NWSS); ++w) {
        // Indoor and outdoor products share one sum, so together they make up 1 for a system.
        // Outdoor factors 2 and 1, indoor 1 and 0, each on area 100, give products 200, 100, 100
        // and 0, hence fractions 0.5, 0.25, 0.25 and 0.
        float sum = 0.0f;
        for (std::size_t u = 0; u < U; ++u) {
            const std::size_t i = w * U + u;
            p.DUTYFRAC[i] = p.DUTYFAC[i] * p.AREATOT[i];
            sum += p.DUTYFRAC[i];
            if (indoor) {
                p.DUTYFRACI[i] = p.DUTYFACI[i] * p.AREATOT[i];
                sum += p.DUTYFRACI[i];
            }
        }
        // A system with no served area or only zero factors is skipped, which avoids dividing zero
        // by zero and leaves its fractions at 0.
        if (!(sum > 0.0f)) continue;
        for (std::size_t u = 0; u < U; ++u) {
            p.DUTYFRAC[w * U + u] /= sum;
            if (indoor) p.DUTYFRACI[w * U + u] /= sum;
        }
    }
}

}  // namespace pelorin

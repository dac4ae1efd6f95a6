// Lakes of version 3: connected lakes levelled over their sills at the end
// of a transient step. A set is the lakes of a system (and of the later
// systems whose centre joined it) whose water stands above the sill that
// joins them; the set is levelled to its area-weighted mean stage, a lake
// that the mean would draw below its sill is held at the sill, and the
// water each lake gained or gave is its connected-lake influx.
#include <string>
#include <vector>

#include "boundaries/list_package.hpp"
#include "lakes/lak3/lak3_work.hpp"

namespace pelorin {
namespace {

// Gathers, system by system, the lakes whose water meets over a sill, works out the stage change
// that levels them and moves the water. A matrix entry is 0 while untouched, 1 when it joins a set
// and 2 once a later turn finds it taken, so a system levelled within an earlier set gets no turn
// of its own. Per lake, list is 0 outside the set, 1 inside it and 2 once held at a sill. Changes
// wait in work until apply adds them to the stages, except that hold moves its lake at once.
struct Leveller : lak3::LakeWork {
    bool print = false;
    int ns = p.LAK3_SYSTEM_COUNT;

    int size(int sys) { return at(p.LAK3_SYSTEM_SIZE, sys); }
    // The system tables are 1-based with the system index running fastest: for n = 4, the third
    // lake of system 2 is element (3 - 1) * 4 + 2 = 10.
    int member(int sys, int k) { return at(p.LAK3_SYSTEM_LAKES, (k - 1) * n + sys); }
    float sill(int sys, int k) { return at(p.LAK3_SILL_ELEVATION, (k - 1) * n + sys); }
    std::int32_t& matrix(int sys, int k) { return at(p.LAK3_CONNECTION_MATRIX, (k - 1) * n + sys); }
    float& stage(int l) { return at(i.LAKE_STAGE, l); }
    float area(int l) { return at(p.LAK3_WET_AREA, l); }
    std::int32_t& list(int l) { return at(p.LAK3_CONNECTION_LIST, l); }
    std::int32_t& flag(int l) { return at(p.LAK3_CONNECTION_FLAG, l); }
    float& work(int l) { return at(p.LAK3_CONNECTION_WORK, l); }
    float& joined_over(int l) { return at(p.LAK3_CONNECTION_STAGE, l); }

    // The sublakes of system `sys` (centre c) whose water on either side
    // stands above their sill join the set.
    void join_sublakes(int sys, int c) {
        for (int k = 2; k <= size(sys); ++k) {
            const int l = member(sys, k);
            if (l < 1) break;
            // Position 1 is the centre and has no sill of its own, so the sill of the sublake at k
            // is stored at k - 1.
            const float z = sill(sys, k - 1);
            // The test is strict: two lakes standing exactly at the sill are not joined.
            if (z < stage(c) || z < stage(l)) {
                matrix(sys, k) = 1;
                list(l) = 1;
                joined_over(l) = z;
            }
        }
    }

    void form_set(int sys) {
        const int c = member(sys, 1);
        matrix(sys, 1) = 1;
        list(c) = 1;
        // A level below any real stage, so the first centre can never count as drawn under a sill.
        joined_over(c) = -99999.0f;
        join_sublakes(sys, c);
        for (int s2 = sys + 1; s2 <= ns; ++s2) {
            if (matrix(s2, 1) == 2) continue;
            const int c2 = member(s2, 1);
            // One ascending pass is enough to follow a chain: if system 2 joins through system 1,
            // its sublakes are marked before system 3 looks for its own centre among them.
            for (int s1 = 1; s1 < s2; ++s1) {
                if (size(s1) < 2) continue;
                for (int k = 2; k <= size(s1); ++k) {
                    if (member(s1, k) != c2 || matrix(s1, k) != 1) continue;
                    matrix(s2, 1) = 1;
                    // The sill over which c2 joined as a sublake stays in joined_over;
                    // hold_at_sills needs it.
                    list(c2) = 1;
                    join_sublakes(s2, c2);
                }
            }
        }
    }

    void hold(int l, float target, float& total_area, int named, bool write) {
        // Negative when the lake gives water. From stage 13 to a sill at 12 with area 100, d is -1
        // and the flow and volume change are -100. The area leaves total_area because the rest of
        // the set must now share that water alone.
        const float d = target - stage(l);
        stage(l) = target;
        work(l) = d;
        total_area -= area(l);
        flag(l) = 1;
        list(l) = 2;
        at(p.LAK3_CONNECTION_FLOW, l) = d * area(l);
        at(i.LAK3_VOLUME, l) += d * area(l);
        if (write) {
            write_listing(s, "(1X,'READJUST STAGE OF LAKE ',I3,' TO LAKE ',I3,' SILL ELEVATION BY ',F5.2,' TO ',F7.2)",
                          l, named, d, stage(l));
        }
    }

    bool usable(int l) { return l >= 1 && flag(l) != 1 && list(l) != 0; }

    // Steps 5a and 5b; whether a lake was held.
    bool hold_at_sills(int sys, float& total_area) {
        bool held = false;
        for (int k = 2; k <= size(sys); ++k) {
            const int l = member(sys, k);
            if (!usable(l)) continue;
            const float z = joined_over(l);
            // Only a lake that stands at or above its sill can be held; one below it may rise
            // without reaching it.
            if (z <= stage(l) && stage(l) + work(l) < z) {
                hold(l, z, total_area, l, true);
                held = true;
            }
        }
        for (int s2 = sys + 1; s2 <= ns; ++s2) {
            const int c2 = member(s2, 1);
            if (c2 < 1 || list(c2) == 0 || size(s2) < 2) continue;
            for (int k = 2; k <= size(s2); ++k) {
                const int l = member(s2, k);
                if (!usable(l)) continue;
                const float z = joined_over(l);
                // When the centre of this system was itself held at a higher sill, its sublakes
                // follow it to that sill instead of their own.
                const bool from_centre = list(c2) == 2 && joined_over(c2) > z;
                const float t = from_centre ? joined_over(c2) : z;
                if (z <= stage(l) && stage(l) + work(l) < t) {
                    hold(l, t, total_area, from_centre ? c2 : l, print);
                    held = true;
                }
            }
        }
        return held;
    }

    void turn(int sys) {
        for (int l = 1; l <= n; ++l) {
            joined_over(l) = 0.0f;
            flag(l) = 0;
            list(l) = 0;
        }
        // Marks left by earlier turns become 2 before the centre is tested, otherwise a system
        // already levelled would be levelled again.
        for (int s2 = sys; s2 <= ns; ++s2)
            for (int k = 1; k <= size(s2); ++k)
                if (matrix(s2, k) == 1) matrix(s2, k) = 2;
        if (matrix(sys, 1) == 2) return;
        form_set(sys);

        std::vector<int> members;
        float total_area = 0.0f;
        for (int l = 1; l <= n; ++l) {
            if (list(l) != 1) continue;
            members.push_back(l);
            total_area += area(l);
        }
        const int m = static_cast<int>(members.size());
        const int first = p.LAK3_CONNECTED_SET_COUNT * n;
        for (int k = 0; k < m; ++k) {
            at(p.LAK3_CONNECTION_COUNT, k + 1) = members[static_cast<std::size_t>(k)];
            at(p.LAK3_CONNECTION_WORK_MATRIX, first + k + 1) = members[static_cast<std::size_t>(k)];
        }
        // A set of one lake is written here too, but the count does not advance, so the next set
        // takes over its place.
        at(p.LAK3_CONNECTION_WORK_LIST, p.LAK3_CONNECTED_SET_COUNT + 1) = m;
        if (m < 2) return;
        ++p.LAK3_CONNECTED_SET_COUNT;
        if (print) {
            write_listing(s, "(/1X,80('-'),/1X,'TIME STEP ',I3,5X,'NUMBER OF CONNECTED LAKES IS',I3,5X,"
                             "'TOTAL AREA = ',D16.9,/)",
                          s.KSTP, m, static_cast<double>(total_area));
        }
        // The area-weighted mean less the lake's own stage. Stages 10 and 13 with areas 200 and
        // 100 give 3 * 100 / 300 = +1 and -3 * 200 / 300 = -2, so both come to 11. No stage may
        // change inside this loop, since each lake reads the others.
        for (int l : members) {
            float sum = 0.0f;
            for (int j : members)
                if (j != l) sum += (stage(j) - stage(l)) * area(j);
            work(l) = sum / total_area;
        }
        // Each further pass needs a newly held lake, and a held lake is not usable again, so the
        // loop ends after at most as many passes as there are lakes.
        while (hold_at_sills(sys, total_area)) {
            bool again = false;
            for (int l : members) {
                if (list(l) == 0 || flag(l) == 1) continue;
                float sum = 0.0f;
                for (int j : members) {
                    if (j == l || list(j) == 0) continue;
                    // A held lake has already moved, so it counts by the water it gave. If the
                    // lake at 13 above is held at a sill of 12, the other gets 1 * 100 / 200 =
                    // +0.5 and ends at 10.5.
                    sum += flag(j) == 1 ? -area(j) * work(j) : (stage(j) - stage(l)) * area(j);
                }
                work(l) = sum / total_area;
                if (stage(l) + work(l) < joined_over(l)) again = true;
            }
            if (!again) break;
        }
        apply(members);
    }

    void apply(const std::vector<int>& members) {
        if (print) {
            write_listing(s, "(//11X,'SURFACE',7X,'SILL',3X,'WATER BUDGET',2X,'STAGE',2X,'CORRECTED',3X,'LAKE VOLUME',"
                             "/2X,'LAKE',7X,'AREA',6X,'ELEVATION',3X,'STAGE',3X,'CORRECTION',2X,'STAGE',5X,'CORRECTION')");
        }
        float volume = 0.0f;
        for (int l : members) {
            float before = 0.0f;
            if (flag(l) != 1) {
                before = stage(l);
                stage(l) += work(l);
                at(p.LAK3_CONNECTION_FLOW, l) = work(l) * area(l);
                at(i.LAK3_VOLUME, l) += at(p.LAK3_CONNECTION_FLOW, l);
                write_listing(s, "(1X,80('-'),/)");
            } else {
                // hold has already changed stage, flow and volume, so only the earlier stage is
                // recovered for the table; adding work again would count the water twice.
                before = stage(l) - work(l);
            }
            volume += at(i.LAK3_VOLUME, l);
            if (print) {
                write_listing(s, "(1X,I3,1X,G15.5,4F10.2,G15.5)", l, area(l), joined_over(l), before, work(l), stage(l),
                              at(p.LAK3_CONNECTION_FLOW, l));
            }
        }
        p.LAK3_LAST_SET_VOLUME = volume;
        for (int l : members) {
            at(p.LAK3_STAGE_CHANGE_STEP, l) = stage(l) - at(i.LAK3_STAGE_OLD, l);
            at(p.LAK3_STAGE_CHANGE_TOTAL, l) = stage(l) - at(i.LAK3_STAGE_INITIAL, l);
        }
    }
};

}  // namespace

void LAK3_LEVEL_CONNECTED_LAKES(SharedData& s, Lak3Package& p, bool print) {
    Leveller v{{s, p}};
    v.print = print;
    // Cleared once for the whole step, not per turn, because the marks tell later turns which
    // systems are done.
    for (int sys = 1; sys <= v.ns; ++sys)
        for (int k = 1; k <= p.LAK3_MAX_SYSTEM_LAKES; ++k) v.matrix(sys, k) = 0;
    for (int sys = 1; sys <= v.ns; ++sys) v.turn(sys);
    float sum = 0.0f;
    // Gains are positive and losses negative, so they cancel in a set that balances.
    for (int l = 1; l <= v.n; ++l) sum += v.at(p.LAK3_CONNECTION_FLOW, l);
    if (print && sum >= p.LAK3_LAST_SET_VOLUME / 1000000.0f) {
        write_listing(s, "(/10X,'WARNING -- SUM OF INTERLAKE FLUXES ',F10.0,' EXCEEDS10**6 OF THE TOTAL VOLUME',/)",
                      sum);
    }
}

}  // namespace pelorin

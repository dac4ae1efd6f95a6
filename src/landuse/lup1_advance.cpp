// Land-use change: the window of fraction records, the cyclic entries and
// the fractions in force at the end of every attempt's step.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "basic/slots.hpp"
#include "landuse/lup1.hpp"
#include "landuse/lup1_io.hpp"
#include "overland/olf1.hpp"
#include "utilities/array_readers.hpp"
#include "utilities/helpers.hpp"

namespace pelorin {
namespace lup1 {

// Both sentinels lie far beyond any usable simulation time, so neither wins the minimum taken at
// the end of LUP1_ADVANCE while a real change time is present. NEVER fills the list before
// anything is read; REACHED replaces a change time that the current step has already met.
constexpr double NEVER = static_cast<double>(1.0e30f);
constexpr double REACHED = static_cast<double>(1.0e20f);

// Indexed by INTP + 1, so codes -1, 0 and 1 select entries 0, 1 and 2. read_record must therefore
// refuse other codes before it looks up a name.
const char* const INTERPNM[3] = {"NO INTERPOLATION", "LINEAR INTERPOLATION", "STEP-WISE INTERPOLATION"};

// The array name of land-use type k: "FRACTION OF LAND-USE " and k in 3
// columns; a wider number takes the blank before it and stays within 24.
std::string fraction_array_name(int k) {
    // Type 7 gives "  7" and a name of 21 + 3 = 24 characters. Type 1000 would need 25, so the
    // blank is dropped and 20 + 4 = 24 fit; type 10000 falls back to the short "LAND-USE 10000".
    std::string number = std::to_string(k);
    if (number.size() < 3) number.insert(0, 3 - number.size(), ' ');
    std::string name = "FRACTION OF LAND-USE " + number;
    if (name.size() > 24) name = "FRACTION OF LAND-USE" + number;
    if (name.size() > 24) name = "LAND-USE " + number;
    return name;
}

// Per-call work: whether a record was read in this call, and the
// package's fractions array.
struct AdvanceCall {
    // A reference to the package's own buffer, which serves twice in a call: first for each record
    // as it is read, then for the fractions in force.
    std::vector<float>& FLUCND;
    bool record_read = false;
};

// The columns the fraction check looks at: the overland activity, or
// without overland flow every column with an active cell in some layer.
std::vector<std::int32_t> checked_columns(SharedData& s, const LandUseTargets& t) {
    const auto n = static_cast<std::size_t>(s.NCOL * s.NROW);
    std::vector<std::int32_t> activity(n, 0);
    if (t.overland != nullptr && s.OLF_NODE_COUNT > 0) {
        const View<std::int32_t> ib = t.overland->IBOUNDOL(s);
        std::copy(ib.begin(), ib.end(), activity.begin());
        return activity;
    }
    // IBOUND is indexed from 1, layer after layer, hence layer * n + c + 1. Negative cells count
    // as active here, since only 0 is excluded.
    const View<std::int32_t> ib = s.IBOUND();
    for (int layer = 0; layer < s.NLAY; ++layer)
        for (std::size_t c = 0; c < n; ++c)
            if (ib(static_cast<std::size_t>(layer) * n + c + 1) != 0) activity[c] = 1;
    return activity;
}

// Reads one record header into p.scratch and leaves the three slots alone. The fraction arrays
// follow the header in the input, so read_fractions has to come next, and store then moves both
// into a slot.
void read_record(SharedData& s, LandUsePackage& p, AdvanceCall& call) {
    LandUseRecordHeader& r = p.scratch;
    const bool free = s.FREE_FORMAT_FLAG != 0;
    if (p.ILUPCHNG == 1) {
        std::int32_t period = 0, intp = 0, nstp = 0;
        check_input(free ? fio::read(p.unit, "*", period, intp, nstp) : fio::read(p.unit, "(3I10)", period, intp, nstp));
        r.period = period;
        // The period is also kept as a real time, so that interpolate can use the time member as
        // its abscissa in both modes.
        r.time = static_cast<double>(period);
        r.INTP = intp;
        r.NSTP = nstp;
    } else {
        double time = 0.0;
        std::int32_t intp = 0, nstp = 0;
        check_input(free ? fio::read(p.unit, "*", time, intp, nstp) : fio::read(p.unit, "(F10.0,2I10)", time, intp, nstp));
        r.time = time;
        r.period = 0;
        r.INTP = intp;
        r.NSTP = nstp;
    }
    // The place travels with the header into its slot, because NSTP is checked only when the
    // interval that this record opens comes into use, possibly many steps later.
    r.place = input_place(p.unit);
    // The interpolation name is looked up by the code: a code without a
    // name is refused here, before anything is printed under it.
    if (r.INTP < -1 || r.INTP > 1) refuse_waiting(s, r.place, {"ERROR: INTP MUST BE -1,0, OR 1"});
    put_line(s, "          *** READING NEXT LAND USE FRACTIONS***");
    if (p.ILUPCHNG == 1)
        put(s, "(4X,'KPER = ',I15)", r.period);
    else
        put(s, "(4X,'TIME = ',G15.6)", r.time);
    put(s, "(4X,A,' WILL BE USED INTP = ',I3)", std::string(INTERPNM[r.INTP + 1]), r.INTP);
    if (r.INTP == -1) put_line(s, "          *** PROPERTIES UPDATED IN LUP1 MODULE ONLY ONCE***");
    if (r.INTP == 1) put(s, "(4X,'NUMBER OF STEPS = ',I5)", r.NSTP);
    // LUP1_ADVANCE turns this into a full update (level 1) and passes it on to the property
    // update.
    call.record_read = true;
}

// Fills FLUCND with one NCOL x NROW block per land-use type, in the order of the type numbers.
// Type k starts at (k - 1) * n, the same layout as a slot, so store can copy the buffer whole.
void read_fractions(SharedData& s, LandUsePackage& p, AdvanceCall& call) {
    const auto n = static_cast<std::size_t>(s.NCOL * s.NROW);
    for (int k = 1; k <= p.NTLUC; ++k) {
        const std::span<float> fractions = std::span<float>(call.FLUCND).subspan(static_cast<std::size_t>(k - 1) * n, n);
        UTIL_READ_REAL_ARRAY_2D(s, fractions, fraction_array_name(k), s.NROW, s.NCOL, 0, p.unit, s.LIST_UNIT);
        check_input_array(s, lup1_items::FRACTION, 0, fractions, s.NROW, s.NCOL);
    }
}

void store(LandUsePackage& p, const AdvanceCall& call, int slot_number) {
    std::copy(call.FLUCND.begin(), call.FLUCND.end(), p.fractions(slot_number).begin());
    p.slot[static_cast<std::size_t>(slot_number - 1)] = p.scratch;
    // The record in the NEXT slot is the next one to come into force, so its time becomes the
    // first entry of the change times. Period mode leaves this entry alone, as its headers carry
    // no simulation time.
    if (slot_number == LUP_SLOT_NEXT && p.ILUPCHNG == 0 && p.ITHTLUP == 1) p.LUP_NEXT_TIMES[0] = p.scratch.time;
}

// Copies fractions and header together; the source slot keeps its contents until something else is
// stored there.
void shift_slot(LandUsePackage& p, int from, int to) {
    std::span<const float> source = p.fractions(from);
    std::copy(source.begin(), source.end(), p.fractions(to).begin());
    p.slot[static_cast<std::size_t>(to - 1)] = p.slot[static_cast<std::size_t>(from - 1)];
}

void check_slot(SharedData& s, const LandUsePackage& p, const std::vector<std::int32_t>& activity, int slot_number) {
    LUP1_CHECK_FRACTIONS(s, p.fractions(slot_number), p.NTLUC, activity,
                         p.slot[static_cast<std::size_t>(slot_number - 1)], p.ILUPCHNG);
}

// Builds the window at the first step. Two records are read because an interval needs both ends;
// the first must stand at time 0 or period 1 so that the window covers the start of the
// simulation.
void first_read(SharedData& s, LandUsePackage& p, AdvanceCall& call, const std::vector<std::int32_t>& activity) {
    read_record(s, p, call);
    if (p.ILUPCHNG == 0 && p.scratch.time > static_cast<double>(1.0e-5f))
        refuse_waiting(s, p.scratch.place, {"FIRST TIME VALUE SHOULD BE 0.0", "PROGRAM TERMINATED"});
    if (p.ILUPCHNG == 1 && p.scratch.period != 1)
        refuse_waiting(s, p.scratch.place, {"FIRST PERIOD SHOULD BE 1", "PROGRAM TERMINATED"});
    read_fractions(s, p, call);
    store(p, call, LUP_SLOT_CURRENT);
    check_slot(s, p, activity, LUP_SLOT_CURRENT);
    // A record applied once has no second end, so nothing more is read and the NEXT slot stays
    // unfilled.
    if (p.scratch.INTP == -1) return;
    read_record(s, p, call);
    read_fractions(s, p, call);
    store(p, call, LUP_SLOT_NEXT);
    check_slot(s, p, activity, LUP_SLOT_NEXT);
    p.LUPSTATE = 0;
}

// Reads forward until a record lies beyond the present time. With records at 0, 10 and 20 and
// TOTIM 15, the record at 10 ends up in CURRENT and the one at 20 in NEXT. Superseded records are
// overwritten in CURRENT, and their sums are not checked.
void restart_read(SharedData& s, LandUsePackage& p, AdvanceCall& call, const std::vector<std::int32_t>& activity) {
    put(s, BANNER, p.unit);
    p.restart_read_done = true;
    for (;;) {
        read_record(s, p, call);
        read_fractions(s, p, call);
        const bool in_force = p.ILUPCHNG == 1 ? p.scratch.period <= s.KPER : p.scratch.time <= s.TOTIM;
        if (!in_force) break;
        store(p, call, LUP_SLOT_CURRENT);
    }
    check_slot(s, p, activity, LUP_SLOT_CURRENT);
    // The loop ended on the first record that is not yet in force, and scratch and FLUCND still
    // hold it.
    store(p, call, LUP_SLOT_NEXT);
    p.LUPSTATE = 0;
    check_slot(s, p, activity, LUP_SLOT_NEXT);
}

// Moves the window on by at most one record per call, once the step has passed the NEXT record.
void advance_test(SharedData& s, LandUsePackage& p, AdvanceCall& call, const std::vector<std::int32_t>& activity) {
    const LandUseRecordHeader& next = p.slot[LUP_SLOT_NEXT - 1];
    // In time mode a step ending exactly at the NEXT record stays in the old interval, whose far
    // end already gives that record's fractions. With a record at 10, a step to 10 does not shift
    // the window but a step to 12 does. In period mode the record applies from its own period
    // onward.
    const bool comes_into_force = p.ILUPCHNG == 1 ? s.KPER >= next.period : s.TOTIM > next.time + s.TMIN;
    if (!comes_into_force) return;
    put(s, BANNER, p.unit);
    // CURRENT must be saved to PREVIOUS before NEXT overwrites it. PREVIOUS serves a repeated
    // attempt with a shorter step, see choose_interval.
    shift_slot(p, LUP_SLOT_CURRENT, LUP_SLOT_PREVIOUS);
    shift_slot(p, LUP_SLOT_NEXT, LUP_SLOT_CURRENT);
    read_record(s, p, call);
    read_fractions(s, p, call);
    store(p, call, LUP_SLOT_NEXT);
    check_slot(s, p, activity, LUP_SLOT_NEXT);
}

// The crop coefficients in force before the update.
void keep_crop_coefficients(SharedData& s, LandUsePackage& p, const LandUseTargets& t) {
    View<float> in_force;
    if (s.INDETR != 0 && t.interception != nullptr)
        in_force = t.interception->IPT_CROP_COEFFICIENT(s);
    else if (t.ICCEVT != 0)
        in_force = t.CROPCEVT;
    else if (t.ICCET2 != 0)
        in_force = t.CROPCET2;
    // With no crop coefficient in use CROPCOLD keeps its old contents; otherwise the copy is
    // bounded by the shorter of the two arrays.
    if (in_force.size() == 0) return;
    std::copy_n(in_force.begin(), std::min(in_force.size(), p.CROPCOLD.size()), p.CROPCOLD.begin());
}

// The cyclic entry in force and the cyclic columns of VALLUI; the update
// level becomes 2 (unless it is 1) when a value changed.
void refresh_cyclic_columns(SharedData& s, LandUsePackage& p, int& level) {
    // One entry number serves both cyclic properties, so code 3 on either of them selects the
    // cycle by period.
    const bool by_period = p.ILUCP[6] == 3 || p.ILUCP[7] == 3;
    const int n = p.NCYLUP;
    if (by_period) {
        const int length = p.ICYCTIM[static_cast<std::size_t>(n - 1)];
        // Folds the period into 1..length, where length is the last cycle period. With cycle
        // periods 3, 7 and 12, period 16 folds to 4 and takes entry 2, while period 12 stays 12
        // and takes entry 3. Each entry includes its end period.
        const int position = s.KPER - ((s.KPER - 1) / length) * length;
        p.ICYLUP = 1;
        for (int j = 2; j <= n; ++j)
            if (p.ICYCTIM[static_cast<std::size_t>(j - 2)] < position && position <= p.ICYCTIM[static_cast<std::size_t>(j - 1)])
                p.ICYLUP = j;
    } else {
        const double length = p.CYCTIM[static_cast<std::size_t>(n - 1)];
        // The start of the running cycle, by truncation to whole cycles. With cycle times 100 and
        // 365, TOTIM 400 gives start 365 and tau 35, hence entry 1. The last cycle time is a
        // divisor and must not be 0.
        const double start = static_cast<double>(static_cast<long long>(s.TOTIM / length)) * length;
        const double tau = s.TOTIM - start;
        p.ICYLUP = 1;
        if (tau > p.CYCTIM[0])
            for (int j = 2; j <= n; ++j)
                if (p.CYCTIM[static_cast<std::size_t>(j - 2)] < tau && tau <= p.CYCTIM[static_cast<std::size_t>(j - 1)])
                    p.ICYLUP = j;
        if (p.ITHTLUP == 1) {
            double& end = p.LUP_NEXT_TIMES[1];
            end = start + p.CYCTIM[static_cast<std::size_t>(p.ICYLUP - 1)];
            // When the step already ends at the end of its entry, within TMIN, the next change is
            // the end of the following entry, or of the first entry of the next cycle. With cycle
            // times 100 and 365, TOTIM 100 moves the change time from 100 to 365.
            if (s.TOTIM - end > -s.TMIN)
                end = p.ICYLUP < n ? start + p.CYCTIM[static_cast<std::size_t>(p.ICYLUP)]
                                   : (static_cast<double>(static_cast<long long>(s.TOTIM / length)) + 1.0) * length +
                                         p.CYCTIM[0];
        }
    }
    auto refresh = [&](int column, const std::vector<double>& table) {
        std::span<double> values = p.table_column(column);
        const auto types = static_cast<std::size_t>(p.NTLUC);
        for (std::size_t k = 0; k < types; ++k) {
            const double v = table[static_cast<std::size_t>(p.ICYLUP - 1) * types + k];
            // The comparison is exact, so an unchanged entry causes no update. A level of 1 is
            // kept, because the full update must not be reduced to the cyclic one.
            if (values[k] != v) {
                values[k] = v;
                if (level != 1) level = 2;
            }
        }
    };
    if (p.ILUCP[6] >= 2) refresh(p.ILAICOL, p.VALLAI);
    if (p.ILUCP[7] >= 2) refresh(p.ICROPCOL, p.CCVAL);
}

// The two ends of the interval in use.
struct Interval {
    // These point into the slots of the package, so an Interval holds good only until the window
    // is shifted or stored into again.
    const LandUseRecordHeader* first;
    const LandUseRecordHeader* second;
    int first_slot, second_slot;
    bool previous;
};

Interval choose_interval(const SharedData& s, const LandUsePackage& p) {
    // CURRENT can lie ahead of TOTIM when an attempt that shifted the window is repeated with a
    // shorter step. If a step to 12 brought in the record at 10 and is retried to 8, the interval
    // from PREVIOUS to CURRENT applies.
    if (p.ILUPCHNG == 0 && p.slot[LUP_SLOT_CURRENT - 1].time > s.TOTIM)
        return {&p.slot[LUP_SLOT_PREVIOUS - 1], &p.slot[LUP_SLOT_CURRENT - 1], LUP_SLOT_PREVIOUS, LUP_SLOT_CURRENT, true};
    return {&p.slot[LUP_SLOT_CURRENT - 1], &p.slot[LUP_SLOT_NEXT - 1], LUP_SLOT_CURRENT, LUP_SLOT_NEXT, false};
}

// Tests whether the step has passed the point after the last one that fractions_in_force left in
// KSTEPLUP or TSTEPLUP. For an interval of 0 to 40 with NSTP 4 and TSTEPLUP 10, that means TOTIM
// beyond 20 + TMIN. The caller must have refused NSTP below 1, as it is a divisor.
bool step_point_reached(const SharedData& s, const LandUsePackage& p, const Interval& in) {
    const int nstp = p.scratch.NSTP;
    if (p.ILUPCHNG == 1) return s.KPER >= (in.second->period - in.first->period) / nstp + p.KSTEPLUP;
    return s.TOTIM > (in.second->time - in.first->time) / nstp + p.TSTEPLUP + s.TMIN;
}

// Linear interpolation between the interval's two slots at x; the
// abscissae as 4-byte reals, x held within them. Two records at one time:
// the later record applies.
void interpolate(LandUsePackage& p, const Interval& in, double x, std::vector<float>& out) {
    const float a[2] = {static_cast<float>(in.first->time), static_cast<float>(in.second->time)};
    std::span<const float> f1 = p.fractions(in.first_slot), f2 = p.fractions(in.second_slot);
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (!(a[1] > a[0])) {
            out[i] = f2[i];
            continue;
        }
        const float y[2] = {f1[i], f2[i]};
        double v = 0.0;
        UTIL_TABLE_INTERPOLATE(x, v, a, y, 2);
        out[i] = static_cast<float>(v);
    }
}

// Writes the fractions into the same buffer the records were read into, which works because store
// has already copied those records to their slots.
void fractions_in_force(SharedData& s, LandUsePackage& p, const Interval& in, std::vector<float>& out) {
    std::fill(out.begin(), out.end(), 0.0f);
    const int intp = p.scratch.INTP;
    if (intp == -1) {
        std::span<const float> current = p.fractions(LUP_SLOT_CURRENT);
        std::copy(current.begin(), current.end(), out.begin());
        return;
    }
    if (intp == 0) {
        // In period mode the abscissa is the stress period number, so the fractions stay constant
        // through a period.
        interpolate(p, in, p.ILUPCHNG == 1 ? static_cast<double>(s.KPER) : s.TOTIM, out);
        return;
    }
    const int nstp = p.scratch.NSTP;
    if (p.ILUPCHNG == 1) {
        // The step point is counted again from the start of the interval, so a repeated attempt
        // does not depend on where the earlier one stopped. For periods 1 to 10 with NSTP 3 the
        // step is 3; in period 8 the count goes 4, 7 and stops before 10, so the fractions are
        // interpolated at 7.
        p.KSTEPLUP = in.first->period;
        const int delta = (in.second->period - in.first->period) / nstp;
        for (int n = 1; n <= nstp; ++n) {
            const int next = p.KSTEPLUP + delta;
            if (next > s.KPER) break;
            p.KSTEPLUP = next;
        }
        interpolate(p, in, static_cast<double>(p.KSTEPLUP), out);
        return;
    }
    // The same count in time: for 0 to 40 with NSTP 4 and TOTIM 25 it passes 10 and 20, and the
    // fractions are halfway between the two records.
    p.TSTEPLUP = in.first->time;
    const double delta = (in.second->time - in.first->time) / nstp;
    for (int n = 1; n <= nstp; ++n) {
        const double t = p.TSTEPLUP + delta;
        if (t > s.TOTIM) break;
        p.TSTEPLUP = t;
        // Overwritten at each point passed, so the last pass leaves the following point: 30 for
        // TOTIM 25 in an interval of 0 to 40 with four steps.
        if (p.ITHTLUP == 1) p.LUP_NEXT_TIMES[3] = s.TOTIM - (t + delta) > -s.TMIN ? REACHED : t + delta;
    }
    interpolate(p, in, p.TSTEPLUP, out);
}

}  // namespace lup1

using namespace lup1;

void LUP1_CHECK_FRACTIONS(const SharedData& s, std::span<const float> fractions, int ntluc,
                          std::span<const std::int32_t> activity, const LandUseRecordHeader& record, int ILUPCHNG) {
    const int ncol = s.NCOL, nrow = s.NROW;
    const auto n = static_cast<std::size_t>(ncol * nrow);
    int bad = 0, worst_row = 0, worst_col = 0;
    // Below any possible error, so the first column out of tolerance always becomes the worst one
    // to start with.
    float worst = -1.0e10f;
    for (int row = 1; row <= nrow; ++row) {
        for (int col = 1; col <= ncol; ++col) {
            const auto c = static_cast<std::size_t>((row - 1) * ncol + col - 1);
            if (activity[c] == 0) continue;
            float sum = 0.0f;
            for (int k = 0; k < ntluc; ++k) sum += fractions[static_cast<std::size_t>(k) * n + c];
            if (sum < 1.001f && sum > 0.999f) continue;
            const float error = std::fabs(1.0f - sum);
            // Only the first such column is printed by itself; the others are counted and covered
            // by the total and the maximum error. Of equal errors, the first one found is
            // reported.
            if (++bad == 1) {
                if (ILUPCHNG == 1)
                    put(s, "('     ***WARNING - SUM OF FRACTIONS NOT EQUAL TO 1.0 AT ','KPER= ',I10,' ON ROW=',I6,"
                           "' COLUMN=',I6)",
                        record.period, row, col);
                else
                    put(s, "('     ***WARNING - SUM OF FRACTIONS NOT EQUAL TO 1.0 AT ','TIME= ',F15.3,' ON ROW=',I6,"
                           "' COLUMN=',I6)",
                        record.time, row, col);
            }
            if (error > worst) {
                worst = error;
                worst_row = row;
                worst_col = col;
            }
        }
    }
    if (bad == 0) return;
    put(s, "('     ***WARNING - TOTAL OF',I7,' CELLS WHERE SUM OF ','FRACTIONS NOT EQUAL TO 1.0')", bad);
    put(s, "('MAXIMUM ERROR ',D15.6,' ON ROW=',I6,' COLUMN=',I6)", static_cast<double>(worst), worst_row, worst_col);
}

// Each call moves the window first, then the cyclic entries, then picks the interval, and only
// after that computes fractions and updates properties. level carries the outcome: 0 leaves the
// property arrays as they are, 1 is the full update and 2 the cyclic one.
void LUP1_ADVANCE(SharedData& s, LandUsePackage& p, const LandUseTargets& t) {
    AdvanceCall call{p.FLUCND};
    call.FLUCND.assign(static_cast<std::size_t>(s.NCOL * s.NROW) * static_cast<std::size_t>(p.NTLUC), 0.0f);
    p.LUP_UPDATE_TAG = std::string(12, ' ');
    if (p.LUPSTATE == -1) p.LUP_NEXT_TIMES.fill(NEVER);
    if (s.KPER == 1 && s.KSTP <= 1 && p.LUPSTATE == -1) p.LUPSTATE = 1;
    // Tested after the first-step case so that a restart takes precedence. restart_read itself
    // sets LUPSTATE to 0, so a repeated attempt goes through advance_test.
    if (s.RESTART_READ_FLAG == 1 && !p.restart_read_done) p.LUPSTATE = 2;

    const std::vector<std::int32_t> activity = checked_columns(s, t);
    if (p.LUPSTATE == 2) {
        // The tag has three fields of four characters: how a record was read, the kind of
        // interpolation, and whether the previous interval is used.
        p.LUP_UPDATE_TAG.replace(0, 4, " NEW");
        restart_read(s, p, call, activity);
    } else if (p.LUPSTATE == 1) {
        put(s, BANNER, p.unit);
        p.LUP_UPDATE_TAG.replace(0, 4, " 1ST");
        first_read(s, p, call, activity);
    } else {
        advance_test(s, p, call, activity);
        if (call.record_read) p.LUP_UPDATE_TAG.replace(0, 4, " NEW");
    }
    int level = call.record_read ? 1 : 0;
    if (s.TOTIM - p.LUP_NEXT_TIMES[0] > -s.TMIN) p.LUP_NEXT_TIMES[0] = REACHED;
    const bool cyclic = p.ILUCP[6] >= 2 || p.ILUCP[7] >= 2;
    // A record applied once turns the package off after this call, so later cyclic entries could
    // not take effect.
    if (cyclic && p.scratch.INTP == -1)
        refuse_waiting(s, p.scratch.place, {"ERROR: INTP = -1 IS NOT ALLOWED WITH CYCLIC CROPC OR LAI"});
    // Must come before the property update, which replaces the coefficients being saved here.
    if (!p.CROPCOLD.empty()) keep_crop_coefficients(s, p, t);
    if (cyclic) refresh_cyclic_columns(s, p, level);
    if (p.IWSS != 0) WSS_UPDATE_DUTY(s, p.wss, p.LUP_NEXT_TIMES);

    const Interval in = choose_interval(s, p);
    // The record that opens an interval governs it. After a read, scratch holds the codes of the
    // NEXT record, which belong to the following interval, so they are replaced before any of the
    // tests below.
    p.scratch.INTP = in.first->INTP;
    p.scratch.NSTP = in.first->NSTP;
    p.scratch.place = in.first->place;
    if (p.scratch.INTP == 0) {
        // Linear fractions move with every step, so the full update runs in each call.
        level = 1;
        p.LUP_UPDATE_TAG.replace(4, 4, "LINR");
    }
    // Applies to every interpolation code, not just the step-wise one, and must precede
    // step_point_reached, which divides by NSTP.
    if (p.scratch.NSTP < 1) refuse_waiting(s, p.scratch.place, {"ERROR: NSTP MUST BE > 0"});
    if (p.scratch.INTP == 1 && step_point_reached(s, p, in)) {
        level = 1;
        p.LUP_UPDATE_TAG.replace(4, 4, "STEP");
    }
    if (in.previous) {
        // The property arrays may still hold values from the later interval of the abandoned
        // attempt, so they have to be rebuilt in full.
        level = 1;
        p.LUP_UPDATE_TAG.replace(8, 4, "PREV");
    }
    // A changed duty factor rebuilds the served areas from the fractions in
    // force even when no property is updated.
    const bool duty_changed = p.IWSS != 0 && p.wss.WSS_DUTY_CHANGED_FLAG > 0;
    if (level != 0 || duty_changed) {
        fractions_in_force(s, p, in, call.FLUCND);
        if (duty_changed) {
            WSS_CHECK_ZONES(s, p.wss, call.FLUCND);
            check_listing(fio::write_list(s.LIST_UNIT, std::string("** WSS CALCULATIONS UPDATED **")));
        }
        if (level != 0) LUP1_UPDATE_PROPERTIES(s, p, t, level, call.FLUCND, call.record_read);
    }
    // Done last, so that the single update has already been made when the package is turned off.
    if (p.scratch.INTP == -1) s.iunit(slots::LUP) = 0;
    if (p.ITHTLUP == 1) s.LUP_NEXT_TIME = *std::min_element(p.LUP_NEXT_TIMES.begin(), p.LUP_NEXT_TIMES.end());
}

}  // namespace pelorin

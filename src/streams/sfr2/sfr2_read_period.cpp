// Stress-period input of the newer streamflow-routing package.
#include <string>

#include "basic/slots.hpp"
#include "boundaries/list_package.hpp"
#include "streams/sfr2/depth_flow.hpp"
#include "streams/sfr2/sfr2.hpp"
#include "streams/sfr2/unsaturated_flow.hpp"
#include "utilities/fortran_io.hpp"
#include "utilities/parameters.hpp"

namespace pelorin {
namespace {

// Brings the segment data of one stress period into the shared tables and refreshes what depends
// on it. SFR2_READ_PERIOD reads the period record first, because its count and flags steer the
// later steps. It then reuses or reads segment records and moves in the active parameters, and
// after that checks the segments and derives reach values from them. The helpers work on the same
// package state and segment arrays, so a step placed earlier would see the previous period's
// values.
SegmentPeriodForm period_form(const SharedData& s, const Sfr2Package& p) {
    SegmentPeriodForm f;
    f.package = "SFR2";
    f.list_unit = s.LIST_UNIT;
    f.period = s.KPER;
    f.nss = s.stream_lake.NSS;
    f.isfropt = p.ISFROPT;
    f.mover = "SGWF1SFR2PARMOV";
    f.first_x_limit = 1.0e-7f;
    return f;
}

// The period record. Period 1 of a package without parameters has had its
// record read with the static input.
void read_period_record(SharedData& s, Sfr2Package& p) {
    fio::Io result = fio::Io::Ok;
    // With parameters the record has a fourth value, the number of parameter instances that
    // activate_parameters then moves in.
    if (p.NSFRPAR != 0) {
        result = fio::read_list(p.unit, p.SEGMENT_RECORD_COUNT, p.SEGMENT_LIST_FLAG, p.REACH_LIST_FLAG,
                                p.ACTIVE_PARAMETER_COUNT);
    } else if (s.KPER > 1) {
        p.ACTIVE_PARAMETER_COUNT = 0;
        result = fio::read_list(p.unit, p.SEGMENT_RECORD_COUNT, p.SEGMENT_LIST_FLAG, p.REACH_LIST_FLAG);
    }
    // The message is written before the failure goes to check_read, so the listing names the
    // period even if that call ends the run.
    if (result != fio::Io::Ok) {
        write_listing(s, "(1X,/1X,'SFR2 -- CANNOT READ THE RECORD OF STRESS PERIOD ',I6)", s.KPER);
        fio::check_read(result);
    }
}

// Steps before the parameters: the count checked, then the previous
// period's segments reused or this period's records read. Returns whether
// the period ends here (a reuse that changes nothing).
bool read_or_reuse_segments(SharedData& s, Sfr2Package& p, SegmentArrays& a) {
    const int nss = s.stream_lake.NSS;
    if (p.SEGMENT_RECORD_COUNT > nss)
        refuse_layout(s, input_place(p.unit), "(/1X,'CANNOT SPECIFY MORE THAN NSS STREAM SEGMENTS')");
    if (p.SEGMENT_RECORD_COUNT < 0) {
        if (s.KPER == 1)
            refuse_layout(s, input_place(p.unit),
                              "(//1X,' ***  STREAM SEGMENTS MUST BE DEFINED FOR ','FIRST STRESS PERIOD; CODE "
                              "STOPPING ***')");
        // A reuse with parameters returns false because this period's parameters must still be
        // activated and the resulting segments checked.
        if (p.NSFRPAR != 0) {
            write_listing(s, "(/1X,'REUSING STREAM SEGMENT DATA FROM LAST STRESS PERIOD')");
            clear_parameter_definitions(a, nss);
            return false;
        }
        if (p.SFR2_UZ_ACTIVE == 0) {
            write_listing(s, "(/1X,'REUSING STREAM SEGMENT DATA FROM LAST STRESS PERIOD')");
            return true;
        }
        // With the unsaturated zone on, the caller goes on to the cell heads and the zone's start
        // state, though the segment checks are skipped.
        return false;
    }
    // Period 1 is left out because its segments may have been read in the static pass, and a reset
    // would wipe counts made there.
    if (s.KPER > 1)
        for (int seg = 1; seg <= nss; ++seg) a.definition_count(seg) = 0;
    const bool read_here = s.KPER > 1 || p.NSFRPAR != 0;
    if (read_here && p.SEGMENT_RECORD_COUNT > 0)
        SFR2_READ_SEGMENT_DATA(s, p, p.SEGMENT_RECORD_COUNT, 1, SEGMENT_PERIOD_MODE, s.KPER);
    return false;
}

void activate_parameters(SharedData& s, Sfr2Package& p, const SegmentPeriodForm& f) {
    // Comes before the loop: it addresses the whole SFR type, so run later it would also hit the
    // parameters just moved in.
    UTIL_PARAM_DEACTIVATE_TYPE("SFR");
    for (int k = 1; k <= p.ACTIVE_PARAMETER_COUNT; ++k) {
        SegmentArrays a = sfr2_segment_arrays(s, p);
        move_parameter_instance(f, p.unit, a);
    }
}

// Stores the current head of the cell holding each reach in reach column 24, in single precision.
// Reach codes 1 to 3 are layer, row and column.
void record_cell_heads(SharedData& s) {
    StreamLakeInterface& i = s.stream_lake;
    const DoubleView head = s.HNEW();
    for (int l = 1; l <= i.NSTRM; ++l) {
        const int node = s.node(i.reach_index(s.ws, 1, l), i.reach_index(s.ws, 2, l), i.reach_index(s.ws, 3, l));
        i.reach_value(s.ws, 24, l) = static_cast<float>(head.get(static_cast<std::size_t>(node)));
    }
}

// Diversions are served when the segment after their source begins, and
// only into segments 2 to NSS: a diversion that is segment 1, or that draws
// from the last segment, would silently receive nothing. Say so each period.
void warn_unserved_diversions(SharedData& s, Sfr2Package& p) {
    SegmentArrays a = sfr2_segment_arrays(s, p);
    const int nss = s.stream_lake.NSS;
    for (int seg = 1; seg <= nss; ++seg) {
        const int source = a.upstream(seg);
        if (source <= 0) continue;
        if (seg == 1)
            write_listing(s, "(/1X,'*** WARNING *** DIVERSION SEGMENT ',I6,' FROM SEGMENT ',I6,' RECEIVES NO FLOW: ',"
                             "'SEGMENT 1 IS NEVER SERVED AS A DIVERSION',/)",
                          seg, source);
        else if (source == nss)
            write_listing(s, "(/1X,'*** WARNING *** DIVERSION SEGMENT ',I6,' FROM SEGMENT ',I6,' RECEIVES NO FLOW: ',"
                             "'NO SEGMENT FOLLOWS ITS SOURCE',/)",
                          seg, source);
    }
}

}  // namespace

ReachArrays sfr2_reach_arrays(SharedData& s) { return interface_reach_arrays(s); }

void SFR2_READ_PERIOD(SharedData& s, Sfr2Package& p) {
    const int previous_iss = p.SFR2_PREVIOUS_ISS;
    // The old value is saved first, because the test for the zone's start state compares both
    // periods.
    p.SFR2_PREVIOUS_ISS = s.ISS;
    read_period_record(s, p);
    const SegmentPeriodForm f = period_form(s, p);
    SegmentArrays a = sfr2_segment_arrays(s, p);
    if (read_or_reuse_segments(s, p, a)) {
        warn_unserved_diversions(s, p);
        return;
    }
    if (p.NSFRPAR != 0) activate_parameters(s, p, f);

    if (p.SEGMENT_RECORD_COUNT > 0 || p.NSFRPAR != 0) {
        a = sfr2_segment_arrays(s, p);
        check_period_segments(f, a);
        classify_segments(f, a);
        if (p.SEGMENT_LIST_FLAG <= 0) SFR2_PRINT_SEGMENTS(s, p, s.stream_lake.NSS, 1, s.KPER);
        ReachArrays r = sfr2_reach_arrays(s);
        derive_reach_values(f, a, r);
        check_segment_shapes(f, a);
        check_relation_data(f, a);
    }
    warn_unserved_diversions(s, p);
    // Flag 2 and -2 both ask for this; they differ in that -2 also lists the segments above.
    if (p.SEGMENT_LIST_FLAG == 2 || p.SEGMENT_LIST_FLAG == -2) SFR2_LAND_SURFACE_DIVERSIONS(s, p);
    record_cell_heads(s);
    // With ISS running 1, 0, 0 the start state is built in periods 1 and 2. Period 3 keeps the
    // waves that period 2 left.
    if (p.SFR2_UZ_ACTIVE == 1 && (s.KPER == 1 || (s.ISS == 0 && previous_iss == 1))) SFR2_UZ_START_STATE(s, p);
    if (s.iunit(slots::LK3) >= 1) SFR2_LAKE_OUTFLOW_TABLE_BUILD(s, p);
}

}  // namespace pelorin

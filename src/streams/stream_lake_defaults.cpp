/*
 * Puts the words shared by the stream, lake and gage packages into their idle state: counts 0,
 * dimensions 1 and table slices back to their default. The start-up functions overlap in words
 * such as NSS and GAGE_TABLE, so running one after a package has reserved its tables would lose
 * those offsets. Turning a stream package off is a separate, later step that clears only the slot
 * and the two counts.
 */
#include "streams/stream_lake_defaults.hpp"

#include <string>

#include "basic/slots.hpp"
#include "boundaries/list_package.hpp"

namespace pelorin {

namespace {

template <class T>
void unreserve(WorkspaceSlice<T>& slice) {
    // Resets the handle only; no workspace elements are given back.
    slice = WorkspaceSlice<T>{};
}

}  // namespace

bool turn_off_stream_package(SharedData& s, int nsfrpar, int nparseg, bool older_layout) {
    StreamLakeInterface& i = s.stream_lake;
    const std::string lead = older_layout ? "(//1X,'" : "(/1X,'";
    const std::string tail = older_layout ? "',//' SFR PACKAGE BEING TURNED OFF',///)" : "',//' SFR PACKAGE BEING TURNED OFF',/)";
    // Missing reaches or segments are tested first, so only one reason is written when both cases
    // hold.
    if (i.NSTRM < 1 || i.NSS < 1) {
        write_listing(s, lead + "NO STREAM REACHES (NSTRM) AND/OR SEGMENTS (NSS)--" + tail);
    } else if (nsfrpar > 0 && nparseg == 0) {
        write_listing(s, lead + "NO STREAM SEGMENTS DEFINED BY PARAMETERS--NSFRPAR GT ZERO AND NPARSEG LE ZERO" + tail);
    } else {
        return false;
    }
    // Code that tests the slot for a unit of at least 1, as the STR package does, now sees the
    // package as off.
    s.iunit(slots::SFR) = 0;
    i.NSS = 0;
    i.NSTRM = 0;
    return true;
}

void SFR_INIT_POINTERS(SharedData& s) {
    StreamLakeInterface& i = s.stream_lake;
    i.NLAKES = 0;
    i.SFR2_LAKE_SEGMENT_DIM = 1;
    i.UZ_REACH_DIM = 1;
    i.UZ_PROFILE_POINTS = 1;
    unreserve(i.LAK3_VOLUME);
    for (RealSlice& a : i.LAKE_HANDED_ARRAYS) unreserve(a);
    unreserve(i.LAK3_STAGE_OLD);
    unreserve(i.LAKE_STAGE);
    unreserve(i.SFR2_LAKE_SEGMENT_OUTFLOW);
    unreserve(i.SFR2_LAKE_WITHDRAWAL);
    unreserve(i.SFR2_LAKE_OUTFLOW);
    unreserve(i.GAGE_TABLE);
}

void LAK3_INIT_POINTERS(SharedData& s) {
    StreamLakeInterface& i = s.stream_lake;
    i.NSS = 0;
    i.SFR2_SEGMENT_COUNT_COPY = 1;
    i.SFR1_NSS_COPY = 1;
    unreserve(i.SFR2_LAKE_SEGMENT_OUTFLOW);
    unreserve(i.SFR2_LAKE_WITHDRAWAL);
    unreserve(i.SFR2_LAKE_OUTFLOW);
    unreserve(i.SFR2_SEGMENT_TABLE);
    unreserve(i.LAKE_OUTFLOW_RATE);
    unreserve(i.LAKE_OUTFLOW_DERIVATIVE);
    unreserve(i.LAKE_OUTFLOW_STAGE);
}

void GAGE_INIT_POINTERS(SharedData& s) {
    StreamLakeInterface& i = s.stream_lake;
    s.NUMGAGE = 0;
    i.NSTRM = 0;
    i.NSS = 0;
    i.NLAKES = 0;
    unreserve(i.GAGE_TABLE);
    unreserve(i.SFR2_REACH_INDEX);
    unreserve(i.SFR2_DIVERSION_INDEX);
    unreserve(i.LAK3_VOLUME);
    unreserve(i.LAK3_STAGE_INITIAL);
    i.SFR1_NSS_COPY = 1;
    i.UZ_REACH_DIM = 1;
    i.UZ_PROFILE_POINTS = 1;
}

}  // namespace pelorin

#pragma once
// The arrays of the stream-lake interface that both streamflow routings
// walk: the outflow of each segment, the flow of each segment into its
// lake and the outflow of a feeding lake into each segment, the lake
// stages and volumes they read, and whether the lake package is on.
#include "basic/shared_data.hpp"
#include "basic/slots.hpp"

namespace pelorin {

struct StreamLakeViews {
    explicit StreamLakeViews(SharedData& s) {
        StreamLakeInterface& i = s.stream_lake;
        segment_outflow = slice_view(s.ws, i.SFR2_SEGMENT_OUTFLOW);
        to_lake = slice_view(s.ws, i.SFR2_LAKE_SEGMENT_OUTFLOW);
        from_lake = slice_view(s.ws, i.SFR2_LAKE_OUTFLOW);
        lake_volume = slice_view(s.ws, i.LAK3_VOLUME);
        lake_stage_old = slice_view(s.ws, i.LAK3_STAGE_OLD);
        lake_stage = slice_view(s.ws, i.LAKE_STAGE);
        lakes_on = s.iunit(slots::LK3) >= 1;
    }

    View<float> segment_outflow, to_lake, from_lake;
    View<float> lake_volume, lake_stage_old, lake_stage;
    bool lakes_on = false;
};

}  // namespace pelorin

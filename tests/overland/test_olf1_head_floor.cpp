// The surface head floor of the step start: two cells, two overland nodes
// and two channel segments, each surface pair with one head below and one
// above its bed, under the four combinations of the exchange modes.
#include <gtest/gtest.h>

#include <vector>

#include "basic/shared_data.hpp"
#include "channel/chf1_segment_columns.hpp"
#include "overland/olf1_depth_functions.hpp"
#include "overland/olf1_head_floor.hpp"

namespace pelorin {
namespace {

TEST(SurfaceHeadFloor, RaisesTheHeadsOfEachDomainWhoseModeIsAboveZero) {
    struct Case {
        int iolfcpl, ichfcpl;
        std::vector<double> heads;   // HNEW after: cells, overland nodes, segments
    };
    const std::vector<double> start = {1.0, 2.0, 4.0, 9.0, 3.0, 8.0};
    const Case cases[] = {
        {0, 0, start},
        {1, 0, {1.0, 2.0, 5.0, 9.0, 3.0, 8.0}},
        {0, 2, {1.0, 2.0, 4.0, 9.0, 6.0, 8.0}},
        {1, 1, {1.0, 2.0, 5.0, 9.0, 6.0, 8.0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.iolfcpl << " " << c.ichfcpl);
        SharedData s;
        s.SUBSURFACE_NODE_COUNT = 2;
        s.OLF_NODE_COUNT = 2;
        s.MXCHN = s.MXCHN_DIM = 2;
        s.TOTAL_NODE_COUNT = 6;
        s.HNEW_AT = s.ws.reserve_x_double(6);
        s.OLF_STATIC_BLOCK_AT = s.ws.reserve_x_double(6 * 2);
        s.CHF_SEGPROP_AT = s.ws.reserve_x_double(11 * 2);
        s.CHF_ARRAYS_RESERVED = 1;
        s.ws.X.assign(static_cast<std::size_t>(s.ws.X_NEXT_FREE), 0.0f);
        for (std::size_t n = 1; n <= 6; ++n) s.HNEW().set(n, start[n - 1]);
        // Beds 5 and 7 under the overland nodes, 6 and 7 under the segments;
        // the cells (no bed) are never touched.
        s.OLF_STATIC_PLANE(OLF_PLANE_BED).set(1, 5.0);
        s.OLF_STATIC_PLANE(OLF_PLANE_BED).set(2, 7.0);
        s.SEGPROP_COLUMN(CHF_SEG_BED).set(1, 6.0);
        s.SEGPROP_COLUMN(CHF_SEG_BED).set(2, 7.0);
        s.IOLFCPL = c.iolfcpl;
        s.ICHFCPL = c.ichfcpl;
        OLF1_HEAD_FLOOR(s);
        std::vector<double> after(6);
        for (std::size_t n = 1; n <= 6; ++n) after[n - 1] = s.HNEW().get(n);
        EXPECT_EQ(after, c.heads);
    }
}

}  // namespace
}  // namespace pelorin

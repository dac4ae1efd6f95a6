#include <gtest/gtest.h>

#include "basic/shared_data.hpp"

namespace pelorin {
namespace {

TEST(Workspace, ReservationsAdvanceTheCounterAndKeepTheirStart) {
    Workspaces ws;
    EXPECT_EQ(ws.reserve_x(3), 1);
    EXPECT_EQ(ws.reserve_x_double(2), 4);  // two 8-byte values take four elements
    EXPECT_EQ(ws.X_NEXT_FREE, 8);
}

// A reservation that does not fit the 4-byte counter marks the workspace and
// leaves the counter where it was, so no later array overlaps an earlier one.
TEST(Workspace, ReservationsPastTheCounterRangeMarkTheWorkspace) {
    struct Case {
        const char* what;
        int first;   // elements reserved before
        int second;  // the reservation that must not fit
        bool as_doubles;
    };
    const Case cases[] = {
        {"sum past the range", 1000, INT32_MAX - 1000, false},
        {"negative size", 5, -1, false},
        {"8-byte values past half the range", 0, INT32_MAX / 2 + 1, true},
    };
    for (const Case& c : cases) {
        Workspaces ws;
        ws.reserve_rx(4);
        ws.reserve_x(c.first);
        const int before = ws.X_NEXT_FREE;
        EXPECT_EQ(c.as_doubles ? ws.reserve_x_double(c.second) : ws.reserve_x(c.second), before) << c.what;
        EXPECT_EQ(ws.X_NEXT_FREE, before) << c.what;
        ASSERT_NE(ws.OVERFLOWED, nullptr) << c.what;
        EXPECT_STREQ(ws.OVERFLOWED, "X") << c.what;
        ws.reserve_ir(-3);  // the first workspace to overflow stays named
        EXPECT_STREQ(ws.OVERFLOWED, "X") << c.what;
    }
    Workspaces ws;
    EXPECT_EQ(ws.reserve_rz(INT32_MAX - 1), 1);  // the last element that fits
    EXPECT_EQ(ws.OVERFLOWED, nullptr);
    ws.reserve_rz(1);
    EXPECT_STREQ(ws.OVERFLOWED, "RZ");
}

TEST(Workspace, EightByteValuesAtAnOddElementRoundTripExactly) {
    Workspaces ws;
    ws.X.assign(12, 0.0f);
    auto v = ws.x_double(2, 3);  // starts at element 2: only 4-byte aligned
    v(1) = 10.0;
    v(2) = 0.1;
    v(3) = -3.25e300;
    EXPECT_EQ(v.get(1), 10.0);
    EXPECT_EQ(v.get(2), 0.1);
    EXPECT_EQ(v.get(3), -3.25e300);
    EXPECT_EQ(ws.X[0], 0.0f);  // the element before is untouched
    EXPECT_EQ(ws.X[7], 0.0f);  // and the one after
}

TEST(Workspace, IntegerViewSharesTheRealElements) {
    Workspaces ws;
    ws.X.assign(4, 0.0f);
    auto i = ws.x_int(2, 2);
    i(1) = -1;
    i(2) = 7;
    EXPECT_EQ(ws.x_int(2, 2)(2), 7);
    EXPECT_EQ(ws.x_real(1, 1)(1), 0.0f);
}

TEST(SharedData, NodeNumbersRunColumnFastestThenRowThenLayer) {
    SharedData s;
    s.NCOL = 3;
    s.NROW = 2;
    s.NLAY = 2;
    EXPECT_EQ(s.node(1, 1, 1), 1);
    EXPECT_EQ(s.node(1, 2, 1), 4);
    EXPECT_EQ(s.node(2, 1, 3), 9);
    EXPECT_STREQ(PACKAGE_NAME_TABLE[11], "OC  ");
    EXPECT_STREQ(PACKAGE_NAME_TABLE[45], "TMP ");
}

}  // namespace
}  // namespace pelorin

// The heads of a step read back into HNEW and the saturations rebuilt from
// them, on a column of three cells (layer codes 1, 0, 3) with pseudo-soil
// saturations: one half at mid-height of a cell, whatever its smoothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/packages.hpp"
#include "support/test_support.hpp"
#include "transport/tra1_saved_flows.hpp"
#include "utilities/fortran_io.hpp"

namespace pelorin::test {
namespace test_tra1_saved_flows_test {

constexpr int HEAD_UNIT = 30;

TEST(SavedFlows, HeadsAreWidenedAndConvertibleLayersGetTheirSaturations) {
    TempDir dir("saved_flows");
    fio::reset_for_tests();
    SharedData s;
    Packages pk;
    s.NCOL = s.NROW = 1;
    s.NLAY = 3;
    s.SUBSURFACE_NODE_COUNT = s.TOTAL_NODE_COUNT = 3;
    s.RUN_MODE = 2;
    s.KSTP = s.KPER = 1;
    // The reader finds the head file through this unit number, so it must match the unit opened
    // below.
    s.IHEDUN = HEAD_UNIT;
    s.LAYCON[0] = 1;
    s.LAYCON[1] = 0;
    s.LAYCON[2] = 3;
    s.HNEW_AT = s.ws.reserve_x_double(3);
    s.SATURATION_AT = s.ws.reserve_x_double(3);
    s.IBOUND_AT = s.ws.reserve_x(3);
    s.BUFF_AT = s.ws.reserve_x(3);
    s.TRANSPORT_ARRAYS_RESERVED = 1;
    s.TRANSPORT_TOP_AT = s.ws.reserve_x(3);
    s.TRANSPORT_BOTTOM_AT = s.ws.reserve_x(3);
    // The reserve calls only hand out positions in X. The storage is created here, so it must
    // follow the last reservation and come before the first array access.
    s.ws.X.assign(static_cast<std::size_t>(s.ws.X_NEXT_FREE + 10), 0.0f);
    // Each head lies 5 above the bottom of a cell 10 thick, for example (25 - 20) / (30 - 20) =
    // 0.5.
    const float top[3] = {30, 20, 10}, bottom[3] = {20, 10, 0}, heads[3] = {25, 15, 5};
    for (std::size_t n = 1; n <= 3; ++n) {
        s.IBOUND()(n) = 1;
        s.TRANSPORT_TOP()(n) = top[n - 1];
        s.TRANSPORT_BOTTOM()(n) = bottom[n - 1];
        // No saturation can be -1, so a cell that still holds it was not recomputed.
        s.SATURATION().set(n, -1.0);
    }
    const std::string path = (dir.path() / "heads.hds").string();
    ASSERT_TRUE(fio::open(HEAD_UNIT, path, fio::Form::Framed, fio::Status::Replace));
    for (int k = 1; k <= 3; ++k) {
        fio::Record head, data;
        // One header and one data record per layer; the header ends with the column count, the row
        // count and the layer k.
        head.i4(1).i4(1).r4(1.0f).r4(1.0f).text("            HEAD", 16).i4(1).i4(1).i4(k);
        data.r4(heads[k - 1]);
        ASSERT_TRUE(fio::write_record(HEAD_UNIT, head));
        ASSERT_TRUE(fio::write_record(HEAD_UNIT, data));
    }
    fio::close(HEAD_UNIT);
    // Reopening the closed file puts the reader at the first record.
    ASSERT_TRUE(fio::open(HEAD_UNIT, path, fio::Form::Framed, fio::Status::Old));

    const StopOutcome out = run_until_stop([&] { TRA1_READ_SAVED_FLOWS(s, pk, 'N'); });
    // The units are reset before the first ASSERT, which could leave the test early.
    fio::reset_for_tests();
    ASSERT_FALSE(out.stopped) << out.console;
    EXPECT_EQ(s.HNEW().get(1), 25.0);
    EXPECT_EQ(s.HNEW().get(2), 15.0);
    EXPECT_EQ(s.HNEW().get(3), 5.0);
    EXPECT_DOUBLE_EQ(s.SATURATION().get(1), 0.5);
    EXPECT_EQ(s.SATURATION().get(2), -1.0) << "a confined layer keeps its saturation";
    EXPECT_DOUBLE_EQ(s.SATURATION().get(3), 0.5);
}

}  // namespace test_tra1_saved_flows_test
}  // namespace pelorin::test

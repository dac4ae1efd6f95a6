// The rate functions of the two evapotranspiration packages, and the zonal
// series called in-process as the attempt set-up calls it: forward through
// the records (one record a step, also over several record ends), a
// repeated first step whose time goes back, and a decoupled sub-step time
// that goes back over a record boundary.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "boundaries/et2.hpp"
#include "boundaries/evt1.hpp"
#include "boundaries/zone_series.hpp"
#include "support/test_support.hpp"
#include "utilities/fortran_io.hpp"
#include "utilities/stop.hpp"

namespace pelorin {
namespace {

TEST(EtRates, PlainRampTable) {
    // R = 10, surface 100, extinction depth 2 (bottom 98).
    struct Case {
        double h;
        bool counts;
        double q;
    };
    const Case cases[] = {
        {100.0, true, -10.0},   // at the surface: the full rate
        {105.0, true, -10.0},   // above it
        {99.0, true, -5.0},     // half the depth: x = 0.5 on the middle branch
        {98.5, true, -10.0 * ((0.25 - 0.5) * 1.002024088673604 + 0.5)},
        {98.0, false, 0.0},     // exactly the depth below: the column does not count
        {90.0, false, 0.0},
    };
    for (const Case& c : cases) {
        double q = 123.0;
        EXPECT_EQ(evt1_flow(10.0f, 100.0f, 2.0f, c.h, q), c.counts) << c.h;
        if (c.counts) EXPECT_NEAR(q, c.q, 1e-9) << c.h;
    }
}

TEST(EtRates, SegmentTable) {
    // Two segments with the inner end point (0.5, 0.2); R = 10, surface 100,
    // extinction depth 4; and one linear segment.
    const std::vector<float> pxdp = {0.5f}, petm = {0.2f};
    struct Case {
        int segments;
        double h;
        double q;
    };
    const Case cases[] = {
        {2, 99.0, -6.0},    // a quarter of the depth: 0.6 R
        {2, 98.0, -2.0},    // the end point itself: 0.2 R
        {2, 97.0, -1.0},    // three quarters: 0.1 R
        {2, 96.0, 0.0},     // the extinction depth
        {2, 95.0, 0.0},
        {2, 100.0, -10.0},  // at the surface
        {2, 101.0, -10.0},
        {1, 98.0, -5.0},    // one segment, half the depth: R / 2
        {1, 100.0, -10.0},
        {1, 96.0, 0.0},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(et2_flow(10.0f, 100.0f, 4.0f, c.h, c.segments, pxdp, petm), c.q, 1e-6)
            << c.segments << " segments, h " << c.h;
}

// Two columns of 10 by 10 in zone 1, a recharge series on unit 96 whose
// second record spans two lines.
class ZoneSeriesCalls : public testing::Test {
protected:
    void SetUp() override {
        fio::reset_for_tests();
        test::write_text(dir_ / "z.rts", "0.0 10.0 1.0 0.001\n10.0 20.0\n 2.0 0.002\n");
        ASSERT_TRUE(fio::open(96, (dir_ / "z.rts").string(), fio::Form::Formatted, fio::Status::Old));
        ASSERT_TRUE(fio::open(6, (dir_ / "z.lst").string(), fio::Form::Formatted, fio::Status::Replace));
        s_.NCOL = 2;
        s_.NROW = 1;
        s_.TMIN = 0.01;
        s_.ws.X.assign(12, 0.0f);
        s_.DELR_AT = 1;
        s_.DELC_AT = 3;
        for (int k = 1; k <= 4; ++k) s_.ws.X[static_cast<std::size_t>(k - 1)] = 10.0f;
        user_.slot = 8;
        user_.zone_count = 1;
        user_.target = s_.ws.x_real(5, 2);
        user_.zone_index = s_.ws.x_int(7, 2);
        user_.zone_index(1) = user_.zone_index(2) = 1;
        user_.zone_rates = s_.ws.x_real(9, 1);
        user_.base = s_.ws.x_real(10, 2);
        user_.next_time = &next_;
    }
    void TearDown() override { fio::reset_for_tests(); }

    // Another series file in place of the fixture's.
    void use_series(const char* text) {
        test::write_text(dir_ / "z.rts", text);
        ASSERT_TRUE(fio::open(96, (dir_ / "z.rts").string(), fio::Form::Formatted, fio::Status::Old));
    }

    // One call for the step of `length` ending at t; the rate of column 1
    // afterwards.
    float call(double t, double length) {
        s_.TOTIM = t;
        RSF4_READ_ZONE_SERIES(s_, series_, user_, t, length);
        return user_.target(1);
    }
    // How often the listing holds `line`.
    int listed(const std::string& line) {
        fio::flush(6);
        int n = 0;
        for (const auto& l : test::read_lines(dir_ / "z.lst")) n += l == line ? 1 : 0;
        return n;
    }

    test::TempDir dir_;
    SharedData s_;
    ZoneSeries series_ = recharge_zone_series();
    ZoneSeriesUser user_;
    double next_ = 0.0;
};

const float FIRST = 0.001f * 10.0f * 10.0f * 1.0f;
const float SECOND = 0.002f * 10.0f * 10.0f * 2.0f;
const std::string NEXT_RECORD = "          *** READING NEXT ZONAL-RECHARGE VALUES***";
const std::string PREVIOUS_RECORD = "          *** READING PREVIOUS ZONAL-RECHARGE VALUES***";

// Records (0, 10) and (10, 20). A step takes the record in hand at its
// start, also when it runs over that record's end; the next step takes up
// the next record. Each record is read once.
TEST_F(ZoneSeriesCalls, ForwardThroughTheRecords) {
    struct Step {
        double t, length;
        float rate;
        double next;
    };
    const struct {
        const char* what;
        std::vector<Step> steps;
    } runs[] = {
        {"steps ending on the record end", {{5.0, 5.0, FIRST, 10.0}, {10.0, 5.0, FIRST, 20.0}, {15.0, 5.0, SECOND, 20.0}}},
        {"a step over the record end", {{8.0, 8.0, FIRST, 10.0}, {16.0, 8.0, FIRST, 20.0}, {19.0, 3.0, SECOND, 20.0}}},
        {"a first step over the record end", {{12.0, 12.0, FIRST, 20.0}, {14.0, 2.0, SECOND, 20.0}}},
    };
    for (const auto& run : runs) {
        TearDown();
        SetUp();
        series_ = recharge_zone_series();
        for (const Step& st : run.steps) {
            EXPECT_EQ(call(st.t, st.length), st.rate) << run.what << ", step to " << st.t;
            EXPECT_EQ(next_, st.next) << run.what << ", step to " << st.t;
        }
        EXPECT_EQ(listed(NEXT_RECORD), 2) << run.what;
        EXPECT_EQ(listed(PREVIOUS_RECORD), 0) << run.what;
    }
}

TEST_F(ZoneSeriesCalls, RepeatedFirstStepFindsItsRecordAgain) {
    // The first attempt ends at 12, over the end of the first record; it is
    // cut to a fifth and then to a twenty-fifth and repeated: the first
    // record covers them all. The run then goes on over the record end.
    EXPECT_EQ(call(12.0, 12.0), FIRST);
    EXPECT_EQ(call(2.4, 2.4), FIRST);
    EXPECT_EQ(next_, 10.0);
    EXPECT_EQ(call(0.48, 0.48), FIRST);
    EXPECT_EQ(call(10.0, 9.52), FIRST);
    EXPECT_EQ(next_, 20.0);
    EXPECT_EQ(call(12.0, 2.0), SECOND);
    EXPECT_EQ(next_, 20.0);
    EXPECT_EQ(listed(NEXT_RECORD), 2);
    EXPECT_EQ(listed(" ** RECHARGE UPDATED FROM ZONAL VALUES **"), 2);
}

// Records (0, 1), (1, 2, rate 0.003) and (2, 20, 2.0, 0.002), steps of 5:
// the series moves on by one record a step, reading each record as the one
// before it ends; the next change after the first step is the end of the
// first record not ended at 5, whose times are read ahead. When the file
// holds no record past those ended, there is no next change to give, and
// the run stops only when a step needs the missing record.
TEST_F(ZoneSeriesCalls, OneRecordAStepOverSeveralRecordEnds) {
    const float middle = 0.003f * 10.0f * 10.0f;
    use_series("0.0 1.0 1.0 0.001\n1.0 2.0 1.0 0.003\n2.0 20.0 2.0 0.002\n");
    EXPECT_EQ(call(5.0, 5.0), FIRST);
    EXPECT_EQ(next_, 20.0);
    EXPECT_EQ(listed(NEXT_RECORD), 2);
    EXPECT_EQ(call(10.0, 5.0), middle);
    EXPECT_EQ(next_, 20.0);
    EXPECT_EQ(listed(NEXT_RECORD), 3);
    EXPECT_EQ(call(15.0, 5.0), SECOND);
    EXPECT_EQ(next_, 20.0);
    EXPECT_EQ(listed(NEXT_RECORD), 3);
    EXPECT_EQ(listed(PREVIOUS_RECORD), 0);

    TearDown();
    SetUp();
    series_ = recharge_zone_series();
    use_series("0.0 1.0 1.0 0.001\n1.0 2.0 1.0 0.003\n");
    EXPECT_EQ(call(5.0, 5.0), FIRST);
    EXPECT_EQ(next_, NO_NEXT_TIME);
    EXPECT_THROW(call(10.0, 5.0), RunStop);
}

TEST_F(ZoneSeriesCalls, DecoupledTimeGoingBackOverARecordEnd) {
    s_.IDECOUP = 1;
    EXPECT_EQ(call(15.0, 1.0), SECOND);
    EXPECT_EQ(call(5.0, 1.0), FIRST);
    EXPECT_EQ(call(15.0, 1.0), SECOND);
    EXPECT_EQ(user_.zone_rates(1), 0.002f);
    EXPECT_EQ(listed(PREVIOUS_RECORD), 1);
}

}  // namespace
}  // namespace pelorin

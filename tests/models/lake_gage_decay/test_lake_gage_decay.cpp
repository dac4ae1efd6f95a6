// The seepage-decay lake (one cell of 100 x 100, A = 10000, lakebed
// conductance C = 1000, starting at stage 105 over an aquifer cell held near
// 102 by a general-head boundary of G = 1e4) with four lake gages of
// OUTTYPE 0 to 3 on units 51 to 54 and one stream gage on unit 55 in a run
// without a stream package.
//
// The lake sees C and G in series, Ce = C G / (C + G), so with time weight
// 1 and steps of 1 the stage after step n is 102 + 3 r^n with
// r = A / (A + Ce) = 11/12, and the volume is (S - 100) A.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "support/listing_check.hpp"
#include "support/program_model_run.hpp"

namespace pelorin {
namespace lake_gage_decay_test {

constexpr double A = 10000.0, C = 1000.0, G = 1e4, H0 = 102.0;

double stage_after(int n) {
    const double ce = C * G / (C + G);
    return H0 + 3.0 * std::pow(A / (A + ce), n);
}

std::vector<double> numbers(const std::string& line) {
    std::istringstream in(line);
    std::vector<double> v;
    for (double x; in >> x;) v.push_back(x);
    return v;
}

// The records of a gage file after its three head lines.
std::vector<std::vector<double>> records(const std::vector<std::string>& file) {
    std::vector<std::vector<double>> r;
    for (std::size_t i = 3; i < file.size(); ++i) r.push_back(numbers(file[i]));
    return r;
}

class LakeGageDecay : public testing::Test {
protected:
    static void SetUpTestSuite() {
        run_ = new test::ProgramModelRun("tests/models/lake_gage_decay");
        status_ = run_->run("lake.nam").exit_status;
    }
    static void TearDownTestSuite() {
        delete run_;
        run_ = nullptr;
    }
    static test::ProgramModelRun* run_;
    static int status_;
};
test::ProgramModelRun* LakeGageDecay::run_ = nullptr;
int LakeGageDecay::status_ = -1;

TEST_F(LakeGageDecay, ListingNamesTheGagesAndTheStreamGageIsNotLocated) {
    ASSERT_EQ(status_, 0);
    const auto lst = run_->lines("lake.lst");
    EXPECT_TRUE(test::has_blocks_in_order(
        lst, {{"          0 ELEMENTS IN RX ARRAY ARE USED BY GAGE", "         27 ELEMENTS IN IR ARRAY ARE USED BY GAGE"},
              {"   5 GAGING STATIONS WERE SPECIFIED.",
               "     (Lakes are identified by a negative value of the Lake Number)",
               "     RECORDS WILL BE WRITTEN TO SEPARATE OUTPUT FILES REPRESENTED BY FOLLOWING UNIT NUMBERS:", "",
               " Stream Gages:", "  GAGE #   SEGMENT   REACH   UNIT   OUTTYPE",
               "       5       1       1      55       0", " Lake Gages:", "  GAGE #    LAKE     UNIT   OUTTYPE",
               "       1      -1      51", "       2      -1     -52       1", "       3      -1     -53       2",
               "       4      -1     -54       3", "", "", "", ""},
              {"", "  *** WARNING ***   GAGE   5 NOT LOCATED ON ACTIVE STREAM REACH",
               "          NO DATA WILL BE WRITTEN TO UNIT  55", ""}}));
    EXPECT_TRUE(run_->lines("lake.005").empty());
}

TEST_F(LakeGageDecay, EveryFileHoldsItsHeadThenOneRecordPerStep) {
    ASSERT_EQ(status_, 0);
    const char* headers[] = {
        " \"DATA:   Time      Stage(H)     Volume \"",
        " \"DATA:   Time      Stage(H)    Volume      Precip.      Evap.      Runoff     GW-Inflw    GW-Outflw"
        "   SW-Inflw    SW-Outflw  Withdrawal  Lake-Inflx  Total-Cond Percent-Err\"",
        " \"DATA:   Time      Stage(H)    Volume      Del-H-TS    Del-V-TS   Del-H-Cum   Del-V-Cum \"",
        " \"DATA:   Time      Stage(H)    Volume      Precip.      Evap.       Runoff    GW-Inflw    GW-Outflw"
        "   SW-Inflw    SW-Outflw  Withdrawal  Lake-Inflx  Total-Cond    Del-H-TS    Del-V-TS   Del-H-Cum"
        "   Del-V-Cum \"",
    };
    const std::size_t counts[] = {3, 14, 7, 17};
    for (int t = 0; t <= 3; ++t) {
        const auto file = run_->lines("lake.00" + std::to_string(t + 1));
        ASSERT_EQ(file.size(), 13u) << "OUTTYPE " << t;
        EXPECT_EQ(file[0], " \"GAGE No.  " + std::to_string(t + 1) + ":  Lake No. =   1 \"");
        EXPECT_EQ(file[1], headers[t]);
        // The initial record: time 0, the initial stage and volume, zeros
        // (13 values for OUTTYPE 1: no percent error at time 0).
        const auto initial = numbers(file[2]);
        ASSERT_EQ(initial.size(), t == 1 ? 13u : counts[t]);
        EXPECT_EQ(file[2].substr(0, 41), "     0.00000E+00   105.00000  5.00000E+04");
        for (std::size_t k = 3; k < initial.size(); ++k) EXPECT_EQ(initial[k], 0.0);
        const auto r = records(file);
        for (int n = 1; n <= 10; ++n) {
            const auto& v = r[static_cast<std::size_t>(n - 1)];
            ASSERT_EQ(v.size(), counts[t]) << "OUTTYPE " << t << " step " << n;
            EXPECT_EQ(v[0], n);
            EXPECT_NEAR(v[1], stage_after(n), 1e-4) << "OUTTYPE " << t << " step " << n;
            EXPECT_NEAR(v[2], (v[1] - 100.0) * A, 1e-5 * v[2] + 0.1) << "OUTTYPE " << t << " step " << n;
        }
    }
}

// OUTTYPE 1: the ground-water outflow volume of a step is the lake's
// volume drop; the percent error stays below 0.01 percent. OUTTYPE 2 and 3:
// the changes are the differences of the printed stages and volumes.
TEST_F(LakeGageDecay, BudgetColumnsCloseAndChangesFollowThePrintedValues) {
    ASSERT_EQ(status_, 0);
    const auto budget = records(run_->lines("lake.002"));
    double volume = 50000.0;
    for (const auto& v : budget) {
        const double drop = volume - v[2];
        EXPECT_NEAR(v[7], drop, 1e-4 * drop) << "time " << v[0];
        for (int k : {3, 4, 5, 6, 8, 9, 10, 11}) EXPECT_EQ(v[static_cast<std::size_t>(k)], 0.0) << k;
        EXPECT_GT(v[12], 0.0) << "the total conductance";
        EXPECT_LT(std::fabs(v[13]), 0.01) << "time " << v[0];
        volume = v[2];
    }
    for (const char* name : {"lake.003", "lake.004"}) {
        const auto r = records(run_->lines(name));
        const std::size_t at = r[0].size() == 7 ? 3 : 13;
        double stage = 105.0, vol = 50000.0;
        for (const auto& v : r) {
            EXPECT_NEAR(v[at], v[1] - stage, 2e-5) << name << " time " << v[0];
            EXPECT_NEAR(v[at + 1], v[2] - vol, 0.2) << name << " time " << v[0];
            EXPECT_NEAR(v[at + 2], v[1] - 105.0, 2e-5) << name << " time " << v[0];
            EXPECT_NEAR(v[at + 3], v[2] - 50000.0, 0.2) << name << " time " << v[0];
            stage = v[1];
            vol = v[2];
        }
    }
    // OUTTYPE 3 repeats the budget columns of OUTTYPE 1 without the error.
    const auto both = records(run_->lines("lake.004"));
    for (std::size_t n = 0; n < both.size(); ++n)
        for (std::size_t k = 0; k < 13; ++k) EXPECT_EQ(both[n][k], budget[n][k]) << n << " " << k;
}

// A lake fed by runoff given as a fraction (-0.5) of the precipitation on
// its area (0.001 per unit time on 10000): the gage shows the positive
// runoff volume of the step, 5.0, and the balance still closes.
TEST(LakeGageRunoff, FractionalRunoffShowsAsItsVolume) {
    test::ProgramModelRun run("tests/models/lake_gage_decay",
                              {{"lake.lk3", "       0.0       0.0       0.0       0.0",
                                "     0.001       0.0      -0.5       0.0"}});
    ASSERT_EQ(run.run("lake.nam").exit_status, 0);
    const auto r = records(run.lines("lake.002"));
    ASSERT_EQ(r.size(), 10u);
    for (const auto& v : r) {
        EXPECT_NEAR(v[3], 10.0, 1e-4) << "precipitation volume, time " << v[0];
        EXPECT_NEAR(v[5], 5.0, 1e-5) << "runoff volume, time " << v[0];
        EXPECT_LT(std::fabs(v[13]), 0.01) << "time " << v[0];
    }
}

}  // namespace lake_gage_decay_test
}  // namespace pelorin

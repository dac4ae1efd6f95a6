#include <chrono>

#include "utilities/helpers.hpp"

#include "utilities_fixture.hpp"

namespace pelorin::test {
namespace {

class HelpersTest : public UtilitiesTest {};

TEST_F(HelpersTest, NodeToLayerRowColumn) {
    struct Case {
        int node, layer, row, column;
    } cases[] = {
        {1, 1, 1, 1}, {4, 1, 1, 4}, {5, 1, 2, 1}, {12, 1, 3, 4},  // node NCOL x NROW: last cell of layer 1
        {13, 2, 1, 1}, {27, 3, 1, 3}, {37, 4, 1, 1},              // beyond the grid: the next layer
    };
    for (const Case& c : cases) {
        int layer = 0, row = 0, column = 0;
        UTIL_NODE_TO_LRC(layer, row, column, c.node, 12, 4);
        EXPECT_EQ(layer, c.layer) << c.node;
        EXPECT_EQ(row, c.row) << c.node;
        EXPECT_EQ(column, c.column) << c.node;
    }
}

TEST_F(HelpersTest, TableInterpolationIsClampedToTheEnds) {
    const std::vector<float> a = {0.0f, 1.0f, 3.0f, 4.0f};
    const std::vector<float> b = {10.0f, 20.0f, 0.0f, 5.0f};
    struct Case {
        double x, y;
    } cases[] = {{-5.0, 10.0}, {0.0, 10.0}, {0.25, 12.5}, {1.0, 20.0}, {2.0, 10.0},
                 {3.0, 0.0},   {3.5, 2.5},  {4.0, 5.0},   {9.0, 5.0}};
    for (const Case& c : cases) {
        double y = -1.0;
        UTIL_TABLE_INTERPOLATE(c.x, y, a, b, 4);
        EXPECT_DOUBLE_EQ(y, c.y) << c.x;
    }
    double y = 0.0;
    UTIL_TABLE_INTERPOLATE(0.3, y, std::vector<float>{0.0f, 1.0f}, std::vector<float>{0.0f, 0.1f}, 2);
    // 0.3 / 1 x (0.1f - 0.0f) in 8 bytes: the 4-byte difference survives.
    EXPECT_EQ(y, 0.3 * static_cast<double>(0.1f));
    UTIL_TABLE_INTERPOLATE(7.0, y, std::vector<float>{2.0f}, std::vector<float>{42.0f}, 1);
    EXPECT_EQ(y, 42.0);
}

TEST_F(HelpersTest, BilinearTableInsideOnTheEdgesAndOutside) {
    const std::vector<float> xs = {0.0f, 10.0f};
    const std::vector<float> ys = {0.0f, 1.0f, 2.0f};
    // T(i, j), i fastest: T(1,1)=0 T(2,1)=10 T(1,2)=100 T(2,2)=110 T(1,3)=200 T(2,3)=210
    const std::vector<float> t = {0, 10, 100, 110, 200, 210};
    struct Case {
        double x, y, result;
    } cases[] = {
        {5.0, 0.5, 55.0},     // inside both
        {20.0, 1.5, 160.0},   // x beyond the last abscissa: along the last column
        {-1.0, 1.5, 150.0},   // x before the first
        {5.0, 9.0, 205.0},    // y beyond the last ordinate: along the last row
        {0.0, 0.5, 50.0},     // exactly on the first abscissa: the edge column, same value
        {20.0, 9.0, 210.0},   // both beyond: T(NX, NY)
        {-1.0, -1.0, 0.0},    // both before: T(1, 1)
    };
    for (const Case& c : cases) {
        double r = -1.0;
        UTIL_BILINEAR_TABLE(2, 3, c.x, c.y, xs, ys, t, r);
        EXPECT_DOUBLE_EQ(r, c.result) << c.x << "," << c.y;
    }
    // A descending axis is searched the other way round.
    double r = 0.0;
    UTIL_BILINEAR_TABLE(2, 3, 5.0, 0.5, std::vector<float>{10.0f, 0.0f}, ys, t, r);
    EXPECT_DOUBLE_EQ(r, 55.0);
}

TEST_F(HelpersTest, TimeTableAveragesOverTheStep) {
    std::vector<double> times = {0.0, 10.0, 20.0};
    DoubleView tv(times.data(), times.size());
    // Two series, time fastest: 0, 10, 30 and 5, 5, 5.
    const std::vector<float> values = {0, 10, 30, 5, 5, 5};
    std::vector<float> out(2, -1.0f);
    double next = -1.0;
    struct Case {
        double totim, delt;
        int mode;
        float first;
        double next;
    } cases[] = {
        {4.0, 2.0, 0, 3.0f, 10.0},     // inside one interval: mean of 2 and 4
        {4.0, 2.0, 2, 0.0f, 10.0},     // mode 2: the value at the interval's start
        {15.0, 10.0, 0, 10.0f, 20.0},  // 5..15: (5+10)/2*5 + (10+20)/2*5 over 10 = 11.25
        {20.0, 5.0, 0, 25.0f, static_cast<double>(1.0e20f)},  // at the last time: 1e20
        {10.0, 10.0, 0, 5.0f, 20.0},   // a step ending on a table time: the next one
    };
    cases[2].first = 11.25f;
    for (const Case& c : cases) {
        UTIL_TIME_TABLE_INTERPOLATE(0, tv, values, out, 3, 2, c.totim, 1.0e-6, c.delt, c.mode, next);
        EXPECT_FLOAT_EQ(out[0], c.first) << c.totim;
        EXPECT_FLOAT_EQ(out[1], 5.0f) << c.totim;
        EXPECT_EQ(next, c.next) << c.totim;
    }
    // Held: the first values, and the next time is left alone.
    next = 123.0;
    UTIL_TIME_TABLE_INTERPOLATE(1, tv, values, out, 3, 2, 15.0, 1.0e-6, 10.0, 0, next);
    EXPECT_EQ(out, (std::vector<float>{0.0f, 5.0f}));
    EXPECT_EQ(next, 123.0);
}

TEST_F(HelpersTest, MaxHeadChangesInSetsOfFive) {
    const std::vector<float> changes = {0.5f, -0.25f, 1.0f, 0.125f, -2.0f, 0.01f, 1.0e-5f};
    std::vector<std::int32_t> where;
    for (int i = 1; i <= 7; ++i) where.insert(where.end(), {1, i, 10 + i});
    UTIL_PRINT_MAX_HEAD_CHANGES(changes, where, 7, 6);
    std::string heads, places;
    for (int i = 0; i < 5; ++i) {
        heads += "   HEAD CHANGE";
        places += " LAYER,ROW,COL";
    }
    EXPECT_EQ(listing(), (std::vector<std::string>{
                             " ",
                             " MAXIMUM HEAD CHANGE FOR EACH ITERATION:",
                             " ",
                             " " + heads,
                             " " + places,
                             " " + std::string(70, '-'),
                             "     0.5000       -0.2500         1.000        0.1250        -2.000    ",
                             "  (  1,  1, 11) (  1,  2, 12) (  1,  3, 13) (  1,  4, 14) (  1,  5, 15)",
                             "     0.1000E-01    0.1000E-04",
                             "  (  1,  6, 16) (  1,  7, 17)",
                             " ",
                         }));
}

TEST_F(HelpersTest, PauseCountsSecondsAcrossTheMinute) {
    // Started at second 58: 1 at 59, 1 at 0, 2 at 1, 3 at 2.
    EXPECT_EQ(pause_elapsed_seconds(58, 58), 0);
    EXPECT_EQ(pause_elapsed_seconds(58, 59), 1);
    EXPECT_EQ(pause_elapsed_seconds(58, 0), 1);
    EXPECT_EQ(pause_elapsed_seconds(58, 1), 2);
    EXPECT_EQ(pause_elapsed_seconds(58, 2), 3);
    UTIL_PAUSE(0);  // returns at once
    UTIL_PAUSE(-4);
}

TEST_F(HelpersTest, SkippedPausesReturnAtOnceUntilTurnedBackOn) {
    // A skipped pause of 30 s would otherwise hold the test for 30 s.
    UTIL_SKIP_PAUSES(true);
    const auto start = std::chrono::steady_clock::now();
    UTIL_PAUSE(30);
    UTIL_SKIP_PAUSES(false);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

TEST_F(HelpersTest, ArrayCopiesAndFlags) {
    // 3 x 3 array of 8-byte values inside a 4-byte workspace, starting at an odd element.
    Workspaces ws;
    ws.X.assign(40, 0.0f);
    DoubleView a = ws.x_double(2, 9);
    DoubleView b = ws.x_double(21, 9);
    for (int i = 1; i <= 9; ++i) a(i) = i * 1.5;
    UTIL_COPY_DOUBLE_COLUMNS(a, b, 3, 3, 2, 3);
    EXPECT_EQ(b.get(3), 0.0);
    EXPECT_EQ(b.get(4), 6.0);
    EXPECT_EQ(b.get(9), 13.5);
    UTIL_COPY_DOUBLE_COLUMNS_2(a, b, 3, 3, 1, 1);
    EXPECT_EQ(b.get(1), 1.5);
    UTIL_COPY_DOUBLE_COLUMNS(a, b, 0, 3, 1, 3);  // nothing for n of 0
    UTIL_COPY_DOUBLE_COLUMNS(a, b, 3, 3, 3, 2);  // nor for last below first

    std::vector<double> col(3);
    DoubleView cv(col.data(), 3);
    UTIL_COPY_COLUMN_TO_VECTOR(a, 3, 3, 2, cv);
    EXPECT_EQ(col, (std::vector<double>{6.0, 7.5, 9.0}));
    col = {-1, -2, -3};
    UTIL_COPY_VECTOR_TO_COLUMN(b, 3, 3, 3, cv);
    EXPECT_EQ(b.get(7), -1.0);
    EXPECT_EQ(b.get(9), -3.0);
    EXPECT_EQ(b.get(6), 9.0);

    const std::vector<float> r = {0.1f, -2.0f};
    std::vector<double> d(2);
    UTIL_COPY_REAL_TO_DOUBLE(r, DoubleView(d.data(), 2), 2);
    EXPECT_EQ(d, (std::vector<double>{static_cast<double>(0.1f), -2.0}));
    std::vector<double> e(2, 9.0);
    UTIL_COPY_DOUBLE(DoubleView(d.data(), 2), DoubleView(e.data(), 2), 0);
    EXPECT_EQ(e, (std::vector<double>{9.0, 9.0}));
    UTIL_COPY_DOUBLE(DoubleView(d.data(), 2), DoubleView(e.data(), 2), 2);
    EXPECT_EQ(e, d);

    std::vector<std::int32_t> flags(3, 7);
    UTIL_SIGN_TO_FLAG(std::vector<float>{-0.5f, 0.0f, 3.0f}, flags, 3);
    EXPECT_EQ(flags, (std::vector<std::int32_t>{0, 1, 1}));

    std::array<std::int32_t, 27> on{};
    UTIL_SET_FLAGS_ON(on);
    EXPECT_EQ(on[0], 0);
    EXPECT_EQ(std::count(on.begin(), on.end(), 1), 26);
}

TEST_F(HelpersTest, DebugDumpOfThreeArrays) {
    std::vector<double> x = {1.0, -2.5e-3};
    DoubleView v(x.data(), 2);
    UTIL_DEBUG_DUMP_ARRAYS(6, v, 2, v, 1, v, 0, 3, 2, 1.5, 11.5);
    const auto all = listing();
    ASSERT_GE(all.size(), 5u);
    EXPECT_EQ(all[0], " istep, ispecies, PERTIM, TOTIM");
    EXPECT_EQ(all[1], "    3    2   0.150E+01   0.115E+02");
    EXPECT_EQ(all[2], " x1, x2, x3");
    EXPECT_EQ(all[3], " 0.100E+01-0.250E-02");
    EXPECT_EQ(all[4], " 0.100E+01");
}

TEST_F(HelpersTest, SolverProgressHookDoesNothing) {
    const std::string console = console_of([] { SOLVER_PROGRESS_HOOK(16, 3, std::string(128, 'x'), 128); });
    EXPECT_EQ(console, "");
    EXPECT_TRUE(listing().empty());
}

}  // namespace
}  // namespace pelorin::test

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "newton_fixture.hpp"
#include "support/listing_check.hpp"
#include "utilities/fortran_io.hpp"
#include "utilities/helpers.hpp"
#include "utilities/stop.hpp"

namespace pelorin::test {
namespace {

const double BIG = static_cast<double>(1.0e20f);  // 1.0000000200408773e20

// One grid, its cell equations and heads set by the case, the pattern built,
// the loader run; the row and right-hand side of one cell compared.
struct LoadCase {
    const char* name;
    int ncol, nrow, nlay;
    int ibono;
    std::function<void(SharedData&)> before_build;  // IBOUND as the build sees it
    std::function<void(SharedData&)> before_load;   // equations, heads, later activity
    int cell;
    std::vector<int> columns;
    std::vector<double> values;
    double rhs;
    std::string warning;  // expected on the listing ("" for none)
};

void set_all(View<float> v, float value) {
    for (float& x : v) x = value;
}

TEST(GridLoading, RowsOfTheCellEquations) {
    const float c01 = 0.1f;
    // Six conductances of 0.1 summed in 8-byte arithmetic (a 4-byte sum gives 0.6000000238...).
    const double six_tenths = ((((double(c01) + c01) + c01) + c01) + c01) + c01;
    const LoadCase cases[] = {
        {"confined cell with six unit conductances", 3, 3, 3, 0, nullptr,
         [](SharedData& s) {
             set_all(s.COND_ROW(), 1.0f);
             set_all(s.COND_COL(), 1.0f);
             set_all(s.COND_VERT(), 1.0f);
             s.RHS()(14) = 2.5f;
         },
         14, {14, 5, 11, 13, 15, 17, 23}, {-6, 1, 1, 1, 1, 1, 1}, 2.5, ""},
        {"sum of the conductances in 8-byte arithmetic", 3, 3, 3, 0, nullptr,
         [c01](SharedData& s) {
             set_all(s.COND_ROW(), c01);
             set_all(s.COND_COL(), c01);
             set_all(s.COND_VERT(), c01);
             s.HDIAG()(14) = -1.0f;
         },
         14, {14, 5, 11, 13, 15, 17, 23}, {-1.0 - six_tenths, c01, c01, c01, c01, c01, c01}, 0.0, ""},
        {"corner cell of the top layer", 3, 3, 3, 0, nullptr,
         [](SharedData& s) {
             s.COND_ROW()(1) = 2.0f;
             s.COND_COL()(1) = 3.0f;
             s.COND_VERT()(1) = 0.25f;
             s.HDIAG()(1) = -0.5f;
             s.RHS()(1) = -1.5f;
         },
         1, {1, 2, 4, 10}, {-0.5 - 2.0 - 3.0 - 0.25, 2.0, 3.0, 0.25}, -1.5, ""},
        {"inactive cell, full pattern", 3, 3, 1, 0,
         [](SharedData& s) { s.IBOUND()(5) = 0; },
         [](SharedData& s) {
             set_all(s.COND_ROW(), 1.0f);
             set_all(s.COND_COL(), 1.0f);
             s.HNEW()(5) = 7.5;
         },
         5, {5, 2, 4, 6, 8}, {BIG, 0, 0, 0, 0}, 7.5 * BIG, ""},
        {"cell without conductance or storage, right-hand side 0", 3, 3, 1, 0, nullptr,
         [](SharedData& s) { s.HNEW()(5) = 3.0; },
         5, {5, 2, 4, 6, 8}, {-BIG, 0, 0, 0, 0}, -(3.0 * BIG),
         " WARNING: CELL (LAYER,ROW,COL)    1    2    2 HAS A ZERO DIAGONAL; ITS HEAD IS HELD AT   3.000000"},
        {"fixed head keeps its conductances", 3, 3, 1, 0,
         [](SharedData& s) { s.IBOUND()(5) = -1; },
         [](SharedData& s) {
             s.COND_ROW()(4) = 1.0f;
             s.COND_ROW()(5) = 2.0f;
             s.COND_COL()(2) = 3.0f;
             s.COND_COL()(5) = 4.0f;
             s.HNEW()(5) = 9.0;
             s.RHS()(5) = 1.0f;
         },
         5, {5, 2, 4, 6, 8}, {BIG, 3, 1, 2, 4}, 9.0 * BIG, ""},
        {"active nodes only: a neighbour outside the view adds nothing", 3, 3, 1, 1,
         [](SharedData& s) { s.IBOUND()(5) = 0; },
         [](SharedData& s) {
             s.COND_ROW()(1) = 1.0f;
             s.COND_ROW()(2) = 2.0f;
             s.COND_COL()(2) = 4.0f;  // to the cell outside the view
             s.RHS()(2) = 0.5f;
         },
         2, {2, 1, 3}, {-3, 1, 2}, 0.5, ""},
        {"active nodes only: a cell of the view that became inactive", 3, 3, 1, 1, nullptr,
         [](SharedData& s) {
             set_all(s.COND_ROW(), 1.0f);
             set_all(s.COND_COL(), 1.0f);
             s.IBOUND()(5) = 0;
             s.HNEW()(5) = 4.0;
         },
         5, {5, 2, 4, 6, 8}, {BIG, 0, 0, 0, 0}, 4.0 * BIG, ""},
    };
    for (const LoadCase& c : cases) {
        SCOPED_TRACE(c.name);
        fio::reset_for_tests();
        GlobalSystemFixture f(c.ncol, c.nrow, c.nlay);
        if (c.before_build) c.before_build(f.s);
        f.build(c.ibono);
        // Values the loader must overwrite.
        std::fill(f.s.NR_A.begin(), f.s.NR_A.end(), -99.0);
        if (c.before_load) c.before_load(f.s);
        testing::internal::CaptureStdout();
        if (c.ibono != 0)
            UTIL_NR_LOAD_GW_COEFFICIENTS_ACTIVE(f.s);
        else
            UTIL_NR_LOAD_GW_COEFFICIENTS(f.s);
        fio::flush_all();
        const std::string listing = testing::internal::GetCapturedStdout();
        EXPECT_EQ(f.row(c.cell), c.columns);
        EXPECT_EQ(f.values(c.cell), c.values);
        EXPECT_EQ(f.s.NR_RHS().get(c.cell), c.rhs);
        // Other cells of a case may have no conductance either: only the
        // warning naming the cell of the case counts.
        int layer = 0, row = 0, column = 0;
        UTIL_NODE_TO_LRC(layer, row, column, c.cell, c.ncol * c.nrow, c.ncol);
        const std::string named =
            fio::format("(1X,'WARNING: CELL (LAYER,ROW,COL)',3I5)", layer, row, column);
        if (c.warning.empty())
            EXPECT_EQ(listing.find(named), std::string::npos) << listing;
        else
            EXPECT_NE(listing.find(c.warning), std::string::npos) << listing;
    }
}

TEST(GridLoading, ActiveLoaderSkipsRowsOutsideTheView) {
    CellModel m = uniform_model("grid", 3, 1, 1, 1.0f, 2.0);
    m.ibound[1] = 0;
    GlobalSystemFixture f(m);
    f.build(1);
    f.s.NR_RHS()(2) = -7.0;
    std::fill(f.s.NR_A.begin(), f.s.NR_A.end(), -99.0);
    UTIL_NR_LOAD_GW_COEFFICIENTS_ACTIVE(f.s);
    // Rows 1 and 3 hold their diagonals alone; cell 2 has no row and keeps its right-hand side.
    EXPECT_EQ(f.s.NR_A, (std::vector<double>{-BIG, -BIG}));
    EXPECT_EQ(f.s.NR_RHS().get(2), -7.0);
    EXPECT_EQ(f.s.NR_RHS().get(1), -(2.0 * BIG));
}

// A cell without conductance or storage is reported once per set of flags
// (the driver's of one time step), not at every load of the outer
// iterations; emptied flags, as a new step begins, report it again; a load
// without flags reports it every time.
TEST(GridLoading, HeldRowIsReportedOncePerCellAndStep) {
    fio::reset_for_tests();
    GlobalSystemFixture f(3, 3, 1);
    f.build(0);
    // Cells 5 and 9 have no conductance or storage; the others are joined.
    set_all(f.s.COND_ROW(), 1.0f);
    set_all(f.s.COND_COL(), 1.0f);
    f.s.COND_ROW()(4) = f.s.COND_ROW()(5) = f.s.COND_COL()(2) = f.s.COND_COL()(5) = 0.0f;
    f.s.COND_ROW()(8) = f.s.COND_COL()(6) = 0.0f;
    std::vector<char> reported;
    auto warnings_of_loads = [&f, &reported](int loads, bool with_flags = true) {
        testing::internal::CaptureStdout();
        for (int i = 0; i < loads; ++i) {
            if (with_flags)
                UTIL_NR_LOAD_GW_COEFFICIENTS(f.s, reported);
            else
                UTIL_NR_LOAD_GW_COEFFICIENTS(f.s);
        }
        fio::flush_all();
        std::vector<std::string> lines;
        for (const std::string& line : trimmed_lines_of(testing::internal::GetCapturedStdout()))
            if (line.find("HAS A ZERO DIAGONAL") != std::string::npos) lines.push_back(line);
        return lines;
    };
    // Each warning goes to the listing and to the console.
    const std::string w1 =
        " WARNING: CELL (LAYER,ROW,COL)    1    2    2 HAS A ZERO DIAGONAL; ITS HEAD IS HELD AT   0.000000";
    const std::string w2 =
        " WARNING: CELL (LAYER,ROW,COL)    1    3    3 HAS A ZERO DIAGONAL; ITS HEAD IS HELD AT   0.000000";
    const std::vector<std::string> step = {w1, w1, w2, w2};
    EXPECT_EQ(warnings_of_loads(3), step);
    EXPECT_EQ(warnings_of_loads(2), std::vector<std::string>{});
    reported.clear();  // as the next step's iterations begin
    EXPECT_EQ(warnings_of_loads(2), step);
    std::vector<std::string> twice = step;
    twice.insert(twice.end(), step.begin(), step.end());
    EXPECT_EQ(warnings_of_loads(2, false), twice);
    // Both rows are held at their heads on every load.
    EXPECT_EQ(f.values(5).front(), -BIG);
    EXPECT_EQ(f.values(9).front(), -BIG);
}

// A cell without conductance or storage whose right-hand side holds a
// source (here 5 into the cell): its equation 0 x h = -5 has no solution,
// neither holding the head (which books the source against nothing) nor
// a diagonal made up from the source (which would put the head at about
// 100 whatever the model). The load stops the step as one that did not
// converge, naming the cell and the source; a package that adds its
// source after the load stops alike, a joined cell takes its source.
TEST(GridLoading, CellWithASourceButNoConductanceOrStorageStops) {
    for (const bool after_load : {false, true}) {
        SCOPED_TRACE(after_load ? "source added after the load" : "source in RHS");
        fio::reset_for_tests();
        GlobalSystemFixture f(3, 3, 1);
        f.build(0);
        f.s.HNEW()(5) = 3.0;
        if (!after_load) f.s.RHS()(5) = -5.0f;
        testing::internal::CaptureStdout();
        int status = -1;
        try {
            UTIL_NR_LOAD_GW_COEFFICIENTS(f.s);
            UTIL_NR_REFUSE_HELD_ROW_SOURCE(f.s, 5, 0.0);   // nothing to take
            if (after_load) UTIL_NR_REFUSE_HELD_ROW_SOURCE(f.s, 5, 5.0);
        } catch (const RunStop& stop) {
            status = stop.status();
        }
        fio::flush_all();
        const std::string listing = testing::internal::GetCapturedStdout();
        EXPECT_EQ(status, EXIT_NOT_CONVERGED) << listing;
        EXPECT_NE(listing.find(" CELL (LAYER,ROW,COL)    1    2    2 HAS A ZERO DIAGONAL: NO CONDUCTANCE AND NO "
                               "STORAGE,\n BUT A SOURCE OR SINK OF  5.000000E+00 (INFLOW POSITIVE): ITS EQUATION "
                               "CANNOT BE MET;\n TIME STEP    0 OF STRESS PERIOD    0 CANNOT BE SOLVED"),
                  std::string::npos)
            << listing;
    }
    // Joined to its neighbours, the cell takes a source added after the load.
    GlobalSystemFixture f(3, 3, 1);
    f.build(0);
    set_all(f.s.COND_ROW(), 1.0f);
    set_all(f.s.COND_COL(), 1.0f);
    UTIL_NR_LOAD_GW_COEFFICIENTS(f.s);
    EXPECT_NO_THROW(UTIL_NR_REFUSE_HELD_ROW_SOURCE(f.s, 5, 5.0));
}

}  // namespace
}  // namespace pelorin::test

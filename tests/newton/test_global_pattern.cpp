#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "basic/slots.hpp"
#include "newton_fixture.hpp"
#include "overland/overland_rows_fixture.hpp"
#include "support/test_support.hpp"
#include "utilities/fortran_io.hpp"
#include "utilities/stop.hpp"

namespace pelorin::test {
namespace {

using Rows = std::vector<std::pair<int, std::vector<int>>>;

TEST(GlobalPattern, RowsHoldTheDiagonalThenTheNeighboursInTheFixedOrder) {
    struct Case {
        const char* name;
        int ncol, nrow, nlay;
        int ibono;
        std::vector<int> inactive;  // cells with IBOUND 0
        int nnz;
        Rows rows;                  // expected columns of some rows
    };
    const Case cases[] = {
        // 27 diagonals + 2 x (18 pairs along rows + 18 along columns + 18 between layers)
        {"3 x 3 x 3", 3, 3, 3, 0, {}, 135,
         {{14, {14, 5, 11, 13, 15, 17, 23}}, {1, {1, 2, 4, 10}}, {27, {27, 18, 24, 26}}}},
        {"single cell", 1, 1, 1, 0, {}, 1, {{1, {1}}}},
        {"one row, two layers", 3, 1, 2, 0, {}, 20,
         {{1, {1, 2, 4}}, {2, {2, 1, 3, 5}}, {3, {3, 2, 6}}, {4, {4, 1, 5}}, {5, {5, 2, 4, 6}}, {6, {6, 3, 5}}}},
        {"one column", 1, 3, 1, 0, {}, 7, {{1, {1, 2}}, {2, {2, 1, 3}}, {3, {3, 2}}}},
        {"full pattern whatever IBOUND", 3, 3, 1, 0, {5}, 33, {{5, {5, 2, 4, 6, 8}}, {2, {2, 1, 3, 5}}}},
        {"active nodes only", 3, 3, 1, 1, {5}, 24,
         {{5, {}}, {1, {1, 2, 4}}, {2, {2, 1, 3}}, {4, {4, 1, 7}}, {6, {6, 3, 9}}, {8, {8, 7, 9}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CellModel m = uniform_model("grid", c.ncol, c.nrow, c.nlay, 0.0f, 0.0);
        for (int cell : c.inactive) m.ibound[cell - 1] = 0;
        GlobalSystemFixture f(m);
        f.s.iunit(slots::PG4) = 1;  // PG4, the solver that factors into NR_LU
        f.build(c.ibono);
        const int n = m.cells();
        ASSERT_EQ(f.s.NR_IA.size(), static_cast<std::size_t>(n) + 1);
        EXPECT_EQ(f.s.NR_IA[0], 1);
        EXPECT_EQ(f.s.NR_NNZ, c.nnz);
        EXPECT_EQ(f.s.NR_IA[n], c.nnz + 1);
        EXPECT_EQ(f.s.NR_JA.size(), static_cast<std::size_t>(c.nnz));
        EXPECT_EQ(f.s.NR_LU.size(), static_cast<std::size_t>(c.nnz));
        // PG5 keeps its factor in its own arrays: NR_LU is not allocated.
        GlobalSystemFixture pg5(m);
        pg5.s.iunit(slots::PG5) = 1;
        pg5.build(c.ibono);
        EXPECT_EQ(pg5.s.NR_NNZ, c.nnz);
        EXPECT_TRUE(pg5.s.NR_LU.empty());
        EXPECT_EQ(f.s.NR_A, std::vector<double>(c.nnz, 0.0));
        EXPECT_EQ(f.s.AMG_ASTIF_SIZE, c.nnz);
        EXPECT_EQ(f.s.AMG_U_SIZE, n);
        for (const auto& [k, columns] : c.rows) EXPECT_EQ(f.row(k), columns) << "row " << k;
        if (c.ibono != 0) {
            for (int cell : c.inactive)
                EXPECT_EQ(std::count(f.s.NR_JA.begin(), f.s.NR_JA.end(), cell), 0) << "column " << cell;
        }
    }
}

// The activity counted before the read pass may differ from the one the
// build sees (cells cut off by the flow package): the view is sized from the
// rows the build finds.
TEST(GlobalPattern, ActiveViewSkipsEmptyRowsAndIsSizedFromThem) {
    CellModel m = uniform_model("grid", 3, 3, 1, 0.0f, 0.0);
    m.ibound[4] = 0;
    GlobalSystemFixture f(m);
    f.s.NR_ACTIVE_ROW_TOTAL = 9;  // as counted from the input, before the cell was cut off
    f.build(1);
    EXPECT_EQ(f.s.NR_IA, (std::vector<std::int32_t>{1, 4, 7, 10, 13, 13, 16, 19, 22, 25}));
    EXPECT_EQ(f.s.NR_ACTIVE_MAP, (std::vector<std::int32_t>{1, 2, 3, 4, 0, 5, 6, 7, 8, 9}));
    EXPECT_EQ(f.s.NR_ACTIVE_ROW_TOTAL, 8);
    EXPECT_EQ(f.s.IA2, (std::vector<std::int32_t>{1, 4, 7, 10, 13, 16, 19, 22, 25}));
    EXPECT_EQ(f.s.IUA2, (std::vector<std::int32_t>{1, 2, 3, 4, 6, 7, 8, 9, 10}));
    EXPECT_EQ(f.s.NR_NNZ, 24);
}

TEST(GlobalPattern, WithoutActiveViewTheMapIsZero) {
    GlobalSystemFixture f(2, 2, 1);
    f.build(0);
    EXPECT_EQ(f.s.NR_ACTIVE_MAP, std::vector<std::int32_t>(5, 0));
    EXPECT_TRUE(f.s.IA2.empty());
    EXPECT_TRUE(f.s.IUA2.empty());
}

TEST(GlobalPattern, FindEntryGivesTheFirstPositionOrZero) {
    // Row 1 holds column 3 twice (a pair reported twice is stored twice).
    const std::vector<std::int32_t> ia = {1, 5, 6};
    const std::vector<std::int32_t> ja = {1, 3, 2, 3, 2};
    const struct {
        int i, j, position;
    } cases[] = {{1, 3, 2}, {1, 2, 3}, {1, 1, 1}, {2, 2, 5}, {2, 1, 0}, {1, 4, 0}};
    for (const auto& c : cases) {
        int position = -1;
        UTIL_NR_FIND_ENTRY(c.i, c.j, one_based(ja), one_based(ia), position);
        EXPECT_EQ(position, c.position) << c.i << "," << c.j;
    }

    GlobalSystemFixture f(3, 3, 3);
    f.build();
    int position = -1;
    UTIL_NR_FIND_ENTRY(14, 23, one_based(std::as_const(f.s.NR_JA)), one_based(std::as_const(f.s.NR_IA)),
                       position);
    EXPECT_EQ(position, f.s.NR_IA[13] + 6);
    UTIL_NR_FIND_ENTRY(14, 1, one_based(std::as_const(f.s.NR_JA)), one_based(std::as_const(f.s.NR_IA)),
                       position);
    EXPECT_EQ(position, 0);
}

TEST(GlobalPattern, AddConnectionCountsAnyPairAndFillsTheFirstFreePosition) {
    std::vector<std::int32_t> ia = {0, 0, 0};
    std::vector<std::int32_t> ja;
    UTIL_NR_ADD_CONNECTION(1, 1, one_based(ia), one_based(ja), -1);
    UTIL_NR_ADD_CONNECTION(1, 2, one_based(ia), one_based(ja), -1);
    EXPECT_EQ(ia, (std::vector<std::int32_t>{2, 0, 0}));

    ia = {1, 3, 4};
    ja = {1, 0, 2};
    UTIL_NR_ADD_CONNECTION(1, 1, one_based(ia), one_based(ja), 1);  // the diagonal: nothing
    EXPECT_EQ(ja, (std::vector<std::int32_t>{1, 0, 2}));
    UTIL_NR_ADD_CONNECTION(1, 2, one_based(ia), one_based(ja), 1);
    EXPECT_EQ(ja, (std::vector<std::int32_t>{1, 2, 2}));
    UTIL_NR_ADD_CONNECTION(1, 7, one_based(ia), one_based(ja), 1);  // row full: dropped
    EXPECT_EQ(ja, (std::vector<std::int32_t>{1, 2, 2}));
}

// The overland rows: two nodes in a row over two layers. Each node holds
// its diagonal, its face, then every cell of its column from the top (the
// link moves down as cells dry); each cell row gains its overland node
// after its grid neighbours. Both passes report the same pairs: the counted
// room is filled exactly.
class OverlandPattern : public OverlandRowsTest {};

TEST_F(OverlandPattern, OverlandRowsHoldTheFacesAndEveryCellOfTheColumn) {
    struct Case {
        const char* name;
        int ibono;
        int inactive_cell, inactive_node;
        int nnz;
        Rows rows;
    };
    const Case cases[] = {
        {"full pattern", 0, 0, 0, 24,
         {{1, {1, 2, 3, 5}}, {3, {3, 1, 4, 5}}, {4, {4, 2, 3, 6}}, {5, {5, 6, 1, 3}}, {6, {6, 5, 2, 4}}}},
        {"IBONO: an inactive cell is left out", 1, 3, 0, 17, {{1, {1, 2, 5}}, {3, {}}, {5, {5, 6, 1}}, {6, {6, 5, 2, 4}}}},
        {"IBONO: an inactive node has no row", 1, 0, 2, 17, {{2, {2, 1, 4}}, {5, {5, 1, 3}}, {6, {}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        define({}, 2, 1, 2);
        if (c.inactive_cell != 0) cell_activity(c.inactive_cell) = 0;
        if (c.inactive_node != 0) activity(c.inactive_node) = 0;
        build(c.ibono);
        EXPECT_EQ(s_.NR_NNZ, c.nnz);
        EXPECT_EQ(std::count(s_.NR_JA.begin(), s_.NR_JA.end(), 0), 0);
        for (const auto& [k, columns] : c.rows) {
            const std::vector<int> row(s_.NR_JA.begin() + (s_.NR_IA[static_cast<std::size_t>(k - 1)] - 1),
                                       s_.NR_JA.begin() + (s_.NR_IA[static_cast<std::size_t>(k)] - 1));
            EXPECT_EQ(row, columns) << "row " << k;
        }
    }
}

}  // namespace
}  // namespace pelorin::test

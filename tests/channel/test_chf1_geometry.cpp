/*
 * Checks the channel geometry routines against closed formulas and small hand-worked tables: area,
 * perimeter, top width, volume, exchange conductance, boundary outflow and bank weir flow. Section
 * holds one property row plus one set of table arrays; row() and tables() hand out views over
 * them, which the tests pass to the CHF1 functions. A test sets the columns and tables first,
 * takes the views next, and keeps the Section alive while they are in use. The tolerances are
 * often tight enough to tell apart constants and depths that differ only in the last digits.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "channel/chf1_geometry.hpp"

namespace pelorin::test {
namespace test_chf1_geometry_test {

// The float 9.81 is not the double 9.81; they differ by about 4e-7. Expected values held to 1e-9
// or 1e-12 must start from the same widened float that the calls receive.
constexpr double G = 9.81f;   // GRAVCH as read, widened

// One property row (leading dimension 1) and the tables it may name.
struct Section {
    // Holds columns 1 to 11 of the row; a column that is never set reads as 0.
    std::vector<double> columns = std::vector<double>(11, 0.0);
    // Section 1 / water body 1: depths, areas, perimeters, top widths, leakances.
    std::vector<float> depth, area, perimeter, top, leakance;
    // One entry per table. A section without tables keeps 0 points; a leak index of 0 means the
    // table brings no leakance of its own, so the conductance factor of the row applies.
    std::vector<std::int32_t> points{0}, leak_index{0};
    ChannelTable<float> bcqhr;
    std::vector<std::int32_t> bc_points;

    // The default rill height is small enough to vanish in most results, and the length of 1 makes
    // a segment's volume equal to its flow area. Tests that depend on either one set it
    // themselves.
    Section(int type, double width, double bed, double rill = 1.0e-6) {
        set(CHF_SEG_SECTION_TYPE, type);
        set(CHF_SEG_BOTTOM_WIDTH, width);
        set(CHF_SEG_BED, bed);
        set(CHF_SEG_RILL, rill);
        set(CHF_SEG_LENGTH, 1.0);
    }
    // Column numbers count from 1, hence the shift. Returning the Section lets calls be chained
    // inside the case lists, where the result is copied into the case.
    Section& set(int column, double v) {
        columns[static_cast<std::size_t>(column - 1)] = v;
        return *this;
    }
    // The row is a view on columns, not a copy, so the Section must outlive it. Both leading
    // dimension and row number are 1.
    ChannelRow row() { return {DoubleView(columns.data(), columns.size()), 1, 1}; }
    // Section tables and water body tables share the same arrays, so a type 3 row and a type 4 row
    // both find their data as table 1. The views point into the vectors: refilling these with
    // table() calls for a new tables().
    ChannelTables tables() {
        ChannelTables t;
        // Points per table, which equals the array length only while there is a single table.
        t.MXPT_T = static_cast<int>(depth.size());
        auto view = [](const std::vector<float>& v) { return View<const float>(v.data(), v.size()); };
        t.SECTION_NPTS = t.WBODY_NPTS = View<const std::int32_t>(points.data(), 1);
        t.SECTION_LEAK_INDEX = t.WBODY_LEAK_INDEX = View<const std::int32_t>(leak_index.data(), 1);
        t.SECTION_DEPTH = t.WBODY_DEPTH = view(depth);
        t.SECTION_AREA = t.WBODY_AREA = view(area);
        t.SECTION_PERIMETER = view(perimeter);
        t.SECTION_TOP_WIDTH = view(top);
        t.SECTION_LEAKANCE = t.WBODY_LEAKANCE = view(leakance);
        t.WBODY_PERIMETER = view(perimeter);
        t.BCQHR = &bcqhr;
        t.NIPTSBC = &bc_points;
        return t;
    }
    // Omitted perimeters, widths or leakances become zeros of the same length as the depths. The
    // areas, and whatever else is given, must have as many values as d.
    void table(std::vector<float> d, std::vector<float> a, std::vector<float> p = {}, std::vector<float> w = {},
               std::vector<float> k = {}) {
        const std::size_t n = d.size();
        depth = d;
        area = a;
        perimeter = p.empty() ? std::vector<float>(n, 0.0f) : p;
        top = w.empty() ? std::vector<float>(n, 0.0f) : w;
        leakance = k.empty() ? std::vector<float>(n, 0.0f) : k;
        points[0] = static_cast<std::int32_t>(n);
        set(CHF_SEG_SIDE_SLOPE_1, 1.0);   // table 1
    }
};

TEST(ChannelGeometry, AreaPerimeterAndTopWidthOfEachSectionType) {
    struct Case {
        const char* name;
        Section section;
        double h;
        int IPRSMN;
        double area, perimeter, top_width;
    };
    const double root2 = std::sqrt(2.0), root5 = std::sqrt(5.0);
    // Upper-half formula at half depth, with 3.1415927 where the area uses 3.1415925. The
    // tolerance of 1e-12 keeps the two constants apart.
    const double half_pipe_perimeter = 2.0 * (3.1415927 - std::acos(0.0));
    // Trapezoid at depth 1: area 2 + 0.5 * (1 + 2) = 3.5, top width 2 + 1 + 2 = 5. Below the bed
    // the area is 0, but perimeter and top width stay those of depth 0.01, so neither reaches 0.
    // The rectangle's perimeter is its width alone, without the walls, even at depth 20. A full
    // pipe keeps a top width of 1.0e-10 instead of 0.
    Case cases[] = {
        {"trapezoid", Section(0, 2.0, 10.0, 0.01).set(2, 1.0).set(3, 2.0), 11.0, 0, 3.5, 2.0 + root2 + root5, 5.0},
        {"trapezoid below its bed: depth floored at the rill height", Section(0, 2.0, 10.0, 0.01).set(2, 1.0).set(3, 2.0),
         9.5, 0, 0.0, 2.0 + 0.01 * (root2 + root5), 2.03},
        {"rectangle", Section(1, 5.0, 10.0), 10.3, 0, 1.5, 5.0, 5.0},
        {"rectangle deep", Section(1, 5.0, 10.0), 30.0, 0, 100.0, 5.0, 5.0},
        // At half depth the area takes the branch of the upper half: (3.1415925 - acos 0) R^2.
        {"pipe half full", Section(2, 1.0, 0.0), 1.0, 0, 3.1415925 - std::acos(0.0), half_pipe_perimeter, 2.0},
        {"pipe a quarter full", Section(2, 1.0, 0.0), 0.5, 0, std::acos(0.5) - 0.5 * std::sqrt(0.75),
         2.0 * std::acos(0.5), 2.0 * std::sqrt(0.75)},
        {"pipe full", Section(2, 1.0, 0.0), 2.0, 0, 3.1415925, 2.0 * 3.1415927, 1.0e-10},
        {"pipe above its crown", Section(2, 1.0, 0.0), 3.0, 0, 3.1415925, 2.0 * 3.1415927, 1.0e-10},
        {"pipe above its crown, pressurized", Section(2, 1.0, 0.0), 3.0, 1, 3.1415925, 2.0 * 3.1415927 + 2.0, 1.0e-10},
        {"unknown type", Section(7, 5.0, 0.0), 1.0, 0, 0.0, 0.0, 0.0},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ChannelRow r = c.section.row();
        const ChannelTables t = c.section.tables();
        // Area and perimeter take the bed as an argument, while the top width finds it in the row.
        EXPECT_NEAR(CHF1_FLOW_AREA(c.h, r, r(CHF_SEG_BED), t), c.area, 1e-12);
        EXPECT_NEAR(CHF1_WETTED_PERIMETER(c.h, r, r(CHF_SEG_BED), c.IPRSMN, t), c.perimeter, 1e-12);
        EXPECT_NEAR(CHF1_TOP_WIDTH(c.h, r, t), c.top_width, 1e-12);
    }
}

TEST(ChannelGeometry, TabulatedSectionsInterpolateAndOnePointTablesAreConstant) {
    Section s(3, 0.0, 100.0, 0.1);
    // At depth 1.5 each column lies halfway between its last two points: area (4 + 10) / 2,
    // perimeter (5 + 9) / 2 and top width (6 + 8) / 2 are all 7.
    s.table({0.0f, 1.0f, 2.0f}, {0.0f, 4.0f, 10.0f}, {3.0f, 5.0f, 9.0f}, {2.0f, 6.0f, 8.0f});
    ChannelRow r = s.row();
    ChannelTables t = s.tables();
    EXPECT_NEAR(CHF1_FLOW_AREA(101.5, r, 100.0, t), 7.0, 1e-6);
    EXPECT_NEAR(CHF1_WETTED_PERIMETER(101.5, r, 100.0, 0, t), 7.0, 1e-6);
    EXPECT_NEAR(CHF1_TOP_WIDTH(101.5, r, t), 7.0, 1e-6);
    EXPECT_NEAR(CHF1_FLOW_AREA(105.0, r, 100.0, t), 10.0, 1e-6);           // clamped to the last depth
    EXPECT_NEAR(CHF1_WETTED_PERIMETER(99.0, r, 100.0, 0, t), 3.2, 1e-6);   // rill height 0.1 as the depth

    Section one(3, 0.0, 0.0);
    one.table({0.5f}, {2.5f}, {4.5f}, {6.5f});
    r = one.row();
    t = one.tables();
    // Below, at and above the single table depth. The values are exact as floats, so equality can
    // be asked for.
    for (double h : {0.1, 0.5, 7.0}) {
        EXPECT_EQ(CHF1_FLOW_AREA(h, r, 0.0, t), 2.5);
        EXPECT_EQ(CHF1_WETTED_PERIMETER(h, r, 0.0, 0, t), 4.5);
        EXPECT_EQ(CHF1_TOP_WIDTH(h, r, t), 6.5);
    }
}

TEST(ChannelGeometry, VolumeIsSmoothedOverItsBandAndWaterBodiesCountFromDepthZero) {
    // A rectangle of width 1 and length 1: V0 = depth; band 1.
    Section box(1, 1.0, 0.0);
    double area = 0.0;
    const ChannelTables none = box.tables();
    // Inside the band the volume is V0 times a smoothing factor. Halfway up, the factor is
    // 0.500125 with the flag 1 and 0.5 with the flag 0.
    EXPECT_NEAR(CHF1_SEGMENT_VOLUME(0.5, box.row(), 1.0, 0.0, none, 1, area), 0.5 * 0.500125, 1e-15);
    EXPECT_NEAR(CHF1_SEGMENT_VOLUME(0.5, box.row(), 1.0, 0.0, none, 0, area) / 0.5, 0.5, 1e-11);
    // The area handed back is the plain flow area; the smoothing touches only the volume.
    EXPECT_EQ(area, 0.5);
    // Above the band the full volume returns exactly, and at or below the bed it is exactly 0.
    EXPECT_EQ(CHF1_SEGMENT_VOLUME(2.0, box.row(), 1.0, 0.0, none, 0, area), 2.0);
    EXPECT_EQ(CHF1_SEGMENT_VOLUME(0.0, box.row(), 1.0, 0.0, none, 0, area), 0.0);
    EXPECT_EQ(CHF1_SEGMENT_VOLUME(-1.0, box.row(), 1.0, 0.0, none, 0, area), 0.0);

    // A water body: area 100 up to depth 0.5, then linear to 300 at 1.5.
    Section body(4, 0.0, 0.0);
    body.table({0.5f, 1.5f}, {100.0f, 300.0f});
    const ChannelTables t = body.tables();
    struct Case {
        double depth, volume, area;
    };
    // The area handed back belongs to the topmost slice, as its volume over its thickness, and is
    // not the surface area at that depth. At depth 1.0 the table interpolates to 200, but the
    // slice from 0.5 to 1.0 gives 75 / 0.5 = 150.
    const Case cases[] = {
        {0.25, 25.0, 100.0},           // below the first table depth: never negative
        {1.0, 50.0 + 75.0, 150.0},     // 0.5 at 100, then 0.5 at the mean of 100 and 200
        {2.5, 50.0 + 200.0 + 300.0, 300.0},   // above the last depth: a prism of the last area
    };
    for (const Case& c : cases) {
        // A band of 1.0e-6 lies far below these depths, so no smoothing enters the expected
        // volumes.
        EXPECT_NEAR(CHF1_SEGMENT_VOLUME(c.depth, body.row(), 1.0e-6, 0.0, t, 0, area), c.volume, 1e-9) << c.depth;
        EXPECT_NEAR(area, c.area, 1e-9) << c.depth;
    }
    EXPECT_EQ(CHF1_SEGMENT_VOLUME(0.0, body.row(), 1.0e-6, 0.0, t, 0, area), 0.0);
}

TEST(ChannelGeometry, ExchangeConductanceOfEachSectionType) {
    struct Case {
        const char* name;
        Section section;
        double h, conductance;
    };
    Section tabulated(3, 0.0, 0.0, 0.1);
    // At depth 1 this gives perimeter 6 and leakance 2, midway between the two points.
    tabulated.table({0.0f, 2.0f}, {0.0f, 0.0f}, {4.0f, 8.0f}, {}, {1.0f, 3.0f});
    tabulated.set(CHF_SEG_CONDUCTANCE, 0.5).set(CHF_SEG_LENGTH, 10.0);
    // A copy owns its vectors, and its views are taken from them later, so changing its leak index
    // leaves the first section as it was.
    Section tabulated_leaky = tabulated;
    tabulated_leaky.leak_index[0] = 1;
    Section body(4, 0.0, 0.0, 0.1);
    body.table({0.0f, 2.0f}, {100.0f, 300.0f}, {}, {}, {0.01f, 0.03f});
    body.set(CHF_SEG_CONDUCTANCE, 0.5);
    Section body_leaky = body;
    body_leaky.leak_index[0] = 1;
    // The segment length of 10 counts only with the tabulated leakance: 2 * 10 * 6 = 120, against
    // 0.5 * 6 = 3 with the factor. A rectangle's factor is used as it stands, without its
    // perimeter.
    Case cases[] = {
        {"rectangle: the factor itself", Section(1, 5.0, 0.0).set(CHF_SEG_CONDUCTANCE, 7.0), 3.0, 7.0},
        {"trapezoid: factor x perimeter", Section(0, 2.0, 0.0).set(2, 1.0).set(3, 1.0).set(CHF_SEG_CONDUCTANCE, 3.0), 1.0,
         3.0 * (2.0 + 2.0 * std::sqrt(2.0))},
        {"pipe above its crown exchanges through 2 pi R", Section(2, 1.0, 0.0).set(CHF_SEG_CONDUCTANCE, 2.0), 5.0,
         2.0 * 2.0 * 3.1415927},
        {"tabulated: factor x tabulated perimeter", tabulated, 1.0, 0.5 * 6.0},
        {"tabulated with its own leakance: leakance x length x perimeter", tabulated_leaky, 1.0, 2.0 * 10.0 * 6.0},
        {"water body: area x factor", body, 1.0, 200.0 * 0.5},
        {"water body with its own leakance: leakance x area", body_leaky, 1.0, 0.02 * 200.0},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Leakances such as 0.01 and 0.03 are rounded as floats, hence the wider tolerance.
        EXPECT_NEAR(CHF1_SECTION_PROPERTY(c.h, c.section.row(), c.section.tables()), c.conductance, 1e-5);
    }
}

TEST(ChannelGeometry, BoundaryOutflowsFollowTheirLaws) {
    // A rectangle 5 m wide, bed 0, rill 1e-6, Manning n 0.03.
    Section s(1, 5.0, 0.0);
    s.set(CHF_SEG_ROUGHNESS, 0.03);
    // Two points, one table, two quantities, with the point index running fastest: both depths
    // come first, then both Q/h values.
    s.bcqhr.n1 = 2;
    s.bcqhr.n2 = 1;
    s.bcqhr.n3 = 2;
    s.bcqhr.values = {0.0f, 1.0f, 2.0f, 4.0f};   // depth 0, 1; Q/h 2, 4
    s.bc_points = {2};
    const ChannelRow r = s.row();
    const ChannelTables t = s.tables();
    // Bed plus rill height: outflow starts above this level, and boundary depths count from it.
    const double zd = 1.0e-6;
    double level = 0.0;
    // Critical depth: Q = w sqrt(g) d^1.5.
    const double dc = 0.253601;
    EXPECT_NEAR(CHF1_BOUNDARY_CONDUCTANCE(zd + dc, 0.0, r, 9.81f, 0, 0, t, 0, level) * dc, 5.0 * std::sqrt(G) * std::pow(dc, 1.5),
                1e-12);
    EXPECT_EQ(level, zd);
    // Zero depth gradient: Manning's discharge with R = d, 2 m3/s at the normal depth.
    const double dn = 0.559125;
    EXPECT_NEAR(CHF1_BOUNDARY_CONDUCTANCE(zd + dn, 0.001, r, 9.81f, 1, 0, t, 0, level) * dn, 2.0, 1e-4);
    // Tabulated: Q/h interpolated at the depth.
    EXPECT_NEAR(CHF1_BOUNDARY_CONDUCTANCE(zd + 0.25, 0.0, r, 9.81f, 2, 0, t, 1, level), 2.5, 1e-6);
    // At or below the start level each type gives exactly 0. For the table this needs a cut-off of
    // its own, since its Q/h at depth 0 is 2.
    for (int type : {0, 1, 2}) {
        EXPECT_EQ(CHF1_BOUNDARY_CONDUCTANCE(zd, 0.001, r, 9.81f, type, 0, t, 1, level), 0.0) << type;
        EXPECT_EQ(CHF1_BOUNDARY_CONDUCTANCE(-1.0, 0.001, r, 9.81f, type, 0, t, 1, level), 0.0) << type;
    }
    // A type outside 0 to 2 lets nothing out, even with water well above the bed.
    EXPECT_EQ(CHF1_BOUNDARY_CONDUCTANCE(1.0, 0.001, r, 9.81f, 5, 0, t, 1, level), 0.0);
}

// A critical-depth boundary lets out A sqrt(g A / T) of the row's own
// section at the depth d above bed + rill (T at the depth from the bed):
// the trapezoid's and the rectangle's by their widths, the pipe's by its
// circle, a table's by its own area and top width, whatever its number.
TEST(ChannelGeometry, CriticalDischargeOfEverySectionType) {
    struct Case {
        const char* name;
        Section section;
        double d, area, top_width;
    };
    const double rill = 1.0e-6, d = 0.5;
    Section table_3(3, 0.0, 0.0);
    // Area 3d and top width 2 + 2d. The perimeters differ from the top widths, so taking one for
    // the other would change the discharge.
    table_3.table({0.0f, 1.0f}, {0.0f, 3.0f}, {1.0f, 4.0f}, {2.0f, 4.0f});
    table_3.set(CHF_SEG_SIDE_SLOPE_1, 1.0);   // the only table, as table 1 ...
    Case cases[] = {
        {"trapezoid", Section(0, 2.0, 0.0).set(2, 1.0).set(3, 2.0), d, 2.0 * d + 1.5 * d * d, 2.0 + 3.0 * (d + rill)},
        {"rectangle", Section(1, 3.0, 0.0), d, 3.0 * d, 3.0},
        // Radius 1, three quarters up (the upper branch, with its constant)
        // and a quarter up.
        {"pipe three quarters up", Section(2, 1.0, 0.0), 1.5, 3.1415925 - std::acos(0.5) + 0.5 * std::sqrt(0.75),
         2.0 * std::sqrt(1.0 - (0.5 + rill) * (0.5 + rill))},
        {"pipe a quarter up", Section(2, 1.0, 0.0), 0.25, std::acos(0.75) - 0.75 * std::sqrt(1.0 - 0.75 * 0.75),
         2.0 * std::sqrt(1.0 - (0.75 - rill) * (0.75 - rill))},
        {"table", table_3, d, 3.0 * d, 2.0 + 2.0 * (d + rill)},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ChannelTables t = c.section.tables();
        double level = 0.0;
        // The bed is 0 in these cases, so the head rill + d puts the water exactly d above the
        // start level.
        const double K = CHF1_BOUNDARY_CONDUCTANCE(rill + c.d, 0.0, c.section.row(), 9.81f, 0, 0, t, 0, level);
        EXPECT_NEAR(K * c.d, c.area * std::sqrt(G * c.area / c.top_width), 1e-9);
    }
    // ... and the same table under another number gives the same discharge.
    Section renumbered = table_3;
    renumbered.set(CHF_SEG_SIDE_SLOPE_1, 2.0);
    // Table 1 is now empty and table 2 holds the two points, so a lookup that ignored the row's
    // table number would not find the data.
    renumbered.points = {0, 2};
    renumbered.leak_index = {0, 0};
    for (auto* column : {&renumbered.depth, &renumbered.area, &renumbered.perimeter, &renumbered.top,
                         &renumbered.leakance})
        column->insert(column->begin(), column->begin(), column->end());
    double level = 0.0;
    const ChannelTables t1 = table_3.tables();
    ChannelTables t2 = renumbered.tables();
    // tables() makes these views one entry long, which would leave table 2 out of reach.
    t2.SECTION_NPTS = View<const std::int32_t>(renumbered.points.data(), 2);
    t2.SECTION_LEAK_INDEX = View<const std::int32_t>(renumbered.leak_index.data(), 2);
    // tables() takes the whole array length as the points per table; with two tables in the
    // arrays, the spacing between them has to be set to 2 by hand.
    t2.MXPT_T = 2;
    EXPECT_EQ(CHF1_BOUNDARY_CONDUCTANCE(rill + d, 0.0, renumbered.row(), 9.81f, 0, 0, t2, 0, level),
              CHF1_BOUNDARY_CONDUCTANCE(rill + d, 0.0, table_3.row(), 9.81f, 0, 0, t1, 0, level));
}

TEST(ChannelGeometry, BankWeirFreeSubmergedAndAtTheBank) {
    // Bank 10, length 100: the weir runs over both banks, L = 200.
    Section s(1, 5.0, 0.0);
    s.set(CHF_SEG_BANK, 10.0).set(CHF_SEG_LENGTH, 100.0);
    const ChannelTables t = s.tables();
    const ChannelRow r = s.row();
    // Free flow for a head of 0.5 over the bank, about 208.8. The submerged cases scale it by the
    // root of level difference over upstream head: sqrt(0.3 / 0.5) = 0.775, about 161.7.
    const double free = std::sqrt(2.0 * G) * (2.0 / 3.0) * std::pow(0.5, 1.5) * 200.0;
    struct Case {
        double h_c, h_o, flow;
    };
    const Case flows[] = {
        {10.5, 9.0, free},                          // free over the bank
        {10.5, 10.2, free * std::sqrt(0.3 / 0.5)},  // submerged
        {10.2, 10.5, -free * std::sqrt(0.3 / 0.5)}, // into the channel
        {9.9, 9.0, 0.0},                            // below the bank
        {10.5, 10.5, 0.0},
    };
    for (const Case& c : flows) EXPECT_NEAR(CHF1_WEIR_FLOW(c.h_c, c.h_o, r, 9.81f, 1.0f, t), c.flow, 1e-9) << c.h_c << " " << c.h_o;

    // The conductance is the weir flow divided by the level difference, which the caller passes in
    // as 1.5 here.
    EXPECT_NEAR(CHF1_WEIR_CONDUCTANCE(10.5, 9.0, r, 9.81f, 1.5, 1.0f, t), free / 1.5, 1e-9);
    EXPECT_NEAR(CHF1_WEIR_CONDUCTANCE(10.5, 10.2, r, 9.81f, 0.3, 1.0f, t), free * std::sqrt(0.3 / 0.5) / 0.3, 1e-9);
    EXPECT_EQ(CHF1_WEIR_CONDUCTANCE(10.5, 10.5, r, 9.81f, 0.0, 1.0f, t), 0.0);   // equal levels well above the bank
    const double near = 10.00005;
    // With equal levels only 0.00005 above the bank, the free weir flow is divided by 1.0e-4 in
    // place of the zero difference, so the conductance does not drop to 0. Taking near - 10.0
    // repeats the rounding of the stored level, which a literal 0.00005 would miss at this
    // tolerance.
    EXPECT_NEAR(CHF1_WEIR_CONDUCTANCE(near, near, r, 9.81f, 0.0, 1.0f, t),
                std::sqrt(2.0 * G) * (2.0 / 3.0) * std::pow(near - 10.0, 1.5) / 1.0e-4 * 200.0, 1e-12);

    // A pipe has no bank weir; a water body spills over its perimeter.
    Section pipe(2, 1.0, 0.0);
    // The bank is set and the level stands above it, so the zero comes from the section type.
    pipe.set(CHF_SEG_BANK, 10.0);
    EXPECT_EQ(CHF1_WEIR_FLOW(10.5, 9.0, pipe.row(), 9.81f, 1.0f, pipe.tables()), 0.0);
    Section body(4, 0.0, 0.0);
    // The tabulated perimeter of 40 is the weir length, in place of twice the segment length:
    // 208.8 / 200 * 40 is about 41.8.
    body.table({0.0f}, {100.0f}, {40.0f});
    body.set(CHF_SEG_BANK, 10.0);
    EXPECT_NEAR(CHF1_WEIR_FLOW(10.5, 9.0, body.row(), 9.81f, 1.0f, body.tables()), free / 200.0 * 40.0, 1e-9);
}

}  // namespace test_chf1_geometry_test
}  // namespace pelorin::test

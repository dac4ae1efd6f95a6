// Horizontal flow barriers on a small grid set up by hand: the series rule
// by layer type, the face width, the order of the cells, the per-iteration
// barriers of convertible layers, the overland faces, the listing and the
// input errors. Expected conductances are worked out by hand from
// C Cb / (C + Cb) with Cb = T W.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "aquifer/hfb1.hpp"
#include "basic/slots.hpp"
#include "bcf4_fixture.hpp"
#include "support/listing_check.hpp"

namespace pelorin::test {
namespace {

constexpr int HFB_UNIT = 17;

// A 3-column, 2-row grid of one or two layers: DELR 50, DELC 100, every
// face conductance 1000 (base conductances the same), tops 10 and bottoms 0
// in every layer, every cell active.
class HfbRun {
public:
    explicit HfbRun(std::vector<int> codes) : codes_(std::move(codes)) {
        auto& s = f.s;
        const int nlay = static_cast<int>(codes_.size());
        f.grid(3, 2, nlay);
        for (int k = 1; k <= nlay; ++k) {
            s.LAYCON[k - 1] = codes_[k - 1] % 10;
            s.LAYAVG[k - 1] = codes_[k - 1] / 10 * 10;
        }
        const int nrc = 6;
        s.NBOT = s.NTOP = nlay;   // every layer gets both slabs below
        Workspaces& ws = s.ws;
        s.TOP_AT = ws.reserve_x(nrc * nlay);
        s.BOTTOM_AT = ws.reserve_x(nrc * nlay);
        s.COND_ROW_BASE_AT = ws.reserve_x(nrc * nlay);
        s.COND_COL_BASE_AT = ws.reserve_x(nrc * nlay);
        s.NODE_RADIUS_AT = ws.reserve_x(3);
    }

    // The package file, then the define step and the arrays.
    void define(const std::string& text) {
        write_text(f.path("model.hfb"), text);
        ASSERT_TRUE(fio::open(HFB_UNIT, f.path("model.hfb").string(), fio::Form::Formatted, fio::Status::Old));
        f.s.iunit(slots::HFB) = HFB_UNIT;
        HFB1_ALLOCATE(f.s, p);
        f.allocate(5.0);
        auto& s = f.s;
        for (std::size_t c = 1; c <= 6; ++c) {
            s.DELR()(c) = 50.0f;
            s.DELC()(c) = 100.0f;
        }
        for (std::size_t n = 1; n <= static_cast<std::size_t>(s.SUBSURFACE_NODE_COUNT); ++n) {
            s.COND_ROW()(n) = s.COND_COL()(n) = 1000.0f;
            s.COND_ROW_BASE()(n) = s.COND_COL_BASE()(n) = 1000.0f;
            s.TOP()(n) = 10.0f;
            s.BOTTOM()(n) = 0.0f;
        }
        if (s.AXISYMMETRIC_FLAG > 0) {
            s.NODE_RADIUS()(1) = 25.0f;
            s.NODE_RADIUS()(2) = 75.0f;
            s.NODE_RADIUS()(3) = 125.0f;
        }
    }
    void define_and_read(const std::string& text) {
        define(text);
        HFB1_READ_STATIC(f.s, p);
    }

    float row(int j, int i, int k = 1) { return Bcf4Fixture::at(f.s.COND_ROW(), f.s, j, i, k); }
    float col(int j, int i, int k = 1) { return Bcf4Fixture::at(f.s.COND_COL(), f.s, j, i, k); }
    float row_base(int j, int i, int k = 1) { return Bcf4Fixture::at(f.s.COND_ROW_BASE(), f.s, j, i, k); }
    void head(int j, int i, int k, double h) { f.s.HNEW()(static_cast<std::size_t>(f.s.node(k, i, j))) = h; }

    Bcf4Fixture f;
    HfbPackage p;

private:
    std::vector<int> codes_;
};

// One layer's barriers: the count record, then each barrier record.
std::string barriers(const std::vector<std::vector<std::string>>& records) {
    std::string text = fixed_fields({std::to_string(records.size())});
    for (const auto& r : records) text += fixed_fields(r);
    return text;
}

float series(float T, float C, float W) { return (T * C * W) / (T * W + C); }

TEST(Hfb1, StaticBarriersByLayerCode) {
    struct Case {
        const char* what;
        int code;
        std::vector<std::vector<std::string>> records;
        bool zero_face;            // the face starts at conductance 0
        bool axisymmetric;
        float face;                // expected COND_ROW(1,1) (or COND_COL(1,1) for a row barrier)
        float base;                // expected COND_ROW_BASE(1,1)
        bool between_rows;
    } cases[] = {
        {"confined, cells typed in reverse", 0, {{"1", "2", "1", "1", "0.1"}}, false, false,
         series(0.1f, 1000.0f, 100.0f), 1000.0f, false},
        {"two barriers on one face", 0, {{"1", "1", "1", "2", "0.1"}, {"1", "1", "1", "2", "0.1"}}, false, false,
         series(0.1f, series(0.1f, 1000.0f, 100.0f), 100.0f), 1000.0f, false},
        {"face of conductance 0", 2, {{"1", "1", "1", "2", "0.1"}}, true, false, 0.0f, 0.0f, false},
        {"between rows, width DELR", 0, {{"2", "1", "1", "1", "0.1"}}, false, false, series(0.1f, 1000.0f, 50.0f),
         1000.0f, true},
        {"axisymmetric ring face", 0, {{"1", "1", "1", "2", "0.1"}}, false, true,
         series(0.1f, 1000.0f, (50.0f * 0.5f + 25.0f) * 6.2831855f), 1000.0f, false},
        // Code 43 and 44: the base, with T scaled by the mean full thickness 10.
        {"code 43 acts on the base", 43, {{"1", "1", "1", "2", "0.1"}}, false, false, 1000.0f,
         series(1.0f, 1000.0f, 100.0f), false},
        {"code 44 acts on the base", 44, {{"1", "1", "1", "2", "0.1"}}, false, false, 1000.0f,
         series(1.0f, 1000.0f, 100.0f), false},
        {"code 40 stores the series of the base", 40, {{"1", "1", "1", "2", "0.1"}}, false, false,
         series(0.1f, 1000.0f, 100.0f), 1000.0f, false},
        // Convertible layers take their barriers at every iteration only.
        {"type 3 untouched when read", 3, {{"1", "1", "1", "2", "0.1"}}, false, false, 1000.0f, 1000.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HfbRun r({c.code});
        r.f.s.AXISYMMETRIC_FLAG = c.axisymmetric ? 1 : 0;
        r.define(fixed_fields({std::to_string(c.records.size()), "0"}) + barriers(c.records));
        if (c.zero_face) r.f.s.COND_ROW()(1) = r.f.s.COND_ROW_BASE()(1) = 0.0f;
        HFB1_READ_STATIC(r.f.s, r.p);
        EXPECT_FLOAT_EQ(c.between_rows ? r.col(1, 1) : r.row(1, 1), c.face);
        EXPECT_FLOAT_EQ(r.row_base(1, 1), c.base);
        EXPECT_FLOAT_EQ(r.row(2, 1), 1000.0f);   // the neighbouring face is left alone
        if (c.axisymmetric) EXPECT_FLOAT_EQ(r.f.s.DELC()(1), (50.0f * 0.5f + 25.0f) * 6.2831855f);
        // The list holds the cells in order afterwards.
        const View<float> list = r.p.HFB1_BARRIERS(r.f.s);
        EXPECT_LE(list(1), list(3));
        EXPECT_LE(list(2), list(4));
    }
}

TEST(Hfb1, ConvertibleLayersTakeTheBarrierFromTheHeadsAtEveryIteration) {
    struct Case {
        const char* what;
        int code;
        double h1, h2;
        float thickness_sum;   // b1 + b2 as the rule takes them
    } cases[] = {
        {"type 3, heads inside the cells", 3, 4.0, 6.0, 10.0f},
        {"type 3, heads above the tops", 3, 14.0, 16.0, 20.0f},
        {"type 3, one head below the bottom", 3, -2.0, 6.0, 4.0f},
        {"type 1, heads not limited", 1, 14.0, 16.0, 30.0f},
        {"code 34, like type 3", 34, 14.0, 16.0, 20.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HfbRun r({c.code});
        r.define_and_read(fixed_fields({"1", "0"}) + barriers({{"1", "2", "1", "1", "0.1"}}));
        r.head(1, 1, 1, c.h1);
        r.head(2, 1, 1, c.h2);
        for (int iteration = 0; iteration < 2; ++iteration) {
            // The flow package recomputes the face before every formulation.
            r.f.s.COND_ROW()(1) = 1000.0f;
            HFB1_FORMULATE(r.f.s, r.p, DoubleView(), DoubleView());
            EXPECT_FLOAT_EQ(r.row(1, 1), series(0.1f * 0.5f * c.thickness_sum, 1000.0f, 100.0f));
        }
    }
    // A confined layer is not touched in the iterations.
    HfbRun r({0});
    r.define_and_read(fixed_fields({"1", "0"}) + barriers({{"1", "1", "1", "2", "0.1"}}));
    const float once = r.row(1, 1);
    HFB1_FORMULATE(r.f.s, r.p, DoubleView(), DoubleView());
    EXPECT_FLOAT_EQ(r.row(1, 1), once);
}

TEST(Hfb1, ListingOfLayersAndCounts) {
    HfbRun r({0, 3});
    // Layer 1 counts -1 (heading, no record), layer 2 counts 0 (no heading).
    r.define_and_read(fixed_fields({"0", "0"}) + fixed_fields({"-1"}) + fixed_fields({"0"}));
    std::vector<std::string> lst = r.f.listing();
    EXPECT_NE(std::find(lst.begin(), lst.end(),
                        " THE 2 CELLS ON BOTH SIDES OF THE BARRIER.  THE ROW AND COLUMN NUMBER OF THE TWO CELLS ARE "
                        "RESPECTIVELY "),
              lst.end());
    for (std::string& line : lst) line = rtrim(line);
    EXPECT_TRUE(has_blocks_in_order(
        lst, {{"      0 ELEMENTS IN X ARRAY ARE USED FOR HORIZONTAL FLOW BARRIERS"},
              {"0HFB1 -- HORIZONTAL FLOW BARRIER PACKAGE, VERSION 1, 06/13/86 INPUT READ FROM UNIT 17", "", "", "",
               " HORIZONTAL FLOW BARRIERS -- LISTED BY LAYERS.  WITHIN EACH LAYER, THE LOCATION OF A BARRIER IS "
               "IDENTIFIED BY",
               " THE 2 CELLS ON BOTH SIDES OF THE BARRIER.  THE ROW AND COLUMN NUMBER OF THE TWO CELLS ARE "
               "RESPECTIVELY ",
               " IROW1, ICOL1, AND IROW2, ICOL2.", "0   -1 HORIZONTAL FLOW BARRIERS IN LAYER    1",
               "                     IROW1     ICOL1     IROW2     ICOL2   TRANSMIS./WIDTH   BARRIER NO.",
               "                     " + std::string(71, '-'), "0    0 HORIZONTAL FLOW BARRIERS IN LAYER    2"}}))
        << joined(lst);
    EXPECT_EQ(r.p.HFB1_LAYER_COUNT, (std::vector<int>{0, 0}));

    HfbRun h({3});
    h.define_and_read(fixed_fields({"1", "0"}) + barriers({{"2", "3", "1", "3", "12.5"}}));
    EXPECT_TRUE(has_blocks_in_order(
        h.f.listing(),
        {{"                     IROW1     ICOL1     IROW2     ICOL2  HYD. COND./WIDTH  BARRIER NO.",
          "                     " + std::string(71, '-'),
          "                        2         3         1         3        12.50              1"}}));
}

TEST(Hfb1, LocationErrorsAreListedThenStopTheRun) {
    HfbRun r({0});
    r.define(fixed_fields({"3", "0"}) +
             barriers({{"1", "1", "2", "2", "0.1"}, {"1", "1", "1", "2", "0.1"}, {"1", "1", "1", "3", "0.1"}}));
    expect_stop([&] { HFB1_READ_STATIC(r.f.s, r.p); });
    const auto lst = r.f.listing();
    // Each after the file and the line of its barrier's record.
    const std::string file = " File " + r.f.path("model.hfb").string();
    EXPECT_TRUE(has_blocks_in_order(lst, {{file + ", line 3: ERROR DETECTED IN LOCATION DATA OF BARRIER NO.       1",
                                           file + ", line 5: ERROR DETECTED IN LOCATION DATA OF BARRIER NO.       3"}}))
        << joined(lst);
    // The good barrier between them was still applied before the stop.
    EXPECT_FLOAT_EQ(r.row(1, 1), series(0.1f, 1000.0f, 100.0f));
}

TEST(Hfb1, InputThatDoesNotFitStopsTheRun) {
    struct Case {
        const char* what;
        std::string text;
        std::string message;
    } cases[] = {
        {"more barriers than NHFB", fixed_fields({"1", "0"}) + barriers({{"1", "1", "1", "2", "1"}, {"1", "2", "1", "3", "1"}}),
         "model.hfb, line 2: HFB1 LAYER    1: BARRIER COUNT         2 MAKES MORE THAN NHFB(         1) BARRIERS"},
        {"column outside the grid", fixed_fields({"1", "0"}) + barriers({{"1", "3", "1", "4", "1"}}),
         "model.hfb, line 3: HFB1 LAYER 1 BARRIER       1: ICOL2(       4) IS OUTSIDE 1 TO NCOL(       3)"},
        {"row outside the grid", fixed_fields({"1", "0"}) + barriers({{"0", "1", "1", "1", "1"}}),
         "model.hfb, line 3: HFB1 LAYER 1 BARRIER       1: IROW1(       0) IS OUTSIDE 1 TO NROW(       2)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HfbRun r({0});
        r.define(c.text);
        expect_stop([&] { HFB1_READ_STATIC(r.f.s, r.p); });
        EXPECT_TRUE(r.f.listed(c.message)) << joined(r.f.listing());
        EXPECT_FLOAT_EQ(r.row(1, 1), 1000.0f);   // nothing applied
    }
    {
        SCOPED_TRACE("negative NHFB");
        HfbRun r({0});
        expect_stop([&] { r.define(fixed_fields({"-1", "0"})); });
        EXPECT_TRUE(r.f.listed("model.hfb, line 1: HFB1: NHFB(      -1) IS LESS THAN 0")) << joined(r.f.listing());
    }
    {
        SCOPED_TRACE("overland barriers without overland flow");
        HfbRun r({0});
        expect_stop([&] { r.define(fixed_fields({"0", "1"})); });
        EXPECT_TRUE(r.f.listed("model.hfb, line 1: HFB1: NHFBOL(       1) OVERLAND BARRIERS NEED THE OVERLAND FLOW PACKAGE"))
            << joined(r.f.listing());
    }
}

TEST(Hfb1, OverlandBarriersCloseOneFaceEach) {
    HfbRun r({0});
    r.f.s.iunit(slots::OLF) = 30;   // overland flow on
    r.define_and_read(fixed_fields({"0", "3"}) + fixed_fields({"0"}) + fixed_fields({"1", "3", "1", "1"}) +
                      fixed_fields({"2", "2", "1", "2"}) + fixed_fields({"1", "1", "2", "2"}));
    EXPECT_TRUE(has_blocks_in_order(r.f.listing(),
                                    {{"                   3 HORIZONTAL FLOW BARRIERS ON OLF SURFACE",
                                      "                    IROW1     ICOL1     IROW2     ICOL2   BARRIER NO.",
                                      "                     " + std::string(71, '-'),
                                      "                        1         3         1         1            1"}}));
    std::vector<double> row_faces(6, 1.0), col_faces(6, 1.0);
    for (int pass = 0; pass < 2; ++pass) {
        hfb1_close_overland_faces(r.f.s, r.p, DoubleView(row_faces.data(), 6), DoubleView(col_faces.data(), 6));
        // Row 1, columns 3 and 1: the face right of column 1. Column 2, rows
        // 2 and 1: the face below row 1. The diagonal pair closes nothing.
        EXPECT_EQ(row_faces, (std::vector<double>{0.0, 1.0, 1.0, 1.0, 1.0, 1.0}));
        EXPECT_EQ(col_faces, (std::vector<double>{1.0, 0.0, 1.0, 1.0, 1.0, 1.0}));
        row_faces.assign(6, 1.0);   // the overland package recomputes its faces
        col_faces.assign(6, 1.0);
    }

    HfbRun twice({0});
    twice.f.s.iunit(slots::OLF) = 30;
    twice.define_and_read(fixed_fields({"0", "1"}) + fixed_fields({"0"}) + fixed_fields({"2", "2", "2", "2"}));
    const StopOutcome out = run_until_stop([&] {
        HFB1_FORMULATE(twice.f.s, twice.p, DoubleView(row_faces.data(), 6), DoubleView(col_faces.data(), 6));
    });
    EXPECT_TRUE(out.stopped);
    EXPECT_EQ(out.status, EXIT_INPUT_ERROR);
    // The refusal names the file and the line of the barrier's record.
    EXPECT_EQ(twice.f.listing().back(),
              " File " + twice.f.path("model.hfb").string() + ", line 3: WRONG ENTRY IN HFB PACKAGE");
}

}  // namespace
}  // namespace pelorin::test

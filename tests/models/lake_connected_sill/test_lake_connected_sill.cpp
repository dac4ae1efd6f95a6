// Connected lakes levelled over their sills. The whole run: lake 1 of one
// cell and lake 2 of three cells (10000 each) at stages 102 and 106, joined
// over a sill at 101 and with no other flows, end the step at the
// area-weighted mean 105; lake 1 gains 3 x 10000 and lake 2 gives
// 1 x 30000. The synthetic cases set the stages and wet areas of four lakes
// of the lake grid's package directly and level them.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "lakes/lake_model.hpp"
#include "support/listing_check.hpp"
#include "support/program_model_run.hpp"

namespace pelorin {
namespace lake_connected_sill_test {

bool mentions(const std::vector<std::string>& lines, const std::string& text) {
    for (const std::string& l : lines)
        if (l.find(text) != std::string::npos) return true;
    return false;
}

TEST(LakeConnectedSill, TwoLakesEqualiseOverTheSill) {
    test::ProgramModelRun run("tests/models/lake_connected_sill");
    ASSERT_EQ(run.run("lake.nam").exit_status, 0);
    const auto lst = run.lines("lake.lst");
    const int rows = test::find_block(lst, {" LAKE     STAGE     PRECIP       EVAP       RUNOFF"});
    ASSERT_NE(rows, -1);
    for (int l = 0; l < 2; ++l) EXPECT_NEAR(std::stod(lst[static_cast<std::size_t>(rows + 1 + l)].substr(5, 10)), 105.0, 1e-4);
    const int use = test::find_block(lst, {" LAKE     USE         INFLUX        VOLUME    SURFACE AREA   TIME STEP  CUMULATIVE"});
    ASSERT_NE(use, -1);
    const double in1 = std::stod(lst[static_cast<std::size_t>(use + 1)].substr(17, 13));
    const double in2 = std::stod(lst[static_cast<std::size_t>(use + 2)].substr(17, 13));
    EXPECT_DOUBLE_EQ(in1, 30000.0);
    EXPECT_DOUBLE_EQ(in2, -30000.0);
    EXPECT_LE(std::fabs(in1 + in2), 1e-6 * std::fabs(in1));
    EXPECT_TRUE(test::has_blocks_in_order(
        lst, {{" TIME STEP   1     NUMBER OF CONNECTED LAKES IS  2     TOTAL AREA =  0.400000000D+05"},
              {"   1      10000.     -99999.00    102.00      3.00    105.00     30000."},
              {"   2      30000.        101.00    106.00     -1.00    105.00    -30000."},
              {"", "   1 CONNECTED LAKE SET", "", "   2 LAKES:    1  2"}}))
        << test::joined(lst);
    EXPECT_FALSE(mentions(lst, "WARNING -- SUM OF INTERLAKE FLUXES"));
    // No flow enters the aquifer at all: in and out stay at rounding level.
    for (const auto& t : test::budget_tables(lst)) EXPECT_LE(std::fabs(t.rate_difference), 1e-4);
}

// Four lakes of the lake grid's package; systems as (centre, sublakes...)
// with one sill per sublake.
struct Levelling {
    test::LakeModel m{[] {
        test::LakeFile f;
        f.item1 = "         4         0";
        return f.text();
    }()};
    Levelling() { m.define(); }
    void systems(const std::vector<std::vector<int>>& lakes, const std::vector<std::vector<float>>& sills) {
        Lak3Package& p = m.p;
        const int n = 4;
        p.LAK3_SYSTEM_COUNT = static_cast<int>(lakes.size());
        p.LAK3_MAX_SYSTEM_LAKES = 0;
        for (std::size_t sys = 0; sys < lakes.size(); ++sys) {
            const int size = static_cast<int>(lakes[sys].size());
            p.LAK3_MAX_SYSTEM_LAKES = std::max(p.LAK3_MAX_SYSTEM_LAKES, size);
            slice_view(m.s.ws, p.LAK3_SYSTEM_SIZE)(sys + 1) = size;
            for (int k = 1; k <= size; ++k) {
                slice_view(m.s.ws, p.LAK3_SYSTEM_LAKES)(static_cast<std::size_t>((k - 1) * n) + sys + 1) = lakes[sys][static_cast<std::size_t>(k - 1)];
                if (k < size) m.value(p.LAK3_SILL_ELEVATION, (k - 1) * n + static_cast<int>(sys) + 1) = sills[sys][static_cast<std::size_t>(k - 1)];
            }
        }
    }
    void lakes(const std::vector<float>& stages, const std::vector<float>& areas) {
        for (int l = 1; l <= 4; ++l) {
            m.value(m.s.stream_lake.LAKE_STAGE, l) = stages[static_cast<std::size_t>(l - 1)];
            m.value(m.p.LAK3_WET_AREA, l) = areas[static_cast<std::size_t>(l - 1)];
            m.value(m.s.stream_lake.LAK3_VOLUME, l) = 1000.0f * areas[static_cast<std::size_t>(l - 1)];
            m.value(m.p.LAK3_CONNECTION_FLOW, l) = 0.0f;
        }
    }
    float stage(int l) { return m.lake(m.s.stream_lake.LAKE_STAGE, l); }
    float flow(int l) { return m.lake(m.p.LAK3_CONNECTION_FLOW, l); }
};

TEST(LakeConnectedSill, SetsHoldsAndLaterSystemsOnSyntheticLakes) {
    struct Case {
        const char* name;
        std::vector<std::vector<int>> systems;
        std::vector<std::vector<float>> sills;
        std::vector<float> stages, areas;
        std::vector<float> expected_stages, expected_flows;
        int sets;
        const char* line;   // a listing line the case writes ("" none)
    };
    const std::vector<Case> cases = {
        {"areas 1 and 3", {{1, 2}}, {{5.0f}}, {10, 14, 0, 0}, {1, 3, 1, 1}, {13, 13, 0, 0}, {3, -3, 0, 0}, 1, ""},
        // The mean 13.5 would draw lake 2 below its sill of 13.8: it is
        // held there, giving 0.2 x 2, and lakes 1 and 3 share the rest
        // ((10 + 16 + 0.4) / 2 = 13.2).
        {"held at its sill", {{1, 2, 3}}, {{13.8f, 5.0f}}, {10, 14, 16, 0}, {1, 2, 1, 1}, {13.2f, 13.8f, 13.2f, 0},
         {3.2f, -0.4f, -2.8f, 0}, 1, " READJUST STAGE OF LAKE   2 TO LAKE   2 SILL ELEVATION BY -0.20 TO   13.80"},
        // System 2's centre is lake 2, a sublake of system 1: its sublake 3
        // joins the set of system 1.
        {"through a later system", {{1, 2}, {2, 3}}, {{5.0f}, {5.0f}}, {10, 12, 14, 0}, {1, 1, 1, 1}, {12, 12, 12, 0},
         {2, 0, -2, 0}, 1, ""},
        {"all below their sills", {{1, 2}}, {{20.0f}}, {10, 14, 0, 0}, {1, 3, 1, 1}, {10, 14, 0, 0}, {0, 0, 0, 0}, 0, ""},
    };
    for (const Case& c : cases) {
        Levelling v;
        v.systems(c.systems, c.sills);
        v.lakes(c.stages, c.areas);
        v.m.s.KSTP = 1;
        v.m.s.ICBCFL = 1;
        LAK3_LEVEL_CONNECTED_LAKES(v.m.s, v.m.p, true);
        for (int l = 1; l <= 4; ++l) {
            EXPECT_NEAR(v.stage(l), c.expected_stages[static_cast<std::size_t>(l - 1)], 1e-5) << c.name << " lake " << l;
            EXPECT_NEAR(v.flow(l), c.expected_flows[static_cast<std::size_t>(l - 1)], 1e-5) << c.name << " lake " << l;
        }
        float sum = 0.0f;
        for (int l = 1; l <= 4; ++l) sum += v.flow(l);
        EXPECT_NEAR(sum, 0.0f, 1e-5) << c.name;
        EXPECT_EQ(v.m.p.LAK3_CONNECTED_SET_COUNT, c.sets) << c.name;
        const auto lst = v.m.listing();
        if (std::string(c.line).empty()) {
            EXPECT_FALSE(mentions(lst, "READJUST STAGE OF LAKE")) << c.name;
        } else {
            EXPECT_NE(test::find_block(lst, {c.line}), -1) << c.name << "\n" << test::joined(lst);
        }
        // The influxes sum to 0 (or a rounding below), far under the
        // volume of the set; with no set levelled in the run both are 0 and
        // the check warns, with 0.
        EXPECT_EQ(mentions(lst, "          WARNING -- SUM OF INTERLAKE FLUXES         0. EXCEEDS10**6 OF THE TOTAL VOLUME"),
                  c.sets == 0)
            << c.name;
    }
}

}  // namespace lake_connected_sill_test
}  // namespace pelorin

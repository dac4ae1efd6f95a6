// Hydraulics of one stream reach: the depth-flow relations of the
// eight-point section and the rating table, the depth and leakage of a
// reach, the leakage into the unsaturated zone beneath it, the lake-outflow
// tables of lake-fed segments with their lookup, and the stops for shape
// data that would make a relation non-finite.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <regex>

#include "streams/sfr2/depth_flow.hpp"
#include "streams/sfr2/lake_outflow_lookup.hpp"
#include "streams/sfr2/reach_depth.hpp"
#include "streams/sfr2_fixture.hpp"

namespace pelorin {
namespace test_sfr2_hydraulics_test {

using test::Sfr2Test;

// Manning flow of a subsection, 8-byte throughout.
double manning_flow(double k, double n, double area, double perimeter, double slope) {
    return k / n * area * std::pow(area / perimeter, 2.0 / 3.0) * std::sqrt(slope);
}

// Left bank (0,5) (10,4) (20,2); channel (20,2) (22,0) (28,0) (30,2), a
// trapezoid with 1:1 sides and a bed 6 wide; right bank (30,2) (40,4) (50,5).
// Shifted up by `base`.
std::vector<float> trapezoid(float base = 0.0f) {
    std::vector<float> s = {0, 10, 20, 22, 28, 30, 40, 50, 5, 4, 2, 0, 0, 2, 4, 5};
    for (int k = 8; k < 16; ++k) s[static_cast<std::size_t>(k)] += base;
    return s;
}
// Channel area and perimeter at depth y up to the top of the channel.
double channel_area(double y) { return 6.0 * y + y * y; }
double channel_perimeter(double y) { return 6.0 + 2.0 * std::sqrt(2.0) * y; }

constexpr float NC = 0.03f, NB = 0.05f, SLOPE = 0.001f, K = 1.486f;

// ---------------------------------------------------------------- eight-point section

struct SectionCase {
    const char* name;
    double level;
    double perimeter, flow, width;
};

std::vector<SectionCase> section_cases() {
    const double s = SLOPE;
    const double bank_area = 2.5, bank_perimeter = std::sqrt(26.0);
    return {
        {"BelowEveryPoint", -0.5, 0.0, 0.0, 0.0},
        {"AtTheBed", 0.0, 0.0, 0.0, 0.0},
        {"InsideTheChannel", 1.0, channel_perimeter(1.0), manning_flow(K, NC, 7.0, channel_perimeter(1.0), s), 8.0},
        // Level with points 3 and 6: the banks stay dry.
        {"AtTheBankPoints", 2.0, channel_perimeter(2.0), manning_flow(K, NC, 16.0, channel_perimeter(2.0), s), 10.0},
        // Above the channel: each bank carries a triangle of 5 by 1 at its
        // own roughness; the walls between subsections add no perimeter.
        {"OnTheBanks", 3.0, 2.0 * bank_perimeter + channel_perimeter(2.0),
         2.0 * manning_flow(K, NB, bank_area, bank_perimeter, s) +
             manning_flow(K, NC, 26.0, channel_perimeter(2.0), s),
         20.0},
    };
}

class SectionFlowCase : public testing::TestWithParam<SectionCase> {};

TEST_P(SectionFlowCase, MatchesTheClosedForm) {
    const SectionCase& c = GetParam();
    const std::vector<float> x = trapezoid();
    const SectionFlow r = SFR2_XSEC_FLOW(c.level, x.data(), K, NC, NB, SLOPE);
    EXPECT_NEAR(r.perimeter, c.perimeter, 1e-5 * (1.0 + c.perimeter));
    EXPECT_NEAR(r.flow, c.flow, 1e-6 * (1.0 + c.flow));
    EXPECT_NEAR(r.width, c.width, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Sfr2, SectionFlowCase, testing::ValuesIn(section_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// The search inverts the section's flow on depths above its lowest point,
// wherever that lies; no flow or no channel width gives depth 0.
TEST(Sfr2SecantDepth, InvertsTheSectionFlow) {
    struct Case {
        float base;
        double depth;
    };
    for (const Case c : {Case{0.0f, 1.3}, Case{10.0f, 1.3}, Case{0.0f, 0.2}, Case{4.0f, 1.9}}) {
        const std::vector<float> x = trapezoid(c.base);
        const double q = manning_flow(K, NC, channel_area(c.depth), channel_perimeter(c.depth), SLOPE);
        int counter = 0;
        const SectionDepth r = SFR2_SECANT_DEPTH(q, x.data(), SLOPE, K, NC, NB, 1, 1, 6, counter);
        EXPECT_NEAR(r.depth, c.depth, 2e-6) << c.base;
        EXPECT_NEAR(r.perimeter, channel_perimeter(c.depth), 1e-5);
        EXPECT_NEAR(r.width, 6.0 + 2.0 * c.depth, 1e-5);
        EXPECT_GE(counter, 1);
    }
    const std::vector<float> closed = {0, 5, 10, 10, 10, 10, 15, 20, 4, 2, 0, 0, 0, 0, 2, 4};
    const std::vector<float> open = trapezoid();
    for (auto [section, q] : {std::pair{open.data(), 0.0}, std::pair{closed.data(), 50.0}}) {
        int counter = 7;
        const SectionDepth r = SFR2_SECANT_DEPTH(q, section, SLOPE, K, NC, NB, 1, 1, 6, counter);
        EXPECT_EQ(r.depth, 0.0);
        EXPECT_EQ(r.perimeter, 0.0);
        EXPECT_EQ(r.width, 0.0);
        EXPECT_EQ(counter, 0);
    }
}

// A section whose lowest point is its left edge, below a channel that
// starts 1 higher: the search runs out of passes, says so on the listing
// and returns its last estimate.
TEST_F(Sfr2Test, SecantSearchThatFailsWarnsAndGoesOn) {
    const std::vector<float> x = {0, 1, 4, 6, 8, 11, 13, 16, 0, 5, 1, 1, 2, 2, 2, 2};
    int counter = 0;
    const SectionDepth r = SFR2_SECANT_DEPTH(0.01, x.data(), SLOPE, K, NC, NB, 4, 2, 6, counter);
    EXPECT_EQ(counter, 101);
    const auto l = lines();
    ASSERT_GE(l.size(), 2u);
    EXPECT_EQ(l[l.size() - 2], "");
    const std::string& w = l.back();
    const std::regex layout("SECANT METHOD FAILED TO FIND SOLUTION FOR STREAM SEGMENT     4 REACH     2"
                            "ESTIMATED DEPTH IS +(0\\.[0-9]{6}D[+-][0-9]{2})AND BOUNDS ARE  +0\\.[0-9]{6}D[+-][0-9]{2}"
                            "  +0\\.[0-9]{6}D[+-][0-9]{2}");
    std::smatch m;
    ASSERT_TRUE(std::regex_match(w, m, layout)) << w;
    EXPECT_EQ(w.size(), 155u);
    std::string estimate = m[1].str();
    estimate[estimate.find('D')] = 'E';
    EXPECT_NEAR(std::stod(estimate), r.depth, 1e-6 * r.depth);
}

// ---------------------------------------------------------------- rating table

// Flows 1, 4, 10 at depths 0.5, 1, 2 with widths 3, 5, 8; and a table of
// two points (1, 0.5, 2) and (3, 1.5, 4).
const std::vector<float> RATING = {1, 4, 10, 0.5f, 1, 2, 3, 5, 8};
const std::vector<float> RATING_TWO = {1, 3, 0.5f, 1.5f, 2, 4};

// y on the log-log line through (x0, y0) and (x1, y1).
double on_log_line(double x, double x0, double x1, double y0, double y1) {
    return y0 * std::pow(y1 / y0, std::log(x / x0) / std::log(x1 / x0));
}

struct RatingCase {
    const char* name;
    const std::vector<float>* table;
    double depth, flow, width;
};

std::vector<RatingCase> rating_cases() {
    return {
        {"BelowTheFirstDepth", &RATING, 0.25, 0.5, 1.5},
        {"AtTheFirstDepth", &RATING, 0.5, 1.0, 3.0},
        {"AtATabulatedDepth", &RATING, 1.0, 4.0, 5.0},
        {"BetweenRows", &RATING, 1.5, on_log_line(1.5, 1, 2, 4, 10), on_log_line(1.5, 1, 2, 5, 8)},
        {"TwiceTheHighestDepth", &RATING, 4.0, 25.0, 12.8},
        {"TwoPoints", &RATING_TWO, 3.0, on_log_line(3, 0.5, 1.5, 1, 3), on_log_line(3, 0.5, 1.5, 2, 4)},
    };
}

class RatingTable : public testing::TestWithParam<RatingCase> {};

// Flow and width from depth, then depth and width back from that flow.
TEST_P(RatingTable, BothDirectionsOnTheSameLines) {
    const RatingCase& c = GetParam();
    const int n = static_cast<int>(c.table->size() / 3);
    const TableValue q = SFR2_TABLE_FLOW_FROM_DEPTH(c.depth, c.table->data(), n);
    EXPECT_NEAR(q.value, c.flow, 1e-9 * c.flow);
    EXPECT_NEAR(q.width, c.width, 1e-9 * c.width);
    const TableValue d = SFR2_TABLE_DEPTH_WIDTH(c.flow, c.table->data(), n);
    EXPECT_NEAR(d.value, c.depth, 1e-9 * c.depth);
    EXPECT_NEAR(d.width, c.width, 1e-9 * c.width);
}

INSTANTIATE_TEST_SUITE_P(Sfr2, RatingTable, testing::ValuesIn(rating_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- reach depth and leakage

// A reach 100 long with its bed from 95 down to 94 (thickness 1), width 5,
// in an active cell; DLEAK 1e-4.
ReachInput reach_data(int icalc, double inflow, double head, float conductivity) {
    ReachInput r;
    r.icalc = icalc;
    r.length = 100.0f;
    r.top = 95.0f;
    r.bottom = 94.0f;
    r.thickness = 1.0f;
    r.width = 5.0f;
    r.conductivity = conductivity;
    r.slope = SLOPE;
    r.roughness = NC;
    r.manning = 1.0f;
    r.dleak = 1.0e-4f;
    r.inflow = inflow;
    r.head = head;
    return r;
}

// Root of f on [lo, hi] by bisection (f(lo) and f(hi) of opposite signs).
double bisect(const std::function<double(double)>& f, double lo, double hi) {
    for (int k = 0; k < 200; ++k) {
        const double mid = (lo + hi) / 2.0;
        if ((f(mid) > 0.0) == (f(lo) > 0.0)) lo = mid;
        else hi = mid;
    }
    return (lo + hi) / 2.0;
}

// Specified depth 1, width 10, K 1, L 100, t 1: C = 1000 and the stage is
// 96. The leakage is C (stage - max(head, bottom)), never above the inflow;
// an inactive cell leaks nothing and keeps the stored conductance.
TEST(Sfr2ReachDepth, SpecifiedDepth) {
    struct Case {
        double head, inflow;
        int ibound;
        double leakage, available;
    };
    const Case cases[] = {
        {90.0, 5000.0, 1, 2000.0, 5000.0},    // below the bottom: C (d + t)
        {90.0, 1500.0, 1, 1500.0, 1500.0},    // cut to the flow there is
        {94.5, 5000.0, 1, 1500.0, 5000.0},    // between bottom and top: C (stage - h)
        {97.0, 5000.0, 1, -1000.0, 5000.0},   // above the stage: the aquifer gains
        {90.0, 5000.0, 0, 0.0, 5000.0},
    };
    for (const Case& c : cases) {
        ReachInput in = reach_data(0, c.inflow, c.head, 1.0f);
        in.width = 10.0f;
        in.depth = 1.0f;
        in.stored_conductance = 777.0f;
        in.ibound = c.ibound;
        ReachSolverState st;
        const ReachSolution r = solve_reach_depth(in, st);
        EXPECT_DOUBLE_EQ(r.leakage, c.leakage) << c.head << " " << c.inflow;
        EXPECT_DOUBLE_EQ(r.available_flow, c.available);
        EXPECT_DOUBLE_EQ(r.depth, 1.0);
        EXPECT_DOUBLE_EQ(r.conductance, c.ibound == 1 ? 1000.0 : 777.0);
    }
}

// Wide rectangle, head below the bed: the depth balances the Manning flow
// with the inflow less half the leakage C (d + t), here C = K b L / t = 0.5.
// Without conductivity it is the normal depth (Q n / (b sqrt S))^0.6.
TEST(Sfr2ReachDepth, WideRectangleBalancesFlowAndLeakage) {
    const double f = 5.0 * std::sqrt(static_cast<double>(SLOPE)) / static_cast<double>(NC);
    ReachSolverState st;
    const ReachSolution leaky = solve_reach_depth(reach_data(1, 10.0, 90.0, 0.001f), st);
    const double c = 0.001 * 5.0 * 100.0;
    const double d = bisect([&](double x) { return f * std::pow(x, 5.0 / 3.0) - (10.0 - c * (x + 1.0) / 2.0); },
                            0.0, 5.0);
    EXPECT_TRUE(leaky.converged);
    EXPECT_NEAR(leaky.depth, d, 3e-4);
    EXPECT_NEAR(leaky.leakage, c * (d + 1.0), 3e-4);
    EXPECT_DOUBLE_EQ(leaky.stage, 95.0 + leaky.depth);

    const ReachSolution tight = solve_reach_depth(reach_data(1, 10.0, 90.0, 0.0f), st);
    EXPECT_NEAR(tight.depth, 1.46856, 1e-4);
    EXPECT_NEAR(tight.depth, std::pow(10.0 * 0.03 / (5.0 * std::sqrt(0.001)), 0.6), 1e-4);
    EXPECT_EQ(tight.leakage, 0.0);
}

// Channels without flow: head below the top gives no depth and no
// leakage; head above the top makes the aquifer seep into the dry channel,
// C (top - h). Evapotranspiration beyond the flow leaves a depth of 0.
TEST(Sfr2ReachDepth, DryRectangle) {
    struct Case {
        double head;
        float et;
        double leakage;
    };
    for (const Case& c : {Case{90.0, 0.0f, 0.0}, Case{96.0, 0.0f, static_cast<double>(0.001f) * 500.0 * (95.0 - 96.0)}, Case{90.0, 5.0f, 0.0}}) {
        ReachInput in = reach_data(1, 0.0, c.head, 0.001f);
        in.et = c.et;
        ReachSolverState st;
        const ReachSolution r = solve_reach_depth(in, st);
        EXPECT_EQ(r.depth, 0.0) << c.head << " " << c.et;
        EXPECT_EQ(r.stage, 95.0);
        EXPECT_NEAR(r.leakage, c.leakage, 1e-12);
    }
}

// A cell that is not active: no conductivity, no leakage.
TEST(Sfr2ReachDepth, InactiveCellLeaksNothing) {
    for (int icalc : {1, 3}) {
        ReachInput in = reach_data(icalc, 10.0, 90.0, 1.0f);
        in.cdpth = 0.5f;
        in.fdpth = 0.3f;
        in.awdth = 2.0f;
        in.bwdth = 0.5f;
        in.depth = 0.4f;
        in.ibound = 0;
        ReachSolverState st;
        const ReachSolution r = solve_reach_depth(in, st);
        EXPECT_EQ(r.leakage, 0.0) << icalc;
        EXPECT_EQ(r.conductance, 0.0) << icalc;
    }
}

// Power laws: without leakage the depth is CDPTH Q^FDPTH, the width AWDTH
// Q^BWDTH; with leakage and the head below the bed the flow from the depth
// is the inflow less half the leakage K w L / t (d + t).
TEST(Sfr2ReachDepth, PowerLaws) {
    auto power_reach = [](float conductivity) {
        ReachInput in = reach_data(3, 10.0, 90.0, conductivity);
        in.cdpth = 0.5f;
        in.fdpth = 0.3f;
        in.awdth = 2.0f;
        in.bwdth = 0.5f;
        return in;
    };
    ReachSolverState st;
    const ReachSolution tight = solve_reach_depth(power_reach(0.0f), st);
    EXPECT_NEAR(tight.depth, 0.5 * std::pow(10.0, 0.3), 1e-4);
    EXPECT_NEAR(tight.depth, 0.997631, 1e-4);
    EXPECT_NEAR(tight.width, 2.0 * std::sqrt(10.0), 1e-3);

    const ReachSolution leaky = solve_reach_depth(power_reach(0.001f), st);
    auto flow = [](double d) { return std::pow(d / 0.5, 1.0 / 0.3); };
    const double d = bisect(
        [&](double x) {
            const double w = 2.0 * std::sqrt(flow(x));
            return flow(x) - (10.0 - 0.001 * w * 100.0 * (x + 1.0) / 2.0);
        },
        0.01, 5.0);
    EXPECT_NEAR(leaky.depth, d, 3e-4);
    EXPECT_NEAR(leaky.leakage, 0.001 * 2.0 * std::sqrt(flow(d)) * 100.0 * (d + 1.0), 1e-3);
}

// Precipitation and evapotranspiration on a reach of ICALC 2 to 4 (per
// unit width, times the width at the depth): the depth carries the midpoint
// flow, the inflow plus half the gain P w - E w less half the leakage, the
// midpoint flow the reach reports. Here the gain is as large as half the
// inflow or more. Power laws Q = (d / 0.5)^(1 / 0.3), w = 2 Q^b.
TEST(Sfr2ReachDepth, PrecipitationRaisesTheDepthByHalfItsGain) {
    struct Case {
        const char* what;
        float bwdth, precipitation, et, conductivity;
    };
    const Case cases[] = {
        {"constant width, gain equal to the inflow", 0.0f, 5.0f, 0.0f, 0.0f},
        {"constant width, net loss of half the inflow", 0.0f, 0.0f, 2.5f, 0.0f},
        {"width growing with the flow, leaking", 0.5f, 1.0f, 0.0f, 0.001f},
        {"width growing with the flow, rain and evaporation", 0.5f, 1.5f, 0.5f, 0.0f},
    };
    auto flow = [](double d) { return std::pow(d / 0.5, 1.0 / 0.3); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ReachInput in = reach_data(3, 10.0, 90.0, c.conductivity);
        in.cdpth = 0.5f;
        in.fdpth = 0.3f;
        in.awdth = 2.0f;
        in.bwdth = c.bwdth;
        in.precipitation = c.precipitation;
        in.et = c.et;
        auto width = [&](double d) { return 2.0 * std::pow(flow(d), static_cast<double>(c.bwdth)); };
        auto midpoint = [&](double d) {
            const double w = width(d);
            const double gain = (static_cast<double>(c.precipitation) - static_cast<double>(c.et)) * w;
            const double leakage = static_cast<double>(c.conductivity) * w * 100.0 * (d + 1.0);
            return 10.0 + (gain - leakage) / 2.0;
        };
        const double d = bisect([&](double x) { return flow(x) - midpoint(x); }, 0.01, 5.0);
        ReachSolverState st;
        const ReachSolution r = solve_reach_depth(in, st);
        EXPECT_TRUE(r.converged);
        EXPECT_NEAR(r.depth, d, 3e-4);
        EXPECT_NEAR(r.width, width(d), 5e-4 * width(d));
        EXPECT_NEAR(r.midpoint_flow, flow(r.depth), 2e-3 * flow(r.depth));
    }
}

// Without streambed conductivity the iterated depth of a section or a
// rating table carries the inflow: 1.3 in the trapezoid, 1.5 in the table.
TEST(Sfr2ReachDepth, SectionAndTableCarryTheInflow) {
    const std::vector<float> section = trapezoid();
    struct Case {
        int icalc;
        double inflow, depth, width;
    };
    const Case cases[] = {
        {2, manning_flow(1.0, NC, channel_area(1.3), channel_perimeter(1.3), SLOPE), 1.3, 6.0 + 2.6},
        {4, on_log_line(1.5, 1, 2, 4, 10), 1.5, on_log_line(1.5, 1, 2, 5, 8)},
    };
    for (const Case& c : cases) {
        ReachInput in = reach_data(c.icalc, c.inflow, 90.0, 0.0f);
        in.section = section.data();
        in.bank_roughness = NB;
        in.table = RATING.data();
        in.table_points = 3;
        ReachSolverState st;
        const ReachSolution r = solve_reach_depth(in, st);
        EXPECT_TRUE(r.converged);
        EXPECT_NEAR(r.depth, c.depth, 2e-4) << c.icalc;
        EXPECT_NEAR(r.width, c.width, 1e-3) << c.icalc;
        EXPECT_EQ(r.leakage, 0.0);
        EXPECT_NEAR(r.stage, 95.0 + r.depth, 1e-12);
    }
}

// No flow and no streambed conductivity: the direct path with a
// representative width and no leakage.
TEST(Sfr2ReachDepth, RepresentativeWidthsOfADryChannel) {
    const std::vector<float> section = trapezoid();
    struct Case {
        int icalc;
        double width;
    };
    for (const Case& c : {Case{2, 10.0}, Case{3, 10.0}, Case{4, 3.0 + 8.0 / 2.0}}) {
        ReachInput in = reach_data(c.icalc, 0.0, 90.0, 0.0f);
        in.section = section.data();
        in.bank_roughness = NB;
        in.table = RATING.data();
        in.table_points = 3;
        in.cdpth = in.fdpth = in.awdth = 1.0f;
        ReachSolverState st;
        const ReachSolution r = solve_reach_depth(in, st);
        EXPECT_EQ(r.width, c.width) << c.icalc;
        EXPECT_EQ(r.leakage, 0.0) << c.icalc;
        EXPECT_EQ(r.available_flow, 0.0) << c.icalc;
    }
}

// A closure that no step can reach (DLEAK 0): after 100 iterations the
// warning, and the last iterate is kept.
TEST_F(Sfr2Test, ReachThatDoesNotConvergeWarnsAndGoesOn) {
    ReachInput in = reach_data(1, 10.0, 90.0, 0.001f);
    in.dleak = 0.0f;
    in.segment = 3;
    in.reach = 12;
    in.flow_iteration = 7;
    ReachSolverState st;
    const ReachSolution r = solve_reach_depth(in, st);
    EXPECT_FALSE(r.converged);
    EXPECT_GT(r.depth, 0.0);
    const auto l = lines();
    ASSERT_GE(l.size(), 3u);
    EXPECT_EQ(l[l.size() - 3], "");
    EXPECT_EQ(l[l.size() - 2], "");
    // Each measure in 20 columns (G20.10); the listing drops trailing blanks.
    const std::regex layout("     \\*\\*\\* WARNING \\*\\*\\* SFR FAILED TO CONVERGE FOR SEGMENT      3 REACH NO.     12 "
                            "KESTRAN ITERATION IS      7 LAST ITERATION (.{20}) PREVIOUS ITERATION (.{1,20})");
    std::smatch m;
    ASSERT_TRUE(std::regex_match(l.back(), m, layout)) << l.back();
    EXPECT_NO_THROW((void)std::stod(m[1].str()));
}

// ---------------------------------------------------------------- leakage into the unsaturated zone

TEST(Sfr2ReachLeakage, CappedKeptOrStopped) {
    struct Case {
        const char* name;
        double conductivity, vertical_k, previous, tolerance;
        std::vector<std::int32_t> waves;
        float leakage;
    };
    // d = 1, t = 1, b = 10, L = 100: K (d/t + 1) b L = 2000 K; A = 1000.
    const Case cases[] = {
        {"Streambed", 0.5, 2.0, 0.0, 5e-8, {1, 1}, 1000.0f},
        {"UnsaturatedCapacity", 0.5, 0.3, 0.0, 5e-8, {1, 1}, 300.0f},
        {"BelowTolerance", 1e-13, 2.0, 0.0, 5e-8, {1, 1}, 0.0f},
        {"SmallChangeKeepsThePrevious", 0.5, 2.0, 1000.5, 1e-3, {1, 1}, 1000.5f},
        {"CellFullOfWaves", 0.5, 2.0, 0.0, 5e-8, {39, 40}, 0.0f},
        {"CellsAtTheWaveLimit", 0.5, 2.0, 0.0, 5e-8, {39, 39}, 1000.0f},
    };
    for (const Case& c : cases) {
        ReachUnsaturatedZone uz;
        uz.vertical_k = c.vertical_k;
        uz.area = 1000.0;
        uz.previous_leakage = c.previous;
        uz.tolerance = c.tolerance;
        uz.wave_counts = c.waves.data();
        uz.cells = 2;
        uz.wave_capacity = 50;   // 5 trailing waves in 10 sets: at most 39 per cell
        uz.trailing_waves = 5;
        EXPECT_EQ(SFR2_REACH_LEAKAGE(1.0, 1.0, c.conductivity, 10.0, 100.0, uz), c.leakage) << c.name;
    }
}

// ---------------------------------------------------------------- lake-outflow lookup

// Rows of two segments; segment 2's stages from 100 upward, values 1..200
// squared.
TEST(Sfr2LakeOutflowLookup, InterpolatesAndClamps) {
    std::vector<double> stage(400, 0.0), value(400, 0.0);
    double z = 100.0;
    for (int k = 1; k <= 200; ++k) {
        stage[static_cast<std::size_t>(199 + k)] = z;
        value[static_cast<std::size_t>(199 + k)] = static_cast<double>(k) * k;
        z += 0.05;
    }
    const View<double> st(stage.data(), 400), v(value.data(), 400);
    auto at = [&](int k) { return stage[static_cast<std::size_t>(199 + k)]; };
    struct Case {
        double h, expected;
    };
    const Case cases[] = {
        {100.025, 2.5},                   // mean of entries 1 and 2
        {99.99, 0.0},                     // below the outlet
        {110.0, 40000.0},                 // above the last stage
        {at(200), 40000.0},               // at the last stage
        {at(37) + 5e-5, 37.0 * 37.0},     // within 1e-4 of a stage
        {at(37) + 0.04, 37.0 * 37.0 + 0.8 * (38.0 * 38.0 - 37.0 * 37.0)},
    };
    for (const Case& c : cases) EXPECT_NEAR(lake_outflow_lookup(st, v, 2, c.h), c.expected, 1e-6) << c.h;
}

// ---------------------------------------------------------------- tables built in the period input

class Sfr2Lakes : public Sfr2Test {
protected:
    // Segments of one reach each, fed by lakes 3, 1 and 2 (ICALC 1, 0, 3);
    // segment 4 is fed by no lake. Bed tops 100, 101, 102, 103 upstream.
    std::string file(const std::string& later = "") {
        return "4 4 0 0 1.486 0.0001 0 0\n"
               "1 1 1 1 1 100.0\n1 1 2 2 1 100.0\n1 1 3 3 1 100.0\n1 1 4 4 1 100.0\n"
               "4 1 0\n"
               "1 1 0 -3 0.0 0.0 0.0 0.0 0.03\n1.0 1.0 100.0 10.0\n1.0 1.0 99.0 10.0\n"
               "2 0 0 -1 0.0 0.0 0.0 0.0\n1.0 1.0 101.0 10.0 0.5\n1.0 1.0 100.0 10.0 0.5\n"
               "3 3 0 -2 0.0 0.0 0.0 0.0 0.5 1.0 2.0 0.5\n1.0 1.0 102.0\n1.0 1.0 101.0\n"
               "4 0 0 0 0.0 0.0 0.0 0.0\n1.0 1.0 103.0 10.0 0.5\n1.0 1.0 102.0 10.0 0.5\n" +
               later;
    }
    double table(DoubleSlice& t, int segment, int k) { return own(t)(static_cast<std::size_t>((segment - 1) * 200 + k)); }
    double stage(int segment, int k) { return table(sli().LAKE_OUTFLOW_STAGE, segment, k); }
    double rate(int segment, int k) { return table(sli().LAKE_OUTFLOW_RATE, segment, k); }
    double derivative(int segment, int k) { return table(sli().LAKE_OUTFLOW_DERIVATIVE, segment, k); }
    void start(const std::string& later = "") {
        sli().NLAKES = 3;
        define_and_read(file(later), true);
        s_.KPER = 1;
        SFR2_READ_PERIOD(s_, p_);
    }
};

TEST_F(Sfr2Lakes, TablesOfEachRelation) {
    start();
    // Stages: 199 additions of 0.05 from the bed top.
    for (int seg = 1; seg <= 3; ++seg) {
        double z = 99.0 + seg;
        for (int k = 1; k <= 200; ++k, z += 0.05) ASSERT_EQ(stage(seg, k), z) << seg << " " << k;
        EXPECT_EQ(rate(seg, 1), 0.0);
        EXPECT_EQ(derivative(seg, 1), 0.0);
    }
    EXPECT_EQ(stage(1, 200), 109.94999999999943);
    for (int k = 1; k <= 200; ++k) {
        // Specified depth: stages only.
        EXPECT_EQ(rate(2, k), 0.0);
        EXPECT_EQ(derivative(2, k), 0.0);
        // FDPTH 1: flow d / CDPTH, derivative 1 / CDPTH.
        if (k > 1) {
            EXPECT_NEAR(rate(3, k), (stage(3, k) - 102.0) / 0.5, 1e-12);
            EXPECT_NEAR(derivative(3, k), 2.0, 1e-12);
        }
        // Fed by no lake: the row stays 0.
        EXPECT_EQ(stage(4, k), 0.0);
        EXPECT_EQ(rate(4, k), 0.0);
    }
}

// The rectangle of slope 0.001, n 0.03, width 10 and Manning constant
// 1.486: A = 1.486 / 0.03 x 10 in 4 bytes, Q = A d^(5/3) sqrt(S), and the
// derivative (5/3) Q(d') / d' with d' = d + 1.0E-7.
TEST_F(Sfr2Lakes, RectangleByHand) {
    start();
    sli().reach_value(s_.ws, 2, 1) = 0.001f;
    SFR2_LAKE_OUTFLOW_TABLE_BUILD(s_, p_);
    const double a = 1.486f / 0.03f * 10.0f;
    EXPECT_NEAR(a, 495.33331, 1e-4);
    const double root_s = std::sqrt(static_cast<double>(0.001f));
    EXPECT_NEAR(rate(1, 2), a * std::pow(0.05, 5.0 / 3.0) * root_s, 1e-13);
    EXPECT_NEAR(rate(1, 2), 0.1062953, 1e-7);
    const double dp = (stage(1, 2) - 100.0) + 1.0e-7;
    EXPECT_NEAR(derivative(1, 2), 5.0 / 3.0 * a * std::pow(dp, 5.0 / 3.0) * root_s / dp, 1e-12);
    EXPECT_NEAR(derivative(1, 2), 3.54318, 1e-5);
    const double d200 = stage(1, 200) - 100.0;
    EXPECT_NEAR(rate(1, 200), a * std::pow(d200, 5.0 / 3.0) * root_s, 1e-9);
}

// A segment fed by a lake in period 1 and not in period 2 keeps its row;
// so does segment 3 whose relation changed with it.
TEST_F(Sfr2Lakes, RowsOfFormerLakeSegmentsStay) {
    start("1 1 0\n3 3 0 0 0.0 0.0 0.0 0.0 0.25 1.0 2.0 0.5\n1.0 1.0 102.0\n1.0 1.0 101.0\n");
    const double before = rate(3, 50);
    EXPECT_NEAR(before, (stage(3, 50) - 102.0) / 0.5, 1e-12);
    s_.KPER = 2;
    SFR2_READ_PERIOD(s_, p_);
    EXPECT_EQ(rate(3, 50), before);
    EXPECT_EQ(derivative(3, 50), 2.0);
}

TEST_F(Sfr2Lakes, NothingIsBuiltWithTheLakePackageOff) {
    define_and_read("1 1 0 0 1.486 0.0001 0 0\n1 1 1 1 1 100.0\n1 1 0\n"
                    "1 1 0 0 0.0 0.0 0.0 0.0 0.03\n1.0 1.0 100.0 10.0\n1.0 1.0 99.0 10.0\n");
    s_.KPER = 1;
    SFR2_READ_PERIOD(s_, p_);
    for (DoubleSlice* t : {&sli().LAKE_OUTFLOW_STAGE, &sli().LAKE_OUTFLOW_RATE, &sli().LAKE_OUTFLOW_DERIVATIVE}) {
        const View<double> v = own(*t);
        ASSERT_EQ(v.size(), 200u);   // one segment's row
        for (double x : v) EXPECT_EQ(x, 0.0);
    }
}

// ---------------------------------------------------------------- shape data that breaks a relation

// Data that would make a relation non-finite is refused where its record
// is read, naming the file, the line and the segment.
struct ShapeCase {
    const char* name;
    std::string segment;
    std::string message;
};

std::vector<ShapeCase> shape_cases() {
    return {
        {"RectangleWidthUpstream", "1 1 0 0 1.0 0.0 0.0 0.0 0.03\n1.0 1.0 98.0 0.0\n1.0 1.0 95.0 10.0\n",
         " File model.sfr, line 5: WIDTH OF STREAM OF SEGMENT 1 IS 0.0; IT MUST BE ABOVE 0"},
        {"RectangleWidthDownstream", "1 1 0 0 1.0 0.0 0.0 0.0 0.03\n1.0 1.0 98.0 10.0\n1.0 1.0 95.0 -2.0\n",
         " File model.sfr, line 6: WIDTH OF STREAM OF SEGMENT 1 IS -2.0; IT MUST BE ABOVE 0"},
        {"Cdpth", "1 3 0 0 1.0 0.0 0.0 0.0 0.0 0.3 2.0 0.5\n1.0 1.0 98.0\n1.0 1.0 95.0\n",
         " File model.sfr, line 4: CDPTH OF SEGMENT 1 IS 0.0; IT MUST BE ABOVE 0"},
        {"Fdpth", "1 3 0 0 1.0 0.0 0.0 0.0 0.5 -0.3 2.0 0.5\n1.0 1.0 98.0\n1.0 1.0 95.0\n",
         " File model.sfr, line 4: FDPTH OF SEGMENT 1 IS -0.3; IT MUST BE ABOVE 0"},
        {"Awdth", "1 3 0 0 1.0 0.0 0.0 0.0 0.5 0.3 0.0 0.5\n1.0 1.0 98.0\n1.0 1.0 95.0\n",
         " File model.sfr, line 4: AWDTH OF SEGMENT 1 IS 0.0; IT MUST BE ABOVE 0"},
        {"TableWidth", "1 4 0 0 3 1.0 0.0 0.0 0.0\n1.0 1.0 98.0\n1.0 1.0 95.0\n1.0 2.0 3.0\n0.2 0.5 0.7\n3.0 0.0 4.0\n",
         " File model.sfr, line 9: WIDTH OF SEGMENT 1 AT POINT 2 IS 0.0; IT MUST BE ABOVE 0"},
    };
}

class RelationData : public Sfr2Test, public testing::WithParamInterface<ShapeCase> {};

TEST_P(RelationData, IsRefusedWhereItIsRead) {
    const ShapeCase& c = GetParam();
    expect_stop([&] { define_and_read("1 1 0 0 1.486 0.0001 0 0\n1 1 1 1 1 100.0\n1 1 0\n" + c.segment); });
    const auto l = lines();
    ASSERT_FALSE(l.empty());
    EXPECT_EQ(l.back(), c.message) << listing_text();
}

INSTANTIATE_TEST_SUITE_P(Sfr2, RelationData, testing::ValuesIn(shape_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// With the unsaturated zone's records (ISFROPT 4) a later period's record
// of a wide channel holds no width: a segment of specified width 0 at one
// end in period 1 that becomes a wide channel in period 2 keeps that width,
// and the period input stops on it, naming the record that began the
// segment's data of the period (line 8).
struct CarriedWidthCase {
    const char* name;
    std::string streambeds;   // records B and C of period 1
    std::string message;
};

class CarriedWidth : public Sfr2Test, public testing::WithParamInterface<CarriedWidthCase> {};

TEST_P(CarriedWidth, StopsThePeriodInput) {
    const CarriedWidthCase& c = GetParam();
    define_and_read("-1 1 0 0 1.486 0.0001 0 0 4 1 1 1\n1 1 1 1 1 100.0\n1 1 0\n1 0 0 0 1.0 0.0 0.0 0.0\n" +
                    c.streambeds + "1 1 0\n1 1 0 0 1.0 0.0 0.0 0.0 0.03\n1.0\n1.0\n");
    s_.ISS = 1;
    s_.KPER = 1;
    SFR2_READ_PERIOD(s_, p_);
    s_.KPER = 2;
    expect_stop([&] { SFR2_READ_PERIOD(s_, p_); });
    const auto l = lines();
    ASSERT_FALSE(l.empty());
    EXPECT_EQ(l.back(), c.message) << listing_text();
}

INSTANTIATE_TEST_SUITE_P(
    Sfr2, CarriedWidth,
    testing::Values(
        CarriedWidthCase{"Upper", "1.0 1.0 98.0 0.0 0.5\n1.0 1.0 95.0 10.0 0.5\n",
                         " File model.sfr, line 8: SFR2 -- SEGMENT      1: WIDTH1 (  0.0000E+00) MUST BE ABOVE 0 FOR "
                         "ICALC 1 -- PROGRAM STOPPING"},
        CarriedWidthCase{"Lower", "1.0 1.0 98.0 10.0 0.5\n1.0 1.0 95.0 0.0 0.5\n",
                         " File model.sfr, line 8: SFR2 -- SEGMENT      1: WIDTH2 (  0.0000E+00) MUST BE ABOVE 0 FOR "
                         "ICALC 1 -- PROGRAM STOPPING"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace test_sfr2_hydraulics_test
}  // namespace pelorin

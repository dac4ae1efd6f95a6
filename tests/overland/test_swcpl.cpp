// The routines of the decoupled surface-water iteration against values by
// hand: the sub-step clock and its cut, the exchange terms of one overland
// node over its cell, the pass-to-pass comparison and the relaxation.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "overland/surface_depth_factors.hpp"
#include "overland/swcpl.hpp"
#include "overland_rows_fixture.hpp"

namespace pelorin::test {
namespace swcpl_test {

// Whether the listing holds `text` as a line (trailing blanks aside), and
// the listing for a failure message.
bool has_line(const std::vector<std::string>& lines, const std::string& text) {
    for (const std::string& l : lines)
        if (rtrim(l) == rtrim(text)) return true;
    return false;
}
std::string joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& l : lines) out += l + "\n";
    return out;
}

// The sub-step controls of every clock case: MXITERSW 20 (grow below 7
// iterations, shrink above 13), growth 2, divisor 4, minimum 0.01, maximum 8.
void sub_step_controls(SharedData& s) {
    s.MXITERSW = 20;
    s.DELTSUB_GROWTH = 2.0f;
    s.DELTSUB_DIVISOR = 4.0f;
    s.DELTSUB_MIN = 0.01f;
    s.DELTSUB_MAX = 8.0f;
    s.TMIN = 0.01;
}

class SubstepClockTest : public UtilitiesTest {};

TEST_F(SubstepClockTest, SizeFromTheIterationsCappedAndLandingOnTheStepEndOrTheEvent) {
    struct Case {
        const char* name;
        int kstp, iss, iterations;
        float deltsub, total_time;
        double totim, next_event;
        float expected_deltsub, expected_total;
    };
    const double none = 1.0e30;
    const Case cases[] = {
        {"few iterations grow", 2, 0, 5, 1.0f, 100.0f, 110.0, none, 2.0f, 102.0f},
        {"many iterations shrink", 2, 0, 15, 1.0f, 100.0f, 110.0, none, 0.25f, 100.25f},
        {"in between keep", 2, 0, 10, 1.0f, 100.0f, 110.0, none, 1.0f, 101.0f},
        {"steady periods always grow", 2, 1, 15, 1.0f, 100.0f, 110.0, none, 2.0f, 102.0f},
        {"capped at the maximum", 2, 0, 1, 6.0f, 100.0f, 130.0, none, 8.0f, 108.0f},
        // 0.005 short of the step end, within the minimum: stretched onto it.
        {"lands on the step end", 2, 0, 10, 1.0f, 108.995f, 110.0, none,
         static_cast<float>((110.0 - static_cast<double>(108.995f)) / 1.0), 110.0f},
        // The event 0.004 after the proposed end, the step end far: onto the event.
        {"lands on the event", 2, 0, 10, 1.0f, 104.0f, 110.0, 105.004,
         static_cast<float>(105.004 - 104.0), static_cast<float>(104.0 + static_cast<double>(static_cast<float>(1.004)))},
        // The first sub-step of a period: min(DELTSUB, DELT), no factor.
        {"first sub-step of a period", 1, 0, 1, 50.0f, 100.0f, 110.0, none, 10.0f, 110.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SharedData& s = s_;
        sub_step_controls(s);
        SurfaceCoupling coupling;
        s.KSTP = c.kstp;
        s.ISS = c.iss;
        s.DELT = 10.0;
        s.TOTIM = c.totim;
        s.NEXT_EVENT_TIME = c.next_event;
        s.DELTSUB = c.deltsub;
        coupling.clock.total_time = c.total_time;
        coupling.clock.period_time = 3.0f;
        coupling.ISUBDC = c.kstp == 1 ? 1 : 2;
        coupling.SW_ITER_COUNT = c.iterations;
        SWCPL_SUBSTEP_SIZE(s, coupling, 1);
        EXPECT_FLOAT_EQ(s.DELTSUB, c.expected_deltsub);
        EXPECT_FLOAT_EQ(coupling.clock.total_time, c.expected_total);
        const float period = c.kstp == 1 ? c.expected_deltsub : 3.0f + c.expected_deltsub;
        EXPECT_FLOAT_EQ(coupling.clock.period_time, period);
    }
}

// Pass 1 keeps its first sub-step; the first sub-step of pass 2 replays it
// whatever the iterations of the last sub-step were; the line goes to the listing.
TEST_F(SubstepClockTest, LaterPassesReplayTheFirstSubStepOfPassOne) {
    sub_step_controls(s_);
    SurfaceCoupling c;
    s_.KSTP = 2;
    s_.DELT = 10.0;
    s_.TOTIM = 20.0;
    s_.PERTIM = 20.0;
    s_.DELTSUB = 1.0f;
    c.clock.total_time = 10.0f;
    c.clock.period_time = 10.0f;
    c.ISUBDC = 1;
    c.SW_ITER_COUNT = 2;
    SWCPL_SUBSTEP_SIZE(s_, c, 1);
    EXPECT_FLOAT_EQ(s_.DELTSUB, 2.0f);
    EXPECT_FLOAT_EQ(c.clock.kept_length, 2.0f);
    // The end of pass 1, then pass 2 after many iterations.
    s_.DELTSUB = 4.0f;
    c.clock.total_time = 20.0f;
    c.clock.period_time = 20.0f;
    c.SW_ITER_COUNT = 19;
    SWCPL_SUBSTEP_SIZE(s_, c, 2);
    EXPECT_FLOAT_EQ(s_.DELTSUB, 2.0f);
    EXPECT_FLOAT_EQ(c.clock.total_time, 12.0f);
    EXPECT_FLOAT_EQ(c.clock.period_time, 12.0f);
    EXPECT_TRUE(has_line(listing(), "DELT    2.000000     PERIOD TIME    12.00000     TOTAL TIME    12.00000"))
        << joined(listing());
}

// A fifth of the sub-step while that is not below the minimum: the clock
// moved back by the old length and on by the new, the surface heads back to
// HOLD, the canopy storage back; below the minimum IATOSTOP and DELTNEW only.
TEST_F(SubstepClockTest, CutToAFifthOrStopBelowTheMinimum) {
    s_.NCOL = 1;
    s_.NROW = 1;
    s_.SUBSURFACE_NODE_COUNT = 1;
    s_.OLF_NODE_COUNT = 1;
    s_.TOTAL_NODE_COUNT = 2;
    s_.HNEW_AT = s_.ws.reserve_x_double(2);
    s_.HOLD_AT = s_.ws.reserve_x_double(2);
    s_.ws.X.assign(static_cast<std::size_t>(s_.ws.X_NEXT_FREE), 0.0f);
    s_.HNEW()(1) = 5.0;
    s_.HNEW()(2) = 12.5;
    s_.HOLD()(1) = 4.0;
    s_.HOLD()(2) = 12.0;
    s_.KSTP = 3;
    s_.KPER = 2;
    s_.DELTSUB_MIN = 0.01f;
    s_.DELTSUB = 1.0f;
    SurfaceCoupling c;
    c.ISUBDC = 4;
    c.clock.total_time = 21.0f;
    c.clock.period_time = 11.0f;
    std::vector<float> now = {3.0f}, start = {1.0f};
    SWCPL_SUBSTEP_CUT(s_, c, now, start);
    EXPECT_FLOAT_EQ(s_.DELTSUB, 0.2f);
    EXPECT_FLOAT_EQ(c.clock.total_time, 20.2f);
    EXPECT_FLOAT_EQ(c.clock.period_time, 10.2f);
    EXPECT_EQ(s_.HNEW().get(2), 12.0);
    EXPECT_EQ(s_.HNEW().get(1), 5.0);   // the cell keeps its head
    EXPECT_EQ(now[0], 1.0f);
    EXPECT_EQ(s_.IATOSTOP, 0);
    EXPECT_TRUE(has_line(listing(), "0          ---- FAILED TO CONVERGE FOR DELTSUB =   1.000     IN SUB-TIME STEP        4 OF "
                       "BIG TIME STEP       3----"))
        << joined(listing());
    // The time summary names the sub-step and the period of the step.
    EXPECT_TRUE(has_line(listing(), "          TIME SUMMARY AT END OF TIME STEP         4 IN STRESS PERIOD         2"));
    EXPECT_TRUE(has_line(listing(), "0          ---- NEW SUB-DELT OF  0.2000     WILL BE USED IN SUB-TIME STEP        4 OF BIG "
                       "TIME STEP       3----"));

    s_.DELTSUB = 0.04f;
    SWCPL_SUBSTEP_CUT(s_, c, now, start);
    EXPECT_EQ(s_.IATOSTOP, 1);
    EXPECT_FLOAT_EQ(static_cast<float>(s_.DELTNEW), 0.008f);
    EXPECT_FLOAT_EQ(s_.DELTSUB, 0.04f);
    EXPECT_FLOAT_EQ(c.clock.total_time, 20.2f);
}

TEST(SwcplRelaxation, FactorFromTheRatioOfSuccessiveWorstChanges) {
    const std::pair<float, float> cases[] = {{0.0f, 1.0f},         {0.5f, 1.0f},  {2.0f, 1.0f},
                                             {-0.5f, 2.5f / 3.5f}, {-1.0f, 0.5f}, {-3.0f, 1.0f / 6.0f}};
    for (const auto& [sigma, w] : cases) EXPECT_FLOAT_EQ(swcpl_relaxation_factor(sigma), w) << sigma;
}

// One overland node (bed 10, rill 0.1, bed conductance 0.01) over one cell;
// ISCHEME 2 unless a test says otherwise, exchange arrays reserved.
class SwcplExchange : public OverlandRowsTest {
protected:
    void set_up(int scheme) {
        define({{9, std::to_string(scheme)}}, 1, 1, 1, 1);
        s_.RHS_AT = extra_at;
        plane(OLF_PLANE_BED, 1) = 10.0;
        plane(OLF_PLANE_RILL, 1) = 0.1;
        plane(OLF_PLANE_BED_CONDUCTANCE, 1) = 0.01;
        build();
        s_.DELT = 10.0;
        s_.PERTIM = 10.0;
    }
    double exchange(int k) { return olf_exchange(s_, p, k).get(1); }
    void cell_heads(double now, double start) {
        head(1) = now;
        old_head(1) = start;
    }
    ChannelPackage chf;   // off (slot 26 is 0)
};

// The groundwater head at the end of the sub-step lies between HNEW and
// HOLD: 5 + (3 - 5)(10 - 5)/10 = 4 at the middle of the step. A deep pond
// (depth factor 1): W = 0.01, coefficient -W, right-hand side -W h_g, flux
// W (h_g - h_s) = -0.08; scheme 3 keeps W as the sub-step value.
TEST_F(SwcplExchange, DeepPondAgainstTheInterpolatedGroundwaterHead) {
    for (const int scheme : {2, 3}) {
        SCOPED_TRACE("scheme " + std::to_string(scheme));
        set_up(scheme);
        cell_heads(5.0, 3.0);
        head(g(1)) = 12.0;
        SWCPL_OLF_EXCHANGE_TERMS(s_, p, infiltration, 5.0f);
        EXPECT_NEAR(exchange(SW_GW_COEF), -0.01, 1e-15);
        EXPECT_NEAR(exchange(SW_GW_RHS), -0.04, 1e-15);
        EXPECT_NEAR(exchange(SW_GW_FLUX_SUB), scheme == 2 ? -0.08 : 0.01, 1e-15);
        // The terms go into the surface row only.
        std::fill(s_.NR_A.begin(), s_.NR_A.end(), 0.0);
        SWCPL_OLF_ADD_GW_TERMS(s_, p);
        EXPECT_NEAR(a(g(1), g(1)), -0.01, 1e-15);
        EXPECT_NEAR(rhs(g(1)), -0.04, 1e-15);
        EXPECT_EQ(a(1, 1), 0.0);
    }
}

// A shallow pond in the band (s = 0.5, f = 0.5): the derivative of the
// depth factor, f'(0.5) = 0.5 (2 ln 2 + 2) per unit s, times C / r (h_g - h_s),
// enters coefficient and right-hand side. A fixed node keeps its terms and
// flux without the derivative and takes nothing into its row; a node whose
// cell lies higher takes W at the cell head, without a derivative.
TEST_F(SwcplExchange, DerivativeInTheBandOnlyForAnActiveUpstreamNode) {
    const double f_prime = 0.5 * (2.0 * std::log(2.0) + 2.0);
    const double d = f_prime * 0.01 / 0.1 * (4.0 - 10.05);
    struct Case {
        const char* name;
        int activity;
        double h_s, hg_now, coef, rhs, flux;
    };
    const Case cases[] = {
        {"active, in the band", 1, 10.05, 4.0, -0.005 + d, -0.005 * 4.0 + d * 10.05, 0.005 * (4.0 - 10.05)},
        {"fixed", -1, 10.05, 4.0, -0.005, -0.02, 0.005 * (4.0 - 10.05)},
        {"cell upstream", 1, 10.0, 10.05, -0.005, -0.005 * 10.05, 0.005 * 0.05},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        set_up(2);
        cell_heads(c.hg_now, c.hg_now);
        head(g(1)) = c.h_s;
        activity(1) = c.activity;
        SWCPL_OLF_EXCHANGE_TERMS(s_, p, infiltration, 5.0f);
        EXPECT_NEAR(exchange(SW_GW_COEF), c.coef, 1e-4 * std::fabs(c.coef));
        EXPECT_NEAR(exchange(SW_GW_RHS), c.rhs, 1e-4 * std::fabs(c.rhs));
        EXPECT_NEAR(exchange(SW_GW_FLUX_SUB), c.flux, 1e-12);
        std::fill(s_.NR_A.begin(), s_.NR_A.end(), 0.0);
        SWCPL_OLF_ADD_GW_TERMS(s_, p);
        if (c.activity < 0) EXPECT_EQ(a(g(1), g(1)), 0.0);
    }
}

// Scheme 3 at the end of the pass: the cell row takes -W and -W h_s, the
// flux is W (h_g - h_s) with the current heads. With the cell above the
// surface node and within the band, the terms are the Newton linearisation
// of the inflow W(h) (h_s - h) into the cell: value and slope at h_g.
TEST_F(SwcplExchange, EndOfPassTermsLineariseTheInflowIntoTheCell) {
    set_up(3);
    const double hs = 9.0, hg = 10.05;
    cell_heads(hg, hg);
    head(g(1)) = hs;
    SWCPL_OLF_EXCHANGE_TERMS(s_, p, infiltration, 10.0f);
    const double W = exchange(SW_GW_FLUX_SUB);
    EXPECT_NEAR(W, 0.005, 1e-15);
    OLFLRGW(s_, p, infiltration);
    EXPECT_NEAR(exchange(SW_GW_FLUX), W * (hg - hs), 1e-15);
    auto inflow = [&](double h) {
        double f = 0.0;
        SWCPL_DEPTH_FRACTION(h, f, 10.0, 0.05);
        return f * 0.01 * (hs - h);
    };
    const double coef = exchange(SW_GW_COEF), rhs_term = exchange(SW_GW_RHS);
    EXPECT_NEAR(coef * hg - rhs_term, inflow(hg), 1e-12);
    const double e = 1e-6;
    EXPECT_NEAR(coef, (inflow(hg + e) - inflow(hg - e)) / (2.0 * e), 1e-4 * std::fabs(coef));

    // The groundwater rows of the pass take the coefficient terms (scheme 3).
    std::fill(s_.NR_A.begin(), s_.NR_A.end(), 0.0);
    for (int i = 1; i <= s_.TOTAL_NODE_COUNT; ++i) s_.NR_RHS()(static_cast<std::size_t>(i)) = 0.0;
    SWCPL_OLF_LAGGED_FLUX_TO_GW(s_, p, infiltration);
    EXPECT_NEAR(a(1, 1), coef, 1e-15);
    EXPECT_NEAR(rhs(1), rhs_term, 1e-15);
}

// Scheme 2: the sub-step fluxes times DELTSUB add up over the converged
// sub-steps, the step average is their sum over DELT, and it is a sink of
// the cell in both right-hand sides.
TEST_F(SwcplExchange, SubStepVolumesAverageOverTheStepIntoTheCell) {
    set_up(2);
    cell_heads(4.0, 4.0);
    head(g(1)) = 12.0;
    SWCPL_ZERO(s_, p, chf, SW_GW_FLUX);
    for (const float deltsub : {2.0f, 3.0f, 5.0f}) {
        s_.DELTSUB = deltsub;
        SWCPL_OLF_EXCHANGE_TERMS(s_, p, infiltration, 10.0f);
        OLFQTOT(s_, p, infiltration);
        head(g(1)) -= 0.5;   // the pond falls between sub-steps
    }
    // Fluxes 0.01 (4 - 12), (4 - 11.5), (4 - 11): volumes -0.16, -0.225, -0.35.
    EXPECT_NEAR(exchange(SW_GW_FLUX), -0.735, 1e-12);
    SWCPL_SCALE_FLUX(s_, p, chf);
    EXPECT_NEAR(exchange(SW_GW_FLUX), -0.0735, 1e-12);
    // The net flux into the aquifer of the last sub-step, summed in 4 bytes.
    EXPECT_TRUE(has_line(listing(), " OLFQTOT: NET FLUX FROM OLF TO GW IS:   7.00000003E-02")) << joined(listing());

    std::fill(s_.NR_A.begin(), s_.NR_A.end(), 0.0);
    for (int i = 1; i <= s_.TOTAL_NODE_COUNT; ++i) s_.NR_RHS()(static_cast<std::size_t>(i)) = 0.0;
    s_.RHS()(1) = 1.0f;
    SWCPL_OLF_LAGGED_FLUX_TO_GW(s_, p, infiltration);
    EXPECT_NEAR(rhs(1), -0.0735, 1e-12);
    EXPECT_FLOAT_EQ(s_.RHS()(1), 1.0f - 0.0735f);
    EXPECT_EQ(a(1, 1), 0.0);
}

// Two overland nodes, ISCHEME 2: the comparison of the pass fluxes with
// the previous pass, then the relaxation of the new fluxes.
class SwcplComparison : public OverlandRowsTest {
protected:
    void set_up() {
        define({{9, "2"}}, 2, 1);
        build();
        s_.DC_ABS_TOL = 1.0e-3f;
        s_.DC_REL_TOL = 1.0e-2f;
    }
    void fluxes(std::vector<double> now, std::vector<double> previous) {
        for (std::size_t i = 1; i <= 2; ++i) {
            olf_exchange(s_, p, SW_GW_FLUX).set(i, now[i - 1]);
            olf_exchange(s_, p, SW_GW_FLUX_PREV).set(i, previous[i - 1]);
        }
    }
    double flux(int i) { return olf_exchange(s_, p, SW_GW_FLUX).get(static_cast<std::size_t>(i)); }
    ChannelPackage chf;
    SurfaceCoupling c;
};

TEST_F(SwcplComparison, AbsoluteOrRelativeAgreementAndTheWorstChange) {
    struct Case {
        const char* name;
        std::vector<double> now, previous;
        int converged;
        float worst;
        int node;
        std::string line;
    };
    const Case cases[] = {
        // All zero: the absolute test passes; the relative error becomes 2 DC_REL_TOL.
        {"all zero", {0.0, 0.0}, {0.0, 0.0}, 1, 0.0f, 0,
         "     *** WORST OLF REL FLUX ERROR =    0.200000E-01ABS. FLUX ERROR =     0.00000    AT NODE         0"},
        // A flux that starts from 0: relative error 1.
        {"from zero", {0.5, 1.0}, {0.0, 1.0}, 0, -0.5f, 1,
         "     *** WORST OLF REL FLUX ERROR =     1.00000    ABS. FLUX ERROR =   -0.500000    AT NODE         1"},
        // 0.5 percent on the second node passes the relative test only.
        {"relative", {1.0, 2.01}, {1.0, 2.0}, 1, -0.01f, 2,
         "     *** WORST OLF REL FLUX ERROR =    0.500000E-02ABS. FLUX ERROR =   -0.999999E-02AT NODE         2"},
        {"neither", {1.0, 2.1}, {1.0, 2.0}, 0, -0.1f, 2, ""},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        set_up();
        fluxes(k.now, k.previous);
        SWCPL_FLUX_ERROR(s_, c, p, chf);
        EXPECT_EQ(c.DECOUPLED_CONVERGED, k.converged);
        EXPECT_NEAR(c.worst_olf_change, k.worst, 1e-6);
        EXPECT_EQ(c.worst_olf_node, k.node);
        if (!k.line.empty()) EXPECT_TRUE(has_line(listing(), k.line)) << joined(listing());
    }
}

// Pass 1 only records; pass 2 relaxes with the factor of sigma = e / (e' w'):
// an error that changes sign and grows threefold gives w = 1/6, one that
// keeps its sign and shrinks is taken in full. A previous worst change of 0
// gives no ratio: the new fluxes stand.
TEST_F(SwcplComparison, RelaxationRecordsInPassOneAndDampsAGrowingSignChange) {
    struct Case {
        const char* name;
        double previous_worst;   // e' of pass 1 (previous - new of the node)
        double now;              // new flux of pass 2, previous 1
        double relaxed;
    };
    const Case cases[] = {
        {"sign change, three times larger", 1.0, 4.0, 1.0 + (4.0 - 1.0) / 6.0},
        {"same sign, shrinking", -6.0, 4.0, 4.0},
        {"no previous change", 0.0, 4.0, 4.0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        set_up();
        c = SurfaceCoupling{};
        c.worst_olf_change = static_cast<float>(k.previous_worst);
        SWCPL_RELAX(s_, c, p, chf, 1);
        EXPECT_EQ(c.olf_relaxation.factor, 1.0f);
        fluxes({k.now, 1.0}, {1.0, 1.0});
        SWCPL_FLUX_ERROR(s_, c, p, chf);
        SWCPL_RELAX(s_, c, p, chf, 2);
        EXPECT_NEAR(flux(1), k.relaxed, 1e-6);
        EXPECT_NEAR(flux(2), 1.0, 1e-7);   // a 4-byte factor
        SWCPL_UPDATE_FLUX(s_, p, chf);
        EXPECT_EQ(olf_exchange(s_, p, SW_GW_FLUX_PREV).get(1), flux(1));
    }
}

}  // namespace swcpl_test
}  // namespace pelorin::test

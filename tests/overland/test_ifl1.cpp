// Analytic infiltration: the rates of both laws against hand values and a
// root found by bisection, the ponding clock, the failure of the Parlange
// iteration, and the lists of the define and period input.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "basic/slots.hpp"
#include "overland_fixture.hpp"

namespace pelorin::test {
namespace {

// The residual of the Parlange equation in v (E = v - 1 > 0.001): the root
// is the dimensionless rate.
double parlange_residual(double v, double delta, double alpha, double beta, double depth, double psi0, double t) {
    const double e = v - 1.0, b = beta * (depth - psi0);
    return std::log(delta / e + 1.0) + b / e + delta * std::log(e / v) + std::log(e / v) * b - alpha * t;
}

double parlange_root(double delta, double alpha, double beta, double depth, double psi0, double t) {
    double lo = 1.0 + 1e-9, hi = 1e6;   // the residual falls from +inf to -alpha t
    for (int i = 0; i < 200; ++i) {
        const double mid = 0.5 * (lo + hi);
        (parlange_residual(mid, delta, alpha, beta, depth, psi0, t) > 0.0 ? lo : hi) = mid;
    }
    return 0.5 * (lo + hi);
}

TEST(Infiltration, KostiakovRateAndThePondingClock) {
    InfiltrationEntry e;
    e.first_parameter = 0.01f;   // K
    e.second_parameter = 0.5f;   // a
    // K a t^(a-1) x 100: 0.5 at t = DELT = 1, 0.5 / sqrt(2) at t = 2.
    EXPECT_NEAR(IFL1_INFILTRATION_RATE(e, 1.0f, 1, 0.01, 10, 1, 10.0f, 10.0f, 7, 6), 0.5f, 1e-6);
    EXPECT_NEAR(IFL1_INFILTRATION_RATE(e, 2.0f, 1, 0.01, 10, 1, 10.0f, 10.0f, 7, 6), 0.35355f, 1e-5);
    EXPECT_EQ(IFL1_INFILTRATION_RATE(e, 2.0f, 0, 0.01, 10, 1, 10.0f, 10.0f, 7, 6), 0.0f);   // never ponded

    struct Case {
        int flag;
        double depth;
        int flag_after;
        float tp_after;
    };
    // Step of length 1 ending at TOTIM 3: ponding starts at 2.
    const Case cases[] = {{0, 0.001, 0, -1.0f}, {0, 0.0011, 1, 2.0f}, {1, 0.5, 1, -1.0f}};
    for (const Case& c : cases) {
        int flag = c.flag;
        float tp = -1.0f;
        IFL1_PONDING_TIME(flag, tp, 1.0, c.depth, 3.0);
        EXPECT_EQ(flag, c.flag_after) << c.depth;
        EXPECT_EQ(tp, c.tp_after) << c.depth;
    }
}

TEST(Infiltration, ParlangeRateIsTheRootOfItsEquation) {
    // Ks 0.01, delta 0.8, psi0 -0.5, theta 0.4 and 0.1, sorptivity 1:
    // alpha = 2 delta Ks^2 (1 - delta) / S^2, beta = alpha (0.4 - 0.1) / Ks.
    const float ks = 0.01f, delta = 0.8f;
    const float alpha = 2.0f * delta * ks * ks * (1.0f - delta);
    const float beta = alpha * (0.4f - 0.1f) / ks;
    InfiltrationEntry e{ks, delta, alpha, beta, beta, -0.5f};
    struct Case {
        float t;
        double tolerance;   // of the step that ends the iteration
    };
    for (const Case c : {Case{5.0f, 0.1}, Case{40.0f, 0.001}}) {
        SCOPED_TRACE(c.t);
        const double v = parlange_root(delta, alpha, beta, 0.02, -0.5, c.t);
        const float rate = IFL1_INFILTRATION_RATE(e, c.t, 1, 0.02, 50, 0, 10.0f, 10.0f, 7, 6);
        EXPECT_NEAR(rate / (ks * 100.0), v, c.tolerance);
    }
}

class ParlangeFailure : public UtilitiesTest {};

TEST_F(ParlangeFailure, UsedUpPassesAreReportedAndAnUndefinedRateStops) {
    const float ks = 0.01f, delta = 0.8f;
    const float alpha = 2.0f * delta * ks * ks * (1.0f - delta);   // sorptivity 1
    const float beta = alpha * 30.0f;
    InfiltrationEntry e{ks, delta, alpha, beta, beta, -0.5f};
    // One pass cannot meet the tolerance: the message, and the rate of the last v.
    const float rate = IFL1_INFILTRATION_RATE(e, 5.0f, 1, 0.02, 1, 0, 10.0f, 10.0f, 9, 6);
    EXPECT_TRUE(std::isfinite(rate));
    auto l = listing();
    ASSERT_EQ(l.size(), 2u);
    EXPECT_EQ(l[0], " error message from Parange Eqn");
    EXPECT_EQ(l[1].rfind(" tintpl=   5.00000000    at node           9error=", 0), 0u) << l[1];

    // A larger alpha t (sorptivity 0.05) puts the root below the start 30:
    // the first Newton step lands below v = 1, where ln(delta / E + 1) is
    // undefined, so the run stops instead of using a NaN.
    restart_listing();
    e.alpha = alpha / (0.05f * 0.05f);
    e.beta = e.beta_copy = e.alpha * 30.0f;
    expect_stop([&] { IFL1_INFILTRATION_RATE(e, 1.0f, 1, 0.02, 50, 0, 10.0f, 10.0f, 9, 6); });
    l = listing();
    ASSERT_EQ(l.size(), 3u);
    EXPECT_EQ(l[0], " error message from Parange Eqn");
    EXPECT_EQ(rtrim(l[2]), " IFL1: THE PARLANGE RATE IS UNDEFINED AT NODE         9, TIME SINCE PONDING    1.00000    : STOPPING");
}

class InfiltrationInput : public OverlandTest {
protected:
    // The overland define (defaults), then the infiltration define from `text`.
    void define_ifl(const std::string& text, int channel_nodes = 2) {
        s_.MXCHN = channel_nodes;
        define("OVERLAND\n" + fixed_fields({"1", "1", "0", "0", "0", "0", "9.81", "1.0E-6", "0", "0", "0", "0", "0", "0"}));
        input_on(PRL_UNIT, "model.prl", text);
        s_.iunit(slots::PRL) = PRL_UNIT;
        IFL1_DEFINE(s_, q);
        allocate();
    }
    InfiltrationPackage q;
};

TEST_F(InfiltrationInput, DefineEchoAndReservation) {
    define_ifl(fixed_fields({"0", "3", "1", "20"}));
    EXPECT_EQ(q.MXNPARL(), 1);   // 0 becomes 1
    EXPECT_EQ(q.MXNPARLC(), 3);
    // Kostiakov: the maps (4 overland, 2 channel nodes) and four arrays of each list.
    EXPECT_EQ(q.elements_reserved, 4 + 4 * 1 + 2 + 4 * 3);
    const auto l = lines();
    const std::vector<std::string> echo = {
        " IFL1 -- ANALYTIC INFILTRATION PACKAGE, VERSION 1.0, 6/26/99 INPUT READ FROM UNIT 27",
        "     MAXIMUM NUMBER OF OLF ANAL. INFIL NODES (MXNPARL) =          0",
        "    MAXIMUM NUMBER OF CHF ANAL. INFIL NODES (MXNPARLC) =          3",
        "     INDEX FOR ANALYTICAL INFILTRATION EQTN ..(IKOSTI) =          1",
        "                     (=0 FOR PARLANGE EQUATION",
        "                      =1 FOR KOSTIAKOV EQUATION)",
        "     MAXIMUM PARLANGE ITERATIONS .............(MITERP) =         20",
        "",
        "       22 ELEMENTS IN X ARRAY ARE USED FOR IFL1 PACKAGE"};
    EXPECT_GE(find_block(l, echo), 0) << joined(l);

    // Parlange adds six arrays to each list; a negative maximum stops.
    restart_listing();
    s_ = SharedData{};
    p = OverlandPackage{};
    q = InfiltrationPackage{};
    define_ifl(fixed_fields({"2", "1", "0", "20"}));
    EXPECT_EQ(q.elements_reserved, 4 + 4 * 2 + 2 + 4 * 1 + 6 * 2 + 6 * 1);
    restart_listing();
    s_ = SharedData{};
    p = OverlandPackage{};
    q = InfiltrationPackage{};
    expect_stop([&] { define_ifl(fixed_fields({"-1", "1", "0", "20"})); });
    EXPECT_EQ(lines().back(), " File model.prl, line 1: IFL1: MXNPARL(      -1) IS LESS THAN 0");
}

// An equation index other than 0 (Parlange) or 1 (Kostiakov) stops the
// define step: the period lists would otherwise fill Parlange arrays that
// were never reserved.
TEST_F(InfiltrationInput, EquationIndexOtherThanParlangeOrKostiakovStops) {
    const std::pair<const char*, const char*> cases[] = {
        {"20", " File model.prl, line 1: IFL1: IKOSTI(      20) IS NEITHER 0 (PARLANGE) NOR 1 (KOSTIAKOV)"},
        {"-1", " File model.prl, line 1: IFL1: IKOSTI(      -1) IS NEITHER 0 (PARLANGE) NOR 1 (KOSTIAKOV)"},
    };
    for (const auto& [index, message] : cases) {
        restart_listing();
        s_ = SharedData{};
        p = OverlandPackage{};
        q = InfiltrationPackage{};
        expect_stop([&] { define_ifl(fixed_fields({"2", "1", index, "20"})); });
        EXPECT_EQ(lines().back(), message);
    }
}

TEST_F(InfiltrationInput, PeriodListsReuseResetAndClear) {
    // Kostiakov, two overland entries, one channel entry.
    define_ifl(fixed_fields({"2", "1", "1", "20"}));
    input_on(PRL_UNIT, "period.prl",
             fixed_fields({"2", "0", "1", "0"}) + fixed_fields({"2", "1", "0.01", "0.5"}) +
                 fixed_fields({"1", "2", "0.02", "0.4"}) + fixed_fields({"2", "0.03", "0.3"}) +
                 fixed_fields({"-1", "1", "1", "0"}) + fixed_fields({"1", "0.05", "0.2"}) +
                 fixed_fields({"0", "0", "0", "0"}));
    auto& o = q.overland;
    auto& c = q.channel;
    s_.KPER = 1;
    IFL1_READ_PERIOD(s_, q);
    EXPECT_EQ(o.count, 2);
    EXPECT_EQ(o.MAP(s_)(2), 1);   // column 2, row 1
    EXPECT_EQ(o.MAP(s_)(3), 2);   // column 1, row 2
    EXPECT_FLOAT_EQ(o.FIRST_PARAMETER(s_)(2), 0.02f);
    EXPECT_EQ(c.MAP(s_)(2), 1);
    EXPECT_FLOAT_EQ(c.SECOND_PARAMETER(s_)(1), 0.3f);
    // Both entries pond; period 2 reuses the overland list with reset 1.
    o.PONDING_FLAG(s_)(1) = o.PONDING_FLAG(s_)(2) = 1;
    o.PONDING_TIME(s_)(1) = 4.0f;
    s_.KPER = 2;
    IFL1_READ_PERIOD(s_, q);
    EXPECT_EQ(o.count, 2);
    EXPECT_EQ(o.MAP(s_)(3), 2);
    EXPECT_EQ(o.PONDING_FLAG(s_)(1), 0);
    EXPECT_EQ(o.PONDING_FLAG(s_)(2), 0);
    EXPECT_EQ(o.PONDING_TIME(s_)(1), 0.0f);
    // The channel list is read again all the same.
    EXPECT_EQ(c.MAP(s_)(2), 0);
    EXPECT_EQ(c.MAP(s_)(1), 1);
    EXPECT_FLOAT_EQ(c.FIRST_PARAMETER(s_)(1), 0.05f);
    // Counts of 0 clear both maps.
    s_.KPER = 3;
    IFL1_READ_PERIOD(s_, q);
    for (int v : o.MAP(s_)) EXPECT_EQ(v, 0);
    for (int v : c.MAP(s_)) EXPECT_EQ(v, 0);
    const auto l = lines();
    EXPECT_TRUE(has_blocks_in_order(
        l, {{"", "                  2 ANALYTIC INFILTRATION NODES FOR OLF",
             "          NUMBER OF OLF ANALYTIC INFILTRATION NODES =        2 FOR STRESS PERIOD       1",
             "           COLUMN #.      ROW #.    PARM. K    PARM A.",
             "          ----------  ----------  ----------  ----------",
             "                   2          1   0.100E-01 0.500"},
            {"", " REUSING ANALYTIC INFILTRATION DATA FROM LAST STRESS PERIOD FOR OLF NODES"},
            {"  ZERO ANAL. INFILTRATION NODES FOR CHF FOR STRESS PERIOD:      3"}}))
        << joined(l);
}

TEST_F(InfiltrationInput, BadPeriodInputStops) {
    struct Case {
        const char* name;
        std::string records;
        std::vector<std::string> console, listing_tail;
    };
    const Case cases[] = {
        {"overland list reused in period 1", fixed_fields({"-1", "0", "0", "0"}), {},
         {"", " REUSING ANALYTIC INFILTRATION DATA FROM LAST STRESS PERIOD FOR OLF NODES",
          " File period.prl, line 1: CAN'T USE A -VE ITEMP IN THE FIRST STRESS PERIOD IN ANAL. INFILTRATION PACKAGE "
          "....STOPPING."}},
        {"channel list reused in period 1", fixed_fields({"0", "0", "-1", "0"}), {},
         {"", " REUSING ANALYTIC INFILTRATION DATA FROM LAST STRESS PERIOD FOR CHF NODES",
          " File period.prl, line 1: CAN'T USE A -VE ITEMP IN THE FIRST STRESS PERIOD IN ANAL. INFILTRATION PACKAGE "
          "....STOPPING."}},
        {"overland count above MXNPARL", fixed_fields({"3", "0", "0", "0"}), {},
         {" File period.prl, line 1: Nparl(       3) IS GREATER THAN MXnparl(       2)"}},
        {"channel count above MXNPARLC", fixed_fields({"0", "0", "2", "0"}), {},
         {" File period.prl, line 1: NparlC(       2) IS GREATER THAN MXnparlC(       1)"}},
        {"overland entry outside the grid", fixed_fields({"1", "0", "0", "0"}) + fixed_fields({"3", "1", "0.1", "0.5"}),
         {}, {" File period.prl, line 2: IFL1 OLF INFILTRATION ENTRY       1: COLUMN(       3) IS OUTSIDE 1 TO NCOL(       2)"}},
        {"channel entry outside the network", fixed_fields({"0", "0", "1", "0"}) + fixed_fields({"3", "0.1", "0.5"}),
         {}, {" File period.prl, line 2: IFL1 CHF INFILTRATION ENTRY       1: CHF NODE(       3) IS OUTSIDE 1 TO MXCHN(       2)"}},
        {"overland Kostiakov factor below 0", fixed_fields({"1", "0", "0", "0"}) + fixed_fields({"2", "1", "-0.01", "0.5"}),
         {}, {" File period.prl, line 2: PARM. K OF OLF INFILTRATION ENTRY 1 IS -0.01; IT MUST NOT BE NEGATIVE"}},
        {"channel Kostiakov exponent below 0", fixed_fields({"0", "0", "1", "0"}) + fixed_fields({"1", "0.1", "-0.5"}),
         {}, {" File period.prl, line 2: PARM A. OF CHF INFILTRATION ENTRY 1 IS -0.5; IT MUST NOT BE NEGATIVE"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restart_listing();
        s_ = SharedData{};
        p = OverlandPackage{};
        q = InfiltrationPackage{};
        define_ifl(fixed_fields({"2", "1", "1", "20"}));
        input_on(PRL_UNIT, "period.prl", c.records);
        s_.KPER = 1;
        const std::string console = expect_stop([&] { IFL1_READ_PERIOD(s_, q); });
        EXPECT_EQ(trimmed_lines_of(console), c.console);
        const auto l = lines();
        ASSERT_GE(l.size(), c.listing_tail.size());
        EXPECT_EQ(std::vector<std::string>(l.end() - static_cast<long>(c.listing_tail.size()), l.end()),
                  c.listing_tail);
    }
}

// The Parlange parameters divide by the saturated conductivity and the
// sorptivity and hold water contents; an iteration limit below 1 would
// leave every rate at its starting guess.
TEST_F(InfiltrationInput, ParlangeValuesOutsideTheirDomainsStop) {
    struct Case {
        const char* name;
        std::string define_record, entry;
        std::string message;
    };
    const std::string define = fixed_fields({"2", "1", "0", "20"});
    auto entry = [](const char* ks, const char* delta, const char* theta_s, const char* theta_i, const char* ki,
                    const char* sorptivity) {
        return fixed_fields({"1", "0", "0", "0"}) +
               fixed_fields({"2", "1", ks, delta, "-0.5", theta_s, theta_i, ki, sorptivity});
    };
    const std::string entry_name = " OF OLF INFILTRATION ENTRY 1 IS ";
    const Case cases[] = {
        {"no iterations", fixed_fields({"2", "1", "0", "0"}), "",
         " File model.prl, line 1: MITERP IS 0; IT MUST BE 1 OR MORE"},
        {"saturated conductivity 0", define, entry("0.0", "0.8", "0.4", "0.1", "0.001", "1.0"),
         " File period.prl, line 2: K-SAT" + entry_name + "0.0; IT MUST BE ABOVE 0"},
        {"delta above 1", define, entry("0.01", "1.5", "0.4", "0.1", "0.001", "1.0"),
         " File period.prl, line 2: DELTA-PRL" + entry_name + "1.5; IT MUST LIE IN [0, 1]"},
        {"saturated water content 0", define, entry("0.01", "0.8", "0.0", "0.0", "0.001", "1.0"),
         " File period.prl, line 2: THETA SAT" + entry_name + "0.0; IT MUST LIE IN (0, 1]"},
        {"initial water content below 0", define, entry("0.01", "0.8", "0.4", "-0.1", "0.001", "1.0"),
         " File period.prl, line 2: THETA INIT" + entry_name + "-0.1; IT MUST LIE IN [0, 1]"},
        {"initial conductivity below 0", define, entry("0.01", "0.8", "0.4", "0.1", "-0.001", "1.0"),
         " File period.prl, line 2: K-INIT" + entry_name + "-0.001; IT MUST NOT BE NEGATIVE"},
        {"sorptivity 0", define, entry("0.01", "0.8", "0.4", "0.1", "0.001", "0.0"),
         " File period.prl, line 2: SORPTIVITY" + entry_name + "0.0; IT MUST BE ABOVE 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restart_listing();
        s_ = SharedData{};
        p = OverlandPackage{};
        q = InfiltrationPackage{};
        if (c.entry.empty()) {
            expect_stop([&] { define_ifl(c.define_record); });
        } else {
            define_ifl(c.define_record);
            input_on(PRL_UNIT, "period.prl", c.entry);
            s_.KPER = 1;
            expect_stop([&] { IFL1_READ_PERIOD(s_, q); });
        }
        EXPECT_EQ(lines().back(), c.message);
    }
}

}  // namespace
}  // namespace pelorin::test

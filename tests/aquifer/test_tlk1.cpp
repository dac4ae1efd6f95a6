// Transient leakage on hand-made grids: the first record, its listing and
// the reservation; the bed terms; the history update against the series
// worked out by hand; the cell terms and COND_VERT across a unit; the budget
// entries and records; the water a unit takes up under any step sequence.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "aquifer/bcf4_fixture.hpp"
#include "aquifer/tlk1.hpp"
#include "basic/budget.hpp"
#include "basic/slots.hpp"
#include "support/flow_model_run.hpp"
#include "support/listing_check.hpp"

namespace pelorin::test {
namespace test_tlk1_test {

constexpr int TLK_UNIT = 13;

// The flow fixture's grid and listing with the package file on unit 13.
struct TlkRun {
    Bcf4Fixture f;
    TlkPackage p;
    SharedData& s = f.s;

    TlkRun(int ncol, int nrow, int nlay, int top_slabs = 0) {
        f.grid(ncol, nrow, nlay);
        s.iunit(slots::TLK) = TLK_UNIT;
        s.BASE_NAME = f.path("run").string();
        s.BASE_NAME_LENGTH = static_cast<int>(s.BASE_NAME.size());
        s.NTOP = top_slabs;
        if (top_slabs > 0) s.TOP_AT = s.ws.reserve_x(top_slabs * ncol * nrow);
    }
    void input(const std::string& text) {
        write_text(f.path("model.tlk"), text);
        ASSERT_TRUE(fio::open(TLK_UNIT, f.path("model.tlk").string(), fio::Form::Formatted, fio::Status::Old));
    }
    void define_and_read(double head = 0.0, float area = 1.0f) {
        TLK1_ALLOCATE(s, p);
        f.allocate(head);
        for (float& v : s.DELR()) v = area;
        for (float& v : s.DELC()) v = 1.0f;
        TLK1_READ_STATIC(s, p);
    }
    float at(int array_at, int cell) { return p.cells(s, array_at)(static_cast<std::size_t>(cell)); }
    float conductance(int cell = 1) { return at(p.TLK_BED_CONDUCTANCE_AT, cell); }
    float g(int cell = 1) { return at(p.TLK_SELF_COEF_AT, cell); }
    float h(int cell = 1) { return at(p.TLK_CROSS_COEF_AT, cell); }
    float l(int cell = 1) { return at(p.TLK_TOP_HISTORY_AT, cell); }
    float mb(int cell = 1) { return at(p.TLK_BASE_HISTORY_AT, cell); }
    // The step: advance with the heads of the step start, then the
    // converged heads and the budget (rates of the two entries).
    struct Rates {
        float storage_in, storage_out, fixed_in, fixed_out;
    };
    Rates budget(int icbcfl = 0) {
        s.ICBCFL = icbcfl;
        s.KSTP = s.KPER = 1;
        BUDGET_BEGIN_PHASE(s);
        TLK1_BUDGET(s, p);
        EXPECT_EQ(s.BUDGET_TERM_COUNT, 3);
        EXPECT_EQ(s.BUDGET_TABLE[0].label, "    C.B. STORAGE");
        EXPECT_EQ(s.BUDGET_TABLE[1].label, "    C.H. LEAKAGE");
        return {s.BUDGET_TABLE[0].rate_in, s.BUDGET_TABLE[0].rate_out, s.BUDGET_TABLE[1].rate_in,
                s.BUDGET_TABLE[1].rate_out};
    }
};

std::string unit_arrays(const std::string& k, const std::string& b, const std::string& ss) {
    return "CONSTANT " + k + "\nCONSTANT " + b + "\nCONSTANT " + ss + "\n";
}

// One unit below layer 1 with the given properties (fixed columns).
std::string one_unit(const std::string& ss, const std::string& first = fields({"1", "0", "3", "0", "0"})) {
    return first + " 1\n" + unit_arrays("1.0", "1.0", ss);
}

// Sums of the series weights by hand: S1 = sum A E(B tau) / tau over the M1
// row, S2 the same over the cross pair, in 8 bytes.
double weight_sum(const std::vector<double>& a, const std::vector<double>& b, double tau) {
    double sum = 0.0;
    for (std::size_t m = 0; m < a.size(); ++m) sum += a[m] * (1.0 - std::exp(-b[m] * tau)) / tau;
    return sum;
}
const std::vector<double> A3 = {0.2648731, 0.0599943, 0.0084659}, B3 = {13.657589, 437.07623, 49639.1};
const std::vector<double> AC = {-0.25754, 0.090873}, BC = {10.764, 19.805};

TEST(Tlk1Input, FirstRecordListingAndReservation) {
    struct Case {
        const char* what;
        int ncol, nrow, nlay;
        std::string input;
        bool free_form;
        int elements;
        std::vector<std::string> block;   // consecutive listing lines
    };
    const std::string heading = "      ----------------------------------";
    const Case cases[] = {
        {"two terms on 10 x 10", 10, 10, 2, one_unit("1.0", fields({"1", "0", "2", "0", "0"})), false, 1408,
         {"   1 CONFINING UNITS INCLUDE TRANSIENT LEAKAGE", " CELL-BY-CELL FLOWS WILL NOT BE PRINTED OR RECORDED",
          " NUMBER OF TERMS IN M1 SERIES IS 2", "   1408ELEMENTS IN X ARRAY ARE USED FOR TRANSIENT LEAKAGE"}},
        {"seven terms fall back to three", 10, 10, 2, one_unit("1.0", fields({"1", "-1", "7", "0", "0"})), false,
         10 * 100 + 10 + 2 * 100 * 3,
         {" CELL-BY-CELL FLOWS WILL BE PRINTED WHEN ICBCFL NOT 0", " DEFAULT OF 3 TERMS WILL BE USED IN M1 SERIES"}},
        {"no unit", 3, 2, 2, fields({"0", "0", "3", "0", "0"}), false, 4 + 2 * 3,
         {"           unit        above     below", heading, ""}},
        {"units up to NLAY - 1, free form", 2, 1, 3, "2 0 5 0 0\n2 1\n" + unit_arrays("1", "1", "1") +
                                                         unit_arrays("1", "1", "1"),
         true, 10 * 4 + 14 + 2 * 4 * 5, {heading, "            1            2         3", "            2            1         2", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TlkRun run(c.ncol, c.nrow, c.nlay);
        run.s.FREE_FORMAT_FLAG = c.free_form ? 1 : 0;
        run.input(c.input);
        const int first = run.s.ws.X_NEXT_FREE;
        run.define_and_read();
        EXPECT_EQ(run.s.ws.X_NEXT_FREE - first, c.elements);
        const auto listing = run.f.listing();
        EXPECT_GE(find_block(listing, c.block), 0) << joined(listing);
        EXPECT_GE(find_block(listing, {"0TLK1--TRANSIENT LEAKAGE PACKAGE, VERSION 1, 04/07/93"}), 0);
    }
}

TEST(Tlk1Input, SteadyOrTransportRunCancelsThePackage) {
    for (const bool transport : {false, true}) {
        TlkRun run(2, 1, 2);
        (transport ? run.s.RUN_MODE : run.s.ISS) = 1;
        const int first = run.s.ws.X_NEXT_FREE;
        TLK1_ALLOCATE(run.s, run.p);
        EXPECT_EQ(run.s.iunit(slots::TLK), 0);
        EXPECT_EQ(run.s.ws.X_NEXT_FREE, first);
        EXPECT_GE(find_block(run.f.listing(), {" TRANSIENT-LEAKAGE INAPPROPRIATE FOR STEADY-STATE PROBLEM.",
                                               " OPTION CANCELLED, SIMULATION CONTINUING."}),
                  0);
    }
}

TEST(Tlk1Input, BadInputStopsTheRun) {
    struct Case {
        const char* what;
        std::string input;
        const char* line;   // on the listing; null when the console has the message
    };
    const Case cases[] = {
        {"as many units as layers", fields({"2", "0", "3", "0", "0"}),
         "   2 CONFINING UNITS EXCEED THE MAXIMUM ALLOWABLE FOR THIS PROBLEM"},
        {"negative unit count", fields({"-1", "0", "3", "0", "0"}), " TLK1: TLK_UNIT_COUNT(      -1) IS LESS THAN 0"},
        {"layer above 0", fields({"1", "0", "3", "0", "0"}) + " 0\n",
         " TLK1 CONFINING UNIT       1: TLK_LAYER_ABOVE(       0) IS OUTSIDE 1 TO NLAY-1(       1)"},
        {"layer above the last layer", fields({"1", "0", "3", "0", "0"}) + " 2\n",
         " TLK1 CONFINING UNIT       1: TLK_LAYER_ABOVE(       2) IS OUTSIDE 1 TO NLAY-1(       1)"},
        {"empty first record", "", nullptr},
        {"letters in the first record", "         X\n", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TlkRun run(2, 1, 2);
        run.input(c.input);
        expect_stop([&] { TLK1_ALLOCATE(run.s, run.p); });
        if (c.line != nullptr) EXPECT_TRUE(run.f.listed(c.line)) << joined(run.f.listing());
    }
}

// Bed conductance and time factor from K', b', Ss' and the cell area; a
// property of 0 or below leaves the cell out. The series rows sum to 1/3 and
// the cross pair to -1/6.
TEST(Tlk1Input, BedTermsAndSeriesCoefficients) {
    struct Case {
        const char* k;
        const char* b;
        const char* ss;
        float conductance, factor;
    };
    const Case cases[] = {
        {"2.0", "4.0", "0.5", 2.0f / 4.0f * 3.0f, 0.5f / (4.0f * 0.5f)},
        {"2.0", "4.0", "0.0", 0.0f, 0.0f},
        {"0.0", "4.0", "0.5", 0.0f, 0.0f},
        {"2.0", "-1.0", "0.5", 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.k) + " " + c.b + " " + c.ss);
        TlkRun run(1, 1, 2);
        run.input(fields({"1", "0", "3", "0", "0"}) + " 1\n" + unit_arrays(c.k, c.b, c.ss));
        run.define_and_read(0.0, 3.0f);
        EXPECT_FLOAT_EQ(run.conductance(), c.conductance);
        EXPECT_FLOAT_EQ(run.at(run.p.TLK_TIME_FACTOR_AT, 1), c.factor);
    }
    for (int m = 2; m <= 5; ++m) {
        TlkRun run(1, 1, 2);
        run.input(one_unit("1.0", fields({"1", "0", std::to_string(m), "0", "0"})));
        run.define_and_read();
        float a = 0.0f, ca = 0.0f;
        for (int t = 1; t <= m; ++t) a += run.s.ws.x_real(run.p.TLK_SERIES_A_AT, m)(t);
        for (int t = 1; t <= 2; ++t) ca += run.s.ws.x_real(run.p.TLK_CROSS_A_AT, 2)(t);
        EXPECT_NEAR(a, 1.0 / 3.0, 1e-6) << m;
        EXPECT_NEAR(ca, -1.0 / 6.0, 1e-6) << m;
    }
}

// Axisymmetric runs: the cell is a ring of width DELR and circumference
// 2 pi r.
TEST(Tlk1Input, RingAreaInAxisymmetricRuns) {
    TlkRun run(2, 1, 2);
    run.s.AXISYMMETRIC_FLAG = 1;
    run.s.NODE_RADIUS_AT = run.s.ws.reserve_x(2);
    run.input(one_unit("1.0"));
    TLK1_ALLOCATE(run.s, run.p);
    run.f.allocate(0.0);
    for (float& v : run.s.DELR()) v = 2.0f;
    for (float& v : run.s.DELC()) v = 99.0f;   // working storage, never an area
    run.s.NODE_RADIUS()(1) = 1.0f;
    run.s.NODE_RADIUS()(2) = 3.0f;
    TLK1_READ_STATIC(run.s, run.p);
    EXPECT_FLOAT_EQ(run.conductance(1), 2.0f * 6.2831855f * 1.0f);
    EXPECT_FLOAT_EQ(run.conductance(2), 2.0f * 6.2831855f * 3.0f);
}

TEST(Tlk1Terms, OneMinusExpAcrossTheSwitch) {
    for (const float x : {0.0f, 1e-4f, 0.05f, 0.1f, 0.1001f, 0.5f, 3.0f, 40.0f})
        EXPECT_NEAR(tlk1_one_minus_exp(x), 1.0 - std::exp(-static_cast<double>(x)), 2e-7) << x;
}

// The first step of the history on a unit of C = 1 between a cell above
// (head 2 at the start) and a fixed cell below (head 0.5): the coefficients
// against the weight sums by hand, the flows of heads that stay and of a
// head that falls by d during the step.
TEST(Tlk1Terms, FirstStepOfTheHistory) {
    struct Case {
        const char* what;
        const char* ss;
        double delt, fall;
    };
    const Case cases[] = {
        {"short step, heads stay", "1.0", 0.01, 0.0},
        {"long step, heads stay", "1.0", 2.0, 0.0},
        {"head above falls", "1.0", 0.05, 0.3},
        {"steady bed", "1.0E-6", 0.05, 0.3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TlkRun run(1, 1, 2);
        run.input(one_unit(c.ss));
        run.define_and_read(2.0);
        SharedData& s = run.s;
        s.IBOUND()(2) = -1;
        s.HNEW()(2) = 0.5;
        s.DELT = c.delt;
        TLK1_ADVANCE(s, run.p);
        EXPECT_FLOAT_EQ(s.TLK_CLOCK, static_cast<float>(c.delt));
        EXPECT_FLOAT_EQ(run.p.TLK_PREVIOUS_DELT, static_cast<float>(c.delt));
        const double tau = c.delt / std::atof(c.ss);
        const bool steady = tau > 1000.0;
        const double s1 = steady ? 0.0 : weight_sum(A3, B3, tau), s2 = steady ? 0.0 : weight_sum(AC, BC, tau);
        EXPECT_NEAR(run.g(), -(1.0 + s1), 1e-5 * (1.0 + s1));
        EXPECT_NEAR(run.h(), 1.0 + s2, 1e-5);
        EXPECT_EQ(s.COND_VERT()(1), run.h());
        if (steady) {
            EXPECT_EQ(run.l(), 0.0f);
            EXPECT_EQ(run.mb(), 0.0f);
        } else {
            // States -hA w and -hB w of every term.
            View<float> top = s.ws.x_real(run.p.TLK_TOP_SERIES_AT, 3);
            View<float> base_cross = s.ws.x_real(run.p.TLK_BASE_CROSS_AT, 2);
            EXPECT_NEAR(top(1), -2.0 * A3[0] * (1.0 - std::exp(-B3[0] * tau)) / tau, 1e-5);
            EXPECT_NEAR(base_cross(2), -2.0 * AC[1] * (1.0 - std::exp(-BC[1] * tau)) / tau, 1e-5);
        }
        s.HNEW()(1) = 2.0 - c.fall;
        const double ha = 2.0 - c.fall, hb = 0.5;
        const float h_before = run.h();
        const TlkRun::Rates r = run.budget(1);   // no cell-by-cell unit: nothing saved
        const double q_top = (hb - ha) + s1 * c.fall, q_base = (ha - hb) - s2 * c.fall;
        const double q_store = q_top + q_base;
        EXPECT_NEAR(r.storage_in - r.storage_out, q_store, 2e-5);
        EXPECT_NEAR(r.fixed_out - r.fixed_in, q_base, 2e-5);
        EXPECT_EQ(s.COND_VERT()(1), 0.0f);
        EXPECT_EQ(run.h(), h_before);   // kept: nothing saved
    }
}

// Under any sequence of step lengths a unit whose top rises by 1 while its
// base stays at 0 takes up Ss' b' A / 2 = 0.5 once it is steady: a history
// that carried its states into steps of another length with the decay of
// the new step would gain or lose water.
TEST(Tlk1Terms, StoredWaterDoesNotDependOnTheSteps) {
    const std::vector<std::vector<double>> sequences = {
        std::vector<double>(40, 0.25), {1e-6, 0.01, 0.1, 1.0, 3.0, 6.0}, {2.0, 0.001, 0.5, 0.002, 7.5}};
    for (const auto& steps : sequences) {
        SCOPED_TRACE(steps.size());
        TlkRun run(1, 1, 2);
        run.input(one_unit("1.0"));
        run.define_and_read(0.0);
        SharedData& s = run.s;
        s.IBOUND()(2) = -1;
        double stored = 0.0;
        for (const double dt : steps) {
            s.DELT = dt;
            TLK1_ADVANCE(s, run.p);
            s.HNEW()(1) = 1.0;
            const TlkRun::Rates r = run.budget();
            stored += (r.storage_out - r.storage_in) * dt;
        }
        EXPECT_NEAR(stored, 0.5, 2e-3);
    }
}

// Every attempt of a step starts from the accepted history: a rejected
// attempt (advanced but never budgeted) leaves nothing behind; a steady
// period rests the history; a restart record's clock continues it.
TEST(Tlk1Terms, AttemptsSteadyPeriodsAndRestartClock) {
    auto prepared = [](TlkRun& run, const std::string& first = fields({"1", "0", "3", "0", "0"})) {
        run.input(one_unit("1.0", first));
        run.define_and_read(0.0);
        run.s.IBOUND()(2) = -1;
    };
    auto state_block = [](TlkRun& run) {
        View<float> v = run.p.states(run.s);
        return std::vector<float>(v.begin(), v.end());
    };
    // Two accepted steps of 0.1 and 0.2, the second tried first with 0.8.
    TlkRun direct(1, 1, 2), retried(1, 1, 2);
    prepared(direct);
    prepared(retried);
    for (TlkRun* run : {&direct, &retried}) {
        SharedData& s = run->s;
        s.DELT = 0.1;
        TLK1_ADVANCE(s, run->p);
        s.HNEW()(1) = 1.0;
        run->budget();
        if (run == &retried) {
            s.DELT = 0.8;
            TLK1_ADVANCE(s, run->p);
            s.HNEW()(1) = 0.0;   // the attempt failed; the driver restores the heads
            s.HNEW()(1) = 1.0;
        }
        s.DELT = 0.2;
        TLK1_ADVANCE(s, run->p);
    }
    EXPECT_FLOAT_EQ(retried.s.TLK_CLOCK, 0.3f);
    EXPECT_EQ(state_block(retried), state_block(direct));
    EXPECT_EQ(retried.l(), direct.l());

    // A steady period: a steady bed, the clock and the states kept.
    const std::vector<float> before = state_block(direct);
    direct.budget();
    direct.s.ISS = 1;
    direct.s.DELT = 5.0;
    TLK1_ADVANCE(direct.s, direct.p);
    EXPECT_EQ(direct.g(), -1.0f);
    EXPECT_EQ(direct.h(), 1.0f);
    EXPECT_EQ(direct.l(), 0.0f);
    EXPECT_FLOAT_EQ(direct.s.TLK_CLOCK, 0.3f);
    EXPECT_EQ(state_block(direct), before);

    // After a restart record of clock 1000 the first step completes the
    // recorded states instead of starting them afresh.
    TlkRun restarted(1, 1, 2);
    {
        fio::Record r;
        r.r4(0.5f);
        r.r4(1000.0f);
        for (int i = 0; i < 2 * (3 + 2); ++i) r.r4(0.25f);
        ASSERT_TRUE(fio::open(51, restarted.f.path("old.rst").string(), fio::Form::Stream, fio::Status::Replace));
        ASSERT_TRUE(fio::write_record(51, r));
        fio::flush(51);
        fio::rewind(51);
    }
    prepared(restarted, fields({"1", "0", "3", "0", "51"}));
    EXPECT_TRUE(restarted.f.listed(" A RESTART RECORD FOR TRANSIENT LEAKAGE HAS BEEN READ FOR TIME=   1000.000"));
    restarted.s.HNEW()(1) = 1.0;
    restarted.s.DELT = 0.5;
    TLK1_ADVANCE(restarted.s, restarted.p);
    EXPECT_FLOAT_EQ(restarted.s.TLK_CLOCK, 1000.5f);
    // Equal steps: T = (0.25 + hA v) e - hA w with v = w.
    const double tau = 0.5, w = A3[0] * (1.0 - std::exp(-B3[0] * tau)) / tau, e = std::exp(-B3[0] * tau);
    EXPECT_NEAR(restarted.p.states(restarted.s)(1), (0.25 + w) * e - w, 1e-5);
}

// COND_VERT across a unit and the terms of both cells: left out between two
// fixed cells and beside an inactive one; a cell without properties keeps
// the flow package's conductance; below a convertible layer the base head
// is raised to the layer top.
TEST(Tlk1Formulate, ConductanceAndTermsAcrossTheUnit) {
    struct Case {
        const char* what;
        int above, below;       // IBOUND
        float cv_after;         // COND_VERT of the cell above after the formulation
        bool terms;
    };
    const Case cases[] = {
        {"active over fixed", 1, -1, -1.0f, true},
        {"both fixed", -1, -1, 0.0f, true},
        {"below dried in this iteration", 1, 0, 0.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TlkRun run(1, 1, 2);
        run.input(one_unit("1.0E-6"));   // a steady bed: g = -1, h = 1
        run.define_and_read(0.0);
        SharedData& s = run.s;
        s.IBOUND()(1) = c.above;
        s.IBOUND()(2) = c.below == 0 ? 1 : c.below;
        s.DELT = 1.0;
        TLK1_ADVANCE(s, run.p);
        s.IBOUND()(2) = c.below;
        s.COND_VERT()(1) = 7.0f;
        TLK1_FORMULATE(s, run.p);
        const float expected_cv = c.cv_after < 0.0f ? run.h() : c.cv_after;
        EXPECT_EQ(s.COND_VERT()(1), expected_cv);
        EXPECT_EQ(s.HDIAG()(1), 0.0f);   // g + h = 0 for a steady bed
        EXPECT_EQ(s.RHS()(1), 0.0f);
    }
    // Properties of 0: the flow package's conductance stays.
    TlkRun none(1, 1, 2);
    none.input(one_unit("0.0"));
    none.define_and_read(0.0);
    none.s.DELT = 1.0;
    none.s.COND_VERT()(1) = 7.0f;
    TLK1_ADVANCE(none.s, none.p);
    TLK1_FORMULATE(none.s, none.p);
    EXPECT_EQ(none.s.COND_VERT()(1), 7.0f);

    // Convertible layer 2 (code 2) with its top at 3 and a head of 1 below:
    // hB = 3 in the history, and the cell below carries (TOP - head)(g + h).
    TlkRun conv(1, 1, 2, 1);
    conv.s.LAYCON[1] = 2;
    conv.input(one_unit("1.0"));
    conv.define_and_read(1.0);
    SharedData& s = conv.s;
    s.TOP()(1) = 3.0f;
    s.HNEW()(1) = 4.0;
    s.DELT = 0.1;
    TLK1_ADVANCE(s, conv.p);
    const double tau = 0.1, s1 = weight_sum(A3, B3, tau), s2 = weight_sum(AC, BC, tau);
    // First step: l = C (sum T' - sum T) with T = -hA w and T' = -hB w'.
    EXPECT_NEAR(conv.l(), -3.0 * s2 + 4.0 * s1, 1e-4);
    EXPECT_NEAR(conv.mb(), -4.0 * s2 + 3.0 * s1, 1e-4);
    TLK1_FORMULATE(s, conv.p);
    const float gh = conv.g() + conv.h();
    EXPECT_FLOAT_EQ(s.HDIAG()(2), gh);
    EXPECT_FLOAT_EQ(s.RHS()(2), -conv.mb() - (3.0f - 1.0f) * gh);
    EXPECT_FLOAT_EQ(s.RHS()(1), -conv.l());
}

// The layers below a unit whose head is raised to their top are those whose
// flow package corrects the vertical leakage there.
TEST(Tlk1Formulate, ConvertibleMarksFollowTheFlowPackage) {
    struct Case {
        const char* what;
        int laycon, layavg;
        bool general;
        int mark;
    };
    const Case cases[] = {
        {"block-centred code 2", 2, 0, false, 1}, {"block-centred code 3", 3, 0, false, 1},
        {"block-centred code 4", 4, 0, false, 1}, {"block-centred code 1", 1, 0, false, 0},
        {"pseudo-soil run", 3, 40, false, 0},     {"general code 3", 3, 0, true, 1},
        {"general code 4", 4, 0, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TlkRun run(1, 1, 2);
        run.s.LAYCON[1] = c.laycon;
        run.s.LAYAVG[0] = run.s.LAYAVG[1] = c.layavg;
        if (c.general) run.s.iunit(slots::GFD) = 12;
        run.input(one_unit("1.0"));
        TLK1_ALLOCATE(run.s, run.p);
        EXPECT_EQ(run.p.TLK_CONVERTIBLE_LAYER[1], c.mark);
        EXPECT_EQ(run.p.TLK_CONVERTIBLE_LAYER[0], 0);
    }
}

// Budget of a 3-column model: column 1 fixed above, active below; column 2
// active above, fixed below; column 3 fixed on both sides. The fixed-side
// flows go to "    C.H. LEAKAGE"; the records put every value in layer 1.
TEST(Tlk1Budget, FixedSidesAndRecords) {
    TlkRun run(3, 1, 2);
    run.f.cell_by_cell_unit(41);
    run.input(one_unit("1.0E-6", fields({"1", "41", "3", "0", "0"})));
    run.define_and_read(0.0);
    SharedData& s = run.s;
    const int above[3] = {-1, 1, -1}, below[3] = {1, -1, -1};
    const double ha[3] = {2.0, 5.0, 1.0}, hb[3] = {1.5, 1.0, 0.0};
    for (int j = 0; j < 3; ++j) {
        s.IBOUND()(j + 1) = above[j];
        s.IBOUND()(j + 4) = below[j];
        s.HNEW()(j + 1) = ha[j];
        s.HNEW()(j + 4) = hb[j];
    }
    s.DELT = 1.0;
    TLK1_ADVANCE(s, run.p);
    // Steady bed: qTop = hB - hA, qBase = hA - hB. Column 1: qTop = -0.5
    // (the fixed cell above gives water: in); column 2: qBase = 4 (out).
    const TlkRun::Rates r = run.budget(1);
    EXPECT_FLOAT_EQ(r.fixed_in, 0.5f);
    EXPECT_FLOAT_EQ(r.fixed_out, 4.0f);
    EXPECT_EQ(r.storage_in + r.storage_out, 0.0f);
    EXPECT_FLOAT_EQ(run.g(2), 4.0f);   // saved: g and h hold -qTop and -qBase
    EXPECT_FLOAT_EQ(run.h(2), -4.0f);
    fio::flush(41);
    const auto records = read_cell_by_cell(run.f.path("model.cbb"), false, true);
    ASSERT_EQ(records.size(), 3u);
    const char* labels[3] = {"    C.B. STORAGE", "     FLOW IN TOP", "    FLOW IN BASE"};
    const std::vector<float> values[3] = {{0, 0, 0, 0, 0, 0}, {0.5f, 4, 0, 0, 0, 0}, {-0.5f, -4, 0, 0, 0, 0}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(records[i].label, labels[i]);
        EXPECT_EQ(records[i].values, values[i]) << labels[i];
    }
}

}  // namespace test_tlk1_test
}  // namespace pelorin::test

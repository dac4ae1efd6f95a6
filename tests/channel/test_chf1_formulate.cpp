#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "basic/slots.hpp"
#include "boundaries/rsf4.hpp"
#include "channel/chf1_formulate.hpp"
#include "channel_rows_fixture.hpp"
#include "overland/ifl1.hpp"
#include "support/test_support.hpp"
#include "utilities/fortran_io.hpp"

namespace pelorin::test {
namespace test_chf1_formulate_test {

// Rectangles 5 wide and 100 long, Manning n 0.03, bed 0, bank 20, no
// leakance, over a row of cells; steady period, Picard iterations.
struct Rows : ChannelNetwork {
    InfiltrationPackage ifl;
    RechargePackage rsf4;

    Rows(std::vector<int> cells, std::vector<std::array<int, 2>> reaches)
        : ChannelNetwork(static_cast<int>(cells.size()), 1, 1, false, cells, reaches) {
        for (int k = 1; k <= s.MXCHN; ++k) {
            set_segment(k, CHF_SEG_SECTION_TYPE, 1.0);
            set_segment(k, CHF_SEG_BOTTOM_WIDTH, 5.0);
            set_segment(k, CHF_SEG_ROUGHNESS, 0.03);
            set_segment(k, CHF_SEG_BANK, 20.0);
            set_segment(k, CHF_SEG_LENGTH, 100.0);
            set_segment(k, CHF_SEG_RILL, 1.0e-6);
            set_segment(k, CHF_SEG_OBSTRUCTION, 1.0e-9);
        }
        p.GRAVCH = 9.81f;
        p.CWEIRCH = 1.0f;
        s.ISS = 1;
        s.KITER = 1;
        s.NR_PERTURBATION = 1.0e-6f;
        s.NO_FLOW_HEAD = -999.0f;
        build();
    }
    // One point source on segment k.
    void point_source(int k, float q) {
        s.MXPNTLD = 1;
        p.NPNTLD = 1;
        p.IPNT_SEG_AT = s.ws.reserve_x(1);
        p.PNT_VALUES_AT = s.ws.reserve_x(1);
        s.ws.X.resize(static_cast<std::size_t>(s.ws.X_NEXT_FREE) + 10, 0.0f);
        p.IPNT_SEG(s)(1) = k;
        p.PNT_VALUES(s)(1) = q;
    }
    void formulate() { CHF1_FORMULATE(s, p, ifl, rsf4); }
    // Net inflow of row g at the present heads: sum_j A(g, j) h(j) - RHS(g).
    double inflow(int g) {
        double sum = -rhs(g);
        for (int q = s.NR_IA[at(g - 1)]; q < s.NR_IA[at(g)]; ++q)
            sum += s.NR_A[at(q - 1)] * s.HNEW().get(at(s.NR_JA[at(q - 1)]));
        return sum;
    }
};

TEST(ChannelRows, FixedInactiveAndEmptyRowsAreHeld) {
    // Three isolated segments (nodes 4, 5, 6): fixed, inactive, active and dry.
    Rows r({1, 2, 3}, {{1, 1}, {2, 2}, {3, 3}});
    r.s.IBOUND()(4) = -1;
    r.s.IBOUND()(5) = 0;
    r.head(4, 5.0);
    r.head(6, -0.5);
    r.formulate();
    EXPECT_EQ(r.a(4, 4), 1.0e20);
    EXPECT_EQ(r.rhs(4), 5.0e20);
    EXPECT_EQ(r.a(5, 5), 1.0e20);
    EXPECT_EQ(r.rhs(5), -999.0e20);
    EXPECT_EQ(r.a(6, 6), 1.0e20);
    EXPECT_EQ(r.rhs(6), -0.5e20);
}

TEST(ChannelRows, PointSinkFadesOutOverTheLastMillimetreAboveTheBed) {
    struct Case {
        double h, inflow;
    };
    const Case cases[] = {{0.0005, -1.0}, {0.0, 0.0}};
    for (const Case& c : cases) {
        Rows r({1}, {{1, 1}});
        r.point_source(1, -2.0f);
        r.head(2, c.h);
        r.formulate();
        // The band of 0.001 is a 4-byte value.
        EXPECT_NEAR(r.inflow(2), c.inflow, 1e-6) << c.h;
    }
}

TEST(ChannelRows, ReachFlowFollowsManningWithTheUpstreamDepth) {
    // Beds 0.1 and 0, stages 1.0 and 0.9: the flow of segment 1 (upstream)
    // to segment 2 is (1/n) A R^(2/3) sqrt(dh / L), R = d for a rectangle.
    Rows r({1, 2}, {{1, 2}});
    r.set_segment(1, CHF_SEG_BED, 0.1);
    r.head(3, 1.0);
    r.head(4, 0.9);
    r.formulate();
    const double d = 0.9 - 1.0e-6;
    const double Q = (1.0 / 0.03) * 5.0 * d * std::pow(d, 2.0 / 3.0) * std::sqrt(0.1 / 100.0);
    EXPECT_NEAR(r.inflow(3), -Q, 1e-6 * Q);
    EXPECT_NEAR(r.inflow(4), Q, 1e-6 * Q);
}

TEST(ChannelRows, CellExchangeEntryIsSetAndDecoupledSchemesLeaveTheExchangeOut) {
    // Leakance conductance 0.5 of segment 1 (a rectangle takes its factor).
    Rows r({1, 2}, {{1, 2}});
    r.set_segment(1, CHF_SEG_CONDUCTANCE, 0.5);
    r.head(1, 0.0);
    r.head(3, 1.0);
    r.head(4, 0.9);
    r.formulate();
    r.formulate();
    EXPECT_EQ(r.a(3, 1), 0.5);
    EXPECT_EQ(r.a(1, 3), 0.5);
    const double reach = r.a(3, 4);
    EXPECT_GT(reach, 0.0);
    r.s.ICHFCPL = 2;
    r.formulate();
    EXPECT_EQ(r.a(3, 1), 0.0);
    EXPECT_EQ(r.a(1, 3), 0.0);
    EXPECT_GT(r.a(3, 4), 0.0);
}

TEST(ChannelRows, InfiltrationEntryReplacesTheCellExchange) {
    // Segment 1 (node 3) over cell 1 has a Kostiakov entry (K 1e-5, a 0.5):
    // ponded from the start of the step (t = 100), it infiltrates K a
    // t^(a - 1) over its plan area L w = 500; segment 2 exchanges with its cell.
    Rows r({1, 2}, {{1, 1}, {2, 2}});
    r.set_segment(1, CHF_SEG_CONDUCTANCE, 0.5);
    r.set_segment(2, CHF_SEG_CONDUCTANCE, 0.5);
    InfiltrationList& list = r.ifl.channel;
    list.maximum = list.count = 1;
    list.map_size = 2;
    Workspaces& ws = r.s.ws;
    list.MAP_AT = ws.reserve_x(2);
    list.FIRST_PARAMETER_AT = ws.reserve_x(1);
    list.SECOND_PARAMETER_AT = ws.reserve_x(1);
    list.PONDING_TIME_AT = ws.reserve_x(1);
    list.PONDING_FLAG_AT = ws.reserve_x(1);
    ws.X.resize(static_cast<std::size_t>(ws.X_NEXT_FREE) + 10, 0.0f);
    list.MAP(r.s)(1) = 1;
    list.FIRST_PARAMETER(r.s)(1) = 1.0e-5f;
    list.SECOND_PARAMETER(r.s)(1) = 0.5f;
    r.ifl.IKOSTI = 1;
    r.s.iunit(slots::PRL) = 1;
    r.s.DELT = r.s.TOTIM = 100.0;
    r.s.ISS = 0;   // storage (none over the step) gives the rows their diagonal
    for (int g = 3; g <= 4; ++g) r.s.HOLD().set(static_cast<std::size_t>(g), 1.0);
    r.head(1, -5.0);
    r.head(2, -5.0);
    r.head(3, 1.0);
    r.head(4, 1.0);
    r.formulate();
    EXPECT_EQ(r.a(3, 1), 0.0);
    EXPECT_EQ(r.a(1, 3), 0.0);
    EXPECT_EQ(list.PONDING_FLAG(r.s)(1), 1);
    EXPECT_NEAR(r.inflow(3), -1.0e-5 * 0.5 * 0.1 * 500.0, 1e-10);
    EXPECT_EQ(r.a(4, 2), 0.5);
    EXPECT_NEAR(r.inflow(4), -0.5 * 6.0, 1e-12);
}

TEST(ChannelRows, TermWithoutItsEntryInThePatternStopsTheRun) {
    // The pattern joins segment 1 with cell 1; the cell beneath changed since.
    Rows r({1, 2}, {{1, 1}, {2, 2}});
    r.set_segment(1, CHF_SEG_CONDUCTANCE, 0.5);
    r.s.GW_CONNECT()(1) = 2;
    fio::reset_for_tests();
    const StopOutcome outcome = run_until_stop([&] { r.formulate(); });
    EXPECT_TRUE(outcome.stopped);
    EXPECT_NE(outcome.console.find(" CHF1 -- INTERNAL ERROR: THE GLOBAL SYSTEM HAS NO ENTRY FOR ROW 3, COLUMN 2"),
              std::string::npos)
        << outcome.console;
}

TEST(ChannelRows, RechargeOnTheCoveredShareMovesFromTheCellToTheChannel) {
    // Cells of 10 x 10; segment 1 (node 3) 5 wide and 10 long covers half
    // of cell 1 at bank-full stage and takes half of its recharge 0.2; with
    // ICHRCH 2 the cell of the top layer (option 1) gives it back, while the
    // segment is active.
    Rows r({1, 2}, {{1, 1}, {2, 2}});
    r.set_segment(1, CHF_SEG_LENGTH, 10.0);
    for (int c = 1; c <= 2; ++c) r.s.DELR()(static_cast<std::size_t>(c)) = r.s.DELC()(static_cast<std::size_t>(c)) = 10.0f;
    Workspaces& ws = r.s.ws;
    r.rsf4.RECH_AT = ws.reserve_x(2);
    r.p.CHF_RECHARGE_AT = ws.reserve_x(2);
    ws.X.resize(static_cast<std::size_t>(ws.X_NEXT_FREE) + 10, 0.0f);
    r.s.iunit(slots::RCH) = 1;
    r.rsf4.RECHARGE_OPTION = 1;
    r.rsf4.RECH(r.s)(1) = 0.2f;
    r.s.KSTP = 1;
    r.s.ISS = 0;   // storage gives the rows their diagonal
    r.s.DELT = 100.0;
    for (int g = 3; g <= 4; ++g) {
        r.head(g, 1.0);
        r.s.HOLD().set(static_cast<std::size_t>(g), 1.0);
    }
    r.formulate();
    const double without = r.rhs(3);
    r.s.ICHRCH = 2;
    r.formulate();
    EXPECT_EQ(r.p.CHF_RECHARGE(r.s)(1), 0.5f);
    EXPECT_NEAR(r.rhs(3) - without, -0.1, 1e-8);
    EXPECT_NEAR(r.rhs(1), 0.1, 1e-8);
    // An inactive or fixed segment's row is held: the share stays in the cell.
    for (const int activity : {0, -1}) {
        r.s.IBOUND()(3) = activity;
        r.s.NR_RHS().set(1, 0.0);   // the cell rows are the flow package's to clear
        r.formulate();
        EXPECT_EQ(r.rhs(1), 0.0) << activity;
    }
}

}  // namespace test_chf1_formulate_test
}  // namespace pelorin::test

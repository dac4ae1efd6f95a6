// The reservoir package at routine level in a transport run (RUN_MODE 1,
// two species), which the program cannot run yet: the arrays reserved for
// transport, the concentrations read with the stages, the formulation
// terms on both sides of the bed bottom, and the leakage of each column
// kept for transport.
#include <gtest/gtest.h>

#include <string>

#include "basic/budget.hpp"
#include "basic/slots.hpp"
#include "boundaries/list_fixture.hpp"
#include "boundaries/res1.hpp"
#include "utilities/utilities_fixture.hpp"

namespace pelorin::test {
namespace {

constexpr int RES_UNIT = 23;

class ReservoirTest : public UtilitiesTest {
protected:
    // One layer, one row, two columns of 10 by 5 (area 50), both in
    // reservoir 1: land surface 100 and 104, bed conductivity 1 and
    // thickness 2, so C = 1 x 5 x 10 / 2 = 25 and the bed bottoms are 98
    // and 102. The stage goes from 106 to 102 over a period of two steps.
    void SetUp() override {
        UtilitiesTest::SetUp();
        s_.NCOL = 2;
        s_.NROW = 1;
        s_.NLAY = 1;
        s_.SUBSURFACE_NODE_COUNT = s_.TOTAL_NODE_COUNT = 2;
        s_.RUN_MODE = 1;
        s_.NSPECI = 2;
        s_.HNEW_AT = s_.ws.reserve_x_double(2);
        s_.IBOUND_AT = s_.ws.reserve_x(2);
        s_.DELR_AT = s_.ws.reserve_x(2);
        s_.DELC_AT = s_.ws.reserve_x(2);
        s_.HDIAG_AT = s_.ws.reserve_x(2);
        s_.RHS_AT = s_.ws.reserve_x(2);
        s_.BUFF_AT = s_.ws.reserve_x(2);
        input_on(RES_UNIT, "model.res",
                 fields({"1", "0", "1", "0", "0", "0"}) + "CONSTANT 1\nINTERNAL 1.0 (FREE) -1\n100 104\n" +
                     "CONSTANT 1.0\nCONSTANT 2.0\n" + fields({"106.0", "102.0", "0.5", "0.25"}));
        s_.iunit(slots::RES) = RES_UNIT;
        first_free = s_.ws.X_NEXT_FREE;
        RES1_ALLOCATE(s_, p);
        s_.ws.X.assign(static_cast<std::size_t>(s_.ws.X_NEXT_FREE) + 10, 0.0f);
        for (auto& b : s_.IBOUND()) b = 1;
        for (auto& w : s_.DELR()) w = 10.0f;
        for (auto& w : s_.DELC()) w = 5.0f;
        s_.DELT = 1.0;
        s_.NSTP = 2;
        s_.TSMULT = 1.0;
        s_.PERLEN = 2.0f;
        RES1_READ_PERIOD(s_, p);
    }
    void head(int column, double h) { s_.HNEW()(static_cast<std::size_t>(column)) = h; }

    ReservoirPackage p;
    int first_free = 0;
};

TEST_F(ReservoirTest, TransportArraysAndConcentrationsOfTheStageRecord) {
    // 4 arrays of 2 columns, the stage block of 3 + 2 x 2 values per
    // reservoir, and the 2 column flows.
    EXPECT_EQ(s_.ws.X_NEXT_FREE - first_free, 4 * 2 + 7 + 2);
    const View<float> conc = p.RES_CONC(s_);
    ASSERT_EQ(conc.size(), 4u);
    EXPECT_EQ(conc(1), 0.5f);    // (1, reservoir 1, species 1)
    EXPECT_EQ(conc(3), 0.25f);   // (1, reservoir 1, species 2)
    // The one value read is the end value too: it holds over the period.
    EXPECT_EQ(conc(2), 0.5f);
    EXPECT_EQ(conc(4), 0.25f);
    EXPECT_EQ(p.RES_CONDUCTANCE(s_)(1), 25.0f);
    EXPECT_EQ(p.RES_BED_BOTTOM(s_)(2), 102.0f);
}

TEST_F(ReservoirTest, FormulationOnBothSidesOfTheBedBottom) {
    // End of step 1: stage 104. Column 2 (land 104) is not flooded.
    s_.PERTIM = 1.0;
    RES1_ADVANCE(s_, p);
    EXPECT_EQ(p.RES_STAGE(s_)(1), 104.0f);
    struct Case {
        double h;
        float hdiag, rhs;
    };
    const Case cases[] = {
        {0.0, 0.0f, -25.0f * (104.0f - 98.0f)},   // below the bed bottom: RHS only
        {98.0, 0.0f, -25.0f * (104.0f - 98.0f)},  // at the bed bottom
        {100.0, -25.0f, -25.0f * 104.0f},         // above it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.h);
        head(1, c.h);
        head(2, c.h);
        for (auto& v : s_.HDIAG()) v = 0.0f;
        for (auto& v : s_.RHS()) v = 0.0f;
        RES1_FORMULATE(s_, p);
        EXPECT_EQ(s_.HDIAG()(1), c.hdiag);
        EXPECT_EQ(s_.RHS()(1), c.rhs);
        EXPECT_EQ(s_.HDIAG()(2), 0.0f);
        EXPECT_EQ(s_.RHS()(2), 0.0f);
    }
}

TEST_F(ReservoirTest, ColumnFlowsForTransportHoldOnlyThisStepsLeakage) {
    // Head 0 lies below both bed bottoms, so a flooded column takes
    // 25 x (stage - its bed bottom). At stage 105 both columns flood; at
    // stage 104 column 2 (land 104) no longer does and carries 0, not its
    // flow of the step before.
    struct Step {
        double pertim;
        float flow1, flow2;
    };
    const Step steps[] = {{0.5, 25.0f * 7.0f, 25.0f * 3.0f}, {1.0, 25.0f * 6.0f, 0.0f}};
    head(1, 0.0);
    head(2, 0.0);
    for (const Step& st : steps) {
        SCOPED_TRACE(st.pertim);
        s_.PERTIM = st.pertim;
        RES1_ADVANCE(s_, p);
        BUDGET_BEGIN_PHASE(s_);
        RES1_BUDGET(s_, p);
        EXPECT_EQ(p.RES_FLOW(s_)(1), st.flow1);
        EXPECT_EQ(p.RES_FLOW(s_)(2), st.flow2);
        EXPECT_EQ(s_.BUDGET_TABLE.at(0).label, " RESERV. LEAKAGE");
        EXPECT_EQ(s_.BUDGET_TABLE.at(0).rate_in, st.flow1 + st.flow2);
        EXPECT_EQ(s_.BUDGET_TABLE.at(0).rate_out, 0.0f);
    }
}

}  // namespace
}  // namespace pelorin::test

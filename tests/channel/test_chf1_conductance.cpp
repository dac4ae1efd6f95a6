/*
 * Checks the conductance of a link between two channel segments and the flow through each
 * tabulated structure kind against values worked out by hand. Two fixtures build the inputs in
 * memory: one holds a pair of segment rows, the other one table per structure kind. Their helpers
 * derive the clamped heads and hand them to the routine under test, so a test states little more
 * than heads, datums and weight. The friction factor goes in by reference and carries state from a
 * first-iteration call to a later one.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "channel/chf1_conductance.hpp"
#include "channel_rows_fixture.hpp"
#include "support/test_support.hpp"
#include "utilities/fortran_io.hpp"
#include "utilities/stop.hpp"

namespace pelorin::test {
namespace test_chf1_conductance_test {

constexpr double MANNING = static_cast<double>(1.0f / 0.03f);   // 1/n in 4-byte arithmetic
// The exponent is rounded to 4 bytes too: it lies about 2e-8 above 2/3, which at depth 2 shifts
// the conveyance by about 2e-7, well beyond the 1e-9 tolerance used there.
constexpr double TWO_THIRDS = static_cast<double>(2.0f / 3.0f);

// Two segments (leading dimension 2), rectangles 5 m wide and 100 m long,
// Manning n 0.03, bed 0, rill height 1e-6.
struct Pair {
    // Two segments times 11 columns, stored column by column.
    std::vector<double> rows = std::vector<double>(22, 0.0);
    ChannelPackage p;
    ChannelTables t;

    Pair() {
        for (int k = 1; k <= 2; ++k) {
            set(k, CHF_SEG_SECTION_TYPE, 1.0);
            set(k, CHF_SEG_BOTTOM_WIDTH, 5.0);
            set(k, CHF_SEG_ROUGHNESS, 0.03);
            set(k, CHF_SEG_LENGTH, 100.0);
            set(k, CHF_SEG_RILL, 1.0e-6);
            set(k, CHF_SEG_OBSTRUCTION, 1.0e-9);
        }
        p.GRAVCH = 9.81f;
    }
    // Segment and column both count from 1. Column 5 of segment 2 lands at (5 - 1) * 2 + 2 - 1 =
    // 9.
    void set(int k, int column, double v) { rows[static_cast<std::size_t>((column - 1) * 2 + k - 1)] = v; }
    // For laws without a computed friction factor: the factor is a throwaway and the call counts
    // as the first iteration.
    double conductance(double w, double H1, double H2, ConductanceParts& parts) {
        float f = 0.0f;
        return conductance(w, H1, H2, parts, f, true);
    }
    double conductance(double w, double H1, double H2, ConductanceParts& parts, float& f, bool first) {
        // By the layout of set, these are columns 5 and 10 of segment 1 (8, 18) and of segment 2
        // (9, 19); their sum is the segment's datum.
        const double z1 = rows[8] + rows[18], z2 = rows[9] + rows[19];
        // The head difference is taken after raising each head to its datum, while the raw heads
        // go in beside it. Weight w = 1 makes segment 2 the upstream side, w = 0 segment 1.
        return CHF1_SEGMENT_CONDUCTANCE(p, t, DoubleView(rows.data(), rows.size()), 2, 1, 2, w,
                                        std::max(z1, H1) - std::max(z2, H2), H1, H2, f, first, parts);
    }
};

// The relative conveyance of a 5 m rectangle at depth d (R = d).
double rectangle_kr(double d) { return 5.0 * d * std::pow(d, TWO_THIRDS); }

TEST(SegmentConductance, FrictionGradientAndConveyanceTerms) {
    struct Case {
        const char* name;
        double w, H1, H2;
        int IMPGCH;
        double F, G, Kr;
    };
    // Depth is measured from the datum, so a head of 1 over a rill height of 1e-6 leaves slightly
    // less than 1. The upstream head is 1 in each case, hence one conveyance for the whole table.
    const double d = 1.0 - 1.0e-6;
    const Case cases[] = {
        // Equal heads: the difference is taken as +1e-4 over the mean length 100.
        {"equal heads", 0.0, 1.0, 1.0, 0, MANNING / 100.0, 1.0 / std::sqrt(1.0e-4 / 100.0), rectangle_kr(d)},
        {"upstream weight on segment 2", 1.0, 0.5, 1.0, 0, MANNING / 100.0, 1.0 / std::sqrt(0.5 / 100.0),
         rectangle_kr(d)},
        {"upstream weight on segment 1", 0.0, 1.0, 0.5, 0, MANNING / 100.0, 1.0 / std::sqrt(0.5 / 100.0),
         rectangle_kr(d)},
        // The bed gradient of equal beds is 0: the finite limit of the gradient term.
        {"bed gradient of 0", 0.0, 1.0, 0.5, 2, MANNING / 100.0, 15000.0, rectangle_kr(d)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Pair pr;
        pr.p.IMPGCH = c.IMPGCH;
        ConductanceParts parts;
        const double C = pr.conductance(c.w, c.H1, c.H2, parts);
        EXPECT_NEAR(parts.F, c.F, 1e-12 * c.F);
        EXPECT_NEAR(parts.G, c.G, 1e-9 * c.G);
        EXPECT_NEAR(parts.Kr, c.Kr, 1e-9 * c.Kr);
        // For equal heads the product is about 0.333 * 1000 * 5 = 1667.
        EXPECT_NEAR(C, c.F * c.G * c.Kr, 1e-9 * C);
    }
}

TEST(SegmentConductance, WaterBodiesAndTheHigherDatum) {
    // Segment 2 a water body: segment 1's section on both sides, no length
    // of its own (mean length 50 + 0.5e-10).
    Pair body;
    body.set(2, CHF_SEG_SECTION_TYPE, 4.0);
    // With its own width at 0, segment 2 could not yield the conveyance expected below; that value
    // needs the 5 m width of segment 1 at segment 2's depth.
    body.set(2, CHF_SEG_BOTTOM_WIDTH, 0.0);
    ConductanceParts parts;
    body.conductance(1.0, 1.0, 2.0, parts);
    const double Lm = 50.0 + 0.5e-10;
    EXPECT_NEAR(parts.F, MANNING / Lm, 1e-12);
    EXPECT_NEAR(parts.G, 1.0 / std::sqrt(1.0 / Lm), 1e-9);
    EXPECT_NEAR(parts.Kr, rectangle_kr(2.0 - 1.0e-6), 1e-9);

    // With KRSILCH the water above the higher datum counts: segment 1
    // below segment 2's bed has area 0.
    Pair step;
    step.p.KRSILCH = 1;
    step.set(2, CHF_SEG_BED, 2.0);
    // Segment 1 is upstream and has 1.5 of water over its own bed, so a conveyance of 0 can come
    // only from measuring against segment 2's bed at 2.
    step.conductance(0.0, 1.5, 2.5, parts);
    EXPECT_EQ(parts.Kr, 0.0);

    // Two water bodies side by side stop the run.
    Pair two;
    two.set(1, CHF_SEG_SECTION_TYPE, 4.0);
    two.set(2, CHF_SEG_SECTION_TYPE, 4.0);
    fio::reset_for_tests();
    const StopOutcome outcome = run_until_stop([&] { two.conductance(0.0, 1.0, 1.0, parts); });
    EXPECT_TRUE(outcome.stopped);
    EXPECT_NE(outcome.console.find("TWO SURFACE WATER BODIES ADJESCENT TO EACH OTHER\n"), std::string::npos);
    EXPECT_NE(outcome.console.find("NEED STRUCTURE INBETWEEN TO GOVERN FLOW\n"), std::string::npos);
}

TEST(SegmentConductance, ComputedFrictionFactorIsIteratedAtTheFirstIterationOnly) {
    Pair pr;
    pr.p.IRFTYPC = 3;
    pr.p.VISCCH = 1.0e-6f;
    pr.p.CHF_F_START = 1.0e-10f;
    ConductanceParts parts;
    // The start must be above 0, because f = 0 also satisfies the fixed-point equation and the
    // iteration could not leave it.
    float f = 1.0e-10f;
    const double C = pr.conductance(0.0, 1.0, 0.9, parts, f, true);
    (void)C;
    // The stored factor is the fixed point f = |C0 k / w (H1 - H2)| with
    // k = sqrt(f / n / nu), C0 = F G Kr.
    const double C0 = parts.F * parts.G * parts.Kr;
    const double k = std::sqrt((static_cast<double>(f) / 0.03f) / static_cast<double>(1.0e-6f));
    EXPECT_NEAR(static_cast<double>(f), C0 * k / 5.0 * 0.1, 2e-4 * static_cast<double>(f));
    // A copy goes in, so the exact comparison below shows that a later iteration leaves the stored
    // factor alone and still uses it in the conductance.
    float later = f;
    const double C_later = CHF1_SEGMENT_CONDUCTANCE(pr.p, pr.t, DoubleView(pr.rows.data(), pr.rows.size()), 2, 1, 2,
                                                    0.0, 0.1, 1.0, 0.9, later, false, parts);
    EXPECT_EQ(later, f);
    EXPECT_NEAR(C_later, C0 * k, 1e-9 * C_later);
}

// Structures: Q-H, Q-H1H2, Q1H1+Q2H2, channel structure, Q-T and Darcy.
struct Structures {
    ChannelPackage p;
    ChannelTables t;
    Structures() {
        p.GRAVCH = 9.81f;
        p.MXQHIPT = 3;
        p.NQH = {2};
        // Heads 0 and 1, then discharges 0 and 10; the third place of each column is padding, as
        // NQH is 2. A head of 0.5 gives 5.
        p.QHREL = channel_table<float>(3, 1, 2, {0.0f, 1.0f, 0.0f, 0.0f, 10.0f, 0.0f});
        // 3 H1 points, 2 H2 points, the six discharges 1..6 in read order.
        p.NQH1H2 = channel_table<std::int32_t>(1, 2, 1, {3, 2});
        // H1 points 0, 1, 2, then second points 0, 1. The expected flows match the second set
        // against the drop H1 - H2: heads 2 and 1 use its point 1.
        p.H1H2PTS = channel_table<float>(3, 1, 2, {0.0f, 1.0f, 2.0f, 0.0f, 1.0f, 0.0f});
        // The discharges are packed with the second point running fastest: H1 point 3 with second
        // point 2 is entry (3 - 1) * 2 + 2 = 6.
        p.QH12 = channel_table<float>(3, 3, 1, {1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f});
        p.NQ1H1Q2H2 = channel_table<std::int32_t>(1, 2, 1, {2, 2});
        p.Q1H1REL = channel_table<float>(3, 1, 2, {0.0f, 1.0f, 0.0f, 0.0f, 4.0f, 0.0f});
        p.Q2H2REL = channel_table<float>(3, 1, 2, {0.0f, 1.0f, 0.0f, 0.0f, -2.0f, 0.0f});
        p.NQT = {1};
        // Time 0, then discharge -2; the negative sign draws from node 2. The expected flow is
        // halved to -1 at 0.05 above that node's datum and is 0 at the datum.
        p.QT = channel_table<float>(3, 1, 2, {0.0f, 0.0f, 0.0f, -2.0f, 0.0f, 0.0f});
        // The full 3 is reached 0.1 above the upstream datum and half of it at 0.05. The result
        // stays positive when node 2 is upstream.
        p.QDAR = {3.0f};
        // One channel structure: two rectangle sides 5 m wide, 50 m long.
        p.STRCHNL = channel_table<double>(2, 11, 1, {});
        // The two side lengths are added, 50 + 50 = 100, rather than averaged. This kind returns a
        // conductance, which is why equal heads still give about 1667.
        for (int r = 1; r <= 2; ++r) {
            p.STRCHNL(r, CHF_SEG_SECTION_TYPE) = 1.0;
            p.STRCHNL(r, CHF_SEG_BOTTOM_WIDTH) = 5.0;
            p.STRCHNL(r, CHF_SEG_ROUGHNESS) = 0.03;
            p.STRCHNL(r, CHF_SEG_LENGTH) = 50.0;
            p.STRCHNL(r, CHF_SEG_RILL) = 1.0e-6;
            p.STRCHNL(r, CHF_SEG_OBSTRUCTION) = 1.0e-9;
        }
    }
    double flow(int kind, double H1, double H2, double d1 = 0.0, double d2 = 0.0) {
        const double h1 = std::max(d1, H1), h2 = std::max(d2, H2);
        // Equal clamped heads give weight 1, so node 2 counts as upstream; the Q-H case with both
        // heads at 0.5 therefore expects -5.
        return CHF1_STRUCTURE_FLOW(p, t, kind, 1, H1, H2, h1 - h2, std::max(d1, d2), h2 >= h1 ? 1.0 : 0.0, d1, d2,
                                   StructureClock{});
    }
};

TEST(StructureFlow, EachKindByItsTable) {
    struct Case {
        const char* name;
        int kind;
        double H1, H2, d1, d2, expected;
    };
    const double d = 1.0 - 1.0e-6;
    const Case cases[] = {
        {"Q-H: from node 1", 1, 0.5, 0.2, 0.0, 0.0, 5.0},
        {"Q-H: equal heads flow towards node 1", 1, 0.5, 0.5, 0.0, 0.0, -5.0},
        {"Q-H: no depth", 1, -0.5, -0.2, 0.0, 0.0, 0.0},
        {"Q-H1H2: H2 point 1, H1 point 1", 2, 0.0, 0.0, 0.0, 0.0, 1.0},
        {"Q-H1H2: H2 point 2, H1 point 1", 2, 0.0, -1.0, 0.0, 0.0, 2.0},
        {"Q-H1H2: H2 point 1, H1 point 2", 2, 1.0, 1.0, 0.0, 0.0, 3.0},
        {"Q-H1H2: H2 point 2, H1 point 3", 2, 2.0, 1.0, 0.0, 0.0, 6.0},
        {"Q1H1 + Q2H2", 4, 0.5, 0.25, 0.0, 0.0, 2.0 - 0.5},
        {"channel structure: summed sides, no mean", 5, 1.0, 1.0, 1.0e-6, 1.0e-6,
         MANNING / 100.0 / std::sqrt(1.0e-4 / 100.0) * rectangle_kr(d)},
        {"Q-T drawing from node 2, 0.05 above its datum", 6, 7.0, 1.05, 0.0, 1.0, -1.0},
        {"Q-T: node 2 at its datum", 6, 7.0, 1.0, 0.0, 1.0, 0.0},
        {"Darcy: upstream at its datum", 7, 1.0, 0.0, 1.0, 0.0, 0.0},
        {"Darcy: upstream 0.1 above its datum", 7, 1.1, 0.0, 1.0, 0.0, 3.0},
        {"Darcy: node 2 upstream", 7, 0.0, 2.05, 1.0, 2.0, 1.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Structures st;
        // The floor of 1 keeps an absolute tolerance of 1e-6 where the expected flow is 0, and
        // fabs keeps it positive for negative flows.
        EXPECT_NEAR(st.flow(c.kind, c.H1, c.H2, c.d1, c.d2), c.expected, 1e-6 * std::max(1.0, std::fabs(c.expected)));
    }
}

}  // namespace test_chf1_conductance_test
}  // namespace pelorin::test

// The row model R (one layer, one row, 11 columns, conductance 100 between
// neighbours, column 1 fixed) with one list package at column 11, against
// heads and flows worked out by hand: a 1-D block-centred model is exact for
// linear heads, so the references hold to the solver closure.
#include <gtest/gtest.h>

#include "boundaries/list_fixture.hpp"

namespace pelorin::test {
namespace {

class RowModelTest : public ListTest {};

TEST_F(RowModelTest, HeadsAndBudgetAgainstHandValues) {
    // Resistance from column 1 to column 11: 10 links of 1/100 = 0.1.
    const double q_ghb = 10.0 / (1.0 / 50.0 + 0.1);   // 83.333
    // Return of half the drained water to column 6 (5 links from column 1):
    // h6 = 100 - 0.025 q, h11 = 100 - 0.075 q, q = 50 (h11 - 90).
    const double q_ret = 500.0 / 4.75;                 // 105.263
    struct Case {
        const char* name;
        Kind kind;
        std::string file;
        double h0;
        float datum;
        double h11, h6;
        const char* label;
        double rate_in, rate_out;   // of the package's term
        double ch_in, ch_out;       // of the fixed-head cell
    };
    const std::string first = fields({"1", "0"});
    const Case cases[] = {
        {"well", Kind::Wel, first + fields({"1"}) + fields({"1", "1", "11", "-50."}), 100.0, 0.0f, 95.0, 97.5,
         "           WELLS", 0.0, 50.0, 50.0, 0.0},
        {"general head", Kind::Ghb, first + fields({"1"}) + fields({"1", "1", "11", "110.", "50."}), 100.0, 0.0f,
         100.0 + 0.1 * q_ghb, 100.0 + 0.05 * q_ghb, " HEAD DEP BOUNDS", q_ghb, 0.0, 0.0, q_ghb},
        // Every head and elevation of the input raised by 5 with a datum
        // adjustment of 5: the heads of the run are the same.
        {"general head, datum", Kind::Ghb, first + fields({"1"}) + fields({"1", "1", "11", "115.", "50."}), 100.0,
         5.0f, 100.0 + 0.1 * q_ghb, 100.0 + 0.05 * q_ghb, " HEAD DEP BOUNDS", q_ghb, 0.0, 0.0, q_ghb},
        {"river above its bottom", Kind::Riv, first + fields({"1"}) + fields({"1", "1", "11", "110.", "50.", "105."}),
         100.0, 0.0f, 100.0 + 0.1 * q_ghb, 100.0 + 0.05 * q_ghb, "   RIVER LEAKAGE", q_ghb, 0.0, 0.0, q_ghb},
        {"river, datum", Kind::Riv, first + fields({"1"}) + fields({"1", "1", "11", "115.", "50.", "110."}), 100.0,
         5.0f, 100.0 + 0.1 * q_ghb, 100.0 + 0.05 * q_ghb, "   RIVER LEAKAGE", q_ghb, 0.0, 0.0, q_ghb},
        // Head below the bottom: q = 50 (100 - 99), so h11 = 90 + 0.1 x 50.
        {"river below its bottom", Kind::Riv, first + fields({"1"}) + fields({"1", "1", "11", "100.", "50.", "99."}),
         90.0, 0.0f, 95.0, 92.5, "   RIVER LEAKAGE", 50.0, 0.0, 0.0, 50.0},
        {"drain", Kind::Drn, fields({"1", "0", "0", "0", "0", "0"}) + fields({"1"}) + fields({"1", "1", "11", "90.", "50."}),
         100.0, 0.0f, 100.0 - 0.1 * q_ghb, 100.0 - 0.05 * q_ghb, "          DRAINS", 0.0, q_ghb, q_ghb, 0.0},
        {"drain, datum", Kind::Drn, fields({"1", "0", "0", "0", "0", "0"}) + fields({"1"}) + fields({"1", "1", "11", "95.", "50."}),
         100.0, 5.0f, 100.0 - 0.1 * q_ghb, 100.0 - 0.05 * q_ghb, "          DRAINS", 0.0, q_ghb, q_ghb, 0.0},
        {"drain above the head", Kind::Drn,
         fields({"1", "0", "0", "0", "0", "0"}) + fields({"1"}) + fields({"1", "1", "11", "101.", "50."}), 100.0, 0.0f,
         100.0, 100.0, "          DRAINS", 0.0, 0.0, 0.0, 0.0},
        // The fixed head supplies what the return does not put back: an
        // inflow of the constant-head term.
        {"drain with return", Kind::Drn,
         fields({"1", "0", "0", "0", "0", "1"}) + fields({"1"}) +
             fields({"1", "1", "11", "90.", "50.", "1", "1", "6", "0.5"}),
         100.0, 0.0f, 100.0 - 0.075 * q_ret, 100.0 - 0.025 * q_ret, "          DRAINS", 0.5 * q_ret, q_ret,
         0.5 * q_ret, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        s_.DATUM_ADJUSTMENT = c.datum;
        ASSERT_TRUE(run_row_model(c.kind, c.file, c.h0));
        EXPECT_NEAR(head(11), c.h11, 1e-3);
        EXPECT_NEAR(head(6), c.h6, 1e-3);
        ASSERT_EQ(s_.BUDGET_TERM_COUNT, 2);
        EXPECT_EQ(term(1).label, c.label);
        EXPECT_NEAR(term(1).rate_in, c.rate_in, 1e-3);
        EXPECT_NEAR(term(1).rate_out, c.rate_out, 1e-3);
        EXPECT_NEAR(term(1).cumulative_in, c.rate_in, 1e-3);    // DELT 1
        EXPECT_NEAR(term(1).cumulative_out, c.rate_out, 1e-3);
        const Budget ch = constant_head();
        EXPECT_NEAR(ch.in, c.ch_in, 1e-3);
        EXPECT_NEAR(ch.out, c.ch_out, 1e-3);
    }
}

TEST_F(RowModelTest, WellHeadsFallLinearlyAlongTheRow) {
    fresh();
    ASSERT_TRUE(run_row_model(Kind::Wel, fields({"1", "0"}) + fields({"1"}) + fields({"1", "1", "11", "-50."}), 100.0));
    for (int j = 1; j <= 11; ++j) EXPECT_NEAR(head(j), 100.0 - 0.5 * (j - 1), 1e-4) << "column " << j;
}

TEST_F(RowModelTest, DatumAdjustmentStoresLoweredValuesAndEchoesTheInput) {
    fresh();
    s_.DATUM_ADJUSTMENT = 5.0f;
    ASSERT_TRUE(run_row_model(Kind::Riv, fields({"1", "0"}) + fields({"1"}) + fields({"1", "1", "11", "115.", "50.", "110."}),
                              100.0));
    const View<float> row = pk.riv.row(s_, 1);
    EXPECT_EQ(row(4), 110.0f);
    EXPECT_EQ(row(5), 50.0f);
    EXPECT_EQ(row(6), 105.0f);
    // (1X,I8,I7,I6,G13.4,G12.4,G12.4,I8): the stage and bottom as read.
    EXPECT_TRUE(listed("        1      1    11    115.0       50.00       110.0           1"));
}

}  // namespace
}  // namespace pelorin::test

// Budget passes of the list packages: the cell-by-cell records (full array
// and compact list, raw and framed), the listing of flows, the records of a
// period without entries, drain return flow in the records, the balance and
// zones, and the flow-only pass of density-coupled runs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "boundaries/list_fixture.hpp"
#include "support/listing_check.hpp"

namespace pelorin::test {
namespace {

class ListBudgetTest : public ListTest {
protected:
    // The row model with every head at 100 and the package's list of the
    // first period, without a solve: the flows follow from the heads alone.
    void at_uniform_heads(Kind k, const std::string& file) {
        CellModel m = uniform_model("R", 11, 1, 1, 100.0f, 100.0);
        m.ibound[0] = -1;
        grid(m);
        define(k, file);
        allocate();
        read_period(k);
        s_.KPER = s_.KSTP = 1;
        s_.DELT = 2.0;
        s_.PERTIM = s_.TOTIM = 2.0;
    }
    // Nodal balance and zones on: column 11 in zone 1, column 6 in zone 2.
    void balance_and_zones() {
        s_.NODAL_BALANCE_FLAG = 1;
        s_.ALISTMB.assign(2 * 11, 0.0f);
        s_.ZONE_BUDGET_FLAG = 1;
        s_.ZONE_COUNT = 2;
        s_.ZONE_NUMBERS.assign(11, 0);
        s_.ZONE_NUMBERS[10] = 1;
        s_.ZONE_NUMBERS[5] = 2;
    }
};

// Header and values of a full-array record of the row model.
Bytes full_record(const std::string& label, const std::vector<float>& values, float time, bool framed) {
    Bytes header;
    header.i4(1).i4(1).r4(time).r4(time).text(label).i4(11).i4(1).i4(1);
    Bytes data;
    for (float v : values) data.r4(v);
    return record(header, framed).append(record(data, framed));
}

// The three header records of a compact list of the row model.
Bytes list_header(const std::string& label, int entries, float time, bool framed) {
    Bytes r1, r2, r3;
    r1.i4(1).i4(1).text(label).i4(11).i4(1).i4(-1);
    r2.i4(2).r4(time).r4(time).r4(time);
    r3.i4(entries);
    return record(r1, framed).append(record(r2, framed)).append(record(r3, framed));
}

Bytes list_entry(int cell, float value, bool framed) {
    Bytes e;
    e.i4(cell).r4(value);
    return record(e, framed);
}

TEST_F(ListBudgetTest, WellRecordsInBothFramings) {
    const std::string label = "           WELLS";
    std::vector<float> values(11, 0.0f);
    values[10] = -50.0f;
    for (int start_mode : {1, 2}) {
        const bool framed = start_mode == 2;
        for (int icbcfl : {1, 2}) {
            SCOPED_TRACE("start mode " + std::to_string(start_mode) + ", ICBCFL " + std::to_string(icbcfl));
            fresh();
            s_.START_MODE = start_mode;
            ASSERT_TRUE(run_row_model(Kind::Wel, fields({"1", "40"}) + fields({"1"}) + fields({"1", "1", "11", "-50."}),
                                      100.0, icbcfl));
            const Bytes expected = icbcfl == 1 ? full_record(label, values, 1.0f, framed)
                                               : list_header(label, 1, 1.0f, framed).append(list_entry(11, -50.0f, framed));
            EXPECT_EQ(file("model.CBW"), expected.bytes());
        }
    }
}

TEST_F(ListBudgetTest, NegativeUnitPrintsEachFlowUnderTheLabel) {
    fresh();
    ASSERT_TRUE(run_row_model(Kind::Wel, fields({"1", "-1"}) + fields({"1"}) + fields({"1", "1", "11", "-50."}), 100.0, 1));
    EXPECT_GE(find_block(trimmed_listing(), {"", "            WELLS   PERIOD       1   STEP       1",
                                 " WELL       1   LAYER    1   ROW    1   COL   11   RATE   -50.0000"}),
              0);
    // Without ICBCFL nothing is printed.
    fresh();
    ASSERT_TRUE(run_row_model(Kind::Wel, fields({"1", "-1"}) + fields({"1"}) + fields({"1", "1", "11", "-50."}), 100.0, 0));
    EXPECT_FALSE(listed(" WELL       1   LAYER    1   ROW    1   COL   11   RATE   -50.0000"));
}

TEST_F(ListBudgetTest, PeriodWithoutEntries) {
    // Rivers and drains write the compact header before they look at the
    // count, so an empty period still gives a list of 0 entries; wells and
    // general-head boundaries write nothing. No full-array record is written.
    struct Case {
        Kind kind;
        std::string first_record;
        const char* file;
        const char* label;
        bool empty_list;
    };
    const Case cases[] = {
        {Kind::Wel, fields({"1", "40"}), "model.CBW", "           WELLS", false},
        {Kind::Ghb, fields({"1", "40"}), "model.CBG", " HEAD DEP BOUNDS", false},
        {Kind::Riv, fields({"1", "40"}), "model.CRV", "   RIVER LEAKAGE", true},
        {Kind::Drn, fields({"1", "40", "0", "0", "0", "0"}), "model.CBD", "          DRAINS", true},
    };
    for (const Case& c : cases) {
        for (int icbcfl : {1, 2}) {
            SCOPED_TRACE(std::string(c.label) + ", ICBCFL " + std::to_string(icbcfl));
            fresh();
            at_uniform_heads(c.kind, c.first_record + fields({"0"}));
            begin_budget(icbcfl);
            budget(c.kind);
            const Bytes expected = icbcfl == 2 && c.empty_list ? list_header(c.label, 0, 2.0f, false) : Bytes();
            EXPECT_EQ(file(c.file), expected.bytes());
            ASSERT_EQ(s_.BUDGET_TERM_COUNT, 2);
            EXPECT_EQ(term(1).label, c.label);
            EXPECT_EQ(term(1).rate_in, 0.0f);
            EXPECT_EQ(term(1).rate_out, 0.0f);
        }
    }
}

TEST_F(ListBudgetTest, DrainReturnEntersRecordsBalanceAndZones) {
    // Heads 100 everywhere. Drain 1 at column 11 (EL 90, C 50) returns a
    // quarter to column 6: Q = 50 x 90 - 50 x 100 = -500, R = 125. Drain 2 at
    // column 10 (EL 95, C 20) has no return cell: Q = -100.
    const std::string text = fields({"2", "40", "0", "0", "0", "1"}) + fields({"2"}) +
                             fields({"1", "1", "11", "90.", "50.", "1", "1", "6", "0.25"}) +
                             fields({"1", "1", "10", "95.", "20.", "0", "0", "0", "0.5"});
    for (int icbcfl : {1, 2}) {
        SCOPED_TRACE("ICBCFL " + std::to_string(icbcfl));
        fresh();
        at_uniform_heads(Kind::Drn, text);
        balance_and_zones();
        begin_budget(icbcfl);
        budget(Kind::Drn);
        Bytes expected;
        if (icbcfl == 1) {
            std::vector<float> values(11, 0.0f);
            values[5] = 125.0f;
            values[9] = -100.0f;
            values[10] = -500.0f;
            expected = full_record("          DRAINS", values, 2.0f, false);
        } else {
            // One entry per drain and one per return cell: the header counts them all.
            expected = list_header("          DRAINS", 3, 2.0f, false)
                           .append(list_entry(11, -500.0f, false))
                           .append(list_entry(6, 125.0f, false))
                           .append(list_entry(10, -100.0f, false));
        }
        EXPECT_EQ(file("model.CBD"), expected.bytes());
        EXPECT_EQ(term(1).rate_out, 600.0f);
        EXPECT_EQ(term(1).rate_in, 125.0f);
        EXPECT_EQ(term(1).cumulative_out, 1200.0f);   // DELT 2
        EXPECT_EQ(term(1).cumulative_in, 250.0f);
        EXPECT_EQ(alistmb(s_, 11, 1), -500.0f);
        EXPECT_EQ(alistmb(s_, 11, 2), 500.0f);
        EXPECT_EQ(alistmb(s_, 6, 1), 125.0f);
        EXPECT_EQ(alistmb(s_, 10, 1), -100.0f);
        EXPECT_EQ(zone_flow(s_, 2, 1, 1), 500.0);   // out of zone 1 under term 1
        EXPECT_EQ(zone_flow(s_, 1, 1, 2), 125.0);   // the returned water into zone 2
        EXPECT_EQ(zone_flow(s_, 1, 1, 1), 0.0);
    }
}

TEST_F(ListBudgetTest, DrainReturnFlowLines) {
    fresh();
    at_uniform_heads(Kind::Drn, fields({"1", "-1", "0", "0", "0", "1"}) + fields({"1"}) +
                                    fields({"1", "1", "11", "90.", "50.", "1", "1", "6", "0.25"}));
    begin_budget(1);
    budget(Kind::Drn);
    EXPECT_TRUE(listed("           DRAINS   PERIOD       1   STEP       1"));
    EXPECT_TRUE(listed(" DRAIN       1   LAYER    1   ROW    1   COL   11   RATE   -500.000     LAYERRT    1"
                       " ROWRT    1 COLRT    6   RATEIN    125.000"));
}

TEST_F(ListBudgetTest, FlowOnlyPassRefreshesFlowsAndWritesNothing) {
    // A transport run (one species) with heads 100: the general-head
    // boundary and the river give Q = 50 x 110 - 50 x 100 = 500 at column
    // 11, the drain -500, and its return half of that at column 6.
    struct Case {
        const char* name;
        Kind kind;
        std::string file;
        const char* cbc_file;
        int flow_column;
        float q;
        float returned;
    };
    const Case cases[] = {
        {"general head", Kind::Ghb, fields({"1", "40"}) + fields({"1"}) + fields({"1", "1", "11", "110.", "50.", "7."}),
         "model.CBG", 6, 500.0f, 0.0f},
        {"river", Kind::Riv, fields({"1", "40"}) + fields({"1"}) + fields({"1", "1", "11", "110.", "50.", "95.", "7."}),
         "model.CRV", 7, 500.0f, 0.0f},
        {"drain", Kind::Drn, fields({"1", "40", "0", "0", "0", "0"}) + fields({"1"}) + fields({"1", "1", "11", "90.", "50."}),
         "model.CBD", 6, -500.0f, 0.0f},
        {"drain with return", Kind::Drn,
         fields({"1", "40", "0", "0", "0", "1"}) + fields({"1"}) +
             fields({"1", "1", "11", "90.", "50.", "1", "1", "6", "0.5"}),
         "model.CBD", 6, -500.0f, 250.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        s_.RUN_MODE = 1;
        at_uniform_heads(c.kind, c.file);
        balance_and_zones();
        // Two terms made before this one in the step.
        BUDGET_BEGIN_PHASE(s_);
        BUDGET_ADD_TERM(s_, "         STORAGE", 1.0, 2.0);
        BUDGET_ADD_TERM(s_, "   CONSTANT HEAD", 3.0, 4.0);
        s_.ICBCFL = 2;
        const std::size_t listing_lines = listing().size();
        const View<float> row = state(c.kind).row(s_, 1);
        row(static_cast<std::size_t>(c.flow_column)) = 99.0f;   // a stale flow

        budget(c.kind, 0);
        EXPECT_EQ(row(static_cast<std::size_t>(c.flow_column)), c.q);
        EXPECT_EQ(alistmb(s_, 11, 1), c.q);
        EXPECT_EQ(alistmb(s_, 11, 2), std::fabs(c.q));
        EXPECT_EQ(alistmb(s_, 6, 1), c.returned);
        EXPECT_EQ(zone_flow(s_, c.q > 0 ? 1 : 2, 3, 1), std::fabs(c.q));
        EXPECT_EQ(zone_flow(s_, 1, 3, 2), c.returned);
        EXPECT_EQ(s_.BUDGET_TERM_COUNT, 3);
        EXPECT_EQ(s_.BUDGET_TABLE.size(), 2u);
        EXPECT_EQ(listing().size(), listing_lines);
        EXPECT_TRUE(file(c.cbc_file).empty());

        // The end-of-step pass makes the entry and writes the record.
        budget(c.kind, 1);
        EXPECT_EQ(s_.BUDGET_TERM_COUNT, 4);
        EXPECT_EQ(c.q > 0 ? term(3).rate_in : term(3).rate_out, std::fabs(c.q));
        EXPECT_FALSE(file(c.cbc_file).empty());
    }
}

}  // namespace
}  // namespace pelorin::test

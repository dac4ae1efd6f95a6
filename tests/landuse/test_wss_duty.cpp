// The water-supply duty update and zone map on packages laid out by hand:
// the cycle entry and its next change, the duty factors in force with
// their listing line, the step means of the tables, and the served areas,
// cell shares and duty fractions.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "landuse/lup1_fixture.hpp"

namespace pelorin::test {
namespace test_wss_duty_test {

constexpr double NONE = 1.0e30;

class WssDuty : public LandUseFixture {
protected:
    // One system over a 2 x 2 grid (cells of 50), two land-use types, one
    // Q column (no points) with the given table, the cycle by time.
    void lay_out(std::vector<double> cycle, std::vector<float> duty) {
        w = WaterSupplyPackage{};
        w.NWSS = 1;
        w.NTLUC = 2;
        w.NINDXWSS = 1;
        w.NCYWSS = static_cast<int>(cycle.size());
        w.CYCTIMWSS = std::move(cycle);
        w.DUTYFACT = std::move(duty);
        w.DUTYFAC.assign(2, 0.0f);
        w.DUTYFRAC.assign(2, 0.0f);
        w.AREATOT.assign(2, 0.0f);
        w.INDXWSS.assign(4, 1);
        w.FTOTLUC.assign(8, 0.0f);
        w.NEN = {0};
        w.NWSSTIM = 2;
        w.TWSS = {0.0, 100.0};
        w.QWSST = {0.0f, 100.0f};
        w.QWSS.assign(1, 0.0f);
        next.fill(NONE);
    }
    void update(double totim, int kper = 1, double delt = 1.0) {
        s.TOTIM = totim;
        s.KPER = kper;
        s.DELT = delt;
        WSS_UPDATE_DUTY(s, w, next);
    }
    WaterSupplyPackage w;
    std::array<double, 10> next{};
};

// Entries 2, 5, 10 (cycle length 10) by time, and 2, 3 by period; with
// ITHTWSS 1 and TMIN 0.01 the next end of an entry.
TEST_F(WssDuty, CycleEntriesAndNextChanges) {
    struct Case {
        bool by_period;
        double totim;
        int kper;
        int entry;
        double next_change;   // NONE: slot 3 not written
    };
    const std::vector<Case> cases = {
        {false, 1.0, 1, 1, NONE},   {false, 2.0, 1, 1, NONE},    {false, 3.0, 1, 2, NONE},
        {false, 7.0, 1, 3, NONE},   {false, 12.0, 1, 1, NONE},   {false, 12.5, 1, 2, NONE},
        {false, 3.0, 1, 2, 5.0},    {false, 4.995, 1, 2, 10.0},  {false, 9.999, 1, 3, 12.0},
        {false, 10.0, 1, 1, 12.0},  {false, 11.999, 1, 1, 15.0},
        {true, 5.0, 1, 1, NONE},    {true, 5.0, 2, 1, NONE},     {true, 5.0, 3, 2, NONE},
        {true, 5.0, 4, 1, NONE},    {true, 5.0, 6, 2, NONE},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE("case " + std::to_string(i + 1));
        // Duty factor of type 1 = the entry number, so the factor in force shows it.
        if (c.by_period) {
            lay_out({}, {1, 2, 0, 0});
            w.WSS_CYCLE_BY_PERIOD_FLAG = 1;
            w.NCYWSS = 2;
            w.ICYCTIMWSS = {2, 3};
        } else {
            lay_out({2.0, 5.0, 10.0}, {1, 2, 3, 0, 0, 0});
            w.ITHTWSS = c.next_change == NONE ? 0 : 1;
        }
        s.TMIN = 0.01;
        update(c.totim, c.kper);
        EXPECT_EQ(w.WSS_CYCLE_INDEX, c.entry);
        EXPECT_EQ(w.DUTYFAC[0], static_cast<float>(c.entry));
        EXPECT_DOUBLE_EQ(next[2], c.next_change);
    }
}

// The first update sets the factors in force and prints the line with the
// entry; an update that leaves them prints nothing and clears the flag; a
// factor that is not a number counts as changed every time.
TEST_F(WssDuty, DutyFactorsInForceAndTheirLine) {
    lay_out({5.0, 10.0}, {1, 2, 3, 4});
    update(1.0);
    EXPECT_EQ(w.DUTYFAC, (std::vector<float>{1.0f, 3.0f}));
    EXPECT_EQ(w.WSS_DUTY_CHANGED_FLAG, 1);
    update(2.0);
    EXPECT_EQ(w.WSS_DUTY_CHANGED_FLAG, 0);
    update(6.0);
    EXPECT_EQ(w.DUTYFAC, (std::vector<float>{2.0f, 4.0f}));
    EXPECT_EQ(w.WSS_DUTY_CHANGED_FLAG, 1);
    EXPECT_EQ(listing_lines_with("DUTY FACTORS UPDATED"),
              (std::vector<std::string>{"** DUTY FACTORS UPDATED**  1", "** DUTY FACTORS UPDATED**  2"}));

    lay_out({5.0}, {std::numeric_limits<float>::quiet_NaN(), 1.0f});
    update(1.0);
    update(2.0);
    EXPECT_EQ(w.WSS_DUTY_CHANGED_FLAG, 1);
}

// Step means against the trapezoid integral of the table, by hand.
TEST_F(WssDuty, StepMeansOfTheTables) {
    struct Case {
        const char* what;
        std::vector<double> times;
        std::vector<float> values;
        int mode, iss;
        double totim, delt;
        float mean;
        double next_flows;
    };
    const std::vector<Case> cases = {
        // (0 + 25) / 2 over the step 0..25 of the line 0 -> 100.
        {"linear, one interval", {0, 100}, {0, 100}, 0, 0, 25.0, 25.0, 12.5f, 100.0},
        // 50..75 crosses the point 60 of the table 0, 60, 120 at 0, 60, 100:
        // values 50 at 50, 60 at 60, 82.5 at 75, so
        // ((50 + 60) / 2 * 10 + (60 + 82.5) / 2 * 15) / 25 = 64.75.
        {"linear across a table point", {0, 60, 100}, {0, 60, 120}, 0, 0, 75.0, 25.0, 64.75f, 100.0},
        // Mode 2: each end takes the value opening its interval: both 0.
        {"step function within one interval", {0, 100}, {0, 100}, 2, 0, 25.0, 25.0, 0.0f, 100.0},
        // A steady period takes the first row and leaves the next time.
        {"steady period", {0, 100}, {40, 100}, 0, 1, 25.0, 25.0, 40.0f, NONE},
        // The step ends on a table time: the next change is the one after.
        {"the step ends on a table time", {0, 25, 100}, {0, 25, 100}, 0, 0, 25.0, 25.0, 12.5f, 100.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        lay_out({10.0}, {1, 3});
        w.NWSSTIM = static_cast<int>(c.times.size());
        w.TWSS = c.times;
        w.QWSST = c.values;
        w.ITHTWSS = c.mode;
        s.ISS = c.iss;
        s.TMIN = 0.01;
        update(c.totim, 1, c.delt);
        EXPECT_FLOAT_EQ(w.QWSS[0], c.mean);
        EXPECT_DOUBLE_EQ(next[5], c.next_flows);
    }
}

// The served areas and duty fractions from the fractions in force.
TEST_F(WssDuty, ServedAreasSharesAndDutyFractions) {
    // Cells of 10 x 5 = 50 (the fixture's grid).
    struct Case {
        const char* what;
        std::vector<float> fractions;     // 4 cells of type 1, then of type 2
        std::vector<std::int32_t> zones;  // 4 cells per zone array
        std::vector<float> duty, indoor;  // per type; indoor empty: no indoor factors
        std::vector<float> area;          // AREATOT per type
        std::vector<float> fraction, indoor_fraction;
    };
    const std::vector<Case> cases = {
        {"equal areas, factors 1 and 3", {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f}, {1, 1, 1, 1},
         {1, 3}, {}, {100, 100}, {0.25f, 0.75f}, {}},
        {"indoor factors share the system's water", {1, 1, 0, 0, 0, 0, 1, 1}, {1, 1, 1, 1},
         {1, 1}, {1, 1}, {100, 100}, {0.25f, 0.25f}, {0.25f, 0.25f}},
        {"a cell in two zone arrays of one system counts twice", {1, 0, 0, 0, 0, 1, 0, 0}, {1, 1, 0, 0, 1, 0, 0, 0},
         {1, 1}, {}, {100, 50}, {2.0f / 3.0f, 1.0f / 3.0f}, {}},
        {"factors of 0 keep fractions of 0", {1, 1, 1, 1, 0, 0, 0, 0}, {1, 1, 1, 1}, {0, 0}, {}, {200, 0},
         {0, 0}, {}},
        {"no served cell keeps fractions of 0", {1, 1, 1, 1, 0, 0, 0, 0}, {0, -1, 0, 0}, {1, 3}, {}, {0, 0},
         {0, 0}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        lay_out({10.0}, {1, 3});
        w.NINDXWSS = static_cast<int>(c.zones.size() / 4);
        w.INDXWSS = c.zones;
        w.FTOTLUC.assign(8 * c.zones.size() / 4, -1.0f);
        w.DUTYFAC = c.duty;
        if (!c.indoor.empty()) {
            w.ILOSWSSD = 1;
            w.DUTYFACI = c.indoor;
            w.DUTYFRACI.assign(2, 0.0f);
        }
        WSS_CHECK_ZONES(s, w, c.fractions);
        EXPECT_EQ(w.AREATOT, c.area);
        for (std::size_t u = 0; u < 2; ++u) {
            EXPECT_FLOAT_EQ(w.DUTYFRAC[u], c.fraction[u]) << u;
            if (!c.indoor.empty()) EXPECT_FLOAT_EQ(w.DUTYFRACI[u], c.indoor_fraction[u]) << u;
        }
    }
    // Cell shares: cell 1 of type 1 holds 50 of the 100 served in the first
    // case; a cell outside every system keeps what it held.
    lay_out({10.0}, {1, 3});
    w.INDXWSS = {1, 1, 0, 0};
    w.FTOTLUC.assign(8, -1.0f);
    w.DUTYFAC = {1, 3};
    WSS_CHECK_ZONES(s, w, std::vector<float>{0.5f, 0.5f, 0.5f, 0.5f, 1, 1, 1, 1});
    EXPECT_EQ(w.FTOTLUC, (std::vector<float>{0.5f, 0.5f, -1, -1, 0.5f, 0.5f, -1, -1}));

    // A zone entry of NWSS + 1 stops at the check.
    w.INDXWSS = {1, 2, 0, 0};
    const StopOutcome out = run_until_stop([&] { WSS_CHECK_ZONES(s, w, std::vector<float>(8, 0.5f)); });
    ASSERT_TRUE(out.stopped);
    EXPECT_EQ(out.status, 1);
    // Zone arrays laid out without a file have no place to name.
    EXPECT_NE(out.console.find(" INDXWSS > NWSS\n"), std::string::npos) << out.console;
}

// Through the land-use advance: a duty factor that changes in a step
// without a property update still rebuilds the served areas from the
// fractions in force and says so; a step with no change keeps them. Two
// types at 0.5 each, step-wise records at 0 and 100; a cycle of entries
// ending at 30 and 60 with duty factors 1, 3 and then 2, 4.
TEST_F(WssDuty, AdvanceRebuildsTheServedAreasWhenADutyFactorChanges) {
    const std::string land_use = fixed_fields({"2", "0", "1", "0", "0"}) +
                                 fixed_fields({"0", "0", "0", "0", "0", "0", "0", "0", "0"}) + "\n";
    const std::string water = fixed_fields({"1", "0", "1", "2", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0"}) +
                              "CONSTANT 1\n30 60\n1 2\n3 4\n0\nINTERNAL 1.0 (FREE) -1\n0\nCONSTANT 7.0\n";
    define_and_read(land_use + water + time_record("0.", 1, 1, {"0.5", "0.5"}) +
                    time_record("100.", 1, 1, {"1.0", "0.0"}));
    const WaterSupplyPackage& v = p.wss;
    struct Step {
        double totim;
        std::vector<float> duty_fraction;
        std::size_t duty_lines, wss_lines, property_lines;   // listing lines so far
    };
    const std::vector<Step> steps = {
        {25.0, {0.25f, 0.75f}, 1, 1, 1},              // first step: the record read updates the properties
        {50.0, {1.0f / 3.0f, 2.0f / 3.0f}, 2, 2, 1},  // entry 2: no record, no property update
        {55.0, {1.0f / 3.0f, 2.0f / 3.0f}, 2, 2, 1},  // nothing changed
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.totim);
        advance(step.totim);
        EXPECT_EQ(v.AREATOT, (std::vector<float>{100.0f, 100.0f}));
        EXPECT_FLOAT_EQ(v.DUTYFRAC[0], step.duty_fraction[0]);
        EXPECT_FLOAT_EQ(v.DUTYFRAC[1], step.duty_fraction[1]);
        EXPECT_EQ(listing_lines_with("** DUTY FACTORS UPDATED**").size(), step.duty_lines);
        EXPECT_EQ(listing_lines_with(" ** WSS CALCULATIONS UPDATED **").size(), step.wss_lines);
        EXPECT_EQ(listing_lines_with("** ALL LAND USE PARAMATERS UPDATED **").size(), step.property_lines);
    }
    EXPECT_EQ(listing_lines_with("** DUTY FACTORS UPDATED**").back(), "** DUTY FACTORS UPDATED**  2");
}

}  // namespace test_wss_duty_test
}  // namespace pelorin::test

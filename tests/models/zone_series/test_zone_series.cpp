// Zonal recharge and evapotranspiration series on the transient row model R
// (column 1 fixed, ten active cells of 10 by 10). Records (0, 10, 1.0, r) and
// (10, 20, 2.0, r') with r = 0.001 and r' = 0.002; steps ending at 5, 10, 15.
// A step takes the record in hand at its start.
//   Recharge: base 0.0005 on every column (0.05 a cell), zone 0 at columns 1
//   and 2, zone 1 elsewhere: nine cells of zone 1 and column 2 of zone 0.
//     steps 1, 2: 9 (0.05 + 0.1) + 0.05 = 1.4; step 3: 9 (0.05 + 0.4) + 0.05 = 4.1.
//   ET: every column in zone 1, surface 90 far below the heads, crop
//   coefficient 0.5: steps 1, 2: 10 x 0.1 x 0.5 = 0.5; step 3: 10 x 0.4 x 0.5
//   = 2.0; with the crop flag 2 the coefficients are not applied: 1.0, 4.0.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/flow_model_run.hpp"
#include "support/listing_check.hpp"
#include "support/test_support.hpp"

namespace pelorin::test {
namespace zone_series_test {

struct SeriesRun {
    RunResult result;
    std::vector<std::string> listing;
    std::vector<BudgetTable> tables;
};

SeriesRun run_model(const TempDir& dir, const std::string& name_file) {
    SeriesRun r;
    r.result = run_program(dir.path(), {"3", name_file});
    r.listing = trimmed_lines(dir / "r.lst");
    r.tables = budget_tables(r.listing);
    return r;
}

// The run of the fixture with the series file `file` holding `series`.
SeriesRun run_with_series(const std::string& file, const char* series, const std::string& name_file) {
    TempDir dir;
    copy_fixture("tests/models/zone_series", dir.path());
    write_text(dir / file, series);
    return run_model(dir, name_file);
}

// Rate in (recharge) or out (ET) of the term in every budget table.
std::vector<double> rates(const SeriesRun& r, const std::string& label, bool in) {
    std::vector<double> out;
    for (const BudgetTable& t : r.tables) {
        const BudgetTableTerm* term = t.term(label);
        out.push_back(term == nullptr ? -1.0 : (in ? term->rate_in : term->rate_out));
    }
    return out;
}

int count_lines(const std::vector<std::string>& lines, const std::string& line) {
    int n = 0;
    for (const auto& l : lines) n += l == line ? 1 : 0;
    return n;
}

void expect_rates(const std::vector<double>& got, const std::vector<double>& want, const char* what) {
    ASSERT_EQ(got.size(), want.size()) << what;
    for (std::size_t k = 0; k < want.size(); ++k) EXPECT_NEAR(got[k], want[k], 1e-4) << what << " table " << k;
}

const std::string RECHARGE = "        RECHARGE";
const std::string ET = "              ET";

const std::string RECHARGE_RECORD = "          *** READING NEXT ZONAL-RECHARGE VALUES***";
const std::string RECHARGE_COLUMNS = "    TSTART           TEND       FACTR      ZNRCH FOR ALL ZONES";
const std::string RECHARGE_UPDATED = " ** RECHARGE UPDATED FROM ZONAL VALUES **";

// Each step takes the record in hand at its start: a step that ends on the
// record end keeps the first record, and so does a step that runs over it
// (records to 3, steps to 5); the next step takes up the second record. A
// step over two record ends (records to 1, 2 and 20) moves on by one
// record: the record of 1 to 2 is applied in step 2, that of 2 to 20 in
// step 3: 9 (0.05 + 0.3) + 0.05 = 3.2 in step 2. Every record is read when
// the one before it has ended, one per step, and written in the next step.
TEST(ZoneSeriesModel, RechargeTakesTheRecordInHandAtEachStepStart) {
    struct Case {
        const char* what;
        const char* series;
        std::vector<double> recharge;
        std::vector<std::string> records;  // as the listing echoes them
    };
    const Case cases[] = {
        {"steps ending on the record end",
         "0.0 10.0 1.0 0.001\n10.0 20.0\n  2.0 0.002\n",
         {1.4, 1.4, 4.1},
         {" 0.00000      10.0000       1.00      0.100E-02", " 10.0000      20.0000       2.00      0.200E-02"}},
        {"a step over the record end",
         "0.0 3.0 1.0 0.001\n3.0 20.0 2.0 0.002\n",
         {1.4, 4.1, 4.1},
         {" 0.00000      3.00000       1.00      0.100E-02", " 3.00000      20.0000       2.00      0.200E-02"}},
        {"a step over two record ends",
         "0.0 1.0 1.0 0.001\n1.0 2.0 1.0 0.003\n2.0 20.0 2.0 0.002\n",
         {1.4, 3.2, 4.1},
         {" 0.00000      1.00000       1.00      0.100E-02", " 1.00000      2.00000       1.00      0.300E-02",
          " 2.00000      20.0000       2.00      0.200E-02"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const SeriesRun r = run_with_series("z.rts", c.series, "rch.nam");
        ASSERT_EQ(r.result.exit_status, 0) << r.result.console;
        expect_rates(rates(r, RECHARGE, true), c.recharge, "recharge");
        // Each record is read once and written once, after it is read.
        const int records = static_cast<int>(c.records.size());
        EXPECT_EQ(count_lines(r.listing, RECHARGE_UPDATED), records) << joined(r.listing);
        EXPECT_EQ(count_lines(r.listing, RECHARGE_RECORD), records);
        std::vector<std::vector<std::string>> blocks = {{RECHARGE_RECORD, RECHARGE_COLUMNS, c.records[0], RECHARGE_UPDATED}};
        for (std::size_t k = 1; k < c.records.size(); ++k) {
            blocks.push_back({RECHARGE_RECORD, RECHARGE_COLUMNS, c.records[k]});
            blocks.push_back({RECHARGE_UPDATED});
        }
        EXPECT_TRUE(has_blocks_in_order(r.listing, blocks)) << joined(r.listing);
    }
}

TEST(ZoneSeriesModel, RecordStartingAfterTheFirstStepZeroesTheZonesFirst) {
    TempDir dir;
    copy_fixture("tests/models/zone_series", dir.path());
    write_text(dir / "z.rts", "7.0 20.0 1.0 0.001\n");
    const SeriesRun r = run_model(dir, "rch.nam");
    ASSERT_EQ(r.result.exit_status, 0) << r.result.console;
    // Step 1 (to 5): only the base, 10 x 0.05; then the record: 1.4.
    expect_rates(rates(r, RECHARGE, true), {0.5, 1.4, 1.4}, "recharge");
    EXPECT_TRUE(has_blocks_in_order(r.listing, {{" ** ZERO RECHARGE APPLIED TO ZONES **"},
                                                {" ** RECHARGE UPDATED FROM ZONAL VALUES **"}}))
        << joined(r.listing);
}

TEST(ZoneSeriesModel, EvapotranspirationWithAndWithoutTheCropCoefficients) {
    struct Case {
        const char* what;
        const char* crop_flag;
        std::vector<double> et;
    };
    const Case cases[] = {
        {"crop coefficients applied", "1", {0.5, 0.5, 2.0}},
        {"crop coefficients read, not applied", "2", {1.0, 1.0, 4.0}},
    };
    for (const Case& c : cases) {
        TempDir dir;
        copy_fixture("tests/models/zone_series", dir.path());
        replace_in_file(dir / "r.evt", "         1         0         1         0         0         1",
                        std::string("         1         0         1         0         0         ") + c.crop_flag);
        const SeriesRun r = run_model(dir, "evt.nam");
        ASSERT_EQ(r.result.exit_status, 0) << c.what << r.result.console;
        expect_rates(rates(r, ET, false), c.et, c.what);
        EXPECT_EQ(count_lines(r.listing, " **- ET UPDATED FROM ZONAL VALUES -**"), 2) << c.what;
        EXPECT_EQ(count_lines(r.listing, "          ***- READING NEXT ZONAL-ET VALUES -***"), 2) << c.what;
    }
}

// The ET series moves through its records as the recharge series does: a
// step over the record end keeps the first record (0.5) and the next step
// takes up the second (2.0); over two record ends the record of 1 to 2
// (rate 0.003: 10 x 0.3 x 0.5 = 1.5) is applied in step 2.
TEST(ZoneSeriesModel, EvapotranspirationTakesTheRecordInHandAtEachStepStart) {
    struct Case {
        const char* what;
        const char* series;
        std::vector<double> et;
        int updates;  // records written
    };
    const Case cases[] = {
        {"a step over the record end", "0.0 3.0 1.0 0.001\n3.0 20.0 2.0 0.002\n", {0.5, 2.0, 2.0}, 2},
        {"a step over two record ends", "0.0 1.0 1.0 0.001\n1.0 2.0 1.0 0.003\n2.0 20.0 2.0 0.002\n", {0.5, 1.5, 2.0}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const SeriesRun r = run_with_series("z.ets", c.series, "evt.nam");
        ASSERT_EQ(r.result.exit_status, 0) << r.result.console;
        expect_rates(rates(r, ET, false), c.et, "ET");
        EXPECT_EQ(count_lines(r.listing, " **- ET UPDATED FROM ZONAL VALUES -**"), c.updates)
            << joined(r.listing);
    }
}

TEST(ZoneSeriesModel, AdaptiveStepsEndExactlyOnTheSeriesTime) {
    // DELT 3 growing by 1.5: steps end at 3 and 7.5; the next, 6.75 long,
    // is cut at the end of the first record, 10; then 13.75 and 15.
    TempDir dir;
    copy_fixture("tests/models/zone_series", dir.path());
    const SeriesRun r = run_model(dir, "ato.nam");
    ASSERT_EQ(r.result.exit_status, 0) << r.result.console;
    const auto heads = read_layer_arrays(dir / "r.hds", false);
    std::vector<float> ends;
    for (const auto& h : heads) ends.push_back(h.totim);
    EXPECT_EQ(ends, (std::vector<float>{3.0f, 7.5f, 10.0f, 13.75f, 15.0f}));
    expect_rates(rates(r, RECHARGE, true), {1.4, 1.4, 1.4, 4.1, 4.1}, "recharge");
}

TEST(ZoneSeriesModel, SeriesEndingBeforeTheLastStepStopsTheRun) {
    TempDir dir;
    copy_fixture("tests/models/zone_series", dir.path());
    write_text(dir / "z.rts", "0.0 10.0 1.0 0.001\n");
    const SeriesRun r = run_model(dir, "rch.nam");
    EXPECT_EQ(r.result.exit_status, 1);
    EXPECT_NE(r.result.console.find("Error: End of the file"), std::string::npos) << r.result.console;
}

}  // namespace zone_series_test
}  // namespace pelorin::test

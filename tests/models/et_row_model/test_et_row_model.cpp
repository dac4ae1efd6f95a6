// Evapotranspiration on the row model R (column 1 held at 100, T = 100,
// cells 10 by 10, so the ten faces from column 1 to column 11 conduct 10 in
// series): only column 11 has a maximum rate, 0.1 per unit area = R = 10.
// An outflow Q at column 11 gives h11 = 100 - Q / 10.
//   surface 90: h11 = 99 stays above the surface: Q = R = 10.
//   surface 100.5, extinction depth 2: on the ramp's linear middle branch
//     F = (x - 0.5) c + 0.5 with x = (h11 - 98.5) / 2 and c = 1.002024...;
//     with h11 = 100 - F this gives F (1 + c/2) = 0.5 + c/4, so F = 0.5
//     exactly: Q = 5, h11 = 99.5. The linear segment of the segments
//     package gives Q = R (1 - (100.5 - h11) / 2), the same 5.
//   surface 120: h11 = 100 is 20 below it, deeper than the extinction depth: 0.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/flow_model_run.hpp"
#include "support/listing_check.hpp"
#include "support/test_support.hpp"

namespace pelorin::test {
namespace et_row_model_test {

// Budget terms and cell-by-cell records are matched by exact equality with these labels, so the
// leading blanks count: each label is 16 characters wide with its text at the right, as is the
// constant-head label used further down.
const std::string ET = "              ET";
const std::string SEGMENTS = "     ET SEGMENTS";

// Holds the listing as lines in memory, so it can still be read after another run in the same
// directory or once the directory is gone.
struct EtRun {
    RunResult result;
    std::vector<std::string> listing;
};

// Both name files list to r.lst, so the listing is read straight after the run, before a second
// run can replace it. The exit status is left to the caller, since the input-error cases need the
// listing of a run that stopped.
EtRun run_model(const TempDir& dir, const std::string& name_file) {
    EtRun r;
    r.result = run_program(dir.path(), {"3", name_file});
    r.listing = trimmed_lines(dir / "r.lst");
    return r;
}

// The term of the run's one budget table; none when the run has another
// number of tables or the table lacks the term.
std::optional<BudgetTableTerm> only_term(const EtRun& r, const std::string& label) {
    const auto tables = budget_tables(r.listing);
    // The size is tested first, so tables[0] exists when term() is called; term() gives a null
    // pointer for a label the table lacks. The term is returned by value because the tables go out
    // of scope here.
    if (tables.size() != 1u || tables[0].term(label) == nullptr) return std::nullopt;
    return *tables[0].term(label);
}

// Each case edits the surface elevation alone, runs the model and checks the same outflow in three
// places: the ET term of the budget, the inflow at the fixed head and the saved record.
TEST(EtRowModel, TheRampGivesTheFullRateHalfOfItOrNothing) {
    struct Case {
        const char* what;
        const char* package;  // "evt" or "et2"
        const char* surface;
        // A tolerance of 0.0 asks for exactly zero outflow, in the budget and in the record, when
        // the head lies below the extinction depth.
        double et_out, tolerance;
    };
    const Case cases[] = {
        {"head above the surface", "evt", "90.0", 10.0, 1e-4},
        {"ramp, middle branch", "evt", "100.5", 5.0, 1e-4},
        {"below the extinction depth", "evt", "120.0", 0.0, 0.0},
        {"one linear segment", "et2", "100.5", 5.0, 1e-4},
        {"segments, head above the surface", "et2", "90.0", 10.0, 1e-4},
        {"segments, below the extinction depth", "et2", "120.0", 0.0, 0.0},
    };
    for (const Case& c : cases) {
        TempDir dir;
        copy_fixture("tests/models/et_row_model", dir.path());
        const bool segments = std::string(c.package) == "et2";
        const auto file = dir / (segments ? "r.et2" : "r.evt");
        // The two input files start from different surfaces, 90.0 and 100.5, so the text to
        // replace depends on the package. Where a case asks for the value already there, only the
        // spacing changes.
        replace_in_file(file, segments ? "CONSTANT     100.5" : "CONSTANT      90.0",
                        std::string("CONSTANT ") + c.surface);
        // The name file chooses the package, and it has to agree with the input file edited above,
        // or the run would keep the fixture's surface.
        const EtRun r = run_model(dir, segments ? "et2.nam" : "evt.nam");
        ASSERT_EQ(r.result.exit_status, 0) << c.what << r.result.console;
        const auto et = only_term(r, segments ? SEGMENTS : ET);
        ASSERT_TRUE(et.has_value()) << c.what << joined(r.listing);
        EXPECT_NEAR(et->rate_out, c.et_out, c.tolerance) << c.what;
        // One number serves for both the rate and the cumulative volume, which agree only because
        // the simulated time comes to one unit: a rate of 5 gives a volume of 5.
        EXPECT_NEAR(et->cumulative_out, c.et_out, c.tolerance) << c.what;
        EXPECT_EQ(et->rate_in, 0.0) << c.what;
        EXPECT_EQ(et->cumulative_in, 0.0) << c.what;
        const auto fixed = only_term(r, "   CONSTANT HEAD");
        ASSERT_TRUE(fixed.has_value());
        // What leaves at column 11 must enter at the fixed head of column 1, so an ET outflow of 5
        // needs an inflow of 5 there.
        EXPECT_NEAR(fixed->rate_in, c.et_out, 1e-3) << c.what;
        // The full record: the flow at column 11 alone.
        const auto records = read_cell_by_cell(dir / "r.cbb", false, true);
        // Points into records, which must therefore outlive it; it stays null when no record has
        // the label.
        const CbbRecord* rec = nullptr;
        for (const CbbRecord& x : records)
            if (x.label == (segments ? SEGMENTS : ET)) rec = &x;
        ASSERT_NE(rec, nullptr) << c.what;
        EXPECT_EQ(rec->nlay, 1);
        ASSERT_EQ(rec->values.size(), 11u);
        // Columns count from 1 and the values from 0, so column 11 is values[10]. The first ten
        // have a maximum rate of zero and must be exactly zero.
        for (int j = 1; j <= 10; ++j) EXPECT_EQ(rec->values[static_cast<std::size_t>(j - 1)], 0.0f) << c.what << j;
        // Flow out of the cell is negative in the record while the budget lists it as a positive
        // outflow: 5 in the table is -5 here.
        EXPECT_NEAR(rec->values[10], -c.et_out, c.tolerance) << c.what;
    }
}

TEST(EtRowModel, ListingEchoesTheDefineAndPeriodInput) {
    TempDir dir;
    copy_fixture("tests/models/et_row_model", dir.path());
    const EtRun evt = run_model(dir, "evt.nam");
    ASSERT_EQ(evt.result.exit_status, 0) << evt.result.console;
    EXPECT_TRUE(has_blocks_in_order(
        evt.listing, {{"", " EVT1 -- EVAPOTRANSPIRATION PACKAGE, VERSION 1, 9/1/87 INPUT READ FROM UNIT 22"},
                      {"", "          FLAG FOR READING CROP COEFF......(ICCEVT) =          0"},
                      {" OPTION 1 -- EVAPOTRANSPIRATION FROM TOP LAYER OF GROUNDWATER SYSTEM",
                       " CELL-BY-CELL FLOW TERMS WILL BE SAVED ON UNIT 40",
                       "         33 ELEMENTS OF X ARRAY USED FOR EVAPOTRANSPIRATION"}}))
        << joined(evt.listing);
    // Runs in the same directory as the plain package; the first listing is already held in evt.
    const EtRun et2 = run_model(dir, "et2.nam");
    ASSERT_EQ(et2.result.exit_status, 0) << et2.result.console;
    // The package is announced twice in different words, and the second title has to come after
    // the option lines, so one title alone does not pass.
    EXPECT_TRUE(has_blocks_in_order(
        et2.listing, {{"", " ET2 -- EVAPOTRANSPIRATION SEGMENTS PACKAGE, VERSION 1, 5/2/2000",
                       "         INPUT READ FROM UNIT   23"},
                      {" OPTION 1 -- EVAPOTRANSPIRATION FROM TOP LAYER",
                       " CELL-BY-CELL FLOW TERMS WILL BE SAVED ON UNIT 40", " No named parameters",
                       " EVAPOTRANSPIRATION RATE FUNCTION IS LINEAR", "         11 ELEMENTS IN IR ARRAY ARE USED BY ETS"},
                      {"0ET2  -- EVAPOTRANSPIRATION SEGMENTS PACKAGE, VERSION 2.3, 5/05/05 INPUT READ FROM UNIT 23",
                       ""}}))
        << joined(et2.listing);
}

// ICBCFL 2 (compact budget): the plain package still writes the full
// record; the segments package writes its compact areal record, type 4 for
// option 1 and type 3 with the layer of every column's ET cell for option 3.
TEST(EtRowModel, CompactRecords) {
    struct Case {
        const char* what;
        const char* name_file;
        // An empty option_from means the fixture's option 1 is kept.
        const char* option_from;
        const char* option_to;
        const std::string label;
        // A negative nlay marks a compact record. The type is compared only then, so the 0 given
        // for the plain package is never checked.
        int nlay, type;
        float flow;  // at column 11: surface 90 for the plain package, 100.5 for the segments
    };
    const Case cases[] = {
        {"plain, full record", "evt.nam", "", "", ET, 1, 0, -10.0f},
        {"segments, option 1", "et2.nam", "", "", SEGMENTS, -1, 4, -5.0f},
        {"segments, option 3", "et2.nam", "         1        40         0         1",
         "         3        40         0         1", SEGMENTS, -1, 3, -5.0f},
    };
    for (const Case& c : cases) {
        TempDir dir;
        copy_fixture("tests/models/et_row_model", dir.path());
        replace_in_file(dir / "r.oc", "PERIOD 1 STEP 1", "COMPACT BUDGET\nPERIOD 1 STEP 1");
        // Tests the first character, so the edit is skipped for an empty string. For option 3 only
        // the first number of the line changes.
        if (*c.option_from) replace_in_file(dir / "r.et2", c.option_from, c.option_to);
        const EtRun r = run_model(dir, c.name_file);
        ASSERT_EQ(r.result.exit_status, 0) << c.what << r.result.console;
        const auto records = read_cell_by_cell(dir / "r.cbb", false, true);
        const CbbRecord* rec = nullptr;
        for (const CbbRecord& x : records)
            if (x.label == c.label) rec = &x;
        ASSERT_NE(rec, nullptr) << c.what;
        EXPECT_EQ(rec->nlay, c.nlay) << c.what;
        if (c.nlay < 0) EXPECT_EQ(rec->type, c.type) << c.what;
        // Stops the case on a wrong size, before values[10] is read.
        ASSERT_EQ(rec->values.size(), 11u) << c.what;
        EXPECT_NEAR(rec->values[10], c.flow, 1e-4) << c.what;
        // The model has a single layer, so the layer indicator is 1 for all 11 columns.
        if (c.type == 3) EXPECT_EQ(rec->indicator, std::vector<int>(11, 1)) << c.what;
    }
}

// The absence of a record alone would also fit a run without the package, so the budget table must
// still hold its term.
TEST(EtRowModel, SegmentsWriteNoRecordForFlagThree) {
    TempDir dir;
    copy_fixture("tests/models/et_row_model", dir.path());
    // Replaces the whole output control file with the numeric form, whose last number is the flag
    // 3.
    write_text(dir / "r.oc", "         0         0         0         0\n        -1         0         1         3\n");
    const EtRun r = run_model(dir, "et2.nam");
    ASSERT_EQ(r.result.exit_status, 0) << r.result.console;
    for (const CbbRecord& x : read_cell_by_cell(dir / "r.cbb", false, true)) EXPECT_NE(x.label, SEGMENTS);
    ASSERT_TRUE(only_term(r, SEGMENTS).has_value()) << joined(r.listing);
}

// Every case spoils one input and expects exit status 1 together with a message naming the file
// and line, so an edit that adds or removes lines also changes the expected line number.
TEST(EtRowModel, InputErrorsStopTheRun) {
    struct Case {
        const char* what;
        const char* name_file;
        const char* file;
        const char* from;
        const char* to;
        // Left empty for the layer-index case alone, which needs one more edit and has its own
        // message in the loop.
        std::vector<std::string> message;
    };
    const Case cases[] = {
        {"plain, option 4", "evt.nam", "r.evt", "         1        40         0", "         4        40         0",
         {" File r.evt, line 1: ILLEGAL ET OPTION CODE. SIMULATION ABORTING"}},
        {"segments, option 0", "et2.nam", "r.et2", "         1        40         0         1",
         "         0        40         0         1", {" File r.et2, line 2: ILLEGAL ET OPTION CODE. SIMULATION ABORTING"}},
        {"no segment", "et2.nam", "r.et2", "         1        40         0         1",
         "         1        40         0         0",
         {" File r.et2, line 2: ERROR: EVAPOTRANSPIRATION RATE FUNCTION MUST CONTAIN AT LEAST ONE SEGMENT -- STOP "
          "EXECUTION (GWF1ETS1ALP)"}},
        {"parameter of another type", "et2.nam", "r.et2",
         "         1        40         0         1         0         0         0         0\n",
         "         1        40         1         1         0         0         0         0\nP1 RCH 1.0 1\nNONE ALL\n",
         {" File r.et2, line 4: Parameter type must be ETS"}},
        {"rates read with parameters", "et2.nam", "r.et2",
         "         1        40         0         1         0         0         0         0\n",
         "         1        40         1         1         0         0         0         0\nP1 ETS 1.0 1\nNONE ALL\n",
         {" File r.et2, line 5: Zones not available. Set NPETS=0"}},
        {"layer index out of range", "evt.nam", "r.evt", "         1        40         0         0         0         0\n",
         "         2        40         0         0         0         0\n", {}},
    };
    for (const Case& c : cases) {
        TempDir dir;
        copy_fixture("tests/models/et_row_model", dir.path());
        replace_in_file(dir / c.file, c.from, c.to);
        // Option 2 reads a layer for each column, which the fixture does not supply, so an array
        // is appended. Its constant 2 exceeds the single layer, and the first cell, row 1 and
        // column 1, is reported. This must follow the replacement, because it writes back the text
        // already edited.
        if (c.message.empty()) write_text(dir / "r.evt", read_text(dir / "r.evt") + "CONSTANT 2\n");
        const EtRun r = run_model(dir, c.name_file);
        // Does not end the case on a wrong status, so the listing is still searched for the
        // message.
        EXPECT_EQ(r.result.exit_status, 1) << c.what << r.result.console;
        // find_block gives the position of the match, where 0 is a valid one, hence the comparison
        // with >= 0.
        if (c.message.empty())
            EXPECT_GE(find_block(r.listing, {" File r.evt, line 7: EVT1 ET LAYER INDEX IEVT AT ROW       1, COLUMN       1: VALUE       2 IS OUTSIDE       1 TO NLAY(       1)"}), 0)
                << c.what << joined(r.listing);
        else
            EXPECT_GE(find_block(r.listing, c.message), 0) << c.what << joined(r.listing);
    }
}

}  // namespace et_row_model_test
}  // namespace pelorin::test

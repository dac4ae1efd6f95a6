// Output control: the keyword and numeric forms of the file and the default
// without one, as the step flags, IOFLG and the listing echo show them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "basic/oc.hpp"
#include "basic/slots.hpp"
#include "output_fixture.hpp"
#include "support/listing_check.hpp"

namespace pelorin::test {
namespace {

constexpr int OC_UNIT = 22;

// Fixture for the output-control reader. A test writes an input file, calls OC_READ_STATIC once
// for the header, then step() for each time step, and compares the flags, the IOFLG table and the
// listing. The header call must come first: it tells the keyword form from the numeric one and
// leaves the place of the first block in OC_NEXT_PERIOD and OC_NEXT_STEP. Steps must then run in
// ascending order, because a block is used up once a step has taken it.
class OcTest : public OutputTest {
protected:
    void SetUp() override {
        OutputTest::SetUp();
        make_model({3, 1, 2});
    }
    // The output-control file on unit 22, connected as the name file would.
    void oc_file(const std::string& text) {
        input_on(OC_UNIT, "oc.txt", text);
        s_.iunit(slots::OC) = OC_UNIT;
    }
    // Sets the time-step state before calling OC_READ_STEP, which compares it with the pending
    // block. A budget is also forced when kstp equals nstp or when converged is 0, so a test that
    // wants only the file's own requests passes a kstp below nstp and keeps the default.
    void step(int kper, int kstp, int nstp, int converged = 1) {
        s_.KPER = kper;
        s_.KSTP = kstp;
        s_.NSTP = nstp;
        s_.CONVERGED_FLAG = converged;
        OC_READ_STEP(s_);
    }
    // IOFLG column c, rows 1..NLAY+3.
    std::vector<int> column(int c) {
        // Columns 1 and 2 are the print switches for head and drawdown, 3 and 4 their save
        // switches, and 5 and 6 print and save of concentration in a transport run.
        std::vector<int> v;
        for (int row = 1; row <= s_.NLAY + 3; ++row) v.push_back(s_.ioflg(row, c));
        return v;
    }
    // In order: head or drawdown output, volumetric budget, cell-by-cell flow terms. The first is
    // shared by printing and saving, so which of them was requested shows only in the IOFLG
    // columns.
    std::vector<int> step_flags() const { return {s_.IHDDFL, s_.IBUDFL, s_.ICBCFL}; }
    // Take this count before a step and hand it to listing_from(), so that the comparison covers
    // just the lines written by that step.
    std::size_t lines_so_far() { return listing().size(); }
};

// Six entries are NLAY + 3 for the three-layer model of SetUp. A test that builds a model with
// another layer count has to spell out its own row lists.
const std::vector<int> ALL_ROWS = {1, 1, 1, 1, 1, 1};
const std::vector<int> NO_ROWS = {0, 0, 0, 0, 0, 0};

// ---------------------------------------------------------------- keyword form

TEST_F(OcTest, KeywordHeaderAndBlockEchoInOrder) {
    ASSERT_TRUE(fio::open(50, "heads.bin", fio::Form::Stream, fio::Status::Replace));  // from the name file
    // The lower-case "period" line and the blank line before it are deliberate: keywords are
    // accepted in either case, and a blank line ends neither the header nor the file.
    oc_file("HEAD PRINT FORMAT 12\nHEAD SAVE UNIT 50\n\nperiod 1 step 1\nPRINT HEAD\nSAVE HEAD\n"
            "PRINT BUDGET\nSAVE BUDGET\n");
    OC_READ_STATIC(s_);
    EXPECT_EQ(listing_from(), (std::vector<std::string>{
                                  "0OC -- OUTPUT CONTROL PACKAGE INPUT READ FROM UNIT 22",
                                  "",
                                  " OUTPUT CONTROL IS SPECIFIED ONLY AT TIME STEPS FOR WHICH OUTPUT IS DESIRED",
                                  " HEAD PRINT FORMAT CODE IS  12    DRAWDOWN PRINT FORMAT CODE IS   0",
                                  " HEADS WILL BE SAVED ON UNIT  50    DRAWDOWNS WILL BE SAVED ON UNIT   0",
                              }));
    EXPECT_EQ(s_.HEAD_PRINT_FORMAT, 12);
    EXPECT_EQ(s_.IHEDUN, 50);
    EXPECT_EQ(fio::connected_path(50), "heads.bin");  // nothing opened over it
    // The header has no end mark, so the reader goes on until it meets the first PERIOD line and
    // keeps the numbers of that line as the pending block for the steps to match.
    EXPECT_EQ(s_.OC_NEXT_PERIOD, 1);
    EXPECT_EQ(s_.OC_NEXT_STEP, 1);

    std::size_t at = lines_so_far();
    step(1, 1, 2);
    EXPECT_EQ(listing_from(at), (std::vector<std::string>{
                                    "0OC -- OUTPUT CONTROL PACKAGE INPUT READ FROM UNIT 22",
                                    "",
                                    " OUTPUT CONTROL FOR STRESS PERIOD       1   TIME STEP       1",
                                    "    PRINT HEAD FOR ALL LAYERS",
                                    "    SAVE HEAD FOR ALL LAYERS",
                                    "    PRINT BUDGET",
                                    "    SAVE BUDGET",
                                }));
    EXPECT_EQ(step_flags(), (std::vector<int>{1, 1, 1}));
    EXPECT_EQ(column(1), ALL_ROWS);
    EXPECT_EQ(column(2), NO_ROWS);
    EXPECT_EQ(column(3), ALL_ROWS);
    EXPECT_EQ(column(4), NO_ROWS);

    // No block for step 2: the flags and IOFLG are cleared, but the last step
    // of the period still gets its budget table.
    at = lines_so_far();
    step(1, 2, 2);
    EXPECT_EQ(listing_from(at), (std::vector<std::string>{
                                    "0OC -- OUTPUT CONTROL PACKAGE INPUT READ FROM UNIT 22",
                                    "",
                                    " NO OUTPUT CONTROL FOR STRESS PERIOD       1   TIME STEP       2",
                                }));
    // The budget flag is 1 although the file asks for nothing here, because step 2 of 2 ends the
    // period. The other two flags have no such rule and drop to 0.
    EXPECT_EQ(step_flags(), (std::vector<int>{0, 1, 0}));
    EXPECT_EQ(column(1), NO_ROWS);
    // With no further PERIOD line in the file, the pending period becomes 9999, which keeps later
    // steps from matching a block.
    EXPECT_EQ(s_.OC_NEXT_PERIOD, 9999);
}

TEST_F(OcTest, EmptyFileIsTheKeywordFormWithoutABlock) {
    // With no first line to read as numbers, the file counts as the keyword form. Step 1 of 2
    // therefore gets no output at all, and step 2 of 2 only the forced budget.
    oc_file("");
    OC_READ_STATIC(s_);
    EXPECT_EQ(listing_from(), (std::vector<std::string>{
                                  "0OC -- OUTPUT CONTROL PACKAGE INPUT READ FROM UNIT 22",
                                  "",
                                  " OUTPUT CONTROL IS SPECIFIED ONLY AT TIME STEPS FOR WHICH OUTPUT IS DESIRED",
                              }));
    step(1, 1, 2);
    EXPECT_EQ(step_flags(), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(listing_from().back(), " NO OUTPUT CONTROL FOR STRESS PERIOD       1   TIME STEP       1");
    step(1, 2, 2);
    EXPECT_EQ(step_flags(), (std::vector<int>{0, 1, 0}));
}

TEST_F(OcTest, CompactHeaderMakesSavedBudgetsCompact) {
    for (const bool compact : {true, false}) {
        fio::reset_for_tests();
        // Each pass starts from reset units, so the listing on unit 6 has to be opened again
        // before the reader writes to it. Replacing the file also keeps the lines of the previous
        // pass out of the comparison.
        ASSERT_TRUE(fio::open(6, listing_path(), fio::Form::Formatted, fio::Status::Replace));
        ASSERT_TRUE(fio::open(50, "heads.bin", fio::Form::Stream, fio::Status::Replace));
        oc_file(std::string(compact ? "COMPACT BUDGET\n" : "") +
                "HEAD PRINT FORMAT 12\nHEAD SAVE UNIT 50\nPERIOD 1 STEP 1\nSAVE BUDGET\n");
        OC_READ_STATIC(s_);
        const auto lines = listing_from();
        // The result of ">= 0" is compared with `compact`, so one expectation serves both passes:
        // the run of three lines must be present with the COMPACT line and absent without it.
        EXPECT_EQ(find_block(lines, {" COMPACT CELL-BY-CELL BUDGET FILES WILL BE WRITTEN",
                                     " HEAD PRINT FORMAT CODE IS  12    DRAWDOWN PRINT FORMAT CODE IS   0",
                                     " HEADS WILL BE SAVED ON UNIT  50    DRAWDOWNS WILL BE SAVED ON UNIT   0"}) >= 0,
                  compact);
        // Step 1 of 3 is neither the last nor unconverged, so no budget is forced and IBUDFL stays
        // 0. SAVE BUDGET then shows in ICBCFL alone, as 2 for compact and 1 for full files.
        step(1, 1, 3);
        EXPECT_EQ(s_.ICBCFL, compact ? 2 : 1);
        EXPECT_EQ(s_.IBUDFL, 0);
        EXPECT_EQ(s_.IHDDFL, 0);
    }
}

TEST_F(OcTest, LayerListsSelectRowsUntilAValueOutOfRange) {
    struct Case {
        const char* request;
        int column;
        std::vector<int> rows;  // IOFLG rows 1..6 of the column (NLAY 3)
        const char* echo;
    };
    // Reading a list stops at the first value that is no number from 1 to NLAY + 3, here 6. "3 99
    // 1" marks row 3, stops at 99 and never reaches 1. "0 2" and "7" stop before any row is taken,
    // and an empty list means all rows. In "2 1 2" the repeated row is harmless but is echoed
    // twice. Row 6 is valid because the table goes on past the three layers.
    const Case cases[] = {
        {"PRINT HEAD", 1, ALL_ROWS, "    PRINT HEAD FOR ALL LAYERS"},
        {"PRINT HEAD 0 2", 1, ALL_ROWS, "    PRINT HEAD FOR ALL LAYERS"},
        {"PRINT HEAD 2 1 2", 1, {1, 1, 0, 0, 0, 0}, "    PRINT HEAD FOR LAYERS:   2  1  2"},
        {"PRINT HEAD 3 99 1", 1, {0, 0, 1, 0, 0, 0}, "    PRINT HEAD FOR LAYERS:   3"},
        {"print drawdown,6 x 1", 2, {0, 0, 0, 0, 0, 1}, "    PRINT DRAWDOWN FOR LAYERS:   6"},
        {"SAVE DRAWDOWN 7", 4, ALL_ROWS, "    SAVE DRAWDOWN FOR ALL LAYERS"},
    };
    for (const Case& c : cases) {
        fio::reset_for_tests();
        ASSERT_TRUE(fio::open(6, listing_path(), fio::Form::Formatted, fio::Status::Replace));
        oc_file(std::string("PERIOD 1 STEP 1\n") + c.request + "\n");
        OC_READ_STATIC(s_);
        step(1, 1, 2);
        EXPECT_EQ(column(c.column), c.rows) << c.request;
        EXPECT_EQ(listing_from().back(), c.echo) << c.request;
        EXPECT_EQ(s_.IHDDFL, 1) << c.request;
    }
}

TEST_F(OcTest, BlockOfANonexistentStepIsAppliedToTheNextStepWithAWarning) {
    oc_file("PERIOD 2 STEP 7\nPRINT HEAD 1\nPERIOD 3 STEP 2\nPRINT BUDGET\n");
    OC_READ_STATIC(s_);
    // Step 5 of period 2 comes before the pending block for step 7, so the block is kept and not
    // yet applied.
    step(2, 5, 5);
    EXPECT_EQ(s_.IHDDFL, 0);
    const std::size_t at = lines_so_far();
    // Period 3 step 1 is already past period 2 step 7, so the late block is applied here with a
    // warning instead of being lost. Only this one block is taken: the next, for period 3 step 2,
    // still waits for its own step and then matches without a warning.
    step(3, 1, 4);
    EXPECT_EQ(listing_from(at), (std::vector<std::string>{
                                    "0OC -- OUTPUT CONTROL PACKAGE INPUT READ FROM UNIT 22",
                                    "",
                                    " OUTPUT CONTROL WAS SPECIFIED FOR A NONEXISTENT TIME STEP",
                                    " OR OUTPUT CONTROL DATA ARE NOT ENTERED IN ASCENDING ORDER",
                                    " OUTPUT CONTROL STRESS PERIOD       2   TIME STEP       7",
                                    " MODEL STRESS PERIOD       3   TIME STEP       1",
                                    " APPLYING THE SPECIFIED OUTPUT CONTROL TO THE CURRENT TIME STEP",
                                    "",
                                    " OUTPUT CONTROL FOR STRESS PERIOD       3   TIME STEP       1",
                                    "    PRINT HEAD FOR LAYERS:   1",
                                }));
    EXPECT_EQ(column(1), (std::vector<int>{1, 0, 0, 0, 0, 0}));
    EXPECT_EQ(step_flags(), (std::vector<int>{1, 0, 0}));
    step(3, 2, 4);
    EXPECT_EQ(step_flags(), (std::vector<int>{0, 1, 0}));
    EXPECT_EQ(column(1), NO_ROWS);
}

TEST_F(OcTest, BudgetIsForcedAfterNonConvergenceAndAtTheLastStep) {
    // The single block lies far beyond the steps run here, so any budget flag must come from the
    // forcing rule and not from a request.
    oc_file("PERIOD 9 STEP 1\n");
    OC_READ_STATIC(s_);
    struct Case {
        int kstp, nstp, converged, ibudfl;
    };
    // Step 1 of 3 converges and gets no budget, step 2 of 3 gets one because it did not converge,
    // and step 3 of 3 because it is the last.
    const Case cases[] = {{1, 3, 1, 0}, {2, 3, 0, 1}, {3, 3, 1, 1}};
    for (const Case& c : cases) {
        step(1, c.kstp, c.nstp, c.converged);
        EXPECT_EQ(step_flags(), (std::vector<int>{0, c.ibudfl, 0})) << c.kstp;
    }
}

TEST_F(OcTest, KeywordErrorsStopWithTheLine) {
    const char* files[] = {
        "PERIOD 1 STEP 1\nprint hed\n",      // unknown second word in a block
        "PERIOD 1 STAGE 2\n",                // "STEP" missing
        "HEAD PRINT 12\nPERIOD 1 STEP 1\n",  // "FORMAT" missing
        "PERIOD 1 STEP 1\nKEEP HEAD\n",      // unknown first word in a block
        "DRAWDOWN SAVE FILE 3\n",
    };
    // The reader echoes the offending line in capitals after one blank, so "print hed" comes back
    // as " PRINT HED".
    const char* echoes[] = {" PRINT HED", " PERIOD 1 STAGE 2", " HEAD PRINT 12", " KEEP HEAD", " DRAWDOWN SAVE FILE 3"};
    const int at_line[] = {2, 1, 1, 2, 1};   // the place named before the message
    for (int i = 0; i < 5; ++i) {
        fio::reset_for_tests();
        ASSERT_TRUE(fio::open(6, listing_path(), fio::Form::Formatted, fio::Status::Replace));
        oc_file(files[i]);
        // Both calls sit inside the check because a bad header line stops in OC_READ_STATIC, while
        // a bad line within a block is not met until the step reads it.
        expect_stop([&] {
            OC_READ_STATIC(s_);
            step(1, 1, 1);
        });
        const auto lines = listing_from();
        // This has to be an ASSERT: with fewer than two lines the unsigned size() - 2 below would
        // wrap around and index far outside the vector.
        ASSERT_GE(lines.size(), 2u) << files[i];
        EXPECT_EQ(lines[lines.size() - 2],
                  " File oc.txt, line " + std::to_string(at_line[i]) + ": ERROR READING OUTPUT CONTROL INPUT DATA:")
            << files[i];
        EXPECT_EQ(lines.back(), echoes[i]) << files[i];
    }
}

TEST_F(OcTest, TransportOnlyRunNeedsTheHeadUnit) {
    make_model({3, 1, 2, 2});
    // One header of each form, both without a head save unit: the keyword file has no HEAD SAVE
    // UNIT line, and the third field of the numeric record is 0.
    for (const char* file : {"HEAD PRINT FORMAT 3\nPERIOD 1 STEP 1\n", "         3         0         0         0\n"}) {
        fio::reset_for_tests();
        ASSERT_TRUE(fio::open(6, listing_path(), fio::Form::Formatted, fio::Status::Replace));
        oc_file(file);
        expect_stop([&] { OC_READ_STATIC(s_); });
        EXPECT_EQ(listing_from().back(), " BINARY HEADS FILE (IHEDUN) MUST BE SUPPLIED.  STOPPING!") << file;
    }
}

TEST_F(OcTest, ConcentrationRequestWithoutTransportIsIgnoredWithAWarning) {
    oc_file("PERIOD 1 STEP 1\nPRINT CONCENTRATION\nSAVE CONCENTRATION 1\nPRINT HEAD 2\n");
    OC_READ_STATIC(s_);
    // Marker values: a run without transport must leave these flags untouched, not even clear
    // them, so any change from 7 shows that an ignored request still had an effect.
    s_.TRANSPORT_OUTPUT_FLAGS = {7, 7, 7};
    auto buff = s_.BUFF();  // the array that follows IOFLG in X
    // A second marker, against writes past the end of the table. The concentration columns come
    // after those of head and drawdown, so storing an ignored request could overwrite the array
    // that follows.
    buff(1) = 42.0f;
    step(1, 1, 2);
    const auto lines = listing_from();
    EXPECT_GE(find_block(lines, {"    PRINT CONCENTRATION IGNORED: THIS RUN HAS NO TRANSPORT",
                                 "    SAVE CONCENTRATION IGNORED: THIS RUN HAS NO TRANSPORT",
                                 "    PRINT HEAD FOR LAYERS:   2"}),
              0)
        << joined(lines);
    // The valid request after the two ignored ones must still be carried out, so an ignored line
    // must not end the block.
    EXPECT_EQ(column(1), (std::vector<int>{0, 1, 0, 0, 0, 0}));
    EXPECT_EQ(buff(1), 42.0f);
    EXPECT_EQ(s_.TRANSPORT_OUTPUT_FLAGS, (std::array<int, 3>{7, 7, 7}));
}

TEST_F(OcTest, ConcentrationRequestsOfATransportRunSetTheirColumns) {
    make_model({3, 1, 2, 1});
    oc_file("PERIOD 1 STEP 1\nSAVE CONCENTRATION 2\n");
    OC_READ_STATIC(s_);
    step(1, 1, 2);
    EXPECT_EQ(column(6), (std::vector<int>{0, 1, 0, 0, 0, 0}));
    EXPECT_EQ(column(5), NO_ROWS);
    // In order: concentration output, transport budget, transport flow terms. They mirror the
    // three flow flags but are kept apart, so a concentration request leaves IHDDFL at 0.
    EXPECT_EQ(s_.TRANSPORT_OUTPUT_FLAGS, (std::array<int, 3>{1, 0, 0}));
    EXPECT_EQ(s_.IHDDFL, 0);
    step(1, 2, 2);  // no block; the transport budget is forced at the last step
    EXPECT_EQ(s_.TRANSPORT_OUTPUT_FLAGS, (std::array<int, 3>{0, 1, 0}));
}

TEST_F(OcTest, SaveFilesOpenFormattedWhenASaveFormatIsGiven) {
    // A SAVE FORMAT line switches the file of that unit from binary to formatted. The optional
    // last word sets the label flag, LABEL giving 1 and NOLABEL 0.
    oc_file("HEAD SAVE UNIT 51\nHEAD SAVE FORMAT (10f12.4) LABEL\nDRAWDOWN SAVE UNIT 52\n"
            "DRAWDOWN SAVE FORMAT (5E14.5) NOLABEL\nPERIOD 1 STEP 1\n");
    s_.ISTRT = 1;
    OC_READ_STATIC(s_);
    const auto lines = listing_from();
    EXPECT_GE(find_block(lines, {" HEADS WILL BE SAVED WITH FORMAT: (10f12.4)", " SAVED HEADS WILL BE LABELED",
                                 " DRAWDOWN WILL BE SAVED WITH FORMAT: (5E14.5)"}),
              0)
        << joined(lines);
    // The format is stored blank-padded and with its case kept, unlike the keywords around it, so
    // the comparison needs the trailing blanks.
    EXPECT_EQ(s_.HEAD_SAVE_FORMAT, "(10f12.4)           ");
    EXPECT_EQ(s_.HEAD_SAVE_LABEL_FLAG, 1);
    EXPECT_EQ(s_.DRAWDOWN_SAVE_LABEL_FLAG, 0);
    // Nothing was connected to unit 51 beforehand, so the header reader opens it under the base
    // name. A unit that is already connected, such as 50 in the first test, keeps its file.
    EXPECT_EQ(fio::connected_path(51), "model.HDS");
    EXPECT_EQ(fio::connected_form(51), fio::Form::Formatted);
    EXPECT_EQ(fio::connected_form(52), fio::Form::Formatted);
}

TEST_F(OcTest, FileNotGivenByTheNameFileIsOpenedByTheBaseName) {
    write_text(dir_ / "model.OC", "PERIOD 1 STEP 1\nPRINT BUDGET\n");
    // The unit is set directly, without oc_file(), because that helper would connect the unit and
    // the reader would have no reason to look for model.OC.
    s_.iunit(slots::OC) = 23;
    OC_READ_STATIC(s_);
    EXPECT_EQ(fio::connected_path(23), "model.OC");
    step(1, 1, 2);
    EXPECT_EQ(s_.IBUDFL, 1);
}

TEST_F(OcTest, BinarySaveFilesOpenUnformatted) {
    oc_file("HEAD SAVE UNIT 51\nDRAWDOWN SAVE UNIT 52\nPERIOD 1 STEP 1\n");
    OC_READ_STATIC(s_);
    EXPECT_EQ(fio::connected_path(52), "model.DDN");
    EXPECT_EQ(fio::connected_form(51), fio::Form::Stream);  // start mode 1: raw binary
    EXPECT_EQ(fio::connected_form(52), fio::Form::Stream);
}

// ---------------------------------------------------------------- numeric form

TEST_F(OcTest, NumericHeaderAndReusedFlagsOfTheFirstStepAreAllZero) {
    set_all_ioflg(1, 5);  // whatever X held: a file is read, so no default table is set
    ASSERT_TRUE(fio::open(50, "heads.bin", fio::Form::Stream, fio::Status::Replace));
    // The header record holds the head and drawdown print formats and then their save units. The
    // step record holds the layer code followed by the head/drawdown, budget and cell-by-cell
    // flags; a layer code of -1 keeps the table as it stands.
    oc_file("        12         0        50         0\n        -1         1         0         0\n");
    OC_READ_STATIC(s_);
    EXPECT_EQ(listing_from(), (std::vector<std::string>{
                                  "0OC -- OUTPUT CONTROL PACKAGE INPUT READ FROM UNIT 22",
                                  "",
                                  " OUTPUT CONTROL IS SPECIFIED EVERY TIME STEP",
                                  " HEAD PRINT FORMAT CODE IS  12    DRAWDOWN PRINT FORMAT CODE IS   0",
                                  "",
                                  " HEADS WILL BE SAVED ON UNIT 50    DRAWDOWNS WILL BE SAVED ON UNIT  0",
                                  "",
                                  " OUTPUT CONTROL IS SPECIFIED EVERY TIME STEP",
                              }));
    // A pending period of -1 marks the numeric form, in which every step reads a record of its own
    // instead of waiting for a matching block.
    EXPECT_EQ(s_.OC_NEXT_PERIOD, -1);
    EXPECT_EQ(column(1), (std::vector<int>{5, 5, 5, 5, 5, 5}));  // the header reader leaves IOFLG alone
    for (int c = 1; c <= 4; ++c)
        for (int row = 1; row <= 6; ++row) s_.ioflg(row, c) = 0;  // as the cleared workspace holds it
    const std::size_t at = lines_so_far();
    step(1, 1, 2);
    EXPECT_EQ(listing_from(at), (std::vector<std::string>{
                                    "0OC -- OUTPUT CONTROL PACKAGE INPUT READ FROM UNIT 22",
                                    "",
                                    " HEAD/DRAWDOWN PRINTOUT FLAG = 1     TOTAL BUDGET PRINTOUT FLAG = 0",
                                    " CELL-BY-CELL FLOW TERM FLAG = 0",
                                    " REUSING PREVIOUS VALUES OF IOFLG",
                                }));
    EXPECT_EQ(step_flags(), (std::vector<int>{1, 0, 0}));
    // The flag for head output is on while no row is selected: reusing the table on the first step
    // keeps its zeros, and the step flag does not fill it.
    EXPECT_EQ(column(1), NO_ROWS);
}

TEST_F(OcTest, NumericLayerCodeZeroAppliesOneRecordToEveryRow) {
    // Layer code 0 means that a single layer record follows, and its four switches are copied to
    // all rows. The last record reuses that table with its three flags at 0.
    oc_file("0 0 0 0\n         0         1         0         1\n         1         0         1         0\n"
            "        -1         0         0         0\n");
    OC_READ_STATIC(s_);
    std::size_t at = lines_so_far();
    step(1, 1, 2);
    // The first four new lines are the package heading, a blank line and the two flag lines, so
    // the comparison starts at the table.
    EXPECT_EQ(listing_from(at + 4), (std::vector<std::string>{
                                        "",
                                        " OUTPUT FLAGS FOR ALL LAYERS ARE THE SAME:",
                                        "   HEAD    DRAWDOWN  HEAD  DRAWDOWN",
                                        " PRINTOUT  PRINTOUT  SAVE    SAVE",
                                        " " + std::string(34, '-'),
                                        "     1         0       1       0",
                                    }));
    EXPECT_EQ(step_flags(), (std::vector<int>{1, 0, 1}));
    EXPECT_EQ(column(1), ALL_ROWS);
    EXPECT_EQ(column(3), ALL_ROWS);
    EXPECT_EQ(column(2), NO_ROWS);
    step(1, 2, 2);  // reuses the table; the last step forces the budget
    EXPECT_EQ(step_flags(), (std::vector<int>{0, 1, 0}));
    EXPECT_EQ(column(3), ALL_ROWS);
}

TEST_F(OcTest, NumericLayerRecordsCoverTheLayersAndTheSurfaceDomainsThatAreOn) {
    make_model({2, 1, 2, 0, 2, 0});  // overland on, no channels, no multi-node wells
    // Layer code 1 asks for one record per layer and one for each surface domain that is on. Here
    // that makes two layers plus overland, three records; the rows of the domains that are off
    // have none and stay 0. The listing table shows the layers only.
    oc_file("0 0 0 0\n"
            "         1         1         0         0\n"
            "         1         0         0         0\n"  // layer 1
            "         0         1         0         0\n"  // layer 2
            "         0         0         1         0\n"  // overland row
            "        -1         0         0         0\n");
    OC_READ_STATIC(s_);
    std::size_t at = lines_so_far();
    step(1, 1, 2);
    EXPECT_EQ(listing_from(at + 4), (std::vector<std::string>{
                                        "",
                                        " OUTPUT FLAGS FOR EACH LAYER:",
                                        "          HEAD    DRAWDOWN  HEAD  DRAWDOWN",
                                        " LAYER  PRINTOUT  PRINTOUT  SAVE    SAVE",
                                        " " + std::string(41, '-'),
                                        "     1       1         0       0       0",
                                        "     2       0         1       0       0",
                                    }));
    EXPECT_EQ(column(1), (std::vector<int>{1, 0, 0, 0, 0}));
    EXPECT_EQ(column(3), (std::vector<int>{0, 0, 1, 0, 0}));
    step(1, 2, 2);  // the next record set follows the three row records
    // This checks the number of records read. One too few or too many in step 1 would make step 2
    // start on the wrong line and find another layer code than -1.
    EXPECT_EQ(s_.OC_LAYER_CODE, -1);
}

TEST_F(OcTest, NumericLayerRecordOfACrossSectionIsRowOne) {
    // With the cross-section flag on, layer code 1 is followed by a single record, which fills row
    // 1 only, and its listing line carries no layer number.
    s_.IXSEC_FLAG = 1;
    oc_file("0 0 0 0\n         1         1         0         0\n         1         0         1         0\n");
    OC_READ_STATIC(s_);
    step(1, 1, 1);
    EXPECT_EQ(listing_from().back(), "            1         0       1       0");
    EXPECT_EQ(column(1), (std::vector<int>{1, 0, 0, 0, 0, 0}));
    EXPECT_EQ(column(3), (std::vector<int>{1, 0, 0, 0, 0, 0}));
}

TEST_F(OcTest, NumericFormOfATransportRunReadsTheTransportColumns) {
    make_model({1, 1, 2, 1});
    // Transport lengthens each record: two more fields in the header for concentration format and
    // unit, three more flags in the step record, and print and save switches for concentration in
    // the layer record.
    oc_file("3,0,0,0,4,0\n0 1 0 0 1 0 1\n1 0 0 0 1 1\n");
    // Has to be set before the header is read, since these values are separated by commas and
    // single blanks and not laid out in ten-column fields.
    s_.FREE_FORMAT_FLAG = 1;
    OC_READ_STATIC(s_);
    EXPECT_EQ(s_.CONC_PRINT_FORMAT, 4);
    EXPECT_GE(find_block(listing_from(), {"", " CONC PRINT FORMAT IS FORMAT NUMBER   4    CONC WILL BE SAVED ON UNIT   0"}),
              0);
    std::size_t at = lines_so_far();
    step(1, 1, 1);
    // The listing shows the transport budget flag as 0, as the file gives it. The budget is forced
    // for the last step only after this echo, which is why the stored flag checked below is 1.
    EXPECT_EQ(listing_from(at + 4), (std::vector<std::string>{
                                        "",
                                        " CONCENTRATION PRINTOUT FLAG = 1     TRANSPORT BUDGET PRINTOUT FLAG = 0",
                                        " TRANSPORT FLOW TERM FLAG = 1",
                                        "",
                                        " OUTPUT FLAGS FOR ALL LAYERS ARE THE SAME:",
                                        "   HEAD    DRAWDOWN  HEAD  DRAWDOWN    CONC     CONC",
                                        " PRINTOUT  PRINTOUT  SAVE    SAVE    PRINTOUT   SAVE",
                                        " " + std::string(60, '-'),
                                        "     1         0       0       0         1       1",
                                    }));
    EXPECT_EQ(s_.TRANSPORT_OUTPUT_FLAGS, (std::array<int, 3>{1, 1, 1}));  // budget forced at the last step
    EXPECT_EQ(column(6), (std::vector<int>{1, 1, 1, 1}));
}

TEST_F(OcTest, EndOfFileInAStepRecordStopsTheRun) {
    oc_file("0 0 0 0\n         0         1         0         0\n");  // the layer record is missing
    OC_READ_STATIC(s_);
    const std::string console = expect_stop([&] { step(1, 1, 1); });
    EXPECT_EQ(console, " Error: End of the file\n File oc.txt ended after line 2, while reading a record of format (7I10)\n");
}

// ---------------------------------------------------------------- default

TEST_F(OcTest, DefaultWithoutAFile) {
    // The order matters: the pass with 0 comes second, so it also shows that the drawdown column
    // filled by the first pass is cleared again. The step cases after the loop run on the state
    // this last pass leaves.
    for (const int istrt : {1, 0}) {
        fio::reset_for_tests();
        ASSERT_TRUE(fio::open(6, listing_path(), fio::Form::Formatted, fio::Status::Replace));
        s_.iunit(slots::OC) = 0;
        s_.ISTRT = istrt;
        OC_READ_STATIC(s_);
        std::vector<std::string> expected = {
            "0OC -- OUTPUT CONTROL PACKAGE INPUT READ FROM UNIT  0",
            "",
            " DEFAULT OUTPUT CONTROL",
            " THE FOLLOWING OUTPUT COMES AT THE END OF EACH STRESS PERIOD:",
            " TOTAL VOLUMETRIC BUDGET",
            "           HEAD",
        };
        if (istrt) expected.push_back("           DRAWDOWN");
        EXPECT_EQ(listing_from(), expected);
        EXPECT_EQ(column(1), ALL_ROWS);
        EXPECT_EQ(column(2), istrt ? ALL_ROWS : NO_ROWS);
        EXPECT_EQ(column(3), NO_ROWS);
    }
    struct Case {
        int kstp, nstp, converged, flag;
    };
    // Without a file, head output and budget go together: both off at step 1 of 2, both on when
    // that step fails to converge, and both on at step 2 of 2.
    const Case cases[] = {{1, 2, 1, 0}, {1, 2, 0, 1}, {2, 2, 1, 1}};
    for (const Case& c : cases) {
        const std::size_t at = lines_so_far();
        // A leftover value, set so that the 0 expected below proves that each default step clears
        // the cell-by-cell flag.
        s_.ICBCFL = 5;
        step(1, c.kstp, c.nstp, c.converged);
        EXPECT_EQ(step_flags(), (std::vector<int>{c.flag, c.flag, 0})) << c.kstp << c.converged;
        EXPECT_EQ(listing_from(at), (std::vector<std::string>{"0OC -- OUTPUT CONTROL PACKAGE INPUT READ FROM UNIT  0"}));
    }
}

TEST_F(OcTest, DefaultOfATransportRunPrintsConcentrationsAtTheLastStep) {
    make_model({1, 1, 2, 1});
    s_.iunit(slots::OC) = 0;
    OC_READ_STATIC(s_);
    EXPECT_EQ(listing_from().back(), "           CONCENTRATION");
    EXPECT_EQ(column(5), (std::vector<int>{1, 1, 1, 1}));
    EXPECT_EQ(column(6), (std::vector<int>{0, 0, 0, 0}));
    // A step that did not converge forces no transport output here, unlike the head and budget
    // flags of the default. Concentrations and the transport budget wait for the last step of the
    // period, and flow terms stay off even then.
    step(1, 1, 2, 0);
    EXPECT_EQ(s_.TRANSPORT_OUTPUT_FLAGS, (std::array<int, 3>{0, 0, 0}));
    step(1, 2, 2);
    EXPECT_EQ(s_.TRANSPORT_OUTPUT_FLAGS, (std::array<int, 3>{1, 1, 0}));
}

}  // namespace
}  // namespace pelorin::test

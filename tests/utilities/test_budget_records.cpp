/*
 * Pins down the exact bytes and text that the layer-array and budget writers produce. The usual
 * path is to connect a unit with output_on, call a writer, then close the unit and compare its
 * file through bytes_of with records assembled by hand and joined by in_form. Binary records are
 * checked in raw stream form, in framed form, or in both. Tests also compare the notices left in
 * the listing, and two of them expect a stop and check its console message. The header option
 * lives in the shared state s_, so it has to be set before the writer is called.
 */
#include "utilities/budget_records.hpp"

#include "utilities_fixture.hpp"

namespace pelorin::test {
namespace budget_records_test {

class BudgetRecordsTest : public UtilitiesTest {
protected:
    // Connects |unit| to a fresh file in the given framing.
    void output_on(int unit, fio::Form form) {
        // The name must match the one bytes_of builds under dir_. Replace lets a loop connect the
        // same unit again and start from an empty file, so bytes of the previous pass cannot leak
        // into the comparison.
        ASSERT_TRUE(fio::open(unit, "out" + std::to_string(unit), form, fio::Status::Replace));
    }
    // Closes the unit before reading, so the file is complete on disk. Any further write to that
    // unit needs another output_on.
    std::vector<unsigned char> bytes_of(int unit) {
        fio::close(unit);
        return read_bytes(dir_ / ("out" + std::to_string(unit)));
    }
};

// The records in the framing of the unit.
Bytes in_form(std::initializer_list<Bytes> records, bool framed) {
    // Framing is applied to each record separately, so where one record ends and the next begins
    // matters in framed form, while raw form only shows the joined bytes.
    Bytes all;
    for (const Bytes& r : records) all.append(framed ? r.framed() : r);
    return all;
}

// Labels are exactly 16 characters, right-justified; the header sizes expected below count on that
// width.
const std::string HEAD = "            HEAD";
const std::string CHD = "   CONSTANT HEAD";

TEST_F(BudgetRecordsTest, LayerArrayRecordMatchesTheReferenceFiles) {
    // Each value spells its row and column, 23 being row 2, column 3, so the order shows columns
    // varying fastest.
    const std::vector<float> v = {11, 12, 13, 21, 22, 23};
    for (bool framed : {true, false}) {
        output_on(30, framed ? fio::Form::Framed : fio::Form::Stream);
        UTIL_SAVE_LAYER_ARRAY(v, HEAD, 2, 1, 1.5, 11.5, 3, 2, 1, 30);
        const auto reference =
            read_bytes(std::string(PELORIN_VECTORS_DIR) + (framed ? "/layer-array-framed.bin" : "/layer-array-raw.bin"));
        EXPECT_EQ(bytes_of(30), reference) << framed;
    }
    // Unlike the budget writers, this one leaves no notice in the listing.
    EXPECT_TRUE(listing().empty());
}

TEST_F(BudgetRecordsTest, LayerArrayOfThreeByOneIs56BytesRawAnd72Framed) {
    const std::vector<float> v = {1.0f, 2.0f, 3.0f};
    for (bool framed : {false, true}) {
        output_on(31, framed ? fio::Form::Framed : fio::Form::Stream);
        UTIL_SAVE_LAYER_ARRAY(v, "        DRAWDOWN", 4, 2, 0.1, 10.1, 3, 1, 2, 31);
        // The header takes 4+4+4+4+16+4+4+4 = 44 bytes and the three values 12, giving 56. Framing
        // adds 8 bytes to each of the two records, giving 72. The times are passed as 8-byte reals
        // but stored in 4 bytes, hence 0.1f.
        const Bytes header = Bytes().i4(4).i4(2).r4(0.1f).r4(10.1f).text("        DRAWDOWN").i4(3).i4(1).i4(2);
        const Bytes values = Bytes().r4(1.0f).r4(2.0f).r4(3.0f);
        const auto got = bytes_of(31);
        EXPECT_EQ(got.size(), framed ? 72u : 56u);
        EXPECT_EQ(got, in_form({header, values}, framed).bytes());
    }
}

TEST_F(BudgetRecordsTest, FullArrayRecordHeaderByOption) {
    const std::vector<float> cells = {1.5f, -2.0f};  // 2 columns, 1 row, 1 layer
    for (int option : {0, 1}) {
        s_.BUDGET_HEADER_OPTION = option;
        output_on(40, fio::Form::Stream);
        UBUDSV(s_, 1, 2, CHD, 40, cells, 2, 1, 1, 6, 3.0, 13.0);
        Bytes header = Bytes().i4(1).i4(2);
        // Only option 0 stores the two times, which accounts for the 8 bytes between the 44-byte
        // and 36-byte headers.
        if (option == 0) header.r4(3.0f).r4(13.0f);
        header.text(CHD).i4(2).i4(1).i4(1);
        EXPECT_EQ(header.size(), option == 0 ? 44u : 36u);
        EXPECT_EQ(bytes_of(40), in_form({header, Bytes().r4(1.5f).r4(-2.0f)}, false).bytes());
    }
    const std::string notice = " UBUDSV SAVING \"" + CHD + "\" ON UNIT    40 AT TIME STEP     1, STRESS PERIOD     2";
    // The notice is the same under both options, once per call.
    EXPECT_EQ(listing(), (std::vector<std::string>{notice, notice}));
}

TEST_F(BudgetRecordsTest, CompactFullArrayAndList) {
    const std::vector<float> cells = {1.0f, 2.0f, 3.0f, 4.0f};  // 2 x 1 x 2
    output_on(41, fio::Form::Framed);
    UBDSV1(3, 4, CHD, 41, cells, 2, 1, 2, 6, 0.5, 1.5, 9.5);
    UBDSV2(3, 4, "           WELLS", 41, 2, 1, 2, 2, 6, 0.5, 1.5, 9.5);
    // Entries follow the UBDSV2 call that announced their count, here 2, and each becomes a record
    // of its own holding cell number and value.
    UTIL_BUDGET_LIST_ENTRY(41, 2, 1, 2, 1, 2, -7.0f);  // cell ((2-1)*1 + 0)*2 + 2 = 4
    UTIL_BUDGET_LIST_ENTRY(41, 2, 1, 1, 1, 1, 0.25f);
    // An empty list still writes its three leading records, the last holding the count 0. The
    // listing unit of 0 is what silences the notice.
    UBDSV2(3, 4, "           WELLS", 41, 2, 1, 2, 0, 0, 0.5, 1.5, 9.5);  // empty list, no notice
    const Bytes times = Bytes().r4(0.5f).r4(1.5f).r4(9.5f);
    // The negative layer count marks the compact form. The record after it opens with a code for
    // the layout: 1 for a full array, 2 for a list.
    const auto first = [](const std::string& label) { return Bytes().i4(3).i4(4).text(label).i4(2).i4(1).i4(-2); };
    const Bytes expected = in_form(
        {first(CHD), Bytes().i4(1).append(times), Bytes().r4(1).r4(2).r4(3).r4(4),
         first("           WELLS"), Bytes().i4(2).append(times), Bytes().i4(2), Bytes().i4(4).r4(-7.0f),
         Bytes().i4(1).r4(0.25f),
         first("           WELLS"), Bytes().i4(2).append(times), Bytes().i4(0)},
        true);
    EXPECT_EQ(bytes_of(41), expected.bytes());
    EXPECT_EQ(listing(),
              (std::vector<std::string>{" UBDSV1 SAVING \"" + CHD + "\" ON UNIT  41 AT TIME STEP     3, STRESS PERIOD     4",
                                        " UBDSV2 SAVING \"           WELLS\" ON UNIT  41 AT TIME STEP     3, STRESS PERIOD     4"}));
}

TEST_F(BudgetRecordsTest, CompactLayerIndicatorForms) {
    // 2 columns, 1 row, 3 layers: layer k holds 10k + column.
    const std::vector<float> cells = {11, 12, 21, 22, 31, 32};
    // One layer number per column: column 1 takes layer 3 (31) and column 2 takes layer 2 (22).
    const std::vector<std::int32_t> indicator = {3, 2};
    output_on(42, fio::Form::Stream);
    UBDSV3(1, 1, "        RECHARGE", 42, cells, indicator, 0, 2, 1, 3, 6, 1.0, 1.0, 1.0);
    // With 1 in place of 0 after the indicator, the indicator is ignored: layer 1 is written whole
    // (11, 12) under code 4, with no indicator record.
    UBDSV3(1, 1, "        RECHARGE", 42, cells, indicator, 1, 2, 1, 3, -1, 1.0, 1.0, 1.0);
    const Bytes first = Bytes().i4(1).i4(1).text("        RECHARGE").i4(2).i4(1).i4(-3);
    const Bytes times = Bytes().r4(1).r4(1).r4(1);
    const Bytes expected =
        in_form({first, Bytes().i4(3).append(times), Bytes().i4(3).i4(2), Bytes().r4(31).r4(22),
                 first, Bytes().i4(4).append(times), Bytes().r4(11).r4(12)},
                false);
    EXPECT_EQ(bytes_of(42), expected.bytes());
    EXPECT_EQ(listing().size(), 1u);  // the second call had a listing unit below 1
}

TEST_F(BudgetRecordsTest, IndicatorOutsideTheGridStops) {
    const std::vector<float> cells = {1, 2};
    // Layer 2 at column 2 would be cell (2-1)*2 + 2 = 4 of an array holding 2 values, so the
    // writer has to stop rather than fetch it. The message names both the bad layer and the cell.
    const std::vector<std::int32_t> indicator = {1, 2};  // only one layer
    output_on(42, fio::Form::Stream);
    const std::string console = expect_stop(
        [&] { UBDSV3(1, 1, "        RECHARGE", 42, cells, indicator, 0, 2, 1, 1, 6, 1.0, 1.0, 1.0); });
    EXPECT_EQ(console, " UBDSV3: LAYER INDICATOR       2 OUT OF RANGE AT CELL       2 OF \"        RECHARGE\"\n");
}

TEST_F(BudgetRecordsTest, CompactListWithAuxiliaryValues) {
    const std::vector<std::string> names = {"IFACE", "CONC"};
    // The 9s fill positions 1 to 3 and must not appear in the output; a start position of 4,
    // counted from 1, picks 5.5 and 6.5.
    const std::vector<float> row = {9, 9, 9, 5.5f, 6.5f};  // aux values from position 4
    output_on(43, fio::Form::Framed);
    UBDSV4(10, 20, "           WELLS", 2, names, 43, 3, 2, 1, 1, 6, 1.0, 2.0, 3.0);
    UTIL_BUDGET_LIST_ENTRY_AUX(43, 3, 2, 3, 2, 1, -1.0f, row, 2, 4);  // cell 6
    UBDSV4(10, 20, "           WELLS", 0, {}, 43, 3, 2, 1, 1, 0, 1.0, 2.0, 3.0);
    // With no auxiliary values the row and its start position have no effect, and the entry is
    // just cell and value.
    UTIL_BUDGET_LIST_ENTRY_AUX(43, 3, 2, 1, 1, 1, 2.0f, row, 0, 4);
    const Bytes first = Bytes().i4(10).i4(20).text("           WELLS").i4(3).i4(2).i4(-1);
    const Bytes rec2 = Bytes().i4(5).r4(1).r4(2).r4(3);
    // The record after the times holds the number of values per entry, the flow included: 2 + 1 =
    // 3 here, and 1 for the second list, which has no names record at all.
    const Bytes expected = in_form({first, rec2, Bytes().i4(3), Bytes().text(pad("IFACE", 16) + pad("CONC", 16)),
                                    Bytes().i4(1), Bytes().i4(6).r4(-1.0f).r4(5.5f).r4(6.5f),
                                    first, rec2, Bytes().i4(1), Bytes().i4(1), Bytes().i4(1).r4(2.0f)},
                                   true);
    EXPECT_EQ(bytes_of(43), expected.bytes());
    EXPECT_EQ(listing(), (std::vector<std::string>{
                             " UBDSV4 SAVING \"           WELLS\" ON UNIT  43 AT TIME STEP      10, STRESS PERIOD      20"}));
}

TEST_F(BudgetRecordsTest, OneDimensionalBudgetRecordSavedOrPrinted) {
    const std::vector<float> v = {1.0f, -0.5f, 2.0f};
    // Option 3 shows that a value other than 1 can also leave the times out of the header.
    for (int option : {0, 3}) {
        s_.BUDGET_HEADER_OPTION = option;
        output_on(44, fio::Form::Stream);
        UTIL_SAVE_1D_BUDGET(s_, 5, 6, "  CHANNEL LEAKGE", 44, v, 3, 6, 7.0, 8.0);
        Bytes header = Bytes().i4(5).i4(6);
        if (option == 0) header.r4(7.0f).r4(8.0f);
        header.text("  CHANNEL LEAKGE").i4(3).i4(1).i4(1);
        EXPECT_EQ(bytes_of(44), in_form({header, Bytes().r4(1.0f).r4(-0.5f).r4(2.0f)}, false).bytes());
    }
    std::vector<float> nine(9, 0.125f);
    // Unit 0 sends the values to the listing instead of a file. Nine values are one more than a
    // line holds, so the ninth lands on a second line.
    UTIL_SAVE_1D_BUDGET(s_, 5, 6, "  CHANNEL LEAKGE", 0, nine, 9, 6, 7.0, 8.0);
    const std::string saved =
        " \"  CHANNEL LEAKGE\" BUDGET VALUES WILL BE SAVED ON UNIT 44 AT END OF TIME STEP        5, STRESS PERIOD       6";
    std::string eight;
    for (int i = 0; i < 8; ++i) eight += "    0.125000    ";
    EXPECT_EQ(listing(), (std::vector<std::string>{
                             saved, saved,
                             " \"  CHANNEL LEAKGE\" BUDGET VALUES AT END OF TIME STEP        5, STRESS PERIOD       6",
                             eight, "    0.125000    "}));
}

TEST_F(BudgetRecordsTest, FormattedLayerFile) {
    const std::vector<float> v = {1.0f, 2.5f, -3.0f, 4.0f};
    ASSERT_TRUE(fio::open(45, "heads.txt", fio::Form::Formatted, fio::Status::Replace));
    UTIL_SAVE_LAYER_ARRAY_FORMATTED(v, HEAD, 1, 2, 0.5, 10.5, 2, 2, 3, 45, pad("(2F6.1)", 20), 1);
    // The final 0 suppresses the heading line that the 1 above asks for. A format with a single
    // field puts each value on its own line, so this call adds four lines to the three of the
    // first.
    UTIL_SAVE_LAYER_ARRAY_FORMATTED(v, HEAD, 1, 2, 0.5, 10.5, 2, 2, 3, 45, pad("(F6.1)", 20), 0);
    fio::close(45);
    EXPECT_EQ(read_lines(dir_ / "heads.txt"),
              (std::vector<std::string>{
                  "     1    2   5.000000E-01   1.050000E+01 " + HEAD + "     2     2     3 " + pad("(2F6.1)", 20),
                  "   1.0   2.5", "  -3.0   4.0", "   1.0", "   2.5", "  -3.0", "   4.0"}));
}

TEST_F(BudgetRecordsTest, FailedWritesStopWithTheirMessages) {
    const std::vector<float> v = {1.0f};
    // Unit 50 is connected to nothing: every record write fails.
    EXPECT_EQ(expect_stop([&] { UTIL_SAVE_LAYER_ARRAY(v, HEAD, 1, 1, 0, 0, 1, 1, 1, 50); }),
              " Error: in writing the output file\n");
    EXPECT_EQ(expect_stop([&] { UBUDSV(s_, 1, 1, CHD, 50, v, 1, 1, 1, 6, 0, 0); }),
              " Error: in writing the output file\n");
    EXPECT_EQ(expect_stop([&] { UTIL_BUDGET_LIST_ENTRY(50, 1, 1, 1, 1, 1, 1.0f); }),
              " Error: in writing the output file\n");
    // This writer's message is in capitals, unlike the other three, and the comparison is exact.
    EXPECT_EQ(expect_stop([&] { UTIL_SAVE_1D_BUDGET(s_, 1, 1, CHD, 50, v, 1, 6, 0, 0); }),
              " ERROR: IN WRITING THE OUTPUT FILE\n");
}

}  // namespace budget_records_test
}  // namespace pelorin::test

// Unformatted records: the record builder, framed and raw writes against the
// reference layer-array files, framed reads of a prefix, stream reads and
// direct access.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "support/test_support.hpp"
#include "utilities/fortran_io.hpp"

namespace pelorin::fio {
namespace {

namespace fs = std::filesystem;

// Writes known values through numbered units, then checks raw bytes, file sizes and values read
// back. Units are plain integers with no handle object, so the table of open units is shared
// between tests and is reset around each one. The layer-array helper writes a header record and a
// value record to a unit the test has already opened; the tests then close, rewind or reopen units
// to look at what was stored.
class Records : public ::testing::Test {
protected:
    void SetUp() override { reset_for_tests(); }
    // TearDown runs before the fixture's members are destroyed, so the reset comes while dir still
    // exists.
    void TearDown() override { reset_for_tests(); }
    std::string file(const std::string& name) const { return (dir / name).string(); }
    test::TempDir dir{"fio-records"};
};

// The layer-array record pair, built the way the layer saver builds it.
void write_layer_array(int unit, int step, int period, double pertim, double totim, std::string_view label,
                       int ncol, int nrow, int layer, std::span<const float> values) {
    Record head;
    head.i4(step).i4(period).r4(static_cast<float>(pertim)).r4(static_cast<float>(totim));
    head.text(label, 16).i4(ncol).i4(nrow).i4(layer);
    // Four 4-byte items, a 16-byte label and three more 4-byte items: 16 + 16 + 12 = 44. A failed
    // ASSERT returns from this helper only; the calling test carries on.
    ASSERT_EQ(head.bytes().size(), 44u);
    ASSERT_TRUE(write_record(unit, head));
    Record body;
    body.r4(values);
    ASSERT_TRUE(write_record(unit, body));
}

TEST_F(Records, LayerArrayMatchesTheReferenceFilesInBothForms) {
    const std::vector<float> values = {11, 12, 13, 21, 22, 23};
    struct Case {
        Form form;
        const char* reference;
    };
    for (Case c : {Case{Form::Framed, "layer-array-framed.bin"}, Case{Form::Stream, "layer-array-raw.bin"}}) {
        std::string out = file(c.reference);
        ASSERT_TRUE(open(70, out, c.form, Status::Replace));
        write_layer_array(70, 2, 1, 1.5, 11.5, "            HEAD", 3, 2, 1, values);
        close(70);
        auto expected = test::read_bytes(std::string(PELORIN_VECTORS_DIR) + "/" + c.reference);
        ASSERT_FALSE(expected.empty());
        EXPECT_EQ(test::read_bytes(out), expected) << c.reference;
    }
}

TEST_F(Records, LayerArraySizes) {
    const std::vector<float> three = {1, 2, 3};
    ASSERT_TRUE(open(71, file("raw.bin"), Form::Stream, Status::Replace));
    ASSERT_TRUE(open(72, file("framed.bin"), Form::Framed, Status::Replace));
    write_layer_array(71, 1, 1, 1.0, 1.0, "HEAD", 3, 1, 1, three);
    write_layer_array(72, 1, 1, 1.0, 1.0, "HEAD", 3, 1, 1, three);
    close_all();
    // Header 44 plus 3 values x 4 is 56 bytes. Framing puts a 4-byte length before and after both
    // records: 56 + 16 = 72.
    EXPECT_EQ(fs::file_size(file("raw.bin")), 56u);
    EXPECT_EQ(fs::file_size(file("framed.bin")), 72u);
    // A label is cut or blank-padded to 16 characters.
    Record r;
    r.text("ABCDEFGHIJKLMNOPQRST", 16).text("AB", 4);
    ASSERT_EQ(r.bytes().size(), 20u);
    EXPECT_EQ(std::memcmp(r.bytes().data(), "ABCDEFGHIJKLMNOPAB  ", 20), 0);
    Record n;
    n.i4(-2).r8(1.0);
    // -2 in two's complement, then 1.0 (0x3FF0000000000000), both low byte first. The 8-byte value
    // starts right at byte 4, with no alignment padding, so the total is 12.
    const unsigned char le[] = {0xFE, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F};
    ASSERT_EQ(n.bytes().size(), sizeof le);
    EXPECT_EQ(std::memcmp(n.bytes().data(), le, sizeof le), 0);
}

TEST_F(Records, FramedReadsPrefixesWholeRecordsAndBackspace) {
    ASSERT_TRUE(open(73, file("f.bin"), Form::Framed, Status::Replace));
    write_layer_array(73, 2, 1, 1.5, 11.5, "            HEAD", 3, 2, 1, std::vector<float>{11, 12, 13, 21, 22, 23});
    Record tail;
    tail.i4(99);
    ASSERT_TRUE(write_record(73, tail));
    rewind(73);
    // Only the step and period of the header: the rest of the record is skipped.
    std::int32_t kp[2];
    // 8 bytes of the 44-byte header are taken, and the next read starts at the value record, not
    // at byte 8.
    ASSERT_EQ(read_record(73, std::as_writable_bytes(std::span<std::int32_t>(kp))), Io::Ok);
    EXPECT_EQ(kp[0], 2);
    EXPECT_EQ(kp[1], 1);
    float vals[6];
    ASSERT_EQ(read_record(73, std::as_writable_bytes(std::span<float>(vals))), Io::Ok);
    EXPECT_EQ(vals[5], 23.0f);
    // Asking for more than the record holds is an error, and the record is passed.
    float too_many[2];
    // The tail holds 4 bytes and 8 are asked for. Because it is passed even so, the next read
    // meets the end of the file.
    EXPECT_EQ(read_record(73, std::as_writable_bytes(std::span<float>(too_many))), Io::Error);
    std::vector<std::byte> whole;
    EXPECT_EQ(read_record(73, whole), Io::End);
    // Back over the last two records.
    ASSERT_TRUE(backspace(73));
    ASSERT_TRUE(backspace(73));
    ASSERT_TRUE(backspace(73));
    ASSERT_EQ(read_record(73, whole), Io::Ok);
    EXPECT_EQ(whole.size(), 24u);
    ASSERT_EQ(read_record(73, whole), Io::Ok);
    ASSERT_EQ(whole.size(), 4u);
    std::int32_t v;
    std::memcpy(&v, whole.data(), 4);
    EXPECT_EQ(v, 99);
    close(73);
    // A record whose end marker disagrees is an error.
    auto bytes = test::read_bytes(file("f.bin"));
    // The last byte of the file belongs to the closing length of the 4-byte tail, so the first two
    // records still read and the third fails.
    bytes[bytes.size() - 1] = 0x7F;
    test::write_text(file("bad.bin"), std::string(bytes.begin(), bytes.end()));
    ASSERT_TRUE(open(74, file("bad.bin"), Form::Framed, Status::Old));
    ASSERT_EQ(read_record(74, whole), Io::Ok);
    ASSERT_EQ(read_record(74, whole), Io::Ok);
    EXPECT_EQ(read_record(74, whole), Io::Error);
}

TEST_F(Records, StreamReadsExactlyTheBytesAsked) {
    ASSERT_TRUE(open(75, std::string(PELORIN_VECTORS_DIR) + "/layer-array-raw.bin", Form::Stream, Status::Old));
    std::byte head[44];
    ASSERT_EQ(read_record(75, head), Io::Ok);
    EXPECT_EQ(std::memcmp(head + 16, "            HEAD", 16), 0);
    float v[4];
    ASSERT_EQ(read_record(75, std::as_writable_bytes(std::span<float>(v))), Io::Ok);
    EXPECT_EQ(v[0], 11.0f);
    EXPECT_EQ(v[3], 21.0f);
    EXPECT_EQ(read_record(75, std::as_writable_bytes(std::span<float>(v))), Io::End);  // only 2 left
    std::vector<std::byte> whole;
    EXPECT_EQ(read_record(75, whole), Io::Error);  // whole records exist only in the framed form
    EXPECT_FALSE(backspace(75));
}

TEST_F(Records, DirectAccessRoundTrip) {
    ASSERT_TRUE(open(76, file("d.bin"), Form::Direct, Status::Replace, 8));
    auto rec = [](std::int32_t a, std::int32_t b) {
        Record r;
        r.i4(a).i4(b);
        return r;
    };
    // Records are numbered from 1 and need not be written in order: record 3 goes in before 1 and
    // 2 exist.
    ASSERT_TRUE(write_direct(76, 3, rec(30, 31).bytes()));
    ASSERT_TRUE(write_direct(76, 1, rec(10, 11).bytes()));
    Record shorter;
    shorter.i4(20);
    ASSERT_TRUE(write_direct(76, 2, shorter.bytes()));  // padded with zeros to the record length
    EXPECT_FALSE(write_direct(76, 4, Record().i4(1).i4(2).i4(3).bytes()));  // longer than a record
    EXPECT_FALSE(write_direct(76, 0, shorter.bytes()));
    std::int32_t got[2];
    auto dest = std::as_writable_bytes(std::span<std::int32_t>(got));
    ASSERT_EQ(read_direct(76, 3, dest), Io::Ok);
    EXPECT_EQ(got[0], 30);
    EXPECT_EQ(got[1], 31);
    ASSERT_EQ(read_direct(76, 2, dest), Io::Ok);
    EXPECT_EQ(got[0], 20);
    EXPECT_EQ(got[1], 0);
    ASSERT_EQ(read_direct(76, 1, dest), Io::Ok);
    EXPECT_EQ(got[0], 10);
    EXPECT_EQ(read_direct(76, 4, dest), Io::Error);  // never written
    ASSERT_TRUE(write_direct(76, 1, rec(12, 13).bytes()));  // rewriting leaves the others
    close(76);
    // Three records x 8 bytes: the refused writes to records 4 and 0 added nothing.
    EXPECT_EQ(fs::file_size(file("d.bin")), 24u);
    // The file holds nothing but the data, so the record length has to be given again on
    // reopening.
    ASSERT_TRUE(open(76, file("d.bin"), Form::Direct, Status::Old, 8));
    ASSERT_EQ(read_direct(76, 1, dest), Io::Ok);
    EXPECT_EQ(got[1], 13);
    ASSERT_EQ(read_direct(76, 3, dest), Io::Ok);
    EXPECT_EQ(got[0], 30);
    // Records belong to unformatted units only.
    ASSERT_TRUE(open(77, file("t.txt"), Form::Formatted, Status::Replace));
    EXPECT_FALSE(write_record(77, shorter));
    // Unit 76 is still open for direct access and refuses text, just as the text unit refuses a
    // record.
    EXPECT_FALSE(write_line(76, "text"));
}

}  // namespace
}  // namespace pelorin::fio

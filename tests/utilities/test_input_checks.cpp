/*
 * Checks the rules for input values: which numbers a domain accepts, how it words a refusal, and
 * how a refused value is reported with its file, line and array position. The first two tests run
 * tables through plain functions. The fixture tests put text on unit 10, read as far as a chosen
 * record and then expect a stop. The place in a message comes from what was read last, so the
 * reads ahead of a check decide the expected line number.
 */
#include "utilities/input_checks.hpp"

#include <cmath>
#include <limits>

#include "utilities/array_readers.hpp"
#include "utilities_fixture.hpp"

namespace pelorin::test {
namespace input_checks_test {

constexpr double INF = std::numeric_limits<double>::infinity();

// Most cases sit on the end of a range, where open and closed bounds differ: porosity() refuses
// 0.0 and accepts 1.0, while fraction() accepts 0.0. INF is refused by not_negative() although it
// is above 0, so being finite is required on top of the bound.
TEST(InputDomains, ValuesTheirRefusalsAndTheGuideWords) {
    struct Case {
        Domain domain;
        double value;
        bool accepted;
        const char* refusal;
        const char* guide;
    } cases[] = {
        {any_finite(), -1e30, true, "IT MUST BE A FINITE NUMBER", "any finite number"},
        {any_finite(), INF, false, "IT MUST BE A FINITE NUMBER", "any finite number"},
        {any_finite(), std::nan(""), false, "IT MUST BE A FINITE NUMBER", "any finite number"},
        {not_negative(), 0.0, true, "IT MUST NOT BE NEGATIVE", "0 or more"},
        {not_negative(), -1e-30, false, "IT MUST NOT BE NEGATIVE", "0 or more"},
        {not_negative(), INF, false, "IT MUST NOT BE NEGATIVE", "0 or more"},
        {positive(), 0.0, false, "IT MUST BE ABOVE 0", "above 0"},
        {positive(), 1e-30, true, "IT MUST BE ABOVE 0", "above 0"},
        {porosity(), 0.0, false, "IT MUST LIE IN (0, 1]", "(0, 1]"},
        {porosity(), 1.0, true, "IT MUST LIE IN (0, 1]", "(0, 1]"},
        {porosity(), 1.0000001, false, "IT MUST LIE IN (0, 1]", "(0, 1]"},
        {fraction(), 0.0, true, "IT MUST LIE IN [0, 1]", "[0, 1]"},
        {fraction(), -0.01, false, "IT MUST LIE IN [0, 1]", "[0, 1]"},
        {relaxation(), 2.0, true, "IT MUST LIE IN (0, 2]", "(0, 2]"},
        {relaxation(), 0.0, false, "IT MUST LIE IN (0, 2]", "(0, 2]"},
        {at_least(1), 0.0, false, "IT MUST BE 1 OR MORE", "1 or more"},
        {at_least(1), 1.0, true, "IT MUST BE 1 OR MORE", "1 or more"},
        {between(-1, 0.5), 0.5, true, "IT MUST LIE IN [-1, 0.5]", "[-1, 0.5]"},
        {one_of({0, 1, 2}), 2.0, true, "IT MUST BE 0, 1 OR 2", "0, 1 or 2"},
        {one_of({0, 1, 2}), 7.0, false, "IT MUST BE 0, 1 OR 2", "0, 1 or 2"},
        {one_of({0, 1, 2}), 0.5, false, "IT MUST BE 0, 1 OR 2", "0, 1 or 2"},
        {one_of({4}), 4.0, true, "IT MUST BE 4", "4"},
        {Domain{.high = 1e-6, .high_open = true}, 1e-6, false, "IT MUST BE BELOW 1E-06", "below 1E-06"},
    };
    // Both texts depend on the domain alone, so an accepted value checks the same wording as a
    // refused one.
    for (const Case& c : cases) {
        EXPECT_EQ(in_domain(c.domain, c.value), c.accepted) << c.guide << " " << c.value;
        EXPECT_EQ(refusal_text(c.domain), c.refusal);
        EXPECT_EQ(domain_text(c.domain), c.guide);
    }
}

// The flag decides between 7 and 7.0 for whole numbers. Reals with too many digits go to exponent
// form with seven significant digits, so 12345678.0 becomes 1.234568E+07.
TEST(InputDomains, ValueTexts) {
    struct Case {
        double value;
        bool integer;
        const char* text;
    } cases[] = {
        {-100.0, false, "-100.0"}, {0.0, false, "0.0"},   {0.25, false, "0.25"},     {1.5e-5, false, "1.5E-05"},
        {-1e30, false, "-1E+30"},  {7.0, true, "7"},      {-3.0, true, "-3"},        {12345678.0, false, "1.234568E+07"},
    };
    for (const Case& c : cases) EXPECT_EQ(input_value_text(c.value, c.integer), c.text) << c.value;
}

// Adds nothing to the shared fixture; it gives these tests a suite name of their own.
class InputCheckTest : public UtilitiesTest {};

TEST_F(InputCheckTest, ValuesOfARecordAreRefusedAtTheirFileAndLine) {
    constexpr InputItem HCLOSE{"HCLOSE", positive()};
    // Refusals print the quoted text, not the name of the C++ constant.
    constexpr InputItem IPRPCG{"IPCGCD", one_of({0, 1})};
    input_on(10, "m.pcg", "    50    30     1\n  0.0   0.01\n");
    std::string line;
    ASSERT_EQ(fio::read_line(10, line), fio::Io::Ok);
    ASSERT_EQ(fio::read_line(10, line), fio::Io::Ok);
    check_input_value(s_, 10, HCLOSE, 1e-4);  // accepted: nothing written
    check_input_value(s_, 10, IPRPCG, std::int32_t{1});
    expect_stop([&] { check_input_value(s_, 10, HCLOSE, 0.0); });
    // The last argument replaces the item's own name in the message. The integer type makes the
    // value print as 7 and not 7.0.
    expect_stop([&] { check_input_value(s_, 10, IPRPCG, std::int32_t{7}, "IPCGCD OF PCG2"); });
    // An infinite value gets its own message, without the value or the domain's rule.
    expect_stop([&] { check_input_value(s_, 10, HCLOSE, INF); });
    // The listing is not restarted between the three stops, so this also checks their order and
    // that the accepted calls added no line.
    const std::vector<std::string> want = {" File m.pcg, line 2: HCLOSE IS 0.0; IT MUST BE ABOVE 0",
                                           " File m.pcg, line 2: IPCGCD OF PCG2 IS 7; IT MUST BE 0 OR 1",
                                           " File m.pcg, line 2: HCLOSE IS NOT A FINITE NUMBER"};
    EXPECT_EQ(listing(), want);
}

// A value bounded by another input value: equal passes, the wrong side of
// the bound is refused naming both.
TEST_F(InputCheckTest, ValuesOnTheWrongSideOfTheirBoundAreRefused) {
    struct Case {
        bool upper;   // check_not_above, else check_not_below
        double value, bound;
        const char* refused;   // nullptr: accepted
    } cases[] = {
        {true, 10.0, 10.0, nullptr},
        {true, 9.5, 10.0, nullptr},
        {true, 10.25, 10.0, " File m.lk3, line 3: SS MIN OF LAKE 1 IS 10.25; IT MUST NOT BE ABOVE SS MAX (10.0)"},
        {false, 99.0, 99.0, nullptr},
        {false, 120.0, 99.0, nullptr},
        {false, -1.5e-5, 0.0, " File m.lk3, line 3: SS MIN OF LAKE 1 IS -1.5E-05; IT MUST NOT BE BELOW SS MAX (0.0)"},
    };
    for (const Case& c : cases) {
        restart_listing();
        // The same call runs bare for accepted values and inside expect_stop for refused ones. The
        // place is passed without a leading blank; the one in the listing is added by the check.
        auto check = [&] {
            if (c.upper) check_not_above(s_, "File m.lk3, line 3", "SS MIN OF LAKE 1", c.value, "SS MAX", c.bound);
            else check_not_below(s_, "File m.lk3, line 3", "SS MIN OF LAKE 1", c.value, "SS MAX", c.bound);
        };
        if (c.refused == nullptr) {
            check();
            EXPECT_TRUE(listing().empty()) << c.value;
        } else {
            expect_stop(check);
            EXPECT_EQ(listing(), std::vector<std::string>{c.refused});
        }
    }
}

TEST_F(InputCheckTest, ArraysAreRefusedAtTheirControlRecordWithTheFirstBadCell) {
    constexpr InputItem TRAN{"TRANSMISSIVITY", not_negative()};
    const std::string name = "    TRANSMIS. ALONG ROWS";
    // Two arrays in one file: the second one's control record is line 4,
    // its values on lines 5 and 6; the first bad value is row 2, column 1.
    input_on(10, "m.bcf", "# comment line\nCONSTANT 100.0\n\nINTERNAL 1.0 (FREE) -1\n1 2 3\n-4 5 -6\n");
    std::vector<float> v(6);
    std::string line;
    ASSERT_EQ(fio::read_line(10, line), fio::Io::Ok);
    UTIL_READ_REAL_ARRAY_2D(s_, v, name, 2, 3, 1, 10, 6);
    check_input_array(s_, TRAN, 1, v, 2, 3);
    ASSERT_EQ(fio::read_line(10, line), fio::Io::Ok);
    UTIL_READ_REAL_ARRAY_2D(s_, v, name, 2, 3, 1, 10, 6);
    // Drops whatever the two array reads wrote, leaving the refusal alone in the listing.
    restart_listing();
    // Index 3 of a 2 x 3 array stored by rows is row 2, column 1. The scan stops there, so -6 in
    // column 3 is not reported.
    expect_stop([&] { check_input_array(s_, TRAN, 1, v, 2, 3); });
    EXPECT_EQ(listing(), std::vector<std::string>{" File m.bcf, line 4: TRANSMISSIVITY OF LAYER 1 IS -4.0 AT ROW 2, "
                                                  "COLUMN 1; IT MUST NOT BE NEGATIVE"});
    restart_listing();
    // Entries count from 1, so the 9 at index 2 is entry 3. The place is still the control record
    // of the array read last.
    const std::vector<std::int32_t> codes = {1, 2, 9};
    expect_stop([&] { check_input_list(s_, InputItem{"LAYCON", one_of({0, 1, 2, 3})}, codes); });
    EXPECT_EQ(listing(), std::vector<std::string>{" File m.bcf, line 4: LAYCON IS 9 AT ENTRY 3; IT MUST BE 0, 1, 2 OR 3"});
}

// Here the reader itself refuses the value; no check_input_array call is involved.
TEST_F(InputCheckTest, ArrayReadersRefuseValuesThatAreNotFinite) {
    struct Case {
        const char* input;
        int layer;
        const char* message;
    } cases[] = {
        // 1e30 times 1e30 is beyond the 4-byte range.
        {"INTERNAL 1e30 (FREE) -1\n1 2 3\n4 1e30 6\n", 2,
         " File a.txt, line 1: TRANSMIS. ALONG ROWS OF LAYER 2 IS NOT A FINITE NUMBER AT ROW 2, COLUMN 2"},
        {"\n\nCONSTANT 1e20\n", 0, ""},  // finite: read as it stands
    };
    for (const Case& c : cases) {
        restart_listing();
        input_on(10, "a.txt", c.input);
        std::vector<float> v(6);
        std::string skip;
        // Each leading newline is an empty line to step over, two in the second case, so that the
        // reader meets the control record first.
        for (const char* p = c.input; *p == '\n'; ++p) ASSERT_EQ(fio::read_line(10, skip), fio::Io::Ok);
        // An empty message marks an input that must be accepted.
        if (*c.message == '\0') {
            UTIL_READ_REAL_ARRAY_2D(s_, v, "    TRANSMIS. ALONG ROWS", 2, 3, c.layer, 10, 6);
            // CONSTANT fills the whole array, so one cell stands for the rest; 1e20 is well inside
            // the float range.
            EXPECT_EQ(v[4], 1e20f);
            continue;
        }
        expect_stop([&] { UTIL_READ_REAL_ARRAY_2D(s_, v, "    TRANSMIS. ALONG ROWS", 2, 3, c.layer, 10, 6); });
        const std::vector<std::string> lst = listing();
        ASSERT_FALSE(lst.empty());
        // The reader may list other lines before it stops, so only the last one is compared.
        EXPECT_EQ(lst.back(), c.message);
    }
}

}  // namespace input_checks_test
}  // namespace pelorin::test

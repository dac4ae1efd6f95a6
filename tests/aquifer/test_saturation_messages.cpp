// The printing routines of the saturation code: the define-step checks of the
// soil-function options and the saturation convergence test.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "aquifer/bcf4_saturation.hpp"
#include "aquifer/soil_functions.hpp"
#include "basic/shared_data.hpp"
#include "support/test_support.hpp"
#include "utilities/fortran_io.hpp"
#include "utilities/stop.hpp"

namespace pelorin {
namespace {

// Runs the soil-option checks and the saturation convergence routine against a real listing file,
// then compares the exact text they leave there. Each case builds a Listing, which connects unit
// LIST to a new file, calls the routine, and reads the file back through lines(). Refusals surface
// as a RunStop, which stop_status turns into a number, while the convergence routine answers
// through its converged argument and a console line. The unit table behind fio is shared state, so
// one Listing must be gone before the next is built.
constexpr int LIST = 16;
constexpr int NOT_OPEN = 77;   // a unit no file is connected to: the refusals name no place

SharedData listing_data() {
    SharedData s;
    s.LIST_UNIT = LIST;
    return s;
}

// Connects the listing unit to a fresh file and reads it back.
class Listing {
public:
    Listing() : dir_("soil-listing") {
        // Clears the unit connections before opening, so nothing left by an earlier test can hold
        // LIST. The open is checked with EXPECT because ASSERT, which returns from the function,
        // cannot be used in a constructor.
        fio::reset_for_tests();
        EXPECT_TRUE(fio::open(LIST, (dir_ / "list.txt").string(), fio::Form::Formatted, fio::Status::Replace));
    }
    // The body runs before dir_ is destroyed, so the units are reset while the directory object
    // still exists.
    ~Listing() { fio::reset_for_tests(); }
    std::vector<std::string> lines() {
        // Closing first ensures the text is in the file before it is read. The unit is not
        // reopened, so call this after the routine under test has finished writing.
        fio::close(LIST);
        return test::read_lines(dir_ / "list.txt");
    }

private:
    test::TempDir dir_;
};

// Gives the status carried by a RunStop, or -1 when f returns normally. Other exceptions pass
// through and fail the test.
int stop_status(const std::function<void()>& f) {
    try {
        f();
    } catch (const RunStop& e) {
        return e.status();
    }
    return -1;
}

TEST(SoilFunctionChecks, TabularCodeWithoutTableRowsStops) {
    struct Case { int code, size; bool stops; };
    const Case cases[] = {
        {3, 0, true}, {13, 0, true}, {3, -2, true},
        {3, 1, false}, {13, 4, false}, {1, 0, false}, {0, 0, false}, {11, 0, false},
    };
    for (const auto& c : cases) {
        Listing listing;
        const SharedData s = listing_data();
        const int status = stop_status([&] { check_soil_table_size(s, "", c.code, c.size); });
        const auto lines = listing.lines();
        if (c.stops) {
            EXPECT_EQ(status, EXIT_INPUT_ERROR) << "code " << c.code << " size " << c.size;
            // ASSERT, not EXPECT: lines[0] below must not be read from an empty vector.
            ASSERT_EQ(lines.size(), 1u);
            // I6 right-justifies in six columns, so size 0 is expected as five blanks and a 0, and
            // size -2 as four blanks and -2.
            EXPECT_EQ(lines[0], " ERROR -- TABULAR SOIL FUNCTIONS NEED AT LEAST 1 TABLE ENTRY, SOIL_TABLE_SIZE =" +
                                    fio::format("(I6)", c.size) + "  STOPPING");
        } else {
            EXPECT_EQ(status, -1) << "code " << c.code << " size " << c.size;
            EXPECT_TRUE(lines.empty());
        }
    }
}

TEST(SoilFunctionChecks, OptionOutsideZeroToSevenStops) {
    const SharedData s = listing_data();
    for (int option : {-1, -6}) {
        Listing listing;
        EXPECT_EQ(stop_status([&] { check_soil_function_option(s, NOT_OPEN, option); }), EXIT_INPUT_ERROR);
        const auto lines = listing.lines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0], " ERROR -- NEGATIVE SOIL FUNCTION OPTION" + fio::format("(I6)", option) +
                                " IS NOT ALLOWED  STOPPING");
    }
    // An option above 7 would run without soil functions whatever was meant.
    for (int option : {8, 9}) {
        Listing listing;
        EXPECT_EQ(stop_status([&] { check_soil_function_option(s, NOT_OPEN, option); }), EXIT_INPUT_ERROR);
        const auto lines = listing.lines();
        ASSERT_EQ(lines.size(), 1u);
        // Unlike the negative-option message, the number here has no padding: option 8 reads "IS
        // 8;".
        EXPECT_EQ(lines[0], " SOIL_FUNCTION_OPTION IS " + std::to_string(option) +
                                "; IT MUST BE 0, 1, 2, 3, 4, 5, 6 OR 7");
    }
    for (int option : {0, 5, 7}) {
        Listing listing;
        EXPECT_EQ(stop_status([&] { check_soil_function_option(s, NOT_OPEN, option); }), -1);
        EXPECT_TRUE(listing.lines().empty());
    }
}

// Two iterations; subsurface, overland and channel changes within the
// closure of 0.01 at the second.
struct Records {
    // Entry i belongs to iteration i + 1. The location arrays hold three numbers per iteration for
    // gw, two for olf and one for chf, so the second gw location is 2, 1, 1.
    std::vector<float> gw = {0.75f, 0.005f};
    std::vector<std::int32_t> gw_at = {1, 1, 2, 2, 1, 1};
    std::vector<float> olf = {0.2f, 0.005f};
    std::vector<std::int32_t> olf_at = {1, 1, 1, 2};
    std::vector<float> chf = {0.3f, -0.004f};
    std::vector<std::int32_t> chf_at = {4, 5};
};

void run_test(Records& r, int& converged, double change, int olf_nodes, int channels) {
    // The routine takes channels before olf_nodes, the reverse of this helper's own parameters.
    BCF4_SATURATION_CONVERGENCE(r.gw, r.gw_at, 2, 20, LIST, converged, change, r.olf, r.olf_at, r.chf, r.chf_at,
                                channels, olf_nodes, 0.01f);
}

TEST(SaturationConvergence, AcceptedPassPrintsTheSummariesAndTheConsoleLine) {
    Listing listing;
    Records r;
    int converged = 0;
    testing::internal::CaptureStdout();
    // The first-iteration changes (0.75, 0.2, 0.3) exceed the closure of 0.01, yet the pass is
    // accepted, so only the second entries decide.
    run_test(r, converged, 5.0e-11, 2, 3);
    const std::string console = testing::internal::GetCapturedStdout();
    EXPECT_EQ(converged, 1);
    const auto lines = listing.lines();
    // Index of the first listing line containing text, or -1. Since gw is required to be at least
    // 0, the two ordering checks also fail if a later heading is absent.
    auto find = [&](const std::string& text) {
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (lines[i].find(text) != std::string::npos) return int(i);
        }
        return -1;
    };
    const int gw = find("MAXIMUM HEAD CHANGE FOR EACH ITERATION:");
    const int olf = find("MAXIMUM HEAD CHANGE IN OLF FOR EACH ITERATION:");
    const int chf = find("MAXIMUM HEAD CHANGE IN CHF FOR EACH ITERATION:");
    EXPECT_GE(gw, 0);
    EXPECT_GT(olf, gw);
    EXPECT_GT(chf, olf);
    EXPECT_GE(find(" (  1,  1,  2) (  2,  1,  1)"), 0);  // the cells of both iterations
    // One list-directed console line: the change, then the text.
    EXPECT_EQ(console[0], ' ');
    EXPECT_NE(console.find("5.0000000000000002E-011SATURATION CAUSED CONVERGENCE\n"), std::string::npos) << console;
}

TEST(SaturationConvergence, RejectedPassPrintsNothing) {
    struct Case { const char* what; int converged; double change; int olf_nodes, channels; };
    // The default Records meet the closure, so each row is refused for the single reason it names.
    const Case cases[] = {
        {"already converged", 1, 5.0e-11, 0, 0},
        {"no saturation change", 0, 0.0, 0, 0},
        {"large saturation change", 0, 1.0e-4, 0, 0},
    };
    for (const auto& c : cases) {
        Listing listing;
        Records r;
        int converged = c.converged;
        testing::internal::CaptureStdout();
        run_test(r, converged, c.change, c.olf_nodes, c.channels);
        // Ends the capture begun above; gtest allows one stdout capture at a time, so this must
        // happen on every turn of the loop.
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << c.what;
        EXPECT_EQ(converged, c.converged) << c.what;
        EXPECT_TRUE(listing.lines().empty()) << c.what;
    }
    // A subsurface head change of 0.5 at the second iteration is above
    // closure, however small the saturation change.
    {
        Listing listing;
        Records r;
        r.gw[1] = 0.5f;
        int converged = 0;
        testing::internal::CaptureStdout();
        run_test(r, converged, 5.0e-11, 0, 0);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        EXPECT_EQ(converged, 0);
        EXPECT_TRUE(listing.lines().empty());
    }
    // An overland change of 0.5 at the second iteration is above closure.
    Listing listing;
    Records r;
    r.olf[1] = 0.5f;
    int converged = 0;
    // The node count of 2 brings the overland record into the judgement; with 0 channels the
    // channel record stays out.
    run_test(r, converged, 5.0e-11, 2, 0);
    EXPECT_EQ(converged, 0);
    EXPECT_TRUE(listing.lines().empty());
}

}  // namespace
}  // namespace pelorin

// Salt-chemistry input on a 3-column, 1-row, 2-layer grid with two
// transported species: the echo, the raised iteration limits and the sizes
// that follow from them, the soil and period arrays, the bad counts, and the
// empty chemistry step behind its seam.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "basic/shared_data.hpp"
#include "basic/slots.hpp"
#include "chemistry/slc.hpp"
#include "support/test_support.hpp"
#include "transport/tra1.hpp"
#include "utilities/fortran_io.hpp"
#include "utilities/stop.hpp"

namespace pelorin::test {
namespace test_slc_test {

// Runs the salt-chemistry input code on small text files and checks the arrays, limits and listing
// lines it leaves behind. An SlcRun holds the grid, the transport limits and the package for one
// run. The text built by counts() and rest() goes through input() onto the package unit, then
// SLC_ALLOCATE reads it, and SLC_READ_PERIOD carries on from where that stopped. The unit position
// is therefore shared state, and a record too many or too few shifts the reads after it. The last
// test needs no file: it calls the chemistry hook directly on hand-made arrays.
constexpr int SLC_UNIT = 33;

// The folder is the first member, so it is destroyed last, after the package data and after the
// destructor body has reset the file units.
struct SlcRun {
    TempDir dir{"slc"};
    SharedData s;
    TransportPackage tra1;
    SaltChemistryPackage p;

    SlcRun() {
        fio::reset_for_tests();
        fio::open(6, (dir / "listing.txt").string(), fio::Form::Formatted, fio::Status::Replace);
        // The package writes its echo to this unit, which is the file that listing() reads back.
        s.LIST_UNIT = 6;
        s.NCOL = 3;
        s.NROW = 1;
        s.NLAY = 2;
        // 3 columns x 1 row x 2 layers give the 6 cells behind the array sizes and offsets in the
        // checks below.
        s.SUBSURFACE_NODE_COUNT = s.TOTAL_NODE_COUNT = 6;
        s.NSPECI = 2;
        s.iunit(slots::SLC) = SLC_UNIT;
        // Low starting limits, which the input can raise. A test that wants others must set them
        // before SLC_ALLOCATE.
        tra1.MXOUTIT = 1;
        tra1.NNOTCV = 2;
    }
    // Units 6 and 33 are reused by each SlcRun, some of them several times within one test, so the
    // unit state is reset at both ends of its life.
    ~SlcRun() { fio::reset_for_tests(); }

    // Call this before SLC_ALLOCATE, which reads from the unit opened here. A failed open ends
    // only this function, not the calling test, because ASSERT_TRUE merely returns.
    void input(const std::string& text) {
        write_text(dir / "model.slc", text);
        ASSERT_TRUE(fio::open(SLC_UNIT, (dir / "model.slc").string(), fio::Form::Formatted, fio::Status::Old));
    }
    std::vector<std::string> listing() {
        // Flushed first, since lines still held in a buffer would be absent from the file read
        // next.
        fio::flush(6);
        return read_lines(dir / "listing.txt");
    }
    // Compares whole lines, so leading blanks and number formats must match exactly.
    bool has_line(const std::string& line) {
        const auto lines = listing();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
};

// Record 1 with the three counts in 5 columns each.
std::string counts(int mxoutitr, int nnotcvr, int nimspcsu) {
    char b[64];
    // Width 5 is a minimum: a count of more than five characters would push the later fields out
    // of their columns.
    std::snprintf(b, sizeof b, "%5d%5d%5d\n", mxoutitr, nnotcvr, nimspcsu);
    return b;
}

// The records after the optional tolerances: flags, reals, `immobile`
// 3-D blocks and the eight soil parameters of both layers.
std::string rest(int immobile) {
    // The three reals come back as the time step limit 1.5, the time conversion 86400 and the
    // Pitzer threshold 0.3.
    std::string t = "T F T F\n1.5 86400 0.3\n";
    // One CONSTANT per layer: species 2 gives 2.5 for layer 1 and 2.25 for layer 2. Halves and
    // quarters are exact in binary, so the tests can compare with EXPECT_EQ.
    for (int j = 1; j <= immobile; ++j) t += "CONSTANT " + std::to_string(j) + ".5\nCONSTANT " + std::to_string(j) + ".25\n";
    // Layer 2 gets ten times the value of layer 1, so a swapped layer or parameter order shows up
    // in the checks.
    for (int q = 1; q <= 8; ++q) t += "CONSTANT " + std::to_string(q) + "\nCONSTANT " + std::to_string(10 * q) + "\n";
    return t;
}

TEST(SaltChemistryInput, EchoesOptionsAndReadsTheSoilInItsOrder) {
    SlcRun r;
    // MXOUTITR 3 lifts the limit above 2, so a tolerance record must follow. It holds five values,
    // for 2 transported and 3 immobile species.
    r.input(counts(3, 4, 3) + "0.01 0.02 0.03 0.04 0.05\n" + rest(3));
    SLC_ALLOCATE(r.s, r.p, r.tra1);
    EXPECT_EQ(r.s.SLC_ACTIVE, 1);
    EXPECT_TRUE(r.has_line("SALTCHEM PACKAGE IS ACTIVE AND USING UNIT 33"));
    EXPECT_TRUE(r.has_line("     # OF OUTER ITERATIONS FOR TRANSPORT ...(MXOUTITR) =          3"));
    EXPECT_TRUE(r.has_line("     # OF RETRIES FOR NON-CONVERGENT STEPS ..(NNOTCVR) =          4"));
    EXPECT_TRUE(r.has_line("     # OF IMMOBILE SPECIES OF REACTION .....(NIMSPCSU) =          3"));
    EXPECT_TRUE(r.has_line("          OUTER ITERATION CONCENTRATION TOLERANCE FOR SALTCHEM COMPONENTS:"));
    EXPECT_TRUE(r.has_line("            0.1000E-01  0.2000E-01  0.3000E-01  0.4000E-01  0.5000E-01"));
    EXPECT_TRUE(r.has_line("Printing flag (KodPr) =  T"));
    EXPECT_TRUE(r.has_line("Kinetic calicte and dolomite flag (lRate) =  F"));
    EXPECT_TRUE(r.has_line("Silica content calculated flag (lSilic) =  T"));
    EXPECT_TRUE(r.has_line("Reduction in conductivity due to sodium conc flag (lKRed) =  F"));
    EXPECT_TRUE(r.has_line("Max time step to keep Courant # < 1      1.500"));
    EXPECT_TRUE(r.has_line("Time conversion factor =  86400.000"));
    EXPECT_TRUE(r.has_line("Threshold ionic strength for using Pitzer =      0.300"));
    EXPECT_EQ(r.tra1.MXOUTIT, 3);
    EXPECT_EQ(r.tra1.NNOTCV, 4);
    EXPECT_EQ(r.p.NT, 5);
    EXPECT_EQ(r.s.NIMSPCSU, 3);
    // Immobile species j: j.5 in layer 1, j.25 in layer 2, into BIOSU and BOLDU.
    const std::vector<double> biosu{1.5, 1.5, 1.5, 1.25, 1.25, 1.25, 2.5, 2.5, 2.5,
                                    2.25, 2.25, 2.25, 3.5, 3.5, 3.5, 3.25, 3.25, 3.25};
    EXPECT_EQ(r.p.BIOSU, biosu);
    EXPECT_EQ(r.p.BOLDU, biosu);
    // Soil parameter q of the input order lands in its slot; slots 2 and 3 stay 0.
    const int slot_of[8] = {1, 4, 8, 9, 10, 5, 6, 7};
    for (int q = 1; q <= 8; ++q) {
        // Each slot covers 6 cells, layer 1 first. For q = 2 the slot is 4, so at = 18: element 18
        // is the first cell of layer 1 (2) and element 23 the last of layer 2 (20).
        const std::size_t at = static_cast<std::size_t>(slot_of[q - 1] - 1) * 6;
        EXPECT_EQ(r.p.ChPar3[at], static_cast<float>(q)) << q;
        EXPECT_EQ(r.p.ChPar3[at + 5], static_cast<float>(10 * q)) << q;
    }
    EXPECT_EQ(r.p.ChPar3[6], 0.0f);
    EXPECT_EQ(r.p.ChPar3[12], 0.0f);
    // Nothing the step has not written is read as anything but no change.
    EXPECT_EQ(r.p.DCONC3, std::vector<double>(30, 0.0));
    EXPECT_EQ(r.s.hphi3, std::vector<float>(6, 1.0f));
    const auto lines = r.listing();
    const auto sorbed = std::find_if(lines.begin(), lines.end(),
                                     [](const std::string& l) { return l.find("SORBED MG") != std::string::npos; });
    const auto bulk = std::find_if(lines.begin(), lines.end(), [](const std::string& l) {
        return l.find("Bulk Density (g/cm^3)") != std::string::npos;
    });
    EXPECT_NE(sorbed, lines.end());
    EXPECT_LT(sorbed, bulk);
}

TEST(SaltChemistryInput, IterationLimitsAndTheSizesThatFollow) {
    // The first five numbers are the limits before the read and the counts in the file; the want_
    // fields and the two sizes are what must result.
    struct Case {
        int mxoutit, mxoutitr, nnotcv, nnotcvr, nimspcsu;
        int want_mxoutit, want_mxoutitr, want_nnotcv, tolerance_components, immobile_elements;
    };
    const Case cases[] = {
        {1, 2, 2, 1, 0, 2, 2, 2, 1, 1},     // raised to 2: no tolerance record, one component
        {4, 1, 2, 5, 2, 4, 4, 5, 4, 12},    // MXOUTITR follows MXOUTIT; NNOTCV raised
        {1, 3, 7, 0, 0, 3, 3, 7, 2, 1},     // raised past 2: tolerances of NT = 2
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.mxoutitr);
        SlcRun r;
        r.tra1.MXOUTIT = k.mxoutit;
        r.tra1.NNOTCV = k.nnotcv;
        // The limit after raising decides, not the one in the file: the second case has MXOUTITR 1
        // but still needs the record, because MXOUTIT is already 4.
        const bool tolerances = k.want_mxoutit > 2;
        r.input(counts(k.mxoutitr, k.nnotcvr, k.nimspcsu) + (tolerances ? "0.1 0.1 0.1 0.1\n" : "") +
                rest(k.nimspcsu));
        SLC_ALLOCATE(r.s, r.p, r.tra1);
        EXPECT_EQ(r.tra1.MXOUTIT, k.want_mxoutit);
        EXPECT_EQ(r.p.MXOUTITR, k.want_mxoutitr);
        EXPECT_EQ(r.tra1.NNOTCV, k.want_nnotcv);
        // Without a tolerance record the arrays keep a single component; with one they have NT.
        // The second case has NT = 2 + 2 = 4, so BUFFRSLC has 24 elements, SLCCG 4 x 4 = 16 and
        // LRCHSLC 48.
        EXPECT_EQ(r.p.SLCTOL.size(), static_cast<std::size_t>(k.tolerance_components));
        EXPECT_EQ(r.p.BUFFRSLC.size(), static_cast<std::size_t>(6 * k.tolerance_components));
        EXPECT_EQ(r.p.SLCCG.size(), static_cast<std::size_t>(k.want_mxoutit * k.tolerance_components));
        EXPECT_EQ(r.p.LRCHSLC.size(), static_cast<std::size_t>(3 * k.want_mxoutit * k.tolerance_components));
        // With no immobile species the array still has one element; two species give 6 x 2 = 12.
        EXPECT_EQ(r.p.BIOSU.size(), static_cast<std::size_t>(k.immobile_elements));
        EXPECT_EQ(r.p.DCONC3.size(), static_cast<std::size_t>(6 * (2 + k.nimspcsu)));
        EXPECT_EQ(r.p.courant_limit, 1.5f);   // the records after the tolerances were read in place
    }
}

TEST(SaltChemistryInput, ImmobileSpeciesCountOutsideTheListStops) {
    // The nearest counts on either side of the accepted range 0 to 10.
    for (int n : {11, -1}) {
        SlcRun r;
        r.input(counts(1, 0, n) + rest(0));
        // The stop is caught here so that the test can go on to look at its status and at the last
        // listing line.
        const StopOutcome out = run_until_stop([&] { SLC_ALLOCATE(r.s, r.p, r.tra1); });
        EXPECT_TRUE(out.stopped);
        EXPECT_EQ(out.status, EXIT_INPUT_ERROR);
        // The refusal names the record of the counts.
        EXPECT_EQ(without_folder(r.listing().back()), " File model.slc, line 1: SLC: NUMBER OF IMMOBILE SPECIES (NIMSPCSU) = " +
                                                          std::to_string(n) + " IS OUTSIDE 0 TO 10");
    }
}

// Six constants make up a period: one for each of two single-layer arrays of 3 cells, then two
// layers each for TCent3 and CO23.
TEST(SaltChemistryInput, PeriodArraysReplaceTheLastPeriods) {
    SlcRun r;
    r.input(counts(1, 0, 0) + rest(0) + "CONSTANT 0.5\nCONSTANT 2\nCONSTANT 20\nCONSTANT 25\nCONSTANT 0.1\n"
                                        "CONSTANT 0.2\n"
                                        "CONSTANT 0.7\nCONSTANT 3\nCONSTANT 21\nCONSTANT 26\nCONSTANT 0.3\nCONSTANT 0.4\n");
    SLC_ALLOCATE(r.s, r.p, r.tra1);
    SLC_READ_PERIOD(r.s, r.p);
    EXPECT_EQ(r.p.hphi50, std::vector<float>(3, 0.5f));
    EXPECT_EQ(r.p.p, std::vector<float>(3, 2.0f));
    EXPECT_EQ(r.p.TCent3, (std::vector<float>{20, 20, 20, 25, 25, 25}));
    EXPECT_EQ(r.p.CO23, (std::vector<float>{0.1f, 0.1f, 0.1f, 0.2f, 0.2f, 0.2f}));
    // Reads on from the seventh constant. The arrays must still have 3 and 6 elements afterwards,
    // so the new values overwrite the old ones and are not appended.
    SLC_READ_PERIOD(r.s, r.p);
    EXPECT_EQ(r.p.hphi50, std::vector<float>(3, 0.7f));
    EXPECT_EQ(r.p.TCent3, (std::vector<float>{21, 21, 21, 26, 26, 26}));
    EXPECT_EQ(r.p.CO23, (std::vector<float>{0.3f, 0.3f, 0.3f, 0.4f, 0.4f, 0.4f}));
    const auto lines = r.listing();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "READING SALTCHEM PACKAGE INPUT USING UNIT 33"), 2);
}

// A stand-in chemistry that records its call, to show the seam.
int seam_calls = 0;
// The parameter list has to match SlcChemistryStep for the assignment to the seam to compile. It
// writes one value through each of three arguments, so the caller can tell that its own arrays
// were passed on.
void recording_step(int, float, float, int, int, int, int, int, int nt, DoubleView, DoubleView conc,
                    std::span<double>, std::span<double>, View<float>, DoubleView, std::span<double> dconc3,
                    std::span<const float>, std::span<const float>, std::span<const float>, std::span<float> hphi3,
                    std::span<const float>, std::span<const float>, float, float, float, bool, bool, bool, bool) {
    ++seam_calls;
    // The view counts from 1, so this changes c[0] of the caller.
    conc(1) = conc.get(1) + 1.0;
    dconc3[0] = 1.0;
    hphi3[0] = 0.5f;
    EXPECT_EQ(nt, 3);
}

TEST(SaltChemistryStep, TheShippedStepChangesNothingAndTheSeamTakesAnother) {
    // The concentrations start at distinct nonzero values, so a step that cleared or copied them
    // would be noticed.
    std::vector<double> old_c{1.0, 2.0}, c{3.0, 4.0}, boldu{5.0}, biosu{6.0}, sat{0.5, 0.5}, dconc3(3, 0.0);
    std::vector<float> por{0.3f, 0.3f}, none(2, 0.0f), hphi3(2, 1.0f);
    // Captures by reference, so both calls work on the same arrays and the second starts from what
    // the first left.
    auto call = [&] {
        SLC_CHEMISTRY_HOOK(1, 10.0f, 1.0f, 2, 1, 1, 2, 1, 3, DoubleView(old_c.data(), 2), DoubleView(c.data(), 2),
                           boldu, biosu, View<float>(por.data(), 2), DoubleView(sat.data(), 2), dconc3, none, none,
                           none, hphi3, none, none, 1.0f, 1.0f, 0.3f, false, false, false, false);
    };
    call();
    EXPECT_EQ(c, (std::vector<double>{3.0, 4.0}));
    EXPECT_EQ(biosu, std::vector<double>{6.0});
    EXPECT_EQ(dconc3, std::vector<double>(3, 0.0));
    EXPECT_EQ(hphi3, std::vector<float>(2, 1.0f));

    // The step is held in state that outlives this test, so it is saved here and put back right
    // after the call, before the checks.
    const SlcChemistryStep shipped = slc_chemistry_step();
    slc_chemistry_step() = &recording_step;
    call();
    slc_chemistry_step() = shipped;
    EXPECT_EQ(seam_calls, 1);
    // 3.0, untouched by the first call, plus the 1.0 added by the recording step.
    EXPECT_EQ(c[0], 4.0);
    EXPECT_EQ(dconc3[0], 1.0);
    EXPECT_EQ(hphi3[0], 0.5f);
}

}  // namespace test_slc_test
}  // namespace pelorin::test

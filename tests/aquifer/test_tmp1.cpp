// Time-varying material properties: the input checks and messages, the
// factors at the step end (interpolation, the last time, a shorter repeated
// attempt, a cell listed twice), the properties rebuilt from their base
// copies, the storage-change term and the coefficients kept over a repeated
// attempt. The flow package is set up from its own input where the step
// update needs its conductance routines; elsewhere the arrays are laid out
// by hand.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "aquifer/hfb1.hpp"
#include "aquifer/tmp1.hpp"
#include "basic/slots.hpp"
#include "bcf4_fixture.hpp"
#include "support/listing_check.hpp"

namespace pelorin::test {
namespace {

constexpr int TMP_UNIT = 18;

// One code-43 layer of three cells of 100 x 100: storage 1e-3 and 0.3,
// K 1, bottom 0, top 10.
const char* BCF_INPUT =
    "         0        40       0.0         0       0.0         0         0         0         0\n"
    "43\n"
    "CONSTANT 1.0\nCONSTANT 100.0\nCONSTANT 100.0\n"
    "CONSTANT 1.0E-3\nCONSTANT 1.0\nCONSTANT 0.0\nCONSTANT 0.3\nCONSTANT 10.0\n";

std::string header(int times, int print, int cells, const std::vector<int>& flags) {
    std::vector<std::string> second = {std::to_string(cells)};
    for (int f : flags) second.push_back(std::to_string(f));
    return fixed_fields({std::to_string(times), std::to_string(print)}) + fixed_fields(second);
}

class TmpRun {
public:
    TmpRun() { f.grid(3, 1, 1); }

    void package_file(const std::string& text) {
        write_text(f.path("model.tmp"), text);
        ASSERT_TRUE(fio::open(TMP_UNIT, f.path("model.tmp").string(), fio::Form::Formatted, fio::Status::Old));
        f.s.iunit(slots::TMP) = TMP_UNIT;
    }
    // The flow package from its input, then the package through its read pass.
    void from_flow_input(const std::string& text, double head = 15.0) {
        f.input(BCF_INPUT);
        package_file(text);
        f.define();
        TMP1_ALLOCATE(f.s, p, f.p);
        f.allocate(head);
        BCF4_READ_STATIC(f.s, f.p);
        TMP1_READ_STATIC(f.s, p);
        TMP1_PREPARE_BUFFERS(f.s, p, f.p);
    }
    // Layer codes by hand, for the define-step checks.
    void hand_layers(int code) {
        f.s.LAYCON[0] = code % 10;
        f.s.LAYAVG[0] = code / 10 * 10;
    }
    void advance(double totim) {
        f.s.TOTIM = totim;
        TMP1_ADVANCE(f.s, p, f.p, hfb);
    }

    Bcf4Fixture f;
    TmpPackage p;
    HfbPackage hfb;
};

TEST(Tmp1, FactorsAtTheStepEnd) {
    TmpRun r;
    // Times 0, 10, 10, 20. Cell 1 doubles by 10 and reaches 4 at 20; cell 2
    // is listed twice and takes the later series; cell 3 is not listed.
    r.from_flow_input(header(4, 0, 3, {1, 0, 0, 0, 0}) + "0 10 10 20\n" +
                      "1 1 1\n1 2 2 4\n1 1 2\n1 1 1 1\n1 1 2\n5 5 5 5\n");
    struct Step {
        double totim;
        float factor;   // of cell 1
        int interval;
    } steps[] = {
        {5.0, 1.5f, 1},
        {10.0, 2.0f, 1},   // the second time itself: interval 1, weight 1
        {15.0, 3.0f, 3},   // the equal pair 10, 10 is passed over
        {25.0, 4.0f, 4},   // beyond the last time: the last factors
        {30.0, 4.0f, 4},
        {7.0, 1.7f, 1},    // a shorter repeated attempt finds its interval again
    };
    SharedData& s = r.f.s;
    for (const Step& st : steps) {
        SCOPED_TRACE(st.totim);
        s.STORAGE_SECONDARY()(1) = -1.0f;   // a property whose switch is off comes back from its base
        r.advance(st.totim);
        EXPECT_FLOAT_EQ(s.HYD_COND_ROW()(1), st.factor);
        EXPECT_FLOAT_EQ(s.HYD_COND_ROW()(2), 5.0f);
        EXPECT_FLOAT_EQ(s.HYD_COND_ROW()(3), 1.0f);
        EXPECT_EQ(r.p.TMP1_INTERVAL, st.interval);
        EXPECT_FLOAT_EQ(s.STORAGE_SECONDARY()(1), 0.3f * 100.0f * 100.0f);
        // The face conductance between cells 2 and 3: K x 10 x 100 / 100
        // with the harmonic mean of K 5 and 1.
        EXPECT_NEAR(s.COND_ROW_BASE()(2), 2.0 * 5.0 * 1.0 / 6.0 * 10.0, 1e-4);
    }
}

TEST(Tmp1, StorageChangeTermAndTheKeptCoefficients) {
    TmpRun r;
    // Primary storage doubles between 0 and 10; the heads at the step start
    // are 7 (inside the cell), 12 (above the top) and -1 (below the bottom).
    r.from_flow_input(header(2, 0, 3, {0, 0, 0, 1, 0}) + "0 10\n" +
                      "1 1 1\n1 2\n1 1 2\n1 2\n1 1 3\n1 2\n");
    SharedData& s = r.f.s;
    s.HOLD()(1) = 7.0;
    s.HOLD()(2) = 12.0;
    s.HOLD()(3) = -1.0;
    s.DELT = 2.0;
    s.KPER = 1;
    s.KSTP = 1;
    TMP1_SAVE_STORAGE(s, r.p);
    r.advance(10.0);
    // The storage term rises from 1e-3 x 1e4 = 10 to 20.
    EXPECT_FLOAT_EQ(s.STORAGE_PRIMARY()(1), 20.0f);
    auto term = [&](int n) {
        for (int c = 1; c <= 3; ++c) s.RHS()(c) = 0.0f;
        TMP1_FORMULATE_STORAGE_CHANGE(s, r.p);
        return s.RHS()(n);
    };
    EXPECT_FLOAT_EQ(term(1), 7.0f * 10.0f / 2.0f);
    EXPECT_FLOAT_EQ(term(2), 10.0f * 10.0f / 2.0f);
    EXPECT_FLOAT_EQ(term(3), 0.0f);
    double v = 100.0;
    TMP1_BUDGET_STORAGE_CHANGE(s, r.p, 1, v);
    EXPECT_DOUBLE_EQ(v, 100.0 - 70.0);

    // A repeated attempt of the same step keeps the coefficients of the step
    // start, so the term is measured from there again.
    r.advance(5.0);
    TMP1_SAVE_STORAGE(s, r.p);
    r.advance(5.0);
    EXPECT_FLOAT_EQ(term(1), 7.0f * 5.0f / 2.0f);
    // The next step starts from what the last attempt ended with.
    s.KSTP = 2;
    TMP1_SAVE_STORAGE(s, r.p);
    r.advance(10.0);
    EXPECT_FLOAT_EQ(term(1), 7.0f * 5.0f / 2.0f);

    // An inactive cell gets no term.
    s.IBOUND()(1) = 0;
    EXPECT_FLOAT_EQ(term(1), 0.0f);
}

TEST(Tmp1, OnlySecondaryStorageVarying) {
    TmpRun r;
    r.from_flow_input(header(1, 0, 1, {0, 0, 0, 0, 1}) + "0\n" + "1 1 1\n2\n");
    EXPECT_TRUE(r.p.TMP1_OLD_STORAGE_PRIMARY.empty());
    EXPECT_FALSE(r.p.TMP1_STORAGE_PRIMARY_ACTIVE);
    SharedData& s = r.f.s;
    s.HOLD()(1) = 4.0;
    s.DELT = 1.0;
    r.advance(3.0);
    s.RHS()(1) = 0.0f;
    TMP1_FORMULATE_STORAGE_CHANGE(s, r.p);
    EXPECT_FLOAT_EQ(s.RHS()(1), 4.0f * 3000.0f);
}

TEST(Tmp1, DefineStepChecksAndMessages) {
    struct Case {
        const char* what;
        int code;
        int flow_unit;          // IUNIT(1)
        int iss;
        int vertical_k_flag;    // of the flow package
        std::string text;
        bool stops;
        std::vector<std::string> listed;
        std::vector<std::string> not_listed;
    } cases[] = {
        {"no flow package", 43, 0, 0, 0, header(1, 0, 1, {1, 0, 0, 0, 0}), true,
         {" SIMULATION ABORTING. TMP PACKAGE ONLY COMPATIBLE BCF4 FLOW PACKAGE."}, {}},
        {"steady run", 43, 11, 1, 0, header(1, 0, 1, {1, 0, 0, 0, 0}), true,
         {" SIMULATION ABORTING. TMP PACKAGE ONLY SUPPORTS TRASIENT FLOW WITH BCF4 PACKAGE."}, {}},
        {"layer code 31", 31, 11, 0, 0, header(1, 0, 1, {1, 0, 0, 0, 0}), true,
         {" " + std::string(50, '='), " ERROR: LAYCON MUST BE 43 OR 44"}, {}},
        {"no cells", 43, 11, 0, 0, header(5, 0, 0, {1, 0, 0, 0, 0}) + "not read\n", false,
         {" TIME-VARYING MATERIAL PROPERTY OPTION CANCELLED.", " NO CELLS WERE SPECIFIED."}, {" ELEMENTS IN X"}},
        {"no times", 43, 11, 0, 0, header(0, 0, 1, {1, 0, 0, 0, 0}), true,
         {"model.tmp, line 1: SIMULATION ABORTING.  NOT ENOUGH TIMES SPECIFIED FOR TMP1 PACKAGE."}, {}},
        {"one time", 44, 11, 0, 0, header(1, 0, 2, {1, 0, 0, 0, 0}), false,
         {"  SPECIFIED TIME-VARYING MATERIAL PROPERTY VALUES WILL REMAIN CONSTANT FOR ENTIRE SIMULATION.",
          " TIME-VARYING MATERIAL PROPERTY VALUES WILL BE SPECIFIED AT A TOTAL OF    2 GROUNDWATER CELLS",
          "       28 ELEMENTS IN X ARRAY ARE USED FOR TIME-VARYING MATERIAL PROPERTIES"},
         {}},
        {"leakance with vertical conductivities", 43, 11, 0, 1, header(2, 0, 1, {1, 0, 1, 0, 0}), false,
         {" WARNING.  DO NOT NEED TO READ TIME-VARIENT LEAKANCES IN TMP1 PACKAGE BECAUSE VERTICAL HYDRAULIC "
          "CONDUCTIVITIES ARE READ IN BCF4 PACKAGE -> TMP1 PACKAGE WILL READ INPUT ANYWAYS BUT LEAKANCES WILL BE "
          "RECOMPUTED FROM VERTICAL HYDRAULIC CONDUCTIVITIES",
          " TOTAL OF    2 TIMES WILL BE USED TO DEFINE TIME-VARYING MATERIAL PROPERTY VALUES."},
         {}},
        {"vertical conductivities not read", 43, 11, 0, 0, header(2, 0, 1, {1, 1, 0, 0, 0}), false,
         {" WARNING.  SHOULD READ VERTICAL HYDRAULIC CONDUCTIVITIES IN BCF4 PACKAGE IF THEY ARE TO BE MADE "
          "TIME-VARIENT IN TMP1 PACKAGE -> TMP1 PACKAGE WILL READ INPUT ANYWAYS BUT SIMULATION WILL NOT BE IMPACTED"},
         {}},
        {"vertical-conductivity flag 2", 43, 11, 0, 2, header(2, 0, 1, {1, 0, 1, 0, 0}), false, {},
         {" WARNING."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TmpRun r;
        r.hand_layers(c.code);
        r.f.s.iunit(slots::BCF) = c.flow_unit;
        r.f.s.ISS = c.iss;
        r.f.p.VERTICAL_K_FLAG = c.vertical_k_flag;
        r.package_file(c.text);
        const int next_free = r.f.s.ws.X_NEXT_FREE;
        const StopOutcome out = run_until_stop([&] { TMP1_ALLOCATE(r.f.s, r.p, r.f.p); });
        EXPECT_EQ(out.stopped, c.stops);
        if (c.stops) EXPECT_EQ(out.status, EXIT_INPUT_ERROR);
        for (const std::string& line : c.listed) EXPECT_TRUE(r.f.listed(line)) << line << "\n" << joined(r.f.listing());
        for (const std::string& text : c.not_listed) EXPECT_FALSE(r.f.listed(text)) << text;
        if (std::string(c.what) == "no cells") {
            EXPECT_EQ(r.f.s.iunit(slots::TMP), 0);
            EXPECT_EQ(r.f.s.ws.X_NEXT_FREE, next_free);
        }
        if (std::string(c.what) == "layer code 31") {
            EXPECT_NE(out.console.find(" " + std::string(51, '=') + "\n ERROR: LAYCON MUST BE 43 OR 44"),
                      std::string::npos)
                << out.console;
        }
    }
}

// The layer-code stop of a real run: the console shows its own rule lines
// of 51 "=" around the message, once, and not the listing's lines of 50
// below them (main echoes what the listing holds and the console not yet).
TEST(Tmp1, LayerCodeStopShowsTheConsoleLinesOnce) {
    TmpRun r;
    r.hand_layers(31);
    r.f.s.iunit(slots::BCF) = 11;
    r.package_file(header(1, 0, 1, {1, 0, 0, 0, 0}));
    const StopOutcome out = run_until_stop([&] {
        try {
            TMP1_ALLOCATE(r.f.s, r.p, r.f.p);
        } catch (const RunStop&) {
            fio::echo_stop_message();
            throw;
        }
    });
    ASSERT_TRUE(out.stopped);
    const std::string rule = " " + std::string(51, '=');
    EXPECT_EQ(trimmed_lines_of(out.console), (std::vector<std::string>{rule, " ERROR: LAYCON MUST BE 43 OR 44", rule}))
        << out.console;
}

TEST(Tmp1, StaticInputChecksAndListing) {
    const std::string cell = "1 1 1\n";
    // A refusal names the file and the line of its record: "@3" stands for
    // " File <the file>, line 3".
    struct Case {
        const char* what;
        std::string text;
        bool stops;
        std::vector<std::string> listed;
        std::vector<std::string> not_listed;
    } cases[] = {
        {"times 0, 10, 10, 20", header(4, 0, 1, {1, 0, 0, 0, 0}) + "0 10 10 20\n" + cell + "1 1 1 1\n", false, {},
         {"MUST"}},
        {"a time decreases", header(3, 0, 1, {1, 0, 0, 0, 0}) + "0 10 5\n", true,
         {"@3: TIMES FOR TIME-VARYING MATERIAL PROPERTIES MUST INCREASE.  ABORTING."}, {"STARTING TIME"}},
        {"starts after 0", header(2, 0, 1, {1, 0, 0, 0, 0}) + "5 10\n", true,
         {"@3: STARTING TIME FOR TIME-VARYING MATERIAL PROPERTIES MUST BE ZERO. ABORTING."}, {"MUST INCREASE"}},
        {"both", header(2, 0, 1, {1, 0, 0, 0, 0}) + "5 3\n", true,
         {"@3: STARTING TIME FOR TIME-VARYING MATERIAL PROPERTIES MUST BE ZERO. ABORTING.",
          "@3: TIMES FOR TIME-VARYING MATERIAL PROPERTIES MUST INCREASE.  ABORTING."},
         {}},
        {"zero factor with the conductivity switch on", header(2, 0, 1, {1, 0, 0, 0, 1}) + "0 10\n" + cell +
         "1 2\n1 0\n", true, {"@6: SIMULATION ABORTING.  SCALING FACTORS IN TMP1 PACKAGE CANNOT BE ZERO"}, {}},
        {"zero secondary factor with the conductivity switch off", header(2, 0, 1, {0, 0, 0, 0, 1}) + "0 10\n" +
         cell + "1 0\n", false, {}, {"CANNOT BE ZERO"}},
        {"cell outside the grid", header(1, 0, 1, {1, 0, 0, 0, 0}) + "0\n1 1 4\n1\n", true,
         {"@4: TMP1 CELL       1: COLUMN(       4) IS OUTSIDE 1 TO NCOL(       3)"}, {}},
        {"listing with the conductivity switch on", header(2, 1, 1, {1, 0, 0, 0, 0}) + "0 10\n" + cell + "1 3\n",
         false,
         {"     2 TIMES FOR SPECIFYING MATERIAL PROPERTIES:", "                       1           2",
          "                 ------------------------",
          "                    0.00000       10.0000", "     1    1    1   1.00000       3.00000",
          "     1    1    1   0.00000       0.00000"},
         {}},
        {"listing with the conductivity switch off", header(2, 1, 1, {0, 0, 0, 1, 0}) + "0 10\n" + cell + "1 3\n",
         false, {"     2 TIMES FOR SPECIFYING MATERIAL PROPERTIES:"}, {"     1    1    1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TmpRun r;
        r.hand_layers(43);
        r.package_file(c.text);
        TMP1_ALLOCATE(r.f.s, r.p, r.f.p);
        r.f.allocate();
        const StopOutcome out = run_until_stop([&] { TMP1_READ_STATIC(r.f.s, r.p); });
        EXPECT_EQ(out.stopped, c.stops);
        std::vector<std::string> lst = r.f.listing();
        for (std::string& line : lst) line = rtrim(line);
        for (std::string line : c.listed) {
            if (line.rfind("@", 0) == 0) line = " File " + r.f.path("model.tmp").string() + ", line " + line.substr(1);
            EXPECT_TRUE(has_blocks_in_order(lst, {{line}})) << line << "\n" << joined(lst);
        }
        for (const std::string& text : c.not_listed) EXPECT_FALSE(r.f.listed(text)) << text;
    }
}

TEST(Tmp1, SavedArraysThatCannotBeHadStopTheRun) {
    TmpRun r;
    r.hand_layers(43);
    r.package_file(header(1, 0, 1, {0, 0, 0, 1, 0}) + "0\n1 1 1\n2\n");
    r.f.s.STORAGE_PRIMARY_AT = r.f.s.ws.reserve_x(3);
    TMP1_ALLOCATE(r.f.s, r.p, r.f.p);
    r.f.allocate();
    TMP1_READ_STATIC(r.f.s, r.p);
    r.p.fail_allocation = true;
    const StopOutcome out = run_until_stop([&] { TMP1_PREPARE_BUFFERS(r.f.s, r.p, r.f.p); });
    EXPECT_TRUE(out.stopped);
    EXPECT_EQ(out.status, EXIT_INPUT_ERROR);
    EXPECT_NE(out.console.find(" allocating BUFFOLF failed"), std::string::npos) << out.console;
}

}  // namespace
}  // namespace pelorin::test

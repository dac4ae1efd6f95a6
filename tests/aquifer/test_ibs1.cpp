// Interbed storage on hand-made grids: the input and its listing, the cell
// terms against the released volume worked out by hand, the budget entry
// with the compaction and preconsolidation updates, and the output flags.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "aquifer/bcf4_fixture.hpp"
#include "aquifer/ibs1.hpp"
#include "aquifer/interbed_kernels.hpp"
#include "basic/budget.hpp"
#include "basic/slots.hpp"
#include "support/flow_model_run.hpp"
#include "support/listing_check.hpp"

namespace pelorin::test {
namespace test_ibs1_test {

constexpr int IBS_UNIT = 13;

// The flow fixture's grid and listing with the interbed file on unit 13.
struct IbsRun {
    Bcf4Fixture f;
    IbsPackage p;
    SharedData& s = f.s;

    IbsRun(int ncol, int nrow, int nlay) {
        f.grid(ncol, nrow, nlay);
        s.iunit(slots::IBS) = IBS_UNIT;
        s.BASE_NAME = f.path("run").string();
        s.BASE_NAME_LENGTH = static_cast<int>(s.BASE_NAME.size());
    }
    void input(const std::string& text) {
        write_text(f.path("model.ibs"), text);
        ASSERT_TRUE(fio::open(IBS_UNIT, f.path("model.ibs").string(), fio::Form::Formatted, fio::Status::Old));
    }
    // Define, X, every cell active at the starting head with cells of
    // delr x delc, then the static input.
    void define_and_read(double head, float delr = 1.0f, float delc = 1.0f) {
        IBS1_ALLOCATE(s, p);
        f.allocate(head);
        for (float& v : s.DELR()) v = delr;
        for (float& v : s.DELC()) v = delc;
        IBS1_READ_STATIC(s, p);
    }
    float at(int array_at, int slab, int cell) { return p.slab(s, array_at, slab)(static_cast<std::size_t>(cell)); }
    float hc(int cell, int slab = 1) { return at(p.IBS_PRECONSOLIDATION_HEAD_AT, slab, cell); }
    float compaction(int cell, int slab = 1) { return at(p.IBS_COMPACTION_AT, slab, cell); }
};

// One interbed layer on every layer flag of 1 with the four arrays as constants.
std::string interbed_file(const std::string& first, const std::string& flags, int layers, float hc, float se,
                          float sv, float c0, const std::string& rest = "") {
    std::string text = first + flags;
    for (int k = 0; k < layers; ++k)
        text += "CONSTANT " + std::to_string(hc) + "\nCONSTANT " + std::to_string(se) + "\nCONSTANT " +
                std::to_string(sv) + "\nCONSTANT " + std::to_string(c0) + "\n";
    return text + rest;
}

TEST(Ibs1Input, LayerFlagsChooseTheSlabs) {
    struct Case {
        const char* flags;
        std::vector<int> layers;
        const char* line;
    };
    const Case cases[] = {
        {" 0 1 0 2\n", {2, 4}, " INTERBED STORAGE IN LAYER(S)  2 4"},
        {" 0-1 0 0\n", {}, " INTERBED STORAGE IN LAYER(S) "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        IbsRun run(3, 2, 4);
        const int nrc = 6;
        const int layers = static_cast<int>(c.layers.size());
        // No interbed layer: the options record follows the flags at once.
        run.input(interbed_file(fields({"0", "1"}), c.flags, layers, 5.0f, 1.0f, 2.0f, 0.0f,
                                fields({"3", "4", "5", "0", "0", "0"})));
        const int first = run.s.ws.X_NEXT_FREE;
        run.define_and_read(10.0);
        EXPECT_EQ(run.p.interbed_layers, c.layers);
        EXPECT_EQ(run.s.ws.X_NEXT_FREE - first, 4 * layers * nrc);
        EXPECT_TRUE(run.f.listed(fio::format("(1X,I10,A)", 4 * layers * nrc,
                                             std::string(" ELEMENTS OF X ARRAY USED FOR INTERBED STORAGE"))));
        const auto listing = run.f.listing();
        EXPECT_NE(std::find(listing.begin(), listing.end(), c.line), listing.end());
        EXPECT_EQ(run.p.IBS_SUBSIDENCE_PRINT_CODE, 3);
        EXPECT_EQ(run.p.IBS_CRITICAL_HEAD_PRINT_CODE, 5);
        // No interbed layer adds nothing to any equation.
        run.s.DELT = 1.0;
        IBS1_FORMULATE(run.s, run.p);
        for (int n = 1; n <= run.s.TOTAL_NODE_COUNT && layers == 0; ++n) {
            EXPECT_EQ(run.s.HDIAG()(n), 0.0f);
            EXPECT_EQ(run.s.RHS()(n), 0.0f);
        }
    }
}

TEST(Ibs1Input, StorageBecomesVolumesAndPreconsolidationHeadsFollowTheStart) {
    // Two cells: the start head 10 lies below a preconsolidation head of 12
    // in cell 1 (lowered to 10) and above 8 in cell 2 (kept); cells of 100 by 50.
    IbsRun run(2, 1, 1);
    run.input(fields({"0", "0"}) + " 1\nINTERNAL 1.0 (FREE) -1\n12.0 8.0\nCONSTANT 1.0E-5\nCONSTANT 2.0E-4\n"
                                   "CONSTANT 0.5\n");
    run.define_and_read(10.0, 100.0f, 50.0f);
    EXPECT_EQ(run.hc(1), 10.0f);
    EXPECT_EQ(run.hc(2), 8.0f);
    EXPECT_FLOAT_EQ(run.at(run.p.IBS_ELASTIC_STORAGE_AT, 1, 1), 0.05f);
    EXPECT_FLOAT_EQ(run.at(run.p.IBS_VIRGIN_STORAGE_AT, 1, 2), 1.0f);
    EXPECT_EQ(run.compaction(2), 0.5f);
    // Without an options record every print code and save unit is 0.
    EXPECT_EQ(run.p.IBS_SUBSIDENCE_UNIT, 0);
    EXPECT_EQ(run.p.IBS_COMPACTION_PRINT_CODE, 0);
}

TEST(Ibs1Input, AxisymmetricRingsUseTheNodeRadius) {
    IbsRun run(2, 1, 1);
    run.s.AXISYMMETRIC_FLAG = 1;
    run.s.NODE_RADIUS_AT = run.s.ws.reserve_x(2);
    run.input(interbed_file(fields({"0", "0"}), " 1\n", 1, 5.0f, 1.0f, 3.0f, 0.0f));
    IBS1_ALLOCATE(run.s, run.p);
    run.f.allocate(10.0);
    run.s.NODE_RADIUS()(1) = 0.5f;
    run.s.NODE_RADIUS()(2) = 2.0f;
    for (float& v : run.s.DELR()) v = 2.0f;
    for (float& v : run.s.DELC()) v = 1.0f;
    IBS1_READ_STATIC(run.s, run.p);
    const float ring[] = {6.2831855f * 0.5f, 6.2831855f * 2.0f};
    for (int c = 1; c <= 2; ++c) {
        EXPECT_EQ(run.s.DELC()(c), ring[c - 1]);
        EXPECT_EQ(run.at(run.p.IBS_ELASTIC_STORAGE_AT, 1, c), 1.0f * 2.0f * ring[c - 1]);
        EXPECT_EQ(run.at(run.p.IBS_VIRGIN_STORAGE_AT, 1, c), 3.0f * 2.0f * ring[c - 1]);
    }
}

TEST(Ibs1Input, OptionsRecordListsAndOpensTheSaveFiles) {
    IbsRun run(1, 1, 1);
    run.input(interbed_file(fields({"0", "1"}), " 1\n", 1, 5.0f, 1.0f, 3.0f, 0.0f,
                            fields({"0", "-2", "1", "40", "0", "0"})));
    run.define_and_read(10.0);
    const auto listing = run.f.listing();
    const std::vector<std::string> expected = {
        "0    SUBSIDENCE PRINT FORMAT IS NUMBER   0", "     COMPACTION PRINT FORMAT IS NUMBER  -2",
        "  CRITICAL HEAD PRINT FORMAT IS NUMBER   1", "0    UNIT FOR SAVING SUBSIDENCE IS  40DEFAULT EXTENSION IS IB1"};
    for (const std::string& line : expected)
        EXPECT_NE(std::find(listing.begin(), listing.end(), line), listing.end()) << line;
    EXPECT_TRUE(fio::is_connected(40));
    EXPECT_EQ(fio::connected_path(40).substr(fio::connected_path(40).size() - 7), "run.IB1");
    EXPECT_FALSE(run.f.listed("UNIT FOR SAVING COMPACTION"));
}

TEST(Ibs1Input, SteadyDefinitionCancelsThePackage) {
    IbsRun run(1, 1, 1);
    run.s.ISS = 1;
    run.input("garbage that is never read\n");
    const int first = run.s.ws.X_NEXT_FREE;
    IBS1_ALLOCATE(run.s, run.p);
    EXPECT_EQ(run.s.iunit(slots::IBS), 0);
    EXPECT_EQ(run.s.ws.X_NEXT_FREE, first);
    const auto listing = run.f.listing();
    EXPECT_NE(std::find(listing.begin(), listing.end(), " INTERBED STORAGE INAPPROPRIATE FOR STEADY-STATE PROBLEM."),
              listing.end());
    EXPECT_NE(std::find(listing.begin(), listing.end(), " OPTION CANCELLED, SIMULATION CONTINUING."), listing.end());
}

TEST(Ibs1Input, ReadFailuresStop) {
    const std::string first = fields({"0", "1"});
    const std::string arrays = "CONSTANT 5.0\nCONSTANT 1.0\nCONSTANT 3.0\nCONSTANT 0.0\n";
    const char* cases[] = {
        "",                                   // end of file on the first record
        "        0X         0\n",             // letters in the first record
        "         0         0\n",             // end of file on the layer flags
        "         0         1\n 1\n",         // arrays missing: the array reader's end of file
    };
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        IbsRun run(1, 1, 1);
        run.input(text);
        expect_stop([&] { run.define_and_read(10.0); });
    }
    // End of file on the options record.
    IbsRun run(1, 1, 1);
    run.input(first + " 1\n" + arrays);
    expect_stop([&] { run.define_and_read(10.0); });
}

// One interbed cell of unit area with Se 1, Sv 20 between a head at the
// step start ho and the converged head h.
TEST(Ibs1Terms, ReleasedVolumeCompactionAndPreconsolidationHead) {
    struct Case {
        const char* what;
        int ibound;
        double ho, h;
        float hc;
        double delt;
        float c0;
        double released;   // by hand
        float hc_after;
    };
    const Case cases[] = {
        {"falls into the virgin range", 1, 10.0, 6.0, 8.0f, 1.0, 0.0f, 1.0 * (10 - 8) + 20.0 * (8 - 6), 6.0f},
        {"falls, stays elastic", 1, 10.0, 9.0, 8.0f, 2.0, 0.0f, 1.0, 8.0f},
        {"recovers elastically", 1, 9.0, 10.0, 8.0f, 1.0, 1.0f, -1.0, 8.0f},
        {"starts below, falls further", 1, 6.0, 5.0, 8.0f, 1.0, 0.0f, 1.0 * (6 - 8) + 20.0 * (8 - 5), 5.0f},
        {"fixed head", -1, 10.0, 6.0, 8.0f, 1.0, 3.0f, 0.0, 8.0f},
        {"inactive", 0, 10.0, 6.0, 8.0f, 1.0, 3.0f, 0.0, 8.0f},
    };
    for (const Case& c : cases) {
        for (int icbcfl : {0, 1}) {
            SCOPED_TRACE(std::string(c.what) + (icbcfl ? ", saving" : ""));
            IbsRun run(1, 1, 1);
            run.input(interbed_file(fields({"41", "0"}), " 1\n", 1, 20.0f, 1.0f, 20.0f, c.c0));
            run.f.cell_by_cell_unit(41);
            run.define_and_read(20.0);
            SharedData& s = run.s;
            run.p.slab(s, run.p.IBS_PRECONSOLIDATION_HEAD_AT, 1)(1) = c.hc;
            s.IBOUND()(1) = c.ibound;
            s.HOLD()(1) = c.ho;
            s.HNEW()(1) = c.h;
            s.DELT = c.delt;
            s.ICBCFL = icbcfl;
            s.KSTP = s.KPER = 1;

            IBS1_FORMULATE(s, run.p);
            // The flow into the cell at the converged head is the release rate.
            const double flow = static_cast<double>(s.HDIAG()(1)) * c.h - static_cast<double>(s.RHS()(1));
            EXPECT_NEAR(flow, c.released / c.delt, 1e-5);
            EXPECT_EQ(run.hc(1), c.hc);   // the iterations do not move it

            s.NODAL_BALANCE_FLAG = 1;
            s.ALISTMB.assign(2, 0.0f);
            BUDGET_BEGIN_PHASE(s);
            IBS1_BUDGET(s, run.p);
            ASSERT_EQ(s.BUDGET_TERM_COUNT, 2);
            const BudgetEntry& e = s.BUDGET_TABLE[0];
            EXPECT_EQ(e.label, "INTERBED STORAGE");
            EXPECT_FLOAT_EQ(e.rate_in, static_cast<float>(std::max(c.released, 0.0) / c.delt));
            EXPECT_FLOAT_EQ(e.rate_out, static_cast<float>(std::max(-c.released, 0.0) / c.delt));
            EXPECT_FLOAT_EQ(e.cumulative_in, static_cast<float>(std::max(c.released, 0.0)));
            EXPECT_FLOAT_EQ(e.cumulative_out, static_cast<float>(std::max(-c.released, 0.0)));
            EXPECT_FLOAT_EQ(run.compaction(1), c.c0 + static_cast<float>(c.released));
            EXPECT_EQ(run.hc(1), c.hc_after);
            // Water released by the interbeds enters the node.
            EXPECT_FLOAT_EQ(s.ALISTMB[0], static_cast<float>(c.released / c.delt));
            fio::flush(41);
            const auto records = read_cell_by_cell(run.f.path("model.cbb"), false, true);
            ASSERT_EQ(records.size(), static_cast<std::size_t>(icbcfl));
            if (icbcfl) {
                EXPECT_EQ(records[0].label, "INTERBED STORAGE");
                EXPECT_FLOAT_EQ(records[0].values.at(0), static_cast<float>(c.released / c.delt));
            }
        }
    }
}

// The range of a cell's interbeds over the iterations of one step, for
// preconsolidation head 100 (one unit in its last place u = 2^-17, the band
// 100 x 2^-19 = 25 u): each case a run of iterates from iteration 1 and the
// ranges taken (1 virgin).
TEST(InterbedKernels, RangeOfEachIterationOfAStep) {
    const float hc = 100.0f;
    const double u = 0x1p-17;
    struct Case {
        const char* what;
        std::vector<double> heads;
        std::vector<int> virgin;
    };
    const Case cases[] = {
        {"at, below and above hc", {100.0, 99.0, 101.0}, {0, 1, 0}},
        // hc is kept in 4 bytes: a head that rounds to it is at it.
        {"within half a unit below", {100.0 - 0.4 * u, 100.0 - 0.4 * u}, {0, 0}},
        {"one unit below", {100.0 - u, 100.0 - u}, {1, 1}},
        // A rebound across hc changes range once and follows the head.
        {"rebound", {100.0 - u, 100.0 + 2 * u, 100.0 + 2 * u}, {1, 0, 0}},
        // Rounding that carries the head back and forth across hc: after
        // the range has changed and changed back, it stays.
        {"flipping at hc", {100.0, 100.0 - 2 * u, 100.0 + 2 * u, 100.0 - 2 * u, 100.0 + 2 * u}, {0, 1, 0, 0, 0}},
        {"flipping from virgin", {100.0 - 2 * u, 100.0 + 2 * u, 100.0 - 2 * u, 100.0 + 2 * u}, {1, 0, 1, 1}},
        // Beyond the band the head decides again.
        {"leaves the band", {100.0, 100.0 - 2 * u, 100.0 + 2 * u, 100.0 - 30 * u, 100.0 + 30 * u}, {0, 1, 0, 1, 0}},
        // Every step starts from the range of its first iterate.
        {"next step", {100.0, 100.0 - 2 * u, 100.0 + 2 * u, 100.0 - 2 * u}, {0, 1, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        char state = 7;   // whatever the previous step left
        for (std::size_t k = 0; k < c.heads.size(); ++k) {
            const bool virgin = interbed_iteration_range(c.heads[k], hc, static_cast<int>(k) + 1, state);
            EXPECT_EQ(virgin ? 1 : 0, c.virgin[k]) << "iteration " << k + 1;
        }
    }
    // The released volume takes the range the same way: a head within half
    // a unit below hc releases elastically only.
    EXPECT_NEAR(interbed_released_volume(100.0 - 0.4 * u, 100.0, hc, 1.0f, 20.0f), 0.4 * u, 1e-12);
    EXPECT_NEAR(interbed_released_volume(100.0 - u, 100.0, hc, 1.0f, 20.0f), 20.0 * u, 1e-12);
}

// A steady period adds no term and leaves compaction and preconsolidation
// heads as they are; its entry is zero.
TEST(Ibs1Terms, SteadyPeriodChangesNothing) {
    IbsRun run(1, 1, 1);
    run.input(interbed_file(fields({"0", "0"}), " 1\n", 1, 8.0f, 1.0f, 20.0f, 2.0f));
    run.define_and_read(10.0);
    SharedData& s = run.s;
    s.HOLD()(1) = 10.0;
    s.HNEW()(1) = 6.0;
    s.DELT = 1.0;
    s.ISS = 1;
    IBS1_FORMULATE(s, run.p);
    EXPECT_EQ(s.HDIAG()(1), 0.0f);
    EXPECT_EQ(s.RHS()(1), 0.0f);
    BUDGET_BEGIN_PHASE(s);
    IBS1_BUDGET(s, run.p);
    ASSERT_EQ(s.BUDGET_TERM_COUNT, 2);
    EXPECT_EQ(s.BUDGET_TABLE[0].rate_in, 0.0f);
    EXPECT_EQ(s.BUDGET_TABLE[0].cumulative_in, 0.0f);
    EXPECT_EQ(run.compaction(1), 2.0f);
    EXPECT_EQ(run.hc(1), 8.0f);
}

// Which outputs a step writes: defaults, flag records, adaptive time stepping.
TEST(Ibs1Output, StepFlags) {
    const std::string record_a = fields({"1", "0", "0", "0", "0", "0"});
    const std::string record_b = fields({"0", "1", "0", "0", "0", "0"});
    struct Step {
        int kstp, nstp;
        int output_step, iatoend;
        bool subsidence_printed, compaction_printed;
        int output_step_after;
    };
    struct Case {
        const char* what;
        int control;   // IBS_OUTPUT_CONTROL_FLAG
        bool adaptive;
        std::string records;
        std::vector<Step> steps;
        int flag_listings;
        int ato_notes;
    };
    const Case cases[] = {
        {"defaults: subsidence at the last step", 0, false, "", {{1, 2, 0, 0, false, false, 0}, {2, 2, 0, 0, true, false, 0}}, 0, 0},
        {"a record every step", 1, false, record_a + record_b,
         {{1, 2, 0, 0, true, false, 0}, {2, 2, 0, 0, false, true, 0}}, 2, 0},
        {"adaptive, no records: subsidence at the period end", 0, true, "",
         {{1, 9, 1, 0, false, false, 1}, {2, 9, 0, 1, true, false, 0}}, 0, 0},
        {"adaptive: one record, used at output steps", 1, true, record_b,
         {{1, 9, 0, 0, false, false, 0}, {2, 9, 1, 0, false, true, 0}, {3, 9, 0, 0, false, false, 0}}, 1, 1},
        {"adaptive: first step an output step", 1, true, record_b, {{1, 9, 1, 0, false, true, 0}}, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        IbsRun run(1, 1, 1);
        run.input(interbed_file(fields({"0", std::to_string(c.control)}), " 1\n", 1, 8.0f, 1.0f, 20.0f, 0.5f,
                                c.control ? fields({"0", "0", "0", "0", "0", "0"}) + c.records : ""));
        run.define_and_read(10.0);
        SharedData& s = run.s;
        s.iunit(slots::ATO) = c.adaptive ? 30 : 0;
        s.KPER = 1;
        int subsidence = 0, compaction = 0;
        for (const Step& st : c.steps) {
            SCOPED_TRACE(st.kstp);
            s.KSTP = st.kstp;
            s.NSTP = st.nstp;
            s.ATO_OUTPUT_STEP = {st.output_step, st.output_step};
            s.IATOEND = st.iatoend;
            const auto before = run.f.listing();
            IBS1_OUTPUT(s, run.p);
            const std::string printed = joined(run.f.listing()).substr(joined(before).size());
            EXPECT_EQ(printed.find("SUBSIDENCE IN LAYER") != std::string::npos, st.subsidence_printed);
            EXPECT_EQ(printed.find("COMPACTION IN LAYER") != std::string::npos, st.compaction_printed);
            EXPECT_EQ(s.ATO_OUTPUT_STEP[1], st.output_step_after);
            subsidence += st.subsidence_printed;
            compaction += st.compaction_printed;
        }
        int listings = 0, notes = 0;
        for (const std::string& l : run.f.listing()) {
            listings += l.find("   ISUBPR    ICOMPR    IHCPR     ISUBSV    ICOMSV    IHCSV") == 0;
            notes += l == " THE ABOVE FLAGS ARE READ ONCE EACH STRESS PERIOD AS ATO IS USED";
        }
        EXPECT_EQ(listings, c.flag_listings);
        EXPECT_EQ(notes, c.ato_notes);
    }
}

// Subsidence is the sum over the interbed layers; compaction and critical
// heads go out once per interbed layer under the model layer.
TEST(Ibs1Output, SavedLayersOfTwoInterbedLayers) {
    IbsRun run(2, 1, 3);
    const std::string arrays_2 = "CONSTANT 8.0\nCONSTANT 1.0\nCONSTANT 20.0\nINTERNAL 1.0 (FREE) -1\n1.0 2.0\n";
    const std::string arrays_3 = "CONSTANT 7.0\nCONSTANT 1.0\nCONSTANT 20.0\nINTERNAL 1.0 (FREE) -1\n0.25 0.5\n";
    run.input(fields({"0", "1"}) + " 0 1 1\n" + arrays_2 + arrays_3 + fields({"0", "0", "0", "51", "52", "53"}) +
              fields({"0", "0", "0", "1", "1", "1"}));
    for (int u : {51, 52, 53})
        ASSERT_TRUE(fio::open(u, run.f.path("out" + std::to_string(u)).string(), fio::Form::Stream,
                              fio::Status::Replace));
    run.define_and_read(10.0);
    run.s.KSTP = run.s.KPER = run.s.NSTP = 1;
    IBS1_OUTPUT(run.s, run.p);
    for (int u : {51, 52, 53}) fio::flush(u);
    const auto sub = read_layer_records(run.f.path("out51"));
    ASSERT_EQ(sub.size(), 1u);
    EXPECT_EQ(sub[0].label, "      SUBSIDENCE");
    EXPECT_EQ(sub[0].layer, 1);
    EXPECT_EQ(sub[0].values, (std::vector<float>{1.25f, 2.5f}));
    const auto cmp = read_layer_records(run.f.path("out52"));
    ASSERT_EQ(cmp.size(), 2u);
    EXPECT_EQ(cmp[0].layer, 2);
    EXPECT_EQ(cmp[1].layer, 3);
    EXPECT_EQ(cmp[1].values, (std::vector<float>{0.25f, 0.5f}));
    const auto chd = read_layer_records(run.f.path("out53"));
    ASSERT_EQ(chd.size(), 2u);
    EXPECT_EQ(chd[0].label, "   CRITICAL HEAD");
    EXPECT_EQ(chd[0].values, (std::vector<float>{8.0f, 8.0f}));
    EXPECT_EQ(chd[1].values, (std::vector<float>{7.0f, 7.0f}));
    // The flag record as listed.
    fio::flush(6);
    const auto listing = trimmed_lines(run.f.path("listing.txt"));
    const std::vector<std::string> block = {
        "0FLAGS FOR PRINTING AND STORING SUBSIDENCE,  COMPACTION, AND CRITICAL HEAD:",
        "   ISUBPR    ICOMPR    IHCPR     ISUBSV    ICOMSV    IHCSV", " " + std::string(60, '-'),
        "     0         0         0         1         1         1"};
    EXPECT_GE(find_block(listing, block), 0);
}

TEST(Ibs1Output, SaveFlagWithoutAUnitStops) {
    IbsRun run(1, 1, 1);
    run.input(interbed_file(fields({"0", "1"}), " 1\n", 1, 8.0f, 1.0f, 20.0f, 0.0f,
                            fields({"0", "0", "0", "0", "0", "0"}) + fields({"0", "0", "0", "0", "0", "2"})));
    run.define_and_read(10.0);
    run.s.KSTP = run.s.KPER = run.s.NSTP = 1;
    expect_stop([&] { IBS1_OUTPUT(run.s, run.p); });
    EXPECT_TRUE(run.f.listed(" IBS1: IHCSV IS   2 BUT ITS SAVE UNIT IS   0: NO FILE TO SAVE ON"));
}

}  // namespace test_ibs1_test
}  // namespace pelorin::test

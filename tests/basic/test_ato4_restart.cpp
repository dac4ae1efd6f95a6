// Restart from saved heads and concentrations: which record set is taken,
// the clock and print times of the first continued step, the surface and
// well records, the checks of the records against the model and the ends
// of the file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ato4_fixture.hpp"

namespace pelorin::test {
namespace {

constexpr int HEAD_UNIT = 40, WELL_UNIT = 41, CONC_UNIT = 42;

// Layer-array record pairs built by hand: header (step, period, period
// time, total time, label, ncol, nrow, layer) and the values.
class ArrayFile {
public:
    explicit ArrayFile(bool framed) : framed_(framed) {}
    ArrayFile& pair(int kstp, int kper, float totim, const std::string& label, int ncol, int nrow, int layer,
                    const std::vector<float>& values) {
        Bytes header;
        header.i4(kstp).i4(kper).r4(totim - 1.0f).r4(totim).text(pad(label, 16)).i4(ncol).i4(nrow).i4(layer);
        Bytes data;
        for (float v : values) data.r4(v);
        add(header);
        add(data);
        return *this;
    }
    // A record cut short.
    ArrayFile& raw(const Bytes& b) {
        bytes_.append(b);
        return *this;
    }
    std::string text() const { return bytes_.as_string(); }
    fio::Form form() const { return framed_ ? fio::Form::Framed : fio::Form::Stream; }

private:
    void add(const Bytes& b) { bytes_.append(framed_ ? b.framed() : b); }
    bool framed_;
    Bytes bytes_;
};

// Heads of a 2-layer, 2-column model saved at a total time: layer k,
// column j holds totim + k + j / 10.
std::vector<float> layer_heads(float totim, int k) { return {totim + k + 0.1f, totim + k + 0.2f}; }

ArrayFile& head_set(ArrayFile& f, int kstp, int kper, float totim) {
    for (int k = 1; k <= 2; ++k) f.pair(kstp, kper, totim, "            HEAD", 2, 1, k, layer_heads(totim, k));
    return f;
}

class RestartTest : public AtoTest {
protected:
    void SetUp() override {
        AtoTest::SetUp();
        make_model(2, 2);
        restart_at_20();
    }
    // A period of length 100 starting at 0, its length the only print time;
    // a restart from the heads at 20 with a first step of 1.
    void restart_at_20() {
        s_.PERLEN = 100.0f;
        s_.NPRTS = 1;
        s_.PRINT_TIMES().set(1, 100.0);
        s_.NEXT_PRINT_TIME_INDEX = 1;
        s_.TRESTART = 20.0f;
        s_.RESTART_DELT = 1.0f;
        s_.RESTART_HEAD_UNIT = HEAD_UNIT;
    }
    void connect(int unit, const std::string& name, const ArrayFile& f) {
        write_text(dir_ / name, f.text());
        ASSERT_TRUE(fio::open(unit, name, f.form(), fio::Status::Old));
    }
    std::vector<double> heads() {
        std::vector<double> h;
        for (int i = 1; i <= s_.TOTAL_NODE_COUNT; ++i) h.push_back(s_.HNEW().get(i));
        return h;
    }
    // The heads of layer_heads as the model keeps them.
    static std::vector<double> saved(float totim, double datum = 0.0) {
        std::vector<double> h;
        for (int k = 1; k <= 2; ++k)
            for (float v : layer_heads(totim, k)) h.push_back(static_cast<double>(v) - datum);
        return h;
    }
};

TEST_F(RestartTest, FirstSetAtOrAfterTheRestartTimeIsTaken) {
    struct Case {
        bool framed;
        std::vector<float> times;   // of the saved sets, in file order
        const char* report;
        float taken;
    };
    const Case cases[] = {
        {true, {10.0f, 20.0f, 30.0f},
         "          RESTART HEADS ARE FROM TIME = 0.200000E+02 STRESS PERIOD =          2 AND TIME-STEP =          2 "
         "OF PREVIOUS SIMULATION",
         20.0f},
        {false, {10.0f, 20.0f, 30.0f},
         "          RESTART HEADS ARE FROM TIME = 0.200000E+02 STRESS PERIOD =          2 AND TIME-STEP =          2 "
         "OF PREVIOUS SIMULATION",
         20.0f},
        {true, {30.0f},
         "          RESTART HEADS ARE FROM TIME = 0.300000E+02 STRESS PERIOD =          2 AND TIME-STEP =          1 "
         "OF PREVIOUS SIMULATION",
         30.0f},
    };
    for (const Case& c : cases) {
        restart_listing();
        ArrayFile f(c.framed);
        for (std::size_t i = 0; i < c.times.size(); ++i)
            head_set(f, static_cast<int>(i) + 1, c.times[i] > 10.0f ? 2 : 1, c.times[i]);
        connect(HEAD_UNIT, "a.hdc", f);
        s_.TOTIM = 0.0;
        s_.NEXT_PRINT_TIME_INDEX = 1;
        ATO4_READ_RESTART(s_);
        EXPECT_EQ(heads(), saved(c.taken)) << c.report;
        EXPECT_EQ(listing_lines(), (std::vector<std::string>{
                                       "0ATO4 -- RESTART OPTION OF ATO PACKAGE VER 1 INPUT READ FROM UNIT 40", "",
                                       "          HEAD VALUES READ FROM RESTART FILE",
                                       "          ----------------------------------", c.report}));
        EXPECT_EQ(s_.TOTIM, 20.0);
        EXPECT_EQ(s_.PERTIM, 20.0);
        EXPECT_EQ(s_.DELT, 1.0);
    }
}

TEST_F(RestartTest, SavedHeadsLoseTheDatumAdjustment) {
    ArrayFile f(true);
    head_set(f, 1, 1, 20.0f);
    connect(HEAD_UNIT, "a.hdc", f);
    s_.DATUM_ADJUSTMENT = 1.5f;
    ATO4_READ_RESTART(s_);
    EXPECT_EQ(heads(), saved(20.0f, 1.5));
}

TEST_F(RestartTest, ClockAndPrintTimesOfTheFirstContinuedStep) {
    struct Case {
        double period_start;
        float trestart, restart_delt;
        std::vector<double> print_times;   // of a period of length 20
        int flag_before, index_before;     // as the period set-up left them
        double pertim, delt;
        int index, flag;
    };
    const Case cases[] = {
        // Print times up to PERTIM + DELT are passed.
        {10.0, 15.0f, 2.0f, {5, 10, 17, 20}, 0, 1, 5.0, 2.0, 2, 0},
        // The period set-up's landing on its first print time no longer holds.
        {10.0, 15.0f, 2.0f, {3, 10, 20}, 1, 2, 5.0, 2.0, 2, 0},
        {0.0, 0.5f, 2.0f, {3, 10, 20}, 1, 2, 0.5, 2.0, 1, 0},
        // A first step reaching the period's end ends on it and ends the period.
        {0.0, 5.0f, 30.0f, {10, 20}, 0, 1, 5.0, 15.0, 3, 1},
        {0.0, 5.0f, 15.0f, {10, 20}, 0, 1, 5.0, 15.0, 3, 1},
    };
    s_.RESTART_HEAD_UNIT = 0;   // no heads: the starting heads stay
    s_.HNEW().set(1, 4.0);
    for (const Case& c : cases) {
        s_.PERLEN = 20.0f;
        s_.NPRTS = static_cast<int>(c.print_times.size());
        for (int i = 1; i <= s_.NPRTS; ++i) s_.PRINT_TIMES().set(i, c.print_times[i - 1]);
        s_.PRINT_STEP_FLAG = c.flag_before;
        s_.NEXT_PRINT_TIME_INDEX = c.index_before;
        s_.TOTIM = c.period_start;
        s_.TRESTART = c.trestart;
        s_.RESTART_DELT = c.restart_delt;
        ATO4_READ_RESTART(s_);
        const std::string label = std::to_string(c.trestart) + " + " + std::to_string(c.restart_delt);
        EXPECT_DOUBLE_EQ(s_.PERTIM, c.pertim) << label;
        EXPECT_DOUBLE_EQ(s_.TOTIM, static_cast<double>(c.trestart)) << label;
        EXPECT_DOUBLE_EQ(s_.DELT, c.delt) << label;
        EXPECT_EQ(s_.NEXT_PRINT_TIME_INDEX, c.index) << label;
        EXPECT_EQ(s_.PRINT_STEP_FLAG, c.flag) << label;
    }
    EXPECT_EQ(s_.HNEW().get(1), 4.0);
    EXPECT_TRUE(listing_lines().empty());

    // The step after the last case is the period's last output step.
    s_.KSTP = 1;
    s_.PERTIM += s_.DELT;
    s_.ATO_FLAG_RECORD()(1) = 1;
    ATO4_NEXT_DELT(s_);
    EXPECT_EQ(s_.IATOEND, 1);
    EXPECT_EQ(s_.IHDDFL, 1);
    EXPECT_EQ(s_.IBUDFL, 1);
}

TEST_F(RestartTest, RecordsThatDoNotFitTheModelStopTheRun) {
    struct Case {
        ArrayFile file;
        std::vector<std::string> console;    // none when the message is on the listing
        std::vector<std::string> listing;    // the last listing lines
    };
    const Case cases[] = {
        // The file ends before a set at or after TRESTART.
        {[] {
             ArrayFile f(true);
             head_set(f, 1, 1, 10.0f);
             return f;
         }(),
         {" Error: End of the file", " File a.hdc ended after record 4, while reading a binary record"}, {}},
        // A grid of three columns.
        {[] {
             ArrayFile f(true);
             f.pair(1, 1, 20.0f, "            HEAD", 3, 1, 1, {1.0f, 2.0f, 3.0f});
             return f;
         }(),
         {},
         {"", " RESTART FILE ON UNIT  40: RECORD \"            HEAD\" OF TIME STEP     1 OF STRESS PERIOD     1",
          " HOLDS       3 x       1 VALUES WHERE         2 ARE EXPECTED.  STOPPING!"}},
        // Only layer 2 saved.
        {[] {
             ArrayFile f(false);
             f.pair(4, 2, 20.0f, "            HEAD", 2, 1, 2, {1.0f, 2.0f});
             return f;
         }(),
         {},
         {"", " RESTART FILE ON UNIT  40: RECORD \"            HEAD\" OF TIME STEP     4 OF STRESS PERIOD     2",
          " IS OF LAYER     2 WHERE LAYER     1 IS EXPECTED.  STOPPING!"}},
        // A data record shorter than its header says.
        {[] {
             ArrayFile f(true);
             Bytes header;
             header.i4(1).i4(1).r4(19.0f).r4(20.0f).text(pad("            HEAD", 16)).i4(2).i4(1).i4(1);
             f.raw(header.framed()).raw(Bytes().r4(1.0f).framed());
             return f;
         }(),
         {" Error: in reading input file"}, {}},
    };
    for (const Case& c : cases) {
        restart_listing();
        connect(HEAD_UNIT, "a.hdc", c.file);
        s_.TOTIM = 0.0;
        console_input("\n");
        const std::string console = expect_stop([&] { ATO4_READ_RESTART(s_); });
        if (!c.console.empty()) {
            EXPECT_EQ(trimmed_lines_of(console), c.console);
        } else {
            const auto lst = listing_lines();
            ASSERT_GE(lst.size(), c.listing.size());
            EXPECT_EQ(std::vector<std::string>(lst.end() - static_cast<std::ptrdiff_t>(c.listing.size()), lst.end()),
                      c.listing);
        }
    }
}

TEST_F(RestartTest, SurfaceAndWellHeadsFollowTheCells) {
    // 4 cells, 2 overland nodes, 3 channel nodes, 2 well nodes.
    make_model(2, 2, 0, 7);
    s_.OLF_NODE_COUNT = 2;
    s_.MXCHN = 3;
    s_.WL5_NODE_COUNT = 2;
    s_.WL5_RESTART_UNIT = WELL_UNIT;
    restart_at_20();
    ArrayFile heads_file(true);
    head_set(heads_file, 2, 1, 20.0f)
        .pair(2, 1, 20.0f, "        OLF HEAD", 2, 1, 1, {5.5f, 6.5f})
        .pair(2, 1, 20.0f, "        CHF HEAD", 3, 1, 1, {7.5f, 8.5f, 9.5f});
    connect(HEAD_UNIT, "a.hdc", heads_file);
    ArrayFile wells(true);
    wells.pair(2, 1, 20.0f, "WL5 CONC SPEC 1 ", 2, 1, 1, {-1.0f, -2.0f})
        .pair(2, 1, 20.0f, "FWL5 FLOW", 5, 1, 1, {0, 0, 0, 0, 0})   // another length, passed over
        .pair(2, 1, 20.0f, "       FWL5 HEAD", 2, 1, 1, {11.5f, 12.5f});
    connect(WELL_UNIT, "a.fhc", wells);
    ATO4_READ_RESTART(s_);
    std::vector<double> want = saved(20.0f);
    for (double h : {5.5, 6.5, 7.5, 8.5, 9.5, 11.5, 12.5}) want.push_back(h);
    EXPECT_EQ(heads(), want);
}

TEST_F(RestartTest, ConcentrationsOfEverySpeciesWithNaplSaturationAndWells) {
    // One layer of two cells, two species, multi-node wells of 1 node.
    make_model(1, 2, 1, 1);
    s_.NSPECI = 2;
    s_.WL5_NODE_COUNT = 1;
    s_.WL5_RESTART_UNIT = WELL_UNIT;
    restart_at_20();
    s_.RESTART_HEAD_UNIT = 0;
    s_.RESTART_CONC_UNIT = CONC_UNIT;
    ArrayFile conc(false);
    // A set at 10 that is passed over, then the set at 20.
    for (float t : {10.0f, 20.0f}) {
        conc.pair(1, 1, t, " NAPL SATURATION", 2, 1, 1, {-0.5f, 0.25f})
            .pair(1, 1, t, "   CONCENTRATION", 2, 1, 1, {t + 1.0f, t + 2.0f})
            .pair(1, 1, t, "   CONCENTRATION", 2, 1, 1, {t + 3.0f, t + 4.0f});
    }
    connect(CONC_UNIT, "a.coc", conc);
    ArrayFile wells(true);
    for (float t : {10.0f, 20.0f}) {
        wells.pair(1, 1, t, "       FWL5 HEAD", 1, 1, 1, {0.0f})
            .pair(1, 1, t, "WL5 CONC SPEC 1 ", 1, 1, 1, {t + 5.0f})
            .pair(1, 1, t, "WL5 CONC SPEC 2 ", 1, 1, 1, {t + 6.0f});
    }
    connect(WELL_UNIT, "a.fhc", wells);
    std::vector<double> c(6, -1.0), napl(2, -1.0), napl_old(2, -1.0);
    RestartTargets targets;
    targets.concentration = DoubleView(c.data(), c.size());
    targets.napl_saturation = DoubleView(napl.data(), napl.size());
    targets.napl_saturation_old = DoubleView(napl_old.data(), napl_old.size());
    ATO4_READ_RESTART(s_, targets);
    // Nodes 1, 2 (cells) and 3 (well) of species 1, then of species 2.
    EXPECT_EQ(c, (std::vector<double>{21, 22, 25, 23, 24, 26}));
    EXPECT_EQ(napl, (std::vector<double>{0.0, 0.25}));
    EXPECT_EQ(napl_old, napl);
    EXPECT_EQ(listing_lines(), (std::vector<std::string>{
                                   "", "          CONC VALUES READ FROM RESTART FILE",
                                   "          ----------------------------------",
                                   "          RESTART CONCS ARE FROM TIME = 0.200000E+02 STRESS PERIOD =          1 "
                                   "AND TIME-STEP =          1 OF PREVIOUS SIMULATION"}));

    // A flow-only run does not read the concentration file.
    restart_listing();
    write_text(dir_ / "empty.coc", "");
    ASSERT_TRUE(fio::open(CONC_UNIT, "empty.coc", fio::Form::Stream, fio::Status::Old));
    s_.RUN_MODE = 0;
    s_.TOTIM = 0.0;
    ATO4_READ_RESTART(s_, targets);
    EXPECT_TRUE(listing_lines().empty());
}

// Environmental heads saved after the density species are passed over,
// whatever their number and sizes, under any environmental-head option,
// and the species after them are read in turn.
TEST_F(RestartTest, EnvironmentalHeadsAreSkippedWhereverTheyFollow) {
    for (int noboy : {1, 2}) {
        for (bool framed : {false, true}) {
            SCOPED_TRACE(std::to_string(noboy) + (framed ? " framed" : " raw"));
            make_model(1, 2, 1);
            s_.NSPECI = 2;
            s_.NDENS = 1;
            s_.NOBOY = noboy;
            restart_at_20();
            s_.RESTART_HEAD_UNIT = 0;
            s_.RESTART_CONC_UNIT = CONC_UNIT;
            ArrayFile conc(framed);
            for (float t : {10.0f, 20.0f})
                conc.pair(1, 1, t, "CONC  M SPECI 1 ", 2, 1, 1, {t + 1.0f, t + 2.0f})
                    .pair(1, 1, t, "ENVIRONMENTAL HD", 2, 1, 1, {-1.0f, -2.0f})
                    .pair(1, 1, t, "ENVIRONMENTAL HD", 3, 1, 1, {-3.0f, -4.0f, -5.0f})
                    .pair(1, 1, t, "CONC  M SPECI 2 ", 2, 1, 1, {t + 3.0f, t + 4.0f});
            // The set after the restart time ends with its environmental heads.
            conc.pair(1, 1, 30.0f, "CONC  M SPECI 1 ", 2, 1, 1, {0.0f, 0.0f})
                .pair(1, 1, 30.0f, "ENVIRONMENTAL HD", 2, 1, 1, {0.0f, 0.0f});
            connect(CONC_UNIT, "e.coc", conc);
            std::vector<double> c(4, -1.0);
            RestartTargets targets;
            targets.concentration = DoubleView(c.data(), c.size());
            ATO4_READ_RESTART(s_, targets);
            EXPECT_EQ(c, (std::vector<double>{21, 22, 23, 24}));
            fio::close(CONC_UNIT);
        }
    }
}

}  // namespace
}  // namespace pelorin::test

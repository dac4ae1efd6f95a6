// The water-supply input behind the land-use records: the option echo and
// the duty tables, the table layouts of every option path (cycle by period,
// volumetric reapplication, systems without points, flow runs that skip the
// solute tables, transport runs that read them), the time tests, the
// refusals of counts the tables cannot use, and the read and allocation
// failures.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "basic/slots.hpp"
#include "landuse/lup1_fixture.hpp"

namespace pelorin::test {
namespace test_wss_input_test {

// The 16 options in fixed form.
struct WssOptions {
    // The defaults describe the smallest useful run: one system, two flow times, one cycle entry,
    // and an indoor fraction table with a single time. A test changes only the options it is
    // about. NWSSTIM and NLOSWSSTIM must agree with the number of values in the tables passed
    // along, otherwise later records are taken from the wrong lines.
    int NWSS = 1, NINDXWSS = 0, NWSSTIM = 2, NCYWSS = 1, IMPWSS = 0, IMPWSSC = 0, ILOSWSSD = 0, ILOSWSSF = 1,
        NLOSWSSTIM = 1, ICBWSS = 0, ITHTWSS = 0, ICCWSS = 0, LADDMOUT = 0, NREAPPLY = 0, NREAPPLYTIM = 0, LADDMIN = 0;
    // Returns the options as one line of 16 right-aligned fields, each 10 characters wide. A value
    // must fit in its 10 characters, because the padding width is an unsigned subtraction: -1
    // takes 2 characters and gets 8 blanks.
    std::string record() const {
        std::vector<std::string> f;
        // The order of this list is the column order of the record. Swapping two names here would
        // hand their values to each other's option without any error in the helper.
        for (int v : {NWSS, NINDXWSS, NWSSTIM, NCYWSS, IMPWSS, IMPWSSC, ILOSWSSD, ILOSWSSF, NLOSWSSTIM, ICBWSS, ITHTWSS,
                      ICCWSS, LADDMOUT, NREAPPLY, NREAPPLYTIM, LADDMIN})
            f.push_back(std::to_string(v));
        std::string line;
        for (const std::string& v : f) line += std::string(10 - v.size(), ' ') + v;
        return line + "\n";
    }
};

// A land-use file of two types (X roughness only) with IWSS 1, fixed form.
inline std::string land_use_head() {
    return fixed_fields({"2", "0", "1", "0", "0"}) + fixed_fields({"1", "0", "0", "0", "0", "0", "0", "0", "0"}) +
           fixed_fields({"0"}) + "      0.02\n      0.06\n";
}

// The reference case: one system over every cell, one cycle entry, duty
// factors 1 and 3, indoor fraction 0.2 from time 0, one extraction point at
// node 5 with Q 0 -> 100 over 0..100, imported water 7.
inline std::string reference_tables() {
    return "CONSTANT 1\n"          // zone array
           "1.0\n"                 // cycle entry
           "1.0\n3.0\n"            // outdoor duty factors of the two types
           "0.0\n0.2\n"            // indoor fraction times and table
           "1\n"                   // NEN
           "INTERNAL 1.0 (FREE) -1\n0.0 100.0\n"
           "         5\n"
           "INTERNAL 1.0 (FREE) -1\n0.0 100.0\n"
           "CONSTANT 7.0\n";
}

// Runs the land-use reader on a file put together from three parts: the fixed head, an option
// record and the tables of the case. What was read is then checked in two places, the listing it
// wrote and the arrays left in the package.
class WssInput : public LandUseFixture {
protected:
    // The head is always the same five lines, so a case has to supply only what follows the option
    // record. Settings that steer the reading, such as RUN_MODE, have to be made before this call.
    void read(const WssOptions& o, const std::string& tables) { define_and_read(land_use_head() + o.record() + tables); }
    // The listing from the first line that starts with `first`, `n` lines.
    std::vector<std::string> block(const std::string& first, std::size_t n) {
        // The match is on the start of a line, and the first such line wins. If the listing ends
        // early the block is cut short, and if nothing matches it is empty, so a missing heading
        // shows up as a failed comparison and not as an index past the end.
        const std::vector<std::string> all = listing();
        for (std::size_t i = 0; i < all.size(); ++i)
            if (all[i].rfind(first, 0) == 0)
                return {all.begin() + static_cast<std::ptrdiff_t>(i),
                        all.begin() + static_cast<std::ptrdiff_t>(std::min(all.size(), i + n))};
        return {};
    }
    WaterSupplyPackage& w() { return p.wss; }
};

TEST_F(WssInput, OptionEchoDutyTablesAndExtractionPoints) {
    read(WssOptions{}, reference_tables());
    // NINDXWSS is given as 0 but echoed as 1, so a run always has at least one zone array here.
    // NREAPPLY 0 falls on the fraction side of the closing sentence; the sentence about rates
    // belongs to a negative count. The 23 lines include the blank one after the echo, which fixes
    // where the block ends.
    EXPECT_EQ(block("  MAXIMUM NUMBER OF WATER SUPLY", 23),
              (std::vector<std::string>{
                  "  MAXIMUM NUMBER OF WATER SUPLY SYSTEMS .....(NWSS) =    1",
                  "  NUMBER OF WSS ZONE ARRAYS .............(NINDXWSS) =    1",
                  "  NUMBER OF TIME VALUES FOR Q(t) TABLE ...(NWSSTIM) =    2",
                  "  NUMBER OF CYCLIC TIMES FOR DUTY FACTORS .(NCYWSS) =    1",
                  "  IMPLICITNESS OPTION FLAG FOR FLOW .......(IMPWSS) =    0",
                  "  IMPLICITNESS OPTION FLAG FOR TRANSPORT .(IMPWSSC) =    0",
                  "  INDEX FOR READING INDOOR DUTY FACTORS .(ILOSWSSD) =    0",
                  "  INDEX FOR READING INDOOR DUTY FRACTIONS(ILOSWSSF) =    1",
                  "  NUMBER OF TIME VALUES FOR DUTY FRACTIONS (NLOSWSSTIM) =    1",
                  "  INDEX FOR SAVING WSS CELL-BY-CELL FLOW ..(ICBWSS) =    0",
                  "  INDEX FOR FHB TIME INTERPOLATION ...... (ITHTWSS) =    0",
                  "        = 1 INTERPOLATE AND HIT TIME VALUES EXACTLY",
                  "        = 2 USE STEP FUNCTION OF VALUE TILL NEXT THIT",
                  "  INDEX FOR SAVING WSS CBC MASS FLUX ......(ICCWSS) =    0",
                  "  OPTION FOR ADDING SOLUTE MASS TO OUTDOOR APPLICATION(LADDMOUT) =     0",
                  "  NUMBER OF NODES FOR REAPPLICATION OF INDOOR WATER (NREAPPLY) =     0",
                  "  NUMBER OF TIME VALUES FOR CHANGING REAPPLICATION FRACTIONS ...(NREAPPLYTIM) =     0",
                  "  OPTION FOR ADDING SOLUTE MASS TO INDOOR REAPPLICATION(LADDMIN) =     0",
                  "        =1 ADDED TO WSS",
                  "        =2 ADDED TO EACH NODE OF EACH WSS",
                  "        =3 ADDED TO EACH NODE OF EACH WSS NOT TO EXCEED CNOTEXCD",
                  "  REAPPLICATION FRACTIONS IN FREAPPLYFT AND FREAPPLYDFT SINCE NREAPPLY WAS POSITIVE",
                  "",
              }));
    // One block of 15 lines covers both tables, so the two blank lines between them are checked as
    // well. The outdoor table has a row for each system and type under the cycle time 1.0, while
    // the indoor fractions have one row for the system under their own time 0.0.
    EXPECT_EQ(block("          CYCLIC OUTDOOR DUTY FACTORS", 15),
              (std::vector<std::string>{
                  "          CYCLIC OUTDOOR DUTY FACTORS",
                  "          ---------------------------",
                  "              CYCLE TIME VALUES",
                  "WSS #  LUC #   0.100E+01",
                  "-----  -----  ----------",
                  "    1      1   0.100E+01",
                  "    1      2   0.300E+01",
                  "",
                  "",
                  "          CYCLIC INDOOR DUTY FRACTIONS",
                  "          ----------------------------",
                  "              CYCLE TIME VALUES",
                  "WSS #   0.000E+00",
                  "-----  ----------",
                  "    1   0.200E+00",
              }));
    EXPECT_EQ(listing_lines_with("NUMBER OF EXTRACTION POINTS"),
              (std::vector<std::string>{"NUMBER OF EXTRACTION POINTS (NEN) FOR WSS #     1 =     1"}));
    // Only the number of heading lines is checked for the flow tables; their values are compared
    // in the arrays below.
    EXPECT_EQ(listing_lines_with("Q FROM NODE #          5").size(), 1u);
    EXPECT_EQ(listing_lines_with("Q FROM IMPORTED WATER").size(), 1u);
    EXPECT_EQ(listing_lines_with("WSS ZONE ARRAY (LUP1)").size(), 1u);
    // The single zone array covers four columns, and CONSTANT 1 assigns each of them to system 1.
    EXPECT_EQ(w().INDXWSS, (std::vector<std::int32_t>{1, 1, 1, 1}));
    EXPECT_EQ(w().DUTYFACT, (std::vector<float>{1.0f, 3.0f}));
    EXPECT_EQ(w().FRACLOSWSST, (std::vector<float>{0.2f}));
    EXPECT_EQ(w().IWELWSS, (std::vector<std::int32_t>{5}));
    EXPECT_EQ(w().TWSS, (std::vector<double>{0.0, 100.0}));
    // The time index runs fastest. The first pair is the point at node 5 at times 0 and 100, and
    // the second is the imported water, where CONSTANT 7.0 fills both times. The imported water
    // thus takes one column of its own behind the points of its system.
    EXPECT_EQ(w().QWSST, (std::vector<float>{0.0f, 100.0f, 7.0f, 7.0f}));
    // NENTOT counts extraction points only. The imported-water column is not included, which is
    // why QWSST holds two columns here while NENTOT is 1.
    EXPECT_EQ(w().NENTOT, 1);
    EXPECT_EQ(s.WSS_SYSTEM_COUNT, 1);
    EXPECT_TRUE(w().CWSST.empty());   // a flow run
}

// Option paths that change what is read and how it is headed; each case
// ends with a sentinel table whose values show that every record before it
// took the lines it should.
TEST_F(WssInput, OptionPathsReadTheirTables) {
    struct Case {
        const char* what;
        WssOptions options;
        int run_mode;
        std::string tables;
        std::vector<std::string> lines;   // listing lines expected, in order
    };
    // A negative NCYWSS means that the cycle entries are stress period numbers and its size is
    // their count, so -3 takes the three integers 2 4 6. ILOSWSSD adds the indoor duty factors,
    // one line per type, and ILOSWSSF 0 removes the fraction times and their table.
    WssOptions by_period;
    by_period.NCYWSS = -3;
    by_period.ILOSWSSD = 1;
    by_period.ILOSWSSF = 0;
    // A negative NREAPPLY gives the number of nodes by its size and turns the fractions into
    // volumetric rates. Since ILOSWSSF and ILOSWSSD are both on, each node has two tables, first
    // the one for the indoor fraction losses and then the one for the indoor duty losses.
    WssOptions rates;
    rates.NREAPPLY = -2;
    rates.NREAPPLYTIM = 1;
    rates.ILOSWSSD = 1;
    // Without systems there are no duty factors, points or imported water to read. The zone array,
    // the cycle entry, a line for the point counts and the flow times are still expected in the
    // file.
    WssOptions none;
    none.NWSS = 0;
    none.ILOSWSSF = 0;
    // Two systems with two types need four outdoor duty factors, and both point counts share one
    // record, here 0 and 1.
    WssOptions two;
    two.NWSS = 2;
    two.ILOSWSSF = 0;
    // With ILOSWSSF and ILOSWSSD both 0, neither reapplication table is read, so only the node and
    // the time stand between the duty factors and the point count. The same LADDMOUT without
    // ILOSWSSF is refused in a transport run, so this case also shows that the test does not apply
    // to a flow run.
    WssOptions flow_solute;
    flow_solute.LADDMOUT = 1;
    flow_solute.ILOSWSSF = 0;
    flow_solute.NREAPPLY = 1;
    flow_solute.NREAPPLYTIM = 1;
    flow_solute.LADDMIN = 3;
    // The imported water is the last record of a system in a flow run. If an earlier table took
    // one line too many or too few, this value could not end up as the last entry of QWSST.
    const std::string q_tail = "CONSTANT 7.0\n";
    const std::vector<Case> cases = {
        {"cycle by stress period: the period headings of the outdoor table only", by_period, 0,
         "CONSTANT 1\n2 4 6\n1 2 3\n4 5 6\n0.5 0.5 0.5\n0.25 0.25 0.25\n0\nINTERNAL 1.0 (FREE) -1\n0 100\n" + q_tail,
         {"  NUMBER OF CYCLIC PERIODS FOR DUTY FACT ..(NCYWSS) =    3", "          CYCLIC OUTDOOR DUTY FACTORS",
          "              CYCLE STRESS PERIOD NUMBER", "WSS #  LUC #           2         4         6",
          "    1      2   0.400E+01 0.500E+01 0.600E+01", "          CYCLIC INDOOR DUTY FACTORS",
          "              CYCLE TIME VALUES", "WSS #  LUC #           2         4         6",
          "    1      2   0.250E+00 0.250E+00 0.250E+00"}},
        {"volumetric reapplication at two nodes", rates, 0,
         "CONSTANT 1\n1.0\n1.0\n3.0\n0.5\n0.5\n0.0\n0.2\n"
         "3 8\n0.0\n1.5\n2.5\n3.5\n4.5\n"
         "0\nINTERNAL 1.0 (FREE) -1\n0 100\n" + q_tail,
         {"  NUMBER OF NODES FOR REAPPLICATION OF INDOOR WATER (NREAPPLY) =     2",
          "  REAPPLICATION VOLUMETRIC RATES IN FREAPPLYFT AND FREAPPLYDFT SINCE NREAPPLY WAS NEGATIVE",
          "          REAPPLICATION OF INDOOR USE WATER", "          =================================",
          "     NODE NUMBERS OF REAPPLICATION", std::string(11 + 9, ' ') + "3" + std::string(9, ' ') + "8",
          "     TIME VALUES AT WHICH FRACTIONS OF REAPPLICATION ARE VARIED", std::string(11 + 4, ' ') + "0.00000E+00",
          "        INDOOR LOSS WATER FOR WSS         1 REAPPLIED TO NODE          3",
          "        " + std::string(61, '-'), "           VOL. RATE(t) APPLIED FROM INDOOR-LOSS-FRACTION LOSSES",
          "    0.15000E+01", "           VOL. RATE(t) APPLIED FROM INDOOR-DUTY-FACTOR LOSSES",
          std::string(11 + 4, ' ') + "0.25000E+01", "        INDOOR LOSS WATER FOR WSS         1 REAPPLIED TO NODE          8",
          "    0.35000E+01", std::string(11 + 4, ' ') + "0.45000E+01"}},
        {"no systems: the NEN line is still taken and TWSS read", none, 0,
         "CONSTANT 0\n1.0\n\nINTERNAL 1.0 (FREE) -1\n0 100\n",
         {"  MAXIMUM NUMBER OF WATER SUPLY SYSTEMS .....(NWSS) =    0"}},
        {"a system without points has its imported water only", two, 0,
         "CONSTANT 2\n1.0\n1\n1\n1\n1\n0 1\nINTERNAL 1.0 (FREE) -1\n0 100\n" + q_tail +
             "         6\nINTERNAL 1.0 (FREE) -1\n3 4\n" + "CONSTANT 9.0\n",
         {"NUMBER OF EXTRACTION POINTS (NEN) FOR WSS #     1 =     0",
          "NUMBER OF EXTRACTION POINTS (NEN) FOR WSS #     2 =     1"}},
        {"a flow run reads no solute table whatever LADDMOUT and LADDMIN say", flow_solute, 0,
         "CONSTANT 1\n1.0\n1.0\n3.0\n4\n0.0\n0\nINTERNAL 1.0 (FREE) -1\n0 100\n" + q_tail,
         {"        INDOOR LOSS WATER FOR WSS         1 REAPPLIED TO NODE          4"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fresh();
        s.RUN_MODE = c.run_mode;
        read(c.options, c.tables);
        // The search for each line starts behind the previous match, so the order counts and a
        // heading that occurs twice has to be found twice. In the stress-period case the heading
        // with 2, 4 and 6 must appear once for the outdoor and again for the indoor table. A
        // missing line leaves the start where it was, so the lines after it are still looked for.
        std::size_t from = 0;
        const std::vector<std::string> all = listing();
        for (const std::string& line : c.lines) {
            std::size_t i = from;
            while (i < all.size() && all[i] != line) ++i;
            EXPECT_LT(i, all.size()) << "missing in order: " << line;
            if (i < all.size()) from = i + 1;
        }
        // The last table, the sentinel, as read.
        EXPECT_EQ(w().TWSS, (std::vector<double>{0.0, 100.0}));
        // Without systems there is no imported-water column and so no last flow to look at; the
        // flow times checked above are the sentinel then. The case with two systems ends with 9,
        // the others with 7.
        if (c.options.NWSS > 0) EXPECT_EQ(w().QWSST.back(), c.options.NWSS == 2 ? 9.0f : 7.0f);
    }
    // What the paths left in the tables.
    fresh();
    // Each pass of the loop starts from a fresh state, so a case whose arrays are to be inspected
    // has to be read again. The cases are picked by position: 0 is the cycle by period, 1 the
    // volumetric rates and 3 the two systems. A case inserted above them shifts these indices.
    read(by_period, cases[0].tables);
    EXPECT_EQ(w().ICYCTIMWSS, (std::vector<std::int32_t>{2, 4, 6}));
    // The cycle entry runs fastest: three values for type 1, then three for type 2.
    EXPECT_EQ(w().DUTYFACIT, (std::vector<float>{0.5f, 0.5f, 0.5f, 0.25f, 0.25f, 0.25f}));
    fresh();
    read(rates, cases[1].tables);
    EXPECT_EQ(w().WSS_REAPPLY_RATES_FLAG, 1);
    EXPECT_EQ(w().NDREAPPLY, (std::vector<std::int32_t>{3, 8}));
    // The file gives 1.5 and 2.5 for node 3, then 3.5 and 4.5 for node 8. The two tables are
    // interleaved by node in the input but stored apart, so each array picks up every other value.
    EXPECT_EQ(w().FREAPPLYFT, (std::vector<float>{1.5f, 3.5f}));
    EXPECT_EQ(w().FREAPPLYDFT, (std::vector<float>{2.5f, 4.5f}));
    fresh();
    read(two, cases[3].tables);
    // System 1 has no points and owns only the column of its imported water, 7 and 7. System 2
    // follows with its point, 3 and 4, and its imported water, 9 and 9.
    EXPECT_EQ(w().QWSST, (std::vector<float>{7.0f, 7.0f, 3.0f, 4.0f, 9.0f, 9.0f}));
    // Columns count from 1. System 1 uses 0 + 1 of them, so system 2 begins at column 2. The node
    // list has no entry for imported water, so its single entry, node 6, belongs to column 2 and
    // not to column 1.
    EXPECT_EQ(w().first_column(2), 2);
    EXPECT_EQ(w().IWELWSS, (std::vector<std::int32_t>{6}));
}

// A transport run with two species reads the imported-water concentrations
// and every added-solute table, each into its own column; a code of 0 has
// no heading but its values are read and echoed.
TEST_F(WssInput, TransportRunReadsTheSoluteTables) {
    fresh();
    s.RUN_MODE = 1;
    s.NSPECI = 2;
    WssOptions o;
    o.LADDMOUT = 1;
    o.NREAPPLY = 1;
    o.NREAPPLYTIM = 1;
    o.LADDMIN = 3;
    // Every value in the solute tables is different, so a table read into the wrong place cannot
    // pass by chance. The concentrations of the imported water come last, one table per species,
    // behind the flows. LADDMIN 3 is what brings in both the added concentrations and the maximum
    // ones.
    const std::string tables =
        "CONSTANT 1\n1.0\n1.0\n3.0\n0.0\n0.2\n"
        "0\n"                               // IADDMOUT: no heading
        "11\n12\n21\n22\n"                // CADDMOT of (type, species)
        "4\n0.0\n0.6\n"                    // reapplication node, time, loss fraction
        "3\n"                               // IADDMIN: concentration replaced
        "31\n32\n"                         // CADDMNT of the species
        "41\n42\n"                         // CNOTEXCDT of the species
        "0\nINTERNAL 1.0 (FREE) -1\n0 100\nCONSTANT 7.0\n"
        "INTERNAL 1.0 (FREE) -1\n1 2\nINTERNAL 1.0 (FREE) -1\n3 4\n";
    read(o, tables);
    EXPECT_EQ(w().CADDMOT, (std::vector<float>{11, 12, 21, 22}));
    EXPECT_EQ(w().IADDMIN, (std::vector<std::int32_t>{3}));
    EXPECT_EQ(w().CADDMNT, (std::vector<float>{31, 32}));
    EXPECT_EQ(w().CNOTEXCDT, (std::vector<float>{41, 42}));
    // The system has no points, so the only column is the imported water. Its two times for
    // species 1 come first, then those for species 2.
    EXPECT_EQ(w().CWSST, (std::vector<float>{1, 2, 3, 4}));
    EXPECT_EQ(w().COUTWSS.size(), 2u);
    EXPECT_EQ(w().QLUCNOD.size(), 4u);
    // The code 0 suppresses the heading, but the line with 11 must still be echoed, which the next
    // check shows.
    EXPECT_TRUE(listing_lines_with("OUTDOOR APPLICATION FOR SPECIES").empty());
    EXPECT_EQ(listing_lines_with("0.11000E+02"), (std::vector<std::string>{std::string(11 + 4, ' ') + "0.11000E+02"}));
    EXPECT_EQ(listing_lines_with("INDOOR REAPPLICATION FOR SPECIES"),
              (std::vector<std::string>{
                  "        CONC OF INDOOR REAPPLICATION FOR SPECIES     1TO NODE     4 TO WSS      1 FOR THE "
                  "NREAPPLYTIM INTERPOLATION TIMES CHANGED TO VALUES",
                  "        CONC OF INDOOR REAPPLICATION FOR SPECIES     2TO NODE     4 TO WSS      1 FOR THE "
                  "NREAPPLYTIM INTERPOLATION TIMES CHANGED TO VALUES"}));
    EXPECT_EQ(listing_lines_with("MAX CONC FOR SPECIES").front(),
              "        MAX CONC FOR SPECIES     1TO NODE     4 TO WSS      1 FOR THE NREAPPLYTIM INTERPOLATION TIMES");
    EXPECT_EQ(listing_lines_with("C FROM IMPORTED WATER").size(), 2u);
}

// The time tests write a line per failure over the whole table, then stop.
TEST_F(WssInput, TimeTestsListEveryFailureThenStop) {
    // The first two texts serve the indoor times and the flow times alike, so the table at fault
    // is told by the line number in front of them. Reapplication has texts of its own.
    const std::string start = "STARTING TIME FOR DUTY FRACTIONS MUST BE ZERO. ABORTING.";
    const std::string order = "TIMES FOR SPECIFIED FLOWS MUST INCREASE.  ABORTING.";
    const std::string r_start = "STARTING TIME FOR REAPPLICATION MUST BE ZERO. ABORTING.";
    const std::string r_order = "TIMES FOR REAPPLICATION MUST INCREASE.  ABORTING.";
    struct Case {
        const char* table;
        std::vector<std::string> times;
        std::vector<std::string> lines;   // empty: the table passes
    };
    // Each line names the record of the times: line 11 for TIMLOSWSS, line
    // 12 for TREAPPLY (behind its node record) and for the control record
    // of TWSS (behind the point counts).
    const std::string at11 = " File l.lup, line 11: ", at12 = " File l.lup, line 12: ";
    // Each time is compared with the one before it, and equal neighbours pass: 0 5 5 10 is
    // accepted. For 0 5 4 3 there are two drops, from 5 to 4 and from 4 to 3, and so two lines. A
    // table starting at 0.5 and falling to 0.2 fails both tests and lists both.
    const std::vector<Case> cases = {
        {"TIMLOSWSS", {"1", "2"}, {at11 + start}},
        {"TIMLOSWSS", {"0", "10", "5"}, {at11 + order}},
        {"TIMLOSWSS", {"0.5", "0.2"}, {at11 + start, at11 + order}},
        {"TIMLOSWSS", {"0", "5", "5", "10"}, {}},
        {"TIMLOSWSS", {"0", "5", "4", "3"}, {at11 + order, at11 + order}},
        {"TREAPPLY", {"1", "0.5"}, {at12 + r_start, at12 + r_order}},
        {"TREAPPLY", {"0", "5", "5"}, {}},
        {"TWSS", {"2", "1"}, {at12 + start, at12 + order}},
        {"TWSS", {"0", "5", "5", "10"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.table) + " " + std::to_string(c.times.size()));
        const std::string table = std::string(c.table);
        std::string list;
        for (const std::string& t : c.times) list += t + " ";
        const auto n = static_cast<int>(c.times.size());
        WssOptions o;
        o.ILOSWSSF = table == "TIMLOSWSS" ? 1 : 0;
        o.NLOSWSSTIM = table == "TIMLOSWSS" ? n : 1;
        o.NREAPPLY = table == "TREAPPLY" ? 1 : 0;
        o.NREAPPLYTIM = table == "TREAPPLY" ? n : 0;
        o.NWSSTIM = table == "TWSS" ? n : 2;
        std::string text = "CONSTANT 1\n1.0\n1.0\n3.0\n";
        if (table == "TIMLOSWSS") {
            text += list + "\n";
            // The fraction table needs one value for each time, so its length follows the case.
            for (int i = 0; i < n; ++i) text += "0.1 ";
            text += "\n";
        }
        // No fractions follow the times, because both indoor options are off in this case.
        if (table == "TREAPPLY") text += "4\n" + list + "\n";
        text += "0\n";
        text += table == "TWSS" ? "INTERNAL 1.0 (FREE) -1\n" + list + "\n" : std::string("INTERNAL 1.0 (FREE) -1\n0 100\n");
        text += "CONSTANT 7.0\n";
        fresh();
        // A table that passes has to read through to the end of the file without a stop, so the
        // run is wrapped in both situations and the outcome is compared afterwards.
        const StopOutcome out = run_until_stop([&] { read(o, text); });
        std::vector<std::string> found;
        // Whole lines are collected in listing order, so the comparison covers the file name, the
        // line number, the number of failures and their sequence. Any time message that was not
        // expected makes the lists differ.
        for (const std::string& line : listing())
            for (const std::string& text : {start, order, r_start, r_order})
                if (line.ends_with(text)) found.push_back(line);
        EXPECT_EQ(found, c.lines);
        EXPECT_EQ(out.stopped, !c.lines.empty());
        if (out.stopped) EXPECT_EQ(out.status, 1);
    }
}

// Counts the tables and the duty update cannot use are refused when read,
// by item and value; so are cycle entries that do not rise and outdoor
// added solute without its times.
TEST_F(WssInput, RefusesCountsAndCyclesTheTablesCannotUse) {
    struct Case {
        const char* what;
        WssOptions options;
        int run_mode;
        std::string tables;
        std::string line;
    };
    // Starts from the defaults and applies one change, so the option named in the expected message
    // is the one that was altered.
    auto with = [](auto change) {
        WssOptions o;
        change(o);
        return o;
    };
    const std::string tail = "CONSTANT 1\n1.0\n1.0\n3.0\n0.0\n0.2\n1\n";
    const std::vector<Case> cases = {
        {"NWSS negative", with([](WssOptions& o) { o.NWSS = -1; }), 0, tail,
         " File l.lup, line 6: WSS ERROR: OPTION RECORD, NWSS =        -1 MUST NOT BE NEGATIVE"},
        {"NWSSTIM 0", with([](WssOptions& o) { o.NWSSTIM = 0; }), 0, tail,
         " File l.lup, line 6: WSS ERROR: OPTION RECORD, NWSSTIM =         0 MUST BE 1 OR MORE"},
        {"NCYWSS 0", with([](WssOptions& o) { o.NCYWSS = 0; }), 0, tail,
         " File l.lup, line 6: WSS ERROR: OPTION RECORD, NCYWSS =         0 MUST BE 1 OR MORE"},
        {"NLOSWSSTIM 0 with its table", with([](WssOptions& o) { o.NLOSWSSTIM = 0; }), 0, tail,
         " File l.lup, line 6: WSS ERROR: OPTION RECORD, NLOSWSSTIM =         0 MUST BE 1 OR MORE"},
        {"NREAPPLYTIM 0 with reapplication", with([](WssOptions& o) { o.NREAPPLY = 2; }), 0, tail,
         " File l.lup, line 6: WSS ERROR: OPTION RECORD, NREAPPLYTIM =         0 MUST BE 1 OR MORE"},
        {"LADDMOUT without the indoor fraction times in a transport run",
         with([](WssOptions& o) {
             // The added outdoor solute is tabulated at the times of the indoor fractions. With
             // ILOSWSSF 0 those times do not exist, hence the refusal in a transport run.
             o.LADDMOUT = 1;
             o.ILOSWSSF = 0;
         }),
         1, tail, " File l.lup, line 6: WSS ERROR: OPTION RECORD, LADDMOUT =         1 NEEDS ILOSWSSF > 0 FOR ITS TIMES"},
        {"IMPWSSC 2 in a transport run", with([](WssOptions& o) { o.IMPWSSC = 2; }), 1, tail,
         " File l.lup, line 6: WSS ERROR: OPTION RECORD, IMPWSSC =         2 MUST BE 0 OR 1"},
        {"IMPWSSC -1 in a transport run", with([](WssOptions& o) { o.IMPWSSC = -1; }), 1, tail,
         " File l.lup, line 6: WSS ERROR: OPTION RECORD, IMPWSSC =        -1 MUST BE 0 OR 1"},
        {"cycle times that fall", with([](WssOptions& o) { o.NCYWSS = 3; }), 0, "CONSTANT 1\n2.0 5.0 4.0\n",
         " File l.lup, line 8: WSS ERROR: CYCLE ENTRIES, CYCTIMWSS(3) =    4.00000     MUST BE ABOVE THE ENTRY BEFORE IT"},
        {"a last cycle time of 0", with([](WssOptions& o) { o.NCYWSS = 1; }), 0, "CONSTANT 1\n0.0\n",
         " File l.lup, line 8: WSS ERROR: CYCLE ENTRIES, CYCTIMWSS(1) =    0.00000     LAST CYCLE TIME MUST BE ABOVE 0"},
        {"cycle periods that repeat", with([](WssOptions& o) { o.NCYWSS = -2; }), 0, "CONSTANT 1\n3 3\n",
         " File l.lup, line 8: WSS ERROR: CYCLE ENTRIES, ICYCTIMWSS(2) =         3 MUST BE ABOVE THE ENTRY BEFORE IT"},
        {"a last cycle period of 0", with([](WssOptions& o) { o.NCYWSS = -1; }), 0, "CONSTANT 1\n0\n",
         " File l.lup, line 8: WSS ERROR: CYCLE ENTRIES, LAST CYCLE PERIOD =         0 MUST BE 1 OR MORE"},
        {"a negative point count", with([](WssOptions& o) { o.ILOSWSSF = 0; }), 0,
         "CONSTANT 1\n1.0\n1.0\n3.0\n-1\n",
         " File l.lup, line 11: WSS ERROR: EXTRACTION POINTS, NEN(1) =        -1 MUST NOT BE NEGATIVE"},
        // Node numbers that would index past the node arrays (8 nodes: 4 cells, 4 overland).
        {"an extraction node below 1", WssOptions{}, 0,
         "CONSTANT 1\n1.0\n1.0\n3.0\n0.0\n0.2\n1\nINTERNAL 1.0 (FREE) -1\n0.0 100.0\n         0\n",
         " File l.lup, line 16: WSS ERROR: EXTRACTION POINTS OF WSS 1, IWELWSS(1) =         0 MUST BE A NODE NUMBER OF 1 OR MORE"},
        {"a reapplication node past the last node",
         with([](WssOptions& o) {
             // The first node, 4, is valid and the second, 9, lies one past the 8 nodes. The
             // message must therefore name entry 2 and not merely the record.
             o.NREAPPLY = 2;
             o.NREAPPLYTIM = 1;
         }),
         0, tail.substr(0, tail.size() - 2) + "4 9\n",
         " File l.lup, line 13: WSS ERROR: REAPPLICATION NODES, NDREAPPLY(2) =         9 MUST BE A NODE FROM 1 TO 8"},
        {"a reapplication node 0",
         with([](WssOptions& o) {
             o.NREAPPLY = 1;
             o.NREAPPLYTIM = 1;
         }),
         0, tail.substr(0, tail.size() - 2) + "0\n",
         " File l.lup, line 13: WSS ERROR: REAPPLICATION NODES, NDREAPPLY(1) =         0 MUST BE A NODE FROM 1 TO 8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fresh();
        s.RUN_MODE = c.run_mode;
        // The reader must stop at the first refusal. The message goes to the console and to the
        // listing, and the listing may hold exactly one such line.
        const StopOutcome out = run_until_stop([&] { read(c.options, c.tables); });
        ASSERT_TRUE(out.stopped) << out.console;
        EXPECT_EQ(out.status, 1);
        EXPECT_NE(out.console.find(c.line + "\n"), std::string::npos) << out.console;
        EXPECT_EQ(listing_lines_with("WSS ERROR"), (std::vector<std::string>{c.line}));
    }
}

// Land use with interception alone: the outdoor water of a system would
// have no overland node to go to, so water supply is refused.
TEST_F(WssInput, WaterSupplyWithoutOverlandFlowIsRefused) {
    // The last argument leaves overland flow out, and the interception unit set next gives the
    // land-use input something to work for.
    fresh(2, 2, false);
    s.iunit(slots::IPT) = 31;
    const std::string head = fixed_fields({"2", "0", "1", "0", "0"}) +
                             fixed_fields({"0", "0", "0", "0", "0", "0", "0", "0", "0"}) + "\n";
    const StopOutcome out =
        run_until_stop([&] { define_and_read(head + WssOptions{}.record() + reference_tables()); });
    const std::string line =
        " File l.lup, line 4: WSS ERROR: OPTION RECORD, NWSS =         1 NEEDS OVERLAND FLOW (OLF) FOR THE LAND APPLICATION";
    ASSERT_TRUE(out.stopped) << out.console;
    EXPECT_EQ(out.status, 1);
    EXPECT_NE(out.console.find(line + "\n"), std::string::npos) << out.console;
    EXPECT_EQ(listing_lines_with("WSS ERROR"), (std::vector<std::string>{line}));
}

// Read failures give their console texts, wait for a console line and
// stop; a failed allocation names its array.
TEST_F(WssInput, ReadAndAllocationFailures) {
    struct Case {
        const char* what;
        std::string tables;
        const char* failing_array;   // null: no allocation fails
        int laddmin;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"the file ends in the duty table", "CONSTANT 1\n1.0\n1.0\n", nullptr, 0, "ERROR: INPUT FILE IS INCOMPLETE"},
        {"a word where a duty factor stands", "CONSTANT 1\n1.0\nx\n3.0\n", nullptr, 0,
         "ERROR: IN READING THE INPUT FILE"},
        {"NEN", reference_tables(), "NEN", 0, "allocating NEN failed"},
        {"INDXWSS", reference_tables(), "INDXWSS", 0, "allocating INDXWSS failed"},
        {"the per-node added solute", reference_tables(), "CADDMIT", 2, "allocating CADDMIT failed"},
        {"the per-node maximum concentration", reference_tables(), "CNOTEXCD", 3, "allocating CNOTEXCD failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fresh();
        WssOptions o;
        // The two per-node solute arrays are needed only in a transport run with reapplication.
        // The reference tables hold no reapplication records, so the expected message can appear
        // only if the allocation comes before those records are read.
        if (c.laddmin != 0) {
            s.RUN_MODE = 1;
            o.NREAPPLY = 1;
            o.NREAPPLYTIM = 1;
            o.LADDMIN = c.laddmin;
        }
        const std::string failing = c.failing_array ? c.failing_array : "";
        // The hook is asked with the name of each array and makes just the chosen one fail. It is
        // set after fresh() and before the read, so that it is in place for the reader's
        // allocations.
        p.wss.allocation_fails = [&](std::string_view name) { return name == failing; };
        const StopOutcome out = run_until_stop([&] { read(o, c.tables); });
        ASSERT_TRUE(out.stopped);
        EXPECT_EQ(out.status, 1);
        if (!c.failing_array) {
            // Text, the wait, the text again.
            const std::size_t first = out.console.find(c.text);
            // The second search starts one character behind the first match, so it can succeed
            // only if the text was written twice.
            ASSERT_NE(first, std::string::npos) << out.console;
            EXPECT_NE(out.console.find(c.text, first + 1), std::string::npos) << out.console;
        } else {
            // An allocation failure is looked for in the listing, as a single line with one
            // leading blank.
            EXPECT_EQ(listing_lines_with(c.text), (std::vector<std::string>{" " + c.text}));
        }
    }
}

// Free format: the option record is list-directed (a slash leaves the
// remaining options 0) and a node number is the first value of its own line.
TEST_F(WssInput, FreeFormatOptionsAndNodeLines) {
    fresh();
    s.FREE_FORMAT_FLAG = 1;
    // The slash comes after eight options, the last of them ILOSWSSF 0. NLOSWSSTIM is thus left at
    // 0, which is accepted here because its table is not read. On the line with 5 and 99 only the
    // 5 counts; had the 99 been carried over as the second node, the 6 would not be in the list.
    define_and_read("2 0 1 0 0\n1 0 0 0 0 0 0 0 0\n0\n0.02\n0.06\n"
                    "1 0 2 1 0 0 0 0 /\n"
                    "CONSTANT 1\n1.0\n1.0\n3.0\n2\nINTERNAL 1.0 (FREE) -1\n0.0 100.0\n"
                    "5 99\nCONSTANT 1.0\n6\nCONSTANT 2.0\nCONSTANT 7.0\n");
    EXPECT_EQ(p.wss.ILOSWSSF, 0);
    EXPECT_EQ(p.wss.LADDMIN, 0);
    EXPECT_EQ(p.wss.IWELWSS, (std::vector<std::int32_t>{5, 6}));
    // One pair of times for each of the two points, then the imported water, as in fixed form.
    EXPECT_EQ(p.wss.QWSST, (std::vector<float>{1, 1, 2, 2, 7, 7}));
}

}  // namespace test_wss_input_test
}  // namespace pelorin::test

// Whole runs of the subsidence package.
//  - m5s: the interbed-storage reservoir of ibs_reservoir (unit cells,
//    conductance 1 to a fixed head 0, start 10, preconsolidation head 8,
//    elastic storage 1, virgin storage 20) as one no-delay system: it must
//    give what the interbed-storage run gives, h = 162/21 after step 1.
//  - m7: one cell of unit area held at -1 through a conductance of 1e6 and
//    one elastic delay bed (thickness 2, K = Sse = 1e-3, 10 nodes): the bed
//    consolidates as Terzaghi's one-dimensional solution says.
//  - m7save / m7read / m7two: the delay-bed state carried over a restart
//    file against a single run of two periods; m7ato: m7 under adaptive
//    time stepping, also over the two periods of m7two.bas (m7two.ato),
//    both transient or the first steady.
//  - m8: two virgin delay beds against Terzaghi's solution.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/listing_check.hpp"
#include "support/program_model_run.hpp"

namespace pelorin::test {
namespace test_sub_interbeds_test {

constexpr double H1 = 162.0 / 21.0;
constexpr double H2 = H1 * 20.0 / 21.0;
const char* const FIXTURE = "tests/models/sub_interbeds";

int count_lines_with(const std::vector<std::string>& lines, const std::string& text) {
    int n = 0;
    for (const std::string& l : lines)
        if (l.find(text) != std::string::npos) ++n;
    return n;
}

void expect_balanced(const std::vector<BudgetTable>& tables) {
    ASSERT_FALSE(tables.empty());
    for (const BudgetTable& t : tables) {
        SCOPED_TRACE(t.kstp);
        EXPECT_LE(std::fabs(rate_percent_discrepancy(t)), 0.01);
    }
}

// Terzaghi's degree of consolidation, U = 1 - sum 2/M^2 exp(-M^2 Tv) with
// M = (2m + 1) pi / 2.
double terzaghi_degree(double tv) {
    const double pi = std::acos(-1.0);
    double sum = 0.0;
    for (int m = 0; m < 200; ++m) {
        const double big_m = (2.0 * m + 1.0) * pi / 2.0;
        sum += 2.0 / (big_m * big_m) * std::exp(-big_m * big_m * tv);
    }
    return 1.0 - sum;
}

// The payloads of a file of framed records, written raw beside it.
std::filesystem::path unframed_copy(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::vector<char> out;
    std::size_t at = 0;
    while (at + 4 <= bytes.size()) {
        std::int32_t n = 0;
        std::memcpy(&n, bytes.data() + at, 4);
        out.insert(out.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at + 4),
                   bytes.begin() + static_cast<std::ptrdiff_t>(at + 4 + static_cast<std::size_t>(n)));
        at += 8 + static_cast<std::size_t>(n);
    }
    const std::filesystem::path raw = file.string() + ".raw";
    std::ofstream(raw, std::ios::binary).write(out.data(), static_cast<std::streamsize>(out.size()));
    return raw;
}

std::vector<LayerRecord> compaction_records(const ProgramModelRun& m, const std::string& file, bool framed) {
    return framed ? read_layer_records(unframed_copy(m.path(file))) : m.layer_records(file);
}

TEST(SubInterbeds, NoDelaySystemGivesTheInterbedStorageRun) {
    ProgramModelRun ibs("tests/models/ibs_reservoir");
    ASSERT_EQ(ibs.run("m5i.nam").exit_status, 0);
    ProgramModelRun m(FIXTURE);
    const RunResult r = m.run("m5s.nam");
    ASSERT_EQ(r.exit_status, 0) << r.console;

    const auto heads = m.layer_records("m5s.hds");
    const auto reference = ibs.layer_records("m5i.hds");
    ASSERT_EQ(heads.size(), 2u);
    ASSERT_EQ(reference.size(), 2u);
    EXPECT_NEAR(heads[0].values.at(1), H1, 2e-6);
    for (int step = 0; step < 2; ++step) EXPECT_NEAR(heads[step].values.at(1), reference[step].values.at(1), 1e-6);

    const auto listing = m.lines("m5s.lst");
    const auto tables = budget_tables(listing);
    ASSERT_EQ(tables.size(), 2u);
    expect_balanced(tables);
    const double released[] = {H1, H2};
    for (int step = 0; step < 2; ++step) {
        const BudgetTableTerm* term = tables[step].term("INST. IB STORAGE");
        ASSERT_NE(term, nullptr);
        EXPECT_NEAR(term->rate_in, released[step], 1e-4);
        EXPECT_EQ(term->rate_out, 0.0);
    }
    EXPECT_EQ(tables[0].term("DELAY IB STORAGE"), nullptr);

    // Saved outputs against the interbed-storage run's: subsidence (layer 1),
    // compaction of system 1, critical head of layer 1.
    struct Saved {
        const char* file;
        const char* reference;
        const char* label;
        double step1;
    };
    const Saved saved[] = {{"m5s.sub1", "m5i.sub", "      SUBSIDENCE", H1},
                           {"m5s.cmp", "m5i.cmp", "NDSYS COMPACTION", H1},
                           {"m5s.chd", "m5i.chd", "ND CRITICAL HEAD", H1}};
    for (const Saved& s : saved) {
        SCOPED_TRACE(s.file);
        const auto records = m.layer_records(s.file);
        const auto expected = ibs.layer_records(s.reference);
        ASSERT_EQ(records.size(), 2u);
        EXPECT_EQ(records[0].label, s.label);
        EXPECT_EQ(records[0].layer, 1);
        EXPECT_NEAR(records[0].values.at(1), s.step1, 2e-5);
        // The package takes the heads with 4-byte precision into the released
        // volume (the interbed-storage package with 8 bytes): a few units in
        // the last place of the compaction apart.
        for (int step = 0; step < 2; ++step)
            for (int c = 0; c < 2; ++c)
                EXPECT_NEAR(records[step].values.at(c), expected[step].values.at(c), 1e-6 * (step + 1) * 5.0);
    }
    // The cell-by-cell record: the released rate at the active cell.
    const auto cbc = read_cell_by_cell(m.path("m5s.sbc"), false, true);
    ASSERT_EQ(cbc.size(), 2u);
    EXPECT_EQ(cbc[0].label, "INST. IB STORAGE");
    EXPECT_NEAR(cbc[0].values.at(1), H1, 2e-5);
    EXPECT_EQ(cbc[0].values.at(0), 0.0f);
    // Without delay systems the zones and nodes of record 1 (3 and 1) are
    // echoed as 0 and not checked; the restart lines are there all the same.
    for (const char* line : {"                          NUMBER OF MATERIAL ZONES:  0",
                             "                    NUMBER OF NODES IN EACH STRING:  0",
                             " RESTART INFORMATION WILL NOT BE SAVED FOR DELAY INTERBEDS",
                             " RESTART INFORMATION WILL NOT BE READ FOR DELAY INTERBEDS"})
        EXPECT_EQ(count_lines_with(listing, line), 1) << line;
    // One no-delay system: no budget table of delay systems.
    EXPECT_EQ(count_lines_with(listing, "VOLUMETRIC BUDGET FOR SYSTEMS OF DELAY INTERBEDS"), 0);
    EXPECT_EQ(count_lines_with(listing, "  SYSTEM OR SYSTEMS OF NO-DELAY BEDS:  1"), 2);
}

// The same bed discretised as the package does (node 1 half a spacing from
// the aquifer, the centre node with half a cell of storage, implicit steps),
// solved in 8-byte arithmetic by a plain tridiagonal elimination: the
// compaction after each of the steps of the run.
std::vector<double> discrete_compaction(int steps, double period, double multiplier) {
    const int nn = 10;
    const double spacing = 0.5 * 2.0 / (nn - 0.5), k = 1e-3, ss = 1e-3, boundary = -1.0;
    const double g = k / spacing;
    std::vector<double> h(nn, 0.0), result;
    double dt = period * (multiplier - 1.0) / (std::pow(multiplier, steps) - 1.0), compaction = 0.0;
    for (int step = 0; step < steps; ++step) {
        std::vector<double> lower(nn, g), diag(nn), upper(nn, g), rhs(nn);
        for (int i = 0; i < nn; ++i) {
            const double storage = ss * spacing / dt * (i == nn - 1 ? 0.5 : 1.0);
            diag[i] = -storage - (i > 0 ? g : 0.0) - (i < nn - 1 ? g : 0.0) - (i == 0 ? 2.0 * g : 0.0);
            rhs[i] = -storage * h[i] - (i == 0 ? 2.0 * g * boundary : 0.0);
        }
        for (int i = 1; i < nn; ++i) {
            const double w = lower[i] / diag[i - 1];
            diag[i] -= w * upper[i - 1];
            rhs[i] -= w * rhs[i - 1];
        }
        std::vector<double> x(nn);
        x[nn - 1] = rhs[nn - 1] / diag[nn - 1];
        for (int i = nn - 2; i >= 0; --i) x[i] = (rhs[i] - upper[i] * x[i + 1]) / diag[i];
        for (int i = 0; i < nn; ++i) compaction += ss * (h[i] - x[i]) * spacing * 2.0 * (i == nn - 1 ? 0.5 : 1.0);
        h = x;
        result.push_back(compaction);
        dt *= multiplier;
    }
    return result;
}

TEST(SubInterbeds, DelayBedFollowsTerzaghi) {
    ProgramModelRun m(FIXTURE);
    const RunResult r = m.run("m7.nam");
    ASSERT_EQ(r.exit_status, 0) << r.console;
    const auto records = m.layer_records("m7.cmp");
    ASSERT_EQ(records.size(), 50u);
    const std::vector<double> discrete = discrete_compaction(50, 2.0, 1.05);
    // Ultimate compaction RNB Sse DZ dh = 2e-3; Tv = (K / Sse) t / (DZ / 2)^2 = t.
    // The implicit steps on ten nodes fall behind Terzaghi by 3.9 percent at
    // Tv 0.053 and by less than 3 percent from Tv 0.07 on.
    const double ultimate = 2e-3;
    int checked = 0;
    for (std::size_t i = 0; i < records.size(); ++i) {
        const LayerRecord& rec = records[i];
        ASSERT_EQ(rec.label, " DSYS COMPACTION");
        EXPECT_EQ(rec.layer, 1);
        EXPECT_EQ(rec.values.at(0), 0.0f);
        const double tv = rec.totim;
        SCOPED_TRACE(tv);
        EXPECT_NEAR(rec.values.at(1), discrete[i], 1e-3 * discrete[i]);
        if (tv < 0.07) continue;
        const double u = terzaghi_degree(tv);
        EXPECT_NEAR(rec.values.at(1), ultimate * u, 0.03 * ultimate * u);
        ++checked;
    }
    EXPECT_GT(checked, 40);
    EXPECT_NEAR(records.back().values.at(1), ultimate, 0.01 * ultimate);

    const auto listing = m.lines("m7.lst");
    expect_balanced(budget_tables(listing));
    // The delay systems' table once, at the last step: storage change and
    // boundary flow sum to about 0, a single system has no totals line.
    ASSERT_EQ(count_lines_with(listing, "VOLUMETRIC BUDGET FOR SYSTEMS OF DELAY INTERBEDS"), 1);
    EXPECT_EQ(count_lines_with(listing, " TOTALS:"), 0);
    std::size_t row = 0;
    for (std::size_t i = 0; i < listing.size(); ++i)
        if (listing[i].find("   NUMBER |     STORAGE") != std::string::npos) row = i + 2;
    ASSERT_GT(row, 0u);
    ASSERT_LT(row, listing.size());
    const std::string line = listing[row] + std::string(8, ' ');
    EXPECT_EQ(std::stoi(line.substr(0, 7)), 1);
    const double storage = std::stod(line.substr(7, 15));
    const double boundary = std::stod(line.substr(22, 15));
    EXPECT_NEAR(storage, records.back().values.at(1), 1e-7);
    EXPECT_NEAR(storage + boundary, 0.0, 1e-8);
}

// The delay bed of m7 under adaptive time stepping (m7ato), every step an
// output step: without flag 13 the budget table of the delay systems comes
// once per transient period, at the step that ends it, whose number
// adaptive time stepping decides (NSTP is its step bound then), and never
// in a steady period. m7two.ato repeats the period records of m7.ato for
// the two periods of m7two.bas, both transient or the first made steady.
TEST(SubInterbeds, AdaptiveSteppingPrintsTheDelayBudgetAtThePeriodEnd) {
    struct Case {
        const char* what;
        std::vector<FileEdit> edits;
        int periods;
        std::vector<int> transient;
    };
    const std::vector<FileEdit> two_periods{{"m7ato.nam", "BAS 1 m7.bas", "BAS 1 m7two.bas"},
                                            {"m7ato.nam", "ATO 22 m7.ato", "ATO 22 m7two.ato"}};
    std::vector<FileEdit> steady_first = two_periods;
    steady_first.push_back({"m7two.bas", "1.05        TR", "1.05        SS"});   // the first period record
    const Case cases[] = {
        {"one transient period", {}, 1, {1}},
        {"two transient periods", two_periods, 2, {1, 2}},
        {"a steady period, then a transient one", steady_first, 2, {2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProgramModelRun m(FIXTURE, c.edits);
        const RunResult r = m.run("m7ato.nam");
        ASSERT_EQ(r.exit_status, 0) << r.console;
        const auto records = m.layer_records("m7ato.cmp");
        ASSERT_GT(records.size(), 3u);
        // The step that ends each period, as the compaction saved at every
        // step shows it: a transient period ends on its length, 2.
        std::vector<int> last_step(c.periods + 1, 0);
        std::vector<float> end_time(c.periods + 1, 0.0f);
        for (const LayerRecord& rec : records) {
            ASSERT_GE(rec.kper, 1);
            ASSERT_LE(rec.kper, c.periods);
            if (rec.kstp > last_step[rec.kper]) {
                last_step[rec.kper] = rec.kstp;
                end_time[rec.kper] = rec.pertim;
            }
        }
        std::vector<std::string> expected;
        for (const int p : c.transient) {
            ASSERT_GT(last_step[p], 1) << "period " << p;
            EXPECT_NEAR(end_time[p], 2.0, 1e-6) << "period " << p;
            char line[96];
            std::snprintf(line, sizeof line, "%42sAT END OF TIME STEP%3d IN STRESS PERIOD%3d", "", last_step[p], p);
            expected.emplace_back(line);
        }
        const auto listing = m.lines("m7ato.lst");
        std::vector<std::string> steps;
        for (std::size_t i = 0; i + 1 < listing.size(); ++i)
            if (listing[i] == std::string(31, ' ') + "VOLUMETRIC BUDGET FOR SYSTEMS OF DELAY INTERBEDS")
                steps.push_back(listing[i + 1]);
        EXPECT_EQ(steps, expected);
    }
}

// Two virgin delay beds of 4 m (K 1e-4, Sse 2e-5, Ssv 2e-4, 50 nodes over
// half a bed) in a cell whose head drops from their preconsolidation head 0
// to -10 at the start of the run (m8): every node consolidates in its virgin
// range, so cv = K / Ssv = 0.5, Tv = cv t / 2^2 = t / 8 and the ultimate
// compaction is 2 x Ssv x 4 x 10 = 0.016. Every string solution settles its
// own storage, so the compaction does not depend on how many iterations the
// flow solver takes: PG2 at 1e-7 takes several in the early steps, SIP at
// 1e-5 closes most steps at its first.
TEST(SubInterbeds, VirginDelayBedsFollowTerzaghiWhateverTheSolver) {
    struct Solver {
        const char* what;
        std::vector<FileEdit> edits;
    };
    const Solver solvers[] = {{"PG2 at 1e-7", {}}, {"SIP at 1e-5", {{"m8.nam", "PG2 19 m8.pcg", "SIP 19 m8.sip"}}}};
    const double ultimate = 0.016;
    std::vector<std::vector<LayerRecord>> runs;
    for (const Solver& solver : solvers) {
        SCOPED_TRACE(solver.what);
        ProgramModelRun m(FIXTURE, solver.edits);
        const RunResult r = m.run("m8.nam");
        ASSERT_EQ(r.exit_status, 0) << r.console;
        runs.push_back(m.layer_records("m8.sub1"));
        const std::vector<LayerRecord>& records = runs.back();
        ASSERT_EQ(records.size(), 100u);
        int checked = 0;
        for (const LayerRecord& rec : records) {
            const double tv = rec.totim / 8.0;
            if (tv < 0.01 || tv > 3.0) continue;
            SCOPED_TRACE(tv);
            const double expected = ultimate * terzaghi_degree(tv);
            EXPECT_NEAR(rec.values.at(1), expected, 0.02 * expected);
            ++checked;
        }
        EXPECT_GT(checked, 60);
    }
    ASSERT_EQ(runs.size(), 2u);
    for (std::size_t i = 0; i < runs[0].size(); ++i) {
        SCOPED_TRACE(runs[0][i].totim);
        const double pg2 = runs[0][i].values.at(1), sip = runs[1][i].values.at(1);
        EXPECT_NEAR(sip, pg2, 0.02 * pg2);
    }
}

// The restart file written at the end of one period and read by a second
// run gives the same first step as the second period of one run, with the
// data files raw (start mode 3) and framed (start mode 4).
TEST(SubInterbeds, RestartRecordsCarryTheDelayBeds) {
    ProgramModelRun two(FIXTURE);
    ASSERT_EQ(two.run("m7two.nam").exit_status, 0);
    const auto whole = two.layer_records("m7two.cmp");
    ASSERT_EQ(whole.size(), 100u);
    // The read run starts from the compaction at the end of period 1, so that
    // both increments come out of the same 4-byte sums.
    const float start = whole[49].values.at(1);
    const double expected = whole[50].values.at(1) - start;
    ASSERT_GT(expected, 0.0);
    char start_text[64];
    std::snprintf(start_text, sizeof start_text, "CONSTANT %.9e\nCONSTANT 2.0", static_cast<double>(start));
    for (const char* mode : {"3", "4"}) {
        SCOPED_TRACE(mode);
        const bool framed = std::string(mode) == "4";
        ProgramModelRun m(FIXTURE, {{"m7read.sub", "CONSTANT 0.0\nCONSTANT 2.0", start_text}});
        const RunResult saved = m.run("m7save.nam", mode);
        ASSERT_EQ(saved.exit_status, 0) << saved.console;
        // One count, 10 heads and 10 preconsolidation heads.
        EXPECT_EQ(std::filesystem::file_size(m.path("m7.rst")), framed ? 4u + 40u + 40u + 24u : 4u + 40u + 40u);
        const RunResult read = m.run("m7read.nam", mode);
        ASSERT_EQ(read.exit_status, 0) << read.console;
        const auto listing = m.lines("m7read.lst");
        EXPECT_EQ(count_lines_with(listing,
                                   " HEAD AND PRECONSOLIDATION HEAD FOR DELAY BEDS ARE BEING READ FROM RESTART RECORDS"),
                  1);
        const auto records = compaction_records(m, "m7read.cmp", framed);
        ASSERT_FALSE(records.empty());
        EXPECT_NEAR(records[0].values.at(1) - start, expected, 1e-5 * expected);
    }
}

// Bad input stops the run with status 1 and the package's message.
TEST(SubInterbeds, BadInputStopsTheRun) {
    struct Case {
        const char* what;
        const char* name_file;
        FileEdit edit;
        const char* message;
    };
    const char* first = "0 1 0 1 1 10 0.0 0.0 0 0 0";
    const Case cases[] = {
        {"no-delay layer", "m5s.nam", {"m5s.sub", "\n 1\n", "\n 2\n"},
         " IMPROPER LAYER ASSIGNMENT FOR NO-DELAY SYSTEM OF INTERBEDS."},
        {"delay layer", "m7.nam", {"m7.sub", "\n 1\n", "\n 0\n"}, " IMPROPER LAYER ASSIGNMENT FOR DELAY SYSTEM OF INTERBEDS."},
        {"no system", "m5s.nam", {"m5s.sub", "41 1 1 0", "41 1 0 0"},
         " NO LAYERS WITH INTERBED STORAGE OF EITHER TYPE WERE SPECIFIED IN INPUT."},
        {"no zone", "m7.nam", {"m7.sub", first, "0 1 0 1 0 10 0.0 0.0 0 0 0"},
         " STOPPING-- At least one property zone must be specified for delay beds."},
        {"one node", "m7.nam", {"m7.sub", first, "0 1 0 1 1 1 0.0 0.0 0 0 0"},
         " STOPPING-- Number of nodes in strings for delay beds (NN) should be at least 2."},
        {"no bed", "m7.nam", {"m7.sub", "0.0 1.0\n", "0.0 0.5\n"},
         " STOPPING-- Delay beds were not found in  array specifying numbers of delay beds (RNB)."},
        {"zero thickness", "m7.nam", {"m7.sub", "CONSTANT 2.0", "CONSTANT 0.0"},
         " MAKE SURE THAT DZ IS GREATER THAN 0.0 AT ALL CELLS WHERE RNB\n IS 1.0 OR MORE. SIMULATION ABORTING"},
        {"zone index", "m7.nam", {"m7.sub", "CONSTANT 1\n", "CONSTANT 2\n"},
         " SUB1: DELAY SYSTEM   1 ROW    1 COLUMN    2 HAS MATERIAL ZONE     2: IT MUST LIE IN 1 TO   1"},
        {"zone property", "m7.nam", {"m7.sub", "1.0E-3 1.0E-3 1.0E-3", "1.0E-3 0.0 1.0E-3"},
         " SUB1: ZONE   1 HAS ELASTIC SPECIFIC STORAGE OF"},
        {"restart count", "m7read.nam", {"m7read.sub", "0 0 60", "0 0 60"}, ""},
        {"letters in record 1", "m5s.nam", {"m5s.sub", "41 1 1 0", "41 X 1 0"},
         " FILE UNIT  13 : ERROR CONVERTING \"X\" TO AN INTEGER IN LINE:"},
        {"save unit not open", "m5s.nam", {"m5s.sub", "0 42 0 0 0 43", "0 42 0 0 0 47"},
         " SUB1: UNIT   47 FOR SAVING COMPACTION BY SYSTEM IS NOT OPEN"},
        {"save flag without unit", "m5s.nam", {"m5s.sub", "0 42 0 0 0 43", "0 42 0 0 0  0"},
         " SUB1: AN OUTPUT-CONTROL RECORD SAVES COMPACTION BY SYSTEM BUT ITS UNIT IS    0"},
        {"restart unit not open", "m7.nam", {"m7.sub", first, "0 1 0 1 1 10 0.0 0.0 0 61 0"},
         " SUB1: RESTART SAVE UNIT   61 IS NOT OPEN"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<FileEdit> edits{c.edit};
        ProgramModelRun m(FIXTURE, edits);
        if (std::string(c.what) == "restart count") {
            // A restart file of 11 nodes for a run of 10.
            std::ofstream f(m.path("m7.rst"), std::ios::binary);
            const std::int32_t n = 11;
            f.write(reinterpret_cast<const char*>(&n), 4);
            const std::vector<float> v(22, 0.0f);
            f.write(reinterpret_cast<const char*>(v.data()), 88);
        }
        const RunResult r = m.run(c.name_file);
        EXPECT_EQ(r.exit_status, 1) << r.console;
        const std::string listing = joined(m.lines(std::string(c.name_file).substr(0, std::string(c.name_file).size() - 4) + ".lst"));
        if (std::string(c.what) == "restart count") {
            // Named with the restart file (records without markers: no record number).
            EXPECT_NE(listing.find(" File m7.rst: HEAD AND PRECONSOLIDATION HEAD FOR DELAY BEDS CANNOT BE READ FROM RESTART"
                                   " RECORDS\n SIMULATION ABORTING"),
                      std::string::npos);
            EXPECT_EQ(listing.find("MATERIAL PROPERTIES OF INTERBEDS"), std::string::npos);
        } else {
            EXPECT_NE(listing.find(c.message), std::string::npos) << listing.substr(listing.size() > 3000 ? listing.size() - 3000 : 0);
        }
    }
}

// The beds of m8 in a cell that a slow aquifer (T 1e-3 or 0.05, storage
// 2e-4) joins to a neighbour held 5 m below the start, at levels from 0 to
// 1000 m, the string starting at that level: virgin beds (preconsolidation
// head the start) and elastic ones (preconsolidation head 1000 m lower).
// The same aquifer without beds closes every step at HCLOSE 1e-7; with the
// beds, heads of the string within the rounding of its 4-byte equations of
// their preconsolidation head must not cycle between the storage ranges
// and keep the step from closing. The compaction grows step by step to at
// most its ultimate value, 2 RNB Ss DZ x 5 / 2 (RNB 2 beds, DZ 4).
TEST(SubInterbeds, DelayBedsNearTheirPreconsolidationHeadLetEveryStepClose) {
    struct Case {
        double level, transmissivity, hclose;
        bool virgin;
    };
    const Case cases[] = {
        {1000.0, 1e-3, 1e-3, true}, {0.0, 1e-3, 1e-5, true},   {100.0, 1e-3, 1e-4, true},
        {0.0, 0.05, 1e-7, true},    {0.0, 0.05, 1e-7, false},  {100.0, 0.05, 1e-6, true},
        {1000.0, 0.05, 1e-5, true}, {1000.0, 1e-3, 1e-3, false},
    };
    for (const Case& c : cases) {
        char what[96];
        std::snprintf(what, sizeof what, "level %g, T %g, HCLOSE %g, %s", c.level, c.transmissivity, c.hclose,
                      c.virgin ? "virgin" : "elastic");
        SCOPED_TRACE(what);
        char heads[64], aquifer[64], beds[96], closure[64];
        std::snprintf(heads, sizeof heads, "%.1f %.1f", c.level - 5.0, c.level);
        std::snprintf(aquifer, sizeof aquifer, "CONSTANT 2.0E-4\nCONSTANT %g", c.transmissivity);
        std::snprintf(beds, sizeof beds, "CONSTANT %.1f\nCONSTANT %.1f\n", c.level, c.virgin ? c.level : c.level - 1000.0);
        std::snprintf(closure, sizeof closure, "%10.1E", c.hclose);
        ProgramModelRun m(FIXTURE, {{"m8.bas", "-10.0 0.0", heads},
                                    {"m8.bcf", "CONSTANT 0.0\nCONSTANT 1.0E6", aquifer},
                                    {"m8.sub", "CONSTANT 0.0\nCONSTANT 0.0\n", beds},
                                    {"m8.pcg", "    1.0E-7", closure}});
        const RunResult r = m.run("m8.nam");
        const std::vector<std::string> listing = m.lines("m8.lst");
        ASSERT_EQ(r.exit_status, 0) << r.console;
        EXPECT_EQ(count_lines_with(listing, "FAILED TO CONVERGE"), 0);
        EXPECT_EQ(count_lines_with(listing, "STILL CHANGE STORAGE RANGE"), 0);
        // The table of the last step: its rates have almost died away (to
        // the rounding of 4-byte heads near the level), its volumes close.
        const std::vector<BudgetTable> tables = budget_tables(listing);
        ASSERT_EQ(tables.size(), 1u);
        double in = 0.0, out = 0.0;
        for (const BudgetTableTerm& term : tables[0].terms) {
            in += term.cumulative_in;
            out += term.cumulative_out;
        }
        ASSERT_GT(in, 0.0);
        EXPECT_LE(std::fabs(100.0 * (in - out) / ((in + out) / 2.0)), 0.01);
        const std::vector<LayerRecord> records = m.layer_records("m8.sub1");
        ASSERT_EQ(records.size(), 100u);
        const double ultimate = 2.0 * (c.virgin ? 2e-4 : 2e-5) * 4.0 * 5.0;
        float previous = 0.0f;
        for (const LayerRecord& rec : records) {
            EXPECT_GE(rec.values.at(1), previous) << rec.totim;
            previous = rec.values.at(1);
        }
        EXPECT_LE(previous, ultimate * (1.0 + 1e-4));
        EXPECT_GE(previous, 0.5 * ultimate);
    }
}

}  // namespace test_sub_interbeds_test
}  // namespace pelorin::test

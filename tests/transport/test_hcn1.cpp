// Prescribed-head concentration input: the set-up and its refusals, the
// node list rebuilt every period, the records of each domain kept by node,
// and the refusals of bad records.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "basic/slots.hpp"
#include "transport/hcn1.hpp"
#include "transport/tra1_fixture.hpp"

namespace pelorin::test {
namespace hcn1_test {

constexpr int HCN_UNIT = 24;

std::string blanks(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

// A 2-column, 1-row, 2-layer grid (cells 1-4) with two overland nodes (5, 6)
// and three channel nodes (7-9), two species. Cells 2 and 4, overland node 6
// and channel node 8 are prescribed-head nodes. The transport define step's
// reservation of (2 + 2) x 9 elements (or `reserved`) comes first in X.
struct HcnModel {
    Tra1Fixture f;
    HeadConcPackage p;
    SharedData& s = f.s;
    int at = 0, reserved = 36;

    // The space in X is taken before the fixture allocates, which puts it first, and its start is
    // kept for HCN1_ALLOCATE. An IBOUND of -1 marks the four prescribed-head nodes, so that each
    // domain has at least one.
    explicit HcnModel(const std::string& text, int reserved = 36) : reserved(reserved) {
        f.grid(2, 1, 2, 2, 3);
        s.NSPECI = 2;
        s.iunit(slots::HCN) = HCN_UNIT;
        at = s.ws.reserve_x(reserved);
        f.file(HCN_UNIT, "model.hcn", text);
        f.allocate();
        for (int n : {2, 4, 6, 8}) s.IBOUND()(n) = -1;
    }
    // Separate from the constructor, so a test can first change the slot, the fixed-head count or
    // IBOUND.
    void allocate() { HCN1_ALLOCATE(s, p, at, reserved); }
    // Reads the next records of the file, so periods must be called in file order. KPER is set
    // first because refusals quote the stress period.
    void period(int kper) {
        s.KPER = kper;
        HCN1_READ_PERIOD(s, p);
    }
    // Only the first HCN_COUNT entries of the list, counted from 1, belong to the current period.
    std::vector<int> nodes() {
        std::vector<int> v;
        for (int e = 1; e <= p.HCN_COUNT; ++e) v.push_back(p.HCN_NODE_LIST(s)(e));
        return v;
    }
    std::vector<float> conc(int n) { return {p.inflow_conc(s, n, 1), p.inflow_conc(s, n, 2)}; }
};

// The 36 elements divide as 9 nodes times 2 species = 18 concentrations, then 9 flows from offset
// 18, then 9 list entries from offset 27. The 9 is the sum of 4 cells, 2 overland nodes and 3
// channel nodes.
TEST(Hcn1Allocate, PlacesTheArraysInTheReservationAndEchoesTheSetUp) {
    HcnModel m(fields({"-1"}));
    m.allocate();
    EXPECT_EQ(m.p.HCN_LEAD_DIM, 9);
    EXPECT_EQ(m.p.HCN_INFLOW_CONC_AT, m.at);
    EXPECT_EQ(m.p.HCN_FLOW_AT, m.at + 18);
    EXPECT_EQ(m.p.HCN_NODE_LIST_AT, m.at + 27);
    EXPECT_EQ(m.s.HCN_FLOW_AT, m.p.HCN_FLOW_AT);
    const std::vector<std::string> lst = m.f.listing();
    EXPECT_GE(find_block(lst, {"0HCN1 -- PRESCRIBED HEAD CONC PACKAGE, VERSION 1 INPUT READ FROM 24",
                               " MAXIMUM OF    9 PRESCRIBED HEAD CELLS",
                               " CELL-BY-CELL FLUXES WILL BE PRINTED WHEN ICCCFL NOT 0",
                               "         36 ELEMENTS IN X ARRAY ARE ACTUALLY USED BY HCN PACKAGE, OUT OF         36 "
                               "ELEMENTS RESERVED"}),
              0)
        << joined(lst);
}

// Slot 0 means no input unit, and NCHD_TOTAL then decides the wording: 4 gives the constant-head
// line, 0 the CHD line. The last case has a unit but reserves 35 elements, one short of the 36
// needed.
TEST(Hcn1Allocate, StopsWithoutTheFileOrWithTooLittleSpace) {
    const std::string tail = " SO SET IUNIT 24 > 0 AND PROVIDE HCN INPUT FILE.*****";
    const struct {
        int slot, fixed_heads, reserved;
        std::string line;
    } cases[] = {
        {0, 4, 36, " *** CONST HEAD CELL(S) EXIST, NEED HCN DATA FILE." + tail},
        {0, 0, 36, "*** CHD [IUNIT(20)] PACKAGE USED, NEED HCN DATA FILE." + tail},
        {HCN_UNIT, 4, 35,
         "*** WARNING: THE RESERVED SPACE IS NOT ENOUGH FOR HCN PACKAGE. MXCHD OF CHD PACKAGE [IUNIT(20)] MAY BE TOO "
         "LARGE."},
    };
    for (const auto& c : cases) {
        HcnModel m(fields({"0"}), c.reserved);
        m.s.iunit(slots::HCN) = c.slot;
        m.s.NCHD_TOTAL = c.fixed_heads;
        const StopOutcome out = run_until_stop([&] { m.allocate(); });
        EXPECT_TRUE(out.stopped) << c.line;
        EXPECT_EQ(out.status, EXIT_INPUT_ERROR);
        const std::vector<std::string> lst = m.f.listing();
        // Calling back() on an empty vector is undefined, so the test ends here if nothing was
        // listed.
        ASSERT_FALSE(lst.empty());
        EXPECT_EQ(lst.back(), c.line) << joined(lst);
    }
}

TEST(Hcn1ReadPeriod, RecordsAreKeptByNodeWhileTheNodeListIsRebuiltEveryPeriod) {
    // Period 1 (3, 2, 1): cell 3 is not a prescribed-head cell (skipped
    // silently), overland node 5 is not one either (warning). Period 2: cell
    // 2 has become active and drops out; all counts -1 keep every value at
    // its node. Period 3 (0, -1, -1): the subsurface values are zeroed.
    const std::string text = fields({"0"}) + fields({"3", "2", "1"}) + fields({"1", "1", "2", "1.0", "2.0"}) +
                             fields({"2", "1", "1", "9.0", "9.0"}) + fields({"2", "1", "2", "8.0", "8.5"}) +
                             fields({"1", "2", "3.0", "4.0"}) + fields({"1", "1", "5.0", "5.0"}) +
                             fields({"2", "6.0", "7.0"}) + fields({"-1", "-1", "-1"}) + fields({"0", "-1", "-1"});
    // Subsurface records give layer, row and column: layer 2, row 1, column 1 is cell (2 - 1) x 2
    // + 1 = 3. Overland row 1, column 2 is node 4 + 2 = 6, and channel node 2 is node 4 + 2 + 2 =
    // 8.
    HcnModel m(text);
    m.allocate();
    m.period(1);
    EXPECT_EQ(m.nodes(), (std::vector<int>{2, 4, 6, 8}));
    // These count listed nodes, not records: three subsurface and two overland records were read,
    // but one of each was for a node without a prescribed head.
    EXPECT_EQ(m.p.HCN_COUNT_GW, 2);
    EXPECT_EQ(m.p.HCN_COUNT_OLF, 1);
    EXPECT_EQ(m.p.HCN_COUNT_CHF, 1);
    const std::vector<std::vector<float>> expected_1 = {{1.0f, 2.0f}, {8.0f, 8.5f}, {3.0f, 4.0f}, {6.0f, 7.0f}};
    const int listed[] = {2, 4, 6, 8};
    for (int e = 0; e < 4; ++e) EXPECT_EQ(m.conc(listed[e]), expected_1[e]) << "node " << listed[e];
    EXPECT_EQ(m.conc(3), (std::vector<float>{0.0f, 0.0f}));
    EXPECT_EQ(m.conc(5), (std::vector<float>{0.0f, 0.0f}));

    // Dropping cell 2 moves cell 4 to the head of the list. Were values kept by list position,
    // cell 4 would now show the 1.0 and 2.0 of cell 2.
    m.s.IBOUND()(2) = 1;
    m.period(2);
    EXPECT_EQ(m.nodes(), (std::vector<int>{4, 6, 8}));
    EXPECT_EQ(m.conc(4), (std::vector<float>{8.0f, 8.5f}));
    EXPECT_EQ(m.conc(6), (std::vector<float>{3.0f, 4.0f}));
    m.period(3);
    EXPECT_EQ(m.conc(4), (std::vector<float>{0.0f, 0.0f}));
    EXPECT_EQ(m.conc(8), (std::vector<float>{6.0f, 7.0f}));

    // G16.5 of 1.0 is F12.4 and 4 blanks.
    const std::string heading_gw = blanks(47) + "LAYER    ROW    COL  HCN CELL #    COMPONENT CONCENTRATIONS:-";
    const std::vector<std::string> lst = m.f.listing();
    // The 3 is the count given in the input, though just two of those cells were accepted. When
    // all counts are -1 a single reuse line covers the period, while period 3 reports reuse
    // separately for overland and channel nodes.
    EXPECT_TRUE(has_blocks_in_order(
        lst,
        {{"0                 3 PRESCRIBED HEAD CELLS WITH POSSIBLE INFLOW", "          FOR GROUNDWATER FLOW NODES:", heading_gw,
          blanks(48) + std::string(64, '-'),
          blanks(48) + "  1       1      2       1      1.0000          2.0000"},
         {"          FOR OVERLAND FLOW NODES:"},
         {blanks(48) + "       1      2       1      3.0000          4.0000",
          blanks(24) + "***WARNING --  I,J =           1      1   IS NOT A CONST HEAD CELL - DATA IGNORED",
          "          FOR CHANNEL FLOW NODES:"},
         {blanks(48) + "       2       1      6.0000          7.0000"},
         {"0HCN1 -- PRESCRIBED HEAD CONC PACKAGE, VERSION 1 INPUT READ FROM 24",
          "0REUSING CONC DATA OF PRESCRIBED HEAD CELLS FROM LAST STRESS PERIOD",
          "0HCN1 -- PRESCRIBED HEAD CONC PACKAGE, VERSION 1 INPUT READ FROM 24",
          "0                 0 PRESCRIBED HEAD CELLS WITH POSSIBLE INFLOW", "          FOR GROUNDWATER FLOW NODES:", heading_gw,
          blanks(48) + std::string(64, '-'), "0REUSING DATA FROM LAST STRESS PERIOD FOR OLF NODES",
          "0REUSING DATA FROM LAST STRESS PERIOD FOR CHF NODES"}}))
        << joined(lst);
}

// With IBOUND at 1 on the four marked nodes the list is empty, but the slot is still set, so the
// period is read and its zero count echoed.
TEST(Hcn1ReadPeriod, AFileIsReadWhenTheRunHasNoPrescribedHeadNode) {
    HcnModel m(fields({"0"}) + fields({"0", "0", "0"}));
    for (int n : {2, 4, 6, 8}) m.s.IBOUND()(n) = 1;
    m.allocate();
    m.period(1);
    EXPECT_EQ(m.p.HCN_COUNT, 0);
    EXPECT_TRUE(m.f.listed("0                 0 PRESCRIBED HEAD CELLS WITH POSSIBLE INFLOW"));
}

TEST(Hcn1ReadPeriod, BadRecordsStopTheRunNamingThePackageTheRecordAndTheValue) {
    const struct {
        std::string records;
        std::string message;
    } cases[] = {
        {fields({"10", "0", "0"}),
         "model.hcn, line 2: NHCONC(      10) IS GREATER THAN TOTAL NO. OF CONSTANT HEAD CELLS(       9)"},
        {fields({"2", "0", "0"}) + fields({"1", "1", "2", "1.0", "1.0"}) + fields({"3", "1", "1", "1.0", "1.0"}),
         "model.hcn, line 4: HCN: STRESS PERIOD    1, SUBSURFACE RECORD       2: LAYER =         3 IS OUTSIDE         1 TO         2"},
        {fields({"1", "0", "0"}) + fields({"1", "2", "1", "1.0", "1.0"}), "SUBSURFACE RECORD       1: ROW =         2"},
        {fields({"1", "0", "0"}) + fields({"1", "1", "0", "1.0", "1.0"}), "SUBSURFACE RECORD       1: COLUMN =         0"},
        {fields({"0", "1", "0"}) + fields({"2", "1", "1.0", "1.0"}), "OVERLAND RECORD       1: ROW =         2"},
        {fields({"0", "1", "0"}) + fields({"1", "3", "1.0", "1.0"}), "OVERLAND RECORD       1: COLUMN =         3"},
        {fields({"0", "0", "1"}) + fields({"4", "1.0", "1.0"}),
         "CHANNEL RECORD       1: CHANNEL NODE =         4 IS OUTSIDE         1 TO         3"},
    };
    for (const auto& c : cases) {
        HcnModel m(fields({"0"}) + c.records);
        // Set-up runs outside run_until_stop, so the stop caught below can come only from reading
        // the period.
        m.allocate();
        const StopOutcome out = run_until_stop([&] { m.period(1); });
        EXPECT_TRUE(out.stopped) << c.message;
        EXPECT_EQ(out.status, EXIT_INPUT_ERROR) << c.message;
        EXPECT_TRUE(m.f.listed(c.message)) << c.message << "\n" << joined(m.f.listing());
    }
}

}  // namespace hcn1_test
}  // namespace pelorin::test

// Prescribed-concentration input: the define step, the period lists with
// their reuse by domain, the echo, and the refusals of bad entries.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "basic/slots.hpp"
#include "transport/pcn1.hpp"
#include "transport/tra1_fixture.hpp"

namespace pelorin::test {
namespace pcn1_test {

// Runs the prescribed-concentration input on a small grid and checks what it stores and what it
// prints. Each test writes the input as text, one fields() call to a record, and hands it to
// PcnModel, whose define step reads the first record and reserves storage; period() then reads the
// records of one stress period. The file is read straight through, so define comes first and the
// periods follow in order. Entries stay in the package between periods, which the reuse tests rely
// on.
constexpr int PCN_UNIT = 23;

// A 2-column, 1-row, 2-layer grid with two overland nodes and three channel
// nodes, two species; cell 1 and overland node 2 (global 6) are
// prescribed-head nodes, ISWAB on.
struct PcnModel {
    Tra1Fixture f;
    PrescribedConcPackage p;
    SharedData& s = f.s;

    // The parameter hides the member of the same name in this body, but define() reads the member;
    // the initializer has set it by the time the body runs. With define_now false nothing has been
    // read yet, and the caller can run define() where a stop is caught.
    PcnModel(const std::string& text, bool define_now, int mxoutit = 1) : mxoutit(mxoutit) {
        f.grid(2, 1, 2, 2, 3);
        s.NSPECI = 2;
        s.ISWAB = 1;
        s.iunit(slots::PCN) = PCN_UNIT;
        f.file(PCN_UNIT, "model.pcn", text);
        if (define_now) define();
    }
    explicit PcnModel(const std::string& text, int mxoutit = 1) : PcnModel(text, true, mxoutit) {}
    // IBOUND is marked after f.allocate() and before any period is read, because the period reader
    // drops ICNSHD at nodes that are not prescribed-head. The grid has 2 x 1 x 2 = 4 cells, so
    // index 6 is 4 + 2, the second overland node.
    void define() {
        PCN1_ALLOCATE(s, p, mxoutit);
        f.allocate();
        s.IBOUND()(1) = -1;
        s.IBOUND()(6) = -1;
    }
    int mxoutit;
    // KPER is set first because a refusal quotes it as the stress period. It does not move the
    // file: a call reads whichever period's records come next.
    void period(int kper) {
        s.KPER = kper;
        PCN1_READ_PERIOD(s, p);
    }
    // Global node numbers in stored order: cells 1 to 4, overland nodes from 5, channel nodes from
    // 7. Layer 2, row 1, column 1 gives 3, and channel node 3 gives 4 + 2 + 3 = 9.
    std::vector<int> nodes() {
        std::vector<int> v;
        for (int i = 1; i <= p.NPCONC; ++i) v.push_back(p.node(s, i));
        return v;
    }
    // One code holds two inputs: its size is the species and a minus sign says that ICNSHD is 1.
    // Species 2 gives -2 with ICNSHD kept and 2 with it dropped.
    std::vector<int> codes() {
        std::vector<int> v;
        for (int i = 1; i <= p.NPCONC; ++i) v.push_back(p.PCN_SPECIES_CODE(s)(i));
        return v;
    }
};

// n must not be negative: the cast would turn it into a huge length and std::string would throw.
std::string blanks(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

TEST(Pcn1Allocate, EchoesTheMaximumAndReservesTheShortOrTheFullRowStore) {
    // Five entries: list 2 x 5, codes 5, rows 4 x 5 (short) or 16 x 2 x 5
    // (full, two species with outer iterations).
    const struct {
        int mxoutit;
        int elements;
        int width;
    } cases[] = {{1, 35, 2}, {2, 175, 8}};
    for (const auto& c : cases) {
        PcnModel m(fields({"5", "-1"}), c.mxoutit);
        // The row store takes two elements for each unit of width: 10 + 5 + 2 x 2 x 5 = 35 in the
        // short form, 10 + 5 + 2 x 8 x 2 x 5 = 175 in the full one.
        EXPECT_EQ(m.p.PCN_ROW_WIDTH, c.width);
        EXPECT_EQ(m.p.PCN_SPECIES_SLOTS, c.width == 8 ? 2 : 1);
        const std::vector<std::string> lst = m.f.listing();
        EXPECT_GE(find_block(lst, {"0PCN1 -- PRESCRIBED CONC PACKAGE, VERSION 1 INPUT READ FROM 23",
                                   " MAXIMUM OF    5 PRESCRIBED CONC CELLS",
                                   " CELL-BY-CELL FLUXES WILL BE PRINTED WHEN ICCCFL NOT 0",
                                   blanks(11 - static_cast<int>(std::to_string(c.elements).size())) +
                                       std::to_string(c.elements) +
                                       " ELEMENTS IN X ARRAY ARE USED FOR PCN BOUNDARIES"}),
                  0)
            << joined(lst);
    }
}

TEST(Pcn1ReadPeriod, EntriesOfEachDomainAreEchoedNumberedAndReusedByDomain) {
    // Period 1 (3, 1, 0); period 2 (-1, 2, 0): the subsurface entries stay
    // at 1-3 and two new overland entries take 4 and 5. Species 0 and -3
    // become 1; ICNSHD stays 1 only at a prescribed-head node.
    const std::string text = fields({"6", "0"}) + fields({"3", "1", "0"}) +
                             fields({"1", "1", "1", "2.5", "0", "1"}) + fields({"1", "1", "2", "3.0", "2", "1"}) +
                             fields({"2", "1", "1", "4.0", "-3", "0"}) + fields({"1", "2", "5.0", "2", "1"}) +
                             fields({"-1", "2", "0"}) + fields({"1", "1", "6.0", "1", "1"}) +
                             fields({"1", "2", "7.0", "2", "0"});
    PcnModel m(text);
    m.period(1);
    EXPECT_EQ(m.p.NPCONC, 4);
    EXPECT_EQ(m.nodes(), (std::vector<int>{1, 2, 3, 6}));
    // Entry 1 reads species 0, taken as 1, and keeps ICNSHD at cell 1: -1. Entry 2 asks for ICNSHD
    // at cell 2, which is not prescribed-head, so its code is 2. Entry 4 is at node 6 and keeps
    // it: -2.
    EXPECT_EQ(m.codes(), (std::vector<int>{-1, 2, 1, -2}));
    EXPECT_EQ(m.p.conc(m.s, 3), 4.0f);
    m.period(2);
    EXPECT_EQ(m.p.NPCONC, 5);
    EXPECT_EQ(m.nodes(), (std::vector<int>{1, 2, 3, 5, 6}));
    // The first three codes are the kept ones. Entry 4 asks for ICNSHD at node 5, which is not
    // prescribed-head, and entry 5 is at node 6 but reads ICNSHD 0, so neither is negative.
    EXPECT_EQ(m.codes(), (std::vector<int>{-1, 2, 1, 1, 2}));
    EXPECT_EQ(m.p.conc(m.s, 4), 6.0f);
    // Echo rows: (46X,I5,I8,I8,I8,1X,G16.5,3X,I5,3X,I5) and the overland
    // (51X,I8,I8,I8,1X,G16.5,3X,I5,3X,I5); G16.5 of 2.5 is F12.4 and 4 blanks.
    const std::string g25 = "      2.5000    ", g30 = "      3.0000    ", g60 = "      6.0000    ";
    const std::vector<std::string> lst = m.f.listing();
    EXPECT_TRUE(has_blocks_in_order(
        lst,
        {{"0                 4 PRESCRIBED CONC CELLS",
          blanks(48) + "LAYER    ROW    COL  PCN ID. #    CONC.         SPECIES #   ICNSHD", blanks(48) + std::string(64, '-'),
          blanks(46) + "    1       1       1       1 " + g25 + "       1       1",
          blanks(46) + "    1       1       2       2 " + g30 + "       2       0"},
         {"0PCN1 -- PRESCRIBED CONC PACKAGE, VERSION 1 INPUT READ FROM 23", "0                 5 PRESCRIBED CONC CELLS",
          "0REUSING PRESCRIBED CONC DATA FROM LAST STRESS PERIOD FOR SUBSURFACE NODES",
          blanks(56) + "ROW    COL  PCN ID. #    CONC.         SPECIES #   ICNSHD", blanks(56) + std::string(56, '-'),
          blanks(51) + "       1       1       4 " + g60 + "       1       0"}}))
        << joined(lst);
}

TEST(Pcn1ReadPeriod, AReusedDomainKeepsItsOwnEntriesWhenAnEarlierDomainChangesItsCount) {
    // Period 1 (2, 1, 1); period 2 (1, -1, -1): the kept overland and
    // channel entries follow the one new subsurface entry.
    const std::string text = fields({"4", "0"}) + fields({"2", "1", "1"}) + fields({"2", "1", "1", "1.0", "1", "0"}) +
                             fields({"2", "1", "2", "2.0", "1", "0"}) + fields({"1", "1", "3.0", "2", "0"}) +
                             fields({"3", "4.0", "1", "0"}) + fields({"1", "-1", "-1"}) +
                             fields({"1", "1", "2", "5.0", "2", "0"});
    PcnModel m(text);
    m.period(1);
    EXPECT_EQ(m.nodes(), (std::vector<int>{3, 4, 5, 9}));
    m.period(2);
    // The subsurface list shrinks from two entries to one, so the overland entry moves from place
    // 3 to 2 and the channel entry from 4 to 3. Codes and concentrations have to move along with
    // the nodes, which the next checks follow.
    EXPECT_EQ(m.nodes(), (std::vector<int>{2, 5, 9}));
    EXPECT_EQ(m.codes(), (std::vector<int>{2, 2, 1}));
    EXPECT_EQ(m.p.conc(m.s, 2), 3.0f);
    EXPECT_EQ(m.p.conc(m.s, 3), 4.0f);
    EXPECT_TRUE(m.f.listed("0REUSING PRESCRIBED CONC DATA FROM LAST STRESS PERIOD FOR OLF NODES"));
    EXPECT_TRUE(m.f.listed("0REUSING PRESCRIBED CONC DATA FROM LAST STRESS PERIOD FOR CHF NODES"));
}

TEST(Pcn1ReadPeriod, EmptyPeriodsPrintTheTotalOnly) {
    // All counts 0, then a negative first count with nothing kept.
    PcnModel m(fields({"2", "0"}) + fields({"0", "0", "0"}) + fields({"-1", "0", "0"}));
    for (int kper = 1; kper <= 2; ++kper) {
        m.period(kper);
        EXPECT_EQ(m.p.NPCONC, 0);
    }
    const std::vector<std::string> lst = m.f.listing();
    const std::string banner = "0PCN1 -- PRESCRIBED CONC PACKAGE, VERSION 1 INPUT READ FROM 23";
    const int at = find_block(lst, {banner, "0                 0 PRESCRIBED CONC CELLS", banner,
                                    "0                 0 PRESCRIBED CONC CELLS"});
    ASSERT_GE(at, 0) << joined(lst);
    // Four lines and nothing after them: a reuse line for the -1 or a column heading would make
    // the listing longer.
    EXPECT_EQ(lst.size(), static_cast<std::size_t>(at + 4)) << joined(lst);
}

// Each case stops at its last record, and some messages are only part of the listing line. Entry
// numbers run on across the domains: the bad overland row is ENTRY 2 because one subsurface entry
// precedes it.
TEST(Pcn1ReadPeriod, BadInputStopsTheRunNamingThePackageTheEntryAndTheValue) {
    const struct {
        std::string records;
        std::string message;
    } cases[] = {
        {fields({"-2", "0"}), "model.pcn, line 1: PCN: MXPCONC =        -2 IS NEGATIVE"},
        {fields({"2", "0"}) + fields({"2", "1", "0"}), "model.pcn, line 2: NPCONC(       3) IS GREATER THAN MXPCONC(       2)"},
        {fields({"2", "0"}) + fields({"2", "0", "0"}) + fields({"1", "1", "1", "1.0", "1", "0"}) +
             fields({"3", "1", "1", "1.0", "1", "0"}),
         "model.pcn, line 4: PCN: STRESS PERIOD    1, ENTRY       2: LAYER =         3 IS OUTSIDE         1 TO         2"},
        {fields({"2", "0"}) + fields({"1", "0", "0"}) + fields({"1", "2", "1", "1.0", "1", "0"}), "ROW =         2"},
        {fields({"2", "0"}) + fields({"1", "0", "0"}) + fields({"1", "1", "0", "1.0", "1", "0"}), "COLUMN =         0"},
        {fields({"2", "0"}) + fields({"1", "1", "0"}) + fields({"1", "1", "1", "1.0", "1", "0"}) +
             fields({"2", "1", "1.0", "1", "0"}),
         "ENTRY       2: OVERLAND ROW =         2"},
        {fields({"2", "0"}) + fields({"0", "1", "0"}) + fields({"1", "3", "1.0", "1", "0"}),
         "ENTRY       1: OVERLAND COLUMN =         3"},
        {fields({"2", "0"}) + fields({"0", "0", "1"}) + fields({"4", "1.0", "1", "0"}),
         "ENTRY       1: CHANNEL NODE =         4 IS OUTSIDE         1 TO         3"},
        {fields({"2", "0"}) + fields({"1", "0", "0"}) + fields({"1", "1", "1", "1.0", "3", "0"}),
         "ENTRY       1: SPECIES =         3 IS OUTSIDE         1 TO         2"},
    };
    for (const auto& c : cases) {
        PcnModel m(c.records, false);
        // Both steps run inside the catcher: the negative maximum is in the record define() reads,
        // the other bad values are in those of period().
        const StopOutcome out = run_until_stop([&] {
            m.define();
            m.period(1);
        });
        EXPECT_TRUE(out.stopped) << c.message;
        EXPECT_EQ(out.status, EXIT_INPUT_ERROR) << c.message;
        EXPECT_TRUE(m.f.listed(c.message)) << c.message << "\n" << joined(m.f.listing());
    }
}

}  // namespace pcn1_test
}  // namespace pelorin::test

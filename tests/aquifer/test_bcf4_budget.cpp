// Budget of the flow package on small grids set up by hand: the storage and
// constant-head terms, the cell-by-cell records in full and compact form in
// both framings, the constant-head listing, the nodal flux balance, the zone
// sums and the flows handed to transport.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "aquifer/bcf4_fixture.hpp"
#include "support/flow_model_run.hpp"
#include "basic/budget.hpp"
#include "support/listing_check.hpp"

namespace pelorin {
namespace {

using test::Bcf4Fixture;
using test::fields;

constexpr int CBC_UNIT = 40;

// 3 columns x 2 rows x 2 layers of code 0: T 1, leakance 1, DELR = DELC = 1
// (every conductance 1), storage coefficient 0.5 (capacity 0.5). Fixed
// heads at node 1 (column 1, row 1, layer 1) and node 12 (column 3, row 2,
// layer 2). HOLD 0 and HNEW = node number, DELT 2: each active cell n
// releases V = 0.5*(0 - n), a rate of -n/4; every right face carries -1,
// every front face -3, every lower face -6; the fixed heads give -10 and +10.
class BlockModel {
public:
    BlockModel(const std::string& options, bool framed, int run_mode = 0) {
        f.grid(3, 2, 2);
        f.s.RUN_MODE = run_mode;
        if (run_mode != 0) {
            f.s.FACE_FLOW_LENGTH = f.s.SUBSURFACE_NODE_COUNT;
            f.s.FACE_FLOW_CELLS_AT = f.s.ws.reserve_x(3 * f.s.FACE_FLOW_LENGTH);
        }
        if (framed) {
            EXPECT_TRUE(fio::open(CBC_UNIT, f.path("model.cbb").string(), fio::Form::Framed, fio::Status::Replace));
        } else {
            f.cell_by_cell_unit(CBC_UNIT);
        }
        std::string text = options + " 0 0\n";
        text += "CONSTANT 1.0\nCONSTANT 1.0\nCONSTANT 1.0\n";
        text += "CONSTANT 0.5\nCONSTANT 1.0\nCONSTANT 1.0\n";   // layer 1: storage, T, leakance
        text += "CONSTANT 0.5\nCONSTANT 1.0\n";                  // layer 2: storage, T
        f.input(text);
        f.define_and_read();
        if (run_mode != 0) {
            // Saturation is tracked in runs with transport.
            for (int n = 1; n <= 12; ++n) f.s.SATURATION()(n) = 1.0;
        }
        f.s.IBOUND()(1) = -1;
        f.s.IBOUND()(12) = -1;
        for (int n = 1; n <= 12; ++n) {
            f.s.HNEW()(n) = n;
            f.s.HOLD()(n) = 0.0;
        }
        f.s.DELT = 2.0;
        f.s.PERTIM = 2.0;
        f.s.TOTIM = 5.0;
        f.s.KSTP = 3;
        f.s.KPER = 1;
        BUDGET_BEGIN_PHASE(f.s);
    }
    std::vector<test::CbbRecord> records(bool framed, bool times) {
        fio::flush(CBC_UNIT);
        return test::read_cell_by_cell(f.path("model.cbb"), framed, times);
    }
    Bcf4Fixture f;
};

std::vector<std::string> listing(Bcf4Fixture& f) {
    std::vector<std::string> lines;
    for (const std::string& l : f.listing()) lines.push_back(test::rtrim(l));
    return lines;
}

std::vector<float> expected_storage() {
    std::vector<float> v(12, 0.0f);
    for (int n = 2; n <= 11; ++n) v[n - 1] = -0.25f * n;
    return v;
}
std::vector<float> face_values(int ncol_limit, int nrow_limit, int nlay_limit, float value) {
    std::vector<float> v(12, 0.0f);
    for (int k = 1; k <= 2; ++k)
        for (int i = 1; i <= 2; ++i)
            for (int j = 1; j <= 3; ++j)
                if (j <= ncol_limit && i <= nrow_limit && k <= nlay_limit) v[((k - 1) * 2 + i - 1) * 3 + j - 1] = value;
    return v;
}

TEST(Bcf4Budget, RecordsInFullAndCompactFormInBothFramings) {
    struct Case {
        bool framed;
        int icbcfl;
        int header_option;
    } cases[] = {{false, 1, 0}, {true, 1, 0}, {false, 1, 1}, {true, 1, 1}, {false, 2, 0}, {true, 2, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE("framed " + std::to_string(c.framed) + " ICBCFL " + std::to_string(c.icbcfl) + " option " +
                     std::to_string(c.header_option));
        BlockModel b(fields({"0", "40", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0",
                             std::to_string(c.header_option)}),
                     c.framed);
        Bcf4Fixture& f = b.f;
        f.s.ICBCFL = c.icbcfl;
        BCF4_BUDGET(f.s, f.p);
        const auto r = b.records(c.framed, c.header_option == 0);
        ASSERT_EQ(r.size(), 5u);
        const char* labels[] = {"         STORAGE", "   CONSTANT HEAD", "FLOW RIGHT FACE ", "FLOW FRONT FACE ",
                                "FLOW LOWER FACE "};
        const std::vector<float> faces[] = {face_values(2, 2, 2, -1.0f), face_values(3, 1, 2, -3.0f),
                                            face_values(3, 2, 1, -6.0f)};
        for (int m = 0; m < 5; ++m) {
            SCOPED_TRACE(labels[m]);
            EXPECT_EQ(r[m].label, labels[m]);
            EXPECT_EQ(r[m].kstp, 3);
            EXPECT_EQ(r[m].kper, 1);
            EXPECT_EQ(r[m].ncol, 3);
            EXPECT_EQ(r[m].nrow, 2);
            if (c.icbcfl == 2) {
                EXPECT_EQ(r[m].header_bytes, 36u);
                EXPECT_EQ(r[m].nlay, -2);
                EXPECT_EQ(r[m].type, m == 1 ? 2 : 1);
                EXPECT_EQ(r[m].delt, 2.0f);
                EXPECT_EQ(r[m].pertim, 2.0f);
                EXPECT_EQ(r[m].totim, 5.0f);
            } else {
                EXPECT_EQ(r[m].header_bytes, c.header_option == 0 ? 44u : 36u);
                EXPECT_EQ(r[m].nlay, 2);
                if (c.header_option == 0) EXPECT_EQ(r[m].totim, 5.0f);
            }
        }
        EXPECT_EQ(r[0].values, expected_storage());
        if (c.icbcfl == 2) {
            const std::vector<std::pair<int, float>> list = {{1, -10.0f}, {12, 10.0f}};
            EXPECT_EQ(r[1].list, list);
        } else {
            std::vector<float> ch(12, 0.0f);
            ch[0] = -10.0f;
            ch[11] = 10.0f;
            EXPECT_EQ(r[1].values, ch);
        }
        for (int d = 0; d < 3; ++d) EXPECT_EQ(r[2 + d].values, faces[d]);
        // Budget entries: storage and constant head, in this order.
        ASSERT_EQ(f.s.BUDGET_TERM_COUNT, 3);
        const BudgetEntry& storage = f.s.BUDGET_TABLE[0];
        EXPECT_EQ(storage.label, "         STORAGE");
        EXPECT_EQ(storage.rate_in, 0.0f);
        EXPECT_FLOAT_EQ(storage.rate_out, 0.25f * 65);   // n/4 summed over n = 2..11
        EXPECT_FLOAT_EQ(storage.cumulative_out, 0.5f * 65);
        const BudgetEntry& ch = f.s.BUDGET_TABLE[1];
        EXPECT_EQ(ch.label, "   CONSTANT HEAD");
        EXPECT_FLOAT_EQ(ch.rate_in, 10.0f);
        EXPECT_FLOAT_EQ(ch.rate_out, 10.0f);
        EXPECT_FLOAT_EQ(ch.cumulative_in, 20.0f);
    }
}

TEST(Bcf4Budget, SteadyPeriodKeepsAStorageEntryOfZerosAndWritesNoStorageRecord) {
    BlockModel b(fields({"1", "40"}), false);
    Bcf4Fixture& f = b.f;
    f.s.ICBCFL = 1;
    BCF4_BUDGET(f.s, f.p);
    BUDGET_BEGIN_PHASE(f.s);
    BCF4_BUDGET(f.s, f.p);   // a second step: the cumulative values stay
    const auto r = b.records(false, true);
    ASSERT_EQ(r.size(), 8u);
    EXPECT_EQ(r[0].label, "   CONSTANT HEAD");
    EXPECT_EQ(r[4].label, "   CONSTANT HEAD");
    const BudgetEntry& storage = f.s.BUDGET_TABLE[0];
    EXPECT_EQ(storage.label, "         STORAGE");
    EXPECT_EQ(storage.rate_in, 0.0f);
    EXPECT_EQ(storage.rate_out, 0.0f);
    EXPECT_EQ(storage.cumulative_in, 0.0f);
    EXPECT_EQ(storage.cumulative_out, 0.0f);
    EXPECT_EQ(f.s.BUDGET_TABLE[1].label, "   CONSTANT HEAD");
    EXPECT_FLOAT_EQ(f.s.BUDGET_TABLE[1].cumulative_in, 40.0f);
}

TEST(Bcf4Budget, ConstantHeadListingInsteadOfRecords) {
    BlockModel b(fields({"0", "-40"}), false);
    Bcf4Fixture& f = b.f;
    f.s.ICBCFL = 1;
    BCF4_BUDGET(f.s, f.p);
    EXPECT_TRUE(b.records(false, true).empty());
    const auto lst = listing(f);
    EXPECT_GE(test::find_block(lst, {"", "    CONSTANT HEAD   PERIOD       1   STEP       3",
                                     " LAYER    1   ROW    1   COL    1   RATE   -10.0000",
                                     " LAYER    2   ROW    2   COL    3   RATE    10.0000"}),
              0)
        << test::joined(lst);
    // Without fixed cells no header at all.
    f.s.IBOUND()(1) = f.s.IBOUND()(12) = 1;
    const std::size_t before = listing(f).size();
    BUDGET_BEGIN_PHASE(f.s);
    BCF4_BUDGET(f.s, f.p);
    EXPECT_EQ(listing(f).size(), before);
}

TEST(Bcf4Budget, FailedWriteOfTheListingHeaderStops) {
    BlockModel b(fields({"0", "-40"}), false);
    Bcf4Fixture& f = b.f;
    f.s.ICBCFL = 1;
    f.s.LIST_UNIT = 77;   // connected to nothing
    testing::internal::CaptureStdout();
    test::expect_stop([&] { BCF4_BUDGET(f.s, f.p); });
    EXPECT_EQ(testing::internal::GetCapturedStdout(), " Error: in writing the output file\n");
}

// A row of cells of code `code` with DELR = DELC = 1 and the layer arrays
// given, for the storage forms and the face flows.
struct RowModel {
    RowModel(int ncol, const std::string& options, const std::string& code, const std::string& arrays,
             int run_mode = 0) {
        f.grid(ncol, 1, 1);
        f.s.RUN_MODE = run_mode;
        if (run_mode != 0) {
            f.s.FACE_FLOW_LENGTH = f.s.SUBSURFACE_NODE_COUNT;
            f.s.FACE_FLOW_CELLS_AT = f.s.ws.reserve_x(3 * f.s.FACE_FLOW_LENGTH);
        }
        f.cell_by_cell_unit(CBC_UNIT);
        f.input(options + code + "\nCONSTANT 1.0\nCONSTANT 1.0\nCONSTANT 1.0\n" + arrays);
        f.define_and_read();
        BUDGET_BEGIN_PHASE(f.s);
    }
    std::vector<test::CbbRecord> records() {
        fio::flush(CBC_UNIT);
        return test::read_cell_by_cell(f.path("model.cbb"), false, true);
    }
    Bcf4Fixture f;
};

TEST(Bcf4Budget, StorageVolumesOfEachStorageForm) {
    // One active cell beside a fixed one; capacities are coefficients times 1.
    struct Case {
        const char* name;
        const char* code;
        const char* arrays;   // storage, then the layer's other arrays
        double hold, hnew, delt;
        double released;      // volume by hand
    } cases[] = {
        {"confined", " 0", "CONSTANT 2.0\nCONSTANT 1.0\n", 10.0, 9.0, 0.5, 2.0},
        {"convertible, falling through the top", " 2", "CONSTANT 0.1\nCONSTANT 1.0\nCONSTANT 0.3\nCONSTANT 5.0\n",
         6.0, 4.0, 1.0, 0.1 * 1.0 + 0.3 * 1.0},
        {"convertible, both heads at the top", " 2", "CONSTANT 0.1\nCONSTANT 1.0\nCONSTANT 0.3\nCONSTANT 5.0\n",
         5.0, 5.0, 1.0, 0.0},
        {"convertible, rising below the top", " 2", "CONSTANT 0.1\nCONSTANT 1.0\nCONSTANT 0.3\nCONSTANT 5.0\n",
         3.0, 4.5, 1.0, -0.3 * 1.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RowModel m(2, fields({"0", "40"}), c.code, c.arrays);
        SharedData& s = m.f.s;
        s.IBOUND()(1) = -1;
        s.HOLD()(1) = s.HNEW()(1) = c.hnew;   // no flow between the cells
        s.HOLD()(2) = c.hold;
        s.HNEW()(2) = c.hnew;
        s.DELT = c.delt;
        s.ICBCFL = 1;
        BCF4_BUDGET(s, m.f.p);
        const BudgetEntry& e = s.BUDGET_TABLE[0];
        EXPECT_NEAR(e.rate_in, std::fmax(c.released, 0.0) / c.delt, 1e-6);
        EXPECT_NEAR(e.rate_out, std::fmax(-c.released, 0.0) / c.delt, 1e-6);
        EXPECT_NEAR(e.cumulative_in, std::fmax(c.released, 0.0), 1e-6);
        const auto r = m.records();
        ASSERT_FALSE(r.empty());
        EXPECT_NEAR(r[0].values[1], c.released / c.delt, 1e-6);
        EXPECT_EQ(r[0].values[0], 0.0f);   // the fixed cell stores nothing
    }
}

TEST(Bcf4Budget, FaceFlowsFeedTheNodalBalance) {
    // Heads 12 and 10, C = 3: the record holds 6 at the first cell.
    RowModel m(2, fields({"0", "40"}), " 0", "CONSTANT 0.5\nCONSTANT 3.0\n");
    SharedData& s = m.f.s;
    s.NODAL_BALANCE_FLAG = 1;
    s.ALISTMB.assign(2 * static_cast<std::size_t>(s.TOTAL_NODE_COUNT), 0.0f);
    s.HOLD()(1) = s.HNEW()(1) = 12.0;
    s.HOLD()(2) = s.HNEW()(2) = 10.0;
    s.DELT = 1.0;
    s.ICBCFL = 1;
    BCF4_BUDGET(s, m.f.p);
    const auto r = m.records();
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[2].label, "FLOW RIGHT FACE ");
    EXPECT_EQ(r[2].values, (std::vector<float>{6.0f, 0.0f}));
    EXPECT_EQ(alistmb(s, 1, 1), -6.0f);
    EXPECT_EQ(alistmb(s, 2, 1), 6.0f);
    EXPECT_EQ(alistmb(s, 1, 2), 6.0f);
    EXPECT_EQ(alistmb(s, 2, 2), 6.0f);
    // A second budget with the cell releasing storage: the released water
    // enters the cell beside the face flow.
    BUDGET_BEGIN_PHASE(s);
    s.HOLD()(2) = 11.0;   // V = 0.5*(11 - 10) = 0.5 released
    BCF4_BUDGET(s, m.f.p);
    EXPECT_EQ(alistmb(s, 2, 1), 6.0f + 0.5f);
    EXPECT_EQ(alistmb(s, 2, 2), 6.0f + 0.5f);
}

TEST(Bcf4Budget, ZoneSumsOfFacesAndConstantHeads) {
    // Three cells in zones 3, 0, 3; heads 12, 10, 10 (C = 3): the face from
    // the zone-3 cell into the zone-0 cell adds 6 to the flow into zone 0
    // from zone 3, entry (1, 0, 3).
    RowModel m(3, fields({"1", "40"}), " 0", "CONSTANT 3.0\n");
    SharedData& s = m.f.s;
    s.ZONE_BUDGET_FLAG = 1;
    s.ZONE_COUNT = 3;
    s.ZONE_NUMBERS = {3, 0, 3};
    const std::size_t pairs = 2 * 4 * 4;
    s.ZONE_PAIR_FLOWS.assign(pairs, 0.0);
    s.ZONE_PAIR_FLOWS_H2.assign(pairs, 0.0);
    s.ZONE_PAIR_FLOWS_H1.assign(pairs, 0.0);
    s.ZONE_PAIR_FLOWS_VERT.assign(pairs, 0.0);
    s.HNEW()(1) = 12.0;
    s.HNEW()(2) = 10.0;
    s.HNEW()(3) = 10.0;
    s.DELT = 1.0;
    BCF4_BUDGET(s, m.f.p);   // the zone budget reaches the face flows without a record
    EXPECT_EQ(zone_pair_flow(s, s.ZONE_PAIR_FLOWS, 1, 0, 3), 6.0);
    EXPECT_EQ(zone_pair_flow(s, s.ZONE_PAIR_FLOWS_H2, 1, 0, 3), 6.0);
    EXPECT_EQ(zone_pair_flow(s, s.ZONE_PAIR_FLOWS, 2, 0, 3), 0.0);
    EXPECT_EQ(zone_pair_flow(s, s.ZONE_PAIR_FLOWS_VERT, 1, 0, 3), 0.0);
}

TEST(Bcf4Budget, FacesBetweenTwoConstantHeadCells) {
    // Cells 1 and 2 fixed at 12 and 10, cell 3 active at 9 (C = 3 throughout).
    struct Case {
        int ichflg, zone_ch_to_ch;
        float face12;          // right-face record of cell 1
        float ch_in, ch_out;   // constant-head entry
        double zone_in;        // ZONE_FLOWS(1, CH term, zone 1)
        float nodal1;          // ALISTMB(1, 2): the constant-head face and the face flow
    } cases[] = {
        {0, 0, 0.0f, 3.0f, 0.0f, 3.0, 0.0f},
        {1, 0, 6.0f, 9.0f, 6.0f, 3.0, 12.0f},
        {1, 1, 6.0f, 9.0f, 6.0f, 9.0, 12.0f},
        {1, -1, 6.0f, 9.0f, 6.0f, 3.0, 12.0f},   // a negative flag is off
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("ICHFLG " + std::to_string(c.ichflg) + " zone flag " + std::to_string(c.zone_ch_to_ch));
        RowModel m(3, fields({"1", "40"}), " 0", "CONSTANT 3.0\n");
        SharedData& s = m.f.s;
        s.ICHFLG = c.ichflg;
        s.NODAL_BALANCE_FLAG = 1;
        s.ALISTMB.assign(6, 0.0f);
        s.ZONE_BUDGET_FLAG = 1;
        s.ZONE_COUNT = 1;
        s.ZONE_CH_TO_CH_FLAG = c.zone_ch_to_ch;
        s.ZONE_NUMBERS = {1, 1, 1};
        s.ZONE_PAIR_FLOWS.assign(8, 0.0);
        s.ZONE_PAIR_FLOWS_H2 = s.ZONE_PAIR_FLOWS_H1 = s.ZONE_PAIR_FLOWS_VERT = s.ZONE_PAIR_FLOWS;
        s.IBOUND()(1) = s.IBOUND()(2) = -1;
        s.HNEW()(1) = 12.0;
        s.HNEW()(2) = 10.0;
        s.HNEW()(3) = 9.0;
        s.DELT = 1.0;
        s.ICBCFL = 1;
        BCF4_BUDGET(s, m.f.p);
        const BudgetEntry& ch = s.BUDGET_TABLE[1];
        EXPECT_EQ(ch.rate_in, c.ch_in);
        EXPECT_EQ(ch.rate_out, c.ch_out);
        EXPECT_EQ(zone_flow(s, 1, 2, 1), c.zone_in);
        EXPECT_EQ(alistmb(s, 1, 1), 0.0f);   // what the fixed head gives leaves through the face
        EXPECT_EQ(alistmb(s, 1, 2), c.nodal1);
        const auto r = m.records();
        ASSERT_EQ(r.size(), 2u);
        EXPECT_EQ(r[1].values[0], c.face12);
        EXPECT_EQ(r[1].values[1], 3.0f);
        // The face between the two fixed cells never enters the zone pairs
        // (one zone here: nothing at all).
        EXPECT_EQ(zone_pair_flow(s, s.ZONE_PAIR_FLOWS, 1, 0, 1), 0.0);
    }
}

TEST(Bcf4Budget, TransportRunWithoutRecordsFillsEveryFaceBlockAndEveryFixedNode) {
    BlockModel b(fields({"0", "40"}), false, 1);
    SharedData& s = b.f.s;
    s.ICBCFL = 0;
    // The prescribed-head flows of transport, placed after the rest of X.
    s.HCN_FLOW_AT = static_cast<int>(s.ws.X.size()) + 1;
    s.ws.X.resize(s.ws.X.size() + static_cast<std::size_t>(s.TOTAL_NODE_COUNT), 0.0f);
    BCF4_BUDGET(s, b.f.p);
    EXPECT_TRUE(b.records(false, true).empty());
    View<float> blocks = s.ws.x_real(s.FACE_FLOW_CELLS_AT, 3 * 12);
    const std::vector<float> expected[3] = {face_values(2, 2, 2, -1.0f), face_values(3, 1, 2, -3.0f),
                                            face_values(3, 2, 1, -6.0f)};
    for (int d = 0; d < 3; ++d) {
        for (int n = 1; n <= 12; ++n) EXPECT_EQ(blocks(d * 12 + n), expected[d][n - 1]) << "block " << d << " node " << n;
    }
    EXPECT_EQ(s.HCN_FLOW()(1), -10.0f);
    EXPECT_EQ(s.HCN_FLOW()(12), 10.0f);
    EXPECT_EQ(s.HCN_FLOW()(6), 0.0f);   // active nodes are not written
}

TEST(Bcf4Budget, FlowPassOfTheDriverWritesNoEntryAndNoRecord) {
    BlockModel b(fields({"0", "40"}), false, 1);
    SharedData& s = b.f.s;
    s.ICBCFL = 1;
    // The prescribed-head flows of transport, placed after the rest of X.
    s.HCN_FLOW_AT = static_cast<int>(s.ws.X.size()) + 1;
    s.ws.X.resize(s.ws.X.size() + static_cast<std::size_t>(s.TOTAL_NODE_COUNT), 0.0f);
    BCF4_BUDGET_FACE_FLOWS(s, b.f.p);
    BCF4_BUDGET_CONSTANT_HEAD(s, b.f.p);
    EXPECT_EQ(s.BUDGET_TERM_COUNT, 1);
    EXPECT_TRUE(b.records(false, true).empty());
    EXPECT_EQ(s.HCN_FLOW()(12), 10.0f);
    EXPECT_EQ(s.ws.x_real(s.FACE_FLOW_CELLS_AT, 36)(2 * 12 + 1), -6.0f);
}

}  // namespace
}  // namespace pelorin

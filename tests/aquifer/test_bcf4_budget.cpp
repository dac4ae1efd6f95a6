// Budget of the flow package on small grids set up by hand: the storage and
// constant-head terms, the cell-by-cell records in full and compact form in
// both framings, the constant-head listing, the nodal flux balance, the zone
// sums and the flows handed to transport.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "aquifer/bcf4_fixture.hpp"
#include "aquifer/flow_model_run.hpp"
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

}  // namespace
}  // namespace pelorin

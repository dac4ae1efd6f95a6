// The columns that take part in interception: those with a subsurface cell
// whose IBOUND is above 0 or, with overland flow on, an overland node whose
// IBOUNDOL is above 0. Fixed-head cells and nodes do not make a column take
// part. The overland period input rebuilds the flags after a new IBOUNDOL.
#include <gtest/gtest.h>

#include <vector>

#include "basic/shared_data.hpp"
#include "landuse/ipt1.hpp"

namespace pelorin {
namespace {

// One row of three columns over two layers; IBOUND of the cells layer by
// layer, then of the overland nodes when `overland` is set.
void lay_out(SharedData& s, bool overland, const std::vector<std::int32_t>& ibound) {
    s.NCOL = 3;
    s.NROW = 1;
    s.NLAY = 2;
    s.SUBSURFACE_NODE_COUNT = 6;
    s.OLF_NODE_COUNT = overland ? 3 : 0;
    s.TOTAL_NODE_COUNT = s.SUBSURFACE_NODE_COUNT + s.OLF_NODE_COUNT;
    s.ws.X.assign(static_cast<std::size_t>(s.TOTAL_NODE_COUNT), 0.0f);
    s.IBOUND_AT = 1;
    for (std::size_t n = 1; n <= ibound.size(); ++n) s.IBOUND()(n) = ibound[n - 1];
}

TEST(Ipt1ColumnActivity, ActiveCellOrActiveOverlandNode) {
    struct Case {
        const char* what;
        bool overland;
        std::vector<std::int32_t> ibound;
        std::vector<std::int32_t> takes_part;
    };
    const Case cases[] = {
        {"cells only: active in either layer; fixed-head and inactive columns not",
         false, {1, 0, -1, 0, 0, -1}, {1, 0, 0}},
        {"an active cell below an inactive top", false, {0, 0, 0, 2, 0, 0}, {1, 0, 0}},
        {"overland nodes: an active node makes a fixed-head column take part, a fixed node does not",
         true, {0, -1, -1, 0, -1, -1, 1, 1, -1}, {1, 1, 0}},
    };
    for (const Case& c : cases) {
        SharedData s;
        lay_out(s, c.overland, c.ibound);
        InterceptionPackage p;
        ipt1_set_column_activity(s, p);
        EXPECT_EQ(p.IBNDIPT, c.takes_part) << c.what;
    }
}

TEST(Ipt1ColumnActivity, RebuiltFromScratchAfterANewOverlandActivity) {
    SharedData s;
    lay_out(s, true, {0, 0, 0, 0, 0, 0, 1, 1, 1});
    InterceptionPackage p;
    ipt1_set_column_activity(s, p);
    ASSERT_EQ(p.IBNDIPT, (std::vector<std::int32_t>{1, 1, 1}));
    s.IBOUND()(8) = 0;   // the overland node of column 2 switched off
    ipt1_set_column_activity(s, p);
    EXPECT_EQ(p.IBNDIPT, (std::vector<std::int32_t>{1, 0, 1}));
}

}  // namespace
}  // namespace pelorin

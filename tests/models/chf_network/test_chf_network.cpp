// The channel network fixture: two reaches (segments 1-3 and 4-5) joined at
// a junction of segments 3 and 4, over a 3 x 2 grid of one layer with
// overland nodes above it (channel offset 12), datum adjustment 2. The
// segments are a trapezoid, a pipe, tabulated section 1, water body 1 and a
// rectangle; one structure of each of the seven kinds (numbers 1..7, the
// channel structure 5 in the long form of ICHLNKS 2) and one link from
// segment 2 to segment 5 through it. The channel define, static and period
// steps of both stress periods run in process.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "channel/chf1_segment_columns.hpp"
#include "channel/channel_fixture.hpp"

namespace pelorin::test {
namespace {

double widened(float v) { return static_cast<double>(v); }

std::string network_text() {
    return read_text(std::string(PELORIN_SOURCE_DIR) + "/tests/models/chf_network/net.chf");
}

// The file with the first occurrence of `from` replaced by `to`.
std::string network_text_with(const std::string& from, const std::string& to) {
    std::string t = network_text();
    const auto at = t.find(from);
    if (at != std::string::npos) t.replace(at, from.size(), to);
    return t;
}

class ChannelNetwork : public ChannelTest {
protected:
    void SetUp() override { ChannelTest::SetUp(); }
    void define_network(const std::string& text) {
        ChannelGrid g;
        g.ncol = 3;
        g.nrow = 2;
        g.overland = true;
        g.segments = 5;
        s_.DATUM_ADJUSTMENT = 2.0f;
        s_.NO_FLOW_HEAD = -999.0f;
        define(text, g);
        // Land surface 6 (stored) under every segment.
        for (std::size_t o = 1; o <= 6; ++o) s_.OLF_STATIC_PLANE(OLF_PLANE_BED).set(o, 6.0);
    }
};

class ChannelNetworkRead : public ChannelNetwork {
protected:
    void SetUp() override {
        ChannelNetwork::SetUp();
        define_network(network_text());
        read_static();
    }
};

// A channel structure joins two channel nodes; a water-body table whose
// leakance is averaged over its areas needs areas above 0. Each refusal
// names the record that holds the fault.
TEST_F(ChannelNetwork, ChannelStructureLinkOffTheChannelAndAZeroAreaStop) {
    struct Case {
        const char* name;
        std::string from, to, last_line;
    };
    const Case cases[] = {
        {"link end on a cell", "         1        14        17         5", "         1         3        17         5",
         " File model.chf, line 67: "
         "CHF1 LINK       1: LINK NODE 1 OF A CHANNEL STRUCTURE(       3) IS OUTSIDE 13 TO LAST CHANNEL NODE(      17)"},
        {"zero area of a water body", "       2.0       4.0       3.0", "       2.0       0.0       3.0",
         // Refused at the point's own record, when read.
         " File model.chf, line 34: CHF1 WATER BODY       1, POINT       3: AREA IS 0; THE LEAKANCE AVERAGE CANNOT "
         "BE FORMED"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restart_listing();
        s_ = SharedData{};
        p = ChannelPackage{};
        define_network(network_text_with(c.from, c.to));
        expect_stop([&] { read_static(); });
        EXPECT_EQ(tail(1).at(0), c.last_line) << joined(lines());
    }
}

TEST_F(ChannelNetworkRead, GlobalNodesSegmentTableAndBankCheck) {
    EXPECT_EQ(p.NSTRUCT, 7);
    EXPECT_EQ(std::vector<int>(s_.REACH_ENDS().begin(), s_.REACH_ENDS().end()), (std::vector<int>{13, 15, 16, 17}));
    EXPECT_EQ(std::vector<int>(s_.JUNCTION_LIST().begin(), s_.JUNCTION_LIST().end()), (std::vector<int>{2, 15, 16}));
    // Conductance factors: L K for the trapezoid, the pipe and the
    // tabulated section, K as read for the water body, L K W for the rectangle.
    const double conductance[5] = {10 * 0.1, 20 * 0.2, 30 * 0.3, 0.4, 50 * 0.5 * 4.0};
    const double bed[5] = {10.0 - 2.0, 9.8 - 2.0, 9.6 - 2.0, 9.4 - 2.0, 9.2 - 2.0};
    for (int k = 1; k <= 5; ++k) {
        SCOPED_TRACE("segment " + std::to_string(k));
        EXPECT_DOUBLE_EQ(seg(k, CHF_SEG_CONDUCTANCE), conductance[k - 1]);
        EXPECT_DOUBLE_EQ(seg(k, CHF_SEG_BED), bed[k - 1]);
        EXPECT_DOUBLE_EQ(stage(k), 10.0);
        if (k < 5) EXPECT_DOUBLE_EQ(seg(k, CHF_SEG_BANK), 11.0);
    }
    EXPECT_EQ(seg(5, CHF_SEG_SIDE_SLOPE_1), 0.0);   // rectangle
    // Tabulated section: the first perimeter 0 becomes 0.001 x 5.
    EXPECT_FLOAT_EQ(p.SECTION_PERIMETER(s_)(1), 0.005f);
    EXPECT_EQ(seg(3, CHF_SEG_BOTTOM_WIDTH), widened(p.SECTION_PERIMETER(s_)(1)));
    // Segment 5: bank 7 below its bed 7.2, raised to bed + rill with the
    // warning in the elevations as read.
    EXPECT_DOUBLE_EQ(seg(5, CHF_SEG_BANK), bed[4] + widened(1e-6f));
    EXPECT_EQ(p.ISTRUCTYP, (std::vector<std::int32_t>{0, 1, 0, 2, 0}));
    EXPECT_EQ(s_.ILINKS, (std::vector<std::int32_t>{14, 17, 5}));
    EXPECT_TRUE(has_blocks_in_order(
        lines(), {{"     ***WARNING, BANK ELEVATION BELOW BOTTOM, CHANGED FROM    9.00000     TO    9.20000    "
                   " CHANNEL SEGMENT NO =         5 OLF NODE =         5"},
                  {"     ***WARNING, BANK ELEVATION BELOW BOTTOM, CHANGED FROM    7.00000     TO    8.00000    "
                   " CHNL STRUCTURE NO =         1 ON OLF NODE =         2"}}))
        << joined(lines());
}

TEST_F(ChannelNetworkRead, SectionAndWaterBodyTablesWithTheirLeakances) {
    // Water body, index 1: leakances 1, 2, 3 at areas 1, 2, 4 end as 1, 1,
    // (1 x 2 + (4 - 2) x 2) / 4 = 1.5.
    EXPECT_EQ(p.WBODY_NPTS(s_)(1), 3);
    EXPECT_FLOAT_EQ(p.WBODY_PERIMETER(s_)(1), 50.0f);
    const std::vector<float> body(p.WBODY_LEAKANCE(s_).begin(), p.WBODY_LEAKANCE(s_).end());
    EXPECT_EQ(body, (std::vector<float>{1.0f, 1.0f, 1.5f}));
    // Section, index 2: the leakances stay as read; "24" in an E10.3 field is 0.024.
    const std::vector<float> section(p.SECTION_LEAKANCE(s_).begin(), p.SECTION_LEAKANCE(s_).end());
    EXPECT_EQ(section, (std::vector<float>{0.5f, 0.6f, 0.7f}));
    EXPECT_FLOAT_EQ(p.SECTION_TOP_WIDTH(s_)(1), 0.024f);
    EXPECT_FLOAT_EQ(p.SECTION_AREA(s_)(3), 8.0f);
}

TEST_F(ChannelNetworkRead, StructureTablesOfTheSevenKinds) {
    EXPECT_EQ(p.NQH, (std::vector<std::int32_t>{2}));
    EXPECT_FLOAT_EQ(p.QHREL(2, 1, 2), 5.0f);
    // Q-H1H2: 3 H1 and 2 H2 points, the six discharges packed in read order.
    EXPECT_EQ(p.NQH1H2(1, 1), 3);
    EXPECT_EQ(p.NQH1H2(1, 2), 2);
    EXPECT_FLOAT_EQ(p.H1H2PTS(3, 1, 1), 3.0f);
    EXPECT_FLOAT_EQ(p.H1H2PTS(2, 1, 2), 1.5f);
    EXPECT_EQ(std::vector<float>(p.QH12.at(1, 1, 1), p.QH12.at(1, 1, 1) + 6),
              (std::vector<float>{11, 12, 13, 21, 22, 23}));
    // Q-HUHD without HD points: the HU points and no table.
    EXPECT_EQ(p.NQHUHD(1, 2), 0);
    EXPECT_FLOAT_EQ(p.HUHDPTS(2, 1, 1), 5.0f);
    EXPECT_EQ(p.QHUD(1, 1, 1), 0.0f);
    EXPECT_FLOAT_EQ(p.Q1H1REL(1, 1, 2), 2.0f);
    EXPECT_FLOAT_EQ(p.Q2H2REL(1, 1, 1), 3.0f);
    EXPECT_FLOAT_EQ(p.QT(2, 1, 2), 2.0f);
    EXPECT_FLOAT_EQ(p.QDAR[0], 0.024f);   // "24" in a G10.3 field
    // Channel structure: side 1 a rectangle (slopes 0), bed 10 - 2, leakance
    // 0.2 becomes L K W = 5 x 0.2 x 2, bank 9 - 2 raised by the link check
    // to bed + rill; side 2 a trapezoid with L K = 6 x 0.3, bank 12 - 2.
    EXPECT_EQ(p.STRCHNL(1, CHF_SEG_SIDE_SLOPE_1), 0.0);
    EXPECT_EQ(p.STRCHNL(1, CHF_SEG_BED), 8.0);
    EXPECT_DOUBLE_EQ(p.STRCHNL(1, CHF_SEG_CONDUCTANCE), 5.0 * widened(0.2f) * 2.0);
    EXPECT_DOUBLE_EQ(p.STRCHNL(1, CHF_SEG_BANK), 8.0 + widened(1e-6f));
    EXPECT_EQ(p.STRCHNL(1, CHF_SEG_RILL), widened(1e-6f));
    EXPECT_EQ(p.STRCHNL(2, CHF_SEG_SIDE_SLOPE_1), 1.0);
    EXPECT_EQ(p.STRCHNL(2, CHF_SEG_BED), 7.0);
    EXPECT_DOUBLE_EQ(p.STRCHNL(2, CHF_SEG_CONDUCTANCE), 6.0 * widened(0.3f));
    EXPECT_EQ(p.STRCHNL(2, CHF_SEG_BANK), 10.0);
    EXPECT_EQ(p.STRCHNL(2, CHF_SEG_RILL), widened(0.1f));
}

TEST_F(ChannelNetworkRead, TwoPeriods) {
    read_period(1);
    EXPECT_EQ(p.IPNT_SEG(s_)(1), 5);
    EXPECT_EQ(p.BC_SEG(s_)(1), 5);
    EXPECT_DOUBLE_EQ(stage(5), 10.0);
    read_period(2);
    // Segment 5 is inactive: the no-flow head in both head arrays.
    EXPECT_EQ(stage(5), -999.0);
    EXPECT_EQ(old_stage(5), -999.0);
    EXPECT_DOUBLE_EQ(stage(4), 10.0);
    EXPECT_EQ(p.NPNTLD, 0);
    EXPECT_EQ(p.NZDGC, 1);
    EXPECT_TRUE(has_blocks_in_order(lines(), {{"", " NUMBER OF ACTIVE NODES IN CHF =           5"},
                                              {"", " NUMBER OF ACTIVE NODES IN CHF =           4"},
                                              {"0REUSING SPATIAL BOUNDARIES ROM LAST STRESS PERIOD"}}))
        << joined(lines());
}

}  // namespace
}  // namespace pelorin::test

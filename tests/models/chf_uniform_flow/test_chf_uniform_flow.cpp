// Uniform flow in one reach of three rectangular segments (width 5,
// length 100, Manning n 0.03, bed slope 0.001) over fixed cells with no bed
// leakance: 2 m3/s enter at segment 1 and segment 3 is held at its normal
// depth. Manning's law with the hydraulic radius equal to the depth (the
// wetted perimeter of a rectangle is its bottom width) gives the normal
// depth d = (Q n / (w sqrt(S)))^(3/5) above bed + rill, at every segment.
#include <gtest/gtest.h>

#include <cmath>

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "support/flow_model_run.hpp"
#include "support/program_model_run.hpp"
#include "support/test_support.hpp"
#include "support/surface_steps.hpp"

namespace pelorin::test {
namespace chf_uniform_flow_test {

TEST(ChfUniformFlow, EveryStageStandsAtTheNormalDepth) {
    FlowModelRun run("tests/models/chf_uniform_flow");
    run.start({"3", "u.nam"});
    SharedData& s = run.s;
    ASSERT_TRUE(run_surface_period(run, 1)) << "not converged after " << s.KITER << " iterations";
    const double normal = std::pow(2.0 * 0.03 / (5.0 * std::sqrt(0.001)), 0.6);
    EXPECT_NEAR(normal, 0.559125, 1e-6);
    const int offset = s.SUBSURFACE_NODE_COUNT;
    const double beds[3] = {10.2, 10.1, 10.0};
    for (int k = 1; k <= 3; ++k)
        EXPECT_NEAR(s.HNEW().get(static_cast<std::size_t>(offset + k)) - beds[k - 1] - 1.0e-6, normal, 1e-4)
            << "segment " << k;
}

// The channel records of a raw cell-by-cell file (header option 0): label
// and values of each, the junction record with its MXBRN record and its
// MXJUN square records of values.
struct ChannelRecord {
    std::string label;
    std::vector<float> values;
};
std::vector<ChannelRecord> channel_records(const std::vector<unsigned char>& bytes) {
    std::vector<ChannelRecord> records;
    std::size_t at = 0;
    auto i4 = [&] {
        std::int32_t v = 0;
        std::memcpy(&v, bytes.data() + at, 4);
        at += 4;
        return v;
    };
    auto r4 = [&] {
        float v = 0.0f;
        std::memcpy(&v, bytes.data() + at, 4);
        at += 4;
        return v;
    };
    while (at + 44 <= bytes.size()) {
        ChannelRecord r;
        at += 16;   // KSTP, KPER, PERTIM, TOTIM
        r.label.assign(reinterpret_cast<const char*>(bytes.data() + at), 16);
        at += 16;
        if (r.label == "FLOW JUNC OF CHF") {
            const int junctions = i4(), branches = i4();
            for (int v = 0; v < junctions * branches * branches; ++v) r.values.push_back(r4());
        } else {
            const int n = i4();
            at += 8;
            for (int v = 0; v < n; ++v) r.values.push_back(r4());
        }
        records.push_back(r);
    }
    return records;
}

// The whole program with the channel records on unit 40: the channel
// entries in order, the fixed stage receiving Q, and the records: the
// constant-head flow, Q along the first two segments and 0 for the last,
// the junction record (no junction), no exchange, the source at segment 1.
TEST(ChfUniformFlow, BudgetEntriesAndRecords) {
    ProgramModelRun run("tests/models/chf_uniform_flow",
                        {{"u.chf", "         0         0         0      9.81", "        40         0         0      9.81"},
                         {"u.nam", "CHF 26 u.chf", "CHF 26 u.chf\nOC 12 u.oc\nDATA(BINARY) 40 u.cbc"}});
    write_text(run.path("u.oc"), "PERIOD 1 STEP 1\nPRINT BUDGET\nSAVE BUDGET\n");
    SharedData s;
    ASSERT_EQ(run.run_in_process(s, "u.nam").exit_status, 0);
    const std::vector<BudgetTable> tables = budget_tables(run.lines("u.lst"));
    ASSERT_EQ(tables.size(), 1u);
    const BudgetTable& t = tables.front();
    std::vector<std::string> channel;
    for (const BudgetTableTerm& term : t.terms)
        if (term.label.find("CHF") != std::string::npos) channel.push_back(term.label);
    EXPECT_EQ(channel, (std::vector<std::string>{"     STORAGE CHF", "CONSTANT HEADCHF", "  FROM CHF TO GW",
                                                 "  FROM GW TO CHF", "CHF INFILTRATION", "SOURCE-SINKS CHF"}));
    EXPECT_EQ(t.term("     STORAGE CHF")->rate_in + t.term("     STORAGE CHF")->rate_out, 0.0);
    EXPECT_NEAR(t.term("CONSTANT HEADCHF")->rate_out, 2.0, 1e-4);
    EXPECT_EQ(t.term("CONSTANT HEADCHF")->rate_in, 0.0);
    EXPECT_EQ(t.term("  FROM CHF TO GW")->rate_in + t.term("  FROM CHF TO GW")->rate_out, 0.0);
    EXPECT_NEAR(t.term("SOURCE-SINKS CHF")->rate_in, 2.0, 1e-6);
    EXPECT_LT(std::fabs(rate_percent_discrepancy(t)), 1e-4);
    const std::vector<ChannelRecord> records = channel_records(read_bytes(run.path("u.cbc")));
    std::vector<std::string> labels;
    for (const ChannelRecord& r : records) labels.push_back(r.label);
    ASSERT_EQ(labels, (std::vector<std::string>{"CONSTANT HEADCHF", "FLOW SEGS OF CHF", "FLOW JUNC OF CHF",
                                                "FLOW CHF TO G-W ", "SOURCE-SINKS CHF"}));
    ASSERT_EQ(records[0].values.size(), 3u);
    EXPECT_NEAR(records[0].values[2], -2.0, 1e-4);
    EXPECT_EQ(records[0].values[0], 0.0f);
    ASSERT_EQ(records[1].values.size(), 3u);
    EXPECT_NEAR(records[1].values[0], 2.0, 1e-4);
    EXPECT_NEAR(records[1].values[1], 2.0, 1e-4);
    EXPECT_EQ(records[1].values[2], 0.0f);
    EXPECT_EQ(records[3].values, std::vector<float>(3, 0.0f));
    EXPECT_EQ(records[4].values, (std::vector<float>{2.0f, 0.0f, 0.0f}));
}

// Newton-Raphson iterations (NR_FLAG 1) reach the stages of the Picard
// iterations within 2 HCLOSE, still at the normal depth, and the whole
// program's budget closes.
TEST(ChfUniformFlow, NewtonIterationsReachThePicardStages) {
    const auto [picard, newton] =
        expect_newton_stages_as_picard("tests/models/chf_uniform_flow", "u.nam", 1, "u.pg4", "1.0E-9", "uniform flow");
    ASSERT_EQ(newton.channel_heads.size(), 3u);
    const double normal = std::pow(2.0 * 0.03 / (5.0 * std::sqrt(0.001)), 0.6);
    const double beds[3] = {10.2, 10.1, 10.0};
    for (std::size_t k = 0; k < 3; ++k)
        EXPECT_NEAR(newton.channel_heads[k] - beds[k] - 1.0e-6, normal, 1e-4) << "segment " << k + 1;
    const BudgetTable t = newton_budget_table("tests/models/chf_uniform_flow", "u.nam", "u.lst", "u.pg4", "1.0E-9");
    EXPECT_LE(std::fabs(rate_percent_discrepancy(t)), 0.01);
    ASSERT_NE(t.term("CONSTANT HEADCHF"), nullptr);
    EXPECT_NEAR(t.term("CONSTANT HEADCHF")->rate_out, 2.0, 1e-4);
}

// Observation points at a cell and at segments 1 and 3: the flux file
// carries, behind the (empty) overland list, the flow along the channel of
// each channel point, 2 out of segment 1 and none out of the last one, and
// no exchange with overland flow or the fixed cells.
TEST(ChfUniformFlow, ChannelObservationPointsRecordTheirFlows) {
    ProgramModelRun run("tests/models/chf_uniform_flow", {{"u.nam", "CHF 26 u.chf", "CHF 26 u.chf\nOBS 16 u.obs"}});
    write_text(run.path("u.obs"), fixed_fields({"3", "0", "71", "0", "0", "0"}) +
                                      fixed_fields({"1", "0", "2", "0", "0", "0"}) +
                                      fixed_fields({"4", "1", "1", "2"}) + fixed_fields({"5", "1"}) +
                                      fixed_fields({"6", "3"}));
    ASSERT_EQ(run.run("u.nam").exit_status, 0) << joined(run.lines("u.lst"));
    const std::vector<unsigned char> bytes = read_bytes(run.path("u.OBV"));
    std::size_t at = 0;
    const auto text = [&](std::size_t n) {
        std::string t(reinterpret_cast<const char*>(bytes.data() + at), n);
        at += n;
        return t;
    };
    const auto i4 = [&] {
        std::int32_t v = 0;
        std::memcpy(&v, bytes.data() + at, 4);
        at += 4;
        return v;
    };
    const auto r4 = [&] {
        float v = 0.0f;
        std::memcpy(&v, bytes.data() + at, 4);
        at += 4;
        return v;
    };
    ASSERT_EQ(bytes.size(), 71u + 58u + 62u + 2 * 20u + 41u);
    EXPECT_EQ(text(30), "NUMBER OF OBSERVATION WELLS = ");
    EXPECT_EQ(i4(), 3);
    EXPECT_EQ(text(12), "AND LINKS = ");
    EXPECT_EQ(i4(), 0);
    EXPECT_EQ(text(17), "FOR STRESS PERIOD");
    EXPECT_EQ(i4(), 1);
    EXPECT_EQ(text(58), "LIST OF: WELL NO., TIME, FLUX IN OLF OBS NODE (VX, VY, VZ)");
    EXPECT_EQ(text(62), "LIST OF: WELL NO., TIME, FLUX IN CHANNEL OBS NODE (VX, VY, VZ)");
    for (const auto& [id, along] : {std::pair{5, 2.0f}, std::pair{6, 0.0f}}) {
        EXPECT_EQ(i4(), id);
        EXPECT_EQ(r4(), 1.0f);
        EXPECT_NEAR(r4(), along, 1e-4) << id;
        EXPECT_EQ(r4(), 0.0f) << id;
        EXPECT_EQ(r4(), 0.0f) << id;
    }
    EXPECT_EQ(text(41), "LIST OF: WELL NO., TIME, FLUX ACROSS LINK");
}

}  // namespace chf_uniform_flow_test
}  // namespace pelorin::test

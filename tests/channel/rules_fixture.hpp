#pragma once
// The structure rules at routine level: a grid with optional overland
// nodes, channel segments in reaches, the structure number of each
// segment, HNEW over all nodes and the rules header, set by hand; the rule
// files are written into the working folder under the names the opener
// forms (model.RUL, model.EZR).
#include <algorithm>
#include <string>
#include <vector>

#include "channel/channel_fixture.hpp"
#include "channel/ezr1.hpp"

namespace pelorin::test {

constexpr int RULE_UNIT = 27;
constexpr int KEYWORD_UNIT = 28;

struct RuleModel {
    int ncol = 10, nrow = 10, nlay = 2;
    int overland_nodes = 100;
    int segments = 8;
    std::vector<int> reach_first = {};     // global node of the first segment of each reach
    std::vector<int> structure_of = {};    // per segment (ISTRUCTYP), empty: no structures on segments
    int nstruct = 3;
    int mxrules = 6, nwork = 2;
};

class RulesTest : public ChannelTest {
protected:
    // A fresh listing, shared data and channel package on the model.
    void restart(const RuleModel& m) {
        restart_listing();
        s_ = SharedData{};
        p = ChannelPackage{};
        model(m);
    }
    void model(const RuleModel& m = {}) {
        s_.BASE_NAME = "model";
        s_.BASE_NAME_LENGTH = 5;
        s_.START_MODE = 1;
        s_.NCOL = m.ncol;
        s_.NROW = m.nrow;
        s_.NLAY = m.nlay;
        s_.SUBSURFACE_NODE_COUNT = m.ncol * m.nrow * m.nlay;
        s_.OLF_NODE_COUNT = m.overland_nodes;
        s_.MXCHN = m.segments;
        s_.MXCHN_DIM = std::max(m.segments, 1);
        s_.TOTAL_NODE_COUNT = s_.SUBSURFACE_NODE_COUNT + s_.OLF_NODE_COUNT + m.segments;
        s_.NREACH = static_cast<int>(m.reach_first.size());
        Workspaces& ws = s_.ws;
        s_.HNEW_AT = ws.reserve_x_double(s_.TOTAL_NODE_COUNT);
        s_.CHF_REACH_ENDS_AT = ws.reserve_x(2 * std::max(s_.NREACH, 1));
        s_.CHF_ARRAYS_RESERVED = 1;
        ws.X.assign(static_cast<std::size_t>(ws.X_NEXT_FREE) + 10, 0.0f);
        for (int b = 1; b <= s_.NREACH; ++b) {
            s_.REACH_ENDS()(static_cast<std::size_t>(2 * b - 1)) = m.reach_first[static_cast<std::size_t>(b - 1)];
            s_.REACH_ENDS()(static_cast<std::size_t>(2 * b)) = m.reach_first[static_cast<std::size_t>(b - 1)];
        }
        p.ISTRUCTYP.assign(m.structure_of.begin(), m.structure_of.end());
        p.NSTRUCT = m.nstruct;
        p.MXRULS = m.mxrules;
        p.NWORK = m.nwork;
        p.CYTIME = 24.0;
        s_.LURULE = RULE_UNIT;
        p.LUEASY = KEYWORD_UNIT;
    }
    void rule_file(const std::string& text) { write_text(dir_ / "model.RUL", text); }
    void keyword_file(const std::string& text) { write_text(dir_ / "model.EZR", text); }
    // The channel static input's part: the tables, the states, then the read pass.
    void read_rules(const std::vector<double>& states = {}) {
        RUL1_ALLOCATE(s_, p);
        std::copy(states.begin(), states.end(), p.STRKR.begin());
        std::copy(states.begin(), states.end(), p.STRKR.begin() + static_cast<long>(states.size()));
        RUL1_READ_STATIC(s_, p);
    }
};

// A numeric rule line of 14 values.
inline std::string rule_line(const std::string& values) { return values + "\n"; }

}  // namespace pelorin::test

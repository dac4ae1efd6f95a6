// A confined strip of 21 cells of 100 by 100 (transmissivity 1, storage
// coefficient 0.01), column 1 held 1 m below the start of the others, ten
// steps of 1 day, PG2 at a head closure of 1e-7. Every cell has interbeds
// (elastic 1e-3, virgin 3e-3, preconsolidation head the start head): as
// interbed storage (s.nam) or as one no-delay system of the subsidence
// package (sub.nam). The drawdown dies out within a few cells, so the far
// cells sit at their preconsolidation heads for the whole run, where the
// rounding of their 4-byte equations is larger than their head changes.
// They must not keep the steps from closing: each strip closes as the same
// strip without interbeds (plain.nam) does, at heads near 100 m and near
// 1000 m, and its compaction is that of the program's own heads by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "support/program_model_run.hpp"

namespace pelorin::test {
namespace interbed_strip_test {

const char* FIXTURE = "tests/models/interbed_strip";

// Compaction of every cell after each step from the saved heads: over a
// step from ho to h a cell releases hc (S - Se) + Se ho - S h per unit
// area, S the virgin coefficient below hc and the elastic one at or above
// it; hc then follows the head down.
std::vector<std::vector<double>> compaction_by_hand(const std::vector<LayerRecord>& heads, float start) {
    const double se = 1e-3, sv = 3e-3;
    std::vector<double> hc(21, start), ho(21, start), c(21, 0.0);
    std::vector<std::vector<double>> result;
    for (const LayerRecord& rec : heads) {
        for (std::size_t j = 1; j < 21; ++j) {
            const double h = rec.values.at(j);
            const double s = h < hc[j] ? sv : se;
            c[j] += hc[j] * (s - se) + se * ho[j] - s * h;
            hc[j] = std::min(hc[j], h);
            ho[j] = h;
        }
        result.push_back(c);
    }
    return result;
}

TEST(InterbedStrip, CellsAtTheirPreconsolidationHeadsLetTheStepsClose) {
    struct Level {
        const char* fixed;
        const char* start;
    };
    const Level levels[] = {{"103.37", "104.37"}, {"958.78", "959.78"}};
    struct Package {
        const char* name_file;
        const char* input;
        const char* label;
    };
    const Package packages[] = {{"s", "s.ibs", "      COMPACTION"}, {"sub", "s.sub", "NDSYS COMPACTION"}};
    for (const Level& level : levels) {
        SCOPED_TRACE(std::string("start ") + level.start);
        const std::string start(level.start);
        const FileEdit heads{"s.bas", "103.37 20*104.37", std::string(level.fixed) + " 20*" + start};
        ProgramModelRun plain(FIXTURE, {heads});
        const RunResult without = plain.run("plain.nam");
        EXPECT_EQ(without.exit_status, 0) << without.console;
        for (const Package& package : packages) {
            SCOPED_TRACE(package.name_file);
            ProgramModelRun m(FIXTURE, {heads, {package.input, "CONSTANT 104.37", "CONSTANT " + start}});
            const std::string name(package.name_file);
            const RunResult r = m.run(name + ".nam");
            ASSERT_EQ(r.exit_status, 0) << r.console;
            const std::vector<LayerRecord> saved = m.layer_records(name + ".hds");
            const std::vector<LayerRecord> compaction = m.layer_records(name + ".cmp");
            ASSERT_EQ(saved.size(), 10u);
            ASSERT_EQ(compaction.size(), 10u);
            const auto expected = compaction_by_hand(saved, std::stof(start));
            for (std::size_t k = 0; k < 10; ++k) {
                EXPECT_EQ(compaction[k].label, package.label);
                ASSERT_EQ(compaction[k].values.size(), 21u);
                for (std::size_t j = 1; j < 21; ++j)
                    EXPECT_NEAR(compaction[k].values[j], expected[k][j], 1e-6) << "step " << k + 1 << " column " << j + 1;
            }
            // The near cells did consolidate.
            EXPECT_GT(compaction.back().values[1], 1e-5);
        }
    }
}

}  // namespace interbed_strip_test
}  // namespace pelorin::test

// One fixed cell (thickness 1, C = 0.5) at head 10.5 under a still overland
// node (bed 10, C = 0.75) and beside a still channel segment (bed 10, C =
// 0.25), all at 10.5, one step; the species is a density species of
// density 1025 at C = 1 over fresh water of 1000, so f = 0.025 and the
// environmental heads are 10.5 - 0.025 x 0.5 x 1/2 = 10.49375 (cell, half
// its thickness), 10.5 - 0.025 x 0.75 x 0.5 = 10.490625 (overland, its
// depth 0.5) and 10.5 - 0.025 x 0.25 x 0.5 = 10.496875 (channel). Output
// control selects one row of the output flags: 1 the layer, 2 the
// overland nodes, 3 the channel nodes (each domain that is on takes the
// next row). The concentrations and the environmental heads of the domain
// come out, printed and saved, and nothing of the others.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/listing_check.hpp"
#include "support/program_model_run.hpp"

namespace pelorin::test {
namespace envhead_surface_test {

int lines_with(const std::vector<std::string>& lst, const std::string& text) {
    int n = 0;
    for (const std::string& l : lst) n += l.find(text) != std::string::npos ? 1 : 0;
    return n;
}

TEST(EnvheadSurface, EachDomainTakesItsOwnOutputRowForConcentrationsAndEnvironmentalHeads) {
    struct Case {
        const char* row;
        const char* conc_label;
        float conc, head;
    };
    const Case cases[] = {
        {"1", "CONC  M SPECI 1 ", 0.5f, 10.49375f},
        {"2", "OLF CONC SPEC 1 ", 0.75f, 10.490625f},
        {"3", "CHF CONC SPEC 1 ", 0.25f, 10.496875f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("row ") + c.row);
        const std::string row(c.row);
        ProgramModelRun m("tests/models/envhead_surface",
                          {{"es.oc", "  SAVE CONCENTRATION 3\n  PRINT CONCENTRATION 3",
                            "  SAVE CONCENTRATION " + row + "\n  PRINT CONCENTRATION " + row}});
        const RunResult r = m.run("es.nam");
        const std::vector<std::string> lst = m.lines("es.lst");
        ASSERT_EQ(r.exit_status, 0) << r.console << joined(lst);
        const std::vector<LayerRecord> records = m.layer_records("es.ucn");
        ASSERT_EQ(records.size(), 2u);
        EXPECT_EQ(records[0].label, c.conc_label);
        EXPECT_EQ(records[1].label, "ENVIRONMENTAL HD");
        for (const LayerRecord& rec : records) {
            EXPECT_EQ(rec.layer, 1);
            ASSERT_EQ(rec.values.size(), 1u);
        }
        EXPECT_NEAR(records[0].values[0], c.conc, 1e-6);
        EXPECT_NEAR(records[1].values[0], c.head, 2e-6);
        // Printed once each, under the domain's own title.
        EXPECT_EQ(lines_with(lst, std::string(c.conc_label) + " IN LAYER    1 AT END OF TIME STEP"), 1) << joined(lst);
        EXPECT_EQ(lines_with(lst, "ENVIRONMENTAL HD IN LAYER    1 AT END OF TIME STEP"), 1);
        const bool channel = row == "3", overland = row == "2";
        EXPECT_EQ(lines_with(lst, " CHANNEL ENVIRON. HEADS WILL BE SAVED ON UNIT  31"), channel ? 1 : 0);
        EXPECT_EQ(lines_with(lst, " OVERLAND ENVIRON. HEADS WILL BE SAVED ON UNIT  31"), overland ? 1 : 0);
    }
}

}  // namespace envhead_surface_test
}  // namespace pelorin::test

#pragma once
// The conduit read in-process: the grid of the conduit fixture folder
// (tests/models/cfp_input: one forced layer, averaging code 40 and type 0,
// which keeps a top and a bottom and may carry a conduit layer; one row,
// three columns, TOP 20 and BOTTOM 0 in every cell, time unit seconds), the
// conduit input files of that folder with edits, and CFP1AR run with a
// network step that only counts its calls.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "basic/slots.hpp"
#include "conduits/cfp1.hpp"
#include "support/line_words.hpp"
#include "support/listing_check.hpp"
#include "support/test_support.hpp"
#include "utilities/utilities_fixture.hpp"

namespace pelorin::test {

constexpr int CFP_UNIT = 21;

// A fixture file of tests/models/cfp_input.
inline std::string cfp_fixture(const std::string& name) {
    return read_text(std::filesystem::path(PELORIN_SOURCE_DIR) / "tests/models/cfp_input" / name);
}

// The text with the first occurrence of each `from` replaced by its `to`;
// every `from` must occur.
inline std::string edited(std::string text, const std::vector<std::pair<std::string, std::string>>& edits) {
    for (const auto& [from, to] : edits) {
        const std::size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << "no \"" << from << "\" in the file";
        if (at != std::string::npos) text.replace(at, from.size(), to);
    }
    return text;
}

class ConduitReadTest : public UtilitiesTest {
protected:
    void SetUp() override {
        UtilitiesTest::SetUp();
        s_.NLAY = 1;
        s_.NROW = 1;
        s_.NCOL = 3;
        s_.SUBSURFACE_NODE_COUNT = s_.TOTAL_NODE_COUNT = 3;
        s_.ITMUNI = 1;
        set_layer_type(0, 40);
        network_calls() = 0;
    }
    // The aquifer type and averaging code of layer 1, with its TOP and
    // BOTTOM slabs where the layer keeps them (types 2, 3 and 4 a top, 1, 3
    // and 4 a bottom, a forced layer of averaging code 40 and type 0 both).
    void set_layer_type(int type, int averaging = 0) {
        s_.LAYCON[0] = type;
        s_.LAYAVG[0] = averaging;
        const bool forced = averaging == 40 && type == 0;
        s_.NTOP = (type == 2 || type == 3 || type == 4 || forced) ? 1 : 0;
        s_.NBOT = (type == 1 || type == 3 || type == 4 || forced) ? 1 : 0;
        s_.ws = Workspaces{};
        s_.TOP_AT = s_.ws.reserve_x(3 * s_.NTOP);
        s_.BOTTOM_AT = s_.ws.reserve_x(3 * s_.NBOT);
        s_.ws.X.assign(static_cast<std::size_t>(s_.ws.X_NEXT_FREE) + 10, 0.0f);
        for (float& top : s_.TOP()) top = 20.0f;
        for (float& bottom : s_.BOTTOM()) bottom = 0.0f;
    }
    // CFP1AR on the text as the conduit input file, as in a run of its own
    // (no unit handed out before: the layer block reserves the map's unit).
    void read(const std::string& text) {
        s_.UNITLIST.clear();
        input_on(CFP_UNIT, "model.cfp", text);
        s_.iunit(slots::CFP) = CFP_UNIT;
        CFP1AR(s_, c, coc_unit, crch_unit, lenunit, count_network_call);
    }
    // The console output of CFP1AR on the text, which must return.
    std::string console_of_read(const std::string& text) {
        return console_of([&] { read(text); });
    }
    // The listing without trailing blanks.
    std::vector<std::string> trimmed_listing() {
        std::vector<std::string> lines;
        for (const std::string& line : listing()) lines.push_back(rtrim(line));
        return lines;
    }

    static int& network_calls() {
        static int calls = 0;
        return calls;
    }
    static void count_network_call(SharedData&, ConduitData&) { ++network_calls(); }

    ConduitData c;
    int coc_unit = -99, crch_unit = -99, lenunit = -99;
};

}  // namespace pelorin::test

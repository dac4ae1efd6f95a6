// The reader of properties that are constant within each layer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "transport/tra1_fixture.hpp"

namespace pelorin {
namespace {

using test::expect_stop;
using test::fields;
using test::joined;
using test::Tra1Fixture;

const char* NAME = "DECAY ON SOIL           ";

struct LayerCase {
    const char* name;
    int nlay;
    std::string records;
    bool stops;
    std::vector<float> values;               // the array afterwards (two cells per layer)
    std::vector<std::string> listing;        // the whole listing
    const char* console;                     // part of the console output when it stops
};

TEST(Tra1ReadLayerArray, ConstantsPerLayerAndTheirStops) {
    const std::string echo = " DECAY ON SOIL            =";
    const std::vector<LayerCase> cases = {
        {"a constant in columns 11-20 fills the layer", 1, fields({"0", "2.5"}), false, {2.5f, 2.5f},
         {"", "", echo + "   2.500000     FOR LAYER   1"}, ""},
        {"digits without a point are a whole number", 1, fields({"0", "25"}), false, {25.0f, 25.0f},
         {"", "", echo + "   25.00000     FOR LAYER   1"}, ""},
        {"no layers: the blank line and nothing read", 0, fields({"1", "9.0"}), false, {-1.0f, -1.0f}, {""}, ""},
        // The refusals name the file and the line of the control record
        // ("@3" stands for " File <the file>, line 3").
        {"a location code in layer 3 stops after layers 1 and 2", 3,
         fields({"0", "1.0"}) + fields({"", "2.0"}) + fields({"1", "3.0"}), true, {1.0f, 1.0f, 2.0f, 2.0f, -1.0f, -1.0f},
         {"", "", echo + "   1.000000     FOR LAYER   1", "", echo + "   2.000000     FOR LAYER   2",
          "@3: IDCYTYP=1, LOCATION DEPENDENCY IS NOT ALLOWED"},
         "@3: IDCYTYP=1, LOCATION DEPENDENCY IS NOT ALLOWED"},
        {"the words of the free control record are not read", 1, "CONSTANT 2.5\n", true, {-1.0f, -1.0f},
         {"", "", "@1: ERROR READING ARRAY CONTROL RECORD FOR DECAY ON SOIL            FOR LAYER   1:", " CONSTANT 2.5"},
         ""},
        {"too few records", 2, fields({"0", "1.0"}), true, {1.0f, 1.0f, -1.0f, -1.0f},
         {"", "", echo + "   1.000000     FOR LAYER   1"}, " Error: End of the file"},
    };
    for (const LayerCase& c : cases) {
        SCOPED_TRACE(c.name);
        Tra1Fixture f;
        f.input(c.records);
        const std::string file = " File " + f.path("model.btn").string() + ", line ";
        auto placed = [&](std::string text) {
            if (text.rfind("@", 0) == 0) text = file + text.substr(1);
            return text;
        };
        std::vector<float> values(static_cast<std::size_t>(2 * std::max(c.nlay, 1)), -1.0f);
        auto call = [&] { TRA1_READ_LAYER_ARRAY(values, NAME, 1, 2, c.nlay, Tra1Fixture::BTN_UNIT, 6); };
        if (c.stops) {
            const std::string console = expect_stop(call);
            EXPECT_NE(console.find(placed(c.console)), std::string::npos) << console;
        } else {
            call();
        }
        EXPECT_EQ(values, c.values);
        std::vector<std::string> listing;
        for (const std::string& line : c.listing) listing.push_back(placed(line));
        // An end of the file is also said in the listing, with the file and what was read.
        if (c.stops && c.console == std::string(" Error: End of the file"))
            listing.insert(listing.end(), {c.console, " File " + f.path("model.btn").string() +
                                                          " ended after line 1, while reading a line"});
        EXPECT_EQ(f.listing(), listing) << joined(f.listing());
    }
}

}  // namespace
}  // namespace pelorin

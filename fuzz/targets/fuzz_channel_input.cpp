// The channel network input: title, option and dimension records, reach
// ends, junctions, the rules header, segment properties, water bodies,
// tabulated sections, the structure tables of every kind, the links and the
// period input (boundary array, point sources, special boundaries with their
// Q-h tables), in models of two segments joined by an orifice, by a Darcy
// structure under a rule and by a channel structure, in a junction of
// three reaches and in a filling segment.
#include "harness.hpp"
#include "model_input.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const pelorin::fuzz::ModelCase cases[] = {
        {"tests/models/chf_orifice", "o.nam", "o.chf"},
        {"tests/models/chf_rule_darcy", "d.nam", "d.chf"},
        {"tests/models/tr_structure_pool", "sp.nam", "sp.chf"},
        {"tests/models/chf_junction", "j.nam", "j.chf"},
        {"tests/models/chf_transient_pool", "t.nam", "t.chf"},
    };
    const auto bytes = pelorin::fuzz::as_text(data, size);
    for (const auto& c : cases) pelorin::fuzz::run_model_input(c, bytes);
    return 0;
}

// The time-varying material property input (the first two records, the
// times, the cells and their factor series) in the strip whose conductivity
// is scaled in time and in the strip whose storage changes over the step;
// every time step then scales the properties as the flow iterations do, at
// the step's end time, and forms the storage change.
#include "aquifer/tmp1.hpp"
#include "driver/packages.hpp"
#include "harness.hpp"
#include "model_input.hpp"

namespace {

void property_step(pelorin::SharedData& s, pelorin::Packages& pk) {
    if (s.iunit(46) < 1) return;
    pelorin::TMP1_SAVE_STORAGE(s, pk.tmp1);
    pelorin::TMP1_ADVANCE(s, pk.tmp1, pk.bcf4, pk.hfb1);
    pelorin::TMP1_FORMULATE_STORAGE_CHANGE(s, pk.tmp1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const pelorin::fuzz::ModelCase cases[] = {
        {"tests/models/tmp_strip", "tmp.nam", "tmp.tmp", {}, true, property_step},
        {"tests/models/tmp_strip", "storage.nam", "storage.tmp", {}, true, property_step},
    };
    const auto bytes = pelorin::fuzz::as_text(data, size);
    for (const auto& c : cases) pelorin::fuzz::run_model_input(c, bytes);
    return 0;
}

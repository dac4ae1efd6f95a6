// The horizontal flow barrier input (the two counts, the barriers of every
// layer, the overland barriers) in a confined and in a convertible strip
// and in an overland model with a barrier; the flow iterations' barrier
// step of every time step runs on what was read.
#include "aquifer/hfb1.hpp"
#include "driver/packages.hpp"
#include "harness.hpp"
#include "model_input.hpp"

namespace {

// The barrier step as the flow iterations run it: the overland faces only
// with overland flow on.
void barrier_step(pelorin::SharedData& s, pelorin::Packages& pk) {
    pelorin::DoubleView face_x, face_y;
    if (s.iunit(25) >= 1) {
        face_x = pk.olf1.OLF_FRICTION_X(s);
        face_y = pk.olf1.OLF_FRICTION_Y(s);
    }
    pelorin::HFB1_FORMULATE(s, pk.hfb1, face_x, face_y);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const pelorin::fuzz::ModelCase cases[] = {
        {"tests/models/hfb_strips", "m1.nam", "strip.hfb", {}, true, barrier_step},
        {"tests/models/hfb_strips", "m2.nam", "strip.hfb", {}, true, barrier_step},
        {"tests/models/olf_barrier", "b.nam", "b.hfb", {}, true, barrier_step},
    };
    const auto bytes = pelorin::fuzz::as_text(data, size);
    for (const auto& c : cases) pelorin::fuzz::run_model_input(c, bytes);
    return 0;
}

/*
 * Keeps byte copies of the arrays named in a step state and writes them back in place, pairing
 * array with copy by position alone.
 */
#include "basic/step_state.hpp"

#include <algorithm>
#include <cassert>

namespace pelorin {

void StepStateCopy::save(const StepState& state) {
    const auto& arrays = state.arrays();
    saved_ = true;
    // Buffers kept from an earlier save are reused, so repeated saves of unchanged sizes need no
    // new allocation.
    copies_.resize(arrays.size());
    for (std::size_t i = 0; i < arrays.size(); ++i) copies_[i].assign(arrays[i].begin(), arrays[i].end());
}

// The state can be const because its spans point to mutable bytes held elsewhere; only those bytes
// are written.
void StepStateCopy::restore(const StepState& state) const {
    if (!saved_) return;
    const auto& arrays = state.arrays();
    assert(arrays.size() == copies_.size());
    // Where asserts are compiled out, the smaller count bounds the loop: 5 arrays against 4 copies
    // restores the first 4.
    for (std::size_t i = 0; i < std::min(arrays.size(), copies_.size()); ++i) {
        assert(arrays[i].size() == copies_[i].size());
        std::copy_n(copies_[i].begin(), std::min(arrays[i].size(), copies_[i].size()), arrays[i].begin());
    }
}

}  // namespace pelorin

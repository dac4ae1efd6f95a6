#pragma once
// The state that a time step changes while it is solved (heads, the wet and
// dry cells, conductances that follow the heads, stages, string heads,
// ponding clocks, ...), named array by array by the packages that keep it.
// The driver copies it when a step's attempts begin and puts it back before
// a repeated attempt (a cut under adaptive time stepping), so that the
// repeat starts from exactly the state its failed attempt started from.
//
// A package names its arrays in place (in the workspaces or in its own
// struct); the copy is of their bytes. The arrays must keep their sizes
// while the step's attempts run.
#include <cstddef>
#include <span>
#include <vector>

#include "basic/workspace.hpp"

namespace pelorin {

// The arrays of the step state, in the order the packages name them.
class StepState {
public:
    template <class T>
    void add(View<T> values) {
        add_bytes(values.data(), values.size() * sizeof(T));
    }
    void add(DoubleView values) { add_bytes(values.bytes(), values.size() * sizeof(double)); }
    template <class T>
    void add(std::span<T> values) {
        add_bytes(values.data(), values.size() * sizeof(T));
    }
    template <class T>
    void add(std::vector<T>& values) {
        add(std::span<T>(values));
    }
    // A single value of a package struct.
    template <class T>
    void add_value(T& value) {
        add_bytes(&value, sizeof(T));
    }

    const std::vector<std::span<std::byte>>& arrays() const { return arrays_; }

private:
    void add_bytes(void* first, std::size_t bytes) {
        if (bytes > 0) arrays_.emplace_back(static_cast<std::byte*>(first), bytes);
    }
    std::vector<std::span<std::byte>> arrays_;
};

// The copy of a step state, taken once per step.
class StepStateCopy {
public:
    // Copies every array of `state`.
    void save(const StepState& state);
    // Puts every array of `state` back from the copy. The arrays are the
    // ones saved, in the same order and of the same sizes (asserted).
    // Nothing happens before the first save.
    void restore(const StepState& state) const;

private:
    bool saved_ = false;
    std::vector<std::vector<std::byte>> copies_;
};

}  // namespace pelorin

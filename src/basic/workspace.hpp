#pragma once
// The four workspaces of a run, the typed views through which package
// arrays inside them are reached (the view types are those of
// utilities/views.hpp), and the workspace slice, an array inside a
// workspace that knows its own length.
//
//   X   4-byte reals; 8-byte arrays reserved in X take two elements per value
//       and may start at any element, so they are read and written through
//       memcpy, never through a plain double pointer.
//   RX  4-byte reals.
//   IR  4-byte integers.
//   RZ  8-byte reals.
//
// Every array is known by its 1-based start offset. A reservation advances
// the workspace's next-free counter and returns the start.
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "utilities/views.hpp"

namespace pelorin {

struct Workspaces {
    std::vector<float> X;
    std::vector<float> RX;
    std::vector<std::int32_t> IR;
    std::vector<double> RZ;

    int X_NEXT_FREE = 1;
    int RX_NEXT_FREE = 1;
    int IR_NEXT_FREE = 1;
    int RZ_NEXT_FREE = 1;

    // Set by the first reservation that does not fit the 4-byte counters (a
    // negative size, or a total past 2147483647 elements); the counter then
    // stays at its last sound value and the allocation step stops the run.
    // Names the workspace: "X", "RX", "IR" or "RZ".
    const char* OVERFLOWED = nullptr;

    // Reservations: return the 1-based start and advance the counter.
    int reserve_x(int elements) { return advance(X_NEXT_FREE, elements, "X"); }
    // An 8-byte array of n values in X takes 2n elements.
    int reserve_x_double(int values) {
        return values > INT32_MAX / 2 ? advance(X_NEXT_FREE, -1, "X") : reserve_x(2 * values);
    }
    int reserve_rx(int elements) { return advance(RX_NEXT_FREE, elements, "RX"); }
    int reserve_ir(int elements) { return advance(IR_NEXT_FREE, elements, "IR"); }
    int reserve_rz(int elements) { return advance(RZ_NEXT_FREE, elements, "RZ"); }

    // Views at 1-based starts. The 4-byte integer arrays that packages keep in
    // X share its storage bit for bit (the real and integer views alias the
    // same elements, as the packages expect).
    View<float> x_real(int at, std::size_t n) {
        assert(at >= 1 && at - 1 + n <= X.size());
        return {X.data() + (at - 1), n};
    }
    View<std::int32_t> x_int(int at, std::size_t n) {
        assert(at >= 1 && at - 1 + n <= X.size());
        return {reinterpret_cast<std::int32_t*>(X.data() + (at - 1)), n};
    }
    DoubleView x_double(int at, std::size_t n) {
        assert(at >= 1 && at - 1 + 2 * n <= X.size());
        return {X.data() + (at - 1), n};
    }
    View<float> rx(int at, std::size_t n) {
        assert(at >= 1 && at - 1 + n <= RX.size());
        return {RX.data() + (at - 1), n};
    }
    View<std::int32_t> ir(int at, std::size_t n) {
        assert(at >= 1 && at - 1 + n <= IR.size());
        return {IR.data() + (at - 1), n};
    }
    View<double> rz(int at, std::size_t n) {
        assert(at >= 1 && at - 1 + n <= RZ.size());
        return {RZ.data() + (at - 1), n};
    }

private:
    int advance(int& counter, int elements, const char* name) {
        const int at = counter;
        if (elements < 0 || elements > INT32_MAX - counter) {
            if (OVERFLOWED == nullptr) OVERFLOWED = name;
            return at;
        }
        counter += elements;
        return at;
    }
};

// One array inside a workspace: its 1-based start and the length that its
// owner reserved. A slice that no package has reserved keeps length 0, and
// its view is then one value of the slice's own storage, so a routine called
// while the owning package is off gets a valid one-value array, never
// element 1 of a workspace that some other package owns.
template <class T>
struct WorkspaceSlice {
    int at = 1;       // 1-based start in the workspace
    int length = 0;   // values reserved; 0 while no package has reserved it
    T own{};          // the one value a view shows while length is 0
};

using RealSlice = WorkspaceSlice<float>;          // in RX
using IntSlice = WorkspaceSlice<std::int32_t>;    // in IR
using DoubleSlice = WorkspaceSlice<double>;       // in RZ

// Reserve `count` values for a slice at the workspace's next free element.
inline void reserve_slice(Workspaces& ws, RealSlice& slice, int count) {
    slice.at = ws.reserve_rx(count);
    slice.length = count;
}
inline void reserve_slice(Workspaces& ws, IntSlice& slice, int count) {
    slice.at = ws.reserve_ir(count);
    slice.length = count;
}
inline void reserve_slice(Workspaces& ws, DoubleSlice& slice, int count) {
    slice.at = ws.reserve_rz(count);
    slice.length = count;
}

// The slice's values: its reserved part of the workspace, or its own one value.
inline View<float> slice_view(Workspaces& ws, RealSlice& slice) {
    if (slice.length < 1) return {&slice.own, 1};
    return ws.rx(slice.at, static_cast<std::size_t>(slice.length));
}
inline View<std::int32_t> slice_view(Workspaces& ws, IntSlice& slice) {
    if (slice.length < 1) return {&slice.own, 1};
    return ws.ir(slice.at, static_cast<std::size_t>(slice.length));
}
inline View<double> slice_view(Workspaces& ws, DoubleSlice& slice) {
    if (slice.length < 1) return {&slice.own, 1};
    return ws.rz(slice.at, static_cast<std::size_t>(slice.length));
}

}  // namespace pelorin

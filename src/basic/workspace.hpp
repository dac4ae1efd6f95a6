#pragma once
// The four workspaces of a run and the typed views through which package
// arrays inside them are reached.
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
#include <cstring>
#include <vector>

namespace pelorin {

// 1-based view of `count` values of type T stored contiguously.
template <class T>
class View {
public:
    View() = default;
    View(T* first, std::size_t count) : first_(first), count_(count) {}
    T& operator()(std::size_t i) const {
        assert(i >= 1 && i <= count_);
        return first_[i - 1];
    }
    T* data() const { return first_; }
    std::size_t size() const { return count_; }
    T* begin() const { return first_; }
    T* end() const { return first_ + count_; }

private:
    T* first_ = nullptr;
    std::size_t count_ = 0;
};

// An 8-byte value stored at a 4-byte-aligned place.
class DoubleRef {
public:
    explicit DoubleRef(void* at) : at_(at) {}
    operator double() const {
        double v;
        std::memcpy(&v, at_, sizeof v);
        return v;
    }
    DoubleRef& operator=(double v) {
        std::memcpy(at_, &v, sizeof v);
        return *this;
    }
    DoubleRef& operator=(const DoubleRef& o) { return *this = static_cast<double>(o); }
    DoubleRef& operator+=(double v) { return *this = static_cast<double>(*this) + v; }
    DoubleRef& operator-=(double v) { return *this = static_cast<double>(*this) - v; }
    DoubleRef& operator*=(double v) { return *this = static_cast<double>(*this) * v; }
    DoubleRef& operator/=(double v) { return *this = static_cast<double>(*this) / v; }

private:
    void* at_;
};

// 1-based view of `count` 8-byte values held in two 4-byte elements each.
class DoubleView {
public:
    DoubleView() = default;
    DoubleView(void* first, std::size_t count) : first_(static_cast<std::byte*>(first)), count_(count) {}
    DoubleRef operator()(std::size_t i) const {
        assert(i >= 1 && i <= count_);
        return DoubleRef(first_ + (i - 1) * sizeof(double));
    }
    double get(std::size_t i) const { return (*this)(i); }
    void set(std::size_t i, double v) const { (*this)(i) = v; }
    std::size_t size() const { return count_; }
    // The storage of the first value, for code that reaches the values
    // through memcpy itself.
    std::byte* bytes() const { return first_; }
    // Copies out of and into a plain array of doubles.
    void copy_to(double* out) const { std::memcpy(out, first_, count_ * sizeof(double)); }
    void copy_from(const double* in) const { std::memcpy(first_, in, count_ * sizeof(double)); }
    // The `count` values from position `first` (1-based) on, as a view of
    // their own (a column of a node-by-species array).
    DoubleView part(std::size_t first, std::size_t count) const {
        assert(first >= 1 && first - 1 + count <= count_);
        return DoubleView(first_ + (first - 1) * sizeof(double), count);
    }

private:
    std::byte* first_ = nullptr;
    std::size_t count_ = 0;
};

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

}  // namespace pelorin

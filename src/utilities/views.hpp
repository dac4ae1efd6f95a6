#pragma once
// The typed 1-based views through which arrays are reached: a view of
// values stored contiguously, and a view of 8-byte values held at 4-byte-
// aligned places (two 4-byte elements each), read and written through
// memcpy, never through a plain double pointer.
#include <cassert>
#include <cstddef>
#include <cstring>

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

}  // namespace pelorin

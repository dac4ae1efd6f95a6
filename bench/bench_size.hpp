#pragma once
// Model sizes of the benchmarks. The smoke build (PELORIN_BENCH_SMOKE, the
// CTest run of every benchmark binary) shrinks each grid dimension so that
// every case runs once in a moment; the measuring build keeps the sizes
// written in the benchmarks.
#include <algorithm>

namespace pelorin::bench {

#ifdef PELORIN_BENCH_SMOKE
inline constexpr bool SMOKE = true;
#else
inline constexpr bool SMOKE = false;
#endif

// A grid dimension: n in the measuring build, n / 20 (at least `least`) in
// the smoke build.
constexpr int scaled(int n, int least = 4) { return SMOKE ? std::max(n / 20, least) : n; }

}  // namespace pelorin::bench

#pragma once
// The reach set both stream benchmarks time: `count` one-reach segments,
// half wide rectangles (ICALC 1), half eight-point sections (ICALC 2) with
// banks from 5 down to 2 around a trapezoidal channel 6 wide at the bed;
// widths 5 to 15, slopes 1e-4 to 1e-2, inflows over four decades; cell
// heads alternately above the streambed top (gaining) and below its bottom
// (losing); fixed seed. The streambed conductivity grows with the inflow,
// so that the leakage takes a few to some twenty percent of it; the
// sections' conductivity is scaled by `section_conductivity` (their wetted
// perimeters are some five times their widths where the package uses the
// perimeter). `Reach` is a reach-input type with these fields.
#include <cmath>
#include <random>
#include <vector>

namespace pelorin::bench {

inline constexpr float REACH_SECTION[16] = {0, 10, 20, 22, 28, 30, 40, 50, 5, 4, 2, 0, 0, 2, 4, 5};

template <class Reach>
std::vector<Reach> reach_geometries(int count, float dleak, double section_conductivity) {
    std::vector<Reach> out;
    std::mt19937 gen(20261216u);
    std::uniform_real_distribution<double> exponent(-1.0, 3.0), unit(0.0, 1.0);
    for (int k = 0; k < count; ++k) {
        Reach r;
        r.icalc = k % 2 == 0 ? 1 : 2;
        r.length = 100.0f;
        r.top = 95.0f;
        r.bottom = 94.0f;
        r.thickness = 1.0f;
        r.width = 5.0f + 10.0f * static_cast<float>(unit(gen));
        r.slope = 1.0e-4f * static_cast<float>(1.0 + 99.0 * unit(gen));
        r.roughness = 0.03f;
        r.bank_roughness = 0.05f;
        r.section = REACH_SECTION;
        r.manning = 1.486f;
        r.dleak = dleak;
        r.inflow = std::pow(10.0, exponent(gen));
        r.conductivity =
            static_cast<float>(2.0e-5 * r.inflow * (0.5 + unit(gen)) * (r.icalc == 1 ? 1.0 : section_conductivity));
        r.head = (k / 2) % 2 == 0 ? 95.5 + 2.0 * unit(gen) : 90.0 + 3.0 * unit(gen);
        r.segment = k + 1;
        r.reach = 1;
        out.push_back(r);
    }
    return out;
}

}  // namespace pelorin::bench

#pragma once
// The tilted V-catchment of the overland benchmarks at 5 m cells (321 x 200
// overland nodes over one layer of fixed cells; the smoke build at 100 m,
// 17 x 10): two hillslopes of 800 m by 1000 m (cross slope 0.05 towards the
// middle, Manning n 0.015) around a middle column 20 m wide (n 0.15)
// sloping 0.02 towards the last row, bed leakance 0, rain 3e-6 through the
// recharge package, a zero-depth-gradient outlet (slope 0.02) at the middle
// node of the last row, every node starting 1 cm deep. The basic, flow,
// recharge and overland files v.bas, v.bcf, v.rch and v.olf; the name and
// solver files are the benchmark's own.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench_size.hpp"

namespace pelorin::bench::v_catchment {

constexpr int HILL = scaled(160, 8);   // hillslope columns on each side of the middle
constexpr int NC = 2 * HILL + 1, NR = scaled(200, 10);
constexpr double DX = 800.0 / HILL, DY = 1000.0 / NR;

inline std::string array_text(const std::vector<double>& v, const char* format) {
    std::ostringstream out;
    out << "INTERNAL 1.0 (FREE) -1\n";
    char item[32];
    for (int i = 0; i < NR; ++i) {
        for (int j = 0; j < NC; ++j) {
            std::snprintf(item, sizeof item, format, v[static_cast<std::size_t>(i * NC + j)]);
            out << ' ' << item;
        }
        out << "\n";
    }
    return out.str();
}

// The bed: 0.02 per metre along the middle from the last row (bed 10 at its
// centre), 0.05 per metre across a hillslope from the middle column's centre.
inline std::vector<double> bed() {
    std::vector<double> z(static_cast<std::size_t>(NC * NR));
    for (int i = 1; i <= NR; ++i)
        for (int j = 1; j <= NC; ++j) {
            const double along = (NR - i) * DY;
            const int off = std::abs(j - (HILL + 1));
            const double across = off == 0 ? 0.0 : (off - 1) * DX + 0.5 * DX + 10.0;
            z[static_cast<std::size_t>((i - 1) * NC + j - 1)] = 10.0 + 0.02 * along + 0.05 * across;
        }
    return z;
}

// Writes the four files into `d`: one steady period of one step, or the run
// to equilibrium in time (2000 in 100 steps growing by 1.02, then 28000 in
// 700 steps).
inline void write_files(const std::filesystem::path& d, bool steady) {
    char line[200];
    std::ostringstream bas;
    bas << "V-CATCHMENT BENCHMARK\nFIXED CELLS AT HEAD 0 BENEATH\n";
    std::snprintf(line, sizeof line, "%10d%10d%10d%10d%10d\n\n%10d%10d\n", 1, NR, NC, steady ? 1 : 2, 1, 1, 0);
    bas << line << "CONSTANT        -1\n    -999.0       0.0\nCONSTANT       0.0\n";
    if (steady)
        bas << "       1.0         1       1.0\n";
    else
        bas << "    2000.0       100      1.02        TR         0\n"
            << "   28000.0       700       1.0        TR         0\n";
    std::ofstream(d / "v.bas") << bas.str();

    std::ostringstream bcf;
    bcf << (steady ? "         1         0" : "         0         0") << "\n 0\nCONSTANT 1.0\nINTERNAL 1.0 (FREE) -1\n";
    for (int j = 1; j <= NC; ++j) bcf << ' ' << (j == HILL + 1 ? 20.0 : DX);
    bcf << "\nCONSTANT " << DY << "\n" << (steady ? "" : "CONSTANT 1.0E-4\n") << "CONSTANT 100.0\n";
    std::ofstream(d / "v.bcf") << bcf.str();

    std::ofstream(d / "v.rch") << "         1         0         0         0         0         0\n"
                                  "         0         0         0         0         0\nCONSTANT 3.0E-6\n"
                               << (steady ? "" : "         0         0         0         0         0\nCONSTANT 3.0E-6\n");

    const std::vector<double> z = bed();
    std::vector<double> start = z, roughness(z.size(), 0.015);
    for (double& h : start) h += 0.011;
    for (int i = 0; i < NR; ++i) roughness[static_cast<std::size_t>(i * NC + HILL)] = 0.15;
    std::ostringstream olf;
    olf << "V-CATCHMENT BENCHMARK: MANNING, ISCHEME 0\n"
        << "         0         1         0         0         0         0      9.81    1.0E-6"
           "         0         0         0         0         0         0\n"
        << array_text(start, "%.4f") << array_text(z, "%.4f") << array_text(roughness, "%.3f")
        << array_text(roughness, "%.3f") << "CONSTANT 0.0\nCONSTANT 0.001\nCONSTANT 0.0\nCONSTANT 1\n";
    std::snprintf(line, sizeof line, "%10d%10d%10d%10d%10s%10d\n", 1, HILL + 1, NR, 1, "0.020", 1);
    olf << "         0         0         1         0\n" << line;
    if (!steady) olf << "         0         0        -1         0\n";
    std::ofstream(d / "v.olf") << olf.str();
}

}  // namespace pelorin::bench::v_catchment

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

// The catchment in `hill` columns on each side of the middle and `rows`
// rows (the same 1000 m by 1620 m at any resolution).
struct Grid {
    int hill = HILL, rows = NR;
    int columns() const { return 2 * hill + 1; }
    double dx() const { return 800.0 / hill; }
    double dy() const { return 1000.0 / rows; }
    int cells() const { return columns() * rows; }
};

inline std::string array_text(const std::vector<double>& v, const char* format, const Grid& g = Grid{}) {
    std::ostringstream out;
    out << "INTERNAL 1.0 (FREE) -1\n";
    char item[32];
    for (int i = 0; i < g.rows; ++i) {
        for (int j = 0; j < g.columns(); ++j) {
            std::snprintf(item, sizeof item, format, v[static_cast<std::size_t>(i * g.columns() + j)]);
            out << ' ' << item;
        }
        out << "\n";
    }
    return out.str();
}

// The bed: 0.02 per metre along the middle from the last row (bed 10 at its
// centre), 0.05 per metre across a hillslope from the middle column's centre.
inline std::vector<double> bed(const Grid& g = Grid{}) {
    const int nc = g.columns();
    std::vector<double> z(static_cast<std::size_t>(g.cells()));
    for (int i = 1; i <= g.rows; ++i)
        for (int j = 1; j <= nc; ++j) {
            const double along = (g.rows - i) * g.dy();
            const int off = std::abs(j - (g.hill + 1));
            const double across = off == 0 ? 0.0 : (off - 1) * g.dx() + 0.5 * g.dx() + 10.0;
            z[static_cast<std::size_t>((i - 1) * nc + j - 1)] = 10.0 + 0.02 * along + 0.05 * across;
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

// The catchment with a channel reach under its middle column, over one
// confined layer, as the decoupled whole-model test has it at 100 m cells:
// one rectangular segment beneath each middle node (20 m wide, Manning
// 0.15, bed 0.5 below the land surface, starting 0.1 deep) with a
// zero-depth-gradient boundary (slope 0.02) on the last; the overland
// nodes have no outlet of their own and spill into the channel; both
// domains exchange with the cells through a bed leakance of 1e-6; the
// cells (transmissivity 0.01, storage coefficient 0.1) start 0.2 below the
// land surface, the overland nodes 1 cm deep. One transient step of 10
// under adaptive time stepping. Writes vc.bas, vc.bcf, vc.rch, vc.ato and,
// for groundwater interaction scheme `scheme` (1 coupled; 2 or 3 decoupled
// with sub-steps of 2 growing to 10), vc<scheme>.olf and vc<scheme>.chf; the
// name and solver files are the benchmark's own.
inline void write_channel_files(const std::filesystem::path& d, const Grid& g, int scheme) {
    const int nc = g.columns(), middle = g.hill + 1;
    const std::vector<double> z = bed(g);
    char line[200];
    const char* decoupled_controls = "        10        50    1.0E-5    1.0E-4       2.0      10.0\n";

    std::ostringstream bas;
    bas << "V-CATCHMENT WITH A CHANNEL REACH OVER ONE CONFINED LAYER\nCELLS 0.2 BELOW THE LAND SURFACE\n";
    std::snprintf(line, sizeof line, "%10d%10d%10d%10d%10d\n\n%10d%10d\n", 1, g.rows, nc, 1, 1, 1, 0);
    std::vector<double> cells = z;
    for (double& h : cells) h -= 0.2;
    bas << line << "CONSTANT         1\n    -999.0       0.0\n"
        << array_text(cells, "%.4f", g) << "      10.0         1       1.0        TR         0\n";
    std::ofstream(d / "vc.bas") << bas.str();

    std::ostringstream bcf;
    bcf << "         0         0\n 0\nCONSTANT 1.0\nINTERNAL 1.0 (FREE) -1\n";
    for (int j = 1; j <= nc; ++j) bcf << ' ' << (j == middle ? 20.0 : g.dx());
    bcf << "\nCONSTANT " << g.dy() << "\nCONSTANT 0.1\nCONSTANT 0.01\n";
    std::ofstream(d / "vc.bcf") << bcf.str();

    std::ofstream(d / "vc.rch") << "         1         0         0         0         0         0\n"
                                   "         0         0         0         0         0\nCONSTANT 3.0E-6\n";
    std::ofstream(d / "vc.ato")
        << "         0         0         0         0         0         0       0.0       0.0         0         0"
           "         0         0\n"
        << "         0         0         1         0         0         0         0         0       0.0\n"
        << "      10.0       0.1      10.0       1.5       2.0         0         1\n"
        << "         0         0         0         0\n";

    std::vector<double> start = z, roughness(z.size(), 0.015);
    for (double& h : start) h += 0.01;
    for (int i = 0; i < g.rows; ++i) roughness[static_cast<std::size_t>(i * nc + g.hill)] = 0.15;
    std::ostringstream olf;
    olf << "V-CATCHMENT WITH A CHANNEL: MANNING, ISCHEME " << scheme << "\n";
    std::snprintf(line, sizeof line,
                  "         0         1         0         0         0         0      9.81    1.0E-6%10d"
                  "         0         0         0         0         0\n",
                  scheme);
    olf << line << array_text(start, "%.4f", g) << array_text(z, "%.4f", g) << array_text(roughness, "%.3f", g)
        << array_text(roughness, "%.3f", g) << "CONSTANT 1.0E-6\nCONSTANT 0.001\nCONSTANT 0.0\nCONSTANT 1\n";
    if (scheme >= 2) olf << "         0         0         0         1\n" << decoupled_controls;
    else olf << "         0         0         0         0\n";
    std::ofstream(d / ("vc" + std::to_string(scheme) + ".olf")) << olf.str();

    // The segments from the first row down: bed, bank (the land surface)
    // and start stage along the middle column, the cells beneath.
    std::ostringstream beds, banks, stages, connect;
    for (int i = 1; i <= g.rows; ++i) {
        const double land = z[static_cast<std::size_t>((i - 1) * nc + middle - 1)];
        beds << ' ' << land - 0.5;
        banks << ' ' << land;
        stages << ' ' << land - 0.4;
        connect << ' ' << (i - 1) * nc + middle;
    }
    std::ostringstream chf;
    chf << "ONE REACH OF RECTANGULAR SEGMENTS UNDER THE MIDDLE COLUMN, ZERO DEPTH GRADIENT AT THE LAST\n";
    std::snprintf(line, sizeof line, "%10d%10d%10d%10d%10d%10d%10d%10d%10d%10d%10d%10d\n", g.rows, 1, 0, 0, 1, 1, 0,
                  0, 0, 0, 0, 0);
    chf << line;
    std::snprintf(line, sizeof line, "%10d%10d%10d%10s%10s%10d%10s%10d%10d%10d%10d\n", 0, 0, 0, "9.81", "0.0",
                  scheme, "1.0", 0, 0, 0, 0);
    chf << line;
    std::snprintf(line, sizeof line, "%10d%10d%10d\n%10d%10d%10d%10d%10d\n", 1, 1, g.rows, 0, 0, 0, 0, 0);
    chf << line << "CONSTANT 1\nCONSTANT 0.0\nCONSTANT 0.0\nCONSTANT 20.0\nINTERNAL 1.0 (FREE) -1\n"
        << beds.str() << "\nCONSTANT 0.15\nCONSTANT 1.0E-6\nINTERNAL 1.0 (FREE) -1\n" << banks.str()
        << "\nCONSTANT 0.0\nCONSTANT 0.0\nINTERNAL 1.0 (FREE) -1\n" << stages.str() << "\nCONSTANT " << g.dy()
        << "\nINTERNAL 1 (FREE) -1\n" << connect.str() << "\n";
    std::snprintf(line, sizeof line, "%10d%10d%10d%10d\nCONSTANT 1\n%10d%10d%10d%10s\n", 0, 1, 1,
                  scheme >= 2 ? 1 : 0, 1, g.rows, 1, "0.02");
    chf << line;
    if (scheme >= 2) chf << decoupled_controls;
    std::ofstream(d / ("vc" + std::to_string(scheme) + ".chf")) << chf.str();
}

}  // namespace pelorin::bench::v_catchment

#pragma once
// The dendritic channel network of the channel benchmarks, written as a
// model folder: a binary tree of 2^levels - 1 reaches of four 100 m
// segments, every reach below the outlet reach joined to the two reaches
// above it at a junction of three branches (the two upstream last segments
// and the downstream first one). Even reaches are rectangles, odd ones
// trapezoids (side slopes 1.5), widening downstream; Manning n 0.03, bed
// slope 0.0001. Each head reach takes 0.1 m3/s at its first segment; the
// last segment of the outlet reach is held at a fixed stage. Every segment
// leaks through its bed (leakance 1e-6 1/s) to its own cell of one confined
// layer whose first and last columns hold fixed heads below the beds.
// Every stage starts at the uniform-flow depth of its reach for the inflow
// above it. One steady step. The files: n.bas, n.bcf, n.chf (the solver
// and name files are the benchmark's own).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench_scratch.hpp"

namespace pelorin::bench::dendritic {

constexpr int SEGMENTS_PER_REACH = 4;
constexpr double SEGMENT_LENGTH = 100.0;
constexpr double BED_DROP = 0.01;           // per segment: slope 0.0001
constexpr double OUTLET_BED = 10.0;
constexpr double AQUIFER_HEAD = 8.0;
constexpr double HEAD_REACH_INFLOW = 0.1;   // m3/s
constexpr double MANNING_N = 0.03;


// The tree: reach r (1 the outlet reach) receives reaches 2r and 2r + 1;
// its segments are 4(r - 1) + 1 (upstream) .. 4r.
struct Network {
    int reaches = 0, head_reaches = 0, segments = 0;
    int side = 0, nrow = 0, ncol = 0;   // the segments over the columns 2..side+1
    explicit Network(int tree_levels) {
        reaches = (1 << tree_levels) - 1;
        head_reaches = 1 << (tree_levels - 1);
        segments = SEGMENTS_PER_REACH * reaches;
        side = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(segments))));
        nrow = side;
        ncol = side + 2;
    }
    static int level(int r) {
        int l = 0;
        while (r > 1) r /= 2, ++l;
        return l;
    }
    int first(int r) const { return SEGMENTS_PER_REACH * (r - 1) + 1; }
    int last(int r) const { return SEGMENTS_PER_REACH * r; }
    int cell(int k) const { return ((k - 1) / side) * ncol + (k - 1) % side + 2; }
    static bool rectangle(int r) { return r % 2 == 0; }
    static double width(int r) { return 2.0 + (10 - level(r)); }
    // The flow of reach r without bed losses: that of the head reaches above it.
    double flow(int r) const { return HEAD_REACH_INFLOW * (head_reaches >> level(r)); }
    // Depth of uniform flow of reach r by Manning's law (bisection).
    double normal_depth(int r) const {
        const double w = width(r), side_slope = rectangle(r) ? 0.0 : 1.5;
        const double side = 2.0 * std::sqrt(side_slope * side_slope + 1.0);
        auto discharge = [&](double d) {
            const double A = w * d + side_slope * d * d, P = rectangle(r) ? w : w + d * side;
            return A * std::pow(A / P, 2.0 / 3.0) * std::sqrt(BED_DROP / SEGMENT_LENGTH) / MANNING_N;
        };
        double lo = 0.0, hi = 10.0;
        for (int i = 0; i < 60; ++i) (discharge(0.5 * (lo + hi)) < flow(r) ? lo : hi) = 0.5 * (lo + hi);
        return 0.5 * (lo + hi);
    }
};

inline void write_aquifer(const std::filesystem::path& d, const Network& n) {
    std::vector<int> ibound(static_cast<std::size_t>(n.nrow * n.ncol), 1);
    for (int row = 0; row < n.nrow; ++row) ibound[row * n.ncol] = ibound[row * n.ncol + n.ncol - 1] = -1;
    std::ofstream(d / "n.bas") << "DENDRITIC CHANNEL NETWORK OVER ONE CONFINED LAYER\n"
                               << "FIXED HEADS IN THE FIRST AND LAST COLUMNS\n"
                               << fields({"1", std::to_string(n.nrow), std::to_string(n.ncol), "1", "1"}) << "\n"
                               << fields({"1", "0"}) << internal_array(ibound, "1", static_cast<std::size_t>(n.ncol))
                               << "    -999.0       0.0\n"
                               << "CONSTANT " << number(AQUIFER_HEAD) << "\n"
                               << "       1.0         1       1.0        SS         0\n";
    std::ofstream(d / "n.bcf") << fields({"0", "0"}) << " 0\nCONSTANT 1.0\nCONSTANT 100.0\nCONSTANT 100.0\n"
                               << "CONSTANT 0.1\nCONSTANT 100.0\n";
}

inline void write_channels(const std::filesystem::path& d, const Network& n) {
    const int junctions = n.reaches - n.head_reaches;
    std::ostringstream chf;
    chf << "BINARY TREE OF REACHES, HEAD REACHES FED, OUTLET HELD\n"
        << fields({std::to_string(n.segments), std::to_string(n.reaches), std::to_string(junctions), "3",
                   std::to_string(n.head_reaches), "0", "0", "0", "0", "0", "0", "0"})
        << fields({"0", "0", "0", "9.81", "0.0", "0", "1.0", "0", "0", "0", "0"});
    for (int r = 1; r <= n.reaches; ++r)
        chf << fields({std::to_string(r), std::to_string(n.first(r)), std::to_string(n.last(r))});
    for (int r = 1; r <= junctions; ++r)
        chf << fields({std::to_string(r), "3", std::to_string(n.last(2 * r)), std::to_string(n.last(2 * r + 1)),
                       std::to_string(n.first(r))});
    chf << fields({"0", "0", "0", "0", "0"});

    const auto size = static_cast<std::size_t>(n.segments);
    std::vector<double> type(size), slope(size), width(size), bed(size), bank(size), stage(size);
    std::vector<int> cell(size), ibound(size, 1);
    for (int r = 1; r <= n.reaches; ++r) {
        const int level = Network::level(r);
        for (int k = n.first(r); k <= n.last(r); ++k) {
            const auto i = static_cast<std::size_t>(k - 1);
            const int downstream = (n.last(r) - k) + SEGMENTS_PER_REACH * level;
            type[i] = Network::rectangle(r) ? 1.0 : 0.0;
            slope[i] = Network::rectangle(r) ? 0.0 : 1.5;
            width[i] = Network::width(r);
            bed[i] = OUTLET_BED + BED_DROP * downstream;
            bank[i] = bed[i] + 10.0;
            stage[i] = bed[i] + n.normal_depth(r);
            cell[i] = n.cell(k);
        }
    }
    ibound[static_cast<std::size_t>(n.last(1) - 1)] = -1;
    chf << internal_array(type, "1.0") << internal_array(slope, "1.0") << internal_array(slope, "1.0")
        << internal_array(width, "1.0") << internal_array(bed, "1.0") << "CONSTANT " << number(MANNING_N) << "\nCONSTANT 1.0E-6\n"
        << internal_array(bank, "1.0") << "CONSTANT 0.0\nCONSTANT 0.0\n"
        << internal_array(stage, "1.0") << "CONSTANT " << number(SEGMENT_LENGTH) << "\n"
        << internal_array(cell, "1");
    // Stress period 1: the point sources, the boundary array.
    chf << fields({std::to_string(n.head_reaches), "1", "0", "0"}) << internal_array(ibound, "1");
    for (int i = 1; i <= n.head_reaches; ++i)
        chf << fields({std::to_string(i), std::to_string(n.first(n.reaches - n.head_reaches + i)),
                       number(HEAD_REACH_INFLOW)});
    std::ofstream(d / "n.chf") << chf.str();
}

// The three model files of a tree of `tree_levels` levels in folder d.
inline void write_model(const std::filesystem::path& d, int tree_levels) {
    const Network n(tree_levels);
    write_aquifer(d, n);
    write_channels(d, n);
}

}  // namespace pelorin::bench::dendritic

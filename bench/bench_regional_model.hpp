#pragma once
// A regional aquifer written as model files, the way a user would set it up
// for a large model: a grid of 100 by 100 m cells in 5 layers of 20 m, a
// log-normal hydraulic conductivity (median 20 m/d, sigma of ln K 1.5,
// uncorrelated, fixed seed; vertical a tenth), a river along the first
// column of the top layer, wells in 1 percent of the cells (in layers 2 to
// 5) and recharge on the top layer. Two forms of it:
//   - transient: the top layer convertible (hydraulic conductivity, bottom
//     30, top 50, specific yield 0.1) with evapotranspiration, the others
//     confined; 2 stress periods of 30 days in 5 steps each, the wells
//     pumping half again as much in the second;
//   - steady: every layer confined (transmissivity), one steady step, no
//     evapotranspiration.
// The same files run with each solver: `<solver>.nam` names the shared
// package files and the solver's own file `m.<solver>`, all to the same
// head closure.
#include <cctype>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "bench_scratch.hpp"

namespace pelorin::bench {

struct RegionalModel {
    int ncol = 0, nrow = 0;
    bool transient = true;
    static constexpr int NLAY = 5;
    int cells() const { return ncol * nrow * NLAY; }
};

// The solvers the model files are written for, by their name-file keyword.
inline const char* const REGIONAL_SOLVERS[] = {"PG2", "PG5", "LMG"};

namespace regional_detail {

constexpr double CELL = 100.0;          // m, rows and columns
constexpr double THICKNESS = 20.0;      // m per layer
constexpr double TOP = 50.0, BOTTOM_1 = 30.0;
constexpr double START_HEAD = 45.0;
constexpr double RECHARGE = 3.0e-4;     // m/d
constexpr double WELL_RATE = -30.0;     // m3/d in the first period
constexpr double HCLOSE = 1.0e-4;

inline void write(const std::filesystem::path& file, const std::string& text) {
    std::ofstream out(file, std::ios::binary);
    out << text;
}

inline std::string array_of(const std::vector<double>& v, int ncol) { return internal_array(v, "1.0", static_cast<std::size_t>(ncol)); }

inline std::string constant(double v) { return "CONSTANT " + number(v) + "\n"; }

// ln K ~ N(ln 20, 1.5^2) per cell, column fastest, then row, then layer.
inline std::vector<double> conductivity(const RegionalModel& m) {
    std::mt19937_64 bits(20240611);
    std::normal_distribution<double> normal(0.0, 1.0);
    std::vector<double> k(static_cast<std::size_t>(m.cells()));
    for (double& v : k) v = 20.0 * std::exp(1.5 * normal(bits));
    return k;
}

inline std::vector<double> layer_of(const std::vector<double>& all, const RegionalModel& m, int layer, double factor) {
    const std::size_t per = static_cast<std::size_t>(m.ncol) * m.nrow;
    std::vector<double> v(all.begin() + static_cast<std::ptrdiff_t>(per * layer),
                          all.begin() + static_cast<std::ptrdiff_t>(per * (layer + 1)));
    for (double& x : v) x *= factor;
    return v;
}

inline std::string basic_file(const RegionalModel& m) {
    std::string t = "REGIONAL AQUIFER, " + std::to_string(m.ncol) + " COLUMNS, " + std::to_string(m.nrow) +
                    " ROWS, 5 LAYERS\n";
    t += m.transient ? "TRANSIENT, CONVERTIBLE TOP LAYER WITH EVAPOTRANSPIRATION\n" : "STEADY, ALL LAYERS CONFINED\n";
    t += fields({"5", std::to_string(m.nrow), std::to_string(m.ncol), m.transient ? "2" : "1", "4"});
    t += "\n";
    t += fields({"1", "0"});
    for (int l = 0; l < RegionalModel::NLAY; ++l) t += "CONSTANT 1\n";
    t += fields({"-999.0", "0.0"});
    for (int l = 0; l < RegionalModel::NLAY; ++l) t += constant(START_HEAD);
    if (m.transient) {
        t += fields({"30.0", "5", "1.0"});
        t += fields({"30.0", "5", "1.0"});
    } else {
        t += fields({"1.0", "1", "1.0"});
    }
    return t;
}

// Vertical leakance between layers l and l+1 from the vertical conductivity
// (a tenth of K) of the two half layers.
inline std::vector<double> leakance(const std::vector<double>& k, const RegionalModel& m, int l) {
    const std::vector<double> upper = layer_of(k, m, l, 0.1), lower = layer_of(k, m, l + 1, 0.1);
    std::vector<double> v(upper.size());
    for (std::size_t c = 0; c < v.size(); ++c)
        v[c] = 1.0 / (0.5 * THICKNESS / upper[c] + 0.5 * THICKNESS / lower[c]);
    return v;
}

inline std::string flow_file(const RegionalModel& m) {
    const std::vector<double> k = conductivity(m);
    std::string t = fields({m.transient ? "0" : "1", "0", "-999.0", "0", "0", "0", "0"});
    std::string codes;
    for (int l = 0; l < RegionalModel::NLAY; ++l) codes += m.transient && l == 0 ? " 3" : " 0";
    t += codes + "\n";
    t += constant(1.0) + constant(CELL) + constant(CELL);
    for (int l = 0; l < RegionalModel::NLAY; ++l) {
        const bool convertible = m.transient && l == 0;
        if (m.transient) t += constant(convertible ? 1.0e-4 : 2.0e-4);
        if (convertible) {
            t += array_of(layer_of(k, m, l, 1.0), m.ncol);
            t += constant(BOTTOM_1);
        } else {
            t += array_of(layer_of(k, m, l, THICKNESS), m.ncol);
        }
        if (l + 1 < RegionalModel::NLAY) t += array_of(leakance(k, m, l), m.ncol);
        if (convertible) t += constant(0.1) + constant(TOP);
    }
    return t;
}

// Wells in 1 percent of the cells, in layers 2 to 5 at cells drawn with a
// fixed seed; the second period's rates half again as large.
inline std::string well_file(const RegionalModel& m) {
    const int per_layer = m.ncol * m.nrow;
    const int wells = m.cells() / 100;
    std::mt19937_64 bits(77);
    std::uniform_int_distribution<int> cell(0, per_layer * (RegionalModel::NLAY - 1) - 1);
    std::vector<std::string> lines;
    for (int w = 0; w < wells; ++w) {
        const int c = cell(bits);
        const int layer = 2 + c / per_layer, row = 1 + (c % per_layer) / m.ncol, col = 1 + c % m.ncol;
        lines.push_back(fields({std::to_string(layer), std::to_string(row), std::to_string(col)}).substr(0, 30));
    }
    std::string t = fields({std::to_string(wells), "0", "0", "0", "1"});
    const int periods = m.transient ? 2 : 1;
    for (int p = 0; p < periods; ++p) {
        t += fields({std::to_string(wells)});
        const std::string rate = fields({number(WELL_RATE * (p == 0 ? 1.0 : 1.5))});
        for (const std::string& l : lines) t += l + rate;
    }
    return t;
}

// A reach in every row of the first column of the top layer.
inline std::string river_file(const RegionalModel& m) {
    std::string t = fields({std::to_string(m.nrow), "0", "0", "0", "1"});
    t += fields({std::to_string(m.nrow)});
    for (int r = 1; r <= m.nrow; ++r) t += fields({"1", std::to_string(r), "1", "40.0", "2000.0", "38.0"});
    if (m.transient) t += fields({"-1"});
    return t;
}

inline std::string recharge_file(const RegionalModel& m) {
    std::string t = fields({"1", "0"});
    t += fields({"0"}) + constant(RECHARGE);
    if (m.transient) t += fields({"-1"});
    return t;
}

inline std::string evapotranspiration_file(const RegionalModel&) {
    std::string t = fields({"1", "0"});
    t += fields({"0", "0", "0", "0"}) + constant(49.0) + constant(1.0e-3) + constant(6.0);
    t += fields({"-1", "-1", "-1", "-1"});
    return t;
}

inline std::string output_control(const RegionalModel& m) {
    const std::string last = m.transient ? "PERIOD 2 STEP 5\n" : "PERIOD 1 STEP 1\n";
    return "HEAD SAVE UNIT 50\n" + last + "  SAVE HEAD\n  PRINT BUDGET\n";
}

// The solvers' own files: at most 200 outer iterations of at most 100 inner
// ones, the head closure 1e-4.
inline std::string solver_file(const std::string& solver) {
    const std::string closure = number(HCLOSE);
    if (solver == "PG2") return fields({"200", "100", "1"}) + fields({closure, "1.0", "1.0", "0", "0", "1"});
    if (solver == "PG5")
        return fields({"200", "100", "0", "0", "0", "0", "0"}) + fields({closure, "3", "0", "1", "-3", "0", "0", "0"});
    return fields({"200", "100", "0", "0", "0", "0", "0"}) + fields({closure, "1.0E-6", "0.0", "0", "0", "0"}) +
           "0 0 0 0\n";
}

}  // namespace regional_detail

// Writes the model's files into `folder` (made when missing).
inline void write_regional_model(const RegionalModel& m, const std::filesystem::path& folder) {
    using namespace regional_detail;
    std::filesystem::create_directories(folder);
    write(folder / "m.bas", basic_file(m));
    write(folder / "m.bcf", flow_file(m));
    write(folder / "m.wel", well_file(m));
    write(folder / "m.riv", river_file(m));
    write(folder / "m.rch", recharge_file(m));
    if (m.transient) write(folder / "m.evt", evapotranspiration_file(m));
    write(folder / "m.oc", output_control(m));
    for (const char* solver : REGIONAL_SOLVERS) {
        std::string lower = solver;
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        write(folder / ("m." + lower), solver_file(solver));
        std::string nam = "LIST 6 " + lower + ".lst\nBAS 1 m.bas\nBCF 11 m.bcf\nWEL 13 m.wel\nRIV 14 m.riv\n"
                          "RCH 18 m.rch\nOC 12 m.oc\n";
        if (m.transient) nam += "EVT 22 m.evt\n";
        nam += std::string(solver) + " 19 m." + lower + "\nDATA(BINARY) 50 " + lower + ".hds\n";
        write(folder / (lower + ".nam"), nam);
    }
}

}  // namespace pelorin::bench

#pragma once
// Small models written as input files for the tests of the Newton-Raphson
// terms: a name file with the flow package and PCG4, whose define and read
// passes lay out the global system, the Newton storage and the flow
// package's base conductances.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "support/test_support.hpp"

namespace pelorin::test {

// Items right-aligned in fields of 10 columns.
inline std::string fields(const std::vector<std::string>& items) {
    std::string line;
    for (const std::string& v : items) line += std::string(v.size() < 10 ? 10 - v.size() : 0, ' ') + v;
    return line + "\n";
}

// An array read in free format with multiplier 1, printed not at all; each
// row of a layer array (`per_line` values) on a line of its own, since the
// readers read a layer array row by row.
inline std::string internal_array(const std::vector<double>& values, std::size_t per_line = 0) {
    std::string text = "INTERNAL 1.0 (FREE) -1";
    char item[32];
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (per_line == 0 ? i == 0 : i % per_line == 0) text += "\n";
        std::snprintf(item, sizeof item, " %.10g", values[i]);
        text += item;
    }
    return text + "\n";
}
inline std::string internal_array(const std::vector<int>& values, std::size_t per_line) {
    std::string text = "INTERNAL 1 (FREE) -1";
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i % per_line == 0) text += "\n";
        text += " " + std::to_string(values[i]);
    }
    return text + "\n";
}
inline std::string constant(double v) {
    char item[48];
    std::snprintf(item, sizeof item, "CONSTANT %.10g\n", v);
    return item;
}

// One steady stress period of one step. `bcf` is the whole flow-package
// file; ibound and heads hold every cell, layer by layer.
struct NewtonModel {
    int ncol = 1, nrow = 1, nlay = 1;
    std::vector<int> ibound;
    std::vector<double> heads;
    std::string bcf;
    int nr_flag = 1;
    std::string pg4_record1_tail = "       0.0       0.0         0         0";   // BFACT, RESRED, IDMPBOT, IBONO

    void write(const std::filesystem::path& dir) const {
        const int nrc = ncol * nrow;
        std::string bas = "NEWTON TEST MODEL\nWRITTEN BY THE TEST\n";
        bas += fields({std::to_string(nlay), std::to_string(nrow), std::to_string(ncol), "1", "4"});
        bas += "\n" + fields({"1", "0"});
        for (int k = 0; k < nlay; ++k)
            bas += internal_array(std::vector<int>(ibound.begin() + k * nrc, ibound.begin() + (k + 1) * nrc), ncol);
        bas += fields({"-999.0", "0.0"});
        for (int k = 0; k < nlay; ++k)
            bas += internal_array(std::vector<double>(heads.begin() + k * nrc, heads.begin() + (k + 1) * nrc), ncol);
        bas += fields({"1.0", "1", "1.0", "SS", "0"});
        write_text(dir / "n.bas", bas);
        write_text(dir / "n.bcf", bcf);
        write_text(dir / "n.pg4", fields({"50", "200", std::to_string(nr_flag)}).substr(0, 30) + pg4_record1_tail +
                                      "\n" + fields({"1.0E-6", "1", "5", "1.0E-9"}));
        write_text(dir / "n.oc", "PERIOD 1 STEP 1\n");
        write_text(dir / "n.nam",
                   "LIST 6 n.lst\nBAS 1 n.bas\nBCF 11 n.bcf\nOC 12 n.oc\nPG4 19 n.pg4\n");
    }
};

}  // namespace pelorin::test

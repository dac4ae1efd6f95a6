#pragma once
// Runs the program on a copy of a model folder of tests/models and reads
// back what a user looks at: the listing, the budget table, the saved
// layer arrays (heads) and the cell-by-cell records.
#include <filesystem>
#include <string>
#include <vector>

#include "support/test_support.hpp"

namespace pelorin::test {

// One change of a copied model file: the first occurrence of `from` becomes `to`.
struct FileEdit {
    std::string file;
    std::string from;
    std::string to;
};

// One layer-array record pair as the program saves it.
struct LayerRecord {
    int kstp = 0, kper = 0;
    float pertim = 0.0f, totim = 0.0f;
    std::string label;
    int ncol = 0, nrow = 0, layer = 0;
    std::vector<float> values;   // ncol x nrow, column fastest
};

// Rates of one budget term as the last volumetric budget table of a listing prints them.
struct BudgetRates {
    bool found = false;
    double in = 0.0, out = 0.0;
};

class ProgramModelRun {
public:
    // Copies the fixture folder (relative to the source tree) into a fresh
    // folder and applies the edits.
    explicit ProgramModelRun(const std::string& fixture, const std::vector<FileEdit>& edits = {});
    // Runs the program with start mode 3 on the name file.
    RunResult run(const std::string& name_file);

    // A file of the folder, line by line, each without trailing blanks.
    std::vector<std::string> lines(const std::string& file) const;
    // Every layer-array record of a file written without record markers (start modes 1 and 3).
    std::vector<LayerRecord> layer_records(const std::string& file) const;
    std::filesystem::path path(const std::string& file) const { return dir_ / file; }

private:
    TempDir dir_;
};

BudgetRates last_budget_rates(const std::vector<std::string>& listing, const std::string& label);

}  // namespace pelorin::test

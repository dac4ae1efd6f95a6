#pragma once
// Runs the program on a copy of a model folder of tests/models and reads
// back what a user looks at: the listing, the budget table, the saved
// layer arrays (heads) and the cell-by-cell records.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/flow_model_run.hpp"
#include "support/test_support.hpp"

namespace pelorin::test {

// One change of a copied model file: the first occurrence of `from` becomes `to`.
struct FileEdit {
    std::string file;
    std::string from;
    std::string to;
};

// The edits of `first`, then those of `more`.
inline std::vector<FileEdit> joined_edits(std::vector<FileEdit> first, const std::vector<FileEdit>& more) {
    first.insert(first.end(), more.begin(), more.end());
    return first;
}

// Rates of one budget term as the last volumetric budget table of a listing prints them.
struct BudgetRates {
    bool found = false;
    double in = 0.0, out = 0.0;
};

// Asks an in-process run for one zone over all `nodes` nodes, and for the
// nodal flux balance when `nodal_balance` is set (its file is then written
// at head-saving steps, so such a run saves no heads).
inline void ask_one_zone(SharedData& s, int nodes, bool nodal_balance) {
    s.ZONE_BUDGET_FLAG = 1;
    s.ZONE_COUNT = 1;
    s.ZONE_NUMBERS.assign(static_cast<std::size_t>(nodes), 1);
    for (auto* pairs : {&s.ZONE_PAIR_FLOWS, &s.ZONE_PAIR_FLOWS_H1, &s.ZONE_PAIR_FLOWS_H2, &s.ZONE_PAIR_FLOWS_VERT})
        pairs->assign(8, 0.0);
    if (!nodal_balance) return;
    s.NODAL_BALANCE_FLAG = 1;
    s.ALISTMB.assign(2 * static_cast<std::size_t>(nodes), 0.0f);
}

class ProgramModelRun {
public:
    // Copies the fixture folder (relative to the source tree) into a fresh
    // folder and applies the edits.
    explicit ProgramModelRun(const std::string& fixture, const std::vector<FileEdit>& edits = {});
    // Runs the program with the start mode (3: files without record
    // markers, 4: with them) on the name file.
    RunResult run(const std::string& name_file, const std::string& mode = "3");
    // The same run by the driver in this process, keeping the run's shared
    // data in `s` for inspection (the workspaces are released at the end
    // of a run; the accumulators outside them stay). The exit status is the
    // one the program would return.
    RunResult run_in_process(SharedData& s, const std::string& name_file, const std::string& mode = "3");

    // A file of the folder, line by line, each without trailing blanks.
    std::vector<std::string> lines(const std::string& file) const;
    // Every layer-array record of a file of the folder (start mode 3: no record markers).
    std::vector<LayerRecord> layer_records(const std::string& file) const { return read_layer_records(dir_ / file); }
    std::filesystem::path path(const std::string& file) const { return dir_ / file; }

private:
    TempDir dir_;
};

BudgetRates last_budget_rates(const std::vector<std::string>& listing, const std::string& label);

// The files of a run's folder that the run wrote with content, besides the
// listing and the run stamp (files of the fixture itself are left out): a
// run whose input was refused leaves none.
std::vector<std::string> written_output(const ProgramModelRun& run, const std::string& fixture,
                                        const std::string& listing);

// Runs the fixture with the edits on the name file and expects its input
// refused: exit status 1, the refusal line on the console and on the
// listing, and no output file with content besides `written_before`, the
// files of the stress periods run before the refused record.
void expect_refused(const std::string& fixture, const std::vector<FileEdit>& edits, const std::string& name_file,
                    const std::string& listing, const std::string& refusal,
                    const std::vector<std::string>& written_before = {});

}  // namespace pelorin::test

#include "support/listing_check.hpp"

namespace pelorin::test {

// The flow package's two entries open the budget table: "         STORAGE"
// then "   CONSTANT HEAD", consecutive.
::testing::AssertionResult flow_entries_lead(const BudgetTable& table);

}  // namespace pelorin::test

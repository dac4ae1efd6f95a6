#pragma once
// Runs a model folder of tests/models in-process: the naming and the basic
// model's definition from the name file, the driver's define and read
// passes, then, standing in for the driver's period loop, for every stress
// period the period input of the list packages that are on (wells, drains,
// rivers, general-head boundaries), and for every time step the advance,
// the dry-head reset, the outer iterations (HDIAG and RHS cleared, the flow
// package's formulation and then the list packages' terms, the solve, the
// saturation update), output control, the budgets of the flow package and
// the list packages in the driver's budget order, and the step output.
//
// The solve is the test-only direct solver of support/dense_reference by
// default: the cell system solved exactly in 8-byte arithmetic, an
// iteration ending when the largest head change of an active cell is below
// `closure`. With use_model_solver the model's solver (conjugate gradients
// when the name file names PG2, PCG4 or the multigrid package on the global
// system with the grid rows loaded first when it names PG4 or LMG, else the
// strongly implicit procedure) solves instead and decides closure.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "aquifer/bcf4.hpp"
#include "basic/shared_data.hpp"
#include "driver/packages.hpp"
#include "driver/run_state.hpp"
#include "support/test_support.hpp"

namespace pelorin::test {

class FlowModelRun {
public:
    // Copies the fixture folder (relative to the source tree) into a fresh
    // folder, lets `edit` change the copied files, and makes that folder the
    // working folder for the object's life.
    explicit FlowModelRun(const std::string& fixture,
                          const std::function<void(const std::filesystem::path&)>& edit = {});
    ~FlowModelRun();
    FlowModelRun(const FlowModelRun&) = delete;
    FlowModelRun& operator=(const FlowModelRun&) = delete;

    // Start-up with the command arguments (mode and name file), then the
    // define and read passes.
    void start(const std::vector<std::string>& args);
    // Every period and step. `after_step` runs after the step's budget and
    // output; `after_formulate` after every formulation (before the solve).
    void run(const std::function<void(FlowModelRun&)>& after_step = {});
    std::function<void(FlowModelRun&)> after_formulate;

    // Iteration control of the outer loop.
    int max_iterations = 200;
    int min_iterations = 1;
    double closure = 1e-11;
    bool use_model_solver = false;
    int last_iterations = 0;   // iterations of the latest step
    std::vector<double> last_changes;   // largest head change of each of its iterations

    // The budget entry of a label in the latest budget pass.
    const BudgetEntry& term(const std::string& label) const;
    std::vector<double> heads();   // HNEW of the subsurface cells
    std::vector<std::string> listing();
    std::filesystem::path path(const std::string& name) const { return dir_ / name; }

    SharedData s;
    Packages pk;
    Bcf4Package& p = pk.bcf4;
    RunState state;

private:
    void time_step();
    TempDir dir_;
    std::filesystem::path previous_;
};

// Replaces the first occurrence of `from` in a file by `to` (the fixture
// variants: a layer code, an option field, an array value).
void replace_in_file(const std::filesystem::path& file, const std::string& from, const std::string& to);

// ---------------------------------------------------------------- cell-by-cell files

// One cell-by-cell record as the budget writers lay it out.
struct CbbRecord {
    int kstp = 0, kper = 0;
    float pertim = 0.0f, totim = 0.0f;    // of a full header with times
    std::string label;
    int ncol = 0, nrow = 0, nlay = 0;     // nlay < 0: compact form
    std::size_t header_bytes = 0;
    int type = 0;                          // compact: 1 array, 2 list, 3 layer-indicator array, 4 layer 1
    float delt = 0.0f;
    std::vector<float> values;             // full array, compact type 1, or the one layer of types 3 and 4
    std::vector<int> indicator;            // compact type 3: the layer of each column and row
    std::vector<std::pair<int, float>> list;   // compact type 2: cell number, value
};

// One layer-array record pair (heads, drawdowns) as the program saves it.
struct LayerRecord {
    int kstp = 0, kper = 0;
    float pertim = 0.0f, totim = 0.0f;
    std::string label;
    int ncol = 0, nrow = 0, layer = 0;
    std::vector<float> values;   // ncol x nrow, column fastest
};

// Reads every record pair of a layer-array file written without record
// markers (start modes 1 and 3).
std::vector<LayerRecord> read_layer_records(const std::filesystem::path& file);

// Reads every record of a cell-by-cell file. framed: records between 4-byte
// length markers (start modes 2 and 4), else raw bytes (modes 1 and 3);
// times_in_header: the full header carries PERTIM and TOTIM (option 0).
std::vector<CbbRecord> read_cell_by_cell(const std::filesystem::path& file, bool framed, bool times_in_header);

// One layer-array record pair (heads, drawdowns) as the layer-array writer lays it out.
struct LayerArray {
    int kstp = 0, kper = 0;
    float pertim = 0.0f, totim = 0.0f;
    std::string label;
    int ncol = 0, nrow = 0, layer = 0;
    std::vector<float> values;
};
std::vector<LayerArray> read_layer_arrays(const std::filesystem::path& file, bool framed);

}  // namespace pelorin::test

#pragma once
// Small cell models for the tests of the cell-system solvers, and a bench
// that holds the shared data of a run the way the driver lays it out: the
// basic arrays reserved in X, the solver package's slices after them, the
// listing on unit 6 in a temporary file, the formulation refilled before
// every outer iteration.
#include <cstdint>
#include <string>
#include <vector>

#include "basic/shared_data.hpp"
#include "support/dense_reference.hpp"
#include "support/test_support.hpp"

namespace pelorin::test {

// A model as the flow package formulates it. Confined models have fixed
// conductances; an unconfined model scales its row and column conductances
// by the mean saturated thickness (head above a bottom of 0) of the two
// cells. Storage enters as HDIAG = -storage/DELT and RHS = -storage/DELT*HOLD,
// sources as RHS -= source. Conductances to inactive cells are 0, as the
// flow package leaves them.
struct CellModel {
    int ncol = 0, nrow = 0, nlay = 0;
    std::vector<std::int32_t> ibound;
    std::vector<double> start_head;
    std::vector<float> cond_row, cond_col, cond_vert;  // confined values or K x width / length
    std::vector<float> storage;                        // storage coefficient x area, per cell
    std::vector<float> source;                         // inflow per cell
    bool unconfined = false;
    int cells() const { return ncol * nrow * nlay; }
};

// 10 x 1 x 1: fixed heads 10 and 4 at the ends, recharge along the strip.
CellModel strip_model();
// 6 x 5 x 3: log-normal conductances (fixed seed), storage, two wells, a
// fixed-head column, two inactive cells.
CellModel block_model();
// 12 x 1 x 1 unconfined: fixed heads 10 and 6, recharge.
CellModel unconfined_strip_model();
// n x m x 1, every cell active, confined, with storage and one fixed cell.
CellModel plain_grid(int ncol, int nrow, int nlay);

class SolverBench {
public:
    explicit SolverBench(const CellModel& model);
    ~SolverBench();

    SharedData s;
    CellModel model;

    // Input file on |unit| with the given text, connected for reading.
    void input(int unit, const std::string& text);
    // After the package's define step: allocates X and sets the start heads.
    void allocate();
    // The formulation of the current outer iteration.
    void formulate();
    // The cell equations as just formulated, for the dense reference.
    CellSystem system() const;
    // Solves the formulation's equations densely; for an unconfined model
    // iterates the formulation to a fixed point.
    std::vector<double> reference();
    std::vector<double> heads();
    // Listing lines written so far.
    std::vector<std::string> listing();

    // Runs one time step as the driver does: HOLD := HNEW, then outer
    // iterations up to MXITER, each formulating and calling |solve|, until
    // CONVERGED_FLAG is not 0. Returns the number of calls.
    template <class Solve>
    int run_step(int kper, int kstp, double delt, Solve solve) {
        s.KPER = kper;
        s.KSTP = kstp;
        s.DELT = delt;
        begin_step();
        int calls = 0;
        for (s.KITER = 1; s.KITER <= s.MXITER; ++s.KITER) {
            formulate();
            solve();
            ++calls;
            if (s.CONVERGED_FLAG != 0) break;
        }
        return calls;
    }

    // HOLD := HNEW, as the basic model's advance does.
    void begin_step();

private:
    TempDir dir_;
    std::string listing_path_;
};

// Largest |a - b| over the cells.
double max_difference(const std::vector<double>& a, const std::vector<double>& b);
// Index of the first line that starts with |prefix|, -1 when none.
int find_line(const std::vector<std::string>& lines, const std::string& prefix, int from = 0);
int count_lines(const std::vector<std::string>& lines, const std::string& prefix);

}  // namespace pelorin::test

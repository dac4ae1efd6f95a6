#pragma once
// A bench for the tests of the conjugate-gradient and direct cell solvers:
// the shared data of one of the small solver models laid out as the driver
// lays it out (the basic arrays reserved in X, the solver package's slices
// after them), the listing on unit 6 in a temporary file, input files on
// their units, and the time steps run as the driver runs them.
#include <cstdint>
#include <string>
#include <vector>

#include "basic/shared_data.hpp"
#include "support/dense_reference.hpp"
#include "support/solver_models.hpp"
#include "support/test_support.hpp"

namespace pelorin::test {

// n x m x l, every cell active, conductances 3 along rows, 2 along columns
// and 1 between layers, storage 0.1, start heads 5 + 0.1 x (cell index), an
// inflow of 1.5 at the middle cell.
CellModel plain_grid(int ncol, int nrow, int nlay);
// Makes a cell inactive and cuts its conductances, as the flow package
// leaves them.
void make_inactive(CellModel& m, int layer, int row, int column);

class SolverBench {
public:
    explicit SolverBench(const CellModel& model);
    ~SolverBench();

    SharedData s;
    CellModel model;  // its start heads are the heads at the start of the step

    // Input file on |unit| with the given text, connected for reading.
    void input(int unit, const std::string& text);
    // After the package's define step: allocates X and loads the model.
    void allocate();
    // The start of a time step: the current heads become the model's start
    // heads (the heads of HOLD in the storage term).
    void begin_step();
    // The formulation of the current outer iteration into the shared data.
    void formulate();
    // The cell equations as they stand in the shared data now.
    CellSystem system();
    // The dense reference solution of the step (for an unconfined model the
    // fixed point of the formulation).
    std::vector<double> reference() const;
    std::vector<double> heads();
    // Listing lines written so far.
    std::vector<std::string> listing();

    // Runs one time step as the driver does: begin_step, then outer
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

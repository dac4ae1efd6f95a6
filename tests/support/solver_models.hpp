#pragma once
// Small models of the seven-point cell equations for the solver tests: the
// grid, its conductances (or, for an unconfined layer, the rule that forms
// them from the heads), a storage term, sources and fixed heads; the shared
// data of a run laid out for them; the outer-iteration loop as the driver
// runs it; the dense reference solution and the volumetric budget of a set
// of heads.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "basic/shared_data.hpp"
#include "support/dense_reference.hpp"

namespace pelorin::test {

struct CellModel {
    std::string name;
    int ncol = 0, nrow = 0, nlay = 0;
    // Per cell, column fastest, then row, then layer.
    std::vector<std::int32_t> ibound;    // < 0 fixed head, 0 inactive, > 0 active
    std::vector<double> start_head;      // heads at the start of the step (HOLD)
    std::vector<float> cond_row, cond_col, cond_vert;  // to the next column, row, layer
    std::vector<float> storage;          // storage coefficient x area / DELT; empty: steady
    std::vector<float> source;           // inflow (recharge > 0, pumping < 0); empty: none
    // Unconfined: when hydraulic_k is not empty the horizontal conductances
    // are formed from the heads at every formulation: transmissivity
    // K x max(h - bottom, 0), harmonic mean between neighbours, times
    // delc/delr along rows and delr/delc along columns.
    std::vector<float> hydraulic_k, bottom;
    float delr = 1.0f, delc = 1.0f;

    int cells() const { return ncol * nrow * nlay; }
    int index(int layer, int row, int column) const {  // 0-based cell of 1-based indices
        return ((layer - 1) * nrow + (row - 1)) * ncol + column - 1;
    }
};

// A confined model with every conductance equal to `cond` (0 at the grid
// edges), every cell active, start heads `head`, no storage and no sources.
CellModel uniform_model(const std::string& name, int ncol, int nrow, int nlay, float cond,
                        double head);

// 10 x 1 x 1 strip between fixed heads 10 (column 1) and 1 (column 10),
// conductance 1: the heads are the line 11 - column.
CellModel strip_model();
// 7 x 6 x 3 heterogeneous block (log-normal conductances of a fixed seed)
// with fixed heads at both ends, one inactive cell, recharge, a well and a
// storage term (one transient step); other sizes (at least 2 x 2 x 3) keep
// the inactive cell and the well near the middle of layers 2 and 3.
CellModel heterogeneous_block_model(int ncol = 7, int nrow = 6, int nlay = 3);
// 12 x 3 x 1 unconfined strip between fixed heads with recharge: the
// conductances follow the saturated thickness.
CellModel unconfined_strip_model();

// Sets the grid of the model in s and reserves HNEW, HOLD, IBOUND, the three
// conductance arrays, HDIAG and RHS in X (call before the solver's define).
void define_model_grid(SharedData& s, const CellModel& m);
// Allocates X with X_NEXT_FREE + 10 zeroed elements, as the driver does
// after the define pass, and loads IBOUND, HNEW and HOLD.
void load_model(SharedData& s, const CellModel& m);

// The cell equations of the model at the given heads, as a flow package
// formulates them: conductances, HDIAG = -storage, RHS = -storage x HOLD -
// source. Conductances to inactive cells are 0.
CellSystem model_system(const CellModel& m, const std::vector<double>& heads);
// The same into the shared data, at the heads of HNEW.
void formulate_model(SharedData& s, const CellModel& m);

// The driver's outer iterations of one time step: for KITER = 1..MXITER
// formulate, then solve, ending when CONVERGED_FLAG is not 0. Returns the
// number of iterations run.
int run_outer_iterations(SharedData& s, const CellModel& m,
                         const std::function<void(SharedData&)>& solve);

std::vector<double> model_heads(SharedData& s);  // HNEW of the cells

// The dense reference solution; for unconfined models repeated with the
// conductances of the last heads until the heads change by less than 1e-12.
std::vector<double> reference_heads(const CellModel& m);

// Volumetric budget of a set of heads: constant-head flows, storage and
// sources, each face or cell flow counted as in when positive.
struct Budget {
    double in = 0.0, out = 0.0;
    double percent_discrepancy() const { return 100.0 * (in - out) / ((in + out) / 2.0); }
};
Budget volumetric_budget(const CellModel& m, const std::vector<double>& heads);

}  // namespace pelorin::test

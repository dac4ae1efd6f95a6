#pragma once
// Strongly implicit procedure: solves the seven-point cell equations that the
// flow packages leave in HDIAG and RHS. Each outer iteration forms one
// approximate factorisation of the cell system, modified by an iteration
// parameter that cycles through a small set, solves once for the head change
// of every active cell and adds it to HNEW. The sweep alternates its
// direction from one outer iteration to the next. The parameters come from a
// seed given in the input or from seeds computed from the conductances at the
// first solve of the run.
#include "basic/shared_data.hpp"

namespace pelorin {

struct Sip1Package {
    int unit = 0;                  // input file, slot SIP
    int SIP_PARAMETER_COUNT = 0;   // number of iteration parameters, at least 2
    int SIP_PARAMETER_SOURCE = 0;  // 0: parameters from WSEED; else from the model at the first solve
    float WSEED = 0.0f;            // seed of the input, used while it is read
    int SIP_PRINT_INTERVAL = 0;    // head-change table every this many time steps
    // 1-based starts in X
    int SIP_UPPER_COLUMN_AT = 1;   // factor coefficient toward the next column
    int SIP_UPPER_ROW_AT = 1;      // toward the next row of the current sweep
    int SIP_UPPER_LAYER_AT = 1;    // toward the next layer of the current sweep
    int SIP_CHANGE_AT = 1;         // forward-substitution value, then the head change
    int SIP_PARAMETERS_AT = 1;     // the iteration parameters
};

// Define: banner, first record (MXITER, parameter count), reservation of the
// work arrays, ITER_MAX_HEAD_CHANGE and ITER_MAX_CHANGE_CELL in X. A MXITER
// below 1 or a parameter count below 2 stops the run with a message.
void SIP1_ALLOCATE(SharedData& s, Sip1Package& p);
// Read: second record (acceleration, HCLOSE, parameter source, seed, print
// interval), its echo and, with source 0, the parameters from the seed.
void SIP1_READ_STATIC(SharedData& s, Sip1Package& p);
// One outer iteration: new heads of the active cells, the largest change as
// entry KITER, CONVERGED_FLAG (1 converged, 0 not, 2 a change that is not
// finite) and, at the end of the step, the step report. A zero pivot stops
// the run naming the cell.
void SIP1_SOLVE(SharedData& s, Sip1Package& p);

}  // namespace pelorin

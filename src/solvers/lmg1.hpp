#pragma once
// LMG1: the earlier version of the multigrid solution package, kept as
// available operations beside the SAMG package that serves the LMG keyword:
// its define and read steps (storage factors read from the file, a damping
// choice), its solve, which hands the system to a library entry that reports
// that no solver is present and stops the run, and the adaptive damping
// rules of both versions. No phase of a run calls these routines.
#include <cstdint>

#include "basic/shared_data.hpp"
#include "solvers/samg.hpp"

namespace pelorin {

struct Lmg1Package {
    SamgPackage amg;          // storage, sizes, cycle limit, closure, damping words, print level
    float STOR1 = 0.0f, STOR2 = 0.0f, STOR3 = 0.0f;  // storage factors of ASTIF/JA, IA/U/FRHS, IG
    int IERR = 0;             // error code of the library entry of this version
    // Settings of the latest solve for the library entry.
    int UNKNOWNS = 0;
    int PRINT_WORD = 0;
    double STOPPING_VALUE = 0.0;
    int CYCLE_WORD = 0;
    int ERROR_FILE_UNIT = -1; // "lmg_err.tmp" while a solve has it open
};

// Define pass: banner, records 1 and 2 with their echo, the sizes from the
// storage factors (IA at least N+1), NR_A, the slices in X and the
// Newton-Raphson options. MXITER and AMG_MAX_CYCLES below 1 stop the run.
void LMG1_ALLOCATE(SharedData& s, Lmg1Package& p);
// Read pass: HCLOSE, the damping choice from DAMP (record 3 with DAMP -2),
// the echo, and 10 added to the print level.
void LMG1_READ_STATIC(SharedData& s, Lmg1Package& p);
// The solve of this version: scaling (rows with a negative diagonal negated),
// the library settings, the error file, and the call of LMG_NOT_AVAILABLE,
// which stops the run.
void LMG1_SOLVE(SharedData& s, Lmg1Package& p);

// The library entry of this version, with the argument list of its callers:
// writes "*** LMG SOLVER NOT AVAILABLE ***" and "USE ANOTHER SOLVER" on the
// console and stops the run. (The entry's sixteenth argument, the output
// code, names a unit that may be one of the run's input files; the two lines
// go to the console instead.)
[[noreturn]] void LMG_NOT_AVAILABLE(View<double> a, View<std::int32_t> ia, View<std::int32_t> ja, DoubleView u,
                                    DoubleView f, View<std::int32_t> ig, int nda, int ndia, int ndja, int ndu,
                                    int ndf, int ndig, int nnu, int matrix, int iswtch, int iout, int iprint,
                                    int levelx, int ifirst, int ncyc, double eps, int madapt, int nrd, int nsolco,
                                    int nru, double ecg1, double ecg2, double ewt2, int nwt, int ntr, int& ierr);

// First argument := 0, the twenty others := 1.
void LMG1_RESET_OFFSETS(int& a0, int& a1, int& a2, int& a3, int& a4, int& a5, int& a6, int& a7, int& a8,
                        int& a9, int& a10, int& a11, int& a12, int& a13, int& a14, int& a15, int& a16, int& a17,
                        int& a18, int& a19, int& a20);

// Cooley's damping: from the largest change c of iteration k and the factor
// w of the previous call, the new factor w; each routine remembers its
// previous change for the run.
void LMG1_COOLEY_DAMPING(double& w, float c, int k);
void SAMG_COOLEY_DAMPING(double& w, float c, int k);

// Residual-reduction damping: r in: sum of squared residuals, out: its
// square root; w (8-byte) and d (4-byte) the damping, in and out; u and l
// the bounds of the new factor; k the iteration. Each routine remembers the
// residual norms of the two previous iterations, the previous factor and a
// generator seed, set afresh at k = 1.
void LMG1_RESIDUAL_DAMPING(double& r, double& w, float& d, float u, float l, int k);
void SAMG_RESIDUAL_DAMPING(double& r, double& w, float& d, float u, float l, int k);

}  // namespace pelorin

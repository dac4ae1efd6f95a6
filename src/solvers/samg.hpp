#pragma once
// SAMG: the algebraic multigrid solution package (name-file keyword LMG,
// slot LMG). It solves the global sparse system of all nodes at every
// outer iteration with the algebraic multigrid back end (amg_backend.hpp):
// the package reads its file, sizes and reserves the storage in which the
// library works, and at every solve scales the rows, copies the pattern,
// hands the block of rows of the iteration to the library, takes its answer
// back into HNEW, tests its error code, and runs the change scan, the
// convergence flag and the step report. Closure of the outer iterations is
// decided by the head changes against HCLOSE; EPS and AMG_MAX_CYCLES bound
// the library's work within one call.
//
// Storage. NR_A (the library's ASTIF) is allocated by the define step; in X
// follow NR_RHS (FRHS), AMG_U, AMG_IA, AMG_JA and AMG_IG, sized by the
// factor 1.11 from the grid and the node count and never below what the
// pattern needs: AMG_IA holds at least N+1 row starts, and when the built
// pattern has more entries than the slice of AMG_JA, the columns go to the
// package's own storage sized from the pattern (NR_A is sized from the
// pattern by the pattern builder).
#include <array>
#include <cstdint>
#include <vector>

#include "basic/shared_data.hpp"
#include "solvers/amg_backend.hpp"

namespace pelorin {

struct SamgPackage {
    int unit = 0;                     // input file, slot LMG

    // Settings of records 1 to 3 and what the package keeps for the library.
    int AMG_MAX_CYCLES = 0;           // library cycles per call, at least 1
    float AMG_CLOSURE = 0.0f;         // head-change closure, copied into HCLOSE
    double EPS = 0.0;                 // relative residual at which the library stops
    double CHKTOL = 0.0;              // tolerance of the library's matrix check (kept)
    int LIBRARY_ITEM_4 = 0, LIBRARY_ITEM_4_COPY = 0, LIBRARY_ITEM_5 = 0;  // kept for the library
    int PRINT_ITEM = 0;               // record 2 item 6 as read
    int AMG_PRINT_LEVEL = 0;          // |item 6| + 100, + 10 after the read step
    int NR_FLAG_COPY = 0;
    int GRID_CELL_COUNT = 0;
    int AMG_CYCLE_DIGITS = 0;         // decimal digits of AMG_MAX_CYCLES
    std::array<int, 4> RECORD3{};     // echoed only
    int ICG = 0;                      // CG correction: always 0 here
    float DAMP = 1.0f;
    int DAMP_METHOD = 0;
    float DAMP_MAX = 0.0f, DAMP_MIN = 0.0f;
    int IERR = 0;                     // error code of the latest library call
    std::array<int, 4> CONTROL_WORDS{};
    static constexpr int OUTPUT_CODE = 10;

    // Sizes (AMG_ASTIF_SIZE and AMG_U_SIZE are in the shared data) and the
    // 1-based starts of the slices in X.
    int AMG_IA_SIZE = 0, AMG_IG_SIZE = 0;
    int AMG_U_AT = 1, AMG_IA_AT = 1, AMG_JA_AT = 1, AMG_IG_AT = 1;
    // The columns of a pattern larger than the slice of AMG_JA.
    std::vector<std::int32_t> AMG_JA_OWN;

    AmgResult last_solve;             // statistics of the latest library call
    // The library's matrix and set-up, kept from solve to solve: those of
    // the flow iterations, and those of the surface rows that the surface
    // iterations of a decoupled run solve in between.
    AmgHierarchy hierarchy, surface_hierarchy;
    SolveCounts counts;               // over the run

    DoubleView AMG_U(SharedData& s) const;
    View<std::int32_t> AMG_IA(SharedData& s) const;
    View<std::int32_t> AMG_JA(SharedData& s);  // the slice in X, or the own storage
};

// Define pass: banner, the file, records 1 and 2 with their echo, the
// sizes, NR_A, the slices in X and the Newton-Raphson options. MXITER and
// AMG_MAX_CYCLES below 1 stop the run; IBONO is set to 0 (the package solves
// the full system), with a line on the listing when it was read as non-zero.
void SAMG_ALLOCATE(SharedData& s, SamgPackage& p);
// Read pass: HCLOSE := AMG_CLOSURE, the damping words, record 3 and the echo.
void SAMG_READ_STATIC(SharedData& s, SamgPackage& p);
// One outer iteration (or decoupled surface iteration) over the rows
// NR_FIRST_ROW..NR_LAST_ROW, after the loading of the global system:
// HPREV := HNEW there, row scaling, the library's solve into HNEW, NR_A
// cleared (the library's matrix and set-up are kept from solve to solve, by
// the rule of setup_reuse.hpp), LINEAR_SOLVE_CLOSED (1 when the library's solve converged), the
// change scan, CONVERGED_FLAG (closing only with the solve closed),
// LAST_MAX_HEAD_CHANGE and the step report. An IERR above 0 writes its two lines and stops the run with
// HNEW unchanged.
void SAMG_SOLVE(SharedData& s, SamgPackage& p);

// The library entry of the transport solution: rows 1..rows of a system
// whose row starts and columns count from 1, solved from the guess in u
// into u; ierr as amg_solve gives it.
void SAMG_LIBRARY_ENTRY_B(View<const double> a, View<const std::int32_t> ia, View<const std::int32_t> ja,
                          DoubleView u, DoubleView rhs, int rows, int max_cycles, double eps, int& ierr);

// ---------------------------------------------------------------- pieces shared with the older interface

// The storage sizes from the grid, N and the three storage factors (4-byte
// reals): E off-diagonal entries of the seven-point stencil, ASTIF = int(f1
// (E+N) + 5N), IA = int(f2 N), IG = int(f3 N), U = IA (+ N with ICG 1). ASTIF
// is at least E+N and IA at least N+1, the entries and row starts of the
// grid pattern.
struct AmgStorageSizes {
    int astif = 0, ia = 0, ig = 0, u = 0;
};
AmgStorageSizes amg_storage_sizes(int ncol, int nrow, int nlay, int n, float f1, float f2, float f3, int icg);

// With the sizes in place: NR_A with AMG_ASTIF_SIZE entries, the slices of
// NR_RHS, AMG_U, AMG_IA, AMG_JA and AMG_IG in X, and, unless PCG4 is on, the
// Newton-Raphson options and slices. Returns the elements of X used.
int amg_reserve_storage(SharedData& s, SamgPackage& p, const AmgStorageSizes& z);
// Start of a solve over NR_FIRST_ROW..NR_LAST_ROW: HPREV and AMG_U := HNEW,
// CONVERGED_FLAG := 0.
void amg_begin_solve(SharedData& s, SamgPackage& p);
// Row starts and columns of the rows of the solve into AMG_IA and AMG_JA
// (positions of the whole system), AMG_JA in the package's own storage when
// the pattern is larger than its slice.
void amg_copy_pattern(SharedData& s, SamgPackage& p);
// The heading of the read step's echo: the calls, the cycles and the
// closure criterion.
void amg_write_read_echo(const SharedData& s, const SamgPackage& p);

// Decimal digits of a cycle count of 1 or more.
int amg_cycle_digits(int cycles);

// The row scaling before the library's turn, rows first..last. A held row
// (IBOUND at most 0, or a diagonal of magnitude 1e19 or more) becomes an
// identity row whose right-hand side is its value rhs/d (the present head
// where d is 0 or that is not finite); a row with a negative diagonal is
// negated with its right-hand side; any other row keeps its entries. An
// active row with a zero diagonal writes a line naming the node on `list`
// and stops the run.
void amg_scale_rows(View<double> a, View<const std::int32_t> ia, DoubleView rhs,
                    View<const std::int32_t> ibound, DoubleView hnew, int first, int last, int list);

}  // namespace pelorin

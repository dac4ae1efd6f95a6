/*
 * Reads the options of the algebraic multigrid solver, reserves its storage, settles the damping
 * method and hands the global sparse system to the multigrid call, which in this build prints a
 * message and stops the run. LMG1_ALLOCATE has to come first: LMG1_READ_STATIC reads on from the
 * same input unit, and LMG1_SOLVE works in the reserved slices. The damping rules stand apart from
 * that path and keep their history between calls at namespace scope.
 */
#include "solvers/lmg1.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>

#include "basic/slots.hpp"
#include "newton/global_system.hpp"
#include "newton/nr_options.hpp"
#include "solvers/cell_solver_common.hpp"
#include "utilities/opener.hpp"
#include "utilities/stop.hpp"

namespace pelorin {

namespace {

void write_banner(int list) {
    solver_blank_line(list);
    solver_write(list, "(1X,'LMG -- ALGEBRAIC MULTI-GRID SOLUTION PACKAGE',', VERSION 1.1, 07/25/2001')");
}

void read_first_record(SharedData& s, Lmg1Package& p) {
    std::int32_t icg = 0, nr_flag = 0, idmpbot = 0;
    float bfact = 0.0f, resred = 0.0f;
    solver_read_record(p.amg.unit, s.FREE_FORMAT_FLAG, "(3F10.0,2I10,2F10.0,I10)", p.STOR1, p.STOR2, p.STOR3, icg,
                       nr_flag, bfact, resred, idmpbot);
    // Values other than 0 and 1 become 0, because ICG is later multiplied into CYCLE_WORD and also
    // enters the storage sizes.
    p.amg.ICG = icg == 0 || icg == 1 ? icg : 0;
    s.NR_FLAG = nr_flag;
    s.BFACT = bfact;
    s.RESRED = resred;
    s.IDMPBOT = idmpbot;
    // This record has no item for IBONO, so it is set here rather than left at an earlier value.
    s.IBONO = 0;
    const int list = s.LIST_UNIT;
    solver_write(list, "(1X,'STORAGE FACTOR FOR (ASTIF) AND (JA)= ',F6.3)", p.STOR1);
    solver_write(list, "(1X,'STORAGE FACTOR FOR (IA), (U), AND (F)= ',F6.3)", p.STOR2);
    solver_write(list, "(1X,'STORAGE FACTOR FOR (IG)= ',F6.3)", p.STOR3);
}

void read_second_record(SharedData& s, Lmg1Package& p) {
    std::int32_t mxiter = 0, cycles = 0, level = 0;
    float closure = 0.0f, damp = 0.0f;
    solver_read_record(p.amg.unit, s.FREE_FORMAT_FLAG, "(2I10,2F10.0,I10)", mxiter, cycles, closure, damp, level);
    s.MXITER = mxiter;
    p.amg.AMG_MAX_CYCLES = cycles;
    p.amg.AMG_CLOSURE = closure;
    p.amg.DAMP = damp;
    p.amg.AMG_PRINT_LEVEL = level;
    // The shared copy keeps the level as read, while LMG1_READ_STATIC later adds 10 to the
    // package's copy. The step report compares the shared one with 3.
    s.SOLVER_PRINT_INDEX = level;
    if (mxiter < 1)
        stop_below_minimum(s, p.amg.unit, "LMG", "MAXIMUM NUMBER OF CALLS TO AMG ROUTINE (MXITER)", mxiter, 1);
    if (cycles < 1)
        stop_below_minimum(s, p.amg.unit, "LMG", "MAXIMUM NUMBER OF CYCLES PER CALL (AMG_MAX_CYCLES)", cycles, 1);
}

void write_damping_echo(int list, const SamgPackage& a) {
    if (a.ICG == 1)
        solver_write(list, "(1X,30X,'CG-CORRECTION IS ACTIVE: ICG =',I9)", 1);
    else
        solver_write(list, "(1X,26X,'CG-CORRECTION IS NOT ACTIVE: ICG =',I9)", a.ICG);
    if (a.DAMP_METHOD == -1) {
        solver_write(list, "(1X,20X,'ADAPTIVE DAMPING USING COOLEY''S METHOD =',I9)", -1);
    } else if (a.DAMP_METHOD == -2) {
        solver_write(list, "(1X,10X,'ADAPTIVE DAMPING USING RESIDUAL REDUCTION',' METHOD =',I9)", -2);
        solver_write(list, "(1X,37X,'MAXIMUM VALUE OF DAMP =',E15.5)", a.DAMP_MAX);
        solver_write(list, "(1X,37X,'MINIMUM VALUE OF DAMP =',E15.5)", a.DAMP_MIN);
    } else {
        solver_write(list, "(1X,41X,'DAMPING PARAMETER =',E15.5)", a.DAMP);
    }
}

// Expects the level as read, before LMG1_READ_STATIC raises it by 10; a level outside 0 to 3
// prints nothing.
void write_print_level_echo(int list, int level) {
    if (level == 0) {
        solver_write(list, "(1X,24X,'PRINTING FROM SOLVER IS SUPPRESSED =',I9)", level);
        return;
    }
    if (level < 1 || level > 3) return;
    solver_write(list, "(1X,28X,'PRINTING FROM SOLVER INCLUDES:')");
    if (level == 1)
        solver_write(list, "(25X,'RESIDUALS BEFORE AND AFTER CYCLING =',I9)", level);
    else if (level == 2)
        solver_write(list, "(2X,'RESIDUALS BEFORE AND AFTER CYCLING, CP-TIMES,',' AND STORAGE =',I9)", level);
    else
        solver_write(list, "('MESSAGES, RESIDUALS AFTER EACH CYCLE, CP-TIMES,',' AND STORAGE =',I9)", level);
}

// The remembered values of the damping rules, one set per routine.
struct CooleyMemory {
    float P = 0.0f;
};
// R1 is the residual of the last call and R2 the one before it; D1 is the value d had on entry to
// the last call, and G is the state of the pseudo-random sequence.
struct ResidualMemory {
    double R1 = 0.0, R2 = 0.0;
    float D1 = 0.0f;
    int G = 1;
};

// On entry w is the factor last applied, on return the new one. The ratio s compares the change c
// with the previous change scaled by w, so for k above 1 both divisors must be nonzero. Previous
// change 2, w 1 and c -1 give s = -0.5 and w = 2.5/3.5, about 0.71; c -4 gives s = -2 and w =
// 0.25. A change that keeps its sign gives 1, and the two branches meet at 0.5 for s = -1.
void cooley_damping(CooleyMemory& m, double& w, float c, int k) {
    float s = 1.0f;
    if (k > 1) s = static_cast<float>(static_cast<double>(c) / w / static_cast<double>(m.P));
    w = s >= -1.0f ? (3.0f + s) / (3.0f + std::fabs(s)) : 0.5f / std::fabs(s);
    m.P = c;
}

enum class ResidualRule { Samg, Lmg1 };

void residual_damping(ResidualMemory& m, ResidualRule rule, double& r, double& w, float& d, float u, float l,
                      int k) {
    // The caller passes the square and gets the root back in r, so r must be set afresh before
    // each call.
    r = std::sqrt(r);
    if (k == 1) {
        // No older residual exists yet, so a larger one is made up: r = 4 gives 9, and a second
        // residual of 4 is then not taken for stagnation.
        m.R2 = 2.0 * r + 1.0;
        m.D1 = d;
        m.G = 1;
        d = static_cast<float>(w);
        m.R1 = r;
        return;
    }
    // Relative reduction since the last call per unit of damping: from 10 to 4 with w = 1 gives q
    // = 0.6, which becomes the factor within the limits. From 10 to 9 gives q = 0.1 and 0.075/0.65
    // + l, about 0.115 above l. The lower branch only sees q up to 0.5, so its divisor stays at
    // 0.25 or more.
    const auto q = static_cast<float>(((m.R1 - r) / m.R1) / w);
    float v = 0.0f;
    if (q > 0.5f)
        v = rule == ResidualRule::Samg ? q : std::max(l, q);
    else
        v = 0.075f / (0.75f - q) + l;
    v = std::min(v, u);
    // Compares with the residual two calls back, so a residual that alternates between two values
    // also counts as stagnant.
    const bool stagnant = std::fabs((m.R2 - r) / m.R2) < 0.1;
    if (stagnant) {
        if (rule == ResidualRule::Samg && std::fabs(v - m.D1) / m.D1 < 0.01f) {
            // A pseudo-random factor replaces one that is repeating. From G = 1 the state becomes
            // 1389 and the factor about 0.343; restarting G at k = 1 makes the sequence
            // repeatable.
            m.G = (106 * m.G + 1283) % 6075;
            v = 1.5f * (static_cast<float>(m.G) / 6075.0f) + 0.0001f;
        } else if (rule == ResidualRule::Lmg1 && v - m.D1 < 0.01f) {
            m.G = (9301 * m.G + 49297) % 233280;
            v = 1.5f * (static_cast<float>(m.G) / 233280.0f);
        }
    }
    w = v;
    // The shift order matters: D1 takes d, and R2 takes R1, before each source is overwritten.
    m.D1 = d;
    m.R2 = m.R1;
    d = v;
    m.R1 = r;
}

// Separate sets keep the LMG1 and SAMG routines from disturbing each other's history.
CooleyMemory lmg1_cooley, samg_cooley;
ResidualMemory lmg1_residual, samg_residual;

}  // namespace

void LMG1_ALLOCATE(SharedData& s, Lmg1Package& p) {
    SamgPackage& a = p.amg;
    a.unit = s.iunit(slots::LMG);
    const int list = s.LIST_UNIT;
    write_banner(list);
    if (!fio::is_connected(a.unit))
        UTIL_OPEN_FILE(s, "ALGEBRIC MULTI-GRID SOLVER (LMG) PACKAGE INPUT ", "LMG", 1, 1, a.unit);
    read_first_record(s, p);
    read_second_record(s, p);
    solver_write(list, "('0')");
    solver_empty_line(list);
    solver_write(list, "(37X,'SOLUTION BY ALGEBRIC MULTI-GRID SOLVER')");
    solver_write(list, "(37X,43('-'))");
    solver_write(list, "('0',18X,'MAXIMUM NUMBER OF CALLS TO AMG ROUTINE =',I9)", s.MXITER);
    solver_write(list, "(1X,16X,'MAXIMUM NUMBER OF CYCLES PER CALL TO AMG =',I9)", a.AMG_MAX_CYCLES);
    solver_write(list, "(1X,23X,'HEAD CHANGE CRITERION FOR CLOSURE =',E15.5)", a.AMG_CLOSURE);

    // The sizes depend on the storage factors and ICG, so both must be final before this point.
    const AmgStorageSizes z =
        amg_storage_sizes(s.NCOL, s.NROW, s.NLAY, s.TOTAL_NODE_COUNT, p.STOR1, p.STOR2, p.STOR3, a.ICG);
    const int used = amg_reserve_storage(s, p.amg, z);
    solver_write(list, "(1X,I9,' ELEMENTS IN X ARRAY ARE USED BY LMG')", used);
    solver_write(list, "(' SPACE ALLOCATED FOR [ASTIF] AND [JA]=',I9)", s.AMG_ASTIF_SIZE);
    solver_write(list, "(' SPACE ALLOCATED FOR [U] AND [FRHS]=',I9)", s.AMG_U_SIZE);
    solver_write(list, "(' SPACE ALLOCATED FOR [IA]=',I9)", a.AMG_IA_SIZE);
    solver_write(list, "(' SPACE ALLOCATED FOR [IG]=',I9)", a.AMG_IG_SIZE);
}

void LMG1_READ_STATIC(SharedData& s, Lmg1Package& p) {
    SamgPackage& a = p.amg;
    const int list = s.LIST_UNIT;
    write_banner(list);
    a.DAMP_MAX = 0.0f;
    a.DAMP_MIN = 0.0f;
    s.HCLOSE = a.AMG_CLOSURE;
    // A positive DAMP is a fixed factor, -1 and -2 select the adaptive methods, and anything else,
    // such as 0 or -0.5, falls back to a fixed factor of 1.
    if (a.DAMP > 0.0f) {
        a.DAMP_METHOD = 0;
    } else if (std::fabs(a.DAMP + 1.0f) < 1.0e-6f) {
        a.DAMP_METHOD = -1;
    } else if (std::fabs(a.DAMP + 2.0f) < 1.0e-6f) {
        a.DAMP = 1.0f;
        a.DAMP_METHOD = -2;
        // The limits stand in a further record right after the second one, read in free format
        // whatever FREE_FORMAT_FLAG says.
        fio::check_read(fio::read(a.unit, "*", a.DAMP_MAX, a.DAMP_MIN));
        // The starting factor must not exceed the maximum: a DAMP_MAX of 0.8 starts at 0.8, one of
        // 1.5 starts at 1.
        if (a.DAMP_MAX < 1.0f) a.DAMP = a.DAMP_MAX;
    } else {
        a.DAMP_METHOD = 0;
        a.DAMP = 1.0f;
    }
    amg_write_read_echo(s, a);
    write_damping_echo(list, a);
    write_print_level_echo(list, a.AMG_PRINT_LEVEL);
    // Has to follow the echo, which knows only 0 to 3; running this pass twice would add 10 again.
    a.AMG_PRINT_LEVEL += 10;
}

void LMG1_SOLVE(SharedData& s, Lmg1Package& p) {
    SamgPackage& a = p.amg;
    const int first = s.NR_FIRST_ROW(), last = s.NR_LAST_ROW();
    amg_begin_solve(s, a);
    const View<const std::int32_t> nr_ia = one_based(std::as_const(s.NR_IA));
    const DoubleView rhs = s.ws.x_double(s.NR_RHS_AT, s.AMG_U_SIZE);
    View<double> values = one_based(s.NR_A);
    // Rows whose first stored entry is negative are multiplied by -1 together with their
    // right-hand side, which leaves the solution unchanged: -4x + y = -2 becomes 4x - y = 2. The
    // shared matrix and right-hand side are altered in place.
    for (int i = first; i <= last; ++i) {
        if (!(values(nr_ia(i)) < 0.0)) continue;
        rhs(i) = -rhs.get(i);
        for (int k = nr_ia(i); k < nr_ia(i + 1); ++k) values(k) = -values(k);
    }
    amg_copy_pattern(s, a);
    const View<std::int32_t> amg_ia = a.AMG_IA(s), amg_ja = a.AMG_JA(s);

    p.UNKNOWNS = s.TOTAL_NODE_COUNT;
    // Packs two unit numbers into one integer: list unit 7 gives 10707, and with an error file on
    // unit 12 the word becomes 10712.
    p.PRINT_WORD = 10000 + 101 * s.LIST_UNIT;
    p.STOPPING_VALUE = 0.01 * static_cast<double>(a.AMG_CLOSURE);
    // Fifty cycles give 10350, or 12350 with ICG = 1.
    p.CYCLE_WORD = 10300 + a.AMG_MAX_CYCLES + 2000 * a.ICG;
    const int output_code = SamgPackage::OUTPUT_CODE;
    if (output_code <= 12) {
        p.ERROR_FILE_UNIT = UTIL_FIND_FREE_UNIT(1, 1000);
        // Without a free unit the word set above stays, with the list unit in both places.
        if (p.ERROR_FILE_UNIT > 0) {
            fio::open(p.ERROR_FILE_UNIT, "lmg_err.tmp", fio::Form::Formatted, fio::Status::Unknown);
            p.PRINT_WORD = 10000 + 100 * s.LIST_UNIT + p.ERROR_FILE_UNIT;
        }
    }
    const int p0 = nr_ia(first);
    // Drops the leading elements so that the solved range starts at element 1 of the callee's
    // view. Positions in X count 4-byte words, so the double slices below advance by two per row
    // and the integer slice by one.
    const auto from = [](auto view, int at) { return decltype(view)(view.data() + (at - 1), view.size() - (at - 1)); };
    LMG_NOT_AVAILABLE(from(values, p0), from(amg_ia, first), from(amg_ja, p0),
                      s.ws.x_double(a.AMG_U_AT + 2 * (first - 1), s.AMG_U_SIZE - (first - 1)),
                      s.ws.x_double(s.NR_RHS_AT + 2 * (first - 1), s.AMG_U_SIZE - (first - 1)),
                      s.ws.x_int(a.AMG_IG_AT + (first - 1), a.AMG_IG_SIZE - (first - 1)), s.AMG_ASTIF_SIZE,
                      a.AMG_IA_SIZE, s.AMG_ASTIF_SIZE, s.AMG_U_SIZE, s.AMG_U_SIZE, a.AMG_IG_SIZE, p.UNKNOWNS, 22, 4,
                      output_code, p.PRINT_WORD, 0, 10, p.CYCLE_WORD, p.STOPPING_VALUE, 0, 0, 2, 0, 0.0, 0.25, 0.35,
                      2, 0, p.IERR);
}

// Uses none of its arguments and leaves IERR unset; a run with this solver gets through both input
// passes and ends at its first solve.
void LMG_NOT_AVAILABLE(View<double>, View<std::int32_t>, View<std::int32_t>, DoubleView, DoubleView,
                       View<std::int32_t>, int, int, int, int, int, int, int, int, int, int, int, int, int, int,
                       double, int, int, int, int, double, double, double, int, int, int&) {
    fio::check_write(fio::write_list(0, "*** LMG SOLVER NOT AVAILABLE ***"));
    fio::check_write(fio::write_list(0, "USE ANOTHER SOLVER"));
    stop_run(EXIT_INPUT_ERROR, "LMG_NOT_AVAILABLE");
}

// Argument order matters: the first is set to 0, the other twenty to 1.
void LMG1_RESET_OFFSETS(int& a0, int& a1, int& a2, int& a3, int& a4, int& a5, int& a6, int& a7, int& a8,
                        int& a9, int& a10, int& a11, int& a12, int& a13, int& a14, int& a15, int& a16, int& a17,
                        int& a18, int& a19, int& a20) {
    a0 = 0;
    for (int* v : {&a1, &a2, &a3, &a4, &a5, &a6, &a7, &a8, &a9, &a10, &a11, &a12, &a13, &a14, &a15, &a16, &a17,
                   &a18, &a19, &a20})
        *v = 1;
}

void LMG1_COOLEY_DAMPING(double& w, float c, int k) { cooley_damping(lmg1_cooley, w, c, k); }
void SAMG_COOLEY_DAMPING(double& w, float c, int k) { cooley_damping(samg_cooley, w, c, k); }

void LMG1_RESIDUAL_DAMPING(double& r, double& w, float& d, float u, float l, int k) {
    residual_damping(lmg1_residual, ResidualRule::Lmg1, r, w, d, u, l, k);
}
// Here l is no floor for a q above 0.5, unlike in the LMG1 rule.
void SAMG_RESIDUAL_DAMPING(double& r, double& w, float& d, float u, float l, int k) {
    residual_damping(samg_residual, ResidualRule::Samg, r, w, d, u, l, k);
}

}  // namespace pelorin

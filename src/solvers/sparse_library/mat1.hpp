#pragma once
// The mat1 sparse solver library: one general sparse system A x = b with its
// pattern in compressed rows, solved in four phases called in this order:
//
//   mat1i  gives every parameter its default;
//   mat1a  analyses one pattern: red-black ordering of the equations, layout
//          of the integer workspace and the pattern of an incomplete
//          factorisation of the reduced system on the black equations;
//   mat1f  factorises one set of values on that pattern: rescaling by the
//          diagonal, elimination of the red equations into the black rows and
//          the incomplete factors (I + L)(P + U) of the reduced system;
//   mat1s  solves for one right-hand side with the selected acceleration.
//
// The library keeps its parameters, the results of the last analysis and
// factorisation and the stage reached in the calling order in one record,
// MAT1_STATE, shared by every caller for the whole run. Everything else is the
// caller's: the pattern (neq, ia, ja, nja), the values a, the integer
// workspace iwork filled by mat1a and the 8-byte workspace rwork filled by
// mat1f; the caller sizes both and passes them to every phase.
//
// Conventions of every routine: arrays are passed as pointers to their first
// element and indexed from 1 (row, column and workspace positions alike);
// integers are 4-byte, reals 8-byte. The error code comes back in the last
// argument, ierr (0 success; the codes are listed with MAT1_STATE). Messages
// go to unit idtail through the file layer, under the control of msglvl.
// The 8-byte arrays other than a (rwork, x, b, toler) may be plain arrays of
// doubles or lie in a 4-byte workspace at any 4-byte boundary.
#include <cstddef>
#include <cstdint>

#include "basic/workspace.hpp"

namespace pelorin {

static_assert(sizeof(int) == 4, "the library works on 4-byte integers");
static_assert(sizeof(double) == 8, "the library works on 8-byte reals");

// Where one of the caller's 8-byte real arrays starts: a plain array of
// doubles, or values held two 4-byte elements each in a workspace (a
// DoubleView), which need not be 8-byte aligned. The library reads and
// writes such an array through memcpy only, never through a double pointer.
class Mat1Reals {
public:
    Mat1Reals() = default;
    Mat1Reals(double* first) : first_(reinterpret_cast<std::byte*>(first)) {}
    Mat1Reals(const DoubleView& v) : first_(v.bytes()) {}
    explicit Mat1Reals(std::byte* first) : first_(first) {}
    std::byte* bytes() const { return first_; }

private:
    std::byte* first_ = nullptr;
};

// The same for an array the library only reads.
class Mat1ConstReals {
public:
    Mat1ConstReals() = default;
    Mat1ConstReals(const double* first) : first_(reinterpret_cast<const std::byte*>(first)) {}
    Mat1ConstReals(const DoubleView& v) : first_(v.bytes()) {}
    Mat1ConstReals(Mat1Reals r) : first_(r.bytes()) {}
    explicit Mat1ConstReals(const std::byte* first) : first_(first) {}
    const std::byte* bytes() const { return first_; }

private:
    const std::byte* first_ = nullptr;
};

// Error codes of the phase routines.
//   2  pattern not structurally symmetric (mat1c; mat1a records it and goes on)
//   3  the real workspace will be too small for mat1s (factorisation done)
//   4  integer workspace too small
//   5  real workspace too small
//   6  invalid pattern or data
//   8  call out of order, idtail outside 1..99, invalid or changed neq, nja
//      too small, invalid iaccel
//  16  a red equation coupled to another red one, or a zero red pivot
//  17  the fill lists do not fit where the analysis placed them
// and of the solution phase besides:
//   1  not converged within itmax iterations
//  20  breakdown of the acceleration, or an iteration giving non-finite values
//  21  no black equation
struct Mat1State {
    // Parameters: mat1i sets these defaults; a caller assigns a field between
    // mat1i and mat1a to change it.
    int natord = 0;   // non-zero: natural ordering, every equation black
    int imodf = 0;    // 1: lump dropped fill into the pivot; other non-zero: only when symmetric
    int north = 2;    // orthogonal vectors requested for the acceleration
    int msglvl = 0;   // below -1 nothing, -1 errors, 0 also warnings, 1 also statistics
    int idtail = 6;   // unit of the library's messages, 1..99
    int itrace = 0;   // 1: banners and pointers of every phase; 2: also the arrays
    int iaccel = 2;   // 0 or 1 ORTHOMIN, 2 CGS, 3 CGSTAB, 4 restarted GMRES
    int iscale = 0;   // non-zero: rescale the matrix by its diagonal in mat1f
    // Non-zero: mat1f rescales the values and keeps the incomplete factors
    // of the previous factorisation in rwork instead of computing new ones
    // (the caller has judged that they still serve the new values, and that
    // nothing else has factorised into its rwork since: see nfact).
    int keepf = 0;
    double dsmall = 8.900255434028806e-306;  // guard of divisions, shift of pivots
    int istage = 0;   // 0 before mat1i, then 1 to 4 along the calling order

    // Results of the analysis (mat1a).
    int neq = 0;      // equations analysed
    int nlink = 0;    // stored entries, ia(neq+1)-1
    int nred = 0;
    int nblack = 0;
    int nfill = 0;    // entries of the lower factor list
    int nfilu = 0;    // entries of the upper factor list
    int isymst = -1;  // pattern structurally symmetric: 1 yes, 0 no, -1 not examined
    int ipbtrb = 0;   // starts in iwork: black/red number of each equation
    int ipblat = 0;   //   black equations in black order, red ones from the end back
    int ipredt = 0;   //   the red list (part of iblatb)
    int ipstl = 0;    //   cumulative lower counts per black row
    int ipstu = 0;    //   cumulative upper counts per black row
    int ipdl = 0;     //   black columns of the lower entries
    int ipdu = 0;     //   black columns of the upper entries
    int liwused = 0;  // integer workspace used
    int lrwreq = 0;   // real workspace that mat1s will need

    // Results of the factorisation (mat1f).
    int isymf = 0;    // the factorisation treats the matrix as symmetric
    int ipdsav = 0;   // starts in rwork: scale factors,
    int iptl = 0;     //   lower factor, in the order of idl,
    int iptu = 0;     //   upper factor, in the order of idu,
    int ipdd = 0;     //   inverse pivots of the black rows
    int northt = 0;   // orthogonal vectors mat1s will use
    int nfact = 0;    // incomplete factorisations computed in the run (kept ones not counted)

    // Fields of the solution phase (mat1s): starts in rwork of its vectors,
    // iteration counters and the recurrence scalars of the accelerations,
    // kept here so that a warm start finds them.
    int ipsol = 0, ipres = 0, ipzv = 0, ipvq = 0, ipaq = 0, ipaqaq = 0;
    int ipzw = 0, ipxtry = 0, ipgrot = 0, iphes = 0, iphqr = 0;
    int nitr = 0;
    int itn = 0;
    double rms0 = 0.0, rms = 0.0, rrms = 0.0, ohm = 0.0;
    double aconj = 0.0, rvk = 0.0, rhon = 0.0, rhonm1 = 0.0;
};

// The library's record, alive for the whole run.
extern Mat1State MAT1_STATE;

// Gives every parameter its default and sets istage to 1, so that the next
// phase must be mat1a. May be called again at any time.
void mat1i();

// Checks the pattern (row pointers, column range, duplicates, diagonals,
// structural symmetry) and iaccel. Returns 0, 2, 6 or 8 in ierr; changes
// nothing but iaccel (an invalid value becomes 1).
void mat1c(int neq, const int* ia, const int* ja, int nja, int& ierr);

// Analyses the pattern. ierr = -1 on entry (with itrace 0) skips the pattern
// check. lorder(1..nlorder) is the visiting order of the ordering, used when
// nlorder equals neq. level is the fill level (negative: 1); ilevw is scratch
// of 2*nlev integers. An invalid nlorder or lorder, or too small an nlev,
// stops the run.
void mat1a(int neq, const int* ia, const int* ja, int nja, int* iwork, int liwork,
           const int* lorder, int nlorder, int& ierr, int level, int nlev, int* ilevw);

// Factorises the values a on the analysed pattern; a is overwritten by the
// rescaled matrix, which mat1s needs unchanged. isym: low bit set when the
// matrix is symmetric positive definite. With keepf set and a factorisation
// done before, only the rescaling is done and the factors in rwork stay.
void mat1f(int neq, const int* ia, const int* ja, int nja, int* iwork, int liwork,
           double* a, Mat1Reals rwork, int lrwork, int isym, int& ierr);

// Solves A x = b for one right-hand side with the factors of the last mat1f
// (a must hold the rescaled values mat1f left). x holds the start values on
// entry and the solution on return; it is also the full-length work vector
// of the iteration. istart: low bit set for a new solve from x, clear for a
// warm start that continues the previous solve. prec: relative reduction of
// the 2-norm of the reduced residual that ends the iteration (0..1).
// toler(1..neq): bound on the change of each unknown between iterations (not
// negative). itmax: iterations of this call (1 or more). stagtol and nupd:
// stagnation bound and update interval of the restarted GMRES (nupd 0 is
// replaced by 9999 and written back). The need of rwork, with K = nblack,
// t = northt and m = ipdd + 4K:
//   iaccel 0 to 3:  m - 1 + 2K(t+1) + t + 1
//   iaccel 4:       m - 1 + 2K + K(t+1) + 3t + 3 + 2(t+1)^2
// Codes: 0 converged, 1 not converged within itmax (x holds the last
// iterate), 4 and 5 workspace, 6 a row without entries, 8 call or argument
// invalid, 20 breakdown of the acceleration or non-finite values, 21 no
// black equation. nitr in MAT1_STATE holds the iterations done.
void mat1s(int neq, const int* ia, const int* ja, int nja, const int* iwork, int liwork,
           const double* a, Mat1Reals rwork, int lrwork, Mat1Reals x, Mat1ConstReals b, int istart,
           double prec, Mat1ConstReals toler, int itmax, int& ierr, double stagtol, int& nupd);

// The caller's arrays of one solve, as mat1s hands them to its steps.
struct Mat1Arrays {
    const int* ia = nullptr;
    const int* ja = nullptr;
    const double* a = nullptr;      // rescaled values
    const int* iwork = nullptr;     // the analysis
    Mat1Reals rwork;                // factors, then the vectors of the solve
    Mat1Reals x;                    // the full-length work vector
    Mat1ConstReals b;
    Mat1ConstReals toler;
};

// Steps of the solution phase. Black vectors have nblack entries, indexed by
// black number from 1.
//
// mat1sl: the iteration on the reduced black system.
void mat1sl(const Mat1Arrays& s, int istart, double prec, int itmax, double stagtol, int nupd,
            int& ierr);
// mat1lu: z with (I + L)(P + U) z = r; leaves z at the black equations of x
// and 0 at the other positions 1..nblack. r and z must not overlap.
void mat1lu(const Mat1Arrays& s, Mat1ConstReals r, Mat1Reals z);
// mat1mv: w = S v, v held at the black equations of x; the red equations of
// x receive -A_RR^-1 A_RB v. Code 6 on a row without entries.
void mat1mv(const Mat1Arrays& s, Mat1Reals w, int& ierr);
// The accelerations: one iteration each, returning the change flag (set when
// some black equation failed the change test). They update sol, res and rms.
bool mat1ac(const Mat1Arrays& s, int& ierr);                // ORTHOMIN / conjugate gradients
bool mat1cg(const Mat1Arrays& s, int& ierr);                // CGS
bool mat1g2(const Mat1Arrays& s, int pass, int& ierr);      // CGSTAB; pass counter of the call
bool MAT1_ACCEL4(const Mat1Arrays& s, double prec, double stagtol, int nupd,
                 int& ierr);                                // restarted GMRES
// Givens reduction of an upper Hessenberg matrix hqr(ldh, *): ijob 1 reduces
// columns 1..n, ijob 2 or more applies the stored rotations to column n and
// forms rotation n. grot holds the cosine and sine of rotation k in places
// 2k-1 and 2k. info: 0, or the last k whose R(k, k) fell below 1e-20.
void dheqr(Mat1Reals hqr, int ldh, int n, Mat1Reals grot, int& info, int ijob);
// Dot product and y := a x + y over n entries with strides, as the reference
// vector routines; the update does nothing when |a| is below 1e-20.
double MAT1_ACCEL4_DOT(int n, Mat1ConstReals x, int incx, Mat1ConstReals y, int incy);
void MAT1_ACCEL4_AXPY(int n, double a, Mat1ConstReals x, int incx, Mat1Reals y, int incy);

// Steps of the other phases, called only by the phase routines.
void mat1pt(int neq, const int* ia, const int* ja, int* iwork, const int* lorder,
            int nlorder, int& ierr);
void mat1sf(const int* ia, const int* ja, int* iwork, int liwork, int level, int nlev,
            int* ilevw, int& ierr);
void mat1sc(int neq, const int* ia, const int* ja, double* a, Mat1Reals dsav, int& ierr);
void mat1nf(const int* ia, const int* ja, int* iwork, const double* a, Mat1Reals rwork,
            int& ierr);

// Returns the record to its state at the start of a run (istage 0).
void mat1_reset_for_tests();

}  // namespace pelorin

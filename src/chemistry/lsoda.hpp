#pragma once
// lsoda: integrator of y' = f(t, y) with automatic switching between the
// implicit Adams methods (orders 1 to 12, functional iteration: non-stiff
// stretches) and the backward differentiation formulas (orders 1 to 5, chord
// iteration with an iteration matrix: stiff stretches), on a Nordsieck
// history array. Every problem starts on Adams; the method follows the step
// sizes each family would allow.
//
// Storage: the history, the iteration matrix and the work vectors live in the
// caller's rwork/iwork, the scalars in LSODA_STATE; nothing is allocated
// while integrating. One problem at a time: lsoda keeps its state in one
// module-level LSODA_STATE (lsoda_state()), so a rate routine must not call
// lsoda itself. The integrator writes nothing; it reports through istate and
// ends the run (RunStop, status 1, no text) only after repeated misuse.
//
// Arrays are 0-based in C++; positions of rwork and iwork below are the
// documented 1-based ones: rwork[RW_HU - 1] is hu.
#include <memory>
#include <string_view>
#include <type_traits>
#include <utility>

namespace pelorin {

// A non-owning reference to a callable (a lambda with its captures, a functor
// or a plain function): the integrator calls it during the call of lsoda and
// never keeps it, so a rate routine can carry the caller's data without
// globals and without allocation.
template <class Signature>
class CallableRef;

template <class R, class... Args>
class CallableRef<R(Args...)> {
public:
    CallableRef() = default;  // no routine: must not be called
    CallableRef(R (*fn)(Args...)) noexcept : fn_(fn), call_(fn ? &call_function : nullptr) {}
    template <class F>
        requires(!std::is_same_v<std::remove_cvref_t<F>, CallableRef> &&
                 !std::is_pointer_v<std::decay_t<F>> && std::is_invocable_r_v<R, F&, Args...>)
    CallableRef(F&& f) noexcept
        : object_(const_cast<void*>(static_cast<const void*>(std::addressof(f)))),
          call_(&call_object<std::remove_reference_t<F>>) {}

    R operator()(Args... args) const { return call_(*this, std::forward<Args>(args)...); }
    explicit operator bool() const noexcept { return call_ != nullptr; }

private:
    static R call_function(const CallableRef& r, Args... args) { return r.fn_(std::forward<Args>(args)...); }
    template <class F>
    static R call_object(const CallableRef& r, Args... args) {
        return (*static_cast<F*>(r.object_))(std::forward<Args>(args)...);
    }

    void* object_ = nullptr;
    R (*fn_)(Args...) = nullptr;
    R (*call_)(const CallableRef&, Args...) = nullptr;
};

// Rate routine: stores f(t, y) in ydot (n values). It must not change n, t or y.
using LsodaRate = CallableRef<void(const int& n, double t, const double* y, double* ydot)>;
// Jacobian routine (jt 1 and 4 only): stores df(i)/dy(j) into pd, which has
// been cleared. Full (ml = mu = 0, nrowpd = n): element (i, j) at
// pd[(i-1) + (j-1)*nrowpd]. Banded: element (i, j) at row i - j + mu + 1 of
// column j, nrowpd = 2*ml + mu + 1.
using LsodaJacobian =
    CallableRef<void(const int& n, double t, const double* y, int ml, int mu, double* pd, int nrowpd)>;

// Positions in rwork (1-based).
enum LsodaRworkPosition : int {
    RW_TCRIT = 1,   // time not to be passed, read for itask 4 and 5
    RW_H0 = 5,      // optional input: first step to try (0: computed)
    RW_HMAX = 6,    // optional input: largest step (0: no limit)
    RW_HMIN = 7,    // optional input: smallest step
    RW_HU = 11,     // step size of the last successful step
    RW_HCUR = 12,   // step size to be tried next
    RW_TCUR = 13,   // time the integrator has reached (may lie beyond tout)
    RW_TOLSF = 14,  // tolerance scale factor, set when too much accuracy was asked
    RW_TSW = 15,    // time of the last method switch (the start time when none)
    RW_FIXED = 20,  // the history array starts behind this position
};

// Positions in iwork (1-based).
enum LsodaIworkPosition : int {
    IW_ML = 1, IW_MU = 2,  // half-bandwidths, read for jt 4 and 5
    IW_IXPR = 5,           // optional input: 0 or 1 (a switch note, never written)
    IW_MXSTEP = 6,         // optional input: steps per call (0: 500)
    IW_MXHNIL = 7,         // optional input: warnings t + h = t counted (0: 10)
    IW_MXORDN = 8,         // optional input, first call: highest Adams order (0: 12)
    IW_MXORDS = 9,         // optional input, first call: highest BDF order (0: 5)
    IW_NST = 11,           // steps taken in this problem
    IW_NFE = 12,           // rate evaluations
    IW_NJE = 13,           // Jacobian evaluations
    IW_NQU = 14,           // order of the last successful step
    IW_NQCUR = 15,         // order to be tried next
    IW_IMXER = 16,         // component with the largest weighted error (istate -4, -5)
    IW_LENRW = 17,         // rwork length needed for both methods
    IW_LENIW = 18,         // iwork length needed for both methods
    IW_MUSED = 19,         // method of the last successful step (1 Adams, 2 BDF)
    IW_MCUR = 20,          // method to be tried next
    IW_FIXED = 20,         // the pivots follow: positions 21 .. 20 + n
};

// The integrator's state: settings, step data, counters and flags of the
// problem started by the last istate 1 call. A value-initialised state is a
// fresh one.
struct LSODA_STATE {
    // Settings.
    int n = 0;            // equation count; the rate routine receives a reference to it
    int nyh = 0;          // history row count (n of the first call)
    double uround = 0.0;  // unit roundoff 2^-52
    int mxstep = 500, mxhnil = 10, mxordn = 12, mxords = 5;
    int maxord = 12;      // highest order of the method in use
    int ixpr = 0;
    double hmxi = 0.0;    // 1/hmax, 0 for no limit
    double hmin = 0.0;
    int jtyp = 2;         // Jacobian type from jt: 1, 2, 4 or 5
    int ml = 0, mu = 0;
    double ccmax = 0.3;   // new matrix when |rc - 1| exceeds this
    int maxcor = 3;       // corrector iterations per attempt
    int msbp = 20;        // new matrix at least every msbp steps
    int mxncf = 10;       // convergence failures per step

    // Step data.
    double tcur = 0.0;    // time reached
    double h = 0.0;       // step size to be tried next
    double h_old = 0.0;   // step size at the last change
    double hu = 0.0;      // step size of the last successful step
    double t_old = 0.0;   // time before the step being attempted
    int nq = 1;           // order now
    int nqu = 0;          // order of the last successful step
    int lmax = 13;        // highest order + 1 of the method in use
    int meth = 1;         // method now: 1 Adams, 2 BDF
    int mused = 0;        // method of the last successful step
    int miter = 0;        // iteration: 0 functional, else the Jacobian type
    double tolsf = 0.0;
    double tsw = 0.0;     // time of the last method switch
    int jstart = 0;       // step start: 0 first step, 1 normal, -1 inputs changed, -2 only h changed
    int kflag = 0;        // result of the last step: 0 taken, -1 error test, -2 corrector

    // Counters.
    int nst = 0, nfe = 0, nje = 0;
    int nslast = 0;       // nst at the start of this call
    int nhnil = 0;        // warnings t + h = t
    int ntrep = 0;        // consecutive first calls with tout = t
    int nerr = 0;         // consecutive calls with illegal input

    // Flags.
    int init = 0;         // 1 once the first step of the problem succeeded
    int insufr = 0;       // rwork short for one method: 0 enough, 2 not yet needed, 1 needed at the next switch
    int insufi = 0;       // the same for iwork

    // Coefficients of the method in use, by order q = 1..12 (index q-1):
    // elco[q-1][0..q] = l_0..l_q; tesco[q-1][0..2] = test constants [1]..[3].
    double elco[12][13] = {};
    double tesco[12][3] = {};
    double el[13] = {};   // l of the current order
    double el0_prev = 1.0;
    double cm1[12] = {};  // Adams error constants c_A(q)
    double cm2[5] = {};   // BDF error constants c_B(q)

    // Step scalars.
    double rmax = 10000.0;  // largest step ratio allowed now
    double rc = 0.0;        // h*l_0 relative to its value when the matrix was formed
    double crate = 0.7;     // convergence-rate estimate
    double conit = 0.0;     // convergence constant 0.5/(q+2)
    double pnorm = 0.0;     // norm of the predicted solution
    double dsm = 0.0;       // weighted local error of the last attempt relative to tolerance
    int ialth = 2;          // steps before a change of h or q is considered
    int nslp = 0;           // nst when the matrix was last formed
    int ipup = 0;           // new matrix requested (the iteration type) or 0
    int jcur = 0;           // 1 while the matrix was formed on this attempt
    int iredo = 0;          // step redone: 0 no, 1 convergence failure, 2 error failure, 3 caller's h
    int nerr_step = 0;      // error-test failures on this step, counted 0, -1, -2, ...
    int ncf = 0;            // convergence failures on this step

    // Method switching.
    int icount = 20;        // countdown to the next switch test
    int irflag = 0;         // 1 when the last h was cut by the Adams stability limit
    double pdest = 0.0;     // Lipschitz estimate of this step
    double pdlast = 0.0;    // last non-zero Lipschitz estimate
    double pdnorm = 0.0;    // Jacobian norm scaled by 1/(h*l_0)
    double ratio = 5.0;     // switch when the other method allows this factor

    // Linear algebra results.
    int ier = 0;            // singular iteration matrix
    int iersl = 0;          // solve error (always 0)

    // 1-based positions in rwork of the history, matrix, weights, rate and correction segments.
    int lyh = 21, lwm = 0, lewt = 0, lsavf = 0, lacor = 0;
};

// The state lsoda works on. A test starts a problem afresh with
// lsoda_state() = LSODA_STATE{}.
LSODA_STATE& lsoda_state();

// Integrates from t towards tout as itask asks and returns with istate set
// (2 success; 1 first call with tout = t; -1 mxstep steps taken; -2 too much
// accuracy asked, rwork(14) the factor to raise tolerances by; -3 illegal
// input, y and t unchanged; -4 repeated error-test failures; -5 repeated
// corrector failures; -6 an error weight became <= 0; -7 rwork/iwork too short
// for the method just switched to). On -1, -2 and -4 to -7, y holds the last
// accepted solution at t = tcur and istate 2 continues.
// itol: 1 scalar rtol and atol, 2 scalar rtol and array atol, 3 array rtol
// and scalar atol, 4 both arrays. jt: 1 full Jacobian from jac, 2 full by
// differences, 4 banded from jac, 5 banded by differences.
void lsoda(LsodaRate f, int neq, double* y, double& t, double tout, int itol, const double* rtol,
           const double* atol, int itask, int& istate, int iopt, double* rwork, int lrw, int* iwork,
           int liw, LsodaJacobian jac, int jt);

// The k-th derivative of the interpolating polynomial of the history at t,
// for 0 <= k <= the current order and t within the last step (from
// tcur - hu, widened by 100u on the outer side, to tcur). iflag 0 on
// success, -1 for a bad k, -2 for a bad t; dky is unchanged on failure.
void intdy(const LSODA_STATE& s, double t, int k, const double* yh, int nyh, double* dky, int& iflag);

// weights(i) = rtol_i*|y(i)| + atol_i, the tolerances chosen by itol.
void LSODA_ERROR_WEIGHTS(int n, int itol, const double* rtol, const double* atol, const double* y,
                         double* weights);

// The largest |v(i)|*w(i), 0 for n < 1. With w the reciprocal error weights
// a norm of 1 is a vector exactly at tolerance.
double LSODA_WEIGHTED_MAX_NORM(int n, const double* v, const double* w);

// The integrator's report of a condition. Writes nothing; at level 2 it ends
// the run (status 1) with the text as the stop's note.
void LSODA_MESSAGE(std::string_view text, int number, int level, int ni = 0, int i1 = 0, int i2 = 0,
                   int nr = 0, double r1 = 0.0, double r2 = 0.0);

// The routine that forms and factorises the iteration matrix, and the one
// that solves with it; LSODA_STEP takes them as arguments.
using LsodaPrepare = void (*)(LSODA_STATE& s, double* y, const double* yh, int nyh, const double* ewt,
                              double* ftem, const double* savf, double* wm, int* ipvt, LsodaRate f,
                              LsodaJacobian jac);
using LsodaSolve = void (*)(LSODA_STATE& s, const double* wm, const int* ipvt, double* x);

// One step of the current method and order with its retries. On entry
// s.jstart is 0 (first step), 1 (normal), -1 (inputs changed, or a method
// switch to complete) or -2 (only h changed). On return s.kflag is 0 (step
// taken; history advanced to s.tcur, acor the local error estimate), -1
// (error test failed 10 times or at |h| <= hmin) or -2 (corrector failed 10
// times or at |h| <= hmin), and s.jstart is 1. yh: history, nyh rows,
// column after column; ewt: reciprocal error weights; savf: rate values;
// acor: correction; wm: matrix segment; ipvt: pivots.
void LSODA_STEP(LSODA_STATE& s, double* y, double* yh, int nyh, const double* ewt, double* savf,
                double* acor, double* wm, int* ipvt, LsodaRate f, LsodaJacobian jac, LsodaPrepare prepare,
                LsodaSolve solve);

// Coefficients of method 1 (Adams, orders 1..12) or 2 (BDF, orders 1..5):
// elco[q-1][0..q] = l_0..l_q of order q, tesco[q-1][0..2] = its test constants.
void LSODA_METHOD_COEFFICIENTS(int meth, double elco[12][13], double tesco[12][3]);

// Forms J (from jac or by differences, full or banded), its scaled norm
// s.pdnorm, P = I - h*l_0*J in wm (from element 3) and P's LU factors.
// y holds the predicted solution at s.tcur and savf f there; y is restored.
// ftem is scratch; s.ier = 1 on a zero pivot.
void LSODA_PREPARE_JACOBIAN(LSODA_STATE& s, double* y, const double* yh, int nyh, const double* ewt,
                            double* ftem, const double* savf, double* wm, int* ipvt, LsodaRate f,
                            LsodaJacobian jac);

// x := P^-1 x with the factors stored by LSODA_PREPARE_JACOBIAN.
void LSODA_CORRECTOR_SOLVE(LSODA_STATE& s, const double* wm, const int* ipvt, double* x);

}  // namespace pelorin

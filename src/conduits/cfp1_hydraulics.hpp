#pragma once
// Pipe hydraulics of the conduit flow process: the dense solver and vector
// routines of the node system, the flow laws of a single tube and the
// laminar/turbulent regime of every tube.
//
// Dense matrices are stored column by column (a(i,j) at (i-1) + lda*(j-1))
// with a leading dimension lda; only the leading n by n block is used. All
// routines index their vectors from element 1 (the first of the span), and
// do nothing (the reductions give 0) when n is below 1.
//
// Flow laws: 8-byte reals in model units; a flow is a volume rate, positive
// from the h_a end to the h_b end. The constants are those of the network
// equations (pi = 3.141592654), not full-precision values.
#include <cstdint>
#include <span>

#include "basic/shared_data.hpp"
#include "conduits/cfp1_data.hpp"

namespace pelorin {

namespace conduit_constants {
inline constexpr double PI = 3.141592654;
inline constexpr double TWO_PI = 6.283185308;
inline constexpr double PI_SQUARED = 9.869604403666765;
inline constexpr double PI_2_51 = 7.88539756154;   // 2.51 pi
inline constexpr double LOG10_E = 0.4342944819032518;
}  // namespace conduit_constants

// ---------------------------------------------------------------- dense linear algebra

// In-place LU decomposition by Crout's method with implicit partial pivoting
// (rows scaled by their largest element of the matrix as passed; among equal
// scaled candidates the higher row wins). a holds the lower factor (unit
// diagonal not stored) below and the upper factor on and above the diagonal
// of the row-exchanged matrix. pivot(j) is the row exchanged with row j, as a
// real; parity is -1 after an odd number of exchanges. An exactly zero pivot
// becomes 1e-30. A row of exact zeros writes "Singular Matrix" and its
// number on the console and stops the run.
void CFP1_LU_DECOMPOSE(SharedData& s, std::span<double> a, int n, int lda, std::span<double> pivot,
                       double& parity);
// Forward and back substitution with the factors of CFP1_LU_DECOMPOSE: b is
// replaced by the solution. Leading zeros of the permuted right-hand side
// skip the forward sums.
void CFP1_LU_BACKSUBSTITUTE(std::span<const double> a, int n, int lda, std::span<const double> pivot,
                            std::span<double> b);

void CFP1_COPY_VECTOR(std::span<const double> x, std::span<double> y, int n);
void CFP1_FILL_VECTOR(std::span<double> x, int n, double value);
void CFP1_SCALE_VECTOR(std::span<double> x, int n, double factor);
// max |x(i) - y(i)| over i = 1..n. A difference that is not a number makes
// the result not a number, so that a test "criterion >= result" fails.
double CFP1_MAX_ABS_DIFFERENCE(std::span<const double> x, std::span<const double> y, int n);
// sqrt of the sum of squares of x(1..n), also stored in result.
double CFP1_INTEGER_NORM(std::span<const std::int32_t> x, int n, double& result);

// ---------------------------------------------------------------- tube flow laws

// Hagen-Poiseuille: pi g D^4 (h_a - h_b) / (128 nu L).
double CFP1_LAMINAR_FLOW(double ha, double hb, double D, double L, double nu, double g);
// d Q / d (h_a - h_b) of the laminar flow: the tube's conductance.
double CFP1_LAMINAR_DERIVATIVE(double D, double L, double nu, double g);
// Laminar flow through the flow area A of a partly filled tube of hydraulic
// diameter D: D^2 g (h_a - h_b) A / (32 nu L).
double CFP1_LAMINAR_FLOW_AREA(double ha, double hb, double D, double L, double nu, double g, double A);
// Colebrook-White with Darcy-Weisbach head loss, solved in closed form for
// the flow of a full tube. A negative k is a roughness relative to D. Equal
// heads give 0 with nothing evaluated. When the closed form points against
// the head difference (a roughness above 3.71 D, or a very small head
// difference) the console gets a warning with D, L and the absolute
// roughness, and the flow is returned as computed.
double CFP1_TURBULENT_FLOW(double ha, double hb, double D, double L, double k, double nu, double g);
// As CFP1_TURBULENT_FLOW with the flow area A given apart from D.
double CFP1_TURBULENT_FLOW_AREA(double ha, double hb, double D, double L, double k, double nu, double g, double A);
// d Q / d (h_a - h_b) of the full-tube turbulent flow, the same for either
// sign of the difference; 0 for equal heads. Prints nothing.
double CFP1_TURBULENT_DERIVATIVE(double ha, double hb, double D, double L, double k, double nu, double g);

// ---------------------------------------------------------------- flow regimes

// Every tube's flow and Reynolds number from HCON with the law of its regime,
// switching a laminar tube to turbulent when its Reynolds number reaches the
// upper critical value (TUBE_DATA column 6) and a turbulent tube to laminar
// when it falls to the lower one (column 5); in between the regime stays.
// A tube whose mean head lies inside it is reported as partly filled and
// evaluated through its wetted section first; one whose mean head is at or
// below its mean bottom is dry (zero flow; a turbulent one turns laminar
// unless its lower critical value is negative). Every switch is written on
// the listing; TURB_TUBE_COUNT is the number of turbulent tubes afterwards.
void turb_re2(SharedData& s, ConduitData& c);

}  // namespace pelorin

#pragma once
// Dense and banded LU factorisation with partial pivoting, the weighted
// matrix norms and the vector kernels the integrator's iteration matrix uses.
// Matrices are stored column after column with a leading dimension; pivot
// and info values are 1-based row and column numbers.
//
// Band storage (leading dimension at least 2*ml + mu + 1): element (i, j) of
// the matrix lies in row i - j + m of column j, m = ml + mu + 1; the first ml
// rows are room for the fill-in that row interchanges create.

namespace pelorin {

// Factorises the n x n matrix a in place: U on and above the diagonal, the
// negated multipliers below it; ipvt[k-1] is the row exchanged with row k at
// step k (ipvt[n-1] = n). info = 0, or the last column found with a zero
// pivot (the other columns are still eliminated).
void LSODA_LU_FACTOR(double* a, int lda, int n, int* ipvt, int& info);
// b := A^-1 b with the factors of LSODA_LU_FACTOR.
void LSODA_LU_SOLVE(const double* a, int lda, int n, const int* ipvt, double* b);

// The same for a band matrix in band storage.
void LSODA_BAND_LU_FACTOR(double* abd, int lda, int n, int ml, int mu, int* ipvt, int& info);
void LSODA_BAND_LU_SOLVE(const double* abd, int lda, int n, int ml, int mu, const int* ipvt, double* b);

// The largest over rows i of w(i) * sum over j of |a(i, j)| / w(j): with w the
// reciprocal error weights, consistent with the weighted max-norm of vectors.
double LSODA_MATRIX_NORM(int n, const double* a, const double* w);
// The same for a band matrix given as the Jacobian routine sees it: element
// (i, j) at row i - j + mu + 1 of column j (lda = 2*ml + mu + 1).
double LSODA_BAND_MATRIX_NORM(int n, const double* a, int lda, int ml, int mu, const double* w);

// Vector kernels with a length and a positive stride.
// 1-based index of the first largest |x|; 0 for n < 1.
int LSODA_INDEX_OF_MAX(int n, const double* x, int incx);
// x := a*x.
void LSODA_SCALE(int n, double a, double* x, int incx);
// y := y + a*x; nothing when a = 0 or n < 1.
void LSODA_SCALED_ADD(int n, double a, const double* x, int incx, double* y, int incy);

}  // namespace pelorin

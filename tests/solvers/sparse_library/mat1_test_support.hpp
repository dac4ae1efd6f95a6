#pragma once
// Fixtures of the mat1 library tests: small patterns with values, the calls
// of the analysis and factorisation on generously sized workspaces, the
// pieces of iwork and rwork they leave, and the dense references the results
// are compared with (reduced matrix, factor product, level-of-fill pattern),
// computed here without calling the library.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "solvers/sparse_library/mat1.hpp"

namespace pelorin::mat1_test {

// Every test starts from a fresh unit table and a library record just
// initialised by mat1i, and leaves both reset.
class Mat1Test : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
};

// A compressed-row pattern with values, 1-based like the library's input.
struct Matrix {
    int neq = 0;
    std::vector<int> ia, ja;
    std::vector<double> a;
    int nja() const { return static_cast<int>(ja.size()); }
};

// Builds a matrix from rows of (column, value) pairs; the order within a
// row is kept.
struct Entry {
    int column;
    double value;
};
Matrix from_rows(const std::vector<std::vector<Entry>>& rows);

// Tridiagonal n equations: diagonal d, sub-diagonal l, super-diagonal u.
Matrix tridiagonal(int n, double d, double l, double u);

// Five-point grid of nx by ny equations, numbered row after row, diagonal
// first. Non-symmetric values unless symmetric is set; diagonally dominant.
Matrix grid(int nx, int ny, bool symmetric);

// The analysis and its workspaces.
struct Analysis {
    std::vector<int> iwork;
    std::vector<int> ilevw;
    int ierr = 0;
    int liwork() const { return static_cast<int>(iwork.size()); }
};
// liwork and nlev of 0 mean generous sizes. lorder empty: natural visiting
// order (nlorder 1).
Analysis analyse(const Matrix& m, int level, const std::vector<int>& lorder = {}, int liwork = 0,
                 int nlev = 0, int ierr_in = 0);

struct Factors {
    std::vector<double> a;      // the rescaled values mat1f leaves
    std::vector<double> rwork;
    int ierr = 0;
};
// lrwork of 0 means generous.
Factors factorise(const Matrix& m, Analysis& an, int isym, int lrwork = 0);

// Pieces of the analysis, 1-based as in the library.
int ibtrb(const Analysis& an, int i);
int iblatb(const Analysis& an, int k);
std::vector<int> ibtrb_all(const Analysis& an);
std::vector<int> iblatb_all(const Analysis& an);
// Black columns of the lower and upper factor entries of every black row.
std::vector<std::vector<int>> lower_lists(const Analysis& an);
std::vector<std::vector<int>> upper_lists(const Analysis& an);

// Dense row-major matrices of order n.
struct Dense {
    int n = 0;
    std::vector<double> v;
    explicit Dense(int order) : n(order), v(static_cast<size_t>(order) * order, 0.0) {}
    double& operator()(int i, int j) { return v[static_cast<size_t>(i - 1) * n + (j - 1)]; }
    double operator()(int i, int j) const { return v[static_cast<size_t>(i - 1) * n + (j - 1)]; }
};
Dense to_dense(const Matrix& m);
// The matrix scaled as mat1f scales it: rows by 1/d (both sides by 1/sqrt(d)
// when symmetric), or unchanged when scale is false.
Dense rescaled(const Dense& a, bool scale, bool symmetric);
// S = A_BB - A_BR A_RR^-1 A_RB in black numbering, from the ordering.
Dense reduced(const Dense& a, const Analysis& an);
// (I + L)(P + U) in black numbering from the factors in rwork.
Dense factor_product(const Analysis& an, const Factors& f);
// Largest |x - y| over the largest |y|.
double relative_difference(const Dense& x, const Dense& y);

// The level-of-fill pattern of the reduced system for the analysis'
// ordering, by the textbook row-by-row definition: direct black couplings at
// level 0, couplings through one red equation at level 1 (always kept), and
// lev(u,c) = min over earlier k of lev(u,k) + lev(k,c) + 1, kept up to level
// (a negative level counts as 1). Per black row, the set of its columns
// other than the diagonal.
std::vector<std::set<int>> reference_fill(const Matrix& m, const Analysis& an, int level);

// Everything written on a unit (6 unless given) while the object lives: the
// unit is connected to a temporary file, and lines() closes it and reads it
// back.
class ListingCapture {
public:
    explicit ListingCapture(int unit = 6);
    ~ListingCapture();
    std::vector<std::string> lines();

private:
    int unit_;
    std::string path_;
    bool open_ = false;
};

// The lines of a message of the library's layout: two empty lines, then
// the heading after one blank, then the further lines after two blanks.
std::vector<std::string> message(const std::string& heading, const std::vector<std::string>& more = {});

// Right-aligned integer in w columns.
std::string iw(int value, int w = 8);

}  // namespace pelorin::mat1_test

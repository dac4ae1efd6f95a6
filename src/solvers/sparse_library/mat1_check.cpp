// mat1c: the check of a compressed-row pattern handed to the library.
#include <string>

#include "solvers/sparse_library/mat1.hpp"
#include "solvers/sparse_library/mat1_internal.hpp"

namespace pelorin {

using namespace mat1_detail;

namespace {

// Only the first few faults of a kind are written; the total follows.
constexpr int kMaxReported = 5;

const char* const kInvalidPattern = "**error** in mat1c: invalid sparsity pattern";

// Counts the faults of the row pointers; writes the first ones.
int row_pointer_errors(int neq, Arr1<const int> ia) {
    // The result counts every fault, printed or not, and a bad ia(1) uses up one of the five
    // printed messages.
    int nerr = 0;
    if (ia(1) < 1) {
        ++nerr;
        error_message("(//1X,A/2X,A,I8,A)", kInvalidPattern, "ia(1) = ", ia(1), " must be positive");
    }
    for (int i = 1; i <= neq; ++i) {
        // Equal pointers count as a fault too, since each row needs at least its diagonal entry.
        // Once this loop finds nothing and ia(1) is positive, every row spans a non-empty range of
        // positive positions, on which row_holds and column_errors rely.
        if (ia(i + 1) > ia(i)) continue;
        ++nerr;
        if (nerr <= kMaxReported) {
            error_message("(//1X,A/2X,A,I7,A,I8,A,I7,A,I8)", kInvalidPattern, "ia(", i + 1, ")=",
                          ia(i + 1), "  must exceed  ia(", i, ")=", ia(i));
        }
    }
    return nerr;
}

// True when row r of the pattern holds column c.
bool row_holds(Arr1<const int> ia, Arr1<const int> ja, int r, int c) {
    // Linear scan, as the columns of a row need not be sorted. The caller must have checked that r
    // lies in 1..neq, because ia(r) is read unchecked.
    for (int m = ia(r); m < ia(r + 1); ++m) {
        if (ja(m) == c) return true;
    }
    return false;
}

// An asymmetry is an entry (r,c) without a partner (c,r). It is kept apart from the errors because
// mat1a accepts such a pattern and only records it in isymst.
struct ColumnCounts {
    int errors = 0;
    int asymmetries = 0;
};

// Column range, duplicates, diagonals and structural symmetry of every row.
// Without statistics the symmetry search stops at the first asymmetry.
ColumnCounts column_errors(int neq, Arr1<const int> ia, Arr1<const int> ja) {
    ColumnCounts n;
    bool full_count = mat1_detail::statistics_on();
    for (int j = 1; j <= neq; ++j) {
        bool diagonal = false;
        for (int l = ia(j); l < ia(j + 1); ++l) {
            int c = ja(l);
            if (c == j) {
                diagonal = true;
                continue;
            }
            // This test must come before the symmetry search, which uses c as a row number and
            // would otherwise read outside ia.
            if (c < 1 || c > neq) {
                if (++n.errors <= kMaxReported) {
                    error_message("(//1X,A,A,I7/2X,A,I7,A,I8,A,I8)", "**error** in mat1c: ",
                                  "invalid sparsity pattern at row ", j, "ja(", l, ")=", c,
                                  " must lie between 1 and", neq);
                }
                continue;
            }
            // With statistics off the count ends at 0 or 1, which is enough to choose the return
            // code and spares a row scan for each remaining entry.
            if ((full_count || n.asymmetries == 0) && !row_holds(ia, ja, c, j)) ++n.asymmetries;
            // Looking only forward finds each pair once: a column stored three times in a row
            // gives 2 + 1 + 0 = 3 errors.
            for (int m = l + 1; m < ia(j + 1); ++m) {
                if (ja(m) != c) continue;
                if (++n.errors <= kMaxReported) {
                    error_message("(//1X,A,A,I7/2X,A,I7,A,I7,A,I7,A)", "**error** in mat1c: ",
                                  "invalid sparsity pattern at row ", j,
                                  "duplicate pointers to column ", c, "  at ja(", l, ")   and  ja(",
                                  m, ")");
                }
            }
        }
        // The short circuit matters here: the counter advances only when the diagonal is missing.
        if (!diagonal && ++n.errors <= kMaxReported) {
            error_message("(//1X,A/2X,A,I7)", kInvalidPattern, "no diagonal entry in row ", j);
        }
    }
    return n;
}

}  // namespace

// Returns ierr 0 for a sound pattern, 2 when asymmetry is the only finding, 6 for faults in ia or
// ja, and 8 for a bad neq, nja or iaccel. mat1a and mat1f carry on after 2 and stop on the higher
// codes.
void mat1c(int neq, const int* ia_, const int* ja_, int nja, int& ierr) {
    Mat1State& st = MAT1_STATE;
    if (!mat1_detail::stage_allows("mat1c", 1, 4, "mat1i has not yet been called", ierr)) return;
    if (!mat1_detail::unit_valid("mat1c", ierr)) return;
    ierr = 0;
    if (mat1_detail::tracing(1)) mat1_detail::trace_line("mat1c - check sparsity");
    if (neq < 1) {
        error_message("(//1X,A,A,I8)", "**error** in mat1c: ", "negative number of equations: neq = ",
                      neq);
        ierr = 8;
        return;
    }
    Arr1<const int> ia{ia_, neq + 1};
    // ia(neq+1) points one past the last entry: ia = 1,3,5,8 for three rows gives 7 entries. The
    // value can be relied on only after the pointer check below.
    int used = ia(neq + 1) - 1;
    if (mat1_detail::tracing(1)) mat1_detail::trace_line("neq,njausd = ", neq, used);

    int nerr = row_pointer_errors(neq, ia);
    if (nerr > 0) {
        error_message("(2X,A,I8,A)", "Total of", nerr, " errors in IA array (JA unchecked)");
        ierr = 6;
        return;
    }
    if (nja < used) {
        error_message("(//1X,A/2X,A,I8,6X,A,I8)", "**error** in mat1c: dimension of ja array", "nja=",
                      nja, "must be at least ia(neq+1)-1=", used);
        ierr = 8;
        return;
    }

    ColumnCounts n = column_errors(neq, ia, Arr1<const int>{ja_, used});
    if (n.asymmetries > 0) {
        ierr = 2;
        mat1_detail::statistics_message("(2X,A,I8,A)", "Total of", n.asymmetries,
                                        " asymmetries in sparsity pattern");
    }
    // Tested after the asymmetries so that code 6 replaces code 2 when both occur.
    if (n.errors > 0) {
        error_message("(2X,A,I8,A)", "Total of", n.errors, " errors in JA array");
        ierr = 6;
        return;
    }
    if (st.iaccel < 0 || st.iaccel > 4) {
        error_message("(//1X,A,1X,A)", "**error** in mat1c: invalid value for iaccel ", "ORTHOMIN used ");
        st.iaccel = 1;
        ierr = 8;
    }
}

}  // namespace pelorin

/*
 * Implements the three steps of the slice solver. The define step reads the iteration limit and
 * reserves the arrays in X, the read step takes the control values, and each solve call performs
 * one outer iteration. In it every row with active cells is numbered, assembled, eliminated and
 * applied to the heads, using one Slice view of X arrays that the next row overwrites. The define
 * step must come first, because the later steps use its input unit and array positions.
 */
#include "solvers/sor1.hpp"
#include "basic/slots.hpp"
#include "solvers/solver_items.hpp"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "solvers/cell_solver_common.hpp"
#include "utilities/opener.hpp"

namespace pelorin {

namespace {

void write_banner(int list, int unit) {
    solver_write(list,
                 "('0SOR1 -- SLICE-SUCCESSIVE OVERRELAXATION PACKAGE',', VERSION 1, 9/1/87 INPUT "
                 "READ FROM UNIT',I3)",
                 unit);
}

// The slice arrays of row I, 0-based: equation e (1-based) holds its
// diagonal at band[(e-1)*bw] and its coupling to equation e+t at
// band[(e-1)*bw + t].
struct Slice {
    int nc, nr, nl, bw;
    float* band;
    float* vec;
    std::int32_t* index;  // (J-1)*NLAY + K - 1, 0-based here
};

// Numbers the active cells of row i, layers fastest, then columns; returns
// their count.
int number_slice(const std::int32_t* ib, const Slice& sl, int i) {
    int n = 0;
    for (int j = 0; j < sl.nc; ++j)
        for (int k = 0; k < sl.nl; ++k) {
            const int cell = (k * sl.nr + i) * sl.nc + j;
            // Cells with IBOUND of 0 or below get 0 and take no part in the solve. With two
            // columns, two layers and the second layer of the first column inactive, the index
            // becomes 1, 0, 2, 3.
            sl.index[j * sl.nl + k] = ib[cell] > 0 ? ++n : 0;
        }
    return n;
}

// The equation of every numbered cell of row i: the coefficients of the
// changes within the slice and the residual of the cell equation at the
// current heads.
void assemble_slice(SharedData& s, const Slice& sl, int i) {
    const int nc = sl.nc, nr = sl.nr, nl = sl.nl, npl = nc * nr;
    const float* cr = s.COND_ROW().data();
    const float* cc = s.COND_COL().data();
    const float* cv = s.COND_VERT().data();
    const float* hdiag = s.HDIAG().data();
    const float* rhs = s.RHS().data();
    DoubleView h = s.HNEW();
    auto head = [&](int cell) { return h.get(static_cast<std::size_t>(cell) + 1); };
    for (int j = 0; j < nc; ++j)
        for (int k = 0; k < nl; ++k) {
            const int e = sl.index[j * nl + k];
            if (e == 0) continue;
            const int n = (k * nr + i) * nc + j;
            const double hn = head(n);
            double w = rhs[n], sum = 0.0;
            // Each neighbour lowers the diagonal by its conductance and takes conductance times
            // head off the right-hand side, whether or not it lies in the slice. The adjoining
            // rows enter only here, which is how their heads are held.
            auto neighbour = [&](double c, int other) {
                sum -= c;
                w -= c * head(other);
            };
            if (j > 0) neighbour(cr[n - 1], n - 1);
            if (j < nc - 1) neighbour(cr[n], n + 1);
            if (i > 0) neighbour(cc[n - nc], n - nc);
            if (i < nr - 1) neighbour(cc[n], n + nc);
            if (k > 0) neighbour(cv[n - npl], n - npl);
            if (k < nl - 1) neighbour(cv[n], n + npl);
            float* row = sl.band + static_cast<std::size_t>(e - 1) * sl.bw;
            if (j < nc - 1) {
                const int e2 = sl.index[(j + 1) * nl + k];
                // Only couplings to higher equation numbers are stored, as the matrix is
                // symmetric. The next column's cell lies at most NLAY numbers ahead, so the offset
                // fits the band: with three active layers, equation 2 couples to equation 5 at
                // offset 3.
                if (e2 != 0) row[e2 - e] = cr[n];
            }
            // An active cell below is numbered directly after this one, hence offset 1. The next
            // column is then at least 2 ahead, so the two couplings cannot share a place.
            if (k < nl - 1 && sl.index[j * nl + k + 1] != 0) row[1] = cv[n];
            row[0] = static_cast<float>(hdiag[n] + sum);
            const float hdiag_h = hdiag[n] * static_cast<float>(hn);
            // The right-hand side is the imbalance at the current heads, so the solution is a head
            // change, not a head.
            sl.vec[e - 1] = static_cast<float>(w - sum * hn - hdiag_h);
        }
}

// The cell of row i (0-based) that holds equation e, for the zero-pivot message.
[[noreturn]] void stop_at_equation(const SharedData& s, const Slice& sl, int i, int e) {
    int layer = 0, column = 0;
    for (int j = 0; j < sl.nc && layer == 0; ++j)
        for (int k = 0; k < sl.nl; ++k)
            if (sl.index[j * sl.nl + k] == e) {
                layer = k + 1;
                column = j + 1;
                break;
            }
    stop_on_zero_pivot(s.LIST_UNIT, "SOR", layer, i + 1, column);
}

// Banded elimination without pivoting and back substitution, in 4-byte
// arithmetic; the solution overwrites the right-hand side.
void solve_slice(const SharedData& s, const Slice& sl, int i, int n) {
    const int bw = sl.bw, nl = sl.nl;
    float* band = sl.band;
    float* x = sl.vec;
    auto entry = [&](int e, int t) -> float& { return band[static_cast<std::size_t>(e - 1) * bw + t]; };
    // Each step subtracts multiples of equation e from at most NLAY following equations, taking
    // the lower half of the matrix from the upper by symmetry. With diagonals -4, coupling 1 and
    // right-hand side 15, 0: m is -0.25, the second pivot becomes -3.75 and its right-hand side
    // 3.75, so the changes are -1 and then, for the first equation, -4.
    for (int e = 1; e < n; ++e) {
        if (entry(e, 0) == 0.0f) stop_at_equation(s, sl, i, e);
        const float r = 1.0f / entry(e, 0);
        for (int t = 1; t <= nl && e + t <= n; ++t) {
            const float m = entry(e, t) * r;
            // The offset t + u stops at NLAY, the last stored entry of row e. Places that would
            // couple beyond equation n still hold the zeros set in SOR1_SOLVE and subtract
            // nothing.
            for (int u = 0; u <= nl - t; ++u) entry(e + t, u) -= m * entry(e, t + u);
            x[e + t - 1] -= m * x[e - 1];
        }
    }
    // The loop ends before the last pivot, so it is tested here; a slice with one active cell
    // reaches only this test. n must be at least 1.
    if (entry(n, 0) == 0.0f) stop_at_equation(s, sl, i, n);
    x[n - 1] = x[n - 1] / entry(n, 0);
    for (int e = n - 1; e >= 1; --e) {
        float sum = 0.0f;
        for (int t = 1; t <= std::min(nl, n - e); ++t) sum += entry(e, t) * x[e + t - 1];
        x[e - 1] = (x[e - 1] - sum) / entry(e, 0);
    }
}

// Adds the accelerated changes of row i to HNEW and keeps the largest.
void update_slice(SharedData& s, const Slice& sl, int i, float a, LargestChange& largest) {
    DoubleView h = s.HNEW();
    for (int j = 0; j < sl.nc; ++j)
        for (int k = 0; k < sl.nl; ++k) {
            const int e = sl.index[j * sl.nl + k];
            if (e == 0) continue;
            const float d = sl.vec[e - 1] * a;
            const std::size_t n = static_cast<std::size_t>((k * sl.nr + i) * sl.nc + j) + 1;
            // The head changes in place, so the next row is assembled with this row's new heads.
            // The largest change is taken from the accelerated value.
            h(n) += d;
            largest.consider(d, k + 1, i + 1, j + 1);
        }
}

void write_change_table(SharedData& s) {
    const int list = s.LIST_UNIT;
    solver_write(list, "('0MAXIMUM HEAD CHANGE FOR EACH ITERATION:')");
    solver_write(list, "('0',4('    HEAD CHANGE  LAYER,ROW,COL'))");
    solver_write(list, "(1X,120('-'))");
    auto changes = s.ITER_MAX_HEAD_CHANGE();
    auto cells = s.ITER_MAX_CHANGE_CELL();
    for (int first = 1; first <= s.KITER; first += 4) {
        // Four iterations fill a line and the last line takes the rest: with KITER 6, iterations 1
        // to 4, then 5 and 6 with a repeat count of 2.
        const int last = std::min(s.KITER, first + 3);
        std::vector<fio::OutItem> items;
        for (int k = first; k <= last; ++k) {
            items.push_back({fio::OutItem::Real4, &changes(k), 1});
            items.push_back({fio::OutItem::Int, &cells(3 * k - 2), 3});
        }
        const std::string format =
            "(1X," + std::to_string(last - first + 1) + "(4X,G12.4,' (',I3,',',I3,',',I3,')'))";
        fio::check_write(fio::write_items(list, format, items));
    }
    solver_write(list, "('0')");
}

}  // namespace

void SOR1_ALLOCATE(SharedData& s, Sor1Package& p) {
    p.unit = s.iunit(slots::SOR);
    const int list = s.LIST_UNIT;
    write_banner(list, p.unit);
    if (!fio::is_connected(p.unit))
        UTIL_OPEN_FILE(s, "INPUT FILE NAME FOR SSOR PACKAGE             ", "SOR", 1, 1, p.unit);

    std::int32_t mxiter = 0;
    solver_read_record(p.unit, s.FREE_FORMAT_FLAG, "(I10)", mxiter);
    s.MXITER = mxiter;
    solver_write(list, "(1X,I5,' ITERATIONS ALLOWED FOR SOR CLOSURE')", mxiter);
    // Every iteration needs its entry in the change records.
    if (mxiter < 1) stop_below_minimum(s, p.unit, "SOR1", "MAXIMUM ITERATIONS (MXITER)", mxiter, 1);

    p.SOR_SLICE_SIZE = s.NCOL * s.NLAY;
    p.SOR_BAND_WIDTH = s.NLAY + 1;
    const int first = s.ws.X_NEXT_FREE;
    // For 10 columns, 3 layers and 50 iterations the requests are 120 + 30 + 30 elements for the
    // slice and 50 + 150 for the change records, 380 together.
    p.SOR_BAND_MATRIX_AT = s.ws.reserve_x(p.SOR_BAND_WIDTH * p.SOR_SLICE_SIZE);
    p.SOR_SLICE_VECTOR_AT = s.ws.reserve_x(p.SOR_SLICE_SIZE);
    p.SOR_SLICE_INDEX_AT = s.ws.reserve_x(p.SOR_SLICE_SIZE);
    s.ITER_MAX_HEAD_CHANGE_AT = s.ws.reserve_x(mxiter);
    s.ITER_MAX_CHANGE_CELL_AT = s.ws.reserve_x(3 * mxiter);
    solver_write(list, "(1X,I8,' ELEMENTS IN X ARRAY ARE USED BY SOR')", s.ws.X_NEXT_FREE - first);
    solver_write(list, "(1X,I10,' ELEMENTS OF X ARRAY USED')", s.ws.X_NEXT_FREE - 1);
}

void SOR1_READ_STATIC(SharedData& s, Sor1Package& p) {
    const int list = s.LIST_UNIT;
    write_banner(list, p.unit);
    float accel = 0.0f, hclose = 0.0f;
    std::int32_t interval = 0;
    solver_read_record(p.unit, s.FREE_FORMAT_FLAG, "(F10.0,F10.0,I10)", accel, hclose, interval);
    // Zero selects a factor of 1. This must precede the check, because 0 lies outside the
    // permitted range.
    if (accel == 0.0f) accel = 1.0f;
    check_input_value(s, p.unit, solver_items::ACCL, static_cast<double>(accel));
    check_input_value(s, p.unit, solver_items::HCLOSE, static_cast<double>(hclose));
    if (interval < 1) interval = 999;
    s.ACCELERATION_PARAMETER = accel;
    s.HCLOSE = hclose;
    p.SOR_PRINT_INTERVAL = interval;

    solver_write(list, "('0')");
    solver_empty_line(list);
    solver_empty_line(list);
    solver_write(list, "(57X,'SOLUTION BY SLICE-SUCCESSIVE OVERRELAXATION')");
    solver_write(list, "(57X,43('-'))");
    solver_write(list, "('0',47X,'MAXIMUM ITERATIONS ALLOWED FOR CLOSURE =',I9)", s.MXITER);
    solver_write(list, "(64X,'ACCELERATION PARAMETER =',G15.5)", accel);
    solver_write(list, "(53X,'HEAD CHANGE CRITERION FOR CLOSURE =',E15.5)", hclose);
    solver_write(list, "(53X,'SOR HEAD CHANGE PRINTOUT INTERVAL =',I9)", interval);
}

void SOR1_SOLVE(SharedData& s, Sor1Package& p) {
    Slice sl{s.NCOL, s.NROW, s.NLAY, p.SOR_BAND_WIDTH,
             s.ws.x_real(p.SOR_BAND_MATRIX_AT, static_cast<std::size_t>(p.SOR_BAND_WIDTH) * p.SOR_SLICE_SIZE).data(),
             s.ws.x_real(p.SOR_SLICE_VECTOR_AT, p.SOR_SLICE_SIZE).data(),
             s.ws.x_int(p.SOR_SLICE_INDEX_AT, p.SOR_SLICE_SIZE).data()};
    const std::int32_t* ib = s.IBOUND().data();
    const float a = s.ACCELERATION_PARAMETER;
    LargestChange largest;
    for (int i = 0; i < s.NROW; ++i) {
        // Assembly writes only couplings that exist and elimination leaves its own values behind,
        // so the band has to be zeroed for every row.
        std::fill_n(sl.band, static_cast<std::size_t>(p.SOR_BAND_WIDTH) * p.SOR_SLICE_SIZE, 0.0f);
        const int n = number_slice(ib, sl, i);
        // Without an active cell there is no last pivot, and solve_slice would index ahead of its
        // arrays.
        if (n == 0) continue;
        assemble_slice(s, sl, i);
        solve_slice(s, sl, i, n);
        update_slice(s, sl, i, a, largest);
    }
    record_largest_change(s, largest);

    if (!step_report_due(s)) return;
    write_iteration_line(s, " ITERATIONS FOR TIME STEP");
    if (change_table_due(s, p.SOR_PRINT_INTERVAL)) write_change_table(s);
}

}  // namespace pelorin

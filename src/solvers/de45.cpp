/*
 * Solves the head equations by direct elimination for the change of head, not the head itself. The
 * upper equations, which couple only to lower ones, are eliminated into a symmetric band, the band
 * is factorised, and substitution yields the change that is added to the heads. DE45_ALLOCATE
 * places the arrays in the shared X workspace, DE45_READ_STATIC then chooses the iteration mode,
 * and DE45_SOLVE numbers, assembles, reduces, substitutes and applies, in that order. The factors
 * stay in the workspace between calls, so a later solve may skip numbering and reduction and
 * rebuild only the right-hand side.
 */
#include "solvers/de45.hpp"
#include "basic/slots.hpp"
#include "solvers/solver_items.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "solvers/cell_solver_common.hpp"
#include "solvers/cell_solver_input.hpp"
#include "boundaries/list_package.hpp"
#include "utilities/input_checks.hpp"
#include "utilities/fortran_io.hpp"
#include "utilities/helpers.hpp"
#include "utilities/stop.hpp"

namespace pelorin {

namespace {

void write_banner(SharedData& s, const De45Package& p) {
    write_listing_line(s.LIST_UNIT, " ");
    solver_write(s.LIST_UNIT,
                 "(1X,'DE45 -- D4 DIRECT SOLUTION PACKAGE',', VERSION 5, 1/10/95  INPUT READ FROM UNIT',I3)",
                 p.unit);
}

// The slices of the package as views.
struct De45Slices {
    // Entry 1 of a row is the diagonal; the entries after it are couplings to lower equations,
    // which the elimination replaces by multipliers.
    View<float> upper;               // row e: entries (e-1)*S+1 .. e*S
    // Entry 1 of a row is no column but the number of entries in use, the diagonal included; the
    // entries after it are equation numbers.
    View<std::int32_t> columns;      // the same layout
    // Half of a symmetric band: entry k of column j couples lower equations j and j+k-1, so entry
    // 1 is the diagonal.
    View<float> band;                // column j: entries (j-1)*MXBW+1 .. j*MXBW
    // 0 marks a cell that has no equation.
    View<std::int32_t> equation;     // one per cell
    // Indexed by equation number: the upper equations first, then the lower ones from
    // DE45_UPPER_COUNT+1.
    View<float> x;                   // right-hand side, then the change of head
    View<float> change;              // ITER_MAX_HEAD_CHANGE
    View<std::int32_t> change_cell;  // ITER_MAX_CHANGE_CELL
};

// Offsets and lengths repeat the layout laid out in DE45_ALLOCATE; a change to one has to be made
// in the other.
De45Slices slices_of(SharedData& s, const De45Package& p) {
    const int cells = s.NCOL * s.NROW * s.NLAY;
    const int S = p.DE45_STENCIL_SIZE, I = p.DE45_MAX_ITERATIONS;
    return {s.ws.x_real(p.DE45_UPPER_MATRIX_AT, static_cast<std::size_t>(p.MXUP) * S),
            s.ws.x_int(p.DE45_UPPER_COLUMNS_AT, static_cast<std::size_t>(p.MXUP) * S),
            s.ws.x_real(p.DE45_LOWER_BAND_AT, static_cast<std::size_t>(p.MXBW) * p.MXLOW),
            s.ws.x_int(p.DE45_EQUATION_NUMBER_AT, cells),
            s.ws.x_real(p.DE45_RIGHT_HAND_SIDE_AT, p.DE45_EQUATION_CAPACITY),
            s.ws.x_real(s.ITER_MAX_HEAD_CHANGE_AT, I),
            s.ws.x_int(s.ITER_MAX_CHANGE_CELL_AT, static_cast<std::size_t>(3) * I)};
}

// A zero or non-finite pivot: the equation has neither storage nor any
// conductance left, and the elimination cannot go on.
[[noreturn]] void stop_on_pivot(SharedData& s, const De45Slices& v, int equation) {
    // The map runs only from cell to equation, so the cell is found by scanning all of them, which
    // is affordable because the run ends here.
    int layer = 0, row = 0, column = 0;
    const int cells = s.NCOL * s.NROW * s.NLAY;
    for (int n = 1; n <= cells; ++n)
        if (v.equation(n) == equation) UTIL_NODE_TO_LRC(layer, row, column, n, s.NCOL * s.NROW, s.NCOL);
    write_listing_line(s.LIST_UNIT, " ");
    solver_write(s.LIST_UNIT,
                 "(1X,'ZERO OR NON-FINITE PIVOT IN DE4 SOLVER AT LAYER =',I5,', ROW =',I5,', COL=',I5)",
                 layer, row, column);
    stop_run(EXIT_INPUT_ERROR, "DE4 pivot");
}

// NaN compares unequal to 0, so it is the isfinite test that catches it.
bool unusable_pivot(float d) { return d == 0.0f || !std::isfinite(d); }

// The faces of a cell in the order west, north, upper layer, lower layer,
// south, east, with their conductance and neighbour (0 outside the grid).
struct Faces {
    float cond[7] = {};  // indexed by De45Face
    int neighbour[7] = {};
};
// A conductance is stored at the lower-numbered cell of its pair, so west, north and up read the
// neighbour's entry, the others the cell's own. With 10 columns and 5 rows, cell 51 (layer 2, row
// 1, column 1) has cell 1 above it through cv(1), cell 61 to the south through cc(51) and cell 52
// to the east through cr(51).
Faces faces_of(SharedData& s, int k, int i, int j, int n) {
    const int R = s.NCOL * s.NROW;
    auto cr = s.COND_ROW();
    auto cc = s.COND_COL();
    auto cv = s.COND_VERT();
    Faces f;
    if (j > 1) f.cond[FACE_WEST] = cr(n - 1), f.neighbour[FACE_WEST] = n - 1;
    if (i > 1) f.cond[FACE_NORTH] = cc(n - s.NCOL), f.neighbour[FACE_NORTH] = n - s.NCOL;
    if (k > 1) f.cond[FACE_UP] = cv(n - R), f.neighbour[FACE_UP] = n - R;
    if (k < s.NLAY) f.cond[FACE_DOWN] = cv(n), f.neighbour[FACE_DOWN] = n + R;
    if (i < s.NROW) f.cond[FACE_SOUTH] = cc(n), f.neighbour[FACE_SOUTH] = n + s.NCOL;
    if (j < s.NCOL) f.cond[FACE_EAST] = cr(n), f.neighbour[FACE_EAST] = n + 1;
    return f;
}

// Right-hand side of every equation from the current heads; with
// |fill_matrix| also the diagonals and the upper rows.
void assemble(SharedData& s, const De45Package& p, const De45Slices& v, bool fill_matrix) {
    auto hnew = s.HNEW();
    auto hdiag = s.HDIAG();
    auto rhs = s.RHS();
    const int S = p.DE45_STENCIL_SIZE, U = p.DE45_UPPER_COUNT;
    const std::array<int, 6>& order = de45_neighbour_order(p.DE45_ORDERING);
    int n = 0;
    for (int k = 1; k <= s.NLAY; ++k)
        for (int i = 1; i <= s.NROW; ++i)
            for (int j = 1; j <= s.NCOL; ++j) {
                // Counts cells without an equation as well, so that n stays the storage number of
                // the cell.
                ++n;
                const int e = v.equation(n);
                if (e == 0) continue;
                const Faces f = faces_of(s, k, i, j, n);
                // The equation is a*h plus the sum of conductance times neighbour head = rhs, with
                // a being hdiag less the face conductances. Example: hdiag and rhs 0, two faces of
                // conductance 2, neighbour heads 10 and 12, own head 10 give a = -4, b = -44 and a
                // right-hand side of -44 + 40 = -4; the change is -4 / -4 = 1, which brings the
                // head to the mean, 11.
                double a = hdiag(n);
                double b = rhs(n);
                for (int face = FACE_WEST; face <= FACE_EAST; ++face) {
                    if (f.neighbour[face] == 0) continue;
                    a -= f.cond[face];
                    b -= f.cond[face] * hnew.get(f.neighbour[face]);
                }
                // Computed in double and rounded only here, because the residual is a small
                // difference of large terms.
                v.x(e) = static_cast<float>(b - a * hnew.get(n));
                // When the elimination is kept, the matrix arrays hold factors; writing
                // coefficients over them would spoil the substitution.
                if (!fill_matrix) continue;
                if (e > U) {
                    // A lower equation stores just its diagonal, as entry 1 of its band column.
                    // Its couplings to upper equations are already held in the rows of those
                    // equations, the matrix being symmetric.
                    v.band(static_cast<std::size_t>(e - U - 1) * p.MXBW + 1) = static_cast<float>(a);
                    continue;
                }
                const std::size_t row = static_cast<std::size_t>(e - 1) * S;
                v.upper(row + 1) = static_cast<float>(a);
                int used = 1;
                // The faces are taken in the order that belongs to the chosen numbering. The band
                // code needs the equation numbers in a row to ascend.
                for (int face : order) {
                    if (f.neighbour[face] == 0) continue;
                    const int g = v.equation(f.neighbour[face]);
                    // A neighbour without an equation has no unknown change, so it gets no column;
                    // its conductance and head have already entered a and b above.
                    if (g == 0) continue;
                    ++used;
                    v.upper(row + used) = f.cond[face];
                    v.columns(row + used) = g;
                }
                v.columns(row + 1) = used;
            }
}

// Band width plus 1 of the reduced system: the spread of the neighbours'
// numbers over the upper rows; 1 (a diagonal system) when no upper row has
// a neighbour.
int band_width(const De45Package& p, const De45Slices& v) {
    // Reads the first and last neighbour of a row as its smallest and largest, which holds while
    // the numbers ascend. Example: if the offsets from e run from 5 to 9 over all rows, two
    // neighbours of one row differ by at most 4, and the fill needs band entries 1 to 5, so the
    // result is 9 - 5 + 1 = 5.
    const int S = p.DE45_STENCIL_SIZE;
    int hi = 0, lo = 999999;
    for (int e = 1; e <= p.DE45_UPPER_COUNT; ++e) {
        const std::size_t row = static_cast<std::size_t>(e - 1) * S;
        const int used = v.columns(row + 1);
        if (used < 2) continue;
        hi = std::max(hi, v.columns(row + used) - e);
        lo = std::min(lo, v.columns(row + 2) - e);
    }
    return lo > hi ? 1 : hi - lo + 1;
}

// Eliminates the upper equations into the band of the lower ones, then
// factorises the band in place (entry 1 the pivot, entries 2.. the
// multipliers). 4-byte arithmetic throughout.
void eliminate_and_factorise(SharedData& s, const De45Package& p, const De45Slices& v) {
    const int S = p.DE45_STENCIL_SIZE, U = p.DE45_UPPER_COUNT, L = p.DE45_LOWER_COUNT;
    const int B = p.DE45_BAND_WIDTH;
    const std::size_t W = p.MXBW;
    // Columns lie MXBW entries apart, the capacity and not the current width; substitute uses the
    // same spacing.
    auto band = [&](int k, int j) -> float& { return v.band((static_cast<std::size_t>(j) - 1) * W + k); };
    // Starts at entry 2 because assemble has just put the diagonals into entry 1. The rest may
    // still hold the factors of an earlier elimination.
    for (int j = 1; j <= L; ++j)
        for (int k = 2; k <= B; ++k) band(k, j) = 0.0f;

    for (int e = 1; e <= U; ++e) {
        const std::size_t row = static_cast<std::size_t>(e - 1) * S;
        const float d = v.upper(row + 1);
        if (unusable_pivot(d)) stop_on_pivot(s, v, e);
        const int used = v.columns(row + 1);
        for (int m = 2; m <= used; ++m) {
            const int pe = v.columns(row + m);
            // Subtracts coupling times coupling over pivot from each pair of neighbours, once per
            // pair. Example: pivot -4 and couplings of 1 to lower equations 3 and 5 give f =
            // -0.25, so 0.25 is added to both diagonals, band(1,3) and band(1,5), and to their
            // coupling band(3,3).
            const float f = (1.0f / d) * v.upper(row + m);
            for (int q = m; q <= used; ++q) {
                const int r = v.columns(row + q);
                band(r - pe + 1, pe - U) -= v.upper(row + q) * f;
            }
            // Stored only after the inner loop, whose first pass (q = m) still needs the original
            // coupling.
            v.upper(row + m) = f;
        }
    }

    // Stops before the last column, which has no later equation to update.
    for (int j = 1; j <= L - 1; ++j) {
        const float P = band(1, j);
        if (unusable_pivot(P)) stop_on_pivot(s, v, U + j);
        for (int m = 1; m <= B - 1; ++m) {
            float g = band(m + 1, j);
            // Besides saving work, this skip keeps the indices in range: near the end of the band,
            // entry m+1 of column j stands for equation j+m, which may lie beyond L, and such an
            // entry was never filled and is still 0.
            if (g == 0.0f) continue;
            g = (1.0f / P) * g;
            // Reads entries m+1 onward of column j before they become multipliers, which is why g
            // is stored after this loop.
            for (int k = m; k <= B - 1; ++k) {
                const float a = band(k + 1, j);
                if (a != 0.0f) band(k - m + 1, j + m) -= a * g;
            }
            band(m + 1, j) = g;
        }
    }
    // The loop above does not test the last pivot, yet substitute divides by it.
    if (L >= 1 && unusable_pivot(band(1, L))) stop_on_pivot(s, v, U + L);
}

// Solves for the change of head in place of the right-hand side.
void substitute(const De45Package& p, const De45Slices& v) {
    const int S = p.DE45_STENCIL_SIZE, U = p.DE45_UPPER_COUNT, L = p.DE45_LOWER_COUNT;
    const int B = p.DE45_BAND_WIDTH;
    const std::size_t W = p.MXBW;
    auto band = [&](int k, int j) { return v.band((static_cast<std::size_t>(j) - 1) * W + k); };
    auto& x = v.x;
    // Forward step for the upper equations. The lower right-hand sides must be reduced with x(e)
    // before its division by the pivot, since the stored multipliers already contain that
    // division.
    for (int e = 1; e <= U; ++e) {
        const std::size_t row = static_cast<std::size_t>(e - 1) * S;
        const int used = v.columns(row + 1);
        for (int m = 2; m <= used; ++m) x(v.columns(row + m)) -= v.upper(row + m) * x(e);
        x(e) = x(e) / v.upper(row + 1);
    }
    for (int j = 1; j <= L - 1; ++j) {
        // Keeps the undivided value for the updates, for the same reason as in the upper part.
        const float y = x(U + j);
        for (int k = 2; k <= B; ++k) {
            const float a = band(k, j);
            if (a != 0.0f) x(U + j + k - 1) -= a * y;
        }
        x(U + j) = y / band(1, j);
    }
    if (L >= 1) x(U + L) = x(U + L) / band(1, L);
    // The last lower equation is already final, so the back substitution starts one before it and
    // uses finished values only.
    for (int j = L - 1; j >= 1; --j) {
        for (int k = 2; k <= B; ++k) {
            const float a = band(k, j);
            // The test for 0 also keeps the index from passing the last equation, as in the
            // factorisation.
            if (a != 0.0f) x(U + j) -= a * x(U + j + k - 1);
        }
    }
    // Comes after the lower part because an upper change depends on the finished changes of its
    // lower neighbours.
    for (int e = U; e >= 1; --e) {
        const std::size_t row = static_cast<std::size_t>(e - 1) * S;
        const int used = v.columns(row + 1);
        for (int m = 2; m <= used; ++m) x(e) -= v.upper(row + m) * x(v.columns(row + m));
    }
}

// Adds the accelerated change to the heads of the active cells and returns
// the largest change, cells in storage order.
LargestChange apply_change(SharedData& s, const De45Slices& v) {
    auto hnew = s.HNEW();
    const float accel = s.ACCELERATION_PARAMETER;
    LargestChange big;
    int n = 0;
    for (int k = 1; k <= s.NLAY; ++k)
        for (int i = 1; i <= s.NROW; ++i)
            for (int j = 1; j <= s.NCOL; ++j) {
                // The increment happens before the skip, so n keeps step with the cells.
                const int e = v.equation(++n);
                if (e == 0) continue;
                const float delta = v.x(e) * accel;
                // Records the change after acceleration, so the closure test sees what is really
                // added to the head.
                big.consider(delta, k, i, j);
                hnew(n) += delta;
            }
    return big;
}

void write_counts_line(SharedData& s, De45Package& p) {
    // Prints only when one of the three counts differs from those last printed, so repeated
    // eliminations of the same shape do not fill the listing.
    if (p.DE45_UPPER_COUNT == p.printed_upper && p.DE45_LOWER_COUNT == p.printed_lower &&
        p.DE45_BAND_WIDTH == p.printed_band)
        return;
    write_listing_line(s.LIST_UNIT, " ");
    solver_write(s.LIST_UNIT, "(1X,I7,' UPPER PART EQS.',I10,' LOWER PART EQS.    BAND WIDTH + 1 =',I5)",
                 p.DE45_UPPER_COUNT, p.DE45_LOWER_COUNT, p.DE45_BAND_WIDTH);
    p.printed_upper = p.DE45_UPPER_COUNT;
    p.printed_lower = p.DE45_LOWER_COUNT;
    p.printed_band = p.DE45_BAND_WIDTH;
}

// Numbering, capacity test and a clean upper matrix for a new elimination.
void number_equations(SharedData& s, De45Package& p, const De45Slices& v) {
    DE45_ORDER_EQUATIONS(s, p);
    // Tested before anything is written to the matrix: more equations than the capacity would run
    // past the slices.
    if (p.DE45_UPPER_COUNT > p.MXUP || p.DE45_LOWER_COUNT > p.MXLOW) {
        // The capacities are input: the refusal names their record.
        refuse_layout(s, p.capacity_place,
                      "(1X,'INSUFFICIENT MEMORY FOR DE4 SOLVER:',/,1X,'MXUP MUST BE AT LEAST',I8,/,"
                      "1X,'MXLOW MUST BE AT LEAST',I8)",
                      p.DE45_UPPER_COUNT, p.DE45_LOWER_COUNT);
    }
    const int S = p.DE45_STENCIL_SIZE;
    // Clears from entry 2, as assemble sets entry 1 of both arrays for every upper equation. Cells
    // at the edge or beside cells without an equation use fewer than S entries, and the rest would
    // otherwise keep old contents.
    for (int e = 1; e <= p.DE45_UPPER_COUNT; ++e)
        for (int m = 2; m <= S; ++m) {
            v.upper(static_cast<std::size_t>(e - 1) * S + m) = 0.0f;
            v.columns(static_cast<std::size_t>(e - 1) * S + m) = 0;
        }
}

void reduce(SharedData& s, De45Package& p, const De45Slices& v) {
    // Needs the columns written by assemble, so the width cannot be tested together with the other
    // capacities in number_equations.
    p.DE45_BAND_WIDTH = band_width(p, v);
    write_counts_line(s, p);
    // A wider band would spill from one column into the next, since columns are MXBW apart; hence
    // the refusal before the elimination begins.
    if (p.MXBW < p.DE45_BAND_WIDTH) {
        refuse_layout(s, p.capacity_place,
                      "(1X,'INSUFFICIENT MEMORY FOR DE4 SOLVER:',/,1X,'MXBW MUST BE AT LEAST',I5)",
                      p.DE45_BAND_WIDTH);
    }
    eliminate_and_factorise(s, p, v);
    // Set only once the factors are complete; DE45_SOLVE will not reuse an elimination before
    // that.
    p.has_elimination = true;
}

// The count line and, when asked for, the table of the largest change of
// each iteration of the step.
void write_iteration_report(SharedData& s, const De45Package& p, const De45Slices& v, int count,
                            std::string_view text) {
    // A print limit of 2 writes nothing, 1 only the count line, 0 also the table when it is due.
    if (p.DE45_PRINT_LIMIT == 2) return;
    if (s.KSTP == 1) write_listing_line(s.LIST_UNIT, " ");
    // The text becomes part of the format between apostrophes, so it must not contain one itself.
    solver_write(s.LIST_UNIT, std::string("(1X,I8,'") + std::string(text) + "',I8,' IN STRESS PERIOD',I8)",
                 count, s.KSTP, s.KPER);
    if (p.DE45_PRINT_LIMIT != 0) return;
    if (!change_table_due(s, p.DE45_PRINT_INTERVAL)) return;
    write_listing_line(s.LIST_UNIT, " ");
    write_listing_line(s.LIST_UNIT, " MAXIMUM HEAD CHANGE FOR EACH ITERATION:");
    write_listing_line(s.LIST_UNIT, " ");
    solver_write(s.LIST_UNIT, "(1X,3('  HEAD CHANGE  LAY,ROW,COL'))");
    write_listing_line(s.LIST_UNIT, " " + std::string(79, '-'));
    // Three entries to a line; a shorter last line ends after its last entry.
    for (int first = 1; first <= count; first += 3) {
        // With 7 iterations the lines hold entries 1-3, 4-6 and 7 alone, and the repeat count in
        // the format is 3, 3 and 1.
        const int last = std::min(count, first + 2);
        std::vector<fio::OutItem> items;
        for (int t = first; t <= last; ++t) {
            items.push_back({fio::OutItem::Real4, &v.change(t), 1});
            items.push_back({fio::OutItem::Int, &v.change_cell(3 * static_cast<std::size_t>(t) - 2), 3});
        }
        const std::string format =
            "(2X," + std::to_string(last - first + 1) + "(2X,1PG10.3,' (',I3,',',I3,',',I3,')'))";
        fio::check_write(fio::write_items(s.LIST_UNIT, format, items));
    }
    write_listing_line(s.LIST_UNIT, " ");
    write_listing_line(s.LIST_UNIT, " ");
}

// The entry must lie in 1..DE45_MAX_ITERATIONS, the length for which the two tables were reserved.
void record_change(const De45Slices& v, int entry, const LargestChange& big) {
    v.change(entry) = big.change;
    v.change_cell(3 * static_cast<std::size_t>(entry) - 2) = big.layer;
    v.change_cell(3 * static_cast<std::size_t>(entry) - 1) = big.row;
    v.change_cell(3 * static_cast<std::size_t>(entry)) = big.column;
}

}  // namespace

void DE45_ALLOCATE(SharedData& s, De45Package& p) {
    p.unit = s.iunit(slots::DE4);
    write_banner(s, p);
    open_solver_file(s, "INPUT FILE FOR DIRECT SOLVER  (DE4) PACKAGE  ", "DE4", p.unit);

    // Chosen before the record is read, because it supplies the stencil size for the layout and
    // the default for MXBW.
    const De45Ordering o = de45_choose_ordering(s.NCOL, s.NROW, s.NLAY);
    p.DE45_ORDERING = o.ordering;
    p.DE45_STENCIL_SIZE = o.stencil_size;

    // This record is read in free format whatever FREE_FORMAT_FLAG says, so the fixed format is
    // left empty.
    read_solver_record(s, p.unit, true, "",
                       {integer_field(p.DE45_MAX_ITERATIONS), integer_field(p.MXUP), integer_field(p.MXLOW),
                        integer_field(p.MXBW)});
    // Kept now, while this record is the last one read; the capacities are tested only during a
    // solve, and a refusal then has to point back here.
    p.capacity_place = input_place(p.unit);
    // At least one iteration, because the iteration tables are sized by this number.
    if (p.DE45_MAX_ITERATIONS < 1) p.DE45_MAX_ITERATIONS = 1;
    solver_write(s.LIST_UNIT, "(1X,'MAXIMUM ITERATIONS (EXTERNAL OR INTERNAL) =',I3)", p.DE45_MAX_ITERATIONS);

    const int cells = s.NCOL * s.NROW * s.NLAY;
    // The defaults split the cells in halves, the upper one taking the odd cell: 9 cells give 5
    // and 4. Together they cover the whole grid, even if every cell has an equation.
    if (p.MXUP < 1) p.MXUP = (cells - 1) / 2 + 1;
    if (p.MXLOW < 1) p.MXLOW = cells - ((cells - 1) / 2 + 1);
    if (p.MXBW < 1) p.MXBW = o.default_mxbw;
    p.DE45_EQUATION_CAPACITY = p.MXUP + p.MXLOW;
    solver_write(s.LIST_UNIT, "(1X,'MAXIMUM EQUATIONS IN UPPER PART OF [A]:',I7)", p.MXUP);
    solver_write(s.LIST_UNIT, "(1X,'MAXIMUM EQUATIONS IN LOWER PART OF [A]:',I7)", p.MXLOW);
    solver_write(s.LIST_UNIT, "(1X,'MAXIMUM BAND WIDTH OF [AL] PLUS 1:',I5)", p.MXBW);

    const int S = p.DE45_STENCIL_SIZE, I = p.DE45_MAX_ITERATIONS;
    // The slices follow each other from the first free position. Example with E = 1, S = 5, MXUP =
    // 5, MXLOW = 4, MXBW = 4, 9 cells and I = 5: upper rows at 1, their columns at 26, band at 51,
    // equation numbers at 67, right-hand side at 76, change cells at 85, head changes at 100,
    // which makes 104 elements.
    const int E = s.ws.X_NEXT_FREE;
    p.DE45_UPPER_MATRIX_AT = E;
    p.DE45_UPPER_COLUMNS_AT = E + p.MXUP * S;
    p.DE45_LOWER_BAND_AT = E + 2 * p.MXUP * S;
    const int G = E + 2 * p.MXUP * S + p.MXBW * p.MXLOW;
    p.DE45_EQUATION_NUMBER_AT = G;
    p.DE45_RIGHT_HAND_SIDE_AT = G + cells;
    s.ITER_MAX_CHANGE_CELL_AT = G + cells + p.DE45_EQUATION_CAPACITY;
    s.ITER_MAX_HEAD_CHANGE_AT = G + cells + p.DE45_EQUATION_CAPACITY + 3 * I;
    s.ws.reserve_x(G + cells + p.DE45_EQUATION_CAPACITY + 4 * I - E);
    solver_write(s.LIST_UNIT, "(1X,I10,' ELEMENTS IN X ARRAY ARE USED BY DE4')", s.ws.X_NEXT_FREE - E);
    solver_write(s.LIST_UNIT, "(1X,I10,' ELEMENTS OF X ARRAY USED')", s.ws.X_NEXT_FREE - 1);
}

void DE45_READ_STATIC(SharedData& s, De45Package& p) {
    write_banner(s, p);
    read_solver_record(
        s, p.unit, s.FREE_FORMAT_FLAG != 0, "(2I10,2F10.3,I10)",
        {integer_field(p.IFREQ), integer_field(p.DE45_PRINT_LIMIT), real_field(s.ACCELERATION_PARAMETER),
         real_field(s.HCLOSE), integer_field(p.DE45_PRINT_INTERVAL)});
    // Zero or a negative value selects plain, unaccelerated changes.
    if (s.ACCELERATION_PARAMETER <= 0.0f) s.ACCELERATION_PARAMETER = 1.0f;
    check_input_value(s, p.unit, solver_items::DIRECT_HCLOSE, static_cast<double>(s.HCLOSE));
    if (p.DE45_PRINT_INTERVAL <= 0) p.DE45_PRINT_INTERVAL = 999;
    if (p.DE45_PRINT_LIMIT < 0 || p.DE45_PRINT_LIMIT > 2) p.DE45_PRINT_LIMIT = 0;
    if (p.IFREQ < 1 || p.IFREQ > 3)
        refuse_layout(s, input_place(p.unit), "(1X,'INVALID VALUE FOR IFREQ PARAMETER:',I8)", p.IFREQ);

    auto heading = [&](std::string_view text) {
        write_listing_line(s.LIST_UNIT, " ");
        write_listing_line(s.LIST_UNIT, std::string(21, ' ') + std::string(text));
        write_listing_line(s.LIST_UNIT, std::string(21, ' ') + std::string(text.size(), '-'));
        write_listing_line(s.LIST_UNIT, "");
    };
    // Relies on the iteration limit that DE45_ALLOCATE read. A single solve has no later iteration
    // to make up for a scaled change, so the acceleration is set back to 1 whatever the input
    // gave.
    if (p.DE45_MAX_ITERATIONS < 2) {
        s.MXITER = 1;
        p.DE45_INTERNAL_ITERATIONS = 1;
        s.ACCELERATION_PARAMETER = 1.0f;
        heading("SOLUTION BY D4 DIRECT SOLVER WITH NO ITERATION");
        if (p.DE45_PRINT_LIMIT == 2)
            write_listing_line(s.LIST_UNIT, " PRINTOUT OF MAXIMUM HEAD CHANGE WILL BE SUPPRESSED");
    } else {
        // With IFREQ 3 the iterations are outer ones, each a separate call of DE45_SOLVE;
        // otherwise MXITER is 1 and the iterations run inside a single call.
        if (p.IFREQ == 3) {
            s.MXITER = p.DE45_MAX_ITERATIONS;
            p.DE45_INTERNAL_ITERATIONS = 1;
            heading("SOLUTION BY D4 DIRECT SOLVER WITH EXTERNAL ITERATION");
        } else {
            s.MXITER = 1;
            p.DE45_INTERNAL_ITERATIONS = p.DE45_MAX_ITERATIONS;
            heading("SOLUTION BY D4 DIRECT SOLVER WITH INTERNAL ITERATION");
        }
        solver_write(s.LIST_UNIT, "(1X,'MAXIMUM ITERATIONS =',I3)", p.DE45_MAX_ITERATIONS);
        solver_write(s.LIST_UNIT, "(1X,'RELAXATION-ACCELERATION PARAMETER =',F10.6)",
                     s.ACCELERATION_PARAMETER);
        solver_write(s.LIST_UNIT, "(1X,'HEAD CHANGE CRITERION FOR CLOSURE =',G15.5)", s.HCLOSE);
        solver_write(s.LIST_UNIT, "(1X,'D4 PRINTOUT INTERVAL =',I8)", p.DE45_PRINT_INTERVAL);
        if (p.DE45_PRINT_LIMIT == 1)
            write_listing_line(s.LIST_UNIT, " CONVERGENCE PRINTOUT WILL SHOW ONLY THE NUMBER OF ITERATIONS");
        else if (p.DE45_PRINT_LIMIT == 2)
            write_listing_line(s.LIST_UNIT, " CONVERGENCE PRINTOUT WILL BE SUPPRESSED");
    }
    if (p.IFREQ == 3)
        write_listing_line(
            s.LIST_UNIT,
            " NON-LINEAR PROBLEM -- [A] MATRIX ELIMINATED EVERY TIME EQUATIONS ARE REFORMULATED");
    else
        solver_write(s.LIST_UNIT,
                     "(1X,'LINEAR PROBLEM -- [A] MATRIX ELIMINATED ONLY WHEN IT CHANGES -- IFREQ=',I1)",
                     p.IFREQ);
}

void DE45_SOLVE(SharedData& s, De45Package& p) {
    const De45Slices v = slices_of(s, p);
    s.CONVERGED_FLAG = 0;
    // Stays false for IFREQ 3, which eliminates on every call. IFREQ 1 can keep the factors across
    // stress periods, IFREQ 2 renews them at the first step of each. Example for IFREQ 2: steps of
    // length 1, 1 and 1.5 eliminate at steps 1 and 3 and reuse at step 2.
    bool reuse = false;
    if (p.IFREQ == 1)
        reuse = !(s.KPER == 1 && s.KSTP == 1) && s.DELT == p.DE45_PREVIOUS_DELT;
    else if (p.IFREQ == 2)
        reuse = s.KSTP != 1 && s.DELT == p.DE45_PREVIOUS_DELT;
    // The tests above look only at time; this one makes sure that there are factors to reuse.
    if (!p.has_elimination) reuse = false;
    // Must follow the comparisons, which need the length of the previous step.
    p.DE45_PREVIOUS_DELT = s.DELT;

    // Three modes follow from the two limits: one solve without a test, one pass per outer
    // iteration, or, when neither flag is set, repeated passes in the loop below.
    const bool no_iteration = p.DE45_INTERNAL_ITERATIONS == 1 && s.MXITER == 1;
    const bool external = p.DE45_INTERNAL_ITERATIONS == 1 && s.MXITER > 1;
    for (int t = 1;; ++t) {
        // The numbering must precede assemble, which stores by equation number, and the reduction
        // must follow it. With kept factors only the right-hand side is rebuilt, from the current
        // heads.
        if (!reuse) number_equations(s, p, v);
        assemble(s, p, v, !reuse);
        if (!reuse) reduce(s, p, v);
        substitute(p, v);
        const LargestChange big = apply_change(s, v);

        if (no_iteration) {
            // Without iteration the size of the change is not tested: any finite result closes the
            // step.
            s.CONVERGED_FLAG = big.non_finite ? 2 : 1;
            s.LINEAR_SOLVE_CLOSED = big.non_finite ? 0 : 1;
            if (p.DE45_PRINT_LIMIT != 2) {
                write_listing_line(s.LIST_UNIT, " ");
                solver_write(s.LIST_UNIT,
                             "(1X,'MAXIMUM HEAD CHANGE IN TIME STEP',I8,' OF STRESS PERIOD',I8,' =',G15.5,"
                             "' AT LAYER =',I5,', ROW =',I5,', COL=',I5)",
                             s.KSTP, s.KPER, big.change, big.layer, big.row, big.column);
            }
            return;
        }
        // External iterations arrive one per call, so KITER numbers them; internal ones are
        // numbered by the loop.
        const int entry = external ? s.KITER : t;
        record_change(v, entry, big);
        const bool closed = !big.non_finite && big.magnitude <= s.HCLOSE;
        s.CONVERGED_FLAG = big.non_finite ? 2 : closed ? 1 : 0;
        // The direct solve of an outer iteration is complete; the internal
        // iterations refine one solve and close on their head change.
        s.LINEAR_SOLVE_CLOSED = big.non_finite ? 0 : external || closed ? 1 : 0;
        if (external) {
            keep_open_unless_solved(s);
            // An outer iteration that neither ends the step nor is the last one allowed returns
            // without a report.
            if (s.CONVERGED_FLAG == 0 && s.KITER != s.MXITER) return;
            write_iteration_report(s, p, v, s.KITER, " EXTERNAL ITERATIONS FOR TIME STEP");
            return;
        }
        if (!closed && !big.non_finite && t < p.DE45_INTERNAL_ITERATIONS) {
            // The next pass recomputes the residual from the updated heads and solves it with the
            // same factors. When the limit is reached instead, the flag stays 0 and the report is
            // still written.
            reuse = true;
            continue;
        }
        write_iteration_report(s, p, v, t, " INTERNAL ITERATIONS FOR TIME STEP");
        return;
    }
}

}  // namespace pelorin

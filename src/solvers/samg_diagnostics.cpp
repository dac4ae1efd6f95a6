/*
 * Writes sparse systems and their vectors to numbered output units for inspection, and reads a
 * stored system from samg.dat to test it and write it out again. Row and column numbers count from
 * 1, and the dump routines have rows_fit check the row starts before they take a row's entries.
 * Text output goes through put and put_list, which connect a unit at first use and leave it open,
 * so later calls continue the same file. SAMG_DUMP_MATRIX and samg2r5 instead open and close their
 * named files. Failed opens end the run, as does each call of SAMG_LIST_POSITIVE_ROWS, while
 * misfitting sizes just suppress the dump.
 */
#include "solvers/samg_diagnostics.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <new>
#include <span>
#include <string>

#include "utilities/fortran_io.hpp"
#include "utilities/stop.hpp"

namespace pelorin {

namespace {

// Serves the input and the output file of samg2r5 in turn, so the first must be closed before the
// second is opened.
constexpr int SAMG_FILE_UNIT = 225;

// Single instance filled by samg2r5 and exposed by samg2r5_system. Another call of samg2r5
// replaces its contents, also for holders of the earlier reference.
SamgFileSystem file_system;

void console(std::string_view text) { fio::check_write(fio::write_line(0, text)); }

// A unit the run has not connected is connected to "fort.<unit>" (the
// console, unit 0, needs no connection).
void connect(int unit, fio::Form form) {
    // A connected unit is left as it is, so the form asked for matters only at first use and later
    // output follows what is already there.
    if (unit == 0 || fio::is_connected(unit)) return;
    if (!fio::open(unit, "fort." + std::to_string(unit), form, fio::Status::Unknown)) {
        console(" ERROR OPENING fort." + std::to_string(unit));
        stop_run(EXIT_INPUT_ERROR, "diagnostics unit");
    }
}

// Writes with an explicit Fortran format; put_list below leaves the layout to list-directed
// output. Both connect the unit first, so callers need no open of their own.
template <class... A>
void put(int unit, std::string_view format, const A&... items) {
    connect(unit, fio::Form::Formatted);
    fio::check_write(fio::write(unit, format, items...));
}
template <class... A>
void put_list(int unit, const A&... items) {
    connect(unit, fio::Form::Formatted);
    fio::check_write(fio::write_list(unit, items...));
}

// Rows 1..rows of a, ia lie within the views given, with row starts that
// do not descend; otherwise a warning on the console.
bool rows_fit(std::string_view routine, View<const double> a, View<const std::int32_t> ia, int rows) {
    // The length test stands before the first access to ia, and the short-circuit keeps later
    // tests from reading past its end. A system of 0 rows still needs one row start, but its value
    // is not looked at.
    bool ok = rows >= 0 && ia.size() >= static_cast<std::size_t>(rows) + 1 && (rows == 0 || ia(1) >= 1);
    // With the first start at 1 or more, starts that do not descend keep every offset and length
    // in row_values from going negative.
    for (int i = 1; ok && i <= rows; ++i) ok = ia(i + 1) >= ia(i);
    // The start after the last row, less one, is the last entry used: starts 1, 4, 7 for two rows
    // need 6 values in a.
    ok = ok && (rows == 0 || static_cast<std::size_t>(ia(rows + 1) - 1) <= a.size());
    if (!ok)
        console(" " + std::string(routine) + ": THE ROW STARTS DO NOT FIT THE SYSTEM GIVEN; NOTHING WRITTEN");
    return ok;
}

// Gives a warning and false instead of stopping, so that callers can skip one row and go on with
// the rest.
bool row_in_system(std::string_view routine, int row, int rows) {
    if (row >= 1 && row <= rows) return true;
    console(" " + std::string(routine) + ": ROW " + std::to_string(row) + " IS OUTSIDE THE SYSTEM OF " +
            std::to_string(rows) + " ROWS; SKIPPED");
    return false;
}

// Makes no checks of its own; callers run rows_fit first. Starts 4 and 7 give an offset of 3 and
// three entries, and equal starts give an empty span.
std::span<const double> row_values(View<const double> a, View<const std::int32_t> ia, int i) {
    return {a.data() + (ia(i) - 1), static_cast<std::size_t>(ia(i + 1) - ia(i))};
}

// One row's entries followed by the two vectors' values there.
void put_row_with(int unit, std::string_view format, View<const double> a, View<const double> v1,
                  View<const double> v2, View<const std::int32_t> ia, int i) {
    // The two vector values continue the row's own items, and the format starts again when its ten
    // fields are used up. A row of 7 entries fills one line with 9 numbers, a row of 9 entries
    // runs on to a second line.
    put(unit, format, row_values(a, ia, i), v1(i), v2(i));
}

// " i=", the row with the two vectors' values, " Sum terms=" (4-byte sum).
void print_row_sum(int unit, View<const double> a, View<const double> v1, View<const double> v2,
                   View<const std::int32_t> ia, int i) {
    put_list(unit, " i=", i);
    put_row_with(unit, "(10E15.6)", a, v1, v2, ia, i);
    float sum = 0.0f;
    // Each entry is rounded to 4 bytes before it is added, so the sum can differ from an 8-byte
    // one: 100000001 and -100000000 add up to 0 here, not 1.
    for (double v : row_values(a, ia, i)) sum += static_cast<float>(v);
    put_list(unit, " Sum terms=", sum);
}

void print_row_sums(int unit, std::string_view routine, View<const double> a, View<const double> v1,
                    View<const double> v2, View<const std::int32_t> ia, int n) {
    // rows_fit comes first and rejects a negative n before the casts to an unsigned size. Vectors
    // shorter than n end the call without a message.
    if (!rows_fit(routine, a, ia, n) || v1.size() < static_cast<std::size_t>(n) ||
        v2.size() < static_cast<std::size_t>(n))
        return;
    for (int i = 1; i <= n; ++i) print_row_sum(unit, a, v1, v2, ia, i);
}

// Exposes the vector's storage so that a record is read straight into it. The vector must already
// have its final length, because that length sets the number of bytes requested.
template <class T>
std::span<std::byte> bytes_of(std::vector<T>& v) {
    return {reinterpret_cast<std::byte*>(v.data()), v.size() * sizeof(T)};
}

// Fills the vector with n zeros, replacing earlier contents. On lack of memory the same message
// goes to the console and to the stop.
template <class T>
void allocate(std::vector<T>& v, int n, const char* message) {
    try {
        v.assign(static_cast<std::size_t>(n), T{});
    } catch (const std::bad_alloc&) {
        console(message);
        stop_run(EXIT_INPUT_ERROR, message);
    }
}

template <class T>
void stop_at_zero(const std::vector<T>& v, const char* label) {
    // Row starts and columns count from 1, so a 0 marks a bad entry. The position reported also
    // counts from 1.
    for (std::size_t i = 0; i < v.size(); ++i)
        if (v[i] == 0) {
            put_list(0, label, static_cast<std::int32_t>(i + 1));
            stop_run(EXIT_INPUT_ERROR, label);
        }
}

// The number of entries (|x| + 0.0005) / (|x| + 0.0005), that is the count of
// the entries when all are finite; a non-finite entry stops the run.
double finite_count(const std::vector<double>& v, const char* label) {
    double sum = 0.0;
    for (std::size_t i = 0; i < v.size(); ++i) {
        if (!std::isfinite(v[i])) {
            put_list(0, label, static_cast<std::int32_t>(i + 1));
            stop_run(EXIT_INPUT_ERROR, label);
        }
        // The added constant keeps the quotient defined for a zero entry: 0.0005 / 0.0005 is 1,
        // like the quotient of any other finite entry.
        const double t = std::fabs(v[i]) + 0.0005;
        sum += t / t;
    }
    return sum;
}

}  // namespace

const SamgFileSystem& samg2r5_system() { return file_system; }

// The third argument is ignored. All five arrays are sized before the file is opened, since their
// lengths determine how much each record read asks for.
void samg2r5(int nnu, int nna, int, int& status) {
    SamgFileSystem& z = file_system;
    allocate(z.a, nna, "allocating a in samg2r5 failed");
    allocate(z.u, nnu, "allocating u in samg2r5 failed");
    allocate(z.f, nnu, "allocating f in samg2r5 failed");
    // One more than the number of unknowns, because the last element marks the end of the last
    // row.
    allocate(z.ia, nnu + 1, "allocating ia in samg2r5 failed");
    allocate(z.ja, nna, "allocating ja in samg2r5 failed");
    // Set as soon as the storage exists; later failures do not return a status but stop the run.
    status = 0;

    if (!fio::open(SAMG_FILE_UNIT, "samg.dat", fio::Form::Framed, fio::Status::Old)) {
        console(" ERROR OPENING samg.dat");
        stop_run(EXIT_INPUT_ERROR, "samg.dat");
    }
    // The records carry no names, so their order is the file's layout: row starts, columns,
    // matrix, unknowns, right-hand side.
    fio::check_read(fio::read_record(SAMG_FILE_UNIT, bytes_of(z.ia)));
    fio::check_read(fio::read_record(SAMG_FILE_UNIT, bytes_of(z.ja)));
    fio::check_read(fio::read_record(SAMG_FILE_UNIT, bytes_of(z.a)));
    fio::check_read(fio::read_record(SAMG_FILE_UNIT, bytes_of(z.u)));
    fio::check_read(fio::read_record(SAMG_FILE_UNIT, bytes_of(z.f)));
    fio::close(SAMG_FILE_UNIT);

    put_list(0, " nnu+1:", nnu + 1);
    put_list(0, " nna:", nna);
    stop_at_zero(z.ia, "ia at i=");
    stop_at_zero(z.ja, "ja at i=");
    // Each printed number should equal the length of its array, for example 500 for a matrix of
    // 500 entries; a non-finite entry stops the run before its line is written.
    put_list(0, " a:", finite_count(z.a, "a at i="));
    put_list(0, " u:", finite_count(z.u, "u at i="));
    put_list(0, " f:", finite_count(z.f, "f at i="));
    put_list(0, " in samg");
    put_list(0, " out samg");

    if (!fio::open(SAMG_FILE_UNIT, "samg_OUT.dat", fio::Form::Framed, fio::Status::Unknown)) {
        console(" ERROR OPENING samg_OUT.dat");
        stop_run(EXIT_INPUT_ERROR, "samg_OUT.dat");
    }
    // Same record order and element widths as the input. The arrays have not been changed since
    // they were read, so the values written are those of samg.dat.
    fio::check_write(fio::write_record(SAMG_FILE_UNIT, fio::Record().i4(z.ia)));
    fio::check_write(fio::write_record(SAMG_FILE_UNIT, fio::Record().i4(z.ja)));
    fio::check_write(fio::write_record(SAMG_FILE_UNIT, fio::Record().r8(z.a)));
    fio::check_write(fio::write_record(SAMG_FILE_UNIT, fio::Record().r8(z.u)));
    fio::check_write(fio::write_record(SAMG_FILE_UNIT, fio::Record().r8(z.f)));
    fio::close(SAMG_FILE_UNIT);
}

void SAMG_DUMP_MATRIX(View<const double> a, View<const std::int32_t> ia, View<const std::int32_t> ja, int nna,
                      int nnu, int which) {
    // rows_fit has to pass before ia(nnu + 1) is read here. The last test makes nna cover all
    // entries that the rows refer to.
    if (!rows_fit("SAMG_DUMP_MATRIX", a, ia, nnu) || nna < 0 || static_cast<std::size_t>(nna) > a.size() ||
        static_cast<std::size_t>(nna) > ja.size() || (nnu > 0 && ia(nnu + 1) - 1 > nna)) {
        // For a negative nnu the warning of rows_fit is enough. With other misfits of the row
        // starts both messages appear.
        if (nnu >= 0) console(" SAMG_DUMP_MATRIX: NNA DOES NOT FIT THE SYSTEM GIVEN; NOTHING WRITTEN");
        return;
    }
    constexpr int unit = 300;
    // The value 1 selects the first name and any other value the second. The unit is closed at the
    // end, so a later SAMG_DUMP_ROWS on unit 300 gets its own file.
    if (!fio::open(unit, which == 1 ? "Samg-matrix.out" : "PCG5-matrix.out", fio::Form::Formatted,
                   fio::Status::Unknown)) {
        console(" ERROR OPENING the matrix dump");
        stop_run(EXIT_INPUT_ERROR, "matrix dump");
    }
    put_list(unit, "nna=", nna, "nnu =", nnu);
    put_list(unit, " A matrix");
    for (int i = 1; i <= nnu; ++i) put(unit, "(10E10.3)", row_values(a, ia, i));
    put_list(unit, " Ja vector");
    // Lists nna columns, which can be more than the rows use, since nna is only required to reach
    // the last used entry.
    put(unit, "(10I10)", std::span<const std::int32_t>(ja.data(), static_cast<std::size_t>(nna)));
    put_list(unit, " ia vector");
    put(unit, "(10I10)", std::span<const std::int32_t>(ia.data(), static_cast<std::size_t>(nnu) + 1));
    fio::close(unit);
}

// The whole system goes to unit 300 and one chosen row again to unit 301. nna is only printed; the
// extent of the rows comes from ia.
void SAMG_DUMP_ROWS(View<const double> a, View<const double> p, View<const double> q,
                    View<const std::int32_t> ia, int nna, int nnu, int extra_row) {
    if (!rows_fit("SAMG_DUMP_ROWS", a, ia, nnu) || p.size() < static_cast<std::size_t>(nnu) ||
        q.size() < static_cast<std::size_t>(nnu))
        return;
    put_list(300, "nna=", nna, "nnu =", nnu);
    put_list(300, " A matrix");
    for (int i = 1; i <= nnu; ++i) put_row_with(300, "(10E15.7)", a, p, q, ia, i);
    // Tested after the full dump, so an extra row outside the system costs only its own line.
    if (row_in_system("SAMG_DUMP_ROWS", extra_row, nnu)) put_row_with(301, "(10E15.7)", a, p, q, ia, extra_row);
}

void SAMG_PRINT_NODE_ROW(int i1, int i2, View<const double> a, View<const double> v1, View<const double> v2,
                         View<const std::int32_t> ia, int row) {
    // No row count is passed in, so the shortest view decides. ia holds one start more than there
    // are rows, and the test for an empty ia keeps the unsigned subtraction from wrapping round.
    const int rows = static_cast<int>(std::min({ia.size() > 0 ? ia.size() - 1 : 0, v1.size(), v2.size()}));
    // Only the starts up to the requested row are checked, so a misfit in later rows does not
    // prevent the output.
    if (!row_in_system("SAMG_PRINT_NODE_ROW", row, rows) || !rows_fit("SAMG_PRINT_NODE_ROW", a, ia, row)) return;
    put(301, "(2I5)", i1, i2);
    put_row_with(301, "(10E10.3)", a, v1, v2, ia, row);
}

void SAMG_PRINT_NODE_HEADS(View<const double> hold, View<const double> hnew, const std::string& text,
                           std::array<int, 3> nodes) {
    const int rows = static_cast<int>(std::min(hold.size(), hnew.size()));
    // All three nodes are tested before anything is written, so both lines appear or neither does.
    for (int n : nodes)
        if (!row_in_system("SAMG_PRINT_NODE_HEADS", n, rows)) return;
    // Pads or cuts the text to exactly 8 characters to keep the columns aligned: "abc" gains five
    // blanks and "temperature" becomes "temperat".
    const std::string label = (text + std::string(8, ' ')).substr(0, 8);
    put(301, "('hold at: ',A,3E15.4)", label, hold(nodes[0]), hold(nodes[1]), hold(nodes[2]));
    put(301, "('hNEW at: ',A,3E15.4)", label, hnew(nodes[0]), hnew(nodes[1]), hnew(nodes[2]));
}

void SAMG_DUMP_BINARY(View<const double> a, View<const double> x1, View<const double> x2,
                      View<const std::int32_t> ia, View<const std::int32_t> ja, int nna, int nnu) {
    if (!rows_fit("SAMG_DUMP_BINARY", a, ia, nnu)) return;
    if (nna < 0 || static_cast<std::size_t>(nna) > a.size() || static_cast<std::size_t>(nna) > ja.size() ||
        x1.size() < static_cast<std::size_t>(nnu) || x2.size() < static_cast<std::size_t>(nnu)) {
        console(" SAMG_DUMP_BINARY: THE SIZES DO NOT FIT THE SYSTEM GIVEN; NOTHING WRITTEN");
        return;
    }
    constexpr int unit = 308;
    // The unit stays connected after the call, so repeated calls add further groups of six records
    // to the same file.
    connect(unit, fio::Form::Framed);
    const auto n = static_cast<std::size_t>(nnu), m = static_cast<std::size_t>(nna);
    auto write = [&](const fio::Record& r) { fio::check_write(fio::write_record(unit, r)); };
    // The two counts come first, which lets a reader size its arrays before the data records. The
    // matrix precedes the columns and row starts, unlike the order in samg.dat.
    write(fio::Record().i4(nna).i4(nnu));
    write(fio::Record().r8(std::span<const double>(a.data(), m)));
    write(fio::Record().i4(std::span<const std::int32_t>(ja.data(), m)));
    write(fio::Record().i4(std::span<const std::int32_t>(ia.data(), n + 1)));
    write(fio::Record().r8(std::span<const double>(x1.data(), n)));
    write(fio::Record().r8(std::span<const double>(x2.data(), n)));
}

// Does not return: each path ends in stop_run, even when the row starts do not fit, in which case
// the count reported is 0.
void SAMG_LIST_POSITIVE_ROWS(View<const double> a, View<const std::int32_t> ia, int n) {
    int count = 0;
    if (rows_fit("SAMG_LIST_POSITIVE_ROWS", a, ia, n)) {
        for (int i = 1; i <= n; ++i) {
            const auto row = row_values(a, ia, i);
            // Starts as true, so a row without entries is listed as well. One zero, negative or
            // NaN entry is enough to exclude a row.
            bool positive = true;
            for (double v : row) positive = positive && v > 0.0;
            if (!positive) continue;
            ++count;
            put_list(300, count, i);
            put(300, "(10E10.3)", row);
            // The listing is capped at 100 rows, and this exit skips the closing count line.
            if (count == 100) {
                put_list(0, " forced");
                stop_run(EXIT_INPUT_ERROR, "forced");
            }
        }
    }
    put_list(0, " kount", count);
    put_list(0, " forced");
    stop_run(EXIT_INPUT_ERROR, "forced");
}

// Differs from SAMG_PRINT_ROW_SUMS_B only in the output unit and the name used in warnings, so the
// two can be called at different places without mixing their output.
void SAMG_PRINT_ROW_SUMS(View<const double> a, View<const double> v1, View<const double> v2,
                         View<const std::int32_t> ia, int n) {
    print_row_sums(319, "SAMG_PRINT_ROW_SUMS", a, v1, v2, ia, n);
}

void SAMG_PRINT_ROW_SUMS_B(View<const double> a, View<const double> v1, View<const double> v2,
                           View<const std::int32_t> ia, int n) {
    print_row_sums(219, "SAMG_PRINT_ROW_SUMS_B", a, v1, v2, ia, n);
}

void SAMG_PRINT_FIXED_ROW_SUMS(View<const double> a, View<const double> v1, View<const double> v2,
                               View<const std::int32_t> ia, int n, int i1, int i2, std::array<int, 3> rows) {
    // Any other pair of i1 and i2 makes the call a silent no-op, before the system is even
    // checked.
    if (i1 != 1 || i2 != 78) return;
    if (!rows_fit("SAMG_PRINT_FIXED_ROW_SUMS", a, ia, n) || v1.size() < static_cast<std::size_t>(n) ||
        v2.size() < static_cast<std::size_t>(n))
        return;
    // Rows are taken in the order given and repeated if listed twice. One outside 1 to n is
    // skipped with a warning and the others are still printed.
    for (int i : rows) {
        if (row_in_system("SAMG_PRINT_FIXED_ROW_SUMS", i, n)) print_row_sum(419, a, v1, v2, ia, i);
    }
}

}  // namespace pelorin

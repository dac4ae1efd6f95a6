/*
 * Builds small one-based sparse matrices, runs the mat1 analysis and factorisation on them, and
 * recomputes the results by dense or set-based means for comparison. A test makes a Matrix, passes
 * it to analyse() and then hands the Analysis to factorise(). The offsets into the integer and
 * real work arrays live in the global MAT1_STATE, not in Analysis or Factors, so the readers here
 * must be given the results of the latest analysis. Equations with a negative ibtrb are the red
 * ones, eliminated first; the others carry black numbers from 1 to nblack.
 */
#include "solvers/sparse_library/mat1_test_support.hpp"

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <filesystem>
#include <map>

#include "support/test_support.hpp"
#include "utilities/fortran_io.hpp"

namespace pelorin::mat1_test {

void Mat1Test::SetUp() {
    fio::reset_for_tests();
    // The state is global, so what an earlier test left has to go before mat1i sets it up again.
    mat1_reset_for_tests();
    mat1i();
}

void Mat1Test::TearDown() {
    mat1_reset_for_tests();
    fio::reset_for_tests();
}

Matrix from_rows(const std::vector<std::vector<Entry>>& rows) {
    Matrix m;
    m.neq = static_cast<int>(rows.size());
    // Row pointers are one-based with one extra at the end: rows of 2 and 3 entries give ia = 1,
    // 3, 6.
    m.ia.push_back(1);
    for (const auto& row : rows) {
        for (const Entry& e : row) {
            m.ja.push_back(e.column);
            m.a.push_back(e.value);
        }
        m.ia.push_back(static_cast<int>(m.ja.size()) + 1);
    }
    return m;
}

Matrix tridiagonal(int n, double d, double l, double u) {
    std::vector<std::vector<Entry>> rows(n);
    for (int i = 1; i <= n; ++i) {
        // The columns ascend, so the diagonal is not first in its row, unlike in grid().
        if (i > 1) rows[i - 1].push_back({i - 1, l});
        rows[i - 1].push_back({i, d});
        if (i < n) rows[i - 1].push_back({i + 1, u});
    }
    return from_rows(rows);
}

Matrix grid(int nx, int ny, bool symmetric) {
    std::vector<std::vector<Entry>> rows(nx * ny);
    auto id = [nx](int x, int y) { return (y - 1) * nx + x; };
    // Deterministic coupling values that differ from link to link; the
    // non-symmetric variant gives the two directions of a link different
    // values.
    auto coupling = [&](int from, int to) {
        int lo = std::min(from, to), hi = std::max(from, to);
        // Ordering the pair gives both directions of a link the same value. Link 1-2: (7 + 6) % 11
        // = 2, so -(1 + 0.74) = -1.74; in the non-symmetric variant the entry from 2 to 1 becomes
        // -1.044.
        double c = -(1.0 + 0.37 * ((lo * 7 + hi * 3) % 11));
        if (!symmetric && from > to) c *= 0.6;
        return c;
    };
    for (int y = 1; y <= ny; ++y) {
        for (int x = 1; x <= nx; ++x) {
            int n = id(x, y);
            std::vector<Entry>& row = rows[n - 1];
            // The diagonal goes in first as a placeholder, because its value needs the sum over
            // the links.
            row.push_back({n, 0.0});
            double sum = 0.0;
            auto link = [&](int other) {
                double c = coupling(n, other);
                row.push_back({other, c});
                sum += std::fabs(c);
            };
            if (y > 1) link(id(x, y - 1));
            if (x > 1) link(id(x - 1, y));
            if (x < nx) link(id(x + 1, y));
            if (y < ny) link(id(x, y + 1));
            // The diagonal exceeds the sum of the off-diagonal magnitudes by at least 0.5, so the
            // rows are strictly diagonally dominant and elimination needs no pivoting. Node 1 of a
            // 2 x 2 grid: 1.74 + 2.85 + 0.5 + 0.1 = 5.19.
            row[0].value = sum + 0.5 + 0.1 * (n % 3);
        }
    }
    return from_rows(rows);
}

Analysis analyse(const Matrix& m, int level, const std::vector<int>& lorder, int liwork, int nlev,
                 int ierr_in) {
    Analysis an;
    // A size of 0 for liwork or nlev selects this generous one; a positive size goes through as
    // given, which lets a test pass too little room.
    int generous = 20 * m.neq + 4 * m.nja() + 50 + m.neq * m.neq * 4;
    an.iwork.assign(liwork > 0 ? liwork : generous, -7);
    int levels = nlev > 0 ? nlev : generous;
    an.ilevw.assign(2 * levels, -7);
    // An empty order is passed as the single entry 0, so the array has a valid address and length
    // 1.
    std::vector<int> order = lorder.empty() ? std::vector<int>{0} : lorder;
    an.ierr = ierr_in;
    mat1a(m.neq, m.ia.data(), m.ja.data(), m.nja(), an.iwork.data(), an.liwork(), order.data(),
          static_cast<int>(order.size()), an.ierr, level, levels, an.ilevw.data());
    return an;
}

Factors factorise(const Matrix& m, Analysis& an, int isym, int lrwork) {
    Factors f;
    // The factorisation works on a copy of the values, so m still holds the original matrix for
    // to_dense().
    f.a = m.a;
    int generous = 10 * m.neq + m.neq * m.neq * 4 + 100;
    f.rwork.assign(lrwork > 0 ? lrwork : generous, -7.0);
    mat1f(m.neq, m.ia.data(), m.ja.data(), m.nja(), an.iwork.data(), an.liwork(), f.a.data(),
          f.rwork.data(), static_cast<int>(f.rwork.size()), isym, f.ierr);
    return f;
}

// Both the stored offset and i are one-based, hence the two subtractions.
int ibtrb(const Analysis& an, int i) { return an.iwork[MAT1_STATE.ipbtrb - 1 + i - 1]; }
int iblatb(const Analysis& an, int k) { return an.iwork[MAT1_STATE.ipblat - 1 + k - 1]; }

std::vector<int> ibtrb_all(const Analysis& an) {
    std::vector<int> v;
    for (int i = 1; i <= MAT1_STATE.neq; ++i) v.push_back(ibtrb(an, i));
    return v;
}

std::vector<int> iblatb_all(const Analysis& an) {
    std::vector<int> v;
    for (int k = 1; k <= MAT1_STATE.neq; ++k) v.push_back(iblatb(an, k));
    return v;
}

static std::vector<std::vector<int>> lists(const Analysis& an, int ipcount, int iplist) {
    std::vector<std::vector<int>> rows;
    // The starts are zero-based offsets into the list and there are nblack + 1 of them: starts 0,
    // 2, 2 give a first row of two entries and an empty second one.
    const int* count = an.iwork.data() + ipcount - 1;
    const int* list = an.iwork.data() + iplist - 1;
    for (int u = 0; u < MAT1_STATE.nblack; ++u) rows.emplace_back(list + count[u], list + count[u + 1]);
    return rows;
}

std::vector<std::vector<int>> lower_lists(const Analysis& an) {
    return lists(an, MAT1_STATE.ipstl, MAT1_STATE.ipdl);
}

std::vector<std::vector<int>> upper_lists(const Analysis& an) {
    return lists(an, MAT1_STATE.ipstu, MAT1_STATE.ipdu);
}

Dense to_dense(const Matrix& m) {
    Dense d(m.neq);
    for (int i = 1; i <= m.neq; ++i) {
        // Repeated entries of one position add up.
        for (int p = m.ia[i - 1]; p < m.ia[i]; ++p) d(i, m.ja[p - 1]) += m.a[p - 1];
    }
    return d;
}

Dense rescaled(const Dense& a, bool scale, bool symmetric) {
    Dense s = a;
    if (!scale) return s;
    std::vector<double> f(a.n + 1);
    // Symmetric scaling multiplies rows and columns by 1 / sqrt(diagonal) and needs positive
    // diagonals; otherwise rows alone are divided by their diagonal. With diagonals 4 and 9, an
    // entry (1,2) of 6 becomes 1 or 1.5.
    for (int i = 1; i <= a.n; ++i) f[i] = symmetric ? 1.0 / std::sqrt(a(i, i)) : 1.0 / a(i, i);
    for (int i = 1; i <= a.n; ++i) {
        for (int j = 1; j <= a.n; ++j) s(i, j) = a(i, j) * f[i] * (symmetric ? f[j] : 1.0);
    }
    return s;
}

Dense reduced(const Dense& a, const Analysis& an) {
    const int nb = MAT1_STATE.nblack;
    Dense s(nb);
    std::vector<int> reds;
    for (int i = 1; i <= a.n; ++i) {
        if (ibtrb(an, i) < 0) reds.push_back(i);
    }
    for (int u = 1; u <= nb; ++u) {
        for (int v = 1; v <= nb; ++v) {
            int eu = iblatb(an, u), ev = iblatb(an, v);
            double x = a(eu, ev);
            // Subtracting the red equations one by one from the original entries is exact only if
            // no two red ones are coupled. A black diagonal of 4 coupled by -1 both ways to a red
            // diagonal of 2 becomes 4 - 1/2 = 3.5.
            for (int r : reds) x -= a(eu, r) * a(r, ev) / a(r, r);
            s(u, v) = x;
        }
    }
    return s;
}

Dense factor_product(const Analysis& an, const Factors& f) {
    const Mat1State& st = MAT1_STATE;
    const int nb = st.nblack;
    Dense lower(nb), upper(nb);
    auto lo = lower_lists(an);
    auto up = upper_lists(an);
    const int* istl = an.iwork.data() + st.ipstl - 1;
    const int* istu = an.iwork.data() + st.ipstu - 1;
    for (int u = 1; u <= nb; ++u) {
        lower(u, u) = 1.0;
        // The pivots are stored as reciprocals, and the unit diagonal of the lower factor is not
        // stored at all.
        upper(u, u) = 1.0 / f.rwork[st.ipdd - 1 + u - 1];
        for (size_t k = 0; k < lo[u - 1].size(); ++k) {
            // The values run parallel to the column lists, so the same row start serves both.
            lower(u, lo[u - 1][k]) = f.rwork[st.iptl - 1 + istl[u - 1] + k];
        }
        for (size_t m = 0; m < up[u - 1].size(); ++m) {
            upper(u, up[u - 1][m]) = f.rwork[st.iptu - 1 + istu[u - 1] + m];
        }
    }
    Dense p(nb);
    for (int i = 1; i <= nb; ++i) {
        for (int j = 1; j <= nb; ++j) {
            double x = 0.0;
            for (int k = 1; k <= nb; ++k) x += lower(i, k) * upper(k, j);
            p(i, j) = x;
        }
    }
    return p;
}

double relative_difference(const Dense& x, const Dense& y) {
    double diff = 0.0, size = 0.0;
    for (size_t k = 0; k < x.v.size(); ++k) {
        diff = std::max(diff, std::fabs(x.v[k] - y.v[k]));
        size = std::max(size, std::fabs(y.v[k]));
    }
    // Scaled by the largest entry of y, the reference; an all-zero y gives the absolute
    // difference.
    return size > 0.0 ? diff / size : diff;
}

std::vector<std::set<int>> reference_fill(const Matrix& m, const Analysis& an, int level) {
    const int nb = MAT1_STATE.nblack;
    // A negative level is treated as level 1.
    const int keep = level < 0 ? 1 : level;
    std::vector<std::map<int, int>> lev(nb + 1);  // kept entries of each black row and their levels
    auto row = [&](int e) {
        std::vector<int> cols;
        for (int p = m.ia[e - 1]; p < m.ia[e]; ++p) cols.push_back(m.ja[p - 1]);
        return cols;
    };
    for (int u = 1; u <= nb; ++u) {
        std::map<int, int> w;
        int e = iblatb(an, u);
        for (int c : row(e)) {
            int b = ibtrb(an, c);
            // Direct couplings between black equations have level 0. The diagonal is left out of
            // the sets throughout.
            if (b >= 1 && b != u) w[b] = 0;
        }
        for (int r : row(e)) {
            if (r == e || ibtrb(an, r) >= 1) continue;
            for (int p : row(r)) {
                int q = ibtrb(an, p);
                if (p == r || q == u) continue;
                // A coupling through a red equation enters at level 1 and is kept even when keep
                // is 0; a direct coupling already present stays at level 0.
                if (!w.count(q)) w[q] = 1;
            }
        }
        // Eliminate by the earlier rows in ascending column order; the map
        // keeps its keys sorted, and new keys enter ahead of the cursor.
        for (auto it = w.begin(); it != w.end() && it->first < u; ++it) {
            int k = it->first;
            for (const auto& [c, lkc] : lev[k]) {
                if (c <= k) continue;
                // Fill takes the sum of both levels plus one: two level 0 entries give level 1,
                // while a level 1 and a level 0 entry give level 2, dropped when keep is 1. With
                // keep 0 this loop adds nothing.
                int t = it->second + lkc + 1;
                if (t > keep || c == u) continue;
                auto found = w.find(c);
                if (found == w.end()) w[c] = t;
                else found->second = std::min(found->second, t);
            }
        }
        lev[u] = w;
    }
    std::vector<std::set<int>> out(nb);
    for (int u = 1; u <= nb; ++u) {
        for (const auto& [c, l] : lev[u]) out[u - 1].insert(c);
    }
    return out;
}

ListingCapture::ListingCapture(int unit) : unit_(unit) {
    static int serial = 0;
    // The process id separates test programs running side by side, the serial number the captures
    // within one program.
    path_ = (std::filesystem::temp_directory_path() /
             ("mat1-" + std::to_string(::getpid()) + "-" + std::to_string(++serial) + ".lst"))
                .string();
    open_ = fio::open(unit_, path_, fio::Form::Formatted, fio::Status::Replace);
}

ListingCapture::~ListingCapture() {
    if (open_) fio::close(unit_);
    // The error code form of remove does not throw on a failed deletion, which matters in a
    // destructor.
    std::error_code ec;
    std::filesystem::remove(path_, ec);
}

std::vector<std::string> ListingCapture::lines() {
    // Closing writes out what is pending before the file is read. The unit stays closed, so later
    // output on it is no longer captured; a second call reads the same file again.
    if (open_) fio::close(unit_);
    open_ = false;
    return test::read_lines(path_);
}

std::vector<std::string> message(const std::string& heading, const std::vector<std::string>& more) {
    std::vector<std::string> v{"", "", " " + heading};
    for (const auto& s : more) v.push_back("  " + s);
    return v;
}

std::string iw(int value, int w) {
    std::string s = std::to_string(value);
    // Right-justified: 42 in width 5 gets three leading blanks. A number wider than w stays whole,
    // and the comparison keeps the unsigned subtraction from wrapping round.
    return std::string(s.size() < static_cast<size_t>(w) ? w - s.size() : 0, ' ') + s;
}

}  // namespace pelorin::mat1_test

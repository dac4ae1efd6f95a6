// mat1sf: the pattern of the incomplete factors of the reduced system on the
// black equations, with fill limited by a fill level.
//
// Black row u couples directly to the black columns of its equation's row
// (level 0) and, through each red equation of that row, to the black columns
// of the red row (level 1). Fill enters by level sweeps: a lower entry k of
// row u and an upper entry m of row idl(k) give column idu(m) the level
// levl(k)+levu(m)+1, admitted when that does not exceed the fill level.
#include "solvers/sparse_library/mat1.hpp"
#include "solvers/sparse_library/mat1_internal.hpp"
#include "utilities/stop.hpp"

namespace pelorin {

using namespace mat1_detail;

namespace {

// Where an entry comes from; the run stops with a text of its own when the
// level half of its list is full.
enum class Source { Direct, Red, Sweep };

const char* level_space_text(Source source, bool lower) {
    switch (source) {
        case Source::Direct: return lower ? " no fill level space" : "no fill level space";
        case Source::Red: return "no fill level space";
        case Source::Sweep: return lower ? "no space for fill level" : "no more space for fill level";
    }
    return "";
}

// The lists being formed and their capacities.
struct FillLists {
    Arr1<int> idl, idu;      // capacities nfill and nfilu entries
    Arr1<int> levl, levu;    // nlev entries each
    Arr1<int> ilist;         // marker: ilist(b) = u while column b is in row u
    int nlev = 0;
    int lower = 0;           // L: entries so far
    int upper = 0;           // U
    int row = 0;             // u, the black row being formed
};

// Adds black column b with level lev to row u, lower or upper. False (code
// 4 with the message) when a list is full; stops the run when its level half
// is full.
bool add_entry(FillLists& f, int b, int lev, Source source, int& ierr) {
    const Mat1State& st = MAT1_STATE;
    bool lower = b < f.row;
    int& count = lower ? f.lower : f.upper;
    ++count;
    if (f.lower > st.nfill || f.upper > st.nfilu) {
        error_message("(//1X,A/2X,A,I8,6X,A,I8/2X,A,I8,6X,A,I8,A/2X,A,I8,6X,A,I8,A)",
                      "**insufficient integer workspace in mat1a(sf)**",
                      "forming factorization at black point", f.row, "of", st.nblack,
                      "lower fill so far", f.lower, "(maximum", st.nfill, ")", "upper fill so far",
                      f.upper, "(maximum", st.nfilu, ")");
        ierr = 4;
        return false;
    }
    if (count > f.nlev) {
        fio::write_line(6, level_space_text(source, lower));
        stop_run(EXIT_INPUT_ERROR);
    }
    f.ilist(b) = f.row;
    if (lower) {
        f.idl(count) = b;
        f.levl(count) = lev;
    } else {
        f.idu(count) = b;
        f.levu(count) = lev;
    }
    return true;
}

// The message of a row without entries.
void empty_row_message(Arr1<const int> ia, int e) {
    error_message("(//1X,A/2X,A,I8,6X,A,2I8)", "**error** in mat1a(sf): cell with no connections",
                  "at row i=", e, "ia(i),ia(i+1)=", ia(e), ia(e + 1));
}

// Shell sort of one row of the lower list: gaps n/2, n/4, ..., 1.
void shell_sort(int* v, int n) {
    for (int gap = n / 2; gap > 0; gap /= 2) {
        for (int i = gap; i < n; ++i) {
            for (int j = i; j >= gap && v[j] < v[j - gap]; j -= gap) std::swap(v[j], v[j - gap]);
        }
    }
    for (int i = 1; i < n; ++i) {
        if (v[i] < v[i - 1]) {
            fio::write_line(6, "error in shellsort");
            stop_run(EXIT_INPUT_ERROR);
        }
    }
}

}  // namespace

void mat1sf(const int* ia_, const int* ja_, int* iwork, int liwork, int level, int nlev,
            int* ilevw, int& ierr) {
    Mat1State& st = MAT1_STATE;
    const int neq = st.neq;
    const int nblack = st.nblack;
    Arr1<const int> ia{ia_, neq + 1};
    Arr1<const int> ja{ja_, st.nlink};
    Arr1<int> ibtrb = slice(iwork, st.ipbtrb, neq);
    Arr1<int> iblatb = slice(iwork, st.ipblat, neq);
    Arr1<int> istl = slice(iwork, st.ipstl, nblack + 1);
    Arr1<int> istu = slice(iwork, st.ipstu, nblack + 1);
    int iplist = liwork - nblack + 1;
    int ipdg1u = iplist - nblack;
    Arr1<int> idg1u = slice(iwork, ipdg1u, nblack);

    FillLists f;
    f.idl = slice(iwork, st.ipdl, st.nfill);
    f.idu = slice(iwork, st.ipdu, st.nfilu);
    f.ilist = slice(iwork, iplist, nblack);
    f.nlev = nlev;
    f.levl = Arr1<int>{ilevw, nlev};
    f.levu = Arr1<int>{ilevw + nlev, nlev};

    if (tracing(1)) trace_line("mat1sf - symbolic factorization");
    if (tracing(2)) {
        mat1_detail::trace_ints("ia", ia_, neq + 1);
        mat1_detail::trace_ints("ja", ja_, st.nlink);
        mat1_detail::trace_ints("ibtrb", iwork + st.ipbtrb - 1, neq);
        mat1_detail::trace_ints("iblatb", iwork + st.ipblat - 1, nblack);
    }
    for (int k = 0; k < 2 * nlev; ++k) ilevw[k] = 0;
    for (int u = 1; u <= nblack; ++u) {
        f.ilist(u) = 0;
        idg1u(u) = 0;
    }
    istl(1) = 0;
    istu(1) = 0;
    const int sweeps = level > 0 ? level : 1;

    for (int u = 1; u <= nblack; ++u) {
        int e = iblatb(u);
        f.row = u;
        f.ilist(u) = u;
        if (tracing(2)) trace_line("iblac,ibf= ", u, e);
        if (ia(e + 1) <= ia(e)) {
            empty_row_message(ia, e);
            ierr = 6;
            return;
        }

        // Direct black couplings, level 0; the diagonal is already marked.
        for (int p = ia(e); p < ia(e + 1); ++p) {
            int b = ibtrb(ja(p));
            if (b < 0 || f.ilist(b) == u) continue;
            if (!add_entry(f, b, 0, Source::Direct, ierr)) return;
        }
        idg1u(u) = f.upper;
        if (tracing(2)) trace_line("istll,istuu= ", f.lower, f.upper);

        // Couplings through the red equations of row e, level 1.
        if (nblack < neq) {
            for (int p = ia(e); p < ia(e + 1); ++p) {
                int r = ja(p);
                if (r == e || ibtrb(r) >= 1) continue;
                if (ia(r + 1) <= ia(r)) {
                    empty_row_message(ia, r);
                    ierr = 6;
                    return;
                }
                for (int m = ia(r); m < ia(r + 1); ++m) {
                    int col = ja(m);
                    if (col == r) continue;
                    int q = ibtrb(col);
                    if (q < 0) {
                        error_message("(//1X,A/2X,A,2I8,T40,A,I8,A/2X,A,2I8/2X,A,I8,T40,A,I8,A)",
                                      "**error** in mat1a(sf): in red-black ordering", "at row,index",
                                      e, p, "(iblac = ", u, " )", "column,index", r, m,
                                      "error at iddf = ", col, "(iblcc=", q, " )");
                        ierr = 16;
                        return;
                    }
                    if (f.ilist(q) == u) continue;
                    if (!add_entry(f, q, 1, Source::Red, ierr)) return;
                }
            }
            if (tracing(2)) trace_line("istll,istuu =  ", f.lower, f.upper);
        }

        // Level sweeps. Lower entries added during a sweep wait for the next
        // one; the first sweep reads only the level-0 upper entries.
        if (level != 0) {
            const int first = istl(u);
            for (int s = 1; s <= sweeps; ++s) {
                const int last = f.lower;
                if (tracing(2)) trace_line("i1,i2= ", first + 1, last);
                for (int k = first + 1; k <= last; ++k) {
                    int q = f.idl(k);
                    int end = s == 1 ? idg1u(q) : istu(q + 1);
                    for (int m = istu(q) + 1; m <= end; ++m) {
                        int t = f.levl(k) + f.levu(m);
                        int c = f.idu(m);
                        if (t >= s || f.ilist(c) == u) continue;
                        if (!add_entry(f, c, t + 1, Source::Sweep, ierr)) return;
                    }
                }
            }
        }
        istl(u + 1) = f.lower;
        istu(u + 1) = f.upper;
    }

    st.nfill = istl(nblack + 1);
    st.nfilu = istu(nblack + 1);
    if (tracing(1)) trace_line("nfill,nfilu =", st.nfill, st.nfilu);
    if (st.isymst == 1 && st.nfill != st.nfilu) {
        error_message("(//1X,A/2X,A,2I8)", "**error** in mat1a(sf): non-symmetric fill",
                      "entries in lower/upper triangles:", st.nfill, st.nfilu);
        ierr = 6;
        return;
    }
    for (int u = 1; u <= nblack; ++u) {
        shell_sort(iwork + st.ipdl - 1 + istl(u), istl(u + 1) - istl(u));
    }
}

}  // namespace pelorin

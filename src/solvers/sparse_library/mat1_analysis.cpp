// mat1a: analysis of one pattern. Red-black ordering of the equations
// (mat1pt), layout of the integer workspace and the pattern of the
// incomplete factors (mat1sf).
//
// Layout of iwork after a successful analysis (1-based):
//   ipbtrb = 1         ibtrb   neq       black number, or minus the red number
//   ipblat = neq+1     iblatb  neq       black equations in black order; red
//                                        ones from the last place backwards
//   ipredt             (iblatb) nred     the red list, last found first
//   ipstl = 2*neq+1    istl    nblack+1  lower entries before each black row
//   ipstu              istu    nblack+1  the same for the upper entries
//   ipdl               idl     nfill     black columns of the lower entries
//   ipdu = ipdl+nfill  idu     nfilu     black columns of the upper entries
#include "solvers/sparse_library/mat1.hpp"
#include "solvers/sparse_library/mat1_internal.hpp"
#include "utilities/stop.hpp"

namespace pelorin {

using namespace mat1_detail;

namespace {

// Stops the run with a one-line text on unit 6.
[[noreturn]] void stop_with(const char* text) {
    fio::write_line(6, text);
    stop_run(EXIT_INPUT_ERROR);
}

// lorder must hold every equation exactly once; marker is zero on entry and
// zero again on return.
void validate_order(int neq, Arr1<const int> lorder, Arr1<int> marker) {
    for (int k = 1; k <= neq; ++k) {
        int e = lorder(k);
        if (e < 1 || e > neq || marker(e) != 0) stop_with("error in ordering vector");
        marker(e) = 1;
    }
    for (int e = 1; e <= neq; ++e) marker(e) = 0;
}

// Moves the upper list down to follow the lower list. Code 17 when the new
// start would lie beyond the old one.
void compact_upper_list(int* iwork, int& ierr) {
    Mat1State& st = MAT1_STATE;
    int start = st.ipdl + st.nfill;
    if (start > st.ipdu) {
        error_message("(//1X,A/2X,A,2I8)", "**error** in mat1a in workspace management",
                      "ipdu,ipduo = ", start, st.ipdu);
        ierr = 17;
        return;
    }
    if (start < st.ipdu) {
        for (int k = 0; k < st.nfilu; ++k) iwork[start - 1 + k] = iwork[st.ipdu - 1 + k];
    }
    st.ipdu = start;
}

}  // namespace

void mat1pt(int neq, const int* ia_, const int* ja_, int* iwork, const int* lorder_, int nlorder,
            int& ierr) {
    Mat1State& st = MAT1_STATE;
    Arr1<const int> ia{ia_, neq + 1};
    Arr1<const int> ja{ja_, st.nlink};
    Arr1<int> ibtrb = slice(iwork, 1, neq);
    Arr1<int> iblatb = slice(iwork, neq + 1, neq);
    Arr1<int> marker = slice(iwork, 2 * neq + 1, neq);
    bool given_order = nlorder == neq;
    Arr1<const int> lorder{lorder_, given_order ? neq : 0};
    auto visited = [&](int k) { return given_order ? lorder(k) : k; };

    st.nred = 0;
    st.nblack = 0;
    for (int e = 1; e <= neq; ++e) marker(e) = 0;
    if (given_order) validate_order(neq, lorder, marker);

    if (st.natord != 0 || st.nlink == neq) {
        // Natural ordering; a pattern of diagonals alone would otherwise make
        // every equation red and leave no reduced system.
        for (int k = 1; k <= neq; ++k) {
            int e = visited(k);
            ibtrb(e) = k;
            iblatb(k) = e;
        }
        st.nblack = neq;
        return;
    }

    // Greedy red-black ordering in the visiting order. marker: -1 coupled to
    // an earlier red equation, 1 red. Testing both the marker and the row
    // keeps red equations independent also when the pattern is not symmetric.
    for (int k = 1; k <= neq; ++k) {
        int e = visited(k);
        bool black = marker(e) == -1;
        if (!black) {
            if (ia(e + 1) <= ia(e)) {
                error_message("(//1X,A/2X,A,I8,8X,A,2I8)",
                              "**error** in mat1a(pt): cell with no connections", "at row ibf=", e,
                              "ia(ibf),ia(ibf+1)=", ia(e), ia(e + 1));
                ierr = 6;
                return;
            }
            for (int p = ia(e); p < ia(e + 1) && !black; ++p) black = marker(ja(p)) == 1;
        }
        if (black) {
            ++st.nblack;
            ibtrb(e) = st.nblack;
            iblatb(st.nblack) = e;
        } else {
            for (int p = ia(e); p < ia(e + 1); ++p) {
                if (ja(p) != e) marker(ja(p)) = -1;
            }
            marker(e) = 1;
            ++st.nred;
            ibtrb(e) = -st.nred;
            iblatb(neq - st.nred + 1) = e;
        }
    }
}

void mat1a(int neq, const int* ia, const int* ja, int nja, int* iwork, int liwork, const int* lorder,
           int nlorder, int& ierr, int level, int nlev, int* ilevw) {
    Mat1State& st = MAT1_STATE;
    if (nlorder < 1) stop_with("invalid dimension for lorder");
    int entry_code = ierr;
    if (!mat1_detail::stage_allows("mat1a", 1, 4, "mat1i has not yet been called", ierr)) return;
    st.istage = 1;
    if (!mat1_detail::unit_valid("mat1a", ierr)) return;
    if (tracing(1)) trace_line("mat1a - analyze sparsity");
    if (neq < 0) {
        error_message("(//1X,A,A,I8)", "**error** in mat1a: ", "negative number of equations: neq = ",
                      neq);
        ierr = 8;
        return;
    }
    st.neq = neq;
    st.nlink = ia[neq] - 1;
    ierr = 0;
    if (tracing(1)) trace_line("nlink,ibfmax = ", st.nlink, neq);

    // Pattern check, unless the caller asked to skip it.
    if (entry_code == -1 && st.itrace <= 0) {
        st.isymst = -1;
    } else {
        mat1c(neq, ia, ja, nja, ierr);
        if (ierr == 0) {
            st.isymst = 1;
        } else if (ierr == 2) {
            st.isymst = 0;
            ierr = 0;
        } else {
            return;
        }
    }

    // The ordering needs ibtrb, iblatb and a marker of neq entries each.
    st.ipbtrb = 1;
    st.ipblat = neq + 1;
    if (tracing(1)) trace_line("ipbtrb,ipblat,iplist,nreq ", 1, neq + 1, 2 * neq + 1, 3 * neq);
    if (liwork < 3 * neq) {
        error_message(mat1_detail::kWorkspaceFormat, "**insufficient integer workspace in mat1a**",
                      "required at least:", 3 * neq, "available:", liwork);
        ierr = 4;
        return;
    }
    if (tracing(1)) trace_line("mat1pt - assign pointers");
    mat1pt(neq, ia, ja, iwork, lorder, nlorder, ierr);
    if (ierr > 0) return;
    if (tracing(1)) trace_line("nred,nblack = ", st.nred, st.nblack);
    if (tracing(2)) {
        mat1_detail::trace_ints("ibtrb", iwork, neq);
        mat1_detail::trace_ints("iblatb", iwork + neq, st.nblack);
    }
    if (st.nred + st.nblack != neq) {
        error_message("(//1X,A/2X,A,2I8,6X,A,I8)", "**error** in mat1a: red-black ordering",
                      "number of black/red points:", st.nblack, st.nred, "total=", neq);
        ierr = 16;
        return;
    }
    st.ipredt = neq + st.nblack + 1;
    if (tracing(1)) trace_line("ipredt ", st.ipredt);
    if (st.nred > 0) {
        mat1_detail::statistics_message("(1X,A,T40,2I8)", "red-black ordering: nblack,nred = ",
                                        st.nblack, st.nred);
    }

    // Factor pattern: the two lists grow in the two halves of the free space
    // between the counts and two scratch arrays at the end of iwork.
    st.ipstl = st.ipredt + st.nred;
    st.ipstu = st.ipstl + st.nblack + 1;
    int iplist = liwork - st.nblack + 1;
    int ipdg1u = iplist - st.nblack;
    st.ipdl = st.ipstu + st.nblack + 1;
    st.nfill = (ipdg1u - st.ipdl) / 2;
    st.ipdu = st.ipdl + st.nfill;
    st.nfilu = ipdg1u - st.ipdu;
    if (tracing(1)) {
        trace_line("ipstl,ipstu ", st.ipstl, st.ipstu);
        trace_line("iplist,ipdg1u ", iplist, ipdg1u);
        trace_line("ipdl,ipdu,nfill,nfilu", st.ipdl, st.ipdu, st.nfill, st.nfilu);
    }
    if (st.nfill < 0) {
        error_message(mat1_detail::kWorkspaceFormat, "**insufficient integer workspace in mat1a**",
                      "required at least:", 2 * neq + 4 * st.nblack + 2, "available:", liwork);
        ierr = 4;
        return;
    }

    mat1sf(ia, ja, iwork, liwork, level, nlev, ilevw, ierr);
    mat1_detail::statistics_message("(1X,A,T40,2I8)", "fill in LU factors: nfill,nfilu = ", st.nfill,
                                    st.nfilu);
    st.lrwreq = neq + 4 * st.nblack + (st.north + 1) * (2 * st.nblack + 1) + st.nfill + st.nfilu;
    st.liwused = 2 * neq + 4 * st.nblack + st.nfill + st.nfilu + 2;
    if (ierr > 0) return;

    compact_upper_list(iwork, ierr);
    if (ierr > 0) return;
    st.istage = 2;
}

}  // namespace pelorin

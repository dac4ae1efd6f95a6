// mat1f: factorisation of one set of values on the analysed pattern.
// Rescaling by the diagonal (mat1sc), elimination of the red equations into
// the black rows and the incomplete factors of the reduced system (mat1nf).
//
// Layout of rwork (1-based):
//   ipdsav = 1            dsav  neq     scale factor of each equation
//   iptl = neq+1          tl    nfill   lower factor, in the order of idl
//   iptu = neq+nfill+1    tu    nfilu   upper factor, in the order of idu
//   ipdd = iptu+nfilu     dd    nblack  inverse pivot of each black row
//   ipdd+nblack           wrow  nblack  scratch: the row being factorised
//
// With A the rescaled matrix and S = A_BB - A_BR A_RR^-1 A_RB its reduced
// matrix on the black equations, S ~ (I + L)(P + U) with L the entries tl,
// U the entries tu and dd = 1/(P +- dsmall).
#include <algorithm>
#include <cmath>

#include "solvers/sparse_library/mat1.hpp"
#include "solvers/sparse_library/mat1_internal.hpp"

namespace pelorin {

using namespace mat1_detail;

namespace {

// A pivot whose magnitude is at most this fraction of the largest magnitude
// of its reduced row is treated as zero: its reciprocal would flood the
// factors and the preconditioner solve with values near overflow.
constexpr double kVanishingPivot = 1.0e-14;

// 1/(d + dsmall) for d >= 0, 1/(d - dsmall) for d < 0.
double guarded_reciprocal(double d) {
    double dsmall = MAT1_STATE.dsmall;
    return d >= 0.0 ? 1.0 / (d + dsmall) : 1.0 / (d - dsmall);
}

// Position of the first entry of row i in column i, 0 when there is none.
int diagonal_position(Arr1<const int> ia, Arr1<const int> ja, int i) {
    for (int k = ia(i); k < ia(i + 1); ++k) {
        if (ja(k) == i) return k;
    }
    return 0;
}

// The checks before any value is touched; each keeps the largest code.
// Sets isymf, the starts in rwork, northt and lrwreq.
int check_call(int neq, int liwork, int lrwork, int isym) {
    Mat1State& st = MAT1_STATE;
    int code = 0;
    if (neq != st.neq) {
        error_message("(//1X,A/2X,A,I8,8X,A,I8)", "**error** in mat1f: changed number of equations",
                      "neq = ", neq, "was (in mat1a)", st.neq);
        code = 8;
    }
    st.isymf = (isym & 1) ? 1 : 0;
    if (st.isymf == 1 && st.isymst == 0) {
        error_message("(//1X,A/2X,A)", "**error** in mat1f: matrix cannot be symmetric",
                      "previously found not to be structurally symmetric");
        code = std::max(code, 6);
    }
    int ineed = st.ipdu + st.nfilu - 1 + st.nblack;
    if (liwork < ineed) {
        error_message(mat1_detail::kWorkspaceFormat, "**insufficient integer workspace in mat1f**",
                      "required at least:", ineed, "available", liwork);
        code = std::max(code, 4);
    }
    st.ipdsav = 1;
    st.iptl = st.neq + 1;
    st.iptu = st.neq + st.nfill + 1;
    st.ipdd = st.iptu + st.nfilu;
    int n = st.neq + st.nfill + st.nfilu + 2 * st.nblack;
    if (lrwork < n) {
        error_message(mat1_detail::kWorkspaceFormat, "**insufficient real workspace in mat1f**",
                      "required at least:", n, "available", lrwork);
        code = std::max(code, 5);
    }
    if (st.isymf == 1 && st.iaccel == 0) {
        st.northt = 0;
    } else if (st.isymf == 1 && st.iaccel == 2) {
        st.northt = 2;
    } else {
        st.northt = st.north;
    }
    int nb = st.nblack;
    if (st.iaccel == 4) {
        st.lrwreq = n + (st.north + 6) * nb + 3 * st.north + 3 + (2 * st.north + 2) * (st.north + 1);
    } else {
        st.lrwreq = n + 2 * nb + (2 * nb + 1) * (st.northt + 1);
    }
    return code;
}

// The real workspace mat1s will need with the matrix symmetric or not.
int solution_need(bool symmetric) {
    const Mat1State& st = MAT1_STATE;
    int m = symmetric ? 0 : 2;
    int base = st.neq + st.nfill + st.nfilu;
    if (st.iaccel == 4) {
        return base + st.nblack + (m + 6) * st.nblack + 3 * m + 3 + (2 * m + 2) * (m + 1);
    }
    return base + 4 * st.nblack + (2 * st.nblack + 1) * (m + 1);
}

// The first non-finite value of v, 0 when all are finite.
int first_non_finite(ConstReals1 v) {
    for (int k = 1; k <= v.n; ++k) {
        if (!std::isfinite(v(k))) return k;
    }
    return 0;
}

// A factorisation holding a non-finite value must not be reported as a
// success: code 6 with the array and the entry.
bool factors_finite(const double* a, Mat1Reals rwork) {
    const Mat1State& st = MAT1_STATE;
    struct Part {
        const char* name;
        ConstReals1 v;
    };
    const Part parts[] = {{"a", {a, st.nlink}},
                          {"dsav", slice(rwork, st.ipdsav, st.neq)},
                          {"tl", slice(rwork, st.iptl, st.nfill)},
                          {"tu", slice(rwork, st.iptu, st.nfilu)},
                          {"dd", slice(rwork, st.ipdd, st.nblack)}};
    for (const Part& p : parts) {
        int k = first_non_finite(p.v);
        if (k == 0) continue;
        error_message("(//1X,A/2X,A,A,A,I8)", "**error** in mat1f: non-finite value in the factorization",
                      "first found in ", p.name, " at entry", k);
        return false;
    }
    return true;
}

}  // namespace

void mat1sc(int neq, const int* ia_, const int* ja_, double* a_, Mat1Reals dsav_, int& ierr) {
    const Mat1State& st = MAT1_STATE;
    Arr1<const int> ia{ia_, neq + 1};
    Arr1<const int> ja{ja_, st.nlink};
    Arr1<double> a{a_, st.nlink};
    Reals1 dsav{dsav_, neq};
    if (tracing(1)) trace_line("mat1sc - rescale matrix");
    for (int i = 1; i <= neq; ++i) {
        if (ia(i + 1) <= ia(i)) {
            error_message("(//1X,A/2X,A,I8,A,2I8)", "**error** in mat1f(sc): in ia array", "at row i = ",
                          i, "ia(i),ia(i+1)=", ia(i), ia(i + 1));
            ierr = 6;
            return;
        }
        int kd = diagonal_position(ia, ja, i);
        if (kd == 0) {
            error_message("(//1X,A,A,I8)", "**error** in mat1f(sc): ", "no diagonal entry in row", i);
            ierr = 6;
            return;
        }
        double s = 1.0;
        if (st.iscale != 0) {
            s = guarded_reciprocal(a(kd));
            if (st.isymf == 1) {
                if (s > 0.0) {
                    s = std::sqrt(s);
                } else if (mat1_detail::errors_on()) {
                    fio::write(mat1_detail::message_unit(), "(//1X,A,A/2X,A,1PD20.10,A,I8)",
                               "***error*** in mat1f(sc):", " symmetric matrix must be positive definite",
                               " negative diagonal entry ", s, " at row ", i);
                    ierr = 6;
                    return;
                }
            }
        }
        dsav(i) = s;
        for (int k = ia(i); k < ia(i + 1); ++k) a(k) *= s;
    }
    if (tracing(2)) mat1_detail::trace_reals("dsav", dsav);
    if (st.isymf == 1) {
        // Columns too, so that a symmetric matrix becomes D A D.
        for (int i = 1; i <= neq; ++i) {
            for (int k = ia(i); k < ia(i + 1); ++k) a(k) *= dsav(ja(k));
        }
    }
    if (tracing(2)) mat1_detail::trace_reals("a", {a_, st.nlink});
}

namespace {

// The three lines shared by the messages of a red term of black row u:
// entry k of row e in red column c, entry m of row c in column p with q.
void red_term_message(const char* heading, int e, int k, int u, int c, int m, int p, int q) {
    error_message("(//1X,A/2X,A,2I8,T40,A,I8,A/2X,A,2I8/2X,A,I8,T40,A,I8,A)", heading, "at row,index", e,
                  k, "(iblac = ", u, " )", "column,index", c, m, "error at iddf = ", p, "(iblcc=", q,
                  " )");
}

// The message of a row without entries met in the elimination.
void empty_row_message(const char* row_label, const char* pointer_label, Arr1<const int> ia, int i) {
    error_message("(//1X,A/2X,A,I8,6X,A,2I8)", "**error** in mat1f(nf): in ia array", row_label, i,
                  pointer_label, ia(i), ia(i + 1));
}

}  // namespace

void mat1nf(const int* ia_, const int* ja_, int* iwork, const double* a_, Mat1Reals rwork, int& ierr) {
    const Mat1State& st = MAT1_STATE;
    const int neq = st.neq;
    const int nblack = st.nblack;
    const double dsmall = st.dsmall;
    Arr1<const int> ia{ia_, neq + 1};
    Arr1<const int> ja{ja_, st.nlink};
    Arr1<const double> a{a_, st.nlink};
    Arr1<int> ibtrb = slice(iwork, st.ipbtrb, neq);
    Arr1<int> iblatb = slice(iwork, st.ipblat, neq);
    Arr1<int> istl = slice(iwork, st.ipstl, nblack + 1);
    Arr1<int> istu = slice(iwork, st.ipstu, nblack + 1);
    Arr1<int> idl = slice(iwork, st.ipdl, st.nfill);
    Arr1<int> idu = slice(iwork, st.ipdu, st.nfilu);
    Arr1<int> imark = slice(iwork, st.ipdu + st.nfilu, nblack);
    Reals1 tl = slice(rwork, st.iptl, st.nfill);
    Reals1 tu = slice(rwork, st.iptu, st.nfilu);
    Reals1 dd = slice(rwork, st.ipdd, nblack);
    Reals1 wrow = slice(rwork, st.ipdd + nblack, nblack);

    if (tracing(1)) trace_line("mat1nf - numerical factorization");
    if (tracing(2)) {
        mat1_detail::trace_ints("ia", ia_, neq + 1);
        mat1_detail::trace_ints("ja", ja_, st.nlink);
    }
    if (tracing(1)) trace_line("smallest representable double precision =", dsmall);
    for (int u = 1; u <= nblack; ++u) {
        wrow(u) = 0.0;
        imark(u) = 0;
    }
    const bool modified = st.imodf == 1 || (st.isymf == 1 && st.imodf != 0);

    for (int u = 1; u <= nblack; ++u) {
        const int e = iblatb(u);
        imark(u) = u;
        for (int k = istl(u) + 1; k <= istl(u + 1); ++k) imark(idl(k)) = u;
        for (int m = istu(u) + 1; m <= istu(u + 1); ++m) imark(idu(m)) = u;
        if (ia(e + 1) <= ia(e)) {
            empty_row_message("at row ibf=", "ia(ibf),ia(ibf+1)=", ia, e);
            ierr = 6;
            return;
        }

        // Row u of the reduced matrix S into wrow.
        int kd = diagonal_position(ia, ja, e);
        wrow(u) = kd > 0 ? a(kd) : 0.0;
        for (int k = ia(e); k < ia(e + 1); ++k) {
            const int c = ja(k);
            if (c == e) continue;
            const int b = ibtrb(c);
            if (b >= 1) {
                wrow(b) += a(k);
                continue;
            }
            if (ia(c + 1) <= ia(c)) {
                empty_row_message("at row idf=", "ia(idf),ia(idf+1)=", ia, c);
                ierr = 6;
                return;
            }
            int kr = diagonal_position(ia, ja, c);
            const double r = kr > 0 ? a(kr) : 0.0;
            for (int m = ia(c); m < ia(c + 1); ++m) {
                const int p = ja(m);
                if (p == c) continue;
                const int q = ibtrb(p);
                if (q < 0) {
                    red_term_message("**error** in mat1f(nf): red/black ordering", e, k, u, c, m, p, q);
                    ierr = 16;
                    return;
                }
                if (std::fabs(r) <= dsmall) {
                    if (!mat1_detail::errors_on()) continue;
                    red_term_message("**error** in mat1f(nf): zero diagonal", e, k, u, c, m, p, q);
                    ierr = 16;
                    return;
                }
                wrow(q) -= a(k) * a(m) / r;
            }
        }

        // The scale of the row, against which a vanishing pivot is judged.
        double rowmax = std::fabs(wrow(u));
        for (int k = istl(u) + 1; k <= istl(u + 1); ++k) rowmax = std::max(rowmax, std::fabs(wrow(idl(k))));
        for (int m = istu(u) + 1; m <= istu(u + 1); ++m) rowmax = std::max(rowmax, std::fabs(wrow(idu(m))));

        // Elimination by the earlier black rows, in ascending order; fill
        // outside the pattern is dropped, or lumped into the pivot.
        for (int k = istl(u) + 1; k <= istl(u + 1); ++k) {
            const int l = idl(k);
            const double f = wrow(l) * dd(l);
            wrow(l) = 0.0;
            tl(k) = f;
            double dropped = 0.0;
            for (int m = istu(l) + 1; m <= istu(l + 1); ++m) {
                const int j = idu(m);
                if (imark(j) == u) {
                    wrow(j) -= tu(m) * f;
                } else if (modified) {
                    dropped += tu(m);
                }
            }
            if (modified) wrow(u) -= f * dropped;
        }
        for (int m = istu(u) + 1; m <= istu(u + 1); ++m) {
            tu(m) = wrow(idu(m));
            wrow(idu(m)) = 0.0;
        }

        double p = wrow(u);
        if (st.isymf == 1 && p < dsmall) {
            mat1_detail::warning_message("(1X,A,A,I6,A,1PD10.2)", "**warning** in mat1f(nf): ",
                                         "-ve diagonal for s.p.d. matrix: dd(", u, ")=", p);
            p = 1.0;
        } else if (std::fabs(p) <= kVanishingPivot * rowmax) {
            // A zero pivot would give dd = 1/dsmall and overflow in the
            // preconditioner solve; the row's own scale takes its place.
            double replacement = rowmax > 0.0 ? rowmax : 1.0;
            mat1_detail::warning_message("(1X,A,A,I6,A,1PD10.2,A,1PD10.2)", "**warning** in mat1f(nf): ",
                                         "vanishing pivot: dd(", u, ")=", p, " replaced by", replacement);
            p = replacement;
        }
        dd(u) = guarded_reciprocal(p);
        wrow(u) = 0.0;
    }
    if (tracing(2)) {
        mat1_detail::trace_reals("tl", tl);
        mat1_detail::trace_reals("tu", tu);
        mat1_detail::trace_reals("dd", dd);
    }
}

void mat1f(int neq, const int* ia, const int* ja, int nja, int* iwork, int liwork, double* a,
           Mat1Reals rwork, int lrwork, int isym, int& ierr) {
    Mat1State& st = MAT1_STATE;
    if (!mat1_detail::stage_allows("mat1f", 2, 4,
                                   "either mat1a has not yet been called, or an error was detected", ierr)) {
        return;
    }
    st.istage = 2;
    if (!mat1_detail::unit_valid("mat1f", ierr)) return;
    ierr = 0;
    if (tracing(1)) trace_line("mat1f - factorization phase");
    ierr = check_call(neq, liwork, lrwork, isym);
    if (ierr > 0) return;
    if (tracing(1)) {
        mat1c(neq, ia, ja, nja, ierr);
        if (ierr > 2) return;
        ierr = 0;
    }

    mat1sc(neq, ia, ja, a, slice(rwork, st.ipdsav, st.neq), ierr);
    if (ierr > 0) return;
    if (st.keepf == 0 || st.nfact == 0) {
        mat1nf(ia, ja, iwork, a, rwork, ierr);
        if (ierr > 0) return;
        ++st.nfact;
    }
    if (!factors_finite(a, rwork)) {
        ierr = 6;
        return;
    }
    st.istage = 3;

    int need = solution_need((isym & 1) != 0);
    if (lrwork < need) {
        mat1_detail::warning_message(mat1_detail::kWorkspaceFormat,
                                     "**real workspace will be insufficient in mat1s**",
                                     "required at least:", need, "available", lrwork);
        ierr = 3;
    }
}

}  // namespace pelorin

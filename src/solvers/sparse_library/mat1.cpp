// The mat1 library's record, its defaults and the checks and trace output
// that every phase shares.
#include "solvers/sparse_library/mat1.hpp"

#include <algorithm>
#include <span>
#include <vector>

#include "solvers/sparse_library/mat1_internal.hpp"

namespace pelorin {

Mat1State MAT1_STATE;

// Sets only the parameters and the stage. Results of an earlier analysis or factorisation, and the
// count nfact, stay in the record.
void mat1i() {
    Mat1State& st = MAT1_STATE;
    st.natord = 0;
    st.imodf = 0;
    st.north = 2;
    st.msglvl = 0;
    st.idtail = 6;
    st.itrace = 0;
    st.iaccel = 2;
    st.iscale = 0;
    st.keepf = 0;
    st.dsmall = 8.900255434028806e-306;
    st.istage = 1;
}

// Replaces the whole record, so results and counters are cleared too, unlike in mat1i.
void mat1_reset_for_tests() { MAT1_STATE = Mat1State{}; }

namespace mat1_detail {

// The caller passes the inclusive range of stages in which the routine may run. On success ierr is
// left as it was; otherwise it becomes 8.
bool stage_allows(std::string_view routine, int first, int last, std::string_view second_line,
                  int& ierr) {
    if (MAT1_STATE.istage >= first && MAT1_STATE.istage <= last) return true;
    if (errors_on()) {
        std::string heading = "**error** in ";
        heading += routine;
        heading += ": cannot call this routine yet";
        fio::write(clamped_unit(), "(//1X,A/2X,A)", heading, second_line);
    }
    ierr = 8;
    return false;
}

bool unit_valid(std::string_view routine, int& ierr) {
    int unit = MAT1_STATE.idtail;
    if (unit >= 1 && unit <= 99) return true;
    if (errors_on()) {
        std::string heading = "**error** in ";
        heading += routine;
        heading += ": ";
        // Unit 6 is fixed here because idtail itself is the invalid number.
        fio::write(6, "(//1X,A,A,I8)", heading, "invalid i/o stream:  idtail = ", unit);
    }
    ierr = 8;
    return false;
}

void trace_ints(std::string_view name, const int* values, int n) {
    fio::write(message_unit(), "(1X,A)", name);
    if (n > 0) fio::write(message_unit(), "(1X,10I7)", std::span<const int>(values, n));
}

void trace_reals(std::string_view name, ConstReals1 values) {
    fio::write(message_unit(), "(1X,A)", name);
    // The values are copied first because they may lie at a 4-byte boundary, where a span of
    // doubles must not point.
    if (values.n > 0) fio::write(message_unit(), "(1X,1P,8D12.4)", std::span<const double>(copied(values)));
}

std::vector<double> copied(ConstReals1 values) {
    // A negative length gives an empty vector.
    std::vector<double> out(static_cast<std::size_t>(std::max(values.n, 0)));
    for (int i = 1; i <= values.n; ++i) out[static_cast<std::size_t>(i - 1)] = values(i);
    return out;
}

}  // namespace mat1_detail
}  // namespace pelorin

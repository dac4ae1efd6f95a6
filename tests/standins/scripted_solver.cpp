// Test-only stand-in of the cell solvers of slots 9 (SIP) and 10 (DE4): a
// scripted solver (see standins.hpp).
#include <sstream>
#include <string>
#include <vector>

#include "basic/slots.hpp"
#include "solvers/de45.hpp"
#include "solvers/sip1.hpp"
#include "trace.hpp"
#include "utilities/fortran_io.hpp"
#include "utilities/stop.hpp"

namespace pelorin {

namespace {

// Define: MXITER from the first record, the change tables in X.
void define_scripted(SharedData& s, int unit, const char* name) {
    fio::check_write(fio::write(s.LIST_UNIT, "(1X,'SCRIPTED SOLVER STAND-IN (',A,'), INPUT READ FROM UNIT',I3)",
                                std::string(name), unit));
    fio::check_read(fio::read_list(unit, s.MXITER));
    // The mark is taken before both reservations, so the difference listed below covers the two
    // tables: MXITER 5 asks for 5 + 15 = 20 elements.
    const int before = s.ws.X_NEXT_FREE;
    s.ITER_MAX_HEAD_CHANGE_AT = s.ws.reserve_x(s.MXITER);
    s.ITER_MAX_CHANGE_CELL_AT = s.ws.reserve_x(3 * s.MXITER);
    fio::check_write(fio::write(s.LIST_UNIT, "(1X,I12,' ELEMENTS IN X ARRAY ARE USED BY ',A)",
                                s.ws.X_NEXT_FREE - before, std::string(name)));
}

// One solve: the next record of the script.
void solve_scripted(SharedData& s, int unit, const char* name) {
    std::string line;
    // Each solve consumes one record, so a run that iterates more often than the script foresees
    // stops here instead of reusing an old answer.
    if (fio::read_line(unit, line) != fio::Io::Ok) {
        fio::write_line(0, " SCRIPTED SOLVER: NO RECORD LEFT");
        stop_run(EXIT_INPUT_ERROR, "solver script exhausted");
    }
    std::istringstream in(line);
    float change = 0.0f;
    // Fields that a short record leaves out stay 0, the convergence flag among them.
    int layer = 0, row = 0, column = 0, flag = 0;
    in >> change >> layer >> row >> column >> flag;
    std::vector<double> heads;
    for (double h; in >> h;) heads.push_back(h);
    if (!heads.empty()) {
        DoubleView hnew = s.HNEW();
        View<std::int32_t> ibound = s.IBOUND();
        // The double bound lets a record give fewer heads than there are nodes; the nodes after
        // the last value keep theirs, and surplus values are ignored.
        for (int n = 1; n <= s.SUBSURFACE_NODE_COUNT && n <= static_cast<int>(heads.size()); ++n) {
            // A cell with IBOUND 0 or below keeps its head, but its value still takes a place in
            // the record.
            if (ibound(n) > 0) hnew(n) = heads[n - 1];
        }
    }
    s.ITER_MAX_HEAD_CHANGE()(s.KITER) = change;
    // KITER counts from 1 and each iteration owns three entries: iteration 2 fills 4, 5 and 6.
    s.ITER_MAX_CHANGE_CELL()(3 * s.KITER - 2) = layer;
    s.ITER_MAX_CHANGE_CELL()(3 * s.KITER - 1) = row;
    s.ITER_MAX_CHANGE_CELL()(3 * s.KITER) = column;
    s.ITERATION_MAX_CHANGE = change;
    s.CONVERGED_FLAG = flag;
    std::ostringstream t;
    t << name << "_SOLVE KPER=" << s.KPER << " KSTP=" << s.KSTP << " KITER=" << s.KITER
      << " NEXT_EVENT_TIME=" << s.NEXT_EVENT_TIME;
    standin::trace(t.str());
}

}  // namespace

void SIP1_ALLOCATE(SharedData& s, Sip1Package& p) {
    // The unit is kept in the package because SIP1_SOLVE reads on from where this step leaves the
    // file, just after the MXITER record.
    p.unit = s.iunit(slots::SIP);
    define_scripted(s, p.unit, "SIP");
}
void SIP1_READ_STATIC(SharedData&, Sip1Package&) {}
void SIP1_SOLVE(SharedData& s, Sip1Package& p) { solve_scripted(s, p.unit, "SIP"); }

void DE45_ALLOCATE(SharedData& s, De45Package& p) {
    p.unit = s.iunit(slots::DE4);
    define_scripted(s, p.unit, "DE4");
}
void DE45_READ_STATIC(SharedData&, De45Package&) {}
void DE45_SOLVE(SharedData& s, De45Package& p) { solve_scripted(s, p.unit, "DE4"); }

}  // namespace pelorin

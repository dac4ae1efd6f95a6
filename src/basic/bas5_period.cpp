// BAS5_READ_PERIOD, BAS5_ADVANCE and BAS5_FORMULATE: the simulation clock
// of stress periods and time steps, and the clearing of the cell equations.
#include <algorithm>
#include <string>

#include "basic/bas5.hpp"
#include "basic/bas5_io.hpp"
#include "basic/slots.hpp"

namespace pelorin {

using bas5_io::blank_line;
using bas5_io::put;

namespace {

// Refuses the period record after a blank line, unless the value lies in
// the item's domain.
template <class T>
void check_period_item(const SharedData& s, const InputItem& item, T value, const char* message) {
    if (in_domain(item.accepts, static_cast<double>(value))) return;
    blank_line(s.LIST_UNIT);
    refuse_input(s, input_place(s.BAS_UNIT), message);
}

void write_period_header(const SharedData& s) {
    const int lst = s.LIST_UNIT;
    if (s.iunit(slots::ATO) < 1) {
        put(lst, "('1',51X,'STRESS PERIOD NO.',I8,', LENGTH =',G15.7/52X,46('-'))", s.KPER, s.PERLEN);
        blank_line(lst);
        put(lst, "(52X,'NUMBER OF TIME STEPS =',I8)", s.NSTP);
        blank_line(lst);
        put(lst, "(53X,'MULTIPLIER FOR DELT =',F10.3)", s.TSMULT);
        blank_line(lst);
        put(lst, "(50X,'INITIAL TIME STEP SIZE =',G15.7)", s.DELT);
    } else {
        blank_line(lst);
        put(lst, "(1X,'1',51X,'STRESS PERIOD NO.',I8,', LENGTH =',G15.7/52X,46('-'))", s.KPER,
            s.PERLEN);
        blank_line(lst);
    }
}

// x to the power n (n >= 1) by repeated squaring, as an integer power is
// formed in 8-byte arithmetic.
double integer_power(double x, int n) {
    double result = 1.0;
    while (n > 0) {
        if (n & 1) result *= x;
        x *= x;
        n >>= 1;
    }
    return result;
}

}  // namespace

void refuse_transient_period_without_storage(const SharedData& s, std::string_view place) {
    if (s.ISS != 0 || s.FLOW_DEFINED_STEADY == 0) return;
    // The flow package that is on: block-centred, or general finite-difference.
    const std::string name = s.iunit(slots::GFD) >= 1 ? "GFD" : "BCF";
    refuse_input_layout(s.LIST_UNIT, place,
                        "(1X,/1X,'TRANSIENT STRESS PERIOD',I6,' IS NOT ALLOWED: THE ',A,' PACKAGE WAS DEFINED',"
                        "' STEADY-STATE (ISS NONZERO)',/1X,'AND HAS NO STORAGE ARRAYS.  SET ISS TO 0 IN',"
                        "' THE ',A,' PACKAGE.  STOPPING!')",
                        s.KPER, name, name);
}

void BAS5_READ_PERIOD(SharedData& s) {
    const int lst = s.LIST_UNIT;
    write_bas5_banner(s);
    std::string flag;
    int iddnref = 0;
    if (s.FREE_FORMAT_FLAG == 0) {
        fio::check_read(fio::read(s.BAS_UNIT, "(F10.0,I10,F10.0,8X,A2,I10)", s.PERLEN, s.NSTP,
                                  s.TSMULT, fio::Chars{flag, 2}, iddnref));
    } else {
        fio::check_read(fio::read_list(s.BAS_UNIT, s.PERLEN, s.NSTP, s.TSMULT, fio::Chars{flag, 2},
                                       iddnref));
    }
    // The refusals of the flag and of IDDNREF name the period record.
    const std::string record = input_place(s.BAS_UNIT);
    if (s.KPER == 1 && s.ISS == 1 && (flag == "TR" || flag == "SS"))
        refuse_input(s, record, "*** SET FLAG ISS TO 0 IN BCF PACKAGE IF USING TRANSIENT FLAG (TR) FOR STRESS PERIODS");
    if (flag == "TR") {
        s.ISS = 0;
        put(lst, "(10X,'*** CURRENT STRESS PERIOD IS TRANSIENT ***')");
    } else if (flag == "SS") {
        s.ISS = 1;
        put(lst, "(10X,'*** CURRENT STRESS PERIOD IS STEADY-STATE ***')");
    }
    // A flow package defined steady has no storage arrays: a transient
    // period would make it read other arrays as storage.
    refuse_transient_period_without_storage(s, record);
    if (iddnref == 1) {
        if (s.ISTRT == 0) refuse_input(s, record, "*** SET ISTRT=1 IF IDDNREF IS 1");
        // Drawdown is measured from here on from the heads of the period start.
        View<float> strt = s.STRT();
        DoubleView hnew = s.HNEW();
        for (int i = 1; i <= s.SUBSURFACE_NODE_COUNT; ++i) strt(i) = static_cast<float>(hnew.get(i));
    }
    check_period_item(s, bas5_items::NSTP, s.NSTP, "THERE MUST BE AT LEAST ONE TIME STEP");
    check_period_item(s, bas5_items::PERLEN, s.PERLEN, "PERLEN MUST BE GREATER THAN 0.0");
    check_period_item(s, bas5_items::TSMULT, s.TSMULT, "TSMULT MUST BE GREATER THAN 0.0");

    if (s.TSMULT == 1.0) {
        s.DELT = static_cast<double>(s.PERLEN / static_cast<float>(s.NSTP));
    } else {
        s.DELT = static_cast<double>(s.PERLEN) * (1.0 - s.TSMULT) / (1.0 - integer_power(s.TSMULT, s.NSTP));
    }
    write_period_header(s);
    s.PERTIM = 0.0;
}

double period_length_of_steps(const SharedData& s) {
    if (s.TSMULT == 1.0) return static_cast<double>(s.NSTP) * s.DELT;
    return s.DELT * (1.0 - integer_power(s.TSMULT, s.NSTP)) / (1.0 - s.TSMULT);
}

void BAS5_ADVANCE(SharedData& s, const StepStartCopies& copies) {
    if (s.KSTP != 1) s.DELT *= s.TSMULT;
    s.TOTIM += s.DELT;
    s.PERTIM += s.DELT;

    DoubleView hnew = s.HNEW();
    DoubleView hold = s.HOLD();
    for (int i = 1; i <= s.TOTAL_NODE_COUNT; ++i) hold(i) = hnew.get(i);
    if (s.SATURATION_FLAG == 1) {
        DoubleView now = s.SATURATION();
        DoubleView old = s.SATURATION_OLD();
        for (int i = 1; i <= s.SUBSURFACE_NODE_COUNT; ++i) old(i) = now.get(i);
    }
    if (copies.interception_storage_flag > 0) {
        std::copy_n(copies.interception_storage_new.begin(),
                    std::min(copies.interception_storage.size(), copies.interception_storage_new.size()),
                    copies.interception_storage.begin());
    }
    std::copy_n(copies.structure_state_end.begin(),
                std::min(copies.structure_state_start.size(), copies.structure_state_end.size()),
                copies.structure_state_start.begin());
}

void bas5_step_state(SharedData& s, StepState& state) {
    state.add(s.HNEW());
    state.add(s.IBOUND());
    state.add(s.COND_ROW());
    state.add(s.COND_COL());
    state.add(s.COND_VERT());
}

void BAS5_FORMULATE(SharedData& s) {
    View<float> hdiag = s.HDIAG();
    View<float> rhs = s.RHS();
    std::fill(hdiag.begin(), hdiag.end(), 0.0f);
    std::fill(rhs.begin(), rhs.end(), 0.0f);
}

}  // namespace pelorin

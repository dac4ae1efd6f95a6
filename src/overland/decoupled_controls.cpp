/*
 * Reads the decoupled surface-water controls of one period input into the shared data. The stress
 * period and the caller's flag decide whether the controls in force stay or a new record is read;
 * a new record is corrected, completed from the adaptive time stepping values and then echoed, so
 * the listing shows the values in effect. Both packages write the same fields, so a later reading
 * replaces an earlier one.
 */
#include "overland/decoupled_controls.hpp"

#include <string>

#include "utilities/fortran_io.hpp"
#include "utilities/stop.hpp"

namespace pelorin {
namespace {

constexpr float TOLERANCE_FLOOR = 1.0e-15f;
constexpr float DEFAULT_TOLERANCE = 1.0e-5f;
constexpr int MOST_SUBSTEPS = 10000;

float tolerance_or_default(float t) { return t < TOLERANCE_FLOOR ? DEFAULT_TOLERANCE : t; }

}  // namespace

void read_decoupled_controls(SharedData& s, int unit, int& flag, const char* flag_name) {
    const int lst = s.LIST_UNIT;
    if (s.KPER == 1) {
        // Period 1 has no controls to keep, so the record is read whatever the flag was, and the
        // caller sees the corrected flag.
        if (flag != 1) {
            flag = 1;
            fio::check_write(fio::write_list(lst, "***WARNING " + std::string(flag_name) + " SET TO 1 ***"));
        }
    } else if (flag < 1) {
        fio::check_write(fio::write(lst, "('0','REUSE SUB-TIMING PARAMETERS FROM LAST STRESS PERIOD')"));
        // Leaves before any read: a reused period has no record on the unit.
        return;
    }
    if (s.FREE_FORMAT_FLAG != 0)
        fio::check_read(fio::read_list(unit, s.MXITERDC, s.MXITERSW, s.DC_ABS_TOL, s.DC_REL_TOL, s.DELTSUB,
                                       s.DELTSUB_MAX));
    else
        fio::check_read(fio::read(unit, "(2I10,4F10.3)", s.MXITERDC, s.MXITERSW, s.DC_ABS_TOL, s.DC_REL_TOL,
                                  s.DELTSUB, s.DELTSUB_MAX));
    if (s.MXITERDC < 1) s.MXITERDC = 1;
    if (s.MXITERSW < 1 || s.MXITERSW > s.MXITER) s.MXITERSW = s.MXITER;
    s.DC_ABS_TOL = tolerance_or_default(s.DC_ABS_TOL);
    s.DC_REL_TOL = tolerance_or_default(s.DC_REL_TOL);
    s.DELTSUB_GROWTH = s.ATO_TSMULT;
    s.DELTSUB_DIVISOR = s.TSDIV;
    s.DELTSUB_MIN = static_cast<float>(s.TMIN);
    s.NSUBDC = MOST_SUBSTEPS;
    // Needs the minimum set above: with TMIN 0.01, a maximum read as 0 becomes TMAX.
    if (s.DELTSUB_MAX < s.DELTSUB_MIN) s.DELTSUB_MAX = s.TMAX;
    fio::check_write(fio::write(lst,
                                "(/10X,'MAXIMUM NUMBER OF DECOUPLED ITERATIONS     = ',I5"
                                "/10X,'MAXIMUM NUMBER OF SURFACE WATER ITERATIONS = ',I5"
                                "/10X,'ABSOLUTE TOLERANCE OF DECOUPLED ITERATIONS = ',G15.6"
                                "/10X,'RELATIVE TOLERANCE OF DECOUPLED ITERATIONS = ',G15.6"
                                "/10X,'               INITIAL SUB-TIME STEP SIZE  = ',G15.6"
                                "/10X,'               MAXIMUM SUB-TIME STEP SIZE  = ',G15.6)",
                                s.MXITERDC, s.MXITERSW, s.DC_ABS_TOL, s.DC_REL_TOL, s.DELTSUB, s.DELTSUB_MAX));
}

}  // namespace pelorin

// TEMPORARY STAND-IN for output control (see oc.hpp).
#include "basic/oc.hpp"

#include "basic/bas5_io.hpp"

namespace pelorin {

using bas5_io::put;

void OC_READ_STATIC(SharedData& s) {
    const int lst = s.LIST_UNIT;
    const int unit = s.iunit(12);
    put(lst, "('0','OC -- OUTPUT CONTROL PACKAGE',' INPUT READ FROM UNIT',I3)", unit);
    s.HEAD_PRINT_FORMAT = s.DRAWDOWN_PRINT_FORMAT = s.CONC_PRINT_FORMAT = 0;
    s.IHEDUN = s.DRAWDOWN_SAVE_UNIT = s.CONC_SAVE_UNIT = 0;
    s.HEAD_SAVE_FORMAT = s.DRAWDOWN_SAVE_FORMAT = s.CONC_SAVE_FORMAT = std::string(20, ' ');
    s.HEAD_SAVE_LABEL_FLAG = s.DRAWDOWN_SAVE_LABEL_FLAG = s.CONC_SAVE_LABEL_FLAG = 0;
    s.BUDGET_SAVE_CODE = 1;
    if (unit >= 1) return;
    put(lst, "(1X,/1X,'DEFAULT OUTPUT CONTROL',/1X,"
             "'THE FOLLOWING OUTPUT COMES AT THE END OF EACH STRESS PERIOD:')");
    put(lst, "(1X,'TOTAL VOLUMETRIC BUDGET')");
    put(lst, "(1X,10X,'HEAD')");
    if (s.ISTRT != 0) put(lst, "(1X,10X,'DRAWDOWN')");
    if (s.RUN_MODE != 0) put(lst, "(1X,10X,'CONCENTRATION')");
    for (int row = 1; row <= s.NLAY + 3; ++row) {
        s.ioflg(row, 1) = 1;
        s.ioflg(row, 2) = s.ISTRT != 0 ? 1 : 0;
        s.ioflg(row, 3) = 0;
        s.ioflg(row, 4) = 0;
        if (s.RUN_MODE != 0) {
            s.ioflg(row, 5) = 1;
            s.ioflg(row, 6) = 0;
        }
    }
}

void ATO4_READ_STATIC(SharedData& s) {
    put(s.LIST_UNIT, "(1X,'ATO4 -- ADAPTIVE TIME STEPPING IS NOT AVAILABLE IN THIS BUILD')");
    stop_run(EXIT_INPUT_ERROR, "adaptive time stepping not available");
}

}  // namespace pelorin

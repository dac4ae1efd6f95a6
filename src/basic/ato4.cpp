// Adaptive time stepping: define step, static and period input, the output
// decision with the next step length, failed steps and the stop below the
// minimum step length. The restart is in ato4_restart.cpp.
#include "basic/ato4.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <new>
#include <string>
#include <vector>

#include "basic/bas5_io.hpp"
#include "basic/budget.hpp"
#include "basic/oc.hpp"
#include "basic/slots.hpp"
#include "utilities/fortran_io.hpp"
#include "utilities/helpers.hpp"
#include "utilities/input_checks.hpp"
#include "utilities/opener.hpp"
#include "utilities/stop.hpp"
#include "utilities/word_parser.hpp"

namespace pelorin {

using bas5_io::put;

namespace {

constexpr int FLAG_RECORD_LENGTH = 3;
constexpr int ATO_X_ELEMENTS = FLAG_RECORD_LENGTH + 2 * SharedData::PRINT_TIME_LIMIT;
// A steady period of a flow-only run takes one step; every other period
// ends through IATOEND, and this bound is only a safety net.
constexpr int TRANSIENT_STEP_BOUND = 1000000;
// A cut divides the failed step by this fixed divisor (not by TSDIV).
constexpr double CUT_DIVISOR = 5.0;

void write_banner(const SharedData& s) {
    put(s.LIST_UNIT, "('0','ATO4 -- OUTPUT CONTROL PACKAGE WITH AUTO TIME STEP',' INPUT READ FROM UNIT',I3)",
        s.iunit(slots::ATO));
}

// An input error of the file: the message after the file and the line of
// the record just read on `unit`, and the run stops.
[[noreturn]] void stop_with(const SharedData& s, int unit, const std::string& message) {
    refuse_input(s, input_place(unit), message);
}

std::string real_text(double value) { return fio::format("(1PE11.4)", value); }

// ---------------------------------------------------------------- static input

// The twelve values of the numeric header: six integers, TRESTART and
// RESTART_DELT, four integers.
void read_numeric_header(SharedData& s, std::string& line, int unit) {
    put(s.LIST_UNIT, "(1X,/,1X,'OUTPUT CONTROL IS SPECIFIED EVERY TIME STEP')");
    std::array<std::int32_t, 6> first{};
    std::array<std::int32_t, 4> last{};
    float trestart = 0.0f, restart_delt = 0.0f;
    if (s.FREE_FORMAT_FLAG != 0) {
        int cursor = 1, start = 0, end = 0, ival = 0;
        float rval = 0.0f;
        const auto word = [&](int code) {
            UTIL_PARSE_WORD(line, cursor, start, end, code, ival, rval, s.LIST_UNIT, unit);
        };
        for (auto& v : first) { word(WORD_INTEGER); v = ival; }
        word(WORD_REAL);
        trestart = rval;
        word(WORD_REAL);
        restart_delt = rval;
        for (auto& v : last) { word(WORD_INTEGER); v = ival; }
    } else {
        fio::check_read(fio::read_from(line, "(6I10,2F10.3,4I10)", std::span<std::int32_t>(first),
                                       trestart, restart_delt, std::span<std::int32_t>(last)));
    }
    s.HEAD_PRINT_FORMAT = first[0];
    s.DRAWDOWN_PRINT_FORMAT = first[1];
    s.IHEDUN = first[2];
    s.DRAWDOWN_SAVE_UNIT = first[3];
    s.CONC_PRINT_FORMAT = first[4];
    s.CONC_SAVE_UNIT = first[5];
    s.TRESTART = trestart;
    s.RESTART_DELT = restart_delt;
    s.RESTART_HEAD_UNIT = last[0];
    s.RESTART_CONC_UNIT = last[1];
    s.NODAL_BALANCE_UNIT = last[2];
    s.IATOPCG = last[3];
    finish_numeric_output_header(s);
}

// The nodal flux-balance file on NODAL_BALANCE_UNIT (when not yet
// connected) and the accumulator ALISTMB sized afresh.
void open_nodal_balance_file(SharedData& s) {
    if (!fio::is_connected(s.NODAL_BALANCE_UNIT))
        UTIL_OPEN_FILE(s, "BINARY FILE NAME TO SAVE NODAL FLUX BALANCES?", "NFB", 0, 0, s.NODAL_BALANCE_UNIT);
    try {
        s.ALISTMB.assign(2 * static_cast<std::size_t>(s.TOTAL_NODE_COUNT), 0.0f);
    } catch (const std::bad_alloc&) {
        fio::check_write(fio::write_list(s.LIST_UNIT, std::string("allocating ALISTMB failed")));
        stop_run(EXIT_INPUT_ERROR, "allocating ALISTMB failed");
    }
}

// The nodal flux balance switched on, with its file and accumulator.
void switch_on_nodal_balance(SharedData& s) {
    s.NODAL_BALANCE_FLAG = 1;
    open_nodal_balance_file(s);
}

// The restart files are only read: each must exist.
void open_restart_files(SharedData& s) {
    if (!(s.TRESTART > 1e-20f)) return;
    put(s.LIST_UNIT, "(/,10X,'TIME VALUE FROM WHICH SIMULATION WILL CONTINUE = ',E15.6,/,"
                     "10X,'DELT USED FOR FIRST CONTINUATION TIME STEP =     ',E15.6)",
        s.TRESTART, s.RESTART_DELT);
    constexpr int MUST_EXIST = 1, UNFORMATTED = 0;
    const auto open_once = [&s](const char* prompt, const char* type, int unit) {
        if (unit > 0 && !fio::is_connected(unit)) UTIL_OPEN_FILE(s, prompt, type, MUST_EXIST, UNFORMATTED, unit);
    };
    if (s.RESTART_HEAD_UNIT > 0) open_once("NAME OF BINARY FILE TO READ INITIAL HEADS?   ", "HDC", s.RESTART_HEAD_UNIT);
    // The multi-node-well file holds the wells' heads and concentrations.
    if (s.RESTART_HEAD_UNIT > 0 || s.RESTART_CONC_UNIT > 0)
        open_once("NAME OF BINARY FILE TO READ FWL5 INIT HEADS? ", "FHC", s.WL5_RESTART_UNIT);
    if (s.RESTART_CONC_UNIT > 0)
        open_once("NAME OF BINARY FILE TO READ INITIAL CONCS?   ", "COC", s.RESTART_CONC_UNIT);
}

// ---------------------------------------------------------------- period input

// A negative cell-by-cell flag in record A. -200 switches the nodal flux
// balance on, on the unit the header names, and saves no cell-by-cell flows.
// Any other value -n saves the cell-by-cell flows with the flag n and makes n
// the unit of the nodal flux-balance file, which is opened (and its table
// made ready) while the balance itself stays off: the header's unit remains
// the way to ask for the balance.
void apply_negative_budget_flag(SharedData& s, int unit) {
    if (s.ICBCFL == -200) {
        if (s.NODAL_BALANCE_UNIT < 1)
            stop_with(s, unit, "ICBCFL = -200 ASKS FOR THE NODAL FLUX BALANCE, BUT THE HEADER OF THE ATO FILE "
                         "GIVES NO UNIT FOR IT.  STOPPING!");
        s.ICBCFL = 0;
        switch_on_nodal_balance(s);
        return;
    }
    // The most negative integer has no positive counterpart.
    if (s.ICBCFL == std::numeric_limits<std::int32_t>::min())
        stop_with(s, unit, fio::format("('INVALID CELL-BY-CELL FLOW TERM FLAG (ICBCFL) =',I12,' IN THE ATO FILE.  STOPPING!')",
                                 s.ICBCFL));
    s.ICBCFL = -s.ICBCFL;
    s.NODAL_BALANCE_FLAG = 0;
    s.NODAL_BALANCE_UNIT = s.ICBCFL;
    open_nodal_balance_file(s);
}

// The per-period solver limits: a value out of range falls back to the one
// the solver input gave.
void apply_solver_limits(SharedData& s, int mxiter, float hclose) {
    const int lst = s.LIST_UNIT;
    if (mxiter < 1 || mxiter > s.ATO_SAVED_MXITER) {
        fio::check_write(fio::write_list(lst, std::string("**INVALID ENTRY - USING ORIGINAL MXITER**")));
        s.MXITER = s.ATO_SAVED_MXITER;
    } else {
        s.MXITER = mxiter;
    }
    if (!(hclose > 1e-10f)) {
        fio::check_write(fio::write_list(lst, std::string("**INVALID ENTRY - USING ORIGINAL HCLOSE**")));
        s.HCLOSE = s.ATO_SAVED_HCLOSE;
    } else {
        s.HCLOSE = hclose;
    }
    put(lst, "(5X,'MAXIMUM OUTER ITERATIONS          =',I5,/,5X,'HEAD CHANGE CRITERION FOR CLOSURE =',E15.5)",
        s.MXITER, s.HCLOSE);
}

// Record A of the numeric form: layer code, the three step flags, the three
// transport flags, MXITER and HCLOSE.
void read_record_a(SharedData& s, int unit) {
    const int lst = s.LIST_UNIT;
    std::array<std::int32_t, 8> v{};
    float hclose = 0.0f;
    fio::check_read(s.FREE_FORMAT_FLAG != 0 ? fio::read_list(unit, std::span<std::int32_t>(v), hclose)
                                            : fio::read(unit, "(8I10,F10.0)", std::span<std::int32_t>(v), hclose));
    s.ATO_LAYER_CODE = v[0];
    s.IHDDFL = v[1];
    s.IBUDFL = v[2];
    s.ICBCFL = v[3];
    s.ATO_TRANSPORT_FLAGS = {v[4], v[5], v[6]};
    if (s.ICBCFL < 0) apply_negative_budget_flag(s, unit);
    if (s.ISS != 0 && s.IBUDFL < 0) {
        s.IBUDFL = 1;
        put(lst, "(5X,'SS FLOW SIMULATION, IBUDFL RESET FROM <0 TO 1')");
    }
    put(lst, "('0','HEAD/DRAWDOWN PRINTOUT FLAG =',I2,5X,'TOTAL BUDGET PRINTOUT FLAG =',I2,/,"
             "1X,'CELL-BY-CELL FLOW TERM FLAG =',I2)",
        s.IHDDFL, s.IBUDFL, s.ICBCFL);
    if (s.RUN_MODE != 0)
        put(lst, "('0','CONCENTRATION PRINTOUT FLAG =',I2,5X,'TRANSPORT BUDGET PRINTOUT FLAG =',I2,/,"
                 "1X,'CELL-BY-CELL MASS-FLUX-TERM FLAG =',I2)",
            s.ATO_TRANSPORT_FLAGS[0], s.ATO_TRANSPORT_FLAGS[1], s.ATO_TRANSPORT_FLAGS[2]);
    if (s.IATOPCG == 1) apply_solver_limits(s, v[7], hclose);
}

// The keyword block of (KPER, KSTP), KSTP being the step counter as the
// previous period left it (0 before the first period).
void read_keyword_block(SharedData& s, int unit) {
    OcStepFlags flags;
    OC_READ_STEP_WORDS(s, flags, unit, OutputReader::AdaptiveTimeStepping);
    s.ATO_TRANSPORT_FLAGS = {flags.conc_print, flags.transport_budget, flags.transport_flow};
}

// Record B: the step controls, checked and clamped.
void read_record_b(SharedData& s, int unit) {
    double delt = 0.0, tmin = 0.0;
    float tmax = 0.0f, tsmult = 0.0f, tsdiv = 0.0f;
    std::int32_t nprts = 0, npstp = 0;
    fio::check_read(s.FREE_FORMAT_FLAG != 0
                        ? fio::read_list(unit, delt, tmin, tmax, tsmult, tsdiv, nprts, npstp)
                        : fio::read(unit, "(5F10.0,2I10)", delt, tmin, tmax, tsmult, tsdiv, nprts, npstp));
    // Zero or negative lengths would give steps that do not advance, and
    // a cut loop without end for a step that never converges.
    if (!(delt > 0.0)) stop_with(s, unit, "INITIAL TIME STEP SIZE (DELT) MUST BE GREATER THAN 0.0, IT IS " + real_text(delt));
    if (!(tmin > 0.0)) stop_with(s, unit, "MINIMUM TIME STEP SIZE (TMIN) MUST BE GREATER THAN 0.0, IT IS " + real_text(tmin));
    if (!(tmax > 0.0f)) stop_with(s, unit, "MAXIMUM TIME STEP SIZE (TMAX) MUST BE GREATER THAN 0.0, IT IS " + real_text(tmax));

    const double perlen = static_cast<double>(s.PERLEN);
    if (delt > perlen) delt = perlen;
    if (delt > s.NEXT_EVENT_TIME - s.TOTIM) delt = s.NEXT_EVENT_TIME - s.TOTIM;
    if (tmax > s.PERLEN) tmax = s.PERLEN;
    if (tmin > static_cast<double>(tmax)) tmin = static_cast<double>(0.01f * tmax);
    if (tsmult < 1.0f) tsmult = 1.5f;
    if (!(tsdiv > 1.0f)) tsdiv = 2.0f;
    if (nprts < 0) nprts = 0;
    s.DELT = delt;
    s.TMIN = tmin;
    s.TMAX = tmax;
    s.ATO_TSMULT = tsmult;
    s.TSDIV = tsdiv;
    s.NPRTS = nprts;
    s.NPSTP = npstp;
    put(s.LIST_UNIT, "(/,5X,'INITIAL TIME STEP SIZE.........(DELT) =',G15.7,/,"
                     "5X,'MINIMUM TIME STEP SIZE.........(TMIN) =',G15.7,/,"
                     "5X,'MAXIMUM TIME STEP SIZE.........(TMAX) =',G15.7,/,"
                     "5X,'MULTIPLIER FOR DELT..........(TSMULT) =',F10.3,/,"
                     "5X,'DIVIDER FOR DELT..............(TSDIV) =',F10.3,/,"
                     "5X,'NUMBER OF PRINT TIMES.........(NPRTS) =',I10,/,"
                     "5X,'PRINTING FREQUENCY............(NPSTP) =',I10,/,1X)",
        s.DELT, s.TMIN, s.TMAX, s.ATO_TSMULT, s.TSDIV, s.NPRTS, s.NPSTP);
    if (s.NPSTP <= 0) s.NPSTP = s.NSTP;
}

// The NPRTS print times as read, checked: the table holds them and the
// period length, and they must rise from above 0.
std::vector<double> read_print_times(SharedData& s, int unit) {
    const int limit = SharedData::PRINT_TIME_LIMIT - 1;
    if (s.NPRTS > limit)
        stop_with(s, unit, fio::format("('NUMBER OF PRINT TIMES (NPRTS) =',I10,' EXCEEDS THE LIMIT OF THE PRINT-TIME TABLE,',"
                                 "I6,'.  STOPPING!')",
                                 s.NPRTS, limit));
    std::vector<double> times(static_cast<std::size_t>(s.NPRTS));
    fio::check_read(s.FREE_FORMAT_FLAG != 0 ? fio::read_list(unit, std::span<double>(times))
                                            : fio::read(unit, "(8F10.0)", std::span<double>(times)));
    for (std::size_t i = 0; i < times.size(); ++i) {
        const double before = i == 0 ? 0.0 : times[i - 1];
        if (!(times[i] > before))
            stop_with(s, unit, fio::format("('PRINT TIMES MUST BE ABOVE 0 AND ASCENDING: PRINT TIME',I6,' =',1PE12.4,"
                                     "'.  STOPPING!')",
                                     static_cast<std::int32_t>(i + 1), times[i]));
    }
    return times;
}

// The period's print times, ending on its length, and the first DELT cut
// to the first print time.
void prepare_print_times(SharedData& s, int unit) {
    DoubleView pt = s.PRINT_TIMES();
    const double perlen = static_cast<double>(s.PERLEN);
    if (s.NPRTS == 0) {
        s.NPRTS = 1;
        pt(1) = perlen;
        if (std::abs(perlen - s.DELT) <= s.TMIN) {
            s.DELT = perlen;
            s.PRINT_STEP_FLAG = 1;
            s.IATOEND = 1;
        }
        return;
    }
    const std::vector<double> times = read_print_times(s, unit);
    for (std::size_t i = 0; i < times.size(); ++i) pt(i + 1) = times[i];
    // Times beyond the period end are dropped; the first of them becomes
    // the period length, or the one before it when that is within TMIN.
    for (int i = 1; i <= s.NPRTS; ++i) {
        if (!(pt.get(i) > perlen)) continue;
        pt(i) = perlen;
        s.NPRTS = i;
        if (i > 1 && std::abs(perlen - pt.get(i - 1)) < s.TMIN) {
            s.NPRTS = i - 1;
            pt(i - 1) = perlen;
        }
        break;
    }
    if (s.DELT >= pt.get(1)) {
        s.DELT = pt.get(1);
        s.PRINT_STEP_FLAG = 1;
        s.NEXT_PRINT_TIME_INDEX = 2;
    }
    const int lst = s.LIST_UNIT;
    put(lst, "('0','PRINT TIMES OF STRESS PERIOD:',/,1X,30('-'))");
    std::vector<double> shown(static_cast<std::size_t>(s.NPRTS));
    for (std::size_t i = 0; i < shown.size(); ++i) shown[i] = pt.get(i + 1);
    put(lst, "(8G12.4)", std::span<const double>(shown));
    put(lst, "('0')");
    if (std::abs(perlen - pt.get(s.NPRTS)) <= s.TMIN) {
        pt(s.NPRTS) = perlen;
        if (s.NEXT_PRINT_TIME_INDEX == 2) s.DELT = pt.get(1);
    } else {
        s.NPRTS += 1;
        pt(s.NPRTS) = perlen;
    }
}

// A steady period whose record asks for head output prints at its first step.
bool steady_head_output_asked(SharedData& s) {
    for (int k = 1; k <= s.NLAY; ++k)
        if (s.ioflg(k, 1) != 0 || s.ioflg(k, 2) != 0 || s.ioflg(k, 3) != 0) return true;
    return false;
}

}  // namespace

// ---------------------------------------------------------------- entry points

void ATO4_ALLOCATE(SharedData& s) {
    write_banner(s);
    s.ATO_FLAG_RECORD_AT = s.ws.reserve_x(FLAG_RECORD_LENGTH);
    s.PRINT_TIMES_AT = s.ws.reserve_x_double(SharedData::PRINT_TIME_LIMIT);
    put(s.LIST_UNIT, "(1X,I10,' ELEMENTS IN X ARRAY ARE USED BY ATO4')", ATO_X_ELEMENTS);
    put(s.LIST_UNIT, "(1X,I10,' ELEMENTS OF X ARRAY USED')", s.ws.X_NEXT_FREE - 1);
}

void ATO4_READ_STATIC(SharedData& s) {
    set_initial_output_settings(s);
    s.IATOPCG = 0;
    write_banner(s);
    const int unit = s.iunit(slots::ATO);
    if (!fio::is_connected(unit))
        UTIL_OPEN_FILE(s, "ADAP. TIME-STEP. & OUTPUT CONTROL (ATO) INPUT", "ATO", 1, 1, unit);
    std::string line, first;
    int cursor = 1, word_start = 0, word_end = 0;
    // The file cannot be empty: every period needs its records.
    if (!read_first_output_word(s, unit, line, cursor, word_start, word_end, first)) fio::check_read(fio::Io::End);
    if (is_output_keyword(first)) {
        OC_READ_WORDS_HEADER(s, unit, line, cursor, word_start, word_end);
    } else {
        read_numeric_header(s, line, unit);
        if (s.NODAL_BALANCE_UNIT >= 1)
            switch_on_nodal_balance(s);
        else
            s.NODAL_BALANCE_FLAG = 0;
    }
    open_output_save_files(s);
    open_restart_files(s);
    if (s.IATOPCG >= 1)
        put(s.LIST_UNIT, "(1X,/,1X,'MXITER AND HCLOSE ARE READ FOR EVERY ','STRESS PERIOD IN ATO PACKAGE IATOPCG=1')");
}

void ATO4_READ_PERIOD(SharedData& s) {
    const int unit = s.iunit(slots::ATO);
    write_banner(s);
    s.PRINT_STEP_FLAG = 0;
    s.IATOEND = 0;
    s.NEXT_PRINT_TIME_INDEX = 1;
    s.IATOSTOP = 0;
    if (s.ATO_SAVED_MXITER == -1) s.ATO_SAVED_MXITER = s.MXITER;
    if (s.ATO_SAVED_HCLOSE > 1e19f) s.ATO_SAVED_HCLOSE = s.HCLOSE;
    s.NSTP = (s.ISS == 1 && s.RUN_MODE == 0) ? 1 : TRANSIENT_STEP_BOUND;

    const bool numeric_form = s.OC_NEXT_PERIOD < 0;
    if (numeric_form)
        read_record_a(s, unit);
    else
        read_keyword_block(s, unit);
    read_record_b(s, unit);
    prepare_print_times(s, unit);
    if (numeric_form) {
        read_output_layer_records(s, unit, s.ATO_LAYER_CODE, OutputReader::AdaptiveTimeStepping);
        if (s.IHDDFL != 0 && s.ISS != 0 && steady_head_output_asked(s)) s.PRINT_STEP_FLAG = 2;
    }
    View<std::int32_t> record = s.ATO_FLAG_RECORD();
    record(1) = s.IHDDFL;
    record(2) = s.IBUDFL;
    record(3) = s.ICBCFL;
    if (s.RUN_MODE != 0) s.TRANSPORT_OUTPUT_FLAGS = s.ATO_TRANSPORT_FLAGS;
    put(s.LIST_UNIT, "('0')");
}

void ATO4_NEXT_DELT(SharedData& s) {
    View<std::int32_t> record = s.ATO_FLAG_RECORD();
    const bool on_frequency = s.NPSTP > 0 && s.KSTP % s.NPSTP == 0;
    if (on_frequency) s.PRINT_STEP_FLAG = 1;
    if (s.PRINT_STEP_FLAG != 0) {
        s.IHDDFL = record(1) != 0 ? 1 : 0;
        s.ICBCFL = record(3);
        const int output_step = on_frequency ? 1 : s.PRINT_STEP_FLAG;
        s.ATO_OUTPUT_STEP = {output_step, output_step};
        s.PRINT_STEP_FLAG = 0;
        if (s.IATOEND == 1) {
            s.IBUDFL = 1;
            return;
        }
        if (s.NEXT_PRINT_TIME_INDEX > s.NPRTS) {
            s.IATOEND = 1;
            s.IBUDFL = 1;
            return;
        }
        s.IBUDFL = record(2);
    } else {
        s.IHDDFL = s.IBUDFL = s.ICBCFL = 0;
        if (s.ISS == 0) BAS5_PRINT_TIME_SUMMARY(s);
    }
    // A negative budget flag prints the budget every that many steps.
    if (s.ISS == 0 && record(2) < 0 && s.KSTP % (-record(2)) == 0) s.IBUDFL = 1;

    // Growth by the effort of this step, in 4-byte arithmetic.
    const float n = static_cast<float>(s.ATO_ITERATION_COUNT);
    const float m = static_cast<float>(s.ATO_ITERATION_LIMIT);
    double f = 1.0;
    if (s.ISS != 0 || !(m > 1.0f) || n < 0.35f * m)
        f = s.ATO_TSMULT;
    else if (n > 0.65f * m)
        f = 1.0f / s.TSDIV;
    const double largest = static_cast<double>(s.TMAX) / s.DELT;
    if (f > largest) f = largest;
    const double d = f * s.DELT;

    // Landing on the next print time, or on an earlier event.
    const double print_time = s.PRINT_TIMES().get(s.NEXT_PRINT_TIME_INDEX);
    double remainder = print_time - (s.PERTIM + d);
    bool event_target = false;
    if (s.IDECOUP == 0) {
        const double to_event = s.NEXT_EVENT_TIME - (s.TOTIM + d);
        if (remainder - s.TMIN > to_event) {
            event_target = true;
            remainder = to_event;
        }
    }
    if (remainder > s.TMIN) {
        s.TSMULT = f;
    } else if (!event_target) {
        s.TSMULT = (print_time - s.PERTIM) / s.DELT;
        s.NEXT_PRINT_TIME_INDEX += 1;
        s.PRINT_STEP_FLAG = 1;
    } else {
        s.TSMULT = (s.NEXT_EVENT_TIME - s.TOTIM) / s.DELT;
    }

    if (s.CONVERGED_FLAG == 0 && (s.KSTP == s.NSTP || s.ISS != 0)) {
        s.IHDDFL = s.IBUDFL = 1;
        s.ICBCFL = 0;
    }
    s.DELTNEW = s.TSMULT * s.DELT;
    if (s.TMIN > s.DELTNEW) s.IATOSTOP = 1;
}

void ATO4_RETRY_STEP(SharedData& s, const RetryRestores& restores) {
    const int lst = s.LIST_UNIT;
    put(lst, "('0',10X,'---- FAILED TO CONVERGE FOR DELT =',G12.4,' IN TIME STEP ',I8,' OF STRESS PERIOD',I8,'----')",
        s.DELT, s.KSTP, s.KPER);
    BAS5_PRINT_TIME_SUMMARY(s);
    // The shortened step no longer ends on the print time it aimed at.
    if (s.PRINT_STEP_FLAG == 1) {
        s.PRINT_STEP_FLAG = 0;
        if (s.NEXT_PRINT_TIME_INDEX > 1) s.NEXT_PRINT_TIME_INDEX -= 1;
        s.IATOEND = 0;
    }
    const double cut = s.DELT / CUT_DIVISOR;
    if (s.TMIN > cut) {
        s.IATOSTOP = 1;
        s.DELTNEW = cut;
        return;
    }
    s.PERTIM = s.PERTIM - s.DELT + cut;
    s.TOTIM = s.TOTIM - s.DELT + cut;
    s.DELT = cut;
    put(lst, "('0',10X,'---- NEW DELT OF',G12.4,' WILL BE USED IN TIME STEP ',I8,' OF STRESS PERIOD',I8,'----')",
        s.DELT, s.KSTP, s.KPER);
    put(lst, "(/,'0')");

    UTIL_COPY_DOUBLE(s.HOLD(), s.HNEW(), s.TOTAL_NODE_COUNT);
    if (s.SATURATION_FLAG == 1) UTIL_COPY_DOUBLE(s.SATURATION_OLD(), s.SATURATION(), s.SUBSURFACE_NODE_COUNT);
    std::copy_n(restores.interception_storage.begin(),
                std::min(restores.interception_storage.size(), restores.interception_storage_new.size()),
                restores.interception_storage_new.begin());
    if (s.IDECOUP == 1 && restores.substep_clock != nullptr) {
        SubstepClock& clock = *restores.substep_clock;
        clock.period_time = static_cast<float>(s.PERTIM - cut);
        clock.total_time = static_cast<float>(s.TOTIM - cut);
        clock.factor = 1.0f;
        clock.delt = std::min(static_cast<float>(cut), clock.kept_length);
    }
    std::copy_n(restores.structure_state_start.begin(),
                std::min(restores.structure_state.size(), restores.structure_state_start.size()),
                restores.structure_state.begin());
}

void ATO4_STOP_BELOW_TMIN(SharedData& s) {
    View<std::int32_t> record = s.ATO_FLAG_RECORD();
    const int code = record(1);
    s.IHDDFL = code != 0 ? 1 : 0;
    s.IBUDFL = record(2);
    s.ICBCFL = record(3);
    for (int row = 1; row <= s.NLAY + 3; ++row) {
        for (int c = 1; c <= 4; ++c) s.ioflg(row, c) = 0;
        if (code == 1 || code == 3) {
            s.ioflg(row, 1) = 1;
            if (s.IHEDUN > 0) s.ioflg(row, 3) = 1;
        }
        if (code == 2 || code == 3) {
            s.ioflg(row, 2) = 1;
            if (s.DRAWDOWN_SAVE_UNIT > 0) s.ioflg(row, 4) = 1;
        }
    }
    const int lst = s.LIST_UNIT;
    put(lst, "('0',10X,'NEW DELT=',G12.4,5X,'TMIN=',G12.4)", s.DELTNEW, s.TMIN);
    put(lst, BELOW_TMIN_NOTE, s.KSTP, s.KPER);
    s.IATOSTOP = 1;
}

}  // namespace pelorin

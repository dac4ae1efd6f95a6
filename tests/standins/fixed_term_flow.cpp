// Test-only stand-in of the flow package of slot 1 (see standins.hpp).
#include <string>
#include <vector>

#include "aquifer/bcf4.hpp"
#include "aquifer/bcf4_saturation.hpp"
#include "basic/slots.hpp"
#include "newton/nr_gw_jacobian.hpp"
#include "basic/budget.hpp"
#include "trace.hpp"
#include "utilities/budget_records.hpp"
#include "utilities/fortran_io.hpp"
#include "utilities/stop.hpp"

namespace pelorin {

namespace {

std::string step_of(const SharedData& s) {
    return " KPER=" + std::to_string(s.KPER) + " KSTP=" + std::to_string(s.KSTP);
}

// An entry point the stand-in does not model: a line on the listing, then a
// stop with the input-error status.
[[noreturn]] void stop_outside_standin(const SharedData& s, const std::string& what) {
    const std::string line = " " + what + " IS NOT PART OF THE FIXED-TERM FLOW STAND-IN";
    fio::check_write(fio::write_line(s.LIST_UNIT, line));
    stop_run(EXIT_INPUT_ERROR, line);
}

}  // namespace

void BCF4_DEFINE(SharedData& s, Bcf4Package& p) {
    p.unit = s.iunit(slots::BCF);
    fio::check_write(fio::write(s.LIST_UNIT, "(1X,'FIXED-TERM FLOW STAND-IN, INPUT READ FROM UNIT',I3)", p.unit));
    fio::check_read(fio::read_list(p.unit, s.ISS, p.IBCFCB, s.BUDGET_HEADER_OPTION));
    standin::trace("BCF4_DEFINE ISS=" + std::to_string(s.ISS));
}

void BCF4_READ_STATIC(SharedData&, Bcf4Package&) { standin::trace("BCF4_READ_STATIC"); }
void BCF4_RESET_DRY_HEADS(SharedData& s, Bcf4Package&) { standin::trace("BCF4_RESET_DRY_HEADS" + step_of(s)); }

void BCF4_FORMULATE(SharedData& s, Bcf4Package&) {
    standin::trace("BCF4_FORMULATE" + step_of(s) + " KITER=" + std::to_string(s.KITER));
}

// The stand-in keeps no step state of its own.
void bcf4_step_state(SharedData&, Bcf4Package&, StepState&) {}

void BCF4_UPDATE_SATURATION(SharedData& s, Bcf4Package&, CellElevations) {
    stop_outside_standin(s, "BCF4_UPDATE_SATURATION");
}
void BCF4_KEEP_SATURATION(SharedData& s) { stop_outside_standin(s, "BCF4_KEEP_SATURATION"); }
void BCF4_SATURATION_CONVERGENCE(SharedData& s, Bcf4Package&) {
    stop_outside_standin(s, "BCF4_SATURATION_CONVERGENCE");
}
// The stand-in has no soil functions: the interception package's
// conversion of suctions, which reads them, is not reached in frame runs.
SoilFunctionArrays Bcf4Package::soil_arrays(SharedData&) const { return {}; }
AirPhaseConstants Bcf4Package::air_phase(SharedData&) const { return {}; }
double soil_function_saturation(double, float, float, int, int, int, int, int, int, const SoilFunctionArrays&,
                                const AirPhaseConstants&) {
    return 1.0;
}

// The conductance rebuild that the time-varying material properties call:
// the stand-in has no layer properties to rebuild from.
void BCF4_CONDUCTANCES(SharedData& s, Bcf4Package&) { stop_outside_standin(s, "BCF4_CONDUCTANCES"); }
float BCF4_VERTICAL_LEAKANCE(SharedData& s, int, int) { stop_outside_standin(s, "BCF4_VERTICAL_LEAKANCE"); }
View<float> Bcf4Package::STORAGE_PRIMARY_BASE(SharedData&) const { return {}; }
void BCF4_CELL_CENTER_TERMS(DoubleView, int, int, int, View<float>, View<float>, View<float>, View<float>,
                            View<float>, std::span<const int>, const AirPhaseConstants&) {}
// The stand-in keeps no saturations of its own: layers following the head
// keep what they hold.
void BCF4_LAYER_SATURATION(int, int, DoubleView, DoubleView, View<std::int32_t>, int, int, int, std::span<const int>,
                           View<float>, int, View<float>, int, const SoilFunctionArrays&, const AirPhaseConstants&,
                           double&) {}

// The flow package's part of the Newton terms: the stand-in has no
// head-dependent conductances.
void NR_GW_CELL_DERIVATIVES(SharedData& s, Bcf4Package&) { stop_outside_standin(s, "NR_GW_CELL_DERIVATIVES"); }

// The flow-only passes of the density species: frame runs have none.
void BCF4_BUDGET_CONSTANT_HEAD(SharedData& s, Bcf4Package&) { stop_outside_standin(s, "BCF4_BUDGET_CONSTANT_HEAD"); }
void BCF4_BUDGET_FACE_FLOWS(SharedData& s, Bcf4Package&) { stop_outside_standin(s, "BCF4_BUDGET_FACE_FLOWS"); }

// The two terms of the step's record; a missing record gives rates of 0.
void BCF4_BUDGET(SharedData& s, Bcf4Package& p) {
    standin::trace("BCF4_BUDGET" + step_of(s) + " ICBCFL=" + std::to_string(s.ICBCFL));
    float rates[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    fio::read_list(p.unit, std::span<float>(rates));
    BUDGET_ADD_TERM(s, "         STORAGE", rates[0], rates[1]);
    BUDGET_ADD_TERM(s, "   CONSTANT HEAD", rates[2], rates[3]);
    if (s.ICBCFL == 0 || p.IBCFCB <= 0) return;
    std::vector<float> buffer(static_cast<std::size_t>(s.SUBSURFACE_NODE_COUNT), 0.0f);
    fio::check_read(fio::read_list(p.unit, std::span<float>(buffer)));
    UBUDSV(s, s.KSTP, s.KPER, "   CONSTANT HEAD", p.IBCFCB, buffer, s.NCOL, s.NROW, s.NLAY, s.LIST_UNIT,
           s.PERTIM, s.TOTIM);
}

}  // namespace pelorin

#pragma once
// Analytic infiltration: at listed overland nodes and channel nodes the
// exchange with the aquifer is an infiltration capacity from an analytic
// law instead of a leakance: the Kostiakov power law K a t^(a - 1), or the
// Parlange equation solved for the dimensionless rate by Newton iteration.
// Each listed node counts its time t from the start of the time step in
// which it first ponded (a depth above 0.001). The rate is a volumetric
// outflow from the surface node, per node area DELR DELC.
//
// The package is on with slot PRL (keyword PRL, file type IFL); its
// define step runs whenever overland flow is on and reserves room for one
// entry of each list when the package itself is off. The formulation of the
// overland and channel rows reaches the rates through IFL1_PONDING_TIME and
// IFL1_INFILTRATION_RATE, entry by entry, with infiltration_entry().
#include <cstdint>

#include "basic/shared_data.hpp"
#include "basic/step_state.hpp"
#include "utilities/input_checks.hpp"

namespace pelorin {

// The items whose values have a physical domain. The Parlange parameters
// divide by the saturated conductivity and the sorptivity; the iteration
// limit counts only where the Parlange equation is solved.
namespace ifl1_items {
inline constexpr InputItem IKOSTI{"IKOSTI", one_of({0, 1})};
inline constexpr InputItem MITERP{"MITERP", at_least(1)};
inline constexpr InputItem PARM_K{"PARM. K", not_negative()};
inline constexpr InputItem PARM_A{"PARM A.", not_negative()};
inline constexpr InputItem K_SAT{"K-SAT", positive()};
inline constexpr InputItem DELTA_PRL{"DELTA-PRL", fraction()};
inline constexpr InputItem MIN_PRES{"MIN PRES.", any_finite()};
inline constexpr InputItem THETA_SAT{"THETA SAT", porosity()};
inline constexpr InputItem THETA_INIT{"THETA INIT", fraction()};
inline constexpr InputItem K_INIT{"K-INIT", not_negative()};
inline constexpr InputItem SORPTIVITY{"SORPTIVITY", positive()};
inline constexpr InputItem ALL[] = {IKOSTI, MITERP,    PARM_K,     PARM_A, K_SAT,     DELTA_PRL,
                                    MIN_PRES, THETA_SAT, THETA_INIT, K_INIT, SORPTIVITY};
}  // namespace ifl1_items

// One domain's list: a map from every node of the domain to its entry (0
// for none), and per entry (at most `maximum`) 4-byte values in X. The
// Parlange arrays are reserved only under the Parlange law.
struct InfiltrationList {
    int maximum = 0;     // MXNPARL or MXNPARLC
    int count = 0;       // entries in force (the last count read that was not negative)
    int map_size = 0;    // OLF_NODE_COUNT, or MXCHN for the channel list
    int MAP_AT = 1;                  // map_size integers: entry of each node
    int FIRST_PARAMETER_AT = 1;      // Parlange K-SAT Ks; Kostiakov PARM. K
    int SECOND_PARAMETER_AT = 1;     // Parlange DELTA-PRL; Kostiakov PARM A.
    int PONDING_TIME_AT = 1;         // Tp, 4-byte
    int PONDING_FLAG_AT = 1;         // integers: 1 once ponded
    // Parlange only: alpha = 2 delta Ks^2 (1 - delta) / S^2, beta = alpha
    // (THETA SAT - THETA INIT) / Ks (kept twice), delta, K-INIT / Ks and the
    // MIN PRES. psi0.
    int ALPHA_AT = 1, BETA_AT = 1, BETA_COPY_AT = 1, DELTA_AT = 1, KI_KS_AT = 1, MIN_PRESSURE_AT = 1;

    View<std::int32_t> MAP(SharedData& s) const { return s.ws.x_int(MAP_AT, static_cast<std::size_t>(map_size)); }
    View<float> FIRST_PARAMETER(SharedData& s) const { return values(s, FIRST_PARAMETER_AT); }
    View<float> SECOND_PARAMETER(SharedData& s) const { return values(s, SECOND_PARAMETER_AT); }
    View<float> PONDING_TIME(SharedData& s) const { return values(s, PONDING_TIME_AT); }
    View<std::int32_t> PONDING_FLAG(SharedData& s) const {
        return s.ws.x_int(PONDING_FLAG_AT, static_cast<std::size_t>(maximum));
    }
    // Empty under the Kostiakov law.
    View<float> ALPHA(SharedData& s, int ikosti) const { return parlange(s, ALPHA_AT, ikosti); }
    View<float> BETA(SharedData& s, int ikosti) const { return parlange(s, BETA_AT, ikosti); }
    View<float> BETA_COPY(SharedData& s, int ikosti) const { return parlange(s, BETA_COPY_AT, ikosti); }
    View<float> DELTA(SharedData& s, int ikosti) const { return parlange(s, DELTA_AT, ikosti); }
    View<float> KI_KS(SharedData& s, int ikosti) const { return parlange(s, KI_KS_AT, ikosti); }
    View<float> MIN_PRESSURE(SharedData& s, int ikosti) const { return parlange(s, MIN_PRESSURE_AT, ikosti); }

private:
    View<float> values(SharedData& s, int at) const { return s.ws.x_real(at, static_cast<std::size_t>(maximum)); }
    View<float> parlange(SharedData& s, int at, int ikosti) const {
        return s.ws.x_real(at, ikosti == 0 ? static_cast<std::size_t>(maximum) : 0);
    }
};

struct InfiltrationPackage {
    int unit = 0;       // input file; 0 while the package is off
    int IKOSTI = 0;     // 0 Parlange, 1 Kostiakov
    int MITERP = 0;     // most Parlange iterations
    // First record of the latest stress period: counts and reset flags.
    int Nparl = 0, IFL1_OVERLAND_RESET_FLAG = 0, NparlC = 0, IFL1_CHANNEL_RESET_FLAG = 0;
    InfiltrationList overland, channel;
    int elements_reserved = 0;

    int MXNPARL() const { return overland.maximum; }
    int MXNPARLC() const { return channel.maximum; }
};

// The values of one entry that the rate uses (zeros for the Parlange
// values under the Kostiakov law).
struct InfiltrationEntry {
    float first_parameter = 0.0f;    // Ks, or K
    float second_parameter = 0.0f;   // delta, or a
    float alpha = 0.0f, beta = 0.0f, beta_copy = 0.0f, min_pressure = 0.0f;
};

// Define pass, right after the overland define: the four options (when slot
// 27 is on; otherwise one entry per list) and the reservation in X. A
// maximum of 0 becomes 1; a negative one stops the run.
void IFL1_DEFINE(SharedData& s, InfiltrationPackage& p);
// Start of every stress period (slot PRL on): the overland list, then the
// channel list, each new, cleared (count 0) or kept (negative count; a reset
// flag of 1 restarts every ponding clock). A negative count in stress
// period 1, a count above its maximum, or an entry outside the grid or the
// channel network stops the run.
void IFL1_READ_PERIOD(SharedData& s, InfiltrationPackage& p);
// The package's part of the step state (basic/step_state.hpp): the ponding
// flags and ponding times of both lists, which the formulation sets where a
// node ponds.
void ifl1_step_state(SharedData& s, InfiltrationPackage& p, StepState& state);

// Entry `entry` (1-based) of a list.
InfiltrationEntry infiltration_entry(SharedData& s, const InfiltrationPackage& p, const InfiltrationList& list,
                                     int entry);

// The ponding clock: with flag 0 and a depth above 0.001, flag := 1 and
// Tp := TOTIM - DELT, the start of the current step (4-byte). Otherwise
// nothing changes.
void IFL1_PONDING_TIME(int& flag, float& tp, double delt, double depth, double totim);

// The infiltration rate (volume per time, 4-byte) of an entry t = TOTIM - Tp
// after it ponded, 0 with flag 0. Kostiakov (ikosti 1): K a t^(a-1) DELR
// DELC in 4-byte arithmetic. Parlange: the dimensionless rate v of the
// Newton iteration (start 30 and step tolerance 0.1 while t <= 15, else 2
// and 0.001, at most miterp passes) times Ks DELR DELC; an iteration that
// used all its passes writes its message naming t, the global node and the
// last step, and its v is used. A pass that meets v <= 1 or a value that is
// not finite writes the same message and stops the run, naming the node and
// the time: an undefined rate never reaches the equations.
float IFL1_INFILTRATION_RATE(const InfiltrationEntry& e, float t, int flag, double depth, int miterp, int ikosti,
                             float delr, float delc, int global_node, int list_unit);

}  // namespace pelorin

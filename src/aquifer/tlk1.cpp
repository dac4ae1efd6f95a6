// Transient leakage: input, restart record, history update, cell terms and
// budget (see tlk1.hpp).
#include "aquifer/tlk1.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <system_error>

#include "aquifer/bcf4.hpp"
#include "aquifer/gfd1.hpp"
#include "aquifer/interbed_kernels.hpp"
#include "basic/budget.hpp"
#include "basic/slots.hpp"
#include "boundaries/list_package.hpp"
#include "utilities/array_readers.hpp"
#include "utilities/budget_records.hpp"
#include "utilities/fortran_io.hpp"
#include "utilities/stop.hpp"

namespace pelorin {

View<float> TlkPackage::cells(SharedData& s, int at) const {
    return s.ws.x_real(at, static_cast<std::size_t>(cell_count(s)));
}

View<float> TlkPackage::states(SharedData& s) const {
    return s.ws.x_real(TLK_TOP_SERIES_AT, static_cast<std::size_t>(state_count(s)));
}

float tlk1_one_minus_exp(float x) {
    if (x <= 0.1f) return ((((4.0f - x) * x - 12.0f) * x + 24.0f) * x) / 24.0f;
    return 1.0f - std::exp(-x);
}

namespace tlk1_detail {

constexpr int PROMPT_LENGTH = 45;
constexpr std::string_view STORAGE_LABEL = "    C.B. STORAGE";
constexpr std::string_view LEAKAGE_LABEL = "    C.H. LEAKAGE";
constexpr std::string_view TOP_LABEL = "     FLOW IN TOP";
constexpr std::string_view BASE_LABEL = "    FLOW IN BASE";
constexpr const char* CREATED_LINE = "(1X,'A RESTART RECORD FOR TRANSIENT LEAKAGE HAS BEEN CREATED FOR TIME=',G15.7)";

// Coefficients and exponents of the M1 series for 2 to 5 terms, and the
// fixed cross series.
constexpr float SERIES_A[4][5] = {{0.2868101f, 0.0465232f},
                                  {0.2648731f, 0.0599943f, 0.0084659f},
                                  {0.2375983f, 0.073663f, 0.0184244f, 0.0036476f},
                                  {0.2243858f, 0.0744159f, 0.025325f, 0.0073358f, 0.0018708f}};
constexpr float SERIES_B[4][5] = {{16.351557f, 1702.46f},
                                  {13.657589f, 437.07623f, 49639.1f},
                                  {11.464295f, 151.83186f, 3590.24f, 211276.0f},
                                  {10.700549f, 94.3073f, 1075.2f, 17848.6f, 631121.0f}};
constexpr float CROSS_A[2] = {-0.25754f, 0.090873f};
constexpr float CROSS_B[2] = {10.764f, 19.805f};

// Beyond this dimensionless step the unit is in steady state within the step.
constexpr float STEADY_TAU = 1000.0f;

void list_banner(const SharedData& s) {
    write_listing(s, "('0','TLK1--TRANSIENT LEAKAGE PACKAGE, VERSION 1, 04/07/93')");
}

// One cell of a confining unit: its place in the package arrays (1-based),
// its place in a layer, and the nodes directly above and below the unit.
struct UnitCell {
    int cell;
    int in_layer;
    int above;
    int below;
    int layer_below;
};

template <class F>
void for_each_unit_cell(const SharedData& s, const TlkPackage& p, F&& f) {
    const int nrc = s.cells_per_layer();
    for (int u = 1; u <= p.TLK_UNIT_COUNT; ++u) {
        const int k = p.TLK_LAYER_ABOVE[static_cast<std::size_t>(u - 1)];
        for (int c = 1; c <= nrc; ++c) f(UnitCell{(u - 1) * nrc + c, c, (k - 1) * nrc + c, k * nrc + c, k + 1});
    }
}

// A cell takes part while it has a conductance, neither side is inactive and
// the two sides are not both fixed heads.
bool takes_part(float conductance, std::int32_t above, std::int32_t below) {
    return conductance > 0.0f && above != 0 && below != 0 && !(above < 0 && below < 0);
}

// The flow package's top of the layer below the unit at the cell, where the
// layer carries the convertible mark.
bool raised_layer(const TlkPackage& p, int layer) {
    return p.TLK_CONVERTIBLE_LAYER[static_cast<std::size_t>(layer - 1)] != 0;
}

float top_below(SharedData& s, const UnitCell& c) {
    const int slab = BCF4_TOP_SLAB(s, c.layer_below);
    return s.TOP()(static_cast<std::size_t>((slab - 1) * s.cells_per_layer() + c.in_layer));
}

// The heads on the two sides of the unit as 4-byte reals; below a marked
// layer the base head is never taken under the layer's top.
struct SideHeads {
    float above;
    float below;
};

SideHeads side_heads(SharedData& s, const TlkPackage& p, const UnitCell& c) {
    DoubleView hnew = s.HNEW();
    SideHeads h{static_cast<float>(hnew.get(static_cast<std::size_t>(c.above))),
                static_cast<float>(hnew.get(static_cast<std::size_t>(c.below)))};
    if (raised_layer(p, c.layer_below)) h.below = std::max(h.below, top_below(s, c));
    return h;
}

// The layers whose flow package corrects the vertical leakage of a cell
// under its top: the block-centred package's codes 2, 3 and 4 (none in
// pseudo-soil runs), the general finite-difference package's codes 2 and 3.
// The head below a unit is raised to the top exactly there, so that the
// flow package's correction and the unit's terms add up to one flow.
bool corrected_layer(const SharedData& s, int k) {
    const int code = s.LAYCON[static_cast<std::size_t>(k - 1)];
    if (gfd1_is_flow_package(s)) return code == 2 || code == 3;
    if (s.LAYAVG[0] == 40 || s.LAYAVG[0] == 50) return false;
    return bcf4_type_in(code, {2, 3, 4});
}

void read_first_record(SharedData& s, TlkPackage& p) {
    fio::Io r = s.FREE_FORMAT_FLAG != 0
                    ? fio::read_list(p.unit, p.TLK_UNIT_COUNT, p.TLK_CBC_UNIT, p.TLK_TERM_COUNT,
                                     p.TLK_RESTART_SAVE_UNIT, p.TLK_RESTART_READ_UNIT)
                    : fio::read(p.unit, "(5I10)", p.TLK_UNIT_COUNT, p.TLK_CBC_UNIT, p.TLK_TERM_COUNT,
                                p.TLK_RESTART_SAVE_UNIT, p.TLK_RESTART_READ_UNIT);
    fio::check_read(r);
}

void define_units(SharedData& s, TlkPackage& p) {
    if (p.TLK_CBC_UNIT > 0) {
        write_listing(s, "(1X,'CELL-BY-CELL FLOWS WILL BE RECORDED ON UNIT',I3)", p.TLK_CBC_UNIT);
        open_package_unit(s, p.TLK_CBC_UNIT, "BINARY FILE NAME TO SAVE tlk C-B-C FLO TERMS?", PROMPT_LENGTH, "CBT", 0,
                          0);
    } else if (p.TLK_CBC_UNIT == 0) {
        write_listing(s, "(1X,'CELL-BY-CELL FLOWS WILL NOT BE PRINTED OR RECORDED')");
    } else {
        write_listing(s, "(1X,'CELL-BY-CELL FLOWS WILL BE PRINTED WHEN ICBCFL NOT 0')");
    }
    if (p.TLK_TERM_COUNT >= 2 && p.TLK_TERM_COUNT <= 5) {
        write_listing(s, "(1X,'NUMBER OF TERMS IN M1 SERIES IS',I2)", p.TLK_TERM_COUNT);
    } else {
        p.TLK_TERM_COUNT = 3;
        write_listing(s, "(1X,'DEFAULT OF 3 TERMS WILL BE USED IN M1 SERIES')");
    }
    if (p.TLK_RESTART_SAVE_UNIT > 0) {
        write_listing(s, "(1X,'RESTART RECORDS WILL BE SAVED AT END OF SIMULATION',' ON UNIT',I4)",
                      p.TLK_RESTART_SAVE_UNIT);
        open_package_unit(s, p.TLK_RESTART_SAVE_UNIT, "BINARY FILE NAME TO SAVE RESTART FILE ?", 42, "RST", 0, 0);
    }
    if (p.TLK_RESTART_READ_UNIT > 0) {
        write_listing(s, "(1X,'RESTART RECORDS WILL BE READ AT START OF SIMULATION',' ON UNIT',I4)",
                      p.TLK_RESTART_READ_UNIT);
        open_package_unit(s, p.TLK_RESTART_READ_UNIT, "BINARY FILE NAME TO READ RESTART DATA       ?", PROMPT_LENGTH,
                          "RST", 1, 0);
    }
}

void read_layers_above(SharedData& s, TlkPackage& p) {
    std::vector<std::int32_t> layers(static_cast<std::size_t>(p.TLK_UNIT_COUNT), 0);
    if (!layers.empty()) {
        std::span<std::int32_t> items(layers);
        fio::check_read(s.FREE_FORMAT_FLAG != 0 ? fio::read_list(p.unit, items) : fio::read(p.unit, "(40I2)", items));
    }
    // A layer outside 1 to NLAY - 1 would put the unit's cells outside the grid.
    for (int u = 1; u <= p.TLK_UNIT_COUNT; ++u)
        check_list_index(s, "TLK1", "CONFINING UNIT", u, "TLK_LAYER_ABOVE", layers[static_cast<std::size_t>(u - 1)],
                         "NLAY-1", s.NLAY - 1);
    p.TLK_LAYER_ABOVE.assign(layers.begin(), layers.end());
}

void reserve_arrays(SharedData& s, TlkPackage& p) {
    const int first = s.ws.X_NEXT_FREE;
    const int n = p.cell_count(s);
    const int m = p.TLK_TERM_COUNT;
    p.TLK_BED_CONDUCTANCE_AT = s.ws.reserve_x(n);
    p.TLK_TIME_FACTOR_AT = s.ws.reserve_x(n);
    p.TLK_CROSS_COEF_AT = s.ws.reserve_x(n);
    p.TLK_SELF_COEF_AT = s.ws.reserve_x(n);
    p.TLK_TOP_HISTORY_AT = s.ws.reserve_x(n);
    p.TLK_BASE_HISTORY_AT = s.ws.reserve_x(n);
    p.TLK_SERIES_A_AT = s.ws.reserve_x(m);
    p.TLK_CROSS_A_AT = s.ws.reserve_x(2);
    p.TLK_SERIES_B_AT = s.ws.reserve_x(m);
    p.TLK_CROSS_B_AT = s.ws.reserve_x(2);
    p.TLK_TOP_SERIES_AT = s.ws.reserve_x(n * m);
    p.TLK_TOP_CROSS_AT = s.ws.reserve_x(2 * n);
    p.TLK_BASE_SERIES_AT = s.ws.reserve_x(n * m);
    p.TLK_BASE_CROSS_AT = s.ws.reserve_x(2 * n);
    write_listing(s, "(1X,I6,'ELEMENTS IN X ARRAY ARE USED FOR TRANSIENT LEAKAGE')", s.ws.X_NEXT_FREE - first);
    write_listing(s, "(1X,I10,'ELEMENTS OF X ARRAY USED')", s.ws.X_NEXT_FREE - 1);
}

void list_unit_table(const SharedData& s, const TlkPackage& p) {
    write_listing(s, "('0',5X,'The following confining units with transient ','leakage are active:')");
    write_listing(s, "(23X,'Model     Model')");
    write_listing(s, "(8X,'Confining      layer     layer')");
    write_listing(s, "(11X,'unit        above     below')");
    write_listing(s, "(6X,A)", std::string(34, '-'));
    for (int u = 1; u <= p.TLK_UNIT_COUNT; ++u) {
        const int k = p.TLK_LAYER_ABOVE[static_cast<std::size_t>(u - 1)];
        write_listing(s, "(I13,I13,I10)", u, k, k + 1);
    }
    write_listing(s, "(A)", std::string());
}

// The restart record must hold exactly the clock, the step length and the
// four states of this model: a record of another grid, unit count or term
// count would be read misaligned.
void check_restart_length(const SharedData& s, int unit, std::int64_t values, std::int64_t needed) {
    if (values == needed) return;
    stop_with_listing(s, "transient-leakage restart record of another length",
                      "(1X,'TLK1: THE RESTART RECORD ON UNIT',I4,' HOLDS',I12,' VALUES; THIS MODEL NEEDS',I12)",
                      unit, static_cast<std::int32_t>(std::min<std::int64_t>(values, INT32_MAX)),
                      static_cast<std::int32_t>(needed));
}

void read_restart(SharedData& s, TlkPackage& p) {
    const int unit = p.TLK_RESTART_READ_UNIT;
    const std::int64_t needed = 2 + static_cast<std::int64_t>(p.state_count(s));
    std::vector<std::byte> bytes;
    if (fio::connected_form(unit) == fio::Form::Framed) {
        fio::check_read(fio::read_record(unit, bytes));
        check_restart_length(s, unit, static_cast<std::int64_t>(bytes.size() / 4), needed);
    } else {
        std::error_code error;
        const auto size = std::filesystem::file_size(fio::connected_path(unit), error);
        check_restart_length(s, unit, error ? 0 : static_cast<std::int64_t>(size / 4), needed);
        bytes.resize(static_cast<std::size_t>(needed) * 4);
        fio::check_read(fio::read_record(unit, std::span<std::byte>(bytes)));
    }
    std::memcpy(&p.TLK_PREVIOUS_DELT, bytes.data(), 4);
    std::memcpy(&s.TLK_CLOCK, bytes.data() + 4, 4);
    View<float> states = p.states(s);
    if (states.size() > 0) std::memcpy(states.data(), bytes.data() + 8, states.size() * 4);
    write_listing(s,
                  "(1X,'A RESTART RECORD FOR TRANSIENT LEAKAGE HAS BEEN READ',' FOR TIME=',G15.7/"
                  "1X,'TIME SUMMARY WILL REFLECT TIME SINCE START OF ','THIS CONTINUATION OF A PREVIOUS SIMULATION.')",
                  s.TLK_CLOCK);
}

// Bed conductance and time factor of every cell from K', b' and Ss'.
void bed_terms(SharedData& s, TlkPackage& p) {
    View<float> cond = p.cells(s, p.TLK_BED_CONDUCTANCE_AT);
    View<float> factor = p.cells(s, p.TLK_TIME_FACTOR_AT);
    View<float> buff = s.BUFF();
    View<float> delr = s.DELR();
    View<float> delc = s.DELC();
    for_each_unit_cell(s, p, [&](const UnitCell& c) {
        const auto i = static_cast<std::size_t>(c.cell);
        const float k = cond(i), b = factor(i), ss = buff(i);
        if (k <= 0.0f || b <= 0.0f || ss <= 0.0f) {
            cond(i) = 0.0f;
            factor(i) = 0.0f;
            return;
        }
        const float q = k / b;
        factor(i) = q / (b * ss);
        // Axisymmetric runs: the cell is a ring, its width the circumference.
        const auto j = static_cast<std::size_t>(c.in_layer);
        if (s.AXISYMMETRIC_FLAG > 0)
            delc(j) = interbed_ring_circumference(s.NODE_RADIUS()(static_cast<std::size_t>((c.in_layer - 1) % s.NCOL + 1)));
        cond(i) = q * (delr(j) * delc(j));
    });
}

void fill_coefficients(SharedData& s, TlkPackage& p) {
    const int m = p.TLK_TERM_COUNT;
    View<float> a = s.ws.x_real(p.TLK_SERIES_A_AT, static_cast<std::size_t>(m));
    View<float> b = s.ws.x_real(p.TLK_SERIES_B_AT, static_cast<std::size_t>(m));
    View<float> ca = s.ws.x_real(p.TLK_CROSS_A_AT, 2);
    View<float> cb = s.ws.x_real(p.TLK_CROSS_B_AT, 2);
    for (int t = 1; t <= m; ++t) {
        a(static_cast<std::size_t>(t)) = SERIES_A[m - 2][t - 1];
        b(static_cast<std::size_t>(t)) = SERIES_B[m - 2][t - 1];
    }
    for (std::size_t t = 1; t <= 2; ++t) {
        ca(t) = CROSS_A[t - 1];
        cb(t) = CROSS_B[t - 1];
    }
}

// The history of the last accepted step becomes the current one.
void restore_accepted(SharedData& s, TlkPackage& p) {
    s.TLK_CLOCK = p.accepted_clock;
    p.TLK_PREVIOUS_DELT = p.accepted_previous_delt;
    View<float> states = p.states(s);
    std::copy(p.accepted_states.begin(), p.accepted_states.end(), states.begin());
}

void accept_current(SharedData& s, TlkPackage& p) {
    p.accepted_clock = s.TLK_CLOCK;
    p.accepted_previous_delt = p.TLK_PREVIOUS_DELT;
    View<float> states = p.states(s);
    p.accepted_states.assign(states.begin(), states.end());
}

// Weights of one series term at the step: decay e over the step, weight w of
// the step's head change, weight v that completes the previous step's head,
// and the factor that carries the completed state into this step.
//
// The state of a term stands for the memory of the past head changes,
// averaged over a step: a change that sits s back contributes
// A exp(-B s) E(B tau) / tau over a step of tau. Over the previous step
// (tau0) it was averaged with E(B tau0) / tau0; carried to this step it
// decays by exp(-B tau0) and is averaged with E(B tau) / tau, so the factor
// is (1 - E(B tau0)) w / v. With steps of equal length that is e; with
// steps of different length, e alone would lose or gain water in the unit.
struct SeriesTerm {
    float e, w, v, carry;
};

SeriesTerm series_term(float a, float b, float tau, float tau0) {
    const float x = tlk1_one_minus_exp(b * tau);
    const float w = a * x / tau;
    if (!(tau0 > 0.0f)) return {1.0f - x, w, 0.0f, 1.0f - x};
    const float x0 = tlk1_one_minus_exp(b * tau0);
    const float v = a * x0 / tau0;
    return {1.0f - x, w, v, (1.0f - x0) * ((x * tau0) / (x0 * tau))};
}

// One state over the step: the previous step's head completed with the
// previous weight (not in the first step of the history), carried into this
// step, less the head of the step start with this step's weight.
void advance_state(float& state, float head, const SeriesTerm& t, bool first) {
    if (first) {
        state = state * t.e - head * t.w;
        return;
    }
    state = state + head * t.v;
    state = state * t.carry - head * t.w;
}

}  // namespace tlk1_detail

using namespace tlk1_detail;

void TLK1_ALLOCATE(SharedData& s, TlkPackage& p) {
    p.unit = s.iunit(slots::TLK);
    list_banner(s);
    if (s.ISS != 0 || s.RUN_MODE != 0) {
        write_listing(s, "(1X,'TRANSIENT-LEAKAGE INAPPROPRIATE FOR STEADY-STATE',' PROBLEM.'/1X,"
                         "'OPTION CANCELLED, SIMULATION CONTINUING.')");
        s.iunit(slots::TLK) = 0;
        return;
    }
    open_package_unit(s, p.unit, "TRANSIENT LEAKAGE (TLK) PACKAGE INPUT", PROMPT_LENGTH, "TLK", 1, 1);
    read_first_record(s, p);
    check_list_maximum(s, "TLK1", "TLK_UNIT_COUNT", p.TLK_UNIT_COUNT);
    if (p.TLK_UNIT_COUNT >= s.NLAY)
        stop_with_listing(s, "too many confining units",
                          "(1X,I3,' CONFINING UNITS EXCEED THE MAXIMUM ALLOWABLE FOR',' THIS PROBLEM')",
                          p.TLK_UNIT_COUNT);
    write_listing(s, "(1X,I3,' CONFINING UNITS INCLUDE TRANSIENT LEAKAGE')", p.TLK_UNIT_COUNT);
    define_units(s, p);
    read_layers_above(s, p);
    p.TLK_CONVERTIBLE_LAYER.assign(static_cast<std::size_t>(s.NLAY), 0);
    for (int k = 1; k <= s.NLAY; ++k)
        if (corrected_layer(s, k)) p.TLK_CONVERTIBLE_LAYER[static_cast<std::size_t>(k - 1)] = 1;
    reserve_arrays(s, p);
}

void TLK1_READ_STATIC(SharedData& s, TlkPackage& p) {
    list_banner(s);
    list_unit_table(s, p);
    const int nrc = s.cells_per_layer();
    const std::size_t slab = static_cast<std::size_t>(nrc);
    View<float> buff = s.BUFF();
    for (int u = 1; u <= p.TLK_UNIT_COUNT; ++u) {
        const int k = p.TLK_LAYER_ABOVE[static_cast<std::size_t>(u - 1)];
        const std::size_t at = static_cast<std::size_t>(u - 1) * slab;
        UTIL_READ_REAL_ARRAY_2D(s, {p.cells(s, p.TLK_BED_CONDUCTANCE_AT).data() + at, slab}, "   VERTICAL CONDUCTIVITY",
                                s.NROW, s.NCOL, k, p.unit, s.LIST_UNIT);
        UTIL_READ_REAL_ARRAY_2D(s, {p.cells(s, p.TLK_TIME_FACTOR_AT).data() + at, slab}, " CONFINING BED THICKNESS",
                                s.NROW, s.NCOL, k, p.unit, s.LIST_UNIT);
        UTIL_READ_REAL_ARRAY_2D(s, {buff.data() + at, slab}, "        SPECIFIC STORAGE", s.NROW, s.NCOL, k, p.unit,
                                s.LIST_UNIT);
    }
    View<float> states = p.states(s);
    if (p.TLK_RESTART_READ_UNIT > 0) {
        read_restart(s, p);
    } else {
        std::fill(states.begin(), states.end(), 0.0f);
        s.TLK_CLOCK = 0.0f;
    }
    bed_terms(s, p);
    fill_coefficients(s, p);
    accept_current(s, p);
}

void TLK1_SAVE_RESTART(SharedData& s, TlkPackage& p) {
    if (p.TLK_RESTART_SAVE_UNIT <= 0) return;
    View<float> states = p.states(s);
    fio::Record r;
    r.r4(p.TLK_PREVIOUS_DELT);
    r.r4(s.TLK_CLOCK);
    r.r4(std::span<const float>(states.data(), states.size()));
    fio::check_write(fio::write_record(p.TLK_RESTART_SAVE_UNIT, r));
    write_listing(s, CREATED_LINE, s.TLK_CLOCK);
}

void TLK1_ADVANCE(SharedData& s, TlkPackage& p) {
    // Every attempt of the step starts from the accepted history; after a
    // restart of adaptive time stepping the driver has set the clock the
    // step starts from.
    const float driver_clock = s.TLK_CLOCK;
    restore_accepted(s, p);
    if (s.RESTART_READ_FLAG == 1) s.TLK_CLOCK = driver_clock;

    const int m = p.TLK_TERM_COUNT;
    View<float> cond = p.cells(s, p.TLK_BED_CONDUCTANCE_AT);
    View<float> factor = p.cells(s, p.TLK_TIME_FACTOR_AT);
    View<float> g = p.cells(s, p.TLK_SELF_COEF_AT);
    View<float> h = p.cells(s, p.TLK_CROSS_COEF_AT);
    View<float> l = p.cells(s, p.TLK_TOP_HISTORY_AT);
    View<float> mb = p.cells(s, p.TLK_BASE_HISTORY_AT);
    View<float> a = s.ws.x_real(p.TLK_SERIES_A_AT, static_cast<std::size_t>(m));
    View<float> b = s.ws.x_real(p.TLK_SERIES_B_AT, static_cast<std::size_t>(m));
    View<float> ca = s.ws.x_real(p.TLK_CROSS_A_AT, 2);
    View<float> cb = s.ws.x_real(p.TLK_CROSS_B_AT, 2);
    View<float> top_series = s.ws.x_real(p.TLK_TOP_SERIES_AT, static_cast<std::size_t>(p.cell_count(s) * m));
    View<float> base_series = s.ws.x_real(p.TLK_BASE_SERIES_AT, static_cast<std::size_t>(p.cell_count(s) * m));
    View<float> top_cross = s.ws.x_real(p.TLK_TOP_CROSS_AT, static_cast<std::size_t>(p.cell_count(s) * 2));
    View<float> base_cross = s.ws.x_real(p.TLK_BASE_CROSS_AT, static_cast<std::size_t>(p.cell_count(s) * 2));
    View<std::int32_t> ibound = s.IBOUND();
    View<float> cv = s.COND_VERT();

    // A steady period: every unit is a steady bed and its history rests.
    const bool steady = s.ISS != 0;
    const bool first = s.TLK_CLOCK <= 0.0f;
    if (!steady) {
        s.TLK_CLOCK = static_cast<float>(static_cast<double>(s.TLK_CLOCK) + s.DELT);
        if (first) p.TLK_PREVIOUS_DELT = 1.0f;
    }

    for_each_unit_cell(s, p, [&](const UnitCell& c) {
        const auto i = static_cast<std::size_t>(c.cell);
        const float C = cond(i);
        if (!takes_part(C, ibound(static_cast<std::size_t>(c.above)), ibound(static_cast<std::size_t>(c.below)))) {
            g(i) = h(i) = 0.0f;
            // No history term either: a side that becomes active later in
            // the step must not take the terms of an earlier step.
            l(i) = mb(i) = 0.0f;
            return;
        }
        const float tau = static_cast<float>(static_cast<double>(factor(i)) * s.DELT);
        if (steady || tau > STEADY_TAU) {
            l(i) = mb(i) = 0.0f;
            g(i) = -C;
            h(i) = C;
            return;
        }
        const float tau0 = factor(i) * p.TLK_PREVIOUS_DELT;
        const SideHeads hd = side_heads(s, p, c);
        float s1 = 0.0f, s2 = 0.0f, top_sum = 0.0f, base_sum = 0.0f;
        for (int t = 1; t <= m; ++t) {
            const auto ti = static_cast<std::size_t>(t);
            const SeriesTerm w = series_term(a(ti), b(ti), tau, tau0);
            s1 += w.w;
            float& tm = top_series((i - 1) * static_cast<std::size_t>(m) + ti);
            float& pm = base_series((i - 1) * static_cast<std::size_t>(m) + ti);
            advance_state(tm, hd.above, w, first);
            advance_state(pm, hd.below, w, first);
            float tc = 0.0f, pc = 0.0f;
            if (t <= 2) {
                const SeriesTerm x = series_term(ca(ti), cb(ti), tau, tau0);
                s2 += x.w;
                float& tcm = top_cross((i - 1) * 2 + ti);
                float& pcm = base_cross((i - 1) * 2 + ti);
                // The cross state of a face follows the head on the far side.
                advance_state(tcm, hd.below, x, first);
                advance_state(pcm, hd.above, x, first);
                tc = tcm;
                pc = pcm;
            }
            top_sum += tc - tm;
            base_sum += pc - pm;
        }
        l(i) = C * top_sum;
        mb(i) = C * base_sum;
        g(i) = -C * (1.0f + s1);
        h(i) = C * (1.0f + s2);
    });
    if (!steady) p.TLK_PREVIOUS_DELT = static_cast<float>(s.DELT);

    // The flow package's correction below a layer top reads COND_VERT in its
    // own formulation, which comes first in every iteration: it must hold
    // the step's h from the first iteration on.
    for_each_unit_cell(s, p, [&](const UnitCell& c) {
        const auto i = static_cast<std::size_t>(c.cell);
        if (cond(i) > 0.0f) cv(static_cast<std::size_t>(c.above)) = h(i);
    });
}

void TLK1_FORMULATE(SharedData& s, TlkPackage& p) {
    View<float> cond = p.cells(s, p.TLK_BED_CONDUCTANCE_AT);
    View<float> g = p.cells(s, p.TLK_SELF_COEF_AT);
    View<float> h = p.cells(s, p.TLK_CROSS_COEF_AT);
    View<float> l = p.cells(s, p.TLK_TOP_HISTORY_AT);
    View<float> mb = p.cells(s, p.TLK_BASE_HISTORY_AT);
    View<std::int32_t> ibound = s.IBOUND();
    View<float> cv = s.COND_VERT(), hdiag = s.HDIAG(), rhs = s.RHS();
    DoubleView hnew = s.HNEW();
    for_each_unit_cell(s, p, [&](const UnitCell& c) {
        const auto i = static_cast<std::size_t>(c.cell);
        if (!(cond(i) > 0.0f)) return;
        const auto above = static_cast<std::size_t>(c.above), below = static_cast<std::size_t>(c.below);
        // A side dried in this iteration exchanges nothing through the unit.
        const bool both = ibound(above) != 0 && ibound(below) != 0;
        cv(above) = both ? h(i) : 0.0f;
    });
    for_each_unit_cell(s, p, [&](const UnitCell& c) {
        const auto i = static_cast<std::size_t>(c.cell);
        if (!(cond(i) > 0.0f)) return;
        const auto above = static_cast<std::size_t>(c.above), below = static_cast<std::size_t>(c.below);
        if (ibound(above) == 0 || ibound(below) == 0) return;
        const float gh = g(i) + h(i);
        hdiag(above) += gh;
        rhs(above) -= l(i);
        hdiag(below) += gh;
        rhs(below) -= mb(i);
        if (raised_layer(p, c.layer_below)) {
            const float head = static_cast<float>(hnew.get(below));
            const float top = top_below(s, c);
            if (head <= top) rhs(below) -= (top - head) * gh;
        }
    });
}

void TLK1_BUDGET(SharedData& s, TlkPackage& p) {
    const bool save = s.ICBCFL != 0 && p.TLK_CBC_UNIT > 0;
    View<float> buff = s.BUFF();
    if (save) std::fill(buff.begin(), buff.end(), 0.0f);
    View<float> cond = p.cells(s, p.TLK_BED_CONDUCTANCE_AT);
    View<float> g = p.cells(s, p.TLK_SELF_COEF_AT);
    View<float> h = p.cells(s, p.TLK_CROSS_COEF_AT);
    View<float> l = p.cells(s, p.TLK_TOP_HISTORY_AT);
    View<float> mb = p.cells(s, p.TLK_BASE_HISTORY_AT);
    View<std::int32_t> ibound = s.IBOUND();
    View<float> cv = s.COND_VERT();
    std::vector<char> took_part(static_cast<std::size_t>(p.cell_count(s)) + 1, 0);
    float storage_in = 0.0f, storage_out = 0.0f, fixed_in = 0.0f, fixed_out = 0.0f;
    for_each_unit_cell(s, p, [&](const UnitCell& c) {
        const auto i = static_cast<std::size_t>(c.cell);
        const auto above = static_cast<std::size_t>(c.above), below = static_cast<std::size_t>(c.below);
        if (!takes_part(cond(i), ibound(above), ibound(below))) return;
        took_part[i] = 1;
        cv(above) = 0.0f;
        const SideHeads hd = side_heads(s, p, c);
        const float q_top = g(i) * hd.above + l(i) + hd.below * h(i);
        const float q_base = g(i) * hd.below + mb(i) + hd.above * h(i);
        const float q_store = q_top + q_base;
        const float q_fix = ibound(below) < 0 ? q_base : (ibound(above) < 0 ? q_top : 0.0f);
        if (save) {
            buff(above) = q_store;
            g(i) = -q_top;
            h(i) = -q_base;
        }
        if (q_store >= 0.0f)
            storage_in += q_store;
        else
            storage_out -= q_store;
        if (q_fix < 0.0f)
            fixed_in -= q_fix;
        else
            fixed_out += q_fix;
    });
    if (save) {
        const std::span<const float> values(buff.data(), buff.size());
        UBUDSV(s, s.KSTP, s.KPER, STORAGE_LABEL, p.TLK_CBC_UNIT, values, s.NCOL, s.NROW, s.NLAY, s.LIST_UNIT, s.PERTIM,
               s.TOTIM);
        // The flows into the unit through its top and its base, at the cell above.
        for (View<float>* face : {&g, &h}) {
            std::fill(buff.begin(), buff.end(), 0.0f);
            for_each_unit_cell(s, p, [&](const UnitCell& c) {
                const auto i = static_cast<std::size_t>(c.cell);
                buff(static_cast<std::size_t>(c.above)) = took_part[i] ? (*face)(i) : 0.0f;
            });
            UBUDSV(s, s.KSTP, s.KPER, face == &g ? TOP_LABEL : BASE_LABEL, p.TLK_CBC_UNIT, values, s.NCOL, s.NROW,
                   s.NLAY, s.LIST_UNIT, s.PERTIM, s.TOTIM);
        }
    }
    BUDGET_ADD_TERM(s, STORAGE_LABEL, storage_in, storage_out);
    BUDGET_ADD_TERM(s, LEAKAGE_LABEL, fixed_in, fixed_out);
    accept_current(s, p);
}

}  // namespace pelorin

// Conduit layers: the laminar/turbulent switch of the horizontal face
// conductances and the turbulence map file.
#include "conduits/cfp1_layers.hpp"

#include <cmath>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "aquifer/bcf4.hpp"
#include "aquifer/gfd1.hpp"
#include "utilities/fortran_io.hpp"
#include "utilities/opener.hpp"
#include "utilities/stop.hpp"

namespace pelorin {
namespace {

constexpr std::string_view TURBULENCE_MAP_FILE = "turblam.txt";

// ---------------------------------------------------------------- formed again

// The flow package forms the horizontal conductances of these layers again
// at every iteration: wetting and drying of convertible layers, the relative
// permeability of variably saturated layers, and, with the density effect
// on, every layer of averaging code 40 from its base conductances.
bool conductances_formed_each_iteration(const SharedData& s, int layer) {
    const int type = s.LAYCON[layer - 1];
    const bool code40 = s.LAYAVG[layer - 1] == 40;
    if (code40 ? bcf4_type_in(type, {3, 4}) : bcf4_type_in(type, {1, 3, 4})) return true;
    return code40 && s.NDENS >= 1 && s.KEFFECT > 0;
}

// ---------------------------------------------------------------- the switch

// What the switch of one conduit layer needs besides the face.
struct LayerConstants {
    double void_diameter;
    double re_upper;
    double re_lower;
    double nu;   // kinematic viscosity, L^2/T
};

// One face: its laminar conductance, the conductance of its latest switch,
// its state, and the grid's conductance that the solve uses.
struct FaceState {
    double laminar;
    double& current;
    std::int32_t& turbulent;
    float& conductance;
};

// dl: distance between the two cell centres, w: face width, b: thickness of
// the first cell (4-byte); dh: head difference at the start of the step.
void switch_face(const LayerConstants& p, FaceState f, float dl, float w, float b, double dh) {
    const double c0 = f.laminar;
    const double k = (c0 * dl) / (static_cast<double>(b) * static_cast<double>(w)) * p.void_diameter;
    if (!(k > 0.0) || !std::isfinite(k)) return;
    const double dh_upper = (p.re_upper * p.nu * dl) / k;
    const double dh_lower = (p.re_lower * p.nu * dl) / k;
    if (!(dh_upper > 0.0) || !std::isfinite(dh_upper)) return;
    if (dh >= dh_upper) {
        // Formed from the laminar conductance, never from the current one:
        // the face flow is C0 * sqrt(dh_upper * dh) however often it is set.
        const float c = static_cast<float>(c0 * std::sqrt((dh_upper * c0) / (c0 * dh)));
        f.conductance = c;
        f.current = static_cast<double>(c);
        f.turbulent = 1;
    }
    if (f.turbulent == 1 && dh < dh_lower) {
        f.conductance = static_cast<float>(c0);
        f.turbulent = 0;
    }
}

// COND_ROW and COND_COL of the cells from `first` to `last` (0-based, in
// the grid's order) as the laminar and current conductances.
void save_laminar_conductances(SharedData& s, ConduitData& c, std::size_t first, std::size_t last) {
    const View<float> row = s.COND_ROW();
    const View<float> col = s.COND_COL();
    const std::span<double> row_lam = c.CL_COND_ROW_LAM.values(), row_cur = c.CL_COND_ROW_CUR.values();
    const std::span<double> col_lam = c.CL_COND_COL_LAM.values(), col_cur = c.CL_COND_COL_CUR.values();
    for (std::size_t n = first; n < last; ++n) {
        row_lam[n] = row_cur[n] = static_cast<double>(row.data()[n]);
        col_lam[n] = col_cur[n] = static_cast<double>(col.data()[n]);
    }
}

// The thickness of a conduit layer's faces, from which the switch takes the
// conductivity of a face (its laminar conductance times the distance
// between the cell centres, over thickness and width). In a layer whose
// conductances the block-centred flow package forms from the saturated
// thickness (types 1, 3 and 4, averaging codes other than 40), the two
// cells' saturated thicknesses at the current heads, averaged as the
// averaging code averages the cells' transmissivities: the face's
// conductivity then is the layer's, however far the layer is desaturated.
// In every other layer the full thickness TOP - BOTTOM of the first cell.
// 4-byte arithmetic; 0 where a cell holds no water.
class FaceThickness {
public:
    FaceThickness(SharedData& s, int layer)
        : s_(s), layer_(layer), top_slab_(BCF4_TOP_SLAB(s, layer)), bottom_slab_(BCF4_BOTTOM_SLAB(s, layer)),
          type_(s.LAYCON[layer - 1]), averaging_(s.LAYAVG[layer - 1]) {
        saturated_ = !gfd1_is_flow_package(s) && bcf4_type_in(type_, {1, 3, 4}) && !bcf4_is_pseudo_soil(s, layer);
    }
    // False when the layer keeps no elevations to form a thickness from
    // (refused by the read).
    bool defined() const { return bottom_slab_ >= 1 && (top_slab_ >= 1 || (saturated_ && type_ == 1)); }

    // The face between cells (row, column) and (row2, column2), whose
    // distances along the face's direction are d1 and d2.
    float between(int row, int column, int row2, int column2, float d1, float d2) const {
        if (!saturated_) return full(row, column);
        const float b1 = saturated(row, column), b2 = saturated(row2, column2);
        if (!(b1 > 0.0f) || !(b2 > 0.0f)) return 0.0f;
        if (averaging_ == 0) return (d1 + d2) * b1 * b2 / (b1 * d2 + b2 * d1);
        if (averaging_ == 10 || averaging_ == 30) return (b1 + b2) * 0.5f;
        return bcf4_logarithmic_mean(b1, b2);
    }

private:
    float elevation(View<float> values, int slab, int row, int column) const {
        return values(static_cast<std::size_t>(bcf4_slab_cell(s_, slab, row, column)));
    }
    float full(int row, int column) const {
        return elevation(s_.TOP(), top_slab_, row, column) - elevation(s_.BOTTOM(), bottom_slab_, row, column);
    }
    // As the flow package forms it: up to the head (type 1) or to the lower
    // of head and top, above the bottom.
    float saturated(int row, int column) const {
        const float h = static_cast<float>(s_.HNEW().get(static_cast<std::size_t>(s_.node(layer_, row, column))));
        const float limit = type_ == 1 ? h : std::fmin(elevation(s_.TOP(), top_slab_, row, column), h);
        return limit - elevation(s_.BOTTOM(), bottom_slab_, row, column);
    }

    SharedData& s_;
    int layer_, top_slab_, bottom_slab_, type_, averaging_;
    bool saturated_ = false;
};

void switch_layer(SharedData& s, ConduitData& c, int i) {
    const int layer = c.CL_LAYER(i);
    const FaceThickness thickness(s, layer);
    if (!thickness.defined()) return;
    const LayerConstants p{c.CL_VOID_DIA(i), c.CL_TCRITREY(i), c.CL_LCRITREY(i), c.KIN_VISC_CL};
    const View<float> delr = s.DELR(), delc = s.DELC();
    const View<float> cond_row = s.COND_ROW(), cond_col = s.COND_COL();
    const DoubleView hold = s.HOLD();
    const int ncol = s.NCOL, nrow = s.NROW;

    for (int r = 1; r <= nrow; ++r) {
        for (int col = 1; col < ncol; ++col) {
            const std::size_t cell = static_cast<std::size_t>((r - 1) * ncol + col);
            const std::size_t n = static_cast<std::size_t>(s.node(layer, r, col));
            const float dl = (delr(cell) + delr(cell + 1)) * 0.5f;
            const double dh = std::fabs(hold.get(n) - hold.get(n + 1));
            switch_face(p,
                        {c.CL_COND_ROW_LAM(col, r, layer), c.CL_COND_ROW_CUR(col, r, layer),
                         c.CL_TURB_ROW(col, r, layer), cond_row(n)},
                        dl, delc(cell), thickness.between(r, col, r, col + 1, delr(cell), delr(cell + 1)), dh);
        }
    }
    for (int r = 1; r < nrow; ++r) {
        for (int col = 1; col <= ncol; ++col) {
            const std::size_t cell = static_cast<std::size_t>((r - 1) * ncol + col);
            const std::size_t below = cell + static_cast<std::size_t>(ncol);
            const std::size_t n = static_cast<std::size_t>(s.node(layer, r, col));
            const float dl = (delc(cell) + delc(below)) * 0.5f;
            const double dh = std::fabs(hold.get(n) - hold.get(n + static_cast<std::size_t>(ncol)));
            switch_face(p,
                        {c.CL_COND_COL_LAM(col, r, layer), c.CL_COND_COL_CUR(col, r, layer),
                         c.CL_TURB_COL(col, r, layer), cond_col(n)},
                        dl, delr(cell), thickness.between(r, col, r + 1, col, delc(cell), delc(below)), dh);
        }
    }
}

// ---------------------------------------------------------------- the map

void open_turbulence_map(ConduitData& c) {
    if (!fio::open(TURBULENCE_MAP_UNIT, TURBULENCE_MAP_FILE, fio::Form::Formatted, fio::Status::Replace))
        stop_on_open_failure(TURBULENCE_MAP_FILE, TURBULENCE_MAP_UNIT, false);
    c.map_open = true;
}

// Code of a cell: its face to the next column turbulent adds 1, its face to
// the next row 2; a flag that is neither 0 nor 1 gives 0.
std::int32_t turbulence_code(std::int32_t row_flag, std::int32_t col_flag) {
    const bool known = (row_flag == 0 || row_flag == 1) && (col_flag == 0 || col_flag == 1);
    return known ? row_flag + 2 * col_flag : 0;
}

void write_map_block(const SharedData& s, const ConduitData& c, int layer) {
    const int unit = TURBULENCE_MAP_UNIT;
    fio::check_write(fio::write(unit, "(A13,I3,1X,A5,I3,1X,A14)", std::string_view("stress period"), s.KPER,
                                std::string_view("layer"), layer, std::string_view("turbulent code")));
    std::vector<std::int32_t> codes(static_cast<std::size_t>(s.NCOL));
    for (int r = 1; r <= s.NROW; ++r) {
        for (int col = 1; col <= s.NCOL; ++col) codes[static_cast<std::size_t>(col - 1)] = c.CL_TURB_CODE(col, r, layer);
        fio::check_write(fio::write(unit, "(5000I3)", std::span<const std::int32_t>(codes)));
    }
}

}  // namespace

std::string conduit_layer_problem(SharedData& s, int layer) {
    if (FaceThickness(s, layer).defined()) return "";
    const std::string type = "TYPE " + std::to_string(s.LAYCON[layer - 1]) + " AND AVERAGING CODE " +
                             std::to_string(s.LAYAVG[layer - 1]);
    return "MODEL LAYER " + std::to_string(layer) + " OF " + type +
           ", WHICH KEEPS NO THICKNESS FOR ITS FACES: TYPES 0 AND 2 KEEP A CELL TOP AND A CELL BOTTOM ONLY WHEN "
           "FORCED; TYPES 1, 3 AND 4 TAKE THEIR SATURATED THICKNESS";
}

void reserve_turbulence_map_unit(SharedData& s) { UTIL_GUARD_UNIT(s, TURBULENCE_MAP_FILE, TURBULENCE_MAP_UNIT); }

void CFP1_FORMULATE_LAYERS(SharedData& s, ConduitData& c) {
    if (!c.has_layers()) return;
    const std::size_t cells = c.CL_COND_ROW_LAM.values().size();
    const auto layer_cells = static_cast<std::size_t>(s.NCOL) * static_cast<std::size_t>(s.NROW);
    // Every cell on the run's first outer iteration, again when the first
    // step is repeated.
    if (!c.laminar_saved || (s.KPER == 1 && s.KSTP == 1 && s.KITER == 1)) {
        save_laminar_conductances(s, c, 0, cells);
        c.laminar_saved = true;
    }
    // A conduit layer whose conductances the flow package has just formed
    // again (every iteration, from its current heads and properties) takes
    // them as the laminar base of this iteration, before any face switches.
    for (int i = 1; i <= c.NPFL; ++i) {
        const int layer = c.CL_LAYER(i);
        if (!conductances_formed_each_iteration(s, layer)) continue;
        const std::size_t first = static_cast<std::size_t>(layer - 1) * layer_cells;
        save_laminar_conductances(s, c, first, first + layer_cells);
    }
    for (int i = 1; i <= c.NPFL; ++i) switch_layer(s, c, i);
}

void cfp1_layers_step_state(ConduitData& c, StepState& state) {
    if (!c.has_layers()) return;
    state.add(c.CL_COND_ROW_CUR.values());
    state.add(c.CL_COND_COL_CUR.values());
    state.add(c.CL_TURB_ROW.values());
    state.add(c.CL_TURB_COL.values());
}

void CFP1_WRITE_TURBLAM(SharedData& s, ConduitData& c) {
    if (!c.has_layers()) return;
    if (!c.map_open) open_turbulence_map(c);
    for (std::int32_t& code : c.CL_TURB_CODE.values()) code = 0;
    for (int i = 1; i <= c.NPFL; ++i) {
        const int layer = c.CL_LAYER(i);
        for (int r = 1; r <= s.NROW; ++r) {
            for (int col = 1; col <= s.NCOL; ++col)
                c.CL_TURB_CODE(col, r, layer) = turbulence_code(c.CL_TURB_ROW(col, r, layer), c.CL_TURB_COL(col, r, layer));
        }
    }
    for (int i = 1; i <= c.NPFL; ++i) write_map_block(s, c, c.CL_LAYER(i));
}

}  // namespace pelorin

// Relative-permeability weighting and density terms of the faces of the
// cell equations, shared by the formulation and the budget routines.
#include "aquifer/bcf4_terms.hpp"

#include <algorithm>

#include "aquifer/soil_functions.hpp"
#include "utilities/fortran_io.hpp"
#include "utilities/stop.hpp"

namespace pelorin::bcf4_terms {

// Takes the array views once, so that face loops need not look them up for each cell. The object
// keeps a reference to s and reads the code, grid size and ISS from it at each call, so s must
// outlive it.
RelativePermeability::RelativePermeability(SharedData& s, Bcf4Package& p)
    : s_(s), soil_(p.soil_arrays(s)), brooks_corey_n_(p.SOIL_BROOKS_COREY_N(s)), s_star_(p.SOIL_S_STAR(s)),
      d_star_(p.SOIL_D_STAR(s)), hnew_(s.HNEW()), saturation_(s.SATURATION()) {}

double RelativePermeability::of(double S, int soil_slab, int cell, int layer_type) const {
    const int code = s_.SOIL_FUNCTION_CODE;
    const int nrc = s_.NCOL * s_.NROW;
    float n = 0.0f, sr = 0.0f, N = 0.0f, s_star = 0.0f, d_star = 0.0f;
    const float* table_sat = nullptr;
    const float* table_kr = nullptr;
    int table_size = 0;
    // When this is skipped, the parameters stay 0 and the table pointers null, and the saturation,
    // code and layer type remain to determine the result.
    if (code != 0 && layer_type != 4) {
        if (is_tabular_soil_code(code)) {
            // Needed for each cell even though the method is const: the work arrays are shared and
            // may hold another cell's table.
            copy_cell_soil_table(soil_, s_.NLAY, nrc, soil_slab, cell);
            table_sat = soil_.SOIL_TABLE_WORK_SAT.data();
            table_kr = soil_.SOIL_TABLE_WORK_KR.data();
            table_size = soil_.SOIL_TABLE_SIZE;
        } else {
            const int at = (soil_slab - 1) * nrc + cell;
            n = soil_.SOIL_BETA(at);
            sr = soil_.SOIL_RESIDUAL_SAT(at);
            if (code == 2 || code == 12) N = brooks_corey_n_(at);
            if (code == 4) {
                s_star = s_star_(at);
                d_star = d_star_(at);
            }
        }
    }
    double kr = 1.0;
    SATFUN_RELATIVE_PERMEABILITY(S, kr, code, n, sr, N, s_.ISS, s_star, d_star, layer_type, table_sat, table_kr,
                                 table_size);
    return kr;
}

float RelativePermeability::weighted_face(float base, const FaceCell& a, const FaceCell& b) const {
    double w = 0.0;
    UTIL_UPSTREAM_WEIGHT(s_.KR_UPSTREAM_FLAG, hnew_(a.node), hnew_(b.node), w);
    double kr_a = 1.0, kr_b = 1.0;
    // A skipped cell keeps the factor 1, which then enters with a weight of about 0.01 at most.
    // With w 0.5, factors 0.2 and 0.8 and base 10, the face value is (0.1 + 0.4)*10 = 5.
    if (w < static_cast<double>(0.99f) && a.qualifies) kr_a = of(saturation_(a.node), a.soil_slab, a.cell, a.layer_type);
    if (w > static_cast<double>(0.01f) && b.qualifies) kr_b = of(saturation_(b.node), b.soil_slab, b.cell, b.layer_type);
    return static_cast<float>(((1.0 - w) * kr_a + w * kr_b) * static_cast<double>(base));
}

// ---------------------------------------------------------------- density

void check_density_data(const SharedData& s) {
    // Reserved transport arrays are taken as proof that the density data exist. Otherwise the
    // reason goes to the listing first, as stop_run ends the run.
    if (s.TRANSPORT_ARRAYS_RESERVED != 0) return;
    fio::check_write(fio::write(s.LIST_UNIT, "(1X,/1X,'DENSITY-DEPENDENT FLOW NEEDS THE TRANSPORT INPUT ',"
                                             "'(ELEVATIONS, CONCENTRATIONS, DENSITY TABLE) -- STOPPING')"));
    stop_run(EXIT_INPUT_ERROR, "density data missing");
}

DensityCell density_cell(SharedData& s, int node) {
    const float top = s.TRANSPORT_TOP()(node);
    const float bottom = s.TRANSPORT_BOTTOM()(node);
    // The floor keeps the weights in face_concentration above 0 for cells of positive thickness;
    // two fully dry cells would otherwise give 0/0.
    const double S = std::max(static_cast<double>(s.SATURATION()(node)), static_cast<double>(1e-20f));
    return {node, static_cast<double>(top - bottom), static_cast<double>((top + bottom) * 0.5f), S};
}

namespace {

double concentration(SharedData& s, int species, int node) { return s.conc(node, species); }

// Concentration of a species at the face, weighted by saturation and thickness.
double face_concentration(SharedData& s, const DensityCell& a, const DensityCell& b, int species) {
    // Products S*b of 2 and 6 with concentrations 10 and 30 give (20 + 180)/8 = 25, closer to the
    // cell that holds more fluid.
    const double wa = a.S * a.b, wb = b.S * b.b;
    return (concentration(s, species, a.node) * wa + concentration(s, species, b.node) * wb) / (wa + wb);
}

float table(SharedData& s, int species, int column) {
    // Each species has three entries in a row: reference concentration, density and viscosity for
    // columns 0, 1 and 2. Species 2, column 1 is element 5.
    return s.DENSITY_SPECIES_REF()(static_cast<std::size_t>(3 * (species - 1) + column + 1));
}

// g = (rho - RFRESH) / RFRESH / c0 of a species, in 4-byte arithmetic.
double density_slope(SharedData& s, int species) {
    // The cast comes last, so the quotient is rounded to 4 bytes before any 8-byte work. The
    // reference concentration must not be 0.
    return static_cast<double>((table(s, species, 1) - s.RFRESH) / s.RFRESH / table(s, species, 0));
}

}  // namespace

// Every species adds its own full density, hence the division by NDENS, which must be at least 1.
// For one species with RFRESH 1000, density 1025 at concentration 35 and a face value of 17.5, the
// mean is 1012.5 and the factor 1.0125.
double density_factor(SharedData& s, const DensityCell& a, const DensityCell& b) {
    double density_sum = 0.0, viscosity_sum = 0.0;
    for (int sp = 1; sp <= s.NDENS; ++sp) {
        const float c0 = table(s, sp, 0), rho = table(s, sp, 1), mu = table(s, sp, 2);
        const double cw = face_concentration(s, a, b, sp);
        density_sum += s.RFRESH + static_cast<double>((rho - s.RFRESH) / c0) * cw;
        if (s.KEFFECT == 2) viscosity_sum += s.EMUO + static_cast<double>((mu - s.EMUO) / c0) * cw;
    }
    double f = (density_sum / s.NDENS) / s.RFRESH;
    // A more viscous fluid lowers the factor: with EMUO 1 and a mean viscosity of 1.25, 1.0125
    // becomes 0.81.
    if (s.KEFFECT == 2) f = f * s.EMUO / (viscosity_sum / s.NDENS);
    return f;
}

// The sign follows the order of the ends, so swapping a and b reverses the flow. Slope times
// concentration 0.0125, C 100 and mid-elevations 10 and 8 give 2.5.
double buoyancy_term(SharedData& s, const DensityCell& a, const DensityCell& b, double C, int species) {
    return density_slope(s, species) * C * face_concentration(s, a, b, species) * (a.z - b.z);
}

double buoyancy_flow(SharedData& s, const DensityCell& a, const DensityCell& b, double C) {
    double sum = 0.0;
    // C multiplies the finished sum, whereas buoyancy_term applies it earlier, so adding up the
    // single terms can differ in the last digits.
    for (int sp = 1; sp <= s.NDENS; ++sp) sum += density_slope(s, sp) * face_concentration(s, a, b, sp) * (a.z - b.z);
    return C * sum;
}

// ---------------------------------------------------------------- slabs and vertical faces

LayerSlabs::LayerSlabs(const SharedData& s)
    : bottom(static_cast<std::size_t>(s.NLAY) + 1, -1), top(bottom), secondary(bottom) {
    // Entry 0 keeps -1, which lets the 1-based layer number serve as the index. The initialisers
    // copy bottom into top and secondary, so bottom must stay the first member declared.
    for (int k = 1; k <= s.NLAY; ++k) {
        bottom[k] = BCF4_BOTTOM_SLAB(s, k);
        top[k] = BCF4_TOP_SLAB(s, k);
        secondary[k] = BCF4_SECONDARY_SLAB(s, k);
    }
}

double lower_cell_head(const SharedData& s, const LayerSlabs& slabs, View<float> TOP, int lower_layer, int cell,
                       double head) {
    // Returning here also avoids using a top slab for layer types that are not in the list.
    if (!bcf4_type_in(s.LAYCON[lower_layer - 1], {2, 3, 4}) || s.LAYAVG[lower_layer - 1] == 40) return head;
    const double t = TOP((slabs.top[lower_layer] - 1) * s.NCOL * s.NROW + cell);
    // With a top of 12, a head of 9 becomes 12 and a head of 15 stays 15.
    return head < t ? t : head;
}

}  // namespace pelorin::bcf4_terms

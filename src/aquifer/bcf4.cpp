// Views of the flow package's own arrays, sized as the define step reserved
// them, and the package's calls of the saturation routines.
#include "aquifer/bcf4.hpp"

#include <span>
#include <vector>

#include "aquifer/soil_functions.hpp"
#include "utilities/fortran_io.hpp"
#include "utilities/stop.hpp"

namespace pelorin {
namespace {

// Maps the flow package's offsets into the shared array X to sized views, and bundles these views
// with the shared settings into the argument lists of the saturation update and of the saturation
// convergence test. Each view repeats the condition under which its array exists and has length 0
// otherwise, so the conditions and sizes here must stay in step with the reservations of the
// define pass. The update leaves its largest saturation change in the package, and the convergence
// test reads it from there, so the update has to run first.
int nrc(const SharedData& s) { return s.NCOL * s.NROW; }
// Code 0 has no soil functions and a tabular code reads its curves from SOIL_TABLE, so the
// parameter arrays and the table are never both present.
bool soil_parameters_on(const SharedData& s) {
    return s.SOIL_FUNCTION_CODE > 0 && !is_tabular_soil_code(s.SOIL_FUNCTION_CODE);
}

}  // namespace

View<float> Bcf4Package::COND_VERT_WET(SharedData& s) const {
    // One slab for each interface between layers: 3 layers of 6 cells give 12 values, and a single
    // layer gives 0 even with wetting on.
    return s.ws.x_real(COND_VERT_WET_AT, IWDFLG != 0 ? nrc(s) * (s.NLAY - 1) : 0);
}
View<float> Bcf4Package::SOIL_TABLE(SharedData& s) const {
    const bool on = is_tabular_soil_code(s.SOIL_FUNCTION_CODE);
    // Three planes for each layer, cell and table entry: 2 layers of 6 cells with 10 entries take
    // 3 * 2 * 6 * 10 = 360 values.
    return s.ws.x_real(SOIL_TABLE_AT, on ? 3 * s.NLAY * nrc(s) * s.SOIL_TABLE_SIZE : 0);
}
View<float> Bcf4Package::SOIL_ALPHA(SharedData& s) const {
    return s.ws.x_real(SOIL_ALPHA_AT, soil_parameters_on(s) ? nrc(s) * s.NSOIL : 0);
}
View<float> Bcf4Package::SOIL_BETA(SharedData& s) const {
    return s.ws.x_real(SOIL_BETA_AT, soil_parameters_on(s) ? nrc(s) * s.NSOIL : 0);
}
View<float> Bcf4Package::SOIL_RESIDUAL_SAT(SharedData& s) const {
    return s.ws.x_real(SOIL_RESIDUAL_SAT_AT, soil_parameters_on(s) ? nrc(s) * s.NSOIL : 0);
}
View<float> Bcf4Package::SOIL_BROOKS_COREY_N(SharedData& s) const {
    const bool on = s.SOIL_FUNCTION_CODE == 2 || s.SOIL_FUNCTION_CODE == 12;
    return s.ws.x_real(SOIL_BROOKS_COREY_N_AT, on ? nrc(s) * s.NSOIL : 0);
}
View<float> Bcf4Package::SOIL_S_STAR(SharedData& s) const {
    return s.ws.x_real(SOIL_S_STAR_AT, s.SOIL_FUNCTION_CODE == 4 ? nrc(s) * s.NSOIL : 0);
}
View<float> Bcf4Package::SOIL_D_STAR(SharedData& s) const {
    return s.ws.x_real(SOIL_D_STAR_AT, s.SOIL_FUNCTION_CODE == 4 ? nrc(s) * s.NSOIL : 0);
}
View<float> Bcf4Package::WATER_TABLE_ELEVATION(SharedData& s) const {
    // INITW decides between this array, one value per column of cells, and AMBIENT_WATER_HEAD, one
    // value per node; at most one of the two has a length.
    return s.ws.x_real(WATER_TABLE_ELEVATION_AT, s.SOIL_FUNCTION_CODE > 10 && s.INITW == 0 ? nrc(s) : 0);
}
View<float> Bcf4Package::AMBIENT_WATER_HEAD(SharedData& s) const {
    const bool on = s.SOIL_FUNCTION_CODE > 10 && s.INITW != 0;
    return s.ws.x_real(AMBIENT_WATER_HEAD_AT, on ? s.SUBSURFACE_NODE_COUNT : 0);
}
View<float> Bcf4Package::STORAGE_PRIMARY_BASE(SharedData& s) const {
    return s.ws.x_real(STORAGE_PRIMARY_BASE_AT, s.SOIL_FUNCTION_CODE > 10 ? s.SUBSURFACE_NODE_COUNT : 0);
}
View<float> Bcf4Package::MOBILE_FRACTION(SharedData& s) const {
    return s.ws.x_real(MOBILE_FRACTION_AT, s.IDUAL != 0 ? s.SUBSURFACE_NODE_COUNT : 0);
}

// The bundle holds views into X, not copies of the soil data. Arrays that the current soil code
// does not use arrive with length 0, so the receiver has to choose by SOIL_FUNCTION_CODE before it
// reads an element.
SoilFunctionArrays Bcf4Package::soil_arrays(SharedData& s) const {
    SoilFunctionArrays a;
    a.SOIL_FUNCTION_CODE = s.SOIL_FUNCTION_CODE;
    a.SOIL_ALPHA = SOIL_ALPHA(s);
    a.SOIL_BETA = SOIL_BETA(s);
    a.SOIL_RESIDUAL_SAT = SOIL_RESIDUAL_SAT(s);
    a.SOIL_TABLE_SIZE = s.SOIL_TABLE_SIZE;
    a.SOIL_TABLE = SOIL_TABLE(s);
    // The three work arrays hold one table curve at a time, hence SOIL_TABLE_SIZE values each and
    // not one set per cell.
    const int work = is_tabular_soil_code(s.SOIL_FUNCTION_CODE) ? s.SOIL_TABLE_SIZE : 0;
    a.SOIL_TABLE_WORK_HEAD = s.ws.x_real(SOIL_TABLE_WORK_HEAD_AT, work);
    a.SOIL_TABLE_WORK_SAT = s.ws.x_real(SOIL_TABLE_WORK_SAT_AT, work);
    a.SOIL_TABLE_WORK_KR = s.ws.x_real(SOIL_TABLE_WORK_KR_AT, work);
    return a;
}

AirPhaseConstants Bcf4Package::air_phase(SharedData& s) const {
    AirPhaseConstants a;
    a.RHOWP = s.RHOWP;
    a.RHOAP = s.RHOAP;
    a.ATMGP = s.ATMGP;
    a.GRAV = s.GRAV;
    a.COMPWAT = s.COMPWAT;
    a.COMPAIR = s.COMPAIR;
    a.INITW = s.INITW;
    a.WATER_TABLE_ELEVATION = WATER_TABLE_ELEVATION(s);
    a.AMBIENT_WATER_HEAD = AMBIENT_WATER_HEAD(s);
    return a;
}

void BCF4_UPDATE_SATURATION(SharedData& s, Bcf4Package& p, CellElevations elevations) {
    View<float> top = s.TOP(), bottom = s.BOTTOM();
    // The flow package's own elevations: each layer at its slabs.
    std::vector<int> top_slabs, bottom_slabs;
    // Entry k - 1 belongs to layer k and is -1 where the layer has no slab. The transport
    // elevations have a slab for every layer, so for them both lists stay empty.
    if (elevations == CellElevations::Flow) {
        for (int k = 1; k <= s.NLAY; ++k) {
            top_slabs.push_back(BCF4_TOP_SLAB(s, k));
            bottom_slabs.push_back(BCF4_BOTTOM_SLAB(s, k));
        }
    }
    if (elevations == CellElevations::Transport) {
        // This test has to come before the transport views are taken, as their arrays are not
        // there to be viewed until the transport input has reserved them.
        if (s.TRANSPORT_ARRAYS_RESERVED == 0) {
            fio::check_write(fio::write(s.LIST_UNIT, "(1X,/1X,'THE SATURATION UPDATE NEEDS THE CELL ELEVATIONS OF ',"
                                                     "'THE TRANSPORT INPUT -- STOPPING')"));
            stop_run(EXIT_INPUT_ERROR, "transport elevations missing");
        }
        top = s.TRANSPORT_TOP();
        bottom = s.TRANSPORT_BOTTOM();
    }
    // The overload that does the work takes plain arrays. Of LAYCON it gets the first NLAY entries
    // only, and STORAGE_PRIMARY_BASE is empty unless the soil code is above 10.
    BCF4_UPDATE_SATURATION(s.SATURATION(), s.HNEW(), top, bottom, p.soil_arrays(s), p.air_phase(s),
                           s.STORAGE_PRIMARY(), s.STORAGE_SECONDARY(), p.STORAGE_PRIMARY_BASE(s), s.NROW, s.NCOL,
                           s.NLAY, std::span<const int>(s.LAYCON.data(), static_cast<std::size_t>(s.NLAY)), s.IBOUND(),
                           s.ISS, p.MAX_SATURATION_CHANGE, top_slabs, bottom_slabs);
}

void bcf4_step_state(SharedData& s, Bcf4Package&, StepState& state) {
    // The condition mirrors the case in which the saturation update rewrites the primary storage:
    // an air-phase code, above 10, in a transient period. Otherwise the storage stays as read and
    // nothing is added.
    if (s.SOIL_FUNCTION_CODE > 10 && s.ISS == 0) state.add(s.STORAGE_PRIMARY());
}

// Tests the change that the last BCF4_UPDATE_SATURATION stored; called before that update, it
// would judge the previous iteration, or the initial 0.0.
void BCF4_SATURATION_CONVERGENCE(SharedData& s, Bcf4Package& p) {
    const View<float> change = s.ITER_MAX_HEAD_CHANGE();
    const View<std::int32_t> cell = s.ITER_MAX_CHANGE_CELL();
    // The surface domains' change records, where they have them.
    const View<float> olf = s.OLF_NODE_COUNT > 0 ? s.OLF_ITER_MAX_CHANGE() : View<float>();
    const View<std::int32_t> olf_node = s.OLF_NODE_COUNT > 0 ? s.OLF_ITER_MAX_CHANGE_NODE() : View<std::int32_t>();
    const View<float> chf = s.MXCHN > 0 ? s.CHF_ITER_MAX_CHANGE() : View<float>();
    const View<std::int32_t> chf_node = s.MXCHN > 0 ? s.CHF_ITER_MAX_CHANGE_NODE() : View<std::int32_t>();
    // A domain that is absent passes empty spans together with its count of 0, so the counts tell
    // the receiver which records it may read.
    BCF4_SATURATION_CONVERGENCE(std::span<const float>(change.data(), change.size()),
                                std::span<const std::int32_t>(cell.data(), cell.size()), s.KITER, s.MXITER,
                                s.LIST_UNIT, s.CONVERGED_FLAG, p.MAX_SATURATION_CHANGE,
                                std::span<const float>(olf.data(), olf.size()),
                                std::span<const std::int32_t>(olf_node.data(), olf_node.size()),
                                std::span<const float>(chf.data(), chf.size()),
                                std::span<const std::int32_t>(chf_node.data(), chf_node.size()), s.MXCHN,
                                s.OLF_NODE_COUNT, s.HCLOSE);
}

}  // namespace pelorin

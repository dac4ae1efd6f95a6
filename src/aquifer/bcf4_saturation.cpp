/*
 * Turns the latest heads into cell saturations and judges whether those saturations have come to
 * rest. BCF4_UPDATE_SATURATION clears the change measure, walks the layers while counting soil
 * slabs, and has BCF4_LAYER_SATURATION fill each eligible layer cell by cell, through
 * soil_function_saturation or the pseudo-soil function. In transient air-phase runs it then
 * rebuilds the primary storage from the same heads. The largest change gathered on the way is what
 * saturation_convergence_reached weighs later, so the update has to run first. Tabular cells share
 * one set of work arrays, refilled for each cell.
 */
#include "aquifer/bcf4_saturation.hpp"

#include <algorithm>
#include <cmath>

#include "aquifer/soil_functions.hpp"

namespace pelorin {
namespace {

// Layer types that carry a bottom, a top and their own soil and secondary
// storage slabs in a variably saturated run.
bool is_soil_layer_type(int laycon) { return laycon == 1 || laycon == 3 || laycon == 4; }

}  // namespace

double soil_function_saturation(double h, float top, float bottom, int k, int soil_slab, int c, int node,
                                int NLAY, int NRC, const SoilFunctionArrays& soil,
                                const AirPhaseConstants& air) {
    const int code = soil.SOIL_FUNCTION_CODE;
    // With top 10 and bottom 6 the reference elevation is 10 in layer 1 and 8 in a deeper layer.
    const float z = (k == 1) ? top : (top + bottom) * 0.5f;
    float hw = 0.0f;
    // The water table is indexed by plane position c, so one elevation serves a whole column of
    // cells, while the ambient head is indexed by global node. Codes up to 10 pass a water head of
    // 0.
    if (code > 10) hw = (air.INITW == 0) ? air.WATER_TABLE_ELEVATION(c) : air.AMBIENT_WATER_HEAD(node);
    double S = 0.0;
    if (is_tabular_soil_code(code)) {
        // The copy must come before the evaluation, because the work arrays still hold the table
        // of whichever cell was handled last. The three parametric arguments are passed as 0 here,
        // as the tabular codes bring a curve instead.
        copy_cell_soil_table(soil, NLAY, NRC, soil_slab, c);
        SATFUN_VG_SATURATION(h, S, 0.0f, 0.0f, 0.0f, z, hw, code, air.RHOAP, air.RHOWP, air.ATMGP, air.GRAV,
                             soil.SOIL_TABLE_WORK_HEAD.data(), soil.SOIL_TABLE_WORK_SAT.data(),
                             soil.SOIL_TABLE_SIZE);
    } else {
        // Slabs and positions count from 1: with NRC 12, slab 2 and c 5 this gives element 17.
        const int at = (soil_slab - 1) * NRC + c;
        SATFUN_VG_SATURATION(h, S, soil.SOIL_ALPHA(at), soil.SOIL_BETA(at), soil.SOIL_RESIDUAL_SAT(at), z, hw, code,
                             air.RHOAP, air.RHOWP, air.ATMGP, air.GRAV, nullptr, nullptr, 0);
    }
    return S;
}

// Writes through the views although soil is const, so the previous cell's table is lost.
// Evaluations of different cells that share these arrays therefore have to run one after another.
void copy_cell_soil_table(const SoilFunctionArrays& soil, int NLAY, int NRC, int soil_slab, int c) {
    const int size = soil.SOIL_TABLE_SIZE;
    const View<float>* work[3] = {&soil.SOIL_TABLE_WORK_HEAD, &soil.SOIL_TABLE_WORK_SAT, &soil.SOIL_TABLE_WORK_KR};
    for (int q = 0; q < 3; ++q) {
        // The slab stride is NLAY, even when fewer layers own a soil slab. With size 3, NLAY 2 and
        // NRC 4, plane q 1, entry p 2, slab 2 and c 3 lead to ((3 + 2 - 1)*2 + 1)*4 + 3 = 39.
        for (int p = 1; p <= size; ++p) {
            (*work[q])(p) = soil.SOIL_TABLE(((q * size + p - 1) * NLAY + soil_slab - 1) * NRC + c);
        }
    }
}

void BCF4_LAYER_SATURATION(int k, int soil_slab, DoubleView SATURATION, DoubleView HNEW,
                           View<std::int32_t> IBOUND, int NCOL, int NROW, int NLAY,
                           std::span<const int> LAYCON, View<float> top, int top_slab,
                           View<float> bottom, int bottom_slab, const SoilFunctionArrays& soil,
                           const AirPhaseConstants& air, double& max_change) {
    const int NRC = NCOL * NROW;
    const bool pseudo_soil = soil.SOIL_FUNCTION_CODE <= 0 || LAYCON[k - 1] == 4;
    for (int i = 1; i <= NROW; ++i) {
        for (int j = 1; j <= NCOL; ++j) {
            const int c = (i - 1) * NCOL + j;
            // The node follows the layer number, but elevations follow their slab. With NRC 100
            // and c 7, layer 3 is node 207, while top slab 2 is element 107.
            const int node = (k - 1) * NRC + c;
            if (IBOUND(node) == 0) continue;
            const float t = top((top_slab - 1) * NRC + c);
            const float b = bottom((bottom_slab - 1) * NRC + c);
            const double h = HNEW(node);
            if (pseudo_soil) {
                double S = 0.0;
                SATFUN_PSEUDO_SOIL_SATURATION(h, S, t, b);
                SATURATION(node) = S;
                continue;
            }
            // The old value has to be read before the store below, or the change would come out as
            // 0.
            const double old = SATURATION(node);
            const double S = soil_function_saturation(h, t, b, k, soil_slab, c, node, NLAY, NRC, soil, air);
            SATURATION(node) = S;
            // The maximum is only raised here, so it accumulates over cells and layers until the
            // caller resets it. A cell going from 0.80 to 0.65 raises a smaller maximum to 0.15.
            max_change = std::max(max_change, std::fabs(old - S));
        }
    }
}

// Each call starts again from STORAGE_PRIMARY_BASE and not from the last STORAGE_PRIMARY, so
// repeated calls do not compound the correction. The base array must therefore stay unchanged
// between calls.
void BCF4_CELL_CENTER_TERMS(DoubleView HNEW, int NLAY, int NCOL, int NROW, View<float> STORAGE_PRIMARY,
                            View<float> STORAGE_SECONDARY, View<float> STORAGE_PRIMARY_BASE,
                            View<float> TOP, View<float> BOTTOM, std::span<const int> LAYCON,
                            const AirPhaseConstants& air) {
    const int NRC = NCOL * NROW;
    const float A = air.RHOWP * air.GRAV;
    const float C = air.RHOAP * air.GRAV;
    const float compressibility_difference = air.COMPWAT - air.COMPAIR;
    int secondary_slab = 0;
    for (int k = 1; k <= NLAY; ++k) {
        const bool owns_secondary = is_soil_layer_type(LAYCON[k - 1]);
        // The count advances before the cells are visited, since slabs start at 1. Layer types 0,
        // 1, 0, 3 give slab 1 to layer 2 and slab 2 to layer 4.
        if (owns_secondary) ++secondary_slab;
        for (int c = 1; c <= NRC; ++c) {
            const int node = (k - 1) * NRC + c;
            const float t = TOP(node);
            const float b = BOTTOM(node);
            const float zc = (t + b) * 0.5f;
            const float thickness = t - b;
            const float secondary_weight =
                owns_secondary ? STORAGE_SECONDARY((secondary_slab - 1) * NRC + c) * A : 0.0f;
            const double h = HNEW(node);
            // The cast makes the whole product 8-byte, although its factors were formed in 4
            // bytes. A layer without secondary storage has weight 0, which leaves the base value
            // as the numerator.
            const double numerator =
                STORAGE_PRIMARY_BASE(node) - static_cast<double>(secondary_weight) * thickness * compressibility_difference;
            // The correction grows with head and with mid-cell elevation. At a mid-elevation of 0
            // the denominator is exactly 1 and the numerator is stored as it is.
            const double denominator =
                1.0 + ((h * A + air.ATMGP) * air.RHOAP / (static_cast<double>(C) * zc + air.ATMGP)) * air.COMPAIR *
                          air.GRAV * zc;
            STORAGE_PRIMARY(node) = static_cast<float>(numerator / denominator);
        }
    }
}

void BCF4_UPDATE_SATURATION(DoubleView SATURATION, DoubleView HNEW, View<float> top, View<float> bottom,
                            const SoilFunctionArrays& soil, const AirPhaseConstants& air,
                            View<float> STORAGE_PRIMARY, View<float> STORAGE_SECONDARY,
                            View<float> STORAGE_PRIMARY_BASE, int NROW, int NCOL, int NLAY,
                            std::span<const int> LAYCON, View<std::int32_t> IBOUND, int ISS,
                            double& MAX_SATURATION_CHANGE, std::span<const int> top_slabs,
                            std::span<const int> bottom_slabs) {
    // The layer routine never lowers this value, so without the reset a large change from an
    // earlier update would hide that the saturations have settled.
    MAX_SATURATION_CHANGE = 0.0;
    int soil_slab = 0;
    for (int k = 1; k <= NLAY; ++k) {
        if (!is_soil_layer_type(LAYCON[k - 1])) continue;
        // Counted before the elevation slabs are tested, because a layer skipped below still
        // occupies its soil slab. Moving the count after that test would shift the soil parameters
        // of the layers that follow.
        ++soil_slab;
        // For layer types 1, 0, 3 without slab lists, layer 3 reads soil slab 2 but elevation slab
        // 3.
        const int kt = top_slabs.empty() ? k : top_slabs[k - 1];
        const int kb = bottom_slabs.empty() ? k : bottom_slabs[k - 1];
        if (kt < 1 || kb < 1) continue;
        BCF4_LAYER_SATURATION(k, soil_slab, SATURATION, HNEW, IBOUND, NCOL, NROW, NLAY, LAYCON, top, kt, bottom, kb,
                              soil, air, MAX_SATURATION_CHANGE);
    }
    // Steady runs and codes up to 10 leave STORAGE_PRIMARY as it stands.
    if (soil.SOIL_FUNCTION_CODE > 10 && ISS == 0) {
        BCF4_CELL_CENTER_TERMS(HNEW, NLAY, NCOL, NROW, STORAGE_PRIMARY, STORAGE_SECONDARY, STORAGE_PRIMARY_BASE, top,
                               bottom, LAYCON, air);
    }
}

bool saturation_convergence_reached(int KITER, int CONVERGED_FLAG, double MAX_SATURATION_CHANGE,
                                    std::span<const float> gw_change, std::span<const float> olf_change,
                                    std::span<const float> chf_change, int MXCHN, int OLF_NODE_COUNT,
                                    float HCLOSE) {
    if (CONVERGED_FLAG == 1 || KITER < 2) return false;
    // Saturations that have stopped changing end the pass only once the
    // heads have too: a cell can sit in a flat part of its retention curve
    // while its head still moves.
    if (static_cast<std::size_t>(KITER) > gw_change.size() || std::fabs(gw_change[KITER - 1]) > HCLOSE)
        return false;
    // A surface domain without a change record of this iteration has not
    // shown that its heads have settled.
    const auto settled = [KITER, HCLOSE](std::span<const float> change) {
        // The size is compared first, so the index stays inside the span: iteration 5 reads
        // change[4] and needs at least five entries.
        return static_cast<std::size_t>(KITER) <= change.size() && std::fabs(change[KITER - 1]) <= HCLOSE;
    };
    // A domain without nodes is not asked, so its change record may be empty.
    if (OLF_NODE_COUNT > 0 && !settled(olf_change)) return false;
    if (MXCHN > 0 && !settled(chf_change)) return false;
    // Both bounds are strict: a change of 5e-12 ends the pass, one of exactly 1e-10 does not.
    return MAX_SATURATION_CHANGE > 1.0e-20 && MAX_SATURATION_CHANGE < 1.0e-10;
}

}  // namespace pelorin

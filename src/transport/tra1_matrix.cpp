// The advection-dispersion assembly of one species, its kept copy between
// iterations, the rescaling of a kept matrix and the right-hand side of
// every inner iteration.
#include "transport/tra1_matrix.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "basic/slots.hpp"
#include "transport/tra1_terms.hpp"
#include "utilities/fortran_io.hpp"
#include "utilities/stop.hpp"

namespace pelorin {

using tra1_terms::NodeGeometry;

namespace {

// Forms the advection-dispersion matrix of one species in the global storage NR_A, keeps a copy
// for later iterations and starts the right-hand side. TRA1_ASSEMBLE zeroes NR_A, adds dispersion
// and then advection, applies the time weight and saves the result; later passes restore it and
// rescale it if the weight has changed. weight_in_hand goes with NR_A and tells TRA1_PREPARE_RHS
// which weight the entries carry, so that call comes after the others. Scratch files and CONC_WORK
// are two stores behind the same calls, chosen by TRA1_MATRIX_IN_FILES.
constexpr float RHS_EXPLICIT_LIMIT = 0.99999f;

void warn_explicit_upstream(const SharedData& s) {
    fio::check_write(
        fio::write(s.LIST_UNIT, "(/,10X,'*** WARNING! EXPLICIT TYPE FULLY UPSTREAM SCHEMES ARE QUITE USELESS ***')"));
}

// The explicit limit of one node with the rate S' (|IACLVL| <= 1: the
// warning, IACLVL 0 and the limit scaled by the water content `held`).
void lower_explicit_limit(const SharedData& s, TransportPackage& p, TransportMatrixState& st, double rate,
                          double held) {
    // The value on entry is kept because the branch below may already have set IACLVL to 0 when
    // the last line tests it.
    const int entry = p.IACLVL;
    double limit = 1.0e20;
    if (std::abs(rate) > 1.0e-20) {
        if (std::abs(p.IACLVL) <= 1) {
            // With rate 0.01 and held 0.15 the limit is 7.5, against 50 in the other branch.
            // IACLVL 0 still passes the test, so the nodes that follow use the scaled form too.
            limit = 0.5 * held / rate;
            warn_explicit_upstream(s);
            p.IACLVL = 0;
        } else {
            limit = 0.5 / rate;
        }
    }
    // The smallest limit of the nodes visited so far governs the step. A node with almost no rate
    // brings 1e20 and so changes nothing.
    st.DISPERSION_DT_LIMIT = std::min(st.DISPERSION_DT_LIMIT, limit);
    // An IACLVL of 1 drops to 0 even at a node without a rate, where no warning is printed.
    if (entry == 1) p.IACLVL = 0;
}

// Coefficients of phases that IEQPART leaves out keep the defaults of SpeciesDiffusion. Above soil
// function code 10 the air-water coefficient is inverted, and the NAPL coefficient comes from KNG
// instead of KNW.
SpeciesDiffusion species_diffusion(SharedData& s, const TransportPackage& p, int species) {
    SpeciesDiffusion d;
    d.Da = p.DIFFUSION(s)(species);
    const bool air = s.SOIL_FUNCTION_CODE > 10;
    if (p.IEQPART >= 1) {
        d.Di = p.DIFFUSION_INACTIVE(s)(species);
        const double kgw = p.KGW(s)(species);
        d.Kp = air ? 1.0 / kgw : kgw;
    }
    if (p.IEQPART == 2) {
        d.Dn = p.DIFFUSION_NAPL(s)(species);
        d.Kn = air ? p.KNG(s)(species) : p.KNW(s)(species);
    }
    return d;
}

void subsurface_dispersion(SharedData& s, TransportPackage& p, TransportMatrixState& st, int species) {
    const NodeGeometry g(s);
    const SpeciesDiffusion d = species_diffusion(s, p, species);
    View<float> radius = s.NODE_RADIUS(), porosity = p.POROSITY(s);
    DoubleView saturation = s.SATURATION();
    const CourantNumbers& cr = st.COURANT_RATE;
    for (int k = 1; k <= g.nlay; ++k)
        for (int i = 1; i <= g.nrow; ++i)
            for (int j = 1; j <= g.ncol; ++j) {
                const int n = g.cell(k, i, j);
                if (!g.active(n)) continue;
                // The width across a radial column is the circumference at its outer face.
                if (s.AXISYMMETRIC_FLAG == 1)
                    g.delc_at(j, i) = tra1_terms::TWO_PI * (0.5f * g.delr(j, i) + radius(j));
                const float b = g.thickness(n);
                // The floor of 1e-20 keeps the division by S in the rate below finite in a dry
                // cell.
                const double S = std::min(1.0, std::max(1.0e-20, saturation.get(n)));
                TRA1_DISPERSION_3D(s, p, n, b, S, d);
                // From a weight of 0.5 on, the scheme has no explicit stability limit, so the rate
                // is not needed.
                if (st.TIME_WEIGHT >= 0.5f) continue;
                const double dx = g.delr(j, i), dy = g.delc(j, i), phi = porosity(n);
                const TransportPackage::FaceDispersion& D = p.last_dispersion;
                // last_dispersion is read right after the dispersion call for this cell, before
                // the next cell replaces it. With D.x 2, dx 10, S 0.5 and porosity 0.4 the x part
                // is 0.02 / 0.2 = 0.1, which alone gives a limit of 0.5 / 0.1 = 5.
                const double rate = (D.x / (dx * dx) + D.y / (dy * dy) + D.z / (static_cast<double>(b) * b)) / S / phi +
                                    cr.grid_x + cr.grid_y + cr.grid_z;
                lower_explicit_limit(s, p, st, rate, S * phi);
            }
}

void overland_dispersion(SharedData& s, TransportPackage& p, TransportMatrixState& st, int species) {
    const NodeGeometry g(s);
    const double Dm = p.DIFFUSION(s)(species);
    View<float> radius = s.NODE_RADIUS();
    const CourantNumbers& cr = st.COURANT_RATE;
    for (int i = 1; i <= g.nrow; ++i)
        for (int j = 1; j <= g.ncol; ++j) {
            // Overland nodes follow the Ns subsurface nodes in the global order; a is the position
            // within the layer, m the global node.
            const int a = (i - 1) * g.ncol + j, m = g.Ns + a;
            if (!g.active(m)) continue;
            if (s.AXISYMMETRIC_FLAG == 1) g.delc_at(j, i) = tra1_terms::TWO_PI * (0.5f * g.delr(j, i) + radius(j));
            const double depth = g.depth(a);
            // A dry node gets no dispersion and sets no limit.
            if (depth < 1.0e-20) continue;
            // The uppermost active cell below, else the bottom cell (which then forms no exchange).
            int c = g.first_active_cell(a);
            if (c == 0) c = (g.nlay - 1) * g.per_layer + a;
            // Distance between the centre of the cell and the middle of the water: thickness 2 and
            // depth 0.1 give 1.05.
            const float e = 0.5f * g.thickness(c) + 0.5f * static_cast<float>(depth);
            TRA1_DISPERSION_2D(s, p, a, static_cast<float>(depth), c, e, Dm);
            if (st.TIME_WEIGHT >= 0.5f) continue;
            const double dx = g.delr(j, i), dy = g.delc(j, i);
            const TransportPackage::FaceDispersion& D = p.last_dispersion;
            // Unlike the subsurface rate, this one has no division by saturation or porosity,
            // hence the water content of 1.0 handed on below.
            const double rate = D.x / (dx * dx) + D.y / (dy * dy) + D.z / (static_cast<double>(e) * e) + cr.olf_x +
                                cr.olf_y + cr.olf_vertical;
            lower_explicit_limit(s, p, st, rate, 1.0);
        }
}

// The lower-face flows of the cells with the bottom-face flows of the
// fractured-well bores added, on a copy: every assembly of the step starts
// from the flows of the flow model.
std::vector<float> lower_face_flows(SharedData& s, const TransportNetworks& nets) {
    const tra1_terms::FaceFlows q = tra1_terms::face_flows(s);
    std::vector<float> qz(q.qz.size());
    for (std::size_t c = 1; c <= q.qz.size(); ++c) qz[c - 1] = q.qz(c);
    const int per_layer = s.NCOL * s.NROW;
    for (const FracturedWellFlow& w : nets.fractured_wells) {
        // A bore that ends in layer 1 has no bottom face between two of its layers.
        if (w.LEND < 2) continue;
        // LSTART 2 and LEND 4 add bottom_flow[0] to the face below layer 2 and bottom_flow[1] to
        // that below layer 3. A shorter flow list ends the loop early.
        for (int k = w.LSTART; k <= w.LEND - 1; ++k) {
            const std::size_t at = static_cast<std::size_t>(k - w.LSTART);
            if (at >= w.bottom_flow.size()) break;
            const int c = (k - 1) * per_layer + (w.row - 1) * s.NCOL + w.column;
            qz[static_cast<std::size_t>(c) - 1] += w.bottom_flow[at];
        }
    }
    return qz;
}

// A scratch file that cannot be written or read back: the line on the
// listing and on the console, then the stop.
[[noreturn]] void scratch_file_failed(const SharedData& s) {
    // The result is ignored, since the run stops in any case.
    fio::write(s.LIST_UNIT, "(A)", std::string("Error: in writing the output file"));
    fio::check_write(false);
    stop_run(EXIT_INPUT_ERROR, "Error: in writing the output file");
}

void write_scratch_file(const SharedData& s, int species) {
    const int unit = fio::new_internal_unit();
    if (!fio::open(unit, TRA1_KPLMAT_NAME(species), fio::Form::Framed, fio::Status::Unknown)) scratch_file_failed(s);
    const std::span<const std::byte> bytes(reinterpret_cast<const std::byte*>(s.NR_A.data()),
                                           s.NR_A.size() * sizeof(double));
    const bool ok = fio::write_record(unit, bytes);
    // The unit is closed before the result is tested, so a failed write does not leave it open.
    fio::close(unit);
    if (!ok) scratch_file_failed(s);
}

// The diagonal copy of the in-memory case.
void each_diagonal(SharedData& s, const auto& action) {
    const int N = s.TOTAL_NODE_COUNT;
    for (int n = 1; n <= N; ++n) {
        // NR_IA holds 1-based row starts and the diagonal comes first in its row. With starts 1,
        // 4, 6 the diagonal of row 2 is NR_A[3]; a row whose start equals the next one is empty
        // and is skipped.
        const int first = s.NR_IA[static_cast<std::size_t>(n) - 1];
        if (s.NR_IA[static_cast<std::size_t>(n)] > first) action(n, s.NR_A[static_cast<std::size_t>(first) - 1]);
    }
}

}  // namespace

// Several species pass through the one NR_A in turn, so the off-diagonals of one would be lost to
// the next without a full copy.
bool TRA1_MATRIX_IN_FILES(const SharedData& s) { return s.NSPECI > 1 || s.iunit(slots::LMG) > 0 || s.iunit(slots::PG5) > 0; }

std::string TRA1_KPLMAT_NAME(int species) {
    char digits[16];
    // Species 7 gives KPLMAT.007 and species 1234 gives KPLMAT.1234.
    std::snprintf(digits, sizeof digits, "%03d", species);
    return std::string("KPLMAT.") + digits;
}

void TRA1_SAVE_MATRIX(SharedData& s, TransportPackage& p, int species) {
    if (TRA1_MATRIX_IN_FILES(s)) {
        write_scratch_file(s, species);
        return;
    }
    // CONC_WORK is the store here, so nothing else may write to it until the last restore of this
    // matrix.
    DoubleView work = p.CONC_WORK(s);
    each_diagonal(s, [&work](int n, double& diagonal) { work.set(static_cast<std::size_t>(n), diagonal); });
}

void TRA1_RESTORE_MATRIX(SharedData& s, TransportPackage& p, TransportMatrixState& st, int species) {
    if (TRA1_MATRIX_IN_FILES(s)) {
        const int unit = fio::new_internal_unit();
        if (!fio::open(unit, TRA1_KPLMAT_NAME(species), fio::Form::Framed, fio::Status::Old)) scratch_file_failed(s);
        std::vector<std::byte> record;
        const fio::Io result = fio::read_record(unit, record);
        fio::close(unit);
        // The length must match NR_A exactly before the copy: a longer record would overrun the
        // array, a shorter one leave old entries in it.
        if (result != fio::Io::Ok || record.size() != s.NR_A.size() * sizeof(double)) scratch_file_failed(s);
        std::memcpy(s.NR_A.data(), record.data(), record.size());
    } else {
        DoubleView work = p.CONC_WORK(s);
        each_diagonal(s, [&work](int n, double& diagonal) { diagonal = work.get(static_cast<std::size_t>(n)); });
    }
    // The entries still carry the weight they were kept with. If that differs from TIME_WEIGHT,
    // TRA1_RESCALE_MATRIX has to run before the right-hand side is formed.
    st.weight_in_hand = st.TIME_WEIGHT;
}

void TRA1_RESCALE_MATRIX(SharedData& s, TransportPackage& p, TransportMatrixState& st, int species) {
    // The species' weight must have been recorded before this call: matrix_weight returns 0 for a
    // species it has not met, and the factor divides by it. It is not updated here, so a second
    // call with the old value would scale the matrix again.
    const float kept = st.matrix_weight(species);
    if (std::abs(st.TIME_WEIGHT - kept) <= 1.0e-6f) return;
    const double factor = static_cast<double>(st.TIME_WEIGHT) / kept;
    // Kept weight 0.5 and new weight 1.0 double the entries. The kept copy takes the same factor,
    // so that the next restore brings back entries of the new weight.
    for (double& a : s.NR_A) a *= factor;
    if (TRA1_MATRIX_IN_FILES(s)) {
        write_scratch_file(s, species);
    } else {
        DoubleView work = p.CONC_WORK(s);
        for (int n = 1; n <= s.TOTAL_NODE_COUNT; ++n) work.set(static_cast<std::size_t>(n), work.get(n) * factor);
    }
    st.weight_in_hand = st.TIME_WEIGHT;
}

void TRA1_ASSEMBLE(SharedData& s, TransportPackage& p, TransportMatrixState& st, int species,
                   const TransportNetworks& nets) {
    // The terms are added to what NR_A holds, so it has to start from zero.
    std::fill(s.NR_A.begin(), s.NR_A.end(), 0.0);
    st.DISPERSION_DT_LIMIT = 1.0e20;
    subsurface_dispersion(s, p, st, species);
    if (s.OLF_NODE_COUNT != 0) overland_dispersion(s, p, st, species);
    if (s.MXCHN != 0) TRA1_DISPERSION_CHF(s, p, nets.chf, p.DIFFUSION(s)(species));
    const std::vector<float> qz = lower_face_flows(s, nets);
    TRA1_ADVECTIVE_CONNECTIONS(s, p, species, nets, View<const float>(qz.data(), qz.size()));
    const double theta = st.TIME_WEIGHT;
    // The weight is applied once, after the last connection. Terms added to the diagonal later,
    // such as storage, are not scaled by it.
    for (double& a : s.NR_A) a *= theta;
    // In the cases excluded here no copy exists, so TRA1_RESTORE_MATRIX must not be called for
    // this assembly.
    const bool keep = !(p.NOMATRIX == 1 || p.IACLVL >= 2 ||
                        (p.MXOUTIT == 1 && st.INNER_ITERATION_LIMIT == 1 && s.ISS == 0));
    if (keep) TRA1_SAVE_MATRIX(s, p, species);
    st.weight_in_hand = st.TIME_WEIGHT;
}

void TRA1_PREPARE_RHS(SharedData& s, TransportPackage& p, const TransportMatrixState& st, int species,
                      const TransportNetworks& nets) {
    const int N = s.TOTAL_NODE_COUNT;
    DoubleView rhs = s.NR_RHS();
    for (int n = 1; n <= N; ++n) rhs.set(static_cast<std::size_t>(n), 0.0);
    const float w = st.weight_in_hand;
    // Close to fully implicit the explicit share is negligible and the pass over the matrix is
    // skipped.
    if (w <= RHS_EXPLICIT_LIMIT) {
        View<std::int32_t> ibound = s.IBOUND();
        DoubleView old = p.CONC_OLD(s);
        const std::size_t column = static_cast<std::size_t>(species - 1) * N;
        // NR_A already holds w times A, so (1 - w) / w turns it into (1 - w) times A. With w 0.8
        // an entry of 5 is stored as 4, and 0.25 * 4 = 0.2 * 5 = 1. The weight must be above 0,
        // and the diagonal must not yet hold storage terms.
        const double share = (1.0 - static_cast<double>(w)) / w;
        for (int i = 1; i <= N; ++i) {
            if (ibound(i) == 0) continue;
            double sum = 0.0;
            for (int k = s.NR_IA[i - 1]; k < s.NR_IA[i]; ++k) {
                const int j = s.NR_JA[static_cast<std::size_t>(k) - 1];
                // Positions without a valid column and inactive neighbours add nothing.
                if (j < 1 || ibound(j) == 0) continue;
                sum += share * s.NR_A[static_cast<std::size_t>(k) - 1] * old.get(column + j);
            }
            // The explicit share moves to the right-hand side, hence the minus sign.
            rhs.set(static_cast<std::size_t>(i), rhs.get(i) - sum);
        }
    }
    // Both explicit corrections follow the zeroing above, which would wipe them out, and are
    // called whatever the weight.
    if (p.ICROSS == 1) TRA1_CROSS_DISPERSION(s, p, species, w);
    if (p.IACLVL <= -2) TRA1_TVD_EXPLICIT_RHS(s, p, species, w, nets.chf, nets.wells);
}

}  // namespace pelorin

#pragma once
// A transport system laid out by hand for the tests of the assembly
// helpers: the grid, overland, channel and well nodes, the basic arrays and
// every transport array the helpers read, each with storage of its own in
// X (the options set before layout() decide what the views show), the face
// flows for transport and the pattern of the global system.
#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "basic/shared_data.hpp"
#include "newton/global_system.hpp"
#include "overland/olf1_matrix_pattern.hpp"
#include "transport/tra1.hpp"
#include "transport/tra1_assembly.hpp"
#include "transport/tra1_networks.hpp"

namespace pelorin::test {

struct AssemblyModel {
    SharedData s;
    TransportPackage p;

    // ncol x nrow x nlay cells of width 1, thickness 1 (layer k from -k+1
    // down to -k), saturation 1, porosity 1, all active; overland nodes over
    // every column when `overland`; `channel` segments and `well_nodes`
    // multi-node-well nodes after them. Options of s and p may be changed
    // before layout().
    AssemblyModel(int ncol, int nrow, int nlay, bool overland = false, int channel = 0, int well_nodes = 0,
                  int species = 1) {
        s.NCOL = ncol;
        s.NROW = nrow;
        s.NLAY = nlay;
        s.SUBSURFACE_NODE_COUNT = ncol * nrow * nlay;
        s.OLF_NODE_COUNT = overland ? ncol * nrow : 0;
        s.MXCHN = channel;
        s.WL5_NODE_COUNT = well_nodes;
        s.TOTAL_NODE_COUNT = s.SUBSURFACE_NODE_COUNT + s.OLF_NODE_COUNT + channel + well_nodes;
        s.NSPECI = species;
        s.RUN_MODE = 1;
        p.IDCYTP = 1;
    }

    // Reserves and allocates every array; call once the options are set.
    void layout() {
        Workspaces& ws = s.ws;
        const int N = s.TOTAL_NODE_COUNT, cells = s.SUBSURFACE_NODE_COUNT, ns = s.NSPECI, areal = s.NCOL * s.NROW;
        s.HNEW_AT = ws.reserve_x_double(N);
        s.IBOUND_AT = ws.reserve_x(N);
        s.DELR_AT = ws.reserve_x(areal);
        s.DELC_AT = ws.reserve_x(areal);
        s.NODE_RADIUS_AT = ws.reserve_x(s.NCOL);
        s.SATURATION_AT = ws.reserve_x_double(cells);
        s.FACE_FLOW_LENGTH = cells;
        s.FACE_FLOW_CELLS_AT = ws.reserve_x(3 * cells);
        s.FACE_FLOW_OLF_AT = ws.reserve_x(3 * s.OLF_NODE_COUNT);
        s.FACE_FLOW_CHF_AT = ws.reserve_x(3 * s.MXCHN);
        s.OLF_STATIC_BLOCK_AT = ws.reserve_x_double(6 * s.OLF_NODE_COUNT);
        s.NR_RHS_AT = ws.reserve_x_double(N);
        s.TRANSPORT_ARRAYS_RESERVED = 1;
        s.CONC_AT = ws.reserve_x_double(N * ns);
        s.TRANSPORT_TOP_AT = ws.reserve_x(cells);
        s.TRANSPORT_BOTTOM_AT = ws.reserve_x(cells);
        p.CONC_OLD_AT = ws.reserve_x_double(N * ns);
        p.POROSITY_AT = ws.reserve_x(cells);
        p.SORPTION_FACTOR_AT = ws.reserve_x(N * ns);
        p.FREUNDLICH_EXP_LENGTH = N * ns;
        p.FREUNDLICH_EXP_AT = ws.reserve_x(N * ns);
        p.DISP_LONG_AT = ws.reserve_x(N);
        p.DISP_TRANS_AT = ws.reserve_x(N);
        p.DISP_VTRANS_AT = ws.reserve_x(N);
        p.DISP_VLONG_AT = ws.reserve_x(cells);
        // Decay rates per node and species unless IDCYTP is 1.
        p.DECAY_WATER_LD = p.IDCYTP == 1 ? 1 : N;
        p.DECAY_SOIL_LD = p.ILAMWS == 1 ? 0 : p.DECAY_WATER_LD;
        p.DECAY_PHASE_LD = p.ILAMWS == 1 ? 0 : (p.IDCYTP == 1 ? 1 : cells);
        p.DECAY_WATER_AT = ws.reserve_x(N * ns);
        p.DECAY_SOIL_AT = ws.reserve_x(N * ns);
        p.DECAY_INACTIVE_AT = ws.reserve_x(N * ns);
        p.DECAY_NAPL_AT = ws.reserve_x(N * ns);
        p.KGW_AT = ws.reserve_x(ns);
        p.KNW_AT = ws.reserve_x(ns);
        p.KNG_AT = ws.reserve_x(ns);
        p.NAPL_SAT_AT = ws.reserve_x_double(cells);
        // Dual domains: the immobile sorption with storage of its own.
        p.DUAL_RATE_AT = ws.reserve_x(cells * ns);
        p.CONC_IMMOBILE_OLD_AT = ws.reserve_x_double(cells * ns);
        p.CONC_IMMOBILE_AT = ws.reserve_x_double(cells * ns);
        p.POROSITY_IMMOBILE_AT = ws.reserve_x(cells);
        p.MOBILE_FRACTION_AT = ws.reserve_x(cells);
        if (s.IDUAL == 3) {
            p.SORPTION_FACTOR_IMMOBILE_AT = ws.reserve_x(cells * ns);
            p.SORPTION_FACTOR_IMMOBILE_LD = cells;
            p.FREUNDLICH_EXP_IMMOBILE_AT = ws.reserve_x(cells * ns);
            p.FREUNDLICH_EXP_IMMOBILE_LENGTH = cells * ns;
            p.FREUNDLICH_EXP_IMMOBILE_LD = cells;
        } else {
            p.SORPTION_FACTOR_IMMOBILE_AT = p.SORPTION_FACTOR_AT;
            p.SORPTION_FACTOR_IMMOBILE_LD = N;
            p.FREUNDLICH_EXP_IMMOBILE_AT = p.FREUNDLICH_EXP_AT;
            p.FREUNDLICH_EXP_IMMOBILE_LD = N;
        }
        p.PARENT_COUNT_AT = ws.reserve_x(ns);
        p.PARENT_INDEX_AT = ws.reserve_x(ns * ns);
        p.PARENT_FRACTION_AT = ws.reserve_x(ns * ns);
        // What the matrix step and the storage terms read besides.
        p.CONC_WORK_AT = ws.reserve_x_double(N);
        p.POROSITY_OLD_AT = ws.reserve_x(cells);
        p.DIFFUSION_AT = ws.reserve_x(ns);
        p.DIFFUSION_INACTIVE_AT = ws.reserve_x(ns);
        p.DIFFUSION_NAPL_AT = ws.reserve_x(ns);
        p.NAPL_SAT_OLD_AT = ws.reserve_x_double(cells);
        s.HOLD_AT = ws.reserve_x_double(N);
        s.SATURATION_OLD_AT = ws.reserve_x_double(cells);
        s.NTOP = s.NLAY;
        s.STORAGE_SECONDARY_AT = ws.reserve_x(cells);
        p.SDEL1.assign(static_cast<std::size_t>(cells), -1.0e10);
        ws.X.assign(static_cast<std::size_t>(ws.X_NEXT_FREE + 10), 0.0f);

        for (int n = 1; n <= N; ++n) s.IBOUND()(n) = 1;
        for (int a = 1; a <= areal; ++a) s.DELR()(a) = s.DELC()(a) = 1.0f;
        for (int c = 1; c <= cells; ++c) {
            const int k = (c - 1) / areal + 1;
            top(c) = static_cast<float>(1 - k);
            bottom(c) = static_cast<float>(-k);
            s.SATURATION()(c) = 1.0;
            s.SATURATION_OLD()(c) = 1.0;
            p.POROSITY(s)(c) = 1.0f;
            p.POROSITY_OLD(s)(c) = 1.0f;
        }
        for (int k = 1; k <= ns; ++k) p.KGW(s)(k) = 1.0f;
    }

    // ---------------------------------------------------------------- arrays by name
    float& top(int c) { return s.TRANSPORT_TOP()(c); }
    float& bottom(int c) { return s.TRANSPORT_BOTTOM()(c); }
    float& delr(int j, int i = 1) { return s.DELR()((i - 1) * s.NCOL + j); }
    float& delc(int j, int i = 1) { return s.DELC()((i - 1) * s.NCOL + j); }
    std::int32_t& ibound(int n) { return s.IBOUND()(n); }
    // Face flows of cell n (d 0 next column, 1 next row, 2 next layer), of
    // overland node a (d 2 down into the subsurface), of segment g (d 0 next
    // segment, 1 its cell, 2 its overland node).
    float& q(int d, int n) { return s.ws.x_real(s.FACE_FLOW_CELLS_AT + d * s.FACE_FLOW_LENGTH, s.FACE_FLOW_LENGTH)(n); }
    float& qo(int d, int a) { return s.ws.x_real(s.FACE_FLOW_OLF_AT + d * s.OLF_NODE_COUNT, s.OLF_NODE_COUNT)(a); }
    float& qc(int d, int g) { return s.ws.x_real(s.FACE_FLOW_CHF_AT + d * s.MXCHN, s.MXCHN)(g); }
    // The sorption factor of node n and species k, whatever LINR says.
    float& kd(int n, int k) {
        const std::size_t all = static_cast<std::size_t>(s.TOTAL_NODE_COUNT) * s.NSPECI;
        return s.ws.x_real(p.SORPTION_FACTOR_AT, all)(index(n, k));
    }
    void set_head(int n, double h) { s.HNEW()(n) = h; }
    void set_bed(int a, double z) { s.OLF_STATIC_PLANE(1)(a) = z; }
    void set_conc(int n, double c, int species = 1) { s.CONC()(index(n, species)) = c; }
    void set_conc_old(int n, double c, int species = 1) { p.CONC_OLD(s)(index(n, species)) = c; }
    std::size_t index(int n, int species) const {
        return static_cast<std::size_t>(species - 1) * s.TOTAL_NODE_COUNT + n;
    }
    // Every node's dispersivities at once.
    void dispersivities(float aL, float aT, float aV, float aLV) {
        for (int n = 1; n <= s.TOTAL_NODE_COUNT; ++n) {
            p.DISP_LONG(s)(n) = aL;
            p.DISP_TRANS(s)(n) = aT;
            p.DISP_VTRANS(s)(n) = aV;
        }
        for (int c = 1; c <= s.SUBSURFACE_NODE_COUNT; ++c) p.DISP_VLONG(s)(c) = aLV;
    }

    // ---------------------------------------------------------------- the pattern
    // The pattern of the global system: the grid's and, with overland nodes,
    // the overland contributor's pairs, as UTIL_NR_BUILD_STRUCTURE reports
    // them, then the given pairs (channel and well connections, reported in
    // both directions) and the diagonals of the channel and well nodes.
    void build_pattern(const std::vector<std::pair<int, int>>& extra = {}) {
        const int N = s.TOTAL_NODE_COUNT;
        s.NR_IA.assign(static_cast<std::size_t>(N) + 1, 0);
        s.NR_JA.clear();
        auto report = [&](int pass) {
            UTIL_NR_STRUCTURE_GW(s, pass);
            if (s.OLF_NODE_COUNT > 0) OLF1_MATRIX_PATTERN(s, pass);
            View<std::int32_t> ia = one_based(s.NR_IA), ja = one_based(s.NR_JA);
            for (const auto& [a, b] : extra) {
                UTIL_NR_ADD_CONNECTION(a, b, ia, ja, pass);
                UTIL_NR_ADD_CONNECTION(b, a, ia, ja, pass);
            }
            if (pass < 0)
                for (int n = s.SUBSURFACE_NODE_COUNT + s.OLF_NODE_COUNT + 1; n <= N; ++n)
                    UTIL_NR_ADD_CONNECTION(n, n, ia, ja, pass);
        };
        report(-1);
        View<std::int32_t> ia = one_based(s.NR_IA);
        int start = 1;
        for (int k = 1; k <= N; ++k) {
            const int count = ia(k);
            ia(k) = start;
            start += count;
        }
        ia(N + 1) = start;
        s.NR_NNZ = start - 1;
        s.NR_JA.assign(static_cast<std::size_t>(s.NR_NNZ), 0);
        s.NR_A.assign(static_cast<std::size_t>(s.NR_NNZ), 0.0);
        for (int k = 1; k <= N; ++k)
            if (ia(k + 1) > ia(k)) s.NR_JA[ia(k) - 1] = k;
        report(+1);
    }
    // Drops column m from row n, as a pattern without that pair would have it.
    void remove_entry(int n, int m) {
        for (int at = s.NR_IA[n - 1]; at < s.NR_IA[n]; ++at)
            if (s.NR_JA[at - 1] == m) s.NR_JA[at - 1] = 0;
    }
    void clear_system() {
        std::fill(s.NR_A.begin(), s.NR_A.end(), 0.0);
        for (int n = 1; n <= s.TOTAL_NODE_COUNT; ++n) s.NR_RHS()(n) = 0.0;
    }
    // A(n, m), 0 where the pattern holds no such entry.
    double a(int n, int m) const {
        for (int at = s.NR_IA[n - 1]; at < s.NR_IA[n]; ++at)
            if (s.NR_JA[at - 1] == m) return s.NR_A[at - 1];
        return 0.0;
    }
    double rhs(int n) { return s.NR_RHS()(n); }
    // Sum over the rows of column m.
    double column_sum(int m) const {
        double sum = 0.0;
        for (int n = 1; n <= s.TOTAL_NODE_COUNT; ++n) sum += a(n, m);
        return sum;
    }
};

// Channel tables of a small network for the channel families, standing in
// for the channel package: every segment a rectangle of its bottom width,
// flow area w max(0, h - bed), wetted perimeter w, volume length times area.
struct SyntheticChannel {
    int segments = 0, NREACH = 0, MXJUN = 0, MXBRN = 0, NLINKS = 0;
    std::vector<std::int32_t> reach_ends, junction_list, gw_connect, ilinks;
    std::vector<float> junction_flows, qlinks;
    std::vector<double> segprop;   // (segments, 11), segment fastest
    int ICHLNKS = 0;

    SyntheticChannel(int segments, int reaches, int junctions, int branches, int links)
        : segments(segments), NREACH(reaches), MXJUN(junctions), MXBRN(branches), NLINKS(links),
          reach_ends(2 * std::max(1, reaches)), junction_list((branches + 1) * std::max(1, junctions)),
          gw_connect(std::max(1, segments)), ilinks(3 * std::max(1, links)),
          junction_flows(branches * branches * std::max(1, junctions)), qlinks(3 * std::max(1, links)),
          segprop(11 * std::max(1, segments)) {}

    double& prop(int s, int column) { return segprop[(column - 1) * std::max(1, segments) + s - 1]; }
    void reach(int r, int first_node, int last_node) {
        reach_ends[2 * r - 2] = first_node;
        reach_ends[2 * r - 1] = last_node;
    }
    // Junction j with its signed branch nodes.
    void junction(int j, const std::vector<int>& branches) {
        junction_list[(j - 1) * (MXBRN + 1)] = static_cast<int>(branches.size());
        for (std::size_t b = 0; b < branches.size(); ++b) junction_list[(j - 1) * (MXBRN + 1) + b + 1] = branches[b];
    }
    float& junction_flow(int j, int p, int q) { return junction_flows[((j - 1) * MXBRN + (q - 1)) * MXBRN + p - 1]; }
    void link(int l, int a, int b, float flow) {
        ilinks[l - 1] = a;
        ilinks[NLINKS + l - 1] = b;
        qlinks[l - 1] = flow;
    }

    ChannelNetwork network() {
        ChannelNetwork n;
        n.NREACH = NREACH;
        n.MXJUN = MXJUN;
        n.MXBRN = MXBRN;
        n.NLINKS = NLINKS;
        n.ICHLNKS = ICHLNKS;
        n.LDSEG = std::max(1, segments);
        n.REACH_ENDS = {reach_ends.data(), reach_ends.size()};
        n.JUNCTION_LIST = {junction_list.data(), junction_list.size()};
        n.GW_CONNECT = {gw_connect.data(), gw_connect.size()};
        n.ILINKS = {ilinks.data(), ilinks.size()};
        n.JUNCTION_FLOWS = {junction_flows.data(), junction_flows.size()};
        n.QLINKS = {qlinks.data(), qlinks.size()};
        n.SEGPROP = DoubleView(segprop.data(), segprop.size());
        auto w = [this](int s) { return prop(s, ChannelNetwork::BOTTOM_WIDTH); };
        auto depth = [this](int s, double h) { return std::max(0.0, h - prop(s, ChannelNetwork::BED)); };
        n.flow_area = [w, depth](int s, double h) { return w(s) * depth(s, h); };
        n.wetted_perimeter = [w](int s, double) { return w(s); };
        n.segment_volume = [this, w, depth](int s, double h) { return prop(s, ChannelNetwork::LENGTH) * w(s) * depth(s, h); };
        return n;
    }
};

// Well tables of multi-node wells for the well families, standing in for
// the well package: one row of FWEL5 per well (first layer, last layer,
// row, column, bottom, radius, and two values transport does not read).
struct SyntheticWells {
    static constexpr int VALUES = 8;
    std::vector<float> fwel5, qfbcf5;
    std::vector<std::int32_t> lend;
    int nlay = 0;

    SyntheticWells(int wells, int nlay) : fwel5(VALUES * wells), qfbcf5(2 * nlay * wells), lend(wells), nlay(nlay) {}

    void well(int w, int first, int last, int row, int column, float bottom, float radius) {
        float* v = &fwel5[(w - 1) * VALUES];
        v[0] = static_cast<float>(first);
        v[1] = static_cast<float>(last);
        v[2] = static_cast<float>(row);
        v[3] = static_cast<float>(column);
        v[4] = bottom;
        v[5] = radius;
        lend[w - 1] = (w > 1 ? lend[w - 2] : 0) + last - first + 1;
    }
    float& flow(int component, int k, int w) { return qfbcf5[((w - 1) * nlay + (k - 1)) * 2 + component - 1]; }

    MultiNodeWells tables() const {
        MultiNodeWells t;
        t.MXFWEL5 = static_cast<int>(lend.size());
        t.VALUES_PER_WELL = VALUES;
        t.NLAY = nlay;
        t.FWEL5 = {fwel5.data(), fwel5.size()};
        t.LENDFWL5 = {lend.data(), lend.size()};
        t.QFBCF5 = {qfbcf5.data(), qfbcf5.size()};
        return t;
    }
};

}  // namespace pelorin::test

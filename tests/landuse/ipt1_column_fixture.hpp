#pragma once
// A small grid laid out in memory for the interception package's step,
// column rule, global-system terms and budgets: NCOL x NROW columns of NLAY
// pseudo-soil cells (layer type 4), each layer 1 thick from 10 down, unit
// cell widths, every node active; the package's arrays reserved in X by its
// own reservation, with every column taking part. The global system, when
// asked for, holds the column pattern: every cell row the diagonal, the
// cell above and the cell below; with overland nodes, the overland row the
// diagonal and its layer-1 cell, and the layer-1 cell row that node last.
#include <cstdint>
#include <vector>

#include "basic/shared_data.hpp"
#include "boundaries/rsf4.hpp"
#include "landuse/ipt1.hpp"

namespace pelorin::test {

struct IptColumnModel {
    SharedData s;
    InterceptionPackage p;
    RechargePackage rch;   // its RECH takes the throughfall
    int nrc = 0;

    IptColumnModel(int ncol, int nrow, int nlay, int indins, int indetr, bool overland = false, int ievapos = 0) {
        s.NCOL = ncol;
        s.NROW = nrow;
        s.NLAY = nlay;
        nrc = ncol * nrow;
        s.SUBSURFACE_NODE_COUNT = nrc * nlay;
        s.OLF_NODE_COUNT = overland ? nrc : 0;
        s.TOTAL_NODE_COUNT = s.SUBSURFACE_NODE_COUNT + s.OLF_NODE_COUNT;
        s.NTOP = s.NBOT = nlay;
        s.DELT = 1.0;
        for (int k = 1; k <= nlay; ++k) s.LAYCON[static_cast<std::size_t>(k - 1)] = 4;
        Workspaces& ws = s.ws;
        s.HNEW_AT = ws.reserve_x_double(s.TOTAL_NODE_COUNT);
        s.IBOUND_AT = ws.reserve_x(s.TOTAL_NODE_COUNT);
        s.DELR_AT = ws.reserve_x(nrc);
        s.DELC_AT = ws.reserve_x(nrc);
        s.BUFF_AT = ws.reserve_x(s.SUBSURFACE_NODE_COUNT);
        s.TOP_AT = ws.reserve_x(s.SUBSURFACE_NODE_COUNT);
        s.BOTTOM_AT = ws.reserve_x(s.SUBSURFACE_NODE_COUNT);
        s.SATURATION_FLAG = 1;
        s.SATURATION_AT = ws.reserve_x_double(s.SUBSURFACE_NODE_COUNT);
        s.NR_RHS_AT = ws.reserve_x_double(s.TOTAL_NODE_COUNT);
        rch.RECH_AT = ws.reserve_x(nrc);
        p.INDINS = indins;
        p.INDETR = indetr;
        p.IEVAPOS = ievapos;
        p.ITC3EP = 1;
        ipt1_reserve_arrays(s, p);
        ws.X.assign(static_cast<std::size_t>(ws.X_NEXT_FREE + 10), 0.0f);
        p.defined = true;
        p.IBNDIPT.assign(static_cast<std::size_t>(nrc), 1);
        for (int c = 1; c <= nrc; ++c) {
            s.DELR()(c) = 1.0f;
            s.DELC()(c) = 1.0f;
        }
        for (int n = 1; n <= s.TOTAL_NODE_COUNT; ++n) s.IBOUND()(n) = 1;
        for (int k = 1; k <= nlay; ++k)
            for (int c = 1; c <= nrc; ++c) {
                const int n = cell(k, c);
                s.TOP()(n) = 11.0f - static_cast<float>(k);
                s.BOTTOM()(n) = 10.0f - static_cast<float>(k);
                s.SATURATION()(n) = 1.0;
                s.HNEW()(n) = 20.0;
            }
    }

    int cell(int k, int c) const { return (k - 1) * nrc + c; }
    int overland_node(int c) const { return s.SUBSURFACE_NODE_COUNT + c; }

    // Every cell array of the package set to one value (per layer).
    void set_layers(View<float> array, const std::vector<float>& per_layer) {
        for (int k = 1; k <= s.NLAY; ++k)
            for (int c = 1; c <= nrc; ++c) array(cell(k, c)) = per_layer[static_cast<std::size_t>(k - 1)];
    }
    void set_columns(View<float> array, float value) {
        for (int c = 1; c <= nrc; ++c) array(c) = value;
    }

    // The column pattern of the global system (one column: nrc must be 1).
    void build_column_pattern() {
        const int nlay = s.NLAY;
        std::vector<std::vector<int>> rows(static_cast<std::size_t>(s.TOTAL_NODE_COUNT));
        for (int k = 1; k <= nlay; ++k) {
            std::vector<int>& r = rows[static_cast<std::size_t>(k - 1)];
            r.push_back(k);
            if (k > 1) r.push_back(k - 1);
            if (k < nlay) r.push_back(k + 1);
        }
        if (s.OLF_NODE_COUNT > 0) {
            const int o = overland_node(1);
            rows[static_cast<std::size_t>(o - 1)] = {o, 1};
            rows[0].push_back(o);
        }
        s.NR_IA.assign(1, 1);
        s.NR_JA.clear();
        for (const auto& r : rows) {
            for (int j : r) s.NR_JA.push_back(j);
            s.NR_IA.push_back(static_cast<std::int32_t>(s.NR_JA.size()) + 1);
        }
        s.NR_NNZ = static_cast<int>(s.NR_JA.size());
        s.NR_A.assign(s.NR_JA.size(), 0.0);
    }
    // The value of entry (i, j) of the global system; 0 when it has none.
    double entry(int i, int j) const {
        for (int q = s.NR_IA[static_cast<std::size_t>(i - 1)]; q < s.NR_IA[static_cast<std::size_t>(i)]; ++q)
            if (s.NR_JA[static_cast<std::size_t>(q - 1)] == j) return s.NR_A[static_cast<std::size_t>(q - 1)];
        return 0.0;
    }
};

}  // namespace pelorin::test

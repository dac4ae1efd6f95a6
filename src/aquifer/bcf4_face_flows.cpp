// Flows through the right, front and lower face of every cell, for the
// cell-by-cell records, the nodal flux balance, the zone-to-zone flows and
// the transport of solutes. A face flow is positive from the cell into its
// neighbour in the next column, row or layer.
#include <span>

#include "aquifer/bcf4.hpp"
#include "aquifer/bcf4_terms.hpp"
#include "basic/budget.hpp"
#include "utilities/budget_records.hpp"

namespace pelorin {
namespace {

struct Direction {
    const char* label;
    int extent;          // cells of the grid along the direction
    int step;            // node number from a cell to its neighbour
    ZoneFace face;
};

// The face between A and B is left out: with ICHFLG 0 when neither cell is
// active, with ICHFLG not 0 when either is inactive.
bool skipped(const SharedData& s, std::int32_t a, std::int32_t b) {
    return s.ICHFLG == 0 ? (a <= 0 && b <= 0) : (a == 0 || b == 0);
}

}  // namespace

void BCF4_BUDGET_FACE_FLOWS(SharedData& s, Bcf4Package& p, int record_mode, int budget_pass) {
    const bcf4_terms::LayerSlabs slabs(s);
    const int nrc = s.NCOL * s.NROW;
    const int nodes = s.SUBSURFACE_NODE_COUNT;
    View<std::int32_t> ibound = s.IBOUND();
    View<float> buff = s.BUFF(), top = s.TOP();
    DoubleView hnew = s.HNEW();
    const View<float> conductance[3] = {s.COND_ROW(), s.COND_COL(), s.COND_VERT()};
    const Direction directions[3] = {{"FLOW RIGHT FACE ", s.NCOL, 1, ZoneFace::Right},
                                     {"FLOW FRONT FACE ", s.NROW, s.NCOL, ZoneFace::Front},
                                     {"FLOW LOWER FACE ", s.NLAY, nrc, ZoneFace::Vertical}};
    if (s.NDENS >= 1) bcf4_terms::check_density_data(s);
    for (int d = 0; d < 3; ++d) {
        const Direction& dir = directions[d];
        for (int n = 1; n <= nodes; ++n) buff(n) = 0.0f;
        for (int k = 1; k <= s.NLAY; ++k) {
            for (int i = 1; i <= s.NROW; ++i) {
                for (int j = 1; j <= s.NCOL; ++j) {
                    const int position[3] = {j, i, k};
                    if (position[d] >= dir.extent) continue;
                    const int na = s.node(k, i, j);
                    const int nb = na + dir.step;
                    if (skipped(s, ibound(na), ibound(nb))) continue;
                    const double c = conductance[d](na);
                    double hb = hnew(nb);
                    if (d == 2) hb = bcf4_terms::lower_cell_head(s, slabs, top, k + 1, (i - 1) * s.NCOL + j, hb);
                    double q = (hnew(na) - hb) * c;
                    if (s.NDENS >= 1) {
                        q += bcf4_terms::buoyancy_flow(s, bcf4_terms::density_cell(s, na),
                                                       bcf4_terms::density_cell(s, nb), c);
                    }
                    buff(na) = static_cast<float>(q);
                    BUDGET_ADD_NODAL_EXCHANGE(s, na, nb, q);
                    BUDGET_ADD_ZONE_PAIR_FLOW(s, na, nb, static_cast<double>(static_cast<float>(q)), dir.face);
                }
            }
        }
        if (s.RUN_MODE == 1) {
            View<float> block = s.ws.x_real(s.FACE_FLOW_CELLS_AT + d * s.FACE_FLOW_LENGTH, s.FACE_FLOW_LENGTH);
            for (int n = 1; n <= nodes; ++n) block(n) = buff(n);
        }
        if (dir.extent <= 1 || budget_pass == 0) continue;
        const std::span<const float> values(buff.data(), buff.size());
        if (record_mode == BCF4_FULL_RECORDS) {
            UBUDSV(s, s.KSTP, s.KPER, dir.label, p.IBCFCB, values, s.NCOL, s.NROW, s.NLAY, s.LIST_UNIT, s.PERTIM,
                   s.TOTIM);
        } else if (record_mode == BCF4_COMPACT_RECORDS) {
            UBDSV1(s.KSTP, s.KPER, dir.label, p.IBCFCB, values, s.NCOL, s.NROW, s.NLAY, s.LIST_UNIT, s.DELT,
                   s.PERTIM, s.TOTIM);
        }
    }
}

void BCF4_BUDGET_FACE_FLOWS(SharedData& s, Bcf4Package& p) {
    BCF4_BUDGET_FACE_FLOWS(s, p, BCF4_NO_RECORD, s.BUDGET_PASS_FLAG);
}

}  // namespace pelorin

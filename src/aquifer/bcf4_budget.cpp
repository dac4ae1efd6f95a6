// Budget of the flow package: the storage released by every active cell
// over the time step and the flows of the constant-head cells, as budget
// terms, cell-by-cell records or listing, nodal flux balance, zone sums and
// transport flows. A rate is positive when it brings water into the flow
// system (water released from storage, water leaving a constant-head cell).
#include <cmath>
#include <span>

#include "aquifer/bcf4.hpp"
#include "aquifer/bcf4_terms.hpp"
#include "aquifer/tmp1.hpp"
#include "basic/budget.hpp"
#include "utilities/budget_records.hpp"
#include "utilities/fortran_io.hpp"

namespace pelorin {
namespace {

using bcf4_terms::LayerSlabs;

constexpr const char* STORAGE_LABEL = "         STORAGE";
constexpr const char* CONSTANT_HEAD_LABEL = "   CONSTANT HEAD";

std::span<const float> all_cells(View<float> v, const SharedData& s) {
    return {v.data(), static_cast<std::size_t>(s.SUBSURFACE_NODE_COUNT)};
}

// Volume released from storage by active cell (j, i, k) over the step, by
// the storage form of its layer (the formulation's, at the converged heads).
double released_volume(SharedData& s, const Bcf4Package& p, const LayerSlabs& slabs, int k, int c) {
    const int nrc = s.NCOL * s.NROW;
    const int n = (k - 1) * nrc + c;
    const double h = s.HNEW()(n), ho = s.HOLD()(n);
    const double s1 = s.STORAGE_PRIMARY()(n);
    const int type = s.LAYCON[k - 1];
    const int slab = slabs.secondary[k];
    if (s.LAYAVG[k - 1] == 40 && type != 0) {
        const double S = s.SATURATION()(n), So = s.SATURATION_OLD()(n);
        const double b = std::fabs(s.TOP()((k - 1) * nrc + c) - s.BOTTOM()((k - 1) * nrc + c));
        const double s2 = s.STORAGE_SECONDARY()((slab - 1) * nrc + c);
        double v = -(s2 * (S - So) * b) - s1 * S * (h - ho);
        // The water that the step's change of the storage coefficients took
        // into storage in the cell equations.
        if (p.time_varying != nullptr) TMP1_BUDGET_STORAGE_CHANGE(s, *p.time_varying, n, v);
        return v;
    }
    if (s.LAYAVG[k - 1] != 40 && bcf4_type_in(type, {2, 3, 4})) {
        const double t = s.TOP()((slab - 1) * nrc + c);
        const double s2 = s.STORAGE_SECONDARY()((slab - 1) * nrc + c);
        const double s_old = ho > t ? s1 : s2;
        const double s_new = h > t ? s1 : s2;
        return s_old * (ho - t) + s_new * t - s_new * h;
    }
    return ho * s1 - h * s1;
}

// The storage term and its record; sums of released and stored volumes.
void storage_budget(SharedData& s, Bcf4Package& p, int record_mode) {
    double released = 0.0, stored = 0.0;
    if (s.ISS == 0) {
        const LayerSlabs slabs(s);
        View<std::int32_t> ibound = s.IBOUND();
        View<float> buff = s.BUFF();
        const int nrc = s.NCOL * s.NROW;
        if (record_mode != BCF4_NO_RECORD) {
            for (int n = 1; n <= s.SUBSURFACE_NODE_COUNT; ++n) buff(n) = 0.0f;
        }
        for (int k = 1; k <= s.NLAY; ++k) {
            for (int c = 1; c <= nrc; ++c) {
                const int n = (k - 1) * nrc + c;
                if (ibound(n) <= 0) continue;
                const double v = released_volume(s, p, slabs, k, c);
                const double q = v / s.DELT;
                if (record_mode != BCF4_NO_RECORD) buff(n) = static_cast<float>(q);
                BUDGET_ADD_NODE_FLOW(s, n, q);
                if (v < 0.0) stored -= v;
                if (v > 0.0) released += v;
            }
        }
        if (record_mode == BCF4_FULL_RECORDS) {
            UBUDSV(s, s.KSTP, s.KPER, STORAGE_LABEL, p.IBCFCB, all_cells(buff, s), s.NCOL, s.NROW, s.NLAY, s.LIST_UNIT,
                   s.PERTIM, s.TOTIM);
        } else if (record_mode == BCF4_COMPACT_RECORDS) {
            UBDSV1(s.KSTP, s.KPER, STORAGE_LABEL, p.IBCFCB, all_cells(buff, s), s.NCOL, s.NROW, s.NLAY, s.LIST_UNIT,
                   s.DELT, s.PERTIM, s.TOTIM);
        }
    }
    const float rate_in = s.ISS == 0 ? static_cast<float>(released / s.DELT) : 0.0f;
    const float rate_out = s.ISS == 0 ? static_cast<float>(stored / s.DELT) : 0.0f;
    BUDGET_ADD_TERM_VOLUMES(s, STORAGE_LABEL, rate_in, rate_out, released, stored);
}

// Listing of the constant-head rates: a header before the first cell line.
class ConstantHeadListing {
public:
    explicit ConstantHeadListing(const SharedData& s) : s_(s) {}
    void cell(int k, int i, int j, double rate) {
        if (!header_written_) {
            fio::check_write(fio::write(s_.LIST_UNIT, "(1X,/1X,A,'   PERIOD',I8,'   STEP',I8)",
                                        std::string(CONSTANT_HEAD_LABEL), s_.KPER, s_.KSTP));
            header_written_ = true;
        }
        fio::check_write(
            fio::write(s_.LIST_UNIT, "(1X,'LAYER',I5,'   ROW',I5,'   COL',I5,'   RATE',1PG15.6)", k, i, j, rate));
    }

private:
    const SharedData& s_;
    bool header_written_ = false;
};

}  // namespace

void BCF4_BUDGET_CONSTANT_HEAD(SharedData& s, Bcf4Package& p, int& record_mode, int budget_pass) {
    const LayerSlabs slabs(s);
    const int nrc = s.NCOL * s.NROW;
    View<std::int32_t> ibound = s.IBOUND();
    View<float> buff = s.BUFF(), top = s.TOP();
    View<float> cr = s.COND_ROW(), cc = s.COND_COL(), cv = s.COND_VERT();
    DoubleView hnew = s.HNEW();
    // Transport runs always gather the rates in BUFF.
    const int remembered_mode = record_mode;
    if (s.RUN_MODE != 0 && record_mode == BCF4_NO_RECORD) record_mode = BCF4_FULL_RECORDS;
    // The prescribed-head flows of transport, by global node.
    const View<float> hcn_flow = s.RUN_MODE != 0 ? s.HCN_FLOW() : View<float>();
    if (s.NDENS >= 1) bcf4_terms::check_density_data(s);
    if (record_mode != BCF4_NO_RECORD) {
        for (int n = 1; n <= s.SUBSURFACE_NODE_COUNT; ++n) buff(n) = 0.0f;
    }
    if (budget_pass != 0 && record_mode == BCF4_COMPACT_RECORDS) {
        int count = 0;
        for (int n = 1; n <= s.SUBSURFACE_NODE_COUNT; ++n) count += ibound(n) < 0 ? 1 : 0;
        UBDSV2(s.KSTP, s.KPER, CONSTANT_HEAD_LABEL, p.IBCFCB, s.NCOL, s.NROW, s.NLAY, count, s.LIST_UNIT, s.DELT,
               s.PERTIM, s.TOTIM);
    }
    ConstantHeadListing listing(s);
    double inflow = 0.0, outflow = 0.0;
    for (int k = 1; k <= s.NLAY; ++k) {
        for (int i = 1; i <= s.NROW; ++i) {
            for (int j = 1; j <= s.NCOL; ++j) {
                const int c = (i - 1) * s.NCOL + j;
                const int na = (k - 1) * nrc + c;
                if (ibound(na) >= 0) continue;
                // Left, right, back, front, upper, lower.
                struct Face {
                    bool exists;
                    int nb;
                    float cond;
                };
                const Face faces[6] = {
                    {j > 1, na - 1, j > 1 ? cr(na - 1) : 0.0f},
                    {j < s.NCOL, na + 1, cr(na)},
                    {i > 1, na - s.NCOL, i > 1 ? cc(na - s.NCOL) : 0.0f},
                    {i < s.NROW, na + s.NCOL, cc(na)},
                    {k > 1, na - nrc, k > 1 ? cv(na - nrc) : 0.0f},
                    {k < s.NLAY, na + nrc, cv(na)},
                };
                double rate = 0.0;
                for (int f = 0; f < 6; ++f) {
                    const Face& face = faces[f];
                    if (!face.exists) continue;
                    const std::int32_t b = ibound(face.nb);
                    if (b == 0 || (b < 0 && s.ICHFLG == 0)) continue;
                    double ha = hnew(na), hb = hnew(face.nb);
                    if (f == 4) ha = bcf4_terms::lower_cell_head(s, slabs, top, k, c, ha);
                    if (f == 5) hb = bcf4_terms::lower_cell_head(s, slabs, top, k + 1, c, hb);
                    double x = (ha - hb) * face.cond;
                    if (s.NDENS >= 1) {
                        x += bcf4_terms::buoyancy_flow(s, bcf4_terms::density_cell(s, na),
                                                       bcf4_terms::density_cell(s, face.nb), face.cond);
                    }
                    const float x4 = static_cast<float>(x);
                    // With pipes the flow between two constant-head cells
                    // counts in the cell's total only, never in the rates.
                    const bool rated = b > 0 || !p.pipe_exchange_flows;
                    if (x4 < 0.0f && rated) outflow -= x;
                    if (x4 > 0.0f && rated) inflow += x;
                    if (x4 != 0.0f && (b > 0 || s.ZONE_CH_TO_CH_FLAG > 0)) BUDGET_ADD_ZONE_FLOW(s, na, x);
                    BUDGET_ADD_NODAL_FLOW(s, na, x);
                    rate += x;
                }
                if (p.surface_link_flow) {
                    const double x = -p.surface_link_flow(na);
                    const float x4 = static_cast<float>(x);
                    const bool fixed_node = s.OLF_NODE_COUNT > 0 && ibound(s.SUBSURFACE_NODE_COUNT + c) < 0;
                    if (x4 < 0.0f) outflow -= x;
                    if (x4 > 0.0f) inflow += x;
                    if (x4 != 0.0f && (!fixed_node || s.ZONE_CH_TO_CH_FLAG > 0)) BUDGET_ADD_ZONE_FLOW(s, na, x);
                    BUDGET_ADD_NODAL_FLOW(s, na, x);
                    rate += x;
                }
                // The exchange with every pipe node and multi-node-well node
                // placed in the cell.
                for (const auto* exchange : {&p.pipe_exchange_flows, &p.well_exchange_flows}) {
                    if (!*exchange) continue;
                    for (const double x : (*exchange)(na)) {
                        const float x4 = static_cast<float>(x);
                        if (x4 < 0.0f) outflow -= x;
                        if (x4 > 0.0f) inflow += x;
                        if (x4 != 0.0f) BUDGET_ADD_ZONE_FLOW(s, na, x);
                        BUDGET_ADD_NODAL_FLOW(s, na, x);
                        rate += x;
                    }
                }
                if (record_mode != BCF4_NO_RECORD) buff(na) = static_cast<float>(rate);
                if (budget_pass != 0) {
                    if (p.IBCFCB < 0 && s.ICBCFL != 0) listing.cell(k, i, j, rate);
                    if (record_mode == BCF4_COMPACT_RECORDS) {
                        UTIL_BUDGET_LIST_ENTRY(p.IBCFCB, s.NCOL, s.NROW, j, i, k, static_cast<float>(rate));
                    }
                }
                if (hcn_flow.size() != 0) hcn_flow(static_cast<std::size_t>(na)) = buff(na);
            }
        }
    }
    if (s.RUN_MODE != 0) record_mode = remembered_mode;
    if (budget_pass == 0) return;
    if (record_mode == BCF4_FULL_RECORDS) {
        UBUDSV(s, s.KSTP, s.KPER, CONSTANT_HEAD_LABEL, p.IBCFCB, all_cells(buff, s), s.NCOL, s.NROW, s.NLAY,
               s.LIST_UNIT, s.PERTIM, s.TOTIM);
    }
    BUDGET_ADD_TERM(s, CONSTANT_HEAD_LABEL, inflow, outflow);
}

void BCF4_BUDGET_CONSTANT_HEAD(SharedData& s, Bcf4Package& p) {
    int record_mode = BCF4_NO_RECORD;
    BCF4_BUDGET_CONSTANT_HEAD(s, p, record_mode, s.BUDGET_PASS_FLAG);
}

void BCF4_BUDGET(SharedData& s, Bcf4Package& p) {
    int record_mode = BCF4_NO_RECORD;
    if (s.ICBCFL != 0 && p.IBCFCB > 0) record_mode = s.ICBCFL == 2 ? BCF4_COMPACT_RECORDS : BCF4_FULL_RECORDS;
    storage_budget(s, p, record_mode);
    // With pipes of the conduit process (slot CFP, a mode other than conduit
    // layers alone) the term also books the exchange of every pipe node
    // placed in a constant-head cell: the driver hands the pipe flows over
    // in pipe_exchange_flows. Without pipes the term is the aquifer's alone.
    BCF4_BUDGET_CONSTANT_HEAD(s, p, record_mode, 1);
    // The face flows serve the records, transport, the zone budget and the
    // nodal flux balance: whichever of them is on, the flows are computed,
    // so that saving records changes neither of the other two.
    if (s.RUN_MODE == 1 || record_mode != BCF4_NO_RECORD || s.ZONE_BUDGET_FLAG > 0 || s.NODAL_BALANCE_FLAG > 0) {
        BCF4_BUDGET_FACE_FLOWS(s, p, record_mode, 1);
    }
}

}  // namespace pelorin

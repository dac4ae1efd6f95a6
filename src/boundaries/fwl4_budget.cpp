// Fractured wells: budget entries, records, the flows down the bores and the
// per-layer print.
#include <algorithm>
#include <cmath>
#include <span>
#include <string>

#include "basic/budget.hpp"
#include "boundaries/fwl4.hpp"
#include "boundaries/fwl4_detail.hpp"
#include "boundaries/list_package.hpp"
#include "utilities/budget_records.hpp"

namespace pelorin {

namespace fwl4_budget {

using fwl4::Segment;
using fwl4::Well;

// Works out the water that the bores release, store, exchange with the aquifer and pass between
// layers, and books it in the budget. FWL4_BUDGET runs the storage term, then the well rates, then
// the bore flows; each loops over the wells and adds its flows to the nodal balance and the zones.
// BUFF is one grid shared by all three, so a term that fills it clears it first and writes its
// record before the next begins. FWL4_BUDGET_FLOWS runs the rates alone, and
// FWL4_PRINT_LAYER_FLUXES splits each well's rate over its layers without booking anything.
constexpr const char* STORAGE_LABEL = "     FWL STORAGE";
constexpr const char* RATE_LABEL = " FRACTURED WELLS";
constexpr const char* BORE_LABEL = "FLOW FWL BOT FCE";

// A positive unit saves and a negative one prints, so no step does both, and ICBCFL 0 turns both
// off.
bool save_step(const SharedData& s) { return s.ICBCFL != 0 && s.FWL_CBC_UNIT >= 1; }
bool print_step(const SharedData& s) { return s.ICBCFL != 0 && s.FWL_CBC_UNIT < 0; }

void clear_buffer(SharedData& s) {
    const View<float> buff = s.BUFF();
    std::fill(buff.begin(), buff.end(), 0.0f);
}

void save_buffer(SharedData& s, const char* label) {
    const View<float> buff = s.BUFF();
    UBUDSV(s, s.KSTP, s.KPER, label, s.FWL_CBC_UNIT, std::span<const float>(buff.data(), buff.size()), s.NCOL,
           s.NROW, s.NLAY, s.LIST_UNIT, s.PERTIM, s.TOTIM);
}

// The faded rate as reported: 0 where the rate cell carries no equation.
double reported_rate(SharedData& s, const Well& w) {
    double slope = 0.0;
    int L = 0;
    // The call also sets L to the cell that governs the rate, which is LEND or, with soil
    // functions, LSTART; the slope is not used here.
    const double qs = fwl4::faded_rate(s, w, slope, L);
    return s.IBOUND()(fwl4::node(s, L, w)) > 0 ? qs : 0.0;
}

// Water released by the bores over the step (transient periods, no soil
// functions): released and stored volumes, BUFF on a save step (two wells in
// one cell add up), the nodal balance and the zones.
void storage_term(SharedData& s, double& released, double& stored, bool save) {
    if (save) clear_buffer(s);
    const View<std::int32_t> ib = s.IBOUND();
    const DoubleView hnew = s.HNEW(), hold = s.HOLD();
    const View<float> buff = s.BUFF();
    for (int i = 1; i <= s.FWL_WELL_COUNT; ++i) {
        const Well w = fwl4::well(s, i);
        // The product is formed in single precision and only then widened; computing it in double
        // would change the last digits of the volumes.
        const double area = static_cast<double>(fwl4::PI_SINGLE * w.radius * w.radius);
        for (int k = w.first; k <= w.last; ++k) {
            const std::size_t n = fwl4::node(s, k, w);
            if (ib(n) <= 0) continue;
            const Segment g = fwl4::segment(s, w, k);
            const double e = static_cast<double>(std::fabs(g.top - g.bottom));
            double S = 0.0, S_old = 0.0;
            fwl4::segment_saturations(s, n, g, S, S_old);
            // The first part is water drained as the saturation falls, the second is water
            // released by the bore's specific storage as the head falls. With area 0.5, length 10,
            // storage 0.01, full saturation and a head drop of 2, v is 0.1; over a step of 5 that
            // makes q 0.02.
            const double v = -(S - S_old) * area * e - e * static_cast<double>(w.storage) * area * S * (hnew(n) - hold(n));
            const double q = v / s.DELT;
            if (save) buff(n) = static_cast<float>(static_cast<double>(buff(n)) + q);
            // Released water enters the cell, as the aquifer's own storage.
            BUDGET_ADD_NODAL_FLOW(s, static_cast<int>(n), q);
            // A flow that rounds to zero in single precision is not booked with the zones, though
            // the nodal balance has already received it.
            if (static_cast<float>(q) != 0.0f) BUDGET_ADD_ZONE_FLOW(s, static_cast<int>(n), q);
            // Split segment by segment and not netted: 3 released in one layer and 1 stored in
            // another are reported as 3 and 1, not as 2.
            if (v > 0.0) released += v;
            if (v < 0.0) stored -= v;
        }
    }
    if (save) save_buffer(s, STORAGE_LABEL);
}

// The well rates: the print lines, BUFF, balance, zones and the transport
// column; the record and the entry while `output` is set.
void rate_term(SharedData& s, bool output) {
    const bool save = output && save_step(s);
    const bool print = output && print_step(s);
    // The loop below adds to column 9, so without this reset a repeated pass would count the rates
    // twice. All MXFWEL rows are cleared, including those behind the current well count.
    if (s.RUN_MODE == 1)
        for (int i = 1; i <= s.MXFWEL; ++i) fwl4::list_row(s, i)(9) = 0.0f;
    if (save) clear_buffer(s);
    double rate_in = 0.0, rate_out = 0.0;
    const View<float> buff = s.BUFF();
    for (int i = 1; i <= s.FWL_WELL_COUNT; ++i) {
        const Well w = fwl4::well(s, i);
        const double qs = reported_rate(s, w);
        const std::size_t n = fwl4::node(s, w.last, w);
        if (print)
            write_listing(s,
                          "(1X,'0',A,'   PERIOD',I8,'   STEP',I8,'   WELL',I8,'   LAYER',I5,'   ROW ',I5,'   COL',"
                          "I5,'   RATE',G15.7)",
                          std::string(RATE_LABEL), s.KPER, s.KSTP, i, w.last, w.row, w.column, qs);
        if (save) buff(n) = static_cast<float>(static_cast<double>(buff(n)) + qs);
        BUDGET_ADD_NODAL_FLOW(s, static_cast<int>(n), qs);
        if (s.IBOUND()(n) != 0 && static_cast<float>(qs) != 0.0f) BUDGET_ADD_ZONE_FLOW(s, static_cast<int>(n), qs);
        if (s.RUN_MODE == 1) {
            float& flow = fwl4::list_row(s, i)(9);
            flow = static_cast<float>(static_cast<double>(flow) + qs);
        }
        // Injection and extraction are summed apart, both as positive numbers: rates of 5, -3 and
        // -4 give 5 in and 7 out.
        if (qs > 0.0) rate_in += qs;
        if (qs < 0.0) rate_out -= qs;
    }
    // Without output the pass ends here, after the nodal balance, the zones and, in run mode 1,
    // column 9 have been brought up to date.
    if (!output) return;
    if (save) save_buffer(s, RATE_LABEL);
    BUDGET_ADD_TERM(s, RATE_LABEL, rate_in, rate_out);
}

}  // namespace fwl4_budget

using namespace fwl4_budget;

void FWL4_BUDGET(SharedData& s, FracturedWellPackage& p) {
    const bool save = save_step(s);
    double released = 0.0, stored = 0.0;
    // Both entries in every step, with or without wells: the table is
    // positional and keeps its volumes from step to step.
    if (s.FWL_WELL_COUNT >= 1 && s.ISS == 0 && s.SOIL_FUNCTION_CODE <= 10) storage_term(s, released, stored, save);
    // The term takes rates as well as volumes: 6 released over a step of 3 is passed as rate 2 and
    // volume 6.
    BUDGET_ADD_TERM_VOLUMES(s, STORAGE_LABEL, static_cast<float>(released / s.DELT),
                            static_cast<float>(stored / s.DELT), released, stored);
    rate_term(s, true);
    // The bore flows between layers feed the record, transport, the zone
    // budget and the nodal flux balance: computed whenever one of them is on.
    const bool bore_flows_used = s.RUN_MODE == 1 || save || s.ZONE_BUDGET_FLAG > 0 || s.NODAL_BALANCE_FLAG > 0;
    if (s.FWL_WELL_COUNT >= 1 && bore_flows_used) FWL4_BUDGET_BOTTOM_FACE(s, p, save, true);
}

void FWL4_BUDGET_FLOWS(SharedData& s, FracturedWellPackage& p) {
    (void)p;
    rate_term(s, s.BUDGET_PASS_FLAG != 0);
}

void FWL4_BUDGET_BOTTOM_FACE(SharedData& s, FracturedWellPackage& p, bool save, bool output) {
    // All layers are cleared, so a layer with no bore face below it reads zero and not a flow left
    // from an earlier step.
    if (s.RUN_MODE == 1 && p.bottom_face_reserved)
        for (int i = 1; i <= s.FWL_WELL_COUNT; ++i)
            for (int k = 1; k <= s.NLAY; ++k) p.bottom_face_flow(s, k, i) = 0.0f;
    clear_buffer(s);
    const View<float> buff = s.BUFF();
    const DoubleView h = s.HNEW();
    for (int i = 1; i <= s.FWL_WELL_COUNT; ++i) {
        const Well w = fwl4::well(s, i);
        if (w.last <= 1) continue;
        for (int k = w.first; k < w.last; ++k) {
            const std::size_t n = fwl4::node(s, k, w), m = fwl4::node(s, k + 1, w);
            const double C = static_cast<double>(p.bore_conductance(s, k, i));
            // A positive q runs down the bore from layer k to k + 1: heads of 12 and 10 with a
            // conductance of 0.5 give 1.
            double q = (h(n) - h(m)) * C;
            // In density-coupled runs the buoyancy flow is rounded to single precision before it
            // joins the double-precision sum.
            if (s.NDENS > 0) q += static_cast<double>(static_cast<float>(fwl4::bore_buoyancy(s, w, k, C)));
            buff(n) = static_cast<float>(static_cast<double>(buff(n)) + q);
            BUDGET_ADD_NODAL_EXCHANGE(s, static_cast<int>(n), static_cast<int>(m), q);
            if (s.NLAY > 1)
                BUDGET_ADD_ZONE_PAIR_FLOW(s, static_cast<int>(n), static_cast<int>(m), static_cast<double>(static_cast<float>(q)),
                                          ZoneFace::Vertical);
            if (s.RUN_MODE == 1 && p.bottom_face_reserved) p.bottom_face_flow(s, k, i) = buff(n);
        }
    }
    // The record needs both flags, but BUFF is cleared and refilled on every call, so a caller
    // cannot keep other data in it.
    if (save && output) save_buffer(s, BORE_LABEL);
}

// Finds what each layer gives to a well from a water balance along the bore, working downwards
// from LSTART and closing the balance in LEND.
void FWL4_PRINT_LAYER_FLUXES(SharedData& s, FracturedWellPackage& p) {
    const DoubleView h = s.HNEW();
    for (int i = 1; i <= s.FWL_WELL_COUNT; ++i) {
        const Well w = fwl4::well(s, i);
        const double qs = reported_rate(s, w);
        const std::size_t bottom_cell = fwl4::node(s, w.last, w);
        write_listing(s, "(1X,34X,'FR WELL NO.',5X,'FWEL FLUX',5X,'  HEAD'/1X,32X,45('-'))");
        write_listing(s, "(1X,30X,I10,5X,2F15.7)", i, qs, h(bottom_cell) + static_cast<double>(s.DATUM_ADJUSTMENT));
        std::vector<float> F(static_cast<std::size_t>(std::max(w.last - w.first + 1, 0)), 0.0f);
        float sum = 0.0f;
        if (w.first != w.last && w.last >= 2)
            for (int k = w.first; k < w.last; ++k) {
                const std::size_t n = fwl4::node(s, k, w), m = fwl4::node(s, k + 1, w);
                // On entry `sum` is the flow through the face above layer k, so the difference is
                // what layer k itself adds; adding it back makes `sum` the flow through the face
                // below. Face flows of 3 and 5 give contributions of 3 and 2.
                const float f = static_cast<float>((h(n) - h(m)) * static_cast<double>(p.bore_conductance(s, k, i))) - sum;
                F[static_cast<std::size_t>(k - w.first)] = f;
                sum += f;
            }
        // The deepest layer supplies what the faces do not: for a rate of -8 and a face flow of 5
        // it gives 8 - 5 = 3. A well in one layer gets its whole rate here.
        if (!F.empty()) F.back() = static_cast<float>(-qs) - sum;
        if (p.layer_flux_reserved)
            for (int k = w.first; k <= w.last; ++k) p.layer_flux(s, k, i) = F[static_cast<std::size_t>(k - w.first)];
        write_listing(s, "(1X,/1X,5X,'FLUX CONTRIBUTION OF LAYERS TO PUMPING OF WELL #',I5,' IN ROW',I5,' COLUMN',I5)",
                      i, w.row, w.column);
        write_listing(s, "(1X,6X,'LAYER',5X,'FLUX',10X,'HEAD')");
        // The sign is turned so that the contributions add up to the well's rate: 3, 2 and 3 print
        // as -3, -2 and -3 for a rate of -8. Heads are shifted back by DATUM_ADJUSTMENT to the
        // datum of the input.
        for (int k = w.first; k <= w.last; ++k)
            write_listing(s, "(1X,I10,2G15.7)", k, -F[static_cast<std::size_t>(k - w.first)],
                          h(fwl4::node(s, k, w)) + static_cast<double>(s.DATUM_ADJUSTMENT));
    }
}

}  // namespace pelorin

// The budgets of the interception package: the canopy bucket and the
// complex evapotranspiration of the converged step (see ipt1.hpp).
#include <algorithm>
#include <array>
#include <span>
#include <string_view>
#include <vector>

#include "basic/budget.hpp"
#include "landuse/ipt1.hpp"
#include "utilities/budget_records.hpp"

namespace pelorin {
namespace {

// The six interception entries, in the order of the table; the first four
// also enter the zones.
constexpr int INTERCEPTION_TERMS = 6, ZONE_TERMS = 4;
constexpr std::array<std::string_view, INTERCEPTION_TERMS> INTERCEPTION_LABELS = {
    "INTERCEPT. STOR.", "PRECIPITATION   ", "EVP. CANOPY     ",
    "RECH. TO GROUND ", "TOT PET POSSIBLE", "PET BELOW CANOPY"};
constexpr std::string_view HEIGHT_LABEL = "INTERCEP. HEIGHT";
constexpr std::string_view ET_LABEL = " ET AND EVP FLUX";
constexpr std::string_view EVAPORATION_LABEL = "EVAPORATION FLUX";
constexpr std::string_view TRANSPIRATION_LABEL = "TRANSPIRATN FLUX";

// A record of `layers` layers of NCOL x NROW: compact with ICBCFL 2, else full.
void save_record(SharedData& s, std::string_view label, int unit, std::span<const float> values, int layers) {
    if (s.ICBCFL == 2)
        UBDSV1(s.KSTP, s.KPER, label, unit, values, s.NCOL, s.NROW, layers, s.LIST_UNIT, s.DELT, s.PERTIM, s.TOTIM);
    else
        UBUDSV(s, s.KSTP, s.KPER, label, unit, values, s.NCOL, s.NROW, layers, s.LIST_UNIT, s.PERTIM, s.TOTIM);
}

// In and out volumes of one entry.
struct Volumes {
    double in = 0.0, out = 0.0;
    // A volume counted in when positive, out when negative.
    void add_signed(double v) { (v > 0.0 ? in : out) += v > 0.0 ? v : -v; }
};

}  // namespace

void IPT1_BUDGET_INTERCEPTION(SharedData& s, InterceptionPackage& p, View<float> pet_in_use,
                              RechargePackage& recharge) {
    const std::size_t n = static_cast<std::size_t>(s.NCOL * s.NROW);
    const double delt = s.DELT;
    const View<float> parameter = p.IPT_CANOPY_PARAMETER(s), lai = p.IPT_LAI(s);
    const View<float> old_storage = p.IPT_STORAGE_OLD(s), storage = p.IPT_STORAGE(s);
    const View<float> precipitation = p.IPT_PRECIPITATION(s), below = p.IPT_PET_BELOW_CANOPY(s);
    const View<float> throughfall = recharge.RECH(s);
    const View<float> delr = s.DELR(), delc = s.DELC();

    // The height record is saved whenever its unit is set, the six planes
    // (BUFF2D) whenever theirs is.
    const bool save_planes = s.ICBCFL != 0 && p.IPT_CBC_UNIT > 0;
    const bool save_height = s.ICBCFL != 0 && p.IPT_HEIGHT_UNIT > 0;
    const View<float> height(s.BUFF().data(), n);
    if (save_height) std::fill(height.begin(), height.end(), 0.0f);
    std::vector<float> planes;
    if (save_planes) ipt1_allocate(p, planes, INTERCEPTION_TERMS * n, "BUFF2D", "allocating BUFF2D failed");
    auto plane = [&](int k, std::size_t c) -> float& { return planes[static_cast<std::size_t>(k - 1) * n + c - 1]; };
    // Each column's rates of the first four entries, positive into the model.
    std::vector<std::array<double, ZONE_TERMS>> zone_rates;
    if (s.ZONE_BUDGET_FLAG > 0) zone_rates.assign(n, {});

    std::array<Volumes, ZONE_TERMS> volumes;
    double potential = 0.0, potential_below = 0.0;
    for (std::size_t c = 1; c <= n; ++c) {
        if (p.IBNDIPT[c - 1] == 0) continue;
        // Storage change of the step; none in a steady period.
        float change = 0.0f;
        if (s.ISS == 0) {
            change = storage(c) - old_storage(c);
            if (save_height) height(c) = storage(c) / delc(c) / delr(c);
            if (save_planes) plane(1, c) = static_cast<float>(change / delt);
            volumes[0].add_signed(-static_cast<double>(change));
        }
        // The bucket once more, from the storage of the step start.
        const double P = static_cast<double>(precipitation(c)) * delt;
        const double available = static_cast<double>(old_storage(c)) + P;
        const double capacity = parameter(c) * lai(c);
        const double Q = static_cast<double>(pet_in_use(c)) * delt;
        const double held = std::min(capacity, available);
        const double e = std::min(held, Q);
        const double V = std::max(0.0, available - capacity);
        storage(c) = static_cast<float>(std::max(0.0, held - e));
        throughfall(c) = static_cast<float>(V / delt);
        recharge.mark_written(c, n);
        const double below_volume = static_cast<double>(below(c)) * delt;
        if (save_planes) {
            plane(2, c) = static_cast<float>(P / delt);
            plane(3, c) = static_cast<float>(e / delt);
            plane(4, c) = static_cast<float>(V / delt);
            plane(5, c) = static_cast<float>(Q / delt);
            plane(6, c) = static_cast<float>(static_cast<double>(static_cast<float>(below_volume)) / delt);
        }
        volumes[1].add_signed(P);
        volumes[2].add_signed(-e);
        volumes[3].add_signed(-V);
        potential += Q;
        potential_below += below_volume;
        if (!zone_rates.empty())
            zone_rates[c - 1] = {-static_cast<double>(change) / delt, P / delt, -e / delt, -V / delt};
    }

    if (save_height)
        save_record(s, HEIGHT_LABEL, p.IPT_HEIGHT_UNIT, std::span<const float>(height.data(), n), 1);
    if (save_planes)
        for (int k = 1; k <= INTERCEPTION_TERMS; ++k)
            save_record(s, INTERCEPTION_LABELS[static_cast<std::size_t>(k - 1)], p.IPT_CBC_UNIT,
                        std::span<const float>(&plane(k, 1), n), 1);

    // The zones take the terms at the column's overland node, or at its
    // layer-1 cell without overland flow, with the signs of the table.
    const int zone_node_offset = s.OLF_NODE_COUNT > 0 ? s.SUBSURFACE_NODE_COUNT : 0;
    for (int t = 0; t < ZONE_TERMS; ++t) {
        for (std::size_t c = 1; c <= zone_rates.size(); ++c)
            BUDGET_ADD_ZONE_FLOW(s, zone_node_offset + static_cast<int>(c), zone_rates[c - 1][static_cast<std::size_t>(t)]);
        const Volumes& v = volumes[static_cast<std::size_t>(t)];
        BUDGET_ADD_TERM_VOLUMES(s, INTERCEPTION_LABELS[static_cast<std::size_t>(t)], static_cast<float>(v.in / delt),
                                static_cast<float>(v.out / delt), v.in, v.out);
    }
    // The potentials show the same volume on both sides: they move no water.
    BUDGET_ADD_TERM_VOLUMES(s, INTERCEPTION_LABELS[4], static_cast<float>(potential / delt),
                            static_cast<float>(potential / delt), potential, potential);
    BUDGET_ADD_TERM_VOLUMES(s, INTERCEPTION_LABELS[5], static_cast<float>(potential_below / delt),
                            static_cast<float>(potential_below / delt), potential_below, potential_below);
}

void AET1BD(SharedData& s, InterceptionPackage& p) {
    const OverlandSurface surface = ipt1_overland_surface(s);
    const int nlay = s.NLAY, nrc = s.NCOL * s.NROW;
    const std::size_t n = static_cast<std::size_t>(nrc);
    const bool overland = s.OLF_NODE_COUNT > 0;
    const int places = overland ? nlay + 1 : nlay;
    const bool transport = s.RUN_MODE == 1;
    if (transport) std::fill(p.QIPT.begin(), p.QIPT.begin() + static_cast<std::ptrdiff_t>(n * nlay), 0.0f);

    std::vector<float> evaporation, transpiration;   // BUFF1 (NLAY + 1 planes), BUFF2 (NLAY planes)
    ipt1_allocate(p, evaporation, n * static_cast<std::size_t>(nlay + 1), "BUFF1", "allocating BUFF1 failed in AET1BD");
    ipt1_allocate(p, transpiration, n * static_cast<std::size_t>(nlay), "BUFF2", "allocating BUFF2 failed in AET1BD");
    const bool save = s.ICBCFL != 0 && p.IPT_ET_CBC_UNIT > 0;
    const View<float> net(s.BUFF().data(), n);
    if (save) std::fill(net.begin(), net.end(), 0.0f);

    const View<std::int32_t> ib = s.IBOUND();
    const DoubleView T = p.IPT_WORK_TRANSPIRATION(s), E = p.IPT_WORK_EVAPORATION(s);
    double rate_in = 0.0, rate_out = 0.0;
    for (int idx = 1; idx <= nrc; ++idx) {
        ipt1_column_state(s, p, idx);
        IPT1_ET_DISTRIBUTION(s, p, idx, surface);
        double column = 0.0;   // net flow into the column
        for (int k = 1; k <= places; ++k) {
            const auto at = static_cast<std::size_t>((k - 1) * nrc + idx);   // node, and place in the planes
            const double q = -(T.get(static_cast<std::size_t>(k)) + E.get(static_cast<std::size_t>(k)));
            column += q;
            if (save) {
                evaporation[at - 1] = static_cast<float>(-E.get(static_cast<std::size_t>(k)));
                if (k <= nlay) transpiration[at - 1] = static_cast<float>(-T.get(static_cast<std::size_t>(k)));
            }
            if (ib(at) != 0) BUDGET_ADD_NODE_FLOW(s, static_cast<int>(at), q);
            if (transport) p.QIPT[at - 1] = static_cast<float>(q);
        }
        if (save) net(static_cast<std::size_t>(idx)) = static_cast<float>(column);
        if (column > 0.0)
            rate_in += column;
        else
            rate_out -= column;
    }

    if (save) {
        save_record(s, ET_LABEL, p.IPT_ET_CBC_UNIT, std::span<const float>(net.data(), n), 1);
        save_record(s, EVAPORATION_LABEL, p.IPT_ET_CBC_UNIT, evaporation, nlay + 1);
        save_record(s, TRANSPIRATION_LABEL, p.IPT_ET_CBC_UNIT, transpiration, nlay);
    }
    BUDGET_ADD_TERM_VOLUMES(s, ET_LABEL, static_cast<float>(rate_in), static_cast<float>(rate_out), rate_in * s.DELT,
                            rate_out * s.DELT);
}

}  // namespace pelorin

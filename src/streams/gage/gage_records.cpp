// Gage records of a time step: one line per stream gage (a block of lines
// for an unsaturated-zone profile) from the tables of the stream package in
// use, and one line per lake gage from the lake package's balance of the
// step. Each pair of writers shares one routine; the layouts differ.
#include <array>
#include <cmath>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "basic/budget_warnings.hpp"
#include "lakes/lak3/lak3.hpp"
#include "streams/gage/gage.hpp"
#include "utilities/fortran_io.hpp"

namespace pelorin {

namespace gage_records_detail {

template <class... A>
void put(int unit, const char* format, const A&... items) {
    fio::check_write(fio::write(unit, format, items...));
}

// ---------------------------------------------------------------- streams

// Record layouts of a stream writer by OUTTYPE; an empty layout writes
// nothing. OUTTYPE 7 (the profile block) has layouts of its own.
struct StreamLayouts {
    std::array<const char*, 7> record;   // OUTTYPE 0..6
    bool profiles = false;               // OUTTYPE 7 is written
};

const StreamLayouts NEWER_STREAM = {{
                                        "(4X,1P,E11.4,2X,2(E11.4,2X))",
                                        "(4X,1P,E11.4,2X,5(E11.4,2X))",
                                        "(4X,1P,E11.4,2X,5(E11.4,2X))",
                                        "(4X,1P,E11.4,2X,2(E11.4,2X))",
                                        "(4X,1P,E11.4,3X,4(E11.4,2X),2X,4(E11.4,2X))",
                                        "(4X,1P,E11.4,2X,2(E11.4,3X),4X,2(E11.4,4X))",
                                        "(4X,1P,E11.4,2X,5(E11.4,2X),3(E11.4,5X))",
                                    },
                                    true};

const StreamLayouts OLDER_STREAM = {{
                                        "(4X,1P,E11.3,1X,2(E11.3,1X))",
                                        "(4X,1P,E11.3,1X,5(E11.3,1X))",
                                        "(4X,1P,E11.3,1X,5(E11.3,1X))",
                                        "(4X,1P,E11.3,1X,2(E11.3,1X))",
                                        "(4X,1P,E11.3,1X,8(E11.3,1X))",
                                        "(4X,1P,E11.3,1X,4(E11.3,2X))",
                                        "",
                                    },
                                    false};

// Maximum rate E and upstream flow F of a gage on the first reach of a
// diversion: F is the flow diverted into the reach plus what left the
// upstream segment (the reach inflow alone while the segment has no
// upstream segment); E follows IPRIOR (other values keep the last E).
void diversion_rates(SharedData& s, int segment, float reach_inflow, GagePackage::Diversion& d) {
    StreamLakeInterface& i = s.stream_lake;
    View<std::int32_t> diversion = i.DIVERSION_INDEX(s.ws);
    const int upstream = diversion(static_cast<std::size_t>(2 * segment - 1));
    const int iprior = diversion(static_cast<std::size_t>(2 * segment));
    d.upstream_flow = reach_inflow;
    if (upstream >= 1 && upstream <= i.NSS)
        d.upstream_flow = reach_inflow + i.SEGMENT_OUTFLOW(s.ws)(static_cast<std::size_t>(upstream));
    const float flow = i.segment_value(s.ws, 2, segment);
    if (iprior == 0 || iprior == -1) d.max_rate = flow;
    else if (iprior == -2) d.max_rate = flow * d.upstream_flow;
    else if (iprior == -3) d.max_rate = d.upstream_flow - flow;
}

void write_profile(SharedData& s, int unit, int reach, float time) {
    StreamLakeInterface& i = s.stream_lake;
    put(unit, "(4X,1P,E11.4)", time);
    View<float> depth = slice_view(s.ws, i.SFR2_UZ_PROFILE_DEPTH);
    View<float> content = slice_view(s.ws, i.SFR2_UZ_PROFILE_CONTENT);
    View<float> cell1 = slice_view(s.ws, i.SFR2_UZ_PROFILE_CELL1);
    for (int p = 1; p <= i.UZ_PROFILE_POINTS - 1; ++p) {
        const auto at = static_cast<std::size_t>(reach + (p - 1) * i.UZ_REACH_DIM);
        put(unit, "(16X,1P,E11.3,8X,E12.4,15X,E12.4)", depth(at), content(at), cell1(at));
    }
}

void write_stream_gages(SharedData& s, GagePackage& g, const StreamLayouts& layouts, GagePackage::Diversion& d,
                        int cbc_flag, float time) {
    StreamLakeInterface& i = s.stream_lake;
    View<std::int32_t> table = slice_view(s.ws, i.GAGE_TABLE);
    for (int j = 1; j <= s.NUMGAGE; ++j) {
        auto value = [&](int n) { return table(static_cast<std::size_t>(4 * (j - 1) + n)); };
        if (value(1) < 1) continue;
        if (static_cast<std::size_t>(j) > g.located.size() || !g.located[static_cast<std::size_t>(j - 1)]) continue;
        const int segment = value(1), l = value(2), unit = std::abs(value(3)), type = value(4);
        auto row = [&](int r) { return i.reach_value(s.ws, r, l); };
        const float depth = i.segment_index(s.ws, 1, segment) == 0 ? row(15) - row(3) : row(7);
        const float midpoint = i.REACH_FLOWS(s.ws)(static_cast<std::size_t>(5 * (l - 1) + 1));
        if (type == 5) diversion_rates(s, segment, row(10), d);
        if (type == 7) {
            if (layouts.profiles && cbc_flag != 0) write_profile(s, unit, l, time);
            continue;
        }
        if (type < 0 || type > 6 || !layouts.record[static_cast<std::size_t>(type)][0]) continue;
        const char* format = layouts.record[static_cast<std::size_t>(type)];
        switch (type) {
        case 0:
        case 3: put(unit, format, time, row(15), row(9)); break;
        case 1: put(unit, format, time, row(15), row(9), depth, row(5), midpoint); break;
        case 2: put(unit, format, time, row(15), row(9), row(16), row(17), row(18)); break;
        case 4:
            put(unit, format, time, row(15), row(9), depth, row(5), midpoint, row(16), row(17), row(18));
            break;
        case 5: put(unit, format, time, row(15), d.max_rate, row(10), d.upstream_flow); break;
        case 6:
            put(unit, format, time, row(15), row(7), row(19), midpoint, row(11), row(21), row(22), row(23));
            break;
        default: break;
        }
    }
}

// ---------------------------------------------------------------- lakes

struct LakeLayouts {
    std::array<const char*, 4> record;   // OUTTYPE 0..3
};

const LakeLayouts NEWER_LAKE = {{
    "(4X,1P,E12.5,0P,F12.5,1X,1P,E12.5)",
    "(4X,1P,E12.5,0P,F12.5,1X,1P,11E12.5,1X,E12.5)",
    "(4X,1P,E12.5,0P,F12.5,1X,1P,5E12.5)",
    "(4X,1P,E12.5,0P,F12.5,1X,1P,15E12.5)",
}};

const LakeLayouts OLDER_LAKE = {{
    "(4X,1P,E11.3,0P,F11.3,1P,E11.3)",
    "(4X,1P,E11.3,0P,F11.3,1P,11E11.3)",
    "(4X,1P,E11.3,0P,F11.3,1P,5E11.3)",
    "(4X,1P,E11.3,0P,F11.3,1P,15E11.3)",
}};

// A rate of the step as a volume: the product in 8 bytes, stored in 4.
float step_volume(float rate, double delt) { return static_cast<float>(static_cast<double>(rate) * delt); }

View<const float> lake_values(SharedData& s, RealSlice& slice) {
    const View<float> v = slice_view(s.ws, slice);
    return {v.data(), v.size()};
}

LakeGageTerms lake_terms(SharedData& s, Lak3Package& p, const std::vector<float>& runoff, RealSlice& withdrawal) {
    StreamLakeInterface& i = s.stream_lake;
    LakeGageTerms t;
    t.time = static_cast<float>(s.TOTIM);
    t.delt = s.DELT;
    t.nlakes = i.NLAKES;
    t.stage = lake_values(s, i.LAKE_STAGE);
    t.volume = lake_values(s, i.LAK3_VOLUME);
    t.precip = lake_values(s, p.LAK3_SUM_PRECIP);
    t.evap = lake_values(s, p.LAK3_SUM_EVAP);
    // The budget's runoff rates are 1-based (element 0 unused).
    if (runoff.size() > 1) t.runoff = View<const float>(runoff.data() + 1, runoff.size() - 1);
    t.gw_in = lake_values(s, p.LAK3_GW_INFLOW);
    t.gw_out = lake_values(s, p.LAK3_GW_OUTFLOW);
    t.sw_in = lake_values(s, p.LAK3_STREAM_INFLOW);
    t.sw_out = lake_values(s, p.LAK3_STREAM_OUTFLOW);
    t.withdrawal = lake_values(s, withdrawal);
    t.interflux = lake_values(s, p.LAK3_CONNECTION_FLOW);
    t.conductance = lake_values(s, p.LAK3_SUM_COND);
    t.stage_step_start = lake_values(s, p.LAK3_STAGE_PREVIOUS);
    t.volume_step_start = lake_values(s, p.LAK3_VOLUME_PREVIOUS);
    t.stage_initial = lake_values(s, i.LAK3_STAGE_INITIAL);
    t.volume_initial = lake_values(s, p.LAK3_VOLUME_INITIAL);
    return t;
}

// The eight flow terms of a lake as volumes of the step, the columns of
// the lake's step table. Precipitation and evaporation come as volumes,
// runoff, seepage and withdrawal as rates (times DELT); the stream terms
// come as rates in the newer form and as volumes of the step in the older.
struct LakeStepVolumes {
    float p, ev, r, gi, go, si, so, w;
};
LakeStepVolumes step_volumes(const LakeGageTerms& t, std::size_t l, bool newer) {
    LakeStepVolumes u = {t.precip(l), t.evap(l), t.runoff(l), t.gw_in(l),
                         t.gw_out(l), t.sw_in(l), t.sw_out(l), t.withdrawal(l)};
    for (float* rate : {&u.r, &u.gi, &u.go, &u.w}) *rate = step_volume(*rate, t.delt);
    if (newer)
        for (float* rate : {&u.si, &u.so}) *rate = step_volume(*rate, t.delt);
    return u;
}

// The change of volume a step's balance stores: none in a steady step.
float stored_change(const LakeGageTerms& t, std::size_t l) {
    return t.steady ? 0.0f : t.volume(l) - t.volume_step_start(l);
}

// A lake gage's balance as the budget warning judges it: the step volumes
// of its record on their sides, the flux from other lakes and the change of
// the volume.
BalanceRates gage_balance(const LakeStepVolumes& u, float interflux, float dv) {
    BalanceRates rates;
    rates.add_in(u.p).add_in(u.r).add_in(u.gi).add_in(u.si);
    rates.add_out(u.ev).add_out(u.go).add_out(u.so).add_out(u.w);
    rates.add_net(interflux).add_net(-dv);
    return rates;
}

}  // namespace gage_records_detail

float lake_percent_error(const LakeGageTerms& t, std::size_t l) {
    using namespace gage_records_detail;
    const LakeStepVolumes u = step_volumes(t, l, true);
    const float dv = stored_change(t, l);
    const float in = u.p + u.r + u.gi + u.si;
    const float out = u.ev + u.go + u.so + u.w;
    const float q = in > out ? in : (out != 0.0f ? out : std::fabs(dv));
    return std::fabs(q) > 0.0f ? (in - out - dv + t.interflux(l)) * 100.0f / q : 0.0f;
}

LakeGageTerms newer_lake_gage_terms(SharedData& s, Lak3Package& lakes, const std::vector<float>& runoff) {
    LakeGageTerms t = gage_records_detail::lake_terms(s, lakes, runoff, lakes.LAK3_WITHDRAW_ACTUAL);
    t.steady = s.ISS != 0;
    return t;
}

void write_lake_gages(SharedData& s, const LakeGageTerms& t, bool newer) {
    using namespace gage_records_detail;
    const LakeLayouts& layouts = newer ? NEWER_LAKE : OLDER_LAKE;
    View<std::int32_t> table = slice_view(s.ws, s.stream_lake.GAGE_TABLE);
    for (int j = 1; j <= s.NUMGAGE; ++j) {
        auto value = [&](int n) { return table(static_cast<std::size_t>(4 * (j - 1) + n)); };
        if (value(1) >= 0) continue;
        const long long lake = -static_cast<long long>(value(1));
        if (lake > t.nlakes) continue;
        const auto l = static_cast<std::size_t>(lake);
        const int unit = std::abs(value(3)), type = value(4);
        const float h = t.stage(l), v = t.volume(l);
        const float dv = v - t.volume_step_start(l);
        const LakeStepVolumes u = step_volumes(t, l, newer);
        const float error = newer ? lake_percent_error(t, l) : 0.0f;
        const std::vector<float> budget = {u.p, u.ev, u.r, u.gi, u.go, u.si, u.so, u.w, t.interflux(l), t.conductance(l)};
        const std::vector<float> changes = {h - t.stage_step_start(l), dv, h - t.stage_initial(l),
                                            v - t.volume_initial(l)};
        std::vector<float> record = {t.time, h, v};
        switch (type) {
        case 0: break;
        case 1:
            record.insert(record.end(), budget.begin(), budget.end());
            if (newer) {
                record.push_back(error);
                // The percent error a gage records warns as every balance does.
                BUDGET_WARN_IF_MISSES(s, "GAGE " + std::to_string(j) + " OF LAKE " + std::to_string(lake),
                                      gage_balance(u, t.interflux(l), stored_change(t, l)));
            }
            break;
        case 2: record.insert(record.end(), changes.begin(), changes.end()); break;
        case 3:
            record.insert(record.end(), budget.begin(), budget.end());
            record.insert(record.end(), changes.begin(), changes.end());
            break;
        default: continue;
        }
        put(unit, layouts.record[static_cast<std::size_t>(type)], std::span<const float>(record));
    }
}

void GAGE_WRITE_STREAM(SharedData& s, GagePackage& g, int cbc_flag, float time) {
    using namespace gage_records_detail;
    write_stream_gages(s, g, NEWER_STREAM, g.newer_diversion, cbc_flag, time);
}

void GAGE_A_WRITE_STREAM(SharedData& s, GagePackage& g, float time) {
    using namespace gage_records_detail;
    write_stream_gages(s, g, OLDER_STREAM, g.older_diversion, 0, time);
}

void GAGE_WRITE_LAKE(SharedData& s, Lak3Package& lakes, const std::vector<float>& runoff) {
    write_lake_gages(s, newer_lake_gage_terms(s, lakes, runoff), true);
}

void GAGE_A_WRITE_LAKE(SharedData& s, Lak3Package& lakes, const std::vector<float>& runoff) {
    write_lake_gages(s, gage_records_detail::lake_terms(s, lakes, runoff, lakes.LAK3_WITHDRAW), false);
}

}  // namespace pelorin

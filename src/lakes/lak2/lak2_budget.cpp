// Budget phase of the lakes of version 2: balances with the final heads,
// transient stages, the stage/rate records, the lake budgets on the listing,
// the "    LAKE LEAKAGE" entry and the seepage record.
#include <algorithm>
#include <span>
#include <string>

#include "basic/budget.hpp"
#include "basic/budget_warnings.hpp"
#include "boundaries/list_package.hpp"
#include "lakes/lak2/lak2.hpp"
#include "utilities/budget_records.hpp"
#include "utilities/fortran_io.hpp"

namespace pelorin {
namespace lak2_budget {

constexpr const char* LEAKAGE_LABEL = "    LAKE LEAKAGE";

// One lake's step: the balance at the stage it is taken at (S0) and the
// stage after the transient update (S1).
struct LakeStep {
    Lak2Balance balance;
    float stage = 0.0f;
    float new_stage = 0.0f;
};

void write_stage_record(const Lak2Package& p, const SharedData& s, const std::string& name, const LakeStep& l,
                        bool full) {
    const auto& b = l.balance.b;
    if (full)
        fio::check_write(fio::write(p.LAK2_STAGE_UNIT, "(A10,1P,11G15.6)", name, s.TOTIM, l.stage, b[1], b[2],
                                    b[3] + b[4], b[5], b[6], b[7] + b[8], l.balance.seepage.wetted_area,
                                    l.balance.seepage.volume, l.new_stage));
    else
        fio::check_write(fio::write(p.LAK2_STAGE_UNIT, "(A10,1P,2G15.6)", name, s.TOTIM, l.stage));
}

// The steady-state error of a lake in mode 2, in percent of the mean of
// its inflow and outflow (4-byte arithmetic). A lake without inflow and
// outflow has nothing to be in error by.
float steady_state_error(const LakeStep& l) {
    const auto& b = l.balance.b;
    const float divisor = (b[9] - b[10]) * 0.5f;
    return divisor == 0.0f ? 0.0f : l.balance.net / divisor * 100.0f;
}

// The rates of a lake's balance: B1 to B8 on their sides and, in mode 3,
// the change of the volume from the stage of the balance to the new stage
// over the step.
BalanceRates lake_rates(SharedData& s, const Lak2Tables& t, int l, int mode, const LakeStep& step) {
    const auto& b = step.balance.b;
    BalanceRates rates;
    for (int k = 1; k <= 7; k += 2) rates.add_in(b[static_cast<std::size_t>(k)]).add_out(-b[static_cast<std::size_t>(k + 1)]);
    if (mode == 3 && s.DELT > 0.0) {
        const float volume = LAK2_SEEPAGE(s, t, l, step.new_stage, Lak2SeepageMode::SS).volume;
        rates.add_net(-static_cast<double>(volume - step.balance.seepage.volume) / s.DELT);
    }
    return rates;
}

void print_lake_budget(const SharedData& s, const std::string& name, int mode, const LakeStep& l) {
    const auto& b = l.balance.b;
    write_listing(s, "(/' LAKE VOLUMETRIC BUDGET FOR ',A,':'/' (TIME STEP',I5,', STRESS PERIOD',I5,', ELAPSED TIME',"
                     "1P,G13.6,')')",
                  name, s.KSTP, s.KPER, s.TOTIM);
    write_listing(s, "(/'               STAGE =',8X,1P,G15.6/'         WETTED AREA =',8X,G15.6/"
                     "'              VOLUME =',8X,G15.6)",
                  l.stage, l.balance.seepage.wetted_area, l.balance.seepage.volume);
    write_listing(s, "(/26X,'INFLOW',8X,'OUTFLOW'/'          PRECIP/EVAP:',1P,2G15.6/'     RUNOFF/WITHDRAWL:',2G15.6/"
                     "'           STREAMFLOW:',2G15.6/'              SEEPAGE:',2G15.6/'                TOTAL:',2G15.6)",
                  b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10]);
    write_listing(s, "(/'            NET FLOW =',8X,1P,G15.6)", l.balance.net);
    if (mode == 2) {
        write_listing(s, "(/'  STEADY-STATE ERROR =',8X,F11.2,'%')", steady_state_error(l));
    } else if (mode == 3) {
        write_listing(s, "(/'           NEW STAGE =',8X,1P,G15.6)", l.new_stage);
    }
}

}  // namespace lak2_budget

using namespace lak2_budget;

void LAK2_BUDGET(SharedData& s, Lak2Package& p, const Str1Package& str) {
    const Lak2Tables t = LAK2_TABLES(s, p);
    const StrTables st = STR_TABLES(s, str);
    const bool saving = s.ICBCFL != 0 && p.LAK2_CBC_UNIT > 0;
    const View<float> buff = s.BUFF();
    if (saving) std::fill(buff.begin(), buff.end(), 0.0f);
    float rate_in = 0.0f, rate_out = 0.0f;
    for (int l = 1; l <= s.stream_lake.NLAKES; ++l) {
        const std::string& name = p.LAK2_LAKE_NAMES[static_cast<std::size_t>(l - 1)];
        const int code = t.code(9, l) + (saving ? 16 : 0);
        const int mode = t.code(7, l);
        if (code % 2 == 1) write_listing(s, "(/' CELL-BY-CELL LAKE SEEPAGE (+ TO GW) FOR ',A10)", name);
        if (mode == 2) LAK2_STAGE_SOLVE(s, t, st, str.NSTREM, l);
        LakeStep step;
        step.stage = t.value(1, l);
        // A transient lake that cannot meet its losses over the step books
        // what it holds and what comes in, and is empty at the end of it.
        const float supply = mode == 3 ? LAK2_SUPPLY(s, t, st, l, static_cast<float>(s.DELT)) : 1.0f;
        step.balance = LAK2_LAKE_BALANCE(s, t, st, l, Lak2SeepageMode::BD, Lak2Output{code, buff}, supply);
        if (mode == 3 && supply < 1.0f) {
            t.value(1, l) = t.value(3, l);
        } else if (mode == 3) {
            const float dt = static_cast<float>(s.DELT / static_cast<double>(p.LAK2_SUBSTEP_COUNT));
            for (int k = 1; k <= p.LAK2_SUBSTEP_COUNT; ++k) LAK2_TRANSIENT_SUBSTEP(s, t, st, l, dt);
        }
        step.new_stage = t.value(1, l);
        if (p.LAK2_STAGE_UNIT > 0) {
            if (code % 16 > 7)
                write_stage_record(p, s, name, step, true);
            else if (code % 8 > 3)
                write_stage_record(p, s, name, step, false);
        }
        if (code % 4 > 1) print_lake_budget(s, name, mode, step);
        // A steady-state lake's balance and a transient lake's, with the
        // change of its volume to the new stage, are checked whether or not
        // its budget is printed; a lake of another mode has its stage set,
        // and the water it takes or gives comes from outside.
        if (mode == 2 || mode == 3)
            BUDGET_WARN_IF_MISSES(s, "BUDGET OF LAKE " + std::to_string(l), lake_rates(s, t, l, mode, step));
        // The aquifer's view: seepage out of the lake and recharge through
        // dry nodes come in, seepage into the lake goes out.
        const Lak2Seepage& seep = step.balance.seepage;
        rate_in += -step.balance.b[8] + seep.dry_recharge_in;
        rate_out += step.balance.b[7] + seep.dry_recharge_out;
    }
    if (saving)
        UBUDSV(s, s.KSTP, s.KPER, LEAKAGE_LABEL, p.LAK2_CBC_UNIT, std::span<const float>(buff.data(), buff.size()),
               s.NCOL, s.NROW, s.NLAY, s.LIST_UNIT, s.PERTIM, s.TOTIM);
    BUDGET_ADD_TERM(s, LEAKAGE_LABEL, rate_in, rate_out);
    write_listing(s, "(A)", std::string());
}

}  // namespace pelorin

/*
 * Collects the volumetric budget of a time step term by term, keeps nodal balances and zone flows
 * beside it, and prints the budget table and the time summary. BUDGET_BEGIN_PHASE sets the term
 * counter to 1; adding a term fills the entry the counter points at and moves it on, so the
 * counter stays one ahead of the terms recorded. Entries are found by position and not by label,
 * so terms must come in the same order in every step or volumes of different terms mix. Zone flows
 * are booked under the term still open and so must be added before that term is closed.
 */
#include "basic/budget.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "basic/bas5_io.hpp"
#include "utilities/fortran_io.hpp"

namespace pelorin {

using bas5_io::put;

namespace {

// Equal to the A16 label fields of the printed term lines; changing one without the other cuts the
// labels or shifts the columns.
constexpr std::size_t LABEL_LENGTH = 16;

// The next entry of the table, created when a step first reaches it.
BudgetEntry& next_entry(SharedData& s) {
    // A counter below 1 would make m - 1 wrap around, as the index is unsigned.
    if (s.BUDGET_TERM_COUNT < 1) s.BUDGET_TERM_COUNT = 1;
    const auto m = static_cast<std::size_t>(s.BUDGET_TERM_COUNT);
    // Growing keeps the volumes accumulated so far but may move the table, so a reference to an
    // entry must not be held across the adding of another term.
    if (s.BUDGET_TABLE.size() < m) s.BUDGET_TABLE.resize(m);
    return s.BUDGET_TABLE[m - 1];
}

std::string label16(std::string_view label) {
    std::string t(label.substr(0, std::min(label.size(), LABEL_LENGTH)));
    t.resize(LABEL_LENGTH, ' ');
    return t;
}

// x := x + v, the sum in 8-byte arithmetic stored back as a 4-byte real.
void add_narrowed(float& x, double v) { x = static_cast<float>(static_cast<double>(x) + v); }

}  // namespace

// ---------------------------------------------------------------- budget table

void BUDGET_BEGIN_PHASE(SharedData& s) {
    // Only the counter goes back: the entries keep their cumulative volumes, to which the terms of
    // the new step are added.
    s.BUDGET_TERM_COUNT = 1;
    if (s.NODAL_BALANCE_FLAG > 0) std::fill(s.ALISTMB.begin(), s.ALISTMB.end(), 0.0f);
}

// Takes the volumes apart from the rates, for terms whose volume is not simply rate times DELT.
// Rates replace those of the previous step, while volumes add to the running sums.
void BUDGET_ADD_TERM_VOLUMES(SharedData& s, std::string_view label, float rate_in, float rate_out,
                             double volume_in, double volume_out) {
    BudgetEntry& e = next_entry(s);
    e.rate_in = rate_in;
    e.rate_out = rate_out;
    add_narrowed(e.cumulative_in, volume_in);
    add_narrowed(e.cumulative_out, volume_out);
    e.label = label16(label);
    // Closes the term; a zone flow added after this counts for the next one.
    ++s.BUDGET_TERM_COUNT;
}

void BUDGET_ADD_TERM(SharedData& s, std::string_view label, double rate_in, double rate_out) {
    // Narrowing comes first, so that the volume is formed from the very rate stored in the table,
    // and BUDGET_CARRY_RATES later adds the same volume for the same DELT. A rate of 2.5 with DELT
    // 10 adds 25.
    const float in = static_cast<float>(rate_in);
    const float out = static_cast<float>(rate_out);
    BUDGET_ADD_TERM_VOLUMES(s, label, in, out, static_cast<double>(in) * s.DELT,
                            static_cast<double>(out) * s.DELT);
}

// Adds the volumes of a further step whose rates are those already in the table. DELT must be that
// step's length, and the counter must still stand after the last term: following
// BUDGET_BEGIN_PHASE it would find no terms and add nothing.
void BUDGET_CARRY_RATES(SharedData& s) {
    const auto recorded = static_cast<std::size_t>(std::max(s.BUDGET_TERM_COUNT - 1, 0));
    const std::size_t terms = std::min(s.BUDGET_TABLE.size(), recorded);
    for (std::size_t m = 0; m < terms; ++m) {
        BudgetEntry& e = s.BUDGET_TABLE[m];
        add_narrowed(e.cumulative_in, static_cast<double>(e.rate_in) * s.DELT);
        add_narrowed(e.cumulative_out, static_cast<double>(e.rate_out) * s.DELT);
    }
}

// ---------------------------------------------------------------- nodal balance and zones

float& alistmb(SharedData& s, int node, int plane) {
    // Two planes of equal length lie one after the other. With 10 values there are 5 nodes, and
    // node 2 of plane 2 is at index 5 + 1 = 6.
    const std::size_t nodes = s.ALISTMB.size() / 2;
    return s.ALISTMB.at(static_cast<std::size_t>(plane - 1) * nodes + static_cast<std::size_t>(node - 1));
}

double& zone_flow(SharedData& s, int direction, int term, int zone) {
    // Direction varies fastest, then zone, then term. With 3 zones a term takes 6 values, so term
    // 2, zone 3, direction 1 is at 6 + 4 + 0 = 10. The array grows when a new term is reached,
    // which may invalidate references returned earlier.
    const std::size_t per_term = 2 * static_cast<std::size_t>(std::max(s.ZONE_COUNT, 0));
    const std::size_t needed = per_term * static_cast<std::size_t>(term);
    if (s.ZONE_FLOWS.size() < needed) s.ZONE_FLOWS.resize(needed, 0.0);
    return s.ZONE_FLOWS.at(per_term * static_cast<std::size_t>(term - 1) +
                           2 * static_cast<std::size_t>(zone - 1) + static_cast<std::size_t>(direction - 1));
}

double& zone_pair_flow(SharedData& s, std::vector<double>& pairs, int direction, int zone_a, int zone_b) {
    // One more than the zone count, because zone 0 has a place here too. With 2 zones the side is
    // 3, and pair (1, 2) in direction 2 is at (2 * 3 + 1) * 2 + 1 = 15. Nothing grows here: the
    // array must already have its full size.
    const std::size_t side = static_cast<std::size_t>(s.ZONE_COUNT) + 1;
    return pairs.at((static_cast<std::size_t>(zone_b) * side + static_cast<std::size_t>(zone_a)) * 2 +
                    static_cast<std::size_t>(direction - 1));
}

void BUDGET_ADD_NODAL_FLOW(SharedData& s, int n, double q) {
    if (s.NODAL_BALANCE_FLAG <= 0) return;
    // Plane 1 holds the net flow and plane 2 the sum of magnitudes: flows of 3 and -2 leave 1 and
    // 5.
    add_narrowed(alistmb(s, n, 1), q);
    add_narrowed(alistmb(s, n, 2), std::fabs(q));
}

void BUDGET_ADD_ZONE_FLOW(SharedData& s, int n, double q) {
    if (s.ZONE_BUDGET_FLAG <= 0 || q == 0.0) return;
    const int z = s.ZONE_NUMBERS.at(static_cast<std::size_t>(n - 1));
    // Zone 0 keeps no account of its own.
    if (z == 0) return;
    const int t = std::max(s.BUDGET_TERM_COUNT, 1);
    // Positive q is inflow, direction 1; outflow is stored in direction 2 as a positive amount.
    if (q > 0.0)
        zone_flow(s, 1, t, z) += q;
    else
        zone_flow(s, 2, t, z) += -q;
}

void BUDGET_ADD_NODE_FLOW(SharedData& s, int n, double q) {
    BUDGET_ADD_NODAL_FLOW(s, n, q);
    BUDGET_ADD_ZONE_FLOW(s, n, q);
}

void BUDGET_ADD_NODAL_EXCHANGE(SharedData& s, int p, int q, double f) {
    // Positive f runs from p to q, so p loses what q gains and the net flows of the two still sum
    // to the same.
    BUDGET_ADD_NODAL_FLOW(s, p, -f);
    BUDGET_ADD_NODAL_FLOW(s, q, f);
}

void BUDGET_ADD_ZONE_PAIR_FLOW(SharedData& s, int p, int q, double f, ZoneFace face) {
    if (s.ZONE_BUDGET_FLAG <= 0 || f == 0.0) return;
    auto ibound = s.IBOUND();
    const int bp = ibound(static_cast<std::size_t>(p));
    const int bq = ibound(static_cast<std::size_t>(q));
    // No exchange is booked with an inactive node, nor between two fixed-head nodes.
    if (bp == 0 || bq == 0 || (bp < 0 && bq < 0)) return;
    const int zp = s.ZONE_NUMBERS.at(static_cast<std::size_t>(p - 1));
    const int zq = s.ZONE_NUMBERS.at(static_cast<std::size_t>(q - 1));
    if (zp == zq) return;
    // The lower zone number comes first, so both orders of p and q reach the same entry, and
    // direction tells which way the water went.
    const int a = std::min(zp, zq);
    const int b = std::max(zp, zq);
    // F > 0 goes from p into q: it enters the node of zone a when a is q's zone.
    const bool into_a = (f > 0.0) == (a == zq);
    // With p in zone 3, q in zone 1 and f = 5, a is 1 and the flow enters it: direction 1. With f
    // = -5 it is direction 2, again with amount 5.
    const int direction = into_a ? 1 : 2;
    const double amount = std::fabs(f);
    zone_pair_flow(s, s.ZONE_PAIR_FLOWS, direction, a, b) += amount;
    // The face arrays split up the total booked above; ZoneFace::None counts in the total alone.
    switch (face) {
        case ZoneFace::Right: zone_pair_flow(s, s.ZONE_PAIR_FLOWS_H2, direction, a, b) += amount; break;
        case ZoneFace::Front: zone_pair_flow(s, s.ZONE_PAIR_FLOWS_H1, direction, a, b) += amount; break;
        case ZoneFace::Vertical: zone_pair_flow(s, s.ZONE_PAIR_FLOWS_VERT, direction, a, b) += amount; break;
        case ZoneFace::None: break;
    }
}

void BUDGET_ADD_NODE_TO_NODE_FLOW(SharedData& s, int p, int q, double f, ZoneFace face) {
    BUDGET_ADD_NODAL_EXCHANGE(s, p, q, f);
    BUDGET_ADD_ZONE_PAIR_FLOW(s, p, q, f, face);
}

// ---------------------------------------------------------------- budget table printout

namespace {

// The 4-byte bounds of the value texts, compared as widened.
constexpr float FIXED_FORM_LOW = 0.1f;
constexpr float FIXED_FORM_HIGH_TERM = 9.99999E11f;
// Lower than the bound for terms because a difference can be negative: 12 digits, the point and 4
// decimals already fill the 17 columns, so the sign needs one digit less.
constexpr float FIXED_FORM_HIGH_DIFFERENCE = 9.99999E10f;
constexpr float DISCREPANCY_DIVISOR_BOUND = 1.0E-4f;

// The 17-character text of a value: F17.4 when the value is 0 or its
// magnitude `size` lies in [0.1, high), else 1PE17.4.
std::string value_text(double value, double size, float high) {
    const bool fixed = value == 0.0 || (size >= static_cast<double>(FIXED_FORM_LOW) &&
                                        size < static_cast<double>(high));
    return fio::format(fixed ? "(F17.4)" : "(1P,E17.4)", value);
}

std::string term_text(double value) { return value_text(value, std::fabs(value), FIXED_FORM_HIGH_TERM); }

double percent_discrepancy(double in, double out) {
    double mean = (in + out) / 2.0;
    // Without this, two zero totals would give 0/0; with a mean of 1 they give 0. Otherwise the
    // percentage is relative to the mean: 110 in and 90 out give 20.
    if (!(mean > static_cast<double>(DISCREPANCY_DIVISOR_BOUND))) mean = 1.0;
    return 100.0 * (in - out) / mean;
}

// The terms recorded in the step's table.
int recorded_terms(const SharedData& s) {
    // Can be -1 when the counter is 0, so callers test for below 1 or loop upward from 0.
    return std::min<int>(s.BUDGET_TERM_COUNT - 1, static_cast<int>(s.BUDGET_TABLE.size()));
}

// The totals of the first `count` terms in term order, in 8-byte arithmetic.
struct BudgetTotals {
    // BAS5_PRINT_BUDGET unpacks these by position, so their order must not change.
    double cin = 0.0, cout = 0.0, rin = 0.0, rout = 0.0;
};
BudgetTotals budget_totals(const SharedData& s, int count) {
    BudgetTotals t;
    for (int m = 0; m < count; ++m) {
        const BudgetEntry& e = s.BUDGET_TABLE[static_cast<std::size_t>(m)];
        t.cin += e.cumulative_in;
        t.cout += e.cumulative_out;
        t.rin += e.rate_in;
        t.rout += e.rate_out;
    }
    return t;
}

}  // namespace

double BUDGET_RATE_DISCREPANCY(const SharedData& s) {
    const int count = recorded_terms(s);
    if (count < 1) return 0.0;
    const BudgetTotals t = budget_totals(s, count);
    return percent_discrepancy(t.rin, t.rout);
}

BalanceRates BUDGET_RATES(const SharedData& s) {
    BalanceRates rates;
    for (int m = 0; m < recorded_terms(s); ++m) {
        const BudgetEntry& e = s.BUDGET_TABLE[static_cast<std::size_t>(m)];
        rates.add_in(e.rate_in).add_out(e.rate_out);
    }
    return rates;
}

void BAS5_PRINT_BUDGET(const SharedData& s) {
    const int count = recorded_terms(s);
    if (count < 1) return;
    const int lst = s.LIST_UNIT;
    const auto [cin, cout, rin, rout] = budget_totals(s, count);

    put(lst, "('1'/2X,'VOLUMETRIC BUDGET FOR ENTIRE MODEL AT END OF',' TIME STEP',I8,"
             "' IN STRESS PERIOD',I8/2X,77('-'))",
        s.KSTP, s.KPER);
    put(lst, "(/5X,'CUMULATIVE VOLUMES',6X,'L**3',7X,'RATES FOR THIS TIME STEP',6X,'L**3/T'/"
             "5X,18('-'),17X,24('-')//11X,'IN:',38X,'IN:'/11X,'---',38X,'---')");
    const char* term_line = "(4X,A16,' =',A17,6X,A16,' =',A17)";
    for (int m = 0; m < count; ++m) {
        const BudgetEntry& e = s.BUDGET_TABLE[static_cast<std::size_t>(m)];
        put(lst, term_line, e.label, term_text(e.cumulative_in), e.label, term_text(e.rate_in));
    }
    put(lst, "(/12X,'TOTAL IN =',A,14X,'TOTAL IN =',A)", term_text(cin), term_text(rin));
    put(lst, "(/10X,'OUT:',37X,'OUT:'/10X,4('-'),37X,4('-'))");
    for (int m = 0; m < count; ++m) {
        const BudgetEntry& e = s.BUDGET_TABLE[static_cast<std::size_t>(m)];
        put(lst, term_line, e.label, term_text(e.cumulative_out), e.label, term_text(e.rate_out));
    }
    put(lst, "(/11X,'TOTAL OUT =',A,13X,'TOTAL OUT =',A)", term_text(cout), term_text(rout));

    const double volume_difference = cin - cout;
    const double rate_difference = rin - rout;
    // The form is chosen on the magnitude narrowed to 4 bytes, while the printed value keeps 8. A
    // rate difference of 0.1 thus meets the 4-byte bound and prints fixed, whereas the same volume
    // difference falls just below it and prints with an exponent.
    const double rate_difference_size = static_cast<float>(std::fabs(rate_difference));
    put(lst, "(/12X,'IN - OUT =',A,14X,'IN - OUT =',A)",
        value_text(volume_difference, std::fabs(volume_difference), FIXED_FORM_HIGH_DIFFERENCE),
        value_text(rate_difference, rate_difference_size, FIXED_FORM_HIGH_DIFFERENCE));
    put(lst, "(/1X,'PERCENT DISCREPANCY =',F15.2,5X,'PERCENT DISCREPANCY =',F15.2///)",
        percent_discrepancy(cin, cout), percent_discrepancy(rin, rout));
    fio::end_of_message();  // a printout, not the message of a stop that follows
}

// ---------------------------------------------------------------- time summary

void BAS5_PRINT_TIME_SUMMARY(int kstp, int kper, double delt, double pertim, double totim,
                             int itmuni, int list_unit) {
    put(list_unit, "(///10X,'TIME SUMMARY AT END OF TIME STEP',I10,' IN STRESS PERIOD',I10)", kstp,
        kper);
    // Indexed by ITMUNI - 1, from seconds to years; the year is 365.25 days, as in the division by
    // 365.25 below.
    constexpr float SECONDS_PER_UNIT[5] = {1.0f, 60.0f, 3600.0f, 86400.0f, 3.15576E7f};
    // With any other unit code the times cannot be converted and are printed as they stand.
    if (itmuni < 1 || itmuni > 5) {
        put(list_unit, "(21X,'     TIME STEP LENGTH =',G15.6/21X,'   STRESS PERIOD TIME =',G15.6/"
                       "21X,'TOTAL SIMULATION TIME =',G15.6)",
            delt, pertim, totim);
        fio::end_of_message();
        return;
    }
    const float factor = SECONDS_PER_UNIT[itmuni - 1];
    put(list_unit, "(19X,' SECONDS       MINUTES        HOURS',9X,'DAYS          YEARS'/20X,67('-'))");
    const auto row = [&](const char* title, double time) {
        // Time is turned into seconds first, and each further column is derived from the one
        // before it in 4-byte arithmetic. With ITMUNI 4 a time of 2 gives 172800 seconds, 2880
        // minutes, 48 hours and 2 days.
        const float seconds = static_cast<float>(time * static_cast<double>(factor));
        const float minutes = seconds / 60.0f;
        const float hours = minutes / 60.0f;
        const float days = hours / 24.0f;
        const float years = days / 365.25f;
        put(list_unit, "(1X,A,1P,5G14.7)", std::string(title), seconds, minutes, hours, days, years);
    };
    row("  TIME STEP LENGTH", delt);
    row("STRESS PERIOD TIME", pertim);
    row("        TOTAL TIME", totim);
    fio::end_of_message();  // a printout, not the message of a stop that follows
}

void BAS5_PRINT_TIME_SUMMARY(const SharedData& s) {
    BAS5_PRINT_TIME_SUMMARY(s.KSTP, s.KPER, s.DELT, s.PERTIM, s.TOTIM, s.ITMUNI, s.LIST_UNIT);
}

}  // namespace pelorin

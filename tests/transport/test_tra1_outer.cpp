// The start-of-run flash of a NAPL run against an independent equilibrium,
// and the mass budget of the reaction-only species of the kinetic reactions
// and of the salt chemistry.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "basic/shared_data.hpp"
#include "driver/packages.hpp"
#include "support/listing_check.hpp"
#include "support/test_support.hpp"
#include "support/transport_budget_table.hpp"
#include "tra1_fixture.hpp"
#include "transport/tra1_budget.hpp"
#include "transport/tra1_mass_terms.hpp"
#include "transport/tra1_outer.hpp"
#include "utilities/fortran_io.hpp"

namespace pelorin::test {
namespace tra1_outer_test {

// ---------------------------------------------------------------- start-of-run flash

// Three cells of one layer (thickness 1, widths 1, porosity 0.3), two NAPL
// species, water the active phase at saturation 0.8. The input values as
// the 4-byte reals the model holds.
const double PHI = 0.3f, SW = 0.8;
// Partition ratios per species: NAPL over water in KNW, gas over water in KGW. The density RHO
// turns a NAPL concentration into a volume fraction of the NAPL.
const double KNW[2] = {1000.0, 200.0}, KGW[2] = {0.2f, 0.5}, RHO[2] = {1500.0, 800.0};
// With NAPL = KNW * water and gas = KGW * water, the NAPL to gas ratio is KNW / KGW: 1000 / 0.2 =
// 5000 for species 1 and 200 / 0.5 = 400 for species 2.
const double KNG[2] = {1000.0f / 0.2f, 200.0f / 0.5f};
const double SN_ENTRY[3] = {0.05f, 0.02f, 0.1f};
// First index is the species, second the cell, both from zero, whereas the model's views count
// from one. The values are concentrations in the NAPL, not in water.
const double C_ENTRY[2][3] = {{1200.0, 600.0, 300.0}, {300.0, 500.0, 700.0}};

// Builds the whole transport input as text; the records must stay in this order. Only IINIT and
// the number of outer iterations vary between tests. The other numbers repeat the constants above,
// so a change there must be made here as well.
std::string napl_input(int iinit, int mxoutit = 1) {
    std::string t = Record1{.NSPECI = 2, .IEQPART = 2}.text();
    t += fields({"0.0", "100", std::to_string(mxoutit), std::to_string(iinit), "0.0", "1", "0.0", "0.0", "1.0E-12"});
    t += fields({"1000.0", "1.2", "0.0", "0.0", "101325.0", "9.81"});
    t += record3();
    t += "CONSTANT 0.0\nCONSTANT 1.0\nCONSTANT 0.0\nCONSTANT 0.3\n";
    for (int table = 0; table < 3; ++table) t += fields({"0.0", "0.0"});   // diffusion in the three phases
    // Gas/water ratios first, then NAPL/water ratios, then densities: the values of KGW, KNW and
    // RHO.
    t += fields({"0.2", "0.5"}) + fields({"1000.0", "200.0"}) + fields({"1500.0", "800.0"});
    // One value per cell, the same numbers as SN_ENTRY.
    t += "INTERNAL 1.0 (FREE) -1\n0.05 0.02 0.1\n";
    // Each species gives four zero arrays and then its starting concentrations, so the species
    // blocks follow one another and are not interleaved.
    for (int k = 0; k < 2; ++k) {
        for (int decay = 0; decay < 4; ++decay) t += layer_constant("0.0");
        t += "INTERNAL 1.0 (FREE) -1\n" + std::to_string(C_ENTRY[k][0]) + " " + std::to_string(C_ENTRY[k][1]) + " " +
             std::to_string(C_ENTRY[k][2]) + "\n";
    }
    return t;
}

// A model that has been read in and stands at the first step of the first period, ready for a
// direct call of the flash or the outer tests. The accessors take species and cells counted from
// one.
struct NaplRun {
    Tra1Fixture f;
    std::unique_ptr<Packages> pk = std::make_unique<Packages>();

    explicit NaplRun(int iinit, int mxoutit = 1) {
        f.grid(3, 1, 1);
        f.s.SATURATION_AT = f.s.ws.reserve_x_double(3);
        f.input(napl_input(iinit, mxoutit));
        f.define_and_read();
        for (int n = 1; n <= 3; ++n) f.s.SATURATION()(n) = SW;
        f.s.KPER = 1;
        f.s.KSTP = 1;
        f.s.TRANSPORT_SPECIES_RANGE = {1, 2};
        // Assigned only after define_and_read, so that the package in pk carries what the read
        // left in f.p. From here on the tests read and change pk->tra1.
        pk->tra1 = f.p;
    }
    // Cells run fastest within a species: species 2, cell 1 is element (2 - 1) * 3 + 1 = 4.
    double conc(int k, int n) { return f.s.CONC().get(static_cast<std::size_t>((k - 1) * 3 + n)); }
    double napl(int n) { return pk->tra1.NAPL_SAT(f.s).get(static_cast<std::size_t>(n)); }
    // t selects the kind of mass term, such as STORAGE_LOSS_NAPL, and k the species within it.
    double term(int t, int k) {
        return pk->tra1.species_mass_term(f.s, pk->tra1.SPECIES_MASS_TERMS_AT, t).get(static_cast<std::size_t>(k));
    }
};

// The NAPL saturation of the equilibrium of cell n, all mass starting in
// the NAPL: sum_i M_i / (phi (Sw/Knw + Sg/Kng + Sn)) / rho_i = 1, by
// bisection.
double equilibrium_saturation(int n) {
    // Sum of the NAPL volume fractions minus one. It falls steadily as sn grows, so a positive
    // value means the trial saturation is too small; this is what makes bisection valid.
    auto excess = [n](double sn) {
        double sum = 0.0;
        for (int i = 0; i < 2; ++i) {
            // Mass per unit of cell volume, all of it in the NAPL at entry: species 1 in cell 1
            // has 0.3 * 0.05 * 1200 = 18.
            const double m = PHI * SN_ENTRY[n] * C_ENTRY[i][n];
            // Mass over the cell's capacity gives the NAPL concentration; dividing by RHO makes it
            // a volume fraction. PHI cancels. For cell 1 the condition is 0.04 / (0.00084 + sn) +
            // 0.01875 / (0.0045 + sn) = 1, met near sn = 0.0568, a little above the 0.05 at entry.
            sum += m / (PHI * (SW / KNW[i] + (1.0 - SW) / KNG[i] + sn)) / RHO[i];
        }
        return sum - 1.0;
    };
    // The root lies in this bracket for the three cells: the excess is positive at 0, where only
    // water and air hold mass, and negative at 1.
    double lo = 0.0, hi = 1.0;
    // Two hundred halvings go far beyond double precision, so no stopping test is needed and the
    // error of the reference does not count in the tolerances.
    for (int k = 0; k < 200; ++k) {
        const double mid = 0.5 * (lo + hi);
        (excess(mid) > 0.0 ? lo : hi) = mid;
    }
    return 0.5 * (lo + hi);
}

// IINIT 2 starts with the mass in the NAPL alone. The flash must reach the independent
// equilibrium, keep each species' mass, book the transfer between phases and report it, and do so
// a single time.
TEST(Tra1StartFlash, AllMassInTheNaplIsSharedOutAndBookedOnce) {
    NaplRun r(2);
    TRA1_START_FLASH(r.f.s, *r.pk);
    for (int n = 1; n <= 3; ++n) {
        SCOPED_TRACE("cell " + std::to_string(n));
        // equilibrium_saturation counts cells from zero, the model from one.
        const double sn = equilibrium_saturation(n - 1);
        EXPECT_NEAR(r.napl(n), sn, 1e-8 * sn);
        for (int k = 1; k <= 2; ++k) {
            const double m = PHI * SN_ENTRY[n - 1] * C_ENTRY[k - 1][n - 1];
            const double cn = m / (PHI * (SW / KNW[k - 1] + (1.0 - SW) / KNG[k - 1] + sn));
            // After the flash CONC holds water concentrations, hence the division by KNW. Species
            // 1 in cell 1 has a NAPL concentration of about 1041 and so about 1.04 in water.
            EXPECT_NEAR(r.conc(k, n), cn / KNW[k - 1], 1e-8 * cn / KNW[k - 1]);
            // The species' total in the three phases is what the NAPL held.
            const double cw = r.conc(k, n);
            const double cn_after = cw * KNW[k - 1];
            const double total = PHI * (SW * cw + (1.0 - SW) * cn_after / KNG[k - 1] + r.napl(n) * cn_after);
            // Far tighter than the 1e-8 above, because this total uses only the model's own
            // results: mass must be kept to rounding, however closely the flash has converged.
            EXPECT_NEAR(total, m, 1e-12 * m);
        }
    }
    // Booked: the NAPL lost what water and air gained; nothing else moved.
    for (int k = 1; k <= 2; ++k) {
        SCOPED_TRACE("species " + std::to_string(k));
        const double loss = r.term(mass_terms::STORAGE_LOSS_NAPL, k);
        const double water = r.term(mass_terms::STORAGE_GAIN_WATER, k), air = r.term(mass_terms::STORAGE_GAIN_AIR, k);
        double entry = 0.0, water_after = 0.0, air_after = 0.0;
        for (int n = 1; n <= 3; ++n) {
            // The entry mass serves only as the scale of the loss tolerance below; the other two
            // sums are what water and air hold afterwards. Cell volumes are 1, so no volume factor
            // appears.
            entry += PHI * SN_ENTRY[n - 1] * C_ENTRY[k - 1][n - 1];
            water_after += PHI * SW * r.conc(k, n);
            air_after += PHI * (1.0 - SW) * r.conc(k, n) * KGW[k - 1];
        }
        EXPECT_GT(loss, 0.0);
        // Water and air start empty, so their gain is simply what they hold after the flash.
        EXPECT_NEAR(water, water_after, 1e-6 * water_after);
        EXPECT_NEAR(air, air_after, 1e-6 * air_after);
        // The loss is a small difference of large NAPL masses, so its tolerance scales with the
        // mass at entry.
        EXPECT_NEAR(loss, water + air, 1e-9 * entry);
        // Exactly zero: with water and air empty at the start, no cell's NAPL can gain a species,
        // nor can water lose one.
        EXPECT_EQ(r.term(mass_terms::STORAGE_GAIN_NAPL, k), 0.0);
        EXPECT_EQ(r.term(mass_terms::STORAGE_LOSS_WATER, k), 0.0);
        EXPECT_EQ(r.term(mass_terms::STORAGE_GAIN_SOIL, k), 0.0);   // no sorption
    }
    const std::vector<std::string> lst = r.f.listing();
    EXPECT_TRUE(has_blocks_in_order(
        lst, {{" FLASH HAS REDISTRIBUTED MASS UPON INITIALIZATION FOR SPECIES    1",
               "          " + std::string(60, '-')},
              {rtrim("     STORAGE LOSS IN NAPL  =" + fio::format("(G14.5)", r.term(mass_terms::STORAGE_LOSS_NAPL, 1)))},
              {"     STORAGE GAIN IN SOIL  =    0.0000"},
              {" FLASH HAS REDISTRIBUTED MASS UPON INITIALIZATION FOR SPECIES    2"}}))
        << joined(lst);

    // Later calls of the first step (density calls, a repeated step) leave
    // the equilibrium and the bookings alone.
    const double sn = r.napl(1), c = r.conc(1, 1), loss = r.term(mass_terms::STORAGE_LOSS_NAPL, 1);
    // KPER and KSTP are still 1 here, so the period and step alone cannot be what holds the second
    // call back. The exact comparisons below would catch both a new solve and a second booking.
    TRA1_START_FLASH(r.f.s, *r.pk);
    EXPECT_EQ(r.napl(1), sn);
    EXPECT_EQ(r.conc(1, 1), c);
    EXPECT_EQ(r.term(mass_terms::STORAGE_LOSS_NAPL, 1), loss);
}

// Cases in which the flash must not share out mass: IINIT other than 2, or a call outside the
// first step of the first period.
TEST(Tra1StartFlash, ModesThatBookNothing) {
    struct Case {
        int iinit, kper, kstp;
        bool divided;   // the concentrations become water ones (divided by K_nw)
    };
    // IINIT 1 in the first step only converts concentrations; IINIT 0 leaves them as read. The
    // last two cases show that a later step or a later period switches off the work of IINIT 1 and
    // 2.
    const std::vector<Case> cases = {{1, 1, 1, true}, {0, 1, 1, false}, {1, 1, 2, false}, {2, 2, 1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE("IINIT " + std::to_string(c.iinit) + ", period " + std::to_string(c.kper) + ", step " +
                     std::to_string(c.kstp));
        // A new run for each case, since a call may change concentrations and the flash does not
        // repeat its work on the same run.
        NaplRun r(c.iinit);
        r.f.s.KPER = c.kper;
        r.f.s.KSTP = c.kstp;
        TRA1_START_FLASH(r.f.s, *r.pk);
        for (int k = 1; k <= 2; ++k)
            for (int n = 1; n <= 3; ++n) {
                // For species 1 in cell 1, 1200 / 1000 = 1.2 when converted, 1200 otherwise.
                const double expected = C_ENTRY[k - 1][n - 1] / (c.divided ? KNW[k - 1] : 1.0);
                EXPECT_NEAR(r.conc(k, n), expected, 1e-6 * expected);
            }
        // Exact equality is possible because SN_ENTRY is written with float literals, matching the
        // 4-byte values of the input.
        EXPECT_EQ(r.napl(1), SN_ENTRY[0]);
        EXPECT_EQ(r.term(mass_terms::STORAGE_LOSS_NAPL, 1), 0.0);
        EXPECT_FALSE(r.f.listed("FLASH HAS REDISTRIBUTED MASS"));
    }
}

// ---------------------------------------------------------------- outer tests

// The NAPL test of three outer iterations: the change of each iteration's
// flash against SNCLOSE, the report once the test passes or the iterations
// run out; a change that is not finite is a diverged test (2); a report
// that cannot be written stops the run.
TEST(Tra1OuterTests, NaplChangeIsTestedAndReported) {
    NaplRun r(2, 3);
    TransportPackage& p = r.pk->tra1;
    TransportDriver& d = r.pk->tra1_driver;
    p.SNCLOSE = 1e-3f;
    // Plays one outer iteration: cells 1 and 3 keep their previous saturation, so cell 2 alone
    // sets the largest change, cell2 - 0.02.
    auto iteration = [&](int it, double cell2) {
        d.OUTER_ITERATION = it;
        // Starts as converged, so a result of 0 or 2 can only come from the test itself.
        d.OUTER_CONVERGED = 1;
        d.outer.napl_previous = {0.05, 0.02, 0.1};
        const DoubleView napl = p.NAPL_SAT(r.f.s);
        napl(1) = 0.05;
        napl(2) = cell2;
        napl(3) = 0.1;
        TRA1_OUTER_TESTS(r.f.s, *r.pk);
        return d.OUTER_CONVERGED;
    };
    // A change of 0.52 - 0.02 = 0.5 is far above 1e-3, and iterations remain, so nothing is
    // reported yet.
    EXPECT_EQ(iteration(1, 0.52), 0);
    EXPECT_FALSE(r.f.listed("ITERATIONS FOR TIME STEP"));
    // 0.0205 - 0.02 = 5e-4 passes. The report lists both iterations, so the change of the first
    // must survive between the calls.
    EXPECT_EQ(iteration(2, 0.0205), 1);
    const std::vector<std::string> lst = r.f.listing();
    EXPECT_TRUE(has_blocks_in_order(lst, {{"     2 ITERATIONS FOR TIME STEP        1 IN STRESS PERIOD       1",
                                           "0   MAXIMUM NAPL SATURATION CHANGE FOR EACH ITERATION:"},
                                          {"   0.5000     (  1,  1,  2)  0.5000E-03 (  1,  1,  2)"}}))
        << joined(lst);

    EXPECT_EQ(iteration(3, std::nan("")), 2);
    r.f.s.LIST_UNIT = 77;   // connected to nothing
    // A change of zero passes and therefore calls for the report, which then fails on the
    // unconnected unit.
    const StopOutcome o = run_until_stop([&] { iteration(3, 0.02); });
    EXPECT_TRUE(o.stopped);
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.console.find("Error: in writing the output file"), std::string::npos) << o.console;
}

// ---------------------------------------------------------------- immobile species budget

// Three cells of thickness 1 and widths 1 (the middle one inactive), one
// transported species, DELT 2; salt species and kinetic reaction-only
// species with their own changes.
struct ImmobileRun {
    Tra1Fixture f;
    std::unique_ptr<Packages> pk = std::make_unique<Packages>();

    ImmobileRun() {
        f.grid(3, 1, 1);
        f.input(Record1{}.text() + record3() + plain_static_input());
        f.define_and_read();
        // The inactive middle cell gets large changes in the tests, so a budget that failed to
        // skip it would show at once.
        f.s.IBOUND()(2) = 0;
        f.s.DELT = 2.0;
        f.s.KSTP = 4;
        f.s.KPER = 1;
        pk->tra1 = f.p;
    }
    // The arrays hold one block of three cells per species: biosu and boldu the new and the
    // starting concentrations of the two salt species, dconc3 the reaction changes of all three
    // components. The transported species is component 1, so salt species k is component k + 1.
    void salt(const std::vector<double>& biosu, const std::vector<double>& boldu, const std::vector<double>& dconc3) {
        f.s.SLC_ACTIVE = 1;
        SaltChemistryPackage& c = pk->slc;
        c.NIMSPCSU = 2;
        c.NT = 3;
        c.BIOSU = biosu;
        c.BOLDU = boldu;
        c.DCONC3 = dconc3;
        // The totals must start at zero, as each budget adds to them: CSLCLOS and CSLCGAN are per
        // salt species, CSLCTGAN and CSLCTLOS per component.
        c.CSLCLOS.assign(2, 0.0);
        c.CSLCGAN.assign(2, 0.0);
        c.CSLCTGAN.assign(3, 0.0);
        c.CSLCTLOS.assign(3, 0.0);
    }
    // The mobile reaction set with one immobile species: the arrays the
    // budget reads, reserved in X after the transport arrays.
    void kinetic(const std::vector<double>& now, const std::vector<double>& start, const std::vector<double>& change) {
        ReactionDomainSet& m = pk->rct1.mobile;
        Workspaces& ws = f.s.ws;
        m.KINETICS = 1;
        m.NIMSPCS = 1;
        m.cell_count = f.s.SUBSURFACE_NODE_COUNT;
        // Transported species come first, so the immobile species is component NSPECI + 1 = 2.
        m.RCT1_COMPONENT_COUNT = f.s.NSPECI + 1;
        const int cells = m.cell_count, components = m.RCT1_COMPONENT_COUNT;
        m.REACTION_CHANGE_AT = ws.reserve_x_double(cells * components);
        m.IMMOBILE_CONC_AT = ws.reserve_x_double(cells);
        m.IMMOBILE_CONC_START_AT = ws.reserve_x_double(cells);
        m.PRODUCTION_AT = ws.reserve_x_double(components);
        m.DECAY_AT = ws.reserve_x_double(components);
        m.IMMOBILE_STORAGE_LOSS_AT = ws.reserve_x_double(1);
        m.IMMOBILE_STORAGE_GAIN_AT = ws.reserve_x_double(1);
        // Must follow the reservations and come before the views are taken: X has to cover the
        // reserved range, and a resize may move its storage. The max keeps X from shrinking.
        ws.X.resize(std::max(ws.X.size(), static_cast<std::size_t>(ws.X_NEXT_FREE)), 0.0f);
        auto fill = [](DoubleView to, const std::vector<double>& from) {
            // ASSERT_EQ leaves only this lambda on a mismatch; the test is marked as failed but
            // the remaining fills still run.
            ASSERT_EQ(to.size(), from.size());
            for (std::size_t i = 1; i <= from.size(); ++i) to(i) = from[i - 1];
        };
        fill(m.RCT1_IMMOBILE_CONC(f.s), now);
        fill(m.RCT1_IMMOBILE_CONC_START(f.s), start);
        fill(m.RCT1_REACTION_CHANGE(f.s), change);
    }
    void budget(ImmobileProcess process, int species, int print = 1, int cbc = 0) {
        TRA1_BUDGET_IMMOBILE(f.s, *pk, species, {process, print, cbc, f.s.TRANSPORT_TOP(), f.s.TRANSPORT_BOTTOM()});
    }
};

TEST(Tra1BudgetImmobile, EachProcessBalancesItsOwnSpecies) {
    // Salt species 2 (component 3): +0.5 and +0.1 in the active cells, the
    // inactive cell's -7 ignored; the reactions made the whole change.
    // Kinetic species 1 (component 2): -0.25 and +0.75. Both processes on.
    ImmobileRun r;
    // Storage gain: (1.5 - 1.0) + (2.1 - 2.0) = 0.6 over DELT 2 gives the rate 0.3. Salt species 1
    // is unchanged and must stay without a booking.
    r.salt({9, 9, 9, 1.5, -6.0, 2.1}, {9, 9, 9, 1.0, 1.0, 2.0}, {0, 0, 0, 0, 0, 0, 0.5, -7.0, 0.1});
    // The active cells give a loss of 0.25 / 2 = 0.125 and a gain of 0.75 / 2 = 0.375. Gains and
    // losses are summed apart, not netted over the cells.
    r.kinetic({0.75, 3.0, 1.75}, {1.0, 3.0, 1.0}, {0, 0, 0, -0.25, 9.0, 0.75});
    struct Case {
        const char* name;
        ImmobileProcess process;
        int species, component;
        double gain, loss;   // storage rates of the step (V = 1, DELT 2)
    };
    const std::vector<Case> cases = {
        {"salt chemistry", ImmobileProcess::SaltChemistry, 2, 3, 0.3, 0.0},
        {"kinetic reactions", ImmobileProcess::Reactions, 1, 2, 0.375, 0.125},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        r.budget(c.process, c.species);
        const std::vector<std::string> lst = r.f.listing();
        const int title = last_transport_budget(lst, c.component);
        ASSERT_GE(title, 0) << joined(lst);
        EXPECT_EQ(lst[static_cast<std::size_t>(title) + 1], std::string(30, ' ') + std::string(80, '-'));
        const TransportBudgetValue loss = transport_budget_value(lst, "STORAGE LOSS          =", false, c.component);
        const TransportBudgetValue production =
            transport_budget_value(lst, "PRODUCTION BY REACTION=", false, c.component);
        const TransportBudgetValue gain = transport_budget_value(lst, "STORAGE GAIN          =", true, c.component);
        const TransportBudgetValue decay = transport_budget_value(lst, "DECAY BY REACTION     =", true, c.component);
        ASSERT_TRUE(loss.found && production.found && gain.found && decay.found) << joined(lst);
        EXPECT_DOUBLE_EQ(gain.rate, c.gain);
        EXPECT_DOUBLE_EQ(loss.rate, c.loss);
        // The reactions made the whole change, so production must match the storage gain and decay
        // the storage loss; that is what closes the balance.
        EXPECT_DOUBLE_EQ(production.rate, c.gain);
        EXPECT_DOUBLE_EQ(decay.rate, c.loss);
        // The totals began at zero, so one step of length 2 gives twice the rate.
        EXPECT_DOUBLE_EQ(gain.cumulative, 2.0 * c.gain);
        EXPECT_DOUBLE_EQ(decay.cumulative, 2.0 * c.loss);
        EXPECT_NEAR(transport_budget_percent(lst, c.component).cumulative, 0.0, 1e-10);
        // One storage pair per table: the other process's species is not in it.
        const std::vector<std::string> table(lst.begin() + title, lst.end());
        EXPECT_EQ(std::count_if(table.begin(), table.end(),
                                [](const std::string& l) { return l.find("STORAGE GAIN") != std::string::npos; }),
                  1);
    }
    // The totals hold mass, not rates: 0.3 * 2 = 0.6 for the salt species, kept both by species
    // and by component.
    EXPECT_DOUBLE_EQ(r.pk->slc.CSLCGAN[1], 0.6);
    EXPECT_DOUBLE_EQ(r.pk->slc.CSLCTGAN[2], 0.6);
    EXPECT_DOUBLE_EQ(r.pk->rct1.mobile.RCT1_IMMOBILE_STORAGE_GAIN(r.f.s).get(1), 0.75);
    EXPECT_DOUBLE_EQ(r.pk->rct1.mobile.RCT1_DECAY(r.f.s).get(2), 0.25);
    EXPECT_EQ(r.pk->slc.CSLCGAN[0], 0.0);
}

// Printing is off and saving is on: the totals must still grow and the records still reach the
// file, while the listing stays free of the table.
TEST(Tra1BudgetImmobile, UnprintedBudgetStillBooksAndSavesItsRecords) {
    ImmobileRun r;
    r.salt({0, 0, 0, 1.5, 1.0, 2.0}, {0, 0, 0, 1.0, 1.0, 2.0}, {0, 0, 0, 0, 0, 0, 0.5, 0.0, 0.0});
    r.pk->tra1.TRANSPORT_CBC_UNIT = 45;
    ASSERT_TRUE(fio::open(45, r.f.path("cbc.bin").string(), fio::Form::Stream, fio::Status::Replace));
    r.budget(ImmobileProcess::SaltChemistry, 2, 0, 1);
    // The same step booked again: each call adds 0.5, which gives the total of 1.0 below.
    r.budget(ImmobileProcess::SaltChemistry, 2, 0, 1);
    // Closed before the file is read back, so that the records are written out in full.
    fio::close(45, false);
    EXPECT_DOUBLE_EQ(r.pk->slc.CSLCGAN[1], 1.0);
    EXPECT_DOUBLE_EQ(r.pk->slc.CSLCTGAN[2], 1.0);
    EXPECT_FALSE(r.f.listed("TRANSPORT MASS BUDGET FOR SPECIES"));
    std::ifstream in(r.f.path("cbc.bin"), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::size_t storage = 0, reaction = 0;
    // Counts the record labels in the raw bytes, so the check does not depend on the layout of the
    // data around them.
    for (std::size_t at = bytes.find("  STORAGE CHANGE"); at != std::string::npos;
         at = bytes.find("  STORAGE CHANGE", at + 1))
        ++storage;
    for (std::size_t at = bytes.find("COMPLEX REACTION"); at != std::string::npos;
         at = bytes.find("COMPLEX REACTION", at + 1))
        ++reaction;
    // One storage and one reaction record for each of the two calls.
    EXPECT_EQ(storage, 2u);
    EXPECT_EQ(reaction, 2u);
}

}  // namespace tra1_outer_test
}  // namespace pelorin::test

// The outer transport iterations: flash, previous iterates, tests, report
// (see tra1_outer.hpp).
#include "transport/tra1_outer.hpp"

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "chemistry/kpflash_node.hpp"
#include "chemistry/rct1.hpp"
#include "driver/packages.hpp"
#include "newton/global_system.hpp"
#include "transport/tra1_mass_terms.hpp"
#include "utilities/fortran_io.hpp"

namespace pelorin {

namespace tra1_outer_detail {

// Converts an index for the containers. The value must not be negative, since a negative int would
// wrap to a huge std::size_t.
std::size_t idx(int i) { return static_cast<std::size_t>(i); }

// Formats one record to a unit and passes the write's result to check_write, so that no caller has
// to handle the status itself.
template <class... A>
void list(int unit, std::string_view format, const A&... items) {
    fio::check_write(fio::write(unit, format, items...));
}

// The species the flash takes: all of them, or the first NSPECI - 6 with the
// reaction modules of several donors (8 and above); the flash after an outer
// iteration leaves module 9 runs alone.
int flashed_species(const SharedData& s, const Packages& pk, bool after_outer_iteration) {
    // The module number comes from the mobile set alone. With NSPECI = 10, module 8 gives 4
    // species in both flashes, module 9 gives 4 at the start and 0 after an outer iteration, and
    // module 5 gives 10.
    const int kinetics = pk.rct1.mobile.KINETICS;
    if (after_outer_iteration && kinetics > 8) return 0;
    return kinetics >= 8 ? s.NSPECI - 6 : s.NSPECI;
}

// Gathers the settings and array views that the node flash needs. Both flash routines build it
// once ahead of their cell loops and hand the same structure to each cell, so it must hold nothing
// that belongs to one cell.
FlashNodeArrays flash_arrays(SharedData& s, Packages& pk, int species) {
    TransportPackage& p = pk.tra1;
    FlashNodeArrays a;
    a.SOIL_FUNCTION_CODE = s.SOIL_FUNCTION_CODE;
    a.IINIT = p.IINIT;
    a.species = species;
    a.cell_count = s.TOTAL_NODE_COUNT;   // the stride of the node-by-species arrays
    a.RHOWP = s.RHOWP;
    a.RHOAP = s.RHOAP;
    a.GRAV = s.GRAV;
    a.ATMGP = s.ATMGP;
    a.NAPL_SPECIES_DENSITY = p.NAPL_DENSITY(s);
    a.NAPL_DENSITY = p.NAPL_CELL_WORK(s);
    a.TOP = s.TRANSPORT_TOP();
    a.BOTTOM = s.TRANSPORT_BOTTOM();
    a.NAPL_SAT = p.NAPL_SAT(s);
    a.HNEW = s.HNEW();
    a.CONC = s.CONC();
    a.KNW = p.KNW(s);
    a.KNG = p.KNG(s);
    a.SORPTION_FACTOR = p.SORPTION_FACTOR(s);
    a.FREUNDLICH_EXP = p.FREUNDLICH_EXP(s);
    a.POROSITY = p.POROSITY(s);
    a.LINR = p.LINR;
    a.NITFLASH = p.NITFLASH;
    a.IDENSAV = p.IDENSAV;
    a.FLASH_RELFAC = p.FLASH_RELFAC;
    a.FLASHVCH = p.FLASHVCH;
    a.FLASHTOL = p.FLASHTOL;
    a.COMPWAT = s.COMPWAT;
    a.COMPAIR = s.COMPAIR;
    a.COMPNAPL = p.COMPNAPL;
    return a;
}

// The water table of a cell's column where gas is the active phase: the
// given elevation, or the cell's ambient water head.
// (The flow package's arrays are reached by their offsets: their views
// belong to the flow package's own sources.)
float water_table(SharedData& s, Packages& pk, int n, int areal) {
    // Codes up to 10 have water as the active phase and get 0. Otherwise INITW selects the source,
    // and the two sources are indexed differently: the elevations by areal position (NCOL * NROW
    // values), the ambient heads by cell n.
    if (s.SOIL_FUNCTION_CODE <= 10) return 0.0f;
    if (s.INITW == 0) return s.ws.x_real(pk.bcf4.WATER_TABLE_ELEVATION_AT, idx(s.NCOL * s.NROW))(idx(areal));
    return s.ws.x_real(pk.bcf4.AMBIENT_WATER_HEAD_AT, idx(s.SUBSURFACE_NODE_COUNT))(idx(n));
}

// The active-phase saturation of cell n clipped to [0, 1].
double flash_saturation(SharedData& s, int n) {
    return std::clamp(s.SATURATION().get(idx(n)), 0.0, 1.0);
}

// A view of `count` doubles of `v` from element `first` (0-based) on.
DoubleView doubles(std::vector<double>& v, std::size_t first, std::size_t count) {
    // Growing the vector can move its storage, which invalidates views taken from it earlier. Take
    // the view again after a call that may need more room. Old values are kept and new elements
    // are 0.
    if (v.size() < first + count) v.resize(first + count, 0.0);
    return DoubleView(v.data() + first, count);
}
template <class T>
View<T> values(std::vector<T>& v, std::size_t first, std::size_t count) {
    // Grows under the same rule as doubles(): earlier views of the vector may dangle afterwards,
    // and new elements are value-initialized.
    if (v.size() < first + count) v.resize(first + count, T{});
    return View<T>(v.data() + first, count);
}

// One column of a test set: the largest change of `current` against
// `previous` over the grid cells (and with all_nodes the overland, channel
// and well nodes), into entry OUTER_ITERATION of the change and location
// tables. Returns the result flag 0, 1 or 2.
int test_column(SharedData& s, TransportOuterState& o, DoubleView current, DoubleView previous, bool all_nodes,
                float tolerance, View<float> change, View<std::int32_t> location, int mxoutit) {
    // The grid records go to the caller's tables. The overland, channel and well records go to
    // scratch arrays in the outer state, which the next column tested reuses, so they do not
    // outlast this call as results.
    ChangeRecords r;
    r.grid = change;
    r.grid_cell = location;
    const std::size_t m = idx(mxoutit);
    if (o.surface_change.size() < 3 * m) o.surface_change.assign(3 * m, 0.0f);
    if (o.surface_location.size() < 5 * m) o.surface_location.assign(5 * m, 0);
    r.olf = View<float>(o.surface_change.data(), m);
    r.chf = View<float>(o.surface_change.data() + m, m);
    r.wl5 = View<float>(o.surface_change.data() + 2 * m, m);
    // Overland and well locations take two integers per iteration, channel locations one. With m =
    // 10 the overland part is elements 0 to 19, the channel part 20 to 29 and the well part 30 to
    // 49, which is why 5 * m are reserved.
    r.olf_node = View<std::int32_t>(o.surface_location.data(), 2 * m);
    r.chf_node = View<std::int32_t>(o.surface_location.data() + 2 * m, m);
    r.wl5_node = View<std::int32_t>(o.surface_location.data() + 3 * m, 2 * m);
    const int last_row = s.SOLVER_ROW_LAST;
    // SOLVER_ROW_LAST is borrowed to tell the change routine where the tested range ends. It is
    // shared with the solver, so the saved value has to go back right after the call.
    s.SOLVER_ROW_LAST = all_nodes ? s.TOTAL_NODE_COUNT : s.NCOL * s.NROW * s.NLAY;
    int flag = 0;
    UTIL_NR_MAX_HEAD_CHANGE(s, current, previous, r, tolerance, flag, 1);
    s.SOLVER_ROW_LAST = last_row;
    return flag;
}

// The entries of one table for iterations 1..count, five per record.
void print_entries(int unit, View<float> change, View<std::int32_t> location, int count) {
    // The items hold pointers into the two tables, so the tables must not be resized before
    // write_items has run.
    std::vector<fio::OutItem> items;
    // Stops at the end of whichever table is shorter. The three location integers of iteration i
    // start at 3 * i - 2, so iteration 2 takes entries 4, 5 and 6.
    for (int i = 1; i <= count && idx(i) <= change.size() && idx(3 * i) <= location.size(); ++i) {
        items.push_back({fio::OutItem::Real4, &change(idx(i)), 1});
        items.push_back({fio::OutItem::Int, &location(idx(3 * i - 2)), 3});
    }
    if (!items.empty()) fio::check_write(fio::write_items(unit, "((1X,5(G12.4,' (',I3,',',I3,',',I3,')')))", items));
}

void print_table(int unit, const std::string& title, int number, const std::string& tail, const char* heads,
                 View<float> change, View<std::int32_t> location, int count) {
    list(unit, "('0',A,I5,A)", title, number, tail);
    // The heads become part of a quoted literal in the format, so they must not contain an
    // apostrophe. The repeat count 5 matches the five records per line of print_entries.
    list(unit, std::string("('0',5('") + heads + "'))");
    list(unit, "(1X,132('-'))");
    print_entries(unit, change, location, count);
    list(unit, "('0')");
}

// A set of columns of one process: the tables are (MXOUTIT) changes and
// (3, MXOUTIT) locations per column.
struct TestSet {
    View<float> change;
    View<std::int32_t> location;
    View<float> change_of(int column, int mxoutit) const {
        // Columns lie MXOUTIT changes, or 3 * MXOUTIT location integers, apart. With MXOUTIT = 20,
        // column 3 starts at offset 40 in the changes and at offset 120 in the locations.
        return View<float>(change.data() + idx(column - 1) * idx(mxoutit), idx(mxoutit));
    }
    View<std::int32_t> location_of(int column, int mxoutit) const {
        return View<std::int32_t>(location.data() + 3 * idx(column - 1) * idx(mxoutit), 3 * idx(mxoutit));
    }
};

// The salt chemistry's tables, grown to `columns` columns first.
TestSet salt_tables(SaltChemistryPackage& c, int columns, int mxoutit) {
    // The column offsets depend on MXOUTIT and not on the number of columns, so a later call with
    // more columns leaves the records already written where they are. Sets returned earlier must
    // be fetched again, as the vectors may have moved.
    const std::size_t n = idx(columns) * idx(mxoutit);
    return TestSet{values(c.SLCCG, 0, n), values(c.LRCHSLC, 0, 3 * n)};
}

// The reaction set's tables, reserved with MXOUTIT iterations per component.
TestSet reaction_tables(SharedData& s, const ReactionDomainSet& r) {
    return TestSet{r.RCT1_OUTER_HISTORY(s), r.RCT1_OUTER_HISTORY3(s)};
}

// Sets OUTER_CONVERGED from the flags of one set: it stays 1 only when every
// column of the set converged (flag 1).
void close_set(TransportDriver& d, bool all_converged) {
    // This can lower the flag but never raise it, so a failed set cannot be undone by a later one.
    // A flag of 2 left by the saturation test also becomes 0 here.
    if (!(all_converged && d.OUTER_CONVERGED == 1)) d.OUTER_CONVERGED = 0;
}

}  // namespace tra1_outer_detail

using namespace tra1_outer_detail;

// True when reactions, NAPL partitioning or salt chemistry take part. A negative KINETICS counts
// here, unlike in tra1_inner_failure_cuts_step, which asks for a value above 0.
bool tra1_outer_process_active(const SharedData& s, const Packages& pk) {
    return pk.rct1.mobile.KINETICS != 0 || pk.rct1.immobile.KINETICS != 0 || pk.tra1.IEQPART == 2 ||
           s.SLC_ACTIVE != 0;
}

// Returns a reference to a single function-local object, so assigning to it replaces the reaction
// step for the rest of the process. The cast picks one overload of RCT1_REACT as the default.
OuterReactionStep& tra1_reaction_step() {
    static OuterReactionStep step = static_cast<void (*)(SharedData&, Packages&, int, int)>(&RCT1_REACT);
    return step;
}

// The start flash and the outer flash both call through this object, so a replacement assigned
// here takes effect in both.
OuterFlashNode& tra1_flash_node() {
    static OuterFlashNode flash = &KPFLASH_NODE;
    return flash;
}

bool tra1_inner_failure_cuts_step(const SharedData& s, const Packages& pk) {
    return pk.rct1.mobile.KINETICS > 0 || pk.rct1.immobile.KINETICS > 0 || pk.tra1.IEQPART == 2 ||
           s.SLC_ACTIVE != 0;
}

// Equilibrates the initial state cell by cell and returns whether it did so. With IINIT = 2 it
// also books the moved mass: the NAPL mass is summed before a cell's flash, the phase masses are
// derived from the concentrations after it, and the differences go to the storage terms.
bool TRA1_START_FLASH(SharedData& s, Packages& pk) {
    TransportPackage& p = pk.tra1;
    TransportOuterState& o = pk.tra1_driver.outer;
    if (s.KPER != 1 || s.KSTP != 1) return false;
    if (p.IEQPART != 2 || p.IINIT == 0 || o.start_flash_done) return false;
    // Once per run: a repeat would flash an equilibrated state again, take
    // its water concentrations for NAPL ones and book the moves twice.
    o.start_flash_done = true;
    // Mode 1 marks the start flash for the node routine. TRA1_OUTER_FLASH sets the mode back to 0
    // for its own calls.
    o.FLASH_MODE = 1;
    const bool book = p.IINIT == 2;
    const int first = s.TRANSPORT_SPECIES_RANGE[0], last = s.TRANSPORT_SPECIES_RANGE[1];
    FlashNodeArrays a = flash_arrays(s, pk, flashed_species(s, pk, false));
    const View<float> phi = p.POROSITY(s), top = s.TRANSPORT_TOP(), bottom = s.TRANSPORT_BOTTOM();
    const View<float> delr = s.DELR(), delc = s.DELC(), radius = s.NODE_RADIUS();
    const View<float> knw = p.KNW(s), kgw = p.KGW(s), kng = p.KNG(s), sorption = p.SORPTION_FACTOR(s);
    const DoubleView conc = s.CONC(), napl = p.NAPL_SAT(s);
    const std::size_t N = idx(s.TOTAL_NODE_COUNT);
    const bool air = s.SOIL_FUNCTION_CODE > 10;
    auto term = [&](int t) { return p.species_mass_term(s, p.SPECIES_MASS_TERMS_AT, t); };
    // Adds to what the term already holds, so the contributions of the cells accumulate per
    // species.
    auto add = [](const DoubleView& v, int species, double mass) {
        v(idx(species)) = v.get(idx(species)) + mass;
    };
    // One element more than NSPECI lets the species number serve directly as index. The entries
    // must be 0 at the start of each cell, because the loop below adds to them.
    std::vector<double> pre(idx(std::max(s.NSPECI, 0)) + 1, 0.0);
    for (int k = 1; k <= s.NLAY; ++k)
        for (int i = 1; i <= s.NROW; ++i)
            for (int j = 1; j <= s.NCOL; ++j) {
                // Columns run fastest, then rows, then layers. With NCOL = 10 and NROW = 5, layer
                // 2, row 3, column 4 is cell 74, and its areal position is 24.
                const int n = ((k - 1) * s.NROW + i - 1) * s.NCOL + j;
                const int areal = (i - 1) * s.NCOL + j;
                // In an axisymmetric grid the width across a row is the circumference at the
                // node's radius, so a radius of 10 gives about 62.83. It is written into DELC
                // itself and has to precede the two volumes computed from DELC below.
                if (book && s.AXISYMMETRIC_FLAG > 0 && radius.size() >= idx(j))
                    delc(idx(areal)) = 6.2831855f * radius(idx(j));
                const float thickness = top(idx(n)) - bottom(idx(n));
                // This must run before the flash, which changes both saturation and concentration.
                // At this point the concentration is still that of the NAPL: a pore volume of 2, a
                // saturation of 0.1 and a concentration of 100 give a mass of 20.
                if (book) {
                    const float pore = phi(idx(n)) * delr(idx(areal)) * thickness * delc(idx(areal));
                    for (int sp = first; sp <= last; ++sp)
                        pre[idx(sp)] += napl.get(idx(n)) * static_cast<double>(pore) *
                                        conc.get(idx(sp - 1) * N + idx(n));
                }
                // Taken before the flash and used again in the booking below, so the water and air
                // masses rest on the same active-phase saturation that the flash was given.
                const double Sw = flash_saturation(s, n);
                tra1_flash_node()(a, n, Sw, water_table(s, pk, n, areal), o.FLASH_MODE, o.flash_structure);
                if (!book) continue;
                const float V = thickness * delc(idx(areal)) * delr(idx(areal));
                const float theta_v = phi(idx(n)) * V;
                // Sn is read after the flash and is therefore the new NAPL saturation. Sa is the
                // pore fraction not held by the active phase, and the clipping of Sw keeps it
                // between 0 and 1.
                const double theta = phi(idx(n)), Sa = 1.0 - Sw, Sn = napl.get(idx(n));
                for (int sp = first; sp <= last; ++sp) {
                    // Pore volume times the active phase's new concentration. It becomes a phase
                    // mass only after multiplication by a saturation and, for the other phases, a
                    // partition coefficient.
                    const double M = static_cast<double>(theta_v) * conc.get(idx(sp - 1) * N + idx(n));
                    const double Kd = p.LINR != 0 ? static_cast<double>(sorption(idx(sp - 1) * N + idx(n))) : 0.0;
                    const double K = kgw(idx(sp));
                    double Kn = 0.0, W = 0.0, A = 0.0, S = 0.0;
                    // Water is the active phase, so the air concentration is K times the stored
                    // one. With M = 20, Sw = 0.75 and K = 0.2, water holds 15 and air 1. Dividing
                    // by theta in the soil term cancels the porosity contained in M.
                    if (!air) {
                        Kn = knw(idx(sp));
                        W = Sw * M;
                        A = Sa * M * K;
                        S = Kd * M / theta;
                    } else {
                        // Gas is the active phase, so Sw is the gas saturation, Sa the water's,
                        // and the water concentration is the stored one divided by K. K must not
                        // be 0 here. With M = 20, Sw = 0.75 and K = 0.2, water holds 25 and air
                        // 15.
                        Kn = kng(idx(sp));
                        W = Sa * M / K;
                        A = Sw * M;
                        S = Kd * M / (K * theta);
                    }
                    // The NAPL's change is a loss when it gave mass away, a
                    // gain when it took mass up; the other phases held
                    // nothing before (all mass starts in the NAPL) and gain.
                    const double delta = pre[idx(sp)] - Sn * M * Kn;
                    // Both terms receive positive amounts. A NAPL mass falling from 20 to 14 books
                    // a loss of 6, one rising from 20 to 23 a gain of 3.
                    if (delta > 0.0) add(term(mass_terms::STORAGE_LOSS_NAPL), sp, delta);
                    else add(term(mass_terms::STORAGE_GAIN_NAPL), sp, -delta);
                    add(term(mass_terms::STORAGE_GAIN_WATER), sp, W);
                    add(term(mass_terms::STORAGE_GAIN_SOIL), sp, S);
                    add(term(mass_terms::STORAGE_GAIN_AIR), sp, A);
                    // Cleared for the next cell; otherwise its mass before the flash would include
                    // this cell's.
                    pre[idx(sp)] = 0.0;
                }
            }
    if (!book) return true;
    const int lst = s.LIST_UNIT;
    struct Line {
        const char* label;
        int term;
    };
    // The lines show the full content of each term. The loss terms of water, air and soil are not
    // changed by this routine and print whatever they already held.
    const Line lines[] = {
        {"STORAGE LOSS IN NAPL  =", mass_terms::STORAGE_LOSS_NAPL},
        {"STORAGE LOSS IN WATER =", mass_terms::STORAGE_LOSS_WATER},
        {"STORAGE LOSS IN AIR   =", mass_terms::STORAGE_LOSS_AIR},
        {"STORAGE LOSS IN SOIL  =", mass_terms::STORAGE_LOSS_SOIL},
        {"STORAGE GAIN IN NAPL  =", mass_terms::STORAGE_GAIN_NAPL},
        {"STORAGE GAIN IN WATER =", mass_terms::STORAGE_GAIN_WATER},
        {"STORAGE GAIN IN AIR   =", mass_terms::STORAGE_GAIN_AIR},
        {"STORAGE GAIN IN SOIL  =", mass_terms::STORAGE_GAIN_SOIL},
    };
    for (int sp = first; sp <= last; ++sp) {
        list(lst, "(1X,'FLASH HAS REDISTRIBUTED MASS UPON INITIALIZATION FOR',1X,'SPECIES',I5)", sp);
        list(lst, "(10X,60('-'))");
        for (const Line& l : lines) list(lst, "(5X,A,G14.5)", std::string(l.label), term(l.term).get(idx(sp)));
    }
    return true;
}

// Repeats the flash over the grid cells after an outer iteration. It first keeps the NAPL
// saturations, which TRA1_OUTER_TESTS then compares with the flashed ones, so it has to run before
// those tests.
void TRA1_OUTER_FLASH(SharedData& s, Packages& pk) {
    TransportPackage& p = pk.tra1;
    TransportOuterState& o = pk.tra1_driver.outer;
    const DoubleView napl = p.NAPL_SAT(s);
    const std::size_t cells = idx(s.SUBSURFACE_NODE_COUNT);
    if (o.napl_previous.size() < cells) o.napl_previous.resize(cells);
    // Done ahead of the early return below, so the kept saturations are up to date even when no
    // species is flashed.
    for (std::size_t n = 1; n <= std::min(cells, napl.size()); ++n) o.napl_previous[n - 1] = napl.get(n);
    o.FLASH_MODE = 0;
    const int species = flashed_species(s, pk, true);
    if (species <= 0) return;
    FlashNodeArrays a = flash_arrays(s, pk, species);
    for (int k = 1; k <= s.NLAY; ++k)
        for (int i = 1; i <= s.NROW; ++i)
            for (int j = 1; j <= s.NCOL; ++j) {
                const int n = ((k - 1) * s.NROW + i - 1) * s.NCOL + j;
                tra1_flash_node()(a, n, flash_saturation(s, n), water_table(s, pk, n, (i - 1) * s.NCOL + j),
                             o.FLASH_MODE, o.flash_structure);
            }
}

// Stores the current concentrations as the previous iterate for TRA1_OUTER_TESTS. The column
// layout must match the one run_set reads there: the NSPECI species first, then the reaction-only
// species, all at the same stride.
void TRA1_KEEP_OUTER_ITERATE(SharedData& s, Packages& pk) {
    TransportPackage& p = pk.tra1;
    const TransportDriver& d = pk.tra1_driver;
    // With MXOUTIT of 2 or less the tests return at once as well, so no iterate is needed.
    if (p.MXOUTIT <= 2 || d.OUTER_ITERATION >= p.MXOUTIT) return;
    const std::size_t N = idx(s.TOTAL_NODE_COUNT), cells = idx(s.SUBSURFACE_NODE_COUNT);
    const int ns = s.NSPECI;
    const DoubleView conc = s.CONC();
    // The offset `first` is 0-based while the views count from 1, so an offset of 100 starts
    // reading at element 101.
    auto copy = [](const DoubleView& from, std::size_t first, std::size_t count, DoubleView to) {
        for (std::size_t n = 1; n <= count; ++n) to(n) = from.get(first + n);
    };
    // Columns of the previous iterate are `ld` values apart: the salt
    // chemistry's take all nodes, the reactions' (reserved per cell) the
    // cells; the reaction-only species take the cells.
    auto keep = [&](DoubleView previous, std::size_t ld, const DoubleView& species, std::size_t species_ld,
                    std::size_t species_count, const DoubleView& im, int immobile_count) {
        for (int k = 1; k <= ns; ++k)
            copy(species, idx(k - 1) * species_ld, species_count, previous.part(idx(k - 1) * ld + 1, species_count));
        // Reaction-only species follow as columns NSPECI + j. With 3 species and a stride of 100,
        // the first one starts at element 301. The loop ends early if the source holds fewer full
        // columns than the count says.
        for (int j = 1; j <= immobile_count && im.size() >= idx(j) * cells; ++j)
            copy(im, idx(j - 1) * cells, cells, previous.part(idx(ns + j - 1) * ld + 1, cells));
    };
    const ReactionDomainSet& mobile = pk.rct1.mobile;
    const ReactionDomainSet& immobile = pk.rct1.immobile;
    // The mobile concentrations are N values apart in CONC but are stored packed at one column per
    // `cells` values, so values at overland, channel and well nodes are left out.
    if (mobile.KINETICS != 0)
        keep(mobile.RCT1_OUTER_PREVIOUS(s), cells, conc, N, cells, mobile.RCT1_IMMOBILE_CONC(s), mobile.NIMSPCS);
    if (immobile.KINETICS != 0)
        keep(immobile.RCT1_OUTER_PREVIOUS(s), cells, p.CONC_IMMOBILE(s), cells, cells, immobile.RCT1_IMMOBILE_CONC(s),
             immobile.NIMSPCS);
    if (s.SLC_ACTIVE != 0) {
        SaltChemistryPackage& c = pk.slc;
        // The buffer is grown to full columns of N values. A reaction-only species fills just the
        // first `cells` values of its column.
        keep(doubles(c.BUFFRSLC, 0, idx(ns + c.NIMSPCSU) * N), N, conc, N, N, DoubleView(c.BIOSU.data(), c.BIOSU.size()),
             c.NIMSPCSU);
    }
}

// Compares the current iterate with the kept one, records the largest change of each column,
// combines the results into OUTER_CONVERGED and prints the tables when the iterations end. Without
// NAPL partitioning, the sets start from the value OUTER_CONVERGED has on entry.
void TRA1_OUTER_TESTS(SharedData& s, Packages& pk) {
    TransportPackage& p = pk.tra1;
    TransportDriver& d = pk.tra1_driver;
    TransportOuterState& o = d.outer;
    const int M = p.MXOUTIT, it = d.OUTER_ITERATION, ns = s.NSPECI;
    // OUTER_CONVERGED stays as the caller left it in this case.
    if (M <= 2) return;
    const std::size_t N = idx(s.TOTAL_NODE_COUNT), cells = idx(s.SUBSURFACE_NODE_COUNT);
    const int kiter = s.KITER;
    // KITER is lent to the change routine so that it records under the outer iteration number. The
    // saved value is put back after the last set.
    s.KITER = it;
    const DoubleView conc = s.CONC();

    if (p.IEQPART == 2) {
        const DoubleView napl = p.NAPL_SAT(s);
        // This assigns the flag outright, whereas the sets below can only lower it. It therefore
        // has to come first, or it would overwrite their result.
        d.OUTER_CONVERGED = test_column(s, o, napl, doubles(o.napl_previous, 0, cells), false, p.SNCLOSE,
                                        p.OUTER_MAX_CHANGE(s), p.OUTER_MAX_CHANGE_LOC(s), M);
    }
    // One process's set: its species columns over all nodes, then its
    // reaction-only species over the cells, each against its own tolerance.
    // The previous iterate's columns are `ld` values apart (see
    // TRA1_KEEP_OUTER_ITERATE).
    auto run_set = [&](const DoubleView& previous, std::size_t ld, const DoubleView& species, std::size_t species_ld,
                       std::size_t species_count, const DoubleView& im, int immobile_count, View<float> tolerance,
                       const TestSet& tables) {
        bool converged = true;
        // The loop goes on after a column has failed, so that each column has a record for this
        // iteration in the printed tables.
        for (int c = 1; c <= ns + immobile_count; ++c) {
            const bool is_species = c <= ns;
            const std::size_t count = is_species ? species_count : cells;
            const DoubleView current =
                is_species ? species.part(idx(c - 1) * species_ld + 1, count) : im.part(idx(c - ns - 1) * cells + 1, cells);
            // The test extends beyond the grid only for species columns that span all N nodes.
            // Reaction-only species are always tested on the grid cells.
            const int flag = test_column(s, o, current, previous.part(idx(c - 1) * ld + 1, count),
                                         is_species && species_count == N, tolerance(idx(c)), tables.change_of(c, M),
                                         tables.location_of(c, M), M);
            converged = converged && flag == 1;
        }
        close_set(d, converged);
    };
    SaltChemistryPackage& slc = pk.slc;
    if (s.SLC_ACTIVE != 0) {
        const int columns = ns + slc.NIMSPCSU;
        run_set(doubles(slc.BUFFRSLC, 0, idx(columns) * N), N, conc, N, N, DoubleView(slc.BIOSU.data(), slc.BIOSU.size()),
                slc.NIMSPCSU, values(slc.SLCTOL, 0, idx(columns)), salt_tables(slc, columns, M));
    }
    const ReactionDomainSet& mobile = pk.rct1.mobile;
    const ReactionDomainSet& immobile = pk.rct1.immobile;
    if (mobile.KINETICS != 0)
        run_set(mobile.RCT1_OUTER_PREVIOUS(s), cells, conc, N, cells, mobile.RCT1_IMMOBILE_CONC(s), mobile.NIMSPCS,
                mobile.RCT1_OUTER_TOL(s), reaction_tables(s, mobile));
    if (immobile.KINETICS != 0)
        run_set(immobile.RCT1_OUTER_PREVIOUS(s), cells, p.CONC_IMMOBILE(s), cells, cells,
                immobile.RCT1_IMMOBILE_CONC(s), immobile.NIMSPCS, immobile.RCT1_OUTER_TOL(s),
                reaction_tables(s, immobile));
    s.KITER = kiter;

    // The report waits for convergence or for the last permitted iteration. A flag of 2, which can
    // remain when only the saturation test has run, also leads to the report.
    if (d.OUTER_CONVERGED == 0 && it != M) return;
    const int lst = s.LIST_UNIT;
    list(lst, "('0')");
    list(lst, "(1X,I5,' ITERATIONS FOR TIME STEP ',I8,' IN STRESS PERIOD',I8)", it, s.KSTP, s.KPER);
    if (p.IEQPART == 2) {
        list(lst, "('0','   MAXIMUM NAPL SATURATION CHANGE FOR',1X,'EACH ITERATION:')");
        list(lst, "('0',5(' SAT CHANGE,LAYER,ROW,COL,'))");
        list(lst, "(1X,132('-'))");
        print_entries(lst, p.OUTER_MAX_CHANGE(s), p.OUTER_MAX_CHANGE_LOC(s), it);
        list(lst, "('0')");
    }
    list(lst, "('0')");
    const char* heads = "CONC CHANGE,LAYER,ROW,COL,";
    auto tables = [&](const TestSet& t, int immobile_count, const std::string& tail) {
        for (int k = 1; k <= ns; ++k)
            print_table(lst, "   MAXIMUM CONC CHANGE OF SPECIES", k, tail, heads, t.change_of(k, M),
                        t.location_of(k, M), it);
        for (int j = 1; j <= immobile_count; ++j)
            print_table(lst, "   MAXIMUM CONC CHANGE OF IMMOBILE SPECIES", j, tail, heads, t.change_of(ns + j, M),
                        t.location_of(ns + j, M), it);
    };
    if (mobile.KINETICS != 0)
        tables(reaction_tables(s, mobile), mobile.NIMSPCS, "FOR EACH REACTION ITERATION:");
    if (immobile.KINETICS != 0)
        tables(reaction_tables(s, immobile), immobile.NIMSPCS, "FOR EACH REACTION ITERATION IN IMMOBILE DOMAIN IS:");
    if (s.SLC_ACTIVE != 0) {
        // The loop below prints NT columns, which may exceed the number tested, so the tables are
        // first grown to the larger count. Columns added here print as zeros.
        const TestSet t = salt_tables(slc, std::max(slc.NT, ns + slc.NIMSPCSU), M);
        for (int k = 1; k <= slc.NT; ++k)
            print_table(lst, "   MAXIMUM CONC CHANGE OF SPECIES", k, "FOR EACH SALTCHEM ITERATION:", heads,
                        t.change_of(k, M), t.location_of(k, M), it);
    }
}

namespace tra1_outer_detail {

// The state outside the species columns between its start-of-step values
// and its values now: back to the start (restore) or the start moved on.
void copy_outer_state(SharedData& s, Packages& pk, bool restore) {
    // The ranges must have equal length, since the copy is bounded by its source alone. The one
    // caller below trims both to the shorter vector first.
    auto copy = [restore](auto& now, auto& start) {
        if (restore) std::copy(start.begin(), start.end(), now.begin());
        else std::copy(now.begin(), now.end(), start.begin());
    };
    TransportPackage& p = pk.tra1;
    if (p.IEQPART == 2) {
        const DoubleView now = p.NAPL_SAT(s), old = p.NAPL_SAT_OLD(s);
        for (std::size_t n = 1; n <= std::min(now.size(), old.size()); ++n) {
            if (restore) now(n) = old.get(n);
            else old(n) = now.get(n);
        }
    }
    for (ReactionDomainSet* r : {&pk.rct1.mobile, &pk.rct1.immobile}) {
        // Handled before the check on KINETICS and NIMSPCS, so the pools are copied even for a set
        // without reaction-only species.
        if (r->has_pools()) {
            // Columns 1 and 2 of the varying parameters: the first two columns of cells.
            const View<float> pools(r->RCT1_VARYING_PARAMS(s).data(), 2 * idx(r->cell_count));
            // Keeping also sizes the saved copy. A restore without a preceding keep finds a
            // different size and leaves the pools unchanged.
            if (!restore) r->pools_start.assign(pools.begin(), pools.end());
            else if (r->pools_start.size() == pools.size())
                std::copy(r->pools_start.begin(), r->pools_start.end(), pools.begin());
        }
        if (r->KINETICS == 0 || r->NIMSPCS == 0) continue;
        const DoubleView now = r->RCT1_IMMOBILE_CONC(s), start = r->RCT1_IMMOBILE_CONC_START(s);
        for (std::size_t n = 1; n <= std::min(now.size(), start.size()); ++n) {
            if (restore) now(n) = start.get(n);
            else start(n) = now.get(n);
        }
    }
    if (pk.slc.NIMSPCSU > 0) {
        // Only the length common to both vectors is copied, so neither is overrun when their sizes
        // differ.
        const std::size_t n = std::min(pk.slc.BIOSU.size(), pk.slc.BOLDU.size());
        std::span<double> now(pk.slc.BIOSU.data(), n), start(pk.slc.BOLDU.data(), n);
        copy(now, start);
    }
}

}  // namespace tra1_outer_detail

// Needs a preceding TRA1_KEEP_OUTER_STATE, made at the start of the step. Values are put back in
// cells with IBOUND 0 too, and the species columns themselves are not touched.
void TRA1_RESTORE_OUTER_STATE(SharedData& s, Packages& pk) { copy_outer_state(s, pk, true); }

// Makes the present values the new start of step. The values kept before are lost, so a step that
// may still be repeated must not be kept yet.
void TRA1_KEEP_OUTER_STATE(SharedData& s, Packages& pk) { copy_outer_state(s, pk, false); }

// A narrower restore than TRA1_RESTORE_OUTER_STATE: it resets the pools and the reaction-only
// species in cells with nonzero IBOUND and clears their recorded change, but leaves NAPL
// saturations and salt chemistry alone.
void tra1_reaction_species_to_step_start(SharedData& s, Packages& pk) {
    const View<std::int32_t> ibound = s.IBOUND();
    for (const ReactionDomainSet* r : {&pk.rct1.mobile, &pk.rct1.immobile}) {
        if (r->has_pools() && r->pools_start.size() == 2 * idx(r->cell_count)) {
            const View<float> pools = r->RCT1_VARYING_PARAMS(s);
            // The two pool columns lie one after the other, and the remainder finds the cell: with
            // 100 cells, element 105 is cell 5 of the second column.
            for (std::size_t n = 1; n <= r->pools_start.size(); ++n)
                if (ibound((n - 1) % idx(r->cell_count) + 1) != 0) pools(n) = r->pools_start[n - 1];
        }
        if (r->KINETICS == 0 || r->NIMSPCS == 0) continue;
        const DoubleView now = r->RCT1_IMMOBILE_CONC(s), start = r->RCT1_IMMOBILE_CONC_START(s);
        const DoubleView change = r->RCT1_REACTION_CHANGE(s);
        const std::size_t cells = idx(r->cell_count);
        // The reaction step skips the cells with IBOUND 0: they keep their
        // values and their change. Column j of the immobile species is
        // column NSPECI + j of the change, which the next reaction step
        // adds to as to the change of a step not reacted yet.
        for (std::size_t n = 1; n <= std::min(now.size(), start.size()); ++n) {
            if (ibound((n - 1) % cells + 1) == 0) continue;
            now(n) = start.get(n);
            // Skips the NSPECI species columns. With 3 species and 100 cells, n = 105 (cell 5 of
            // the second reaction-only species) maps to 405, which is cell 5 of column 5.
            const std::size_t m = idx(s.NSPECI) * cells + n;
            // The bound matters because the change array may end before the reaction-only columns
            // do.
            if (m <= change.size()) change(m) = 0.0;
        }
    }
}

}  // namespace pelorin

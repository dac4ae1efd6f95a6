#pragma once
// The species mass budget at the end of a transport step: the mass rates of
// the step in every store of the cells (water, air, NAPL, soil, the
// immobile domain), decay and production from parents, the exchange
// between the domains, the well-bore and surface storage, the mass fluxes
// of every boundary package; each rate times DELT is added to the
// species' cumulative masses (tra1_mass_terms.hpp gives their order), the
// cell-by-cell records go to TRANSPORT_CBC_UNIT and each package's
// mass-flux unit, and the budget table is printed when the step asks for
// it.
//
// The rates are evaluated with the solved concentrations and the same
// storage, decay and source rules as the transport matrix (tra1_storage.cpp,
// tra1_decay.cpp, tra1_sources.cpp), so that a step that solved to
// closure balances.
#include <array>
#include <string>
#include <vector>

#include "basic/shared_data.hpp"
#include "transport/tra1.hpp"

namespace pelorin {

struct Packages;
struct TransportBoundaryPackages;

// Rate in and rate out of one term in the last step (mass per time, both >= 0).
struct TermRates {
    double in = 0.0, out = 0.0;
    void add(double r) {
        if (r > 0.0) in += r;
        else if (r < 0.0) out -= r;
    }
};

// The package terms of the dispatcher, in its order.
enum class PackageTerm : int { PCN, WEL, FHB, DRN, RCH, EVT, ETS, IPT, RIV, GHB, FWL, WL5, CHD, RES,
                               OLF_WELLS, OLF_SPECIAL, CHF_WELLS, CHF_SPECIAL, WSS, COUNT };

// The step sums of the cell, surface and well terms (mobile domain in 8
// bytes, immobile domain and transfer in 4 bytes).
struct SpeciesStepRates {
    double storage_loss_water = 0, storage_loss_air = 0, storage_loss_napl = 0, storage_loss_soil = 0;
    double storage_gain_water = 0, storage_gain_air = 0, storage_gain_napl = 0, storage_gain_soil = 0;
    double decay_water = 0, decay_air = 0, decay_napl = 0, decay_soil = 0;
    double parent_water = 0, parent_air = 0, parent_napl = 0, parent_soil = 0;
    double salt_production = 0, salt_decay = 0;
    // Kinetic reactions of the mobile and of the immobile domain.
    double reaction_production = 0, reaction_decay = 0, im_reaction_production = 0, im_reaction_decay = 0;
    // Inflow the prescribed concentrations add back for the change by
    // reaction or salt chemistry at their cells.
    float prescribed_correction = 0;
    float im_storage_loss = 0, im_storage_gain = 0, im_soil_loss = 0, im_soil_gain = 0;
    float im_decay_water = 0, im_decay_soil = 0, im_parent_water = 0, im_parent_soil = 0;
    float transfer_to = 0, transfer_from = 0;
    // Ponded water above the recharge cells.
    double ponded_storage_gain = 0, ponded_storage_loss = 0, ponded_decay = 0, ponded_generation = 0;
};

// State of the species budget kept between calls (a member of the driver's
// package set).
struct TransportBudget {
    // The floors of the storage terms: subsurface saturation, overland and
    // channel depth, multi-node-well fill (4-byte reals). They hold their
    // values from the start, so a budget called before the first transport
    // step uses the same floors as every later one.
    float SATURATION_FLOOR = 0.00101f;
    float OLF_DEPTH_FLOOR = 0.0101f;
    float CHF_DEPTH_FLOOR = 0.0101f;
    float WELL_FILL_FLOOR = 1.0f;

    // The eight cell buffers of the records (TOTAL_NODE_COUNT each, sized
    // at the first call that saves).
    std::array<std::vector<float>, 8> buffers;
    std::vector<float> PCN_MARKER;     // one call of the dispatcher
    std::vector<float> WL5_BUFFER;     // NLAY x MXFWEL5, allocated at the first WL5 budget
    bool wl5_buffer_allocated = false;

    // Per-species accumulators kept outside SPECIES_MASS_TERMS: the mass the
    // drains returned, the complex-ET removal, the water-supply terms and the
    // salt-chemistry production and decay.
    std::vector<double> CDRNGAN, CIPTLOS, WSS_IN, WSS_OUT, CSLCTGAN, CSLCTLOS;

    // The rates of the last call.
    SpeciesStepRates step;
    std::array<TermRates, static_cast<int>(PackageTerm::COUNT)> package{};
    double DRAIN_RETURN_RATE = 0.0;

    // Test hooks: the allocations of the overland complex-ET buffer and of
    // the multi-node-well buffer fail.
    bool fail_buffolf_allocation = false;
    bool fail_wl5_buffer_allocation = false;

    TermRates& rates(PackageTerm t) { return package[static_cast<std::size_t>(t)]; }
};

// The flags of one budget call: the budget print flag, the cell-by-cell
// flag and the old-saturation flag (0: the start-of-step saturation and
// volumes are those of now). A call that does not book shows the rates of
// the current state against the cumulative masses as they stand and adds
// nothing to them: no time has passed (the budget of the initial state).
struct BudgetCall {
    int print_flag = 0;
    int cbc_flag = 0;
    int old_saturation_flag = 1;
    bool book = true;
};

// The process whose reaction-only species an immobile-species budget
// closes: the kinetic reactions (RCT1_IMMOBILE_CONC of the mobile set) or the
// salt chemistry (BIOSU). Each has its own species list.
enum class ImmobileProcess { Reactions, SaltChemistry };

// The flags and elevations of one immobile-species budget call.
struct ImmobileBudgetCall {
    ImmobileProcess process = ImmobileProcess::Reactions;
    int print_flag = 0;
    int cbc_flag = 0;
    View<float> top, bottom;   // cell top and bottom elevations
};

// ---------------------------------------------------------------- entries

// The species budget of `species` at the end of a transport step (or
// sub-step) of length DELT.
void TRA1_BUDGET(SharedData& s, Packages& pk, int species, const BudgetCall& call);

// The mass budget of reaction-only species `species` of `call.process`
// over the step: storage change and production or decay by reaction over
// the active cells (bulk volume, no porosity), the cumulative masses, the
// cell-by-cell records and the table (component NSPECI + species).
void TRA1_BUDGET_IMMOBILE(SharedData& s, Packages& pk, int species, const ImmobileBudgetCall& call);

// Storage in the bores of the multi-node wells: adds the loss and gain
// times DELT to the water storage accumulators of the species and returns
// {loss rate, gain rate}. With save, each well node's rate goes to buffer
// at its node.
std::array<double, 2> WL5_TRANSPORT_BUDGET(SharedData& s, TransportPackage& p, int species, int old_saturation_flag,
                                           float fill_floor, bool save, std::vector<float>& buffer);

// The package mass fluxes of `species`: every package that is on, in the
// fixed order; each leaves its rates in budget.package and adds them times
// DELT to its cumulative in and out.
void TRA1_BUDGET_BOUNDARIES(SharedData& s, Packages& pk, int species, int cbc_flag);

// The table of the species (cumulative masses and the rates of the step),
// printed when print is true. Returns the totals {I, i, O, o}.
std::array<double, 4> TRA1_BUDGET_TABLE(SharedData& s, Packages& pk, int species, bool print);

// Percent discrepancy of a column: 100 (in - out) / ((in + out) / 2), with
// the divisor 1 when in + out is at most 1e-4 (its 4-byte value).
double tra1_budget_percent(double in, double out);

// The rates of component `component`'s table (a species, or NSPECI + j for
// reaction-only species j) checked for a miss by their percent discrepancy.
void check_species_budget(SharedData& s, int component, double rate_in, double rate_out);

// One value line of the table: carriage control, the left label ending in
// column 37, the value G14.5 in 38-51, the right label ending in column
// 108 + shift, the rate G14.5 from column 109 + shift.
std::string tra1_budget_value_line(char control, const std::string& left, double value, const std::string& right,
                                   double rate, int shift = 0);

}  // namespace pelorin

#pragma once
// Solute carried by the water-supply systems: in the assembly of every
// species, the flow-weighted concentration COUTWSS of the water each system
// takes in, the extraction at the nodes' own concentrations and the outdoor
// application and indoor reapplication at the system's concentration,
// changed by the added-solute codes; at the end of the step the species'
// mass rates into and out of the systems, the added mass, the mass records
// on the solute cell-by-cell units of the domains and the listing table.
//
// The water rates are those the water-supply flow budget of the step
// realised (QWSSFIN, QLUCNOD, QREAPPLY, QSUMINWSS) with the split that the
// last flow iteration left (QLUC, QINSIDE, QINDF). Added-solute codes, for
// the outdoor water (IADDMOUT) and the indoor water (IADDMIN): 1
// concentration added, 2 mass added, 3 concentration replaced, any other
// nothing added. Mass added by code 2 to no water is not counted: such a
// term carries no water, so it applies the system's own concentration.
#include <array>
#include <vector>

#include "basic/budget_warnings.hpp"
#include "basic/shared_data.hpp"
#include "landuse/wss.hpp"
#include "transport/tra1.hpp"

namespace pelorin {

namespace wss_solute {

// The concentration a term applies and the mass per time that the
// added-solute option creates (negative: removes) with it.
struct AppliedSolute {
    double conc = 0.0;
    double added = 0.0;
};

// The water Q of system concentration C0 with the added value a under one
// added-solute code: the outdoor water of a land-use type in a cell, or the
// total reapplied water of a system (indoor option 1).
AppliedSolute added_to_water(int code, double C0, float a, float Q);

// The reapplied water Q at one node under indoor option 2 (per node) or 3
// (per node, capped at `cap`).
AppliedSolute added_at_node(int option, int code, double C0, float a, float cap, float Q);

}  // namespace wss_solute

// The terms of species `species` in the transport system (NR_A, NR_RHS)
// through TRA1_FORMULATE_NODE_TERM, and COUTWSS of that species. The
// extraction points enter the mixing at the start-of-step concentrations
// (IMPWSSC 0) or the current ones (IMPWSSC 1).
void WSS_TRANSPORT_TERMS(SharedData& s, WaterSupplyPackage& p, const TransportPackage& t, int species);

// The mass buffers of the budget: created at the first call that needs
// them, kept to the end of the run, cleared in every call.
struct WaterSupplyMassBuffers {
    std::vector<float> BUFF;     // NCOL x NROW x NLAY
    std::vector<float> BUFF5;    // NLAY x MXFWEL5
    std::vector<float> BUFFOL;   // NCOL x NROW
    std::vector<float> BUFF1D;   // MXCHN
    // The rates of the table of the last call, as the budget warning
    // judges them: the three inflow lines in, the two outflow lines out.
    BalanceRates table;
};

// The solute cell-by-cell units of the domains (0 or below: no records).
struct WaterSupplyMassUnits {
    int transport = 0;   // TRANSPORT_CBC_UNIT: subsurface cells
    int overland = 0;    // the overland package's solute unit
    int channel = 0;     // the channel package's solute unit
    int wells = 0;       // the multi-node-well package's mass unit
};

// The mass budget of species `species` at the end of the step, with the
// current concentrations; records only while `cbc_flag` is not 0 and
// ICCWSS > 0. Prints "WSS MASS FLUX FOR TIME STEP". Returns {mass rate
// into the model (out of the systems), mass rate out of the model (into the
// systems)}; the species budget keeps the cumulative masses.
std::array<double, 2> WSS_MASS_BUDGET(SharedData& s, WaterSupplyPackage& p, WaterSupplyMassBuffers& buffers,
                                      const WaterSupplyMassUnits& units, int species, int cbc_flag);

}  // namespace pelorin

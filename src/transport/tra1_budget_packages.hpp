#pragma once
// The package routines of the mass-flux dispatcher TRA1_BUDGET_BOUNDARIES
// (tra1_budget.hpp), one per boundary package. Each returns the rates in
// and out of the species for the step (the dispatcher books them times
// DELT), prints one line per entry when the package's mass-flux unit is
// negative and saves its record when it is positive (both only with the
// cell-by-cell flag on). Inactive nodes and nodes that the
// prescribed-concentration flux has marked are skipped.
#include "boundaries/drn1.hpp"
#include "boundaries/fhb1.hpp"
#include "boundaries/ghb1.hpp"
#include "boundaries/res1.hpp"
#include "boundaries/riv1.hpp"
#include "boundaries/rsf4.hpp"
#include "boundaries/wel1.hpp"
#include "landuse/ipt1.hpp"
#include "transport/hcn1.hpp"
#include "transport/pcn1.hpp"
#include "transport/tra1_budget.hpp"

namespace pelorin {

// The mass per time the boundary supplies to hold each taking-part node at
// its concentration: the node's assembled row (saved before it was fixed)
// goes back into the system, then R = rhs - sum of A C over the row. Marks
// those nodes. A switched entry that does not take part has R = 0.
TermRates TRA1_BUDGET_PCN(SharedData& s, TransportBudget& b, const TransportPackage& t, PrescribedConcPackage& p,
                          int species, int cbc_flag);
TermRates TRA1_BUDGET_WEL(SharedData& s, TransportBudget& b, WellPackage& p, int species, int cbc_flag);
TermRates TRA1_BUDGET_FHB(SharedData& s, TransportBudget& b, FlowHeadPackage& p, int species, int cbc_flag);
TermRates TRA1_BUDGET_DRN(SharedData& s, TransportBudget& b, DrainPackage& p, int species, int cbc_flag);
// Sets b.DRAIN_RETURN_RATE; the rates returned hold only the drains' removal.
TermRates TRA1_BUDGET_DRN2(SharedData& s, TransportBudget& b, DrainPackage& p, int species, int cbc_flag);
// Recharge and seepage faces; with ponded storage also the ponded-water
// rates into b.step (TRA1_BUDGET_PONDED).
TermRates TRA1_BUDGET_RCH(SharedData& s, TransportBudget& b, const TransportPackage& t, RechargePackage& p,
                          int species, int cbc_flag);
void TRA1_BUDGET_PONDED(SharedData& s, TransportBudget& b, const TransportPackage& t, RechargePackage& p,
                        int species, bool save);
// Returns the rate out.
double TRA1_BUDGET_EVT(SharedData& s, TransportBudget& b, int option, const View<std::int32_t>& layers,
                       const View<float>& flow, int removal, const View<float>& fraction, int unit, int selector,
                       int species, int cbc_flag);
double TRA1_BUDGET_IPT(SharedData& s, TransportBudget& b, const TransportPackage& t, InterceptionPackage& p,
                       int species, int cbc_flag);
TermRates TRA1_BUDGET_RIV(SharedData& s, TransportBudget& b, RiverPackage& p, int species, int cbc_flag);
TermRates TRA1_BUDGET_GHB(SharedData& s, TransportBudget& b, GhbPackage& p, int species, int cbc_flag);
TermRates TRA1_BUDGET_FWL4(SharedData& s, TransportBudget& b, int species, int unit, int cbc_flag);
TermRates TRA1_BUDGET_WL5(SharedData& s, TransportBudget& b, int species, int unit, int cbc_flag);
TermRates TRA1_BUDGET_CHD(SharedData& s, TransportBudget& b, HeadConcPackage& p, int species, int cbc_flag);
TermRates TRA1_BUDGET_RES(SharedData& s, TransportBudget& b, ReservoirPackage& p, int species, int cbc_flag);

}  // namespace pelorin

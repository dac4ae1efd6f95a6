#pragma once
// The package structs of one run: one member for every package. The driver
// hands each package its own struct beside the shared data.
#include "aquifer/bcf4.hpp"
#include "aquifer/gfd1.hpp"
#include "aquifer/hfb1.hpp"
#include "aquifer/ibs1.hpp"
#include "aquifer/sub1.hpp"
#include "aquifer/tlk1.hpp"
#include "aquifer/tmp1.hpp"
#include "boundaries/chd1.hpp"
#include "boundaries/drn1.hpp"
#include "boundaries/et2.hpp"
#include "boundaries/evt1.hpp"
#include "boundaries/fhb1.hpp"
#include "boundaries/fwl4.hpp"
#include "boundaries/ghb1.hpp"
#include "boundaries/res1.hpp"
#include "boundaries/riv1.hpp"
#include "boundaries/rsf4.hpp"
#include "boundaries/wel1.hpp"
#include "boundaries/wl5.hpp"
#include "boundaries/zone_series.hpp"
#include "boundaries/rate_array.hpp"
#include "chemistry/rct1.hpp"
#include "chemistry/slc.hpp"
#include "channel/chf1.hpp"
#include "overland/ifl1.hpp"
#include "overland/olf1.hpp"
#include "overland/swcpl.hpp"
#include "conduits/cfp1_data.hpp"
#include "lakes/lak2/lak2.hpp"
#include "lakes/lak3/lak3.hpp"
#include "landuse/ipt1.hpp"
#include "landuse/lup1.hpp"
#include "landuse/wss_solute.hpp"
#include "observations/obs1.hpp"
#include "observations/znb1.hpp"
#include "solvers/de45.hpp"
#include "solvers/pcg2.hpp"
#include "solvers/pcg4.hpp"
#include "solvers/pcg5.hpp"
#include "solvers/samg.hpp"
#include "solvers/sip1.hpp"
#include "solvers/sor1.hpp"
#include "streams/gage/gage.hpp"
#include "streams/sfr1/sfr1.hpp"
#include "streams/sfr2/sfr2.hpp"
#include "streams/str1/str1.hpp"
#include "transport/hcn1.hpp"
#include "transport/pcn1.hpp"
#include "transport/tra1.hpp"
#include "transport/tra1_budget.hpp"
#include "transport/tra1_solve.hpp"

namespace pelorin {

struct Packages {
    Bcf4Package bcf4;   // block-centred flow, slot BCF
    GfdPackage gfd1;    // general finite-difference flow, slot GFD (in the block-centred package's place)
    HfbPackage hfb1;    // horizontal flow barriers, slot HFB
    IbsPackage ibs1;    // interbed storage, slot IBS
    Sub1Package sub1;   // subsidence with no-delay and delay interbeds, slot SUB
    TmpPackage tmp1;    // time-varying material properties, slot TMP
    TlkPackage tlk1;    // transient leakage through confining units, slot TLK
    WellPackage wel1;   // wells, slot WEL
    DrainPackage drn1;  // drains (with return flow), slot DRN; its DRN2_ALLOCATE_CONC runs in every transport run
    RiverPackage riv1;  // rivers, slot RIV
    RechargePackage rsf4;  // recharge with ponding and seepage faces, slot RCH
    EvapotranspirationPackage evt1;  // evapotranspiration, slot EVT
    EtSegmentsPackage et2;           // evapotranspiration segments, slot ET2
    // The zonal series files: recharge, and the one shared by the ET users.
    ZoneSeries recharge_series = recharge_zone_series();
    ZoneSeries et_series = et_zone_series();
    GhbPackage ghb1;    // general-head boundaries, slot GHB
    SpecifiedHeadPackage chd1;  // time-varying specified heads, slot CHD
    ReservoirPackage res1;      // reservoirs, slot RES
    FlowHeadPackage fhb1;       // flow-and-head boundaries, slot FHB
    MultiNodeWellPackage wl5;   // multi-node fracture wells, slot WL5
    FracturedWellPackage fwl4;  // fractured wells, slot FWL
    OverlandPackage olf1;       // overland flow, slot OLF
    SurfaceCoupling swcpl;      // the decoupled surface-water iteration (IDECOUP 1)
    InfiltrationPackage ifl1;   // analytic infiltration, slot PRL (defined whenever overland flow is on)
    InterceptionPackage ipt1;   // interception and complex evapotranspiration, slot IPT
    ChannelPackage chf1;        // channel flow, slot CHF
    LandUsePackage lup1;        // land-use change, slot LUP
    WaterSupplyMassBuffers wss_mass;  // the water-supply mass budget's buffers, kept for the run
    Sip1Package sip1;   // strongly implicit procedure, slot SIP
    De45Package de45;   // banded direct solver, slot DE4
    Sor1Package sor1;   // slice-successive overrelaxation, slot SOR
    Pcg2Package pcg2;   // conjugate gradients on the cell system, slot PG2
    Pcg4Package pcg4;   // conjugate gradients / ORTHOMIN on the global system, slot PG4
    Pcg5Package pcg5;   // incomplete factorisation and accelerations on the global system, slot PG5
    SamgPackage samg;   // algebraic multigrid on the global system, slot LMG
    ZoneBudgetPackage znb1;  // zone budgets, slot ZNB
    ObservationPackage obs1; // observation points, slot OBS
    TransportPackage tra1;  // basic transport options and arrays, slot BTN (every transport run)
    Str1Package str1;   // streams with a reach list, slot STR
    PrescribedConcPackage pcn1;  // prescribed concentrations, slot PCN
    HeadConcPackage hcn1;        // inflow concentrations at prescribed heads, slot HCN (every transport run)
    TransportDriver tra1_driver; // state of the transport step, kept between its calls
    TransportBudget tra1_budget; // species mass budget: buffers, rates of the last step, extra accumulators
    SaltChemistryPackage slc;    // salt chemistry, slot SLC
    ReactionPackage rct1;        // kinetic reactions, slot RCT
    Sfr2Package sfr2;   // streamflow routing, newer form, slot SFR (SFR_VERSION_SWITCH 1)
    Lak2Package lak2;   // lakes of version 2, slot LAK
    Sfr1Package sfr1;   // streamflow routing, older form, slot SFR (SFR_VERSION_SWITCH 0)
    Lak3Package lak3;   // lakes of version 3, both forms, slot LK3
    GagePackage gage;   // gages of stream reaches and lakes, slot GAG
    ConduitData cfp1;   // conduit flow process, slot CFP
    // The driver's values that the conduit read returns and the later
    // conduit steps take: the output-control and recharge units and the
    // model length unit (1 feet, 2 metres, 3 centimetres, 0 undefined).
    int COC_UNIT = 0;
    int CRCH_UNIT = 0;
    int LENUNIT = 0;
};

// The per-column rate array `which`: the maximum ET rates of either ET
// package, the recharge rates, or the interception package's
// precipitation, potential evapotranspiration and potential left below the
// canopy (IPT_ET_RATE). The arrays of a package that is off are empty.
View<float> rate_array(SharedData& s, Packages& pk, RateArray which);

}  // namespace pelorin

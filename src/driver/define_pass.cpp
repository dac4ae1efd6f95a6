// The define order: every package that is on reads its options and
// dimensions and reserves its arrays; the workspaces follow.
#include "aquifer/tlk1.hpp"
#include "basic/ato4.hpp"
#include "basic/bas5.hpp"
#include "basic/slots.hpp"
#include "boundaries/rate_array.hpp"
#include "channel/chf1.hpp"
#include "chemistry/rct1.hpp"
#include "driver/decisions.hpp"
#include "driver/passes.hpp"
#include "lakes/lak3/lak3.hpp"
#include "landuse/ipt1.hpp"
#include "newton/nr_backtracking.hpp"
#include "observations/znb1.hpp"
#include "solvers/solver_choice.hpp"
#include "streams/gage/gage.hpp"
#include "streams/sfr1/sfr1.hpp"
#include "streams/sfr2/sfr2.hpp"
#include "streams/str1/str1.hpp"
#include "transport/pcn1.hpp"
#include "transport/tra1.hpp"

namespace pelorin {

void define_pass(SharedData& s, Packages& pk, RunState& run) {
    auto on = [&s](int slot) { return s.iunit(slot) >= 1; };

    /*       */ check_solver_and_flow_packages(s);  // a solver, and a flow package for the subsurface
    /*  1 BAS */ BAS5_ALLOCATE(s);
    /*  2 ATO */ if (on(slots::ATO)) ATO4_ALLOCATE(s);
    /*  3 BCF */ if (on(slots::BCF)) BCF4_DEFINE(s, pk.bcf4);
    /*    GFD */ if (on(slots::GFD)) GFD1_ALLOCATE(s, pk.gfd1);
    /*  4 mph */ open_time_marker_file(s);
    /*  5 BTN */ if (s.RUN_MODE != 0) {
                     TRA1_ALLOCATE(s, pk.tra1);
                     DRN2_ALLOCATE_CONC(s, pk.drn1);
                 }
    /*  6 OLF */ if (on(slots::OLF)) OLF1_ALLOCATE(s, pk.olf1);
    /*  7 CHF */ if (on(slots::CHF)) CHF1_DEFINE(s, pk.chf1);
    /*  8 WL5 */ if (on(slots::WL5)) WL5_ALLOCATE(s, pk.wl5);
    /*  9     */ decide_decoupling(s);
    /* 10 PRL */ if (on(slots::OLF)) IFL1_DEFINE(s, pk.ifl1);
    /* 11 FWL */ if (on(slots::FWL)) FWL4_ALLOCATE(s, pk.fwl4);
    /* 12 WEL */ if (on(slots::WEL)) WEL1_ALLOCATE(s, pk.wel1);
    /* 13 DRN */ if (on(slots::DRN)) {
                     DRN1_ALLOCATE(s, pk.drn1);
                     DRN2_ALLOCATE_RETURN(s, pk.drn1);
                 }
    /* 14 RCH */ if (on(slots::RCH)) RSF4_ALLOCATE(s, pk.rsf4);
    /* 15 EVT */ if (on(slots::EVT)) EVT1_ALLOCATE(s, pk.evt1);
    /* 16 TLK */ if (on(slots::TLK)) TLK1_ALLOCATE(s, pk.tlk1);
    /* 17 RIV */ if (on(slots::RIV)) RIV1_ALLOCATE(s, pk.riv1);
    /* 18 GHB */ if (on(slots::GHB)) GHB1_ALLOCATE(s, pk.ghb1);
    /* 19 IPT */ if (on(slots::IPT)) IPT1_ALLOCATE(s, pk.ipt1);
                 // Complex ET reads the cell saturations of every flow iteration.
                 if (on(slots::IPT) && on(slots::BCF) && pk.ipt1.INDETR >= 1) BCF4_KEEP_SATURATION(s);
    /* 20     */ if (s.IDECOUP == 1) SWCPL_ALLOCATE(s, pk.swcpl);
    /*       */ SOLVER_CHECK_SINGLE(s);  // one solver package per run
    /* 21 SIP */ if (on(slots::SIP)) SIP1_ALLOCATE(s, pk.sip1);
    /* 22 DE4 */ if (on(slots::DE4)) DE45_ALLOCATE(s, pk.de45);
    /* 23 SOR */ if (on(slots::SOR)) SOR1_ALLOCATE(s, pk.sor1);
    /* 24 PG2 */ if (on(slots::PG2)) PCG2_ALLOCATE(s, pk.pcg2);
    /* 25     */ s.NONZERO_IBOUND_COUNT = 0;
                 s.NONZERO_IBOUNDOL_COUNT = 0;
                 BAS5_COUNT_ACTIVE_NODES(s);
    /* 26 PG4 */ if (on(slots::PG4)) PCG4_ALLOCATE(s, pk.pcg4);
    /* 27 LMG */ if (on(slots::LMG)) SAMG_ALLOCATE(s, pk.samg);
    /* 28 PG5 */ if (on(slots::PG5)) PCG5_ALLOCATE(s, pk.pcg5, pk.bcf4.IWDFLG);
    /* 29     */ if (s.NDENS >= 1) TRA1_DENSITY_ALLOCATE(s, pk.tra1);
    /* 31 RES */ if (on(slots::RES)) RES1_ALLOCATE(s, pk.res1);
    /* 32     */ if (s.IBACKTR == 1) UTIL_NR_BACKTRACK_ALLOCATE(s);
    /* 33     */ reset_stream_interface_defaults(s, pk.str1);
    /* 34 STR */ if (on(slots::STR)) STR1_ALLOCATE(s, pk.str1);
    /* 35 LAK */ if (on(slots::LAK)) LAK2_ALLOCATE(s, pk.lak2);
    /* 36 HFB */ if (on(slots::HFB)) HFB1_ALLOCATE(s, pk.hfb1);
    /* 37 SUB */ if (on(slots::SUB)) SUB1_DEFINE(s, pk.sub1);
    /* 38 SFR */ if (on(slots::SFR)) {
                     if (s.SFR_VERSION_SWITCH == 1) SFR2_ALLOCATE(s, pk.sfr2);
                     else SFR1_ALLOCATE(s, pk.sfr1);
                 }
    /* 39 LK3 */ if (on(slots::LK3)) {
                     if (s.LAK_VERSION_SWITCH == 1) LAK3_ALLOCATE(s, pk.lak3);
                     else LAK3_99_ALLOCATE(s, pk.lak3);
                 }
    /* 40 GAG */ if (on(slots::GAG)) GAGE_ALLOCATE(s, pk.gage);
    /* 41 ET2 */ if (on(slots::ET2)) GWF1ETS1ALP(s, pk.et2);
    /* 42 IBS */ if (on(slots::IBS)) IBS1_ALLOCATE(s, pk.ibs1);
    /* 43 CHD */ if (on(slots::CHD)) CHD1_ALLOCATE(s, pk.chd1);
    /* 44 FHB */ if (on(slots::FHB)) FHB1_ALLOCATE(s, pk.fhb1);
    /* 45 TMP */ if (on(slots::TMP)) TMP1_ALLOCATE(s, pk.tmp1, pk.bcf4);
    /* 46 RCT */ if (on(slots::RCT)) RCT1_DEFINE(s, pk.rct1, pk.tra1);
    /* 47 PCN */ if (s.RUN_MODE != 0 && on(slots::PCN)) PCN1_ALLOCATE(s, pk.pcn1, pk.tra1.MXOUTIT);
    /* 48 LUP */ if (on(slots::LUP)) LUP1_ALLOCATE(s, pk.lup1, pk.evt1.ICCEVT, pk.et2.ICCET2);
    /* 49 OBS */ if (on(slots::OBS)) OBS1_ALLOCATE(s, pk.obs1);
    /* 50 ZNB */ if (on(slots::ZNB)) ZNB1_DEFINE(s, pk.znb1);
    /*       */ check_surface_solver(s);  // surface nodes need a solver of the global system

    allocate_workspaces(s, run);
}

}  // namespace pelorin

// The read order: every package that is on reads its time-invariant input.
#include "aquifer/tlk1.hpp"
#include "basic/bas5.hpp"
#include "basic/slots.hpp"
#include "boundaries/rate_array.hpp"
#include "boundaries/wl5.hpp"
#include "channel/chf1.hpp"
#include "chemistry/rct1.hpp"
#include "conduits/cfp1.hpp"
#include "conduits/cfp1_network.hpp"
#include "driver/decisions.hpp"
#include "driver/passes.hpp"
#include "landuse/ipt1.hpp"
#include "newton/global_system.hpp"
#include "observations/znb1.hpp"
#include "streams/sfr1/sfr1.hpp"
#include "streams/sfr2/sfr2.hpp"
#include "transport/hcn1.hpp"
#include "transport/tra1.hpp"
#include "utilities/fortran_io.hpp"

namespace pelorin {

namespace {

// The parameter definitions of the stream and segmented-ET packages are read
// only in this pass: they are stored and printed as a first reading.
constexpr int FIRST_READING = 1;

}  // namespace

void read_pass(SharedData& s, Packages& pk, RunState&) {
    auto on = [&s](int slot) { return s.iunit(slot) >= 1; };

    /*  1 BAS */ s.FIXED_HEAD_CELL_COUNT = 0;
                 s.NCHD_TOTAL = 0;
                 BAS5_READ_STATIC(s);
    /*  2 BCF */ if (on(slots::BCF)) BCF4_READ_STATIC(s, pk.bcf4);
    /*    GFD */ if (on(slots::GFD)) GFD1_READ_STATIC(s, pk.gfd1, pk.bcf4.CURVILINEAR_GRID_FLAG);
    /*  3 OLF */ s.OLF_CONSTANT_HEAD_COUNT = 0;
                 if (on(slots::OLF)) OLF1_READ_STATIC(s, pk.olf1);
    /*  4 CHF */ s.NCHD_CHF = 0;
                 if (on(slots::CHF)) CHF1_READ_STATIC(s, pk.chf1);
    /*  5 RUL */ if (s.LURULE >= 1) RUL1_READ_STATIC(s, pk.chf1);
    /*  6 BTN */ if (s.RUN_MODE != 0) {
                     TRA1_READ_STATIC(s, pk.tra1, pk.bcf4);
                     if (s.OLF_NODE_COUNT >= 1) TROL_READ_STATIC(s, pk.tra1);
                     if (s.MXCHN >= 1) TRCH_READ_STATIC(s, pk.tra1);
                 }
    /*  7 CHF */ if (on(slots::CHF)) CHF1_READ_PERIOD(s, pk.chf1, 1);
    /*  8 HCN */ if (s.RUN_MODE != 0) HCN1_ALLOCATE(s, pk.hcn1, pk.tra1.HCN_CONC_AT, pk.tra1.HCN_CONC_LENGTH);
    /*  9 TLK */ if (on(slots::TLK)) TLK1_READ_STATIC(s, pk.tlk1);
    /* 10 SIP */ if (on(slots::SIP)) SIP1_READ_STATIC(s, pk.sip1);
    /* 11 DE4 */ if (on(slots::DE4)) DE45_READ_STATIC(s, pk.de45);
    /* 12 SOR */ if (on(slots::SOR)) SOR1_READ_STATIC(s, pk.sor1);
    /* 13 PG2 */ if (on(slots::PG2)) PCG2_READ_STATIC(s, pk.pcg2);
    /* 14 LAK */ if (on(slots::LAK)) LAK2_READ_STATIC(s, pk.lak2);
    /* 15     */ set_solver_rows(s);
    /* 16 LMG */ if (on(slots::LMG)) SAMG_READ_STATIC(s, pk.samg);
    /* 17     */ if (on(slots::PG4) || on(slots::LMG) || on(slots::PG5)) UTIL_NR_BUILD_STRUCTURE(s);
    /* 18 PG5 */ if (on(slots::PG5)) PCG5_SETUP(s, pk.pcg5);
    /* 19     */ apply_inogws_rule(s);
    /* 21 HFB */ if (on(slots::HFB)) HFB1_READ_STATIC(s, pk.hfb1);
    /* 22 IBS */ if (on(slots::IBS)) IBS1_READ_STATIC(s, pk.ibs1);
    /* 23 FHB */ if (on(slots::FHB)) FHB1_READ_STATIC(s, pk.fhb1);
    /* 24 SUB */ if (on(slots::SUB)) SUB1_READ_STATIC(s, pk.sub1);
    /* 25 SFR */ if (on(slots::SFR)) {
                     if (s.SFR_VERSION_SWITCH == 1) SFR2_READ_STATIC(s, pk.sfr2, FIRST_READING);
                     else SFR1_READ_STATIC(s, pk.sfr1, FIRST_READING);
                 }
    /* 26 GAG */ if (on(slots::GAG) && s.NUMGAGE >= 1) GAGE_READ_STATIC(s, pk.gage);
    /* 27 ET2 */ if (on(slots::ET2)) ET2_READ_PARAMETERS(s, pk.et2, FIRST_READING);
    /* 28 RCT */ if (on(slots::RCT)) {
                     if (s.IDOMN == 0 || s.IDOMN == 2) RCT1_READ_STATIC(s, pk.rct1, pk.tra1, 0);
                     if (s.IDOMN == 1 || s.IDOMN == 2) RCT1_READ_STATIC(s, pk.rct1, pk.tra1, 1);
                 }
    /* 29 SLC */ if (on(slots::SLC)) SLC_ALLOCATE(s, pk.slc, pk.tra1);
    /*       */ check_density_coupling(s, pk);  // density species with species coupled to them
    /* 30 IPT */ if (on(slots::IPT)) IPT1_READ_STATIC(s, pk.ipt1, pk.bcf4.soil_arrays(s), pk.bcf4.air_phase(s));
    /* 31 LUP */ if (on(slots::LUP)) LUP1_READ_STATIC(s, pk.lup1);
    /* 32 ZNB */ if (on(slots::ZNB)) ZNB1_READ_STATIC(s, pk.znb1, CHF1_CHANNEL_CELLS(s), WL5_WELL_PLACES(s));
    /* 33 CFP */ if (on(slots::CFP)) CFP1AR(s, pk.cfp1, pk.COC_UNIT, pk.CRCH_UNIT, pk.LENUNIT, CFP1_PROCESS_NETWORK);
    /*       */ check_conduit_transport(s, pk);  // transport with a pipe network
    /* 34 TMP */ if (on(slots::TMP)) {
                     TMP1_READ_STATIC(s, pk.tmp1);
                     if (on(slots::TMP)) TMP1_PREPARE_BUFFERS(s, pk.tmp1, pk.bcf4);
                 }
    /* 35     */ fio::check_write(fio::write_list(0, std::string("... SIMULATION BEGINS ...")));
}

}  // namespace pelorin

// The stress-period loop: per period the period input of every package in
// its fixed order, then the time steps, then the end-of-period actions.
#include "basic/ato4.hpp"
#include "basic/bas5.hpp"
#include "basic/slots.hpp"
#include "boundaries/rate_array.hpp"
#include "channel/chf1.hpp"
#include "conduits/cfp1_layers.hpp"
#include "conduits/cfp1_coupling.hpp"
#include "driver/decisions.hpp"
#include "driver/passes.hpp"
#include "lakes/lak3/lak3.hpp"
#include "landuse/ipt1.hpp"
#include "streams/sfr1/sfr1.hpp"
#include "streams/sfr2/sfr2.hpp"
#include "streams/str1/str1.hpp"
#include "transport/hcn1.hpp"
#include "transport/pcn1.hpp"
#include "transport/tra1_mass.hpp"
#include "transport/tra1_output.hpp"
#include "transport/tra1_solve.hpp"

namespace pelorin {

void read_period_input(SharedData& s, Packages& pk, RunState& run) {
    auto on = [&s](int slot) { return s.iunit(slot) >= 1; };

    /*  1 BAS */ BAS5_READ_PERIOD(s);
    /*  2     */ run.subsidence_nstp = s.NSTP;
    /*  3 ATO */ if (on(slots::ATO)) ATO4_READ_PERIOD(s);
    /*  4 OLF */ if (on(slots::OLF)) OLF1_READ_PERIOD(s, pk.olf1);
    /*  5 OLF */ if (on(slots::OLF) && s.IVPAROL != 0) OLF1_READ_PERIOD_ARRAYS(s, pk.olf1, pk.ipt1);
    /*  6 CHF */ if (on(slots::CHF) && s.KPER != 1) CHF1_READ_PERIOD(s, pk.chf1, s.KPER);
    /*  7 PRL */ if (on(slots::PRL)) IFL1_READ_PERIOD(s, pk.ifl1);
    /*  8 WEL */ if (on(slots::WEL)) WEL1_READ_PERIOD(s, pk.wel1);
    /*  9 FWL */ if (on(slots::FWL)) FWL4_READ_PERIOD(s, pk.fwl4);
    /* 10 WL5 */ if (on(slots::WL5)) WL5_READ_PERIOD(s, pk.wl5);
    /* 11 DRN */ if (on(slots::DRN)) {
                     if (pk.drn1.DRN2_ACTIVE != 0) DRN2_READ_PERIOD(s, pk.drn1);
                     else DRN1_READ_PERIOD(s, pk.drn1);
                 }
    /* 12 RCH */ if (on(slots::RCH)) RSF4_READ_PERIOD(s, pk.rsf4);
    /* 13 EVT */ if (on(slots::EVT)) EVT1_READ_PERIOD(s, pk.evt1);
    /* 14 ET2 */ if (on(slots::ET2)) ET2_READ_PERIOD(s, pk.et2);
    /* 15 RIV */ if (on(slots::RIV)) RIV1_READ_PERIOD(s, pk.riv1);
    /* 16 GHB */ if (on(slots::GHB)) GHB1_READ_PERIOD(s, pk.ghb1);
    /* 17 RES */ if (on(slots::RES)) RES1_READ_PERIOD(s, pk.res1);
    /* 18 STR */ if (on(slots::STR)) STR1_READ_PERIOD(s, pk.str1);
    /* 19 CFP */ if (on(slots::CFP)) CFP1RCH1RP(s, pk.cfp1, pk.CRCH_UNIT);
    /* 20 LAK */ if (on(slots::LAK)) LAK2_READ_PERIOD(s, pk.lak2);
    /* 21 CHD */ if (on(slots::CHD)) CHD1_READ_PERIOD(s, pk.chd1);
    /* 22 FHB */ if (on(slots::FHB)) FHB1_SET_HEAD_CELLS(s, pk.fhb1);  // in every run mode: after every IBOUND writer
    /* 23 HCN */ if (s.RUN_MODE != 0) HCN1_READ_PERIOD(s, pk.hcn1);
    /* 24 PCN */ if (s.RUN_MODE != 0 && on(slots::PCN)) PCN1_READ_PERIOD(s, pk.pcn1);
    /* 25 OBS */ if (on(slots::OBS)) OBS1_READ_PERIOD(s, pk.obs1);
    /* 26 SUB */ if (on(slots::SUB)) {
                     run.subsidence_iss = s.ISS;
                     SUB1_READ_PERIOD(s, pk.sub1, run.subsidence_iss, run.subsidence_nstp);
                 }
    /* 27 SFR */ if (on(slots::SFR)) {
                     if (s.SFR_VERSION_SWITCH == 1) SFR2_READ_PERIOD(s, pk.sfr2);
                     else if (s.SFR_VERSION_SWITCH == 0) SFR1_READ_PERIOD(s, pk.sfr1);
                 }
    /* 28 LK3 */ if (on(slots::LK3)) {
                     if (s.LAK_VERSION_SWITCH == 1) LAK3_READ_PERIOD(s, pk.lak3);
                     else if (s.LAK_VERSION_SWITCH == 0) LAK3_99_READ_PERIOD(s, pk.lak3);
                 }
    /* 29 LK3 */ if (on(slots::LK3)) LAK3_PRINT_CONDUCTANCES(s, pk.lak3, pk.bcf4);
    /* 30     */ if (on(slots::LK3) && on(slots::SFR)) link_lakes_and_streams(s, pk.lak3);
    /* 31 GAG */ if (on(slots::GAG) && s.NUMGAGE >= 1 && s.KPER == 1) {
                     if (s.GAGE_VERSION_SWITCH == 1) GAGE_INIT_OUTPUT(s, pk.gage);
                     else if (s.GAGE_VERSION_SWITCH == 0) GAGE_A_INIT_OUTPUT(s, pk.gage);
                 }
    /* 32 SLC */ if (on(slots::SLC)) SLC_READ_PERIOD(s, pk.slc);
    /* 33 SLC */ if (on(slots::SLC) && s.KPER == 1) write_salt_chemistry_output(s, pk);
    /* 34 IPT */ if (on(slots::IPT)) IPT1_READ_PERIOD(s, pk.ipt1);
}

namespace {

void end_of_period(SharedData& s, Packages& pk) {
    // The mass at the end of every period, so that a steady period's
    // message compares with the period just ended, steady or not.
    if (s.RUN_MODE != 0 && s.NPER > 1) TRA1_SPECIES_MASS(s, pk.tra1, 2);
    if (s.iunit(slots::CFP) >= 1) CFP1_WRITE_TURBLAM(s, pk.cfp1);
}

}  // namespace

void stress_period_loop(SharedData& s, Packages& pk, RunState& run) {
    const int periods = s.NPER;
    for (int kper = 1; kper <= periods; ++kper) {
        s.KPER = kper;
        read_period_input(s, pk, run);
        // A period that ends no later than the restart time is skipped whole.
        const double period_end = s.TOTIM + static_cast<double>(s.PERLEN);
        if (static_cast<double>(s.TRESTART) >= period_end) {
            s.PERTIM = s.PERLEN;
            s.TOTIM = period_end;
            continue;
        }
        run.step_count = s.NSTP;
        s.KSTP = 1;
        if (run.step_count >= 1) {
            if (s.KPER == 1) write_console_header(s);
            while (!time_step(s, pk, run)) {
            }
        }
        end_of_period(s, pk);
    }
}

}  // namespace pelorin

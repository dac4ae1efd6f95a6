#pragma once
// The package slots of IUNIT, by the file type of each package. Slot k
// holds the unit of the package whose keyword is entry k of
// PACKAGE_NAME_TABLE; the numbers are those of the basic file's unit record
// (46I3, slot BCF in columns 1 to 3) and of the slot order the name file fills,
// so they never change. Code names a slot only through this table.
namespace pelorin::slots {

inline constexpr int BCF = 1;   // block-centred flow
inline constexpr int WEL = 2;   // wells
inline constexpr int DRN = 3;   // drains (with return flow)
inline constexpr int RIV = 4;   // rivers
inline constexpr int EVT = 5;   // evapotranspiration
inline constexpr int TLK = 6;   // transient leakage
inline constexpr int GHB = 7;   // general-head boundaries
inline constexpr int RCH = 8;   // recharge
inline constexpr int SIP = 9;   // strongly implicit procedure
inline constexpr int DE4 = 10;  // banded direct solver
inline constexpr int SOR = 11;  // slice-successive overrelaxation
inline constexpr int OC = 12;   // output control
inline constexpr int PG4 = 13;  // conjugate gradients of the global system
inline constexpr int STR = 14;  // streams with a reach list
inline constexpr int PG2 = 15;  // conjugate gradients of the cells (4-byte)
inline constexpr int HFB = 16;  // horizontal flow barriers
inline constexpr int BTN = 17;  // transport
inline constexpr int LAK = 18;  // lakes of version 2
inline constexpr int IBS = 19;  // interbed storage
inline constexpr int CHD = 20;  // specified heads
inline constexpr int FWL = 21;  // fractured wells
inline constexpr int ATO = 22;  // adaptive time stepping
inline constexpr int PCN = 23;  // prescribed concentrations
inline constexpr int HCN = 24;  // concentrations at prescribed heads
inline constexpr int OLF = 25;  // overland flow
inline constexpr int CHF = 26;  // channel flow
inline constexpr int PRL = 27;  // analytic infiltration
inline constexpr int OBS = 28;  // observation points
inline constexpr int GFD = 29;  // general finite-difference flow
inline constexpr int FHB = 30;  // flow-and-head boundaries
inline constexpr int IPT = 31;  // interception
inline constexpr int RCT = 32;  // kinetic reactions
inline constexpr int SLC = 33;  // salt-chemistry input
inline constexpr int LMG = 34;  // algebraic multigrid
inline constexpr int PG5 = 35;  // sparse-matrix solver of the global system
inline constexpr int RES = 36;  // reservoirs
inline constexpr int WL5 = 37;  // multi-node wells
inline constexpr int SFR = 38;  // streamflow routing (older or newer form)
inline constexpr int LK3 = 39;  // lakes of version 3 (1999 or 2006 form)
inline constexpr int GAG = 40;  // gages
inline constexpr int ET2 = 41;  // evapotranspiration by segments
inline constexpr int LUP = 42;  // land use
inline constexpr int SUB = 43;  // subsidence
inline constexpr int ZNB = 44;  // zone budgets
inline constexpr int CFP = 45;  // conduits
inline constexpr int TMP = 46;  // time-varying properties

}  // namespace pelorin::slots

#pragma once
// Channel flow: a one-dimensional network of reaches, each a chain of
// consecutive segments, joined at junctions, with five kinds of cross
// section, in-channel structures, surface water bodies and direct flow
// links between any two nodes. Every segment is one channel node of the
// global system: segment k is global node SUBSURFACE_NODE_COUNT +
// OLF_NODE_COUNT + k (the channel offset + k); its stage lives in HNEW and
// HOLD, its activity in the channel part of IBOUND.
//
// This file holds the package's input: the options, dimensions, workspace
// layout and tables (define pass), the network, the segment properties, the
// initial stages, the water bodies, the tabulated sections, the structures
// and the links (read pass), and the period input: the boundary array,
// point sources, special boundaries and the decoupled-iteration controls.
//
// Names. The shared MXCHN is the number of segments (the channel nodes);
// the number of reaches is NREACH. LDSEG, the extent of every per-segment
// array, is SharedData::MXCHN_DIM, and NJUNDIM, the junction extent,
// SharedData::MXJUN_DIM.
//
// Shared with other subsystems, outside this struct (basic/shared_data.hpp,
// section "channel network"): NREACH, NLINKS, the arrays SEGPROP,
// REACH_ENDS, JUNCTION_LIST, GW_CONNECT and CHF_OUT_BUFFER (their offsets
// CHF_*_AT) and the link table ILINKS; the maxima MXCHN, MXJUN, MXBRN,
// MXPNTLD, MXZDGC; the options ISCHEMEC (SharedData::ICHFCPL) and ICHRCH;
// the rule-file unit LURULE and IOLDTR of the rules header; the decoupled
// controls; the constant-head counts NCHD_CHF and NCHD_TOTAL.
//
// Transport runs: the basic model reserves its own channel face flows
// (FACE_FLOW_CHF_AT) and a junction work block; the define step points the
// face flows at this package's TRANSPORT_FACE_FLOWS, which the channel
// budget fills, so transport reads what the channel wrote, and transport
// reads this package's JUNCTION_FLOWS directly. The reservations are all
// kept: each define step reports its own element count.
#include <cassert>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "basic/shared_data.hpp"
#include "basic/slots.hpp"
#include "channel/chf1_segment_columns.hpp"
#include "channel/rul1.hpp"
#include "utilities/input_checks.hpp"

namespace pelorin {

// The segment properties of the channel package with a physical domain,
// checked where each applies: the section type is one of the five kinds;
// the side slopes of a trapezoid and the bottom width of a trapezoid or a
// rectangle cannot be negative (a trapezoid of width 0 is a triangle); a
// pipe's radius and a segment's length are above 0; the roughness divides
// the flow law of Manning and of Darcy-Weisbach (law 3 computes its own
// friction factor and does not use it) and is above 0; the bed leakance
// cannot be negative. The scheme of exchange with the aquifer is one of the
// four the package knows: the decoupled iteration reserves its arrays only
// for 2 and 3, so any other value would run it on arrays never reserved. A
// water body takes its roughness, width and length
// from the segment it joins, so only its type and leakance are checked.
namespace chf1_items {
inline constexpr InputItem SECTION_TYPE{"CHF X-SECTION TYPE", one_of({0, 1, 2, 3, 4})};
inline constexpr InputItem SIDE_SLOPE_1{"CHF SEGMENT SIDE1 SLOPE", not_negative()};
inline constexpr InputItem SIDE_SLOPE_2{"CHF SEGMENT SIDE2 SLOPE", not_negative()};
inline constexpr InputItem BOTTOM_WIDTH{"CHF SEGMENT BOTTOM WIDTH", not_negative()};
inline constexpr InputItem PIPE_RADIUS{"CHF PIPE RADIUS", positive()};
inline constexpr InputItem ROUGHNESS{"CHF ROUGHNESS COEFF.", positive()};
inline constexpr InputItem BED_LEAKANCE{"CHF BED LEAKANCE K/M", not_negative()};
inline constexpr InputItem LENGTH{"CHF SEGMENT LENGTH", positive()};
inline constexpr InputItem ISCHEMEC{"ISCHEMEC", one_of({0, 1, 2, 3})};
// The opening of a structure: 0 closed, 1 fully open.
inline constexpr InputItem STRUCTURE_STATE{"STRUCTURE ON/OFF STATE", fraction()};
inline constexpr InputItem ALL[] = {SECTION_TYPE, SIDE_SLOPE_1, SIDE_SLOPE_2, BOTTOM_WIDTH, PIPE_RADIUS,
                                    ROUGHNESS, BED_LEAKANCE, LENGTH, ISCHEMEC, STRUCTURE_STATE};
}  // namespace chf1_items

// A table of the channel package outside X: 1-based, first index fastest,
// with the extents it was allocated with (an extent below 1 leaves it empty).
template <class T>
struct ChannelTable {
    std::vector<T> values;
    int n1 = 0, n2 = 1, n3 = 1;

    std::size_t index(int i, int j, int k) const {
        assert(i >= 1 && i <= n1 && j >= 1 && j <= n2 && k >= 1 && k <= n3);
        return static_cast<std::size_t>(i - 1) +
               static_cast<std::size_t>(n1) * (static_cast<std::size_t>(j - 1) +
                                               static_cast<std::size_t>(n2) * static_cast<std::size_t>(k - 1));
    }
    T& operator()(int i, int j = 1, int k = 1) { return values[index(i, j, k)]; }
    const T& operator()(int i, int j = 1, int k = 1) const { return values[index(i, j, k)]; }
    // The values from element (i, j, k) on, for a reader that fills a slice.
    T* at(int i, int j = 1, int k = 1) { return values.data() + index(i, j, k); }
    std::size_t size() const { return values.size(); }
};

// Structure kinds, in the order of the structure numbers.
enum : int {
    CHF_STRUCTURE_QH = 1,        // Q-H
    CHF_STRUCTURE_QH1H2 = 2,     // Q-H1H2
    CHF_STRUCTURE_QHUHD = 3,     // Q-HUHD
    CHF_STRUCTURE_Q1H1Q2H2 = 4,  // Q1H1 and Q2H2
    CHF_STRUCTURE_CHANNEL = 5,   // channel structure (two sides in STRCHNL)
    CHF_STRUCTURE_QT = 6,        // Q-T
    CHF_STRUCTURE_DARCY = 7,     // Darcy
    CHF_STRUCTURE_KINDS = 7,
};

// The special-boundary types of the period input.
enum : int { CHF_BC_CRITICAL_DEPTH = 0, CHF_BC_ZERO_DEPTH_GRADIENT = 1, CHF_BC_TABULATED = 2 };

// The channel package state: options and dimensions, the derived counts,
// the static option record and rules header, the control words of the
// latest stress period, the 1-based offsets in X of the arrays the define
// step reserves (beside the shared ones), and the tables outside X.
struct ChannelPackage {
    int unit = 0;   // input file (slot CHF)

    // ---------------------------------------------------------------- record 1
    // Segments (MXCHN), reaches (NREACH), junctions, branches, point sources,
    // special boundaries, links and ICHRCH are shared fields.
    int MXSEC_T = 0;    // tabulated section types
    int MXPT_T = 0;     // points of a section or water-body table
    int ISTRUCTR = 0;   // 0 no structures; 1 structures and a structure number per segment; others structures only
    int NSBODY = 0;     // surface water bodies

    // ---------------------------------------------------------------- record 2
    int ICHCB = 0;      // cell budgets: > 0 unformatted file, < 0 formatted on |ICHCB| and printed, 0 none
    int ICHCBT = 0;     // solute cell-by-cell flux file, 0 or below none
    int IRFTYPC = 0;    // roughness law: 0 Manning, 1 Chezy, 2 Darcy-Weisbach, 3 Darcy-Weisbach, f computed
    float GRAVCH = 0.0f;
    float VISCCH = 0.0f;   // kinematic viscosity; no word for it in the free form (stays 0)
    float CWEIRCH = 0.0f;  // weir coefficient of channel-to-overland flow; 1.0 when given 1.0E-10 or less
    int IMPGCH = 0, IOBKRCH = 0, KRSILCH = 0, IPRSMN = 0;

    // ---------------------------------------------------------------- record 3 (0 without structures)
    int MXQHIPT = 0;     // points of any structure table
    int MXZDST = 0;      // boundary Q-h tables (special boundaries of type 2)
    int MXQH = 0, MXQH1H2 = 0, MXQHUHD = 0, MXQ1H1Q2H2 = 0, MXSTRCH = 0, MXQT = 0, MXQDAR = 0;

    // ---------------------------------------------------------------- derived
    int NSTRUCT = 0;           // structures of the seven kinds (boundary tables not counted)
    int NPNTCOL = 1;           // point-source columns: 1, or NSPECI + 2 in transport runs
    int CHF_UPSTREAM_FLAG = 1; // full upstream weighting of the channel conductances

    // ---------------------------------------------------------------- static option record
    int IRCHWISE = 0;   // 1 segment properties reach by reach, else segment by segment
    int MXRULS = 0;     // structure operation rules; above 0 the rules header follows
    int ICHTOPW = 0;    // 1 storage from the top width
    int ICHLNKS = 0;    // storage of channel-type links: 1 on their nodes, 2 also in their connections
    int ICHWADI = 0;    // 1 wadi conditions for the channel-subsurface exchange
    float CHF_F_START = 1.0e-10f;   // start value of the computed friction factors

    // ---------------------------------------------------------------- rules header (MXRULS > 0)
    // LURULE and IOLDTR are shared fields (the driver's gates test them).
    int NWORK = 0;
    double CYTIME = 0.0;
    int LUEASY = 0, IRULPRT = 0, ITHT = 0;
    // Initial (column 1) and current (column 2) on/off state of every
    // structure, NSTRUCT x 2, sized by RUL1_ALLOCATE.
    std::vector<double> STRKR;
    RuleTables rules;   // the operation rules (channel/rul1.hpp)

    // ---------------------------------------------------------------- period input
    int ITMP = 0, ITMPBND = 0, ITMPZDGC = 0, ITMPSCHEMEC = 0;   // the period record
    int NPNTLD = 0;     // point sources in force (rows 1..NPNTLD)
    int NZDGC = 0;      // special boundaries in force (rows 1..NZDGC)

    // ---------------------------------------------------------------- offsets in X
    // In the order of the reservation; REACH_ENDS, SEGPROP, JUNCTION_LIST,
    // GW_CONNECT and CHF_OUT_BUFFER (shared) stand at their places in it.
    int FRICTION_SEG_AT = 1;      // LDSEG 4-byte (IRFTYPC 3)
    int FRICTION_JUNC_AT = 1;     // (NJUNDIM, MXBRN, MXBRN) 4-byte (IRFTYPC 3)
    //  REACH_ENDS                   (2, NREACH) integers
    //  SEGPROP                      (LDSEG, 11) 8-byte
    //  JUNCTION_LIST                (0:MXBRN, NJUNDIM) integers
    int IPNT_SEG_AT = 1;          // MXPNTLD integers: segment of each point source
    int PNT_VALUES_AT = 1;        // (MXPNTLD, NPNTCOL) 4-byte: flux, transport flow, concentrations
    //  GW_CONNECT                   LDSEG integers
    //  CHF_OUT_BUFFER               LDSEG 4-byte
    int TRANSPORT_FACE_FLOWS_AT = 1;  // (LDSEG, 3) 4-byte: along the reach, into the cell, to the overland node
    int JUNCTION_FLOWS_AT = 1;    // (MXBRN, MXBRN, NJUNDIM) 4-byte
    int CHF_RECHARGE_AT = 1;      // LDSEG 4-byte (recharge package on)
    int BC_SLOPE_AT = 1;          // MXZDGC 4-byte (2 MXZDGC elements reserved)
    int BC_TYPE_AT = 1;           // MXZDGC integers
    int BC_SEG_AT = 1;            // MXZDGC integers
    int BC_TRANSPORT_AT = 1;      // MXZDGC 8-byte (transport runs; else the start of BC_SLOPE)
    int WBODY_NPTS_AT = 1;        // the six water-body arrays (NSBODY > 0)
    int WBODY_DEPTH_AT = 1, WBODY_AREA_AT = 1, WBODY_PERIMETER_AT = 1, WBODY_LEAKANCE_AT = 1;
    int WBODY_LEAK_INDEX_AT = 1;
    int SECTION_NPTS_AT = 1;      // the seven section arrays (MXSEC_T > 0)
    int SECTION_DEPTH_AT = 1, SECTION_AREA_AT = 1, SECTION_PERIMETER_AT = 1, SECTION_TOP_WIDTH_AT = 1;
    int SECTION_LEAKANCE_AT = 1, SECTION_LEAK_INDEX_AT = 1;
    int SECTION_WORK_X_AT = 1, SECTION_WORK_Y_AT = 1;   // MXPT_T each (sections or water bodies)
    int CHF_EXCHANGE_ARRAYS_AT = 1;   // five LDSEG 8-byte arrays (ISCHEMEC 2 or 3), see CHF_EXCHANGE
    int elements_reserved = 0;    // X elements of the define step

    // ---------------------------------------------------------------- tables outside X
    std::vector<std::int32_t> ISTRUCTYP;     // LDSEG (ISTRUCTR 1): structure number of each segment, 0 none
    std::vector<float> X_STRUCT, Y_STRUCT;   // MXQHIPT work vectors (ISTRUCTR not 0)
    std::vector<std::int32_t> NQH;           // MXQH points of each Q-H table
    ChannelTable<float> QHREL;               // (MXQHIPT, MXQH, 2): depth, discharge
    std::vector<std::int32_t> NIPTSBC;       // MXZDST points of each boundary Q-h table
    ChannelTable<float> BCQHR;               // (MXQHIPT, MXZDST, 2): depth, discharge per unit depth
    ChannelTable<std::int32_t> NQH1H2;       // (MXQH1H2, 2): H1 and H2 points
    ChannelTable<float> H1H2PTS;             // (MXQHIPT, MXQH1H2, 2)
    // (MXQHIPT, MXQHIPT, MXQH1H2): the N1 x N2 discharges of structure k
    // packed in read order from element (1, 1, k).
    ChannelTable<float> QH12;
    ChannelTable<std::int32_t> NQHUHD;       // (MXQHUHD, 2)
    ChannelTable<float> HUHDPTS;             // (MXQHIPT, MXQHUHD, 2)
    ChannelTable<float> QHUD;                // (MXQHIPT, MXQHIPT, MXQHUHD), packed as QH12
    ChannelTable<std::int32_t> NQ1H1Q2H2;    // (MXQ1H1Q2H2, 2)
    ChannelTable<float> Q1H1REL, Q2H2REL;    // (MXQHIPT, MXQ1H1Q2H2, 2): heads, discharges
    // (2 MXSTRCH, 11): rows 2j - 1 and 2j the sides 1 and 2 of channel
    // structure j, in the columns of SEGPROP.
    ChannelTable<double> STRCHNL;
    std::vector<std::int32_t> NQT;           // MXQT
    ChannelTable<float> QT;                  // (MXQHIPT, MXQT, 2, or 3 in transport runs): time, discharge, concentration
    std::vector<float> QDAR;                 // MXQDAR: K of each Darcy structure
    // Recharge reaching each channel node (MXCHN), from the budget or from
    // the saved records; not the covered fraction CHF_RECHARGE.
    std::vector<float> CHF_RECHARGE_FLOW;
    ChannelTable<float> QLINKS;              // (NLINKS, 3) in transport runs: link values kept for transport
    // MXZDGC: for each special boundary of type 2 the number of its Q-h
    // table (the tables are numbered in the order the boundaries stand in
    // the period's list), 0 for the other types. The formulation and the
    // budget take a boundary's table from here.
    std::vector<std::int32_t> BC_QH_TABLE;
    // Budget scratch of max(LDSEG, NLINKS) values, allocated at the first
    // budget call: the side-2 values of the link-side records (BUFF1D2) and
    // the link and side-1 values (links may outnumber the segments).
    std::vector<float> BUFF1D2, LINK_RECORD;
    // Stands in for the allocator in tests of the failure path (empty in a run).
    std::function<bool(std::string_view table_name)> allocation_fails;

    // ---------------------------------------------------------------- structure numbers
    // The structures of the kinds before `kind` (1..7): the numbers of kind
    // `kind` are that count + 1 .. that count + its maximum.
    int structures_before(int kind) const;
    // The kind of structure `number` (1..NSTRUCT) and its index within the kind.
    int structure_kind(int number, int& index) const;

    // ---------------------------------------------------------------- views
    View<float> FRICTION_SEG(SharedData& s) const { return s.ws.x_real(FRICTION_SEG_AT, IRFTYPC == 3 ? rows(s) : 0); }
    View<float> FRICTION_JUNC(SharedData& s) const {
        return s.ws.x_real(FRICTION_JUNC_AT, IRFTYPC == 3 ? junction_pairs(s) : 0);
    }
    View<std::int32_t> IPNT_SEG(SharedData& s) const { return s.ws.x_int(IPNT_SEG_AT, count(s.MXPNTLD)); }
    // Value c (1..NPNTCOL) of point source i is element (c - 1) MXPNTLD + i.
    View<float> PNT_VALUES(SharedData& s) const {
        return s.ws.x_real(PNT_VALUES_AT, count(s.MXPNTLD) * count(NPNTCOL));
    }
    View<float> TRANSPORT_FACE_FLOWS(SharedData& s) const { return s.ws.x_real(TRANSPORT_FACE_FLOWS_AT, 3 * rows(s)); }
    View<float> JUNCTION_FLOWS(SharedData& s) const { return s.ws.x_real(JUNCTION_FLOWS_AT, junction_pairs(s)); }
    View<float> CHF_RECHARGE(SharedData& s) const {
        return s.ws.x_real(CHF_RECHARGE_AT, s.iunit(slots::RCH) >= 1 ? rows(s) : 0);
    }
    View<float> BC_SLOPE(SharedData& s) const { return s.ws.x_real(BC_SLOPE_AT, count(s.MXZDGC)); }
    View<std::int32_t> BC_TYPE(SharedData& s) const { return s.ws.x_int(BC_TYPE_AT, count(s.MXZDGC)); }
    View<std::int32_t> BC_SEG(SharedData& s) const { return s.ws.x_int(BC_SEG_AT, count(s.MXZDGC)); }
    DoubleView BC_TRANSPORT(SharedData& s) const {
        return s.ws.x_double(BC_TRANSPORT_AT, s.RUN_MODE != 0 ? count(s.MXZDGC) : 0);
    }
    View<std::int32_t> WBODY_NPTS(SharedData& s) const { return s.ws.x_int(WBODY_NPTS_AT, count(NSBODY)); }
    View<std::int32_t> WBODY_LEAK_INDEX(SharedData& s) const { return s.ws.x_int(WBODY_LEAK_INDEX_AT, count(NSBODY)); }
    View<float> WBODY_PERIMETER(SharedData& s) const { return s.ws.x_real(WBODY_PERIMETER_AT, count(NSBODY)); }
    // Point p of water body b is element p + (b - 1) MXPT_T.
    View<float> WBODY_DEPTH(SharedData& s) const { return s.ws.x_real(WBODY_DEPTH_AT, body_points()); }
    View<float> WBODY_AREA(SharedData& s) const { return s.ws.x_real(WBODY_AREA_AT, body_points()); }
    View<float> WBODY_LEAKANCE(SharedData& s) const { return s.ws.x_real(WBODY_LEAKANCE_AT, body_points()); }
    View<std::int32_t> SECTION_NPTS(SharedData& s) const { return s.ws.x_int(SECTION_NPTS_AT, count(MXSEC_T)); }
    View<std::int32_t> SECTION_LEAK_INDEX(SharedData& s) const {
        return s.ws.x_int(SECTION_LEAK_INDEX_AT, count(MXSEC_T));
    }
    // Point p of section t is element p + (t - 1) MXPT_T.
    View<float> SECTION_DEPTH(SharedData& s) const { return s.ws.x_real(SECTION_DEPTH_AT, section_points()); }
    View<float> SECTION_AREA(SharedData& s) const { return s.ws.x_real(SECTION_AREA_AT, section_points()); }
    View<float> SECTION_PERIMETER(SharedData& s) const { return s.ws.x_real(SECTION_PERIMETER_AT, section_points()); }
    View<float> SECTION_TOP_WIDTH(SharedData& s) const { return s.ws.x_real(SECTION_TOP_WIDTH_AT, section_points()); }
    View<float> SECTION_LEAKANCE(SharedData& s) const { return s.ws.x_real(SECTION_LEAKANCE_AT, section_points()); }
    View<float> SECTION_WORK_X(SharedData& s) const { return s.ws.x_real(SECTION_WORK_X_AT, work_points()); }
    View<float> SECTION_WORK_Y(SharedData& s) const { return s.ws.x_real(SECTION_WORK_Y_AT, work_points()); }
    // Exchange array k of the decoupled iteration, LDSEG values: 1
    // CHF_GW_FLUX, 2 CHF_GW_FLUX_PREV, 3 CHF_GW_FLUX_SUB, 4 CHF_GW_COEF, 5 CHF_GW_RHS.
    DoubleView CHF_EXCHANGE(SharedData& s, int k) const {
        const bool on = s.ICHFCPL == 2 || s.ICHFCPL == 3;
        return s.ws.x_double(CHF_EXCHANGE_ARRAYS_AT + 2 * (k - 1) * static_cast<int>(rows(s)), on ? rows(s) : 0);
    }

    static std::size_t count(int n) { return n > 0 ? static_cast<std::size_t>(n) : 0; }
    static std::size_t rows(const SharedData& s) { return count(s.MXCHN_DIM); }
    static std::size_t junction_pairs(const SharedData& s) {
        return count(s.MXJUN_DIM) * count(s.MXBRN) * count(s.MXBRN);
    }
    std::size_t body_points() const { return count(MXPT_T) * count(NSBODY); }
    std::size_t section_points() const { return count(MXPT_T) * count(MXSEC_T); }
    std::size_t work_points() const { return MXSEC_T > 0 || NSBODY > 0 ? count(MXPT_T) : 0; }
};

// Define pass, slot CHF (after the overland define step): banner,
// input file, title, the option and dimension records with their echo, the
// budget files, the roughness law, the reservation in X and the tables.
// With no reach, or fewer segments than reaches, the package switches
// itself off (slot CHF and ISCHEMEC set to 0) and the run goes on. Links
// without structures, an unknown roughness law, the computed friction
// factor without a viscosity and negative table dimensions stop the run.
void CHF1_DEFINE(SharedData& s, ChannelPackage& p);
// Read pass: reach ends, junctions, the option record, the rules header,
// the segment properties, the initial stages, the segment lengths and
// cells, the water bodies, the tabulated sections, the structures and the
// links, with the datum adjustment, the bank checks against the bed and
// the land surface, the conductance factors, the first perimeters of the
// tabulated sections, the leakance averaging and the friction start values.
// Every index read is checked against its range.
void CHF1_READ_STATIC(SharedData& s, ChannelPackage& p);
// Period input of stress period `period` (1 in the read pass, KPER later):
// the boundary array, point sources, special boundaries with their Q-h
// tables and, with ISCHEMEC 2 or 3, the decoupled controls.
void CHF1_READ_PERIOD(SharedData& s, ChannelPackage& p, int period);
// The subsurface cell beneath each channel node 1..MXCHN (GW_CONNECT), for
// the zone budget; empty while the run has no channel nodes.
std::vector<int> CHF1_CHANNEL_CELLS(const SharedData& s);

}  // namespace pelorin

// Routing down the stream segment network.
#include "streams/sfr2/sfr2_network.hpp"

#include "boundaries/list_package.hpp"
#include "streams/sfr2/lake_outlet.hpp"

namespace pelorin {

namespace sfr2_network_detail {
// Withdrawal rates and lake volumes no larger than SMALL count as none. TINY is the least height
// of lake stage above the segment's column 8 that gives any outflow.
constexpr double SMALL = 1.0e-15;
constexpr double TINY = 1.0e-30;
}  // namespace sfr2_network_detail

// With 5 available, a rate of 8 yields 5 under code 0 and nothing under -1 or -3; a rate of 3
// yields 3, 3 and 2. Code -2 reads the rate as a fraction, so 0.25 takes 1.25. Any other code
// returns the rate without looking at what is available.
float SFR2_DIVERSION_RATE(int iprior, int, float available, float rate) {
    switch (iprior) {
        case 0:
            return rate > available ? available : rate;
        case -1:
            return available >= rate ? rate : 0.0f;
        case -2:
            return available * rate;
        case -3:
            return available > rate ? available - rate : 0.0f;
        default:
            return rate;
    }
}

Sfr2Network::Sfr2Network(SharedData& s_, Sfr2Package& p_, Sfr2Pass pass_)
    : StreamLakeViews(s_), s(s_), p(p_), i(s_.stream_lake), ws(s_.ws), pass(pass_), a(sfr2_segment_arrays(s_, p_)) {
    diversion_flow = slice_view(ws, p.SFR2_DIVERSION_FLOW);
    lake_withdrawal = slice_view(ws, i.SFR2_LAKE_WITHDRAWAL);
    // A steady-state period gives the old lake stage no weight, so lake_inflow then sees the
    // current stage alone.
    theta = s.ISS == 1 ? 1.0 : static_cast<double>(i.THETA);
}

void Sfr2Network::clear_lake_links() {
    if (!lakes_on) return;
    for (int seg = 1; seg <= i.NSS; ++seg) {
        const auto n = static_cast<std::size_t>(seg);
        lake_withdrawal(n) = 0.0f;
        // The formulation leaves to_lake as it was; each entry holds its last value until
        // store_segment_outflow replaces it.
        if (pass == Sfr2Pass::Budget) to_lake(n) = 0.0f;
    }
}

// Must run before serve_diversions draws on the segment: to_lake keeps the full outflow, while
// segment_outflow is then reduced by each diversion.
void Sfr2Network::store_segment_outflow(int segment, float outflow) {
    const auto n = static_cast<std::size_t>(segment);
    segment_outflow(n) = outflow;
    if (lakes_on) to_lake(n) = outflow;
}

// Outflow of the lake feeding `segment` into it. A specified withdrawal is
// limited to the lake's volume over the step; a negative one is refused
// (column 2 set to 0). Without a withdrawal the formulation takes, at the
// first iteration of the run, the outflow of the segment's relation at the
// weighted lake stage, and afterwards what the lake package keeps current.
double Sfr2Network::lake_inflow(int segment, int first_reach) {
    using namespace sfr2_network_detail;
    const auto n = static_cast<std::size_t>(segment);
    // A lake is stored as a negative upstream number, so -3 means lake 3. reach_inflow calls here
    // only for negative values, which keeps the index at 1 or more.
    const auto lake = static_cast<std::size_t>(-a.upstream(segment));
    // Held by reference, so zeroing it below changes the segment table itself and later calls find
    // no negative rate to warn about.
    float& specified = a.value(2, segment);
    const double volume = lake_volume(lake);
    const bool formulate = pass == Sfr2Pass::Formulate;
    double w = 0.0;
    if (specified > SMALL && volume > SMALL) {
        // A rate of 10 over a step of 2 asks for 20; a lake holding 15 gives 15 / 2 = 7.5 instead.
        if (specified * s.DELT - volume >= -SMALL) {
            w = volume / s.DELT;
            if (formulate)
                write_listing(s, "(/5X,'*** WARNING *** SPECIFIED OUTFLOW ','VOLUME FOR TIME STEP IS GREATER THAN ',"
                                 "'VOLUME IN LAKE ',I5,//' RATE HAS BEEN ','DECREASED TO ',1PE15.7)",
                              static_cast<int>(lake), static_cast<float>(w));
        } else {
            w = specified;
        }
    } else if (specified < -SMALL) {
        if (formulate)
            write_listing(s, "(/5X,'*** WARNING *** NEGATIVE LAKE OUTFLOW ','NOT ALLOWED; SEG = ',I6,"
                             "/10X,'CODE WILL ASSUME FLOW = 0.0',/)",
                          segment);
        else
            write_listing(s, "(/5X,'*** WARNING *** NEGATIVE LAKE DIVERSION ','NOT ALLOWED; SEG = ',I6,"
                             "/10X,'SFR2BD CODE WILL ASSUME FLOW = 0.0',/)",
                          segment);
        specified = 0.0f;
    }
    lake_withdrawal(n) = static_cast<float>(w);
    if (!formulate) return w > SMALL ? w : static_cast<double>(from_lake(n));

    const int icalc = a.code(1, segment);
    // A specified depth has no outflow relation: it takes the withdrawal only.
    if (icalc == 0 || w > SMALL) return w;
    if (s.KPER == 1 && s.KSTP == 1 && s.KITER == 1) {
        // With theta 0.5, an old stage of 10, a current stage of 12 and column 8 at 10.5, d is 11
        // - 10.5 = 0.5. A stage at or below column 8 gives no outflow.
        const double d = (1.0 - theta) * lake_stage_old(lake) + theta * lake_stage(lake) - a.value(8, segment);
        double out = 0.0;
        if (d > TINY) out = outlet_relation(a, segment, reach(2, first_reach), p.MANNING_CONSTANT).flow(d);
        from_lake(n) = static_cast<float>(out);
        // Narrowed to float so that this result equals the value just stored in from_lake.
        return static_cast<float>(out);
    }
    return from_lake(n);
}

// Diversions from `source`, served in increasing segment number, each from
// what the earlier ones left in the source's outflow.
void Sfr2Network::serve_diversions(int source) {
    const auto from = static_cast<std::size_t>(source);
    // Two code 0 diversions of 6 from an outflow of 10 receive 6 and then 4.
    for (int k = 2; k <= i.NSS; ++k) {
        if (a.upstream(k) != source) continue;
        const float q = SFR2_DIVERSION_RATE(a.iprior(k), k, segment_outflow(from), a.value(2, k));
        diversion_flow(static_cast<std::size_t>(k)) = q;
        segment_outflow(from) -= q;
    }
}

double tributary_segment_inflow(const SharedData& s, SegmentArrays& a, View<float> segment_outflow, int nss,
                                int segment, bool formulation) {
    double q = a.value(2, segment);
    // Sums what is left after diversions. A tributary numbered below this segment has already been
    // stored in this pass; a higher-numbered one contributes whatever its entry still holds.
    for (int k = 1; k <= nss; ++k)
        if (a.outflow(static_cast<std::size_t>(k)) == segment) q += segment_outflow(static_cast<std::size_t>(k));
    if (q < 0.0) {
        if (formulation)
            write_listing(s, "(//2X,'*** WARNING *** FLOW INTO TRIBUTARY ','STREAM SEGMENT No. ',I6,' WAS NEGATIVE; ',"
                             "'FLOWIN RE-SET = 0.0',/)",
                          segment);
        else
            write_listing(s, "(//2X,'*** WARNING *** FLOW INTO DIVERSIONARY ','STREAM SEGMENT No. ',I6,"
                             "' WAS NEGATIVE; ','FLOWIN RE-SET = 0.0',/)",
                          segment);
        q = 0.0;
    }
    return q;
}

double Sfr2Network::tributary_inflow(int segment) {
    return tributary_segment_inflow(s, a, segment_outflow, i.NSS, segment, pass == Sfr2Pass::Formulate);
}

// Reaches must be taken in ascending order, because inflow within a segment is column 9 of the
// reach before, written earlier in the same pass. At a segment's first reach the previous
// segment's outflow is stored, then its diversions are served, and only then are diverted or
// tributary flows read.
double Sfr2Network::reach_inflow(int l) {
    if (reach_code(5, l) > 1) return reach(9, l - 1);
    const int seg = reach_code(4, l);
    const int kind = a.code(3, seg);
    double q = 0.0;
    if (kind == 5) q = a.value(2, seg);
    if (seg > 1 && l > 1) store_segment_outflow(reach_code(4, l - 1), reach(9, l - 1));
    // Replaces the specified inflow of a kind 5 segment; a kind 6 segment fed by a lake keeps this
    // value too, since the diversion branch needs a positive upstream number.
    if (lakes_on && a.upstream(seg) < 0) q = lake_inflow(seg, l);
    if (seg > 1 && i.NSS >= 2) serve_diversions(seg - 1);
    if (kind == 6 && a.upstream(seg) > 0) {
        if (seg > 1 || pass == Sfr2Pass::Formulate) q = diversion_flow(static_cast<std::size_t>(seg));
    } else if (kind == 7) {
        q = tributary_inflow(seg);
    }
    return q;
}

// Width, depth and stored conductance come from columns that SFR2_FORMULATE writes back after a
// solve, so they can carry the previous iteration's results; depth stays as given when icalc is 0.
ReachInput Sfr2Network::reach_input(int l, double inflow, double head, int ibound) {
    const int seg = reach_code(4, l);
    ReachInput in;
    in.length = reach(1, l);
    in.slope = reach(2, l);
    in.top = reach(3, l);
    in.bottom = reach(4, l);
    in.width = reach(5, l);
    in.conductivity = reach(6, l);
    in.depth = reach(7, l);
    in.thickness = reach(8, l);
    in.runoff = reach(12, l);
    in.et = reach(13, l);
    in.precipitation = reach(14, l);
    in.stored_conductance = reach(16, l);
    in.icalc = a.code(1, seg);
    in.roughness = a.value(16, seg);
    in.bank_roughness = a.value(17, seg);
    in.cdpth = a.value(9, seg);
    in.fdpth = a.value(10, seg);
    in.awdth = a.value(14, seg);
    in.bwdth = a.value(15, seg);
    // Section and table point into the segment arrays rather than copying them, so those arrays
    // must stay in place while the input is used.
    in.section = &a.section(1, seg);
    in.table = &a.rating(1, seg);
    in.table_points = a.code(2, seg);
    in.manning = p.MANNING_CONSTANT;
    in.dleak = p.DLEAK;
    in.inflow = inflow;
    in.head = head;
    in.ibound = ibound;
    // The unsaturated zone beneath streams is not part of this build: a
    // model that turns it on stops at its period input before any
    // formulation, so every reach exchanges with its cell directly.
    in.unsaturated = nullptr;
    in.segment = seg;
    in.reach = reach_code(5, l);
    in.flow_iteration = s.KITER;
    in.list_unit = s.LIST_UNIT;
    return in;
}

}  // namespace pelorin

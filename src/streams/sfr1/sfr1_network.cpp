// Relations and the segment network of the older streamflow-routing
// package.
#include <cmath>

#include "boundaries/list_package.hpp"
#include "streams/sfr1/sfr1_routing.hpp"
#include "streams/sfr2/sfr2_network.hpp"

namespace pelorin {

namespace sfr1_network_detail {
// The 4-byte exponent differs slightly from 5.0 / 3.0, so swapping one for the other changes
// results in the last digits.
constexpr float FIVE_THIRDS = 1.6666666f;
constexpr float STEP_UP = 1.001f;
constexpr float STEP_DOWN = 0.999f;
}  // namespace sfr1_network_detail

// Built once, on the first call, and handed to both section routines, so that flow from depth and
// depth from flow use the same constants. The factors are widened from 4-byte values: 0.6f is not
// the double 0.6 but differs from it in the eighth digit.
const RelationForm& sfr1_relation_form() {
    static const RelationForm form{
        true, static_cast<double>(0.6f), static_cast<double>(1.1f),
        "(/,1X,'SECANT METHOD FAILED TO FIND SOLUTION FOR ','STREAM SEGMENT ',I5,' REACH ',I5,'ESTIMATED ',"
        "'DEPTH IS ',D15.6,'AND BOUNDS ARE ',2X,D15.6,2X,D15.6)"};
    return form;
}

SectionFlow SFR1_XSEC_FLOW(double level, const float* section, float manning, float channel_roughness,
                           float bank_roughness, float slope) {
    return section_flow(level, section, manning, channel_roughness, bank_roughness, slope, sfr1_relation_form());
}

SectionDepth SFR1_SECANT_DEPTH(double flow, const float* section, float slope, float manning, int segment,
                               int reach, float channel_roughness, float bank_roughness, int list_unit,
                               int& passes) {
    // Set before the early return, so a flow that needs no search reports 0 passes and depth_for
    // takes it as closed.
    passes = 0;
    if (!(flow > 0.0)) return {};
    // The order differs from this function's own parameters: the roughnesses come before segment
    // and reach. Swapped numbers would convert silently.
    return section_depth(flow, section, slope, manning, channel_roughness, bank_roughness, segment, reach, list_unit,
                         passes, sfr1_relation_form());
}

TableValue SFR1_TABLE_FLOW_FROM_DEPTH(double depth, const float* table, int points) {
    return SFR2_TABLE_FLOW_FROM_DEPTH(depth, table, points);
}

TableValue SFR1_TABLE_DEPTH_WIDTH(double flow, const float* table, int points) {
    return SFR2_TABLE_DEPTH_WIDTH(flow, table, points);
}

// Splits the flow v at the source into the diverted part and the rest. With v 5 and q 8, code 0
// diverts all 5, while -1 diverts nothing and leaves 5. Code -2 takes q as a fraction: 0.25 of 8
// is 2, leaving 6. Code -3 diverts only what exceeds q: v 5 and q 3 divert 2 and leave 3. Any
// other code diverts q and leaves v unchanged.
DiversionShare sfr1_diversion(int iprior, float v, float q) {
    switch (iprior) {
        case 0:
            return v - q >= 0.0f ? DiversionShare{q, v - q} : DiversionShare{v, 0.0f};
        case -1:
            return v - q >= 0.0f ? DiversionShare{q, v - q} : DiversionShare{0.0f, v};
        case -2:
            return {q * v, v - q * v};
        case -3:
            return v > q ? DiversionShare{v - q, q} : DiversionShare{0.0f, v};
        default:
            return {q, v};
    }
}

Sfr1Network::Sfr1Network(SharedData& s_, Sfr1Package& p_, Sfr1Pass pass_)
    : StreamLakeViews(s_), s(s_), p(p_), i(s_.stream_lake), ws(s_.ws), pass(pass_), a(sfr1_segment_arrays(s_, p_)) {
    diverted = slice_view(ws, p.SFR1_DIVERTED_FLOW);
    lake_slope = slice_view(ws, p.SFR1_LAKE_OUTFLOW_SLOPE);
}

void Sfr1Network::clear_lake_links() {
    // Without the lake package the link arrays hold a single value each, so a loop over the
    // segments would run past them.
    if (!lakes_on) return;
    for (int seg = 1; seg <= i.NSS; ++seg) {
        const auto n = static_cast<std::size_t>(seg);
        to_lake(n) = 0.0f;
        from_lake(n) = 0.0f;
        // The slope belongs to the formulation; any other pass leaves it as it was.
        if (pass == Sfr1Pass::Formulate) lake_slope(n) = 0.0f;
    }
}

// Searches downward from the reach's own layer for the first cell with a nonzero IBOUND: a reach
// in layer 1 over inactive cells in 1 and 2 lands in 3. A negative IBOUND also ends the search. If
// the whole column is inactive, the cell in the reach's own layer is returned, and the caller has
// to test IBOUND itself.
int Sfr1Network::reach_node(int l, int& layer) {
    const View<std::int32_t> ibound = s.IBOUND();
    const int row = reach_code(2, l), column = reach_code(3, l);
    for (int k = reach_code(1, l); k <= s.NLAY; ++k) {
        const int n = s.node(k, row, column);
        if (ibound(static_cast<std::size_t>(n)) != 0) {
            layer = k;
            return n;
        }
    }
    layer = reach_code(1, l);
    return s.node(layer, row, column);
}

// Gives the outlet flow at depth dl with the same channel relations as a reach, using the slope of
// the segment's first reach. Row 9 of the segment values takes the place of the width for ICALC 1
// and is the depth coefficient for ICALC 3. single_exponent selects the 4-byte 5/3.
double Sfr1Network::outlet_flow(int segment, int first_reach, double dl, bool single_exponent) {
    using namespace sfr1_network_detail;
    const int icalc = a.code(1, segment);
    const float slope = reach(2, first_reach);
    const float n_ch = a.value(16, segment);
    switch (icalc) {
        case 1: {
            const float coefficient = p.SFR1_MANNING_CONSTANT / n_ch * a.value(9, segment);
            const double exponent = single_exponent ? static_cast<double>(FIVE_THIRDS) : 5.0 / 3.0;
            return coefficient * std::pow(dl, exponent) * std::sqrt(static_cast<double>(slope));
        }
        case 2:
            return SFR1_XSEC_FLOW(dl, &a.section(1, segment), p.SFR1_MANNING_CONSTANT, n_ch, a.value(17, segment),
                                  slope)
                .flow;
        case 3:
            return std::pow(dl / a.value(9, segment), 1.0 / a.value(10, segment));
        case 4:
            return SFR1_TABLE_FLOW_FROM_DEPTH(dl, &a.rating(1, segment), a.code(2, segment)).value;
        default:
            return 0.0;
    }
}

// Outflow of the lake feeding `segment`: a positive specified outflow while
// the lake holds water, else the outlet's relation at the time-weighted
// stage above the outlet; a negative specified outflow is refused and set
// to 0 for the rest of the period. The formulation also leaves the slope of
// the outflow against the stage for the lake's equation (transient runs).
double Sfr1Network::lake_inflow(int segment, int first_reach) {
    using namespace sfr1_network_detail;
    const auto n = static_cast<std::size_t>(segment);
    // A negative upstream number names a lake: -3 is lake 3.
    const auto lake = static_cast<std::size_t>(-a.upstream(segment));
    const bool formulate = pass == Sfr1Pass::Formulate;
    const float theta = i.THETA;
    // With theta 0.5, old stage 10, new stage 12 and outlet 10.5, dl is 5 + 6 - 10.5 = 0.5.
    const float dl = (1.0f - theta) * lake_stage_old(lake) + theta * lake_stage(lake) - a.value(8, segment);
    // A reference into the segment arrays, so zeroing a negative value below lasts beyond this
    // call and the warning is not repeated for it.
    float& q = a.value(2, segment);
    double qin = 0.0, slope = 0.0;
    if (q > 0.0f && lake_volume(lake) > 0.0f) {
        qin = q;
    } else if (q < 0.0f) {
        if (formulate)
            write_listing(s, "(/5X,'*** WARNING *** NEGATIVE LAKE OUTFLOW ','NOT ALLOWED; SEG = ',I6,"
                             "/10X,'CODE WILL ASSUME FLOW = 0.0',/)",
                          segment);
        else
            write_listing(s, "(/5X,'*** WARNING *** NEGATIVE LAKE DIVERSION ','NOT ALLOWED; SEG = ',I6,"
                             "/10X,'SFR1BD CODE WILL ASSUME FLOW = 0.0',/)",
                          segment);
        q = 0.0f;
    } else if (a.code(1, segment) != 0 && dl > 0.0f) {
        const int icalc = a.code(1, segment);
        qin = outlet_flow(segment, first_reach, dl, formulate);
        if (formulate) {
            if (icalc == 1) {
                // The derivative of C * dl^(5/3) is 5/3 of the flow over dl: a flow of 6 at 0.5
                // gives 20.
                slope = qin * FIVE_THIRDS / dl;
            } else {
                // The other relations take a central difference over 0.1 percent on each side: dl
                // 0.5 is evaluated at about 0.4995 and 0.5005.
                const double up = dl * STEP_UP, down = dl * STEP_DOWN;
                slope = (outlet_flow(segment, first_reach, up, true) - outlet_flow(segment, first_reach, down, true)) /
                        (up - down);
            }
        } else if (icalc == 4) {
            const int points = a.code(2, segment);
            // The table holds the flows, then the depths, counted from 1, so entry 2 * points is
            // the last depth.
            const float deepest = a.rating(2 * points, segment);
            if (dl > deepest)
                write_listing(s, "(/1X,'NOTE-- WHEN ICALC IS 4, COMPUTED ','DEPTH OF ',1P,E10.3,' FOR LAKE ',I6,' IS ',"
                                 "'GREATER THAN THE GREATEST DEPTH IN RATING ','TABLE',1P,E10.3,/"
                                 "/1X,'WILL ASSUME A CONSTANT',' RELATION ABOVE THE GREATEST DEPTH',//)",
                              dl, static_cast<int>(lake), deepest);
        }
    }
    from_lake(n) = static_cast<float>(qin);
    // In other runs the slope keeps the 0 that clear_lake_links gave it.
    if (formulate && s.ISS != 0) lake_slope(n) = static_cast<float>(slope);
    return qin;
}

// Diversions drawn from `source`, served in increasing segment number, each
// from what the earlier ones left.
void Sfr1Network::serve_diversions(int source) {
    // The source's outflow must be complete before this runs, and it is reduced in place. With an
    // outflow of 10 and two code 0 diversions of 6 and 7, the first gets 6, the second the
    // remaining 4, and nothing flows on.
    const auto from = static_cast<std::size_t>(source);
    for (int k = 1; k <= i.NSS; ++k) {
        if (a.upstream(k) != source) continue;
        const DiversionShare d = sfr1_diversion(a.iprior(k), segment_outflow(from), a.value(2, k));
        diverted(static_cast<std::size_t>(k)) = d.diverted;
        segment_outflow(from) = d.remaining;
    }
}

double Sfr1Network::tributary_inflow(int segment) {
    return tributary_segment_inflow(s, a, segment_outflow, i.NSS, segment, pass == Sfr1Pass::Formulate);
}

double Sfr1Network::reach_inflow(int l) {
    // Within a segment, the inflow is simply the stored outflow of the reach above; the rest
    // applies to a segment's first reach.
    if (reach_code(5, l) > 1) return inflow = reach(9, l - 1);
    const int seg = reach_code(4, l);
    const int kind = a.code(3, seg);
    if (kind == 5) inflow = a.value(2, seg);
    int finished = 0;
    // The start of a new segment is where the one before it is closed: its last outflow is
    // recorded before any lake, diversion or tributary reads it.
    if (seg >= 2 && l > 1) {
        finished = reach_code(4, l - 1);
        const auto f = static_cast<std::size_t>(finished);
        segment_outflow(f) = reach(9, l - 1);
        if (lakes_on) to_lake(f) = reach(9, l - 1);
    }
    if (lakes_on && a.upstream(seg) < 0) inflow = lake_inflow(seg, l);
    if (seg >= 2) {
        // Diversions come off the finished segment before tributaries are summed, so a downstream
        // segment receives only what they left.
        if (finished > 0) serve_diversions(finished);
        // A diversion fed by a lake has a negative upstream number and keeps the inflow
        // lake_inflow gave it.
        if (kind == 6 && a.upstream(seg) > 0)
            inflow = diverted(static_cast<std::size_t>(seg));
        else if (kind == 7)
            inflow = tributary_inflow(seg);
    }
    return inflow;
}

}  // namespace pelorin

// The channel nodes in solute transport (chf1_transport.hpp).
#include "channel/chf1_transport.hpp"

#include <algorithm>
#include <string>

#include "channel/chf1_geometry.hpp"
#include "transport/tra1_io.hpp"
#include "transport/tra1_sources.hpp"
#include "transport/tra1_surface_mass.hpp"

namespace pelorin {

namespace chf1_transport_detail {

// Positions in the views count from 1, while the plain vectors such as ILINKS count from 0, so
// callers subtract 1 themselves for the latter. A negative argument would wrap to a huge position.
std::size_t at(int i) { return static_cast<std::size_t>(i); }

// The result looks at the same storage as the argument; nothing is copied, so it lasts only as
// long as that storage does.
template <class T>
View<const T> read_only(View<T> v) {
    return View<const T>(v.data(), v.size());
}

// Channel nodes follow the subsurface and the overland nodes in the common numbering: with 1000
// subsurface and 200 overland nodes, segment 3 is node 1203.
int channel_node(const SharedData& s, int segment) {
    return s.SUBSURFACE_NODE_COUNT + s.OLF_NODE_COUNT + segment;
}

// The smoothing height of a property row: rill storage plus obstruction
// height, the rill height alone with IOBKRCH 2.
double smoothing_height(const ChannelPackage& p, const ChannelRow& r) {
    return p.IOBKRCH == 2 ? r(CHF_SEG_RILL) : r(CHF_SEG_RILL) + r(CHF_SEG_OBSTRUCTION);
}

// The stored volume of a row at stage h with smoothing height c and its bed as datum.
double row_volume(const SharedData& s, const ChannelRow& r, const ChannelTables& tables, double h, double c) {
    // Needed only to complete the call; whatever it holds afterwards is not read here.
    double area = 0.0;
    return CHF1_SEGMENT_VOLUME(h, r, c, r(CHF_SEG_BED), tables, s.ICHFCPL, area);
}

// The terms of channel node n holding the water of row r.
void node_mass(SharedData& s, const TransportPackage& t, const ChannelPackage& p, const ChannelTables& tables,
               const ChannelRow& r, int n, int species, float depth_floor, int old_saturation_flag,
               SurfaceMassRates& rates, std::array<std::vector<float>, 8>* node_buffers) {
    const double c = smoothing_height(p, r);
    // The stage is held at least depth_floor above the bed, for the new and the old head alike.
    // With bed 10.0 and depth_floor 0.5, a head of 9.0 is evaluated at 10.5.
    const double floor = r(CHF_SEG_BED) + static_cast<double>(depth_floor);
    const double Vn = row_volume(s, r, tables, std::max(s.HNEW().get(at(n)), floor), c);
    // With the flag at 0 the old volume is set equal to the new one, so the volume itself shows no
    // change over the step.
    const double Vo = old_saturation_flag != 0 ? row_volume(s, r, tables, std::max(s.HOLD().get(at(n)), floor), c) : Vn;
    tra1_surface_node_mass(s, t, species, n, Vn, Vo, rates, node_buffers);
}

// The entry word is spliced into a quoted literal of the format, so it must not contain a single
// quote, which would end that literal early.
void entry_line(SharedData& s, const char* label, const char* entry_word, int entry, double M) {
    tra1_io::list(s, std::string("('0',A16,'   PERIOD',I8,'   STEP',I8,'") + entry_word + "',I8,'   RATE',G15.7)",
                  std::string(label), s.KPER, s.KSTP, entry, M);
}

}  // namespace chf1_transport_detail

using namespace chf1_transport_detail;

// The views and the geometry callables keep pointers into s and p, so both must outlive the
// returned network and stay where they are. Nothing is computed here beyond the sizes; volumes,
// areas and perimeters are worked out when a callable is invoked.
ChannelNetwork CHF1_TRANSPORT_NETWORK(SharedData& s, ChannelPackage& p) {
    ChannelNetwork n;
    n.NREACH = s.NREACH;
    n.MXJUN = s.MXJUN;
    n.MXBRN = s.MXBRN;
    n.NLINKS = s.NLINKS;
    n.ICHLNKS = p.ICHLNKS;
    // The leading dimension is kept at 1 or more, so that column arithmetic stays valid when there
    // are no rows.
    n.LDSEG = std::max(1, static_cast<int>(s.chf_rows()));
    n.REACH_ENDS = read_only(s.REACH_ENDS());
    n.JUNCTION_LIST = read_only(s.JUNCTION_LIST());
    n.GW_CONNECT = read_only(s.GW_CONNECT());
    n.ILINKS = View<const std::int32_t>(s.ILINKS.data(), s.ILINKS.size());
    n.JUNCTION_FLOWS = read_only(p.JUNCTION_FLOWS(s));
    n.QLINKS = View<const float>(p.QLINKS.values.data(), p.QLINKS.values.size());
    n.SEGPROP = s.SEGPROP();
    n.IOBKRCH = p.IOBKRCH;
    // The position in this list carries the kind of structure, so the order must not change.
    const int counts[7] = {p.MXQH, p.MXQH1H2, p.MXQHUHD, p.MXQ1H1Q2H2, p.MXSTRCH, p.MXQT, p.MXQDAR};
    std::copy(std::begin(counts), std::end(counts), n.STRUCTURE_KIND_COUNTS);
    n.LDSTR = std::max(1, p.STRCHNL.n1);
    n.STRCHNL = DoubleView(p.STRCHNL.values.data(), p.STRCHNL.values.size());
    const ChannelTables tables(s, p);
    SharedData* sp = &s;
    ChannelPackage* pp = &p;
    n.flow_area = [sp, tables](int k, double h) {
        const ChannelRow r = segment_row(*sp, k);
        return CHF1_FLOW_AREA(h, r, r(CHF_SEG_BED), tables);
    };
    n.wetted_perimeter = [sp, tables](int k, double h) {
        const ChannelRow r = segment_row(*sp, k);
        return CHF1_WETTED_PERIMETER(h, r, r(CHF_SEG_BED), 0, tables);
    };
    // The smoothing height is the sum of both heights here, whatever IOBKRCH holds. A caller that
    // needs another height passes it to segment_storage_volume.
    n.segment_volume = [sp, tables](int k, double h) {
        const ChannelRow r = segment_row(*sp, k);
        return row_volume(*sp, r, tables, h, r(CHF_SEG_RILL) + r(CHF_SEG_OBSTRUCTION));
    };
    n.segment_storage_volume = [sp, tables](int k, double h, double c) {
        return row_volume(*sp, segment_row(*sp, k), tables, h, c);
    };
    // The argument counts sides, not structures: structure i has the sides 2i - 1 and 2i.
    n.structure_side_volume = [sp, pp, tables](int side, double h, double c) {
        return row_volume(*sp, structure_side_row(*pp, side), tables, h, c);
    };
    return n;
}

std::array<double, 8> CHF1_TRANSPORT_BUDGET_A(SharedData& s, ChannelPackage& p, const TransportPackage& t,
                                              int species, float depth_floor, int old_saturation_flag,
                                              std::array<std::vector<float>, 8>* node_buffers) {
    SurfaceMassRates r{};
    const View<std::int32_t> ibound = s.IBOUND();
    const ChannelTables tables(s, p);
    for (int k = 1; k <= s.MXCHN; ++k) {
        const int n = channel_node(s, k);
        // Only a zero IBOUND leaves a node out. Nodes with a negative value still count in the
        // budget, although the source and boundary terms further down skip them as well.
        if (ibound(at(n)) == 0) continue;
        node_mass(s, t, p, tables, segment_row(s, k), n, species, depth_floor, old_saturation_flag, r, node_buffers);
    }
    // The rates are booked once, after the loop, because r holds the sum over the nodes.
    tra1_book_surface_mass(s, t, species, r);
    return r;
}

std::array<double, 8> CHF1_TRANSPORT_BUDGET_B(SharedData& s, ChannelPackage& p, const TransportPackage& t,
                                              int species, float depth_floor, int old_saturation_flag) {
    SurfaceMassRates r{};
    const View<std::int32_t> ibound = s.IBOUND();
    const ChannelTables tables(s, p);
    const int links = s.NLINKS;
    for (int l = 1; l <= links; ++l) {
        // ILINKS holds three columns of NLINKS values one after another: first node, second node,
        // structure number. With 5 links, link 2 is read from positions 1, 6 and 11.
        const int n1 = s.ILINKS[at(l - 1)], n2 = s.ILINKS[at(links + l - 1)], number = s.ILINKS[at(2 * links + l - 1)];
        // The node numbers are tested first, since IBOUND must not be read at a position below 1.
        if (n1 < 1 || n2 < 1 || ibound(at(n1)) == 0 || ibound(at(n2)) == 0) continue;
        int index = 0;
        // structure_kind also sets index, the place of the structure within its kind, which
        // selects the side rows below. Links of other kinds hold no water of their own in this
        // budget.
        if (p.structure_kind(number, index) != CHF_STRUCTURE_CHANNEL || index < 1) continue;
        // Each end holds the water of its own side of the structure.
        node_mass(s, t, p, tables, structure_side_row(p, 2 * index - 1), n1, species, depth_floor,
                  old_saturation_flag, r, nullptr);
        // Structure 3 has its sides in rows 5 and 6; the second one belongs to n2.
        node_mass(s, t, p, tables, structure_side_row(p, 2 * index), n2, species, depth_floor, old_saturation_flag,
                  r, nullptr);
    }
    tra1_book_surface_mass(s, t, species, r);
    return r;
}

std::array<double, 2> CHF1_PRINT_SOURCES(SharedData& s, ChannelPackage& p, const TransportPackage& t,
                                         const std::vector<float>& marker, int species, int cbc_flag) {
    const View<std::int32_t> segments = p.IPNT_SEG(s);
    const View<float> values = p.PNT_VALUES(s);
    const int m = s.MXPNTLD;
    return tra1_surface_flux(
        s, t, marker, cbc_flag, "SOURCE-SINKS CHF", p.NPNTLD, s.MXCHN, 1,
        [&](int e) {
            const int k = segments(at(e)), n = channel_node(s, k);
            // PNT_VALUES is stored in columns of MXPNTLD values. With 10 rows per column, entry 3
            // has its flow at 13 and its concentration for species 1 at 23.
            const float Q = values(at(m + e));
            // Water leaving the channel carries the concentration of the node, water entering it
            // the one given in the list. The entering product is formed in single precision and
            // widened afterwards.
            const double M = Q < 0.0f ? static_cast<double>(Q) * s.conc(n, species)
                                      : static_cast<double>(Q * values(at((species + 1) * m + e)));
            return SurfaceFluxEntry{n, M, k};
        },
        [&](int e, double M) { entry_line(s, "SOURCE-SINKS CHF", "CHFNODE", e, M); });
}

std::array<double, 2> CHF1_PRINT_SPECIAL_BOUNDARIES(SharedData& s, ChannelPackage& p, const TransportPackage& t,
                                                    const std::vector<float>& marker, int species, int cbc_flag) {
    const View<std::int32_t> segments = p.BC_SEG(s);
    const DoubleView flows = p.BC_TRANSPORT(s);
    return tra1_surface_flux(
        s, t, marker, cbc_flag, "CHF SP. BOUNDARY", p.NZDGC, s.MXCHN, 1,
        [&](int e) {
            const int k = segments(at(e)), n = channel_node(s, k);
            // The list of kept flows can be shorter than the list of boundaries; an entry without
            // a flow counts as zero instead of reading past the end.
            const double q = at(e) <= flows.size() ? flows.get(at(e)) : 0.0;
            return SurfaceFluxEntry{n, q * s.conc(n, species), k};
        },
        [&](int e, double M) { entry_line(s, "CHF SP. BOUNDARY", "CHFWELL", e, M); });
}

void CHF1_TRANSPORT_SOURCES(SharedData& s, ChannelPackage& p, int species) {
    const View<std::int32_t> ibound = s.IBOUND(), segments = p.IPNT_SEG(s);
    const View<float> values = p.PNT_VALUES(s);
    const int m = s.MXPNTLD;
    for (int e = 1; e <= p.NPNTLD; ++e) {
        const int n = channel_node(s, segments(at(e)));
        // Unlike the budget loops, this also skips nodes with a negative IBOUND, which therefore
        // receive no term.
        if (ibound(at(n)) <= 0) continue;
        TRA1_FORMULATE_NODE_TERM(s, n, values(at(m + e)), values(at((species + 1) * m + e)));
    }
}

// The species number goes unused because the flow and the zero concentration are the same for each
// species.
void CHF1_TRANSPORT_BOUNDARIES(SharedData& s, ChannelPackage& p, int) {
    const View<std::int32_t> ibound = s.IBOUND(), segments = p.BC_SEG(s);
    const DoubleView flows = p.BC_TRANSPORT(s);
    // The loop stops at the shorter of the two lists, so boundaries without a kept flow add no
    // term.
    for (int e = 1; e <= p.NZDGC && at(e) <= flows.size(); ++e) {
        const int n = channel_node(s, segments(at(e)));
        if (ibound(at(n)) <= 0) continue;
        TRA1_FORMULATE_NODE_TERM(s, n, static_cast<float>(flows.get(at(e))), 0.0f);
    }
}

}  // namespace pelorin

/*
 * Loads saved heads and flow terms of the overland and channel domains into the arrays used by
 * transport. The units are read in sequence, so the order of the reads and the conditions around
 * them must mirror what the flow run wrote; a term that is not needed is still read, to get past
 * it. One scratch buffer receives record after record, so each term is copied out before the next
 * read. Nodes are numbered through the domains: subsurface first, then overland, then channel, and
 * local node numbers are shifted accordingly.
 */
#include "transport/tra1_saved_surface.hpp"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "basic/slots.hpp"
#include "channel/chf1_input.hpp"
#include "driver/packages.hpp"
#include "transport/tra1_saved_records.hpp"
#include "utilities/fortran_io.hpp"
#include "utilities/stop.hpp"

namespace pelorin {

namespace saved_surface_detail {

// Only a cast, with no shift of the index. Views are called with () and count from 1, spans and
// vectors are indexed with [] and count from 0, which is why at(k) and at(k - 1) stand side by
// side.
std::size_t at(int i) { return static_cast<std::size_t>(i); }

// The flows of the prescribed-head nodes g of the list with first < g <=
// first + n, from the record values of those nodes.
void copy_prescribed_flows(SharedData& s, Packages& pk, int first, int n, std::span<const float> values) {
    const View<float> hcn_flow = s.HCN_FLOW();
    if (hcn_flow.size() == 0) return;
    const View<std::int32_t> nodes = pk.hcn1.HCN_NODE_LIST(s);
    for (int j = 1; j <= pk.hcn1.HCN_COUNT; ++j) {
        // The list holds global node numbers. With first = 100 and n = 20, node 105 takes
        // values[4], while nodes 100 and 121 belong to other domains and are passed over.
        const int g = nodes(at(j));
        if (g > first && g <= first + n && at(g) <= hcn_flow.size()) hcn_flow(at(g)) = values[at(g - first - 1)];
    }
}

[[noreturn]] void junction_stop(int unit, int list_unit) {
    refuse_saved_record(unit, list_unit,
                        fio::format("(1X,'error in reading the junction flux'/"
                                    "1X,'STOPPING .........................')"));
}

}  // namespace saved_surface_detail

using namespace saved_surface_detail;

void read_saved_surface_heads(SharedData& s, std::span<float> buff, char echo) {
    const DoubleView hnew = s.HNEW();
    const int ng = s.SUBSURFACE_NODE_COUNT;
    if (s.OLF_NODE_COUNT > 0) {
        UTIL_READ_SAVED_ARRAY_TIMED(s.IHEDUN, s.LIST_UNIT, s.NCOL, s.NROW, 1, s.KSTP, s.KPER, "        OLF HEAD", buff,
                                    echo, 1);
        // With 1000 subsurface and 200 overland nodes, overland node 1 is stored at 1001 and
        // channel node 1, below, at 1201.
        for (int k = 1; k <= s.OLF_NODE_COUNT; ++k) hnew.set(at(ng + k), static_cast<double>(buff[at(k - 1)]));
    }
    if (s.MXCHN > 0) {
        std::vector<float> values(at(s.MXCHN));
        // The channel is read as a grid of MXCHN columns, one row and one layer, so the header
        // must hold MXCHN, 1, 1.
        UTIL_READ_SAVED_ARRAY_TIMED(s.IHEDUN, s.LIST_UNIT, s.MXCHN, 1, 1, s.KSTP, s.KPER, "        CHF HEAD", values,
                                    'N', 1);
        const int first = ng + s.OLF_NODE_COUNT;
        for (int k = 1; k <= s.MXCHN; ++k) hnew.set(at(first + k), static_cast<double>(values[at(k - 1)]));
    }
}

void read_saved_overland_terms(SharedData& s, Packages& pk, std::span<float> buff, char echo) {
    OverlandPackage& p = pk.olf1;
    const int unit = p.ICHCOL, n = s.OLF_NODE_COUNT, ng = s.SUBSURFACE_NODE_COUNT;
    // A window on buff, not a copy: after each read() it shows the new record.
    const std::span<float> values = buff.first(at(n));
    auto read = [&](const char* label) {
        UTIL_READ_BUDGET_RECORD_GW(unit, s.LIST_UNIT, s.NCOL, s.NROW, 1, s.KSTP, s.KPER, label, buff, echo,
                                   s.BUDGET_HEADER_OPTION);
    };
    // The planes of the overland face flows: right faces, front faces, to the groundwater.
    auto plane = [&](int block) { return s.ws.x_real(s.FACE_FLOW_OLF_AT + block * n, at(n)); };
    auto copy_plane = [&](int block) {
        const View<float> target = plane(block);
        for (int k = 1; k <= n; ++k) target(at(k)) = values[at(k - 1)];
    };
    const View<std::int32_t> activity = p.IBOUNDOL(s);

    // Storage is not used, but the record is there in transient steps and must be passed; the next
    // read overwrites it.
    if (s.ISS == 0) read("     STORAGE OLF");
    read("CONSTANT HEADOLF");
    copy_prescribed_flows(s, pk, ng, n, values);
    // A grid of one column has no right faces and no such record. Plane 0 is then not written here
    // and keeps its contents; the same holds for the front faces with one row.
    if (s.NCOL > 1) {
        read("FLOW RIGHT OLF N");
        copy_plane(0);
    }
    if (s.NROW > 1) {
        read("FLOW FRONT OLF N");
        copy_plane(1);
    }
    read("FLOW OLF TO G-W ");
    {
        // The record holds the infiltration outflow at nodes with analytic
        // infiltration; that water leaves the model, not to the aquifer.
        const View<float> target = plane(2);
        const bool infiltration = s.iunit(slots::PRL) >= 1;
        const View<std::int32_t> map = infiltration ? pk.ifl1.overland.MAP(s) : View<std::int32_t>();
        // A map shorter than k counts as no analytic infiltration at node k, so the saved value is
        // kept.
        for (int k = 1; k <= n; ++k)
            target(at(k)) = infiltration && map.size() >= at(k) && map(at(k)) != 0 ? 0.0f : values[at(k - 1)];
    }
    // The test is on the dimension, not on the present number of sources: the record is expected
    // in a period without sources too, and the sharing then has no entries to visit.
    if (p.OLF_MAX_SOURCES > 0) {
        read("SOURCE-SINKS OLF");
        const View<float> rates = p.OLF_SOURCE_RATES(s);
        const View<std::int32_t> columns = p.OLF_SOURCE_ILOC(s), rows = p.OLF_SOURCE_JLOC(s);
        // Input rates fill elements 1 to m and the saved flows go to the next m: with m = 10, the
        // flow of entry 3 is element 13. Two entries with rates 2 and 1 on a node whose total is 6
        // receive 4 and 2.
        const int m = p.OLF_MAX_SOURCES;
        share_node_totals(
            p.OLF_SOURCE_COUNT, values,
            [&](int e) {
                // With 5 columns, row 2 and column 3 give node 8. The range is tested before
                // activity is looked up, and an entry outside the grid or on an inactive node
                // returns 0, so its flow is stored as 0.
                const int k = (rows(at(e)) - 1) * s.NCOL + columns(at(e));
                return k >= 1 && k <= n && activity(at(k)) > 0 ? k : 0;
            },
            [&](int e) { return static_cast<double>(rates(at(e))); },
            [&](int e, float q) { rates(at(m + e)) = q; });
    }
    if (p.OLF_MAX_SPECIAL_BOUNDARIES > 0) {
        read("SPECIAL BOUNDARY");
        const View<float> flows = s.ws.x_real(p.OLF_SBC_FLOW_AT, at(std::max(0, p.OLF_SBC_COUNT)));
        const View<std::int32_t> columns = p.OLF_SBC_COL(s), rows = p.OLF_SBC_ROW(s);
        // There are no input rates to share by. The constant 0 makes the sum vanish, and the first
        // entry at a node takes the whole total while later ones get 0; the node's total is kept.
        share_node_totals(
            p.OLF_SBC_COUNT, values,
            [&](int e) {
                const int k = (rows(at(e)) - 1) * s.NCOL + columns(at(e));
                return k >= 1 && k <= n && activity(at(k)) > 0 ? k : 0;
            },
            [](int) { return 0.0; }, [&](int e, float q) { flows(at(e)) = q; });
    }
    if (s.iunit(slots::RCH) >= 1) {
        read("   OLF  RECHARGE");
        // What reached each overland node, less the share of the channels
        // beneath it: the columns the recharge transport term takes.
        const View<float> mass_flux = pk.rsf4.RECHARGE_MASS_FLUX(s);
        for (int k = 1; k <= n && at(k) <= mass_flux.size(); ++k) mass_flux(at(k)) = values[at(k - 1)];
    }
    if (p.IOLEVP != 0) {
        read(" OLF EVAPORATION");
        // The saved flows belong in the second block of n values, so the first block is left
        // alone.
        const View<float> flows = s.ws.x_real(p.OLF_EVAPORATION_AT + n, at(n));
        for (int k = 1; k <= n; ++k) flows(at(k)) = values[at(k - 1)];
    }
}

void read_saved_channel_terms(SharedData& s, Packages& pk) {
    ChannelPackage& p = pk.chf1;
    const int unit = p.ICHCB, n = s.MXCHN, off = chf1::channel_offset(s);
    const std::size_t ld = s.chf_rows();
    // Large enough for records per segment and per link, and at least one element long. After a
    // shorter record the tail still holds older values, so each copy below stops at the count of
    // its own record.
    std::vector<float> work(at(std::max({n, s.NLINKS, 1})));
    // `expected` of 0 turns the count comparison off.
    auto read = [&](const char* label, int count, int expected) {
        CHF1_READ_SAVED_FLOWS(unit, s.LIST_UNIT, count, s.KPER, s.KSTP, label, work, expected,
                              s.BUDGET_HEADER_OPTION);
    };
    const View<std::int32_t> ibound = s.IBOUND();
    auto active = [&](int g) { return ibound(at(g)) > 0; };
    const View<float> faces = p.TRANSPORT_FACE_FLOWS(s);
    // Clears every block first, so a term whose record is not saved, such as the overland exchange
    // without overland nodes, counts as zero instead of keeping the flows of an earlier step.
    std::fill(faces.begin(), faces.end(), 0.0f);
    auto copy_block = [&](std::size_t block) {
        // Blocks are ld elements apart, which need not equal n. With ld = 50, segment 3 of block 2
        // is element 103.
        for (int k = 1; k <= n; ++k) faces(block * ld + at(k)) = work[at(k - 1)];
    };

    if (s.ISS == 0) read("     STORAGE CHF", n, 0);
    read("CONSTANT HEADCHF", n, 0);
    copy_prescribed_flows(s, pk, off, n, work);
    if (s.NREACH > 0) {
        read("FLOW SEGS OF CHF", n, 0);
        copy_block(0);
        const View<float> junctions = p.JUNCTION_FLOWS(s);
        // The junction flows follow the segment flows directly on the same unit, so this call has
        // to stay between that read and the groundwater exchange.
        read_saved_junction_flows(unit, s.LIST_UNIT, s.BUDGET_HEADER_OPTION, s.MXJUN, s.MXJUN_DIM, s.MXBRN,
                                  {junctions.data(), junctions.size()});
    }
    if (s.SUBSURFACE_NODE_COUNT > 0) {
        read("FLOW CHF TO G-W ", n, 0);
        copy_block(1);
    }
    if (s.OLF_NODE_COUNT > 0) {
        read("FLOW CHF TO OLF ", n, 0);
        copy_block(2);
    }
    if (s.NLINKS > 0) {
        // Without room for three columns nothing is stored, but the link records are still read so
        // that the unit stays in step.
        const bool keep = p.QLINKS.size() >= at(3 * s.NLINKS);
        auto links = [&](int column) {
            if (!keep) return;
            // A link with IBOUND 0 at either end keeps its earlier value. Negative values pass
            // this test, unlike the `active` test used for sources and boundaries.
            for (int l = 1; l <= s.NLINKS; ++l)
                if (ibound(at(s.ilinks(l, 1))) != 0 && ibound(at(s.ilinks(l, 2))) != 0)
                    p.QLINKS(l, column) = work[at(l - 1)];
        };
        read("   FLOW IN LINKS", s.NLINKS, 0);
        links(1);
        if (p.ICHLNKS == 2) {
            // Node-1 sides are what the link terms take; node-2 sides are checked.
            read("LNK-GW FLW NODE1", s.NLINKS, 0);
            links(2);
            read("LNK-GW FLW NODE2", s.NLINKS, 0);
            read("LNK-OL FLW NODE1", s.NLINKS, 0);
            links(3);
            read("LNK-OL FLW NODE2", s.NLINKS, 0);
        }
    }
    if (p.NPNTLD > 0) {
        // More segments with flow than point sources stop the run. Fewer print a line only, as
        // happens when two sources share a segment.
        read("SOURCE-SINKS CHF", n, p.NPNTLD);
        if (p.NPNTCOL >= 2) {
            const View<float> values = p.PNT_VALUES(s);
            const View<std::int32_t> segments = p.IPNT_SEG(s);
            // Length of one column of the value table: the saved flows go into column 2, which
            // exists only with NPNTCOL of 2 or more, and the input rates in column 1 remain for
            // the sharing.
            const std::size_t m = at(std::max(s.MXPNTLD, 0));
            share_node_totals(
                p.NPNTLD, work,
                [&](int e) {
                    const int k = segments(at(e));
                    return k >= 1 && k <= n && active(off + k) ? k : 0;
                },
                [&](int e) { return static_cast<double>(values(at(e))); },
                [&](int e, float q) { values(m + at(e)) = q; });
        }
    }
    if (s.MXZDGC > 0) {
        read("CHF SP. BOUNDARY", n, 0);
        const DoubleView flows = p.BC_TRANSPORT(s);
        const View<std::int32_t> segments = p.BC_SEG(s);
        // Limits the entries to the room in the flow array. As for the overland boundaries, the
        // zero rates below give a shared segment's total to its first entry.
        const int count = std::min<int>(p.NZDGC, static_cast<int>(flows.size()));
        share_node_totals(
            count, work,
            [&](int e) {
                const int k = segments(at(e));
                return k >= 1 && k <= n && active(off + k) ? k : 0;
            },
            [](int) { return 0.0; }, [&](int e, float q) { flows.set(at(e), static_cast<double>(q)); });
    }
    if (s.iunit(slots::RCH) >= 1 && s.ICHRCH > 0) {
        read("   CHF  RECHARGE", n, 0);
        // Sized to exactly n, which leaves out the part of the buffer that only link records use.
        p.CHF_RECHARGE_FLOW.assign(work.begin(), work.begin() + n);
    }
}

void read_saved_junction_flows(int unit, int list_unit, int header_option, int junctions, int junction_dim,
                               int links, std::span<float> flows) {
    // Junctions whose values are not read below end up as zero.
    std::fill(flows.begin(), flows.end(), 0.0f);
    constexpr std::size_t LABEL_LENGTH = 16;
    const std::string expected = "FLOW JUNC OF CHF";
    // Step, period, [period time, total time,] label, then the junction
    // count (one item) or the value count and 1, 1 (three items).
    const std::size_t before_label = header_option == 0 ? 16 : 8;
    // Both forms are 36 bytes long, 16 + 16 + 4 with times and 8 + 16 + 12 without, so the length
    // cannot tell them apart. The position of the label does: read in the wrong form, it is off by
    // 8 bytes and fails the comparison.
    std::vector<std::byte> head(before_label + LABEL_LENGTH + (header_option == 0 ? 4 : 12));
    const std::string reading = " of the saved flow terms \"" + expected + "\"";
    fio::check_read(fio::read_record(unit, std::span<std::byte>(head)), "the first record" + reading);
    if (std::string(reinterpret_cast<const char*>(head.data() + before_label), LABEL_LENGTH) != expected)
        junction_stop(unit, list_unit);
    auto read_floats = [&](std::span<float> target) {
        std::vector<std::byte> bytes(target.size() * sizeof(float));
        fio::check_read(fio::read_record(unit, std::span<std::byte>(bytes)),
                        "the " + std::to_string(target.size()) + " values" + reading);
        if (!bytes.empty()) std::memcpy(target.data(), bytes.data(), bytes.size());
    };
    // One value for each pair of links at a junction. With 4 links a junction has 16 values, and
    // junction 3 starts at element 32.
    const std::size_t square = at(std::max(links, 0)) * at(std::max(links, 0));
    if (header_option != 0) {
        read_floats(flows.first(std::min(flows.size(), at(std::max(junction_dim, 0)) * square)));
        return;
    }
    std::vector<std::byte> dimension(4);
    // Read to move the unit on to the first junction; the number itself is not used.
    fio::check_read(fio::read_record(unit, std::span<std::byte>(dimension)), "the second record" + reading);
    // The second condition keeps each block inside `flows`, since subspan does not check its
    // bounds.
    for (int j = 1; j <= junctions && square * at(j) <= flows.size(); ++j)
        read_floats(flows.subspan(square * at(j - 1), square));
}

}  // namespace pelorin
